#pragma once
// The shared state of network play, in one place.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/XalClass.h"
#include "session/SessionImports.h"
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
    // What peers sent and was refused, a line per player and kind a second at most (RefusePeer).
    platform::TRefusalLog Refusals;

    // What the sessions ask of the libraries above (filled by the program; SessionImports()).
    TSessionImports Imports;
};

// The accepted kinds, made with both kinds on first use (none accepted yet).
TReseauDataKindManager* NetworkDataKinds();

TSessionContext& SessionContext();

// Refuses what `player` sent: one line naming the player and `kind` (rate-limited).
void RefusePeer(uint32_t player, const std::string& kind, const std::string& detail = std::string());
