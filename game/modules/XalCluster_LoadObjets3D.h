#pragma once
// The objects and effect maps of a map, or of a saved game when one was chosen. The player's
// choices (starting point, ethnie, objective) select folders of the map; a choice that does
// not name one is skipped and reported.

#include <functional>
#include <string>
#include <vector>

#include "app/modules/XalCluster.h"
#include "game/MatchFolders.h"

class TXalCluster_LoadObjets3D : public TXalCluster {
    XAL_CLASS(TXalCluster_LoadObjets3D, TXalCluster)
public:
    // The next run loads this save instead of the map. Refused unless both are single names.
    bool SetSavedGame(const std::string& folder, const std::string& packName);
    bool HasSavedGame() const { return FSavedGame; }

    void Initialise() override;
    void AfterShutdown() override;

    // The local player's choices; empty until the sessions fill it.
    using TChoicesSource = std::function<TMatchChoices()>;
    static TChoicesSource& Choices();

    // What the last run loaded, in order: folders of objects and effect maps.
    const std::vector<std::string>& GetLoadedFolders() const { return FLoadedFolders; }
    // The player's choices as the last map load checked them, and the save being loaded.
    const TMatchChoices& GetCheckedChoices() const { return FChoices; }
    const std::string& GetSaveFolder() const { return FSaveFolder; }

private:
    void LoadMap();
    void LoadSave();

    bool FSavedGame = false;
    std::string FSaveFolder;
    std::string FSavePack;
    std::vector<std::string> FLoadedFolders;
    TMatchChoices FChoices;
};
