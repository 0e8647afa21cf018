#pragma once
// The "Misc" page of the Event tab: the panic button and the speed-over trigger.

#include "app/PageHelpers.h"

class CDlgSetEventEtc : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetEventEtc(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    void UpdateControls() override;
    void SetSpeedUnit(int unit) override;
    void AllowSound(bool allowed) override;
};
