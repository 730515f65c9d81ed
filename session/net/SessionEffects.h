#pragma once
// What network play offers the effects library (its import table, filled by the game): whether
// a network game runs, and the message facets that send an effect to every peer.

#include <cstdint>

class TCamp;
class TEffetDescriptor;
class TUnitID;

// A message task exists and the session is started.
bool SessionIsNetworkGame();
// A network game this machine joined: the map's own objects and scripts are the host's, and
// reach it as copies.
bool SessionIsJoiner();
// Queues `effet` (now the facet's) on the guaranteed facet or the other, remembered for the
// unit `key`; without a message task it is released.
void SessionSendEffet(TEffetDescriptor* effet, const TUnitID* key, bool guaranteed);
// Queues a copy of `effet` (which stays its owner's) on the guaranteed facet.
void SessionSendEffetToAll(TEffetDescriptor* effet);
// The session's player ids, the local one first (empty outside a network game), and the host's
// (0 when none).
int32_t SessionHostPlayerId();
// The camp the session gave network player `player`: his in the current map's players, else the
// one filed under his id (nil: none, or no network game).
TCamp* SessionPlayerCamp(int64_t player);
