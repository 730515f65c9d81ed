/*
 * Appends nine crowd classes to the caller's list, behind whatever it already holds. The mood and
 * behaviour base classes go in ahead of the classes derived from them, and the order of the calls
 * is the registration order, so a new class belongs after its base.
 */
#include "render/world/crowd/CrowdClasses.h"

#include "render/world/crowd/ArenaCrowd.h"
#include "render/world/crowd/CrowdMassBuilder.h"
#include "render/world/crowd/CrowdMood.h"

void AppendCrowdClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TParticule_Launcher_GroupeCoherentArene::StaticClass());
    list.push_back(TGroupeCoherentAreneHumeur::StaticClass());
    list.push_back(TComportementGroupeCoherentArene::StaticClass());
    list.push_back(TComportementGroupeCoherentAreneStandard::StaticClass());
    list.push_back(TGroupeCoherentAreneHumeurSingleComportement::StaticClass());
    list.push_back(TGroupeCoherentAreneHumeurWithComportementListClosestChooser::StaticClass());
    list.push_back(TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene::StaticClass());
    list.push_back(TArenaSwitch::StaticClass());
    list.push_back(TParticule_Launcher_GroupeCoherentArene_MassBuilder::StaticClass());
}
