// The main window on a real X server of 1024 x 768 under a window manager (Xvfb and openbox, started by this
// test): once the window manager has framed it, the frame with its title bar and close box and every button
// below the pages are inside the screen; it is a normal application window, which taskbars and window
// switchers list, with the small dialogs over it; the splash's window is gone once it is up. Skipped where
// Xvfb or openbox is missing.

#include "MainWindowFixture.h"
#include "XDisplay.h"
#include "app/AboutDlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// In the sanitizer build: the X11 platform's session-bus connection keeps a buffer of libdbus until the
// process ends, which LeakSanitizer reports; the leak is the library's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

QString g_skipReason;  // set by main when no X server with a window manager could be started

QString Describe(const QRect& r) { return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

template <class T> using XReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* XConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(const char* name)
{
    xcb_connection_t* c = XConnection();
    const XReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QString AtomName(xcb_atom_t atom)
{
    xcb_connection_t* c = XConnection();
    const XReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr),
                                                  &std::free);
    return reply ? QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()))
                 : QString();
}

// The 32-bit values of property `name` (of `type`) of X window `window`, as xprop lists them.
QList<quint32> Property(WId window, const char* name, xcb_atom_t type)
{
    xcb_connection_t* c = XConnection();
    const XReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, xcb_window_t(window), Atom(name), type, 0, 64), nullptr),
        &std::free);
    QList<quint32> values;
    if (!reply || reply->format != 32)
        return values;
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
        values << data[i];
    return values;
}

// Whether the X server still has window `window`.
bool WindowExists(WId window)
{
    xcb_connection_t* c = XConnection();
    xcb_generic_error_t* error = nullptr;
    const XReply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window)), &error), &std::free);
    std::free(error);
    return reply != nullptr;
}

}  // namespace

class TestWindowX11 : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { m_fx.Stop(); }
    void framedWindowInsideTheScreen();
    void normalApplicationWindow();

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

// A normal window of the application, as the tool runs it: not a dialog, transient for no other window and not
// modal, so that taskbars and window switchers list it. The tool's small dialogs stay transient for it, and the
// splash's window, hidden since the pages were built, is released once the main window is up.
void TestWindowX11::normalApplicationWindow()
{
    if (!g_skipReason.isEmpty())
        QSKIP(qPrintable(g_skipReason));
    CVarnelDlg* dlg = m_fx.Start(0);
    QVERIFY(dlg);
    const WId splash = dlg->m_dlgWelcome.winId();
    QVERIFY(WindowExists(splash));

    bool framed = false;
    QStringList types;
    QStringList states;
    QList<quint32> transientFor;
    bool splashGone = false;
    QList<quint32> aboutTransientFor;
    quint32 window = 0;
    QTimer::singleShot(0, dlg, [&] {
        window = quint32(dlg->winId());
        framed = QTest::qWaitForWindowExposed(dlg)
                 && QTest::qWaitFor([dlg] { return dlg->frameGeometry() != dlg->geometry(); });
        for (const quint32 atom : Property(dlg->winId(), "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM))
            types << AtomName(atom);
        for (const quint32 atom : Property(dlg->winId(), "_NET_WM_STATE", XCB_ATOM_ATOM))
            states << AtomName(atom);
        transientFor = Property(dlg->winId(), "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
        splashGone = QTest::qWaitFor([splash] { return !WindowExists(splash); }) && !dlg->m_dlgWelcome.windowHandle();
        CAboutDlg about(dlg->m_strVersion, dlg);
        about.show();
        if (QTest::qWaitForWindowExposed(&about))
            aboutTransientFor = Property(about.winId(), "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
        dlg->done(0);
    });
    dlg->exec();
    QVERIFY(framed);
    QCOMPARE(types, QStringList{"_NET_WM_WINDOW_TYPE_NORMAL"});
    QVERIFY2(!states.contains("_NET_WM_STATE_MODAL"), qPrintable(states.join(' ')));
    QCOMPARE(transientFor, QList<quint32>());
    QVERIFY(splashGone);
    QCOMPARE(aboutTransientFor, QList<quint32>{window});
}

int main(int argc, char** argv) { return RunOnDisplay<TestWindowX11>(argc, argv, &g_skipReason); }

#include "tst_window_x11.moc"
