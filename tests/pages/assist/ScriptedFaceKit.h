#pragma once
// A face-analysis module for the head-area dialog's tests, built beside them as libvarnel_facekit.so: the
// module's interface over the real detection, whose face part follows a script (facekit/FakeFaceKit.h). A test
// hands the script to the module's root object through this interface of its own.

#include "facekit/FakeFaceKit.h"

#include <QtPlugin>

#include <memory>

class IScriptedFaceKit {
public:
    virtual ~IScriptedFaceKit() = default;
    // The script of the face part of every detection from now on.
    virtual void SetScript(std::shared_ptr<FakeFaceScript> script) = 0;
};

#define VARNEL_SCRIPTED_FACEKIT_IID "varnel.config.test.ScriptedFaceKit/1"
Q_DECLARE_INTERFACE(IScriptedFaceKit, VARNEL_SCRIPTED_FACEKIT_IID)
