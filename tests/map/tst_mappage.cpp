// The map page's script and its browser host against the fake map API on a local server: start-up, the
// drawn points (20-point cap, right-click clear, where a fourth point goes), what getGeofenceArray posts,
// addGeofence with an escaped description, the page kept on itself, and the script-string escaping.

#include "FakeMapServer.h"

#include "app/VarnelApp.h"
#include "map/KvWebView2.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Passed to the host in init and expected back as the key parameter of the script request.
const char kKey[] = "TESTKEY";

}  // namespace

// Each test gets a fresh fake server, browser host and signal spy. init waits until the page posts
// "Initialized" and then empties the spy, so each test sees only the messages it causes.
class TestMapPage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void scriptString_data();
    void scriptString();
    void startsWithTheMapScriptAndReportsInitialized();
    void twentyPointCap();
    void rightClickClears();
    void markerRightClickAndDrag();
    void fourthPointGoesToTheShorterRing_data();
    void fourthPointGoesToTheShorterRing();
    void getGeofenceArrayNeedsThreePoints();
    void addGeofenceWithEscapedDescription();
    void removeAllAndGoto();
    void pageStaysOnItself();
    void noSettingsNoBrowser();

private:
    // Runs the script in the host's page and returns the script's value.
    QVariant Js(const QString& script) { return Eval(m_host->m_page, script); }
    // Texts of the webMessage signals caught so far.
    QStringList Messages() const { return MessageTexts(*m_messages); }

    // Created in init and deleted in cleanup in reverse order: the spy before the host it watches,
    // the host before the server its page loads from.
    FakeMapServer* m_server = nullptr;
    CKvWebView2* m_host = nullptr;
    QSignalSpy* m_messages = nullptr;
};

void TestMapPage::init()
{
    m_server = new FakeMapServer;
    QVERIFY(m_server->Listen());
    // An empty script means the fake map API would not be served, and nothing below could start.
    QVERIFY(!m_server->m_script.isEmpty());
    m_host = new CKvWebView2;
    m_messages = new QSignalSpy(m_host, &CKvWebView2::webMessage);
    m_host->resize(640, 480);
    // The server's base address and the key; the first request the server sees is checked in
    // startsWithTheMapScriptAndReportsInitialized.
    m_host->OnCreate(MapServiceSettings{m_server->Base(), QString::fromLatin1(kKey)});
    m_host->show();
    // Polls for up to 8 seconds while the page loads the script and its callback runs.
    QTRY_VERIFY_WITH_TIMEOUT(Messages().contains(QStringLiteral("Initialized")), 8000);
    m_messages->clear();
}

void TestMapPage::cleanup()
{
    delete m_messages;
    delete m_host;
    delete m_server;
}

// Each row pairs a text with the JavaScript string literal ScriptString must produce for it.
void TestMapPage::scriptString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");
    // clang-format off
    QTest::newRow("plain") << "Depot,1,#ff0000" << "\"Depot,1,#ff0000\"";
    // For example, a"b\c becomes "a\"b\\c": each quote and backslash gets a backslash in front.
    QTest::newRow("quote and backslash") << "a\"b\\c" << "\"a\\\"b\\\\c\"";
    QTest::newRow("line breaks") << "KESTRIO\nTrigger\r" << "\"KESTRIO\\nTrigger\\r\"";
    QTest::newRow("control and separators") << QString("x\x01y") + QChar(0x2028) << "\"x\\u0001y\\u2028\"";
    // The expected literal leaves the closing tag and the single quote as they are.
    QTest::newRow("closing script tag stays text") << "</script>'" << "\"</script>'\"";
    QTest::newRow("non-ASCII kept") << QString(QChar(0xD55C)) << QString("\"") + QChar(0xD55C) + "\"";
    // clang-format on
}

void TestMapPage::scriptString()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QCOMPARE(ScriptString(text), literal);
    // The page reads back exactly the text.
    QCOMPARE(Js(QStringLiteral("(%1)").arg(literal)).toString(), text);
}

void TestMapPage::startsWithTheMapScriptAndReportsInitialized()
{
    // The first request names kvMap.start as the callback, which builds the map.
    QCOMPARE(m_server->m_targets.value(0), QByteArray("/maps/api/js?v=3&&callback=kvMap.start&key=TESTKEY"));
    QCOMPARE(Js("fakeMaps.maps.length").toInt(), 1);
    // The page starts at zoom 7 on this center.
    QCOMPARE(Js("kvMap.map.getZoom()").toInt(), 7);
    QCOMPARE(Js("kvMap.map.getCenter().lat()").toDouble(), 36.108259);
    QCOMPARE(Js("kvMap.map.getCenter().lng()").toDouble(), 127.77707);
    // A round trip through JSON turns the options into a plain object that converts to a
    // QVariantMap.
    const QVariantMap options = Js("JSON.parse(JSON.stringify(kvMap.map.options))").toMap();
    QCOMPARE(options.value("panControl").toBool(), false);
    QCOMPARE(options.value("zoomControl").toBool(), true);
    QCOMPARE(options.value("zoomControlOptions").toMap().value("style").toInt(), 1);
    QCOMPARE(options.value("streetViewControl").toBool(), false);
    QCOMPARE(options.value("fullscreenControl").toBool(), false);
    QCOMPARE(options.value("mapTypeId").toString(), QStringLiteral("roadmap"));
    QCOMPARE(Js("kvMap.polygon.options.fillColor").toString(), QStringLiteral("#FF0000"));
    QCOMPARE(Js("kvMap.pointIcon.url + ' ' + kvMap.listIcon.anchor.x").toString(), QStringLiteral("point.png 6"));
    // The page's own icons load from the tool's resources.
    Js("window.icon = new Image(); icon.src = 'list.png'; true");
    // Polls until the image has loaded; 12x13 is the natural size expected of the list icon.
    QTRY_COMPARE(Js("icon.complete ? icon.naturalWidth + 'x' + icon.naturalHeight : ''").toString(),
                 QStringLiteral("12x13"));
    QCOMPARE(Js("document.title").toString(), QStringLiteral("Google Maps JavaScript API : Control Positioning"));
}

void TestMapPage::twentyPointCap()
{
    // 25 clicks at distinct points; only the first 20 become points.
    for (int i = 0; i < 25; ++i)
        Js(MapClick(36.0 + 0.01 * i, 127.0 + 0.013 * (i % 7)));
    QCOMPARE(Js("kvMap.path.getLength()").toInt(), 20);
    QCOMPARE(Js("kvMap.markers.length").toInt(), 20);
    // Clicks past the cap leave no extra marker attached to the map.
    QCOMPARE(Js("fakeMaps.markers.filter(m => m.getMap()).length").toInt(), 20);
    QCOMPARE(Js("kvMap.markers[0].options.draggable").toBool(), true);
    // Markers are titled from #1, so the twentieth, at index 19, is #20.
    QCOMPARE(Js("fakeMaps.markers[19].getTitle()").toString(), QStringLiteral("#20"));
}

void TestMapPage::rightClickClears()
{
    for (int i = 0; i < 5; ++i)
        Js(MapClick(36.0 + 0.1 * i, 127.0 + 0.1 * (i % 2)));
    // A right click on the map empties the path and takes every marker off the map; the next click
    // starts a new path of one point.
    Js("google.maps.event.trigger(kvMap.map, 'rightclick', {})");
    QCOMPARE(Js("kvMap.path.getLength()").toInt(), 0);
    QCOMPARE(Js("kvMap.markers.length").toInt(), 0);
    QCOMPARE(Js("fakeMaps.markers.filter(m => m.getMap()).length").toInt(), 0);
    Js(MapClick(36.0, 127.0));
    QCOMPARE(Js("kvMap.path.getLength()").toInt(), 1);
}

void TestMapPage::markerRightClickAndDrag()
{
    // Three clicks at (36,127), (37,127) and (38,128); a right click on the middle marker removes
    // latitude 37 and leaves 36 and 38.
    for (int i = 0; i < 3; ++i)
        Js(MapClick(36.0 + i, 127.0 + (i == 2 ? 1 : 0)));
    Js("google.maps.event.trigger(kvMap.markers[1], 'rightclick', {})");
    QCOMPARE(Js("kvMap.path.getArray().map(p => p.lat()).join(' ')").toString(), QStringLiteral("36 38"));
    // Moving marker 0 and firing dragend writes its new position into path point 0.
    Js("kvMap.markers[0].setPosition(new google.maps.LatLng(35.5, 126.5)); "
       "google.maps.event.trigger(kvMap.markers[0], 'dragend', {})");
    QCOMPARE(Js("kvMap.path.getAt(0).lat() + ',' + kvMap.path.getAt(0).lng()").toString(), QStringLiteral("35.5,126.5"));
}

void TestMapPage::fourthPointGoesToTheShorterRing_data()
{
    QTest::addColumn<QString>("clicks");  // four "lat lng" points in click order
    QTest::addColumn<QString>("order");   // latitudes,longitudes of the ring as drawn
    // The closest point is the last one: the new point goes to index 0, which closes the square.
    // clang-format off
    QTest::newRow("closest last, after it") << "0 0;0 1;1 1;1 0" << "1/0 0/0 0/1 1/1";
    // Two closest points at the same distance: the first wins, the new point goes after it.
    QTest::newRow("equal distances, after the first") << "0 0;0 2;2 2;0 1" << "0/0 0/1 0/2 2/2";
    // The new point (1,-0.2) is closest to (0,0), at about 1.02. Put before it, the ring measures
    // about 1.02+2+2+2.42=7.44; put after it, about 1.02+2.42+2+2.83=8.27. So it goes to index 0.
    QTest::newRow("before the closest") << "0 0;0 2;2 2;1 -0.2" << "1/-0.2 0/0 0/2 2/2";
    // The new point (9.8,10.8) is closest to (10,10), at about 0.82. Put after it, the ring
    // measures about 0.82+1.22+2+2.83=6.87; put before it, about 0.82+2+2+2.51=7.33. So it goes to
    // index 1.
    QTest::newRow("after the closest") << "10 10;10 12;12 12;9.8 10.8" << "10/10 9.8/10.8 10/12 12/12";
    // clang-format on
}

void TestMapPage::fourthPointGoesToTheShorterRing()
{
    QFETCH(QString, clicks);
    QFETCH(QString, order);
    for (const QString& point : clicks.split(QLatin1Char(';'))) {
        const QStringList ll = point.split(QLatin1Char(' '));
        // Each "lat lng" pair is split at its single space.
        Js(MapClick(ll[0].toDouble(), ll[1].toDouble()));
    }
    QCOMPARE(Js("kvMap.path.getArray().map(p => p.lat() + '/' + p.lng()).join(' ')").toString(), order);
    // The markers follow the same order as the path, so a fourth point reorders both.
    QCOMPARE(Js("kvMap.markers.map(m => m.getPosition().lat() + '/' + m.getPosition().lng()).join(' ')").toString(),
             order);
}

void TestMapPage::getGeofenceArrayNeedsThreePoints()
{
    Js(MapClick(36.5, 127.25));
    Js(MapClick(36.75, 127.5));
    m_host->CallPage("getGeofenceArray");
    // With two points the call posts no message at all.
    QCOMPARE(PostedSoFar(m_host->m_page, *m_messages), QStringList());
    m_messages->clear();

    Js(MapClick(36.25, 127.75));
    m_host->CallPage("getGeofenceArray");
    // With three points it posts "geofence" followed by every lat,lng pair in ring order.
    QTRY_COMPARE(Messages(), QStringList{"geofence,36.5,127.25,36.75,127.5,36.25,127.75"});
}

void TestMapPage::addGeofenceWithEscapedDescription()
{
    const QString title = QStringLiteral("Q\"u\\o'te");
    // The fields are title, label, colour, opacity in percent, description, then lat,lng pairs.
    // The marker sits on the first pair, the polygon gets all three pairs, and the trailing comma
    // adds no point; 20 becomes opacity 0.2.
    m_host->CallPage("addGeofence", title + QStringLiteral(",7,#ff0000,20,KESTRIO\nTrigger,36.10826,127.77707,"
                                                           "36.5,127.5,36.2,128.0,"));
    QCOMPARE(Js("kvMap.GeofenceArray.length").toInt(), 1);
    QCOMPARE(Js("kvMap.GeofenceArray[0].title").toString(), title);
    QCOMPARE(Js("kvMap.GeofenceArray[0].marker.getTitle()").toString(), title);
    QCOMPARE(Js("kvMap.GeofenceArray[0].note").toString(), QStringLiteral("KESTRIO\nTrigger"));
    QCOMPARE(Js("kvMap.GeofenceArray[0].label + ' ' + kvMap.GeofenceArray[0].colour").toString(),
             QStringLiteral("7 #ff0000"));
    QCOMPARE(Js("kvMap.GeofenceArray[0].polygon.options.fillOpacity").toDouble(), 0.2);
    QCOMPARE(Js("kvMap.GeofenceArray[0].polygon.options.strokeOpacity").toDouble(), 0.2);
    QCOMPARE(Js("kvMap.GeofenceArray[0].polygon.getPath().getLength()").toInt(), 3);
    QCOMPARE(Js("JSON.stringify(kvMap.GeofenceArray[0].marker.options.label)").toString(),
             QStringLiteral("{\"text\":\"7\",\"fontSize\":\"9px\"}"));
    QCOMPARE(Js("kvMap.GeofenceArray[0].marker.getPosition().lat()").toDouble(), 36.10826);
    // A click on the zone's marker hides its polygon, a second shows it.
    Js("google.maps.event.trigger(kvMap.GeofenceArray[0].marker, 'click', {})");
    QCOMPARE(Js("kvMap.GeofenceArray[0].polygon.getVisible()").toBool(), false);
    Js("google.maps.event.trigger(kvMap.GeofenceArray[0].marker, 'click', {})");
    QCOMPARE(Js("kvMap.GeofenceArray[0].polygon.getVisible()").toBool(), true);

    // Opacity 0 and an incomplete last pair.
    m_host->CallPage("addGeofence", QStringLiteral("B,2,#00ff00,0,n,1.5,2.5,3.5,4.5,5.5,6.5,7.5"));
    QCOMPARE(Js("kvMap.GeofenceArray[1].opacity").toDouble(), 0.0);
    QCOMPARE(Js("kvMap.GeofenceArray[1].polygon.getPath().getLength()").toInt(), 3);
}

void TestMapPage::removeAllAndGoto()
{
    m_host->CallPage("addGeofence", QStringLiteral("A,1,#ff0000,20,n,1,2,3,4,5,6,"));
    m_host->CallPage("addGeofence", QStringLiteral("B,2,#ff0000,20,n,1,2,3,4,5,6,"));
    QCOMPARE(Js("kvMap.GeofenceArray.length").toInt(), 2);
    m_host->CallPage("removeGeofenceAll");
    QCOMPARE(Js("kvMap.GeofenceArray.length").toInt(), 0);
    // Only the drawing polygon kvMap.polygon may remain attached to a map.
    QCOMPARE(Js("fakeMaps.polygons.filter(p => p.getMap() && p !== kvMap.polygon).length").toInt(), 0);

    // "%.5f" gives "41.87811,-87.62980"; the page centers there, reads the longitude back as
    // -87.6298, and sets zoom 15.
    m_host->CallPage("gotoAddress", CVarnelApp::FormatString("%.5f,%.5f", 41.87811, -87.6298));
    QCOMPARE(Js("kvMap.map.getCenter().lat() + ',' + kvMap.map.getCenter().lng() + ',' + kvMap.map.getZoom()")
                 .toString(),
             QStringLiteral("41.87811,-87.6298,15"));
}

void TestMapPage::pageStaysOnItself()
{
    const QUrl page = m_host->m_page->url();
    // A refused navigation ends as a stopped load of its address.
    QObject context;
    QList<QUrl> stopped;
    // The connection lives as long as context, so it ends with this test.
    connect(m_host->m_page, &QWebEnginePage::loadingChanged, &context, [&stopped](const QWebEngineLoadingInfo& load) {
        if (load.status() == QWebEngineLoadingInfo::LoadStoppedStatus)
            stopped << load.url();
    });
    const QUrl elsewhere(m_server->Base() + QStringLiteral("/elsewhere"));
    Js(QStringLiteral("location.href = '%1'").arg(elsewhere.toString()));
    // null means the popup was refused.
    QCOMPARE(Js("window.open('%1/popup') === null").toBool(), true);
    QTRY_COMPARE(stopped, QList<QUrl>{elsewhere});
    QCOMPARE(m_host->m_page->url(), page);
    // Neither address ever reached the server, so both were stopped before any request.
    QVERIFY(!m_server->m_targets.contains("/elsewhere"));
    QVERIFY(!m_server->m_targets.contains("/popup"));
    // The map object is still there, so the page was neither replaced nor reloaded.
    QCOMPARE(Js("typeof kvMap.map").toString(), QStringLiteral("object"));
}

void TestMapPage::noSettingsNoBrowser()
{
    CKvWebView2 host;
    // Empty settings create no browser; calls to the page are then skipped, and a label named
    // mapProblem is shown in its place.
    host.OnCreate(MapServiceSettings{});
    QVERIFY(!host.HasBrowser());
    QVERIFY(!host.findChild<QWebEngineView*>());
    host.CallPage("clearPath");  // skipped
    QVERIFY(host.findChild<QLabel*>(QStringLiteral("mapProblem")));
}

QTEST_MAIN(TestMapPage)
#include "tst_mappage.moc"
