#pragma once
// The objects and effect maps of a map, or of a saved game when one was chosen. The player's
// choices (starting point, ethnie, objective) select folders of the map; a choice that does
// not name one is skipped and reported.

#include <functional>
#include <string>
#include <vector>

#include "app/modules/XalCluster.h"
#include "game/match/MatchFolders.h"

// An include marker's folder of effect scripts, loaded into "EffetMap/" + name by this match's
// loader (the units' import LoadEffetMapFolder); a missing folder is named in the log.
void LoadIncludedEffetMapFolder(const std::string& folder, const std::string& name);

class TXalCluster_LoadObjets3D : public TXalCluster {
    XAL_CLASS(TXalCluster_LoadObjets3D, TXalCluster)
public:
    // The next run loads this save instead of the map: the map's folder of the saves and the
    // pack's file name (empty: a plain save). Refused unless each is a single name.
    bool SetSavedGame(const std::string& folder, const std::string& packName);
    bool HasSavedGame() const { return FSavedGame; }

    void Initialise() override;
    void AfterShutdown() override;

    // The local player's choices when set (tests give their own); unset, the match parameters'
    // local player information.
    using TChoicesSource = std::function<TMatchChoices()>;
    static TChoicesSource& Choices();

    // What the last run loaded, in order: folders of objects and effect maps.
    const std::vector<std::string>& GetLoadedFolders() const { return FLoadedFolders; }
    // The player's choices as the last map load checked them, and the save being loaded.
    const TMatchChoices& GetCheckedChoices() const { return FChoices; }
    // "SaveQDL\NoCVS\" + the save's folder.
    const std::string& GetSaveFolder() const { return FSaveFolder; }
    const std::string& GetSavePack() const { return FSavePack; }
    // The save's files while the save loads (the file source the sessions lend).
    TSuperXalObject* SaveSource = nullptr;

private:
    void LoadMap();
    void LoadSave();

    bool FSavedGame = false;
    std::string FSaveFolder;
    std::string FSavePack;
    std::vector<std::string> FLoadedFolders;
    TMatchChoices FChoices;
};
