#include "sdcard/DlgFormatSD.h"

#include "app/DlgMessage.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "platform/RawVolume.h"
#include "platform/Volumes.h"
#include "sdcard/Fat32Writer.h"
#include "sdcard/FormatEngines.h"
#include "sdcard/FormatState.h"
#include "sdcard/LogSink.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

std::atomic<CDlgFormatSD*> g_pFormatDlg{nullptr};

namespace {

QString Text(const char* section, const char* key, const char* def)
{
    return theApp.GetLangText(QLatin1String(section), QLatin1String(key), QLatin1String(def));
}

// Why mkfs.fat failed: its exit code and the last line of its error output (its standard output holds only
// its version banner and progress).
QString MkfsFailure(int code, const QByteArray& errors)
{
    if (code < 0)
        return Text("MESSAGE", "MKFSNOTSTARTED", "mkfs.fat could not be started.");
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    const QString last = QString::fromLocal8Bit(lines.constLast().trimmed()).left(300);
    QString text =
        CVarnelApp::FormatString("%s %d", Text("MESSAGE", "MKFSFAILED", "mkfs.fat ended with exit code"), code);
    if (!last.isEmpty())
        text += QStringLiteral(": ") + last;
    return text;
}

// Runs mkfs.fat on the held `card` and returns its exit code; when it failed, logs its error output and sets
// `reason`.
int RunMkfsFat(const platform::HeldDevice& card, bool fat32, QString& reason)
{
    QByteArray errors;
    const int code = RunCommandLineFormat(card, fat32, nullptr, &errors);
    if (code != 0) {
        LogPrintf(VARNEL_LOG_SOURCE(1), "mkfs.fat ended with %d: %s", code, errors.left(900).constData());
        reason = MkfsFailure(code, errors);
    }
    return code;
}

QString ServiceMissingText()
{
    return Text("MESSAGE", "NOSTORAGESERVICE", "The storage service (UDisks2) is not running.");
}

// Neither the tool nor the storage service could open the card: what is needed, and `cause` on a line of its own.
QString ServiceOpenFailure(const QString& cause)
{
    return Text("MESSAGE", "SDSERVICEOPENFAIL",
                "The card could not be opened: this user may not write to it, and the storage service (UDisks2) "
                "did not open it for the tool. The service opens a card for a user only with an administrator's "
                "password, given when the desktop asks for it, unless an administrator has allowed the office's "
                "group once (see the README).")
           + QLatin1Char('\n') + cause.left(300);
}

// What went wrong in the user's words, then the service's or the system's own account on a line of its own.
QString WithCause(const QString& text, const QString& cause) { return text + QLatin1Char('\n') + cause.left(300); }

QString ServiceRefusedText(const QString& cause)
{
    return WithCause(Text("MESSAGE", "SDSERVICEREFUSED",
                          "The storage service (UDisks2) refused to format the card; nothing was written to it."),
                     cause);
}

QString OtherDeviceText(const QString& opened)
{
    return WithCause(Text("MESSAGE", "SDSERVICEOTHERDEVICE",
                          "The storage service (UDisks2) opened another device than the card; nothing was written "
                          "to it. Choose the card again."),
                     opened);
}

QString WriteProtectedText(const QString& device)
{
    return WithCause(Text("MESSAGE", "SDWRITEPROTECTED",
                          "The SD card is write-protected. Slide the lock switch on its side away from LOCK, put it "
                          "back and try again."),
                     CVarnelApp::FormatString("%s: %s", device, QString::fromLocal8Bit(std::strerror(EROFS))));
}

QString PartlyErasedText(const QString& cause)
{
    return WithCause(Text("MESSAGE", "SDPARTLYERASED",
                          "The card may now be partly erased, and its files lost. Format it again before it is used."),
                     cause);
}

QString CardChangedText()
{
    return Text("MESSAGE", "SDCARDCHANGED", "The SD card has changed since it was chosen. Choose the card again.");
}

// Every engine refuses a whole card with a partition table alike, with what to do instead.
QString PartitionTableText()
{
    return Text("MESSAGE", "SDPARTITIONTABLE",
                "The SD card has a partition table but no partition that can be formatted. Give it one FAT "
                "partition, or remove its partition table, with a disk utility; then choose the card again.");
}

}  // namespace

CDlgFormatSD::CDlgFormatSD(const QString& drive, QWidget* parent) : QDialog(parent), m_strDrive(drive)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    m_lblDrive = new QLabel(this);
    m_lblFileSystem = new QLabel(this);
    m_chkQuickFormat = new QCheckBox(this);
    m_chkBackupConfig = new QCheckBox(this);
    m_chkNoCopyConfig = new QCheckBox(this);
    m_chkCopyPlayer = new QCheckBox(this);
    m_chkCopyConfigTool = new QCheckBox(this);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_edtPercent = new QLineEdit(this);
    m_edtPercent->setReadOnly(true);
    m_edtPercent->setAlignment(Qt::AlignCenter);
    m_edtPercent->setFixedWidth(48);
    m_edtPercent->setFocusPolicy(Qt::NoFocus);
    m_btnStart = new QPushButton(this);
    m_btnCancel = new QPushButton(this);
    m_btnClose = new QPushButton(this);
    m_btnStart->setDefault(true);

    auto* driveBox = new QGroupBox(this);
    auto* driveLayout = new QVBoxLayout(driveBox);
    driveLayout->addWidget(m_lblDrive);
    driveLayout->addWidget(m_lblFileSystem);
    driveLayout->addWidget(m_chkQuickFormat);

    auto* optionBox = new QGroupBox(this);
    auto* optionLayout = new QVBoxLayout(optionBox);
    optionLayout->addWidget(m_chkBackupConfig);
    optionLayout->addWidget(m_chkNoCopyConfig);
    optionLayout->addWidget(m_chkCopyPlayer);
    optionLayout->addWidget(m_chkCopyConfigTool);

    auto* progressLayout = new QHBoxLayout;
    progressLayout->addWidget(m_progress, 1);
    progressLayout->addWidget(m_edtPercent);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnStart);
    buttons->addWidget(m_btnCancel);
    buttons->addStretch(1);
    buttons->addWidget(m_btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(driveBox);
    layout->addWidget(optionBox);
    layout->addLayout(progressLayout);
    layout->addLayout(buttons);
    setMinimumWidth(320);

    connect(m_btnStart, &QPushButton::clicked, this, &CDlgFormatSD::OnStart);
    connect(m_btnCancel, &QPushButton::clicked, this, &CDlgFormatSD::OnCancelFormat);
    connect(m_btnClose, &QPushButton::clicked, this, &CDlgFormatSD::OnCloseButton);
    connect(m_chkBackupConfig, &QCheckBox::clicked, this, &CDlgFormatSD::OnBackupConfigClicked);
    connect(m_chkNoCopyConfig, &QCheckBox::clicked, this, &CDlgFormatSD::OnNoCopyConfigClicked);

    connect(this, &CDlgFormatSD::FormatSucceeded, this, &CDlgFormatSD::OnFormatSucceeded, Qt::QueuedConnection);
    connect(this, &CDlgFormatSD::FormatResult, this, &CDlgFormatSD::OnFormatResult, Qt::QueuedConnection);
    connect(this, &CDlgFormatSD::ShowWaitMessage, this, &CDlgFormatSD::OnShowWaitMessage, Qt::QueuedConnection);
    connect(this, &CDlgFormatSD::CloseWaitMessage, this, &CDlgFormatSD::OnCloseWaitMessage, Qt::QueuedConnection);
    connect(this, &CDlgFormatSD::FormatProgress, this, &CDlgFormatSD::OnFormatProgress, Qt::QueuedConnection);
    connect(this, &CDlgFormatSD::ReadyState, this, &CDlgFormatSD::OnReadyState, Qt::QueuedConnection);
    connect(this, &CDlgFormatSD::VolumeOnline, this, &CDlgFormatSD::OnVolumeOnline, Qt::QueuedConnection);
}

CDlgFormatSD::~CDlgFormatSD()
{
    m_bCancel = 1;
    WaitForWorker();
    CDlgFormatSD* self = this;
    g_pFormatDlg.compare_exchange_strong(self, nullptr);
}

void CDlgFormatSD::WaitForWorker() { m_worker.Wait(); }

bool CDlgFormatSD::OnInitDialog()
{
    const std::optional<platform::VolumeInfo> volume = platform::RemovableDeviceAt(m_strDrive);
    if (!volume) {
        ui::MessageBox(this, Text("MESSAGE", "NOTSDDRIVE", "Invalid SD Card Drive"), CVarnelApp::AppName(), ui::MB_OK,
                       ui::MB_ICONWARNING);
        return false;
    }
    const std::optional<platform::DeviceIdentity> identity = platform::ReadDeviceIdentity(volume->device);
    if (!identity || (m_cardIdentity && *m_cardIdentity != *identity)) {
        ui::MessageBox(this, identity ? CardChangedText() : Text("MESSAGE", "NOTSDDRIVE", "Invalid SD Card Drive"),
                       CVarnelApp::AppName(), ui::MB_OK, ui::MB_ICONWARNING);
        return false;
    }
    m_cardIdentity = identity;
    m_strDrive = volume->mountPoint;
    m_strDevice = volume->device;

    setWindowTitle(Text("FORMAT", "INITSDCARD", "Initialize SD Card"));
    m_lblDrive->setText(CVarnelApp::FormatString("%s : %s", Text("FORMAT", "DISKDRIVE", "Drive"),
                                                 m_strDrive.isEmpty() ? m_strDevice : m_strDrive));
    m_lblFileSystem->setText(Text("FORMAT", "FILESYSTEM", "File System : FAT32"));
    m_chkQuickFormat->setText(Text("FORMAT", "QUICKFORMAT", "Quick Format"));
    m_chkBackupConfig->setText(Text("FORMAT", "BACKUPCONFIGFILE", "Backup configuration files"));
    m_chkNoCopyConfig->setText(Text("FORMAT", "NOTCOPYCONFIGFILE", "Do not copy configuration files"));
    m_chkCopyPlayer->setText(Text("FORMAT", "COPYPCVIEWER", "Copy Player"));
    m_chkCopyConfigTool->setText(Text("FORMAT", "COPYCONFIGTOOL", "Copy Configuration Tool"));
    m_btnStart->setText(Text("ETC", "START", "Start"));
    m_btnCancel->setText(Text("ETC", "CANCEL", "Cancel"));
    m_btnClose->setText(Text("ETC", "CLOSE", "Close"));

    m_progress->setRange(0, 100);
    m_progress->setValue(0);

    m_bBackupConfig = 1;
    m_bNoCopyConfig = 0;
    m_bCopyPlayer = 0;
    m_bCopyConfigTool = 0;
    m_chkQuickFormat->setChecked(true);
    m_chkBackupConfig->setChecked(m_bBackupConfig != 0);
    m_chkNoCopyConfig->setChecked(m_bNoCopyConfig != 0);
    m_chkCopyPlayer->setChecked(m_bCopyPlayer != 0);
    m_chkCopyConfigTool->setChecked(m_bCopyConfigTool != 0);

    g_pFormatDlg = this;

    m_btnCancel->setEnabled(false);
    m_chkCopyPlayer->hide();
    m_chkCopyConfigTool->hide();

    if (!m_pWaitDlg)
        m_pWaitDlg = new CDlgMessage(1, this);
    return true;
}

int CDlgFormatSD::DoModal()
{
    if (!OnInitDialog())
        return ui::IDCANCEL;
    return ui::RunModal(*this) == QDialog::Accepted ? ui::IDOK : ui::IDCANCEL;
}

void CDlgFormatSD::OnBackupConfigClicked()
{
    if (m_chkBackupConfig->isChecked())
        m_chkNoCopyConfig->setChecked(false);
}

void CDlgFormatSD::OnNoCopyConfigClicked()
{
    if (m_chkNoCopyConfig->isChecked())
        m_chkBackupConfig->setChecked(false);
}

void CDlgFormatSD::SetOptionsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_chkQuickFormat, m_chkBackupConfig, m_chkNoCopyConfig,
                                                      m_chkCopyPlayer, m_chkCopyConfigTool, m_btnStart, m_btnClose})
        w->setEnabled(enabled);
}

bool CDlgFormatSD::RecheckDrive(Job* job, QString* refusal)
{
    job->device = m_strDevice;
    job->mountPoint.clear();
    job->totalBytes.reset();
    *refusal = Text("MESSAGE", "NOTSDDRIVE", "Invalid SD Card Drive");
    bool listed = false;
    // Mounted: it must still be listed as removable (a format may have mounted it somewhere new).
    for (const platform::VolumeInfo& v : platform::ListVolumes()) {
        if (m_strDevice.isEmpty() || v.device != m_strDevice)
            continue;
        if (!v.removable)
            return false;
        job->mountPoint = v.mountPoint;
        if (v.totalBytes)
            job->totalBytes = v.totalBytes;
        listed = true;
        break;
    }
    // Not mounted (never, or an earlier format left it so): it must still be listed as a removable device.
    for (const platform::VolumeInfo& v : listed ? QList<platform::VolumeInfo>() : platform::ListRemovableDevices()) {
        if (m_strDevice.isEmpty() || v.device != m_strDevice)
            continue;
        if (v.totalBytes)
            job->totalBytes = v.totalBytes;
        listed = true;
        break;
    }
    if (!listed || !m_cardIdentity)
        return false;
    // And it must be the card that was chosen, not another one behind the same node.
    const std::optional<platform::DeviceIdentity> now = platform::ReadDeviceIdentity(m_strDevice);
    if (!now || *now != *m_cardIdentity) {
        *refusal = CardChangedText();
        return false;
    }
    job->identity = *now;
    return true;
}

bool CDlgFormatSD::CheckCard(const Job& job, platform::HeldDevice& card, bool mustOpen, QString& reason)
{
    QString error;
    if (!card.IsOpen() && !card.OpenWritable(job.device, &error) && (mustOpen || (errno != EACCES && errno != EPERM))) {
        reason =
            CVarnelApp::FormatString("%s %s", Text("MESSAGE", "SDOPENFAIL", "The card could not be opened:"), error);
        return false;
    }
    const std::optional<platform::DeviceIdentity> now =
        card.IsOpen() ? card.Identity() : platform::ReadDeviceIdentity(job.device);
    if (!now || *now != job.identity)
        reason = CardChangedText();
    else if (!platform::IsCardDevice(job.device))
        reason = Text("MESSAGE", "NOTSDDRIVE", "Invalid SD Card Drive");
    else if (card.IsOpen() && card.CarriesPartitionTable())
        reason = PartitionTableText();
    else if (card.IsOpen() && card.IsWriteProtected())
        reason = WriteProtectedText(job.device);
    else
        return true;
    LogPrintf(VARNEL_LOG_SOURCE(1), "Not formatting %s: %s", qUtf8Printable(job.device), qUtf8Printable(reason));
    return false;
}

void CDlgFormatSD::OnStart()
{
    if (m_bFormatting)
        return;
    Job job;
    QString refusal;
    if (!RecheckDrive(&job, &refusal)) {
        ui::MessageBox(this, refusal, CVarnelApp::AppName(), ui::MB_OK, ui::MB_ICONWARNING);
        return;
    }
    job.quickFormat = m_chkQuickFormat->isChecked();
    if (!job.mountPoint.isEmpty())
        m_strDrive = job.mountPoint;

    SetOptionsEnabled(false);
    m_btnCancel->setEnabled(!job.quickFormat);
    m_bCancel = 0;
    FormatState = 1;
    m_bFormatting = true;
    m_job = job;
    ++m_nStarts;

    WaitForWorker();  // an earlier worker has already reported; let it end
    m_worker.Start([this] { FormatThreadProc(this); });
}

void CDlgFormatSD::OnCancelFormat() { m_bCancel = 1; }

void CDlgFormatSD::OnCloseButton() { reject(); }

void CDlgFormatSD::reject()
{
    // Esc, the close box and Close do nothing while the worker formats.
    if (m_bFormatting)
        return;
    QDialog::reject();
}

void CDlgFormatSD::OnCancelRequest() { reject(); }

void CDlgFormatSD::OnFormatSucceeded()
{
    m_bBackupConfig = m_chkBackupConfig->isChecked() ? 1 : 0;
    m_bNoCopyConfig = m_chkNoCopyConfig->isChecked() ? 1 : 0;
    m_bCopyPlayer = m_chkCopyPlayer->isChecked() ? 1 : 0;
    m_bCopyConfigTool = m_chkCopyConfigTool->isChecked() ? 1 : 0;
    m_bFormatting = false;
    accept();
}

void CDlgFormatSD::OnFormatResult(int result, const QString& reason)
{
    QString text;
    if (result == 0)
        text = Text("MESSAGE", "FORMATOK", "Format Complete");
    else if (result == 2)
        text = Text("MESSAGE", "FORMATCANCEL", "Format Canceled");
    else
        text = Text("MESSAGE", "FORMATFAIL", "Format Error");
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    ui::MessageBox(this, text, CVarnelApp::AppName(), ui::MB_OK,
                   result == 0 ? ui::MB_ICONINFORMATION : ui::MB_ICONWARNING);
}

void CDlgFormatSD::OnShowWaitMessage()
{
    if (m_bFormatting && m_pWaitDlg)
        ui::RunModal(*m_pWaitDlg);
}

void CDlgFormatSD::OnCloseWaitMessage()
{
    if (m_pWaitDlg && m_pWaitDlg->isVisible())
        m_pWaitDlg->reject();
}

void CDlgFormatSD::OnFormatProgress(int percent)
{
    if (!m_bFormatting)
        return;
    m_progress->setValue(percent);
    m_edtPercent->setText(CVarnelApp::FormatString("%d", percent));
}

void CDlgFormatSD::OnReadyState()
{
    m_bFormatting = false;
    SetOptionsEnabled(true);
    m_btnCancel->setEnabled(false);
    m_progress->setValue(0);
    m_edtPercent->clear();
}

void CDlgFormatSD::OnVolumeOnline(const QString& mountPoint) { m_strDrive = mountPoint; }

bool CDlgFormatSD::OpenThroughService(const Job& job, const platform::UDisksClient& service, bool exclusive,
                                      platform::HeldDevice& card, QString& reason)
{
    QString error;
    bool readOnly = false;
    const QString block = service.MatchingBlockObject(job.device, job.identity, &error, nullptr, &readOnly);
    if (readOnly) {
        // Not worth an administrator's password: nothing could be written.
        reason = WriteProtectedText(job.device);
        return false;
    }
    const int fd = block.isEmpty() ? -1 : service.OpenDevice(block, exclusive, &error);
    if (fd < 0 || !card.Adopt(fd, &error)) {
        LogPrintf(VARNEL_LOG_SOURCE(1), "The storage service did not open %s: %s", qUtf8Printable(job.device),
                  qUtf8Printable(error));
        reason = ServiceOpenFailure(error);
        return false;
    }
    // What the descriptor reaches, as the system names it.
    const QString opened = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(card.Descriptor())).symLinkTarget();
    const std::optional<platform::DeviceIdentity> identity = card.Identity();
    if (!identity || *identity != job.identity) {
        LogPrintf(VARNEL_LOG_SOURCE(1), "The storage service opened %s for %s", qUtf8Printable(opened),
                  qUtf8Printable(job.device));
        card.Close();
        reason = OtherDeviceText(opened);
        return false;
    }
    return CheckCard(job, card, true, reason);
}

bool CDlgFormatSD::FormatThroughService(const Job& job, const platform::UDisksClient& service,
                                        platform::HeldDevice& card, bool fat32, bool eraseZero, bool layoutByService,
                                        const std::function<bool(int)>& poll, QString& reason)
{
    if (!CheckCard(job, card, false, reason))
        return false;
    QString error;
    bool partitionTable = false;
    bool readOnly = false;
    const QString block = service.MatchingBlockObject(job.device, job.identity, &error, &partitionTable, &readOnly);
    if (block.isEmpty()) {
        LogPrintf(VARNEL_LOG_SOURCE(1), "The storage service does not know %s: %s", qUtf8Printable(job.device),
                  qUtf8Printable(error));
        reason = LastLogMessage().trimmed();
        return false;
    }
    if (partitionTable) {
        reason = PartitionTableText();
        return false;
    }
    if (readOnly) {
        reason = WriteProtectedText(job.device);
        return false;
    }
    const quint32 sectorSize = card.IsOpen() ? card.LogicalSectorSize() : LogicalSectorSize(job.device);
    bool cancelled = false;
    if (!service.Format(block, layoutByService ? QStringLiteral("vfat") : QStringLiteral("empty"),
                        layoutByService ? QLatin1String(kCardVolumeLabel) : QString(), eraseZero,
                        layoutByService ? MkfsFatLayout(fat32, sectorSize) : QStringList(), poll, &error, &cancelled)) {
        LogPrintf(VARNEL_LOG_SOURCE(1), "Format failed: %s", qUtf8Printable(error));
        if (!cancelled && error.startsWith(QLatin1String(platform::kUDisksNotAuthorized)))
            reason = ServiceRefusedText(error);  // refused before anything was written
        else if (!cancelled && eraseZero)
            reason = PartlyErasedText(error);  // the wipe may have begun
        else
            reason = error;
        return false;
    }
    return true;
}

void CDlgFormatSD::TableThroughService(const Job& job, const platform::UDisksClient& service,
                                       platform::RawVolumeTarget& target)
{
    const QString block = service.MatchingBlockObject(job.device, job.identity);
    const std::optional<platform::UDisksPartition> partition =
        block.isEmpty() ? std::nullopt : service.Partition(block);
    if (!partition)
        return;  // no partition to the service: the writer goes by what it reads itself
    if (target.parentPath.isEmpty() && target.kind == platform::RawVolumeTarget::Kind::ImageFile) {
        target.parentPath = partition->disk;
        target.partitionNumber = partition->number;
        target.partitionStart = partition->offset;
    } else if (target.partitionNumber != partition->number || target.partitionStart != partition->offset) {
        LogPrintf(VARNEL_LOG_SOURCE(1), "The storage service's partition %d at %llu is not %s", partition->number,
                  static_cast<unsigned long long>(partition->offset), qUtf8Printable(job.device));
        return;  // not the service's word on this very partition
    }
    target.serviceTableStyle = partition->tableType == QLatin1String("dos")   ? platform::TableStyle::Mbr
                               : partition->tableType == QLatin1String("gpt") ? platform::TableStyle::Gpt
                                                                              : platform::TableStyle::Unknown;
    const QString current = partition->type.toLower();
    target.setTypeThroughService = [service, block, current](quint8 type, QString* error) {
        const QString wanted = QStringLiteral("0x%1").arg(type, 2, 16, QLatin1Char('0'));
        return current == wanted || service.SetPartitionType(block, wanted, error);
    };
}

bool CDlgFormatSD::WriteWithOwnWriter(const Job& job, const platform::UDisksClient& service, platform::HeldDevice& card,
                                      QString& reason)
{
    QString error;
    std::optional<platform::RawVolumeTarget> target = card.Volume(&error);
    // Through the storage service's descriptor the card's disk is not this user's to open: its table's style
    // and the partition's type go through the service, so that the card ends as root's run leaves it.
    if (target && card.IsFromService())
        TableThroughService(job, service, *target);
    if (!target || !FormatFat32Volume(*target)) {
        reason = target ? LastLogMessage().trimmed() : error;  // the writer's own account of its failure
        return false;
    }
    QThread::msleep(100);
    // The label only on the card just formatted; a label that cannot be written fails the format.
    if (!CheckCard(job, card, true, reason) || !SetCardVolumeLabel(card, &error)) {
        if (reason.isEmpty()) {
            LogPrintf(VARNEL_LOG_SOURCE(1), "The volume label could not be written: %s", qUtf8Printable(error));
            reason = Text("MESSAGE", "SDLABELFAIL", "The volume label could not be written.");
            if (!error.isEmpty())
                reason += QLatin1Char('\n') + error.left(300);
        }
        FormatState = 1;
        return false;
    }
    return true;
}

void CDlgFormatSD::FormatDrive()
{
    const Job job = m_job;
    const platform::UDisksClient service;
    const bool serviceUp = service.IsAvailable();
    const FormatPlan plan = ChooseFormatEngine(job.totalBytes, job.quickFormat);

    if (plan.engine == FormatEngine::Service && !serviceUp) {
        LogPrintf(VARNEL_LOG_SOURCE(1), "The storage service (UDisks2) is not available");
        emit ReadyState();
        emit FormatResult(1, ServiceMissingText());
        return;
    }

    // From here on every engine reaches the card through this descriptor, or through the service's object of
    // the very device, and only after it has checked that the card is still the one chosen.
    platform::HeldDevice card;
    OfflineVolume offline;
    QString error;
    QString reason;  // why a format failed, for the second line of its box
    bool waitShown = false;
    bool checked = CheckCard(job, card, false, reason);
    // A user who may not open the card's device: the service formats the card itself where its mkfs takes the
    // layout (not for the own writer's cards), else it opens the device for the tool, which then writes the
    // card with its own FAT32 writer. What the card gets does not depend on the service's version.
    const bool layoutByService = serviceUp && service.TakesMkfsArguments();
    const bool serviceFormats = checked && !card.IsOpen() && layoutByService && plan.engine != FormatEngine::OwnWriter;
    const bool serviceOpens = checked && !card.IsOpen() && !serviceFormats;
    if (serviceOpens && (!serviceUp || !plan.fat32)) {
        // Nothing could write the card: say so before anything is touched.
        reason = !serviceUp ? ServiceOpenFailure(ServiceMissingText())
                            : Text("MESSAGE", "SDFATNEEDSSERVICE",
                                   "This card gets a FAT file system, which the storage service (UDisks2) writes for "
                                   "an ordinary user only from version 2.10 on. Format it as root, or with a newer "
                                   "storage service.");
        LogPrintf(VARNEL_LOG_SOURCE(1), "Not formatting %s: %s", qUtf8Printable(job.device), qUtf8Printable(reason));
        checked = false;
    }
    if (checked && !TakeVolumeOffline(service, serviceUp, job.device, job.identity, job.mountPoint, &offline, &error)) {
        LogPrintf(VARNEL_LOG_SOURCE(1), "Failed to unmount %s: %s", qUtf8Printable(job.device), qUtf8Printable(error));
        reason = CVarnelApp::FormatString("%s %s", Text("MESSAGE", "SDUNMOUNTFAIL", "The card could not be unmounted:"),
                                          error);
    } else if (checked) {
        switch (plan.engine) {
        case FormatEngine::Service: {
            // The service fills the card with zeros and shows the progress. The file system is the one the
            // quick format writes: the service's own mkfs is given its layout where it takes options, else
            // the service only wipes the card and mkfs.fat (or, through a descriptor the service opened, the
            // own writer) follows. That descriptor is secured before the wipe, and not exclusively: the
            // service's wipe claims the device for itself, and a wiped card holds nothing to mount.
            // A cancel is looked at after every wait before the service writes: here after the unmount, before
            // the desktop asks for a password; then before the service is asked to format (after that prompt).
            int lastPercent = 0;
            const auto poll = [&lastPercent](int percent) {
                if (percent >= 0)
                    lastPercent = percent;
                return FormatExCallback(kFormatProgress, 0, lastPercent);
            };
            if (!poll(-1) || (serviceOpens && !OpenThroughService(job, service, false, card, reason)))
                break;
            bool ok = FormatThroughService(job, service, card, plan.fat32, true, layoutByService, poll, reason);
            if (ok && !layoutByService)
                ok = CheckCard(job, card, true, reason)
                     && (card.IsFromService() ? WriteWithOwnWriter(job, service, card, reason)
                                              : RunMkfsFat(card, plan.fat32, reason) == 0);
            FormatExCallback(kFormatDone, 0, ok ? 1 : 0);
            break;
        }
        case FormatEngine::OwnWriter: {
            emit ShowWaitMessage();
            waitShown = true;
            if (serviceOpens ? OpenThroughService(job, service, true, card, reason)
                             : CheckCard(job, card, true, reason))
                WriteWithOwnWriter(job, service, card, reason);
            break;
        }
        case FormatEngine::CommandLine: {
            emit ShowWaitMessage();
            waitShown = true;
            if (serviceFormats) {
                // The quick format's layout by the service's mkfs, without filling the card with zeros.
                if (FormatThroughService(
                        job, service, card, plan.fat32, false, true, [](int) { return true; }, reason))
                    FormatState = 0;
                break;
            }
            if (serviceOpens) {
                // mkfs.fat could not reopen the descriptor the service gave: the own writer, same layout.
                if (OpenThroughService(job, service, true, card, reason))
                    WriteWithOwnWriter(job, service, card, reason);
                break;
            }
            if (!CheckCard(job, card, true, reason))
                break;
            const int code = RunMkfsFat(card, plan.fat32, reason);
            if (code >= 0)
                FormatState = code == 0 ? 0 : 1;
            break;
        }
        }
        card.Close();
        // Back on-line, so that the card's folders can be made.
        const QString mountPoint = BringVolumeOnline(service, offline, &error);
        if (mountPoint.isEmpty())
            LogPrintf(VARNEL_LOG_SOURCE(1), "Failed to mount %s again: %s", qUtf8Printable(job.device),
                      qUtf8Printable(error));
        emit VolumeOnline(mountPoint);
    }

    QThread::msleep(1000);
    if (waitShown)
        emit CloseWaitMessage();

    const int state = FormatState;
    if (state == 0) {
        emit FormatResult(0, QString());
        emit FormatSucceeded();
        return;
    }
    emit ReadyState();
    if (state == 1 || state == 2)
        emit FormatResult(state, state == 1 ? reason : QString());
}

unsigned FormatThreadProc(CDlgFormatSD* dialog)
{
    dialog->FormatDrive();
    dialog->m_powerInhibitor.Release();
    return 1;
}

bool FormatExCallback(int command, int subAction, int value)
{
    Q_UNUSED(subAction);
    CDlgFormatSD* dialog = g_pFormatDlg;
    switch (command) {
    case kFormatProgress:
        if (dialog && dialog->m_bCancel) {
            FormatState = 2;
            return false;
        }
        if (dialog) {
            dialog->m_powerInhibitor.Acquire(CVarnelApp::AppName(), QStringLiteral("Formatting an SD card"));
            emit dialog->FormatProgress(value);
        }
        return true;
    case kFormatDone:
        if (value) {
            FormatState = 0;
            return true;
        }
        if (FormatState != 2)
            FormatState = 1;
        return false;
    default:
        return true;
    }
}
