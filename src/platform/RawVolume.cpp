#include "platform/RawVolume.h"

#include "platform/Mounts.h"
#include "platform/Sysfs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace {

struct Hooks {
    QMutex mutex;
    std::function<bool(const QString&, quint64)> write;
};

Hooks& TheHooks()
{
    static Hooks h;
    return h;
}

bool WriteAllowed(const QString& path, quint64 offset)
{
    std::function<bool(const QString&, quint64)> hook;
    {
        QMutexLocker lock(&TheHooks().mutex);
        hook = TheHooks().write;
    }
    return !hook || hook(path, offset);
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

bool SameBlockDevice(const QString& node, dev_t dev)
{
    struct stat st {};
    return ::stat(Native(node).constData(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == dev;
}

std::optional<RawVolumeTarget> Refuse(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return std::nullopt;
}

std::optional<RawVolumeTarget> ResolveBlockDevice(const QString& node, dev_t dev, QString* reason)
{
    const QString sysfs = BlockDeviceFolder(major(dev), minor(dev));
    if (sysfs.isEmpty())
        return Refuse(reason, QStringLiteral("%1 is not known to the kernel's block layer").arg(node));

    RawVolumeTarget target;
    target.kind = RawVolumeTarget::Kind::BlockDevice;
    target.path = node;
    if (QFileInfo::exists(sysfs + QStringLiteral("/partition"))) {
        bool okNumber = false;
        bool okStart = false;
        target.partitionNumber = ReadSysfsValue(sysfs + QStringLiteral("/partition")).toInt(&okNumber);
        // sysfs counts the start in 512-byte units whatever the sector size.
        target.partitionStart = ReadSysfsValue(sysfs + QStringLiteral("/start")).toULongLong(&okStart) * 512;
        const QString diskDir = QFileInfo(sysfs).path();
        target.diskName = QFileInfo(diskDir).fileName();
        target.parentPath = BlockDeviceNode(diskDir);
        bool okDev = false;
        const QList<QByteArray> mm = ReadSysfsValue(diskDir + QStringLiteral("/dev")).split(':');
        dev_t diskDev = 0;
        if (mm.size() == 2) {
            bool okMinor = false;
            diskDev = makedev(mm[0].toUInt(&okDev), mm[1].toUInt(&okMinor));
            okDev = okDev && okMinor;
        }
        if (!okNumber || !okStart || !okDev || target.parentPath.isEmpty()
            || !SameBlockDevice(target.parentPath, diskDev))
            return Refuse(reason, QStringLiteral("the disk holding %1 cannot be found").arg(node));
        target.parentDevice = quint64(diskDev);
    } else {
        target.diskName = QFileInfo(sysfs).fileName();
    }
    return target;
}

std::optional<RawVolumeTarget> ResolveMountPoint(const QString& dir, QString* reason)
{
    if (!QFileInfo(QStringLiteral("/proc/self/mountinfo")).isReadable())
        return Refuse(reason, QStringLiteral("the mount table cannot be read"));
    const QList<MountEntry> mounts = ReadMountTable();
    const auto mount =
        std::find_if(mounts.begin(), mounts.end(), [&dir](const MountEntry& m) { return m.mountPoint == dir; });
    if (mount == mounts.end())
        return Refuse(reason, QStringLiteral("%1 is not a mount point").arg(dir));
    if (mount->major == 0)
        return Refuse(reason, QStringLiteral("%1 is not mounted from a block device").arg(dir));
    const dev_t dev = makedev(mount->major, mount->minor);
    const QString node = BlockDeviceNode(BlockDeviceFolder(mount->major, mount->minor));
    if (node.isEmpty() || !SameBlockDevice(node, dev))
        return Refuse(reason, QStringLiteral("the device mounted on %1 cannot be found").arg(dir));
    return ResolveBlockDevice(node, dev, reason);
}

bool HasMbrSignature(const unsigned char* sector)
{
    return sector[510] == 0x55 && sector[511] == 0xAA;
}

bool HasProtectiveEntry(const unsigned char* sector)
{
    for (int i = 0; i < 4; ++i) {
        if (sector[446 + 16 * i + 4] == 0xEE)
            return true;
    }
    return false;
}

bool IsPowerOfTwo(quint32 v) { return v != 0 && (v & (v - 1)) == 0; }

// A boot sector of a FAT file system whose parameters all agree with each other and with the disk: a jump,
// the disk's sector size, a sensible cluster size, reserved sectors, one or two FATs, a media byte, and a
// file system that fits both its own size and the disk.
bool IsConsistentFatBootSector(const unsigned char* s, quint32 sectorSize, quint64 diskSectors)
{
    const bool jump = (s[0] == 0xEB && s[2] == 0x90) || s[0] == 0xE9;
    const quint32 bps = LoadLe16(s + 11);
    const quint32 perCluster = s[13];
    const quint32 reserved = LoadLe16(s + 14);
    const quint32 fats = s[16];
    const quint32 rootEntries = LoadLe16(s + 17);
    const quint64 total = LoadLe16(s + 19) ? LoadLe16(s + 19) : LoadLe32(s + 32);
    const bool fat32 = LoadLe16(s + 22) == 0;
    const quint64 fatSize = fat32 ? LoadLe32(s + 36) : LoadLe16(s + 22);
    if (!jump || bps != sectorSize || !IsPowerOfTwo(perCluster) || perCluster > 128 || reserved == 0
        || (fats != 1 && fats != 2) || (s[21] != 0xF0 && s[21] < 0xF8) || total == 0 || total > diskSectors
        || fatSize == 0 || (fat32 && rootEntries != 0))
        return false;
    const quint64 rootSectors = (quint64(rootEntries) * 32 + bps - 1) / bps;
    return reserved + fats * fatSize + rootSectors < total;
}

// Partition entries that describe partitions of this disk: every entry empty or with a boot flag of 0x00
// or 0x80, a start and a length, lying on the disk; at least one not empty.
bool HasValidPartitionEntries(const unsigned char* sector, quint64 diskSectors)
{
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        const unsigned char* e = sector + 446 + 16 * i;
        if (e[0] != 0x00 && e[0] != 0x80)
            return false;
        if (e[4] == 0)
            continue;
        const quint64 start = LoadLe32(e + 8);
        const quint64 count = LoadLe32(e + 12);
        if (start == 0 || count == 0 || start + count > diskSectors)
            return false;
        any = true;
    }
    return any;
}

// Whether the first sector of a whole disk is an MBR partition table, so that the disk must not be formatted
// as one volume. Valid partition entries make it a table whatever the bytes before them look like; a table
// with entries that do not fit this disk is still one unless the sector is a complete, consistent FAT boot
// sector. A sector with neither (no signature, or no entry at all) is no table.
bool LooksLikePartitionTable(const unsigned char* sector, quint32 sectorSize, quint64 diskSectors)
{
    if (!HasMbrSignature(sector))
        return false;
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        const unsigned char* e = sector + 446 + 16 * i;
        if (e[0] != 0x00 && e[0] != 0x80)
            return false;  // boot code or text where a table would stand
        if (e[4] != 0)
            any = true;
    }
    if (!any)
        return false;
    if (HasValidPartitionEntries(sector, diskSectors))
        return true;
    return !IsConsistentFatBootSector(sector, sectorSize, diskSectors);
}

// Whether the first two sectors of a whole disk hold a GPT (behind its protective MBR) or an MBR partition
// table (LooksLikePartitionTable).
bool StartsWithPartitionTable(const unsigned char* s, quint32 sectorSize, quint64 diskSectors)
{
    if (HasMbrSignature(s) && HasProtectiveEntry(s) && std::memcmp(s + sectorSize, "EFI PART", 8) == 0)
        return true;
    return LooksLikePartitionTable(s, sectorSize, diskSectors);
}

// Whether the kernel lists partitions of the whole disk `dev`.
bool KernelListsPartitions(dev_t dev)
{
    const QString folder = BlockDeviceFolder(major(dev), minor(dev));
    if (folder.isEmpty())
        return false;
    const QDir sysfs(folder);
    for (const QString& child : sysfs.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFileInfo::exists(sysfs.filePath(child + QStringLiteral("/partition"))))
            return true;
    }
    return false;
}

bool IsExtendedType(quint8 type) { return type == 0x05 || type == 0x0F || type == 0x85; }

// Reads the 512 bytes at `offset` of `fd`, which must end in the boot signature.
bool ReadBootRecord(int fd, quint64 offset, unsigned char* sector)
{
    return ::pread(fd, sector, 512, off_t(offset)) == 512 && HasMbrSignature(sector);
}

// The byte offset of the type of MBR entry `number` (1 to 4) of the disk open as `fd`, when that entry
// describes the partition at byte `start` (sectors of `pss` bytes).
std::optional<quint64> PrimaryEntryType(int fd, int number, quint64 start, quint32 pss)
{
    unsigned char sector[512];
    const int entry = 446 + 16 * (number - 1);
    if (!ReadBootRecord(fd, 0, sector) || sector[entry + 4] == 0 || IsExtendedType(sector[entry + 4])
        || quint64(LoadLe32(sector + entry + 8)) * pss != start)
        return std::nullopt;
    return quint64(entry + 4);
}

// The byte offset of the type of the entry that describes the logical partition at byte `start`: in the
// chain of extended boot records of the MBR's extended partition, each entry's start counts from its own
// record, each link's from the extended partition.
std::optional<quint64> LogicalEntryType(int fd, quint64 start, quint32 pss)
{
    unsigned char sector[512];
    if (!ReadBootRecord(fd, 0, sector))
        return std::nullopt;
    quint64 extended = 0;
    for (int i = 0; i < 4 && !extended; ++i)
        if (IsExtendedType(sector[446 + 16 * i + 4]))
            extended = LoadLe32(sector + 446 + 16 * i + 8);
    quint64 record = extended;
    for (int hops = 0; extended && hops < 256; ++hops) {
        if (!ReadBootRecord(fd, record * pss, sector))
            return std::nullopt;
        quint64 next = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned char* e = sector + 446 + 16 * i;
            if (e[4] == 0)
                continue;
            if (IsExtendedType(e[4])) {
                next = next ? next : extended + LoadLe32(e + 8);
                continue;
            }
            if ((record + LoadLe32(e + 8)) * pss == start)
                return record * pss + 446 + 16 * i + 4;
        }
        if (!next || next == record)
            break;
        record = next;
    }
    return std::nullopt;
}

struct AlignedFree {
    void operator()(void* p) const { std::free(p); }
};
using AlignedBuffer = std::unique_ptr<unsigned char, AlignedFree>;

AlignedBuffer AllocateAligned(std::size_t size)
{
    void* p = nullptr;
    if (posix_memalign(&p, 4096, size) != 0)
        return AlignedBuffer();
    std::memset(p, 0, size);
    return AlignedBuffer(static_cast<unsigned char*>(p));
}

}  // namespace

std::optional<RawVolumeTarget> ResolveRawVolume(const QString& mountPointOrPath, QString* reason)
{
    if (mountPointOrPath.isEmpty())
        return Refuse(reason, QStringLiteral("no volume given"));
    const QString path = QFileInfo(mountPointOrPath).canonicalFilePath();
    if (path.isEmpty())
        return Refuse(reason, QStringLiteral("%1 does not exist").arg(mountPointOrPath));
    struct stat st {};
    if (::stat(Native(path).constData(), &st) != 0)
        return Refuse(reason, QStringLiteral("%1 cannot be examined").arg(path));
    if (S_ISDIR(st.st_mode))
        return ResolveMountPoint(path, reason);
    if (S_ISBLK(st.st_mode))
        return ResolveBlockDevice(path, st.st_rdev, reason);
    if (S_ISREG(st.st_mode)) {
        RawVolumeTarget target;
        target.kind = RawVolumeTarget::Kind::ImageFile;
        target.path = path;
        return target;
    }
    return Refuse(reason, QStringLiteral("%1 is not a block device or an image file").arg(path));
}

std::optional<RawVolumeTarget> ResolveImagePartition(const QString& imagePath, int number, QString* reason)
{
    if (number < 1 || number > 4)
        return Refuse(reason, QStringLiteral("only the four primary partitions can be chosen"));
    const QString path = QFileInfo(imagePath).canonicalFilePath();
    QFile f(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return Refuse(reason, QStringLiteral("%1 is not a readable image file").arg(imagePath));
    const QByteArray head = f.read(512);
    const auto* sector = reinterpret_cast<const unsigned char*>(head.constData());
    if (head.size() < 512 || !HasMbrSignature(sector) || HasProtectiveEntry(sector))
        return Refuse(reason, QStringLiteral("%1 has no MBR partition table").arg(path));
    const unsigned char* e = sector + 446 + 16 * (number - 1);
    const quint64 start = LoadLe32(e + 8);
    const quint64 count = LoadLe32(e + 12);
    if (e[4] == 0 || start == 0 || count == 0 || (start + count) * 512 > quint64(f.size()))
        return Refuse(reason, QStringLiteral("partition %1 of %2 is empty or lies outside the file")
                                  .arg(number).arg(path));
    RawVolumeTarget target;
    target.kind = RawVolumeTarget::Kind::ImageFile;
    target.path = path;
    target.offset = start * 512;
    target.length = count * 512;
    target.parentPath = path;
    target.partitionNumber = number;
    target.partitionStart = start * 512;
    return target;
}

std::optional<RawVolumeTarget> ResolveOpenVolume(int fd, QString* reason)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return Refuse(reason, QStringLiteral("no open volume given"));
    const QString path = QStringLiteral("/dev/fd/%1").arg(fd);
    if (S_ISBLK(st.st_mode))
        return ResolveBlockDevice(path, st.st_rdev, reason);
    if (!S_ISREG(st.st_mode))
        return Refuse(reason, QStringLiteral("%1 is not a block device or an image file").arg(path));
    RawVolumeTarget target;
    target.kind = RawVolumeTarget::Kind::ImageFile;
    target.path = path;
    return target;
}

bool DiskCarriesPartitionTable(int fd, quint32 sectorSize, quint64 bytes)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    if (S_ISBLK(st.st_mode) && KernelListsPartitions(st.st_rdev))
        return true;
    if (sectorSize < 512 || bytes < 2ull * sectorSize)
        return false;
    AlignedBuffer buf = AllocateAligned(2 * sectorSize);
    if (!buf || ::pread(fd, buf.get(), 2 * sectorSize, 0) != ssize_t(2 * sectorSize))
        return false;
    return StartsWithPartitionTable(buf.get(), sectorSize, bytes / sectorSize);
}

void SetRawVolumeWriteHook(std::function<bool(const QString& path, quint64 offset)> hook)
{
    QMutexLocker lock(&TheHooks().mutex);
    TheHooks().write = std::move(hook);
}

RawVolume::~RawVolume()
{
    Close();
}

bool RawVolume::Fail(int error)
{
    m_error = error ? error : EIO;
    return false;
}

bool RawVolume::Open(const RawVolumeTarget& target)
{
    Close();
    m_target = target;
    const bool block = target.kind == RawVolumeTarget::Kind::BlockDevice;
    const int fd = target.descriptor >= 0
                       ? ::fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0)
                       : ::open(Native(target.path).constData(), O_RDWR | O_CLOEXEC | (block ? O_DIRECT : 0));
    if (fd < 0)
        return Fail(errno);
    m_fd = fd;
    if (target.descriptor >= 0 && (::fcntl(m_fd, F_GETFL) & O_ACCMODE) != O_RDWR) {
        Close();
        return Fail(EBADF);
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        const int error = errno;
        Close();
        return Fail(error);
    }
    if (block) {
        int readOnly = 0;
        quint64 size = 0;
        if (!S_ISBLK(st.st_mode) || ::ioctl(m_fd, BLKROGET, &readOnly) != 0
            || ::ioctl(m_fd, BLKGETSIZE64, &size) != 0) {
            Close();
            return Fail(ENODEV);
        }
        if (readOnly) {
            Close();
            return Fail(EROFS);
        }
        m_length = size;
    } else {
        const quint64 fileSize = quint64(st.st_size);
        if (!S_ISREG(st.st_mode) || target.offset > fileSize
            || (target.length && target.length > fileSize - target.offset)) {
            Close();
            return Fail(EINVAL);
        }
        m_length = target.length ? target.length : fileSize - target.offset;
    }
    return true;
}

bool RawVolume::Lock()
{
    if (m_fd < 0)
        return Fail(EBADF);
    if (m_target.kind == RawVolumeTarget::Kind::ImageFile) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
            return Fail(errno);
        m_locked = true;
        return true;
    }
    if (m_target.descriptor >= 0) {
        // The storage service opened it for this process, exclusively where it was asked to; the tool may not
        // open it again itself.
        m_locked = true;
        return true;
    }
    // O_EXCL on a block device fails while it is mounted or claimed by another exclusive opener, and keeps
    // anyone from mounting it while this descriptor is open.
    const int fd = ::open(Native(m_target.path).constData(), O_RDWR | O_CLOEXEC | O_DIRECT | O_EXCL);
    if (fd < 0)
        return Fail(errno);
    struct stat a {};
    struct stat b {};
    if (::fstat(m_fd, &a) != 0 || ::fstat(fd, &b) != 0 || a.st_rdev != b.st_rdev) {
        ::close(fd);
        return Fail(ENODEV);
    }
    ::close(m_fd);
    m_fd = fd;
    m_locked = true;
    return true;
}

bool RawVolume::GetGeometry(Geometry* geometry)
{
    if (m_fd < 0)
        return Fail(EBADF);
    Geometry g;
    g.heads = 255;
    g.sectorsPerTrack = 63;
    if (m_target.kind == RawVolumeTarget::Kind::BlockDevice) {
        int sectorSize = 0;
        if (::ioctl(m_fd, BLKSSZGET, &sectorSize) != 0)
            return Fail(errno);
        g.bytesPerSector = quint32(sectorSize);
        hd_geometry hd {};
        if (::ioctl(m_fd, HDIO_GETGEO, &hd) == 0 && hd.heads && hd.sectors) {
            g.heads = hd.heads;
            g.sectorsPerTrack = hd.sectors;
        }
    } else {
        g.bytesPerSector = m_target.imageSectorSize;
    }
    // FAT knows sector sizes of 512 to 4096 bytes, powers of two.
    const quint32 bps = g.bytesPerSector;
    if (bps < 512 || bps > 4096 || (bps & (bps - 1)) != 0)
        return Fail(EINVAL);
    *geometry = g;
    return true;
}

quint64 RawVolume::VolumeLength() const
{
    return m_length;
}

RawVolume::TableStyle RawVolume::ParentStyle(quint32* parentSectorSize, bool* readable)
{
    const int fd = ::open(Native(m_target.parentPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A disk this user may not open: its table as the storage service reports it, never a guess.
        const int error = errno;
        const TableStyle reported = m_target.serviceTableStyle;
        const bool known =
            (error == EACCES || error == EPERM) && (reported == TableStyle::Mbr || reported == TableStyle::Gpt);
        if (readable)
            *readable = known;
        if (!known)
            Fail(error);
        return known ? reported : TableStyle::Unknown;
    }
    if (readable)
        *readable = true;
    quint32 pss = m_target.imageSectorSize;
    if (m_target.kind == RawVolumeTarget::Kind::BlockDevice) {
        int size = 0;
        pss = ::ioctl(fd, BLKSSZGET, &size) == 0 ? quint32(size) : 0;
    }
    TableStyle style = TableStyle::Unknown;
    if (pss >= 512 && pss <= 4096) {
        QByteArray buf(int(2 * pss), '\0');
        if (::pread(fd, buf.data(), buf.size(), 0) == buf.size()) {
            const auto* s = reinterpret_cast<const unsigned char*>(buf.constData());
            if (HasMbrSignature(s) && HasProtectiveEntry(s) && std::memcmp(s + pss, "EFI PART", 8) == 0)
                style = TableStyle::Gpt;
            else if (HasMbrSignature(s) && !HasProtectiveEntry(s))
                style = TableStyle::Mbr;
        }
    }
    ::close(fd);
    if (parentSectorSize)
        *parentSectorSize = pss;
    return style;
}

bool RawVolume::GetPartitionInfoEx(PartitionInfo* info)
{
    Geometry g;
    if (!GetGeometry(&g))
        return false;
    PartitionInfo p;
    p.length = VolumeLength();
    if (!m_target.parentPath.isEmpty()) {
        bool readable = false;
        p.style = ParentStyle(nullptr, &readable);
        if (!readable)
            return false;
        p.hiddenSectors = m_target.partitionStart / g.bytesPerSector;
    }
    *info = p;
    return true;
}

bool RawVolume::GetPartitionInfo(PartitionInfo* info)
{
    PartitionInfo p;
    if (!GetPartitionInfoEx(&p))
        return false;
    if (p.style != TableStyle::None && p.style != TableStyle::Mbr)
        return Fail(ENOTSUP);
    *info = p;
    return true;
}

bool RawVolume::CarriesPartitionTable()
{
    if (!m_target.parentPath.isEmpty())
        return false;  // a partition, not a whole disk
    if (m_target.kind == RawVolumeTarget::Kind::BlockDevice) {
        struct stat st {};
        if (::fstat(m_fd, &st) == 0 && KernelListsPartitions(st.st_rdev))
            return true;
    }
    Geometry g;
    if (!GetGeometry(&g) || VolumeLength() < 2ull * g.bytesPerSector)
        return false;
    AlignedBuffer buf = AllocateAligned(2 * g.bytesPerSector);
    if (!buf || !ReadAt(0, buf.get(), 2 * g.bytesPerSector))
        return false;
    return StartsWithPartitionTable(buf.get(), g.bytesPerSector, VolumeLength() / g.bytesPerSector);
}

bool RawVolume::ReadAt(quint64 offset, void* data, std::size_t size)
{
    if (m_fd < 0)
        return Fail(EBADF);
    if (offset > m_length || size > m_length - offset)
        return Fail(EINVAL);
    auto* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd, p + done, size - done, off_t(m_target.offset + offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(n < 0 ? errno : EIO);
        done += std::size_t(n);
    }
    return true;
}

bool RawVolume::WriteAt(quint64 offset, const void* data, std::size_t size)
{
    if (m_fd < 0)
        return Fail(EBADF);
    if (offset > m_length || size > m_length - offset)
        return Fail(EINVAL);
    if (!WriteAllowed(m_target.path, m_target.offset + offset))
        return Fail(EIO);
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, p + done, size - done, off_t(m_target.offset + offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(n < 0 ? errno : EIO);
        done += std::size_t(n);
    }
    return true;
}

bool RawVolume::SetPartitionType(quint8 type)
{
    if (m_fd < 0)
        return Fail(EBADF);
    m_errorText.clear();
    if (m_target.parentPath.isEmpty() || m_target.partitionNumber < 1)
        return Fail(ENOTSUP);  // no table
    quint32 pss = 0;
    if (ParentStyle(&pss) != TableStyle::Mbr)
        return Fail(ENOTSUP);
    const int fd = ::open(Native(m_target.parentPath).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A disk this user may not write to: the storage service sets the type of the volume's own entry.
        if ((error == EACCES || error == EPERM) && m_target.setTypeThroughService) {
            QString text;
            if (m_target.setTypeThroughService(type, &text))
                return true;
            m_errorText = text;
        }
        return Fail(error);
    }
    struct stat st {};
    if (m_target.kind == RawVolumeTarget::Kind::BlockDevice
        && (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != dev_t(m_target.parentDevice))) {
        ::close(fd);
        return Fail(ENODEV);  // the disk's node no longer leads to the disk that holds the volume
    }
    // A primary partition's entry stands in the MBR, a logical one's in the extended boot record before it.
    const std::optional<quint64> typeOffset =
        m_target.partitionNumber <= 4 ? PrimaryEntryType(fd, m_target.partitionNumber, m_target.partitionStart, pss)
                                      : LogicalEntryType(fd, m_target.partitionStart, pss);
    unsigned char current = 0;
    int error = 0;
    if (!typeOffset || ::pread(fd, &current, 1, off_t(*typeOffset)) != 1)
        error = EINVAL;  // no entry of this volume
    else if (current == type)
        error = 0;
    else if (!WriteAllowed(m_target.parentPath, *typeOffset))
        error = EIO;
    else if (::pwrite(fd, &type, 1, off_t(*typeOffset)) != 1 || ::fsync(fd) != 0)
        error = errno ? errno : EIO;
    ::close(fd);
    return error == 0 || Fail(error);
}

bool RawVolume::Flush()
{
    if (m_fd < 0)
        return Fail(EBADF);
    // Unbuffered writes already dropped the kernel's cached copies of what they overwrote; fsync also empties
    // the device's own write cache.
    if (::fsync(m_fd) != 0)
        return Fail(errno);
    return true;
}

bool RawVolume::Unlock()
{
    if (m_fd < 0)
        return Fail(EBADF);
    if (m_locked && m_target.kind == RawVolumeTarget::Kind::ImageFile && ::flock(m_fd, LOCK_UN) != 0)
        return Fail(errno);
    // A block device's exclusive claim ends when its descriptor closes.
    m_locked = false;
    return true;
}

void RawVolume::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_locked = false;
}

}  // namespace platform
