#include "game/modules/XalCluster_GameWorld_MapInfo.h"

#include "game/MatchFolders.h"

XAL_IMPLEMENT_CLASS(TXalCluster_GameWorld_MapInfo)

void TXalCluster_GameWorld_MapInfo::Initialise() {
    inherited::Initialise();
    LoadQDLMasks({{kNamespace, {MapToPlayFolder() + kFileName}, false}}, &FLoaded);
}

void TXalCluster_GameWorld_MapInfo::AfterShutdown() {
    ReleaseQDLObjects(FLoaded);
    ForgetQDLNamespace(kNamespace);
    inherited::AfterShutdown();
}
