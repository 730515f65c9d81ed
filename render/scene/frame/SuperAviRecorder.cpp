/*
 * Keeps the most recently constructed recorder in the scene context's slot until it is released.
 */
#include "render/scene/frame/SuperAviRecorder.h"

#include "render/scene/RenderSceneContext.h"

XAL_IMPLEMENT_CLASS(TSuperAviRecorder)

TSuperAviRecorder::TSuperAviRecorder() { RenderScene().AviRecorder = this; }

void TSuperAviRecorder::ReleaseResources() {
    // A newer recorder may hold the slot and must keep it.
    if (RenderScene().AviRecorder == this) RenderScene().AviRecorder = nullptr;
    inherited::ReleaseResources();
}

TSuperAviRecorder* CurrentAviRecorder() { return RenderScene().AviRecorder; }
