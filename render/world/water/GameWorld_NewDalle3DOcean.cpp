/*
 * Builds and draws the sea over a height field as a grid of flat tiles, each classed as open sea,
 * shore or full land. The description at the end creates the terrain; loading makes two factories,
 * through which each portion of the big picture gets its render objects, and two displayer sets,
 * one of which each tile takes according to its class. In each frame the visible tiles that are
 * not full land are submitted and noted in DrawnDalles3D. The wave layer and the reflection pass
 * both work from that list, so it must be filled before they run and emptied before the tiles are
 * freed.
 */
#include "render/world/water/GameWorld_NewDalle3DOcean.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "app/tasks/TaskControler.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/core/images/Colours.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/layers/CalqueIM.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/scene/frame/CalqueIMTerminal_Identity.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/visibility/Ray.h"
#include "render/world/decals/TextureAnimationDescriptor.h"
#include "render/world/plates/ObjetARendreLand.h"
#include "render/world/plates/TriangleClipperRectangle.h"
#include "render/world/terrain/NewZoneVisible_Calculator.h"
#include "render/world/water/XalArrayD3DColor.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/TerrainTopology.h"

XAL_IMPLEMENT_CLASS(TNewDalle3DOcean)
XAL_MARK_INTERNAL(TNewDalle3DOcean)
XAL_IMPLEMENT_CLASS(TNewDalle3DAffichorContainer_Set_HauteMer)
XAL_MARK_INTERNAL(TNewDalle3DAffichorContainer_Set_HauteMer)
XAL_IMPLEMENT_CLASS(TNewDalle3DAffichorContainer_Set_BasseMer)
XAL_MARK_INTERNAL(TNewDalle3DAffichorContainer_Set_BasseMer)
XAL_IMPLEMENT_CLASS(TOceanObjetARendreFactory)
XAL_MARK_INTERNAL(TOceanObjetARendreFactory)
XAL_IMPLEMENT_CLASS(TBigTexOfGameWorldNewDalle3D_Ocean)
XAL_MARK_INTERNAL(TBigTexOfGameWorldNewDalle3D_Ocean)
XAL_IMPLEMENT_CLASS(TPortionBigTexOfGameWorldNewDalle3D_Ocean)
XAL_MARK_INTERNAL(TPortionBigTexOfGameWorldNewDalle3D_Ocean)
XAL_IMPLEMENT_CLASS(TBoxTreePickable_OceanRectangle)
XAL_MARK_INTERNAL(TBoxTreePickable_OceanRectangle)
XAL_IMPLEMENT_CLASS(TMesh_Clipper)
XAL_MARK_INTERNAL(TMesh_Clipper)
XAL_IMPLEMENT_CLASS(TMesh_VertexConvertor_IIXalVertexModifior)
XAL_MARK_INTERNAL(TMesh_VertexConvertor_IIXalVertexModifior)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGameWorldRefletMer)
void TGameWorldRefletMer::BindProperties(TPropertyBinder<TGameWorldRefletMer>& b) {
    b.readonly("HauteurEau", &TGameWorldRefletMer::GetHauteurEau);
    b.readonly("NbSubDivision", &TGameWorldRefletMer::GetNbSubDivision);
}
XAL_MARK_INTERNAL(TGameWorldRefletMer)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGameWorld_NewDalle3DOcean)
void TGameWorld_NewDalle3DOcean::BindProperties(TPropertyBinder<TGameWorld_NewDalle3DOcean>& b) {
    using C = TGameWorld_NewDalle3DOcean;
    b.readonly("_GameWorldRefletMer", &C::Get_GameWorldRefletMer);
    b.readonly("CalqueIM", &C::GetCalqueIM);
    b.readonly("HauteurEau", &C::GetHauteurEau);
    b.prop("BumpVitesse_X", &C::BumpVitesse_X);
    b.prop("BumpVitesse_Y", &C::BumpVitesse_Y);
    // This goes through its setter because BumpScale is derived from it; IntensiteReflet does the
    // same for ReflectionColour. The two speeds are plain fields, since AdvanceBump reads them
    // afresh at each call.
    b.prop("BumpTiling", &C::GetBumpTiling, &C::SetBumpTiling);
    b.prop("UseAllMerMethode", &C::UseAllMerMethode);
    b.prop("IntensiteReflet", &C::GetIntensiteReflet, &C::SetIntensiteReflet);
}
XAL_MARK_INTERNAL(TGameWorld_NewDalle3DOcean)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGameWorld_Ocean_Carac)
void TGameWorld_Ocean_Carac::BindProperties(TPropertyBinder<TGameWorld_Ocean_Carac>& b) {
    using C = TGameWorld_Ocean_Carac;
    b.prop("HauteurEau", &C::HauteurEau);
    b.prop("ErrorFileName", &C::ErrorFileName);
    b.prop("Texture", &C::Texture);
    b.prop("CalqueIMOcean", &C::CalqueIMOcean);
    b.prop("CalqueIMVague", &C::CalqueIMVague);
    b.prop("IntensiteReflet", &C::IntensiteReflet);
    b.prop("ImageVague1", &C::ImageVague1);
    b.prop("ImageVague2", &C::ImageVague2);
    // Owned, as is the second speed: ReleaseResources frees both. The layers are only referred to.
    b.prop("VitesseVague1", &C::VitesseVague1).owned();
    b.prop("VitesseVague2", &C::VitesseVague2).owned();
}

namespace {
constexpr uint32_t kOceanTileColour = PackARGB(255, 255, 255, 255);

// The sea's depth clip: positive for points nearer the eye than the clip distance, which the
// clipper removes so that no vertex reaches the projection at w near 0.
float OceanDepthPlane(const TSuperGameWorld_NewDalle3D* world, const void* vertex) {
    // The cast holds because SetReflectionObject, which installs this function, gives the clipper
    // the ocean itself as its world.
    const auto* ocean = static_cast<const TGameWorld_NewDalle3DOcean*>(world);
    const TSuperCameraNavigator* camera = ocean->SuperCamera;
    // Negative means kept, so without a camera nothing is clipped.
    if (!camera) return -1;
    TD3DVector p;
    std::memcpy(&p, vertex, 12);
    const TD3DVector eye = camera->GetPosition(), dir = camera->GetDirection();
    // Distance along the view direction, not from the eye point. With a clip distance of 1.1, a
    // point at depth 0.5 gives 0.6 and is removed; one at depth 5 gives -3.9 and is kept.
    const float depth = (p.x - eye.x) * dir.x + (p.y - eye.y) * dir.y + (p.z - eye.z) * dir.z;
    return ocean->ClipDistance - depth;
}

// Length of the previous turn, which paces the waves and the reflection; without a task controller
// a fixed 0.05 s stands in.
float TurnSeconds() {
    const TTaskControler* c = TTaskControler::Global();
    return c ? c->GetDureeTourPrecedentEnSec() : 0.05f;
}
}  // namespace

// ---- displayer sets ----
void TNewDalle3DAffichorContainer_Set_HauteMer::ComputeVertex(const TNewDalle3DAffichorSommet* sommet,
                                                             const TSuperNewDalle3D* tile, uint8_t* d,
                                                             const TSuperXalObject* info, const void* extra) {
    // The base class writes the whole vertex first, then its z, the float at byte 8 after x and y,
    // is replaced by the water height. In the other order the base would overwrite the sea level
    // with its own height.
    TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand::ComputeVertex(sommet, tile, d, info, extra);
    std::memcpy(d + 8, &HauteurEau, 4);
}

// ---- objects to render ----
TObjetARendreCache* TOceanObjetARendreFactory::CreateObjetARendre(TDXSurfaceForTextureIm* texture) {
    // A null result is allowed: the portion then keeps a null cache and RenderVisibleDalles skips
    // its tiles.
    TObjetARendreCacheDico* dico = ObjetARendreCacheDico();
    if (!dico || !texture) return nullptr;
    // The render state is the only part of the request that depends on Blended. Two factories with
    // the same layer and the same Blended therefore ask the dictionary for the same object, which
    // RegisterCaches allows for.
    ZIDGroupRenderState* state =
        Blended ? static_cast<ZIDGroupRenderState*>(TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling_NoZBuffer::GetInstance())
                : static_cast<ZIDGroupRenderState*>(TXalD3DRenderState_NoAlpha_LVertex_NoCulling_NoZBuffer::GetInstance());
    return dico->Get(TObjetARendreWithoutRepere_Small_L_Vertex::StaticClass(),
                     &TObjetARendreWithoutRepere_Small_L_Vertex::Make, Layer, texture, nullptr, state);
}

TBigTexOfGameWorldNewDalle3D_Ocean* TBigTexOfGameWorldNewDalle3D_Ocean::Create(const TBigTexTerrain& terrain,
                                                                               const std::string& name,
                                                                               IIOBjetARendreFactory* hauteMer,
                                                                               IIOBjetARendreFactory* basseMer) {
    auto* t = XalNew<TBigTexOfGameWorldNewDalle3D_Ocean>();
    // CreatePortion copies both factories into each portion, so they must be in place before Init
    // or any later call makes one.
    t->HauteMerFactory = hauteMer;
    t->BasseMerFactory = basseMer;
    try {
        t->Init(terrain, name, true);
    } catch (...) {
        // The caller never receives the pointer when Init throws, so the half-built object is
        // freed here before the exception goes on.
        XalFree(t);
        throw;
    }
    return t;
}

TPortionBigTexOfGameWorldNewDalle3D* TBigTexOfGameWorldNewDalle3D_Ocean::CreatePortion(TDXSurfaceForTextureIm* texture,
                                                                                      float x0, float y0) {
    auto* p = XalNew<TPortionBigTexOfGameWorldNewDalle3D_Ocean>();
    p->Owner = this;
    p->HauteMerFactory = HauteMerFactory;
    p->BasseMerFactory = BasseMerFactory;
    p->X0 = x0;
    p->Y0 = y0;
    p->SetTexture(texture);
    // Must come last: it asks the factories for render objects on the portion's texture, so both
    // have to be set by now.
    p->InitPortion();
    return p;
}

// Takes one reference for each pointer. When both factories return the same object it is counted
// twice, and ReleaseResources gives both references back.
void TPortionBigTexOfGameWorldNewDalle3D_Ocean::InitPortion() {
    HauteMerCache = HauteMerFactory ? HauteMerFactory->CreateObjetARendre(GetTexture()) : nullptr;
    if (HauteMerCache) HauteMerCache->AddRef();
    BasseMerCache = BasseMerFactory ? BasseMerFactory->CreateObjetARendre(GetTexture()) : nullptr;
    if (BasseMerCache) BasseMerCache->AddRef();
}

void TPortionBigTexOfGameWorldNewDalle3D_Ocean::RegisterCaches(TNewList* caches) {
    if (!caches) return;
    if (HauteMerCache) caches->Add(HauteMerCache);
    // Opaque shores share the open sea's object.
    if (BasseMerCache && BasseMerCache != HauteMerCache) caches->Add(BasseMerCache);
}

// Gives back exactly the references InitPortion took, then clears the pointers so that a second
// call releases nothing.
void TPortionBigTexOfGameWorldNewDalle3D_Ocean::ReleaseResources() {
    if (HauteMerCache) HauteMerCache->ReleaseRef();
    if (BasseMerCache) BasseMerCache->ReleaseRef();
    HauteMerCache = BasseMerCache = nullptr;
    TPortionBigTexOfGameWorldNewDalle3D::ReleaseResources();
}

// ---- mesh helpers ----
bool TMesh_Clipper::Convert(const uint8_t* vertices, int32_t vertexCount, const uint16_t* indices, int32_t indexCount,
                            TVertexAndIndexBuffer& destination, bool append) {
    // Loads the mesh into the clipper's own source buffer, clips it from the first index on, then
    // copies the result into the destination. The vertices must already be in the clipper's source
    // format, since they are copied as raw bytes. False means that nothing usable was written.
    if (!Clipper || vertexCount <= 0 || indexCount <= 0) return false;
    Clipper->ResetPass();
    Clipper->StartForTile(nullptr);
    int32_t first = 0;
    uint16_t* ci = nullptr;
    uint8_t* cv = nullptr;
    if (!Clipper->AllocGeometry(vertexCount, indexCount, first, ci, cv)) return false;
    std::memcpy(cv, vertices, size_t(vertexCount) * size_t(Clipper->Source()->GetVertexSize()));
    for (int32_t i = 0; i < indexCount; ++i) {
        // An index past the vertices given would read beyond them.
        if (indices[i] >= vertexCount) {
            // Drops the geometry already copied in, so that a refused mesh leaves nothing for a
            // later pass.
            Clipper->ClearSource();
            return false;
        }
        // Indices count from the mesh's own first vertex, so they are shifted to where the clipper
        // placed it.
        ci[i] = uint16_t(indices[i] + first);
    }
    Clipper->ClipFrom(0);
    const TVertexAndIndexBuffer* r = Clipper->Result();
    // Cleared before the empty test below, so a mesh that is clipped away whole returns true with
    // an empty destination. Callers must therefore test NbIndexUsed as well as the result.
    if (!append) destination.Clear();
    uint8_t* dv = nullptr;
    uint16_t* di = nullptr;
    int32_t base = 0;
    if (r->NbVertexUsed == 0) return true;
    // The vertices are copied byte for byte, so both formats must have the same size.
    if (r->GetVertexSize() != destination.GetVertexSize() ||
        !destination.Reserve(r->NbVertexUsed, r->NbIndexUsed, dv, di, base))
        return false;
    std::memcpy(dv, r->GetVertex(0), size_t(r->NbVertexUsed) * size_t(r->GetVertexSize()));
    const uint16_t* ri = r->GetIndices();
    // With append the destination may already hold vertices: when 10 are there, index 2 of the
    // result becomes 12.
    for (int32_t i = 0; i < r->NbIndexUsed; ++i) di[i] = uint16_t(ri[i] + base);
    return true;
}

bool TMesh_VertexConvertor_IIXalVertexModifior::Convert(const TVertexAndIndexBuffer& source,
                                                       TVertexAndIndexBuffer& destination) {
    // Emptied before the modifier is tested, so a failed conversion never leaves the previous mesh
    // behind.
    destination.Clear();
    if (!Modifior) return false;
    uint8_t* dv = nullptr;
    uint16_t* di = nullptr;
    int32_t base = 0;
    if (!destination.Reserve(source.NbVertexUsed, source.NbIndexUsed, dv, di, base)) return false;
    // The step is the destination's vertex size because the modifier may write another format than
    // it reads, as the reflection does.
    const int32_t size = destination.GetVertexSize();
    for (int32_t i = 0; i < source.NbVertexUsed; ++i)
        Modifior->ModifyVertex(source.GetVertex(i), 0, dv + size_t(i) * size_t(size));
    // Vertices keep their number and order and the destination was just emptied, so the indices
    // are copied unshifted.
    if (source.NbIndexUsed > 0) std::memcpy(di, source.GetIndices(), size_t(source.NbIndexUsed) * sizeof(uint16_t));
    return true;
}

// ---- the wave layer ----
void TGameWorldRefletMer::ReleaseResources() {
    if (ObjetARendre) ObjetARendre->ReleaseRef();
    ObjetARendre = nullptr;
    TSuperXalObject::ReleaseResources();
}

// Read from the ocean at each call rather than stored, so it follows the ocean's height; 0 before
// Init.
float TGameWorldRefletMer::GetHauteurEau() const { return Ocean ? Ocean->HauteurEau : 0.0f; }

void TGameWorldRefletMer::Init(TGameWorld_NewDalle3DOcean* ocean, int32_t nbSubDivision, const std::string& image1,
                               const std::string& image2, int32_t periodTiles1, int32_t periodTiles2, float fadeFactor,
                               TSuperCameraNavigator* camera, TCalqueIMTerminal* layer) {
    Ocean = ocean;
    Camera = camera;
    Layer = layer;
    // At 64 subdivisions a tile has 65 x 65 = 4225 vertices, which still fits 16-bit indices; at
    // least 1 keeps the division in Update valid.
    NbSubDivision = std::clamp(nbSubDivision, 1, 64);
    Image1 = image1;
    Image2 = image2;
    const float tile = ocean ? ocean->SizeNewDalle3D : 1.0f;
    // A grid of fewer than 8 tiles would give a period of 0 and divide by it.
    Period1 = std::max(1, periodTiles1) * tile;
    Period2 = std::max(1, periodTiles2) * tile;
    FadeDistance = fadeFactor * tile;
    Enabled = true;
    // Default speeds, in proportion to the fade distance. With tiles of 10 and a factor of 5.3 the
    // distance is 53, so the first picture drifts 1.06 units a second on each axis.
    // CreateGameWorld replaces them when the description gives random speeds.
    Velocity1 = {0.02f * FadeDistance, 0.02f * FadeDistance, 0};
    Velocity2 = {-0.024f * FadeDistance, 0.018f * FadeDistance, 0};
    TObjetARendreCacheDico* dico = ObjetARendreCacheDico();
    TDXSurfaceForTextureImDico* textures = TextureDico();
    if (dico && textures) {
        TDXSurfaceForTextureIm* t1 = image1.empty() ? nullptr : textures->GetTexture(image1);
        TDXSurfaceForTextureIm* t2 = image2.empty() ? nullptr : textures->GetTexture(image2);
        ObjetARendre = dico->GetWithTexture1(TObjetARendreWithoutRepere_Tex2_Vertex::StaticClass(),
                                             +[]() -> TObjetARendreCache* { return XalNew<TObjetARendreWithoutRepere_Tex2_Vertex>(); },
                                             layer, t1, nullptr, ZIDGroupRenderState_LightMap_BlendAdd::GetInstance(), t2);
        // This reference is given back by ReleaseResources. Without the dictionaries the object
        // stays null and Update only moves the offsets.
        if (ObjetARendre) ObjetARendre->AddRef();
    }
    // The index list is the same for each tile, so it is built once and Update only adds the
    // tile's first vertex. Each cell gives two triangles: with n = 2 and w = 3, the first cell
    // gives 0, 1, 4 and 0, 4, 3, and the tile has 9 vertices and 24 indices.
    const int32_t n = NbSubDivision, w = n + 1;
    FTileIndices.clear();
    for (int32_t a = 0; a < n; ++a)
        for (int32_t c = 0; c < n; ++c)
            for (int32_t k : {a * w + c, a * w + c + 1, (a + 1) * w + c + 1, a * w + c, (a + 1) * w + c + 1, (a + 1) * w + c})
                FTileIndices.push_back(uint16_t(k));
}

float TGameWorldRefletMer::Recentre(float offset, float centre, float period) {
    // The offset moves by whole steps of two periods, which changes the texture coordinates by a
    // multiple of 2, so a repeating picture does not jump while the coordinates stay small. With
    // period 10, centre 0 and offset 95, the step is 20, trunc(4.75) is 4 and the offset becomes
    // 15.
    const float step = 2.0f * period;
    // Written as a negation so that a NaN period is refused along with zero and negative ones.
    if (!(step > 0) || !std::isfinite(offset) || !std::isfinite(centre)) return offset;
    if (std::fabs(offset - centre) > step) offset -= step * std::trunc((offset - centre) / step);
    return offset;
}

// Full alpha level with the camera, falling in a straight line to 0 at FadeDistance; the distance
// is taken along y alone. With a fade distance of 100 and a gap of 40, the fade is 102 and the
// alpha 153.
uint8_t TGameWorldRefletMer::FadeAlpha(float cameraY, float vertexY) const {
    if (!(FadeDistance > 0)) return 0;
    const float fade = std::nearbyint(std::fabs(cameraY - vertexY) * 255.0f / FadeDistance);
    return uint8_t(std::clamp(255.0f - fade, 0.0f, 255.0f));
}

void TGameWorldRefletMer::Update(float seconds) {
    // Reset before the early returns, so a disabled layer reports no vertices rather than those of
    // an earlier frame.
    VertexCount = 0;
    if (!Enabled || !Ocean) return;
    const TD3DVector eye = Camera ? Camera->GetPosition() : kVecZero;
    // The offsets advance and are recentred even when there is no object to draw with.
    VecAddScaled(Offset1, Velocity1, seconds);
    VecAddScaled(Offset2, Velocity2, seconds);
    Offset1.x = Recentre(Offset1.x, eye.x, Period1);
    Offset1.y = Recentre(Offset1.y, eye.y, Period1);
    Offset2.x = Recentre(Offset2.x, eye.x, Period2);
    Offset2.y = Recentre(Offset2.y, eye.y, Period2);
    if (!ObjetARendre) return;
    ObjetARendre->BeginFrame();
    const int32_t n = NbSubDivision, w = n + 1;
    // The grid runs from edge to edge of the tile, so the last column of one tile falls on the
    // first of its neighbour and the waves join.
    const float step = Ocean->SizeNewDalle3D / float(n);
    const float z = Ocean->HauteurEau;
    for (TNewDalle3DOcean* tile : Ocean->DrawnDalles3D) {
        int32_t first = 0;
        uint16_t* indices = nullptr;
        uint8_t* vertices = nullptr;
        // When the object has no room left, the remaining tiles go without waves for this frame;
        // the loop is left rather than the method, so that EndFrame still runs.
        if (!ObjetARendre->AllocGeometry(w * w, int32_t(FTileIndices.size()), first, indices, vertices)) break;
        for (int32_t a = 0; a < w; ++a)
            for (int32_t c = 0; c < w; ++c) {
                // A vertex takes 32 bytes: position at 0, colour at 12 and two pairs of texture
                // coordinates at 16. With w = 3, the vertex at a = 1, c = 2 is number 5 and starts
                // at byte 160.
                uint8_t* d = vertices + size_t(a * w + c) * 32;
                const TD3DVector p{tile->X0 + float(c) * step, tile->Y0 + float(a) * step, z};
                const uint32_t colour = PackARGB(0, 0, 0, FadeAlpha(eye.y, p.y));
                // One picture spans one period in world units. Being world-based, the coordinates
                // run on across tile borders, and subtracting the offset moves the picture in the
                // direction of its velocity.
                const float uv[4] = {(p.x - Offset1.x) / Period1, (p.y - Offset1.y) / Period1,
                                     (p.x - Offset2.x) / Period2, (p.y - Offset2.y) / Period2};
                std::memcpy(d, &p, 12);
                std::memcpy(d + 12, &colour, 4);
                std::memcpy(d + 16, uv, 16);
            }
        for (size_t i = 0; i < FTileIndices.size(); ++i) indices[i] = uint16_t(FTileIndices[i] + first);
        VertexCount += w * w;
    }
    ObjetARendre->EndFrame();
}

// ---- the pickable sea ----
TBoxTreePickable_OceanRectangle::TBoxTreePickable_OceanRectangle(TBoxTreeNode* node, TSuperXalObject* owner, float x0,
                                                                 float y0, float size, float z)
    : TBoxTreePickableObject(node, owner), X0(x0), Y0(y0), Size(size), Z(z) {
    // The box has no height: its two corners share the water's z.
    SetBoundingBox({x0, y0, z}, {x0 + size, y0 + size, z});
}

bool TBoxTreePickable_OceanRectangle::PickRay(const TRay& ray, TD3DVector& point, float& distance) {
    const float dz = ray.Direction.z;
    // A ray almost parallel to the water would divide by a value near zero. This test and the next
    // are negated so that NaN is refused too.
    if (!(std::fabs(dz) > 1e-6f)) return false;
    // Number of direction lengths to the plane: from z = 100 with a direction z of -0.5 and water
    // at 0, t is 200. A negative t means the water lies behind the origin.
    const float t = (Z - ray.Origin.z) / dz;
    if (!(t >= 0) || !std::isfinite(t)) return false;
    const TD3DVector p{ray.Origin.x + t * ray.Direction.x, ray.Origin.y + t * ray.Direction.y, Z};
    if (p.x < X0 || p.y < Y0 || p.x > X0 + Size || p.y > Y0 + Size) return false;
    point = p;
    // Measured between the points rather than taken from t, so it is right for a direction that is
    // not of unit length. Point and distance are written only on a hit.
    distance = VecDistance(ray.Origin, p);
    return true;
}

// ---- the ocean ----
void TGameWorld_NewDalle3DOcean::CreateOcean(TXalArraySingle* heights, float origineX, float origineY, float worldSize,
                                             int32_t n, TXalGraphicScene_3D* scene,
                                             const std::string& heightFieldFileName, const std::string& errorFileName,
                                             int32_t puissanceMax, const std::string& texture,
                                             TCalqueIMTerminal* calqueOcean, TCalqueIMTerminal* calqueVague,
                                             float hauteurEau, float intensiteReflet, const std::string& imageVague1,
                                             const std::string& imageVague2) {
    // These go in before the terrain is built because the overrides read them: LoadDisplayData
    // takes CalqueIM, while CreateDisplaySet and ClassifyDalle take HauteurEau.
    HauteurEau = hauteurEau;
    CalqueIM = calqueOcean;
    CalqueVague = calqueVague;
    FWaveImage1 = imageVague1;
    FWaveImage2 = imageVague2;
    CreateOneTexOnLand(heights, origineX, origineY, worldSize, n, scene, heightFieldFileName, errorFileName, 1,
                       puissanceMax, texture);
    SetIntensiteReflet(intensiteReflet);
    // Has to follow the creation above, since the scale is derived from the tile size.
    SetBumpTiling(1);
    const TOptionGraphic_Config* options = CurrentGraphicDetail();
    if (options && options->RefletMer) {
        RefletMer = XalNew<TGameWorldRefletMer>();
        // Two subdivisions give 8 triangles a tile. The periods are an eighth of the tile count,
        // so 64 gives 8 tiles to a picture; below 8 the division gives 0, which Init raises to 1.
        RefletMer->Init(this, 2, imageVague1, imageVague2, GetNbNewDalle3D() / 8, GetNbNewDalle3D() / 8, 5.3f,
                        SuperCamera, calqueVague);
    }
}

void TGameWorld_NewDalle3DOcean::SetBumpTiling(int32_t value) {
    BumpTiling = value;
    // Picture repeats per world unit: a tiling of 4 on tiles of 100 gives 0.04, so 4 repeats
    // across a tile. Before the tile size is known the value is used as it is, which avoids a
    // division by zero.
    BumpScale = SizeNewDalle3D > 0 ? float(value) / SizeNewDalle3D : float(value);
}

void TGameWorld_NewDalle3DOcean::SetIntensiteReflet(float value) {
    // The value is kept as given and only the alpha is clamped: 0.4 gives an alpha of 102, while
    // 2.0 reads back as 2.0 but gives 255.
    IntensiteReflet = value;
    const float a = std::clamp(std::nearbyint(value * 255.0f), 0.0f, 255.0f);
    ReflectionColour = PackARGB(255, 255, 255, uint32_t(a));
}

void TGameWorld_NewDalle3DOcean::LoadDisplayData() {
    // The grid and the factories of an earlier load are freed first, so loading again does not
    // pile them up.
    XalFreeAndNil(ColorGrid);
    ColorGrid = TXalOceanXalArrayD3DColorLoader::LoadGrid(TextureName, &ColorGridFromCache);
    const TOptionGraphic_Config* options = CurrentGraphicDetail();
    const bool seeThrough = options && options->MerTransparente;
    XalFreeAndNil(HauteMerFactory);
    XalFreeAndNil(BasseMerFactory);
    HauteMerFactory = XalNew<TOceanObjetARendreFactory>(CalqueIM, false);
    // Without the transparent sea option this factory asks for the same opaque state as the
    // open-sea one, so shores and open sea share a render object.
    BasseMerFactory = XalNew<TOceanObjetARendreFactory>(CalqueIM, seeThrough);
    // Comes after the factories because CreateBigTexture hands them to the big texture, whose
    // portions draw through them.
    TGameWorld_NewDalle3D_OneTexOnLand::LoadDisplayData();
}

TBigTexOfGameWorldNewDalle3D* TGameWorld_NewDalle3DOcean::CreateBigTexture() {
    TBigTexTerrain t = BigTexTerrain();
    // The sea is flat: the relief casts nothing on its picture, whose alpha the shore keeps.
    t.ShadeTarga = false;
    return TBigTexOfGameWorldNewDalle3D_Ocean::Create(t, TextureName, HauteMerFactory, BasseMerFactory);
}

TNewDalle3DAffichorContainer_Set* TGameWorld_NewDalle3DOcean::CreateDisplaySet() {
    return XalNew<TNewDalle3DAffichorContainer_Set_HauteMer>(this, BigTex, HauteurEau);
}

void TGameWorld_NewDalle3DOcean::AfterLoadDisplayData() {
    // The base goes first: the shore set below needs BigTex, or falls back on DisplaySet.
    TGameWorld_NewDalle3D_OneTexOnLand::AfterLoadDisplayData();
    const TOptionGraphic_Config* options = CurrentGraphicDetail();
    // Records whether BasseMerSet is a set of its own or DisplaySet under a second name;
    // ReleaseResources frees it only in the first case.
    FBumpOwnsSet = options && options->MerTransparente;
    BasseMerSet = FBumpOwnsSet ? XalNew<TNewDalle3DAffichorContainer_Set_BasseMer>(this, BigTex, HauteurEau) : DisplaySet;
}

TSuperNewDalle3D* TGameWorld_NewDalle3DOcean::CreateDalle(int32_t column, int32_t row) {
    // Without a big texture the tile gets no info, hence no portion, and RenderVisibleDalles
    // passes over it.
    TBigTexInfoForNewDalle3D* info = BigTex ? TBigTexInfoForNewDalle3D::CreateForTile(*BigTex, column, row) : nullptr;
    return XalNew<TNewDalle3DOcean>(this, column, row, kOceanTileColour, info);
}

void TGameWorld_NewDalle3DOcean::ClassifyDalle(TNewDalle3DOcean* tile) {
    if (!tile) return;
    // With a game world the topology decides: open sea is sea and nothing else, full land has no
    // sea at all, and a tile that is neither is shore. The topology object is freed here once
    // read.
    if (const TGameWorld* gw = CurrentGameWorld()) {
        TBasicCaseTopology* t =
            gw->GetTopologyOfRect(tile->X0, tile->Y0, tile->X0 + SizeNewDalle3D, tile->Y0 + SizeNewDalle3D);
        tile->HauteMer = t->IsMer() && t->IsPure();
        tile->PleineTerre = !t->IsMer();
        XalFree(t);
    } else {
        // Without a game world the heights decide. With water at 0, heights from -5 to -1 make
        // open sea, 0 to 4 full land and -3 to 2 a shore; a height exactly at water level counts
        // as land.
        float lowest = SampleHeight(tile->XSampleOffset, tile->YSampleOffset), highest = lowest;
        // Both bounds are included so that the far edge, shared with the next tile, counts: 4
        // samples a tile means 5 x 5 = 25 heights.
        for (int32_t x = 0; x <= SamplesPerDalle; ++x)
            for (int32_t y = 0; y <= SamplesPerDalle; ++y) {
                const float h = SampleHeight(tile->XSampleOffset + x, tile->YSampleOffset + y);
                lowest = std::min(lowest, h);
                highest = std::max(highest, h);
            }
        tile->HauteMer = highest < HauteurEau;
        tile->PleineTerre = lowest >= HauteurEau;
    }
    // Marks the tile as done, so that AfterCreateDalles does not class it again.
    tile->Classified = true;
    tile->Set = tile->HauteMer ? DisplaySet : BasseMerSet;
}

void TGameWorld_NewDalle3DOcean::WriteDalleAdditionalData(TSuperNewDalle3D* tile, std::vector<uint8_t>& out) {
    // Base data first, then 4 bytes of flags in the machine's byte order; ReadDalleAdditionalData
    // must follow the same order.
    TGameWorld_NewDalle3D_OneTexOnLand::WriteDalleAdditionalData(tile, out);
    auto* t = dynamic_cast<TNewDalle3DOcean*>(tile);
    // Classed at this point because the flags written below come from the classification. A tile
    // of another type writes 0, which keeps the layout the same.
    if (t) ClassifyDalle(t);
    const int32_t bits = t ? (t->HauteMer ? kBitHauteMer : 0) | (t->PleineTerre ? kBitPleineTerre : 0) : 0;
    const auto* b = reinterpret_cast<const uint8_t*>(&bits);
    out.insert(out.end(), b, b + 4);
}

bool TGameWorld_NewDalle3DOcean::ReadDalleAdditionalData(TSuperNewDalle3D* tile, const uint8_t*& cursor,
                                                        const uint8_t* end) {
    if (!TGameWorld_NewDalle3D_OneTexOnLand::ReadDalleAdditionalData(tile, cursor, end)) return false;
    int32_t bits = 0;
    // The cursor passes these 4 bytes only once the flags are accepted, and a refusal leaves the
    // tile's class untouched.
    if (end - cursor < 4) return false;
    std::memcpy(&bits, cursor, 4);
    // Open sea and full land at once, or unknown bits: not a file this terrain wrote.
    if ((bits & ~(kBitHauteMer | kBitPleineTerre)) != 0 || bits == (kBitHauteMer | kBitPleineTerre)) return false;
    cursor += 4;
    if (auto* t = dynamic_cast<TNewDalle3DOcean*>(tile)) {
        t->HauteMer = (bits & kBitHauteMer) != 0;
        t->PleineTerre = (bits & kBitPleineTerre) != 0;
        t->Classified = true;
        // The set is a pointer and is not stored, so it is chosen again from the flags just read.
        t->Set = t->HauteMer ? DisplaySet : BasseMerSet;
    }
    return true;
}

void TGameWorld_NewDalle3DOcean::AfterCreateDalles() {
    TGameWorld_NewDalle3D_OneTexOnLand::AfterCreateDalles();
    // Tiles whose class was already read or written are left alone; only the rest are worked out
    // here.
    for (TSuperNewDalle3D* d : Dalles())
        if (auto* t = dynamic_cast<TNewDalle3DOcean*>(d); t && !t->Classified) ClassifyDalle(t);
}

void TGameWorld_NewDalle3DOcean::RenderVisibleDalles() {
    // Emptied before the early return, so that the waves and the reflection find no stale tiles
    // when nothing can be drawn.
    DrawnDalles3D.clear();
    DrawnDalles = 0;
    ++RenderCounter;
    if (!CacheList || !NewZoneVisible_Calculator) return;
    CacheList->ClearUsed();
    for (TSuperNewDalle3D* d : NewZoneVisible_Calculator->VisibleDalles()) {
        auto* tile = dynamic_cast<TNewDalle3DOcean*>(d);
        // Full land shows no water, so it is neither submitted nor given waves or a reflection.
        if (!tile || tile->PleineTerre) continue;
        auto* portion = tile->Info ? dynamic_cast<TPortionBigTexOfGameWorldNewDalle3D_Ocean*>(tile->Info->Portion) : nullptr;
        // Cache and displayer set follow the same class, open sea or shore; when either is null
        // the tile is skipped.
        TObjetARendreCache* cache = portion ? (tile->HauteMer ? portion->HauteMerCache : portion->BasseMerCache) : nullptr;
        TNewDalle3DAffichorContainer_Set* set = tile->HauteMer ? DisplaySet : BasseMerSet;
        if (!cache || !set) continue;
        AddToObjetARendre(GetAffichor(tile, set), tile, GetRecorderPool(), cache, tile->Info, nullptr,
                          UseDalle3DAffichorCalculRecorder);
        // Only tiles really submitted are noted, so the later passes cover just the water that is
        // drawn.
        DrawnDalles3D.push_back(tile);
        ++DrawnDalles;
    }
    CacheList->CommitUsed();
}

void TGameWorld_NewDalle3DOcean::Display() {
    // The base display goes first because both passes below read DrawnDalles3D, and the reflection
    // also reuses the tiles' recorded vertices.
    TGameWorld_NewDalle3D_OneTexOnLand::Display();
    const float seconds = TurnSeconds();
    if (RefletMer) RefletMer->Update(seconds);
    if (!BumpObject) return;
    AdvanceBump(seconds);
    RenderBump();
}

void TGameWorld_NewDalle3DOcean::AdvanceBump(float seconds) {
    // Kept in 0..1 whatever the speed: a long pause must not leave large offsets behind.
    auto wrap = [](float v) { return std::isfinite(v) ? v - std::floor(v) : 0.0f; };
    // Floor makes negative speeds wrap as well: -0.25 becomes 0.75.
    BumpU = wrap(BumpU + BumpVitesse_X * seconds);
    BumpV = wrap(BumpV + BumpVitesse_Y * seconds);
}

void TGameWorld_NewDalle3DOcean::SetReflectionObject(TObjetARendreCache* object, float speedX, float speedY) {
    // Referenced before the old pipeline is released: if the same object is passed again,
    // releasing first could drop its last reference.
    if (object) object->AddRef();
    ReleaseBumpPipeline();
    BumpObject = object;
    BumpVitesse_X = speedX;
    BumpVitesse_Y = speedY;
    // A null object turns the reflection off: the old pipeline is gone and no new one is built.
    if (!BumpObject) return;
    TXalTypeVertex* lit = TypeVertex(TVertexTypeKind::Small_L_Vertex);
    TXalTypeVertex* screen = TypeVertex(TVertexTypeKind::T_Tex2_Vertex);
    // One buffer for each stage: clipped world vertices, the same vertices projected to the
    // screen, then those cut to the viewport. The last two share the screen format, because the
    // rectangle clipper works on projected vertices.
    FBumpLit = XalNew<TVertexAndIndexBuffer>(lit, kBumpCapacity, kBumpCapacity);
    FBumpConverted = XalNew<TVertexAndIndexBuffer>(screen, kBumpCapacity, kBumpCapacity);
    FBumpScreen = XalNew<TVertexAndIndexBuffer>(screen, kBumpCapacity, kBumpCapacity);
    FBumpPlaneClipper = XalNew<TTrianglePlaneClipper>(kBumpCapacity, lit, this, &OceanDepthPlane);
    FBumpMeshClipper = XalNew<TMesh_Clipper>(FBumpPlaneClipper);
    FBumpConvertor = XalNew<TMesh_VertexConvertor_IIXalVertexModifior>(this);
    FBumpRectClipper = XalNew<TTriangleClipper_Rectangle>(kBumpCapacity, 0.1f, screen);
}

// Frees in the reverse order of creation, so the mesh clipper goes before the plane clipper it
// refers to. The pointers are cleared, so it can run again when there is nothing left.
void TGameWorld_NewDalle3DOcean::ReleaseBumpPipeline() {
    if (BumpObject) BumpObject->ReleaseRef();
    BumpObject = nullptr;
    XalFreeAndNil(FBumpRectClipper);
    XalFreeAndNil(FBumpConvertor);
    XalFreeAndNil(FBumpMeshClipper);
    XalFreeAndNil(FBumpPlaneClipper);
    XalFreeAndNil(FBumpScreen);
    XalFreeAndNil(FBumpConverted);
    XalFreeAndNil(FBumpLit);
}

void TGameWorld_NewDalle3DOcean::RenderBump() {
    // Draws the reflection by sending each drawn tile's recorded vertices through the depth clip,
    // the projection and the viewport clip, then into BumpObject. A stage that fails or leaves
    // nothing skips that tile only.
    BumpTriangles = 0;
    if (!BumpObject || !FBumpRectClipper || !SuperCamera) return;
    // Both values must be set before the loop: OceanDepthPlane reads ClipDistance and ModifyVertex
    // reads FrontClipping. The factor keeps the cut just beyond the camera's front plane: 1.0
    // gives 1.1.
    FrontClipping = SuperCamera->GetFrontClipping();
    ClipDistance = 1.1f * FrontClipping;
    if (const TXalViewport* v = XalViewPort)
        FBumpRectClipper->SetRectangle(float(v->dwX), float(v->dwY), float(v->dwX + v->dwWidth),
                                       float(v->dwY + v->dwHeight));
    TMesh_Clipper rect(FBumpRectClipper);
    BumpObject->BeginFrame();
    for (TNewDalle3DOcean* tile : DrawnDalles3D) {
        TDalle3DAffichorCalculRecorder* r = GetRecorderPool() ? GetRecorderPool()->GetRecorder(tile) : nullptr;
        // The first stage copies the recorded vertices as raw bytes, so a recorder in another
        // format than FBumpLit is passed over.
        if (!r || r->VertexCount <= 0 || r->GetVertexSize() != FBumpLit->GetVertexSize()) continue;
        // A recorder with indices of its own uses those; otherwise the tile is drawn with the
        // shared ones of its displayer.
        const uint16_t* indices = r->IndexCount > 0 ? r->GetIndices()
                                  : r->Affichor   ? r->Affichor->Indices.data()
                                                  : nullptr;
        const int32_t indexCount = r->IndexCount > 0 ? r->IndexCount : r->Affichor ? r->Affichor->IndexCount() : 0;
        if (!indices || indexCount <= 0) continue;
        // The depth clip has to come before the projection: once divided by a w that is near zero
        // or negative, a point lands at a meaningless place on the screen.
        if (!FBumpMeshClipper->Convert(r->GetVertex(0), r->VertexCount, indices, indexCount, *FBumpLit, false)) continue;
        if (FBumpLit->NbIndexUsed == 0 || !FBumpConvertor->Convert(*FBumpLit, *FBumpConverted)) continue;
        if (!rect.Convert(FBumpConverted->GetVertex(0), FBumpConverted->NbVertexUsed, FBumpConverted->GetIndices(),
                          FBumpConverted->NbIndexUsed, *FBumpScreen, false))
            continue;
        if (FBumpScreen->NbIndexUsed == 0) continue;
        int32_t first = 0;
        uint16_t* di = nullptr;
        uint8_t* dv = nullptr;
        if (!BumpObject->AllocGeometry(FBumpScreen->NbVertexUsed, FBumpScreen->NbIndexUsed, first, di, dv)) continue;
        std::memcpy(dv, FBumpScreen->GetVertex(0), size_t(FBumpScreen->NbVertexUsed) * size_t(FBumpScreen->GetVertexSize()));
        const uint16_t* si = FBumpScreen->GetIndices();
        // The object gathers many tiles, so each tile's indices are shifted to where its vertices
        // were placed.
        for (int32_t i = 0; i < FBumpScreen->NbIndexUsed; ++i) di[i] = uint16_t(si[i] + first);
        BumpTriangles += FBumpScreen->NbIndexUsed / 3;
    }
    BumpObject->EndFrame();
}

void TGameWorld_NewDalle3DOcean::ModifyVertex(const void* source, int32_t argument, void* dest) {
    (void)argument;
    TD3DVector p;
    // Only the position, the first 12 bytes of the source vertex, is used; colour and texture
    // coordinates are made anew.
    std::memcpy(&p, source, 12);
    TD3DVector xyz{};
    float w = 1;
    if (SuperCamera) SuperCamera->TransformHomogeneous(p, xyz, w);
    // Keeps the division finite; after the depth clip it should seldom matter.
    if (std::fabs(w) < 1e-6f) w = 1e-6f;
    // Projected coordinates run from -1 to 1 and become 0 to 1, with y turned over because screen
    // rows grow downward. A projected x of 0.5 gives s = 0.75, which is pixel 600 in a viewport
    // 800 wide starting at 0.
    const float s = (xyz.x / w + 1.0f) * 0.5f, t = (1.0f - xyz.y / w) * 0.5f;
    const TXalViewport* v = XalViewPort;
    const float vw = v ? float(v->dwWidth) : 0.0f, vh = v ? float(v->dwHeight) : 0.0f;
    const float vx = v ? float(v->dwX) : 0.0f, vy = v ? float(v->dwY) : 0.0f;
    const float out[4] = {vw * s + vx, vh * t + vy, 0.0f, FrontClipping};
    // The first pair lays the bump picture on the world, shifted by the drift of AdvanceBump; the
    // second is the vertex's place in the viewport, to look up a picture of the screen.
    const float uv[4] = {(p.x - OrigineX) * BumpScale + BumpU, (p.y - OrigineY) * BumpScale + BumpV, s, t};
    auto* d = static_cast<uint8_t*>(dest);
    // The vertex written is 36 bytes: 16 for the position, 4 for the colour and 16 for the two
    // pairs.
    std::memcpy(d, out, 16);
    std::memcpy(d + 16, &ReflectionColour, 4);
    std::memcpy(d + 20, uv, 16);
}

void TGameWorld_NewDalle3DOcean::InitOnFirstFrame() {
    TGameWorld_NewDalle3D_OneTexOnLand::InitOnFirstFrame();
    // Made once only, and not until the scene has a box tree; until then each call tries again.
    if (Pickable || !Scene || !Scene->GetBoxTree()) return;
    // One rectangle covers the whole world at water height, so a ray can hit it under the land as
    // well as on open water.
    Pickable = XalNew<TBoxTreePickable_OceanRectangle>(Scene->GetBoxTree(), this, OrigineX, OrigineY, WorldSize, HauteurEau);
}

void TGameWorld_NewDalle3DOcean::ListSubObjects(TNewList* list) {
    TGameWorld_NewDalle3D_OneTexOnLand::ListSubObjects(list);
    if (list && RefletMer) list->Add(RefletMer);
}

void TGameWorld_NewDalle3DOcean::ReleaseResources() {
    // The pickable, the reflection and the waves go while the terrain still stands, and
    // DrawnDalles3D is emptied because it points at tiles about to be freed.
    XalFreeAndNil(Pickable);
    ReleaseBumpPipeline();
    XalFreeAndNil(RefletMer);
    DrawnDalles3D.clear();
    // The tiles and the big texture's portions (which hold the factories' objects) go first.
    TGameWorld_NewDalle3D_OneTexOnLand::ReleaseResources();
    // When the set is shared it is DisplaySet itself, and freeing it here as well would free it
    // twice.
    if (FBumpOwnsSet) XalFree(BasseMerSet);
    BasseMerSet = nullptr;
    XalFreeAndNil(HauteMerFactory);
    XalFreeAndNil(BasseMerFactory);
    XalFreeAndNil(ColorGrid);
}

// ---- the description ----
void TGameWorld_Ocean_Carac::ReleaseResources() {
    TSuperGameWorld_NewDalle3DCarac::ReleaseResources();
    XalFreeAndNil(VitesseVague1);
    XalFreeAndNil(VitesseVague2);
}

std::string TGameWorld_Ocean_Carac::OceanErrorFileName() const {
    // The suffix gives the sea an error file apart from the one the base name stands for: a base
    // name of "Map" gives "MapOcean".
    return ErrorFileName.empty() ? TSuperGameWorld_NewDalle3DCarac::ErrorFileName() + "Ocean" : ErrorFileName;
}

TSuperGameWorld_NewDalle3D* TGameWorld_Ocean_Carac::CreateGameWorld() {
    // Returns null when there are no heights or the build fails, so the caller must accept a world
    // without a sea.
    TXalArraySingle* heights = HighField ? HighField->GetHighField() : nullptr;
    if (!heights) {
        SendDebugMessage("Ocean non construit : pas de champ de hauteurs");
        return nullptr;
    }
    // Unnamed layers are the arena scene's sea and wave layers; in another scene, the sub-level
    // after the seabed's, so that the sea covers the seabed and the land covers the sea.
    TCalqueIMTerminal* ocean = CalqueIMOcean;
    TCalqueIMTerminal* vague = CalqueIMVague;
    if (auto* arena = dynamic_cast<TXalGraphicScene_3D_PrincipaleTournament*>(Scene)) {
        if (!ocean) ocean = arena->CalqueNewTerrainOcean;
        if (!vague) vague = arena->CalqueNewTerrainVague;
    } else if (auto* scene = dynamic_cast<TXalGraphicScene_3D*>(Scene)) {
        TMultiCalqueIMArray* array = scene->GetDefaultMultiCalqueIMArray();
        TMultiCalqueIM* set = array && array->Count() > 0 ? array->GetLayerSet(array->StartLevel()) : nullptr;
        // The third layer of the set, or the last one of a shorter set: 5 layers give index 2,
        // while 2 layers give index 1. An empty set leaves the layer null.
        TCalqueIMTerminal* after = set && set->Count() > 0 ? set->GetCalque(std::min(2, set->Count() - 1)) : nullptr;
        if (!ocean) ocean = after;
        if (!vague) vague = after;
    }
    auto* world = XalNew<TGameWorld_NewDalle3DOcean>();
    try {
        world->CreateOcean(heights, OrigineX, OrigineY, WorldSize, NbDalle3D, dynamic_cast<TXalGraphicScene_3D*>(Scene),
                           HighField->GetHighFieldName(), OceanErrorFileName(), PuissanceMax, Texture, ocean, vague,
                           HauteurEau, IntensiteReflet, ImageVague1, ImageVague2);
    } catch (const EXalError& e) {
        // The map loads on without its sea rather than stopping.
        SendDebugMessage(std::string("Ocean non construit : ") + e.what());
        XalFree(world);
        return nullptr;
    }
    // The speeds are drawn once, here, and then stay the same for this world. A missing speed, or
    // one that is not a random source, keeps the default from Init.
    if (TGameWorldRefletMer* waves = world->RefletMer) {
        if (auto* v = dynamic_cast<IIRandomVectorSource*>(VitesseVague1)) waves->Velocity1 = v->DrawRandomVector();
        if (auto* v = dynamic_cast<IIRandomVectorSource*>(VitesseVague2)) waves->Velocity2 = v->DrawRandomVector();
    }
    return world;
}
