#pragma once
// The menus outside a match: their interfaces are loaded for every visit and released after.

#include <string>

#include "app/modules/XalCluster.h"
#include "game/modules/XalCluster_LoadQDL.h"

class TXalNotifyEventObject_WithEvent;

class TXalCluster_OutGame : public TXalCluster {
    XAL_CLASS(TXalCluster_OutGame, TXalCluster)
public:
    static constexpr const char* kDatabaseName = "M3D/OUTGAME/XalCluster_OutGame";
    static constexpr const char* kNamespaces[3] = {"M3D/CONTINUEGAME", "M3D/MENUNEWGAME", "M3D/OUTGAME"};

    void ReleaseResources() override;
    void Initialise() override;
    void AfterShutdown() override;

    // The menus' "Exit to windows": the user's quit.
    TXalNotifyEventObject_WithEvent* GetQuitGame() const { return FQuitGame; }

private:
    void OnQuitGame(TSuperXalObject* sender, int32_t value);

    TXalNotifyEventObject_WithEvent* FQuitGame = nullptr;
    TObjectVector FLoaded[3];
};
