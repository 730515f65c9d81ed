/*
 * Draws wire boxes by splitting the work between a model, which holds the shape's line indices and
 * knows how to place and colour its points, and a drawn box, which holds the bounds, colours,
 * world matrix and its own vertices. Changes to a drawn box only mark it out of date; its next
 * Draw rebuilds the vertices through the model, moves them with one shared transformer, and copies
 * them with the model's indices into the object to render for its level. A model finds that object
 * either directly on a layer or through a cache that serves several levels.
 */
#include "render/scene/arena/SupportGraphicBoundingBox.h"

#include <cstring>
#include <iterator>

#include "foundation/services/XalLogger.h"
#include "render/core/geometry/MacNewXalD3DVertex.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/images/Colours.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/renderstate/Presets.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/arena/ObjetARendreCacheMultiCalque.h"

XAL_IMPLEMENT_CLASS(TXalD3DRenderState_BoundingBox)
XAL_IMPLEMENT_CLASS(TVirtualDrawer_IIXalDrawable)
XAL_IMPLEMENT_CLASS(TMesh_Vertex_MatrixTransformer)
XAL_IMPLEMENT_CLASS(TObjetARendreBoundingBoxLines)
XAL_IMPLEMENT_CLASS(TModeleBoundingBox)
XAL_IMPLEMENT_CLASS(TModeleBoundingBoxGeneric)
XAL_IMPLEMENT_CLASS(TModeleBoundingBoxSimple)
XAL_IMPLEMENT_CLASS(TModeleBoundingBoxCorne)
XAL_IMPLEMENT_CLASS(TModeleBoundingBoxCadrePlatXY)
XAL_IMPLEMENT_CLASS(TModeleBoundingBox_CadreInterface)
XAL_IMPLEMENT_CLASS(TSupportGraphicBoundingBox)
XAL_IMPLEMENT_CLASS(TDefaultSupportGraphicBoundingBox)

namespace {

// Treats the position as a row vector with the translation in row 3: with only a translation of
// (10, 0, 0), the point (1, 2, 3) becomes (11, 2, 3). All three coordinates are read first because
// the result overwrites them in place.
void TransformAt(uint8_t* v, const TD3DMatrix& m) {
    const float x = ReadF(v, 0), y = ReadF(v, 4), z = ReadF(v, 8);
    WriteF(v, 0, x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0]);
    WriteF(v, 4, x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1]);
    WriteF(v, 8, x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]);
}

}  // namespace

void TXalD3DRenderState_BoundingBox::DeclareSubModes() {
    TXalD3DRenderStateUseSubMode::DeclareSubModes();
    Choose<TTexture1SubMode_Diffuse>(TFamily::Texture1);
    Choose<TAlphaSubMode_Non>(TFamily::Alpha);
    Choose<TLightSubMode_Non>(TFamily::Light);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
}

// ---- drawer ----

void TVirtualDrawer_IIXalDrawable::Draw() {
    if (FDrawable) FDrawable->Draw(nullptr);
}

// The drawable is only forgotten here, not freed: the drawer does not own it.
void TVirtualDrawer_IIXalDrawable::ReleaseResources() {
    TVirtualDrawer::ReleaseResources();
    FDrawable = nullptr;
}

// ---- matrix transformer ----

void TMesh_Vertex_MatrixTransformer::ModifyAll(TVertexAndIndexBuffer* buffer) {
    // Works in place, so a second call on the same vertices applies the matrix again. Vertices
    // under 12 bytes cannot hold the three position floats and are left alone.
    if (!buffer) return;
    const int32_t step = buffer->GetVertexSize();
    if (step < 12) return;
    for (int32_t i = 0; i < buffer->NbVertexUsed; ++i) TransformAt(buffer->GetVertex(i), FMatrix);
}

// Appends the source's vertices and indices to the destination and transforms only the copies.
// Every check comes before the first write, so a false result leaves the destination unchanged.
bool TMesh_Vertex_MatrixTransformer::ModifyAppended(const TVertexAndIndexBuffer& source,
                                                    TVertexAndIndexBuffer* destination) {
    if (!destination) return false;
    const int32_t step = destination->GetVertexSize();
    // The sums are 64-bit so that large counts cannot wrap around and pass the capacity checks.
    const int64_t vertices = int64_t(destination->NbVertexUsed) + source.NbVertexUsed;
    const int64_t indices = int64_t(destination->NbIndexUsed) + source.NbIndexUsed;
    // 16-bit indices cannot reach a vertex past 65,535; a short buffer would be written past.
    if (step < 12 || step != source.GetVertexSize() || vertices > destination->GetVertexCapacity() ||
        indices > destination->GetIndexCapacity() || vertices > 65536) {
        SendDebugMessage("TMesh_Vertex_MatrixTransformer.ModifyAppended : pas de place (" + std::to_string(vertices) +
                         " sommets, " + std::to_string(indices) + " indices)");
        return false;
    }
    const int32_t base = destination->NbVertexUsed;
    if (source.NbVertexUsed > 0)
        std::memcpy(destination->GetVertex(base), source.GetVertex(0), size_t(source.NbVertexUsed) * size_t(step));
    uint16_t* out = destination->GetIndices() + destination->NbIndexUsed;
    const uint16_t* in = source.GetIndices();
    // Source indices count from the source's own first vertex, so they are shifted by the vertices
    // already there: with 8 in the destination, index 3 becomes 11.
    for (int32_t i = 0; i < source.NbIndexUsed; ++i) out[i] = uint16_t(in[i] + base);
    destination->NbVertexUsed = int32_t(vertices);
    destination->NbIndexUsed = int32_t(indices);
    for (int32_t i = base; i < destination->NbVertexUsed; ++i) TransformAt(destination->GetVertex(i), FMatrix);
    return true;
}

// ---- the lines' object ----

TXalTypeVertex* TObjetARendreBoundingBoxLines::GetTypeVertex() { return TypeVertex(TVertexTypeKind::Small_L_Vertex); }

// ---- box models ----

void TModeleBoundingBox::AfterConstruction() {
    // Init calls virtual methods, which would not reach the derived shape from the base
    // constructor, so it waits until construction is over.
    TSuperXalObject::AfterConstruction();
    Init();
}

// The order matters at the end: FIndexBuffer must be assigned before FillIndices runs, because
// SetLineIndices writes through that field and does nothing while it is null. The cache is shared,
// so the model takes a reference that ReleaseResources gives back.
void TModeleBoundingBox::Init() {
    SharedTransformer();
    FDrawerHandler = GetDrawerHandler();
    CreateRenderObjects(FObject, FMulti);
    if (FMulti) FMulti->AddRef();
    FVertexCount = GetVertexCount();
    FIndexBuffer = CreateVertexAndIndexBuffer();
    FillIndices(FIndexBuffer);
}

void TModeleBoundingBox::ReleaseResources() {
    // Clears the default if it is this model, so that GetDefault cannot return a freed one.
    if (RenderScene().DefaultBoxModel == this) RenderScene().DefaultBoxModel = nullptr;
    XalFreeAndNil(FObject);
    if (FMulti) FMulti->ReleaseRef();
    FMulti = nullptr;
    XalFreeAndNil(FIndexBuffer);
    TSuperXalObject::ReleaseResources();
}

void TModeleBoundingBox::SetLineIndices(int32_t index, uint16_t a, uint16_t b) {
    if (!FIndexBuffer || index < 0 || 2 * index + 1 >= FIndexBuffer->GetIndexCapacity()) return;
    uint16_t* ix = FIndexBuffer->GetIndices();
    ix[2 * index] = a;
    ix[2 * index + 1] = b;
    if (FIndexBuffer->NbIndexUsed < 2 * index + 2) FIndexBuffer->NbIndexUsed = 2 * index + 2;
}

// A model made on a single layer has one object and ignores the level; otherwise the cache picks
// the object for it.
TObjetARendre* TModeleBoundingBox::GetObjetARendreForLevel(int32_t level) {
    if (FObject) return FObject;
    return FMulti ? FMulti->GetObjetARendre(level) : nullptr;
}

// The buffer belongs to the caller and is reused between rebuilds, being replaced only when too
// small for this shape. The used count is reset first, so a refused fill leaves an empty buffer,
// not the old box.
void TModeleBoundingBox::BuildVertexBuffer(TVertexAndIndexBuffer*& buffer, const TD3DVector& mini,
                                           const TD3DVector& maxi, uint32_t bottomColour, uint32_t topColour) {
    if (buffer && buffer->GetVertexCapacity() < FVertexCount) XalFreeAndNil(buffer);
    if (!buffer) buffer = XalNew<TVertexAndIndexBuffer>(TypeVertex(TVertexTypeKind::Small_L_Vertex), 0, FVertexCount);
    buffer->NbVertexUsed = 0;
    FillVertices(buffer, mini, maxi, bottomColour, topColour);
    buffer->CreateOrUpdateXalVertexBuffer();
}

void TModeleBoundingBox::SetDefault(TModeleBoundingBox* model) { RenderScene().DefaultBoxModel = model; }
void TModeleBoundingBox::ClearDefault() { RenderScene().DefaultBoxModel = nullptr; }
TModeleBoundingBox* TModeleBoundingBox::GetDefault() { return RenderScene().DefaultBoxModel; }

// One transformer serves all boxes, so its matrix is whatever the last user set: set it just
// before each use. It is made on demand, even after ReleaseSharedTransformer.
TMesh_Vertex_MatrixTransformer* TModeleBoundingBox::SharedTransformer() {
    TRenderSceneContext& rs = RenderScene();
    if (!rs.BoxTransformer)
        rs.BoxTransformer = XalNew<TMesh_Vertex_MatrixTransformer>(TypeVertex(TVertexTypeKind::Small_L_Vertex));
    return rs.BoxTransformer;
}

void TModeleBoundingBox::ReleaseSharedTransformer() { XalFreeAndNil(RenderScene().BoxTransformer); }

void TModeleBoundingBoxGeneric::ReleaseResources() {
    TModeleBoundingBox::ReleaseResources();  // the objects that use the preset go first
    // FOwnRenderState is set only when the model made the preset itself; a render state from
    // elsewhere is just forgotten.
    XalFreeAndNil(FOwnRenderState);
    FRenderState = nullptr;
}

// Follows the same choice as CreateRenderObjects: the layer if there is one, else the given array,
// else the current default array.
TVirtualDrawer_Handler* TModeleBoundingBoxGeneric::GetDrawerHandler() {
    if (FLayer) return FLayer->DrawerHandler();
    TMultiCalqueIMArray* array = FArray ? FArray : GetMultiCalqueIMArray();
    return array ? array->DrawerHandler() : nullptr;
}

// Sets at most one of the two results: an object made directly on the layer, or a cache from the
// dictionary. Both stay null when there is neither a layer nor a dictionary.
void TModeleBoundingBoxGeneric::CreateRenderObjects(TObjetARendre*& object, TObjetARendreCacheMultiCalque*& multi) {
    object = nullptr;
    multi = nullptr;
    if (!FRenderState && RenderCore().SubModeGrouper) FRenderState = FOwnRenderState = CreatePreset<TXalD3DRenderState_BoundingBox>();
    if (FLayer) {
        auto* lines = XalNew<TObjetARendreBoundingBoxLines>();
        lines->Create(FLayer, nullptr, nullptr, FRenderState);
        object = lines;
    } else if (TObjetARendreCacheMultiCalqueDico* dico = TObjetARendreCacheMultiCalqueDico::Global()) {
        if (FTexture.empty()) {
            multi = dico->FindOrCreateByTexture(TObjetARendreBoundingBoxLines::StaticClass(), FArray, false,
                                                FRenderState, nullptr, nullptr);
        } else {
            TTSEncaps* group = nullptr;
            multi = dico->FindOrCreateByTextureName(TObjetARendreBoundingBoxLines::StaticClass(), FArray, false, group,
                                                    FRenderState, nullptr, FTexture);
        }
    }
}

// Holds indices only, two per line and no vertices: a shape of 14 lines gets room for 28 indices.
TVertexAndIndexBuffer* TModeleBoundingBoxGeneric::CreateVertexAndIndexBuffer() {
    int32_t count = 0;
    Lines(count);
    return XalNew<TVertexAndIndexBuffer>(TypeVertex(TVertexTypeKind::Small_L_Vertex), 2 * count, 0);
}

void TModeleBoundingBoxGeneric::FillIndices(TVertexAndIndexBuffer*) {
    int32_t count = 0;
    const TLine* lines = Lines(count);
    for (int32_t i = 0; i < count; ++i) SetLineIndices(i, lines[i].A, lines[i].B);
}

// Blends by height: in a box from z 0 to 2, a vertex at z 0.5 gets the blend factor 0.25 from
// bottom to top. The top colour comes before the bottom one here, the reverse of FillVertices, and
// both have the same type, so a swapped call still compiles.
void TModeleBoundingBoxGeneric::SetVertexColor(uint8_t* vertex, const TD3DVector& mini, uint32_t topColour,
                                               uint32_t bottomColour, const TD3DVector& maxi) {
    WriteU(vertex, 16, 0);
    WriteU(vertex, 20, 0);
    WriteU(vertex, 24, 0);
    const float h = maxi.z - mini.z;
    // A box without height would divide by zero, so it takes the bottom colour.
    if (h == 0.0f) {
        WriteU(vertex, 12, bottomColour);
        return;
    }
    WriteU(vertex, 12, LerpARGB(bottomColour, topColour, (ReadF(vertex, 8) - mini.z) / h));
}

// Each bit of the index picks the maximum on one axis: 1 for x, 2 for y, 4 for z. Index 5 is
// therefore (maxi.x, mini.y, maxi.z). The line tables below rely on this numbering.
TD3DVector TModeleBoundingBoxGeneric::Corner(int32_t index, const TD3DVector& mini, const TD3DVector& maxi) {
    return TD3DVector{(index & 1) ? maxi.x : mini.x, (index & 2) ? maxi.y : mini.y, (index & 4) ? maxi.z : mini.z};
}

void TModeleBoundingBoxGeneric::FillVertices(TVertexAndIndexBuffer* buffer, const TD3DVector& mini,
                                             const TD3DVector& maxi, uint32_t bottomColour, uint32_t topColour) {
    const int32_t n = GetVertexCount();
    // 16 is the size of the local points array, and 28 bytes is the end of the last field
    // SetVertexColor writes (offset 24 plus 4).
    if (!buffer || n <= 0 || n > 16 || buffer->GetVertexCapacity() < n || buffer->GetVertexSize() < 28) return;
    TD3DVector points[16];
    Positions(points, mini, maxi);
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* v = buffer->GetVertex(i);
        std::memset(v, 0, size_t(buffer->GetVertexSize()));
        WriteF(v, 0, points[i].x);
        WriteF(v, 4, points[i].y);
        WriteF(v, 8, points[i].z);
        Colour(i, v, mini, maxi, bottomColour, topColour);
    }
    buffer->NbVertexUsed = n;
}

// ---- the four shapes ----

const TModeleBoundingBoxGeneric::TLine* TModeleBoundingBoxSimple::Lines(int32_t& count) const {
    // The first twelve pairs are the box's edges; the last two are the diagonals of the face at
    // mini.z.
    static constexpr TLine kLines[] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {0, 4}, {1, 5}, {3, 7},
                                       {2, 6}, {4, 5}, {5, 7}, {7, 6}, {6, 4}, {0, 3}, {1, 2}};
    count = int32_t(std::size(kLines));
    return kLines;
}

void TModeleBoundingBoxSimple::Positions(TD3DVector* out, const TD3DVector& mini, const TD3DVector& maxi) {
    for (int32_t i = 0; i < 8; ++i) out[i] = Corner(i, mini, maxi);
}

const TModeleBoundingBoxGeneric::TLine* TModeleBoundingBoxCorne::Lines(int32_t& count) const {
    // Corner 7 is cut off: the edges from 6, 5 and 3 stop at points 7, 8 and 9, and the last three
    // lines join these into a triangle.
    static constexpr TLine kLines[] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {0, 4}, {1, 5}, {2, 6}, {4, 5}, {6, 4},
                                       {0, 3}, {1, 2}, {5, 8}, {6, 7}, {3, 9}, {7, 8}, {8, 9}, {9, 7}};
    count = int32_t(std::size(kLines));
    return kLines;
}

void TModeleBoundingBoxCorne::Positions(TD3DVector* out, const TD3DVector& mini, const TD3DVector& maxi) {
    for (int32_t i = 0; i < 7; ++i) out[i] = Corner(i, mini, maxi);
    const TD3DVector top = Corner(7, mini, maxi);
    // Points 7, 8 and 9 lie 80% of the way from these corners to the missing one. In a box from 0
    // to 1, corner 6 at (0, 1, 1) gives (0.8, 1, 1). The order must match the line table.
    const int32_t from[3] = {6, 5, 3};
    for (int32_t k = 0; k < 3; ++k) {
        const TD3DVector& c = out[from[k]];
        out[7 + k] = TD3DVector{c.x + 0.8f * (top.x - c.x), c.y + 0.8f * (top.y - c.y), c.z + 0.8f * (top.z - c.z)};
    }
}

const TModeleBoundingBoxGeneric::TLine* TModeleBoundingBoxCadrePlatXY::Lines(int32_t& count) const {
    static constexpr TLine kLines[] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    count = int32_t(std::size(kLines));
    return kLines;
}

// Corners 0 to 3 have the z bit clear, so the frame lies flat at mini.z and maxi.z plays no part.
void TModeleBoundingBoxCadrePlatXY::Positions(TD3DVector* out, const TD3DVector& mini, const TD3DVector& maxi) {
    for (int32_t i = 0; i < 4; ++i) out[i] = Corner(i, mini, maxi);
}

void TModeleBoundingBoxCadrePlatXY::Colour(int32_t, uint8_t* vertex, const TD3DVector&, const TD3DVector&,
                                           uint32_t bottomColour, uint32_t) {
    WriteU(vertex, 12, bottomColour);
}

const TModeleBoundingBoxGeneric::TLine* TModeleBoundingBox_CadreInterface::Lines(int32_t& count) const {
    static constexpr TLine kLines[] = {{0, 1}, {0, 3}, {2, 5}, {4, 5}};
    count = int32_t(std::size(kLines));
    return kLines;
}

// Corners 1 and 2 are stored twice because each is shared by a line of either colour. Points 0, 1
// and 3 form the two sides at mini.x and mini.y; points 2, 4 and 5 form the two at maxi.x and
// maxi.y.
void TModeleBoundingBox_CadreInterface::Positions(TD3DVector* out, const TD3DVector& mini, const TD3DVector& maxi) {
    out[0] = Corner(0, mini, maxi);
    out[1] = out[2] = Corner(1, mini, maxi);
    out[3] = out[4] = Corner(2, mini, maxi);
    out[5] = Corner(3, mini, maxi);
}

// Both ends of each line get the same colour, so no side shows a gradient: the sides meeting at
// the minimum corner take the bottom colour, the other two the top colour.
void TModeleBoundingBox_CadreInterface::Colour(int32_t index, uint8_t* vertex, const TD3DVector&, const TD3DVector&,
                                               uint32_t bottomColour, uint32_t topColour) {
    WriteU(vertex, 12, (index == 0 || index == 1 || index == 3) ? bottomColour : topColour);
}

// ---- drawn box ----

TSupportGraphicBoundingBox::TSupportGraphicBoundingBox() : FWorld(kIdentityMatrix) {
    FDrawer = XalNew<TVirtualDrawer_IIXalDrawable>(this);
}

void TSupportGraphicBoundingBox::ReleaseResources() {
    if (FDrawer) {
        // The drawer points back at this box, so it is switched off before it is freed.
        FDrawer->SetActive(false);
        XalFreeAndNil(FDrawer);
    }
    if (FObject) FObject->ReleaseRef();
    FObject = nullptr;
    XalFreeAndNil(FVertexBuffer);
    TSuperXalObject::ReleaseResources();
}

void TSupportGraphicBoundingBox::SetBox(const TD3DVector& mini, const TD3DVector& maxi) {
    FMin = mini;
    FMax = maxi;
    // A flat axis is drawn (and inverted by the box tests) 0.001 thick.
    if (FMin.x == FMax.x) FMax.x += 0.001f;
    if (FMin.y == FMax.y) FMax.y += 0.001f;
    if (FMin.z == FMax.z) FMax.z += 0.001f;
    FUpToDate = false;
}

// The box holds a reference on the object to render but none on the model, which must therefore
// outlive its use here. A null model detaches the box, and Draw then does nothing.
void TSupportGraphicBoundingBox::Setup(const TD3DVector& mini, const TD3DVector& maxi, int32_t level,
                                       TModeleBoundingBox* model) {
    SetBox(mini, maxi);
    FLevel = level;
    FModel = model;
    if (FObject) FObject->ReleaseRef();
    FObject = model ? model->GetObjetARendreForLevel(level) : nullptr;
    if (FObject) FObject->AddRef();
    FDrawer->SetHandler(model ? model->DrawerHandler() : nullptr);
}

void TSupportGraphicBoundingBox::SetMatrix(const TD3DMatrix& m) {
    FWorld = m;
    FUpToDate = false;
}

void TSupportGraphicBoundingBox::SetBottomColor(uint32_t c) {
    FBottomColour = c;
    FUpToDate = false;
}

void TSupportGraphicBoundingBox::SetTopColor(uint32_t c) {
    FTopColour = c;
    FUpToDate = false;
}

void TSupportGraphicBoundingBox::SetVisible(bool flag) {
    FVisible = flag;
    FDrawer->SetActive(flag);
}

// Starts from fresh box coordinates each time, since the transformer overwrites them and would
// otherwise add the matrix to the previous result. Colours are set before the transform, so the
// gradient follows the box's own z axis even when it is rotated.
void TSupportGraphicBoundingBox::Rebuild() {
    if (!FModel) return;
    FModel->BuildVertexBuffer(FVertexBuffer, FMin, FMax, FBottomColour, FTopColour);
    TMesh_Vertex_MatrixTransformer* t = TModeleBoundingBox::SharedTransformer();
    t->SetMatrix(FWorld);
    t->ModifyAll(FVertexBuffer);
    FUpToDate = true;
    ++Rebuilds;
}

void TSupportGraphicBoundingBox::Draw(IIGeometryCache* cache) {
    (void)cache;  // the box draws into its model's object to render
    if (!FModel) return;
    if (!FUpToDate) Rebuild();
    auto* target = dynamic_cast<TObjetARendreCache*>(FObject);
    TVertexAndIndexBuffer* lines = FModel->IndexBuffer();
    if (!target || !FVertexBuffer || !lines) return;
    // The vertices are copied below as raw bytes, so both sides must share the same layout.
    if (target->GetTypeVertex() != FVertexBuffer->GetTypeVertex()) return;
    int32_t first = 0;
    uint16_t* ix = nullptr;
    uint8_t* vx = nullptr;
    // When no room is given, the box is left out of this draw and its vertices stay valid for the
    // next.
    if (!target->AllocGeometry(FVertexBuffer->NbVertexUsed, lines->NbIndexUsed, first, ix, vx)) return;
    std::memcpy(vx, FVertexBuffer->GetVertex(0), size_t(FVertexBuffer->NbVertexUsed) * size_t(FVertexBuffer->GetVertexSize()));
    const uint16_t* in = lines->GetIndices();
    // Shifts the model's indices to where this box's vertices landed: with first at 100, index 3
    // becomes 103.
    for (int32_t i = 0; i < lines->NbIndexUsed; ++i) ix[i] = uint16_t(in[i] + first);
}

TDefaultSupportGraphicBoundingBox::TDefaultSupportGraphicBoundingBox() {
    // Opaque green at both ends, so the height blend shows a single colour.
    FBottomColour = FTopColour = 0xFF00FF00u;
}

void TDefaultSupportGraphicBoundingBox::AfterConstruction() {
    TSupportGraphicBoundingBox::AfterConstruction();
    // SetBox turns the zero bounds into a box 0.001 thick on each axis. The default model is read
    // once, here: setting another later does not change this box.
    Setup(TD3DVector{0, 0, 0}, TD3DVector{0, 0, 0}, 0, TModeleBoundingBox::GetDefault());
}
