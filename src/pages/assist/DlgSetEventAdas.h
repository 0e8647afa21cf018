#pragma once
// The "ADAS" page of the Event tab: the driver-assistance warnings of section ADAS. A master "Use" check,
// the camera calibration (bonnet line and horizon in the camera picture, the camera's height, the
// pedestrian-warning area) and one row per warning: headway (HMW), forward collision (FCW), pedestrian
// collision (PCW) and lane departure (LDW), each with its speeds, thresholds, sound and detection interval.
// A traffic-sign row (TSR) is shown in edition 5 only and is never loaded or saved; edition 25 hides PCW.
//
// The file holds km/h, cm and m; the page shows them in km/h, cm and m or in mi/h, in and yd, as the
// service page's speed unit says. The "Use" check needs the device page's CAM1 (the event host's rule).

#include "app/PageHelpers.h"
#include "pages/assist/AssistUnits.h"

class CKvEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDlgSetEventAdas : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetEventAdas(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    // Enables every control from the checks, then refreshes both server-upload pages.
    void UpdateControls() override;
    // Shows speeds, distances and the camera height in `unit` (0 km/h, m, cm; 1 mi/h, yd, in).
    void SetSpeedUnit(int unit) override;
    void AllowUse(bool allowed) override;

    enum Warning { HMW, FCW, PCW, LDW };
    static constexpr int kRowTsr = 4;
    static constexpr int kRowCount = 5;

    // For the server-upload trigger page.
    bool IsUseChecked() const;
    bool IsWarningChecked(Warning warning) const;

    // Shows m_nBonnetY and m_nHorizonY in their displays ("404 px").
    void ShowBonnetHorizon();
    // Brings the pedestrian-warning area into the picker's reach: width 480 .. 614 (an unsigned compare,
    // so a negative width becomes 614), left edge 60 .. 420. The save and the area's Set button do this.
    void ClampPcwArea();

    // State besides the controls. Picture positions are pixels of a 960 x 540 camera picture; the
    // calibration dialog writes them.
    int m_nSpeedUnit = 0;
    int m_nBonnetY = 0;  // the row from which the vehicle's bonnet fills the picture downwards
    int m_nHorizonY = 0;
    int m_nPcwRoiWidth = 0;  // the pedestrian-warning area: its width and left edge; its bottom lies on the
    int m_nPcwRoiLeftX = 0;  // bonnet line and its top 350 rows above it

    // One warning row. HMW has no sound check (its sound is a list); only PCW has a second speed edit.
    struct AdasWarningRow {
        QLabel* m_lblUnit = nullptr;
        QCheckBox* m_chkWarning = nullptr;
        CKvEdit* m_edtSpeed = nullptr;
        CKvEdit* m_edtSpeedMax = nullptr;
        QCheckBox* m_chkSound = nullptr;
        QComboBox* m_cboDetectInterval = nullptr;
        // The row's further controls, enabled with the row.
        QList<QWidget*> m_others;
    };
    AdasWarningRow m_Rows[kRowCount];

    // ADAS frame: use, calibration, camera height
    QGroupBox* m_grpAdas = nullptr;
    QCheckBox* m_chkUse = nullptr;
    QLabel* m_lblBonnetHorizon = nullptr;
    QLabel* m_lblBonnet = nullptr;
    QLabel* m_lblHorizon = nullptr;
    QLineEdit* m_edtBonnetY = nullptr;   // display only
    QLineEdit* m_edtHorizonY = nullptr;  // display only
    QPushButton* m_btnSetBonnetHorizon = nullptr;
    QLabel* m_lblCamHeight = nullptr;
    CKvEdit* m_edtCamHeight = nullptr;
    QLabel* m_lblCamHeightUnit = nullptr;

    // Warning rows
    QGroupBox* m_grpAdasType = nullptr;
    QLabel* m_lblSpeed = nullptr;
    QLabel* m_lblDistance = nullptr;
    QLabel* m_lblSensitivity = nullptr;
    QLabel* m_lblSpeaker = nullptr;
    QLabel* m_lblDetectInterval = nullptr;
    QLabel* m_lblMultiEvent = nullptr;
    QLabel* m_lblLv2Counter = nullptr;
    // HMW: the row's speed edit is speed 1
    CKvEdit* m_edtHmwSpeed2 = nullptr;
    QLabel* m_lblHmwSpeed2Unit = nullptr;
    CKvEdit* m_edtHmwSpeed3 = nullptr;
    QLabel* m_lblHmwSpeed3Unit = nullptr;
    CKvEdit* m_edtHmwDistance[3] = {};
    QLabel* m_lblHmwDistanceUnit[3] = {};
    QComboBox* m_cboHmwTimeThreshold = nullptr;
    QComboBox* m_cboHmwSound = nullptr;
    CKvEdit* m_edtHmwMultiEvent = nullptr;
    QLabel* m_lblHmwMultiEventUnit = nullptr;
    QComboBox* m_cboHmwLv2Counter = nullptr;
    // FCW
    QLabel* m_lblTtc = nullptr;
    QComboBox* m_cboFcwTtc = nullptr;
    // PCW: the row's speed edits are the minimum and the maximum
    QLabel* m_lblPcwTilde = nullptr;
    QLabel* m_lblPcwArea = nullptr;
    QPushButton* m_btnSetPcwArea = nullptr;
    // LDW
    QLabel* m_lblLdwLeftSensitivity = nullptr;
    QComboBox* m_cboLdwLeftSensitivity = nullptr;
    QLabel* m_lblLdwRightSensitivity = nullptr;
    QComboBox* m_cboLdwRightSensitivity = nullptr;

private:
    void BuildAdasGroup();
    void BuildTypeGroup();
    void BuildRow(int row, const char* name);
    void LayoutRows();
    void FollowRows();
    void FillLists();
    void LoadRows(const PageSection& adas);
    void SaveHmw(const PageSection& adas) const;
    void SaveFcw(const PageSection& adas) const;
    void SavePcw(const PageSection& adas);
    void SaveLdw(const PageSection& adas) const;
    // The metric value a save writes for `edit`: converted from what it shows, or as loaded while untouched.
    int SavedValue(const QLineEdit* edit, assist::Quantity q) const;
    // Shows `edit` in `unit`, converted from the page's unit and brought into that unit's bounds.
    void ConvertShown(QLineEdit* edit, int unit, assist::Quantity q, assist::Bounds metric, assist::Bounds imperial);

    void OnUseClicked();
    void OnSetBonnetHorizon();
    void OnSetPcwArea();
    void OnEnKillfocusHmwSpeed1();
    void OnEnKillfocusHmwSpeed2();
    void OnEnKillfocusHmwSpeed3();
    void OnEnKillfocusHmwDistance1();
    void OnEnKillfocusHmwDistance2();
    void OnEnKillfocusHmwDistance3();
    void OnEnKillfocusMultiEventTime();
    void OnEnKillfocusFcwSpeed();
    void OnEnKillfocusLdwSpeed();
    void OnEnKillfocusTsrSpeed();
    void OnEnKillfocusPcwSpeedMin();
    void OnEnKillfocusPcwSpeedMax();
    void OnEnKillfocusCamHeight();

    LoadedMetric m_loaded;  // the metric values the load gave the edits of speeds, distances and the height
};
