#pragma once
// What the game-mode rules ask of the game: the players and their camps, the host, the map
// played, and the broadcast of a message to every player. The players come from the match
// object when the game has one (PlayersSource); until then every camp of the world's camp list
// but the neutral one is a player, numbered after its camp. Until the interface and the sessions exist, a broadcast
// message is told in the developer log and on the console.

#include <functional>
#include <string>
#include <vector>

#include "effects/rules/GameModeRules.h"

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

private:
    // The players GetHostPlayerID reads, kept: the end rule asks every turn.
    std::vector<TGameModePlayer> FHostPlayers;
};

// The caption of a message effect's QDL text (its quotes undoubled); the whole text when it
// has none.
std::string MessageCaptionOf(const std::string& qdlText);
