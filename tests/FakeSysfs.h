#pragma once
// A fake of what the kernel tells about disks: a sysfs tree (class/block links to the disks and their
// partitions, each with its removable flag, size, type and device number, and dev/block links by device
// number), a mount table and a swap table, all below one folder of the test. Volume sources pointing at it
// stand in for the machine's.

#include "TestFiles.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QString>

class FakeSysfs {
public:
    explicit FakeSysfs(const QString& root) : m_root(root)
    {
        QDir().mkpath(Sys("class/block"));
        WriteFile(m_root + "/mountinfo", QByteArray());
        WriteFile(m_root + "/swaps", "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n");
    }

    // A whole disk `name` behind `bus` (a folder name such as "usb1" or "mmc0") with its removable flag, its
    // size in 512-byte sectors and, where given, the type of its device ("SD", "MMC", "5" for optical).
    void AddDisk(const QString& name, const QString& bus, bool removable, quint64 sectors,
                 const QString& type = QString())
    {
        const QString dir = Sys("devices/pci0/" + bus + "/block/" + name);
        WriteFile(dir + "/removable", removable ? "1\n" : "0\n");
        WriteFile(dir + "/size", QByteArray::number(sectors) + "\n");
        if (!type.isEmpty())
            WriteFile(dir + "/device/type", type.toUtf8() + "\n");
        AddBlock(dir, name);
    }

    // Partition `name` of `disk`, `start` and `sectors` in 512-byte units.
    void AddPartition(const QString& disk, const QString& name, quint64 start, quint64 sectors)
    {
        const QString dir = QFileInfo(Sys("class/block/" + disk)).canonicalFilePath() + "/" + name;
        qsizetype digits = name.size();
        while (digits > 0 && name[digits - 1].isDigit())
            --digits;
        WriteFile(dir + "/partition", name.mid(digits).toUtf8() + "\n");
        WriteFile(dir + "/start", QByteArray::number(start) + "\n");
        WriteFile(dir + "/size", QByteArray::number(sectors) + "\n");
        AddBlock(dir, name);
    }

    // A mapped device `name` (device-mapper, RAID) built on `below`.
    void AddMapped(const QString& name, const QString& below, quint64 sectors)
    {
        const QString dir = Sys("devices/virtual/block/" + name);
        WriteFile(dir + "/removable", "0\n");
        WriteFile(dir + "/size", QByteArray::number(sectors) + "\n");
        QDir().mkpath(dir + "/slaves");
        QFile::link(QFileInfo(Sys("class/block/" + below)).canonicalFilePath(), dir + "/slaves/" + below);
        AddBlock(dir, name);
    }

    // A loop device `name` over `backingFile` (a device node or a regular file), as losetup sets one up.
    void AddLoop(const QString& name, const QString& backingFile, quint64 sectors)
    {
        const QString dir = Sys("devices/virtual/block/" + name);
        WriteFile(dir + "/removable", "0\n");
        WriteFile(dir + "/size", QByteArray::number(sectors) + "\n");
        WriteFile(dir + "/loop/backing_file", QFile::encodeName(backingFile) + "\n");
        AddBlock(dir, name);
    }

    // The logical sector size of disk `disk` in bytes (sysfs still counts sizes in 512-byte units).
    void SetLogicalBlockSize(const QString& disk, quint32 bytes)
    {
        WriteFile(Sys("class/block/" + disk + "/queue/logical_block_size"), QByteArray::number(bytes) + "\n");
    }

    // The type of the device of disk `disk` ("SD", "MMC" for soldered eMMC).
    void SetDeviceType(const QString& disk, const QString& type)
    {
        WriteFile(Sys("class/block/" + disk + "/device/type"), type.toUtf8() + "\n");
    }

    void SetRemovable(const QString& disk, bool removable)
    {
        WriteFile(Sys("class/block/" + disk + "/removable"), removable ? "1\n" : "0\n");
    }

    // `device` mounted at `mountPoint` (a space in it is escaped as the kernel does). The mount table gives the
    // device number of the block device of the same name (the last part of `device`), 0:99 for none.
    void Mount(const QString& device, const QString& mountPoint, const QString& fileSystem = "vfat")
    {
        MountAs(device, QFileInfo(device).fileName(), mountPoint, fileSystem);
    }

    // Block device `name` mounted at `mountPoint` with the mount source `source`, which may name another device
    // or none (the kernel names the root it mounted itself "/dev/root").
    void MountAs(const QString& source, const QString& name, const QString& mountPoint,
                 const QString& fileSystem = "vfat")
    {
        QByteArray number = ReadFile(Sys("class/block/" + name + "/dev")).trimmed();
        if (number.isEmpty())
            number = "0:99";
        QFile f(m_root + "/mountinfo");
        QVERIFY(f.open(QIODevice::Append));
        f.write(QByteArray::number(100 + m_mounts++) + " 1 " + number + " / "
                + QFile::encodeName(mountPoint).replace(" ", "\\040") + " rw,relatime - " + fileSystem.toUtf8() + " "
                + QFile::encodeName(source) + " rw\n");
    }

    // `device` (a partition, or a swap file) used as swap.
    void AddSwap(const QString& device)
    {
        QFile f(m_root + "/swaps");
        QVERIFY(f.open(QIODevice::Append));
        f.write(QFile::encodeName(device) + "\t\t\t\tpartition\t1048572\t\t0\t\t-2\n");
    }

    platform::VolumeSources Sources() const
    {
        platform::VolumeSources s;
        s.mountInfo = m_root + "/mountinfo";
        s.sysRoot = Sys(QString()).chopped(1);
        s.byLabelDir = m_root + "/no-by-label";
        s.swaps = m_root + "/swaps";
        s.blkidFallback = false;
        return s;
    }

private:
    QString Sys(const QString& path) const { return m_root + "/sys/" + path; }

    // Gives block device `name` (its sysfs folder `dir`) the next device number and links it by name and number.
    void AddBlock(const QString& dir, const QString& name)
    {
        const QByteArray number = "8:" + QByteArray::number(m_minors++);
        WriteFile(dir + "/dev", number + "\n");
        QFile::link(dir, Sys("class/block/" + name));
        QDir().mkpath(Sys("dev/block"));
        QFile::link(dir, Sys("dev/block/" + QString::fromLatin1(number)));
    }

    QString m_root;
    int m_mounts = 0;
    int m_minors = 0;
};
