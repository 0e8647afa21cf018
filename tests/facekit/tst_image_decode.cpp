// Decoding of JPEG pictures into the grey 640 x 480 frame: every chroma layout and greyscale keep their grey
// levels, colours give their luminance, the source size is reported, and damaged or foreign files fail
// cleanly.

#include "facekit/ImageDecode.h"
#include "platform/PictureFile.h"

#include "TestFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

// Every allocation of this test program carries guard bytes after its end, checked when it is released: a
// write past the end of a buffer shows even when it comes from hand-written assembly that no sanitizer sees.
namespace {
constexpr std::size_t kHeader = alignof(std::max_align_t);
constexpr std::size_t kGuardBytes = 32;
constexpr unsigned char kGuard = 0xA5;
std::atomic<int> g_overruns{0};
}  // namespace

void* operator new(std::size_t size)
{
    auto* block = static_cast<unsigned char*>(std::malloc(kHeader + size + kGuardBytes));
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, &size, sizeof size);
    std::memset(block + kHeader + size, kGuard, kGuardBytes);
    return block + kHeader;
}

void operator delete(void* pointer) noexcept
{
    if (!pointer)
        return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
        if (block[kHeader + size + i] != kGuard) {
            ++g_overruns;
            break;
        }
    }
    std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }

namespace {

constexpr int kGreyLevels[] = {0, 16, 50, 100, 128, 180, 235, 255};
struct Colour {
    int r, g, b, luma;  // luma = 0.299 R + 0.587 G + 0.114 B, full range
};
constexpr Colour kColours[] = {{255, 0, 0, 76}, {0, 255, 0, 150}, {0, 0, 255, 29}};
constexpr int kGreyBands = static_cast<int>(std::size(kGreyLevels));
constexpr int kBands = kGreyBands + static_cast<int>(std::size(kColours));

// Vertical bands: the grey levels, then the colours.
QImage Bands(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        const int band = x * kBands / width;
        QRgb rgb;
        if (band < kGreyBands)
            rgb = qRgb(kGreyLevels[band], kGreyLevels[band], kGreyLevels[band]);
        else
            rgb = qRgb(kColours[band - kGreyBands].r, kColours[band - kGreyBands].g, kColours[band - kGreyBands].b);
        for (int y = 0; y < height; ++y)
            image.setPixel(x, y, rgb);
    }
    return image;
}

// The grey level of each band of Bands: the grey levels, then the colours' luminance.
QList<int> BandLevels()
{
    QList<int> levels(std::begin(kGreyLevels), std::end(kGreyLevels));
    for (const Colour& colour : kColours)
        levels.append(colour.luma);
    return levels;
}

// The grey level in the middle of each of `bands` vertical bands of the 640 x 480 `frame`, on row `y`.
QList<int> LevelsOf(const GrayFrame& frame, int bands, int y = 240)
{
    QList<int> levels;
    for (int band = 0; band < bands && frame.pixels.size() == size_t(640 * 480); ++band)
        levels.append(frame.pixels[size_t(y * 640 + (2 * band + 1) * 640 / (2 * bands))]);
    return levels;
}

// Where the 640 x 480 `frame` of a picture of `bands` vertical bands differs from `levels` (the first bands' grey
// levels) by more than `tolerance`, in the middle of a band on three rows; empty when nowhere.
QString DiffersFromBands(const GrayFrame& frame, const QList<int>& levels, int bands, int tolerance)
{
    for (int y : {10, 240, 470}) {
        const QList<int> got = LevelsOf(frame, bands, y);
        if (got.size() != bands)
            return QString("no 640 x 480 frame");
        for (int band = 0; band < levels.size(); ++band) {
            if (std::abs(got[band] - levels[band]) > tolerance)
                return QString("band %1 on row %2: %3, expected %4").arg(band).arg(y).arg(got[band]).arg(levels[band]);
        }
    }
    return {};
}

bool Save(const QImage& image, const QString& path, bool progressive = false)
{
    QImageWriter writer(path, "jpg");
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The JPEG with the size in its frame header replaced; empty when it has no frame header.
QByteArray WithDeclaredSize(QByteArray jpeg, int width, int height)
{
    const auto byte = [&jpeg](qsizetype i) { return static_cast<uint8_t>(jpeg.at(i)); };
    qsizetype i = 2;
    while (i + 9 < jpeg.size() && byte(i) == 0xFF) {
        const uint8_t marker = byte(i + 1);
        if (marker >= 0xC0 && marker <= 0xC2) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            return jpeg;
        }
        i += 2 + (byte(i + 2) << 8 | byte(i + 3));
    }
    return {};
}

// The JPEG that Qt's encoder writes for `image`, in memory, at its default quality unless `quality` is given.
QByteArray Encode(const QImage& image, bool progressive = false, int quality = -1)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setProgressiveScanWrite(progressive);
    writer.setQuality(quality);
    return writer.write(image) ? buffer.data() : QByteArray();
}

QImage Grey(int width, int height, int level = 128)
{
    QImage grey(width, height, QImage::Format_Grayscale8);
    grey.fill(level);
    return grey;
}

// Where the first segment with `marker` begins in the well-formed JPEG `jpeg`, walked by the segments' lengths
// up to its picture data; -1 when there is none.
qsizetype SegmentOffset(const QByteArray& jpeg, uint8_t marker)
{
    const auto byte = [&jpeg](qsizetype i) { return static_cast<uint8_t>(jpeg.at(i)); };
    for (qsizetype i = 2; i + 4 <= jpeg.size() && byte(i) == 0xFF;) {
        if (byte(i + 1) == marker)
            return i;
        if (byte(i + 1) == 0xDA)
            break;
        i += 2 + (byte(i + 2) << 8 | byte(i + 3));
    }
    return -1;
}

// The whole segment, its marker and length included, that begins at `at`.
QByteArray SegmentAt(const QByteArray& jpeg, qsizetype at)
{
    return jpeg.mid(at, 2 + (static_cast<uint8_t>(jpeg.at(at + 2)) << 8 | static_cast<uint8_t>(jpeg.at(at + 3))));
}

// A segment of `marker` holding `body`.
QByteArray Segment(uint8_t marker, const QByteArray& body)
{
    const qsizetype length = body.size() + 2;
    return QByteArray("\xFF") + char(marker) + char(length >> 8) + char(length & 0xFF) + body;
}

// The JPEG with the segment of `marker` holding one byte more than its tables or header.
QByteArray WithByteToSpare(const QByteArray& jpeg, uint8_t marker)
{
    const qsizetype at = SegmentOffset(jpeg, marker);
    if (at < 0)
        return {};
    const QByteArray segment = SegmentAt(jpeg, at);
    return QByteArray(jpeg).replace(at, segment.size(), Segment(marker, segment.mid(4) + char(0)));
}

// Writes `jpeg` to `path` and decodes it into the 640 x 480 `frame`: the failure expected, and the size reported
// unless the picture is unreadable.
void DecodeAs(GrayFrame& frame, const QByteArray& jpeg, const QString& path, int failure, int width, int height)
{
    QVERIFY(WriteAll(path, jpeg));
    QCOMPARE(int(DecodeImageToGray(frame, path, 640, 480)), failure);
    if (failure != int(DecodeFailure::Unreadable)) {
        QCOMPARE(frame.sourceWidth, width);
        QCOMPARE(frame.sourceHeight, height);
    }
}

// The picture data after the scan header at `sos` of the well-formed one-scan JPEG `jpeg`, up to its end marker.
QByteArray PictureData(const QByteArray& jpeg, qsizetype sos)
{
    const qsizetype start = sos + SegmentAt(jpeg, sos).size();
    return jpeg.mid(start, jpeg.size() - 2 - start);
}

// A grey picture of 8 x 8 blocks side by side, one of each grey level in `levels`, built from Qt's pictures of
// one block: a restart marker, after `fill`, follows every block, where the coder starts afresh, so each block's
// data is that of its one-block picture (Qt codes every picture with the same tables).
QByteArray WithRestartMarkers(const QList<int>& levels, const QByteArray& fill = {})
{
    QByteArray jpeg;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const QByteArray block = Encode(Grey(8, 8, levels[i]));
        const qsizetype sos = SegmentOffset(block, 0xDA);
        if (sos < 0 || !block.endsWith("\xFF\xD9"))
            return {};
        if (i == 0)
            jpeg = WithDeclaredSize(block.left(sos), 8 * int(levels.size()), 8)
                   + Segment(0xDD, QByteArray("\x00\x01", 2)) + SegmentAt(block, sos);
        else
            jpeg += fill + "\xFF" + char(0xD0 + (i - 1) % 8);
        jpeg += PictureData(block, sos);
    }
    return jpeg + "\xFF\xD9";
}

// The Adobe segment, with its colour transform: 0 none (RGB or CMYK), 1 YCbCr, 2 YCCK.
QByteArray AdobeSegment(int transform)
{
    return Segment(0xEE, QByteArray("Adobe\x00\x64\x00\x00\x00\x00", 11) + char(transform));
}

// A JFIF segment without a thumbnail.
QByteArray JfifSegment() { return Segment(0xE0, QByteArray("JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14)); }

// `image` as a JPEG of its red, green and blue planes as they are, each in a scan of its own coded by Qt as a
// grey picture, its components numbered `ids` (1, 2, 3 as in a YCbCr picture): only its Adobe segment
// (transform 0) says that they are red, green and blue. Colour segments of the test's own may stand in its place.
QByteArray AdobeRgb(const QImage& image, const QByteArray& adobe = AdobeSegment(0), const QByteArray& ids = "\1\2\3")
{
    QByteArray tables;
    QByteArray frameHeader = QByteArray(1, 8) + char(image.height() >> 8) + char(image.height() & 0xFF)
                             + char(image.width() >> 8) + char(image.width() & 0xFF) + char(3);
    QByteArray scans;
    for (int c = 0; c < 3; ++c) {
        QImage plane(image.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb rgb = image.pixel(x, y);
                plane.scanLine(y)[x] = uchar(c == 0 ? qRed(rgb) : c == 1 ? qGreen(rgb) : qBlue(rgb));
            }
        }
        const QByteArray grey = Encode(plane, false, 95);
        const qsizetype dqt = SegmentOffset(grey, 0xDB);
        const qsizetype sos = SegmentOffset(grey, 0xDA);
        if (dqt < 0 || sos < 0)
            return {};
        QByteArray table = SegmentAt(grey, dqt);
        table[4] = char(c);  // this component's table
        tables += table;
        frameHeader += QByteArray(1, ids.at(c)) + char(0x11) + char(c);
        for (qsizetype at = SegmentOffset(grey, 0xC4); at > 0 && at < sos; at += SegmentAt(grey, at).size())
            scans += SegmentAt(grey, at);  // its Huffman tables, before its scan
        QByteArray scanHeader = SegmentAt(grey, sos);
        scanHeader[5] = ids.at(c);
        scans += scanHeader + PictureData(grey, sos);
    }
    return QByteArray("\xFF\xD8") + adobe + tables + Segment(0xC0, frameHeader) + scans + "\xFF\xD9";
}

// `image` with every colour level moved into the limited range of video, 16 .. 235.
QImage LimitedRange(const QImage& image)
{
    QImage limited = image.convertToFormat(QImage::Format_RGB32);
    const auto squeeze = [](int level) { return 16 + (level * 219 + 127) / 255; };
    for (int y = 0; y < limited.height(); ++y) {
        for (int x = 0; x < limited.width(); ++x) {
            const QRgb rgb = limited.pixel(x, y);
            limited.setPixel(x, y, qRgb(squeeze(qRed(rgb)), squeeze(qGreen(rgb)), squeeze(qBlue(rgb))));
        }
    }
    return limited;
}

// A JPEG cut into its scans: the head (up to the first scan's header), then each scan with the tables
// written just before it, its header and its picture data, then the tail (the end marker).
struct ScanParts {
    QByteArray head;
    QList<QByteArray> scans;
    QByteArray tail;
};

// `jpeg`, a well-formed JPEG, cut into its scans; no scans when it has none.
ScanParts SplitScans(const QByteArray& jpeg)
{
    const auto byte = [&jpeg](qsizetype i) { return static_cast<uint8_t>(jpeg.at(i)); };
    ScanParts parts;
    qsizetype start = SegmentOffset(jpeg, 0xDA);
    if (start < 0)
        return parts;
    parts.head = jpeg.left(start);
    for (qsizetype i = start; i + 4 <= jpeg.size() && byte(i) == 0xFF && byte(i + 1) != 0xD9;) {
        const bool scan = byte(i + 1) == 0xDA;
        i += SegmentAt(jpeg, i).size();
        if (!scan)
            continue;
        while (i + 1 < jpeg.size() && !(byte(i) == 0xFF && byte(i + 1) != 0 && (byte(i + 1) & 0xF8) != 0xD0))
            ++i;
        parts.scans.append(jpeg.mid(start, i - start));
        start = i;
    }
    parts.tail = jpeg.mid(start);
    return parts;
}

// The scan `scan` (tables, header and data, as SplitScans gives it) with the spectral selection `ss` .. `se` and
// the successive approximation `ah`, `al` written into its header.
QByteArray WithSpectralBand(QByteArray scan, int ss, int se, int ah, int al)
{
    const qsizetype sos = scan.lastIndexOf("\xFF\xDA");
    const qsizetype band = sos + 5 + 2 * static_cast<uint8_t>(scan.at(sos + 4));
    scan[band] = char(ss);
    scan[band + 1] = char(se);
    scan[band + 2] = char(ah << 4 | al);
    return scan;
}

// A uniform grey progressive picture of 256 x 256 (as Qt writes it: a DC scan, two AC scans, an AC refinement,
// a DC refinement and a last AC refinement) whose AC coefficients, all zero, are sent again in `acScans` scans
// instead: one for each coefficient from 1 on, the last one for the rest up to 63. Every scan of a uniform
// picture's AC coefficients holds the same data, whatever its band.
QByteArray WithAcScans(int acScans)
{
    const ScanParts grey = SplitScans(Encode(Grey(256, 256), true));
    if (grey.scans.size() != 6)
        return {};
    QByteArray jpeg = grey.head + grey.scans[0] + grey.scans[4];
    for (int k = 1; k <= acScans; ++k)
        jpeg += WithSpectralBand(grey.scans[2], k, k < acScans ? k : 63, 0, 0);
    return jpeg + grey.tail;
}

}  // namespace

class TestImageDecode : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void layouts_data();
    void layouts();
    void failsCleanly_data();
    void failsCleanly();
    void pathWithNonAsciiCharacters();
    void opensJpegFilesOnly_data();
    void opensJpegFilesOnly();
    void pictureOpenedOnce();
    void readsOnlyRegularFiles_data();
    void readsOnlyRegularFiles();
    void smallFrames_data();
    void smallFrames();
    void sizeCheckedBeforeDecoding_data();
    void sizeCheckedBeforeDecoding();
    void onlyCheckedBytesDecoded_data();
    void onlyCheckedBytesDecoded();
    void cameraPicturesDecodeAsThemselves_data();
    void cameraPicturesDecodeAsThemselves();
    void scansCheckedBeforeDecoding_data();
    void scansCheckedBeforeDecoding();

private:
    QTemporaryDir m_dir;
    QString m_convert;
};

void TestImageDecode::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QImageWriter::supportedImageFormats().contains("jpg"), "Qt cannot write JPEG");
    m_convert = QStandardPaths::findExecutable("convert");
}

void TestImageDecode::layouts_data()
{
    QTest::addColumn<QString>("maker");  // "qt", "qt progressive" or "convert"
    QTest::addColumn<QString>("kind");   // "2x2", "2x1", "1x1" (the sampling of a colour picture) or "gray"
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    // clang-format off
    QTest::newRow("4:2:0") << "convert" << "2x2" << 1280 << 960;
    QTest::newRow("4:2:2") << "convert" << "2x1" << 1280 << 960;
    QTest::newRow("4:4:4") << "convert" << "1x1" << 1280 << 960;
    QTest::newRow("greyscale") << "convert" << "gray" << 1280 << 960;
    QTest::newRow("4:2:0 1920x1080 squashed") << "convert" << "2x2" << 1920 << 1080;
    QTest::newRow("4:2:2 odd size") << "convert" << "2x1" << 1001 << 751;
    QTest::newRow("greyscale smaller than the frame") << "convert" << "gray" << 320 << 200;
    QTest::newRow("Qt's own 4:2:0") << "qt" << "2x2" << 1280 << 960;
    QTest::newRow("Qt's own greyscale") << "qt" << "gray" << 1280 << 960;
    QTest::newRow("Qt's own progressive 4:2:0 1920x1080") << "qt progressive" << "2x2" << 1920 << 1080;
    QTest::newRow("Qt's own progressive greyscale odd size") << "qt progressive" << "gray" << 1001 << 751;
    // clang-format on
}

void TestImageDecode::layouts()
{
    QFETCH(QString, maker);
    QFETCH(QString, kind);
    QFETCH(int, width);
    QFETCH(int, height);

    const QImage bands = Bands(width, height);
    const QString path = m_dir.filePath(QString("%1-%2-%3x%4.jpg").arg(maker, kind).arg(width).arg(height));
    if (maker.startsWith("qt")) {
        QVERIFY(Save(kind == "gray" ? bands.convertToFormat(QImage::Format_Grayscale8) : bands, path,
                     maker.endsWith("progressive")));
    } else {
        if (m_convert.isEmpty())
            QSKIP("ImageMagick's convert is not installed");
        const QString png = m_dir.filePath("bands.png");
        QVERIFY(bands.save(png));
        QStringList args{png, "-quality", "95"};
        if (kind == "gray")
            args << "-colorspace"
                 << "Gray"
                 << "-type"
                 << "Grayscale";
        else
            args << "-sampling-factor" << kind;
        args << path;
        QCOMPARE(QProcess::execute(m_convert, args), 0);
    }
    GrayFrame frame;
    QCOMPARE(DecodeImageToGray(frame, path, 640, 480), DecodeFailure::None);
    QCOMPARE(frame.width, 640);
    QCOMPARE(frame.height, 480);
    QCOMPARE(frame.pixels.size(), size_t(640 * 480));
    // The picture is decoded at exactly the size its frame header declares, the size that was checked.
    QCOMPARE(frame.sourceWidth, width);
    QCOMPARE(frame.sourceHeight, height);

    // Each band's middle, on three rows: a greyscale picture's colour bands are Qt's grey, not the luminance.
    const QString differs =
        DiffersFromBands(frame, BandLevels().mid(0, kind == "gray" ? kGreyBands : kBands), kBands, 2);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

void TestImageDecode::failsCleanly_data()
{
    QTest::addColumn<QString>("what");

    // clang-format off
    QTest::newRow("missing file") << "missing";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("text file") << "text";
    QTest::newRow("PNG picture") << "png";
    QTest::newRow("cut in the header") << "header";
    QTest::newRow("cut in the picture data") << "half";
    QTest::newRow("no frame size") << "zero size";
    // clang-format on
}

void TestImageDecode::failsCleanly()
{
    QFETCH(QString, what);

    const QString good = m_dir.filePath("good.jpg");
    QVERIFY(Save(Bands(1280, 960), good));
    const QByteArray jpeg = ReadAll(good);
    QVERIFY(jpeg.size() > 4000);

    const QString path = m_dir.filePath("bad-" + what + ".jpg");
    int width = 640, height = 480;
    if (what == "empty")
        QVERIFY(WriteAll(path, {}));
    else if (what == "text")
        QVERIFY(WriteAll(path, "This is not a picture.\n"));
    else if (what == "png")
        QVERIFY(Bands(64, 48).save(path, "png"));
    else if (what == "header")
        QVERIFY(WriteAll(path, jpeg.left(200)));
    else if (what == "half")
        QVERIFY(WriteAll(path, jpeg.left(jpeg.size() / 2)));
    else if (what == "zero size") {
        QVERIFY(WriteAll(path, jpeg));
        width = 0;
    }

    GrayFrame frame;
    QVERIFY(DecodeImageToGray(frame, path, width, height) != DecodeFailure::None);

    // The same decoder still reads a sound picture afterwards.
    QCOMPARE(DecodeImageToGray(frame, good, 640, 480), DecodeFailure::None);
}

void TestImageDecode::pathWithNonAsciiCharacters()
{
    const QString path = m_dir.filePath(QString::fromUtf8("Kopfbereich \xc3\xbc\xe9\xa0\xad.jpg"));
    QVERIFY(Save(Bands(640, 480), path));
    GrayFrame frame;
    QCOMPARE(DecodeImageToGray(frame, path, 640, 480), DecodeFailure::None);
    QCOMPARE(frame.pixels[240 * 640 + 20], uchar(0));
}

// The picture is read as a JPEG file and as nothing else: a media playlist or a file of another kind that
// merely carries the name is never followed to other files or other protocols.
void TestImageDecode::opensJpegFilesOnly_data()
{
    QTest::addColumn<QByteArray>("content");  // "%1" stands for the path of a sound JPEG picture

    // clang-format off
    QTest::newRow("concat playlist") << QByteArray("ffconcat version 1.0\nfile '%1'\n");
    QTest::newRow("concat playlist with a safe name") << QByteArray("ffconcat version 1.0\nfile good.jpg\n");
    QTest::newRow("HLS playlist") << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile://%1\n" "#EXT-X-ENDLIST\n");
    QTest::newRow("SDP description") << QByteArray("v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\n" "m=video 5004 RTP/AVP 26\n");
    // clang-format on
}

void TestImageDecode::opensJpegFilesOnly()
{
    QFETCH(QByteArray, content);
    const QString good = m_dir.filePath("good.jpg");
    QVERIFY(Save(Bands(640, 480), good));
    const QString path = m_dir.filePath("HeadArea.jpg");
    QVERIFY(WriteAll(path, QString::fromUtf8(content).arg(good).toUtf8()));

    GrayFrame frame;
    QVERIFY(DecodeImageToGray(frame, path, 640, 480) != DecodeFailure::None);
    QCOMPARE(DecodeImageToGray(frame, good, 640, 480), DecodeFailure::None);
}

// The picture is opened and read once: its frame headers are checked on the bytes the decoder is given, so a
// file replaced or rewritten after the check cannot be decoded unchecked. The kernel counts the opens.
void TestImageDecode::pictureOpenedOnce()
{
    const QString path = m_dir.filePath("opened-once.jpg");
    QVERIFY(Save(Bands(640, 480), path));
    OpenWatch watch(path);
    QVERIFY(watch.IsWatching());

    GrayFrame frame;
    QCOMPARE(DecodeImageToGray(frame, path, 640, 480), DecodeFailure::None);
    QCOMPARE(watch.Opens(), 1);
}

// Only a regular file is read as the picture (through a symbolic link too: the user chose the path). A named pipe,
// a socket or a device is refused without being opened: a pipe with no writer would keep the detection waiting for
// ever (the test's pipe lets a reader that opens it go on, so a reader that does fails here instead of hanging).
void TestImageDecode::readsOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");  // as FileOfKind makes it, or "over-size" or "unreadable"
    QTest::addColumn<int>("failure");

    const int unreadable = int(DecodeFailure::Unreadable);
    // clang-format off
    QTest::newRow("regular file") << "regular" << int(DecodeFailure::None);
    QTest::newRow("symbolic link to a picture") << "link" << int(DecodeFailure::None);
    QTest::newRow("named pipe") << "pipe" << unreadable;
    QTest::newRow("socket") << "socket" << unreadable;
    QTest::newRow("device") << "device" << unreadable;
    QTest::newRow("folder") << "folder" << unreadable;
    QTest::newRow("missing") << "missing" << unreadable;
    // A sparse picture file one byte larger than any picture file: refused before anything is read.
    QTest::newRow("over-size") << "over-size" << unreadable;
    // Root reads every file its modes forbid: the kernel's memory file of this process is a regular file whose
    // first bytes fail to read, for root too.
    QTest::newRow("unreadable") << "unreadable" << unreadable;
    // clang-format on
}

void TestImageDecode::readsOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(int, failure);

    QString path = m_dir.filePath(QStringLiteral("kinds/") + QLatin1String(QTest::currentDataTag()) + ".jpg");
    std::unique_ptr<FileOfKind> file;
    if (kind == "unreadable") {
        path = QStringLiteral("/proc/self/mem");
    } else if (kind == "over-size") {
        WriteFile(path, Encode(Grey(640, 480)));
        QVERIFY(QFile(path).resize(platform::kMaxPictureFileBytes + 1));
    } else {
        file = std::make_unique<FileOfKind>(path, kind, Encode(Grey(640, 480)));
        if (!file->IsMade())
            QSKIP("this process may not make this kind of file");
    }

    GrayFrame frame;
    QCOMPARE(int(DecodeImageToGray(frame, path, 640, 480)), failure);
    if (file && kind != "regular" && kind != "link")
        QCOMPARE(file->Opens(), 0);
}

// Every size the function takes is safe, the narrow ones too (the scaler writes whole blocks of pixels).
void TestImageDecode::smallFrames_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    for (int width = 1; width <= 9; ++width)
        // clang-format off
        QTest::addRow("%dx3", width) << width << 3;
    QTest::newRow("1x1") << 1 << 1;
    QTest::newRow("7x480") << 7 << 480;
    QTest::newRow("33x17") << 33 << 17;
    QTest::newRow("1x1000") << 1 << 1000;
    // clang-format on
}

void TestImageDecode::smallFrames()
{
    QFETCH(int, width);
    QFETCH(int, height);
    const QString path = m_dir.filePath("grey.jpg");
    QImage grey(320, 240, QImage::Format_RGB32);  // a colour JPEG (4:2:0) of one grey
    grey.fill(qRgb(128, 128, 128));
    QVERIFY(Save(grey, path));

    const int overrunsBefore = g_overruns;
    {
        GrayFrame frame;
        QCOMPARE(DecodeImageToGray(frame, path, width, height), DecodeFailure::None);
        QCOMPARE(frame.width, width);
        QCOMPARE(frame.height, height);
        QCOMPARE(frame.pixels.size(), size_t(width) * size_t(height));
        for (const uint8_t p : frame.pixels)
            QVERIFY2(std::abs(int(p) - 128) <= 8, qPrintable(QString::number(p)));  // coarse at these sizes
    }
    QCOMPARE(g_overruns.load(), overrunsBefore);
}

// The sizes a picture declares, in every frame header, are checked before it is decoded: a size no camera frame
// has, or one whose picture data cannot fit the file, refuses the picture as unreadable; the decoder never sees
// it, and it builds no frame larger than the sizes checked.
void TestImageDecode::sizeCheckedBeforeDecoding_data()
{
    // "small", "progressive" (both 64 x 48, grey), "sound", "no frame header", "two frame headers" (a found
    // file) or "hidden frame header"
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("width");  // declared in place of the picture's own, or the sound picture's size
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("failure");

    const int none = int(DecodeFailure::None);
    const int size = int(DecodeFailure::ImpossibleSize);
    const int unreadable = int(DecodeFailure::Unreadable);
    // clang-format off
    QTest::newRow("progressive, a few hundred bytes, declaring 16000 x 16000") << "progressive" << 16000 << 16000 << size;
    QTest::newRow("progressive, a few hundred bytes, declaring 8192 x 8192") << "progressive" << 8192 << 8192 << size;
    QTest::newRow("baseline, a few hundred bytes, declaring 4000 x 3000") << "small" << 4000 << 3000 << size;
    QTest::newRow("declaring 65535 x 65535") << "small" << 65535 << 65535 << size;
    QTest::newRow("declaring width 0") << "small" << 0 << 48 << size;
    QTest::newRow("declaring height 0") << "small" << 64 << 0 << size;
    QTest::newRow("sound 8193 x 16") << "sound" << 8193 << 16 << size;
    QTest::newRow("sound 16 x 8193") << "sound" << 16 << 8193 << size;
    QTest::newRow("sound 8192 x 16") << "sound" << 8192 << 16 << none;
    QTest::newRow("sound 16 x 8192") << "sound" << 16 << 8192 << none;
    QTest::newRow("sound uniform progressive 1024 x 1024") << "sound progressive" << 1024 << 1024 << none;
    QTest::newRow("small as it is") << "small" << 64 << 48 << none;
    // The blocks are paid for by the picture data alone: the file's size would pass this one.
    QTest::newRow("baseline, a few hundred bytes and a 60,000-byte application segment, declaring 1024 x 1024") << "small with a long application segment" << 1024 << 1024 << size;
    QTest::newRow("no frame header before the picture data") << "no frame header" << 64 << 48 << unreadable;
    // 1,073 bytes: a baseline header of 450 x 450, then a progressive one of 450 x 49153 that the decoder would use.
    QTest::newRow("a second frame header declaring 450 x 49153") << "two frame headers" << 450 << 49153 << unreadable;
    // A 640 x 480 picture whose own frame header sits inside a segment of a kind no camera writes, after a header
    // of 64 x 48: the decoder, which reads on inside segments it does not know, never sees it.
    QTest::newRow("a frame header inside an unknown segment") << "hidden frame header" << 64 << 48 << unreadable;
    // clang-format on
}

void TestImageDecode::sizeCheckedBeforeDecoding()
{
    QFETCH(QString, picture);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, failure);

    const QString path = m_dir.filePath("declared.jpg");
    QByteArray jpeg;
    if (picture == "two frame headers") {
        jpeg = ReadAll(QStringLiteral(VARNEL_TEST_DATA "/jpeg-two-frame-headers.jpg"));
        QCOMPARE(jpeg.size(), 1073);
    } else {
        QImage grey(64, 48, QImage::Format_Grayscale8);
        if (picture.startsWith("sound"))
            grey = QImage(width, height, QImage::Format_Grayscale8);
        else if (picture == "hidden frame header")
            grey = QImage(640, 480, QImage::Format_Grayscale8);
        grey.fill(128);
        QImageWriter writer(path, "jpg");
        writer.setProgressiveScanWrite(picture.contains("progressive"));
        QVERIFY(writer.write(grey));
        jpeg = ReadAll(path);
    }
    if (picture == "small" || picture == "progressive" || picture == "small with a long application segment") {
        QVERIFY2(jpeg.size() < 1000, qPrintable(QString::number(jpeg.size())));
        jpeg = WithDeclaredSize(jpeg, width, height);
        if (picture.endsWith("segment"))
            jpeg.insert(2, Segment(0xE1, QByteArray(60000, 'x')));
    } else if (picture == "no frame header") {
        const qsizetype sof = jpeg.indexOf("\xFF\xC0");
        QVERIFY(sof > 0);
        jpeg[sof + 1] = char(0xEE);  // an application segment in its place
    } else if (picture == "hidden frame header") {
        const qsizetype sof = jpeg.indexOf("\xFF\xC0");
        QVERIFY(sof > 0);
        const QByteArray header = jpeg.mid(sof, 2 + (uchar(jpeg[sof + 2]) << 8 | uchar(jpeg[sof + 3])));
        jpeg.insert(sof + header.size(), QByteArray("\xFF\xF0") + char(0) + char(header.size() + 2) + header);
        jpeg = WithDeclaredSize(jpeg, width, height);
    }
    QVERIFY(!jpeg.isEmpty());
    GrayFrame frame;
    DecodeAs(frame, jpeg, path, failure, width, height);
}

// The picture's segments are read before anything is decoded, each one's length against what it holds, and only
// what a camera writes is taken: one frame header of Huffman coding (baseline, extended or progressive), its
// tables and scans, application segments and comments. The decoder is given the segments read and the picture
// data after each scan header, and nothing else; any other picture is refused as unreadable, and a frame header
// without picture data is undecodable.
void TestImageDecode::onlyCheckedBytesDecoded_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("width");  // the size reported, unless unreadable
    QTest::addColumn<int>("height");

    const auto found = [](const char* name) { return ReadAll(QString(VARNEL_TEST_DATA "/") + name); };
    // A sound 32 x 32 picture, and its frame header declaring 64 x 48 in its place.
    const QByteArray grey = Encode(Grey(32, 32));
    const qsizetype dqt = SegmentOffset(grey, 0xDB);
    const qsizetype sof = SegmentOffset(grey, 0xC0);
    QVERIFY(dqt > 0 && sof > dqt);
    const QByteArray frameHeader = SegmentAt(grey, sof);
    const QByteArray larger = SegmentAt(WithDeclaredSize(grey, 64, 48), sof);
    const QByteArray soi("\xFF\xD8");

    const int none = int(DecodeFailure::None);
    const int unreadable = int(DecodeFailure::Unreadable);
    const int undecodable = int(DecodeFailure::Undecodable);
    // clang-format off
    // Found files: 42 bytes, an arithmetic-coded frame header of 8192 x 8192 holding a progressive one of the same
    // size; 23 bytes, a JPEG-LS frame header of 8192 x 8192; 17 bytes, a frame header of 64 x 64 and no scan.
    QTest::newRow("progressive header inside an arithmetic-coded header") << found("jpeg-progressive-header-inside-arithmetic-header.jpg") << unreadable << 0 << 0;
    QTest::newRow("JPEG-LS frame header") << found("jpeg-ls-header-only.jpg") << unreadable << 0 << 0;
    QTest::newRow("frame header without a scan") << found("jpeg-frame-header-without-scan.jpg") << undecodable << 64 << 64;
    // A header of 64 x 48, then the whole 32 x 32 picture behind a reserved marker whose length runs past the end.
    QTest::newRow("picture behind a reserved marker") << soi + larger + "\xFF\xFD\xFF\xFF" + grey.mid(2) << unreadable << 0 << 0;
    // A header of 64 x 48, then the 32 x 32 picture's frame header in the unused tail of its quantisation table.
    QTest::newRow("frame header in the tail of a quantisation table") << soi + larger + Segment(0xDB, SegmentAt(grey, dqt).mid(4) + frameHeader) + grey.mid(sof + frameHeader.size()) << unreadable << 0 << 0;
    QTest::newRow("reserved marker with a sound length") << QByteArray(grey).insert(sof, Segment(0xFD, "abcd")) << unreadable << 0 << 0;
    QTest::newRow("lossless frame header") << QByteArray(grey).replace(sof + 1, 1, "\xC3") << unreadable << 0 << 0;
    QTest::newRow("restart marker outside the picture data") << QByteArray(grey).insert(sof, "\xFF\xD0") << unreadable << 0 << 0;
    QTest::newRow("quantisation table with a byte to spare") << WithByteToSpare(grey, 0xDB) << unreadable << 0 << 0;
    QTest::newRow("Huffman table with a byte to spare") << WithByteToSpare(grey, 0xC4) << unreadable << 0 << 0;
    QTest::newRow("frame header with a byte to spare") << WithByteToSpare(grey, 0xC0) << unreadable << 0 << 0;
    QTest::newRow("scan header with a byte to spare") << WithByteToSpare(grey, 0xDA) << unreadable << 0 << 0;
    QTest::newRow("restart interval with a byte to spare") << QByteArray(grey).insert(sof, Segment(0xDD, QByteArray("\x00\x01\x00", 3))) << unreadable << 0 << 0;
    QTest::newRow("doubled start marker") << soi + grey << unreadable << 0 << 0;
    QTest::newRow("comment running past the end") << QByteArray(grey).insert(2, "\xFF\xFE\xFF\xFF") << unreadable << 0 << 0;
    QTest::newRow("sound") << grey << none << 32 << 32;
    QTest::newRow("sound, with a comment and fill bytes before a marker") << QByteArray(grey).insert(sof, Segment(0xFE, "made by hand") + "\xFF\xFF") << none << 32 << 32;
    QTest::newRow("sound, with restart markers") << WithRestartMarkers(QList<int>(10, 128)) << none << 80 << 8;
    QTest::newRow("sound, without its end marker") << grey.chopped(2) << none << 32 << 32;
    QTest::newRow("sound, another picture after it") << grey + Encode(Grey(16, 16)) << none << 32 << 32;
    // clang-format on
}

void TestImageDecode::onlyCheckedBytesDecoded()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(int, failure);
    QFETCH(int, width);
    QFETCH(int, height);

    QVERIFY(jpeg.size() > 4);
    GrayFrame frame;
    DecodeAs(frame, jpeg, m_dir.filePath("checked.jpg"), failure, width, height);
    if (!QTest::currentTestFailed() && failure == int(DecodeFailure::None)) {
        QCOMPARE(frame.pixels.size(), size_t(640 * 480));
        for (const uint8_t p : {frame.pixels.front(), frame.pixels[240 * 640 + 320], frame.pixels.back()})
            QVERIFY2(std::abs(int(p) - 128) <= 2, qPrintable(QString::number(p)));
    }
}

// Pictures as cameras and their tools write them decode at their size and as themselves: bytes that are no marker
// between segments and fill bytes before a restart marker are passed over, and the segments that tell the
// colours are read: the JFIF and Adobe segments as libjpeg reads them (an Adobe segment by its first 12 bytes,
// the last one acting), the first AVI1 segment and comment marking the limited range that holds just what its
// kind holds. A picture whose colours the decoder would read otherwise than libjpeg is refused.
void TestImageDecode::cameraPicturesDecodeAsThemselves_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<QList<int>>("levels");     // the grey level in the middle of each band, one band for each
    QTest::addColumn<QByteArray>("reference");  // when not empty, a picture whose frame gives the levels
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("failure");

    const QImage bands = Bands(176, 144);
    const QByteArray sound = Encode(bands, false, 95);
    const qsizetype app0 = SegmentOffset(sound, 0xE0);
    const qsizetype dqt = SegmentOffset(sound, 0xDB);
    QVERIFY(app0 == 2 && dqt > app0);
    const qsizetype afterApp0 = app0 + SegmentAt(sound, app0).size();
    // A webcam's frame: its motion-JPEG segment in place of the JFIF one, and a byte before its tables.
    const QByteArray webcam =
        QByteArray(sound).replace(app0, afterApp0 - app0, Segment(0xE0, QByteArray("AVI1\0\0\0\0\0\0\0\0\0\0", 14)));
    QByteArray junk;
    for (int i = 0; i < 597; ++i)
        junk += char(i == 300 ? 0xFF : i == 301 ? 0x00 : i * 37 % 255);  // no marker: one 0xFF only, before a 0x00
    QByteArray ycck;
    if (!m_convert.isEmpty()) {
        const QString png = m_dir.filePath("bands-cmyk.png");
        const QString cmyk = m_dir.filePath("bands-cmyk.jpg");
        QVERIFY(bands.save(png));
        QCOMPARE(QProcess::execute(m_convert, {png, "-colorspace", "CMYK", "-quality", "95", cmyk}), 0);
        ycck = ReadAll(cmyk);
    }
    const qsizetype app14 = SegmentOffset(ycck, 0xEE);
    const QByteArray adobeOfYcck = app14 < 0 ? QByteArray() : SegmentAt(ycck, app14);
    const auto ycckWith = [&](const QByteArray& adobe) {
        return ycck.isEmpty() ? QByteArray() : QByteArray(ycck).replace(app14, adobeOfYcck.size(), adobe);
    };
    QVERIFY(ycck.isEmpty() || adobeOfYcck == AdobeSegment(2));  // the 12 bytes libjpeg writes for YCCK
    // A picture in the limited range, as FFmpeg's encoder writes it with its comment.
    const QByteArray limited = Encode(LimitedRange(bands), false, 95);
    const QList<int> levels = BandLevels();
    const QList<int> asIfYCbCr = BandLevels().mid(0, kGreyBands) << 255 << 0 << 0;  // the red plane taken for luminance
    const QList<int> greyLevels(std::begin(kGreyLevels), std::end(kGreyLevels));
    const int none = int(DecodeFailure::None);
    const int undecodable = int(DecodeFailure::Undecodable);

    // clang-format off
    QTest::newRow("webcam frame, a byte before the quantisation tables") << QByteArray(webcam).insert(afterApp0, QByteArray(1, 0)) << levels << QByteArray() << 176 << 144 << none;
    QTest::newRow("two bytes after the JFIF segment") << QByteArray(sound).insert(afterApp0, QByteArray(2, 0)) << levels << QByteArray() << 176 << 144 << none;
    QTest::newRow("597 bytes before a comment") << QByteArray(sound).insert(dqt, junk + Segment(0xFE, "camera 1")) << levels << QByteArray() << 176 << 144 << none;
    QTest::newRow("fill bytes before the restart markers") << WithRestartMarkers(greyLevels, "\xFF\xFF\xFF") << greyLevels << QByteArray() << 64 << 8 << none;
    QTest::newRow("Adobe CMYK (YCCK), as the same picture in YCbCr") << ycck << QList<int>() << sound << 176 << 144 << none;
    QTest::newRow("RGB marked by its Adobe segment alone") << AdobeRgb(bands) << levels << QByteArray() << 176 << 144 << none;
    QTest::newRow("limited range marked by a comment") << QByteArray(limited).insert(SegmentOffset(limited, 0xDB), Segment(0xFE, QByteArray("CS=ITU601", 10))) << levels << QByteArray() << 176 << 144 << none;
    // libjpeg reads the last Adobe segment: YCbCr.
    QTest::newRow("RGB, a second Adobe segment saying YCbCr") << AdobeRgb(bands, AdobeSegment(0) + AdobeSegment(1)) << asIfYCbCr << QByteArray() << 176 << 144 << none;
    QTest::newRow("RGB whose Adobe segment has a byte to spare") << AdobeRgb(bands, Segment(0xEE, AdobeSegment(0).mid(4) + '\0')) << levels << QByteArray() << 176 << 144 << none;
    QTest::newRow("RGB whose Adobe segment has 14 bytes") << AdobeRgb(bands, Segment(0xEE, AdobeSegment(0).mid(4) + QByteArray(2, 0))) << levels << QByteArray() << 176 << 144 << none;
    QTest::newRow("RGB, two Adobe segments saying YCbCr before its own") << AdobeRgb(bands, AdobeSegment(1) + AdobeSegment(1) + AdobeSegment(0)) << levels << QByteArray() << 176 << 144 << none;
    QTest::newRow("Adobe CMYK (YCCK) whose Adobe segment has 14 bytes") << ycckWith(Segment(0xEE, adobeOfYcck.mid(4) + QByteArray(2, 0))) << QList<int>() << sound << 176 << 144 << none;
    QTest::newRow("Adobe CMYK (YCCK), two Adobe segments saying YCbCr before its own") << ycckWith(AdobeSegment(1) + AdobeSegment(1) + adobeOfYcck) << QList<int>() << sound << 176 << 144 << none;
    // libjpeg reads three components as YCbCr when a JFIF segment says so, and as RGB when they are numbered so
    // and no segment says otherwise.
    QTest::newRow("RGB planes with a JFIF segment too, as YCbCr") << AdobeRgb(bands, JfifSegment() + AdobeSegment(0)) << asIfYCbCr << QByteArray() << 176 << 144 << none;
    QTest::newRow("RGB planes numbered R, G, B") << AdobeRgb(bands, QByteArray(), "RGB") << levels << QByteArray() << 176 << 144 << none;
    // The decoder reads these as YCbCr with a fourth component, or as RGB, against libjpeg's CMYK and YCbCr.
    QTest::newRow("four components without an Adobe segment (CMYK) refused") << ycckWith(QByteArray()) << QList<int>() << QByteArray() << 176 << 144 << undecodable;
    QTest::newRow("RGB planes numbered R, G, B with a JFIF segment refused") << AdobeRgb(bands, JfifSegment(), "RGB") << QList<int>() << QByteArray() << 176 << 144 << undecodable;
    // clang-format on
}

void TestImageDecode::cameraPicturesDecodeAsThemselves()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(QList<int>, levels);
    QFETCH(QByteArray, reference);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, failure);

    if (jpeg.isEmpty())
        QSKIP("ImageMagick's convert is not installed");
    GrayFrame frame;
    if (failure != int(DecodeFailure::None)) {
        DecodeAs(frame, jpeg, m_dir.filePath("camera.jpg"), failure, width, height);
        return;
    }
    if (!reference.isEmpty()) {
        DecodeAs(frame, reference, m_dir.filePath("reference.jpg"), int(DecodeFailure::None), width, height);
        if (QTest::currentTestFailed())
            return;
        levels = LevelsOf(frame, kBands);
    }
    DecodeAs(frame, jpeg, m_dir.filePath("camera.jpg"), int(DecodeFailure::None), width, height);
    if (QTest::currentTestFailed())
        return;
    const QString differs = DiffersFromBands(frame, levels, int(levels.size()), 2);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

// A picture is decoded only when its scans, as their headers say, send every coefficient of every component in
// full, each bit once, in no more scans than a real encoder writes; the walk refuses any other before the decoder
// runs. A picture whose scans stop early is cut off, whatever the decoder would make of it; one whose picture data
// stops inside a scan stays refused where the decoder finds data missing.
void TestImageDecode::scansCheckedBeforeDecoding_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QList<int>>("levels");  // when decoded: the grey level of each band of Bands, or of one grey

    const ScanParts colour = SplitScans(Encode(Bands(176, 144), true, 95));
    QCOMPARE(colour.scans.size(), 10);
    const QByteArray whole = colour.head + colour.scans.join() + colour.tail;
    const auto cutBefore = [&colour](qsizetype scan) {
        return colour.head + colour.scans.mid(0, scan).join() + "\xFF\xD9";
    };
    // The scan `scan` cut in the middle of its picture data, and the end marker.
    const auto cutInsideData = [](const QByteArray& scan) {
        const qsizetype sos = scan.lastIndexOf("\xFF\xDA");
        const qsizetype data = sos + SegmentAt(scan, sos).size();
        return scan.left(data + (scan.size() - data) / 2) + "\xFF\xD9";
    };
    const ScanParts large = SplitScans(Encode(Bands(1280, 960), true, 95));
    QCOMPARE(large.scans.size(), 10);
    const ScanParts grey = SplitScans(Encode(Grey(256, 256), true));
    QCOMPARE(grey.scans.size(), 6);
    const QByteArray repeated = grey.head + grey.scans.join() + grey.scans.last().repeated(20000) + grey.tail;
    const QByteArray resent = grey.head + grey.scans.join() + WithSpectralBand(grey.scans[2], 6, 63, 0, 0) + grey.tail;
    // A sequential picture of one component a scan.
    const ScanParts planes = SplitScans(AdobeRgb(Bands(176, 144)));
    QCOMPARE(planes.scans.size(), 3);
    const QList<int> levels = BandLevels();
    const QList<int> uniform{128};

    const int none = int(DecodeFailure::None);
    const int unreadable = int(DecodeFailure::Unreadable);
    const int undecodable = int(DecodeFailure::Undecodable);
    // clang-format off
    QTest::newRow("progressive, whole") << whole << none << levels;
    QTest::newRow("progressive, cut before its second scan") << cutBefore(1) << undecodable << QList<int>();
    QTest::newRow("progressive, cut before its last scan") << cutBefore(9) << undecodable << QList<int>();
    QTest::newRow("progressive, cut inside the picture data of its first scan") << colour.head + cutInsideData(colour.scans[0]) << undecodable << QList<int>();
    // The decoder reports the data missing in a picture of this size.
    QTest::newRow("progressive 1280 x 960, cut inside the picture data of its last scan") << large.head + large.scans.mid(0, 9).join() + cutInsideData(large.scans[9]) << undecodable << QList<int>();
    QTest::newRow("progressive, a last refinement without the scans it refines") << colour.head + colour.scans.first() + colour.scans.last() + colour.tail << unreadable << QList<int>();
    QTest::newRow("progressive grey, cut before its last scan") << grey.head + grey.scans.mid(0, 5).join() + grey.tail << undecodable << QList<int>();
    // The last refinement sent 20,000 times more: each time a bit that was sent already.
    QTest::newRow("progressive, a scan repeated 20,000 times") << repeated << unreadable << QList<int>();
    QTest::newRow("progressive, AC coefficients sent again in full") << resent << unreadable << QList<int>();
    // Every coefficient sent once, but in more scans than a real encoder spends on a component.
    QTest::newRow("progressive, one AC coefficient a scan") << WithAcScans(63) << unreadable << QList<int>();
    QTest::newRow("progressive, 17 scans of one component") << WithAcScans(15) << unreadable << QList<int>();
    QTest::newRow("progressive, 16 scans of one component") << WithAcScans(14) << none << uniform;
    QTest::newRow("sequential, one component a scan, whole") << planes.head + planes.scans.join() + planes.tail << none << levels;
    QTest::newRow("sequential, one component a scan, cut before its last scan") << planes.head + planes.scans.mid(0, 2).join() + planes.tail << undecodable << QList<int>();
    QTest::newRow("sequential, a scan sent twice") << planes.head + planes.scans.join() + planes.scans[1] + planes.tail << unreadable << QList<int>();
    // clang-format on
}

void TestImageDecode::scansCheckedBeforeDecoding()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(int, failure);
    QFETCH(QList<int>, levels);

    QVERIFY(jpeg.size() > 4);
    GrayFrame frame;
    const QString path = m_dir.filePath("scans.jpg");
    QVERIFY(WriteAll(path, jpeg));
    QCOMPARE(int(DecodeImageToGray(frame, path, 640, 480)), failure);
    if (failure == int(DecodeFailure::None)) {
        const int bands = levels.size() == 1 ? 1 : kBands;
        const QString differs = DiffersFromBands(frame, levels, bands, 2);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }
}

QTEST_GUILESS_MAIN(TestImageDecode)
#include "tst_image_decode.moc"
