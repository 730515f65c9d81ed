#include "game/match/GameModeServices.h"

#include <cstdio>

#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "game/match/MatchFolders.h"
#include "session/net/SessionEffects.h"
#include "units/camps/Camp2.h"
#include "world/WorldContext.h"
#include "world/units/Camp.h"

bool TGameModeServices::GetPlayers(std::vector<TGameModePlayer>& players) {
    players.clear();
    if (PlayersSource) return PlayersSource(players);
    // A solo match before the match object: one player per fighting camp of the world (the
    // neutral camp plays for nobody).
    TNewList* camps = WorldContext().CampList;
    for (int32_t i = 0; camps && i < camps->GetCount(); ++i)
        if (auto* camp = dynamic_cast<TCamp*>(static_cast<TSuperXalObject*>(camps->GetItem(i))))
            if (!dynamic_cast<TCampNeutre*>(camp)) players.push_back({camp->GetNumero() + 1, camp->Nom, camp});
    return true;
}

int32_t TGameModeServices::GetHostPlayerID() {
    // A network game's host is the session's.
    if (SessionIsNetworkGame()) return SessionHostPlayerId();
    // The local machine hosts a solo match: its first player.
    return GetPlayers(FHostPlayers) && !FHostPlayers.empty() ? FHostPlayers.front().PlayerID : 0;
}

TunitBalise* TGameModeServices::GetCampMarkerUnit(TCamp* camp) {
    TCamp2* link = Camp2Of(camp);
    return link ? link->GetUnitBaliseCamp() : nullptr;
}

std::string TGameModeServices::GetMapAJouer() { return MapToPlay(); }

void TGameModeServices::SendEffetQDLToAll(const std::string& qdlText) {
    const std::string caption = MessageCaptionOf(qdlText);
    // The screen text shows the last few; older ones are only in the log.
    if (Messages.size() >= kKeptMessages) Messages.erase(Messages.begin());
    Messages.push_back(caption);
    SendDebugMessage("Message to all : " + caption);
    std::printf("%s\n", caption.c_str());
    std::fflush(stdout);
}

std::string MessageCaptionOf(const std::string& qdlText) {
    static constexpr std::string_view kKey = "CAPTION = '";
    const size_t at = qdlText.find(kKey);
    if (at == std::string::npos) return qdlText;
    std::string caption;
    for (size_t i = at + kKey.size(); i < qdlText.size(); ++i) {
        if (qdlText[i] != '\'') {
            caption += qdlText[i];
            continue;
        }
        if (i + 1 < qdlText.size() && qdlText[i + 1] == '\'') {
            caption += '\'';
            ++i;
            continue;
        }
        break;
    }
    return caption;
}
