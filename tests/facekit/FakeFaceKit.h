/*
 * Two scripted parts that implement the facekit interfaces by copying each argument the engine
 * passes into a shared script and answering with the codes and records stored there. The test
 * keeps its own shared_ptr to each script and hands the fake a copy, so both see one object. It
 * sets the reporting fields before driving the engine and reads the recorded fields afterwards.
 * The face fake counts its DetectFace calls, so a single script can answer successive detections
 * differently. FakeFace builds a default record with a box and zero yaw, pitch and roll.
 */
#pragma once
// Scripted stand-ins for the face part and the driver-state part, so the engine's own rules can be tested
// without the face model. The script is shared with the test, which sets what the parts report and reads
// what they were asked.

#include "facekit/FaceKit.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The fields down to facesOnCall are set by the test and read by FakeFacePart; the fields after
// them are written by FakeFacePart and read by the test.
struct FakeFaceScript {
    int loadCode = 0;
    int initCode = 0;
    int detectCode = 0;
    std::vector<facekit::FaceRecord> faces;  // reported in this order
    std::optional<int32_t> reportedCount;    // a count that disagrees with `faces`
    // Indexed by call number from zero; for example {0, 0, 0, 0, 1} with one scripted face reports
    // none on the first four calls and one on the fifth, and calls past the end of the vector
    // report all faces.
    std::vector<int> facesOnCall;            // faces reported by each DetectFace call (default: all)

    // What the engine asked.
    std::string loadedFolder;
    facekit::FaceConfig config;
    int detectCalls = 0;
    bool regionGiven = false;
    facekit::Box region;
    facekit::Image image;
    std::vector<std::string> analyses;
    // Stays -1 until EstimateFaceDirection has been called.
    int64_t elapsedMs = -1;
};

class FakeFacePart final : public facekit::FacePart {
public:
    explicit FakeFacePart(std::shared_ptr<FakeFaceScript> script) : m_script(std::move(script)) {}

    int Load(const std::string& folder) override
    {
        m_script->loadedFolder = folder;
        return m_script->loadCode;
    }
    int Init(const facekit::FaceConfig& config) override
    {
        m_script->config = config;
        return m_script->initCode;
    }
    int DetectFace(const facekit::Image& image, const facekit::Box* region, facekit::FaceResult& result) override
    {
        FakeFaceScript& s = *m_script;
        // Counted before anything else, so a failing call is counted too and detectCalls - 1 is
        // the zero-based index of this call.
        ++s.detectCalls;
        s.image = image;
        s.regionGiven = region != nullptr;
        if (region)
            s.region = *region;
        // A negative code returns before result is touched, so the caller's FaceResult keeps its
        // contents; image and region have still been recorded.
        if (s.detectCode < 0)
            return s.detectCode;
        // Capped at kMaxFaces so result.faces is never written past its end, however many faces
        // the script holds.
        int n = std::min<int>(static_cast<int>(s.faces.size()), facekit::kMaxFaces);
        if (static_cast<size_t>(s.detectCalls - 1) < s.facesOnCall.size())
            n = std::min(n, s.facesOnCall[static_cast<size_t>(s.detectCalls - 1)]);
        for (int i = 0; i < n; ++i)
            result.faces[i] = s.faces[static_cast<size_t>(i)];
        // With reportedCount set, the count can exceed the records written; for example 40 while
        // at most kMaxFaces records exist, which lets a test check how the engine copes.
        result.count = s.reportedCount.value_or(n);
        return s.detectCode;
    }
    int DetectParts(const facekit::Image&, facekit::FaceRecord& face) override { return Note("parts", face); }
    int EstimateFaceDirection(const facekit::Image&, int options, int64_t elapsedMs,
                              facekit::FaceRecord& face) override
    {
        m_script->elapsedMs = elapsedMs;
        // Calls with options other than 0x1F get a different label, so a test comparing the
        // analyses list sees when the engine passes other options.
        return Note(options == 0x1F ? "direction" : "direction with other options", face);
    }
    int EstimateGaze(const facekit::Image&, facekit::FaceRecord& face) override { return Note("gaze", face); }
    int EstimateAgeGender(const facekit::Image&, facekit::FaceRecord& face) override { return Note("age", face); }
    int ExtractFeature(const facekit::Image&, facekit::FaceRecord& face) override { return Note("feature", face); }

private:
    int Note(const char* what, const facekit::FaceRecord& face)
    {
        // Each entry names the analysis and the left edge of the face it ran on, for example
        // "parts@300", so a test can tell which face was analysed.
        m_script->analyses.push_back(std::string(what) + "@" + std::to_string(face.box.left));
        return 0;
    }
    std::shared_ptr<FakeFaceScript> m_script;
};

struct FakeStateScript {
    int loadCode = 0;
    int initCode = 0;
    // The count GetCategoryNum reports; the engine's start-up prints it and, as the scores tests
    // show, passes it to Recognize as the room.
    int32_t categories = 3;
    int recognizeCode = 0;                         // negative: failure
    std::vector<facekit::CategoryScore> entries;   // written up to the room given
    std::optional<int> claimedCount;               // what Recognize returns instead of the entries written

    facekit::Box box;
    // Stays -1 until Recognize has been called.
    int room = -1;
};

class FakeDriverStatePart final : public facekit::DriverStatePart {
public:
    explicit FakeDriverStatePart(std::shared_ptr<FakeStateScript> script) : m_script(std::move(script)) {}

    int Load(const std::string&) override { return m_script->loadCode; }
    int Init(int32_t, int32_t) override { return m_script->initCode; }
    int GetCategoryNum(int32_t& number) override
    {
        number = m_script->categories;
        return 0;
    }
    int Recognize(const facekit::Image&, const facekit::Box& box, facekit::CategoryScore* scores, int room) override
    {
        FakeStateScript& s = *m_script;
        s.box = box;
        s.room = room;
        if (s.recognizeCode < 0)
            return s.recognizeCode;
        // Writes no more than room entries, whatever the script holds; with room 1, three entries
        // and claimedCount 3, one entry is written and 3 is returned.
        const int n = std::min<int>(room, static_cast<int>(s.entries.size()));
        for (int i = 0; i < n; ++i)
            scores[i] = s.entries[static_cast<size_t>(i)];
        return s.claimedCount.value_or(n);
    }

private:
    std::shared_ptr<FakeStateScript> m_script;
};

// Every other field of the record keeps its default value.
inline facekit::FaceRecord FakeFace(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    facekit::FaceRecord face;
    face.box = {left, top, right, bottom};
    face.yaw = 0;
    face.pitch = 0;
    face.roll = 0;
    return face;
}
