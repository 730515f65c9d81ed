#pragma once
// The scene descriptions a map folder holds: plain data read from QDL files, kept by the scene
// that loads them for as long as the map is loaded.

#include <cstdint>
#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TXalGraphicSceneCarac : public TSuperXalObject {
    XAL_CLASS(TXalGraphicSceneCarac, TSuperXalObject)
public:
    std::string SceneName;
    std::string ScreenShotFileWithoutExtension;
};

class TXalGraphicScene_3DCarac : public TXalGraphicSceneCarac {
    XAL_CLASS(TXalGraphicScene_3DCarac, TXalGraphicSceneCarac)
public:
    // Linear 3, exponential 1, squared exponential 2, none 0 (the first set wins, in that order).
    int32_t FogMode() const;
    TD3DVector CameraPosition() const { return TD3DVector{PositionCamera_X, PositionCamera_Y, PositionCamera_Z}; }

    float PositionCamera_X = 0, PositionCamera_Y = 0, PositionCamera_Z = 0;
    int32_t Fog_R = 0, Fog_G = 0, Fog_B = 0, Fog_A = 0;
    float FogDensity = 0, FogStart = 0, FogEnd = 0;
    bool FogLineaire = false, FogExponentiel = false, FogExponentiel2 = false, ClearOnlyZBuffer = false;
};

class TXalGraphicScene_3D_PrincipaleTournament_Carac : public TXalGraphicScene_3DCarac {
    XAL_CLASS(TXalGraphicScene_3D_PrincipaleTournament_Carac, TXalGraphicScene_3DCarac)
public:
    void ReleaseResources() override;
    // Normalised; a zero vector gives (0, 1, 0) rather than a non-finite direction.
    TD3DVector CameraDirection() const;

    // A camera mover (the camera movers' class); owned unless it is a named object.
    TSuperXalObject* CameraMover = nullptr;
    float DirectionCamera_X = 0, DirectionCamera_Y = 1, DirectionCamera_Z = 0;
    std::string DiffuseEnvMap, SpecularEnvMap;
};
