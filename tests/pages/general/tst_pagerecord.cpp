// The record page in the real main window: defaults, lists, the keys a save writes, record-mode and
// edition rules, removal rows, the encryption number and the recording-hours calculator.

#include "pages/PageFixture.h"

#include "app/EncScramble.h"
#include "app/KvEdit.h"
#include "pages/general/DlgSetDevice.h"
#include "pages/general/DlgSetRecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

using namespace pagetest;

// Qt Test case that drives the record page of the real main window through MainWindowFixture: each
// test loads INI text, works the page's widgets as a user would, then checks the widgets and the
// RECORD section a save produces. init starts a fresh fixture before every test and caches
// pointers to the record and device pages, and cleanup drops them, so those pointers are valid
// only inside one test. Tests that call Restart, to change the edition number or the language
// texts, fetch the record page again afterwards. The device page's camera checks decide which
// record channel rows are enabled, so several tests work both pages together.
class TestPageRecord : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void defaultsWithoutRecordSection();
    void saveWritesEveryKeyInOrder();
    void byPanicByEdition_data();
    void byPanicByEdition();
    void recordModeRules_data();
    void recordModeRules();
    void removalRowsLoadAndSave_data();
    void removalRowsLoadAndSave();
    void removalDaysChange();
    void encryptionNumber_data();
    void encryptionNumber();
    void frameRates();
    void ratioSlider_data();
    void ratioSlider();
    void estimate_data();
    void estimate();
    void estimateWaitsForThePress();
    void languageTexts();
    void savedFileReopensTheSame();

private:
    // Owns the main window; Start and Stop bracket every test, and Restart rebuilds it with
    // another edition or language text.
    MainWindowFixture m_fx;
    // Points into m_fx.Dlg(); it is null outside a test and must be refetched after a Restart.
    CDlgSetRecord* m_page = nullptr;
    CDlgSetDevice* m_device = nullptr;
};

void TestPageRecord::init()
{
    // If Start fails, QVERIFY ends the test before either page pointer is set.
    QVERIFY(m_fx.Start());
    m_page = &m_fx.Dlg()->m_pageRecord;
    m_device = &m_fx.Dlg()->m_pageDevice;
}

void TestPageRecord::cleanup()
{
    // The pointers are cleared before Stop so that none outlives the window it points into.
    m_page = nullptr;
    m_device = nullptr;
    m_fx.Stop();
}

void TestPageRecord::defaultsWithoutRecordSection()
{
    // The first load puts non-default values on the page. The second file has no RECORD section,
    // so every check below proves the page fell back to its defaults instead of keeping the first
    // file's values.
    m_fx.Load(
        "[RECORD]\r\nCH0_RESOLUTION=0\r\nRECORDTYPE=3\r\nCH0_AUDIO=1\r\nMEDIA_EXPIRE_TIME=30\r\nSD_NORMAL_RATIO=7\r\n");
    // CH1_ENABLE=1 keeps the second channel row enabled, so the loop can expect all rows to be
    // editable.
    m_fx.Load(";Configuration Tool\r\n[DEVICE]\r\nCH1_ENABLE=1\r\n");

    CDlgSetRecord* p = m_page;
    for (const CDlgSetRecord::ChannelCombos& ch : p->m_channels) {
        QCOMPARE(ch.m_cboResolution->currentText(), QStringLiteral("1080p"));
        QCOMPARE(ch.m_cboFps->currentText(), QStringLiteral("5"));
        QCOMPARE(ch.m_cboQuality->currentText(), QStringLiteral("High"));
        QVERIFY(ch.m_cboResolution->isEnabled());
        QVERIFY(ch.m_cboFps->isEnabled());
        QVERIFY(ch.m_cboQuality->isEnabled());
    }
    QCOMPARE(p->m_cboRecordMode->currentText(), QStringLiteral("Continuous"));
    QVERIFY(!p->m_chkAudio->isChecked());
    QVERIFY(p->m_chkParkingMode->isChecked());
    QVERIFY(p->m_chkParkingMode->isEnabled());
    // The ratio stays at 5 (50 % to 50 %) but is disabled, since only Continuous+Event enables it
    // (see recordModeRules).
    QCOMPARE(p->m_sldRatio->value(), 5);
    QVERIFY(!p->m_sldRatio->isEnabled());
    QCOMPARE(p->m_edtContinuousShare->text(), QStringLiteral("50 %"));
    QCOMPARE(p->m_edtEventShare->text(), QStringLiteral("50 %"));
    QCOMPARE(p->m_cboPreRecord->currentText(), QStringLiteral("10 Sec"));
    QCOMPARE(p->m_cboPostRecord->currentText(), QStringLiteral("10 Sec"));
    QCOMPARE(p->m_edtEncryption->text(), QString());
    for (QCheckBox* check : {p->m_chkAutoRemove, p->m_chkDrivingAutoRemove})
        QVERIFY(!check->isChecked());
    for (QComboBox* list : {p->m_cboRemoveDays, p->m_cboDrivingRemoveDays}) {
        QVERIFY(!list->isEnabled());
        QCOMPARE(list->currentText(), QStringLiteral("0 Days"));
    }
    for (QComboBox* list : {p->m_cboRemoveHours, p->m_cboDrivingRemoveHours}) {
        QVERIFY(!list->isEnabled());
        QCOMPARE(list->currentText(), QStringLiteral("2 Hours"));
    }
    QCOMPARE(p->m_cboCardSize->currentText(), QStringLiteral("64GB"));
    QCOMPARE(p->m_lblEstimate->text(), QString());
    // The by-panic check exists only in some editions; under the edition Start uses, it stays
    // hidden.
    QVERIFY(p->m_chkByPanic->isHidden());

    // The lists themselves.
    QCOMPARE(Items(p->m_channels[0].m_cboResolution), (QStringList{"720p", "1080p"}));
    QCOMPARE(Items(p->m_channels[1].m_cboQuality), (QStringList{"Normal", "High", "Super"}));
    QCOMPARE(Items(p->m_channels[1].m_cboFps), (QStringList{"0", "1", "2", "3", "4", "5", "10", "15", "30"}));
    QCOMPARE(Items(p->m_cboRecordMode), (QStringList{"Off", "Continuous", "Event", "Continuous+Event"}));
    QCOMPARE(Items(p->m_cboCardSize), (QStringList{"16GB", "32GB", "64GB", "128GB", "256GB"}));
    // Pre-record offers 21 entries starting at 0 Sec, and post-record offers 30 entries ending at
    // 30 Sec.
    QCOMPARE(p->m_cboPreRecord->count(), 21);
    QCOMPARE(p->m_cboPreRecord->itemText(0), QStringLiteral("0 Sec"));
    QCOMPARE(p->m_cboPostRecord->count(), 30);
    QCOMPARE(p->m_cboPostRecord->itemText(29), QStringLiteral("30 Sec"));
    // With 0 days chosen, the hours list runs from 2 to 23 Hours, which is 22 entries. Days run
    // from 0 to 59.
    QCOMPARE(p->m_cboRemoveDays->count(), 60);
    QCOMPARE(p->m_cboRemoveDays->itemText(59), QStringLiteral("59 Days"));
    QCOMPARE(p->m_cboRemoveHours->count(), 22);
    QCOMPARE(p->m_cboRemoveHours->itemText(21), QStringLiteral("23 Hours"));
}

void TestPageRecord::saveWritesEveryKeyInOrder()
{
    m_fx.Load("[RECORD]\r\nCH1_NORMALFPS=10\r\nEVTREC_POST=30\r\n");
    CDlgSetRecord* p = m_page;
    // Choose selects by item value, not by index: resolution 0 is 720p and 6 is 1080p, and quality
    // 0, 1 and 2 are Normal, High and Super.
    Choose(p->m_channels[0].m_cboResolution, 0);
    Choose(p->m_channels[0].m_cboFps, 30);
    Choose(p->m_channels[0].m_cboQuality, 0);
    Choose(p->m_channels[1].m_cboQuality, 2);
    Choose(p->m_cboRecordMode, 3);
    QVERIFY(p->m_sldRatio->isEnabled());
    // One step up moves the slider from 5 to 6, which the save writes as SD_NORMAL_RATIO=6.
    p->m_sldRatio->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Click(p->m_chkAudio);
    Choose(p->m_cboPreRecord, 5);
    Choose(p->m_cboPostRecord, 20);
    Click(p->m_chkAutoRemove);
    Choose(p->m_cboRemoveDays, 1);
    Choose(p->m_cboRemoveHours, 5);
    Click(p->m_chkDrivingAutoRemove);
    Choose(p->m_cboDrivingRemoveDays, 59);
    Choose(p->m_cboDrivingRemoveHours, 23);
    TypeInto(p->m_edtEncryption, QStringLiteral("12345678"));

    // Keys come out per channel as fps, resolution, quality, then the page-wide keys.
    // CH1_NORMALFPS keeps the loaded 10, while EVTREC_POST takes the chosen 20 over the loaded 30.
    // The removal times are days*24+hours: 1*24+5 = 29, and 59*24+23 = 1439.
    const QList<QByteArray> expected = {
        "CH0_NORMALFPS=30",
        "CH0_RESOLUTION=0",
        "CH0_QUALITY=0",
        "CH1_NORMALFPS=10",
        "CH1_RESOLUTION=6",
        "CH1_QUALITY=2",
        "RECORDTYPE=3",
        "CH0_AUDIO=1",
        "SD_NORMAL_RATIO=6",
        "EVTREC_PRE=5",
        "EVTREC_POST=20",
        "PARKING_MODE_ENABLE=1",  // disabled in this mode, saved all the same
        "MEDIA_EXPIRE_TIME=29",
        "SD_DRIVING_EXPIRE_TIME=1439",
        "ENC_USERPWD=" + QByteArray::number(ScrambleEncNumber(12345678)),
    };
    QCOMPARE(m_fx.SavedSection("RECORD"), expected);
    // Proves the stored number really differs from the typed one, so the expected line could not
    // match a plain write of 12345678.
    QVERIFY(ScrambleEncNumber(12345678) != 12345678);

    // Clearing a removal check saves no removal.
    Click(p->m_chkAutoRemove);
    QVERIFY(!p->m_cboRemoveDays->isEnabled());
    QCOMPARE(m_fx.SavedValue("RECORD", "MEDIA_EXPIRE_TIME"), QByteArray("0"));
}

void TestPageRecord::byPanicByEdition_data()
{
    // Each row gives the edition number passed to Restart and whether that edition shows the
    // by-panic audio check.
    QTest::addColumn<int>("vender");
    QTest::addColumn<bool>("hasByPanic");
    // clang-format off
    QTest::newRow("0") << 0 << false;
    QTest::newRow("5") << 5 << false;
    QTest::newRow("11") << 11 << true;
    QTest::newRow("25") << 25 << true;
    // clang-format on
}

void TestPageRecord::byPanicByEdition()
{
    QFETCH(int, vender);
    QFETCH(bool, hasByPanic);
    // Restart rebuilds the dialog, so the record page pointer is fetched again before use.
    QVERIFY(m_fx.Restart(vender));
    m_page = &m_fx.Dlg()->m_pageRecord;
    m_fx.Load("[RECORD]\r\nCH0_AUDIO=1\r\nRECORD_AUD_BYPANIC=1\r\n");

    QCOMPARE(m_page->m_chkByPanic->isHidden(), !hasByPanic);
    // A hidden check is not loaded either: it stays cleared even though the file sets
    // RECORD_AUD_BYPANIC=1.
    QCOMPARE(m_page->m_chkByPanic->isChecked(), hasByPanic);
    // The check is enabled in both cases, because the file turns audio on and the record mode
    // keeps its Continuous default.
    QVERIFY(m_page->m_chkByPanic->isEnabled());  // "Audio" with "Continuous"

    const QList<QByteArray> lines = m_fx.SavedSection("RECORD");
    const qsizetype audio = lines.indexOf("CH0_AUDIO=1");
    QVERIFY(audio >= 0);
    // Where the check exists, its key is saved right after CH0_AUDIO. Otherwise the key is written
    // nowhere in the file, and SD_NORMAL_RATIO follows CH0_AUDIO directly.
    if (hasByPanic)
        QCOMPARE(lines.value(audio + 1), QByteArray("RECORD_AUD_BYPANIC=1"));
    else
        QVERIFY(!m_fx.Saved().contains("RECORD_AUD_BYPANIC"));
    // QList::value returns an empty array past the end, so a missing line fails the compare
    // instead of reading out of range.
    QCOMPARE(lines.value(audio + 1 + (hasByPanic ? 1 : 0)), QByteArray("SD_NORMAL_RATIO=5"));
}

void TestPageRecord::recordModeRules_data()
{
    // Mode values 0 to 3 are Off, Continuous, Event and Continuous+Event. The rows show that the
    // slider needs mode 3, the parking check needs mode 1, and by-panic needs audio with mode 1 or
    // 3.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<bool>("slider");
    QTest::addColumn<bool>("parking");
    QTest::addColumn<bool>("byPanic");
    // clang-format off
    QTest::newRow("Off") << 0 << true << false << false << false;
    QTest::newRow("Continuous") << 1 << false << false << true << false;
    QTest::newRow("Continuous, audio") << 1 << true << false << true << true;
    QTest::newRow("Event, audio") << 2 << true << false << false << false;
    QTest::newRow("Continuous+Event") << 3 << false << true << false << false;
    QTest::newRow("Continuous+Event, audio") << 3 << true << true << false << true;
    // clang-format on
}

void TestPageRecord::recordModeRules()
{
    QFETCH(int, mode);
    QFETCH(bool, audio);
    QFETCH(bool, slider);
    QFETCH(bool, parking);
    QFETCH(bool, byPanic);
    // Edition 11 shows the by-panic check, so its enabled state can be tested.
    QVERIFY(m_fx.Restart(11));
    m_page = &m_fx.Dlg()->m_pageRecord;
    CDlgSetRecord* p = m_page;

    // The rules hold after a user's choice and after a load alike.
    Choose(p->m_cboRecordMode, mode);
    if (audio)
        Click(p->m_chkAudio);
    // The first pass checks the state after the user's choices. The load then sets the same mode
    // and audio from a file, and the second pass checks the state again; the load made after the
    // second pass is not checked.
    for (int pass = 0; pass < 2; ++pass) {
        QCOMPARE(p->m_sldRatio->isEnabled(), slider);
        QCOMPARE(p->m_edtContinuousShare->isEnabled(), slider);
        QCOMPARE(p->m_edtEventShare->isEnabled(), slider);
        QCOMPARE(p->m_chkParkingMode->isEnabled(), parking);
        QCOMPARE(p->m_chkByPanic->isEnabled(), byPanic);
        m_fx.Load("[RECORD]\r\nRECORDTYPE=" + QByteArray::number(mode) + "\r\nCH0_AUDIO=" + (audio ? "1" : "0")
                  + "\r\n");
    }
}

void TestPageRecord::removalRowsLoadAndSave_data()
{
    // stored is the hour count in the file; days and hours are what the two lists show; firstHours
    // is the hours list's first entry, which depends on the days shown; saved is what the page
    // writes back.
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("firstHours");
    QTest::addColumn<int>("saved");
    const QByteArray media = "MEDIA_EXPIRE_TIME";
    const QByteArray driving = "SD_DRIVING_EXPIRE_TIME";
    // clang-format off
    QTest::newRow("0: no removal") << media << 0 << false << "0 Days" << "2 Hours" << "2 Hours" << 0;
    // One hour is below the 2-hour minimum that 0 days allows, so the lists show 2 hours and the
    // save writes 2. A negative value is handled the same way.
    QTest::newRow("1 shows the shortest, 2 hours") << media << 1 << true << "0 Days" << "2 Hours" << "2 Hours" << 2;
    QTest::newRow("5 hours") << driving << 5 << true << "0 Days" << "5 Hours" << "2 Hours" << 5;
    QTest::newRow("24 hours") << media << 24 << true << "1 Days" << "0 Hours" << "0 Hours" << 24;
    // 30 hours splits into 1 day and 6 hours, and with a day chosen the hours list starts at 0.
    QTest::newRow("30 hours") << media << 30 << true << "1 Days" << "6 Hours" << "0 Hours" << 30;
    QTest::newRow("59 days 23 hours") << driving << 1439 << true << "59 Days" << "23 Hours" << "0 Hours" << 1439;
    // 60 days and more are beyond the days list: the longest time the lists carry shows and saves.
    QTest::newRow("1440 hours") << media << 1440 << true << "59 Days" << "23 Hours" << "0 Hours" << 1439;
    QTest::newRow("1445 hours") << driving << 1445 << true << "59 Days" << "23 Hours" << "0 Hours" << 1439;
    QTest::newRow("4705 hours") << driving << 4705 << true << "59 Days" << "23 Hours" << "0 Hours" << 1439;
    QTest::newRow("negative") << media << -5 << true << "0 Days" << "2 Hours" << "2 Hours" << 2;
    // clang-format on
}

void TestPageRecord::removalRowsLoadAndSave()
{
    QFETCH(QByteArray, key);
    QFETCH(int, stored);
    QFETCH(bool, checked);
    QFETCH(QString, days);
    QFETCH(QString, hours);
    QFETCH(QString, firstHours);
    QFETCH(int, saved);
    // Loaded over a page whose rows showed 1 day 7 hours.
    m_fx.Load("[RECORD]\r\nMEDIA_EXPIRE_TIME=31\r\nSD_DRIVING_EXPIRE_TIME=31\r\n", QStringLiteral("before.ini"));
    m_fx.Load("[RECORD]\r\n" + key + '=' + QByteArray::number(stored) + "\r\n");

    const bool media = key == "MEDIA_EXPIRE_TIME";
    QCheckBox* check = media ? m_page->m_chkAutoRemove : m_page->m_chkDrivingAutoRemove;
    QComboBox* dayList = media ? m_page->m_cboRemoveDays : m_page->m_cboDrivingRemoveDays;
    QComboBox* hourList = media ? m_page->m_cboRemoveHours : m_page->m_cboDrivingRemoveHours;
    QCOMPARE(check->isChecked(), checked);
    QCOMPARE(dayList->isEnabled(), checked);
    QCOMPARE(hourList->isEnabled(), checked);
    QCOMPARE(dayList->currentText(), days);
    QCOMPARE(hourList->currentText(), hours);
    QCOMPARE(hourList->itemText(0), firstHours);
    // The saved number is rebuilt from the lists, days*24+hours, not copied from the file: 1445
    // comes back as 1439.
    QCOMPARE(m_fx.SavedValue("RECORD", key), QByteArray::number(saved));
}

void TestPageRecord::removalDaysChange()
{
    CDlgSetRecord* p = m_page;
    // Checking the row enables both of its lists.
    Click(p->m_chkAutoRemove);
    QVERIFY(p->m_cboRemoveDays->isEnabled());
    QVERIFY(p->m_cboRemoveHours->isEnabled());

    // From 0 days to 1 day the hours keep their value and 0 and 1 become possible.
    Choose(p->m_cboRemoveHours, 2);
    Choose(p->m_cboRemoveDays, 1);
    QCOMPARE(p->m_cboRemoveHours->currentText(), QStringLiteral("2 Hours"));
    QCOMPARE(p->m_cboRemoveHours->count(), 24);

    // Back from 1 day to 0 days: 0 hours becomes 2 hours, 5 hours stays 5 hours.
    Choose(p->m_cboRemoveHours, 0);
    Choose(p->m_cboRemoveDays, 0);
    QCOMPARE(p->m_cboRemoveHours->currentText(), QStringLiteral("2 Hours"));
    QCOMPARE(p->m_cboRemoveHours->count(), 22);
    Choose(p->m_cboRemoveDays, 1);
    Choose(p->m_cboRemoveHours, 1);
    Choose(p->m_cboRemoveDays, 0);
    QCOMPARE(p->m_cboRemoveHours->currentText(), QStringLiteral("2 Hours"));
    Choose(p->m_cboRemoveDays, 1);
    Choose(p->m_cboRemoveHours, 5);
    Choose(p->m_cboRemoveDays, 0);
    QCOMPARE(p->m_cboRemoveHours->currentText(), QStringLiteral("5 Hours"));
    // 0 days plus 5 hours saves as 5.
    QCOMPARE(m_fx.SavedValue("RECORD", "MEDIA_EXPIRE_TIME"), QByteArray("5"));

    // The driving-data row has its own lists.
    QVERIFY(!p->m_cboDrivingRemoveDays->isEnabled());
    Click(p->m_chkDrivingAutoRemove);
    // 2 days and 0 hours saves as 2*24 = 48, and the media row's hours list keeps its 22 entries,
    // so the two rows do not share lists.
    Choose(p->m_cboDrivingRemoveDays, 2);
    Choose(p->m_cboDrivingRemoveHours, 0);
    QCOMPARE(m_fx.SavedValue("RECORD", "SD_DRIVING_EXPIRE_TIME"), QByteArray("48"));
    QCOMPARE(p->m_cboRemoveHours->count(), 22);

    // A change of the record mode leaves the rows as their checks say.
    Choose(p->m_cboRecordMode, 2);
    QVERIFY(p->m_cboRemoveDays->isEnabled());
    QVERIFY(p->m_cboDrivingRemoveDays->isEnabled());
}

void TestPageRecord::encryptionNumber_data()
{
    // A null array marks a typed row; an empty but non-null array means the ENC_USERPWD key is
    // left out of the file.
    QTest::addColumn<QByteArray>("stored");  // null: typed instead
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("saved");
    // clang-format off
    QTest::newRow("no number") << QByteArray("0") << "" << "" << 0;
    QTest::newRow("missing key") << QByteArray("") << "" << "" << 0;
    QTest::newRow("stored 1000") << QByteArray::number(ScrambleEncNumber(1000)) << "" << "1000" << ScrambleEncNumber(1000);
    QTest::newRow("stored 99999999") << QByteArray::number(ScrambleEncNumber(99999999)) << "" << "99999999" << ScrambleEncNumber(99999999);
    // Raw values that the page does not accept as stored numbers, such as 12345 or -1, show
    // nothing and save 0.
    QTest::newRow("stored outside the scramble") << QByteArray("12345") << "" << "" << 0;
    QTest::newRow("stored negative") << QByteArray("-1") << "" << "" << 0;
    QTest::newRow("typed 1000") << QByteArray() << "1000" << "1000" << ScrambleEncNumber(1000);
    // 999 is below the 1000 minimum on the label, so it shows as typed but saves 0; likewise
    // "a12b" keeps only "12", which also saves 0.
    QTest::newRow("typed 999") << QByteArray() << "999" << "999" << 0;
    QTest::newRow("typed letters are not taken") << QByteArray() << "a12b" << "12" << 0;
    QTest::newRow("typed full-width digits are not taken") << QByteArray() << "１２３４" << "" << 0;
    // Only ASCII digits are taken: the Arabic-Indic digits drop out, leaving 15678, and typing
    // stops after 8 digits.
    QTest::newRow("typed Arabic-Indic digits are not taken") << QByteArray() << "1٢٣٤5678" << "15678" << ScrambleEncNumber(15678);
    QTest::newRow("typing stops at 8 digits") << QByteArray() << "123456789" << "12345678" << ScrambleEncNumber(12345678);
    // The leading 0 stays in the box, but the number saved is 1234.
    QTest::newRow("typed with a leading 0") << QByteArray() << "01234" << "01234" << ScrambleEncNumber(1234);
    // clang-format on
}

void TestPageRecord::encryptionNumber()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, saved);
    // The box hides what is typed.
    QCOMPARE(m_page->m_edtEncryption->echoMode(), QLineEdit::Password);
    if (!stored.isNull()) {
        // Over a page that showed a number.
        m_fx.Load("[RECORD]\r\nENC_USERPWD=" + QByteArray::number(ScrambleEncNumber(4321)) + "\r\n",
                  QStringLiteral("before.ini"));
        m_fx.Load(stored.isEmpty() ? QByteArray("[RECORD]\r\n") : "[RECORD]\r\nENC_USERPWD=" + stored + "\r\n");
    } else {
        TypeInto(m_page->m_edtEncryption, typed);
    }
    QCOMPARE(m_page->m_edtEncryption->text(), shown);
    QCOMPARE(m_fx.SavedValue("RECORD", "ENC_USERPWD"), QByteArray::number(saved));

    // After a save and reopen, the box shows the unscrambled saved number, or nothing for 0, so
    // "01234" comes back as "1234".
    m_fx.SaveAndReopen();
    QCOMPARE(m_page->m_edtEncryption->text(), saved ? QString::number(UnscrambleEncNumber(saved)) : QString());
}

void TestPageRecord::frameRates()
{
    // A camera that is off on the device page records no frames, whatever the file says.
    m_fx.Load("[DEVICE]\r\nCH1_ENABLE=0\r\n[RECORD]\r\nCH0_NORMALFPS=6\r\nCH1_NORMALFPS=15\r\n");
    const CDlgSetRecord::ChannelCombos& ch1 = m_page->m_channels[0];
    const CDlgSetRecord::ChannelCombos& ch2 = m_page->m_channels[1];
    // 6 is not one of the rates in the list, so 0 is shown instead.
    QCOMPARE(ch1.m_cboFps->currentText(), QStringLiteral("0"));  // 6 is no rate of the list
    QCOMPARE(ch2.m_cboFps->currentText(), QStringLiteral("0"));
    QVERIFY(!ch2.m_cboFps->isEnabled());
    // The disabled channel saves 0 even though the file says 15.
    QCOMPARE(m_fx.SavedValue("RECORD", "CH1_NORMALFPS"), QByteArray("0"));

    // A chosen rate stays through a change of the resolution and of the other channel.
    Choose(ch1.m_cboFps, 15);
    Choose(ch1.m_cboResolution, 0);
    QCOMPARE(ch1.m_cboFps->currentText(), QStringLiteral("15"));
    // Clicking m_chkCam2 on the device page turns the second channel back on, so its rate list can
    // be chosen from.
    Click(m_device->m_chkCam2);
    Choose(ch2.m_cboFps, 2);
    Choose(ch1.m_cboQuality, 2);
    QCOMPARE(ch1.m_cboFps->currentText(), QStringLiteral("15"));
    QCOMPARE(ch2.m_cboFps->currentText(), QStringLiteral("2"));

    // Loading a file with the camera on again restores its rate.
    m_fx.Load("[RECORD]\r\nCH1_NORMALFPS=30\r\n");
    QVERIFY(ch2.m_cboFps->isEnabled());
    QCOMPARE(ch2.m_cboFps->currentText(), QStringLiteral("30"));
}

void TestPageRecord::ratioSlider_data()
{
    // stored is the SD_NORMAL_RATIO in the file; position is the slider value after the load,
    // clamped to 3 to 7.
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("continuous");
    QTest::addColumn<QString>("event");
    // clang-format off
    QTest::newRow("3") << 3 << 3 << "30 %" << "70 %";
    QTest::newRow("7") << 7 << 7 << "70 %" << "30 %";
    QTest::newRow("below the range") << 1 << 3 << "30 %" << "70 %";
    QTest::newRow("above the range") << 9 << 7 << "70 %" << "30 %";
    // clang-format on
}

void TestPageRecord::ratioSlider()
{
    QFETCH(int, stored);
    QFETCH(int, position);
    QFETCH(QString, continuous);
    QFETCH(QString, event);
    m_fx.Load("[RECORD]\r\nRECORDTYPE=3\r\nSD_NORMAL_RATIO=" + QByteArray::number(stored) + "\r\n");
    QCOMPARE(m_page->m_sldRatio->value(), position);
    QCOMPARE(m_page->m_edtContinuousShare->text(), continuous);
    QCOMPARE(m_page->m_edtEventShare->text(), event);
    // The save writes the clamped position, so a stored 1 comes back as 3.
    QCOMPARE(m_fx.SavedValue("RECORD", "SD_NORMAL_RATIO"), QByteArray::number(position));

    // The shares follow the slider as it moves.
    m_page->m_sldRatio->triggerAction(position == 7 ? QAbstractSlider::SliderSingleStepSub
                                                    : QAbstractSlider::SliderSingleStepAdd);
    const int moved = position == 7 ? 6 : position + 1;
    QCOMPARE(m_page->m_edtContinuousShare->text(), QStringLiteral("%1 %").arg(moved * 10));
    QCOMPARE(m_page->m_edtEventShare->text(), QStringLiteral("%1 %").arg(100 - moved * 10));
}

void TestPageRecord::estimate_data()
{
    QTest::addColumn<bool>("cam2");
    // resolution is the item value (0 is 720p, 6 is 1080p), quality 1 is High and 2 is Super, and
    // card is in GB.
    QTest::addColumn<int>("resolution");  // item value, both channels
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("fps");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("label");
    // clang-format off
    QTest::newRow("1080p High 30 fps, audio, 64GB") << true << 6 << 1 << 30 << true << 64 << "About 12.8 Hours";
    QTest::newRow("1080p Super 30 fps, audio, 16GB") << true << 6 << 2 << 30 << true << 16 << "About 2.5 Hours";
    QTest::newRow("0 fps, 16GB") << true << 6 << 1 << 0 << false << 16 << "About 623.5 Hours";
    // With no frames, the estimate stops growing past 32GB: 32GB and 256GB both give 834.0 hours.
    QTest::newRow("0 fps, 32GB") << true << 6 << 1 << 0 << false << 32 << "About 834.0 Hours";
    QTest::newRow("0 fps, 256GB") << true << 6 << 1 << 0 << false << 256 << "About 834.0 Hours";
    QTest::newRow("CAM1 only, 720p High 3 fps, audio, 128GB") << false << 0 << 1 << 3 << true << 128 << "About 343.8 Hours";
    QTest::newRow("1080p Super 30 fps, audio, 256GB") << true << 6 << 2 << 30 << true << 256 << "About 43.2 Hours";
    // clang-format on
}

void TestPageRecord::estimate()
{
    QFETCH(bool, cam2);
    QFETCH(int, resolution);
    QFETCH(int, quality);
    QFETCH(int, fps);
    QFETCH(bool, audio);
    QFETCH(int, card);
    QFETCH(QString, label);
    // Both cameras start on, so one click turns the second camera off.
    if (!cam2)
        Click(m_device->m_chkCam2);
    for (const CDlgSetRecord::ChannelCombos& ch : m_page->m_channels) {
        // Only enabled rows are set; with camera 2 off, its row keeps its own values.
        if (!ch.m_cboFps->isEnabled())
            continue;
        Choose(ch.m_cboResolution, resolution);
        Choose(ch.m_cboQuality, quality);
        Choose(ch.m_cboFps, fps);
    }
    if (audio)
        Click(m_page->m_chkAudio);
    Choose(m_page->m_cboCardSize, card);
    // The label changes only when the button is pressed.
    Click(m_page->m_btnCalculate);
    QCOMPARE(m_page->m_lblEstimate->text(), label);
}

void TestPageRecord::estimateWaitsForThePress()
{
    // Both cameras cleared: no video at all.
    m_device->m_chkCam1->setChecked(false);
    Click(m_device->m_chkCam2);
    Choose(m_page->m_cboCardSize, 16);
    Click(m_page->m_btnCalculate);
    QCOMPARE(m_page->m_lblEstimate->text(), QStringLiteral("About 623.5 Hours"));

    // Changes show only at the next press.
    Choose(m_page->m_cboCardSize, 128);
    QCOMPARE(m_page->m_lblEstimate->text(), QStringLiteral("About 623.5 Hours"));
    Click(m_page->m_btnCalculate);
    QCOMPARE(m_page->m_lblEstimate->text(), QStringLiteral("About 834.0 Hours"));

    // A load leaves the text too; it sets both cameras again, at 5 fps, 1080p, "High".
    m_fx.Load("[RECORD]\r\nCH0_AUDIO=0\r\n");
    QCOMPARE(m_page->m_lblEstimate->text(), QStringLiteral("About 834.0 Hours"));
    Click(m_page->m_btnCalculate);
    QCOMPARE(m_page->m_lblEstimate->text(), QStringLiteral("About 82.9 Hours"));
}

void TestPageRecord::languageTexts()
{
    // The label text ends with the accepted range, which the language-text case below keeps.
    QCOMPARE(m_page->m_lblEncryption->text(), QStringLiteral("Encryption No. (1000~99999999)"));
    QCOMPARE(m_page->m_grpDriving->title(), QStringLiteral("Driving Data"));
    QCOMPARE(m_page->m_chkDrivingAutoRemove->text(), QStringLiteral("Automatically remove"));

    // Edition 0 with a language text that replaces ABOUT, ENCRYPTION and Q_SUPER in RECORD, and
    // HOURS and DAYS in ETC.
    QVERIFY(m_fx.Restart(0, "[RECORD]\r\nABOUT=Environ\r\nENCRYPTION=Code\r\nQ_SUPER=Ultra\r\n"
                            "[ETC]\r\nHOURS=heures\r\nDAYS=jours\r\n"));
    CDlgSetRecord* p = &m_fx.Dlg()->m_pageRecord;
    QCOMPARE(p->m_lblEncryption->text(), QStringLiteral("Code (1000~99999999)"));
    QCOMPARE(p->m_channels[0].m_cboQuality->itemText(2), QStringLiteral("Ultra"));
    // Day and hour entries take their unit words from the ETC section, each after the number.
    QCOMPARE(p->m_cboRemoveDays->itemText(1), QStringLiteral("1 jours"));
    QCOMPARE(p->m_cboRemoveHours->itemText(0), QStringLiteral("2 heures"));
    Choose(p->m_cboCardSize, 16);
    for (const CDlgSetRecord::ChannelCombos& ch : p->m_channels)
        Choose(ch.m_cboFps, 0);
    Click(p->m_btnCalculate);
    // The estimate label is built as ABOUT, the hours with one decimal, then HOURS: 0 fps on a
    // 16GB card gives 623.5.
    QCOMPARE(p->m_lblEstimate->text(), QStringLiteral("Environ 623.5 heures"));
}

void TestPageRecord::savedFileReopensTheSame()
{
    // Each key in the order a save writes them, with values away from the defaults, so that any
    // key the save drops, reorders or changes makes the compare fail.
    const QByteArray file = "[RECORD]\r\nCH0_NORMALFPS=15\r\nCH0_RESOLUTION=0\r\nCH0_QUALITY=2\r\nCH1_NORMALFPS=1\r\n"
                            "CH1_RESOLUTION=6\r\nCH1_QUALITY=0\r\nRECORDTYPE=2\r\nCH0_AUDIO=1\r\nSD_NORMAL_RATIO=4\r\n"
                            "EVTREC_PRE=0\r\nEVTREC_POST=1\r\nPARKING_MODE_ENABLE=0\r\nMEDIA_EXPIRE_TIME=100\r\n"
                            "SD_DRIVING_EXPIRE_TIME=3\r\nENC_USERPWD="
                            + QByteArray::number(ScrambleEncNumber(55555)) + "\r\n";
    m_fx.Load(file);
    // Loading alone must reproduce the section line for line, and it must again after a save and
    // reopen.
    QCOMPARE(m_fx.SavedSection("RECORD"), SectionLines(file, "RECORD"));
    m_fx.SaveAndReopen();
    QCOMPARE(m_fx.SavedSection("RECORD"), SectionLines(file, "RECORD"));
    // 100 hours shows as 4 days and 4 hours, since 4*24+4 = 100.
    QCOMPARE(m_page->m_cboRemoveDays->currentText(), QStringLiteral("4 Days"));
    QCOMPARE(m_page->m_cboRemoveHours->currentText(), QStringLiteral("4 Hours"));
    QCOMPARE(m_page->m_edtEncryption->text(), QStringLiteral("55555"));
}

QTEST_MAIN(TestPageRecord)
#include "tst_pagerecord.moc"
