#pragma once
// The shared state of the terrain and the visual effects drawn on the arena, in one place.

#include <cstdint>
#include <string>

#include "foundation/math/D3DVector.h"
#include "render/world/RenderWorldImports.h"

class TSuperGameWorld_NewDalle3D;
class TPicker_VertexAndIndexBuffer;
class TShadowmapMaker;
class TXalGraphicScene3D_ForShadow;
class TXalGraphicScene3D_Ombre;
class TTriangleClipper_Rectangle;
class TTriangleClipper_Rectangle_BaseSurMapping;
class TTriangleClipperRectangleBaseSurMappingQuicker;
class TSuperTriangleClipper_Rectangle_BaseSurMapping;
class TNullTriangleClipper_Rectangle_BaseSurMapping;
class IIXalVertexColorModifior;
class TTextureGrouperAllReLoader;
class TGameWorld_NewDalle3D_CaseDebug_Tournament;
class TArenaSwitch;
class TMinimapManager;
class IIMinimapUnitInfo;

struct TRenderWorldContext {
    TRenderWorldContext();
    ~TRenderWorldContext();

    // The principal terrain floors and plates read; the developer switch that
    // hides the terrain (its visible zone is still computed); the ray tester every tile's
    // pickable shares (made on first use; it lives as long as the program).
    TSuperGameWorld_NewDalle3D* CurrentTerrain = nullptr;
    bool HideLand3D = false;
    TPicker_VertexAndIndexBuffer* TerrainPicker = nullptr;
    // Shading map and big textures: the one shading-map maker, made on first request.
    TShadowmapMaker* ShadowmapMaker = nullptr;

    // The clippers plates and stickers share and the Small_L colour setter that
    // recolours recorded vertices (CreatePlateGlobals / ReleasePlateGlobals). PlateClipper is
    // the one in use: the quick one, or the null one while the developer switch is on.
    TTriangleClipper_Rectangle* PlateClipperRectangle = nullptr;
    TTriangleClipper_Rectangle_BaseSurMapping* PlateClipperBaseSurMapping = nullptr;
    TTriangleClipperRectangleBaseSurMappingQuicker* PlateClipperQuick = nullptr;
    TNullTriangleClipper_Rectangle_BaseSurMapping* PlateClipperNull = nullptr;
    TSuperTriangleClipper_Rectangle_BaseSurMapping* PlateClipper = nullptr;
    IIXalVertexColorModifior* PlateColourSetter = nullptr;

    // The one reloader of texture groups, made by its key command.
    TTextureGrouperAllReLoader* TextureGrouperAllReLoader = nullptr;

    // The arena's case grid the developer key drives (not owned: the scene
    // owns it, and it leaves this slot when it goes).
    TGameWorld_NewDalle3D_CaseDebug_Tournament* CurrentCaseDebug = nullptr;
    // The grid's view the developer key stepped to last (0 .. 4, 0 showing nothing).
    int32_t CaseDebugView = 0;

    // The crowds' hide switch, made on first use (owned: TArenaSwitch::ReleaseInstance).
    TArenaSwitch* ArenaSwitch = nullptr;
    // The minimap manager the data loaded last (not owned: the database owns it).
    TMinimapManager* MinimapManager = nullptr;
    // What this library asks of the libraries above (filled by the program; RenderWorldImports()).
    TRenderWorldImports Imports;

    // Real-time shadows: live requesters ("M3D/SHADOW/RealTimerShadowRequesterCounter") and
    // the number that names the next block allocator's layer array.
    int32_t RealTimeShadowRequesterCount = 0;
    int32_t ShadowAllocatorCount = 0;
    // The scene that draws them (not owned: it leaves this slot when it goes).
    TXalGraphicScene3D_ForShadow* ShadowScene = nullptr;
    // Static shadows: the sun's direction (as the light gives it) and the map's name that name
    // the generated pictures; set when a map loads.
    TD3DVector StaticShadowSun{0, 0, -1};
    std::string StaticShadowMapName;
    // The map folder that name was taken from.
    std::string StaticShadowMapFrom;
    // The scene that generates the static pictures (owned: made once per map from the map's
    // description), the map folder it was made for, and the folder whose description failed
    // (not tried again for that map).
    TXalGraphicScene3D_Ombre* OmbreScene = nullptr;
    std::string OmbreSceneFolder, OmbreSceneFailedFolder;
};

TRenderWorldContext& RenderWorldContext();
