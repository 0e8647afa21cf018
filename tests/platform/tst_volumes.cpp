#include "FakeSysfs.h"
#include "TestFiles.h"
#include "platform/Mounts.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using platform::VolumeInfo;

namespace {

void Link(const QString& target, const QString& link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    QVERIFY(QFile::link(target, link));
}

// Whether every way of asking takes `device` for a card as `card` says: the kernel's device list, the volume
// list (where it is mounted) and IsCardDevice.
void ExpectCard(const FakeSysfs& fake, const QString& device, bool card)
{
    QStringList listed;
    for (const VolumeInfo& v : platform::ReadRemovableDevices(fake.Sources()))
        listed << v.device;
    QCOMPARE(listed.contains(device), card);
    for (const VolumeInfo& v : platform::ReadVolumes(fake.Sources()))
        if (v.device == device)
            QCOMPARE(v.removable, card);
    platform::SetVolumeSources(fake.Sources());
    QCOMPARE(platform::IsCardDevice(device), card);
}

// A card in a USB reader: disk sdr with the partitions sdr1 and sdr2.
void AddReaderCard(FakeSysfs& fake)
{
    fake.AddDisk(QStringLiteral("sdr"), QStringLiteral("usb1"), true, 31116288);
    fake.AddPartition(QStringLiteral("sdr"), QStringLiteral("sdr1"), 2048, 20000000);
    fake.AddPartition(QStringLiteral("sdr"), QStringLiteral("sdr2"), 20002048, 11000000);
}

VolumeInfo Vol(const QString& mountPoint, const QString& device)
{
    VolumeInfo v;
    v.mountPoint = mountPoint;
    v.device = device;
    return v;
}

}  // namespace

class TestVolumes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void decodeMountField_data();
    void decodeMountField();
    void decodeUdevName_data();
    void decodeUdevName();
    void deviceOrder();

    void fakeTree_data();
    void fakeTree();
    void fakeTreeListAsAWhole();
    void missingSources();
    void removableDevices_data();
    void removableDevices();
    void removableDevicesStandIn();
    void cardRule_data();
    void cardRule();
    void systemDiskIsNoCard_data();
    void systemDiskIsNoCard();
    void systemWalkFailsClosed_data();
    void systemWalkFailsClosed();
    void mountedAtByDeviceNumber_data();
    void mountedAtByDeviceNumber();

    void volumeOfPath_data();
    void volumeOfPath();
    void providerReplacesTheList();

private:
    // Builds a fake /proc/self/mountinfo, sysfs and by-label tree under m_dir and returns its sources.
    platform::VolumeSources MakeTree();
    QString Mnt(const QString& name) const { return m_dir->filePath(QStringLiteral("mnt/") + name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestVolumes::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestVolumes::cleanup()
{
    platform::SetVolumeProvider(nullptr);
    platform::SetRemovableDeviceProvider(nullptr);
    platform::SetVolumeSources(std::nullopt);
    m_dir.reset();
}

void TestVolumes::decodeMountField_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("decoded");
    // clang-format off
    QTest::newRow("plain") << QByteArray("/media/card") << "/media/card";
    QTest::newRow("space") << QByteArray("/media/my\\040card") << "/media/my card";
    QTest::newRow("tab, newline, backslash") << QByteArray("a\\011b\\012c\\134d") << "a\tb\nc\\d";
    QTest::newRow("two spaces at the end") << QByteArray("/x\\040\\040") << "/x  ";
    QTest::newRow("not octal stays") << QByteArray("/a\\09x") << "/a\\09x";
    QTest::newRow("cut escape stays") << QByteArray("/a\\04") << "/a\\04";
    QTest::newRow("UTF-8 bytes") << QByteArray("/media/caf\xc3\xa9") << QString::fromUtf8("/media/caf\xc3\xa9");
    // clang-format on
}

void TestVolumes::decodeMountField()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, decoded);
    QCOMPARE(platform::DecodeMountField(field), decoded);
}

void TestVolumes::decodeUdevName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("decoded");
    // clang-format off
    QTest::newRow("plain") << "KAVLN" << "KAVLN";
    QTest::newRow("space") << "MY\\x20CARD" << "MY CARD";
    QTest::newRow("slash") << "A\\x2fB" << "A/B";
    QTest::newRow("UTF-8 bytes") << "CAF\\xc3\\x89" << QString::fromUtf8("CAF\xc3\x89");
    QTest::newRow("not hex stays") << "A\\xzz" << "A\\xzz";
    QTest::newRow("cut escape stays") << "A\\x2" << "A\\x2";
    // clang-format on
}

void TestVolumes::decodeUdevName()
{
    QFETCH(QString, name);
    QFETCH(QString, decoded);
    QCOMPARE(platform::DecodeUdevName(name), decoded);
}

void TestVolumes::deviceOrder()
{
    QStringList names{"/dev/sdb10", "/dev/sdb2",  "/dev/sda",       "/dev/mmcblk0p1",  "/dev/sdb1",
                      "/dev/sdaa1", "/dev/sdb02", "/dev/nvme0n1p2", "/dev/nvme0n1p10", "/dev/nvme10n1p1"};
    std::sort(names.begin(), names.end(), platform::DeviceNameLess);
    QCOMPARE(names, (QStringList{"/dev/mmcblk0p1", "/dev/nvme0n1p2", "/dev/nvme0n1p10", "/dev/nvme10n1p1", "/dev/sda",
                                 "/dev/sdaa1", "/dev/sdb1", "/dev/sdb2", "/dev/sdb02", "/dev/sdb10"}));
    // A strict weak order: nothing is less than itself.
    for (const QString& n : names)
        QVERIFY(!platform::DeviceNameLess(n, n));
}

platform::VolumeSources TestVolumes::MakeTree()
{
    const QString sys = m_dir->filePath(QStringLiteral("sys"));
    // Disks with their partitions as sysfs lays them out, and the class/block links to them.
    struct Disk {
        const char* path;  // below sys/devices
        const char* removable;
        const char* type;  // device/type, or nullptr
        QStringList parts;
        const char* sectors;  // size of the disk in 512-byte sectors; each partition has 2048 fewer
    };
    const Disk disks[] = {
        {"pci0/virtio1/block/vda", "0", nullptr, {}, "67108864"},
        {"pci0/ata1/block/sda", "0", nullptr, {"sda2", "sda10"}, "67108864"},
        {"pci0/usb1/block/sdb", "1", nullptr, {"sdb1"}, "31116288"},
        {"pci0/usb2/block/sdc", "1", nullptr, {"sdc1"}, "31116288"},
        {"pci0/usb3/block/sdd", "1", nullptr, {"sdd1"}, "31116288"},
        {"pci0/mmc0/block/mmcblk0", "0", "SD", {"mmcblk0p1"}, "62333952"},
        {"pci0/mmc1/block/mmcblk1", "0", "MMC", {"mmcblk1p1"}, "62333952"},
        {"pci0/usb4/block/sde", "1", "0", {"sde1"}, "31116288"},  // a card that is not mounted
        {"pci0/usb5/block/sdf", "1", "0", {}, "31116288"},        // a card without a partition table
        {"pci0/usb6/block/sdg", "1", "0", {}, "0"},               // a reader without a card
        {"pci0/ata2/block/sr0", "1", "5", {}, "8388608"},         // an optical drive with a disc
    };
    // The device numbers, as the mount table below has them.
    const QHash<QString, QString> numbers = {
        {"vda", "254:0"},     {"sda", "8:0"},         {"sda2", "8:2"},      {"sda10", "8:10"},      {"sdb", "8:16"},
        {"sdb1", "8:17"},     {"sdc", "8:32"},        {"sdc1", "8:33"},     {"sdd", "8:48"},        {"sdd1", "8:49"},
        {"mmcblk0", "179:0"}, {"mmcblk0p1", "179:1"}, {"mmcblk1", "179:8"}, {"mmcblk1p1", "179:9"}, {"sde", "8:64"},
        {"sde1", "8:65"},     {"sdf", "8:80"},        {"sdg", "8:96"},      {"sr0", "11:0"}};
    const auto addBlock = [&](const QString& dir, const QString& name) {
        WriteFile(dir + QStringLiteral("/dev"), numbers.value(name).toLatin1() + "\n");
        Link(dir, sys + QStringLiteral("/class/block/") + name);
        Link(dir, sys + QStringLiteral("/dev/block/") + numbers.value(name));
    };
    for (const Disk& d : disks) {
        const QString dir = sys + QStringLiteral("/devices/") + QLatin1String(d.path);
        const QString name = QFileInfo(dir).fileName();
        WriteFile(dir + QStringLiteral("/removable"), QByteArray(d.removable) + "\n");
        WriteFile(dir + QStringLiteral("/size"), QByteArray(d.sectors) + "\n");
        if (d.type)
            WriteFile(dir + QStringLiteral("/device/type"), QByteArray(d.type) + "\n");
        addBlock(dir, name);
        for (const QString& part : d.parts) {
            WriteFile(dir + QLatin1Char('/') + part + QStringLiteral("/partition"), "1\n");
            WriteFile(dir + QLatin1Char('/') + part + QStringLiteral("/size"),
                      QByteArray::number(QByteArray(d.sectors).toLongLong() - 2048) + "\n");
            addBlock(dir + QLatin1Char('/') + part, part);
        }
    }
    WriteFile(sys + QStringLiteral("/devices/pci0/usb2/block/sdc/sdc1/ro"), "1\n");

    // udev's label links point at device nodes that do not exist here; only their names count.
    const QString byLabel = m_dir->filePath(QStringLiteral("by-label"));
    QDir().mkpath(byLabel);
    Link(QStringLiteral("../../sdb1"), byLabel + QStringLiteral("/KAVLN"));
    Link(QStringLiteral("../../sdc1"), byLabel + QStringLiteral("/MY\\x20CARD"));
    Link(QStringLiteral("../../mmcblk0p1"), byLabel + QStringLiteral("/kavln"));
    Link(QStringLiteral("../../sdd1"), byLabel + QStringLiteral("/HIDDEN"));
    Link(QStringLiteral("../../sde1"), byLabel + QStringLiteral("/NOT\\x20MOUNTED"));

    for (const char* m : {"root", "my card", "locked", "sd", "emmc", "over", "data", "data10", "bind"})
        QDir().mkpath(Mnt(QLatin1String(m)));
    const QByteArray mnt = QFile::encodeName(m_dir->filePath(QStringLiteral("mnt")));
    QByteArray info;
    info += "27 1 254:0 / " + mnt + "/root rw,relatime - ext4 /dev/vda rw\n";
    info += "21 27 0:20 / /proc rw,relatime - proc proc rw\n";
    info += "22 27 0:21 / " + mnt + "/tmp rw - tmpfs tmpfs rw\n";
    info += "40 27 8:17 / " + mnt + "/my\\040card rw,nosuid,nodev - vfat /dev/sdb1 rw,fmask=0022\n";
    info += "41 27 8:33 / " + mnt + "/locked ro,nosuid - vfat /dev/sdc1 ro,fmask=0022\n";
    info += "42 27 179:1 / " + mnt + "/sd rw shared:7 - exfat /dev/mmcblk0p1 rw\n";
    info += "43 27 179:9 / " + mnt + "/emmc rw - ext4 /dev/mmcblk1p1 rw\n";
    info += "44 27 8:49 / " + mnt + "/over rw - vfat /dev/sdd1 rw\n";
    info += "45 44 0:50 / " + mnt + "/over rw - tmpfs tmpfs rw\n";  // hides sdd1
    info += "46 27 8:2 / " + mnt + "/data rw,relatime shared:1 master:2 - ext4 /dev/sda2 ro,errors=remount-ro\n";
    info += "47 27 8:10 / " + mnt + "/data10 rw,relatime - ext4 /dev/sda10 rw,errors=remount-ro\n";
    info += "malformed line\n\n";
    WriteFile(m_dir->filePath(QStringLiteral("mountinfo")), info);

    platform::VolumeSources s;
    s.mountInfo = m_dir->filePath(QStringLiteral("mountinfo"));
    s.sysRoot = sys;
    s.byLabelDir = byLabel;
    s.blkidFallback = false;
    return s;
}

void TestVolumes::fakeTree_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("mount");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("fs");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("removable");
    // clang-format off
    QTest::newRow("fixed disk") << "/dev/vda" << "root" << "" << "ext4" << false << false;
    QTest::newRow("card with a space in its mount point") << "/dev/sdb1" << "my card" << "KAVLN" << "vfat" << false << true;
    QTest::newRow("write-protected card, escaped label") << "/dev/sdc1" << "locked" << "MY CARD" << "vfat" << true << true;
    QTest::newRow("SD slot though its disk says 0") << "/dev/mmcblk0p1" << "sd" << "kavln" << "exfat" << false << true;
    QTest::newRow("soldered eMMC") << "/dev/mmcblk1p1" << "emmc" << "" << "ext4" << false << false;
    QTest::newRow("read-only by super options, optional fields") << "/dev/sda2" << "data" << "" << "ext4" << true << false;
    // clang-format on
}

void TestVolumes::fakeTree()
{
    QFETCH(QString, device);
    QFETCH(QString, mount);
    QFETCH(QString, label);
    QFETCH(QString, fs);
    QFETCH(bool, readOnly);
    QFETCH(bool, removable);
    const QList<VolumeInfo> list = platform::ReadVolumes(MakeTree());
    const auto it = std::find_if(list.begin(), list.end(), [&](const VolumeInfo& v) { return v.device == device; });
    QVERIFY2(it != list.end(), qPrintable(device));
    QCOMPARE(it->mountPoint, Mnt(mount));
    QCOMPARE(it->label, label);
    QCOMPARE(it->fileSystem, fs);
    QCOMPARE(it->readOnly, readOnly);
    QCOMPARE(it->removable, removable);
    // The mount point is a real folder here, so the sizes are those of the file system holding it.
    QVERIFY(it->totalBytes > 0);
    QVERIFY(it->freeBytes <= it->totalBytes);
}

void TestVolumes::fakeTreeListAsAWhole()
{
    const QList<VolumeInfo> list = platform::ReadVolumes(MakeTree());
    QStringList devices;
    for (const VolumeInfo& v : list)
        devices << v.device;
    // Only block devices, in device order, and nothing of the card mounted over by tmpfs.
    QCOMPARE(devices, (QStringList{"/dev/mmcblk0p1", "/dev/mmcblk1p1", "/dev/sda2", "/dev/sda10", "/dev/sdb1",
                                   "/dev/sdc1", "/dev/vda"}));
}

void TestVolumes::missingSources()
{
    platform::VolumeSources s = MakeTree();
    s.byLabelDir = m_dir->filePath(QStringLiteral("no-such-folder"));
    const QList<VolumeInfo> list = platform::ReadVolumes(s);
    QCOMPARE(list.size(), 7);
    QVERIFY(std::all_of(list.begin(), list.end(), [](const VolumeInfo& v) { return v.label.isEmpty(); }));

    // A mount point that is gone leaves the sizes at 0.
    QVERIFY(QDir(Mnt(QStringLiteral("sd"))).removeRecursively());
    const QList<VolumeInfo> again = platform::ReadVolumes(s);
    QCOMPARE(again[0].device, QStringLiteral("/dev/mmcblk0p1"));
    QCOMPARE(again[0].totalBytes, quint64(0));
    QCOMPARE(again[0].freeBytes, quint64(0));

    s.mountInfo = m_dir->filePath(QStringLiteral("no-such-file"));
    QVERIFY(platform::ReadVolumes(s).isEmpty());
}

void TestVolumes::removableDevices_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("mount");  // empty: not mounted
    QTest::addColumn<QString>("label");
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<bool>("readOnly");
    const quint64 card = (31116288ull - 2048) * 512;
    // clang-format off
    QTest::newRow("mounted card") << "/dev/sdb1" << "my card" << "KAVLN" << card << false;
    QTest::newRow("write-protected card") << "/dev/sdc1" << "locked" << "MY CARD" << card << true;
    QTest::newRow("card whose mount is hidden") << "/dev/sdd1" << "" << "HIDDEN" << card << false;
    QTest::newRow("card not mounted") << "/dev/sde1" << "" << "NOT MOUNTED" << card << false;
    QTest::newRow("card without a partition table") << "/dev/sdf" << "" << "" << 31116288ull * 512 << false;
    QTest::newRow("SD slot") << "/dev/mmcblk0p1" << "sd" << "kavln" << (62333952ull - 2048) * 512 << false;
    // clang-format on
}

void TestVolumes::removableDevices()
{
    QFETCH(QString, device);
    QFETCH(QString, mount);
    QFETCH(QString, label);
    QFETCH(quint64, bytes);
    QFETCH(bool, readOnly);
    const QList<VolumeInfo> list = platform::ReadRemovableDevices(MakeTree());
    QStringList devices;
    for (const VolumeInfo& v : list)
        devices << v.device;
    // Fixed disks, soldered eMMC, an empty reader, an optical drive and a partitioned disk itself are left out.
    QCOMPARE(devices, (QStringList{"/dev/mmcblk0p1", "/dev/sdb1", "/dev/sdc1", "/dev/sdd1", "/dev/sde1", "/dev/sdf"}));
    const VolumeInfo& v = list[devices.indexOf(device)];
    QCOMPARE(v.mountPoint, mount.isEmpty() ? QString() : Mnt(mount));
    QCOMPARE(v.label, label);
    QCOMPARE(v.totalBytes, bytes);
    QCOMPARE(v.readOnly, readOnly);
    QVERIFY(v.removable);
    QCOMPARE(v.fileSystem.isEmpty(), mount.isEmpty());
    QCOMPARE(v.freeBytes > 0, !mount.isEmpty());
}

void TestVolumes::removableDevicesStandIn()
{
    // A test's volume list stands in for the machine: its removable volumes, each device once.
    platform::SetVolumeProvider([] {
        VolumeInfo card = Vol("/media/card", "/dev/sdb1"), again = Vol("/media/again", "/dev/sdb1");
        card.removable = again.removable = true;
        return QList<VolumeInfo>{Vol("/", "/dev/sda1"), again, card};
    });
    const QList<VolumeInfo> list = platform::ListRemovableDevices();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].mountPoint, QStringLiteral("/media/again"));
    // A device list given outright wins, and it finds cards by device node as well as by mount point.
    VolumeInfo loose = Vol(QString(), "/dev/sdc");
    loose.removable = true;
    platform::SetRemovableDeviceProvider([loose] { return QList<VolumeInfo>{loose}; });
    QCOMPARE(platform::RemovableDeviceAt(QStringLiteral("/dev/sdc"))->device, QStringLiteral("/dev/sdc"));
    QCOMPARE(platform::RemovableDeviceAt(QStringLiteral("/media/card"))->device, QStringLiteral("/dev/sdb1"));
    QVERIFY(!platform::RemovableDeviceAt(QStringLiteral("/dev/sdb1")));
    QVERIFY(!platform::RemovableDeviceAt(QStringLiteral("/media/card/config")));
    platform::SetRemovableDeviceProvider(nullptr);
}

// What the kernel says decides what is a card: a USB hard disk is none, a card in a USB reader or in a slot is
// one, and an extended partition's container is nothing to format.
void TestVolumes::cardRule_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("card");
    // clang-format off
    QTest::newRow("card in a USB reader") << "/dev/sdr1" << true;
    QTest::newRow("card in a USB reader, not mounted") << "/dev/sdr2" << true;
    QTest::newRow("SD card in a slot") << "/dev/mmcblk0p1" << true;
    QTest::newRow("USB hard disk") << "/dev/sdu1" << false;
    QTest::newRow("USB hard disk, not mounted") << "/dev/sdu2" << false;
    QTest::newRow("soldered eMMC") << "/dev/mmcblk1p1" << false;
    QTest::newRow("logical partition") << "/dev/sdx5" << true;
    QTest::newRow("extended partition's container") << "/dev/sdx2" << false;
    QTest::newRow("logical partition, 4096-byte sectors") << "/dev/sdy5" << true;
    QTest::newRow("extended partition's container, 4096-byte sectors") << "/dev/sdy2" << false;
    // clang-format on
}

void TestVolumes::cardRule()
{
    QFETCH(QString, device);
    QFETCH(bool, card);
    FakeSysfs fake(m_dir->filePath(QStringLiteral("fake")));
    AddReaderCard(fake);
    fake.AddDisk(QStringLiteral("sdu"), QStringLiteral("usb2"), false, 976773168);
    fake.AddPartition(QStringLiteral("sdu"), QStringLiteral("sdu1"), 2048, 500000000);
    fake.AddPartition(QStringLiteral("sdu"), QStringLiteral("sdu2"), 500002048, 400000000);
    fake.AddDisk(QStringLiteral("mmcblk0"), QStringLiteral("mmc0"), false, 62333952, QStringLiteral("SD"));
    fake.AddPartition(QStringLiteral("mmcblk0"), QStringLiteral("mmcblk0p1"), 8192, 62325760);
    fake.AddDisk(QStringLiteral("mmcblk1"), QStringLiteral("mmc1"), false, 62333952, QStringLiteral("MMC"));
    fake.AddPartition(QStringLiteral("mmcblk1"), QStringLiteral("mmcblk1p1"), 8192, 62325760);
    fake.AddDisk(QStringLiteral("sdx"), QStringLiteral("usb3"), true, 62333952);
    fake.AddPartition(QStringLiteral("sdx"), QStringLiteral("sdx1"), 2048, 1000000);
    fake.AddPartition(QStringLiteral("sdx"), QStringLiteral("sdx2"), 1002048, 2);
    fake.AddPartition(QStringLiteral("sdx"), QStringLiteral("sdx5"), 1004096, 61000000);
    // On a disk of 4096-byte sectors the kernel shows the container as one sector: 8 of 512 bytes.
    fake.AddDisk(QStringLiteral("sdy"), QStringLiteral("usb4"), true, 62333952);
    fake.SetLogicalBlockSize(QStringLiteral("sdy"), 4096);
    fake.AddPartition(QStringLiteral("sdy"), QStringLiteral("sdy1"), 2048, 1000000);
    fake.AddPartition(QStringLiteral("sdy"), QStringLiteral("sdy2"), 1002048, 8);
    fake.AddPartition(QStringLiteral("sdy"), QStringLiteral("sdy5"), 1004096, 61000000);
    for (const char* m : {"reader", "usb", "sd", "emmc", "logical"})
        QDir().mkpath(Mnt(QLatin1String(m)));
    fake.Mount(QStringLiteral("/dev/sdr1"), Mnt(QStringLiteral("reader")));
    fake.Mount(QStringLiteral("/dev/sdu1"), Mnt(QStringLiteral("usb")), QStringLiteral("ext4"));
    fake.Mount(QStringLiteral("/dev/mmcblk0p1"), Mnt(QStringLiteral("sd")));
    fake.Mount(QStringLiteral("/dev/mmcblk1p1"), Mnt(QStringLiteral("emmc")), QStringLiteral("ext4"));
    fake.Mount(QStringLiteral("/dev/sdx5"), Mnt(QStringLiteral("logical")));
    ExpectCard(fake, device, card);
}

// A disk that holds what the running system uses is no card, however removable: the root, /boot or anything
// mounted below it, /usr, /var or /home mounted from it (directly, through a mapped device or through a loop
// device over one of its partitions or over a file on it), or swap on it.
// The mount table's device number tells which device a mount is on, whatever name the mount was given.
void TestVolumes::systemDiskIsNoCard_data()
{
    QTest::addColumn<QString>("use");  // of the stick's second partition; "<source> <mount point>" names it
    QTest::addColumn<bool>("card");
    // clang-format off
    QTest::newRow("not used by the system") << "/media/data" << true;
    QTest::newRow("root") << "/" << false;
    QTest::newRow("root the kernel mounted itself") << "/dev/root /" << false;
    QTest::newRow("root under another card's name") << "/dev/sdr1 /" << false;
    QTest::newRow("/boot") << "/boot" << false;
    QTest::newRow("/boot/efi") << "/boot/efi" << false;
    QTest::newRow("/boot/firmware") << "/boot/firmware" << false;
    QTest::newRow("a folder beside /boot") << "/bootstrap" << true;
    QTest::newRow("/usr") << "/usr" << false;
    QTest::newRow("/var") << "/var" << false;
    QTest::newRow("/home") << "/home" << false;
    QTest::newRow("a folder below /home") << "/home/user/stick" << true;
    QTest::newRow("swap") << "swap" << false;
    QTest::newRow("root through device-mapper") << "mapped /" << false;
    QTest::newRow("root on a loop over the partition") << "loop /dev/sds2 /" << false;
    QTest::newRow("swap on a loop over the partition") << "loop /dev/sds2 swap" << false;
    QTest::newRow("root on a loop over a file on the card") << "loop file /" << false;
    QTest::newRow("swap on a loop over a file on the card") << "loop file swap" << false;
    QTest::newRow("a loop over a file on the card, not used by the system") << "loop file /media/image" << true;
    // clang-format on
}

void TestVolumes::systemDiskIsNoCard()
{
    QFETCH(QString, use);
    QFETCH(bool, card);
    FakeSysfs fake(m_dir->filePath(QStringLiteral("fake")));
    fake.AddDisk(QStringLiteral("sds"), QStringLiteral("usb1"), true, 62333952);
    fake.AddPartition(QStringLiteral("sds"), QStringLiteral("sds1"), 2048, 30000000);
    fake.AddPartition(QStringLiteral("sds"), QStringLiteral("sds2"), 30002048, 30000000);
    fake.AddPartition(QStringLiteral("sds"), QStringLiteral("sds3"), 60002048, 2000000);
    fake.AddDisk(QStringLiteral("sdr"), QStringLiteral("usb2"), true, 31116288);
    fake.AddPartition(QStringLiteral("sdr"), QStringLiteral("sdr1"), 2048, 31000000);
    QDir().mkpath(Mnt(QStringLiteral("stick")));
    fake.Mount(QStringLiteral("/dev/sds1"), Mnt(QStringLiteral("stick")));
    if (use == QLatin1String("swap")) {
        fake.AddSwap(QStringLiteral("/dev/sds2"));
    } else if (use.startsWith(QLatin1String("loop "))) {
        // "loop <what backs it> <what the system uses it for>"; "file" is a file on the card's mounted partition.
        const QStringList parts = use.split(QLatin1Char(' '));
        QString backing = parts[1];
        if (backing == QLatin1String("file")) {
            backing = Mnt(QStringLiteral("stick/root.img"));
            WriteFile(backing, QByteArray());
        }
        fake.AddLoop(QStringLiteral("loop0"), backing, 4000000);
        if (parts[2] == QLatin1String("swap"))
            fake.AddSwap(QStringLiteral("/dev/loop0"));
        else
            fake.Mount(QStringLiteral("/dev/loop0"), parts[2], QStringLiteral("ext4"));
    } else if (use.startsWith(QLatin1String("mapped "))) {
        fake.AddMapped(QStringLiteral("dm-0"), QStringLiteral("sds2"), 30000000);
        fake.Mount(QStringLiteral("/dev/dm-0"), use.mid(7), QStringLiteral("ext4"));
    } else if (use.startsWith(QLatin1String("/dev/"))) {
        const QStringList sourceAndPoint = use.split(QLatin1Char(' '));
        fake.MountAs(sourceAndPoint[0], QStringLiteral("sds2"), sourceAndPoint[1], QStringLiteral("ext4"));
    } else {
        fake.Mount(QStringLiteral("/dev/sds2"), use, QStringLiteral("ext4"));
    }

    ExpectCard(fake, QStringLiteral("/dev/sds1"), card);  // mounted
    ExpectCard(fake, QStringLiteral("/dev/sds3"), card);  // not mounted
    QCOMPARE(platform::IsCardDisk(QStringLiteral("sds")), card);
    // Another card is not affected, even when a mount names it; no partition of the system's disk is listed,
    // the one in use included.
    QVERIFY(platform::IsCardDevice(QStringLiteral("/dev/sdr1")));
    QStringList listed;
    for (const VolumeInfo& v : platform::ReadRemovableDevices(fake.Sources()))
        listed << v.device;
    QCOMPARE(listed,
             card ? QStringList({"/dev/sdr1", "/dev/sds1", "/dev/sds2", "/dev/sds3"}) : QStringList({"/dev/sdr1"}));
}

// Every device on the way from what the system uses down to the disks is the system's, and a walk that cannot
// finish (it comes back to a device it has passed, or the stack is deeper than the walk goes) counts the device
// it started from. The loop device here reports itself removable, as a card would; a card in a reader and a
// removable loop over a file on that card, neither used by the system, stay cards in every case.
void TestVolumes::systemWalkFailsClosed_data()
{
    QTest::addColumn<QString>("stack");
    // clang-format off
    QTest::newRow("a loop whose own partition is mounted at /boot/firmware") << "firmware";
    QTest::newRow("a loop whose backing file reads as lying on its own partition") << "cycle";
    QTest::newRow("a stack of loops deeper than the walk goes") << "deep";
    // clang-format on
}

void TestVolumes::systemWalkFailsClosed()
{
    QFETCH(QString, stack);
    FakeSysfs fake(m_dir->filePath(QStringLiteral("fake")));
    fake.AddDisk(QStringLiteral("sdf"), QStringLiteral("ata1"), false, 976773168);
    fake.AddPartition(QStringLiteral("sdf"), QStringLiteral("sdf1"), 2048, 976000000);
    fake.Mount(QStringLiteral("/dev/sdf1"), QStringLiteral("/"), QStringLiteral("ext4"));
    AddReaderCard(fake);
    QDir().mkpath(Mnt(QStringLiteral("reader")));
    fake.Mount(QStringLiteral("/dev/sdr1"), Mnt(QStringLiteral("reader")));
    fake.AddLoop(QStringLiteral("loop30"), Mnt(QStringLiteral("reader/card.img")), 2000000);
    fake.SetRemovable(QStringLiteral("loop30"), true);

    // loop0 with two partitions; what backs it and what the system uses it for depend on the row.
    QString backing = QStringLiteral("/srv/images/disk.img");  // a file on the root's fixed disk
    if (stack == QLatin1String("cycle")) {
        backing = Mnt(QStringLiteral("own/disk.img"));
    } else if (stack == QLatin1String("deep")) {
        // loop0 over loop1 over ... over loop19, which is over a file on the root's disk.
        backing = QStringLiteral("/dev/loop1");
        for (int i = 19; i >= 1; --i)
            fake.AddLoop(QStringLiteral("loop%1").arg(i),
                         i == 19 ? QStringLiteral("/srv/images/base.img") : QStringLiteral("/dev/loop%1").arg(i + 1),
                         4000000);
    }
    fake.AddLoop(QStringLiteral("loop0"), backing, 4000000);
    fake.SetRemovable(QStringLiteral("loop0"), true);
    fake.AddPartition(QStringLiteral("loop0"), QStringLiteral("loop0p1"), 2048, 1000000);
    fake.AddPartition(QStringLiteral("loop0"), QStringLiteral("loop0p2"), 1002048, 2000000);
    if (stack == QLatin1String("firmware")) {
        fake.Mount(QStringLiteral("/dev/loop0p1"), QStringLiteral("/boot/firmware"));
    } else if (stack == QLatin1String("cycle")) {
        QDir().mkpath(Mnt(QStringLiteral("own")));
        fake.Mount(QStringLiteral("/dev/loop0p2"), Mnt(QStringLiteral("own")), QStringLiteral("ext4"));
        fake.AddSwap(QStringLiteral("/dev/loop0p1"));
    } else {
        fake.Mount(QStringLiteral("/dev/loop0p1"), QStringLiteral("/usr"), QStringLiteral("ext4"));
    }

    ExpectCard(fake, QStringLiteral("/dev/loop0p1"), false);
    ExpectCard(fake, QStringLiteral("/dev/loop0p2"), false);
    QVERIFY(!platform::IsCardDisk(QStringLiteral("loop0")));
    ExpectCard(fake, QStringLiteral("/dev/sdr1"), true);
    ExpectCard(fake, QStringLiteral("/dev/loop30"), true);
    QStringList listed;
    for (const VolumeInfo& v : platform::ReadRemovableDevices(fake.Sources()))
        listed << v.device;
    QCOMPARE(listed, QStringList({"/dev/loop30", "/dev/sdr1", "/dev/sdr2"}));
}

// Whether a card is mounted at a folder is told by the mount table's device number, as the card rule tells
// it, never by the name the mount was given.
void TestVolumes::mountedAtByDeviceNumber_data()
{
    QTest::addColumn<QString>("mount");  // "<source> <mounted device>" at the card's folder; "" for none
    QTest::addColumn<QString>("asked");  // the folder asked about, relative to the card's
    QTest::addColumn<bool>("mounted");
    // clang-format off
    QTest::newRow("under its own name") << "/dev/sdr1 sdr1" << "" << true;
    QTest::newRow("under a link's name") << "/dev/disk/by-label/KAVLN sdr1" << "" << true;
    QTest::newRow("as the root the kernel mounted") << "/dev/root sdr1" << "" << true;
    QTest::newRow("the folder with a trailing slash") << "/dev/sdr1 sdr1" << "/" << true;
    QTest::newRow("another device under the card's name") << "/dev/sdr1 sdr2" << "" << false;
    QTest::newRow("a folder below the mount point") << "/dev/sdr1 sdr1" << "/DCIM" << false;
    QTest::newRow("mounted over by tmpfs") << "/dev/sdr1 sdr1, tmpfs -" << "" << false;
    QTest::newRow("not mounted") << "" << "" << false;
    // clang-format on
}

void TestVolumes::mountedAtByDeviceNumber()
{
    QFETCH(QString, mount);
    QFETCH(QString, asked);
    QFETCH(bool, mounted);
    FakeSysfs fake(m_dir->filePath(QStringLiteral("fake")));
    AddReaderCard(fake);
    const QString card = Mnt(QStringLiteral("card"));
    QDir().mkpath(card + QStringLiteral("/DCIM"));
    for (const QString& each : mount.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const QStringList sourceAndDevice = each.split(QLatin1Char(' '));
        fake.MountAs(sourceAndDevice[0], sourceAndDevice[1], card, QStringLiteral("vfat"));
    }
    platform::SetVolumeSources(fake.Sources());
    QCOMPARE(platform::IsMountedAt(QStringLiteral("/dev/sdr1"), card + asked), mounted);
}

void TestVolumes::volumeOfPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mount");  // empty: none
    // clang-format off
    QTest::newRow("file on the card") << "/media/card/config/setting.ini" << "/media/card";
    QTest::newRow("the mount point itself") << "/media/card" << "/media/card";
    QTest::newRow("mount point with slash") << "/media/card/" << "/media/card";
    QTest::newRow("longer mount point wins") << "/media/card2/x" << "/media/card2";
    QTest::newRow("a name that only begins alike") << "/media/cardx/x" << "/media";
    QTest::newRow("dot-dot is cleaned") << "/media/card/../card2/x" << "/media/card2";
    QTest::newRow("mount point with a space") << "/media/my card/x" << "/media/my card";
    QTest::newRow("anything else is on the root") << "/nonexistent-volume-test/a" << "/";
    QTest::newRow("empty path") << "" << "";
    // clang-format on
}

void TestVolumes::volumeOfPath()
{
    QFETCH(QString, path);
    QFETCH(QString, mount);
    platform::SetVolumeProvider([] {
        return QList<VolumeInfo>{Vol("/", "/dev/sda1"), Vol("/media", "/dev/sda2"), Vol("/media/card", "/dev/sdb1"),
                                 Vol("/media/card2", "/dev/sdc1"), Vol("/media/my card", "/dev/sdd1")};
    });
    const std::optional<VolumeInfo> v = platform::VolumeOfPath(path);
    if (mount.isEmpty()) {
        QVERIFY(!v);
    } else {
        QVERIFY(v);
        QCOMPARE(v->mountPoint, mount);
    }
}

void TestVolumes::providerReplacesTheList()
{
    platform::SetVolumeProvider([] { return QList<VolumeInfo>{Vol("/media/card", "/dev/sdb1")}; });
    QCOMPARE(platform::ListVolumes().size(), 1);
    // Without a root volume a path elsewhere is on no volume.
    QVERIFY(!platform::VolumeOfPath(QStringLiteral("/nonexistent-volume-test/a")));
    QCOMPARE(platform::VolumeOfPath(QStringLiteral("/media/card/a"))->device, QStringLiteral("/dev/sdb1"));
}

QTEST_GUILESS_MAIN(TestVolumes)
#include "tst_volumes.moc"
