#include "pages/general/RecordEstimate.h"

#include <algorithm>

// Every step below keeps the precision and order of the recorder's estimate. This file is compiled with
// floating-point contraction off (no fused multiply-add), which would change the last bits.

float RecordBitRateKbps(int resolutionPos, int qualityPos)
{
    static const float kKbps[2][3] = {
        {2048.0f, 2560.0f, 3072.0f},  // 720p: Normal, High, Super
        {4096.0f, 5120.0f, 6144.0f},  // 1080p
    };
    if (resolutionPos < 0 || resolutionPos > 1 || qualityPos < 0 || qualityPos > 2)
        return 0.0f;
    return kKbps[resolutionPos][qualityPos];
}

std::uint32_t RecordBytesPerSecond(const RecordEstimateChannel (&channels)[2], bool audio)
{
    int frames = 0;        // total frames per second
    float videoBytes = 0;  // video bytes per second
    for (const RecordEstimateChannel& ch : channels) {
        if (!ch.enabled)
            continue;
        frames += ch.fps;
        if (ch.fps == 0)
            continue;
        // Bytes per second at the full 30 frames; a channel at n frames adds 0.2 of it plus 0.8 x (n-1)/29.
        const float full = float(double(RecordBitRateKbps(ch.resolutionPos, ch.qualityPos)) * 1024.0 * 0.125);
        videoBytes = float(double(full) * 0.8 / 29.0 * double(ch.fps - 1) + double(full) * 0.2 + double(videoBytes));
    }
    const int index = 117 * (frames + (audio ? 30 : 20));
    const auto total = static_cast<std::int64_t>(double((audio ? 9200 : 1200) + index) + double(videoBytes) * 1.1);
    return static_cast<std::uint32_t>(total + 1296 + index);
}

float EstimateRecordingHours(const RecordEstimateChannel (&channels)[2], bool audio, int cardGB)
{
    const float rate = float(RecordBytesPerSecond(channels, audio));
    // The usable space is one gigabyte less than the card; 64 bits hold it for cards of 4 GB and more.
    const float space = float((static_cast<std::int64_t>(cardGB) - 1) * (std::int64_t(1) << 30));
    float hours = space / rate;
    hours = hours / 3600.0f;
    return std::min(834.0f, hours);
}
