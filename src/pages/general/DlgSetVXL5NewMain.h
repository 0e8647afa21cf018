#pragma once
// The "Main" page of the server-upload tab: server address and key, what is transmitted, event images.

#include "app/PageHelpers.h"

class CDlgSetVXL5NewMain : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetVXL5NewMain(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    void UpdateControls() override;

    // The hidden Enable, a mirror of the network page's Enable: checked and enabled with `on`.
    void SetNetEnable(bool on);
    bool IsNetEnabled() const;
};
