/*
 * Passes the effects' map change and match end on to the in-and-out-of-game module, and does
 * nothing while that module has no global instance.
 */
#include "game/shell/GameShellServices.h"

#include "game/modules/XalCluster_InAndOutGame.h"

void TGameShellServices::ChangeMap(const std::string& mapName) {
    if (TXalCluster_InAndOutGame* game = TXalCluster_InAndOutGame::Global()) game->PlayMap(mapName);
}

void TGameShellServices::EndMatch() {
    if (TXalCluster_InAndOutGame* game = TXalCluster_InAndOutGame::Global()) game->EndMatch();
}

TGameShellServices& GameShellServices() {
    static TGameShellServices services;
    return services;
}
