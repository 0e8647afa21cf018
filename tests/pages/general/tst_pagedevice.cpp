// The device page in the real main window: defaults, lists, enabling rules, voltage clamps, the keys a save
// writes, and its reach into the record page.

#include "pages/PageFixture.h"

#include "app/KvEdit.h"
#include "pages/general/DlgSetDevice.h"
#include "pages/general/DlgSetRecord.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

using namespace pagetest;

namespace {

// The time two lists show, "hh:mm".
QString Time(const QComboBox* hours, const QComboBox* minutes)
{
    // Joins the shown texts, not the item data, so the result is what the user reads; hour and
    // minute items are two-digit texts such as "09", giving "00:01" for a one-minute delay.
    return hours->currentText() + QLatin1Char(':') + minutes->currentText();
}

}  // namespace

// QtTest calls init before each test function and cleanup after it, so every test starts on a
// newly started main window and no loaded file or choice carries over from an earlier test.
class TestPageDevice : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void defaultsWithoutDeviceSection();
    void saveWritesEveryKeyInOrder();
    void storedTimes_data();
    void storedTimes();
    void minutesListAtTwentyFourHours();
    void registerIntervalGatesWakeup();
    void powerTypeMatrix_data();
    void powerTypeMatrix();
    void editTextAsNumber_data();
    void editTextAsNumber();
    void voltageClampOnLeaving_data();
    void voltageClampOnLeaving();
    void outOfRangeVoltageSavesDefault_data();
    void outOfRangeVoltageSavesDefault();
    void titleUtf8RoundTrip();
    void typingLimitKeepsLoadedText();
    void powerOffVoltageFollowsTheFileLoaded_data();
    void powerOffVoltageFollowsTheFileLoaded();
    void valueNoItemCarriesSelectsFirst();
    void powerTypeNoItemCarriesActsAsShown_data();
    void powerTypeNoItemCarriesActsAsShown();
    void editionPowerTypeTexts_data();
    void editionPowerTypeTexts();
    void languageTexts();
    void camera2GatesRecordChannel();
    void savedFileReopensTheSame();

private:
    // The fixture owns the main window. m_page points into it, so the pointer is only valid
    // between Start and Stop and must be fetched again after any Restart.
    MainWindowFixture m_fx;
    CDlgSetDevice* m_page = nullptr;
};

void TestPageDevice::init()
{
    // If the window cannot be started, init fails and QtTest does not run the test body, so no
    // test touches an unset m_page.
    QVERIFY(m_fx.Start());
    m_page = &m_fx.Dlg()->m_pageDevice;
}

void TestPageDevice::cleanup()
{
    // Cleared before Stop so that no pointer into the stopped window outlives it.
    m_page = nullptr;
    m_fx.Stop();
}

void TestPageDevice::defaultsWithoutDeviceSection()
{
    // A file of another section over a page that showed other values.
    m_fx.Load("[DEVICE]\r\nCH1_ENABLE=0\r\nCH0_TITLE=Front\r\nPOWERTYPE=0\r\nVACC_IGN_12V=15000\r\n");
    // This second file has no DEVICE section. Every check below shows that the page goes back to
    // its defaults instead of keeping the first file's CH1 off, "Front", Cig-PWR and 15000.
    m_fx.Load(";Configuration Tool\r\n[SYSTEM]\r\nTIMEZONE=9\r\n");

    CDlgSetDevice* p = m_page;
    QVERIFY(p->m_chkCam1->isChecked());
    // Camera 1 is always on: checked but never enabled for the user.
    QVERIFY(!p->m_chkCam1->isEnabled());
    QVERIFY(p->m_chkCam2->isChecked());
    QCOMPARE(p->m_edtCam1Title->text(), QStringLiteral("CAM1"));
    QCOMPARE(p->m_edtCam2Title->text(), QStringLiteral("CAM2"));
    QCOMPARE(p->m_cboPowerType->currentText(), QStringLiteral("OBD-PWR"));
    // The defaults lie inside the ranges the labels give: 13000 within 10000~18000 and 27000
    // within 20000~30000.
    QCOMPARE(p->m_edtAccOn12V->text(), QStringLiteral("13000"));
    QCOMPARE(p->m_edtAccOn24V->text(), QStringLiteral("27000"));
    QVERIFY(p->m_edtAccOn12V->isEnabled());
    QVERIFY(p->m_edtAccOn24V->isEnabled());
    QCOMPARE(p->m_cboAccOffDelay->currentText(), QStringLiteral("5 Sec"));
    QVERIFY(p->m_cboAccOffDelay->isEnabled());
    // A delay of 00:01 is the 60 seconds that storedTimes reads and writes unchanged.
    QCOMPARE(Time(p->m_cboPowerOffHours, p->m_cboPowerOffMinutes), QStringLiteral("00:01"));
    QCOMPARE(Time(p->m_cboRegisterHours, p->m_cboRegisterMinutes), QStringLiteral("00:00"));
    // The wake-up list stays disabled while the register interval is 00:00; see
    // registerIntervalGatesWakeup.
    QCOMPARE(p->m_cboWakeupInterval->currentText(), QStringLiteral("Off"));
    QVERIFY(!p->m_cboWakeupInterval->isEnabled());
    QVERIFY(p->m_edtPowerOffVolt->isEnabled());
    QCOMPARE(p->m_edtPowerOffVolt->text(), QStringLiteral("11000"));

    // The lists themselves.
    QCOMPARE(Items(p->m_cboPowerType), (QStringList{"Cig-PWR", "3Wire-PWR", "OBD-PWR", "OBDll-Data"}));
    // The delays run from 5 to 120 seconds in steps of one: 120 - 5 + 1 = 116 items, so the last
    // index is 115.
    QCOMPARE(p->m_cboAccOffDelay->count(), 116);
    QCOMPARE(p->m_cboAccOffDelay->itemText(115), QStringLiteral("120 Sec"));
    // Hours run from 00 to 24, which is 25 items. An hour of 24 leaves only minute 00; see
    // minutesListAtTwentyFourHours.
    QCOMPARE(p->m_cboPowerOffHours->count(), 25);
    QCOMPARE(p->m_cboRegisterHours->itemText(9), QStringLiteral("09"));
    QCOMPARE(p->m_cboRegisterHours->itemText(24), QStringLiteral("24"));
    QCOMPARE(p->m_cboPowerOffMinutes->count(), 60);
    // "Off" plus 1 to 24 hours. Item data are seconds, so item 24 carries 24 * 3600 = 86400.
    QCOMPARE(p->m_cboWakeupInterval->count(), 25);
    QCOMPARE(p->m_cboWakeupInterval->itemText(24), QStringLiteral("24 Hours"));
    QCOMPARE(p->m_cboWakeupInterval->itemData(24).toInt(), 86400);
}

void TestPageDevice::saveWritesEveryKeyInOrder()
{
    m_fx.Load("[DEVICE]\r\nPOWERTYPE=7\r\nCH0_TITLE=Front\r\nREGISTER_INTERVAL=3600\r\nWAKEUP_INTERVAL=7200\r\n"
              "[SYSTEM]\r\nBAT_PROTECT_OFF_VOLT=12500\r\n");
    // Camera 2 starts checked, so one click clears it and saves CH1_ENABLE=0. The second camera's
    // keys are CH1_, the first's CH0_.
    Click(m_page->m_chkCam2);
    TypeInto(m_page->m_edtCam2Title, QStringLiteral("Cabin"));
    // The second argument of Choose is matched against item data, not position: 5 saves
    // POWERTYPE=5. OBD-PWR is the only type that enables the ACC-on edit typed into next.
    Choose(m_page->m_cboPowerType, 5);
    TypeInto(m_page->m_edtAccOn12V, QStringLiteral("12500"));
    // The value is taken, and clamped, only when the edit is left. 12500 is within range, so it
    // stays.
    LeaveEdit(m_page->m_edtAccOn12V);
    Choose(m_page->m_cboAccOffDelay, 30);
    // Two hours and 15 minutes give 2 * 3600 + 15 * 60 = 8100 seconds, the POWEROFFDELAY expected
    // below.
    Choose(m_page->m_cboPowerOffHours, 2);
    Choose(m_page->m_cboPowerOffMinutes, 15);
    // The loaded 3600 showed 01:00. Taking minute 30 gives 01:30, which is 5400 seconds.
    Choose(m_page->m_cboRegisterMinutes, 30);
    // Possible only because the register interval is not zero, which enables the wake-up list.
    Choose(m_page->m_cboWakeupInterval, 3 * 3600);

    // The eight keys from S1_DEVICE to TACHO_SEND_HEALTH are written after POWERTYPE and derived
    // from it. For OBD-PWR they are all 0; powerTypeMatrix covers the other types.
    const QList<QByteArray> expected = {
        "CH0_ENABLE=1",        "CH0_TITLE=Front",       "CH1_ENABLE=0",           "CH1_TITLE=Cabin",
        "POWERTYPE=5",         "S1_DEVICE=0",           "TACHO_TYPE=0",           "TACHO_GPS=0",
        "TACHO_PULSE=0",       "TACHO_RPM=0",           "TACHO_ALARM=0",          "TACHO_RECORD_TEXT=0",
        "TACHO_SEND_HEALTH=0", "VACC_IGN_12V=12500",    "VACC_IGN_24V=27000",     "VACC_IGN_DELAY=30",
        "POWEROFFDELAY=8100",  "WAKEUP_INTERVAL=10800", "REGISTER_INTERVAL=5400",
    };
    const QByteArray saved = m_fx.Saved();
    // The device page writes first; the service page adds its keys of this section after these.
    QCOMPARE(SectionLines(saved, "DEVICE").mid(0, expected.size()), expected);
    // The power-off voltage belongs to the service page's save, in section SYSTEM.
    QCOMPARE(saved.count("BAT_PROTECT_OFF_VOLT"), 1);
    QCOMPARE(m_fx.SavedValue("SYSTEM", "BAT_PROTECT_OFF_VOLT"), QByteArray("12500"));
    // The edit shows the loaded SYSTEM value, though its key is saved by another page.
    QCOMPARE(m_page->m_edtPowerOffVolt->text(), QStringLiteral("12500"));
}

void TestPageDevice::storedTimes_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("saved");
    // clang-format off
    QTest::newRow("delay 60 s") << QByteArray("POWEROFFDELAY") << 60 << "00:01" << 60;
    // A power-off delay of 00:00 is saved as 1, not 0. A stored 1 also shows 00:00 and saves 1, so
    // the two are the same setting.
    QTest::newRow("delay 0 saved as 1") << QByteArray("POWEROFFDELAY") << 0 << "00:00" << 1;
    QTest::newRow("delay 1 shown as 00:00") << QByteArray("POWEROFFDELAY") << 1 << "00:00" << 1;
    QTest::newRow("delay 12:30") << QByteArray("POWEROFFDELAY") << 45000 << "12:30" << 45000;
    // 5430 s is 1 h 30 min 30 s. Only whole minutes are shown, so it saves back as 5400.
    QTest::newRow("delay seconds dropped") << QByteArray("POWEROFFDELAY") << 5430 << "01:30" << 5400;
    QTest::newRow("delay 24:00") << QByteArray("POWEROFFDELAY") << 86400 << "24:00" << 86400;
    // 90000 s is 25 hours, past the last hour item, so the lists fall to 00:00 and the delay saves
    // as 1.
    QTest::newRow("delay 25 h shown as 00:00") << QByteArray("POWEROFFDELAY") << 90000 << "00:00" << 1;
    // 88200 s is 24:30, but an hour of 24 offers only minute 00, so 24:00 is shown and 86400
    // saved.
    QTest::newRow("delay 24:30 keeps no minutes") << QByteArray("POWEROFFDELAY") << 88200 << "24:00" << 86400;
    QTest::newRow("register 0 stays 0") << QByteArray("REGISTER_INTERVAL") << 0 << "00:00" << 0;
    QTest::newRow("register 23:59") << QByteArray("REGISTER_INTERVAL") << 86340 << "23:59" << 86340;
    // The register interval keeps 0 for 00:00, unlike the power-off delay, so an out-of-range
    // value saves 0 here.
    QTest::newRow("register 25 h") << QByteArray("REGISTER_INTERVAL") << 90000 << "00:00" << 0;
    // clang-format on
}

void TestPageDevice::storedTimes()
{
    QFETCH(QByteArray, key);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, saved);
    m_fx.Load("[DEVICE]\r\n" + key + '=' + QByteArray::number(stored) + "\r\n");
    const bool powerOff = key == "POWEROFFDELAY";
    QComboBox* hours = powerOff ? m_page->m_cboPowerOffHours : m_page->m_cboRegisterHours;
    QComboBox* minutes = powerOff ? m_page->m_cboPowerOffMinutes : m_page->m_cboRegisterMinutes;
    QCOMPARE(Time(hours, minutes), shown);
    // Hour items carry their hour number as data. At 24 the minutes list holds the single item
    // "00"; otherwise it holds 60.
    QCOMPARE(minutes->count(), hours->currentData().toInt() == 24 ? 1 : 60);
    if (powerOff) {
        // No delay: the power-off voltage is unused.
        const bool used = saved != 1;
        QCOMPARE(m_page->m_edtPowerOffVolt->isEnabled(), used);
        QCOMPARE(m_page->m_edtPowerOffVolt->text(), used ? QStringLiteral("11000") : QStringLiteral("0"));
    }
    QCOMPARE(m_fx.SavedValue("DEVICE", key), QByteArray::number(saved));
}

void TestPageDevice::minutesListAtTwentyFourHours()
{
    CDlgSetDevice* p = m_page;
    Choose(p->m_cboPowerOffHours, 12);
    Choose(p->m_cboPowerOffMinutes, 30);
    QCOMPARE(Time(p->m_cboPowerOffHours, p->m_cboPowerOffMinutes), QStringLiteral("12:30"));

    // Going to 24 hours drops minute 30: the list shrinks to "00" and the time becomes 24:00.
    Choose(p->m_cboPowerOffHours, 24);
    QCOMPARE(Time(p->m_cboPowerOffHours, p->m_cboPowerOffMinutes), QStringLiteral("24:00"));
    QCOMPARE(Items(p->m_cboPowerOffMinutes), QStringList{"00"});

    // The list refills to 60 items, but the minute stays 00 instead of returning to the earlier
    // 30.
    Choose(p->m_cboPowerOffHours, 10);
    QCOMPARE(Time(p->m_cboPowerOffHours, p->m_cboPowerOffMinutes), QStringLiteral("10:00"));
    QCOMPARE(p->m_cboPowerOffMinutes->count(), 60);
    QCOMPARE(p->m_cboPowerOffMinutes->itemText(59), QStringLiteral("59"));

    // Minutes that the new hours still offer stay.
    Choose(p->m_cboPowerOffMinutes, 45);
    // Between two hours that both offer 60 minutes, the chosen minute 45 is kept.
    Choose(p->m_cboPowerOffHours, 3);
    QCOMPARE(Time(p->m_cboPowerOffHours, p->m_cboPowerOffMinutes), QStringLiteral("03:45"));

    // The register interval's lists behave the same.
    Choose(p->m_cboRegisterHours, 24);
    QCOMPARE(Items(p->m_cboRegisterMinutes), QStringList{"00"});
    // 24:00 is saved as 24 * 3600 = 86400 seconds.
    QCOMPARE(m_fx.SavedValue("DEVICE", "REGISTER_INTERVAL"), QByteArray("86400"));
}

void TestPageDevice::registerIntervalGatesWakeup()
{
    CDlgSetDevice* p = m_page;
    // Wake-up is enabled exactly when the register interval is not zero. One minute is enough, and
    // so is 24:00 with its single minute 00.
    QVERIFY(!p->m_cboWakeupInterval->isEnabled());
    Choose(p->m_cboRegisterMinutes, 1);
    QVERIFY(p->m_cboWakeupInterval->isEnabled());
    Choose(p->m_cboRegisterMinutes, 0);
    QVERIFY(!p->m_cboWakeupInterval->isEnabled());
    Choose(p->m_cboRegisterHours, 24);
    QVERIFY(p->m_cboWakeupInterval->isEnabled());

    // Taking the power-off delay to 00:00 and back restarts the voltage at 11000.
    Choose(p->m_cboPowerOffMinutes, 0);
    QVERIFY(!p->m_edtPowerOffVolt->isEnabled());
    QCOMPARE(p->m_edtPowerOffVolt->text(), QStringLiteral("0"));
    Choose(p->m_cboPowerOffHours, 1);
    QVERIFY(p->m_edtPowerOffVolt->isEnabled());
    // The voltage comes back as 11000, not as any earlier value, because at 00:00 the edit had
    // been set to 0.
    QCOMPARE(p->m_edtPowerOffVolt->text(), QStringLiteral("11000"));
}

void TestPageDevice::powerTypeMatrix_data()
{
    QTest::addColumn<int>("powerType");
    QTest::addColumn<bool>("accOn");       // ACC-on voltages and ACC-off delay
    QTest::addColumn<bool>("timed");       // the four time lists and the wake-up list
    QTest::addColumn<QString>("voltage");  // what the power-off voltage edit shows
    QTest::addColumn<QList<QByteArray>>("derived");
    const QList<QByteArray> none = {"S1_DEVICE=0", "TACHO_TYPE=0",  "TACHO_GPS=0",         "TACHO_PULSE=0",
                                    "TACHO_RPM=0", "TACHO_ALARM=0", "TACHO_RECORD_TEXT=0", "TACHO_SEND_HEALTH=0"};
    // clang-format off
    QTest::newRow("Cig-PWR") << 0 << false << false << "0" << none;
    // Item data are not positions: the list order carries 0, 7, 5 and 6. Every type except Cig-PWR
    // enables the time lists and keeps the loaded 12000 volts.
    QTest::newRow("3Wire-PWR") << 7 << false << true << "12000" << none;
    QTest::newRow("OBD-PWR") << 5 << true << true << "12000" << none;
    // OBDll-Data is the only type that derives non-zero speed-source keys, with TACHO_TYPE=14 and
    // TACHO_GPS still 0.
    QTest::newRow("OBDll-Data") << 6 << false << true << "12000" << QList<QByteArray>{"S1_DEVICE=2",         "TACHO_TYPE=14",      "TACHO_GPS=0", "TACHO_PULSE=1",       "TACHO_RPM=1",        "TACHO_ALARM=1", "TACHO_RECORD_TEXT=1", "TACHO_SEND_HEALTH=1"};
    // clang-format on
}

void TestPageDevice::powerTypeMatrix()
{
    QFETCH(int, powerType);
    QFETCH(bool, accOn);
    QFETCH(bool, timed);
    QFETCH(QString, voltage);
    QFETCH(QList<QByteArray>, derived);

    // Loaded as "OBDll-Data" with a register interval and a delay, then chosen by the user.
    m_fx.Load("[DEVICE]\r\nPOWERTYPE=6\r\nPOWEROFFDELAY=1800\r\nREGISTER_INTERVAL=3600\r\n"
              "[SYSTEM]\r\nBAT_PROTECT_OFF_VOLT=12000\r\n");
    Choose(m_page->m_cboPowerType, powerType);

    CDlgSetDevice* p = m_page;
    QCOMPARE(p->m_edtAccOn12V->isEnabled(), accOn);
    QCOMPARE(p->m_edtAccOn24V->isEnabled(), accOn);
    QCOMPARE(p->m_cboAccOffDelay->isEnabled(), accOn);
    for (QComboBox* list : {p->m_cboPowerOffHours, p->m_cboPowerOffMinutes, p->m_cboRegisterHours,
                            p->m_cboRegisterMinutes, p->m_cboWakeupInterval})
        QCOMPARE(list->isEnabled(), timed);
    QCOMPARE(p->m_edtPowerOffVolt->isEnabled(), timed);
    QCOMPARE(p->m_edtPowerOffVolt->text(), voltage);
    // The cameras do not depend on the power.
    QVERIFY(p->m_chkCam2->isEnabled());
    QVERIFY(p->m_edtCam1Title->isEnabled());
    QVERIFY(p->m_edtCam2Title->isEnabled());

    const QList<QByteArray> lines = m_fx.SavedSection("DEVICE");
    // The derived keys are the eight lines straight after the POWERTYPE line, in the order the
    // expected list gives.
    QCOMPARE(lines.mid(lines.indexOf("POWERTYPE=" + QByteArray::number(powerType)) + 1, 8), derived);

    // Coming back from "Cig-PWR" the voltage starts again at 11000.
    if (powerType == 0) {
        // Leaving Cig-PWR restarts the voltage at 11000 rather than restoring the loaded 12000.
        // Wake-up is enabled again because the register interval of 3600 survived.
        Choose(m_page->m_cboPowerType, 5);
        QCOMPARE(p->m_edtPowerOffVolt->text(), QStringLiteral("11000"));
        QVERIFY(p->m_cboWakeupInterval->isEnabled());
    }
}

void TestPageDevice::editTextAsNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // clang-format off
    QTest::newRow("plain") << "12000" << 12000;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters first") << "x12" << 0;
    QTest::newRow("letters after") << "12x3" << 12;
    QTest::newRow("leading blanks and sign") << "  +42" << 42;
    QTest::newRow("negative") << "-7" << -7;
    QTest::newRow("sign alone") << "-" << 0;
    // Numbers beyond the int range saturate at its limits rather than wrapping around.
    QTest::newRow("above 32 bits") << "99999999999" << 2147483647;
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int, so negating
    // it would not give an int.
    QTest::newRow("below 32 bits") << "-99999999999" << -2147483647 - 1;
    // clang-format on
}

// How the voltage edits and the encryption edit read their text.
void TestPageDevice::editTextAsNumber()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(LeadingInt(text), value);
}

void TestPageDevice::voltageClampOnLeaving_data()
{
    QTest::addColumn<int>("which");  // 0 12 V, 1 24 V, 2 power-off voltage
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("beforeLeaving");
    QTest::addColumn<QString>("afterLeaving");
    // clang-format off
    QTest::newRow("12 V 9000") << 0 << "9000" << "9000" << "10000";
    QTest::newRow("12 V 18001") << 0 << "18001" << "18001" << "18000";
    QTest::newRow("12 V in range") << 0 << "14500" << "14500" << "14500";
    // The ACC edits accept letters while typing. Text with no leading number reads as 0, which is
    // then raised to the minimum on leaving.
    QTest::newRow("12 V letters") << 0 << "abc" << "abc" << "10000";
    QTest::newRow("12 V typing stops at 5") << 0 << "123456" << "12345" << "12345";
    // "12x" reads as 12 because parsing stops at the letter, and 12 is below range.
    QTest::newRow("12 V number then letters") << 0 << "12x" << "12x" << "10000";
    QTest::newRow("24 V 19999") << 1 << "19999" << "19999" << "20000";
    QTest::newRow("24 V 31000") << 1 << "31000" << "31000" << "30000";
    QTest::newRow("24 V letters") << 1 << "x" << "x" << "20000";
    QTest::newRow("power-off 60000") << 2 << "60000" << "60000" << "50000";
    QTest::newRow("power-off 9999") << 2 << "9999" << "9999" << "10000";
    // The power-off edit refuses every non-digit key, so only "12" is typed, and that is raised to
    // 10000.
    QTest::newRow("power-off takes digits only") << 2 << "a1b2c" << "12" << "10000";
    // A digit outside ASCII is refused as well, leaving "12500", which is in range.
    QTest::newRow("power-off takes ASCII digits only") << 2 << "12٣500" << "12500" << "12500";
    QTest::newRow("power-off empty") << 2 << "" << "" << "10000";
    // clang-format on
}

void TestPageDevice::voltageClampOnLeaving()
{
    QFETCH(int, which);
    QFETCH(QString, typed);
    QFETCH(QString, beforeLeaving);
    QFETCH(QString, afterLeaving);
    CKvEdit* edit = which == 0 ? m_page->m_edtAccOn12V : which == 1 ? m_page->m_edtAccOn24V : m_page->m_edtPowerOffVolt;
    // On the default page all three edits are enabled: the type is OBD-PWR and the delay 00:01.
    QVERIFY(edit->isEnabled());
    TypeInto(edit, typed);
    QCOMPARE(edit->text(), beforeLeaving);
    LeaveEdit(edit);
    QCOMPARE(edit->text(), afterLeaving);
}

void TestPageDevice::outOfRangeVoltageSavesDefault_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved12");
    QTest::addColumn<QByteArray>("saved24");
    // clang-format off
    QTest::newRow("in range") << QByteArray("VACC_IGN_12V=10000\r\nVACC_IGN_24V=30000") << QByteArray("10000") << QByteArray("30000");
    // A loaded value out of range is not clamped; it is replaced by the default, 13000 or 27000,
    // unlike a typed value, which clamps on leaving.
    QTest::newRow("below") << QByteArray("VACC_IGN_12V=9999\r\nVACC_IGN_24V=0") << QByteArray("13000") << QByteArray("27000");
    QTest::newRow("above") << QByteArray("VACC_IGN_12V=18001\r\nVACC_IGN_24V=123456") << QByteArray("13000") << QByteArray("27000");
    // Other power types leave the edits disabled; their values are written all the same.
    QTest::newRow("disabled, in range") << QByteArray("POWERTYPE=0\r\nVACC_IGN_12V=17000\r\nVACC_IGN_24V=21000") << QByteArray("17000") << QByteArray("21000");
    // clang-format on
}

void TestPageDevice::outOfRangeVoltageSavesDefault()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved12);
    QFETCH(QByteArray, saved24);
    m_fx.Load("[DEVICE]\r\n" + file + "\r\n");
    QCOMPARE(m_fx.SavedValue("DEVICE", "VACC_IGN_12V"), saved12);
    QCOMPARE(m_fx.SavedValue("DEVICE", "VACC_IGN_24V"), saved24);
}

void TestPageDevice::titleUtf8RoundTrip()
{
    // Twelve characters exceed the ten a user may type, so this also shows that loading does not
    // cut a title.
    const QString title = QStringLiteral("前方カメラ・運転席側ÄÖ");  // 12 characters, 32 bytes in UTF-8
    QCOMPARE(title.size(), 12);
    const QByteArray utf8 = title.toUtf8();
    // The file's bytes are UTF-8. The page decodes them for display and encodes them again on
    // save.
    m_fx.Load("[DEVICE]\r\nCH0_TITLE=" + utf8 + "\r\nCH1_TITLE=Größe\r\n");
    QCOMPARE(m_page->m_edtCam1Title->text(), title);
    QCOMPARE(m_page->m_edtCam2Title->text(), QStringLiteral("Größe"));

    const QList<QByteArray> lines = m_fx.SavedSection("DEVICE");
    QVERIFY(lines.contains("CH0_TITLE=" + utf8));
    QVERIFY(lines.contains("CH1_TITLE=" + QStringLiteral("Größe").toUtf8()));

    // A title saved and loaded again must come back character for character.
    m_fx.SaveAndReopen();
    QCOMPARE(m_page->m_edtCam1Title->text(), title);

    // A title that begins with U+FEFF is text like any other: shown and written back with it.
    const QString marked = QStringLiteral("\uFEFFRear");
    m_fx.Load("[DEVICE]\r\nCH1_TITLE=" + marked.toUtf8() + "\r\n");
    QCOMPARE(m_page->m_edtCam2Title->text(), marked);
    QVERIFY(m_fx.SavedSection("DEVICE").contains("CH1_TITLE=" + marked.toUtf8()));
}

void TestPageDevice::typingLimitKeepsLoadedText()
{
    m_fx.Load("[DEVICE]\r\nCH0_TITLE=Twelve chars\r\n");
    CKvEdit* edit = m_page->m_edtCam1Title;
    QCOMPARE(edit->text(), QStringLiteral("Twelve chars"));

    // Over the limit nothing can be typed, but deleting works.
    edit->end(false);
    // The loaded title is already over the ten-character limit, so the appended X is refused.
    Type(edit, QStringLiteral("X"));
    QCOMPARE(edit->text(), QStringLiteral("Twelve chars"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("Twelve char"));
    // After the backspace, 11 characters are still over the limit, so typing stays refused.
    Type(edit, QStringLiteral("s"));
    QCOMPARE(edit->text(), QStringLiteral("Twelve char"));

    // Typed anew, the title stops at 10 characters.
    TypeInto(edit, QStringLiteral("Rear camera view"));
    QCOMPARE(edit->text(), QStringLiteral("Rear camer"));
    // The limit counts characters, not UTF-8 bytes: of the 11 typed characters the first ten are
    // kept.
    TypeInto(m_page->m_edtCam2Title, QStringLiteral("Ünïcödé ok!"));
    QCOMPARE(m_page->m_edtCam2Title->text(), QStringLiteral("Ünïcödé ok"));

    // Pasted text is cut to the room left.
    QApplication::clipboard()->setText(QStringLiteral("abcdefghijkl"));
    edit->setText(QStringLiteral("CAM1"));
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // "CAM1" leaves room for six characters, so the pasted twelve are cut to "abcdef".
    QCOMPARE(edit->text(), QStringLiteral("CAM1abcdef"));
    edit->selectAll();
    // A selection is replaced by the paste, so the whole room of ten characters is free.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), QStringLiteral("abcdefghij"));
}

void TestPageDevice::powerOffVoltageFollowsTheFileLoaded_data()
{
    QTest::addColumn<QByteArray>("before");
    // clang-format off
    QTest::newRow("after a Cig-PWR file") << QByteArray( "[DEVICE]\r\nPOWERTYPE=0\r\nPOWEROFFDELAY=1800\r\n" "[SYSTEM]\r\nBAT_PROTECT_OFF_VOLT=12000\r\n");
    // Each row leaves a different voltage state behind: disabled and 0, or another value such as
    // 14000.
    QTest::newRow("after a file without delay") << QByteArray("[DEVICE]\r\nPOWERTYPE=5\r\nPOWEROFFDELAY=0\r\n");
    QTest::newRow("after an OBD-PWR file") << QByteArray( "[DEVICE]\r\nPOWERTYPE=5\r\nPOWEROFFDELAY=600\r\n" "[SYSTEM]\r\nBAT_PROTECT_OFF_VOLT=14000\r\n");
    QTest::newRow("at start") << QByteArray();
    // clang-format on
}

void TestPageDevice::powerOffVoltageFollowsTheFileLoaded()
{
    QFETCH(QByteArray, before);
    if (!before.isEmpty())
        m_fx.Load(before, QStringLiteral("before.ini"));
    // Whatever came before, the page must show this file's state: OBD-PWR, 1800 s as 00:30, and
    // the voltage 12000, enabled.
    m_fx.Load("[DEVICE]\r\nPOWERTYPE=5\r\nPOWEROFFDELAY=1800\r\n[SYSTEM]\r\nBAT_PROTECT_OFF_VOLT=12000\r\n");
    QCOMPARE(m_page->m_cboPowerType->currentText(), QStringLiteral("OBD-PWR"));
    QCOMPARE(Time(m_page->m_cboPowerOffHours, m_page->m_cboPowerOffMinutes), QStringLiteral("00:30"));
    QVERIFY(m_page->m_edtPowerOffVolt->isEnabled());
    QCOMPARE(m_page->m_edtPowerOffVolt->text(), QStringLiteral("12000"));
}

void TestPageDevice::valueNoItemCarriesSelectsFirst()
{
    // None of these values matches an item: 3 is no power type, 121 is past 120 seconds, and 5400
    // is not a whole hour. Each list therefore falls to its first item.
    m_fx.Load("[DEVICE]\r\nPOWERTYPE=3\r\nVACC_IGN_DELAY=121\r\nWAKEUP_INTERVAL=5400\r\nCH1_ENABLE=7\r\n");
    QCOMPARE(m_page->m_cboPowerType->currentText(), QStringLiteral("Cig-PWR"));
    QCOMPARE(m_page->m_cboAccOffDelay->currentText(), QStringLiteral("5 Sec"));
    QCOMPARE(m_page->m_cboWakeupInterval->currentText(), QStringLiteral("Off"));
    QVERIFY(m_page->m_chkCam2->isChecked());  // any non-zero value sets a check
    // Any non-zero check value is saved back as 1.
    QCOMPARE(m_fx.SavedValue("DEVICE", "CH1_ENABLE"), QByteArray("1"));
    // The fallback items also decide what is saved: Cig-PWR's 0, and Off's 0 for the wake-up
    // interval.
    QCOMPARE(m_fx.SavedValue("DEVICE", "POWERTYPE"), QByteArray("0"));
    QCOMPARE(m_fx.SavedValue("DEVICE", "WAKEUP_INTERVAL"), QByteArray("0"));

    m_fx.Load("[DEVICE]\r\nWAKEUP_INTERVAL=7200\r\nREGISTER_INTERVAL=600\r\n");
    // 7200 matches "2 Hours", and the non-zero register interval enables the list.
    QCOMPARE(m_page->m_cboWakeupInterval->currentText(), QStringLiteral("2 Hours"));
    QVERIFY(m_page->m_cboWakeupInterval->isEnabled());
}

void TestPageDevice::powerTypeNoItemCarriesActsAsShown_data()
{
    QTest::addColumn<int>("stored");
    // clang-format off
    QTest::newRow("9") << 9;
    QTest::newRow("3") << 3;
    QTest::newRow("-6") << -6;
    // clang-format on
}

void TestPageDevice::powerTypeNoItemCarriesActsAsShown()
{
    QFETCH(int, stored);
    CDlgSetDevice* p = m_page;
    const CDlgSetSystemService& service = m_fx.Dlg()->m_pageSystem.m_pageService;
    // Everything that follows the power type: what is enabled, the voltage shown, the speed sources offered.
    const auto state = [&] {
        QStringList s;
        for (QWidget* w : QList<QWidget*>{p->m_edtAccOn12V, p->m_edtAccOn24V, p->m_cboAccOffDelay,
                                          p->m_cboPowerOffHours, p->m_cboPowerOffMinutes, p->m_cboRegisterHours,
                                          p->m_cboRegisterMinutes, p->m_cboWakeupInterval, p->m_edtPowerOffVolt})
            s << (w->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
        s << p->m_edtPowerOffVolt->text() << Items(service.m_cboSpeedSource).join(QLatin1Char('/'));
        return s;
    };
    const QByteArray rest =
        "\r\nPOWEROFFDELAY=1800\r\nREGISTER_INTERVAL=3600\r\n[SYSTEM]\r\nBAT_PROTECT_OFF_VOLT=12000\r\n";
    m_fx.Load("[DEVICE]\r\nPOWERTYPE=0" + rest);
    // The state of a real Cig-PWR file is the baseline that every unmatched value must reproduce.
    const QStringList cig = state();
    QCOMPARE(cig.first(), QStringLiteral("off"));

    // Loaded over a page that showed a timed power type.
    m_fx.Load("[DEVICE]\r\nPOWERTYPE=6" + rest, QStringLiteral("before.ini"));
    m_fx.Load("[DEVICE]\r\nPOWERTYPE=" + QByteArray::number(stored) + rest);
    QCOMPARE(p->m_cboPowerType->currentText(), QStringLiteral("Cig-PWR"));
    QCOMPARE(state(), cig);
    QCOMPARE(m_fx.SavedValue("DEVICE", "POWERTYPE"), QByteArray("0"));
}

void TestPageDevice::editionPowerTypeTexts_data()
{
    QTest::addColumn<int>("vender");
    QTest::addColumn<QStringList>("texts");
    const QStringList plain = {"Cig-PWR", "3Wire-PWR", "OBD-PWR", "OBDll-Data"};
    const QStringList orlo = {"Orlo-Cig-PWR", "Orlo-3Wire-PWR", "Orlo-OBD-PWR", "Orlo-OBDll-Data"};
    // clang-format off
    QTest::newRow("0") << 0 << plain;
    // Editions 0 and 5 show the plain texts; editions 11 and 25 show each text with a prefix.
    QTest::newRow("5") << 5 << plain;
    QTest::newRow("11") << 11 << orlo;
    QTest::newRow("25") << 25 << orlo;
    // clang-format on
}

void TestPageDevice::editionPowerTypeTexts()
{
    QFETCH(int, vender);
    QFETCH(QStringList, texts);
    QVERIFY(m_fx.Restart(vender));
    // Restart builds a new window, so the page pointer is taken again.
    m_page = &m_fx.Dlg()->m_pageDevice;
    QCOMPARE(Items(m_page->m_cboPowerType), texts);
    // Whatever the texts, the default stays index 2, OBD-PWR, and item 3 carries 6.
    QCOMPARE(m_page->m_cboPowerType->currentIndex(), 2);
    QCOMPARE(m_page->m_cboPowerType->itemData(3).toInt(), 6);
}

void TestPageDevice::languageTexts()
{
    QCOMPARE(m_page->m_grpPowerOnOff->title(), QStringLiteral("Power ON/OFF"));
    // The range in parentheses is added after the label text, with the voltage in between.
    QCOMPARE(m_page->m_lblAccOn12V->text(), QStringLiteral("ACC On Voltage 12v (10000~18000)"));
    QCOMPARE(m_page->m_lblAccOn24V->text(), QStringLiteral("ACC On Voltage 24v (20000~30000)"));
    QCOMPARE(m_page->m_lblPowerOffVolt->text(), QStringLiteral("Power Off Voltage (10000~50000)"));
    QCOMPARE(m_page->m_lblAccOffDelay->text(), QStringLiteral("ACC Off Judgment Time"));

    // The language file replaces only the label stems and unit words. The range suffixes and the
    // numbers in the items are still added by the page.
    QVERIFY(m_fx.Restart(0,
                         "[DEVICE]\r\nACCONVOLT=Tension ACC\r\nCAMTITLE=Titre\r\n[SYSTEM]\r\nPOWEROFFVOLT=Coupure\r\n"
                         "[ETC]\r\nSEC=s\r\nHOURS=heures\r\nOFF=Arr\xc3\xaat\r\n"));
    CDlgSetDevice* p = &m_fx.Dlg()->m_pageDevice;
    QCOMPARE(p->m_lblAccOn12V->text(), QStringLiteral("Tension ACC 12v (10000~18000)"));
    QCOMPARE(p->m_lblPowerOffVolt->text(), QStringLiteral("Coupure (10000~50000)"));
    QCOMPARE(p->m_lblCamTitle->text(), QStringLiteral("Titre"));
    QCOMPARE(p->m_cboAccOffDelay->itemText(0), QStringLiteral("5 s"));
    // The file's text is taken as UTF-8, as the comparison shows.
    QCOMPARE(p->m_cboWakeupInterval->itemText(0), QStringLiteral("Arrêt"));
    // The unit replaces the whole word as given, with no singular form for one hour.
    QCOMPARE(p->m_cboWakeupInterval->itemText(1), QStringLiteral("1 heures"));
}

void TestPageDevice::camera2GatesRecordChannel()
{
    m_fx.Load("[RECORD]\r\nCH1_NORMALFPS=15\r\n");
    CDlgSetRecord& record = m_fx.Dlg()->m_pageRecord;
    // Record channel 1 holds the second camera's combos, whose keys are CH1_.
    const CDlgSetRecord::ChannelCombos& ch2 = record.m_channels[1];
    QCOMPARE(ch2.m_cboFps->currentText(), QStringLiteral("15"));

    Click(m_page->m_chkCam2);
    QVERIFY(!m_page->m_chkCam2->isChecked());
    QVERIFY(!ch2.m_cboResolution->isEnabled());
    QVERIFY(!ch2.m_cboFps->isEnabled());
    QVERIFY(!ch2.m_cboQuality->isEnabled());
    // Clearing camera 2 disables its three record lists and sets its frame rate to 0, which is
    // saved in the RECORD section.
    QCOMPARE(ch2.m_cboFps->currentText(), QStringLiteral("0"));
    QVERIFY(record.m_channels[0].m_cboFps->isEnabled());
    QCOMPARE(m_fx.SavedValue("RECORD", "CH1_NORMALFPS"), QByteArray("0"));
    QCOMPARE(m_fx.SavedValue("DEVICE", "CH1_ENABLE"), QByteArray("0"));

    Click(m_page->m_chkCam2);
    QVERIFY(ch2.m_cboResolution->isEnabled());
    QVERIFY(ch2.m_cboFps->isEnabled());
    QVERIFY(ch2.m_cboQuality->isEnabled());
    // Checking the camera again enables the lists, but the frame rate stays 0 instead of returning
    // to the loaded 15.
    QCOMPARE(ch2.m_cboFps->currentText(), QStringLiteral("0"));

    // "CAM1" cannot be cleared.
    Click(m_page->m_chkCam1);
    // Camera 1 is disabled, so the click leaves it checked.
    QVERIFY(m_page->m_chkCam1->isChecked());
}

void TestPageDevice::savedFileReopensTheSame()
{
    m_fx.Load("[DEVICE]\r\nCH0_ENABLE=1\r\nCH0_TITLE=Front\r\nCH1_ENABLE=0\r\nCH1_TITLE=Rear\r\nPOWERTYPE=6\r\n"
              "VACC_IGN_12V=12000\r\nVACC_IGN_24V=25000\r\nVACC_IGN_DELAY=60\r\nPOWEROFFDELAY=9000\r\n"
              "WAKEUP_INTERVAL=36000\r\nREGISTER_INTERVAL=1800\r\n[SYSTEM]\r\nBAT_PROTECT_OFF_VOLT=11500\r\n");
    const QList<QByteArray> first = m_fx.SavedSection("DEVICE");
    // The saved lines must match the lines saved again after reopening, so loading and saving lose
    // nothing.
    m_fx.SaveAndReopen();
    QCOMPARE(m_fx.SavedSection("DEVICE"), first);
    QCOMPARE(m_page->m_cboPowerType->currentText(), QStringLiteral("OBDll-Data"));
    // 9000 s is two and a half hours; 36000 s on the wake-up list is 10 hours.
    QCOMPARE(Time(m_page->m_cboPowerOffHours, m_page->m_cboPowerOffMinutes), QStringLiteral("02:30"));
    QCOMPARE(m_page->m_cboWakeupInterval->currentText(), QStringLiteral("10 Hours"));
    QVERIFY(!m_page->m_chkCam2->isChecked());
}

QTEST_MAIN(TestPageDevice)
#include "tst_pagedevice.moc"
