#pragma once
// The map's world: the game world and its helpers, the path controller, the map's lighting
// and its macro-block graph; all released with the map.

#include <cstdint>

#include "app/modules/XalCluster.h"
#include "game/modules/XalCluster_LoadQDL.h"
#include "render/scene/arena/Base3DSteps.h"

class TXalCluster_GameWorld : public TXalCluster, public IIMapSunSource {
    XAL_CLASS(TXalCluster_GameWorld, TXalCluster)
public:
    static constexpr const char* kMacroBlockNamespace = "MacroBlockGraph";
    static constexpr const char* kMacroBlockFile = "MacroBlockGraph.qdl";

    void Initialise() override;
    void AfterShutdown() override;

    // The sun light as the map's lighting set it.
    struct TSun {
        float Direction[3] = {0, 0, 0};
        uint32_t Diffuse = 0;
        uint32_t Specular = 0;
        uint32_t Ambient = 0;
    };
    const TSun& GetSun() const { return FSun; }
    // The sun row of the 3D scenes reads it.
    bool GetMapSun(TMapSun& sun) const override;
    bool HasMacroBlocks() const { return FMacroBlocks; }

    // Steps of the tables.
    void ApplyEnvironment();
    void LoadMacroBlockGraph();
    void UnloadMacroBlockGraph();

private:

    TSun FSun;
    bool FHasSun = false;
    bool FMacroBlocks = false;
    TObjectVector FMacroBlockObjects;
};
