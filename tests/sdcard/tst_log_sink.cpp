// The log record's bytes and its delivery to a log viewer listening on its socket.

#include "LogCatcher.h"

#include "platform/LogTransport.h"
#include "sdcard/LogSink.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

// Describes one text field of the record: its byte offset, and its capacity in UTF-16 code units,
// of which the text may fill one fewer, as the rows below show.
struct FieldLayout {
    int offset;
    int chars;
};

// The fields sit back to back after the 4-byte level, each taking 2 bytes per unit: 4 + 2*1024 =
// 2052, 2052 + 2048 = 4100, 4100 + 4096 = 8196, and 8196 + 4096 = 12292, the full record size
// checked below.
const FieldLayout kApp {4, 1024};
const FieldLayout kLocation {2052, 1024};
const FieldLayout kMessage {4100, 2048};
const FieldLayout kExtra {8196, 2048};

}  // namespace

class TestLogSink : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void recordFields_data();
    void recordFields();
    void recordLevel_data();
    void recordLevel();
    void logPrintfReachesViewer();
    void logPrintfCutsLongTexts();
    void noViewerDropsRecord_data();
    void noViewerDropsRecord();
    void stuckViewerDoesNotBlock();

private:
    // Holds the folder that TMPDIR points at for the whole run, so it must outlive every test
    // case.
    QTemporaryDir m_base;
};

void TestLogSink::initTestCase()
{
    QVERIFY(m_base.isValid());
    // The viewer's socket lives in a folder of this test process alone.
    qputenv("TMPDIR", QFile::encodeName(m_base.path()));
}

// A field of N units stores at most N-1 of them. The app name's 1500 'a' are cut to 1023, the
// location's 1024 'l' lose one, and exactly 1023 fits whole.
void TestLogSink::recordFields_data()
{
    QTest::addColumn<int>("field");  // 0 app name, 1 location, 2 message, 3 extra
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    const QString korean = QString::fromUtf8("로그 2.0");
    // clang-format off
    QTest::newRow("app name") << 0 << "varnel-config" << "varnel-config";
    QTest::newRow("app name, not ASCII") << 0 << korean << korean;
    QTest::newRow("app name cut") << 0 << QString(1500, 'a') << QString(1023, 'a');
    QTest::newRow("location") << 1 << "37 line in Fat32Writer.cpp" << "37 line in Fat32Writer.cpp";
    QTest::newRow("location exactly full") << 1 << QString(1023, 'l') << QString(1023, 'l');
    QTest::newRow("location one too long") << 1 << QString(1024, 'l') << QString(1023, 'l');
    QTest::newRow("message") << 2 << "Failed to write" << "Failed to write";
    QTest::newRow("message cut") << 2 << QString(3000, 'm') << QString(2047, 'm');
    QTest::newRow("extra") << 3 << korean << korean;
    QTest::newRow("extra cut") << 3 << QString(2048, 'x') << QString(2047, 'x');
    QTest::newRow("empty") << 2 << QString() << QString();
    // clang-format on
}

void TestLogSink::recordFields()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    LogCopyData record;
    const FieldLayout fields[] = {kApp, kLocation, kMessage, kExtra};
    // This list is in the same order as fields, so the row's field index picks both the member to
    // set and its layout.
    QString* targets[] = {&record.appName, &record.location, &record.message, &record.extra};
    *targets[field] = text;
    const QByteArray bytes = record.ToBytes();
    QCOMPARE(bytes.size(), 12292);

    // The field holds the text in UTF-16LE, then zeros to its end; every other byte of the record is zero.
    QByteArray expected(12292, '\0');
    // Each UTF-16 code unit is written low byte first. 'a' (0x0061) gives 0x61 at the offset and
    // 0x00 after it.
    for (int i = 0; i < stored.size(); ++i) {
        const char16_t c = stored.at(i).unicode();
        expected[fields[field].offset + 2 * i] = char(c & 0xFF);
        expected[fields[field].offset + 2 * i + 1] = char(c >> 8);
    }
    QCOMPARE(bytes, expected);
    // Reading the field back with the catcher's decoder must give the stored text, so encoder and
    // decoder agree.
    QCOMPARE(RecordField(bytes, fields[field].offset, fields[field].chars), stored);
}

void TestLogSink::recordLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("bytes");
    // clang-format off
    QTest::newRow("0") << 0 << QByteArray(4, '\0');
    // The level fills the first four bytes in little-endian two's complement. -2 becomes FE FF FF
    // FF.
    QTest::newRow("little-endian") << 0x01020304 << QByteArray("\x04\x03\x02\x01", 4);
    QTest::newRow("negative") << -2 << QByteArray("\xFE\xFF\xFF\xFF", 4);
    // clang-format on
}

void TestLogSink::recordLevel()
{
    QFETCH(int, level);
    QFETCH(QByteArray, bytes);
    LogCopyData record;
    record.level = level;
    const QByteArray out = record.ToBytes();
    QCOMPARE(out.left(4), bytes);
    // With all texts empty, the remaining 12292 - 4 = 12288 bytes are zero.
    QCOMPARE(out.mid(4), QByteArray(12288, '\0'));
}

void TestLogSink::logPrintfReachesViewer()
{
    LogCatcher viewer;
    QVERIFY(viewer.IsListening());
    const int line = __LINE__ + 1;
    LogPrintf(VARNEL_LOG_SOURCE(0), "Failed %s at %d: %s", "twice", 7, "\xEB\xA1\x9C\xEA\xB7\xB8");
    const LogSource withExtra {3, 99, "DlgFormatSD", u"more"};
    LogPrintf(withExtra, "second");

    const QList<CaughtRecord> records = viewer.Take();
    QCOMPARE(records.size(), 2);
    const CaughtRecord& r = records[0];
    // The catcher's framing reports a tag of 0xFEFF and a size equal to the record length.
    QCOMPARE(r.tag, 0xFEFFu);
    QCOMPARE(r.size, 12292u);
    QCOMPARE(r.data.size(), 12292);
    QCOMPARE(r.Level(), 0);
    QCOMPARE(r.AppName(), QString("tst_log_sink"));
    QCOMPARE(r.Location(), QString("%1 line in tst_log_sink.cpp").arg(line));
    QCOMPARE(r.Message(), QString::fromUtf8("Failed twice at 7: 로그"));
    QCOMPARE(r.Extra(), QString());
    // The same bytes as a record built directly.
    QCOMPARE(r.data, (LogCopyData {0, r.AppName(), r.Location(), r.Message(), QString()}.ToBytes()));

    QCOMPARE(records[1].Level(), 3);
    QCOMPARE(records[1].Location(), QString("99 line in DlgFormatSD"));
    QCOMPARE(records[1].Message(), QString("second"));
    QCOMPARE(records[1].Extra(), QString("more"));
}

void TestLogSink::logPrintfCutsLongTexts()
{
    LogCatcher viewer;
    QVERIFY(viewer.IsListening());
    const QByteArray longText(3000, 'q');
    const QByteArray longFile(700, 'f');
    LogPrintf(LogSource {0, 1, longFile.constData(), nullptr}, "%s", longText.constData());
    const QList<CaughtRecord> records = viewer.Take();
    QCOMPARE(records.size(), 1);
    // These limits are smaller than the field capacities of 2047 and 1023, so the cut happens
    // before the record is built.
    QCOMPARE(records[0].Message(), QString(1024, 'q'));                     // the formatter's limit
    QCOMPARE(records[0].Location(), "1 line in " + QString(511, 'f'));     // the file name's limit
}

void TestLogSink::noViewerDropsRecord_data()
{
    QTest::addColumn<int>("leftBehind");  // 0 nothing, 1 a socket nobody listens on, 2 a plain file
    // clang-format off
    QTest::newRow("nothing at the path") << 0;
    QTest::newRow("stale socket") << 1;
    QTest::newRow("plain file") << 2;
    // clang-format on
}

void TestLogSink::noViewerDropsRecord()
{
    QFETCH(int, leftBehind);
    // The path is removed first, so nothing left by an earlier row or test is still there.
    const QString path = platform::LogViewerSocketPath(QString::fromUtf16(kLogViewerClass));
    QFile::remove(path);
    // bind creates the socket file, and closing without listen leaves a path that refuses
    // connections.
    if (leftBehind == 1) {
        const QByteArray native = QFile::encodeName(path);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        // addr is zero-initialized, so the copied path stays NUL-terminated as long as it is
        // shorter than sun_path.
        std::memcpy(addr.sun_path, native.constData(), std::size_t(native.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);  // the file stays, nobody listens
    } else if (leftBehind == 2) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A result of 0 means the record was not delivered. The loop below counts any nonzero result
    // as delivered.
    QCOMPARE(SendLogToViewer(0, "app", "1 line in x", "message", QString()), 0);
    LogPrintf(VARNEL_LOG_SOURCE(0), "dropped");  // no effect, no hang
    // The path is cleaned up so the next row and the later viewer tests start with no file there.
    QFile::remove(path);
}

void TestLogSink::stuckViewerDoesNotBlock()
{
    // A viewer that listens but never takes its records: once its queue is full, records are dropped and the
    // caller goes on.
    LogCatcher viewer;
    QVERIFY(viewer.IsListening());
    int delivered = 0;
    int dropped = 0;
    // 300 sends are meant to overflow the viewer's queue. The check below needs at least one
    // delivery and at least one drop.
    for (int i = 0; i < 300; ++i) {
        if (SendLogToViewer(0, "app", "loc", QString::number(i), QString()))
            ++delivered;
        else
            ++dropped;
    }
    QVERIFY2(delivered > 0 && dropped > 0, qPrintable(QString("%1 delivered").arg(delivered)));
    const QList<CaughtRecord> records = viewer.Take();
    QCOMPARE(records.size(), delivered);
    // The delivered records are messages 0 through delivered-1 in order. Drops therefore happen
    // only after the queue fills and never interleave with deliveries.
    for (int i = 0; i < records.size(); ++i)
        QCOMPARE(records[i].Message(), QString::number(i));
}

// The test runs with a non-GUI application object, so no display is needed.
QTEST_GUILESS_MAIN(TestLogSink)
#include "tst_log_sink.moc"
