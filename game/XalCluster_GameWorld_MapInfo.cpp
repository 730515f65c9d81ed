/*
 * Loads the map's information file into its own namespace and, at shutdown, undoes that load from
 * the recorded list of objects.
 */
#include "game/XalCluster_GameWorld_MapInfo.h"

#include "game/MatchFolders.h"

XAL_IMPLEMENT_CLASS(TXalCluster_GameWorld_MapInfo)

void TXalCluster_GameWorld_MapInfo::Initialise() {
    inherited::Initialise();
    LoadMasksInNamespace(kNamespace, {MapToPlayFolder() + kFileName}, false, &FLoaded);
}

void TXalCluster_GameWorld_MapInfo::AfterShutdown() {
    UndoNamespaceLoad(kNamespace, FLoaded);
    inherited::AfterShutdown();
}
