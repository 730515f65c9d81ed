#include "game/modules/XalCluster_Loading.h"

#include "app/modules/ModuleSteps.h"
#include "app/tasks/TaskControlerKardun.h"
#include "foundation/services/XalLogger.h"
#include "game/modules/XalCluster_LoadQDL.h"
#include "qdl/db/QDLDatabase.h"
#include "ui/frames/IFControl.h"
#include "ui/frames/InterfaceScene.h"

XAL_IMPLEMENT_CLASS(TXalCluster_Loading)

namespace {
// The module's own frame as the modal root (the modal pile is left alone).
void ShowLoadingFrame(TXalCluster& module) {
    TXalGraphicScene_Interface2D* scene = InterfaceScene();
    TQDLDatabase* db = TQDLDatabase::Global();
    const std::string name =
        std::string(TXalCluster_Loading::kNamespace) + "/" + static_cast<TXalCluster_Loading&>(module).GetFrameName();
    auto* frame = db ? dynamic_cast<TIFNewFrame*>(db->FindObject(name)) : nullptr;
    if (!scene || !frame) return;
    scene->CloseModalControl();
    scene->OpenModal(frame);
    // Shown alone when its frame says so: after a match, the arena still loaded would show
    // through the loading text. The next frame opened sets the scene's clearing again.
    scene->ClearRenderSurface = frame->ClearRenderSurface;
    scene->ClearZBuffer = frame->ClearZBuffer;
    SendDebugMessage("Loading screen : " + name + " shown");
}

const TModuleStep kSteps[] = {
    {"show the loading frame as the interface scene's modal frame", 10, &ShowLoadingFrame},
    {"TCalqueIMContainer.DrawFrame, one frame at once", 5, nullptr},
    {"TXalD3DDeviceEncapsulor.Present", 4, nullptr},
    {"close the interface scene's modal control", 10, nullptr},
};
const TModuleStepRegistrar kRegistrar{"TXalCluster_Loading", kSteps};
}  // namespace

void TXalCluster_Loading::Initialise() {
    inherited::Initialise();
    if (TTaskControlerKardun* c = TTaskControlerKardun::Global()) c->SetRenderingSuspended(false);
    const std::string name = std::string(kNamespace) + "/" + FFrameName;
    TQDLDatabase* db = TQDLDatabase::Global();
    TSuperXalObject* frame = db ? db->FindObject(name) : nullptr;
    if (!frame && db) {
        // Loaded on demand, once for both loading modules: they stay while this one lives.
        LoadQDLMasks({{kNamespace, {kMask}}}, &FLoaded);
        frame = db->FindObject(name);
    }
    if (!frame) SendDebugMessage("Loading screen : no frame " + name);
    RunModuleSteps(*this, kSteps);
}

void TXalCluster_Loading::ReleaseResources() {
    if (!FLoaded.empty()) {
        ReleaseQDLObjects(FLoaded);
        ForgetQDLNamespace(kNamespace);
    }
    inherited::ReleaseResources();
}
