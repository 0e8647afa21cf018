// The map dialog opened by the geofence page's "Zone Selection" in the real main window: the zone list
// (numbering, 20-zone limit, Add and Delete), the checks on the page's messages, the missing map settings,
// and, with the fake map API on a local server, the whole road from "Initialized" to a zone added from
// points clicked on the map, address search, and numbers in script calls under a comma-decimal locale.

#include "FakeMapServer.h"

#include "pages/PageFixture.h"

#include "app/KvEdit.h"
#include "pages/event/DlgSetEventGeofence.h"
#include "map/DlgSetEventGeofencing.h"
#include "map/Geocoder.h"
#include "pages/event/GeofenceZone.h"
#include "map/KvWebView2.h"
#include "platform/ProfileFile.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QWebEnginePage>

#include <clocale>
#include <functional>

using namespace pagetest;

namespace {

const char kKey[] = "TESTKEY";

// A settings file with `count` zones titled Z1, Z2, ... of three points each.
QByteArray ZoneFile(int count)
{
    QByteArray file = "[GEOFENCE]\r\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i).rightJustified(2, '0');
        const QByteArray lat = QByteArray::number(3600 + i) + ".00000";
        file += "GEO_" + n + "_TITLE=Z" + QByteArray::number(i + 1) + "\r\nGEO_" + n + "_ZONE=" + lat +
                ",12700.00000," + lat + ",12730.00000,3630.00000,12715.00000\r\n";
    }
    return file;
}

QStringList Column(const QTableWidget* list, int column)
{
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row)
        texts << list->item(row, column)->text();
    return texts;
}

void CheckRow(QTableWidget* list, int row) { list->item(row, 0)->setCheckState(Qt::Checked); }

}  // namespace

class TestMapDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void missingSettingsShownInPlaceOfTheMap();
    void zoneListAndDelete();
    void twentyZoneLimit();
    void pageMessagesAreChecked_data();
    void pageMessagesAreChecked();
    void titleWithCommaRefused();
    void endToEndWithTheFakeMap();
    void addressSearch();
    void numbersInScriptsUnderCommaLocale();

private:
    // Opens the map dialog with Zone Selection and runs `steps` while it is up.
    void RunMapDialog(const std::function<void(CDlgSetEventGeofencing&)>& steps);
    // Points the tool at the fake map server.
    void UseFakeMap();
    // Waits until the page reported "Initialized" and the dialog listed the zones.
    static bool WaitInitialized(CDlgSetEventGeofencing& dlg);
    static QVariant Js(CDlgSetEventGeofencing& dlg, const QString& script) { return Eval(dlg.m_browser->m_page, script); }

    MainWindowFixture m_fx;
    CDlgSetEventGeofence* m_page = nullptr;
    FakeMapServer* m_server = nullptr;
    QStringList m_boxes;  // "caption: text" of every message box
};

void TestMapDialog::init()
{
    QVERIFY(m_fx.Start());
    m_page = &m_fx.Dlg()->m_pageEvent.m_pageGeofence;
    m_boxes.clear();
    ui::SetMessageBoxHook([this](const QString& text, const QString& caption, int) {
        m_boxes << caption + QStringLiteral(": ") + text;
        return int(ui::IDOK);
    });
}

void TestMapDialog::cleanup()
{
    m_page = nullptr;
    // The browser's storage lives in the fixture's per-user folder: let it go before the folder goes.
    ReleaseMapProfile();
    QTest::qWait(50);
    m_fx.Stop();
    delete m_server;
    m_server = nullptr;
}

void TestMapDialog::UseFakeMap()
{
    m_server = new FakeMapServer;
    QVERIFY(m_server->Listen());
    platform::ProfileWriteString(QStringLiteral("MAP"), QStringLiteral("Server"), m_server->Base(), theApp.m_strUserAppIni);
    platform::ProfileWriteString(QStringLiteral("MAP"), QStringLiteral("ApiKey"), QString::fromLatin1(kKey),
                                 theApp.m_strUserAppIni);
}

void TestMapDialog::RunMapDialog(const std::function<void(CDlgSetEventGeofencing&)>& steps)
{
    bool ran = false;
    bool registered = false;
    ui::SetModalHook([&](QDialog& dialog) -> int {
        auto* map = qobject_cast<CDlgSetEventGeofencing*>(&dialog);
        if (!map)
            return int(QDialog::Rejected);
        ran = true;
        registered = m_page->m_pMapDlg == map;
        map->show();
        steps(*map);
        return int(QDialog::Rejected);
    });
    Click(m_page->m_btnZoneSelect);
    QVERIFY(ran);
    QVERIFY(registered);
    QVERIFY(!m_page->m_pMapDlg);
}

bool TestMapDialog::WaitInitialized(CDlgSetEventGeofencing& dlg)
{
    QSignalSpy spy(dlg.m_browser, &CKvWebView2::webMessage);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        for (const QList<QVariant>& args : spy)
            if (args.at(0).toString() == QLatin1String("Initialized"))
                return true;
        QTest::qWait(20);
    }
    return false;
}

void TestMapDialog::missingSettingsShownInPlaceOfTheMap()
{
    m_fx.Load(ZoneFile(2));
    RunMapDialog([&](CDlgSetEventGeofencing& dlg) {
        QVERIFY(!dlg.m_browser->HasBrowser());
        const QLabel* note = dlg.findChild<QLabel*>(QStringLiteral("mapProblem"));
        QVERIFY(note);
        QVERIFY(note->text().contains(QStringLiteral("Server, ApiKey")));
        QVERIFY(note->text().contains(theApp.m_strUserAppIni));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("GEOFENCE"));
        QCOMPARE(dlg.m_lstZones->horizontalHeaderItem(0)->text(), QStringLiteral("No."));
        QCOMPARE(dlg.m_lstZones->horizontalHeaderItem(1)->text(), QStringLiteral("Title"));
        QVERIFY(!dlg.m_btnSave->isVisible());
        QVERIFY(!dlg.m_btnSave->isEnabled());
        QCOMPARE(dlg.m_btnGo->text(), QStringLiteral("Go"));
        QCOMPARE(dlg.m_edtAddress->m_nFilterMode, 0);
        // The map never reports ready: the list stays empty and Add asks for a title.
        QCOMPARE(dlg.m_lstZones->rowCount(), 0);
        Click(dlg.m_btnAdd);
        QCOMPARE(m_boxes, QStringList{"Geofence: Please enter a title"});
    });
    QCOMPARE(m_page->ZoneTitles.size(), 2);
}

void TestMapDialog::zoneListAndDelete()
{
    m_fx.Load(ZoneFile(5));
    RunMapDialog([&](CDlgSetEventGeofencing& dlg) {
        dlg.DrawAllZones();  // what "Initialized" runs
        QCOMPARE(Column(dlg.m_lstZones, 0), (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(Column(dlg.m_lstZones, 1), (QStringList{"Z1", "Z2", "Z3", "Z4", "Z5"}));
        QCOMPARE(dlg.m_edtTitle->text(), QStringLiteral("Geofence"));
        QCOMPARE(dlg.m_edtTitle->maxLength(), 10);
        QVERIFY(dlg.m_btnAdd->isEnabled());
        CheckRow(dlg.m_lstZones, 1);
        CheckRow(dlg.m_lstZones, 3);
        Click(dlg.m_btnDelete);
        QCOMPARE(Column(dlg.m_lstZones, 0), (QStringList{"1", "2", "3"}));
        QCOMPARE(Column(dlg.m_lstZones, 1), (QStringList{"Z1", "Z3", "Z5"}));
        // Nothing checked: Delete changes nothing.
        Click(dlg.m_btnDelete);
        QCOMPARE(dlg.m_lstZones->rowCount(), 3);
    });
    QCOMPARE(m_page->ZoneTitles, (QStringList{"Z1", "Z3", "Z5"}));
    QCOMPARE(m_fx.SavedValue("GEOFENCE", "GEO_01_TITLE"), QByteArray("Z3"));
    QCOMPARE(m_fx.SavedValue("GEOFENCE", "GEO_02_ZONE"), QByteArray("3604.00000,12700.00000,3604.00000,12730.00000,"
                                                                      "3630.00000,12715.00000"));
    QVERIFY(m_fx.SavedValue("GEOFENCE", "GEO_03_TITLE").isNull());
}

void TestMapDialog::twentyZoneLimit()
{
    m_fx.Load(ZoneFile(20));
    RunMapDialog([&](CDlgSetEventGeofencing& dlg) {
        dlg.DrawAllZones();
        QCOMPARE(dlg.m_lstZones->rowCount(), 20);
        QVERIFY(!dlg.m_btnAdd->isEnabled());
        // A zone arriving all the same (an answer to an earlier Add) is not taken.
        dlg.m_browser->m_bAwaitingZone = true;
        dlg.m_browser->OnWebMessageReceived(QStringLiteral("geofence,1,2,3,4,5,6"));
        QCOMPARE(dlg.ZoneCount(), 20);
        CheckRow(dlg.m_lstZones, 19);
        Click(dlg.m_btnDelete);
        QCOMPARE(dlg.m_lstZones->rowCount(), 19);
        QVERIFY(dlg.m_btnAdd->isEnabled());
    });
    QCOMPARE(m_page->ZoneTitles.size(), 19);
}

void TestMapDialog::pageMessagesAreChecked_data()
{
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("zone");  // the new zone's point text; empty: no zone
    // clang-format off
    QTest::newRow("three points") << true << "geofence,36.108259,127.77707,41.57811,-87.6298,1.5,-0.5" << "3606.49561,12746.62402,4134.68652,-8737.78809,130.00000,-30.00000";
    QTest::newRow("script number forms") << true << "geofence,1e-7,0.5,-0,-180,90,180" << "0.00001,30.00000,0.00000,-18000.00000,9000.00000,18000.00000";
    QTest::newRow("not asked for") << false << "geofence,1.5,2.5,3.5,4.5,5.5,6.5" << "";
    QTest::newRow("two points") << true << "geofence,1.5,2.5,3.5,4.5" << "";
    QTest::newRow("odd number of values") << true << "geofence,1.5,2.5,3.5,4.5,5.5,6.5,7.5" << "";
    QTest::newRow("not a number") << true << "geofence,1.5,2.5,3.5,x,5.5,6.5" << "";
    QTest::newRow("infinite") << true << "geofence,1.5,2.5,3.5,Infinity,5.5,6.5" << "";
    QTest::newRow("latitude out of range") << true << "geofence,91,2.5,3.5,4.5,5.5,6.5" << "";
    QTest::newRow("longitude out of range") << true << "geofence,1.5,180.5,3.5,4.5,5.5,6.5" << "";
    QTest::newRow("empty item") << true << "geofence,1.5,2.5,,3.5,4.5,5.5,6.5" << "";
    QTest::newRow("other word") << true << "geofences,1.5,2.5,3.5,4.5,5.5,6.5" << "";
    // clang-format on
    QString many = QStringLiteral("geofence");
    for (int i = 0; i < 21; ++i)
        many += QStringLiteral(",1.5,2.5");
    // clang-format off
    QTest::newRow("21 points") << true << many << "";
    // clang-format on
}

void TestMapDialog::pageMessagesAreChecked()
{
    QFETCH(bool, asked);
    QFETCH(QString, message);
    QFETCH(QString, zone);
    RunMapDialog([&](CDlgSetEventGeofencing& dlg) {
        dlg.DrawAllZones();
        dlg.m_edtTitle->setText(QStringLiteral("New"));
        if (asked)
            Click(dlg.m_btnAdd);
        dlg.m_browser->OnWebMessageReceived(message);
        QCOMPARE(dlg.ZoneCount(), zone.isEmpty() ? 0 : 1);
        QCOMPARE(dlg.m_lstZones->rowCount(), dlg.ZoneCount());
        // One answer per Add: the same message again adds nothing.
        dlg.m_browser->OnWebMessageReceived(message);
        QCOMPARE(dlg.ZoneCount(), zone.isEmpty() ? 0 : 1);
    });
    QCOMPARE(m_page->ZonePoints, zone.isEmpty() ? QStringList() : QStringList{zone});
    if (!zone.isEmpty())
        QCOMPARE(m_page->ZoneTitles, QStringList{"New"});
}

void TestMapDialog::titleWithCommaRefused()
{
    RunMapDialog([&](CDlgSetEventGeofencing& dlg) {
        TypeInto(dlg.m_edtTitle, QStringLiteral("A,B"));
        Click(dlg.m_btnAdd);
        QVERIFY(!dlg.m_browser->m_bAwaitingZone);
        QCOMPARE(m_boxes, QStringList{"Geofence: A title cannot contain a comma."});
        TypeInto(dlg.m_edtTitle, QStringLiteral("0123456789ABC"));
        QCOMPARE(dlg.m_edtTitle->text(), QStringLiteral("0123456789"));
    });
}

void TestMapDialog::endToEndWithTheFakeMap()
{
    UseFakeMap();
    m_fx.Load("[GEOFENCE]\r\nGEO_00_TITLE=Depot\r\nGEO_00_ZONE=3606.49561,12746.62402,3620.00000,12750.00000,"
              "3610.00000,12800.00000\r\nGEO_04_TITLE=Q\"uo\\te\r\nGEO_04_ZONE=3700.00000,12700.00000,3710.00000,"
              "12710.00000,3700.00000,12720.00000\r\n");
    RunMapDialog([&](CDlgSetEventGeofencing& dlg) {
        QVERIFY(dlg.m_browser->HasBrowser());
        QVERIFY(WaitInitialized(dlg));
        QCOMPARE(m_server->m_targets.value(0), QByteArray("/maps/api/js?v=3&&callback=kvMap.start&key=TESTKEY"));
        // The stored zones are drawn numbered from 1 and listed.
        QTRY_COMPARE(Js(dlg, "kvMap.GeofenceArray.map(z => z.label + ':' + z.title).join('|')").toString(),
                     QStringLiteral("1:Depot|2:Q\"uo\\te"));
        QCOMPARE(Column(dlg.m_lstZones, 1), (QStringList{"Depot", "Q\"uo\\te"}));
        QCOMPARE(Js(dlg, "kvMap.GeofenceArray[0].polygon.getPath().getArray().map(p => p.lat() + ',' + p.lng())"
                         ".join(' ')")
                     .toString(),
                 QStringLiteral("36.10826,127.77707 36.33333,127.83333 36.16667,128"));
        QCOMPARE(Js(dlg, "kvMap.GeofenceArray[0].note").toString(), QStringLiteral("KESTRIO\nTrigger"));

        // Two points and Add: nothing.
        Js(dlg, MapClick(36.5, 127.0));
        Js(dlg, MapClick(36.5, 127.5));
        TypeInto(dlg.m_edtTitle, QStringLiteral("Yard"));
        Click(dlg.m_btnAdd);
        QTest::qWait(300);
        QCOMPARE(dlg.ZoneCount(), 2);

        // A third point and Add: the zone is added, listed, drawn, and the drawn points are gone.
        Js(dlg, MapClick(36.0, 127.25));
        Click(dlg.m_btnAdd);
        QTRY_COMPARE(dlg.ZoneCount(), 3);
        QCOMPARE(Column(dlg.m_lstZones, 0), (QStringList{"1", "2", "3"}));
        QCOMPARE(Column(dlg.m_lstZones, 1), (QStringList{"Depot", "Q\"uo\\te", "Yard"}));
        QCOMPARE(dlg.m_edtTitle->text(), QStringLiteral("Geofence"));
        QTRY_COMPARE(Js(dlg, "kvMap.GeofenceArray.length").toInt(), 3);
        QCOMPARE(Js(dlg, "kvMap.GeofenceArray[2].label + ':' + kvMap.GeofenceArray[2].title").toString(),
                 QStringLiteral("3:Yard"));
        QCOMPARE(Js(dlg, "kvMap.markers.length + kvMap.path.getLength()").toInt(), 0);

        // Delete the first: the rest is drawn again, numbered from 1.
        CheckRow(dlg.m_lstZones, 0);
        Click(dlg.m_btnDelete);
        QTRY_COMPARE(Js(dlg, "kvMap.GeofenceArray.map(z => z.label + ':' + z.title).join('|')").toString(),
                     QStringLiteral("1:Q\"uo\\te|2:Yard"));
        QCOMPARE(Js(dlg, "fakeMaps.polygons.filter(p => p.getMap() && p !== kvMap.polygon).length").toInt(), 2);

        // Double-click on a row centres the map on the zone's first point.
        emit dlg.m_lstZones->cellDoubleClicked(1, 1);
        QTRY_COMPARE(Js(dlg, "kvMap.map.getCenter().lat() + ',' + kvMap.map.getCenter().lng() + ',' + "
                             "kvMap.map.getZoom()")
                         .toString(),
                     QStringLiteral("36.5,127,15"));

        const QByteArray shots = qgetenv("VARNEL_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            Js(dlg, "kvMap.map.setCenter(new google.maps.LatLng(36.6, 127.3)); kvMap.map.setZoom(8);");
            for (double lat : {36.2, 36.9, 36.4})
                Js(dlg, MapClick(lat, lat == 36.9 ? 127.4 : (lat == 36.2 ? 126.8 : 127.9)));
            QTest::qWait(1500);
            dlg.screen()->grabWindow(dlg.winId()).save(QString::fromLocal8Bit(shots) + "/map_dialog.png");
        }
    });
    QCOMPARE(m_page->ZoneTitles, (QStringList{"Q\"uo\\te", "Yard"}));
    QCOMPARE(m_fx.SavedValue("GEOFENCE", "GEO_01_TITLE"), QByteArray("Yard"));
    QCOMPARE(m_fx.SavedValue("GEOFENCE", "GEO_01_ZONE"),
             CVarnelApp::FormatString("%.5f,%.5f,%.5f,%.5f,%.5f,%.5f", DegreesToDdmm(36.5), DegreesToDdmm(127.0),
                                      DegreesToDdmm(36.5), DegreesToDdmm(127.5), DegreesToDdmm(36.0),
                                      DegreesToDdmm(127.25))
                 .toLatin1());
}

void TestMapDialog::addressSearch()
{
    UseFakeMap();
    RunMapDialog([&](CDlgSetEventGeofencing& dlg) {
        QVERIFY(WaitInitialized(dlg));
        m_server->m_geocode.body = "{\"results\":[{\"geometry\":{\"location\":{\"lat\":41.8781136,\"lng\":-87.6297982}}}]}";
        TypeInto(dlg.m_edtAddress, QStringLiteral("A&B #1"));
        Click(dlg.m_btnGo);
        QTRY_COMPARE(Js(dlg, "kvMap.map.getCenter().lat() + ',' + kvMap.map.getCenter().lng() + ',' + "
                             "kvMap.map.getZoom()")
                         .toString(),
                     QStringLiteral("41.87811,-87.6298,15"));
        QVERIFY(m_server->m_targets.contains("/maps/api/geocode/json?address=A%26B%20%231&language=en&key=TESTKEY"));
        QVERIFY(dlg.m_btnGo->isEnabled());

        // Enter in the address edit asks the same way; nothing found gives the Part's box.
        m_server->m_geocode.body = "{\"results\":[],\"status\":\"ZERO_RESULTS\"}";
        QTest::keyClick(dlg.m_edtAddress, Qt::Key_Return);
        QTRY_COMPARE(m_boxes, QStringList{"Geofence: No results found for location search request."});
        QVERIFY(dlg.isVisible());

        // No answer: Go waits, the dialog stays usable, then the failure is said as such.
        m_boxes.clear();
        m_server->m_geocode.silent = true;
        dlg.m_geocoder->m_nTimeoutMs = 400;
        Click(dlg.m_btnGo);
        QVERIFY(!dlg.m_btnGo->isEnabled());
        Click(dlg.m_btnGo);  // disabled: no second request
        TypeInto(dlg.m_edtTitle, QStringLiteral("Busy"));
        QCOMPARE(dlg.m_edtTitle->text(), QStringLiteral("Busy"));
        QTRY_VERIFY(dlg.m_btnGo->isEnabled());
        QCOMPARE(m_boxes, QStringList{"Geofence: The map service could not be reached (no answer within 1 s)."});
        QVERIFY(!m_boxes.join(' ').contains(QLatin1String(kKey)));
    });
}

void TestMapDialog::numbersInScriptsUnderCommaLocale()
{
    UseFakeMap();
    m_fx.Load("[GEOFENCE]\r\nGEO_00_TITLE=Depot\r\nGEO_00_ZONE=3606.49561,12746.62402,3620.00000,12750.00000,"
              "3610.00000,12800.00000\r\n");
    const bool installed = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    RunMapDialog([&](CDlgSetEventGeofencing& dlg) {
        QVERIFY(WaitInitialized(dlg));
        QTRY_COMPARE(Js(dlg, "kvMap.GeofenceArray.length").toInt(), 1);
        QCOMPARE(Js(dlg, "kvMap.GeofenceArray[0].polygon.getPath().getAt(0).lat()").toDouble(), 36.10826);
        emit dlg.m_lstZones->cellDoubleClicked(0, 0);
        QTRY_COMPARE(Js(dlg, "String(kvMap.map.getCenter().lng())").toString(), QStringLiteral("127.77707"));
        dlg.m_edtTitle->setText(QStringLiteral("Neu"));
        Click(dlg.m_btnAdd);
        dlg.m_browser->OnWebMessageReceived(QStringLiteral("geofence,48.1371,11.5754,48.2,11.6,48.1,11.7"));
        QCOMPARE(m_page->ZonePoints.value(1), QStringLiteral("4808.22607,1134.52405,4812.00000,1136.00000,"
                                                             "4806.00000,1142.00000"));
    });
    std::setlocale(LC_ALL, "C.UTF-8");
    QLocale::setDefault(QLocale::c());
    if (!installed)
        QSKIP("locale de_DE.UTF-8 is not installed (scripts/install-deps.sh generates it)");
}

QTEST_MAIN(TestMapDialog)
#include "tst_mapdialog.moc"
