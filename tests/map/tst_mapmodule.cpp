// The map dialog as the tool reaches it: this program links the tool's libraries like the tool (exported,
// whole) but not the map, so Zone Selection must load the map module from the executable's folder, and
// says so in a message box when the module is not there.

#include "FakeMapServer.h"

#include "pages/PageFixture.h"

#include "app/VarnelApp.h"
#include "pages/event/DlgSetEventGeofence.h"
#include "platform/ProfileFile.h"

#include <QDialog>
#include <QLibrary>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace pagetest;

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
    CDlgSetEventGeofence* m_page = nullptr;
    QStringList m_boxes;
    QStringList m_dialogs;  // class names of the dialogs run modally
    bool m_registered = false;
};

void TestMapModule::init()
{
    QVERIFY(m_fx.Start());
    m_page = &m_fx.Dlg()->m_pageEvent.m_pageGeofence;
    m_boxes.clear();
    m_dialogs.clear();
    m_registered = false;
    ui::SetMessageBoxHook([this](const QString& text, const QString&, int) {
        m_boxes << text;
        return int(ui::IDOK);
    });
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
    theApp.m_strExeFolder = empty.path();
    Click(m_page->m_btnZoneSelect);
    QVERIFY(m_dialogs.isEmpty());
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY2(m_boxes[0].startsWith(QStringLiteral("The map could not be opened (")), qPrintable(m_boxes[0]));
    QVERIFY(m_boxes[0].contains(QStringLiteral("libvarnel_map.so")));
}

void TestMapModule::moduleLoadedFromTheExecutableFolder()
{
    theApp.m_strExeFolder = QStringLiteral(VARNEL_MAP_MODULE_DIR);
    Click(m_page->m_btnZoneSelect);
    QCOMPARE(m_boxes, QStringList());
    QCOMPARE(m_dialogs, QStringList{QStringLiteral("CDlgSetEventGeofencing")});
    QVERIFY(m_registered);
    QVERIFY(!m_page->m_pMapDlg);
}

void TestMapModule::moduleRunsTheBrowser()
{
    theApp.m_strExeFolder = QStringLiteral(VARNEL_MAP_MODULE_DIR);
    FakeMapServer server;
    QVERIFY(server.Listen());
    platform::ProfileWriteString(QStringLiteral("MAP"), QStringLiteral("Server"), server.Base(), theApp.m_strUserAppIni);
    platform::ProfileWriteString(QStringLiteral("MAP"), QStringLiteral("ApiKey"), QStringLiteral("TESTKEY"),
                                 theApp.m_strUserAppIni);
    bool initialized = false;
    ui::SetModalHook([&](QDialog& dialog) {
        // The browser host by its class name: this program has none of the map's symbols.
        QObject* host = nullptr;
        for (QObject* child : dialog.findChildren<QObject*>())
            if (qstrcmp(child->metaObject()->className(), "CKvWebView2") == 0)
                host = child;
        if (!host)
            return int(QDialog::Rejected);
        QSignalSpy spy(host, SIGNAL(webMessage(QString)));
        dialog.show();
        initialized = WaitForMessage(spy, QStringLiteral("Initialized"), 30000);
        return int(QDialog::Rejected);
    });
    Click(m_page->m_btnZoneSelect);
    QVERIFY(initialized);
    QCOMPARE(m_boxes, QStringList());
    // The browser's storage lives in the fixture's per-user folder: let it go (ReleaseMapProfile) first.
    const auto release = reinterpret_cast<void (*)()>(
        QLibrary::resolve(QStringLiteral(VARNEL_MAP_MODULE_DIR "/libvarnel_map.so"), "_Z17ReleaseMapProfilev"));
    QVERIFY(release);
    release();
    QTest::qWait(50);
}

int main(int argc, char** argv)
{
    // As in the tool: the browser shares the application's graphics contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestMapModule test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mapmodule.moc"
