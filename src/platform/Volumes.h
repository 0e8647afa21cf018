#pragma once
// Mounted volumes: what the tool calls a drive. A drive root is the mount point of a volume; a removable
// drive is a volume whose disk the kernel marks removable and that holds nothing the running system uses.
// That one rule (IsCardDevice) decides what is a card wherever the tool asks; the storage service's own
// removable hints never do. Tests inject a fake list (or read a fake mountinfo/sysfs tree), so they never
// look at the machine's real disks.

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace platform {

struct VolumeInfo {
    QString mountPoint;  // without trailing '/' except the root "/"
    QString device;      // e.g. /dev/sdb1
    QString label;       // volume label ("" when none)
    QString fileSystem;  // e.g. vfat
    quint64 totalBytes = 0;
    quint64 freeBytes = 0;   // available to the user
    bool readOnly = false;   // mounted read-only (write protection)
    bool removable = false;  // it may hold a card (IsCardDevice)
};

// Mounted block-device volumes, sorted by device name (digits compared as numbers, so sdb2 before sdb10).
// A mount point that is mounted over shows only its last mount.
QList<VolumeInfo> ListVolumes();

// The volume holding `path` (longest mount-point prefix); none when no listed volume holds it.
std::optional<VolumeInfo> VolumeOfPath(const QString& path);

// The removable volume mounted exactly at `mountPoint` (a folder on it, or any other path, gives none).
std::optional<VolumeInfo> RemovableVolumeAt(const QString& mountPoint);

// The removable volume that holds `path`: its mount point or anything below it. None for a path on a fixed
// volume or on none.
std::optional<VolumeInfo> RemovableVolumeOfPath(const QString& path);

// Replaces the real volume list (tests); nullptr: the real one again.
void SetVolumeProvider(std::function<QList<VolumeInfo>()> provider);

// The removable block devices that can hold a card's volume, mounted or not: every partition of a removable
// disk, or the disk itself when it has none. A reader without a card, an optical drive and an extended
// partition's container are left out.
// `totalBytes` is the size of the device; mountPoint, fileSystem and freeBytes are empty or 0 for a device
// that is not mounted. Sorted by device name. The list comes from the storage service when it answers, else
// from the kernel (sysfs and the mount table). While a test has replaced the volume list, the removable
// volumes of that list stand in for it, unless a device provider is set.
QList<VolumeInfo> ListRemovableDevices();

// The removable device whose mount point or device node `path` is: a mounted card as the volume list has it
// (RemovableVolumeAt), else a device of ListRemovableDevices.
std::optional<VolumeInfo> RemovableDeviceAt(const QString& path);

// Replaces the real list of removable devices (tests); nullptr: the real one again.
void SetRemovableDeviceProvider(std::function<QList<VolumeInfo>()> provider);

// Where the real list is read from. ListVolumes uses the defaults; tests point them at a fake tree.
struct VolumeSources {
    QString mountInfo = QStringLiteral("/proc/self/mountinfo");
    QString sysRoot = QStringLiteral("/sys");                   // holds class/block/<name>
    QString byLabelDir = QStringLiteral("/dev/disk/by-label");  // udev's label links
    QString swaps = QStringLiteral("/proc/swaps");              // the swap areas in use
    bool blkidFallback = true;  // without a by-label folder, ask blkid for the labels of removable volumes
};

// The sources the volume layer reads when no provider stands in (tests point them at a fake tree);
// nullopt: the real ones again.
void SetVolumeSources(std::optional<VolumeSources> sources);
VolumeSources CurrentVolumeSources();

// Reads the volume list from `sources` (no provider involved).
QList<VolumeInfo> ReadVolumes(const VolumeSources& sources);

// The kernel's list of removable devices (as ListRemovableDevices describes it), read from `sources`.
QList<VolumeInfo> ReadRemovableDevices(const VolumeSources& sources);

// Whether the whole disk `diskName` (kernel name, e.g. sdb or mmcblk0) under `sysRoot` is removable: its
// removable flag, or for an SD slot (mmcblk) any card that sysfs does not type as soldered eMMC ("MMC").
bool DiskIsRemovable(const QString& sysRoot, const QString& diskName);
// Tests: decides the removable flag of a disk in place of sysfs (DiskIsRemovable); nullptr goes back to sysfs.
void SetRemovableDiskOverride(std::function<bool(const QString& diskName)> probe);

// Whether block device `device` (a device node) may hold a card, by the kernel's word (CurrentVolumeSources):
// its disk is removable (DiskIsRemovable) and holds none of the running system's root, /boot or anything
// mounted below it, /usr, /var or /home nor a swap area in use, also through a mapped device (built on its
// `slaves`) or a loop device (built on what backs it: a device node, or the device of the mount holding a
// file), every device of such a stack counting; a stack that cannot be followed to its end (it comes back to
// a device it has passed, or goes deeper than the walk does) counts from the device it starts at. Which device
// a mount is on is read from the device number of the mount table, never from the name the mount was given;
// the mount table is read even where a test replaced the volume list.
bool IsCardDevice(const QString& device);
// The same for the whole disk `diskName` (kernel name, e.g. sdb or mmcblk0).
bool IsCardDisk(const QString& diskName);

// Decodes the octal escapes of a mountinfo field ("\040" is a space).
QString DecodeMountField(const QByteArray& field);
// Decodes the "\xHH" escapes of a udev link name ("\x20" is a space).
QString DecodeUdevName(const QString& name);
// Orders device names with digit runs compared as numbers.
bool DeviceNameLess(const QString& a, const QString& b);

}  // namespace platform
