// camera_position PICTURE [l,t,r,b]
// Runs camera-position detection on one picture (head area in percent, the whole picture by default) and
// prints the model load time and the detection time, then `yaw=<int> pitch=<int>` or `no face`.

#include "pages/assist/CameraPosition.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s PICTURE [left,top,right,bottom]\n", argv[0]);
        return 2;
    }
    HeadAreaPercent area{0, 0, 100, 100};
    if (argc == 3) {
        const QStringList parts = QString::fromLocal8Bit(argv[2]).split(QLatin1Char(','));
        bool ok = parts.size() == 4;
        int values[4] = {};
        for (int i = 0; ok && i < 4; ++i)
            values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) {
            std::fprintf(stderr, "head area must be four whole percentages: left,top,right,bottom\n");
            return 2;
        }
        area = {values[0], values[1], values[2], values[3]};
    }

    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point since) {
        return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
    };

    const CameraPositionOptions options;
    auto start = Clock::now();
    const bool loaded = facekit::LoadFaceModel(QFile::encodeName(options.modelFolder).toStdString());
    std::printf("model load: %.1f ms%s\n", ms(start), loaded ? "" : " (failed)");

    start = Clock::now();
    const CameraPositionOutcome outcome = DetectCameraPosition(QFile::decodeName(argv[1]), area, options);
    std::printf("detection: %.1f ms\n", ms(start));
    if (outcome.success)
        std::printf("yaw=%d pitch=%d\n", outcome.yaw, outcome.pitch);
    else
        std::printf("no face\n");
    return 0;
}
