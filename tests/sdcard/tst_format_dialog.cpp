// The format dialog and its three engines against a fake storage service on a private bus, fake volumes
// over temporary folders, and image files that mkfs.fat and the own writer really format (judged by
// fsck.fat, fatlabel and mtools).

#include "FakeSysfs.h"
#include "FakeUDisks.h"
#include "ToolRun.h"

#include "app/DlgMessage.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "platform/RawVolume.h"
#include "platform/Volumes.h"
#include "sdcard/DlgFormatSD.h"
#include "sdcard/Fat32Writer.h"
#include "sdcard/FormatEngines.h"
#include "sdcard/FormatState.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr quint64 kMiB = 1024ull * 1024;

// The three engines, as the Quick Format check and the card's size pick them.
struct EngineRow {
    const char* name;
    bool quick;
    quint64 mib;
};
constexpr EngineRow kEngineRows[] = {{"mkfs.fat", true, 16000}, {"service", false, 16000}, {"own writer", true, 56301}};

// Runs the calling thread, and the threads and programs it starts from then on (the format worker, mkfs.fat),
// as the ordinary user nobody until destroyed, as a desktop user who may not open the card's device: the
// card's image is one only root may open. Raw system calls change this thread's credentials alone (the C
// library's would change every thread's), so the fake storage service goes on as root.
class OrdinaryUser {
public:
    OrdinaryUser()
    {
        m_groups.resize(::getgroups(0, nullptr));
        m_groups.resize(std::max(0, ::getgroups(int(m_groups.size()), m_groups.data())));
        m_active = ::geteuid() == 0 && ::syscall(SYS_setgroups, 0, nullptr) == 0
                   && ::syscall(SYS_setresgid, kNobody, kNobody, -1) == 0
                   && ::syscall(SYS_setresuid, kNobody, kNobody, -1) == 0;
    }
    ~OrdinaryUser()
    {
        // The saved user id stayed root, which lets the thread back.
        ::syscall(SYS_setresuid, 0, 0, -1);
        ::syscall(SYS_setresgid, 0, 0, -1);
        ::syscall(SYS_setgroups, m_groups.size(), m_groups.data());
        ::prctl(PR_SET_DUMPABLE, 1);
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;
    bool IsActive() const { return m_active && ::geteuid() == kNobody; }

private:
    static constexpr uid_t kNobody = 65534;
    std::vector<gid_t> m_groups;
    bool m_active = false;
};

QByteArray ReadBytes(const QString& path, qint64 offset, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return QByteArray();
    return f.read(size);
}

}  // namespace

class TestFormatDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensReady();
    void optionChecksExclude();
    void refusesDrive_data();
    void refusesDrive();
    void engineByCardSize_data();
    void engineByCardSize();
    void quickAndFullGiveOneLayout_data();
    void quickAndFullGiveOneLayout();
    void missingServiceRefusesOnlyFullFormat();
    void cancelFullFormat_data();
    void cancelFullFormat();
    void failureLeavesDialogReady_data();
    void failureLeavesDialogReady();
    void startRechecksDrive_data();
    void startRechecksDrive();
    void kernelDecidesWhatIsACard_data();
    void kernelDecidesWhatIsACard();
    void changedCardIsRefused_data();
    void changedCardIsRefused();
    void systemDiskIsNeverFormatted_data();
    void systemDiskIsNeverFormatted();
    void labelOnlyAfterAFormat_data();
    void labelOnlyAfterAFormat();
    void partitionTableRefusedAlike_data();
    void partitionTableRefusedAlike();
    void deviceNameIsOneArgument();
    void mkfsArguments_data();
    void mkfsArguments();
    void ordinaryUserFormatsThroughService_data();
    void ordinaryUserFormatsThroughService();
    void refusedOpenWritesNothing_data();
    void refusedOpenWritesNothing();
    void cancelBeforeTheServiceWrites_data();
    void cancelBeforeTheServiceWrites();
    void ordinaryUsersCardGetsRootsType_data();
    void ordinaryUsersCardGetsRootsType();
    void failuresInTheUsersWords_data();
    void failuresInTheUsersWords();

private:
    // A removable fake volume mounted at <tmp>/card with device `device` (an image file) and a size of `mib`
    // MiB (0: the size query fails); the fake service knows it as block "card1" of drive "reader", the fake
    // sysfs as a disk of the image's name.
    void AddCard(const QString& device, quint64 mib, bool removable = true);
    // The dialog for the card (or `drive`), set up and shown, with its worker's signals recorded in order.
    std::unique_ptr<CDlgFormatSD> OpenDialog(const QString& drive = QString());
    // Waits until the worker has reported and the dialog is ready again or accepted.
    bool WaitForEnd(CDlgFormatSD* dlg, int timeoutMs = 60000);
    // Opens the dialog, starts a quick or a full format, runs `during` (when given) and waits for the format's
    // end; null when it did not end.
    std::unique_ptr<CDlgFormatSD> FormatOnce(bool quick, const std::function<void(CDlgFormatSD*)>& during = {});
    QStringList Sequence();
    QString MakeImage(const QString& name, quint64 bytes);
    // FormatOnce as the ordinary user nobody (OrdinaryUser), with every write of the tool recorded in Writes();
    // `played` tells whether this process could play one (only root can).
    std::unique_ptr<CDlgFormatSD> FormatOnceAsOrdinaryUser(bool quick, bool* played,
                                                           const std::function<void(CDlgFormatSD*)>& during = {});
    // The tool's raw writes of the last FormatOnceAsOrdinaryUser, as "path at offset".
    QStringList Writes();
    // A card (AddCard) whose device only root may write (and, unless `readable`, read), in a folder any user
    // may enter; empty on failure.
    QString AddRootOnlyCard(quint64 imageMiB, quint64 mib, bool readable = false);

    fakebus::PrivateBus m_bus;
    fakebus::FakeUDisks m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeSysfs> m_sysfs;
    QString m_card;
    QMutex m_mutex;
    QList<platform::VolumeInfo> m_volumes;
    QStringList m_sequence;
    QStringList m_writes;
    QStringList m_messages;
    QStringList m_captions;
    int m_waitBoxes = 0;
};

void TestFormatDialog::initTestCase()
{
    if (Tool("dbus-daemon").isEmpty())
        QSKIP("dbus-daemon is not installed (scripts/install-deps.sh installs it)");
    QString error;
    QVERIFY2(m_bus.Start(&error), qPrintable(error));
    QVERIFY(m_fake.Start(m_bus.Address()));
    QVERIFY(!Tool("mkfs.fat").isEmpty());
    theApp.LoadEdition(QDir::tempPath() + "/no-such-folder");
    platform::SetVolumeProvider([this] {
        QMutexLocker lock(&m_mutex);
        return m_volumes;
    });
}

void TestFormatDialog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_card = m_dir->filePath("card");
    QDir().mkpath(m_card);
    m_sysfs = std::make_unique<FakeSysfs>(m_dir->filePath("sysfs"));
    platform::SetVolumeSources(m_sysfs->Sources());
    {
        QMutexLocker lock(&m_mutex);
        m_volumes.clear();
        m_sequence.clear();
    }
    m_messages.clear();
    m_captions.clear();
    m_waitBoxes = 0;
    QVERIFY(m_fake.Start(m_bus.Address()));
    m_fake.Reset();
    // The fake service's mounts move the volume in the volume list, as the real ones would.
    m_fake.MirrorMountsInto(&m_volumes, &m_mutex);
    ui::SetMessageBoxHook([this](const QString& text, const QString& caption, int) {
        m_messages << text;
        m_captions << caption;
        return int(ui::IDOK);
    });
    ui::SetModalHook([this](QDialog& dialog) {
        if (qobject_cast<CDlgMessage*>(&dialog)) {
            ++m_waitBoxes;
            return dialog.exec();  // the worker closes it
        }
        return int(QDialog::Rejected);
    });
}

void TestFormatDialog::cleanup()
{
    ui::SetMessageBoxHook(nullptr);
    ui::SetModalHook(nullptr);
    m_fake.OnUnmount(nullptr);
    m_fake.OnMount(nullptr);
    m_fake.OnFormat(nullptr);
    platform::SetRemovableDeviceProvider(nullptr);
    platform::SetRawVolumeWriteHook(nullptr);
    platform::SetVolumeSources(std::nullopt);
    m_sysfs.reset();
    m_dir.reset();
}

void TestFormatDialog::AddCard(const QString& device, quint64 mib, bool removable)
{
    platform::VolumeInfo v;
    v.mountPoint = m_card;
    v.device = device;
    v.label = "OLD";
    v.fileSystem = "vfat";
    v.totalBytes = mib * kMiB;
    v.removable = removable;
    {
        QMutexLocker lock(&m_mutex);
        m_volumes << v;
    }
    m_fake.AddBlock(device, "card1", "reader", m_card);
    m_sysfs->AddDisk(QFileInfo(device).fileName(), "usb1", removable, QFileInfo(device).size() / 512);
}

QString TestFormatDialog::MakeImage(const QString& name, quint64 bytes)
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !f.resize(qint64(bytes)))
        return QString();
    return path;
}

std::unique_ptr<CDlgFormatSD>
TestFormatDialog::FormatOnceAsOrdinaryUser(bool quick, bool* played, const std::function<void(CDlgFormatSD*)>& during)
{
    {
        QMutexLocker lock(&m_mutex);
        m_writes.clear();
    }
    platform::SetRawVolumeWriteHook([this](const QString& path, quint64 offset) {
        QMutexLocker lock(&m_mutex);
        m_writes << QString("%1 at %2").arg(path).arg(offset);
        return true;
    });
    OrdinaryUser user;
    *played = user.IsActive();
    return *played ? FormatOnce(quick, during) : nullptr;
}

QStringList TestFormatDialog::Writes()
{
    QMutexLocker lock(&m_mutex);
    return m_writes;
}

QString TestFormatDialog::AddRootOnlyCard(quint64 imageMiB, quint64 mib, bool readable)
{
    const QString image = MakeImage("card.img", imageMiB * kMiB);
    const QFile::Permissions read = readable ? QFile::ReadGroup | QFile::ReadOther : QFile::Permissions();
    if (image.isEmpty() || !QFile::setPermissions(image, QFile::ReadOwner | QFile::WriteOwner | read)
        || !QFile::setPermissions(m_dir->path(), QFile::permissions(m_dir->path()) | QFile::ReadOther | QFile::ExeOther
                                                     | QFile::ReadGroup | QFile::ExeGroup))
        return QString();
    AddCard(image, mib);
    return image;
}

std::unique_ptr<CDlgFormatSD> TestFormatDialog::OpenDialog(const QString& drive)
{
    auto dlg = std::make_unique<CDlgFormatSD>(drive.isEmpty() ? m_card : drive);
    const auto record = [this](const QString& what) {
        QMutexLocker lock(&m_mutex);
        if (m_sequence.isEmpty() || m_sequence.constLast() != what)  // progress steps count once
            m_sequence << what;
    };
    // Direct connections: recorded on the worker thread in the order the worker sends them.
    connect(
        dlg.get(), &CDlgFormatSD::ShowWaitMessage, this, [record] { record("wait"); }, Qt::DirectConnection);
    connect(
        dlg.get(), &CDlgFormatSD::CloseWaitMessage, this, [record] { record("close"); }, Qt::DirectConnection);
    connect(
        dlg.get(), &CDlgFormatSD::FormatProgress, this, [record](int) { record("progress"); }, Qt::DirectConnection);
    connect(
        dlg.get(), &CDlgFormatSD::ReadyState, this, [record] { record("ready"); }, Qt::DirectConnection);
    connect(
        dlg.get(), &CDlgFormatSD::FormatResult, this, [record](int r) { record(QString("result %1").arg(r)); },
        Qt::DirectConnection);
    connect(
        dlg.get(), &CDlgFormatSD::FormatSucceeded, this, [record] { record("succeeded"); }, Qt::DirectConnection);
    if (!dlg->OnInitDialog())
        return nullptr;
    dlg->show();
    return dlg;
}

bool TestFormatDialog::WaitForEnd(CDlgFormatSD* dlg, int timeoutMs)
{
    const bool ended = QTest::qWaitFor(
        [&] {
            const QStringList seq = Sequence();
            const bool reported = seq.contains("succeeded") || seq.contains("ready");
            return reported && !dlg->IsFormatting() && !m_messages.isEmpty();
        },
        timeoutMs);
    if (!ended)
        return false;
    dlg->WaitForWorker();
    QCoreApplication::processEvents();
    return true;
}

std::unique_ptr<CDlgFormatSD> TestFormatDialog::FormatOnce(bool quick, const std::function<void(CDlgFormatSD*)>& during)
{
    auto dlg = OpenDialog();
    if (!dlg)
        return nullptr;
    if (!quick)
        dlg->m_chkQuickFormat->click();
    dlg->m_btnStart->click();
    if (during)
        during(dlg.get());
    return WaitForEnd(dlg.get()) ? std::move(dlg) : nullptr;
}

QStringList TestFormatDialog::Sequence()
{
    QMutexLocker lock(&m_mutex);
    return m_sequence;
}

void TestFormatDialog::opensReady()
{
    const QString image = MakeImage("card.img", 64 * kMiB);
    AddCard(image, 15000);
    auto dlg = OpenDialog();
    QVERIFY(dlg);
    QCOMPARE(dlg->windowTitle(), QString("Initialize SD Card"));
    QCOMPARE(dlg->m_lblDrive->text(), QString("Drive : ") + m_card);
    QCOMPARE(dlg->m_lblFileSystem->text(), QString("File System : FAT32"));
    QVERIFY(dlg->m_chkQuickFormat->isChecked());
    QVERIFY(dlg->m_chkBackupConfig->isChecked());
    QVERIFY(!dlg->m_chkNoCopyConfig->isChecked());
    QVERIFY(dlg->m_chkCopyPlayer->isHidden());
    QVERIFY(dlg->m_chkCopyConfigTool->isHidden());
    QVERIFY(dlg->m_btnStart->isEnabled());
    QVERIFY(!dlg->m_btnCancel->isEnabled());
    QVERIFY(dlg->m_btnClose->isEnabled());
    QCOMPARE(dlg->m_progress->minimum(), 0);
    QCOMPARE(dlg->m_progress->maximum(), 100);
    QCOMPARE(dlg->m_progress->value(), 0);
    QVERIFY(dlg->m_edtPercent->text().isEmpty());
    QCOMPARE(dlg->m_bBackupConfig, 1);
    QCOMPARE(dlg->m_strDevice, image);
    QCOMPARE(g_pFormatDlg.load(), dlg.get());
    // Closing without a format is a cancel.
    dlg->m_btnClose->click();
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    QVERIFY(m_fake.Calls().isEmpty());
}

void TestFormatDialog::optionChecksExclude()
{
    AddCard(MakeImage("card.img", 64 * kMiB), 15000);
    auto dlg = OpenDialog();
    QVERIFY(dlg);
    dlg->m_chkNoCopyConfig->click();
    QVERIFY(dlg->m_chkNoCopyConfig->isChecked());
    QVERIFY(!dlg->m_chkBackupConfig->isChecked());
    dlg->m_chkNoCopyConfig->click();  // unchecking changes nothing else: both unchecked
    QVERIFY(!dlg->m_chkNoCopyConfig->isChecked());
    QVERIFY(!dlg->m_chkBackupConfig->isChecked());
    dlg->m_chkBackupConfig->click();
    dlg->m_chkNoCopyConfig->click();
    QVERIFY(!dlg->m_chkBackupConfig->isChecked());
    dlg->m_chkBackupConfig->click();
    QVERIFY(!dlg->m_chkNoCopyConfig->isChecked());
    QVERIFY(dlg->m_chkBackupConfig->isChecked());
    // The options are taken from the checks only when a format has succeeded.
    dlg->m_chkNoCopyConfig->click();
    QCOMPARE(dlg->m_bBackupConfig, 1);
    QCOMPARE(dlg->m_bNoCopyConfig, 0);
}

void TestFormatDialog::refusesDrive_data()
{
    QTest::addColumn<QString>("drive");  // relative to the temporary folder; "@" is the empty text
    QTest::addColumn<bool>("removable");
    // clang-format off
    QTest::newRow("fixed disk") << "card" << false;
    QTest::newRow("folder on the card") << "card/config" << true;
    QTest::newRow("drive letter") << "E:" << true;
    QTest::newRow("empty") << "@" << true;
    // clang-format on
}

void TestFormatDialog::refusesDrive()
{
    QFETCH(QString, drive);
    QFETCH(bool, removable);
    AddCard(MakeImage("card.img", 64 * kMiB), 15000, removable);
    QDir().mkpath(m_card + "/config");
    const QString path = drive == "@" ? QString() : drive == "E:" ? drive : m_dir->filePath(drive);
    int modalRuns = 0;
    ui::SetModalHook([&](QDialog&) {
        ++modalRuns;
        return int(QDialog::Accepted);
    });
    CDlgFormatSD dlg(path);
    QCOMPARE(dlg.DoModal(), int(ui::IDCANCEL));
    QCOMPARE(modalRuns, 0);  // never shown
    QCOMPARE(m_messages, QStringList{"Invalid SD Card Drive"});
    QCOMPARE(m_captions, QStringList{CVarnelApp::AppName()});
    QVERIFY(m_fake.Calls().isEmpty());
}

void TestFormatDialog::engineByCardSize_data()
{
    QTest::addColumn<quint64>("mib");  // the size the volume reports; 0: the query fails
    QTest::addColumn<bool>("quick");
    QTest::addColumn<QString>("engine");   // service, mkfs, writer
    QTest::addColumn<QString>("fatType");  // what the image holds afterwards (engines that write it)
    QTest::addColumn<quint64>("imageMiB");

    // clang-format off
    QTest::newRow("11999 quick: mkfs FAT") << quint64(11999) << true << "mkfs" << "FAT16" << quint64(1024);
    QTest::newRow("11999 full: service") << quint64(11999) << false << "service" << "FAT16" << quint64(1024);
    QTest::newRow("12000 quick: mkfs FAT32") << quint64(12000) << true << "mkfs" << "FAT32" << quint64(2200);
    QTest::newRow("12001 quick: mkfs FAT32") << quint64(12001) << true << "mkfs" << "FAT32" << quint64(2200);
    QTest::newRow("56300 quick: mkfs") << quint64(56300) << true << "mkfs" << "FAT32" << quint64(2200);
    QTest::newRow("56300 full: service") << quint64(56300) << false << "service" << "FAT32" << quint64(2200);
    QTest::newRow("56301 quick: writer") << quint64(56301) << true << "writer" << "FAT32" << quint64(2200);
    QTest::newRow("56301 full: writer") << quint64(56301) << false << "writer" << "FAT32" << quint64(2200);
    QTest::newRow("unknown quick: mkfs FAT32") << quint64(0) << true << "mkfs" << "FAT32" << quint64(2200);
    QTest::newRow("unknown full: service") << quint64(0) << false << "service" << "FAT32" << quint64(2200);
    // clang-format on
}

void TestFormatDialog::engineByCardSize()
{
    QFETCH(quint64, mib);
    QFETCH(bool, quick);
    QFETCH(QString, engine);
    QFETCH(QString, fatType);
    QFETCH(quint64, imageMiB);

    const QString image = MakeImage("card.img", imageMiB * kMiB);
    QVERIFY(!image.isEmpty());
    AddCard(image, mib);
    auto dlg = OpenDialog();
    QVERIFY(dlg);
    // Options are taken at the end: uncheck Backup, check Do-not-copy.
    dlg->m_chkNoCopyConfig->click();
    if (!quick)
        dlg->m_chkQuickFormat->click();
    dlg->m_btnStart->click();
    QVERIFY(dlg->IsFormatting());
    QVERIFY(!dlg->m_btnStart->isEnabled());
    QVERIFY(!dlg->m_btnClose->isEnabled());
    QVERIFY(!dlg->m_chkQuickFormat->isEnabled());
    QVERIFY(!dlg->m_chkBackupConfig->isEnabled());
    QCOMPARE(dlg->m_btnCancel->isEnabled(), !quick);
    // Cancel does not stop the own writer.
    if (engine == "writer" && !quick)
        dlg->m_btnCancel->click();
    QVERIFY(WaitForEnd(dlg.get()));

    QCOMPARE(m_messages, QStringList{"Format Complete"});
    QCOMPARE(m_captions, QStringList{CVarnelApp::AppName()});
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(dlg->m_bBackupConfig, 0);
    QCOMPARE(dlg->m_bNoCopyConfig, 1);
    QCOMPARE(FormatState.load(), 0);
    QCOMPARE(dlg->m_strDrive, m_card);  // mounted again where it was

    const QStringList calls = m_fake.Calls();
    if (engine == "service") {
        // The service fills the card with zeros (this version takes no mkfs.fat options), then mkfs.fat writes
        // the same file system as a quick format.
        QCOMPARE(Sequence(), QStringList({"progress", "result 0", "succeeded"}));
        QCOMPARE(m_waitBoxes, 0);
        QCOMPARE(calls, QStringList({"Unmount card1", "Format card1 empty erase=zero", "Mount card1"}));
        QVERIFY(!m_fake.InhibitorHeld());  // given back when the worker ended
    } else {
        QCOMPARE(Sequence(), QStringList({"wait", "close", "result 0", "succeeded"}));
        QCOMPARE(m_waitBoxes, 1);
        QVERIFY(!dlg->m_pWaitDlg->isVisible());
        QCOMPARE(calls, QStringList({"Unmount card1", "Mount card1"}));
    }

    QString out;
    QCOMPARE(Run(Tool("fsck.fat"), {"-n", image}, &out), 0);
    QCOMPARE(Run(Tool("fatlabel"), {image}, &out), 0);
    QCOMPARE(out.trimmed(), QString("KAVLN"));
    const QByteArray boot = ReadBytes(image, 0, 512);
    const QByteArray oem = boot.mid(3, 8);
    QCOMPARE(oem == "MSWIN4.1", engine == "writer");
    if (fatType == "FAT32")
        QCOMPARE(boot.mid(82, 8), QByteArray("FAT32   "));
    else
        QCOMPARE(boot.mid(54, 8), QByteArray("FAT16   "));
    // 32 KiB clusters.
    QCOMPARE(quint8(boot[13]) * (quint8(boot[11]) | quint8(boot[12]) << 8), 32768);
}

void TestFormatDialog::quickAndFullGiveOneLayout_data()
{
    QTest::addColumn<QString>("version");  // of the storage service
    QTest::addColumn<quint64>("mib");      // the size the volume reports
    QTest::addColumn<quint64>("imageMiB");
    QTest::addColumn<QString>("formatCall");  // what the full format asks of the service
    // clang-format off
    QTest::newRow("FAT32, service without mkfs options") << "2.9.4" << quint64(16000) << quint64(2200) << "Format card1 empty erase=zero";
    QTest::newRow("FAT32, service with mkfs options") << "2.10.1" << quint64(16000) << quint64(2200) << "Format card1 vfat erase=zero label=KAVLN mkfs-args=-F,32,-s,64";
    QTest::newRow("FAT, service without mkfs options") << "2.9.4" << quint64(11999) << quint64(1024) << "Format card1 empty erase=zero";
    QTest::newRow("FAT, service with mkfs options") << "2.10.1" << quint64(11999) << quint64(1024) << "Format card1 vfat erase=zero label=KAVLN mkfs-args=-F,16,-s,64";
    // clang-format on
}

void TestFormatDialog::quickAndFullGiveOneLayout()
{
    QFETCH(QString, version);
    QFETCH(quint64, mib);
    QFETCH(quint64, imageMiB);
    QFETCH(QString, formatCall);

    const QString image = MakeImage("card.img", imageMiB * kMiB);
    AddCard(image, mib);
    const QList<platform::VolumeInfo> card = m_volumes;  // as it is listed before each format
    m_fake.SetVersion(version);
    // What fsck.fat tells of the layout, and the allocation unit of the boot sector.
    const auto layout = [&image] {
        QString out;
        Run(Tool("fsck.fat"), {"-v", "-n", image}, &out);
        QStringList lines;
        for (const QString& line : out.split('\n'))
            if (line.contains("bytes per cluster") || line.contains("bytes per logical sector")
                || line.contains("reserved sector") || line.contains("FATs, ") || line.contains("FAT type"))
                lines << line.simplified();
        const QByteArray boot = ReadBytes(image, 0, 512);
        lines << QString("cluster %1").arg(quint8(boot[13]) * (quint8(boot[11]) | quint8(boot[12]) << 8));
        return lines;
    };
    QStringList layouts[2];
    for (const bool quick : {true, false}) {
        QVERIFY(QFile(image).resize(0) && QFile(image).resize(qint64(imageMiB * kMiB)));
        {
            QMutexLocker lock(&m_mutex);
            m_volumes = card;
        }
        m_fake.ClearCalls();
        m_messages.clear();
        QVERIFY(FormatOnce(quick));
        QCOMPARE(m_messages, QStringList{"Format Complete"});
        QCOMPARE(Run(Tool("fsck.fat"), {"-n", image}), 0);
        QString label;
        QCOMPARE(Run(Tool("fatlabel"), {image}, &label), 0);
        QCOMPARE(label.trimmed(), QString("KAVLN"));
        QCOMPARE(m_fake.Calls(), quick ? QStringList({"Unmount card1", "Mount card1"})
                                       : QStringList({"Unmount card1", formatCall, "Mount card1"}));
        layouts[quick ? 0 : 1] = layout();
        qInfo("%s format: %s", quick ? "quick" : "full", qPrintable(layouts[quick ? 0 : 1].join(" | ")));
    }
    QVERIFY(layouts[0].contains("cluster 32768"));
    QCOMPARE(layouts[1], layouts[0]);
}

void TestFormatDialog::missingServiceRefusesOnlyFullFormat()
{
    const QString image = MakeImage("card.img", 2200 * kMiB);
    AddCard(image, 16000);
    m_fake.Stop();
    auto dlg = OpenDialog();
    QVERIFY(dlg);

    // A full format needs the service: "Format Error", ready again, nothing touched.
    dlg->m_chkQuickFormat->click();
    dlg->m_btnStart->click();
    QVERIFY(WaitForEnd(dlg.get()));
    QCOMPARE(Sequence(), QStringList({"ready", "result 1"}));
    QCOMPARE(m_messages, QStringList{"Format Error\nThe storage service (UDisks2) is not running."});
    QCOMPARE(FormatState.load(), 1);
    QVERIFY(dlg->isVisible());
    QVERIFY(dlg->m_btnStart->isEnabled());
    QVERIFY(dlg->m_btnClose->isEnabled());
    QVERIFY(dlg->m_chkQuickFormat->isEnabled());
    QVERIFY(!dlg->m_btnCancel->isEnabled());
    QCOMPARE(ReadBytes(image, 0, 512), QByteArray(512, '\0'));

    // A quick format does not need it.
    m_messages.clear();
    {
        QMutexLocker lock(&m_mutex);
        m_sequence.clear();
    }
    dlg->m_chkQuickFormat->click();
    dlg->m_btnStart->click();
    QVERIFY(WaitForEnd(dlg.get()));
    QCOMPARE(Sequence(), QStringList({"wait", "close", "result 0", "succeeded"}));
    QCOMPARE(m_messages, QStringList{"Format Complete"});
    QCOMPARE(Run(Tool("fsck.fat"), {"-n", image}), 0);
    QCOMPARE(dlg->m_strDrive, m_card);  // never unmounted by anyone: still listed where it was
}

void TestFormatDialog::cancelFullFormat_data()
{
    QTest::addColumn<QString>("cancelError");
    // clang-format off
    QTest::newRow("service reports cancelled") << "org.freedesktop.UDisks2.Error.Cancelled";
    QTest::newRow("service reports a failure") << "org.freedesktop.UDisks2.Error.Failed";
    // clang-format on
}

void TestFormatDialog::cancelFullFormat()
{
    QFETCH(QString, cancelError);
    AddCard(MakeImage("card.img", 64 * kMiB), 30000);
    m_fake.SetFormatMode(fakebus::FakeUDisks::FormatMode::Hold);
    m_fake.SetCancelError(cancelError);
    auto dlg = OpenDialog();
    QVERIFY(dlg);
    dlg->m_chkQuickFormat->click();
    dlg->m_btnStart->click();
    QVERIFY(dlg->m_btnCancel->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(dlg->m_edtPercent->text(), QString("30"), 20000);
    QCOMPARE(dlg->m_progress->value(), 30);
    QTRY_VERIFY(m_fake.InhibitorHeld());  // the machine stays awake while the service formats

    // While it formats the dialog does not close.
    dlg->reject();
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    dlg->close();
    QVERIFY(dlg->isVisible());

    dlg->m_btnCancel->click();
    QVERIFY(WaitForEnd(dlg.get()));
    QCOMPARE(m_messages, QStringList{"Format Canceled"});
    QCOMPARE(FormatState.load(), 2);
    QCOMPARE(Sequence(), QStringList({"progress", "ready", "result 2"}));
    QVERIFY(dlg->isVisible());
    QCOMPARE(dlg->m_progress->value(), 0);
    QVERIFY(dlg->m_edtPercent->text().isEmpty());
    QVERIFY(dlg->m_btnStart->isEnabled());
    QVERIFY(!dlg->m_btnCancel->isEnabled());
    QVERIFY(!m_fake.InhibitorHeld());
    const QStringList calls = m_fake.Calls();
    QVERIFY2(calls.contains("Cancel 1") || calls.filter("Cancel ").size() == 1, qPrintable(calls.join('|')));
    QCOMPARE(calls.constLast(), QString("Mount card1"));
    QCOMPARE(dlg->m_strDrive, m_card);
    dlg->m_btnClose->click();
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
}

void TestFormatDialog::failureLeavesDialogReady_data()
{
    QTest::addColumn<bool>("quick");
    QTest::addColumn<QString>("failing");  // a method of the fake service that fails
    QTest::addColumn<bool>("jobFails");
    QTest::addColumn<quint64>("imageBytes");  // for the quick format: the image mkfs.fat gets
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("mounted");    // where the dialog thinks the card is afterwards
    QTest::addColumn<QString>("reason");  // the second line of "Format Error"; a trailing * matches any rest

    const QString jobFailed = "The card may now be partly erased, and its files lost. Format it again before it is "
                              "used.\norg.freedesktop.UDisks2.Error.Failed: *";
    // clang-format off
    QTest::newRow("service job fails") << false << "" << true << quint64(64 * kMiB) << QStringList {"Unmount card1", "Format card1 empty erase=zero", "Mount card1"} << true << jobFailed;
    QTest::newRow("card busy") << true << "Unmount" << false << quint64(64 * kMiB) << QStringList {"Unmount card1"} << true << "The card could not be unmounted: org.freedesktop.UDisks2.Error.DeviceBusy: target is busy";
    QTest::newRow("mkfs.fat fails") << true << "" << false << quint64(4096) << QStringList {"Unmount card1", "Mount card1"} << true << "mkfs.fat ended with exit code 1: mkfs.fat: Too few blocks for viable filesystem";
    QTest::newRow("card pulled") << false << "Mount" << true << quint64(64 * kMiB) << QStringList {"Unmount card1", "Format card1 empty erase=zero", "Mount card1"} << false << jobFailed;
    QTest::newRow("own writer fails") << true << "" << false << quint64(64 * kMiB) << QStringList {"Unmount card1", "Mount card1"} << true << "FAT32 must have at least 65536 clusters, try to specify a smaller cluster size or use the default (i.e. don't use -cXX)";
    // clang-format on
}

void TestFormatDialog::failureLeavesDialogReady()
{
    QFETCH(bool, quick);
    QFETCH(QString, failing);
    QFETCH(bool, jobFails);
    QFETCH(quint64, imageBytes);
    QFETCH(QStringList, calls);
    QFETCH(bool, mounted);
    QFETCH(QString, reason);

    // A fresh service for each row, so that the failing method is this row's alone.
    m_fake.Stop();
    fakebus::FakeUDisks fake;
    QVERIFY(fake.Start(m_bus.Address()));
    fake.OnUnmount([this](const QString& device) {
        QMutexLocker lock(&m_mutex);
        m_volumes.removeIf([&](const platform::VolumeInfo& v) { return v.device == device; });
    });
    const QString image = MakeImage("card.img", imageBytes);
    platform::VolumeInfo v;
    v.mountPoint = m_card;
    v.device = image;
    // Above 56300 MiB the own writer formats (the image itself is far smaller).
    v.totalBytes = (QTest::currentDataTag() == QLatin1String("own writer fails") ? 56301 : 16000) * kMiB;
    v.removable = true;
    {
        QMutexLocker lock(&m_mutex);
        m_volumes << v;
    }
    fake.AddBlock(image, "card1", "reader", m_card);
    m_sysfs->AddDisk("card.img", "usb1", true, imageBytes / 512);
    if (!failing.isEmpty())
        fake.FailMethod(failing);
    if (jobFails)
        fake.SetFormatMode(fakebus::FakeUDisks::FormatMode::Fail);

    const auto dlg = FormatOnce(quick);
    QVERIFY(dlg);
    QCOMPARE(m_messages.size(), 1);
    const QString expected = "Format Error\n" + reason;
    QVERIFY2(reason.endsWith('*')
                 ? m_messages[0].startsWith(expected.chopped(1)) && m_messages[0].size() >= expected.size()
                 : m_messages[0] == expected,
             qPrintable(m_messages[0]));
    QCOMPARE(FormatState.load(), 1);
    QCOMPARE(Sequence().mid(Sequence().indexOf("ready")), QStringList({"ready", "result 1"}));
    QVERIFY(dlg->isVisible());
    QVERIFY(dlg->m_btnStart->isEnabled());
    QCOMPARE(fake.Calls(), calls);
    QCOMPARE(dlg->m_strDrive.isEmpty(), !mounted);
    if (imageBytes >= 64 * kMiB)
        QCOMPARE(ReadBytes(image, 0, 512), QByteArray(512, '\0'));  // nothing written to a busy card
}

void TestFormatDialog::startRechecksDrive_data()
{
    QTest::addColumn<QString>("change");
    // clang-format off
    QTest::newRow("card pulled") << "pulled";
    QTest::newRow("now a fixed disk") << "fixed";
    QTest::newRow("another device") << "other";
    // clang-format on
}

void TestFormatDialog::startRechecksDrive()
{
    QFETCH(QString, change);
    const QString image = MakeImage("card.img", 64 * kMiB);
    AddCard(image, 16000);
    auto dlg = OpenDialog();
    QVERIFY(dlg);
    {
        QMutexLocker lock(&m_mutex);
        if (change == "pulled") {
            m_volumes.clear();
        } else if (change == "fixed") {
            m_volumes[0].removable = false;
        } else {
            m_volumes[0].device = "/dev/fake-sdy1";
        }
    }
    dlg->m_btnStart->click();
    QCOMPARE(m_messages, QStringList{"Invalid SD Card Drive"});
    QVERIFY(!dlg->IsFormatting());
    QVERIFY(dlg->m_btnStart->isEnabled());
    dlg->WaitForWorker();  // a worker, had one started, has done all it would
    QCoreApplication::processEvents();
    QVERIFY(Sequence().isEmpty());
    QVERIFY(m_fake.Calls().isEmpty());
    QCOMPARE(ReadBytes(image, 0, 512), QByteArray(512, '\0'));
}

// The kernel decides what is a card, whatever the storage service says: a USB hard disk (removable to the
// service, not to the kernel) is refused before any engine runs, while a card in a USB reader and an SD card
// in a slot (which the service calls fixed) are formatted by each engine.
void TestFormatDialog::kernelDecidesWhatIsACard_data()
{
    QTest::addColumn<QString>("disk");  // its kernel name, and the image's
    QTest::addColumn<bool>("kernelRemovable");
    QTest::addColumn<QString>("type");  // of its device in sysfs
    QTest::addColumn<bool>("serviceRemovable");
    QTest::addColumn<bool>("card");
    QTest::addColumn<bool>("quick");
    QTest::addColumn<quint64>("mib");  // the card's size, which picks the engine

    const struct {
        const char* name;
        const char* disk;
        bool kernelRemovable;
        const char* type;
        bool serviceRemovable;
        bool card;
    } kinds[] = {{"USB hard disk", "sdu", false, "", true, false},
                 {"card in a USB reader", "sdr", true, "", true, true},
                 {"SD card in a slot", "mmcblk7", false, "SD", false, true}};
    for (const auto& k : kinds)
        for (const EngineRow& e : kEngineRows)
            QTest::addRow("%s, %s", k.name, e.name) << QString(k.disk) << k.kernelRemovable << QString(k.type)
                                                    << k.serviceRemovable << k.card << e.quick << e.mib;
}

void TestFormatDialog::kernelDecidesWhatIsACard()
{
    QFETCH(QString, disk);
    QFETCH(bool, kernelRemovable);
    QFETCH(QString, type);
    QFETCH(bool, serviceRemovable);
    QFETCH(bool, card);
    QFETCH(bool, quick);
    QFETCH(quint64, mib);

    const QString image = MakeImage(disk, mib * kMiB);
    QVERIFY(!image.isEmpty());
    m_sysfs->AddDisk(disk, "usb1", kernelRemovable, mib * 2048, type);
    m_fake.AddBlock(image, "card1", "reader", QString());
    m_fake.SetDrive("reader", true, false, serviceRemovable);
    m_fake.SetMountTarget(image, m_card);
    platform::SetRemovableDeviceProvider([] {
        bool answered = false;
        return platform::UDisksClient().RemovableDevices(&answered);
    });
    QStringList listed;
    for (const platform::VolumeInfo& v : platform::ListRemovableDevices())
        listed << v.device;
    QCOMPARE(listed.contains(image), card);

    auto dlg = OpenDialog(image);
    if (!card) {
        QVERIFY(!dlg);
        QCOMPARE(m_messages, QStringList{"Invalid SD Card Drive"});
        QVERIFY(m_fake.Calls().isEmpty());
        QCOMPARE(ReadBytes(image, 0, 512), QByteArray(512, '\0'));
        return;
    }
    QVERIFY(dlg);
    if (!quick)
        dlg->m_chkQuickFormat->click();
    dlg->m_btnStart->click();
    QVERIFY(WaitForEnd(dlg.get()));
    QCOMPARE(m_messages, QStringList{"Format Complete"});
    QString out;
    QCOMPARE(Run(Tool("fsck.fat"), {"-n", image}, &out), 0);
    QCOMPARE(Run(Tool("fatlabel"), {image}, &out), 0);
    QCOMPARE(out.trimmed(), QString("KAVLN"));
}

// A card that is not the one chosen any more is refused before anything is written to it: one put in place of
// it before Start, or a new medium behind the same device (here: the image grows) before the engine writes.
void TestFormatDialog::changedCardIsRefused_data()
{
    QTest::addColumn<QString>("change");  // replaced, resized
    QTest::addColumn<bool>("quick");
    QTest::addColumn<quint64>("mib");  // the card's size, which picks the engine
    for (const char* change : {"replaced", "resized"})
        for (const EngineRow& e : kEngineRows)
            QTest::addRow("%s, %s", change, e.name) << QString(change) << e.quick << e.mib;
}

void TestFormatDialog::changedCardIsRefused()
{
    QFETCH(QString, change);
    QFETCH(bool, quick);
    QFETCH(quint64, mib);

    const QString image = MakeImage("card.img", 2200 * kMiB);
    QCOMPARE(Run(Tool("mkfs.fat"), {"-n", "OLD", image}), 0);
    const QByteArray before = ReadBytes(image, 0, 1 << 20);
    AddCard(image, mib);
    m_fake.OnUnmount([this, change, image](const QString& device) {
        QMutexLocker lock(&m_mutex);
        m_volumes.removeIf([&](const platform::VolumeInfo& v) { return v.device == device; });
        if (change == "resized")
            QFile(image).resize(QFileInfo(image).size() + qint64(kMiB));
    });
    auto dlg = OpenDialog();
    QVERIFY(dlg);
    if (change == "replaced") {
        const QString other = MakeImage("other.img", 2200 * kMiB);
        QVERIFY(QFile::remove(image) && QFile::rename(other, image));
    }
    if (!quick)
        dlg->m_chkQuickFormat->click();
    dlg->m_btnStart->click();

    const QString changed = "The SD card has changed since it was chosen. Choose the card again.";
    if (change == "replaced") {
        QCOMPARE(m_messages, QStringList{changed});
        QVERIFY(!dlg->IsFormatting());
        QVERIFY(dlg->m_btnStart->isEnabled());
        dlg->WaitForWorker();
        QCoreApplication::processEvents();
        QVERIFY(Sequence().isEmpty());
        QVERIFY(m_fake.Calls().isEmpty());
        QCOMPARE(ReadBytes(image, 0, 512), QByteArray(512, '\0'));
        return;
    }
    QVERIFY(WaitForEnd(dlg.get()));
    QCOMPARE(m_messages, QStringList{"Format Error\n" + changed});
    QCOMPARE(FormatState.load(), 1);
    QCOMPARE(m_fake.Calls(), QStringList({"Unmount card1", "Mount card1"}));
    QCOMPARE(ReadBytes(image, 0, 1 << 20), before);
}

// A disk that is no card any more is never formatted: the running system uses it, whatever the mount table
// calls it (a root the kernel mounted itself reads "/dev/root", a firmware partition is mounted below /boot),
// or the kernel no longer takes it for removable. Here that happens after the card was chosen: each engine
// checks again before it writes, and afterwards no partition of that disk is listed and the dialog refuses it.
void TestFormatDialog::systemDiskIsNeverFormatted_data()
{
    QTest::addColumn<QString>("use");  // what the system mounts from the card's disk, or "now a fixed disk"
    QTest::addColumn<bool>("quick");
    QTest::addColumn<quint64>("mib");  // the card's size, which picks the engine
    for (const char* use : {"root as /dev/root", "/boot/firmware", "now a fixed disk"})
        for (const EngineRow& e : kEngineRows)
            QTest::addRow("%s, %s", use, e.name) << QString(use) << e.quick << e.mib;
}

void TestFormatDialog::systemDiskIsNeverFormatted()
{
    QFETCH(QString, use);
    QFETCH(bool, quick);
    QFETCH(quint64, mib);

    // An SD card in a slot with a firmware partition, a root partition and a third one, the chosen card (an
    // image named as the partition).
    const QString image = MakeImage("mmcblk0p3", 2200 * kMiB);
    QVERIFY(!image.isEmpty());
    QCOMPARE(Run(Tool("mkfs.fat"), {"-n", "OLD", image}), 0);
    const QByteArray before = ReadBytes(image, 0, 1 << 20);
    m_sysfs->AddDisk("mmcblk0", "mmc0", false, 4202496 + mib * 2048, "SD");
    m_sysfs->AddPartition("mmcblk0", "mmcblk0p1", 8192, 524288);
    m_sysfs->AddPartition("mmcblk0", "mmcblk0p2", 532480, 3670016);
    m_sysfs->AddPartition("mmcblk0", "mmcblk0p3", 4202496, mib * 2048);
    platform::VolumeInfo v;
    v.mountPoint = m_card;
    v.device = image;
    v.fileSystem = "vfat";
    v.totalBytes = mib * kMiB;
    v.removable = true;
    {
        QMutexLocker lock(&m_mutex);
        m_volumes << v;
    }
    m_fake.AddBlock(image, "card1", "slot", m_card);
    m_fake.SetDrive("slot", false, false, false);
    platform::SetRemovableDeviceProvider([] {
        bool answered = false;
        return platform::UDisksClient().RemovableDevices(&answered);
    });
    const auto listed = [] {
        QStringList devices;
        for (const platform::VolumeInfo& d : platform::ListRemovableDevices())
            devices << d.device;
        for (const platform::VolumeInfo& d : platform::ReadRemovableDevices(platform::CurrentVolumeSources()))
            devices << d.device;
        return devices;
    };
    QCOMPARE(listed(), QStringList({image, "/dev/mmcblk0p1", "/dev/mmcblk0p2", "/dev/mmcblk0p3"}));
    m_fake.OnUnmount([this, use](const QString& device) {
        QMutexLocker lock(&m_mutex);
        m_volumes.removeIf([&](const platform::VolumeInfo& d) { return d.device == device; });
        if (use == "root as /dev/root")
            m_sysfs->MountAs("/dev/root", "mmcblk0p2", "/", "ext4");
        else if (use == "/boot/firmware")
            m_sysfs->Mount("/dev/mmcblk0p1", "/boot/firmware");
        else
            m_sysfs->SetDeviceType("mmcblk0", "MMC");  // the slot's card is taken for soldered eMMC
    });
    auto dlg = OpenDialog();
    QVERIFY(dlg);
    if (!quick)
        dlg->m_chkQuickFormat->click();
    dlg->m_btnStart->click();

    QVERIFY(WaitForEnd(dlg.get()));
    QCOMPARE(m_messages, QStringList{"Format Error\nInvalid SD Card Drive"});
    QCOMPARE(FormatState.load(), 1);
    QCOMPARE(m_fake.Calls(), QStringList({"Unmount card1", "Mount card1"}));
    QCOMPARE(ReadBytes(image, 0, 1 << 20), before);
    dlg.reset();

    QCOMPARE(listed(), QStringList());
    {
        QMutexLocker lock(&m_mutex);
        m_volumes.clear();
    }
    m_messages.clear();
    QVERIFY(!OpenDialog(image));
    QCOMPARE(m_messages, QStringList{"Invalid SD Card Drive"});
}

// The card gets its label only from a format that succeeded, and a label that cannot be written fails it.
void TestFormatDialog::labelOnlyAfterAFormat_data()
{
    QTest::addColumn<QString>("fault");  // refused, label, changed
    QTest::addColumn<quint64>("imageMiB");
    QTest::addColumn<QString>("reason");  // the second line of "Format Error"; a trailing * matches any rest
    // clang-format off
    QTest::newRow("the writer refuses the card") << "refused" << quint64(64) << "FAT32 must have at least 65536 clusters, try to specify a smaller cluster size or use the default (i.e. don't use -cXX)";
    QTest::newRow("the label cannot be written") << "label" << quint64(2200) << "The volume label could not be written.\n*";
    QTest::newRow("the card changes after the writer") << "changed" << quint64(2200) << "The SD card has changed since it was chosen. Choose the card again.";
    // clang-format on
}

void TestFormatDialog::labelOnlyAfterAFormat()
{
    QFETCH(QString, fault);
    QFETCH(quint64, imageMiB);
    QFETCH(QString, reason);

    const QString image = MakeImage("card.img", imageMiB * kMiB);
    QCOMPARE(Run(Tool("mkfs.fat"), {"-n", "OLD", image}), 0);
    AddCard(image, 56301);  // the own writer formats
    // The writer's last write is the second FAT's first sector: then the label is all that is left.
    const quint64 last = (32ull + ComputeFat32Layout(quint32(imageMiB * 2048), 512).fatSize) * 512;
    platform::SetRawVolumeWriteHook([fault, image, last](const QString&, quint64 offset) {
        if (offset == last && fault == "label") {
            QFile f(image);
            if (f.open(QIODevice::ReadWrite))
                f.write(QByteArray(512, '\0'));
        } else if (offset == last && fault == "changed") {
            QFile(image).resize(QFileInfo(image).size() + qint64(kMiB));
        }
        return true;
    });

    const auto dlg = FormatOnce(true);
    QVERIFY(dlg);
    QCOMPARE(m_messages.size(), 1);
    const QString expected = "Format Error\n" + reason;
    QVERIFY2(reason.endsWith('*') ? m_messages[0].startsWith(expected.chopped(1)) : m_messages[0] == expected,
             qPrintable(m_messages[0]));
    QCOMPARE(FormatState.load(), 1);
    QCOMPARE(m_fake.Calls(), QStringList({"Unmount card1", "Mount card1"}));
    QString label;
    Run(Tool("fatlabel"), {image}, &label);
    if (fault == "refused")
        QCOMPARE(label.trimmed(), QString("OLD"));
    else
        QVERIFY2(!label.contains("KAVLN"), qPrintable(label));
}

// A whole card with a partition table but no partition the system lists is refused alike by every engine,
// with what to do, and nothing on it changes: not its table, not the backup GPT at its end.
void TestFormatDialog::partitionTableRefusedAlike_data()
{
    QTest::addColumn<QString>("table");  // sfdisk's script
    QTest::addColumn<bool>("quick");
    QTest::addColumn<quint64>("mib");  // the card's size, which picks the engine
    for (const auto& [name, table] : {std::pair{"empty GPT", "label: gpt\n"},
                                      std::pair{"MBR with a partition", "label: dos\nstart=2048, type=c\n"}})
        for (const EngineRow& e : kEngineRows)
            QTest::addRow("%s, %s", name, e.name) << QString(table) << e.quick << e.mib;
}

void TestFormatDialog::partitionTableRefusedAlike()
{
    QFETCH(QString, table);
    QFETCH(bool, quick);
    QFETCH(quint64, mib);

    const QString image = MakeImage("card.img", 2200 * kMiB);
    QProcess sfdisk;
    sfdisk.start(Tool("sfdisk"), {"--no-reread", "--no-tell-kernel", image});
    QVERIFY(sfdisk.waitForStarted());
    sfdisk.write(table.toUtf8());
    sfdisk.closeWriteChannel();
    QVERIFY(sfdisk.waitForFinished(60000) && sfdisk.exitCode() == 0);
    const qint64 end = qint64(2200 * kMiB) - (1 << 20);
    const QByteArray head = ReadBytes(image, 0, 1 << 20), tail = ReadBytes(image, end, 1 << 20);
    AddCard(image, mib);

    QVERIFY(FormatOnce(quick));
    QCOMPARE(m_messages, QStringList{"Format Error\nThe SD card has a partition table but no partition that can be "
                                     "formatted. Give it one FAT partition, or remove its partition table, with a "
                                     "disk utility; then choose the card again."});
    QCOMPARE(FormatState.load(), 1);
    QVERIFY(m_fake.Calls().isEmpty());  // refused before the card is even unmounted
    QCOMPARE(ReadBytes(image, 0, 1 << 20), head);
    QCOMPARE(ReadBytes(image, end, 1 << 20), tail);
}

void TestFormatDialog::deviceNameIsOneArgument()
{
    // A device name with shell characters reaches mkfs.fat as one argument and nothing else runs.
    const QString image = MakeImage("card; touch pwned $(touch pwned2).img", 1024 * kMiB);
    QVERIFY(!image.isEmpty());
    platform::HeldDevice card;
    QVERIFY(card.Open(image));
    QCOMPARE(RunCommandLineFormat(card, false), 0);
    QCOMPARE(Run(Tool("fsck.fat"), {"-n", image}), 0);
    QVERIFY(!QFile::exists(m_dir->filePath("pwned")));
    QVERIFY(!QFile::exists(m_dir->filePath("pwned2")));
    QVERIFY(!QFile::exists("pwned"));
}

void TestFormatDialog::mkfsArguments_data()
{
    QTest::addColumn<bool>("fat32");
    QTest::addColumn<quint32>("sector");
    QTest::addColumn<QStringList>("args");
    // clang-format off
    QTest::newRow("FAT32, 512") << true << 512u << QStringList {"-F", "32", "-s", "64", "-n", "KAVLN", "/dev/sdz1"};
    QTest::newRow("FAT, 512") << false << 512u << QStringList {"-F", "16", "-s", "64", "-n", "KAVLN", "/dev/sdz1"};
    QTest::newRow("FAT32, 4096") << true << 4096u << QStringList {"-F", "32", "-s", "8", "-n", "KAVLN", "/dev/sdz1"};
    // clang-format on
}

void TestFormatDialog::mkfsArguments()
{
    QFETCH(bool, fat32);
    QFETCH(quint32, sector);
    QFETCH(QStringList, args);
    QCOMPARE(MkfsFatArguments("/dev/sdz1", fat32, sector), args);
}

// An ordinary user, who may not open the card's device, prepares a card with every engine: the storage
// service opens the device for the tool where the tool writes, and formats it itself where it takes the
// layout. The card is the same FAT32 with 32 KiB clusters and the label, whatever the service's version, and
// the tool writes only inside the card, through the descriptor the service gave.
void TestFormatDialog::ordinaryUserFormatsThroughService_data()
{
    QTest::addColumn<QString>("version");  // of the storage service
    QTest::addColumn<bool>("quick");
    QTest::addColumn<quint64>("mib");  // the card's size, which picks the engine
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("readable");  // whether the user may read the card's device (never write it)

    const QString exclusive = QString("OpenDevice card1 rw flags=%1").arg(O_EXCL);
    const QString layout = "label=KAVLN mkfs-args=-F,32,-s,64";
    // clang-format off
    QTest::newRow("quick, service 2.9") << "2.9.4" << true << quint64(16000) << QStringList {"Unmount card1", exclusive, "Mount card1"} << false;
    QTest::newRow("quick, service 2.10") << "2.10.1" << true << quint64(16000) << QStringList {"Unmount card1", "Format card1 vfat " + layout, "Mount card1"} << false;
    QTest::newRow("quick, service 2.9, device readable") << "2.9.4" << true << quint64(16000) << QStringList {"Unmount card1", exclusive, "Mount card1"} << true;
    // The service's wipe claims the device for itself: the descriptor held across it is not exclusive.
    QTest::newRow("full, service 2.9") << "2.9.4" << false << quint64(16000) << QStringList {"Unmount card1", "OpenDevice card1 rw flags=0", "Format card1 empty erase=zero", "Mount card1"} << false;
    QTest::newRow("full, service 2.10") << "2.10.1" << false << quint64(16000) << QStringList {"Unmount card1", "Format card1 vfat erase=zero " + layout, "Mount card1"} << false;
    QTest::newRow("own writer, service 2.9") << "2.9.4" << true << quint64(56301) << QStringList {"Unmount card1", exclusive, "Mount card1"} << false;
    QTest::newRow("own writer, service 2.10") << "2.10.1" << false << quint64(56301) << QStringList {"Unmount card1", exclusive, "Mount card1"} << false;
    // clang-format on
}

void TestFormatDialog::ordinaryUserFormatsThroughService()
{
    QFETCH(QString, version);
    QFETCH(bool, quick);
    QFETCH(quint64, mib);
    QFETCH(QStringList, calls);
    QFETCH(bool, readable);

    const QString image = AddRootOnlyCard(2200, mib, readable);
    QVERIFY(!image.isEmpty());
    QCOMPARE(Run(Tool("mkfs.fat"), {"-n", "OLD", image}), 0);
    m_fake.SetVersion(version);
    bool played = false;
    const auto dlg = FormatOnceAsOrdinaryUser(quick, &played);
    if (!played)
        QSKIP("playing an ordinary user needs root");
    QVERIFY(dlg);
    QCOMPARE(m_messages, QStringList{"Format Complete"});
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(m_fake.Calls(), calls);
    // Only through the descriptor, only inside the card; none where the service formats.
    const QStringList writes = Writes();
    QCOMPARE(writes.isEmpty(), calls.filter("OpenDevice ").isEmpty());
    for (const QString& write : writes) {
        const QStringList where = write.split(" at ");
        QVERIFY2(where[0].startsWith("/dev/fd/") && where[1].toULongLong() < 2200 * kMiB, qPrintable(write));
    }
    QCOMPARE(QFileInfo(image).size(), qint64(2200 * kMiB));

    QString out;
    QCOMPARE(Run(Tool("fsck.fat"), {"-n", image}, &out), 0);
    QCOMPARE(Run(Tool("minfo"), {"-i", image, "::"}, &out), 0);
    QVERIFY2(out.contains("disk type=\"FAT32   \"") && out.contains("sector size: 512 bytes")
                 && out.contains("cluster size: 64 sectors") && out.contains("disk label=\"KAVLN      \""),
             qPrintable(out));
    QCOMPARE(Run(Tool("mlabel"), {"-s", "-i", image, "::"}, &out), 0);  // the root folder's label entry
    QCOMPARE(out.trimmed(), QString("Volume label is KAVLN"));
}

// Where neither the tool nor the storage service opens the card (the user dismissed the desktop's password
// prompt, or no service runs), the format stops before anything is written, and says why and what is
// needed; a full format never has the card wiped first.
void TestFormatDialog::refusedOpenWritesNothing_data()
{
    QTest::addColumn<QString>("version");  // of the storage service; empty: none runs
    QTest::addColumn<bool>("quick");
    QTest::addColumn<quint64>("mib");      // the card's size, which picks the engine
    QTest::addColumn<QString>("refusal");  // what OpenDevice answers
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("cause");  // the last line of the message

    const QString opener = "The card could not be opened: this user may not write to it, and the storage service "
                           "(UDisks2) did not open it for the tool. The service opens a card for a user only with an "
                           "administrator's password, given when the desktop asks for it, unless an administrator "
                           "has allowed the office's group once (see the README).\n";
    const QString dismissed = "org.freedesktop.UDisks2.Error.NotAuthorizedDismissed";
    const QString canObtain = "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain";
    const QString exclusive = QString("OpenDevice card1 rw flags=%1").arg(O_EXCL);
    // clang-format off
    QTest::newRow("full, service 2.9, prompt dismissed") << "2.9.4" << false << quint64(16000) << dismissed << QStringList {"Unmount card1", "OpenDevice card1 rw flags=0", "Mount card1"} << opener + dismissed + ": Not authorized to perform operation";
    QTest::newRow("quick, service 2.9, not authorised") << "2.9.4" << true << quint64(16000) << canObtain << QStringList {"Unmount card1", exclusive, "Mount card1"} << opener + canObtain + ": Not authorized to perform operation";
    QTest::newRow("own writer, prompt dismissed") << "2.10.1" << true << quint64(56301) << dismissed << QStringList {"Unmount card1", exclusive, "Mount card1"} << opener + dismissed + ": Not authorized to perform operation";
    QTest::newRow("quick, no service") << "" << true << quint64(16000) << "" << QStringList() << opener + "The storage service (UDisks2) is not running.";
    QTest::newRow("own writer, no service") << "" << false << quint64(56301) << "" << QStringList() << opener + "The storage service (UDisks2) is not running.";
    QTest::newRow("full, service 2.9, FAT card") << "2.9.4" << false << quint64(11999) << "" << QStringList()
        << "This card gets a FAT file system, which the storage service (UDisks2) writes for an ordinary user only from version 2.10 on. Format it as root, or with a newer storage service.";
    // clang-format on
}

void TestFormatDialog::refusedOpenWritesNothing()
{
    QFETCH(QString, version);
    QFETCH(bool, quick);
    QFETCH(quint64, mib);
    QFETCH(QString, refusal);
    QFETCH(QStringList, calls);
    QFETCH(QString, cause);

    const QString image = AddRootOnlyCard(2200, mib);
    QVERIFY(!image.isEmpty());
    QCOMPARE(Run(Tool("mkfs.fat"), {"-n", "OLD", image}), 0);
    const QByteArray before = ReadBytes(image, 0, 4 << 20);
    if (version.isEmpty())
        m_fake.Stop();
    m_fake.SetVersion(version);
    m_fake.RefuseOpenDevice(refusal);
    bool played = false;
    const auto dlg = FormatOnceAsOrdinaryUser(quick, &played);
    if (!played)
        QSKIP("playing an ordinary user needs root");
    QVERIFY(dlg);
    QCOMPARE(m_messages, QStringList{"Format Error\n" + cause});
    QCOMPARE(FormatState.load(), 1);
    QVERIFY(dlg->isVisible());
    QVERIFY(dlg->m_btnStart->isEnabled());
    QCOMPARE(m_fake.Calls(), calls);
    QCOMPARE(Writes(), QStringList());
    QCOMPARE(ReadBytes(image, 0, 4 << 20), before);
    QString label;
    QCOMPARE(Run(Tool("fatlabel"), {image}, &label), 0);
    QCOMPARE(label.trimmed(), QString("OLD"));
}

// A cancel pressed while the format still waits before the service writes (here: while the desktop's password
// prompt is up) stops it there: the service is never asked to wipe or format, and the card keeps every byte,
// whether or not the service would have shown a job to cancel. A cancel during the wipe cancels the service's job.
void TestFormatDialog::cancelBeforeTheServiceWrites_data()
{
    QTest::addColumn<bool>("duringPrompt");  // else during the wipe
    QTest::addColumn<bool>("hideJobs");
    QTest::addColumn<QStringList>("calls");
    // clang-format off
    QTest::newRow("during the password prompt") << true << false << QStringList {"Unmount card1", "OpenDevice card1 rw flags=0", "Mount card1"};
    QTest::newRow("during the password prompt, no job object") << true << true << QStringList {"Unmount card1", "OpenDevice card1 rw flags=0", "Mount card1"};
    QTest::newRow("during the wipe") << false << false << QStringList {"Unmount card1", "OpenDevice card1 rw flags=0", "Format card1 empty erase=zero", "Cancel", "Mount card1"};
    // clang-format on
}

void TestFormatDialog::cancelBeforeTheServiceWrites()
{
    QFETCH(bool, duringPrompt);
    QFETCH(bool, hideJobs);
    QFETCH(QStringList, calls);

    const QString image = AddRootOnlyCard(64, 16000);
    QVERIFY(!image.isEmpty());
    QCOMPARE(Run(Tool("mkfs.fat"), {"-n", "OLD", image}), 0);
    const QByteArray before = ReadBytes(image, 0, 64 * kMiB);
    m_fake.SetVersion("2.9.4");
    m_fake.DelayOpenDevice(duringPrompt ? 1500 : 100);
    if (hideJobs)
        m_fake.HideJobs();
    if (!duringPrompt)
        m_fake.SetFormatMode(fakebus::FakeUDisks::FormatMode::Hold);
    bool played = false;
    const auto dlg = FormatOnceAsOrdinaryUser(false, &played, [&](CDlgFormatSD* d) {
        const QString waitFor = duringPrompt ? "OpenDevice " : "Format ";
        QVERIFY(QTest::qWaitFor([&] { return !m_fake.Calls().filter(waitFor).isEmpty(); }, 20000));
        if (!duringPrompt)
            QVERIFY(QTest::qWaitFor([&] { return d->m_edtPercent->text() == "30"; }, 20000));
        d->m_btnCancel->click();
    });
    if (!played)
        QSKIP("playing an ordinary user needs root");
    QVERIFY(dlg);
    QCOMPARE(m_messages, QStringList{"Format Canceled"});
    QCOMPARE(FormatState.load(), 2);
    QVERIFY(dlg->m_btnStart->isEnabled());
    QStringList seen = m_fake.Calls();
    seen.replaceInStrings(QRegularExpression("^Cancel \\d+$"), "Cancel");
    QCOMPARE(seen, calls);
    QCOMPARE(Writes(), QStringList());
    QVERIFY(ReadBytes(image, 0, 64 * kMiB) == before);
}

// An ordinary user's card, whose disk only root may open, ends with the partition type root's run gives it: an
// MBR entry becomes FAT32 (0x0C) through the storage service's Partition.SetType, a GPT entry is left as it is,
// and the boot sector counts the sectors before the partition. A refused SetType fails the format, with why.
void TestFormatDialog::ordinaryUsersCardGetsRootsType_data()
{
    QTest::addColumn<QString>("table");  // dos, gpt
    QTest::addColumn<quint8>("oldType");
    QTest::addColumn<QString>("refusal");  // what SetType answers; empty: it is done
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("message");

    const QString exclusive = QString("OpenDevice card1 rw flags=%1").arg(O_EXCL);
    const QString canObtain = "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain";
    // clang-format off
    QTest::newRow("MBR, Linux type") << "dos" << quint8(0x83) << "" << QStringList {"Unmount card1", exclusive, "SetType card1 0x0c", "Mount card1"} << "Format Complete";
    QTest::newRow("MBR, exFAT type") << "dos" << quint8(0x07) << "" << QStringList {"Unmount card1", exclusive, "SetType card1 0x0c", "Mount card1"} << "Format Complete";
    QTest::newRow("GPT") << "gpt" << quint8(0xEE) << "" << QStringList {"Unmount card1", exclusive, "Mount card1"} << "Format Complete";
    QTest::newRow("MBR, SetType refused") << "dos" << quint8(0x83) << canObtain << QStringList {"Unmount card1", exclusive, "SetType card1 0x0c", "Mount card1"}
        << "Format Error\nFailed to set partition info\n" + canObtain + ": Not authorized to perform operation";
    // clang-format on
}

void TestFormatDialog::ordinaryUsersCardGetsRootsType()
{
    QFETCH(QString, table);
    QFETCH(quint8, oldType);
    QFETCH(QString, refusal);
    QFETCH(QStringList, calls);
    QFETCH(QString, message);

    constexpr quint32 kStart = 2048;
    const quint32 count = quint32(2200 * kMiB / 512);
    const QString image = AddRootOnlyCard(2200, 56301);  // the own writer formats
    QVERIFY(!image.isEmpty());
    // The disk that holds the card's partition: its table, in a file only root may open.
    const QString disk = MakeImage("disk.img", (quint64(kStart) + count + 2048) * 512);
    QByteArray mbr(512, '\0');
    const auto put32 = [&mbr](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            mbr[at + i] = char(v >> (8 * i));
    };
    mbr[446 + 4] = char(oldType);
    put32(446 + 8, table == "gpt" ? 1 : kStart);
    put32(446 + 12, table == "gpt" ? 0xFFFFFFFF : count);
    mbr[510] = char(0x55);
    mbr[511] = char(0xAA);
    {
        QFile f(disk);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write(mbr);
        if (table == "gpt")
            f.write("EFI PART\x00\x00\x01\x00", 12);
    }
    QVERIFY(QFile::setPermissions(disk, QFile::ReadOwner | QFile::WriteOwner));
    const QByteArray tableBefore = ReadBytes(disk, 0, 1024);
    m_fake.MakePartition(image, 1, quint64(kStart) * 512, disk, "disk1", table);
    m_fake.SetVersion("2.10.1");
    if (!refusal.isEmpty())
        m_fake.RefuseMethod("SetType", refusal);

    bool played = false;
    const auto dlg = FormatOnceAsOrdinaryUser(true, &played);
    if (!played)
        QSKIP("playing an ordinary user needs root");
    QVERIFY(dlg);
    QCOMPARE(m_messages, QStringList{message});
    QCOMPARE(m_fake.Calls(), calls);
    QByteArray tableAfter = tableBefore;
    if (table == "dos" && refusal.isEmpty())
        tableAfter[446 + 4] = char(0x0C);
    QCOMPARE(ReadBytes(disk, 0, 1024), tableAfter);
    if (!refusal.isEmpty())
        return;
    QCOMPARE(Run(Tool("fsck.fat"), {"-n", image}), 0);
    const QByteArray boot = ReadBytes(image, 0, 512);
    quint32 hidden = 0;
    for (int i = 3; i >= 0; --i)
        hidden = hidden << 8 | quint8(boot[28 + i]);
    QCOMPARE(hidden, kStart);
}

// What went wrong is said in the user's words, with the service's or the system's own account on a line of its
// own: the service refused to format, it opened another device than the card, the card is write-protected, the
// wipe failed half-way. Only the failed wipe may have touched the card.
void TestFormatDialog::failuresInTheUsersWords_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("asUser");      // an ordinary user, else root
    QTest::addColumn<QString>("version");  // of the storage service
    QTest::addColumn<bool>("quick");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("message");  // {other} and {image} stand for those files' paths

    const QString canObtain = "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain";
    const QString exclusive = QString("OpenDevice card1 rw flags=%1").arg(O_EXCL);
    // clang-format off
    QTest::newRow("the service refuses to format") << "refused" << true << "2.10.1" << false
        << QStringList {"Unmount card1", "Format card1 vfat erase=zero label=KAVLN mkfs-args=-F,32,-s,64", "Mount card1"}
        << "Format Error\nThe storage service (UDisks2) refused to format the card; nothing was written to it.\n" + canObtain + ": Not authorized to perform operation";
    QTest::newRow("the service opens another device") << "other" << true << "2.9.4" << true
        << QStringList {"Unmount card1", exclusive, "Mount card1"}
        << "Format Error\nThe storage service (UDisks2) opened another device than the card; nothing was written to it. Choose the card again.\n{other}";
    QTest::newRow("the card is write-protected") << "locked" << false << "2.9.4" << true << QStringList()
        << "Format Error\nThe SD card is write-protected. Slide the lock switch on its side away from LOCK, put it back and try again.\n{image}: Read-only file system";
    QTest::newRow("the service reports the card write-protected") << "read-only" << true << "2.10.1" << false << QStringList {"Unmount card1", "Mount card1"}
        << "Format Error\nThe SD card is write-protected. Slide the lock switch on its side away from LOCK, put it back and try again.\n{image}: Read-only file system";
    QTest::newRow("the wipe fails half-way") << "wipe" << false << "2.9.4" << false
        << QStringList {"Unmount card1", "Format card1 empty erase=zero", "Mount card1"}
        << "Format Error\nThe card may now be partly erased, and its files lost. Format it again before it is used.\norg.freedesktop.UDisks2.Error.Failed: the job ended";
    // clang-format on
}

void TestFormatDialog::failuresInTheUsersWords()
{
    QFETCH(QString, fault);
    QFETCH(bool, asUser);
    QFETCH(QString, version);
    QFETCH(bool, quick);
    QFETCH(QStringList, calls);
    QFETCH(QString, message);

    QString image;
    std::unique_ptr<TestMount> locked;
    if (fault == "locked") {
        // A card whose medium refuses writes: its image on a read-only mount.
        QVERIFY(QDir().mkpath(m_dir->filePath("rw")) && QDir().mkpath(m_dir->filePath("ro")));
        const QString written = MakeImage("rw/card.img", 64 * kMiB);
        QVERIFY(!written.isEmpty());
        QCOMPARE(Run(Tool("mkfs.fat"), {"-n", "OLD", written}), 0);
        locked = TestMount::ReadOnlyBind(m_dir->filePath("rw"), m_dir->filePath("ro"));
        if (!locked)
            QSKIP("a read-only mount needs root");
        image = m_dir->filePath("ro/card.img");
        AddCard(image, 16000);
    } else {
        image = asUser ? AddRootOnlyCard(64, 16000) : MakeImage("card.img", 64 * kMiB);
        QVERIFY(!image.isEmpty());
        QCOMPARE(Run(Tool("mkfs.fat"), {"-n", "OLD", image}), 0);
        if (!asUser)
            AddCard(image, 16000);
    }
    const QString other = MakeImage("other.img", 64 * kMiB);
    const QByteArray before = ReadBytes(image, 0, 64 * kMiB);
    m_fake.SetVersion(version);
    if (fault == "refused")
        m_fake.RefuseMethod("Format", "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain");
    else if (fault == "other")
        m_fake.OpenOtherDevice(other);
    else if (fault == "wipe")
        m_fake.SetFormatMode(fakebus::FakeUDisks::FormatMode::Fail);
    else if (fault == "read-only")
        m_fake.SetReadOnly(image);

    bool played = true;
    const auto dlg = asUser ? FormatOnceAsOrdinaryUser(quick, &played) : FormatOnce(quick);
    if (!played)
        QSKIP("playing an ordinary user needs root");
    QVERIFY(dlg);
    QCOMPARE(m_messages, QStringList{QString(message).replace("{other}", other).replace("{image}", image)});
    QCOMPARE(FormatState.load(), 1);
    QVERIFY(dlg->m_btnStart->isEnabled());
    QCOMPARE(m_fake.Calls(), calls);
    if (fault != "wipe")
        QVERIFY(ReadBytes(image, 0, 64 * kMiB) == before);
    QCOMPARE(ReadBytes(other, 0, 1 << 20), QByteArray(1 << 20, '\0'));
}

QTEST_MAIN(TestFormatDialog)
#include "tst_format_dialog.moc"
