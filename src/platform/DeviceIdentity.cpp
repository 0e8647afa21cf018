/*
 * Reads what identifies a card or image file, and keeps a descriptor open on the checked device.
 * ReadDeviceIdentity opens the path through HeldDevice and describes it through that descriptor.
 * If opening is refused for lack of rights, it falls back to stat on the node. Describe builds the
 * identity from the node's stat, sysfs and, for a partition, its entry in the disk's partition
 * table. HeldDevice owns one descriptor, opened itself or adopted from the storage service. Open,
 * OpenWritable and Adopt each close any earlier one first.
 */
#include "platform/DeviceIdentity.h"

#include "platform/RawVolume.h"
#include "platform/Sysfs.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace {

// The id of entry `number` in the partition table of the disk `target` lies on: "ssssssss-nn" of the MBR's
// disk signature and the number, or the GUID of the GPT entry. Empty when the disk cannot be read.
QString PartitionUuid(const RawVolumeTarget& target)
{
    const int fd = ::open(QFile::encodeName(target.parentPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QString();
    struct stat st {};
    int sectorSize = 0;
    QString uuid;
    unsigned char mbr[512];
    // Goes on only if the opened path is still the very disk the target resolved to, its sector
    // size is 512 to 4096, and sector 0 ends with the MBR boot signature; otherwise the id stays
    // empty.
    if (::fstat(fd, &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == dev_t(target.parentDevice)
        && ::ioctl(fd, BLKSSZGET, &sectorSize) == 0 && sectorSize >= 512 && sectorSize <= 4096
        && ::pread(fd, mbr, sizeof mbr, 0) == ssize_t(sizeof mbr) && mbr[510] == 0x55 && mbr[511] == 0xAA) {
        QByteArray header(sectorSize, '\0');
        // A GPT header sits in the second logical sector and begins with "EFI PART"; without one
        // the table is read as an MBR.
        const bool gpt =
            ::pread(fd, header.data(), header.size(), sectorSize) == header.size() && header.startsWith("EFI PART");
        if (!gpt) {
            // The disk signature at MBR offset 440 plus the partition number in hex, so partition
            // 10 gives "…-0a".
            uuid = QString::asprintf("%08x-%02x", LoadLe32(mbr + 440), target.partitionNumber);
        } else {
            const auto* h = reinterpret_cast<const unsigned char*>(header.constData());
            // GPT header fields: the first sector of the entry array (offset 72, 64 bits), the
            // entry count (80) and the entry size (84).
            const quint64 entries = quint64(LoadLe32(h + 72)) | quint64(LoadLe32(h + 76)) << 32;
            const quint32 count = LoadLe32(h + 80);
            const quint32 entrySize = LoadLe32(h + 84);
            unsigned char g[16];
            // The unique GUID lies 16 bytes into an entry; for entries at sector 2, 512-byte
            // sectors, 128-byte entries and partition 3 that is 2·512 + 2·128 + 16 = 1296.
            if (target.partitionNumber >= 1 && quint32(target.partitionNumber) <= count && entrySize >= 128
                && ::pread(fd, g, sizeof g,
                           off_t(entries * quint64(sectorSize) + quint64(target.partitionNumber - 1) * entrySize + 16))
                       == ssize_t(sizeof g))
                uuid =
                    QString::asprintf("%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", LoadLe32(g), LoadLe16(g + 4),
                                      LoadLe16(g + 6), g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
        }
    }
    ::close(fd);
    return uuid;
}

// The identity of what `st` describes; `target` is the block device it resolves to.
std::optional<DeviceIdentity> Describe(const struct stat& st, const std::optional<RawVolumeTarget>& target)
{
    DeviceIdentity id;
    if (S_ISREG(st.st_mode)) {
        id.fileDevice = quint64(st.st_dev);
        id.inode = quint64(st.st_ino);
        id.size = quint64(st.st_size);
        return id;
    }
    // Anything else, or a block device whose volume could not be resolved, has no identity.
    if (!S_ISBLK(st.st_mode) || !target)
        return std::nullopt;
    id.blockDevice = true;
    id.number = quint64(st.st_rdev);
    const QString dir = BlockDeviceFolder(major(st.st_rdev), minor(st.st_rdev));
    // Without a sysfs folder the identity holds only the device number.
    if (dir.isEmpty())
        return id;
    // sysfs gives the size in 512-byte units whatever the logical sector size, so 2048 there is
    // 1048576 bytes.
    id.size = ReadSysfsValue(dir + QStringLiteral("/size")).toULongLong() * 512;
    id.diskSequence = SysfsUeventValue(dir, "DISKSEQ").toULongLong();
    QString diskDir = dir;
    // A non-empty parent path marks a partition: its start and table entry are read, and the
    // serial comes from the parent disk's folder.
    if (!target->parentPath.isEmpty()) {
        id.start = ReadSysfsValue(dir + QStringLiteral("/start")).toULongLong();
        id.partitionUuid = PartitionUuid(*target);
        diskDir = BlockDeviceFolder(major(dev_t(target->parentDevice)), minor(dev_t(target->parentDevice)));
    }
    if (!diskDir.isEmpty())
        id.diskSerial = QString::fromLatin1(ReadSysfsValue(diskDir + QStringLiteral("/device/serial")));
    return id;
}

}  // namespace

std::optional<DeviceIdentity> ReadDeviceIdentity(const QString& path, QString* reason)
{
    HeldDevice held;
    if (held.Open(path, reason))
        return held.Identity(reason);
    // Open leaves errno set, so only a refusal for rights falls back; ENODEV for a wrong kind of
    // file gives none.
    if (errno != EACCES && errno != EPERM)
        return std::nullopt;
    // Without the right to open it, a block device is still described by its node and sysfs, an image file by
    // its node.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    // Without a descriptor, the volume is resolved from the path itself.
    return Describe(st, S_ISBLK(st.st_mode) ? ResolveRawVolume(path, reason) : std::nullopt);
}

HeldDevice::~HeldDevice() { Close(); }

bool HeldDevice::Open(const QString& path, QString* reason)
{
    Close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !(S_ISBLK(st.st_mode) || S_ISREG(st.st_mode))) {
        // A failed fstat or a file of another kind reports ENODEV, since errno then no longer
        // describes the open.
        const int error = fd < 0 ? errno : ENODEV;
        if (fd >= 0)
            ::close(fd);
        if (reason)
            *reason = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
        errno = error;
        return false;
    }
    m_fd = fd;
    return true;
}

bool HeldDevice::OpenWritable(const QString& path, QString* reason)
{
    if (!Open(path, reason))
        return false;
    // Checks write access with the effective ids; a failure other than EACCES or EPERM keeps the
    // device open and succeeds.
    if (::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0
        || (errno != EACCES && errno != EPERM))
        return true;
    const int error = errno;
    Close();
    if (reason)
        *reason = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
    errno = error;
    return false;
}

bool HeldDevice::Adopt(int fd, QString* reason)
{
    Close();
    struct stat st {};
    const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
    // Only a descriptor opened for both reading and writing, on a block device or regular file, is
    // taken; any other is closed here.
    if (flags < 0 || (flags & O_ACCMODE) != O_RDWR || ::fstat(fd, &st) != 0
        || !(S_ISBLK(st.st_mode) || S_ISREG(st.st_mode))) {
        if (fd >= 0)
            ::close(fd);
        if (reason)
            *reason = QStringLiteral("the storage service handed no device open for writing");
        return false;
    }
    m_fd = fd;
    m_fromService = true;
    return true;
}

void HeldDevice::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_fromService = false;
}

QString HeldDevice::Path() const { return QStringLiteral("/dev/fd/%1").arg(m_fd); }

std::optional<RawVolumeTarget> HeldDevice::Volume(QString* reason) const
{
    std::optional<RawVolumeTarget> target = ResolveOpenVolume(m_fd, reason);
    // Only a service descriptor is handed on, because reopening Path() would be checked against
    // the node's permissions again.
    if (target && m_fromService)
        target->descriptor = m_fd;
    return target;
}

std::optional<DeviceIdentity> HeldDevice::Identity(QString* reason) const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return std::nullopt;
    return Describe(st, S_ISBLK(st.st_mode) ? ResolveOpenVolume(m_fd, reason) : std::nullopt);
}

bool HeldDevice::IsWriteProtected() const
{
    struct stat st {};
    // An unreadable descriptor counts as not protected.
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return false;
    if (S_ISBLK(st.st_mode)) {
        int readOnly = 0;
        return ::ioctl(m_fd, BLKROGET, &readOnly) == 0 && readOnly != 0;
    }
    struct statvfs fs {};
    return ::fstatvfs(m_fd, &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
}

quint32 HeldDevice::LogicalSectorSize() const
{
    struct stat st {};
    int size = 0;
    if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISBLK(st.st_mode) && ::ioctl(m_fd, BLKSSZGET, &size) == 0
        && size >= 512)
        return quint32(size);
    // Also 512 when the ioctl fails or reports less than 512.
    return 512;
}

bool HeldDevice::CarriesPartitionTable() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return false;
    // st_size is the byte count of an image file; for a block device it is 0, so BLKGETSIZE64
    // supplies it.
    quint64 bytes = quint64(st.st_size);
    if (S_ISBLK(st.st_mode)) {
        const std::optional<RawVolumeTarget> target = ResolveOpenVolume(m_fd);
        if (!target || !target->parentPath.isEmpty() || ::ioctl(m_fd, BLKGETSIZE64, &bytes) != 0)
            return false;  // a partition, or a disk the kernel does not know
    }
    return DiskCarriesPartitionTable(m_fd, LogicalSectorSize(), bytes);
}

}  // namespace platform
