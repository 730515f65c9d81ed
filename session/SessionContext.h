#pragma once
// The shared state of network play, in one place.

#include <vector>

#include "foundation/object/XalClass.h"

class TGameNetApplicationManager;
class TGameNetMessageTask;
class TParamJeuReseau;
class TParamJeuSolo;
class TQDLDatabaseCodec_Initialisation;
class TReseauDataKind;
class TReseauDataKindManager;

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
    // The game parameters while they live: the solo ones, and the network ones of a session.
    TParamJeuSolo* ParamJeuSolo = nullptr;
    TParamJeuReseau* ParamJeuReseau = nullptr;
};

// The accepted kinds, made with both kinds on first use (none accepted yet).
TReseauDataKindManager* NetworkDataKinds();

TSessionContext& SessionContext();
