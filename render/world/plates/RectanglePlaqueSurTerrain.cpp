/*
 * Draws textured rectangles that lie on a floor by recording the floor's own triangles, cut to the
 * rectangle. A plate asks the floor's case aspect which cases it covers, keeps one recorder per
 * case, and acts as the vertex maker that colours and textures each copied point. Setters and
 * movement only raise dirty flags; Draw does the work, choosing between a full rebuild, a recolour
 * and a plain redraw. The clippers and the colour setter are shared by all plates through the
 * render context, so they are set up again before each use. A texture level holds the texture's
 * limits and a counted reference to the render object cache.
 */
#include "render/world/plates/RectanglePlaqueSurTerrain.h"

#include <algorithm>
#include <cstring>

#include "render/core/geometry/TriangleClippers.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/scene/arena/ObjetARendreCacheMultiCalque.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/plates/SoftwareVertexShader.h"
#include "render/world/plates/TriangleClipperRectangle.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"

XAL_IMPLEMENT_CLASS(TSuperMobileSonRectanglePlaqueSurTerrain)
XAL_IMPLEMENT_CLASS(TMobileSonRectanglePlaqueSurTerrain)
XAL_IMPLEMENT_CLASS(TLodOfRectanglePlaqueSurTerrain)
XAL_MARK_INTERNAL(TSuperMobileSonRectanglePlaqueSurTerrain)
XAL_MARK_INTERNAL(TMobileSonRectanglePlaqueSurTerrain)
XAL_MARK_INTERNAL(TLodOfRectanglePlaqueSurTerrain)

namespace {
constexpr int32_t kPlateClipperCapacity = 1500;
}  // namespace

void CreatePlateGlobals() {
    TRenderWorldContext& c = RenderWorldContext();
    TXalTypeVertex* type = TypeVertex(TVertexTypeKind::Small_L_Vertex);
    // PlateClipper doubles as the mark that everything is built, which makes repeated calls cheap.
    // While vertex types are missing nothing is made, and a later call tries again.
    if (!type || c.PlateClipper) return;
    c.PlateClipperRectangle = XalNew<TTriangleClipper_Rectangle>(kPlateClipperCapacity, 1.0f, type);
    c.PlateClipperBaseSurMapping = XalNew<TTriangleClipper_Rectangle_BaseSurMapping>(kPlateClipperCapacity, 0.001f, type);
    c.PlateClipperQuick = XalNew<TTriangleClipperRectangleBaseSurMappingQuicker>(kPlateClipperCapacity, 0.001f, type);
    c.PlateClipperNull = XalNew<TNullTriangleClipper_Rectangle_BaseSurMapping>(kPlateClipperCapacity, 0.001f, type);
    c.PlateClipper = c.PlateClipperQuick;
    c.PlateColourSetter = type->CreateColorModifior();
}

void ReleasePlateGlobals() {
    TRenderWorldContext& c = RenderWorldContext();
    XalFreeAndNil(c.PlateClipperRectangle);
    XalFreeAndNil(c.PlateClipperBaseSurMapping);
    // PlateClipper is only an alias of the quick or the null clipper and is never freed itself.
    // Clearing it also lets CreatePlateGlobals build everything anew.
    c.PlateClipper = nullptr;
    XalFreeAndNil(c.PlateClipperQuick);
    XalFreeAndNil(c.PlateClipperNull);
    // The setter is held through an interface, so it is cast back to its object base before it is
    // freed.
    if (c.PlateColourSetter) XalFree(dynamic_cast<TSuperXalObject*>(c.PlateColourSetter));
    c.PlateColourSetter = nullptr;
}

// Returns true when the null clipper is now in use, false when the quick one is or when no clipper
// could be made. No plate is marked dirty, so copies already recorded keep their shape until they
// are next rebuilt.
bool TogglePlateNullClipper() {
    CreatePlateGlobals();
    TRenderWorldContext& c = RenderWorldContext();
    if (!c.PlateClipper) return false;
    const bool wasNull = c.PlateClipper == c.PlateClipperNull;
    c.PlateClipper = wasNull ? static_cast<TSuperTriangleClipper_Rectangle_BaseSurMapping*>(c.PlateClipperQuick)
                             : c.PlateClipperNull;
    return !wasNull;
}

// ---- the plate base ----

TPlancher* TSuperMobileSonRectanglePlaqueSurTerrain::CurrentPlancher() const {
    return FPosition ? FPosition->GetPlancher() : nullptr;
}

void TSuperMobileSonRectanglePlaqueSurTerrain::ComputeRectangle(float& minX, float& minY, float& maxY, float& maxX) {
    TD3DVector p;
    GetPosition(p);
    // PropCentre is the share of the size lying before the position: x = 100, SizeX = 10,
    // PropCentreX = 0.5 and OffsetX = 2 give minX = 97 and maxX = 107.
    minX = p.x - SizeX * PropCentreX + OffsetX;
    minY = p.y - SizeY * PropCentreY + OffsetY;
    maxX = minX + SizeX;
    maxY = minY + SizeY;
}

void TSuperMobileSonRectanglePlaqueSurTerrain::Draw() {
    // Returning here, or below for want of an aspect, leaves the dirty flags set, so the pending
    // work is done at the first draw that can do it.
    if (!IsVisible()) return;
    // The floor may have died or changed under a position that told nobody: its aspect went
    // with it, so the recorders it made must not be asked again.
    if (CurrentPlancher() != FPlancher) OnPlancherChanged();
    if (!FPlancher || !FAspect) return;
    IIXalTriangleExportFilter* target = GetTarget();
    const int32_t stamp = FAspect->GetStamp();
    if (FDirtyGeometry) {
        ComputeRectangle(RectMinX, RectMinY, RectMaxY, RectMaxX);
        // The range starts out empty (0 to -1), so an aspect that leaves it untouched gives zero
        // cases. Columns 3 to 5 and rows 7 to 8 give 3 by 2, hence 6 recorders.
        int32_t fi = 0, fj = 0, li = -1, lj = -1;
        FAspect->GetCaseRange(fi, fj, RectMinX, RectMinY, RectMaxY, RectMaxX, li, lj);
        FFirstI = fi;
        FFirstJ = fj;
        FNi = std::max(0, li - fi + 1);
        FNj = std::max(0, lj - fj + 1);
        // The list only grows here; spare recorders stay for a later, larger range. The product is
        // taken in 64 bits so that it cannot overflow.
        while (int64_t(FRecorders.size()) < int64_t(FNi) * FNj) {
            TGraphicCaseRecorderForSticker* r = FAspect->CreateCaseRecorder();
            // A floor that makes no recorders offers nothing: no endless wait for one.
            if (!r) break;
            FRecorders.push_back(r);
        }
    }
    // May be less than the number of cases when the aspect stopped making recorders; the loops
    // below must stay under it.
    const int32_t used = int32_t(std::min<int64_t>(int64_t(FNi) * FNj, int64_t(FRecorders.size())));
    const bool stampChanged = stamp != FLastStamp;
    // A rebuild takes precedence over a recolour, because remaking the vertices writes the current
    // colour as well.
    if (FDirtyRebuild) {
        BeforeRebuild();
        for (int32_t j = 0; j < FNj; ++j)
            for (int32_t i = 0; i < FNi; ++i) {
                const int32_t k = i + j * FNi;
                if (k >= used) continue;
                // The case must be set first, since the recorder copies whichever case it points
                // at. Recorders are laid out row by row: with FNi = 3, i = 1 and j = 1 use
                // recorder 4.
                FRecorders[size_t(k)]->SetCase(FFirstI + i, FFirstJ + j);
                RebuildRecorder(FRecorders[size_t(k)]);
            }
        AfterRebuild();
        for (int32_t k = 0; k < used; ++k) FRecorders[size_t(k)]->DrawCase(target);
    } else if (FDirtyRecolour) {
        BeforeRefresh();
        for (int32_t k = 0; k < used; ++k) {
            TGraphicCaseRecorderForSticker* r = FRecorders[size_t(k)];
            // The stamp is a cheap first test: recorders are asked only if something in the aspect
            // changed. An outdated one is recorded again in full, as recolouring would keep its
            // old geometry.
            if (stampChanged && r->IsOutdated()) RebuildRecorder(r);
            else RefreshRecorder(r);
            r->DrawCase(target);
        }
    } else {
        for (int32_t k = 0; k < used; ++k) {
            TGraphicCaseRecorderForSticker* r = FRecorders[size_t(k)];
            // Even with no flag raised, the floor's geometry may have changed under the plate;
            // only the recorders concerned are redone.
            if (stampChanged && r->IsOutdated()) RebuildRecorder(r);
            r->DrawCase(target);
        }
    }
    FLastStamp = stamp;
    FDirtyGeometry = FDirtyRebuild = FDirtyRecolour = false;
}

void TSuperMobileSonRectanglePlaqueSurTerrain::SetCamera(TSuperCameraNavigator* camera) {
    FCamera = camera;
    // Attaches the plate to its floor if that has not happened yet; until a floor is found, each
    // call tries again.
    if (!FPlancher) {
        FPlancher = CurrentPlancher();
        OnPlancherChanged();
    }
}

void TSuperMobileSonRectanglePlaqueSurTerrain::SetRectangle(float sizeX, float sizeY, float propCentreX,
                                                            float propCentreY, float offsetX, float offsetY) {
    SizeX = sizeX;
    SizeY = sizeY;
    PropCentreX = propCentreX;
    PropCentreY = propCentreY;
    OffsetX = offsetX;
    OffsetY = offsetY;
    SetGeometryAndRebuild();
}

void TSuperMobileSonRectanglePlaqueSurTerrain::SetDrawerHandler(TVirtualDrawer_Handler* handler) {
    if (FDrawer) FDrawer->SetHandler(handler);
}

void TSuperMobileSonRectanglePlaqueSurTerrain::SetScale(const TD3DVector& scale) {
    // The scale's x and y become the size itself; they do not multiply the old size, and z is not
    // read.
    SizeX = scale.x;
    SizeY = scale.y;
    SetGeometryAndRebuild();
}

void TSuperMobileSonRectanglePlaqueSurTerrain::InitSon() {
    TMobileSonWithVisibilityManager::InitSon();
    FRecorders.clear();
    if (!FDrawer) FDrawer = XalNew<TVirtualDrawer_IIXalDrawable>(this);
}

void TSuperMobileSonRectanglePlaqueSurTerrain::OnVisibilityChanged() {
    TMobileSonWithVisibilityManager::OnVisibilityChanged();
    if (FDrawer) FDrawer->SetActive(IsVisible());
}

void TSuperMobileSonRectanglePlaqueSurTerrain::OnPlancherChanged() {
    TMobileSonWithVisibilityManager::OnPlancherChanged();
    FPlancher = CurrentPlancher();
    // The recorders were made by the old floor's aspect and are no use on the new one. A rectangle
    // recorder frees only its copy when released, so the aspect may already be gone.
    ReleaseRecorders();
    SetGeometryAndRebuild();
    FAspect = FPlancher ? dynamic_cast<TPlancher_GraphicCaseAspect*>(FPlancher->GetGraphicCaseAspect()) : nullptr;
}

void TSuperMobileSonRectanglePlaqueSurTerrain::OnMoved() {
    TMobileSonWithVisibilityManager::OnMoved();
    OnPlateMoved();
    // Both the covered cases and the texture coordinates depend on the position, so moving needs
    // more than a redraw.
    SetGeometryAndRebuild();
}

void TSuperMobileSonRectanglePlaqueSurTerrain::ReleaseRecorders() {
    for (TGraphicCaseRecorderForSticker* r : FRecorders) XalFree(r);
    FRecorders.clear();
    // With the counts at zero, nothing is drawn until the next range is computed.
    FNi = FNj = 0;
}

void TSuperMobileSonRectanglePlaqueSurTerrain::OnKill() {
    TMobileSonWithVisibilityManager::OnKill();
    ReleaseRecorders();
    // The drawer is switched off before it is freed. ReleaseResources goes through the same steps,
    // and the null test lets both run in either order.
    if (FDrawer) FDrawer->SetActive(false);
    XalFreeAndNil(FDrawer);
}

void TSuperMobileSonRectanglePlaqueSurTerrain::ReleaseResources() {
    ReleaseRecorders();
    if (FDrawer) FDrawer->SetActive(false);
    XalFreeAndNil(FDrawer);
    TMobileSonWithVisibilityManager::ReleaseResources();
}

// ---- the textured plate ----

float TMobileSonRectanglePlaqueSurTerrain::GetScaleU(float a, float b) { return SizeX != 0 ? (a - b) / SizeX : 0.0f; }
// Texture units per world unit: limits 0.75 and 0.25 over a SizeY of 10 give 0.05. A zero size
// gives 0 instead of a division by zero.
float TMobileSonRectanglePlaqueSurTerrain::GetScaleV(float a, float b) { return SizeY != 0 ? (a - b) / SizeY : 0.0f; }

TXalTypeVertex* TMobileSonRectanglePlaqueSurTerrain::GetMadeTypeVertex() {
    // Must name the layout that MakeVertex writes; a rectangle recorder refuses a maker whose type
    // differs from its own.
    return TypeVertex(TVertexTypeKind::Small_L_Vertex);
}

// Relies on RectMinX and RectMinY from the last ComputeRectangle and on scales fitted to the
// current size, so Draw computes the rectangle and runs BeforeRebuild before any recording.
void TMobileSonRectanglePlaqueSurTerrain::MakeVertex(const TD3DVector& q, void* vertex) {
    TD3DVector p;
    GetPosition(p);
    const float x = q.x, y = q.y, z = q.z + kLift;
    // How far the vertex lies below the plate, for the fade shader.
    const float below = p.z - z;
    // Without a texture level the coordinates simply run from 0 to 1 across the plate.
    const float minU = Lod ? Lod->minU : 0.0f, minV = Lod ? Lod->minV : 0.0f;
    const float scaleU = Lod ? Lod->ScaleU : GetScaleU(1, 0), scaleV = Lod ? Lod->ScaleV : GetScaleV(1, 0);
    // With RectMinX = 97, scaleU = 0.05 and minU = 0.25, a point at x = 102 gets u = 0.5.
    const float u = (x - RectMinX) * scaleU + minU, v = (y - RectMinY) * scaleV + minV;
    uint8_t* d = static_cast<uint8_t*>(vertex);
    // The vertex takes 28 bytes: position at 0, colour at 12, depth below the plate at 16, u at 20
    // and v at 24.
    const float xyz[3] = {x, y, z};
    std::memcpy(d, xyz, 12);
    std::memcpy(d + 12, &Colour, 4);
    std::memcpy(d + 16, &below, 4);
    std::memcpy(d + 20, &u, 4);
    std::memcpy(d + 24, &v, 4);
}

void TMobileSonRectanglePlaqueSurTerrain::SetColour(uint32_t colour) {
    if (colour == Colour) return;
    Colour = colour;
    // Only the colour changes, so the stored copies can be recoloured without clipping the floor
    // again.
    FDirtyRecolour = true;
}

void TMobileSonRectanglePlaqueSurTerrain::SetTexture(TObjetARendreCacheMultiCalque* cache, TMultiCalqueIMArray* layers,
                                                     TTSEncaps* holder) {
    SetDrawerHandler(layers ? layers->DrawerHandler() : nullptr);
    // The new level takes its reference to the cache before the old one gives its own up, so
    // setting the same cache again does not let go of it in between.
    auto* lod = XalNew<TLodOfRectanglePlaqueSurTerrain>(this, HasLevel ? 1 : 0, holder, cache);
    XalFree(Lod);
    Lod = lod;
    HasLevel = true;
    // The texture's rectangle changes every texture coordinate.
    SetGeometryAndRebuild();
}

void TMobileSonRectanglePlaqueSurTerrain::ClearTexture() {
    HasLevel = false;
    SetGeometryAndRebuild();
    XalFreeAndNil(Lod);
}

void TMobileSonRectanglePlaqueSurTerrain::SetFadeDistance(float f) {
    FadeDistance = f;
    // The distance is handed to the shader when BeforeRebuild creates it, so only a rebuild brings
    // a new value into effect.
    SetGeometryAndRebuild();
}

IIXalTriangleExportFilter* TMobileSonRectanglePlaqueSurTerrain::GetTarget() {
    // Without a texture there is no target. Recording still goes on, and AppendToExportFilter
    // ignores a null target.
    if (!Lod || !Lod->Cache) return nullptr;
    return dynamic_cast<IIXalTriangleExportFilter*>(Lod->Cache->GetObjetARendre(RenderLevel));
}

void TMobileSonRectanglePlaqueSurTerrain::RebuildRecorder(TGraphicCaseRecorderForSticker* recorder) {
    CreatePlateGlobals();
    TSuperTriangleClipper_Rectangle_BaseSurMapping* clipper = RenderWorldContext().PlateClipper;
    if (!clipper || !recorder) return;
    // The limits are in texture space: u is minU at the plate's left edge and maxU at its right
    // edge, so cutting at them cuts at the plate's outline. The clipper is shared, so every
    // recording sets them again.
    clipper->SetRectangle(Lod ? Lod->minU : 0.0f, Lod ? Lod->minV : 0.0f, Lod ? Lod->maxU : 1.0f, Lod ? Lod->maxV : 1.0f);
    clipper->StartForTile(nullptr);
    recorder->RecordCase(this, clipper, Shader);
}

void TMobileSonRectanglePlaqueSurTerrain::RefreshRecorder(TGraphicCaseRecorderForSticker* recorder) {
    CreatePlateGlobals();
    // Uses the shader left by the last BeforeRebuild, so the fade is applied again over the new
    // colour.
    if (recorder) recorder->RecolourCase(RenderWorldContext().PlateColourSetter, Colour, Shader);
}

void TMobileSonRectanglePlaqueSurTerrain::BeforeRebuild() {
    // The size may have changed since the level was made, and MakeVertex reads these scales.
    if (Lod) Lod->ComputeScales();
    // Shader stays null when fading is off, which RecordCase and RecolourCase accept.
    XalFreeAndNil(Shader);
    if (UseFade)
        Shader = XalNew<TSoftwareVertexShaderSingleStreamFadeShadow>(TypeVertex(TVertexTypeKind::Small_L_Vertex),
                                                                     FadeDistance, 0.0f);
}

void TMobileSonRectanglePlaqueSurTerrain::OnPlancherChanged() {
    // The base call must come first because it finds FAspect; without an aspect the plate keeps
    // its former RenderLevel.
    TSuperMobileSonRectanglePlaqueSurTerrain::OnPlancherChanged();
    if (FAspect) RenderLevel = FAspect->BaseRenderLevel + LevelOffset;
}

void TMobileSonRectanglePlaqueSurTerrain::InitSon() {
    TSuperMobileSonRectanglePlaqueSurTerrain::InitSon();
    Colour = 0xFFFFFFFFu;
}

void TMobileSonRectanglePlaqueSurTerrain::OnKill() {
    // Frees the level, and with it the reference to the cache, at the kill instead of waiting for
    // ReleaseResources.
    ClearTexture();
    TSuperMobileSonRectanglePlaqueSurTerrain::OnKill();
}

void TMobileSonRectanglePlaqueSurTerrain::ReleaseResources() {
    XalFreeAndNil(Shader);
    XalFreeAndNil(Lod);
    TSuperMobileSonRectanglePlaqueSurTerrain::ReleaseResources();
}

// ---- texture level ----

TLodOfRectanglePlaqueSurTerrain::TLodOfRectanglePlaqueSurTerrain(TMobileSonRectanglePlaqueSurTerrain* plate,
                                                                 int32_t index, TTSEncaps* holder,
                                                                 TObjetARendreCacheMultiCalque* cache)
    : Plate(plate), Cache(cache), Index(index), FHolder(holder) {}

void TLodOfRectanglePlaqueSurTerrain::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    // Balanced by the ReleaseRef in ReleaseResources.
    if (Cache) Cache->AddRef();
    if (TTextureSmall* small = FHolder ? FHolder->GetTextureSmall() : nullptr) {
        minU = small->minU;
        minV = small->minV;
        maxU = small->maxU;
        maxV = small->maxV;
    }
    // Comes last because the scales are derived from the limits just read.
    ComputeScales();
}

void TLodOfRectanglePlaqueSurTerrain::ComputeScales() {
    ScaleU = Plate ? Plate->GetScaleU(maxU, minU) : 0.0f;
    ScaleV = Plate ? Plate->GetScaleV(maxV, minV) : 0.0f;
}

void TLodOfRectanglePlaqueSurTerrain::ReleaseResources() {
    if (Cache) Cache->ReleaseRef();
    // Cleared so that a second release cannot give the reference up twice.
    Cache = nullptr;
    TSuperXalObject::ReleaseResources();
}
