#pragma once
// Raw, exclusive access to one volume for the card formatter: the block device of a card's partition (or of a
// card without a partition table), or an image file. The volume is always one the tool resolved itself with the
// functions below; no path here ever reaches a shell.

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <optional>

namespace platform {

// Little-endian numbers of on-disk structures (partition tables, boot sectors).
inline quint32 LoadLe16(const unsigned char* p) { return quint32(p[0]) | quint32(p[1]) << 8; }
inline quint32 LoadLe32(const unsigned char* p) { return LoadLe16(p) | LoadLe16(p + 2) << 16; }

// The style of the partition table that lists a volume.
enum class TableStyle { None, Mbr, Gpt, Unknown };

// A volume resolved by the tool: where its bytes live and which partition-table entry describes it.
struct RawVolumeTarget {
    enum class Kind { BlockDevice, ImageFile };
    Kind kind = Kind::ImageFile;
    QString path;                   // device node or image file that holds the volume
    quint64 offset = 0;             // image files: byte offset of the volume inside the file
    quint64 length = 0;             // image files: byte length of the volume; 0 up to the end of the file
    quint32 imageSectorSize = 512;  // image files: the sector size the volume is formatted with
    QString diskName;               // block devices: kernel name of the whole disk ("sdb", "mmcblk0")
    // The partition-table entry; an empty parentPath means the volume is not a partition.
    QString parentPath;             // disk (device node or image file) whose table lists the volume
    quint64 parentDevice = 0;       // block devices: the device number of that disk
    int partitionNumber = 0;        // the entry's number as the kernel counts (1 to 4 primary, 5 on logical)
    quint64 partitionStart = 0;     // byte offset of the volume on the parent
    // A descriptor open for reading and writing that the storage service gave this process: the volume is
    // written through a copy of it and its path is never opened again (reopening /dev/fd/N checks the node's
    // permissions, which the user lacks). Its exclusive claim, where the service was asked for one, is the lock.
    int descriptor = -1;
    // A partition on a disk this process may not open (an ordinary user's card): the style of the disk's table
    // as the storage service reports it, and the service's way to set the entry's type. Used only where the
    // disk itself cannot be opened; with neither, such a partition's table is not known.
    TableStyle serviceTableStyle = TableStyle::Unknown;
    std::function<bool(quint8 type, QString* error)> setTypeThroughService;
};

// Resolves a mount point, a block device node or an image file. A mount point gives the block device mounted
// there. Fails with a reason for anything else (missing path, folder that is not a mount point, character
// device, a mount without a block device).
std::optional<RawVolumeTarget> ResolveRawVolume(const QString& mountPointOrPath, QString* reason = nullptr);

// The primary partition `number` (1 to 4) of the MBR in an image file with 512-byte sectors.
std::optional<RawVolumeTarget> ResolveImagePartition(const QString& imagePath, int number,
                                                     QString* reason = nullptr);

// Resolves the block device or image file open as descriptor `fd`. The target reaches it through /dev/fd/N,
// never through its node, so it is the very device that was opened whatever became of the node since.
std::optional<RawVolumeTarget> ResolveOpenVolume(int fd, QString* reason = nullptr);

// Whether the whole disk or image file open as `fd` (`bytes` long, in sectors of `sectorSize`) carries a
// partition table, as RawVolume::CarriesPartitionTable tells.
bool DiskCarriesPartitionTable(int fd, quint32 sectorSize, quint64 bytes);

// Tests: called before every write of a RawVolume with the target path and the byte offset on it; returning
// false fails the write with EIO as a vanished device would. nullptr removes the hook.
void SetRawVolumeWriteHook(std::function<bool(const QString& path, quint64 offset)> hook);

// One open volume. Offsets are relative to the start of the volume; nothing is ever read or written outside it.
class RawVolume {
public:
    using TableStyle = platform::TableStyle;

    struct Geometry {
        quint32 bytesPerSector = 0;
        quint32 sectorsPerTrack = 0;  // 63 when the device reports none
        quint32 heads = 0;            // 255 when the device reports none
    };

    struct PartitionInfo {
        quint64 length = 0;         // bytes
        quint64 hiddenSectors = 0;  // sectors before the volume on its disk
        TableStyle style = TableStyle::None;
    };

    RawVolume() = default;
    ~RawVolume();
    RawVolume(const RawVolume&) = delete;
    RawVolume& operator=(const RawVolume&) = delete;

    // Opens for reading and writing, unbuffered (O_DIRECT) on block devices. Fails for a read-only device.
    bool Open(const RawVolumeTarget& target);
    // Takes the volume for this process alone: fails while it is mounted or held exclusively elsewhere.
    bool Lock();
    bool IsOpen() const { return m_fd >= 0; }

    bool GetGeometry(Geometry* geometry);
    // Length and hidden sectors of a volume that is no partition or a partition of an MBR disk; fails for
    // other partition tables.
    bool GetPartitionInfo(PartitionInfo* info);
    // The same for every volume, with the style of the table that lists it (Unknown when it holds neither an
    // MBR nor a GPT). Fails for a partition whose disk can be read neither by this process nor through the
    // storage service.
    bool GetPartitionInfoEx(PartitionInfo* info);
    // A volume that is a whole disk with a partition table: partitions the kernel lists for it, or an MBR or
    // GPT at its start.
    bool CarriesPartitionTable();

    // Reads or writes whole sectors at a byte offset of the volume. `data` must be aligned to 4096 bytes.
    bool ReadAt(quint64 offset, void* data, std::size_t size);
    bool WriteAt(quint64 offset, const void* data, std::size_t size);

    // Sets the type byte of the volume's entry in its MBR, or for a logical partition in the extended boot
    // record that holds it, after checking the record's signature and that the entry starts where the
    // volume starts. Fails for volumes that are no MBR partition. Where the disk may not be opened, the storage
    // service sets it (RawVolumeTarget::setTypeThroughService).
    bool SetPartitionType(quint8 type);

    // Writes everything out to the medium.
    bool Flush();
    // Gives the exclusive use back.
    bool Unlock();
    void Close();

    // errno of the last failure, and the storage service's own account of it where the service failed.
    int LastError() const { return m_error; }
    QString LastErrorText() const { return m_errorText; }

private:
    bool Fail(int error);
    quint64 VolumeLength() const;
    // The style of the table of the disk that holds the volume; `readable` tells whether it could be learnt
    // (from the disk, else from the storage service).
    TableStyle ParentStyle(quint32* parentSectorSize, bool* readable = nullptr);

    RawVolumeTarget m_target;
    int m_fd = -1;
    bool m_locked = false;
    int m_error = 0;
    QString m_errorText;
    quint64 m_length = 0;
};

}  // namespace platform
