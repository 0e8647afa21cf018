#include "pages/general/DlgSetNetwork.h"

CDlgSetNetwork::CDlgSetNetwork(QWidget* parent) : CKvPage(parent) {}

void CDlgSetNetwork::OnInitDialog() { InstallPageKeyFilter(this); }

void CDlgSetNetwork::LoadSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetNetwork::SaveSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetNetwork::UpdateControls() {}

void CDlgSetNetwork::UpdateVoiceCall() {}

bool CDlgSetNetwork::IsNetworkEnabled() const { return false; }

bool CDlgSetNetwork::IsApMode() const { return false; }

QString CDlgSetNetwork::TakeApCredentials() { return QString(); }
