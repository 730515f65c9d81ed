/*
 * Draws the terrain with one texture stretched over all tiles, or with a lightmap and per-tile
 * display strategies split at the water height. The big texture is created in LoadDisplayData, the
 * displayer sets that refer to it in AfterLoadDisplayData, and the tiles last, each owning an info
 * that points at its portion. Drawing runs over the visible tiles between ClearUsed and CommitUsed
 * on the shared cache list. Release goes the other way: tiles first, then the sets, then the
 * texture. Subclasses extend the per-tile error record and keep extra recorders on each tile.
 */
#include "render/world/terrain/GameWorld_NewDalle3D_WithLightmap.h"

#include "render/world/plates/GraphicCaseAspectNewDalle3D.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/images/Colours.h"
#include "render/scene/arena/ZIDLight.h"
#include "render/world/lightmap/LightMapOfGameWorld.h"
#include "render/world/lightmap/TypeTerrain.h"
#include "render/world/terrain/GameWorld_NewDalle3D_CaseDebug.h"
#include "render/world/terrain/NewZoneVisible_Calculator.h"
#include "render/world/terrain/StrategieAffichage.h"
#include "world/grid/GameWorld.h"
#include "world/grid/XalArraySingle.h"
#include "world/mobiles/Mobile.h"

XAL_IMPLEMENT_CLASS(TNewDalle3D_WithBigTex)
XAL_MARK_INTERNAL(TNewDalle3D_WithBigTex)
XAL_IMPLEMENT_CLASS(TNewDalle3DAffichorSommet_MapOneTexOnAllLand)
XAL_MARK_INTERNAL(TNewDalle3DAffichorSommet_MapOneTexOnAllLand)
XAL_IMPLEMENT_CLASS(TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand)
XAL_MARK_INTERNAL(TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand)
XAL_IMPLEMENT_CLASS(TNewDalle3DAffichorSommet_WithLightmap)
XAL_MARK_INTERNAL(TNewDalle3DAffichorSommet_WithLightmap)
XAL_IMPLEMENT_CLASS(TNewDalle3DAffichorContainer_Set_WithLightMap)
XAL_MARK_INTERNAL(TNewDalle3DAffichorContainer_Set_WithLightMap)
XAL_IMPLEMENT_CLASS(TNewDalle3DAffichorContainer_Set_WithLightMap_Transition)
XAL_MARK_INTERNAL(TNewDalle3DAffichorContainer_Set_WithLightMap_Transition)
XAL_IMPLEMENT_CLASS(TGameWorld_NewDalle3D_OneTexOnLand)
XAL_MARK_INTERNAL(TGameWorld_NewDalle3D_OneTexOnLand)
XAL_IMPLEMENT_CLASS(TNewDalle3DWithLightMap)
XAL_MARK_INTERNAL(TNewDalle3DWithLightMap)
XAL_IMPLEMENT_CLASS(TNewDalle3D_WithLightmap_MipMap)
XAL_MARK_INTERNAL(TNewDalle3D_WithLightmap_MipMap)
XAL_IMPLEMENT_CLASS(TNewDalle3D_Kardun_Ver1)
XAL_MARK_INTERNAL(TNewDalle3D_Kardun_Ver1)
XAL_IMPLEMENT_CLASS(TFondAffichorCalculRecorderPool)
XAL_MARK_INTERNAL(TFondAffichorCalculRecorderPool)
XAL_IMPLEMENT_CLASS(TSecondAffichorCalculRecorderPool)
XAL_MARK_INTERNAL(TSecondAffichorCalculRecorderPool)
XAL_IMPLEMENT_CLASS(TThirdAffichorCalculRecorderPool)
XAL_MARK_INTERNAL(TThirdAffichorCalculRecorderPool)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGameWorld_NewDalle3D_WithLightmap)
void TGameWorld_NewDalle3D_WithLightmap::BindProperties(TPropertyBinder<TGameWorld_NewDalle3D_WithLightmap>& b) {
    using C = TGameWorld_NewDalle3D_WithLightmap;
    b.prop("UseTexDetail", &C::UseTexDetail);
    b.readonly("LightMapName", &C::GetLightMapName);
    b.readonly("GW_DescriptionTypeTerrain", &C::GetGW_DescriptionTypeTerrain);
}
XAL_MARK_INTERNAL(TGameWorld_NewDalle3D_WithLightmap)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGameWorld_NewDalle3D_WithLightmap_MipMap)
void TGameWorld_NewDalle3D_WithLightmap_MipMap::BindProperties(
    TPropertyBinder<TGameWorld_NewDalle3D_WithLightmap_MipMap>& b) {
    using C = TGameWorld_NewDalle3D_WithLightmap_MipMap;
    b.readonly("HauteurEau", &C::GetHauteurEau);
    b.prop("UseDebugLightMap_MipMap", &C::GetUseDebugLightMap_MipMap, &C::SetUseDebugLightMap_MipMap);
}
XAL_MARK_INTERNAL(TGameWorld_NewDalle3D_WithLightmap_MipMap)
XAL_IMPLEMENT_CLASS(TGameWorld_NewDalle3D_Kardun_Ver1)
XAL_MARK_INTERNAL(TGameWorld_NewDalle3D_Kardun_Ver1)

namespace {
// The same 192 grey is passed to Transitions->Fill in CreateLightmapWorld; keep the two equal so
// that plain and transition vertices share one tint.
constexpr uint32_t kLightmapTileColour = PackARGB(192, 192, 192, 255);

// The portions' caches of a big texture into the terrain's list.
void RegisterBigTexCaches(TBigTexOfGameWorldNewDalle3D* bigTex, TObjetARendreCacheList_NoDoublon* list) {
    // A null texture or list is accepted and registers nothing, so callers need not test for a
    // terrain without a texture.
    if (!bigTex || !list) return;
    auto* caches = XalNew<TNewList>();
    bigTex->RegisterPortionCaches(caches);
    // The static_cast relies on RegisterPortionCaches putting only TObjetARendreCache pointers in
    // the list. Caches that are not of the TObjetARendreWithoutRepere kind are left out, and
    // freeing the temporary list ends its use.
    for (int32_t i = 0; i < caches->GetCount(); ++i)
        if (auto* c = dynamic_cast<TObjetARendreWithoutRepere*>(static_cast<TObjetARendreCache*>(caches->GetItem(i))))
            list->Register(c);
    XalFree(caches);
}

// Signed distance from the water level, read from the z stored at byte 8 of a vertex that starts
// with its position. With HauteurEau = 10, a vertex at 14 gives -4 and one at 6 gives 4. The cast
// requires a mip-mapped lightmap world, the only kind that passes this function to a clipper here.
float LightmapLandPlane(const TSuperGameWorld_NewDalle3D* world, const void* vertex) {
    float z;
    std::memcpy(&z, static_cast<const uint8_t*>(vertex) + 8, 4);
    return static_cast<const TGameWorld_NewDalle3D_WithLightmap_MipMap*>(world)->HauteurEau - z;
}
// The exact negation of the land plane, so both clippers cut along the same line and their pieces
// meet at the water level.
float LightmapSeabedPlane(const TSuperGameWorld_NewDalle3D* world, const void* vertex) {
    return -LightmapLandPlane(world, vertex);
}
}  // namespace


// ---- tiles ----
void TNewDalle3D_WithBigTex::ReleaseResources() {
    // The tile owns its info but not the portion the info points at, which belongs to the big
    // texture.
    XalFreeAndNil(Info);
    TSuperNewDalle3D::ReleaseResources();
}

// Takes ownership of the info and frees the previous one. Passing the current pointer again must
// do nothing, or it would be freed and then kept.
void TNewDalle3D_WithBigTex::SetPortion(TBigTexInfoForNewDalle3D* info) {
    if (info == Info) return;
    XalFree(Info);
    Info = info;
    // Recorded vertices already contain the old portion's U0 and V0, so they have to be computed
    // again.
    ResetRecorder();
}

// ---- displayer sets ----
TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand::TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand(
    TSuperGameWorld_NewDalle3D* world, const TBigTexOfGameWorldNewDalle3D* bigTex)
    : TNewDalle3DAffichorContainer_Set(TypeVertex(TVertexTypeKind::Small_L_Vertex), world), BigTex(bigTex) {}

// Works out everything that depends only on the place inside a tile, so that ComputeVertex has
// only the tile's own offsets to add.
TNewDalle3DAffichorSommet* TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand::CreateSommet(float u, float v) {
    auto* s = XalNew<TNewDalle3DAffichorSommet_MapOneTexOnAllLand>(u, v);
    const float ups = UnitsPerSample > 0 ? UnitsPerSample : 1.0f;
    // Rounded, not truncated, so a quotient such as 2.9999 still means sample 3. With 4 units per
    // sample, u = 12 gives sample 3.
    s->SampleX = int32_t(std::lround(u / ups));
    s->SampleY = int32_t(std::lround(v / ups));
    s->DU = BigTex ? BigTex->OffsetScale(u) : 0;
    s->DV = BigTex ? BigTex->OffsetScale(v) : 0;
    return s;
}

void TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand::ComputeVertex(const TNewDalle3DAffichorSommet* sommet,
                                                                       const TSuperNewDalle3D* tile, uint8_t* d,
                                                                       const TSuperXalObject* info, const void* extra) {
    (void)extra;
    // Valid only for vertices made by this set's CreateSommet, since the cast is not checked.
    const auto* s = static_cast<const TNewDalle3DAffichorSommet_MapOneTexOnAllLand*>(sommet);
    const auto* i = dynamic_cast<const TBigTexInfoForNewDalle3D*>(info);
    const TD3DVector p{tile->X0 + s->U, tile->Y0 + s->V,
                       World->SampleHeight(tile->XSampleOffset + s->SampleX, tile->YSampleOffset + s->SampleY)};
    const uint32_t colour = tile->Colour, specular = 0;
    // Without an info the coordinates start from 0, so the vertex is still fully written.
    const float uv[2] = {(i ? i->U0 : 0) + s->DU, (i ? i->V0 : 0) + s->DV};
    // The vertex takes 28 bytes: position at 0, colour at 12, specular at 16 and one texture pair
    // at 20. These offsets have to agree with Small_L_Vertex, which the constructor and the
    // recorder pool both name.
    std::memcpy(d, &p, 12);
    std::memcpy(d + 12, &colour, 4);
    std::memcpy(d + 16, &specular, 4);
    std::memcpy(d + 20, uv, 8);
}

TNewDalle3DAffichorContainer_Set_WithLightMap::TNewDalle3DAffichorContainer_Set_WithLightMap(
    TSuperGameWorld_NewDalle3D* world, const TBigTexOfGameWorldNewDalle3D* lightMap)
    : TNewDalle3DAffichorContainer_Set(TypeVertex(TVertexTypeKind::Tex2_Vertex), world), LightMap(lightMap) {}

TNewDalle3DAffichorSommet* TNewDalle3DAffichorContainer_Set_WithLightMap::CreateSommet(float u, float v) {
    auto* s = XalNew<TNewDalle3DAffichorSommet_WithLightmap>(u, v);
    const float ups = UnitsPerSample > 0 ? UnitsPerSample : 1.0f;
    const float size = SizeNewDalle3D > 0 ? SizeNewDalle3D : 1.0f;
    // The sample position keeps its fraction here, because ComputeVertex interpolates the height;
    // the single-texture set rounds to a whole sample instead.
    s->SU = u / ups;
    s->SV = v / ups;
    s->DU = LightMap ? LightMap->OffsetScale(u) : 0;
    s->DV = LightMap ? LightMap->OffsetScale(v) : 0;
    // P, Q and PQ are the place in the tile, and its product, scaled to 0..255 for the transition
    // colours. On a tile of 100 with u = 20 and v = 50, P is 51, Q is 127.5 rounded to 128, and PQ
    // is 25.5 rounded to 26.
    s->P = int32_t(std::lround(255.0f * u / size));
    s->Q = int32_t(std::lround(255.0f * v / size));
    s->PQ = int32_t(std::lround(255.0f * u * v / (size * size)));
    return s;
}

// The only step in which the plain and transition sets differ; ComputeVertex calls it for each
// vertex and passes extra through untouched.
uint32_t TNewDalle3DAffichorContainer_Set_WithLightMap::VertexColour(const TNewDalle3DAffichorSommet_WithLightmap&,
                                                                     const void*) const {
    return kLightmapTileColour;
}

uint32_t TNewDalle3DAffichorContainer_Set_WithLightMap_Transition::VertexColour(
    const TNewDalle3DAffichorSommet_WithLightmap& s, const void* extra) const {
    // extra arrives as an untyped pointer, so with this set callers may pass only a
    // TTransitionColorAlphaCalculator or null. Null falls back to the plain tile colour.
    const auto* calc = static_cast<const TTransitionColorAlphaCalculator*>(extra);
    return calc ? calc->Evaluate(s.P, s.Q, s.PQ) : kLightmapTileColour;
}

void TNewDalle3DAffichorContainer_Set_WithLightMap::ComputeVertex(const TNewDalle3DAffichorSommet* sommet,
                                                                 const TSuperNewDalle3D* tile, uint8_t* d,
                                                                 const TSuperXalObject* info, const void* extra) {
    const auto* s = static_cast<const TNewDalle3DAffichorSommet_WithLightmap*>(sommet);
    const auto* i = dynamic_cast<const TBigTexInfoForNewDalle3D*>(info);
    const TXalArraySingle* h = World->GetHeights();
    // A world without heights gives a flat tile at 0.
    const float z =
        h ? h->GetInterpolatedClamped(float(tile->XSampleOffset) + s->SU, float(tile->YSampleOffset) + s->SV) : 0.0f;
    const TD3DVector p{tile->X0 + s->U, tile->Y0 + s->V, z};
    const uint32_t colour = VertexColour(*s, extra);
    const float size = SizeNewDalle3D > 0 ? SizeNewDalle3D : 1.0f;
    // The first pair places the vertex in the lightmap portion. The second goes from 0 to 2 across
    // the tile, so a repeating detail texture fits twice per side: with a side of 100, U = 25
    // gives 0.5.
    const float uv[4] = {(i ? i->U0 : 0) + s->DU, (i ? i->V0 : 0) + s->DV, 2.0f * s->U / size, 2.0f * s->V / size};
    // The vertex takes 32 bytes: position at 0, colour at 12 and two texture pairs at 16, to agree
    // with Tex2_Vertex.
    std::memcpy(d, &p, 12);
    std::memcpy(d + 12, &colour, 4);
    std::memcpy(d + 16, uv, 16);
}

// ---- the single-texture terrain ----
TBigTexTerrain TGameWorld_NewDalle3D_OneTexOnLand::BigTexTerrain() const {
    TBigTexTerrain t;
    t.OrigineX = GetOrigineX();
    t.OrigineY = GetOrigineY();
    t.WorldSize = GetWorldSize();
    t.NbDalle = GetNbNewDalle3D();
    t.NbMipMap = NbMipMap;
    t.GameWorld = CurrentGameWorld();
    // The sun is taken when this description is built, so it reflects the global light at the
    // moment the texture is created.
    t.TakeSun(ZIDSunLight::Global());
    return t;
}

void TGameWorld_NewDalle3D_OneTexOnLand::CreateOneTexOnLand(TXalArraySingle* heights, float origineX, float origineY,
                                                            float worldSize, int32_t n, TXalGraphicScene_3D* scene,
                                                            const std::string& heightFieldFileName,
                                                            const std::string& errorFileName, int32_t nbMipMap,
                                                            int32_t puissanceMax, const std::string& textureName) {
    // Must come before CreateWithError, because CreateBigTexture reads the name while the terrain
    // is being built.
    TextureName = textureName;
    CacheList = XalNew<TObjetARendreCacheList_NoDoublon>();
    CreateWithError(heights, origineX, origineY, worldSize, n, scene, heightFieldFileName, errorFileName, nbMipMap,
                    puissanceMax);
    // Possible only now: BigTex does not exist until CreateWithError has run LoadDisplayData.
    RegisterBigTexCaches(BigTex, CacheList);
}

TBigTexOfGameWorldNewDalle3D* TGameWorld_NewDalle3D_OneTexOnLand::CreateBigTexture() {
    return TBigTexOfGameWorldNewDalle3D::Create(BigTexTerrain(), TextureName, true);
}

TNewDalle3DAffichorContainer_Set* TGameWorld_NewDalle3D_OneTexOnLand::CreateDisplaySet() {
    return XalNew<TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand>(this, BigTex);
}

void TGameWorld_NewDalle3D_OneTexOnLand::LoadDisplayData() {
    TGameWorld_NewDalle3D_Concrete::LoadDisplayData();
    BigTex = CreateBigTexture();
}

void TGameWorld_NewDalle3D_OneTexOnLand::AfterLoadDisplayData() {
    TGameWorld_NewDalle3D_Concrete::AfterLoadDisplayData();
    // The set keeps the BigTex pointer given to its constructor, so it cannot be made any earlier
    // than this step.
    DisplaySet = CreateDisplaySet();
}

TSuperNewDalle3D* TGameWorld_NewDalle3D_OneTexOnLand::CreateDalle(int32_t column, int32_t row) {
    // The new tile takes ownership of the info. Without a big texture the info is null, and
    // RenderVisibleDalles skips such a tile.
    TBigTexInfoForNewDalle3D* info = BigTex ? TBigTexInfoForNewDalle3D::CreateForTile(*BigTex, column, row) : nullptr;
    return XalNew<TNewDalle3D_WithBigTex>(this, column, row, kLightmapTileColour, info);
}

TAffichorCalculRecorderPool* TGameWorld_NewDalle3D_OneTexOnLand::CreateRecorderPool() {
    // The vertex kind must match the one DisplaySet writes, since recorded vertices are copied in
    // that layout.
    return XalNew<TAffichorCalculRecorderPool>(TypeVertex(TVertexTypeKind::Small_L_Vertex));
}

// Adds each visible tile to the cache of its own portion, then commits the caches together.
// DrawnDalles counts the tiles really added and is reset before the early return, so it never
// shows an earlier frame's number.
void TGameWorld_NewDalle3D_OneTexOnLand::RenderVisibleDalles() {
    DrawnDalles = 0;
    if (!CacheList || !NewZoneVisible_Calculator) return;
    CacheList->ClearUsed();
    for (TSuperNewDalle3D* t : NewZoneVisible_Calculator->VisibleDalles()) {
        auto* tile = dynamic_cast<TNewDalle3D_WithBigTex*>(t);
        auto* portion = tile && tile->Info
                            ? dynamic_cast<TPortionBigTexOfGameWorldNewDalle3D_OneObjetARendre*>(tile->Info->Portion)
                            : nullptr;
        // Only portions that hold a cache draw: the base big texture makes none.
        if (!portion || !portion->GetObjetARendre()) continue;
        AddToObjetARendre(GetAffichor(tile, DisplaySet), tile, GetRecorderPool(), portion->GetObjetARendre(),
                          tile->Info, nullptr, UseDalle3DAffichorCalculRecorder);
        ++DrawnDalles;
    }
    CacheList->CommitUsed();
}

void TGameWorld_NewDalle3D_OneTexOnLand::ListSubObjects(TNewList* list) {
    TGameWorld_NewDalle3D_Concrete::ListSubObjects(list);
    if (list && BigTex) list->Add(BigTex);
}

void TGameWorld_NewDalle3D_OneTexOnLand::ReleaseResources() {
    // The list goes before the big texture whose portion caches were registered in it.
    XalFreeAndNil(CacheList);
    // The tiles' infos point at the portions: they go first.
    TGameWorld_NewDalle3D_Concrete::ReleaseResources();
    // The displayer set refers to BigTex, so it is freed just before it.
    XalFreeAndNil(DisplaySet);
    XalFreeAndNil(BigTex);
}

// ---- mip-mapped tiles ----
void TNewDalle3D_WithLightmap_MipMap::ChooseStrategy() {
    // The cast is unchecked: this kind of tile may only be created by a mip-mapped lightmap world.
    auto* w = static_cast<TGameWorld_NewDalle3D_WithLightmap_MipMap*>(World);
    TStrategieAffichage_NewDalle3DHelper* h = w->GetHelper();
    // The helper is shared by the whole terrain and each call prepares it for another tile, so K
    // has to be read before any other tile is prepared.
    h->PrepareForDalle(this);
    // The strategy depends on K and on where the tile lies relative to the water height.
    TStrategieAffichage_NewDalle3DWithLightMap* s = CreateStrategieFor(h->K, ZoneOf(*this, w->HauteurEau));
    // The strategy needs its tile before Init runs.
    s->Dalle = this;
    s->InitDone = false;
    s->Init();
    // The tile owns the strategy. An earlier one is not freed here, so Strategy must be null on
    // entry, as Display checks.
    Strategy = s;
}

// The choice is put off until the tile is first drawn, and made again after ReleaseStrategy has
// cleared it. Tiles that are never seen cost nothing here.
void TNewDalle3D_WithLightmap_MipMap::Display() {
    if (!Strategy) ChooseStrategy();
    Strategy->Display();
}

void TNewDalle3D_WithLightmap_MipMap::ReleaseStrategy() { XalFreeAndNil(Strategy); }

void TNewDalle3D_WithLightmap_MipMap::ReleaseRecorder() {
    // The inherited recorder is handled by the base class; the three added by this tile are freed
    // here because the base does not know them.
    TNewDalle3DWithLightMap::ReleaseRecorder();
    XalFreeAndNil(FondRecorder);
    // The second and third recorders go too: a released tile keeps no geometry.
    XalFreeAndNil(SecondRecorder);
    XalFreeAndNil(ThirdRecorder);
}

void TNewDalle3D_WithLightmap_MipMap::ReleaseResources() {
    // The strategy points back at this tile, so it goes while the tile is still whole.
    ReleaseStrategy();
    TNewDalle3DWithLightMap::ReleaseResources();
    XalFreeAndNil(FondRecorder);
    XalFreeAndNil(SecondRecorder);
    XalFreeAndNil(ThirdRecorder);
}

namespace {
// Gives null for a null tile or one of another kind, which lets the pools and SetTerrainTypeAt
// pass on whatever tile they hold.
TNewDalle3D_WithLightmap_MipMap* MipMapTileOf(TSuperNewDalle3D* tile) {
    return dynamic_cast<TNewDalle3D_WithLightmap_MipMap*>(tile);
}
}  // namespace

// The three pools differ only in the tile member they read and write. This lets one tile hold
// several recorders at once, one for each pass drawn over it, without one pass overwriting
// another's vertices.
TDalle3DAffichorCalculRecorder* TFondAffichorCalculRecorderPool::GetRecorder(TSuperNewDalle3D* tile) {
    TNewDalle3D_WithLightmap_MipMap* t = MipMapTileOf(tile);
    return t ? t->FondRecorder : nullptr;
}
void TFondAffichorCalculRecorderPool::SetRecorder(TSuperNewDalle3D* tile, TDalle3DAffichorCalculRecorder* r) {
    // For a tile of another kind the recorder is not stored anywhere, so these pools are meant for
    // mip-mapped lightmap tiles alone.
    if (TNewDalle3D_WithLightmap_MipMap* t = MipMapTileOf(tile)) t->FondRecorder = r;
}
TDalle3DAffichorCalculRecorder* TSecondAffichorCalculRecorderPool::GetRecorder(TSuperNewDalle3D* tile) {
    TNewDalle3D_WithLightmap_MipMap* t = MipMapTileOf(tile);
    return t ? t->SecondRecorder : nullptr;
}
void TSecondAffichorCalculRecorderPool::SetRecorder(TSuperNewDalle3D* tile, TDalle3DAffichorCalculRecorder* r) {
    if (TNewDalle3D_WithLightmap_MipMap* t = MipMapTileOf(tile)) t->SecondRecorder = r;
}
TDalle3DAffichorCalculRecorder* TThirdAffichorCalculRecorderPool::GetRecorder(TSuperNewDalle3D* tile) {
    TNewDalle3D_WithLightmap_MipMap* t = MipMapTileOf(tile);
    return t ? t->ThirdRecorder : nullptr;
}
void TThirdAffichorCalculRecorderPool::SetRecorder(TSuperNewDalle3D* tile, TDalle3DAffichorCalculRecorder* r) {
    if (TNewDalle3D_WithLightmap_MipMap* t = MipMapTileOf(tile)) t->ThirdRecorder = r;
}

// ---- the lightmap terrain ----
bool TGameWorld_NewDalle3D_WithLightmap::UsesGroupedLightMap() {
    const TXalLigneCommande* o = XalLigneCommande();
    // With no command line, or without the option, the choice is 0. Every value other than
    // kChoixForKVOUngrouped selects grouping, including values with no meaning of their own.
    const int32_t choice = o && o->IsDeclared("-ChoixForKVO") ? o->GetInt("-ChoixForKVO") : 0;
    return choice != kChoixForKVOUngrouped;
}

void TGameWorld_NewDalle3D_WithLightmap::CreateLightmapWorld(
    TXalArraySingle* heights, float origineX, float origineY, float worldSize, int32_t n, TXalGraphicScene_3D* scene,
    const std::string& heightFieldFileName, const std::string& errorFileName, int32_t nbMipMap, int32_t puissanceMax,
    TCalqueIMTerminal* calqueTerreTransition, TCalqueIMTerminal* calqueTerre, TCalqueIMTerminal* calqueFondTransition,
    TCalqueIMTerminal* calqueFond, const std::string& lightMapName, const TNewStringList& parquets,
    const std::string& typeMapFileName) {
    // The name, the description and the transitions are set up before CreateWithError, because
    // LoadDisplayData reads the first two while the terrain is being built.
    LightMapName = lightMapName;
    UseTexDetail = true;
    // The unary plus turns the lambda into a plain function pointer. The class and the function
    // must name the same cache type, so that the caches made are the ones looked for.
    Description = TGW_DescriptionTypeTerrain::Create(
        parquets, nbMipMap, calqueFond, calqueFondTransition, calqueTerre, calqueTerreTransition, typeMapFileName,
        TTypeTerrainCacheKind{TObjetARendreWithoutRepere_Tex2_Vertex::StaticClass(),
                              +[]() -> TObjetARendreCache* { return XalNew<TObjetARendreWithoutRepere_Tex2_Vertex>(); }});
    Transitions = XalNew<TTransitionColorAlphaCalculator_Container>();
    Transitions->Fill(192, 192, 192);
    CreateWithError(heights, origineX, origineY, worldSize, n, scene, heightFieldFileName, errorFileName, nbMipMap,
                    puissanceMax);
    // Until the list exists RenderVisibleDalles returns early, so nothing is drawn while the
    // terrain is half built. The lightmap's caches can be registered only after creation has made
    // LightMap.
    CacheList = XalNew<TObjetARendreCacheList_NoDoublon>();
    RegisterCaches(CacheList);
}

void TGameWorld_NewDalle3D_WithLightmap::RegisterCaches(TObjetARendreCacheList_NoDoublon* list) {
    RegisterBigTexCaches(LightMap, list);
}

void TGameWorld_NewDalle3D_WithLightmap::SampleRange(const TSuperNewDalle3D* tile, float& lowest,
                                                     float& highest) const {
    // Starting from a real sample avoids an artificial first bound, so a flat tile gives equal
    // values. The loops include the far border shared with the next tile.
    lowest = highest = SampleHeight(tile->XSampleOffset, tile->YSampleOffset);
    for (int32_t x = 0; x <= SamplesPerDalle; ++x)
        for (int32_t y = 0; y <= SamplesPerDalle; ++y) {
            const float h = SampleHeight(tile->XSampleOffset + x, tile->YSampleOffset + y);
            lowest = std::min(lowest, h);
            highest = std::max(highest, h);
        }
}

// Appends the lowest and highest heights after the inherited box, which makes 36 + 8 = 44 bytes of
// additional data. The tile gets the same values at once, so a terrain that was just measured
// needs no second scan.
void TGameWorld_NewDalle3D_WithLightmap::WriteDalleAdditionalData(TSuperNewDalle3D* tile, std::vector<uint8_t>& out) {
    TGameWorld_NewDalle3D_Concrete::WriteDalleAdditionalData(tile, out);
    float range[2];
    SampleRange(tile, range[0], range[1]);
    if (auto* t = dynamic_cast<TNewDalle3DWithLightMap*>(tile)) {
        t->MinHeight = range[0];
        t->MaxHeight = range[1];
        t->HasMinMax = true;
    }
    const auto* b = reinterpret_cast<const uint8_t*>(range);
    out.insert(out.end(), b, b + sizeof range);
}

bool TGameWorld_NewDalle3D_WithLightmap::ReadDalleAdditionalData(TSuperNewDalle3D* tile, const uint8_t*& cursor,
                                                                const uint8_t* end) {
    // The inherited part comes first in the record and moves the cursor past the box.
    if (!TGameWorld_NewDalle3D_Concrete::ReadDalleAdditionalData(tile, cursor, end)) return false;
    float range[2];
    if (end - cursor < std::ptrdiff_t(sizeof range)) return false;
    std::memcpy(range, cursor, sizeof range);
    // Values that are not finite, or a lowest height above the highest, mark the record as
    // damaged; returning false makes ReadErrorData refuse the whole file. Equal values are
    // accepted, as a flat tile produces them.
    if (!std::isfinite(range[0]) || !std::isfinite(range[1]) || range[0] > range[1]) return false;
    cursor += sizeof range;
    if (auto* t = dynamic_cast<TNewDalle3DWithLightMap*>(tile)) {
        t->MinHeight = range[0];
        t->MaxHeight = range[1];
        t->HasMinMax = true;
    }
    return true;
}

void TGameWorld_NewDalle3D_WithLightmap::AfterCreateDalles() {
    // The inherited step reads or measures the error data, which normally sets HasMinMax, so the
    // loop below must come after it.
    TGameWorld_NewDalle3D_Concrete::AfterCreateDalles();
    // Error data measured without being written leaves the ranges to compute here.
    for (TSuperNewDalle3D* d : Dalles())
        if (auto* t = dynamic_cast<TNewDalle3DWithLightMap*>(d); t && !t->HasMinMax) {
            SampleRange(t, t->MinHeight, t->MaxHeight);
            t->HasMinMax = true;
        }
}

void TGameWorld_NewDalle3D_WithLightmap::LoadDisplayData() {
    TGameWorld_NewDalle3D_Concrete::LoadDisplayData();
    TBigTexTerrain t;
    t.OrigineX = GetOrigineX();
    t.OrigineY = GetOrigineY();
    t.WorldSize = GetWorldSize();
    t.NbDalle = GetNbNewDalle3D();
    t.NbMipMap = NbMipMap;
    // Without a Description the lightmap is created with an empty list of detail factories.
    LightMap = TLightMapOfGameWorldNewDalle3D::Create(t, LightMapName, UsesGroupedLightMap(),
                                                      Description ? Description->Factories()
                                                                  : std::vector<IIDetailMipMapForPortionBigTex_Factory*>{});
}

void TGameWorld_NewDalle3D_WithLightmap::AfterLoadDisplayData() {
    TGameWorld_NewDalle3D_Concrete::AfterLoadDisplayData();
    // Both sets read the same lightmap and differ only in how they colour a vertex.
    PlainSet = XalNew<TNewDalle3DAffichorContainer_Set_WithLightMap>(this, LightMap);
    TransitionSet = XalNew<TNewDalle3DAffichorContainer_Set_WithLightMap_Transition>(this, LightMap);
    // The lightmap and the sets now point at each other; ReleaseResources cuts this link before
    // freeing either side.
    if (LightMap) LightMap->SetDisplaySets(PlainSet, TransitionSet);
}

TSuperNewDalle3D* TGameWorld_NewDalle3D_WithLightmap::CreateDalle(int32_t column, int32_t row) {
    TBigTexInfoForNewDalle3D* info = LightMap ? TBigTexInfoForNewDalle3D::CreateForTile(*LightMap, column, row) : nullptr;
    return XalNew<TNewDalle3DWithLightMap>(this, column, row, kLightmapTileColour, info);
}

void TGameWorld_NewDalle3D_WithLightmap::RenderVisibleDalles() {
    // Counts every call, including those that return without drawing.
    ++RenderCounter;
    if (!CacheList || !NewZoneVisible_Calculator) return;
    CacheList->ClearUsed();
    // Each tile draws itself through its strategy or its own Display, and what it adds is gathered
    // by the commit that follows the loop.
    for (TSuperNewDalle3D* t : NewZoneVisible_Calculator->VisibleDalles()) t->Display();
    CacheList->CommitUsed();
}

void TGameWorld_NewDalle3D_WithLightmap::ListSubObjects(TNewList* list) {
    TGameWorld_NewDalle3D_Concrete::ListSubObjects(list);
    if (list && LightMap) list->Add(LightMap);
}

void TGameWorld_NewDalle3D_WithLightmap::ReleaseResources() {
    // The registrations are dropped while the caches they name still exist, since the lightmap
    // that holds the portions is freed further down.
    if (CacheList) CacheList->ClearRegistered();
    XalFreeAndNil(CacheList);
    // Tiles (their strategies and infos) go before the lightmap and sets they point at.
    TGameWorld_NewDalle3D_Concrete::ReleaseResources();
    // Clears the lightmap's pointers first, so that it never holds sets that have been freed.
    if (LightMap) LightMap->SetDisplaySets(nullptr, nullptr);
    XalFreeAndNil(PlainSet);
    XalFreeAndNil(TransitionSet);
    XalFreeAndNil(LightMap);
    XalFreeAndNil(Transitions);
    // Goes after the lightmap, which was created with the factories this description supplied.
    XalFreeAndNil(Description);
}

// ---- the mip-mapped lightmap terrain ----
void TGameWorld_NewDalle3D_WithLightmap_MipMap::CreateMipMapWorld(
    TXalArraySingle* heights, float origineX, float origineY, float worldSize, int32_t n, TXalGraphicScene_3D* scene,
    const std::string& heightFieldFileName, const std::string& errorFileName, int32_t nbMipMap, int32_t puissanceMax,
    TCalqueIMTerminal* calqueTerreTransition, TCalqueIMTerminal* calqueTerre, TCalqueIMTerminal* calqueFondTransition,
    TCalqueIMTerminal* calqueFond, const std::string& lightMapName, const TNewStringList& parquets,
    const std::string& typeMapFileName, float hauteurEau) {
    // Set before the terrain is built, because the sorting of tiles into zones and the clipping
    // planes both read it.
    HauteurEau = hauteurEau;
    CreateLightmapWorld(heights, origineX, origineY, worldSize, n, scene, heightFieldFileName, errorFileName, nbMipMap,
                        puissanceMax, calqueTerreTransition, calqueTerre, calqueFondTransition, calqueFond,
                        lightMapName, parquets, typeMapFileName);
}

void TGameWorld_NewDalle3D_WithLightmap_MipMap::BeforeCreateDalles() {
    // The inherited step also loads the display data, so overrides of LoadDisplayData run before
    // the pools and clippers below exist and must not use them.
    TGameWorld_NewDalle3D_WithLightmap::BeforeCreateDalles();
    CullingInfo = XalNew<TNewDalle3DCullingInfoCalculator>(this, 5);
    TXalTypeVertex* tex2 = TypeVertex(TVertexTypeKind::Tex2_Vertex);
    // All three pools use the vertex kind written by the lightmap's displayer sets; a change of
    // that kind has to be made in both places.
    FondPool = XalNew<TFondAffichorCalculRecorderPool>(tex2);
    SecondPool = XalNew<TSecondAffichorCalculRecorderPool>(tex2);
    ThirdPool = XalNew<TThirdAffichorCalculRecorderPool>(tex2);
    // The clippers keep this world and a plane function, and the function reads HauteurEau at each
    // call, so the level is not fixed when they are made.
    LandClipper = XalNew<TTrianglePlaneClipper>(1000, tex2, this, &LightmapLandPlane);
    SeabedClipper = XalNew<TTrianglePlaneClipper>(1000, tex2, this, &LightmapSeabedPlane);
}

TSuperNewDalle3D* TGameWorld_NewDalle3D_WithLightmap_MipMap::CreateDalle(int32_t column, int32_t row) {
    TBigTexInfoForNewDalle3D* info = LightMap ? TBigTexInfoForNewDalle3D::CreateForTile(*LightMap, column, row) : nullptr;
    return XalNew<TNewDalle3D_WithLightmap_MipMap>(this, column, row, kLightmapTileColour, info);
}

TStrategieAffichage_NewDalle3DHelper* TGameWorld_NewDalle3D_WithLightmap_MipMap::GetHelper() {
    // Made at the first request and then reused for every tile until ReleaseResources frees it.
    if (!Helper) Helper = XalNew<TStrategieAffichage_NewDalle3DHelper>();
    return Helper;
}

void TGameWorld_NewDalle3D_WithLightmap_MipMap::ReleaseResources() {
    // Tiles hold recorders of the pools and strategies naming the clippers: they go first.
    TGameWorld_NewDalle3D_WithLightmap::ReleaseResources();
    XalFreeAndNil(Helper);
    XalFreeAndNil(CullingInfo);
    XalFreeAndNil(FondPool);
    XalFreeAndNil(SecondPool);
    XalFreeAndNil(ThirdPool);
    XalFreeAndNil(LandClipper);
    XalFreeAndNil(SeabedClipper);
}

void TGameWorld_NewDalle3D_WithLightmap_MipMap::SetUseDebugLightMap_MipMap(bool value) {
    if (value == UseDebugLightMap_MipMap) return;
    UseDebugLightMap_MipMap = value;
    // Turning the mode off gives every tile its normal colour back. Turning it on changes no
    // colour here.
    if (!value)
        for (TSuperNewDalle3D* t : Dalles()) t->Colour = kLightmapTileColour;
}

// Makes a tile choose its strategy again after its terrain types changed. A tile without a
// strategy needs nothing, because its next Display chooses one from the current types.
void TGameWorld_NewDalle3D_WithLightmap_MipMap::ResetStrategy(TNewDalle3D_WithLightmap_MipMap* tile) {
    if (!tile || !tile->Strategy) return;
    tile->ReleaseStrategy();
    // The recorded geometry was made for the old strategy and cannot be reused by the next one.
    tile->ResetRecorder();
    // The flags are passed again with unchanged values, and only for a visible tile; hidden ones
    // wait until they are seen.
    if (tile->IsVisible()) tile->UpdateVisibilityFlags(tile->IsVisible(), tile->IsPartial());
}

TSuperNewDalle3D* TGameWorld_NewDalle3D_WithLightmap_MipMap::SetTerrainTypeAt(float x, float y, int32_t typeIndex) {
    if (!Description) return nullptr;
    // Types sit on tile corners, so adding half a side picks the nearest one. With an origin of 0
    // and a side of 100, x = 160 becomes 210 and selects corner 2, while x = 140 becomes 190 and
    // selects corner 1.
    const int32_t column = ColumnAt(x + SizeNewDalle3D / 2), row = RowAt(y + SizeNewDalle3D / 2);
    // ColumnAt truncates towards zero: a position just left of the grid must not round onto it.
    if (x + SizeNewDalle3D / 2 < OrigineX || y + SizeNewDalle3D / 2 < OrigineY) return nullptr;
    // The limits are those of the type map, not of the tile grid, since the value being changed
    // belongs to a corner.
    if (column < 0 || row < 0 || column >= Description->MapWidth() || row >= Description->MapHeight() ||
        typeIndex < 0 || typeIndex >= Description->TypeCount())
        return nullptr;
    Description->SetType(column, row, typeIndex);
    // A corner is shared by four tiles: changing (2, 3) affects tiles (2, 3), (1, 3), (2, 2) and
    // (1, 2). At the border some of these do not exist, and ResetStrategy ignores a null tile.
    for (auto [c, r] : {std::pair{column, row}, {column - 1, row}, {column, row - 1}, {column - 1, row - 1}})
        ResetStrategy(MipMapTileOf(GetDalleSafe(c, r)));
    ForceRefresh();
    // This is the tile numbered like the corner, not always the one under the position: x = 160 in
    // the example lies in column 1 but returns column 2.
    return GetDalleSafe(column, row);
}

// ---- the principal terrain ----
TSuperNewDalle3D* TGameWorld_NewDalle3D_Kardun_Ver1::CreateDalle(int32_t column, int32_t row) {
    TBigTexInfoForNewDalle3D* info = LightMap ? TBigTexInfoForNewDalle3D::CreateForTile(*LightMap, column, row) : nullptr;
    return XalNew<TNewDalle3D_Kardun_Ver1>(this, column, row, kLightmapTileColour, info);
}

void TGameWorld_NewDalle3D_Kardun_Ver1::RenderVisibleDalles() {
    TGameWorld_NewDalle3D_WithLightmap_MipMap::RenderVisibleDalles();
    // Runs after the terrain's own pass, and also when that pass returned early for want of a
    // cache list or calculator.
    TMobile::UpdateVisibleMobiles();
}

void TGameWorld_NewDalle3D_Kardun_Ver1::AfterCreate() {
    TGameWorld_NewDalle3D_WithLightmap_MipMap::AfterCreate();
    ClearCurrent();
    SetAsCurrent();
    // Plates lie on the terrain through the game world's floor.
    if (TGameWorld* gw = CurrentGameWorld())
        if (TPlancher* floor = gw->GetPlancher()) {
            // Aspect stays null when there is no game world or no floor, and the terrain works
            // without plates.
            Aspect = XalNew<TPlancher_GraphicCaseAspect_NewDalle3D>(this);
            floor->SetGraphicCaseAspect(Aspect);
        }
}

// Detaches the aspect only if the floor still uses this terrain's own one; an aspect set since by
// another terrain is left in place.
void TGameWorld_NewDalle3D_Kardun_Ver1::ReleaseResources() {
    // The floor may outlive the terrain: its aspect must not read a dead world.
    if (Aspect)
        if (TGameWorld* gw = CurrentGameWorld())
            if (TPlancher* floor = gw->GetPlancher(); floor && floor->GetGraphicCaseAspect() == Aspect)
                floor->SetGraphicCaseAspect(nullptr);
    // Only the pointer is dropped, as the aspect was handed over to the floor.
    Aspect = nullptr;
    TGameWorld_NewDalle3D_WithLightmap_MipMap::ReleaseResources();
}

TBoxTreeHead* TGameWorld_NewDalle3D_Kardun_Ver1::GetBoxTreeHead() {
    auto* c = dynamic_cast<TNewZoneVisible_Calculator_UseBB*>(NewZoneVisible_Calculator);
    // Null when the terrain has no calculator or one that does not work with boxes, so callers
    // have to test the result.
    return c ? c->GetBoxTree() : nullptr;
}

IIXalSceneGameWorld* TGameWorld_NewDalle3D_Kardun_Ver1::CreateDebugCaseGrid(const std::string& texture,
                                                                         TCalqueIMTerminal* layer) {
    // The caller receives ownership of the grid. If building it raises an EXalError, the grid is
    // freed, the reason is logged and null is returned.
    auto* grid = XalNew<TGameWorld_NewDalle3D_CaseDebug_Tournament>();
    try {
        grid->CreateCaseDebug(texture, GetNbCaseX(), this, layer);
    } catch (const EXalError& e) {
        SendDebugMessage(std::string("Grille de cases de debug : ") + e.what());
        XalFree(grid);
        return nullptr;
    }
    return grid;
}

int32_t TGameWorld_NewDalle3D_Kardun_Ver1::GetNbCaseX() {
    const TGameWorld* w = CurrentGameWorld();
    // Without a game world the count is 0.
    return w ? w->GetSizeInCaseX() : 0;
}

// Gives the tiles touched by a rectangle as inclusive bounds; its corners may come in any order.
void TGameWorld_NewDalle3D_Kardun_Ver1::GetCaseRange(float x0, float y0, float x1, float y1, int32_t& firstColumn,
                                                     int32_t& firstRow, int32_t& lastColumn, int32_t& lastRow) const {
    // Positions far outside the grid (or not numbers) would not fit an integer: they are kept
    // within a tile of it first.
    auto within = [this](float v, float origin) {
        const float lo = origin - SizeNewDalle3D, hi = origin + WorldSize + SizeNewDalle3D;
        // A value that is not a number fails the first comparison and becomes lo. With an origin
        // of 0, a world of 800 and a side of 100, -5000 becomes -100 and 5000 becomes 900.
        return v >= lo ? (v <= hi ? v : hi) : lo;
    };
    const float ax = within(std::min(x0, x1), OrigineX), bx = within(std::max(x0, x1), OrigineX);
    const float ay = within(std::min(y0, y1), OrigineY), by = within(std::max(y0, y1), OrigineY);
    // Only the near side is limited for the first index and only the far side for the last, so a
    // rectangle far outside gives an empty range. In the example above with 8 tiles, one far to
    // the left gives 0 to -1 and one far to the right gives 9 to 7, and a loop from first to last
    // does not run.
    firstColumn = std::max(0, ColumnAt(ax));
    firstRow = std::max(0, RowAt(ay));
    lastColumn = std::min(FN - 1, ColumnAt(bx));
    lastRow = std::min(FN - 1, RowAt(by));
}
