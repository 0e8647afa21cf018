/*
 * Gives the tool's folders and clock, each replaceable through a setter. All overrides live in one
 * mutex-guarded static, shared by every thread. Each getter returns the override when one is set;
 * otherwise it returns the real value from /proc/self/exe, QStandardPaths or the system clock.
 */
#include "platform/Environment.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <climits>
#include <unistd.h>

namespace platform {
namespace {

// Separate active flags let an override be an empty folder, which the getters then return as is.
struct Overrides {
    QMutex mutex;
    QString exeFolder;
    bool appDataActive = false;
    QString appData;
    bool documentsActive = false;
    QString documents;
    std::function<QDateTime()> clock;
};

Overrides& State()
{
    // A function-local static is built once, on first use, even when threads race to it.
    static Overrides s;
    return s;
}

}  // namespace

QString ExecutableFolder()
{
    {
        // The lock covers only the override check; readlink runs unlocked.
        QMutexLocker lock(&State().mutex);
        if (!State().exeFolder.isEmpty())
            return State().exeFolder;
    }
    char buf[PATH_MAX];
    // readlink adds no terminator, so the returned length bounds the string.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return QString();
    const QString path = QString::fromLocal8Bit(buf, int(n));
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // "/opt/tool/bin/run" gives "/opt/tool/bin"; a file directly under "/" gives an empty string.
    return slash < 0 ? QString() : path.left(slash);
}

void SetExecutableFolderOverride(const QString& folder)
{
    QMutexLocker lock(&State().mutex);
    State().exeFolder = folder;
}

QString AppDataFolder()
{
    {
        QMutexLocker lock(&State().mutex);
        if (State().appDataActive)
            return State().appData;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

void SetAppDataFolderOverride(const QString& folder, bool active)
{
    QMutexLocker lock(&State().mutex);
    State().appDataActive = active;
    State().appData = folder;
}

QString DocumentsFolder()
{
    {
        QMutexLocker lock(&State().mutex);
        if (State().documentsActive)
            return State().documents;
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void SetDocumentsFolderOverride(const QString& folder, bool active)
{
    QMutexLocker lock(&State().mutex);
    State().documentsActive = active;
    State().documents = folder;
}

QDateTime Now()
{
    // The clock is copied under the lock and called after it is released, so a clock that calls
    // Now or SetClock does not deadlock on the non-recursive mutex.
    std::function<QDateTime()> clock;
    {
        QMutexLocker lock(&State().mutex);
        clock = State().clock;
    }
    return clock ? clock() : QDateTime::currentDateTime();
}

void SetClock(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&State().mutex);
    State().clock = std::move(clock);
}

}  // namespace platform
