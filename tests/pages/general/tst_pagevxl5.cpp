// The server-upload tab in the real main window: its two tabs, the main page (defaults, lists, the
// telematics rules, the channel mask, edition 24) and the trigger page (masks, enabling from the server
// Enable and the sibling pages, edition 25, the kept timeout), and numbers written under a comma-decimal
// locale.

#include "CommaLocale.h"
#include "pages/PageFixture.h"

#include "app/KvEdit.h"
#include "pages/assist/DlgSetEventAdas.h"
#include "pages/assist/DlgSetEventDsm.h"
#include "pages/event/DlgSetEventGeofence.h"
#include "pages/general/DlgSetNetwork.h"
#include "pages/general/DlgSetVXL5New.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

using namespace pagetest;

namespace {

// What a save writes into VXL5 with every default: the main page's keys, then the trigger page's.
const QList<QByteArray> kDefaultLines = {
    "NET_ENABLE=0",
    "NET_URL=",
    "NET_DASKEY=",
    "NET_UPLOAD_DRV=0",
    "NET_UPLOAD_DRV_WITH_GVALUE=0",
    "NET_UPLOAD_DRV_EXTRA_TYPE=0",
    "NET_UPLOAD_LIVE_TRACK=0",
    "NET_UPLOAD_LIVE_TRACK_TYPE=0",
    "NET_UPLOAD_EVENT=0",
    "NET_UPLOAD_EVENT_WITH_GVALUE=0",
    "NET_UPLOAD_NOTIFY_ECALL=1",
    "NET_UPLOAD_NOTIFY_TEMPERATURE=0",
    "NET_EVENT_CH=3",
    "NET_EVENT_PRE=5",
    "NET_EVENT_POST=5",
    "NET_IMAGE_QUALITY=1",
    "NET_EVENT_FPS=1",
    "NET_EVENT_PANIC=1",
    "NET_EVENT_GSENSOR_FLAG=31",
    "NET_EVENT_OVERSPEED=0",
    "NET_EVENT_IGNITION=0",
    "NET_EVENT_GEOFENCE=0",
    "NET_EVENT_ADAS=0",
    "NET_EVENT_DSM=0",
    "NET_UPLOAD_EVENT_IMAGE_PANIC=1",
    "NET_UPLOAD_EVENT_IMAGE_GSENSOR=31",
    "NET_UPLOAD_EVENT_IMAGE_OVERSPEED=0",
    "NET_UPLOAD_EVENT_IMAGE_IGNITION=1",
    "NET_UPLOAD_EVENT_IMAGE_GEOFENCE=0",
    "NET_UPLOAD_EVENT_IMAGE_ADAS=0",
    "NET_UPLOAD_EVENT_IMAGE_DSM=0",
    "NET_EVENT_HMW_LEVEL=2",
    "NET_EVENT_DROWSINESS_LEVEL=2",
    "NET_EVENT_DISTRACTION_LEVEL=2",
    "NET_EVENT_ADAS_IGNORE_TIME=60",
    "NET_EVENT_DSM_IGNORE_TIME=60",
};

// The order here must match the pairs built in EventCheck, because a name's index in this list
// selects its pair of checks there. The "everything" row of triggerEnableMatrix_data also uses the
// whole list as the set of enabled checks.
const QStringList kEvents = {"GSensor", "ECall", "Panic", "Geofence", "Ignition",    "OverSpeed", "Hmw",
                             "Fcw",     "Pcw",   "Ldw",   "Sleeping", "Distraction", "Smoking",   "Calling"};

// The event check (or with `upload` its "Transmit Image" check) of the trigger page named `name`.
QCheckBox* EventCheck(const CDlgSetVXL5NewTrigger& t, const QString& name, bool upload = false)
{
    // The array is rebuilt on each call from the page's current pointers and follows kEvents
    // position by position: first the event check, then its "Transmit Image" check. The name
    // passed in must be one of kEvents.
    const std::pair<QCheckBox*, QCheckBox*> checks[] = {
        {t.m_chkGSensor, t.m_chkGSensorImage},   {t.m_chkECall, t.m_chkECallImage},
        {t.m_chkPanic, t.m_chkPanicImage},       {t.m_chkGeofence, t.m_chkGeofenceImage},
        {t.m_chkIgnition, t.m_chkIgnitionImage}, {t.m_chkOverSpeed, t.m_chkOverSpeedImage},
        {t.m_chkHmw, t.m_chkHmwImage},           {t.m_chkFcw, t.m_chkFcwImage},
        {t.m_chkPcw, t.m_chkPcwImage},           {t.m_chkLdw, t.m_chkLdwImage},
        {t.m_chkSleeping, t.m_chkSleepingImage}, {t.m_chkDistraction, t.m_chkDistractionImage},
        {t.m_chkSmoking, t.m_chkSmokingImage},   {t.m_chkCalling, t.m_chkCallingImage},
    };
    // For example, "Panic" has index 2 in kEvents, which picks {m_chkPanic, m_chkPanicImage}. With
    // `upload` set, the second of these is returned.
    const auto& pair = checks[kEvents.indexOf(name)];
    return upload ? pair.second : pair.first;
}

// A file with the network on and every event and upload check set.
const QByteArray kAllEvents =
    "[3G/LTE]\r\nNET_3G_ENABLE=1\r\n[VXL5]\r\nNET_EVENT_PANIC=1\r\nNET_EVENT_GSENSOR_FLAG=31\r\n"
    "NET_EVENT_OVERSPEED=1\r\nNET_EVENT_IGNITION=1\r\nNET_EVENT_GEOFENCE=1\r\nNET_EVENT_ADAS=23\r\nNET_EVENT_DSM=15\r\n"
    "NET_UPLOAD_EVENT_IMAGE_PANIC=1\r\nNET_UPLOAD_EVENT_IMAGE_GSENSOR=31\r\nNET_UPLOAD_EVENT_IMAGE_OVERSPEED=1\r\n"
    "NET_UPLOAD_EVENT_IMAGE_IGNITION=1\r\nNET_UPLOAD_EVENT_IMAGE_GEOFENCE=1\r\nNET_UPLOAD_EVENT_IMAGE_ADAS=23\r\n"
    "NET_UPLOAD_EVENT_IMAGE_DSM=15\r\n";

// Records the hide and show events of the widgets it watches.
class EventOrder : public QObject {
public:
    // Holds entries in arrival order, such as "CDlgSetVXL5NewMain hide". The class name comes from
    // each watched object's own meta-object, so it is the most-derived class that declares one.
    QStringList m_events;

protected:
    // Only Hide and Show events are recorded. Any other event passes through untouched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Show)
            m_events << QString::fromLatin1(watched->metaObject()->className())
                            + (event->type() == QEvent::Hide ? QStringLiteral(" hide") : QStringLiteral(" show"));
        // Returning false lets every event go on to the widget, so watching a page never changes
        // how it hides or shows.
        return false;
    }
};

}  // namespace

// Registering Gates as a metatype lets it be used as a QTest data column in
// triggerEnableMatrix_data and be read back with QFETCH.
Q_DECLARE_METATYPE(CDlgSetVXL5NewTrigger::Gates)

class TestPageVxl5 : public QObject {
    Q_OBJECT
private slots:
    // QTest calls init before each test function and before each data row, so every case starts on
    // a freshly started fixture. If Start fails, the QVERIFY marks that case as failed.
    void init();
    // Stops the fixture after each case, so no state carries over into the next one.
    void cleanup();

    void hostTabs();
    void defaultsWithoutSection();
    void saveWritesEveryKeyInOrder();
    void networkOffDisablesEveryControl();
    // Each _data slot supplies the rows that QTest runs through the test slot of the same name.
    void telematicsOnLoad_data();
    void telematicsOnLoad();
    void telematicsByUser();
    void transmitChecksGateTheirOptions();
    void eventChannels_data();
    void eventChannels();
    void valuesWithoutItemSelectFirst();
    void edition24HidesServerAddress();
    void licenseKeyTakesPrintableAscii();
    void triggerMasks_data();
    void triggerMasks();
    void triggerEnableMatrix_data();
    void triggerEnableMatrix();
    void triggerReadsSiblingPages();
    void uploadFollowsItsEvent();
    void edition25Layout();
    void networkTimeoutByEdition_data();
    void networkTimeoutByEdition();
    void numbersUnderCommaDecimalLocale();

private:
    // Both accessors look the page up through the fixture on every call instead of caching it. The
    // references therefore follow whichever dialog the fixture holds after a Restart.
    CDlgSetVXL5NewMain& Main() { return m_fx.Dlg()->m_pageVXL5.m_pageMain; }
    CDlgSetVXL5NewTrigger& Trigger() { return m_fx.Dlg()->m_pageVXL5.m_pageTrigger; }
    // Shows the main window on the server-upload tab, tab `sub` selected.
    void ShowServerTab(int sub);

    // Started in init and stopped in cleanup for every case. The tests reach the dialog, load
    // files and read saved values through it.
    MainWindowFixture m_fx;
};

void TestPageVxl5::init() { QVERIFY(m_fx.Start()); }

void TestPageVxl5::cleanup() { m_fx.Stop(); }

void TestPageVxl5::ShowServerTab(int sub)
{
    // The helper runs in two steps: first select the server-upload page among the top-level tabs,
    // then select its inner tab.
    CVarnelDlg* dlg = m_fx.Dlg();
    // The page's index is looked up in TopLevelPages rather than hard-coded, so this keeps working
    // if the order of top-level pages changes.
    dlg->m_tab->setCurrentIndex(dlg->TopLevelPages().indexOf(&dlg->m_pageVXL5));
    dlg->m_pageVXL5.m_tab->setCurrentIndex(sub);
    dlg->show();
    // The helper waits until the window is exposed, so isVisible and widget positions mean
    // something to the callers. A failing QVERIFY here only returns from this helper, not from the
    // calling test.
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
}

void TestPageVxl5::hostTabs()
{
    CDlgSetVXL5New& host = m_fx.Dlg()->m_pageVXL5;
    QCOMPARE(host.m_tab->count(), 2);
    QCOMPARE(host.m_tab->tabText(0), QStringLiteral("Main"));
    QCOMPARE(host.m_tab->tabText(1), QStringLiteral("Event Triggered by"));
    QCOMPARE(TabPage(host.m_tab, 0), &host.m_pageMain);
    QCOMPARE(TabPage(host.m_tab, 1), &host.m_pageTrigger);
    // Before any tab has been selected, the host starts on the main page.
    QCOMPARE(host.m_tab->currentIndex(), 0);

    // Pages report as visible only once the window is shown, which is why the window is shown
    // before the visibility checks.
    ShowServerTab(0);
    QVERIFY(host.m_pageMain.isVisible());
    QVERIFY(!host.m_pageTrigger.isVisible());
    // The page of the tab being left is hidden before the new one is shown.
    EventOrder order;
    // The filters are installed after the window is shown, so only the events caused by the tab
    // switch below are recorded.
    host.m_pageMain.installEventFilter(&order);
    host.m_pageTrigger.installEventFilter(&order);
    host.m_tab->setCurrentIndex(1);
    QCOMPARE(order.m_events, (QStringList{"CDlgSetVXL5NewMain hide", "CDlgSetVXL5NewTrigger show"}));
    QVERIFY(!host.m_pageMain.isVisible());
    QVERIFY(host.m_pageTrigger.isVisible());

    // Loading a file keeps the selected tab.
    m_fx.Load("[VXL5]\r\nNET_EVENT_PANIC=0\r\n");
    // The file contains a VXL5 section, yet reloading leaves the trigger tab selected.
    QCOMPARE(host.m_tab->currentIndex(), 1);
    // Hides the window that ShowServerTab showed.
    m_fx.Dlg()->hide();
}

void TestPageVxl5::defaultsWithoutSection()
{
    m_fx.Load("[VXL5]\r\nNET_URL=x.example:1\r\nNET_UPLOAD_DRV=1\r\nNET_EVENT_CH=0\r\nNET_EVENT_PANIC=0\r\n"
              "NET_EVENT_HMW_LEVEL=1\r\n");
    // The second file has no VXL5 section. Every control must go back to its default, and none of
    // the values from the first load may survive.
    m_fx.Load(";Configuration Tool\r\n[DEVICE]\r\nCH1_ENABLE=1\r\n");

    CDlgSetVXL5NewMain& m = Main();
    QCOMPARE(m.m_edtDomain->text(), QString());
    QCOMPARE(m.m_edtLicenseKey->text(), QString());
    QVERIFY(!m.m_chkDrv->isChecked());
    // Telematics is off by default, and with no rate stored the rate list shows "None".
    QCOMPARE(m.m_cboDrvRate->currentText(), QStringLiteral("None"));
    QCOMPARE(m.m_cboDrvExtra->currentText(), QStringLiteral("Only G Data"));
    QCOMPARE(m.m_cboLiveTrackType->currentText(), QStringLiteral("LiveTrack2"));
    QVERIFY(m.m_chkNotifyECall->isChecked());
    QVERIFY(!m.m_chkNotifyTemperature->isChecked());
    QVERIFY(m.m_chkCam1->isChecked() && m.m_chkCam2->isChecked());
    QCOMPARE(m.m_cboPreEvent->currentText(), QStringLiteral("5 Sec"));
    QCOMPARE(m.m_cboQuality->currentText(), QStringLiteral("Normal"));
    QCOMPARE(m.m_cboEventFps->currentText(), QStringLiteral("1"));
    QVERIFY(m.m_chkEnable->isHidden());
    QVERIFY(m.m_lblSnapshotFps->isHidden() && m.m_cboSnapshotFps->isHidden());
    QVERIFY(!m.m_edtDomain->isHidden());
    QCOMPARE(m.m_lblDomainExample->text(), QStringLiteral("http://www.example.com:5000"));
    QCOMPARE(m.m_edtLicenseKey->m_nFilterMode, 7);

    QCOMPARE(Items(m.m_cboLiveTrackType), (QStringList{"LiveTrack2", "LiveTrack3"}));
    QCOMPARE(Items(m.m_cboDrvRate), (QStringList{"None", "1 Hz", "4 Hz", "5 Hz", "10 Hz", "20 Hz", "100 Hz"}));
    // Each rate item carries its value as item data. The last item, "100 Hz", carries 100, and
    // that value is written to NET_UPLOAD_DRV_WITH_GVALUE.
    QCOMPARE(m.m_cboDrvRate->itemData(6).toInt(), 100);
    QCOMPARE(Items(m.m_cboDrvExtra), (QStringList{"Only G Data", "With Extra Info"}));
    // The post-event list runs from "0 Sec" to "15 Sec", which makes 16 items.
    QCOMPARE(m.m_cboPostEvent->count(), 16);
    QCOMPARE(m.m_cboPostEvent->itemText(15), QStringLiteral("15 Sec"));
    QCOMPARE(Items(m.m_cboQuality), (QStringList{"Normal", "High", "Super"}));
    // Item data holds the stored value, not the item's index. "Super" sits at index 2 but carries
    // 5, which is why NET_IMAGE_QUALITY=5 loads as Super and NET_IMAGE_QUALITY=2 matches no item.
    QCOMPARE(m.m_cboQuality->itemData(2).toInt(), 5);
    QCOMPARE(Items(m.m_cboEventFps), (QStringList{"1", "2", "5", "10"}));
    QCOMPARE(Items(m.m_cboSnapshotFps), (QStringList{"1", "2", "5", "10"}));

    CDlgSetVXL5NewTrigger& t = Trigger();
    // These three events default to on for both the event check and its upload check. This matches
    // NET_EVENT_GSENSOR_FLAG=31, NET_EVENT_PANIC=1 and the matching image keys in kDefaultLines.
    for (const char* on : {"GSensor", "ECall", "Panic"})
        QVERIFY2(EventCheck(t, on)->isChecked() && EventCheck(t, on, true)->isChecked(), on);
    // Ignition is the one case where the defaults differ between the two checks: its image check
    // is on (NET_UPLOAD_EVENT_IMAGE_IGNITION=1) while its event check is off
    // (NET_EVENT_IGNITION=0).
    QVERIFY(t.m_chkIgnitionImage->isChecked());
    QVERIFY(!t.m_chkIgnition->isChecked());
    QCOMPARE(t.m_cboHmwLevel->currentText(), QStringLiteral("Lv2"));
    QCOMPARE(Items(t.m_cboDistractionLevel), (QStringList{"All", "Lv2"}));
    QCOMPARE(Items(t.m_cboAdasIgnore), (QStringList{"Off", "60 Sec"}));
    QCOMPARE(t.m_cboDsmIgnore->currentText(), QStringLiteral("60 Sec"));
    // With no NET_NETWORK_TIMEOUT_MDT key, the trigger page keeps 300. networkTimeoutByEdition
    // shows this value being written as the default.
    QCOMPARE(t.m_nNetworkTimeoutMdt, 300);
    QCOMPARE(t.m_chkGSensorImage->text(), QStringLiteral("Transmit Image"));

    // Checking the save last confirms that the section-less second load replaced every value from
    // the first load with its default.
    QCOMPARE(m_fx.SavedSection("VXL5"), kDefaultLines);
}

void TestPageVxl5::saveWritesEveryKeyInOrder()
{
    // The keys are out of order and net_url is written in lower case, yet the URL still loads, so
    // keys are matched without regard to case. NET_ENABLE=0 in the file is still saved as 1
    // because NET_3G_ENABLE=1: NET_ENABLE follows the network page's Enable, not its own key.
    m_fx.Load("[3G/LTE]\r\nNET_3G_ENABLE=1\r\n[VXL5]\r\nNET_EVENT_DSM_IGNORE_TIME=0\r\nnet_url=fleet.example:5000\r\n"
              "NET_DASKEY=K3y-01\r\nNET_UPLOAD_LIVE_TRACK=1\r\nNET_UPLOAD_LIVE_TRACK_TYPE=1\r\nNET_EVENT_FPS=10\r\n"
              "NET_IMAGE_QUALITY=5\r\nNET_EVENT_PRE=0\r\nNET_EVENT_POST=15\r\nNET_EVENT_HMW_LEVEL=1\r\n"
              "NET_ENABLE=0\r\nNET_EVENT_IGNITION=1\r\nNET_UPLOAD_EVENT_IMAGE_GEOFENCE=1\r\n");
    CDlgSetVXL5NewMain& m = Main();
    QCOMPARE(m.m_edtDomain->text(), QStringLiteral("fleet.example:5000"));
    Click(m.m_chkDrv);
    // Choose selects an item by its stored value here. 20 picks "20 Hz", and telematicsByUser's
    // Choose(…, 5) ends on "5 Hz", even though index 5 is "20 Hz".
    Choose(m.m_cboDrvRate, 20);
    Choose(m.m_cboDrvExtra, 1);
    Click(m.m_chkEvent);
    Click(m.m_chkEventGValue);
    Click(m.m_chkNotifyTemperature);
    // Channels default to 3, meaning both cameras. Unchecking CAM1 leaves only CAM2, so
    // NET_EVENT_CH is written as 2.
    Click(m.m_chkCam1);

    // The expectation starts from the defaults and overwrites only the lines that changed. Index
    // 10, NET_UPLOAD_NOTIFY_ECALL=1, is kept from the defaults.
    QList<QByteArray> expected = kDefaultLines;
    const QList<std::pair<int, QByteArray>> changed = {
        {0, "NET_ENABLE=1"},
        {1, "NET_URL=fleet.example:5000"},
        {2, "NET_DASKEY=K3y-01"},
        {3, "NET_UPLOAD_DRV=1"},
        {4, "NET_UPLOAD_DRV_WITH_GVALUE=20"},
        {5, "NET_UPLOAD_DRV_EXTRA_TYPE=1"},
        {6, "NET_UPLOAD_LIVE_TRACK=1"},
        {7, "NET_UPLOAD_LIVE_TRACK_TYPE=1"},
        {8, "NET_UPLOAD_EVENT=1"},
        {9, "NET_UPLOAD_EVENT_WITH_GVALUE=1"},
        {11, "NET_UPLOAD_NOTIFY_TEMPERATURE=1"},
        {12, "NET_EVENT_CH=2"},
        {13, "NET_EVENT_PRE=0"},
        {14, "NET_EVENT_POST=15"},
        {15, "NET_IMAGE_QUALITY=5"},
        {16, "NET_EVENT_FPS=10"},
        {20, "NET_EVENT_IGNITION=1"},
        {28, "NET_UPLOAD_EVENT_IMAGE_GEOFENCE=1"},
        {31, "NET_EVENT_HMW_LEVEL=1"},
        {35, "NET_EVENT_DSM_IGNORE_TIME=0"},
    };
    for (const auto& [index, line] : changed)
        expected[index] = line;
    QCOMPARE(m_fx.SavedSection("VXL5"), expected);
    // After a save-and-reopen round trip, the section must read back line for line the same.
    m_fx.SaveAndReopen();
    QCOMPARE(m_fx.SavedSection("VXL5"), expected);
}

void TestPageVxl5::networkOffDisablesEveryControl()
{
    // NET_3G_ENABLE=0 turns the network off. The values in the file are still loaded even though
    // every control will be disabled.
    const QByteArray file = "[3G/LTE]\r\nNET_3G_ENABLE=0\r\n[VXL5]\r\nNET_URL=10.0.0.1:5000\r\nNET_UPLOAD_DRV=1\r\n"
                            "NET_UPLOAD_DRV_WITH_GVALUE=5\r\nNET_UPLOAD_DRV_EXTRA_TYPE=1\r\nNET_UPLOAD_LIVE_TRACK=1\r\n"
                            "NET_UPLOAD_EVENT=1\r\nNET_EVENT_ADAS=19\r\nNET_EVENT_ADAS_IGNORE_TIME=0\r\n";
    m_fx.Load(file);
    CDlgSetVXL5NewMain& m = Main();
    CDlgSetVXL5NewTrigger& t = Trigger();
    for (QWidget* w : m.findChildren<QWidget*>()) {
        // isVisibleTo(&m) is true for any widget that is not explicitly hidden under the page,
        // even while the window itself is not shown. Only deliberately hidden controls are
        // skipped.
        if (!w->isVisibleTo(&m))
            continue;  // the hidden snapshot FPS list is never used
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w))
            QVERIFY2(!w->isEnabled(), qPrintable(w->metaObject()->className()));
    }
    // On the trigger page only checks and combo boxes are checked, because it has no line edits.
    for (QWidget* w : t.findChildren<QWidget*>()) {
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QComboBox*>(w))
            QVERIFY2(!w->isEnabled(), qPrintable(w->metaObject()->className()));
    }
    // The values stay and are written.
    QCOMPARE(m.m_cboDrvExtra->currentText(), QStringLiteral("With Extra Info"));
    // NET_ENABLE is written as 0 because it follows the network page, which is off.
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_ENABLE"), QByteArray("0"));
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_URL"), QByteArray("10.0.0.1:5000"));
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_UPLOAD_DRV_WITH_GVALUE"), QByteArray("5"));
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_UPLOAD_DRV_EXTRA_TYPE"), QByteArray("1"));
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_UPLOAD_LIVE_TRACK"), QByteArray("1"));
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_EVENT_ADAS"), QByteArray("19"));
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_EVENT_ADAS_IGNORE_TIME"), QByteArray("0"));

    // The network page's Enable turns it all on.
    Click(m_fx.Dlg()->m_pageNetwork.m_chkEnable);
    QVERIFY(m.m_edtDomain->isEnabled());
    QVERIFY(m.m_cboDrvExtra->isEnabled());
    QVERIFY(m.m_cboLiveTrackType->isEnabled());
    QVERIFY(m.m_chkEventGValue->isEnabled());
    QVERIFY(t.m_chkPanic->isEnabled());
}

void TestPageVxl5::telematicsOnLoad_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("rateEnabled");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("extraEnabled");
    QTest::addColumn<QByteArray>("savedRate");
    QTest::addColumn<QByteArray>("savedExtra");
    // clang-format off
    QTest::newRow("rate 0 ignores the extra type") << QByteArray("NET_UPLOAD_DRV=1\r\nNET_UPLOAD_DRV_WITH_GVALUE=0\r\nNET_UPLOAD_DRV_EXTRA_TYPE=1\r\n") << "None" << true << "Only G Data" << false << QByteArray("0") << QByteArray("0");
    // With telematics off, the rate keeps 10 Hz but is disabled. The extra type is reset to "Only
    // G Data" and written as 0.
    QTest::newRow("telematics off resets the extra type") << QByteArray("NET_UPLOAD_DRV=0\r\nNET_UPLOAD_DRV_WITH_GVALUE=10\r\nNET_UPLOAD_DRV_EXTRA_TYPE=1\r\n") << "10 Hz" << false << "Only G Data" << false << QByteArray("10") << QByteArray("0");
    QTest::newRow("telematics on with extra info") << QByteArray("NET_UPLOAD_DRV=1\r\nNET_UPLOAD_DRV_WITH_GVALUE=100\r\nNET_UPLOAD_DRV_EXTRA_TYPE=1\r\n") << "100 Hz" << true << "With Extra Info" << true << QByteArray("100") << QByteArray("1");
    // The value 7 matches no rate item, so "None" is selected and 0 is written. Since the rate is
    // then None, the extra type also falls back to 0.
    QTest::newRow("a rate without an item shows None") << QByteArray("NET_UPLOAD_DRV=1\r\nNET_UPLOAD_DRV_WITH_GVALUE=7\r\nNET_UPLOAD_DRV_EXTRA_TYPE=1\r\n") << "None" << true << "Only G Data" << false << QByteArray("0") << QByteArray("0");
    // clang-format on
}

void TestPageVxl5::telematicsOnLoad()
{
    QFETCH(QByteArray, keys);
    QFETCH(QString, rate);
    QFETCH(bool, rateEnabled);
    QFETCH(QString, extra);
    QFETCH(bool, extraEnabled);
    QFETCH(QByteArray, savedRate);
    QFETCH(QByteArray, savedExtra);
    // The network is switched on so that the enabled states reflect only the telematics rules, not
    // the network-off disabling.
    m_fx.Load("[3G/LTE]\r\nNET_3G_ENABLE=1\r\n[VXL5]\r\n" + keys);
    CDlgSetVXL5NewMain& m = Main();
    QCOMPARE(m.m_cboDrvRate->currentText(), rate);
    QCOMPARE(m.m_cboDrvRate->isEnabled(), rateEnabled);
    QCOMPARE(m.m_cboDrvExtra->currentText(), extra);
    QCOMPARE(m.m_cboDrvExtra->isEnabled(), extraEnabled);
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_UPLOAD_DRV_WITH_GVALUE"), savedRate);
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_UPLOAD_DRV_EXTRA_TYPE"), savedExtra);
}

void TestPageVxl5::telematicsByUser()
{
    // The file has no VXL5 section, so telematics starts off and the rate list starts disabled.
    m_fx.Load("[3G/LTE]\r\nNET_3G_ENABLE=1\r\n");
    CDlgSetVXL5NewMain& m = Main();
    QVERIFY(!m.m_cboDrvRate->isEnabled());
    Click(m.m_chkDrv);
    QVERIFY(m.m_cboDrvRate->isEnabled());
    QVERIFY(!m.m_cboDrvExtra->isEnabled());
    // Picking any rate other than None enables the extra-type list.
    Choose(m.m_cboDrvRate, 4);
    QVERIFY(m.m_cboDrvExtra->isEnabled());
    Choose(m.m_cboDrvExtra, 1);
    // Going back to None disables the extra type and resets it from "With Extra Info" to "Only G
    // Data".
    Choose(m.m_cboDrvRate, 0);
    QCOMPARE(m.m_cboDrvExtra->currentText(), QStringLiteral("Only G Data"));
    QVERIFY(!m.m_cboDrvExtra->isEnabled());

    // Telematics off: the rate keeps its selection, the extra type goes back to "Only G Data".
    Choose(m.m_cboDrvRate, 5);
    Choose(m.m_cboDrvExtra, 1);
    Click(m.m_chkDrv);
    QCOMPARE(m.m_cboDrvRate->currentText(), QStringLiteral("5 Hz"));
    QVERIFY(!m.m_cboDrvRate->isEnabled());
    QCOMPARE(m.m_cboDrvExtra->currentText(), QStringLiteral("Only G Data"));
    QVERIFY(!m.m_cboDrvExtra->isEnabled());
    // On again: the rate's extra list comes back, at "Only G Data".
    Click(m.m_chkDrv);
    QVERIFY(m.m_cboDrvExtra->isEnabled());
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_UPLOAD_DRV_EXTRA_TYPE"), QByteArray("0"));
}

void TestPageVxl5::transmitChecksGateTheirOptions()
{
    m_fx.Load(
        "[3G/LTE]\r\nNET_3G_ENABLE=1\r\n[VXL5]\r\nNET_UPLOAD_EVENT_WITH_GVALUE=1\r\nNET_UPLOAD_LIVE_TRACK_TYPE=1\r\n");
    CDlgSetVXL5NewMain& m = Main();
    // Both lists load with a value of 1 but start disabled, because the Transmit checks that gate
    // them default to off.
    QVERIFY(!m.m_cboLiveTrackType->isEnabled());
    QVERIFY(!m.m_chkEventGValue->isEnabled());
    Click(m.m_chkLiveTrack);
    QVERIFY(m.m_cboLiveTrackType->isEnabled());
    Click(m.m_chkEvent);
    QVERIFY(m.m_chkEventGValue->isEnabled());
    // Unchecking the event check disables the G-value check again without clearing it.
    Click(m.m_chkEvent);
    QVERIFY(!m.m_chkEventGValue->isEnabled());
    // Disabled checks keep their state.
    QVERIFY(m.m_chkEventGValue->isChecked());
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_UPLOAD_EVENT_WITH_GVALUE"), QByteArray("1"));
    // The live-track type stays 1 in the save even though its list was disabled at load.
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_UPLOAD_LIVE_TRACK_TYPE"), QByteArray("1"));
}

void TestPageVxl5::eventChannels_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("cam1");
    QTest::addColumn<bool>("cam2");
    QTest::addColumn<int>("saved");
    // clang-format off
    QTest::newRow("0") << 0 << false << false << 0;
    QTest::newRow("1 CAM1") << 1 << true << false << 1;
    QTest::newRow("2 CAM2") << 2 << false << true << 2;
    QTest::newRow("3 both") << 3 << true << true << 3;
    // 7 has bits 0, 1 and 2 set. Only bits 0 and 1 map to checks, so both cameras load checked and
    // the save writes 3.
    QTest::newRow("7 other bits dropped") << 7 << true << true << 3;
    // clang-format on
}

void TestPageVxl5::eventChannels()
{
    QFETCH(int, stored);
    QFETCH(bool, cam1);
    QFETCH(bool, cam2);
    QFETCH(int, saved);
    // The network is on so the camera checks are enabled and can be clicked below.
    m_fx.Load("[3G/LTE]\r\nNET_3G_ENABLE=1\r\n[VXL5]\r\nNET_EVENT_CH=" + QByteArray::number(stored) + "\r\n");
    CDlgSetVXL5NewMain& m = Main();
    QCOMPARE(m.m_chkCam1->isChecked(), cam1);
    QCOMPARE(m.m_chkCam2->isChecked(), cam2);
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_EVENT_CH"), QByteArray::number(saved));
    // Unchecking whichever cameras were on always leaves no bits set, so 0 is written.
    if (cam1)
        Click(m.m_chkCam1);
    if (cam2)
        Click(m.m_chkCam2);
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_EVENT_CH"), QByteArray("0"));
}

void TestPageVxl5::valuesWithoutItemSelectFirst()
{
    // None of these values has a matching item. For each list the first item is selected and that
    // item's own value is written, not the file's value.
    m_fx.Load("[VXL5]\r\nNET_EVENT_PRE=20\r\nNET_EVENT_POST=-1\r\nNET_IMAGE_QUALITY=2\r\nNET_EVENT_FPS=3\r\n"
              "NET_UPLOAD_LIVE_TRACK_TYPE=2\r\nNET_EVENT_HMW_LEVEL=0\r\nNET_EVENT_ADAS_IGNORE_TIME=30\r\n");
    QCOMPARE(Main().m_cboPreEvent->currentText(), QStringLiteral("0 Sec"));
    QCOMPARE(Main().m_cboPostEvent->currentText(), QStringLiteral("0 Sec"));
    QCOMPARE(Main().m_cboQuality->currentText(), QStringLiteral("Normal"));
    QCOMPARE(Main().m_cboEventFps->currentText(), QStringLiteral("1"));
    QCOMPARE(Trigger().m_cboHmwLevel->currentText(), QStringLiteral("All"));
    QCOMPARE(Trigger().m_cboAdasIgnore->currentText(), QStringLiteral("Off"));
    // 20 is not a pre-event item, so the first item, "0 Sec", is chosen and 0 is written.
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_EVENT_PRE"), QByteArray("0"));
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_UPLOAD_LIVE_TRACK_TYPE"), QByteArray("0"));
    // HMW level 0 has no item, so the first item, "All", is selected. "All" carries 1, so 1 is
    // saved rather than the file's 0.
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_EVENT_HMW_LEVEL"), QByteArray("1"));
}

void TestPageVxl5::edition24HidesServerAddress()
{
    // Restart(24) reopens the window for edition 24. In that edition the server address row is
    // hidden but the license key stays.
    QVERIFY(m_fx.Restart(24));
    m_fx.Load("[3G/LTE]\r\nNET_3G_ENABLE=1\r\n[VXL5]\r\nNET_URL=hidden.example:5000\r\nNET_DASKEY=abc\r\n");
    CDlgSetVXL5NewMain& m = Main();
    QVERIFY(m.m_lblDomain->isHidden());
    QVERIFY(m.m_edtDomain->isHidden());
    QVERIFY(m.m_lblDomainExample->isHidden());
    QVERIFY(!m.m_edtLicenseKey->isHidden());
    // A hidden URL is still loaded and written unchanged.
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_URL"), QByteArray("hidden.example:5000"));
    // The first three lines keep their order. NET_ENABLE=1 comes from NET_3G_ENABLE=1.
    QCOMPARE(m_fx.SavedSection("VXL5").mid(0, 3),
             (QList<QByteArray>{"NET_ENABLE=1", "NET_URL=hidden.example:5000", "NET_DASKEY=abc"}));
}

void TestPageVxl5::licenseKeyTakesPrintableAscii()
{
    m_fx.Load("[3G/LTE]\r\nNET_3G_ENABLE=1\r\n[VXL5]\r\nNET_DASKEY=from file\r\n");
    CKvEdit* key = Main().m_edtLicenseKey;
    QCOMPARE(key->text(), QStringLiteral("from file"));  // a loaded text is shown as it is
    // Typed input keeps only the characters the filter accepts. The space, the accented letter and
    // the non-ASCII digit are dropped, which leaves "ABc-~9".
    TypeInto(key, QStringLiteral(u"AB c-é~9\u0663"));
    QCOMPARE(key->text(), QStringLiteral("ABc-~9"));
    QApplication::clipboard()->setText(QStringLiteral(u"x y\u00e9z\u0661!"));
    // Pasting with Shift+Insert goes through the same filter: the clipboard text loses its space
    // and non-ASCII characters before "xyz!" is appended.
    QTest::keyClick(key, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(key->text(), QStringLiteral("ABc-~9xyz!"));
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_DASKEY"), QByteArray("ABc-~9xyz!"));
}

void TestPageVxl5::triggerMasks_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("family");  // the checks the key holds
    QTest::addColumn<QStringList>("set");
    QTest::addColumn<int>("saved");
    const QStringList gsensor = {"GSensor", "ECall"};
    const QStringList adas = {"Hmw", "Fcw", "Pcw", "Ldw"};
    const QStringList dsm = {"Sleeping", "Distraction", "Smoking", "Calling"};
    const QByteArray gFlag = "NET_EVENT_GSENSOR_FLAG";
    // clang-format off
    QTest::newRow("G 0") << gFlag << 0 << gsensor << QStringList{} << 0;
    // NET_EVENT_GSENSOR_FLAG uses bits 0–3 for GSensor (15) and bit 4 for ECall (16). A stored 7
    // checks GSensor and is written back as 15, the full value of the GSensor check.
    QTest::newRow("G 7") << gFlag << 7 << gsensor << QStringList{"GSensor"} << 15;
    QTest::newRow("G 15") << gFlag << 15 << gsensor << QStringList{"GSensor"} << 15;
    QTest::newRow("G 16") << gFlag << 16 << gsensor << QStringList{"ECall"} << 16;
    QTest::newRow("G 31") << gFlag << 31 << gsensor << gsensor << 31;
    // 48 has bits 4 and 5 set. Bit 4 checks ECall and bit 5 maps to no check, so 16 is written.
    QTest::newRow("G 48") << gFlag << 48 << gsensor << QStringList{"ECall"} << 16;
    // In NET_EVENT_ADAS, Hmw is 1, Fcw 2, Pcw 4 and Ldw 16, so 19 = 1 + 2 + 16. Bit 3 (value 8)
    // maps to no check, which is why the "ADAS 8" row writes 0.
    QTest::newRow("ADAS 19") << QByteArray("NET_EVENT_ADAS") << 19 << adas << QStringList{"Hmw", "Fcw", "Ldw"} << 19;
    QTest::newRow("ADAS 8") << QByteArray("NET_EVENT_ADAS") << 8 << adas << QStringList{} << 0;
    QTest::newRow("ADAS 4") << QByteArray("NET_EVENT_ADAS") << 4 << adas << QStringList{"Pcw"} << 4;
    // In NET_EVENT_DSM, Sleeping is 1, Distraction 2, Smoking 4 and Calling 8. So 5 checks
    // Sleeping and Smoking.
    QTest::newRow("DSM 15") << QByteArray("NET_EVENT_DSM") << 15 << dsm << dsm << 15;
    QTest::newRow("DSM 5") << QByteArray("NET_EVENT_DSM") << 5 << dsm << QStringList{"Sleeping", "Smoking"} << 5;
    // A panic value of 5 shows the check as checked, and a checked panic check writes 1.
    QTest::newRow("panic 5") << QByteArray("NET_EVENT_PANIC") << 5 << QStringList{"Panic"} << QStringList{"Panic"} << 1;
    QTest::newRow("overspeed 1") << QByteArray("NET_EVENT_OVERSPEED") << 1 << QStringList{"OverSpeed"} << QStringList{"OverSpeed"} << 1;
    // The upload keys use the same encoding for the "Transmit Image" checks.
    QTest::newRow("image G 16") << QByteArray("NET_UPLOAD_EVENT_IMAGE_GSENSOR") << 16 << gsensor << QStringList{"ECall"} << 16;
    QTest::newRow("image ADAS 19") << QByteArray("NET_UPLOAD_EVENT_IMAGE_ADAS") << 19 << adas << QStringList{"Hmw", "Fcw", "Ldw"} << 19;
    QTest::newRow("image DSM 8") << QByteArray("NET_UPLOAD_EVENT_IMAGE_DSM") << 8 << dsm << QStringList{"Calling"} << 8;
    QTest::newRow("image geofence 1") << QByteArray("NET_UPLOAD_EVENT_IMAGE_GEOFENCE") << 1 << QStringList{"Geofence"} << QStringList{"Geofence"} << 1;
    QTest::newRow("image ignition 0") << QByteArray("NET_UPLOAD_EVENT_IMAGE_IGNITION") << 0 << QStringList{"Ignition"} << QStringList{} << 0;
    // clang-format on
}

void TestPageVxl5::triggerMasks()
{
    QFETCH(QByteArray, key);
    QFETCH(int, stored);
    QFETCH(QStringList, family);
    QFETCH(QStringList, set);
    QFETCH(int, saved);
    // This first load has no 3G section, so the network is off. The checks are disabled but still
    // show the loaded bits.
    m_fx.Load("[VXL5]\r\n" + key + '=' + QByteArray::number(stored) + "\r\n");
    // The key's prefix decides whether the rows refer to event checks or to their "Transmit Image"
    // checks.
    const bool upload = key.startsWith("NET_UPLOAD");
    for (const QString& name : family)
        QVERIFY2(EventCheck(Trigger(), name, upload)->isChecked() == set.contains(name), qPrintable(name));
    QCOMPARE(m_fx.SavedValue("VXL5", key), QByteArray::number(saved));

    // The same checks set by the user write the same value.
    m_fx.Load("[3G/LTE]\r\nNET_3G_ENABLE=1\r\n[VXL5]\r\n" + key + "=0\r\n");
    for (const QString& name : set) {
        QCheckBox* check = EventCheck(Trigger(), name, upload);
        // Enabling by hand is needed because sibling pages that are not in use, or an unchecked
        // event check for an upload check, would otherwise leave the check disabled.
        check->setEnabled(true);  // whatever the sibling pages say
        Click(check);
    }
    QCOMPARE(m_fx.SavedValue("VXL5", key), QByteArray::number(saved));
}

void TestPageVxl5::triggerEnableMatrix_data()
{
    using Gates = CDlgSetVXL5NewTrigger::Gates;
    QTest::addColumn<Gates>("gates");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<bool>("adasIgnore");
    QTest::addColumn<bool>("dsmIgnore");
    const QStringList basic = {"GSensor", "ECall", "Panic", "Ignition", "OverSpeed"};
    // Gates bundles the server Enable, the geofence, ADAS and DSM Use flags, and one flag per ADAS
    // warning and per DSM event. ApplyGates turns these into enabled states.
    Gates all;
    all.server = all.geofenceUse = all.adasUse = all.dsmUse = true;
    all.adas = {true, true, true, true};
    all.dsm = {true, true, true, true};
    Gates off = all;
    // With everything else on but the server off, the row below expects no enabled check at all.
    // The server gate overrides the rest.
    off.server = false;
    // clang-format off
    QTest::newRow("server off") << off << QStringList{} << false << false;
    QTest::newRow("server on, siblings off") << Gates{true} << basic << false << false;
    // clang-format on
    Gates g{true};
    g.geofenceUse = true;
    // clang-format off
    QTest::newRow("geofence used") << g << basic + QStringList{"Geofence"} << false << false;
    // clang-format on
    g = Gates{true};
    // With ADAS in use but no warning selected, no ADAS check is enabled, yet the ADAS ignore list
    // is.
    g.adasUse = true;
    // clang-format off
    QTest::newRow("ADAS used, no warning") << g << basic << true << false;
    // clang-format on
    g.adas[CDlgSetEventAdas::PCW] = true;
    // clang-format off
    QTest::newRow("ADAS used, PCW") << g << basic + QStringList{"Pcw"} << true << false;
    // clang-format on
    g.adas[CDlgSetEventAdas::HMW] = true;
    g.adasUse = false;
    // clang-format off
    QTest::newRow("ADAS warnings, not used") << g << basic << false << false;
    // clang-format on
    g = Gates{true};
    g.dsmUse = true;
    // The Drowsiness and Phone rows of the DSM page gate the Sleeping and Calling checks, and with
    // DSM used the DSM ignore list is enabled.
    g.dsm[CDlgSetEventDsm::Drowsiness] = g.dsm[CDlgSetEventDsm::Phone] = true;
    // clang-format off
    QTest::newRow("DSM drowsiness and phone") << g << basic + QStringList{"Sleeping", "Calling"} << false << true;
    // clang-format on
    g.dsm = {false, true, true, false};
    // clang-format off
    QTest::newRow("DSM distraction and smoke") << g << basic + QStringList{"Distraction", "Smoking"} << false << true;
    QTest::newRow("everything") << all << kEvents << true << true;
    // clang-format on
}

void TestPageVxl5::triggerEnableMatrix()
{
    QFETCH(CDlgSetVXL5NewTrigger::Gates, gates);
    QFETCH(QStringList, enabled);
    QFETCH(bool, adasIgnore);
    QFETCH(bool, dsmIgnore);
    // kAllEvents turns the network on and sets every event and upload bit, so any disabled check
    // below was disabled by the gates alone.
    m_fx.Load(kAllEvents);
    CDlgSetVXL5NewTrigger& t = Trigger();
    // The gates are applied straight to the page instead of going through the sibling pages, which
    // isolates the enabling rules.
    t.ApplyGates(gates);
    for (const QString& name : kEvents) {
        const bool on = enabled.contains(name);
        QVERIFY2(EventCheck(t, name)->isEnabled() == on, qPrintable(name));
        // Every check is set here: each upload check follows its event check.
        QVERIFY2(EventCheck(t, name, true)->isEnabled() == on, qPrintable(name));
        QVERIFY(EventCheck(t, name)->isChecked() && EventCheck(t, name, true)->isChecked());
    }
    // Each level list is enabled exactly when its event check is: Hmw, Sleeping and Distraction
    // respectively.
    QCOMPARE(t.m_cboHmwLevel->isEnabled(), enabled.contains("Hmw"));
    QCOMPARE(t.m_cboDrowsinessLevel->isEnabled(), enabled.contains("Sleeping"));
    QCOMPARE(t.m_cboDistractionLevel->isEnabled(), enabled.contains("Distraction"));
    QCOMPARE(t.m_cboAdasIgnore->isEnabled(), adasIgnore);
    QCOMPARE(t.m_cboDsmIgnore->isEnabled(), dsmIgnore);
    // Disabled checks are written as they are.
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_EVENT_ADAS"), QByteArray("23"));
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_UPLOAD_EVENT_IMAGE_DSM"), QByteArray("15"));
}

void TestPageVxl5::triggerReadsSiblingPages()
{
    // The geofence page is used, the ADAS page uses HMW but not PCW, the DSM page drowsiness but not phone
    // calls.
    m_fx.Load(kAllEvents
              + "[ADAS]\r\nADAS_ENABLE=1\r\nADAS_HMW_ENABLE=1\r\nADAS_PCW_ENABLE=0\r\n"
                "[DSM]\r\nDSM_ENABLE=1\r\nDSM_DROWSINESS_ENABLE=1\r\nDSM_PHONE_ENABLE=0\r\n"
                "[EVENT]\r\nGEOFENCE_ENABLE=1\r\n");
    CVarnelDlg* dlg = m_fx.Dlg();
    CDlgSetEventAdas& adas = dlg->m_pageEvent.m_pageAdas;
    CDlgSetEventDsm& dsm = dlg->m_pageEvent.m_pageDsm;
    CDlgSetVXL5NewTrigger& t = Trigger();
    // The sibling pages picked up their Use flags from the ADAS_ENABLE and DSM_ENABLE keys in the
    // same load.
    QVERIFY(adas.IsUseChecked() && dsm.IsUseChecked());
    QVERIFY(t.m_chkHmw->isEnabled());
    QVERIFY(t.m_chkHmwImage->isEnabled());
    // ADAS_PCW_ENABLE=0 leaves the Pcw trigger disabled while Hmw is enabled.
    QVERIFY(!t.m_chkPcw->isEnabled());
    QVERIFY(t.m_cboAdasIgnore->isEnabled());
    QVERIFY(t.m_chkSleeping->isEnabled());
    QVERIFY(!t.m_chkCalling->isEnabled());
    QVERIFY(t.m_cboDsmIgnore->isEnabled());

    // The sibling's checks take effect at once.
    Click(adas.m_Rows[CDlgSetEventAdas::PCW].m_chkWarning);
    QVERIFY(t.m_chkPcw->isEnabled());
    QVERIFY(t.m_chkPcwImage->isEnabled());
    Click(dsm.m_Rows[CDlgSetEventDsm::Phone].m_chkEvent);
    QVERIFY(t.m_chkCalling->isEnabled());
    // Turning off ADAS Use disables every ADAS check, the HMW level and the ADAS ignore list,
    // while the DSM rows stay as they were.
    Click(adas.m_chkUse);
    for (QWidget* w : std::initializer_list<QWidget*>{t.m_chkHmw, t.m_chkFcw, t.m_chkPcw, t.m_chkLdw, t.m_cboHmwLevel,
                                                      t.m_cboAdasIgnore})
        QVERIFY(!w->isEnabled());
    QVERIFY(t.m_chkSleeping->isEnabled());
    Click(dsm.m_chkUse);
    QVERIFY(!t.m_chkSleeping->isEnabled());
    QVERIFY(!t.m_cboDsmIgnore->isEnabled());
    // The basic events depend only on the server Enable, so they stay enabled with both sibling
    // pages off.
    QVERIFY(t.m_chkGSensor->isEnabled());

    // The server upload's Enable comes first; the geofence row needs the geofence page's Use.
    Click(adas.m_chkUse);
    // With the network page off, even the basic GSensor check is disabled, whatever the sibling
    // pages say.
    Click(dlg->m_pageNetwork.m_chkEnable);
    QVERIFY(!t.m_chkHmw->isEnabled());
    QVERIFY(!t.m_chkGSensor->isEnabled());
    Click(dlg->m_pageNetwork.m_chkEnable);
    QVERIFY(t.m_chkHmw->isEnabled());
    QVERIFY(t.m_chkGeofence->isEnabled());
    // Turning off the geofence page's Use disables both the Geofence check and its image check.
    // Turning it back on re-enables them.
    Click(dlg->m_pageEvent.m_pageGeofence.m_chkUse);
    QVERIFY(!t.m_chkGeofence->isEnabled());
    QVERIFY(!t.m_chkGeofenceImage->isEnabled());
    Click(dlg->m_pageEvent.m_pageGeofence.m_chkUse);
    QVERIFY(t.m_chkGeofenceImage->isEnabled());
    // Disabled or not, every check is written as it stands.
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_EVENT_ADAS"), QByteArray("23"));
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_EVENT_DSM"), QByteArray("15"));
}

void TestPageVxl5::uploadFollowsItsEvent()
{
    m_fx.Load(kAllEvents);
    CDlgSetVXL5NewTrigger& t = Trigger();
    // Unchecking GSensor disables its image check, but the image check stays set. The flag drops
    // to 16 (ECall only) while the image key stays 31.
    Click(t.m_chkGSensor);
    QVERIFY(!t.m_chkGSensorImage->isEnabled());
    QVERIFY(t.m_chkGSensorImage->isChecked());
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_EVENT_GSENSOR_FLAG"), QByteArray("16"));
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_UPLOAD_EVENT_IMAGE_GSENSOR"), QByteArray("31"));
    Click(t.m_chkGSensor);
    QVERIFY(t.m_chkGSensorImage->isEnabled());

    // Level lists go with their event.
    CDlgSetVXL5NewTrigger::Gates all{true, true, true, {true, true, true, true}, true, {true, true, true, true}};
    t.ApplyGates(all);
    // For each pair, the level list is disabled when its event is unchecked and enabled again when
    // it is rechecked.
    for (auto [event, level] :
         {std::pair{t.m_chkHmw, t.m_cboHmwLevel}, std::pair{t.m_chkSleeping, t.m_cboDrowsinessLevel},
          std::pair{t.m_chkDistraction, t.m_cboDistractionLevel}}) {
        QVERIFY(level->isEnabled());
        Click(event);
        QVERIFY(!level->isEnabled());
        Click(event);
        QVERIFY(level->isEnabled());
    }
}

void TestPageVxl5::edition25Layout()
{
    QVERIFY(m_fx.Restart(25));
    // kAllEvents ends inside the VXL5 section, so the appended timeout key lands in VXL5.
    m_fx.Load(kAllEvents + "NET_NETWORK_TIMEOUT_MDT=120\r\n");
    // Showing the trigger tab makes isVisible and the widget positions below meaningful.
    ShowServerTab(1);
    CDlgSetVXL5NewTrigger& t = Trigger();
    for (QCheckBox* hidden :
         {t.m_chkPcw, t.m_chkPcwImage, t.m_chkSmoking, t.m_chkSmokingImage, t.m_chkCalling, t.m_chkCallingImage})
        QVERIFY(!hidden->isVisible());
    // Positions are mapped into the trigger page's coordinates, so checks in different group boxes
    // can be compared.
    const auto pos = [&t](QWidget* w) { return w->mapTo(&t, QPoint(0, 0)); };
    // LDW stands where PCW stood (left, between HMW and Sleeping), Overspeed where Smoking stood (left, last).
    QCOMPARE(pos(t.m_chkLdw).x(), pos(t.m_chkGSensor).x());
    QVERIFY(pos(t.m_chkLdw).y() > pos(t.m_chkHmw).y());
    QVERIFY(pos(t.m_chkLdw).y() < pos(t.m_chkSleeping).y());
    QCOMPARE(pos(t.m_chkOverSpeed).x(), pos(t.m_chkGSensor).x());
    QVERIFY(pos(t.m_chkOverSpeed).y() > pos(t.m_chkSleeping).y());
    // Each image check sits below its event check.
    QVERIFY(pos(t.m_chkLdwImage).y() > pos(t.m_chkLdw).y());
    QVERIFY(t.m_chkLdw->isVisible() && t.m_chkOverSpeed->isVisible());

    // The hidden checks are loaded and written back unchanged.
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_EVENT_ADAS"), QByteArray("23"));
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_EVENT_DSM"), QByteArray("15"));
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_UPLOAD_EVENT_IMAGE_DSM"), QByteArray("15"));
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_EVENT_OVERSPEED"), QByteArray("1"));
    // In edition 25 the timeout is written as the last line of the section.
    QCOMPARE(m_fx.SavedSection("VXL5").last(), QByteArray("NET_NETWORK_TIMEOUT_MDT=120"));
    m_fx.Dlg()->hide();
}

void TestPageVxl5::networkTimeoutByEdition_data()
{
    QTest::addColumn<int>("vender");
    QTest::addColumn<QByteArray>("stored");  // empty: no key
    QTest::addColumn<QByteArray>("saved");   // null: not written
    // clang-format off
    QTest::newRow("edition 0") << 0 << QByteArray("120") << QByteArray();
    QTest::newRow("edition 11") << 11 << QByteArray("120") << QByteArray("120");
    QTest::newRow("edition 11, missing") << 11 << QByteArray() << QByteArray("300");
    QTest::newRow("edition 24") << 24 << QByteArray("120") << QByteArray();
    QTest::newRow("edition 25") << 25 << QByteArray("120") << QByteArray("120");
    QTest::newRow("edition 25, empty value") << 25 << QByteArray("") << QByteArray("300");
    // clang-format on
}

void TestPageVxl5::networkTimeoutByEdition()
{
    QFETCH(int, vender);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, saved);
    QVERIFY(m_fx.Restart(vender));
    // A null `stored` writes no key line at all. QByteArray("") is not null, so that row writes
    // the key with an empty value.
    m_fx.Load("[VXL5]\r\n" + (stored.isNull() ? QByteArray() : "NET_NETWORK_TIMEOUT_MDT=" + stored + "\r\n"));
    const QList<QByteArray> lines = m_fx.SavedSection("VXL5");
    // The section holds the default lines plus one line when the timeout is written, and that line
    // is always the last.
    QCOMPARE(lines.size(), kDefaultLines.size() + (saved.isNull() ? 0 : 1));
    if (!saved.isNull())
        QCOMPARE(lines.last(), "NET_NETWORK_TIMEOUT_MDT=" + saved);
}

void TestPageVxl5::numbersUnderCommaDecimalLocale()
{
    // A locale that groups thousands and writes a decimal comma changes nothing in the file or the lists.
    COMMA_DECIMAL_LOCALE(german);
    QVERIFY(m_fx.Restart(25));
    // These values would change shape if they were formatted with the locale: 12000 would gain a
    // group separator.
    m_fx.Load("[3G/LTE]\r\nNET_3G_ENABLE=1\r\nNET_WIFI_PASSWORD_09=12345678\r\n[VXL5]\r\nNET_UPLOAD_DRV=1\r\n"
              "NET_UPLOAD_DRV_WITH_GVALUE=100\r\nNET_NETWORK_TIMEOUT_MDT=12000\r\nNET_EVENT_POST=15\r\n");
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_UPLOAD_DRV_WITH_GVALUE"), QByteArray("100"));
    // The timeout is written as plain digits, with no group separator.
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_NETWORK_TIMEOUT_MDT"), QByteArray("12000"));
    QCOMPARE(Main().m_cboDrvRate->currentText(), QStringLiteral("100 Hz"));
    QCOMPARE(Main().m_cboPostEvent->currentText(), QStringLiteral("15 Sec"));
    // List texts built from numbers also carry no locale formatting: item 9 of the Wi-Fi slot list
    // reads "10".
    QCOMPARE(m_fx.Dlg()->m_pageNetwork.m_cboWifiSlot->itemText(9), QStringLiteral("10"));
    QCOMPARE(Trigger().m_cboAdasIgnore->itemText(1), QStringLiteral("60 Sec"));
}

// QTEST_MAIN creates the application and runs every private slot. Because the Q_OBJECT class is
// declared in this .cpp, the moc output is included below it.
QTEST_MAIN(TestPageVxl5)
#include "tst_pagevxl5.moc"
