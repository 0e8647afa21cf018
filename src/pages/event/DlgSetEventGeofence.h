#pragma once
// The "Geofence" page of the Event tab: geofence events and the zones drawn on the map.

#include "app/PageHelpers.h"

class CDlgSetEventGeofence : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetEventGeofence(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    void UpdateControls() override;
    void AllowSound(bool allowed) override;

    // For the server-upload trigger page.
    bool IsUseChecked() const;
};
