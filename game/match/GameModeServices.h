#pragma once
// What the game-mode rules ask of the game: the players and their camps, the host, the map
// played, and the broadcast of a message to every player. The players come from the match
// object when the game has one (PlayersSource); until then every camp of the world's camp list
// but the neutral one is a player, numbered after its camp. A broadcast message is told in the
// developer log and on the console, and its effect text is loaded and launched on the world's
// floor: its send-to-all effect runs its message here and on the peers of a network game, the
// data's message template putting it on the match's screen.

#include <functional>
#include <string>
#include <vector>

#include "effects/rules/GameModeRules.h"

class TEffetDescriptor;
class TKillableList_OneKillableXalObject;
class TKillableXalObject;
class TMobile;
class TQDLLoadInstance;

class TGameModeServices : public IIGameModeServices {
public:
    // The match object's players, when it gives them (false: no game parameters).
    using TPlayersSource = std::function<bool(std::vector<TGameModePlayer>&)>;
    TPlayersSource PlayersSource;
    // The last broadcast captions, oldest first (what the screen text will show).
    static constexpr size_t kKeptMessages = 32;
    std::vector<std::string> Messages;
    // The lines of the text box shown last (until the interface draws text boxes, they go to the
    // screen text's log).
    std::vector<std::string> TextBoxLines;

    bool GetPlayers(std::vector<TGameModePlayer>& players) override;
    int32_t GetHostPlayerID() override;
    // No camp has its marker unit before the units' subsystem makes them.
    TunitBalise* GetCampMarkerUnit(TCamp* camp) override;
    std::string GetMapAJouer() override;
    void SendEffetQDLToAll(const std::string& qdlText) override;

    // A message to every player runs here: the effect on a marker of its own on the world's
    // floor. Its text lives until the markers of its effects are gone.
    void RunEffetHere(TEffetDescriptor* effet);
    // Releases the loaded message texts whose effects have ended.
    void ReleaseFinishedMessages();
    // The run ends: the markers of the messages still running are killed, so that the collector
    // frees them and ReleaseFinishedMessages then frees their texts.
    void EndRunningMessages();
    size_t RunningMessages() const { return FRunning.size(); }

private:
    // The players GetHostPlayerID reads, kept: the end rule asks every turn.
    std::vector<TGameModePlayer> FHostPlayers;
    struct TRunningMessage {
        TQDLLoadInstance* Instance = nullptr;                       // owned, with what it loaded
        std::vector<TKillableList_OneKillableXalObject*> Markers;  // owned; each forgets its dead marker
    };
    std::vector<TRunningMessage> FRunning;
    static void Watch(TRunningMessage& message, TKillableXalObject* marker);
};

// Every player runs a message sent to all: this machine at once, the peers of a network game
// through the session.
void SendEffetToAllPlayers(TEffetDescriptor* effet);

// The caption of a message effect's QDL text (its quotes undoubled); the whole text when it
// has none.
std::string MessageCaptionOf(const std::string& qdlText);
