#pragma once
// The face-analysis layer under the driver monitor: a face part (detection, facial parts, face direction and
// the optional analyses) and a driver-state part (a score per category). The engine talks to them only
// through the two interfaces below, so tests can stand in a scripted kit.
//
// The real face part works over dlib (HOG face detector, 68-point landmark model) and OpenCV (solvePnP against
// a generic 3-D face). Its model file takes the place of the kit's dictionaries; it is read once per process
// and shared by every engine. The driver-state part has no open counterpart: it initialises, reports three
// categories and scores every one 0.

#include <cstdint>
#include <memory>
#include <string>

namespace facekit {

constexpr int kMaxFaces = 8;         // faces one detection can report
constexpr int kLandmarkCount = 83;   // landmark slots of a face record
constexpr int kModelLandmarks = 68;  // slots the landmark model fills; the rest stay kNoPoint
constexpr int32_t kNoPoint = -1;     // landmark slot without a point
constexpr int32_t kNoAngle = -999;   // an angle the kit cannot estimate (any value below -360)

// Name of the landmark model inside the model folder (modules/FaceKitModule.h names its folder and package).
inline constexpr const char* kLandmarkModelFile = "shape_predictor_68_face_landmarks.dat";

// Inclusive pixel box; -1 in a coordinate means no box.
struct Box {
    int32_t left = -1;
    int32_t top = -1;
    int32_t right = -1;
    int32_t bottom = -1;
};

// An 8-bit grey frame, rows of `width` bytes one after another. The source size is the size of the picture
// the frame was scaled from (0: the frame itself); the face direction uses it to undo a squash.
struct Image {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
};

// What the kit knows about one face.
struct FaceRecord {
    Box box;
    double confidence = 0.0;
    int32_t landmarks[kLandmarkCount][2] = {};  // x, y in frame pixels
    int32_t yaw = kNoAngle;                     // whole degrees, see HeadPose.h for the signs
    int32_t pitch = kNoAngle;
    int32_t roll = kNoAngle;
    int32_t gazeYaw = kNoAngle;
    int32_t gazePitch = kNoAngle;
    int32_t age = 0;
    int32_t gender = 0;
    float drowsiness[3] = {};  // inputs of the drowsiness alarm
    int32_t faceState[3] = {};
    int32_t faceStateRaw[2] = {};  // 0 .. 20000, reported in percent
    int32_t faceStateExtra[4] = {};
};

struct FaceResult {
    int32_t count = 0;
    FaceRecord faces[kMaxFaces];
};

struct FaceConfig {
    int32_t srcMaxWidth = 0;
    int32_t srcMaxHeight = 0;
    int32_t option = 0;
    int32_t minFaceWidth = 0;  // narrower faces are not reported
    int32_t maxFaceNum = 0;    // most faces reported (at most kMaxFaces)
};

struct CategoryScore {
    int32_t category = 0;
    float score = 0.0f;  // 0 .. 1
};

// The face part. Negative return codes are failures.
class FacePart {
public:
    virtual ~FacePart() = default;
    // Checks that the model files exist in `folder` and can be read; non-zero when one cannot.
    virtual int Load(const std::string& folder) = 0;
    // Makes the part ready (loads the models when no engine has yet).
    virtual int Init(const FaceConfig& config) = 0;
    // Finds faces, within `region` (inclusive x1, y1, x2, y2) when it is given, best first.
    virtual int DetectFace(const Image& image, const Box* region, FaceResult& result) = 0;
    virtual int DetectParts(const Image& image, FaceRecord& face) = 0;
    virtual int EstimateFaceDirection(const Image& image, int options, int64_t elapsedMs, FaceRecord& face) = 0;
    virtual int EstimateGaze(const Image& image, FaceRecord& face) = 0;
    virtual int EstimateAgeGender(const Image& image, FaceRecord& face) = 0;
    virtual int ExtractFeature(const Image& image, FaceRecord& face) = 0;
};

// The driver-state part. Negative return codes are failures.
class DriverStatePart {
public:
    virtual ~DriverStatePart() = default;
    virtual int Load(const std::string& folder) = 0;
    virtual int Init(int32_t srcMaxWidth, int32_t srcMaxHeight) = 0;
    virtual int GetCategoryNum(int32_t& number) = 0;
    // Scores the face inside `box`; writes at most `room` entries and returns how many it wrote.
    virtual int Recognize(const Image& image, const Box& box, CategoryScore* scores, int room) = 0;
};

// The parts the engine uses unless it is given others.
std::unique_ptr<FacePart> MakeFacePart();
std::unique_ptr<DriverStatePart> MakeDriverStatePart();

// The landmark model's file in `folder` (empty: the current folder).
std::string ModelPath(const std::string& folder);

// Loads the landmark model of `folder` once per process and keeps it; later calls return at once. Returns
// false when the file cannot be read as a model. Safe from several threads.
bool LoadFaceModel(const std::string& folder);
// Whether the landmark model of `folder` has been loaded; never waits.
bool FaceModelReady(const std::string& folder);
// How many times this process has read the model file of `folder`.
int FaceModelReads(const std::string& folder);

}  // namespace facekit
