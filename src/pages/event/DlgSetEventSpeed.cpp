#include "pages/event/DlgSetEventSpeed.h"

CDlgSetEventSpeed::CDlgSetEventSpeed(QWidget* parent) : CKvPage(parent) {}

void CDlgSetEventSpeed::OnInitDialog() { InstallPageKeyFilter(this); }

void CDlgSetEventSpeed::LoadSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetEventSpeed::SaveSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetEventSpeed::UpdateControls() {}

void CDlgSetEventSpeed::SetSpeedUnit(int unit) { Q_UNUSED(unit); }
