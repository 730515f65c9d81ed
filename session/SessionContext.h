#pragma once
// The shared state of network play, in one place.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/object/XalClass.h"
#include "platform/net/RefusalLog.h"

class TGameNetApplicationManager;
class TGameNetMessageTask;
class TParamJeuReseau;
class TParamJeuSolo;
class TQDLDatabaseCodec_Initialisation;
class TReseauDataKind;
class TReseauDataKindManager;
class TSauvegardeManager_Vargant;
class TVargantsSauvegarde;
class TVersionInfo;
class TReseauActivationHelper;
class TSessionContentManager;
struct TReseauActionContext;
class TXalCluster_Reseau;
class TXalCluster_ReseauAfterGameWorld;
class TXalCluster_ReseauAfterUnitBalise;
class TXalCluster_ReseauBase;

struct TSessionContext {
    // The one session manager while it lives (set by its creation, cleared by its kill).
    TGameNetApplicationManager* Manager = nullptr;
    // The codecs, once made (set and cleared by TQDLDatabaseCodec_Initialisation).
    TQDLDatabaseCodec_Initialisation* Codecs = nullptr;
    // The in-game message task while it lives.
    TGameNetMessageTask* MessageTask = nullptr;
    // The classes a peer's payload may build: each entry with its descendants or alone.
    struct TAllowedClass {
        TXalClassRef Class = nullptr;
        bool WithDescendants = false;
    };
    std::vector<TAllowedClass> NetworkClasses;
    // The data kinds this machine accepts, and the two kinds (made by NetworkDataKinds()).
    TReseauDataKindManager* DataKinds = nullptr;
    TReseauDataKind* ParamSynchroKind = nullptr;
    TReseauDataKind* InGameUpdateKind = nullptr;

    // Saved games: the global version information (LoadVersionInfo), the writer and the index
    // (made by the unit-base start-up or the first save menu, each released by its own kill).
    TVersionInfo* VersionInfo = nullptr;
    TVargantsSauvegarde* Sauvegarde = nullptr;
    TSauvegardeManager_Vargant* SaveManager = nullptr;
    // The map a save records (the match's MapAJouer); the game fills it. Nil: saving is refused.
    std::function<std::string()> MapToSave;
    // Whether a save's map is installed; nil: any plain name is taken.
    std::function<bool(const std::string& map)> IsInstalledMap;
    // The game parameters while they live: the solo ones, and the network ones of a session.
    TParamJeuSolo* ParamJeuSolo = nullptr;
    // The player information and nationalities the start-up read, freed when it reads them again.
    std::vector<TSuperXalObject*> LoadedPlayerInfo;
    TParamJeuReseau* ParamJeuReseau = nullptr;

    // Network play in the start-up: the base module, the activation object, the three per-game
    // modules holding the queued actions (each set by its own RegisterVarGlobal, cleared when freed).
    TXalCluster_ReseauBase* ReseauBase = nullptr;
    TReseauActivationHelper* ReseauActivation = nullptr;
    TXalCluster_Reseau* Reseau = nullptr;
    TXalCluster_ReseauAfterUnitBalise* ReseauAfterUnitBalise = nullptr;
    TXalCluster_ReseauAfterGameWorld* ReseauAfterGameWorld = nullptr;
    // What the game gives network play (game/ fills them): the hooks of each session's network
    // parameters, content manager and action context, and the way back to the menus after a
    // failed action (nil: the failure is raised).
    std::function<void(TParamJeuReseau*)> FillParamHooks;
    std::function<void(TSessionContentManager*)> FillContentHooks;
    std::function<void(TReseauActionContext&)> FillActionHooks;
    std::function<void(const std::string& why)> BackToMenus;
    // Whether the editor shows an editor layer (0..9); nil while the editor's window does not
    // exist. The game fills it from the editor's layer panel.
    std::function<bool(int32_t layer)> EditorLayerShown;
    // A player's guaranteed messages up to `index` are sent (the local player's) or have run
    // here (another's): what his units are now can be set against the other machines' at the
    // same point (game/ writes it with -Digest). Nil: nothing.
    std::function<void(uint32_t owner, uint32_t index)> OwnerMessagesDone;
    // Whether what `owner` sent may run now; false keeps it, and all that arrived after it, for a
    // later turn (game/ says false while his units at his last index are still to be written,
    // so that a later message of his never runs before they are). Nil: always.
    std::function<bool(uint32_t owner)> OwnerMessagesMayRun;
    // What peers sent and was refused, a line per player and kind a second at most (RefusePeer).
    platform::TRefusalLog Refusals;
    // A player left or was lost (`line` says which), or the session ended for this joiner
    // (`sessionEnded`: the host closed it, or `failed`: was lost or dropped this machine). The
    // game shows it and, for the end, leaves the match. Nil: only the log says it.
    std::function<void(const std::string& line, bool sessionEnded, bool failed)> PeerGone;
};

// The accepted kinds, made with both kinds on first use (none accepted yet).
TReseauDataKindManager* NetworkDataKinds();

TSessionContext& SessionContext();

// Refuses what `player` sent: one line naming the player and `kind` (rate-limited).
void RefusePeer(uint32_t player, const std::string& kind, const std::string& detail = std::string());
