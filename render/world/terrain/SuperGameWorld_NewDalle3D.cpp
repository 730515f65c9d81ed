/*
 * Lays an N × N grid of terrain tiles over a borrowed height array and redraws it when the visible
 * zone reports a change. CreateTerrain fixes the dimensions first, then creates the recorder pool,
 * the tiles and the visibility calculator in that order, with overridable steps between them. Each
 * turn FrameUpdate leads to Display, which asks ComputeVisibleZone whether anything changed before
 * it calls RenderVisibleDalles. The second class keeps a list of render caches: a callback set on
 * a cache marks it as used when it begins a frame, so that the next drawing knows what to clear.
 */
#include "render/world/terrain/SuperGameWorld_NewDalle3D.h"

#include <algorithm>

#include "app/settings/DiversMetaData.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/terrain/GameWorld_NewDalle3DCarac.h"
#include "render/world/terrain/NewZoneVisible_Calculator.h"
#include "world/grid/XalArraySingle.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSuperGameWorld_NewDalle3D)
void TSuperGameWorld_NewDalle3D::BindProperties(TPropertyBinder<TSuperGameWorld_NewDalle3D>& b) {
    using C = TSuperGameWorld_NewDalle3D;
    b.prop("UseDebugBox", &C::GetUseDebugBox, &C::SetUseDebugBox);
    b.readonly("OrigineX", &C::GetOrigineX);
    b.readonly("OrigineY", &C::GetOrigineY);
    b.readonly("ZDistanceMaxVisible", &C::GetZDistanceMaxVisible);
    b.readonly("ZDistanceMinVisible", &C::GetZDistanceMinVisible);
    b.readonly("NbNewDalle3D", &C::GetNbNewDalle3D);
    b.readonly("WorldSize", &C::GetWorldSize);
    b.readonly("SizeNewDalle3D", &C::GetSizeNewDalle3DValue);
    b.readonly("PuissanceMax", &C::GetPuissanceMax);
}
XAL_MARK_INTERNAL(TSuperGameWorld_NewDalle3D)
XAL_IMPLEMENT_CLASS(TObjetARendreCacheList_NoDoublon)
XAL_MARK_INTERNAL(TObjetARendreCacheList_NoDoublon)

// ---- construction ----

void TSuperGameWorld_NewDalle3D::CreateTerrain(TXalArraySingle* heights, float origineX, float origineY,
                                               float worldSize, int32_t n, TXalGraphicScene_3D* scene,
                                               int32_t puissanceMax) {
    // The arguments are checked before a field is written, so a refused call leaves the terrain as
    // it was.
    if (!heights || heights->GetWidth() < 1 || heights->GetHeight() < 1)
        throw EXalError("terrain: no height array to build the tiles on");
    if (n < 1 || n > 4096) throw EXalError("terrain: " + std::to_string(n) + " tiles per side is out of range");
    if (puissanceMax < 0 || puissanceMax > kMaxPuissance)
        throw EXalError("terrain: finest level " + std::to_string(puissanceMax) + " is outside 0.." +
                        std::to_string(kMaxPuissance));
    // Written as a negated test so that NaN is refused as well.
    if (!(worldSize > 0)) throw EXalError("terrain: the world size must be positive");
    OrigineX = origineX;
    OrigineY = origineY;
    WorldSize = worldSize;
    FN = n;
    FHeights = heights;
    SizeNewDalle3D = worldSize / float(n);
    const int32_t w = heights->GetWidth();
    // Samples sit on both borders, hence w − 1 intervals. With 1025 samples, a world of 4096 and
    // 64 tiles, a sample step is 4 units, a tile is 64 units and holds 16 intervals. A one-sample
    // width would divide by zero.
    UnitsPerSample = w > 1 ? worldSize / float(w - 1) : worldSize;
    SamplesPerDalle = (w - 1) / n;
    PuissanceMax = puissanceMax;
    // Tiles start at whole multiples of their samples: with samples left over, their corners and
    // their heights drift apart across the grid, and neighbours no longer meet.
    if ((w - 1) % n != 0)
        SendDebugMessage("Terrain : " + std::to_string(w - 1) + " intervalles d'echantillons ne se partagent pas en " +
                         std::to_string(n) + " dalles");

    // The pool comes before the tiles, so CreateDalle overrides already find it through
    // GetRecorderPool.
    FRecorderPool = CreateRecorderPool();
    // Without a scene the camera stays unset, and ComputeVisibleZone then skips its camera tests.
    if (scene) {
        Scene = scene;
        XalViewPort = scene->GetViewport();
        SuperCamera = scene->GetCamera();
    }
    // StepMarker is lowered before a step and raised by the base version of that step, so an
    // override that does not call its base leaves it false.
    StepMarker = false;
    BeforeCreateDalles();
    CreateDalles();
    StepMarker = false;
    AfterCreateDalles();
    // The base version returns null, which is why later uses of the calculator test it first.
    NewZoneVisible_Calculator = CreateZoneVisibleCalculator();
    StepMarker = false;
    AfterCalculatorCreated();
    AfterCreate();
}

TAffichorCalculRecorderPool* TSuperGameWorld_NewDalle3D::CreateRecorderPool() {
    return XalNew<TAffichorCalculRecorderPool>(TypeVertex(TVertexTypeKind::Tex2_Vertex));
}

TSuperNewDalle3D* TSuperGameWorld_NewDalle3D::CreateDalle(int32_t column, int32_t row) {
    return XalNew<TSuperNewDalle3D>(this, column, row, 0xFFC0C0C0u);
}

float TSuperGameWorld_NewDalle3D::SampleHeight(int32_t x, int32_t y) const {
    if (!FHeights) return 0;
    // The array reads its nearest edge sample outside.
    return FHeights->GetItem(x, y);
}

void TSuperGameWorld_NewDalle3D::CreateDalles() {
    // Slots start null, so a tile that looks up another during its creation gets null rather than
    // a stray pointer.
    FDalles.assign(size_t(FN) * size_t(FN), nullptr);
    const int32_t h = SamplesPerDalle / 2;
    const float s = SizeNewDalle3D;
    for (int32_t i = 0; i < FN; ++i)
        for (int32_t j = 0; j < FN; ++j) {
            TSuperNewDalle3D* t = CreateDalle(j, i);
            // Row after row, the same formula as GetDalle: with FN = 4, column 2 of row 1 is slot
            // 6.
            FDalles[size_t(j + i * FN)] = t;
            // The origin is not added: the centre is relative to the grid's corner.
            t->Centre = {(float(j) + 0.5f) * s, (float(i) + 0.5f) * s,
                         SampleHeight(t->XSampleOffset + h, t->YSampleOffset + h)};
        }
    // Neighbours need a second pass because the tiles after a given one do not exist during the
    // first. On the border GetDalleSafe gives null, which marks a side without a neighbour.
    for (TSuperNewDalle3D* t : FDalles) {
        t->Neighbours[TSuperNewDalle3D::SideRowBefore] = GetDalleSafe(t->Column, t->Row - 1);
        t->Neighbours[TSuperNewDalle3D::SideColumnAfter] = GetDalleSafe(t->Column + 1, t->Row);
        t->Neighbours[TSuperNewDalle3D::SideRowAfter] = GetDalleSafe(t->Column, t->Row + 1);
        t->Neighbours[TSuperNewDalle3D::SideColumnBefore] = GetDalleSafe(t->Column - 1, t->Row);
    }
}

void TSuperGameWorld_NewDalle3D::ReleaseResources() {
    // Done first, so that nobody can fetch a half-dismantled terrain as the current one.
    ClearCurrent();
    if (Carac) Carac->ForgetGameWorld(this);
    Carac = nullptr;
    // The tree first: its leaves hold the tiles as clients.
    XalFreeAndNil(NewZoneVisible_Calculator);
    for (TSuperNewDalle3D*& t : FDalles) XalFreeAndNil(t);
    FDalles.clear();
    // Created before the tiles, the pool is freed after them. FHeights is left alone, being the
    // game world's.
    XalFreeAndNil(FRecorderPool);
    TSuperXalObject::ReleaseResources();
}

// ---- per turn ----

void TSuperGameWorld_NewDalle3D::FrameUpdate() {
    // The base InitOnFirstFrame raises FirstFrameDone; an override that skips it would be run
    // again each turn.
    if (!FirstFrameDone) {
        StepMarker = false;
        InitOnFirstFrame();
    }
    Display();
}

void TSuperGameWorld_NewDalle3D::Display() {
    // The zone is computed before the hidden test, so its counter and distances stay up to date
    // while the land is hidden.
    if (!ComputeVisibleZone()) return;
    if (RenderWorldContext().HideLand3D) return;
    ++FDrawCounter;
    RenderVisibleDalles();
    StepMarker = false;
    AfterRenderDalles();
}

bool TSuperGameWorld_NewDalle3D::ComputeVisibleZone() {
    StepMarker = false;
    BeforeVisibleZone();
    ++FVisibleZoneCounter;
    TSuperNewZoneVisible_Calculator* c = NewZoneVisible_Calculator;
    // The far distance is passed on before HasChanged is asked, so the answer can take the current
    // clipping into account.
    if (c && SuperCamera) c->SetFarDistance(SuperCamera->GetBackClipping());
    bool changed = FForceRefresh;
    // ReferencePoint is constant, so beyond the threshold a change is reported each turn, even for
    // a camera at rest.
    if (!changed && SuperCamera) {
        const TDiversMetaData* divers = DiversMetaData();
        if (divers && divers->FOptimCameraMoving &&
            VecDistance(SuperCamera->GetPosition(), ReferencePoint) > divers->FOptimCameraMoving->FDistanceSeuilPourRefreshLand)
            changed = true;
    }
    if (c) {
        // Asked even when already changed: a calculator may keep its state up to date there.
        if (c->HasChanged(c->NewDalle3DVisibleList)) changed = true;
        // Copied after HasChanged, which may have updated them.
        ZDistanceMinVisible = c->DistanceMinVisible;
        ZDistanceMaxVisible = c->DistanceMaxVisible;
    }
    StepMarker = false;
    AfterVisibleZone();
    return changed;
}

// ---- other operations ----

TSuperNewDalle3D* TSuperGameWorld_NewDalle3D::GetDalleSafe(int32_t column, int32_t row) const {
    // Before CreateTerrain FN is 0, so any coordinates are refused.
    if (column < 0 || row < 0 || column >= FN || row >= FN) return nullptr;
    return GetDalle(column, row);
}

TSuperNewDalle3D* TSuperGameWorld_NewDalle3D::GetDalleAtSafe(float x, float y) const {
    if (!(SizeNewDalle3D > 0)) return nullptr;
    // With origin 100 and tiles of 64, x = 228 gives 2.0, hence column 2, while x = 90 gives −0.16
    // and is refused. The far edge itself belongs to no tile, and NaN fails the test too.
    const float cx = (x - OrigineX) / SizeNewDalle3D, cy = (y - OrigineY) / SizeNewDalle3D;
    // Tested before truncation: −0.5 would truncate to column 0.
    if (!(cx >= 0 && cy >= 0 && cx < float(FN) && cy < float(FN))) return nullptr;
    return GetDalleSafe(int32_t(cx), int32_t(cy));
}

void TSuperGameWorld_NewDalle3D::SetViewport(TXalViewport* viewport) {
    XalViewPort = viewport;
    // The calculator is told as well, since it may already hold the former viewport.
    if (NewZoneVisible_Calculator) NewZoneVisible_Calculator->SetViewport(viewport);
}

void TSuperGameWorld_NewDalle3D::SetUseDebugBox(bool value) { UseDebugBox = value; }

void TSuperGameWorld_NewDalle3D::ListSubObjects(TNewList* list) {
    for (TSuperNewDalle3D* t : FDalles)
        if (t) t->ListSubObjects(list);
}

void TSuperGameWorld_NewDalle3D::SetAsCurrent() { RenderWorldContext().CurrentTerrain = this; }

void TSuperGameWorld_NewDalle3D::ClearCurrent() {
    // Tested so that releasing an old terrain does not unset a newer one.
    if (RenderWorldContext().CurrentTerrain == this) RenderWorldContext().CurrentTerrain = nullptr;
}

TSuperGameWorld_NewDalle3D* TSuperGameWorld_NewDalle3D::GetCurrentNewDalle3DWorld() {
    return RenderWorldContext().CurrentTerrain;
}

TBoxTreeNode* TSuperGameWorld_NewDalle3D::GetBoxTreeRoot() const {
    // The cast of a null calculator is null too, so both cases end in the same answer.
    auto* bb = dynamic_cast<TNewZoneVisible_Calculator_UseBB*>(NewZoneVisible_Calculator);
    return bb ? bb->GetBoxTree() : nullptr;
}

// ---- render-object cache list ----

namespace {
void TerrainCacheListMarkUsed(TObjetARendreWithoutRepere* cache, void* list) {
    // The context must be exactly the list pointer that Register stored, because a void pointer
    // carries no type to check.
    static_cast<TObjetARendreCacheList_NoDoublon*>(list)->MarkUsed(cache);
}
}  // namespace

void TObjetARendreCacheList_NoDoublon::Register(TObjetARendreWithoutRepere* cache) {
    // A second registration would take a reference that ReleaseResources gives back only once.
    if (!cache || std::find(FRegistered.begin(), FRegistered.end(), cache) != FRegistered.end()) return;
    // A cache has one callback slot, so it reports to the list that registered it last.
    cache->OnBeginFrame = &TerrainCacheListMarkUsed;
    cache->OnBeginFrameCtx = this;
    cache->AddRef();
    FRegistered.push_back(cache);
}

void TObjetARendreCacheList_NoDoublon::MarkUsed(TObjetARendreWithoutRepere* cache) {
    // No reference is taken here: caches that arrive through the callback are held by FRegistered.
    if (std::find(FUsed.begin(), FUsed.end(), cache) == FUsed.end()) FUsed.push_back(cache);
}

void TObjetARendreCacheList_NoDoublon::ClearUsed() {
    // A cache drawn into last time but not this time would otherwise keep showing its old
    // geometry.
    for (TObjetARendreWithoutRepere* c : FUsed) c->ClearAndHide();
    FUsed.clear();
}

void TObjetARendreCacheList_NoDoublon::CommitUsed() {
    // FUsed stays filled after the commit, because the next ClearUsed needs it.
    for (TObjetARendreWithoutRepere* c : FUsed) c->EndFrame();
}

void TObjetARendreCacheList_NoDoublon::ClearRegistered() {
    for (TObjetARendreWithoutRepere* c : FRegistered) c->ClearAndHide();
}

void TObjetARendreCacheList_NoDoublon::ReleaseResources() {
    FUsed.clear();
    std::vector<TObjetARendreWithoutRepere*> registered;
    // Swapped out first, so the member is already empty if a release leads back into this list,
    // and a second call finds nothing to release.
    registered.swap(FRegistered);
    for (TObjetARendreWithoutRepere* c : registered) {
        // A cache that outlives the list must not call back into it.
        if (c->OnBeginFrameCtx == this) {
            c->OnBeginFrame = nullptr;
            c->OnBeginFrameCtx = nullptr;
        }
        c->ReleaseRef();
    }
    TSuperXalObject::ReleaseResources();
}
