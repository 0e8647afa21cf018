// The time the window is held by one message of the map page: the comma split on texts of 16 KB to 1.6 MB
// (it should grow with the size, not its square), and the browser host's handler with a zone answer of
// 1.6 MB while an Add waits for one.
// Run: QT_QPA_PLATFORM=offscreen bin/bench_page_message
#include "app/TextSplit.h"
#include "app/VarnelApp.h"
#include "map/DlgSetEventGeofencing.h"
#include "map/KvWebView2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QString ZoneMessage(int points) { return QStringLiteral("geofence") + QStringLiteral(",1.5,2.5").repeated(points); }

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QElapsedTimer clock;
    for (int points : {2000, 20000, 200000}) {
        const QString text = ZoneMessage(points);
        QStringList items;
        clock.start();
        SplitCommaList(text, items);
        std::printf("split of %7lld characters: %9.3f ms (%lld items)\n", qlonglong(text.size()),
                    clock.nsecsElapsed() / 1e6, qlonglong(items.size()));
    }
    // The host reads a zone only for a running map dialog: one without map settings, so no browser starts.
    QTemporaryDir dir;
    theApp.m_strUserAppIni = dir.filePath(QStringLiteral("App.ini"));
    QStringList titles;
    QStringList points;
    CDlgSetEventGeofencing dlg;
    dlg.m_pZoneTitles = &titles;
    dlg.m_pZonePoints = &points;
    CKvWebView2& host = *dlg.m_browser;
    host.m_bAwaitingZone = true;
    const QString message = ZoneMessage(200000);
    clock.start();
    host.OnWebMessageReceived(message);
    std::printf("host handler, %lld characters: %9.3f ms\n", qlonglong(message.size()), clock.nsecsElapsed() / 1e6);
    return 0;
}
