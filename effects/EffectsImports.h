#pragma once
// What the effects, orders and rules ask of the libraries above them (units, interface, sound,
// sessions, the game). Every empty slot gives the answer of a game without that library.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/services/ImportTable.h"

class TCamp;
class TEffetDescriptor;
class TFormationList;
class TKillableXalObject;
class TMobile;
class TNewList;
class TPlancher;
class TSuperXalObject;
class TUnitID;
class TunitBalise;
struct TD3DVector;
class IIGameModeServices;
class IISoundControler;
class IIConditionServices;
class IIValueServices;
class TAmbientCreatureServices;
class TEffetShellServices;

struct TEffectsImports {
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
    // The session's message facet sending an effect to every peer; the effect stays its owner's
    // (nil: nothing is sent).
    void (*SendEffetToAll)(TEffetDescriptor* effet) = nullptr;
    // The camp the session gave a network player (nil: none, or no network game).
    TCamp* (*PlayerCamp)(int64_t player) = nullptr;
    // The host's player id in a network game (nil or 0: none) and whether this machine hosts it
    // (nil: no). The host's word sets any unit's camp: joiners take camp changes from it alone.
    int64_t (*HostPlayerId)() = nullptr;
    bool (*IsNetworkHost)() = nullptr;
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

    // What the interface effects ask of the interface; each nil does nothing: a text-box mobile
    // shows lines, the 2D interface scene gives the mobile under which the objective arrow stands
    // (nil: no arrow), and a decal takes the texture animation that its graphic model builds with
    // one frame per texture name (answers whether it did). A decal model also builds such an
    // animation on its own, for preloading: the caller holds one reference to it (nil: none).
    struct TInterfaceEffectServices {
        void (*ShowTextBox)(TMobile* textBox, const std::vector<std::string>& lines) = nullptr;
        TMobile* (*Scene2DPosition)(TSuperXalObject* scene) = nullptr;
        bool (*SetDecalTextureAnimation)(TMobile* decal, TSuperXalObject* model,
                                         const std::vector<std::string>& textures) = nullptr;
        TSuperXalObject* (*BuildDecalTextureAnimation)(TSuperXalObject* model,
                                                       const std::vector<std::string>& textures) = nullptr;
    };
    TInterfaceEffectServices Interface;

    // What the game-mode rules ask of the session and units (players, host, camp markers, the
    // map played, the broadcast; nil: no game). Not owned.
    IIGameModeServices* GameMode = nullptr;
    // The sound engine while one lives (nil, or answering nil: no sound; not owned).
    std::function<IISoundControler*()> Sound;
    // What conditions and selectors ask of units, the selection and the input (nil: the answers
    // of a game without them; not owned).
    IIConditionServices* ConditionServices = nullptr;
    // The units' hit points and spells for the value accessors (nil: a game without units).
    IIValueServices* ValueServices = nullptr;
    // What ambient creatures ask of the world, view and units (nil: neutral answers, no view).
    TAmbientCreatureServices* Ambient = nullptr;
    // What the map-change, preload and debug effects ask of the shell (nil: nothing happens).
    TEffetShellServices* Shell = nullptr;
};

// The table in the effects context.
TEffectsImports& EffectsImports();
// Every slot of the table, in declaration order, and whether it is filled.
TImportSlots EffectsImportSlots();
