/*
 * Decides which engine formats a card and with which FAT, builds mkfs.fat's command line, runs it
 * on a held card, and writes the card's label through the held card's volume. It also unmounts and
 * remounts the card's volume around a format. TakeVolumeOffline records in an OfflineVolume how
 * the volume came off-line, and BringVolumeOnline needs that same record to remount it the same
 * way.
 */
#include "sdcard/FormatEngines.h"

#include "platform/Mounts.h"
#include "platform/Process.h"
#include "platform/RawVolume.h"
#include "platform/Sysfs.h"
#include "platform/Volumes.h"
#include "sdcard/Fat32Writer.h"
#include "sdcard/LogSink.h"

FormatPlan ChooseFormatEngine(std::optional<quint64> totalBytes, bool quickFormat)
{
    // A missing or zero size keeps these defaults: FAT32 through the service or mkfs.fat, never
    // the own writer.
    bool big = true;
    bool huge = false;
    if (totalBytes && *totalBytes != 0) {
        // Whole MiB, rounded down. A card of 32,000,000,000 bytes gives 30517 (FAT32, not the own
        // writer), one of 64,000,000,000 gives 61035 (own writer), and one of 8,000,000,000 gives
        // 7629 (FAT16).
        const qint32 mib = qint32(*totalBytes >> 20);
        // FAT cannot hold 12000 MiB with 32 KiB clusters: that size already gets FAT32.
        big = mib >= 12000;
        huge = mib > 56300;
    }
    FormatPlan plan;
    plan.fat32 = big;
    if (huge)
        plan.engine = FormatEngine::OwnWriter;
    else
        plan.engine = quickFormat ? FormatEngine::CommandLine : FormatEngine::Service;
    return plan;
}

QStringList MkfsFatLayout(bool fat32, quint32 bytesPerSector)
{
    const quint32 bps = bytesPerSector ? bytesPerSector : 512;
    // Sectors of 512 bytes give 64 sectors a cluster and sectors of 4096 bytes give 8; a sector
    // larger than 32 KiB would divide to 0, so the count is kept at 1 or more.
    const quint32 sectorsPerCluster = qMax<quint32>(1, kCardClusterBytes / bps);
    return {QStringLiteral("-F"), fat32 ? QStringLiteral("32") : QStringLiteral("16"), QStringLiteral("-s"),
            QString::number(sectorsPerCluster)};
}

QStringList MkfsFatArguments(const QString& device, bool fat32, quint32 bytesPerSector)
{
    // For example "-F 32 -s 64", then "-n" with the card label, then the device last.
    return MkfsFatLayout(fat32, bytesPerSector)
           + QStringList{QStringLiteral("-n"), QLatin1String(kCardVolumeLabel), device};
}

quint32 LogicalSectorSize(const QString& device)
{
    const std::optional<platform::RawVolumeTarget> target = platform::ResolveRawVolume(device);
    // Paths that cannot be resolved and image files both fall back to 512.
    if (!target || target->kind != platform::RawVolumeTarget::Kind::BlockDevice)
        return 512;
    return platform::DiskLogicalBlockSize(target->diskName);
}

int RunCommandLineFormat(const platform::HeldDevice& card, bool fat32, QByteArray* output, QByteArray* errors)
{
    const QString mkfs = platform::FindSystemTool(QStringLiteral("mkfs.fat"));
    // A missing tool and a card that is not open both give -1, the same value as a program that
    // could not be started.
    if (mkfs.isEmpty() || !card.IsOpen())
        return -1;
    // The layout is sized from the held card's own logical sector size, and the card's descriptor
    // is passed to RunProgram along with its path.
    return platform::RunProgram(mkfs, MkfsFatArguments(card.Path(), fat32, card.LogicalSectorSize()), output, errors,
                                card.Descriptor());
}

bool SetCardVolumeLabel(const platform::HeldDevice& card, QString* error)
{
    QString reason;
    const std::optional<platform::RawVolumeTarget> volume = card.Volume(&reason);
    if (volume && SetFat32VolumeLabel(*volume, QLatin1String(kCardVolumeLabel)))
        return true;
    if (error)
        *error = volume ? LastLogMessage().trimmed() : reason;
    return false;
}

bool TakeVolumeOffline(const platform::UDisksClient& service, bool serviceUp, const QString& device,
                       const platform::DeviceIdentity& identity, const QString& mountPoint, OfflineVolume* state,
                       QString* error)
{
    // The record is reset first, so a failure or an unmounted card leaves a state that
    // BringVolumeOnline handles as NotMounted.
    state->way = OfflineVolume::Way::NotMounted;
    state->device = device;
    state->mountPoint = mountPoint;
    state->block.clear();
    if (serviceUp) {
        const QString block = service.MatchingBlockObject(device, identity);
        if (!block.isEmpty()) {
            // A failed service unmount returns here, and the kernel path is not tried.
            if (!service.Unmount(block, error))
                return false;
            state->way = OfflineVolume::Way::Service;
            state->block = block;
            return true;
        }
    }
    // Reached when the service is down or has no block object that matches this card's identity.
    if (platform::IsMountedAt(device, mountPoint)) {
        if (!platform::KernelUnmount(mountPoint, error))
            return false;
        state->way = OfflineVolume::Way::Kernel;
    }
    return true;
}

QString BringVolumeOnline(const platform::UDisksClient& service, const OfflineVolume& state, QString* error)
{
    switch (state.way) {
    case OfflineVolume::Way::Service:
        // The service may mount the volume at a new point, and that point is what is returned.
        return service.Mount(state.block, error);
    case OfflineVolume::Way::Kernel:
        // The kernel path remounts the volume as vfat at the recorded mount point.
        return platform::KernelMount(state.device, state.mountPoint, QStringLiteral("vfat"), error) ? state.mountPoint
                                                                                                    : QString();
    case OfflineVolume::Way::NotMounted:
        break;
    }
    // It was not mounted by either: it is on-line only where the volume layer lists it (for a card that was
    // not mounted at all, wherever something mounted it since).
    for (const platform::VolumeInfo& v : platform::ListVolumes())
        if (v.device == state.device && (state.mountPoint.isEmpty() || v.mountPoint == state.mountPoint))
            return v.mountPoint;
    if (error)
        *error = QStringLiteral("%1 is not mounted").arg(state.device);
    return QString();
}
