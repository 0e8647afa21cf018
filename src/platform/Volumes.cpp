#include "platform/Volumes.h"

#include "platform/Mounts.h"
#include "platform/Sysfs.h"
#include "platform/UDisks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <sys/statvfs.h>

namespace platform {
namespace {

struct ProviderState {
    QMutex mutex;
    std::function<QList<VolumeInfo>()> provider;
    std::function<QList<VolumeInfo>()> devices;
    std::optional<VolumeSources> sources;
    std::function<bool(const QString&)> removableDisk;
};

ProviderState& Provider()
{
    static ProviderState s;
    return s;
}

// The removable flag of the whole disk `diskName`: a test's override where one is set, else sysfs.
bool DiskRemovable(const QString& sysRoot, const QString& diskName)
{
    std::function<bool(const QString&)> probe;
    {
        QMutexLocker lock(&Provider().mutex);
        probe = Provider().removableDisk;
    }
    return probe ? probe(diskName) : DiskIsRemovable(sysRoot, diskName);
}

// The kernel name of the whole disk that holds block device `name` (itself when it is a disk); empty when
// sysfs does not know it. A partition's disk is the parent folder of its sysfs entry.
QString DiskOfName(const QString& sysRoot, const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return QString();
    const QString entry = sysRoot + QStringLiteral("/class/block/") + name;
    if (!QFileInfo::exists(entry))
        return QString();
    if (!QFileInfo::exists(entry + QStringLiteral("/partition")))
        return name;
    const QString canonical = QFileInfo(entry).canonicalFilePath();
    return canonical.isEmpty() ? QString() : QFileInfo(QFileInfo(canonical).path()).fileName();
}

// The mount of `mounts` that holds the file at `path` (the longest mount point it lies below); null for none.
const MountEntry* MountHolding(const QList<MountEntry>& mounts, const QString& path)
{
    const MountEntry* holder = nullptr;
    for (const MountEntry& m : mounts) {
        const bool holds = m.mountPoint == QLatin1String("/") || path.startsWith(m.mountPoint + QLatin1Char('/'));
        if (holds && (!holder || m.mountPoint.size() > holder->mountPoint.size()))
            holder = &m;
    }
    return holder;
}

// The kernel name of the block device that `path` stands on: a device node (`node`, or a path in /dev itself)
// is that device; a file elsewhere (/dev/shm included) is on the device of the mount of `mounts` that holds
// it. Only the names are looked at: a file on a share that does not answer is never touched. Empty when no
// device is known.
QString DeviceBeneathPath(const QString& sysRoot, const QList<MountEntry>& mounts, const QString& path, bool node)
{
    const MountEntry* holder = MountHolding(mounts, path);
    const bool inDev =
        path.startsWith(QLatin1String("/dev/"))
        && (!holder || holder->mountPoint == QLatin1String("/") || holder->mountPoint == QLatin1String("/dev"));
    if (node || inDev)
        return KernelBlockName(path);
    return holder ? MountedBlockName(*holder, sysRoot) : QString();
}

// How deep the walk below a device goes. Real stacks (a loop over a file on an encrypted volume on a logical
// volume on RAID) stay well within it.
constexpr int kMaxStackDepth = 8;

// Adds the whole disk of block device `name` and every disk beneath it: for a mapped device (device-mapper,
// RAID) the devices it is built on, for a loop device what backs it (a device node, or a file on one of
// `mounts`), and so on down. `path` holds the disks from where the walk started to here. A disk met again on
// the way (a loop whose backing reads as lying on itself) or a stack deeper than kMaxStackDepth ends the walk
// there; every disk passed, the first included, has been counted already, so a walk that cannot finish counts
// at least the device it started from.
void AddDisksBeneath(const QString& sysRoot, const QList<MountEntry>& mounts, const QString& name, QSet<QString>* disks,
                     QStringList* path)
{
    const QString disk = DiskOfName(sysRoot, name);
    if (disk.isEmpty())
        return;
    disks->insert(disk);
    if (path->contains(disk) || path->size() > kMaxStackDepth)
        return;
    const QString entry = sysRoot + QStringLiteral("/class/block/") + disk;
    QStringList below =
        QDir(entry + QStringLiteral("/slaves")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    const QString backing = QFile::decodeName(ReadSysfsValue(entry + QStringLiteral("/loop/backing_file")));
    if (!backing.isEmpty())
        below << DeviceBeneathPath(sysRoot, mounts, backing, false);
    below.removeAll(QString());
    path->append(disk);
    for (const QString& b : below)
        AddDisksBeneath(sysRoot, mounts, b, disks, path);
    path->removeLast();
}

// Whether `mountPoint` is one the running system needs: the root, /boot and everything mounted below it (the
// EFI system partition, the firmware partition), /usr, /var or /home.
bool IsSystemMountPoint(const QString& mountPoint)
{
    if (mountPoint.startsWith(QLatin1String("/boot/")))
        return true;
    for (const char* point : {"/", "/boot", "/usr", "/var", "/home"})
        if (mountPoint == QLatin1String(point))
            return true;
    return false;
}

// The disks that hold what the running system uses: the system mount points of `mounts` (IsSystemMountPoint),
// and the swap areas of `swapsFile` (a swap file counts for the mount of `mounts` that holds it).
QSet<QString> SystemDisks(const QString& sysRoot, const QList<MountEntry>& mounts, const QString& swapsFile)
{
    QStringList names;
    for (const MountEntry& m : mounts)
        if (IsSystemMountPoint(m.mountPoint))
            names << MountedBlockName(m, sysRoot);
    QFile swaps(swapsFile);
    if (swaps.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = swaps.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines[i].simplified().split(' ');
            const QString area = DecodeMountField(f.constFirst());
            // The swap table names the node or file that swapon opened.
            if (!area.isEmpty())
                names << DeviceBeneathPath(sysRoot, mounts, area, f.value(1) == "partition");
        }
    }
    QSet<QString> disks;
    for (const QString& name : names) {
        QStringList path;
        AddDisksBeneath(sysRoot, mounts, name, &disks, &path);
    }
    return disks;
}

// Whether block device `name` is the container of an extended partition, which the kernel shows as a
// partition of two 512-byte units, or of one sector on a disk of larger sectors (8 units for 4096 bytes):
// nothing to format.
bool IsContainer(const QString& sysRoot, const QString& name)
{
    const QString entry = sysRoot + QStringLiteral("/class/block/") + name;
    if (!QFileInfo::exists(entry + QStringLiteral("/partition")))
        return false;
    const quint64 sectorUnits = DiskLogicalBlockSize(DiskOfName(sysRoot, name), sysRoot) / 512;
    return ReadSysfsValue(entry + QStringLiteral("/size")).toULongLong() <= std::max<quint64>(2, sectorUnits);
}

// The kernel's rule of what may be a card: a block device on a removable disk that holds nothing the running
// system uses.
struct CardRule {
    QString sysRoot;
    QSet<QString> systemDisks;

    bool IsCardDisk(const QString& disk) const
    {
        return !disk.isEmpty() && DiskRemovable(sysRoot, disk) && !systemDisks.contains(disk);
    }
    bool IsCardName(const QString& name) const
    {
        return IsCardDisk(DiskOfName(sysRoot, name)) && !IsContainer(sysRoot, name);
    }
};

CardRule MakeCardRule(const VolumeSources& sources, const QList<MountEntry>& mounts)
{
    return CardRule{sources.sysRoot, SystemDisks(sources.sysRoot, mounts, sources.swaps)};
}

// The rule for the current sources. What the system uses is read from their mount table even where a test
// replaced the volume list: only the mount table tells which device a mount is on.
CardRule CurrentCardRule()
{
    const VolumeSources sources = CurrentVolumeSources();
    return MakeCardRule(sources, ReadMountTable(sources.mountInfo));
}

// Labels by kernel device name, from udev's by-label links.
QHash<QString, QString> ReadLabels(const QString& byLabelDir)
{
    QHash<QString, QString> labels;
    const QFileInfoList links =
        QDir(byLabelDir).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& link : links) {
        if (!link.isSymLink())
            continue;
        const QString target = QFileInfo(link.symLinkTarget()).fileName();
        if (!target.isEmpty() && !labels.contains(target))
            labels.insert(target, DecodeUdevName(link.fileName()));
    }
    return labels;
}

QString BlkidLabel(const QString& device)
{
    const QString blkid =
        QStandardPaths::findExecutable(QStringLiteral("blkid"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (blkid.isEmpty())
        return QString();
    QProcess p;
    p.start(blkid,
            {QStringLiteral("-o"), QStringLiteral("value"), QStringLiteral("-s"), QStringLiteral("LABEL"), device});
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(1000);
        return QString();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    QByteArray out = p.readAllStandardOutput();
    while (out.endsWith('\n'))
        out.chop(1);
    return QString::fromUtf8(out);
}

void FillSizes(VolumeInfo& v)
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(v.mountPoint).constData(), &st) != 0)
        return;
    const quint64 unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    v.totalBytes = quint64(st.f_blocks) * unit;
    v.freeBytes = quint64(st.f_bavail) * unit;
}

// The free space of a mounted device, whose size stays that of the device.
void FillFreeBytes(VolumeInfo& v)
{
    if (v.mountPoint.isEmpty())
        return;
    VolumeInfo mounted = v;
    FillSizes(mounted);
    v.freeBytes = mounted.freeBytes;
}

// A number in a sysfs file, 0 when there is none.
quint64 ReadSysNumber(const QString& path) { return ReadSysfsValue(path).toULongLong(); }

bool DeviceLess(const VolumeInfo& a, const VolumeInfo& b) { return DeviceNameLess(a.device, b.device); }

// A mounted volume with the kernel name of the device it is on.
struct NamedVolume {
    VolumeInfo volume;
    QString kernelName;  // empty when sysfs does not know the device
};

// The mounted block-device volumes of `mounts`, sorted as ListVolumes has them; `rule` (made from the same
// mounts) tells which are cards.
QList<NamedVolume> ReadNamedVolumes(const VolumeSources& sources, const QList<MountEntry>& mounts, const CardRule& rule)
{
    const bool haveLabelDir = QFileInfo(sources.byLabelDir).isDir();
    const QHash<QString, QString> labels = ReadLabels(sources.byLabelDir);
    QList<NamedVolume> volumes;
    for (const MountEntry& m : mounts) {
        if (!m.source.startsWith(QLatin1String("/dev/")))
            continue;  // not a block device (proc, tmpfs, network shares, ...)
        NamedVolume named;
        named.kernelName = MountedBlockName(m, sources.sysRoot);
        VolumeInfo& v = named.volume;
        v.mountPoint = m.mountPoint;
        v.device = m.source;
        v.fileSystem = m.fileSystem;
        v.readOnly = m.readOnly;
        v.removable = rule.IsCardName(named.kernelName);
        v.label = labels.value(named.kernelName);
        // Without udev there are no label links; the labels that matter are those of removable cards.
        if (!haveLabelDir && sources.blkidFallback && v.removable)
            v.label = BlkidLabel(v.device);
        FillSizes(v);
        volumes.append(named);
    }
    std::stable_sort(volumes.begin(), volumes.end(), [](const NamedVolume& a, const NamedVolume& b) {
        if (a.volume.device != b.volume.device)
            return DeviceNameLess(a.volume.device, b.volume.device);
        return a.volume.mountPoint < b.volume.mountPoint;
    });
    return volumes;
}

}  // namespace

bool DiskIsRemovable(const QString& sysRoot, const QString& diskName)
{
    if (diskName.isEmpty() || diskName.contains(QLatin1Char('/')))
        return false;
    // SD slots often report 0 although the card comes out.
    const QString disk = sysRoot + QStringLiteral("/class/block/") + diskName;
    if (diskName.startsWith(QLatin1String("mmcblk")))
        return ReadSysfsValue(disk + QStringLiteral("/device/type")) != "MMC";
    return ReadSysfsValue(disk + QStringLiteral("/removable")) == "1";
}

bool IsCardDevice(const QString& device) { return CurrentCardRule().IsCardName(KernelBlockName(device)); }

bool IsCardDisk(const QString& diskName) { return CurrentCardRule().IsCardDisk(diskName); }

void SetRemovableDiskOverride(std::function<bool(const QString& diskName)> probe)
{
    QMutexLocker lock(&Provider().mutex);
    Provider().removableDisk = std::move(probe);
}

QString DecodeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool octal = digits.size() == 3;
            for (char d : digits)
                octal = octal && d >= '0' && d <= '7';
            if (octal) {
                out.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QFile::decodeName(out);
}

QString DecodeUdevName(const QString& name)
{
    QByteArray in = QFile::encodeName(name);
    QByteArray out;
    out.reserve(in.size());
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int byte = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(byte));
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

bool DeviceNameLess(const QString& a, const QString& b)
{
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            int ie = i, je = j;
            while (ie < a.size() && a[ie].isDigit())
                ++ie;
            while (je < b.size() && b[je].isDigit())
                ++je;
            // Compare the runs as numbers without converting them: leading zeros off, then length, then text.
            QStringView ra = QStringView(a).mid(i, ie - i), rb = QStringView(b).mid(j, je - j);
            while (ra.size() > 1 && ra[0] == u'0')
                ra = ra.mid(1);
            while (rb.size() > 1 && rb[0] == u'0')
                rb = rb.mid(1);
            if (ra.size() != rb.size())
                return ra.size() < rb.size();
            if (const int c = ra.compare(rb); c != 0)
                return c < 0;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

QList<VolumeInfo> ReadVolumes(const VolumeSources& sources)
{
    QList<VolumeInfo> volumes;
    const QList<MountEntry> mounts = ReadMountTable(sources.mountInfo);
    for (const NamedVolume& v : ReadNamedVolumes(sources, mounts, MakeCardRule(sources, mounts)))
        volumes.append(v.volume);
    return volumes;
}

QList<VolumeInfo> ReadRemovableDevices(const VolumeSources& sources)
{
    const QList<MountEntry> mounts = ReadMountTable(sources.mountInfo);
    const CardRule rule = MakeCardRule(sources, mounts);
    const QList<NamedVolume> mounted = ReadNamedVolumes(sources, mounts, rule);
    const QHash<QString, QString> labels = ReadLabels(sources.byLabelDir);
    const QString classBlock = sources.sysRoot + QStringLiteral("/class/block/");
    QList<VolumeInfo> devices;
    const QStringList names =
        QDir(classBlock).entryList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& disk : names) {
        const QString entry = classBlock + disk;
        if (QFileInfo::exists(entry + QStringLiteral("/partition")) || !rule.IsCardDisk(disk))
            continue;  // partitions come with their disk
        if (ReadSysfsValue(entry + QStringLiteral("/device/type")) == "5")
            continue;  // an optical drive
        if (ReadSysNumber(entry + QStringLiteral("/size")) == 0)
            continue;  // a reader without a card
        QStringList parts;
        const QString diskFolder = QFileInfo(entry).canonicalFilePath();
        bool partitioned = false;
        for (const QString& sub : QDir(diskFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!QFileInfo::exists(diskFolder + QLatin1Char('/') + sub + QStringLiteral("/partition")))
                continue;
            partitioned = true;
            if (!IsContainer(sources.sysRoot, sub))
                parts << sub;
        }
        if (!partitioned)
            parts << disk;
        for (const QString& name : parts) {
            VolumeInfo v;
            v.device = QStringLiteral("/dev/") + name;
            v.removable = true;
            v.totalBytes = ReadSysNumber(classBlock + name + QStringLiteral("/size")) * 512;
            v.readOnly = ReadSysfsValue(classBlock + name + QStringLiteral("/ro")) == "1";
            v.label = labels.value(name);
            const auto it = std::find_if(mounted.begin(), mounted.end(),
                                         [&name](const NamedVolume& m) { return m.kernelName == name; });
            if (it != mounted.end()) {
                const VolumeInfo& mount = it->volume;
                v.mountPoint = mount.mountPoint;
                v.fileSystem = mount.fileSystem;
                v.freeBytes = mount.freeBytes;
                v.readOnly = v.readOnly || mount.readOnly;
                if (!mount.label.isEmpty())
                    v.label = mount.label;
            }
            devices.append(v);
        }
    }
    std::stable_sort(devices.begin(), devices.end(), DeviceLess);
    return devices;
}

QList<VolumeInfo> ListVolumes()
{
    std::function<QList<VolumeInfo>()> provider;
    {
        QMutexLocker lock(&Provider().mutex);
        provider = Provider().provider;
    }
    if (provider)
        return provider();
    return ReadVolumes(CurrentVolumeSources());
}

std::optional<VolumeInfo> RemovableVolumeAt(const QString& mountPoint)
{
    if (mountPoint.isEmpty())
        return std::nullopt;
    const QString clean = QDir::cleanPath(mountPoint);
    for (const VolumeInfo& v : ListVolumes())
        if (v.removable && v.mountPoint == clean)
            return v;
    return std::nullopt;
}

QList<VolumeInfo> ListRemovableDevices()
{
    std::function<QList<VolumeInfo>()> devices;
    bool volumesReplaced = false;
    {
        QMutexLocker lock(&Provider().mutex);
        devices = Provider().devices;
        volumesReplaced = bool(Provider().provider);
    }
    if (devices)
        return devices();
    if (volumesReplaced) {
        QList<VolumeInfo> list;
        QSet<QString> seen;
        for (const VolumeInfo& v : ListVolumes())
            if (v.removable && !seen.contains(v.device)) {
                seen.insert(v.device);
                list.append(v);
            }
        std::stable_sort(list.begin(), list.end(), DeviceLess);
        return list;
    }
    bool answered = false;
    QList<VolumeInfo> list = UDisksClient().RemovableDevices(&answered);
    if (!answered)
        return ReadRemovableDevices(CurrentVolumeSources());
    for (VolumeInfo& v : list)
        FillFreeBytes(v);
    return list;
}

std::optional<VolumeInfo> RemovableDeviceAt(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    if (std::optional<VolumeInfo> v = RemovableVolumeAt(path))
        return v;
    for (const VolumeInfo& v : ListRemovableDevices())
        if (v.device == path)
            return v;
    return std::nullopt;
}

std::optional<VolumeInfo> RemovableVolumeOfPath(const QString& path)
{
    std::optional<VolumeInfo> v = VolumeOfPath(path);
    if (!v || !v->removable)
        return std::nullopt;
    return v;
}

std::optional<VolumeInfo> VolumeOfPath(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QString abs = QFileInfo(path).canonicalFilePath();
    if (abs.isEmpty())
        abs = QDir::cleanPath(QDir(path).absolutePath());
    std::optional<VolumeInfo> best;
    for (const VolumeInfo& v : ListVolumes()) {
        const QString& mp = v.mountPoint;
        const bool holds = mp == QLatin1String("/") || abs == mp || abs.startsWith(mp + QLatin1Char('/'));
        if (holds && (!best || mp.size() > best->mountPoint.size()))
            best = v;
    }
    return best;
}

void SetVolumeProvider(std::function<QList<VolumeInfo>()> provider)
{
    QMutexLocker lock(&Provider().mutex);
    Provider().provider = std::move(provider);
}

void SetVolumeSources(std::optional<VolumeSources> sources)
{
    QMutexLocker lock(&Provider().mutex);
    Provider().sources = std::move(sources);
}

VolumeSources CurrentVolumeSources()
{
    QMutexLocker lock(&Provider().mutex);
    return Provider().sources.value_or(VolumeSources());
}

void SetRemovableDeviceProvider(std::function<QList<VolumeInfo>()> provider)
{
    QMutexLocker lock(&Provider().mutex);
    Provider().devices = std::move(provider);
}

}  // namespace platform
