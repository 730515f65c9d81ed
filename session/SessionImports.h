#pragma once
// What network play, the game parameters and the saves ask of the libraries above them (the
// editor, the game). Every empty slot gives the answer of a program without them. The program
// fills the table at start-up (game/startup/LibraryImports.cpp); tests set a slot they observe.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/services/ImportTable.h"

class TParamJeuReseau;
class TSessionContentManager;
struct TReseauActionContext;

struct TSessionImports {
    // The map a save records (the match's MapAJouer). Nil: saving is refused.
    std::function<std::string()> MapToSave;
    // The match's turn and clock (game seconds) a save records; false (or nil) outside a match,
    // and the save's match then counts its turns from its load.
    std::function<bool(int32_t& turn, double& seconds)> MatchClockToSave;
    // Whether a save's map is installed; nil: any plain name is taken.
    std::function<bool(const std::string& map)> IsInstalledMap;
    // The hooks of each session's network parameters, content manager and action context (nil:
    // they keep their own empty ones).
    std::function<void(TParamJeuReseau*)> FillParamHooks;
    std::function<void(TSessionContentManager*)> FillContentHooks;
    std::function<void(TReseauActionContext&)> FillActionHooks;
    // The way back to the menus after a failed network action (nil: the failure is raised).
    std::function<void(const std::string& why)> BackToMenus;
    // Whether the editor shows an editor layer (0..9); nil, or the editor's window not there:
    // every layer shows.
    std::function<bool(int32_t layer)> EditorLayerShown;
    // A player's guaranteed messages up to `index` are sent (the local player's) or have run
    // here (another's): what his units are now can be set against the other machines' at the
    // same point (the game writes it with -Digest). Nil: nothing.
    std::function<void(uint32_t owner, uint32_t index)> OwnerMessagesDone;
    // A guaranteed message of `owner` runs here now, none waits for it: his units written at his
    // last index must not show it, so what was still to be written of them is given up (the
    // game's -Digest; OwnerMessagesDone then names the new index). Nil: nothing.
    std::function<void(uint32_t owner)> OwnerMessageRuns;
    // A player left or was lost (`line` says which), or the session ended for this joiner
    // (`sessionEnded`: the host closed it, or `failed`: was lost or dropped this machine). The
    // game shows it and, for the end, leaves the match. Nil: only the log says it.
    std::function<void(const std::string& line, bool sessionEnded, bool failed)> PeerGone;
};

// The table in the sessions' context.
TSessionImports& SessionImports();
// Every slot of the table, in declaration order, and whether it is filled.
TImportSlots SessionImportSlots();
