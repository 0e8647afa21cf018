/*
 * Hosts the date/time and service pages as two tabs, and lists both for loading, date/time first.
 */
#include "pages/general/DlgSetSystem.h"

CDlgSetSystem::CDlgSetSystem(QWidget* parent) : CKvTabHost(parent) {}

void CDlgSetSystem::BuildTabs()
{
    AddTab("SYSTEM", "DATETIMETAB", "Date/Time", &m_pageDateTime);
    AddTab("SYSTEM", "SERVICETAB", "Service", &m_pageService);
    SetLoadOrder({&m_pageDateTime, &m_pageService});
}
