#pragma once
// The shared state of effects, orders and rules, in one place.

#include <cstdint>

#include "effects/EffectsImports.h"
#include "effects/rules/GameModeRules.h"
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
    // What the effects ask of the libraries above (filled by the program; EffectsImports()).
    TEffectsImports Imports;
    // The map-effect loader while a map runs (nil: none); it sets RegisterRunningMapEffet too.
    TSuperLoadEffetMap* EffetMapLoader = nullptr;
    // game-mode rules, statistics and sound
    // The compiled-in script functions by name (made by the first registration, kept for the
    // run) and the four arity objects; the music channel while it exists.
    TXalDico* ScriptFonctions = nullptr;
    TTypeScriptFonction* ScriptArity[4] = {};
    TMusicCanal* MusicCanal = nullptr;
    // The players the end rules read, kept between turns.
    std::vector<TGameModePlayer> RulePlayers;
    // unit types: the loaded types and their helpers.
    TUnitTypeState UnitTypes;
    // While a received network message runs: the player it came from, as the transport stamped it.
    bool ReceivingRequest = false;
    int64_t ReceivingFrom = 0;
};

TEffectsContext& EffectsContext();

// While a received network message runs, the player it came from (as stamped by the transport).
// Requests it carries act only on mirrors, and position nodes only on that player's units.
class TReceivedRequestScope {
public:
    explicit TReceivedRequestScope(int64_t senderPlayerId);
    ~TReceivedRequestScope();
    TReceivedRequestScope(const TReceivedRequestScope&) = delete;
    TReceivedRequestScope& operator=(const TReceivedRequestScope&) = delete;

private:
    bool FWasReceiving;
    int64_t FWasSender;
};
// True while a received message runs; `sender` gets its player.
bool IsRunningReceivedRequest(int64_t* sender = nullptr);
