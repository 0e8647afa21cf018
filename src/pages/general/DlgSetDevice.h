#pragma once
// The "Device" page: which cameras record and their titles, how the recorder is powered and wired to the
// ignition, the delayed power shutdown with its cut-off voltage, the register and wake-up intervals.
// Its keys live in section DEVICE; the power-off voltage shown here belongs to SYSTEM and is written by the
// service page. The camera checks gate the record page's channels.

#include "app/PageHelpers.h"

class CKvEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

class CDlgSetDevice : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetDevice(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;

    // For the sibling pages: whether camera `channel` (0 "CAM1", 1 "CAM2") records, and the text of the
    // power-off voltage edit (saved by the service page).
    bool IsCameraOn(int channel) const;
    QString PowerOffVoltText() const;

    // Enables the controls that power type `powerType` uses, then judges the power-off voltage.
    void ApplyPowerType(int powerType);
    // The power-off voltage is used only with a delayed shutdown and a power type other than "Cig-PWR";
    // unused it shows 0, newly used it starts at 11000.
    void UpdatePowerOffVoltage();

    // Camera
    QGroupBox* m_grpCamera = nullptr;
    QCheckBox* m_chkCam1 = nullptr;  // always set, never changed by the user
    QCheckBox* m_chkCam2 = nullptr;
    QLabel* m_lblCamTitle = nullptr;
    CKvEdit* m_edtCam1Title = nullptr;
    CKvEdit* m_edtCam2Title = nullptr;

    // Power connection
    QGroupBox* m_grpPowerConnection = nullptr;
    QLabel* m_lblPowerType = nullptr;
    QComboBox* m_cboPowerType = nullptr;
    QLabel* m_lblAccOn12V = nullptr;
    CKvEdit* m_edtAccOn12V = nullptr;
    QLabel* m_lblAccOn24V = nullptr;
    CKvEdit* m_edtAccOn24V = nullptr;
    QLabel* m_lblAccOffDelay = nullptr;
    QComboBox* m_cboAccOffDelay = nullptr;

    // Power on/off
    QGroupBox* m_grpPowerOnOff = nullptr;
    QLabel* m_lblPowerOffDelay = nullptr;
    QComboBox* m_cboPowerOffHours = nullptr;
    QComboBox* m_cboPowerOffMinutes = nullptr;
    QLabel* m_lblPowerOffVolt = nullptr;
    CKvEdit* m_edtPowerOffVolt = nullptr;
    QLabel* m_lblRegisterInterval = nullptr;
    QComboBox* m_cboRegisterHours = nullptr;
    QComboBox* m_cboRegisterMinutes = nullptr;
    QLabel* m_lblWakeupInterval = nullptr;
    QComboBox* m_cboWakeupInterval = nullptr;

private:
    void BuildCameraGroup();
    void BuildPowerConnectionGroup();
    void BuildPowerOnOffGroup();
    void InitCombos();
    void FillPowerOffMinutes();
    void FillRegisterMinutes();
    bool RegisterIntervalSet() const;

    void OnCameraClicked();
    void OnPowerTypeChange();
    void OnPowerOffHoursChange();
    void OnPowerOffMinutesChange();
    void OnRegisterHoursChange();
    void OnRegisterMinutesChange();
    void OnAccOn12VKillFocus();
    void OnAccOn24VKillFocus();
    void OnPowerOffVoltKillFocus();
};
