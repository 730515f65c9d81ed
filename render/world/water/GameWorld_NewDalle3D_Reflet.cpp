/*
 * Draws the part of a terrain that stands above the water height, for use in a reflection. The
 * description's CreateGameWorld fetches the height field, picks a layer and calls CreateReflet,
 * which stores the settings and the clipper before running the inherited terrain creation. Once
 * the tiles exist, the lowest and highest height of each is stored. Every render then compares
 * that range with the water height and adds the tile whole, adds it through the clipper, or leaves
 * it out.
 */
#include "render/world/water/GameWorld_NewDalle3D_Reflet.h"

#include <algorithm>
#include <cstring>

#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/scene/frame/XalGraphicScene_3D_Common.h"
#include "render/world/decals/TextureAnimationDescriptor.h"
#include "render/world/terrain/NewZoneVisible_Calculator.h"
#include "render/scene/frame/CalqueIMTerminal_Identity.h"
#include "render/world/water/XalGraphicScene_3D_RefletTournament.h"
#include "world/grid/HighFieldCarac.h"

XAL_IMPLEMENT_CLASS(TGameWorld_NewDalle3D_Reflet)
XAL_MARK_INTERNAL(TGameWorld_NewDalle3D_Reflet)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGameWorld_NewDalle3D_Reflet_Carac)
void TGameWorld_NewDalle3D_Reflet_Carac::BindProperties(TPropertyBinder<TGameWorld_NewDalle3D_Reflet_Carac>& b) {
    using C = TGameWorld_NewDalle3D_Reflet_Carac;
    b.prop("CalqueIM", &C::CalqueIM);
    b.prop("TexName", &C::TexName);
    b.prop("HauteurEau", &C::HauteurEau);
    b.prop("ErrorFileName", &C::ErrorFileName);
    b.prop("NbMipMap", &C::NbMipMap);
}

namespace {
// Keeps the land at or above the water: water height − z is at most 0 there.
float RefletLandPlane(const TSuperGameWorld_NewDalle3D* world, const void* vertex) {
    // The height is the third float of the vertex, hence byte 8, after two 4-byte floats. With
    // water at 10, a vertex at 12 gives -2 and is kept, while one at 7 gives 3 and is on the side
    // cut away.
    float z;
    std::memcpy(&z, static_cast<const uint8_t*>(vertex) + 8, 4);
    return static_cast<const TGameWorld_NewDalle3D_Reflet*>(world)->HauteurEau - z;
}
}  // namespace

void TGameWorld_NewDalle3D_Reflet::CreateReflet(TXalArraySingle* heights, float hauteurEau, const std::string& texName,
                                                TCalqueIMTerminal* layer, int32_t puissanceMax, int32_t nbMipMap,
                                                const std::string& errorFileName,
                                                const std::string& highFieldFileName, TXalGraphicScene_3D* scene,
                                                int32_t n, float worldSize, float origineY, float origineX) {
    Enabled = true;
    HauteurEau = hauteurEau;
    // CreateObjetARendre reads this layer, so it has to be set before the first object to render
    // is asked for.
    CalqueReflet = layer;
    PlaneClipper = XalNew<TTrianglePlaneClipper>(1000, TypeVertex(TVertexTypeKind::Small_L_Vertex), this,
                                                 &RefletLandPlane);
    // The inherited method takes X before Y, the mip-map count before puissanceMax and the height
    // field's name before the error file's, each pair the reverse of this method's own order. The
    // types match, so a swap would compile unnoticed.
    CreateOneTexOnLand(heights, origineX, origineY, worldSize, n, scene, highFieldFileName, errorFileName, nbMipMap,
                       puissanceMax, texName);
}

TBigTexOfGameWorldNewDalle3D* TGameWorld_NewDalle3D_Reflet::CreateBigTexture() {
    TBigTexTerrain t = BigTexTerrain();
    // Without a game world there is no relief to shade the land picture with: it is shown as it is
    // rather than not at all.
    t.ShadeTarga = t.GameWorld != nullptr;
    // The world passes itself as the factory, so the big texture's objects to render come from
    // CreateObjetARendre below.
    return TBigTexOfGameWorldNewDalle3D_OneObjetARendre::Create(t, TextureName, true, this);
}

TObjetARendreCache* TGameWorld_NewDalle3D_Reflet::CreateObjetARendre(TDXSurfaceForTextureIm* texture) {
    TObjetARendreCacheDico* dico = ObjetARendreCacheDico();
    if (!dico || !texture) return nullptr;
    return dico->Get(TObjetARendreWithoutRepere_Small_L_Vertex::StaticClass(),
                     &TObjetARendreWithoutRepere_Small_L_Vertex::Make, CalqueReflet, texture, nullptr,
                     TXalD3DRenderState_NoAlpha_LVertex_NoCulling::GetInstance());
}

void TGameWorld_NewDalle3D_Reflet::DalleRange(const TSuperNewDalle3D* tile, float& lowest, float& highest) const {
    lowest = highest = SampleHeight(tile->XSampleOffset, tile->YSampleOffset);
    // Both bounds are inclusive, so the tile's far edges count too: 16 steps read 17 × 17 samples.
    // Without them, a tile that dips under the water only at its far edge would be taken as wholly
    // dry.
    for (int32_t x = 0; x <= SamplesPerDalle; ++x)
        for (int32_t y = 0; y <= SamplesPerDalle; ++y) {
            const float h = SampleHeight(tile->XSampleOffset + x, tile->YSampleOffset + y);
            lowest = std::min(lowest, h);
            highest = std::max(highest, h);
        }
}

void TGameWorld_NewDalle3D_Reflet::AfterCreateDalles() {
    TGameWorld_NewDalle3D_OneTexOnLand::AfterCreateDalles();
    // These ranges are measured once, in the order of Dalles(), and RenderVisibleDalles finds them
    // again by column and row. Changing the water height needs no new measure, but changing the
    // height samples does.
    FLowest.assign(Dalles().size(), 0.0f);
    FHighest.assign(Dalles().size(), 0.0f);
    for (size_t i = 0; i < Dalles().size(); ++i) DalleRange(Dalles()[i], FLowest[i], FHighest[i]);
}

void TGameWorld_NewDalle3D_Reflet::RenderVisibleDalles() {
    // Reset before the early return, so a disabled world reports zero tiles instead of the
    // previous counts.
    DrawnDalles = WholeDalles = ClippedDalles = 0;
    ++RenderCounter;
    if (!Enabled || !CacheList || !NewZoneVisible_Calculator || !DisplaySet) return;
    CacheList->ClearUsed();
    for (TSuperNewDalle3D* t : NewZoneVisible_Calculator->VisibleDalles()) {
        auto* tile = dynamic_cast<TNewDalle3D_WithBigTex*>(t);
        auto* portion = tile && tile->Info
                            ? dynamic_cast<TPortionBigTexOfGameWorldNewDalle3D_OneObjetARendre*>(tile->Info->Portion)
                            : nullptr;
        if (!portion || !portion->GetObjetARendre()) continue;
        // Tiles are numbered row by row: with 8 per side, column 3 of row 2 is 19. A negative
        // result becomes a huge size_t, so the single bound check below rejects it as well.
        const size_t i = size_t(tile->Column + tile->Row * GetNbNewDalle3D());
        if (i >= FLowest.size()) continue;
        // With water at 10, a tile spanning 10 to 14 is added whole, 6 to 14 is clipped, and 6 to
        // 10 is skipped because it only touches the surface.
        if (FLowest[i] >= HauteurEau) {
            AddToObjetARendre(GetAffichor(tile, DisplaySet), tile, GetRecorderPool(), portion->GetObjetARendre(),
                              tile->Info, nullptr, UseDalle3DAffichorCalculRecorder);
            ++WholeDalles;
        } else if (FHighest[i] > HauteurEau) {
            AddClippedToObjetARendre(GetAffichor(tile, DisplaySet), tile, GetRecorderPool(), portion->GetObjetARendre(),
                                     PlaneClipper, tile->Info, nullptr, UseDalle3DAffichorCalculRecorder);
            ++ClippedDalles;
        } else {
            continue;
        }
        ++DrawnDalles;
    }
    CacheList->CommitUsed();
}

void TGameWorld_NewDalle3D_Reflet::ReleaseResources() {
    // Tiles' recorders name the clipper: they go first.
    TGameWorld_NewDalle3D_OneTexOnLand::ReleaseResources();
    XalFreeAndNil(PlaneClipper);
}

TSuperGameWorld_NewDalle3D* TGameWorld_NewDalle3D_Reflet_Carac::CreateGameWorld() {
    TXalArraySingle* heights = HighField ? HighField->GetHighField() : nullptr;
    if (!heights) {
        SendDebugMessage("Terrain du reflet non construit : pas de champ de hauteurs");
        return nullptr;
    }
    // Unnamed, the layer is the reflection scene's own.
    TCalqueIMTerminal* layer = CalqueIM;
    // A layer named in the description wins. The cast gives null for any other kind of scene, and
    // the layer then stays null.
    if (auto* scene = dynamic_cast<TXalGraphicScene_3D_RefletTournament*>(Scene); scene && !layer)
        layer = scene->CalqueRefletTerrain;
    auto* world = XalNew<TGameWorld_NewDalle3D_Reflet>();
    try {
        // The land's own cache is not this terrain's: its file takes a name of its own.
        world->CreateReflet(heights, HauteurEau, TexName, layer, PuissanceMax, NbMipMap,
                            ErrorFileName.empty() ? TSuperGameWorld_NewDalle3DCarac::ErrorFileName() + "Reflet"
                                                  : ErrorFileName,
                            HighField->GetHighFieldName(), dynamic_cast<TXalGraphicScene_3D*>(Scene), NbDalle3D,
                            WorldSize, OrigineY, OrigineX);
    } catch (const EXalError& e) {
        SendDebugMessage(std::string("Terrain du reflet non construit : ") + e.what());
        // Creation may have stopped halfway, so the world is released and the caller gets null,
        // just as when there is no height field.
        XalFree(world);
        return nullptr;
    }
    return world;
}
