// The geofence page in the real main window: its EVENT keys, the zones of section GEOFENCE (rewritten whole,
// renumbered from 00, titles as UTF-8), the ddmm.mmmmm conversions, and its enabling rules with the record,
// device and service pages.

#include "CommaLocale.h"
#include "pages/PageFixture.h"

#include "app/VarnelApp.h"
#include "map/GeofenceZone.h"
#include "pages/event/DlgSetEventGeofence.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace pagetest;

namespace {

// The lines a save writes for the geofence event, in the written order.
QList<QByteArray> GeofenceEventLines(const QByteArray& file)
{
    // Filters on the GEOFENCE_ prefix, so keys that other pages write into EVENT (such as the
    // GSENSOR_ ones) never enter the comparisons; lines keep the order SectionLines gives, and a
    // file without such keys yields an empty list.
    QList<QByteArray> lines;
    for (const QByteArray& line : SectionLines(file, "EVENT"))
        if (line.startsWith("GEOFENCE_"))
            lines << line;
    return lines;
}

}  // namespace

// Each slot runs against a fresh main window started in init and stopped in cleanup; m_page points
// into that window's event page, so it is valid only between the two calls.
class TestPageGeofence : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void conversions_data();
    void conversions();
    void defaultsAndTexts();
    void saveWritesEventKeysInOrder();
    void storedValuesRoundTrip_data();
    void storedValuesRoundTrip();
    void zoneStorage_data();
    void zoneStorage();
    void utf8TitleByteForByte();
    void zonesOfAnotherFileReplaceTheOld();
    void enablingRules_data();
    void enablingRules();
    void useClickKeepsCheckStates();
    void soundFollowsSpeakerAndUse();
    void languageTexts();
    void screenshot();

private:
    MainWindowFixture m_fx;
    // Set in init and cleared in cleanup; a slot that restarts the fixture itself, as
    // languageTexts does, must look the page up again instead of using this pointer.
    CDlgSetEventGeofence* m_page = nullptr;
};

void TestPageGeofence::init()
{
    // If the window fails to start, init fails and QtTest skips the slot, so no test body runs
    // with m_page unset.
    QVERIFY(m_fx.Start());
    m_page = &m_fx.Dlg()->m_pageEvent.m_pageGeofence;
}

void TestPageGeofence::cleanup()
{
    m_page = nullptr;
    m_fx.Stop();
}

void TestPageGeofence::conversions_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QString>("ddmm");      // DegreesToDdmm, "%.5f"
    QTest::addColumn<QString>("degreesBack");  // DdmmToDegrees of that, "%.5f"
    // clang-format off
    QTest::newRow("east longitude") << 127.77707 << "12746.62402" << "127.77707";
    // The first row traced: 127.77707 keeps 127 degrees and 0.77707 × 60 = 46.6242 minutes, giving
    // 127 × 100 + 46.6242; the expected 12746.62402 differs only in the last digits, from the
    // single-precision minutes. A negative value keeps its sign on the whole result, so -87.62980
    // becomes -(8700 + 37.788).
    QTest::newRow("west longitude") << -87.62980 << "-8737.78809" << "-87.62980";
    QTest::newRow("minutes in single precision") << 36.108259 << "3606.49561" << "36.10826";
    QTest::newRow("north latitude") << 41.57811 << "4134.68652" << "41.57811";
    QTest::newRow("half degree") << 1.5 << "130.00000" << "1.50000";
    // Below one degree the degree part is 0, so -0.5 gives 0.5 × 60 = 30 minutes and the sign sits
    // on the minutes alone, -30.00000; 1.5 above gives 1 × 100 + 30.
    QTest::newRow("below one degree, south") << -0.5 << "-30.00000" << "-0.50000";
    // The minutes 59.9994 round to a whole degree in single precision.
    QTest::newRow("edge of the range") << 179.99999 << "17960.00000" << "180.00000";
    QTest::newRow("zero") << 0.0 << "0.00000" << "0.00000";
    // clang-format on
}

void TestPageGeofence::conversions()
{
    QFETCH(double, degrees);
    QFETCH(QString, ddmm);
    QFETCH(QString, degreesBack);
    auto check = [&] {
        const double stored = DegreesToDdmm(degrees);
        QCOMPARE(CVarnelApp::FormatString("%.5f", stored), ddmm);
        QCOMPARE(CVarnelApp::FormatString("%.5f", DdmmToDegrees(stored)), degreesBack);
        // What the map dialog writes into a zone text and a script call.
        QCOMPARE(CVarnelApp::FormatString("%.5f,%.5f,", stored, stored), ddmm + ',' + ddmm + ',');
    };
    check();
    // Under a decimal-comma locale the second run still expects points: a comma as decimal mark
    // could not be told apart from the comma that separates values in a zone text.
    COMMA_DECIMAL_LOCALE(german);
    check();
}

void TestPageGeofence::defaultsAndTexts()
{
    // A file with geofence values and a zone is loaded first, then one without EVENT or GEOFENCE;
    // everything below shows that the second load resets the page to defaults instead of keeping
    // the first file's values.
    m_fx.Load("[EVENT]\r\nGEOFENCE_ENABLE=1\r\nGEOFENCE_TYPE=1\r\n[GEOFENCE]\r\nGEO_00_TITLE=A\r\n");
    m_fx.Load(";Configuration Tool\r\n[SYSTEM]\r\nTIMEZONE=9\r\n");
    CDlgSetEventGeofence* p = m_page;
    // Every check has an empty caption; the texts come from separate labels such as m_lblUse and
    // m_lblRecCh, which languageTexts checks.
    for (QCheckBox* check : {p->m_chkUse, p->m_chkRecCh1, p->m_chkRecCh2, p->m_chkSound, p->m_chkMaskCh1,
                             p->m_chkMaskCh2, p->m_chkMaskAudio}) {
        QVERIFY(!check->isChecked());
        QVERIFY(check->text().isEmpty());
    }
    QCOMPARE(Items(p->m_cboType), (QStringList{"In", "Out"}));
    // Out carries item data 1, the number saveWritesEventKeysInOrder finds in GEOFENCE_TYPE after
    // choosing it.
    QCOMPARE(p->m_cboType->itemData(1).toInt(), 1);
    QCOMPARE(p->m_cboType->currentText(), QStringLiteral("In"));
    QVERIFY(p->ZoneTitles.isEmpty());
    QVERIFY(p->ZonePoints.isEmpty());
    QCOMPARE(p->m_grpGeofence->title(), QStringLiteral("Geofence"));
    // The label text holds a real line break, so the caption shows on two lines.
    QCOMPARE(p->m_lblMaskAudio->text(), QStringLiteral("Mask\nAudio"));
    QCOMPARE(p->m_btnZoneSelect->text(), QStringLiteral("Zone Selection"));
    // The zone button stays enabled although Use is clear; enablingRules checks this in every
    // case.
    QVERIFY(p->m_btnZoneSelect->isEnabled());
    QVERIFY(!p->IsUseChecked());

    // No zones: no GEOFENCE section at all.
    const QByteArray saved = m_fx.Saved();
    QVERIFY(!saved.contains("[GEOFENCE]"));
    // With every check clear, each of the six keys is still written, as 0, in this fixed order.
    QCOMPARE(GeofenceEventLines(saved),
             (QList<QByteArray>{"GEOFENCE_ENABLE=0", "GEOFENCE_TYPE=0", "GEOFENCE_RECCH=0", "GEOFENCE_MASKCH=0",
                                "GEOFENCE_SOUND=0", "GEOFENCE_AUDIO_MASKCH=0"}));
}

void TestPageGeofence::saveWritesEventKeysInOrder()
{
    // Event recording and both cameras, so that every check can be clicked.
    m_fx.Load("[RECORD]\r\nRECORDTYPE=3\r\n");
    CDlgSetEventGeofence* p = m_page;
    Click(p->m_chkUse);
    QVERIFY(p->IsUseChecked());
    Choose(p->m_cboType, 1);
    Click(p->m_chkRecCh2);
    Click(p->m_chkMaskCh1);
    Click(p->m_chkMaskCh2);
    Click(p->m_chkMaskAudio);
    // RECCH and MASKCH are bit masks with CH1 as 1 and CH2 as 2: CH2 alone gives 2, and both masks
    // give 1 + 2 = 3. The audio mask is written as 255, not 1, and Sound stays 0 because it was
    // not clicked.
    QCOMPARE(GeofenceEventLines(m_fx.Saved()),
             (QList<QByteArray>{"GEOFENCE_ENABLE=1", "GEOFENCE_TYPE=1", "GEOFENCE_RECCH=2", "GEOFENCE_MASKCH=3",
                                "GEOFENCE_SOUND=0", "GEOFENCE_AUDIO_MASKCH=255"}));
}

void TestPageGeofence::storedValuesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("stored");
    // In the odd row, RECCH=6 holds bits 2 and 4 and only 2 survives; MASKCH=-1 has every bit, so
    // both channels give 3; TYPE=5 falls back to In (0); AUDIO_MASKCH=1, being non-zero, comes
    // back as 255.
    QTest::addColumn<QList<QByteArray>>("saved");
    // clang-format off
    QTest::newRow("every value set") << QByteArray("GEOFENCE_ENABLE=1\r\nGEOFENCE_TYPE=1\r\nGEOFENCE_RECCH=3\r\nGEOFENCE_MASKCH=1\r\n" "GEOFENCE_SOUND=1\r\nGEOFENCE_AUDIO_MASKCH=255\r\n") << QList<QByteArray>{"GEOFENCE_ENABLE=1", "GEOFENCE_TYPE=1", "GEOFENCE_RECCH=3", "GEOFENCE_MASKCH=1", "GEOFENCE_SOUND=1", "GEOFENCE_AUDIO_MASKCH=255"};
    // Any non-zero value sets a check; unknown bits and an unknown type are dropped.
    QTest::newRow("odd values") << QByteArray("GEOFENCE_ENABLE=7\r\nGEOFENCE_TYPE=5\r\nGEOFENCE_RECCH=6\r\nGEOFENCE_MASKCH=-1\r\n" "GEOFENCE_SOUND=2\r\nGEOFENCE_AUDIO_MASKCH=1\r\n") << QList<QByteArray>{"GEOFENCE_ENABLE=1", "GEOFENCE_TYPE=0", "GEOFENCE_RECCH=2", "GEOFENCE_MASKCH=3", "GEOFENCE_SOUND=1", "GEOFENCE_AUDIO_MASKCH=255"};
    // clang-format on
}

void TestPageGeofence::storedValuesRoundTrip()
{
    QFETCH(QByteArray, stored);
    QFETCH(QList<QByteArray>, saved);
    // Record mode "Continuous" and the speaker off disable some checks; their states are saved all the same.
    m_fx.Load("[EVENT]\r\n" + stored);
    QCOMPARE(GeofenceEventLines(m_fx.Saved()), saved);
    // Reopening the written file must give the same lines, so the replacements above are stable
    // and a second pass changes nothing.
    m_fx.SaveAndReopen();
    QCOMPARE(GeofenceEventLines(m_fx.Saved()), saved);
}

void TestPageGeofence::zoneStorage_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<QByteArray>>("saved");
    // clang-format off
    QTest::newRow("gaps renumbered from 00") << QByteArray("GEO_00_TITLE=Depot\r\nGEO_00_ZONE=3606.49561,12746.62402,3607.00000,12747.00000," "3605.00000,12748.00000\r\nGEO_05_TITLE=Yard\r\nGEO_05_ZONE=1.00000,2.00000,3.00000,4.00000," "5.00000,6.00000\r\n") << QStringList{"Depot", "Yard"} << QList<QByteArray>{"GEO_00_TITLE=Depot", "GEO_00_ZONE=3606.49561,12746.62402,3607.00000,12747.00000,3605.00000,12748.00000", "GEO_01_TITLE=Yard", "GEO_01_ZONE=1.00000,2.00000,3.00000,4.00000,5.00000,6.00000"};
    // A zone exists only through a non-empty title: Empty is kept and gets an empty ZONE, while
    // the untitled GEO_02 points and the empty GEO_03 title are both dropped.
    QTest::newRow("title without zone, zone without title") << QByteArray("GEO_01_TITLE=Empty\r\nGEO_02_ZONE=1.00000,2.00000\r\nGEO_03_TITLE=\r\n") << QStringList{"Empty"} << QList<QByteArray>{"GEO_00_TITLE=Empty", "GEO_00_ZONE="};
    // The zone text is not parsed into pairs; five numbers are written back as read.
    QTest::newRow("odd number of values kept as stored") << QByteArray("GEO_00_TITLE=Odd\r\nGEO_00_ZONE=1.00000,2.00000,3.00000,4.00000,5.00000\r\n") << QStringList{"Odd"} << QList<QByteArray>{"GEO_00_TITLE=Odd", "GEO_00_ZONE=1.00000,2.00000,3.00000,4.00000,5.00000"};
    // clang-format on
    QByteArray twentyTwo;
    QList<QByteArray> twenty;
    QStringList twentyTitles;
    // Twenty-two zones are stored but only GEO_00 to GEO_19 survive, so the expected lists stop at
    // i < 20.
    for (int i = 0; i < 22; ++i) {
        const QByteArray n = QByteArray::number(i).rightJustified(2, '0');
        twentyTwo += "GEO_" + n + "_TITLE=Z" + n + "\r\nGEO_" + n + "_ZONE=" + n + ".00000\r\n";
        if (i < 20) {
            twenty << "GEO_" + n + "_TITLE=Z" + n << "GEO_" + n + "_ZONE=" + n + ".00000";
            twentyTitles << QStringLiteral("Z") + QString::fromLatin1(n);
        }
    }
    // clang-format off
    QTest::newRow("keys from GEO_20 on dropped") << twentyTwo << twentyTitles << twenty;
    // The lower-case geo_00_title is accepted and written in upper case, the later
    // GEO_00_TITLE=Again loses to the first title read, and NOTE is not written back.
    QTest::newRow("other keys of the section dropped") << QByteArray("NOTE=x\r\ngeo_00_title=Lower\r\nGEO_00_ZONE=1.00000\r\nGEO_00_TITLE=Again\r\n") << QStringList{"Lower"} << QList<QByteArray>{"GEO_00_TITLE=Lower", "GEO_00_ZONE=1.00000"};
    // clang-format on
}

void TestPageGeofence::zoneStorage()
{
    QFETCH(QByteArray, section);
    QFETCH(QStringList, titles);
    QFETCH(QList<QByteArray>, saved);
    // GEOFENCE comes before EVENT in the loaded file; the checks below show that the save still
    // puts it after the page's EVENT keys.
    m_fx.Load("[GEOFENCE]\r\n" + section + "[EVENT]\r\nGEOFENCE_ENABLE=1\r\n");
    QCOMPARE(m_page->ZoneTitles, titles);
    QCOMPARE(m_page->ZonePoints.size(), titles.size());
    const QByteArray file = m_fx.Saved();
    QCOMPARE(SectionLines(file, "GEOFENCE"), saved);
    // The section is written after the page's EVENT keys, as one block.
    QCOMPARE(file.count("[GEOFENCE]"), 1);
    QVERIFY(file.indexOf("[GEOFENCE]") > file.indexOf("GEOFENCE_AUDIO_MASKCH="));
}

void TestPageGeofence::utf8TitleByteForByte()
{
    // Korean, an accented Latin letter and a symbol: 3 + 2 + 3 bytes in UTF-8.
    const QByteArray title = "\xea\xb3\xb5\xec\x9e\xa5 Caf\xc3\xa9 \xe2\x82\xac";
    m_fx.Load("[GEOFENCE]\r\nGEO_03_TITLE=" + title + "\r\nGEO_03_ZONE=3606.49561,12746.62402\r\n");
    QCOMPARE(m_page->ZoneTitles, QStringList{QString::fromUtf8(title)});
    // The 16 bytes make 9 UTF-16 units, so the title was decoded as UTF-8 and not as one character
    // per byte.
    QCOMPARE(m_page->ZoneTitles[0].size(), 9);
    // GEO_03 is renumbered to GEO_00 and its bytes are written unchanged.
    QCOMPARE(m_fx.SavedValue("GEOFENCE", "GEO_00_TITLE"), title);
    m_fx.SaveAndReopen();
    QCOMPARE(m_page->ZoneTitles, QStringList{QString::fromUtf8(title)});
    QCOMPARE(m_page->ZonePoints, QStringList{"3606.49561,12746.62402"});

    // A zone added in the map dialog is written the same way.
    m_page->ZoneTitles << QStringLiteral("Zone ü");
    m_page->ZonePoints << QStringLiteral("1.00000,2.00000,3.00000,4.00000,5.00000,6.00000");
    QCOMPARE(m_fx.SavedValue("GEOFENCE", "GEO_01_TITLE"), QByteArray("Zone \xc3\xbc"));

    // A title that begins with U+FEFF (a zero-width no-break space) keeps it.
    m_page->ZoneTitles[1] = QStringLiteral("\uFEFFHome");
    QCOMPARE(m_fx.SavedValue("GEOFENCE", "GEO_01_TITLE"), QByteArray("\xef\xbb\xbfHome"));
    m_fx.SaveAndReopen();
    // After reopening, the leading U+FEFF is still part of the title, so reading does not take it
    // for a byte-order mark and strip it.
    QCOMPARE(m_page->ZoneTitles, (QStringList{QString::fromUtf8(title), QStringLiteral("\uFEFFHome")}));
}

void TestPageGeofence::zonesOfAnotherFileReplaceTheOld()
{
    m_fx.Load("[GEOFENCE]\r\nGEO_00_TITLE=Old\r\nGEO_00_ZONE=1.00000\r\nGEO_01_TITLE=Older\r\n");
    // Older counts although it has no zone text, so two titles are read.
    QCOMPARE(m_page->ZoneTitles.size(), 2);
    // The second file replaces the zones rather than adding to them, and GEO_07 becomes the only
    // zone.
    m_fx.Load("[GEOFENCE]\r\nGEO_07_TITLE=New\r\nGEO_07_ZONE=2.00000\r\n");
    QCOMPARE(m_page->ZoneTitles, QStringList{"New"});
    QCOMPARE(m_page->ZonePoints, QStringList{"2.00000"});
    // A file with no GEOFENCE section empties both lists, and the save then writes no zone lines.
    m_fx.Load("[DEVICE]\r\n");
    QVERIFY(m_page->ZoneTitles.isEmpty());
    QVERIFY(SectionLines(m_fx.Saved(), "GEOFENCE").isEmpty());
}

void TestPageGeofence::enablingRules_data()
{
    QTest::addColumn<int>("use");
    QTest::addColumn<int>("recordMode");
    QTest::addColumn<int>("cam2");
    QTest::addColumn<bool>("ch1");
    QTest::addColumn<bool>("ch2");
    // clang-format off
    QTest::newRow("unused") << 0 << 3 << 1 << false << false;
    QTest::newRow("record off") << 1 << 0 << 1 << false << false;
    QTest::newRow("continuous only") << 1 << 1 << 1 << false << false;
    QTest::newRow("event") << 1 << 2 << 1 << true << true;
    QTest::newRow("continuous and event") << 1 << 3 << 1 << true << true;
    QTest::newRow("event, CAM2 off") << 1 << 2 << 0 << true << false;
    // clang-format on
}

void TestPageGeofence::enablingRules()
{
    QFETCH(int, use);
    QFETCH(int, recordMode);
    QFETCH(int, cam2);
    QFETCH(bool, ch1);
    QFETCH(bool, ch2);
    // cam2 goes into DEVICE CH1_ENABLE, recordMode into RECORDTYPE and use into GEOFENCE_ENABLE;
    // every check is stored set, so a check that ends up disabled still shows that its state is
    // kept.
    m_fx.Load(CVarnelApp::FormatString("[DEVICE]\r\nCH1_ENABLE=%d\r\n[RECORD]\r\nRECORDTYPE=%d\r\n[EVENT]\r\n"
                                       "GEOFENCE_ENABLE=%d\r\nGEOFENCE_RECCH=3\r\nGEOFENCE_MASKCH=3\r\n"
                                       "GEOFENCE_SOUND=1\r\nGEOFENCE_AUDIO_MASKCH=255\r\n",
                                       cam2, recordMode, use)
                  .toLatin1());
    CDlgSetEventGeofence* p = m_page;
    QCOMPARE(p->IsUseChecked(), use != 0);
    // Use itself is never disabled, or a cleared page could not be switched back on.
    QVERIFY(p->m_chkUse->isEnabled());
    QCOMPARE(p->m_chkRecCh1->isEnabled(), ch1);
    QCOMPARE(p->m_chkRecCh2->isEnabled(), ch2);
    for (QWidget* w : std::initializer_list<QWidget*>{p->m_cboType, p->m_chkMaskCh1, p->m_chkMaskCh2, p->m_chkMaskAudio})
        QCOMPARE(w->isEnabled(), use != 0);
    // Sound also depends on the service page: its speaker volume must be non-zero.
    const bool speaker = m_fx.Dlg()->m_pageSystem.m_pageService.SpeakerVolume() != 0;
    QCOMPARE(p->m_chkSound->isEnabled(), use != 0 && speaker);
    QVERIFY(p->m_btnZoneSelect->isEnabled());
    // Only the enabling follows the rules: every check keeps its stored state and is saved.
    QCOMPARE(m_fx.SavedValue("EVENT", "GEOFENCE_RECCH"), QByteArray("3"));
    QCOMPARE(m_fx.SavedValue("EVENT", "GEOFENCE_SOUND"), QByteArray("1"));

    // The same rules when the record page or the device page change.
    CDlgSetRecord& record = m_fx.Dlg()->m_pageRecord;
    // Record mode 1 disables CH1 recording whatever Use is; mode 2 enables it again only with Use
    // set.
    Choose(record.m_cboRecordMode, 1);
    QVERIFY(!p->m_chkRecCh1->isEnabled());
    Choose(record.m_cboRecordMode, 2);
    QCOMPARE(p->m_chkRecCh1->isEnabled(), use != 0);
    CDlgSetDevice& device = m_fx.Dlg()->m_pageDevice;
    // The click flips the camera, so CH2 recording becomes possible exactly when the camera was
    // off before and Use is set.
    Click(device.m_chkCam2);
    QCOMPARE(p->m_chkRecCh2->isEnabled(), use != 0 && cam2 == 0);
}

void TestPageGeofence::useClickKeepsCheckStates()
{
    // Event recording is on but GEOFENCE_ENABLE is absent, so Use starts clear and every dependent
    // control is disabled while the stored checks are set.
    m_fx.Load("[RECORD]\r\nRECORDTYPE=2\r\n[EVENT]\r\nGEOFENCE_RECCH=1\r\nGEOFENCE_MASKCH=2\r\nGEOFENCE_TYPE=1\r\n");
    CDlgSetEventGeofence* p = m_page;
    QVERIFY(!p->m_chkRecCh1->isEnabled());
    Click(p->m_chkUse);
    QVERIFY(p->m_chkRecCh1->isEnabled());
    // CH2 is enabled with no DEVICE section loaded, so the second camera is on by default.
    QVERIFY(p->m_chkRecCh2->isEnabled());
    QVERIFY(p->m_cboType->isEnabled());
    QVERIFY(p->m_chkMaskCh2->isEnabled());
    // Clearing Use again disables the controls but leaves their states; the save shows ENABLE=0
    // next to the kept TYPE, RECCH and MASKCH values.
    Click(p->m_chkUse);
    QVERIFY(!p->m_chkRecCh1->isEnabled());
    QVERIFY(!p->m_cboType->isEnabled());
    QVERIFY(p->m_chkRecCh1->isChecked());
    QVERIFY(p->m_chkMaskCh2->isChecked());
    QCOMPARE(GeofenceEventLines(m_fx.Saved()),
             (QList<QByteArray>{"GEOFENCE_ENABLE=0", "GEOFENCE_TYPE=1", "GEOFENCE_RECCH=1", "GEOFENCE_MASKCH=2",
                                "GEOFENCE_SOUND=0", "GEOFENCE_AUDIO_MASKCH=0"}));
}

void TestPageGeofence::soundFollowsSpeakerAndUse()
{
    // The service page passes whether its speaker volume allows sound; Sound needs Use as well.
    m_fx.Load("[EVENT]\r\nGEOFENCE_SOUND=1\r\n");
    CDlgSetEventGeofence* p = m_page;
    // Allowing sound is not enough while Use is clear.
    p->AllowSound(true);
    QVERIFY(!p->m_chkSound->isEnabled());
    Click(p->m_chkUse);
    p->AllowSound(true);
    QVERIFY(p->m_chkSound->isEnabled());
    // Withdrawing the speaker disables Sound but keeps its check, and the save still writes 1.
    p->AllowSound(false);
    QVERIFY(!p->m_chkSound->isEnabled());
    QVERIFY(p->m_chkSound->isChecked());
    QCOMPARE(m_fx.SavedValue("EVENT", "GEOFENCE_SOUND"), QByteArray("1"));
}

void TestPageGeofence::languageTexts()
{
    // The fixture is restarted with language texts passed to Start; keys of their EVENT section
    // replace the page's English texts.
    m_fx.Stop();
    QVERIFY(m_fx.Start(0, "[EVENT]\r\nGEOFENCE=G\xc3\xa9ofence\r\nMASKAUDIO=Masque\\nAudio\r\nIN=Entr\xc3\xa9" "e\r\n"
                          "ZONESELECT=Zones\r\nRECCH=Canal\r\n"));
    // The restart built a new window, so the page is looked up again rather than taken from
    // m_page.
    CDlgSetEventGeofence* p = &m_fx.Dlg()->m_pageEvent.m_pageGeofence;
    QCOMPARE(p->m_grpGeofence->title(), QStringLiteral("Géofence"));
    // The backslash-n pair in the language text becomes a real line break.
    QCOMPARE(p->m_lblMaskAudio->text(), QStringLiteral("Masque\nAudio"));
    QCOMPARE(p->m_cboType->itemText(0), QStringLiteral("Entrée"));
    // Out has no entry in the language text and keeps its English text, as Use does below.
    QCOMPARE(p->m_cboType->itemText(1), QStringLiteral("Out"));
    QCOMPARE(p->m_btnZoneSelect->text(), QStringLiteral("Zones"));
    QCOMPARE(p->m_lblRecCh->text(), QStringLiteral("Canal"));
    QCOMPARE(p->m_lblUse->text(), QStringLiteral("Use"));
}

void TestPageGeofence::screenshot()
{
    // Under a real display (VARNEL_SCREENSHOT_DIR set), a picture of the page as a user sees it.
    const QByteArray shots = qgetenv("VARNEL_SCREENSHOT_DIR");
    // Without the directory the slot is skipped, not failed, so ordinary runs pass without a
    // display.
    if (shots.isEmpty())
        QSKIP("set VARNEL_SCREENSHOT_DIR to take the picture");
    m_fx.Load("[RECORD]\r\nRECORDTYPE=3\r\n[EVENT]\r\nGEOFENCE_ENABLE=1\r\nGEOFENCE_TYPE=1\r\nGEOFENCE_RECCH=1\r\n"
              "GEOFENCE_MASKCH=2\r\nGEOFENCE_SOUND=1\r\n");
    CVarnelDlg* dlg = m_fx.Dlg();
    // The event page is chosen in the top-level tab widget by its index among TopLevelPages, and
    // then the geofence tab inside it.
    dlg->m_tab->setCurrentIndex(dlg->TopLevelPages().indexOf(&dlg->m_pageEvent));
    ShowTab(dlg->m_pageEvent.m_tab, m_page);
    dlg->show();
    // Waiting until the window is exposed keeps grab from capturing a window that has not been
    // drawn yet.
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QVERIFY(dlg->grab().save(QString::fromLocal8Bit(shots) + "/geofence_page.png"));
}

// QTEST_MAIN supplies main, and the .moc include below is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestPageGeofence)
#include "tst_pagegeofence.moc"
