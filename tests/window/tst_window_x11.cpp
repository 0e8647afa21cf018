// The main window on a real X server of 1024 x 768 under a window manager (Xvfb and openbox, started by this
// test): once the window manager has framed it, the frame with its title bar and close box and every button
// below the pages are inside the screen; it is a normal application window, which taskbars and window
// switchers list, with the small dialogs over it; the splash's window is gone once it is up. While an open waits
// for another program's folder lock, what the user clicks and types on the window is dropped, and the wait box of
// such an open at start-up is above the splash. Skipped where Xvfb or openbox is missing.

#include "FolderLockHolder.h"
#include "MainWindowFixture.h"
#include "XDisplay.h"
#include "app/AboutDlg.h"
#include "app/DlgMessage.h"
#include "app/KvEdit.h"
#include "pages/general/DlgSetDevice.h"
#include "platform/FileBatch.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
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

// The X window of `window` that the window manager stacks: the child of the root that holds it (its frame).
xcb_window_t StackedWindow(WId window)
{
    xcb_connection_t* c = XConnection();
    auto w = xcb_window_t(window);
    for (;;) {
        const XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr), &std::free);
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            return w;
        w = tree->parent;
    }
}

// Whether `upper` is on the screen (mapped, its frame too) and stacked above `lower`.
bool ShownAbove(WId upper, WId lower)
{
    xcb_connection_t* c = XConnection();
    const xcb_window_t top = StackedWindow(upper);
    const xcb_window_t bottom = StackedWindow(lower);
    const XReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(upper)), nullptr), &std::free);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    const XReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root), nullptr),
        &std::free);
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // Bottom to top.
    const int topAt = int(std::find(children, children + count, top) - children);
    const int bottomAt = int(std::find(children, children + count, bottom) - children);
    return topAt < count && bottomAt < count && topAt > bottomAt;
}

// The wait box that is up, if one is.
CDlgMessage* VisibleWaitBox()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<CDlgMessage*>(window); box && box->isVisible())
            return box;
    return nullptr;
}

// Asks the window manager to keep `window` above the others, as some keep a splash window.
void KeepAbove(WId window)
{
    xcb_connection_t* c = XConnection();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = Atom("_NET_WM_STATE");
    message.data.data32[0] = 1;  // add
    message.data.data32[1] = Atom("_NET_WM_STATE_ABOVE");
    message.data.data32[3] = 1;  // from an application
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

// Input as a user gives it, through the X server's test extension (one request of its protocol, sent as it is):
// the server delivers it to whichever window is under the pointer or has the focus.
enum FakeType : quint8 { kKeyPress = 2, kKeyRelease = 3, kButtonPress = 4, kButtonRelease = 5, kMotion = 6 };

void FakeInput(FakeType type, quint8 detail, const QPoint& at = QPoint())
{
    struct Request {
        quint8 major;
        quint8 minor;
        quint16 length;
        quint8 type;
        quint8 detail;
        quint8 pad0[2];
        quint32 time;
        quint32 root;
        quint8 pad1[8];
        qint16 rootX;
        qint16 rootY;
        quint8 pad2[7];
        quint8 device;
    };
    static_assert(sizeof(Request) == 36);
    static xcb_extension_t xtest = {"XTEST", 0};
    Request request{};
    request.type = type;
    request.detail = detail;
    request.rootX = qint16(at.x());
    request.rootY = qint16(at.y());
    xcb_protocol_request_t protocol{};
    protocol.count = 1;
    protocol.ext = &xtest;
    protocol.opcode = 2;  // FakeInput
    protocol.isvoid = 1;
    iovec parts[3]{};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof(request);
    xcb_send_request(XConnection(), 0, parts + 2, &protocol);
    xcb_flush(XConnection());
}

// The key code of key symbol `symbol` on the server's keyboard; 0 when no key has it.
quint8 KeyCode(quint32 symbol)
{
    xcb_connection_t* c = XConnection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const XReply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, quint8(count)), nullptr),
        &std::free);
    if (!mapping || mapping->keysyms_per_keycode == 0)
        return 0;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
    for (int i = 0; i < length; ++i)
        if (symbols[i] == symbol)
            return quint8(setup->min_keycode + i / mapping->keysyms_per_keycode);
    return 0;
}

void PressKey(quint8 code)
{
    FakeInput(kKeyPress, code);
    FakeInput(kKeyRelease, code);
}

// Waits (without running the tool's event loop) until the server has taken the left button as down or up: a
// button's events get the pointer's place when the server takes them, which may be after a later move.
bool LeftButtonBecomes(bool down)
{
    xcb_connection_t* c = XConnection();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        const XReply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(c, xcb_query_pointer(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root),
                                    nullptr),
            &std::free);
        if (pointer && ((pointer->mask & XCB_BUTTON_MASK_1) != 0) == down)
            return true;
        QThread::msleep(2);
    }
    return false;
}

// A click of the left button in the middle of `widget`.
bool Click(const QWidget* widget)
{
    FakeInput(kMotion, 0, widget->mapToGlobal(widget->rect().center()));
    FakeInput(kButtonPress, 1);
    if (!LeftButtonBecomes(true))
        return false;
    FakeInput(kButtonRelease, 1);
    return LeftButtonBecomes(false);
}

constexpr quint32 kEscapeSymbol = 0xff1b;

// Counts the clicks and key presses that reach a window of the tool.
class InputCounter : public QObject {
public:
    explicit InputCounter(const QWindow* window) : m_window(window) { qApp->installEventFilter(this); }
    QList<QPoint> clicks;  // where the button was let go, in the window
    int keys = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window) {
            if (event->type() == QEvent::MouseButtonRelease)
                clicks << static_cast<QMouseEvent*>(event)->position().toPoint();
            keys += event->type() == QEvent::KeyPress ? 1 : 0;
        }
        return false;
    }

private:
    const QWindow* m_window;
};

}  // namespace

class TestWindowX11 : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        ui::SetOpenFileHook(nullptr);
        platform::SetFolderLockWait(platform::kFolderLockWaitMs);
        m_fx.Stop();
    }
    void framedWindowInsideTheScreen();
    void normalApplicationWindow();
    void noInputActsAfterAnOpenWaited();
    void startUpWaitBoxAboveTheSplash();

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

// An open that waits for another program's lock on the folder: the user closes the wait box with Escape, then
// clicks Save, Open and Initialize SD Card and presses Escape on the main window, all while the read still
// waits. None of it acts, then or once the file has loaded: no dialog, no message, and the window stays.
void TestWindowX11::noInputActsAfterAnOpenWaited()
{
    if (!g_skipReason.isEmpty())
        QSKIP(qPrintable(g_skipReason));
    CVarnelDlg* dlg = m_fx.Start(0);
    QVERIFY(dlg);
    const quint8 escape = KeyCode(kEscapeSymbol);
    QVERIFY(escape != 0);
    const QString config = m_fx.Path("card/config");
    const QString file = config + "/setting.ini";
    WriteFile(file, "[DEVICE]\r\nCH0_TITLE=Old cam\r\n");
    QStringList asked;  // every dialog, box and file dialog the tool brought up, but the wait box
    int waitBoxes = 0;
    ui::SetModalHook([&](QDialog& dialog) {
        if (qobject_cast<CDlgMessage*>(&dialog)) {
            ++waitBoxes;
            return dialog.exec();
        }
        asked << dialog.metaObject()->className();
        return int(QDialog::Rejected);
    });
    ui::SetMessageBoxHook([&](const QString& text, const QString&, int) {
        asked << text;
        return int(ui::IDOK);
    });
    int opens = 0;
    ui::SetOpenFileHook([&](const QString&) {
        if (++opens > 1)
            asked << "file dialog";
        return file;
    });
    dlg->show();
    QVERIFY(QTest::qWaitForWindowActive(dlg));

    platform::SetFolderLockWait(30000);  // far longer than the steps below take
    FolderLockHolder holder(config, true);
    QVERIFY(holder.IsHeld());
    bool boxClosed = false;
    bool mainActive = false;
    bool busyShown = false;
    bool clicksGiven = false;
    bool inputWhileWaiting = false;
    std::unique_ptr<InputCounter> counter;
    QElapsedTimer sent;
    QTimer settle;
    settle.setInterval(20);
    // Once the input has reached the window (or it is plain that it will not, while the read waits), the other
    // program lets go.
    connect(&settle, &QTimer::timeout, this, [&] {
        if ((counter->clicks.size() < 3 || counter->keys < 1) && sent.elapsed() < 5000)
            return;
        settle.stop();
        inputWhileWaiting = counter->clicks.size() == 3 && counter->keys == 1;
        holder.Release();
    });
    QTimer::singleShot(0, this, [&] {
        // The wait box is up: Escape closes it.
        CDlgMessage* box = dlg->m_pWaitDlg;
        if (!QTest::qWaitFor([box] { return QGuiApplication::focusWindow() == box->windowHandle(); }))
            return;
        PressKey(escape);
        boxClosed = QTest::qWaitFor([box] { return !box->isVisible(); });
        QTimer::singleShot(0, this, [&] {
            // The read still waits; the user turns to the main window.
            dlg->activateWindow();
            mainActive = QTest::qWaitFor([dlg] { return QGuiApplication::focusWindow() == dlg->windowHandle(); });
            busyShown =
                QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
            counter = std::make_unique<InputCounter>(dlg->windowHandle());
            clicksGiven = Click(dlg->m_btnSave) && Click(dlg->m_btnOpen) && Click(dlg->m_btnInitSdCard);
            PressKey(escape);
            sent.start();
            settle.start();
        });
    });
    dlg->OnBnClickedOpen();
    QTest::qWait(300);  // whatever input was held back comes now
    QVERIFY(boxClosed);
    QVERIFY(mainActive);
    QVERIFY(counter);
    QVERIFY(clicksGiven);
    QCOMPARE(waitBoxes, 1);
    QCOMPARE(asked.join(" / "), QString());
    QVERIFY(dlg->isVisible());
    // The clicks were given where the buttons are, and the window had them and the key while the read still waited.
    QCOMPARE(counter->clicks.size(), 3);
    const QList<QPushButton*> clicked{dlg->m_btnSave, dlg->m_btnOpen, dlg->m_btnInitSdCard};
    for (int i = 0; i < 3; ++i)
        QVERIFY2(QRect(clicked[i]->mapTo(dlg, QPoint()), clicked[i]->size()).contains(counter->clicks[i]),
                 qPrintable(clicked[i]->text()));
    QVERIFY(inputWhileWaiting);
    // Meanwhile the pointer said that the tool was busy.
    QVERIFY(busyShown);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(dlg->m_pageDevice.m_edtCam1Title->text(), QString("Old cam"));
    QCOMPARE(dlg->m_strLastFile, file);
}

// At start-up the default settings file's folder is locked by another program: the wait box shows above the
// splash, where the user sees it, also under a window manager that keeps the splash above other windows (as some
// do with splash windows; here openbox is asked to).
void TestWindowX11::startUpWaitBoxAboveTheSplash()
{
    if (!g_skipReason.isEmpty())
        QSKIP(qPrintable(g_skipReason));
    QVERIFY(m_fx.Start(0));
    ui::SetModalHook(
        [](QDialog& dialog) { return qobject_cast<CDlgMessage*>(&dialog) ? dialog.exec() : int(QDialog::Rejected); });
    const QString config = theApp.m_strUserFolder + "config";
    WriteFile(config + "/setting.ini", "[DEVICE]\r\nCH0_TITLE=Default cam\r\n");
    platform::SetFolderLockWait(30000);
    FolderLockHolder holder(config, true);
    QVERIFY(holder.IsHeld());
    bool above = false;
    bool checked = false;
    QTimer poll;
    poll.setInterval(20);
    bool keptOnTop = false;
    bool splashAbove = false;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dlg = static_cast<CVarnelDlg*>(g_pMainDlg);
        // Once the window manager has put the splash on the screen.
        const QWindow* shownSplash = dlg ? dlg->m_dlgWelcome.windowHandle() : nullptr;
        if (!keptOnTop && shownSplash && shownSplash->isExposed()) {
            KeepAbove(dlg->m_dlgWelcome.winId());
            keptOnTop = true;
        }
        CDlgMessage* box = VisibleWaitBox();
        if (!dlg || !box)
            return;
        poll.stop();
        const WId boxWindow = box->winId();
        const WId splash = dlg->m_dlgWelcome.winId();
        splashAbove = keptOnTop && QTest::qWaitFor([splash] {
                          return Property(splash, "_NET_WM_STATE", XCB_ATOM_ATOM).contains(Atom("_NET_WM_STATE_ABOVE"));
                      });
        above =
            QTest::qWaitForWindowExposed(box) && QTest::qWaitFor([&] { return ShownAbove(boxWindow, splash); }, 2000);
        checked = true;
        holder.Release();
    });
    poll.start();
    CVarnelDlg* dlg = m_fx.StartAgain();
    QVERIFY(checked);
    QVERIFY(splashAbove);
    QVERIFY(above);
    QCOMPARE(dlg->m_pageDevice.m_edtCam1Title->text(), QString("Default cam"));
}

int main(int argc, char** argv) { return RunOnDisplay<TestWindowX11>(argc, argv, &g_skipReason); }

#include "tst_window_x11.moc"
