#pragma once
// The kernel's mount table, and mounting through the kernel for machines without the storage service: only a
// process with the right to mount (root) can do it. ReadMountTable reads the file it is given, IsMountedAt the
// volume layer's current sources (the machine's own, or a fake tree a test set), so tests can hand them fakes.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace platform {

// One visible mount of a mountinfo file. The device is the one its `major:minor` field names: the source is
// only what the mount was given ("/dev/root" when the kernel mounted the root itself, a link's name, ...)
// and names no device for certain.
struct MountEntry {
    QString mountPoint;  // decoded, without trailing '/' except the root "/"
    QString source;      // decoded mount source, e.g. /dev/sdb1, /dev/root, tmpfs
    QString fileSystem;
    quint32 major = 0;  // 0: no block device (proc, tmpfs, btrfs subvolumes, ...)
    quint32 minor = 0;
    bool readOnly = false;  // mounted read-only, or its file system is
};

// The visible mounts of the mountinfo file `mountInfo`, in its order: a mount point that is mounted over
// shows only its last mount. Empty when the file cannot be read.
QList<MountEntry> ReadMountTable(const QString& mountInfo = QStringLiteral("/proc/self/mountinfo"));

// The kernel name of the block device that mount `m` is on, by its device number (through the sysfs tree
// below `sysRoot`), whatever source name the mount was given. A mount whose numbers name no block device (a
// btrfs subvolume) is known by its source's node where that is one; empty for a mount of no block device.
QString MountedBlockName(const MountEntry& m, const QString& sysRoot = QStringLiteral("/sys"));

// Whether block device `device` is the last mount at `mountPoint` in the mount table of the volume layer's
// current sources: the same device by the mount table's device number (MountedBlockName), never by the name
// the mount was given.
bool IsMountedAt(const QString& device, const QString& mountPoint);

// Unmounts the file system at `mountPoint`.
bool KernelUnmount(const QString& mountPoint, QString* error = nullptr);

// Mounts `device` with file system `fileSystem` at `mountPoint`.
bool KernelMount(const QString& device, const QString& mountPoint, const QString& fileSystem, QString* error = nullptr);

}  // namespace platform
