#pragma once
// The shared state of effects, orders and rules, in one place.

#include <cstdint>

#include "effects/types/UnitTypeState.h"

class TNewList;
class TCalqueTask;
class TEffetDescriptor;
class TOrderCerveauSimultane;
class TKillAndXalFreeComportement;
class TSuperLauncher_EffetQDL_ToutEnUn;
class TSuperLauncher_GraphicCaracEffetLauncher;
class TSuperLauncher_DefaultEffetLauncher;

class TLauncher_EffetWithCibleInfo;
class TKillableXalObject;
class TunitBalise;

class TUnitID;

class TPlancher;
class TFormationList;
struct TD3DVector;
class TSuperXalObject;
class TSuperLoadEffetMap;

// game-mode rules, statistics and sound
class TXalDico;
class TTypeScriptFonction;
class IIGameModeServices;
class IISoundControler;
class TMusicCanal;
class TAmbientCreatureServices;
class TEffetShellServices;

// conditions
class IIConditionServices;
class IIValueServices;

struct TEffectsContext {
    TEffectsContext();
    ~TEffectsContext();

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

    // The projectile launcher (made with the effect launchers, owned here).
    TLauncher_EffetWithCibleInfo* CibleInfoLauncher = nullptr;
    // The unit subsystem's list of objects killed with a unit (nil: none; an effect launched
    // on a unit then ends with it anyway, through the unit's effect brain).
    void (*AddObjectKilledWithUnit)(TunitBalise* unit, TKillableXalObject* object) = nullptr;

    // The unit subsystem's per-unit property list, made on demand with `create`, owned and freed
    // with the unit (nil: no unit carries properties).
    TNewList* (*AdditionalPropertyList)(TunitBalise* unit, bool create) = nullptr;
    // The session's side: whether a network game runs (nil: none), and the message facet that
    // queues an effect for every peer, keyed by a unit identifier, on the guaranteed list or not;
    // the facet owns the descriptor it is given (nil: nothing is sent, the descriptor is freed).
    bool (*IsNetworkGame)() = nullptr;
    void (*SendEffet)(TEffetDescriptor* effet, const TUnitID* key, bool guaranteed) = nullptr;
    // The unit's current hit points over its maximum, from its fight rules (nil: 0).
    float (*UnitHitPointsRatio)(TunitBalise* unit) = nullptr;

    // What the effects with a target parameter ask of the units' subsystem; each nil does
    // nothing: shot requests to the unit's animation-state requestor, its troop list, the warp a
    // unit's state machine offers (putting a unit in it, broadcast to the peers), hit points,
    // sentinel mode, and the run-time context of a list effect receiving a created unit.
    struct TTargetParamServices {
        void (*RequestShootPosition)(TunitBalise* unit, const TD3DVector& point, TPlancher* floor) = nullptr;
        void (*RequestShootEnnemy)(TunitBalise* unit, TunitBalise* target) = nullptr;
        void (*AddToTroop)(TunitBalise* unit, TunitBalise* warrior) = nullptr;
        bool (*AddInWarpOf)(TunitBalise* unit, TunitBalise* warpOwner) = nullptr;
        bool (*HasWarp)(TunitBalise* unit) = nullptr;
        void (*SetHitPoints)(TunitBalise* unit, float value) = nullptr;
        void (*SetSentinelle)(TunitBalise* unit) = nullptr;
    };
    TTargetParamServices TargetParam;

    // What the small script effects ask of the layers above; each nil does nothing: the unit's
    // animation-state requestor runs an animation action (answers whether the unit has one),
    // the interface's selection handler refills a numbered unit group or replaces the current
    // selection.
    struct TMiscEffectServices {
        bool (*RequestAnimAction)(TunitBalise* unit, TSuperXalObject* action) = nullptr;
        void (*FillSelectionGroup)(int32_t group, TFormationList* units) = nullptr;
        void (*SelectUnits)(TFormationList* units) = nullptr;
    };
    TMiscEffectServices Misc;
    // The map-effect loader while a map runs (nil: none); it sets RegisterRunningMapEffet too.
    TSuperLoadEffetMap* EffetMapLoader = nullptr;
    // game-mode rules, statistics and sound
    // The compiled-in script functions by name (made by the first registration, kept for the
    // run) and the four arity objects; what the rules ask of the session and units (players,
    // host, camp markers, the map played, the broadcast; nil: no game); the sound engine (nil:
    // no sound) and the music channel while it exists.
    TXalDico* ScriptFonctions = nullptr;
    TTypeScriptFonction* ScriptArity[4] = {};
    IIGameModeServices* GameMode = nullptr;
    IISoundControler* Sound = nullptr;
    TMusicCanal* MusicCanal = nullptr;
    // conditions: what conditions and selectors ask of units, the selection and the input
    // (nil: the answers of a game without them; not owned).
    IIConditionServices* ConditionServices = nullptr;
    // The units' hit points and spells for the value accessors (nil: a game without units).
    IIValueServices* ValueServices = nullptr;
    // unit types: the loaded types and their helpers.
    TUnitTypeState UnitTypes;
    // What ambient creatures ask of the world, view and units (nil: neutral answers, no view).
    TAmbientCreatureServices* Ambient = nullptr;
    // What the map-change, preload and debug effects ask of the shell (nil: nothing happens).
    TEffetShellServices* Shell = nullptr;
};

TEffectsContext& EffectsContext();
