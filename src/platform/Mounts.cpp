/*
 * Parses a mountinfo file into MountEntry records, one per mount point, and ties mounts to block
 * devices by their device numbers through the sysfs helpers. IsMountedAt reads the table named by
 * the volume layer's current sources and compares kernel block names, so both sides of the
 * comparison go through the same naming. KernelMount and KernelUnmount call the system calls
 * directly and turn errno into an error text when the caller asks for one.
 */
#include "platform/Mounts.h"

#include "platform/Sysfs.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace platform {
namespace {

// Matches whole comma-separated options only, so "ro" is not found inside "errors=remount-ro".
bool HasOption(const QByteArray& options, const char* option)
{
    const QList<QByteArray> parts = options.split(',');
    return std::any_of(parts.begin(), parts.end(), [option](const QByteArray& p) { return p == option; });
}

}  // namespace

QList<MountEntry> ReadMountTable(const QString& mountInfo)
{
    QFile file(mountInfo);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Fields: id, parent id, major:minor, root, mount point, options, optional fields, "-", file system type,
    // source, super options.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QList<MountEntry> mounts;
    QHash<QString, qsizetype> byMountPoint;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.split(' ');
        // The separator moves with the count of optional fields; at least six fixed fields precede
        // it, and type and source must follow it while super options may be missing.
        const qsizetype sep = f.indexOf(QByteArray("-"));
        if (f.size() < 6 || sep < 6 || sep + 3 > f.size())
            continue;
        const QList<QByteArray> numbers = f[2].split(':');
        bool okMajor = false;
        bool okMinor = false;
        MountEntry m;
        if (numbers.size() == 2) {
            m.major = numbers[0].toUInt(&okMajor);
            m.minor = numbers[1].toUInt(&okMinor);
        }
        // A malformed major:minor field counts as no block device rather than half a number.
        if (!okMajor || !okMinor)
            m.major = m.minor = 0;
        m.mountPoint = DecodeMountField(f[4]);
        m.fileSystem = DecodeMountField(f[sep + 1]);
        m.source = DecodeMountField(f[sep + 2]);
        const QByteArray superOptions = sep + 3 < f.size() ? f[sep + 3] : QByteArray();
        m.readOnly = HasOption(f[5], "ro") || HasOption(superOptions, "ro");
        // Dropping a trailing slash lets lookups in QDir::cleanPath form match, while "/" itself
        // stays.
        if (m.mountPoint.size() > 1 && m.mountPoint.endsWith(QLatin1Char('/')))
            m.mountPoint.chop(1);
        // A later mount at the same point replaces the earlier entry in place, keeping its
        // position: /mnt mounted twice yields one entry holding the second mount.
        if (const auto it = byMountPoint.constFind(m.mountPoint); it != byMountPoint.constEnd()) {
            mounts[*it] = m;
        } else {
            byMountPoint.insert(m.mountPoint, mounts.size());
            mounts.append(m);
        }
    }
    return mounts;
}

QString MountedBlockName(const MountEntry& m, const QString& sysRoot)
{
    // The device number wins; the source node is used only when the mount has no number.
    if (m.major != 0)
        return QFileInfo(BlockDeviceFolder(m.major, m.minor, sysRoot)).fileName();
    return m.source.startsWith(QLatin1String("/dev/")) ? KernelBlockName(m.source) : QString();
}

bool IsMountedAt(const QString& device, const QString& mountPoint)
{
    if (device.isEmpty() || mountPoint.isEmpty())
        return false;
    const VolumeSources sources = CurrentVolumeSources();
    const QString clean = QDir::cleanPath(mountPoint);
    // Only the first entry with the cleaned mount point is compared, which after deduplication
    // holds the last mount there.
    for (const MountEntry& m : ReadMountTable(sources.mountInfo))
        if (m.mountPoint == clean)
            return MountedBlockName(m, sources.sysRoot) == KernelBlockName(device);
    return false;
}

bool KernelUnmount(const QString& mountPoint, QString* error)
{
    // Flags 0: no forced or lazy unmount, so a busy file system makes this fail.
    if (::umount2(QFile::encodeName(mountPoint).constData(), 0) == 0)
        return true;
    if (error)
        *error = QStringLiteral("unmount %1: %2").arg(mountPoint, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool KernelMount(const QString& device, const QString& mountPoint, const QString& fileSystem, QString* error)
{
    // Mounted so that set-user-ID bits and device nodes on it take no effect, with no
    // file-system-specific data.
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
