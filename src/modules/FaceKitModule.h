#pragma once
// The head-area dialog's way to camera-position detection. The face-analysis stack (dlib, OpenCV, FFmpeg and
// the libraries under them) lives in the face-analysis module, a Qt plugin beside the executable, loaded when
// the head-area dialog opens rather than when the tool starts: linked into the tool it would more than double
// the start-up time. What detection gives back is shown by the tool, so its texts are built here.

#include "app/NumberText.h"

#include <QFuture>
#include <QString>
#include <QtPlugin>

#include <functional>

namespace facekit {

// Folder where Debian's libdlib-data installs the face landmark model, and that package.
inline constexpr const char* kDefaultModelFolder = "/usr/share/dlib";
inline constexpr const char* kLandmarkModelPackage = "libdlib-data";

}  // namespace facekit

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

class IFaceKit {
public:
    virtual ~IFaceKit() = default;
    // Loads the face model of `modelFolder` once per process and keeps it; later calls return at once. False
    // when the file cannot be read as a model. Blocks; safe from any thread.
    virtual bool LoadFaceModel(const QString& modelFolder) = 0;
    // Detects the face in `picturePath` (a JPEG) within the head area and measures its yaw and pitch, on the
    // calling thread; loads the face model first where LoadFaceModel has not.
    virtual CameraPositionOutcome DetectCameraPosition(const QString& picturePath, const HeadAreaPercent& headArea,
                                                       const CameraPositionOptions& options) = 0;
};

// The interface's name and version: the version goes up whenever the interface or what it hands over changes.
#define VARNEL_FACEKIT_IID "varnel.config.FaceKit/1"
Q_DECLARE_INTERFACE(IFaceKit, VARNEL_FACEKIT_IID)

namespace facekitmodule {

// The module's file: libvarnel_facekit.so in the executable's folder.
QString ModulePath();

// Starts loading the module and then the face model of `modelFolder` on a thread of the loader's own, so that a
// detection finds both ready; the future is true once both are loaded. A load under way or done is shared by
// every call; after a failed one the next call starts again, except where the module is missing or of another
// version (then the future is false at once). Call on the application's thread; nothing of it is left running
// once the application object is gone.
QFuture<bool> Preload(const QString& modelFolder);

// The module, loaded now where no Preload has; null when it cannot be loaded.
IFaceKit* Kit();

}  // namespace facekitmodule
