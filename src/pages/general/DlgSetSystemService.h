#pragma once
// The "Service" page of the System tab: speed source and unit, sound, panic device, button functions, LED,
// system warnings, the vehicle number and the driver ID. Its keys live in sections DEVICE, SYSTEM and EVENT;
// the vehicle number and the driver ID live in two small files beside the settings file (vehicleno.ini,
// driverid.ini: the text as UTF-8 bytes, nothing else; a value the user leaves alone is written back as read).
//
// It drives several other pages: its speed unit is passed to the pages that show speeds, its speaker volume
// allows their sound checks, and its button functions follow the network page's Enable.

#include "app/PageHelpers.h"

class CKvEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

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
    // Enabling of the warning block.
    void UpdateSystemWarning();
    // Enabling that follows the speaker volume, here and on the pages with sound checks.
    void UpdateSpeakerVolume();

    // For the sibling pages.
    int SpeakerVolume() const;            // the speaker volume's stored value (0: off)
    int ButtonFunction(int which) const;  // 0 "BT Button Function", 1 "Button Function": the stored value
    int SpeedUnit() const;                // 0 km/h, 1 mi/h

    // The two files beside the settings file at `settingsPath`.
    static QString VehicleNoFile(const QString& settingsPath);
    static QString DriverIdFile(const QString& settingsPath);

    // Service
    QGroupBox* m_grpService = nullptr;
    QLabel* m_lblSpeedSource = nullptr;
    QComboBox* m_cboSpeedSource = nullptr;
    QLabel* m_lblSpeedUnit = nullptr;
    QComboBox* m_cboSpeedUnit = nullptr;
    QLabel* m_lblSpeakerVolume = nullptr;
    QComboBox* m_cboSpeakerVolume = nullptr;
    QLabel* m_lblVoiceType = nullptr;
    QComboBox* m_cboVoiceType = nullptr;
    QLabel* m_lblBtPanic = nullptr;
    QComboBox* m_cboBtPanic = nullptr;
    QLabel* m_lblBtButtonFunc = nullptr;
    QComboBox* m_cboBtButtonFunc = nullptr;
    QLabel* m_lblButtonIcon = nullptr;
    QLabel* m_lblButtonFunc = nullptr;
    QComboBox* m_cboButtonFunc = nullptr;
    QCheckBox* m_chkAutoFormat = nullptr;

    // System warning
    QGroupBox* m_grpSystemWarning = nullptr;
    QCheckBox* m_chkWarningUse = nullptr;
    QGroupBox* m_grpWarningSource = nullptr;
    QCheckBox* m_chkSourceSd = nullptr;
    QCheckBox* m_chkSourceTemp = nullptr;
    QCheckBox* m_chkSourceVideoLoss = nullptr;
    QCheckBox* m_chkSourceAux = nullptr;
    QCheckBox* m_chkSourceEmmc = nullptr;
    QGroupBox* m_grpWarningEvent = nullptr;
    QCheckBox* m_chkWarningSpeaker = nullptr;
    QCheckBox* m_chkWarningLed = nullptr;

    // User management
    QGroupBox* m_grpUserManage = nullptr;
    QCheckBox* m_chkVehicleNo = nullptr;
    CKvEdit* m_edtVehicleNo = nullptr;
    QLabel* m_lblDriverId = nullptr;
    CKvEdit* m_edtDriverId = nullptr;

private:
    // A user file as loaded: all its bytes and the text they show as. A text the user has not changed is saved
    // as those bytes, so the file is written back byte for byte whatever it holds (a legacy code page, UTF-16,
    // zero bytes, more than the value shows).
    struct UserValue {
        QByteArray bytes;
        QString shown;
        QByteArray BytesFor(const QString& text) const;
    };
    UserValue m_vehicleNoLoaded;
    UserValue m_driverIdLoaded;

    void BuildServiceGroup();
    void BuildWarningGroup();
    void BuildUserGroup();
    void InitControls();
    void DrawButtonIcon();
    // The five source checks with their bits in SYSTEMWARNING_SOURCE.
    QList<QPair<QCheckBox*, int>> SourceChecks() const;
    // Tells the pages that show speeds which unit to show.
    void PassSpeedUnit();
    void LoadUserFiles(const QString& path);
    void SaveUserFiles(const QString& path);

    void OnBnClickedWarningUse();
    void OnCbnSelchangeSpeedUnit();
    void OnBnClickedVehicleNo();
    void OnCbnSelchangeSpeakerVolume();
    void OnCbnSelchangeButtonFunction();
};
