/*
 * Splits one render target into a square grid of cells and gives each shadow requester a cell to
 * be drawn into. The allocator's Update settles the grid first, then updates each requester's
 * block or makes a missing one; a block in turn updates its requester, derives its draw matrix and
 * sets Redraw. Clear reads those flags, so it belongs after Update. Requesters, blocks and the
 * allocator point at one another, and freeing a block undoes the links through BlockFreed, which
 * also returns its cell index.
 */
#include "render/world/shadows/RenderTargetAllocator.h"

#include <algorithm>
#include <cmath>

#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/shadows/RealTimeShadowRequester.h"
#include "render/world/terrain/GameWorld_NewDalle3D_BigASE.h"

XAL_IMPLEMENT_CLASS(TRenderTargetAllocator)
XAL_IMPLEMENT_CLASS(TRenderTargetBlock)
XAL_IMPLEMENT_CLASS(TRenderTargetBlockForAllocator)
XAL_IMPLEMENT_CLASS(TShadowSceneBlockAlloc)
XAL_IMPLEMENT_CLASS(TShadowSceneBasicBlockAllocator)
XAL_MARK_INTERNAL(TRenderTargetAllocator)
XAL_MARK_INTERNAL(TRenderTargetBlock)
XAL_MARK_INTERNAL(TRenderTargetBlockForAllocator)
XAL_MARK_INTERNAL(TShadowSceneBlockAlloc)
XAL_MARK_INTERNAL(TShadowSceneBasicBlockAllocator)

namespace {
// Beyond this change in some element, a block's drawing is out of date.
constexpr float kShadowRedrawTolerance = 0.0002f;

// Nil when there is no current graphic configuration, so callers must test the result.
const TOptionGraphic_Divers* ShadowOptions() {
    const TOptionGraphic_General* g = CurrentGraphicConfig();
    return g ? g->OptionGraphic_Divers : nullptr;
}
}  // namespace

// ---- allocator base ----

void TRenderTargetAllocator::Create(TDXSurfaceForTextureIM_RenderTarget* target, const TD3DVector& light,
                                    TMultiCalqueIMArray* layers, TDXSurfaceForTextureIm* secondTexture) {
    // The new reference is taken before the old one is dropped, so passing the current target
    // again cannot free it in between.
    if (target) target->AddRef();
    if (FTarget) FTarget->ReleaseRef();
    FTarget = target;
    if (secondTexture) secondTexture->AddRef();
    if (FSecondTexture) FSecondTexture->ReleaseRef();
    FSecondTexture = secondTexture;
    FLight = light;
    // Nil layers keep the present array, and passing the present array again must not free it.
    if (layers && layers != FLayers) {
        XalFree(FLayers);
        FLayers = layers;
    }
}

void TRenderTargetAllocator::ReleaseResources() {
    // Requesters outlive nothing here: they only lose their allocator.
    for (TRealTimeShadowRequester* r : FRequesters) r->FAllocator = nullptr;
    FRequesters.clear();
    XalFreeAndNil(FLayers);
    if (FTarget) FTarget->ReleaseRef();
    FTarget = nullptr;
    if (FSecondTexture) FSecondTexture->ReleaseRef();
    FSecondTexture = nullptr;
    TDirectXGraphicDependantObject::ReleaseResources();
}

// ---- blocks ----

TDXSurfaceForTextureIM_RenderTarget* TRenderTargetBlockForAllocator::GetRenderTarget() {
    return Allocator ? Allocator->GetRenderTarget() : nullptr;
}
TDXSurfaceForTextureIm* TRenderTargetBlockForAllocator::GetSecondTexture() {
    return Allocator ? Allocator->GetSecondTexture() : nullptr;
}
TMultiCalqueIMArray* TRenderTargetBlockForAllocator::GetLayerArray() {
    return Allocator ? Allocator->GetLayerArray() : nullptr;
}
TD3DVector TRenderTargetBlockForAllocator::GetLightDirection() {
    return Allocator ? Allocator->GetLightDirection() : TD3DVector{0, 0, -1};
}

TShadowSceneBlockAlloc::TShadowSceneBlockAlloc(TShadowSceneBasicBlockAllocator* allocator,
                                               TRealTimeShadowRequester* requester, int32_t index,
                                               const TD3DVector& min, const TD3DVector& max)
    : Index(index) {
    Allocator = allocator;
    Requester = requester;
    Min = min;
    Max = max;
}

// The requester gets the light and its block before the first Update, so that the first draw
// matrix is already the one for this cell.
void TShadowSceneBlockAlloc::AfterConstruction() {
    TRenderTargetBlockForAllocator::AfterConstruction();
    if (!Requester) return;
    Requester->SetLightDirection(GetLightDirection());
    Requester->FBlock = this;
    Requester->Update();
    Update();
}

// The requester's link is cleared only if it still points here, since it may have been given
// another block. BlockFreed needs Allocator, so that pointer is cleared after the call.
void TShadowSceneBlockAlloc::ReleaseResources() {
    if (FHolder) FHolder->SetVisible(false);
    XalFreeAndNil(FHolder);
    if (Requester && Requester->FBlock == this) Requester->FBlock = nullptr;
    Requester = nullptr;
    if (auto* a = dynamic_cast<TShadowSceneBasicBlockAllocator*>(Allocator)) a->BlockFreed(this);
    Allocator = nullptr;
    TRenderTargetBlockForAllocator::ReleaseResources();
}

// The matrix maps texture (0, 0) to clip (-1, 1) and (1, 1) to (1, -1): subtract 0.5, then scale
// by 2 and -2.
void TShadowSceneBlockAlloc::Update() {
    if (!Requester) return;
    Requester->Update();
    TXalXFile* mesh = nullptr;
    if (TNewXalXFile_LodContainer* c = Requester->GetMesh())
        if (TNewXalXFile* asset = c->GetEstVide() ? nullptr : c->GetXFile()) mesh = asset->GetXFileAtPhase(Requester->GetPhase());
    if (mesh && !FHolder && GetLayerArray()) FHolder = XalNew<TPorteXalRepereXFile_Independant>(GetLayerArray());
    // The block's texture coordinates become clip coordinates of the whole target (y down).
    const TD3DMatrix m = ShadowMatrixThen(ShadowMatrixThen(Requester->MatrixE(), MatrixTranslation(-0.5f, -0.5f, 0)),
                                          MatrixScaling(2, -2, 1));
    const TOptionGraphic_Divers* options = ShadowOptions();
    const bool changedFrame = Requester->GetFrameIndex() != FShownFrame;
    Redraw = !FDrawnOnce || (options && options->ForceOmbreRecompute) || !MatricesNear(m, DrawMatrix, kShadowRedrawTolerance) ||
             mesh != FShownMesh || changedFrame;
    if (Redraw) {
        // The matrix, mesh and frame are stored only on a redraw, so later calls compare with what
        // was last drawn. Slow drift therefore adds up until it passes the tolerance instead of
        // being missed step by step.
        DrawMatrix = m;
        FShownMesh = mesh;
        FShownFrame = Requester->GetFrameIndex();
        FDrawnOnce = true;
        if (FHolder) {
            FHolder->SetMatrix(m);
            FHolder->SetXFile(mesh);
        }
    }
    // When nothing changed the holder is hidden, and the pixels drawn earlier stay in the target,
    // since Clear skips this block too.
    if (FHolder) FHolder->SetVisible(Redraw && mesh);
}

// ---- the block allocator ----

void TShadowSceneBasicBlockAllocator::AfterConstruction() {
    TRenderTargetAllocator::AfterConstruction();
    FLayerName = "MCForShadow_BlockAlloc_" + std::to_string(RenderWorldContext().ShadowAllocatorCount++);
    FDirty = true;
}

// Blocks go before the base class frees the layer array, because their holders were made on it.
void TShadowSceneBasicBlockAllocator::ReleaseResources() {
    FreeBlocks();
    TRenderTargetAllocator::ReleaseResources();
}

void TShadowSceneBasicBlockAllocator::Create(TDXSurfaceForTextureIM_RenderTarget* target, const TD3DVector& light,
                                             TMultiCalqueIMArray* layers, TDXSurfaceForTextureIm* secondTexture) {
    // An array is made only when neither the caller nor an earlier Create supplied one.
    if (!layers && !FLayers) {
        layers = CreateMultiCalqueIMArray(nullptr, FLayerName, 0, 1, 3);
        layers->SetSensCulling(-1);
    }
    TRenderTargetAllocator::Create(target, light, layers, secondTexture);
    FDirty = true;
}

// The dirty flag makes the next Regrid replace all blocks, and a new block starts with FDrawnOnce
// false.
void TShadowSceneBasicBlockAllocator::RestoreDeviceObjects() {
    TRenderTargetAllocator::RestoreDeviceObjects();
    // The target came back empty: every block draws again.
    FDirty = true;
}

int32_t TShadowSceneBasicBlockAllocator::GetTargetWidth() const {
    if (FWidth > 0) return FWidth;
    return FTarget ? FTarget->GetWidth() : 0;
}

int32_t TShadowSceneBasicBlockAllocator::GetTargetHeight() const {
    // A width set by hand stands for both sides, which makes the target square.
    if (FWidth > 0) return FWidth;
    return FTarget ? FTarget->GetHeight() : 0;
}

// Leaving the former allocator also frees the block held there. The new block comes with the next
// Update, not here.
void TShadowSceneBasicBlockAllocator::AddRequester(TRealTimeShadowRequester* r) {
    if (!r || r->FAllocator == this) return;
    if (r->FAllocator) r->FAllocator->RemoveRequester(r);
    r->FAllocator = this;
    FRequesters.insert(FRequesters.begin(), r);
}

void TShadowSceneBasicBlockAllocator::RemoveRequester(TRealTimeShadowRequester* r) {
    if (!r) return;
    if (r->FBlock) XalFree(r->FBlock);
    r->FBlock = nullptr;
    FRequesters.erase(std::remove(FRequesters.begin(), FRequesters.end(), r), FRequesters.end());
    if (r->FAllocator == this) r->FAllocator = nullptr;
}

void TShadowSceneBasicBlockAllocator::SetRegion(const TD3DVector& min, const TD3DVector& max) {
    FRegionMin = min;
    FRegionMax = max;
    FDirty = true;
}

// A block not in the list is ignored, so an index cannot enter the free list twice.
void TShadowSceneBasicBlockAllocator::BlockFreed(TShadowSceneBlockAlloc* block) {
    auto it = std::find(FBlocks.begin(), FBlocks.end(), block);
    if (it == FBlocks.end()) return;
    FBlocks.erase(it);
    FFree.push_back(block->Index);
}

// The loop ends because each freed block removes itself from FBlocks through BlockFreed.
void TShadowSceneBasicBlockAllocator::FreeBlocks() {
    while (!FBlocks.empty()) XalFree(FBlocks.back());
}

// The side is the rounded-up square root of the requester count: 5 requesters give 3, so 9 cells.
// A larger grid is kept while the root is at least side minus 1.3: a side of 3 stays with 3
// requesters (1.73) and drops to 2 with 2 (1.41). Update calls this only with requesters present,
// so the side used as divisor is at least 1.
void TShadowSceneBasicBlockAllocator::Regrid() {
    const float s = std::sqrt(float(FRequesters.size()));
    const int32_t m = int32_t(std::ceil(s));
    if (FGrid >= m && s >= float(FGrid) - 1.3f && !FDirty) return;
    FreeBlocks();
    // Freeing the blocks has just pushed their old indices here; they must go before the new range
    // is filled in, or cells would be handed out twice.
    FFree.clear();
    FGrid = m;
    for (int32_t i = 0; i < m * m; ++i) FFree.push_back(i);
    FClearAll = true;
    const int32_t width = std::max(1, GetTargetWidth());
    // Two pixels in texture units, for example 2/1024 for a target 1024 wide. The lower bound of 1
    // avoids dividing by zero when there is no target.
    FMargin = {2.0f / float(width), 2.0f / float(width), 0};
    FBlockSize = {(FRegionMax.x - FRegionMin.x) / float(m), (FRegionMax.y - FRegionMin.y) / float(m), 0};
    FDirty = false;
}

void TShadowSceneBasicBlockAllocator::Allocate(TRealTimeShadowRequester* r) {
    if (FFree.empty()) return;
    const int32_t i = FFree.back();
    FFree.pop_back();
    // Cells are numbered row by row: in a grid of side 3, index 7 is column 1, row 2.
    const int32_t column = i % FGrid, row = i / FGrid;
    const TD3DVector min{float(column) * FBlockSize.x + FRegionMin.x, float(row) * FBlockSize.y + FRegionMin.y, 0};
    // The block stops one margin short of its cell on the right and bottom, which leaves a gap to
    // the next block.
    const TD3DVector max{min.x + FBlockSize.x - FMargin.x, min.y + FBlockSize.y - FMargin.y, 1};
    auto* block = XalNew<TShadowSceneBlockAlloc>(this, r, i, min, max);
    FBlocks.push_back(block);
}

// A block made here needs no further call, as its AfterConstruction runs its first Update. Without
// requesters the grid stays as it is.
void TShadowSceneBasicBlockAllocator::Update() {
    if (FRequesters.empty()) return;
    Regrid();
    // A copy: a block's update may not change the list, but a requester freed meanwhile would.
    const std::vector<TRealTimeShadowRequester*> requesters = FRequesters;
    for (TRealTimeShadowRequester* r : requesters) {
        if (TShadowSceneBlockAlloc* b = r->GetBlock()) b->Update();
        else Allocate(r);
    }
}

// Turns the redraw flags into pixel rectangles in FLastClears, replacing the previous list.
void TShadowSceneBasicBlockAllocator::Clear() {
    FLastClears.clear();
    const float w = float(GetTargetWidth()), h = float(GetTargetHeight());
    auto px = [](float v) { return int32_t(std::nearbyint(v)); };
    // After a regrid the old drawings no longer match the cells, so one rectangle covers the
    // region and the blocks need none of their own.
    if (FClearAll) {
        const bool whole = FRegionMin.x <= 0 && FRegionMin.y <= 0 && FRegionMax.x >= 1 && FRegionMax.y >= 1;
        if (whole) FLastClears.push_back({0, 0, int32_t(w), int32_t(h)});
        else
            FLastClears.push_back({px(FRegionMin.x * w), px(FRegionMin.y * h), px(FRegionMax.x * w), px(FRegionMax.y * h)});
        FClearAll = false;
        return;
    }
    // The margin is added back so the gap is cleared as well. With side 2 and 1024 pixels, the
    // first cell clears 0 to 512 although its block ends at 510.
    for (TShadowSceneBlockAlloc* b : FBlocks)
        if (b->Redraw)
            FLastClears.push_back({px(b->Min.x * w), px(b->Min.y * h), px((b->Max.x + FMargin.x) * w),
                                   px((b->Max.y + FMargin.y) * h)});
}
