#pragma once
// The face-analysis stack (dlib, OpenCV, FFmpeg and the libraries under them) is a module of its own,
// loaded when camera-position detection is first wanted rather than when the tool starts: linked into the
// tool it would more than double the start-up time. The module lies beside the executable and is loaded
// by its absolute path only.

#include "facekit/CameraPosition.h"

#include <QString>

#include <string>

// What the module offers; one table, returned by its entry function.
struct FaceKitOperations {
    CameraPositionOutcome (*detectCameraPosition)(const QString& picturePath, const HeadAreaPercent& headArea,
                                                  const CameraPositionOptions& options);
    // Starts loading the face model of a folder in the background (once per process).
    void (*preloadFaceModel)(const std::string& folder);
    // Whether that load is under way.
    bool (*faceModelLoading)(const std::string& folder);
};

// The module's entry function, looked up by this name.
#define VARNEL_FACEKIT_ENTRY "VarnelFaceKitOperations"
using FaceKitEntry = const FaceKitOperations* (*)();

namespace facekitmodule {

// The module's file: libvarnel_facekit.so beside the executable unless a path is set (tests).
QString ModulePath();
void SetModulePath(const QString& path);  // empty: back to the default

// Starts loading the module in the background and then, when `modelFolder` is not empty, the face model of
// that folder, so that a detection finds both ready.
void Preload(const QString& modelFolder);
// Whether a Preload is still under way.
bool Loading();
// The module's operations; loads the module now when no Preload did. Null when it cannot be loaded.
const FaceKitOperations* Operations();

}  // namespace facekitmodule
