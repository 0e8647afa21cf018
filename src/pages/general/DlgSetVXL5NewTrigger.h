#pragma once
// The "Event Triggered by" page of the server-upload tab: which events are uploaded, with their levels.
// Its keys live in section VXL5 beside the main page's. An event can be chosen only while the server upload
// is on and, for geofence, ADAS and DSM events, while the page that detects the event uses it.

#include "app/PageHelpers.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;

class CDlgSetVXL5NewTrigger : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetVXL5NewTrigger(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    // Recomputes every enabled state from the server upload's Enable and the sibling pages' checks.
    void UpdateControls() override;

    // What the enabling depends on: the server upload's Enable and the checks of the geofence, ADAS
    // (HMW, FCW, PCW, LDW) and DSM (drowsiness, distraction, smoke, phone) pages.
    struct Gates {
        bool server = false;
        bool geofenceUse = false;
        bool adasUse = false;
        std::array<bool, 4> adas{};
        bool dsmUse = false;
        std::array<bool, 4> dsm{};
    };
    // The gates as the sibling pages show them now.
    static Gates ReadGates();
    // Enables every control from `gates` and the page's own event checks.
    void ApplyGates(const Gates& gates);

    // The value of NET_NETWORK_TIMEOUT_MDT read by the last load; no control shows it.
    int m_nNetworkTimeoutMdt = 300;

    QGroupBox* m_grpEvent = nullptr;
    QGroupBox* m_grpIgnoreTime = nullptr;

    // Each event check with the upload check ("Transmit Image") standing below it.
    QCheckBox* m_chkGSensor = nullptr;
    QCheckBox* m_chkGSensorImage = nullptr;
    QCheckBox* m_chkECall = nullptr;
    QCheckBox* m_chkECallImage = nullptr;
    QCheckBox* m_chkPanic = nullptr;
    QCheckBox* m_chkPanicImage = nullptr;
    QCheckBox* m_chkOverSpeed = nullptr;
    QCheckBox* m_chkOverSpeedImage = nullptr;
    QCheckBox* m_chkIgnition = nullptr;
    QCheckBox* m_chkIgnitionImage = nullptr;
    QCheckBox* m_chkGeofence = nullptr;
    QCheckBox* m_chkGeofenceImage = nullptr;
    QCheckBox* m_chkFcw = nullptr;
    QCheckBox* m_chkFcwImage = nullptr;
    QCheckBox* m_chkHmw = nullptr;
    QCheckBox* m_chkHmwImage = nullptr;
    QCheckBox* m_chkPcw = nullptr;
    QCheckBox* m_chkPcwImage = nullptr;
    QCheckBox* m_chkLdw = nullptr;
    QCheckBox* m_chkLdwImage = nullptr;
    QCheckBox* m_chkSleeping = nullptr;
    QCheckBox* m_chkSleepingImage = nullptr;
    QCheckBox* m_chkDistraction = nullptr;
    QCheckBox* m_chkDistractionImage = nullptr;
    QCheckBox* m_chkSmoking = nullptr;
    QCheckBox* m_chkSmokingImage = nullptr;
    QCheckBox* m_chkCalling = nullptr;
    QCheckBox* m_chkCallingImage = nullptr;

    QComboBox* m_cboHmwLevel = nullptr;
    QComboBox* m_cboDrowsinessLevel = nullptr;
    QComboBox* m_cboDistractionLevel = nullptr;

    QLabel* m_lblAdasIgnore = nullptr;
    QComboBox* m_cboAdasIgnore = nullptr;
    QLabel* m_lblDsmIgnore = nullptr;
    QComboBox* m_cboDsmIgnore = nullptr;

private:
    // One event of the page: its two checks, its level list (if any) and the cell of the grid they stand in.
    struct EventRow {
        QCheckBox* event = nullptr;
        QCheckBox* upload = nullptr;
        QComboBox* level = nullptr;
        QWidget* cell = nullptr;
    };
    // The events in the order they stand: seven rows of two, left then right.
    enum Row {
        GSensor,
        ECall,
        Panic,
        Geofence,
        Ignition,
        OverSpeed,
        Hmw,
        Fcw,
        Pcw,
        Ldw,
        Sleeping,
        Distraction,
        Smoking,
        Calling,
        RowCount
    };

    void BuildEventGroup();
    void BuildIgnoreTimeGroup();
    void InitCombos();
    // Builds the event check of `row` with its upload check below it (and a level list beside it).
    void BuildEventCell(Row row, const char* key, const char* def, bool withLevel = false);
    // Moves the cell of `row` into the grid cell where `place` was built.
    void MoveCell(Row row, Row place);
    // Enables the upload check (and level list) of `row` from its event check.
    void UpdateUpload(Row row);

    void OnBnClickedGSensor();
    void OnBnClickedPanic();
    void OnBnClickedOverSpeed();
    void OnBnClickedIgnition();
    void OnBnClickedECall();
    void OnBnClickedGeofence();
    void OnBnClickedHmw();
    void OnBnClickedFcw();
    void OnBnClickedPcw();
    void OnBnClickedLdw();
    void OnBnClickedSleeping();
    void OnBnClickedDistraction();
    void OnBnClickedSmoking();
    void OnBnClickedCalling();

    std::array<EventRow, RowCount> m_rows;
    QGridLayout* m_eventGrid = nullptr;
};
