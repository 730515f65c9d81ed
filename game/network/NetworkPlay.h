#pragma once
// What the game gives network play: the identity window of the start window, which runs the
// launcher's forms on the network module; the hooks of each session's parameters, content and
// actions; the player ids the unit identifiers carry; the way back to the menus after a failed
// network action; and the command line's host and joiner, whose forms a headless run answers.

#include <cstdint>
#include <string>
#include <vector>

class TParamJeuReseau;
class TSessionContentManager;
struct TReseauActionContext;

// "-Host" hosts a session on the network configuration's port (2302), "-Host=PORT" on that port;
// "-RemoteHost=HOST:PORT" joins the session hosted there, "-RemoteHost=HOST" on the
// configuration's port. Headless, the start window takes the
// network game and the launcher's forms are answered for them (the host takes the first team,
// the joiner the second).
struct TNetworkPlayOptions {
    bool Host = false;
    int32_t HostPort = 0;  // 0: the configuration's
    std::string RemoteHost;
    int32_t RemotePort = 0;  // 0: the configuration's
    bool Asked() const { return Host || !RemoteHost.empty(); }
};

// Reads them from the program's arguments (the first is the program). False, with the problem,
// for a port that is not a whole number in 1 … 65535, or both hosting and joining.
bool ReadNetworkPlayOptions(const std::vector<std::string>& args, TNetworkPlayOptions& options, std::string& problem);

// The host's match waits at its first turn until `joiners` players have caught up with it (got
// its game state), answering their messages meanwhile; 60 s at most, or none without a hosted
// session. False, reported, when they did not all come.
bool HoldMatchForJoiners(int32_t joiners);
// A joiner's match that runs its turns without sleep waits at its first turn until the host's
// match has sent something past the game state it got (the host may be waiting for others),
// so that it does not play its turns alone; 60 s at most, or none when not joined. False,
// reported, when nothing came.
bool HoldMatchForHost();
// A match that runs its turns without sleep holds its next turn while a peer of its session
// has acknowledged nothing for kSilentPeerHoldMs (a live link answers within the transport's ping
// interval): it would race on without that player's messages. It waits, answering messages, until
// he answers again or is lost (the session's time-out), 60 s at most; false when nobody was silent.
// On a screen the hold shows the waiting window: "Stop waiting" (or the 60 s) lets the match go on
// and sets `waived`, which spares this silence further holds until every peer answers again.
constexpr uint32_t kSilentPeerHoldMs = 1000;
bool HoldTurnForSilentPeers(bool& waived);
// A host answers the game states asked before its match began.
void AnswerHeldGameStates();
// The session's players other than this machine's (0 outside a session).
int32_t SessionOtherPlayers();
// A network game the start window's launcher set up (a session to create or to join) and not
// started yet, with its session's map (the joiner's comes from the host); false when none.
bool NetworkGameChosen(std::string& map);

// The game's answers to the session and the world, which the import list fills in: the local
// player's identifier (0 outside a session), whether an identifier is a player of the session's
// map; a failed network action goes back to the menus; a peer gone (its line said to every
// player; a session ended leaves it, or, with -MatchTurns, plays the match on); the hooks of
// the session's parameters, its game-state content (the host's map objects as they stand when
// a joiner asks; its units come as copies through the messages) and its network actions.
uint32_t SessionLocalPlayerId();
bool IsSessionPlayer(int64_t id);
void NetworkPlayBackToMenus(const std::string& why);
void OnPeerGone(const std::string& line, bool sessionEnded, bool failed);
void FillNetworkParamHooks(TParamJeuReseau* params);
void FillNetworkContentHooks(TSessionContentManager* content);
void FillNetworkActionHooks(TReseauActionContext& c);
// The game's own network services: the units' position facet, the identity window, the
// launcher's forms answered from the command line; stopping frees the network start-up modules
// the launcher made.
void StartNetworkPlayServices();
void StopNetworkPlayServices();
