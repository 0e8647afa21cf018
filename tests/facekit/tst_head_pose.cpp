// Head pose from landmarks: the generic face is turned by a known yaw, pitch and roll, projected by a camera
// whose focal length equals the source width, squashed into the frame as the decoder does, and the pose must
// come back within a degree.

#include "facekit/HeadPose.h"

#include <QTest>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using facekit::Point2;

constexpr double kRad = std::numbers::pi / 180.0;

struct Mat3 {
    double m[3][3];
    Mat3 operator*(const Mat3& o) const
    {
        Mat3 r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    r.m[i][j] += m[i][k] * o.m[k][j];
        return r;
    }
};

// Turns of the face in camera axes (x right, y down, z forward): yaw brings the nose toward +x (the picture's
// right), pitch toward -y (up), roll turns the face clockwise in the picture.
Mat3 Turn(double yawDeg, double pitchDeg, double rollDeg)
{
    const double y = yawDeg * kRad, p = pitchDeg * kRad, r = rollDeg * kRad;
    const Mat3 yaw{{{std::cos(y), 0, -std::sin(y)}, {0, 1, 0}, {std::sin(y), 0, std::cos(y)}}};
    const Mat3 pitch{{{1, 0, 0}, {0, std::cos(p), std::sin(p)}, {0, -std::sin(p), std::cos(p)}}};
    const Mat3 roll{{{std::cos(r), -std::sin(r), 0}, {std::sin(r), std::cos(r), 0}, {0, 0, 1}}};
    return yaw * pitch * roll;
}

struct Shot {
    double yaw = 0, pitch = 0, roll = 0;
    int sourceWidth = 640, sourceHeight = 480;
    int frameWidth = 640, frameHeight = 480;
    double x = 0, y = 0, distance = 600;  // nose tip in millimetres from the camera
};

// The 68 landmarks of the generic face as the frame shows it; points outside the model sit on the nose tip.
std::vector<Point2> Project(const Shot& shot)
{
    const Mat3 turn = Turn(shot.yaw, shot.pitch, shot.roll);
    const double focal = shot.sourceWidth;  // in source pixels
    std::vector<Point2> points(68);
    std::array<bool, 68> set{};
    for (const facekit::ModelPoint& mp : facekit::GenericFaceModel()) {
        const double v[3] = {mp.x, mp.y, mp.z};
        double c[3] = {shot.x, shot.y, shot.distance};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                c[i] += turn.m[i][k] * v[k];
        // Source picture, continuous coordinates (0 at the left edge of the first pixel).
        const double sx = shot.sourceWidth / 2.0 + focal * c[0] / c[2];
        const double sy = shot.sourceHeight / 2.0 + focal * c[1] / c[2];
        // Squashed into the frame; pixel centres at whole numbers.
        points[mp.landmark] = {sx * shot.frameWidth / shot.sourceWidth - 0.5,
                               sy * shot.frameHeight / shot.sourceHeight - 0.5};
        set[mp.landmark] = true;
    }
    for (int i = 0; i < 68; ++i) {
        if (!set[i])
            points[i] = points[30];
    }
    return points;
}

facekit::HeadPose Estimate(const std::vector<Point2>& points, const Shot& shot)
{
    return facekit::EstimateHeadPose(points, shot.frameWidth, shot.frameHeight, shot.sourceWidth,
                                     shot.sourceHeight);
}

}  // namespace

Q_DECLARE_METATYPE(Shot)

class TestHeadPose : public QObject {
    Q_OBJECT

private slots:
    void recovered_data();
    void recovered();
    void signsFollowThePicture();
    void mirroredPictureFlipsYaw();
    void squashIsTakenIntoAccount();
    void unusableLandmarks();
};

void TestHeadPose::recovered_data()
{
    QTest::addColumn<Shot>("shot");
    QTest::addColumn<bool>("whole");  // landmarks rounded to whole pixels, as a face record holds them

    const auto shot = [](double yaw, double pitch, double roll, int sw, int sh, double x = 0, double y = 0,
                         double distance = 600) {
        Shot s;
        s.yaw = yaw;
        s.pitch = pitch;
        s.roll = roll;
        s.sourceWidth = sw;
        s.sourceHeight = sh;
        s.x = x;
        s.y = y;
        s.distance = distance;
        return s;
    };
    // clang-format off
    QTest::newRow("frontal") << shot(0, 0, 0, 640, 480) << false;
    QTest::newRow("turned right") << shot(30, 0, 0, 640, 480) << false;
    QTest::newRow("turned left, looking up") << shot(-45, 10, 0, 640, 480) << false;
    QTest::newRow("looking down") << shot(0, -30, 0, 640, 480) << false;
    QTest::newRow("all three") << shot(60, -20, 10, 640, 480) << false;
    QTest::newRow("limits of acceptance") << shot(-70, 40, -5, 640, 480) << false;
    QTest::newRow("1920x1080 squashed, frontal") << shot(0, 0, 0, 1920, 1080) << false;
    QTest::newRow("1920x1080 squashed") << shot(25, -15, 0, 1920, 1080) << false;
    QTest::newRow("1920x1080 squashed, looking up left") << shot(-40, 30, 5, 1920, 1080) << false;
    QTest::newRow("1920x1080 squashed, off centre") << shot(20, 10, 0, 1920, 1080, 250, -150, 700) << false;
    QTest::newRow("1280x720 squashed, near") << shot(-15, -25, 0, 1280, 720, -60, 40, 350) << false;
    QTest::newRow("512x512 stretched") << shot(20, 10, 0, 512, 512) << false;
    QTest::newRow("whole pixels, frontal") << shot(0, 0, 0, 640, 480) << true;
    QTest::newRow("whole pixels, 1920x1080 squashed") << shot(-25, 15, 0, 1920, 1080, 0, 0, 500) << true;
    QTest::newRow("whole pixels, turned") << shot(40, -20, 5, 640, 480, 0, 0, 500) << true;
    // clang-format on
}

void TestHeadPose::recovered()
{
    QFETCH(Shot, shot);
    QFETCH(bool, whole);
    std::vector<Point2> points = Project(shot);
    if (whole) {
        for (Point2& p : points)
            p = {std::round(p.x), std::round(p.y)};
    }
    const facekit::HeadPose pose = Estimate(points, shot);
    QVERIFY(pose.valid);
    const QString got = QString("yaw %1 pitch %2 roll %3").arg(pose.yaw).arg(pose.pitch).arg(pose.roll);
    QVERIFY2(std::abs(pose.yaw - shot.yaw) <= 1.0, qPrintable(got));
    QVERIFY2(std::abs(pose.pitch - shot.pitch) <= 1.0, qPrintable(got));
    QVERIFY2(std::abs(pose.roll - shot.roll) <= 1.0, qPrintable(got));
}

void TestHeadPose::signsFollowThePicture()
{
    // The projection itself agrees with the documented signs: turned right, the nose tip lies right of the
    // middle of the eyes; looking up, the nose tip comes nearer the eye line.
    const auto noseFromEyes = [](const Shot& s) {
        const std::vector<Point2> p = Project(s);
        return Point2{p[30].x - (p[36].x + p[45].x) / 2, p[30].y - (p[36].y + p[45].y) / 2};
    };
    Shot front, right, up;
    right.yaw = 20;
    up.pitch = 20;
    QVERIFY(std::abs(noseFromEyes(front).x) < 1e-6);
    QVERIFY(noseFromEyes(right).x > 5);
    QVERIFY(noseFromEyes(up).y < noseFromEyes(front).y - 5);

    QVERIFY(Estimate(Project(right), right).yaw > 19);
    QVERIFY(Estimate(Project(up), up).pitch > 19);
}

void TestHeadPose::mirroredPictureFlipsYaw()
{
    Shot shot;
    shot.sourceWidth = 1920;
    shot.sourceHeight = 1080;
    shot.yaw = 35;
    shot.pitch = -12;
    shot.roll = 8;
    shot.x = 120;
    const std::vector<Point2> points = Project(shot);

    // In the mirrored picture the landmark model names the points by their side in the picture.
    const std::array<std::pair<int, int>, 4> sides{{{36, 45}, {39, 42}, {31, 35}, {17, 26}}};
    std::vector<Point2> mirrored = points;
    for (Point2& p : mirrored)
        p.x = shot.frameWidth - 1 - p.x;
    for (const auto& [a, b] : sides)
        std::swap(mirrored[a], mirrored[b]);

    const facekit::HeadPose pose = Estimate(points, shot);
    const facekit::HeadPose flipped = Estimate(mirrored, shot);
    QVERIFY(pose.valid && flipped.valid);
    QVERIFY(std::abs(flipped.yaw + pose.yaw) < 0.01);
    QVERIFY(std::abs(flipped.pitch - pose.pitch) < 0.01);
    QVERIFY(std::abs(flipped.roll + pose.roll) < 0.01);
}

void TestHeadPose::squashIsTakenIntoAccount()
{
    // The same landmarks read as an unsquashed 640 x 480 picture give another pose.
    Shot shot;
    shot.sourceWidth = 1920;
    shot.sourceHeight = 1080;
    shot.yaw = 30;
    shot.pitch = 20;
    const std::vector<Point2> points = Project(shot);
    const facekit::HeadPose right = Estimate(points, shot);
    const facekit::HeadPose unaware = facekit::EstimateHeadPose(points, 640, 480);
    QVERIFY(right.valid && unaware.valid);
    QVERIFY(std::abs(right.yaw - 30) <= 1.0);
    QVERIFY(std::abs(unaware.yaw - 30) > 3.0 || std::abs(unaware.pitch - 20) > 3.0);
}

void TestHeadPose::unusableLandmarks()
{
    const std::vector<Point2> few(67, Point2{100, 100});
    QVERIFY(!facekit::EstimateHeadPose(few, 640, 480).valid);
    const std::vector<Point2> allOnOnePoint(68, Point2{100, 100});
    QVERIFY(!facekit::EstimateHeadPose(allOnOnePoint, 640, 480).valid);
    Shot shot;
    QVERIFY(!facekit::EstimateHeadPose(Project(shot), 0, 480).valid);
}

QTEST_GUILESS_MAIN(TestHeadPose)
#include "tst_head_pose.moc"
