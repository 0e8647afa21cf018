#pragma once
// The card formatter's engines and the choice between them: the storage service (UDisks2) for a full
// format, mkfs.fat for a quick format, and the tool's own FAT32 writer for cards too big for either (and for a
// user who may not open the card's device where the service cannot write the layout). Also
// taking the card's volume off-line before an engine touches it and on-line again afterwards.

#include "platform/DeviceIdentity.h"
#include "platform/UDisks.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The volume label every formatted card gets; the save-target chooser lists cards by it.
inline constexpr char kCardVolumeLabel[] = "KAVLN";
// The allocation unit every engine gives a card, the own writer included.
inline constexpr quint32 kCardClusterBytes = 32768;

enum class FormatEngine { Service, OwnWriter, CommandLine };

struct FormatPlan {
    FormatEngine engine = FormatEngine::Service;
    bool fat32 = true;  // else FAT (16-bit)
};

// The engine and file system for a card of `totalBytes` (none: the size could not be read). Above 56300 MiB
// the own writer always; otherwise the service for a full format and mkfs.fat for a quick one. FAT32 from
// 12000 MiB up, and when the size is unknown. The service's full format gives the layout mkfs.fat gives: it
// passes the layout to its own mkfs where it can, else it fills the card with zeros and mkfs.fat follows.
FormatPlan ChooseFormatEngine(std::optional<quint64> totalBytes, bool quickFormat);

// The layout every engine gives a card, as mkfs.fat's options: the file system and 32 KiB clusters for
// sectors of `bytesPerSector`.
QStringList MkfsFatLayout(bool fat32, quint32 bytesPerSector);
// mkfs.fat's arguments for `device`: the layout above and the card's label.
QStringList MkfsFatArguments(const QString& device, bool fat32, quint32 bytesPerSector);

// The logical sector size of the disk that holds `device`; 512 for image files and when unknown.
quint32 LogicalSectorSize(const QString& device);

// The command-line engine: runs mkfs.fat on the held `card` (it opens the card through the descriptor, never
// through the card's node). Returns its exit code, -1 when it could not be started; its standard output goes
// to `output`, its error output to `errors`.
int RunCommandLineFormat(const platform::HeldDevice& card, bool fat32, QByteArray* output = nullptr,
                         QByteArray* errors = nullptr);

// Gives the FAT32 file system on the held `card` the card's label, written through the descriptor itself
// (SetFat32VolumeLabel), never by a program that would reopen the device. True on success; else `error` says
// why.
bool SetCardVolumeLabel(const platform::HeldDevice& card, QString* error = nullptr);

// How a card's volume was taken off-line, so that it is put on-line the same way.
struct OfflineVolume {
    enum class Way { NotMounted, Service, Kernel };
    Way way = Way::NotMounted;
    QString device;
    QString mountPoint;
    QString block;  // the service's object
};

// Unmounts the volume of `device` (the card `identity` describes) at `mountPoint`: through the storage service
// when it is up and its object of the device is that card, else through the kernel when the device is mounted
// there. Nothing to do when it is not mounted.
bool TakeVolumeOffline(const platform::UDisksClient& service, bool serviceUp, const QString& device,
                       const platform::DeviceIdentity& identity, const QString& mountPoint, OfflineVolume* state,
                       QString* error = nullptr);

// Mounts the volume again the way it was unmounted and returns its mount point (the service may choose a new
// one); empty when it could not be mounted.
QString BringVolumeOnline(const platform::UDisksClient& service, const OfflineVolume& state, QString* error = nullptr);
