#include "pages/event/DlgSetEventEtc.h"

CDlgSetEventEtc::CDlgSetEventEtc(QWidget* parent) : CKvPage(parent) {}

void CDlgSetEventEtc::OnInitDialog() { InstallPageKeyFilter(this); }

void CDlgSetEventEtc::LoadSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetEventEtc::SaveSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetEventEtc::UpdateControls() {}

void CDlgSetEventEtc::SetSpeedUnit(int unit) { Q_UNUSED(unit); }

void CDlgSetEventEtc::AllowSound(bool allowed) { Q_UNUSED(allowed); }
