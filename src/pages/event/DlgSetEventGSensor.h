#pragma once
// The "G-Sensor" page of the Event tab: shock and driving-behaviour triggers.

#include "app/PageHelpers.h"

class CDlgSetEventGSensor : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetEventGSensor(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    void UpdateControls() override;
    void AllowSound(bool allowed) override;
};
