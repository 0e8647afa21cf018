/*
 * Builds the page's fourteen event cells in a two-column grid, each with an event check and an
 * upload check, and two ignore-time lists. LoadSettings decodes every row's two checks from the
 * VXL5 keys through kEventBits, where a row owns either a whole 0/1 key or some bits of a shared
 * mask. SaveSettings rebuilds each key by joining the checked rows that point to it. Enabling
 * comes from gates read on the sibling pages: ApplyGates sets every row, while a click refreshes
 * only the clicked row's upload check and level list.
 */
#include "pages/general/DlgSetVXL5NewTrigger.h"

#include "app/VarnelApp.h"
#include "pages/PageRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The event keys and the upload keys of section VXL5, each list in the order the page writes it. Several
// events share a key as bits of a mask.
struct KeyPair {
    IntKey event;
    IntKey upload;
};
// Each pair holds one event's event key and upload key; the G-sensor, ADAS and DSM pairs are masks
// shared by several rows.
constexpr KeyPair kPanicKeys{{"NET_EVENT_PANIC", 1}, {"NET_UPLOAD_EVENT_IMAGE_PANIC", 1}};
// The G-sensor mask serves two rows: G-Sensor owns bits 15 and ECall bit 16. A loaded 31 checks
// both, and saving both writes 15|16 = 31. A loaded 4 also checks G-Sensor, but saving then writes
// 15.
constexpr KeyPair kGSensorKeys{{"NET_EVENT_GSENSOR_FLAG", 31}, {"NET_UPLOAD_EVENT_IMAGE_GSENSOR", 31}};
constexpr KeyPair kOverSpeedKeys{{"NET_EVENT_OVERSPEED", 0}, {"NET_UPLOAD_EVENT_IMAGE_OVERSPEED", 0}};
constexpr KeyPair kIgnitionKeys{{"NET_EVENT_IGNITION", 0}, {"NET_UPLOAD_EVENT_IMAGE_IGNITION", 1}};
constexpr KeyPair kGeofenceKeys{{"NET_EVENT_GEOFENCE", 0}, {"NET_UPLOAD_EVENT_IMAGE_GEOFENCE", 0}};
// ADAS bits per row: HMW 2, FCW 1, PCW 4, LDW 16. A loaded 27 (16+8+2+1) checks HMW, FCW and LDW.
// Saving writes 19, because bit 8 has no row to keep it.
constexpr KeyPair kAdasKeys{{"NET_EVENT_ADAS", 0}, {"NET_UPLOAD_EVENT_IMAGE_ADAS", 0}};
// DSM bits per row: Sleeping 1, Distraction 2, Smoking 4, Calling 8.
constexpr KeyPair kDsmKeys{{"NET_EVENT_DSM", 0}, {"NET_UPLOAD_EVENT_IMAGE_DSM", 0}};
// SaveSettings writes only the pairs listed here, in this order, once for the event keys and once
// for the upload keys.
constexpr const KeyPair* kKeyOrder[] = {&kPanicKeys,    &kGSensorKeys, &kOverSpeedKeys, &kIgnitionKeys,
                                        &kGeofenceKeys, &kAdasKeys,    &kDsmKeys};
// Then the lists.
constexpr IntKey kHmwLevel{"NET_EVENT_HMW_LEVEL", 2};
constexpr IntKey kDrowsinessLevel{"NET_EVENT_DROWSINESS_LEVEL", 2};
constexpr IntKey kDistractionLevel{"NET_EVENT_DISTRACTION_LEVEL", 2};
constexpr IntKey kAdasIgnoreTime{"NET_EVENT_ADAS_IGNORE_TIME", 60};
constexpr IntKey kDsmIgnoreTime{"NET_EVENT_DSM_IGNORE_TIME", 60};
// Kept from the load; written only in editions 11 and 25.
constexpr IntKey kNetworkTimeoutMdt{"NET_NETWORK_TIMEOUT_MDT", 300};

// Where each event (in the order of the page's rows) keeps its state: bits 0 means the key holds this one
// check as 0 or 1, else the check is the given bits of the key. The G-sensor check stands for bits 0-3,
// so any of them sets it; bit 3 of the ADAS masks belongs to no event.
struct EventBits {
    const KeyPair* keys;
    int bits;
};
// Indexed by Row, so its fourteen entries must follow the enum's order. Reordering either one ties
// checks to the wrong keys when loading and saving.
constexpr EventBits kEventBits[] = {
    {&kGSensorKeys, 15},  {&kGSensorKeys, 16}, {&kPanicKeys, 0}, {&kGeofenceKeys, 0}, {&kIgnitionKeys, 0},
    {&kOverSpeedKeys, 0}, {&kAdasKeys, 2},     {&kAdasKeys, 1},  {&kAdasKeys, 4},     {&kAdasKeys, 16},
    {&kDsmKeys, 1},       {&kDsmKeys, 2},      {&kDsmKeys, 4},   {&kDsmKeys, 8},
};

// Every label of this page is looked up in language section VXL5; def is passed along with the
// key.
QString VxlText(const char* key, const char* def) { return theApp.GetLangText("VXL5", key, def); }

// With bits 0, any nonzero value counts as set, so a loaded 2 checks the box. Otherwise any one of
// the given bits is enough: value 8 against bits 15 is set.
bool IsSet(int value, int bits) { return bits == 0 ? value != 0 : (value & bits) != 0; }

}  // namespace

CDlgSetVXL5NewTrigger::CDlgSetVXL5NewTrigger(QWidget* parent) : CKvPage(parent) {}

void CDlgSetVXL5NewTrigger::OnInitDialog()
{
    InstallPageKeyFilter(this);
    BuildEventGroup();
    BuildIgnoreTimeGroup();

    // The event group takes the spare width; the ignore-time group keeps its own size at the top.
    auto* page = new QHBoxLayout(this);
    page->addWidget(m_grpEvent, 1);
    page->addWidget(m_grpIgnoreTime, 0, Qt::AlignTop);

    // This must follow BuildEventGroup. It fills the level lists taken from the rows and may move
    // cells in the grid that was built there.
    InitCombos();

    // User actions only: loading a file runs none of these.
    using Handler = void (CDlgSetVXL5NewTrigger::*)();
    const std::pair<QCheckBox*, Handler> handlers[] = {
        {m_chkGSensor, &CDlgSetVXL5NewTrigger::OnBnClickedGSensor},
        {m_chkPanic, &CDlgSetVXL5NewTrigger::OnBnClickedPanic},
        {m_chkOverSpeed, &CDlgSetVXL5NewTrigger::OnBnClickedOverSpeed},
        {m_chkIgnition, &CDlgSetVXL5NewTrigger::OnBnClickedIgnition},
        {m_chkECall, &CDlgSetVXL5NewTrigger::OnBnClickedECall},
        {m_chkGeofence, &CDlgSetVXL5NewTrigger::OnBnClickedGeofence},
        {m_chkHmw, &CDlgSetVXL5NewTrigger::OnBnClickedHmw},
        {m_chkFcw, &CDlgSetVXL5NewTrigger::OnBnClickedFcw},
        {m_chkPcw, &CDlgSetVXL5NewTrigger::OnBnClickedPcw},
        {m_chkLdw, &CDlgSetVXL5NewTrigger::OnBnClickedLdw},
        {m_chkSleeping, &CDlgSetVXL5NewTrigger::OnBnClickedSleeping},
        {m_chkDistraction, &CDlgSetVXL5NewTrigger::OnBnClickedDistraction},
        {m_chkSmoking, &CDlgSetVXL5NewTrigger::OnBnClickedSmoking},
        {m_chkCalling, &CDlgSetVXL5NewTrigger::OnBnClickedCalling},
    };
    for (const auto& [check, handler] : handlers)
        connect(check, &QCheckBox::clicked, this, handler);
}

void CDlgSetVXL5NewTrigger::BuildEventGroup()
{
    m_grpEvent = new QGroupBox(VxlText("EVENT", "Event"), this);
    m_eventGrid = new QGridLayout(m_grpEvent);
    // A cell's place in the grid comes from its Row value, not from the order of these calls.
    BuildEventCell(GSensor, "GSENSOR", "G-Sensor");
    BuildEventCell(ECall, "ECALL", "Emergency Call");
    BuildEventCell(Panic, "SWITCH", "Panic Button");
    BuildEventCell(Geofence, "GEOFENCE", "Geofence");
    BuildEventCell(Ignition, "IGNITION", "Ignition");
    BuildEventCell(OverSpeed, "OVERSPEED", "Overspeed");
    BuildEventCell(Hmw, "HMW", "HMW", true);
    BuildEventCell(Fcw, "FCW", "FCW");
    BuildEventCell(Pcw, "PCW", "PCW");
    BuildEventCell(Ldw, "LDW", "LDW");
    BuildEventCell(Sleeping, "SLEEPING", "Sleeping", true);
    BuildEventCell(Distraction, "DISTRACTION", "Distraction", true);
    BuildEventCell(Smoking, "SMOKING", "Smoking");
    BuildEventCell(Calling, "CALLING", "Calling");
    // RowCount / 2 is 7, the empty row under the seven rows of cells, so spare height gathers
    // below them.
    m_eventGrid->setRowStretch(RowCount / 2, 1);

    // Copies a row's check pointers into the named members. The rest of the page reaches the same
    // widgets through m_rows.
    const auto take = [this](Row row, QCheckBox*& event, QCheckBox*& upload) {
        event = m_rows[row].event;
        upload = m_rows[row].upload;
    };
    take(GSensor, m_chkGSensor, m_chkGSensorImage);
    take(ECall, m_chkECall, m_chkECallImage);
    take(Panic, m_chkPanic, m_chkPanicImage);
    take(Geofence, m_chkGeofence, m_chkGeofenceImage);
    take(Ignition, m_chkIgnition, m_chkIgnitionImage);
    take(OverSpeed, m_chkOverSpeed, m_chkOverSpeedImage);
    take(Hmw, m_chkHmw, m_chkHmwImage);
    take(Fcw, m_chkFcw, m_chkFcwImage);
    take(Pcw, m_chkPcw, m_chkPcwImage);
    take(Ldw, m_chkLdw, m_chkLdwImage);
    take(Sleeping, m_chkSleeping, m_chkSleepingImage);
    take(Distraction, m_chkDistraction, m_chkDistractionImage);
    take(Smoking, m_chkSmoking, m_chkSmokingImage);
    take(Calling, m_chkCalling, m_chkCallingImage);
    // Only the rows built with a level have one; the level of every other row stays null.
    m_cboHmwLevel = m_rows[Hmw].level;
    m_cboDrowsinessLevel = m_rows[Sleeping].level;
    m_cboDistractionLevel = m_rows[Distraction].level;
}

void CDlgSetVXL5NewTrigger::BuildEventCell(Row row, const char* key, const char* def, bool withLevel)
{
    EventRow& r = m_rows[row];
    // The checks and level list are children of the cell, so hiding the cell hides them all.
    r.cell = new QWidget(m_grpEvent);
    r.event = new QCheckBox(VxlText(key, def), r.cell);
    r.upload = new QCheckBox(VxlText("TRANSMITIMAGE", "Transmit Image"), r.cell);
    auto* top = new QHBoxLayout;
    top->addWidget(r.event);
    if (withLevel) {
        // UpdateUpload tests this pointer for null, so rows without a level are skipped there.
        r.level = new QComboBox(r.cell);
        top->addWidget(r.level);
    }
    top->addStretch(1);
    auto* upload = new QHBoxLayout;
    upload->addSpacing(20);  // indented below its event
    upload->addWidget(r.upload);
    upload->addStretch(1);
    auto* cell = new QVBoxLayout(r.cell);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->setSpacing(2);
    cell->addLayout(top);
    cell->addLayout(upload);
    // Two columns, seven rows: the events in pairs, left then right.
    m_eventGrid->addWidget(r.cell, row / 2, row % 2);
}

// The cell of `place` is not moved. Both cells then share the spot unless that one is hidden, as
// InitCombos does.
void CDlgSetVXL5NewTrigger::MoveCell(Row row, Row place)
{
    m_eventGrid->removeWidget(m_rows[row].cell);
    m_eventGrid->addWidget(m_rows[row].cell, place / 2, place % 2);
}

void CDlgSetVXL5NewTrigger::BuildIgnoreTimeGroup()
{
    m_grpIgnoreTime = new QGroupBox(VxlText("IGNORETIME", "Ignore Time"), this);
    m_lblAdasIgnore = new QLabel(VxlText("ADAS", "ADAS"), m_grpIgnoreTime);
    m_cboAdasIgnore = new QComboBox(m_grpIgnoreTime);
    m_lblDsmIgnore = new QLabel(VxlText("DSM", "DSM"), m_grpIgnoreTime);
    m_cboDsmIgnore = new QComboBox(m_grpIgnoreTime);
    auto* grid = new QGridLayout(m_grpIgnoreTime);
    AddRow(grid, 0, m_lblAdasIgnore, {m_cboAdasIgnore});
    AddRow(grid, 1, m_lblDsmIgnore, {m_cboDsmIgnore});
}

void CDlgSetVXL5NewTrigger::InitCombos()
{
    for (QComboBox* level : {m_cboHmwLevel, m_cboDrowsinessLevel, m_cboDistractionLevel}) {
        level->clear();
        level->addItem(theApp.GetLangText("ETC", "ALL", "All"), 1);
        level->addItem(theApp.GetLangText("ETC", "LV2", "Lv2"), 2);
    }
    // One label, "60" followed by the seconds word, shared by both ignore lists.
    const QString sixty = CVarnelApp::FormatString("60 %s", theApp.GetLangText("ETC", "SEC", "Sec"));
    for (QComboBox* ignore : {m_cboAdasIgnore, m_cboDsmIgnore}) {
        ignore->clear();
        ignore->addItem(theApp.GetLangText("ETC", "OFF", "Off"), 0);
        ignore->addItem(sixty, 60);
    }

    // In edition 25, Ldw moves from (4,1) to PCW's spot (4,0), and Overspeed moves from (2,1) to
    // Smoking's spot (6,0). The three hidden cells still sit in the grid and in m_rows.
    if (theApp.IsEdition(25)) {
        // LDW takes PCW's place and Overspeed Smoking's; the hidden checks keep being loaded and saved.
        MoveCell(Ldw, Pcw);
        MoveCell(OverSpeed, Smoking);
        for (Row hidden : {Pcw, Smoking, Calling})
            m_rows[hidden].cell->hide();
    }
}

void CDlgSetVXL5NewTrigger::LoadSettings(const QString& path)
{
    const PageSection vxl(QStringLiteral("VXL5"), path);
    // A mask key is read again for every row that shares it; each row tests only its own bits.
    for (int row = 0; row < RowCount; ++row) {
        const EventBits& b = kEventBits[row];
        m_rows[row].event->setChecked(IsSet(vxl.Int(b.keys->event), b.bits));
        m_rows[row].upload->setChecked(IsSet(vxl.Int(b.keys->upload), b.bits));
    }
    vxl.LoadCombo(m_cboHmwLevel, kHmwLevel);
    vxl.LoadCombo(m_cboDrowsinessLevel, kDrowsinessLevel);
    vxl.LoadCombo(m_cboDistractionLevel, kDistractionLevel);
    vxl.LoadCombo(m_cboAdasIgnore, kAdasIgnoreTime);
    vxl.LoadCombo(m_cboDsmIgnore, kDsmIgnoreTime);
    m_nNetworkTimeoutMdt = vxl.Int(kNetworkTimeoutMdt);
    // setChecked emits no clicked signal, so the upload checks and levels would not follow the
    // loaded checks without this call.
    UpdateControls();
}

void CDlgSetVXL5NewTrigger::SaveSettings(const QString& path)
{
    // A key holding one check is 0 or 1; a mask is the sum of its set checks' bits.
    const auto compose = [this](const KeyPair* keys, bool upload) {
        int value = 0;
        for (int row = 0; row < RowCount; ++row) {
            const EventBits& b = kEventBits[row];
            const QCheckBox* check = upload ? m_rows[row].upload : m_rows[row].event;
            if (b.keys == keys && check->isChecked())
                value |= b.bits == 0 ? 1 : b.bits;
        }
        return value;
    };
    const PageSection vxl(QStringLiteral("VXL5"), path);
    // Seven event keys first, then seven upload keys. The same compose serves both, choosing the
    // row's event or upload check.
    for (bool upload : {false, true})
        for (const KeyPair* keys : kKeyOrder)
            vxl.WriteInt(upload ? keys->upload : keys->event, compose(keys, upload));
    vxl.SaveCombo(kHmwLevel, m_cboHmwLevel);
    vxl.SaveCombo(kDrowsinessLevel, m_cboDrowsinessLevel);
    vxl.SaveCombo(kDistractionLevel, m_cboDistractionLevel);
    vxl.SaveCombo(kAdasIgnoreTime, m_cboAdasIgnore);
    vxl.SaveCombo(kDsmIgnoreTime, m_cboDsmIgnore);
    if (theApp.IsEdition(11, 25))
        vxl.WriteInt(kNetworkTimeoutMdt, m_nNetworkTimeoutMdt);
}

CDlgSetVXL5NewTrigger::Gates CDlgSetVXL5NewTrigger::ReadGates()
{
    // Reads the sibling pages through the global main dialog, so those pages must already exist.
    // The server gate is the main page's hidden Enable.
    const CDlgSetEventAdas& adas = g_pMainDlg->m_pageEvent.m_pageAdas;
    const CDlgSetEventDsm& dsm = g_pMainDlg->m_pageEvent.m_pageDsm;
    Gates g;
    g.server = g_pMainDlg->m_pageVXL5.m_pageMain.IsNetEnabled();
    g.geofenceUse = g_pMainDlg->m_pageEvent.m_pageGeofence.IsUseChecked();
    g.adasUse = adas.IsUseChecked();
    for (auto w : {CDlgSetEventAdas::HMW, CDlgSetEventAdas::FCW, CDlgSetEventAdas::PCW, CDlgSetEventAdas::LDW})
        g.adas[w] = adas.IsWarningChecked(w);
    g.dsmUse = dsm.IsUseChecked();
    for (auto e :
         {CDlgSetEventDsm::Drowsiness, CDlgSetEventDsm::Distraction, CDlgSetEventDsm::Smoke, CDlgSetEventDsm::Phone})
        g.dsm[e] = dsm.IsEventChecked(e);
    return g;
}

void CDlgSetVXL5NewTrigger::UpdateControls()
{
    if (!m_grpEvent)
        return;  // not built yet: pages of earlier tabs are built first
    ApplyGates(ReadGates());
}

void CDlgSetVXL5NewTrigger::ApplyGates(const Gates& g)
{
    // Server off disables every row and both ignore lists. Example: server on and ADAS in use but
    // its HMW warning off leaves only the HMW row disabled.
    const bool s = g.server;
    const bool adas = s && g.adasUse;
    const bool dsm = s && g.dsmUse;
    const std::pair<Row, bool> enables[] = {
        {GSensor, s},
        {ECall, s},
        {Panic, s},
        {OverSpeed, s},
        {Ignition, s},
        {Geofence, s && g.geofenceUse},
        {Hmw, adas && g.adas[CDlgSetEventAdas::HMW]},
        {Fcw, adas && g.adas[CDlgSetEventAdas::FCW]},
        {Pcw, adas && g.adas[CDlgSetEventAdas::PCW]},
        {Ldw, adas && g.adas[CDlgSetEventAdas::LDW]},
        {Sleeping, dsm && g.dsm[CDlgSetEventDsm::Drowsiness]},
        {Distraction, dsm && g.dsm[CDlgSetEventDsm::Distraction]},
        {Smoking, dsm && g.dsm[CDlgSetEventDsm::Smoke]},
        {Calling, dsm && g.dsm[CDlgSetEventDsm::Phone]},
    };
    for (const auto& [row, enabled] : enables) {
        m_rows[row].event->setEnabled(enabled);
        // This runs after setEnabled so UpdateUpload sees the row's new state.
        UpdateUpload(row);
    }
    m_cboAdasIgnore->setEnabled(adas);
    m_cboDsmIgnore->setEnabled(dsm);
}

void CDlgSetVXL5NewTrigger::UpdateUpload(Row row)
{
    // Checks keep their states while disabled.
    const EventRow& r = m_rows[row];
    // isEnabledTo(this) looks only at the event check and the widgets up to this page, not at the
    // page's own state. Example: an event that is checked but disabled by its gate disables its
    // upload check and level, which keep their states and are still saved.
    const bool on = r.event->isEnabledTo(this) && r.event->isChecked();
    r.upload->setEnabled(on);
    if (r.level)
        r.level->setEnabled(on);
}

// Each handler refreshes only its own row from the gates already applied; a click never rereads
// the sibling pages.
void CDlgSetVXL5NewTrigger::OnBnClickedGSensor() { UpdateUpload(GSensor); }
void CDlgSetVXL5NewTrigger::OnBnClickedPanic() { UpdateUpload(Panic); }
void CDlgSetVXL5NewTrigger::OnBnClickedOverSpeed() { UpdateUpload(OverSpeed); }
void CDlgSetVXL5NewTrigger::OnBnClickedIgnition() { UpdateUpload(Ignition); }
void CDlgSetVXL5NewTrigger::OnBnClickedECall() { UpdateUpload(ECall); }
void CDlgSetVXL5NewTrigger::OnBnClickedGeofence() { UpdateUpload(Geofence); }
void CDlgSetVXL5NewTrigger::OnBnClickedHmw() { UpdateUpload(Hmw); }
void CDlgSetVXL5NewTrigger::OnBnClickedFcw() { UpdateUpload(Fcw); }
void CDlgSetVXL5NewTrigger::OnBnClickedPcw() { UpdateUpload(Pcw); }
void CDlgSetVXL5NewTrigger::OnBnClickedLdw() { UpdateUpload(Ldw); }
void CDlgSetVXL5NewTrigger::OnBnClickedSleeping() { UpdateUpload(Sleeping); }
void CDlgSetVXL5NewTrigger::OnBnClickedDistraction() { UpdateUpload(Distraction); }
void CDlgSetVXL5NewTrigger::OnBnClickedSmoking() { UpdateUpload(Smoking); }
void CDlgSetVXL5NewTrigger::OnBnClickedCalling() { UpdateUpload(Calling); }
