#include "pages/event/DlgSetEventGSensor.h"

CDlgSetEventGSensor::CDlgSetEventGSensor(QWidget* parent) : CKvPage(parent) {}

void CDlgSetEventGSensor::OnInitDialog() { InstallPageKeyFilter(this); }

void CDlgSetEventGSensor::LoadSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetEventGSensor::SaveSettings(const QString& path) { Q_UNUSED(path); }

void CDlgSetEventGSensor::UpdateControls() {}

void CDlgSetEventGSensor::AllowSound(bool allowed) { Q_UNUSED(allowed); }
