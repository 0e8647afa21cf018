#include "pages/general/DlgSetSystemService.h"

CDlgSetSystemService::CDlgSetSystemService(QWidget* parent) : CKvPage(parent) {}

void CDlgSetSystemService::OnInitDialog() { InstallPageKeyFilter(this); }

void CDlgSetSystemService::LoadSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetSystemService::SaveSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetSystemService::SetSpeedSources(int powerType) { Q_UNUSED(powerType); }

void CDlgSetSystemService::UpdateButtonFunctions() {}

void CDlgSetSystemService::UpdateSpeakerVolume() {}

int CDlgSetSystemService::SpeakerVolume() const { return 0; }

int CDlgSetSystemService::ButtonFunction(int which) const
{
    Q_UNUSED(which);
    return 1;
}

int CDlgSetSystemService::SpeedUnit() const { return 0; }
