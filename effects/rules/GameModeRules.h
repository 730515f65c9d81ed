#pragma once
// The rules of the two game modes (end of match and winner of the frag mode and of the duel
// mode) and the other compiled-in script functions: a camp's will, a text message to every
// player, nationality and text helpers, and the map statistics the interface shows. Per-player
// figures are additional properties of each camp's own marker unit.

#include <cstdint>
#include <string>
#include <vector>

class TCamp;
class TunitBalise;
class TSuperXalObject;
class TXALBString;

// One player of the current map's game parameters.
struct TGameModePlayer {
    int32_t PlayerID = 0;
    std::string PlayerName;
    TCamp* Camp = nullptr;
};

// What the rules ask of the session and the units, which live above the effects.
class IIGameModeServices {
public:
    virtual ~IIGameModeServices() = default;
    // The players of the current map information, in list order; false without game parameters.
    virtual bool GetPlayers(std::vector<TGameModePlayer>& players) = 0;
    // The session's host player.
    virtual int32_t GetHostPlayerID() = 0;
    // The camp's own marker unit; nil when it has none.
    virtual TunitBalise* GetCampMarkerUnit(TCamp* camp) = 0;
    // The map the game plays ("MapAJouer"); empty without a game.
    virtual std::string GetMapAJouer() = 0;
    // The session's broadcast of an effect given as QDL text to every player.
    virtual void SendEffetQDLToAll(const std::string& qdlText) = 0;
};

// The QDL names of the three champion unit types of the duel mode.
inline constexpr const char* kChampionTypeNames[3] = {"TypeWarrior/ChampionVargant", "TypeWarrior/ChampionKardun",
                                                      "TypeWarrior/ChampionXalvor"};

struct TGameModeResult {
    bool Over = false;
    bool HasLeader = false;
    std::string LeaderName;  // empty without a leader
};

// The frag mode: the leader by frags (fewer deaths breaking ties), over when a player reaches
// the frag limit or the host's clock the time limit.
TGameModeResult CheckFinDePartieSkullRing(int32_t fragLimit, int32_t timeLimitSeconds);
// The score display's boxes: "FRAG = n DEATH = m" for each player whose camp has its marker,
// then, once the frag mode's match is over, the winner's.
std::vector<std::string> FragScoreTexts(int32_t fragLimit, int32_t timeLimitSeconds);
// The duel mode: the last camp with a champion wins at once; else the best score.
TGameModeResult CheckFinDePartieDuel(int32_t scoreLimit, int32_t timeLimitSeconds);
// A live unit of the camp whose type is one of the three champion types.
bool CampHasChampion(const TCamp* camp);

// The broadcast's QDL text for a formatted message.
std::string MessageToAllQDLText(const std::string& formatted);

// The names of the per-player figures ("DefaultConst/ObjectString…"); nil before they load.
const TXALBString* FigureName(const char* suffix);

// Registers the eleven functions, in their order.
void RegisterGameModeScriptFonctions();
