// The System tab in the real main window: its host, the date/time page (keys, rule texts, retrieval from a
// time zone) and the service page (lists, enabling rules, the keys it writes into three sections, its reach
// into the device page, and the vehicle-number and driver-ID files that a save writes beside the settings).

#include "CommaLocale.h"
#include "pages/PageFixture.h"

#include "app/DlgSelectMedia.h"
#include "app/KvEdit.h"
#include "pages/event/DlgSetEvent.h"
#include "pages/general/DlgSetDevice.h"
#include "pages/general/DlgSetSystem.h"
#include "pages/general/DlgSetSystemDateTime.h"
#include "pages/general/DlgSetSystemService.h"
#include "platform/FileBatch.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pagetest;

namespace {

// What a rule row shows: "Mar. 5th Sun 2 o'clock".
QString RowText(QComboBox* month, QComboBox* week, QComboBox* weekday, QComboBox* hour)
{
    // Joins the current texts of the four lists with single spaces, so a whole rule can be
    // compared as one string rather than four list states. With Mar., 5th, Sun and "2 o'clock"
    // selected it gives the sample above.
    return QStringList{month->currentText(), week->currentText(), weekday->currentText(), hour->currentText()}.join(
        QLatin1Char(' '));
}

// The last `n` lines of a section (the lines the page saved last write).
QList<QByteArray> LastLines(const QList<QByteArray>& lines, int n) { return lines.mid(lines.size() - n); }

// Makes a folder refuse new files for as long as it lives: no write permission, and for a process that
// ignores permissions the immutable attribute where the file system has it.
class ReadOnlyFolder {
public:
    // Drops the write bits before anything else. For a process that is not root that alone refuses
    // new files, so it counts as success. Root passes permission checks, so for root the folder
    // also gets the file system's immutable flag through the get/set-flags ioctls. m_ok stays
    // false when the open or either ioctl fails, for example on a file system without that
    // attribute.
    explicit ReadOnlyFolder(const QString& path) : m_path(QFile::encodeName(path))
    {
        ::chmod(m_path.constData(), 0555);
        // Permission bits bind every effective user but root, so for any other user the chmod
        // above is all that is needed.
        if (::geteuid() != 0) {
            m_ok = true;
            return;
        }
        // Root ignores the mode, so the folder is opened as a directory to reach its inode flags.
        // The descriptor stays open until the destructor needs it to undo the flag.
        m_fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // The flags are read first and only the immutable bit is added, so every other attribute
        // is written back as it was. A failed read leaves m_ok false and nothing is set.
        if (m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_ok = ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    // Undoes both steps. The immutable bit is cleared only where a descriptor was opened, which
    // happens only for root. The mode is set to 0755 in every case, so the fixture can write into
    // and delete the folder afterwards.
    ~ReadOnlyFolder()
    {
        if (m_fd >= 0) {
            int flags = 0;
            if (::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(m_fd);
        }
        ::chmod(m_path.constData(), 0755);
    }
    // True when new files will be refused: for a non-root process after the chmod, for root only
    // after the immutable flag was set.
    bool IsReadOnly() const { return m_ok; }

private:
    // The path in the file system's encoding, as the POSIX calls take it.
    QByteArray m_path;
    // Descriptor of the folder, opened only for root. The value -1 tells the destructor there is
    // no flag to clear.
    int m_fd = -1;
    bool m_ok = false;
};

}  // namespace

// Each test runs against a fresh main window that init starts and cleanup stops. m_dt and m_svc
// point into that window's System page, so they are valid only between the two calls.
class TestPageSystem : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hostTabs();
    void dateTimeDefaultsWithoutSection();
    void timeOffsets_data();
    void timeOffsets();
    void ruleTexts_data();
    void ruleTexts();
    void dstCheckEnablesRows();
    void retrieveFromZone_data();
    void retrieveFromZone();
    void retrieveButtonUsesComputerZone();
    void serviceDefaultsWithoutKeys();
    void saveWritesEveryKeyInOrder();
    void speedSourcesFollowDevicePowerType_data();
    void speedSourcesFollowDevicePowerType();
    void speedSourceKeptOnlyWithPulse();
    void warningSources_data();
    void warningSources();
    void warningUseAndSpeakerVolumeEnabling_data();
    void warningUseAndSpeakerVolumeEnabling();
    void speedUnitReachesEventPages_data();
    void speedUnitReachesEventPages();
    void untouchedValuesSaveAsLoaded_data();
    void untouchedValuesSaveAsLoaded();
    void speakerVolumeAllowsSoundChecks();
    void buttonFunctionsWithoutNetwork_data();
    void buttonFunctionsWithoutNetwork();
    void storedValuesNoItemCarries_data();
    void storedValuesNoItemCarries();
    void editionVoiceTypes_data();
    void editionVoiceTypes();
    void batteryVoltageFromDevicePage_data();
    void batteryVoltageFromDevicePage();
    void languageTexts();
    void numbersUnderCommaLocale();
    void userFilesWrittenAndDeleted();
    void userFilesUtf8RoundTrip();
    void userFileRead_data();
    void userFileRead();
    void userFilesNotUtf8WrittenBackUnchanged_data();
    void userFilesNotUtf8WrittenBackUnchanged();
    void failedSaveKeepsAllThreeFiles_data();
    void failedSaveKeepsAllThreeFiles();
    void readOnlyTargetKeepsAllThreeFiles();
    void failureWhileReplacing_data();
    void failureWhileReplacing();
    void controlsNeitherClippedNorOverlapping();

private:
    // Saves through the Save command into `root` (its config folder), answering every box with Yes, and
    // waits for the worker. The boxes' texts are in m_messages.
    void SaveTo(const QString& root);
    // The folder the media chooser returns during SaveTo; a save writes its files into the config
    // subfolder beneath it.
    QString Root() const { return m_fx.Path(QStringLiteral("card/")); }
    // Path of a file in that config folder, e.g. ConfigFile("setting.ini") is
    // card/config/setting.ini under the fixture's folder.
    QString ConfigFile(const char* name) const { return Root() + QStringLiteral("config/") + QLatin1String(name); }

    MainWindowFixture m_fx;
    CDlgSetSystemDateTime* m_dt = nullptr;
    CDlgSetSystemService* m_svc = nullptr;
    // Every message-box text of the last SaveTo, in order; its last entry is the save's result.
    QStringList m_messages;
};

// Start must succeed before the page pointers are taken, since they address members of the window
// that Dlg() returns. Clearing the messages keeps boxes from an earlier test from counting.
void TestPageSystem::init()
{
    QVERIFY(m_fx.Start());
    m_dt = &m_fx.Dlg()->m_pageSystem.m_pageDateTime;
    m_svc = &m_fx.Dlg()->m_pageSystem.m_pageService;
    m_messages.clear();
}

// The fault hook and the clock are set through free functions, not on the window, so they are
// reset here even when a test failed before resetting them itself. The pointers are cleared before
// Stop so they never address a closed window.
void TestPageSystem::cleanup()
{
    platform::SetCommitFaultHook(nullptr);
    platform::SetClock(nullptr);
    m_dt = nullptr;
    m_svc = nullptr;
    m_fx.Stop();
}

void TestPageSystem::SaveTo(const QString& root)
{
    // The chooser hands back `root` as the save target, so the folder is created first.
    QDir().mkpath(root);
    ui::SetMessageBoxHook([this](const QString& text, const QString&, int) {
        m_messages << text;
        return int(ui::IDYES);
    });
    // Only the media chooser is accepted, with `root` as its result. Any other modal dialog is
    // rejected so it cannot hold the test up.
    ui::SetModalHook([root](QDialog& dialog) {
        if (auto* chooser = qobject_cast<CDlgSelectMedia*>(&dialog)) {
            chooser->m_strResult = root;
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    });
    // Cleared just before the save so the wait below sees only this save's boxes.
    m_messages.clear();
    m_fx.Dlg()->SaveSettingsFile();
    // The save runs on a worker. The test first waits for the worker to end, then for the result
    // box, whose text begins with "Settings File Save" both when the save completes and when it is
    // canceled.
    QTRY_VERIFY(!m_fx.Dlg()->IsSaving());
    QTRY_VERIFY(!m_messages.isEmpty() && m_messages.last().startsWith(QStringLiteral("Settings File Save")));
}

void TestPageSystem::hostTabs()
{
    CDlgSetSystem& host = m_fx.Dlg()->m_pageSystem;
    QCOMPARE(host.m_tab->count(), 2);
    QCOMPARE(host.m_tab->tabText(0), QStringLiteral("Date/Time"));
    QCOMPARE(host.m_tab->tabText(1), QStringLiteral("Service"));
    QCOMPARE(TabPage(host.m_tab, 0), m_dt);
    QCOMPARE(TabPage(host.m_tab, 1), m_svc);
    // Exactly one page shows at a time.
    m_fx.Dlg()->show();
    // The System page must be the main window's current tab before any of its pages can report
    // itself visible. Its index is looked up among the top-level pages rather than fixed.
    m_fx.Dlg()->m_tab->setCurrentIndex(m_fx.Dlg()->TopLevelPages().indexOf(&host));
    QVERIFY(m_dt->isVisible() && !m_svc->isVisible());
    host.m_tab->setCurrentIndex(1);
    QVERIFY(!m_dt->isVisible() && m_svc->isVisible());
    host.m_tab->setCurrentIndex(0);
    QVERIFY(m_dt->isVisible() && !m_svc->isVisible());
}

void TestPageSystem::dateTimeDefaultsWithoutSection()
{
    // Two loads in a row. The second file has no SYSTEM section at all, so every date/time control
    // must return to its default instead of keeping the first file's values (sync off, +540
    // minutes, DST on).
    m_fx.Load("[SYSTEM]\r\nGPSTIMESYNC=0\r\nTIME_OFFSET=540\r\nDST_ENABLE=1\r\nDST_START=04.02.03.05\r\n");
    m_fx.Load(";Configuration Tool\r\n[DEVICE]\r\nPOWERTYPE=5\r\n");

    QVERIFY(m_dt->m_chkTimeSync->isChecked());
    QCOMPARE(m_dt->m_cboTimeZone->currentText(), QStringLiteral("UTC"));
    // With no TIME_OFFSET the zone whose offset is 0 is selected, which is item 15 of the list.
    QCOMPARE(m_dt->m_cboTimeZone->currentIndex(), 15);
    QVERIFY(!m_dt->m_chkDst->isChecked());
    // The default rule is the first item of each of the four lists, for both start and end.
    const QString first = QStringLiteral("Jan. 1st Sun 0 o'clock");
    QCOMPARE(RowText(m_dt->m_cboStartMonth, m_dt->m_cboStartWeek, m_dt->m_cboStartWeekday, m_dt->m_cboStartHour),
             first);
    QCOMPARE(RowText(m_dt->m_cboEndMonth, m_dt->m_cboEndWeek, m_dt->m_cboEndWeekday, m_dt->m_cboEndHour), first);
    for (QComboBox* list : {m_dt->m_cboStartMonth, m_dt->m_cboStartWeek, m_dt->m_cboStartWeekday, m_dt->m_cboStartHour,
                            m_dt->m_cboEndMonth, m_dt->m_cboEndWeek, m_dt->m_cboEndWeekday, m_dt->m_cboEndHour})
        QVERIFY(!list->isEnabled());
    QVERIFY(m_dt->m_cboTimeZone->isEnabled());

    // The lists.
    QCOMPARE(m_dt->m_cboTimeZone->count(), 39);
    QCOMPARE(m_dt->m_cboTimeZone->itemText(0), QStringLiteral("UTC-12:00"));
    // Item data holds the offset in minutes, the same number TIME_OFFSET stores: -270 is
    // UTC-04:30, 840 is UTC+14:00.
    QCOMPARE(m_dt->m_cboTimeZone->itemData(9).toInt(), -270);
    QCOMPARE(m_dt->m_cboTimeZone->itemText(36), QStringLiteral("UTC+12:45"));
    QCOMPARE(m_dt->m_cboTimeZone->itemData(38).toInt(), 840);
    QCOMPARE(Items(m_dt->m_cboEndMonth).join(QLatin1Char(' ')),
             QStringLiteral("Jan. Feb. Mar. Apr. May. Jun. Jul. Aug. Sep. Oct. Nov. Dec."));
    QCOMPARE(Items(m_dt->m_cboStartWeek), (QStringList{"1st", "2nd", "3rd", "4th", "5th"}));
    QCOMPARE(Items(m_dt->m_cboEndWeekday), (QStringList{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
    // One item per hour, 0 to 23, each being the number followed by the "o'clock" word.
    QCOMPARE(m_dt->m_cboStartHour->count(), 24);
    QCOMPARE(m_dt->m_cboStartHour->itemText(23), QStringLiteral("23 o'clock"));

    // The save writes the defaults in rule form MM.WW.DD.HH (month, week, weekday, hour), with the
    // first item of every list giving 01.01.00.00.
    const QList<QByteArray> saved = m_fx.SavedSection("SYSTEM");
    QCOMPARE(saved.mid(0, 5), (QList<QByteArray>{"GPSTIMESYNC=1", "TIME_OFFSET=0", "DST_ENABLE=0",
                                                 "DST_START=01.01.00.00", "DST_END=01.01.00.00"}));
}

void TestPageSystem::timeOffsets_data()
{
    // Offsets are minutes east of UTC. Each row gives the stored text, the zone text shown after
    // the load, and the value a save writes back.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("saved");
    // clang-format off
    QTest::newRow("-300") << QByteArray("-300") << "UTC-05:00" << QByteArray("-300");
    QTest::newRow("345") << QByteArray("345") << "UTC+05:45" << QByteArray("345");
    QTest::newRow("840") << QByteArray("840") << "UTC+14:00" << QByteArray("840");
    QTest::newRow("-570") << QByteArray("-570") << "UTC-09:30" << QByteArray("-570");
    // An offset that no item carries selects the first zone, and the save writes that zone.
    QTest::newRow("525 in no item") << QByteArray("525") << "UTC-12:00" << QByteArray("-720");
    // The number parser accepts a leading plus sign and the save drops it: 330 is UTC+05:30.
    QTest::newRow("+330 read as 330") << QByteArray("+330") << "UTC+05:30" << QByteArray("330");
    // clang-format on
}

void TestPageSystem::timeOffsets()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);
    // Only TIME_OFFSET is loaded, so every other SYSTEM key takes its default.
    m_fx.Load("[SYSTEM]\r\nTIME_OFFSET=" + stored + "\r\n");
    QCOMPARE(m_dt->m_cboTimeZone->currentText(), shown);
    QCOMPARE(m_fx.SavedValue("SYSTEM", "TIME_OFFSET"), saved);
}

void TestPageSystem::ruleTexts_data()
{
    // Each row passes one stored rule to both DST_START and DST_END. The rule is MM.WW.DD.HH:
    // month 1 to 12, week of the month 1 to 5, weekday 0 for Sunday to 6 for Saturday, hour 0 to
    // 23.
    QTest::addColumn<QByteArray>("enable");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("saved");
    // clang-format off
    QTest::newRow("03.05.00.02") << QByteArray("1") << QByteArray("03.05.00.02") << "Mar. 5th Sun 2 o'clock" << QByteArray("03.05.00.02");
    // With DST off the rows still show and save the stored rule; only their enabling follows the
    // check.
    QTest::newRow("10.05.00.03 while off") << QByteArray("0") << QByteArray("10.05.00.03") << "Oct. 5th Sun 3 o'clock" << QByteArray("10.05.00.03");
    QTest::newRow("12.04.06.23") << QByteArray("1") << QByteArray("12.04.06.23") << "Dec. 4th Sat 23 o'clock" << QByteArray("12.04.06.23");
    // An empty rule and a month out of range both fall back to the first item of every list.
    QTest::newRow("empty") << QByteArray("1") << QByteArray("") << "Jan. 1st Sun 0 o'clock" << QByteArray("01.01.00.00");
    QTest::newRow("month 13") << QByteArray("1") << QByteArray("13.01.00.00") << "Jan. 1st Sun 0 o'clock" << QByteArray("01.01.00.00");
    // Cut at fixed places: "3." month 3, ".0" no digits, "2" weekday 2, ".2" no digits.
    QTest::newRow("3.5.0.2") << QByteArray("1") << QByteArray("3.5.0.2") << "Mar. 1st Tue 0 o'clock" << QByteArray("03.01.02.00");
    // No field holds digits, so every list falls back to its first item.
    QTest::newRow("a.b") << QByteArray("1") << QByteArray("a.b") << "Jan. 1st Sun 0 o'clock" << QByteArray("01.01.00.00");
    // Only the last two characters are read as the hour: "1719" gives 19.
    QTest::newRow("hour from the last two") << QByteArray("1") << QByteArray("07.02.01.1719") << "Jul. 2nd Mon 19 o'clock" << QByteArray("07.02.01.19");
    // clang-format on
}

void TestPageSystem::ruleTexts()
{
    QFETCH(QByteArray, enable);
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);
    m_fx.Load("[SYSTEM]\r\nDST_ENABLE=" + enable + "\r\nDST_START=" + stored + "\r\nDST_END=" + stored + "\r\n");
    QCOMPARE(RowText(m_dt->m_cboStartMonth, m_dt->m_cboStartWeek, m_dt->m_cboStartWeekday, m_dt->m_cboStartHour),
             shown);
    QCOMPARE(RowText(m_dt->m_cboEndMonth, m_dt->m_cboEndWeek, m_dt->m_cboEndWeekday, m_dt->m_cboEndHour), shown);
    // Only the end hour list is checked for enabling here; dstCheckEnablesRows counts all eight.
    QCOMPARE(m_dt->m_cboEndHour->isEnabled(), enable == "1");
    QCOMPARE(m_fx.SavedValue("SYSTEM", "DST_START"), saved);
    QCOMPARE(m_fx.SavedValue("SYSTEM", "DST_END"), saved);
}

void TestPageSystem::dstCheckEnablesRows()
{
    // No file is loaded, so the page starts from its initial state, in which the count below shows
    // all eight lists disabled.
    const QList<QComboBox*> rows{m_dt->m_cboStartMonth, m_dt->m_cboStartWeek, m_dt->m_cboStartWeekday,
                                 m_dt->m_cboStartHour,  m_dt->m_cboEndMonth,  m_dt->m_cboEndWeek,
                                 m_dt->m_cboEndWeekday, m_dt->m_cboEndHour};
    auto enabledCount = [&] {
        int n = 0;
        for (QComboBox* list : rows)
            n += list->isEnabled() ? 1 : 0;
        return n;
    };
    QCOMPARE(enabledCount(), 0);
    // The DST check alone switches all eight lists. The zone list and time sync stay enabled in
    // both states.
    Click(m_dt->m_chkDst);
    QCOMPARE(enabledCount(), 8);
    Choose(m_dt->m_cboStartMonth, 4);
    Choose(m_dt->m_cboEndWeekday, 6);
    // Choices made while the lists were enabled survive the uncheck. The save still writes them
    // beside DST_ENABLE=0, as the 04 in the start month and the 06 in the end weekday show.
    Click(m_dt->m_chkDst);
    QCOMPARE(enabledCount(), 0);
    QVERIFY(m_dt->m_cboTimeZone->isEnabled());
    QVERIFY(m_dt->m_chkTimeSync->isEnabled());
    QCOMPARE(m_fx.SavedValue("SYSTEM", "DST_ENABLE"), QByteArray("0"));
    QCOMPARE(m_fx.SavedValue("SYSTEM", "DST_START"), QByteArray("04.01.00.00"));
    QCOMPARE(m_fx.SavedValue("SYSTEM", "DST_END"), QByteArray("01.01.06.00"));
}

void TestPageSystem::retrieveFromZone_data()
{
    // Offsets are each zone's standard offset in minutes. In the rules a week of 5 means the last
    // such weekday of the month: in October 2026 the last Sunday, the 25th, is only the fourth
    // Sunday, yet Berlin's end rule says 05.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("year");
    QTest::addColumn<QByteArray>("offset");
    QTest::addColumn<QByteArray>("dst");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("end");
    // Expected rules as the zone database gives them: wall time just before each change.
    // clang-format off
    QTest::newRow("New York") << QByteArray("America/New_York") << 2026 << QByteArray("-300") << QByteArray("1") << QByteArray("03.02.00.02") << QByteArray("11.01.00.02");
    QTest::newRow("Berlin") << QByteArray("Europe/Berlin") << 2026 << QByteArray("60") << QByteArray("1") << QByteArray("03.05.00.02") << QByteArray("10.05.00.03");
    // Starts in October, ends in April of the next year.
    QTest::newRow("Sydney") << QByteArray("Australia/Sydney") << 2026 << QByteArray("600") << QByteArray("1") << QByteArray("10.01.00.02") << QByteArray("04.01.00.03");
    // Changes at midnight (Saturday 24:00): Sunday, 0 o'clock.
    QTest::newRow("Santiago") << QByteArray("America/Santiago") << 2026 << QByteArray("-240") << QByteArray("1") << QByteArray("09.01.00.00") << QByteArray("04.01.00.00");
    // Winter time kept as the "daylight" part in the zone database: still GMT with summer time.
    QTest::newRow("Dublin") << QByteArray("Europe/Dublin") << 2026 << QByteArray("0") << QByteArray("1") << QByteArray("03.05.00.01") << QByteArray("10.05.00.02");
    // Zones that had daylight saving only in the past: the rows keep what they showed.
    QTest::newRow("Kolkata") << QByteArray("Asia/Kolkata") << 2026 << QByteArray("330") << QByteArray("0") << QByteArray("06.03.04.05") << QByteArray("07.04.05.06");
    QTest::newRow("Phoenix") << QByteArray("America/Phoenix") << 2027 << QByteArray("-420") << QByteArray("0") << QByteArray("06.03.04.05") << QByteArray("07.04.05.06");
    QTest::newRow("Kathmandu") << QByteArray("Asia/Kathmandu") << 2026 << QByteArray("345") << QByteArray("0") << QByteArray("06.03.04.05") << QByteArray("07.04.05.06");
    // clang-format on
}

void TestPageSystem::retrieveFromZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(int, year);
    QFETCH(QByteArray, offset);
    QFETCH(QByteArray, dst);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, end);
    // The zone must exist in the system's zone database; the failure message names the zone that
    // is missing.
    const QTimeZone tz(zone);
    QVERIFY2(tz.isValid(), zone.constData());
    // The load sets offset -720 and a DST rule that none of these zones produces. That makes it
    // visible when a zone without daylight saving leaves the rows as loaded while the offset and
    // DST_ENABLE change.
    m_fx.Load("[SYSTEM]\r\nTIME_OFFSET=-720\r\nDST_ENABLE=1\r\nDST_START=06.03.04.05\r\nDST_END=07.04.05.06\r\n");
    // The date fixes the year whose transitions are read. Noon on 1 July lies inside daylight time
    // in the northern zones and outside it in the southern ones.
    m_dt->RetrieveFromZone(tz, QDateTime(QDate(year, 7, 1), QTime(12, 0)));
    QCOMPARE(m_dt->m_cboEndHour->isEnabled(), dst == "1");
    const QList<QByteArray> saved = m_fx.SavedSection("SYSTEM");
    // Entries 1 to 4 are TIME_OFFSET through DST_END; entry 0, GPSTIMESYNC, is left out of this
    // comparison.
    QCOMPARE(saved.mid(1, 4),
             (QList<QByteArray>{"TIME_OFFSET=" + offset, "DST_ENABLE=" + dst, "DST_START=" + start, "DST_END=" + end}));
    // The same result in another month of the year.
    m_dt->RetrieveFromZone(tz, QDateTime(QDate(year, 1, 2), QTime(0, 30)));
    // The whole section, GPSTIMESYNC included, must match the first result. The January date, in
    // the other season, therefore changes neither the standard offset nor the rules.
    QCOMPARE(m_fx.SavedSection("SYSTEM"), saved);
}

void TestPageSystem::retrieveButtonUsesComputerZone()
{
    const QByteArray oldTz = qgetenv("TZ");
    // The button reads the computer's zone, set here through TZ, and the current time from the
    // clock that platform::SetClock replaces and cleanup resets.
    qputenv("TZ", "America/New_York");
    platform::SetClock([] { return QDateTime(QDate(2027, 5, 4), QTime(10, 0)); });
    Click(m_dt->m_btnRetrieve);
    // TZ is put back right after the click, before any check that could end the test early, so
    // later tests see the zone they started with.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    QVERIFY(m_dt->m_chkDst->isChecked());
    QVERIFY(m_dt->m_cboStartMonth->isEnabled());
    // New York's standard offset, -300 minutes, is shown even though 4 May 2027 falls in daylight
    // time.
    QCOMPARE(m_dt->m_cboTimeZone->currentText(), QStringLiteral("UTC-05:00"));
    // 2027: 14 March and 7 November.
    QCOMPARE(RowText(m_dt->m_cboStartMonth, m_dt->m_cboStartWeek, m_dt->m_cboStartWeekday, m_dt->m_cboStartHour),
             QStringLiteral("Mar. 2nd Sun 2 o'clock"));
    QCOMPARE(RowText(m_dt->m_cboEndMonth, m_dt->m_cboEndWeek, m_dt->m_cboEndWeekday, m_dt->m_cboEndHour),
             QStringLiteral("Nov. 1st Sun 2 o'clock"));
}

void TestPageSystem::serviceDefaultsWithoutKeys()
{
    // The first load sets every key away from its default. The second file holds only a RECORD
    // section, so what shows afterwards are the page's defaults, not leftovers from the first
    // file.
    m_fx.Load(
        "[DEVICE]\r\nSPEED_UNIT=1\r\nVOICE_TYPE=4\r\nSPEAKER_VOLUME=0\r\nBT_PANIC_DEVICE=0\r\nBT_BUTTON_FUNC=0\r\n"
        "EMERGENCY_BUTTON_FUNC=1\r\n[SYSTEM]\r\nAUTOFORMAT=1\r\n[EVENT]\r\nSYSTEMWARNING_ENABLE=0\r\n"
        "SYSTEMWARNING_SOURCE=60\r\nSYSTEMWARNING_SOUND=0\r\nSYSTEMWARNING_LED=0\r\n");
    m_fx.Load(";Configuration Tool\r\n[RECORD]\r\nRECORDMODE=1\r\n");

    CDlgSetSystemService* s = m_svc;
    QCOMPARE(s->m_cboSpeedSource->currentText(), QStringLiteral("GPS"));
    QCOMPARE(s->m_cboSpeedUnit->currentText(), QStringLiteral("km/h"));
    QCOMPARE(s->m_cboVoiceType->currentText(), QStringLiteral("Beep"));
    QCOMPARE(s->m_cboSpeakerVolume->currentText(), QStringLiteral("Middle"));
    QCOMPARE(s->m_cboBtPanic->currentText(), QStringLiteral("Flic"));
    // The network page, loaded next with its Enable off, forces both functions to "Panic Button".
    QCOMPARE(s->m_cboBtButtonFunc->currentText(), QStringLiteral("Panic Button"));
    QCOMPARE(s->m_cboButtonFunc->currentText(), QStringLiteral("Panic Button"));
    QVERIFY(!s->m_cboBtButtonFunc->isEnabled() && !s->m_cboButtonFunc->isEnabled());
    QVERIFY(!s->m_chkAutoFormat->isChecked());
    QVERIFY(s->m_chkWarningUse->isChecked());
    // Of the five warning sources only SD is on by default.
    QVERIFY(s->m_chkSourceSd->isChecked());
    for (QCheckBox* c : {s->m_chkSourceTemp, s->m_chkSourceVideoLoss, s->m_chkSourceAux, s->m_chkSourceEmmc})
        QVERIFY(!c->isChecked());
    // The speaker check is enabled because the default volume, Middle, is not Off.
    QVERIFY(s->m_chkWarningSpeaker->isChecked() && s->m_chkWarningSpeaker->isEnabled());
    QVERIFY(s->m_chkWarningLed->isChecked() && s->m_chkWarningLed->isEnabled());
    QVERIFY(!s->m_chkVehicleNo->isChecked());
    // The vehicle-number edit is disabled while its check is off; the driver-ID edit has no such
    // check and is enabled.
    QVERIFY(!s->m_edtVehicleNo->isEnabled());
    QVERIFY(s->m_edtDriverId->isEnabled());
    // Both accessors return list positions: volume 2 is Middle, unit 0 is km/h.
    QCOMPARE(s->SpeakerVolume(), 2);
    QCOMPARE(s->SpeedUnit(), 0);

    // The lists.
    QCOMPARE(Items(s->m_cboSpeedUnit), (QStringList{"km/h", "mi/h"}));
    QCOMPARE(Items(s->m_cboSpeakerVolume), (QStringList{"Off", "Low", "Middle", "High"}));
    QCOMPARE(Items(s->m_cboVoiceType), (QStringList{"Beep", "Voice1", "Voice2", "Dutch", "Spanish"}));
    // Item data carries the stored code, which for Dutch is 4 rather than its position 3. A stored
    // 3 therefore matches no item (see storedValuesNoItemCarries).
    QCOMPARE(s->m_cboVoiceType->itemData(3).toInt(), 4);
    QCOMPARE(Items(s->m_cboBtPanic), (QStringList{"None", "Flic"}));
    QCOMPARE(Items(s->m_cboButtonFunc), (QStringList{"Emergency Call", "Panic Button"}));
    QCOMPARE(Items(s->m_cboBtButtonFunc), (QStringList{"Emergency Call", "Panic Button"}));
    // Both edits report a limit of 20; text read from a file can show longer, as userFileRead does
    // with 127 bytes.
    QCOMPARE(s->m_edtVehicleNo->LimitText(), 20);
    QCOMPARE(s->m_edtDriverId->LimitText(), 20);

    // The network page's load (Enable off) then forces both functions to "Panic Button".
    s->UpdateButtonFunctions();
    QCOMPARE(s->m_cboBtButtonFunc->currentText(), QStringLiteral("Panic Button"));
    QCOMPARE(s->m_cboButtonFunc->currentText(), QStringLiteral("Panic Button"));
    QVERIFY(!s->m_cboBtButtonFunc->isEnabled());
    QVERIFY(!s->m_cboButtonFunc->isEnabled());
}

void TestPageSystem::saveWritesEveryKeyInOrder()
{
    // Every key the date/time and service pages write, each set away from its default, plus MODEL,
    // which this page writes as 1000 whatever was loaded.
    m_fx.Load("[DEVICE]\r\nPOWERTYPE=6\r\nPOWEROFFDELAY=3600\r\nSPEED_SOURCE=1\r\nSPEED_UNIT=1\r\nVOICE_TYPE=5\r\n"
              "SPEAKER_VOLUME=3\r\nBT_PANIC_DEVICE=0\r\nBT_BUTTON_FUNC=0\r\nEMERGENCY_BUTTON_FUNC=1\r\n"
              "[SYSTEM]\r\nGPSTIMESYNC=0\r\nTIME_OFFSET=330\r\nDST_ENABLE=1\r\nDST_START=03.05.00.02\r\n"
              "DST_END=10.05.00.03\r\nAUTOFORMAT=1\r\nBAT_PROTECT_OFF_VOLT=12500\r\nMODEL=42\r\n"
              "[EVENT]\r\nSYSTEMWARNING_ENABLE=1\r\nSYSTEMWARNING_SOURCE=22\r\nSYSTEMWARNING_SOUND=0\r\n"
              "SYSTEMWARNING_LED=1\r\n");
    // A few changes as a user makes them.
    m_fx.Dlg()->m_pageSystem.m_tab->setCurrentIndex(1);
    Choose(m_svc->m_cboVoiceType, 2);
    // The loaded 22 is SD 2 plus Temperature and Aux, 20 together; checking EMMC adds 32, which
    // gives the saved 54.
    Click(m_svc->m_chkSourceEmmc);
    // SYSTEMWARNING_SOUND was loaded as 0, so this click turns it on and the save writes 1.
    Click(m_svc->m_chkWarningSpeaker);
    // GPSTIMESYNC was loaded as 0; the click makes the save write 1.
    Click(m_dt->m_chkTimeSync);

    const QByteArray saved = m_fx.Saved();
    // The SYSTEM section holds exactly these eight keys, in this order.
    QCOMPARE(SectionLines(saved, "SYSTEM"),
             (QList<QByteArray>{"GPSTIMESYNC=1", "TIME_OFFSET=330", "DST_ENABLE=1", "DST_START=03.05.00.02",
                                "DST_END=10.05.00.03", "AUTOFORMAT=1", "BAT_PROTECT_OFF_VOLT=12500", "MODEL=1000"}));
    // Only the last eight DEVICE lines come from this page; earlier DEVICE lines, such as
    // POWERTYPE, are written by other code. SOUND_TYPE is not in the file but follows from the
    // volume. BT_BUTTON_FUNC turns from 0 to 1 because the network page is off.
    QCOMPARE(LastLines(SectionLines(saved, "DEVICE"), 8),
             (QList<QByteArray>{"SPEED_SOURCE=1", "SPEED_UNIT=1", "VOICE_TYPE=2", "SPEAKER_VOLUME=3", "SOUND_TYPE=3",
                                "BT_PANIC_DEVICE=0", "BT_BUTTON_FUNC=1", "EMERGENCY_BUTTON_FUNC=1"}));
    QCOMPARE(LastLines(SectionLines(saved, "EVENT"), 4),
             (QList<QByteArray>{"SYSTEMWARNING_ENABLE=1", "SYSTEMWARNING_SOURCE=54", "SYSTEMWARNING_SOUND=1",
                                "SYSTEMWARNING_LED=1"}));

    // The saved file opens to the same page.
    m_fx.SaveAndReopen();
    // Comparing from the first line end onward leaves the file's first line out; everything after
    // it must match byte for byte after the reopen and resave.
    QCOMPARE(m_fx.Saved().mid(m_fx.Saved().indexOf("\r\n")), saved.mid(saved.indexOf("\r\n")));
    // PULSE survives the reopen because the file's POWERTYPE=6 offers it.
    QCOMPARE(m_svc->m_cboSpeedSource->currentText(), QStringLiteral("PULSE"));
    QCOMPARE(m_svc->m_cboSpeedUnit->currentText(), QStringLiteral("mi/h"));
    QCOMPARE(m_dt->m_cboTimeZone->currentText(), QStringLiteral("UTC+05:30"));
}

void TestPageSystem::speedSourcesFollowDevicePowerType_data()
{
    // Power types are the values the device page's list carries; only 6 adds PULSE to GPS.
    QTest::addColumn<int>("powerType");
    QTest::addColumn<QStringList>("sources");
    // clang-format off
    QTest::newRow("Cig-PWR") << 0 << QStringList{"GPS"};
    QTest::newRow("3Wire-PWR") << 7 << QStringList{"GPS"};
    QTest::newRow("OBD-PWR") << 5 << QStringList{"GPS"};
    QTest::newRow("OBDll-Data") << 6 << QStringList{"GPS", "PULSE"};
    // clang-format on
}

void TestPageSystem::speedSourcesFollowDevicePowerType()
{
    QFETCH(int, powerType);
    QFETCH(QStringList, sources);
    CDlgSetDevice& device = m_fx.Dlg()->m_pageDevice;
    // Through the device page's load...
    m_fx.Load("[DEVICE]\r\nPOWERTYPE=" + QByteArray::number(powerType) + "\r\nSPEED_SOURCE=1\r\n");
    QCOMPARE(Items(m_svc->m_cboSpeedSource), sources);
    QCOMPARE(m_svc->m_cboSpeedSource->currentText(), sources.last());
    QCOMPARE(m_fx.SavedValue("DEVICE", "SPEED_SOURCE"), QByteArray::number(sources.size() - 1));
    // ...and through its power-type list.
    m_fx.Load("[DEVICE]\r\nPOWERTYPE=" + QByteArray(powerType == 6 ? "5" : "6") + "\r\n");
    Choose(device.m_cboPowerType, powerType);
    QCOMPARE(Items(m_svc->m_cboSpeedSource), sources);
}

void TestPageSystem::speedSourceKeptOnlyWithPulse()
{
    CDlgSetDevice& device = m_fx.Dlg()->m_pageDevice;
    m_fx.Load("[DEVICE]\r\nPOWERTYPE=6\r\nSPEED_SOURCE=1\r\n");
    QCOMPARE(m_svc->m_cboSpeedSource->currentText(), QStringLiteral("PULSE"));
    // A type without PULSE drops that item and the selection falls to GPS.
    Choose(device.m_cboPowerType, 5);
    QCOMPARE(Items(m_svc->m_cboSpeedSource), QStringList{"GPS"});
    QCOMPARE(m_svc->m_cboSpeedSource->currentText(), QStringLiteral("GPS"));
    // Coming back offers PULSE again, but the earlier choice is not restored: GPS stays selected.
    Choose(device.m_cboPowerType, 6);
    QCOMPARE(Items(m_svc->m_cboSpeedSource), (QStringList{"GPS", "PULSE"}));
    QCOMPARE(m_svc->m_cboSpeedSource->currentText(), QStringLiteral("GPS"));
    // A source chosen with "OBDll-Data" stays through a rebuild for the same type.
    Choose(m_svc->m_cboSpeedSource, 1);
    Choose(device.m_cboPowerType, 6);
    QCOMPARE(m_svc->m_cboSpeedSource->currentText(), QStringLiteral("PULSE"));
    // The save writes the kept choice; PULSE is item 1.
    QCOMPARE(m_fx.SavedValue("DEVICE", "SPEED_SOURCE"), QByteArray("1"));
}

void TestPageSystem::warningSources_data()
{
    // SYSTEMWARNING_SOURCE is a bit set. From these rows and the other tests, SD is 2, Video Loss
    // 8 and EMMC 32, with Temperature and Aux together 20; all five make 62.
    QTest::addColumn<int>("stored");
    QTest::addColumn<QList<bool>>("checked");  // SD, Temperature, Video Loss, Aux, EMMC
    QTest::addColumn<int>("saved");
    // clang-format off
    QTest::newRow("62 all") << 62 << QList<bool>{true, true, true, true, true} << 62;
    // The value 1 matches no source, so it is dropped and 0 is saved.
    QTest::newRow("1 none") << 1 << QList<bool>{false, false, false, false, false} << 0;
    QTest::newRow("2 SD") << 2 << QList<bool>{true, false, false, false, false} << 2;
    QTest::newRow("20 Temperature, Aux") << 20 << QList<bool>{false, true, false, true, false} << 20;
    // -1 has every bit set; only the five source bits survive the save, which gives 62.
    QTest::newRow("-1 all bits") << -1 << QList<bool>{true, true, true, true, true} << 62;
    // clang-format on
}

void TestPageSystem::warningSources()
{
    QFETCH(int, stored);
    QFETCH(QList<bool>, checked);
    QFETCH(int, saved);
    m_fx.Load("[EVENT]\r\nSYSTEMWARNING_SOURCE=" + QByteArray::number(stored) + "\r\n");
    const QList<QCheckBox*> checks{m_svc->m_chkSourceSd, m_svc->m_chkSourceTemp, m_svc->m_chkSourceVideoLoss,
                                   m_svc->m_chkSourceAux, m_svc->m_chkSourceEmmc};
    for (int i = 0; i < checks.size(); ++i)
        QCOMPARE(checks[i]->isChecked(), checked[i]);
    QCOMPARE(m_fx.SavedValue("EVENT", "SYSTEMWARNING_SOURCE"), QByteArray::number(saved));
}

void TestPageSystem::warningUseAndSpeakerVolumeEnabling_data()
{
    // Each volume is tried both from the file and by choice. SOUND_TYPE is 0 for Off and 3 for any
    // other volume.
    QTest::addColumn<bool>("byLoad");  // the volume comes from the file, else the user chooses it
    QTest::addColumn<int>("volume");
    QTest::addColumn<QByteArray>("soundType");
    for (bool byLoad : {true, false}) {
        const char* how = byLoad ? "loaded" : "chosen";
        // clang-format off
        QTest::addRow("%s Off", how) << byLoad << 0 << QByteArray("0");
        QTest::addRow("%s Low", how) << byLoad << 1 << QByteArray("3");
        QTest::addRow("%s Middle", how) << byLoad << 2 << QByteArray("3");
        QTest::addRow("%s High", how) << byLoad << 3 << QByteArray("3");
        // clang-format on
    }
}

void TestPageSystem::warningUseAndSpeakerVolumeEnabling()
{
    QFETCH(bool, byLoad);
    QFETCH(int, volume);
    QFETCH(QByteArray, soundType);
    // For a chosen volume the file loads Middle (2), so choosing Low, High or Off is a real
    // change. The sources value 42 is SD 2, Video Loss 8 and EMMC 32.
    m_fx.Load("[DEVICE]\r\nSPEAKER_VOLUME=" + QByteArray::number(byLoad ? volume : 2)
              + "\r\n[EVENT]\r\nSYSTEMWARNING_SOURCE=42\r\n");
    if (!byLoad)
        Choose(m_svc->m_cboSpeakerVolume, volume);
    CDlgSetSystemService* s = m_svc;
    const QList<QCheckBox*> block{s->m_chkSourceSd,  s->m_chkSourceTemp, s->m_chkSourceVideoLoss,
                                  s->m_chkSourceAux, s->m_chkSourceEmmc, s->m_chkWarningLed};
    // Only the speaker check depends on the volume; the five sources and the LED stay enabled at
    // any volume.
    const bool sound = volume != 0;
    for (QCheckBox* c : block)
        QVERIFY(c->isEnabled());
    QCOMPARE(s->m_chkWarningSpeaker->isEnabled(), sound);
    QCOMPARE(s->SpeakerVolume(), volume);
    QCOMPARE(m_fx.SavedValue("DEVICE", "SOUND_TYPE"), soundType);

    // Use off: the whole block is disabled, its states kept and saved.
    Click(s->m_chkWarningUse);
    for (QCheckBox* c : block)
        QVERIFY(!c->isEnabled());
    QVERIFY(!s->m_chkWarningSpeaker->isEnabled());
    QCOMPARE(m_fx.SavedValue("EVENT", "SYSTEMWARNING_ENABLE"), QByteArray("0"));
    QCOMPARE(m_fx.SavedValue("EVENT", "SYSTEMWARNING_SOURCE"), QByteArray("42"));
    // SOUND and LED save 1 because both were on by default, the file did not set them, and
    // unchecking Use keeps their states.
    QCOMPARE(m_fx.SavedValue("EVENT", "SYSTEMWARNING_SOUND"), QByteArray("1"));
    QCOMPARE(m_fx.SavedValue("EVENT", "SYSTEMWARNING_LED"), QByteArray("1"));
    // Turning Use back on re-enables the speaker check only when the volume is not Off.
    Click(s->m_chkWarningUse);
    QCOMPARE(s->m_chkWarningSpeaker->isEnabled(), sound);
    QVERIFY(s->m_chkWarningLed->isEnabled());
}

void TestPageSystem::speedUnitReachesEventPages_data()
{
    // Edition 5 has the speed page that follows the unit; in edition 0 that page keeps unit 0.
    QTest::addColumn<int>("vender");
    // clang-format off
    QTest::newRow("edition 0") << 0;
    QTest::newRow("edition 5, with the speed page") << 5;
    // clang-format on
}

void TestPageSystem::speedUnitReachesEventPages()
{
    QFETCH(int, vender);
    // Restart builds a new window for the edition, so the page pointers taken in init no longer
    // apply and are fetched again from the new window.
    QVERIFY(m_fx.Restart(vender));
    CDlgSetSystemService* s = &m_fx.Dlg()->m_pageSystem.m_pageService;
    CDlgSetEvent& event = m_fx.Dlg()->m_pageEvent;
    const bool speedPage = vender == 5;
    // The unit as each event page holds it, in the order Etc, ADAS, DSM, speed.
    auto units = [&] {
        return QList<int>{event.m_pageEtc.SpeedUnit(), event.m_pageAdas.m_nSpeedUnit, event.m_pageDsm.m_nSpeedUnit,
                          event.m_pageSpeed.SpeedUnit()};
    };
    // Right after the load of a file in mi/h...
    m_fx.Load("[DEVICE]\r\nSPEED_UNIT=1\r\n[EVENT]\r\nSPEED_OVER_VALUE=100\r\n");
    QCOMPARE(units(), (QList<int>{1, 1, 1, speedPage ? 1 : 0}));
    // SPEED_OVER_VALUE is stored in km/h; 100 shows as 62 in mi/h.
    QCOMPARE(event.m_pageEtc.m_edtSpeedLimit->text(), QStringLiteral("62"));
    // ...and on the user's choice.
    Choose(s->m_cboSpeedUnit, 0);
    // Back in km/h every page reads 0, the speed page included, and the edit shows the stored 100
    // again.
    QCOMPARE(units(), (QList<int>{0, 0, 0, 0}));
    QCOMPARE(event.m_pageEtc.m_edtSpeedLimit->text(), QStringLiteral("100"));
    Choose(s->m_cboSpeedUnit, 1);
    QCOMPARE(units(), (QList<int>{1, 1, 1, speedPage ? 1 : 0}));
    QCOMPARE(m_fx.SavedValue("DEVICE", "SPEED_UNIT"), QByteArray("1"));
}

void TestPageSystem::untouchedValuesSaveAsLoaded_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("stored");
    // Each row gives a key stored in metric units in a file with SPEED_UNIT=1, the text its edit
    // shows, and the value a save writes.
    QTest::addColumn<QString>("shown");  // in mi/h, in, yd
    QTest::addColumn<int>("saved");      // in km/h, cm, m
    // clang-format off
    QTest::newRow("misc speed over") << QByteArray("EVENT") << QByteArray("SPEED_OVER_VALUE") << 125 << "78" << 125;
    QTest::newRow("road return speed") << QByteArray("EVENT") << QByteArray("ROAD_RETURN_SPEED") << 65 << "40" << 65;
    QTest::newRow("reverse warning speed") << QByteArray("EVENT") << QByteArray("REVERSE_WARNING_SPEED") << 1 << "1" << 1;
    QTest::newRow("LDW speed") << QByteArray("ADAS") << QByteArray("ADAS_LDW_SPEED") << 70 << "43" << 70;
    // 90 is beyond what the load accepts for this key, so 70 is kept, shown as 43 mi/h and saved.
    QTest::newRow("HMW speed 90, clamped by the load") << QByteArray("ADAS") << QByteArray("ADAS_HMW_SPEED") << 90 << "43" << 70;
    QTest::newRow("HMW speed 3 160") << QByteArray("ADAS") << QByteArray("ADAS_HMW_SPEED3") << 160 << "99" << 160;
    // Camera height is a length, not a speed: 1000 cm shows as 393 in.
    QTest::newRow("camera height 1000") << QByteArray("ADAS") << QByteArray("ADAS_CAM_HEIGHT") << 1000 << "393" << 1000;
    QTest::newRow("DSM maximum speed") << QByteArray("DSM") << QByteArray("DSM_SPEED_MAX") << 120 << "75" << 120;
    QTest::newRow("DSM calibration speed") << QByteArray("DSM") << QByteArray("DSM_AUTO_CALIBRATION_SPEED") << 20 << "12" << 20;
    // clang-format on
}

// A file in mi/h opened and saved without edits keeps its values, and so does a switch of units and back.
void TestPageSystem::untouchedValuesSaveAsLoaded()
{
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, saved);
    QVERIFY(m_fx.Restart(5));  // with the speed page
    CDlgSetSystemService* s = &m_fx.Dlg()->m_pageSystem.m_pageService;
    const CDlgSetEvent& event = m_fx.Dlg()->m_pageEvent;
    const CDlgSetEventSpeed& speed = event.m_pageSpeed;
    // Maps each key to the edit that shows it; the keys are spread over the Etc, speed, ADAS and
    // DSM pages.
    const QHash<QByteArray, QLineEdit*> edits = {
        {"SPEED_OVER_VALUE", event.m_pageEtc.m_edtSpeedLimit},
        {"ROAD_RETURN_SPEED", speed.m_edtToGeneralRoadSpeed},
        {"REVERSE_WARNING_SPEED", speed.m_edtWarningSpeed},
        {"ADAS_LDW_SPEED", event.m_pageAdas.m_Rows[CDlgSetEventAdas::LDW].m_edtSpeed},
        {"ADAS_HMW_SPEED", event.m_pageAdas.m_Rows[CDlgSetEventAdas::HMW].m_edtSpeed},
        {"ADAS_HMW_SPEED3", event.m_pageAdas.m_edtHmwSpeed3},
        {"ADAS_CAM_HEIGHT", event.m_pageAdas.m_edtCamHeight},
        {"DSM_SPEED_MAX", event.m_pageDsm.m_edtSpeedMax},
        {"DSM_AUTO_CALIBRATION_SPEED", event.m_pageDsm.m_edtCalibrationSpeed},
    };
    QLineEdit* edit = edits.value(key);
    // A key missing from the map fails the row here, rather than failing later on a null edit.
    QVERIFY(edit);

    m_fx.Load("[DEVICE]\r\nSPEED_UNIT=1\r\n[" + section + "]\r\n" + key + '=' + QByteArray::number(stored) + "\r\n");
    QCOMPARE(edit->text(), shown);
    QCOMPARE(m_fx.SavedValue(section, key), QByteArray::number(saved));

    // In km/h the edit shows the stored number itself. Back in mi/h it must show the same rounded
    // text and still save the stored value, not one computed back from the text; 78 mi/h converts
    // back to about 125.5 km/h, not 125.
    Choose(s->m_cboSpeedUnit, 0);
    QCOMPARE(edit->text(), QString::number(saved));
    QCOMPARE(m_fx.SavedValue(section, key), QByteArray::number(saved));
    Choose(s->m_cboSpeedUnit, 1);
    QCOMPARE(edit->text(), shown);
    QCOMPARE(m_fx.SavedValue(section, key), QByteArray::number(saved));

    // Reopened, the file shows the same.
    m_fx.SaveAndReopen();
    // After a save and reopen the file still yields the same text and the same saved value.
    QCOMPARE(edit->text(), shown);
    QCOMPARE(m_fx.SavedValue(section, key), QByteArray::number(saved));
}

void TestPageSystem::speakerVolumeAllowsSoundChecks()
{
    CDlgSetEvent& event = m_fx.Dlg()->m_pageEvent;
    const QList<QCheckBox*> sound{event.m_pageGSensor.m_rowEvent.m_chkSound, event.m_pageEtc.m_rowPanic.m_chkSound,
                                  event.m_pageEtc.m_rowSpeedOver.m_chkSound};
    auto enabled = [&] {
        QList<bool> e;
        for (QCheckBox* c : sound)
            e << c->isEnabled();
        return e;
    };
    // The three sound keys are 1 in the file while the volume is Off, so their checks are disabled
    // from the load on.
    m_fx.Load("[DEVICE]\r\nSPEAKER_VOLUME=0\r\n[EVENT]\r\nGSENSOR_SOUND=1\r\nRECBTN_SOUND=1\r\nSPEED_OVER_SOUND=1\r\n");
    QCOMPARE(enabled(), (QList<bool>{false, false, false}));
    // The save before any volume change is kept so that the end of the test can show that enabling
    // and disabling alter no saved line.
    const QByteArray before = m_fx.Saved();
    Choose(m_svc->m_cboSpeakerVolume, 1);
    QCOMPARE(enabled(), (QList<bool>{true, true, true}));
    Choose(m_svc->m_cboSpeakerVolume, 0);
    // Back at Off the checks are disabled again, and the EVENT lines must equal those saved before
    // the changes.
    QCOMPARE(enabled(), (QList<bool>{false, false, false}));
    // Only the enabling changed: the pages save what they saved before.
    QCOMPARE(SectionLines(m_fx.Saved(), "EVENT"), SectionLines(before, "EVENT"));
}

void TestPageSystem::buttonFunctionsWithoutNetwork_data()
{
    // Whatever the panic device and the functions were, the network page's Enable off forces both functions
    // to "Panic Button" and disables them, from the load on and after a change of the panic device.
    QTest::addColumn<int>("panicDevice");
    QTest::addColumn<int>("changed");  // 0 the panic device, 1 the BT button function, 2 the button function
    // clang-format off
    QTest::newRow("None, panic device changed") << 0 << 0;
    QTest::newRow("Flic, panic device changed") << 1 << 0;
    QTest::newRow("Flic, BT button changed") << 1 << 1;
    QTest::newRow("Flic, button changed") << 1 << 2;
    QTest::newRow("None, button changed") << 0 << 2;
    // clang-format on
}

void TestPageSystem::buttonFunctionsWithoutNetwork()
{
    QFETCH(int, panicDevice);
    QFETCH(int, changed);
    // The file holds the other panic device, 1 - panicDevice, so choosing `panicDevice` below is a
    // real change. Both functions are stored as 0, Emergency Call.
    m_fx.Load("[DEVICE]\r\nBT_PANIC_DEVICE=" + QByteArray::number(1 - panicDevice)
              + "\r\nBT_BUTTON_FUNC=0\r\nEMERGENCY_BUTTON_FUNC=0\r\n");
    QVERIFY(!m_fx.Dlg()->m_pageNetwork.IsNetworkEnabled());
    // Right after the load both functions already read 1, Panic Button, because the network page
    // is off.
    QCOMPARE(m_svc->ButtonFunction(0), 1);
    QCOMPARE(m_svc->ButtonFunction(1), 1);
    // In the rows that name a function, that list must already be disabled, so the user has no way
    // to change it; the check takes the place of a choice.
    if (changed == 0)
        Choose(m_svc->m_cboBtPanic, panicDevice);
    else
        QVERIFY(!(changed == 1 ? m_svc->m_cboBtButtonFunc : m_svc->m_cboButtonFunc)->isEnabled());
    QVERIFY(!m_svc->m_cboBtButtonFunc->isEnabled());
    QVERIFY(!m_svc->m_cboButtonFunc->isEnabled());
    QCOMPARE(m_svc->ButtonFunction(0), 1);
    QCOMPARE(m_svc->ButtonFunction(1), 1);
    QCOMPARE(m_fx.SavedValue("DEVICE", "BT_BUTTON_FUNC"), QByteArray("1"));
    QCOMPARE(m_fx.SavedValue("DEVICE", "EMERGENCY_BUTTON_FUNC"), QByteArray("1"));
}

void TestPageSystem::storedValuesNoItemCarries_data()
{
    // Each stored value matches no item, so the load selects the first item and the save writes
    // that item's code. VOICE_TYPE=4 matches Dutch and is saved as it is.
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("saved");
    // clang-format off
    QTest::newRow("voice type 3") << QByteArray("VOICE_TYPE") << QByteArray("3") << QByteArray("0");
    QTest::newRow("voice type 4") << QByteArray("VOICE_TYPE") << QByteArray("4") << QByteArray("4");
    QTest::newRow("volume 7") << QByteArray("SPEAKER_VOLUME") << QByteArray("7") << QByteArray("0");
    QTest::newRow("speed unit 2") << QByteArray("SPEED_UNIT") << QByteArray("2") << QByteArray("0");
    QTest::newRow("panic device 2") << QByteArray("BT_PANIC_DEVICE") << QByteArray("2") << QByteArray("0");
    // POWERTYPE=5, loaded for every row, offers GPS only, so a stored PULSE cannot stay.
    QTest::newRow("speed source 1 without pulse") << QByteArray("SPEED_SOURCE") << QByteArray("1") << QByteArray("0");
    // clang-format on
}

void TestPageSystem::storedValuesNoItemCarries()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, saved);
    m_fx.Load("[DEVICE]\r\nPOWERTYPE=5\r\n" + key + '=' + stored + "\r\n");
    QCOMPARE(m_fx.SavedValue("DEVICE", key), saved);
}

void TestPageSystem::editionVoiceTypes_data()
{
    QTest::addColumn<int>("vender");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("shownFor2");
    // clang-format off
    QTest::newRow("edition 0") << 0 << QStringList{"Beep", "Voice1", "Voice2", "Dutch", "Spanish"} << "Voice2";
    QTest::newRow("edition 25") << 25 << QStringList{"Beep", "Voice1"} << "Beep";
    QTest::newRow("edition 11") << 11 << QStringList{"Beep", "Voice1", "Voice2", "Dutch", "Spanish"} << "Voice2";
    // clang-format on
}

void TestPageSystem::editionVoiceTypes()
{
    QFETCH(int, vender);
    QFETCH(QStringList, items);
    QFETCH(QString, shownFor2);
    // A fresh window per edition; its service page is fetched from it rather than through m_svc.
    QVERIFY(m_fx.Restart(vender));
    CDlgSetSystemService* s = &m_fx.Dlg()->m_pageSystem.m_pageService;
    QCOMPARE(Items(s->m_cboVoiceType), items);
    m_fx.Load("[DEVICE]\r\nVOICE_TYPE=2\r\n");
    QCOMPARE(s->m_cboVoiceType->currentText(), shownFor2);
    QCOMPARE(m_fx.SavedValue("DEVICE", "VOICE_TYPE"), QByteArray(shownFor2 == "Beep" ? "0" : "2"));
}

void TestPageSystem::batteryVoltageFromDevicePage_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("typed");  // typed into the device page's edit, when not empty
    QTest::addColumn<QByteArray>("saved");
    // The SYSTEM key takes its value from the device page's power-off voltage edit. POWERTYPE=5
    // with a delay makes that edit hold the stored value; with Cig-PWR (0) it shows 0 and 0 is
    // saved.
    const QByteArray delayed("[DEVICE]\r\nPOWERTYPE=5\r\nPOWEROFFDELAY=3600\r\n[SYSTEM]\r\nBAT_PROTECT_OFF_VOLT=");
    // clang-format off
    QTest::newRow("12000") << delayed + "12000\r\n" << QString() << QByteArray("12000");
    // A stored value above 50000 is capped at 50000; exactly 50000 is kept.
    QTest::newRow("60000 capped") << delayed + "60000\r\n" << QString() << QByteArray("50000");
    QTest::newRow("50000 kept") << delayed + "50000\r\n" << QString() << QByteArray("50000");
    QTest::newRow("typed 45000") << delayed + "12000\r\n" << QStringLiteral("45000") << QByteArray("45000");
    QTest::newRow("typed 99999 capped") << delayed + "12000\r\n" << QStringLiteral("99999") << QByteArray("50000");
    // Typed text is written as it stands when it is not above 50000, so 900 stays 900.
    QTest::newRow("typed, not yet clamped") << delayed + "12000\r\n" << QStringLiteral("900") << QByteArray("900");
    QTest::newRow("Cig-PWR shows 0") << QByteArray( "[DEVICE]\r\nPOWERTYPE=0\r\n[SYSTEM]\r\nBAT_PROTECT_OFF_VOLT=12000\r\n") << QString() << QByteArray("0");
    // clang-format on
}

void TestPageSystem::batteryVoltageFromDevicePage()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    m_fx.Load(file);
    // Only rows with text type into the edit; the others save what the load left.
    if (!typed.isEmpty())
        TypeInto(m_fx.Dlg()->m_pageDevice.m_edtPowerOffVolt, typed);
    QCOMPARE(m_fx.SavedValue("SYSTEM", "BAT_PROTECT_OFF_VOLT"), saved);
}

void TestPageSystem::languageTexts()
{
    // Restart's second argument is a language file. Keys missing from it, such as the time-zone
    // label and the button-function label, keep their English texts.
    QVERIFY(m_fx.Restart(
        0, "[SYSTEM]\r\nOCLOCK=Uhr\r\nVOICE=Stimme\r\nDATETIMETAB=Datum\r\nSERVICETAB=Dienst\r\n"
           "MAR=M\xc3\xa4r.\r\nRETRIEVETIME=Vom PC\r\nPANIC=Notknopf\r\n[ETC]\r\nOFF=Aus\r\nNONE=Kein\r\n"));
    CDlgSetSystem& host = m_fx.Dlg()->m_pageSystem;
    QCOMPARE(host.m_tab->tabText(0), QStringLiteral("Datum"));
    QCOMPARE(host.m_tab->tabText(1), QStringLiteral("Dienst"));
    // The hour items append the OCLOCK word to the number, so item 5 is "5 Uhr".
    QCOMPARE(host.m_pageDateTime.m_cboStartHour->itemText(5), QStringLiteral("5 Uhr"));
    QCOMPARE(host.m_pageDateTime.m_cboEndMonth->itemText(2), QStringLiteral("Mär."));
    QCOMPARE(host.m_pageDateTime.m_btnRetrieve->text(), QStringLiteral("Vom PC"));
    QCOMPARE(host.m_pageDateTime.m_lblTimeZone->text(), QStringLiteral("Time Zone"));
    // VOICE gives the base word and the items append 1 and 2 to it.
    QCOMPARE(Items(host.m_pageService.m_cboVoiceType).mid(1, 2), (QStringList{"Stimme1", "Stimme2"}));
    // The Off and None items take their words from the ETC section, not from SYSTEM.
    QCOMPARE(host.m_pageService.m_cboSpeakerVolume->itemText(0), QStringLiteral("Aus"));
    QCOMPARE(host.m_pageService.m_cboBtPanic->itemText(0), QStringLiteral("Kein"));
    QCOMPARE(host.m_pageService.m_cboButtonFunc->itemText(1), QStringLiteral("Notknopf"));
    QCOMPARE(host.m_pageService.m_lblButtonFunc->text(), QStringLiteral("Button Function"));
}

void TestPageSystem::numbersUnderCommaLocale()
{
    COMMA_DECIMAL_LOCALE(german);
    m_fx.Load(
        "[DEVICE]\r\nPOWERTYPE=5\r\nPOWEROFFDELAY=3600\r\n[SYSTEM]\r\nTIME_OFFSET=-570\r\nDST_START=11.02.03.14\r\n"
        "BAT_PROTECT_OFF_VOLT=12500\r\n[EVENT]\r\nSYSTEMWARNING_SOURCE=62\r\n");
    const QByteArray saved = m_fx.Saved();
    // Under this locale each number still saves as plain digits with a minus sign and no group
    // separator: 12500, -570, 62.
    QCOMPARE(SectionLines(saved, "SYSTEM"),
             (QList<QByteArray>{"GPSTIMESYNC=1", "TIME_OFFSET=-570", "DST_ENABLE=0", "DST_START=11.02.03.14",
                                "DST_END=01.01.00.00", "AUTOFORMAT=0", "BAT_PROTECT_OFF_VOLT=12500", "MODEL=1000"}));
    QCOMPARE(LastLines(SectionLines(saved, "EVENT"), 4).at(1), QByteArray("SYSTEMWARNING_SOURCE=62"));
}

void TestPageSystem::userFilesWrittenAndDeleted()
{
    // Checked with an empty number: an empty file; an empty driver ID: no file.
    WriteFile(ConfigFile("driverid.ini"), "OLD-ID");
    Click(m_svc->m_chkVehicleNo);
    QVERIFY(m_svc->m_edtVehicleNo->isEnabled());
    SaveTo(Root());
    QCOMPARE(m_messages.last(), QStringLiteral("Settings File Save Complete."));
    QVERIFY(QFileInfo::exists(ConfigFile("vehicleno.ini")));
    QCOMPARE(QFileInfo(ConfigFile("vehicleno.ini")).size(), 0);
    QVERIFY(!QFileInfo::exists(ConfigFile("driverid.ini")));

    // Reading back from the saved folder: the existing vehicleno.ini, even empty, turns the check
    // on.
    m_fx.Dlg()->LoadSettingsFile(ConfigFile("setting.ini"));
    QVERIFY(m_svc->m_chkVehicleNo->isChecked());
    QVERIFY(m_svc->m_edtVehicleNo->isEnabled());
    QCOMPARE(m_svc->m_edtVehicleNo->text(), QString());

    // Unchecking empties and disables the edit; the next save deletes the file.
    TypeInto(m_svc->m_edtVehicleNo, QStringLiteral("AB-123"));
    // The typed "AB-123" goes with the uncheck, so nothing of it reaches the save.
    Click(m_svc->m_chkVehicleNo);
    QVERIFY(!m_svc->m_edtVehicleNo->isEnabled());
    QCOMPARE(m_svc->m_edtVehicleNo->text(), QString());
    SaveTo(Root());
    QCOMPARE(m_messages.last(), QStringLiteral("Settings File Save Complete."));
    QVERIFY(!QFileInfo::exists(ConfigFile("vehicleno.ini")));
    QVERIFY(QFileInfo::exists(ConfigFile("setting.ini")));
    // Nothing else is left in the folder.
    QCOMPARE(QDir(Root() + QStringLiteral("config")).entryList(QDir::Files), QStringList{"setting.ini"});

    // Building a save's content in memory touches no file.
    Click(m_svc->m_chkVehicleNo);
    TypeInto(m_svc->m_edtDriverId, QStringLiteral("D1"));
    // The batch collects the files a save would write; Find looks a path up among them and copies
    // its bytes out.
    platform::FileBatch files;
    m_fx.Dlg()->BuildSettingsDocument(ConfigFile("setting.ini"), &files);
    QByteArray bytes;
    QVERIFY(files.Find(ConfigFile("driverid.ini"), &bytes));
    QCOMPARE(bytes, QByteArray("D1"));
    QVERIFY(!QFileInfo::exists(ConfigFile("driverid.ini")));
    QVERIFY(!QFileInfo::exists(ConfigFile("vehicleno.ini")));
}

void TestPageSystem::userFilesUtf8RoundTrip()
{
    // Texts in several scripts outside Latin-1, so writing them in any narrower encoding would
    // change their bytes.
    const QString vehicle = QStringLiteral("서울12가3456 ÄÖ");
    const QString driver = QStringLiteral("Jürgen Ø-Łódź €");
    Click(m_svc->m_chkVehicleNo);
    TypeInto(m_svc->m_edtVehicleNo, vehicle);
    TypeInto(m_svc->m_edtDriverId, driver);
    SaveTo(Root());
    QCOMPARE(m_messages.last(), QStringLiteral("Settings File Save Complete."));
    // The text's UTF-8 bytes and nothing else: no byte-order mark, no line end, no terminator.
    QCOMPARE(ReadFile(ConfigFile("vehicleno.ini")), vehicle.toUtf8());
    // Both files hold exactly the UTF-8 bytes of the typed texts.
    QCOMPARE(ReadFile(ConfigFile("driverid.ini")), driver.toUtf8());

    // A load from another folder clears both fields, so the next load must fill them from the
    // files alone.
    m_fx.Load("[DEVICE]\r\nPOWERTYPE=5\r\n");  // elsewhere: neither file
    QVERIFY(!m_svc->m_chkVehicleNo->isChecked());
    QCOMPARE(m_svc->m_edtDriverId->text(), QString());
    m_fx.Dlg()->LoadSettingsFile(ConfigFile("setting.ini"));
    QCOMPARE(m_svc->m_edtVehicleNo->text(), vehicle);
    QCOMPARE(m_svc->m_edtDriverId->text(), driver);
    // A second save of the values just read must write the same bytes.
    SaveTo(Root());
    QCOMPARE(ReadFile(ConfigFile("vehicleno.ini")), vehicle.toUtf8());
    QCOMPARE(ReadFile(ConfigFile("driverid.ini")), driver.toUtf8());
}

void TestPageSystem::userFileRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    // 126 'A's leave one byte before the 127-byte cut, so a 2-byte character that starts there is
    // cut in half.
    const QByteArray a126(126, 'A');
    // clang-format off
    QTest::newRow("127 bytes whole") << QByteArray(127, 'B') << QString(127, QLatin1Char('B'));
    QTest::newRow("200 bytes: first 127") << QByteArray(200, 'C') << QString(127, QLatin1Char('C'));
    // The cut falls inside "é" (2 bytes) or "€" (3 bytes): the partial character is dropped.
    QTest::newRow("cut inside 2-byte") << a126 + "\xc3\xa9Z" << QString::fromLatin1(a126);
    QTest::newRow("cut inside 3-byte") << QByteArray(125, 'A') + "\xe2\x82\xac" << QString(125, QLatin1Char('A'));
    // 124 + 3 = 127, so the euro sign ends exactly at the cut and is kept.
    QTest::newRow("3-byte ends at the cut") << QByteArray(124, 'A') + "\xe2\x82\xacZZ" << QString(124, QLatin1Char('A')) + QChar(0x20AC);
    QTest::newRow("stops at a zero byte") << QByteArray("AB\0CD", 5) << QStringLiteral("AB");
    QTest::newRow("first byte zero") << QByteArray("\0AB", 3) << QString();
    // The byte after "1" is zero, so only the mark and "1" are read. The mark is not valid UTF-8
    // and shows as replacement characters.
    QTest::newRow("UTF-16 with its mark") << QByteArray("\xff\xfe\x31\x00\x32\x00", 6) << QString::fromUtf8("\xff\xfe\x31");
    // Nothing is trimmed: blanks and CR LF show as they are.
    QTest::newRow("blanks and line end kept") << QByteArray(" X1 \r\n") << QStringLiteral(" X1 \r\n");
    // clang-format on
}

// A user file shows at most its first 127 bytes, up to a first zero byte; a save that did not edit the value
// writes the whole file back byte for byte.
void TestPageSystem::userFileRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    // The settings and the two user files go into an in/ folder, while the save goes to Root().
    // The byte checks therefore read files the save itself wrote.
    const QString settings = m_fx.WriteSettings("[DEVICE]\r\nPOWERTYPE=5\r\n", QStringLiteral("in/setting.ini"));
    WriteFile(m_fx.Path(QStringLiteral("in/vehicleno.ini")), bytes);
    WriteFile(m_fx.Path(QStringLiteral("in/driverid.ini")), bytes);
    m_fx.Dlg()->LoadSettingsFile(settings);
    // An existing vehicleno.ini turns the check on, whatever it contains.
    QVERIFY(m_svc->m_chkVehicleNo->isChecked());
    QCOMPARE(m_svc->m_edtVehicleNo->text(), shown);
    QCOMPARE(m_svc->m_edtDriverId->text(), shown);
    SaveTo(Root());
    QCOMPARE(m_messages.last(), QStringLiteral("Settings File Save Complete."));
    // Unedited values are written back whole, past the 127 bytes shown and past any zero byte.
    QCOMPARE(ReadFile(ConfigFile("vehicleno.ini")), bytes);
    QCOMPARE(ReadFile(ConfigFile("driverid.ini")), bytes);
    // An emptied driver ID removes its file; one that showed empty and stays so is left alone.
    TypeInto(m_svc->m_edtDriverId, QString());
    SaveTo(Root());
    // For the rows that showed empty, the file keeps its old bytes; for the others the file is
    // gone and reading it gives no bytes.
    QCOMPARE(ReadFile(ConfigFile("driverid.ini")), shown.isEmpty() ? bytes : QByteArray());
    QCOMPARE(QFileInfo::exists(ConfigFile("driverid.ini")), shown.isEmpty());
    // What the user types is written as its UTF-8 bytes.
    TypeInto(m_svc->m_edtVehicleNo, QStringLiteral("Z-1"));
    TypeInto(m_svc->m_edtDriverId, QStringLiteral("Ü-2"));
    SaveTo(Root());
    QCOMPARE(ReadFile(ConfigFile("vehicleno.ini")), QByteArray("Z-1"));
    QCOMPARE(ReadFile(ConfigFile("driverid.ini")), QStringLiteral("Ü-2").toUtf8());
}

// A vehicle number or driver ID in a legacy code page is no UTF-8: it shows with replacement characters, but
// a save that did not edit it writes its bytes back unchanged, and so does every later open and save. An
// edit is saved as UTF-8.
void TestPageSystem::userFilesNotUtf8WrittenBackUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // clang-format off
    QTest::newRow("Korean code page") << QByteArray("\xbc\xad\xbf\xef" "12\xb0\xa1 3456");
    QTest::newRow("Latin-1") << QByteArray("J\xfcrgen M\xfcller");
    QTest::newRow("120 bytes, three times that as replacement characters") << QByteArray("\xb0\xa1").repeated(60);
    // Valid UTF-8 mixed with stray bytes still fails to decode as a whole and is written back
    // unchanged.
    QTest::newRow("UTF-8 and stray bytes") << QByteArray("Caf\xc3\xa9 \xe9\xff");
    // clang-format on
}

void TestPageSystem::userFilesNotUtf8WrittenBackUnchanged()
{
    QFETCH(QByteArray, bytes);
    const QString settings = m_fx.WriteSettings("[DEVICE]\r\nPOWERTYPE=5\r\n", QStringLiteral("in/setting.ini"));
    WriteFile(m_fx.Path(QStringLiteral("in/vehicleno.ini")), bytes);
    WriteFile(m_fx.Path(QStringLiteral("in/driverid.ini")), bytes);
    m_fx.Dlg()->LoadSettingsFile(settings);
    // The shown text is the UTF-8 decoding, with replacement characters for the bytes that do not
    // decode.
    QCOMPARE(m_svc->m_edtVehicleNo->text(), QString::fromUtf8(bytes));
    // Two rounds of save and reopen from the saved folder. The second round shows the bytes
    // survive a reopen of files this tool wrote.
    for (int round = 0; round < 2; ++round) {
        SaveTo(Root());
        QCOMPARE(m_messages.last(), QStringLiteral("Settings File Save Complete."));
        QCOMPARE(ReadFile(ConfigFile("vehicleno.ini")), bytes);
        QCOMPARE(ReadFile(ConfigFile("driverid.ini")), bytes);
        m_fx.Dlg()->LoadSettingsFile(ConfigFile("setting.ini"));
    }

    // What the user types is saved as UTF-8.
    TypeInto(m_svc->m_edtDriverId, QStringLiteral("Jürgen"));
    SaveTo(Root());
    // The untouched vehicle number keeps its original bytes beside the edited driver ID.
    QCOMPARE(ReadFile(ConfigFile("vehicleno.ini")), bytes);
    QCOMPARE(ReadFile(ConfigFile("driverid.ini")), QStringLiteral("Jürgen").toUtf8());
}

void TestPageSystem::failedSaveKeepsAllThreeFiles_data()
{
    QTest::addColumn<QString>("failing");  // the file whose temporary copy fails
    // clang-format off
    QTest::newRow("vehicle number") << "vehicleno.ini";
    QTest::newRow("driver ID") << "driverid.ini";
    // setting.ini is the last temporary copy made, so failing it shows that the new copies of the
    // user files are not yet in place either.
    QTest::newRow("settings file, written last") << "setting.ini";
    // clang-format on
}

void TestPageSystem::failedSaveKeepsAllThreeFiles()
{
    QFETCH(QString, failing);
    const QByteArray oldSettings("[OLD]\r\nX=1\r\n");
    WriteFile(ConfigFile("setting.ini"), oldSettings);
    WriteFile(ConfigFile("vehicleno.ini"), "OLD-CAR");
    WriteFile(ConfigFile("driverid.ini"), "OLD-DRIVER");
    Click(m_svc->m_chkVehicleNo);
    TypeInto(m_svc->m_edtVehicleNo, QStringLiteral("NEW-CAR"));
    TypeInto(m_svc->m_edtDriverId, QStringLiteral("NEW-DRIVER"));
    QStringList written;
    // Records every temporary file name and fails only the copy of `failing`; returning true lets
    // every other copy through.
    platform::SetCommitFaultHook([&written, failing](const QString& temp) {
        written << QFileInfo(temp).fileName();
        // The temporary file of "<name>" is the hidden ".<name>." and a mark of the tool.
        return !QFileInfo(temp).fileName().startsWith(QLatin1Char('.') + failing + QLatin1Char('.'));
    });
    SaveTo(Root());
    // Reset at once so the retry below commits normally; cleanup would also reset it.
    platform::SetCommitFaultHook(nullptr);
    // The cancel message names the failing file's full path, followed by the reason.
    QVERIFY2(m_messages.last().startsWith(QStringLiteral("Settings File Save Canceled.\n") + Root()
                                          + QStringLiteral("config/") + failing + QStringLiteral(": ")),
             qPrintable(m_messages.last()));
    QVERIFY(!m_messages.contains(QStringLiteral("Settings File Save Complete.")));
    QCOMPARE(ReadFile(ConfigFile("setting.ini")), oldSettings);
    QCOMPARE(ReadFile(ConfigFile("vehicleno.ini")), QByteArray("OLD-CAR"));
    QCOMPARE(ReadFile(ConfigFile("driverid.ini")), QByteArray("OLD-DRIVER"));
    // The three targets keep their old content, and no new visible file appears beside them.
    QCOMPARE(QDir(Root() + QStringLiteral("config")).entryList(QDir::Files),
             (QStringList{"driverid.ini", "setting.ini", "vehicleno.ini"}));
    // The settings file is the last one written, so a failure there comes after both user files.
    if (failing == QLatin1String("setting.ini"))
        QCOMPARE(written.size(), 3);

    // A save that works replaces all three.
    SaveTo(Root());
    // The retry with no fault completes.
    QCOMPARE(m_messages.last(), QStringLiteral("Settings File Save Complete."));
    QCOMPARE(ReadFile(ConfigFile("vehicleno.ini")), QByteArray("NEW-CAR"));
    QCOMPARE(ReadFile(ConfigFile("driverid.ini")), QByteArray("NEW-DRIVER"));
    // A new settings file begins with the tool's comment line, unlike the old "[OLD]" content.
    QVERIFY(ReadFile(ConfigFile("setting.ini")).startsWith(";Configuration Tool "));
}

void TestPageSystem::readOnlyTargetKeepsAllThreeFiles()
{
    const QByteArray oldSettings("[OLD]\r\nX=1\r\n");
    WriteFile(ConfigFile("setting.ini"), oldSettings);
    WriteFile(ConfigFile("vehicleno.ini"), "OLD-CAR");
    WriteFile(ConfigFile("driverid.ini"), "OLD-DRIVER");
    // Unchecked and empty: the save would delete both user files.
    {
        // The guard lives only for this block, so its destructor lifts the protection before the
        // checks below and before cleanup removes the folder.
        ReadOnlyFolder readOnly(Root() + QStringLiteral("config"));
        // If the folder cannot be protected, the save would succeed and the checks would fail for
        // a reason outside this test, so the test is skipped.
        if (!readOnly.IsReadOnly())
            QSKIP("this file system cannot make a folder read-only for this process");
        SaveTo(Root());
    }
    // The canceled save must leave all three files as they were, including the two it would have
    // deleted.
    QVERIFY2(m_messages.last().startsWith(QStringLiteral("Settings File Save Canceled.\n")),
             qPrintable(m_messages.last()));
    QCOMPARE(ReadFile(ConfigFile("setting.ini")), oldSettings);
    QCOMPARE(ReadFile(ConfigFile("vehicleno.ini")), QByteArray("OLD-CAR"));
    QCOMPARE(ReadFile(ConfigFile("driverid.ini")), QByteArray("OLD-DRIVER"));
}

void TestPageSystem::failureWhileReplacing_data()
{
    // Every new file is complete before the first is replaced; replacing goes vehicle number, driver ID,
    // settings file. A target that cannot be replaced (here a folder in its place) stops the save before any
    // of the three changes.
    QTest::addColumn<QString>("blocked");
    // True checks the vehicle-number box and types a number, so the save writes vehicleno.ini;
    // false leaves it unchecked, so the save removes that file.
    QTest::addColumn<bool>("vehicleChecked");
    QTest::addColumn<QByteArray>("vehicleAfter");  // null: no file (the blocking folder is still there, or none was)
    QTest::addColumn<QByteArray>("driverAfter");
    // clang-format off
    QTest::newRow("vehicle number write") << "vehicleno.ini" << true << QByteArray() << QByteArray("OLD-DRIVER");
    // Unchecked, the save would delete vehicleno.ini; a folder under that name stops the save the
    // same way.
    QTest::newRow("vehicle number removal") << "vehicleno.ini" << false << QByteArray() << QByteArray("OLD-DRIVER");
    // driverid.ini is blocked and no old driver file exists. The vehicle number, which is replaced
    // first, must not appear either, since the save stops before any file changes.
    QTest::newRow("driver ID") << "driverid.ini" << true << QByteArray() << QByteArray();
    // clang-format on
}

void TestPageSystem::failureWhileReplacing()
{
    QFETCH(QString, blocked);
    QFETCH(bool, vehicleChecked);
    QFETCH(QByteArray, vehicleAfter);
    QFETCH(QByteArray, driverAfter);
    const QByteArray oldSettings("[OLD]\r\nX=1\r\n");
    WriteFile(ConfigFile("setting.ini"), oldSettings);
    // The old driver ID is written only when driverid.ini is not the blocked name, because a file
    // and a folder cannot share one path.
    if (blocked != QLatin1String("driverid.ini"))
        WriteFile(ConfigFile("driverid.ini"), "OLD-DRIVER");
    // Writing a file inside <name>/ creates a non-empty folder under the target's name.
    WriteFile(Root() + QStringLiteral("config/") + blocked + QStringLiteral("/keep"), "x");
    if (vehicleChecked) {
        Click(m_svc->m_chkVehicleNo);
        TypeInto(m_svc->m_edtVehicleNo, QStringLiteral("NEW-CAR"));
    }
    TypeInto(m_svc->m_edtDriverId, QStringLiteral("NEW-DRIVER"));
    SaveTo(Root());
    // The message gives the reason and then the blocked path.
    QCOMPARE(m_messages.last(), QStringLiteral("Settings File Save Canceled.\nThis is not a regular file (a folder, a "
                                               "pipe or a device); it is not replaced.\n")
                                    + Root() + QStringLiteral("config/") + blocked);
    QCOMPARE(ReadFile(ConfigFile("setting.ini")), oldSettings);
    QCOMPARE(ReadFile(ConfigFile("vehicleno.ini")), vehicleAfter);
    QCOMPARE(ReadFile(ConfigFile("driverid.ini")), driverAfter);
    // No temporary file is left behind.
    QCOMPARE(
        QDir(Root() + QStringLiteral("config")).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".ini.")),
        QStringList());
}

void TestPageSystem::controlsNeitherClippedNorOverlapping()
{
    // Long stored texts and every control shown.
    WriteFile(m_fx.Path(QStringLiteral("shot/vehicleno.ini")), QStringLiteral("서울12가3456").toUtf8());
    WriteFile(m_fx.Path(QStringLiteral("shot/driverid.ini")), "DRV-0042");
    // The file turns on the parts that appear only with some values: PULSE with POWERTYPE 6, the
    // enabled DST rows, and Spanish, the longest voice-type text. Loading from shot/ reads the two
    // long user texts beside it.
    m_fx.Load("[DEVICE]\r\nPOWERTYPE=6\r\nSPEED_SOURCE=1\r\nVOICE_TYPE=5\r\n[SYSTEM]\r\nDST_ENABLE=1\r\n"
              "TIME_OFFSET=-300\r\nDST_START=03.02.00.02\r\nDST_END=11.01.00.02\r\n[EVENT]\r\n"
              "SYSTEMWARNING_SOURCE=26\r\n",
              QStringLiteral("shot/setting.ini"));
    CVarnelDlg* dlg = m_fx.Dlg();
    dlg->show();
    // The System tab must be current in the main window before its pages can be visible.
    dlg->m_tab->setCurrentIndex(dlg->TopLevelPages().indexOf(&dlg->m_pageSystem));
    for (CKvPage* page : QList<CKvPage*>{m_dt, m_svc}) {
        // ShowTab makes the page current; processEvents lets pending layout work finish before any
        // geometry is read.
        ShowTab(dlg->m_pageSystem.m_tab, page);
        QCoreApplication::processEvents();
        QList<QWidget*> controls;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)
                                 || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w);
            // Only the page's own controls, not the parts inside a combo box.
            if (control && w->isVisible() && !qobject_cast<QComboBox*>(w->parentWidget()))
                controls << w;
        }
        // Requiring more than ten controls keeps an empty or wrong page from passing the checks
        // with nothing to check.
        QVERIFY(controls.size() > 10);
        const QRect pageRect = page->rect();
        for (QWidget* w : controls) {
            // Geometry is mapped into page coordinates, so controls inside nested group boxes
            // compare on one scale.
            const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
            QVERIFY2(pageRect.contains(r), qPrintable(w->objectName() + w->metaObject()->className()));
            // A width below the minimum size hint means the control's text would be clipped.
            QVERIFY2(w->width() >= w->minimumSizeHint().width(),
                     qPrintable(QStringLiteral("%1 '%2' clipped")
                                    .arg(QLatin1String(w->metaObject()->className()), w->property("text").toString())));
        }
        // Every pair is compared once, with j starting after i.
        for (int i = 0; i < controls.size(); ++i) {
            for (int j = i + 1; j < controls.size(); ++j) {
                const QRect a(controls[i]->mapTo(page, QPoint(0, 0)), controls[i]->size());
                const QRect b(controls[j]->mapTo(page, QPoint(0, 0)), controls[j]->size());
                QVERIFY2(!a.intersects(b), qPrintable(controls[i]->property("text").toString() + QStringLiteral(" / ")
                                                      + controls[j]->property("text").toString()));
            }
        }
        // A picture of the page for a person to look at, when asked for.
        const QByteArray shots = qgetenv("VARNEL_SCREENSHOT_DIR");
        // grab captures the whole dialog with this page current, and the file is named after the
        // page's class.
        if (!shots.isEmpty())
            QVERIFY(dlg->grab().save(QString::fromLocal8Bit(shots) + QLatin1Char('/')
                                     + QLatin1String(page->metaObject()->className()) + QStringLiteral(".png")));
    }
}

// Creates the application the widgets need and runs each private slot as a test, with init before
// and cleanup after each one.
QTEST_MAIN(TestPageSystem)
#include "tst_pagesystem.moc"
