#pragma once
// The engine's switches, settable from data as "M3D/SYSTEM/D3DEngine_Option".

#include "foundation/object/SuperXalObject.h"

class TD3DEngine_Option : public TSuperXalObject {
    XAL_CLASS(TD3DEngine_Option, TSuperXalObject)
public:
    TD3DEngine_Option();
    void ReleaseResources() override;

    // The wrapper's call and error logs.
    bool UltraLogCaps = false;
    // Render-state presets and sub modes are applied again even when already current.
    bool SafeMode = false;
    bool UltraSafeMode = false;
    bool DoNotAffichStaticVB = false;
    // The vertex-and-index containers draw nothing.
    bool DoNotAffichDynamicVB = false;
};

// The running options (nil before the 3D base start-up makes them).
TD3DEngine_Option* D3DEngineOption();
