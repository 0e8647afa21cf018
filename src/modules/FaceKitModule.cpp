#include "modules/FaceKitModule.h"

#include "modules/ModuleLoader.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace facekitmodule {
namespace {

constexpr char kModuleFile[] = "libvarnel_facekit.so";

// The loads run one after another on a thread pool of the application object, which waits for a load under
// way when it goes.
QThreadPool* LoadThread()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return pool;
}

IFaceKit* LoadKit(const QString& path)
{
    QString error;
    auto* kit = qobject_cast<IFaceKit*>(LoadModule(path, VARNEL_FACEKIT_IID, error));
    if (!kit)
        qWarning("face-analysis module not loaded: %s", qPrintable(error));
    return kit;
}

}  // namespace

QString ModulePath() { return ::ModulePath(kModuleFile); }

QFuture<bool> Preload(const QString& modelFolder)
{
    // By module and model folder: the load under way, or the last one.
    static QHash<QString, QFuture<bool>> loads;
    const QString path = ModulePath();
    QFuture<bool>& load = loads[path + QLatin1Char('\n') + modelFolder];
    if (load.isValid() && (!load.isFinished() || load.result()))
        return load;
    QString error;
    if (!CheckModule(path, VARNEL_FACEKIT_IID, error)) {
        load = QtFuture::makeReadyFuture(false);
        return load;
    }
    auto promise = std::make_shared<QPromise<bool>>();
    load = promise->future();
    promise->start();
    LoadThread()->start([promise, path, modelFolder] {
        IFaceKit* kit = LoadKit(path);
        promise->addResult(kit && kit->LoadFaceModel(modelFolder));
        promise->finish();
    });
    return load;
}

IFaceKit* Kit() { return LoadKit(ModulePath()); }

}  // namespace facekitmodule
