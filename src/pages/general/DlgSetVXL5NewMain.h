#pragma once
// The "Main" page of the server-upload tab: server address and key, what is transmitted, event images.
// Its keys live in section VXL5. It has no Enable the user sees: the hidden one mirrors the network page's
// Enable and gates every control.

#include "app/PageHelpers.h"

class CKvEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class CDlgSetVXL5NewMain : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetVXL5NewMain(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    // Applies the hidden Enable and the transmit checks to every control.
    void UpdateControls() override;
    // The telematics rules: the rate list follows its check, the extra list a rate other than "None".
    void UpdateDrvControls();

    // The hidden Enable, a mirror of the network page's Enable: checked and enabled with `on`.
    void SetNetEnable(bool on);
    bool IsNetEnabled() const;

    QCheckBox* m_chkEnable = nullptr;  // hidden
    QLabel* m_lblDomain = nullptr;
    QLineEdit* m_edtDomain = nullptr;
    QLabel* m_lblDomainExample = nullptr;
    QLabel* m_lblLicenseKey = nullptr;
    CKvEdit* m_edtLicenseKey = nullptr;

    QGroupBox* m_grpTransmit = nullptr;
    QGroupBox* m_grpTrackingData = nullptr;
    QCheckBox* m_chkLiveTrack = nullptr;
    QLabel* m_lblLiveTrackType = nullptr;
    QComboBox* m_cboLiveTrackType = nullptr;
    QGroupBox* m_grpTelematics = nullptr;
    QCheckBox* m_chkDrv = nullptr;
    QLabel* m_lblDrvRate = nullptr;
    QComboBox* m_cboDrvRate = nullptr;
    QLabel* m_lblDrvExtra = nullptr;
    QComboBox* m_cboDrvExtra = nullptr;
    QGroupBox* m_grpEventData = nullptr;
    QCheckBox* m_chkEvent = nullptr;
    QCheckBox* m_chkEventGValue = nullptr;
    QGroupBox* m_grpNotification = nullptr;
    QCheckBox* m_chkNotifyECall = nullptr;
    QCheckBox* m_chkNotifyTemperature = nullptr;

    QGroupBox* m_grpEventImages = nullptr;
    QCheckBox* m_chkCam1 = nullptr;
    QCheckBox* m_chkCam2 = nullptr;
    QLabel* m_lblPreEvent = nullptr;
    QComboBox* m_cboPreEvent = nullptr;
    QLabel* m_lblPostEvent = nullptr;
    QComboBox* m_cboPostEvent = nullptr;
    QLabel* m_lblQuality = nullptr;
    QComboBox* m_cboQuality = nullptr;
    QLabel* m_lblEventFps = nullptr;
    QComboBox* m_cboEventFps = nullptr;
    QLabel* m_lblSnapshotFps = nullptr;     // hidden
    QComboBox* m_cboSnapshotFps = nullptr;  // hidden, filled, never loaded or saved

private:
    void BuildServerRows();
    void BuildTransmitGroup();
    void BuildEventImagesGroup();
    void InitCombos();
    void UpdateLiveTrackType();
    void UpdateEventGValue();

    void OnEnableClicked();
    void OnLiveTrackClicked();
    void OnDrvClicked();
    void OnEventClicked();
    void OnDrvRateChange();
};
