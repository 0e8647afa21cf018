// The scripted face-analysis module (ScriptedFaceKit.h).
#include "ScriptedFaceKit.h"

#include "facekit/CameraPosition.h"

#include <QObject>

// Implements both IFaceKit and the test's IScriptedFaceKit, so the tool loads it as its
// face-analysis module while a test casts the same root instance to hand it a script.
class CScriptedFaceKit : public QObject, public IFaceKit, public IScriptedFaceKit {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VARNEL_FACEKIT_IID)
    Q_INTERFACES(IFaceKit IScriptedFaceKit)
public:
    void SetScript(std::shared_ptr<FakeFaceScript> script) override { m_script = std::move(script); }

    // The scripted face part needs no face model.
    bool LoadFaceModel(const QString&) override { return true; }

    CameraPositionOutcome DetectCameraPosition(const QString& picturePath, const HeadAreaPercent& headArea,
                                               const CameraPositionOptions& options) override
    {
        // A new engine for each call, whose face part reads the script held now, so faces changed
        // between detections count at the next one; the last callback ignores its text.
        DriverMonitor engine(std::make_unique<FakeFacePart>(m_script), nullptr, nullptr, [](std::string_view) {});
        return ::DetectCameraPosition(engine, picturePath, headArea, options);
    }

private:
    // Starts with an empty script, so a detection before SetScript still has one.
    std::shared_ptr<FakeFaceScript> m_script = std::make_shared<FakeFaceScript>();
};

#include "ScriptedFaceKit.moc"
