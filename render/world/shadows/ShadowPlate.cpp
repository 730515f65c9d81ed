/*
 * Lays a model's shadow over the terrain as a textured plate and manages the requester behind it.
 * The base plate copies the requester's projection and block rectangle when drawn, and rebuilds
 * its geometry only if one of them changed. The unit's plate funnels timer ticks, visibility
 * changes and moves into UpdateRequester, which makes, feeds or drops the requester. A block may
 * arrive after the requester is made, so attaching the plate to the render target is tried again
 * on each update.
 */
#include "render/world/shadows/ShadowPlate.h"

#include <algorithm>
#include <cstring>

#include "app/tasks/CalqueTask.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/arena/CalqueIMChooser.h"
#include "render/scene/arena/ObjetARendreCacheMultiCalque.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "render/world/graphics/GraphicCaracModel3D.h"
#include "render/world/plates/ObjetARendreLand.h"
#include "render/world/plates/SoftwareVertexShader.h"
#include "render/world/shadows/RealTimeShadowRequester.h"
#include "render/world/shadows/RenderTargetAllocator.h"
#include "render/world/shadows/XalGraphicScene3D_ForShadow.h"

XAL_IMPLEMENT_CLASS(TMobileSonRectanglePlaqueSurTerrain_ShadowNew)
XAL_MARK_INTERNAL(TMobileSonRectanglePlaqueSurTerrain_ShadowNew)
XAL_IMPLEMENT_CLASS(TMobileSonForShadow)

void TMobileSonRectanglePlaqueSurTerrain_ShadowNew::SetRequester(TRealTimeShadowRequester* requester) {
    FRequester = requester;
    SetGeometryAndRebuild();
}

void TMobileSonRectanglePlaqueSurTerrain_ShadowNew::UpdateFromRequester() {
    if (!FRequester) return;
    FRequester->Update();
    MinZ = FRequester->GetBaseDepth();
    MaxZ = kTopDepth;
    bool changed = false;
    // The comparisons are exact, so even a tiny change in the projection causes a rebuild.
    if (!MatrixEquals(FRequester->MatrixC(), FC)) {
        FC = FRequester->MatrixC();
        changed = true;
    }
    TD3DVector p;
    GetPosition(p);
    // The requester's matrices carry no translation, so the plate's position is taken out first:
    // with the plate at x = 100, a world point at x = 101 enters FC as 1.
    const TD3DMatrix worldToUnit = ShadowMatrixThen(MatrixTranslation(-p.x, -p.y, -p.z), FC);
    if (!MatrixEquals(worldToUnit, FWorldToUnit)) {
        FWorldToUnit = worldToUnit;
        changed = true;
    }
    const TD3DVector bmin = FRequester->GetBlockMin(), bmax = FRequester->GetBlockMax();
    // Only x and y count, because the depth range is fixed to 0 to 1 below.
    if (bmin.x != FBlockMin.x || bmin.y != FBlockMin.y || bmax.x != FBlockMax.x || bmax.y != FBlockMax.y) {
        FBlockMin = bmin;
        FBlockMax = bmax;
        changed = true;
    }
    TD3DMatrix toBlock;
    MatrixUnitToBox({FBlockMin.x, FBlockMin.y, 0}, {FBlockMax.x, FBlockMax.y, 1}, toBlock);
    // The texture matrix must be ready before the rebuild, since MakeVertex reads it. For a block
    // from x = 0.25 to 0.5, unit x = 0.5 becomes 0.375.
    FTexture = ShadowMatrixThen(FWorldToUnit, toBlock);
    if (changed) SetGeometryAndRebuild();
}

// A hidden plate does not follow its requester; it catches up at its first visible draw.
void TMobileSonRectanglePlaqueSurTerrain_ShadowNew::Draw() {
    if (IsVisible()) UpdateFromRequester();
    TMobileSonRectanglePlaqueSurTerrain::Draw();
}

void TMobileSonRectanglePlaqueSurTerrain_ShadowNew::ComputeRectangle(float& minX, float& minY, float& maxY,
                                                                      float& maxX) {
    // The shadow's box in unit space, back in the world.
    TD3DMatrix unitToWorld;
    MatrixInverse(FWorldToUnit, unitToWorld);
    minX = minY = XAL_VERY_LARGE;
    maxX = maxY = -XAL_VERY_LARGE;
    // The bits of k pick the corner: k = 5 gives x = 1, y = 0, z = MaxZ. All eight are needed
    // because the slanted light spreads the top and bottom over different ground. Note the
    // parameter order, with maxY before maxX.
    for (int k = 0; k < 8; ++k) {
        TD3DVector w;
        VecTransformPoint({k & 1 ? 1.0f : 0.0f, k & 2 ? 1.0f : 0.0f, k & 4 ? MaxZ : MinZ}, unitToWorld, w);
        minX = std::min(minX, w.x);
        minY = std::min(minY, w.y);
        maxX = std::max(maxX, w.x);
        maxY = std::max(maxY, w.y);
    }
}

void TMobileSonRectanglePlaqueSurTerrain_ShadowNew::BeforeRebuild() {
    TMobileSonRectanglePlaqueSurTerrain::BeforeRebuild();
    // The clipper keeps what falls inside the block.
    if (Lod) {
        Lod->minU = FBlockMin.x, Lod->minV = FBlockMin.y;
        Lod->maxU = FBlockMax.x, Lod->maxV = FBlockMax.y;
    }
}

void TMobileSonRectanglePlaqueSurTerrain_ShadowNew::MakeVertex(const TD3DVector& q, void* vertex) {
    // Only the drawn position is lifted; the texture coordinates come from the unlifted point, so
    // raising the plate does not shift the shadow.
    const TD3DVector pos{q.x, q.y, q.z + (FRaised ? kLift : 0.0f)};
    TD3DVector t;
    VecTransformPoint(q, FTexture, t);
    // The depth along the light, kept for the fade.
    const float depth = t.z;
    // The vertex takes 28 bytes: position at 0, colour at 12, depth at 16, then the two texture
    // coordinates at 20 and 24.
    uint8_t* d = static_cast<uint8_t*>(vertex);
    std::memcpy(d, &pos, 12);
    std::memcpy(d + 12, &Colour, 4);
    std::memcpy(d + 16, &depth, 4);
    std::memcpy(d + 20, &t.x, 4);
    std::memcpy(d + 24, &t.y, 4);
}

// ---- the unit's real-time shadow ----

void TMobileSonForShadow::UpdateRequester() {
    // A plate change made while updating (a new texture) must not come back here.
    if (FUpdating) return;
    FUpdating = true;
    if (!FFirstUpdateDone) {
        FFirstUpdateDone = true;
        SetRaised(true);
    }
    // A father of another type gives no mesh, which is handled like a model without one.
    auto* model = dynamic_cast<TMobileSonAnimLod3D*>(GetFather());
    TNewXalXFile_LodContainer* mesh = model ? model->GetLodContainer() : nullptr;
    if (!IsVisible()) {
        ReleaseRequester();
        StopTimer();
    } else if (FOwnRequester) {
        if (!mesh) {
            // The timer keeps running here, so a later tick can make a new requester once the mesh
            // is back.
            ReleaseRequester();
        } else {
            FOwnRequester->SetMesh(mesh);
            TD3DMatrix m;
            GetFather()->GetMatrix(m);
            FOwnRequester->SetMatrix(m);
            FOwnRequester->SetPhase(model->GetPhase());
            AttachObjetARendre();
        }
    } else if (mesh && FScene) {
        FOwnRequester = XalNew<TRealTimeShadowRequester>(mesh);
        TD3DMatrix m;
        GetFather()->GetMatrix(m);
        // Matrix and phase are set before the requester joins the scene, so its first block starts
        // from the current pose.
        FOwnRequester->SetMatrix(m);
        FOwnRequester->SetPhase(model->GetPhase());
        FScene->AddRequester(FOwnRequester);
        SetRequester(FOwnRequester);
        // The animation phase can change without a move, so a timer keeps the requester fed. One
        // left from an earlier requester is reused.
        if (!FTimer)
            if (TCalqueTask* layer = EffetTimerLayer(0, true)) FTimer = TMicroTimer_IIOnTimer::CreatePeriod(this, layer, 1);
        AttachObjetARendre();
    }
    // Each path above must reach this line, or later updates would be ignored.
    FUpdating = false;
}

void TMobileSonForShadow::AttachObjetARendre() {
    TShadowSceneBlockAlloc* block = FOwnRequester ? FOwnRequester->GetBlock() : nullptr;
    TDXSurfaceForTextureIM_RenderTarget* target = block ? block->GetRenderTarget() : nullptr;
    // Nothing to do without a block or when already attached to this target. A new block in the
    // same target needs only the new rectangle, which UpdateFromRequester picks up.
    if (!target || target == FDrawnTarget) return;
    TXalGraphicScene_3D* scene = RenderScene().MainScene3D;
    TMultiCalqueIMArray* layers = scene ? scene->GetDefaultMultiCalqueIMArray() : nullptr;
    TXalD3DRenderStateUseSubMode* state = TXalD3DRenderStateOmbre_NoBias::GetInstance();
    if (!layers || !state) return;
    TCalqueIMChooser* chooser = TCalqueIMChooser::GetCurrent();
    auto* cache = XalNew<TObjetARendreCacheMultiCalque>(
        TObjetARendreWithoutRepere_MAJToutLesTour_Small_LVertex::StaticClass(), state, nullptr, target, nullptr,
        chooser ? chooser->GetMultiCalqueInterface(state) : nullptr, layers);
    // This reference keeps the cache alive while it is handed to the plate.
    cache->AddRef();
    SetLevelOffset(FLayerIndex);
    SetTexture(cache, layers, nullptr);
    cache->ReleaseRef();  // the plate's level keeps its own
    // Recorded only at the end, so an attempt that stopped early for lack of layers or state is
    // repeated on the next update.
    FDrawnTarget = target;
}

// The plate lets go of the requester before it is freed, because the plate's pointer holds no
// reference. Clearing FDrawnTarget makes the next requester attach again, even to the same target.
void TMobileSonForShadow::ReleaseRequester() {
    if (!FOwnRequester) return;
    SetRequester(nullptr);
    XalFreeAndNil(FOwnRequester);
    FDrawnTarget = nullptr;
    ClearTexture();
}

void TMobileSonForShadow::StopTimer() {
    if (FTimer) FTimer->Kill();
    FTimer = nullptr;
}

void TMobileSonForShadow::OnTimer() { UpdateRequester(); }

void TMobileSonForShadow::OnVisibilityChanged() {
    TMobileSonRectanglePlaqueSurTerrain_ShadowNew::OnVisibilityChanged();
    UpdateRequester();
}

// A move only feeds an existing requester; it does not make one.
void TMobileSonForShadow::OnMoved() {
    TMobileSonRectanglePlaqueSurTerrain_ShadowNew::OnMoved();
    if (FOwnRequester) UpdateRequester();
}

void TMobileSonForShadow::OnKill() {
    StopTimer();
    ReleaseRequester();
    TMobileSonRectanglePlaqueSurTerrain_ShadowNew::OnKill();
}

// Repeats the steps of OnKill for a plate freed without it; after OnKill both calls find nil and
// do nothing.
void TMobileSonForShadow::ReleaseResources() {
    StopTimer();
    ReleaseRequester();
    TMobileSonRectanglePlaqueSurTerrain_ShadowNew::ReleaseResources();
}
