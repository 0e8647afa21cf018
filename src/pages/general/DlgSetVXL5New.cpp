/*
 * Hosts the VXL5 main and trigger pages as two tabs, loading the main page first.
 */
#include "pages/general/DlgSetVXL5New.h"

CDlgSetVXL5New::CDlgSetVXL5New(QWidget* parent) : CKvTabHost(parent) {}

void CDlgSetVXL5New::BuildTabs()
{
    AddTab("VXL5", "MAINTAB", "Main", &m_pageMain);
    AddTab("VXL5", "EVENTTRIGGERTAB", "Event Triggered by", &m_pageTrigger);
    SetLoadOrder({&m_pageMain, &m_pageTrigger});
}
