/*
 * Chooses which object and effect folders a match starts from: those of the map or those of a
 * saved game. SetSavedGame stores a request that the next Initialise consumes; without one, the
 * map's folders are used, filtered by the match choices that the Choices() callback supplies.
 * FLoadedFolders records the chosen folders in order.
 */
#include "game/XalCluster_LoadObjets3D.h"

#include "foundation/services/XalLogger.h"
#include "game/PendingStepStub.h"

XAL_IMPLEMENT_CLASS(TXalCluster_LoadObjets3D)

TXalCluster_LoadObjets3D::TChoicesSource& TXalCluster_LoadObjets3D::Choices() {
    // One callback shared by all instances, created on first use and empty until someone assigns
    // it.
    static TChoicesSource source;
    return source;
}

bool TXalCluster_LoadObjets3D::SetSavedGame(const std::string& folder, const std::string& packName) {
    // Both values must be plain names because the folder becomes part of a path, as in "Save1"
    // giving "Save1\Objets3D". A refusal leaves any earlier request as it was.
    if (!IsSingleNameComponent(folder) || !IsSingleNameComponent(packName)) {
        SendDebugMessage("Saved game refused: \"" + folder + "\", \"" + packName + "\" are not single names");
        return false;
    }
    FSavedGame = true;
    FSaveFolder = folder;
    FSavePack = packName;
    return true;
}

void TXalCluster_LoadObjets3D::Initialise() {
    inherited::Initialise();
    FLoadedFolders.clear();
    if (FSavedGame) {
        LoadSave();
        // The request serves once: unless SetSavedGame is called again, the next Initialise loads
        // the map.
        FSavedGame = false;
        FSaveFolder.clear();
        FSavePack.clear();
    } else {
        LoadMap();
    }
}

void TXalCluster_LoadObjets3D::LoadMap() {
    const std::string f = MapToPlayFolder();
    RunPendingStep("interface scene: close the controls, push M3D/Interface2D/Frame");
    RunPendingStep("3D-object and effect-map loaders");
    RunPendingStep("units from earlier loads released");
    FLoadedFolders.push_back(f + "Objets3D");
    RunPendingStep("objects of " + f + "Objets3D");
    RunPendingStep("camps prepared");
    std::vector<std::string> rejected;
    // With no callback set, default choices are checked instead. Choices that do not fit the map
    // come back in the rejected list and are only logged.
    const TMatchChoices choices = CheckMatchChoices(f, Choices() ? Choices()() : TMatchChoices{}, &rejected);
    for (const std::string& r : rejected) SendDebugMessage("Map objects : " + r);
    const std::string starting = StartingPointObjectsFolder(f, choices);
    // An empty name means there is no starting-point folder to add.
    if (!starting.empty()) {
        FLoadedFolders.push_back(starting);
        RunPendingStep("objects of " + starting);
    }
    RunPendingStep("default effect folder of the map");
    for (const TEffetMapFolder& e : EffetMapFolders(f, choices)) {
        FLoadedFolders.push_back(e.Folder);
        RunPendingStep("effect map " + e.Name + " from " + e.Folder);
    }
    RunPendingStep("launch the main effects");
}

void TXalCluster_LoadObjets3D::LoadSave() {
    FLoadedFolders.push_back(FSaveFolder + "\\Objets3D");
    RunPendingStep("saved game " + FSaveFolder + " (pack " + FSavePack + "): objects and effect map");
}

void TXalCluster_LoadObjets3D::AfterShutdown() {
    RunPendingStep("interface scene: close the controls");
    RunPendingStep("release per-camp data, effect maps, saved units, loaders; reset unit identifiers");
    inherited::AfterShutdown();
}
