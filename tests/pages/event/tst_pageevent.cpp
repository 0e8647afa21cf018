// The Event tab in the real main window: its tabs and load order per edition, the record-channel rules the
// device and record pages drive, the sound checks the service page drives, the misc page and the speed page
// (edition 5) with their speed units, and what a save writes when both pages hold the speed-over keys.

#include "CommaLocale.h"
#include "pages/PageFixture.h"

#include "app/KvEdit.h"
#include "pages/event/DlgSetEvent.h"
#include "pages/general/DlgSetDevice.h"
#include "pages/general/DlgSetRecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

using namespace pagetest;

namespace {

// The misc page's lines of a save with nothing changed from the defaults.
const QList<QByteArray> kMiscDefaultLines = {
    "RECBTN_RECCH=1",        "RECBTN_MASKCH=0",      "RECBTN_SOUND=1",
    "RECBTN_AUDIO_MASKCH=0", "SPEED_OVER_VALUE=125", "SPEED_OVER_RECCH=0",
    "SPEED_OVER_MASKCH=0",   "SPEED_OVER_SOUND=0",   "SPEED_OVER_AUDIO_MASKCH=0",
};
// The G-sensor page writes the first lines of [EVENT]; the misc page follows (editions other than 5).
constexpr int kGSensorLines = 25;

// Writes an int as decimal ASCII. The file builder in recordChannels passes bools here, which
// become 1 or 0.
QByteArray Num(int n) { return QByteArray::number(n); }

}  // namespace

// Each test starts from a fresh edition 0 window through init. Tests that need the speed page call
// Restart(5) first. The three page pointers are rebound on every restart and cleared before the
// fixture stops.
class TestPageEvent : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void tabsAndLoadOrder_data();
    void tabsAndLoadOrder();
    void speedPageOnlyInEdition5();
    void recordChannels_data();
    void recordChannels();
    void soundFollowsTheServicePage();

    void miscDefaults();
    void miscSaveWritesEveryKeyInOrder();
    void miscSpeedUnit_data();
    void miscSpeedUnit();
    void secondFileInItsOwnUnit();

    void speedDefaults();
    void speedSave_data();
    void speedSave();
    void speedUnitConvertsTheSixSpeeds();
    void edition5TabsShareSpeedOver_data();
    void edition5TabsShareSpeedOver();
    void edition5SavesWhatBothTabsShow();
    void numbersUnderACommaLocale();
    void languageTexts();

private:
    // Stops any running fixture, starts it for the given edition and rebinds m_host, m_misc and
    // m_speed to the pages of the new dialog, so pointers from an earlier start are never used
    // again.
    void Restart(int vender);
    // Maps an [EVENT] key to the speed page edit that shows it. Keys outside the ten listed give
    // nullptr, which speedDefaults uses to skip lines the speed page does not own.
    CKvEdit* SpeedEditOf(const QByteArray& key) const;

    MainWindowFixture m_fx;
    // These point into the dialog held by m_fx and are valid only between a Restart and the next
    // Stop.
    CDlgSetEvent* m_host = nullptr;
    CDlgSetEventEtc* m_misc = nullptr;
    CDlgSetEventSpeed* m_speed = nullptr;
};

void TestPageEvent::init() { Restart(0); }

// The pointers are cleared before Stop, so nothing left over can reach pages of a stopped fixture.
void TestPageEvent::cleanup()
{
    m_host = nullptr;
    m_misc = nullptr;
    m_speed = nullptr;
    m_fx.Stop();
}

void TestPageEvent::Restart(int vender)
{
    m_fx.Stop();
    QVERIFY(m_fx.Start(vender));
    m_host = &m_fx.Dlg()->m_pageEvent;
    m_misc = &m_host->m_pageEtc;
    m_speed = &m_host->m_pageSpeed;
}

CKvEdit* TestPageEvent::SpeedEditOf(const QByteArray& key) const
{
    const CDlgSetEventSpeed* p = m_speed;
    // The table reads the edits through m_speed on each call, so it follows whichever dialog the
    // last Restart built. Four keys are times and six are speeds, the six that
    // speedUnitConvertsTheSixSpeeds converts.
    const QHash<QByteArray, CKvEdit*> edits = {
        {"ROAD_CHANGE_TIME", p->m_edtToHighwayTime},
        {"ROAD_CHANGE_SPEED", p->m_edtToHighwaySpeed},
        {"ROAD_RETURN_TIME", p->m_edtToGeneralRoadTime},
        {"ROAD_RETURN_SPEED", p->m_edtToGeneralRoadSpeed},
        {"SPEED_OVER_TIME", p->m_edtOverTime},
        {"SPEED_OVER_VALUE", p->m_edtSpeedOver},
        {"HIGHWAY_SPEED_OVER_VALUE", p->m_edtHighwaySpeed},
        {"REVERSE_WARNING_TIME", p->m_edtWarningTime},
        {"REVERSE_WARNING_SPEED", p->m_edtWarningSpeed},
        {"REVERSE_SPEED_OVER_VALUE", p->m_edtReverseSpeed},
    };
    return edits.value(key);
}

void TestPageEvent::tabsAndLoadOrder_data()
{
    QTest::addColumn<int>("vender");
    // clang-format off
    QTest::newRow("0") << 0;
    // Edition 5 is the only row whose tabs and load order differ; 0, 11 and 25 all expect the five
    // common tabs.
    QTest::newRow("5") << 5;
    QTest::newRow("11") << 11;
    QTest::newRow("25") << 25;
    // clang-format on
}

void TestPageEvent::tabsAndLoadOrder()
{
    QFETCH(int, vender);
    Restart(vender);
    CDlgSetEvent* h = m_host;
    QList<CKvPage*> tabs{&h->m_pageGSensor, &h->m_pageEtc, &h->m_pageGeofence, &h->m_pageAdas, &h->m_pageDsm};
    QStringList texts{"G-Sensor", "Misc", "Geofence", "ADAS", "DSM"};
    QList<CKvPage*> loadOrder = tabs;
    // In other editions the load order equals the tab order. Edition 5 puts the Speed tab second
    // among the tabs but appends its page last to the load order, after the misc page, whose
    // speed-over keys it shares.
    if (vender == 5) {
        tabs.insert(1, &h->m_pageSpeed);
        texts.insert(1, QStringLiteral("Speed"));
        loadOrder << &h->m_pageSpeed;
    }
    QCOMPARE(h->m_tab->count(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(h->m_tab->tabText(i), texts[i]);
        QCOMPARE(TabPage(h->m_tab, i), static_cast<QWidget*>(tabs[i]));
    }
    // For edition 5 the expected tabs are G-Sensor, Speed, Misc, Geofence, ADAS, DSM, while
    // LoadOrder is G-Sensor, Misc, Geofence, ADAS, DSM, Speed.
    QCOMPARE(h->LoadOrder(), loadOrder);

    // One page at a time: the G-sensor page after start-up, the second tab's page once it is chosen, and a
    // load leaves the choice alone.
    QCOMPARE(h->m_tab->currentIndex(), 0);
    for (int i = 1; i < tabs.size(); ++i)
        QVERIFY(!tabs[i]->isVisibleTo(h));
    h->m_tab->setCurrentIndex(1);
    QVERIFY(tabs[1]->isVisibleTo(h));
    QVERIFY(!tabs[0]->isVisibleTo(h));
    m_fx.Load("[EVENT]\r\n");
    QCOMPARE(h->m_tab->currentIndex(), 1);
}

void TestPageEvent::speedPageOnlyInEdition5()
{
    // The same file is loaded under edition 0 and then edition 5. SPEED_OVER_VALUE belongs to the
    // misc page too and is saved either way, while ROAD_CHANGE_TIME is written only when the speed
    // page exists.
    const QByteArray file = "[RECORD]\r\nRECORDTYPE=2\r\n[EVENT]\r\nSPEED_OVER_VALUE=80\r\nROAD_CHANGE_TIME=5\r\n";
    m_fx.Load(file);
    // Never built, loaded or saved: no controls, and none of its own keys in the file.
    QVERIFY(!m_speed->m_grpSpeedOver);
    QVERIFY(!m_speed->m_edtSpeedOver);
    QVERIFY(!m_speed->parentWidget());
    // A unit set on the page that was never built must be ignored: SpeedUnit still reads 0
    // afterwards, and UpdateControls runs while the page's controls are null.
    m_speed->SetSpeedUnit(1);
    m_speed->UpdateControls();
    QCOMPARE(m_speed->SpeedUnit(), 0);
    const QByteArray saved = m_fx.Saved();
    QVERIFY(!saved.contains("SPEED_OVER_AUDIO_OUT"));
    QVERIFY(!saved.contains("ROAD_CHANGE_TIME"));
    QCOMPARE(m_fx.SavedValue("EVENT", "SPEED_OVER_VALUE"), QByteArray("80"));

    // Once the window runs as edition 5, the same file fills the speed page's edits and its time
    // key is saved.
    Restart(5);
    m_fx.Load(file);
    QCOMPARE(m_speed->m_edtSpeedOver->text(), QStringLiteral("80"));
    QCOMPARE(m_speed->m_edtToHighwayTime->text(), QStringLiteral("5"));
    QCOMPARE(m_fx.SavedValue("EVENT", "ROAD_CHANGE_TIME"), QByteArray("5"));
}

void TestPageEvent::recordChannels_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("cam1");
    QTest::addColumn<bool>("cam2");
    QTest::addColumn<bool>("custom");
    for (int mode = 0; mode < 4; ++mode) {
        for (int cams = 0; cams < 4; ++cams) {
            // Bit 0 of cams drives CAM1 and bit 1 drives CAM2, so 0 to 3 covers every camera pair.
            // With four modes and two GSCUSTOM values that makes 32 rows.
            const bool cam1 = cams & 1, cam2 = cams & 2;
            for (bool custom : {true, false})
                // clang-format off
                QTest::addRow("mode %d, CAM1 %s, CAM2 %s, %s", mode, cam1 ? "on" : "off", cam2 ? "on" : "off", custom ? "custom" : "pre-set") << mode << cam1 << cam2 << custom;
            // clang-format on
        }
    }
}

void TestPageEvent::recordChannels()
{
    QFETCH(int, mode);
    QFETCH(bool, cam1);
    QFETCH(bool, cam2);
    QFETCH(bool, custom);
    Restart(5);
    CDlgSetDevice& device = m_fx.Dlg()->m_pageDevice;
    CDlgSetRecord& record = m_fx.Dlg()->m_pageRecord;
    // Record-channel checks are enabled only in record modes 2 and 3, and then only for cameras
    // that are on. The mask and audio-mask checks stay enabled in every case.
    const bool events = mode == 2 || mode == 3;
    // These are the four rows that follow the record mode and the cameras: the G-sensor event row,
    // the misc page's panic and speed-over rows, and the speed page's row.
    const QList<const EventChannelRow*> rows{&m_host->m_pageGSensor.m_rowEvent, &m_misc->m_rowPanic,
                                             &m_misc->m_rowSpeedOver, &m_speed->m_rowEvent};

    const auto check = [&](const char* how) {
        const QByteArray where(how);
        for (const EventChannelRow* row : rows) {
            QVERIFY2(row->m_chkRecCh[0]->isEnabled() == (events && cam1), where);
            QVERIFY2(row->m_chkRecCh[1]->isEnabled() == (events && cam2), where);
            // The checks keep their loaded state whether they are enabled or not. Every save must
            // still write 3 for the three RECCH keys, so disabling a check never clears it or its
            // key.
            QVERIFY2(row->m_chkRecCh[0]->isChecked() && row->m_chkRecCh[1]->isChecked(), where);
            QVERIFY2(row->m_chkMaskCh[0]->isEnabled() && row->m_chkMaskCh[1]->isEnabled(), where);
            QVERIFY2(row->m_chkMaskAudio->isEnabled(), where);
        }
        QVERIFY2(m_host->m_pageGSensor.m_radCustom->isChecked() == custom, where);
        for (const char* key : {"GSENSOR_RECCH", "RECBTN_RECCH", "SPEED_OVER_RECCH"})
            QVERIFY2(m_fx.SavedValue("EVENT", key) == "3", where);
    };
    // CH1_ENABLE is the second camera in the file (index 1, CAM2), so fileCam2 feeds it as 0 or 1.
    // Each RECCH key is 3, which means both channels are on.
    const auto file = [&](int fileMode, bool fileCam2) {
        return "[DEVICE]\r\nCH1_ENABLE=" + Num(fileCam2) + "\r\n[RECORD]\r\nRECORDTYPE=" + Num(fileMode)
               + "\r\n[EVENT]\r\nGSCUSTOM=" + Num(custom)
               + "\r\nGSENSOR_RECCH=3\r\nRECBTN_RECCH=3\r\nSPEED_OVER_RECCH=3\r\n";
    };

    // Right after a load (a load always sets CAM1).
    if (cam1) {
        m_fx.Load(file(mode, cam2));
        check("after a load");
    }

    // After the user changed the record mode and the camera checks on their pages, from the opposite state.
    m_fx.Load(file(mode ^ 2, !cam2));
    // The opposite file: mode ^ 2 swaps the modes with events and those without (0↔2, 1↔3), and
    // CAM2 is loaded inverted. The click below then brings CAM2 to cam2 and the combo moves to
    // mode, so both pages' changes drive the refresh.
    if (!cam1)
        device.m_chkCam1->setChecked(false);  // the check is disabled for the user
    Click(device.m_chkCam2);
    QCOMPARE(device.IsCameraOn(1), cam2);
    Choose(record.m_cboRecordMode, mode);
    check("after the user's changes");

    // A camera click alone refreshes the pages too.
    Click(device.m_chkCam2);
    // The second click flips CAM2 back to !cam2 while the record mode stays put, so only the CH2
    // record checks change their enabled state.
    for (const EventChannelRow* row : rows)
        QCOMPARE(row->m_chkRecCh[1]->isEnabled(), events && !cam2);
}

void TestPageEvent::soundFollowsTheServicePage()
{
    Restart(5);
    // Record type 3 enables the event channels. SPEED_OVER_AUDIO_OUT=1 checks the speed page's
    // sound box, and ALARM0 and ALARM1 select items in its two alarm combos.
    m_fx.Load("[RECORD]\r\nRECORDTYPE=3\r\n[EVENT]\r\nGSENSOR_SOUND=1\r\nRECBTN_SOUND=1\r\nSPEED_OVER_SOUND=1\r\n"
              "SPEED_OVER_AUDIO_OUT=1\r\nSPEED_OVER_ALARM0=10\r\nSPEED_OVER_ALARM1=43201\r\n");
    CDlgSetEvent& event = g_pMainDlg->m_pageEvent;
    QCheckBox* gsensor = event.m_pageGSensor.m_rowEvent.m_chkSound;
    QCheckBox* panic = event.m_pageEtc.m_rowPanic.m_chkSound;
    QCheckBox* speedOver = event.m_pageEtc.m_rowSpeedOver.m_chkSound;
    QCheckBox* speedPage = event.m_pageSpeed.m_rowEvent.m_chkSound;
    // The speed page's sound check loads checked but starts disabled, before any AllowSound call.
    QVERIFY(speedPage->isChecked());
    QVERIFY(!speedPage->isEnabled());

    // The service page calls these when its speaker volume changes.
    event.m_pageGSensor.AllowSound(false);
    event.m_pageEtc.AllowSound(false);
    // Even called with true through the CKvPage reference, the speed page's check must stay
    // disabled, as the next loop expects for all four checks.
    static_cast<CKvPage&>(event.m_pageSpeed).AllowSound(true);  // the speed page does not follow it
    for (QCheckBox* sound : {gsensor, panic, speedOver, speedPage}) {
        QVERIFY(!sound->isEnabled());
        QVERIFY(sound->isChecked());
    }
    // The channel rules leave the sound checks alone.
    Choose(g_pMainDlg->m_pageRecord.m_cboRecordMode, 2);
    // Switching to record mode 2 runs the channel rules again, and they must not re-enable a sound
    // check that AllowSound turned off.
    QVERIFY(!gsensor->isEnabled());
    QVERIFY(!panic->isEnabled());
    // Sound checks that are disabled keep their state and are still written as 1.
    const QList<QByteArray> lines = m_fx.SavedSection("EVENT");
    for (const char* line : {"GSENSOR_SOUND=1", "RECBTN_SOUND=1", "SPEED_OVER_SOUND=1", "SPEED_OVER_AUDIO_OUT=1"})
        QVERIFY2(lines.contains(line), line);

    event.m_pageGSensor.AllowSound(true);
    event.m_pageEtc.AllowSound(true);
    for (QCheckBox* sound : {gsensor, panic, speedOver})
        QVERIFY(sound->isEnabled());
    QVERIFY(!speedPage->isEnabled());
    for (QComboBox* alarm : event.m_pageSpeed.m_cboAlarmOut)
        QVERIFY(!alarm->isEnabled());
    // ALARM0=10 selects the 10 Sec item, and ALARM1=43201 selects the item shown as the infinity
    // sign, the same data value that speedDefaults reads at index 12.
    QCOMPARE(event.m_pageSpeed.m_cboAlarmOut[0]->currentText(), QStringLiteral("10 Sec"));
    QCOMPARE(event.m_pageSpeed.m_cboAlarmOut[1]->currentText(), QString(QChar(0x221E)));
}

void TestPageEvent::miscDefaults()
{
    m_fx.Load("[EVENT]\r\nRECBTN_RECCH=2\r\nRECBTN_MASKCH=3\r\nRECBTN_SOUND=0\r\nRECBTN_AUDIO_MASKCH=255\r\n"
              "SPEED_OVER_VALUE=90\r\nSPEED_OVER_RECCH=3\r\nSPEED_OVER_MASKCH=1\r\nSPEED_OVER_SOUND=1\r\n"
              "SPEED_OVER_AUDIO_MASKCH=1\r\n",
              QStringLiteral("before.ini"));
    // This leaves the misc page in mi/h with the non-default values of before.ini, so the next
    // load must reset both the values and the unit.
    m_misc->SetSpeedUnit(1);
    // A file whose [EVENT] section is empty: every misc key falls back to its default, the unit
    // returns to 0 and the label to km/h.
    m_fx.Load(";Configuration Tool\r\n[EVENT]\r\n");

    const EventChannelRow& panic = m_misc->m_rowPanic;
    const EventChannelRow& over = m_misc->m_rowSpeedOver;
    QVERIFY(panic.m_chkRecCh[0]->isChecked());
    QVERIFY(!panic.m_chkRecCh[1]->isChecked());
    QVERIFY(panic.m_chkSound->isChecked());
    for (QCheckBox* check :
         {panic.m_chkMaskCh[0], panic.m_chkMaskCh[1], panic.m_chkMaskAudio, over.m_chkRecCh[0], over.m_chkRecCh[1],
          over.m_chkMaskCh[0], over.m_chkMaskCh[1], over.m_chkSound, over.m_chkMaskAudio})
        QVERIFY(!check->isChecked());
    QCOMPARE(m_misc->m_edtSpeedLimit->text(), QStringLiteral("125"));
    QCOMPARE(m_misc->m_lblSpeedUnit->text(), QStringLiteral("km/h Over"));
    QCOMPARE(m_misc->SpeedUnit(), 0);
    // These are the same limits that turn a typed 9x87 into 987 in miscSaveWritesEveryKeyInOrder.
    QCOMPARE(m_misc->m_edtSpeedLimit->LimitText(), 3);
    QCOMPARE(m_misc->m_edtSpeedLimit->m_nFilterMode, 3);

    // The misc lines follow the G-sensor page's kGSensorLines lines in [EVENT], so the slice at
    // that offset must equal kMiscDefaultLines exactly and in order.
    QCOMPARE(m_fx.SavedSection("EVENT").mid(kGSensorLines, kMiscDefaultLines.size()), kMiscDefaultLines);
}

void TestPageEvent::miscSaveWritesEveryKeyInOrder()
{
    // A stored limit that is not a number is shown unchanged; the typing below replaces it.
    m_fx.Load("[RECORD]\r\nRECORDTYPE=3\r\n[EVENT]\r\nSPEED_OVER_VALUE=abc\r\n");
    QCOMPARE(m_misc->m_edtSpeedLimit->text(), QStringLiteral("abc"));  // shown as stored
    const EventChannelRow& panic = m_misc->m_rowPanic;
    const EventChannelRow& over = m_misc->m_rowSpeedOver;
    // From the defaults (panic CH1 and sound on, speed-over all off), each click flips one check.
    // Panic goes RECCH 1→3, MASKCH 0→1, SOUND 1→0, AUDIO_MASKCH 0→255; speed-over goes RECCH 0→2,
    // MASKCH 0→3, SOUND 0→1.
    Click(panic.m_chkRecCh[1]);
    Click(panic.m_chkMaskCh[0]);
    Click(panic.m_chkSound);
    Click(panic.m_chkMaskAudio);
    Click(over.m_chkRecCh[1]);
    Click(over.m_chkMaskCh[0]);
    Click(over.m_chkMaskCh[1]);
    Click(over.m_chkSound);
    TypeInto(m_misc->m_edtSpeedLimit, QStringLiteral("9x87"));  // digits only, at most 3

    const QList<QByteArray> expected = {
        "RECBTN_RECCH=3",          "RECBTN_MASKCH=1",      "RECBTN_SOUND=0",
        "RECBTN_AUDIO_MASKCH=255", "SPEED_OVER_VALUE=987", "SPEED_OVER_RECCH=2",
        "SPEED_OVER_MASKCH=3",     "SPEED_OVER_SOUND=1",   "SPEED_OVER_AUDIO_MASKCH=0",
    };
    QCOMPARE(m_fx.SavedSection("EVENT").mid(kGSensorLines, expected.size()), expected);
    // Saving, reopening and saving again must give the same lines, so each value written reloads
    // into the same check states and limit text.
    m_fx.SaveAndReopen();
    QCOMPARE(m_fx.SavedSection("EVENT").mid(kGSensorLines, expected.size()), expected);
}

void TestPageEvent::miscSpeedUnit_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("actions");  // "mph", "kmh", "unit N" or "type TEXT", in order
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QByteArray>("saved");
    const QString mph = QStringLiteral("mi/h Over"), kmh = QStringLiteral("km/h Over");
    // clang-format off
    QTest::newRow("125 km/h") << QByteArray("125") << QStringList{} << "125" << kmh << QByteArray("125");
    // 125 km/h shows as 78 mi/h (125 / 1.609 ≈ 77.7), while the file keeps 125 because converting
    // the display writes nothing new.
    QTest::newRow("125 in mi/h is 78, saved as 125") << QByteArray("125") << QStringList{"mph"} << "78" << mph << QByteArray("125");
    QTest::newRow("125 to mi/h and back stays 125") << QByteArray("125") << QStringList{"mph", "kmh"} << "125" << kmh << QByteArray("125");
    // 78 mi/h typed over a stored 60 is saved as 126 (78 × 1.609 ≈ 125.5).
    QTest::newRow("78 typed in mi/h") << QByteArray("60") << QStringList{"mph", "type 78"} << "78" << mph << QByteArray("126");
    // Typing the same 78 that the conversion already showed keeps the stored 125 instead of giving
    // 126.
    QTest::newRow("78 typed over 78 keeps 125") << QByteArray("125") << QStringList{"mph", "type 78"} << "78" << mph << QByteArray("125");
    // 79 mi/h is 127 km/h (79 × 1.609 ≈ 127.1), shown and saved once the unit is back to km/h.
    QTest::newRow("79 typed in mi/h, then km/h") << QByteArray("125") << QStringList{"mph", "type 79", "kmh"} << "127" << kmh << QByteArray("127");
    // Going back to km/h restores the stored text 0125 exactly as it was, while the save writes
    // 125.
    QTest::newRow("stored 0125 back in km/h as stored") << QByteArray("0125") << QStringList{"mph", "kmh"} << "0125" << kmh << QByteArray("125");
    QTest::newRow("999 in mi/h is 621") << QByteArray("999") << QStringList{"mph"} << "621" << mph << QByteArray("999");
    QTest::newRow("999 to mi/h and back") << QByteArray("999") << QStringList{"mph", "kmh"} << "999" << kmh << QByteArray("999");
    // 700 mi/h is about 1127 km/h. Back in km/h the display is capped at 999 and the save writes
    // 999, whereas the next row, still in mi/h, saves 1127 without a cap.
    QTest::newRow("700 mi/h to km/h is capped at 999") << QByteArray("125") << QStringList{"mph", "type 700", "kmh"} << "999" << kmh << QByteArray("999");
    QTest::newRow("700 mi/h saved without a cap") << QByteArray("125") << QStringList{"mph", "type 700"} << "700" << mph << QByteArray("1127");
    // 1234 km/h would be about 767 mi/h; the display is capped at 621, the mi/h form of 999, and
    // the stored 1234 is saved unchanged.
    QTest::newRow("stored 1234 in mi/h is capped at 621") << QByteArray("1234") << QStringList{"mph"} << "621" << mph << QByteArray("1234");
    QTest::newRow("stored 1234 kept in km/h") << QByteArray("1234") << QStringList{} << "1234" << kmh << QByteArray("1234");
    QTest::newRow("0 in mi/h") << QByteArray("0") << QStringList{"mph"} << "0" << mph << QByteArray("0");
    // An empty edit saves 0 in either unit, and so does stored text that is not a number.
    QTest::newRow("empty in km/h saves 0") << QByteArray("125") << QStringList{"type "} << "" << kmh << QByteArray("0");
    QTest::newRow("empty in mi/h saves 0") << QByteArray("125") << QStringList{"mph", "type "} << "" << mph << QByteArray("0");
    QTest::newRow("stored text in km/h saves 0") << QByteArray("fast") << QStringList{} << "fast" << kmh << QByteArray("0");
    QTest::newRow("stored text to mi/h becomes 0") << QByteArray("fast") << QStringList{"mph"} << "0" << mph << QByteArray("0");
    // A second switch to the unit already in force does nothing, so 78 is not divided again.
    QTest::newRow("mi/h twice converts once") << QByteArray("125") << QStringList{"mph", "mph"} << "78" << mph << QByteArray("125");
    // Unit 2 leaves the text and the label in km/h; only units 0 and 1 are acted on.
    QTest::newRow("a unit other than 0 and 1 converts nothing") << QByteArray("125") << QStringList{"unit 2"} << "125" << kmh << QByteArray("125");
    // clang-format on
}

void TestPageEvent::miscSpeedUnit()
{
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, actions);
    QFETCH(QString, shown);
    QFETCH(QString, label);
    QFETCH(QByteArray, saved);
    m_fx.Load("[EVENT]\r\nSPEED_OVER_VALUE=" + stored + "\r\n");
    // What the service page does on load and on a change of its unit list.
    for (const QString& action : actions) {
        // Any action other than mph, kmh or unit N is taken as type TEXT. mid(5) drops the
        // five-character prefix, so type followed by a space types nothing and leaves the edit
        // empty.
        if (action == QLatin1String("mph"))
            g_pMainDlg->m_pageEvent.m_pageEtc.SetSpeedUnit(1);
        else if (action == QLatin1String("kmh"))
            g_pMainDlg->m_pageEvent.m_pageEtc.SetSpeedUnit(0);
        else if (action.startsWith(QLatin1String("unit ")))
            g_pMainDlg->m_pageEvent.m_pageEtc.SetSpeedUnit(action.mid(5).toInt());
        else
            TypeInto(m_misc->m_edtSpeedLimit, action.mid(5));
    }
    QCOMPARE(m_misc->m_edtSpeedLimit->text(), shown);
    QCOMPARE(m_misc->m_lblSpeedUnit->text(), label);
    // The saved value is read after all actions, so it reflects the unit and text they left
    // behind.
    QCOMPARE(m_fx.SavedValue("EVENT", "SPEED_OVER_VALUE"), saved);
}

void TestPageEvent::secondFileInItsOwnUnit()
{
    Restart(5);
    // Both pages switch to mi/h under first.ini: 125 shows as 78 and 40 as 25 (40 / 1.609 ≈ 24.9).
    m_fx.Load("[EVENT]\r\nSPEED_OVER_VALUE=125\r\nREVERSE_SPEED_OVER_VALUE=40\r\n", QStringLiteral("first.ini"));
    for (CKvPage* page : {static_cast<CKvPage*>(m_misc), static_cast<CKvPage*>(m_speed)})
        page->SetSpeedUnit(1);
    QCOMPARE(m_misc->m_edtSpeedLimit->text(), QStringLiteral("78"));
    QCOMPARE(m_speed->m_edtReverseSpeed->text(), QStringLiteral("25"));

    // The next file shows its km/h values with km/h labels until the service page passes the file's unit.
    m_fx.Load("[EVENT]\r\nSPEED_OVER_VALUE=200\r\nREVERSE_SPEED_OVER_VALUE=16\r\n");
    // A fresh load shows the new file's values as stored and puts every unit label back to km/h,
    // even though mi/h was set for the previous file.
    QCOMPARE(m_misc->m_edtSpeedLimit->text(), QStringLiteral("200"));
    QCOMPARE(m_misc->m_lblSpeedUnit->text(), QStringLiteral("km/h Over"));
    QCOMPARE(m_speed->m_edtReverseSpeed->text(), QStringLiteral("16"));
    for (QLabel* label : m_speed->m_lblSpeedUnits)
        QCOMPARE(label->text(), QStringLiteral("km/h Over"));
    QCOMPARE(m_fx.SavedValue("EVENT", "SPEED_OVER_VALUE"), QByteArray("200"));
    QCOMPARE(m_fx.SavedValue("EVENT", "REVERSE_SPEED_OVER_VALUE"), QByteArray("16"));

    // This file's unit is mi/h too.
    m_misc->SetSpeedUnit(1);
    m_speed->SetSpeedUnit(1);
    // Applying the unit again converts the new values, 200 → 124 and 16 → 10 (≈ 9.9). The saves
    // keep 200 and 16 because nothing was typed.
    QCOMPARE(m_misc->m_edtSpeedLimit->text(), QStringLiteral("124"));
    QCOMPARE(m_misc->m_lblSpeedUnit->text(), QStringLiteral("mi/h Over"));
    QCOMPARE(m_speed->m_edtReverseSpeed->text(), QStringLiteral("10"));
    QCOMPARE(m_fx.SavedValue("EVENT", "SPEED_OVER_VALUE"), QByteArray("200"));
    QCOMPARE(m_fx.SavedValue("EVENT", "REVERSE_SPEED_OVER_VALUE"), QByteArray("16"));
}

void TestPageEvent::speedDefaults()
{
    Restart(5);
    // Every speed page key is set away from its default, then mi/h is chosen, so the empty load
    // below must reset all of them and the unit.
    m_fx.Load("[RECORD]\r\nRECORDTYPE=2\r\n[EVENT]\r\nSPEED_OVER_RECCH=3\r\nSPEED_OVER_MASKCH=3\r\n"
              "SPEED_OVER_AUDIO_OUT=1\r\nSPEED_OVER_AUDIO_MASKCH=255\r\nSPEED_OVER_ALARM0=5\r\nSPEED_OVER_ALARM1=60\r\n"
              "ROAD_CHANGE_TIME=1\r\nROAD_CHANGE_SPEED=2\r\nROAD_RETURN_TIME=3\r\nROAD_RETURN_SPEED=4\r\n"
              "SPEED_OVER_TIME=5\r\nSPEED_OVER_VALUE=6\r\nHIGHWAY_SPEED_OVER_VALUE=7\r\nREVERSE_WARNING_TIME=8\r\n"
              "REVERSE_WARNING_SPEED=9\r\nREVERSE_SPEED_OVER_VALUE=11\r\n",
              QStringLiteral("before.ini"));
    m_speed->SetSpeedUnit(1);
    m_fx.Load(";Configuration Tool\r\n[EVENT]\r\n");

    const EventChannelRow& row = m_speed->m_rowEvent;
    for (QCheckBox* check : {row.m_chkRecCh[0], row.m_chkRecCh[1], row.m_chkMaskCh[0], row.m_chkMaskCh[1],
                             row.m_chkSound, row.m_chkMaskAudio})
        QVERIFY(!check->isChecked());
    const QStringList alarms{"None",
                             "1 Sec",
                             "2 Sec",
                             "3 Sec",
                             "4 Sec",
                             "5 Sec",
                             "10 Sec",
                             "20 Sec",
                             "30 Sec",
                             "40 Sec",
                             "50 Sec",
                             "60 Sec",
                             QString(QChar(0x221E))};
    for (QComboBox* alarm : m_speed->m_cboAlarmOut) {
        QCOMPARE(Items(alarm), alarms);
        QCOMPARE(alarm->currentText(), QStringLiteral("None"));
        // Item 12 holds 43201 as its data, the value soundFollowsTheServicePage loads from
        // SPEED_OVER_ALARM1 to select it.
        QCOMPARE(alarm->itemData(12).toInt(), 43201);
        QVERIFY(!alarm->isEnabled());
    }
    // After the empty load the sound check is disabled while the mask checks are enabled.
    QVERIFY(!row.m_chkSound->isEnabled());
    QVERIFY(row.m_chkMaskCh[0]->isEnabled());
    QVERIFY(row.m_chkMaskAudio->isEnabled());
    const QList<QByteArray> lines = {
        "SPEED_OVER_RECCH=0",           "SPEED_OVER_MASKCH=0",
        "SPEED_OVER_AUDIO_OUT=0",       "SPEED_OVER_AUDIO_MASKCH=0",
        "SPEED_OVER_ALARM0=0",          "SPEED_OVER_ALARM1=0",
        "ROAD_CHANGE_TIME=12",          "ROAD_CHANGE_SPEED=79",
        "ROAD_RETURN_TIME=15",          "ROAD_RETURN_SPEED=65",
        "SPEED_OVER_TIME=20",           "SPEED_OVER_VALUE=125",  // the misc page's default stands
        "HIGHWAY_SPEED_OVER_VALUE=100", "REVERSE_WARNING_TIME=3",
        "REVERSE_WARNING_SPEED=1",      "REVERSE_SPEED_OVER_VALUE=10",
    };
    // The speed page's keys follow the G-sensor lines, the same offset the misc page uses in other
    // editions. SPEED_OVER_VALUE sits among them with 125, because the empty load gives both pages
    // the misc default.
    QCOMPARE(m_fx.SavedSection("EVENT").mid(kGSensorLines, lines.size()), lines);
    // The speed page shows what the file gets: the misc page's default.
    QCOMPARE(m_speed->m_edtSpeedOver->text(), QStringLiteral("125"));
    for (const QByteArray& line : lines) {
        const QByteArray key = line.left(line.indexOf('='));
        if (CKvEdit* edit = SpeedEditOf(key)) {
            QVERIFY(edit->isEnabled());
            QCOMPARE(edit->LimitText(), 3);
            // Every speed page edit takes three characters. Only the speed-over edit, which shares
            // its value with the misc limit, uses filter mode 3; the others use 0 and can hold
            // typed text such as 1a or 6.9.
            QCOMPARE(edit->m_nFilterMode, key == "SPEED_OVER_VALUE" ? 3 : 0);
        }
    }
    // There is one unit label per converted speed, six in all.
    QCOMPARE(m_speed->m_lblSpeedUnits.size(), 6);
    for (QLabel* label : m_speed->m_lblSpeedUnits)
        QCOMPARE(label->text(), QStringLiteral("km/h Over"));
}

void TestPageEvent::speedSave_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("mph");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("written");
    // clang-format off
    QTest::newRow("reverse 6 mi/h") << QByteArray("REVERSE_SPEED_OVER_VALUE") << true << "6" << QByteArray("10");
    QTest::newRow("highway 62 mi/h") << QByteArray("HIGHWAY_SPEED_OVER_VALUE") << true << "62" << QByteArray("100");
    QTest::newRow("time 12 in km/h") << QByteArray("ROAD_CHANGE_TIME") << false << "12" << QByteArray("12");
    QTest::newRow("time 12 in mi/h") << QByteArray("ROAD_RETURN_TIME") << true << "12" << QByteArray("12");
    // Times are written exactly as typed in either unit, leading zero and letters included, and an
    // empty time stays empty.
    QTest::newRow("time 012 as typed") << QByteArray("SPEED_OVER_TIME") << true << "012" << QByteArray("012");
    QTest::newRow("time 1a as typed") << QByteArray("REVERSE_WARNING_TIME") << false << "1a" << QByteArray("1a");
    QTest::newRow("empty time") << QByteArray("REVERSE_WARNING_TIME") << false << "" << QByteArray("");
    // Speeds that are empty or not numbers are written as 0 in either unit.
    QTest::newRow("empty speed in km/h") << QByteArray("ROAD_CHANGE_SPEED") << false << "" << QByteArray("0");
    QTest::newRow("empty speed in mi/h") << QByteArray("ROAD_RETURN_SPEED") << true << "" << QByteArray("0");
    // Only a dot is a decimal separator. 6.9 mi/h ≈ 11.1 gives 11, while 6,9 is read as 6 and
    // gives 10. " 7." is 7 and gives 11, and ".5" gives about 0.8, written as 1.
    QTest::newRow("6.9 mi/h, a dot") << QByteArray("REVERSE_WARNING_SPEED") << true << "6.9" << QByteArray("11");
    QTest::newRow("6,9 mi/h, no decimal comma") << QByteArray("REVERSE_WARNING_SPEED") << true << "6,9" << QByteArray("10");
    QTest::newRow(" 7. mi/h") << QByteArray("REVERSE_WARNING_SPEED") << true << " 7." << QByteArray("11");
    QTest::newRow(".5 mi/h") << QByteArray("REVERSE_WARNING_SPEED") << true << ".5" << QByteArray("1");
    // -6 mi/h (about -9.66) is expected as -9, while 6 mi/h (about 9.66) gives 10.
    QTest::newRow("-6 mi/h") << QByteArray("REVERSE_WARNING_SPEED") << true << "-6" << QByteArray("-9");
    // In km/h a decimal is cut to its whole part, so 6.9 is written as 6.
    QTest::newRow("6.9 km/h, whole part") << QByteArray("REVERSE_WARNING_SPEED") << false << "6.9" << QByteArray("6");
    QTest::newRow("letters in mi/h") << QByteArray("ROAD_CHANGE_SPEED") << true << "abc" << QByteArray("0");
    // clang-format on
}

void TestPageEvent::speedSave()
{
    QFETCH(QByteArray, key);
    QFETCH(bool, mph);
    QFETCH(QString, typed);
    QFETCH(QByteArray, written);
    Restart(5);
    // Each row starts from the defaults in a fresh edition 5 window, so only the one typed key
    // differs.
    m_fx.Load("[EVENT]\r\n");
    if (mph)
        m_speed->SetSpeedUnit(1);
    CKvEdit* edit = SpeedEditOf(key);
    QVERIFY(edit);
    TypeInto(edit, typed);
    // The edit keeps the typed text as it is; any conversion or cleanup shows only in what is
    // written.
    QCOMPARE(edit->text(), typed);
    QCOMPARE(m_fx.SavedValue("EVENT", key), written);
}

void TestPageEvent::speedUnitConvertsTheSixSpeeds()
{
    Restart(5);
    m_fx.Load("[EVENT]\r\nROAD_CHANGE_TIME=30\r\nSPEED_OVER_VALUE=125\r\nHIGHWAY_SPEED_OVER_VALUE=999\r\n"
              "ROAD_CHANGE_SPEED=1234\r\n");
    CDlgSetEventSpeed* p = m_speed;
    // Switching to mi/h converts the six speeds from their loaded or default km/h values, for
    // example 125 → 78 and 999 → 621; the other defaults appear in the trailing comments.
    g_pMainDlg->m_pageEvent.m_pageSpeed.SetSpeedUnit(1);
    QCOMPARE(p->SpeedUnit(), 1);
    QCOMPARE(p->m_edtSpeedOver->text(), QStringLiteral("78"));
    QCOMPARE(p->m_edtHighwaySpeed->text(), QStringLiteral("621"));
    QCOMPARE(p->m_edtToHighwaySpeed->text(), QStringLiteral("621"));     // 1234 km/h, capped
    QCOMPARE(p->m_edtToGeneralRoadSpeed->text(), QStringLiteral("40"));  // 65 km/h
    QCOMPARE(p->m_edtReverseSpeed->text(), QStringLiteral("6"));         // 10 km/h
    QCOMPARE(p->m_edtWarningSpeed->text(), QStringLiteral("1"));         // 1 km/h
    // Times are never converted.
    QCOMPARE(p->m_edtToHighwayTime->text(), QStringLiteral("30"));
    QCOMPARE(p->m_edtToGeneralRoadTime->text(), QStringLiteral("15"));
    QCOMPARE(p->m_edtOverTime->text(), QStringLiteral("20"));
    QCOMPARE(p->m_edtWarningTime->text(), QStringLiteral("3"));
    for (QLabel* label : p->m_lblSpeedUnits)
        QCOMPARE(label->text(), QStringLiteral("mi/h Over"));

    // Saved in km/h: a speed typed in mi/h converted, the others as loaded.
    TypeInto(p->m_edtReverseSpeed, QStringLiteral("7"));
    // The typed 7 mi/h is written as 11 (≈ 11.3). Every speed not typed keeps its loaded or
    // default km/h text, including 1234, which is beyond the display cap.
    const QList<QByteArray> lines = m_fx.SavedSection("EVENT");
    for (const char* line : {"ROAD_CHANGE_TIME=30", "ROAD_CHANGE_SPEED=1234", "ROAD_RETURN_SPEED=65",
                             "HIGHWAY_SPEED_OVER_VALUE=999", "REVERSE_WARNING_SPEED=1", "REVERSE_SPEED_OVER_VALUE=11"})
        QVERIFY2(lines.contains(line), line);

    // Back in km/h, untouched speeds return to their exact loaded text, and the typed reverse
    // speed shows its converted 11.
    g_pMainDlg->m_pageEvent.m_pageSpeed.SetSpeedUnit(0);
    QCOMPARE(p->m_edtSpeedOver->text(), QStringLiteral("125"));
    QCOMPARE(p->m_edtHighwaySpeed->text(), QStringLiteral("999"));
    QCOMPARE(p->m_edtToHighwaySpeed->text(), QStringLiteral("1234"));
    QCOMPARE(p->m_edtToGeneralRoadSpeed->text(), QStringLiteral("65"));
    QCOMPARE(p->m_edtWarningSpeed->text(), QStringLiteral("1"));
    QCOMPARE(p->m_edtReverseSpeed->text(), QStringLiteral("11"));
    QCOMPARE(p->m_edtToHighwayTime->text(), QStringLiteral("30"));
    for (QLabel* label : p->m_lblSpeedUnits)
        QCOMPARE(label->text(), QStringLiteral("km/h Over"));
}

void TestPageEvent::edition5TabsShareSpeedOver_data()
{
    QTest::addColumn<QString>("tab");      // where the user changes it: "Speed" or "Misc"
    QTest::addColumn<QString>("change");   // "limit 80", "CH2", "mask CH1" or "mask audio"
    QTest::addColumn<QByteArray>("line");  // what the file gets
    // clang-format off
    QTest::newRow("limit on Speed") << "Speed" << "limit 80" << QByteArray("SPEED_OVER_VALUE=80");
    QTest::newRow("limit on Misc") << "Misc" << "limit 80" << QByteArray("SPEED_OVER_VALUE=80");
    QTest::newRow("record CH2 on Speed") << "Speed" << "CH2" << QByteArray("SPEED_OVER_RECCH=3");
    QTest::newRow("record CH2 on Misc") << "Misc" << "CH2" << QByteArray("SPEED_OVER_RECCH=3");
    QTest::newRow("mask CH1 on Speed") << "Speed" << "mask CH1" << QByteArray("SPEED_OVER_MASKCH=3");
    QTest::newRow("mask CH1 on Misc") << "Misc" << "mask CH1" << QByteArray("SPEED_OVER_MASKCH=3");
    QTest::newRow("audio mask on Speed") << "Speed" << "mask audio" << QByteArray("SPEED_OVER_AUDIO_MASKCH=255");
    QTest::newRow("audio mask on Misc") << "Misc" << "mask audio" << QByteArray("SPEED_OVER_AUDIO_MASKCH=255");
    // clang-format on
}

// Both tabs of edition 5 show the speed-over limit, record channels, mask channels and audio mask: a change
// on either shows on both, and the file gets it.
void TestPageEvent::edition5TabsShareSpeedOver()
{
    QFETCH(QString, tab);
    QFETCH(QString, change);
    QFETCH(QByteArray, line);
    Restart(5);
    // The start state is limit 100, record CH1 only (1), mask CH2 only (2) and audio mask off.
    // Each row makes one change: limit to 80, or RECCH 1→3, MASKCH 2→3, or AUDIO_MASKCH 0→255.
    m_fx.Load("[RECORD]\r\nRECORDTYPE=2\r\n[EVENT]\r\nSPEED_OVER_VALUE=100\r\nSPEED_OVER_RECCH=1\r\n"
              "SPEED_OVER_MASKCH=2\r\nSPEED_OVER_AUDIO_MASKCH=0\r\n");
    // Captures a page's shared state as the limit text, then on or off for the two record checks,
    // the two mask checks and the audio mask, so the two pages compare as plain string lists.
    const auto shown = [](CKvEdit* limit, const EventChannelRow& row) {
        QStringList s{limit->text()};
        for (QCheckBox* check :
             {row.m_chkRecCh[0], row.m_chkRecCh[1], row.m_chkMaskCh[0], row.m_chkMaskCh[1], row.m_chkMaskAudio})
            s << (check->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
        return s;
    };
    const QStringList before = shown(m_misc->m_edtSpeedLimit, m_misc->m_rowSpeedOver);
    // Before any change, the two pages must already agree.
    QCOMPARE(shown(m_speed->m_edtSpeedOver, m_speed->m_rowEvent), before);

    const bool onSpeed = tab == QLatin1String("Speed");
    CKvEdit* limit = onSpeed ? m_speed->m_edtSpeedOver : m_misc->m_edtSpeedLimit;
    const EventChannelRow& row = onSpeed ? m_speed->m_rowEvent : m_misc->m_rowSpeedOver;
    if (change.startsWith(QLatin1String("limit ")))
        TypeInto(limit, change.mid(6));
    else if (change == QLatin1String("CH2"))
        Click(row.m_chkRecCh[1]);
    else if (change == QLatin1String("mask CH1"))
        Click(row.m_chkMaskCh[0]);
    else
        Click(row.m_chkMaskAudio);

    const QStringList after = shown(m_misc->m_edtSpeedLimit, m_misc->m_rowSpeedOver);
    // The change must be visible, and the other page must show the same new state.
    QVERIFY(after != before);
    QCOMPARE(shown(m_speed->m_edtSpeedOver, m_speed->m_rowEvent), after);
    QVERIFY2(m_fx.SavedSection("EVENT").contains(line), line.constData());
}

void TestPageEvent::edition5SavesWhatBothTabsShow()
{
    Restart(5);
    // SPEED_UNIT=1 in [DEVICE] makes both pages open in mi/h, so the loaded 100 km/h shows as 62.
    m_fx.Load("[RECORD]\r\nRECORDTYPE=2\r\n[DEVICE]\r\nSPEED_UNIT=1\r\n[EVENT]\r\nSPEED_OVER_VALUE=100\r\n"
              "SPEED_OVER_RECCH=1\r\nSPEED_OVER_MASKCH=0\r\nSPEED_OVER_AUDIO_MASKCH=0\r\nSPEED_OVER_AUDIO_OUT=1\r\n");
    // Changes on the Speed tab, then on the Misc tab.
    const EventChannelRow& speedRow = m_speed->m_rowEvent;
    Click(speedRow.m_chkRecCh[1]);
    Click(speedRow.m_chkMaskCh[0]);
    Click(speedRow.m_chkMaskAudio);
    QCOMPARE(m_speed->m_edtSpeedOver->text(), QStringLiteral("62"));  // 100 km/h in mi/h
    TypeInto(m_speed->m_edtSpeedOver, QStringLiteral("50"));
    TypeInto(m_speed->m_edtReverseSpeed, QStringLiteral("12"));
    const EventChannelRow& miscRow = m_misc->m_rowSpeedOver;
    QCOMPARE(m_misc->m_edtSpeedLimit->text(), QStringLiteral("50"));
    // The misc clicks add to the speed clicks: RECCH goes 1 → 3 → 2 and MASKCH 0 → 1 → 3. The 50
    // mi/h typed on the Speed tab already shows on the Misc tab.
    Click(miscRow.m_chkRecCh[0]);
    Click(miscRow.m_chkMaskCh[1]);
    Click(miscRow.m_chkSound);  // the misc page's own sound key
    // The speed row shows the misc page's clicks on the shared record and mask checks.
    QVERIFY(!speedRow.m_chkRecCh[0]->isChecked());
    QVERIFY(speedRow.m_chkMaskCh[1]->isChecked());
    QVERIFY(speedRow.m_chkSound->isChecked());  // SPEED_OVER_AUDIO_OUT, not shared

    // The keys stand where they always stood.
    const QList<QByteArray> expected = {
        "SPEED_OVER_RECCH=2",
        "SPEED_OVER_MASKCH=3",
        "SPEED_OVER_AUDIO_OUT=1",
        "SPEED_OVER_AUDIO_MASKCH=255",
        "SPEED_OVER_ALARM0=0",
        "SPEED_OVER_ALARM1=0",
        "ROAD_CHANGE_TIME=12",
        "ROAD_CHANGE_SPEED=79",
        "ROAD_RETURN_TIME=15",
        "ROAD_RETURN_SPEED=65",
        "SPEED_OVER_TIME=20",
        "SPEED_OVER_VALUE=80",  // 50 mi/h
        "HIGHWAY_SPEED_OVER_VALUE=100",
        "REVERSE_WARNING_TIME=3",
        "REVERSE_WARNING_SPEED=1",
        "REVERSE_SPEED_OVER_VALUE=19",
        "RECBTN_RECCH=1",
        "RECBTN_MASKCH=0",
        "RECBTN_SOUND=1",
        "RECBTN_AUDIO_MASKCH=0",
        "SPEED_OVER_SOUND=1",
    };
    // The speed page's keys come first after the G-sensor lines, and the misc page's RECBTN keys
    // and SPEED_OVER_SOUND follow. Within these lines each shared key appears once.
    // SPEED_OVER_VALUE=80 comes from 50 mi/h (≈ 80.5) and REVERSE_SPEED_OVER_VALUE=19 from 12 mi/h
    // (≈ 19.3).
    QCOMPARE(m_fx.SavedSection("EVENT").mid(kGSensorLines, expected.size()), expected);

    // Opened again, both tabs show the file's values; a file without them shows the misc page's defaults.
    m_fx.SaveAndReopen();
    // 50 is the saved 80 km/h shown in mi/h again (80 / 1.609 ≈ 49.7).
    QCOMPARE(m_speed->m_edtSpeedOver->text(), QStringLiteral("50"));
    QVERIFY(speedRow.m_chkRecCh[1]->isChecked());
    QVERIFY(speedRow.m_chkMaskAudio->isChecked());
    // A file with an empty [EVENT] section gives both pages the misc default of 125.
    m_fx.Load("[EVENT]\r\n");
    QCOMPARE(m_speed->m_edtSpeedOver->text(), QStringLiteral("125"));
    QCOMPARE(m_misc->m_edtSpeedLimit->text(), QStringLiteral("125"));
}

void TestPageEvent::numbersUnderACommaLocale()
{
    // Under a locale whose decimal separator is a comma, the typed numbers must still be read with
    // a dot as the only decimal separator, as in speedSave.
    COMMA_DECIMAL_LOCALE(german);
    Restart(5);
    // THRESHOLD_X is not a misc or speed page key. It joins the check that no saved line holds a
    // comma or a dot.
    m_fx.Load("[RECORD]\r\nRECORDTYPE=3\r\n[EVENT]\r\nSPEED_OVER_VALUE=125\r\nTHRESHOLD_X=4500\r\n");
    m_misc->SetSpeedUnit(1);
    m_speed->SetSpeedUnit(1);
    TypeInto(m_speed->m_edtReverseSpeed, QStringLiteral("6.9"));
    TypeInto(m_speed->m_edtWarningSpeed, QStringLiteral("6,9"));
    TypeInto(m_speed->m_edtHighwaySpeed, QStringLiteral("1234"));  // three characters: 123 mi/h

    QCOMPARE(m_misc->m_edtSpeedLimit->text(), QStringLiteral("78"));
    const QList<QByteArray> lines = m_fx.SavedSection("EVENT");
    // 6.9 mi/h gives 11 and 6,9 gives 10, as in speedSave, and 123 mi/h ≈ 197.9 gives 198.
    for (const char* line : {"SPEED_OVER_VALUE=125", "REVERSE_SPEED_OVER_VALUE=11", "REVERSE_WARNING_SPEED=10",
                             "HIGHWAY_SPEED_OVER_VALUE=198", "THRESHOLD_X=600", "ROAD_CHANGE_SPEED=79"})
        QVERIFY2(lines.contains(line), line);
    // No saved line may contain a comma or a dot, whatever the locale.
    for (const QByteArray& line : lines)
        QVERIFY2(!line.contains(',') && !line.contains('.'), line.constData());
}

void TestPageEvent::languageTexts()
{
    Restart(5);
    // With no language text given, the default English titles and labels are expected.
    QCOMPARE(m_misc->m_grpPanic->title(), QStringLiteral("Panic Button"));
    QCOMPARE(m_misc->m_grpSpeedOver->title(), QStringLiteral("Speed Over"));
    QCOMPARE(m_misc->m_lblSpeedLimit->text(), QStringLiteral("Speed Limit"));
    QCOMPARE(m_speed->m_lblAlarmOut[1]->text(), QStringLiteral("Alarm Out 2"));
    QCOMPARE(m_speed->m_grpJudgment->title(), QStringLiteral("Overspeed Judgment"));
    QCOMPARE(m_speed->m_grpToGeneralRoad->title(), QStringLiteral("To General Road"));
    QCOMPARE(m_speed->m_lblHighwaySpeed->text(), QStringLiteral("Highway Speed"));

    m_fx.Stop();
    // Restarting with language text: the tab names, the panic title, the suffix after the unit,
    // the alarm label, the seconds text, the first item and the infinity item all come from its
    // keys.
    QVERIFY(m_fx.Start(5, "[EVENT]\r\nSPEEDTAB=Vitesse\r\nMISCTAB=Divers\r\nOVER=max\r\nINFINIT=toujours\r\n"
                          "ALARMOUT=Sortie\r\nSWITCH=Bouton\r\n[ETC]\r\nSEC=s\r\nNONE=aucun\r\n"));
    CDlgSetEvent& host = m_fx.Dlg()->m_pageEvent;
    QCOMPARE(host.m_tab->tabText(1), QStringLiteral("Vitesse"));
    QCOMPARE(host.m_tab->tabText(2), QStringLiteral("Divers"));
    QCOMPARE(host.m_pageEtc.m_grpPanic->title(), QStringLiteral("Bouton"));
    // The unit label is the unit followed by the OVER text, here km/h plus max.
    QCOMPARE(host.m_pageEtc.m_lblSpeedUnit->text(), QStringLiteral("km/h max"));
    host.m_pageSpeed.SetSpeedUnit(1);
    QCOMPARE(host.m_pageSpeed.m_lblSpeedUnits.first()->text(), QStringLiteral("mi/h max"));
    QCOMPARE(host.m_pageSpeed.m_lblAlarmOut[0]->text(), QStringLiteral("Sortie 1"));
    // The seconds items join the number and the SEC text, so 1 Sec becomes 1 s, and item 0 is the
    // NONE text.
    QCOMPARE(Items(host.m_pageSpeed.m_cboAlarmOut[0]).mid(0, 2), (QStringList{"aucun", "1 s"}));
    // Item 12, shown as the infinity sign by default, takes the INFINIT text.
    QCOMPARE(host.m_pageSpeed.m_cboAlarmOut[0]->itemText(12), QStringLiteral("toujours"));
}

QTEST_MAIN(TestPageEvent)
#include "tst_pageevent.moc"
