#include "render/world/RenderWorldSteps.h"

#include "app/modules/ModuleSteps.h"
#include "foundation/services/XalLogger.h"
#include "render/scene/arena/Base3DSteps.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/crowd/ArenaCrowd.h"
#include "render/world/plates/RectanglePlaqueSurTerrain.h"
#include "render/world/shadows/XalGraphicScene3D_ForShadow.h"
#include "render/world/water/XalGraphicScene_3D_RefletTournament.h"

namespace {

// The sea's mirror of the main scene, through the main scene's camera; it lives as long as the
// 3D base and draws only while a map with a sea wants it.
void ReflectionScene(TXalCluster&) {
    if (TXalGraphicScene_3D_RefletTournament::Global()) return;
    TXalGraphicScene_3D_PrincipaleTournament* main = TXalGraphicScene_3D_PrincipaleTournament::Global();
    if (!main || !main->GetCamera()) {
        SendDebugMessage("Scene3D_Reflet : no main arena scene to mirror");
        return;
    }
    auto* reflet = XalNew<TXalGraphicScene_3D_RefletTournament>(main->GetCamera(), 0.9f);
    KeepUntilBase3DRelease([reflet] { XalFree(reflet); });
}

// The scene that renders the real-time shadows' blocks; its requesters come with the units.
void ShadowScene(TXalCluster&) {
    auto* shadow = XalNew<TXalGraphicScene3D_ForShadow>();
    KeepUntilBase3DRelease([shadow] { XalFree(shadow); });
}

void LoadReflectionWorld(TXalCluster&) {
    if (TXalGraphicScene_3D_RefletTournament* reflet = TXalGraphicScene_3D_RefletTournament::Global()) {
        reflet->LoadWorld();
        SendDebugMessage(std::string("Scene3D_Reflet : ") + (reflet->DoNotRender ? "no reflection on this map"
                                                                                 : "the land mirrored in the sea"));
    }
}

// The clippers of the plates and decals laid on the terrain, with their colour setter.
void CurveTablesAndClippers(TXalCluster&) {
    if (RenderWorldContext().PlateClipper) return;
    CreatePlateGlobals();
    KeepUntilBase3DRelease([] { ReleasePlateGlobals(); });
}

void CrowdSwitch(TXalCluster&) {
    if (RenderWorldContext().ArenaSwitch) return;
    TArenaSwitch::GetInstance();
    KeepUntilBase3DRelease([] { TArenaSwitch::ReleaseInstance(); });
}

}  // namespace

// The library binds its own rows here; the game keeps only their order.
void RegisterRenderWorldSteps(TModuleStepRegistry& steps) {
    // The 3D module.
    steps.Bind("the curve tables and triangle clippers of the terrain and effects", 6, &CurveTablesAndClippers);
    steps.Bind("the arena crowd switch TArenaSwitch, when none exists", 6, &CrowdSwitch);
    // The 3D scenes module.
    steps.Bind("the reflection scene TXalGraphicScene_3D_RefletTournament", 6, &ReflectionScene);
    steps.Bind("the shadow scene TXalGraphicScene3D_ForShadow", 6, &ShadowScene);
    // The map's display.
    steps.Bind("LoadWorld of the reflection scene", 6, &LoadReflectionWorld);
}
