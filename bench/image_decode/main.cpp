// image_decode PICTURE [RUNS]
// image_decode --progressive SOURCE OUT
// The first form decodes PICTURE into the 640 x 480 grey frame of camera-position detection RUNS times (1 by
// default) and prints the outcome, the picture's size and the time (with several runs the fastest and the
// median); run it under /usr/bin/time -v for the process's peak memory. The second writes SOURCE, any picture Qt
// reads, scaled to 1920 x 1080 as a progressive JPEG: a picture of the size the recorder's cameras give.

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

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--progressive")
        return WriteProgressive(argv[2], argv[3]);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s PICTURE [RUNS]\n       %s --progressive SOURCE OUT\n", argv[0], argv[0]);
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
