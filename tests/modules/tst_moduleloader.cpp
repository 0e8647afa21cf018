// The loading of the run-time modules: a module is taken from the executable's folder only when it declares the
// interface in the version the tool was built with; a module of another version is refused without any of its
// code running, and so is a folder without the module.

#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "modules/FaceKitModule.h"
#include "modules/MapModule.h"
#include "modules/ModuleLoader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestModuleLoader : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void refusedModules_data();
    void refusedModules();
    void mapModuleRefusalIsReported();

private:
    std::unique_ptr<QTemporaryDir> m_dir;  // the executable's folder
    QStringList m_boxes;
};

void TestModuleLoader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    theApp.m_strExeFolder = m_dir->path();
    m_boxes.clear();
    ui::SetMessageBoxHook([this](const QString& text, const QString&, int) {
        m_boxes << text;
        return int(ui::IDOK);
    });
}

void TestModuleLoader::cleanup() { ui::SetMessageBoxHook(nullptr); }

void TestModuleLoader::refusedModules_data()
{
    QTest::addColumn<QString>("module");  // what lies in the executable's folder under the module's name
    QTest::addColumn<QString>("error");

    // clang-format off
    QTest::newRow("no module") << QString() << "%1 is missing";
    QTest::newRow("another version") << QString(OTHER_VERSION_MODULE) << "%1 does not match this program";
    QTest::newRow("not a plugin") << QString(NOT_A_PLUGIN) << "%1 does not match this program";
    // clang-format on
}

void TestModuleLoader::refusedModules()
{
    QFETCH(QString, module);
    QFETCH(QString, error);

    const QString path = facekitmodule::ModulePath();
    QCOMPARE(path, m_dir->filePath("libvarnel_facekit.so"));
    if (!module.isEmpty())
        QVERIFY(QFile::copy(module, path));
    QString why;
    QVERIFY(!LoadModule(path, VARNEL_FACEKIT_IID, why));
    QCOMPARE(why, error.arg(path));
    // The preload says so at once; the head-area dialog's detection then finds no module.
    const QFuture<bool> load = facekitmodule::Preload(QStringLiteral("/nowhere"));
    QVERIFY(load.isFinished());
    QVERIFY(!load.result());
    QVERIFY(!facekitmodule::Kit());
}

void TestModuleLoader::mapModuleRefusalIsReported()
{
    const QString path = m_dir->filePath(QString::fromLatin1(kMapModuleFile));
    QVERIFY(QFile::copy(QStringLiteral(OTHER_VERSION_MODULE), path));
    QVERIFY(!LoadMapModule(nullptr));
    QCOMPARE(m_boxes, QStringList{"The map could not be opened (" + path + " does not match this program)."});
}

QTEST_MAIN(TestModuleLoader)
#include "tst_moduleloader.moc"
