#pragma once
// The one list of classes a peer's payload may build, whatever the codec. Network play allows
// its envelopes, the plain list that carries a batch, and the effects, target selectors,
// positions and unit identifiers the game puts in them; the game parameters add their own
// messages. Anything else a peer names is refused before it is built.

#include <vector>

#include "foundation/object/XalClass.h"

// Adds a class (with its descendants, or alone) to the list; adding again changes nothing.
void AllowNetworkClass(TXalClassRef cls, bool withDescendants);
// The classes the game itself sends in a match, and nothing else: an effect that acts on the
// whole match (map change, replay, end, database, scripts, ram disk) is never among them.
const std::vector<TXalClassRef>& InGameNetworkClasses();
// The in-game messages' classes: InGameNetworkClasses, each alone.
void AllowInGameNetworkClasses();
// The game parameters' messages: the synchronisation messages, their message indexes with the
// list that holds them, and a plain camp (not the neutral one).
void AllowParamSynchroNetworkClasses();
// Empties the list: nothing a peer sends is built.
void ClearNetworkClassAllowList();
// The readers' test: whether a peer may build an object of `cls`.
bool IsNetworkClassAllowed(TXalClassRef cls);
// The test of a game state's read: the list's classes, and the map-object records (decors and
// markers) with what they hold (named values, marker parameters). Only the game parameters read
// a payload with it, and only a game state from the host keeps the records it built.
bool IsGameStateClassAllowed(TXalClassRef cls);
