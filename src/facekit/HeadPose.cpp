#include "facekit/HeadPose.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace facekit {

namespace {

// A generic adult face (mean proportions, millimetres), symmetric about x = 0. Only points that hold still
// when the face smiles or frowns: nose, eye corners and chin (a smile lifts the mouth corners by a centimetre
// and would read as the head bowed).
constexpr std::array<ModelPoint, 10> kModel{{
    {30, 0.0, 0.0, 0.0},      // nose tip
    {27, 0.0, -42.0, 22.0},   // top of the nose between the eyes
    {33, 0.0, 11.0, 18.0},    // bottom of the nose
    {31, -13.0, 9.0, 22.0},   // nostril, picture's left
    {35, 13.0, 9.0, 22.0},    // nostril, picture's right
    {36, -45.0, -35.0, 42.0}, // outer eye corner, picture's left
    {39, -16.0, -35.0, 28.0}, // inner eye corner, picture's left
    {42, 16.0, -35.0, 28.0},  // inner eye corner, picture's right
    {45, 45.0, -35.0, 42.0},  // outer eye corner, picture's right
    {8, 0.0, 75.0, 25.0},     // chin
}};

constexpr double kDegrees = 180.0 / std::numbers::pi;

}  // namespace

std::span<const ModelPoint> GenericFaceModel()
{
    return kModel;
}

HeadPose EstimateHeadPose(std::span<const Point2> landmarks, int frameWidth, int frameHeight, int sourceWidth,
                          int sourceHeight)
{
    HeadPose pose;
    if (landmarks.size() < 68 || frameWidth <= 0 || frameHeight <= 0)
        return pose;
    if (sourceWidth <= 0 || sourceHeight <= 0) {
        sourceWidth = frameWidth;
        sourceHeight = frameHeight;
    }

    // Focal length of the source in source pixels, scaled into the frame along each axis.
    const double focal = sourceWidth;
    const double fx = focal * frameWidth / sourceWidth;
    const double fy = focal * frameHeight / sourceHeight;
    const double cx = (frameWidth - 1) / 2.0;
    const double cy = (frameHeight - 1) / 2.0;
    const cv::Matx33d camera(fx, 0, cx, 0, fy, cy, 0, 0, 1);

    std::vector<cv::Point3d> object;
    std::vector<cv::Point2d> image;
    for (const ModelPoint& p : kModel) {
        object.emplace_back(p.x, p.y, p.z);
        image.emplace_back(landmarks[p.landmark].x, landmarks[p.landmark].y);
    }

    // Start from a face looking into the camera at the distance its eye span suggests.
    const Point2& nose = landmarks[30];
    const double eyeSpanPx = std::hypot((landmarks[45].x - landmarks[36].x) / fx * fy,
                                        landmarks[45].y - landmarks[36].y);
    if (!(eyeSpanPx > 1.0))
        return pose;
    const double distance = fy * 90.0 / eyeSpanPx;
    cv::Mat rvec = cv::Mat::zeros(3, 1, CV_64F);
    cv::Mat tvec = (cv::Mat_<double>(3, 1) << (nose.x - cx) * distance / fx, (nose.y - cy) * distance / fy,
                    distance);
    if (!cv::solvePnP(object, image, camera, cv::noArray(), rvec, tvec, true, cv::SOLVEPNP_ITERATIVE))
        return pose;
    if (!(tvec.at<double>(2) > 0.0))
        return pose;

    cv::Matx33d r;
    cv::Rodrigues(rvec, r);
    // Facing direction: the model's nose points toward -z.
    const cv::Vec3d f(-r(0, 2), -r(1, 2), -r(2, 2));
    const double yaw = std::atan2(f[0], -f[2]);
    const double pitch = std::atan2(-f[1], std::hypot(f[0], f[2]));

    // r = Y(yaw) X(pitch) Z(roll): take the yaw and pitch turns off and read the roll that remains.
    const double cy_ = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    const cv::Matx33d turnYaw(cy_, 0, -sy, 0, 1, 0, sy, 0, cy_);
    const cv::Matx33d turnPitch(1, 0, 0, 0, cp, sp, 0, -sp, cp);
    const cv::Matx33d rest = (turnYaw * turnPitch).t() * r;
    const double roll = std::atan2(rest(1, 0), rest(0, 0));

    if (!std::isfinite(yaw) || !std::isfinite(pitch) || !std::isfinite(roll))
        return pose;
    pose.valid = true;
    pose.yaw = yaw * kDegrees;
    pose.pitch = pitch * kDegrees;
    pose.roll = roll * kDegrees;
    return pose;
}

}  // namespace facekit
