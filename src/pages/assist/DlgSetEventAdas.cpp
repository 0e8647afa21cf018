/*
 * Edits the ADAS section of a settings file: two group boxes hold the main switch with the bonnet,
 * horizon and camera-height controls, and one warning row each for HMW, FCW, PCW, LDW and the
 * traffic-sign row. OnInitDialog builds, lays out, fills and connects the widgets; LoadSettings
 * shows the file's numbers in metric, and SetSpeedUnit later converts the shown edits and relabels
 * them. SaveSettings turns each shown text back into metric through SavedValue, using m_nSpeedUnit
 * as the unit the edits show and m_loaded as the record of what the load showed. Leaving an edit
 * clamps it to the bounds of the shown unit.
 */
#include "pages/assist/DlgSetEventAdas.h"

#include "app/KvEdit.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "pages/PageRegistry.h"
#include "pages/assist/AssistUnits.h"
#include "pages/assist/DlgSetEventAdasBonnetYPos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using assist::Bounds;
using assist::Cap;
using assist::Quantity;

namespace {

// Keys of section ADAS, in the order the page writes them.
constexpr IntKey kEnable{"ADAS_ENABLE", 0};
// This default is also what LoadSettings falls back to when the file's bonnet line lies outside
// 298..540.
constexpr IntKey kBonnetY{"ADAS_BONNET_Y", 404};
constexpr IntKey kHorizonY{"ADAS_HORIZON_Y", 270};
constexpr IntKey kCamHeight{"ADAS_CAM_HEIGHT", 180};
constexpr IntKey kHmwEnable{"ADAS_HMW_ENABLE", 1};
constexpr IntKey kHmwTimeThreshold{"ADAS_HMW_TIME_THRESHOLD", 1};
// The three defaults 40, 71 and 101 are the lower ends of the three metric HMW speed bounds below.
constexpr IntKey kHmwSpeed[3] = {{"ADAS_HMW_SPEED", 40}, {"ADAS_HMW_SPEED2", 71}, {"ADAS_HMW_SPEED3", 101}};
constexpr IntKey kHmwDistance[3] = {{"ADAS_HMW_DISTANCE", 15}, {"ADAS_HMW_DISTANCE2", 18}, {"ADAS_HMW_DISTANCE3", 20}};
constexpr IntKey kHmwMultiEventTime{"ADAS_HMW_MEVENT_TIME", 100};
constexpr IntKey kHmwLv2Counter{"ADAS_HMW_MEVENT_LEVEL2", 3};
constexpr IntKey kHmwSound{"ADAS_HMW_SOUND", 1};
constexpr IntKey kHmwDetectInterval{"ADAS_HMW_DETECT_INTERVAL", 3};
constexpr IntKey kFcwEnable{"ADAS_FCW_ENABLE", 1};
constexpr IntKey kFcwSpeed{"ADAS_FCW_SPEED", 50};
// Stored in milliseconds. The TTC list's item data are 500, 1000 and 1500, shown as 0.5, 1.0 and
// 1.5 Sec.
constexpr IntKey kFcwTtc{"ADAS_FCW_TTC", 1000};
constexpr IntKey kFcwSound{"ADAS_FCW_SOUND", 1};
constexpr IntKey kFcwDetectInterval{"ADAS_FCW_DETECT_INTERVAL", 3};
constexpr IntKey kPcwEnable{"ADAS_PCW_ENABLE", 1};
constexpr IntKey kPcwSpeedMin{"ADAS_PCW_SPEED_MIN", 5};
constexpr IntKey kPcwSpeedMax{"ADAS_PCW_SPEED_MAX", 30};
constexpr IntKey kPcwRoiWidth{"ADAS_PCW_ROI_WIDTH", 614};
constexpr IntKey kPcwRoiLeftX{"ADAS_PCW_ROI_LEFTX", 174};
constexpr IntKey kPcwSound{"ADAS_PCW_SOUND", 1};
constexpr IntKey kPcwDetectInterval{"ADAS_PCW_DETECT_INTERVAL", 3};
constexpr IntKey kLdwEnable{"ADAS_LDW_ENABLE", 1};
constexpr IntKey kLdwSpeed{"ADAS_LDW_SPEED", 40};
constexpr IntKey kLdwLeftSensitivity{"ADAS_LDW_LEFT_SENSITIVITY", 3};
constexpr IntKey kLdwRightSensitivity{"ADAS_LDW_RIGHT_SENSITIVITY", 3};
constexpr IntKey kLdwSound{"ADAS_LDW_SOUND", 1};
constexpr IntKey kLdwDetectInterval{"ADAS_LDW_DETECT_INTERVAL", 3};

// Bounds of the edits, metric and imperial.
constexpr Bounds kHmwSpeedMetric[3] = {{40, 70}, {71, 100}, {101, 160}};
// These are the metric bounds run through ToImperial. For example, 70 km/h / 1.60933 = 43.50, +
// 0.5, truncates to 43, and 101 km/h gives 62.76 + 0.5, which truncates to 63. So the three
// imperial bands meet without a gap, as the metric ones do.
constexpr Bounds kHmwSpeedImperial[3] = {{25, 43}, {44, 62}, {63, 99}};
// In yards, 10 m * 1.093613 = 10.94 and 20 m gives 21.87; each plus 0.5 truncates to 11 and 22,
// the imperial bounds on the next line.
constexpr Bounds kDistanceMetric{10, 20};
constexpr Bounds kDistanceImperial{11, 22};
constexpr Bounds kRowSpeedMetric{40, 160};  // FCW and LDW
constexpr Bounds kRowSpeedImperial{25, 99};
// Cap leaves the lower end at INT_MIN, so leaving the edit only caps it. SavePcw clamps the saved
// number to 0..30 instead.
constexpr Bounds kPcwSpeedMetric = Cap(30);  // also the TSR speed
constexpr Bounds kPcwSpeedImperial = Cap(19);
constexpr Bounds kCamHeightMetric = Cap(1000);
constexpr Bounds kCamHeightImperial = Cap(393);
constexpr Bounds kMultiEventTime{30, 300};
// Loading and saving.
constexpr int kBonnetMin = 298, kBonnetMax = 540;
// Used only to check the file's values in LoadSettings. The calibration dialog's returns are taken
// as they come.
constexpr int kHorizonMin = 136, kHorizonMax = 324;
constexpr int kRoiWidthMin = 480, kRoiWidthMax = 614;
constexpr int kRoiLeftMin = 60, kRoiLeftMax = 420;

// Indexed by row number. BuildTypeGroup passes each name as both the language key and the fallback
// caption of the row's check.
constexpr const char* kRowNames[CDlgSetEventAdas::kRowCount] = {"HMW", "FCW", "PCW", "LDW", "TSR"};

QString Text(const char* section, const char* key, const char* def)
{
    // The section and key are read as Latin-1, and the default text as UTF-8.
    return theApp.GetLangText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromUtf8(def));
}

// A numeric edit: digits only, centred, typing stops at `chars`.
CKvEdit* NumberEdit(QWidget* parent, int chars)
{
    auto* edit = new CKvEdit(parent);
    edit->m_nFilterMode = CKvEdit::FilterDigits;
    edit->setAlignment(Qt::AlignCenter);
    edit->SetLimitText(chars);
    // Two-digit edits are still sized for three characters; only the typing limit stays at
    // `chars`.
    SetEditChars(edit, std::max(chars, 3));
    return edit;
}

// "%d Sec" items for n = first to last, the value n.
void FillSeconds(QComboBox* list, int first, int last)
{
    // Each item's data is its number. FillSeconds(list, 1, 10) gives "1 Sec" through "10 Sec" with
    // data 1 to 10.
    const QString sec = Text("ETC", "SEC", "Sec");
    list->clear();
    for (int n = first; n <= last; ++n)
        list->addItem(CVarnelApp::FormatString("%d %s", n, sec), n);
}

// A value that the unsigned compare of the file's reader takes as within [lo, hi].
bool InUnsignedRange(int value, int lo, int hi)
{
    // A negative value turns into a huge unsigned one and fails the test: -1 becomes 4294967295,
    // which is above 540. For the non-negative bounds used here, every other value behaves as in a
    // signed compare.
    return quint32(value) >= quint32(lo) && quint32(value) <= quint32(hi);
}

// std::clamp needs lo <= hi, which every Bounds in this file keeps. With a Cap, only the upper end
// has any effect.
int Clamp(int value, Bounds b) { return std::clamp(value, b.lo, b.hi); }

}  // namespace

CDlgSetEventAdas::CDlgSetEventAdas(QWidget* parent) : CKvPage(parent) {}

void CDlgSetEventAdas::OnInitDialog()
{
    InstallPageKeyFilter(this);
    BuildAdasGroup();
    BuildTypeGroup();
    // Both groups must exist before this point; BuildAdasGroup and BuildTypeGroup create them.
    auto* page = new QVBoxLayout(this);
    page->addWidget(m_grpAdas);
    page->addWidget(m_grpAdasType);
    page->addStretch(1);
    // Runs after the groups are built, because it fills their lists and hides the rows of some
    // editions.
    FillLists();

    // User actions only: loading a file runs none of these.
    connect(m_chkUse, &QCheckBox::clicked, this, &CDlgSetEventAdas::OnUseClicked);
    // Each row's check goes to the same slot, because enabling a row depends on both the main
    // check and the row's own check.
    for (const AdasWarningRow& row : m_Rows)
        connect(row.m_chkWarning, &QCheckBox::clicked, this, &CDlgSetEventAdas::OnUseClicked);
    connect(m_btnSetBonnetHorizon, &QPushButton::clicked, this, &CDlgSetEventAdas::OnSetBonnetHorizon);
    connect(m_btnSetPcwArea, &QPushButton::clicked, this, &CDlgSetEventAdas::OnSetPcwArea);
    using Self = CDlgSetEventAdas;
    // Pairs each edit with the handler that clamps it when it loses focus. The handlers read
    // m_nSpeedUnit, so they clamp in whichever unit is shown at that moment.
    const std::pair<CKvEdit*, void (Self::*)()> leaving[] = {
        {m_Rows[HMW].m_edtSpeed, &Self::OnEnKillfocusHmwSpeed1},
        {m_edtHmwSpeed2, &Self::OnEnKillfocusHmwSpeed2},
        {m_edtHmwSpeed3, &Self::OnEnKillfocusHmwSpeed3},
        {m_edtHmwDistance[0], &Self::OnEnKillfocusHmwDistance1},
        {m_edtHmwDistance[1], &Self::OnEnKillfocusHmwDistance2},
        {m_edtHmwDistance[2], &Self::OnEnKillfocusHmwDistance3},
        {m_edtHmwMultiEvent, &Self::OnEnKillfocusMultiEventTime},
        {m_Rows[FCW].m_edtSpeed, &Self::OnEnKillfocusFcwSpeed},
        {m_Rows[LDW].m_edtSpeed, &Self::OnEnKillfocusLdwSpeed},
        {m_Rows[kRowTsr].m_edtSpeed, &Self::OnEnKillfocusTsrSpeed},
        {m_Rows[PCW].m_edtSpeed, &Self::OnEnKillfocusPcwSpeedMin},
        {m_Rows[PCW].m_edtSpeedMax, &Self::OnEnKillfocusPcwSpeedMax},
        {m_edtCamHeight, &Self::OnEnKillfocusCamHeight},
    };
    for (const auto& [edit, handler] : leaving)
        connect(edit, &CKvEdit::killFocus, this, handler);
}

void CDlgSetEventAdas::BuildAdasGroup()
{
    m_grpAdas = new QGroupBox(Text("EVENT", "ADAS", "ADAS"), this);
    QWidget* group = m_grpAdas;
    m_chkUse = new QCheckBox(Text("EVENT", "USE", "Use"), group);
    m_lblBonnetHorizon = new QLabel(Text("EVENT", "BONNETPOSNHORIZON", "Bonnet Position / Horizon"), group);
    m_lblBonnet = new QLabel(Text("EVENT", "BONNET", "Bonnet"), group);
    m_lblHorizon = new QLabel(Text("EVENT", "HORIZON", "Horizon"), group);
    m_edtBonnetY = new QLineEdit(group);
    m_edtHorizonY = new QLineEdit(group);
    // Read-only displays. Their numbers change only through LoadSettings or the bonnet and horizon
    // dialog, through ShowBonnetHorizon.
    for (QLineEdit* display : {m_edtBonnetY, m_edtHorizonY}) {
        display->setEnabled(false);
        display->setReadOnly(true);
        display->setAlignment(Qt::AlignCenter);
        SetEditChars(display, 7);
    }
    m_btnSetBonnetHorizon = new QPushButton(Text("EVENT", "SET", "Set"), group);
    // Left empty here; SetSpeedUnit writes the caption together with the range of the shown unit.
    m_lblCamHeight = new QLabel(group);
    m_edtCamHeight = NumberEdit(group, 4);
    m_lblCamHeightUnit = new QLabel(QStringLiteral("cm"), group);

    auto* grid = new QGridLayout(group);
    grid->addWidget(m_chkUse, 0, 0);
    grid->addWidget(m_lblBonnetHorizon, 1, 0);
    grid->addWidget(m_lblBonnet, 0, 1, Qt::AlignHCenter);
    grid->addWidget(m_lblHorizon, 0, 2, Qt::AlignHCenter);
    grid->addWidget(m_edtBonnetY, 1, 1);
    grid->addWidget(m_edtHorizonY, 1, 2);
    grid->addWidget(m_btnSetBonnetHorizon, 1, 3);
    grid->addWidget(m_lblCamHeight, 1, 5);
    grid->addLayout(PackedRow({m_edtCamHeight, m_lblCamHeightUnit}), 1, 6);
    grid->setColumnMinimumWidth(4, 24);
    grid->setColumnStretch(7, 1);
    for (QLabel* text : {m_lblBonnetHorizon, m_lblBonnet, m_lblHorizon})
        FollowEnabled(text, {m_btnSetBonnetHorizon});
    FollowEnabled(m_lblCamHeight, {m_edtCamHeight});
    FollowEnabled(m_lblCamHeightUnit, {m_edtCamHeight});
}

// The check, unit label, speed edit, sound check and detection-interval list of row `row`.
void CDlgSetEventAdas::BuildRow(int row, const char* name)
{
    QWidget* group = m_grpAdasType;
    AdasWarningRow& r = m_Rows[row];
    r.m_chkWarning = new QCheckBox(Text("EVENT", name, name), group);
    // HMW's first speed, PCW's minimum and the traffic-sign speed accept two digits. FCW and LDW
    // accept three, since their speeds reach 160.
    r.m_edtSpeed = NumberEdit(group, row == HMW || row == PCW || row == kRowTsr ? 2 : 3);
    r.m_lblUnit = new QLabel(group);
    // HMW has no sound check; its sound is the Off/All/Lv2 list. Its m_chkSound therefore stays
    // null, and FollowRows and UpdateControls test for that.
    if (row != HMW)
        r.m_chkSound = new QCheckBox(group);
    r.m_cboDetectInterval = new QComboBox(group);
}

void CDlgSetEventAdas::BuildTypeGroup()
{
    m_grpAdasType = new QGroupBox(Text("EVENT", "ADASTYPE", "Adas Type"), this);
    QWidget* group = m_grpAdasType;
    for (int row = 0; row < kRowCount; ++row)
        BuildRow(row, kRowNames[row]);
    // The row unit labels built in BuildRow stay empty until SetSpeedUnit writes units and ranges
    // into them.
    m_lblSpeed = new QLabel(Text("EVENT", "SPEED", "Speed"), group);
    m_lblDistance = new QLabel(Text("EVENT", "DISTANCE", "Distance"), group);
    m_lblSensitivity = new QLabel(Text("EVENT", "SENSITIVITY", "Sensitivity"), group);
    m_lblSpeaker = new QLabel(Text("EVENT", "SPEAKER", "Speaker"), group);
    m_lblDetectInterval = new QLabel(Text("EVENT", "DETECTINTERVAL", "Detect Interval"), group);
    m_lblMultiEvent = new QLabel(Text("EVENT", "MULTIEVENT", "Multiple Event\nEscalation Time"), group);
    m_lblLv2Counter = new QLabel(Text("EVENT", "LV2COUNTER", "Lv2 Counter"), group);

    m_edtHmwSpeed2 = NumberEdit(group, 3);
    m_lblHmwSpeed2Unit = new QLabel(group);
    m_edtHmwSpeed3 = NumberEdit(group, 3);
    m_lblHmwSpeed3Unit = new QLabel(group);
    for (int i = 0; i < 3; ++i) {
        m_edtHmwDistance[i] = NumberEdit(group, 2);
        m_lblHmwDistanceUnit[i] = new QLabel(group);
    }
    m_cboHmwTimeThreshold = new QComboBox(group);
    m_cboHmwSound = new QComboBox(group);
    m_edtHmwMultiEvent = NumberEdit(group, 3);
    m_lblHmwMultiEventUnit = new QLabel(CVarnelApp::FormatString("%s (30~300)", Text("ETC", "SEC", "Sec")), group);
    m_cboHmwLv2Counter = new QComboBox(group);
    m_lblTtc = new QLabel(Text("EVENT", "TTC", "TTC"), group);
    m_cboFcwTtc = new QComboBox(group);
    m_Rows[PCW].m_edtSpeedMax = NumberEdit(group, 2);
    m_lblPcwTilde = new QLabel(QStringLiteral("~"), group);
    m_lblPcwArea = new QLabel(Text("EVENT", "AREA", "Area"), group);
    m_btnSetPcwArea = new QPushButton(Text("EVENT", "SET", "Set"), group);
    m_lblLdwLeftSensitivity = new QLabel(Text("EVENT", "LEFTSENSITIVITY", "Left line\nSensitivity"), group);
    m_cboLdwLeftSensitivity = new QComboBox(group);
    m_lblLdwRightSensitivity = new QLabel(Text("EVENT", "RIGHTSENSITIVITY", "Right line\nSensitivity"), group);
    m_cboLdwRightSensitivity = new QComboBox(group);
    // The traffic-sign row is never converted; its label stays as built.
    m_Rows[kRowTsr].m_lblUnit->setText(QStringLiteral("km/h Over"));

    // m_others lists the controls that UpdateControls enables and disables together with the row's
    // speed edit and interval list.
    m_Rows[HMW].m_others = {m_edtHmwSpeed2,      m_edtHmwSpeed3,      m_edtHmwDistance[0],
                            m_edtHmwDistance[1], m_edtHmwDistance[2], m_edtHmwMultiEvent,
                            m_cboHmwLv2Counter,  m_cboHmwSound,       m_cboHmwTimeThreshold};
    m_Rows[FCW].m_others = {m_cboFcwTtc};
    m_Rows[PCW].m_others = {m_Rows[PCW].m_edtSpeedMax, m_btnSetPcwArea};
    m_Rows[LDW].m_others = {m_cboLdwLeftSensitivity, m_cboLdwRightSensitivity};
    LayoutRows();
}

// Columns: check, speed, distance, the row's own choices, speaker, detection interval, multiple-event
// time, level-2 counter. HMW takes three lines, one per speed and distance.
void CDlgSetEventAdas::LayoutRows()
{
    auto* grid = new QGridLayout(m_grpAdasType);
    grid->addWidget(m_lblSpeed, 0, 1);
    grid->addWidget(m_lblDistance, 0, 2);
    grid->addWidget(m_lblSensitivity, 0, 3);
    grid->addWidget(m_lblSpeaker, 0, 4);
    grid->addWidget(m_lblDetectInterval, 0, 5);
    grid->addWidget(m_lblMultiEvent, 0, 6);
    grid->addWidget(m_lblLv2Counter, 0, 7);

    const AdasWarningRow& hmw = m_Rows[HMW];
    grid->addWidget(hmw.m_chkWarning, 1, 0);
    grid->addLayout(PackedRow({hmw.m_edtSpeed, hmw.m_lblUnit}), 1, 1);
    grid->addLayout(PackedRow({m_edtHmwSpeed2, m_lblHmwSpeed2Unit}), 2, 1);
    grid->addLayout(PackedRow({m_edtHmwSpeed3, m_lblHmwSpeed3Unit}), 3, 1);
    for (int i = 0; i < 3; ++i)
        grid->addLayout(PackedRow({m_edtHmwDistance[i], m_lblHmwDistanceUnit[i]}), 1 + i, 2);
    grid->addLayout(PackedRow({m_cboHmwTimeThreshold}), 1, 3);
    grid->addWidget(m_cboHmwSound, 1, 4);
    grid->addWidget(hmw.m_cboDetectInterval, 1, 5);
    grid->addLayout(PackedRow({m_edtHmwMultiEvent, m_lblHmwMultiEventUnit}), 1, 6);
    grid->addWidget(m_cboHmwLv2Counter, 1, 7);

    const int lines[] = {0, 4, 5, 6, 7};  // grid line of each row but HMW
    for (int row = FCW; row < kRowCount; ++row) {
        const AdasWarningRow& r = m_Rows[row];
        const int line = lines[row];
        grid->addWidget(r.m_chkWarning, line, 0);
        if (row == PCW)
            grid->addLayout(PackedRow({r.m_edtSpeed, m_lblPcwTilde, r.m_edtSpeedMax, r.m_lblUnit}), line, 1);
        else
            grid->addLayout(PackedRow({r.m_edtSpeed, r.m_lblUnit}), line, 1);
        // The loop starts at FCW, so it never reaches HMW's null sound check.
        grid->addWidget(r.m_chkSound, line, 4, Qt::AlignHCenter);
        grid->addWidget(r.m_cboDetectInterval, line, 5);
    }
    grid->addLayout(PackedRow({m_lblTtc, m_cboFcwTtc}), lines[FCW], 3);
    grid->addLayout(PackedRow({m_lblPcwArea, m_btnSetPcwArea}), lines[PCW], 3);
    // Spans columns 2 and 3 of the LDW line, since that row has no distance.
    grid->addLayout(PackedRow({m_lblLdwLeftSensitivity, m_cboLdwLeftSensitivity, m_lblLdwRightSensitivity,
                               m_cboLdwRightSensitivity}),
                    lines[LDW], 2, 1, 2);
    grid->setColumnStretch(8, 1);
    FollowRows();
}

// Every text of the warning rows follows the controls it names: a unit its edit, a caption its list or
// button, a column's heading the column.
void CDlgSetEventAdas::FollowRows()
{
    // HMW contributes its sound list here, because it has no sound check to add in the loop.
    QList<QWidget*> speeds, sounds{m_cboHmwSound}, intervals;
    for (int row = 0; row < kRowCount; ++row) {
        const AdasWarningRow& r = m_Rows[row];
        speeds << r.m_edtSpeed;
        if (r.m_chkSound)
            sounds << r.m_chkSound;
        intervals << r.m_cboDetectInterval;
        // PCW's unit label comes after both of its speed edits, so it is set up below with the
        // pair.
        if (row != PCW)
            FollowEnabled(r.m_lblUnit, {r.m_edtSpeed});
    }
    const AdasWarningRow& pcw = m_Rows[PCW];
    speeds << m_edtHmwSpeed2 << m_edtHmwSpeed3 << pcw.m_edtSpeedMax;
    FollowEnabled(pcw.m_lblUnit, {pcw.m_edtSpeed, pcw.m_edtSpeedMax});
    FollowEnabled(m_lblPcwTilde, {pcw.m_edtSpeed, pcw.m_edtSpeedMax});
    FollowEnabled(m_lblHmwSpeed2Unit, {m_edtHmwSpeed2});
    FollowEnabled(m_lblHmwSpeed3Unit, {m_edtHmwSpeed3});
    QList<QWidget*> distances;
    for (int i = 0; i < 3; ++i) {
        distances << m_edtHmwDistance[i];
        FollowEnabled(m_lblHmwDistanceUnit[i], {m_edtHmwDistance[i]});
    }
    FollowEnabled(m_lblHmwMultiEventUnit, {m_edtHmwMultiEvent});
    FollowEnabled(m_lblTtc, {m_cboFcwTtc});
    FollowEnabled(m_lblPcwArea, {m_btnSetPcwArea});
    FollowEnabled(m_lblLdwLeftSensitivity, {m_cboLdwLeftSensitivity});
    FollowEnabled(m_lblLdwRightSensitivity, {m_cboLdwRightSensitivity});
    FollowEnabled(m_lblSpeed, speeds);
    FollowEnabled(m_lblDistance, distances);
    // The "Sensitivity" heading covers the column that holds each row's own choices: HMW's time
    // threshold, FCW's TTC, PCW's area button and both LDW sensitivities.
    FollowEnabled(m_lblSensitivity, {m_cboHmwTimeThreshold, m_cboFcwTtc, m_btnSetPcwArea, m_cboLdwLeftSensitivity,
                                     m_cboLdwRightSensitivity});
    FollowEnabled(m_lblSpeaker, sounds);
    FollowEnabled(m_lblDetectInterval, intervals);
    FollowEnabled(m_lblMultiEvent, {m_edtHmwMultiEvent});
    FollowEnabled(m_lblLv2Counter, {m_cboHmwLv2Counter});
}

void CDlgSetEventAdas::FillLists()
{
    // FCW and PCW offer 3 to 60 seconds; HMW, LDW and the traffic-sign row offer 1 to 60.
    for (int row = 0; row < kRowCount; ++row)
        FillSeconds(m_Rows[row].m_cboDetectInterval, row == FCW || row == PCW ? 3 : 1, 60);
    // Unless IsEdition(5) holds, every widget of the traffic-sign row is hidden. Its speed edit
    // still exists and stays connected.
    if (!theApp.IsEdition(5)) {
        const AdasWarningRow& tsr = m_Rows[kRowTsr];
        for (QWidget* w :
             QList<QWidget*>{tsr.m_lblUnit, tsr.m_chkWarning, tsr.m_edtSpeed, tsr.m_chkSound, tsr.m_cboDetectInterval})
            w->hide();
    }

    FillSeconds(m_cboHmwTimeThreshold, 1, 10);
    m_cboHmwSound->clear();
    m_cboHmwSound->addItem(Text("ETC", "OFF", "Off"), 0);
    m_cboHmwSound->addItem(Text("ETC", "ALL", "All"), 1);
    m_cboHmwSound->addItem(Text("ETC", "LV2", "Lv2"), 2);
    m_cboFcwTtc->clear();
    const QString sec = Text("ETC", "SEC", "Sec");
    // Item data are in milliseconds: 1500 is shown as "1.5 Sec" with data 1500.
    for (int ms : {500, 1000, 1500})
        m_cboFcwTtc->addItem(CVarnelApp::FormatString("%.1f %s", ms / 1000.0, sec), ms);
    const QString low = Text("EVENT", "LOW", "Low");
    const QString high = Text("EVENT", "HIGH", "High");
    for (QComboBox* list : {m_cboLdwLeftSensitivity, m_cboLdwRightSensitivity}) {
        list->clear();
        // Sensitivities run from 1 to 5 with data equal to the number; only the ends carry the Low
        // and High texts.
        list->addItem(CVarnelApp::FormatString("1 (%s)", low), 1);
        for (int n = 2; n <= 4; ++n)
            list->addItem(QString::number(n), n);
        list->addItem(CVarnelApp::FormatString("5 (%s)", high), 5);
    }
    m_cboHmwLv2Counter->clear();
    m_cboHmwLv2Counter->addItem(Text("ETC", "OFF", "Off"), 0);
    // Item data 0 means Off, followed by 1 to 10.
    for (int n = 1; n <= 10; ++n)
        m_cboHmwLv2Counter->addItem(QString::number(n), n);

    // Under IsEdition(25) the whole PCW row and its area controls are hidden, and SavePcw writes
    // the warning as off.
    if (theApp.IsEdition(25)) {
        const AdasWarningRow& pcw = m_Rows[PCW];
        for (QWidget* w :
             QList<QWidget*>{pcw.m_lblUnit, pcw.m_chkWarning, pcw.m_edtSpeed, pcw.m_edtSpeedMax, pcw.m_chkSound,
                             pcw.m_cboDetectInterval, m_lblPcwTilde, m_lblPcwArea, m_btnSetPcwArea})
            w->hide();
    }
}

void CDlgSetEventAdas::LoadSettings(const QString& path)
{
    const PageSection adas(QStringLiteral("ADAS"), path);
    adas.LoadCheck(m_chkUse, kEnable);
    const int bonnet = adas.Int(kBonnetY);
    // For example, a stored -3 or 600 shows as the default 404.
    m_nBonnetY = InUnsignedRange(bonnet, kBonnetMin, kBonnetMax) ? bonnet : kBonnetY.def;
    const int horizon = adas.Int(kHorizonY);
    // An out-of-range horizon falls back to kHorizonMax, 324.
    m_nHorizonY = InUnsignedRange(horizon, kHorizonMin, kHorizonMax) ? horizon : kHorizonMax;
    ShowBonnetHorizon();
    adas.LoadNumber(m_edtCamHeight, kCamHeight);
    // The camera height is not clamped on load, so the number remembered is exactly the text the
    // load produced.
    m_loaded.Remember(m_edtCamHeight, m_edtCamHeight->text().toInt());  // the number the load showed
    LoadRows(adas);
    // Runs while the edits still show metric numbers, before the unit is reset below.
    UpdateControls();

    // What is shown now is metric; the service page, loaded later, passes the file's unit.
    m_nSpeedUnit = assist::kMetric;
    // Because m_nSpeedUnit is already metric, assist::ConvertEdit leaves each text alone for a
    // metric-to-metric pair. The labels get their metric units and ranges.
    SetSpeedUnit(assist::kMetric);
}

// The four stored rows; the traffic-sign row keeps what it shows.
void CDlgSetEventAdas::LoadRows(const PageSection& adas)
{
    // Clamps the file's number into the metric bounds before showing it, and remembers the clamped
    // number, not the stored one. For example, ADAS_HMW_SPEED2 = 65 shows and is remembered as 71.
    auto number = [&adas, this](QLineEdit* edit, const IntKey& key, Bounds b) {
        const int value = Clamp(adas.Int(key), b);
        edit->setText(QString::number(value));
        m_loaded.Remember(edit, value);
    };
    adas.LoadCheck(m_Rows[HMW].m_chkWarning, kHmwEnable);
    adas.LoadCombo(m_cboHmwTimeThreshold, kHmwTimeThreshold);
    number(m_Rows[HMW].m_edtSpeed, kHmwSpeed[0], kHmwSpeedMetric[0]);
    number(m_edtHmwSpeed2, kHmwSpeed[1], kHmwSpeedMetric[1]);
    number(m_edtHmwSpeed3, kHmwSpeed[2], kHmwSpeedMetric[2]);
    for (int i = 0; i < 3; ++i)
        number(m_edtHmwDistance[i], kHmwDistance[i], kDistanceMetric);
    adas.LoadCombo(m_cboHmwSound, kHmwSound);
    number(m_edtHmwMultiEvent, kHmwMultiEventTime, kMultiEventTime);
    adas.LoadCombo(m_cboHmwLv2Counter, kHmwLv2Counter);
    adas.LoadCombo(m_Rows[HMW].m_cboDetectInterval, kHmwDetectInterval);

    adas.LoadCheck(m_Rows[FCW].m_chkWarning, kFcwEnable);
    number(m_Rows[FCW].m_edtSpeed, kFcwSpeed, kRowSpeedMetric);
    adas.LoadCombo(m_cboFcwTtc, kFcwTtc);
    adas.LoadCheck(m_Rows[FCW].m_chkSound, kFcwSound);
    adas.LoadCombo(m_Rows[FCW].m_cboDetectInterval, kFcwDetectInterval);

    adas.LoadCheck(m_Rows[PCW].m_chkWarning, kPcwEnable);
    // The PCW bounds are a Cap, so loading only brings a value down to 30 and applies no lower
    // end.
    number(m_Rows[PCW].m_edtSpeed, kPcwSpeedMin, kPcwSpeedMetric);
    number(m_Rows[PCW].m_edtSpeedMax, kPcwSpeedMax, kPcwSpeedMetric);
    // The area is taken unchecked here. ClampPcwArea brings it into range before the dialog opens
    // and before saving.
    m_nPcwRoiWidth = adas.Int(kPcwRoiWidth);
    m_nPcwRoiLeftX = adas.Int(kPcwRoiLeftX);
    adas.LoadCheck(m_Rows[PCW].m_chkSound, kPcwSound);
    adas.LoadCombo(m_Rows[PCW].m_cboDetectInterval, kPcwDetectInterval);

    adas.LoadCheck(m_Rows[LDW].m_chkWarning, kLdwEnable);
    number(m_Rows[LDW].m_edtSpeed, kLdwSpeed, kRowSpeedMetric);
    adas.LoadCombo(m_cboLdwLeftSensitivity, kLdwLeftSensitivity);
    adas.LoadCombo(m_cboLdwRightSensitivity, kLdwRightSensitivity);
    adas.LoadCheck(m_Rows[LDW].m_chkSound, kLdwSound);
    adas.LoadCombo(m_Rows[LDW].m_cboDetectInterval, kLdwDetectInterval);
}

void CDlgSetEventAdas::SaveSettings(const QString& path)
{
    // Keys are written in the order of the key list at the top of the file.
    const PageSection adas(QStringLiteral("ADAS"), path);
    adas.SaveCheck(kEnable, m_chkUse);
    adas.WriteInt(kBonnetY, m_nBonnetY);
    adas.WriteInt(kHorizonY, m_nHorizonY);
    // The camera height is written without clamping, as SavedValue returns it.
    adas.WriteInt(kCamHeight, SavedValue(m_edtCamHeight, Quantity::Height));
    SaveHmw(adas);
    SaveFcw(adas);
    SavePcw(adas);
    SaveLdw(adas);
}

void CDlgSetEventAdas::SaveHmw(const PageSection& adas) const
{
    // The shown text is turned into metric and then clamped. For example, 22 yd * 0.9144 = 20.12,
    // + 0.5, truncates to 20, within 10..20; 11 yd gives 10.06 + 0.5, which truncates to 10.
    auto metric = [this](const QLineEdit* edit, Quantity q, Bounds b) { return Clamp(SavedValue(edit, q), b); };
    adas.SaveCheck(kHmwEnable, m_Rows[HMW].m_chkWarning);
    adas.SaveCombo(kHmwTimeThreshold, m_cboHmwTimeThreshold);
    const QLineEdit* speeds[3] = {m_Rows[HMW].m_edtSpeed, m_edtHmwSpeed2, m_edtHmwSpeed3};
    for (int i = 0; i < 3; ++i)
        adas.WriteInt(kHmwSpeed[i], metric(speeds[i], Quantity::Speed, kHmwSpeedMetric[i]));
    for (int i = 0; i < 3; ++i)
        adas.WriteInt(kHmwDistance[i], metric(m_edtHmwDistance[i], Quantity::Distance, kDistanceMetric));
    // Written as it stands: leaving the edit brings it into range.
    adas.SaveText(kHmwMultiEventTime, m_edtHmwMultiEvent);
    adas.SaveCombo(kHmwLv2Counter, m_cboHmwLv2Counter);
    adas.SaveCombo(kHmwSound, m_cboHmwSound);
    adas.SaveCombo(kHmwDetectInterval, m_Rows[HMW].m_cboDetectInterval);
}

void CDlgSetEventAdas::SaveFcw(const PageSection& adas) const
{
    const AdasWarningRow& fcw = m_Rows[FCW];
    adas.SaveCheck(kFcwEnable, fcw.m_chkWarning);
    adas.WriteInt(kFcwSpeed, Clamp(SavedValue(fcw.m_edtSpeed, Quantity::Speed), kRowSpeedMetric));
    adas.SaveCombo(kFcwTtc, m_cboFcwTtc);
    adas.SaveCheck(kFcwSound, fcw.m_chkSound);
    adas.SaveCombo(kFcwDetectInterval, fcw.m_cboDetectInterval);
}

void CDlgSetEventAdas::SavePcw(const PageSection& adas)
{
    const AdasWarningRow& pcw = m_Rows[PCW];
    // Edition 25 has no pedestrian warning: it is written off, its other keys as loaded.
    adas.WriteInt(kPcwEnable, !theApp.IsEdition(25) && pcw.m_chkWarning->isChecked() ? 1 : 0);
    // For example, 19 mi/h * 1.60933 = 30.58, + 0.5, truncates to 31, and this clamp brings it
    // down to 30.
    const Bounds speed{0, kPcwSpeedMetric.hi};
    adas.WriteInt(kPcwSpeedMin, Clamp(SavedValue(pcw.m_edtSpeed, Quantity::Speed), speed));
    adas.WriteInt(kPcwSpeedMax, Clamp(SavedValue(pcw.m_edtSpeedMax, Quantity::Speed), speed));
    // Changes m_nPcwRoiWidth and m_nPcwRoiLeftX, which is why SavePcw is not const. The written
    // area is then within 480..614 and 60..420.
    ClampPcwArea();
    adas.WriteInt(kPcwRoiWidth, m_nPcwRoiWidth);
    adas.WriteInt(kPcwRoiLeftX, m_nPcwRoiLeftX);
    adas.SaveCheck(kPcwSound, pcw.m_chkSound);
    adas.SaveCombo(kPcwDetectInterval, pcw.m_cboDetectInterval);
}

void CDlgSetEventAdas::SaveLdw(const PageSection& adas) const
{
    const AdasWarningRow& ldw = m_Rows[LDW];
    adas.SaveCheck(kLdwEnable, ldw.m_chkWarning);
    adas.WriteInt(kLdwSpeed, Clamp(SavedValue(ldw.m_edtSpeed, Quantity::Speed), kRowSpeedMetric));
    adas.SaveCombo(kLdwLeftSensitivity, m_cboLdwLeftSensitivity);
    adas.SaveCombo(kLdwRightSensitivity, m_cboLdwRightSensitivity);
    adas.SaveCheck(kLdwSound, ldw.m_chkSound);
    adas.SaveCombo(kLdwDetectInterval, ldw.m_cboDetectInterval);
}

// m_nSpeedUnit is the unit the edits show, so SavedMetric reads the text in that unit.
// m_loaded.Saved receives both the edit and the converted number.
int CDlgSetEventAdas::SavedValue(const QLineEdit* edit, Quantity q) const
{
    return m_loaded.Saved(edit, assist::SavedMetric(edit->text(), m_nSpeedUnit, q));
}

void CDlgSetEventAdas::ConvertShown(QLineEdit* edit, int unit, Quantity q, Bounds metric, Bounds imperial)
{
    // Converts from m_nSpeedUnit, the unit the edit shows now, to `unit`. The conversion goes
    // through m_loaded.Convert for this edit.
    m_loaded.Convert(edit, unit, [&] { assist::ConvertEdit(edit, m_nSpeedUnit, unit, q, metric, imperial); });
}

void CDlgSetEventAdas::ClampPcwArea()
{
    // The width is compared unsigned: a negative width counts as huge and becomes 614, not 480.
    // The left edge uses a signed clamp, so -5 becomes 60.
    if (quint32(m_nPcwRoiWidth) > quint32(kRoiWidthMax))
        m_nPcwRoiWidth = kRoiWidthMax;
    else if (quint32(m_nPcwRoiWidth) < quint32(kRoiWidthMin))
        m_nPcwRoiWidth = kRoiWidthMin;
    m_nPcwRoiLeftX = std::clamp(m_nPcwRoiLeftX, kRoiLeftMin, kRoiLeftMax);
}

void CDlgSetEventAdas::ShowBonnetHorizon()
{
    // For example, 404 is shown as "404 px".
    m_edtBonnetY->setText(CVarnelApp::FormatString("%d px", m_nBonnetY));
    m_edtHorizonY->setText(CVarnelApp::FormatString("%d px", m_nHorizonY));
}

void CDlgSetEventAdas::UpdateControls()
{
    // m_chkUse is null until OnInitDialog has built the page; before that, this function,
    // SetSpeedUnit and AllowUse do nothing.
    if (!m_chkUse)
        return;
    const bool use = m_chkUse->isChecked();
    m_btnSetBonnetHorizon->setEnabled(use);
    m_edtCamHeight->setEnabled(use);
    for (const AdasWarningRow& row : m_Rows) {
        row.m_chkWarning->setEnabled(use);
        // A row's controls are on only when both the main check and the row's own check are
        // ticked; the row check itself follows only the main check.
        const bool on = use && row.m_chkWarning->isChecked();
        row.m_edtSpeed->setEnabled(on);
        row.m_cboDetectInterval->setEnabled(on);
        if (row.m_chkSound)
            row.m_chkSound->setEnabled(on);
        for (QWidget* w : row.m_others)
            w->setEnabled(on);
    }
    g_pMainDlg->m_pageVXL5.UpdateControls();  // both server-upload pages
}

void CDlgSetEventAdas::SetSpeedUnit(int unit)
{
    if (!m_chkUse)
        return;
    // Any unit other than kImperial gets metric labels.
    const bool imperial = unit == assist::kImperial;
    const QString over = Text("EVENT", "OVER", "Over");
    auto speedLabel = [&](QLabel* label, Bounds metric, Bounds imp) {
        // For example, HMW's first speed shows "mi/h Over (25~43)" in imperial and "km/h Over
        // (40~70)" in metric.
        label->setText(imperial ? CVarnelApp::FormatString("mi/h %s (%d~%d)", over, imp.lo, imp.hi)
                                : CVarnelApp::FormatString("km/h %s (%d~%d)", over, metric.lo, metric.hi));
    };

    m_lblCamHeight->setText(
        CVarnelApp::FormatString(imperial ? "%s (0~393)" : "%s (0~1000)", Text("EVENT", "CAMHEIGHT", "Camera Height")));
    ConvertShown(m_edtCamHeight, unit, Quantity::Height, kCamHeightMetric, kCamHeightImperial);
    m_lblCamHeightUnit->setText(imperial ? QStringLiteral("in") : QStringLiteral("cm"));

    CKvEdit* hmwSpeeds[3] = {m_Rows[HMW].m_edtSpeed, m_edtHmwSpeed2, m_edtHmwSpeed3};
    QLabel* hmwLabels[3] = {m_Rows[HMW].m_lblUnit, m_lblHmwSpeed2Unit, m_lblHmwSpeed3Unit};
    for (int i = 0; i < 3; ++i)
        ConvertShown(hmwSpeeds[i], unit, Quantity::Speed, kHmwSpeedMetric[i], kHmwSpeedImperial[i]);
    for (CKvEdit* distance : m_edtHmwDistance)
        ConvertShown(distance, unit, Quantity::Distance, kDistanceMetric, kDistanceImperial);
    for (int i = 0; i < 3; ++i)
        speedLabel(hmwLabels[i], kHmwSpeedMetric[i], kHmwSpeedImperial[i]);
    for (QLabel* label : m_lblHmwDistanceUnit)
        label->setText(imperial ? QStringLiteral("yd (11~22)") : QStringLiteral("m (10~20)"));
    // FCW and LDW share one set of bounds, 40..160 km/h or 25..99 mi/h.
    for (int row : {FCW, LDW}) {
        ConvertShown(m_Rows[row].m_edtSpeed, unit, Quantity::Speed, kRowSpeedMetric, kRowSpeedImperial);
        speedLabel(m_Rows[row].m_lblUnit, kRowSpeedMetric, kRowSpeedImperial);
    }

    // The traffic-sign speed is not in this list, so its text and its "km/h Over" label never
    // change with the unit.
    for (CKvEdit* edit : {m_Rows[PCW].m_edtSpeed, m_Rows[PCW].m_edtSpeedMax})
        ConvertShown(edit, unit, Quantity::Speed, kPcwSpeedMetric, kPcwSpeedImperial);
    m_Rows[PCW].m_lblUnit->setText(imperial ? QStringLiteral("mi/h (0~19)") : QStringLiteral("km/h (0~30)"));
    // Updated only after every edit has been converted, so each ConvertShown call above converts
    // from the old unit.
    m_nSpeedUnit = unit;
}

void CDlgSetEventAdas::AllowUse(bool allowed)
{
    if (!m_chkUse)
        return;
    // setChecked does not emit clicked, so OnUseClicked does not run here. Allowing use again
    // enables the check and leaves it as it was.
    if (!allowed)
        m_chkUse->setChecked(false);
    m_chkUse->setEnabled(allowed);
}

// Returns false before the page is built, when m_chkUse is still null.
bool CDlgSetEventAdas::IsUseChecked() const { return m_chkUse && m_chkUse->isChecked(); }

bool CDlgSetEventAdas::IsWarningChecked(Warning warning) const
{
    const QCheckBox* check = m_Rows[warning].m_chkWarning;
    return check && check->isChecked();
}

void CDlgSetEventAdas::OnUseClicked() { UpdateControls(); }

// Opens the calibration dialog for the bonnet line and the horizon; its OK brings the picked lines back.
void CDlgSetEventAdas::OnSetBonnetHorizon()
{
    // The dialog starts from the current lines, and this page copies them back only on Accepted.
    CDlgSetEventAdasBonnetYPos dlg(CDlgSetEventAdasBonnetYPos::BonnetHorizon, window());
    dlg.m_nBonnetY = m_nBonnetY;
    dlg.m_nHorizonY = m_nHorizonY;
    if (ui::RunModal(dlg) != QDialog::Accepted)
        return;
    m_nBonnetY = dlg.m_nBonnetY;
    m_nHorizonY = dlg.m_nHorizonY;
    ShowBonnetHorizon();
}

// Opens the calibration dialog for the pedestrian-warning area, in picker pixels (half the page's); its OK
// brings the area's width and left edge back.
void CDlgSetEventAdas::OnSetPcwArea()
{
    ClampPcwArea();
    CDlgSetEventAdasBonnetYPos dlg(CDlgSetEventAdasBonnetYPos::PcwArea, window());
    dlg.m_nBonnetY = m_nBonnetY;
    const int left = m_nPcwRoiLeftX / 2;
    // For example, bonnet 404, left 174 and width 614 give 87, 202 - 175 = 27, 87 + 307 = 394 and
    // 202.
    dlg.m_rcPcwBox = {left, m_nBonnetY / 2 - 175, left + m_nPcwRoiWidth / 2, m_nBonnetY / 2};
    if (ui::RunModal(dlg) != QDialog::Accepted)
        return;
    m_nPcwRoiWidth = dlg.m_nPcwRoiWidth;
    m_nPcwRoiLeftX = dlg.m_nPcwRoiLeftX;
}

void CDlgSetEventAdas::OnEnKillfocusHmwSpeed1()
{
    // The bounds follow the unit shown now: 40..70 in metric and 25..43 in imperial.
    assist::ClampEditTo(m_Rows[HMW].m_edtSpeed,
                        assist::ForUnit(m_nSpeedUnit, kHmwSpeedMetric[0], kHmwSpeedImperial[0]));
}

void CDlgSetEventAdas::OnEnKillfocusHmwSpeed2()
{
    assist::ClampEditTo(m_edtHmwSpeed2, assist::ForUnit(m_nSpeedUnit, kHmwSpeedMetric[1], kHmwSpeedImperial[1]));
}

void CDlgSetEventAdas::OnEnKillfocusHmwSpeed3()
{
    assist::ClampEditTo(m_edtHmwSpeed3, assist::ForUnit(m_nSpeedUnit, kHmwSpeedMetric[2], kHmwSpeedImperial[2]));
}

void CDlgSetEventAdas::OnEnKillfocusHmwDistance1()
{
    assist::ClampEditTo(m_edtHmwDistance[0], assist::ForUnit(m_nSpeedUnit, kDistanceMetric, kDistanceImperial));
}

void CDlgSetEventAdas::OnEnKillfocusHmwDistance2()
{
    assist::ClampEditTo(m_edtHmwDistance[1], assist::ForUnit(m_nSpeedUnit, kDistanceMetric, kDistanceImperial));
}

void CDlgSetEventAdas::OnEnKillfocusHmwDistance3()
{
    assist::ClampEditTo(m_edtHmwDistance[2], assist::ForUnit(m_nSpeedUnit, kDistanceMetric, kDistanceImperial));
}

// This time is in seconds in either unit, so it has one set of bounds.
void CDlgSetEventAdas::OnEnKillfocusMultiEventTime() { assist::ClampEditTo(m_edtHmwMultiEvent, kMultiEventTime); }

void CDlgSetEventAdas::OnEnKillfocusFcwSpeed()
{
    assist::ClampEditTo(m_Rows[FCW].m_edtSpeed, assist::ForUnit(m_nSpeedUnit, kRowSpeedMetric, kRowSpeedImperial));
}

void CDlgSetEventAdas::OnEnKillfocusLdwSpeed()
{
    assist::ClampEditTo(m_Rows[LDW].m_edtSpeed, assist::ForUnit(m_nSpeedUnit, kRowSpeedMetric, kRowSpeedImperial));
}

void CDlgSetEventAdas::OnEnKillfocusTsrSpeed()
{
    // The traffic-sign speed shares PCW's caps, 30 or 19, and has no lower end.
    assist::ClampEditTo(m_Rows[kRowTsr].m_edtSpeed, assist::ForUnit(m_nSpeedUnit, kPcwSpeedMetric, kPcwSpeedImperial));
}

// The minimum is capped; the maximum follows it when it lies below it.
void CDlgSetEventAdas::OnEnKillfocusPcwSpeedMin()
{
    CKvEdit* min = m_Rows[PCW].m_edtSpeed;
    CKvEdit* max = m_Rows[PCW].m_edtSpeedMax;
    assist::ClampEditTo(min, assist::ForUnit(m_nSpeedUnit, kPcwSpeedMetric, kPcwSpeedImperial));
    const int lo = LeadingInt(min->text());
    // For example, in metric a minimum of 25 with a maximum of 20 raises the maximum to 25, while
    // a maximum of 28 stays. A minimum of 45 is first capped to 30.
    max->setText(QString::number(std::max(lo, LeadingInt(max->text()))));
}

// The maximum is capped; the minimum follows it when it lies above it.
void CDlgSetEventAdas::OnEnKillfocusPcwSpeedMax()
{
    CKvEdit* min = m_Rows[PCW].m_edtSpeed;
    CKvEdit* max = m_Rows[PCW].m_edtSpeedMax;
    assist::ClampEditTo(max, assist::ForUnit(m_nSpeedUnit, kPcwSpeedMetric, kPcwSpeedImperial));
    const int hi = LeadingInt(max->text());
    // For example, a maximum of 10 with a minimum of 15 lowers the minimum to 10.
    min->setText(QString::number(std::min(hi, LeadingInt(min->text()))));
}

void CDlgSetEventAdas::OnEnKillfocusCamHeight()
{
    // Caps at 1000 cm or 393 in, with no lower end.
    assist::ClampEditTo(m_edtCamHeight, assist::ForUnit(m_nSpeedUnit, kCamHeightMetric, kCamHeightImperial));
}
