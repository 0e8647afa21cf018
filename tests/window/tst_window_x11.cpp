// The main window on a real X server of 1024 x 768 under a window manager (Xvfb and openbox, started by this
// test): once the window manager has framed it, the frame with its title bar and close box and every button
// below the pages are inside the screen. Skipped where Xvfb or openbox is missing.

#include "MainWindowFixture.h"
#include "XDisplay.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

// In the sanitizer build: the X11 platform's session-bus connection keeps a buffer of libdbus until the
// process ends, which LeakSanitizer reports; the leak is the library's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

QString g_skipReason;  // set by main when no X server with a window manager could be started

QString Describe(const QRect& r) { return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

}  // namespace

class TestWindowX11 : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { m_fx.Stop(); }
    void framedWindowInsideTheScreen();

private:
    MainWindowFixture m_fx;
};

void TestWindowX11::framedWindowInsideTheScreen()
{
    if (!g_skipReason.isEmpty())
        QSKIP(qPrintable(g_skipReason));
    CVarnelDlg* dlg = m_fx.Start(0);
    QVERIFY(dlg);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    // The frame is known once the window manager has put the window into it.
    QVERIFY(QTest::qWaitFor([dlg] { return dlg->frameGeometry() != dlg->geometry(); }));
    const QRect area = dlg->screen()->availableGeometry();
    QCOMPARE(area.size(), QSize(1024, 768));
    QVERIFY2(area.contains(dlg->frameGeometry()),
             qPrintable("frame " + Describe(dlg->frameGeometry()) + " on " + Describe(area)));
    VerifyButtonsInside(dlg, area);
}

int main(int argc, char** argv) { return RunOnDisplay<TestWindowX11>(argc, argv, &g_skipReason); }

#include "tst_window_x11.moc"
