#include "platform/Mounts.h"

#include "platform/Volumes.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace platform {

bool IsMountedAt(const QString& device, const QString& mountPoint)
{
    if (device.isEmpty() || mountPoint.isEmpty())
        return false;
    VolumeSources sources;
    sources.blkidFallback = false;
    const QString clean = QDir::cleanPath(mountPoint);
    for (const VolumeInfo& v : ReadVolumes(sources))
        if (v.mountPoint == clean && v.device == device)
            return true;
    return false;
}

bool KernelUnmount(const QString& mountPoint, QString* error)
{
    if (::umount2(QFile::encodeName(mountPoint).constData(), 0) == 0)
        return true;
    if (error)
        *error = QStringLiteral("unmount %1: %2").arg(mountPoint, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool KernelMount(const QString& device, const QString& mountPoint, const QString& fileSystem, QString* error)
{
    if (::mount(QFile::encodeName(device).constData(), QFile::encodeName(mountPoint).constData(),
                QFile::encodeName(fileSystem).constData(), MS_NOSUID | MS_NODEV, nullptr)
        == 0)
        return true;
    if (error)
        *error =
            QStringLiteral("mount %1 at %2: %3").arg(device, mountPoint, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

}  // namespace platform
