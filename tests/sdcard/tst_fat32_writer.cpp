// The FAT32 writer on sparse image files (and loop devices where the machine has them), judged by fsck.fat and
// mdir, with its diagnostic records caught on the log viewer's socket.

#include "ToolRun.h"
#include "LogCatcher.h"

#include "platform/Environment.h"
#include "platform/RawVolume.h"
#include "platform/Volumes.h"
#include "sdcard/Fat32Writer.h"
#include "sdcard/FormatState.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace {

constexpr quint64 kGiB = 1024ull * 1024 * 1024;
const char kOpenFailed[] = "Failed to open device - close any files before formatting and make sure you have Admin "
                           "rights when using fat32format";
const char kSureDrive[] = " Are you SURE you're formatting the RIGHT DRIVE!!!";

QString MakeImage(const QTemporaryDir& dir, const QString& name, quint64 bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !f.resize(qint64(bytes)))
        return QString();
    return path;
}

QByteArray ReadBytes(const QString& path, quint64 offset, int size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(qint64(offset)))
        return QByteArray();
    return f.read(size);
}

bool WriteBytes(const QString& path, quint64 offset, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(qint64(offset)) && f.write(bytes) == bytes.size();
}

quint64 AllocatedBytes(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_blocks) * 512 : ~0ull;
}

quint32 Le(const QByteArray& b, int at, int size)
{
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | quint8(b[at + i]);
    return v;
}

// Copies `length` bytes at `offset` of a sparse file into a new sparse file, data extents only.
bool ExtractRange(const QString& from, quint64 offset, quint64 length, const QString& to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = in >= 0 && out >= 0 && ::ftruncate(out, off_t(length)) == 0;
    off_t pos = off_t(offset);
    const off_t end = off_t(offset + length);
    QByteArray buf(1 << 20, '\0');
    while (ok && pos < end) {
        const off_t data = ::lseek(in, pos, SEEK_DATA);
        if (data < 0 || data >= end)
            break;
        const off_t hole = std::min(::lseek(in, data, SEEK_HOLE), end);
        for (off_t at = data; ok && at < hole;) {
            const ssize_t n = ::pread(in, buf.data(), std::size_t(std::min<off_t>(buf.size(), hole - at)), at);
            ok = n > 0 && ::pwrite(out, buf.constData(), std::size_t(n), at - off_t(offset)) == n;
            at += n;
        }
        pos = hole;
    }
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return ok;
}

// A digest of a sparse file that changes with any byte and any allocation: its size and every data extent
// with its offset.
QByteArray SparseDigest(const QString& path)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    struct stat st {};
    ::fstat(fd, &st);
    hash.addData(QByteArray::number(qint64(st.st_size)));
    QByteArray buf(1 << 20, '\0');
    for (off_t pos = 0;;) {
        const off_t data = ::lseek(fd, pos, SEEK_DATA);
        if (data < 0)
            break;
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        hash.addData(QByteArray::number(qint64(data)));
        for (off_t at = data; at < hole;) {
            const ssize_t n = ::pread(fd, buf.data(), std::size_t(std::min<off_t>(buf.size(), hole - at)), at);
            if (n <= 0)
                break;
            hash.addData(QByteArrayView(buf.constData(), n));
            at += n;
        }
        pos = hole;
    }
    ::close(fd);
    return hash.result();
}

// An MBR with one partition entry of type 0x83 at `start` sectors, `count` sectors long, as entry `number`,
// plus a second entry after it so a test can see that the other entries stay as they were.
QByteArray MakeMbr(int number, quint32 start, quint32 count)
{
    QByteArray s(512, '\0');
    s[0] = char(0xFA);  // some boot code
    s[440] = 0x12;      // disk signature
    s[441] = 0x34;
    auto putEntry = [&s](int n, quint8 type, quint32 first, quint32 sectors) {
        const int e = 446 + 16 * (n - 1);
        s[e + 4] = char(type);
        for (int i = 0; i < 4; ++i) {
            s[e + 8 + i] = char(first >> (8 * i));
            s[e + 12 + i] = char(sectors >> (8 * i));
        }
    };
    putEntry(number, 0x83, start, count);
    putEntry(number == 1 ? 2 : 1, 0x83, start + count, 2048);
    s[510] = 0x55;
    s[511] = char(0xAA);
    return s;
}

// Partition `number` of the disk image `image`: `count` sectors of 512 bytes from sector `start`.
platform::RawVolumeTarget ImagePartition(const QString& image, int number, quint32 start, quint32 count)
{
    platform::RawVolumeTarget target;
    target.kind = platform::RawVolumeTarget::Kind::ImageFile;
    target.path = image;
    target.offset = quint64(start) * 512;
    target.length = quint64(count) * 512;
    target.parentPath = image;
    target.partitionNumber = number;
    target.partitionStart = quint64(start) * 512;
    return target;
}

// A loop device over an image file, detached when it goes out of scope.
class LoopDevice {
public:
    static std::unique_ptr<LoopDevice> Attach(const QString& image, const QStringList& options)
    {
        const QString losetup = Tool("losetup");
        QString out;
        if (losetup.isEmpty() || Run(losetup, QStringList(options) << "--show" << "-f" << image, &out) != 0)
            return nullptr;
        const QString node = out.trimmed();
        if (!node.startsWith("/dev/loop"))
            return nullptr;
        return std::unique_ptr<LoopDevice>(new LoopDevice(node));
    }
    ~LoopDevice() { Run(Tool("losetup"), {"-d", m_node}); }
    QString Node() const { return m_node; }
    QString Name() const { return m_node.mid(5); }

private:
    explicit LoopDevice(QString node) : m_node(std::move(node)) {}
    QString m_node;
};

}  // namespace

class TestFat32Writer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void formatsImage_data();
    void formatsImage();
    void writesBootSectorFields();
    void fatHoldsEveryCluster();
    void refusesSize_data();
    void refusesSize();
    void formatsMbrPartition();
    void leavesMismatchedEntryAlone_data();
    void leavesMismatchedEntryAlone();
    void skipsTypeUpdateOnGpt();
    void unreadableDiskIsNoGpt();
    void formatsLogicalPartition_data();
    void formatsLogicalPartition();
    void refusesWholeDiskWithTable();
    void wholeDiskFirstSector_data();
    void wholeDiskFirstSector();
    void worksWithoutViewer();
    void refusesBadDrive_data();
    void refusesBadDrive();
    void failedWriteClosesVolume_data();
    void failedWriteClosesVolume();
    void lockedVolumeIsRefused();
    void formatsLargeSectors_data();
    void formatsLargeSectors();
    void loopDevice4096();
    void loopDeviceNotRemovable();
    void loopDeviceReadOnly();
    void loopDevicePartition();
    void mountedVolumeIsRefused();
    void labelsLikeALabelTool_data();
    void labelsLikeALabelTool();

private:
    // Formats `target` and returns the messages it logged.
    QStringList Format(const platform::RawVolumeTarget& target, int* result);
    QStringList Format(const QString& drive, int* result);
    // Messages of the records caught since the last call; every record must come from the writer.
    QStringList Messages();
    // fsck.fat -n and mdir -i both accept the file system at `offset` of `image`.
    void Judge(const QString& image, quint64 offset = 0, quint64 length = 0);

    QTemporaryDir m_base;
    std::optional<QTemporaryDir> m_dir;
    std::unique_ptr<LogCatcher> m_log;
};

void TestFat32Writer::initTestCase()
{
    QVERIFY(m_base.isValid());
    // Everything, the viewer's socket included, lives in a folder of this test process alone.
    qputenv("TMPDIR", QFile::encodeName(m_base.path()));
    m_log = std::make_unique<LogCatcher>();
    QVERIFY2(m_log->IsListening(), qPrintable(m_log->SocketPath()));
    QVERIFY2(!Tool("fsck.fat").isEmpty() && !Tool("mdir").isEmpty(), "dosfstools and mtools are needed");
}

void TestFat32Writer::cleanup()
{
    platform::SetClock(nullptr);
    platform::SetRemovableDiskOverride(nullptr);
    platform::SetRawVolumeWriteHook(nullptr);
    if (m_log)
        m_log->Take();
    else
        m_log = std::make_unique<LogCatcher>();
    m_dir.reset();
}

QStringList TestFat32Writer::Format(const platform::RawVolumeTarget& target, int* result)
{
    FormatState = 42;
    *result = FormatFat32Volume(target);
    return Messages();
}

QStringList TestFat32Writer::Format(const QString& drive, int* result)
{
    FormatState = 42;
    *result = FormatFat32Volume(drive);
    return Messages();
}

QStringList TestFat32Writer::Messages()
{
    static const QRegularExpression writerLocation("^\\d+ line in Fat32Writer\\.cpp$");
    QStringList messages;
    for (const CaughtRecord& r : m_log->Take()) {
        if (r.tag != 0xFEFF || r.data.size() != 12292 || r.Level() != 0 || r.AppName() != "tst_fat32_writer"
            || !writerLocation.match(r.Location()).hasMatch() || !r.Extra().isEmpty())
            messages.append("unexpected record: " + r.Location());
        messages.append(r.Message());
    }
    return messages;
}

void TestFat32Writer::Judge(const QString& image, quint64 offset, quint64 length)
{
    QString fsckImage = image;
    if (offset != 0) {
        fsckImage = image + ".volume";
        QVERIFY(ExtractRange(image, offset, length, fsckImage));
    }
    QString out;
    const int fsck = Run(Tool("fsck.fat"), {"-n", fsckImage}, &out);
    QVERIFY2(fsck == 0, qPrintable("fsck.fat: " + out));
    QVERIFY2(!out.contains("differences") && !out.contains("FATs differ"), qPrintable("fsck.fat: " + out));
    const QString mtoolsImage = offset ? QString("%1@@%2").arg(image).arg(offset) : image;
    const int mdir = Run(Tool("mdir"), {"-i", mtoolsImage, "::"}, &out);
    QVERIFY2(mdir == 0, qPrintable("mdir: " + out));
    QVERIFY2(out.contains("No files"), qPrintable("mdir: " + out));
}

void TestFat32Writer::formatsImage_data()
{
    QTest::addColumn<quint64>("sectors");
    QTest::addColumn<quint32>("fatSize");
    QTest::addColumn<quint32>("clusters");
    // 64 GiB and 128 GiB need one FAT sector more than the plain estimate; the 64 GB card keeps it.
    // clang-format off
    QTest::newRow("exactly 64 GiB") << 134217728ull << 16381u << 2096639u;
    QTest::newRow("64 GB card") << 124735488ull << 15223u << 1948515u;
    QTest::newRow("128 GiB") << 268435456ull << 32761u << 4193279u;
    // clang-format on
}

void TestFat32Writer::formatsImage()
{
    QFETCH(quint64, sectors);
    QFETCH(quint32, fatSize);
    QFETCH(quint32, clusters);
    m_dir.emplace();
    const QString image = MakeImage(*m_dir, "card.img", sectors * 512);
    QVERIFY(!image.isEmpty());

    int result = -1;
    const QStringList log = Format(image, &result);
    QCOMPARE(result, 1);
    QCOMPARE(FormatState.load(), 0);
    QCOMPARE(log, QStringList());

    const QByteArray boot = ReadBytes(image, 0, 512);
    QCOMPARE(Le(boot, 32, 4), quint32(sectors));
    QCOMPARE(Le(boot, 36, 4), fatSize);
    QCOMPARE(Le(ReadBytes(image, 512, 512), 488, 4), clusters - 1);
    Judge(image);
    QString out;
    Run(Tool("fsck.fat"), {"-n", image}, &out);
    QVERIFY2(out.contains(QString("1/%1 clusters").arg(clusters)), qPrintable(out));
}

void TestFat32Writer::writesBootSectorFields()
{
    m_dir.emplace();
    const quint64 sectors = 124735488;
    const QString image = MakeImage(*m_dir, "card.img", sectors * 512);
    QVERIFY(!image.isEmpty());
    // Old contents over the whole system area and beyond it: the first must be cleared, the rest kept.
    const quint32 systemArea = 32 + 2 * 15223 + 64;
    QVERIFY(WriteBytes(image, 0, QByteArray(int(systemArea + 64) * 512, char(0xA5))));
    platform::SetClock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 37, 52, 480)); });

    int result = -1;
    QCOMPARE(Format(image, &result), QStringList());
    QCOMPARE(result, 1);

    struct Field {
        int offset;
        QByteArray bytes;
    };
    const QList<Field> fields = {
        {0, QByteArray("\xEB\x58\x90", 3)},
        {3, "MSWIN4.1"},
        {11, QByteArray("\x00\x02", 2)},                  // 512 bytes per sector
        {13, QByteArray("\x40", 1)},                      // 64 sectors per cluster
        {14, QByteArray("\x20\x00", 2)},                  // 32 reserved sectors
        {16, QByteArray("\x02", 1)},                      // two FATs
        {21, QByteArray("\xF8", 1)},                      // media
        {24, QByteArray("\x3F\x00", 2)},                  // 63 sectors per track
        {26, QByteArray("\xFF\x00", 2)},                  // 255 heads
        {28, QByteArray("\x00\x00\x00\x00", 4)},          // no hidden sectors
        {32, QByteArray("\x00\x50\x6F\x07", 4)},          // 124735488 sectors
        {36, QByteArray("\x77\x3B\x00\x00", 4)},          // FAT of 15223 sectors
        {44, QByteArray("\x02\x00\x00\x00", 4)},          // root directory cluster
        {48, QByteArray("\x01\x00", 2)},                  // FSInfo sector
        {50, QByteArray("\x06\x00", 2)},                  // backup boot sector
        {64, QByteArray("\x80", 1)},                      // drive number
        {66, QByteArray("\x29", 1)},                      // extended boot signature
        {67, QByteArray("\x35\x37\x0D\x16", 4)},          // serial 0x160D3735 from 2024-03-05 14:37:52.480
        {71, "NO NAME    "},
        {82, "FAT32   "},
        {510, QByteArray("\x55\xAA", 2)},
    };
    const QByteArray boot = ReadBytes(image, 0, 512);
    QByteArray expected(512, '\0');
    for (const Field& f : fields)
        expected.replace(f.offset, f.bytes.size(), f.bytes);
    for (int i = 0; i < 512; ++i)
        QVERIFY2(boot[i] == expected[i], qPrintable(QString("boot sector byte %1").arg(i)));

    QByteArray fsInfo(512, '\0');
    fsInfo.replace(0, 4, QByteArray("\x52\x52\x61\x41", 4));
    fsInfo.replace(484, 4, QByteArray("\x72\x72\x41\x61", 4));
    fsInfo.replace(488, 4, QByteArray("\x62\xBB\x1D\x00", 4));  // 1948514 free clusters
    fsInfo.replace(492, 4, QByteArray("\x03\x00\x00\x00", 4));  // next free cluster
    fsInfo.replace(508, 4, QByteArray("\x00\x00\x55\xAA", 4));
    QCOMPARE(ReadBytes(image, 512, 512), fsInfo);
    QCOMPARE(ReadBytes(image, 6 * 512, 512), boot);
    QCOMPARE(ReadBytes(image, 7 * 512, 512), fsInfo);

    QByteArray fat(512, '\0');
    fat.replace(0, 12, QByteArray("\xF8\xFF\xFF\x0F\xFF\xFF\xFF\x0F\xFF\xFF\xFF\x0F", 12));
    QCOMPARE(ReadBytes(image, 32 * 512, 512), fat);
    QCOMPARE(ReadBytes(image, (32 + 15223) * 512, 512), fat);

    // Cleared: sectors 2 to 5, 8 to 31, the rest of both FATs and the root directory's cluster.
    const QByteArray zero(512, '\0');
    for (quint32 s : {2u, 5u, 8u, 31u, 33u, 32u + 15222u, 32u + 15224u, systemArea - 64, systemArea - 1})
        QVERIFY2(ReadBytes(image, quint64(s) * 512, 512) == zero, qPrintable(QString("sector %1").arg(s)));
    QCOMPARE(ReadBytes(image, quint64(systemArea) * 512, 64 * 512), QByteArray(64 * 512, char(0xA5)));
    Judge(image);
}

void TestFat32Writer::fatHoldsEveryCluster()
{
    // Over many sizes, with every sector size: clusters of 32 KiB, the FAT has an entry for every cluster and
    // the two reserved ones and is the smallest FAT that does (one sector less could not number the clusters
    // the space it frees would give), and the clusters fill the space behind the system area.
    QRandomGenerator rng(20240305);
    for (const quint32 bps : {512u, 1024u, 2048u, 4096u}) {
        const quint32 spc = 32768 / bps;
        for (int i = 0; i < 20000; ++i) {
            const quint32 total = i < 64 ? quint32(134217728ull * (1 + i % 8) / (bps / 512)) + i / 8 - 4
                                         : 65536u + rng.bounded(0xFFFFFFFEu - 65536u);
            const Fat32Layout l = ComputeFat32Layout(total, bps);
            QVERIFY2((quint64(l.clusters) + 2) * 4 <= quint64(l.fatSize) * bps, qPrintable(QString::number(total)));
            const quint64 smaller = quint64(l.fatSize) - 1;
            const quint64 clustersBesideSmaller = (quint64(total) - 32 - 2 * smaller) / spc;
            QVERIFY2((clustersBesideSmaller + 2) * 4 > smaller * bps, qPrintable(QString::number(total)));
            QCOMPARE(l.sectorsPerCluster, spc);
            QVERIFY(32 + 2 * quint64(l.fatSize) + quint64(l.clusters) * spc <= total);
            QVERIFY(32 + 2 * quint64(l.fatSize) + (quint64(l.clusters) + 1) * spc > total);
            QCOMPARE(l.systemArea, 32 + 2 * l.fatSize + spc);
        }
    }
}

void TestFat32Writer::refusesSize_data()
{
    QTest::addColumn<quint32>("bps");
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("message");
    const QString tooFew = "FAT32 must have at least 65536 clusters, try to specify a smaller cluster size or use the "
                           "default (i.e. don't use -cXX)\n";
    const QString tooMany = "This drive is too big for this version of fat32format, check for an upgrade\n";
    // clang-format off
    QTest::newRow("65536 sectors: too few clusters") << 512u << 65536ull * 512 << tooFew;
    QTest::newRow("2 GiB: 65519 clusters") << 512u << 2 * kGiB << tooFew;
    QTest::newRow("4096-byte sectors, 2 GiB: 65516 clusters") << 4096u << 2 * kGiB << tooFew;
    // 268435446 clusters of 32 KiB: one more than FAT32 can number.
    QTest::newRow("4096-byte sectors, too many clusters") << 4096u << 2148007888ull * 4096 << tooMany;
    QTest::newRow("4096-byte sectors, 9 TiB") << 4096u << 9 * 1024 * kGiB << tooMany;
    QTest::newRow("65535 sectors") << 512u << 65535ull * 512 << "This drive is too small for FAT32 - there must be at least 64K clusters\n";
    QTest::newRow("empty") << 512u << 0ull << "This drive is too small for FAT32 - there must be at least 64K clusters\n";
    QTest::newRow("0xFFFFFFFF sectors") << 512u << 0xFFFFFFFFull * 512 << "This drive is too big for FAT32 - max 2TB supported\n";
    QTest::newRow("above 2 TiB") << 512u << 3 * 1024 * kGiB << "This drive is too big for FAT32 - max 2TB supported\n";
    // clang-format on
}

void TestFat32Writer::refusesSize()
{
    QFETCH(quint32, bps);
    QFETCH(quint64, bytes);
    QFETCH(QString, message);
    m_dir.emplace();
    const QString image = MakeImage(*m_dir, "card.img", bytes);
    QVERIFY(!image.isEmpty());
    auto target = platform::ResolveRawVolume(image);
    QVERIFY(target);
    target->imageSectorSize = bps;
    int result = -1;
    QCOMPARE(Format(*target, &result), QStringList{message});
    QCOMPARE(result, 0);
    QCOMPARE(FormatState.load(), 1);
    QCOMPARE(AllocatedBytes(image), 0ull);  // nothing written
}

void TestFat32Writer::formatsMbrPartition()
{
    m_dir.emplace();
    const quint32 start = 8192;
    const quint32 count = 4400000;
    const QString image = MakeImage(*m_dir, "disk.img", (quint64(start) + count + 4096) * 512);
    QVERIFY(!image.isEmpty());
    const QByteArray mbr = MakeMbr(1, start, count);
    QVERIFY(WriteBytes(image, 0, mbr));
    // Neighbours of the partition must survive.
    const QByteArray before(512, char(0x11));
    const QByteArray after(512, char(0x22));
    QVERIFY(WriteBytes(image, quint64(start - 1) * 512, before));
    QVERIFY(WriteBytes(image, quint64(start + count) * 512, after));

    QString reason;
    const auto target = platform::ResolveImagePartition(image, 1, &reason);
    QVERIFY2(target, qPrintable(reason));
    int result = -1;
    QCOMPARE(Format(*target, &result), QStringList());
    QCOMPARE(result, 1);
    QCOMPARE(FormatState.load(), 0);

    QByteArray changed = mbr;
    changed[446 + 4] = 0x0C;
    QCOMPARE(ReadBytes(image, 0, 512), changed);
    QCOMPARE(ReadBytes(image, quint64(start - 1) * 512, 512), before);
    QCOMPARE(ReadBytes(image, quint64(start + count) * 512, 512), after);
    const QByteArray boot = ReadBytes(image, quint64(start) * 512, 512);
    QCOMPARE(Le(boot, 28, 4), start);  // hidden sectors
    QCOMPARE(Le(boot, 32, 4), count);
    Judge(image, quint64(start) * 512, quint64(count) * 512);
}

void TestFat32Writer::leavesMismatchedEntryAlone_data()
{
    QTest::addColumn<int>("mutatedOffset");
    QTest::addColumn<QByteArray>("mutation");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("messages");
    const QStringList setFailed {"Failed to set partition info"};
    // The entry no longer starts where the volume does: the type is not written and the format fails.
    // clang-format off
    QTest::newRow("entry starts elsewhere") << 446 + 8 << QByteArray("\x00\x10\x00\x00", 4) << 0 << setFailed;
    QTest::newRow("entry emptied") << 446 + 4 << QByteArray("\x00", 1) << 0 << setFailed;
    // Without a signature the disk is not read as MBR: nothing to update, like a GPT disk.
    QTest::newRow("no signature") << 510 << QByteArray("\x00\x00", 2) << 1 << QStringList {"IOCTL_DISK_GET_PARTITION_INFO failed, trying " "IOCTL_DISK_GET_PARTITION_INFO_EX\n", "IOCTL_DISK_GET_PARTITION_INFO_EX ok, GPTMode = 1"};
    // clang-format on
}

void TestFat32Writer::leavesMismatchedEntryAlone()
{
    QFETCH(int, mutatedOffset);
    QFETCH(QByteArray, mutation);
    QFETCH(int, result);
    QFETCH(QStringList, messages);
    m_dir.emplace();
    const quint32 start = 8192;
    const quint32 count = 4400000;
    const QString image = MakeImage(*m_dir, "disk.img", (quint64(start) + count + 4096) * 512);
    QVERIFY(WriteBytes(image, 0, MakeMbr(1, start, count)));
    const auto target = platform::ResolveImagePartition(image, 1);
    QVERIFY(target);
    // The table changes between the resolution and the format.
    QVERIFY(WriteBytes(image, quint64(mutatedOffset), mutation));
    const QByteArray mbr = ReadBytes(image, 0, 512);

    int got = -1;
    QCOMPARE(Format(*target, &got), messages);
    QCOMPARE(got, result);
    QCOMPARE(FormatState.load(), result ? 0 : 1);
    QCOMPARE(ReadBytes(image, 0, 512), mbr);
}

void TestFat32Writer::skipsTypeUpdateOnGpt()
{
    m_dir.emplace();
    const quint32 start = 2048;
    const quint32 count = 4400000;
    const QString image = MakeImage(*m_dir, "gpt.img", (quint64(start) + count + 64) * 512);
    QByteArray mbr = MakeMbr(1, 1, 0xFFFFFFFF);
    mbr[446 + 4] = char(0xEE);  // protective entry
    mbr[446 + 16 + 4] = 0;
    QVERIFY(WriteBytes(image, 0, mbr));
    QVERIFY(WriteBytes(image, 512, QByteArray("EFI PART\x00\x00\x01\x00", 12)));

    const platform::RawVolumeTarget target = ImagePartition(image, 1, start, count);

    int result = -1;
    QCOMPARE(Format(target, &result),
             QStringList({"IOCTL_DISK_GET_PARTITION_INFO failed, trying IOCTL_DISK_GET_PARTITION_INFO_EX\n",
                          "IOCTL_DISK_GET_PARTITION_INFO_EX ok, GPTMode = 1"}));
    QCOMPARE(result, 1);
    QCOMPARE(ReadBytes(image, 0, 512), mbr);
    QCOMPARE(Le(ReadBytes(image, quint64(start) * 512, 512), 28, 4), start);
    Judge(image, quint64(start) * 512, quint64(count) * 512);
}

// A partition whose disk cannot be read (and whose table no storage service reports) is not taken for one on a
// GPT disk, whose type would be left alone: the format fails before anything is written.
void TestFat32Writer::unreadableDiskIsNoGpt()
{
    m_dir.emplace();
    const quint32 start = 2048;
    const quint32 count = 4400000;
    const QString image = MakeImage(*m_dir, "disk.img", (quint64(start) + count + 64) * 512);
    QVERIFY(WriteBytes(image, 0, MakeMbr(1, start, count)));
    platform::RawVolumeTarget target = ImagePartition(image, 1, start, count);
    target.parentPath = m_dir->filePath("gone.img");

    int result = -1;
    QCOMPARE(Format(target, &result),
             QStringList({"IOCTL_DISK_GET_PARTITION_INFO failed, trying IOCTL_DISK_GET_PARTITION_INFO_EX\n",
                          "Failed to get partition info (both regular and _ex)"}));
    QCOMPARE(result, 0);
    QCOMPARE(FormatState.load(), 1);
    QCOMPARE(ReadBytes(image, quint64(start) * 512, 512), QByteArray(512, '\0'));
}

// A logical partition's type stands in the extended boot record that holds it: that entry gets the FAT32 type,
// and nothing else of the tables changes.
void TestFat32Writer::formatsLogicalPartition_data()
{
    QTest::addColumn<int>("number");       // of the logical partition formatted: 5 or 6
    QTest::addColumn<quint8>("extended");  // the container's type in the MBR
    // clang-format off
    QTest::newRow("first logical partition") << 5 << quint8(0x0F);
    QTest::newRow("second logical partition") << 6 << quint8(0x0F);
    QTest::newRow("second, CHS container") << 6 << quint8(0x05);
    // clang-format on
}

void TestFat32Writer::formatsLogicalPartition()
{
    QFETCH(int, number);
    QFETCH(quint8, extended);
    m_dir.emplace();
    // Primary 1 from 2048; the container from 1050624 to the end; logical 5 and 6 each behind an EBR.
    const quint32 extStart = 1050624;
    const quint32 logicalCount = 4400000;
    const quint32 ebr5 = extStart, ebr6 = extStart + 2048 + logicalCount;
    const quint32 extCount = 2 * (2048 + logicalCount);
    const QString image = MakeImage(*m_dir, "disk.img", (quint64(extStart) + extCount) * 512);
    QVERIFY(!image.isEmpty());
    QByteArray mbr = MakeMbr(1, 2048, 1048576);
    auto put = [](QByteArray& sector, int entry, quint8 type, quint32 first, quint32 count) {
        const int e = 446 + 16 * entry;
        sector[e + 4] = char(type);
        for (int i = 0; i < 4; ++i) {
            sector[e + 8 + i] = char(first >> (8 * i));
            sector[e + 12 + i] = char(count >> (8 * i));
        }
    };
    put(mbr, 1, extended, extStart, extCount);
    QByteArray first(512, '\0'), second(512, '\0');
    put(first, 0, 0x83, 2048, logicalCount);  // relative to its own EBR
    put(first, 1, 0x05, ebr6 - extStart, 2048 + logicalCount);  // the next EBR, relative to the container
    put(second, 0, 0x83, 2048, logicalCount);
    for (QByteArray* s : {&first, &second}) {
        (*s)[510] = 0x55;
        (*s)[511] = char(0xAA);
    }
    QVERIFY(WriteBytes(image, 0, mbr));
    QVERIFY(WriteBytes(image, quint64(ebr5) * 512, first));
    QVERIFY(WriteBytes(image, quint64(ebr6) * 512, second));

    const quint32 start = (number == 5 ? ebr5 : ebr6) + 2048;
    const platform::RawVolumeTarget target = ImagePartition(image, number, start, logicalCount);

    int result = -1;
    QCOMPARE(Format(target, &result), QStringList());
    QCOMPARE(result, 1);
    QCOMPARE(FormatState.load(), 0);
    QCOMPARE(ReadBytes(image, 0, 512), mbr);
    QByteArray& changed = number == 5 ? first : second;
    changed[446 + 4] = 0x0C;
    QCOMPARE(ReadBytes(image, quint64(ebr5) * 512, 512), first);
    QCOMPARE(ReadBytes(image, quint64(ebr6) * 512, 512), second);
    QCOMPARE(Le(ReadBytes(image, quint64(start) * 512, 512), 28, 4), start);  // hidden sectors
    Judge(image, quint64(start) * 512, quint64(logicalCount) * 512);
}

void TestFat32Writer::refusesWholeDiskWithTable()
{
    m_dir.emplace();
    const QString image = MakeImage(*m_dir, "disk.img", 70 * kGiB);
    QVERIFY(WriteBytes(image, 0, MakeMbr(1, 8192, 4400000)));
    const quint64 allocated = AllocatedBytes(image);

    int result = -1;
    const QStringList log = Format(image, &result);
    QCOMPARE(result, 0);
    QCOMPARE(FormatState.load(), 1);
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].contains("whole disk with a partition table"), qPrintable(log[0]));
    QCOMPARE(ReadBytes(image, 0, 512), MakeMbr(1, 8192, 4400000));
    QCOMPARE(AllocatedBytes(image), allocated);
}

// A whole disk (an image, or a card whose partitions the kernel has not scanned) is formatted as one volume
// only when its first sector is no partition table: valid partition entries make it one whatever the boot
// code before them looks like, and a table that does not fit the disk is taken for one unless the sector is
// a complete FAT boot sector.
void TestFat32Writer::wholeDiskFirstSector_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("formats");

    // sfdisk: four primary partitions; jump: "EB 58 90" at 0 and 512 at 11; fat: bytes 0-445 of a boot sector
    // made by mkfs.fat; bad entry: entry 1 of type 0x0C with neither start nor length.
    // clang-format off
    QTest::newRow("four partitions") << QStringList {"sfdisk"} << false;
    QTest::newRow("four partitions, boot code starting like a boot sector") << QStringList {"sfdisk", "jump"} << false;
    QTest::newRow("four partitions under a complete FAT boot sector") << QStringList {"sfdisk", "fat"} << false;
    QTest::newRow("a broken table under the start of a boot sector") << QStringList {"jump", "bad entry"} << false;
    QTest::newRow("a complete FAT boot sector") << QStringList {"fat"} << true;
    QTest::newRow("a complete FAT boot sector with a stray type byte") << QStringList {"fat", "bad entry"} << true;
    // clang-format on
}

void TestFat32Writer::wholeDiskFirstSector()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, formats);
    m_dir.emplace();
    const quint64 sectors = 8388608;  // 4 GiB: room for 131072 clusters
    const QString image = MakeImage(*m_dir, "disk.img", sectors * 512);
    QVERIFY(!image.isEmpty());

    if (steps.contains("sfdisk")) {
        const QString sfdisk = Tool("sfdisk");
        QVERIFY2(!sfdisk.isEmpty(), "sfdisk (fdisk) is needed");
        QProcess p;
        p.start(sfdisk, {"--no-reread", "--no-tell-kernel", image});
        QVERIFY(p.waitForStarted());
        p.write("label: dos\nstart=2048, size=1048576, type=c\nsize=1048576, type=83\nsize=1048576, type=83\n"
                "type=83\n");
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAll().constData());
    }
    QByteArray sector = ReadBytes(image, 0, 512);
    QCOMPARE(sector.size(), 512);
    if (steps.contains("fat")) {
        const QString scratch = MakeImage(*m_dir, "scratch.img", 300ull << 20);
        QCOMPARE(Run(Tool("mkfs.fat"), {"-F", "32", scratch}), 0);
        sector.replace(0, 446, ReadBytes(scratch, 0, 446));
        sector[510] = 0x55;
        sector[511] = char(0xAA);
    }
    if (steps.contains("jump")) {
        sector.replace(0, 3, QByteArray("\xEB\x58\x90", 3));
        sector.replace(11, 2, QByteArray("\x00\x02", 2));
        sector[510] = 0x55;
        sector[511] = char(0xAA);
    }
    if (steps.contains("bad entry"))
        sector[446 + 4] = 0x0C;
    QVERIFY(WriteBytes(image, 0, sector));
    const QByteArray before = SparseDigest(image);
    QVERIFY(!before.isEmpty());
    int writes = 0;
    platform::SetRawVolumeWriteHook([&writes](const QString&, quint64) {
        ++writes;
        return true;
    });

    int result = -1;
    const QStringList log = Format(image, &result);
    if (formats) {
        QCOMPARE(result, 1);
        QCOMPARE(log, QStringList());
        Judge(image);
        return;
    }
    QCOMPARE(result, 0);
    QCOMPARE(FormatState.load(), 1);
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].contains("whole disk with a partition table"), qPrintable(log[0]));
    QCOMPARE(writes, 0);
    QCOMPARE(SparseDigest(image), before);
}

void TestFat32Writer::worksWithoutViewer()
{
    m_log.reset();  // nobody listens: records are dropped, the results stay the same
    m_dir.emplace();
    const QString good = MakeImage(*m_dir, "good.img", 124735488ull * 512);
    const QString small = MakeImage(*m_dir, "small.img", 65535ull * 512);
    FormatState = 42;
    QCOMPARE(FormatFat32Volume(good), 1);
    QCOMPARE(FormatState.load(), 0);
    QCOMPARE(FormatFat32Volume(small), 0);
    QCOMPARE(FormatState.load(), 1);
    m_log = std::make_unique<LogCatcher>();
    QVERIFY(m_log->IsListening());
    Judge(good);
}

void TestFat32Writer::refusesBadDrive_data()
{
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("reason");
    // clang-format off
    QTest::newRow("empty") << QString() << "no volume given";
    QTest::newRow("missing") << "@/no-such.img" << "does not exist";
    QTest::newRow("folder, no mount point") << "@" << "is not a mount point";
    QTest::newRow("character device") << "/dev/null" << "is not a block device or an image file";
    QTest::newRow("drive letter") << "E:" << "does not exist";
    QTest::newRow("shell text") << "$(touch @/pwned); /dev/sdz" << "does not exist";
    // clang-format on
}

void TestFat32Writer::refusesBadDrive()
{
    QFETCH(QString, drive);
    QFETCH(QString, reason);
    m_dir.emplace();
    drive.replace('@', m_dir->path());
    int result = -1;
    const QStringList log = Format(drive, &result);
    QCOMPARE(result, 0);
    QCOMPARE(FormatState.load(), 1);
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0], QString(kOpenFailed));
    QCOMPARE(log[1], QString(kSureDrive));
    QVERIFY2(log[2].contains(reason), qPrintable(log[2]));
    QVERIFY(!QFile::exists(m_dir->filePath("pwned")));
}

void TestFat32Writer::failedWriteClosesVolume_data()
{
    QTest::addColumn<quint64>("failingSector");
    // A 64 GB card: FAT of 15223 sectors, system area of 30542 sectors.
    // clang-format off
    QTest::newRow("while clearing") << 128ull * 3;
    QTest::newRow("boot sector") << 0ull;  // cleared first, then the boot sector fails QTest::newRow("backup boot sector") << 6ull;
    QTest::newRow("second FAT") << 32ull + 15223;
    // clang-format on
}

void TestFat32Writer::failedWriteClosesVolume()
{
    QFETCH(quint64, failingSector);
    m_dir.emplace();
    const QString image = MakeImage(*m_dir, "card.img", 124735488ull * 512);
    int writesAtSector = 0;
    // The card vanishes: from the chosen write on, every write fails (a zeroing write counts at its start).
    bool gone = false;
    platform::SetRawVolumeWriteHook([&](const QString&, quint64 offset) {
        if (offset == failingSector * 512 && ++writesAtSector == (failingSector == 0 ? 2 : 1))
            gone = true;
        return !gone;
    });

    int result = -1;
    QCOMPARE(Format(image, &result), QStringList {"Failed to write"});
    QCOMPARE(result, 0);
    QCOMPARE(FormatState.load(), 1);
    QVERIFY(gone);
    // The volume is closed: this process can take it exclusively again.
    const int fd = ::open(QFile::encodeName(image).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

void TestFat32Writer::lockedVolumeIsRefused()
{
    m_dir.emplace();
    const QString image = MakeImage(*m_dir, "card.img", 124735488ull * 512);
    const int fd = ::open(QFile::encodeName(image).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_SH | LOCK_NB), 0);  // someone else is using the volume
    int result = -1;
    QCOMPARE(Format(image, &result), QStringList {"Failed to lock device"});
    ::close(fd);
    QCOMPARE(result, 0);
    QCOMPARE(FormatState.load(), 1);
    QCOMPARE(AllocatedBytes(image), 0ull);
}

// Sectors larger than 512 bytes: clusters stay at 32 KiB, the most FAT allows, with fewer sectors each.
void TestFat32Writer::formatsLargeSectors_data()
{
    QTest::addColumn<quint32>("bps");
    QTest::addColumn<quint32>("sectorsPerCluster");
    QTest::addColumn<quint32>("fatSize");
    QTest::addColumn<quint32>("clusters");
    // 64 GiB each.
    // clang-format off
    QTest::newRow("1024-byte sectors") << 1024u << 32u << 8191u << 2096639u;
    QTest::newRow("2048-byte sectors") << 2048u << 16u << 4095u << 2096638u;
    QTest::newRow("4096-byte sectors") << 4096u << 8u << 2048u << 2096636u;
    // clang-format on
}

void TestFat32Writer::formatsLargeSectors()
{
    QFETCH(quint32, bps);
    QFETCH(quint32, sectorsPerCluster);
    QFETCH(quint32, fatSize);
    QFETCH(quint32, clusters);
    m_dir.emplace();
    const QString image = MakeImage(*m_dir, "card4k.img", 64 * kGiB);
    auto target = platform::ResolveRawVolume(image);
    QVERIFY(target);
    target->imageSectorSize = bps;
    int result = -1;
    QCOMPARE(Format(*target, &result), QStringList());
    QCOMPARE(result, 1);
    for (quint64 sector : {0ull, 6ull}) {
        const QByteArray boot = ReadBytes(image, sector * bps, int(bps));
        QCOMPARE(Le(boot, 11, 2), bps);
        QCOMPARE(Le(boot, 13, 1), sectorsPerCluster);
        QCOMPARE(Le(boot, 32, 4), quint32(64 * kGiB / bps));
        QCOMPARE(Le(boot, 36, 4), fatSize);
        QCOMPARE(boot.mid(510, 2), QByteArray("\x55\xAA", 2));
        QCOMPARE(boot.mid(int(bps) - 2, 2), QByteArray("\x55\xAA", 2));
        QCOMPARE(boot.mid(512, int(bps) - 2 - 512), QByteArray(int(bps) - 2 - 512, '\0'));
    }
    QCOMPARE(Le(ReadBytes(image, bps, 512), 488, 4), clusters - 1);
    // The root directory's cluster is cleared, what follows it is not written.
    const quint64 rootCluster = 32 + 2ull * fatSize;
    QCOMPARE(ReadBytes(image, rootCluster * bps, 32768), QByteArray(32768, '\0'));
    QVERIFY2(AllocatedBytes(image) <= rootCluster * bps + 32768 + 65536,
             qPrintable(QString::number(AllocatedBytes(image))));
    Judge(image);
    QString out;
    Run(Tool("fsck.fat"), {"-n", "-v", image}, &out);
    QVERIFY2(out.contains(QString("1/%1 clusters").arg(clusters)), qPrintable(out));
    QVERIFY2(out.contains("32768 bytes per cluster"), qPrintable(out));
}

void TestFat32Writer::loopDevice4096()
{
    m_dir.emplace();
    const QString image = MakeImage(*m_dir, "card4k.img", 64 * kGiB);
    {
        const auto loop = LoopDevice::Attach(image, {"--sector-size", "4096"});
        if (!loop)
            QSKIP("loop devices are not usable here");
        const QString name = loop->Name();
        platform::SetRemovableDiskOverride([name](const QString& disk) { return disk == name; });
        int result = -1;
        QCOMPARE(Format(loop->Node(), &result), QStringList());
        QCOMPARE(result, 1);
        QCOMPARE(FormatState.load(), 0);
    }
    const QByteArray boot = ReadBytes(image, 0, 4096);
    QCOMPARE(Le(boot, 11, 2), 4096u);
    QCOMPARE(Le(boot, 13, 1), 8u);  // 32 KiB clusters
    QCOMPARE(boot.mid(510, 2), QByteArray("\x55\xAA", 2));
    QCOMPARE(boot.mid(4094, 2), QByteArray("\x55\xAA", 2));
    QCOMPARE(ReadBytes(image, 6 * 4096, 4096), boot);
    Judge(image);
}

void TestFat32Writer::loopDeviceNotRemovable()
{
    m_dir.emplace();
    const QString image = MakeImage(*m_dir, "disk.img", 64 * kGiB);
    const auto loop = LoopDevice::Attach(image, {});
    if (!loop)
        QSKIP("loop devices are not usable here");
    // No override: the kernel reports loop devices as fixed disks.
    int result = -1;
    const QStringList log = Format(loop->Node(), &result);
    QCOMPARE(result, 0);
    QCOMPARE(FormatState.load(), 1);
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].contains("not removable"), qPrintable(log[0]));
    QCOMPARE(AllocatedBytes(image), 0ull);
}

void TestFat32Writer::loopDeviceReadOnly()
{
    m_dir.emplace();
    const QString image = MakeImage(*m_dir, "card.img", 64 * kGiB);
    const auto loop = LoopDevice::Attach(image, {"--read-only"});
    if (!loop)
        QSKIP("loop devices are not usable here");
    const QString name = loop->Name();
    platform::SetRemovableDiskOverride([name](const QString& disk) { return disk == name; });
    int result = -1;
    const QStringList log = Format(loop->Node(), &result);
    QCOMPARE(result, 0);
    QCOMPARE(FormatState.load(), 1);
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0], QString(kOpenFailed));
    QVERIFY2(log[2].contains("Read-only"), qPrintable(log[2]));
    QCOMPARE(AllocatedBytes(image), 0ull);
}

void TestFat32Writer::loopDevicePartition()
{
    m_dir.emplace();
    const quint32 start = 8192;
    const quint32 count = 4400000;
    const QString image = MakeImage(*m_dir, "disk.img", (quint64(start) + count + 4096) * 512);
    const QByteArray mbr = MakeMbr(1, start, count);
    QVERIFY(WriteBytes(image, 0, mbr));
    {
        const auto loop = LoopDevice::Attach(image, {"--partscan"});
        if (!loop)
            QSKIP("loop devices are not usable here");
        const QString name = loop->Name();
        platform::SetRemovableDiskOverride([name](const QString& disk) { return disk == name; });

        // The whole disk carries a table: refused, nothing written.
        int result = -1;
        QStringList log = Format(loop->Node(), &result);
        QCOMPARE(result, 0);
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].contains("whole disk with a partition table"), qPrintable(log[0]));

        const QString partition = loop->Node() + "p1";
        if (!QTest::qWaitFor([&partition] { return QFile::exists(partition); }, 2000))
            QSKIP("the kernel makes no partition devices for loop devices here");
        const auto target = platform::ResolveRawVolume(partition);
        QVERIFY(target);
        QCOMPARE(target->parentPath, loop->Node());
        QCOMPARE(target->partitionStart, quint64(start) * 512);
        log = Format(partition, &result);
        QCOMPARE(log, QStringList());
        QCOMPARE(result, 1);
    }
    QByteArray changed = mbr;
    changed[446 + 4] = 0x0C;
    QCOMPARE(ReadBytes(image, 0, 512), changed);
    QCOMPARE(Le(ReadBytes(image, quint64(start) * 512, 512), 28, 4), start);
    Judge(image, quint64(start) * 512, quint64(count) * 512);
}

void TestFat32Writer::mountedVolumeIsRefused()
{
    m_dir.emplace();
    const QString image = MakeImage(*m_dir, "mounted.img", 64ull * 1024 * 1024);
    const QString mkfs = Tool("mkfs.ext2");
    if (mkfs.isEmpty() || Run(mkfs, {"-q", "-F", image}) != 0)
        QSKIP("no file system to mount can be made here");
    const QString mountPoint = m_dir->filePath("mount point");  // a blank, escaped in the mount table
    QVERIFY(QDir().mkpath(mountPoint));
    const QByteArray before = ReadBytes(image, 0, 1024);
    {
        const auto loop = LoopDevice::Attach(image, {});
        if (!loop)
            QSKIP("loop devices are not usable here");
        if (Run(Tool("mount"), {loop->Node(), mountPoint}) != 0)
            QSKIP("mounting is not allowed here");
        struct Unmount {
            QString point;
            ~Unmount() { Run(Tool("umount"), {point}); }
        } unmount {mountPoint};
        const QString name = loop->Name();
        platform::SetRemovableDiskOverride([name](const QString& disk) { return disk == name; });

        QString reason;
        const auto target = platform::ResolveRawVolume(mountPoint, &reason);
        QVERIFY2(target, qPrintable(reason));
        QCOMPARE(target->kind, platform::RawVolumeTarget::Kind::BlockDevice);
        QCOMPARE(target->path, loop->Node());
        QCOMPARE(target->diskName, name);
        QVERIFY(target->parentPath.isEmpty());

        int result = -1;
        QCOMPARE(Format(mountPoint, &result), QStringList {"Failed to lock device"});
        QCOMPARE(result, 0);
        QCOMPARE(FormatState.load(), 1);
    }
    // Untouched: no boot sector, and the superblock that clearing sector 2 would have wiped is still there.
    QCOMPARE(ReadBytes(image, 0, 1024), before);
    QCOMPARE(ReadBytes(image, 1024 + 56, 2), QByteArray("\x53\xEF", 2));
}

// The card's label goes where a label tool puts it: the boot sector, its backup and the root folder's label
// entry (renamed where there is one, else the first free entry, after the files), on a volume of this
// writer or of mkfs.fat; anything but FAT32 is refused untouched.
void TestFat32Writer::labelsLikeALabelTool_data()
{
    QTest::addColumn<QStringList>("mkfs");  // mkfs.fat's options; empty: this writer formats
    QTest::addColumn<QString>("file");      // put into the root folder first ("-name": put, then deleted)
    QTest::addColumn<bool>("labelled");
    // clang-format off
    QTest::newRow("this writer's volume") << QStringList() << "" << true;
    QTest::newRow("labelled by mkfs.fat") << QStringList {"-F", "32", "-s", "64", "-n", "OLD"} << "" << true;
    QTest::newRow("a file in the root folder") << QStringList {"-F", "32", "-s", "64"} << "SETTING.INI" << true;
    QTest::newRow("a deleted file's entry") << QStringList {"-F", "32", "-s", "64"} << "-SETTING.INI" << true;
    QTest::newRow("FAT16 refused") << QStringList {"-F", "16", "-s", "64", "-n", "OLD"} << "" << false;
    // clang-format on
}

void TestFat32Writer::labelsLikeALabelTool()
{
    QFETCH(QStringList, mkfs);
    QFETCH(QString, file);
    QFETCH(bool, labelled);
    m_dir.emplace();
    const QString image = MakeImage(*m_dir, "card.img", (labelled ? 2200 : 1024) * 1024ull * 1024);
    QVERIFY(!image.isEmpty());
    int result = -1;
    if (mkfs.isEmpty())
        QCOMPARE((Format(image, &result), result), 1);
    else
        QCOMPARE(Run(Tool("mkfs.fat"), mkfs + QStringList{image}), 0);
    if (!file.isEmpty()) {
        const QString name = file.startsWith('-') ? file.mid(1) : file;
        const QString source = m_dir->filePath(name);
        QVERIFY(WriteBytes(source, 0, "[GUI]\r\n"));
        QCOMPARE(Run(Tool("mcopy"), {"-i", image, source, "::" + name}), 0);
        if (file.startsWith('-'))
            QCOMPARE(Run(Tool("mdel"), {"-i", image, "::" + name}), 0);
    }
    const QByteArray before = ReadBytes(image, 0, 4 << 20);
    const std::optional<platform::RawVolumeTarget> target = platform::ResolveRawVolume(image);
    QVERIFY(target);

    QCOMPARE(SetFat32VolumeLabel(*target, "kavln"), labelled ? 1 : 0);
    if (!labelled) {
        QCOMPARE(Messages(), QStringList{"The volume holds no FAT32 file system to label"});
        QCOMPARE(ReadBytes(image, 0, 4 << 20), before);
        return;
    }
    QCOMPARE(Messages(), QStringList());
    QString out;
    QVERIFY2(Run(Tool("fsck.fat"), {"-n", image}, &out) == 0 && !out.contains("differences"), qPrintable(out));
    QCOMPARE(Run(Tool("minfo"), {"-i", image, "::"}, &out), 0);
    QVERIFY2(out.contains("disk label=\"KAVLN      \""), qPrintable(out));
    QCOMPARE(Run(Tool("mlabel"), {"-s", "-i", image, "::"}, &out), 0);
    QCOMPARE(out.trimmed(), QString("Volume label is KAVLN"));
    QCOMPARE(Run(Tool("mdir"), {"-b", "-i", image, "::"}, &out), 0);
    QCOMPARE(out.trimmed(), file.isEmpty() || file.startsWith('-') ? QString() : "::/" + file);
    // One sector of the boot area changed, and its backup alike; in the root folder only the label's entry.
    const QByteArray after = ReadBytes(image, 0, 4 << 20);
    QCOMPARE(after.mid(512, 6 * 512 - 512), before.mid(512, 6 * 512 - 512));
    QCOMPARE(after.mid(6 * 512, 512), after.left(512));
    QCOMPARE(after.left(512).mid(71, 11), QByteArray("KAVLN      "));
}

QTEST_GUILESS_MAIN(TestFat32Writer)
#include "tst_fat32_writer.moc"
