/*
 * Builds the Record page: per-camera resolution, frame-rate and quality lists, a recording-time
 * estimate, record mode with its continuous/event split, pre and post times, audio, parking, an
 * encryption number and two automatic-removal times, all kept in section RECORD. The device page's
 * camera checks enable each channel row. Each FPS list is rebuilt often, so the chosen rate lives
 * in m_nStoredFps and is reselected after every refill. Removal times are stored as total hours
 * and split into days and hours lists. The encryption number is scrambled before it is stored.
 * Changes to the channels and the mode also refresh the event page.
 */
#include "pages/general/DlgSetRecord.h"

#include "app/EncScramble.h"
#include "app/KvEdit.h"
#include "app/VarnelApp.h"
#include "pages/PageRegistry.h"
#include "pages/general/RecordEstimate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Keys of section RECORD, in the order the page writes them ("%d" is the channel, 0 or 1).
constexpr IntKey kChNormalFps{"CH%d_NORMALFPS", 5};
// The default 6 is the data of the "1080p" item.
constexpr IntKey kChResolution{"CH%d_RESOLUTION", 6};
constexpr IntKey kChQuality{"CH%d_QUALITY", 1};
constexpr IntKey kRecordType{"RECORDTYPE", 1};
constexpr IntKey kCh0Audio{"CH0_AUDIO", 0};
constexpr IntKey kRecordAudByPanic{"RECORD_AUD_BYPANIC", 0};
constexpr IntKey kSdNormalRatio{"SD_NORMAL_RATIO", 5};
constexpr IntKey kEvtRecPre{"EVTREC_PRE", 10};
constexpr IntKey kEvtRecPost{"EVTREC_POST", 10};
constexpr IntKey kParkingModeEnable{"PARKING_MODE_ENABLE", 1};
constexpr IntKey kMediaExpireTime{"MEDIA_EXPIRE_TIME", 0};
constexpr IntKey kSdDrivingExpireTime{"SD_DRIVING_EXPIRE_TIME", 0};
constexpr IntKey kEncUserPwd{"ENC_USERPWD", 0};

// Record modes, as stored in RECORDTYPE.
constexpr int kModeContinuous = 1;
constexpr int kModeEvent = 2;
constexpr int kModeContinuousEvent = 3;

// The longest removal time the days lists offer; their hours lists go to 23.
constexpr int kRemoveDaysMax = 59;

// Every FPS list offers these rates, 0 included, and each item's data is its rate.
constexpr int kFrameRates[] = {0, 1, 2, 3, 4, 5, 10, 15, 30};
// The typing limit of the encryption edit.
constexpr int kEncryptionChars = 8;

// The device page's check of camera `channel` (0 "CAM1", 1 "CAM2").
bool CameraOn(int channel) { return g_pMainDlg->m_pageDevice.IsCameraOn(channel); }

// "%d <unit>" items for n = first to last, the value n.
void FillCounts(QComboBox* list, int first, int last, const QString& unit)
{
    // The list is cleared first, so refilling never duplicates items. For example, 0 to 20 with
    // "Sec" gives 21 items, "0 Sec" to "20 Sec".
    list->clear();
    for (int n = first; n <= last; ++n)
        list->addItem(CVarnelApp::FormatString("%d %s", n, unit), n);
}

// Example: checked with 2 days and 5 hours gives 53; unchecked gives 0 whatever is selected, and
// LoadRemoval reads 0 as removal off.
int RemovalHours(const QCheckBox* check, const QComboBox* days, const QComboBox* hours)
{
    return check->isChecked() ? ComboData(days) * 24 + ComboData(hours) : 0;
}

}  // namespace

// Widgets appear only in OnInitDialog, so the accessors below cope with null pointers.
CDlgSetRecord::CDlgSetRecord(QWidget* parent) : CKvPage(parent) {}

// The By Panic check is shown, loaded and saved only when the application's edition test answers
// true.
bool CDlgSetRecord::HasByPanic() const { return theApp.IsEdition(11, 25); }

// Gives 0, the "Off" data, before the page is built.
int CDlgSetRecord::RecordMode() const { return m_cboRecordMode ? ComboData(m_cboRecordMode) : 0; }

// True for the two modes that record events, Event and Continuous+Event.
bool CDlgSetRecord::RecordsEvents() const
{
    const int mode = RecordMode();
    return mode == kModeEvent || mode == kModeContinuousEvent;
}

// Empty before the page is built.
QString CDlgSetRecord::EncryptionText() const { return m_edtEncryption ? m_edtEncryption->text() : QString(); }

void CDlgSetRecord::OnInitDialog()
{
    InstallPageKeyFilter(this);
    BuildChannelGroup();
    BuildDataUsageGroup();
    BuildVideoGroup();
    BuildDrivingGroup();

    auto* left = new QVBoxLayout;
    left->addWidget(m_grpChannel);
    left->addWidget(m_grpDataUsage);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_grpVideo);
    right->addWidget(m_grpDriving);
    right->addStretch(1);
    auto* page = new QHBoxLayout(this);
    page->addLayout(left, 1);
    page->addLayout(right, 1);

    // Runs after the Build methods because it fills widgets they create.
    InitCombos();

    // User actions only, except the slider's shares, which follow the slider however it moves.
    for (const ChannelCombos& row : m_channels)
        connect(row.m_cboResolution, &QComboBox::activated, this, &CDlgSetRecord::OnCbnSelchangeResolution);
    connect(m_channels[0].m_cboFps, &QComboBox::activated, this, &CDlgSetRecord::OnCbnSelchangeFps1);
    connect(m_channels[1].m_cboFps, &QComboBox::activated, this, &CDlgSetRecord::OnCbnSelchangeFps2);
    connect(m_cboRecordMode, &QComboBox::activated, this, &CDlgSetRecord::OnCbnSelchangeRecordMode);
    connect(m_cboRemoveDays, &QComboBox::activated, this, &CDlgSetRecord::OnCbnSelchangeRemoveDays);
    connect(m_cboDrivingRemoveDays, &QComboBox::activated, this, &CDlgSetRecord::OnCbnSelchangeDrivingRemoveDays);
    connect(m_btnCalculate, &QPushButton::clicked, this, &CDlgSetRecord::OnBnClickedCalculate);
    connect(m_chkAutoRemove, &QCheckBox::clicked, this, &CDlgSetRecord::OnBnClickedAutoRemove);
    connect(m_chkDrivingAutoRemove, &QCheckBox::clicked, this, &CDlgSetRecord::OnBnClickedDrivingAutoRemove);
    connect(m_chkAudio, &QCheckBox::clicked, this, &CDlgSetRecord::OnBnClickedRecordAudio);
    connect(m_sldRatio, &QSlider::valueChanged, this, &CDlgSetRecord::UpdateRatioText);
}

void CDlgSetRecord::BuildChannelGroup()
{
    m_grpChannel = new QGroupBox(theApp.GetLangText("RECORD", "CHANNEL", "Channel"), this);
    m_lblResolution = new QLabel(theApp.GetLangText("RECORD", "RESOLUTION", "Resolution"), m_grpChannel);
    m_lblFps = new QLabel(theApp.GetLangText("RECORD", "FPS", "FPS"), m_grpChannel);
    m_lblQuality = new QLabel(theApp.GetLangText("RECORD", "QUALITY", "Quality"), m_grpChannel);
    auto* channel = new QGridLayout(m_grpChannel);
    channel->addWidget(m_lblResolution, 0, 1);
    channel->addWidget(m_lblFps, 0, 2);
    channel->addWidget(m_lblQuality, 0, 3);
    for (int ch = 0; ch < 2; ++ch) {
        ChannelCombos& row = m_channels[ch];
        row.m_cboResolution = new QComboBox(m_grpChannel);
        row.m_cboFps = new QComboBox(m_grpChannel);
        row.m_cboQuality = new QComboBox(m_grpChannel);
        // The channel names are fixed and not taken from the language file.
        auto* name = new QLabel(ch == 0 ? QStringLiteral("CH1") : QStringLiteral("CH2"), m_grpChannel);
        channel->addWidget(name, ch + 1, 0);
        channel->addWidget(row.m_cboResolution, ch + 1, 1);
        channel->addWidget(row.m_cboFps, ch + 1, 2);
        channel->addWidget(row.m_cboQuality, ch + 1, 3);
        FollowEnabled(name, {row.m_cboResolution, row.m_cboFps, row.m_cboQuality});
    }
    channel->setColumnStretch(4, 1);
}

void CDlgSetRecord::BuildDataUsageGroup()
{
    m_grpDataUsage = new QGroupBox(theApp.GetLangText("RECORD", "DATAUSAGE", "Data Usage"), this);
    m_lblDiskSize = new QLabel(theApp.GetLangText("RECORD", "DISKSIZE", "Disk Size"), m_grpDataUsage);
    m_cboCardSize = new QComboBox(m_grpDataUsage);
    m_lblEstimate = new QLabel(m_grpDataUsage);
    m_btnCalculate = new QPushButton(theApp.GetLangText("RECORD", "CALC", "Calculate"), m_grpDataUsage);
    // Not auto-default, so keyboard focus does not turn it into the default button.
    m_btnCalculate->setAutoDefault(false);
    auto* usage = new QGridLayout(m_grpDataUsage);
    usage->addWidget(m_lblDiskSize, 0, 0);
    usage->addLayout(PackedRow({m_cboCardSize}), 0, 1);
    usage->addWidget(m_lblEstimate, 1, 0, 1, 2);
    usage->addLayout(PackedRow({m_btnCalculate}), 2, 1);
}

void CDlgSetRecord::BuildVideoGroup()
{
    m_grpVideo = new QGroupBox(theApp.GetLangText("RECORD", "VIDEO", "Video Data"), this);
    m_lblRecordMode = new QLabel(theApp.GetLangText("RECORD", "RECMODE", "Record Mode"), m_grpVideo);
    m_cboRecordMode = new QComboBox(m_grpVideo);
    m_lblContinuous = new QLabel(theApp.GetLangText("RECORD", "CONTINUOUS", "Continuous"), m_grpVideo);
    m_lblEvent = new QLabel(theApp.GetLangText("RECORD", "EVENT", "Event"), m_grpVideo);
    m_sldRatio = new QSlider(Qt::Horizontal, m_grpVideo);
    m_sldRatio->setTickPosition(QSlider::TicksBelow);
    m_sldRatio->setTickInterval(1);
    m_sldRatio->setPageStep(1);
    m_edtContinuousShare = new QLineEdit(m_grpVideo);
    m_edtEventShare = new QLineEdit(m_grpVideo);
    for (QLineEdit* share : {m_edtContinuousShare, m_edtEventShare}) {
        share->setReadOnly(true);
        share->setFocusPolicy(Qt::NoFocus);
        share->setAlignment(Qt::AlignCenter);
        // The two share boxes only display the split that UpdateRatioText writes.
        share->setMaximumWidth(70);
    }
    m_lblPre = new QLabel(theApp.GetLangText("RECORD", "PRE", "Pre"), m_grpVideo);
    m_cboPreRecord = new QComboBox(m_grpVideo);
    m_lblPost = new QLabel(theApp.GetLangText("RECORD", "POST", "Post"), m_grpVideo);
    m_cboPostRecord = new QComboBox(m_grpVideo);
    m_chkParkingMode = new QCheckBox(theApp.GetLangText("RECORD", "PARKINGREC", "Parking Mode"), m_grpVideo);
    m_chkAudio = new QCheckBox(theApp.GetLangText("RECORD", "AUDIO", "Audio"), m_grpVideo);
    m_chkByPanic = new QCheckBox(theApp.GetLangText("RECORD", "BYPANIC", "By Panic"), m_grpVideo);
    m_lblEncryption = new QLabel(
        RangeLabel(theApp.GetLangText("RECORD", "ENCRYPTION", "Encryption No."), kEncNumberMin, kEncNumberMax),
        m_grpVideo);
    m_edtEncryption = new CKvEdit(m_grpVideo);
    m_edtEncryption->setEchoMode(QLineEdit::Password);
    // Wide enough for eleven zeros plus a 12-pixel margin.
    m_edtEncryption->setMaximumWidth(m_edtEncryption->fontMetrics().horizontalAdvance(QStringLiteral("00000000000"))
                                     + 12);
    const QString autoRemove = theApp.GetLangText("RECORD", "AUTOREMOVE", "Automatically remove");
    m_chkAutoRemove = new QCheckBox(autoRemove, m_grpVideo);
    m_cboRemoveDays = new QComboBox(m_grpVideo);
    m_cboRemoveHours = new QComboBox(m_grpVideo);

    auto* shares = new QGridLayout;
    shares->addWidget(m_lblContinuous, 0, 0, Qt::AlignLeft);
    shares->addWidget(m_sldRatio, 0, 1);
    FollowEnabled(m_lblContinuous, {m_sldRatio});
    FollowEnabled(m_lblEvent, {m_sldRatio});
    shares->addWidget(m_lblEvent, 0, 2, Qt::AlignRight);
    shares->addWidget(m_edtContinuousShare, 1, 0);
    shares->addWidget(m_edtEventShare, 1, 2);
    auto* audio = new QVBoxLayout;
    audio->addWidget(m_chkAudio);
    audio->addWidget(m_chkByPanic);
    auto* video = new QGridLayout(m_grpVideo);
    video->addWidget(m_lblRecordMode, 0, 0);
    video->addLayout(PackedRow({m_cboRecordMode}), 0, 1);
    video->addLayout(shares, 1, 0, 1, 2);
    video->addWidget(m_lblPre, 2, 0);
    video->addLayout(PackedRow({m_cboPreRecord}), 2, 1);
    video->addWidget(m_lblPost, 3, 0);
    video->addLayout(PackedRow({m_cboPostRecord}), 3, 1);
    video->addWidget(m_chkParkingMode, 4, 0);
    video->addLayout(audio, 4, 1);
    video->addWidget(m_lblEncryption, 5, 0);
    video->addLayout(PackedRow({m_edtEncryption}), 5, 1);
    video->addWidget(m_chkAutoRemove, 6, 0);
    video->addLayout(PackedRow({m_cboRemoveDays, m_cboRemoveHours}), 6, 1);
}

void CDlgSetRecord::BuildDrivingGroup()
{
    m_grpDriving = new QGroupBox(theApp.GetLangText("RECORD", "DRIVINGDATA", "Driving Data"), this);
    m_chkDrivingAutoRemove =
        new QCheckBox(theApp.GetLangText("RECORD", "AUTOREMOVE", "Automatically remove"), m_grpDriving);
    m_cboDrivingRemoveDays = new QComboBox(m_grpDriving);
    m_cboDrivingRemoveHours = new QComboBox(m_grpDriving);
    m_grpDriving->setLayout(PackedRow({m_chkDrivingAutoRemove, m_cboDrivingRemoveDays, m_cboDrivingRemoveHours}));
}

void CDlgSetRecord::InitCombos()
{
    for (const ChannelCombos& row : m_channels) {
        row.m_cboResolution->clear();
        row.m_cboResolution->addItem(QStringLiteral("720p"), 0);
        // The item data, 0 or 6, is the value stored in CH%d_RESOLUTION.
        row.m_cboResolution->addItem(QStringLiteral("1080p"), 6);
        row.m_cboQuality->clear();
        row.m_cboQuality->addItem(theApp.GetLangText("RECORD", "Q_NORMAL", "Normal"), 0);
        row.m_cboQuality->addItem(theApp.GetLangText("RECORD", "Q_HIGH", "High"), 1);
        row.m_cboQuality->addItem(theApp.GetLangText("RECORD", "Q_SUPER", "Super"), 2);
    }

    m_cboRecordMode->clear();
    // "Off" carries 0; the other modes carry the RECORDTYPE values.
    m_cboRecordMode->addItem(theApp.GetLangText("ETC", "OFF", "Off"), 0);
    m_cboRecordMode->addItem(theApp.GetLangText("RECORD", "CONTINUOUS", "Continuous"), kModeContinuous);
    m_cboRecordMode->addItem(theApp.GetLangText("RECORD", "EVENT", "Event"), 2);
    m_cboRecordMode->addItem(theApp.GetLangText("RECORD", "CONTINUOUSEVENT", "Continuous+Event"), kModeContinuousEvent);

    const QString sec = theApp.GetLangText("ETC", "SEC", "Sec");
    // Pre-record offers 0 to 20 seconds, post-record 1 to 30.
    FillCounts(m_cboPreRecord, 0, 20, sec);
    FillCounts(m_cboPostRecord, 1, 30, sec);
    const QString days = theApp.GetLangText("ETC", "DAYS", "Days");
    // Only the days lists are filled here; FillHoursCombo builds the hours lists when a time is
    // loaded or a day count changes.
    FillCounts(m_cboRemoveDays, 0, kRemoveDaysMax, days);
    FillCounts(m_cboDrivingRemoveDays, 0, kRemoveDaysMax, days);

    m_cboCardSize->clear();
    for (int gb : {16, 32, 64, 128, 256})
        m_cboCardSize->addItem(CVarnelApp::FormatString("%dGB", gb), gb);
    // 64GB is selected until the user picks another card size.
    SelectComboByData(m_cboCardSize, 64);

    m_lblEstimate->clear();
    // Each step is ten percent of continuous share, so 3 to 7 covers 30 % to 70 %.
    m_sldRatio->setRange(3, 7);
    // The limit applies to typing; a longer number from a file is shown whole.
    m_edtEncryption->SetLimitText(kEncryptionChars);
    m_edtEncryption->m_nFilterMode = CKvEdit::FilterDigits;
    m_chkByPanic->setVisible(HasByPanic());
}

void CDlgSetRecord::LoadSettings(const QString& path)
{
    const PageSection record(QStringLiteral("RECORD"), path);
    for (int ch = 0; ch < 2; ++ch) {
        record.LoadCombo(m_channels[ch].m_cboResolution, kChResolution.Numbered(ch));
        record.LoadCombo(m_channels[ch].m_cboQuality, kChQuality.Numbered(ch));
    }
    // Runs before the stored rates are read, so its refill still uses the previous rates; the
    // refill after the loop brings in the loaded ones.
    UpdateChannels();
    for (int ch = 0; ch < 2; ++ch)
        m_nStoredFps[ch] = record.Int(kChNormalFps.Numbered(ch));
    FillFpsCombos();

    record.LoadCombo(m_cboRecordMode, kRecordType);
    record.LoadCheck(m_chkAudio, kCh0Audio);
    // Runs after both the mode and the audio check are loaded, since it depends on both.
    UpdateByPanic();
    if (HasByPanic())
        record.LoadCheck(m_chkByPanic, kRecordAudByPanic);
    else
        m_chkByPanic->hide();

    record.LoadCheck(m_chkParkingMode, kParkingModeEnable);
    m_sldRatio->setValue(record.Int(kSdNormalRatio));  // pulled into 3 to 7
    record.LoadCombo(m_cboPreRecord, kEvtRecPre);
    record.LoadCombo(m_cboPostRecord, kEvtRecPost);

    // A stored number that unscrambles to 0 leaves the edit empty.
    const std::uint32_t number = UnscrambleEncNumber(record.Int(kEncUserPwd));
    m_edtEncryption->setText(number != 0 ? QString::number(number) : QString());

    LoadRemoval(record.Int(kMediaExpireTime), m_chkAutoRemove, m_cboRemoveDays, m_cboRemoveHours);
    LoadRemoval(record.Int(kSdDrivingExpireTime), m_chkDrivingAutoRemove, m_cboDrivingRemoveDays,
                m_cboDrivingRemoveHours);

    // Brings the share texts and the mode-, audio- and removal-dependent controls in line with the
    // loaded values, calling the click handlers directly.
    UpdateRatioText();
    UpdateRecordModeControls();
    OnBnClickedAutoRemove();
    OnBnClickedDrivingAutoRemove();
}

void CDlgSetRecord::LoadRemoval(int totalHours, QCheckBox* check, QComboBox* days, QComboBox* hours)
{
    // A time beyond the lists shows, and saves, the longest time they carry.
    totalHours = std::min(totalHours, kRemoveDaysMax * 24 + 23);
    // The hours list is rebuilt before selection so that its range matches the day count. For
    // example, 53 selects 2 days and 5 hours from a 0 to 23 list, and 5 selects 0 days and 5 hours
    // from a 2 to 23 list.
    FillHoursCombo(hours, totalHours);
    SelectComboByData(days, totalHours / 24);
    SelectComboByData(hours, totalHours % 24);
    // A total of 0 leaves removal unchecked.
    check->setChecked(totalHours != 0);
}

void CDlgSetRecord::SaveSettings(const QString& path)
{
    const PageSection record(QStringLiteral("RECORD"), path);
    for (int ch = 0; ch < 2; ++ch) {
        const ChannelCombos& row = m_channels[ch];
        record.SaveCombo(kChNormalFps.Numbered(ch), row.m_cboFps);
        record.SaveCombo(kChResolution.Numbered(ch), row.m_cboResolution);
        record.SaveCombo(kChQuality.Numbered(ch), row.m_cboQuality);
    }
    record.SaveCombo(kRecordType, m_cboRecordMode);
    record.SaveCheck(kCh0Audio, m_chkAudio);
    if (HasByPanic())
        record.SaveCheck(kRecordAudByPanic, m_chkByPanic);
    // Writes the slider position, 3 to 7, not the percentage.
    record.WriteInt(kSdNormalRatio, m_sldRatio->value());
    record.SaveCombo(kEvtRecPre, m_cboPreRecord);
    record.SaveCombo(kEvtRecPost, m_cboPostRecord);
    record.SaveCheck(kParkingModeEnable, m_chkParkingMode);
    record.WriteInt(kMediaExpireTime, RemovalHours(m_chkAutoRemove, m_cboRemoveDays, m_cboRemoveHours));
    record.WriteInt(kSdDrivingExpireTime,
                    RemovalHours(m_chkDrivingAutoRemove, m_cboDrivingRemoveDays, m_cboDrivingRemoveHours));
    // No number, or one outside the range, is stored as 0.
    const int number = LeadingInt(m_edtEncryption->text());
    record.WriteInt(kEncUserPwd, number > 0 ? ScrambleEncNumber(std::uint32_t(number)) : 0);
}

void CDlgSetRecord::UpdateChannels()
{
    for (int ch = 0; ch < 2; ++ch) {
        // Asks the device page whether this camera records.
        const bool on = CameraOn(ch);
        m_channels[ch].m_cboResolution->setEnabled(on);
        m_channels[ch].m_cboFps->setEnabled(on);
        m_channels[ch].m_cboQuality->setEnabled(on);
    }
    // Refills the lists so that a camera switched off shows rate 0.
    FillFpsCombos();
    // The event page depends on which channels are active.
    g_pMainDlg->m_pageEvent.UpdateControls();
}

void CDlgSetRecord::FillFpsCombos()
{
    for (int ch = 0; ch < 2; ++ch) {
        if (!CameraOn(ch))
            m_nStoredFps[ch] = 0;  // stays 0 when the camera comes back, until a rate is chosen or loaded
    }
    for (int ch = 0; ch < 2; ++ch) {
        QComboBox* fps = m_channels[ch].m_cboFps;
        // Each refill rebuilds all the items, so the selection comes from m_nStoredFps rather than
        // from the list. For example, a stored 15 reselects "15".
        fps->clear();
        for (int rate : kFrameRates)
            fps->addItem(QString::number(rate), rate);
        SelectComboByData(fps, m_nStoredFps[ch]);
    }
}

void CDlgSetRecord::UpdateRecordModeControls()
{
    const int mode = ComboData(m_cboRecordMode);
    // Only Continuous+Event has a split, so the slider and the shares are enabled only for it.
    const bool split = mode == kModeContinuousEvent;
    m_sldRatio->setEnabled(split);
    m_edtContinuousShare->setEnabled(split);
    m_edtEventShare->setEnabled(split);
    // Parking mode can be changed only in Continuous mode.
    m_chkParkingMode->setEnabled(mode == kModeContinuous);
}

void CDlgSetRecord::UpdateByPanic()
{
    const int mode = ComboData(m_cboRecordMode);
    // Example: audio checked in Event mode leaves By Panic disabled; in Continuous or
    // Continuous+Event it is enabled.
    m_chkByPanic->setEnabled(m_chkAudio->isChecked() && (mode == kModeContinuous || mode == kModeContinuousEvent));
}

void CDlgSetRecord::UpdateRatioText()
{
    // Example: slider 4 shows "40 %" and "60 %"; "%%" prints a literal percent sign.
    const int continuous = m_sldRatio->value() * 10;
    m_edtContinuousShare->setText(CVarnelApp::FormatString("%d %%", continuous));
    m_edtEventShare->setText(CVarnelApp::FormatString("%d %%", 100 - continuous));
}

void CDlgSetRecord::FillHoursCombo(QComboBox* hours, int totalHours)
{
    // Keeps the current hour, or 0 when the list is still empty.
    int kept = hours->currentIndex() < 0 ? 0 : ComboData(hours);
    // Under one day the list runs from 2 to 23 hours; from one day up it runs from 0 to 23.
    const int first = totalHours < 24 ? 2 : 0;
    if (first == 2 && kept == 0)
        kept = 1;
    FillCounts(hours, first, 23, theApp.GetLangText("ETC", "HOURS", "Hours"));
    // Reselects the kept hour in the rebuilt list.
    SelectComboByData(hours, kept);
}

// Resolution changes refill both FPS lists; the stored rates are kept.
void CDlgSetRecord::OnCbnSelchangeResolution() { FillFpsCombos(); }

void CDlgSetRecord::OnCbnSelchangeFps1()
{
    // Remembers the chosen rate before the refill, which would otherwise restore the old one.
    m_nStoredFps[0] = ComboData(m_channels[0].m_cboFps);
    FillFpsCombos();
}

void CDlgSetRecord::OnCbnSelchangeFps2()
{
    m_nStoredFps[1] = ComboData(m_channels[1].m_cboFps);
    FillFpsCombos();
}

void CDlgSetRecord::OnCbnSelchangeRecordMode()
{
    UpdateRecordModeControls();
    g_pMainDlg->m_pageEvent.UpdateControls();
    UpdateByPanic();
    OnBnClickedAutoRemove();
}

// The total passed is under 24 only for 0 days, which gives the shorter hours list.
void CDlgSetRecord::OnCbnSelchangeRemoveDays() { FillHoursCombo(m_cboRemoveHours, ComboData(m_cboRemoveDays) * 24); }

void CDlgSetRecord::OnCbnSelchangeDrivingRemoveDays()
{
    FillHoursCombo(m_cboDrivingRemoveHours, ComboData(m_cboDrivingRemoveDays) * 24);
}

void CDlgSetRecord::OnBnClickedCalculate()
{
    RecordEstimateChannel channels[2];
    for (int ch = 0; ch < 2; ++ch) {
        const ChannelCombos& row = m_channels[ch];
        // Resolution and quality are passed as list positions; the frame rate is passed as the
        // rate itself.
        channels[ch] = {CameraOn(ch), row.m_cboResolution->currentIndex(), row.m_cboQuality->currentIndex(),
                        ComboData(row.m_cboFps)};
    }
    // The card size is the item data in gigabytes.
    const float hours = EstimateRecordingHours(channels, m_chkAudio->isChecked(), ComboData(m_cboCardSize));
    // Example output with the default texts: "About 12.3 Hours".
    m_lblEstimate->setText(CVarnelApp::FormatString("%s %0.1f %s", theApp.GetLangText("RECORD", "ABOUT", "About"),
                                                    double(hours), theApp.GetLangText("ETC", "HOURS", "Hours")));
}

void CDlgSetRecord::OnBnClickedAutoRemove()
{
    // The removal lists follow the check; the selected time stays put, but RemovalHours ignores it
    // while the check is clear.
    m_cboRemoveDays->setEnabled(m_chkAutoRemove->isChecked());
    m_cboRemoveHours->setEnabled(m_chkAutoRemove->isChecked());
}

void CDlgSetRecord::OnBnClickedDrivingAutoRemove()
{
    m_cboDrivingRemoveDays->setEnabled(m_chkDrivingAutoRemove->isChecked());
    m_cboDrivingRemoveHours->setEnabled(m_chkDrivingAutoRemove->isChecked());
}

// Audio is one of the two conditions for By Panic.
void CDlgSetRecord::OnBnClickedRecordAudio() { UpdateByPanic(); }
