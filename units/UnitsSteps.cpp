#include "units/UnitsSteps.h"

#include "app/modules/ModuleSteps.h"
#include "effects/EffectsContext.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/types/UnitTypeHelpers.h"
#include "foundation/containers/NewList.h"
#include "units/combat/CombatServices.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "units/UnitsContext.h"
#include "units/ai/RandomSeedRecord.h"
#include "units/camps/Camp2.h"
#include "units/factories/WarriorKreator.h"
#include "units/fog/FogOfWarManager.h"
#include "units/markers/DebugAction.h"
#include "units/anim/requests/AnimStateRequest.h"
#include "units/usine/UsineDFM.h"
#include "units/weapons/TrajectoryHelpers.h"
#include "units/orders/HelperTaskFacetGiveOrder.h"
#include "units/records/MapRecords.h"
#include "units/records/SaveKardun.h"
#include "world/WorldContext.h"
#include "world/units/Camp.h"

namespace {
// A module run again replaces the asynchronous loader it made before.
void RenewAsyncLoad(TXalCluster&) {
    if (TTypeWarrior_AsyncLoad* old = TTypeWarrior_AsyncLoad::Global()) {
        XalFree(old);
        XalNew<TTypeWarrior_AsyncLoad>();
    }
}
// The list every loaded type joins, and the helper that hands each loaded type to the
// resource-generation mode; both stay for the program's run.
void CreateUnitTypeList(TXalCluster&) {
    TUnitTypeState& state = EffectsContext().UnitTypes;
    if (!state.TypeWarriorList) state.TypeWarriorList = XalNew<TNewList>();
    if (!THelperTypeWarriorAfterXalLoad::Global()) XalNew<THelperTypeWarriorAfterXalLoad>();
}
void CreateKreators(TXalCluster&) { CreateAllKreators(); }
// Made once; it stays for the program's run, as the other type helpers do.
void CreateMobileNamer(TXalCluster&) {
    if (!TVirtualHelper_CreateAdditionalPropertyMobile::Global()) XalNew<TConcreteHelper_CreateAdditionalPropertyMobile>();
}
void CreateDefaultSoldatCarac(TXalCluster&) { DefaultSoldatCarac(); }
// Each camp gets a fresh link; its unit comes with the map.
void CreateCampLinks(TXalCluster&) {
    TNewList* camps = WorldContext().CampList;
    for (int i = 0; camps && i < camps->GetCount(); ++i)
        if (auto* camp = static_cast<TCamp*>(camps->GetItem(i))) TCamp2::Create(camp);
}
// The camps of a match; without the file the camps are those the program makes.
void LoadCamps(TXalCluster&) {
    constexpr const char* kFile = "DataLight\\DefaultQDL\\PlayerInfo\\Camp.qdl";
    TDirectoryManager* dm = DirectoryManager();
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    if (!dm || !loader || !dm->FileExists(kFile)) {
        SendDebugMessage(std::string("Camps : no ") + kFile);
        return;
    }
    std::vector<TSuperXalObject*>& loaded = UnitsContext().LoadedCamps;
    // Newest first; each camp leaves the camp list and the database as it goes.
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) XalFree(*it);
    loaded.clear();
    loader->LoadFileListInNamespace("Camp", {kFile}, false, &loaded);
}
// The unit factories' entries, then a creation key for each entry that names one.
void CreateUsineCollectionsStep(TXalCluster&) { CreateUsineCollections(); }
void LoadUsineStep(TXalCluster&) {
    if (!LoadUsineDFM()) return;
    if (const auto& bind = UnitsImports().BindUnitCreationKey) CreateUnitCreationKeys(bind);
}
// The map's camp units go with the map; the links stay for the next map.
void ReleaseCampUnits(TXalCluster&) { KillCampUnits(); }
}  // namespace

void RegisterUnitsSteps(TModuleStepRegistry& steps) {
    steps.Bind("TTypeWarrior_AsyncLoad afresh", 9, &RenewAsyncLoad);
    steps.Bind("unit-type list and THelperTypeWarriorAfterXalLoad", 9, &CreateUnitTypeList);
    steps.Bind("TConcreteHelper_CreateAdditionalPropertyMobile", 9, &CreateMobileNamer);

    // Fight rules and army evaluators.
    RegisterCombatSteps(steps);
    steps.Bind("the unit factories: TCommonHackOnUB and every warrior creator, registered as WarriorKreator/<class "
               "name>",
               9, &CreateKreators);
    steps.Bind("TSoldatCarac", 9, &CreateDefaultSoldatCarac);
    steps.Bind("one TCamp2 for every camp of the global camp list, in list order", 9, &CreateCampLinks);
    steps.Bind("DataLight\\DefaultQDL\\PlayerInfo\\Camp.qdl in namespace Camp", 9, &LoadCamps);
    steps.Bind("four component collections of the unit factories", 9, &CreateUsineCollectionsStep);
    steps.Bind("Usine.qdl and the unit factories", 9, &LoadUsineStep);
    steps.Bind("per-camp map data and player-information helpers", 9, &ReleaseCampUnits);

    // The trajectories thrown things may follow, and the three seeds' record.
    steps.Bind("the linear and parabolic trajectory helpers", 9, [](TXalCluster&) { CreateTrajectoryHelpers(); });
    steps.Bind("the random-seed record with the values 1, 2, 3", 9, [](TXalCluster&) { CreateRandSeedRecord(); });

    // The developer tools' debug action.
    steps.Bind("the debug action TDebugAction, registered as DebugAction", 9, [](TXalCluster&) { CreateDebugAction(); });
    // The player's mouse orders, for the program's run.
    steps.Bind("the order helper THelperTaskFacetGiveOrderKardun", 9, [](TXalCluster&) {
        if (!THelperTaskFacetGiveOrder::Global()) THelperTaskFacetGiveOrderKardun::Create();
    });

    // The fog of war's switch, the AI options and the firing-range helper.
    steps.Bind("TFogOfWarManager, TOptionIA, THelperPorteeDeTir", 9, [](TXalCluster&) { CreateFogOfWarAndOptions(); });

    // The built-in animation actions that data names by path.
    steps.Bind("the seven animation actions TAnimAction, registered under AnimAction/", 9,
               [](TXalCluster&) { CreateBuiltInAnimActions(); });

    // Map objects: the savers unit types name, the map-object saver and the map's loader.
    steps.Bind("the seven map-object savers TUBSauvegardorDecors, TUBSauvegardorVignette, "
               "TUBSauvegardorVignetteCreationUnit, TUBSauvegardorUnitBalise, TUBSauvegardorVignetteEffet, "
               "TUBSauvegardorVignetteIncludeQDL, TUBSauvegardorUnitBaliseCamp",
               9, [](TXalCluster&) { CreateMapObjectSavers(); });
    steps.Bind("the map-object saver TSaveKardun_Kardun", 12, [](TXalCluster&) { CreateSaveKardun(); });
    steps.Bind("release the units of saves and TLoadObjets3D", 12, [](TXalCluster&) {
        TNWSaveKardunObject::KillAll();
        FreeLoadObjets3D();
    });
}
