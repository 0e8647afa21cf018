/*
 * Measures how a camera is turned from one still picture, by finding the driver's face and reading
 * its yaw and pitch. CameraPositionConfig builds the engine settings from the head area and the
 * model folder. DetectCameraPosition initialises the engine and decodes the picture to a 640x480
 * gray frame. It then processes that frame five times, with smoothing and alarm timers after each
 * pass. The last pass decides the outcome: engine failure (with the model path), unreadable
 * picture, no face, angle out of range, or success with yaw and pitch.
 */
#include "facekit/CameraPosition.h"

#include "facekit/ImageDecode.h"

#include <QFile>

namespace {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr int kPasses = 5;

}  // namespace

DriverMonitorConfig CameraPositionConfig(const HeadAreaPercent& headArea, const QString& modelFolder)
{
    DriverMonitorConfig config{};
    // Every alarm is enabled with threshold 30 and 0 seconds. In Initialize this turns on face
    // analysis, facial parts (alarms 0 and 1) and driver-state recognition (alarms 2 and 3).
    for (DriverMonitorAlarmBlock& block : config.alarm)
        block = {1, 30, 0};
    config.headLeft = headArea.left;
    config.headTop = headArea.top;
    config.headRight = headArea.right;
    config.headBottom = headArea.bottom;
    config.gaze = 1;
    config.ageGender = 1;
    config.feature = 1;
    config.srcMax.width = 1920;
    config.srcMax.height = 1080;
    config.minFaceWidth = 50;
    config.maxFaceNum = 1;
    // encodeName turns the folder into the local 8-bit file-name form that the engine's
    // std::string expects.
    config.dictionaryFolder = QFile::encodeName(modelFolder).toStdString();
    return config;
}

CameraPositionOutcome DetectCameraPosition(const QString& picturePath, const HeadAreaPercent& headArea,
                                           const CameraPositionOptions& options)
{
    DriverMonitor engine;
    return DetectCameraPosition(engine, picturePath, headArea, options);
}

CameraPositionOutcome DetectCameraPosition(DriverMonitor& engine, const QString& picturePath,
                                           const HeadAreaPercent& headArea, const CameraPositionOptions& options)
{
    CameraPositionOutcome outcome;
    // Records why detection failed and returns a copy of the outcome. The engine code stays 0 for
    // failures that have none.
    const auto fail = [&outcome](CameraPositionOutcome::Failure why, int code = 0) {
        outcome.success = false;
        outcome.failure = why;
        outcome.engineCode = code;
        return outcome;
    };

    const DriverMonitorConfig config = CameraPositionConfig(headArea, options.modelFolder);
    if (const int code = engine.Initialize(config); code != 0) {
        // The model path derived from the configured folder is recorded so the message can name
        // the file the engine could not use.
        outcome.file = QFile::decodeName(QByteArray::fromStdString(facekit::ModelPath(config.dictionaryFolder)));
        return fail(CameraPositionOutcome::Failure::Engine, code);
    }

    GrayFrame frame;
    if (DecodeImageToGray(frame, picturePath, kFrameWidth, kFrameHeight) != DecodeFailure::None)
        return fail(CameraPositionOutcome::Failure::Picture);

    // The same frame five times, so the smoothing settles on it.
    const int32_t frameSize[4] = {frame.width, frame.height, frame.sourceWidth, frame.sourceHeight};
    DriverMonitorResult result{};
    int processed = 0;
    int timers = 0;
    // Each pass overwrites `processed` and `timers`, so only the last of the five passes decides
    // success. Smoothing runs only on passes where a face was analysed.
    for (int pass = 0; pass < kPasses; ++pass) {
        processed = engine.ProcessFrame(frame.pixels.data(), frameSize, result);
        timers = 0;
        if (processed == 0) {
            engine.SmoothResults(result);
            timers = engine.UpdateAlarmTimers(result);
        }
    }
    // The engine's own code is reported, for example -11 when the last pass found no face.
    if (processed != 0 || timers != 0)
        return fail(CameraPositionOutcome::Failure::NoFace, processed != 0 ? processed : timers);

    // These are the smoothed angles. Both bounds are inclusive: yaw from -90 to 90 and pitch from
    // -45 to 45 pass.
    if (result.yaw < -90 || result.yaw > 90 || result.pitch < -45 || result.pitch > 45)
        return fail(CameraPositionOutcome::Failure::OutOfRange);

    outcome.success = true;
    outcome.failure = CameraPositionOutcome::Failure::None;
    outcome.yaw = result.yaw;
    outcome.pitch = result.pitch;
    return outcome;
}
