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
#include <optional>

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
// The start of the names of the service's refusals (the user's authorisation was not given).
inline constexpr char kUDisksNotAuthorized[] = "org.freedesktop.UDisks2.Error.NotAuthorized";

// A block object that is a partition, as the service describes it.
struct UDisksPartition {
    int number = 0;
    quint64 offset = 0;  // bytes from the start of its disk
    QString type;        // its entry's type: "0x0c" in an MBR, a type GUID in a GPT
    QString tableType;   // the style of the disk's table: "dos" (MBR) or "gpt"
    QString disk;        // the disk's device node
};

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
    // service sees a partition table on it, `readOnly` whether the medium refuses writes (a card's lock switch).
    QString MatchingBlockObject(const QString& device, const DeviceIdentity& identity, QString* error = nullptr,
                                bool* partitionTable = nullptr, bool* readOnly = nullptr) const;

    // Has the service open the device of block object `block` for reading and writing, for this process (the
    // way for a user who may not open the device; the desktop may ask for a password first, so this waits up
    // to five minutes), exclusively when `exclusive`. Returns the descriptor (close-on-exec, the caller's to
    // close), or -1 with the service's answer in `error`.
    int OpenDevice(const QString& block, bool exclusive, QString* error = nullptr) const;

    // The partition block object `block` is; none (with `error` left empty) when the service knows it as no
    // partition.
    std::optional<UDisksPartition> Partition(const QString& block, QString* error = nullptr) const;
    // Has the service set the type of partition `block`'s entry in its disk's table (for an MBR, "0x0c" and
    // the like); the active user may do so without an administrator.
    bool SetPartitionType(const QString& block, const QString& type, QString* error = nullptr) const;

    // Unmounts the file system of block object `block`; one that is not mounted is no error.
    bool Unmount(const QString& block, QString* error = nullptr) const;

    // Mounts the file system of `block` where the service chooses and returns that mount point; empty on failure.
    QString Mount(const QString& block, QString* error = nullptr) const;

    // Formats `block` as file system `type` ("empty" only wipes it) with volume label `label` (none when
    // empty); `eraseZero` has the service fill the volume with zeros first, `mkfsArgs` (when not empty, and
    // only where TakesMkfsArguments) go to its mkfs. Blocks until the service has finished. `poll` is called
    // once before the service is asked (-1), and while it formats about four times a second with the job's
    // progress in percent (-1 while the service reports none); when it returns false before the service is
    // asked, nothing is asked at all, and later the job is cancelled. `cancelled` tells whether the format
    // was cancelled that way before it began or the service reported the job as cancelled.
    bool Format(const QString& block, const QString& type, const QString& label, bool eraseZero,
                const QStringList& mkfsArgs, const std::function<bool(int percent)>& poll, QString* error = nullptr,
                bool* cancelled = nullptr) const;

    // Ejects the drive that holds `block`; a drive that cannot be ejected is powered off instead. The file
    // systems must be unmounted first.
    bool EjectDrive(const QString& block, QString* error = nullptr) const;
};

}  // namespace platform
