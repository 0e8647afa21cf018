#include "modules/FaceKitModule.h"

#include "platform/Environment.h"

#include <QFile>
#include <QHash>
#include <QLibrary>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace facekitmodule {
namespace {

class Loader {
public:
    static Loader& Instance()
    {
        static Loader loader;
        return loader;
    }

    QString Path()
    {
        std::lock_guard lock(m_mutex);
        return m_path.isEmpty() ? platform::ExecutableFolder() + QStringLiteral("/libvarnel_facekit.so") : m_path;
    }

    void SetPath(const QString& path)
    {
        std::lock_guard lock(m_mutex);
        m_path = path;
    }

    const FaceKitOperations* Operations()
    {
        const QString path = Path();
        std::lock_guard lock(m_loadMutex);
        return LoadedLocked(path) ? m_operations.value(path) : LoadLocked(path);
    }

    void Preload(const std::string& modelFolder)
    {
        const QString path = Path();
        {
            std::lock_guard lock(m_mutex);
            m_modelFolder = modelFolder;
        }
        // With the module loaded, the model load is started at once (it runs on a thread of the module's).
        {
            std::unique_lock library(m_loadMutex, std::try_to_lock);
            if (library.owns_lock() && LoadedLocked(path)) {
                if (const FaceKitOperations* operations = m_operations.value(path); operations && !modelFolder.empty())
                    operations->preloadFaceModel(modelFolder);
                return;
            }
        }
        // Else the module loads on a thread of its own first.
        ++m_busy;
        std::lock_guard lock(m_mutex);
        m_threads.emplace_back([this, modelFolder] {
            const FaceKitOperations* operations = Operations();
            if (operations && !modelFolder.empty())
                operations->preloadFaceModel(modelFolder);
            --m_busy;
        });
    }

    bool Loading()
    {
        if (m_busy > 0)
            return true;
        std::string folder;
        {
            std::lock_guard lock(m_mutex);
            folder = m_modelFolder;
        }
        const FaceKitOperations* operations = folder.empty() ? nullptr : Operations();
        return operations && operations->faceModelLoading(folder);
    }

    ~Loader()
    {
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    // Whether the module at `path` is loaded (m_loadMutex held).
    bool LoadedLocked(const QString& path) const { return m_operations.contains(path); }

    // Loads the module at `path` for good: it is never unloaded, as threads of its own may still run (m_loadMutex
    // held). Null when it cannot be loaded.
    const FaceKitOperations* LoadLocked(const QString& path)
    {
        auto* library = new QLibrary(path);
        library->setLoadHints(QLibrary::PreventUnloadHint);
        const FaceKitOperations* operations = nullptr;
        if (library->load()) {
            if (const auto entry = reinterpret_cast<FaceKitEntry>(library->resolve(VARNEL_FACEKIT_ENTRY)))
                operations = entry();
        } else {
            qWarning("face-analysis module not loaded: %s", qPrintable(library->errorString()));
            delete library;
        }
        // A failed load is tried again next time.
        if (operations)
            m_operations.insert(path, operations);
        return operations;
    }

    std::mutex m_mutex;      // the path and the threads
    std::mutex m_loadMutex;  // the modules
    QString m_path;
    std::string m_modelFolder;                              // of the last preload
    QHash<QString, const FaceKitOperations*> m_operations;  // of every module loaded
    std::atomic<int> m_busy{0};
    std::vector<std::thread> m_threads;
};

}  // namespace

QString ModulePath() { return Loader::Instance().Path(); }

void SetModulePath(const QString& path) { Loader::Instance().SetPath(path); }

void Preload(const QString& modelFolder)
{
    Loader::Instance().Preload(modelFolder.isEmpty() ? std::string() : QFile::encodeName(modelFolder).toStdString());
}

bool Loading() { return Loader::Instance().Loading(); }

const FaceKitOperations* Operations() { return Loader::Instance().Operations(); }

}  // namespace facekitmodule
