// The ADAS page in the real main window: defaults, load clamps, the keys a save writes and their order,
// unit conversions with their rounding, the clamps on leaving an edit, enabling by the checks and by the
// device page's CAM1, and the edition differences.

#include "CommaLocale.h"
#include "pages/PageFixture.h"

#include "app/KvEdit.h"
#include "pages/assist/DlgSetEventAdas.h"
#include "pages/assist/DlgSetEventAdasBonnetYPos.h"
#include "pages/general/DlgSetDevice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace pagetest;

namespace {

using Adas = CDlgSetEventAdas;

// The page's number edits by a short name.
CKvEdit* EditNamed(Adas* p, const QString& name)
{
    if (name == "hmw1")
        return p->m_Rows[Adas::HMW].m_edtSpeed;
    if (name == "hmw2")
        return p->m_edtHmwSpeed2;
    if (name == "hmw3")
        return p->m_edtHmwSpeed3;
    if (name.startsWith("dist"))
        return p->m_edtHmwDistance[name.mid(4).toInt() - 1];
    if (name == "mevent")
        return p->m_edtHmwMultiEvent;
    if (name == "fcw")
        return p->m_Rows[Adas::FCW].m_edtSpeed;
    if (name == "pcwmin")
        return p->m_Rows[Adas::PCW].m_edtSpeed;
    if (name == "pcwmax")
        return p->m_Rows[Adas::PCW].m_edtSpeedMax;
    if (name == "ldw")
        return p->m_Rows[Adas::LDW].m_edtSpeed;
    if (name == "tsr")
        return p->m_Rows[Adas::kRowTsr].m_edtSpeed;
    if (name == "height")
        return p->m_edtCamHeight;
    return nullptr;
}

// The key each edit loads from and saves to.
QByteArray KeyOf(const QString& name)
{
    static const QHash<QString, QByteArray> keys = {
        {"hmw1", "ADAS_HMW_SPEED"},         {"hmw2", "ADAS_HMW_SPEED2"},     {"hmw3", "ADAS_HMW_SPEED3"},
        {"dist1", "ADAS_HMW_DISTANCE"},     {"dist2", "ADAS_HMW_DISTANCE2"}, {"dist3", "ADAS_HMW_DISTANCE3"},
        {"mevent", "ADAS_HMW_MEVENT_TIME"}, {"fcw", "ADAS_FCW_SPEED"},       {"pcwmin", "ADAS_PCW_SPEED_MIN"},
        {"pcwmax", "ADAS_PCW_SPEED_MAX"},   {"ldw", "ADAS_LDW_SPEED"},       {"height", "ADAS_CAM_HEIGHT"},
    };
    return keys.value(name);
}

const QByteArray kUseOn = "[ADAS]\r\nADAS_ENABLE=1\r\n";

const QList<QByteArray> kDefaultLines = {
    "ADAS_ENABLE=0",
    "ADAS_BONNET_Y=404",
    "ADAS_HORIZON_Y=270",
    "ADAS_CAM_HEIGHT=180",
    "ADAS_HMW_ENABLE=1",
    "ADAS_HMW_TIME_THRESHOLD=1",
    "ADAS_HMW_SPEED=40",
    "ADAS_HMW_SPEED2=71",
    "ADAS_HMW_SPEED3=101",
    "ADAS_HMW_DISTANCE=15",
    "ADAS_HMW_DISTANCE2=18",
    "ADAS_HMW_DISTANCE3=20",
    "ADAS_HMW_MEVENT_TIME=100",
    "ADAS_HMW_MEVENT_LEVEL2=3",
    "ADAS_HMW_SOUND=1",
    "ADAS_HMW_DETECT_INTERVAL=3",
    "ADAS_FCW_ENABLE=1",
    "ADAS_FCW_SPEED=50",
    "ADAS_FCW_TTC=1000",
    "ADAS_FCW_SOUND=1",
    "ADAS_FCW_DETECT_INTERVAL=3",
    "ADAS_PCW_ENABLE=1",
    "ADAS_PCW_SPEED_MIN=5",
    "ADAS_PCW_SPEED_MAX=30",
    "ADAS_PCW_ROI_WIDTH=614",
    "ADAS_PCW_ROI_LEFTX=174",
    "ADAS_PCW_SOUND=1",
    "ADAS_PCW_DETECT_INTERVAL=3",
    "ADAS_LDW_ENABLE=1",
    "ADAS_LDW_SPEED=40",
    "ADAS_LDW_LEFT_SENSITIVITY=3",
    "ADAS_LDW_RIGHT_SENSITIVITY=3",
    "ADAS_LDW_SOUND=1",
    "ADAS_LDW_DETECT_INTERVAL=3",
};

}  // namespace

class TestPageAdas : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void defaultsWithoutAdasSection();
    void lists();
    void saveWritesEveryKeyInOrder();
    void loadClamps_data();
    void loadClamps();
    void pcwAreaClampedWhenSaved();
    void unitConversion_data();
    void unitConversion();
    void unitLabels();
    void savedInImperial_data();
    void savedInImperial();
    void openingWhileImperialShowsMetricFirst();
    void clampOnLeaving_data();
    void clampOnLeaving();
    void pcwMinimumAndMaximumFollowEachOther();
    void useAndRowChecksEnable();
    void camera1GatesUse();
    void triggerPageAccessors();
    void edition25HidesPcw();
    void trafficSignRow_data();
    void trafficSignRow();
    void languageTexts();
    void savedInCLocaleUnderGerman();
    void savedFileReopensTheSame();
    void setButtonsRunTheCalibrationDialog_data();
    void setButtonsRunTheCalibrationDialog();

private:
    MainWindowFixture m_fx;
    Adas* m_page = nullptr;
};

void TestPageAdas::init()
{
    QVERIFY(m_fx.Start());
    m_page = &m_fx.Dlg()->m_pageEvent.m_pageAdas;
}

void TestPageAdas::cleanup()
{
    m_page = nullptr;
    m_fx.Stop();
}

// The first load sets many values away from their defaults, so this test fails if a later file
// without an [ADAS] section keeps any of them instead of resetting to the defaults.
void TestPageAdas::defaultsWithoutAdasSection()
{
    // A file with other values first, then one without the section.
    m_fx.Load("[ADAS]\r\nADAS_ENABLE=1\r\nADAS_BONNET_Y=500\r\nADAS_HMW_SPEED=60\r\nADAS_FCW_ENABLE=0\r\n"
              "ADAS_FCW_TTC=1500\r\nADAS_PCW_ROI_WIDTH=500\r\nADAS_LDW_SOUND=0\r\n");
    m_fx.Load(";Configuration Tool\r\n[SYSTEM]\r\nTIMEZONE=9\r\n");

    Adas* p = m_page;
    QVERIFY(!p->m_chkUse->isChecked());
    QVERIFY(p->m_chkUse->isEnabled());
    // The members hold plain pixel numbers; the matching edits show the same numbers followed by "
    // px".
    QCOMPARE(p->m_nBonnetY, 404);
    QCOMPARE(p->m_nHorizonY, 270);
    QCOMPARE(p->m_edtBonnetY->text(), QStringLiteral("404 px"));
    QCOMPARE(p->m_edtHorizonY->text(), QStringLiteral("270 px"));
    // The bonnet and horizon edits are read-only displays. They stay disabled even when Use is on
    // (see useAndRowChecksEnable), and they change only through the Set button's dialog.
    QVERIFY(!p->m_edtBonnetY->isEnabled());
    QVERIFY(!p->m_edtHorizonY->isEnabled());
    QCOMPARE(p->m_edtCamHeight->text(), QStringLiteral("180"));
    for (int row : {Adas::HMW, Adas::FCW, Adas::PCW, Adas::LDW})
        QVERIFY(p->m_Rows[row].m_chkWarning->isChecked());
    QCOMPARE(p->m_cboHmwTimeThreshold->currentText(), QStringLiteral("1 Sec"));
    QCOMPARE(EditNamed(p, "hmw1")->text(), QStringLiteral("40"));
    QCOMPARE(EditNamed(p, "hmw2")->text(), QStringLiteral("71"));
    QCOMPARE(EditNamed(p, "hmw3")->text(), QStringLiteral("101"));
    QCOMPARE(EditNamed(p, "dist1")->text(), QStringLiteral("15"));
    QCOMPARE(EditNamed(p, "dist2")->text(), QStringLiteral("18"));
    QCOMPARE(EditNamed(p, "dist3")->text(), QStringLiteral("20"));
    QCOMPARE(p->m_cboHmwSound->currentText(), QStringLiteral("All"));
    QCOMPARE(p->m_edtHmwMultiEvent->text(), QStringLiteral("100"));
    QCOMPARE(p->m_cboHmwLv2Counter->currentText(), QStringLiteral("3"));
    QCOMPARE(EditNamed(p, "fcw")->text(), QStringLiteral("50"));
    // Index 1 of the TTC list is the 1000 ms item, which matches the default ADAS_FCW_TTC=1000.
    QCOMPARE(p->m_cboFcwTtc->currentIndex(), 1);
    QCOMPARE(p->m_cboFcwTtc->currentText(), QStringLiteral("1.0 Sec"));
    QCOMPARE(EditNamed(p, "pcwmin")->text(), QStringLiteral("5"));
    QCOMPARE(EditNamed(p, "pcwmax")->text(), QStringLiteral("30"));
    QCOMPARE(p->m_nPcwRoiWidth, 614);
    QCOMPARE(p->m_nPcwRoiLeftX, 174);
    QCOMPARE(EditNamed(p, "ldw")->text(), QStringLiteral("40"));
    QCOMPARE(p->m_cboLdwLeftSensitivity->currentText(), QStringLiteral("3"));
    QCOMPARE(p->m_cboLdwRightSensitivity->currentText(), QStringLiteral("3"));
    for (int row : {Adas::FCW, Adas::PCW, Adas::LDW})
        QVERIFY(p->m_Rows[row].m_chkSound->isChecked());
    for (int row : {Adas::HMW, Adas::FCW, Adas::PCW, Adas::LDW})
        QCOMPARE(p->m_Rows[row].m_cboDetectInterval->currentText(), QStringLiteral("3 Sec"));
    // Speed unit 0 is km/h, m and cm. Every load starts in this unit, as
    // openingWhileImperialShowsMetricFirst checks.
    QCOMPARE(p->m_nSpeedUnit, 0);

    // Use is off: only Use itself can be changed.
    QVERIFY(!p->m_btnSetBonnetHorizon->isEnabled());
    QVERIFY(!p->m_edtCamHeight->isEnabled());
    QVERIFY(!p->m_Rows[Adas::HMW].m_chkWarning->isEnabled());
    QVERIFY(!p->m_cboHmwSound->isEnabled());

    // With nothing loaded for ADAS, the save writes exactly the default lines, in the order
    // kDefaultLines gives.
    QCOMPARE(m_fx.SavedSection("ADAS"), kDefaultLines);
}

void TestPageAdas::lists()
{
    Adas* p = m_page;
    // The HMW and LDW detect intervals run from 1 to 60 seconds. The item data is the number of
    // seconds, so item 59 carries 60.
    QCOMPARE(p->m_Rows[Adas::HMW].m_cboDetectInterval->count(), 60);
    QCOMPARE(p->m_Rows[Adas::HMW].m_cboDetectInterval->itemText(0), QStringLiteral("1 Sec"));
    QCOMPARE(p->m_Rows[Adas::LDW].m_cboDetectInterval->itemData(59).toInt(), 60);
    // FCW and PCW start at 3 seconds.
    QCOMPARE(p->m_Rows[Adas::FCW].m_cboDetectInterval->count(), 58);
    QCOMPARE(p->m_Rows[Adas::PCW].m_cboDetectInterval->itemText(0), QStringLiteral("3 Sec"));
    QCOMPARE(Items(p->m_cboHmwSound), (QStringList{"Off", "All", "Lv2"}));
    QCOMPARE(Items(p->m_cboFcwTtc), (QStringList{"0.5 Sec", "1.0 Sec", "1.5 Sec"}));
    // TTC items carry milliseconds as their data, so "1.5 Sec" carries 1500. The save writes this
    // data, not the text.
    QCOMPARE(p->m_cboFcwTtc->itemData(2).toInt(), 1500);
    QCOMPARE(Items(p->m_cboLdwLeftSensitivity), (QStringList{"1 (Low)", "2", "3", "4", "5 (High)"}));
    QCOMPARE(Items(p->m_cboLdwRightSensitivity), Items(p->m_cboLdwLeftSensitivity));
    // The Lv2 counter offers 0 to 10, which makes 11 items; 0 is shown as "Off".
    QCOMPARE(p->m_cboHmwLv2Counter->count(), 11);
    QCOMPARE(p->m_cboHmwLv2Counter->itemText(0), QStringLiteral("Off"));
    QCOMPARE(p->m_cboHmwLv2Counter->itemText(10), QStringLiteral("10"));
    QCOMPARE(p->m_cboHmwTimeThreshold->count(), 10);
    QCOMPARE(p->m_cboHmwTimeThreshold->itemText(9), QStringLiteral("10 Sec"));

    // A value that no item carries selects the first item.
    m_fx.Load("[ADAS]\r\nADAS_FCW_TTC=700\r\nADAS_FCW_DETECT_INTERVAL=2\r\nADAS_LDW_LEFT_SENSITIVITY=9\r\n");
    QCOMPARE(p->m_cboFcwTtc->currentText(), QStringLiteral("0.5 Sec"));
    QCOMPARE(p->m_Rows[Adas::FCW].m_cboDetectInterval->currentText(), QStringLiteral("3 Sec"));
    QCOMPARE(p->m_cboLdwLeftSensitivity->currentText(), QStringLiteral("1 (Low)"));
    // The save writes the fallback item's data, so the file's 700 turns into 500 and is not kept.
    QCOMPARE(m_fx.SavedValue("ADAS", "ADAS_FCW_TTC"), QByteArray("500"));
}

void TestPageAdas::saveWritesEveryKeyInOrder()
{
    // The file gives these keys in a different order from the save's order. The expected list
    // therefore shows that the save uses its own fixed order, not the file's.
    m_fx.Load("[ADAS]\r\nADAS_LDW_SPEED=80\r\nADAS_ENABLE=1\r\nADAS_BONNET_Y=400\r\nADAS_HORIZON_Y=200\r\n"
              "ADAS_PCW_ROI_WIDTH=500\r\nADAS_PCW_ROI_LEFTX=100\r\nADAS_HMW_SOUND=2\r\n");
    Adas* p = m_page;
    TypeInto(p->m_edtCamHeight, QStringLiteral("150"));
    // The saved values show that Choose picks an item by its data, not by its index. For example,
    // 1500 selects "1.5 Sec", and 4 here is saved as ADAS_HMW_TIME_THRESHOLD=4.
    Choose(p->m_cboHmwTimeThreshold, 4);
    TypeInto(EditNamed(p, "hmw1"), QStringLiteral("55"));
    TypeInto(EditNamed(p, "hmw2"), QStringLiteral("90"));
    TypeInto(EditNamed(p, "hmw3"), QStringLiteral("130"));
    TypeInto(EditNamed(p, "dist1"), QStringLiteral("11"));
    TypeInto(EditNamed(p, "dist2"), QStringLiteral("12"));
    TypeInto(EditNamed(p, "dist3"), QStringLiteral("13"));
    TypeInto(p->m_edtHmwMultiEvent, QStringLiteral("250"));
    Choose(p->m_cboHmwLv2Counter, 0);
    Choose(p->m_Rows[Adas::HMW].m_cboDetectInterval, 7);
    TypeInto(EditNamed(p, "fcw"), QStringLiteral("70"));
    Choose(p->m_cboFcwTtc, 1500);
    // The FCW sound check is on by default, so one click turns it off and the save writes
    // ADAS_FCW_SOUND=0.
    Click(p->m_Rows[Adas::FCW].m_chkSound);
    Choose(p->m_Rows[Adas::FCW].m_cboDetectInterval, 10);
    TypeInto(EditNamed(p, "pcwmin"), QStringLiteral("7"));
    TypeInto(EditNamed(p, "pcwmax"), QStringLiteral("25"));
    Choose(p->m_cboLdwLeftSensitivity, 1);
    Choose(p->m_cboLdwRightSensitivity, 5);
    Click(p->m_Rows[Adas::LDW].m_chkSound);
    // Clearing the PCW warning saves ADAS_PCW_ENABLE=0. The other PCW values are still written in
    // full.
    Click(p->m_Rows[Adas::PCW].m_chkWarning);

    const QList<QByteArray> expected = {
        "ADAS_ENABLE=1",
        "ADAS_BONNET_Y=400",
        "ADAS_HORIZON_Y=200",
        "ADAS_CAM_HEIGHT=150",
        "ADAS_HMW_ENABLE=1",
        "ADAS_HMW_TIME_THRESHOLD=4",
        "ADAS_HMW_SPEED=55",
        "ADAS_HMW_SPEED2=90",
        "ADAS_HMW_SPEED3=130",
        "ADAS_HMW_DISTANCE=11",
        "ADAS_HMW_DISTANCE2=12",
        "ADAS_HMW_DISTANCE3=13",
        "ADAS_HMW_MEVENT_TIME=250",
        "ADAS_HMW_MEVENT_LEVEL2=0",
        "ADAS_HMW_SOUND=2",
        "ADAS_HMW_DETECT_INTERVAL=7",
        "ADAS_FCW_ENABLE=1",
        "ADAS_FCW_SPEED=70",
        "ADAS_FCW_TTC=1500",
        "ADAS_FCW_SOUND=0",
        "ADAS_FCW_DETECT_INTERVAL=10",
        "ADAS_PCW_ENABLE=0",
        "ADAS_PCW_SPEED_MIN=7",
        "ADAS_PCW_SPEED_MAX=25",
        "ADAS_PCW_ROI_WIDTH=500",
        "ADAS_PCW_ROI_LEFTX=100",
        "ADAS_PCW_SOUND=1",
        "ADAS_PCW_DETECT_INTERVAL=3",
        "ADAS_LDW_ENABLE=1",
        "ADAS_LDW_SPEED=80",
        "ADAS_LDW_LEFT_SENSITIVITY=1",
        "ADAS_LDW_RIGHT_SENSITIVITY=5",
        "ADAS_LDW_SOUND=0",
        "ADAS_LDW_DETECT_INTERVAL=3",
    };
    QCOMPARE(m_fx.SavedSection("ADAS"), expected);
}

void TestPageAdas::loadClamps_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");  // the display, the edit, or the member as a number
    QTest::addColumn<QByteArray>("saved");
    // clang-format off
    QTest::newRow("horizon 100 becomes 324") << QByteArray("ADAS_HORIZON_Y") << QByteArray("100") << "324 px" << QByteArray("324");
    QTest::newRow("horizon 325") << QByteArray("ADAS_HORIZON_Y") << QByteArray("325") << "324 px" << QByteArray("324");
    QTest::newRow("horizon 136 kept") << QByteArray("ADAS_HORIZON_Y") << QByteArray("136") << "136 px" << QByteArray("136");
    QTest::newRow("horizon -1") << QByteArray("ADAS_HORIZON_Y") << QByteArray("-1") << "324 px" << QByteArray("324");
    // A bonnet line outside 298 to 540 resets to 404 at either end; values from 298 to 540 are
    // kept as they are.
    QTest::newRow("bonnet -1 becomes 404") << QByteArray("ADAS_BONNET_Y") << QByteArray("-1") << "404 px" << QByteArray("404");
    QTest::newRow("bonnet 297") << QByteArray("ADAS_BONNET_Y") << QByteArray("297") << "404 px" << QByteArray("404");
    QTest::newRow("bonnet 541") << QByteArray("ADAS_BONNET_Y") << QByteArray("541") << "404 px" << QByteArray("404");
    QTest::newRow("bonnet 298 kept") << QByteArray("ADAS_BONNET_Y") << QByteArray("298") << "298 px" << QByteArray("298");
    QTest::newRow("bonnet 540 kept") << QByteArray("ADAS_BONNET_Y") << QByteArray("540") << "540 px" << QByteArray("540");
    // The camera height is not clamped when a file loads. It is clamped only when the user leaves
    // the edit (see clampOnLeaving).
    QTest::newRow("camera height unclamped") << QByteArray("ADAS_CAM_HEIGHT") << QByteArray("5000") << "5000" << QByteArray("5000");
    // Speeds, distances and the multi-event time are pulled to the nearest bound. For example, HMW
    // speed 90 becomes 70 and 39 becomes 40.
    QTest::newRow("HMW speed 90 becomes 70") << QByteArray("ADAS_HMW_SPEED") << QByteArray("90") << "70" << QByteArray("70");
    QTest::newRow("HMW speed 39") << QByteArray("ADAS_HMW_SPEED") << QByteArray("39") << "40" << QByteArray("40");
    QTest::newRow("HMW speed 2 50") << QByteArray("ADAS_HMW_SPEED2") << QByteArray("50") << "71" << QByteArray("71");
    QTest::newRow("HMW speed 3 200") << QByteArray("ADAS_HMW_SPEED3") << QByteArray("200") << "160" << QByteArray("160");
    QTest::newRow("HMW distance 9") << QByteArray("ADAS_HMW_DISTANCE") << QByteArray("9") << "10" << QByteArray("10");
    QTest::newRow("HMW distance 3 25") << QByteArray("ADAS_HMW_DISTANCE3") << QByteArray("25") << "20" << QByteArray("20");
    QTest::newRow("multi-event 5") << QByteArray("ADAS_HMW_MEVENT_TIME") << QByteArray("5") << "30" << QByteArray("30");
    QTest::newRow("multi-event 400") << QByteArray("ADAS_HMW_MEVENT_TIME") << QByteArray("400") << "300" << QByteArray("300");
    QTest::newRow("FCW speed 30") << QByteArray("ADAS_FCW_SPEED") << QByteArray("30") << "40" << QByteArray("40");
    QTest::newRow("LDW speed 170") << QByteArray("ADAS_LDW_SPEED") << QByteArray("170") << "160" << QByteArray("160");
    // The PCW minimum is shown exactly as loaded, even when negative. Only the saved value is
    // clamped, so -5 is saved as 0.
    QTest::newRow("PCW minimum -5 saved as 0") << QByteArray("ADAS_PCW_SPEED_MIN") << QByteArray("-5") << "-5" << QByteArray("0");
    QTest::newRow("PCW maximum 31") << QByteArray("ADAS_PCW_SPEED_MAX") << QByteArray("31") << "30" << QByteArray("30");
    // The PCW area members keep the raw loaded numbers, and only the save clamps them. For
    // example, width 700 and -1 are saved as 614, width 479 as 480, and left edge 10 and -3 as 60.
    QTest::newRow("ROI width 700 saved as 614") << QByteArray("ADAS_PCW_ROI_WIDTH") << QByteArray("700") << "700" << QByteArray("614");
    QTest::newRow("ROI width -1 saved as 614") << QByteArray("ADAS_PCW_ROI_WIDTH") << QByteArray("-1") << "-1" << QByteArray("614");
    QTest::newRow("ROI width 479") << QByteArray("ADAS_PCW_ROI_WIDTH") << QByteArray("479") << "479" << QByteArray("480");
    QTest::newRow("ROI left 10") << QByteArray("ADAS_PCW_ROI_LEFTX") << QByteArray("10") << "10" << QByteArray("60");
    QTest::newRow("ROI left -3") << QByteArray("ADAS_PCW_ROI_LEFTX") << QByteArray("-3") << "-3" << QByteArray("60");
    QTest::newRow("ROI left 421") << QByteArray("ADAS_PCW_ROI_LEFTX") << QByteArray("421") << "421" << QByteArray("420");
    // clang-format on
}

void TestPageAdas::loadClamps()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);
    // Each row loads a file that holds only the one key under test; every other key keeps its
    // default.
    m_fx.Load("[ADAS]\r\n" + key + '=' + stored + "\r\n");
    Adas* p = m_page;
    // The displayed values of keys that have no number edit are captured here, right after the
    // load and before any save can clamp the members.
    const QHash<QByteArray, QString> members = {
        {"ADAS_HORIZON_Y", p->m_edtHorizonY->text()},
        {"ADAS_BONNET_Y", p->m_edtBonnetY->text()},
        {"ADAS_PCW_ROI_WIDTH", QString::number(p->m_nPcwRoiWidth)},
        {"ADAS_PCW_ROI_LEFTX", QString::number(p->m_nPcwRoiLeftX)},
    };
    QString actual = members.value(key);
    // Keys that have a number edit take their displayed value from that edit instead. KeyOf
    // matches the row's key to the edit's short name.
    for (const QString& name : QStringList{"hmw1", "hmw2", "hmw3", "dist1", "dist2", "dist3", "mevent", "fcw", "pcwmin",
                                           "pcwmax", "ldw", "height"})
        if (KeyOf(name) == key)
            actual = EditNamed(p, name)->text();
    QCOMPARE(actual, shown);
    // SavedValue runs a save. For the area keys this also rewrites the members, so the members are
    // read before this line.
    QCOMPARE(m_fx.SavedValue("ADAS", key), saved);
}

void TestPageAdas::pcwAreaClampedWhenSaved()
{
    // The left edge 500 is out of range as well, yet the member keeps 500 until the save.
    m_fx.Load("[ADAS]\r\nADAS_PCW_ROI_WIDTH=700\r\nADAS_PCW_ROI_LEFTX=500\r\n");
    QCOMPARE(m_page->m_nPcwRoiWidth, 700);
    // A save clamps the PCW area and stores the clamped numbers back in the members. The rectangle
    // the page holds then matches the file.
    m_fx.Saved();
    // The save keeps what it wrote.
    QCOMPARE(m_page->m_nPcwRoiWidth, 614);
    QCOMPARE(m_page->m_nPcwRoiLeftX, 420);

    // Width -1 and left edge 59 are each just outside their ranges.
    m_fx.Load("[ADAS]\r\nADAS_PCW_ROI_WIDTH=-1\r\nADAS_PCW_ROI_LEFTX=59\r\n");
    // ClampPcwArea can be called directly: -1 becomes 614 and 59 becomes 60, without any save.
    m_page->ClampPcwArea();
    QCOMPARE(m_page->m_nPcwRoiWidth, 614);
    QCOMPARE(m_page->m_nPcwRoiLeftX, 60);
}

void TestPageAdas::unitConversion_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("metric");
    QTest::addColumn<QString>("imperial");
    QTest::addColumn<QString>("back");
    // clang-format off
    QTest::newRow("HMW speed 40") << "hmw1" << 40 << "25" << "40";
    QTest::newRow("HMW speed 70") << "hmw1" << 70 << "43" << "70";
    QTest::newRow("HMW speed 2 71") << "hmw2" << 71 << "44" << "71";
    QTest::newRow("HMW speed 2 100") << "hmw2" << 100 << "62" << "100";
    QTest::newRow("HMW speed 3 101") << "hmw3" << 101 << "63" << "101";
    QTest::newRow("HMW speed 3 160") << "hmw3" << 160 << "99" << "160";
    // Distances go from metres to yards, so the number grows: 15 m is about 16.4 yd, which shows
    // 16.
    QTest::newRow("distance 15") << "dist1" << 15 << "16" << "15";
    QTest::newRow("distance 10") << "dist2" << 10 << "11" << "10";
    QTest::newRow("distance 20") << "dist3" << 20 << "22" << "20";
    QTest::newRow("FCW 50") << "fcw" << 50 << "31" << "50";
    QTest::newRow("FCW 160") << "fcw" << 160 << "99" << "160";
    QTest::newRow("LDW 40") << "ldw" << 40 << "25" << "40";
    QTest::newRow("PCW maximum 30") << "pcwmax" << 30 << "19" << "30";
    QTest::newRow("PCW minimum 5") << "pcwmin" << 5 << "3" << "5";
    QTest::newRow("PCW minimum 0") << "pcwmin" << 0 << "0" << "0";
    // The camera height goes from centimetres to inches: 180 cm is about 70.9 in, which shows 71.
    QTest::newRow("camera height 180") << "height" << 180 << "71" << "180";
    QTest::newRow("camera height 1000") << "height" << 1000 << "393" << "1000";
    // The display is capped at 393 in, yet switching back shows 2000, not the 998 that converting
    // 393 would give. An unedited value is restored from its metric number rather than converted
    // back from the shown text.
    QTest::newRow("camera height 2000 capped in inches") << "height" << 2000 << "393" << "2000";
    // The multi-event time is seconds: never converted.
    QTest::newRow("multi-event time") << "mevent" << 120 << "120" << "120";
    // clang-format on
}

void TestPageAdas::unitConversion()
{
    QFETCH(QString, edit);
    QFETCH(int, metric);
    QFETCH(QString, imperial);
    QFETCH(QString, back);
    // KeyOf gives the edit's file key, so the loaded file holds just the one value under test.
    m_fx.Load("[ADAS]\r\n" + KeyOf(edit) + '=' + QByteArray::number(metric) + "\r\n");
    CKvEdit* e = EditNamed(m_page, edit);
    QCOMPARE(e->text(), QString::number(metric));

    // Switching to unit 1 converts the numbers shown in every convertible edit, and m_nSpeedUnit
    // records the unit.
    m_page->SetSpeedUnit(1);
    QCOMPARE(m_page->m_nSpeedUnit, 1);
    QCOMPARE(e->text(), imperial);
    // The same unit again converts nothing.
    m_page->SetSpeedUnit(1);
    QCOMPARE(e->text(), imperial);

    // Switching back to 0 shows the original metric number for each row, including the capped
    // camera height.
    m_page->SetSpeedUnit(0);
    QCOMPARE(e->text(), back);
    m_page->SetSpeedUnit(0);
    QCOMPARE(e->text(), back);
}

void TestPageAdas::unitLabels()
{
    Adas* p = m_page;
    // The lambda reads the labels in a fixed order, so the metric and imperial lists can be
    // compared position by position.
    const auto labels = [p] {
        return QStringList{p->m_lblCamHeight->text(),
                           p->m_lblCamHeightUnit->text(),
                           p->m_Rows[Adas::HMW].m_lblUnit->text(),
                           p->m_lblHmwSpeed2Unit->text(),
                           p->m_lblHmwSpeed3Unit->text(),
                           p->m_lblHmwDistanceUnit[0]->text(),
                           p->m_lblHmwDistanceUnit[2]->text(),
                           p->m_Rows[Adas::FCW].m_lblUnit->text(),
                           p->m_Rows[Adas::PCW].m_lblUnit->text(),
                           p->m_Rows[Adas::LDW].m_lblUnit->text()};
    };
    // The ranges in the labels are the same bounds that clampOnLeaving enforces in each unit.
    const QStringList metric = {"Camera Height (0~1000)",
                                "cm",
                                "km/h Over (40~70)",
                                "km/h Over (71~100)",
                                "km/h Over (101~160)",
                                "m (10~20)",
                                "m (10~20)",
                                "km/h Over (40~160)",
                                "km/h (0~30)",
                                "km/h Over (40~160)"};
    // Each imperial range is the metric range converted and rounded: 40~70 km/h shows as 25~43
    // mi/h, 0~1000 cm as 0~393 in, and 10~20 m as 11~22 yd.
    const QStringList imperial = {"Camera Height (0~393)",
                                  "in",
                                  "mi/h Over (25~43)",
                                  "mi/h Over (44~62)",
                                  "mi/h Over (63~99)",
                                  "yd (11~22)",
                                  "yd (11~22)",
                                  "mi/h Over (25~99)",
                                  "mi/h (0~19)",
                                  "mi/h Over (25~99)"};
    QCOMPARE(labels(), metric);
    m_page->SetSpeedUnit(1);
    QCOMPARE(labels(), imperial);
    m_page->SetSpeedUnit(0);
    QCOMPARE(labels(), metric);
}

void TestPageAdas::savedInImperial_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");
    // clang-format off
    QTest::newRow("HMW speed 25") << "hmw1" << "25" << QByteArray("40");
    // 43 mi/h is about 69.2 km/h, so 69 is saved, not the bound of 70 that 43 was shown for.
    QTest::newRow("HMW speed 43 drifts to 69") << "hmw1" << "43" << QByteArray("69");
    QTest::newRow("HMW speed 2 62") << "hmw2" << "62" << QByteArray("100");
    QTest::newRow("HMW speed 3 99") << "hmw3" << "99" << QByteArray("159");
    QTest::newRow("distance 16") << "dist1" << "16" << QByteArray("15");
    QTest::newRow("distance 22") << "dist2" << "22" << QByteArray("20");
    // 9 yd is about 8.2 m, below the 10 m minimum. The save clamps after converting and writes 10.
    QTest::newRow("distance 9 clamped after converting") << "dist3" << "9" << QByteArray("10");
    QTest::newRow("camera height 71") << "height" << "71" << QByteArray("180");
    // 393 in is about 998.2 cm, so the largest height the user can type in inches is saved as 998,
    // not 1000.
    QTest::newRow("camera height 393") << "height" << "393" << QByteArray("998");
    QTest::newRow("FCW 99") << "fcw" << "99" << QByteArray("159");
    // 20 mi/h is about 32 km/h. The save then raises it to the 40 km/h minimum.
    QTest::newRow("LDW 20 clamped after converting") << "ldw" << "20" << QByteArray("40");
    // 19 mi/h is about 30.6 km/h. It is capped to the PCW maximum of 30.
    QTest::newRow("PCW maximum 19 capped") << "pcwmax" << "19" << QByteArray("30");
    QTest::newRow("PCW minimum 3") << "pcwmin" << "3" << QByteArray("5");
    QTest::newRow("multi-event time unconverted") << "mevent" << "45" << QByteArray("45");
    // clang-format on
}

void TestPageAdas::savedInImperial()
{
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    // Use must be on so the edits accept typing; the page is then switched to mi/h before typing.
    m_fx.Load(kUseOn);
    m_page->SetSpeedUnit(1);
    CKvEdit* e = EditNamed(m_page, edit);
    TypeInto(e, typed);
    // The save converts only the value it writes. The edit keeps showing the typed imperial
    // number.
    QCOMPARE(e->text(), typed);
    QCOMPARE(m_fx.SavedValue("ADAS", KeyOf(edit)), saved);
}

void TestPageAdas::openingWhileImperialShowsMetricFirst()
{
    const QByteArray file = "[ADAS]\r\nADAS_HMW_SPEED=50\r\nADAS_CAM_HEIGHT=200\r\nADAS_HMW_DISTANCE=12\r\n";
    m_fx.Load(file);
    // This first save, taken in metric straight after loading, is the reference for the comparison
    // at the end.
    const QList<QByteArray> fresh = m_fx.SavedSection("ADAS");

    m_page->SetSpeedUnit(1);
    // The page is now in mi/h, showing 50 km/h as 31.
    QCOMPARE(EditNamed(m_page, "hmw1")->text(), QStringLiteral("31"));
    // Reloading the same file while the page is in imperial resets the unit to metric and shows
    // the file's values unconverted.
    m_fx.Load(file);
    QCOMPARE(m_page->m_nSpeedUnit, 0);
    QCOMPARE(EditNamed(m_page, "hmw1")->text(), QStringLiteral("50"));
    QCOMPARE(EditNamed(m_page, "height")->text(), QStringLiteral("200"));
    QCOMPARE(EditNamed(m_page, "dist1")->text(), QStringLiteral("12"));
    QCOMPARE(m_page->m_Rows[Adas::HMW].m_lblUnit->text(), QStringLiteral("km/h Over (40~70)"));
    // The save after the reload matches the first one, so the earlier imperial display leaves no
    // trace in the file.
    QCOMPARE(m_fx.SavedSection("ADAS"), fresh);
}

void TestPageAdas::clampOnLeaving_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    // clang-format off
    QTest::newRow("HMW speed below") << "hmw1" << 0 << "10" << "40";
    QTest::newRow("HMW speed above, mi/h") << "hmw1" << 1 << "50" << "43";
    QTest::newRow("HMW speed 2 below, mi/h") << "hmw2" << 1 << "10" << "44";
    QTest::newRow("HMW speed 3 above") << "hmw3" << 0 << "999" << "160";
    QTest::newRow("HMW speed 3 above, mi/h") << "hmw3" << 1 << "120" << "99";
    QTest::newRow("distance below") << "dist1" << 0 << "5" << "10";
    QTest::newRow("distance above") << "dist2" << 0 << "30" << "20";
    // In yards the distance bounds are 11 and 22, so 10 rises to 11 and 23 drops to 22.
    QTest::newRow("distance below, yd") << "dist3" << 1 << "10" << "11";
    QTest::newRow("distance above, yd") << "dist3" << 1 << "23" << "22";
    QTest::newRow("multi-event below") << "mevent" << 0 << "5" << "30";
    QTest::newRow("multi-event above, mi/h") << "mevent" << 1 << "999" << "300";
    QTest::newRow("FCW below, mi/h") << "fcw" << 1 << "10" << "25";
    QTest::newRow("LDW above") << "ldw" << 0 << "200" << "160";
    // An empty speed edit is filled with its lower bound on leaving: 40 for LDW. An empty PCW
    // maximum becomes 0.
    QTest::newRow("LDW empty") << "ldw" << 0 << "" << "40";
    QTest::newRow("PCW maximum capped") << "pcwmax" << 0 << "45" << "30";
    QTest::newRow("PCW maximum capped, mi/h") << "pcwmax" << 1 << "25" << "19";
    QTest::newRow("PCW maximum empty") << "pcwmax" << 0 << "" << "0";
    QTest::newRow("camera height capped") << "height" << 0 << "1500" << "1000";
    QTest::newRow("camera height capped, in") << "height" << 1 << "500" << "393";
    // The edit stops accepting input after four characters, so typing 99999 keeps 9999, which is
    // then capped at 1000.
    QTest::newRow("camera height typing stops at 4") << "height" << 0 << "99999" << "1000";
    // Letters are not accepted while typing, so "1a2" ends up as 12.
    QTest::newRow("camera height digits only") << "height" << 0 << "1a2" << "12";
    // clang-format on
}

void TestPageAdas::clampOnLeaving()
{
    QFETCH(QString, edit);
    QFETCH(int, unit);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    m_fx.Load(kUseOn);
    // The unit is set before typing, so TypeInto and the clamp both work in that unit.
    m_page->SetSpeedUnit(unit);
    CKvEdit* e = EditNamed(m_page, edit);
    // The edit must be enabled, or TypeInto would leave it unchanged and the test would check the
    // wrong thing.
    QVERIFY(e->isEnabled());
    TypeInto(e, typed);
    // The clamp runs only when focus leaves the edit; while the user is typing, the text is left
    // unclamped.
    LeaveEdit(e);
    QCOMPARE(e->text(), after);
}

// Leaving one PCW edit adjusts the other: a minimum above the maximum pulls the maximum up, and a
// maximum below the minimum pulls the minimum down.
void TestPageAdas::pcwMinimumAndMaximumFollowEachOther()
{
    m_fx.Load(kUseOn);
    CKvEdit* min = EditNamed(m_page, "pcwmin");
    CKvEdit* max = EditNamed(m_page, "pcwmax");

    // setText puts a value in the partner edit without triggering that edit's own clamp on
    // leaving.
    max->setText(QStringLiteral("10"));
    TypeInto(min, QStringLiteral("25"));
    LeaveEdit(min);
    QCOMPARE(max->text(), QStringLiteral("25"));

    min->setText(QStringLiteral("20"));
    TypeInto(max, QStringLiteral("5"));
    LeaveEdit(max);
    QCOMPARE(min->text(), QStringLiteral("5"));

    // Capped first, then compared; an empty maximum becomes 0 or the minimum.
    max->setText(QString());
    // The minimum 45 is first capped to 30, and the empty maximum is then raised to match it, so
    // both show 30.
    TypeInto(min, QStringLiteral("45"));
    LeaveEdit(min);
    QCOMPARE(min->text(), QStringLiteral("30"));
    QCOMPARE(max->text(), QStringLiteral("30"));
    // The maximum's stray letter is dropped when the two are compared: "7x" reads as 7. Since 7 is
    // not below the minimum 3, it stays, now shown as "7".
    max->setText(QStringLiteral("7x"));
    min->setText(QStringLiteral("3"));
    LeaveEdit(min);
    QCOMPARE(max->text(), QStringLiteral("7"));
}

void TestPageAdas::useAndRowChecksEnable()
{
    // Use is on while FCW is off. The FCW check itself stays enabled so FCW can be turned back on,
    // but the FCW row's other controls are disabled.
    m_fx.Load("[ADAS]\r\nADAS_ENABLE=1\r\nADAS_FCW_ENABLE=0\r\n");
    Adas* p = m_page;
    const Adas::AdasWarningRow& hmw = p->m_Rows[Adas::HMW];
    const Adas::AdasWarningRow& fcw = p->m_Rows[Adas::FCW];
    QVERIFY(p->m_btnSetBonnetHorizon->isEnabled());
    QVERIFY(p->m_edtCamHeight->isEnabled());
    QVERIFY(hmw.m_edtSpeed->isEnabled());
    QVERIFY(p->m_cboHmwSound->isEnabled());
    QVERIFY(fcw.m_chkWarning->isEnabled());
    QVERIFY(!fcw.m_edtSpeed->isEnabled());
    QVERIFY(!p->m_cboFcwTtc->isEnabled());
    QVERIFY(!fcw.m_chkSound->isEnabled());
    QVERIFY(p->m_btnSetPcwArea->isEnabled());
    QVERIFY(p->m_cboLdwRightSensitivity->isEnabled());

    // Use off: every row check and every row control, the camera height and the bonnet Set button.
    Click(p->m_chkUse);
    QVERIFY(!p->m_btnSetBonnetHorizon->isEnabled());
    QVERIFY(!p->m_edtCamHeight->isEnabled());
    // The loop covers every row, including the traffic-sign row, and checks each row's check box,
    // speed edit, interval list and extra controls.
    for (const Adas::AdasWarningRow& row : p->m_Rows) {
        QVERIFY(!row.m_chkWarning->isEnabled());
        QVERIFY(!row.m_edtSpeed->isEnabled());
        QVERIFY(!row.m_cboDetectInterval->isEnabled());
        // Some rows have no sound check, so the pointer is tested before it is used.
        if (row.m_chkSound)
            QVERIFY(!row.m_chkSound->isEnabled());
        // m_others lists each row's extra controls, which are enabled and disabled together with
        // the row.
        for (QWidget* w : row.m_others)
            QVERIFY(!w->isEnabled());
    }
    QVERIFY(!p->m_btnSetPcwArea->isEnabled());
    QVERIFY(!p->m_edtBonnetY->isEnabled());
    // The values stay.
    QVERIFY(hmw.m_chkWarning->isChecked());
    QCOMPARE(hmw.m_edtSpeed->text(), QStringLiteral("40"));

    // Use on again: each row by its own check.
    Click(p->m_chkUse);
    QVERIFY(hmw.m_edtSpeed->isEnabled());
    QVERIFY(p->m_edtHmwDistance[2]->isEnabled());
    QVERIFY(p->m_cboHmwTimeThreshold->isEnabled());
    QVERIFY(!fcw.m_edtSpeed->isEnabled());
    // Turning Use back on still leaves the bonnet display disabled; only the Set button is
    // enabled.
    QVERIFY(!p->m_edtBonnetY->isEnabled());

    // Turning a row's check on enables that row's speed edit, its TTC list and its sound check.
    Click(fcw.m_chkWarning);
    QVERIFY(fcw.m_edtSpeed->isEnabled());
    QVERIFY(p->m_cboFcwTtc->isEnabled());
    QVERIFY(fcw.m_chkSound->isEnabled());
    // Clearing the HMW check also disables the HMW controls that sit outside the row itself, such
    // as the multi-event time and the Lv2 counter.
    Click(hmw.m_chkWarning);
    QVERIFY(!p->m_edtHmwMultiEvent->isEnabled());
    QVERIFY(!p->m_cboHmwLv2Counter->isEnabled());
    QVERIFY(!hmw.m_cboDetectInterval->isEnabled());
}

void TestPageAdas::camera1GatesUse()
{
    m_fx.Load(kUseOn);
    QVERIFY(m_page->m_chkUse->isChecked());
    CDlgSetDevice& device = m_fx.Dlg()->m_pageDevice;

    // CAM1 cannot be cleared by a click; the rule holds all the same when it is clear.
    device.m_chkCam1->setChecked(false);
    // Changing CAM1 by code does not update this page by itself; the event page's UpdateControls
    // call applies the camera state.
    m_fx.Dlg()->m_pageEvent.UpdateControls();
    // With CAM1 clear, Use is both unchecked and disabled, and the save then writes ADAS_ENABLE=0
    // even though the file had 1.
    QVERIFY(!m_page->m_chkUse->isChecked());
    QVERIFY(!m_page->m_chkUse->isEnabled());
    QVERIFY(!m_page->m_Rows[Adas::HMW].m_chkWarning->isEnabled());
    QCOMPARE(m_fx.SavedValue("ADAS", "ADAS_ENABLE"), QByteArray("0"));

    // Setting CAM1 again enables Use but does not check it again; the user has to turn it back on.
    device.m_chkCam1->setChecked(true);
    m_fx.Dlg()->m_pageEvent.UpdateControls();
    QVERIFY(m_page->m_chkUse->isEnabled());
    QVERIFY(!m_page->m_chkUse->isChecked());

    // CAM2 is the DSM page's camera: clicking it leaves this page's Use alone.
    Click(m_page->m_chkUse);
    // Clicking CAM2 changes neither the checked state nor the enabled state of this page's Use
    // check.
    Click(device.m_chkCam2);
    QVERIFY(m_page->m_chkUse->isChecked());
    QVERIFY(m_page->m_chkUse->isEnabled());
}

void TestPageAdas::triggerPageAccessors()
{
    // The accessors report the check boxes as they are at the moment of the call: right after
    // loading, and again after each click.
    m_fx.Load("[ADAS]\r\nADAS_ENABLE=1\r\nADAS_FCW_ENABLE=0\r\nADAS_LDW_ENABLE=0\r\n");
    QVERIFY(m_page->IsUseChecked());
    QVERIFY(m_page->IsWarningChecked(Adas::HMW));
    QVERIFY(!m_page->IsWarningChecked(Adas::FCW));
    QVERIFY(m_page->IsWarningChecked(Adas::PCW));
    QVERIFY(!m_page->IsWarningChecked(Adas::LDW));
    Click(m_page->m_Rows[Adas::PCW].m_chkWarning);
    QVERIFY(!m_page->IsWarningChecked(Adas::PCW));
    Click(m_page->m_chkUse);
    QVERIFY(!m_page->IsUseChecked());
}

void TestPageAdas::edition25HidesPcw()
{
    // Restart builds a new main window for edition 25, so m_page has to be taken from the new
    // dialog.
    QVERIFY(m_fx.Restart(25));
    m_page = &m_fx.Dlg()->m_pageEvent.m_pageAdas;
    m_fx.Load("[ADAS]\r\nADAS_ENABLE=1\r\nADAS_PCW_ENABLE=1\r\nADAS_PCW_SPEED_MIN=9\r\nADAS_PCW_SPEED_MAX=20\r\n"
              "ADAS_PCW_ROI_WIDTH=520\r\nADAS_PCW_SOUND=0\r\nADAS_PCW_DETECT_INTERVAL=12\r\n");
    const Adas::AdasWarningRow& pcw = m_page->m_Rows[Adas::PCW];
    for (QWidget* w :
         QList<QWidget*>{pcw.m_lblUnit, pcw.m_chkWarning, pcw.m_edtSpeed, pcw.m_edtSpeedMax, pcw.m_chkSound,
                         pcw.m_cboDetectInterval, m_page->m_lblPcwTilde, m_page->m_lblPcwArea, m_page->m_btnSetPcwArea})
        QVERIFY(w->isHidden());
    // In this edition the traffic-sign row is hidden as well, while the LDW row stays visible.
    QVERIFY(m_page->m_Rows[Adas::kRowTsr].m_chkWarning->isHidden());
    QVERIFY(!m_page->m_Rows[Adas::LDW].m_chkWarning->isHidden());

    // Although the file sets PCW_ENABLE=1, the save writes ADAS_PCW_ENABLE=0 for this edition. The
    // PCW values that follow are written as loaded, with the left edge at its default 174 because
    // the file omits it.
    const QList<QByteArray> lines = m_fx.SavedSection("ADAS");
    const int at = lines.indexOf("ADAS_PCW_ENABLE=0");
    QVERIFY(at > 0);
    QCOMPARE(lines.mid(at + 1, 6),
             (QList<QByteArray>{"ADAS_PCW_SPEED_MIN=9", "ADAS_PCW_SPEED_MAX=20", "ADAS_PCW_ROI_WIDTH=520",
                                "ADAS_PCW_ROI_LEFTX=174", "ADAS_PCW_SOUND=0", "ADAS_PCW_DETECT_INTERVAL=12"}));
}

void TestPageAdas::trafficSignRow_data()
{
    // Each row restarts the window with one vender number. Among the tested values, the
    // traffic-sign row is shown only for 5.
    QTest::addColumn<int>("vender");
    QTest::addColumn<bool>("shown");
    // clang-format off
    QTest::newRow("0") << 0 << false;
    QTest::newRow("5") << 5 << true;
    QTest::newRow("11") << 11 << false;
    QTest::newRow("25") << 25 << false;
    // clang-format on
}

void TestPageAdas::trafficSignRow()
{
    QFETCH(int, vender);
    QFETCH(bool, shown);
    QVERIFY(m_fx.Restart(vender));
    m_page = &m_fx.Dlg()->m_pageEvent.m_pageAdas;
    const Adas::AdasWarningRow& tsr = m_page->m_Rows[Adas::kRowTsr];
    for (QWidget* w :
         QList<QWidget*>{tsr.m_lblUnit, tsr.m_chkWarning, tsr.m_edtSpeed, tsr.m_chkSound, tsr.m_cboDetectInterval})
        QCOMPARE(w->isHidden(), !shown);
    // Among these numbers, only 25 hides the PCW row.
    QCOMPARE(m_page->m_Rows[Adas::PCW].m_chkWarning->isHidden(), vender == 25);
    // The traffic-sign row gets the full 60-item interval list, whether or not it is shown.
    QCOMPARE(tsr.m_cboDetectInterval->count(), 60);
    if (!shown)
        return;

    // Shown and editable, never read or written, never converted.
    m_fx.Load("[ADAS]\r\nADAS_ENABLE=1\r\nADAS_TSR_ENABLE=1\r\nADAS_TSR_SPEED=20\r\n");
    QVERIFY(!tsr.m_chkWarning->isChecked());
    QCOMPARE(tsr.m_edtSpeed->text(), QString());
    QCOMPARE(tsr.m_lblUnit->text(), QStringLiteral("km/h Over"));
    Click(tsr.m_chkWarning);
    QVERIFY(tsr.m_edtSpeed->isEnabled());
    QVERIFY(tsr.m_chkSound->isEnabled());
    // The edit accepts only two characters, so "456" is cut to "45". Leaving it then caps the
    // value at 30.
    TypeInto(tsr.m_edtSpeed, QStringLiteral("456"));
    QCOMPARE(tsr.m_edtSpeed->text(), QStringLiteral("45"));
    LeaveEdit(tsr.m_edtSpeed);
    QCOMPARE(tsr.m_edtSpeed->text(), QStringLiteral("30"));
    // Switching units converts neither the traffic-sign text nor its label, but leaving the edit
    // in mi/h caps the value at 19.
    m_page->SetSpeedUnit(1);
    QCOMPARE(tsr.m_edtSpeed->text(), QStringLiteral("30"));
    QCOMPARE(tsr.m_lblUnit->text(), QStringLiteral("km/h Over"));
    LeaveEdit(tsr.m_edtSpeed);
    QCOMPARE(tsr.m_edtSpeed->text(), QStringLiteral("19"));
    // Turning Use off disables the traffic-sign row just like the other rows.
    Click(m_page->m_chkUse);
    QVERIFY(!tsr.m_chkWarning->isEnabled());
    QVERIFY(!tsr.m_edtSpeed->isEnabled());

    // The save writes no TSR key at all, and the ADAS section has the same number of lines as the
    // defaults.
    const QByteArray saved = m_fx.Saved();
    QVERIFY(!saved.contains("TSR"));
    QCOMPARE(SectionLines(saved, "ADAS").size(), kDefaultLines.size());
    // The reopen reads no TSR value either, so the traffic-sign check keeps the state it showed
    // before.
    m_fx.SaveAndReopen();
    QVERIFY(tsr.m_chkWarning->isChecked());  // kept what it showed
}

void TestPageAdas::languageTexts()
{
    // These are the texts the default run shows, with no language file given.
    QCOMPARE(m_page->m_grpAdas->title(), QStringLiteral("ADAS"));
    QCOMPARE(m_page->m_grpAdasType->title(), QStringLiteral("Adas Type"));
    QCOMPARE(m_page->m_lblBonnetHorizon->text(), QStringLiteral("Bonnet Position / Horizon"));
    QCOMPARE(m_page->m_lblMultiEvent->text(), QStringLiteral("Multiple Event\nEscalation Time"));
    QCOMPARE(m_page->m_lblHmwMultiEventUnit->text(), QStringLiteral("Sec (30~300)"));
    QCOMPARE(m_page->m_lblLdwLeftSensitivity->text(), QStringLiteral("Left line\nSensitivity"));
    QCOMPARE(m_page->m_btnSetPcwArea->text(), QStringLiteral("Set"));

    // The language file's [EVENT] and [ETC] sections replace single words. Those words are then
    // built into the composed labels and list items.
    QVERIFY(m_fx.Restart(0, "[EVENT]\r\nOVER=plus de\r\nCAMHEIGHT=Hauteur\r\nHMW=DTS\r\nLOW=Bas\r\n"
                            "[ETC]\r\nSEC=s\r\nOFF=Arr\xc3\xaat\r\n"));
    Adas* p = &m_fx.Dlg()->m_pageEvent.m_pageAdas;
    // The translated word "plus de" is placed inside the composed label, between the unit and the
    // range.
    QCOMPARE(p->m_Rows[Adas::HMW].m_lblUnit->text(), QStringLiteral("km/h plus de (40~70)"));
    QCOMPARE(p->m_lblCamHeight->text(), QStringLiteral("Hauteur (0~1000)"));
    QCOMPARE(p->m_Rows[Adas::HMW].m_chkWarning->text(), QStringLiteral("DTS"));
    QCOMPARE(p->m_cboFcwTtc->itemText(0), QStringLiteral("0.5 s"));
    QCOMPARE(p->m_cboHmwSound->itemText(0), QStringLiteral("Arrêt"));
    QCOMPARE(p->m_cboLdwLeftSensitivity->itemText(0), QStringLiteral("1 (Bas)"));
    QCOMPARE(p->m_lblHmwMultiEventUnit->text(), QStringLiteral("s (30~300)"));
}

void TestPageAdas::savedInCLocaleUnderGerman()
{
    // The rest of the test runs under a locale whose decimal sign is a comma, so the restart picks
    // that locale up.
    COMMA_DECIMAL_LOCALE(german);
    QVERIFY(m_fx.Restart(0));
    m_page = &m_fx.Dlg()->m_pageEvent.m_pageAdas;

    m_fx.Load("[ADAS]\r\nADAS_ENABLE=1\r\nADAS_CAM_HEIGHT=180\r\nADAS_FCW_TTC=1500\r\n");
    // Switching to mi/h forces the save to convert numbers, which is where the decimal sign
    // matters.
    m_page->SetSpeedUnit(1);
    TypeInto(EditNamed(m_page, "hmw1"), QStringLiteral("25"));
    // In mi/h the save reads a decimal number, with a dot whatever the locale (30 alone would give 48).
    EditNamed(m_page, "fcw")->setText(QStringLiteral("30.6"));
    const QList<QByteArray> lines = m_fx.SavedSection("ADAS");
    // The TTC list still shows "1.5 Sec" under this locale.
    QCOMPARE(m_page->m_cboFcwTtc->currentText(), QStringLiteral("1.5 Sec"));
    QVERIFY(lines.contains("ADAS_CAM_HEIGHT=180"));
    // 25 mi/h is saved as 40 km/h, the same result as under the default locale.
    QVERIFY(lines.contains("ADAS_HMW_SPEED=40"));
    QVERIFY(lines.contains("ADAS_FCW_TTC=1500"));
    // 30.6 mi/h is about 49.2 km/h, so 49 is saved. Reading only the 30 would give 48.
    QVERIFY(lines.contains("ADAS_FCW_SPEED=49"));
    // No line is added or lost under this locale.
    QCOMPARE(lines.size(), kDefaultLines.size());
}

void TestPageAdas::savedFileReopensTheSame()
{
    // The file changes values on every kind of control: pixel values, the camera height, a speed,
    // a distance, list items and the PCW area.
    m_fx.Load("[ADAS]\r\nADAS_ENABLE=1\r\nADAS_BONNET_Y=450\r\nADAS_HORIZON_Y=250\r\nADAS_CAM_HEIGHT=220\r\n"
              "ADAS_HMW_SPEED=45\r\nADAS_HMW_DISTANCE2=14\r\nADAS_HMW_SOUND=0\r\nADAS_FCW_TTC=500\r\n"
              "ADAS_PCW_ROI_WIDTH=600\r\nADAS_PCW_ROI_LEFTX=80\r\nADAS_LDW_RIGHT_SENSITIVITY=2\r\n");
    const QList<QByteArray> first = m_fx.SavedSection("ADAS");
    // SaveAndReopen writes the file and loads it again. The second save must then match the first
    // line for line.
    m_fx.SaveAndReopen();
    QCOMPARE(m_fx.SavedSection("ADAS"), first);
    QCOMPARE(m_page->m_edtBonnetY->text(), QStringLiteral("450 px"));
    QCOMPARE(m_page->m_cboHmwSound->currentText(), QStringLiteral("Off"));
    QCOMPARE(m_page->m_nPcwRoiLeftX, 80);
}

// QTEST_MAIN creates the main function. The slot definitions after it are still found, because the
// class declares them.
QTEST_MAIN(TestPageAdas)
void TestPageAdas::setButtonsRunTheCalibrationDialog_data()
{
    QTest::addColumn<bool>("pcw");
    QTest::addColumn<bool>("accepted");
    // clang-format off
    QTest::newRow("bonnet and horizon, OK") << false << true;
    QTest::newRow("bonnet and horizon, Cancel") << false << false;
    QTest::newRow("PCW area, OK") << true << true;
    QTest::newRow("PCW area, Cancel") << true << false;
    // clang-format on
}

void TestPageAdas::setButtonsRunTheCalibrationDialog()
{
    QFETCH(bool, pcw);
    QFETCH(bool, accepted);
    m_fx.Load("[ADAS]\r\nADAS_ENABLE=1\r\nADAS_PCW_ENABLE=1\r\nADAS_BONNET_Y=500\r\nADAS_HORIZON_Y=250\r\n"
              "ADAS_PCW_ROI_WIDTH=500\r\nADAS_PCW_ROI_LEFTX=100\r\n");
    // These locals record what the page handed to the dialog, so the checks after the click can
    // compare them.
    int mode = -1;
    PickerBox box;
    int bonnetIn = 0, horizonIn = 0;
    // The hook answers modal dialogs instead of showing them. It rejects any dialog other than the
    // calibration dialog, and it writes new values into all four of that dialog's fields in either
    // mode.
    ui::SetModalHook([&](QDialog& dialog) {
        auto* dlg = qobject_cast<CDlgSetEventAdasBonnetYPos*>(&dialog);
        if (!dlg)
            return int(QDialog::Rejected);
        mode = dlg->m_nMode;
        bonnetIn = dlg->m_nBonnetY;
        horizonIn = dlg->m_nHorizonY;
        box = dlg->m_rcPcwBox;
        // What a user's picks and OK leave in the dialog.
        dlg->m_nBonnetY = 420;
        dlg->m_nHorizonY = 230;
        dlg->m_nPcwRoiWidth = 600;
        dlg->m_nPcwRoiLeftX = 120;
        return int(accepted ? QDialog::Accepted : QDialog::Rejected);
    });
    // Both Set buttons open the same dialog class; the mode value tells the dialog which job to
    // do.
    QPushButton* set = pcw ? m_page->m_btnSetPcwArea : m_page->m_btnSetBonnetHorizon;
    QVERIFY(set->isEnabled());
    set->click();

    QCOMPARE(mode, pcw ? int(CDlgSetEventAdasBonnetYPos::PcwArea) : int(CDlgSetEventAdasBonnetYPos::BonnetHorizon));
    // The bonnet line is passed to the dialog in both modes.
    QCOMPARE(bonnetIn, 500);
    if (pcw)  // the area in picker pixels: half of the page's
        QCOMPARE(box, (PickerBox{50, 75, 300, 250}));
    else
        QCOMPARE(horizonIn, 250);

    // Only the mode that was opened, and only when accepted, copies its values back. Cancel keeps
    // the loaded values, and each mode ignores the other mode's fields even though the hook
    // changed all four.
    const bool lines = accepted && !pcw;
    const bool area = accepted && pcw;
    // The bonnet and horizon edits change only in accepted bonnet mode, and the save then writes
    // the same numbers.
    QCOMPARE(m_page->m_edtBonnetY->text(), lines ? QStringLiteral("420 px") : QStringLiteral("500 px"));
    QCOMPARE(m_page->m_edtHorizonY->text(), lines ? QStringLiteral("230 px") : QStringLiteral("250 px"));
    QCOMPARE(m_fx.SavedValue("ADAS", "ADAS_BONNET_Y"), lines ? QByteArray("420") : QByteArray("500"));
    QCOMPARE(m_fx.SavedValue("ADAS", "ADAS_HORIZON_Y"), lines ? QByteArray("230") : QByteArray("250"));
    // The PCW area is saved from the dialog's numbers only in accepted PCW mode. Otherwise the
    // file's 500 and 100 stay.
    QCOMPARE(m_fx.SavedValue("ADAS", "ADAS_PCW_ROI_WIDTH"), area ? QByteArray("600") : QByteArray("500"));
    QCOMPARE(m_fx.SavedValue("ADAS", "ADAS_PCW_ROI_LEFTX"), area ? QByteArray("120") : QByteArray("100"));
}

#include "tst_pageadas.moc"
