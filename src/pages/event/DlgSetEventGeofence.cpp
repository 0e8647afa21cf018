#include "pages/event/DlgSetEventGeofence.h"

CDlgSetEventGeofence::CDlgSetEventGeofence(QWidget* parent) : CKvPage(parent) {}

void CDlgSetEventGeofence::OnInitDialog() { InstallPageKeyFilter(this); }

void CDlgSetEventGeofence::LoadSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetEventGeofence::SaveSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetEventGeofence::UpdateControls() {}

void CDlgSetEventGeofence::AllowSound(bool allowed) { Q_UNUSED(allowed); }

bool CDlgSetEventGeofence::IsUseChecked() const { return false; }
