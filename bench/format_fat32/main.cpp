// format_fat32 IMAGE: formats an existing image file with the tool's FAT32 writer and prints the time it took.
// Compare it with `mkfs.fat -F 32 -s 64 IMAGE` on an image of the same size.

#include "sdcard/Fat32Writer.h"
#include "sdcard/FormatState.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s IMAGE\n", argv[0]);
        return 2;
    }
    QString reason;
    const auto target = platform::ResolveRawVolume(QString::fromLocal8Bit(argv[1]), &reason);
    if (!target || target->kind != platform::RawVolumeTarget::Kind::ImageFile) {
        std::fprintf(stderr, "%s: not an image file%s%s\n", argv[1], reason.isEmpty() ? "" : ": ",
                     qUtf8Printable(reason));
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const int ok = FormatFat32Volume(*target);
    const qint64 ns = timer.nsecsElapsed();
    std::printf("FormatFat32Volume: %s, FormatState %d, %.3f ms\n", ok ? "ok" : "failed", FormatState.load(),
                double(ns) / 1e6);
    return ok ? 0 : 1;
}
