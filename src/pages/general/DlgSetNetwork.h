#pragma once
// The "Network" page: mobile data and Wi-Fi (station or access point), and the voice-call numbers.

#include "app/PageHelpers.h"

class CDlgSetNetwork : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetNetwork(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    void UpdateControls() override;

    // Enables the two voice-call number edits from Enable and the service page's button functions.
    void UpdateVoiceCall();

    // For the sibling pages and the Save command.
    bool IsNetworkEnabled() const;
    bool IsApMode() const;
    // The Save command's access-point step: the two Wi-Fi edits become the access-point pair; returns its
    // password.
    QString TakeApCredentials();
};
