#pragma once
// The "ADAS" page of the Event tab: driver-assistance calibration and warnings.

#include "app/PageHelpers.h"

class CDlgSetEventAdas : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetEventAdas(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    void UpdateControls() override;
    void SetSpeedUnit(int unit) override;
    void AllowUse(bool allowed) override;

    enum Warning { HMW, FCW, PCW, LDW };

    // For the server-upload trigger page.
    bool IsUseChecked() const;
    bool IsWarningChecked(Warning warning) const;
};
