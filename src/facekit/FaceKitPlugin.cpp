// The face-analysis module's root object: what the head-area dialog gets from the module.
#include "facekit/CameraPosition.h"
#include "facekit/FaceKit.h"

#include <QFile>
#include <QObject>

// Qt plugin root object; both calls forward to free functions, so models loaded here share the
// process-wide model cache.
class CFaceKitModule : public QObject, public IFaceKit {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VARNEL_FACEKIT_IID)
    Q_INTERFACES(IFaceKit)
public:
    bool LoadFaceModel(const QString& modelFolder) override
    {
        // encodeName gives the folder in the file system's 8-bit encoding, the form the model path
        // needs for opening the file.
        return facekit::LoadFaceModel(QFile::encodeName(modelFolder).toStdString());
    }

    CameraPositionOutcome DetectCameraPosition(const QString& picturePath, const HeadAreaPercent& headArea,
                                               const CameraPositionOptions& options) override
    {
        // The leading :: picks the global function; without it this member would call itself.
        return ::DetectCameraPosition(picturePath, headArea, options);
    }
};

#include "FaceKitPlugin.moc"
