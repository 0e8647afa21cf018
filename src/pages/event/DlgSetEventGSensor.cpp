/*
 * Builds and runs the G-Sensor page: the event channel row, an auto-adjust check, and a
 * sensitivity group with pre-set level lists on the left and custom threshold and frequency edits
 * on the right. OnInitDialog builds every widget, and the other methods dereference them without
 * checks, except UpdateControls and AllowSound. LoadSettings reads section EVENT into the controls
 * and then sets their enablement itself, because a load runs none of the click handlers.
 * SaveSettings writes the controls back, and SaveEdits replaces any out-of-range number in both
 * the file and the edit. The Pre-set and Custom radios are kept opposite by their handlers, and
 * each mode change goes through UpdateModeControls.
 */
#include "pages/event/DlgSetEventGSensor.h"

#include "app/KvEdit.h"
#include "app/VarnelApp.h"
#include "pages/PageRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// Keys of section EVENT, in the order the page writes them.
constexpr EventRowKeys kGSensorRow{
    {"GSENSOR_RECCH", 1}, {"GSENSOR_MASKCH", 0}, {"GSENSOR_SOUND", 0}, {"GSENSOR_AUDIO_MASKCH", 0}};
// Any nonzero value loads as Custom; a save writes the Custom radio's state.
constexpr IntKey kGsCustom{"GSCUSTOM", 1};
// Worked example: the default 11 loads as simple mode checked (11 & 1) and overall level 5 (11 >>
// 1).
constexpr IntKey kAccSen{"ACCSEN", 11};  // overall level x 2 + the simple-mode bit
// One pre-set level per kind of event, in the order impact, acceleration/braking, turning,
// matching the three combos loaded and saved below.
constexpr IntKey kAccSenAxis[3] = {{"ACCSENX", 5}, {"ACCSENY", 5}, {"ACCSENZ", 5}};
constexpr IntKey kHighImpactOnly{"GS_HIGHIMPACT_ONLY", 0};
constexpr IntKey kGsSpeed{"GSSPEED", 1};
// Decides whether the Z threshold and frequency edits are enabled in custom mode, whether the Z
// ECall edit is enabled, and which Z replacement a save uses.
constexpr IntKey kZAxisUse{"Z_AXIS_USE", 0};
constexpr IntKey kThreshold[3] = {{"THRESHOLD_X", 950}, {"THRESHOLD_Y", 950}, {"THRESHOLD_Z", 2000}};
constexpr IntKey kHz[3] = {{"HZ_X", 3}, {"HZ_Y", 3}, {"HZ_Z", 20}};
constexpr IntKey kHarshAccBrkThreshold{"HARSHACCBRK_THRESHOLD_X", 450};
constexpr IntKey kHarshAccBrkHz{"HARSHACCBRK_HZ_X", 10};
constexpr IntKey kHarshTurnThreshold{"HARSHTURN_THRESHOLD_Y", 350};
constexpr IntKey kHarshTurnHz{"HARSHTURN_HZ_Y", 15};
// Held as text: they load through LoadText but save through SaveThreshold like the numeric
// thresholds.
constexpr TextKey kECall[3] = {
    {"GSENSOR_T_ECALL_X", "3900"}, {"GSENSOR_T_ECALL_Y", "3900"}, {"GSENSOR_T_ECALL_Z", "3900"}};

// What a save writes in place of a value out of range (the edit then shows it too).
constexpr int kMaxThreshold = 4000;
// Thresholds get only the upper bound 4000; a frequency must lie in 1..20 inclusive.
constexpr int kMinHz = 1, kMaxHz = 20;
// Per axis X, Y, Z; the Z value 4000 applies only while the Z Axis check is off.
constexpr int kThresholdReplacement[3] = {600, 600, 4000};
constexpr int kThresholdZReplacementZOn = 700;
constexpr int kHzReplacement[3] = {4, 7, 10};
constexpr int kHarshAccBrkThresholdReplacement = 190;
constexpr int kHarshAccBrkHzReplacement = 10;
constexpr int kHarshTurnThresholdReplacement = 190;
constexpr int kHarshTurnHzReplacement = 15;
constexpr int kECallReplacement = 0;

// Four digits hold the largest threshold, 4000, and two digits hold the largest frequency, 20.
constexpr int kThresholdChars = 4;
constexpr int kHzChars = 2;
constexpr const char* kAxisNames[3] = {"X", "Y", "Z"};

// Creates a digits-only edit that accepts at most `chars` characters.
CKvEdit* NumberEdit(QWidget* parent, int chars)
{
    auto* edit = new CKvEdit(parent);
    edit->m_nFilterMode = CKvEdit::FilterDigits;
    edit->SetLimitText(chars);
    SetEditChars(edit, chars + 1);
    return edit;
}

// The unit labels of threshold and frequency edits; each follows the edits it stands for.
QLabel* ThresholdUnit(QWidget* parent, const QList<QWidget*>& edits)
{
    auto* unit = new QLabel(theApp.GetLangText("EVENT", "TRHESHOLD", "mG (0~4000)"), parent);
    FollowEnabled(unit, edits);
    return unit;
}

QLabel* HzUnit(QWidget* parent, const QList<QWidget*>& edits)
{
    auto* unit = new QLabel(theApp.GetLangText("EVENT", "HZ", "Hz (1~20)"), parent);
    FollowEnabled(unit, edits);
    return unit;
}

// Writes the edit's text when its number lies in [lo, hi]; otherwise the edit is given `replacement`,
// which is written instead.
void SaveLimited(const PageSection& event, KeyName key, QLineEdit* edit, int lo, int hi, int replacement)
{
    const int value = LeadingInt(edit->text());
    if (value < lo || value > hi)
        edit->setText(QString::number(replacement));
    event.WriteText(key, edit->text());
}

void SaveThreshold(const PageSection& event, KeyName key, QLineEdit* edit, int replacement)
{
    // With the lower bound at the smallest int, only values above kMaxThreshold are replaced.
    SaveLimited(event, key, edit, std::numeric_limits<int>::min(), kMaxThreshold, replacement);
}

void SaveHz(const PageSection& event, KeyName key, QLineEdit* edit, int replacement)
{
    SaveLimited(event, key, edit, kMinHz, kMaxHz, replacement);
}

}  // namespace

CDlgSetEventGSensor::CDlgSetEventGSensor(QWidget* parent) : CKvPage(parent) {}

void CDlgSetEventGSensor::OnInitDialog()
{
    // The order matters: FillLists needs the combos from BuildSensitivityGroup, and the
    // connections need every widget to exist.
    InstallPageKeyFilter(this);
    BuildEventGroup();
    m_chkAutoAdjust =
        new QCheckBox(theApp.GetLangText("EVENT", "AUTOADJUST", "Auto adjust G-Sensor to vehicle speed"), this);
    BuildSensitivityGroup();

    auto* page = new QVBoxLayout(this);
    page->addWidget(m_grpGSensor);
    page->addWidget(m_chkAutoAdjust);
    page->addWidget(m_grpSensitivity);
    page->addStretch(1);

    FillLists();

    // User actions only: loading a file runs none of these.
    connect(m_radPreset, &QRadioButton::clicked, this, &CDlgSetEventGSensor::OnPresetClicked);
    connect(m_radCustom, &QRadioButton::clicked, this, &CDlgSetEventGSensor::OnCustomClicked);
    connect(m_chkSimpleMode, &QCheckBox::clicked, this, &CDlgSetEventGSensor::OnSimpleModeClicked);
    connect(m_chkHighImpactOnly, &QCheckBox::clicked, this, &CDlgSetEventGSensor::OnHighImpactOnlyClicked);
    connect(m_chkZAxis, &QCheckBox::clicked, this, &CDlgSetEventGSensor::OnZAxisClicked);
}

void CDlgSetEventGSensor::BuildEventGroup()
{
    m_grpGSensor = new QGroupBox(theApp.GetLangText("EVENT", "GSENSOR", "G-Sensor"), this);
    auto* grid = new QGridLayout(m_grpGSensor);
    // The channel row fills this grid; column 6 takes the spare width.
    m_rowEvent.Build(m_grpGSensor, grid);
    grid->setColumnStretch(6, 1);
}

void CDlgSetEventGSensor::BuildSensitivityGroup()
{
    m_grpSensitivity = new QGroupBox(theApp.GetLangText("EVENT", "SMARTSENSOR", "G-Sensor Sensitivity"), this);
    QWidget* group = m_grpSensitivity;
    // The two radios are managed by their handlers, not by Qt's exclusive groups.
    m_radPreset = new QRadioButton(theApp.GetLangText("EVENT", "PRESET", "Pre-set"), group);
    m_radCustom = new QRadioButton(theApp.GetLangText("EVENT", "CUSTOM", "Custom"), group);
    // With auto-exclusive off, clicking the checked radio would uncheck it; OnPresetClicked and
    // OnCustomClicked check it again.
    m_radPreset->setAutoExclusive(false);
    m_radCustom->setAutoExclusive(false);
    m_chkSimpleMode = new QCheckBox(theApp.GetLangText("EVENT", "SIMPLEMODE", "Simple Setting Mode"), group);
    m_lblSensitivity = new QLabel(theApp.GetLangText("EVENT", "SENSITIVITY", "Sensitivity"), group);
    m_cboSensitivity = new QComboBox(group);
    m_lblImpact = new QLabel(theApp.GetLangText("EVENT", "IMPACT", "Impact"), group);
    m_cboImpact = new QComboBox(group);
    m_lblAccBrk = new QLabel(theApp.GetLangText("EVENT", "ACCBRK", "ACCEL/Brake"), group);
    m_cboAccBrk = new QComboBox(group);
    m_lblTurn = new QLabel(theApp.GetLangText("EVENT", "TURN", "Turning"), group);
    m_cboTurn = new QComboBox(group);

    auto* preset = new QGridLayout;
    preset->addWidget(m_radPreset, 0, 0, 1, 2);
    preset->addWidget(m_chkSimpleMode, 1, 0, 1, 2);
    AddRow(preset, 2, m_lblSensitivity, {m_cboSensitivity});
    AddRow(preset, 3, m_lblImpact, {m_cboImpact});
    AddRow(preset, 4, m_lblAccBrk, {m_cboAccBrk});
    AddRow(preset, 5, m_lblTurn, {m_cboTurn});
    preset->setRowStretch(6, 1);

    // These three must run after m_grpSensitivity is set, because they parent their groups to it.
    BuildHighImpactGroup();
    BuildHarshGroups();
    BuildECallGroup();
    m_chkHighImpactOnly =
        new QCheckBox(theApp.GetLangText("EVENT", "HIGHIMPACTONLY", "Trigger high impact events only"), group);
    m_chkZAxis = new QCheckBox(theApp.GetLangText("EVENT", "ZON", "Z Axis on"), group);

    auto* custom = new QGridLayout;
    custom->addWidget(m_radCustom, 0, 0, 1, 2);
    // High Impact spans rows 1 and 2 of column 0, beside the two harsh groups stacked in column 1.
    custom->addWidget(m_grpHighImpact, 1, 0, 2, 1);
    custom->addWidget(m_grpHarshAccBrk, 1, 1);
    custom->addWidget(m_grpHarshTurn, 2, 1);
    custom->addWidget(m_grpECall, 3, 0, 1, 2);
    custom->addLayout(PackedRow({m_chkHighImpactOnly, m_chkZAxis}), 4, 0, 1, 2);

    auto* columns = new QHBoxLayout(group);
    columns->addLayout(preset);
    columns->addSpacing(16);
    columns->addLayout(custom, 1);
}

void CDlgSetEventGSensor::BuildHighImpactGroup()
{
    m_grpHighImpact = new QGroupBox(theApp.GetLangText("EVENT", "HIGHIMPACT", "High Impact"), m_grpSensitivity);
    QWidget* group = m_grpHighImpact;
    auto* grid = new QGridLayout(group);
    // Row 0 holds the unit headers, so the axes take rows 1 to 3 and row 4 takes the spare height.
    for (int axis = 0; axis < 3; ++axis) {
        m_edtThreshold[axis] = NumberEdit(group, kThresholdChars);
        m_edtHz[axis] = NumberEdit(group, kHzChars);
        auto* name = new QLabel(QString::fromLatin1(kAxisNames[axis]), group);
        grid->addWidget(name, axis + 1, 0);
        grid->addWidget(m_edtThreshold[axis], axis + 1, 1);
        grid->addWidget(m_edtHz[axis], axis + 1, 2);
        // The axis name is tied to both of its edits.
        FollowEnabled(name, {m_edtThreshold[axis], m_edtHz[axis]});
    }
    grid->addWidget(ThresholdUnit(group, {m_edtThreshold[0], m_edtThreshold[1], m_edtThreshold[2]}), 0, 1);
    grid->addWidget(HzUnit(group, {m_edtHz[0], m_edtHz[1], m_edtHz[2]}), 0, 2);
    grid->setRowStretch(4, 1);
}

void CDlgSetEventGSensor::BuildHarshGroups()
{
    m_grpHarshAccBrk = new QGroupBox(theApp.GetLangText("EVENT", "HARSHACCBRK", "Harsh ACCEL/Brake"), m_grpSensitivity);
    m_edtHarshAccBrkThreshold = NumberEdit(m_grpHarshAccBrk, kThresholdChars);
    m_edtHarshAccBrkHz = NumberEdit(m_grpHarshAccBrk, kHzChars);
    auto* accBrk = new QGridLayout(m_grpHarshAccBrk);
    // Each harsh group has a threshold row and a frequency row, each with its own unit label.
    accBrk->addLayout(
        PackedRow({m_edtHarshAccBrkThreshold, ThresholdUnit(m_grpHarshAccBrk, {m_edtHarshAccBrkThreshold})}), 0, 0);
    accBrk->addLayout(PackedRow({m_edtHarshAccBrkHz, HzUnit(m_grpHarshAccBrk, {m_edtHarshAccBrkHz})}), 1, 0);

    m_grpHarshTurn = new QGroupBox(theApp.GetLangText("EVENT", "HARSHTURN", "Harsh Turning"), m_grpSensitivity);
    m_edtHarshTurnThreshold = NumberEdit(m_grpHarshTurn, kThresholdChars);
    m_edtHarshTurnHz = NumberEdit(m_grpHarshTurn, kHzChars);
    auto* turn = new QGridLayout(m_grpHarshTurn);
    turn->addLayout(PackedRow({m_edtHarshTurnThreshold, ThresholdUnit(m_grpHarshTurn, {m_edtHarshTurnThreshold})}), 0,
                    0);
    turn->addLayout(PackedRow({m_edtHarshTurnHz, HzUnit(m_grpHarshTurn, {m_edtHarshTurnHz})}), 1, 0);
}

void CDlgSetEventGSensor::BuildECallGroup()
{
    m_grpECall = new QGroupBox(theApp.GetLangText("EVENT", "ECALLTRIGGER", "ECall Trigger"), m_grpSensitivity);
    QWidget* group = m_grpECall;
    auto* row = new QHBoxLayout(group);
    // One row holds X, Y and Z, with a single unit label after them; ECall has no frequency.
    for (int axis = 0; axis < 3; ++axis) {
        m_edtECall[axis] = NumberEdit(group, kThresholdChars);
        auto* name = new QLabel(QString::fromLatin1(kAxisNames[axis]), group);
        row->addWidget(name);
        row->addWidget(m_edtECall[axis]);
        FollowEnabled(name, {m_edtECall[axis]});
    }
    row->addWidget(ThresholdUnit(group, {m_edtECall[0], m_edtECall[1], m_edtECall[2]}));
    row->addStretch(1);
}

void CDlgSetEventGSensor::FillLists()
{
    // Each list holds levels 1 to 9 with item data equal to the level, and only the ends carry Low
    // and High. The data, not the text, is what SelectComboByData and ComboData use.
    const QString low = CVarnelApp::FormatString("1 (%s)", theApp.GetLangText("EVENT", "LOW", "Low"));
    const QString high = CVarnelApp::FormatString("9 (%s)", theApp.GetLangText("EVENT", "HIGH", "High"));
    for (QComboBox* list : {m_cboSensitivity, m_cboImpact, m_cboAccBrk, m_cboTurn}) {
        // Clearing first keeps a second call from doubling the items.
        list->clear();
        list->addItem(low, 1);
        for (int level = 2; level <= 8; ++level)
            list->addItem(QString::number(level), level);
        list->addItem(high, 9);
    }
}

void CDlgSetEventGSensor::LoadSettings(const QString& path)
{
    const PageSection event(QStringLiteral("EVENT"), path);
    m_rowEvent.Load(event, kGSensorRow);
    // SelectComboByData gets the level without the simple-mode bit; for example, 19 checks simple
    // mode and selects level 9.
    const int accSen = event.Int(kAccSen);
    m_chkSimpleMode->setChecked(accSen & 1);
    SelectComboByData(m_cboSensitivity, accSen >> 1);
    event.LoadCombo(m_cboImpact, kAccSenAxis[0]);
    event.LoadCombo(m_cboAccBrk, kAccSenAxis[1]);
    event.LoadCombo(m_cboTurn, kAccSenAxis[2]);
    event.LoadCheck(m_chkAutoAdjust, kGsSpeed);
    // Only the stored value decides the mode; both radios are set so exactly one is checked.
    const bool custom = event.Int(kGsCustom) != 0;
    m_radCustom->setChecked(custom);
    m_radPreset->setChecked(!custom);
    event.LoadCheck(m_chkZAxis, kZAxisUse);
    event.LoadCheck(m_chkHighImpactOnly, kHighImpactOnly);
    for (int axis = 0; axis < 3; ++axis)
        event.LoadNumber(m_edtThreshold[axis], kThreshold[axis]);
    for (int axis = 0; axis < 3; ++axis)
        event.LoadNumber(m_edtHz[axis], kHz[axis]);
    event.LoadNumber(m_edtHarshAccBrkThreshold, kHarshAccBrkThreshold);
    event.LoadNumber(m_edtHarshAccBrkHz, kHarshAccBrkHz);
    event.LoadNumber(m_edtHarshTurnThreshold, kHarshTurnThreshold);
    event.LoadNumber(m_edtHarshTurnHz, kHarshTurnHz);
    for (int axis = 0; axis < 3; ++axis)
        event.LoadText(m_edtECall[axis], kECall[axis]);

    UpdateControls();
    EnableLevelLists();
    UpdateModeControls(m_radCustom->isChecked());
}

void CDlgSetEventGSensor::SaveSettings(const QString& path)
{
    const PageSection event(QStringLiteral("EVENT"), path);
    m_rowEvent.Save(event, kGSensorRow);
    event.SaveCheck(kGsCustom, m_radCustom);
    // Inverse of the load: level 7 with simple mode off writes 14, and with it on writes 15.
    event.WriteInt(kAccSen, 2 * ComboData(m_cboSensitivity) + int(m_chkSimpleMode->isChecked()));
    event.SaveCombo(kAccSenAxis[0], m_cboImpact);
    event.SaveCombo(kAccSenAxis[1], m_cboAccBrk);
    event.SaveCombo(kAccSenAxis[2], m_cboTurn);
    event.SaveCheck(kHighImpactOnly, m_chkHighImpactOnly);
    event.SaveCheck(kGsSpeed, m_chkAutoAdjust);
    event.SaveCheck(kZAxisUse, m_chkZAxis);
    // This runs last and may rewrite edit texts with replacements.
    SaveEdits(event);
}

// Every threshold and frequency is written, enabled or not; a value out of range is replaced.
void CDlgSetEventGSensor::SaveEdits(const PageSection& event)
{
    for (int axis = 0; axis < 3; ++axis) {
        // Z's replacement depends on the Z Axis check. For example, THRESHOLD_Z text 4500 saves as
        // 700 with Z on and as 4000 with Z off.
        int thresholdReplacement = kThresholdReplacement[axis];
        if (axis == 2 && m_chkZAxis->isChecked())
            thresholdReplacement = kThresholdZReplacementZOn;
        SaveThreshold(event, kThreshold[axis], m_edtThreshold[axis], thresholdReplacement);
        SaveHz(event, kHz[axis], m_edtHz[axis], kHzReplacement[axis]);
    }
    SaveThreshold(event, kHarshAccBrkThreshold, m_edtHarshAccBrkThreshold, kHarshAccBrkThresholdReplacement);
    SaveHz(event, kHarshAccBrkHz, m_edtHarshAccBrkHz, kHarshAccBrkHzReplacement);
    SaveThreshold(event, kHarshTurnThreshold, m_edtHarshTurnThreshold, kHarshTurnThresholdReplacement);
    SaveHz(event, kHarshTurnHz, m_edtHarshTurnHz, kHarshTurnHzReplacement);
    for (int axis = 0; axis < 3; ++axis)
        SaveThreshold(event, kECall[axis], m_edtECall[axis], kECallReplacement);
}

void CDlgSetEventGSensor::UpdateControls()
{
    // Called from other pages possibly before OnInitDialog has built the row.
    if (!m_grpGSensor)
        return;
    m_rowEvent.UpdateRecordChannels(g_pMainDlg->m_pageRecord.RecordsEvents());
}

void CDlgSetEventGSensor::AllowSound(bool allowed)
{
    if (m_rowEvent.m_chkSound)
        m_rowEvent.m_chkSound->setEnabled(allowed);
}

void CDlgSetEventGSensor::UpdateModeControls(bool custom)
{
    for (int axis = 0; axis < 3; ++axis) {
        m_edtThreshold[axis]->setEnabled(custom);
        m_edtHz[axis]->setEnabled(custom);
    }
    m_chkHighImpactOnly->setEnabled(custom);
    // Harsh edits need both custom mode and High Impact Only unchecked.
    SetHarshEnabled(custom && !m_chkHighImpactOnly->isChecked());
    m_chkSimpleMode->setEnabled(!custom);
    // In pre-set mode all four lists are enabled here, and then EnableLevelLists narrows them.
    for (QComboBox* list : {m_cboSensitivity, m_cboImpact, m_cboAccBrk, m_cboTurn})
        list->setEnabled(!custom);
    const bool zAxis = m_chkZAxis->isChecked();
    if (custom) {
        m_edtThreshold[2]->setEnabled(zAxis);
        m_edtHz[2]->setEnabled(zAxis);
    } else {
        EnableLevelLists();
    }
    // The Z ECall edit follows the Z Axis check in both modes; the X and Y ECall edits are never
    // changed here.
    m_edtECall[2]->setEnabled(zAxis);
}

// Simple mode sets one overall level; otherwise each kind of event has its own.
void CDlgSetEventGSensor::EnableLevelLists()
{
    // Either the overall list or the three per-kind lists are enabled, never both.
    const bool simple = m_chkSimpleMode->isChecked();
    m_cboSensitivity->setEnabled(simple);
    for (QComboBox* list : {m_cboImpact, m_cboAccBrk, m_cboTurn})
        list->setEnabled(!simple);
}

void CDlgSetEventGSensor::SetHarshEnabled(bool enabled)
{
    for (CKvEdit* edit : {m_edtHarshAccBrkThreshold, m_edtHarshAccBrkHz, m_edtHarshTurnThreshold, m_edtHarshTurnHz})
        edit->setEnabled(enabled);
}

void CDlgSetEventGSensor::OnPresetClicked()
{
    m_radCustom->setChecked(false);
    m_radPreset->setChecked(true);
    UpdateModeControls(false);
}

void CDlgSetEventGSensor::OnCustomClicked()
{
    m_radPreset->setChecked(false);
    m_radCustom->setChecked(true);
    UpdateModeControls(true);
}

// Either way the check goes, the three kinds of event take the overall level.
void CDlgSetEventGSensor::OnSimpleModeClicked()
{
    EnableLevelLists();
    // For example, with the overall level at 7, impact, acceleration/braking and turning all
    // select 7.
    const int level = ComboData(m_cboSensitivity);
    for (QComboBox* list : {m_cboImpact, m_cboAccBrk, m_cboTurn})
        SelectComboByData(list, level);
}

void CDlgSetEventGSensor::OnHighImpactOnlyClicked()
{
    // In pre-set mode the harsh edits stay disabled whatever this check says.
    if (m_radCustom->isChecked())
        SetHarshEnabled(!m_chkHighImpactOnly->isChecked());
}

void CDlgSetEventGSensor::OnZAxisClicked()
{
    const bool zAxis = m_chkZAxis->isChecked();
    // In pre-set mode the Z threshold and frequency edits stay disabled; only the ECall Z edit
    // follows the check there.
    if (m_radCustom->isChecked()) {
        m_edtThreshold[2]->setEnabled(zAxis);
        m_edtHz[2]->setEnabled(zAxis);
    }
    m_edtECall[2]->setEnabled(zAxis);
}
