#include "pages/assist/DlgSetEventAdas.h"

CDlgSetEventAdas::CDlgSetEventAdas(QWidget* parent) : CKvPage(parent) {}

void CDlgSetEventAdas::OnInitDialog() { InstallPageKeyFilter(this); }

void CDlgSetEventAdas::LoadSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetEventAdas::SaveSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetEventAdas::UpdateControls() {}

void CDlgSetEventAdas::SetSpeedUnit(int unit) { Q_UNUSED(unit); }

void CDlgSetEventAdas::AllowUse(bool allowed) { Q_UNUSED(allowed); }

bool CDlgSetEventAdas::IsUseChecked() const { return false; }

bool CDlgSetEventAdas::IsWarningChecked(Warning warning) const
{
    Q_UNUSED(warning);
    return false;
}
