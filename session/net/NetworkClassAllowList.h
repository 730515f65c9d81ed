#pragma once
// The one list of classes a peer's payload may build, whatever the codec. Network play allows
// its envelopes, the plain list that carries a batch, and the effect descriptors, target
// selectors, positions and unit identifiers the envelopes carry; the game parameters add their
// own messages. Anything else a peer names is refused before it is built.

#include "foundation/object/XalClass.h"

// Adds a class (with its descendants, or alone) to the list; adding again changes nothing.
void AllowNetworkClass(TXalClassRef cls, bool withDescendants);
// The in-game messages' classes.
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
