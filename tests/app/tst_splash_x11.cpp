// The splash on a real X server under a window manager (Xvfb and openbox, started by this test): after each
// loading step the screen shows the splash's picture, from the first step on, although the start-up work
// between the steps gives the event loop no time. Skipped where Xvfb or openbox is missing.

#include "XDisplay.h"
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

int main(int argc, char** argv) { return RunOnDisplay<TestSplashX11>(argc, argv, &g_skipReason); }

#include "tst_splash_x11.moc"
