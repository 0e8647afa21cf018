// SD card initialisation and eject through the real main window: fake volumes over temporary folders, a
// fake storage service on a private bus (its format empties the card's folder), the folder browser and the
// format dialog answered through the ui hooks.

#include "FakeSysfs.h"
#include "MainWindowFixture.h"
#include "TestFiles.h"
#include "sdcard/FakeUDisks.h"

#include "app/DlgSelectMedia.h"
#include "app/PathDialog.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "window/VarnelDlg.h"
#include "platform/Environment.h"
#include "platform/FileBatch.h"
#include "platform/UDisks.h"
#include "platform/Volumes.h"
#include "sdcard/DlgFormatSD.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

namespace {

constexpr quint64 kMiB = 1024ull * 1024;
const char* const kFiles[] = {"setting.ini", "driverid.ini", "vehicleno.ini"};

// Every file below `folder`, relative to it, sorted.
QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

}  // namespace

class TestCardInit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void initialisesCard_data();
    void initialisesCard();
    void refusesBeforeTouchingCard_data();
    void refusesBeforeTouchingCard();
    void backupsOnDiskBeforeFormat();
    void failedFormatKeepsBackups_data();
    void failedFormatKeepsBackups();
    void failedRestoreKeepsBackups_data();
    void failedRestoreKeepsBackups();
    void unreadableSettingsAsk_data();
    void unreadableSettingsAsk();
    void onlyCardFilesBackedUp_data();
    void onlyCardFilesBackedUp();
    void cardListFromService();
    void initialisesCardNotMounted_data();
    void initialisesCardNotMounted();
    void changedCardIsRefused();
    void backupsArePrivate_data();
    void backupsArePrivate();
    void ejectByKernelRule_data();
    void ejectByKernelRule();
    void eject_data();
    void eject();
    void ejectAfterFormat_data();
    void ejectAfterFormat();

private:
    // The card: a removable volume at <tmp>/card of `mib` MiB, block "card1" of drive "reader".
    void AddVolume(const QString& mountPoint, const QString& device, quint64 mib, bool removable);
    // The card list comes from the fake service (and the fake sysfs).
    void ListCardsFromService();
    // Puts the recorder's files on the card: `where` is "device_info" or "config".
    void PutCardFiles(const QString& where);
    QString BackupRoot() const { return m_docs + "/" + CVarnelApp::AppName(); }
    // Every file on the card as name=content, those of its config folder by their names alone.
    QStringList CardFiles() const
    {
        QStringList files;
        for (const QString& file : FilesBelow(m_card))
            files << (file.startsWith("config/") ? file.mid(7) : file) + "="
                         + QString::fromUtf8(ReadFile(m_card + "/" + file));
        return files;
    }
    // The eject's box: the root (when there is one) before the result, the reason of a failure below.
    static QString EjectText(const QString& root, bool ejected, const QString& reason)
    {
        const QString result = ejected ? "Media Removal Complete." : "Media Removal Error.";
        return (root.isEmpty() ? result : root + " " + result + " ") + (ejected ? QString() : "\n" + reason);
    }

    fakebus::PrivateBus m_bus;
    fakebus::FakeUDisks m_fake;
    MainWindowFixture m_fixture;
    CVarnelDlg* m_dlg = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeSysfs> m_sysfs;
    QString m_card;
    // The card's device: a sparse image that the fake service really formats, a removable disk to the fake
    // sysfs.
    QString m_image;
    QString m_docs;
    QMutex m_mutex;
    QList<platform::VolumeInfo> m_volumes;
    QStringList m_messages;
    int m_questionAnswer = ui::IDYES;
    QString m_browserPath;  // what the folder browser returns; empty: the user cancels it
    int m_formatRuns = 0;
    // How the format dialog is answered: "full" formats with Quick unchecked, "close" closes it at once.
    QString m_formatAction = "full";
    bool m_backupOption = true;
    bool m_noCopyOption = false;
    bool m_playerOption = false;  // the hidden Copy Player check
    CDlgFormatSD* m_formatDlg = nullptr;
    QString m_formatDrive;         // the drive line of the last format dialog
    QString m_saveTarget;          // what the save-target chooser gives
    QString m_blockedAfterFormat;  // a file of the card's config folder that a folder blocks after the format
};

void TestCardInit::initTestCase()
{
    QString error;
    if (QStandardPaths::findExecutable("dbus-daemon", {"/usr/bin", "/bin"}).isEmpty())
        QSKIP("dbus-daemon is not installed (scripts/install-deps.sh installs it)");
    QVERIFY2(m_bus.Start(&error), qPrintable(error));
}

void TestCardInit::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_card = m_dir->filePath("card");
    m_docs = m_dir->filePath("docs");
    QDir().mkpath(m_card);
    QDir().mkpath(m_docs);
    platform::SetDocumentsFolderOverride(m_docs);
    m_image = m_dir->filePath("sdz1");
    QVERIFY(QFile(m_image).open(QIODevice::WriteOnly) && QFile(m_image).resize(qint64(2200 * kMiB)));
    m_sysfs = std::make_unique<FakeSysfs>(m_dir->filePath("sysfs"));
    m_sysfs->AddDisk("sdz1", "usb1", true, 2200 * 2048);
    platform::SetVolumeSources(m_sysfs->Sources());
    {
        QMutexLocker lock(&m_mutex);
        m_volumes.clear();
    }
    platform::SetVolumeProvider([this] {
        QMutexLocker lock(&m_mutex);
        return m_volumes;
    });
    m_messages.clear();
    m_questionAnswer = ui::IDYES;
    m_browserPath = m_card;
    m_formatRuns = 0;
    m_formatAction = "full";
    m_backupOption = true;
    m_noCopyOption = false;
    m_playerOption = false;
    m_formatDlg = nullptr;
    m_formatDrive.clear();
    m_saveTarget.clear();
    m_blockedAfterFormat.clear();

    QVERIFY(m_fake.Start(m_bus.Address()));
    m_fake.Reset();
    // A service that formats the whole card itself (the made-up device is no file mkfs.fat could open).
    m_fake.SetVersion("2.10.1");
    m_fake.MirrorMountsInto(&m_volumes, &m_mutex);
    // The format empties the card.
    m_fake.OnFormat([this](const QString&) {
        QDir(m_card).removeRecursively();
        QDir().mkpath(m_card);
        if (!m_blockedAfterFormat.isEmpty())
            QDir().mkpath(m_card + "/config/" + m_blockedAfterFormat);
    });

    m_dlg = m_fixture.Start();
    QVERIFY(m_dlg);
    ui::SetMessageBoxHook([this](const QString& text, const QString&, int buttons) {
        m_messages << text;
        if (buttons == ui::MB_YESNO)
            return m_questionAnswer;
        if (m_formatDlg && text.startsWith("Format Error"))  // the user gives up and closes the dialog
            QTimer::singleShot(0, m_formatDlg->m_btnClose, &QPushButton::click);
        return int(ui::IDOK);
    });
    ui::SetModalHook([this](QDialog& dialog) {
        if (auto* browser = qobject_cast<CPathDialog*>(&dialog)) {
            if (m_browserPath.isEmpty())
                return int(QDialog::Rejected);
            browser->m_edtPath->setText(m_browserPath);
            browser->m_btnOk->click();
            return browser->result();
        }
        if (auto* format = qobject_cast<CDlgFormatSD*>(&dialog)) {
            ++m_formatRuns;
            m_formatDlg = format;
            m_formatDrive = format->m_lblDrive->text();
            if (m_formatAction == "close")
                return int(QDialog::Rejected);
            if (format->m_chkBackupConfig->isChecked() != m_backupOption)
                format->m_chkBackupConfig->click();
            if (m_noCopyOption)
                format->m_chkNoCopyConfig->click();
            format->m_chkCopyPlayer->setChecked(m_playerOption);
            format->m_chkQuickFormat->click();
            QTimer::singleShot(0, format->m_btnStart, &QPushButton::click);
            const int result = format->exec();
            format->WaitForWorker();
            m_formatDlg = nullptr;
            return result;
        }
        if (auto* chooser = qobject_cast<CDlgSelectMedia*>(&dialog)) {
            chooser->m_strResult = m_saveTarget;
            return int(QDialog::Accepted);
        }
        if (dialog.parent() == m_dlg)
            return int(QDialog::Rejected);  // the save's wait box, closed at once
        return dialog.exec();               // the format dialog's wait box (not shown for a full format)
    });
}

void TestCardInit::cleanup()
{
    platform::SetCommitFaultHook(nullptr);
    platform::SetCommitCallFaultHook(nullptr);
    platform::SetRemovableDeviceProvider(nullptr);
    platform::SetVolumeProvider(nullptr);
    platform::SetVolumeSources(std::nullopt);
    m_sysfs.reset();
    m_fixture.Stop();
    m_dlg = nullptr;
    m_fake.Reset();
    platform::SetDocumentsFolderOverride(QString(), false);
    m_dir.reset();
}

void TestCardInit::AddVolume(const QString& mountPoint, const QString& device, quint64 mib, bool removable)
{
    platform::VolumeInfo v;
    v.mountPoint = mountPoint;
    v.device = device;
    v.totalBytes = mib * kMiB;
    v.removable = removable;
    v.fileSystem = "vfat";
    QMutexLocker lock(&m_mutex);
    m_volumes << v;
}

void TestCardInit::ListCardsFromService()
{
    platform::SetRemovableDeviceProvider([] {
        bool answered = false;
        return platform::UDisksClient().RemovableDevices(&answered);
    });
}

void TestCardInit::PutCardFiles(const QString& where)
{
    // "folder/user": the vehicle number and driver ID only, no settings file.
    const bool userOnly = where.endsWith(QLatin1String("/user"));
    const QString folder = userOnly ? where.chopped(5) : where;
    for (const char* name : kFiles)
        if (!userOnly || QLatin1String(name) != QLatin1String("setting.ini"))
            WriteFile(m_card + "/" + folder + "/" + name, (folder + ":" + name).toUtf8());
}

void TestCardInit::initialisesCard_data()
{
    QTest::addColumn<QStringList>("cardFiles");  // which folders hold the recorder's files
    QTest::addColumn<QString>("option");         // backup, default (Backup unchecked), nocopy, player
    QTest::addColumn<bool>("defaultFile");       // the per-user folder holds a default settings file
    QTest::addColumn<QStringList>("config");     // the card's config folder afterwards, name=content

    const QStringList both{"device_info", "config"};
    // clang-format off
    QTest::newRow("device_info restored") << both << "backup" << true << QStringList {"driverid.ini=device_info:driverid.ini", "setting.ini=device_info:setting.ini", "vehicleno.ini=device_info:vehicleno.ini"};
    QTest::newRow("config restored") << QStringList {"config"} << "backup" << true << QStringList {"driverid.ini=config:driverid.ini", "setting.ini=config:setting.ini", "vehicleno.ini=config:vehicleno.ini"};
    QTest::newRow("neither: default") << QStringList() << "backup" << true << QStringList {"setting.ini=DEFAULT"};
    QTest::newRow("user files only: default and theirs") << QStringList {"config/user"} << "backup" << true << QStringList {"driverid.ini=config:driverid.ini", "setting.ini=DEFAULT", "vehicleno.ini=config:vehicleno.ini"};
    QTest::newRow("neither, no default file") << QStringList() << "backup" << false << QStringList();
    QTest::newRow("backup unchecked: default") << both << "default" << true << QStringList {"setting.ini=DEFAULT"};
    QTest::newRow("do not copy") << both << "nocopy" << true << QStringList();
    QTest::newRow("copy player") << QStringList {"config"} << "player" << true << QStringList {"driverid.ini=config:driverid.ini", "setting.ini=config:setting.ini", "vehicleno.ini=config:vehicleno.ini", "pcsw/setup.exe=PLAYER"};
    // clang-format on
}

void TestCardInit::initialisesCard()
{
    QFETCH(QStringList, cardFiles);
    QFETCH(QString, option);
    QFETCH(bool, defaultFile);
    QFETCH(QStringList, config);

    AddVolume(m_card, m_image, 12000, true);  // exactly the smallest card accepted
    m_fake.AddBlock(m_image, "card1", "reader", m_card);
    for (const QString& where : cardFiles)
        PutCardFiles(where);
    if (defaultFile)
        WriteFile(m_dlg->DefaultSettingsFile(), "DEFAULT");
    // A file of the user's own in the documents folder is never touched.
    WriteFile(m_docs + "/setting.ini", "USER");
    m_backupOption = option == "backup" || option == "player";
    m_noCopyOption = option == "nocopy";
    m_playerOption = option == "player";
    WriteFile(theApp.m_strExeFolder + "/setup.exe", "PLAYER");

    m_dlg->m_btnInitSdCard->click();

    QCOMPARE(m_formatRuns, 1);
    QCOMPARE(m_messages, QStringList({"Format Complete", "SD Card Initialized."}));
    QCOMPARE(m_fake.Calls(),
             QStringList(
                 {"Unmount card1", "Format card1 vfat erase=zero label=KAVLN mkfs-args=-F,32,-s,64", "Mount card1"}));
    for (const char* folder : {"config", "driving", "media", "program", "media/normal", "media/event"})
        QVERIFY2(QFileInfo(m_card + "/" + folder).isDir(), folder);
    QCOMPARE(CardFiles(), config);
    // The backups are gone, the user's own file is not.
    QCOMPARE(FilesBelow(m_docs), QStringList{"setting.ini"});
    QCOMPARE(ReadFile(m_docs + "/setting.ini"), QByteArray("USER"));
}

void TestCardInit::refusesBeforeTouchingCard_data()
{
    QTest::addColumn<QString>("chosen");  // relative to the temporary folder unless it starts with '!'
    QTest::addColumn<quint64>("mib");
    QTest::addColumn<bool>("removable");
    QTest::addColumn<QString>("message");  // empty: nothing is said

    // clang-format off
    // What is neither a card nor a path on one cannot even be confirmed in the browser.
    QTest::newRow("browser cancelled") << "" << quint64(16000) << true << "";
    QTest::newRow("drive letter typed") << "!E:" << quint64(16000) << true << "";
    QTest::newRow("drive root typed") << "!E:\\" << quint64(16000) << true << "";
    QTest::newRow("relative path") << "!card" << quint64(16000) << true << "";
    QTest::newRow("folder on the card") << "card/config" << quint64(16000) << true << "Invalid SD Card Drive";
    QTest::newRow("fixed disk") << "card" << quint64(16000) << false << "";
    QTest::newRow("card of 11999 MiB") << "card" << quint64(11999) << true << "Invalid SD Card Size";
    // clang-format on
}

void TestCardInit::refusesBeforeTouchingCard()
{
    QFETCH(QString, chosen);
    QFETCH(quint64, mib);
    QFETCH(bool, removable);
    QFETCH(QString, message);

    AddVolume(m_card, m_image, mib, removable);
    m_fake.AddBlock(m_image, "card1", "reader", m_card);
    PutCardFiles("config");
    m_browserPath = chosen.isEmpty() ? QString() : chosen.startsWith('!') ? chosen.mid(1) : m_dir->filePath(chosen);

    m_dlg->m_btnInitSdCard->click();

    QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(m_formatRuns, 0);
    QVERIFY(m_fake.Calls().isEmpty());
    QCOMPARE(FilesBelow(m_card), QStringList({"config/driverid.ini", "config/setting.ini", "config/vehicleno.ini"}));
    QVERIFY(!QFileInfo::exists(BackupRoot()));
}

// The backups are on the disk before the card is formatted: each one flushed to the disk, renamed into place and
// its folder synced, and the folders made for them synced into theirs, so that a crash during the format loses
// nothing. The system calls are seen through the writer's hook.
void TestCardInit::backupsOnDiskBeforeFormat()
{
    AddVolume(m_card, m_image, 16000, true);
    m_fake.AddBlock(m_image, "card1", "reader", m_card);
    PutCardFiles("config");
    QMutex mutex;
    QStringList calls;
    QStringList beforeFormat;
    platform::SetCommitCallFaultHook([&](platform::CommitCall call, const QString& target) {
        static const char* const kNames[] = {"chmod", "sync file", "close", "rename", "sync folder", "lock"};
        QMutexLocker lock(&mutex);
        calls << QLatin1String(kNames[int(call)]) + QLatin1Char(' ') + target;
        return 0;
    });
    m_fake.OnFormat([&](const QString&) {
        {
            QMutexLocker lock(&mutex);
            beforeFormat = calls;
        }
        QDir(m_card).removeRecursively();
        QDir().mkpath(m_card);
    });

    m_dlg->m_btnInitSdCard->click();

    QCOMPARE(m_formatRuns, 1);
    QCOMPARE(m_messages.constLast(), QString("SD Card Initialized."));
    const QStringList synced = beforeFormat.filter(QRegularExpression("^sync file " + BackupRoot()));
    QCOMPARE(synced.size(), 3);
    const QString folder = QFileInfo(synced.first().mid(10)).path();
    const QString parent = QFileInfo(folder).path();
    for (const char* name : kFiles) {
        const QString file = folder + "/" + name;
        const qsizetype sync = beforeFormat.indexOf("sync file " + file);
        const qsizetype rename = beforeFormat.indexOf("rename " + file);
        QVERIFY2(sync >= 0 && rename > sync, qPrintable(beforeFormat.join('\n')));
        QVERIFY2(beforeFormat.indexOf("sync folder " + folder, rename) > rename, qPrintable(beforeFormat.join('\n')));
    }
    for (const QString& made : {parent, BackupRoot(), m_docs})
        QVERIFY2(beforeFormat.contains("sync folder " + made), qPrintable(made));
}

void TestCardInit::failedFormatKeepsBackups_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("cardFiles");
    QTest::addColumn<QStringList>("messages");  // before the note about the kept backups
    QTest::addColumn<bool>("kept");

    const QString notMounted = "The SD card is formatted but could not be mounted again, so its folders and settings "
                               "file were not made.\nRemove the card, insert it again and initialize it once more.";
    // clang-format off
    QTest::newRow("format error") << "fail" << true << QStringList {"Format Error\nThe card may now be partly erased, and its files lost. Format it again before it is used.\norg.freedesktop.UDisks2.Error.Failed: the job ended"} << true;
    QTest::newRow("not mounted again") << "nomount" << true << QStringList {"Format Complete", notMounted} << true;
    QTest::newRow("not mounted again, nothing backed up") << "nomount" << false << QStringList {"Format Complete", notMounted} << false;
    QTest::newRow("closed without a format") << "close" << true << QStringList() << false;
    // clang-format on
}

void TestCardInit::failedFormatKeepsBackups()
{
    QFETCH(QString, how);
    QFETCH(bool, cardFiles);
    QFETCH(QStringList, messages);
    QFETCH(bool, kept);

    AddVolume(m_card, m_image, 16000, true);
    m_fake.AddBlock(m_image, "card1", "reader", m_card);
    if (cardFiles)
        PutCardFiles("device_info");
    WriteFile(m_dlg->DefaultSettingsFile(), "DEFAULT");
    if (how == "fail")
        m_fake.SetFormatMode(fakebus::FakeUDisks::FormatMode::Fail);
    else if (how == "nomount")
        m_fake.FailMethod("Mount");
    else
        m_formatAction = "close";

    m_dlg->m_btnInitSdCard->click();

    QCOMPARE(m_formatRuns, 1);
    const QStringList backups = FilesBelow(BackupRoot());
    if (!kept) {
        QCOMPARE(m_messages, messages);
        QVERIFY(backups.isEmpty());
        QVERIFY(!QFileInfo::exists(BackupRoot()));
        return;
    }
    QCOMPARE(backups.size(), 3);
    const QString folder = BackupRoot() + "/" + QFileInfo(backups.first()).path();
    QCOMPARE(m_messages, messages + QStringList{"The card's settings files are kept in:\n" + folder});
    for (const char* name : kFiles)
        QCOMPARE(ReadFile(folder + "/" + name), QByteArray("device_info:") + name);
    // Nothing was put on the card.
    QVERIFY(!QFileInfo::exists(m_card + "/driving"));
}

void TestCardInit::failedRestoreKeepsBackups_data()
{
    QTest::addColumn<QString>("blocked");       // the file of the card's config folder that cannot be written
    QTest::addColumn<bool>("writeFails");       // its new content fails before it is complete, else a folder
                                                // stands in its place
    QTest::addColumn<QStringList>("restored");  // what the card's config folder holds afterwards
    // clang-format off
    QTest::newRow("setting.ini") << "setting.ini" << false << QStringList {"driverid.ini", "vehicleno.ini"};
    QTest::newRow("driverid.ini") << "driverid.ini" << false << QStringList {"setting.ini", "vehicleno.ini"};
    QTest::newRow("setting.ini write fails") << "setting.ini" << true << QStringList {"driverid.ini", "vehicleno.ini"};
    // clang-format on
}

void TestCardInit::failedRestoreKeepsBackups()
{
    QFETCH(QString, blocked);
    QFETCH(bool, writeFails);
    QFETCH(QStringList, restored);

    AddVolume(m_card, m_image, 16000, true);
    m_fake.AddBlock(m_image, "card1", "reader", m_card);
    PutCardFiles("device_info");
    WriteFile(m_dlg->DefaultSettingsFile(), "DEFAULT");
    // A file goes back the way a save replaces one: never removed before its new content is complete. (The
    // backups are written the same way, into another folder.)
    if (writeFails)
        platform::SetCommitFaultHook([this, blocked](const QString& temp) {
            return QFileInfo(temp).path() != m_card + "/config"
                   || !QFileInfo(temp).fileName().startsWith(QLatin1Char('.') + blocked + QLatin1Char('.'));
        });
    else
        m_blockedAfterFormat = blocked;

    m_dlg->m_btnInitSdCard->click();

    // Every backup stays, with the card's own contents.
    const QStringList backups = FilesBelow(BackupRoot());
    QCOMPARE(backups.size(), 3);
    const QString folder = BackupRoot() + "/" + QFileInfo(backups.first()).path();
    for (const char* name : kFiles)
        QCOMPARE(ReadFile(folder + "/" + name), QByteArray("device_info:") + name);
    // The user is told which file was not put back and where the backups are; never that all went well.
    QCOMPARE(m_messages, QStringList({"Format Complete",
                                      "The SD card is formatted, but these settings files could not be restored:\n"
                                          + m_card + "/config/" + blocked + "\nThe backups are kept in:\n" + folder}));
    // The default file does not stand in for the user's own.
    QStringList onCard;
    for (const QString& file : FilesBelow(m_card + "/config")) {
        QVERIFY2(ReadFile(m_card + "/config/" + file).startsWith("device_info:"), qPrintable(file));
        onCard << file;
    }
    QCOMPARE(onCard, restored);
}

void TestCardInit::unreadableSettingsAsk_data()
{
    QTest::addColumn<bool>("configCopy");  // config/setting.ini is there as well
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("formatted");

    // clang-format off
    QTest::newRow("config copy used") << true << int(ui::IDNO) << false << true;
    QTest::newRow("no copy, user stops") << false << int(ui::IDNO) << true << false;
    QTest::newRow("no copy, user goes on") << false << int(ui::IDYES) << true << true;
    // clang-format on
}

void TestCardInit::unreadableSettingsAsk()
{
    QFETCH(bool, configCopy);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, formatted);

    AddVolume(m_card, m_image, 16000, true);
    m_fake.AddBlock(m_image, "card1", "reader", m_card);
    // The recorder's setting.ini cannot be read (a folder stands in its place, which even root cannot copy).
    QDir().mkpath(m_card + "/device_info/setting.ini");
    WriteFile(m_card + "/device_info/driverid.ini", "device_info:driverid.ini");
    if (configCopy)
        WriteFile(m_card + "/config/setting.ini", "config:setting.ini");
    WriteFile(m_dlg->DefaultSettingsFile(), "DEFAULT");
    m_questionAnswer = answer;

    m_dlg->m_btnInitSdCard->click();

    const QString question = "These settings files of the card could not be backed up:\nThis is not a regular file "
                             "(a folder, a pipe or a device); it is not read.\n"
                             + m_card + "/device_info/setting.ini\nFormat the card anyway?";
    QCOMPARE(m_messages.contains(question), asked);
    QCOMPARE(m_formatRuns, formatted ? 1 : 0);
    if (!formatted) {
        QCOMPARE(m_messages, QStringList{question});
        QVERIFY(m_fake.Calls().isEmpty());
        QVERIFY(QFileInfo::exists(m_card + "/device_info/driverid.ini"));
        QVERIFY(!QFileInfo::exists(BackupRoot()));
        return;
    }
    QCOMPARE(m_messages.constLast(), QString("SD Card Initialized."));
    QCOMPARE(ReadFile(m_card + "/config/setting.ini"),
             configCopy ? QByteArray("config:setting.ini") : QByteArray("DEFAULT"));
    // The driver ID backed up goes back whether or not the settings file could be.
    QCOMPARE(ReadFile(m_card + "/config/driverid.ini"), QByteArray("device_info:driverid.ini"));
}

// Only the card's own regular files of at most 1 MiB are backed up: a link to a file of the user's (or a
// folder link leading off the card), a folder or file of the user's that another mount puts over the card's, a
// pipe or an oversized file under a settings file's name is not read, the user is asked with the reason, and
// nothing of it reaches the backups or the card.
void TestCardInit::onlyCardFilesBackedUp_data()
{
    QTest::addColumn<QString>("replaced");   // on the card
    QTest::addColumn<QString>("by");         // link (to a private file outside), mount (a private file or folder of
                                             // another file system bound over it), pipe, large (1 MiB + 1)
    QTest::addColumn<QStringList>("named");  // on the card, in the question
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("config");  // the card's config folder afterwards, name=content

    const QString link = "This is a symbolic link; it is not followed.";
    const QString notRegular = "This is not a regular file (a folder, a pipe or a device); it is not read.";
    const QString large = "The file is larger than 1 MiB; a settings file is far smaller.";
    const QString mounted = "This lies on another file system mounted into the card; it is not read.";
    // clang-format off
    QTest::newRow("config/setting.ini a link") << "config/setting.ini" << "link" << QStringList {"config/setting.ini"} << link << QStringList {"driverid.ini=config:driverid.ini", "setting.ini=DEFAULT", "vehicleno.ini=config:vehicleno.ini"};
    QTest::newRow("config/driverid.ini a link") << "config/driverid.ini" << "link" << QStringList {"config/driverid.ini"} << link << QStringList {"setting.ini=config:setting.ini", "vehicleno.ini=config:vehicleno.ini"};
    QTest::newRow("config/vehicleno.ini a link") << "config/vehicleno.ini" << "link" << QStringList {"config/vehicleno.ini"} << link << QStringList {"driverid.ini=config:driverid.ini", "setting.ini=config:setting.ini"};
    QTest::newRow("device_info/setting.ini a link") << "device_info/setting.ini" << "link" << QStringList {"device_info/setting.ini"} << link << QStringList {"driverid.ini=device_info:driverid.ini", "setting.ini=DEFAULT", "vehicleno.ini=device_info:vehicleno.ini"};
    QTest::newRow("device_info a link to a folder") << "device_info" << "link" << QStringList {"device_info/setting.ini", "device_info/driverid.ini", "device_info/vehicleno.ini"} << link << QStringList {"setting.ini=DEFAULT"};
    QTest::newRow("config covered by another mount") << "config" << "mount" << QStringList {"config/setting.ini", "config/driverid.ini", "config/vehicleno.ini"} << mounted << QStringList {"setting.ini=DEFAULT"};
    QTest::newRow("config/setting.ini covered by another mount") << "config/setting.ini" << "mount" << QStringList {"config/setting.ini"} << mounted << QStringList {"driverid.ini=config:driverid.ini", "setting.ini=DEFAULT", "vehicleno.ini=config:vehicleno.ini"};
    QTest::newRow("config/setting.ini a pipe") << "config/setting.ini" << "pipe" << QStringList {"config/setting.ini"} << notRegular << QStringList {"driverid.ini=config:driverid.ini", "setting.ini=DEFAULT", "vehicleno.ini=config:vehicleno.ini"};
    QTest::newRow("config/setting.ini over 1 MiB") << "config/setting.ini" << "large" << QStringList {"config/setting.ini"} << large << QStringList {"driverid.ini=config:driverid.ini", "setting.ini=DEFAULT", "vehicleno.ini=config:vehicleno.ini"};
    // clang-format on
}

void TestCardInit::onlyCardFilesBackedUp()
{
    QFETCH(QString, replaced);
    QFETCH(QString, by);
    QFETCH(QStringList, named);
    QFETCH(QString, reason);
    QFETCH(QStringList, config);

    AddVolume(m_card, m_image, 16000, true);
    m_fake.AddBlock(m_image, "card1", "reader", m_card);
    WriteFile(m_dlg->DefaultSettingsFile(), "DEFAULT");
    // The user's private files, outside the card: one file, and a folder holding the settings files' names; on a
    // file system of their own where they are mounted over the card's.
    const QString home = m_dir->filePath("home");
    std::unique_ptr<TestMount> homeMount, covering;
    if (by == "mount") {
        QVERIFY(QDir().mkpath(home));
        homeMount = TestMount::Tmpfs(home);
        if (!homeMount)
            QSKIP("this process may not mount a file system");
    }
    for (const QString& file : {QString("secret.ini"), QString("folder/setting.ini"), QString("folder/driverid.ini"),
                                QString("folder/vehicleno.ini")}) {
        WriteFile(home + "/" + file, "PRIVATE");
        QVERIFY(::chmod(QFile::encodeName(home + "/" + file).constData(), 0600) == 0);
    }
    const QString at = m_card + "/" + replaced;
    if (replaced.contains('/')) {
        PutCardFiles(replaced.section('/', 0, 0));
        if (by != "mount")
            QVERIFY(QFile::remove(at));
    } else if (by == "mount") {
        PutCardFiles(replaced);
    }
    if (by == "mount") {
        covering = TestMount::Bind(home + (replaced.contains('/') ? "/secret.ini" : "/folder"), at);
        QVERIFY(covering);
        // The format takes the card's mounts away with the card.
        m_fake.OnFormat([this, &covering](const QString&) {
            covering.reset();
            QDir(m_card).removeRecursively();
            QDir().mkpath(m_card);
        });
    } else if (by == "link")
        QVERIFY(QFile::link(home + (replaced.contains('/') ? "/secret.ini" : "/folder"), at));
    else if (by == "pipe")
        QVERIFY(::mkfifo(QFile::encodeName(at).constData(), 0644) == 0);
    else
        WriteFile(at, QByteArray((1 << 20) + 1, 'x'));
    // What the backups hold at every box, and once the format is done (before anything goes back).
    QStringList seen;
    QStringList backedUp;
    ui::SetMessageBoxHook([this, &seen, &backedUp](const QString& text, const QString&, int buttons) {
        m_messages << text;
        QStringList now;
        for (const QString& file : FilesBelow(BackupRoot()))
            now << QFileInfo(file).fileName() + "=" + QString::fromUtf8(ReadFile(BackupRoot() + "/" + file));
        seen += now;
        if (text == "Format Complete")
            backedUp = now;
        return int(buttons == ui::MB_YESNO ? ui::IDYES : ui::IDOK);
    });

    m_dlg->m_btnInitSdCard->click();

    QVERIFY2(!seen.join('\n').contains("PRIVATE"), qPrintable(seen.join('\n')));
    QCOMPARE(backedUp.size(), 3 - named.size());
    QCOMPARE(CardFiles(), config);
    QStringList entries;
    for (const QString& file : named)
        entries << reason + "\n" + m_card + "/" + file;
    QCOMPARE(m_messages, QStringList({"These settings files of the card could not be backed up:\n" + entries.join('\n')
                                          + "\nFormat the card anyway?",
                                      "Format Complete", "SD Card Initialized."}));
    QVERIFY(!QFileInfo::exists(BackupRoot()));
    QCOMPARE(ReadFile(home + "/secret.ini"), QByteArray("PRIVATE"));  // the user's file is as it was
}

void TestCardInit::cardListFromService()
{
    // The kernel's word decides what is a card; the service's removable hints count for nothing either way.
    FakeSysfs& sysfs = *m_sysfs;
    sysfs.AddDisk("fake-sdz", "usb1", true, 32768000);
    sysfs.AddPartition("fake-sdz", "fake-sdz1", 2048, 32765952);
    m_fake.AddBlock("/dev/fake-sdz1", "card1", "reader", m_card);
    m_fake.SetMedium("/dev/fake-sdz1", 16000 * kMiB, "vfat", "OLD");
    sysfs.AddDisk("fake-sdy", "usb2", true, 61440000);  // no partition table, no file system
    m_fake.AddBlock("/dev/fake-sdy", "card2", "reader2", QString());
    m_fake.SetMedium("/dev/fake-sdy", 30000 * kMiB, QString());
    sysfs.AddDisk("fake-sdx", "usb3", true, 131072000);  // a partitioned card, its partition and a container
    sysfs.AddPartition("fake-sdx", "fake-sdx1", 2048, 129024000);
    sysfs.AddPartition("fake-sdx", "fake-sdx2", 129026048, 2);
    m_fake.AddBlock("/dev/fake-sdx", "card3", "reader3", QString());
    m_fake.SetMedium("/dev/fake-sdx", 64000 * kMiB, QString(), QString(), true);
    m_fake.AddBlock("/dev/fake-sdx1", "card3p1", "reader3", QString());
    m_fake.SetMedium("/dev/fake-sdx1", 63000 * kMiB, "exfat", "CAM");
    m_fake.AddBlock("/dev/fake-sdx2", "card3p2", "reader3", QString());
    m_fake.MakeContainer("/dev/fake-sdx2");
    sysfs.AddDisk("fake-sdw", "usb4", true, 0);  // a reader without a card
    m_fake.AddBlock("/dev/fake-sdw", "empty", "reader4", QString());
    m_fake.SetMedium("/dev/fake-sdw", 0, QString());
    sysfs.AddDisk("mmcblk9", "mmc0", false, 62333952, "SD");  // a card in a slot the service calls fixed
    sysfs.AddPartition("mmcblk9", "mmcblk9p1", 8192, 62325760);
    m_fake.AddBlock("/dev/mmcblk9p1", "slot1", "slot", QString());
    m_fake.SetMedium("/dev/mmcblk9p1", 30000 * kMiB, "vfat", "SLOT");
    m_fake.SetDrive("slot", false, false, false);
    sysfs.AddDisk("fake-sda", "ata1", false, 1000000000);  // the machine's own disk
    sysfs.AddPartition("fake-sda", "fake-sda1", 2048, 999000000);
    m_fake.AddBlock("/dev/fake-sda1", "disk1", "ssd", "/srv");
    m_fake.SetDrive("ssd", false, false, false);
    sysfs.AddDisk("fake-sdu", "usb5", false, 1953525168);  // a USB hard disk the service calls removable
    sysfs.AddPartition("fake-sdu", "fake-sdu1", 2048, 1953523120);
    m_fake.AddBlock("/dev/fake-sdu1", "usbdisk1", "usbdisk", QString());
    m_fake.SetMedium("/dev/fake-sdu1", 953869 * kMiB, "ext4", "BACKUP");
    m_fake.SetDrive("usbdisk", false, true, true);
    sysfs.AddDisk("fake-sds", "usb6", true, 62333952);  // a stick the running system was started from
    sysfs.AddPartition("fake-sds", "fake-sds1", 2048, 1048576);
    sysfs.AddPartition("fake-sds", "fake-sds2", 1050624, 61280000);
    m_fake.AddBlock("/dev/fake-sds1", "stick1", "stick", QString());
    m_fake.SetMedium("/dev/fake-sds1", 512 * kMiB, "vfat", "EFI");
    sysfs.MountAs("/dev/root", "fake-sds2", "/", "ext4");  // as the kernel names a root it mounted itself

    bool answered = false;
    const QList<platform::VolumeInfo> list = platform::UDisksClient().RemovableDevices(&answered);
    QVERIFY(answered);
    QStringList shown;
    for (const platform::VolumeInfo& v : list) {
        QVERIFY(v.removable);
        shown << QString("%1 %2 %3 %4 [%5]")
                     .arg(v.device, v.fileSystem, v.label)
                     .arg(v.totalBytes / kMiB)
                     .arg(v.mountPoint);
    }
    QCOMPARE(shown,
             QStringList({"/dev/fake-sdx1 exfat CAM 63000 []", "/dev/fake-sdy   30000 []",
                          "/dev/fake-sdz1 vfat OLD 16000 [" + m_card + "]", "/dev/mmcblk9p1 vfat SLOT 30000 []"}));

    m_fake.Stop();
    platform::UDisksClient().RemovableDevices(&answered);
    QVERIFY(!answered);
}

void TestCardInit::initialisesCardNotMounted_data()
{
    QTest::addColumn<bool>("mounts");  // the service mounts the card after the format
    // clang-format off
    QTest::newRow("mounted after the format") << true;
    QTest::newRow("not mounted after the format") << false;
    // clang-format on
}

void TestCardInit::initialisesCardNotMounted()
{
    QFETCH(bool, mounts);
    // A card that nothing has mounted (no file system, a damaged one, no automounter): the storage service
    // lists it, and it is chosen by its device.
    QVERIFY(QFile(m_image).resize(qint64(16000 * kMiB)));
    m_fake.AddBlock(m_image, "card1", "reader", QString());
    m_fake.SetMedium(m_image, 16000 * kMiB, QString());
    m_fake.SetMountTarget(m_image, m_card);
    if (!mounts)
        m_fake.FailMethod("Mount");
    ListCardsFromService();
    WriteFile(m_dlg->DefaultSettingsFile(), "DEFAULT");
    m_browserPath = m_image;

    m_dlg->m_btnInitSdCard->click();

    QCOMPARE(m_formatRuns, 1);
    QCOMPARE(m_formatDrive, "Drive : " + m_image);
    QCOMPARE(m_fake.Calls(),
             QStringList(
                 {"Unmount card1", "Format card1 vfat erase=zero label=KAVLN mkfs-args=-F,32,-s,64", "Mount card1"}));
    QVERIFY(!QFileInfo::exists(BackupRoot()));
    if (!mounts) {
        // It was never mounted: removing it and initialising it again would not help, so that is not said.
        QCOMPARE(m_messages, QStringList({"Format Complete", "The SD card is formatted but is not mounted, so its "
                                                             "folders and settings file were not made."}));
        QVERIFY(FilesBelow(m_card).isEmpty());
        return;
    }
    QCOMPARE(m_messages, QStringList({"Format Complete", "SD Card Initialized."}));
    QCOMPARE(FilesBelow(m_card), QStringList{"config/setting.ini"});
    for (const char* folder : {"config", "driving", "media", "program", "media/normal", "media/event"})
        QVERIFY2(QFileInfo(m_card + "/" + folder).isDir(), folder);
}

// The card is what it was when it was chosen, or it is not formatted: another card put in its place while the
// user is asked about its settings files is refused.
void TestCardInit::changedCardIsRefused()
{
    AddVolume(m_card, m_image, 16000, true);
    m_fake.AddBlock(m_image, "card1", "reader", m_card);
    QDir().mkpath(m_card + "/device_info/setting.ini");  // cannot be backed up: the user is asked
    WriteFile(m_card + "/device_info/driverid.ini", "device_info:driverid.ini");
    const QString other = m_dir->filePath("other");
    QVERIFY(QFile(other).open(QIODevice::WriteOnly) && QFile(other).resize(qint64(2200 * kMiB)));
    ui::SetMessageBoxHook([this, other](const QString& text, const QString&, int buttons) {
        m_messages << text;
        if (buttons == ui::MB_YESNO && QFile::remove(m_image))
            QFile::rename(other, m_image);  // the reader's node now leads to another card
        return int(buttons == ui::MB_YESNO ? ui::IDYES : ui::IDOK);
    });

    m_dlg->m_btnInitSdCard->click();

    QCOMPARE(m_messages.size(), 2);
    QCOMPARE(m_messages[1], QString("The SD card has changed since it was chosen. Choose the card again."));
    QCOMPARE(m_formatRuns, 0);
    QVERIFY(m_fake.Calls().isEmpty());
    QCOMPARE(QFile(m_image).size(), qint64(2200 * kMiB));
    QVERIFY(FilesBelow(BackupRoot()).isEmpty());
}

// The backups hold the card's settings, Wi-Fi passwords included: only their owner may read them, whatever
// the umask and the modes the card's files have.
void TestCardInit::backupsArePrivate_data()
{
    QTest::addColumn<int>("cardMode");
    // clang-format off
    QTest::newRow("card files 0644") << 0644;
    QTest::newRow("card files 0755") << 0755;
    QTest::newRow("card files 0444") << 0444;
    // clang-format on
}

void TestCardInit::backupsArePrivate()
{
    QFETCH(int, cardMode);
    AddVolume(m_card, m_image, 16000, true);
    m_fake.AddBlock(m_image, "card1", "reader", m_card);
    m_fake.SetFormatMode(fakebus::FakeUDisks::FormatMode::Fail);  // the backups stay
    PutCardFiles("device_info");
    for (const char* name : kFiles)
        QVERIFY(::chmod(QFile::encodeName(m_card + "/device_info/" + name).constData(), mode_t(cardMode)) == 0);
    const mode_t previous = ::umask(022);

    m_dlg->m_btnInitSdCard->click();

    ::umask(previous);
    const QStringList backups = FilesBelow(BackupRoot());
    QCOMPARE(backups.size(), 3);
    const QString folder = BackupRoot() + "/" + QFileInfo(backups.first()).path();
    const auto mode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    for (const QString& dir : {BackupRoot(), QFileInfo(folder).path(), folder})
        QCOMPARE(mode(dir), 0700);
    for (const char* name : kFiles) {
        QCOMPARE(mode(folder + "/" + name), 0600);
        QCOMPARE(ReadFile(folder + "/" + name), QByteArray("device_info:") + name);
    }
}

// An eject asks the kernel's rule too: a USB hard disk that the service calls removable is not ejected, nor is
// a card in a slot that holds the running system's root; a card in a USB reader or in a slot is. Whether the card
// is known by the mount point a file was opened from or, as an initialisation that could not mount it again
// leaves it, by its device.
void TestCardInit::ejectByKernelRule_data()
{
    QTest::addColumn<QString>("disk");
    QTest::addColumn<bool>("kernelRemovable");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("byDevice");
    QTest::addColumn<bool>("systemRoot");  // the disk's second partition is the root, mounted as "/dev/root"
    QTest::addColumn<bool>("ejected");
    const struct {
        const char* name;
        const char* disk;
        bool kernelRemovable;
        const char* type;
        bool systemRoot;
        bool ejected;
    } kinds[] = {{"card in a USB reader", "fake-sdr", true, "", false, true},
                 {"SD card in a slot", "mmcblk7", false, "SD", false, true},
                 {"SD card in a slot holding the root", "mmcblk7", false, "SD", true, false},
                 {"USB hard disk", "fake-sdu", false, "", false, false}};
    for (const auto& k : kinds)
        for (const bool byDevice : {false, true})
            QTest::addRow("%s, by %s", k.name, byDevice ? "device" : "mount point")
                << QString(k.disk) << k.kernelRemovable << QString(k.type) << byDevice << k.systemRoot << k.ejected;
}

void TestCardInit::ejectByKernelRule()
{
    QFETCH(QString, disk);
    QFETCH(bool, kernelRemovable);
    QFETCH(QString, type);
    QFETCH(bool, byDevice);
    QFETCH(bool, systemRoot);
    QFETCH(bool, ejected);
    // The kernel's own mount table and sysfs, and the service's list, not lists of the test's.
    platform::SetVolumeProvider(nullptr);
    const QString device = "/dev/" + disk + (disk.startsWith("mmcblk") ? "p1" : "1");
    m_sysfs->AddDisk(disk, "usb2", kernelRemovable, 32768000, type);
    m_sysfs->AddPartition(disk, device.mid(5), 2048, 16000000);
    m_sysfs->AddPartition(disk, device.mid(5).chopped(1) + "2", 16002048, 16765952);
    if (systemRoot)
        m_sysfs->MountAs("/dev/root", device.mid(5).chopped(1) + "2", "/", "ext4");
    m_fake.AddBlock(device, "card1", "reader", byDevice ? QString() : m_card);
    m_fake.SetDrive("reader", true, false, true);
    QString root = device;
    if (byDevice) {
        m_dlg->SetLastDrive(device, device);
    } else {
        m_sysfs->Mount(device, m_card);
        WriteFile(m_card + "/config/setting.ini", "[DEVICE]\r\n");
        ui::SetOpenFileHook([this](const QString&) { return m_card + "/config/setting.ini"; });
        m_dlg->m_btnOpen->click();
        ui::SetOpenFileHook(nullptr);
        root = m_card + (ejected ? "/" : "/config/");  // the file's folder where it is on no card
        QCOMPARE(m_dlg->m_strLastDriveRoot, root);
    }
    m_messages.clear();

    m_dlg->m_btnEjectSdCard->click();

    QCOMPARE(m_fake.Calls(), ejected ? QStringList({"Unmount card1", "Eject reader"}) : QStringList());
    QCOMPARE(m_messages, QStringList{EjectText(root, ejected, "This is not the drive of a removable SD card.")});
}

void TestCardInit::eject_data()
{
    QTest::addColumn<QString>("target");  // card (a file opened from it), saved (into a folder on the card),
                                          // folder (a file opened from a fixed disk), none
    QTest::addColumn<bool>("ejectable");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("service");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("ejected");
    QTest::addColumn<QString>("reason");  // second line of the failure box

    const QString noCard = "There is no SD card to eject: open a settings file from the card or save to it first.";
    // clang-format off
    QTest::newRow("card ejected") << "card" << true << "" << true << QStringList {"Unmount card1", "Eject reader"} << true << "";
    QTest::newRow("saved into a folder on the card") << "saved" << true << "" << true << QStringList {"Unmount card1", "Eject reader"} << true << "";
    QTest::newRow("card powered off") << "card" << false << "" << true << QStringList {"Unmount card1", "PowerOff reader"} << true << "";
    QTest::newRow("eject fails") << "card" << true << "Eject" << true << QStringList {"Unmount card1", "Eject reader"} << false << "org.freedesktop.UDisks2.Error.Failed: Eject failed";
    QTest::newRow("card busy") << "card" << true << "Unmount" << true << QStringList {"Unmount card1"} << false << "org.freedesktop.UDisks2.Error.DeviceBusy: target is busy";
    QTest::newRow("no service") << "card" << true << "" << false << QStringList() << false << "The storage service (UDisks2) is not running.";
    QTest::newRow("fixed disk folder") << "folder" << true << "" << true << QStringList() << false << "This is not the drive of a removable SD card.";
    QTest::newRow("nothing opened") << "none" << true << "" << true << QStringList() << false << noCard;
    // clang-format on
}

void TestCardInit::eject()
{
    QFETCH(QString, target);
    QFETCH(bool, ejectable);
    QFETCH(QString, failing);
    QFETCH(bool, service);
    QFETCH(QStringList, calls);
    QFETCH(bool, ejected);
    QFETCH(QString, reason);

    AddVolume(m_card, m_image, 16000, true);
    AddVolume(m_dir->path(), "/dev/fake-sda1", 500000, false);
    m_fake.AddBlock(m_image, "card1", "reader", m_card);
    m_fake.AddBlock("/dev/fake-sda1", "disk1", "ssd", m_dir->path());
    m_fake.SetDrive("reader", ejectable, !ejectable);
    if (!failing.isEmpty())
        m_fake.FailMethod(failing);
    if (!service)
        m_fake.Stop();
    const QString file = target == "card" ? m_card + "/config/setting.ini" : m_dir->filePath("folder/setting.ini");
    WriteFile(file, "[DEVICE]\r\n");
    if (target == "saved") {
        m_saveTarget = m_card + "/sub/";
        QDir().mkpath(m_saveTarget);
        m_dlg->m_btnSave->click();
        QTRY_VERIFY(!m_dlg->IsSaving());
        QTRY_VERIFY(m_messages.contains("Settings File Save Complete."));
    } else if (target != "none") {
        ui::SetOpenFileHook([file](const QString&) { return file; });
        m_dlg->m_btnOpen->click();
        ui::SetOpenFileHook(nullptr);
    }
    const QString root = m_dlg->m_strLastDriveRoot;
    QCOMPARE(root, target == "card"     ? m_card + "/"
                   : target == "saved"  ? m_card + "/sub/"
                   : target == "folder" ? m_dir->filePath("folder") + "/"
                                        : QString());
    m_messages.clear();

    m_dlg->m_btnEjectSdCard->click();

    QCOMPARE(m_fake.Calls(), calls);
    QCOMPARE(m_messages, QStringList{EjectText(root, ejected, reason)});
    QCOMPARE(m_dlg->m_strLastDriveRoot, ejected ? QString() : root);
    if (!ejected)
        return;
    // The root is forgotten: a second eject has nothing to eject, and says so without a root before it.
    m_messages.clear();
    m_dlg->m_btnEjectSdCard->click();
    QCOMPARE(m_messages, QStringList{"Media Removal Error.\nThere is no SD card to eject: open a settings file from "
                                     "the card or save to it first."});
    QCOMPARE(m_fake.Calls(), calls);
}

void TestCardInit::ejectAfterFormat_data()
{
    QTest::addColumn<bool>("opened");    // a settings file was opened from the card before
    QTest::addColumn<QString>("after");  // where the format left the card: same, elsewhere, unmounted
    // clang-format off
    QTest::newRow("opened, mounted again") << true << "same";
    QTest::newRow("opened, mounted elsewhere") << true << "elsewhere";
    QTest::newRow("opened, not mounted again") << true << "unmounted";
    QTest::newRow("nothing opened, not mounted again") << false << "unmounted";
    // clang-format on
}

void TestCardInit::ejectAfterFormat()
{
    QFETCH(bool, opened);
    QFETCH(QString, after);

    AddVolume(m_card, m_image, 16000, true);
    m_fake.AddBlock(m_image, "card1", "reader", m_card);
    ListCardsFromService();
    const QString elsewhere = m_dir->filePath("KAVLN");
    if (after == "elsewhere")
        m_fake.SetMountTarget(m_image, elsewhere);
    else if (after == "unmounted")
        m_fake.FailMethod("Mount");
    if (opened) {
        WriteFile(m_card + "/config/setting.ini", "[DEVICE]\r\n");
        ui::SetOpenFileHook([this](const QString&) { return m_card + "/config/setting.ini"; });
        m_dlg->m_btnOpen->click();
        ui::SetOpenFileHook(nullptr);
    }
    m_dlg->m_btnInitSdCard->click();
    QCOMPARE(m_messages.first(), QString("Format Complete"));
    m_messages.clear();
    m_fake.ClearCalls();

    // The card just formatted is the one to eject, wherever the format left it.
    m_dlg->m_btnEjectSdCard->click();

    QCOMPARE(m_fake.Calls(), QStringList({"Unmount card1", "Eject reader"}));
    const QString root = after == "same" ? m_card + "/" : after == "elsewhere" ? elsewhere + "/" : m_image;
    QCOMPARE(m_messages, QStringList{EjectText(root, true, QString())});
    QVERIFY(m_dlg->m_strLastDriveRoot.isEmpty());
}

QTEST_MAIN(TestCardInit)
#include "tst_cardinit.moc"
