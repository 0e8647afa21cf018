/*
 * Tests the application object theApp inside a fresh temporary folder for each test. A bin folder
 * plays the executable's folder, and the data path is set as the application data override. Each
 * test writes App.ini or language files into bin, then calls StartWith, which loads the edition
 * before the user settings. It then compares theApp's fields and GetLangText results, and checks
 * which files were left in the user folder. A commit fault hook lets one test fail the flush of
 * the first App.ini copy, and cleanup clears that hook and the override. The last tests cover
 * FormatString, SplitCommaList and SplitToken, which need no folders.
 */
#include "CommaLocale.h"
#include "TestFiles.h"
#include "app/TextSplit.h"
#include "app/VarnelApp.h"
#include "platform/Environment.h"
#include "platform/FileBatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each slot is one Qt Test case; a slot ending in _data fills the table its namesake reads with
// QFETCH, and the case runs once per row.
class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void editionFolders_data();
    void editionFolders();
    void languageFiles_data();
    void languageFiles();
    void langText_data();
    void langText();
    void languageFileReadOnce();
    void firstStartCopiesAppIniAndKeepsUserLanguage();
    void missingAppIniGivesDefaults();
    void firstCopyWholeOrNone_data();
    void firstCopyWholeOrNone();
    void unusableUserFolder_data();
    void unusableUserFolder();
    void formatStringUsesCLocale();
    void splitCommaList_data();
    void splitCommaList();
    void splitToken();

private:
    // Writes exeAppIni as bin/App.ini unless it is null, then runs LoadEdition before
    // InitUserSettings. A null array keeps whatever bin already holds, so passing QByteArray() is
    // a plain restart.
    void StartWith(const QByteArray& exeAppIni);

    // Owned: made in init and deleted in cleanup, which removes the folder and all that the test
    // wrote into it.
    QTemporaryDir* m_dir = nullptr;
    QString m_exe;
    // Set here but not created, so a test can start with no user data at all.
    QString m_data;
};

void TestApplication::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_exe = m_dir->filePath(QStringLiteral("bin"));
    m_data = m_dir->filePath(QStringLiteral("data"));
    QDir().mkpath(m_exe);
    // Every user folder the tests check lies below m_data, inside the temporary folder.
    platform::SetAppDataFolderOverride(m_data);
}

void TestApplication::cleanup()
{
    // The hook and the override are state kept by platform outside this object; clearing them
    // means a test that fails midway leaves nothing set for the next.
    platform::SetCommitCallFaultHook(nullptr);
    platform::SetAppDataFolderOverride(QString(), false);
    delete m_dir;
    m_dir = nullptr;
}

void TestApplication::StartWith(const QByteArray& exeAppIni)
{
    if (!exeAppIni.isNull())
        WriteFile(m_exe + QStringLiteral("/App.ini"), exeAppIni);
    theApp.LoadEdition(m_exe);
    theApp.InitUserSettings();
}

void TestApplication::editionFolders_data()
{
    // The folder column is relative to m_data and ends in a slash, so App.ini can be appended to
    // it directly.
    QTest::addColumn<int>("vender");
    QTest::addColumn<QString>("folder");
    // clang-format off
    QTest::newRow("0") << 0 << "Quarnix/ConfigPemba/";
    QTest::newRow("5") << 5 << "Quarnix/ConfigPemba/";
    QTest::newRow("11") << 11 << "Brelmont/ConfigOrlo/";
    QTest::newRow("16") << 16 << "Tamsel/ConfigTarn/";
    QTest::newRow("22") << 22 << "Ostrel/ConfigZarnok/";
    QTest::newRow("23") << 23 << "Quarnix/ConfigPemba/";
    QTest::newRow("24") << 24 << "Ostrel/ConfigZarnok/";
    QTest::newRow("25") << 25 << "Brelmont/ConfigOrlo for Fennic/";
    // Values with no folder of their own, such as 5, 23 and -1 here, expect the same folder as 0.
    QTest::newRow("-1") << -1 << "Quarnix/ConfigPemba/";
    // clang-format on
}

void TestApplication::editionFolders()
{
    QFETCH(int, vender);
    QFETCH(QString, folder);
    StartWith("[GUI]\r\nVender=" + QByteArray::number(vender) + "\r\n");
    QCOMPARE(theApp.m_nVender, vender);
    // The user folder keeps its trailing slash, and the user App.ini is that folder followed by
    // App.ini.
    QCOMPARE(theApp.m_strUserFolder, m_data + QLatin1Char('/') + folder);
    QCOMPARE(theApp.m_strUserAppIni, m_data + QLatin1Char('/') + folder + QStringLiteral("App.ini"));
    // The folder must exist after the start, not only be named.
    QVERIFY(QFileInfo(theApp.m_strUserFolder).isDir());
}

void TestApplication::languageFiles_data()
{
    // Only the en, kr and vt files are written, so index 2, which is in range, falls back to the
    // English file just as 30 and -1 do.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("file");
    // clang-format off
    QTest::newRow("English") << 0 << "selvolang_en.ini";
    QTest::newRow("Korean present") << 1 << "selvolang_kr.ini";
    QTest::newRow("Japanese missing falls back") << 2 << "selvolang_en.ini";
    QTest::newRow("Vietnamese, last index") << 29 << "selvolang_vt.ini";
    QTest::newRow("30 out of range") << 30 << "selvolang_en.ini";
    QTest::newRow("-1 out of range") << -1 << "selvolang_en.ini";
    // clang-format on
}

void TestApplication::languageFiles()
{
    QFETCH(int, language);
    QFETCH(QString, file);
    // Each file gets an empty ETC section; only its existence matters here.
    for (const char* code : {"en", "kr", "vt"})
        WriteFile(m_exe + QStringLiteral("/selvolang_%1.ini").arg(QLatin1String(code)), "[ETC]\r\n");
    StartWith("[GUI]\r\nLanguage=" + QByteArray::number(language) + "\r\n");
    QCOMPARE(theApp.m_nLanguage, language);
    // The language file is looked up beside the executable, not in the user folder.
    QCOMPARE(theApp.m_strLangFile, m_exe + QLatin1Char('/') + file);
}

void TestApplication::langText_data()
{
    // Every key is read from section ETC with Default as the fallback; the file is written as
    // selvolang_fr.ini, and Language=16 selects it.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("plain") << "PLAIN" << "Ouvrir";
    QTest::newRow("backslash n is a line break") << "TWO" << "Line one\nLine two";
    // Both 0 and an empty value count as missing, while 00 is returned as text.
    QTest::newRow("zero gives default") << "ZERO" << "Default";
    QTest::newRow("empty gives default") << "EMPTY" << "Default";
    QTest::newRow("missing gives default") << "NONE" << "Default";
    QTest::newRow("600 characters cut to 499") << "LONG" << QString(499, QLatin1Char('y'));
    QTest::newRow("00 is a text") << "ZEROZERO" << "00";
    // clang-format on
}

void TestApplication::langText()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // TWO holds a backslash followed by n, which GetLangText must turn into a real line break.
    WriteFile(m_exe + QStringLiteral("/selvolang_fr.ini"),
              "[ETC]\r\nPLAIN=Ouvrir\r\nTWO=Line one\\nLine two\r\nZERO=0\r\nEMPTY=\r\nZEROZERO=00\r\nLONG="
                  + QByteArray(600, 'y') + "\r\n");
    StartWith("[GUI]\r\nLanguage=16\r\n");
    QCOMPARE(theApp.GetLangText(QStringLiteral("ETC"), key, QStringLiteral("Default")), expected);
}

// The language file is read once when the tool starts and kept: a change to it reaches the next start only.
void TestApplication::languageFileReadOnce()
{
    const QString file = m_exe + QStringLiteral("/selvolang_fr.ini");
    WriteFile(file, "[ETC]\r\nOPEN=Ouvrir\r\n");
    StartWith("[GUI]\r\nLanguage=16\r\n");
    QCOMPARE(theApp.GetLangText(QStringLiteral("ETC"), QStringLiteral("OPEN"), QStringLiteral("Open")),
             QStringLiteral("Ouvrir"));
    WriteFile(file, "[ETC]\r\nOPEN=Changed\r\n");
    // The text is unchanged after the file was rewritten, because it comes from what the first
    // start read.
    QCOMPARE(theApp.GetLangText(QStringLiteral("ETC"), QStringLiteral("OPEN"), QStringLiteral("Open")),
             QStringLiteral("Ouvrir"));
    // A null array keeps bin/App.ini as it is, so this is only a restart that reads the language
    // file again.
    StartWith(QByteArray());
    QCOMPARE(theApp.GetLangText(QStringLiteral("ETC"), QStringLiteral("OPEN"), QStringLiteral("Open")),
             QStringLiteral("Changed"));
}

void TestApplication::firstStartCopiesAppIniAndKeepsUserLanguage()
{
    // init never creates m_data, so this start finds no user folder and must make one.
    QVERIFY(!QFileInfo::exists(m_data));
    StartWith("[GUI]\r\nVender=16\r\nLanguage=3\r\n");
    QCOMPARE(theApp.m_nLanguage, 3);
    QFile copy(theApp.m_strUserAppIni);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The copy is byte for byte, with the CR LF line ends included.
    QCOMPARE(copy.readAll(), QByteArray("[GUI]\r\nVender=16\r\nLanguage=3\r\n"));
    copy.close();

    // A later change beside the executable does not reach a user who has a copy.
    StartWith("[GUI]\r\nVender=16\r\nLanguage=5\r\n");
    QCOMPARE(theApp.m_nLanguage, 3);
}

void TestApplication::missingAppIniGivesDefaults()
{
    // With nothing to copy, no user App.ini may appear either.
    StartWith(QByteArray());
    QCOMPARE(theApp.m_nVender, 0);
    QCOMPARE(theApp.m_nLanguage, 0);
    QCOMPARE(theApp.m_strLangFile, m_exe + QStringLiteral("/selvolang_en.ini"));
    QVERIFY(!QFileInfo::exists(theApp.m_strUserAppIni));
    QCOMPARE(theApp.GetLangText(QStringLiteral("ETC"), QStringLiteral("OPEN"), QStringLiteral("Open")),
             QStringLiteral("Open"));
}

void TestApplication::firstCopyWholeOrNone_data()
{
    QTest::addColumn<QString>("source");  // what stands beside the executable as App.ini: "pipe", else a file
    QTest::addColumn<int>("fault");       // the error number the copy's flush to the disk fails with; 0: none
    // clang-format off
    QTest::newRow("flush to the disk fails") << "regular" << EIO;
    QTest::newRow("a named pipe beside the executable") << "pipe" << 0;
    // clang-format on
}

// The first copy of App.ini into the user's folder is whole or is not made: a copy that cannot be flushed to the
// disk leaves no file (neither an empty nor a partial one) and nothing else in the user's folder, and a named pipe
// beside the executable is neither opened nor copied as an empty file. Without a copy the defaults hold, and the
// next start tries again.
void TestApplication::firstCopyWholeOrNone()
{
    QFETCH(QString, source);
    QFETCH(int, fault);
    FileOfKind exeAppIni(m_exe + QStringLiteral("/App.ini"), source, "[GUI]\r\nVender=16\r\nLanguage=3\r\n");
    QVERIFY(exeAppIni.IsMade());
    // Only the SyncFile commit call fails, with the row's error number; every other call returns
    // 0. For the pipe row the fault is 0, so nothing fails.
    platform::SetCommitCallFaultHook([fault](platform::CommitCall call, const QString&) {
        return call == platform::CommitCall::SyncFile ? fault : 0;
    });
    StartWith(QByteArray());
    // Cleared right after the first start, so the second start below commits normally.
    platform::SetCommitCallFaultHook(nullptr);
    // For the pipe, the start must not open it at all; Opens() must stay 0.
    if (source == QLatin1String("pipe"))
        QCOMPARE(exeAppIni.Opens(), 0);
    QCOMPARE(theApp.m_nLanguage, 0);
    QVERIFY(!theApp.m_strUserFolder.isEmpty());
    // An empty FolderState means the user folder holds no file: no temporary, partial or empty
    // copy is left behind.
    QCOMPARE(FolderState(theApp.m_strUserFolder), (QMap<QString, QByteArray>{}));

    // A pipe stays a pipe, so only the flush fault is retried.
    if (source == QLatin1String("pipe"))
        return;
    // With the hook gone, this start makes the copy and reads Language=3 from it.
    StartWith(QByteArray());
    QCOMPARE(theApp.m_nLanguage, 3);
    QCOMPARE(ReadFile(theApp.m_strUserAppIni), QByteArray("[GUI]\r\nVender=16\r\nLanguage=3\r\n"));
}

void TestApplication::unusableUserFolder_data()
{
    // false places the data location below a plain file, where no folder can be made; true sets an
    // empty override.
    QTest::addColumn<bool>("noDataLocation");
    // clang-format off
    QTest::newRow("data location below a file") << false;
    QTest::newRow("no data location") << true;
    // clang-format on
}

void TestApplication::unusableUserFolder()
{
    QFETCH(bool, noDataLocation);
    const QString blocker = m_dir->filePath(QStringLiteral("plainfile"));
    WriteFile(blocker, "x");
    platform::SetAppDataFolderOverride(noDataLocation ? QString() : blocker + QStringLiteral("/data"));
    StartWith("[GUI]\r\nVender=0\r\nLanguage=2\r\n");
    // Without a usable user folder, the user folder name stays empty and the user App.ini is the
    // executable's own.
    QCOMPARE(theApp.m_strUserFolder, QString());
    QCOMPARE(theApp.m_strUserAppIni, theApp.m_strExeAppIni);
    QCOMPARE(theApp.m_nLanguage, 2);  // read from the executable's own App.ini
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The plain file in the way is neither replaced nor written to.
    QCOMPARE(f.readAll(), QByteArray("x"));
}

void TestApplication::formatStringUsesCLocale()
{
    // Under the comma-decimal locale FormatString must still print dots: 37.5 with %.5f gives
    // 37.50000, and 1.999 with %2.2f rounds to 2.00.
    COMMA_DECIMAL_LOCALE(german);
    QCOMPARE(CVarnelApp::FormatString("%.5f,%s,%d,%2.2f", 37.5, QStringLiteral("Zoné"), -3, 1.999),
             QStringLiteral("37.50000,Zoné,-3,2.00"));
}

void TestApplication::splitCommaList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    // clang-format off
    QTest::newRow("three") << "a,b,c" << QStringList{"a", "b", "c"};
    // Splitting stops at the first empty item: a,,b gives only a, and a leading comma gives an
    // empty list.
    QTest::newRow("adjacent commas stop") << "a,,b" << QStringList{"a"};
    QTest::newRow("leading comma gives none") << ",a" << QStringList{};
    QTest::newRow("trailing comma adds nothing") << "a,b," << QStringList{"a", "b"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("spaces kept") << " a , b" << QStringList{" a ", " b"};
    // clang-format on
}

void TestApplication::splitCommaList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    // out starts non-empty to show the list is replaced, not appended to; the return value is 1 in
    // every row, the empty text included.
    QStringList out{QStringLiteral("stale")};
    QCOMPARE(SplitCommaList(text, out), 1);
    QCOMPARE(out, items);
}

void TestApplication::splitToken()
{
    QString token;
    QString text = QStringLiteral("12.5;33|x");
    // The cut is made at the first character found from the delimiter set: here ; comes before |,
    // so the token is 12.5 and the rest is 33|x, with the delimiter dropped.
    SplitToken(token, text, QStringLiteral("|;"));
    QCOMPARE(token, QStringLiteral("12.5"));
    QCOMPARE(text, QStringLiteral("33|x"));
    text = QStringLiteral("no delimiter");
    // Without a delimiter, the whole text becomes the token and the text is left empty.
    SplitToken(token, text, QStringLiteral(","));
    QCOMPARE(token, QStringLiteral("no delimiter"));
    QCOMPARE(text, QString());
}

// QTEST_GUILESS_MAIN uses a QCoreApplication; none of these cases makes a widget.
QTEST_GUILESS_MAIN(TestApplication)
#include "tst_application.moc"
