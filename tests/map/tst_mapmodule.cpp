// The map module as Zone Selection loads it: from the executable's folder, and a message box that says so
// when the module is not there.

#include "FakeMapServer.h"

#include "pages/PageFixture.h"

#include "app/VarnelApp.h"
#include "map/KvWebView2.h"
#include "pages/event/DlgSetEventGeofence.h"
#include "platform/ProfileFile.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace pagetest;

// Each test starts a fresh main window fixture and hooks message boxes and modal dialogs, so a
// click on Zone Selection runs to the end without anything waiting on the user.
class TestMapModule : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void missingModuleIsReported();
    void moduleLoadedFromTheExecutableFolder();
    void moduleRunsTheBrowser();

private:
    MainWindowFixture m_fx;
    // Points into the fixture's dialog, so it is valid only between init and cleanup.
    CDlgSetEventGeofence* m_page = nullptr;
    QStringList m_boxes;
    QStringList m_dialogs;  // class names of the dialogs run modally
    // Set by the modal hook: true when the dialog being run is the one the page holds in m_pMapDlg
    // at that moment.
    bool m_registered = false;
};

void TestMapModule::init()
{
    QVERIFY(m_fx.Start());
    m_page = &m_fx.Dlg()->m_pageEvent.m_pageGeofence;
    m_boxes.clear();
    m_dialogs.clear();
    m_registered = false;
    // Records each message box text and answers IDOK, so the click handler carries on as if the
    // user had closed the box.
    ui::SetMessageBoxHook([this](const QString& text, const QString&, int) {
        m_boxes << text;
        return int(ui::IDOK);
    });
    // Records the class name, notes whether the page registered this dialog, and returns Rejected
    // at once so no modal loop is entered.
    ui::SetModalHook([this](QDialog& dialog) {
        m_dialogs << QString::fromLatin1(dialog.metaObject()->className());
        m_registered = static_cast<void*>(m_page->m_pMapDlg) == static_cast<void*>(&dialog);
        return int(QDialog::Rejected);
    });
}

void TestMapModule::cleanup()
{
    m_page = nullptr;
    m_fx.Stop();
}

void TestMapModule::missingModuleIsReported()
{
    QTemporaryDir empty;
    // An empty temporary folder as the executable folder leaves the module lookup nothing to find
    // there.
    theApp.m_strExeFolder = empty.path();
    Click(m_page->m_btnZoneSelect);
    // On a missing module no dialog runs, and one box gives the reason in parentheses and the
    // module's file name.
    QVERIFY(m_dialogs.isEmpty());
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY2(m_boxes[0].startsWith(QStringLiteral("The map could not be opened (")), qPrintable(m_boxes[0]));
    QVERIFY(m_boxes[0].contains(QStringLiteral("libvarnel_map.so")));
}

void TestMapModule::moduleLoadedFromTheExecutableFolder()
{
    theApp.m_strExeFolder = QStringLiteral(VARNEL_MODULE_DIR);
    Click(m_page->m_btnZoneSelect);
    QCOMPARE(m_boxes, QStringList());
    QCOMPARE(m_dialogs, QStringList{QStringLiteral("CDlgSetEventGeofencing")});
    QVERIFY(m_registered);
    // The page cleared its pointer once the dialog closed, though it was set while the dialog ran.
    QVERIFY(!m_page->m_pMapDlg);
}

void TestMapModule::moduleRunsTheBrowser()
{
    theApp.m_strExeFolder = QStringLiteral(VARNEL_MODULE_DIR);
    FakeMapServer server;
    QVERIFY(server.Listen());
    // The MAP section of the user ini gets the fake server's address and a key, so the map opens
    // against the local server.
    platform::ProfileWriteString(QStringLiteral("MAP"), QStringLiteral("Server"), server.Base(), theApp.m_strUserAppIni);
    platform::ProfileWriteString(QStringLiteral("MAP"), QStringLiteral("ApiKey"), QStringLiteral("TESTKEY"),
                                 theApp.m_strUserAppIni);
    bool initialized = false;
    // Replaces the hook set in init for this test only: it shows the dialog and waits up to 30
    // seconds for the browser host to post "Initialized".
    ui::SetModalHook([&](QDialog& dialog) {
        auto* host = dialog.findChild<CKvWebView2*>();
        // Dialogs without a browser host are rejected at once.
        if (!host)
            return int(QDialog::Rejected);
        QSignalSpy spy(host, &CKvWebView2::webMessage);
        dialog.show();
        initialized = WaitForMessage(spy, QStringLiteral("Initialized"), 30000);
        return int(QDialog::Rejected);
    });
    Click(m_page->m_btnZoneSelect);
    QVERIFY(initialized);
    QCOMPARE(m_boxes, QStringList());
    // The browser's storage lives in the fixture's per-user folder: let it go first.
    ReleaseMapProfile();
    // Lets pending events run before cleanup stops the fixture.
    QTest::qWait(50);
}

int main(int argc, char** argv)
{
    // As in the tool: the browser shares the application's graphics contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The attribute only takes effect when set before QApplication is constructed.
    QApplication app(argc, argv);
    TestMapModule test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mapmodule.moc"
