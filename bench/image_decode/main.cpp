// image_decode PICTURE [RUNS]
// image_decode --progressive SOURCE OUT
// image_decode --write SCRIPT SIDE SOURCE OUT
// The first form decodes PICTURE into the 640 x 480 grey frame of camera-position detection RUNS times (1 by
// default) and prints the outcome, the picture's size and the time (with several runs the fastest and the
// median); run it under /usr/bin/time -v for the process's peak memory. The second writes SOURCE, any picture Qt
// reads, scaled to 1920 x 1080 as a progressive JPEG: a picture of the size the recorder's cameras give. The third
// writes SOURCE scaled to SIDE x SIDE as a colour JPEG (4:2:0, quality 90) with libjpeg, in the scans SCRIPT
// names:
//   baseline     one scan, as most cameras write
//   progressive  libjpeg's progressive script, ten scans
//   deepest      the most work a decode accepts: each component in 16 scans over all of its blocks, its DC
//                coefficients sent one bit a scan from bit 4, its AC coefficients from bit 10
//   scans:N      SOURCE is ignored: a uniform grey progressive picture whose last scan is sent again until it has
//                N scans, each a few bytes (a decode refuses it)
// A decode is judged against a real picture of the same size, each timed as a whole process (/usr/bin/time -v):
//   image_decode --write deepest 8192 astronaut.png deep.jpg && image_decode deep.jpg
//   image_decode --write progressive 8192 astronaut.png real.jpg && image_decode real.jpg

#include "facekit/ImageDecode.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

const char* FailureName(DecodeFailure failure)
{
    switch (failure) {
    case DecodeFailure::None:
        return "decoded";
    case DecodeFailure::Unreadable:
        return "unreadable";
    case DecodeFailure::ImpossibleSize:
        return "impossible size";
    case DecodeFailure::Undecodable:
        return "undecodable";
    }
    return "?";
}

int WriteProgressive(const char* source, const char* out)
{
    const QImage image(QFile::decodeName(source));
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", source);
        return 1;
    }
    QImageWriter writer(QFile::decodeName(out), "jpg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(true);
    if (!writer.write(image.scaled(1920, 1080, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))) {
        std::fprintf(stderr, "cannot write %s: %s\n", out, qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}

// A scan of `components` components (the first ones of the picture when `first` is 0) sending the coefficients
// `ss` .. `se` from bit `ah` (0: their first scan) down to bit `al`.
jpeg_scan_info Scan(int components, int first, int ss, int se, int ah, int al)
{
    jpeg_scan_info scan{};
    scan.comps_in_scan = components;
    for (int c = 0; c < components; ++c)
        scan.component_index[c] = first + c;
    scan.Ss = ss;
    scan.Se = se;
    scan.Ah = ah;
    scan.Al = al;
    return scan;
}

// The deepest script a decode accepts for a colour picture: each of its three components in 16 scans, each scan
// passing over all of the component's blocks.
std::vector<jpeg_scan_info> DeepestScript()
{
    constexpr int kDcBits = 4;   // the DC coefficients: 1 + 4 scans
    constexpr int kAcBits = 10;  // the AC coefficients: 1 + 10 scans, libjpeg's deepest
    std::vector<jpeg_scan_info> script{Scan(3, 0, 0, 0, 0, kDcBits)};
    for (int bit = kDcBits; bit > 0; --bit)
        script.push_back(Scan(3, 0, 0, 0, bit, bit - 1));
    for (int c = 0; c < 3; ++c) {
        script.push_back(Scan(1, c, 1, 63, 0, kAcBits));
        for (int bit = kAcBits; bit > 0; --bit)
            script.push_back(Scan(1, c, 1, 63, bit, bit - 1));
    }
    return script;
}

// Writes `image` (RGB888) to `out` with libjpeg in `script`: "baseline", "progressive" or "deepest".
bool WriteScript(const QImage& image, const QByteArray& script, const char* out)
{
    FILE* file = std::fopen(out, "wb");
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);  // a failure ends the process
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    const std::vector<jpeg_scan_info> deepest = DeepestScript();
    if (script == "progressive") {
        jpeg_simple_progression(&info);
    } else if (script == "deepest") {
        info.scan_info = deepest.data();
        info.num_scans = int(deepest.size());
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto* row = const_cast<JSAMPLE*>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

// The offset just after the picture data of the scan whose header is at `sos` in `jpeg`.
qsizetype ScanEnd(const QByteArray& jpeg, qsizetype sos)
{
    qsizetype i = sos + 2 + (uchar(jpeg[sos + 2]) << 8 | uchar(jpeg[sos + 3]));
    while (i + 1 < jpeg.size() && !(uchar(jpeg[i]) == 0xFF && jpeg[i + 1] != 0 && (uchar(jpeg[i + 1]) & 0xF8) != 0xD0))
        ++i;
    return i;
}

// Writes a uniform grey progressive picture of `side` x `side` whose last scan, with the Huffman table written
// before it, is sent again until the picture has `scans` scans.
bool WriteRepeatedScans(int side, int scans, const char* out)
{
    QImage grey(side, side, QImage::Format_RGB888);
    grey.fill(qRgb(128, 128, 128));
    const QByteArray path = QByteArray(out) + ".tmp";
    if (!WriteScript(grey, "progressive", path.constData()))
        return false;
    QFile tmp(QString::fromLocal8Bit(path));
    if (!tmp.open(QIODevice::ReadOnly))
        return false;
    const QByteArray jpeg = tmp.readAll();
    tmp.remove();
    int written = 0;
    for (qsizetype at = jpeg.indexOf("\xFF\xDA"); at >= 0; at = jpeg.indexOf("\xFF\xDA", ScanEnd(jpeg, at)))
        ++written;
    const qsizetype lastSos = jpeg.lastIndexOf("\xFF\xDA");
    const qsizetype lastTable = jpeg.lastIndexOf("\xFF\xC4", lastSos);
    const qsizetype end = ScanEnd(jpeg, lastSos);
    if (lastSos < 0 || lastTable < 0 || !jpeg.endsWith("\xFF\xD9"))
        return false;
    QByteArray many = jpeg.left(end);
    many.reserve(end + qsizetype(std::max(0, scans - written)) * (end - lastTable) + 2);
    for (int i = written; i < scans; ++i)
        many += jpeg.mid(lastTable, end - lastTable);
    QFile file(QFile::decodeName(out));
    return file.open(QIODevice::WriteOnly) && file.write(many + "\xFF\xD9") == many.size() + 2;
}

int WritePicture(const QByteArray& script, int side, const char* source, const char* out)
{
    bool written = false;
    if (script.startsWith("scans:")) {
        written = WriteRepeatedScans(side, script.mid(6).toInt(), out);
    } else {
        const QImage image(QFile::decodeName(source));
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", source);
            return 1;
        }
        written = WriteScript(image.convertToFormat(QImage::Format_RGB888)
                                  .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                              script, out);
    }
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", out);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--progressive")
        return WriteProgressive(argv[2], argv[3]);
    const QByteArray script = argc == 6 && QByteArray(argv[1]) == "--write" ? QByteArray(argv[2]) : QByteArray();
    if (script == "baseline" || script == "progressive" || script == "deepest" || script.startsWith("scans:")) {
        const int side = std::atoi(argv[3]);
        if (side < 8 || side > 16384) {
            std::fprintf(stderr, "SIDE must be 8 to 16384\n");
            return 2;
        }
        return WritePicture(script, side, argv[4], argv[5]);
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr,
                     "usage: %s PICTURE [RUNS]\n       %s --progressive SOURCE OUT\n"
                     "       %s --write baseline|progressive|deepest|scans:N SIDE SOURCE OUT\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    }
    const int runs = argc == 3 ? std::atoi(argv[2]) : 1;
    if (runs < 1) {
        std::fprintf(stderr, "RUNS must be a positive number\n");
        return 2;
    }

    using Clock = std::chrono::steady_clock;
    const QString path = QFile::decodeName(argv[1]);
    std::vector<double> times;
    GrayFrame frame;
    DecodeFailure failure = DecodeFailure::None;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        failure = DecodeImageToGray(frame, path, 640, 480);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%s, %d x %d\n", FailureName(failure), frame.sourceWidth, frame.sourceHeight);
    if (runs == 1)
        std::printf("decode: %.2f ms\n", times.front());
    else
        std::printf("decode over %d runs: fastest %.2f ms, median %.2f ms\n", runs, times.front(),
                    times[times.size() / 2]);
    return 0;
}
