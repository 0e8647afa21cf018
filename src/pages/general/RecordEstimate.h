#pragma once
// How many hours of recording fit on a card: the record page's calculator without its widgets.
// The arithmetic follows the recorder's own estimate step by step, in single precision where it works in
// single precision, so the figure shown matches the recorder's to the printed digit.

#include <cstdint>

struct RecordEstimateChannel {
    bool enabled = false;   // the camera's check on the device page
    int resolutionPos = 0;  // position in the resolution list: 0 "720p", 1 "1080p"
    int qualityPos = 0;     // position in the quality list: 0 "Normal", 1 "High", 2 "Super"
    int fps = 0;            // frames per second of normal recording
};

// The bit rate in kbit/s of a resolution and quality list position; 0 for a position outside the lists.
float RecordBitRateKbps(int resolutionPos, int qualityPos);

// Bytes per second that the recorder writes for two channels with or without audio.
std::uint32_t RecordBytesPerSecond(const RecordEstimateChannel (&channels)[2], bool audio);

// Hours of recording on a card of `cardGB` gigabytes, at most 834.0.
float EstimateRecordingHours(const RecordEstimateChannel (&channels)[2], bool audio, int cardGB);
