#include "pages/assist/DlgSetEventDsm.h"

CDlgSetEventDsm::CDlgSetEventDsm(QWidget* parent) : CKvPage(parent) {}

void CDlgSetEventDsm::OnInitDialog() { InstallPageKeyFilter(this); }

void CDlgSetEventDsm::LoadSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetEventDsm::SaveSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetEventDsm::UpdateControls() {}

void CDlgSetEventDsm::SetSpeedUnit(int unit) { Q_UNUSED(unit); }

void CDlgSetEventDsm::AllowUse(bool allowed) { Q_UNUSED(allowed); }

bool CDlgSetEventDsm::IsUseChecked() const { return false; }

bool CDlgSetEventDsm::IsEventChecked(Event event) const
{
    Q_UNUSED(event);
    return false;
}
