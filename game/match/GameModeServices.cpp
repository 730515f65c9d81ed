#include "game/match/GameModeServices.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "effects/EffectsContext.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalList.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/WideStringList.h"
#include "game/match/MatchFolders.h"
#include "game/startup/LibraryImports.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLLoadInstance.h"
#include "session/net/SessionEffects.h"
#include "ui/text/GraphicCaracTextBox.h"
#include "units/camps/Camp2.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/mobiles/Mobile.h"
#include "world/units/Camp.h"
#include "world/units/UnitBaliseMinimal.h"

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
    std::vector<TGameModePlayer> players;
    // The local machine hosts a solo match: its first player.
    return GetPlayers(players) && !players.empty() ? players.front().PlayerID : 0;
}

TunitBalise* TGameModeServices::GetCampMarkerUnit(TCamp* camp) {
    TCamp2* link = Camp2Of(camp);
    return link ? link->GetUnitBaliseCamp() : nullptr;
}

std::string TGameModeServices::GetMapAJouer() { return MapToPlay(); }

void TGameModeServices::SendEffetQDLToAll(const std::string& qdlText) {
    const std::string caption = MessageCaptionOf(qdlText);
    // The last few are kept for the tests and tools; older ones are only in the log.
    if (Messages.size() >= kKeptMessages) Messages.erase(Messages.begin());
    Messages.push_back(caption);
    SendDebugMessage("Message to all : " + caption);
    std::printf("%s\n", caption.c_str());
    std::fflush(stdout);

    ReleaseFinishedMessages();
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = EffectsContext().LauncherToutEnUn;
    if (!loader || !launcher) return;
    TQDLLoadInstance* instance = nullptr;
    try {
        instance = loader->LoadText(qdlText);
    } catch (const std::exception& e) {
        SendDebugMessage(std::string("Message to all : its effect did not load: ") + e.what());
        return;
    }
    if (!instance) return;
    // Filed before the launch: its send-to-all effect may run it here at once.
    FRunning.push_back({instance, {}});
    auto* effet = dynamic_cast<TEffetDescriptor*>(instance->GetFirstObject());
    if (!effet) SendDebugMessage("Message to all : its text holds no effect");
    else if (TKillableXalObject* marker = launcher->LaunchAtPosition(effet, {1, 1, 0}, {1, 0, 0}, nullptr,
                                                                     WorldContext().WorldFloor, nullptr, false))
        Watch(FRunning.back(), marker);
    // What ended at once (or never ran) goes now.
    ReleaseFinishedMessages();
}

void TGameModeServices::Watch(TRunningMessage& message, TKillableXalObject* marker) {
    if (!marker || marker->IsDying() || marker->IsXalDead()) return;
    auto* carrier = XalNew<TKillableList_OneKillableXalObject>();
    carrier->SetObject(marker);
    message.Markers.push_back(carrier);
}

void TGameModeServices::RunEffetHere(TEffetDescriptor* effet) {
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = EffectsContext().LauncherToutEnUn;
    if (!effet || !launcher) return;
    TKillableXalObject* marker =
        launcher->LaunchAtPosition(effet, {1, 1, 0}, {1, 0, 0}, nullptr, WorldContext().WorldFloor, nullptr, false);
    // A message's effect keeps its text alive while it runs; another's belongs to its data.
    for (TRunningMessage& m : FRunning) {
        const std::vector<TSuperXalObject*>& loaded = m.Instance->LoadedObjects;
        if (std::find(loaded.begin(), loaded.end(), effet) == loaded.end()) continue;
        Watch(m, marker);
        return;
    }
}

void TGameModeServices::ReleaseFinishedMessages() {
    size_t kept = 0;
    for (TRunningMessage& m : FRunning) {
        const bool running = std::any_of(m.Markers.begin(), m.Markers.end(),
                                         [](TKillableList_OneKillableXalObject* c) { return c->GetObject(); });
        if (running) {
            FRunning[kept++] = m;
            continue;
        }
        for (TKillableList_OneKillableXalObject* c : m.Markers) XalFree(c);
        ReleaseLoadedText(m.Instance);
        XalFree(m.Instance);
    }
    FRunning.resize(kept);
}

void SendEffetToAllPlayers(TEffetDescriptor* effet) {
    if (!effet) return;
    // Every machine of a network game runs the map's scripts and so shows their messages itself:
    // a copy sent as well would show each twice, and the message facet, which releases what it
    // sends with its unnamed parts, would free parts that the copy shares with the loaded text.
    GameModeServices().RunEffetHere(effet);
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
