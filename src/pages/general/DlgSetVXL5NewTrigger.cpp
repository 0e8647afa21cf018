#include "pages/general/DlgSetVXL5NewTrigger.h"

CDlgSetVXL5NewTrigger::CDlgSetVXL5NewTrigger(QWidget* parent) : CKvPage(parent) {}

void CDlgSetVXL5NewTrigger::OnInitDialog() { InstallPageKeyFilter(this); }

void CDlgSetVXL5NewTrigger::LoadSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetVXL5NewTrigger::SaveSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetVXL5NewTrigger::UpdateControls() {}
