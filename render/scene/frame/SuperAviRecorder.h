#pragma once
// The base of the video recorder: the frame hands it every frame it drew.

#include "render/core/DirectXGraphicDependantObject.h"

class TSuperAviRecorder : public TDirectXGraphicDependantObject {
    XAL_CLASS(TSuperAviRecorder, TDirectXGraphicDependantObject)
public:
    // Becomes the current recorder.
    TSuperAviRecorder();
    void ReleaseResources() override;
    virtual void RecordFrame() {}
};

// The current recorder (nil when none).
TSuperAviRecorder* CurrentAviRecorder();
