#pragma once
// The fog of war's switch as data see it: "System/FogOfWarManager".UseFogOfWar reads and writes
// the configuration flag, so a game mode or a map can turn the fog on or off. The fog applies
// only while that flag and the "-fow" switch are both on.

#include "foundation/object/SuperXalObject.h"

class TFogOfWarManager : public TSuperXalObject {
    XAL_CLASS(TFogOfWarManager, TSuperXalObject)
public:
    // Becomes the global manager and is filed in the database.
    void AfterConstruction() override;
    void ReleaseResources() override;

    bool GetUseFogOfWar() const;
    void SetUseFogOfWar(bool v);
    // Both the data's flag and the command line's switch.
    static bool IsFogOfWarActive();
    static TFogOfWarManager* Global();
};

// The start-up row: the fog-of-war manager, the AI options and the firing-range helper, each
// made once however often the module runs.
void CreateFogOfWarAndOptions();
