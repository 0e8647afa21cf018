#pragma once
// The kernel's mount table, and mounting through the kernel for machines without the storage service: only a
// process with the right to mount (root) can do it. IsMountedAt always reads the machine's own table (no test
// provider); ReadMountTable reads the file it is given, so tests can hand it a fake one.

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

// Whether `device` is mounted at `mountPoint` in this process's mount table.
bool IsMountedAt(const QString& device, const QString& mountPoint);

// Unmounts the file system at `mountPoint`.
bool KernelUnmount(const QString& mountPoint, QString* error = nullptr);

// Mounts `device` with file system `fileSystem` at `mountPoint`.
bool KernelMount(const QString& device, const QString& mountPoint, const QString& fileSystem, QString* error = nullptr);

}  // namespace platform
