#include "FakeUDisks.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fakebus {

// Kills the daemon if it still runs and waits up to 5 s for it to end, so the process does not
// outlive the test.
PrivateBus::~PrivateBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

// On each failure after the executable check, false comes back with *error filled in, so the
// caller must pass a valid pointer. On success the daemon runs until the destructor.
bool PrivateBus::Start(QString* error)
{
    // The search is limited to the two listed folders, not the PATH. An empty result means neither
    // folder has the program.
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"), {"/usr/bin", "/bin"});
    if (daemon.isEmpty() || !m_dir.isValid()) {
        *error = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    // Open to every user, as the system bus is: a test that plays an ordinary user reaches it too.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // The config lives in the same folder as the socket, so both disappear with it.
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A custom bus listening on a socket in the folder, with a policy open to every user for
    // owning names, sending and receiving. Without "own" the fake could not claim the UDisks2 and
    // login1 names.
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>custom</type>\n"
               "  <listen>unix:path="
               + m_dir.filePath(QStringLiteral("bus")).toUtf8()
               + "</listen>\n"
                 "  <auth>EXTERNAL</auth>\n"
                 "  <policy context=\"default\">\n"
                 "    <allow user=\"*\"/>\n"
                 "    <allow own=\"*\"/>\n"
                 "    <allow send_destination=\"*\"/>\n"
                 "    <allow receive_sender=\"*\"/>\n"
                 "  </policy>\n"
                 "</busconfig>\n");
    file.close();
    // --nofork keeps the daemon as this QProcess's own child, so the destructor's kill reaches it.
    // --print-address makes its first stdout line the bus address.
    m_daemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address"),
                            QStringLiteral("--nofork")});
    if (!m_daemon.waitForStarted(10000)) {
        *error = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    // Waits until a whole line is there. The loop also ends when waitForReadyRead gives up after
    // 10 s, in which case the read below is empty.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
    }
    // trimmed() drops the newline the daemon ends its address with.
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    if (m_address.isEmpty()) {
        *error = QStringLiteral("dbus-daemon gave no address: ") + QString::fromUtf8(m_daemon.readAllStandardError());
        return false;
    }
    // Both variables are set, so any bus connection this process makes later, system or session,
    // reaches the private daemon.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    return true;
}

namespace {

// Block object paths are kBlockPrefix plus the block's name: a block named "sdb1" is
// ".../block_devices/sdb1". Drives and jobs are built the same way from their prefixes.
const QString kUDisks = QStringLiteral("org.freedesktop.UDisks2");
const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
const QString kManager = QStringLiteral("/org/freedesktop/UDisks2/Manager");
const QString kBlockPrefix = QStringLiteral("/org/freedesktop/UDisks2/block_devices/");
const QString kDrivePrefix = QStringLiteral("/org/freedesktop/UDisks2/drives/");
const QString kJobPrefix = QStringLiteral("/org/freedesktop/UDisks2/jobs/");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

using ManagedObjectMap = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

}  // namespace

// Shared by FakeUDisks on the test's thread and ServiceObject on the service thread. Every field
// is read or written only under mutex.
struct FakeUDisks::State {
    // One block object. device is the file path that is opened or stat'ed, name is the last
    // element of its object path, and drive is the key into drives. An empty mountPoint means
    // unmounted; Mount copies mountTarget into it.
    struct Block {
        QString device;
        QString name;
        QString drive;
        QString mountPoint;
        QString mountTarget;
        std::optional<quint64> size;  // none: that of the image file the device is, else 16000 MiB
        QString idType = QStringLiteral("vfat");
        QString idLabel;
        bool partitionTable = false;
        QString tableType = QStringLiteral("dos");
        bool readOnly = false;
        bool container = false;
        int number = 0;  // a partition: its number in the table of block `table`, at byte `offset` of that disk
        quint64 offset = 0;
        QString table;
    };
    // Defaults describe an ejectable, removable drive that cannot power off. AddBlock uses them
    // for any drive it has not seen.
    struct Drive {
        bool ejectable = true;
        bool canPowerOff = false;
        bool removable = true;
    };
    // One Format call in progress. block is the object path being formatted, and type and options
    // are the call's arguments, which WriteImage uses when the job ends.
    struct Job {
        QString path;
        QString block;
        double progress = 0;
        QDBusMessage call;  // the Format call it answers
        bool cancelled = false;
        QString type;
        QVariantMap options;
    };

    // Mutable so that the const readers Calls, InhibitorHeld and InhibitorsGiven can lock it.
    mutable QMutex mutex;
    QList<Block> blocks;
    QHash<QString, Drive> drives;
    // Chosen by Tick for every running job: Succeed, Fail, or Hold.
    FormatMode mode = FormatMode::Succeed;
    QString version = QStringLiteral("2.9.4");
    QString cancelError = QStringLiteral("org.freedesktop.UDisks2.Error.Cancelled");
    // A non-empty name makes OpenDevice answer with that error. openDeviceDelay is in ms, and a
    // non-empty openDeviceOther replaces the path that OpenDevice opens.
    QString openDeviceRefusal;
    int openDeviceDelay = 0;
    QString openDeviceOther;
    // Maps a method name ("Format" or "SetType") to the error name it is refused with.
    QHash<QString, QString> refusals;
    bool hideJobs = false;
    // Names checked by Eject, PowerOff, Unmount, Mount and Format. These fail with a fixed error
    // after being recorded.
    QStringList failing;
    QStringList calls;
    // The hooks are copied out under the lock and called after it is released, on the service
    // thread.
    std::function<void(const QString&)> onUnmount;
    std::function<void(const QString&, const QString&)> onMount;
    std::function<void(const QString&)> onFormat;
    QList<Job> jobs;
    int jobCount = 0;
    // Read ends of the pipes whose write ends Inhibit handed out. They are kept until the
    // destructor so InhibitorHeld can poll them.
    QList<int> inhibitReadEnds;
    int inhibitorsGiven = 0;

    // Linear search on the full object path; the first match wins if names repeat. The caller must
    // hold mutex. The pointer stays valid only while blocks is not changed.
    Block* BlockAt(const QString& path)
    {
        for (Block& b : blocks)
            if (kBlockPrefix + b.name == path)
                return &b;
        return nullptr;
    }
};

// The single handler for every object under /org/freedesktop. It is moved onto FakeUDisks's
// thread, and every message is handled there in arrival order.
class ServiceObject : public QDBusVirtualObject {
public:
    ServiceObject(std::shared_ptr<FakeUDisks::State> state, const QString& connection)
        : m_state(std::move(state)), m_connection(connection)
    {
        // Parented to the object so it moves threads with it and dies with it. StartFormat starts
        // it and Tick stops it once no job is left.
        m_tick = new QTimer(this);
        m_tick->setInterval(40);
        QObject::connect(m_tick, &QTimer::timeout, this, [this] { Tick(); });
    }

    // No introspection data is offered; callers must know the interfaces.
    QString introspect(const QString&) const override { return QString(); }

    // Returning true claims every message, so QtDBus sends no error of its own. The answer is sent
    // later from Handle.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        // Handled on the service's own thread, whichever thread the bus delivers on.
        QMetaObject::invokeMethod(
            this, [this, message] { Handle(message); }, Qt::QueuedConnection);
        return true;
    }

private:
    // Looks up the named connection that Start made, so replies go out on the bus the call came
    // from.
    QDBusConnection Bus() const { return QDBusConnection(m_connection); }
    void Reply(const QDBusMessage& call, const QVariantList& args = {}) { Bus().send(call.createReply(args)); }
    void Error(const QDBusMessage& call, const QString& name, const QString& text)
    {
        Bus().send(call.createErrorReply(name, text));
    }
    // Takes the mutex itself. QMutex is not recursive, so callers must have released it first,
    // which is why Handle unlocks before recording.
    void Record(const QString& line)
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->calls << line;
    }
    // Locks like Record, so it has the same rule: call it only with the mutex released.
    bool Failing(const QString& method)
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->failing.contains(method);
    }

    // What the kernel numbers the device: a block device node's own number, 0 for an image file.
    static quint64 DeviceNumber(const QString& device)
    {
        // A failed stat, or a path that is not a block node, gives 0.
        struct stat st {};
        return ::stat(QFile::encodeName(device).constData(), &st) == 0 && S_ISBLK(st.st_mode) ? quint64(st.st_rdev) : 0;
    }
    // An explicit size wins, then an image file's size. Otherwise 16000 << 20, which is
    // 16,777,216,000 bytes.
    static quint64 Size(const FakeUDisks::State::Block& b)
    {
        if (b.size)
            return *b.size;
        const QFileInfo image(b.device);
        return image.isFile() ? quint64(image.size()) : 16000ull << 20;
    }

    // The type of entry `number` in the table of `disk`: an MBR entry's byte read from the image, a GPT's
    // Linux data GUID.
    static QString EntryType(const FakeUDisks::State::Block& disk, int number)
    {
        if (disk.tableType != QLatin1String("dos"))
            return QStringLiteral("0fc63daf-8483-4772-8e79-3d69d8477de4");
        QFile image(disk.device);
        char type = 0;
        // In an MBR, 16-byte entries start at byte 446 and the type byte is at offset 4 of each.
        // Entry 3 is read at 446 + 32 + 4 = 482. Numbers outside 1..4, or an unreadable image,
        // give an empty type.
        if (number < 1 || number > 4 || !image.open(QIODevice::ReadOnly) || !image.seek(446 + 16 * (number - 1) + 4)
            || !image.getChar(&type))
            return QString();
        // Two lower-case hex digits with a prefix: a byte 0x0c becomes "0x0c".
        return QStringLiteral("0x%1").arg(quint8(type), 2, 16, QLatin1Char('0'));
    }

    // Partition.SetType: an MBR entry's type is written into the disk's image.
    void SetType(const QDBusMessage& m, const QString& name)
    {
        const QString type = m.arguments().value(0).toString();
        // Recorded before any check, so even a refused or failing call shows up in Calls.
        Record(QStringLiteral("SetType %1 %2").arg(name, type));
        QMutexLocker lock(&m_state->mutex);
        const QString refusal = m_state->refusals.value(QStringLiteral("SetType"));
        const FakeUDisks::State::Block* b = m_state->BlockAt(m.path());
        const FakeUDisks::State::Block* disk = b ? m_state->BlockAt(kBlockPrefix + b->table) : nullptr;
        const int number = b ? b->number : 0;
        const QString tableType = disk ? disk->tableType : QString();
        const QString image = disk ? disk->device : QString();
        // Everything needed is copied, so the file work and the reply happen without the lock.
        lock.unlock();
        if (!refusal.isEmpty())
            return Error(m, refusal, QStringLiteral("Not authorized to perform operation"));
        bool ok = false;
        const uint value = type.toUInt(&ok, 16);
        QFile file(image);
        // Any of these gives Error.Failed: a table that is not dos, an entry outside 1..4, a type
        // that is not hex or is above 0xFF (0x100 is refused), or an image that cannot be opened,
        // seeked or written.
        if (tableType != QLatin1String("dos") || number < 1 || number > 4 || !ok || value > 0xFF
            || !file.open(QIODevice::ReadWrite) || !file.seek(446 + 16 * (number - 1) + 4)
            || !file.putChar(char(value)))
            return Error(m, QStringLiteral("org.freedesktop.UDisks2.Error.Failed"),
                         QStringLiteral("Error setting partition type"));
        Reply(m);
    }

    // Chooses the interface by the suffix of its name, testing Manager, Block, PartitionTable,
    // Partition, Filesystem, Drive and Job in that order; the first match answers. An unknown pair
    // gives an empty map. It locks the mutex itself, so callers must not hold it.
    QVariantMap PropertiesOf(const QString& path, const QString& interface)
    {
        QMutexLocker lock(&m_state->mutex);
        if (path == kManager && interface.endsWith(QLatin1String("Manager")))
            return {{QStringLiteral("Version"), m_state->version}};
        // Device is a byte array ending in a NUL, as UDisks sends it. DeviceNumber and Size touch
        // the file system while the lock is held.
        if (FakeUDisks::State::Block* b = m_state->BlockAt(path); b && interface.endsWith(QLatin1String(".Block")))
            return {{QStringLiteral("Device"), QByteArray(b->device.toUtf8() + '\0')},
                    {QStringLiteral("DeviceNumber"), DeviceNumber(b->device)},
                    {QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(kDrivePrefix + b->drive))},
                    {QStringLiteral("Size"), Size(*b)},
                    {QStringLiteral("IdType"), b->idType},
                    {QStringLiteral("IdLabel"), b->idLabel},
                    {QStringLiteral("ReadOnly"), b->readOnly}};
        // Only blocks marked as partition tables answer this interface.
        if (FakeUDisks::State::Block* b = m_state->BlockAt(path);
            b && b->partitionTable && interface.endsWith(QLatin1String(".PartitionTable")))
            return {{QStringLiteral("Type"), b->tableType}};
        // Containers and numbered partitions answer. When their table block is missing, only
        // IsContainer is returned.
        if (FakeUDisks::State::Block* b = m_state->BlockAt(path);
            b && (b->container || b->number > 0) && interface.endsWith(QLatin1String(".Partition"))) {
            const FakeUDisks::State::Block* disk = m_state->BlockAt(kBlockPrefix + b->table);
            if (!disk)
                return {{QStringLiteral("IsContainer"), b->container}};
            return {{QStringLiteral("IsContainer"), b->container},
                    {QStringLiteral("Number"), quint32(b->number)},
                    {QStringLiteral("Offset"), b->offset},
                    {QStringLiteral("Type"), EntryType(*disk, b->number)},
                    {QStringLiteral("Table"), QVariant::fromValue(QDBusObjectPath(kBlockPrefix + b->table))}};
        }
        // Any block answers Filesystem when asked directly. MountPoints is an empty list while
        // unmounted.
        if (FakeUDisks::State::Block* b = m_state->BlockAt(path);
            b && interface.endsWith(QLatin1String(".Filesystem"))) {
            QList<QByteArray> mountPoints;
            if (!b->mountPoint.isEmpty())
                mountPoints << QByteArray(b->mountPoint.toUtf8() + '\0');
            return {{QStringLiteral("MountPoints"), QVariant::fromValue(mountPoints)}};
        }
        // The drive key is what follows the prefix. An unknown drive gives an empty map.
        if (path.startsWith(kDrivePrefix) && interface.endsWith(QLatin1String(".Drive"))) {
            const auto d = m_state->drives.constFind(path.mid(kDrivePrefix.size()));
            if (d == m_state->drives.constEnd())
                return {};
            return {{QStringLiteral("Ejectable"), d->ejectable},
                    {QStringLiteral("CanPowerOff"), d->canPowerOff},
                    {QStringLiteral("Removable"), d->removable},
                    {QStringLiteral("MediaRemovable"), d->removable},
                    {QStringLiteral("Optical"), false}};
        }
        // Objects names the block being formatted. Progress is whatever Tick last stored.
        for (const FakeUDisks::State::Job& j : m_state->jobs)
            if (j.path == path && interface.endsWith(QLatin1String(".Job")))
                return {
                    {QStringLiteral("Operation"), QStringLiteral("format-erase")},
                    {QStringLiteral("Progress"), j.progress},
                    {QStringLiteral("ProgressValid"), true},
                    {QStringLiteral("Cancelable"), true},
                    {QStringLiteral("Objects"), QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(j.block)})}};
        return {};
    }

    // Dispatch order matters. The Properties interface is checked first, for any path. Then come
    // Inhibit, GetManagedObjects, ResolveDevice, job Cancel and drive Eject or PowerOff, and only
    // then the block methods. An unknown block path gives UnknownObject, and an unknown member on
    // a known block gives UnknownMethod.
    void Handle(const QDBusMessage& m)
    {
        const QString path = m.path();
        const QString iface = m.interface();
        const QString member = m.member();
        const QVariantList args = m.arguments();

        if (iface == kProperties) {
            // Argument 0 is the interface and argument 1 the property name. Get of an absent
            // property, and any Set, fall through to InvalidArgs.
            const QVariantMap props = PropertiesOf(path, args.value(0).toString());
            if (member == QLatin1String("GetAll"))
                return Reply(m, {props});
            // Wrapped in QDBusVariant so the reply carries a variant, as Properties.Get returns.
            if (member == QLatin1String("Get") && props.contains(args.value(1).toString()))
                return Reply(m, {QVariant::fromValue(QDBusVariant(props.value(args.value(1).toString())))});
            return Error(m, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                         QStringLiteral("no such property"));
        }
        // Matched on path and member only, whatever interface the call names.
        if (path == QLatin1String("/org/freedesktop/login1") && member == QLatin1String("Inhibit"))
            return Inhibit(m);
        if (path == kRoot && member == QLatin1String("GetManagedObjects"))
            return Reply(m, {QVariant::fromValue(ManagedObjects())});
        // Argument 0 is a dict whose "path" entry is compared with each block's device. No match
        // is answered with an empty list, not an error.
        if (path == kManager && member == QLatin1String("ResolveDevice")) {
            const QVariantMap lookup = qdbus_cast<QVariantMap>(args.value(0));
            QList<QDBusObjectPath> found;
            QMutexLocker lock(&m_state->mutex);
            for (const FakeUDisks::State::Block& b : m_state->blocks)
                if (b.device == lookup.value(QStringLiteral("path")).toString())
                    found << QDBusObjectPath(kBlockPrefix + b.name);
            lock.unlock();
            return Reply(m, {QVariant::fromValue(found)});
        }
        // An unknown job path is still answered with success; only matching jobs are marked.
        if (path.startsWith(kJobPrefix) && member == QLatin1String("Cancel"))
            return CancelJob(m);
        // Recorded with the drive key. Whether that drive exists is not checked.
        if (path.startsWith(kDrivePrefix)
            && (member == QLatin1String("Eject") || member == QLatin1String("PowerOff"))) {
            Record(member + QLatin1Char(' ') + path.mid(kDrivePrefix.size()));
            if (Failing(member))
                return Error(m, QStringLiteral("org.freedesktop.UDisks2.Error.Failed"),
                             member + QStringLiteral(" failed"));
            return Reply(m);
        }

        QMutexLocker lock(&m_state->mutex);
        FakeUDisks::State::Block* block = m_state->BlockAt(path);
        if (!block) {
            lock.unlock();
            return Error(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                         QStringLiteral("no such object"));
        }
        // Copies are taken and the lock released, so Record and Failing can lock it again.
        const QString name = block->name;
        const QString device = block->device;
        lock.unlock();

        if (member == QLatin1String("Unmount")) {
            Record(QStringLiteral("Unmount ") + name);
            if (Failing(member))
                return Error(m, QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"),
                             QStringLiteral("target is busy"));
            // The block is looked up again after relocking, since the state may have changed while
            // unlocked.
            lock.relock();
            block = m_state->BlockAt(path);
            const bool mounted = block && !block->mountPoint.isEmpty();
            if (mounted)
                block->mountPoint.clear();
            // The hook is copied and called after unlocking, so it may take other mutexes or call
            // FakeUDisks setters without deadlock.
            const auto hook = m_state->onUnmount;
            lock.unlock();
            if (!mounted)
                return Error(m, QStringLiteral("org.freedesktop.UDisks2.Error.NotMounted"),
                             QStringLiteral("not mounted"));
            if (hook)
                hook(device);
            return Reply(m);
        }
        // Mounting copies mountTarget into mountPoint, and the reply carries that path. A block
        // already mounted gets AlreadyMounted.
        if (member == QLatin1String("Mount")) {
            Record(QStringLiteral("Mount ") + name);
            if (Failing(member))
                return Error(m, QStringLiteral("org.freedesktop.UDisks2.Error.Failed"), QStringLiteral("cannot mount"));
            lock.relock();
            block = m_state->BlockAt(path);
            if (!block->mountPoint.isEmpty()) {
                lock.unlock();
                return Error(m, QStringLiteral("org.freedesktop.UDisks2.Error.AlreadyMounted"),
                             QStringLiteral("mounted"));
            }
            block->mountPoint = block->mountTarget;
            const QString mountPoint = block->mountPoint;
            const auto hook = m_state->onMount;
            lock.unlock();
            if (hook)
                hook(device, mountPoint);
            return Reply(m, {mountPoint});
        }
        if (member == QLatin1String("Format"))
            return StartFormat(m, name, path);
        if (member == QLatin1String("OpenDevice"))
            return OpenDevice(m, name, device);
        if (member == QLatin1String("SetType"))
            return SetType(m, name);
        Error(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), QStringLiteral("no such method"));
    }

    // Every block with its block and file-system interfaces (or its partition table), and every drive.
    ManagedObjectMap ManagedObjects()
    {
        QList<FakeUDisks::State::Block> blocks;
        QStringList drives;
        {
            QMutexLocker lock(&m_state->mutex);
            blocks = m_state->blocks;
            drives = m_state->drives.keys();
        }
        ManagedObjectMap objects;
        const QString block = QStringLiteral("org.freedesktop.UDisks2.Block");
        for (const FakeUDisks::State::Block& b : blocks) {
            const QString path = kBlockPrefix + b.name;
            QMap<QString, QVariantMap>& interfaces = objects[QDBusObjectPath(path)];
            interfaces.insert(block, PropertiesOf(path, block));
            if (b.container || b.number > 0)
                interfaces.insert(QStringLiteral("org.freedesktop.UDisks2.Partition"),
                                  PropertiesOf(path, QStringLiteral("org.freedesktop.UDisks2.Partition")));
            if (b.partitionTable)
                interfaces.insert(QStringLiteral("org.freedesktop.UDisks2.PartitionTable"),
                                  PropertiesOf(path, QStringLiteral("org.freedesktop.UDisks2.PartitionTable")));
            else if (!b.idType.isEmpty() && !b.container)
                interfaces.insert(QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
                                  PropertiesOf(path, QStringLiteral("org.freedesktop.UDisks2.Filesystem")));
        }
        const QString drive = QStringLiteral("org.freedesktop.UDisks2.Drive");
        for (const QString& d : drives)
            objects[QDBusObjectPath(kDrivePrefix + d)].insert(drive, PropertiesOf(kDrivePrefix + d, drive));
        return objects;
    }

    // Argument 0 is the type and argument 1 the options. Checks run in order: failing, then
    // refusal, then read-only. On success no reply is sent here; Tick answers the kept call when
    // the job ends.
    void StartFormat(const QDBusMessage& m, const QString& name, const QString& block)
    {
        const QVariantMap options = qdbus_cast<QVariantMap>(m.arguments().value(1));
        QStringList keys = options.keys();
        keys.sort();
        QStringList shown;
        for (const QString& k : keys) {
            const QVariant value = options.value(k);
            // Options are logged sorted by key, with string lists joined by commas. {label:
            // "CARD", erase: "zero"} logs as "Format sdb1 vfat erase=zero label=CARD".
            shown << k + QLatin1Char('=')
                         + (value.metaType() == QMetaType::fromType<QStringList>()
                                ? value.toStringList().join(QLatin1Char(','))
                                : value.toString());
        }
        Record(QStringLiteral("Format %1 %2 %3")
                   .arg(name, m.arguments().value(0).toString(), shown.join(QLatin1Char(' '))));
        if (Failing(QStringLiteral("Format")))
            return Error(m, QStringLiteral("org.freedesktop.UDisks2.Error.Failed"), QStringLiteral("format failed"));
        QString refusal;
        bool hidden = false;
        bool readOnly = false;
        {
            QMutexLocker lock(&m_state->mutex);
            refusal = m_state->refusals.value(QStringLiteral("Format"));
            hidden = m_state->hideJobs;
            readOnly = m_state->BlockAt(block) && m_state->BlockAt(block)->readOnly;
        }
        if (!refusal.isEmpty())
            return Error(m, refusal, QStringLiteral("Not authorized to perform operation"));
        if (readOnly)
            return Error(m, QStringLiteral("org.freedesktop.UDisks2.Error.Failed"),
                         QStringLiteral("Error wiping device: Read-only file system"));

        FakeUDisks::State::Job job;
        {
            QMutexLocker lock(&m_state->mutex);
            // jobCount is never reset, so job paths stay unique for the object's life. The first
            // job is ".../jobs/1".
            job.path = kJobPrefix + QString::number(++m_state->jobCount);
            job.block = block;
            job.call = m;
            job.type = m.arguments().value(0).toString();
            job.options = options;
            m_state->jobs << job;
        }
        QDBusMessage added = QDBusMessage::createSignal(kRoot, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                        QStringLiteral("InterfacesAdded"));
        QMap<QString, QVariantMap> interfaces;
        // Built after the job is appended, so PropertiesOf finds it.
        interfaces.insert(QStringLiteral("org.freedesktop.UDisks2.Job"),
                          PropertiesOf(job.path, QStringLiteral("org.freedesktop.UDisks2.Job")));
        added << QVariant::fromValue(QDBusObjectPath(job.path)) << QVariant::fromValue(interfaces);
        // With hideJobs the signal is left out, but the job still runs and answers its properties.
        if (!hidden)
            Bus().send(added);
        m_tick->start();
    }

    // Opens the device as the service would, with the mode ("r", "w", "rw") and the "flags" of the options.
    void OpenDevice(const QDBusMessage& m, const QString& name, const QString& device)
    {
        // flags comes from the options' "flags" entry and is ORed into the open flags. O_CLOEXEC
        // is always added.
        const QString mode = m.arguments().value(0).toString();
        const int flags = qdbus_cast<QVariantMap>(m.arguments().value(1)).value(QStringLiteral("flags")).toInt();
        // Logged at call time, so a delayed answer is still recorded at once.
        Record(QStringLiteral("OpenDevice %1 %2 flags=%3").arg(name, mode).arg(flags));
        int delay = 0;
        {
            QMutexLocker lock(&m_state->mutex);
            delay = m_state->openDeviceDelay;
        }
        // The single shot has this as context, so an answer still pending when the object is
        // deleted is dropped.
        if (delay > 0)
            QTimer::singleShot(delay, this,
                               [this, m, mode, flags, device] { AnswerOpenDevice(m, mode, flags, device); });
        else
            AnswerOpenDevice(m, mode, flags, device);
    }

    void AnswerOpenDevice(const QDBusMessage& m, const QString& mode, int flags, QString device)
    {
        // The refusal and the substitute path are read when answering, not when called, so a test
        // can change them during a delay.
        QString refusal;
        {
            QMutexLocker lock(&m_state->mutex);
            refusal = m_state->openDeviceRefusal;
            if (!m_state->openDeviceOther.isEmpty())
                device = m_state->openDeviceOther;
        }
        if (!refusal.isEmpty())
            return Error(m, refusal, QStringLiteral("Not authorized to perform operation"));
        // Any mode other than "rw" or "w" opens read-only.
        const int access = mode == QLatin1String("rw") ? O_RDWR : mode == QLatin1String("w") ? O_WRONLY : O_RDONLY;
        const int fd = ::open(QFile::encodeName(device).constData(), access | flags | O_CLOEXEC);
        if (fd < 0)
            return Error(m, QStringLiteral("org.freedesktop.UDisks2.Error.Failed"),
                         QStringLiteral("Error opening %1: %2").arg(device, QString::fromLocal8Bit(strerror(errno))));
        QDBusUnixFileDescriptor handed(fd);  // keeps its own copy until the reply is gone
        ::close(fd);
        Reply(m, {QVariant::fromValue(handed)});
    }

    // Only marks the job; the next Tick ends it with cancelError.
    void CancelJob(const QDBusMessage& m)
    {
        Record(QStringLiteral("Cancel ") + m.path().mid(kJobPrefix.size()));
        QMutexLocker lock(&m_state->mutex);
        for (FakeUDisks::State::Job& j : m_state->jobs)
            if (j.path == m.path())
                j.cancelled = true;
        lock.unlock();
        Reply(m);
    }

    // One step of every running job.
    void Tick()
    {
        QMutexLocker lock(&m_state->mutex);
        QList<FakeUDisks::State::Job> ended;
        QList<QPair<FakeUDisks::State::Job, QString>> errors;
        for (qsizetype i = 0; i < m_state->jobs.size();) {
            FakeUDisks::State::Job& j = m_state->jobs[i];
            bool done = false;
            if (j.cancelled) {
                errors.append({j, m_state->cancelError});
                done = true;
            } else if (m_state->mode == FakeUDisks::FormatMode::Hold) {
                j.progress = 0.3;
            } else {
                j.progress = qMin(1.0, j.progress + 0.1);
                if (m_state->mode == FakeUDisks::FormatMode::Fail && j.progress >= 0.5) {
                    errors.append({j, QStringLiteral("org.freedesktop.UDisks2.Error.Failed")});
                    done = true;
                } else if (j.progress >= 1.0) {
                    ended << j;
                    done = true;
                }
            }
            if (done)
                m_state->jobs.removeAt(i);
            else
                ++i;
        }
        // With no job left the timer stops; the next Format restarts it.
        if (m_state->jobs.isEmpty())
            m_tick->stop();
        // The hook and a map from block path to device are copied, so formatting and replies run
        // without the lock.
        const auto hook = m_state->onFormat;
        QHash<QString, QString> devices;
        for (const FakeUDisks::State::Block& b : m_state->blocks)
            devices.insert(kBlockPrefix + b.name, b.device);
        lock.unlock();
        // Each error answers the Format call kept in the job, with the error name chosen above.
        for (const auto& [job, error] : errors)
            Error(job.call, error, QStringLiteral("the job ended"));
        for (const FakeUDisks::State::Job& job : ended) {
            const QString device = devices.value(job.block);
            // A block removed meanwhile gives an empty device, which WriteImage treats as not an
            // image and counts as written. The hook runs before the caller gets its reply.
            const bool written = WriteImage(device, job.type, job.options);
            if (hook)
                hook(device);
            if (written)
                Reply(job.call);
            else
                Error(job.call, QStringLiteral("org.freedesktop.UDisks2.Error.Failed"), QStringLiteral("mkfs failed"));
        }
    }

    // What the service's format writes, for a device that is an image file; false when mkfs.fat fails.
    static bool WriteImage(const QString& device, const QString& type, const QVariantMap& options)
    {
        QFile image(device);
        // A device that is not a regular file is left untouched and counts as success.
        if (!QFileInfo(device).isFile())
            return true;
        // Truncating to 0 and growing back to the old size leaves the image reading as zeros.
        if (options.value(QStringLiteral("erase")).toString() == QLatin1String("zero")) {
            const qint64 size = image.size();
            if (!image.resize(0) || !image.resize(size))
                return false;
        }
        // Other types get only the erase.
        if (type != QLatin1String("vfat"))
            return true;
        // -I lets mkfs.fat work on a target that is not a partition, and -n sets the label. Extra
        // arguments come from "mkfs-args", with the device last.
        QStringList args{QStringLiteral("-I")};
        const QString label = options.value(QStringLiteral("label")).toString();
        if (!label.isEmpty())
            args << QStringLiteral("-n") << label;
        args << options.value(QStringLiteral("mkfs-args")).toStringList() << device;
        QProcess mkfs;
        // If mkfs.fat is not in the two folders, the program is empty, the start fails, and
        // waitForFinished returns false.
        mkfs.start(QStandardPaths::findExecutable(QStringLiteral("mkfs.fat"), {"/usr/sbin", "/sbin"}), args);
        return mkfs.waitForFinished(60000) && mkfs.exitStatus() == QProcess::NormalExit && mkfs.exitCode() == 0;
    }

    // Logs argument 0 and argument 3, the "what" and "mode" of login1's Inhibit. The reply hands
    // out a pipe's write end. The read end is kept, so InhibitorHeld can see when every holder has
    // closed it.
    void Inhibit(const QDBusMessage& m)
    {
        Record(QStringLiteral("Inhibit ") + m.arguments().value(0).toString() + QLatin1Char(' ')
               + m.arguments().value(3).toString());
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return Error(m, QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("no pipe"));
        {
            QDBusUnixFileDescriptor handed(fds[1]);  // keeps its own copy until the reply is gone
            ::close(fds[1]);
            Reply(m, {QVariant::fromValue(handed)});
        }
        QMutexLocker lock(&m_state->mutex);
        m_state->inhibitReadEnds << fds[0];
        ++m_state->inhibitorsGiven;
    }

    std::shared_ptr<FakeUDisks::State> m_state;
    QString m_connection;
    QTimer* m_tick = nullptr;
};

// A static counter makes each instance's connection name unique in the process: the first is
// "fake-udisks-1". It registers the nested map and byte-array list types the replies use, and
// starts the thread the service object lives on.
FakeUDisks::FakeUDisks() : m_state(std::make_shared<State>())
{
    static int count = 0;
    m_connectionName = QStringLiteral("fake-udisks-%1").arg(++count);
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
    qDBusRegisterMetaType<ManagedObjectMap>();
    qDBusRegisterMetaType<QList<QByteArray>>();
    m_thread.start();
}

// Stop must run while the thread still has its event loop, because it deletes the object there
// with a blocking call. The kept pipe read ends are closed last.
FakeUDisks::~FakeUDisks()
{
    Stop();
    m_thread.quit();
    m_thread.wait();
    QMutexLocker lock(&m_state->mutex);
    for (int fd : m_state->inhibitReadEnds)
        ::close(fd);
}

// Stop first, so a second Start replaces the earlier service. Registering under /org/freedesktop
// with SubPath lets one object serve both the UDisks2 and login1 paths. The object is made here
// and then moved to the service thread. Both names must be free for true.
bool FakeUDisks::Start(const QString& address)
{
    Stop();
    QDBusConnection bus = QDBusConnection::connectToBus(address, m_connectionName);
    if (!bus.isConnected())
        return false;
    m_object = new ServiceObject(m_state, m_connectionName);
    const bool registered =
        bus.registerVirtualObject(QStringLiteral("/org/freedesktop"), m_object, QDBusConnection::SubPath);
    m_object->moveToThread(&m_thread);
    if (!registered)
        return false;
    return bus.registerService(kUDisks) && bus.registerService(kLogin);
}

// Names and objects are unregistered and the connection dropped before deleting. The delete runs
// on the object's own thread, where its timer lives, and blocks until done, so Stop must not be
// called from that thread.
void FakeUDisks::Stop()
{
    if (!m_object)
        return;
    {
        QDBusConnection bus(m_connectionName);
        bus.unregisterService(kUDisks);
        bus.unregisterService(kLogin);
        bus.unregisterObject(QStringLiteral("/org/freedesktop"), QDBusConnection::UnregisterTree);
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
    ServiceObject* object = m_object;
    m_object = nullptr;
    QMetaObject::invokeMethod(
        object, [object] { delete object; }, Qt::BlockingQueuedConnection);
}

// A generic setter through a member pointer, under the lock.
template <class T> void FakeUDisks::Set(T State::*setting, T value)
{
    QMutexLocker lock(&m_state->mutex);
    (*m_state).*setting = std::move(value);
}

// The mount point is both the current mount and the target, so a non-empty one starts mounted. A
// new drive key gets the default Drive. Repeated names are accepted, and BlockAt then finds the
// first.
void FakeUDisks::AddBlock(const QString& device, const QString& name, const QString& drive, const QString& mountPoint)
{
    QMutexLocker lock(&m_state->mutex);
    State::Block block;
    block.device = device;
    block.name = name;
    block.drive = drive;
    block.mountPoint = block.mountTarget = mountPoint;
    m_state->blocks << block;
    if (!m_state->drives.contains(drive))
        m_state->drives.insert(drive, State::Drive());
}

// Replaces the drive's flags or adds the drive.
void FakeUDisks::SetDrive(const QString& drive, bool ejectable, bool canPowerOff, bool removable)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->drives.insert(drive, State::Drive{ejectable, canPowerOff, removable});
}

// Applies to every block with that device path. A size set here overrides the image-file size from
// then on.
void FakeUDisks::SetMedium(const QString& device, quint64 size, const QString& idType, const QString& idLabel,
                           bool partitionTable)
{
    QMutexLocker lock(&m_state->mutex);
    for (State::Block& b : m_state->blocks)
        if (b.device == device) {
            b.size = size;
            b.idType = idType;
            b.idLabel = idLabel;
            b.partitionTable = partitionTable;
        }
}

void FakeUDisks::SetReadOnly(const QString& device)
{
    QMutexLocker lock(&m_state->mutex);
    for (State::Block& b : m_state->blocks)
        if (b.device == device)
            b.readOnly = true;
}

// A size of 1024 and no idType make the block answer Partition with IsContainer and no Filesystem.
void FakeUDisks::MakeContainer(const QString& device)
{
    QMutexLocker lock(&m_state->mutex);
    for (State::Block& b : m_state->blocks)
        if (b.device == device) {
            b.container = true;
            b.size = 1024;
            b.idType.clear();
        }
}

// Sets number, offset and table on each block with that device. It then appends a new table block
// for the disk image, on the drive of the last matching block. Each call appends another table
// block.
void FakeUDisks::MakePartition(const QString& device, int number, quint64 offset, const QString& disk,
                               const QString& diskName, const QString& tableType)
{
    QMutexLocker lock(&m_state->mutex);
    QString drive;
    for (State::Block& b : m_state->blocks)
        if (b.device == device) {
            b.number = number;
            b.offset = offset;
            b.table = diskName;
            drive = b.drive;
        }
    State::Block table;
    table.device = disk;
    table.name = diskName;
    table.drive = drive;
    table.idType.clear();
    table.partitionTable = true;
    table.tableType = tableType;
    m_state->blocks << table;
}

// Only the next Mount uses the target; a current mount point is left as it is.
void FakeUDisks::SetMountTarget(const QString& device, const QString& mountPoint)
{
    QMutexLocker lock(&m_state->mutex);
    for (State::Block& b : m_state->blocks)
        if (b.device == device)
            b.mountTarget = mountPoint;
}

void FakeUDisks::SetFormatMode(FormatMode mode) { Set<FormatMode>(&State::mode, mode); }

void FakeUDisks::SetVersion(const QString& version) { Set<QString>(&State::version, version); }

void FakeUDisks::SetCancelError(const QString& errorName) { Set<QString>(&State::cancelError, errorName); }

// The names must match the members checked: "Eject", "PowerOff", "Unmount", "Mount" or "Format".
// They add up until Reset.
void FakeUDisks::FailMethod(const QString& method)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->failing << method;
}

void FakeUDisks::RefuseOpenDevice(const QString& errorName) { Set<QString>(&State::openDeviceRefusal, errorName); }

// In ms. 0 answers within the call.
void FakeUDisks::DelayOpenDevice(int ms) { Set<int>(&State::openDeviceDelay, ms); }

// Every later OpenDevice opens this path instead of the block's device, until Reset.
void FakeUDisks::OpenOtherDevice(const QString& path) { Set<QString>(&State::openDeviceOther, path); }

// Keys are "Format" or "SetType". A second call for the same method replaces the error name.
void FakeUDisks::RefuseMethod(const QString& method, const QString& errorName)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->refusals.insert(method, errorName);
}

void FakeUDisks::HideJobs()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->hideJobs = true;
}

// The hooks run on the service thread, after the mutex is released.
void FakeUDisks::OnUnmount(std::function<void(const QString&)> hook)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->onUnmount = std::move(hook);
}

void FakeUDisks::OnMount(std::function<void(const QString&, const QString&)> hook)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->onMount = std::move(hook);
}

void FakeUDisks::OnFormat(std::function<void(const QString&)> hook)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->onFormat = std::move(hook);
}

// Inhibit lines are dropped, since inhibitor calls may come at any time and would make comparisons
// of call lists unstable.
QStringList FakeUDisks::Calls() const
{
    QMutexLocker lock(&m_state->mutex);
    QStringList calls = m_state->calls;
    calls.removeIf([](const QString& c) { return c.startsWith(QLatin1String("Inhibit ")); });
    return calls;
}

// Jobs, jobCount, the inhibitor pipes and inhibitorsGiven survive a Reset.
void FakeUDisks::Reset()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->blocks.clear();
    m_state->drives.clear();
    m_state->failing.clear();
    m_state->openDeviceRefusal.clear();
    m_state->openDeviceDelay = 0;
    m_state->openDeviceOther.clear();
    m_state->refusals.clear();
    m_state->hideJobs = false;
    m_state->calls.clear();
    m_state->mode = FormatMode::Succeed;
    m_state->version = QStringLiteral("2.9.4");
    m_state->cancelError = QStringLiteral("org.freedesktop.UDisks2.Error.Cancelled");
    m_state->onUnmount = nullptr;
    m_state->onMount = nullptr;
    m_state->onFormat = nullptr;
}

void FakeUDisks::ClearCalls()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->calls.clear();
}

// A zero timeout makes poll only look. A result of 0 means neither data nor hang-up, so someone
// still holds that pipe's write end. With none open, false comes back.
bool FakeUDisks::InhibitorHeld() const
{
    QMutexLocker lock(&m_state->mutex);
    for (int fd : m_state->inhibitReadEnds) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) == 0)
            return true;  // no hang-up yet: the tool still holds the write end
    }
    return false;
}

int FakeUDisks::InhibitorsGiven() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->inhibitorsGiven;
}

}  // namespace fakebus

// Replaces any earlier mount and unmount hooks with ones that keep *volumes matching the fake's
// mounts. Unmount removes every entry for the device, and Mount appends a removable vfat entry.
// The hooks run on the service thread, so the caller's mutex must guard every read of the list.
void fakebus::FakeUDisks::MirrorMountsInto(QList<platform::VolumeInfo>* volumes, QMutex* mutex)
{
    OnUnmount([volumes, mutex](const QString& device) {
        QMutexLocker lock(mutex);
        volumes->removeIf([&](const platform::VolumeInfo& v) { return v.device == device; });
    });
    OnMount([volumes, mutex](const QString& device, const QString& mountPoint) {
        QMutexLocker lock(mutex);
        platform::VolumeInfo v;
        v.device = device;
        v.mountPoint = mountPoint;
        v.removable = true;
        v.fileSystem = QStringLiteral("vfat");
        *volumes << v;
    });
}
