/*
 * Builds and runs the DSM page of the Event tab, which holds the driver-monitoring settings of
 * section DSM. OnInitDialog builds three groups and connects handlers that only user actions
 * trigger: the Use check with its speed window, the head-area calibration with its seat diagram,
 * and one event row each for drowsiness, distraction (three directions), smoking and phone.
 * LoadSettings fills the controls and shows speeds in km/h, and SetSpeedUnit later converts the
 * three speed edits into the unit the page shows. SaveSettings writes every key back, with speeds
 * in km/h. UpdateControls derives the enabled state from the checks. The head area and the yaw and
 * pitch offsets live in members that the load and the head-area dialog set.
 */
#include "pages/assist/DlgSetEventDsm.h"

#include "app/KvEdit.h"
#include "app/NumberText.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "pages/PageRegistry.h"
#include "pages/assist/AssistUnits.h"
#include "pages/assist/DlgSetEventDsmHeadArea.h"
#include "pages/assist/SeatDiagram.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using assist::Bounds;
using assist::Cap;
using assist::Quantity;

namespace {

// Keys of section DSM, in the order the page writes them.
constexpr IntKey kEnable{"DSM_ENABLE", 0};
// The file stores speeds in km/h whatever unit the page shows; SaveSettings converts them back and
// clamps them to 0..200.
constexpr IntKey kSpeedMin{"DSM_SPEED_MIN", 0};
constexpr IntKey kSpeedMax{"DSM_SPEED_MAX", 200};
constexpr IntKey kAutoCalibration{"DSM_AUTO_CALIBRATION", 1};
constexpr IntKey kDriverPosition{"DSM_AUTO_DRIVER_POSITION", 1};
constexpr IntKey kCalibrationSec{"DSM_AUTO_CALIBRATION_SEC", 30};
constexpr IntKey kCalibrationInterval{"DSM_AUTO_CALIBRATION_INTERVAL", 30};
constexpr IntKey kCalibrationSpeed{"DSM_AUTO_CALIBRATION_SPEED", 20};
// The head area is stored as the text "left,top,right,bottom"; LoadHeadArea parses it and
// SaveSettings writes it in the same form.
constexpr TextKey kDetectArea{"DSM_DETECT_AREA", "0,0,0,0"};
// Then each event row in turn; the offsets follow the distraction row.
struct RowKeys {
    // Only the entries a row uses are named: threshold and timeThreshold are read only up to the
    // row's Thresholds(), and multiEventTime and lv2Counter only for rows that have a
    // multiple-event edit.
    IntKey enable;
    IntKey threshold[3];  // distraction: right, left, down
    IntKey timeThreshold[3];
    IntKey sound;
    IntKey detectInterval;
    IntKey multiEventTime;  // drowsiness and distraction only
    IntKey lv2Counter;
};
// This table is indexed by event row (Drowsiness, Distraction, Smoke, Phone), so its entries must
// stay in that order.
constexpr RowKeys kRowKeys[CDlgSetEventDsm::kEventCount] = {
    {{"DSM_DROWSINESS_ENABLE", 1},
     {{"DSM_DROWSINESS_THRESHOLD", 50}},
     {{"DSM_DROWSINESS_TIME_THRESHOLD", 3}},
     {"DSM_DROWSINESS_SOUND", 1},
     {"DSM_DROWSINESS_DETECT_INTERVAL", 3},
     {"DSM_DROWSINESS_MEVENT_TIME", 100},
     {"DSM_DROWSINESS_MEVENT_LEVEL2", 3}},
    {{"DSM_DISTRACTION_ENABLE", 1},
     {{"DSM_DISTRACTION_THRESHOLD_RIGHT", 50},
      {"DSM_DISTRACTION_THRESHOLD_LEFT", 50},
      {"DSM_DISTRACTION_THRESHOLD_DOWN", 50}},
     {{"DSM_DISTRACTION_TIME_THRESHOLD_RIGHT", 2},
      {"DSM_DISTRACTION_TIME_THRESHOLD_LEFT", 2},
      {"DSM_DISTRACTION_TIME_THRESHOLD_DOWN", 2}},
     {"DSM_DISTRACTION_SOUND", 1},
     {"DSM_DISTRACTION_DETECT_INTERVAL", 3},
     {"DSM_DISTRACTION_MEVENT_TIME", 100},
     {"DSM_DISTRACTION_MEVENT_LEVEL2", 3}},
    {{"DSM_SMOKE_ENABLE", 1},
     {{"DSM_SMOKE_THRESHOLD", 80}},
     {{"DSM_SMOKE_TIME_THRESHOLD", 3}},
     {"DSM_SMOKE_SOUND", 1},
     {"DSM_SMOKE_DETECT_INTERVAL", 3},
     {},
     {}},
    {{"DSM_PHONE_ENABLE", 1},
     {{"DSM_PHONE_THRESHOLD", 80}},
     {{"DSM_PHONE_TIME_THRESHOLD", 3}},
     {"DSM_PHONE_SOUND", 1},
     {"DSM_PHONE_DETECT_INTERVAL", 3},
     {},
     {}},
};
// Yaw and pitch are written right after the distraction row's keys; the page only holds them and
// displays them as angles.
constexpr IntKey kYawOffset{"DSM_YAW_OFFSET", 0};
constexpr IntKey kPitchOffset{"DSM_PITCH_OFFSET", 0};

// Driver positions, as stored in DSM_AUTO_DRIVER_POSITION.
constexpr int kLeftSide = 0, kRightSide = 1, kCenterSide = 2;

// 200 km/h is about 124 mi/h, so each unit's bound covers the same span of speeds.
constexpr Bounds kSpeedMetric = Cap(200);  // the speed window and the calibration speed
constexpr Bounds kSpeedImperial = Cap(124);
// Whatever the page shows, the value saved is clamped to 0..200 km/h.
constexpr Bounds kSpeedSaved{0, 200};
// Threshold edits are brought into 1..100 when they lose focus.
constexpr Bounds kThreshold{1, 100};
// The multiple-event time is 30..300 seconds, matching the "(30~300)" label; the load clamps it to
// this range as well.
constexpr Bounds kMultiEventTime{30, 300};
// Three characters are enough for the largest value of every edit here (200 km/h, 300 s).
constexpr int kNumberChars = 3;

QString Text(const char* section, const char* key, const char* def)
{
    // The section and key are Latin-1, and the default text is UTF-8.
    return theApp.GetLangText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromUtf8(def));
}

// A numeric edit: digits only, centred, typing stops at three characters.
CKvEdit* NumberEdit(QWidget* parent)
{
    auto* edit = new CKvEdit(parent);
    edit->m_nFilterMode = CKvEdit::FilterDigits;
    edit->setAlignment(Qt::AlignCenter);
    edit->SetLimitText(kNumberChars);
    SetEditChars(edit, kNumberChars);
    return edit;
}

// "%d <unit>" items, the value n.
void FillCounts(QComboBox* list, std::initializer_list<int> counts, const QString& unit)
{
    // The list is cleared first so that a refill adds no duplicates; each item's data is the bare
    // number n.
    list->clear();
    for (int n : counts)
        list->addItem(CVarnelApp::FormatString("%d %s", n, unit), n);
}

void FillSeconds(QComboBox* list, int first, int last)
{
    const QString sec = Text("ETC", "SEC", "Sec");
    list->clear();
    // Both ends are included: 1..60 gives 60 items, each with its number of seconds as data.
    for (int n = first; n <= last; ++n)
        list->addItem(CVarnelApp::FormatString("%d %s", n, sec), n);
}

}  // namespace

CDlgSetEventDsm::CDlgSetEventDsm(QWidget* parent) : CKvPage(parent) {}

void CDlgSetEventDsm::OnInitDialog()
{
    // The groups must be built before the page layout adds them, and FillLists needs the lists
    // they create.
    InstallPageKeyFilter(this);
    BuildDsmGroup();
    BuildHeadAreaGroup();
    BuildTypeGroup();
    // The head area with its seats beside the event rows, or above them where the page is narrower.
    auto* columns = new FoldingRow;
    columns->addWidget(m_grpHeadArea);
    columns->addWidget(m_grpDsmType, 1);
    auto* page = new QVBoxLayout(this);
    page->addWidget(m_grpDsm);
    page->addLayout(columns);
    page->addStretch(1);
    FillLists();

    // User actions only: loading a file runs none of these.
    connect(m_chkUse, &QCheckBox::clicked, this, &CDlgSetEventDsm::OnUseClicked);
    // An event check only changes which controls are enabled, so it shares the handler of Use,
    // which reruns UpdateControls.
    for (const DsmEventRow& row : m_Rows)
        connect(row.m_chkEvent, &QCheckBox::clicked, this, &CDlgSetEventDsm::OnUseClicked);
    connect(m_chkAutoCalibration, &QCheckBox::clicked, this, &CDlgSetEventDsm::OnAutoCalibrationClicked);
    connect(m_rdoLeftSide, &QRadioButton::clicked, this, &CDlgSetEventDsm::OnLeftDrive);
    connect(m_rdoRightSide, &QRadioButton::clicked, this, &CDlgSetEventDsm::OnRightDrive);
    connect(m_rdoCenterSide, &QRadioButton::clicked, this, &CDlgSetEventDsm::OnCenterDrive);
    connect(m_btnManualDetect, &QPushButton::clicked, this, &CDlgSetEventDsm::OnManualDetect);
    using Self = CDlgSetEventDsm;
    // Each numeric edit is paired with the handler that brings it into range when it loses focus.
    const std::pair<CKvEdit*, void (Self::*)()> leaving[] = {
        {m_edtSpeedMin, &Self::OnEnKillfocusSpeedMin},
        {m_edtSpeedMax, &Self::OnEnKillfocusSpeedMax},
        {m_edtCalibrationSpeed, &Self::OnEnKillfocusCalibrationSpeed},
        {m_Rows[Drowsiness].m_edtThreshold[0], &Self::OnEnKillfocusDrowsinessThreshold},
        {m_Rows[Distraction].m_edtThreshold[0], &Self::OnEnKillfocusRightThreshold},
        {m_Rows[Distraction].m_edtThreshold[1], &Self::OnEnKillfocusLeftThreshold},
        {m_Rows[Distraction].m_edtThreshold[2], &Self::OnEnKillfocusDownThreshold},
        {m_Rows[Smoke].m_edtThreshold[0], &Self::OnEnKillfocusSmokeThreshold},
        {m_Rows[Phone].m_edtThreshold[0], &Self::OnEnKillfocusCallingThreshold},
        {m_Rows[Drowsiness].m_edtMultiEvent, &Self::OnEnKillfocusDrowsinessMultiEvent},
        {m_Rows[Distraction].m_edtMultiEvent, &Self::OnEnKillfocusDistractionMultiEvent},
    };
    for (const auto& [edit, handler] : leaving)
        connect(edit, &CKvEdit::killFocus, this, handler);
}

void CDlgSetEventDsm::BuildDsmGroup()
{
    m_grpDsm = new QGroupBox(Text("EVENT", "DSM", "DSM"), this);
    QWidget* group = m_grpDsm;
    m_chkUse = new QCheckBox(Text("EVENT", "USE", "Use"), group);
    m_lblSpeed = new QLabel(group);
    m_edtSpeedMin = NumberEdit(group);
    m_lblSpeedTilde = new QLabel(QStringLiteral("~"), group);
    m_edtSpeedMax = NumberEdit(group);
    m_lblSpeedUnit = new QLabel(group);
    auto* row = new QHBoxLayout(group);
    row->addWidget(m_chkUse);
    row->addSpacing(24);
    row->addWidget(m_lblSpeed);
    row->addWidget(m_edtSpeedMin);
    row->addWidget(m_lblSpeedTilde);
    row->addWidget(m_edtSpeedMax);
    row->addWidget(m_lblSpeedUnit);
    row->addStretch(1);
    // The speed texts take on the enabled state of the two speed edits, which follow Use.
    for (QLabel* text : {m_lblSpeed, m_lblSpeedTilde, m_lblSpeedUnit})
        FollowEnabled(text, {m_edtSpeedMin, m_edtSpeedMax});
}

void CDlgSetEventDsm::BuildHeadAreaGroup()
{
    m_grpHeadArea = new QGroupBox(Text("EVENT", "HEADAREA", "Head Area"), this);
    QWidget* group = m_grpHeadArea;
    m_chkAutoCalibration = new QCheckBox(Text("EVENT", "AUTOCALIBRATION", "Auto Calibration"), group);
    m_lblDriverPos = new QLabel(Text("EVENT", "DRIVERPOS", "Driver Position"), group);
    m_rdoLeftSide = new QRadioButton(Text("EVENT", "LEFTSIDE", "Left Side"), group);
    m_rdoRightSide = new QRadioButton(Text("EVENT", "RIGHTSIDE", "Right Side"), group);
    m_rdoCenterSide = new QRadioButton(Text("EVENT", "CENTERSIDE", "Center Position"), group);
    m_wndSeats = new CSeatDiagram(group);
    m_lblCalibrationSpeed = new QLabel(Text("EVENT", "AUTOCALIBRATIONSPEED", "Auto Calibration Minimum Speed"), group);
    m_edtCalibrationSpeed = NumberEdit(group);
    m_lblCalibrationSpeedUnit = new QLabel(group);
    m_lblCalibrationTime = new QLabel(Text("EVENT", "AUTOCALIBRATIONTIME", "Auto Calibration Time"), group);
    m_cboCalibrationTime = new QComboBox(group);
    m_lblCalibrationInterval = new QLabel(Text("EVENT", "AUTOCALIBRATIONINTERVAL", "Auto Calibration Interval"), group);
    m_cboCalibrationInterval = new QComboBox(group);
    m_btnManualDetect = new QPushButton(Text("EVENT", "MANUALDETECT", "Manual Detect"), group);
    m_lblYawOffset = new QLabel(Text("EVENT", "YAWOFFSET", "YAW Offset"), group);
    m_edtYawOffset = new QLineEdit(group);
    m_lblPitchOffset = new QLabel(Text("EVENT", "PITCHOFFSET", "Pitch Offset"), group);
    m_edtPitchOffset = new QLineEdit(group);
    // These are displays only: disabled, read-only and five characters wide. ShowOffsets fills
    // them from the offset members.
    for (QLineEdit* display : {m_edtYawOffset, m_edtPitchOffset}) {
        display->setEnabled(false);
        display->setReadOnly(true);
        display->setAlignment(Qt::AlignCenter);
        SetEditChars(display, 5);
    }

    auto* grid = new QGridLayout(group);
    grid->addWidget(m_chkAutoCalibration, 0, 0, 1, 2);
    AddRow(grid, 1, m_lblDriverPos, {m_rdoLeftSide, m_rdoRightSide, m_rdoCenterSide});
    grid->addWidget(m_wndSeats, 2, 0, 1, 2, Qt::AlignHCenter);
    AddRow(grid, 3, m_lblCalibrationSpeed, {m_edtCalibrationSpeed, m_lblCalibrationSpeedUnit});
    AddRow(grid, 4, m_lblCalibrationTime, {m_cboCalibrationTime});
    AddRow(grid, 5, m_lblCalibrationInterval, {m_cboCalibrationInterval});
    grid->addWidget(m_btnManualDetect, 6, 0, 1, 2, Qt::AlignLeft);
    AddRow(grid, 7, m_lblYawOffset, {m_edtYawOffset});
    AddRow(grid, 8, m_lblPitchOffset, {m_edtPitchOffset});
    // The stretch below row 8 keeps the group's contents at the top.
    grid->setRowStretch(9, 1);
}

// The event check, thresholds, sound, detection interval and, for drowsiness and distraction, the
// multiple-event time and level-2 counter of row `row`.
void CDlgSetEventDsm::BuildRow(int row, const char* key, const char* def)
{
    QWidget* group = m_grpDsmType;
    DsmEventRow& r = m_Rows[row];
    r.m_chkEvent = new QCheckBox(Text("EVENT", key, def), group);
    // Distraction gets three threshold edits and time lists (right, left, down); the other rows
    // get one each.
    for (int i = 0; i < (row == Distraction ? 3 : 1); ++i) {
        r.m_edtThreshold[i] = NumberEdit(group);
        r.m_cboTimeThreshold[i] = new QComboBox(group);
    }
    r.m_cboDetectInterval = new QComboBox(group);
    // Drowsiness and distraction get a sound list and the multiple-event controls, while smoking
    // and phone get a sound check. Controls a row lacks stay null, and later code tests those
    // pointers to tell the kinds of row apart.
    if (row == Drowsiness || row == Distraction) {
        r.m_cboSound = new QComboBox(group);
        r.m_edtMultiEvent = NumberEdit(group);
        r.m_lblMultiEventUnit = new QLabel(CVarnelApp::FormatString("%s (30~300)", Text("ETC", "SEC", "Sec")), group);
        r.m_cboLv2Counter = new QComboBox(group);
    } else {
        r.m_chkSound = new QCheckBox(group);
    }
}

void CDlgSetEventDsm::BuildTypeGroup()
{
    m_grpDsmType = new QGroupBox(Text("EVENT", "DSMTYPE", "DSM Type"), this);
    QWidget* group = m_grpDsmType;
    BuildRow(Drowsiness, "SLEEPING", "Sleeping");
    BuildRow(Distraction, "DISTRACTION", "Distraction");
    BuildRow(Smoke, "SMOKING", "Smoking");
    BuildRow(Phone, "CALLING", "Calling");
    m_lblSensitivity = new QLabel(Text("EVENT", "SENSITIVITY", "Sensitivity"), group);
    m_lblSpeaker = new QLabel(Text("EVENT", "SPEAKER", "Speaker"), group);
    m_lblDetectInterval = new QLabel(Text("EVENT", "DETECTINTERVAL", "Detect Interval"), group);
    m_lblMultiEvent = new QLabel(Text("EVENT", "MULTIEVENT", "Multiple Event\nEscalation Time"), group);
    m_lblLv2Counter = new QLabel(Text("EVENT", "LV2COUNTER", "Lv2 Counter"), group);
    m_lblLook[0] = new QLabel(Text("EVENT", "LOOKRIGHT", "Looking Right"), group);
    m_lblLook[1] = new QLabel(Text("EVENT", "LOOKLEFT", "Looking Left"), group);
    m_lblLook[2] = new QLabel(Text("EVENT", "LOOKDOWN", "Looking Down"), group);
    m_lblSmokePercent = new QLabel(QStringLiteral("%"), group);
    m_lblPhonePercent = new QLabel(QStringLiteral("%"), group);
    LayoutRows();
}

// Columns: check, direction, threshold, time threshold, speaker, detection interval, multiple-event time,
// level-2 counter. Distraction takes three lines, one per direction.
void CDlgSetEventDsm::LayoutRows()
{
    auto* grid = new QGridLayout(m_grpDsmType);
    grid->addWidget(m_lblSensitivity, 0, 2, 1, 2);
    grid->addWidget(m_lblSpeaker, 0, 4);
    grid->addWidget(m_lblDetectInterval, 0, 5);
    grid->addWidget(m_lblMultiEvent, 0, 6);
    grid->addWidget(m_lblLv2Counter, 0, 7);
    const int lines[kEventCount] = {1, 2, 5, 6};
    QLabel* percent[kEventCount] = {nullptr, nullptr, m_lblSmokePercent, m_lblPhonePercent};
    for (int row = 0; row < kEventCount; ++row) {
        const DsmEventRow& r = m_Rows[row];
        const int line = lines[row];
        grid->addWidget(r.m_chkEvent, line, 0);
        for (int i = 0; i < r.Thresholds(); ++i) {
            if (row == Distraction)
                grid->addWidget(m_lblLook[i], line + i, 1);
            // Only the smoking and phone thresholds carry a "%" text after the edit.
            grid->addLayout(percent[row] ? PackedRow({r.m_edtThreshold[i], percent[row]})
                                         : PackedRow({r.m_edtThreshold[i]}),
                            line + i, 2);
            grid->addWidget(r.m_cboTimeThreshold[i], line + i, 3);
        }
        if (r.m_cboSound)
            grid->addWidget(r.m_cboSound, line, 4);
        else
            grid->addWidget(r.m_chkSound, line, 4, Qt::AlignHCenter);
        grid->addWidget(r.m_cboDetectInterval, line, 5);
        if (r.m_edtMultiEvent) {
            grid->addLayout(PackedRow({r.m_edtMultiEvent, r.m_lblMultiEventUnit}), line, 6);
            grid->addWidget(r.m_cboLv2Counter, line, 7);
        }
    }
    // The spare column and row take up the extra space, so the rows stay packed at the top left.
    grid->setColumnStretch(8, 1);
    grid->setRowStretch(7, 1);
    FollowRows();
}

// Every text of the event rows follows the controls it names: a direction and a "%" their threshold, a
// unit its edit, a column's heading the column.
void CDlgSetEventDsm::FollowRows()
{
    QList<QWidget*> thresholds, sounds, intervals, multiEvents, counters;
    for (const DsmEventRow& r : m_Rows) {
        for (int i = 0; i < r.Thresholds(); ++i)
            thresholds << r.m_edtThreshold[i] << r.m_cboTimeThreshold[i];
        // Whichever sound control the row has is counted under the Speaker heading.
        sounds << (r.m_cboSound ? static_cast<QWidget*>(r.m_cboSound) : r.m_chkSound);
        intervals << r.m_cboDetectInterval;
        if (r.m_edtMultiEvent) {
            multiEvents << r.m_edtMultiEvent;
            counters << r.m_cboLv2Counter;
            FollowEnabled(r.m_lblMultiEventUnit, {r.m_edtMultiEvent});
        }
    }
    const DsmEventRow& distraction = m_Rows[Distraction];
    for (int i = 0; i < distraction.Thresholds(); ++i)
        FollowEnabled(m_lblLook[i], {distraction.m_edtThreshold[i], distraction.m_cboTimeThreshold[i]});
    FollowEnabled(m_lblSmokePercent, {m_Rows[Smoke].m_edtThreshold[0]});
    FollowEnabled(m_lblPhonePercent, {m_Rows[Phone].m_edtThreshold[0]});
    FollowEnabled(m_lblSensitivity, thresholds);
    FollowEnabled(m_lblSpeaker, sounds);
    FollowEnabled(m_lblDetectInterval, intervals);
    FollowEnabled(m_lblMultiEvent, multiEvents);
    FollowEnabled(m_lblLv2Counter, counters);
}

void CDlgSetEventDsm::FillLists()
{
    for (const DsmEventRow& r : m_Rows) {
        // Only drowsiness and distraction have a sound list, and they are also the rows with a
        // level-2 counter list.
        if (!r.m_cboSound)
            continue;
        r.m_cboSound->clear();
        r.m_cboSound->addItem(Text("ETC", "OFF", "Off"), 0);
        r.m_cboSound->addItem(Text("ETC", "ALL", "All"), 1);
        r.m_cboSound->addItem(Text("ETC", "LV2", "Lv2"), 2);
        r.m_cboLv2Counter->clear();
        r.m_cboLv2Counter->addItem(Text("ETC", "OFF", "Off"), 0);
        // The counter list offers Off (0), then 1 to 10.
        for (int n = 1; n <= 10; ++n)
            r.m_cboLv2Counter->addItem(QString::number(n), n);
    }
    for (const DsmEventRow& r : m_Rows) {
        FillSeconds(r.m_cboDetectInterval, 1, 60);
        for (int i = 0; i < r.Thresholds(); ++i)
            FillSeconds(r.m_cboTimeThreshold[i], 1, 10);
    }
    FillCounts(m_cboCalibrationTime, {10, 20, 30, 40, 50, 60}, Text("ETC", "SEC", "Sec"));
    // The item data is in minutes: 10, 30, then hours times 60, so "12 Hour" stores 720.
    FillCounts(m_cboCalibrationInterval, {10, 30}, Text("ETC", "MIN", "Min"));
    const QString hour = Text("ETC", "HOURS", "Hour");
    for (int hours : {1, 2, 3, 4, 5, 6, 12, 24})
        m_cboCalibrationInterval->addItem(CVarnelApp::FormatString("%d %s", hours, hour), hours * 60);

    // Edition 25 hides the smoking and phone rows; SaveRow then writes both events off.
    if (theApp.IsEdition(25)) {
        for (int row : {Smoke, Phone}) {
            const DsmEventRow& r = m_Rows[row];
            for (QWidget* w : QList<QWidget*>{r.m_chkEvent, r.m_edtThreshold[0], r.m_cboTimeThreshold[0], r.m_chkSound,
                                              r.m_cboDetectInterval})
                w->hide();
        }
        m_lblSmokePercent->hide();
        m_lblPhonePercent->hide();
    }
}

void CDlgSetEventDsm::LoadSettings(const QString& path)
{
    const PageSection dsm(QStringLiteral("DSM"), path);
    dsm.LoadCheck(m_chkUse, kEnable);
    dsm.LoadCheck(m_chkAutoCalibration, kAutoCalibration);
    // A stored 1 picks the right side and 2 the centre; any other value picks the left.
    const int position = dsm.Int(kDriverPosition);
    QRadioButton* chosen = position == kRightSide    ? m_rdoRightSide
                           : position == kCenterSide ? m_rdoCenterSide
                                                     : m_rdoLeftSide;
    chosen->setChecked(true);  // the other two clear
    dsm.LoadCombo(m_cboCalibrationTime, kCalibrationSec);
    dsm.LoadCombo(m_cboCalibrationInterval, kCalibrationInterval);
    // The three speeds come straight from the file in km/h.
    const std::pair<CKvEdit*, IntKey> speeds[] = {
        {m_edtCalibrationSpeed, kCalibrationSpeed}, {m_edtSpeedMin, kSpeedMin}, {m_edtSpeedMax, kSpeedMax}};
    for (const auto& [edit, key] : speeds) {
        dsm.LoadNumber(edit, key);
        // m_loaded keeps this number for each edit, and SaveSettings and SetSpeedUnit later pass
        // the same edits through m_loaded.
        m_loaded.Remember(edit, edit->text().toInt());  // the number the load showed
    }
    // The head area is read into members only; it is not shown on the page.
    LoadHeadArea(dsm);
    for (int row = 0; row < kEventCount; ++row) {
        LoadRow(dsm, row);
        // The offsets are read at the same place in the sequence where the save writes them, after
        // the distraction row.
        if (row == Distraction) {
            m_nYawOffset = dsm.Int(kYawOffset);
            m_nPitchOffset = dsm.Int(kPitchOffset);
            ShowOffsets();
        }
    }
    // Enabling depends on the checks just loaded, so it runs after all of them are set.
    UpdateControls();

    // What is shown now is km/h; the service page, loaded later, passes the file's unit.
    m_nSpeedUnit = assist::kMetric;
    SetSpeedUnit(assist::kMetric);
}

// "left,top,right,bottom"; fields the text lacks keep their values, fields beyond the fourth are ignored.
void CDlgSetEventDsm::LoadHeadArea(const PageSection& dsm)
{
    // Example: "10,20,300" sets left 10, top 20 and right 300, and bottom keeps its value. Each
    // field gives its leading integer.
    const QStringList fields = dsm.Text(kDetectArea, 256).split(QLatin1Char(','));
    int* area[4] = {&m_nHeadAreaLeft, &m_nHeadAreaTop, &m_nHeadAreaRight, &m_nHeadAreaBottom};
    for (int i = 0; i < 4 && i < fields.size(); ++i)
        *area[i] = LeadingInt(fields[i]);
}

void CDlgSetEventDsm::LoadRow(const PageSection& dsm, int row)
{
    const DsmEventRow& r = m_Rows[row];
    const RowKeys& keys = kRowKeys[row];
    dsm.LoadCheck(r.m_chkEvent, keys.enable);
    // Drowsiness and distraction load their sound as a list choice, and smoking and phone as a
    // check.
    if (r.m_cboSound)
        dsm.LoadCombo(r.m_cboSound, keys.sound);
    else
        dsm.LoadCheck(r.m_chkSound, keys.sound);
    for (int i = 0; i < r.Thresholds(); ++i) {
        dsm.LoadNumber(r.m_edtThreshold[i], keys.threshold[i]);
        dsm.LoadCombo(r.m_cboTimeThreshold[i], keys.timeThreshold[i]);
    }
    dsm.LoadCombo(r.m_cboDetectInterval, keys.detectInterval);
    if (r.m_edtMultiEvent) {
        // Only the multiple-event time is clamped here, so a stored 500 shows 300 and a stored 10
        // shows 30. Thresholds load as stored.
        const int time = std::clamp(dsm.Int(keys.multiEventTime), kMultiEventTime.lo, kMultiEventTime.hi);
        r.m_edtMultiEvent->setText(QString::number(time));
        dsm.LoadCombo(r.m_cboLv2Counter, keys.lv2Counter);
    }
}

void CDlgSetEventDsm::SaveSettings(const QString& path)
{
    const PageSection dsm(QStringLiteral("DSM"), path);
    // The shown text is converted from m_nSpeedUnit to km/h, passed through m_loaded.Saved for
    // that edit, and then clamped, so a result of 250 is saved as 200.
    auto speed = [this](const QLineEdit* edit) {
        const int kmh = m_loaded.Saved(edit, assist::SavedMetric(edit->text(), m_nSpeedUnit, Quantity::Speed));
        return std::clamp(kmh, kSpeedSaved.lo, kSpeedSaved.hi);
    };
    dsm.SaveCheck(kEnable, m_chkUse);
    dsm.WriteInt(kSpeedMin, speed(m_edtSpeedMin));
    dsm.WriteInt(kSpeedMax, speed(m_edtSpeedMax));
    dsm.SaveCheck(kAutoCalibration, m_chkAutoCalibration);
    // The right radio is written as 1 and the centre as 2; anything else, including no radio
    // checked, is written as 0.
    dsm.WriteInt(kDriverPosition, m_rdoRightSide->isChecked()    ? kRightSide
                                  : m_rdoCenterSide->isChecked() ? kCenterSide
                                                                 : kLeftSide);
    dsm.SaveCombo(kCalibrationSec, m_cboCalibrationTime);
    dsm.SaveCombo(kCalibrationInterval, m_cboCalibrationInterval);
    dsm.WriteInt(kCalibrationSpeed, speed(m_edtCalibrationSpeed));
    // The text has the same form LoadHeadArea reads.
    dsm.WriteText(kDetectArea, CVarnelApp::FormatString("%d,%d,%d,%d", m_nHeadAreaLeft, m_nHeadAreaTop,
                                                        m_nHeadAreaRight, m_nHeadAreaBottom));
    // Rows are written in table order, with the offsets following the distraction row, which keeps
    // the file's key order.
    for (int row = 0; row < kEventCount; ++row) {
        SaveRow(dsm, row);
        if (row == Distraction) {
            dsm.WriteInt(kYawOffset, m_nYawOffset);
            dsm.WriteInt(kPitchOffset, m_nPitchOffset);
        }
    }
}

void CDlgSetEventDsm::SaveRow(const PageSection& dsm, int row) const
{
    const DsmEventRow& r = m_Rows[row];
    const RowKeys& keys = kRowKeys[row];
    // Edition 25 has no smoking or calling events: they are written off, their other keys as loaded.
    const bool hidden = theApp.IsEdition(25) && (row == Smoke || row == Phone);
    dsm.WriteInt(keys.enable, !hidden && r.m_chkEvent->isChecked() ? 1 : 0);
    // Thresholds and multiple-event times are written as they stand: leaving an edit brings it into range.
    for (int i = 0; i < r.Thresholds(); ++i) {
        dsm.SaveText(keys.threshold[i], r.m_edtThreshold[i]);
        dsm.SaveCombo(keys.timeThreshold[i], r.m_cboTimeThreshold[i]);
    }
    if (r.m_cboSound)
        dsm.SaveCombo(keys.sound, r.m_cboSound);
    else
        dsm.SaveCheck(keys.sound, r.m_chkSound);
    dsm.SaveCombo(keys.detectInterval, r.m_cboDetectInterval);
    if (r.m_edtMultiEvent) {
        dsm.SaveText(keys.multiEventTime, r.m_edtMultiEvent);
        dsm.SaveCombo(keys.lv2Counter, r.m_cboLv2Counter);
    }
}

void CDlgSetEventDsm::ShowOffsets()
{
    m_edtYawOffset->setText(AngleText(m_nYawOffset));
    m_edtPitchOffset->setText(AngleText(m_nPitchOffset));
}

void CDlgSetEventDsm::DrawSeatDiagram()
{
    // The seat diagram is null until OnInitDialog has built the head-area group.
    if (!m_wndSeats)
        return;
    using T = CSeatDiagram::Tile;
    // With Use or Auto Calibration off, no tile is shown as chosen. Otherwise the checked radio's
    // tile is chosen, and with no radio checked the tile list is empty.
    if (!m_chkUse->isChecked() || !m_chkAutoCalibration->isChecked())
        m_wndSeats->SetTiles({T::LeftNotChosen, T::RightNotChosen, T::CenterNotChosen});
    else if (m_rdoLeftSide->isChecked())
        m_wndSeats->SetTiles({T::LeftChosen, T::RightNotChosen, T::CenterNotChosen});
    else if (m_rdoRightSide->isChecked())
        m_wndSeats->SetTiles({T::LeftNotChosen, T::RightChosen, T::CenterNotChosen});
    else if (m_rdoCenterSide->isChecked())
        m_wndSeats->SetTiles({T::LeftNotChosen, T::RightNotChosen, T::CenterChosen});
    else
        m_wndSeats->SetTiles({});
}

// The radios, the calibration lists and speed follow Auto Calibration; Manual Detect its opposite.
void CDlgSetEventDsm::EnableCalibration(bool on)
{
    for (QWidget* w : QList<QWidget*>{m_rdoLeftSide, m_rdoRightSide, m_rdoCenterSide, m_cboCalibrationTime,
                                      m_cboCalibrationInterval, m_edtCalibrationSpeed})
        w->setEnabled(on);
}

void CDlgSetEventDsm::UpdateControls()
{
    // Nothing is built before OnInitDialog, so the page's overrides return until then;
    // SetSpeedUnit and AllowUse use the same guard.
    if (!m_chkUse)
        return;
    const bool use = m_chkUse->isChecked();
    const bool autoCalibration = m_chkAutoCalibration->isChecked();
    m_edtSpeedMin->setEnabled(use);
    m_edtSpeedMax->setEnabled(use);
    m_chkAutoCalibration->setEnabled(use);
    // The calibration controls need both checks. Manual Detect needs Use with Auto Calibration
    // off, so only one of the two is ever enabled.
    EnableCalibration(use && autoCalibration);
    m_btnManualDetect->setEnabled(use && !autoCalibration);
    for (const DsmEventRow& r : m_Rows) {
        r.m_chkEvent->setEnabled(use);
        // A row's controls need both Use and the row's own check.
        const bool on = use && r.m_chkEvent->isChecked();
        for (int i = 0; i < r.Thresholds(); ++i) {
            r.m_edtThreshold[i]->setEnabled(on);
            r.m_cboTimeThreshold[i]->setEnabled(on);
        }
        r.m_cboDetectInterval->setEnabled(on);
        // A row has only some of these controls, so the null ones are skipped.
        for (QWidget* w : QList<QWidget*>{r.m_cboSound, r.m_chkSound, r.m_edtMultiEvent, r.m_cboLv2Counter})
            if (w)
                w->setEnabled(on);
    }
    DrawSeatDiagram();
    g_pMainDlg->m_pageVXL5.UpdateControls();  // both server-upload pages
}

void CDlgSetEventDsm::SetSpeedUnit(int unit)
{
    if (!m_chkUse)
        return;
    for (CKvEdit* edit : {m_edtSpeedMin, m_edtCalibrationSpeed, m_edtSpeedMax}) {
        // Each speed is converted from the unit shown so far (m_nSpeedUnit) to `unit` and brought
        // into 0..200 km/h or 0..124 mi/h. The conversion runs through m_loaded with the edit and
        // the new unit.
        m_loaded.Convert(edit, unit, [&] {
            assist::ConvertEdit(edit, m_nSpeedUnit, unit, Quantity::Speed, kSpeedMetric, kSpeedImperial);
        });
    }
    const bool imperial = unit == assist::kImperial;
    const QString speed = Text("EVENT", "SPEED", "Speed");
    m_lblSpeed->setText(CVarnelApp::FormatString(imperial ? "%s (0~124)" : "%s (0~200)", speed));
    m_lblSpeedUnit->setText(imperial ? QStringLiteral("mi/h") : QStringLiteral("km/h"));
    m_lblCalibrationSpeedUnit->setText(imperial ? QStringLiteral("mi/h (0~124)") : QStringLiteral("km/h (0~200)"));
    // The unit is updated last, because the conversions above read it as the unit being left.
    m_nSpeedUnit = unit;
}

void CDlgSetEventDsm::AllowUse(bool allowed)
{
    if (!m_chkUse)
        return;
    // Setting the check from code emits no clicked signal, so OnUseClicked does not run here.
    if (!allowed)
        m_chkUse->setChecked(false);
    m_chkUse->setEnabled(allowed);
}

// This returns false before the page is built.
bool CDlgSetEventDsm::IsUseChecked() const { return m_chkUse && m_chkUse->isChecked(); }

bool CDlgSetEventDsm::IsEventChecked(Event event) const
{
    const QCheckBox* check = m_Rows[event].m_chkEvent;
    // This returns false while the row's check has not been built.
    return check && check->isChecked();
}

void CDlgSetEventDsm::OnUseClicked() { UpdateControls(); }

void CDlgSetEventDsm::OnAutoCalibrationClicked()
{
    // The check is enabled only while Use is checked, so Use needs no test here.
    const bool autoCalibration = m_chkAutoCalibration->isChecked();
    EnableCalibration(autoCalibration);
    m_btnManualDetect->setEnabled(!autoCalibration);
    DrawSeatDiagram();
}

void CDlgSetEventDsm::OnLeftDrive()
{
    // The radio click has already checked the button; the point here is to redraw the seat tiles.
    m_rdoLeftSide->setChecked(true);
    DrawSeatDiagram();
}

void CDlgSetEventDsm::OnRightDrive()
{
    m_rdoRightSide->setChecked(true);
    DrawSeatDiagram();
}

void CDlgSetEventDsm::OnCenterDrive()
{
    m_rdoCenterSide->setChecked(true);
    DrawSeatDiagram();
}

// Opens the head-area dialog.
void CDlgSetEventDsm::OnManualDetect()
{
    // The dialog gets the current area and offsets; only an accepted dialog copies its values
    // back.
    CDlgSetEventDsmHeadArea dlg(window());
    dlg.m_HeadArea = {m_nHeadAreaLeft, m_nHeadAreaTop, m_nHeadAreaRight, m_nHeadAreaBottom};
    dlg.m_nYaw = m_nYawOffset;
    dlg.m_nPitch = m_nPitchOffset;
    if (ui::RunModal(dlg) != QDialog::Accepted)
        return;
    m_nHeadAreaLeft = dlg.m_HeadArea.left;
    m_nHeadAreaTop = dlg.m_HeadArea.top;
    m_nHeadAreaRight = dlg.m_HeadArea.right;
    m_nHeadAreaBottom = dlg.m_HeadArea.bottom;
    m_nYawOffset = dlg.m_nYaw;
    m_nPitchOffset = dlg.m_nPitch;
    // Only the offsets appear on the page; the new area goes into the members for the save.
    ShowOffsets();
}

void CDlgSetEventDsm::OnEnKillfocusSpeedMin()
{
    // The speed is clamped to the current unit's window (0..200 km/h or 0..124 mi/h). The maximum
    // is only reduced to its leading integer, with no clamp.
    assist::ClampEditTo(m_edtSpeedMin, assist::ForUnit(m_nSpeedUnit, kSpeedMetric, kSpeedImperial));
    m_edtSpeedMax->setText(QString::number(LeadingInt(m_edtSpeedMax->text())));
}

void CDlgSetEventDsm::OnEnKillfocusSpeedMax()
{
    // This uses the same window as the minimum, in the unit shown.
    assist::ClampEditTo(m_edtSpeedMax, assist::ForUnit(m_nSpeedUnit, kSpeedMetric, kSpeedImperial));
}

void CDlgSetEventDsm::OnEnKillfocusCalibrationSpeed()
{
    // The calibration speed shares the speed window's bounds.
    assist::ClampEditTo(m_edtCalibrationSpeed, assist::ForUnit(m_nSpeedUnit, kSpeedMetric, kSpeedImperial));
}

void CDlgSetEventDsm::OnEnKillfocusDrowsinessThreshold()
{
    // Thresholds are kept in 1..100, so 0 becomes 1 and 150 becomes 100.
    assist::ClampEditTo(m_Rows[Drowsiness].m_edtThreshold[0], kThreshold);
}

void CDlgSetEventDsm::OnEnKillfocusRightThreshold()
{
    // The distraction edits are indexed right (0), left (1) and down (2).
    assist::ClampEditTo(m_Rows[Distraction].m_edtThreshold[0], kThreshold);
}

void CDlgSetEventDsm::OnEnKillfocusLeftThreshold()
{
    assist::ClampEditTo(m_Rows[Distraction].m_edtThreshold[1], kThreshold);
}

void CDlgSetEventDsm::OnEnKillfocusDownThreshold()
{
    assist::ClampEditTo(m_Rows[Distraction].m_edtThreshold[2], kThreshold);
}

void CDlgSetEventDsm::OnEnKillfocusSmokeThreshold()
{
    // The smoking and phone thresholds use the same 1..100 range as the others.
    assist::ClampEditTo(m_Rows[Smoke].m_edtThreshold[0], kThreshold);
}

void CDlgSetEventDsm::OnEnKillfocusCallingThreshold()
{
    assist::ClampEditTo(m_Rows[Phone].m_edtThreshold[0], kThreshold);
}

void CDlgSetEventDsm::OnEnKillfocusDrowsinessMultiEvent()
{
    // Multiple-event times are kept in 30..300 seconds, so 20 becomes 30 and 400 becomes 300.
    assist::ClampEditTo(m_Rows[Drowsiness].m_edtMultiEvent, kMultiEventTime);
}

void CDlgSetEventDsm::OnEnKillfocusDistractionMultiEvent()
{
    assist::ClampEditTo(m_Rows[Distraction].m_edtMultiEvent, kMultiEventTime);
}
