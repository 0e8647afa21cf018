/*
 * Builds and runs the server-upload page: address and license-key rows, a transmit group of four
 * boxes and an event-images group, all read from and written to section VXL5. A hidden Enable
 * check, set from outside through SetNetEnable, gates nearly every control. UpdateControls applies
 * it, then three narrower updates add the second condition that each dependent control needs: the
 * live-track check, the telematics check with its rate, or the event check. LoadSettings reads the
 * values and ends with UpdateControls, while SaveSettings writes every key. Calls made before
 * OnInitDialog has built the page find m_chkEnable null and do nothing.
 */
#include "pages/general/DlgSetVXL5NewMain.h"

#include "app/KvEdit.h"
#include "app/VarnelApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Keys of section VXL5, in the order the page writes them.
constexpr IntKey kNetEnable{"NET_ENABLE"};  // written only: the network page's Enable
constexpr TextKey kUrl{"NET_URL", ""};
constexpr TextKey kDasKey{"NET_DASKEY", ""};
constexpr IntKey kUploadDrv{"NET_UPLOAD_DRV", 0};
// Holds the rate in Hz, taken from the rate list's data: 0 for None, otherwise 1, 4, 5, 10, 20 or
// 100.
constexpr IntKey kDrvRate{"NET_UPLOAD_DRV_WITH_GVALUE", 0};
constexpr IntKey kDrvExtra{"NET_UPLOAD_DRV_EXTRA_TYPE", 0};  // read only with a rate other than 0
constexpr IntKey kLiveTrack{"NET_UPLOAD_LIVE_TRACK", 0};
// 0 for LiveTrack2, 1 for LiveTrack3.
constexpr IntKey kLiveTrackType{"NET_UPLOAD_LIVE_TRACK_TYPE", 0};
constexpr IntKey kUploadEvent{"NET_UPLOAD_EVENT", 0};
constexpr IntKey kEventGValue{"NET_UPLOAD_EVENT_WITH_GVALUE", 0};
constexpr IntKey kNotifyECall{"NET_UPLOAD_NOTIFY_ECALL", 1};
constexpr IntKey kNotifyTemperature{"NET_UPLOAD_NOTIFY_TEMPERATURE", 0};
constexpr IntKey kEventChannels{"NET_EVENT_CH", 3};  // bit 0 CAM1, bit 1 CAM2
// Pre- and post-event seconds, 0 to 15 in their lists.
constexpr IntKey kEventPre{"NET_EVENT_PRE", 5};
constexpr IntKey kEventPost{"NET_EVENT_POST", 5};
// Quality data are 1 Normal, 3 High and 5 Super; the FPS key below holds 1, 2, 5 or 10.
constexpr IntKey kImageQuality{"NET_IMAGE_QUALITY", 1};
constexpr IntKey kEventFps{"NET_EVENT_FPS", 1};

// Extra-type data for Only G Data, forced whenever the rate is None or telematics is off.
constexpr int kOnlyGData = 0;

QString VxlText(const char* key, const char* def) { return theApp.GetLangText("VXL5", key, def); }

}  // namespace

CDlgSetVXL5NewMain::CDlgSetVXL5NewMain(QWidget* parent) : CKvPage(parent) {}

// The lists are filled only after their combos exist, and the hiding and edition rules come after
// the layout, so hidden controls still keep their grid cells.
void CDlgSetVXL5NewMain::OnInitDialog()
{
    InstallPageKeyFilter(this);
    BuildServerRows();
    BuildTransmitGroup();
    BuildEventImagesGroup();

    auto* server = new QGridLayout;
    server->addWidget(m_lblDomain, 0, 0);
    server->addWidget(m_edtDomain, 0, 1);
    server->addWidget(m_lblDomainExample, 0, 2);
    server->addWidget(m_lblLicenseKey, 1, 0);
    server->addWidget(m_edtLicenseKey, 1, 1);
    server->addWidget(m_chkEnable, 1, 2);
    server->setColumnStretch(1, 1);
    FollowEnabled(m_lblDomain, {m_edtDomain});
    FollowEnabled(m_lblDomainExample, {m_edtDomain});
    FollowEnabled(m_lblLicenseKey, {m_edtLicenseKey});
    auto* page = new QVBoxLayout(this);
    page->addLayout(server);
    page->addWidget(m_grpTransmit);
    page->addWidget(m_grpEventImages);
    page->addStretch(1);

    InitCombos();

    m_edtLicenseKey->m_nFilterMode = CKvEdit::FilterAsciiNoSpace;
    // Enable and snapshot FPS stay built but hidden. Enable follows the network page through
    // SetNetEnable and is still saved, while the snapshot FPS list is neither loaded nor saved
    // here.
    m_chkEnable->hide();
    m_lblSnapshotFps->hide();
    m_cboSnapshotFps->hide();
    if (theApp.IsEdition(24)) {
        // The address is kept as loaded, out of the user's sight.
        m_lblDomain->hide();
        m_edtDomain->hide();
        m_lblDomainExample->hide();
        m_edtDomain->setEnabled(false);
    }

    // User actions only: loading a file runs none of these.
    connect(m_chkEnable, &QCheckBox::clicked, this, &CDlgSetVXL5NewMain::OnEnableClicked);
    connect(m_chkLiveTrack, &QCheckBox::clicked, this, &CDlgSetVXL5NewMain::OnLiveTrackClicked);
    connect(m_chkDrv, &QCheckBox::clicked, this, &CDlgSetVXL5NewMain::OnDrvClicked);
    connect(m_chkEvent, &QCheckBox::clicked, this, &CDlgSetVXL5NewMain::OnEventClicked);
    connect(m_cboDrvRate, &QComboBox::activated, this, &CDlgSetVXL5NewMain::OnDrvRateChange);
}

void CDlgSetVXL5NewMain::BuildServerRows()
{
    m_chkEnable = new QCheckBox(VxlText("ENABLE", "Enable"), this);
    m_lblDomain = new QLabel(VxlText("DOMAIN", "Domain/Static IP and Port #"), this);
    m_edtDomain = new QLineEdit(this);
    // A fixed example address, not translated, shown beside the domain edit.
    m_lblDomainExample = new QLabel(QStringLiteral("http://www.example.com:5000"), this);
    m_lblLicenseKey = new QLabel(VxlText("LICENSEKEY", "License Key"), this);
    m_edtLicenseKey = new CKvEdit(this);
}

// Four boxes in a 2 by 2 grid: tracking and telematics on top, event data and notification below.
void CDlgSetVXL5NewMain::BuildTransmitGroup()
{
    m_grpTransmit = new QGroupBox(VxlText("TRANSMIT", "Transmit"), this);

    m_grpTrackingData = new QGroupBox(VxlText("TRACKINGDATA", "Tracking Data"), m_grpTransmit);
    m_chkLiveTrack = new QCheckBox(VxlText("TRANSMITLIVETRACK", "Transmit Live Tracking Data"), m_grpTrackingData);
    m_lblLiveTrackType = new QLabel(VxlText("TRANSMITLIVETRACKTYPE", "Live Tracking Data Type"), m_grpTrackingData);
    m_cboLiveTrackType = new QComboBox(m_grpTrackingData);
    auto* tracking = new QGridLayout(m_grpTrackingData);
    tracking->addWidget(m_chkLiveTrack, 0, 0, 1, 2);
    AddRow(tracking, 1, m_lblLiveTrackType, {m_cboLiveTrackType});

    m_grpTelematics = new QGroupBox(VxlText("TELEMATICSDATA", "Telematics Data (DRV)"), m_grpTransmit);
    m_chkDrv = new QCheckBox(VxlText("TRANSMITDRV", "Transmit Telematics Data (DRV)"), m_grpTelematics);
    m_lblDrvRate = new QLabel(VxlText("TRANSMITDRVHZ", "G-Sensor/Gyro Data"), m_grpTelematics);
    m_cboDrvRate = new QComboBox(m_grpTelematics);
    m_lblDrvExtra = new QLabel(VxlText("TRANSMITDRVHZEXTRA", "Extra Data Type"), m_grpTelematics);
    m_cboDrvExtra = new QComboBox(m_grpTelematics);
    auto* telematics = new QGridLayout(m_grpTelematics);
    telematics->addWidget(m_chkDrv, 0, 0, 1, 2);
    AddRow(telematics, 1, m_lblDrvRate, {m_cboDrvRate});
    AddRow(telematics, 2, m_lblDrvExtra, {m_cboDrvExtra});

    m_grpEventData = new QGroupBox(VxlText("EVENTDATA", "Event Data"), m_grpTransmit);
    m_chkEvent = new QCheckBox(VxlText("TRANSMITEVENT", "Transmit Event Data"), m_grpEventData);
    m_chkEventGValue = new QCheckBox(VxlText("INCLUDEGVALUE", "Include G-Sensor/Gyro Data"), m_grpEventData);
    auto* event = new QVBoxLayout(m_grpEventData);
    event->addWidget(m_chkEvent);
    event->addWidget(m_chkEventGValue);

    m_grpNotification = new QGroupBox(VxlText("NOTIFICATION", "Notification"), m_grpTransmit);
    m_chkNotifyECall =
        new QCheckBox(VxlText("TRANSMITECALLNOTIFICATION", "Transmit Emergency Call"), m_grpNotification);
    m_chkNotifyTemperature =
        new QCheckBox(VxlText("TRANSMITTEMPWARNINGNOTIFICATION", "Transmit Temperature Warning"), m_grpNotification);
    auto* notification = new QVBoxLayout(m_grpNotification);
    notification->addWidget(m_chkNotifyECall);
    notification->addWidget(m_chkNotifyTemperature);

    auto* grid = new QGridLayout(m_grpTransmit);
    grid->addWidget(m_grpTrackingData, 0, 0);
    grid->addWidget(m_grpTelematics, 0, 1);
    grid->addWidget(m_grpEventData, 1, 0);
    grid->addWidget(m_grpNotification, 1, 1);
}

// Two label-and-list column pairs, 0-1 and 3-4, with empty stretch columns 2 and 5 keeping them
// apart; the camera checks share row 0 on the left side.
void CDlgSetVXL5NewMain::BuildEventImagesGroup()
{
    m_grpEventImages = new QGroupBox(VxlText("EVENTIMAGES", "Event Images"), this);
    QWidget* group = m_grpEventImages;
    m_chkCam1 = new QCheckBox(QStringLiteral("CAM1"), group);
    m_chkCam2 = new QCheckBox(QStringLiteral("CAM2"), group);
    m_lblPreEvent = new QLabel(VxlText("PREEVENT", "Pre-Event"), group);
    m_cboPreEvent = new QComboBox(group);
    m_lblPostEvent = new QLabel(VxlText("POSTEVENT", "Post-Event"), group);
    m_cboPostEvent = new QComboBox(group);
    m_lblEventFps = new QLabel(VxlText("EVENTFPS", "Event FPS"), group);
    m_cboEventFps = new QComboBox(group);
    m_lblQuality = new QLabel(VxlText("QUALITYEVENT", "Event/Snapshot Quality"), group);
    m_cboQuality = new QComboBox(group);
    m_lblSnapshotFps = new QLabel(VxlText("SNAPSHOTFPS", "Snapshot FPS"), group);
    m_cboSnapshotFps = new QComboBox(group);
    auto* grid = new QGridLayout(group);
    grid->addLayout(PackedRow({m_chkCam1, m_chkCam2}), 0, 0, 1, 2);
    grid->addWidget(m_lblPreEvent, 1, 0);
    grid->addWidget(m_cboPreEvent, 1, 1);
    grid->addWidget(m_lblPostEvent, 2, 0);
    grid->addWidget(m_cboPostEvent, 2, 1);
    grid->addWidget(m_lblEventFps, 0, 3);
    grid->addWidget(m_cboEventFps, 0, 4);
    grid->addWidget(m_lblQuality, 1, 3);
    grid->addWidget(m_cboQuality, 1, 4);
    grid->addWidget(m_lblSnapshotFps, 2, 3);
    grid->addWidget(m_cboSnapshotFps, 2, 4);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(5, 1);
    const std::pair<QLabel*, QComboBox*> rows[] = {{m_lblPreEvent, m_cboPreEvent},
                                                   {m_lblPostEvent, m_cboPostEvent},
                                                   {m_lblEventFps, m_cboEventFps},
                                                   {m_lblQuality, m_cboQuality},
                                                   {m_lblSnapshotFps, m_cboSnapshotFps}};
    for (const auto& [label, list] : rows)
        FollowEnabled(label, {list});
}

// Item data carry the stored values. The rate list has None (0), then six rates whose data equal
// the Hz, so "10 Hz" stores 10. The two seconds lists hold 16 items, 0 to 15. Quality data step
// from 1 to 3 to 5, so position and value differ.
void CDlgSetVXL5NewMain::InitCombos()
{
    m_cboLiveTrackType->clear();
    m_cboLiveTrackType->addItem(QStringLiteral("LiveTrack2"), 0);
    m_cboLiveTrackType->addItem(QStringLiteral("LiveTrack3"), 1);

    m_cboDrvRate->clear();
    m_cboDrvRate->addItem(theApp.GetLangText("ETC", "NONE", "None"), 0);
    for (int hz : {1, 4, 5, 10, 20, 100})
        m_cboDrvRate->addItem(CVarnelApp::FormatString("%d Hz", hz), hz);

    m_cboDrvExtra->clear();
    m_cboDrvExtra->addItem(VxlText("ONLYGDATA", "Only G Data"), kOnlyGData);
    m_cboDrvExtra->addItem(VxlText("WITHEXTRAINFO", "With Extra Info"), 1);

    const QString sec = theApp.GetLangText("ETC", "SEC", "Sec");
    for (QComboBox* seconds : {m_cboPreEvent, m_cboPostEvent}) {
        seconds->clear();
        for (int n = 0; n <= 15; ++n)
            seconds->addItem(CVarnelApp::FormatString("%d %s", n, sec), n);
    }

    m_cboQuality->clear();
    m_cboQuality->addItem(theApp.GetLangText("RECORD", "Q_NORMAL", "Normal"), 1);
    m_cboQuality->addItem(theApp.GetLangText("RECORD", "Q_HIGH", "High"), 3);
    m_cboQuality->addItem(theApp.GetLangText("RECORD", "Q_SUPER", "Super"), 5);

    // Event and snapshot FPS get the same four items.
    for (QComboBox* fps : {m_cboEventFps, m_cboSnapshotFps}) {
        fps->clear();
        for (int n : {1, 2, 5, 10})
            fps->addItem(QString::number(n), n);
    }
}

void CDlgSetVXL5NewMain::LoadSettings(const QString& path)
{
    // The hidden Enable is not read: the network page, loaded before, has set it.
    const PageSection vxl(QStringLiteral("VXL5"), path);
    vxl.LoadText(m_edtDomain, kUrl);
    vxl.LoadText(m_edtLicenseKey, kDasKey);

    vxl.LoadCheck(m_chkDrv, kUploadDrv);
    // LoadCombo's result for the rate decides the path: any value other than 0 loads the extra
    // type, while 0 (None) ignores the stored one and shows Only G Data, disabled. UpdateControls
    // at the end applies this rule again.
    if (vxl.LoadCombo(m_cboDrvRate, kDrvRate) != 0) {
        vxl.LoadCombo(m_cboDrvExtra, kDrvExtra);
    } else {
        SelectComboByData(m_cboDrvExtra, kOnlyGData);
        m_cboDrvExtra->setEnabled(false);
    }
    vxl.LoadCheck(m_chkLiveTrack, kLiveTrack);
    vxl.LoadCombo(m_cboLiveTrackType, kLiveTrackType);

    vxl.LoadCheck(m_chkEvent, kUploadEvent);
    vxl.LoadCheck(m_chkEventGValue, kEventGValue);
    vxl.LoadCheck(m_chkNotifyECall, kNotifyECall);
    vxl.LoadCheck(m_chkNotifyTemperature, kNotifyTemperature);

    // Bit 0 is CAM1 and bit 1 is CAM2: a stored 3 checks both, 2 checks only CAM2, and higher bits
    // are ignored.
    const int channels = vxl.Int(kEventChannels);
    m_chkCam1->setChecked((channels & 1) != 0);
    m_chkCam2->setChecked((channels & 2) != 0);

    vxl.LoadCombo(m_cboPreEvent, kEventPre);
    vxl.LoadCombo(m_cboPostEvent, kEventPost);
    vxl.LoadCombo(m_cboQuality, kImageQuality);
    vxl.LoadCombo(m_cboEventFps, kEventFps);
    // Runs after every value is in place, so the enabling reflects the loaded checks and the
    // Enable state the network page set earlier.
    UpdateControls();
}

void CDlgSetVXL5NewMain::SaveSettings(const QString& path)
{
    // Every key is written, whatever the enabled state of its control.
    const PageSection vxl(QStringLiteral("VXL5"), path);
    // NET_ENABLE comes from the hidden check, whose state the network page sets.
    vxl.SaveCheck(kNetEnable, m_chkEnable);
    vxl.SaveText(kUrl, m_edtDomain);
    vxl.SaveText(kDasKey, m_edtLicenseKey);
    vxl.SaveCheck(kUploadDrv, m_chkDrv);
    vxl.SaveCombo(kDrvRate, m_cboDrvRate);
    vxl.SaveCombo(kDrvExtra, m_cboDrvExtra);
    vxl.SaveCheck(kLiveTrack, m_chkLiveTrack);
    vxl.SaveCombo(kLiveTrackType, m_cboLiveTrackType);
    vxl.SaveCheck(kUploadEvent, m_chkEvent);
    vxl.SaveCheck(kEventGValue, m_chkEventGValue);
    vxl.SaveCheck(kNotifyECall, m_chkNotifyECall);
    vxl.SaveCheck(kNotifyTemperature, m_chkNotifyTemperature);
    // CAM1 adds 1 and CAM2 adds 2, so only CAM2 gives 2 and both give 3.
    vxl.WriteInt(kEventChannels, (m_chkCam1->isChecked() ? 1 : 0) + (m_chkCam2->isChecked() ? 2 : 0));
    vxl.SaveCombo(kEventPre, m_cboPreEvent);
    vxl.SaveCombo(kEventPost, m_cboPostEvent);
    vxl.SaveCombo(kImageQuality, m_cboQuality);
    vxl.SaveCombo(kEventFps, m_cboEventFps);
}

void CDlgSetVXL5NewMain::UpdateControls()
{
    if (!m_chkEnable)
        return;  // not built yet: pages of earlier tabs are built first
    // Enable directly sets the 13 listed controls. The live-track type, rate, extra type and event
    // G-value check are left to the three updates that follow, since each also needs a second
    // condition. Snapshot FPS is not touched.
    const bool e = m_chkEnable->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_edtDomain, m_edtLicenseKey, m_chkLiveTrack, m_chkEvent, m_chkDrv, m_chkNotifyECall,
             m_chkNotifyTemperature, m_chkCam1, m_chkCam2, m_cboPreEvent, m_cboPostEvent, m_cboQuality, m_cboEventFps})
        w->setEnabled(e);
    UpdateLiveTrackType();
    UpdateDrvControls();
    UpdateEventGValue();
}

// With telematics checked, the rate follows Enable and the extra type also needs a rate other than
// None, with None forcing Only G Data. For example, Enable on, telematics on and rate 10 enable
// both lists. With telematics off, both are disabled whatever Enable is.
void CDlgSetVXL5NewMain::UpdateDrvControls()
{
    const bool e = m_chkEnable->isChecked();
    const int rate = ComboData(m_cboDrvRate);
    if (m_chkDrv->isChecked()) {
        m_cboDrvRate->setEnabled(e);
        m_cboDrvExtra->setEnabled(e && rate != 0);
        if (rate == 0)
            SelectComboByData(m_cboDrvExtra, kOnlyGData);
        return;
    }
    // Without telematics the rate keeps its selection; the extra data goes back to "Only G Data".
    SelectComboByData(m_cboDrvExtra, kOnlyGData);
    m_cboDrvRate->setEnabled(false);
    m_cboDrvExtra->setEnabled(false);
}

// Sets the hidden check and its enabled state to the same value, so turning the network off also
// locks the check. UpdateControls is not run here: the page's enabling changes when it next runs,
// as at the end of LoadSettings. Before the page is built, the value is dropped.
void CDlgSetVXL5NewMain::SetNetEnable(bool on)
{
    if (!m_chkEnable)
        return;
    m_chkEnable->setChecked(on);
    m_chkEnable->setEnabled(on);
}

// False while the page is not built.
bool CDlgSetVXL5NewMain::IsNetEnabled() const { return m_chkEnable && m_chkEnable->isChecked(); }

void CDlgSetVXL5NewMain::UpdateLiveTrackType()
{
    m_cboLiveTrackType->setEnabled(m_chkEnable->isChecked() && m_chkLiveTrack->isChecked());
}

// Like the live-track type, the G-value check needs both Enable and its own parent check, here the
// event check.
void CDlgSetVXL5NewMain::UpdateEventGValue()
{
    m_chkEventGValue->setEnabled(m_chkEnable->isChecked() && m_chkEvent->isChecked());
}

void CDlgSetVXL5NewMain::OnEnableClicked() { UpdateControls(); }

void CDlgSetVXL5NewMain::OnLiveTrackClicked() { UpdateLiveTrackType(); }

void CDlgSetVXL5NewMain::OnDrvClicked() { UpdateDrvControls(); }

void CDlgSetVXL5NewMain::OnEventClicked() { UpdateEventGValue(); }

// The rate list takes user input only while it is enabled, which UpdateDrvControls allows only
// with telematics checked and Enable on, so only the rate part of the rule is applied here. None
// forces Only G Data and locks the list, and any rate unlocks it.
void CDlgSetVXL5NewMain::OnDrvRateChange()
{
    if (ComboData(m_cboDrvRate) != 0) {
        m_cboDrvExtra->setEnabled(true);
        return;
    }
    SelectComboByData(m_cboDrvExtra, kOnlyGData);
    m_cboDrvExtra->setEnabled(false);
}
