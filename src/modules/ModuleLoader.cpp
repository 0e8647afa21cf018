#include "modules/ModuleLoader.h"

#include "app/VarnelApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QMutex>
#include <QPluginLoader>

QString ModuleFolder()
{
    return theApp.m_strExeFolder.isEmpty() ? QCoreApplication::applicationDirPath() : theApp.m_strExeFolder;
}

QObject* LoadModule(const QString& fileName, const char* iid, QString& error)
{
    // One load at a time: a module makes its root object once, on the first thread that asks.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    const QString path = QDir(ModuleFolder()).absoluteFilePath(fileName);
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("%1 is missing").arg(path);
        return nullptr;
    }
    QPluginLoader loader(path);
    // Read from the file, before any of the module's code runs.
    if (loader.metaData().value(QLatin1String("IID")).toString() != QLatin1String(iid)) {
        error = QStringLiteral("%1 does not match this program").arg(path);
        return nullptr;
    }
    loader.setLoadHints(QLibrary::PreventUnloadHint | QLibrary::ResolveAllSymbolsHint);
    QObject* root = loader.instance();
    if (!root) {
        error = loader.errorString();
        return nullptr;
    }
    if (QCoreApplication* app = QCoreApplication::instance(); app && root->thread() != app->thread())
        root->moveToThread(app->thread());
    return root;
}
