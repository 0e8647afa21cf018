#pragma once
// The "Date/Time" page of the System tab: GPS time sync, the time zone and the daylight-saving rule.

#include "app/PageHelpers.h"

class CDlgSetSystemDateTime : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetSystemDateTime(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
};
