// camera_position PICTURE [l,t,r,b [RUNS]]
// Runs camera-position detection on one picture (head area in percent, the whole picture by default) RUNS
// times (1 by default) and prints the model load time and the detection time (with several runs the fastest
// and the median), then `yaw=<int> pitch=<int>` or `no face`.

#include "facekit/CameraPosition.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s PICTURE [left,top,right,bottom [RUNS]]\n", argv[0]);
        return 2;
    }
    HeadAreaPercent area{0, 0, 100, 100};
    int runs = 1;
    if (argc == 4) {
        runs = std::atoi(argv[3]);
        if (runs < 1) {
            std::fprintf(stderr, "RUNS must be a positive number\n");
            return 2;
        }
    }
    if (argc >= 3) {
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

    CameraPositionOutcome outcome;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        start = Clock::now();
        // The engine's console lines are left out, so they do not weigh on the times.
        DriverMonitor engine(nullptr, nullptr, nullptr, [](std::string_view) {});
        outcome = DetectCameraPosition(engine, QFile::decodeName(argv[1]), area, options);
        times.push_back(ms(start));
    }
    std::sort(times.begin(), times.end());
    if (runs == 1)
        std::printf("detection: %.1f ms\n", times.front());
    else
        std::printf("detection over %d runs: fastest %.1f ms, median %.1f ms\n", runs, times.front(),
                    times[times.size() / 2]);
    if (outcome.success)
        std::printf("yaw=%d pitch=%d\n", outcome.yaw, outcome.pitch);
    else
        std::printf("no face\n");
    return 0;
}
