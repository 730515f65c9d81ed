#include "game/modules/XalCluster_LoadObjets3D.h"

#include <cmath>

#include "app/modules/ModuleSteps.h"
#include "effects/EffectsContext.h"
#include "effects/mapeffects/LoadEffetMap.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "qdl/binary/SavedObjectListManager.h"
#include "qdl/files/DataFatComponent.h"
#include "qdl/files/DirectoryManager.h"
#include "session/SessionContext.h"
#include "session/net/GameNetApplicationManager.h"
#include "session/net/GameNetMessageTask.h"
#include "session/net/SessionEffects.h"
#include "session/params/GameParamSynchro.h"
#include "session/params/ParamJeu.h"
#include "session/reseau/XalCluster_Reseau.h"
#include "session/saves/SauvegardeManager.h"
#include "session/vignettes/VignetteLayers.h"
#include "units/UnitsContext.h"
#include "units/camps/Camp2.h"
#include "units/records/SaveKardun.h"
#include "world/units/Editable.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TXalCluster_LoadObjets3D)

namespace {
// ---- the map's scripts ----

TLoadEffetMap* EffetMapLoader() { return dynamic_cast<TLoadEffetMap*>(EffectsContext().EffetMapLoader); }

// The loader of this match, made with the first folder it loads.
TLoadEffetMap* MakeEffetMapLoader() {
    TLoadEffetMap* loader = EffetMapLoader();
    if (!loader) loader = XalNew<TLoadEffetMap>();
    return loader;
}

// One folder of scripts; a folder that fails to load is named and the match goes on without it.
void LoadEffetMapFolder(TLoadEffetMap* loader, const std::string& folder, const std::string& subName) {
    const std::string shown = folder.empty() ? loader->CurrentMapPath + "EffetMap" : folder;
    // A map without scripts of its own is normal; say so once rather than load nothing quietly.
    if (TDirectoryManager* dm = DirectoryManager(); dm && !dm->DirectoryExists(shown)) {
        SendDebugMessage("Map scripts : no folder " + shown);
        return;
    }
    try {
        loader->LoadFolder(folder, subName);
        SendDebugMessage("Map scripts : loaded " + shown + (subName.empty() ? "" : " as " + subName));
    } catch (const EQuitGame&) {
        throw;
    } catch (const std::exception& e) {
        SendDebugMessage("Map scripts : " + shown + " not loaded: " + e.what());
    }
}

// ---- the map's units ----

// The map's placed objects (decors and markers), through the map-object loader the units hold;
// each object rebuilt is listed.
// A heading in whole degrees, 0 to 359, as the logs of saves and loads tell it.
int WholeHeadingDeg(const TD3DVector& facing) {
    const int h = int(std::lround(VecHeadingDeg(facing))) % 360;
    return h < 0 ? h + 360 : h;
}

void LoadMapObjets3D(const std::string& folder) {
    const auto& load = UnitsImports().LoadObjets3DFolder;
    if (!load) {
        SendDebugMessage("Map objects : the map's Objets3D are not loaded (no objects' loader yet)");
        return;
    }
    std::vector<TSuperXalObject*> objects;
    load(folder, objects);
    SendDebugMessage("Map objects : " + std::to_string(objects.size()) + " object(s) from " + folder);
    for (TSuperXalObject* o : objects) {
        auto* unit = dynamic_cast<TunitBalise*>(o);
        auto* editable = dynamic_cast<IIEditable*>(o);
        if (!unit) continue;
        TD3DVector p{};
        unit->GetPosition(p);
        std::string type;
        TD3DVector scale{1, 1, 1};
        TD3DVector facing{1, 0, 0};
        if (editable) {
            editable->GetEditTypeName(type);
            editable->GetEditScale(scale);
            editable->GetEditOrientation(facing);
        }
        SendDebugMessage("Map object " + o->ClassName() + " [" + (editable ? editable->GetEditName() : std::string()) +
                         "] type " + type + " at " + VecToText(p) + " heading " + std::to_string(WholeHeadingDeg(facing)) +
                         " scale " + VecToText(scale));
    }
}

// The units of an earlier map go, the camps' ones too, the map's objects come, and each camp
// gets its unit afresh.
void PrepareMapUnits(TXalCluster&) {
    KillCampUnits();
    // A joiner's map units are the host's: they come as copies (some may already have).
    if (SessionIsJoiner()) {
        SendDebugMessage("Map objects : the host's, as copies (network game joined)");
    } else {
        KillMapUnits();
        LoadMapObjets3D(MapToPlayFolder() + "Objets3D");
    }
    CreateCampUnits();
}

// What the local player chose, as the match parameters hold it: the network ones while a
// network game lives, else the solo ones.
TMatchChoices PlayerMatchChoices() {
    TMatchChoices c;
    TParamJeuSolo* params = TParamJeuReseau::Global();
    if (!params) params = TParamJeuSolo::Global();
    if (const TPlayerInfo* info = params ? params->GetLocalInfo() : nullptr) {
        c.StartingPoint = info->NomStartingPointDev;
        c.Ethnie = info->NomEthnieDev;
        c.Objectif = info->NomObjectifDev;
    }
    TGameNetApplicationManager* net = SessionContext().Manager;
    c.NetworkHost = net && net->IsHost();
    return c;
}

// The objects of the player's starting point, for his ethnie, beside the map's own.
void LoadStartingPointObjets3D(TXalCluster& module) {
    auto* m = dynamic_cast<TXalCluster_LoadObjets3D*>(&module);
    if (!m) return;
    const std::string folder = StartingPointObjectsFolder(MapToPlayFolder(), m->GetCheckedChoices());
    if (!folder.empty()) LoadMapObjets3D(folder);
}

// ---- the host and its joiners ----

TGameNetApplicationManager* HostManager() {
    TGameNetApplicationManager* net = SessionContext().Manager;
    return net && net->IsHost() ? net : nullptr;
}
TGameParamSynchro* ParamSynchro() {
    TReseauActivationHelper* a = TReseauActivationHelper::Global();
    return a ? a->GetSynchro() : nullptr;
}

// A host reloading the map its joiners already play has them reload it too, once they have
// executed what it sent before; after its first load it counts as synchronised.
void SynchroniseJoinersWithTheMap(TXalCluster&) {
    if (!HostManager()) return;
    TParamJeuReseau* params = TParamJeuReseau::Global();
    TPlayerInfo* local = params ? params->GetLocalInfo() : nullptr;
    if (!local) return;
    TGameNetMessageTask* task = SessionContext().MessageTask;
    TGameParamSynchro* synchro = ParamSynchro();
    if (task && synchro && local->IsSynchronizedWithHost) {
        synchro->SendReplaySameCarteRun(task->GetLastSentIndex());
        SendDebugMessage("Network play : joiners told to reload the map after message " +
                         std::to_string(task->GetLastSentIndex()));
    }
    local->IsSynchronizedWithHost = true;
}

// The joiners let their map go with the host's.
void TellJoinersTheMapGoes(TXalCluster&) {
    if (!HostManager() || !SessionContext().MessageTask) return;
    if (TGameParamSynchro* synchro = ParamSynchro()) synchro->SendReplaySameCarteCleanUp();
}

// The map's two loaders, ready before the objects and the scripts come.
void MakeMapLoaders(TXalCluster&) {
    GetLoadObjets3D();
    MakeEffetMapLoader();
}

void LoadDefaultEffetMap(TXalCluster&) {
    TLoadEffetMap* loader = MakeEffetMapLoader();
    loader->CurrentMapPath = MapToPlayFolder();
    LoadEffetMapFolder(loader, "", "");
}

void LoadChoicesEffetMaps(TXalCluster& module) {
    auto* m = dynamic_cast<TXalCluster_LoadObjets3D*>(&module);
    TLoadEffetMap* loader = MakeEffetMapLoader();
    for (const TEffetMapFolder& e : EffetMapFolders(MapToPlayFolder(), m ? m->GetCheckedChoices() : TMatchChoices{}))
        LoadEffetMapFolder(loader, e.Folder, e.Name);
}

// A map loaded under the open editor stays in its marker form: its scripts (the match, its end
// rule, what replays the map) wait for a load in game mode, else the match would play and reload
// the map under the editor, throwing the edits away.
bool EditorIsOpen() {
    const TCFFlags* f = CFFlags();
    return f && f->FEditor;
}

void LaunchEffetMapMains(TXalCluster&) {
    TLoadEffetMap* loader = EffetMapLoader();
    if (!loader) return;
    if (EditorIsOpen()) {
        SendDebugMessage("Map scripts : not launched, the tournament editor is open (the map stays as its markers)");
        return;
    }
    TNewList* mains = loader->ListMains();
    // A joiner's scripts make no units: the host's make them and the joiner gets copies.
    loader->MainsAsCopies = SessionIsJoiner();
    SendDebugMessage("Map scripts : " + std::to_string(mains->GetCount()) + " main script(s) launched" +
                     (loader->MainsAsCopies ? " as the host's copies" : ""));
    XalFree(mains);
    loader->LaunchMains();
}

void LoadSaveEffetMap(TXalCluster& module) {
    auto* m = dynamic_cast<TXalCluster_LoadObjets3D*>(&module);
    TLoadEffetMap* loader = MakeEffetMapLoader();
    loader->CurrentMapPath = MapToPlayFolder();
    // The save's file carries its objects' full names.
    if (m) loader->LoadFile(m->GetSaveFolder() + "\\EffetMap\\EffetMap.qdl", "");
    SendDebugMessage("Map scripts : " + std::to_string(loader->ResumeRunning()) + " running order tree(s) resumed");
}

// ---- a saved game ----

void MountSaveFiles(TXalCluster& module) {
    auto* m = dynamic_cast<TXalCluster_LoadObjets3D*>(&module);
    if (!m) return;
    m->SaveSource = TSauvegardeManager_Vargant::MountSave(m->GetSavePack());
    if (!m->SaveSource) SendDebugMessage("Saved game : the files of " + m->GetSaveFolder() + " are not readable");
}

// The match's units give way to the save's, rebuilt from its records.
void LoadSaveObjets3D(TXalCluster& module) {
    auto* m = dynamic_cast<TXalCluster_LoadObjets3D*>(&module);
    if (!m) return;
    KillCampUnits();
    KillMapUnits();
    ClearSavedNamespace();
    LoadMapObjets3D(m->GetSaveFolder() + "\\Objets3D");
    // A save holds the real units: its markers stay out of sight.
    HideAllVignettes();
}

void UnmountSaveFiles(TXalCluster& module) {
    auto* m = dynamic_cast<TXalCluster_LoadObjets3D*>(&module);
    if (!m || !m->SaveSource) return;
    TSauvegardeManager_Vargant::UnmountSave(static_cast<TSuperDataFatComponent*>(m->SaveSource));
    m->SaveSource = nullptr;
}

void ReleaseEffetMaps(TXalCluster&) {
    TLoadEffetMap* loader = EffetMapLoader();
    if (!loader) return;
    loader->UnloadAll();
    XalFree(loader);
}

const TModuleStep kMapSteps[] = {
    {"close the interface scene's controls, push M3D/Interface2D/Frame", 10, nullptr},
    {"TLoadObjets3D and TLoadEffetMap", 12, &MakeMapLoaders},
    {"release earlier units, load the map's Objets3D, prepare the camps", 12, &PrepareMapUnits},
    {"tournament editor window (-Editor)", 13, nullptr},
    {"the starting point's Objets3D", 12, &LoadStartingPointObjets3D},
    {"editor hook of decor meshes", 13, nullptr},
    {"the map's default effect folder", 8, &LoadDefaultEffetMap},
    {"the effect maps of the player's choices", 8, &LoadChoicesEffetMaps},
    {"TLoadEffetMap.LaunchMains", 8, &LaunchEffetMapMains},
    {"replay-run message and host synchronisation", 12, &SynchroniseJoinersWithTheMap},
};
// A save's match is played like a map's: with the match frame (the first step of a map's).
const TModuleStep kSaveSteps[] = {
    {"close the interface scene's controls, push M3D/Interface2D/Frame", 10, nullptr},
    {"TLoadObjets3D and TLoadEffetMap", 12, &MakeMapLoaders},
    {"the save's pack or folder as a file source", 12, &MountSaveFiles},
    {"clear the saved-objects namespace, load the save's Objets3D, hide the markers", 12, &LoadSaveObjets3D},
    {"the save's effect map, its orders resumed", 8, &LoadSaveEffetMap},
    {"remove the save's file source", 12, &UnmountSaveFiles},
};
const TModuleStep kShutdownSteps[] = {
    {"close the interface scene's controls", 10, nullptr},
    {"per-camp map data and player-information helpers", 9, nullptr},
    {"unload the effect maps, release TLoadEffetMap", 8, &ReleaseEffetMaps},
    {"release the units of saves and TLoadObjets3D", 12, nullptr},
    {"reset the unit-identifier database", 7, nullptr},
    {"clean-up message of the game-parameter synchronisation", 12, &TellJoinersTheMapGoes},
};
const TModuleStepRegistrar kMapRegistrar{"TXalCluster_LoadObjets3D", kMapSteps};
const TModuleStepRegistrar kSaveRegistrar{"TXalCluster_LoadObjets3D", kSaveSteps};
const TModuleStepRegistrar kShutdownRegistrar{"TXalCluster_LoadObjets3D", kShutdownSteps};
}  // namespace

void LoadIncludedEffetMapFolder(const std::string& folder, const std::string& name) {
    LoadEffetMapFolder(MakeEffetMapLoader(), folder, name);
}

TXalCluster_LoadObjets3D::TChoicesSource& TXalCluster_LoadObjets3D::Choices() {
    static TChoicesSource source;
    return source;
}

bool TXalCluster_LoadObjets3D::SetSavedGame(const std::string& folder, const std::string& packName) {
    if (!IsSingleNameComponent(folder) || (!packName.empty() && !IsSingleNameComponent(packName))) {
        SendDebugMessage("Saved game refused: \"" + folder + "\", \"" + packName + "\" are not single names");
        return false;
    }
    FSavedGame = true;
    FSaveFolder = "SaveQDL\\NoCVS\\" + folder;
    FSavePack = packName;
    return true;
}

void TXalCluster_LoadObjets3D::Initialise() {
    inherited::Initialise();
    FLoadedFolders.clear();
    if (FSavedGame) {
        LoadSave();
        FSavedGame = false;
        FSaveFolder.clear();
        FSavePack.clear();
    } else {
        LoadMap();
    }
}

void TXalCluster_LoadObjets3D::LoadMap() {
    // The folders the steps will load, the player's choices checked first.
    const std::string f = MapToPlayFolder();
    FLoadedFolders.push_back(f + "Objets3D");
    std::vector<std::string> rejected;
    const TMatchChoices choices = CheckMatchChoices(f, Choices() ? Choices()() : PlayerMatchChoices(), &rejected);
    FChoices = choices;
    for (const std::string& r : rejected) SendDebugMessage("Map objects : " + r);
    const std::string starting = StartingPointObjectsFolder(f, choices);
    if (!starting.empty()) FLoadedFolders.push_back(starting);
    for (const TEffetMapFolder& e : EffetMapFolders(f, choices)) FLoadedFolders.push_back(e.Folder);
    RunModuleSteps(*this, kMapSteps);
}

void TXalCluster_LoadObjets3D::LoadSave() {
    FLoadedFolders.push_back(FSaveFolder + "\\Objets3D");
    RunModuleSteps(*this, kSaveSteps);
}

void TXalCluster_LoadObjets3D::AfterShutdown() {
    RunModuleSteps(*this, kShutdownSteps);
    inherited::AfterShutdown();
}
