/*
 * Turns the loaded description of a lightmapped ground into a terrain object. CreateGameWorld
 * picks the lightmap from the user's graphic options, fetches the height field, replaces each
 * missing layer by one of the scene's defaults, then builds the object that the virtual NewWorld
 * returns. A missing lightmap, a missing field or an EXalError ends in a debug message and a null
 * result, so callers have to accept a description without a terrain. The second class changes the
 * type built and forwards terrain queries to it, answering null or zero while there is none.
 */
#include "render/world/terrain/GameWorld_NewDalle3D_WithLightmapCarac.h"

#include <algorithm>

#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/NewStringList.h"
#include "render/core/layers/CalqueIM.h"
#include "render/scene/frame/XalGraphicScene_3D_Common.h"
#include "render/world/terrain/GameWorld_NewDalle3D_WithLightmap.h"
#include "world/grid/HighFieldCarac.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac)
void TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac::BindProperties(
    TPropertyBinder<TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac>& b) {
    using C = TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac;
    b.prop("HauteurEau", &C::HauteurEau);
    b.prop("ErrorFileName", &C::ErrorFileName);
    // The two lists are bound as owned, which matches the two frees in ReleaseResources; the four
    // layers below are plain references that this class does not free.
    b.prop("ParquetList", &C::ParquetList).owned();
    b.prop("LightMapList", &C::LightMapList).owned();
    b.prop("CalqueFond", &C::CalqueFond);
    b.prop("CalqueFondTransition", &C::CalqueFondTransition);
    b.prop("CalqueTerre", &C::CalqueTerre);
    b.prop("CalqueTerreTransition", &C::CalqueTerreTransition);
    b.prop("NbMipMap", &C::NbMipMap);
    b.prop("TypeParquetFileName", &C::TypeParquetFileName);
}
XAL_IMPLEMENT_CLASS(TGameWorld_MipMapForUnitBalise_Carac)

void TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac::AfterConstruction() {
    TSuperGameWorld_NewDalle3DCarac::AfterConstruction();
    // On the loading path the lists stay null here, which is why GetLightMapName and
    // CreateGameWorld test the pointers before using them.
    if (!IsCreatingForLoad()) {
        ParquetList = XalNew<TNewStringList>();
        LightMapList = XalNew<TNewStringList>();
    }
}

void TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac::ReleaseResources() {
    // The terrain goes first (the base), then the lists it was built from.
    TSuperGameWorld_NewDalle3DCarac::ReleaseResources();
    XalFreeAndNil(ParquetList);
    XalFreeAndNil(LightMapList);
}

std::string TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac::GetLightMapName() const {
    if (!LightMapList || LightMapList->GetCount() == 0) return std::string();
    const TOptionGraphic_Config* c = CurrentGraphicDetail();
    // Without a current option set the first entry is used. With three entries, a LightMapIndex of
    // 5 gives entry 2 and -1 gives entry 0; the count was tested first because clamp needs its
    // upper bound not to fall below the lower.
    const int32_t wanted = c ? c->LightMapIndex : 0;
    return LightMapList->GetString(std::clamp(wanted, 0, LightMapList->GetCount() - 1));
}

TGameWorld_NewDalle3D_WithLightmap_MipMap* TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac::NewWorld() {
    return XalNew<TGameWorld_NewDalle3D_WithLightmap_MipMap>();
}

namespace {
// A layer the description leaves unnamed: in the scene's default layers, the seabed and its
// transitions in the first set, the land and its transitions in the next, each transition in the
// layer after its plain one so that it blends over it.
TCalqueIMTerminal* LightmapDefaultLayer(TXalGraphicScene* scene, int32_t set, int32_t layer) {
    auto* scene3d = dynamic_cast<TXalGraphicScene_3D*>(scene);
    TMultiCalqueIMArray* array = scene3d ? scene3d->GetDefaultMultiCalqueIMArray() : nullptr;
    if (!array || array->Count() == 0) return nullptr;
    // The set counts from StartLevel and stops at the last one: with a single set, the land asked
    // for in set 1 shares set 0 with the seabed. The layer is limited the same way below.
    TMultiCalqueIM* s = array->GetLayerSet(array->StartLevel() + std::min(set, array->Count() - 1));
    if (!s || s->Count() == 0) return nullptr;
    return s->GetCalque(std::min(layer, s->Count() - 1));
}
}  // namespace

TSuperGameWorld_NewDalle3D* TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac::CreateGameWorld() {
    const std::string lightMap = GetLightMapName();
    if (lightMap.empty()) {
        SendDebugMessage("Terrain non construit : aucune lightmap dans LightMapList");
        return nullptr;
    }
    TXalArraySingle* heights = HighField ? HighField->GetHighField() : nullptr;
    if (!heights) {
        SendDebugMessage("Terrain non construit : pas de champ de hauteurs");
        return nullptr;
    }
    // A null layer can still come out of this, when the scene is not a 3D one or has no default
    // layers, and is passed on as it is.
    TCalqueIMTerminal* fond = CalqueFond ? CalqueFond : LightmapDefaultLayer(Scene, 0, 0);
    TCalqueIMTerminal* fondT = CalqueFondTransition ? CalqueFondTransition : LightmapDefaultLayer(Scene, 0, 1);
    TCalqueIMTerminal* terre = CalqueTerre ? CalqueTerre : LightmapDefaultLayer(Scene, 1, 0);
    TCalqueIMTerminal* terreT = CalqueTerreTransition ? CalqueTerreTransition : LightmapDefaultLayer(Scene, 1, 1);
    TGameWorld_NewDalle3D_WithLightmap_MipMap* world = NewWorld();
    try {
        const TNewStringList empty;
        // Order matters among the four layers, which share one type: land transition, land, seabed
        // transition, seabed. HighField can be used without a test here because heights came from
        // it.
        world->CreateMipMapWorld(heights, OrigineX, OrigineY, WorldSize, NbDalle3D,
                                 dynamic_cast<TXalGraphicScene_3D*>(Scene), HighField->GetHighFieldName(),
                                 ErrorFileName.empty() ? TSuperGameWorld_NewDalle3DCarac::ErrorFileName() : ErrorFileName,
                                 NbMipMap, PuissanceMax, terreT, terre, fondT, fond, lightMap,
                                 ParquetList ? *ParquetList : empty, TypeParquetFileName, HauteurEau);
    } catch (const EXalError& e) {
        // The map loads on without its ground rather than stopping.
        SendDebugMessage(std::string("Terrain non construit : ") + e.what());
        // The half-built terrain belongs to this method until it is returned, so it is freed here.
        XalFree(world);
        return nullptr;
    }
    return world;
}

// ---- the principal variant ----
TGameWorld_NewDalle3D_WithLightmap_MipMap* TGameWorld_MipMapForUnitBalise_Carac::NewWorld() {
    return XalNew<TGameWorld_NewDalle3D_Kardun_Ver1>();
}

IIGameWorld_NewDalle3D_Principal* TGameWorld_MipMapForUnitBalise_Carac::Principal() const {
    // The cast gives null both when nothing has been built and when GameWorld_Created is of
    // another type, so each forwarder needs just one test.
    return dynamic_cast<TGameWorld_NewDalle3D_Kardun_Ver1*>(GameWorld_Created);
}

TBoxTreeHead* TGameWorld_MipMapForUnitBalise_Carac::GetBoxTreeHead() {
    IIGameWorld_NewDalle3D_Principal* p = Principal();
    return p ? p->GetBoxTreeHead() : nullptr;
}

TSuperNewDalle3D* TGameWorld_MipMapForUnitBalise_Carac::GetDalleAtSafe(float x, float y) {
    IIGameWorld_NewDalle3D_Principal* p = Principal();
    return p ? p->GetDalleAtSafe(x, y) : nullptr;
}

float TGameWorld_MipMapForUnitBalise_Carac::GetSizeNewDalle3D() const {
    const IIGameWorld_NewDalle3D_Principal* p = Principal();
    return p ? p->GetSizeNewDalle3D() : 0.0f;
}

IIXalSceneGameWorld* TGameWorld_MipMapForUnitBalise_Carac::CreateDebugCaseGrid(const std::string& texture,
                                                                           TCalqueIMTerminal* layer) {
    IIGameWorld_NewDalle3D_Principal* p = Principal();
    return p ? p->CreateDebugCaseGrid(texture, layer) : nullptr;
}

int32_t TGameWorld_MipMapForUnitBalise_Carac::GetNbCaseX() {
    IIGameWorld_NewDalle3D_Principal* p = Principal();
    return p ? p->GetNbCaseX() : 0;
}
