#pragma once
// Head pose from the 68 facial landmarks: solvePnP against a generic 3-D face.
//
// Signs: yaw is positive when the face turns toward the picture's right (the nose points right in the
// picture), pitch is positive when the face looks up. Both describe where the nose points, seen from the
// camera: yaw = atan2(f.x, -f.z), pitch = atan2(-f.y, hypot(f.x, f.z)) for the facing direction f in camera
// axes (x right, y down, z forward). A mirrored picture gives the opposite yaw. Roll is the remaining turn
// about the facing direction, positive clockwise in the picture.
//
// Camera: the picture is taken as having square pixels and a focal length equal to its width (about 53
// degrees across). When the frame was scaled from a source of another shape (1920 x 1080 squashed to
// 640 x 480), the focal length is scaled per axis: fx from the source width, fy from the source height.

#include <span>

namespace facekit {

struct Point2 {
    double x = 0.0;
    double y = 0.0;
};

// One point of the generic face, in millimetres: x to the picture's right, y down, z away from the camera,
// the nose tip at the origin, for a face looking straight into the camera.
struct ModelPoint {
    int landmark;  // index among the 68 landmarks
    double x;
    double y;
    double z;
};

std::span<const ModelPoint> GenericFaceModel();

struct HeadPose {
    bool valid = false;
    double yaw = 0.0;    // degrees
    double pitch = 0.0;  // degrees
    double roll = 0.0;   // degrees
};

// `landmarks` holds the 68 points in frame pixels (pixel centres at whole numbers). Source width and height
// of 0 mean the frame is the source.
HeadPose EstimateHeadPose(std::span<const Point2> landmarks, int frameWidth, int frameHeight, int sourceWidth = 0,
                          int sourceHeight = 0);

}  // namespace facekit
