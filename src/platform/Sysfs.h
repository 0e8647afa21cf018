#pragma once
// What the kernel tells about block devices in sysfs, read one way everywhere: small attribute files, a
// device's folder by its device number, its device node and its kernel name. `sysRoot` is "/sys" on the
// machine; tests hand the volume layer a fake tree.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace platform {

// The text of a small sysfs file (one attribute, at most a page), without surrounding blanks; empty where it
// cannot be read.
QByteArray ReadSysfsValue(const QString& path);

// The value of `key` in the uevent file of the sysfs folder `folder` ("DISKSEQ" gives "12"); empty where
// there is none.
QByteArray SysfsUeventValue(const QString& folder, const QByteArray& key);

// The sysfs folder of the block device numbered `major`:`minor` (a partition's lies inside its disk's);
// empty where the kernel knows no such block device.
QString BlockDeviceFolder(quint32 major, quint32 minor, const QString& sysRoot = QStringLiteral("/sys"));

// The device node of the block device whose sysfs folder is `folder`: /dev/ and the name its uevent file
// gives (DEVNAME); empty where there is none.
QString BlockDeviceNode(const QString& folder);

// The kernel name of the block device at device node `device` (its last part after links are followed:
// /dev/mapper/x is known to sysfs as dm-N).
QString KernelBlockName(const QString& device);

// The logical sector size in bytes of the whole disk `diskName` (kernel name, e.g. sdb); 512 where sysfs
// does not tell.
quint32 DiskLogicalBlockSize(const QString& diskName, const QString& sysRoot = QStringLiteral("/sys"));

}  // namespace platform
