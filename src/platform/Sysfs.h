#pragma once
// What the kernel tells about block devices in sysfs, read one way everywhere. `sysRoot` is "/sys" on the
// machine; tests hand the volume layer a fake tree.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace platform {

// The text of a small sysfs file (one attribute, at most a page), without surrounding blanks; empty where it
// cannot be read.
QByteArray ReadSysfsValue(const QString& path);

// The logical sector size in bytes of the whole disk `diskName` (kernel name, e.g. sdb); 512 where sysfs
// does not tell.
quint32 DiskLogicalBlockSize(const QString& diskName, const QString& sysRoot = QStringLiteral("/sys"));

}  // namespace platform
