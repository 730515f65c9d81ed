#include "game/NetworkPlay.h"

#include "foundation/services/XalLogger.h"
#include "game/modules/XalCluster_InAndOutGame.h"
#include "session/SessionContext.h"

void InstallNetworkPlayImports() {
    // A network action that failed (no answer, the host gone) ends the match start-up: the
    // loop goes back to the menus, where the player chooses again.
    SessionContext().BackToMenus = [](const std::string& why) {
        SendDebugMessage(why + " : back to the menus");
        if (TXalCluster_InAndOutGame* loop = TXalCluster_InAndOutGame::Global()) loop->QuitToMenu();
    };
}

void UninstallNetworkPlayImports() { SessionContext().BackToMenus = nullptr; }
