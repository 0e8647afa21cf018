#pragma once
// The "Event" tab: the G-sensor, speed (edition 5 only), misc, geofence, ADAS and DSM pages on a tab
// control of their own. The speed page object exists in every edition, but only edition 5 builds, shows,
// loads, saves or refreshes it.

#include "app/PageHelpers.h"
#include "pages/assist/DlgSetEventAdas.h"
#include "pages/assist/DlgSetEventDsm.h"
#include "pages/event/DlgSetEventEtc.h"
#include "pages/event/DlgSetEventGSensor.h"
#include "pages/event/DlgSetEventGeofence.h"
#include "pages/event/DlgSetEventSpeed.h"

class CDlgSetEvent : public CKvTabHost {
    Q_OBJECT
public:
    explicit CDlgSetEvent(QWidget* parent = nullptr);

    // Loads the pages, then applies the camera gate to the ADAS and DSM pages, so that a file whose camera
    // is off opens as it would once the user turned that camera off. The speed page takes the misc page's
    // speed-over settings, which are what the file gets.
    void LoadSettings(const QString& path) override;
    // Refreshes the pages after a change on the device or record page; the ADAS page's Use check needs
    // CAM1, the DSM page's CAM2.
    void UpdateControls() override;

    // Whether this edition has the speed page.
    static bool HasSpeedPage();

    // The user changed the speed-over limit, channels or audio mask on `from`, the misc or the speed page:
    // the other page shows the same, so the two save alike.
    void SpeedOverChanged(const CKvPage* from);

    CDlgSetEventGSensor m_pageGSensor;
    CDlgSetEventEtc m_pageEtc;
    CDlgSetEventSpeed m_pageSpeed;
    CDlgSetEventGeofence m_pageGeofence;
    CDlgSetEventAdas m_pageAdas;
    CDlgSetEventDsm m_pageDsm;

protected:
    void BuildTabs() override;

private:
    // The ADAS and DSM pages' Use checks follow their cameras; the pages refresh.
    void ApplyCameraGate();
};
