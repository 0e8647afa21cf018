/*
 * Builds, loads and saves the Misc page: the panic-button row, and the speed-over limit with its
 * own row. The limit is read and written in km/h. SetSpeedUnit converts the shown text when the
 * service page's unit changes, and m_loaded keeps the loaded km/h value beside the edit for the
 * conversions and the save. Each user edit of the limit or of a speed-over channel check goes
 * through the event host, which copies the settings to the speed page.
 */
#include "pages/event/DlgSetEventEtc.h"

#include "app/KvEdit.h"
#include "app/VarnelApp.h"
#include "pages/PageRegistry.h"
#include "pages/event/SpeedText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Keys of section EVENT, in the order the page writes them. In edition 5 the speed page writes the limit,
// the record and mask channels and the audio mask too, earlier in the same save; the event host keeps both
// pages' copies in step, so the two write the same values.
constexpr EventRowKeys kPanicRow{
    {"RECBTN_RECCH", 1}, {"RECBTN_MASKCH", 0}, {"RECBTN_SOUND", 1}, {"RECBTN_AUDIO_MASKCH", 0}};
constexpr TextKey kSpeedOverValue{"SPEED_OVER_VALUE", "125"};  // km/h
constexpr EventRowKeys kSpeedOverRow{
    {"SPEED_OVER_RECCH", 0}, {"SPEED_OVER_MASKCH", 0}, {"SPEED_OVER_SOUND", 0}, {"SPEED_OVER_AUDIO_MASKCH", 0}};

// Three digits, so up to 999; the edit is sized one character wider.
constexpr int kSpeedChars = 3;

}  // namespace

CDlgSetEventEtc::CDlgSetEventEtc(QWidget* parent) : CKvPage(parent) {}

void CDlgSetEventEtc::OnInitDialog()
{
    InstallPageKeyFilter(this);

    m_grpPanic = new QGroupBox(theApp.GetLangText("EVENT", "SWITCH", "Panic Button"), this);
    auto* panic = new QGridLayout(m_grpPanic);
    m_rowPanic.Build(m_grpPanic, panic);
    // Column 6 takes the spare width.
    panic->setColumnStretch(6, 1);

    m_grpSpeedOver = new QGroupBox(theApp.GetLangText("EVENT", "SPEEDOVER", "Speed Over"), this);
    QWidget* group = m_grpSpeedOver;
    m_lblSpeedLimit = new QLabel(theApp.GetLangText("EVENT", "SPEEDLIMIT", "Speed Limit"), group);
    m_edtSpeedLimit = new CKvEdit(group);
    m_edtSpeedLimit->m_nFilterMode = CKvEdit::FilterDigits;
    m_edtSpeedLimit->SetLimitText(kSpeedChars);
    SetEditChars(m_edtSpeedLimit, kSpeedChars + 1);
    m_lblSpeedUnit = new QLabel(SpeedOverLabel(kSpeedKmh), group);
    auto* speedOver = new QGridLayout(group);
    // The limit row spans the seven columns of row 0, and the channel row is built below it.
    speedOver->addLayout(PackedRow({m_lblSpeedLimit, m_edtSpeedLimit, m_lblSpeedUnit}), 0, 0, 1, 7);
    m_rowSpeedOver.Build(group, speedOver, 1);
    speedOver->setColumnStretch(6, 1);

    auto* page = new QVBoxLayout(this);
    page->addWidget(m_grpPanic);
    page->addWidget(m_grpSpeedOver);
    page->addStretch(1);

    // User actions only: a load or a change of units reports none.
    connect(m_edtSpeedLimit, &QLineEdit::textEdited, this, &CDlgSetEventEtc::OnSpeedOverChanged);
    for (QCheckBox* check : m_rowSpeedOver.ChannelChecks())
        connect(check, &QCheckBox::clicked, this, &CDlgSetEventEtc::OnSpeedOverChanged);
}

void CDlgSetEventEtc::LoadSettings(const QString& path)
{
    const PageSection event(QStringLiteral("EVENT"), path);
    m_rowPanic.Load(event, kPanicRow);
    event.LoadText(m_edtSpeedLimit, kSpeedOverValue);
    // The loaded text is remembered with its km/h value before any unit conversion touches the
    // edit.
    m_loaded.Remember(m_edtSpeedLimit, SavedKmh(m_edtSpeedLimit->text(), kSpeedKmh));
    // The file holds km/h; the service page, which loads later, passes the file's own unit.
    m_nSpeedUnit = kSpeedKmh;
    // m_nSpeedUnit was just reset, so any conversion here runs from km/h to km/h and leaves the
    // loaded text as it is; the label is reset to km/h.
    SetSpeedUnit(kSpeedKmh);
    m_rowSpeedOver.Load(event, kSpeedOverRow);
    UpdateControls();
}

void CDlgSetEventEtc::SaveSettings(const QString& path)
{
    const PageSection event(QStringLiteral("EVENT"), path);
    m_rowPanic.Save(event, kPanicRow);
    // The shown text is taken as a km/h value from the shown unit, and m_loaded decides, against
    // the loaded value, what is written.
    event.WriteInt(kSpeedOverValue, m_loaded.Saved(m_edtSpeedLimit, SavedKmh(m_edtSpeedLimit->text(), m_nSpeedUnit)));
    m_rowSpeedOver.Save(event, kSpeedOverRow);
}

void CDlgSetEventEtc::UpdateControls()
{
    // There is nothing to update before OnInitDialog has built the rows.
    if (!m_grpPanic)
        return;
    const bool recordsEvents = g_pMainDlg->m_pageRecord.RecordsEvents();
    m_rowPanic.UpdateRecordChannels(recordsEvents);
    m_rowSpeedOver.UpdateRecordChannels(recordsEvents);
}

void CDlgSetEventEtc::SetSpeedUnit(int unit)
{
    if (!m_edtSpeedLimit)
        return;
    // The conversion reads the old unit from m_nSpeedUnit, so the new unit is stored only
    // afterwards.
    m_loaded.Convert(m_edtSpeedLimit, unit, [&] { ConvertSpeedEdit(m_edtSpeedLimit, m_nSpeedUnit, unit); });
    m_nSpeedUnit = unit;
    m_lblSpeedUnit->setText(SpeedOverLabel(unit));
}

SpeedOverShown CDlgSetEventEtc::SpeedOver() const
{
    // Also carries the loaded km/h value, so the other page saves the same number.
    return {m_edtSpeedLimit->text(), m_loaded.Find(m_edtSpeedLimit), m_rowSpeedOver.Channels()};
}

void CDlgSetEventEtc::ShowSpeedOver(const SpeedOverShown& shown)
{
    // setText does not emit textEdited, so showing the other page's values does not report a
    // change back.
    m_edtSpeedLimit->setText(shown.limit);
    m_loaded.Keep(m_edtSpeedLimit, shown.loaded);
    m_rowSpeedOver.ShowChannels(shown.channels);
}

// Goes through the main dialog's event page, which copies this page's settings onto the speed
// page.
void CDlgSetEventEtc::OnSpeedOverChanged() { g_pMainDlg->m_pageEvent.SpeedOverChanged(this); }

void CDlgSetEventEtc::AllowSound(bool allowed)
{
    // The Sound checks exist only after OnInitDialog.
    if (!m_grpPanic)
        return;
    m_rowPanic.m_chkSound->setEnabled(allowed);
    m_rowSpeedOver.m_chkSound->setEnabled(allowed);
}
