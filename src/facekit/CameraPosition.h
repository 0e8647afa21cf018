#pragma once
// Camera-position detection: how the driver camera is turned, measured as the yaw and pitch of the driver's
// face in the head-area picture. The head-area dialog calls DetectCameraPosition when its Detect Camera
// Position button is pressed, shows the outcome's text in a message box and enables OK on success, disables
// it on failure.

#include "facekit/DriverMonitor.h"

#include <QString>

#include <functional>
#include <memory>

// A language text: section and key of the language file and the English text used when the file lacks it.
struct LangText {
    const char* section;
    const char* key;
    const char* english;
};

// Head area in whole percent of the picture's width (left, right) and height (top, bottom).
struct HeadAreaPercent {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct CameraPositionOptions {
    QString modelFolder = QString::fromLatin1(facekit::kDefaultModelFolder);  // folder of the face model
    DriverMonitor::Clock clock;      // null: the steady clock
    DriverMonitor::Console console;  // null: standard output
    std::function<std::unique_ptr<facekit::FacePart>()> facePart;  // null: the dlib face part
};

struct CameraPositionOutcome {
    static constexpr LangText kSuccessText{"MESSAGE", "DETECTCAMPOSSUCCESS", ""};
    static constexpr LangText kFailureText{"MESSAGE", "DETECTCAMPOSFAIL", ""};
    static constexpr LangText kCaption{"ETC", "TXCONFIG", "Configuration Tool"};

    // Why a detection failed.
    enum class Failure { None, Engine, Picture, NoFace, OutOfRange };

    bool success = false;  // true: OK gets enabled and the yaw and pitch are kept; false: OK gets disabled
    int yaw = 0;           // degrees, only on success; signs as in HeadPose.h (right and up positive)
    int pitch = 0;
    Failure failure = Failure::None;
    int engineCode = 0;    // what the engine returned when it failed

    // The message box's text (kSuccessText or kFailureText, under the caption kCaption).
    LangText Message() const { return success ? kSuccessText : kFailureText; }
    // The box's text from the message's translation: on success followed by a line with the angles.
    QString Text(const QString& translatedMessage) const
    {
        if (!success)
            return translatedMessage;
        const QChar degree(0xFE12);
        return translatedMessage + QLatin1Char('\n') + QStringLiteral("Yaw = %1").arg(yaw) + degree
               + QStringLiteral(" / Pitch = %1").arg(pitch) + degree;
    }
    QString Text() const { return Text(QString::fromUtf8(Message().english)); }
};

// Detects the face in `picturePath` (a JPEG) within the head area and measures its yaw and pitch. Runs on the
// calling thread; the first call of a process also loads the face model (a few seconds) unless
// facekit::PreloadFaceModel was called earlier.
CameraPositionOutcome DetectCameraPosition(const QString& picturePath, const HeadAreaPercent& headArea,
                                           const CameraPositionOptions& options = {});

// The engine configuration detection runs with.
DriverMonitorConfig CameraPositionConfig(const HeadAreaPercent& headArea, const QString& modelFolder);
