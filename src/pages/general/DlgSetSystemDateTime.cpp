#include "pages/general/DlgSetSystemDateTime.h"

CDlgSetSystemDateTime::CDlgSetSystemDateTime(QWidget* parent) : CKvPage(parent) {}

void CDlgSetSystemDateTime::OnInitDialog() { InstallPageKeyFilter(this); }

void CDlgSetSystemDateTime::LoadSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetSystemDateTime::SaveSettings(const QString& path) { Q_UNUSED(path); }
