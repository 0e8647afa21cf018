/*
 * Hosts the Event tab's pages and keeps two rules across them. The misc and speed pages show the
 * same speed-over settings. The ADAS and DSM pages' Use checks follow cameras 0 and 1 of the
 * device page. Every speed-page step is skipped unless HasSpeedPage.
 */
#include "pages/event/DlgSetEvent.h"

#include "app/VarnelApp.h"
#include "pages/PageRegistry.h"

CDlgSetEvent::CDlgSetEvent(QWidget* parent) : CKvTabHost(parent) {}

bool CDlgSetEvent::HasSpeedPage() { return theApp.IsEdition(5); }

void CDlgSetEvent::BuildTabs()
{
    AddTab("EVENT", "GSENSORTAB", "G-Sensor", &m_pageGSensor);
    if (HasSpeedPage())
        AddTab("EVENT", "SPEEDTAB", "Speed", &m_pageSpeed);
    AddTab("EVENT", "MISCTAB", "Misc", &m_pageEtc);
    AddTab("EVENT", "GEOFENCETAB", "Geofence", &m_pageGeofence);
    AddTab("EVENT", "ADASTAB", "ADAS", &m_pageAdas);
    AddTab("EVENT", "DSMTAB", "DSM", &m_pageDsm);

    // The speed page loads last, after the misc page, whose speed-over settings LoadSettings then
    // copies onto it.
    QList<CKvPage*> order{&m_pageGSensor, &m_pageEtc, &m_pageGeofence, &m_pageAdas, &m_pageDsm};
    if (HasSpeedPage())
        order << &m_pageSpeed;
    SetLoadOrder(order);
}

void CDlgSetEvent::LoadSettings(const QString& path)
{
    CKvTabHost::LoadSettings(path);
    if (HasSpeedPage())
        m_pageSpeed.ShowSpeedOver(m_pageEtc.SpeedOver());
    // The record page's load refreshed these pages before they read their own Use checks.
    ApplyCameraGate();
}

void CDlgSetEvent::SpeedOverChanged(const CKvPage* from)
{
    if (!HasSpeedPage())
        return;
    // The page that changed is the source, and the other page takes its values.
    if (from == &m_pageSpeed)
        m_pageEtc.ShowSpeedOver(m_pageSpeed.SpeedOver());
    else
        m_pageSpeed.ShowSpeedOver(m_pageEtc.SpeedOver());
}

void CDlgSetEvent::UpdateControls()
{
    m_pageGSensor.UpdateControls();
    m_pageEtc.UpdateControls();
    if (HasSpeedPage())
        m_pageSpeed.UpdateControls();
    m_pageGeofence.UpdateControls();
    ApplyCameraGate();
}

void CDlgSetEvent::ApplyCameraGate()
{
    // Camera 0 gates the ADAS page and camera 1 the DSM page.
    const CDlgSetDevice& device = g_pMainDlg->m_pageDevice;
    m_pageAdas.AllowUse(device.IsCameraOn(0));
    m_pageAdas.UpdateControls();
    m_pageDsm.AllowUse(device.IsCameraOn(1));
    m_pageDsm.UpdateControls();
}
