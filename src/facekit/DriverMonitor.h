#pragma once
// The driver-monitoring engine: finds the driver's face in the search region derived from the head area, has
// the face-analysis layer (FaceKit.h) analyse it, smooths the values over the last frames and runs the four
// alarm timers. Camera-position detection runs it over one frame five times and reads the smoothed yaw and
// pitch.

#include "facekit/FaceKit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One alarm of the configuration.
struct DriverMonitorAlarmBlock {
    int32_t enable = 0;     // 1 or more: on
    int32_t threshold = 0;
    int32_t seconds = 0;    // how long the condition must last
};

// Filled by the caller, copied whole by DriverMonitor::Initialize.
struct DriverMonitorConfig {
    enum Alarm { Drowsiness = 0, Distraction = 1, StateCategory2 = 2, StateCategory1 = 3 };
    DriverMonitorAlarmBlock alarm[4];
    int32_t yawOffset = 0;    // degrees subtracted from the measured face and gaze angles
    int32_t pitchOffset = 0;
    // Head area in percent of the frame's width (left, right) and height (top, bottom); all 0: none.
    int32_t headLeft = 0;
    int32_t headTop = 0;
    int32_t headRight = 0;
    int32_t headBottom = 0;
    // Automatic calibration; off in this tool, where the head area and offsets above are final.
    uint8_t autoCalibration = 0;
    int32_t autoCalibrationValues[3] = {};
    int32_t gaze = 0;       // optional analyses, only when facial parts are on
    int32_t ageGender = 0;
    int32_t feature = 0;
    struct {
        int32_t width = 0;
        int32_t height = 0;
    } srcMax;               // largest frame the kit is prepared for
    int32_t kitOption = 0;
    int32_t minFaceWidth = 0;
    int32_t maxFaceNum = 0;
    std::string dictionaryFolder;  // folder of the model files; empty: "."
};

struct DriverMonitorBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Filled per frame by DriverMonitor::ProcessFrame and the two steps after it.
struct DriverMonitorResult {
    static constexpr int kOtherFaceRoom = 5;
    struct AlarmGroup {
        int32_t flag = 0;  // set to 1 by UpdateAlarmTimers; nothing clears it
        int32_t reserved[2] = {};
    };
    AlarmGroup alarm[4];  // drowsiness, distraction, category 2, category 1
    DriverMonitorBox face;
    int32_t landmarks[facekit::kLandmarkCount][2] = {};
    int32_t score[3] = {};  // driver-state categories 0, 1, 2 in percent
    int32_t age = 0;
    int32_t gender = 0;
    int32_t yaw = 0;
    int32_t pitch = 0;
    int32_t roll = 0;
    int32_t gazeYaw = 0;
    int32_t gazePitch = 0;
    int32_t statePercent[2] = {};
    int32_t faceState[3] = {};
    int32_t drowsiness[3] = {};
    int32_t otherFaceCount = 0;
    DriverMonitorBox otherFaces[kOtherFaceRoom];
    DriverMonitorBox driverStateBox;
    DriverMonitorBox searchRegion;
    int32_t faceStateExtra[4] = {};
};

class DriverMonitor {
public:
    using Clock = std::function<uint32_t()>;                 // milliseconds, may wrap
    using Console = std::function<void(std::string_view)>;   // one line, without its line feed

    // Null parts: the dlib face part and the empty driver-state part. Null clock: a steady millisecond
    // clock. Null console: standard output.
    explicit DriverMonitor(std::unique_ptr<facekit::FacePart> face = nullptr,
                           std::unique_ptr<facekit::DriverStatePart> driverState = nullptr, Clock clock = nullptr,
                           Console console = nullptr);
    ~DriverMonitor();
    DriverMonitor(const DriverMonitor&) = delete;
    DriverMonitor& operator=(const DriverMonitor&) = delete;

    // 0 ready; -3 the face model is missing, -4 the driver-state model is missing, -7 the face part failed to
    // initialise, -8 the driver-state part failed to initialise.
    int Initialize(const DriverMonitorConfig& config);
    // `frameSize` is width, height, source width, source height (the last two 0 when the frame was not scaled).
    // 0 a face was analysed; -1 face analysis is off, -9 detection failed, -10 driver-state recognition
    // failed, -11 no face.
    int ProcessFrame(const uint8_t* pixels, const int32_t frameSize[4], DriverMonitorResult& result);
    // Smooths the result in place over the last frames; returns 0.
    int SmoothResults(DriverMonitorResult& result);
    // Advances the alarm timers and raises alarm flags in the result; returns 0.
    int UpdateAlarmTimers(DriverMonitorResult& result);
    // Frees the parts and the buffers; afterwards the engine analyses nothing (ProcessFrame returns -1).
    void Release();

    static constexpr int kChannels = 181;

private:
    // Feature switches derived by Initialize.
    struct Switches {
        bool face = false;
        bool parts = false;
        bool gaze = false;
        bool age = false;
        bool feature = false;
        bool psr = false;
    };
    struct History {
        int32_t count = 0;
        int32_t samples[10] = {};
    };
    struct Timer {
        bool running = false;
        uint32_t start = 0;
    };

    void Print(std::string_view line) const;
    uint32_t ElapsedMs(uint32_t since) const;
    // Runs the timer and reports whether it has run for `seconds`.
    bool RunTimer(Timer& timer, int32_t seconds);

    std::unique_ptr<facekit::FacePart> m_face;
    std::unique_ptr<facekit::DriverStatePart> m_driverState;
    Clock m_clock;
    Console m_console;

    DriverMonitorConfig m_config;
    uint32_t m_startMs = 0;
    Switches m_Enable;
    facekit::FaceResult m_faces;
    std::vector<facekit::CategoryScore> m_scores;
    History m_history[kChannels];
    Timer m_timers[4];
};
