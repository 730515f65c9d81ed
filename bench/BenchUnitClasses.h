#pragma once
// The classes of the libraries up to the units' own, registered in the order the game's start-up
// registers them: the set-up of every benchmark that builds a world of units.

#include "effects/EffectsClasses.h"
#include "qdl/db/QDLBinHelper.h"
#include "render/core/RenderCoreClasses.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/world/RenderWorldClasses.h"
#include "units/UnitsClasses.h"
#include "world/WorldClasses.h"

inline void RegisterClassesUpToUnits() {
    RegisterDataLanguageClasses();
    RegisterRenderCoreClasses();
    RegisterRenderSceneClasses();
    RegisterWorldClasses();
    RegisterEffectsClasses();
    RegisterRenderWorldClasses();
    RegisterUnitsClasses();
}
