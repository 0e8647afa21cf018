#include "FolderLockHolder.h"
#include "KilledCommit.h"
#include "MainWindowFixture.h"
#include "app/AboutDlg.h"
#include "app/DlgMessage.h"
#include "app/DlgPassword.h"
#include "app/DlgSelectMedia.h"
#include "app/DlgSetting.h"
#include "app/EncScramble.h"
#include "app/KvEdit.h"
#include "app/MasterNumber.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "pages/general/DlgSetDevice.h"
#include "pages/general/DlgSetRecord.h"
#include "pages/general/DlgSetSystemService.h"
#include "platform/Environment.h"
#include "platform/FileBatch.h"
#include "platform/ProfileFile.h"
#include "platform/Volumes.h"
#include "window/VarnelDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <memory>

namespace {

// 4 KiB of bytes that are no text.
QByteArray Garbage()
{
    QByteArray garbage(4096, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) & 0xff);
    return garbage;
}

}  // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void scrambleRoundTrips();
    void scrambleRejects_data();
    void scrambleRejects();
    void masterHash();
    void passwordJudge_data();
    void passwordJudge();
    void waitBoxDots();
    void saveWritesNewFile();
    void killedSaveOpensAsItIs_data();
    void killedSaveOpensAsItIs();
    void plantedJournalNotFollowed_data();
    void plantedJournalNotFollowed();
    void linksReachNothingOutside_data();
    void linksReachNothingOutside();
    void folderReplacedDuringTheQuestion_data();
    void folderReplacedDuringTheQuestion();
    void saveTargetNotRegular_data();
    void saveTargetNotRegular();
    void saveFolderCannotBeMade_data();
    void saveFolderCannotBeMade();
    void saveRefusals_data();
    void saveRefusals();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void commitFaultNamesTheChangedFiles();
    void foreignLockCancelsTheSave();
    void savesWhereLocksAreRefused();
    void openWaitsForAnotherCopysSave();
    void openGoesOnBesideAReader();
    void windowGoesOnWhileAnOpenWaits_data();
    void windowGoesOnWhileAnOpenWaits();
    void openShowsWhatItRead();
    void readOnlyVolumeOnlyWarns();
    void secondSaveRefusedAndCloseWaits();
    void waitBoxNeverStaysUp();
    void encryptionTexts_data();
    void encryptionTexts();
    void protectedOpenCancelledLoadsDefault();
    void cancelledPromptShowsDefaultValues();
    void startupCancelLoadsBuiltInDefaults();
    void oversizedFileRefused_data();
    void oversizedFileRefused();
    void badFilesOpen_data();
    void badFilesOpen();
    void unreadableFileRefused_data();
    void unreadableFileRefused();
    void unreadableDefaultFileAtStartUp();
    void fileWithoutSettingsSaysSo_data();
    void fileWithoutSettingsSaysSo();
    void openRemembersRoots();
    void languageDialog_data();
    void languageDialog();
    void aboutBox_data();
    void aboutBox();

private:
    CVarnelDlg* Start(int vender = 0, const QByteArray& appIniExtra = QByteArray());
    // Answers every message box with `answer` and records its text; the chooser picks `m_target`.
    void InstallHooks(int answer = ui::IDOK);
    // Opens `file` through the Open command; no box comes up and its folder stays `state`.
    void OpenUnchanged(CVarnelDlg* dlg, const QString& file, const QMap<QString, QByteArray>& state);
    // Writes the settings file (device title "Old cam") and the two user files ("OLD-CAR", "OLD-DRIVER") into the
    // config folder of the target and makes the Open command choose that settings file. Returns the folder.
    QString WriteSetToOpen(const QByteArray& settingsExtra = QByteArray());

    std::unique_ptr<QTemporaryDir> m_dir;
    MainWindowFixture m_fx;
    QStringList m_messages;
    QString m_target;
    int m_chooserRuns = 0;
    int m_waitRuns = 0;
    int m_promptRuns = 0;
    int m_promptAnswer = QDialog::Rejected;
};

void TestSettingsFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    platform::SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    m_messages.clear();
    m_target = m_dir->filePath(QStringLiteral("target")) + QLatin1Char('/');
    QDir().mkpath(m_target);
    m_chooserRuns = m_waitRuns = m_promptRuns = 0;
    m_promptAnswer = QDialog::Rejected;
}

void TestSettingsFile::cleanup()
{
    ui::SetMessageBoxHook(nullptr);
    ui::SetModalHook(nullptr);
    ui::SetOpenFileHook(nullptr);
    ui::SetStartProgramHook(nullptr);
    platform::SetCommitFaultHook(nullptr);
    platform::SetCommitCallFaultHook(nullptr);
    platform::SetFolderLockWait(platform::kFolderLockWaitMs);
    platform::SetLockRefusal(0);
    platform::SetVolumeProvider(nullptr);
    platform::SetClock(nullptr);
    m_fx.Stop();
    m_dir.reset();
}

CVarnelDlg* TestSettingsFile::Start(int vender, const QByteArray& appIniExtra)
{
    return m_fx.Start(vender, QByteArray(), appIniExtra);
}

void TestSettingsFile::InstallHooks(int answer)
{
    ui::SetMessageBoxHook([this, answer](const QString& text, const QString&, int) {
        m_messages << text;
        return answer;
    });
    ui::SetModalHook([this](QDialog& dialog) {
        if (auto* chooser = qobject_cast<CDlgSelectMedia*>(&dialog)) {
            ++m_chooserRuns;
            chooser->m_strResult = m_target;
            return int(QDialog::Accepted);
        }
        if (qobject_cast<CDlgMessage*>(&dialog)) {
            ++m_waitRuns;
            return dialog.exec();
        }
        if (qobject_cast<CDlgPassword*>(&dialog)) {
            ++m_promptRuns;
            return m_promptAnswer;
        }
        return int(QDialog::Rejected);
    });
}

void TestSettingsFile::OpenUnchanged(CVarnelDlg* dlg, const QString& file, const QMap<QString, QByteArray>& state)
{
    ui::SetOpenFileHook([file](const QString&) { return file; });
    dlg->OnBnClickedOpen();
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(FolderState(QFileInfo(file).path()), state);
    QCOMPARE(dlg->m_strLastFile, file);
}

QString TestSettingsFile::WriteSetToOpen(const QByteArray& settingsExtra)
{
    const QString config = m_target + QStringLiteral("config");
    const QString file = config + QStringLiteral("/setting.ini");
    WriteFile(file, "[DEVICE]\r\nCH0_TITLE=Old cam\r\n" + settingsExtra);
    WriteFile(config + QStringLiteral("/vehicleno.ini"), "OLD-CAR");
    WriteFile(config + QStringLiteral("/driverid.ini"), "OLD-DRIVER");
    ui::SetOpenFileHook([file](const QString&) { return file; });
    return config;
}

namespace {

// What the pages show of the files WriteSetToOpen writes: the device title, the vehicle number, the driver id.
QStringList ShownSet(CVarnelDlg* dlg)
{
    const CDlgSetSystemService& service = dlg->m_pageSystem.m_pageService;
    return {dlg->m_pageDevice.m_edtCam1Title->text(), service.m_edtVehicleNo->text(), service.m_edtDriverId->text()};
}

}  // namespace

void TestSettingsFile::scrambleRoundTrips()
{
    QList<std::uint32_t> numbers{1000, 1001, 99999999, 99999998, 12345678, 50000000};
    for (int i = 0; i < 2000; ++i)
        numbers << QRandomGenerator::global()->bounded(1000u, 100000000u);
    for (std::uint32_t n : numbers) {
        const std::int32_t stored = ScrambleEncNumber(n);
        QVERIFY(stored > 0);
        QCOMPARE(UnscrambleEncNumber(stored), n);
        QVERIFY(IsProtectedEncValue(stored));
    }
    QVERIFY(ScrambleEncNumber(1000) != 1000);
}

void TestSettingsFile::scrambleRejects_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("isNumber");  // a number, else a stored value
    // clang-format off
    QTest::newRow("stored 0") << qint64(0) << false;
    QTest::newRow("stored negative") << qint64(-5) << false;
    QTest::newRow("stored below range") << qint64(99999999) << false;
    QTest::newRow("stored above range") << qint64(199999000) << false;
    QTest::newRow("stored int max") << qint64(0x7fffffff) << false;
    QTest::newRow("number 0") << qint64(0) << true;
    QTest::newRow("number 999") << qint64(999) << true;
    QTest::newRow("number 100000000") << qint64(100000000) << true;
    // clang-format on
}

void TestSettingsFile::scrambleRejects()
{
    QFETCH(qint64, value);
    QFETCH(bool, isNumber);
    if (isNumber)
        QCOMPARE(ScrambleEncNumber(std::uint32_t(value)), 0);
    else
        QCOMPARE(UnscrambleEncNumber(std::int32_t(value)), 0u);
}

void TestSettingsFile::masterHash()
{
    const QString hash = HashMasterNumber(55555555);
    QVERIFY(!hash.contains(QStringLiteral("55555555")));
    QVERIFY(MatchesMasterHash(55555555, hash));
    QVERIFY(!MatchesMasterHash(55555556, hash));
    QVERIFY(HashMasterNumber(55555555) != hash);  // salted
    QVERIFY(!MatchesMasterHash(55555555, QString()));
    QVERIFY(!MatchesMasterHash(55555555, QStringLiteral("pbkdf2-sha256$x$00$00")));
}

void TestSettingsFile::passwordJudge_data()
{
    QTest::addColumn<bool>("masterSet");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("message");  // empty: accepted
    const QString wrong = QStringLiteral("Encryption No is Incorrect.");
    const QString invalid = QStringLiteral("Invalid Encryption No. Valid range is 1000 ~ 99999999");
    // clang-format off
    QTest::newRow("the number") << false << "12345678" << 12345678 << "";
    QTest::newRow("trailing letters") << false << "1234abc" << 1234 << "";
    QTest::newRow("nine digits cannot be typed") << false << "123456789" << 12345678 << "";
    QTest::newRow("0999 reads 999") << false << "0999" << 999 << invalid;
    QTest::newRow("wrong number in range") << false << "2000" << 1000 << wrong;
    QTest::newRow("negative") << false << "-1000" << 1000 << invalid;
    QTest::newRow("letters") << false << "abc" << 1000 << invalid;
    QTest::newRow("master number set") << true << "55555555" << 1000 << "";
    QTest::newRow("master number unset") << false << "55555555" << 1000 << wrong;
    // clang-format on
}

void TestSettingsFile::passwordJudge()
{
    QFETCH(bool, masterSet);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    QFETCH(QString, message);
    const QString exe = m_dir->filePath(QStringLiteral("bin"));
    WriteFile(exe + QStringLiteral("/App.ini"),
              masterSet ? ("[GUI]\r\nMasterNumberHash=" + HashMasterNumber(55555555).toLatin1() + "\r\n")
                        : QByteArray("[GUI]\r\n"));
    theApp.LoadEdition(exe);
    InstallHooks();

    CDlgPassword dlg;
    dlg.m_nExpected = expected;
    dlg.show();
    QTest::keyClicks(dlg.m_edtNumber, typed);
    dlg.OnBnClickedOk();
    if (message.isEmpty()) {
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(m_messages.isEmpty());
    } else {
        QCOMPARE(m_messages, QStringList{message});
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.m_edtNumber->text(), QString());
    }
}

void TestSettingsFile::waitBoxDots()
{
    CDlgMessage box(0);
    box.OnInitDialog();
    QStringList shown{box.m_lblText->text()};
    for (int i = 0; i < 6; ++i) {
        box.OnTimer();
        shown << box.m_lblText->text();
    }
    const QString w = QStringLiteral("Please wait a moment");
    QCOMPARE(shown, (QStringList{w, w, w + ".", w + "..", w + "...", w + "....", w}));
    QCOMPARE(box.windowTitle(), QString());
    CDlgMessage formatBox(1);
    formatBox.OnInitDialog();
    QCOMPARE(formatBox.windowTitle(), QStringLiteral("Initialize SD Card"));
}

void TestSettingsFile::saveWritesNewFile()
{
    CVarnelDlg* dlg = Start();
    InstallHooks(ui::IDYES);
    const QString file = m_target + QStringLiteral("config/setting.ini");
    WriteFile(file, "[JUNK]\r\nX=1\r\n");
    // What saves killed before their renames left behind goes; the user's own files stay, whatever they are
    // called.
    QVERIFY(KillCommitBeforeRename(file, "[DEVICE]\r\nCH0_TI"));
    QVERIFY(KillCommitBeforeRename(m_target + QStringLiteral("config/vehicleno.ini"), "12"));
    const QStringList copies{"setting.ini.backup", "setting.ini.old001", "setting.ini.bak", "vehicleno.ini.old123",
                             "driverid.ini.AbC123"};
    for (const QString& name : copies)
        WriteFile(m_target + QStringLiteral("config/") + name, name.toUtf8());
    const QDir::Filters files = QDir::Files | QDir::Hidden;
    QCOMPARE(QDir(m_target + QStringLiteral("config")).entryList(files).size(), copies.size() + 3);
    dlg->OnBnClickedSave();
    QTRY_VERIFY(!dlg->IsSaving());
    QTRY_COMPARE(m_messages.size(), 2);
    QCOMPARE(m_messages.first(), QStringLiteral("File already exists.\nOverwrite?"));
    QCOMPARE(m_messages.last(), QStringLiteral("Settings File Save Complete."));
    const QByteArray bytes = ReadFile(file);
    QVERIFY2(bytes.startsWith(";Configuration Tool 2026/03/04 05:06:07\r\n"), bytes.constData());
    QVERIFY(!bytes.contains("JUNK"));
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QStringList expected = copies;
    expected << QStringLiteral("setting.ini");
    expected.sort();
    QCOMPARE(QDir(m_target + QStringLiteral("config")).entryList(files, QDir::Name), expected);
    for (const QString& name : copies)
        QCOMPARE(ReadFile(m_target + QStringLiteral("config/") + name), name.toUtf8());
    QCOMPARE(dlg->m_strLastSaveRoot, m_target);
    QCOMPARE(dlg->m_strLastDriveRoot, m_target);
    QCOMPARE(m_waitRuns, 1);
    QVERIFY(!dlg->m_pWaitDlg->isVisible());
}

void TestSettingsFile::killedSaveOpensAsItIs_data() { AddKilledBeforeRenameRows(); }

// A save killed before one of its renames leaves every file whole, the old one or the new one, and the settings
// file new only with both new user files. Opening the settings file then shows the files as they are and
// changes nothing in the folder; the next save writes all three and removes what the killed one left.
void TestSettingsFile::killedSaveOpensAsItIs()
{
    QFETCH(int, renames);
    CVarnelDlg* dlg = Start();
    InstallHooks(ui::IDYES);
    const QString config = m_target + QStringLiteral("config/");
    const QStringList names{"vehicleno.ini", "driverid.ini", "setting.ini"};
    const QList<QByteArray> before{"OLD-CAR", "OLD-DRIVER", "[DEVICE]\r\nCH0_TITLE=Old cam\r\n"};
    const QList<QByteArray> saved{"NEW-CAR", "NEW-DRIVER", "[DEVICE]\r\nCH0_TITLE=New cam\r\n"};
    QList<std::pair<QString, QByteArray>> files;
    for (qsizetype i = 0; i < names.size(); ++i) {
        WriteFile(config + names[i], before[i]);
        files.append({config + names[i], saved[i]});
    }
    QVERIFY(KillCommitAfterRenames(files, renames));
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(ReadFile(config + names[i]), i < renames ? saved[i] : before[i]);
    const QMap<QString, QByteArray> left = FolderState(config);

    const QString file = config + QStringLiteral("setting.ini");
    OpenUnchanged(dlg, file, left);
    QCOMPARE(dlg->m_pageDevice.m_edtCam1Title->text(), QStringLiteral("Old cam"));
    const CDlgSetSystemService& service = dlg->m_pageSystem.m_pageService;
    QCOMPARE(service.m_edtVehicleNo->text(), QString::fromUtf8(renames > 0 ? saved[0] : before[0]));
    QCOMPARE(service.m_edtDriverId->text(), QString::fromUtf8(renames > 1 ? saved[1] : before[1]));

    dlg->OnBnClickedSave();
    QTRY_VERIFY(!dlg->IsSaving());
    QTRY_COMPARE(m_messages.size(), 2);
    QCOMPARE(m_messages.last(), QStringLiteral("Settings File Save Complete."));
    QCOMPARE(FolderState(config).keys(), (QStringList{"driverid.ini", "setting.ini", "vehicleno.ini"}));
    QVERIFY(ReadFile(file).startsWith(";Configuration Tool 2026/03/04 05:06:07\r\n"));
    QCOMPARE(ReadFile(config + names[0]), service.m_edtVehicleNo->text().toUtf8());
    QCOMPARE(ReadFile(config + names[1]), service.m_edtDriverId->text().toUtf8());
}

void TestSettingsFile::plantedJournalNotFollowed_data()
{
    QTest::addColumn<QList<QByteArray>>("fields");  // the journal's fields, each ended by a zero byte
    // clang-format off
    QTest::newRow("removal of a recording") << QList<QByteArray>{"varnelconfig-journal 1", "R", "video.mp4", "end"};
    QTest::newRow("replacement of a recording") << QList<QByteArray>{"varnelconfig-journal 1", "W", "video.mp4", ".video.mp4.varnelconfig-abc123", "end"};
    QTest::newRow("removal of the three files") << QList<QByteArray>{"varnelconfig-journal 1", "R", "setting.ini", "R", "vehicleno.ini", "R", "driverid.ini", "end"};
    // clang-format on
}

// A file on a card that looks like a record of an unfinished save is neither followed nor needed: opening the
// settings file beside it changes nothing in the folder (the same names, the same bytes) and shows the files
// as they are, and a save there leaves every file it does not write alone.
void TestSettingsFile::plantedJournalNotFollowed()
{
    QFETCH(QList<QByteArray>, fields);
    CVarnelDlg* dlg = Start();
    InstallHooks(ui::IDYES);
    const QString config = m_target + QStringLiteral("config/");
    WriteFile(config + QStringLiteral("setting.ini"), "[DEVICE]\r\nCH0_TITLE=Card cam\r\n");
    WriteFile(config + QStringLiteral("vehicleno.ini"), "CARD-CAR");
    WriteFile(config + QStringLiteral("driverid.ini"), "CARD-DRIVER");
    WriteFile(config + QStringLiteral("video.mp4"), "RECORDING");
    WriteFile(config + QStringLiteral(".video.mp4.varnelconfig-abc123"), "PLANTED");
    WriteFile(config + QStringLiteral(".varnelconfig-journal-abc123"), fields.join('\0') + '\0');
    const QMap<QString, QByteArray> before = FolderState(config);

    const QString file = config + QStringLiteral("setting.ini");
    OpenUnchanged(dlg, file, before);
    QCOMPARE(dlg->m_pageDevice.m_edtCam1Title->text(), QStringLiteral("Card cam"));
    QCOMPARE(dlg->m_pageSystem.m_pageService.m_edtVehicleNo->text(), QStringLiteral("CARD-CAR"));
    QCOMPARE(dlg->m_pageSystem.m_pageService.m_edtDriverId->text(), QStringLiteral("CARD-DRIVER"));

    dlg->OnBnClickedSave();
    QTRY_VERIFY(!dlg->IsSaving());
    QTRY_COMPARE(m_messages.size(), 2);
    QCOMPARE(m_messages.last(), QStringLiteral("Settings File Save Complete."));
    QMap<QString, QByteArray> after = FolderState(config);
    QVERIFY(after.value(QStringLiteral("setting.ini")).startsWith(";Configuration Tool "));
    after[QStringLiteral("setting.ini")] = before.value(QStringLiteral("setting.ini"));
    QCOMPARE(after, before);
}

void TestSettingsFile::linksReachNothingOutside_data()
{
    QTest::addColumn<QString>("link");  // the name in the card's config folder that is a symbolic link
    // clang-format off
    QTest::newRow("driver ID file") << "driverid.ini";
    QTest::newRow("vehicle number file") << "vehicleno.ini";
    QTest::newRow("config folder") << "";
    // clang-format on
}

// A symbolic link on a card never leads the tool outside the folder. A user file that is a link is not read:
// the open is refused with the link's path, as for an unreadable file. A `config` that is a link is not saved
// into: the save is refused with its path before any question, and the folder it points to stays as it was.
void TestSettingsFile::linksReachNothingOutside()
{
    QFETCH(QString, link);
    CVarnelDlg* dlg = Start();
    InstallHooks(ui::IDYES);
    const QString elsewhere = m_dir->filePath(QStringLiteral("private"));
    WriteFile(elsewhere + QStringLiteral("/id_key"), "SECRET KEY");
    WriteFile(elsewhere + QStringLiteral("/setting.ini"), "[DEVICE]\r\nCH0_TITLE=Private cam\r\n");
    WriteFile(elsewhere + QStringLiteral("/vehicleno.ini"), "PRIVATE-CAR");
    WriteFile(elsewhere + QStringLiteral("/driverid.ini"), "PRIVATE-DRIVER");
    const QMap<QString, QByteArray> outside = FolderState(elsewhere);
    const QString config = m_target + QStringLiteral("config");
    const QString notFollowed = QStringLiteral("This is a symbolic link; it is not followed.\n");

    if (link.isEmpty()) {
        QVERIFY(QFile::link(elsewhere, config));
        dlg->OnBnClickedSave();
        QCOMPARE(m_messages, QStringList{"Settings File Save Canceled.\n" + notFollowed + config});
        QCOMPARE(m_waitRuns, 0);
    } else {
        const QString file = config + QStringLiteral("/setting.ini");
        WriteFile(file, "[DEVICE]\r\nCH0_TITLE=Card cam\r\n");
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/id_key"), config + QLatin1Char('/') + link));
        const QByteArray shown = m_fx.Saved();
        ui::SetOpenFileHook([file](const QString&) { return file; });
        dlg->OnBnClickedOpen();
        QCOMPARE(m_messages, QStringList{"Settings File Open Canceled.\n" + notFollowed + config + "/" + link});
        QCOMPARE(m_fx.Saved(), shown);
        const CDlgSetSystemService& service = dlg->m_pageSystem.m_pageService;
        QVERIFY(!service.m_edtVehicleNo->text().contains(QStringLiteral("SECRET")));
        QVERIFY(!service.m_edtDriverId->text().contains(QStringLiteral("SECRET")));
        // A save into the card replaces or removes the link itself, never what it points to.
        m_messages.clear();
        dlg->OnBnClickedSave();
        QTRY_VERIFY(!dlg->IsSaving());
        QTRY_COMPARE(m_messages.size(), 2);
        QCOMPARE(m_messages.last(), QStringLiteral("Settings File Save Complete."));
        for (const QByteArray& bytes : FolderState(config))
            QVERIFY(!bytes.contains("SECRET"));
    }
    QCOMPARE(FolderState(elsewhere), outside);
}

void TestSettingsFile::folderReplacedDuringTheQuestion_data()
{
    QTest::addColumn<QString>("swap");  // what takes the place of the checked folder while "Overwrite?" is up
    // clang-format off
    QTest::newRow("config replaced by a link") << "config link";
    QTest::newRow("chosen folder replaced by a link") << "root link";
    QTest::newRow("another card under the same mount point") << "root folder";
    // clang-format on
}

// While "File already exists. Overwrite?" is up, another process (or a card swapped under the same mount point)
// puts something else where the checked config folder was: a link to a folder outside, or another folder with
// files of its own. Answered Yes, the save refuses, saying why, and neither the checked folder nor the one that
// took its place changes.
void TestSettingsFile::folderReplacedDuringTheQuestion()
{
    QFETCH(QString, swap);
    CVarnelDlg* dlg = Start();
    InstallHooks(ui::IDYES);
    const QString root = QDir::cleanPath(m_target);
    const QString outside = m_dir->filePath(QStringLiteral("outside"));
    for (const QString& folder : {root, outside}) {
        WriteFile(folder + QStringLiteral("/config/setting.ini"), "[DEVICE]\r\nCH0_TITLE=" + folder.toUtf8() + "\r\n");
        WriteFile(folder + QStringLiteral("/config/vehicleno.ini"), "CAR " + folder.toUtf8());
        WriteFile(folder + QStringLiteral("/config/driverid.ini"), "DRIVER " + folder.toUtf8());
    }
    const QMap<QString, QByteArray> checked = FolderState(root + QStringLiteral("/config"));
    const QMap<QString, QByteArray> other = FolderState(outside + QStringLiteral("/config"));
    // Where the checked config folder and the other one are once the swap is done.
    QString checkedNow = root + QStringLiteral(".moved/config");
    QString otherNow = outside + QStringLiteral("/config");
    if (swap == QLatin1String("config link"))
        checkedNow = root + QStringLiteral("/config.moved");
    else if (swap == QLatin1String("root folder"))
        otherNow = root + QStringLiteral("/config");
    bool swapped = false;
    ui::SetMessageBoxHook([&](const QString& text, const QString&, int) {
        m_messages << text;
        if (m_messages.size() == 1) {
            if (swap == QLatin1String("config link"))
                swapped = QDir().rename(root + QStringLiteral("/config"), checkedNow)
                          && QFile::link(otherNow, root + QStringLiteral("/config"));
            else
                swapped =
                    QDir().rename(root, root + QStringLiteral(".moved"))
                    && (swap == QLatin1String("root link") ? QFile::link(outside, root) : QDir().rename(outside, root));
        }
        return int(ui::IDYES);
    });

    QCOMPARE(dlg->SaveSettingsFile(), 0);
    QVERIFY(swapped);
    QCOMPARE(m_messages, (QStringList{"File already exists.\nOverwrite?",
                                      "Settings File Save Canceled.\nThe folder is no longer the one that was checked "
                                      "(it was moved or replaced, or the card was changed); nothing was saved.\n"
                                          + m_target + "config"}));
    QCOMPARE(m_waitRuns, 0);
    QVERIFY(!dlg->IsSaving());
    QCOMPARE(FolderState(checkedNow), checked);
    QCOMPARE(FolderState(otherNow), other);
}

void TestSettingsFile::saveTargetNotRegular_data()
{
    QTest::addColumn<QString>("name");  // the file of the save that is no regular file
    QTest::addColumn<QString>("kind");  // "pipe", "folder" or "device"
    // clang-format off
    QTest::newRow("settings file is a pipe") << "setting.ini" << "pipe";
    QTest::newRow("vehicle number file is a pipe") << "vehicleno.ini" << "pipe";
    QTest::newRow("driver ID file is a pipe") << "driverid.ini" << "pipe";
    QTest::newRow("settings file is a folder") << "setting.ini" << "folder";
    QTest::newRow("driver ID file is a folder") << "driverid.ini" << "folder";
    QTest::newRow("vehicle number file is a device") << "vehicleno.ini" << "device";
    // clang-format on
}

// A folder, a named pipe or a device where a file of the save goes stops the save before anything changes or
// is asked, the same way for each of the three files, and the box names it.
void TestSettingsFile::saveTargetNotRegular()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    CVarnelDlg* dlg = Start();
    InstallHooks(ui::IDYES);
    const QString config = m_target + QStringLiteral("config/");
    const QString special = config + name;
    for (const char* file : {"setting.ini", "vehicleno.ini", "driverid.ini"})
        if (QLatin1String(file) != name)
            WriteFile(config + QLatin1String(file), QByteArray("OLD ") + file);
    const QByteArray native = QFile::encodeName(special);
    if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(native.constData(), 0644), 0);
    else if (kind == QLatin1String("folder"))
        WriteFile(special + QStringLiteral("/inside.txt"), "x");
    else if (::mknod(native.constData(), S_IFCHR | 0644, makedev(1, 3)) != 0)
        QSKIP("this process may not make a device node");
    const QMap<QString, QByteArray> before = FolderState(config);
    CDlgSetSystemService& service = dlg->m_pageSystem.m_pageService;
    service.m_chkVehicleNo->click();
    service.m_edtVehicleNo->setText(QStringLiteral("NEW-CAR"));
    service.m_edtDriverId->setText(QStringLiteral("NEW-DRIVER"));

    QCOMPARE(dlg->SaveSettingsFile(), 0);
    QCOMPARE(m_messages,
             QStringList{"Settings File Save Canceled.\nThis is not a regular file (a folder, a pipe or a device); it "
                         "is not replaced.\n"
                         + special});
    QCOMPARE(m_waitRuns, 0);
    QCOMPARE(FolderState(config), before);
    struct stat st;
    QCOMPARE(::lstat(native.constData(), &st), 0);
    QVERIFY(!S_ISREG(st.st_mode));
}

void TestSettingsFile::saveFolderCannotBeMade_data()
{
    QTest::addColumn<QString>("root");  // the chosen folder, below the test's folder
    QTest::addColumn<QString>("why");
    // clang-format off
    QTest::newRow("chosen folder gone") << "gone/" << "No such file or directory";
    QTest::newRow("a file named config") << "target/" << "File exists";
    // clang-format on
}

// A save whose config folder cannot be made says which folder and why, and changes nothing.
void TestSettingsFile::saveFolderCannotBeMade()
{
    QFETCH(QString, root);
    QFETCH(QString, why);
    Start();
    InstallHooks(ui::IDYES);
    m_target = m_dir->filePath(root);
    WriteFile(m_dir->filePath(QStringLiteral("target/config")), "NOT A FOLDER");
    QCOMPARE(m_fx.Dlg()->SaveSettingsFile(), 0);
    QCOMPARE(m_messages, QStringList{"Settings File Save Canceled.\nThe folder could not be made (" + why + ").\n"
                                     + m_target + "config"});
    QCOMPARE(ReadFile(m_dir->filePath(QStringLiteral("target/config"))), QByteArray("NOT A FOLDER"));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("gone"))));
    QCOMPARE(m_waitRuns, 0);
}

void TestSettingsFile::saveRefusals_data()
{
    QTest::addColumn<bool>("chooseNothing");
    QTest::addColumn<QStringList>("messages");
    // clang-format off
    QTest::newRow("overwrite declined") << false << QStringList{"File already exists.\nOverwrite?", "Settings File Save Canceled."};
    QTest::newRow("no target") << true << QStringList{"Settings File Save Canceled."};
    // clang-format on
}

void TestSettingsFile::saveRefusals()
{
    QFETCH(bool, chooseNothing);
    QFETCH(QStringList, messages);
    CVarnelDlg* dlg = Start();
    InstallHooks(ui::IDNO);
    const QString file = m_target + QStringLiteral("config/setting.ini");
    const QByteArray old("[OLD]\r\nX=1\r\n");
    WriteFile(file, old);
    if (chooseNothing)
        m_target.clear();
    QCOMPARE(dlg->SaveSettingsFile(), 0);
    QCOMPARE(m_messages, messages);
    QCOMPARE(ReadFile(m_dir->filePath(QStringLiteral("target/config/setting.ini"))), old);
    QVERIFY(!dlg->IsSaving());
}

void TestSettingsFile::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<bool>("configIsAFile");
    // clang-format off
    QTest::newRow("write interrupted") << false;
    QTest::newRow("config folder cannot be made") << true;
    // clang-format on
}

void TestSettingsFile::failedWriteKeepsOldFile()
{
    QFETCH(bool, configIsAFile);
    CVarnelDlg* dlg = Start();
    InstallHooks(ui::IDYES);
    const QString file = m_target + QStringLiteral("config/setting.ini");
    const QByteArray old("[OLD]\r\nX=1\r\n");
    if (configIsAFile)
        WriteFile(m_target + QStringLiteral("config"), old);
    else
        WriteFile(file, old);
    platform::SetCommitFaultHook([](const QString&) { return false; });
    dlg->OnBnClickedSave();
    QTRY_VERIFY(!dlg->IsSaving());
    QTRY_VERIFY(!m_messages.isEmpty()
                && m_messages.last().startsWith(QStringLiteral("Settings File Save Canceled.\n")));
    QVERIFY(!m_messages.contains(QStringLiteral("Settings File Save Complete.")));
    // Nothing was changed, and the box names no file as changed.
    QVERIFY2(!m_messages.last().contains(QStringLiteral("changed")), qPrintable(m_messages.last()));
    QCOMPARE(ReadFile(configIsAFile ? m_target + QStringLiteral("config") : file), old);
}

// The user files go first and the settings file last, each replaced on its own: when one of them cannot be
// replaced the save stops there, and the box says what failed, with its full path, and names the files that
// were changed before. (The commit's faults, one by one, are tested with the file batch.)
void TestSettingsFile::commitFaultNamesTheChangedFiles()
{
    CVarnelDlg* dlg = Start();
    InstallHooks(ui::IDYES);
    const QString config = m_target + QStringLiteral("config/");
    const QByteArray oldSettings("[OLD]\r\nX=1\r\n");
    WriteFile(config + QStringLiteral("setting.ini"), oldSettings);
    const QFile::Permissions permissions =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(config + QStringLiteral("setting.ini"), permissions));
    WriteFile(config + QStringLiteral("vehicleno.ini"), "OLD-CAR");
    WriteFile(config + QStringLiteral("driverid.ini"), "OLD-DRIVER");
    // The settings file, replaced last, cannot be replaced.
    platform::SetCommitCallFaultHook([](platform::CommitCall c, const QString& target) {
        const bool last = QFileInfo(target).fileName() == QLatin1String("setting.ini");
        return c == platform::CommitCall::Rename && last ? EPERM : 0;
    });
    CDlgSetSystemService& service = dlg->m_pageSystem.m_pageService;
    service.m_chkVehicleNo->click();
    service.m_edtVehicleNo->setText(QStringLiteral("NEW-CAR"));
    service.m_edtDriverId->setText(QStringLiteral("NEW-DRIVER"));

    dlg->OnBnClickedSave();
    QTRY_VERIFY(!dlg->IsSaving());
    QTRY_COMPARE(m_messages.size(), 2);
    platform::SetCommitCallFaultHook(nullptr);
    QCOMPARE(m_messages.last(), QStringLiteral("Settings File Save Canceled.\n%1config/setting.ini: Operation not "
                                               "permitted\nThese files were changed before the save stopped: "
                                               "vehicleno.ini, driverid.ini")
                                    .arg(m_target));
    QCOMPARE(ReadFile(config + QStringLiteral("setting.ini")), oldSettings);
    QCOMPARE(ReadFile(config + QStringLiteral("vehicleno.ini")), QByteArray("NEW-CAR"));
    QCOMPARE(ReadFile(config + QStringLiteral("driverid.ini")), QByteArray("NEW-DRIVER"));
    QCOMPARE(QFileInfo(config + QStringLiteral("setting.ini")).permissions(), permissions);
    QCOMPARE(QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name),
             (QStringList{"driverid.ini", "setting.ini", "vehicleno.ini"}));
}

// Another program holds the config folder's lock and does not let go (`flock config sleep 600`): the save waits
// a bounded time, then ends with "Settings File Save Canceled." and why, having changed nothing; the window then
// closes at once.
void TestSettingsFile::foreignLockCancelsTheSave()
{
    CVarnelDlg* dlg = Start();
    InstallHooks(ui::IDYES);
    const QString config = m_target + QStringLiteral("config");
    WriteFile(config + QStringLiteral("/setting.ini"), "[OLD]\r\nX=1\r\n");
    WriteFile(config + QStringLiteral("/vehicleno.ini"), "OLD-CAR");
    WriteFile(config + QStringLiteral("/driverid.ini"), "OLD-DRIVER");
    const QMap<QString, QByteArray> before = FolderState(config);
    FolderLockHolder holder(config, true);
    QVERIFY(holder.IsHeld());
    platform::SetFolderLockWait(50);

    dlg->OnBnClickedSave();
    QTRY_COMPARE(m_messages.size(), 2);
    QCOMPARE(m_messages.last(), "Settings File Save Canceled.\nAnother program is using this folder; try again when it "
                                "has finished.\n"
                                    + config);
    QVERIFY(!dlg->IsSaving());
    dlg->reject();
    QVERIFY(!dlg->isVisible());
    QCOMPARE(FolderState(config), before);
}

// On a file system that refuses locks (a network share without its lock service, say) three saves in a row each
// complete, and each leaves the three files alone in the folder, no temporary file beside them.
void TestSettingsFile::savesWhereLocksAreRefused()
{
    CVarnelDlg* dlg = Start();
    InstallHooks(ui::IDYES);
    platform::SetLockRefusal(ENOLCK);
    const QString config = m_target + QStringLiteral("config/");
    CDlgSetSystemService& service = dlg->m_pageSystem.m_pageService;
    service.m_chkVehicleNo->click();
    service.m_edtDriverId->setText(QStringLiteral("DRIVER"));
    for (int save = 1; save <= 3; ++save) {
        const QString car = QStringLiteral("CAR-%1").arg(save);
        service.m_edtVehicleNo->setText(car);
        m_messages.clear();
        dlg->OnBnClickedSave();
        QTRY_VERIFY(!dlg->IsSaving());
        QTRY_COMPARE(m_messages.size(), save == 1 ? 1 : 2);  // the second and third are asked to overwrite
        QCOMPARE(m_messages.last(), QStringLiteral("Settings File Save Complete."));
        QCOMPARE(
            QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name),
            (QStringList{"driverid.ini", "setting.ini", "vehicleno.ini"}));
        QCOMPARE(ReadFile(config + QStringLiteral("vehicleno.ini")), car.toUtf8());
    }
}

// Another copy of the tool saving into the folder holds its lock: an open waits for it at most the bounded time
// and, while that save goes on, refuses rather than showing its new user files beside the old settings file;
// once that save is done, the open shows its whole set.
void TestSettingsFile::openWaitsForAnotherCopysSave()
{
    CVarnelDlg* dlg = Start();
    InstallHooks();
    const QString config = WriteSetToOpen();
    const QString file = config + QStringLiteral("/setting.ini");
    platform::SetFolderLockWait(50);
    const QStringList before = ShownSet(dlg);
    const QString lastFile = dlg->m_strLastFile;
    {
        PausedCommit other({{config + QStringLiteral("/vehicleno.ini"), "NEW-CAR"},
                            {config + QStringLiteral("/driverid.ini"), "NEW-DRIVER"},
                            {file, "[DEVICE]\r\nCH0_TITLE=New cam\r\n"}},
                           1);
        QVERIFY(other.IsPaused());
        dlg->OnBnClickedOpen();
        QCOMPARE(m_messages,
                 QStringList{"Settings File Open Canceled.\nAnother program is using this folder; try again "
                             "when it has finished.\n"
                             + config});
        QCOMPARE(ShownSet(dlg), before);
        QCOMPARE(dlg->m_strLastFile, lastFile);
        QVERIFY(other.Finish());
    }
    m_messages.clear();
    dlg->OnBnClickedOpen();
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(ShownSet(dlg), (QStringList{"New cam", "NEW-CAR", "NEW-DRIVER"}));
}

// Another copy of the tool that reads the folder holds its lock shared and does not stop an open.
void TestSettingsFile::openGoesOnBesideAReader()
{
    CVarnelDlg* dlg = Start();
    InstallHooks();
    const QString config = WriteSetToOpen();
    platform::SetFolderLockWait(50);
    FolderLockHolder reader(config, false);
    QVERIFY(reader.IsHeld());
    dlg->OnBnClickedOpen();
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(ShownSet(dlg), (QStringList{"Old cam", "OLD-CAR", "OLD-DRIVER"}));
}

void TestSettingsFile::windowGoesOnWhileAnOpenWaits_data()
{
    QTest::addColumn<bool>("boxClosed");  // the user closes the wait box at once
    QTest::newRow("wait box up") << false;
    QTest::newRow("wait box closed at once") << true;
}

// An open that finds the folder locked by another program waits for the lock off the window's thread, behind the
// wait box: the window goes on meanwhile (here a timer of its thread fires and lets the other program go), also
// when the user has closed the box, and the open then reads the file.
void TestSettingsFile::windowGoesOnWhileAnOpenWaits()
{
    QFETCH(bool, boxClosed);
    CVarnelDlg* dlg = Start();
    InstallHooks();
    if (boxClosed)
        ui::SetModalHook([this](QDialog& dialog) {
            m_waitRuns += qobject_cast<CDlgMessage*>(&dialog) ? 1 : 0;
            return int(QDialog::Rejected);
        });
    const QString config = WriteSetToOpen();
    // Far longer than the timer takes to fire, even on a slow machine.
    platform::SetFolderLockWait(30000);
    FolderLockHolder holder(config, true);
    QVERIFY(holder.IsHeld());
    QTimer release;
    release.setSingleShot(true);
    connect(&release, &QTimer::timeout, this, [&holder] { holder.Release(); });
    release.start(20);
    dlg->OnBnClickedOpen();
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(m_waitRuns, 1);
    QVERIFY(!dlg->m_pWaitDlg->isVisible());
    QCOMPARE(ShownSet(dlg), (QStringList{"Old cam", "OLD-CAR", "OLD-DRIVER"}));
    QCOMPARE(dlg->m_strLastFile, config + QStringLiteral("/setting.ini"));
}

// The pages show the files as the open read them, in its one read: files changed on disk after that read (here
// while the open asks for the file's encryption number) do not reach the pages, neither the settings file nor the
// user files beside it.
void TestSettingsFile::openShowsWhatItRead()
{
    CVarnelDlg* dlg = Start();
    InstallHooks();
    const QString config =
        WriteSetToOpen("[RECORD]\r\nENC_USERPWD=" + QByteArray::number(ScrambleEncNumber(4321)) + "\r\n");
    ui::SetModalHook([this, config](QDialog& dialog) {
        if (!qobject_cast<CDlgPassword*>(&dialog))
            return int(QDialog::Rejected);
        ++m_promptRuns;
        WriteFile(config + QStringLiteral("/setting.ini"), "[DEVICE]\r\nCH0_TITLE=Later cam\r\n");
        WriteFile(config + QStringLiteral("/vehicleno.ini"), "LATER-CAR");
        WriteFile(config + QStringLiteral("/driverid.ini"), "LATER-DRIVER");
        return int(QDialog::Accepted);
    });
    dlg->OnBnClickedOpen();
    QCOMPARE(m_promptRuns, 1);
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(ShownSet(dlg), (QStringList{"Old cam", "OLD-CAR", "OLD-DRIVER"}));
}

void TestSettingsFile::readOnlyVolumeOnlyWarns()
{
    CVarnelDlg* dlg = Start();
    InstallHooks(ui::IDYES);
    platform::VolumeInfo v;
    v.mountPoint = QDir::cleanPath(m_target);
    v.device = QStringLiteral("/dev/sdz1");
    v.label = QStringLiteral("KAVLN");
    v.readOnly = true;
    v.removable = true;
    platform::SetVolumeProvider([v] { return QList<platform::VolumeInfo>{v}; });
    const QString before = dlg->m_strLastDriveRoot;
    QCOMPARE(dlg->SaveSettingsFile(), 0);
    QCOMPARE(m_messages, QStringList{"Disk Write Protection On. \n Switch Off And Try Again."});
    QCOMPARE(dlg->m_strLastDriveRoot, before);
    QVERIFY(!QFileInfo::exists(m_target + QStringLiteral("config")));
}

void TestSettingsFile::secondSaveRefusedAndCloseWaits()
{
    CVarnelDlg* dlg = Start();
    InstallHooks(ui::IDYES);
    auto gate = std::make_shared<QSemaphore>(0);
    platform::SetCommitFaultHook([gate](const QString&) {
        gate->acquire();
        return true;
    });
    ui::SetModalHook([this](QDialog& dialog) {
        if (auto* chooser = qobject_cast<CDlgSelectMedia*>(&dialog)) {
            ++m_chooserRuns;
            chooser->m_strResult = m_target;
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);  // the user closes the wait box at once
    });
    QCOMPARE(dlg->SaveSettingsFile(), 1);
    QVERIFY(dlg->IsSaving());
    dlg->OnBnClickedSave();
    QCOMPARE(m_chooserRuns, 1);  // refused while the first one runs
    std::unique_ptr<QThread> releaser(QThread::create([gate] {
        QThread::msleep(200);
        gate->release();
    }));
    releaser->start();
    dlg->reject();  // waits for the writer
    releaser->wait();
    QVERIFY(!dlg->IsSaving());
    QVERIFY(QFileInfo::exists(m_target + QStringLiteral("config/setting.ini")));
}

void TestSettingsFile::waitBoxNeverStaysUp()
{
    CVarnelDlg* dlg = Start();
    InstallHooks();
    dlg->OnShowWaitMessage();  // no save running: nothing comes up
    QCOMPARE(m_waitRuns, 0);
    QCOMPARE(dlg->SaveSettingsFile(), 1);
    QTRY_VERIFY(!dlg->IsSaving());
    QTRY_VERIFY(m_messages.contains(QStringLiteral("Settings File Save Complete.")));
    QVERIFY(!dlg->m_pWaitDlg->isVisible());
    dlg->OnShowWaitMessage();  // a late request after the end
    QVERIFY(m_waitRuns <= 1);
    QVERIFY(!dlg->m_pWaitDlg->isVisible());
}

void TestSettingsFile::encryptionTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("prompts");
    QTest::addColumn<QString>("message");  // the first message box
    const QString invalid = QStringLiteral("Invalid Encryption No. Valid range is 1000 ~ 99999999.");
    const QString cancelled = QStringLiteral("Settings File Save Canceled.");
    // clang-format off
    QTest::newRow("empty saves without a prompt") << "" << 0 << "Settings File Save Complete.";
    QTest::newRow("0") << "0" << 0 << invalid;
    QTest::newRow("0999") << "0999" << 0 << invalid;
    QTest::newRow("999") << "999" << 0 << invalid;
    QTest::newRow("1000") << "1000" << 1 << cancelled;
    QTest::newRow("99999999") << "99999999" << 1 << cancelled;
    QTest::newRow("100000000") << "100000000" << 0 << invalid;
    QTest::newRow("1234abc") << "1234abc" << 1 << cancelled;
    // clang-format on
}

void TestSettingsFile::encryptionTexts()
{
    QFETCH(QString, text);
    QFETCH(int, prompts);
    QFETCH(QString, message);
    CVarnelDlg* dlg = Start();
    InstallHooks();
    dlg->m_pageRecord.m_edtEncryption->setText(text);
    dlg->OnBnClickedSave();
    QTRY_VERIFY(!dlg->IsSaving());
    QTRY_VERIFY(!m_messages.isEmpty());
    QCOMPARE(m_promptRuns, prompts);
    QCOMPARE(m_messages.first(), message);
    QCOMPARE(m_chooserRuns, text.isEmpty() ? 1 : 0);
    QCOMPARE(QFileInfo::exists(m_target + QStringLiteral("config/setting.ini")), text.isEmpty());
}

void TestSettingsFile::protectedOpenCancelledLoadsDefault()
{
    CVarnelDlg* dlg = Start();
    InstallHooks();
    const QString chosen = m_dir->filePath(QStringLiteral("my folder/é/setting.ini"));
    WriteFile(chosen, "[RECORD]\r\nENC_USERPWD=" + QByteArray::number(ScrambleEncNumber(4321)) + "\r\n");
    ui::SetOpenFileHook(
        [chosen](const QString& filter) { return filter.contains(QStringLiteral("*.ini")) ? chosen : QString(); });
    dlg->OnBnClickedOpen();
    QCOMPARE(m_promptRuns, 1);
    QCOMPARE(m_messages, QStringList{"Settings File Open Canceled."});
    QCOMPARE(dlg->m_strLastFile, chosen);
    // The default file carries no number, so it loads without a second prompt.
    WriteFile(dlg->DefaultSettingsFile(),
              "[RECORD]\r\nENC_USERPWD=" + QByteArray::number(ScrambleEncNumber(1000)) + "\r\n");
    m_messages.clear();
    dlg->OnBnClickedOpen();
    QCOMPARE(m_promptRuns, 3);  // the chosen file, then the default file with its own gate
    QCOMPARE(m_messages, (QStringList{"Settings File Open Canceled.", "Settings File Open Canceled."}));
}

void TestSettingsFile::cancelledPromptShowsDefaultValues()
{
    CVarnelDlg* dlg = Start();
    InstallHooks();
    WriteFile(dlg->DefaultSettingsFile(), "[DEVICE]\r\nCH0_TITLE=Default cam\r\n");
    const QString chosen = m_dir->filePath(QStringLiteral("chosen.INI"));
    WriteFile(chosen, "[DEVICE]\r\nCH0_TITLE=Chosen cam\r\n[RECORD]\r\nENC_USERPWD="
                          + QByteArray::number(ScrambleEncNumber(77777777)) + "\r\n");
    dlg->m_pageDevice.m_edtCam1Title->setText(QStringLiteral("Before"));
    dlg->LoadSettingsFile(chosen);
    QCOMPARE(dlg->m_pageDevice.m_edtCam1Title->text(), QStringLiteral("Default cam"));
    m_promptAnswer = QDialog::Accepted;
    dlg->LoadSettingsFile(chosen);
    QCOMPARE(dlg->m_pageDevice.m_edtCam1Title->text(), QStringLiteral("Chosen cam"));
    QCOMPARE(dlg->m_pageRecord.m_edtEncryption->text(), QStringLiteral("77777777"));
}

// At start-up nothing else fills the pages: a cancelled prompt for a protected default file leaves them with
// their built-in defaults, as a file without any section gives, and the box says so.
void TestSettingsFile::startupCancelLoadsBuiltInDefaults()
{
    CVarnelDlg* dlg = Start();
    const QByteArray builtIn = m_fx.Saved();
    QVERIFY(builtIn.contains("[DEVICE]\r\n"));
    WriteFile(dlg->DefaultSettingsFile(), "[DEVICE]\r\nCH0_TITLE=Default cam\r\n[RECORD]\r\nENC_USERPWD="
                                              + QByteArray::number(ScrambleEncNumber(4321)) + "\r\n");
    InstallHooks();
    dlg = m_fx.StartAgain();
    QCOMPARE(m_promptRuns, 1);
    QCOMPARE(m_messages, QStringList{"Settings File Open Canceled.\nThe built-in default settings are shown."});
    QCOMPARE(m_fx.Saved(), builtIn);
    QVERIFY(!dlg->m_pageDevice.m_edtCam1Title->text().isEmpty());

    // Later, with the pages filled, a cancelled prompt leaves them as they are.
    dlg->m_pageDevice.m_edtCam1Title->setText(QStringLiteral("Edited"));
    m_messages.clear();
    dlg->LoadSettingsFile(QString());
    QCOMPARE(m_messages, QStringList{"Settings File Open Canceled."});
    QCOMPARE(dlg->m_pageDevice.m_edtCam1Title->text(), QStringLiteral("Edited"));

    // The number opens it as before.
    m_promptAnswer = QDialog::Accepted;
    dlg = m_fx.StartAgain();
    QCOMPARE(dlg->m_pageDevice.m_edtCam1Title->text(), QStringLiteral("Default cam"));
}

// A file over 1 MiB, far beyond any settings file, is refused with a message and not read into the pages;
// 1 MiB itself still opens.
void TestSettingsFile::oversizedFileRefused_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("opens");
    // clang-format off
    QTest::newRow("1 MiB") << (1 << 20) << true;
    QTest::newRow("1 MiB and one byte") << (1 << 20) + 1 << false;
    QTest::newRow("10 MiB") << (10 << 20) << false;
    // clang-format on
}

void TestSettingsFile::oversizedFileRefused()
{
    QFETCH(int, bytes);
    QFETCH(bool, opens);
    CVarnelDlg* dlg = Start();
    const QByteArray builtIn = m_fx.Saved();
    InstallHooks();
    // Blank lines, then a real section at the very end.
    const QByteArray tail("[DEVICE]\r\nCH0_TITLE=Big cam\r\n");
    const QString chosen = m_dir->filePath(QStringLiteral("big.ini"));
    WriteFile(chosen, QByteArray(bytes - tail.size(), '\n') + tail);
    QCOMPARE(QFileInfo(chosen).size(), qint64(bytes));
    ui::SetOpenFileHook([chosen](const QString&) { return chosen; });
    dlg->m_pageDevice.m_edtCam1Title->setText(QStringLiteral("Before"));

    dlg->OnBnClickedOpen();
    // A refused file is not read at all and does not become the current file.
    QCOMPARE(dlg->m_strLastFile, opens ? chosen : QString());
    if (opens) {
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(dlg->m_pageDevice.m_edtCam1Title->text(), QStringLiteral("Big cam"));
        return;
    }
    QCOMPARE(m_messages,
             QStringList{"Settings File Open Canceled.\nThe file is larger than 1 MiB; a settings file is far "
                         "smaller.\n"
                         + chosen});
    QCOMPARE(m_promptRuns, 0);
    QCOMPARE(dlg->m_pageDevice.m_edtCam1Title->text(), QStringLiteral("Before"));

    // As the default file at start-up it is refused too, and the pages get their built-in defaults.
    QVERIFY(QDir().mkpath(QFileInfo(dlg->DefaultSettingsFile()).absolutePath()));
    QVERIFY(QFile::rename(chosen, dlg->DefaultSettingsFile()));
    m_messages.clear();
    dlg = m_fx.StartAgain();
    QCOMPARE(m_messages,
             QStringList{"Settings File Open Canceled.\nThe file is larger than 1 MiB; a settings file is far "
                         "smaller.\n"
                         + dlg->DefaultSettingsFile() + "\nThe built-in default settings are shown."});
    QCOMPARE(m_fx.Saved(), builtIn);
}

void TestSettingsFile::badFilesOpen_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray garbage = Garbage();
    // clang-format off
    QTest::newRow("binary garbage") << garbage;
    QTest::newRow("truncated") << QByteArray("[DEVICE]\r\nCH0_TITLE=Cam\r\n[RECO");
    QTest::newRow("duplicate sections and keys") << QByteArray("[DEVICE]\r\nCH0_TITLE=First\r\nCH0_TITLE=Second\r\n[DEVICE]\r\nCH0_TITLE=Third\r\n");
    QTest::newRow("ENC_USERPWD huge") << QByteArray("[RECORD]\r\nENC_USERPWD=99999999999999999999\r\n");
    QTest::newRow("ENC_USERPWD negative") << QByteArray("[RECORD]\r\nENC_USERPWD=-2147483648\r\n");
    QTest::newRow("ENC_USERPWD letters") << QByteArray("[RECORD]\r\nENC_USERPWD=abc\r\n");
    QTest::newRow("very long lines") << (QByteArray("[DEVICE]\r\nCH0_TITLE=") + QByteArray(100000, 'x') + "\r\n");
    // clang-format on
}

void TestSettingsFile::badFilesOpen()
{
    QFETCH(QByteArray, bytes);
    CVarnelDlg* dlg = Start();
    InstallHooks();
    const QString chosen = m_dir->filePath(QStringLiteral("a folder with spaces/ünïcode é/setting.ini"));
    WriteFile(chosen, bytes);
    ui::SetOpenFileHook([chosen](const QString&) { return chosen; });
    dlg->OnBnClickedOpen();
    QCOMPARE(dlg->m_strLastFile, chosen);
    // Whatever the file held, the pages show something and a save of it works.
    QVERIFY(dlg->m_pageDevice.m_edtCam1Title->text().size() <= 127);
    const QByteArray saved = dlg->BuildSettingsDocument(m_dir->filePath(QStringLiteral("out.ini"))).ToBytes();
    QVERIFY(saved.startsWith(";Configuration Tool "));
    QVERIFY(saved.contains("[DEVICE]\r\n"));
    QVERIFY(saved.contains("[RECORD]\r\n"));
}

// A file that cannot be read is refused with the reason and the path of the file at fault, never opened as
// if it were empty: the pages and the current file stay as they were. That holds for the settings file and
// for the two user files beside it; only regular files are read, so a named pipe never blocks the open, and a
// user file is read only as a file of that folder, never through a symbolic link.
void TestSettingsFile::unreadableFileRefused_data()
{
    QTest::addColumn<QString>("culprit");  // the file at fault, in the chosen file's folder
    QTest::addColumn<QString>("kind");     // "folder", "pipe", "I/O error", "missing", "no permission", "large"
    QTest::addColumn<QString>("reason");
    const QString notRegular =
        QStringLiteral("This is not a regular file (a folder, a pipe or a device); it is not read.");
    // clang-format off
    QTest::newRow("settings file is a folder") << "setting.ini" << "folder" << notRegular;
    QTest::newRow("settings file is a named pipe") << "setting.ini" << "pipe" << notRegular;
    QTest::newRow("vehicle number file is a named pipe") << "vehicleno.ini" << "pipe" << notRegular;
    QTest::newRow("driver ID file is a named pipe") << "driverid.ini" << "pipe" << notRegular;
    QTest::newRow("driver ID file is a folder") << "driverid.ini" << "folder" << notRegular;
    QTest::newRow("settings file fails to read") << "setting.ini" << "I/O error" << "The file cannot be read (Input/output error).";
    QTest::newRow("vehicle number file is a link") << "vehicleno.ini" << "I/O error" << "This is a symbolic link; it is not followed.";
    QTest::newRow("driver ID file over 1 MiB") << "driverid.ini" << "large" << "The file is larger than 1 MiB; a settings file is far smaller.";
    QTest::newRow("settings file gone") << "setting.ini" << "missing" << "The file cannot be read (No such file or directory).";
    QTest::newRow("settings file without permission") << "setting.ini" << "no permission" << "The file cannot be read (Permission denied).";
    // clang-format on
}

void TestSettingsFile::unreadableFileRefused()
{
    QFETCH(QString, culprit);
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    CVarnelDlg* dlg = Start();
    InstallHooks();
    const QString good = m_dir->filePath(QStringLiteral("good/setting.ini"));
    WriteFile(good, "[DEVICE]\r\nCH0_TITLE=Good cam\r\n");
    ui::SetOpenFileHook([good](const QString&) { return good; });
    dlg->OnBnClickedOpen();
    const QString root = dlg->m_strLastDriveRoot;
    dlg->m_pageDevice.m_edtCam1Title->setText(QStringLiteral("Edited"));
    const QByteArray before = m_fx.Saved();

    const QString folder = m_dir->filePath(QStringLiteral("bad"));
    const QString chosen = folder + QStringLiteral("/setting.ini");
    const QString fault = folder + QLatin1Char('/') + culprit;
    QVERIFY(QDir().mkpath(folder));
    if (culprit != QLatin1String("setting.ini"))
        WriteFile(chosen, "[DEVICE]\r\nCH0_TITLE=Bad cam\r\n");
    std::unique_ptr<NamedPipe> pipe;
    if (kind == QLatin1String("folder")) {
        WriteFile(fault + QStringLiteral("/inside.txt"), "x");
    } else if (kind == QLatin1String("pipe")) {
        pipe = std::make_unique<NamedPipe>(fault);
        QVERIFY(pipe->IsMade());
    } else if (kind == QLatin1String("I/O error")) {
        // The kernel's memory file of this process: a regular file whose first bytes fail to read.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), fault));
    } else if (kind == QLatin1String("large")) {
        WriteFile(fault, QByteArray((1 << 20) + 1, 'D'));
    } else if (kind == QLatin1String("no permission")) {
        WriteFile(fault, "[DEVICE]\r\nCH0_TITLE=Bad cam\r\n");
        QVERIFY(QFile::setPermissions(fault, QFileDevice::Permissions()));
        QFile probe(fault);
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("this process reads files without read permission");
    }
    ui::SetOpenFileHook([chosen](const QString&) { return chosen; });
    m_messages.clear();
    dlg->OnBnClickedOpen();
    QCOMPARE(m_messages, QStringList{"Settings File Open Canceled.\n" + reason + "\n" + fault});
    QCOMPARE(m_promptRuns, 0);
    QCOMPARE(dlg->m_pageDevice.m_edtCam1Title->text(), QStringLiteral("Edited"));
    QCOMPARE(m_fx.Saved(), before);
    QCOMPARE(dlg->m_strLastFile, good);
    QCOMPARE(dlg->m_strLastDriveRoot, root);
    if (pipe)
        QVERIFY(!pipe->Opened());
}

// The default settings file that cannot be read is refused at start-up too; nothing else fills the pages, so
// they show their built-in defaults and the box says so.
void TestSettingsFile::unreadableDefaultFileAtStartUp()
{
    CVarnelDlg* dlg = Start();
    const QByteArray builtIn = m_fx.Saved();
    const QString file = dlg->DefaultSettingsFile();
    WriteFile(file + QStringLiteral("/inside.txt"), "x");
    InstallHooks();
    {
        NamedPipe pipe(QFileInfo(file).absolutePath() + QStringLiteral("/vehicleno.ini"));
        dlg = m_fx.StartAgain();
        QVERIFY(!pipe.Opened());
    }
    QCOMPARE(m_messages, QStringList{"Settings File Open Canceled.\nThis is not a regular file (a folder, a pipe or a "
                                     "device); it is not read.\n"
                                     + file + "\nThe built-in default settings are shown."});
    QCOMPARE(m_fx.Saved(), builtIn);
}

// A file that holds none of the settings file's sections opens (the pages show their defaults and it becomes
// the current file), and the user is told that it held no settings.
void TestSettingsFile::fileWithoutSettingsSaysSo_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray garbage = Garbage();
    // clang-format off
    QTest::newRow("binary file") << garbage;
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("header line only") << QByteArray(";Configuration Tool 2026/01/02 03:04:05\r\n");
    QTest::newRow("other sections only") << QByteArray("[GUI]\r\nVender=5\r\n[OTHER]\r\nX=1\r\n");
    // clang-format on
}

void TestSettingsFile::fileWithoutSettingsSaysSo()
{
    QFETCH(QByteArray, bytes);
    CVarnelDlg* dlg = Start();
    const QByteArray builtIn = m_fx.Saved();
    InstallHooks();
    dlg->m_pageDevice.m_edtCam1Title->setText(QStringLiteral("Edited"));
    const QString chosen = m_dir->filePath(QStringLiteral("some/thing.ini"));
    WriteFile(chosen, bytes);
    ui::SetOpenFileHook([chosen](const QString&) { return chosen; });
    dlg->OnBnClickedOpen();
    QCOMPARE(m_messages,
             QStringList{"No settings were found in this file; the pages show the default settings.\n" + chosen});
    QCOMPARE(dlg->m_strLastFile, chosen);
    QCOMPARE(m_fx.Saved(), builtIn);

    // A file with any of them says nothing.
    m_messages.clear();
    WriteFile(chosen, "[VXL5]\r\n");
    dlg->OnBnClickedOpen();
    QCOMPARE(m_messages, QStringList());
}

void TestSettingsFile::openRemembersRoots()
{
    CVarnelDlg* dlg = Start();
    InstallHooks();
    const QString card = m_dir->filePath(QStringLiteral("card"));
    const QString chosen = card + QStringLiteral("/config/setting.ini");
    WriteFile(chosen, "[DEVICE]\r\n");
    platform::VolumeInfo v;
    v.mountPoint = card;
    v.device = QStringLiteral("/dev/sdz1");
    v.removable = true;
    platform::SetVolumeProvider([v] { return QList<platform::VolumeInfo>{v}; });
    ui::SetOpenFileHook([chosen](const QString&) { return chosen; });
    dlg->OnBnClickedOpen();
    QCOMPARE(dlg->m_strLastDriveRoot, card + QLatin1Char('/'));
    platform::SetVolumeProvider([] { return QList<platform::VolumeInfo>{}; });
    dlg->OnBnClickedOpen();
    QCOMPARE(dlg->m_strLastDriveRoot, card + QStringLiteral("/config/"));
    QCOMPARE(m_promptRuns, 0);
}

void TestSettingsFile::languageDialog_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("choose");       // item index, -1 leaves the selection alone
    QTest::addColumn<bool>("koreanFile");  // the Korean language file is beside the executable
    QTest::addColumn<bool>("startWorks");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("restarted");
    QTest::addColumn<bool>("mainClosed");
    QTest::addColumn<QStringList>("messages");  // %1: the executable's folder
    const QString restart = QStringLiteral("Restart the program.");
    const QString failed =
        QStringLiteral("The program could not be restarted. The new language takes effect at the next start.");
    // A language whose file is missing is not taken: the box names the file and its folder, and the tool goes
    // on in the language it shows.
    const QString missing = QStringLiteral(
        "The language file selvolang_kr.ini is missing; it belongs in the folder %1. The language stays as it is.");
    // clang-format off
    QTest::newRow("same language, no restart") << 0 << 0 << true << true << QByteArray("0") << false << false << QStringList();
    QTest::newRow("English to Korean") << 0 << 1 << true << true << QByteArray("1") << true << true << QStringList{restart};
    QTest::newRow("unknown language opens unselected") << 5 << -1 << false << true << QByteArray("-1") << true << true << QStringList{restart};
    QTest::newRow("restart fails, program stays") << 0 << 1 << true << false << QByteArray("1") << true << false << QStringList{restart, failed};
    QTest::newRow("Korean without its file") << 0 << 1 << false << true << QByteArray("0") << false << false << QStringList{missing};
    // clang-format on
}

void TestSettingsFile::languageDialog()
{
    QFETCH(int, language);
    QFETCH(int, choose);
    QFETCH(bool, koreanFile);
    QFETCH(bool, startWorks);
    QFETCH(QByteArray, stored);
    QFETCH(bool, restarted);
    QFETCH(bool, mainClosed);
    QFETCH(QStringList, messages);
    CVarnelDlg* dlg = Start(0, "Language=" + QByteArray::number(language) + "\r\n");
    if (koreanFile)
        WriteFile(theApp.m_strExeFolder + QStringLiteral("/selvolang_kr.ini"), "[ETC]\r\nOPEN=Open\r\n");
    const QString langFile = theApp.m_strLangFile;
    InstallHooks();
    dlg->show();
    int starts = 0;
    ui::SetStartProgramHook([&starts, startWorks](const QString&) {
        ++starts;
        return startWorks;
    });
    CDlgSetting setting(dlg);
    QCOMPARE(setting.m_cboLanguage->currentIndex(), language <= 1 ? language : -1);
    if (choose >= 0)
        setting.m_cboLanguage->setCurrentIndex(choose);
    setting.OnBnClickedOk();
    QCOMPARE(platform::ProfileGetString("GUI", "Language", "", theApp.m_strUserAppIni, 50).toLatin1(), stored);
    QCOMPARE(starts > 0, restarted);
    QCOMPARE(!dlg->isVisible(), mainClosed);
    for (QString& message : messages)
        message = message.arg(theApp.m_strExeFolder);
    QCOMPARE(m_messages, messages);
    if (stored == QByteArray::number(language)) {
        QCOMPARE(theApp.m_nLanguage, language);
        QCOMPARE(theApp.m_strLangFile, langFile);
    }
}

void TestSettingsFile::aboutBox_data()
{
    QTest::addColumn<int>("vender");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("year");
    // clang-format off
    QTest::newRow("22") << 22 << "Configuration Tool" << "2020";
    QTest::newRow("11") << 11 << "Orlo Ludo Config Tool" << "2021";
    QTest::newRow("25") << 25 << "Orlo Config Tool" << "2021";
    QTest::newRow("16") << 16 << "Configuration Tool" << "2020";
    QTest::newRow("0") << 0 << "Configuration Tool" << "2021";
    // clang-format on
}

void TestSettingsFile::aboutBox()
{
    QFETCH(int, vender);
    QFETCH(QString, name);
    QFETCH(QString, year);
    CVarnelDlg* dlg = Start(vender);
    dlg->m_strVersion = QStringLiteral("1.2.3.4");
    CAboutDlg about(dlg->m_strVersion, dlg);
    QCOMPARE(about.windowTitle(), QStringLiteral("Information"));
    QCOMPARE(about.m_lblName->text(), name);
    QCOMPARE(about.m_lblVersion->text(), QStringLiteral("Version : 1.2.3.4"));
    QCOMPARE(about.m_lblFirmware->text(), QStringLiteral("Applied FW Version : 1.2.3"));
    QVERIFY(about.m_lblCopyright->text().contains(year));
    dlg->m_strVersion.clear();
    CAboutDlg empty(dlg->m_strVersion, dlg);
    QCOMPARE(empty.m_lblVersion->text(), QStringLiteral("Version : "));
    QCOMPARE(empty.m_lblFirmware->text(), QStringLiteral("Applied FW Version : "));
}

QTEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
