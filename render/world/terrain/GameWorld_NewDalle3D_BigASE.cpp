/*
 * Builds a terrain by cutting one big model into a square grid of tiles, and serves picking and
 * sticker recording on it. A description's CreateGameWorld calls CreateBigASE, which fixes the
 * level of detail and the model-to-world matrix before the grid is made; CreateDalle then loads
 * for a tile the piece of model that its clipping modifier leaves. In the principal world a tile
 * also keeps a world-space copy of its triangles, SupportBuffer. The box-tree pickables cast rays
 * against that copy, and the case recorder turns it into sticker geometry that can be recoloured
 * and drawn again.
 */
#include "render/world/terrain/GameWorld_NewDalle3D_BigASE.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "render/core/geometry/TriangleClippers.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/CalqueIM.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/models/Model3DModifior.h"
#include "render/world/terrain/NewZoneVisible_Calculator.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/mobiles/Mobile.h"

XAL_IMPLEMENT_CLASS(TPorteXalRepereXFile_Independant)
XAL_MARK_INTERNAL(TPorteXalRepereXFile_Independant)
XAL_IMPLEMENT_CLASS(TFake_ClipperXalXFileModifior_2D)
XAL_MARK_INTERNAL(TFake_ClipperXalXFileModifior_2D)
XAL_IMPLEMENT_CLASS(TNewDalle3D_BigASE)
XAL_MARK_INTERNAL(TNewDalle3D_BigASE)
XAL_IMPLEMENT_CLASS(TNewDalle3D_BigASE_SupportSticker)
XAL_MARK_INTERNAL(TNewDalle3D_BigASE_SupportSticker)
XAL_IMPLEMENT_CLASS(TGameWorld_NewDalle3D_BigASE)
XAL_MARK_INTERNAL(TGameWorld_NewDalle3D_BigASE)
XAL_IMPLEMENT_CLASS(TGameWorld_NewDalle3D_BigASE_Principal)
XAL_MARK_INTERNAL(TGameWorld_NewDalle3D_BigASE_Principal)
XAL_IMPLEMENT_CLASS(TBoxTreePickable_NewDalle3D_BigASE)
XAL_MARK_INTERNAL(TBoxTreePickable_NewDalle3D_BigASE)
XAL_IMPLEMENT_CLASS(TPlancher_GraphicCaseAspect_NewDalle3DBigASE)
XAL_MARK_INTERNAL(TPlancher_GraphicCaseAspect_NewDalle3DBigASE)
XAL_IMPLEMENT_CLASS(TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker)
XAL_MARK_INTERNAL(TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGameWorld_BigModel3D_Carac)
void TGameWorld_BigModel3D_Carac::BindProperties(TPropertyBinder<TGameWorld_BigModel3D_Carac>& b) {
    using C = TGameWorld_BigModel3D_Carac;
    b.prop("Principal", &C::Principal);
    b.prop("Model3D", &C::Model3D);
    b.prop("ForceLodMin", &C::ForceLodMin);
    b.prop("ForceLodMax", &C::ForceLodMax);
    b.prop("OrigineOfModelX", &C::OrigineOfModelX);
    b.prop("OrigineOfModelY", &C::OrigineOfModelY);
    b.prop("OrigineOfModelZ", &C::OrigineOfModelZ);
    b.prop("Scale", &C::Scale);
    b.prop("MultiCalqueIMArray", &C::MultiCalqueIMArray);
}
XAL_IMPLEMENT_CLASS(TGameWorld_Arene)

// ---- modifier ----

void TFake_ClipperXalXFileModifior_2D::ModifyFrame(TXalXFile* mesh, const std::string& fileNameWithLod, int frameCount,
                                                   int frame, const std::string& geomObjectName,
                                                   const std::string& groupName) {
    // A negative scale swaps the corners: the clipper wants its minimum first.
    auto* clipper = XalNew<TClipperXalXFileModifior_2D>(Name, std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2),
                                                        std::max(Y1, Y2), kCapacity);
    // The real clipper lives only for this call. It is freed on both ways out, and an exception
    // still reaches the caller.
    try {
        clipper->ModifyFrame(mesh, fileNameWithLod, frameCount, frame, geomObjectName, groupName);
    } catch (...) {
        XalFree(clipper);
        throw;
    }
    XalFree(clipper);
}

// ---- tile ----

void TNewDalle3D_BigASE::LoadModel(const std::string& modelName, int32_t lod, TMultiCalqueIMArray* layers,
                                   IIXalXFileModifior* modifior, const TD3DMatrix& matrix) {
    // The container is looked up by model, level and modifier, and may be null. The tile holds its
    // own reference until ReleaseResources; the display reference taken in VisibilityChanged is
    // counted apart from it.
    FContainer = TNewXalXFile_LodContainer_Dico::Global()->GetContainerForLod(modelName, lod, modifior);
    if (FContainer) FContainer->AddRef();
    FHolder = XalNew<TPorteXalRepereXFile_Independant>(layers);
    FHolder->SetMatrix(matrix);
    ComputeBox(matrix);
}

// Transforming two opposite corners is enough only because the world's matrix scales and moves
// without rotating. Minimum and maximum are sorted again since a negative scale swaps them: with
// scale -2 and offset 100, model x from 10 to 30 becomes 80 and 40, so the box runs from 40 to 80.
void TNewDalle3D_BigASE::ComputeBox(const TD3DMatrix& matrix) {
    if (FContainer && !FContainer->GetEstVide()) {
        TD3DVector p, q;
        VecTransformPoint(FContainer->GetBoundingBoxMin(), matrix, p);
        VecTransformPoint(FContainer->GetBoundingBoxMax(), matrix, q);
        const TD3DVector lo{std::min(p.x, q.x), std::min(p.y, q.y), std::min(p.z, q.z)};
        const TD3DVector hi{std::max(p.x, q.x), std::max(p.y, q.y), std::max(p.z, q.z)};
        SetBox(lo, hi, hi);
        return;
    }
    // The centre is not known yet while the grid is being built: it is the square's middle.
    const float s = World ? World->SizeNewDalle3D : 0;
    // An empty tile gets a box shrunk to one point at height 0. NoBox tells users such as the
    // pickable not to take it for a real extent.
    const TD3DVector c{X0 + s / 2, Y0 + s / 2, 0};
    BoxMin = BoxMax = RaisedBoxMax = c;
    NoBox = true;
}

void TNewDalle3D_BigASE::VisibilityChanged() {
    TSuperNewDalle3D::VisibilityChanged();
    if (!FHolder) return;
    // FDisplayed remembers whether the display reference is held, so repeated calls in the same
    // state neither take it twice nor drop it twice.
    const bool visible = IsVisible();
    if (visible && FContainer) {
        if (!FDisplayed) {
            // Counted as displayed: the cache's budget never unloads a mesh a holder draws.
            FContainer->AddDisplayRef();
            FDisplayed = true;
        }
        TNewXalXFile* asset = FContainer->GetXFile();
        FHolder->SetXFile(asset ? asset->GetFrameXFile(0) : nullptr);
    }
    FHolder->SetVisible(visible);
    // The holder is hidden and lets go of the mesh before the reference is dropped; once it is,
    // the cache may unload that mesh.
    if (!visible && FDisplayed && FContainer) {
        FHolder->SetXFile(nullptr);
        FContainer->ReleaseDisplayRef();
        FDisplayed = false;
    }
}

void TNewDalle3D_BigASE::ListSubObjects(TNewList* list) {
    TSuperNewDalle3D::ListSubObjects(list);
    if (FContainer && list) FContainer->EnumerateRessources(list);
}

void TNewDalle3D_BigASE::ReleaseResources() {
    // Same order as when hiding: the holder stops drawing and goes first, then the display
    // reference, if held, and last the tile's own reference to the container.
    if (FHolder) {
        FHolder->SetVisible(false);
        FHolder->SetXFile(nullptr);
    }
    XalFreeAndNil(FHolder);
    if (FContainer) {
        if (FDisplayed) FContainer->ReleaseDisplayRef();
        FDisplayed = false;
        FContainer->ReleaseRef();
        FContainer = nullptr;
    }
    TSuperNewDalle3D::ReleaseResources();
}

// ---- support tile ----

void TNewDalle3D_BigASE_SupportSticker::LoadModel(const std::string& modelName, int32_t lod,
                                                  TMultiCalqueIMArray* layers, IIXalXFileModifior* modifior,
                                                  const TD3DMatrix& matrix) {
    // The base load comes first because it fills FContainer. An empty or missing piece leaves
    // SupportBuffer unset, and picking and recording both treat that as no ground here.
    TNewDalle3D_BigASE::LoadModel(modelName, lod, layers, modifior, matrix);
    if (!FContainer || FContainer->GetEstVide()) return;
    TNewXalXFile* asset = FContainer->GetXFile();
    TXalXFile* mesh = asset ? asset->GetFrameXFile(0) : nullptr;
    if (!mesh) return;
    // The extra reference keeps the mesh alive while its vertices are copied. The support buffer
    // shares nothing with it afterwards, so it stays usable when the cache unloads the mesh.
    mesh->AddRef();
    XalFree(SupportBuffer);
    SupportBuffer = BuildSupportBuffer(mesh, matrix);
    mesh->ReleaseRef();
}

// Merges the parts of the mesh into one indexed buffer in world coordinates. The first pass only
// counts, to size the buffer; the second copies. Returns null when there is nothing usable, and
// the caller then owns whatever buffer it gets.
TVertexAndIndexBuffer* TNewDalle3D_BigASE_SupportSticker::BuildSupportBuffer(TXalXFile* mesh, const TD3DMatrix& matrix) {
    if (!mesh) return nullptr;
    int64_t indices = 0, vertices = 0;
    for (int32_t p = 0; p < mesh->GetMeshCount(); ++p)
        if (const ZIDMeshForXFile* part = mesh->GetMesh(p); part && part->Indices() && part->Vertices()) {
            indices += part->GetIndexCount();
            vertices += part->GetVertexCount();
        }
    if (indices <= 0) return nullptr;
    // Indices are 16 bits wide and are shifted by the vertices already copied, so the total has to
    // fit, not just each part. The sums are 64-bit so that they cannot wrap before this test.
    if (vertices > 0xFFFF) {
        SendDebugMessage("TNewDalle3D_BigASE : " + std::to_string(vertices) +
                         " sommets ne tiennent pas dans une dalle, elle ne sera ni piquee ni collee");
        return nullptr;
    }
    TXalTypeVertex* type = TypeVertex(TVertexTypeKind::L_Vertex);
    auto* buffer = XalNew<TVertexAndIndexBuffer>(type, int32_t(indices), int32_t(vertices));
    const int32_t size = buffer->GetVertexSize();
    int32_t base = 0;
    for (int32_t p = 0; p < mesh->GetMeshCount(); ++p) {
        const ZIDMeshForXFile* part = mesh->GetMesh(p);
        if (!part || !part->Indices() || !part->Vertices()) continue;
        const int32_t n = part->GetVertexCount(), m = part->GetIndexCount();
        const TXalTypeVertex* partType = part->GetTypeVertex();
        const int32_t partSize = partType ? partType->GetVertexSize() : 0;
        // The position leads every layout; a narrower part fills only what it has.
        const int32_t copy = std::min(size, partSize);
        // Twelve bytes are the three floats of a position. A part without them is skipped before
        // base moves, so the vertices copied so far stay contiguous.
        if (copy < 12) continue;
        for (int32_t v = 0; v < n; ++v) {
            uint8_t* to = buffer->GetVertex(base + v);
            // Cleared first, so that fields a narrower part does not supply read as zero rather
            // than as leftover memory.
            std::memset(to, 0, size_t(size));
            std::memcpy(to, part->Vertex(v), size_t(copy));
        }
        const uint16_t* ix = part->Indices();
        // Indices past the part's vertices (a damaged cache file) go with their triangle.
        for (int32_t t = 0; t + 2 < m; t += 3)
            if (ix[t] < n && ix[t + 1] < n && ix[t + 2] < n)
                for (int k = 0; k < 3; ++k) buffer->AddIndex(uint16_t(ix[t + k] + base));
        // Advances by the whole part even if some triangles were dropped, since all its vertices
        // were copied. After a part of 100 vertices, index 7 of the next one is stored as 107.
        base += n;
    }
    buffer->NbVertexUsed = base;
    if (buffer->NbIndexUsed == 0) {
        XalFree(buffer);
        return nullptr;
    }
    // The model matrix is applied once here, so rays and stickers can use the positions directly
    // as world coordinates.
    auto* transformer = XalNew<TMesh_Vertex_MatrixTransformer>(type);
    transformer->SetMatrix(matrix);
    transformer->ModifyAll(buffer);
    XalFree(transformer);
    return buffer;
}

void TNewDalle3D_BigASE_SupportSticker::ReleaseResources() {
    XalFreeAndNil(SupportBuffer);
    TNewDalle3D_BigASE::ReleaseResources();
}

// ---- world ----

int32_t TGameWorld_NewDalle3D_BigASE::ChooseLod(int32_t lodASEMin, int32_t forceLodMin, int32_t forceLodMax) {
    // The configured level is raised to the lower bound, then cut to the upper one, which
    // therefore wins if the two cross. With bounds 2 and 5, a configured 0 gives 2 and 7 gives 5;
    // with bounds 4 and 3 the result is 3.
    return std::min(std::max(lodASEMin, forceLodMin), forceLodMax);
}

void TGameWorld_NewDalle3D_BigASE::CreateBigASE(TXalArraySingle* heights, float origineX, float origineY,
                                                float worldSize, int32_t n, TXalGraphicScene_3D* scene,
                                                int32_t puissanceMax, float origineOfModelX, float origineOfModelY,
                                                float origineOfModelZ, float scale, const std::string& model3D,
                                                int32_t forceLodMin, int32_t forceLodMax, TMultiCalqueIMArray* layers,
                                                const std::string& worldName) {
    // A zero scale would flatten the model and leave ModelMatrix without an inverse, which
    // MakeClipperModifier needs. NaN passes the first comparison and is caught by isfinite.
    if (!(scale != 0) || !std::isfinite(scale))
        throw EXalError("arene : l'echelle du modele " + model3D + " doit etre finie et non nulle");
    Model3D = model3D;
    ForceLodMin = forceLodMin;
    ForceLodMax = forceLodMax;
    const TOptionGraphic_Config* detail = CurrentGraphicDetail();
    Lod = ChooseLod(detail ? detail->LodASEMin : 0, forceLodMin, forceLodMax);
    Layers = layers;
    ModelMatrix = MatrixScaling(scale, scale, scale);
    // The translation sits in the fourth row. With scale 2, origineX 1000 and origineOfModelX 10,
    // model x 5 lands at 5 * 2 + 1010 = 1020. The height takes only the model's own offset, as the
    // grid has no vertical origin.
    ModelMatrix.m[3][0] = origineX + origineOfModelX;
    ModelMatrix.m[3][1] = origineY + origineOfModelY;
    ModelMatrix.m[3][2] = origineOfModelZ;
    MatrixInverse(ModelMatrix, InverseModelMatrix);
    WorldName = worldName;
    // Must stay last: creating a tile reads Model3D, Lod, Layers, WorldName and both matrices.
    CreateTerrain(heights, origineX, origineY, worldSize, n, scene, puissanceMax);
}

TNewDalle3D_BigASE* TGameWorld_NewDalle3D_BigASE::NewDalle(int32_t column, int32_t row) {
    return XalNew<TNewDalle3D_BigASE>(this, column, row);
}

TSuperNewDalle3D* TGameWorld_NewDalle3D_BigASE::CreateDalle(int32_t column, int32_t row) {
    TNewDalle3D_BigASE* tile = NewDalle(column, row);
    TFake_ClipperXalXFileModifior_2D* modifior = MakeClipperModifier(tile);
    // Stored before the load, so the world already owns the modifier and frees it even if
    // LoadModel throws.
    Modifiors.push_back(modifior);
    try {
        tile->LoadModel(Model3D, Lod, Layers, modifior, ModelMatrix);
    } catch (...) {
        // The grid does not hold the tile yet: it would be lost with the half-built world.
        XalFree(tile);
        throw;
    }
    return tile;
}

TFake_ClipperXalXFileModifior_2D* TGameWorld_NewDalle3D_BigASE::MakeClipperModifier(const TSuperNewDalle3D* tile) {
    const std::string n = std::to_string(FN);
    // The name tells one tile's cut from another's, as the mesh cache keeps modifiers by name.
    // World "Arena", column 3, row 5 and FN 16 give "ArenaCLIPPER;3;5--16;16". Anything new that
    // changes the cut has to show in it, or two different pieces could be taken for the same one.
    const std::string name = WorldName + "CLIPPER;" + std::to_string(tile->Column) + ";" + std::to_string(tile->Row) +
                             "--" + n + ";" + n;
    TD3DVector a, b;
    // The cut is made in model coordinates, so the tile's square is taken back through the inverse
    // matrix. With scale 2 and offset 1010, a tile from x 1050 to 1150 cuts the model from 20 to
    // 70. Height plays no part, hence the zero.
    VecTransformPoint({tile->X0, tile->Y0, 0}, InverseModelMatrix, a);
    VecTransformPoint({tile->X0 + SizeNewDalle3D, tile->Y0 + SizeNewDalle3D, 0}, InverseModelMatrix, b);
    return XalNew<TFake_ClipperXalXFileModifior_2D>(this, name, a.x, a.y, b.x, b.y);
}

TSuperNewZoneVisible_Calculator* TGameWorld_NewDalle3D_BigASE::CreateZoneVisibleCalculator() {
    return TNewZoneVisible_Calculator_UseBB::CreateWithMargin(this, 0);
}

void TGameWorld_NewDalle3D_BigASE::SetUseDebugBox(bool value) {
    if (value == UseDebugBox) return;
    UseDebugBox = value;
    // With no calculator yet, or one of another kind, the cast gives null and only the flag is
    // kept.
    if (auto* c = dynamic_cast<TNewZoneVisible_Calculator_UseBB*>(NewZoneVisible_Calculator)) c->SetShowBoxes(value);
}

void TGameWorld_NewDalle3D_BigASE::ReleaseResources() {
    // The tiles go with the base; the mesh cache keeps only the modifiers' names.
    TSuperGameWorld_NewDalle3D::ReleaseResources();
    for (TFake_ClipperXalXFileModifior_2D*& m : Modifiors) XalFreeAndNil(m);
    Modifiors.clear();
}

// ---- principal world ----

TNewDalle3D_BigASE* TGameWorld_NewDalle3D_BigASE_Principal::NewDalle(int32_t column, int32_t row) {
    // The one change to tile making: CreateDalle calls this virtual, so the principal world gets
    // tiles that keep a support buffer and the rest of the loading stays the same.
    return XalNew<TNewDalle3D_BigASE_SupportSticker>(this, column, row);
}

void TGameWorld_NewDalle3D_BigASE_Principal::AfterCalculatorCreated() {
    TGameWorld_NewDalle3D_BigASE::AfterCalculatorCreated();
    // Pickables hang from the calculator's box tree, so they can only be made once it exists.
    // Without a root none are made and the tiles cannot be picked through the tree.
    TBoxTreeNode* root = GetBoxTreeRoot();
    if (!root) return;
    for (int32_t i = 0; i < FN; ++i)
        for (int32_t j = 0; j < FN; ++j)
            if (auto* t = dynamic_cast<TNewDalle3D_BigASE_SupportSticker*>(GetDalle(i, j)))
                Pickables.push_back(XalNew<TBoxTreePickable_NewDalle3D_BigASE>(t, root));
}

void TGameWorld_NewDalle3D_BigASE_Principal::RenderVisibleDalles() {
    TGameWorld_NewDalle3D_BigASE::RenderVisibleDalles();
    TMobile::UpdateVisibleMobiles();
}

void TGameWorld_NewDalle3D_BigASE_Principal::AfterCreate() {
    TGameWorld_NewDalle3D_BigASE::AfterCreate();
    // Done once the grid stands, as this makes the world the current one. The floor then receives
    // an aspect through which its sticker recorders read this world's tiles; without a current
    // game world or floor, Aspect stays null.
    SetAsCurrent();
    if (TGameWorld* gw = CurrentGameWorld())
        if (TPlancher* floor = gw->GetPlancher()) {
            Aspect = XalNew<TPlancher_GraphicCaseAspect_NewDalle3DBigASE>(this);
            floor->SetGraphicCaseAspect(Aspect);
        }
}

void TGameWorld_NewDalle3D_BigASE_Principal::ReleaseResources() {
    // The floor may outlive the terrain: its aspect must not read a dead world.
    if (Aspect)
        if (TGameWorld* gw = CurrentGameWorld())
            if (TPlancher* floor = gw->GetPlancher(); floor && floor->GetGraphicCaseAspect() == Aspect)
                floor->SetGraphicCaseAspect(nullptr);
    // Only the pointer is dropped, nothing is freed here. The test above detaches the aspect only
    // if it is still the installed one, so one set by another terrain since then is left in place.
    Aspect = nullptr;
    // The pickables leave the tree before the base frees it.
    for (TBoxTreePickableObject*& p : Pickables) XalFreeAndNil(p);
    Pickables.clear();
    TGameWorld_NewDalle3D_BigASE::ReleaseResources();
}

TBoxTreeHead* TGameWorld_NewDalle3D_BigASE_Principal::GetBoxTreeHead() {
    auto* c = dynamic_cast<TNewZoneVisible_Calculator_UseBB*>(NewZoneVisible_Calculator);
    return c ? c->GetBoxTree() : nullptr;
}

int32_t TGameWorld_NewDalle3D_BigASE_Principal::GetNbCaseX() {
    const TGameWorld* w = CurrentGameWorld();
    return w ? w->GetSizeInCaseX() : 0;
}

// ---- pickable ----

TBoxTreePickable_NewDalle3D_BigASE::TBoxTreePickable_NewDalle3D_BigASE(TNewDalle3D_BigASE_SupportSticker* tile,
                                                                       TBoxTreeNode* root)
    : TBoxTreePickableObject(root, tile), Dalle(tile) {
    // A tile without geometry sets no box. It has no support buffer either, so PickRay turns it
    // down at once.
    if (tile && !tile->NoBox) SetBoundingBox(tile->BoxMin, tile->BoxMax);
}

bool TBoxTreePickable_NewDalle3D_BigASE::PickRay(const TRay& ray, TD3DVector& point, float& distance) {
    const TVertexAndIndexBuffer* b = Dalle ? Dalle->SupportBuffer : nullptr;
    if (!b) return false;
    // One picker, kept in the render context and made at the first pick, serves all these
    // pickables; the reference lets the new object be stored straight into the context.
    TPicker_VertexAndIndexBuffer*& picker = RenderWorldContext().TerrainPicker;
    if (!picker) picker = XalNew<TPicker_VertexAndIndexBuffer>();
    if (!picker->Pick(ray, b->GetIndices(), b->NbIndexUsed, *b, point)) return false;
    // The hit point is already in world coordinates, so the distance is measured straight from the
    // ray's origin.
    distance = VecDistance(ray.Origin, point);
    return true;
}

// ---- floor aspect and recorder ----

TGraphicCaseRecorderForSticker* TPlancher_GraphicCaseAspect_NewDalle3DBigASE::CreateCaseRecorder() {
    return World ? XalNew<TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker>(World) : nullptr;
}

TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker::
    TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker(TSuperGameWorld_NewDalle3D* world)
    : TGraphicCaseRecorderForSticker(TypeVertex(TVertexTypeKind::Small_L_Vertex)), World(world) {}

void TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker::ReleaseResources() {
    XalFreeAndNil(Stored);
    TGraphicCaseRecorderForSticker::ReleaseResources();
}

void TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker::OnCaseChanged() {
    // The case's coordinates are used directly as the tile's column and row. Dalle becomes null
    // when there is no such tile or it keeps no support, and the next recording then empties
    // Stored.
    Dalle = World ? dynamic_cast<TNewDalle3D_BigASE_SupportSticker*>(World->GetDalleSafe(CaseI, CaseJ)) : nullptr;
    Outdated = true;
}

TVertexAndIndexBuffer* TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker::FitStored(int32_t vertices,
                                                                                                  int32_t indices) {
    // The buffer is replaced only when either capacity is too small, so moving between cases of
    // similar size allocates nothing. One made for 300 vertices and 900 indices serves 200 and
    // 600, but 301 vertices call for a new one. It comes back cleared, and with room for at least
    // one of each.
    if (!Stored || Stored->GetVertexCapacity() < vertices || Stored->GetIndexCapacity() < indices) {
        XalFree(Stored);
        Stored = XalNew<TVertexAndIndexBuffer>(VertexType, std::max(indices, 1), std::max(vertices, 1));
    }
    Stored->Clear();
    return Stored;
}

void TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker::RecordCase(IIStickerVertexMaker* maker,
                                                                                 TSuperTriangleClipper* clipper,
                                                                                 IIXalVertexModifior* shader) {
    // Cleared even when nothing can be recorded: an empty result is a valid answer until the case
    // changes again.
    Outdated = false;
    const TVertexAndIndexBuffer* support = Dalle ? Dalle->SupportBuffer : nullptr;
    // The stored geometry keeps vertices of the recorder's type: another clipper cannot fill it.
    if (!support || !maker || !clipper || !clipper->Source() || !clipper->Result() || !VertexType ||
        clipper->Source()->GetVertexSize() != VertexType->GetVertexSize() || maker->GetMadeTypeVertex() != VertexType) {
        XalFreeAndNil(Stored);
        return;
    }
    const int32_t size = VertexType->GetVertexSize();
    // Cutting a triangle adds vertices: the piece goes through the clipper in batches of half its
    // capacity, each batch's result appended.
    const int32_t batch = std::max(clipper->Capacity() / 2, 3);
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    bool complete = true;
    auto flush = [&] {
        if (clipper->Source()->NbIndexUsed > 0) {
            clipper->ClearOverflow();
            clipper->ClipFrom(0);
            TVertexAndIndexBuffer* result = clipper->Result();
            // Vertices already gathered from earlier batches; the indices of this batch are
            // shifted by it.
            const int32_t base = int32_t(vertices.size() / size_t(size));
            // The two failures differ. After an overflow, what the clipper did produce is still
            // kept; a batch that would pass the 16-bit limit is left out whole, for example 40
            // vertices on top of 65500. Either way the case is reported as incomplete.
            if (clipper->Overflowed() || base + result->NbVertexUsed > 0xFFFF) complete = false;
            if (base + result->NbVertexUsed <= 0xFFFF && result->NbVertexUsed > 0) {
                // Run after clipping, so the vertices added along the cuts are shaded like the
                // others.
                if (shader) ModifyBufferInPlace(*result, shader);
                const uint8_t* v0 = result->GetVertex(0);
                vertices.insert(vertices.end(), v0, v0 + int64_t(result->NbVertexUsed) * size);
                for (int32_t i = 0; i < result->NbIndexUsed; ++i)
                    indices.push_back(uint16_t(result->GetIndices()[i] + base));
            }
        }
        // The clipper is emptied for the next batch whether or not this one gave anything;
        // otherwise its triangles would be clipped and appended again.
        clipper->StartForTile(nullptr);
    };
    clipper->StartForTile(nullptr);
    const uint16_t* ix = support->GetIndices();
    for (int32_t t = 0; t + 2 < support->NbIndexUsed; t += 3) {
        if (clipper->Source()->NbVertexUsed + 3 > batch || clipper->Source()->NbIndexUsed + 3 > batch) flush();
        int32_t first = 0;
        uint16_t* dstIx = nullptr;
        uint8_t* dstV = nullptr;
        // A triangle the clipper has no room for is skipped and the rest go on, so one refusal
        // costs one triangle, not the case.
        if (!clipper->AllocGeometry(3, 3, first, dstIx, dstV)) {
            complete = false;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            // The maker writes in place, in steps of the recorder's vertex size. The checks at the
            // top guarantee that the clipper's source has that same size.
            maker->MakeVertex(support->GetPosition(ix[t + k]), dstV + int64_t(k) * size);
            dstIx[k] = uint16_t(first + k);
        }
    }
    // The last batch is usually not full, so nothing in the loop has sent it through.
    flush();
    if (!complete)
        SendDebugMessage("TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker : case " +
                         std::to_string(CaseI) + "," + std::to_string(CaseJ) + " trop fine pour le clipper");
    if (indices.empty()) {
        XalFreeAndNil(Stored);
        return;
    }
    const int32_t n = int32_t(vertices.size() / size_t(size));
    TVertexAndIndexBuffer* s = FitStored(n, int32_t(indices.size()));
    // Vertices move as raw bytes, which holds because every layout was checked against VertexType.
    // The array cannot be empty here, since indices are only gathered along with vertices.
    std::memcpy(s->GetVertex(0), vertices.data(), vertices.size());
    s->NbVertexUsed = n;
    s->SetIndices(indices.data(), int32_t(indices.size()));
}

void TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker::RecordCaseUnclipped(IIStickerVertexMaker* maker) {
    Outdated = false;
    const TVertexAndIndexBuffer* support = Dalle ? Dalle->SupportBuffer : nullptr;
    if (!support || !maker || maker->GetMadeTypeVertex() != VertexType) {
        XalFreeAndNil(Stored);
        return;
    }
    // Without clipping, the support's triangles keep their order: one vertex is made for each
    // support vertex, so the index list is copied unchanged. A sticker may therefore cover the
    // whole tile, and no shader is run here.
    TVertexAndIndexBuffer* s = FitStored(support->NbVertexUsed, support->NbIndexUsed);
    for (int32_t i = 0; i < support->NbVertexUsed; ++i) maker->MakeVertex(support->GetPosition(i), s->GetVertex(i));
    s->NbVertexUsed = support->NbVertexUsed;
    s->SetIndices(support->GetIndices(), support->NbIndexUsed);
}

void TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker::RecolourCase(IIXalVertexColorModifior* setter,
                                                                                   uint32_t colour,
                                                                                   IIXalVertexModifior* shader) {
    // The setter takes the colour even when nothing is stored. On stored geometry the plain colour
    // is written first and the shader works over it; the order matters, since the setter would
    // wipe out the shading. Nothing is clipped again.
    if (setter) setter->SetColor(colour);
    if (!Stored) return;
    if (setter) ModifyBufferInPlace(*Stored, setter);
    if (shader) ModifyBufferInPlace(*Stored, shader);
}

void TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker::DrawCase(IIXalTriangleExportFilter* target) {
    if (Stored && Stored->NbIndexUsed > 0) AppendToExportFilter(*Stored, target);
}

void TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker::GetBoundingBox(TD3DVector& minimum,
                                                                                     TD3DVector& maximum) {
    if (!Dalle) return TGraphicCaseRecorderForSticker::GetBoundingBox(minimum, maximum);
    // This is the whole tile's box, not that of the recorded triangles, so it can be larger than
    // what DrawCase sends.
    minimum = Dalle->BoxMin;
    maximum = Dalle->BoxMax;
}

// ---- descriptions ----

void TGameWorld_BigModel3D_Carac::CompleteLodBounds(int32_t& forceLodMin, int32_t& forceLodMax) {
    // Fills in an upper bound left at zero. Bounds 0 and 0 become 0 and 10000, which in practice
    // lets the configured level through; 3 and 0 become 3 and 3, forcing level 3; 2 and 5 stay as
    // they are.
    if (forceLodMin <= 0 && forceLodMax == 0) forceLodMax = 10000;
    else if (forceLodMin > 0 && forceLodMax <= 0) forceLodMax = forceLodMin;
}

void TGameWorld_BigModel3D_Carac::XalLoaded() {
    // The bounds must be completed first, because the base call builds the world and ChooseLod
    // would cut every level to an upper bound of zero.
    CompleteLodBounds(ForceLodMin, ForceLodMax);
    TSuperGameWorld_NewDalle3DCarac::XalLoaded();
}

TSuperGameWorld_NewDalle3D* TGameWorld_BigModel3D_Carac::CreateGameWorld() {
    TGameWorld_NewDalle3D_BigASE* world = Principal ? XalNew<TGameWorld_NewDalle3D_BigASE_Principal>()
                                                    : XalNew<TGameWorld_NewDalle3D_BigASE>();
    TMultiCalqueIMArray* layers = MultiCalqueIMArray;
    // The cast gives null for a scene that is not 3D. The world is then built without a scene, and
    // without layers unless some were named.
    auto* scene = dynamic_cast<TXalGraphicScene_3D*>(Scene);
    // Without named layers the model goes to the scene's own.
    if (!layers) layers = scene ? scene->GetDefaultMultiCalqueIMArray() : nullptr;
    try {
        TXalArraySingle* heights = HighField ? HighField->GetHighField() : nullptr;
        world->CreateBigASE(heights, OrigineX, OrigineY, WorldSize, NbDalle3D, scene, PuissanceMax, OrigineOfModelX,
                            OrigineOfModelY, OrigineOfModelZ, Scale, Model3D, ForceLodMin, ForceLodMax, layers,
                            GameWorldName);
    } catch (const EXalError& e) {
        // The map loads on without its ground rather than stopping.
        SendDebugMessage(std::string("Arene non construite : ") + e.what());
        // Frees the half-built world along with the modifiers it has gathered. The null result
        // makes the base XalLoaded stop before linking anything. Only EXalError is handled this
        // way; other exceptions pass through.
        XalFree(world);
        return nullptr;
    }
    return world;
}

void TGameWorld_Arene::XalLoaded() {
    // With the switch off, both terrain levels of XalLoaded are stepped over: no level bounds are
    // completed, no world is built, and GameWorld_Created stays null.
    if (CFFlags() && CFFlags()->FArene) return TGameWorld_BigModel3D_Carac::XalLoaded();
    // Loaded as any object, but no world without the switch.
    TSuperXalObject::XalLoaded();
}
