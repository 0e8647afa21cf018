#pragma once
// The tool's own FAT32 writer: a quick format that writes the file system's structures straight to the raw
// volume (32 KiB clusters: 64 sectors of 512 bytes; 32 reserved sectors, two FATs, backup boot sector at
// sector 6), and the volume label written the same way. Used for cards too big for the other engines, and
// where only a descriptor the storage service opened reaches the card.

#include "platform/RawVolume.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

// Sizes of the file system the writer lays out on a volume.
struct Fat32Layout {
    quint32 totalSectors = 0;
    quint32 sectorsPerCluster = 0;  // 32 KiB of sectors
    quint32 fatSize = 0;            // sectors of one FAT
    quint32 clusters = 0;
    quint32 systemArea = 0;  // reserved sectors, both FATs and the root directory's cluster
};

// The layout for a volume of `totalSectors` sectors of `bytesPerSector` bytes. The FAT always holds an entry
// for every cluster plus the two reserved ones.
Fat32Layout ComputeFat32Layout(quint32 totalSectors, quint32 bytesPerSector);

// The volume serial number made from a local time.
quint32 Fat32VolumeSerial(const QDateTime& localTime);

// Formats the volume as FAT32. `drive` is the mount point or device node of a removable card as the tool's
// volume layer resolved it (or an image file). Returns 1 on success, 0 on failure; sets FormatState to 1 on
// entry and to 0 on success. Every failure is logged; the volume is closed on return either way.
int FormatFat32Volume(const QString& drive);
int FormatFat32Volume(const platform::RawVolumeTarget& volume);

// Gives the FAT32 file system on the volume the volume label `label` (at most 11 characters, in upper case) as
// a label tool does: in the boot sector and its backup, and as the root folder's volume-label entry (the one
// there, else the first free entry of the root folder's first cluster). Writes only through the volume, so a
// descriptor the storage service gave serves. Returns 1 on success; else logs why and returns 0.
int SetFat32VolumeLabel(const platform::RawVolumeTarget& volume, const QString& label);

// Writes one sector of `bytesPerSector` bytes from an aligned buffer at `sector`; 1 on success, else logs
// "Failed to write" and returns 0.
int WriteSector(platform::RawVolume& volume, quint64 sector, quint32 bytesPerSector, const void* buffer);
