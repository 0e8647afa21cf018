#pragma once
// The "Speed" page of the Event tab, present in edition 5 only: the speed-over event with its channels,
// sound, masks and alarm outputs (the sound and the alarms are shown but cannot be changed), the over-speed
// limits on general roads and highways with the time over the limit, when the vehicle counts as on a
// highway or back on a general road, and the reverse-driving limits. Its keys live in section EVENT;
// speeds are stored in km/h and shown in the service page's unit. In other editions the object is never
// built, loaded, saved or told anything.

#include "app/PageHelpers.h"
#include "pages/event/EventChannelRow.h"

class CKvEdit;
class QComboBox;
class QGroupBox;
class QLabel;

class CDlgSetEventSpeed : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetEventSpeed(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    // Enables the record-channel checks from the record mode and the device page's cameras; the Sound
    // check and the alarm lists stay disabled.
    void UpdateControls() override;
    // Shows the six speeds in `unit` (0 km/h, 1 mi/h), converting them when the unit changes.
    void SetSpeedUnit(int unit) override;

    // The unit the speeds are shown in.
    int SpeedUnit() const { return m_nSpeedUnit; }

    // The speed-over settings the misc page shows too, and showing the misc page's.
    SpeedOverShown SpeedOver() const;
    void ShowSpeedOver(const SpeedOverShown& shown);

    QGroupBox* m_grpSpeedOver = nullptr;
    EventChannelRow m_rowEvent;
    QLabel* m_lblAlarmOut[2] = {nullptr, nullptr};
    QComboBox* m_cboAlarmOut[2] = {nullptr, nullptr};

    // Over-speed judgment
    QGroupBox* m_grpJudgment = nullptr;
    QLabel* m_lblSpeedOver = nullptr;
    CKvEdit* m_edtSpeedOver = nullptr;
    QLabel* m_lblHighwaySpeed = nullptr;
    CKvEdit* m_edtHighwaySpeed = nullptr;
    QLabel* m_lblOverTime = nullptr;
    CKvEdit* m_edtOverTime = nullptr;

    // Reverse driving, with its warning
    QGroupBox* m_grpReverse = nullptr;
    QLabel* m_lblReverseSpeed = nullptr;
    CKvEdit* m_edtReverseSpeed = nullptr;
    QGroupBox* m_grpReverseWarning = nullptr;
    QLabel* m_lblWarningSpeed = nullptr;
    CKvEdit* m_edtWarningSpeed = nullptr;
    QLabel* m_lblWarningTime = nullptr;
    CKvEdit* m_edtWarningTime = nullptr;

    // Road change: general road to highway and back
    QGroupBox* m_grpRoadChange = nullptr;
    QGroupBox* m_grpToHighway = nullptr;
    QLabel* m_lblToHighwaySpeed = nullptr;
    CKvEdit* m_edtToHighwaySpeed = nullptr;
    QLabel* m_lblToHighwayTime = nullptr;
    CKvEdit* m_edtToHighwayTime = nullptr;
    QGroupBox* m_grpToGeneralRoad = nullptr;
    QLabel* m_lblToGeneralRoadSpeed = nullptr;
    CKvEdit* m_edtToGeneralRoadSpeed = nullptr;
    QLabel* m_lblToGeneralRoadTime = nullptr;
    CKvEdit* m_edtToGeneralRoadTime = nullptr;

    // The unit labels of the six speeds.
    QList<QLabel*> m_lblSpeedUnits;

private:
    void BuildEventRow(QGridLayout* grid);
    void BuildJudgmentGroup();
    void BuildReverseGroup();
    void BuildRoadChangeGroup();
    void FillLists();
    QList<CKvEdit*> SpeedEdits() const;
    // A "label, edit, unit" row; a speed's unit label joins m_lblSpeedUnits.
    void AddSpeedRow(QGridLayout* grid, int row, QLabel* label, CKvEdit* edit);
    void AddTimeRow(QGridLayout* grid, int row, QLabel* label, CKvEdit* edit);
    // The user changed a speed-over setting the misc page shows too.
    void OnSpeedOverChanged();

    int m_nSpeedUnit = 0;
    LoadedMetric m_loaded;  // the speeds' km/h values as loaded
};
