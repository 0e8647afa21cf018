#pragma once
// The "G-Sensor" page of the Event tab: the impact event's channels, sound and masks, and how sensitive the
// trigger is, either by pre-set levels (one overall level in simple mode, else one each for impact,
// acceleration/braking and turning) or by custom thresholds in milli-g with a frequency per axis, plus the
// harsh acceleration/braking, harsh turning and emergency-call levels. Its keys live in section EVENT.

#include "app/PageHelpers.h"
#include "pages/event/EventChannelRow.h"

class CKvEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;

class CDlgSetEventGSensor : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetEventGSensor(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    // Enables the record-channel checks from the record mode and the device page's cameras.
    void UpdateControls() override;
    // The service page's speaker volume enables the Sound check.
    void AllowSound(bool allowed) override;

    // Enables the controls of the chosen sensitivity mode (custom thresholds or pre-set levels).
    void UpdateModeControls(bool custom);

    // G-Sensor event
    QGroupBox* m_grpGSensor = nullptr;
    EventChannelRow m_rowEvent;
    QCheckBox* m_chkAutoAdjust = nullptr;

    // Sensitivity: pre-set levels
    QGroupBox* m_grpSensitivity = nullptr;
    QRadioButton* m_radPreset = nullptr;
    QRadioButton* m_radCustom = nullptr;
    QCheckBox* m_chkSimpleMode = nullptr;
    QLabel* m_lblSensitivity = nullptr;
    QComboBox* m_cboSensitivity = nullptr;
    QLabel* m_lblImpact = nullptr;
    QComboBox* m_cboImpact = nullptr;
    QLabel* m_lblAccBrk = nullptr;
    QComboBox* m_cboAccBrk = nullptr;
    QLabel* m_lblTurn = nullptr;
    QComboBox* m_cboTurn = nullptr;

    // Sensitivity: custom thresholds (mG) and frequencies (Hz)
    QGroupBox* m_grpHighImpact = nullptr;
    CKvEdit* m_edtThreshold[3] = {nullptr, nullptr, nullptr};  // X, Y, Z
    CKvEdit* m_edtHz[3] = {nullptr, nullptr, nullptr};
    QGroupBox* m_grpHarshAccBrk = nullptr;
    CKvEdit* m_edtHarshAccBrkThreshold = nullptr;
    CKvEdit* m_edtHarshAccBrkHz = nullptr;
    QGroupBox* m_grpHarshTurn = nullptr;
    CKvEdit* m_edtHarshTurnThreshold = nullptr;
    CKvEdit* m_edtHarshTurnHz = nullptr;
    QGroupBox* m_grpECall = nullptr;
    CKvEdit* m_edtECall[3] = {nullptr, nullptr, nullptr};  // X, Y, Z
    QCheckBox* m_chkHighImpactOnly = nullptr;
    QCheckBox* m_chkZAxis = nullptr;

private:
    void BuildEventGroup();
    void BuildSensitivityGroup();
    void BuildHighImpactGroup();
    void BuildHarshGroups();
    void BuildECallGroup();
    void FillLists();
    void EnableLevelLists();
    void SetHarshEnabled(bool enabled);
    void SaveEdits(const PageSection& event);

    void OnPresetClicked();
    void OnCustomClicked();
    void OnSimpleModeClicked();
    void OnHighImpactOnlyClicked();
    void OnZAxisClicked();
};
