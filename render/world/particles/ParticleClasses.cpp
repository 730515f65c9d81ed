/*
 * Appends the class references of the random vector descriptors, the particle launcher, its launch
 * orders and TGraphicCarac_LauncherEffet after whatever the caller's list already holds; the
 * particle kinds are not among them, since the launcher creates those directly.
 */
#include "render/world/particles/ParticleClasses.h"

#include "render/world/particles/GraphicCaracLauncherEffet.h"
#include "render/world/particles/ParticuleLauncher.h"
#include "render/world/particles/RandomVectorDescriptor.h"

void AppendParticleClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TRandomVectorDescriptor::StaticClass());
    list.push_back(TRandomVectorDescriptor_Boite::StaticClass());
    list.push_back(TRandomVectorDescriptor_ASEBoite::StaticClass());
    list.push_back(TParticule_Launcher::StaticClass());
    list.push_back(TSuperOrder_NewEffet_Particule_Launcher::StaticClass());
    list.push_back(TOrder_NewEffet_Particule_Launcher_WithFrequence::StaticClass());
    list.push_back(TOrder_NewEffet_Particule_Launcher_WithDistance::StaticClass());
    list.push_back(TGraphicCarac_LauncherEffet::StaticClass());
}
