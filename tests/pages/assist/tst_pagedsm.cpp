// The DSM page in the real main window: defaults, the keys a save writes and their order, the head area
// and offsets, speed conversions, the clamps on leaving an edit, enabling by the checks and by the device
// page's CAM2, the seat diagram, and edition 25.

#include "CommaLocale.h"
#include "pages/PageFixture.h"

#include "app/KvEdit.h"
#include "pages/assist/DlgSetEventDsm.h"
#include "pages/assist/DlgSetEventDsmHeadArea.h"
#include "pages/assist/SeatDiagram.h"
#include "pages/general/DlgSetDevice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace pagetest;

namespace {

using Dsm = CDlgSetEventDsm;
using Tile = CSeatDiagram::Tile;

// The degree sign that every yaw and pitch display appends to its number; tests build expected
// display text as the number followed by this character.
const QChar kDegree(0x00B0);  // the degree sign

// The DSM section, in its exact key order, that a save writes for a file with no DSM section. The
// German-locale test also uses its size as the expected number of saved lines.
const QList<QByteArray> kDefaultLines = {
    "DSM_ENABLE=0",
    "DSM_SPEED_MIN=0",
    "DSM_SPEED_MAX=200",
    "DSM_AUTO_CALIBRATION=1",
    "DSM_AUTO_DRIVER_POSITION=1",
    "DSM_AUTO_CALIBRATION_SEC=30",
    "DSM_AUTO_CALIBRATION_INTERVAL=30",
    "DSM_AUTO_CALIBRATION_SPEED=20",
    "DSM_DETECT_AREA=0,0,0,0",
    "DSM_DROWSINESS_ENABLE=1",
    "DSM_DROWSINESS_THRESHOLD=50",
    "DSM_DROWSINESS_TIME_THRESHOLD=3",
    "DSM_DROWSINESS_SOUND=1",
    "DSM_DROWSINESS_DETECT_INTERVAL=3",
    "DSM_DROWSINESS_MEVENT_TIME=100",
    "DSM_DROWSINESS_MEVENT_LEVEL2=3",
    "DSM_DISTRACTION_ENABLE=1",
    "DSM_DISTRACTION_THRESHOLD_RIGHT=50",
    "DSM_DISTRACTION_TIME_THRESHOLD_RIGHT=2",
    "DSM_DISTRACTION_THRESHOLD_LEFT=50",
    "DSM_DISTRACTION_TIME_THRESHOLD_LEFT=2",
    "DSM_DISTRACTION_THRESHOLD_DOWN=50",
    "DSM_DISTRACTION_TIME_THRESHOLD_DOWN=2",
    "DSM_DISTRACTION_SOUND=1",
    "DSM_DISTRACTION_DETECT_INTERVAL=3",
    "DSM_DISTRACTION_MEVENT_TIME=100",
    "DSM_DISTRACTION_MEVENT_LEVEL2=3",
    "DSM_YAW_OFFSET=0",
    "DSM_PITCH_OFFSET=0",
    "DSM_SMOKE_ENABLE=1",
    "DSM_SMOKE_THRESHOLD=80",
    "DSM_SMOKE_TIME_THRESHOLD=3",
    "DSM_SMOKE_SOUND=1",
    "DSM_SMOKE_DETECT_INTERVAL=3",
    "DSM_PHONE_ENABLE=1",
    "DSM_PHONE_THRESHOLD=80",
    "DSM_PHONE_TIME_THRESHOLD=3",
    "DSM_PHONE_SOUND=1",
    "DSM_PHONE_DETECT_INTERVAL=3",
};

// The smallest file that turns Use on: every other DSM key takes its default. Tests that type into
// edits load this first, because with Use off the edits are disabled.
const QByteArray kUseOn = "[DSM]\r\nDSM_ENABLE=1\r\n";

}  // namespace

// Qt Test runs init() before and cleanup() after every private slot, so each test starts from a
// freshly started main window. A slot ending in _data supplies the rows for the slot of the same
// name, which reads them with QFETCH.
class TestPageDsm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void manualDetectRunsTheHeadAreaDialog_data();
    void manualDetectRunsTheHeadAreaDialog();

    void defaultsWithoutDsmSection();
    void lists();
    void saveWritesEveryKeyInOrder();
    void headAreaFields_data();
    void headAreaFields();
    void driverPosition_data();
    void driverPosition();
    void multiEventClampedOnLoadThresholdsOnLeaving();
    void clampOnLeaving_data();
    void clampOnLeaving();
    void speedConversion_data();
    void speedConversion();
    void savedInImperial();
    void openingWhileImperialShowsMetricFirst();
    void offsetsShownWithSign_data();
    void offsetsShownWithSign();
    void seatTiles_data();
    void seatTiles();
    void seatTilesFollowClicks();
    void useAndEventChecksEnable();
    void rowTextsFollowTheirRows();
    void camera2GatesUse();
    void camera2OffInTheFileGatesUse_data();
    void camera2OffInTheFileGatesUse();
    void edition25HidesSmokingAndCalling();
    void languageTexts();
    void savedInCLocaleUnderGerman();

private:
    // Owns the running main window and offers the Load and Saved helpers the tests use to open a
    // file and read back what a save writes.
    MainWindowFixture m_fx;
    // Points into the fixture's dialog. The tests take it again after every Restart and clear it
    // in cleanup.
    Dsm* m_page = nullptr;
};

void TestPageDsm::init()
{
    // QVERIFY inside init fails the current test without running its body if the window cannot be
    // started.
    QVERIFY(m_fx.Start());
    // The DSM page lives inside the event page of the main dialog, so the pointer stays valid only
    // as long as that dialog does.
    m_page = &m_fx.Dlg()->m_pageEvent.m_pageDsm;
}

void TestPageDsm::cleanup()
{
    // Cleared before Stop so no test can reach a page that Stop has torn down.
    m_page = nullptr;
    m_fx.Stop();
}

// Loads a file with non-default DSM values, then a file with no DSM section, and checks that every
// control returns to its default rather than keeping the first file's values.
void TestPageDsm::defaultsWithoutDsmSection()
{
    m_fx.Load("[DSM]\r\nDSM_ENABLE=1\r\nDSM_SPEED_MAX=90\r\nDSM_AUTO_DRIVER_POSITION=2\r\nDSM_DETECT_AREA=1,2,3,4\r\n"
              "DSM_YAW_OFFSET=5\r\nDSM_SMOKE_ENABLE=0\r\nDSM_DISTRACTION_SOUND=2\r\n");
    // This second file has a SYSTEM section but no DSM section at all.
    m_fx.Load(";Configuration Tool\r\n[SYSTEM]\r\nTIMEZONE=9\r\n");

    Dsm* p = m_page;
    QVERIFY(!p->m_chkUse->isChecked());
    QVERIFY(p->m_chkUse->isEnabled());
    QVERIFY(p->m_chkAutoCalibration->isChecked());
    // Right is the default seat. It matches DSM_AUTO_DRIVER_POSITION=1 in kDefaultLines, and 1
    // means right in driverPosition_data.
    QVERIFY(p->m_rdoRightSide->isChecked());
    QVERIFY(!p->m_rdoLeftSide->isChecked());
    QVERIFY(!p->m_rdoCenterSide->isChecked());
    QCOMPARE(p->m_cboCalibrationTime->currentText(), QStringLiteral("30 Sec"));
    QCOMPARE(p->m_cboCalibrationInterval->currentText(), QStringLiteral("30 Min"));
    QCOMPARE(p->m_edtCalibrationSpeed->text(), QStringLiteral("20"));
    QCOMPARE(p->m_edtSpeedMin->text(), QStringLiteral("0"));
    QCOMPARE(p->m_edtSpeedMax->text(), QStringLiteral("200"));
    QCOMPARE(p->m_nHeadAreaLeft, 0);
    QCOMPARE(p->m_nHeadAreaTop, 0);
    QCOMPARE(p->m_nHeadAreaRight, 0);
    QCOMPARE(p->m_nHeadAreaBottom, 0);
    // Thresholds across all rows in row order: one for drowsiness, three for distraction (right,
    // left, down, as in kDefaultLines), then smoking and calling. The times follow the same order.
    const QString thresholds[] = {"50", "50", "50", "50", "80", "80"};
    const QString times[] = {"3 Sec", "2 Sec", "2 Sec", "2 Sec", "3 Sec", "3 Sec"};
    int at = 0;
    // `at` runs across rows, so each row's Thresholds() count decides which entries of the two
    // arrays it is checked against.
    for (const Dsm::DsmEventRow& row : p->m_Rows) {
        QVERIFY(row.m_chkEvent->isChecked());
        for (int i = 0; i < row.Thresholds(); ++i, ++at) {
            QCOMPARE(row.m_edtThreshold[i]->text(), thresholds[at]);
            QCOMPARE(row.m_cboTimeThreshold[i]->currentText(), times[at]);
        }
        // Rows with a sound combo (drowsiness and distraction in the saved keys) also carry the
        // multi-event edit and the Lv2 counter. The others have only a sound check.
        if (row.m_cboSound) {
            // "All" is the second of Off, All, Lv2, which matches the default SOUND=1.
            QCOMPARE(row.m_cboSound->currentText(), QStringLiteral("All"));
            QCOMPARE(row.m_edtMultiEvent->text(), QStringLiteral("100"));
            QCOMPARE(row.m_cboLv2Counter->currentText(), QStringLiteral("3"));
        } else {
            QVERIFY(row.m_chkSound->isChecked());
        }
        QCOMPARE(row.m_cboDetectInterval->currentText(), QStringLiteral("3 Sec"));
    }
    // Confirms the rows hold exactly six thresholds in total, so no entry of the arrays was
    // skipped or left unchecked.
    QCOMPARE(at, 6);
    QCOMPARE(p->m_nYawOffset, 0);
    QCOMPARE(p->m_nPitchOffset, 0);
    QCOMPARE(p->m_edtYawOffset->text(), QStringLiteral("0") + kDegree);
    QCOMPARE(p->m_edtPitchOffset->text(), QStringLiteral("0") + kDegree);
    // With km/h, the default unit, the speed caption shows the range 0 to 200.
    QCOMPARE(p->m_lblSpeed->text(), QStringLiteral("Speed (0~200)"));
    QCOMPARE(p->m_lblSpeedUnit->text(), QStringLiteral("km/h"));
    QCOMPARE(p->m_lblCalibrationSpeedUnit->text(), QStringLiteral("km/h (0~200)"));

    // Use is off: only Use itself can be changed.
    QVERIFY(!p->m_edtSpeedMin->isEnabled());
    QVERIFY(!p->m_chkAutoCalibration->isEnabled());
    QVERIFY(!p->m_rdoRightSide->isEnabled());
    QVERIFY(!p->m_btnManualDetect->isEnabled());
    QVERIFY(!p->m_Rows[Dsm::Drowsiness].m_chkEvent->isEnabled());

    // SavedSection gives the DSM lines a save would write, in order, so this compares both the
    // values and the key order.
    QCOMPARE(m_fx.SavedSection("DSM"), kDefaultLines);
}

// Checks the combo contents and what happens when a file holds a value that is in none of the
// lists.
void TestPageDsm::lists()
{
    Dsm* p = m_page;
    QCOMPARE(Items(p->m_cboCalibrationTime), (QStringList{"10 Sec", "20 Sec", "30 Sec", "40 Sec", "50 Sec", "60 Sec"}));
    QCOMPARE(Items(p->m_cboCalibrationInterval), (QStringList{"10 Min", "30 Min", "1 Hour", "2 Hour", "3 Hour",
                                                              "4 Hour", "5 Hour", "6 Hour", "12 Hour", "24 Hour"}));
    // The interval combo shows text but saves its item data. The data is in minutes, so "1 Hour"
    // carries 60 and "24 Hour" carries 1440.
    QList<int> minutes;
    for (int i = 0; i < p->m_cboCalibrationInterval->count(); ++i)
        minutes << p->m_cboCalibrationInterval->itemData(i).toInt();
    QCOMPARE(minutes, (QList<int>{10, 30, 60, 120, 180, 240, 300, 360, 720, 1440}));
    const Dsm::DsmEventRow& distraction = p->m_Rows[Dsm::Distraction];
    QCOMPARE(Items(distraction.m_cboSound), (QStringList{"Off", "All", "Lv2"}));
    // The Lv2 counter has eleven items, and the first is "Off".
    QCOMPARE(distraction.m_cboLv2Counter->count(), 11);
    QCOMPARE(distraction.m_cboLv2Counter->itemText(0), QStringLiteral("Off"));
    QCOMPARE(distraction.m_cboTimeThreshold[2]->count(), 10);
    // The detect interval offers sixty items; the calling row's last item is "60 Sec".
    QCOMPARE(distraction.m_cboDetectInterval->count(), 60);
    QCOMPARE(p->m_Rows[Dsm::Phone].m_cboDetectInterval->itemText(59), QStringLiteral("60 Sec"));

    // 45 is not an interval in the list and 11 is past the ten time items. Both fall back to the
    // first item, "10 Min" and "1 Sec", and the save writes the fallback, 10, not 45.
    m_fx.Load("[DSM]\r\nDSM_AUTO_CALIBRATION_INTERVAL=45\r\nDSM_PHONE_TIME_THRESHOLD=11\r\n");
    QCOMPARE(p->m_cboCalibrationInterval->currentText(), QStringLiteral("10 Min"));
    QCOMPARE(p->m_Rows[Dsm::Phone].m_cboTimeThreshold[0]->currentText(), QStringLiteral("1 Sec"));
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_AUTO_CALIBRATION_INTERVAL"), QByteArray("10"));
}

// The file lists its keys out of order (pitch first). The save must still write the fixed order of
// kDefaultLines. Values that nothing here changes, such as the threshold of 150, are written back
// as loaded.
void TestPageDsm::saveWritesEveryKeyInOrder()
{
    // The file gives position 0 (left). Clicking Center below makes the save write 2.
    m_fx.Load("[DSM]\r\nDSM_PITCH_OFFSET=-7\r\nDSM_ENABLE=1\r\nDSM_DETECT_AREA=10,20,50,60\r\nDSM_YAW_OFFSET=12\r\n"
              "DSM_AUTO_DRIVER_POSITION=0\r\nDSM_DROWSINESS_THRESHOLD=150\r\n");
    Dsm* p = m_page;
    TypeInto(p->m_edtSpeedMin, QStringLiteral("10"));
    TypeInto(p->m_edtSpeedMax, QStringLiteral("120"));
    // Each value passed to Choose reappears as the saved number, for example 720 for the interval
    // and 2 for the drowsiness sound.
    Choose(p->m_cboCalibrationTime, 50);
    Choose(p->m_cboCalibrationInterval, 720);
    TypeInto(p->m_edtCalibrationSpeed, QStringLiteral("35"));
    Click(p->m_rdoCenterSide);
    const Dsm::DsmEventRow& drowsiness = p->m_Rows[Dsm::Drowsiness];
    const Dsm::DsmEventRow& distraction = p->m_Rows[Dsm::Distraction];
    // Choose(…, 5) for the drowsiness time threshold is saved as DSM_DROWSINESS_TIME_THRESHOLD=5.
    Choose(drowsiness.m_cboTimeThreshold[0], 5);
    Choose(drowsiness.m_cboSound, 2);
    Choose(drowsiness.m_cboDetectInterval, 30);
    TypeInto(drowsiness.m_edtMultiEvent, QStringLiteral("200"));
    Choose(drowsiness.m_cboLv2Counter, 10);
    // The three distraction edits are right, left and down, saved as the RIGHT, LEFT and DOWN keys
    // in that order.
    TypeInto(distraction.m_edtThreshold[0], QStringLiteral("61"));
    TypeInto(distraction.m_edtThreshold[1], QStringLiteral("62"));
    TypeInto(distraction.m_edtThreshold[2], QStringLiteral("63"));
    Choose(distraction.m_cboTimeThreshold[0], 4);
    Choose(distraction.m_cboTimeThreshold[1], 5);
    Choose(distraction.m_cboTimeThreshold[2], 6);
    Choose(distraction.m_cboSound, 0);
    // Each click toggles a check that starts on: the smoking sound becomes 0 and the calling event
    // becomes 0.
    Click(p->m_Rows[Dsm::Smoke].m_chkSound);
    Click(p->m_Rows[Dsm::Phone].m_chkEvent);

    const QList<QByteArray> expected = {
        "DSM_ENABLE=1",
        "DSM_SPEED_MIN=10",
        "DSM_SPEED_MAX=120",
        "DSM_AUTO_CALIBRATION=1",
        "DSM_AUTO_DRIVER_POSITION=2",
        "DSM_AUTO_CALIBRATION_SEC=50",
        "DSM_AUTO_CALIBRATION_INTERVAL=720",
        "DSM_AUTO_CALIBRATION_SPEED=35",
        "DSM_DETECT_AREA=10,20,50,60",
        "DSM_DROWSINESS_ENABLE=1",
        "DSM_DROWSINESS_THRESHOLD=150",
        "DSM_DROWSINESS_TIME_THRESHOLD=5",
        "DSM_DROWSINESS_SOUND=2",
        "DSM_DROWSINESS_DETECT_INTERVAL=30",
        "DSM_DROWSINESS_MEVENT_TIME=200",
        "DSM_DROWSINESS_MEVENT_LEVEL2=10",
        "DSM_DISTRACTION_ENABLE=1",
        "DSM_DISTRACTION_THRESHOLD_RIGHT=61",
        "DSM_DISTRACTION_TIME_THRESHOLD_RIGHT=4",
        "DSM_DISTRACTION_THRESHOLD_LEFT=62",
        "DSM_DISTRACTION_TIME_THRESHOLD_LEFT=5",
        "DSM_DISTRACTION_THRESHOLD_DOWN=63",
        "DSM_DISTRACTION_TIME_THRESHOLD_DOWN=6",
        "DSM_DISTRACTION_SOUND=0",
        "DSM_DISTRACTION_DETECT_INTERVAL=3",
        "DSM_DISTRACTION_MEVENT_TIME=100",
        "DSM_DISTRACTION_MEVENT_LEVEL2=3",
        "DSM_YAW_OFFSET=12",
        "DSM_PITCH_OFFSET=-7",
        "DSM_SMOKE_ENABLE=1",
        "DSM_SMOKE_THRESHOLD=80",
        "DSM_SMOKE_TIME_THRESHOLD=3",
        "DSM_SMOKE_SOUND=0",
        "DSM_SMOKE_DETECT_INTERVAL=3",
        "DSM_PHONE_ENABLE=0",
        "DSM_PHONE_THRESHOLD=80",
        "DSM_PHONE_TIME_THRESHOLD=3",
        "DSM_PHONE_SOUND=1",
        "DSM_PHONE_DETECT_INTERVAL=3",
    };
    // The drowsiness threshold of 150 is above the 1 to 100 range that clampOnLeaving enforces. It
    // survives because the edit was never left, and the save itself does not clamp thresholds.
    QCOMPARE(m_fx.SavedSection("DSM"), expected);
}

// Each row loads a DSM_DETECT_AREA value after a file whose head area was 1,2,3,4. It checks the
// four stored sides and the value written back.
void TestPageDsm::headAreaFields_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QList<int>>("area");
    QTest::addColumn<QByteArray>("saved");
    // Loaded after a file whose head area was 1, 2, 3, 4.
    // clang-format off
    QTest::newRow("two fields keep the last two") << QByteArray("10,20") << QList<int>{10, 20, 3, 4} << QByteArray("10,20,3,4");
    QTest::newRow("four fields") << QByteArray("5,6,70,80") << QList<int>{5, 6, 70, 80} << QByteArray("5,6,70,80");
    QTest::newRow("a fifth field is ignored") << QByteArray("5,6,7,8,9") << QList<int>{5, 6, 7, 8} << QByteArray("5,6,7,8");
    // Per the expected values, "x" and an empty field read as 0, "12y" reads as its leading 12,
    // and "-3" keeps its sign.
    QTest::newRow("text fields read as 0") << QByteArray("x,12y,,-3") << QList<int>{0, 12, 0, -3} << QByteArray("0,12,0,-3");
    // A missing key resets all four sides to 0, unlike a short value, which keeps the earlier
    // sides.
    QTest::newRow("missing key gives 0,0,0,0") << QByteArray() << QList<int>{0, 0, 0, 0} << QByteArray("0,0,0,0");
    // clang-format on
}

void TestPageDsm::headAreaFields()
{
    QFETCH(QByteArray, stored);
    QFETCH(QList<int>, area);
    QFETCH(QByteArray, saved);
    // The first file sets the head area to non-zero values, so a side that falls back to 0 can be
    // told apart from one that was kept.
    m_fx.Load("[DSM]\r\nDSM_DETECT_AREA=1,2,3,4\r\n", QStringLiteral("first.ini"));
    // A null `stored` stands for a DSM section without the key, which is the missing-key row.
    m_fx.Load(stored.isNull() ? QByteArray("[DSM]\r\n") : "[DSM]\r\nDSM_DETECT_AREA=" + stored + "\r\n");
    QCOMPARE((QList<int>{m_page->m_nHeadAreaLeft, m_page->m_nHeadAreaTop, m_page->m_nHeadAreaRight,
                         m_page->m_nHeadAreaBottom}),
             area);
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_DETECT_AREA"), saved);
}

// Values outside 0 to 2 map to left and are saved as 0.
void TestPageDsm::driverPosition_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("checked");  // 0 left, 1 right, 2 centre
    // clang-format off
    QTest::newRow("left") << 0 << 0;
    QTest::newRow("right") << 1 << 1;
    QTest::newRow("centre") << 2 << 2;
    QTest::newRow("7 is left") << 7 << 0;
    QTest::newRow("-1 is left") << -1 << 0;
    // clang-format on
}

void TestPageDsm::driverPosition()
{
    QFETCH(int, stored);
    QFETCH(int, checked);
    // The first file picks centre. A value that left the radios untouched would show centre, not
    // the left that the out-of-range rows expect.
    m_fx.Load("[DSM]\r\nDSM_AUTO_DRIVER_POSITION=2\r\n", QStringLiteral("first.ini"));
    m_fx.Load("[DSM]\r\nDSM_AUTO_DRIVER_POSITION=" + QByteArray::number(stored) + "\r\n");
    QCOMPARE(m_page->m_rdoLeftSide->isChecked(), checked == 0);
    QCOMPARE(m_page->m_rdoRightSide->isChecked(), checked == 1);
    QCOMPARE(m_page->m_rdoCenterSide->isChecked(), checked == 2);
    // The save writes the checked radio's index, so 7 or -1 comes back as 0.
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_AUTO_DRIVER_POSITION"), QByteArray::number(checked));
}

// The multi-event time is clamped to 30–300 as soon as the file loads (5 becomes 30, 400 becomes
// 300). Thresholds keep out-of-range values until their edit is left. Speeds show the loaded 500
// but are clamped when saved.
void TestPageDsm::multiEventClampedOnLoadThresholdsOnLeaving()
{
    m_fx.Load("[DSM]\r\nDSM_ENABLE=1\r\nDSM_DROWSINESS_MEVENT_TIME=5\r\nDSM_DISTRACTION_MEVENT_TIME=400\r\n"
              "DSM_SMOKE_THRESHOLD=150\r\nDSM_DISTRACTION_THRESHOLD_DOWN=0\r\nDSM_SPEED_MAX=500\r\n");
    Dsm* p = m_page;
    QCOMPARE(p->m_Rows[Dsm::Drowsiness].m_edtMultiEvent->text(), QStringLiteral("30"));
    QCOMPARE(p->m_Rows[Dsm::Distraction].m_edtMultiEvent->text(), QStringLiteral("300"));
    CKvEdit* smoke = p->m_Rows[Dsm::Smoke].m_edtThreshold[0];
    QCOMPARE(smoke->text(), QStringLiteral("150"));
    QCOMPARE(p->m_edtSpeedMax->text(), QStringLiteral("500"));
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_DROWSINESS_MEVENT_TIME"), QByteArray("30"));
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_DISTRACTION_MEVENT_TIME"), QByteArray("300"));
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_SMOKE_THRESHOLD"), QByteArray("150"));
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_DISTRACTION_THRESHOLD_DOWN"), QByteArray("0"));
    // The edit still shows 500, but the save writes the km/h limit of 200.
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_SPEED_MAX"), QByteArray("200"));  // speeds are clamped by the save

    // Leaving the smoking edit clamps its 150 to the 1–100 range.
    LeaveEdit(smoke);
    QCOMPARE(smoke->text(), QStringLiteral("100"));
    // The down threshold was loaded as 0. Leaving its edit raises it to the minimum of 1, which
    // the save then writes.
    LeaveEdit(p->m_Rows[Dsm::Distraction].m_edtThreshold[2]);
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_SMOKE_THRESHOLD"), QByteArray("100"));
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_DISTRACTION_THRESHOLD_DOWN"), QByteArray("1"));
}

// Each row names an edit, a speed unit (0 km/h, 1 mi/h), what is typed, and the text expected
// after the edit loses focus.
void TestPageDsm::clampOnLeaving_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    // clang-format off
    QTest::newRow("minimum capped") << "min" << 0 << "250" << "200";
    // In mi/h the cap is 124, the mi/h figure the page shows for 200 km/h.
    QTest::newRow("minimum capped, mi/h") << "min" << 1 << "150" << "124";
    QTest::newRow("maximum capped") << "max" << 0 << "999" << "200";
    // An empty speed edit becomes 0, while an empty threshold (the looking-right row) becomes its
    // minimum of 1.
    QTest::newRow("maximum empty") << "max" << 0 << "" << "0";
    QTest::newRow("calibration speed capped, mi/h") << "calib" << 1 << "130" << "124";
    // 150 is within the km/h range of 0 to 200, so it is kept.
    QTest::newRow("calibration speed kept") << "calib" << 0 << "150" << "150";
    // Speed edits take at most three characters, so typing "1234" leaves "123" before the clamp
    // runs.
    QTest::newRow("speed typing stops at 3") << "min" << 0 << "1234" << "123";
    QTest::newRow("drowsiness 0") << "drowsy" << 0 << "0" << "1";
    QTest::newRow("drowsiness 101") << "drowsy" << 0 << "101" << "100";
    QTest::newRow("looking right empty") << "right" << 0 << "" << "1";
    QTest::newRow("looking left 100") << "left" << 0 << "100" << "100";
    QTest::newRow("looking down 999") << "down" << 0 << "999" << "100";
    QTest::newRow("smoking 50") << "smoke" << 0 << "50" << "50";
    QTest::newRow("calling 200") << "phone" << 0 << "200" << "100";
    // The multi-event bounds are 30 and 300 in either unit: 29 becomes 30 and 301 becomes 300.
    QTest::newRow("drowsiness multi-event 29") << "mevent0" << 0 << "29" << "30";
    QTest::newRow("distraction multi-event 301") << "mevent1" << 1 << "301" << "300";
    // clang-format on
}

void TestPageDsm::clampOnLeaving()
{
    QFETCH(QString, edit);
    QFETCH(int, unit);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    // Use must be on or the edit is disabled. The unit is set before typing so the clamp uses that
    // unit's bounds.
    m_fx.Load(kUseOn);
    m_page->SetSpeedUnit(unit);
    Dsm* p = m_page;
    const QHash<QString, CKvEdit*> edits = {
        {"min", p->m_edtSpeedMin},
        {"max", p->m_edtSpeedMax},
        {"calib", p->m_edtCalibrationSpeed},
        {"drowsy", p->m_Rows[Dsm::Drowsiness].m_edtThreshold[0]},
        {"right", p->m_Rows[Dsm::Distraction].m_edtThreshold[0]},
        {"left", p->m_Rows[Dsm::Distraction].m_edtThreshold[1]},
        {"down", p->m_Rows[Dsm::Distraction].m_edtThreshold[2]},
        {"smoke", p->m_Rows[Dsm::Smoke].m_edtThreshold[0]},
        {"phone", p->m_Rows[Dsm::Phone].m_edtThreshold[0]},
        {"mevent0", p->m_Rows[Dsm::Drowsiness].m_edtMultiEvent},
        {"mevent1", p->m_Rows[Dsm::Distraction].m_edtMultiEvent},
    };
    // An unknown name in a data row gives a null pointer, which the QVERIFY below reports instead
    // of crashing.
    CKvEdit* e = edits.value(edit);
    QVERIFY(e && e->isEnabled());
    TypeInto(e, typed);
    LeaveEdit(e);
    QCOMPARE(e->text(), after);
}

// Each row loads one speed in km/h, switches to mi/h and back, and checks both displays.
void TestPageDsm::speedConversion_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("metric");
    QTest::addColumn<QString>("imperial");
    QTest::addColumn<QString>("back");
    // clang-format off
    QTest::newRow("maximum 200") << QByteArray("DSM_SPEED_MAX") << 200 << "124" << "200";
    QTest::newRow("calibration 20") << QByteArray("DSM_AUTO_CALIBRATION_SPEED") << 20 << "12" << "20";
    QTest::newRow("minimum 0") << QByteArray("DSM_SPEED_MIN") << 0 << "0" << "0";
    QTest::newRow("minimum 100") << QByteArray("DSM_SPEED_MIN") << 100 << "62" << "100";
    // 500 km/h shows as the 124 cap in mi/h, yet switching back gives 500. Returning to km/h
    // therefore does not reconvert the capped 124 shown.
    QTest::newRow("maximum 500 capped in mi/h") << QByteArray("DSM_SPEED_MAX") << 500 << "124" << "500";
    // clang-format on
}

void TestPageDsm::speedConversion()
{
    QFETCH(QByteArray, key);
    QFETCH(int, metric);
    QFETCH(QString, imperial);
    QFETCH(QString, back);
    m_fx.Load("[DSM]\r\n" + key + '=' + QByteArray::number(metric) + "\r\n");
    CKvEdit* e = key == "DSM_SPEED_MIN"   ? m_page->m_edtSpeedMin
                 : key == "DSM_SPEED_MAX" ? m_page->m_edtSpeedMax
                                          : m_page->m_edtCalibrationSpeed;
    // After the switch the displays show mi/h values, for example 200 as 124, 20 as 12 and 100 as
    // 62, and both captions give the range 0~124.
    m_page->SetSpeedUnit(1);
    QCOMPARE(e->text(), imperial);
    QCOMPARE(m_page->m_lblSpeed->text(), QStringLiteral("Speed (0~124)"));
    QCOMPARE(m_page->m_lblSpeedUnit->text(), QStringLiteral("mi/h"));
    QCOMPARE(m_page->m_lblCalibrationSpeedUnit->text(), QStringLiteral("mi/h (0~124)"));
    // Setting the unit already in force must not convert again, so the text stays at the mi/h
    // value.
    m_page->SetSpeedUnit(1);
    QCOMPARE(e->text(), imperial);
    m_page->SetSpeedUnit(0);
    QCOMPARE(e->text(), back);
    QCOMPARE(m_page->m_lblSpeed->text(), QStringLiteral("Speed (0~200)"));
    QCOMPARE(m_page->m_lblCalibrationSpeedUnit->text(), QStringLiteral("km/h (0~200)"));
}

// Speeds typed in mi/h are saved in km/h: 12 is saved as 19, and 124 as 200. The calibration
// speed's 130 was never left, so it is not clamped in the edit, and the save writes the 200 limit.
void TestPageDsm::savedInImperial()
{
    m_fx.Load(kUseOn);
    m_page->SetSpeedUnit(1);
    TypeInto(m_page->m_edtSpeedMin, QStringLiteral("12"));
    TypeInto(m_page->m_edtSpeedMax, QStringLiteral("124"));
    TypeInto(m_page->m_edtCalibrationSpeed, QStringLiteral("130"));  // not left: the save clamps
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_SPEED_MIN"), QByteArray("19"));
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_SPEED_MAX"), QByteArray("200"));
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_AUTO_CALIBRATION_SPEED"), QByteArray("200"));
    // Thresholds and times are not speeds.
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_SMOKE_THRESHOLD"), QByteArray("80"));
}

// Loading a file while mi/h is selected switches the page back to km/h and shows the file's
// numbers unconverted. The save then equals that of a fresh load.
void TestPageDsm::openingWhileImperialShowsMetricFirst()
{
    const QByteArray file = "[DSM]\r\nDSM_SPEED_MIN=30\r\nDSM_SPEED_MAX=150\r\nDSM_AUTO_CALIBRATION_SPEED=40\r\n";
    m_fx.Load(file);
    // What a save writes right after loading in km/h is the reference for the second load.
    const QList<QByteArray> fresh = m_fx.SavedSection("DSM");
    m_page->SetSpeedUnit(1);
    m_fx.Load(file);
    QCOMPARE(m_page->m_nSpeedUnit, 0);
    QCOMPARE(m_page->m_edtSpeedMin->text(), QStringLiteral("30"));
    QCOMPARE(m_page->m_edtSpeedMax->text(), QStringLiteral("150"));
    QCOMPARE(m_page->m_edtCalibrationSpeed->text(), QStringLiteral("40"));
    QCOMPARE(m_page->m_lblSpeedUnit->text(), QStringLiteral("km/h"));
    QCOMPARE(m_fx.SavedSection("DSM"), fresh);
}

// Offsets are shown as loaded, with a minus sign for negative values and no clamp, even outside
// the usual range.
void TestPageDsm::offsetsShownWithSign_data()
{
    QTest::addColumn<int>("yaw");
    QTest::addColumn<int>("pitch");
    // clang-format off
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("negative") << -12 << -45;
    QTest::newRow("out of the usual range, unclamped") << 120 << 90;
    // clang-format on
}

void TestPageDsm::offsetsShownWithSign()
{
    QFETCH(int, yaw);
    QFETCH(int, pitch);
    m_fx.Load("[DSM]\r\nDSM_YAW_OFFSET=" + QByteArray::number(yaw) + "\r\nDSM_PITCH_OFFSET=" + QByteArray::number(pitch)
              + "\r\n");
    QCOMPARE(m_page->m_edtYawOffset->text(), QString::number(yaw) + kDegree);
    QCOMPARE(m_page->m_edtPitchOffset->text(), QString::number(pitch) + kDegree);
    // Every character shown is one the display's font holds: no box for a missing glyph.
    const QFontMetrics metrics(m_page->m_edtYawOffset->font());
    for (const QLineEdit* display : {m_page->m_edtYawOffset, m_page->m_edtPitchOffset})
        for (QChar c : display->text())
            QVERIFY2(metrics.inFont(c), qPrintable(QString::number(c.unicode(), 16)));
    // The offset displays are read-only views: they stay disabled whatever the checks are.
    QVERIFY(!m_page->m_edtYawOffset->isEnabled());
    const QList<QByteArray> lines = m_fx.SavedSection("DSM");
    // The two offsets are saved right after DSM_DISTRACTION_MEVENT_LEVEL2 and before
    // DSM_SMOKE_ENABLE, as in kDefaultLines.
    const int at = lines.indexOf("DSM_DISTRACTION_MEVENT_LEVEL2=3");
    QCOMPARE(lines.mid(at + 1, 3),
             (QList<QByteArray>{"DSM_YAW_OFFSET=" + QByteArray::number(yaw),
                                "DSM_PITCH_OFFSET=" + QByteArray::number(pitch), "DSM_SMOKE_ENABLE=1"}));

    // What the head-area dialog writes shows the same way.
    m_page->m_nYawOffset = -3;
    m_page->ShowOffsets();
    QCOMPARE(m_page->m_edtYawOffset->text(), QStringLiteral("-3") + kDegree);
}

// A seat is shown as chosen only when Use and Auto Calibration are both on. Otherwise all three
// slots show their not-chosen tile, whatever the position.
void TestPageDsm::seatTiles_data()
{
    QTest::addColumn<int>("use");
    QTest::addColumn<int>("autoCalibration");
    QTest::addColumn<int>("position");
    QTest::addColumn<QList<int>>("tiles");  // CSeatDiagram::Tile of the left, right and centre slots
    // The tiles expected when no seat is chosen, in slot order left, right, centre.
    const QList<int> none = {Tile::LeftNotChosen, Tile::RightNotChosen, Tile::CenterNotChosen};
    // clang-format off
    QTest::newRow("use off") << 0 << 1 << 2 << none;
    QTest::newRow("auto off") << 1 << 0 << 0 << none;
    QTest::newRow("both off") << 0 << 0 << 1 << none;
    QTest::newRow("left") << 1 << 1 << 0 << QList<int>{Tile::LeftChosen, Tile::RightNotChosen, Tile::CenterNotChosen};
    QTest::newRow("right") << 1 << 1 << 1 << QList<int>{Tile::LeftNotChosen, Tile::RightChosen, Tile::CenterNotChosen};
    QTest::newRow("centre") << 1 << 1 << 2 << QList<int>{Tile::LeftNotChosen, Tile::RightNotChosen, Tile::CenterChosen};
    // clang-format on
}

void TestPageDsm::seatTiles()
{
    QFETCH(int, use);
    QFETCH(int, autoCalibration);
    QFETCH(int, position);
    QFETCH(QList<int>, tiles);
    m_fx.Load("[DSM]\r\nDSM_ENABLE=" + QByteArray::number(use)
              + "\r\nDSM_AUTO_CALIBRATION=" + QByteArray::number(autoCalibration)
              + "\r\nDSM_AUTO_DRIVER_POSITION=" + QByteArray::number(position) + "\r\n");
    CSeatDiagram* seats = m_page->m_wndSeats;
    QList<int> shownTiles;
    for (Tile t : seats->Tiles())
        shownTiles << int(t);
    QCOMPARE(shownTiles, tiles);

    // What the widget paints is the strip's tiles, in their slots.
    QImage shown(seats->size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    seats->render(&shown);
    // The strip holds every tile side by side. A Tile value multiplied by kTileWidth gives that
    // tile's x in the strip, which is how the expected image is cut out below.
    const QImage& strip = CSeatDiagram::TileStrip();
    QCOMPARE(strip.size(), QSize(384, 59));
    for (int slot = 0; slot < 3; ++slot) {
        const QImage expected =
            strip.copy(tiles[slot] * CSeatDiagram::kTileWidth, 0, CSeatDiagram::kTileWidth, CSeatDiagram::kTileHeight);
        // Each slot is compared at its kSlotX offset, one tile wide and one tile high, starting at
        // the widget's top.
        const QImage actual =
            shown.copy(CSeatDiagram::kSlotX[slot], 0, CSeatDiagram::kTileWidth, CSeatDiagram::kTileHeight);
        QCOMPARE(actual, expected);
    }
}

// Clicking a radio moves the chosen seat, and the radios exclude each other.
void TestPageDsm::seatTilesFollowClicks()
{
    m_fx.Load("[DSM]\r\nDSM_ENABLE=1\r\nDSM_AUTO_DRIVER_POSITION=0\r\n");
    CSeatDiagram* seats = m_page->m_wndSeats;
    QCOMPARE(seats->Tiles().first(), Tile::LeftChosen);
    Click(m_page->m_rdoCenterSide);
    QVERIFY(!m_page->m_rdoLeftSide->isChecked());
    QCOMPARE(seats->Tiles(), (QList<Tile>{Tile::LeftNotChosen, Tile::RightNotChosen, Tile::CenterChosen}));
    Click(m_page->m_rdoRightSide);
    QCOMPARE(seats->Tiles()[1], Tile::RightChosen);

    // Auto Calibration off: no seat is chosen, the calibration controls give way to Manual Detect.
    Click(m_page->m_chkAutoCalibration);
    QCOMPARE(seats->Tiles(), (QList<Tile>{Tile::LeftNotChosen, Tile::RightNotChosen, Tile::CenterNotChosen}));
    for (QWidget* w :
         QList<QWidget*>{m_page->m_rdoLeftSide, m_page->m_rdoRightSide, m_page->m_rdoCenterSide,
                         m_page->m_cboCalibrationTime, m_page->m_cboCalibrationInterval, m_page->m_edtCalibrationSpeed})
        QVERIFY(!w->isEnabled());
    QVERIFY(m_page->m_btnManualDetect->isEnabled());
    QVERIFY(m_page->m_rdoRightSide->isChecked());

    // Turning it back on shows the kept right seat as chosen again and disables Manual Detect.
    Click(m_page->m_chkAutoCalibration);
    QCOMPARE(seats->Tiles()[1], Tile::RightChosen);
    QVERIFY(m_page->m_rdoCenterSide->isEnabled());
    QVERIFY(!m_page->m_btnManualDetect->isEnabled());

    // Use off: every seat not chosen.
    Click(m_page->m_chkUse);
    QCOMPARE(seats->Tiles()[1], Tile::RightNotChosen);
}

// Use is on, Auto Calibration is off and calling is off. The calibration controls give way to
// Manual Detect, and the calling row keeps only its own check enabled, so it can be turned on
// again.
void TestPageDsm::useAndEventChecksEnable()
{
    m_fx.Load("[DSM]\r\nDSM_ENABLE=1\r\nDSM_AUTO_CALIBRATION=0\r\nDSM_PHONE_ENABLE=0\r\n");
    Dsm* p = m_page;
    QVERIFY(p->m_edtSpeedMin->isEnabled());
    QVERIFY(p->m_edtSpeedMax->isEnabled());
    QVERIFY(p->m_chkAutoCalibration->isEnabled());
    QVERIFY(!p->m_rdoLeftSide->isEnabled());
    QVERIFY(!p->m_cboCalibrationTime->isEnabled());
    QVERIFY(p->m_btnManualDetect->isEnabled());
    const Dsm::DsmEventRow& phone = p->m_Rows[Dsm::Phone];
    QVERIFY(phone.m_chkEvent->isEnabled());
    QVERIFY(!phone.m_edtThreshold[0]->isEnabled());
    QVERIFY(!phone.m_chkSound->isEnabled());
    QVERIFY(p->m_Rows[Dsm::Smoke].m_chkSound->isEnabled());

    // The distraction check takes its three directions and every other control of its row with it.
    const Dsm::DsmEventRow& distraction = p->m_Rows[Dsm::Distraction];
    // Unchecking distraction disables every control of its row but keeps the values, so the left
    // threshold still reads 50.
    Click(distraction.m_chkEvent);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!distraction.m_edtThreshold[i]->isEnabled());
        QVERIFY(!distraction.m_cboTimeThreshold[i]->isEnabled());
    }
    for (QWidget* w : QList<QWidget*>{distraction.m_cboSound, distraction.m_cboDetectInterval,
                                      distraction.m_edtMultiEvent, distraction.m_cboLv2Counter})
        QVERIFY(!w->isEnabled());
    QVERIFY(p->m_Rows[Dsm::Drowsiness].m_edtMultiEvent->isEnabled());
    QCOMPARE(distraction.m_edtThreshold[1]->text(), QStringLiteral("50"));

    // Use off: everything but Use; the displays stay disabled either way.
    Click(p->m_chkUse);
    for (QWidget* w : QList<QWidget*>{p->m_edtSpeedMin, p->m_edtSpeedMax, p->m_chkAutoCalibration, p->m_btnManualDetect,
                                      p->m_Rows[Dsm::Drowsiness].m_chkEvent, p->m_Rows[Dsm::Drowsiness].m_cboSound,
                                      p->m_Rows[Dsm::Smoke].m_chkSound})
        QVERIFY(!w->isEnabled());
    // Use on again restores each control to what its own check allows. Distraction is still
    // unchecked, so its sound combo stays disabled.
    Click(p->m_chkUse);
    QVERIFY(p->m_btnManualDetect->isEnabled());
    QVERIFY(p->m_Rows[Dsm::Drowsiness].m_cboSound->isEnabled());
    QVERIFY(!distraction.m_cboSound->isEnabled());
    QVERIFY(!p->m_edtYawOffset->isEnabled());
    QVERIFY(!p->m_edtPitchOffset->isEnabled());
}

// A caption, unit or heading is drawn dimmed exactly while the controls it names are disabled.
void TestPageDsm::rowTextsFollowTheirRows()
{
    m_fx.Load("[DSM]\r\nDSM_ENABLE=1\r\nDSM_AUTO_CALIBRATION=1\r\n");
    Dsm* p = m_page;
    const Dsm::DsmEventRow& distraction = p->m_Rows[Dsm::Distraction];
    const Dsm::DsmEventRow& drowsiness = p->m_Rows[Dsm::Drowsiness];
    // Speed texts, column headings, calibration texts, direction labels and unit labels are
    // grouped by the control that governs them. Each helper list below gives their enabled states
    // in order.
    const QList<QLabel*> speedTexts{p->m_lblSpeed, p->m_lblSpeedTilde, p->m_lblSpeedUnit};
    const QList<QLabel*> headings{p->m_lblSensitivity, p->m_lblSpeaker, p->m_lblDetectInterval, p->m_lblMultiEvent,
                                  p->m_lblLv2Counter};
    const QList<QLabel*> calibrationTexts{p->m_lblDriverPos, p->m_lblCalibrationSpeed, p->m_lblCalibrationSpeedUnit,
                                          p->m_lblCalibrationTime, p->m_lblCalibrationInterval};
    auto enabled = [](const QList<QLabel*>& labels) {
        QList<bool> states;
        for (const QLabel* label : labels)
            states << label->isEnabled();
        return states;
    };
    // mid(0, n) takes the first n entries to match groups smaller than five.
    const QList<bool> allOn{true, true, true, true, true};
    const QList<bool> allOff{false, false, false, false, false};
    QCOMPARE(enabled(speedTexts), allOn.mid(0, 3));
    QCOMPARE(enabled(headings), allOn);
    QCOMPARE(enabled(calibrationTexts), allOn);
    QCOMPARE(enabled({p->m_lblLook[0], p->m_lblLook[1], p->m_lblLook[2], distraction.m_lblMultiEventUnit}),
             allOn.mid(0, 4));

    // The distraction row off: its directions and unit dim, the other rows' texts stay.
    Click(distraction.m_chkEvent);
    QCOMPARE(enabled({p->m_lblLook[0], p->m_lblLook[1], p->m_lblLook[2], distraction.m_lblMultiEventUnit}),
             allOff.mid(0, 4));
    QVERIFY(drowsiness.m_lblMultiEventUnit->isEnabled());
    QCOMPARE(enabled(headings), allOn);

    // Auto Calibration off: its rows dim; the offset captions beside their displays do not.
    Click(p->m_chkAutoCalibration);
    QCOMPARE(enabled(calibrationTexts), allOff);
    QVERIFY(p->m_lblYawOffset->isEnabled());
    QVERIFY(p->m_lblPitchOffset->isEnabled());

    // Use off: every text of the page but the offset captions; on again, each follows its row once more.
    Click(p->m_chkUse);
    QCOMPARE(enabled(speedTexts), allOff.mid(0, 3));
    QCOMPARE(enabled(headings), allOff);
    QCOMPARE(enabled({drowsiness.m_lblMultiEventUnit, p->m_lblSmokePercent, p->m_lblPhonePercent}), allOff.mid(0, 3));
    // Use on again: the distraction texts stay dim because their row is off, and the calibration
    // texts stay dim because Auto Calibration is still off.
    Click(p->m_chkUse);
    QCOMPARE(enabled(speedTexts), allOn.mid(0, 3));
    QCOMPARE(enabled(headings), allOn);
    QCOMPARE(enabled({p->m_lblLook[0], distraction.m_lblMultiEventUnit, drowsiness.m_lblMultiEventUnit}),
             (QList<bool>{false, false, true}));
    QCOMPARE(enabled(calibrationTexts), allOff);
}

// Turning the device page's CAM2 off forces DSM Use off and disables it. Turning CAM2 on again
// enables Use but leaves it unchecked until clicked.
void TestPageDsm::camera2GatesUse()
{
    m_fx.Load("[DSM]\r\nDSM_ENABLE=1\r\nDSM_SMOKE_ENABLE=0\r\n");
    Dsm* p = m_page;
    // IsUseChecked and IsEventChecked give the page's state; after CAM2 goes off, IsUseChecked
    // turns false along with the check.
    QVERIFY(p->IsUseChecked());
    QVERIFY(p->IsEventChecked(Dsm::Drowsiness));
    QVERIFY(!p->IsEventChecked(Dsm::Smoke));
    CDlgSetDevice& device = m_fx.Dlg()->m_pageDevice;

    // The click turns CAM2 off, as the next check confirms, so CAM2 starts out on.
    Click(device.m_chkCam2);
    QVERIFY(!device.m_chkCam2->isChecked());
    QVERIFY(!p->m_chkUse->isChecked());
    QVERIFY(!p->m_chkUse->isEnabled());
    QVERIFY(!p->IsUseChecked());
    QVERIFY(!p->m_Rows[Dsm::Phone].m_chkEvent->isEnabled());
    QCOMPARE(p->m_wndSeats->Tiles()[1], Tile::RightNotChosen);
    // The forced Use off reaches the saved DSM_ENABLE.
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_ENABLE"), QByteArray("0"));
    // The ADAS page's camera is CAM1.
    QVERIFY(m_fx.Dlg()->m_pageEvent.m_pageAdas.m_chkUse->isEnabled());

    Click(device.m_chkCam2);
    QVERIFY(p->m_chkUse->isEnabled());
    QVERIFY(!p->m_chkUse->isChecked());
    Click(p->m_chkUse);
    QVERIFY(p->IsUseChecked());
    QVERIFY(p->m_Rows[Dsm::Phone].m_chkEvent->isEnabled());
}

void TestPageDsm::camera2OffInTheFileGatesUse_data()
{
    QTest::addColumn<QByteArray>("dsm");
    // clang-format off
    QTest::newRow("Use on") << QByteArray("DSM_ENABLE=1\r\n");
    QTest::newRow("Use on, manual calibration, smoking off") << QByteArray("DSM_ENABLE=1\r\nDSM_AUTO_CALIBRATION=0\r\nDSM_SMOKE_ENABLE=0\r\n");
    QTest::newRow("Use off") << QByteArray("DSM_ENABLE=0\r\n");
    // clang-format on
}

// A file whose CAM2 is off opens as the same file with CAM2 on does once the user turns CAM2 off.
void TestPageDsm::camera2OffInTheFileGatesUse()
{
    QFETCH(QByteArray, dsm);
    // Builds the same file with CH1_ENABLE in [DEVICE] set to the given character. The ADAS and
    // 3G/LTE sections are identical in both versions.
    const auto file = [&dsm](char cam2) {
        return QByteArray("[DEVICE]\r\nCH1_ENABLE=") + cam2
               + "\r\n[ADAS]\r\nADAS_ENABLE=1\r\n[3G/LTE]\r\nNET_3G_ENABLE=1\r\n[DSM]\r\n" + dsm;
    };
    // The checks and the enabling of the DSM page and of the server-upload trigger page, which follows it.
    const auto state = [this] {
        QStringList s;
        for (QWidget* page : {static_cast<QWidget*>(m_page), static_cast<QWidget*>(&m_fx.Dlg()->m_pageVXL5)}) {
            for (const QWidget* w : page->findChildren<QWidget*>()) {
                const auto* button = qobject_cast<const QAbstractButton*>(w);
                s << w->objectName() + QString::number(w->isEnabled())
                         + (button ? QString::number(button->isChecked()) : QString());
            }
        }
        return s;
    };
    const auto body = [this] {
        // The first line of a saved file holds the time of saving, so bodies are compared from the
        // first line break on.
        const QByteArray saved = m_fx.Saved();
        return saved.mid(saved.indexOf('\n'));  // without the header line and its time
    };

    m_fx.Load(file('0'));
    QVERIFY(!m_page->m_chkUse->isChecked());
    QVERIFY(!m_page->m_chkUse->isEnabled());
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_ENABLE"), QByteArray("0"));
    const QStringList opened = state();
    const QByteArray openedFile = body();

    m_fx.Load(file('1'));
    // Before the click, Use follows the file's own DSM_ENABLE, as a file with CAM2 on should.
    QCOMPARE(m_page->m_chkUse->isChecked(), dsm.startsWith("DSM_ENABLE=1"));
    Click(m_fx.Dlg()->m_pageDevice.m_chkCam2);
    QCOMPARE(state(), opened);
    QCOMPARE(body(), openedFile);
}

// Restart(25) rebuilds the window for edition 25: the smoking and calling rows are hidden, and the
// save writes both ENABLE keys as 0 even though the file turned them on.
void TestPageDsm::edition25HidesSmokingAndCalling()
{
    QVERIFY(m_fx.Restart(25));
    m_page = &m_fx.Dlg()->m_pageEvent.m_pageDsm;
    m_fx.Load("[DSM]\r\nDSM_ENABLE=1\r\nDSM_SMOKE_ENABLE=1\r\nDSM_PHONE_ENABLE=1\r\nDSM_SMOKE_THRESHOLD=60\r\n"
              "DSM_PHONE_SOUND=0\r\n");
    for (int row : {Dsm::Smoke, Dsm::Phone}) {
        const Dsm::DsmEventRow& r = m_page->m_Rows[row];
        for (QWidget* w : QList<QWidget*>{r.m_chkEvent, r.m_edtThreshold[0], r.m_cboTimeThreshold[0], r.m_chkSound,
                                          r.m_cboDetectInterval})
            QVERIFY(w->isHidden());
    }
    QVERIFY(m_page->m_lblSmokePercent->isHidden());
    QVERIFY(m_page->m_lblPhonePercent->isHidden());
    QVERIFY(!m_page->m_Rows[Dsm::Distraction].m_chkEvent->isHidden());

    // The last ten saved lines are the smoking and calling keys. Apart from the two ENABLE values,
    // the file's settings are kept, such as the threshold of 60 and PHONE_SOUND=0.
    const QList<QByteArray> lines = m_fx.SavedSection("DSM");
    QCOMPARE(lines.mid(lines.size() - 10),
             (QList<QByteArray>{"DSM_SMOKE_ENABLE=0", "DSM_SMOKE_THRESHOLD=60", "DSM_SMOKE_TIME_THRESHOLD=3",
                                "DSM_SMOKE_SOUND=1", "DSM_SMOKE_DETECT_INTERVAL=3", "DSM_PHONE_ENABLE=0",
                                "DSM_PHONE_THRESHOLD=80", "DSM_PHONE_TIME_THRESHOLD=3", "DSM_PHONE_SOUND=0",
                                "DSM_PHONE_DETECT_INTERVAL=3"}));

    // Other editions show both rows.
    QVERIFY(m_fx.Restart(11));
    m_page = &m_fx.Dlg()->m_pageEvent.m_pageDsm;
    QVERIFY(!m_page->m_Rows[Dsm::Smoke].m_chkEvent->isHidden());
    QVERIFY(!m_page->m_lblPhonePercent->isHidden());
}

void TestPageDsm::languageTexts()
{
    QCOMPARE(m_page->m_grpDsm->title(), QStringLiteral("DSM"));
    QCOMPARE(m_page->m_grpHeadArea->title(), QStringLiteral("Head Area"));
    QCOMPARE(m_page->m_grpDsmType->title(), QStringLiteral("DSM Type"));
    QCOMPARE(m_page->m_rdoCenterSide->text(), QStringLiteral("Center Position"));
    QCOMPARE(m_page->m_lblYawOffset->text(), QStringLiteral("YAW Offset"));
    QCOMPARE(m_page->m_Rows[Dsm::Drowsiness].m_chkEvent->text(), QStringLiteral("Sleeping"));
    QCOMPARE(m_page->m_Rows[Dsm::Phone].m_chkEvent->text(), QStringLiteral("Calling"));
    QCOMPARE(m_page->m_lblLook[2]->text(), QStringLiteral("Looking Down"));
    // The distraction unit shows the same 30–300 range that the multi-event clamp enforces.
    QCOMPARE(m_page->m_Rows[Dsm::Distraction].m_lblMultiEventUnit->text(), QStringLiteral("Sec (30~300)"));

    // A language text given to Restart replaces words: SPEED and SLEEPING from [EVENT], and the
    // SEC, MIN and HOURS units from [ETC]. The combo items are rebuilt with the new unit words.
    QVERIFY(
        m_fx.Restart(0, "[EVENT]\r\nSPEED=Vitesse\r\nSLEEPING=Somnolence\r\n[ETC]\r\nSEC=s\r\nMIN=mn\r\nHOURS=h\r\n"));
    m_page = &m_fx.Dlg()->m_pageEvent.m_pageDsm;
    QCOMPARE(m_page->m_lblSpeed->text(), QStringLiteral("Vitesse (0~200)"));
    QCOMPARE(m_page->m_Rows[Dsm::Drowsiness].m_chkEvent->text(), QStringLiteral("Somnolence"));
    QCOMPARE(m_page->m_cboCalibrationInterval->itemText(1), QStringLiteral("30 mn"));
    // Item 9 is the "24 Hour" item, which takes the HOURS text.
    QCOMPARE(m_page->m_cboCalibrationInterval->itemText(9), QStringLiteral("24 h"));
    QCOMPARE(m_page->m_cboCalibrationTime->itemText(0), QStringLiteral("10 s"));
}

// Numbers must be read and written as plain C-locale integers under a comma-decimal locale. This
// covers -1234 with no group separator, the mi/h conversion (12 saved as 19), and the head area's
// commas, which are kept as field separators.
void TestPageDsm::savedInCLocaleUnderGerman()
{
    COMMA_DECIMAL_LOCALE(german);
    // The window is restarted after the locale is put in place, so its pages are built under that
    // locale.
    QVERIFY(m_fx.Restart(0));
    m_page = &m_fx.Dlg()->m_pageEvent.m_pageDsm;
    m_fx.Load("[DSM]\r\nDSM_ENABLE=1\r\nDSM_DETECT_AREA=10,20,50,60\r\nDSM_YAW_OFFSET=-1234\r\n");
    m_page->SetSpeedUnit(1);
    TypeInto(m_page->m_edtSpeedMin, QStringLiteral("12"));
    const QList<QByteArray> lines = m_fx.SavedSection("DSM");
    QVERIFY(lines.contains("DSM_SPEED_MIN=19"));
    QVERIFY(lines.contains("DSM_DETECT_AREA=10,20,50,60"));
    QVERIFY(lines.contains("DSM_YAW_OFFSET=-1234"));
    QCOMPARE(m_page->m_edtYawOffset->text(), QStringLiteral("-1234") + kDegree);
    // The same number of lines as the defaults, so no key was split or duplicated.
    QCOMPARE(lines.size(), kDefaultLines.size());
}

// Generates main() to run every private slot. The two functions defined after it are still slots
// declared in the class, so they run as well.
QTEST_MAIN(TestPageDsm)
void TestPageDsm::manualDetectRunsTheHeadAreaDialog_data()
{
    QTest::addColumn<bool>("accepted");
    // clang-format off
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
    // clang-format on
}

// Manual Detect opens the head-area dialog with the page's current area and offsets. OK writes
// back what the dialog left; Cancel keeps the old values.
void TestPageDsm::manualDetectRunsTheHeadAreaDialog()
{
    QFETCH(bool, accepted);
    m_fx.Load("[DSM]\r\nDSM_ENABLE=1\r\nDSM_AUTO_CALIBRATION=0\r\nDSM_DETECT_AREA=10,20,50,60\r\n"
              "DSM_YAW_OFFSET=3\r\nDSM_PITCH_OFFSET=-4\r\n");
    HeadAreaPercent areaIn;
    int yawIn = 0, pitchIn = 0;
    bool ran = false;
    // The hook stands in for the dialog's modal run. It records what the dialog received, sets new
    // values, and returns the result as the user's choice.
    ui::SetModalHook([&](QDialog& dialog) {
        auto* dlg = qobject_cast<CDlgSetEventDsmHeadArea*>(&dialog);
        // Any other dialog is rejected at once so it cannot block the test.
        if (!dlg)
            return int(QDialog::Rejected);
        ran = true;
        areaIn = dlg->m_HeadArea;
        yawIn = dlg->m_nYaw;
        pitchIn = dlg->m_nPitch;
        // What a new box, a detection and OK leave in the dialog.
        dlg->m_HeadArea = {15, 25, 55, 65};
        dlg->m_nYaw = 7;
        dlg->m_nPitch = -9;
        return int(accepted ? QDialog::Accepted : QDialog::Rejected);
    });
    QVERIFY(m_page->m_btnManualDetect->isEnabled());
    // The button must be enabled (Use on, Auto Calibration off) for click() to emit. `ran`
    // confirms the head-area dialog was reached.
    m_page->m_btnManualDetect->click();

    QVERIFY(ran);
    QCOMPARE(areaIn.left, 10);
    QCOMPARE(areaIn.top, 20);
    QCOMPARE(areaIn.right, 50);
    QCOMPARE(areaIn.bottom, 60);
    QCOMPARE(yawIn, 3);
    QCOMPARE(pitchIn, -4);
    // After OK the head area is saved as 15,25,55,65 in left, top, right, bottom order, matching
    // the order of the dialog's HeadArea initializer.
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_DETECT_AREA"),
             accepted ? QByteArray("15,25,55,65") : QByteArray("10,20,50,60"));
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_YAW_OFFSET"), accepted ? QByteArray("7") : QByteArray("3"));
    QCOMPARE(m_fx.SavedValue("DSM", "DSM_PITCH_OFFSET"), accepted ? QByteArray("-9") : QByteArray("-4"));
    // On OK the yaw display shows the new 7 at once, without another load.
    QCOMPARE(m_page->m_edtYawOffset->text(), (accepted ? QStringLiteral("7") : QStringLiteral("3")) + kDegree);
}

#include "tst_pagedsm.moc"
