// The map dialog opened by the geofence page's "Zone Selection" in the real main window: the zone list
// (numbering, 20-zone limit, Add and Delete), the checks on the page's messages, the missing map settings,
// a map service that cannot be reached (said at once when the map script fails to load), Add and Delete
// saying why while no map is shown, and, with the fake map API on a local server, the whole road from
// "Initialized" to a zone added from points clicked on the map, address search, and numbers in script calls
// under a comma-decimal locale.

#include "CommaLocale.h"
#include "FakeMapServer.h"

#include "pages/PageFixture.h"

#include "app/KvEdit.h"
#include "map/DlgSetEventGeofencing.h"
#include "map/Geocoder.h"
#include "map/GeofenceZone.h"
#include "map/KvWebView2.h"
#include "pages/event/DlgSetEventGeofence.h"
#include "platform/ProfileFile.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cmath>
#include <functional>
#include <limits>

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
        file += "GEO_" + n + "_TITLE=Z" + QByteArray::number(i + 1) + "\r\nGEO_" + n + "_ZONE=" + lat + ",12700.00000,"
                + lat + ",12730.00000,3630.00000,12715.00000\r\n";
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
    void unreachableServiceShownInPlaceOfTheMap_data();
    void unreachableServiceShownInPlaceOfTheMap();
    void addAndDeleteSayWhyWithoutAMap_data();
    void addAndDeleteSayWhyWithoutAMap();
    void closeButtonSizesToItsText_data();
    void closeButtonSizesToItsText();
    void zoneListAndDelete();
    void twentyZoneLimit();
    void zoneNumbersShownWhole();
    void conversionsOutsideTheRange_data();
    void conversionsOutsideTheRange();
    void invalidZonePointsLeftOut();
    void pageMessagesAreChecked_data();
    void pageMessagesAreChecked();
    void titleWithCommaRefused();
    void unansweredAddEndsWithTheNextPress_data();
    void unansweredAddEndsWithTheNextPress();
    void titleComesBackAsListed_data();
    void titleComesBackAsListed();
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
    // The page's report that the map exists, as the page sends it once it has made the map.
    static void MapStarted(CDlgSetEventGeofencing& dlg)
    {
        dlg.m_browser->OnWebMessageReceived(QStringLiteral("Initialized"));
    }
    static QVariant Js(CDlgSetEventGeofencing& dlg, const QString& script)
    {
        return Eval(dlg.m_browser->m_page, script);
    }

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
    platform::ProfileWriteString(QStringLiteral("MAP"), QStringLiteral("Server"), m_server->Base(),
                                 theApp.m_strUserAppIni);
    platform::ProfileWriteString(QStringLiteral("MAP"), QStringLiteral("ApiKey"), QString::fromLatin1(kKey),
                                 theApp.m_strUserAppIni);
}

void TestMapDialog::RunMapDialog(const std::function<void(CDlgSetEventGeofencing&)>& steps)
{
    bool ran = false;
    bool registered = false;
    theApp.m_strExeFolder = QStringLiteral(VARNEL_MODULE_DIR);  // where Zone Selection finds the map module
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
    QSignalSpy messages(dlg.m_browser, &CKvWebView2::webMessage);
    return WaitForMessage(messages, QStringLiteral("Initialized"), 30000);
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
        // The map never reports ready: the list stays empty.
        QCOMPARE(dlg.m_lstZones->rowCount(), 0);
    });
    QCOMPARE(m_page->ZoneTitles.size(), 2);
}

void TestMapDialog::unreachableServiceShownInPlaceOfTheMap_data()
{
    QTest::addColumn<QString>("server");  // "refused": nothing listens; "error": an error status; "silent": no
                                          // answer; "empty": an answer without the map
    QTest::addColumn<int>("timeoutMs");   // the time the map has to start
    // A map script that cannot be loaded is known at once: no waiting for the time to pass.
    // clang-format off
    QTest::newRow("connection refused") << "refused" << 600000;
    QTest::newRow("error status") << "error" << 600000;
    QTest::newRow("no answer") << "silent" << 300;
    QTest::newRow("answer without the map") << "empty" << 300;
    // clang-format on
}

void TestMapDialog::unreachableServiceShownInPlaceOfTheMap()
{
    // A server that is set but does not start the map: once the map script has failed to load, or the time
    // allowed has passed, the map's place says the service could not be reached, naming the server but never
    // the key. A map that starts after all takes its place back.
    QFETCH(QString, server);
    QFETCH(int, timeoutMs);
    UseFakeMap();
    const QString base = m_server->Base();
    if (server == QLatin1String("refused"))
        m_server->Close();
    else if (server == QLatin1String("error"))
        m_server->m_scriptAnswer = LocalHttpServer::Answer{500, "text/plain", "failure", false};
    else
        m_server->m_scriptAnswer = LocalHttpServer::Answer{200, "text/javascript", "", server == "silent"};
    m_fx.Load(ZoneFile(1));
    RunMapDialog([&](CDlgSetEventGeofencing& dlg) {
        QCOMPARE(dlg.m_browser->m_nStartTimeoutMs, 15000);
        dlg.m_browser->m_nStartTimeoutMs = timeoutMs;
        QVERIFY(dlg.m_browser->HasBrowser());
        QTRY_VERIFY_WITH_TIMEOUT(dlg.findChild<QLabel*>(QStringLiteral("mapUnreachable")), 30000);
        const QLabel* note = dlg.findChild<QLabel*>(QStringLiteral("mapUnreachable"));
        QTRY_VERIFY(note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("The map service %1 could not be reached.").arg(base));
        QVERIFY(!note->text().contains(QLatin1String(kKey)));
        QVERIFY(!dlg.m_browser->m_view->isVisible());
        QCOMPARE(dlg.m_lstZones->rowCount(), 0);

        if (server == QLatin1String("refused") || server == QLatin1String("error"))
            return;
        Js(dlg, QString::fromUtf8(m_server->m_script) + QStringLiteral("\nkvMap.start();"));
        QTRY_VERIFY(dlg.m_browser->m_view->isVisible());
        QVERIFY(!note->isVisible());
        QCOMPARE(dlg.m_lstZones->rowCount(), 1);
    });
}

void TestMapDialog::addAndDeleteSayWhyWithoutAMap_data()
{
    QTest::addColumn<QString>("server");  // "none": no map settings; "refused": nothing listens; "silent": no
                                          // answer yet
    QTest::addColumn<QString>("reason");  // what the box says after its first line; %1: the server
    // clang-format off
    QTest::newRow("no map settings") << "none" << "";
    QTest::newRow("service not reached") << "refused" << "The map service %1 could not be reached.";
    QTest::newRow("still loading") << "silent" << "The map is still loading.";
    // clang-format on
}

// While no map is shown, Add and Delete do nothing, and say why: the map is missing, as its place says, or
// still loading. With the map shown again, they work.
void TestMapDialog::addAndDeleteSayWhyWithoutAMap()
{
    QFETCH(QString, server);
    QFETCH(QString, reason);
    if (server != QLatin1String("none")) {
        UseFakeMap();
        reason = reason.arg(m_server->Base());
        if (server == QLatin1String("refused"))
            m_server->Close();
        else
            m_server->m_scriptAnswer = LocalHttpServer::Answer{200, "text/javascript", "", true};
    }
    m_fx.Load(ZoneFile(2));
    RunMapDialog([&](CDlgSetEventGeofencing& dlg) {
        dlg.m_browser->m_nStartTimeoutMs = 600000;
        if (server == QLatin1String("none"))
            reason = dlg.findChild<QLabel*>(QStringLiteral("mapProblem"))->text();
        if (server == QLatin1String("refused"))
            QTRY_VERIFY_WITH_TIMEOUT(dlg.findChild<QLabel*>(QStringLiteral("mapUnreachable")), 30000);
        if (server == QLatin1String("silent"))
            QTRY_VERIFY(!m_server->m_targets.isEmpty());  // the map script is asked for and not answered
        const QString box = QStringLiteral("Geofence: No map is shown, so no zone can be added or deleted.\n") + reason;
        Click(dlg.m_btnAdd);
        QCOMPARE(m_boxes, QStringList{box});
        TypeInto(dlg.m_edtTitle, QStringLiteral("Yard"));
        Click(dlg.m_btnAdd);
        QVERIFY(!dlg.m_browser->m_bAwaitingZone);
        Click(dlg.m_btnDelete);
        QCOMPARE(m_boxes, (QStringList{box, box, box}));
        QCOMPARE(dlg.ZoneCount(), 2);

        MapStarted(dlg);
        m_boxes.clear();
        CheckRow(dlg.m_lstZones, 0);
        Click(dlg.m_btnDelete);
        QCOMPARE(dlg.ZoneCount(), 1);
        Click(dlg.m_btnAdd);
        QVERIFY(dlg.m_browser->m_bAwaitingZone);
        QCOMPARE(m_boxes, QStringList());
    });
    QCOMPARE(m_page->ZoneTitles, QStringList{"Z2"});
}

void TestMapDialog::closeButtonSizesToItsText_data()
{
    QTest::addColumn<QByteArray>("close");  // the language file's text of Close
    // clang-format off
    QTest::newRow("short") << QByteArray("Close");
    QTest::newRow("wider than the list") << QByteArray("Fermer la carte et revenir aux r\xc3\xa9glages");
    // clang-format on
}

// Close is as wide as the zone list, and wider where its text needs it.
void TestMapDialog::closeButtonSizesToItsText()
{
    QFETCH(QByteArray, close);
    m_page = &m_fx.Restart(0, "[ETC]\r\nCLOSE=" + close + "\r\n")->m_pageEvent.m_pageGeofence;
    RunMapDialog([&](CDlgSetEventGeofencing& dlg) {
        QCOMPARE(dlg.m_btnClose->text(), QString::fromUtf8(close));
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.m_btnClose->width() >= dlg.m_lstZones->width());
        QVERIFY2(
            dlg.m_btnClose->width() >= dlg.m_btnClose->sizeHint().width(),
            qPrintable(QStringLiteral("%1 < %2").arg(dlg.m_btnClose->width()).arg(dlg.m_btnClose->sizeHint().width())));
    });
}

void TestMapDialog::zoneListAndDelete()
{
    m_fx.Load(ZoneFile(5));
    RunMapDialog([&](CDlgSetEventGeofencing& dlg) {
        MapStarted(dlg);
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
        MapStarted(dlg);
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

void TestMapDialog::zoneNumbersShownWhole()
{
    // Every number in the "No." column, beside its check box, fits the room the style gives its text: none
    // is cut to "...".
    m_fx.Load(ZoneFile(20));
    RunMapDialog([&](CDlgSetEventGeofencing& dlg) {
        MapStarted(dlg);
        QTableWidget* list = dlg.m_lstZones;
        QStyle* style = list->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        for (int row = 0; row < list->rowCount(); ++row) {
            const QTableWidgetItem* item = list->item(row, 0);
            QStyleOptionViewItem option;
            option.initFrom(list->viewport());
            option.font = list->font();
            option.fontMetrics = QFontMetrics(option.font);
            option.rect = list->visualItemRect(item);
            option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
            option.checkState = item->checkState();
            option.text = item->text();
            option.displayAlignment = Qt::Alignment(item->textAlignment());
            const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, list);
            QVERIFY2(option.fontMetrics.horizontalAdvance(item->text()) <= text.width() - 2 * margin,
                     qPrintable(item->text()));
        }
        QCOMPARE(list->item(19, 0)->text(), QStringLiteral("20"));
        QVERIFY(list->columnWidth(0) >= 40);
    });
}

void TestMapDialog::conversionsOutsideTheRange_data()
{
    QTest::addColumn<double>("value");
    const double inf = std::numeric_limits<double>::infinity();
    // clang-format off
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinite") << inf;
    QTest::newRow("minus infinite") << -inf;
    QTest::newRow("largest double") << std::numeric_limits<double>::max();
    QTest::newRow("beyond the whole numbers") << 5e11;
    QTest::newRow("beyond, negative") << -1e300;
    // clang-format on
}

void TestMapDialog::conversionsOutsideTheRange()
{
    // A number no zone can hold converts to "not a number" both ways, never through an undefined cast.
    QFETCH(double, value);
    QVERIFY(std::isnan(DdmmToDegrees(value)));
    QVERIFY(std::isnan(DegreesToDdmm(value)));
}

void TestMapDialog::invalidZonePointsLeftOut()
{
    // Zone texts from a file with numbers that are no coordinates: those points are left out of the drawn
    // zone, a zone whose first point is one of them centres nothing, and the file's texts are kept.
    UseFakeMap();
    const QByteArray bad = "3600.00000,12700.00000,nan,12700.00000,3605.00000,inf,500000000000,12700.00000,"
                           "1e10,12700.00000,-1e300,12700.00000,3610.00000,12710.00000,x,12700.00000,"
                           "9100.00000,12700.00000,3600.00000,18100.00000,3620.00000,12730.00000";
    m_fx.Load("[GEOFENCE]\r\nGEO_00_TITLE=Bad\r\nGEO_00_ZONE=" + bad
              + "\r\nGEO_01_TITLE=NaN first\r\nGEO_01_ZONE=nan,nan,3600.00000,12700.00000,3610.00000,12710.00000\r\n");
    RunMapDialog([&](CDlgSetEventGeofencing& dlg) {
        QVERIFY(WaitInitialized(dlg));
        QTRY_COMPARE(Js(dlg, "kvMap.GeofenceArray.length").toInt(), 2);
        QCOMPARE(Js(dlg, "kvMap.GeofenceArray[0].polygon.getPath().getArray().map(p => p.lat() + ',' + p.lng())"
                         ".join(' ')")
                     .toString(),
                 QStringLiteral("36,127 36.16667,127.16667 36.33333,127.5"));
        QCOMPARE(Js(dlg, "kvMap.GeofenceArray[1].polygon.getPath().getLength()").toInt(), 2);
        emit dlg.m_lstZones->cellDoubleClicked(1, 1);
        emit dlg.m_lstZones->cellDoubleClicked(0, 1);
        QTRY_COMPARE(Js(dlg, "kvMap.map.getZoom()").toInt(), 15);
        QCOMPARE(Js(dlg, "kvMap.map.getCenter().lat() + ',' + kvMap.map.getCenter().lng()").toString(),
                 QStringLiteral("36,127"));
    });
    QCOMPARE(m_fx.SavedValue("GEOFENCE", "GEO_00_ZONE"), bad);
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
    // The size of a zone's message is bounded by 128 characters of text per point: the longest is taken
    // whole, one character more is refused unread, and so is a message of megabytes.
    const QString digits = QStringLiteral("1.5") + QString(60, QLatin1Char('0'));
    QString longest = QStringLiteral("geofence");
    for (int i = 0; i < 20; ++i)
        longest += QLatin1Char(',') + digits + QLatin1Char(',') + digits;
    QString longestZone;
    for (int i = 0; i < 20; ++i)
        longestZone += QStringLiteral("130.00000,130.00000,");
    longestZone.chop(1);
    const QString longPoint =
        QStringLiteral("geofence,1.5") + QString(3000, QLatin1Char('0')) + QStringLiteral(",2.5,3.5,4.5,5.5,6.5");
    // clang-format off
    QTest::newRow("21 points") << true << many << "";
    QTest::newRow("longest message") << true << longest << longestZone;
    QTest::newRow("one character more") << true << QString(longest).insert(10, QLatin1Char('0')) << "";
    QTest::newRow("three points, one long number") << true << longPoint << "";
    QTest::newRow("megabytes") << true << QStringLiteral("geofence") + QStringLiteral(",1.5,2.5").repeated(200000) << "";
    QTest::newRow("megabytes, not asked for") << false << QStringLiteral("geofence") + QStringLiteral(",1.5,2.5").repeated(200000) << "";
    // clang-format on
}

void TestMapDialog::pageMessagesAreChecked()
{
    QFETCH(bool, asked);
    QFETCH(QString, message);
    QFETCH(QString, zone);
    RunMapDialog([&](CDlgSetEventGeofencing& dlg) {
        MapStarted(dlg);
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
        MapStarted(dlg);
        TypeInto(dlg.m_edtTitle, QStringLiteral("A,B"));
        Click(dlg.m_btnAdd);
        QVERIFY(!dlg.m_browser->m_bAwaitingZone);
        QCOMPARE(m_boxes, QStringList{"Geofence: A title cannot contain a comma."});
        TypeInto(dlg.m_edtTitle, QStringLiteral("0123456789ABC"));
        QCOMPARE(dlg.m_edtTitle->text(), QStringLiteral("0123456789"));
    });
}

void TestMapDialog::unansweredAddEndsWithTheNextPress_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("zones");  // zones after a zone message arrives unasked
    // clang-format off
    QTest::newRow("key in the title") << "title" << 1;
    QTest::newRow("key in the address") << "address" << 1;
    QTest::newRow("Delete clicked") << "delete" << 1;
    QTest::newRow("Go clicked") << "go" << 1;
    QTest::newRow("row double-clicked") << "row" << 1;
    QTest::newRow("click on the map") << "map" << 1;
    QTest::newRow("Add clicked again") << "add" << 2;
    // clang-format on
}

void TestMapDialog::unansweredAddEndsWithTheNextPress()
{
    // Add with two points drawn: the page sends nothing back. The user's next press ends the wait, so a
    // zone message coming later is not stored under the title; a new Add waits anew.
    QFETCH(QString, action);
    QFETCH(int, zones);
    UseFakeMap();
    m_fx.Load(ZoneFile(1));
    RunMapDialog([&](CDlgSetEventGeofencing& dlg) {
        QVERIFY(WaitInitialized(dlg));
        QTRY_COMPARE(dlg.m_lstZones->rowCount(), 1);
        Js(dlg, MapClick(36.5, 127.0));
        Js(dlg, MapClick(36.5, 127.5));
        TypeInto(dlg.m_edtTitle, QStringLiteral("Pending"));
        QTest::mouseClick(dlg.m_btnAdd, Qt::LeftButton);
        QVERIFY(dlg.m_browser->m_bAwaitingZone);
        Js(dlg, QStringLiteral("1"));  // the page has run getGeofenceArray
        QCOMPARE(dlg.ZoneCount(), 1);

        if (action == QLatin1String("title"))
            QTest::keyClick(dlg.m_edtTitle, Qt::Key_X);
        else if (action == QLatin1String("address"))
            QTest::keyClick(dlg.m_edtAddress, Qt::Key_A);
        else if (action == QLatin1String("delete"))
            QTest::mouseClick(dlg.m_btnDelete, Qt::LeftButton);
        else if (action == QLatin1String("go"))
            QTest::mouseClick(dlg.m_btnGo, Qt::LeftButton);
        else if (action == QLatin1String("row"))
            QTest::mouseDClick(dlg.m_lstZones->viewport(), Qt::LeftButton, Qt::NoModifier,
                               dlg.m_lstZones->visualItemRect(dlg.m_lstZones->item(0, 1)).center());
        else if (action == QLatin1String("map"))
            QTest::mouseClick(dlg.m_browser->m_view->focusProxy(), Qt::LeftButton);
        else if (action == QLatin1String("add"))
            QTest::mouseClick(dlg.m_btnAdd, Qt::LeftButton);
        QTRY_VERIFY(dlg.m_btnGo->isEnabled());

        QSignalSpy spy(dlg.m_browser, &CKvWebView2::webMessage);
        Js(dlg, QStringLiteral("kvMap.post('geofence,1.5,2.5,3.5,4.5,5.5,6.5')"));
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(dlg.ZoneCount(), zones);
    });
    QCOMPARE(m_page->ZoneTitles.size(), zones);
    if (zones == 2)
        QCOMPARE(m_page->ZoneTitles.last(), QStringLiteral("Pending"));
}

// The settings file keeps no blanks around a title and no double quotes enclosing it: a title is stored as it
// reads back, so the list shows what the next open gives; one that would read back empty is refused.
void TestMapDialog::titleComesBackAsListed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");  // empty: refused
    // clang-format off
    QTest::newRow("plain") << "Yard" << "Yard";
    QTest::newRow("leading blank") << " Lead" << "Lead";
    QTest::newRow("blanks around") << "  Mid  " << "Mid";
    QTest::newRow("enclosed in quotes") << "\"Q\"" << "Q";
    QTest::newRow("quotes around blanks") << "\" Q \"" << "Q";
    QTest::newRow("quotes inside kept") << "A\"B\"C" << "A\"B\"C";
    QTest::newRow("one quote kept") << "\"Q" << "\"Q";
    QTest::newRow("blanks only") << "   " << "";
    QTest::newRow("quotes only") << "\"\"" << "";
    QTest::newRow("blanks in quotes") << "\"  \"" << "";
    QTest::newRow("leading U+FEFF kept") << QStringLiteral("\"\uFEFFHome\"") << QStringLiteral("\uFEFFHome");
    // clang-format on
}

void TestMapDialog::titleComesBackAsListed()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    RunMapDialog([&](CDlgSetEventGeofencing& dlg) {
        MapStarted(dlg);
        TypeInto(dlg.m_edtTitle, typed);
        QCOMPARE(dlg.m_edtTitle->text(), typed);
        Click(dlg.m_btnAdd);
        if (stored.isEmpty()) {
            QVERIFY(!dlg.m_browser->m_bAwaitingZone);
            QCOMPARE(m_boxes, QStringList{"Geofence: Please enter a title"});
            return;
        }
        QCOMPARE(m_boxes, QStringList());
        dlg.m_browser->OnWebMessageReceived(QStringLiteral("geofence,1.5,2.5,3.5,4.5,5.5,6.5"));
        QCOMPARE(Column(dlg.m_lstZones, 1), QStringList{stored});
    });
    QCOMPARE(m_page->ZoneTitles, stored.isEmpty() ? QStringList() : QStringList{stored});
    m_fx.SaveAndReopen();
    QCOMPARE(m_page->ZoneTitles, stored.isEmpty() ? QStringList() : QStringList{stored});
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
        // The map has started: its time to start no longer runs, so nothing takes its place.
        QVERIFY(dlg.m_browser->m_startTimer && !dlg.m_browser->m_startTimer->isActive());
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
        QSignalSpy messages(dlg.m_browser, &CKvWebView2::webMessage);
        Click(dlg.m_btnAdd);
        QCOMPARE(PostedSoFar(dlg.m_browser->m_page, messages), QStringList());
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

        QVERIFY(dlg.m_browser->m_view->isVisible());
        QVERIFY(!dlg.findChild<QLabel*>(QStringLiteral("mapUnreachable")));

        const QByteArray shots = qgetenv("VARNEL_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            Js(dlg, "kvMap.map.setCenter(new google.maps.LatLng(36.6, 127.3)); kvMap.map.setZoom(8);");
            for (double lat : {36.2, 36.9, 36.4})
                Js(dlg, MapClick(lat, lat == 36.9 ? 127.4 : (lat == 36.2 ? 126.8 : 127.9)));
            // The fake map draws on its next turn; two animation frames after that, the drawing is shown.
            Js(dlg, "window.drawn = false; setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(() => "
                    "{ drawn = true; })), 0)");
            QTRY_VERIFY(Js(dlg, "drawn").toBool());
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
        m_server->m_geocode.body =
            "{\"results\":[{\"geometry\":{\"location\":{\"lat\":41.8781136,\"lng\":-87.6297982}}}]}";
        TypeInto(dlg.m_edtAddress, QStringLiteral("A&B #1"));
        Click(dlg.m_btnGo);
        QTRY_COMPARE(Js(dlg, "kvMap.map.getCenter().lat() + ',' + kvMap.map.getCenter().lng() + ',' + "
                             "kvMap.map.getZoom()")
                         .toString(),
                     QStringLiteral("41.87811,-87.6298,15"));
        QVERIFY(m_server->m_targets.contains("/maps/api/geocode/json?address=A%26B%20%231&language=en&key=TESTKEY"));
        QVERIFY(dlg.m_btnGo->isEnabled());

        // Enter in the address edit asks the same way; nothing found gives the no-results box.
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
    COMMA_DECIMAL_LOCALE(german);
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
}

QTEST_MAIN(TestMapDialog)
#include "tst_mapdialog.moc"
