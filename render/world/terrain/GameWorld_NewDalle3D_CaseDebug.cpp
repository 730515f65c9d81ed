/*
 * Builds a second terrain from a source terrain's heights and draws it, slightly raised, once per
 * active layer texture. Creation asks this class for the big texture, its render cache and the
 * display set; the texture handed to the cache factory also becomes the main layer. Switching a
 * layer updates the active list, and the change between no active layer and one turns the whole
 * overlay on or off. Rendering then pushes each visible tile into the cache of each active layer.
 * Texel writes go straight to a layer's texture and need no rebuild of the vertices. The
 * tournament form adds two layers once the base is built.
 */
#include "render/world/terrain/GameWorld_NewDalle3D_CaseDebug.h"

#include <algorithm>
#include <cstring>

#include "foundation/object/XalException.h"
#include "foundation/services/FileUtils.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/textures/BlankTexture.h"
#include "render/core/textures/TextureManagor.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/decals/TextureAnimationDescriptor.h"
#include "render/world/terrain/NewZoneVisible_Calculator.h"
#include "world/grid/GameWorld.h"
#include "world/grid/TerrainTopology.h"

XAL_IMPLEMENT_CLASS(TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand_OffsetZ)
XAL_MARK_INTERNAL(TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand_OffsetZ)
XAL_IMPLEMENT_CLASS(TBigTexOfGameWorldNewDalle3D_OneObjetARendre_SpecialMapping)
XAL_MARK_INTERNAL(TBigTexOfGameWorldNewDalle3D_OneObjetARendre_SpecialMapping)
XAL_IMPLEMENT_CLASS(TCalque_NewDalle3D_CaseDebug)
XAL_MARK_INTERNAL(TCalque_NewDalle3D_CaseDebug)
XAL_IMPLEMENT_CLASS(TGameWorld_NewDalle3D_CaseDebug)
XAL_MARK_INTERNAL(TGameWorld_NewDalle3D_CaseDebug)
XAL_IMPLEMENT_CLASS(TGameWorld_NewDalle3D_CaseDebug_Tournament)
XAL_MARK_INTERNAL(TGameWorld_NewDalle3D_CaseDebug_Tournament)

// ---- the raised displayer set ----
TNewDalle3DAffichorSommet* TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand_OffsetZ::CreateSommet(float u, float v) {
    // The cast relies on the base set making vertices of the single-texture kind, which carry the
    // DU and DV replaced below.
    auto* s = static_cast<TNewDalle3DAffichorSommet_MapOneTexOnAllLand*>(
        TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand::CreateSommet(u, v));
    // The big texture's own mapping, whatever inset it uses.
    if (BigTex) {
        // Subtracting TexCoord(0) cancels any constant inset and leaves a pure offset from the
        // tile's corner. With the mapping d / PortionWorldSize(), a u of a quarter of the portion
        // gives DU = 0.25, and u = 0 gives 0.
        s->DU = BigTex->TexCoord(u) - BigTex->TexCoord(0);
        s->DV = BigTex->TexCoord(v) - BigTex->TexCoord(0);
    }
    return s;
}

void TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand_OffsetZ::ComputeVertex(const TNewDalle3DAffichorSommet* sommet,
                                                                               const TSuperNewDalle3D* tile,
                                                                               uint8_t* d, const TSuperXalObject* info,
                                                                               const void* extra) {
    // The base writes the complete vertex first; the lift is then applied to its result, so the
    // raised grid follows the same ground heights.
    TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand::ComputeVertex(sommet, tile, d, info, extra);
    float z = 0;
    // The height is the third float of the vertex, after x and y, hence byte 8. It is copied out
    // and back with memcpy because the destination is a raw byte pointer with no promised float
    // alignment.
    std::memcpy(&z, d + 8, 4);
    z += OffsetZ;
    std::memcpy(d + 8, &z, 4);
}

// ---- the big texture ----
TBigTexOfGameWorldNewDalle3D_OneObjetARendre_SpecialMapping*
TBigTexOfGameWorldNewDalle3D_OneObjetARendre_SpecialMapping::CreateSpecial(const TBigTexTerrain& terrain,
                                                                          const std::string& name,
                                                                          IIOBjetARendreFactory* factory) {
    auto* t = XalNew<TBigTexOfGameWorldNewDalle3D_OneObjetARendre_SpecialMapping>();
    t->Factory = factory;
    try {
        // The factory is set before Init so that it is already in place for whatever Init creates.
        // If Init throws, the half-built object is freed here, since the caller never receives a
        // pointer to it.
        t->Init(terrain, name, false);
    } catch (...) {
        XalFree(t);
        throw;
    }
    return t;
}

// ---- a layer ----
TCalque_NewDalle3D_CaseDebug::TCalque_NewDalle3D_CaseDebug(TGameWorld_NewDalle3D_CaseDebug* world, bool filtered,
                                                           TDXSurfaceForTextureIm* texture)
    : World(world), Filtered(filtered), Texture(texture) {}

void TCalque_NewDalle3D_CaseDebug::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    if (Texture) {
        Texture->AddRef();
        // The system copy stays for good: the texels are written into it.
        WritableTexelSurface(*Texture);
    }
    // Comes after the reference is taken: the cache is requested from the world for this texture.
    // Without a world or a texture the layer simply has no cache, and rendering skips it.
    RefreshCache();
}

void TCalque_NewDalle3D_CaseDebug::ReleaseResources() {
    // The cache, which was made for the texture, is let go before the layer's own reference to
    // that texture. Both pointers end up null, so a repeated call releases nothing twice.
    SetCache(nullptr);
    if (Texture) Texture->ReleaseRef();
    Texture = nullptr;
    TSuperXalObject::ReleaseResources();
}

void TCalque_NewDalle3D_CaseDebug::RefreshCache() {
    SetCache(World && Texture ? World->CreateDebugCache(Texture, Filtered) : nullptr);
}

void TCalque_NewDalle3D_CaseDebug::SetCache(TObjetARendreWithoutRepere* cache) {
    if (cache == Cache) return;
    // The new cache is referenced before the old one is released, and the field changes last, so
    // the layer holds exactly one reference throughout.
    if (cache) cache->AddRef();
    if (Cache) Cache->ReleaseRef();
    Cache = cache;
}

void TCalque_NewDalle3D_CaseDebug::SetActive(bool value) {
    if (value == Active) return;
    // The flag must change before the world is told, because LayerActiveChanged reads IsActive()
    // to decide between adding and removing the layer.
    Active = value;
    if (World) World->LayerActiveChanged(this);
}

int32_t TCalque_NewDalle3D_CaseDebug::Width() const { return Texture ? Texture->GetWidth() : 0; }
int32_t TCalque_NewDalle3D_CaseDebug::Height() const { return Texture ? Texture->GetHeight() : 0; }

// Converts the four components to the texture's own texel value, the form SetPixel expects. A
// layer without a texture gives 0.
uint32_t TCalque_NewDalle3D_CaseDebug::PixelValue(int red, int green, int blue, int alpha) const {
    return Texture ? TexelValue(*Texture, red, green, blue, alpha) : 0;
}

void TCalque_NewDalle3D_CaseDebug::SetPixel(int32_t x, int32_t y, uint32_t value) {
    if (Texture) WriteTexel(*Texture, x, y, value);
}

uint32_t TCalque_NewDalle3D_CaseDebug::GetPixel(int32_t x, int32_t y) const {
    return Texture ? ReadTexel(*Texture, x, y) : 0;
}

// ---- the overlay ----
void TGameWorld_NewDalle3D_CaseDebug::CreateCaseDebug(const std::string& name, int32_t layerTextureSize,
                                                      TSuperGameWorld_NewDalle3D_WithErrorAndAffichor* source,
                                                      TCalqueIMTerminal* layer) {
    if (!source) throw EXalError(ClassName() + ": no terrain to lay the case grid on");
    // These fields are filled before the terrain is built because the creation overrides read
    // them: CreateDebugCache, for one, passes RenderLayer on. The layer size set here is
    // provisional, as CreateDebugCache replaces it with the width of the texture it receives.
    Name = name;
    LayerTextureSize = layerTextureSize;
    RenderLayer = layer;
    SuperCamera = source->SuperCamera;
    XalViewPort = source->XalViewPort;
    CreateOneTexOnLand(source->GetHeights(), source->GetOrigineX(), source->GetOrigineY(), source->GetWorldSize(),
                       source->GetNbNewDalle3D(), source->GetScene(), source->GetHighFieldFileName(),
                       RemoveFileExt(source->GetErrorFileName()) + "Copy.Sin", source->GetNbMipMap(),
                       source->GetPuissanceMax(), name);
}

TBigTexOfGameWorldNewDalle3D* TGameWorld_NewDalle3D_CaseDebug::CreateBigTexture() {
    return TBigTexOfGameWorldNewDalle3D_OneObjetARendre_SpecialMapping::CreateSpecial(BigTexTerrain(), TextureName,
                                                                                     this);
}

TNewDalle3DAffichorContainer_Set* TGameWorld_NewDalle3D_CaseDebug::CreateDisplaySet() {
    // The set keeps the BigTex pointer it is given here, so the big texture has to exist before
    // this call for the vertices to get its mapping.
    return XalNew<TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand_OffsetZ>(this, BigTex, kOffsetZ);
}

TObjetARendreCache* TGameWorld_NewDalle3D_CaseDebug::CreateObjetARendre(TDXSurfaceForTextureIm* texture) {
    // Two caches are requested for the same texture: the filtered one is returned to the big
    // texture, and the main layer asks for an unfiltered one of its own. The main layer starts
    // inactive, so the image stays hidden until it is switched on.
    TObjetARendreWithoutRepere* cache = CreateDebugCache(texture, true);
    MainLayer = XalNew<TCalque_NewDalle3D_CaseDebug>(this, false, texture);
    RegisterLayer(MainLayer);
    return cache;
}

TObjetARendreWithoutRepere* TGameWorld_NewDalle3D_CaseDebug::CreateDebugCache(TDXSurfaceForTextureIm* texture,
                                                                             bool filtered) {
    if (!texture) return nullptr;
    // Later blank layers take the size of the last texture seen here: after a 256-wide texture,
    // CreateLayer makes 256-wide ones, which keeps the layers' texels aligned with each other.
    LayerTextureSize = texture->GetWidth();
    ZIDGroupRenderState* state =
        filtered ? static_cast<ZIDGroupRenderState*>(TXalD3DRenderState_Blend_ForTerrainDebug::GetInstance())
                 : static_cast<ZIDGroupRenderState*>(TXalD3DRenderState_Blend_ForTerrainDebug_NonFiltre::GetInstance());
    TObjetARendreCacheDico* dico = ObjetARendreCacheDico();
    if (!dico) return nullptr;
    return dynamic_cast<TObjetARendreWithoutRepere*>(
        dico->Get(TObjetARendreWithoutRepere_Small_L_Vertex::StaticClass(),
                  &TObjetARendreWithoutRepere_Small_L_Vertex::Make, RenderLayer, texture, nullptr, state));
}

TCalque_NewDalle3D_CaseDebug* TGameWorld_NewDalle3D_CaseDebug::CreateLayer(bool filtered) {
    TDXSurfaceForTextureImDico* dico = TextureDico();
    if (!dico) return nullptr;
    // The suffix is the number of layers already registered: with the main layer in the list, the
    // next texture ends in "$1". Layers are only appended until release, so names do not collide
    // within one overlay.
    TDXSurfaceForTextureIm* texture =
        CreateBlank2D(*dico, LayerTextureSize, kLayerTexturePrefix + std::to_string(FLayers.size()));
    if (!texture) return nullptr;
    auto* layer = XalNew<TCalque_NewDalle3D_CaseDebug>(this, filtered, texture);
    RegisterLayer(layer);
    return layer;
}

void TGameWorld_NewDalle3D_CaseDebug::RegisterLayer(TCalque_NewDalle3D_CaseDebug* layer) {
    if (!layer) return;
    // From here the list owns the layer and ReleaseResources frees it. Its cache joins CacheList
    // only if both exist at this moment.
    FLayers.push_back(layer);
    if (CacheList && layer->GetCache()) CacheList->Register(layer->GetCache());
}

void TGameWorld_NewDalle3D_CaseDebug::LayerActiveChanged(TCalque_NewDalle3D_CaseDebug* layer) {
    // The search keeps a layer from being listed twice. Active layers stay in the order they were
    // switched on, which is also the order in which rendering feeds their caches.
    const auto at = std::find(FActive.begin(), FActive.end(), layer);
    if (layer->IsActive()) {
        if (at == FActive.end()) FActive.push_back(layer);
    } else if (at != FActive.end()) {
        FActive.erase(at);
    }
    // Going from 0 to 1 active layers builds the overlay, and from 1 to 0 clears it. Going from 1
    // to 2 or back leaves Enabled unchanged, so nothing is rebuilt here and the caller must ask
    // for a refresh, as SetDisplayMode does.
    UpdateEnabled();
}

void TGameWorld_NewDalle3D_CaseDebug::SetEnabled(bool value) {
    if (value == Enabled) return;
    Enabled = value;
    if (Enabled) {
        // Enabled is already true at this point, otherwise RenderVisibleDalles would return at
        // once. The visible zone is computed first because that method walks its list of tiles.
        ComputeVisibleZone();
        if (!RenderWorldContext().HideLand3D) {
            RenderVisibleDalles();
            AfterRenderDalles();
        }
    } else if (CacheList) {
        // Nothing of the overlay may stay to be drawn.
        for (TObjetARendreWithoutRepere* c : CacheList->Registered()) c->Clear();
    }
}

void TGameWorld_NewDalle3D_CaseDebug::Display() {
    if (Enabled) TGameWorld_NewDalle3D_OneTexOnLand::Display();
}

void TGameWorld_NewDalle3D_CaseDebug::RenderVisibleDalles() {
    // Counts tile and layer pairs, not tiles: 10 visible tiles with 2 active layers give 20. It
    // stays 0 when the method leaves early.
    DrawnDalles = 0;
    if (!Enabled || !CacheList || !NewZoneVisible_Calculator || !DisplaySet) return;
    // ClearUsed and CommitUsed bracket the whole fill; an early return between them would leave
    // the caches uncommitted.
    CacheList->ClearUsed();
    for (TSuperNewDalle3D* t : NewZoneVisible_Calculator->VisibleDalles()) {
        auto* tile = dynamic_cast<TNewDalle3D_WithBigTex*>(t);
        if (!tile) continue;
        // One displayer serves all active layers of the tile, since they share the display set and
        // differ only in the cache they fill.
        TNewDalle3DAffichor* affichor = GetAffichor(tile, DisplaySet);
        for (TCalque_NewDalle3D_CaseDebug* layer : FActive) {
            if (!layer->GetCache()) continue;
            AddToObjetARendre(affichor, tile, GetRecorderPool(), layer->GetCache(), tile->Info, nullptr,
                              UseDalle3DAffichorCalculRecorder);
            ++DrawnDalles;
        }
    }
    CacheList->CommitUsed();
}

void TGameWorld_NewDalle3D_CaseDebug::ReleaseResources() {
    // The active list and MainLayer only point into FLayers, so they are emptied along with it.
    // The layers go before the base releases its own resources, as freeing them gives back their
    // caches and textures.
    FActive.clear();
    for (TCalque_NewDalle3D_CaseDebug* l : FLayers) XalFree(l);
    FLayers.clear();
    MainLayer = nullptr;
    TGameWorld_NewDalle3D_OneTexOnLand::ReleaseResources();
}

// ---- the tournament's grid ----
void TGameWorld_NewDalle3D_CaseDebug_Tournament::CreateCaseDebug(const std::string& name, int32_t layerTextureSize,
                                                                 TSuperGameWorld_NewDalle3D_WithErrorAndAffichor* source,
                                                                 TCalqueIMTerminal* layer) {
    // The base call comes first: it settles the layer size that CreateLayer uses, and if it
    // throws, this grid never becomes the current one. Either layer may be null if its texture
    // cannot be made, so later uses test for it.
    TGameWorld_NewDalle3D_CaseDebug::CreateCaseDebug(name, layerTextureSize, source, layer);
    RenderWorldContext().CurrentCaseDebug = this;
    TopologyLayer = CreateLayer(false);
    SpareLayer = CreateLayer(false);
}

void TGameWorld_NewDalle3D_CaseDebug_Tournament::ReleaseResources() {
    // Cleared only if it still points here, so releasing an old grid does not unregister a newer
    // one.
    if (RenderWorldContext().CurrentCaseDebug == this) RenderWorldContext().CurrentCaseDebug = nullptr;
    TopologyLayer = SpareLayer = nullptr;
    TGameWorld_NewDalle3D_CaseDebug::ReleaseResources();
}

void TGameWorld_NewDalle3D_CaseDebug_Tournament::FillPathDebug(
    int32_t sizeX, int32_t sizeY, const std::function<const char*(int32_t, int32_t)>& topologyAt) {
    if (!TopologyLayer) return;
    struct TCaseDebugColour {
        const char* Name;
        int R, G, B, A;
    };
    // Names are compared exactly, case included. Alpha sets how strongly a case covers the ground:
    // 64 is about a quarter, 128 about half, 255 opaque.
    static constexpr TCaseDebugColour kColours[] = {
        {"Plaine", 0, 255, 0, 64},
        {"Mer", 255, 0, 255, 255},
        {"PenteForte", 0, 65, 0, 128},
        {"PenteFaible", 0, 128, 0, 128},
    };
    for (int32_t i = 0; i < sizeX; ++i)
        for (int32_t j = 0; j < sizeY; ++j) {
            const char* name = topologyAt(i, j);
            if (!name) continue;
            for (const TCaseDebugColour& c : kColours)
                if (std::strcmp(name, c.Name) == 0) {
                    TopologyLayer->SetCaseColorA(i, j, c.R, c.G, c.B, c.A);
                    break;
                }
        }
}

void TGameWorld_NewDalle3D_CaseDebug_Tournament::FillPathDebug(const TGameWorld& world) {
    const TTerrainTopology* topology = world.GetTerrainTopology();
    if (!topology) return;
    FillPathDebug(world.GetSizeInCaseX(), world.GetSizeInCaseY(), [&](int32_t i, int32_t j) -> const char* {
        // The topology object belongs to this caller and is freed before the name is returned, so
        // the name must not point into that object.
        TBasicCaseTopology* t = topology->GetCaseTopology(i, j);
        const char* name = t ? TGameWorld::PathTopologyNameOf(*t) : nullptr;
        XalFree(t);
        return name;
    });
}

void TGameWorld_NewDalle3D_CaseDebug_Tournament::SetDisplayMode(int32_t mode, const TGameWorld* world) {
    if (world) FillPathDebug(*world);
    // Going from mode 3 to 4, the topology layer goes off first, which disables and clears the
    // overlay, then the main layer enables it again. Going from 4 to 3, both are briefly active
    // and Enabled never changes, so the final ForceRefresh is what gets the new choice drawn. Any
    // other mode turns both off. A null world keeps the texels painted earlier.
    if (TopologyLayer) TopologyLayer->SetActive(mode == kModeTopology);
    if (MainLayer) MainLayer->SetActive(mode == kModeMainLayer);
    ForceRefresh();
}
