// Time from opening the map dialog to its page's "Initialized", against a bare web view that loads the same
// page text with a web channel and calls initialize itself. Rounds alternate; medians are compared.
// Run: QTWEBENGINE_DISABLE_SANDBOX=1 QT_QPA_PLATFORM=offscreen bin/bench_map_dialog [rounds]

#include "FakeMapServer.h"

#include "app/VarnelApp.h"
#include "map/DlgSetEventGeofencing.h"
#include "map/KvWebView2.h"
#include "platform/ProfileFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>

namespace {

// Registered on the web channel as "mapHost", so the page's postMessage calls land here; only the
// exact text "Initialized" sets the flag, and any other message is ignored.
class Bridge : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void postMessage(const QString& message)
    {
        if (message == QLatin1String("Initialized"))
            m_initialized = true;
    }
    bool m_initialized = false;
};

// Runs the event loop in slices of up to 5 ms until the flag turns true or the timeout passes, and
// returns the flag's final value, so false means a timeout; page messages and signals only arrive
// while this loop runs.
bool WaitFor(const bool& flag, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!flag && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return flag;
}

// The clock starts before the view and channel exist, so their construction counts, as the
// dialog's does in MapDialog; returns -1 when "Initialized" never comes.
double BareView(const QString& pageText, const QString& scriptUrl)
{
    QElapsedTimer clock;
    clock.start();
    QWebEngineView view;
    view.resize(820, 590);
    Bridge bridge;
    QWebChannel channel;
    channel.registerObject(QStringLiteral("mapHost"), &bridge);
    view.page()->setWebChannel(&channel);
    // Calls initialize after every load, whatever its success flag, with the script URL and fixed
    // coordinates, as the dialog's own code is expected to.
    QObject::connect(view.page(), &QWebEnginePage::loadFinished, [&](bool) {
        view.page()->runJavaScript(QStringLiteral("initialize ( \"%1 , 36.108259 , 127.77707\" )").arg(scriptUrl));
    });
    // The resource's own address as base URL, so relative references in the page text resolve as
    // they do for the dialog's page.
    view.setHtml(pageText, QUrl(QStringLiteral("qrc:/map/map.html")));
    view.show();
    if (!WaitFor(bridge.m_initialized))
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

double MapDialog()
{
    QElapsedTimer clock;
    clock.start();
    CDlgSetEventGeofencing dlg;
    bool initialized = false;
    QObject::connect(dlg.m_browser, &CKvWebView2::webMessage, [&](const QString& m) {
        if (m == QLatin1String("Initialized"))
            initialized = true;
    });
    dlg.show();
    if (!WaitFor(initialized))
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

// Sorts a copy and takes the upper middle for even counts: for {5, 1, 4, 2} it sorts to {1, 2, 4,
// 5} and returns index 2, that is 4; an empty list gives 0, and a timed-out round's -1 sorts
// first.
double Median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt WebEngine needs this attribute set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    QTemporaryDir dir;
    FakeMapServer server;
    if (!dir.isValid() || !server.Listen()) {
        std::fprintf(stderr, "no temporary folder or local server\n");
        return 1;
    }
    // The user folder and App.ini point into the temporary folder, so the fake server's address
    // and key are written there and not into a real profile.
    theApp.m_strUserFolder = dir.path() + QLatin1Char('/');
    theApp.m_strUserAppIni = dir.filePath(QStringLiteral("App.ini"));
    platform::ProfileWriteString(QStringLiteral("MAP"), QStringLiteral("Server"), server.Base(), theApp.m_strUserAppIni);
    platform::ProfileWriteString(QStringLiteral("MAP"), QStringLiteral("ApiKey"), QStringLiteral("BENCH"),
                                 theApp.m_strUserAppIni);
    // Built from the same settings the dialog reads, so both sides load the script from the fake
    // server.
    const QString scriptUrl = QString::fromLatin1(MapServiceSettings::Read().ScriptUrl().toEncoded());
    // Registers the map resource; without it the page cannot be opened and the program ends with
    // 1.
    Q_INIT_RESOURCE(map);
    QFile page(QStringLiteral(":/map/map.html"));
    if (!page.open(QIODevice::ReadOnly))
        return 1;
    const QString pageText = QString::fromUtf8(page.readAll());

    // Warm-up: the browser's processes start once per program.
    BareView(pageText, scriptUrl);
    MapDialog();

    QList<double> bare;
    QList<double> dialog;
    // The two kinds alternate each round, so any drift over the run weighs on both alike.
    for (int i = 0; i < rounds; ++i) {
        bare << BareView(pageText, scriptUrl);
        dialog << MapDialog();
    }
    const double b = Median(bare);
    const double d = Median(dialog);
    std::printf("bare web view to Initialized: median %.1f ms over %d rounds\n", b, rounds);
    std::printf("map dialog to Initialized:    median %.1f ms over %d rounds\n", d, rounds);
    // Prints 0 when the bare median is not positive, such as when the bare view timed out.
    std::printf("ratio dialog / bare: %.2f\n", b > 0 ? d / b : 0.0);
    ReleaseMapProfile();
    // A flag that never turns true makes WaitFor a plain 300 ms pause of event processing.
    bool never = false;
    WaitFor(never, 300);  // the browser lets go of its storage
    return 0;
}

#include "main.moc"
