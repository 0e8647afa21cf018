/*
 * Talks to the storage service over the system D-Bus. Most requests are blocking calls built by
 * Call and checked by Failed, and properties are read with Properties.Get or GetAll, with nested
 * wire values unpacked by Unwrap. RemovableDevices lists cards from GetManagedObjects. BlockObject
 * and MatchingBlockObject turn a device node into the service's block object path, which
 * OpenDevice, Partition, SetPartitionType, Unmount, Mount, Format and EjectDrive then act on.
 * Format alone is asynchronous: it runs a local event loop, polls a callback every 250 ms with the
 * job's progress, and cancels the job that JobWatch found.
 */
#include "platform/UDisks.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDir>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <QVersionNumber>

#include <algorithm>
#include <climits>
#include <cmath>

#include <fcntl.h>

namespace platform {
namespace {

// Both limits are in milliseconds and are handed to Call as its timeout.
constexpr int kLongCallMs = 120000;  // unmount and eject may wait for the card to be written out
constexpr int kPromptCallMs = 300000;  // the service may wait for the user to answer the desktop's password prompt
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char kObjectManagerInterface[] = "org.freedesktop.DBus.ObjectManager";

QDBusConnection Bus() { return QDBusConnection::systemBus(); }

// Blocks until the reply or the timeout; -1 leaves the library's default timeout. The returned
// message may be an error reply, which callers test with Failed or by its type.
QDBusMessage Call(const QString& path, const char* interface, const char* method, const QVariantList& args,
                  int timeout = -1)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(kUDisksService), path, QLatin1String(interface),
                                                          QLatin1String(method));
    message.setArguments(args);
    return Bus().call(message, QDBus::Block, timeout);
}

// Only an error reply counts as failure, and the text written into error is "name: message". An
// ordinary reply leaves error untouched.
bool Failed(const QDBusMessage& reply, QString* error)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return false;
    if (error)
        *error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    return true;
}

// A D-Bus value that may still be in its wire form.
template <class T> T Unwrap(const QVariant& value)
{
    // Maps, lists and object paths nested inside a reply arrive still marshalled as a
    // QDBusArgument and are streamed into T. T is value-initialised first, so an empty argument
    // yields a default T. Anything else converts directly.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        T out{};
        value.value<QDBusArgument>() >> out;
        return out;
    }
    return value.value<T>();
}

QVariant Property(const QString& path, const char* interface, const char* name, QString* error)
{
    // Properties.Get answers with the value wrapped in a QDBusVariant, which is unwrapped on
    // return. Any failure gives an invalid QVariant, which IsAvailable tests with isValid.
    const QDBusMessage reply = Call(path, kPropertiesInterface, "Get", {QLatin1String(interface), QLatin1String(name)});
    if (Failed(reply, error) || reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QVariantMap Properties(const QString& path, const char* interface)
{
    // Unlike Property, the error text is dropped. Callers read an empty map as "the object has no
    // such interface", as Partition, MatchingBlockObject and EjectDrive do.
    const QDBusMessage reply = Call(path, kPropertiesInterface, "GetAll", {QLatin1String(interface)});
    if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty())
        return {};
    return Unwrap<QVariantMap>(reply.arguments().constFirst());
}

// Device paths and mount points come as zero-terminated bytes.
QString ZeroTerminated(QByteArray bytes)
{
    // Every trailing zero byte is removed, so "/dev/sdb1\0" becomes "/dev/sdb1".
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return QString::fromLocal8Bit(bytes);
}

// Notices the job the service creates for one block object.
class JobWatch : public QObject {
    Q_OBJECT
public:
    explicit JobWatch(const QString& block) : m_block(block) {}
    QString m_job;

public slots:
    // The signal's first argument is the new object's path and the second maps its interfaces to
    // their properties. A job counts when its Objects list names the watched block.
    void OnInterfacesAdded(const QDBusMessage& message)
    {
        const QVariantList args = message.arguments();
        // Only the first matching job is kept. Later signals and signals with fewer than two
        // arguments are ignored.
        if (!m_job.isEmpty() || args.size() < 2)
            return;
        const QString path = args[0].value<QDBusObjectPath>().path();
        const QMap<QString, QVariantMap> interfaces = Unwrap<QMap<QString, QVariantMap>>(args[1]);
        const auto job = interfaces.constFind(QLatin1String(kUDisksJobInterface));
        if (job == interfaces.constEnd())
            return;
        for (const QDBusObjectPath& object : Unwrap<QList<QDBusObjectPath>>(job->value(QStringLiteral("Objects"))))
            if (object.path() == m_block)
                m_job = path;
    }

private:
    QString m_block;
};

}  // namespace

bool UDisksClient::IsAvailable() const
{
    if (!Bus().isConnected())
        return false;
    // The service counts as available when the manager answers its Version property.
    return Property(QLatin1String(kUDisksManager), kUDisksManagerInterface, "Version", nullptr).isValid();
}

bool UDisksClient::TakesMkfsArguments() const
{
    if (!Bus().isConnected())
        return false;
    const QString version =
        Property(QLatin1String(kUDisksManager), kUDisksManagerInterface, "Version", nullptr).toString();
    // The versions are compared as numbers rather than as text: "2.9.4" gives false and "2.10.1"
    // gives true.
    return QVersionNumber::fromString(version) >= QVersionNumber(2, 10);
}

QList<VolumeInfo> UDisksClient::RemovableDevices(bool* answered) const
{
    *answered = false;
    if (!Bus().isConnected())
        return {};
    const QDBusMessage reply = Call(QLatin1String(kUDisksRoot), kObjectManagerInterface, "GetManagedObjects", {});
    if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty())
        return {};
    *answered = true;
    using Interfaces = QMap<QString, QVariantMap>;
    const QMap<QDBusObjectPath, Interfaces> objects =
        Unwrap<QMap<QDBusObjectPath, Interfaces>>(reply.arguments().constFirst());
    QList<VolumeInfo> devices;
    for (auto object = objects.constBegin(); object != objects.constEnd(); ++object) {
        const Interfaces& interfaces = object.value();
        const auto block = interfaces.constFind(QLatin1String(kUDisksBlockInterface));
        // A disk with a partition table is listed through its partitions; an extended partition's container
        // holds nothing to format.
        if (block == interfaces.constEnd() || interfaces.contains(QLatin1String(kUDisksPartitionTableInterface))
            || interfaces.value(QLatin1String(kUDisksPartitionInterface)).value(QStringLiteral("IsContainer")).toBool())
            continue;
        const QString drivePath = Unwrap<QDBusObjectPath>(block->value(QStringLiteral("Drive"))).path();
        // An empty drive path is looked up as "/", which EjectDrive also treats as no drive. A
        // drive missing from the objects yields an empty map, so Optical reads false.
        const QVariantMap drive = objects.value(QDBusObjectPath(drivePath.isEmpty() ? QStringLiteral("/") : drivePath))
                                      .value(QLatin1String(kUDisksDriveInterface));
        const quint64 size = block->value(QStringLiteral("Size")).toULongLong();
        // A block of size 0 is skipped along with optical drives.
        if (drive.value(QStringLiteral("Optical")).toBool() || size == 0)
            continue;
        VolumeInfo v;
        v.device = ZeroTerminated(Unwrap<QByteArray>(block->value(QStringLiteral("Device"))));
        // The service calls any drive on a hot-pluggable bus removable: the kernel decides what is a card.
        if (v.device.isEmpty() || !IsCardDevice(v.device))
            continue;
        v.label = block->value(QStringLiteral("IdLabel")).toString();
        v.fileSystem = block->value(QStringLiteral("IdType")).toString();
        v.totalBytes = size;
        v.readOnly = block->value(QStringLiteral("ReadOnly")).toBool();
        // Only devices that passed IsCardDevice get this far.
        v.removable = true;
        const QList<QByteArray> mountPoints = Unwrap<QList<QByteArray>>(
            interfaces.value(QLatin1String(kUDisksFilesystemInterface)).value(QStringLiteral("MountPoints")));
        // Only the first mount point is kept.
        if (!mountPoints.isEmpty())
            v.mountPoint = QDir::cleanPath(ZeroTerminated(mountPoints.constFirst()));
        devices.append(v);
    }
    // The sort is stable, so devices that DeviceNameLess does not order keep the order of the
    // object manager's map.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const VolumeInfo& a, const VolumeInfo& b) { return DeviceNameLess(a.device, b.device); });
    return devices;
}

QString UDisksClient::BlockObject(const QString& device, QString* error) const
{
    if (!Bus().isConnected()) {
        if (error)
            *error = QStringLiteral("no system bus");
        return QString();
    }
    const QVariantMap lookup{{QStringLiteral("path"), device}};
    // ResolveDevice is asked by device path with no options. The first object path it returns is
    // used, and an empty list is reported as an unknown device.
    const QDBusMessage reply = Call(QLatin1String(kUDisksManager), kUDisksManagerInterface, "ResolveDevice",
                                    {QVariant::fromValue(lookup), QVariant::fromValue(QVariantMap())});
    if (Failed(reply, error) || reply.arguments().isEmpty())
        return QString();
    const QList<QDBusObjectPath> objects = Unwrap<QList<QDBusObjectPath>>(reply.arguments().constFirst());
    if (objects.isEmpty()) {
        if (error)
            *error = QStringLiteral("the storage service does not know %1").arg(device);
        return QString();
    }
    return objects.constFirst().path();
}

QString UDisksClient::MatchingBlockObject(const QString& device, const DeviceIdentity& identity, QString* error,
                                          bool* partitionTable, bool* readOnly) const
{
    const QString block = BlockObject(device, error);
    if (block.isEmpty())
        return QString();
    // The node may name another device by now, so the block's DeviceNumber and Size must both
    // equal the checked identity. partitionTable tells whether the block also carries the
    // partition-table interface.
    const QVariantMap properties = Properties(block, kUDisksBlockInterface);
    if (properties.value(QStringLiteral("DeviceNumber")).toULongLong() != identity.number
        || properties.value(QStringLiteral("Size")).toULongLong() != identity.size) {
        if (error)
            *error = QStringLiteral("the storage service's %1 is not the device that was checked").arg(device);
        return QString();
    }
    if (partitionTable)
        *partitionTable = !Properties(block, kUDisksPartitionTableInterface).isEmpty();
    if (readOnly)
        *readOnly = properties.value(QStringLiteral("ReadOnly")).toBool();
    return block;
}

int UDisksClient::OpenDevice(const QString& block, bool exclusive, QString* error) const
{
    if (!Bus().isConnected()) {
        if (error)
            *error = QStringLiteral("no system bus");
        return -1;
    }
    // O_EXCL asks the service for an exclusive open. The call waits up to the prompt timeout
    // because the service may first ask the user for a password.
    const QVariantMap options{{QStringLiteral("flags"), int(exclusive ? O_EXCL : 0)}};
    const QDBusMessage reply = Call(block, kUDisksBlockInterface, "OpenDevice",
                                    {QStringLiteral("rw"), QVariant::fromValue(options)}, kPromptCallMs);
    if (Failed(reply, error))
        return -1;
    const QDBusUnixFileDescriptor handed = reply.arguments().isEmpty()
                                               ? QDBusUnixFileDescriptor()
                                               : Unwrap<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    // The handed descriptor is closed with its wrapper: keep a copy of our own.
    const int fd = handed.isValid() ? ::fcntl(handed.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0 && error)
        *error = QStringLiteral("the storage service handed no descriptor for %1").arg(block);
    return fd;
}

std::optional<UDisksPartition> UDisksClient::Partition(const QString& block, QString* error) const
{
    const QVariantMap partition = Properties(block, kUDisksPartitionInterface);
    // A block without the partition interface gives nullopt with error left unset, since it is
    // simply not a partition.
    if (partition.isEmpty())
        return std::nullopt;
    UDisksPartition p;
    p.number = partition.value(QStringLiteral("Number")).toInt();
    p.offset = partition.value(QStringLiteral("Offset")).toULongLong();
    p.type = partition.value(QStringLiteral("Type")).toString();
    const QString table = Unwrap<QDBusObjectPath>(partition.value(QStringLiteral("Table"))).path();
    // A table path of "/" means the partition lists no table.
    if (table.startsWith(QLatin1Char('/')) && table != QLatin1String("/")) {
        p.tableType = Properties(table, kUDisksPartitionTableInterface).value(QStringLiteral("Type")).toString();
        p.disk = ZeroTerminated(
            Unwrap<QByteArray>(Properties(table, kUDisksBlockInterface).value(QStringLiteral("Device"))));
    }
    // A partition is returned only with its number, the table's type and the disk's device node
    // all known.
    if (p.number < 1 || p.tableType.isEmpty() || p.disk.isEmpty()) {
        if (error)
            *error = QStringLiteral("the storage service tells nothing of the table that holds %1").arg(block);
        return std::nullopt;
    }
    return p;
}

bool UDisksClient::SetPartitionType(const QString& block, const QString& type, QString* error) const
{
    const QDBusMessage reply =
        Call(block, kUDisksPartitionInterface, "SetType", {type, QVariant::fromValue(QVariantMap())}, kPromptCallMs);
    return !Failed(reply, error);
}

bool UDisksClient::Unmount(const QString& block, QString* error) const
{
    const QDBusMessage reply =
        Call(block, kUDisksFilesystemInterface, "Unmount", {QVariant::fromValue(QVariantMap())}, kLongCallMs);
    // NotMounted counts as success, so unmounting a volume that is not mounted succeeds.
    if (reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == QLatin1String("org.freedesktop.UDisks2.Error.NotMounted"))
        return true;
    return !Failed(reply, error);
}

QString UDisksClient::Mount(const QString& block, QString* error) const
{
    const QDBusMessage reply =
        Call(block, kUDisksFilesystemInterface, "Mount", {QVariant::fromValue(QVariantMap())}, kLongCallMs);
    if (Failed(reply, error) || reply.arguments().isEmpty())
        return QString();
    // On success the service answers with the path where it mounted the filesystem.
    return reply.arguments().constFirst().toString();
}

bool UDisksClient::Format(const QString& block, const QString& type, const QString& label, bool eraseZero,
                          const QStringList& mkfsArgs, const std::function<bool(int)>& poll, QString* error,
                          bool* cancelled) const
{
    if (cancelled)
        *cancelled = false;
    QDBusConnection bus = Bus();
    if (!bus.isConnected()) {
        if (error)
            *error = QStringLiteral("no system bus");
        return false;
    }
    // A cancel asked for while the tool still waited (for the unmount, for the desktop's password prompt) stops
    // here, before the service has done anything.
    if (poll && !poll(-1)) {
        if (cancelled)
            *cancelled = true;
        if (error)
            *error = QStringLiteral("cancelled before the storage service was asked to format");
        return false;
    }
    // The label, zero erase and mkfs-args options are each sent only when set, so an empty label
    // leaves the option out.
    QVariantMap options;
    if (!label.isEmpty())
        options.insert(QStringLiteral("label"), label);
    if (eraseZero)
        options.insert(QStringLiteral("erase"), QStringLiteral("zero"));
    if (!mkfsArgs.isEmpty())
        options.insert(QStringLiteral("mkfs-args"), mkfsArgs);
    QDBusMessage message = QDBusMessage::createMethodCall(
        QLatin1String(kUDisksService), block, QLatin1String(kUDisksBlockInterface), QStringLiteral("Format"));
    message.setArguments({type, QVariant::fromValue(options)});

    // The job shows up on the object manager; watch for it before the format starts. (Bus signals can only
    // be connected by slot signature.)
    JobWatch watch(block);
    bus.connect(QLatin1String(kUDisksService), QLatin1String(kUDisksRoot), QLatin1String(kObjectManagerInterface),
                QStringLiteral("InterfacesAdded"), &watch, SLOT(OnInterfacesAdded(QDBusMessage)));

    // A full format of a big card takes long: no time limit on the answer.
    QDBusPendingCall pending = bus.asyncCall(message, INT_MAX);
    // The loop ends when the reply arrives, whether success or error.
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);

    // A poll that returns false once marks the cancel as wanted. Cancel is sent at most once, and
    // only after the job has been seen, so without a seen job the format runs until the service
    // answers.
    bool cancelWanted = false;
    bool cancelSent = false;
    QTimer tick;
    tick.setInterval(250);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        // percent stays -1 while no job is known or its progress is not valid. Otherwise Progress
        // is clamped to 0..1 and rounded, so 0.456 gives 46 and 1.2 gives 100.
        int percent = -1;
        if (!watch.m_job.isEmpty()) {
            const QVariantMap job = Properties(watch.m_job, kUDisksJobInterface);
            if (job.value(QStringLiteral("ProgressValid")).toBool()) {
                const double progress = job.value(QStringLiteral("Progress")).toDouble();
                percent = int(std::lround(std::clamp(progress, 0.0, 1.0) * 100.0));
            }
        }
        if (!cancelWanted && poll && !poll(percent))
            cancelWanted = true;
        if (cancelWanted && !cancelSent && !watch.m_job.isEmpty()) {
            cancelSent = true;
            Call(watch.m_job, kUDisksJobInterface, "Cancel", {QVariant::fromValue(QVariantMap())});
        }
    });
    tick.start();
    // The loop runs only while the reply is still outstanding.
    if (!pending.isFinished())
        loop.exec();
    tick.stop();
    // The watch is a local, so the signal is disconnected before it goes out of scope.
    bus.disconnect(QLatin1String(kUDisksService), QLatin1String(kUDisksRoot), QLatin1String(kObjectManagerInterface),
                   QStringLiteral("InterfacesAdded"), &watch, SLOT(OnInterfacesAdded(QDBusMessage)));

    const QDBusMessage reply = pending.reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // cancelled is set only when the service's error is Cancelled; any other error leaves it
        // false.
        if (cancelled)
            *cancelled = reply.errorName() == QLatin1String("org.freedesktop.UDisks2.Error.Cancelled");
        Failed(reply, error);
        return false;
    }
    return true;
}

bool UDisksClient::EjectDrive(const QString& block, QString* error) const
{
    // Property may already have written the Get failure into error, and the check below keeps that
    // text instead of overwriting it.
    const QString drive = Property(block, kUDisksBlockInterface, "Drive", error).value<QDBusObjectPath>().path();
    if (drive.isEmpty() || drive == QLatin1String("/")) {
        if (error && error->isEmpty())
            *error = QStringLiteral("%1 belongs to no drive").arg(block);
        return false;
    }
    const QVariantMap properties = Properties(drive, kUDisksDriveInterface);
    if (properties.isEmpty()) {
        if (error)
            *error = QStringLiteral("the storage service tells nothing about %1").arg(drive);
        return false;
    }
    const char* method = nullptr;
    // Eject is preferred and PowerOff is the second choice.
    if (properties.value(QStringLiteral("Ejectable")).toBool())
        method = "Eject";
    else if (properties.value(QStringLiteral("CanPowerOff")).toBool())
        method = "PowerOff";
    else
        return true;  // neither: the unmounted card can be taken out as it is
    const QDBusMessage reply =
        Call(drive, kUDisksDriveInterface, method, {QVariant::fromValue(QVariantMap())}, kLongCallMs);
    return !Failed(reply, error);
}

}  // namespace platform

#include "UDisks.moc"
