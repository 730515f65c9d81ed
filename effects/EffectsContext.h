#pragma once
// The shared state of effects, orders and rules, in one place.

#include <cstdint>
#include <map>
#include <string>

#include "effects/EffectsImports.h"
#include "effects/rules/GameModeRules.h"
#include "platform/net/RefusalLog.h"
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
class TCamp;
class TTypeWarrior;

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
    // While a received network message runs: the player it came from, as the transport stamped it,
    // and where it stands in that player's messages (the index of a guaranteed one; for another,
    // the index of the last guaranteed one its sender had sent before it).
    bool ReceivingRequest = false;
    int64_t ReceivingFrom = 0;
    uint32_t ReceivingIndex = 0;
    bool ReceivingGuaranteed = false;
    // What received messages asked and was refused (RefuseReceived), a line per player and kind
    // a second at most.
    platform::TRefusalLog ReceivedRefusals;
    // What the map played fields, camp by camp: each unit type its creation effects make in a
    // camp and how many. Counted when a peer's copy first asks, again for another world or map.
    struct TMapFielded {
        bool Counted = false;
        const void* World = nullptr;
        const void* Loader = nullptr;
        std::map<const TCamp*, std::map<const TTypeWarrior*, int32_t>> Counts;
    };
    TMapFielded MapFielded;
};

TEffectsContext& EffectsContext();

// While a received network message runs, the player it came from (as stamped by the transport).
// Requests it carries act only on mirrors, and position nodes only on that player's units.
class TReceivedRequestScope {
public:
    explicit TReceivedRequestScope(int64_t senderPlayerId, uint32_t index = 0, bool guaranteed = true);
    ~TReceivedRequestScope();
    TReceivedRequestScope(const TReceivedRequestScope&) = delete;
    TReceivedRequestScope& operator=(const TReceivedRequestScope&) = delete;

private:
    bool FWasReceiving;
    int64_t FWasSender;
    uint32_t FWasIndex;
    bool FWasGuaranteed;
};
// True while a received message runs; `sender` gets its player.
bool IsRunningReceivedRequest(int64_t* sender = nullptr);
// While a received message runs: refuses what it asked, with a line naming its sender (rate
// limited), and answers true; otherwise answers false and says nothing.
bool RefuseReceived(const std::string& kind, const std::string& detail = std::string());
// Whether `unit` is here a copy of a unit of player `player` (a received message acts on those).
bool IsCopyOfPlayer(const TunitBalise* unit, int64_t player);
// An effect that acts on the whole match (map change, replay, end, database, scripts, ram disk)
// never runs because a peer sent it: true, with the refusal's line, when a received message runs
// it.
bool RefuseReceivedWholeMatchEffect(const TSuperXalObject* effect);
// Whether a received message may file `unit` under `name`: the names the game gives copies
// (map objects' "Decors/" and "Vignette/", "TypeWarrior/UnitBalise/" for the last unit built of a
// type), a path of plain components, not held by anything but a unit. Refused with its line
// otherwise. Always true when no received message runs.
bool ReceivedNameAllowed(const std::string& name);
// Whether a received message may build here a copy of `type` in `camp` at `point`, for a unit of
// its sender: the camp is the one the session gave the sender, the type one that the map fields
// in that camp, fewer of the sender's copies of it live than the map makes, and the point lies
// on the map; a camp's own unit, which every machine makes for each camp, once a camp whatever
// the camp. Refused with its line otherwise. The host's copies are believed (it makes the map's
// units in every camp). Always true when no received message runs.
bool ReceivedCopyAllowed(TTypeWarrior* type, TCamp* camp, const TD3DVector& point);
// Whether a received message may put a unit at `point`: on the map (refused with its line
// otherwise). Always true when no received message runs or no world stands.
bool ReceivedPointOnMap(const TD3DVector& point, const std::string& what);
