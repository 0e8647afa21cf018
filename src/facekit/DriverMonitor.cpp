/*
 * Runs the face-analysis part and the driver-state part over frames and turns their output into a
 * per-frame result. Initialize copies the configuration, derives the feature switches from the
 * alarm settings, and loads and initialises both parts; it must come before ProcessFrame. For each
 * frame the caller runs ProcessFrame, SmoothResults and UpdateAlarmTimers on the same result.
 * Smoothing keeps a sample history per channel and the alarm timers keep their start times across
 * frames, so those calls belong on one engine, in that order. The clock and the console can be
 * replaced, for example to control time.
 */
#include "facekit/DriverMonitor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The count is truncated to 32 bits, so it wraps after about 49.7 days (2^32 ms); ElapsedMs
// handles the wrap.
uint32_t SteadyMilliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

template <typename... Args>
std::string Format(const char* format, Args... args)
{
    // snprintf keeps at most 255 characters plus the terminator; longer lines are cut short.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

DriverMonitorBox ToBox(const facekit::Box& box)
{
    return {box.left, box.top, box.right, box.bottom};
}

// Smoothing channels: the field each one follows, its window, the smallest value it keeps and the largest
// step between two frames before its history restarts (0: no limit).
struct Channel {
    int window;
    int32_t minimum;
    int32_t jumpLimit;
};

constexpr int kAngleChannels = 4;
constexpr int kScoreChannels = 3;
constexpr int kBoxChannels = 4;
constexpr int kAgeChannels = 1;
constexpr int kDrowsinessChannels = 3;
constexpr int kLandmarkChannels = facekit::kLandmarkCount * 2;
static_assert(kAngleChannels + kScoreChannels + kBoxChannels + kAgeChannels + kDrowsinessChannels +
                  kLandmarkChannels == DriverMonitor::kChannels);

// Walks through the channel ranges: 0-3 angles, 4-6 scores, 7-10 face box, 11-14 age and
// drowsiness, 15 and up landmarks. For example, index 12 becomes 8 after the angles, 5 after the
// scores and 1 after the box, which falls in age/drowsiness, so it gets {8, 0, 0}. The angles'
// minimum of -360 keeps negative angles; the other channels drop negative samples.
Channel ChannelOf(int index)
{
    if (index < kAngleChannels)
        return {5, -360, 0};
    index -= kAngleChannels;
    if (index < kScoreChannels)
        return {8, 0, 0};
    index -= kScoreChannels;
    if (index < kBoxChannels)
        return {8, 0, 10};
    index -= kBoxChannels;
    if (index < kAgeChannels + kDrowsinessChannels)
        return {8, 0, 0};
    return {8, 0, 5};
}

// Uses the same channel order as ChannelOf. From 15 on, channels alternate x and y of each
// landmark; for example, index 18 becomes 3, which is landmark 1, coordinate 1.
int32_t& FieldOf(DriverMonitorResult& r, int index)
{
    switch (index) {
    case 0: return r.yaw;
    case 1: return r.pitch;
    case 2: return r.gazeYaw;
    case 3: return r.gazePitch;
    case 4: case 5: case 6: return r.score[index - 4];
    case 7: return r.face.left;
    case 8: return r.face.top;
    case 9: return r.face.right;
    case 10: return r.face.bottom;
    case 11: return r.age;
    case 12: case 13: case 14: return r.drowsiness[index - 12];
    default: break;
    }
    index -= 15;
    return r.landmarks[index / 2][index % 2];
}

}  // namespace

// A null argument is replaced by its default: the default parts, the steady clock, or no console
// (lines then go to standard output).
DriverMonitor::DriverMonitor(std::unique_ptr<facekit::FacePart> face,
                             std::unique_ptr<facekit::DriverStatePart> driverState, Clock clock, Console console)
    : m_face(face ? std::move(face) : facekit::MakeFacePart()),
      m_driverState(driverState ? std::move(driverState) : facekit::MakeDriverStatePart()),
      m_clock(clock ? std::move(clock) : Clock(SteadyMilliseconds)),
      m_console(std::move(console))
{
}

DriverMonitor::~DriverMonitor()
{
    Release();
}

void DriverMonitor::Print(std::string_view line) const
{
    if (m_console) {
        m_console(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Unsigned subtraction handles the wrap: with `since` at 0xFFFFFFF0 and the clock at 0x10, the
// result is 0x20 = 32 ms.
uint32_t DriverMonitor::ElapsedMs(uint32_t since) const
{
    // Unsigned difference: stays right when the millisecond clock wraps.
    return m_clock() - since;
}

int DriverMonitor::Initialize(const DriverMonitorConfig& config)
{
    m_config = config;
    // The elapsed time passed to face-direction estimation is measured from this moment.
    m_startMs = m_clock();

    const auto on = [&](int block) { return m_config.alarm[block].enable != 0; };
    // Face analysis is on when any alarm is enabled. Driver-state recognition follows alarms 2 and
    // 3, and facial parts follow alarms 0 and 1. Gaze, age and feature analysis also need facial
    // parts.
    m_Enable = {};
    m_Enable.face = on(0) || on(1) || on(2) || on(3);
    if (m_Enable.face) {
        m_Enable.psr = on(2) || on(3);
        m_Enable.parts = on(0) || on(1);
    }
    if (m_Enable.parts) {
        m_Enable.gaze = m_config.gaze != 0;
        m_Enable.age = m_config.ageGender != 0;
        m_Enable.feature = m_config.feature != 0;
    }

    facekit::FaceConfig faceConfig;
    faceConfig.srcMaxWidth = m_config.srcMax.width;
    faceConfig.srcMaxHeight = m_config.srcMax.height;
    faceConfig.option = m_config.kitOption;
    faceConfig.minFaceWidth = m_config.minFaceWidth;
    faceConfig.maxFaceNum = m_config.maxFaceNum;

    const std::string rule(87, '=');
    Print(rule);
    Print(Format("[PUX_DMS] Initialize m_Enable(face, psr, parts)=(%d,%d,%d)", int(m_Enable.face),
                 int(m_Enable.psr), int(m_Enable.parts)));
    Print(Format("[PUX_DMS] Initialize m_Enable(gaze, age, feature)=(%d,%d,%d)", int(m_Enable.gaze),
                 int(m_Enable.age), int(m_Enable.feature)));
    Print(Format("          srcMax=%d x %d", m_config.srcMax.width, m_config.srcMax.height));
    Print(Format("          minFaceWidth=%d, maxFaceNum=%d", m_config.minFaceWidth, m_config.maxFaceNum));
    Print(rule);

    // The switches are printed before any load, so they appear even when initialisation fails.
    // Missing parts are reported as -3, the same code as a missing face model.
    if (!m_face || !m_driverState)
        return -3;
    const std::string folder = m_config.dictionaryFolder.empty() ? std::string(".") : m_config.dictionaryFolder;
    if (m_face->Load(folder) != 0)
        return -3;
    if (const int code = m_face->Init(faceConfig); code != 0) {
        Print(Format("[ERROR] PFID_Init Error. ErrorCode = %d", code));
        return -7;
    }
    if (m_driverState->Load(folder) != 0)
        return -4;
    if (const int code = m_driverState->Init(m_config.srcMax.width, m_config.srcMax.height); code != 0) {
        Print(Format("[ERROR] PSR_Init Error. ErrorCode = %d", code));
        return -8;
    }
    int32_t categories = 0;
    const int code = m_driverState->GetCategoryNum(categories);
    Print(Format("PSR_GetCategoryNum ret = %d, num = %d", code, categories));
    // A negative category count leaves the score buffer empty.
    m_scores.assign(static_cast<size_t>(std::max(categories, 0)), facekit::CategoryScore{});
    return 0;
}

int DriverMonitor::ProcessFrame(const uint8_t* pixels, const int32_t frameSize[4], DriverMonitorResult& result)
{
    // The elapsed time is taken on entry, before the checks that may return early.
    const int64_t elapsedMs = ElapsedMs(m_startMs);
    if (!m_Enable.face || !m_face)
        return -1;

    const int32_t width = frameSize[0];
    const int32_t height = frameSize[1];
    facekit::Image image;
    image.pixels = pixels;
    image.width = width;
    image.height = height;
    image.sourceWidth = frameSize[2];
    image.sourceHeight = frameSize[3];

    // Search region: the head area widened by its own width on each side and half its height above and
    // below, within the frame.
    int detected;
    // The head area is given in percent. Example with l=40, t=20, r=60, b=60 on a 640x480 frame:
    // hh=20; left is 20% of 640 = 128; top is 0; right is 80% of 640 minus 1 = 511; bottom is 80%
    // of 480 minus 1 = 383.
    const int32_t l = m_config.headLeft, t = m_config.headTop, r = m_config.headRight, b = m_config.headBottom;
    if (l == 0 && t == 0 && r == 0 && b == 0) {
        detected = m_face->DetectFace(image, nullptr, m_faces);
        result.searchRegion = {0, 0, width - 1, height - 1};
    } else {
        const int32_t hh = (b - t) / 2;
        facekit::Box region;
        region.left = static_cast<int32_t>(std::max(2 * l - r, 0) * static_cast<double>(width) / 100);
        region.top = static_cast<int32_t>(std::max(t - hh, 0) * static_cast<double>(height) / 100);
        region.right = static_cast<int32_t>(std::min(2 * r - l, 100) * static_cast<double>(width) / 100) - 1;
        region.bottom = static_cast<int32_t>(std::min(b + hh, 100) * static_cast<double>(height) / 100) - 1;
        detected = m_face->DetectFace(image, &region, m_faces);
        result.searchRegion = ToBox(region);
    }
    if (detected < 0)
        return -9;
    // The count is clamped to the kit's array size; zero or a negative count means no face.
    const int faceCount = std::min<int32_t>(m_faces.count, facekit::kMaxFaces);
    if (faceCount <= 0)
        return -11;

    // The face nearest the frame's centre; the first one on equal distances.
    int chosen = 0;
    // Compares squared distances from each box centre to the frame centre. The strict < keeps the
    // earlier face when two are equally close.
    int64_t best = -1;
    for (int i = 0; i < faceCount; ++i) {
        const facekit::Box& box = m_faces.faces[i].box;
        const int64_t dx = (box.left + box.right) / 2 - width / 2;
        const int64_t dy = (box.top + box.bottom) / 2 - height / 2;
        const int64_t distance = dx * dx + dy * dy;
        if (best < 0 || distance < best) {
            best = distance;
            chosen = i;
        }
    }
    facekit::FaceRecord& face = m_faces.faces[chosen];

    if (m_Enable.parts) {
        m_face->DetectParts(image, face);
        m_face->EstimateFaceDirection(image, 0x1F, elapsedMs, face);
    }
    if (m_Enable.gaze)
        m_face->EstimateGaze(image, face);
    if (m_Enable.age)
        m_face->EstimateAgeGender(image, face);
    if (m_Enable.feature)
        m_face->ExtractFeature(image, face);
    // Widens the face box for driver-state recognition by its full width on each side and half its
    // width above and below, clipped to the frame. Example: left 100, right 199 gives h=50, left 0
    // and right 299 (if inside the frame). A box with any coordinate of -1 is passed on unchanged.
    if (m_Enable.psr && m_driverState) {
        facekit::Box box = face.box;
        if (box.left != -1 && box.top != -1 && box.right != -1 && box.bottom != -1) {
            const int32_t h = (box.right - box.left + 1) / 2;
            box.left = std::max(box.left - 2 * h, 0);
            box.top = std::max(box.top - h, 0);
            box.right = box.right + 2 * h >= width ? width - 1 : box.right + 2 * h;
            box.bottom = box.bottom + h >= height ? height - 1 : box.bottom + h;
        }
        result.driverStateBox = ToBox(box);
        const int written =
            m_driverState->Recognize(image, box, m_scores.data(), static_cast<int>(m_scores.size()));
        if (written < 0)
            return -10;
        // Only the entries the part wrote, and only categories the result has room for.
        const int taken = std::min({written, 3, static_cast<int>(m_scores.size())});
        for (int i = 0; i < taken; ++i) {
            const facekit::CategoryScore& entry = m_scores[static_cast<size_t>(i)];
            if (entry.category >= 0 && entry.category < 3)
                result.score[entry.category] = static_cast<int32_t>(entry.score * 100.0 + 0.5);
        }
    }

    // The faces not chosen fill otherFaces, up to five of them. Only the chosen face's values are
    // copied into the result. Fields that are switched off keep whatever the caller's result
    // already held.
    result.otherFaceCount = 0;
    for (int i = 0; i < faceCount; ++i) {
        const facekit::FaceRecord& record = m_faces.faces[i];
        if (i != chosen) {
            if (result.otherFaceCount < DriverMonitorResult::kOtherFaceRoom)
                result.otherFaces[result.otherFaceCount++] = ToBox(record.box);
            continue;
        }
        result.face = ToBox(record.box);
        for (int p = 0; p < facekit::kLandmarkCount; ++p) {
            result.landmarks[p][0] = record.landmarks[p][0];
            result.landmarks[p][1] = record.landmarks[p][1];
        }
        // The yaw offset is subtracted from both face yaw and gaze yaw; the pitch offset is
        // subtracted only from face pitch.
        result.yaw = record.yaw - m_config.yawOffset;
        result.pitch = record.pitch - m_config.pitchOffset;
        result.roll = record.roll;
        if (m_Enable.gaze) {
            result.gazeYaw = record.gazeYaw - m_config.yawOffset;
            result.gazePitch = record.gazePitch;
        }
        if (m_Enable.age) {
            result.age = record.age;
            result.gender = record.gender;
        }
        for (int k = 0; k < 2; ++k)
            result.statePercent[k] = static_cast<int32_t>(record.faceStateRaw[k] / 20000.0 * 100 + 0.5);
        for (int k = 0; k < 3; ++k) {
            result.faceState[k] = record.faceState[k];
            result.drowsiness[k] = static_cast<int32_t>(record.drowsiness[k]);
        }
        for (int k = 0; k < 4; ++k)
            result.faceStateExtra[k] = record.faceStateExtra[k];
    }
    return 0;
}

int DriverMonitor::SmoothResults(DriverMonitorResult& result)
{
    // A negative left edge of the face box means no face; every channel's history then restarts.
    const bool noFace = result.face.left < 0;
    for (int c = 0; c < kChannels; ++c) {
        History& history = m_history[c];
        if (noFace) {
            history.count = 0;
            continue;
        }
        const Channel channel = ChannelOf(c);
        int32_t& field = FieldOf(result, c);
        // Drops the oldest of the ten samples and appends the newest at index 9. The count stops
        // at the channel's window, so only the last 5 or 8 samples are used.
        std::copy(history.samples + 1, history.samples + 10, history.samples);
        history.samples[9] = field;
        if (history.count < channel.window)
            ++history.count;

        // For the box and landmark channels, a step larger than the limit from the previous sample
        // restarts the history at 1 and leaves the field unsmoothed.
        if (channel.jumpLimit > 0 && history.count >= 2 &&
            std::abs(static_cast<int64_t>(field) - history.samples[8]) > channel.jumpLimit) {
            history.count = 1;
            continue;
        }

        int64_t sum = 0;
        int32_t smallest = 0, largest = 0;
        int kept = 0;
        // Averages the samples in the window that are at least the channel's minimum. With five or
        // more kept, one smallest and one largest value are dropped. Example: 10, 12, 11, 50, 13
        // sum to 96; removing 10 and 50 leaves 36, and 36 / 3 = 12. With fewer than five, the
        // plain mean is used, with integer division.
        for (int i = 10 - history.count; i < 10; ++i) {
            const int32_t v = history.samples[i];
            if (v < channel.minimum)
                continue;
            if (kept == 0 || v < smallest)
                smallest = v;
            if (kept == 0 || v > largest)
                largest = v;
            sum += v;
            ++kept;
        }
        // If no sample passed the minimum, the field keeps the raw value of this frame.
        if (kept == 0)
            continue;
        if (kept < 5)
            field = static_cast<int32_t>(sum / kept);
        else
            field = static_cast<int32_t>((sum - smallest - largest) / (kept - 2));
    }
    return 0;
}

bool DriverMonitor::RunTimer(Timer& timer, int32_t seconds)
{
    // Starts the timer on its first call. Once started, it reports true when at least `seconds` ×
    // 1000 ms have passed; with 0 seconds it is true at once.
    if (!timer.running) {
        timer.running = true;
        timer.start = m_clock();
    }
    return static_cast<int64_t>(ElapsedMs(timer.start)) >= static_cast<int64_t>(seconds) * 1000;
}

int DriverMonitor::UpdateAlarmTimers(DriverMonitorResult& result)
{
    // Without a face, no timer starts or stops and no flag is raised.
    if (result.face.left < 0)
        return 0;
    const DriverMonitorAlarmBlock* block = m_config.alarm;

    // Drowsiness.
    if (block[0].enable >= 1 &&
        ((result.drowsiness[0] == 0 && result.drowsiness[1] == 0) || result.drowsiness[2] >= block[0].threshold / 2)) {
        if (RunTimer(m_timers[0], block[0].seconds))
            result.alarm[0].flag = 1;
    } else {
        m_timers[0].running = false;
    }

    // Distraction.
    const int32_t threshold = block[1].threshold;
    // With threshold 30, the distraction condition holds for yaw of 30 or -30, pitch of 30 or
    // more, or pitch of -15 or less.
    if (block[1].enable >= 1 &&
        (std::abs(static_cast<int64_t>(result.yaw)) >= threshold || result.pitch >= threshold ||
         result.pitch <= -(threshold / 2))) {
        if (RunTimer(m_timers[1], block[1].seconds))
            result.alarm[1].flag = 1;
    } else {
        m_timers[1].running = false;
    }

    // Driver state: the best of categories 0, 1, 2, the first on equal scores.
    int bestCategory = 0;
    for (int k = 1; k < 3; ++k) {
        if (result.score[k] > result.score[bestCategory])
            bestCategory = k;
    }
    // Category 1 is tested before category 2, so at most one state timer is advanced per frame.
    // Both stop only when neither condition holds.
    if (block[3].enable >= 1 && bestCategory == 1 && result.score[1] >= block[3].threshold) {
        if (RunTimer(m_timers[3], block[3].seconds))
            result.alarm[3].flag = 1;
    } else if (block[2].enable >= 1 && bestCategory == 2 && result.score[2] >= block[2].threshold) {
        if (RunTimer(m_timers[2], block[2].seconds))
            result.alarm[2].flag = 1;
    } else {
        m_timers[2].running = false;
        m_timers[3].running = false;
    }
    return 0;
}

// Frees the parts and clears the switches, so ProcessFrame returns -1 afterwards. The smoothing
// histories and the timers are kept. The destructor also calls this.
void DriverMonitor::Release()
{
    m_face.reset();
    m_driverState.reset();
    m_scores.clear();
    m_scores.shrink_to_fit();
    m_Enable = {};
}
