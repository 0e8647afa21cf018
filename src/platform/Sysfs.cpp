#include "platform/Sysfs.h"

#include <QFile>

namespace platform {

QByteArray ReadSysfsValue(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(4096).trimmed() : QByteArray();
}

quint32 DiskLogicalBlockSize(const QString& diskName, const QString& sysRoot)
{
    if (diskName.isEmpty() || diskName.contains(QLatin1Char('/')))
        return 512;
    const quint32 size = ReadSysfsValue(sysRoot + QStringLiteral("/class/block/") + diskName
                                        + QStringLiteral("/queue/logical_block_size"))
                             .toUInt();
    return size >= 512 ? size : 512;
}

}  // namespace platform
