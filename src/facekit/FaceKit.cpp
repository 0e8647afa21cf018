#include "facekit/FaceKit.h"

#include "facekit/HeadPose.h"

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
#include <vector>

namespace facekit {

namespace {

// Width in pixels of the smallest face the HOG detector finds without enlarging the picture.
constexpr double kDetectorFaceWidth = 80.0;

// The models, loaded once per process. The landmark model is only read after loading; the detector keeps
// scratch space while it runs, so every face part works on its own copy of it.
struct Models {
    dlib::frontal_face_detector detector;
    dlib::shape_predictor landmarks;
};

class ModelCache {
public:
    static ModelCache& Instance()
    {
        static ModelCache cache;
        return cache;
    }

    // The future models of `path` (null when the file cannot be read as a model). The first call for a path
    // registers its load, which RunPending then does outside the lock; later calls share the same future.
    std::shared_future<std::shared_ptr<const Models>> Start(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_loads.find(path);
        if (it != m_loads.end())
            return it->second;
        std::promise<std::shared_ptr<const Models>> promise;
        auto future = promise.get_future().share();
        m_loads.emplace(path, future);
        m_pending.emplace_back(path, std::move(promise));
        return future;
    }

    // Runs the loads that Start registered and nobody has run yet.
    void RunPending()
    {
        for (;;) {
            std::pair<std::string, std::promise<std::shared_ptr<const Models>>> job;
            {
                std::lock_guard lock(m_mutex);
                if (m_pending.empty())
                    return;
                job = std::move(m_pending.back());
                m_pending.pop_back();
            }
            std::shared_ptr<const Models> models;
            {
                std::lock_guard lock(m_mutex);
                ++m_reads[job.first];
            }
            try {
                auto loaded = std::make_shared<Models>();
                loaded->detector = dlib::get_frontal_face_detector();
                dlib::deserialize(job.first) >> loaded->landmarks;
                if (loaded->landmarks.num_parts() == static_cast<unsigned long>(kModelLandmarks))
                    models = std::move(loaded);
            } catch (const std::exception&) {
                models.reset();
            }
            job.second.set_value(std::move(models));
        }
    }

    int Reads(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_reads.find(path);
        return it == m_reads.end() ? 0 : it->second;
    }

    // Whether the models of `path` are loaded and usable.
    bool Ready(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_loads.find(path);
        return it != m_loads.end() && it->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready
               && it->second.get() != nullptr;
    }

    // Forgets a failed load, so a repaired file is read again next time.
    void ForgetFailed(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_loads.find(path);
        if (it != m_loads.end() && it->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready
            && !it->second.get())
            m_loads.erase(it);
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::shared_future<std::shared_ptr<const Models>>> m_loads;
    std::vector<std::pair<std::string, std::promise<std::shared_ptr<const Models>>>> m_pending;
    std::map<std::string, int> m_reads;
};

std::shared_ptr<const Models> GetModels(const std::string& path)
{
    ModelCache& cache = ModelCache::Instance();
    auto future = cache.Start(path);
    cache.RunPending();
    auto models = future.get();
    if (!models)
        cache.ForgetFailed(path);
    return models;
}

// How much wider and higher a frame pixel is than a source pixel, relative to the finer axis: a 1920 x 1080
// picture squashed to 640 x 480 has x 4/3, y 1. Resampling by these factors restores the face's shape.
struct Aspect {
    double x = 1.0;
    double y = 1.0;
};

Aspect AspectOf(const Image& image)
{
    if (image.sourceWidth <= 0 || image.sourceHeight <= 0)
        return {};
    const double x = static_cast<double>(image.sourceWidth) / image.width;
    const double y = static_cast<double>(image.sourceHeight) / image.height;
    const double finer = std::min(x, y);
    return {x / finer, y / finer};
}

// Frame pixels x1 .. x2, y1 .. y2 resampled by kx across and ky down.
struct View {
    cv::Mat pixels;
    double kx = 1.0;
    double ky = 1.0;
};

View MakeView(const Image& image, int x1, int y1, int x2, int y2, double kx, double ky, cv::Mat& storage)
{
    const cv::Mat frame(image.height, image.width, CV_8UC1, const_cast<uint8_t*>(image.pixels));
    const cv::Mat area = frame(cv::Rect(x1, y1, x2 - x1 + 1, y2 - y1 + 1));
    View view;
    if (kx == 1.0 && ky == 1.0) {
        view.pixels = area;
        return view;
    }
    const int width = std::max(1, static_cast<int>(std::lround(area.cols * kx)));
    const int height = std::max(1, static_cast<int>(std::lround(area.rows * ky)));
    cv::resize(area, storage, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    view.pixels = storage;
    view.kx = static_cast<double>(width) / area.cols;
    view.ky = static_cast<double>(height) / area.rows;
    return view;
}

bool Readable(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

// The input and the faces of a face part's last detection.
class LastDetection {
public:
    bool Matches(const Image& image, const Box* region) const
    {
        if (!m_valid || image.width != m_width || image.height != m_height || image.sourceWidth != m_sourceWidth
            || image.sourceHeight != m_sourceHeight || (region != nullptr) != m_hasRegion)
            return false;
        if (region
            && (region->left != m_region.left || region->top != m_region.top || region->right != m_region.right
                || region->bottom != m_region.bottom))
            return false;
        return std::equal(m_pixels.begin(), m_pixels.end(), image.pixels);
    }

    void Keep(const Image& image, const Box* region, const FaceResult& result)
    {
        m_width = image.width;
        m_height = image.height;
        m_sourceWidth = image.sourceWidth;
        m_sourceHeight = image.sourceHeight;
        m_hasRegion = region != nullptr;
        m_region = region ? *region : Box{};
        m_pixels.assign(image.pixels, image.pixels + static_cast<size_t>(image.width) * image.height);
        count = std::clamp<int32_t>(result.count, 0, kMaxFaces);
        std::copy_n(result.faces, count, faces.begin());
        m_valid = true;
    }

    int32_t count = 0;
    std::array<FaceRecord, kMaxFaces> faces{};

private:
    bool m_valid = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_sourceWidth = 0;
    int32_t m_sourceHeight = 0;
    bool m_hasRegion = false;
    Box m_region;
    std::vector<uint8_t> m_pixels;
};

class DlibFacePart final : public FacePart {
public:
    int Load(const std::string& folder) override
    {
        m_modelPath = ModelPath(folder);
        return Readable(m_modelPath) ? 0 : -1;
    }

    int Init(const FaceConfig& config) override
    {
        m_config = config;
        m_models = GetModels(m_modelPath);
        if (!m_models)
            return -2;
        m_detector = m_models->detector;
        return 0;
    }

    int DetectFace(const Image& image, const Box* region, FaceResult& result) override
    {
        if (!m_models || !image.pixels || image.width <= 0 || image.height <= 0)
            return -1;
        // The detector gives the same faces for the same pixels: a frame analysed again (camera-position
        // detection runs five passes over one frame) takes the faces of the last detection.
        if (m_last.Matches(image, region)) {
            result.count = m_last.count;
            std::copy_n(m_last.faces.begin(), m_last.count, result.faces);
            return 0;
        }
        const int found = Detect(image, region, result);
        m_last.Keep(image, region, result);
        return found;
    }

    int DetectParts(const Image& image, FaceRecord& face) override
    {
        m_pointsOf = nullptr;
        const Box& box = face.box;
        if (!m_models || !image.pixels || box.left < 0 || box.top < 0 || box.right < box.left || box.bottom < box.top
            || box.right >= image.width || box.bottom >= image.height)
            return -1;

        // The face with a margin of half its size, in square source pixels.
        const int marginX = (box.right - box.left + 1) / 2;
        const int marginY = (box.bottom - box.top + 1) / 2;
        const int x1 = std::max(box.left - marginX, 0);
        const int y1 = std::max(box.top - marginY, 0);
        const int x2 = std::min(box.right + marginX, image.width - 1);
        const int y2 = std::min(box.bottom + marginY, image.height - 1);
        const Aspect aspect = AspectOf(image);
        const View view = MakeView(image, x1, y1, x2, y2, aspect.x, aspect.y, m_view);

        const dlib::rectangle rect(std::lround((box.left - x1) * view.kx), std::lround((box.top - y1) * view.ky),
                                   std::lround((box.right + 1 - x1) * view.kx) - 1,
                                   std::lround((box.bottom + 1 - y1) * view.ky) - 1);
        const dlib::full_object_detection shape = m_models->landmarks(dlib::cv_image<unsigned char>(view.pixels), rect);
        if (shape.num_parts() < static_cast<unsigned long>(kModelLandmarks))
            return -1;
        for (int i = 0; i < kLandmarkCount; ++i) {
            if (i < kModelLandmarks) {
                // View pixel centres back to frame pixel coordinates.
                const Point2 p{x1 + (shape.part(i).x() + 0.5) / view.kx - 0.5,
                               y1 + (shape.part(i).y() + 0.5) / view.ky - 0.5};
                m_points[i] = p;
                face.landmarks[i][0] = static_cast<int32_t>(std::lround(p.x));
                face.landmarks[i][1] = static_cast<int32_t>(std::lround(p.y));
            } else {
                face.landmarks[i][0] = kNoPoint;
                face.landmarks[i][1] = kNoPoint;
            }
        }
        m_pointsOf = &face;
        return 0;
    }

    int EstimateFaceDirection(const Image& image, int, int64_t, FaceRecord& face) override
    {
        face.yaw = face.pitch = face.roll = kNoAngle;
        // The unrounded landmarks when they belong to this face, else the record's.
        std::array<Point2, kModelLandmarks> points = m_points;
        if (m_pointsOf != &face) {
            for (int i = 0; i < kModelLandmarks; ++i) {
                if (face.landmarks[i][0] == kNoPoint && face.landmarks[i][1] == kNoPoint)
                    return -1;
                points[i] = {static_cast<double>(face.landmarks[i][0]), static_cast<double>(face.landmarks[i][1])};
            }
        }
        const HeadPose pose =
            EstimateHeadPose(points, image.width, image.height, image.sourceWidth, image.sourceHeight);
        if (!pose.valid)
            return -1;
        face.yaw = static_cast<int32_t>(std::lround(pose.yaw));
        face.pitch = static_cast<int32_t>(std::lround(pose.pitch));
        face.roll = static_cast<int32_t>(std::lround(pose.roll));
        return 0;
    }

    // No open counterparts: the record keeps its empty values.
    int EstimateGaze(const Image&, FaceRecord&) override { return 0; }
    int EstimateAgeGender(const Image&, FaceRecord&) override { return 0; }
    int ExtractFeature(const Image&, FaceRecord&) override { return 0; }

private:
    // Runs the detector over the frame, within `region` when it is given.
    int Detect(const Image& image, const Box* region, FaceResult& result)
    {
        result.count = 0;

        int x1 = 0, y1 = 0, x2 = image.width - 1, y2 = image.height - 1;
        if (region) {
            x1 = std::max(region->left, 0);
            y1 = std::max(region->top, 0);
            x2 = std::min(region->right, image.width - 1);
            y2 = std::min(region->bottom, image.height - 1);
        }
        if (x2 < x1 || y2 < y1)
            return 0;

        // The detector's smallest face is 80 pixels wide: enlarge the view so that minFaceWidth reaches it.
        const Aspect aspect = AspectOf(image);
        double zoom = 1.0;
        if (m_config.minFaceWidth > 0 && m_config.minFaceWidth * aspect.x < kDetectorFaceWidth)
            zoom = kDetectorFaceWidth / (m_config.minFaceWidth * aspect.x);
        const View view = MakeView(image, x1, y1, x2, y2, aspect.x * zoom, aspect.y * zoom, m_view);

        std::vector<dlib::rect_detection> found;
        m_detector(dlib::cv_image<unsigned char>(view.pixels), found);
        std::stable_sort(found.begin(), found.end(), [](const dlib::rect_detection& a, const dlib::rect_detection& b) {
            return a.detection_confidence > b.detection_confidence;
        });

        const int room = std::clamp(m_config.maxFaceNum, 0, kMaxFaces);
        for (const dlib::rect_detection& d : found) {
            if (result.count >= room)
                break;
            Box box;
            box.left = std::clamp(x1 + static_cast<int32_t>(std::lround(d.rect.left() / view.kx)), 0, image.width - 1);
            box.top = std::clamp(y1 + static_cast<int32_t>(std::lround(d.rect.top() / view.ky)), 0, image.height - 1);
            box.right = std::clamp(x1 + static_cast<int32_t>(std::lround((d.rect.right() + 1) / view.kx)) - 1, 0,
                                   image.width - 1);
            box.bottom = std::clamp(y1 + static_cast<int32_t>(std::lround((d.rect.bottom() + 1) / view.ky)) - 1, 0,
                                    image.height - 1);
            if (box.right - box.left + 1 < m_config.minFaceWidth)
                continue;
            FaceRecord& face = result.faces[result.count++];
            face = FaceRecord{};
            face.box = box;
            face.confidence = d.detection_confidence;
        }
        return 0;
    }

    std::string m_modelPath;
    FaceConfig m_config;
    std::shared_ptr<const Models> m_models;
    dlib::frontal_face_detector m_detector;
    cv::Mat m_view;                                  // pixels of the last view
    std::array<Point2, kModelLandmarks> m_points{};  // unrounded landmarks of the last DetectParts
    const FaceRecord* m_pointsOf = nullptr;          // the record they belong to
    LastDetection m_last;
};

class NullDriverStatePart final : public DriverStatePart {
public:
    int Load(const std::string&) override { return 0; }
    int Init(int32_t, int32_t) override { return 0; }
    int GetCategoryNum(int32_t& number) override
    {
        number = kCategories;
        return 0;
    }
    int Recognize(const Image&, const Box&, CategoryScore* scores, int room) override
    {
        const int n = std::min(room, kCategories);
        for (int i = 0; i < n; ++i)
            scores[i] = {i, 0.0f};
        return n;
    }

private:
    static constexpr int kCategories = 3;
};

}  // namespace

std::unique_ptr<FacePart> MakeFacePart() { return std::make_unique<DlibFacePart>(); }

std::unique_ptr<DriverStatePart> MakeDriverStatePart() { return std::make_unique<NullDriverStatePart>(); }

std::string ModelPath(const std::string& folder)
{
    return (folder.empty() ? std::string(".") : folder) + "/" + kLandmarkModelFile;
}

bool LoadFaceModel(const std::string& folder) { return GetModels(ModelPath(folder)) != nullptr; }

bool FaceModelReady(const std::string& folder) { return ModelCache::Instance().Ready(ModelPath(folder)); }

int FaceModelReads(const std::string& folder) { return ModelCache::Instance().Reads(ModelPath(folder)); }

}  // namespace facekit
