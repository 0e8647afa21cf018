// The splash on a real X server under a window manager (Xvfb and openbox, started by this test): after each
// loading step the screen shows the splash's picture, from the first step on, although the start-up work
// between the steps gives the event loop no time. Skipped where Xvfb or openbox is missing.

#include "app/DlgWelcome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

// In the sanitizer build: the X11 platform's session-bus connection keeps a buffer of libdbus until the
// process ends, which LeakSanitizer reports; the leak is the library's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

QString g_skipReason;  // set by main when no X server with a window manager could be started

QString Program(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/bin", "/bin"}) : found;
}

// Starts Xvfb on a free display and openbox on it; returns false with a reason when it cannot.
bool StartDisplay(QProcess& server, QProcess& manager, QString* reason)
{
    const QString xvfb = Program("Xvfb");
    const QString openbox = Program("openbox");
    if (xvfb.isEmpty() || openbox.isEmpty()) {
        *reason = "Xvfb or openbox is not installed (scripts/install-deps.sh installs them)";
        return false;
    }
    int display = 0;
    for (int n = 140; n < 240 && display == 0; ++n)
        if (!QFile::exists(QString("/tmp/.X%1-lock").arg(n)) && !QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
            display = n;
    if (display == 0) {
        *reason = "no free X display number";
        return false;
    }
    server.start(xvfb, {QString(":%1").arg(display), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    const QString socket = QString("/tmp/.X11-unix/X%1").arg(display);
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(socket) && waited.elapsed() < 10000 && server.state() != QProcess::NotRunning)
        QThread::msleep(20);
    if (!QFile::exists(socket)) {
        *reason = "Xvfb did not start";
        return false;
    }
    qputenv("DISPLAY", QString(":%1").arg(display).toLatin1());
    // openbox runs its start-up command once it manages the screen: then windows get its frames from the
    // start, as on a desktop where the window manager runs long before the tool.
    static QTemporaryDir dir;
    const QString ready = dir.filePath("openbox-ready");
    manager.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    manager.start(openbox, {"--startup", Program("touch") + " " + ready});
    waited.restart();
    while (!QFile::exists(ready) && waited.elapsed() < 10000 && manager.state() != QProcess::NotRunning)
        QThread::msleep(20);
    if (!QFile::exists(ready)) {
        *reason = "openbox did not start";
        return false;
    }
    return true;
}

}  // namespace

class TestSplashX11 : public QObject {
    Q_OBJECT
private slots:
    void everyStepReachesTheScreen();
};

void TestSplashX11::everyStepReachesTheScreen()
{
    if (!g_skipReason.isEmpty())
        QSKIP(qPrintable(g_skipReason));
    CDlgWelcome splash;
    splash.m_pane.m_strVersion = QStringLiteral("1.0.0.0");
    splash.move(splash.screen()->availableGeometry().center() - splash.rect().center());
    splash.show();
    for (int step = 0; step <= 8; ++step) {
        splash.SetStep(step);
        // What the X server holds in the splash's place right now.
        const QPoint at = splash.mapToGlobal(QPoint(0, 0));
        const QImage shown = splash.screen()->grabWindow(0, at.x(), at.y(), 340, 190).toImage();
        QImage expected(340, 190, QImage::Format_RGB32);
        {
            QPainter painter(&expected);
            splash.m_pane.DrawPane(painter);
        }
        for (const QPoint p : {QPoint(5, 5), QPoint(20, 175), QPoint(49 + 30 * step, 175), QPoint(330, 185)})
            QVERIFY2(shown.pixel(p) == expected.pixel(p),
                     qPrintable(QString("step %1, pixel %2,%3: %4 on the screen, %5 painted")
                                    .arg(step)
                                    .arg(p.x())
                                    .arg(p.y())
                                    .arg(shown.pixel(p), 8, 16, QLatin1Char('0'))
                                    .arg(expected.pixel(p), 8, 16, QLatin1Char('0'))));
        // The work of one loading step, with no event processing.
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 15) {
        }
    }
}

int main(int argc, char** argv)
{
    QProcess server;
    QProcess manager;
    if (StartDisplay(server, manager, &g_skipReason))
        qputenv("QT_QPA_PLATFORM", "xcb");
    int rc = 0;
    {
        QApplication app(argc, argv);
        TestSplashX11 test;
        rc = QTest::qExec(&test, argc, argv);
    }
    manager.kill();
    manager.waitForFinished(5000);
    server.terminate();
    if (!server.waitForFinished(5000))
        server.kill();
    return rc;
}

#include "tst_splash_x11.moc"
