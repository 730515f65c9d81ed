/*
 * Carries transport events from the network worker to the game's own turn. QueuePeerMessage stores
 * them under a lock, with a cap on waiting messages per sender; Execute then drains them through
 * ProcessMessages, and DispatchPeerMessage gives each to the peer object first and to the
 * registered applications after it. The peer's handling reports what changed, and the session and
 * player name lists are rebuilt from that before the applications look. Server and client face are
 * the same peer object, so the general queries work in either role.
 */
#include "session/net/GameNetApplicationManager.h"

#include <algorithm>

#include "effects/EffectsContext.h"
#include "platform/net/RefusalLog.h"
#include "foundation/object/XalException.h"
#include "session/SessionContext.h"
#include "session/net/DPControlMessages.h"
#include "session/net/GameNetApplication.h"
#include "session/net/GameNetApplicationWithEncoding.h"
#include "session/net/GameNetMessageTask.h"

XAL_IMPLEMENT_CLASS(TSessionInfo)
XAL_MARK_INTERNAL(TSessionInfo)
XAL_IMPLEMENT_CLASS(TGameNetApplicationManager)
XAL_MARK_INTERNAL(TGameNetApplicationManager)

void TGameNetApplicationManager::AfterConstruction() {
    // Parsed before anything is created or published: a malformed GUID throws while the session
    // context still knows nothing of this manager.
    TNetGuid guid{};
    if (!ParseNetGuid(FGuidText, guid))
        throw EXalReadError("network application GUID \"" + FGuidText + "\" is not a GUID");
    inherited::AfterConstruction();
    SessionContext().Manager = this;
    // The queue must exist before the peer gets its handler, because QueuePeerMessage discards
    // events when there is none.
    FQueue = XalNew<TXalDirectPlayMsgList>(kQueueCapacity);
    FPeer = XalNew<TDPPeer>(guid);
    FPeer->SetMessageHandler([this](const TNetMessage& m) { return QueuePeerMessage(m); });
    FServerFace = FPeer;
    FClientFace = FPeer;
}

void TGameNetApplicationManager::OnKill() {
    // What the match said last goes before the session closes; the worker stops before the queue
    // it fills goes.
    if (TGameNetMessageTask* t = SessionContext().MessageTask; t && IsStarted()) t->SendPending();
    if (FPeer) FPeer->Stop();
    inherited::OnKill();
}

void TGameNetApplicationManager::ReleaseResources() {
    // Cleared only if it still points here, so a manager that has since taken the place is not
    // unhooked.
    if (SessionContext().Manager == this) SessionContext().Manager = nullptr;
    // Applications can outlive the manager. With their pointer nulled, their own release no longer
    // calls UnregisterApplication on a freed object.
    for (TGameNetApplication* a : FApplications) a->ForgetManager();
    FApplications.clear();
    // Both faces are borrowed pointers to FPeer, so they are nulled before it is freed.
    FServerFace = nullptr;
    FClientFace = nullptr;
    XalFreeAndNil(FPeer);
    FreeSessionInfos();
    FPlayerNames.clear();
    XalFreeAndNil(FQueue);
    inherited::ReleaseResources();
}

void TGameNetApplicationManager::Execute() {
    ProcessMessages();
    FlushNetworkRefusals();
    // Each run books the next one; without this line the queue would be drained once and then just
    // fill up.
    ScheduleIn(kTurnsBetweenDrains);
}

void FlushNetworkRefusals() {
    SessionContext().Refusals.Flush();
    EffectsContext().ReceivedRefusals.Flush();
}

IIDPCommon* TGameNetApplicationManager::ActiveFace() {
    // Null before AfterConstruction and after release, which is why the queries built on this test
    // the result.
    if (!FServerFace) return nullptr;
    if (FServerFace->IsHost()) return FServerFace;
    return FClientFace;
}

bool TGameNetApplicationManager::IsHost() { return FServerFace && FServerFace->IsHost(); }

bool TGameNetApplicationManager::IsStarted() {
    IIDPCommon* f = ActiveFace();
    return f && f->IsStarted();
}

TPlayer* TGameNetApplicationManager::GetLocalPlayer() {
    IIDPCommon* f = ActiveFace();
    return f ? f->GetLocalPlayer() : nullptr;
}

TPlayer* TGameNetApplicationManager::GetHostPlayer() {
    IIDPCommon* f = ActiveFace();
    return f ? f->FindPlayer(f->GetHostPlayerId()) : nullptr;
}

TPlayer* TGameNetApplicationManager::FindPlayer(uint32_t id) {
    IIDPCommon* f = ActiveFace();
    return f ? f->FindPlayer(id) : nullptr;
}

TPlayers* TGameNetApplicationManager::GetPlayers() {
    IIDPCommon* f = ActiveFace();
    return f ? f->GetPlayers() : nullptr;
}

uint32_t TGameNetApplicationManager::Stop() {
    IIDPCommon* f = ActiveFace();
    return f ? f->Stop() : kDPRefused;
}

void TGameNetApplicationManager::RegisterApplication(TGameNetApplication* application) {
    // Null and repeated registrations are ignored, so an application stands in the list once and
    // gets each event once.
    if (application && std::find(FApplications.begin(), FApplications.end(), application) == FApplications.end())
        FApplications.push_back(application);
}

void TGameNetApplicationManager::UnregisterApplication(TGameNetApplication* application) {
    FApplications.erase(std::remove(FApplications.begin(), FApplications.end(), application), FApplications.end());
}

int TGameNetApplicationManager::QueuedCount() {
    std::lock_guard<std::mutex> l(FQueueLock);
    return FQueue ? FQueue->GetCount() : 0;
}

int TGameNetApplicationManager::QueueCapacity() {
    std::lock_guard<std::mutex> l(FQueueLock);
    return FQueue ? FQueue->GetCapacity() : 0;
}

uint32_t TGameNetApplicationManager::QueuePeerMessage(const TNetMessage& message) {
    const bool receive = message.Type == TNetMessageType::Receive;
    bool drop = false;
    {
        std::lock_guard<std::mutex> l(FQueueLock);
        // Answering kNetOk rather than kNetPending leaves the buffer with the transport, since
        // nobody here would return it later.
        if (!FQueue) return kNetOk;
        if (receive) {
            int& queued = FQueuedPerPeer[message.PlayerId];
            // The count rises only for messages stored, so the first one to arrive with
            // kMaxQueuedPerPeer already waiting triggers the drop. From then on the sender stays
            // in FDroppedPeers and its messages are discarded, even after the backlog has drained,
            // until its DestroyPlayer event is taken from the queue.
            if (queued >= kMaxQueuedPerPeer || FDroppedPeers.count(message.PlayerId)) {
                // Not queued: the buffer goes back at once.
                drop = FDroppedPeers.insert(message.PlayerId).second;
                if (!drop) return kNetOk;
            } else {
                ++queued;
            }
        }
        // Events other than Receive skip the cap, so a flooding player's DestroyPlayer still gets
        // into the queue and clears its mark.
        if (!drop) {
            TXalDirectPlayMsgRecord r;
            r.Type = message.Type;
            r.Message = message;
            // New records enter at index 0 and ProcessMessages takes the last one, which gives
            // arrival order: A, B, C are stored as C, B, A, and A leaves first.
            FQueue->Insert(0, std::move(r));
        }
    }
    if (drop) {
        // Outside the queue's lock: the transport logs the refusal and tells the peer.
        TNetPeerSession* net = FPeer ? FPeer->GetNetSession() : nullptr;
        if (net)
            net->DropPlayer(message.PlayerId, kNetErrTooManyMessages,
                            "more than " + std::to_string(kMaxQueuedPerPeer) + " messages waiting to be handled");
        return kNetOk;
    }
    // The receive buffer stays with us until ProcessMessages gives it back.
    return receive ? kNetPending : kNetOk;
}

void TGameNetApplicationManager::ProcessMessages() {
    int n = 0;
    {
        std::lock_guard<std::mutex> l(FQueueLock);
        if (!FQueue) return;
        // The count is taken once, so events that arrive during handling wait for the next turn
        // and a busy network cannot hold the game in this loop.
        n = FQueue->GetCount();
    }
    for (int i = 0; i < n; ++i) {
        TXalDirectPlayMsgRecord r;
        {
            // The lock covers only the removal. Dispatch runs without it, so the worker can go on
            // queueing and a handler may call QueuedCount without deadlock.
            std::lock_guard<std::mutex> l(FQueueLock);
            if (!FQueue || FQueue->GetCount() == 0) return;
            const int last = FQueue->GetCount() - 1;
            r = std::move(FQueue->Item(last));
            FQueue->Delete(last);
            if (r.Type == TNetMessageType::Receive) {
                auto it = FQueuedPerPeer.find(r.Message.PlayerId);
                // The count covers waiting messages only, so it drops before dispatch; at zero the
                // entry goes, and the map holds no idle senders.
                if (it != FQueuedPerPeer.end() && --it->second <= 0) FQueuedPerPeer.erase(it);
            } else if (r.Type == TNetMessageType::DestroyPlayer) {
                FDroppedPeers.erase(r.Message.PlayerId);
            }
        }
        DispatchPeerMessage(r.Type, r.Message);
        // Only Receive was answered with kNetPending, so only its buffer is owed back, and not
        // before the handlers have finished with the message.
        if (r.Type == TNetMessageType::Receive) {
            IIDPCommon* f = ActiveFace();
            if (f) f->ReturnBuffer(r.Message.Handle);
        }
    }
}

std::string DepartureLine(TNetMessageType type, const TNetMessage& message, const std::string& name) {
    // For a player, any result but kNetOk reads as lost: player 7 named Red with kNetOk gives
    // "player 7 (Red) left the session". The name is unused for the session's end.
    if (type == TNetMessageType::DestroyPlayer)
        return "Network play : player " + std::to_string(message.PlayerId) + " (" + name + ") " +
               (message.Result == kNetOk ? std::string("left the session") : std::string("is lost: it stopped answering"));
    switch (message.Result) {
    case kNetErrHostTerminated: return "Network play : the host closed the session";
    case kNetErrTimedOut: return "Network play : the host is lost: it stopped answering";
    default: return std::string("Network play : the host dropped this machine (") + NetResultName(message.Result) + ")";
    }
}

uint32_t TGameNetApplicationManager::DispatchPeerMessage(TNetMessageType type, const TNetMessage& message) {
    if (!FPeer) return 0;
    // A player that goes, or the session's end, is told and handed to the game (the host plays on
    // without the player, a joiner without its host goes back to the menus); not this machine's
    // own leaving, nor a player it never knew.
    std::string departure;
    // The line is composed before HandleMessage runs, while the player can still be looked up and
    // the connection state is still the old one.
    if (type == TNetMessageType::DestroyPlayer) {
        TPlayer* p = FPeer->FindPlayer(message.PlayerId);
        TPlayer* local = FPeer->GetLocalPlayer();
        if (p && p != local && FPeer->IsStarted()) departure = DepartureLine(type, message, p->Name);
    } else if (type == TNetMessageType::TerminateSession && FPeer->IsStarted() && FPeer->IsConnected()) {
        departure = DepartureLine(type, message, std::string());
    }
    uint8_t changes = 0;
    uint32_t result = FPeer->HandleMessage(type, changes, message);
    if (!departure.empty()) {
        platform::NetworkLogLine(departure);
        // The second argument says the whole session ended, the third that the end was not
        // orderly: a normal leave or the host closing gives false, a timeout true.
        if (const auto& gone = SessionImports().PeerGone)
            gone(departure, type == TNetMessageType::TerminateSession,
                 message.Result != kNetOk && message.Result != kNetErrHostTerminated);
    }
    // Rebuilt ahead of the application loop, so handlers that read these lists see the state after
    // this event.
    if (changes & kDPChangeSessions) RebuildPeerSessions();
    if (changes & kDPChangePlayers) RebuildPeerPlayerNames();
    // A copy: a handler may register or leave.
    const std::vector<TGameNetApplication*> apps = FApplications;
    // Only a Receive with data can be refused as unknown. One of 1 to 3 bytes keeps id 0 and is
    // refused unless a handler answers nonzero.
    bool taken = type != TNetMessageType::Receive || message.Data.empty();
    int32_t id = 0;
    if (!taken && message.Data.size() >= 4)
        id = int32_t(uint32_t(message.Data[0]) | uint32_t(message.Data[1]) << 8 | uint32_t(message.Data[2]) << 16 |
                     uint32_t(message.Data[3]) << 24);
    // The transport's own messages and the chat's text, which nobody shows.
    if (!taken) taken = (id >= kDPPlayerJoined && id <= kDPNameChanged) || id == kNetMessageChat;
    for (TGameNetApplication* a : apps) {
        // The copy may hold an application that an earlier handler removed and perhaps freed; the
        // live list is checked before the pointer is used.
        if (std::find(FApplications.begin(), FApplications.end(), a) == FApplications.end()) continue;
        const uint32_t r = a->HandlePeerMessage(type, changes, message);
        // The first nonzero answer is kept, the peer's own before any application's, yet the
        // remaining applications still get the message.
        if (result == 0 && r != 0) result = r;
        // The id != 0 test matters because GetMessageId defaults to 0; otherwise a message without
        // an id would match every application that has none.
        taken = taken || r != 0 || (id != 0 && a->GetMessageId() == id);
    }
    if (!taken) RefusePeer(message.PlayerId, "a message of unknown id", std::to_string(id));
    if (type == TNetMessageType::DestroyPlayer) {
        // What it had refused and not told yet is told now, and forgotten.
        const std::string peer = "player " + std::to_string(message.PlayerId);
        // Done after the loop, so whatever the handlers recorded under this key during the same
        // event is covered too.
        SessionContext().Refusals.ForgetPeer(peer);
        EffectsContext().ReceivedRefusals.ForgetPeer(peer);
    }
    return result;
}

void TGameNetApplicationManager::FreeSessionInfos() {
    for (TSessionInfo* s : FSessionInfos) XalFree(s);
    FSessionInfos.clear();
}

void TGameNetApplicationManager::RebuildPeerSessions() {
    // The old TSessionInfo objects are freed here, so a pointer to one must not be kept across a
    // session change.
    FreeSessionInfos();
    TSessions* sessions = FPeer->GetSessions();
    for (int i = 0; i < sessions->GetCount(); ++i) {
        TSession* s = sessions->Session(i);
        TSessionInfo* info = XalNew<TSessionInfo>();
        info->SessionName = s->SessionName;
        // Borrowed from the peer's list, not owned: FreeSessionInfos frees the info and leaves the
        // session alone.
        info->Session = s;
        info->HostName = s->SenderHost.substr(0, 256);
        FSessionInfos.push_back(info);
    }
}

void TGameNetApplicationManager::RebuildPeerPlayerNames() {
    FPlayerNames.clear();
    TPlayers* players = FPeer->GetPlayers();
    // Same order as the peer's list, so index i names player i until the next change.
    for (int i = 0; i < players->GetCount(); ++i) FPlayerNames.push_back(players->Player(i)->Name);
}
