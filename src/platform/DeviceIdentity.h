#pragma once
// What tells one card from another behind the same device node, and a descriptor that keeps hold of the
// card that was checked: the tool and the programs it runs reach that very device through the descriptor
// (/dev/fd/N), whatever becomes of its node meanwhile.

#include "platform/RawVolume.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace platform {

struct DeviceIdentity {
    bool blockDevice = false;
    quint64 number = 0;      // block device: its device number; image file (tests): 0
    quint64 fileDevice = 0;  // image file: the device and inode of the file
    quint64 inode = 0;
    quint64 size = 0;          // bytes
    quint64 start = 0;         // partition: where it starts on its disk, in 512-byte units
    quint64 diskSequence = 0;  // the kernel's number of the disk's medium, new with every medium (DISKSEQ)
    QString partitionUuid;     // partition: its entry's id in the disk's table (MBR signature and number, GPT
                               // GUID), where the table can be read
    QString diskSerial;        // the disk's serial number, where sysfs has one (SD cards in a slot)

    bool operator==(const DeviceIdentity&) const = default;
};

// The identity of the block device or image file at `path` as it is now; none (with a reason where there is
// one) for anything else. A device that may not be opened is described from its node (and sysfs).
std::optional<DeviceIdentity> ReadDeviceIdentity(const QString& path, QString* reason = nullptr);

// A block device or image file held open for reading.
class HeldDevice {
public:
    HeldDevice() = default;
    ~HeldDevice();
    HeldDevice(const HeldDevice&) = delete;
    HeldDevice& operator=(const HeldDevice&) = delete;

    // Opens `path`; fails with a reason (and errno set) for what is neither a block device nor an image file.
    bool Open(const QString& path, QString* reason = nullptr);
    // Opens `path` as Open does where this user may also write to it; one the user may only read fails with
    // EACCES, as the engines' own opens for writing would.
    bool OpenWritable(const QString& path, QString* reason = nullptr);
    // Takes over `fd`, a descriptor of a block device or image file that the storage service opened for reading
    // and writing for this process (UDisksClient::OpenDevice), where the user may not open the device itself.
    // Fails (and closes it) for anything else.
    bool Adopt(int fd, QString* reason = nullptr);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    // Whether the descriptor is one the storage service opened (Adopt). Only this process can write through it:
    // a program that reopens Path() is checked against the node's permissions again.
    bool IsFromService() const { return m_fromService; }
    // "/dev/fd/N": reaches the held device from this process, and from a program that inherits Descriptor().
    QString Path() const;
    // The volume the held descriptor reaches (ResolveOpenVolume), written through that very descriptor when it
    // is one the storage service opened.
    std::optional<RawVolumeTarget> Volume(QString* reason = nullptr) const;

    // The identity of what the descriptor reaches now (a new medium in the same reader shows here).
    std::optional<DeviceIdentity> Identity(QString* reason = nullptr) const;
    // Whether the medium refuses writes: a block device the kernel marks read-only (an SD card's lock switch),
    // or an image file on a file system mounted read-only.
    bool IsWriteProtected() const;
    // The logical sector size; 512 for an image file.
    quint32 LogicalSectorSize() const;
    // Whether it is a whole disk (or an image) that carries a partition table (DiskCarriesPartitionTable).
    bool CarriesPartitionTable() const;

private:
    int m_fd = -1;
    bool m_fromService = false;
};

}  // namespace platform
