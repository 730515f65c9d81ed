/*
 * Gives drawn sons a bounding box in the main arena scene's box tree, and lets one kind of son
 * carry a point light along with it. Changes of size or offset meet in a single rebuild, which
 * either hands a new box to the existing visibility proxy or creates a manager with one. The light
 * son runs that box work first, then refits its light from the same size and offset, so box and
 * light stay matched. A world-wide counter follows the lights held.
 */
#include "world/mobiles/VisibleSons.h"

#include "render/core/images/Colours.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/arena/ArenaSceneParts.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/scene/visibility/BoundingVolume.h"
#include "render/scene/visibility/BoxTreeTentacles.h"
#include "render/scene/visibility/MultiFunctionalContainer.h"
#include "world/WorldContext.h"

XAL_IMPLEMENT_CLASS(TMobileSonVisibilityBoundingBox)
XAL_IMPLEMENT_CLASS(TMobileSonLight)

TVisibilityManager* CreateSceneVisibilityManager(TMobile* mobile, TBoundingVolume* volume) {
    TXalGraphicScene_3D_PrincipaleTournament* scene = RenderScene().MainArenaScene;
    if (!scene || !mobile) {
        XalFree(volume);
        return nullptr;
    }
    IIGameWorld_NewDalle3D_Principal* terrain = scene->GetIGameWorld_NewDalle3D_Principal();
    // Without a terrain the proxy is still made, with a nil tree head.
    TBoxTreeHead* head = terrain ? terrain->GetBoxTreeHead() : nullptr;
    auto* proxy = TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::Create(head, scene->GetCamera(), volume);
    auto* manager = XalNew<TVisibilityManager_UseVirtualVisibleMatrixDependent>();
    manager->CreateWithProxy(mobile, proxy);
    return manager;
}

// ---------------------------------------------------------------------------------------------
// TMobileSonVisibilityBoundingBox

void TMobileSonVisibilityBoundingBox::SetBoxSize(const TD3DVector& size) {
    FSize = size;
    Rebuild();
}

void TMobileSonVisibilityBoundingBox::SetTranslation(const TD3DVector& offset) {
    FOffset = offset;
    Rebuild();
}

void TMobileSonVisibilityBoundingBox::EndUpdate() {
    // Cleared before the rebuild, which would otherwise only note itself as pending again. It is a
    // plain flag, so pairs do not nest: the first EndUpdate ends the suspension.
    FSuspended = false;
    if (FPending) Rebuild();
}

void TMobileSonVisibilityBoundingBox::GetPosition(TD3DVector& out) {
    TMobileSonWithVisibilityManager::GetPosition(out);
    VecIncrement(out, FOffset);
}

void TMobileSonVisibilityBoundingBox::Rebuild() {
    if (FSuspended) {
        FPending = true;
        return;
    }
    FPending = false;
    ++FRebuilds;
    // The box is relative to the son: size (4, 4, 2) with offset (0, 0, 1) gives corners (-2, -2,
    // 0) and (2, 2, 2).
    const TD3DVector half{FSize.x / 2, FSize.y / 2, FSize.z / 2};
    TD3DVector lo, hi;
    VecSub(FOffset, half, lo);
    VecAddTo(FOffset, half, hi);
    TOrientedBoundingBox* box = TOrientedBoundingBox::Create(lo, hi);
    auto* m = dynamic_cast<TVisibilityManager_UseVirtualVisibleMatrixDependent*>(FManager);
    auto* proxy = m ? dynamic_cast<TVirtualVisibleBoundingVolumeAndBoxTreeTentacles*>(m->GetProxy()) : nullptr;
    if (proxy) {
        proxy->SetPendingVolume(box);
        m->Refresh();
        FRegistered = true;
        return;
    }
    // With no main arena scene the box is freed and the flag stays false; a later rebuild tries
    // again.
    FRegistered = CreateSceneVisibilityManager(this, box) != nullptr;
}

// ---------------------------------------------------------------------------------------------
// TMobileSonLight

int TMobileSonLight::LiveCount() { return WorldContext().LiveLightSons; }

void TMobileSonLight::PlaceLight() {
    if (!FLight) return;
    TD3DVector p;
    GetPosition(p);
    FLight->SetPosition(p.x, p.y, p.z);
}

void TMobileSonLight::AttachLight(ZIDLightPoint* light) {
    // Attaching the light already held must stop here, or it would be freed and then kept.
    if (light == FLight) return;
    // The count moves only between none and some: replacing a light leaves it unchanged, and
    // detaching with nil takes one off below.
    if (!FLight) ++WorldContext().LiveLightSons;
    else XalFree(FLight);
    FLight = light;
    if (!FLight) {
        --WorldContext().LiveLightSons;
        return;
    }
    PlaceLight();
    const float r = GetRadius();
    FLight->SetRange(r);
    // The 0.01 keeps the divisor above zero: radius 0 gives 300, radius 10 about 0.2997.
    FLight->SetAttenuation1(3.0f / (r + 0.01f));
}

void TMobileSonLight::SetBoxSize(const TD3DVector& size) {
    TMobileSonVisibilityBoundingBox::SetBoxSize(size);
    if (!FLight) return;
    // Only the X extent counts: size (6, 4, 2) gives range 3 and attenuation 1.
    const float r = GetRadius();
    FLight->SetRange(r);
    // A zero radius would make an infinite attenuation: the light then fades as when attached.
    FLight->SetAttenuation1(3.0f / (r > 0 ? r : r + 0.01f));
}

void TMobileSonLight::SetTranslation(const TD3DVector& offset) {
    TMobileSonVisibilityBoundingBox::SetTranslation(offset);
    PlaceLight();
}

void TMobileSonLight::OnMoved() {
    TMobileSonVisibilityBoundingBox::OnMoved();
    PlaceLight();
}

void TMobileSonLight::FreeLight() {
    // Both OnKill and ReleaseResources come here; the nil test keeps the count from dropping
    // twice.
    if (!FLight) return;
    --WorldContext().LiveLightSons;
    XalFreeAndNil(FLight);
}

void TMobileSonLight::OnKill() {
    TMobileSonVisibilityBoundingBox::OnKill();
    FreeLight();
}

void TMobileSonLight::ReleaseResources() {
    FreeLight();
    TMobileSonVisibilityBoundingBox::ReleaseResources();
}

void TMobileSonLight::SetColor(uint32_t c) {
    // Without a light the colour is dropped, not remembered, so attach first.
    if (!FLight) return;
    FLight->SetDiffuse(ArgbScale(c, 0.5f));
    FLight->SetSpecular(ArgbScale(c, 0.15f));
}

// Doubling undoes the halving in SetColor: a channel of 200 is stored as 100 and read back as 200.
uint32_t TMobileSonLight::GetColor() const { return FLight ? ArgbScale(FLight->GetDiffuse(), 2.0f) : 0; }

TXalTypeFunctionalBounder* TMobileSonLight::GetFunctionalBounder() const { return FunctionalBounderLightVolume(); }
