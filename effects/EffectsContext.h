#pragma once
// The shared state of effects, orders and rules, in one place.

// launchers group
class TNewList;
class TCalqueTask;
class TEffetDescriptor;
class TOrderCerveauSimultane;
class TKillAndXalFreeComportement;
class TSuperLauncher_EffetQDL_ToutEnUn;
class TSuperLauncher_GraphicCaracEffetLauncher;
class TSuperLauncher_DefaultEffetLauncher;

struct TEffectsContext {
    TEffectsContext();
    ~TEffectsContext();

    // launchers group
    // The three global launchers (made by the 3D start-up row, owned here).
    TSuperLauncher_EffetQDL_ToutEnUn* LauncherToutEnUn = nullptr;
    TSuperLauncher_GraphicCaracEffetLauncher* GraphicCaracEffetLauncher = nullptr;
    TSuperLauncher_DefaultEffetLauncher* DefaultEffetLauncher = nullptr;
    // The kill-and-free switch (nil: on).
    TKillAndXalFreeComportement* KillAndXalFree = nullptr;
    // The assertions list effects take out of their elements at load (refers to them).
    TNewList* EffetAssertList = nullptr;
    // What the effects ask of the subsystems above, with defaults. The map-effect loader keeps
    // the brain of a fire-and-forget launch of a map effect (nil: no loader). The task layers of
    // timed orders (nil: the game's task controller's effect layers and its default layer).
    void (*RegisterRunningMapEffet)(TOrderCerveauSimultane* brain, TEffetDescriptor* descriptor) = nullptr;
    struct IITimerLayers {
        virtual ~IITimerLayers() = default;
        virtual TCalqueTask* EffetLayer(int numero, bool nonPausable) = 0;
        virtual TCalqueTask* PatternLayer() = 0;
    };
    IITimerLayers* TimerLayers = nullptr;
};

TEffectsContext& EffectsContext();
