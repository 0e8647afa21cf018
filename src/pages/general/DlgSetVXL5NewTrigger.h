#pragma once
// The "Event Triggerd by" page of the server-upload tab: which events are uploaded, with their levels.

#include "app/PageHelpers.h"

class CDlgSetVXL5NewTrigger : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetVXL5NewTrigger(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    void UpdateControls() override;
};
