/*
 * Answers the synchronisation messages of a network session: players coming and going, starting
 * points, camps, game states and the replay of a map. Bind hooks the handlers to FSynchro, and
 * they work on the shared parameters and send their answers back through FSynchro. A joiner is
 * served in order: PlayerCreated notes the host's last sent message, AskCamp gets it a camp, and
 * AskGameState sends a snapshot once that camp is known. Received snapshot records wait here until
 * TakeReceivedRecords hands them over. A replay runs through a task that waits for the host's
 * messages to be executed.
 */
#include "session/params/SessionContentManager.h"

#include "session/SessionContext.h"
#include "session/net/GameNetApplicationManager.h"
#include "session/net/GameNetMessageTask.h"
#include "session/net/QDLDatabaseCodec.h"
#include "session/params/GameParamSynchro.h"
#include "session/params/ParamJeu.h"
#include "world/units/Camp.h"

XAL_IMPLEMENT_CLASS(TSessionContentManager)
XAL_MARK_INTERNAL(TSessionContentManager)
XAL_IMPLEMENT_CLASS(TTaskReplaySameCarteRun)
XAL_MARK_INTERNAL(TTaskReplaySameCarteRun)

void TSessionContentManager::ReleaseResources() {
    // Records nobody collected with TakeReceivedRecords still belong to this object.
    for (TSuperXalObject* r : FReceivedRecords) FreeDecodedObject(r);
    FReceivedRecords.clear();
    inherited::ReleaseResources();
}

// The manager decides when there is one, even if it has no local player yet; the parameters'
// callback serves only without a manager. 0 means no known local player.
uint32_t TSessionContentManager::LocalId() const {
    if (FManager) {
        TPlayer* p = FManager->GetLocalPlayer();
        return p ? p->PlayerId : 0;
    }
    return FParams && FParams->LocalPlayerId ? FParams->LocalPlayerId() : 0;
}

TPlayerInfo* TSessionContentManager::LocalInfo() const { return FParams ? FParams->GetLocalInfo() : LocalPlayerInfo(); }

bool TSessionContentManager::IsHost() const { return FManager && FManager->IsHost(); }

// A LocalPlayerId already set is kept. The callbacks hold plain pointers to the manager and to
// this object, so both must live as long as the callbacks can be called.
void TSessionContentManager::Bind() {
    // The parameters know the local player by the session's id.
    if (FParams && !FParams->LocalPlayerId && FManager)
        FParams->LocalPlayerId = [m = FManager] {
            TPlayer* p = m->GetLocalPlayer();
            return p ? p->PlayerId : 0u;
        };
    if (!FSynchro) return;
    auto bind = [this](void (TSessionContentManager::*h)(TSuperXalObject*)) {
        return [this, h](TSuperXalObject* o) { (this->*h)(o); };
    };
    FSynchro->OnPlayerCreated = bind(&TSessionContentManager::PlayerCreated);
    FSynchro->OnPlayerInfoChanged = bind(&TSessionContentManager::PlayerInfoChanged);
    FSynchro->OnSetNomStartingPoint = bind(&TSessionContentManager::SetNomStartingPoint);
    FSynchro->OnAskStartingPoint = bind(&TSessionContentManager::AskStartingPoint);
    FSynchro->OnAskGameState = bind(&TSessionContentManager::AskGameState);
    FSynchro->OnGameState = bind(&TSessionContentManager::GameState);
    FSynchro->OnAskCamp = bind(&TSessionContentManager::AskCamp);
    FSynchro->OnNewCamp = bind(&TSessionContentManager::NewCamp);
    FSynchro->OnPlayerDestroyed = bind(&TSessionContentManager::PlayerDestroyed);
    FSynchro->OnReplaySameCarteCleanUp = bind(&TSessionContentManager::ReplaySameCarteCleanUp);
    FSynchro->OnReplaySameCarteRun = bind(&TSessionContentManager::ReplaySameCarteRun);
}

void TSessionContentManager::PlayerCreated(TSuperXalObject* o) {
    auto* p = dynamic_cast<TPlayer*>(o);
    if (!p) return;
    if (FParams) FParams->AddPlayer(p->PlayerId, p->Name);
    // Only the host notes this, and not for itself: SendGameStateTo later passes the index along
    // with the joiner's snapshot. A repeated creation keeps the first index, since emplace does
    // not overwrite.
    if (TGameNetMessageTask* task = SessionContext().MessageTask; task && IsHost() && p->PlayerId != LocalId())
        FSentWhenJoined.emplace(p->PlayerId, task->GetLastSentIndex());
}

void TSessionContentManager::PlayerInfoChanged(TSuperXalObject* o) {
    if (auto* p = dynamic_cast<TPlayer*>(o); p && FParams) FParams->RenamePlayer(p->PlayerId, p->Name);
}

void TSessionContentManager::PlayerDestroyed(TSuperXalObject* o) {
    auto* p = dynamic_cast<TPlayer*>(o);
    if (!p) return;
    // A player who left must neither count as caught up nor get a held game state.
    FCaughtUp.erase(p->PlayerId);
    FGameStatesHeld.erase(p->PlayerId);
    if (FParams) FParams->RemovePlayer(p->PlayerId);
}

// Only the host draws, so a single machine decides which points are taken. When no point is free
// the answer still goes out, with an empty name.
void TSessionContentManager::AskStartingPoint(TSuperXalObject* o) {
    auto* m = dynamic_cast<TAskStartingPointMessage*>(o);
    if (!m || !FParams || !FSynchro || !IsHost()) return;
    TCarteInfo* carte = FParams->GetCurrentCarte();
    if (!carte) return;
    const uint32_t asker = uint32_t(m->PlayerId);
    const std::string point = FParams->TakeRandomStartingPoint();
    if (TPlayerInfo* info = carte->FindPlayer(asker)) info->NomStartingPointDev = point;
    FSynchro->SendSetNomStartingPoint(carte->NomCarteDev, asker, point);
}

void TSessionContentManager::SetNomStartingPoint(TSuperXalObject* o) {
    auto* m = dynamic_cast<TSetNomStartingPointMessage*>(o);
    // Sent to everybody: only its addressee takes the point.
    if (!m || m->PlayerId != int64_t(LocalId())) return;
    if (TPlayerInfo* local = LocalInfo()) local->NomStartingPointDev = m->NomStartingPointDev;
}

void TSessionContentManager::AskGameState(TSuperXalObject* o) {
    auto* m = dynamic_cast<TAskGameStateMessage*>(o);
    // The range is checked before the id is narrowed: 4294967296 would otherwise become player 0.
    if (!m || !FSynchro || !IsHost() || m->PlayerId < 0 || m->PlayerId > int64_t(UINT32_MAX)) return;
    // A joiner gets its camp first: the game state of a player without one is not made.
    TCarteInfo* map = FParams ? FParams->GetCurrentCarte() : nullptr;
    TPlayerInfo* asker = map ? map->FindPlayer(uint32_t(m->PlayerId)) : nullptr;
    if (FParams && (!asker || !asker->Camp)) {
        RefusePeer(uint32_t(m->PlayerId), "a game state asked before its camp");
        return;
    }
    // With no GameStateReady set, the state counts as ready. Held askers are kept in a set, so
    // asking twice brings one answer from AnswerHeldGameStates.
    if (GameStateReady && !GameStateReady()) {
        FGameStatesHeld.insert(uint32_t(m->PlayerId));
        return;
    }
    SendGameStateTo(uint32_t(m->PlayerId));
}

void TSessionContentManager::AnswerHeldGameStates() {
    if (!FSynchro || !IsHost()) return;
    // The waiting list is emptied before anything is sent, so each held request is answered once.
    const std::set<uint32_t> held = std::move(FGameStatesHeld);
    FGameStatesHeld.clear();
    // A joiner who left meanwhile is answered no more.
    for (uint32_t asker : held)
        if (!FManager || FManager->FindPlayer(asker)) SendGameStateTo(asker);
}

void TSessionContentManager::SendGameStateTo(uint32_t asker) {
    const std::vector<TSuperXalObject*> records = SnapshotRecords ? SnapshotRecords() : std::vector<TSuperXalObject*>{};
    const auto joined = FSentWhenJoined.find(asker);
    // -1 stands for a player whose joining index was not noted.
    FSynchro->SendGameState(records, asker, joined == FSentWhenJoined.end() ? -1 : joined->second);
    ++FGameStatesSent;
    FCaughtUp.insert(asker);
}

// Counts the players sent a game state who are still in the session, without the local one. With
// 1, 2 and 3 caught up, 1 local and 3 gone, the result is 1.
int32_t TSessionContentManager::GetJoinersCaughtUp() const {
    int32_t n = 0;
    for (uint32_t id : FCaughtUp)
        if (id != LocalId() && (!FManager || FManager->FindPlayer(id))) ++n;
    return n;
}

void TSessionContentManager::GameState(TSuperXalObject* o) {
    auto* m = dynamic_cast<TGameStateMessage*>(o);
    if (!m) return;
    // Each known player's last executed message is brought to the index in the snapshot; entries
    // with an id or index out of range are skipped.
    if (FManager && m->CurrentMessageIndexList)
        for (int i = 0; i < m->CurrentMessageIndexList->GetCount(); ++i) {
            auto* index = dynamic_cast<TCurrentMessageIndex*>(m->CurrentMessageIndexList->GetItem(i));
            if (!index || index->PlayerID < 0 || index->PlayerID > int64_t(UINT32_MAX) || index->CurrentIndex < 0)
                continue;
            if (TPlayer* p = FManager->FindPlayer(uint32_t(index->PlayerID)))
                p->LastExecutedMessage = uint32_t(index->CurrentIndex);
        }
    // A newer game state replaces the uncollected one. The message's list is then emptied so that
    // the records have a single owner.
    for (TSuperXalObject* r : FReceivedRecords) FreeDecodedObject(r);
    FReceivedRecords = std::move(m->Records);
    m->Records.clear();
    if (TPlayerInfo* local = LocalInfo()) local->GameStateReceived = true;
}

// Copies the name, team, nationality and delays, not the units. The caller frees the clone.
TCamp* TSessionContentManager::CloneCamp(TCamp* camp) const {
    auto* c = TCamp::CreateNamed<TCamp>(camp->Nom, 0);
    c->SetTeamNumber(camp->GetTeamNumber());
    c->SetNationalite(camp->GetNationalite());
    c->DelaiEnnemyQuadTree = camp->DelaiEnnemyQuadTree;
    c->DelaiEnnemyZoneQuadTree = camp->DelaiEnnemyZoneQuadTree;
    c->DelaiVisionQuadTree = camp->DelaiVisionQuadTree;
    c->DelaiAlarmQuadTree = camp->DelaiAlarmQuadTree;
    c->DelaiCombatQuadTree = camp->DelaiCombatQuadTree;
    return c;
}

void TSessionContentManager::AskCamp(TSuperXalObject* o) {
    auto* m = dynamic_cast<TAskCampMessage*>(o);
    if (!m || !FSynchro) return;
    const uint32_t asker = uint32_t(m->PlayerId);
    const uint32_t local = LocalId();
    // Every machine that has a camp sends the asker a copy of it, and the host also creates the
    // asker's own. If player 3 asks host 1, it gets the camp of 1 and then a new "Camp3".
    if (asker != local) {
        TPlayerInfo* info = LocalInfo();
        if (info && info->Camp) {
            TCamp* clone = CloneCamp(info->Camp);
            FSynchro->SendNewCamp(clone, local, int32_t(asker));
            XalFree(clone);
        }
    }
    if (IsHost()) CreateCampForPlayer(asker, m->TeamNumber);
}

// The new camp goes to its owner alone and is freed here. The host does not record it at this
// point: it learns of it when the owner's NewCamp announces it to everybody.
void TSessionContentManager::CreateCampForPlayer(uint32_t id, int32_t team) {
    if (!FSynchro) return;
    TColorManager* colors = GetColorManager();
    auto* camp = TCamp::CreateNamed<TCamp>("Camp" + std::to_string(id), colors ? colors->TakeRandomColor() : 0);
    camp->SetTeamNumber(team);
    camp->DelaiEnnemyQuadTree = 5;
    camp->DelaiEnnemyZoneQuadTree = 20;
    camp->DelaiVisionQuadTree = 5;
    camp->DelaiAlarmQuadTree = 20;
    camp->DelaiCombatQuadTree = 10;
    FSynchro->SendNewCamp(camp, id, int32_t(id));
    XalFree(camp);
}

void TSessionContentManager::NewCamp(TSuperXalObject* o) {
    auto* m = dynamic_cast<TNewCampMessage*>(o);
    if (!m || !m->NewCamp || !FParams || m->OwnerId < 0 || m->OwnerId > int64_t(UINT32_MAX)) return;
    const uint32_t owner = uint32_t(m->OwnerId);
    TPlayerInfo* local = LocalInfo();
    // Read before SetPlayerCamp, so that the test below sees the state from before this message.
    const bool hadOwnCamp = local && local->CampUpdated;
    TCamp* camp = m->NewCamp;
    // SetPlayerCamp takes the camp over, so the message must let go of it. The returned pointer
    // replaces ours because a second camp for the same player is dropped in favour of the first.
    m->NewCamp = nullptr;
    camp = FParams->SetPlayerCamp(owner, camp);
    // A player that receives his own camp tells everybody, once: a joiner's comes from the host;
    // the host's may come after a joiner asked for the camps (its session is open from the moment
    // the player creates it), and that joiner waits for every player's.
    if (camp && owner == LocalId() && !hadOwnCamp && FSynchro) {
        TCamp* clone = CloneCamp(camp);
        FSynchro->SendNewCamp(clone, owner, -1);
        XalFree(clone);
    }
}

void TSessionContentManager::ReplaySameCarteCleanUp(TSuperXalObject*) {
    if (ShutdownMapObjects) ShutdownMapObjects();
}

void TSessionContentManager::ReplaySameCarteRun(TSuperXalObject* o) {
    if (auto* m = dynamic_cast<TReplaySameCarteRunMessage*>(o))
        StartReplayTask(uint32_t(m->PlayerId), m->HostCurrentMessageIndex);
}

void TSessionContentManager::StartReplayTask(uint32_t hostId, int32_t index) {
    auto* task = XalNew<TTaskReplaySameCarteRun>(ReplayLayer, FManager, hostId, index, RunMapObjects);
    task->ScheduleNext();
}

std::vector<TSuperXalObject*> TSessionContentManager::TakeReceivedRecords() {
    std::vector<TSuperXalObject*> out;
    // The swap leaves the member empty: the caller now owns the records, and a second call returns
    // none.
    out.swap(FReceivedRecords);
    return out;
}

// Waits until the host's messages up to FIndex have been executed here: with FIndex 42, a last
// executed 41 rechecks later and 42 runs. A host that has left ends the wait at once.
void TTaskReplaySameCarteRun::Execute() {
    TPlayer* host = FManager ? FManager->FindPlayer(FHostId) : nullptr;
    // Both sides are widened to 64 bits so that a negative index compares as negative and does not
    // wait; as unsigned, -1 would be 4294967295.
    if (host && int64_t(host->LastExecutedMessage) < int64_t(FIndex)) {
        ScheduleIn(kRecheckTurns);
        return;
    }
    // The callback is moved to a local first, so nothing after Kill reads a member of the task.
    std::function<void()> run = std::move(FRun);
    Kill();
    if (run) run();
}
