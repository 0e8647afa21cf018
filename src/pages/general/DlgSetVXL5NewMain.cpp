#include "pages/general/DlgSetVXL5NewMain.h"

CDlgSetVXL5NewMain::CDlgSetVXL5NewMain(QWidget* parent) : CKvPage(parent) {}

void CDlgSetVXL5NewMain::OnInitDialog() { InstallPageKeyFilter(this); }

void CDlgSetVXL5NewMain::LoadSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetVXL5NewMain::SaveSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetVXL5NewMain::UpdateControls() {}

void CDlgSetVXL5NewMain::SetNetEnable(bool on) { Q_UNUSED(on); }

bool CDlgSetVXL5NewMain::IsNetEnabled() const { return false; }
