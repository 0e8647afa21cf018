/*
 * Lays a FAT32 file system straight onto a card's volume and later writes its label, both through
 * platform::RawVolume. FormatFat32Volume resolves or takes a target, refuses non-card disks and
 * whole disks with a partition table, and reads geometry and partition size. From these,
 * ComputeFat32Layout sizes the FATs. It then zeroes the system area, writes boot, FSInfo and the
 * first FAT sectors, and sets the partition type. FormatState is 1 from the start and becomes 0
 * only after every step succeeds. SetFat32VolumeLabel reads back the boot sector such a format
 * leaves, then renames or adds the root folder's label entry and the boot sector's label field.
 */
#include "sdcard/Fat32Writer.h"

#include "platform/Environment.h"
#include "platform/Volumes.h"
#include "sdcard/FormatEngines.h"
#include "sdcard/FormatState.h"
#include "sdcard/LogSink.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#define FAT32_LOG(...) LogPrintf(VARNEL_LOG_SOURCE(0), __VA_ARGS__)

namespace {

constexpr quint32 kReservedSectors = 32;
constexpr quint32 kFatCount = 2;
constexpr quint32 kMinClusters = 65536;
constexpr quint32 kMaxClusters = 0x0FFFFFF5;  // FAT32's cluster numbers have 28 bits, the top ones reserved
constexpr quint32 kZeroChunkSectors = 128;    // sectors per write while clearing the system area
constexpr quint8 kPartitionTypeFat32Lba = 0x0C;

// Deleter for SectorBuffer, because posix_memalign memory must be released with free rather than
// delete.
struct AlignedFree {
    void operator()(void* p) const { std::free(p); }
};
using SectorBuffer = std::unique_ptr<unsigned char, AlignedFree>;

// Page-aligned and zero-filled, as unbuffered writes need.
SectorBuffer AllocateSectors(std::size_t bytes)
{
    void* p = nullptr;
    // On failure this returns an empty buffer, and every caller checks for it before use.
    if (posix_memalign(&p, 4096, bytes) != 0)
        return SectorBuffer();
    std::memset(p, 0, bytes);
    return SectorBuffer(static_cast<unsigned char*>(p));
}

void Put16(unsigned char* p, quint32 v)
{
    p[0] = quint8(v);
    p[1] = quint8(v >> 8);
}

void Put32(unsigned char* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = quint8(v >> (8 * i));
}

// Builds the boot sector in a zeroed buffer of `bps` bytes. Unset fields stay zero, as FAT32 needs
// for the root-entry and 16-bit size fields. The FSInfo sector is 1 and the backup boot sector is
// 6, matching where FormatFat32Volume writes them.
void FillBootSector(unsigned char* s, quint32 bps, const platform::RawVolume::Geometry& g, quint32 hidden,
                    const Fat32Layout& layout, quint32 serial)
{
    s[0] = 0xEB;
    s[1] = 0x58;
    s[2] = 0x90;
    std::memcpy(s + 3, "MSWIN4.1", 8);
    Put16(s + 11, bps);
    s[13] = quint8(layout.sectorsPerCluster);
    Put16(s + 14, kReservedSectors);
    s[16] = quint8(kFatCount);
    s[21] = 0xF8;
    Put16(s + 24, g.sectorsPerTrack);
    Put16(s + 26, g.heads);
    Put32(s + 28, hidden);
    Put32(s + 32, layout.totalSectors);
    Put32(s + 36, layout.fatSize);
    Put32(s + 44, 2);  // root directory cluster
    Put16(s + 48, 1);  // FSInfo sector
    Put16(s + 50, 6);  // backup boot sector
    s[64] = 0x80;
    s[66] = 0x29;
    Put32(s + 67, serial);
    std::memcpy(s + 71, "NO NAME    ", 11);
    std::memcpy(s + 82, "FAT32   ", 8);
    s[510] = 0x55;
    s[511] = 0xAA;
    // With sectors larger than 512 bytes, the end signature is also placed in the sector's last
    // two bytes.
    if (bps != 512) {
        s[bps - 2] = 0x55;
        s[bps - 1] = 0xAA;
    }
}

// Closes the volume and reports failure; FormatState stays 1.
int Failed(platform::RawVolume& volume)
{
    volume.Close();
    return 0;
}

}  // namespace

Fat32Layout ComputeFat32Layout(quint32 totalSectors, quint32 bytesPerSector)
{
    Fat32Layout l;
    l.totalSectors = totalSectors;
    // Too small or unusable input returns only totalSectors, with sectorsPerCluster, fatSize and
    // clusters left at their defaults.
    if (totalSectors <= kReservedSectors || bytesPerSector == 0 || bytesPerSector > kCardClusterBytes)
        return l;
    // Clusters of 32 KiB, the most FAT allows: 64 sectors of 512 bytes, fewer of larger sectors.
    const quint32 spc = kCardClusterBytes / bytesPerSector;
    l.sectorsPerCluster = spc;
    const quint64 usable = totalSectors - kReservedSectors;
    // Each FAT needs 4 bytes per cluster, so the FAT size is estimated from the usable sectors.
    // Example with 1,000,000 sectors of 512 bytes: spc 64, usable 999,968, fat 3,999,872/32,776+1
    // = 123, clusters (999,968-246)/64 = 15,620. 15,622*4 = 62,488 fits in 123*512 = 62,976, so
    // the loop does not run. systemArea is 32+246+64 = 342.
    quint64 fat = usable * 4 / (quint64(bytesPerSector) * spc + 8) + 1;
    auto clustersFor = [usable, spc](quint64 f) { return usable > kFatCount * f ? (usable - kFatCount * f) / spc : 0; };
    quint64 clusters = clustersFor(fat);
    // The estimate above forgets the two reserved FAT entries; one more FAT sector always makes room.
    while ((clusters + 2) * 4 > fat * bytesPerSector) {
        ++fat;
        clusters = clustersFor(fat);
    }
    l.fatSize = quint32(fat);
    l.clusters = quint32(clusters);
    // The system area covers the reserved sectors, both FATs and the root directory's one cluster,
    // which is everything FormatFat32Volume zeroes.
    l.systemArea = quint32(kReservedSectors + kFatCount * fat + spc);
    return l;
}

quint32 Fat32VolumeSerial(const QDateTime& localTime)
{
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    // The low half mixes day, month, hundredths and seconds, and the high half mixes minute, hour
    // and year. Each half is cut to 16 bits.
    const quint32 lo = quint32(d.day() + (d.month() << 8) + t.msec() / 10 + (t.second() << 8)) & 0xFFFF;
    const quint32 hi = quint32(t.minute() + (t.hour() << 8) + d.year()) & 0xFFFF;
    return (hi << 16) + lo;
}

int WriteSector(platform::RawVolume& volume, quint64 sector, quint32 bytesPerSector, const void* buffer)
{
    // The byte offset is sector times sector size. One whole sector is written from `buffer`.
    if (!volume.WriteAt(sector * bytesPerSector, buffer, bytesPerSector)) {
        FAT32_LOG("Failed to write");
        return 0;
    }
    return 1;
}

// Resolves a drive name to a raw target, then formats it. FormatState is 1 already, so a drive
// that does not resolve leaves it there.
int FormatFat32Volume(const QString& drive)
{
    FormatState = 1;
    QString reason;
    const std::optional<platform::RawVolumeTarget> target = platform::ResolveRawVolume(drive, &reason);
    if (!target) {
        FAT32_LOG("Failed to open device - close any files before formatting and make sure you have Admin "
                  "rights when using fat32format");
        FAT32_LOG(" Are you SURE you're formatting the RIGHT DRIVE!!!");
        FAT32_LOG("%s", qUtf8Printable(reason));
        return 0;
    }
    return FormatFat32Volume(*target);
}

int FormatFat32Volume(const platform::RawVolumeTarget& target)
{
    const quint32 serial = Fat32VolumeSerial(platform::Now());
    FormatState = 1;
    platform::RawVolume volume;

    // Only block devices are checked for a removable disk, and this happens before anything is
    // opened.
    if (target.kind == platform::RawVolumeTarget::Kind::BlockDevice && !platform::IsCardDisk(target.diskName)) {
        FAT32_LOG("Refusing to format %s: the disk is not removable", qUtf8Printable(target.path));
        return 0;
    }

    if (!volume.Open(target)) {
        const int error = volume.LastError();
        FAT32_LOG("Failed to open device - close any files before formatting and make sure you have Admin "
                  "rights when using fat32format");
        FAT32_LOG(" Are you SURE you're formatting the RIGHT DRIVE!!!");
        FAT32_LOG("%s: %s", qUtf8Printable(target.path), std::strerror(error));
        return 0;
    }
    if (!volume.Lock()) {
        FAT32_LOG("Failed to lock device");
        return Failed(volume);
    }
    // This check follows Lock, so it runs on the device as held for writing.
    if (volume.CarriesPartitionTable()) {
        FAT32_LOG("Refusing to format %s: it is a whole disk with a partition table, format its partition",
                  qUtf8Printable(target.path));
        return Failed(volume);
    }

    platform::RawVolume::Geometry geometry;
    if (!volume.GetGeometry(&geometry)) {
        FAT32_LOG("Failed to get device geometry");
        return Failed(volume);
    }
    const quint32 bps = geometry.bytesPerSector;

    platform::RawVolume::PartitionInfo partition;
    bool gpt = false;
    // The extended query is tried only when the plain one fails. `gpt` can become true only here,
    // and when it is true the partition type is never set.
    if (!volume.GetPartitionInfo(&partition)) {
        FAT32_LOG("IOCTL_DISK_GET_PARTITION_INFO failed, trying IOCTL_DISK_GET_PARTITION_INFO_EX\n");
        if (!volume.GetPartitionInfoEx(&partition)) {
            FAT32_LOG("Failed to get partition info (both regular and _ex)");
            return Failed(volume);
        }
        gpt = partition.style != platform::TableStyle::Mbr;
        FAT32_LOG("IOCTL_DISK_GET_PARTITION_INFO_EX ok, GPTMode = %d", gpt ? 1 : 0);
    }

    // The size comes from the partition's length, not the disk's. The 65536 test is in sectors;
    // the real cluster minimum is checked after the layout is computed.
    const quint64 total = partition.length / bps;
    if (total < 65536) {
        FAT32_LOG("This drive is too small for FAT32 - there must be at least 64K clusters\n");
        return Failed(volume);
    }
    // The sector count must fit the boot sector's 32-bit total field.
    if (total >= 0xFFFFFFFFull) {
        FAT32_LOG("This drive is too big for FAT32 - max 2TB supported\n");
        return Failed(volume);
    }
    const quint32 hidden = quint32(partition.hiddenSectors);

    SectorBuffer boot = AllocateSectors(bps);
    SectorBuffer fsInfo = AllocateSectors(bps);
    SectorBuffer firstFat = AllocateSectors(bps);
    SectorBuffer zeros = AllocateSectors(std::size_t(bps) * kZeroChunkSectors);
    if (!boot || !fsInfo || !firstFat || !zeros) {
        FAT32_LOG("Failed to allocate memory");
        return Failed(volume);
    }

    const Fat32Layout layout = ComputeFat32Layout(quint32(total), bps);
    FillBootSector(boot.get(), bps, geometry, hidden, layout, serial);
    Put32(fsInfo.get(), 0x41615252);
    Put32(fsInfo.get() + 484, 0x61417272);
    Put32(fsInfo.get() + 508, 0xAA550000);
    Put32(firstFat.get(), 0x0FFFFFF8);
    Put32(firstFat.get() + 4, 0x0FFFFFFF);
    Put32(firstFat.get() + 8, 0x0FFFFFFF);  // the root directory's one cluster

    // The cluster size is fixed by kCardClusterBytes, so a volume this small is refused rather
    // than given smaller clusters. The 1,000,000-sector example, with 15,620 clusters, ends here.
    if (layout.clusters < kMinClusters) {
        FAT32_LOG("FAT32 must have at least 65536 clusters, try to specify a smaller cluster size or use the "
                  "default (i.e. don't use -cXX)\n");
        return Failed(volume);
    }
    // The FAT, in whole sectors, must hold an entry for every cluster plus the two reserved
    // entries.
    if (layout.clusters > kMaxClusters || (quint64(layout.clusters + 2) * 4 + bps - 1) / bps > layout.fatSize) {
        FAT32_LOG("This drive is too big for this version of fat32format, check for an upgrade\n");
        return Failed(volume);
    }
    // The root directory takes cluster 2, so the free count is one less and the search hint starts
    // at 3.
    Put32(fsInfo.get() + 488, layout.clusters - 1);  // free clusters: all but the root directory's
    Put32(fsInfo.get() + 492, 3);                    // next free cluster

    // The system area is cleared in chunks of 128 sectors with a shorter last chunk. For 342
    // sectors that is 128, 128 and 86.
    for (quint32 sector = 0; sector < layout.systemArea; sector += kZeroChunkSectors) {
        const quint32 count = std::min(kZeroChunkSectors, layout.systemArea - sector);
        if (!volume.WriteAt(quint64(sector) * bps, zeros.get(), std::size_t(count) * bps)) {
            FAT32_LOG("Failed to write");
            return Failed(volume);
        }
    }

    // The boot and FSInfo sectors go to sectors 0 and 1, and the same pair is copied to 6 and 7,
    // matching the backup field.
    for (const quint32 first : {0u, 6u}) {
        if (!WriteSector(volume, first, bps, boot.get()) || !WriteSector(volume, first + 1, bps, fsInfo.get()))
            return Failed(volume);
    }
    // Only each FAT's first sector needs data. FAT 0 starts at sector 32 and FAT 1 at 32 +
    // fatSize; the rest was zeroed above.
    for (quint32 fat = 0; fat < kFatCount; ++fat) {
        if (!WriteSector(volume, kReservedSectors + fat * layout.fatSize, bps, firstFat.get()))
            return Failed(volume);
    }

    // A refused type change counts as a failure only when the partition has hidden sectors.
    if (!gpt && !volume.SetPartitionType(kPartitionTypeFat32Lba) && hidden != 0) {
        // Where the storage service refused, its own words follow on a line of their own.
        const QString detail = volume.LastErrorText();
        if (detail.isEmpty())
            FAT32_LOG("Failed to set partition info");
        else
            FAT32_LOG("Failed to set partition info\n%s", qUtf8Printable(detail.left(300)));
        return Failed(volume);
    }

    // Flush and Unlock must both succeed before FormatState is set to 0.
    if (!volume.Flush()) {
        FAT32_LOG("Failed to dismount device");
        return Failed(volume);
    }
    if (!volume.Unlock()) {
        FAT32_LOG("Failed to unlock device");
        return Failed(volume);
    }
    volume.Close();
    FormatState = 0;
    return 1;
}

int SetFat32VolumeLabel(const platform::RawVolumeTarget& target, const QString& label)
{
    constexpr quint8 kVolumeLabel = 0x08;
    constexpr quint8 kLongNameParts = 0x0F;
    // The label is Latin-1, upper case, and cut or space-padded to exactly 11 bytes. For example,
    // "card" becomes "CARD" followed by seven spaces.
    const QByteArray name = label.toLatin1().toUpper().left(11).leftJustified(11, ' ');
    platform::RawVolume volume;
    platform::RawVolume::Geometry geometry;
    if (!volume.Open(target) || !volume.Lock() || !volume.GetGeometry(&geometry)) {
        FAT32_LOG("Failed to open the volume for its label: %s", std::strerror(volume.LastError()));
        return Failed(volume);
    }
    const quint32 bps = geometry.bytesPerSector;
    SectorBuffer boot = AllocateSectors(bps);
    if (!boot || !volume.ReadAt(0, boot.get(), bps)) {
        FAT32_LOG("Failed to read the boot sector");
        return Failed(volume);
    }
    unsigned char* b = boot.get();
    const quint32 perCluster = b[13];
    const quint32 reserved = platform::LoadLe16(b + 14);
    const quint32 fats = b[16];
    const quint32 fatSize = platform::LoadLe32(b + 36);
    const quint32 rootCluster = platform::LoadLe32(b + 44);
    const quint32 backup = platform::LoadLe16(b + 50);
    // The sector size, type string and end signature must match, and the fields used to find the
    // root must be nonzero. Otherwise nothing is written.
    if (platform::LoadLe16(b + 11) != bps || std::memcmp(b + 82, "FAT32   ", 8) != 0 || b[510] != 0x55 || b[511] != 0xAA
        || perCluster == 0 || reserved == 0 || fats == 0 || fatSize == 0 || rootCluster < 2) {
        FAT32_LOG("The volume holds no FAT32 file system to label");
        return Failed(volume);
    }

    // The root folder's first cluster: an existing label entry is renamed, else the first free entry takes it.
    const std::size_t clusterBytes = std::size_t(perCluster) * bps;
    // The root cluster's byte offset is the reserved sectors, plus all FATs, plus (rootCluster -
    // 2) clusters, all multiplied by the sector size.
    const quint64 rootOffset = (reserved + quint64(fats) * fatSize + quint64(rootCluster - 2) * perCluster) * bps;
    SectorBuffer root = AllocateSectors(clusterBytes);
    if (!root || !volume.ReadAt(rootOffset, root.get(), clusterBytes)) {
        FAT32_LOG("Failed to read the root folder");
        return Failed(volume);
    }
    // An entry value of clusterBytes means no slot has been found yet.
    std::size_t entry = clusterBytes;
    for (std::size_t at = 0; at < clusterBytes; at += 32) {
        const unsigned char* e = root.get() + at;
        const bool free = e[0] == 0x00 || e[0] == 0xE5;
        // Long-name parts set the volume bit too, so they are excluded by their full attribute
        // pattern.
        const bool labelEntry = !free && (e[11] & 0x3F) != kLongNameParts && (e[11] & kVolumeLabel);
        // A label entry found later replaces an earlier free slot. A 0x00 entry marks the end of
        // the folder, and scanning stops there.
        if (labelEntry || (free && entry == clusterBytes))
            entry = at;
        if (labelEntry || e[0] == 0x00)
            break;  // the label's own entry, or the end of the folder
    }
    if (entry == clusterBytes) {
        FAT32_LOG("The root folder has no room for the volume label");
        return Failed(volume);
    }
    unsigned char* e = root.get() + entry;
    std::memset(e, 0, 32);
    std::memcpy(e, name.constData(), 11);
    e[11] = kVolumeLabel;
    const QDateTime now = platform::Now();
    // Time and date are packed in FAT's 16-bit forms: seconds are halved and years counted from
    // 1980, with years before that clamped to 0.
    const quint32 time = quint32(now.time().hour() << 11 | now.time().minute() << 5 | now.time().second() / 2);
    const quint32 date = quint32(qMax(0, now.date().year() - 1980) << 9 | now.date().month() << 5 | now.date().day());
    for (const int at : {14, 22}) {  // created and written
        Put16(e + at, time);
        Put16(e + at + 2, date);
    }
    // Only the sector holding the entry is written back. For example, entry 544 with 512-byte
    // sectors writes from offset 512.
    const std::size_t sector = entry / bps * bps;
    if (!volume.WriteAt(rootOffset + sector, root.get() + sector, bps)) {
        FAT32_LOG("Failed to write");
        return Failed(volume);
    }

    std::memcpy(b + 71, name.constData(), 11);
    // The backup boot sector is rewritten only where its number is nonzero and lies inside the
    // reserved area.
    if (!WriteSector(volume, 0, bps, b) || (backup != 0 && backup < reserved && !WriteSector(volume, backup, bps, b)))
        return Failed(volume);
    if (!volume.Flush() || !volume.Unlock()) {
        FAT32_LOG("Failed to write the volume label out");
        return Failed(volume);
    }
    volume.Close();
    return 1;
}
