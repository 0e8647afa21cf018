#include "modules/ModuleLoader.h"

#include "app/VarnelApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QMutex>
#include <QPluginLoader>

QString ModulePath(const char* fileName)
{
    const QString folder =
        theApp.m_strExeFolder.isEmpty() ? QCoreApplication::applicationDirPath() : theApp.m_strExeFolder;
    return QDir(folder).absoluteFilePath(QString::fromLatin1(fileName));
}

bool CheckModule(const QString& path, const char* iid, QString& error)
{
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("%1 is missing").arg(path);
        return false;
    }
    if (QPluginLoader(path).metaData().value(QLatin1String("IID")).toString() != QLatin1String(iid)) {
        error = QStringLiteral("%1 does not match this program").arg(path);
        return false;
    }
    return true;
}

QObject* LoadModule(const QString& path, const char* iid, QString& error)
{
    // One load at a time: a module makes its root object once, on the first thread that asks.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (!CheckModule(path, iid, error))
        return nullptr;
    // Never unloaded (the loader's default): the web engine cannot be shut down and started again in one process.
    QPluginLoader loader(path);
    QObject* root = loader.instance();
    if (!root) {
        error = loader.errorString();
        return nullptr;
    }
    if (QCoreApplication* app = QCoreApplication::instance(); app && root->thread() != app->thread())
        root->moveToThread(app->thread());
    return root;
}
