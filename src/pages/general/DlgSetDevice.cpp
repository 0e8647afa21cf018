#include "pages/general/DlgSetDevice.h"

#include "app/KvEdit.h"
#include "app/VarnelApp.h"
#include "app/VarnelDlg.h"
#include "platform/ProfileFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using platform::ProfileGetInt;
using platform::ProfileWriteString;

namespace {

const QString kDevice = QStringLiteral("DEVICE");

// Power types, as stored in POWERTYPE.
constexpr int kPowerCig = 0;
constexpr int kPowerObd = 5;
constexpr int kPowerObdData = 6;

// Voltage ranges of the three voltage edits, in millivolts.
constexpr int kAcc12VMin = 10000, kAcc12VMax = 18000, kAcc12VDefault = 13000;
constexpr int kAcc24VMin = 20000, kAcc24VMax = 30000, kAcc24VDefault = 27000;
constexpr int kPowerOffVoltMin = 10000, kPowerOffVoltMax = 50000, kPowerOffVoltStart = 11000;

constexpr int kTitleChars = 10;
constexpr int kVoltageChars = 5;

void WriteInt(const QString& key, int value, const QString& path)
{
    ProfileWriteString(kDevice, key, QString::number(value), path);
}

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
    const int last = ComboData(hours) == 24 ? 0 : 59;
    minutes->clear();
    for (int m = 0; m <= last; ++m)
        minutes->addItem(TwoDigits(m), m);
}

// Selects the hours and minutes of a time stored in seconds.
void SelectTime(QComboBox* hours, QComboBox* minutes, int seconds)
{
    SelectComboByData(hours, seconds / 3600);
    FillMinutes(hours, minutes);
    SelectComboByData(minutes, (seconds % 3600) / 60);
}

// Refills the minutes after a change of the hours, keeping the minutes where the list still has them.
void RefillMinutes(const QComboBox* hours, QComboBox* minutes)
{
    const int kept = ComboData(minutes);
    FillMinutes(hours, minutes);
    SelectComboByData(minutes, kept);
}

int TimeSeconds(const QComboBox* hours, const QComboBox* minutes)
{
    return (ComboData(hours) * 60 + ComboData(minutes)) * 60;
}

// Pulls the number an edit shows into [lo, hi]; a text that is not a number becomes `lo`.
void ClampEdit(CKvEdit* edit, int lo, int hi)
{
    edit->setText(QString::number(std::clamp(LeadingInt(edit->text()), lo, hi)));
}

// The text a voltage edit saves: its own text when it reads as a number in range, else the default.
QString VoltageText(const CKvEdit* edit, int lo, int hi, int def)
{
    const int v = LeadingInt(edit->text());
    return v >= lo && v <= hi ? edit->text() : QString::number(def);
}

}  // namespace

CDlgSetDevice::CDlgSetDevice(QWidget* parent) : CKvPage(parent) {}

void CDlgSetDevice::OnInitDialog()
{
    InstallPageKeyFilter(this);

    // Camera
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
    camera->setColumnStretch(2, 1);
    camera->setRowStretch(3, 1);

    // Power connection
    m_grpPowerConnection = new QGroupBox(theApp.GetLangText("DEVICE", "POWERCONNECTION", "Power Connection"), this);
    const QString accOn = theApp.GetLangText("DEVICE", "ACCONVOLT", "ACC On Voltage");
    m_lblPowerType = new QLabel(theApp.GetLangText("DEVICE", "TYPE", "Type"), m_grpPowerConnection);
    m_cboPowerType = new QComboBox(m_grpPowerConnection);
    m_lblAccOn12V = new QLabel(CVarnelApp::FormatString("%s 12v (10000~18000)", accOn), m_grpPowerConnection);
    m_edtAccOn12V = new CKvEdit(m_grpPowerConnection);
    m_lblAccOn24V = new QLabel(CVarnelApp::FormatString("%s 24v (20000~30000)", accOn), m_grpPowerConnection);
    m_edtAccOn24V = new CKvEdit(m_grpPowerConnection);
    m_lblAccOffDelay =
        new QLabel(theApp.GetLangText("DEVICE", "ACCOFFDELAY", "ACC Off Judgment Time"), m_grpPowerConnection);
    m_cboAccOffDelay = new QComboBox(m_grpPowerConnection);
    auto* connection = new QGridLayout(m_grpPowerConnection);
    connection->addWidget(m_lblPowerType, 0, 0);
    connection->addLayout(PackedRow({m_cboPowerType}), 0, 1);
    connection->addWidget(m_lblAccOn12V, 1, 0);
    connection->addLayout(PackedRow({m_edtAccOn12V, new QLabel(QStringLiteral("mV"), m_grpPowerConnection)}), 1, 1);
    connection->addWidget(m_lblAccOn24V, 2, 0);
    connection->addLayout(PackedRow({m_edtAccOn24V, new QLabel(QStringLiteral("mV"), m_grpPowerConnection)}), 2, 1);
    connection->addWidget(m_lblAccOffDelay, 3, 0);
    connection->addLayout(PackedRow({m_cboAccOffDelay}), 3, 1);

    // Power on/off
    m_grpPowerOnOff = new QGroupBox(theApp.GetLangText("DEVICE", "POWERONOFF", "Power ON/OFF"), this);
    m_lblPowerOffDelay =
        new QLabel(theApp.GetLangText("DEVICE", "POWEROFFDELAY", "Delayed Power Shutdown"), m_grpPowerOnOff);
    m_cboPowerOffHours = new QComboBox(m_grpPowerOnOff);
    m_cboPowerOffMinutes = new QComboBox(m_grpPowerOnOff);
    m_lblPowerOffVolt = new QLabel(
        CVarnelApp::FormatString("%s (10000~50000)", theApp.GetLangText("SYSTEM", "POWEROFFVOLT", "Power Off Voltage")),
        m_grpPowerOnOff);
    m_edtPowerOffVolt = new CKvEdit(m_grpPowerOnOff);
    m_lblRegisterInterval =
        new QLabel(theApp.GetLangText("DEVICE", "REGISTERINTERVAL", "Register Interval"), m_grpPowerOnOff);
    m_cboRegisterHours = new QComboBox(m_grpPowerOnOff);
    m_cboRegisterMinutes = new QComboBox(m_grpPowerOnOff);
    m_lblWakeupInterval = new QLabel(theApp.GetLangText("DEVICE", "WAKEUPDELAY", "Wakeup Interval"), m_grpPowerOnOff);
    m_cboWakeupInterval = new QComboBox(m_grpPowerOnOff);
    auto* onOff = new QGridLayout(m_grpPowerOnOff);
    onOff->addWidget(m_lblPowerOffDelay, 0, 0);
    onOff->addLayout(
        PackedRow({m_cboPowerOffHours, new QLabel(QStringLiteral(":"), m_grpPowerOnOff), m_cboPowerOffMinutes}), 0, 1);
    onOff->addWidget(m_lblPowerOffVolt, 1, 0);
    onOff->addLayout(PackedRow({m_edtPowerOffVolt, new QLabel(QStringLiteral("mV"), m_grpPowerOnOff)}), 1, 1);
    onOff->addWidget(m_lblRegisterInterval, 2, 0);
    onOff->addLayout(
        PackedRow({m_cboRegisterHours, new QLabel(QStringLiteral(":"), m_grpPowerOnOff), m_cboRegisterMinutes}), 2, 1);
    onOff->addWidget(m_lblWakeupInterval, 3, 0);
    onOff->addLayout(PackedRow({m_cboWakeupInterval}), 3, 1);

    for (CKvEdit* edit : {m_edtAccOn12V, m_edtAccOn24V, m_edtPowerOffVolt})
        edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);

    auto* columns = new QHBoxLayout;
    columns->addWidget(m_grpCamera, 1);
    columns->addWidget(m_grpPowerConnection, 1);
    auto* page = new QVBoxLayout(this);
    page->addLayout(columns);
    page->addWidget(m_grpPowerOnOff);
    page->addStretch(1);

    InitCombos();

    // User actions only: loading a file runs none of these.
    connect(m_chkCam1, &QCheckBox::clicked, this, &CDlgSetDevice::OnCameraClicked);
    connect(m_chkCam2, &QCheckBox::clicked, this, &CDlgSetDevice::OnCameraClicked);
    connect(m_cboPowerType, &QComboBox::activated, this, &CDlgSetDevice::OnPowerTypeChange);
    connect(m_cboPowerOffHours, &QComboBox::activated, this, &CDlgSetDevice::OnPowerOffHoursChange);
    connect(m_cboPowerOffMinutes, &QComboBox::activated, this, &CDlgSetDevice::OnPowerOffMinutesChange);
    connect(m_cboRegisterHours, &QComboBox::activated, this, &CDlgSetDevice::OnRegisterHoursChange);
    connect(m_cboRegisterMinutes, &QComboBox::activated, this, &CDlgSetDevice::OnRegisterMinutesChange);
    connect(m_edtAccOn12V, &CKvEdit::killFocus, this, &CDlgSetDevice::OnAccOn12VKillFocus);
    connect(m_edtAccOn24V, &CKvEdit::killFocus, this, &CDlgSetDevice::OnAccOn24VKillFocus);
    connect(m_edtPowerOffVolt, &CKvEdit::killFocus, this, &CDlgSetDevice::OnPowerOffVoltKillFocus);
}

void CDlgSetDevice::InitCombos()
{
    m_cboPowerType->clear();
    const bool orlo = theApp.m_nVender == 11 || theApp.m_nVender == 25;
    const QString prefix = orlo ? QStringLiteral("Orlo-") : QString();
    m_cboPowerType->addItem(prefix + QStringLiteral("Cig-PWR"), kPowerCig);
    m_cboPowerType->addItem(prefix + QStringLiteral("3Wire-PWR"), 7);
    m_cboPowerType->addItem(prefix + QStringLiteral("OBD-PWR"), kPowerObd);
    m_cboPowerType->addItem(prefix + QStringLiteral("OBDll-Data"), kPowerObdData);

    m_cboAccOffDelay->clear();
    const QString sec = theApp.GetLangText("ETC", "SEC", "Sec");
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
    m_edtPowerOffVolt->m_nFilterMode = 3;  // digits only

    m_chkCam1->setEnabled(false);
}

void CDlgSetDevice::FillPowerOffMinutes() { FillMinutes(m_cboPowerOffHours, m_cboPowerOffMinutes); }

void CDlgSetDevice::FillRegisterMinutes() { FillMinutes(m_cboRegisterHours, m_cboRegisterMinutes); }

bool CDlgSetDevice::RegisterIntervalSet() const
{
    return ComboData(m_cboRegisterHours) != 0 || ComboData(m_cboRegisterMinutes) >= 1;
}

void CDlgSetDevice::LoadSettings(const QString& path)
{
    // Titles are UTF-8 bytes in the file.
    m_chkCam1->setChecked(true);
    m_edtCam1Title->setText(QString::fromUtf8(platform::ProfileGetStringUtf8(kDevice, "CH0_TITLE", "CAM1", path)));
    m_chkCam2->setChecked(ProfileGetInt(kDevice, "CH1_ENABLE", 1, path) != 0);
    m_edtCam2Title->setText(QString::fromUtf8(platform::ProfileGetStringUtf8(kDevice, "CH1_TITLE", "CAM2", path)));

    SelectTime(m_cboPowerOffHours, m_cboPowerOffMinutes, ProfileGetInt(kDevice, "POWEROFFDELAY", 60, path));
    SelectTime(m_cboRegisterHours, m_cboRegisterMinutes, ProfileGetInt(kDevice, "REGISTER_INTERVAL", 0, path));
    SelectComboByData(m_cboWakeupInterval, ProfileGetInt(kDevice, "WAKEUP_INTERVAL", 0, path));
    m_edtPowerOffVolt->setText(QString::number(ProfileGetInt("SYSTEM", "BAT_PROTECT_OFF_VOLT", 0, path)));

    // The power type is applied after the power-off delay and voltage are in place, so the voltage is judged
    // with this file's values and not the previous file's.
    const int powerType = ProfileGetInt(kDevice, "POWERTYPE", kPowerObd, path);
    SelectComboByData(m_cboPowerType, powerType);
    ApplyPowerType(powerType);

    m_edtAccOn12V->setText(QString::number(ProfileGetInt(kDevice, "VACC_IGN_12V", kAcc12VDefault, path)));
    m_edtAccOn24V->setText(QString::number(ProfileGetInt(kDevice, "VACC_IGN_24V", kAcc24VDefault, path)));
    SelectComboByData(m_cboAccOffDelay, ProfileGetInt(kDevice, "VACC_IGN_DELAY", 5, path));
}

void CDlgSetDevice::SaveSettings(const QString& path)
{
    WriteInt("CH0_ENABLE", 1, path);
    platform::ProfileWriteStringUtf8(kDevice, "CH0_TITLE", m_edtCam1Title->text().toUtf8(), path);
    WriteInt("CH1_ENABLE", m_chkCam2->isChecked() ? 1 : 0, path);
    platform::ProfileWriteStringUtf8(kDevice, "CH1_TITLE", m_edtCam2Title->text().toUtf8(), path);

    const int powerType = ComboData(m_cboPowerType);
    WriteInt("POWERTYPE", powerType, path);
    // The tachograph keys follow the power type: only "OBDll-Data" reads the vehicle's data.
    const bool obdData = powerType == kPowerObdData;
    WriteInt("S1_DEVICE", obdData ? 2 : 0, path);
    WriteInt("TACHO_TYPE", obdData ? 14 : 0, path);
    WriteInt("TACHO_GPS", 0, path);
    for (const char* key : {"TACHO_PULSE", "TACHO_RPM", "TACHO_ALARM", "TACHO_RECORD_TEXT", "TACHO_SEND_HEALTH"})
        WriteInt(QString::fromLatin1(key), obdData ? 1 : 0, path);

    ProfileWriteString(kDevice, "VACC_IGN_12V", VoltageText(m_edtAccOn12V, kAcc12VMin, kAcc12VMax, kAcc12VDefault),
                       path);
    ProfileWriteString(kDevice, "VACC_IGN_24V", VoltageText(m_edtAccOn24V, kAcc24VMin, kAcc24VMax, kAcc24VDefault),
                       path);
    WriteInt("VACC_IGN_DELAY", ComboData(m_cboAccOffDelay), path);

    // A power-off delay of 00:00 is stored as one second, never as 0.
    const int powerOffDelay = TimeSeconds(m_cboPowerOffHours, m_cboPowerOffMinutes);
    WriteInt("POWEROFFDELAY", powerOffDelay == 0 ? 1 : powerOffDelay, path);
    WriteInt("WAKEUP_INTERVAL", ComboData(m_cboWakeupInterval), path);
    WriteInt("REGISTER_INTERVAL", TimeSeconds(m_cboRegisterHours, m_cboRegisterMinutes), path);
}

void CDlgSetDevice::ApplyPowerType(int powerType)
{
    const bool accOn = powerType == kPowerObd;
    m_edtAccOn12V->setEnabled(accOn);
    m_edtAccOn24V->setEnabled(accOn);
    m_cboAccOffDelay->setEnabled(accOn);

    const bool timed = powerType != kPowerCig;
    for (QComboBox* list : {m_cboPowerOffHours, m_cboPowerOffMinutes, m_cboRegisterHours, m_cboRegisterMinutes})
        list->setEnabled(timed);
    m_cboWakeupInterval->setEnabled(timed && RegisterIntervalSet());

    UpdatePowerOffVoltage();
}

void CDlgSetDevice::UpdatePowerOffVoltage()
{
    const bool unused = ComboData(m_cboPowerType) == kPowerCig
                        || (ComboData(m_cboPowerOffHours) <= 0 && ComboData(m_cboPowerOffMinutes) <= 0);
    if (unused) {
        m_edtPowerOffVolt->setEnabled(false);
        m_edtPowerOffVolt->setText(QStringLiteral("0"));
        return;
    }
    m_edtPowerOffVolt->setEnabled(true);
    if (LeadingInt(m_edtPowerOffVolt->text()) == 0)
        m_edtPowerOffVolt->setText(QString::number(kPowerOffVoltStart));
}

void CDlgSetDevice::OnCameraClicked() { g_pMainDlg->m_pageRecord.UpdateChannels(); }

void CDlgSetDevice::OnPowerTypeChange() { ApplyPowerType(ComboData(m_cboPowerType)); }

void CDlgSetDevice::OnPowerOffHoursChange()
{
    RefillMinutes(m_cboPowerOffHours, m_cboPowerOffMinutes);
    UpdatePowerOffVoltage();
}

void CDlgSetDevice::OnPowerOffMinutesChange() { UpdatePowerOffVoltage(); }

void CDlgSetDevice::OnRegisterHoursChange()
{
    RefillMinutes(m_cboRegisterHours, m_cboRegisterMinutes);
    m_cboWakeupInterval->setEnabled(RegisterIntervalSet());
}

void CDlgSetDevice::OnRegisterMinutesChange() { m_cboWakeupInterval->setEnabled(RegisterIntervalSet()); }

void CDlgSetDevice::OnAccOn12VKillFocus() { ClampEdit(m_edtAccOn12V, kAcc12VMin, kAcc12VMax); }

void CDlgSetDevice::OnAccOn24VKillFocus() { ClampEdit(m_edtAccOn24V, kAcc24VMin, kAcc24VMax); }

void CDlgSetDevice::OnPowerOffVoltKillFocus() { ClampEdit(m_edtPowerOffVolt, kPowerOffVoltMin, kPowerOffVoltMax); }
