#pragma once
// The "Speed" page of the Event tab (edition 5 only): speed-over levels and their events.

#include "app/PageHelpers.h"

class CDlgSetEventSpeed : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetEventSpeed(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    void UpdateControls() override;
    void SetSpeedUnit(int unit) override;
};
