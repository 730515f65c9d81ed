/*
 * Draws the frame: the scene list, the reflection scene, the main scene and the interface scenes,
 * then screenshots and video recording, and last a check of the device. A container enters itself
 * as the current one when constructed and installs the hook through which the main loop reaches
 * DrawFrame. Scenes are borrowed pointers that the container never frees, so a scene must leave
 * through RemoveScene before it is destroyed.
 */
#include "render/scene/frame/CalqueIMContainer.h"

#include <algorithm>

#include "app/graphics/XalDirectXResolution.h"
#include "app/tasks/TaskControlerKardun.h"
#include "app/tasks/TimeInfoStatistique.h"
#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalProfile.h"
#include "platform/Application.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLDatabase.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/frame/SuperAviRecorder.h"
#include "render/scene/frame/XalGraphicScene.h"

XAL_IMPLEMENT_CLASS(TCalqueIMContainerCommon)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCalqueIMContainer)
void TCalqueIMContainer::BindProperties(TPropertyBinder<TCalqueIMContainer>& b) {
    b.readonly("TimeInfoStatistique", &TCalqueIMContainer::GetTimeInfoStatistique);
}

// ---- common base ----

TCalqueIMContainerCommon::TCalqueIMContainerCommon() { RenderScene().LayerContainer = this; }

void TCalqueIMContainerCommon::AfterConstruction() {
    inherited::AfterConstruction();
    InitHook();
}

void TCalqueIMContainerCommon::ReleaseResources() {
    // A container made later may have taken the slot, and it must not be thrown out by the end of
    // an older one.
    if (RenderScene().LayerContainer == this) RenderScene().LayerContainer = nullptr;
    inherited::ReleaseResources();
}

TCalqueIMContainerCommon* CurrentCalqueIMContainer() { return RenderScene().LayerContainer; }

// ---- the container ----

TCalqueIMContainer::TCalqueIMContainer() {
    FProfile = XalNew<TXalProfile>("CalqueIMContainer");
    FTimeInfo = XalNew<TTimeInfoStatistique>("ms", "ms", 10, 0.0f, 25.0f, 0.001f);
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject(kDatabaseName, this);
    // Looks up the current container on each call instead of capturing this one, so the hook
    // follows a replacement and does nothing when the slot is empty.
    StepHooks().DrawFrame = [] {
        if (TCalqueIMContainerCommon* c = CurrentCalqueIMContainer()) c->DrawFrame();
    };
}

void TCalqueIMContainer::ReleaseResources() {
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->ForgetObject(this);
    // The main loop draws nothing once the last container is gone.
    if (CurrentCalqueIMContainer() == this) StepHooks().DrawFrame = nullptr;
    FScenes.clear();
    FInterfaceScenes.clear();
    FMainScene = FReflectionScene = nullptr;
    XalFreeAndNil(FTimeInfo);
    XalFreeAndNil(FProfile);
    // Comes last because the base empties the container slot, which the test for clearing the hook
    // still needs.
    inherited::ReleaseResources();
}

// A null is ignored, but duplicates are not filtered: a scene added twice is drawn twice per
// frame.
void TCalqueIMContainer::AddScene(TXalGraphicScene* scene) {
    if (scene) FScenes.push_back(scene);
}

void TCalqueIMContainer::AddInterfaceScene(TXalGraphicScene* scene) {
    if (scene) FInterfaceScenes.push_back(scene);
}

// Clears every place that can hold the scene, duplicates and a pending screenshot included, so it
// may be called while a list is being drawn.
void TCalqueIMContainer::RemoveScene(TXalGraphicScene* scene) {
    std::erase(FScenes, scene);
    std::erase(FInterfaceScenes, scene);
    if (FMainScene == scene) FMainScene = nullptr;
    if (FReflectionScene == scene) FReflectionScene = nullptr;
    std::erase(FShotsAtFrameEnd, scene);
}

void TCalqueIMContainer::ShootAtFrameEnd(TXalGraphicScene* scene) {
    // A scene that asks several times in one frame gets a single shot.
    if (std::find(FShotsAtFrameEnd.begin(), FShotsAtFrameEnd.end(), scene) == FShotsAtFrameEnd.end())
        FShotsAtFrameEnd.push_back(scene);
}

void TCalqueIMContainer::DrawFrame() {
    TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor();
    if (!w) return;
    // With an unusable device the frame is given up after a try at restoring it; the frame
    // counters do not move.
    if (!w->IsDeviceUsable()) {
        w->RestoreIfActive();
        return;
    }
    TRenderCoreContext& rc = RenderCore();
    w->BeginScene();
    FInFrame = true;
    if (TCFFlags* flags = CFFlags()) ++flags->FFrameNumber;
    ++rc.DrawnFrames;
    TXalProfile::Start(FProfile);
    if (rc.TextureManagor) rc.TextureManagor->BeginFrame();
    if (rc.VBManagor) rc.VBManagor->BeginFrame();
    if (rc.IBManagor) rc.IBManagor->BeginFrame();

    // Scenes may join or leave the lists while others draw (a shadow generator adds its scene):
    // walk copies (one vector kept from frame to frame), and skip a scene that left meanwhile.
    const auto drawList = [this](const std::vector<TXalGraphicScene*>& live) {
        FDrawCopy.assign(live.begin(), live.end());
        for (size_t i = 0; i < FDrawCopy.size(); ++i) {
            TXalGraphicScene* s = FDrawCopy[i];
            // The copied pointer is only compared until it is found in the live list, so a scene
            // removed and freed by an earlier one is not touched. A scene added during the walk is
            // not in the copy and waits for the next frame.
            if (std::find(live.begin(), live.end(), s) != live.end()) s->DrawScene();
        }
    };
    drawList(FScenes);
    if (FReflectionScene) FReflectionScene->DrawScene();
    if (FMainScene) FMainScene->DrawScene();
    drawList(FInterfaceScenes);
    // The forms over the game belong in the pictures: drawn now, before the shots, and not again
    // after the frame.
    if (!FShotsAtFrameEnd.empty()) platform::Application().DrawOverlay();
    // TakeAskedScreenShot must not add or remove pending shots, since that would invalidate this
    // walk over the live list.
    for (TXalGraphicScene* s : FShotsAtFrameEnd) s->TakeAskedScreenShot();
    FShotsAtFrameEnd.clear();

    // Asked again because the device may have become unusable while the scenes drew.
    if (w->IsDeviceUsable())
        if (TSuperAviRecorder* r = CurrentAviRecorder()) r->RecordFrame();
    if (rc.TextureManagor) rc.TextureManagor->EndFrame();
    TXalProfile::Stop(FProfile);
    // The profile is stopped before it is read. The sample covers drawing, screenshots and
    // recording, but not EndScene or the device check.
    FTimeInfo->AddSample(0, FProfile->GetDureeTourEnMs());
    FInFrame = false;
    w->EndScene();
    // Runs after EndScene, so neither the dialog nor a restore can fall between BeginScene and
    // EndScene.
    WatchDevice();
}

void TCalqueIMContainer::WatchDevice() {
    TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor();
    TXalDirectX8Init* init = XalDirectX8Init();
    if (!w || !init) return;
    // Without a hook the application counts as active.
    const bool active = w->Hooks.ApplicationActive ? w->Hooks.ApplicationActive() : true;
    TXalDirectXResolutionReadOnly* res = init->GetResolution();
    // Applies only to a full-screen application that lost the focus; a windowed one is left on the
    // screen.
    if (!active && init->XalDirectX8ApplicationInstance() && res && !res->Windowed()) {
        init->MinimizeWindow();
        w->ForceRestoreCorrectState();
    }
    // The usual way out. A recovery already under way goes on without asking CheckDeviceLost
    // again.
    if (!w->IsInRecoveryState && !init->CheckDeviceLost()) return;
    init->MinimizeWindow();
    // A lost device is only logged and then restored. Any other failure asks the user: Abort
    // leaves through the exception and skips the restore, while Retry falls through to it.
    if (w->IsDeviceLost) {
        SendDebugMessage("Device lost. Waiting for application to become active to restore graphics");
    } else {
        SendDebugMessage("Critical Direct3D failure. -> Recovery attempt");
        const platform::TDialogAnswer answer =
            platform::ShowDialog(platform::TDialogIcon::Warning, platform::TDialogButtons::AbortRetry,
                                 platform::Application().Title(),
                                 platform::Application().Title() + " - Critical Direct3D/Engine failure.\n.");
        if (answer == platform::TDialogAnswer::Abort) throw EQuitGamePanicSave("D3D failure. Used chose to abort");
    }
    w->ForceRestoreCorrectState();
}
