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
    const int32_t wanted = c ? c->LightMapIndex : 0;
    return LightMapList->GetString(std::clamp(wanted, 0, LightMapList->GetCount() - 1));
}

TGameWorld_NewDalle3D_WithLightmap_MipMap* TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac::NewWorld() {
    return XalNew<TGameWorld_NewDalle3D_WithLightmap_MipMap>();
}

namespace {
// A layer the description leaves unnamed: the scene's first layer set, seabed, seabed
// transition, land, land transition in that order (its last layer when it has fewer).
TCalqueIMTerminal* LightmapDefaultLayer(TXalGraphicScene* scene, int32_t index) {
    auto* scene3d = dynamic_cast<TXalGraphicScene_3D*>(scene);
    TMultiCalqueIMArray* array = scene3d ? scene3d->GetDefaultMultiCalqueIMArray() : nullptr;
    TMultiCalqueIM* set = array && array->Count() > 0 ? array->GetLayerSet(array->StartLevel()) : nullptr;
    if (!set || set->Count() == 0) return nullptr;
    return set->GetCalque(std::min(index, set->Count() - 1));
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
    TCalqueIMTerminal* fond = CalqueFond ? CalqueFond : LightmapDefaultLayer(Scene, 0);
    TCalqueIMTerminal* fondT = CalqueFondTransition ? CalqueFondTransition : LightmapDefaultLayer(Scene, 1);
    TCalqueIMTerminal* terre = CalqueTerre ? CalqueTerre : LightmapDefaultLayer(Scene, 2);
    TCalqueIMTerminal* terreT = CalqueTerreTransition ? CalqueTerreTransition : LightmapDefaultLayer(Scene, 3);
    TGameWorld_NewDalle3D_WithLightmap_MipMap* world = NewWorld();
    try {
        const TNewStringList empty;
        world->CreateMipMapWorld(heights, OrigineX, OrigineY, WorldSize, NbDalle3D,
                                 dynamic_cast<TXalGraphicScene_3D*>(Scene), HighField->GetHighFieldName(),
                                 ErrorFileName.empty() ? TSuperGameWorld_NewDalle3DCarac::ErrorFileName() : ErrorFileName,
                                 NbMipMap, PuissanceMax, terreT, terre, fondT, fond, lightMap,
                                 ParquetList ? *ParquetList : empty, TypeParquetFileName, HauteurEau);
    } catch (const EXalError& e) {
        // The map loads on without its ground rather than stopping.
        SendDebugMessage(std::string("Terrain non construit : ") + e.what());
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

int32_t TGameWorld_MipMapForUnitBalise_Carac::GetNbCaseX() {
    IIGameWorld_NewDalle3D_Principal* p = Principal();
    return p ? p->GetNbCaseX() : 0;
}
