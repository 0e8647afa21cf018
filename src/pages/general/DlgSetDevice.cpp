/*
 * Runs the device page: camera enables and titles, the power connection type with its ACC voltages
 * and off delay, and the power-off delay, power-off voltage, register interval and wakeup
 * interval. A load reads section DEVICE and one SYSTEM value, then applies the power type, which
 * enables controls and tells the service page. A save writes section DEVICE, including tachograph
 * keys derived from the power type. User changes call the same enabling helpers, and camera clicks
 * make the record and event pages recheck their channels. Loading and saving use the widgets
 * OnInitDialog builds, so it must run first.
 */
#include "pages/general/DlgSetDevice.h"

#include "app/KvEdit.h"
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

// Keys of section DEVICE, in the order the page writes them.
constexpr IntKey kCh0Enable{"CH0_ENABLE", 1};
constexpr TextKey kCh0Title{"CH0_TITLE", "CAM1"};
constexpr IntKey kCh1Enable{"CH1_ENABLE", 1};
constexpr TextKey kCh1Title{"CH1_TITLE", "CAM2"};
constexpr IntKey kPowerType{"POWERTYPE", 5};
// Written only, from the power type.
constexpr IntKey kS1Device{"S1_DEVICE"};
constexpr IntKey kTachoType{"TACHO_TYPE"};
constexpr IntKey kTachoGps{"TACHO_GPS"};
// The five flags are written together: all 1 for OBDll-Data, all 0 for any other type.
constexpr IntKey kTachoFlags[] = {
    {"TACHO_PULSE"}, {"TACHO_RPM"}, {"TACHO_ALARM"}, {"TACHO_RECORD_TEXT"}, {"TACHO_SEND_HEALTH"}};
// Millivolts. Both defaults lie inside the 12 V and 24 V ranges below, so VoltageText can fall
// back on them.
constexpr IntKey kAcc12V{"VACC_IGN_12V", 13000};
constexpr IntKey kAcc24V{"VACC_IGN_24V", 27000};
constexpr IntKey kAccOffDelay{"VACC_IGN_DELAY", 5};
// Delay and intervals are seconds; the default 60 shows as 00:01 in the hour and minute lists.
constexpr IntKey kPowerOffDelay{"POWEROFFDELAY", 60};
constexpr IntKey kWakeupInterval{"WAKEUP_INTERVAL", 0};
constexpr IntKey kRegisterInterval{"REGISTER_INTERVAL", 0};
// Shown here, kept in section SYSTEM and written by the service page.
constexpr IntKey kBatProtectOffVolt{"BAT_PROTECT_OFF_VOLT", 0};

// Power types, as stored in POWERTYPE.
constexpr int kPowerCig = 0;
constexpr int kPowerObd = 5;
constexpr int kPowerObdData = 6;

// Voltage ranges of the three voltage edits, in millivolts.
constexpr int kAcc12VMin = 10000, kAcc12VMax = 18000;
constexpr int kAcc24VMin = 20000, kAcc24VMax = 30000;
// When the power-off voltage edit comes back into use reading 0, it gets 11000, which lies inside
// its range.
constexpr int kPowerOffVoltMin = 10000, kPowerOffVoltMax = 50000, kPowerOffVoltStart = 11000;

constexpr int kTitleChars = 10;
constexpr int kVoltageChars = 5;

QString TwoDigits(int n) { return CVarnelApp::FormatString("%02d", n); }

// "00" to "24" hours.
void FillHours(QComboBox* hours)
{
    hours->clear();
    for (int h = 0; h <= 24; ++h)
        hours->addItem(TwoDigits(h), h);
}

// "00" to "59" minutes, or only "00" when the hours list stands at 24: 24:00 is the longest interval.
void FillMinutes(const QComboBox* hours, QComboBox* minutes)
{
    // Reads the hours item, so the hours must already be selected, as LoadSettings does before
    // filling the minutes.
    const int last = ComboData(hours) == 24 ? 0 : 59;
    minutes->clear();
    for (int m = 0; m <= last; ++m)
        minutes->addItem(TwoDigits(m), m);
}

// Refills the minutes after a change of the hours, keeping the minutes where the list still has them.
void RefillMinutes(const QComboBox* hours, QComboBox* minutes)
{
    // Taken before FillMinutes clears the list and the current choice with it.
    const int kept = ComboData(minutes);
    FillMinutes(hours, minutes);
    SelectComboByData(minutes, kept);
}

int TimeSeconds(const QComboBox* hours, const QComboBox* minutes)
{
    // Both lists hold their numbers as item data, so 01:30 gives (1 * 60 + 30) * 60 = 5400
    // seconds.
    return (ComboData(hours) * 60 + ComboData(minutes)) * 60;
}

// The text a voltage edit saves: its own text when it reads as a number in range, else the default.
QString VoltageText(const CKvEdit* edit, int lo, int hi, const IntKey& key)
{
    // The range is judged on the leading number, but the edit's own text is what gets written: a
    // 12 V edit reading 9000 writes the default 13000, one reading 12000 writes its text.
    const int v = LeadingInt(edit->text());
    return v >= lo && v <= hi ? edit->text() : QString::number(key.def);
}

}  // namespace

CDlgSetDevice::CDlgSetDevice(QWidget* parent) : CKvPage(parent) {}

void CDlgSetDevice::OnInitDialog()
{
    InstallPageKeyFilter(this);
    BuildCameraGroup();
    BuildPowerConnectionGroup();
    BuildPowerOnOffGroup();

    // Camera and power connection groups share the top row with equal stretch; the power on/off
    // group sits below, and the final stretch keeps all three at the top.
    auto* columns = new QHBoxLayout;
    columns->addWidget(m_grpCamera, 1);
    columns->addWidget(m_grpPowerConnection, 1);
    auto* page = new QVBoxLayout(this);
    page->addLayout(columns);
    page->addWidget(m_grpPowerOnOff);
    page->addStretch(1);

    // The lists are filled before any load, since loads select items by their data.
    InitCombos();

    // User actions only: loading a file runs none of these.
    connect(m_chkCam1, &QCheckBox::clicked, this, &CDlgSetDevice::OnCameraClicked);
    connect(m_chkCam2, &QCheckBox::clicked, this, &CDlgSetDevice::OnCameraClicked);
    // activated is sent only for a user's choice, so the selections LoadSettings makes don't reach
    // these handlers; LoadSettings applies the power type itself.
    connect(m_cboPowerType, &QComboBox::activated, this, &CDlgSetDevice::OnPowerTypeChange);
    connect(m_cboPowerOffHours, &QComboBox::activated, this, &CDlgSetDevice::OnPowerOffHoursChange);
    connect(m_cboPowerOffMinutes, &QComboBox::activated, this, &CDlgSetDevice::OnPowerOffMinutesChange);
    connect(m_cboRegisterHours, &QComboBox::activated, this, &CDlgSetDevice::OnRegisterHoursChange);
    connect(m_cboRegisterMinutes, &QComboBox::activated, this, &CDlgSetDevice::OnRegisterMinutesChange);
    connect(m_edtAccOn12V, &CKvEdit::killFocus, this, &CDlgSetDevice::OnAccOn12VKillFocus);
    connect(m_edtAccOn24V, &CKvEdit::killFocus, this, &CDlgSetDevice::OnAccOn24VKillFocus);
    connect(m_edtPowerOffVolt, &CKvEdit::killFocus, this, &CDlgSetDevice::OnPowerOffVoltKillFocus);
}

void CDlgSetDevice::BuildCameraGroup()
{
    m_grpCamera = new QGroupBox(theApp.GetLangText("DEVICE", "CAMERA", "Camera"), this);
    m_chkCam1 = new QCheckBox(QStringLiteral("CAM1"), m_grpCamera);
    m_chkCam2 = new QCheckBox(QStringLiteral("CAM2"), m_grpCamera);
    m_lblCamTitle = new QLabel(theApp.GetLangText("DEVICE", "CAMTITLE", "Camera Title"), m_grpCamera);
    m_edtCam1Title = new CKvEdit(m_grpCamera);
    m_edtCam2Title = new CKvEdit(m_grpCamera);
    auto* camera = new QGridLayout(m_grpCamera);
    camera->addWidget(m_lblCamTitle, 0, 1);
    camera->addWidget(m_chkCam1, 1, 0);
    camera->addWidget(m_edtCam1Title, 1, 1);
    camera->addWidget(m_chkCam2, 2, 0);
    camera->addWidget(m_edtCam2Title, 2, 1);
    // The empty third column and fourth row take the spare space, keeping the checks and titles at
    // the top left.
    camera->setColumnStretch(2, 1);
    camera->setRowStretch(3, 1);
}

void CDlgSetDevice::BuildPowerConnectionGroup()
{
    m_grpPowerConnection = new QGroupBox(theApp.GetLangText("DEVICE", "POWERCONNECTION", "Power Connection"), this);
    QWidget* group = m_grpPowerConnection;
    const QString accOn = theApp.GetLangText("DEVICE", "ACCONVOLT", "ACC On Voltage");
    m_lblPowerType = new QLabel(theApp.GetLangText("DEVICE", "TYPE", "Type"), group);
    m_cboPowerType = new QComboBox(group);
    // The labels carry the same range constants the save and the focus-out handlers use.
    m_lblAccOn12V = new QLabel(RangeLabel(accOn + QStringLiteral(" 12v"), kAcc12VMin, kAcc12VMax), group);
    m_edtAccOn12V = new CKvEdit(group);
    m_lblAccOn24V = new QLabel(RangeLabel(accOn + QStringLiteral(" 24v"), kAcc24VMin, kAcc24VMax), group);
    m_edtAccOn24V = new CKvEdit(group);
    m_lblAccOffDelay = new QLabel(theApp.GetLangText("DEVICE", "ACCOFFDELAY", "ACC Off Judgment Time"), group);
    m_cboAccOffDelay = new QComboBox(group);
    auto* grid = new QGridLayout(group);
    AddRow(grid, 0, m_lblPowerType, {m_cboPowerType});
    AddEditRow(grid, 1, m_lblAccOn12V, m_edtAccOn12V, QStringLiteral("mV"), 7);
    AddEditRow(grid, 2, m_lblAccOn24V, m_edtAccOn24V, QStringLiteral("mV"), 7);
    AddRow(grid, 3, m_lblAccOffDelay, {m_cboAccOffDelay});
}

void CDlgSetDevice::BuildPowerOnOffGroup()
{
    m_grpPowerOnOff = new QGroupBox(theApp.GetLangText("DEVICE", "POWERONOFF", "Power ON/OFF"), this);
    QWidget* group = m_grpPowerOnOff;
    m_lblPowerOffDelay = new QLabel(theApp.GetLangText("DEVICE", "POWEROFFDELAY", "Delayed Power Shutdown"), group);
    m_cboPowerOffHours = new QComboBox(group);
    m_cboPowerOffMinutes = new QComboBox(group);
    m_lblPowerOffVolt = new QLabel(RangeLabel(theApp.GetLangText("SYSTEM", "POWEROFFVOLT", "Power Off Voltage"),
                                              kPowerOffVoltMin, kPowerOffVoltMax),
                                   group);
    m_edtPowerOffVolt = new CKvEdit(group);
    m_lblRegisterInterval = new QLabel(theApp.GetLangText("DEVICE", "REGISTERINTERVAL", "Register Interval"), group);
    m_cboRegisterHours = new QComboBox(group);
    m_cboRegisterMinutes = new QComboBox(group);
    m_lblWakeupInterval = new QLabel(theApp.GetLangText("DEVICE", "WAKEUPDELAY", "Wakeup Interval"), group);
    m_cboWakeupInterval = new QComboBox(group);
    auto* grid = new QGridLayout(group);
    AddRow(grid, 0, m_lblPowerOffDelay,
           {m_cboPowerOffHours, new QLabel(QStringLiteral(":"), group), m_cboPowerOffMinutes});
    AddEditRow(grid, 1, m_lblPowerOffVolt, m_edtPowerOffVolt, QStringLiteral("mV"), 7);
    AddRow(grid, 2, m_lblRegisterInterval,
           {m_cboRegisterHours, new QLabel(QStringLiteral(":"), group), m_cboRegisterMinutes});
    AddRow(grid, 3, m_lblWakeupInterval, {m_cboWakeupInterval});
}

void CDlgSetDevice::InitCombos()
{
    m_cboPowerType->clear();
    // The item texts take a prefix when IsEdition(11, 25) holds; the data values, which the file
    // stores, stay the same.
    const bool orlo = theApp.IsEdition(11, 25);
    const QString prefix = orlo ? QStringLiteral("Orlo-") : QString();
    m_cboPowerType->addItem(prefix + QStringLiteral("Cig-PWR"), kPowerCig);
    // The data values are not in list order (0, 7, 5, 6), so items are always found by their data.
    m_cboPowerType->addItem(prefix + QStringLiteral("3Wire-PWR"), 7);
    m_cboPowerType->addItem(prefix + QStringLiteral("OBD-PWR"), kPowerObd);
    m_cboPowerType->addItem(prefix + QStringLiteral("OBDll-Data"), kPowerObdData);

    m_cboAccOffDelay->clear();
    const QString sec = theApp.GetLangText("ETC", "SEC", "Sec");
    // Items from 5 to 120 seconds carry their count as data, so the default 5 is the first item.
    for (int n = 5; n <= 120; ++n)
        m_cboAccOffDelay->addItem(CVarnelApp::FormatString("%d %s", n, sec), n);

    FillHours(m_cboPowerOffHours);
    FillHours(m_cboRegisterHours);

    m_cboWakeupInterval->clear();
    m_cboWakeupInterval->addItem(theApp.GetLangText("ETC", "OFF", "Off"), 0);
    const QString hours = theApp.GetLangText("ETC", "HOURS", "Hours");
    for (int n = 1; n <= 24; ++n)
        m_cboWakeupInterval->addItem(CVarnelApp::FormatString("%d %s", n, hours), n * 3600);

    // Limits apply to typing; a longer text from a file is shown and saved whole.
    m_edtCam1Title->SetLimitText(kTitleChars);
    m_edtCam2Title->SetLimitText(kTitleChars);
    m_edtAccOn12V->SetLimitText(kVoltageChars);
    m_edtAccOn24V->SetLimitText(kVoltageChars);
    m_edtPowerOffVolt->SetLimitText(kVoltageChars);
    // Only the power-off voltage edit filters to digits; the ACC edits take any text and the save
    // checks the range.
    m_edtPowerOffVolt->m_nFilterMode = CKvEdit::FilterDigits;

    // CAM1 can't be changed: each load checks it and each save writes CH0_ENABLE as 1.
    m_chkCam1->setEnabled(false);
}

void CDlgSetDevice::FillPowerOffMinutes() { FillMinutes(m_cboPowerOffHours, m_cboPowerOffMinutes); }

void CDlgSetDevice::FillRegisterMinutes() { FillMinutes(m_cboRegisterHours, m_cboRegisterMinutes); }

bool CDlgSetDevice::RegisterIntervalSet() const
{
    // True when at least one minute is chosen: 00:00 gives false, 00:01 or 01:00 true.
    return ComboData(m_cboRegisterHours) != 0 || ComboData(m_cboRegisterMinutes) >= 1;
}

void CDlgSetDevice::LoadSettings(const QString& path)
{
    const PageSection device(QStringLiteral("DEVICE"), path);
    // Titles are UTF-8 bytes in the file.
    m_chkCam1->setChecked(true);
    device.LoadUtf8Text(m_edtCam1Title, kCh0Title);
    device.LoadCheck(m_chkCam2, kCh1Enable);
    device.LoadUtf8Text(m_edtCam2Title, kCh1Title);

    // The seconds are split for the lists, 5400 giving hours 1 and minutes 30. The minutes are
    // refilled between the two selections because their list depends on the hour.
    const int powerOffDelay = device.Int(kPowerOffDelay);
    SelectComboByData(m_cboPowerOffHours, powerOffDelay / 3600);
    FillPowerOffMinutes();
    SelectComboByData(m_cboPowerOffMinutes, powerOffDelay % 3600 / 60);
    const int registerInterval = device.Int(kRegisterInterval);
    SelectComboByData(m_cboRegisterHours, registerInterval / 3600);
    FillRegisterMinutes();
    SelectComboByData(m_cboRegisterMinutes, registerInterval % 3600 / 60);
    device.LoadCombo(m_cboWakeupInterval, kWakeupInterval);
    // The power-off voltage is read from section SYSTEM; this page's save never writes it.
    PageSection(QStringLiteral("SYSTEM"), path).LoadNumber(m_edtPowerOffVolt, kBatProtectOffVolt);

    // The power type is applied after the power-off delay and voltage are in place, so the voltage is judged
    // with this file's values and not the previous file's. A value no item carries shows the first item, and
    // the page follows the item shown.
    device.LoadCombo(m_cboPowerType, kPowerType);
    const int powerType = ComboData(m_cboPowerType);
    ApplyPowerType(powerType);
    // The service page is told the power type on each load and on each user change.
    g_pMainDlg->m_pageSystem.m_pageService.SetSpeedSources(powerType);

    // These load after ApplyPowerType, which enables them only for OBD-PWR; a disabled control
    // still shows and saves its loaded value.
    device.LoadNumber(m_edtAccOn12V, kAcc12V);
    device.LoadNumber(m_edtAccOn24V, kAcc24V);
    device.LoadCombo(m_cboAccOffDelay, kAccOffDelay);
}

void CDlgSetDevice::SaveSettings(const QString& path)
{
    const PageSection device(QStringLiteral("DEVICE"), path);
    device.WriteInt(kCh0Enable, 1);
    device.SaveUtf8Text(kCh0Title, m_edtCam1Title);
    device.SaveCheck(kCh1Enable, m_chkCam2);
    device.SaveUtf8Text(kCh1Title, m_edtCam2Title);

    const int powerType = ComboData(m_cboPowerType);
    // Only item data is written, so a loaded value that no item carried is saved as the first
    // item's data, 0.
    device.WriteInt(kPowerType, powerType);
    // The tachograph keys follow the power type: only "OBDll-Data" reads the vehicle's data.
    const bool obdData = powerType == kPowerObdData;
    // OBDll-Data writes 2 and 14; any other type writes 0 to both. TACHO_GPS is always 0.
    device.WriteInt(kS1Device, obdData ? 2 : 0);
    device.WriteInt(kTachoType, obdData ? 14 : 0);
    device.WriteInt(kTachoGps, 0);
    for (const IntKey& key : kTachoFlags)
        device.WriteInt(key, obdData ? 1 : 0);

    device.WriteText(kAcc12V, VoltageText(m_edtAccOn12V, kAcc12VMin, kAcc12VMax, kAcc12V));
    device.WriteText(kAcc24V, VoltageText(m_edtAccOn24V, kAcc24VMin, kAcc24VMax, kAcc24V));
    device.SaveCombo(kAccOffDelay, m_cboAccOffDelay);

    // A power-off delay of 00:00 is stored as one second, never as 0.
    const int powerOffDelay = TimeSeconds(m_cboPowerOffHours, m_cboPowerOffMinutes);
    device.WriteInt(kPowerOffDelay, powerOffDelay == 0 ? 1 : powerOffDelay);
    device.SaveCombo(kWakeupInterval, m_cboWakeupInterval);
    // Unlike the power-off delay, a register interval of 00:00 is written as 0.
    device.WriteInt(kRegisterInterval, TimeSeconds(m_cboRegisterHours, m_cboRegisterMinutes));
}

bool CDlgSetDevice::IsCameraOn(int channel) const
{
    // Channel 0 is CAM1, any other value CAM2. Before OnInitDialog builds the checks, the null
    // test makes this report the camera off.
    const QCheckBox* check = channel == 0 ? m_chkCam1 : m_chkCam2;
    return check && check->isChecked();
}

// Empty before the edit exists; otherwise the text shown, which UpdatePowerOffVoltage may have set
// to 0 or 11000.
QString CDlgSetDevice::PowerOffVoltText() const { return m_edtPowerOffVolt ? m_edtPowerOffVolt->text() : QString(); }

void CDlgSetDevice::ApplyPowerType(int powerType)
{
    // ACC voltages and the ACC off delay apply only to OBD-PWR; every type but Cig-PWR uses the
    // timed lists.
    const bool accOn = powerType == kPowerObd;
    m_edtAccOn12V->setEnabled(accOn);
    m_edtAccOn24V->setEnabled(accOn);
    m_cboAccOffDelay->setEnabled(accOn);

    const bool timed = powerType != kPowerCig;
    for (QComboBox* list : {m_cboPowerOffHours, m_cboPowerOffMinutes, m_cboRegisterHours, m_cboRegisterMinutes})
        list->setEnabled(timed);
    // The wakeup list needs both a timed type and a register interval of at least one minute.
    m_cboWakeupInterval->setEnabled(timed && RegisterIntervalSet());

    // Comes last because the voltage's state depends on the type and on the power-off time.
    UpdatePowerOffVoltage();
}

void CDlgSetDevice::UpdatePowerOffVoltage()
{
    // For example Cig-PWR at 01:00, or OBD-PWR at 00:00, disables the edit and shows 0.
    const bool unused = ComboData(m_cboPowerType) == kPowerCig
                        || (ComboData(m_cboPowerOffHours) <= 0 && ComboData(m_cboPowerOffMinutes) <= 0);
    if (unused) {
        m_edtPowerOffVolt->setEnabled(false);
        m_edtPowerOffVolt->setText(QStringLiteral("0"));
        return;
    }
    m_edtPowerOffVolt->setEnabled(true);
    // Back in use, a 0 becomes 11000; any other value is kept, even one out of range.
    if (LeadingInt(m_edtPowerOffVolt->text()) == 0)
        m_edtPowerOffVolt->setText(QString::number(kPowerOffVoltStart));
}

void CDlgSetDevice::OnCameraClicked()
{
    // The record page rechecks its channels first, then the event page its controls, whose record
    // checks follow IsCameraOn.
    g_pMainDlg->m_pageRecord.UpdateChannels();
    g_pMainDlg->m_pageEvent.UpdateControls();
}

void CDlgSetDevice::OnPowerTypeChange()
{
    const int powerType = ComboData(m_cboPowerType);
    ApplyPowerType(powerType);
    // The same steps a load takes: controls follow the type, then the service page is told.
    g_pMainDlg->m_pageSystem.m_pageService.SetSpeedSources(powerType);
}

void CDlgSetDevice::OnPowerOffHoursChange()
{
    // The minutes are refilled before the voltage is judged, so a change to 24 hours leaves only
    // 00 in the minutes list.
    RefillMinutes(m_cboPowerOffHours, m_cboPowerOffMinutes);
    UpdatePowerOffVoltage();
}

void CDlgSetDevice::OnPowerOffMinutesChange() { UpdatePowerOffVoltage(); }

void CDlgSetDevice::OnRegisterHoursChange()
{
    RefillMinutes(m_cboRegisterHours, m_cboRegisterMinutes);
    // These lists can be chosen only while enabled, which ApplyPowerType allows for every type but
    // Cig-PWR, so the type is not checked again.
    m_cboWakeupInterval->setEnabled(RegisterIntervalSet());
}

void CDlgSetDevice::OnRegisterMinutesChange() { m_cboWakeupInterval->setEnabled(RegisterIntervalSet()); }

void CDlgSetDevice::OnAccOn12VKillFocus() { ClampEdit(m_edtAccOn12V, kAcc12VMin, kAcc12VMax); }

void CDlgSetDevice::OnAccOn24VKillFocus() { ClampEdit(m_edtAccOn24V, kAcc24VMin, kAcc24VMax); }

// Uses the same 10000 to 50000 mV range the label shows.
void CDlgSetDevice::OnPowerOffVoltKillFocus() { ClampEdit(m_edtPowerOffVolt, kPowerOffVoltMin, kPowerOffVoltMax); }
