#pragma once
// The "DSM" page of the Event tab: the driver-monitoring settings of section DSM. A master "Use" check, the
// speed window in which monitoring runs, the automatic head-area calibration (driver position, duration,
// repeat interval, minimum speed) with a seat diagram of the chosen position, the head area and the
// camera's yaw and pitch offsets that the head-area dialog measures, and four event rows: drowsiness,
// distraction (looking right, left and down), smoking and phone calling. Edition 25 hides smoking and
// calling.
//
// The file holds km/h; the three speeds are shown in km/h or mi/h as the service page's speed unit says.
// The "Use" check needs the device page's CAM2 (the event host's rule).

#include "app/PageHelpers.h"

class CKvEdit;
class CSeatDiagram;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CDlgSetEventDsm : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetEventDsm(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    // Enables every control from the checks, redraws the seat diagram, then refreshes both server-upload
    // pages.
    void UpdateControls() override;
    // Shows the three speeds in `unit` (0 km/h, 1 mi/h).
    void SetSpeedUnit(int unit) override;
    void AllowUse(bool allowed) override;

    enum Event { Drowsiness, Distraction, Smoke, Phone };
    static constexpr int kEventCount = 4;

    // For the server-upload trigger page.
    bool IsUseChecked() const;
    bool IsEventChecked(Event event) const;

    // Shows the yaw and pitch offsets in their displays.
    void ShowOffsets();
    // Shows the seat of the chosen driver position, or every seat as not chosen while Use or Auto
    // Calibration is off.
    void DrawSeatDiagram();

    // State besides the controls; the head-area dialog writes it. The head area is in whole percent of the
    // picture's width (left, right) and height (top, bottom); the offsets are in degrees.
    int m_nHeadAreaLeft = 0;
    int m_nHeadAreaTop = 0;
    int m_nHeadAreaRight = 0;
    int m_nHeadAreaBottom = 0;
    int m_nYawOffset = 0;
    int m_nPitchOffset = 0;
    int m_nSpeedUnit = 0;

    // One event row. Distraction has three thresholds (right, left, down), the others one; drowsiness and
    // distraction have a sound list, a multiple-event time and a level-2 counter, smoking and calling a
    // sound check instead.
    struct DsmEventRow {
        QCheckBox* m_chkEvent = nullptr;
        CKvEdit* m_edtThreshold[3] = {};
        QComboBox* m_cboTimeThreshold[3] = {};
        QComboBox* m_cboSound = nullptr;
        QCheckBox* m_chkSound = nullptr;
        QComboBox* m_cboDetectInterval = nullptr;
        CKvEdit* m_edtMultiEvent = nullptr;
        QLabel* m_lblMultiEventUnit = nullptr;
        QComboBox* m_cboLv2Counter = nullptr;
        int Thresholds() const { return m_edtThreshold[1] ? 3 : 1; }
    };
    DsmEventRow m_Rows[kEventCount];

    // DSM frame: use and speed window
    QGroupBox* m_grpDsm = nullptr;
    QCheckBox* m_chkUse = nullptr;
    QLabel* m_lblSpeed = nullptr;
    CKvEdit* m_edtSpeedMin = nullptr;
    QLabel* m_lblSpeedTilde = nullptr;
    CKvEdit* m_edtSpeedMax = nullptr;
    QLabel* m_lblSpeedUnit = nullptr;

    // Head area: automatic calibration, manual detection, camera offsets
    QGroupBox* m_grpHeadArea = nullptr;
    QCheckBox* m_chkAutoCalibration = nullptr;
    QLabel* m_lblDriverPos = nullptr;
    QRadioButton* m_rdoLeftSide = nullptr;    // position 0
    QRadioButton* m_rdoRightSide = nullptr;   // position 1
    QRadioButton* m_rdoCenterSide = nullptr;  // position 2
    CSeatDiagram* m_wndSeats = nullptr;
    QLabel* m_lblCalibrationSpeed = nullptr;
    CKvEdit* m_edtCalibrationSpeed = nullptr;
    QLabel* m_lblCalibrationSpeedUnit = nullptr;
    QLabel* m_lblCalibrationTime = nullptr;
    QComboBox* m_cboCalibrationTime = nullptr;
    QLabel* m_lblCalibrationInterval = nullptr;
    QComboBox* m_cboCalibrationInterval = nullptr;
    QPushButton* m_btnManualDetect = nullptr;
    QLabel* m_lblYawOffset = nullptr;
    QLineEdit* m_edtYawOffset = nullptr;  // display only
    QLabel* m_lblPitchOffset = nullptr;
    QLineEdit* m_edtPitchOffset = nullptr;  // display only

    // Event rows
    QGroupBox* m_grpDsmType = nullptr;
    QLabel* m_lblSensitivity = nullptr;
    QLabel* m_lblSpeaker = nullptr;
    QLabel* m_lblDetectInterval = nullptr;
    QLabel* m_lblMultiEvent = nullptr;
    QLabel* m_lblLv2Counter = nullptr;
    QLabel* m_lblLook[3] = {};  // right, left, down
    QLabel* m_lblSmokePercent = nullptr;
    QLabel* m_lblPhonePercent = nullptr;

private:
    void BuildDsmGroup();
    void BuildHeadAreaGroup();
    void BuildTypeGroup();
    void BuildRow(int row, const char* key, const char* def);
    void LayoutRows();
    void FollowRows();
    void FillLists();
    void LoadHeadArea(const PageSection& dsm);
    void LoadRow(const PageSection& dsm, int row);
    void SaveRow(const PageSection& dsm, int row) const;
    void EnableCalibration(bool on);

    void OnUseClicked();
    void OnAutoCalibrationClicked();
    void OnLeftDrive();
    void OnRightDrive();
    void OnCenterDrive();
    void OnManualDetect();
    void OnEnKillfocusSpeedMin();
    void OnEnKillfocusSpeedMax();
    void OnEnKillfocusCalibrationSpeed();
    void OnEnKillfocusDrowsinessThreshold();
    void OnEnKillfocusRightThreshold();
    void OnEnKillfocusLeftThreshold();
    void OnEnKillfocusDownThreshold();
    void OnEnKillfocusSmokeThreshold();
    void OnEnKillfocusCallingThreshold();
    void OnEnKillfocusDrowsinessMultiEvent();
    void OnEnKillfocusDistractionMultiEvent();

    LoadedMetric m_loaded;  // the km/h values the load gave the three speeds
};
