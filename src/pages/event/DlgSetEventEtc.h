#pragma once
// The "Misc" page of the Event tab: the panic button's event (channels, sound, masks) and the speed-over
// event with its speed limit. Its keys live in section EVENT; the limit is stored in km/h and shown in
// the service page's unit.

#include "app/PageHelpers.h"
#include "pages/event/EventChannelRow.h"

class CKvEdit;
class QGroupBox;
class QLabel;

class CDlgSetEventEtc : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetEventEtc(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    // Enables the record-channel checks of both events from the record mode and the device page's cameras.
    void UpdateControls() override;
    // Shows the speed limit in `unit` (0 km/h, 1 mi/h), converting it when the unit changes.
    void SetSpeedUnit(int unit) override;
    // The service page's speaker volume enables both Sound checks.
    void AllowSound(bool allowed) override;

    // The unit the speed limit is shown in.
    int SpeedUnit() const { return m_nSpeedUnit; }

    // The speed-over settings the speed page shows too (edition 5), and showing the speed page's.
    SpeedOverShown SpeedOver() const;
    void ShowSpeedOver(const SpeedOverShown& shown);

    // Panic button
    QGroupBox* m_grpPanic = nullptr;
    EventChannelRow m_rowPanic;

    // Speed over
    QGroupBox* m_grpSpeedOver = nullptr;
    QLabel* m_lblSpeedLimit = nullptr;
    CKvEdit* m_edtSpeedLimit = nullptr;
    QLabel* m_lblSpeedUnit = nullptr;
    EventChannelRow m_rowSpeedOver;

private:
    // The user changed a speed-over setting the speed page shows too.
    void OnSpeedOverChanged();

    int m_nSpeedUnit = 0;
    LoadedMetric m_loaded;  // the limit's km/h value as loaded
};
