#pragma once
// The "Service" page of the System tab: speed source and unit, sound, panic device, button functions, LED,
// system warnings, the vehicle number and the driver ID.

#include "app/PageHelpers.h"

class CDlgSetSystemService : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetSystemService(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;

    // Rebuilds the speed-source list for the device page's power type.
    void SetSpeedSources(int powerType);
    // Enables or forces the two button functions, then lets the network page judge its voice-call numbers.
    void UpdateButtonFunctions();
    // Enabling that follows the speaker volume, here and on the pages with sound checks.
    void UpdateSpeakerVolume();

    // For the sibling pages.
    int SpeakerVolume() const;        // the speaker volume's stored value (0: off)
    int ButtonFunction(int which) const;  // 0 "BT Button Function", 1 "Button Function": the stored value
    int SpeedUnit() const;            // 0 km/h, 1 mi/h
};
