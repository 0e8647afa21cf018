// What a file must be to be kept as a camera picture: a JPEG picture of Huffman coding and of a size that is read,
// judged by its segments up to the first scan.

#include "platform/PictureFile.h"

#include <QtTest>

using namespace platform;

Q_DECLARE_METATYPE(platform::PictureCheck)

namespace {

// A segment of `marker` holding `body`.
QByteArray Segment(uchar marker, const QByteArray& body)
{
    const int length = int(body.size()) + 2;
    return QByteArray("\xFF") + char(marker) + char(length >> 8) + char(length & 0xFF) + body;
}

// A frame header of `marker` declaring `width` x `height` pixels of three components.
QByteArray Frame(uchar marker, int width, int height)
{
    QByteArray body(1, 8);
    body += char(height >> 8);
    body += char(height & 0xFF);
    body += char(width >> 8);
    body += char(width & 0xFF);
    body += QByteArray::fromHex("03012200021100031100");
    return Segment(marker, body);
}

}  // namespace

class TestPictureFile : public QObject {
    Q_OBJECT
private slots:
    void check_data();
    void check();
};

void TestPictureFile::check_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<PictureCheck>("result");
    QTest::addColumn<int>("width");  // the width and height the frame header declares (0: none)
    QTest::addColumn<int>("height");

    const QByteArray start = QByteArray::fromHex("ffd8");
    const QByteArray app0 = Segment(0xE0, QByteArray::fromHex("4a46494600010100000100010000"));
    // An application segment holding what looks like markers, skipped by its length.
    const QByteArray exif = Segment(0xE1, QByteArray("Exif\0\0", 6) + QByteArray::fromHex("ffd9ffdaffc3"));
    const QByteArray tables = Segment(0xDB, QByteArray(65, 1));
    const QByteArray scan = Segment(0xDA, QByteArray::fromHex("03010002110311003f00")) + "\x12\x34" + "\xFF\xD9";
    const auto frame = [](uchar marker, int width, int height) { return Frame(marker, width, height); };
    const PictureCheck jpeg = PictureCheck::Jpeg;
    const PictureCheck notJpeg = PictureCheck::NotJpeg;
    // clang-format off
    QTest::newRow("baseline") << start + app0 + exif + tables + frame(0xC0, 1920, 1080) + scan << jpeg << 1920 << 1080;
    QTest::newRow("extended") << start + tables + frame(0xC1, 640, 480) + scan << jpeg << 640 << 480;
    QTest::newRow("progressive, the largest frame") << start + frame(0xC2, 8192, 8192) + scan << jpeg << 8192 << 8192;
    QTest::newRow("fill bytes and stray bytes before markers") << start + "\xFF\xFF" + app0 + "ab" + frame(0xC0, 64, 48) + "\xFF" + scan << jpeg << 64 << 48;
    QTest::newRow("text") << QByteArray("abcdefghijklmnopqrstuvwxyz") << notJpeg << 0 << 0;
    QTest::newRow("start marker only") << start + "\xFF\xD9" << notJpeg << 0 << 0;
    QTest::newRow("scan before the frame header") << start + tables + scan + frame(0xC0, 64, 48) << notJpeg << 0 << 0;
    QTest::newRow("no scan") << start + frame(0xC0, 64, 48) + "\xFF\xD9" << notJpeg << 64 << 48;
    QTest::newRow("segment past the end") << start + app0.left(10) << notJpeg << 0 << 0;
    QTest::newRow("frame header with a byte to spare") << start + Segment(0xC0, Frame(0xC0, 64, 48).mid(4) + "x") + scan << notJpeg << 0 << 0;
    QTest::newRow("two frame headers") << start + frame(0xC0, 64, 48) + frame(0xC0, 64, 48) + scan << notJpeg << 64 << 48;
    QTest::newRow("lossless") << start + frame(0xC3, 64, 48) + scan << PictureCheck::OtherCoding << 0 << 0;
    QTest::newRow("arithmetic") << start + frame(0xC9, 64, 48) + scan << PictureCheck::OtherCoding << 0 << 0;
    QTest::newRow("hierarchical") << start + Segment(0xDE, frame(0xC0, 64, 48).mid(4)) + frame(0xC5, 64, 48) + scan << PictureCheck::OtherCoding << 0 << 0;
    QTest::newRow("no rows") << start + frame(0xC0, 64, 0) + scan << PictureCheck::ImpossibleSize << 64 << 0;
    QTest::newRow("a side beyond the largest") << start + frame(0xC2, 640, 8193) + scan << PictureCheck::ImpossibleSize << 640 << 8193;
    // clang-format on
}

void TestPictureFile::check()
{
    QFETCH(QByteArray, bytes);
    QFETCH(PictureCheck, result);
    QFETCH(int, width);
    QFETCH(int, height);

    int gotWidth = 0;
    int gotHeight = 0;
    QCOMPARE(CheckJpegPicture(bytes, &gotWidth, &gotHeight), result);
    QCOMPARE(gotWidth, width);
    QCOMPARE(gotHeight, height);
    QCOMPARE(StartsAsJpeg(bytes.left(3)), bytes.startsWith("\xFF\xD8\xFF"));
}

QTEST_MAIN(TestPictureFile)
#include "tst_picturefile.moc"
