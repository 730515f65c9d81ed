/*
 * Appends the description classes of the reflected land, the ocean and the reflection scene to the
 * caller's list, keeping what it already holds.
 */
#include "render/world/water/WaterClasses.h"

#include "render/world/water/GameWorld_NewDalle3DOcean.h"
#include "render/world/water/GameWorld_NewDalle3D_Reflet.h"
#include "render/world/water/XalGraphicScene_3D_RefletTournament.h"

void AppendWaterClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TGameWorld_NewDalle3D_Reflet_Carac::StaticClass());
    list.push_back(TGameWorld_Ocean_Carac::StaticClass());
    list.push_back(TXalGraphicScene_3D_RefletTournament_Carac::StaticClass());
}
