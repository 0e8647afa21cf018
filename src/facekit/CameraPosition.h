#pragma once
// Camera-position detection: how the driver camera is turned, measured as the yaw and pitch of the driver's
// face in the head-area picture. The head-area dialog has it run through the face-analysis module
// (modules/FaceKitModule.h) when its Detect Camera Position button is pressed, shows the outcome's text in a
// message box and enables OK on success, disables it on failure.

#include "facekit/DriverMonitor.h"
#include "modules/FaceKitModule.h"

#include <QString>

// Detects the face in `picturePath` (a JPEG) within the head area and measures its yaw and pitch. Runs on the
// calling thread; the first call of a process also loads the face model (a few seconds) unless
// facekit::LoadFaceModel was called earlier.
CameraPositionOutcome DetectCameraPosition(const QString& picturePath, const HeadAreaPercent& headArea,
                                           const CameraPositionOptions& options = {});
// The same with an engine of the caller's (its parts, clock and console), new and not yet initialised.
CameraPositionOutcome DetectCameraPosition(DriverMonitor& engine, const QString& picturePath,
                                           const HeadAreaPercent& headArea, const CameraPositionOptions& options = {});

// The engine configuration detection runs with.
DriverMonitorConfig CameraPositionConfig(const HeadAreaPercent& headArea, const QString& modelFolder);
