/*
 * Reads what the kernel's sysfs tree tells about block devices. Small attribute files are read as
 * trimmed text, and uevent files are searched for one key. A device number leads to its canonical
 * folder through the dev/block link, and that folder's DEVNAME gives the node under /dev. Every
 * function returns empty, or 512 for the sector size, where sysfs does not answer.
 */
#include "platform/Sysfs.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

namespace platform {

QByteArray ReadSysfsValue(const QString& path)
{
    QFile f(path);
    // At most 4096 bytes are read. A file that cannot be opened gives an empty array, the same as
    // an empty attribute.
    return f.open(QIODevice::ReadOnly) ? f.read(4096).trimmed() : QByteArray();
}

QByteArray SysfsUeventValue(const QString& folder, const QByteArray& key)
{
    if (folder.isEmpty())
        return QByteArray();
    // The key must be followed by '=', so a search for "DEV" does not match a line "DEVNAME=sdb".
    for (const QByteArray& line : ReadSysfsValue(folder + QStringLiteral("/uevent")).split('\n'))
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    return QByteArray();
}

QString BlockDeviceFolder(quint32 major, quint32 minor, const QString& sysRoot)
{
    // canonicalFilePath follows the link to the device's real folder and is empty when the link
    // does not exist.
    return QFileInfo(sysRoot + QStringLiteral("/dev/block/%1:%2").arg(major).arg(minor)).canonicalFilePath();
}

QString BlockDeviceNode(const QString& folder)
{
    const QByteArray name = SysfsUeventValue(folder, "DEVNAME");
    return name.isEmpty() ? QString() : QStringLiteral("/dev/") + QFile::decodeName(name);
}

QString KernelBlockName(const QString& device)
{
    const QString canonical = QFileInfo(device).canonicalFilePath();
    // A path that does not exist has no canonical form, so its own last part is used.
    return QFileInfo(canonical.isEmpty() ? device : canonical).fileName();
}

quint32 DiskLogicalBlockSize(const QString& diskName, const QString& sysRoot)
{
    // A name holding '/' would point outside class/block, so it gets 512 without any read.
    if (diskName.isEmpty() || diskName.contains(QLatin1Char('/')))
        return 512;
    const quint32 size = ReadSysfsValue(sysRoot + QStringLiteral("/class/block/") + diskName
                                        + QStringLiteral("/queue/logical_block_size"))
                             .toUInt();
    // An unreadable or non-numeric file reads as 0 through toUInt; this and any value below 512
    // become 512.
    return size >= 512 ? size : 512;
}

}  // namespace platform
