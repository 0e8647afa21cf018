/*
 * Builds and runs the Service page: three groups of controls (service settings, system warnings,
 * user management). Their lists are filled once, loaded from and saved to sections DEVICE, SYSTEM
 * and EVENT of a settings file, and two files beside it hold the vehicle number and the driver ID.
 * The files' loaded bytes are kept in UserValue pairs so that a value the user did not touch goes
 * back unchanged. The Update methods recompute enabling: the warning Use check gates the warning
 * block, the speaker volume gates sound checks here and on event pages, and the panic device
 * together with the network page's state gates the two button-function lists. OnInitDialog must
 * run before any load, since every load and update writes to the controls it creates.
 */
#include "pages/general/DlgSetSystemService.h"

#include "app/KvEdit.h"
#include "app/NumberText.h"
#include "app/VarnelApp.h"
#include "pages/PageRegistry.h"
#include "platform/FileBatch.h"
#include "platform/FileRead.h"
#include "platform/TextCodePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Keys in the order the page writes them.
// Section DEVICE.
constexpr IntKey kSpeedSource{"SPEED_SOURCE", 0};
// Holds the speed-unit list's data, 0 for km/h and 1 for mi/h; SpeedUnit hands the same value to
// the pages showing speeds.
constexpr IntKey kSpeedUnit{"SPEED_UNIT", 0};
constexpr IntKey kVoiceType{"VOICE_TYPE", 0};
// Holds the speaker list's data 0 to 3, with 0 meaning off; SaveSettings derives SOUND_TYPE from
// it, 0 when off and 3 otherwise.
constexpr IntKey kSpeakerVolume{"SPEAKER_VOLUME", 2};
constexpr IntKey kSoundType{"SOUND_TYPE"};  // written only, from the speaker volume
// Holds 0 for None or 1 for Flic; UpdateButtonFunctions treats any value other than 0 as a panic
// device being present.
constexpr IntKey kBtPanicDevice{"BT_PANIC_DEVICE", 1};
constexpr IntKey kBtButtonFunc{"BT_BUTTON_FUNC", 1};
constexpr IntKey kEmergencyButtonFunc{"EMERGENCY_BUTTON_FUNC", 0};
// Section SYSTEM.
constexpr IntKey kAutoFormat{"AUTOFORMAT", 0};
constexpr TextKey kBatProtectOffVolt{"BAT_PROTECT_OFF_VOLT"};  // written only, from the device page's edit
// Section EVENT.
constexpr IntKey kWarningEnable{"SYSTEMWARNING_ENABLE", 1};
// A bit mask built through SourceChecks: bits 1 to 5, one per source check, with bit 0 unused by
// this page. The 2 here is bit 1 alone, the SD check's bit.
constexpr IntKey kWarningSource{"SYSTEMWARNING_SOURCE", 2};
constexpr IntKey kWarningSound{"SYSTEMWARNING_SOUND", 1};
constexpr IntKey kWarningLed{"SYSTEMWARNING_LED", 1};
// Section SYSTEM again.
constexpr TextKey kModel{"MODEL"};  // written only

// The recorder model this tool configures, the same in every file.
constexpr const char* kModelCode = "1000";

// Speed sources; "PULSE" needs the power type that reads the vehicle's data.
constexpr int kSourceGps = 0;
constexpr int kSourcePulse = 1;
// Compared with the power type passed to SetSpeedSources; only this value adds the PULSE item to
// the speed-source list.
constexpr int kPowerObdData = 6;

constexpr int kPanicButton = 1;     // button functions: 0 emergency call, 1 panic button
// SaveSettings writes this cap in place of any off-voltage text whose leading number is larger.
constexpr int kMaxOffVolt = 50000;  // millivolts
// Character limit set on both the vehicle-number and the driver-ID edit.
constexpr int kUserTextChars = 20;
// A user file's value holds at most this many bytes.
constexpr int kUserValueBytes = 127;

// Side of the button icon in device-independent pixels; DrawButtonIcon multiplies it by the
// screen's pixel ratio for the pixmap's real size.
constexpr int kIconSize = 20;

// Reads a user file whole: only a regular file of its folder (never through a symbolic link) of at most 1 MiB.
// False, with `bytes` empty, when there is none to read.
bool ReadUserFile(const QString& path, QByteArray* bytes)
{
    // Any status other than Read gives false, so callers treat an unreadable file the same as a
    // missing one.
    return platform::ReadRegularFile(path, platform::kMaxSettingsFileBytes, bytes, nullptr,
                                     platform::Links::NotFollowed)
           == platform::ReadStatus::Read;
}

// What a user file's bytes show as: at most kUserValueBytes bytes up to the first zero byte, a cut never leaving
// half a UTF-8 character.
QString UserValueText(const QByteArray& bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    // A zero byte before index 127 ends the value there, so the bytes "AB", zero, "CD" show as
    // "AB". A zero at index 127 or later, or no zero at all, falls to the capped cut below, which
    // stops before index 127 anyway. For example, 200 bytes without a zero show as at most their
    // first 127.
    if (zero >= 0 && zero < kUserValueBytes)
        return QString::fromUtf8(bytes.left(zero));
    return QString::fromUtf8(platform::Utf8Prefix(bytes, kUserValueBytes));
}

// Joins the settings file's folder with `name`: "/cfg/setup.ini" and "driverid.ini" give
// "/cfg/driverid.ini". A bare file name has "." as its folder, which gives "./driverid.ini".
QString UserFile(const QString& settingsPath, const char* name)
{
    return QFileInfo(settingsPath).path() + QLatin1Char('/') + QLatin1String(name);
}

}  // namespace

CDlgSetSystemService::CDlgSetSystemService(QWidget* parent) : CKvPage(parent) {}

// Static, so finding the file needs only the settings file's location and no built page.
QString CDlgSetSystemService::VehicleNoFile(const QString& settingsPath)
{
    return UserFile(settingsPath, "vehicleno.ini");
}

QString CDlgSetSystemService::DriverIdFile(const QString& settingsPath)
{
    return UserFile(settingsPath, "driverid.ini");
}

// Creates every control before laying them out, fills the lists once they exist, and connects the
// handlers last, so no handler can run on a half-built page.
void CDlgSetSystemService::OnInitDialog()
{
    InstallPageKeyFilter(this);
    BuildServiceGroup();
    BuildWarningGroup();
    BuildUserGroup();

    // The service group takes the left half, held to the top; the warning and user groups stack on
    // the right, with a stretch below them taking the spare height.
    auto* right = new QVBoxLayout;
    right->addWidget(m_grpSystemWarning);
    right->addWidget(m_grpUserManage);
    right->addStretch(1);
    auto* page = new QHBoxLayout(this);
    page->addWidget(m_grpService, 1, Qt::AlignTop);
    page->addLayout(right, 1);

    // Must follow the Build calls, since it fills the lists and sets the icon label that those
    // calls create.
    InitControls();

    // User actions only: loading a file runs none of these.
    connect(m_chkWarningUse, &QCheckBox::clicked, this, &CDlgSetSystemService::OnBnClickedWarningUse);
    connect(m_cboSpeedUnit, &QComboBox::activated, this, &CDlgSetSystemService::OnCbnSelchangeSpeedUnit);
    connect(m_chkVehicleNo, &QCheckBox::clicked, this, &CDlgSetSystemService::OnBnClickedVehicleNo);
    connect(m_cboSpeakerVolume, &QComboBox::activated, this, &CDlgSetSystemService::OnCbnSelchangeSpeakerVolume);
    // A change in any of these three lists re-runs the whole button-function rule, which ends by
    // asking the network page to update its voice-call part.
    for (QComboBox* list : {m_cboBtPanic, m_cboBtButtonFunc, m_cboButtonFunc})
        connect(list, &QComboBox::activated, this, &CDlgSetSystemService::OnCbnSelchangeButtonFunction);
}

void CDlgSetSystemService::BuildServiceGroup()
{
    m_grpService = new QGroupBox(theApp.GetLangText("SYSTEM", "SERVICE", "Service"), this);
    QWidget* group = m_grpService;
    m_lblSpeedSource = new QLabel(theApp.GetLangText("SYSTEM", "SPEEDSOURCE", "Speed Source"), group);
    m_cboSpeedSource = new QComboBox(group);
    m_lblSpeedUnit = new QLabel(theApp.GetLangText("SYSTEM", "SPEEDUNIT", "Speed Unit"), group);
    m_cboSpeedUnit = new QComboBox(group);
    m_lblSpeakerVolume = new QLabel(theApp.GetLangText("SYSTEM", "SPEAKERVOLUME", "Speaker Volume"), group);
    m_cboSpeakerVolume = new QComboBox(group);
    m_lblVoiceType = new QLabel(theApp.GetLangText("SYSTEM", "VOICETYPE", "Voice Type"), group);
    m_cboVoiceType = new QComboBox(group);
    m_lblBtPanic = new QLabel(theApp.GetLangText("SYSTEM", "BTPANIC", "BT Panic"), group);
    m_cboBtPanic = new QComboBox(group);
    m_lblBtButtonFunc = new QLabel(theApp.GetLangText("SYSTEM", "BTBTNFUNC", "BT Button Function"), group);
    m_cboBtButtonFunc = new QComboBox(group);
    // Left without text; DrawButtonIcon later gives it the pixmap and its fixed size.
    m_lblButtonIcon = new QLabel(group);
    m_lblButtonFunc = new QLabel(theApp.GetLangText("SYSTEM", "PANICBTNFUNC", "Button Function"), group);
    m_cboButtonFunc = new QComboBox(group);
    m_chkAutoFormat = new QCheckBox(theApp.GetLangText("SYSTEM", "AUTOFORMATFUNC", "Auto Format"), group);

    // The button function's label carries the button icon in front of it.
    auto* buttonLabel = new QWidget(group);
    auto* iconRow = new QHBoxLayout(buttonLabel);
    iconRow->setContentsMargins(0, 0, 0, 0);
    iconRow->setSpacing(5);
    iconRow->addWidget(m_lblButtonIcon);
    iconRow->addWidget(m_lblButtonFunc);
    iconRow->addStretch(1);

    auto* grid = new QGridLayout(group);
    AddRow(grid, 0, m_lblSpeedSource, {m_cboSpeedSource});
    AddRow(grid, 1, m_lblSpeedUnit, {m_cboSpeedUnit});
    AddRow(grid, 2, m_lblSpeakerVolume, {m_cboSpeakerVolume});
    AddRow(grid, 3, m_lblVoiceType, {m_cboVoiceType});
    AddRow(grid, 4, m_lblBtPanic, {m_cboBtPanic});
    AddRow(grid, 5, m_lblBtButtonFunc, {m_cboBtButtonFunc});
    AddRow(grid, 6, buttonLabel, {m_cboButtonFunc});
    FollowEnabled(buttonLabel, {m_cboButtonFunc});
    // The auto-format check has no label and spans both columns of row 7.
    grid->addWidget(m_chkAutoFormat, 7, 0, 1, 2);
    // Only column 1, holding the lists, takes extra width.
    grid->setColumnStretch(1, 1);
}

// Puts the Use check above two nested boxes side by side: the sources on the left, the speaker and
// LED actions on the right.
void CDlgSetSystemService::BuildWarningGroup()
{
    m_grpSystemWarning = new QGroupBox(theApp.GetLangText("SYSTEM", "SYSTEMWARNING", "System Warning"), this);
    QWidget* group = m_grpSystemWarning;
    m_chkWarningUse = new QCheckBox(theApp.GetLangText("SYSTEM", "USE", "Use"), group);
    m_grpWarningSource = new QGroupBox(theApp.GetLangText("SYSTEM", "SOURCE", "Source"), group);
    m_chkSourceSd = new QCheckBox(theApp.GetLangText("SYSTEM", "SDCARD", "SD"), m_grpWarningSource);
    m_chkSourceTemp = new QCheckBox(theApp.GetLangText("SYSTEM", "TEMP", "Temperature"), m_grpWarningSource);
    m_chkSourceVideoLoss = new QCheckBox(theApp.GetLangText("SYSTEM", "VIDEOLOSS", "Video Loss"), m_grpWarningSource);
    m_chkSourceAux = new QCheckBox(theApp.GetLangText("SYSTEM", "AUX", "Aux"), m_grpWarningSource);
    m_chkSourceEmmc = new QCheckBox(theApp.GetLangText("SYSTEM", "EMMC", "EMMC"), m_grpWarningSource);
    m_grpWarningEvent = new QGroupBox(theApp.GetLangText("SYSTEM", "EVENT", "Event"), group);
    m_chkWarningSpeaker = new QCheckBox(theApp.GetLangText("SYSTEM", "SPEAKER", "Speaker"), m_grpWarningEvent);
    m_chkWarningLed = new QCheckBox(theApp.GetLangText("SYSTEM", "LED", "LED"), m_grpWarningEvent);

    auto* sources = new QVBoxLayout(m_grpWarningSource);
    // Laid out through SourceChecks, so the on-screen order matches the bit order, SD first and
    // EMMC last.
    for (const auto& [check, bit] : SourceChecks())
        sources->addWidget(check);
    auto* actions = new QVBoxLayout(m_grpWarningEvent);
    actions->addWidget(m_chkWarningSpeaker);
    actions->addWidget(m_chkWarningLed);
    actions->addStretch(1);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(m_grpWarningSource, 1);
    boxes->addWidget(m_grpWarningEvent, 1);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(m_chkWarningUse);
    layout->addLayout(boxes);
}

// The vehicle number has a check that decides whether its file exists after a save; the driver ID
// has a plain label, and whether its value is empty decides its file's fate.
void CDlgSetSystemService::BuildUserGroup()
{
    m_grpUserManage = new QGroupBox(theApp.GetLangText("SYSTEM", "USERMANAGE", "User Management"), this);
    QWidget* group = m_grpUserManage;
    m_chkVehicleNo = new QCheckBox(theApp.GetLangText("SYSTEM", "VEHICLENO", "Vehicle No"), group);
    m_edtVehicleNo = new CKvEdit(group);
    m_lblDriverId = new QLabel(theApp.GetLangText("SYSTEM", "DRIVERID", "Driver ID"), group);
    m_edtDriverId = new CKvEdit(group);
    auto* grid = new QGridLayout(group);
    grid->addWidget(m_chkVehicleNo, 0, 0);
    grid->addWidget(m_edtVehicleNo, 0, 1);
    grid->addWidget(m_lblDriverId, 1, 0);
    grid->addWidget(m_edtDriverId, 1, 1);
    grid->setColumnStretch(1, 1);
}

// Bits 1 to 5 in check order; no check owns bit 0, so loading ignores it and saving writes it as
// 0. With SD and Aux checked the mask is 2 | 16 = 18. The pointers are null until
// BuildWarningGroup has run.
QList<QPair<QCheckBox*, int>> CDlgSetSystemService::SourceChecks() const
{
    return {{m_chkSourceSd, 1 << 1},
            {m_chkSourceTemp, 1 << 2},
            {m_chkSourceVideoLoss, 1 << 3},
            {m_chkSourceAux, 1 << 4},
            {m_chkSourceEmmc, 1 << 5}};
}

// Each list is cleared before it is filled, so a second call leaves no duplicate items. The item
// data, not the positions, are the stored values.
void CDlgSetSystemService::InitControls()
{
    m_cboSpeedUnit->clear();
    m_cboSpeedUnit->addItem(QStringLiteral("km/h"), 0);
    m_cboSpeedUnit->addItem(QStringLiteral("mi/h"), 1);

    m_cboVoiceType->clear();
    const QString voice = theApp.GetLangText("SYSTEM", "VOICE", "Voice");
    m_cboVoiceType->addItem(theApp.GetLangText("SYSTEM", "SOUND", "Beep"), 0);
    m_cboVoiceType->addItem(voice + QLatin1Char('1'), 1);
    // For edition 25 only Beep (0) and Voice1 (1) exist. Otherwise the data run 0, 1, 2, 4, 5, so
    // from Dutch on, position and stored value differ: Dutch is item 3 with data 4.
    if (!theApp.IsEdition(25)) {
        m_cboVoiceType->addItem(voice + QLatin1Char('2'), 2);
        m_cboVoiceType->addItem(theApp.GetLangText("SYSTEM", "DUTCH", "Dutch"), 4);
        m_cboVoiceType->addItem(theApp.GetLangText("SYSTEM", "SPANISH", "Spanish"), 5);
    }

    m_cboSpeakerVolume->clear();
    m_cboSpeakerVolume->addItem(theApp.GetLangText("ETC", "OFF", "Off"), 0);
    m_cboSpeakerVolume->addItem(theApp.GetLangText("SYSTEM", "LOW", "Low"), 1);
    m_cboSpeakerVolume->addItem(theApp.GetLangText("SYSTEM", "MIDDLE", "Middle"), 2);
    m_cboSpeakerVolume->addItem(theApp.GetLangText("SYSTEM", "HIGH", "High"), 3);

    m_cboBtPanic->clear();
    m_cboBtPanic->addItem(theApp.GetLangText("ETC", "NONE", "None"), 0);
    m_cboBtPanic->addItem(theApp.GetLangText("SYSTEM", "FLIC", "Flic"), 1);

    // Both button-function lists get the same two values, so UpdateButtonFunctions can force
    // either one to Panic Button.
    for (QComboBox* list : {m_cboBtButtonFunc, m_cboButtonFunc}) {
        list->clear();
        list->addItem(theApp.GetLangText("SYSTEM", "EMERGENCYCALL", "Emergency Call"), 0);
        list->addItem(theApp.GetLangText("SYSTEM", "PANIC", "Panic Button"), kPanicButton);
    }

    m_edtVehicleNo->SetLimitText(kUserTextChars);
    m_edtDriverId->SetLimitText(kUserTextChars);
    DrawButtonIcon();
}

void CDlgSetSystemService::DrawButtonIcon()
{
    // A grey alarm beacon: a dome on a base, with rays.
    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels but tagged with the ratio, so the painting below still
    // uses 0 to 20 coordinates; at ratio 2 the pixmap is 40 by 40.
    QPixmap icon(QSize(kIconSize, kIconSize) * dpr);
    icon.setDevicePixelRatio(dpr);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(96, 96, 96), 1.2));
    p.setBrush(QColor(160, 160, 160));
    QPainterPath dome;
    // The dome outline runs up the left side from (5,15) to (5,10), over the top as a half circle
    // of radius 5 around (10,10) to (15,10), then down to (15,15), and closes along the bottom.
    dome.moveTo(5, 15);
    dome.lineTo(5, 10);
    dome.arcTo(QRectF(5, 5, 10, 10), 180, -180);
    dome.lineTo(15, 15);
    dome.closeSubpath();
    p.drawPath(dome);
    // Base bar from x 3 to 17 and y 15 to 18 under the dome; the three lines after it are the rays
    // above and beside the top.
    p.drawRect(QRectF(3, 15, 14, 3));
    p.drawLine(QPointF(10, 1), QPointF(10, 3));
    p.drawLine(QPointF(2.5, 4), QPointF(4, 5.5));
    p.drawLine(QPointF(17.5, 4), QPointF(16, 5.5));
    // Painting must end before the label takes the pixmap.
    p.end();
    m_lblButtonIcon->setPixmap(icon);
    m_lblButtonIcon->setFixedSize(kIconSize, kIconSize);
}

// Remembers the selected item's data before clearing, and keeps it only when the rebuilt list
// still has PULSE and something was selected. A list showing PULSE (1) that is rebuilt for another
// power type falls back to GPS (0). On the first call nothing is selected, so GPS is chosen even
// for the OBD power type.
void CDlgSetSystemService::SetSpeedSources(int powerType)
{
    const bool hadSelection = m_cboSpeedSource->currentIndex() >= 0;
    const int noted = ComboData(m_cboSpeedSource);
    m_cboSpeedSource->clear();
    m_cboSpeedSource->addItem(QStringLiteral("GPS"), kSourceGps);
    if (powerType == kPowerObdData)
        m_cboSpeedSource->addItem(QStringLiteral("PULSE"), kSourcePulse);
    SelectComboByData(m_cboSpeedSource, powerType == kPowerObdData && hadSelection ? noted : kSourceGps);
}

// Four cases. With a panic device and the network on, both lists are free. With no panic device
// and the network on, the BT list is forced to Panic Button and locked while the other stays free.
// With the network off, both are forced and locked, panic device or not. Forcing replaces the
// selection, so a locked list no longer holds the user's earlier choice when it is freed again.
void CDlgSetSystemService::UpdateButtonFunctions()
{
    const bool panicDevice = ComboData(m_cboBtPanic) != 0;
    // Reads the network page through the main dialog, so that page must already exist when this
    // runs.
    const bool network = g_pMainDlg->m_pageNetwork.IsNetworkEnabled();
    if (panicDevice && network) {
        m_cboBtButtonFunc->setEnabled(true);
        m_cboButtonFunc->setEnabled(true);
    } else {
        SelectComboByData(m_cboBtButtonFunc, kPanicButton);
        m_cboBtButtonFunc->setEnabled(false);
        if (network) {
            m_cboButtonFunc->setEnabled(true);
        } else {
            SelectComboByData(m_cboButtonFunc, kPanicButton);
            m_cboButtonFunc->setEnabled(false);
        }
    }
    // Runs in every case, after both lists have their final values.
    g_pMainDlg->m_pageNetwork.UpdateVoiceCall();
}

// Only enabling changes here; checked states stay, so a disabled check is still saved as it shows.
// The speaker check needs both Use and a volume other than off.
void CDlgSetSystemService::UpdateSystemWarning()
{
    const bool use = m_chkWarningUse->isChecked();
    for (const auto& [check, bit] : SourceChecks())
        check->setEnabled(use);
    m_chkWarningLed->setEnabled(use);
    m_chkWarningSpeaker->setEnabled(use && SpeakerVolume() != 0);
}

void CDlgSetSystemService::UpdateSpeakerVolume()
{
    // Only the enabling changes; the pages keep their check states.
    const bool sound = SpeakerVolume() != 0;
    CDlgSetEvent& event = g_pMainDlg->m_pageEvent;
    event.m_pageGSensor.AllowSound(sound);
    event.m_pageEtc.AllowSound(sound);
    event.m_pageGeofence.AllowSound(sound);  // which also needs its own Use check
    // The same rule as in UpdateSystemWarning, so the speaker check ends up right whether the
    // volume or the Use check changed last.
    m_chkWarningSpeaker->setEnabled(sound && m_chkWarningUse->isChecked());
}

int CDlgSetSystemService::SpeakerVolume() const { return ComboData(m_cboSpeakerVolume); }

// A `which` of 0 reads the BT list; any other value reads the Button Function list.
int CDlgSetSystemService::ButtonFunction(int which) const
{
    return ComboData(which == 0 ? m_cboBtButtonFunc : m_cboButtonFunc);
}

int CDlgSetSystemService::SpeedUnit() const { return ComboData(m_cboSpeedUnit); }

// The Etc, ADAS and DSM pages get the unit on every call; the Speed page gets it only in edition
// 5.
void CDlgSetSystemService::PassSpeedUnit()
{
    const int unit = SpeedUnit();
    CDlgSetEvent& event = g_pMainDlg->m_pageEvent;
    event.m_pageEtc.SetSpeedUnit(unit);
    event.m_pageAdas.SetSpeedUnit(unit);
    event.m_pageDsm.SetSpeedUnit(unit);
    if (theApp.IsEdition(5))
        event.m_pageSpeed.SetSpeedUnit(unit);
}

void CDlgSetSystemService::LoadSettings(const QString& path)
{
    // The speed-source list was built by the device page's load, which runs first.
    const PageSection device(QStringLiteral("DEVICE"), path);
    device.LoadCombo(m_cboSpeedSource, kSpeedSource);
    device.LoadCombo(m_cboSpeedUnit, kSpeedUnit);
    PassSpeedUnit();  // the pages showing speeds have loaded their km/h values already
    device.LoadCombo(m_cboVoiceType, kVoiceType);
    device.LoadCombo(m_cboSpeakerVolume, kSpeakerVolume);
    device.LoadCombo(m_cboBtPanic, kBtPanicDevice);
    device.LoadCombo(m_cboBtButtonFunc, kBtButtonFunc);
    device.LoadCombo(m_cboButtonFunc, kEmergencyButtonFunc);

    // From SYSTEM, loading reads only the auto-format key; MODEL and the off-voltage are written
    // by SaveSettings but are not read here.
    PageSection(QStringLiteral("SYSTEM"), path).LoadCheck(m_chkAutoFormat, kAutoFormat);

    const PageSection event(QStringLiteral("EVENT"), path);
    event.LoadCheck(m_chkWarningUse, kWarningEnable);
    // The whole mask is read once, then each check takes its own bit: a stored 18 checks SD and
    // Aux and clears the other three.
    const int sources = event.Int(kWarningSource);
    for (const auto& [check, bit] : SourceChecks())
        check->setChecked((sources & bit) != 0);
    event.LoadCheck(m_chkWarningSpeaker, kWarningSound);
    event.LoadCheck(m_chkWarningLed, kWarningLed);

    // User files come first, then the two enabling passes, which need the Use check and the volume
    // loaded above.
    LoadUserFiles(path);
    UpdateSystemWarning();
    UpdateSpeakerVolume();
    // The button functions are judged by the network page's load, which comes next.
}

// The vehicle-number check and the edit's enabling follow whether the file was read; the edit text
// is set either way, and is empty when there was no file. The driver ID's read result is unused: a
// missing file leaves both the bytes and the edit empty. Both pairs are kept for SaveUserFiles.
void CDlgSetSystemService::LoadUserFiles(const QString& path)
{
    QByteArray vehicleNo;
    const bool hasVehicleNo = ReadUserFile(VehicleNoFile(path), &vehicleNo);
    m_vehicleNoLoaded = {vehicleNo, UserValueText(vehicleNo)};
    m_chkVehicleNo->setChecked(hasVehicleNo);
    m_edtVehicleNo->setEnabled(hasVehicleNo);
    m_edtVehicleNo->setText(m_vehicleNoLoaded.shown);

    QByteArray driverId;
    ReadUserFile(DriverIdFile(path), &driverId);
    m_driverIdLoaded = {driverId, UserValueText(driverId)};
    m_edtDriverId->setText(m_driverIdLoaded.shown);
}

// Text equal to what was shown at load returns the loaded bytes whole; any other text is encoded
// as UTF-8. A file holding "ABC", a zero byte and more shows "ABC". Left alone, it is written back
// with all its bytes; edited to "ABD", it becomes those 3 bytes.
QByteArray CDlgSetSystemService::UserValue::BytesFor(const QString& text) const
{
    return text == shown ? bytes : text.toUtf8();
}

void CDlgSetSystemService::SaveSettings(const QString& path)
{
    const PageSection device(QStringLiteral("DEVICE"), path);
    device.SaveCombo(kSpeedSource, m_cboSpeedSource);
    device.SaveCombo(kSpeedUnit, m_cboSpeedUnit);
    device.SaveCombo(kVoiceType, m_cboVoiceType);
    device.SaveCombo(kSpeakerVolume, m_cboSpeakerVolume);
    // A volume of 0 or below gives 0, and 1 to 3 give 3, so Low, Middle and High all write the
    // same sound type.
    device.WriteInt(kSoundType, SpeakerVolume() <= 0 ? 0 : 3);
    device.SaveCombo(kBtPanicDevice, m_cboBtPanic);
    device.SaveCombo(kBtButtonFunc, m_cboBtButtonFunc);
    device.SaveCombo(kEmergencyButtonFunc, m_cboButtonFunc);

    const PageSection system(QStringLiteral("SYSTEM"), path);
    system.SaveCheck(kAutoFormat, m_chkAutoFormat);
    const QString offVolt = g_pMainDlg->m_pageDevice.PowerOffVoltText();
    // The device page's text is written as typed unless LeadingInt of it exceeds 50000: "60000" is
    // written as "50000", while "11500" stays as it is.
    system.WriteText(kBatProtectOffVolt, LeadingInt(offVolt) > kMaxOffVolt ? QString::number(kMaxOffVolt) : offVolt);

    const PageSection event(QStringLiteral("EVENT"), path);
    event.SaveCheck(kWarningEnable, m_chkWarningUse);
    // Each checked source ORs in its bit; with all five unchecked, 0 is written.
    int sources = 0;
    for (const auto& [check, bit] : SourceChecks())
        sources |= check->isChecked() ? bit : 0;
    event.WriteInt(kWarningSource, sources);
    event.SaveCheck(kWarningSound, m_chkWarningSpeaker);
    event.SaveCheck(kWarningLed, m_chkWarningLed);

    // Written on every save with the fixed model code, whatever the file held before.
    system.WriteText(kModel, QString::fromLatin1(kModelCode));

    SaveUserFiles(path);
}

// When the vehicle-number check is on, its file is written, and an empty edit gives an empty file;
// when the check is off, the file is removed. The driver ID has no check, so its bytes decide: any
// bytes are written, and none remove the file. A real ID the user cleared becomes "", which
// differs from what was shown, so its file is removed.
void CDlgSetSystemService::SaveUserFiles(const QString& path)
{
    // Within a save these join the save's batch and reach the disk with the settings file.
    if (m_chkVehicleNo->isChecked())
        platform::WriteWholeFile(VehicleNoFile(path), m_vehicleNoLoaded.BytesFor(m_edtVehicleNo->text()));
    else
        platform::RemoveWholeFile(VehicleNoFile(path));
    // A driver ID file whose value shows empty (its first byte is zero) and that the user left alone stays.
    const QByteArray driverId = m_driverIdLoaded.BytesFor(m_edtDriverId->text());
    if (!driverId.isEmpty())
        platform::WriteWholeFile(DriverIdFile(path), driverId);
    else
        platform::RemoveWholeFile(DriverIdFile(path));
}

void CDlgSetSystemService::OnBnClickedWarningUse() { UpdateSystemWarning(); }

void CDlgSetSystemService::OnCbnSelchangeSpeedUnit() { PassSpeedUnit(); }

// Unchecking empties the edit, so the old number does not come back on re-check; with the check
// back on and the edit still empty, the save writes an empty file.
void CDlgSetSystemService::OnBnClickedVehicleNo()
{
    const bool on = m_chkVehicleNo->isChecked();
    if (!on)
        m_edtVehicleNo->clear();
    m_edtVehicleNo->setEnabled(on);
}

void CDlgSetSystemService::OnCbnSelchangeSpeakerVolume() { UpdateSpeakerVolume(); }

void CDlgSetSystemService::OnCbnSelchangeButtonFunction() { UpdateButtonFunctions(); }
