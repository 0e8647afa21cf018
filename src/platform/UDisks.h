#pragma once
// A small client of the UDisks2 storage service on the system bus (DBUS_SYSTEM_BUS_ADDRESS when set): the
// format service of the card formatter, and unmount, mount and eject of removable drives. The service is
// looked up at run time; every call fails cleanly when it is missing.

#include "platform/DeviceIdentity.h"
#include "platform/Volumes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

inline constexpr char kUDisksService[] = "org.freedesktop.UDisks2";
inline constexpr char kUDisksRoot[] = "/org/freedesktop/UDisks2";
inline constexpr char kUDisksManager[] = "/org/freedesktop/UDisks2/Manager";
inline constexpr char kUDisksManagerInterface[] = "org.freedesktop.UDisks2.Manager";
inline constexpr char kUDisksBlockInterface[] = "org.freedesktop.UDisks2.Block";
inline constexpr char kUDisksFilesystemInterface[] = "org.freedesktop.UDisks2.Filesystem";
inline constexpr char kUDisksPartitionTableInterface[] = "org.freedesktop.UDisks2.PartitionTable";
inline constexpr char kUDisksPartitionInterface[] = "org.freedesktop.UDisks2.Partition";
inline constexpr char kUDisksDriveInterface[] = "org.freedesktop.UDisks2.Drive";
inline constexpr char kUDisksJobInterface[] = "org.freedesktop.UDisks2.Job";

class UDisksClient {
public:
    // Whether the service answers on the system bus (it may be started on demand).
    bool IsAvailable() const;

    // Whether the service's Format passes options of its own to mkfs ("mkfs-args", from version 2.10 on).
    bool TakesMkfsArguments() const;

    // The removable devices the service knows, as ListRemovableDevices describes them (free space not
    // filled in): those the kernel's rule takes for cards (IsCardDevice), whatever the service's own
    // removable hints say. `answered` tells whether the service answered at all.
    QList<VolumeInfo> RemovableDevices(bool* answered) const;

    // The service's object of block device `device` (a device node); empty when it knows none.
    QString BlockObject(const QString& device, QString* error = nullptr) const;
    // The service's object of `device` when it is the device `identity` describes (the same device number and
    // size); empty, with a reason, when the service knows none or another. `partitionTable` tells whether the
    // service sees a partition table on it.
    QString MatchingBlockObject(const QString& device, const DeviceIdentity& identity, QString* error = nullptr,
                                bool* partitionTable = nullptr) const;

    // Has the service open the device of block object `block` for reading and writing, for this process (the
    // way for a user who may not open the device; the desktop may ask for a password first, so this waits up
    // to five minutes), exclusively when `exclusive`. Returns the descriptor (close-on-exec, the caller's to
    // close), or -1 with the service's answer in `error`.
    int OpenDevice(const QString& block, bool exclusive, QString* error = nullptr) const;

    // Unmounts the file system of block object `block`; one that is not mounted is no error.
    bool Unmount(const QString& block, QString* error = nullptr) const;

    // Mounts the file system of `block` where the service chooses and returns that mount point; empty on failure.
    QString Mount(const QString& block, QString* error = nullptr) const;

    // Formats `block` as file system `type` ("empty" only wipes it) with volume label `label` (none when
    // empty); `eraseZero` has the service fill the volume with zeros first, `mkfsArgs` (when not empty, and
    // only where TakesMkfsArguments) go to its mkfs. Blocks until the service has finished. Meanwhile `poll`
    // is called about four times a second with the job's progress in percent (-1 while the service reports
    // none); when it returns false the job is cancelled. `cancelled` tells whether the service reported the
    // job as cancelled.
    bool Format(const QString& block, const QString& type, const QString& label, bool eraseZero,
                const QStringList& mkfsArgs, const std::function<bool(int percent)>& poll, QString* error = nullptr,
                bool* cancelled = nullptr) const;

    // Ejects the drive that holds `block`; a drive that cannot be ejected is powered off instead. The file
    // systems must be unmounted first.
    bool EjectDrive(const QString& block, QString* error = nullptr) const;
};

}  // namespace platform
