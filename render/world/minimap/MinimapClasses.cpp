#include "render/world/minimap/MinimapClasses.h"

#include "render/world/minimap/MinimapLauncher.h"
#include "render/world/minimap/MinimapManager.h"
#include "render/world/minimap/MinimapMark.h"
#include "render/world/minimap/MinimapTarget.h"

void AppendMinimapClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TMinimapManager::StaticClass());
    list.push_back(TMinimapManagerVargants::StaticClass());
    list.push_back(TParticule_Launcher_Minimap::StaticClass());
    list.push_back(TOrder_NewEffet_WithTimerForParticule_Launcher_Minimap::StaticClass());
    // The self-killing minimap mark and its brain.
    list.push_back(TMobileSon_WithOrderCerveauAutoKillMobile::StaticClass());
    list.push_back(TOrderCerveau_AutoKillMobile::StaticClass());
    // Effects played on the minimap at a world position.
    list.push_back(TCibleSelectionneurMinimap::StaticClass());
}
