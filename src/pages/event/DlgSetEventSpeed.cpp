/*
 * Runs the Speed Over page: the event channel row, two alarm-out lists, and ten edits for
 * overspeed judgment, reverse and road change. The kEdits table of member pointers ties each edit
 * to its key, so FillLists, LoadSettings and SaveSettings share one loop. Speeds are kept in km/h
 * in the file and shown in m_nSpeedUnit; m_loaded records each speed edit's loaded value and takes
 * part in saving and in unit changes. The speed-over limit and channels are also shown on the misc
 * page, and this page passes them to the event host through SpeedOver, ShowSpeedOver and
 * OnSpeedOverChanged. Every entry point except OnInitDialog returns at once when m_grpSpeedOver is
 * null.
 */
#include "pages/event/DlgSetEventSpeed.h"

#include "app/KvEdit.h"
#include "app/VarnelApp.h"
#include "pages/PageRegistry.h"
#include "pages/event/SpeedText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Keys of section EVENT, in the order the page writes them. The misc page writes SPEED_OVER_RECCH,
// SPEED_OVER_MASKCH, SPEED_OVER_AUDIO_MASKCH and SPEED_OVER_VALUE later in the same save; the event host
// keeps both pages' copies in step (after a load this page shows the misc page's), so the two write the same.
constexpr EventRowKeys kSpeedOverRow{
    {"SPEED_OVER_RECCH", 0}, {"SPEED_OVER_MASKCH", 0}, {"SPEED_OVER_AUDIO_OUT", 0}, {"SPEED_OVER_AUDIO_MASKCH", 0}};
constexpr IntKey kAlarm[2] = {{"SPEED_OVER_ALARM0", 0}, {"SPEED_OVER_ALARM1", 0}};

// The edits' keys: times in seconds are written as typed, speeds in km/h.
struct EditKey {
    TextKey key;
    // A pointer to member, read as this->*edit.
    CKvEdit* CDlgSetEventSpeed::*edit;
    // A speed is written as an int through the unit conversion, and a time is written as its text.
    bool speed;
};
// The table order is the order of loading and writing.
constexpr EditKey kEdits[] = {
    {{"ROAD_CHANGE_TIME", "12"}, &CDlgSetEventSpeed::m_edtToHighwayTime, false},
    {{"ROAD_CHANGE_SPEED", "79"}, &CDlgSetEventSpeed::m_edtToHighwaySpeed, true},
    {{"ROAD_RETURN_TIME", "15"}, &CDlgSetEventSpeed::m_edtToGeneralRoadTime, false},
    {{"ROAD_RETURN_SPEED", "65"}, &CDlgSetEventSpeed::m_edtToGeneralRoadSpeed, true},
    {{"SPEED_OVER_TIME", "20"}, &CDlgSetEventSpeed::m_edtOverTime, false},
    {{"SPEED_OVER_VALUE", "60"}, &CDlgSetEventSpeed::m_edtSpeedOver, true},  // the misc page's default is 125
    {{"HIGHWAY_SPEED_OVER_VALUE", "100"}, &CDlgSetEventSpeed::m_edtHighwaySpeed, true},
    {{"REVERSE_WARNING_TIME", "3"}, &CDlgSetEventSpeed::m_edtWarningTime, false},
    {{"REVERSE_WARNING_SPEED", "1"}, &CDlgSetEventSpeed::m_edtWarningSpeed, true},
    {{"REVERSE_SPEED_OVER_VALUE", "10"}, &CDlgSetEventSpeed::m_edtReverseSpeed, true},
};

// Alarm-out durations in seconds; the last item lasts until the alarm ends.
constexpr int kAlarmNone = 0;
constexpr int kAlarmInfinite = 43201;

// All ten edits accept three characters, and their rows are sized for one more.
constexpr int kEditChars = 3;

QLabel* Text(QWidget* parent, const char* key, const char* def)
{
    return new QLabel(theApp.GetLangText("EVENT", key, def), parent);
}

QGroupBox* Group(QWidget* parent, const char* key, const char* def)
{
    return new QGroupBox(theApp.GetLangText("EVENT", key, def), parent);
}

}  // namespace

CDlgSetEventSpeed::CDlgSetEventSpeed(QWidget* parent) : CKvPage(parent) {}

QList<CKvEdit*> CDlgSetEventSpeed::SpeedEdits() const
{
    return {m_edtSpeedOver,          m_edtHighwaySpeed, m_edtToHighwaySpeed,
            m_edtToGeneralRoadSpeed, m_edtReverseSpeed, m_edtWarningSpeed};
}

void CDlgSetEventSpeed::OnInitDialog()
{
    InstallPageKeyFilter(this);
    m_grpSpeedOver = Group(this, "SPEEDOVER", "Speed Over");
    auto* eventRow = new QGridLayout;
    BuildEventRow(eventRow);
    BuildJudgmentGroup();
    BuildReverseGroup();
    BuildRoadChangeGroup();

    auto* left = new QVBoxLayout;
    left->addWidget(m_grpJudgment);
    left->addWidget(m_grpReverse);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_grpRoadChange);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto* group = new QVBoxLayout(m_grpSpeedOver);
    group->addLayout(eventRow);
    group->addLayout(columns, 1);

    auto* page = new QVBoxLayout(this);
    page->addWidget(m_grpSpeedOver);

    FillLists();

    // User actions only: a load or a change of units reports none.
    connect(m_edtSpeedOver, &QLineEdit::textEdited, this, &CDlgSetEventSpeed::OnSpeedOverChanged);
    // Clicks on the channel checks also report a change, since the channels are shared with the
    // misc page.
    for (QCheckBox* check : m_rowEvent.ChannelChecks())
        connect(check, &QCheckBox::clicked, this, &CDlgSetEventSpeed::OnSpeedOverChanged);
}

void CDlgSetEventSpeed::BuildEventRow(QGridLayout* grid)
{
    QWidget* group = m_grpSpeedOver;
    m_rowEvent.Build(group, grid);
    const QString alarmOut = theApp.GetLangText("EVENT", "ALARMOUT", "Alarm Out");
    for (int i = 0; i < 2; ++i) {
        // Alarm Out 1 and 2 take grid columns 6 and 7, after the channel row; column 8 takes the
        // spare width.
        m_lblAlarmOut[i] = new QLabel(CVarnelApp::FormatString("%s %d", alarmOut, i + 1), group);
        m_cboAlarmOut[i] = new QComboBox(group);
        grid->addWidget(m_lblAlarmOut[i], 0, 6 + i, Qt::AlignHCenter | Qt::AlignBottom);
        grid->addWidget(m_cboAlarmOut[i], 1, 6 + i);
        FollowEnabled(m_lblAlarmOut[i], {m_cboAlarmOut[i]});
    }
    grid->setColumnStretch(8, 1);
}

void CDlgSetEventSpeed::AddSpeedRow(QGridLayout* grid, int row, QLabel* label, CKvEdit* edit)
{
    // The unit labels of speed rows are collected so SetSpeedUnit can relabel them.
    m_lblSpeedUnits << AddEditRow(grid, row, label, edit, SpeedOverLabel(kSpeedKmh), kEditChars + 1);
}

void CDlgSetEventSpeed::AddTimeRow(QGridLayout* grid, int row, QLabel* label, CKvEdit* edit)
{
    AddEditRow(grid, row, label, edit, theApp.GetLangText("ETC", "SEC", "Sec"), kEditChars + 1);
}

void CDlgSetEventSpeed::BuildJudgmentGroup()
{
    m_grpJudgment = Group(m_grpSpeedOver, "JUDGMENT", "Overspeed Judgment");
    QWidget* group = m_grpJudgment;
    m_lblSpeedOver = Text(group, "SPEED", "Speed");
    m_edtSpeedOver = new CKvEdit(group);
    m_edtSpeedOver->m_nFilterMode = CKvEdit::FilterDigits;  // the other edits take any characters
    m_lblHighwaySpeed = Text(group, "HIGHWAYSPEED", "Highway Speed");
    m_edtHighwaySpeed = new CKvEdit(group);
    m_lblOverTime = Text(group, "TIME", "Time");
    m_edtOverTime = new CKvEdit(group);
    auto* grid = new QGridLayout(group);
    AddSpeedRow(grid, 0, m_lblSpeedOver, m_edtSpeedOver);
    AddSpeedRow(grid, 1, m_lblHighwaySpeed, m_edtHighwaySpeed);
    AddTimeRow(grid, 2, m_lblOverTime, m_edtOverTime);
}

void CDlgSetEventSpeed::BuildReverseGroup()
{
    m_grpReverse = Group(m_grpSpeedOver, "REVERSE", "Reverse");
    m_lblReverseSpeed = Text(m_grpReverse, "SPEED", "Speed");
    m_edtReverseSpeed = new CKvEdit(m_grpReverse);
    m_grpReverseWarning = Group(m_grpReverse, "WARNING", "Warning");
    QWidget* warning = m_grpReverseWarning;
    m_lblWarningSpeed = Text(warning, "SPEED", "Speed");
    m_edtWarningSpeed = new CKvEdit(warning);
    m_lblWarningTime = Text(warning, "TIME", "Time");
    m_edtWarningTime = new CKvEdit(warning);

    auto* reverse = new QGridLayout(m_grpReverse);
    AddSpeedRow(reverse, 0, m_lblReverseSpeed, m_edtReverseSpeed);
    reverse->addWidget(m_grpReverseWarning, 1, 0, 1, 2);
    auto* grid = new QGridLayout(warning);
    AddSpeedRow(grid, 0, m_lblWarningSpeed, m_edtWarningSpeed);
    AddTimeRow(grid, 1, m_lblWarningTime, m_edtWarningTime);
}

void CDlgSetEventSpeed::BuildRoadChangeGroup()
{
    m_grpRoadChange = Group(m_grpSpeedOver, "ROADCHANGE", "Road Change");
    m_grpToHighway = Group(m_grpRoadChange, "TOHIGHWAY", "To Highway");
    m_grpToGeneralRoad = Group(m_grpRoadChange, "TOGENERALROAD", "To General Road");
    QWidget* toHighway = m_grpToHighway;
    QWidget* toGeneral = m_grpToGeneralRoad;
    m_lblToHighwaySpeed = Text(toHighway, "SPEED", "Speed");
    m_edtToHighwaySpeed = new CKvEdit(toHighway);
    m_lblToHighwayTime = Text(toHighway, "TIME", "Time");
    m_edtToHighwayTime = new CKvEdit(toHighway);
    m_lblToGeneralRoadSpeed = Text(toGeneral, "SPEED", "Speed");
    m_edtToGeneralRoadSpeed = new CKvEdit(toGeneral);
    m_lblToGeneralRoadTime = Text(toGeneral, "TIME", "Time");
    m_edtToGeneralRoadTime = new CKvEdit(toGeneral);

    auto* highway = new QGridLayout(toHighway);
    AddSpeedRow(highway, 0, m_lblToHighwaySpeed, m_edtToHighwaySpeed);
    AddTimeRow(highway, 1, m_lblToHighwayTime, m_edtToHighwayTime);
    auto* general = new QGridLayout(toGeneral);
    AddSpeedRow(general, 0, m_lblToGeneralRoadSpeed, m_edtToGeneralRoadSpeed);
    AddTimeRow(general, 1, m_lblToGeneralRoadTime, m_edtToGeneralRoadTime);
    auto* roadChange = new QVBoxLayout(m_grpRoadChange);
    roadChange->addWidget(m_grpToHighway);
    roadChange->addWidget(m_grpToGeneralRoad);
}

void CDlgSetEventSpeed::FillLists()
{
    const QString sec = theApp.GetLangText("ETC", "SEC", "Sec");
    // Each list gets 13 items: None, 1 to 5 seconds, 10 to 60 seconds in steps of 10, and the last
    // item; each item's data is its duration.
    for (QComboBox* list : m_cboAlarmOut) {
        list->clear();
        list->addItem(theApp.GetLangText("ETC", "NONE", "None"), kAlarmNone);
        for (int n = 1; n <= 5; ++n)
            list->addItem(CVarnelApp::FormatString("%d %s", n, sec), n);
        for (int n = 10; n <= 60; n += 10)
            list->addItem(CVarnelApp::FormatString("%d %s", n, sec), n);
        list->addItem(theApp.GetLangText("EVENT", "INFINIT", QString(QChar(0x221E))), kAlarmInfinite);
    }
    // The limit applies to all ten edits, not only the digits-only one.
    for (const EditKey& k : kEdits)
        (this->*k.edit)->SetLimitText(kEditChars);
}

void CDlgSetEventSpeed::LoadSettings(const QString& path)
{
    if (!m_grpSpeedOver)
        return;  // not built in this edition
    const PageSection event(QStringLiteral("EVENT"), path);
    m_rowEvent.Load(event, kSpeedOverRow);
    for (int i = 0; i < 2; ++i)
        event.LoadCombo(m_cboAlarmOut[i], kAlarm[i]);
    for (const EditKey& k : kEdits) {
        CKvEdit* edit = this->*k.edit;
        event.LoadText(edit, k.key);
        if (k.speed)
            m_loaded.Remember(edit, SavedKmh(edit->text(), kSpeedKmh));
    }
    // The file holds km/h; the service page, which loads later, passes the file's own unit.
    m_nSpeedUnit = kSpeedKmh;
    // With m_nSpeedUnit already set to km/h, the conversion runs from km/h to km/h, and the unit
    // labels are reset.
    SetSpeedUnit(kSpeedKmh);
    UpdateControls();
}

void CDlgSetEventSpeed::SaveSettings(const QString& path)
{
    if (!m_grpSpeedOver)
        return;
    const PageSection event(QStringLiteral("EVENT"), path);
    m_rowEvent.Save(event, kSpeedOverRow);
    for (int i = 0; i < 2; ++i)
        event.SaveCombo(kAlarm[i], m_cboAlarmOut[i]);
    for (const EditKey& k : kEdits) {
        const CKvEdit* edit = this->*k.edit;
        if (k.speed)
            event.WriteInt(k.key, m_loaded.Saved(edit, SavedKmh(edit->text(), m_nSpeedUnit)));
        else
            event.WriteText(k.key, edit->text());
    }
}

void CDlgSetEventSpeed::UpdateControls()
{
    if (!m_grpSpeedOver)
        return;
    m_rowEvent.UpdateRecordChannels(g_pMainDlg->m_pageRecord.RecordMode() > 1);
    // Shown for what the file holds, never changed here (the speaker volume does not enable it either).
    m_rowEvent.m_chkSound->setEnabled(false);
    // The alarm lists are shown for the file's values, never changed here, and still saved.
    for (QComboBox* list : m_cboAlarmOut)
        list->setEnabled(false);
}

SpeedOverShown CDlgSetEventSpeed::SpeedOver() const
{
    // The host copies this bundle of limit text, loaded value and channels to the misc page.
    return {m_edtSpeedOver->text(), m_loaded.Find(m_edtSpeedOver), m_rowEvent.Channels()};
}

void CDlgSetEventSpeed::ShowSpeedOver(const SpeedOverShown& shown)
{
    if (!m_grpSpeedOver)
        return;
    m_edtSpeedOver->setText(shown.limit);
    // The loaded value travels with the text, so both pages refer to the same loaded number.
    m_loaded.Keep(m_edtSpeedOver, shown.loaded);
    m_rowEvent.ShowChannels(shown.channels);
}

// The host receives this page as the page that changed.
void CDlgSetEventSpeed::OnSpeedOverChanged() { g_pMainDlg->m_pageEvent.SpeedOverChanged(this); }

void CDlgSetEventSpeed::SetSpeedUnit(int unit)
{
    if (!m_grpSpeedOver)
        return;
    // The lambda reads m_nSpeedUnit as the old unit, so the assignment below must come after the
    // loop.
    for (CKvEdit* edit : SpeedEdits())
        m_loaded.Convert(edit, unit, [&] { ConvertSpeedEdit(edit, m_nSpeedUnit, unit); });
    m_nSpeedUnit = unit;
    for (QLabel* label : m_lblSpeedUnits)
        label->setText(SpeedOverLabel(unit));
}
