// The entry of the face-analysis module (see FaceKitModule.h).
#include "modules/FaceKitModule.h"

extern "C" Q_DECL_EXPORT const FaceKitOperations* VarnelFaceKitOperations()
{
    static const FaceKitOperations operations{&DetectCameraPosition, &facekit::PreloadFaceModel,
                                              &facekit::FaceModelLoading};
    return &operations;
}
