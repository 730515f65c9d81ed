/*
 * Loads the map's description into a namespace of its own and frees it after shutdown, letting the
 * run go on when the file is missing or unreadable.
 */
#include "game/modules/XalCluster_GameWorld_MapInfo.h"

#include "foundation/object/XalException.h"
#include "game/match/MatchFolders.h"
#include "qdl/files/DirectoryManager.h"

XAL_IMPLEMENT_CLASS(TXalCluster_GameWorld_MapInfo)

void TXalCluster_GameWorld_MapInfo::Initialise() {
    inherited::Initialise();
    const std::string file = MapToPlayFolder() + kFileName;
    // Without its description the map has no game world; its scenes still load.
    TDirectoryManager* dm = DirectoryManager();
    if (dm && !dm->FileExists(file)) {
        ReportMissingMapFile(file, "no game world (floor, paths)");
        return;
    }
    try {
        LoadQDLMasks({{kNamespace, {file}, false}}, &FLoaded);
    } catch (const EQuitGame&) {
        // A quit is passed on, not reported as a bad file.
        throw;
    } catch (const std::exception& e) {
        // Anything read before the failure stays in FLoaded until AfterShutdown releases it.
        ReportMissingMapFile(file, std::string(e.what()) + "; no game world (floor, paths)");
    }
}

void TXalCluster_GameWorld_MapInfo::AfterShutdown() {
    ReleaseQDLObjects(FLoaded);
    ForgetQDLNamespace(kNamespace);
    inherited::AfterShutdown();
}
