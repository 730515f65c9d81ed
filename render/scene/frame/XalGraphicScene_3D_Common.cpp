/*
 * Drives the per-turn update of a 3D scene and looks after what the scene owns: its fog, its game
 * worlds and the turn task. RegisterTourInfo creates the task, whose turns reach
 * UpdateBeforeRender, where the camera goes first and the worlds follow in the order they were
 * added. UnloadWorld and ReleaseResources both free the worlds and kill the task, so those helpers
 * empty their fields and can run twice.
 */
#include "render/scene/frame/XalGraphicScene_3D_Common.h"

#include "foundation/services/CFFlags.h"
#include "render/core/renderstate/Catalogue.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(ZIDFog)
void ZIDFog::BindProperties(TPropertyBinder<ZIDFog>& b) {
    b.prop("Actif", &ZIDFog::Actif);
    // The channels bind through their setters, so a value from data is range-checked and also
    // reaches the packed colour that Apply sends.
    b.prop("R", &ZIDFog::GetR, &ZIDFog::SetR);
    b.prop("G", &ZIDFog::GetG, &ZIDFog::SetG);
    b.prop("B", &ZIDFog::GetB, &ZIDFog::SetB);
    b.prop("A", &ZIDFog::GetA, &ZIDFog::SetA);
    b.prop("FogStart", &ZIDFog::FogStart);
    b.prop("FogEnd", &ZIDFog::FogEnd);
    b.prop("FogDensity", &ZIDFog::FogDensity);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalGraphicScene_3D_Common)
void TXalGraphicScene_3D_Common::BindProperties(TPropertyBinder<TXalGraphicScene_3D_Common>& b) {
    b.readonly("Fog", &TXalGraphicScene_3D_Common::GetFog);
}

// ---- fog ----

ZIDFog::ZIDFog(uint32_t mode, uint32_t colour, float start, float end, float density)
    : FogStart(start), FogEnd(end), FogDensity(density), Mode(mode) {
    SetColor(colour);
}

// Sets the packed colour and the four channels together: 0x80FF4000 gives A 128, R 255, G 64, B 0.
void ZIDFog::SetColor(uint32_t argb) {
    FColour = argb;
    FA = int32_t(argb >> 24);
    FR = int32_t((argb >> 16) & 0xFF);
    FG = int32_t((argb >> 8) & 0xFF);
    FB = int32_t(argb & 0xFF);
}

void ZIDFog::SetChannel(int32_t& channel, int32_t v) {
    // An out-of-range value is dropped, not clamped: 300 leaves the channel as it was.
    if (v < 0 || v > 255) return;
    // channel refers to one of the four fields, so it must be stored before they are packed again:
    // 0xFF102030 with G set to 64 becomes 0xFF104030.
    channel = v;
    FColour = uint32_t(FA) << 24 | uint32_t(FR) << 16 | uint32_t(FG) << 8 | uint32_t(FB);
}

void ZIDFog::Apply() {
    auto* h = FamilyHandlerAs<ZIDRenderStateSubModeHandler_Fog>(TFamily::Fog);
    if (!h) return;
    h->SetFogEnabled(Actif && Mode != 0);
    h->SetFogMode(Mode);
    h->SetFogColor(FColour);
    h->SetFogStart(FogStart);
    h->SetFogEnd(FogEnd);
    h->SetFogDensity(FogDensity);
}

// ---- common 3D scene ----

void TXalGraphicScene_3D_Common::AfterConstruction() {
    FFog = XalNew<ZIDFog>();
    inherited::AfterConstruction();
}

void TXalGraphicScene_3D_Common::ReleaseResources() {
    KillTourInfo();
    FreeWorlds();
    XalFreeAndNil(FFog);
    inherited::ReleaseResources();
}

void TXalGraphicScene_3D_Common::ApplyFog() {
    if (FFog) FFog->Apply();
}

void TXalGraphicScene_3D_Common::FreeWorlds() {
    std::vector<IIXalSceneGameWorld*> worlds;
    // The member list is emptied first, so code reached while a world is freed finds no dangling
    // pointer in it.
    worlds.swap(FWorlds);
    for (IIXalSceneGameWorld* w : worlds) XalFree(w->GetXalObject());
}

void TXalGraphicScene_3D_Common::UnloadWorld() {
    FUnloading = true;
    DoNotRender = true;
    FreeWorlds();
    KillTourInfo();
}

void TXalGraphicScene_3D_Common::UpdateBeforeRender() {
    if (TSuperCameraNavigator* camera = GetCamera()) camera->BeforeRender();
    const TCFFlags* flags = CFFlags();
    // A frozen display stops the worlds, but the camera has already had its turn.
    if (flags && flags->FFreezeDisplay) return;
    for (size_t i = 0; i < FWorlds.size(); ++i) {
        IIXalSceneGameWorld* w = FWorlds[i];
        // A new world is initialised and displayed in the same pass.
        if (!w->IsFirstFrameDone()) {
            w->ClearDisplayReady();
            w->InitOnFirstFrame();
        }
        w->Display();
    }
}

TXalViewport* TXalGraphicScene_3D_Common::CreateViewport(uint32_t width, uint32_t height) {
    return XalNew<TXalViewport>(width, height);
}

TXalViewportFullScreen* TXalGraphicScene_3D_Common::CreateFullScreenViewport() {
    return XalNew<TXalViewportFullScreen>();
}

void TXalGraphicScene_3D_Common::AddGameWorld(IIXalSceneGameWorld* world) {
    if (world) FWorlds.push_back(world);
}

void TXalGraphicScene_3D_Common::RegisterTourInfo() {
    if (FTourInfo) return;
    FTourInfo = XalNew<TTourInfoThingsToDo_IIOnTourInfo>(nullptr, this);
    FTourInfo->ScheduleNext();
}

void TXalGraphicScene_3D_Common::KillTourInfo() {
    if (!FTourInfo) return;
    TTourInfoThingsToDo_IIOnTourInfo* t = FTourInfo;
    // Cleared before Kill, so a nested call returns at the test above.
    FTourInfo = nullptr;
    t->Kill();
}

void TXalGraphicScene_3D_Common::ReleaseWorld() {
    FUnloading = false;
    UnloadWorld();
}
