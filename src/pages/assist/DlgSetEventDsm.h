#pragma once
// The "DSM" page of the Event tab: driver-monitoring calibration and events.

#include "app/PageHelpers.h"

class CDlgSetEventDsm : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetEventDsm(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    void UpdateControls() override;
    void SetSpeedUnit(int unit) override;
    void AllowUse(bool allowed) override;

    enum Event { Drowsiness, Distraction, Smoke, Phone };

    // For the server-upload trigger page.
    bool IsUseChecked() const;
    bool IsEventChecked(Event event) const;
};
