#pragma once
// Camera-position detection: how the driver camera is turned, measured as the yaw and pitch of the driver's
// face in the head-area picture. The head-area dialog calls DetectCameraPosition when its Detect Camera
// Position button is pressed, shows the outcome's text in a message box and enables OK on success, disables
// it on failure.

#include "app/NumberText.h"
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
    DriverMonitor::Clock clock;                                               // null: the steady clock
    DriverMonitor::Console console;                                           // null: standard output
    std::function<std::unique_ptr<facekit::FacePart>()> facePart;             // null: the dlib face part
};

struct CameraPositionOutcome {
    // The first line of the message box, under the caption kCaption.
    static constexpr LangText kSuccessText{"MESSAGE", "DETECTCAMPOSSUCCESS", "The camera position was detected."};
    static constexpr LangText kFailureText{"MESSAGE", "DETECTCAMPOSFAIL", "The camera position could not be detected."};
    static constexpr LangText kCaption{"ETC", "TXCONFIG", "Configuration Tool"};
    // The line under kFailureText that says why; a file or an error code follows some of them.
    static constexpr LangText kNoModuleText{"MESSAGE", "DETECTCAMPOSNOKIT",
                                            "The face-analysis module cannot be loaded:"};
    static constexpr LangText kNoModelText{"MESSAGE", "DETECTCAMPOSNOMODEL", "The face model is missing:"};
    static constexpr LangText kBadModelText{"MESSAGE", "DETECTCAMPOSBADMODEL", "The face model cannot be read:"};
    static constexpr LangText kPackageText{"MESSAGE", "DETECTCAMPOSPACKAGE", "It is installed with the package"};
    static constexpr LangText kKitFailedText{"MESSAGE", "DETECTCAMPOSKITFAIL",
                                             "The face analysis could not be started, error"};
    static constexpr LangText kPictureText{"MESSAGE", "DETECTCAMPOSPICTURE", "The picture cannot be read."};
    static constexpr LangText kNoFaceText{"MESSAGE", "DETECTCAMPOSNOFACE",
                                          "No face was found in or around the head area."};
    static constexpr LangText kFaceFailedText{"MESSAGE", "DETECTCAMPOSFACEFAIL",
                                              "The face could not be analysed, error"};
    static constexpr LangText kOutOfRangeText{
        "MESSAGE", "DETECTCAMPOSRANGE",
        "The face is turned too far: the yaw must lie within -90 .. 90 and the pitch within -45 .. 45 degrees."};

    // Why a detection failed.
    enum class Failure { None, Module, Engine, Picture, NoFace, OutOfRange };

    // A language text in the current language.
    using Translate = std::function<QString(const LangText&)>;

    bool success = false;  // true: OK gets enabled and the yaw and pitch are kept; false: OK gets disabled
    int yaw = 0;           // degrees, only on success; signs as in HeadPose.h (right and up positive)
    int pitch = 0;
    Failure failure = Failure::None;
    int engineCode = 0;  // what the engine returned when it failed
    QString file;        // Module and Engine: the file detection needed (the module, the face model)

    // The message box's first line (kSuccessText or kFailureText).
    LangText Message() const { return success ? kSuccessText : kFailureText; }
    // The box's text: the first line, then on success the angles, on failure why.
    QString Text(const Translate& translate) const;
    // The same in English.
    QString Text() const;
};

// The outcome is shown by the tool itself, which does not link the face-analysis module: built here.
inline QString CameraPositionOutcome::Text(const Translate& translate) const
{
    QString text = translate(Message()) + QLatin1Char('\n');
    if (success) {
        return text + QStringLiteral("Yaw = ") + AngleText(yaw) + QStringLiteral(" / Pitch = ") + AngleText(pitch);
    }
    const auto withFile = [&](const LangText& reason) { return translate(reason) + QLatin1Char(' ') + file; };
    const auto withCode = [&](const LangText& reason) {
        return translate(reason) + QStringLiteral(" %1.").arg(engineCode);
    };
    const QString package = translate(kPackageText) + QLatin1Char(' ')
                            + QString::fromLatin1(facekit::kLandmarkModelPackage) + QLatin1Char('.');
    switch (failure) {
    case Failure::Module:
        return text + withFile(kNoModuleText);
    case Failure::Engine:
        // The face part reads the face model when it loads (-3) and when it starts (-7).
        if (engineCode == -3)
            return text + withFile(kNoModelText) + QLatin1Char('\n') + package;
        if (engineCode == -7)
            return text + withFile(kBadModelText) + QLatin1Char('\n') + package;
        return text + withCode(kKitFailedText);
    case Failure::Picture:
        return text + translate(kPictureText);
    case Failure::NoFace:
        return text + (engineCode == -11 ? translate(kNoFaceText) : withCode(kFaceFailedText));
    case Failure::OutOfRange:
        return text + translate(kOutOfRangeText);
    case Failure::None:
        break;
    }
    return text.chopped(1);
}

inline QString CameraPositionOutcome::Text() const
{
    return Text([](const LangText& text) { return QString::fromUtf8(text.english); });
}

// Detects the face in `picturePath` (a JPEG) within the head area and measures its yaw and pitch. Runs on the
// calling thread; the first call of a process also loads the face model (a few seconds) unless
// facekit::PreloadFaceModel was called earlier.
CameraPositionOutcome DetectCameraPosition(const QString& picturePath, const HeadAreaPercent& headArea,
                                           const CameraPositionOptions& options = {});

// The engine configuration detection runs with.
DriverMonitorConfig CameraPositionConfig(const HeadAreaPercent& headArea, const QString& modelFolder);
