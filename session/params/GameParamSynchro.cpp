/*
 * Carries the game-parameter messages between peers and turns the arriving ones into events.
 * Sending builds a message object, passes it to the encoding base class and frees it. Receiving
 * runs from HandlePeerMessage through the base class to OnReceivePayload, which decodes the
 * payload, has AcceptFrom judge the sender, and only then lets DispatchMessage raise the event.
 * The message is freed as soon as its event returns, so a handler that wants to keep part of it
 * must detach that part first.
 */
#include "session/params/GameParamSynchro.h"

#include "foundation/services/CFFlags.h"
#include "qdl/db/QDLDatabase.h"
#include "session/net/DPControlMessages.h"
#include "session/net/GameNetApplicationManager.h"
#include "session/net/NetworkClassAllowList.h"
#include "session/net/QDLDatabaseCodec.h"
#include "world/units/Camp.h"

XAL_IMPLEMENT_CLASS(TGameParamSynchroMessage)
XAL_IMPLEMENT_CLASS(TStartMultiplayerGameMessage)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSetNomCarteMessage)
void TSetNomCarteMessage::BindProperties(TPropertyBinder<TSetNomCarteMessage>& b) {
    b.prop("NomCarteDev", &TSetNomCarteMessage::NomCarteDev);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSetNomObjectifMessage)
void TSetNomObjectifMessage::BindProperties(TPropertyBinder<TSetNomObjectifMessage>& b) {
    b.prop("NomCarteDev", &TSetNomObjectifMessage::NomCarteDev);
    b.prop("NomObjectifDev", &TSetNomObjectifMessage::NomObjectifDev);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSetNomStartingPointMessage)
void TSetNomStartingPointMessage::BindProperties(TPropertyBinder<TSetNomStartingPointMessage>& b) {
    b.prop("NomCarteDev", &TSetNomStartingPointMessage::NomCarteDev);
    b.prop("PlayerId", &TSetNomStartingPointMessage::PlayerId);
    b.prop("NomStartingPointDev", &TSetNomStartingPointMessage::NomStartingPointDev);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSetNomEthnieMessage)
void TSetNomEthnieMessage::BindProperties(TPropertyBinder<TSetNomEthnieMessage>& b) {
    b.prop("NomCarteDev", &TSetNomEthnieMessage::NomCarteDev);
    b.prop("PlayerId", &TSetNomEthnieMessage::PlayerId);
    b.prop("NomStartingPointDev", &TSetNomEthnieMessage::NomStartingPointDev);
    b.prop("NomEthnieDev", &TSetNomEthnieMessage::NomEthnieDev);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAskStartingPointMessage)
void TAskStartingPointMessage::BindProperties(TPropertyBinder<TAskStartingPointMessage>& b) {
    b.prop("PlayerId", &TAskStartingPointMessage::PlayerId);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAskGameStateMessage)
void TAskGameStateMessage::BindProperties(TPropertyBinder<TAskGameStateMessage>& b) {
    b.prop("PlayerId", &TAskGameStateMessage::PlayerId);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCurrentMessageIndex)
void TCurrentMessageIndex::BindProperties(TPropertyBinder<TCurrentMessageIndex>& b) {
    // The key is spelled PlayerID here, while the ask messages bind PlayerId.
    b.prop("PlayerID", &TCurrentMessageIndex::PlayerID);
    b.prop("CurrentIndex", &TCurrentMessageIndex::CurrentIndex);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGameStateMessage)
void TGameStateMessage::BindProperties(TPropertyBinder<TGameStateMessage>& b) {
    // Marked as owning both the list and its items, so releasing a received message also frees the
    // indexes decoded with it.
    b.prop("CurrentMessageIndexList", &TGameStateMessage::CurrentMessageIndexList)
        .owned()
        .items(TXalItemOwnership::Owns);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAskCampMessage)
void TAskCampMessage::BindProperties(TPropertyBinder<TAskCampMessage>& b) {
    b.prop("PlayerId", &TAskCampMessage::PlayerId);
    b.prop("TeamNumber", &TAskCampMessage::TeamNumber);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNewCampMessage)
void TNewCampMessage::BindProperties(TPropertyBinder<TNewCampMessage>& b) {
    b.prop("OwnerId", &TNewCampMessage::OwnerId);
    // Owned, so the camp dies with the message unless NewCamp is set to null first; SendNewCamp
    // does this after sending.
    b.prop("NewCamp", &TNewCampMessage::NewCamp).owned();
}
XAL_IMPLEMENT_CLASS(TReplaySameCarteCleanUpMessage)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TReplaySameCarteRunMessage)
void TReplaySameCarteRunMessage::BindProperties(TPropertyBinder<TReplaySameCarteRunMessage>& b) {
    b.prop("PlayerId", &TReplaySameCarteRunMessage::PlayerId);
    b.prop("HostCurrentMessageIndex", &TReplaySameCarteRunMessage::HostCurrentMessageIndex);
}
XAL_IMPLEMENT_CLASS(TGameParamSynchro)
XAL_MARK_INTERNAL(TGameParamSynchro)

const std::vector<TXalClassRef>& GameParamSynchroMessageClasses() {
    // Built on the first call and shared afterwards. TCurrentMessageIndex is no message itself,
    // but it travels inside a game state and so has to be listed too.
    static const std::vector<TXalClassRef> list = {
        TGameParamSynchroMessage::StaticClass(),     TStartMultiplayerGameMessage::StaticClass(),
        TSetNomCarteMessage::StaticClass(),          TSetNomObjectifMessage::StaticClass(),
        TSetNomStartingPointMessage::StaticClass(),  TSetNomEthnieMessage::StaticClass(),
        TAskStartingPointMessage::StaticClass(),     TAskGameStateMessage::StaticClass(),
        TGameStateMessage::StaticClass(),            TAskCampMessage::StaticClass(),
        TNewCampMessage::StaticClass(),              TReplaySameCarteCleanUpMessage::StaticClass(),
        TReplaySameCarteRunMessage::StaticClass(),   TCurrentMessageIndex::StaticClass()};
    return list;
}

// The list exists from construction, so SendGameState can add to it without a check.
TGameStateMessage::TGameStateMessage() { CurrentMessageIndexList = XalNew<TNewList>(); }

// Records is not a bound property, so releasing the owned properties does not reach it; its
// objects are freed one by one here.
void TGameStateMessage::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    for (TSuperXalObject* r : Records) FreeDecodedObject(r);
    Records.clear();
    inherited::ReleaseResources();
}

void TNewCampMessage::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    inherited::ReleaseResources();
}

// ---------------------------------------------------------------------------------------------

namespace {
constexpr const char* kSynchroName = "System/GameParamSynchro";
constexpr const char* kTempoPlayerName = "Tempo pour passage PlayerID";
}  // namespace

// Files this object under a fixed name, so that it can be found through the database; without a
// database it still works but is not filed.
void TGameParamSynchro::AfterConstruction() {
    inherited::AfterConstruction();
    LogReseau = CFFlags() && CFFlags()->FLogReseau;
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject(kSynchroName, this, 0);
}

void TGameParamSynchro::ReleaseResources() {
    // The name is removed only while it still leads to this object; if another instance has since
    // been filed under it, that entry stays.
    if (TQDLDatabase* db = TQDLDatabase::Global())
        if (db->FindObject(kSynchroName) == this) db->RemoveName(kSynchroName);
    inherited::ReleaseResources();
}

// Answers 0 when there is no manager or no local player, the same value AcceptFrom treats as no
// sender.
uint32_t TGameParamSynchro::LocalId() const {
    TPlayer* p = FManager ? FManager->GetLocalPlayer() : nullptr;
    return p ? p->PlayerId : 0;
}

uint32_t TGameParamSynchro::HostId() const {
    TPlayer* p = FManager ? FManager->GetHostPlayer() : nullptr;
    return p ? p->PlayerId : 0;
}

uint32_t TGameParamSynchro::HandlePeerMessage(TNetMessageType type, uint8_t changes, const TNetMessage& message) {
    // The session change is a flag beside the message type, so it is reported first, whatever the
    // type, and the switch still runs.
    if ((changes & kDPChangeSessions) && OnHostListChanged) OnHostListChanged(nullptr);
    switch (type) {
        case TNetMessageType::CreatePlayer:
            // The event needs the manager's record of the player; if the manager does not know the
            // id, nothing is raised.
            if (OnPlayerCreated && FManager)
                if (TPlayer* p = FManager->FindPlayer(message.PlayerId)) OnPlayerCreated(p);
            break;
        case TNetMessageType::DestroyPlayer:
            // The call names the base class because the override in this class does nothing and
            // returns 0.
            TGameNetApplicationWithEncoding::HandleClientMessage(type, changes, message);  // its pieces go
            if (OnPlayerDestroyed) {
                // The handler gets a temporary player that carries the departed id and a
                // placeholder name, so the event does not depend on the manager still having a
                // record. It is freed right after the call, so a handler may copy the id but must
                // not keep the pointer.
                auto* tempo = XalNew<TPlayer>(message.PlayerId, kTempoPlayerName);
                OnPlayerDestroyed(tempo);
                XalFree(tempo);
            }
            break;
        case TNetMessageType::Receive: {
            const std::vector<uint8_t>& d = message.Data;
            // A player-info message is known by its first four bytes, kDPPlayerInfo followed by
            // three zeros. The size test comes first, so a shorter buffer is never indexed.
            if (d.size() >= 4 && d[0] == kDPPlayerInfo && d[1] == 0 && d[2] == 0 && d[3] == 0) {
                // A player told its name: the record of the player it came from.
                if (OnPlayerInfoChanged && FManager)
                    if (TPlayer* p = FManager->FindPlayer(message.PlayerId)) OnPlayerInfoChanged(p);
                break;
            }
            TGameNetApplicationWithEncoding::HandleClientMessage(type, changes, message);
            break;
        }
        default:
            break;
    }
    return 0;
}

// Handles one complete payload: find the codec, decode, check the shape, check the sender,
// dispatch, free. A failure at one step refuses the message and stops there, and no event sees it.
void TGameParamSynchro::OnReceivePayload(const TNetAppHeader& header, uint32_t sender, const uint8_t* payload,
                                         size_t size) {
    TQDLDatabaseCodec* codec = FindCodec(header.CodecId);
    if (!codec) {
        Refuse(sender, "a synchronisation message in no codec of this machine", "codec " + std::to_string(header.CodecId));
        return;
    }
    // Logged before decoding, so that a payload the codec refuses is in the log as well.
    if (LogReseau) AppendLog(LogFileName(false, codec), payload, size);
    std::string reason;
    // A game state comes as several top-level objects: the message, then the map-object records
    // that go with it (and what they share). Only that read may build records.
    std::vector<TSuperXalObject*> decoded =
        codec->DecodePeerObjects(payload, size, kMaxGameStateObjects, PeerClassTest(), reason);
    if (decoded.empty()) {
        Refuse(sender, "a synchronisation message refused: " + reason);
        return;
    }
    // Several objects are a game state: one message, the rest records or what they share.
    TGameStateMessage* state = nullptr;
    int messages = 0;
    // Counts the messages among the decoded objects and remembers the first game state, wherever
    // in the payload it stands.
    for (TSuperXalObject* o : decoded)
        if (dynamic_cast<TGameParamSynchroMessage*>(o)) {
            ++messages;
            if (!state) state = dynamic_cast<TGameStateMessage*>(o);
        }
    // One state with three records gives size 4, one message and a state, and passes. Two asks
    // give no state, and a state with an ask gives two messages; both are refused. A single object
    // skips this test and is judged by AcceptFrom.
    if (decoded.size() > 1 && (!state || messages != 1)) {
        Refuse(sender, "a synchronisation payload of several objects that is not one game state with its records",
               std::to_string(decoded.size()) + " objects");
        // No object has taken the others over yet, so each one is freed separately.
        for (TSuperXalObject* o : decoded) FreeDecodedObject(o);
        return;
    }
    TSuperXalObject* message = decoded.front();
    if (state) {
        // The state becomes the owner of the other objects, so the single free at the end covers
        // them through its ReleaseResources.
        for (TSuperXalObject* o : decoded)
            if (o != state) state->Records.push_back(o);
        message = state;
    }
    std::string why;
    // The check has to come before the dispatch because it also writes the sender's id into the
    // message that the handler reads.
    if (AcceptFrom(message, sender, why)) {
        DispatchMessage(message);
    } else {
        // Of the refusals in this method, only those by AcceptFrom raise this counter; an unknown
        // codec, a failed decode or a wrong shape does not.
        ++FRefusedMessages;
        Refuse(sender, std::string(message->ClassName()) + ": " + why);
    }
    // Reached whether the message was accepted or refused.
    FreeDecodedObject(message);
}

TGameNetApplicationWithEncoding::TPeerClassTest TGameParamSynchro::PeerClassTest() const {
    return &IsGameStateClassAllowed;
}

// Judges the message by its class and the transport's sender id, and may change it: an ask from
// player 7 that claims PlayerId 3 leaves here with PlayerId 7.
bool TGameParamSynchro::AcceptFrom(TSuperXalObject* message, uint32_t sender, std::string& why) {
    // HostId answers 0 when no host is known, so without the first test an unknown sender 0 would
    // pass for the host.
    const bool fromHost = sender != 0 && sender == HostId();
    // Set before the branches, because the host-only returns below leave it as it is.
    why = "only the host sends it";
    // An ask is the asker's own.
    if (auto* m = dynamic_cast<TAskStartingPointMessage*>(message)) m->PlayerId = sender;
    else if (auto* g = dynamic_cast<TAskGameStateMessage*>(message)) g->PlayerId = sender;
    else if (auto* c = dynamic_cast<TAskCampMessage*>(message)) c->PlayerId = sender;
    else if (auto* n = dynamic_cast<TNewCampMessage*>(message)) {
        // A camp with OwnerId 5 is taken from player 5 or from the host; from another player it is
        // refused. A message without a camp is refused even from the host.
        why = n->NewCamp ? "a camp of another player" : "no camp";
        return n->NewCamp && (fromHost || n->OwnerId == int64_t(sender));
    } else if (auto* r = dynamic_cast<TReplaySameCarteRunMessage*>(message)) {
        // The id is overwritten even when the message is about to be refused.
        r->PlayerId = sender;
        return fromHost;
    } else {
        // Game states, starting points, replays and the unsent announcements: the host's word.
        return fromHost;
    }
    // Only the three asks get this far; any known sender may ask.
    why = "no sender";
    return sender != 0;
}

void TGameParamSynchro::DispatchMessage(TSuperXalObject* message) {
    // The base class TGameParamSynchroMessage has no row, so a plain object of it raises nothing.
    // The rows point at this object's event members, so a handler assigned later is picked up on
    // the next call.
    const std::pair<TXalClassRef, TEvent*> table[] = {
        {TStartMultiplayerGameMessage::StaticClass(), &OnStartMultiplayerGame},
        {TSetNomCarteMessage::StaticClass(), &OnSetNomCarte},
        {TSetNomObjectifMessage::StaticClass(), &OnSetNomObjectif},
        {TSetNomStartingPointMessage::StaticClass(), &OnSetNomStartingPoint},
        {TSetNomEthnieMessage::StaticClass(), &OnSetNomEthnie},
        {TAskStartingPointMessage::StaticClass(), &OnAskStartingPoint},
        {TAskGameStateMessage::StaticClass(), &OnAskGameState},
        {TGameStateMessage::StaticClass(), &OnGameState},
        {TAskCampMessage::StaticClass(), &OnAskCamp},
        {TNewCampMessage::StaticClass(), &OnNewCamp},
        {TReplaySameCarteCleanUpMessage::StaticClass(), &OnReplaySameCarteCleanUp},
        {TReplaySameCarteRunMessage::StaticClass(), &OnReplaySameCarteRun},
    };
    if (!message) return;
    for (const auto& [cls, event] : table)
        if (IsXalInstanceOf(message, cls)) {
            if (*event) (*event)(message);
            return;
        }
}

// Takes the message over and frees it once it has been handed on, so callers must not touch it
// afterwards. A message that refers to objects of the caller must not go this way.
void TGameParamSynchro::Send(TSuperXalObject* message, int32_t playerId) {
    SendObject(kNetMessageParamSynchro, message, playerId, true);
    XalFree(message);
}

void TGameParamSynchro::SendSetNomStartingPoint(const std::string& map, uint32_t playerId, const std::string& point) {
    auto* m = XalNew<TSetNomStartingPointMessage>();
    m->NomCarteDev = map;
    m->PlayerId = int64_t(playerId);
    m->NomStartingPointDev = point;
    Send(m, kNetAppAllPlayers);
}

// The id filled in here is replaced by the transport's sender when the ask is received.
void TGameParamSynchro::SendAskStartingPoint(uint32_t playerId) {
    auto* m = XalNew<TAskStartingPointMessage>();
    m->PlayerId = int64_t(playerId);
    Send(m, int32_t(HostId()));
}

void TGameParamSynchro::SendAskGameState(uint32_t playerId) {
    auto* m = XalNew<TAskGameStateMessage>();
    m->PlayerId = int64_t(playerId);
    Send(m, int32_t(HostId()));
}

void TGameParamSynchro::SendAskCamp(uint32_t playerId, int32_t team) {
    auto* m = XalNew<TAskCampMessage>();
    m->PlayerId = int64_t(playerId);
    m->TeamNumber = team;
    // The host asks itself; a joiner asks everybody.
    Send(m, IsHost() ? int32_t(LocalId()) : kNetAppAllPlayers);
}

// Gathers one index per known player, sends them with the records, then frees only what it made
// itself.
void TGameParamSynchro::SendGameState(const std::vector<TSuperXalObject*>& records, uint32_t addressee,
                                      int32_t localIndex) {
    auto* m = XalNew<TGameStateMessage>();
    const uint32_t local = LocalId();
    // Without a manager or a player list the state still goes out, with an empty index list.
    if (TPlayers* players = FManager ? FManager->GetPlayers() : nullptr)
        for (int i = 0; i < players->GetCount(); ++i) {
            auto* index = XalNew<TCurrentMessageIndex>();
            index->PlayerID = int64_t(players->Player(i)->PlayerId);
            index->CurrentIndex = int32_t(players->Player(i)->LastExecutedMessage);
            // With a localIndex of 41 and 45 as the last executed message, the addressee is told
            // 41 for the local player; the other players keep their own values.
            if (localIndex >= 0 && players->Player(i)->PlayerId == local) index->CurrentIndex = localIndex;
            m->CurrentMessageIndexList->Add(index);
        }
    // The message first, then the records: one payload, the records referring to each other by
    // their place in it.
    std::vector<TSuperXalObject*> objects{m};
    objects.insert(objects.end(), records.begin(), records.end());
    // Raised only round the send, because the code that saves the records reads it while they are
    // being encoded.
    FSendingGameState = true;
    SendObjects(kNetMessageParamSynchro, objects, int32_t(addressee), true);
    FSendingGameState = false;
    // The records are the caller's; the indexes were made here.
    for (int i = 0; i < m->CurrentMessageIndexList->GetCount(); ++i)
        XalFree(static_cast<TSuperXalObject*>(m->CurrentMessageIndexList->GetItem(i)));
    // The indexes have just been freed, and the list counts as owner of its items; emptying it
    // keeps the release of the message from freeing them again.
    m->CurrentMessageIndexList->Clear();
    XalFree(m);
}

void TGameParamSynchro::SendNewCamp(TCamp* camp, uint32_t ownerId, int32_t addressee) {
    if (!camp) return;
    auto* m = XalNew<TNewCampMessage>();
    m->OwnerId = int64_t(ownerId);
    m->NewCamp = camp;
    // Sent directly and not through Send, which would free the message while it still owns the
    // caller's camp.
    SendObject(kNetMessageParamSynchro, m, addressee, true);
    m->NewCamp = nullptr;  // the caller's
    XalFree(m);
}

void TGameParamSynchro::SendReplaySameCarteCleanUp() { Send(XalNew<TReplaySameCarteCleanUpMessage>(), kNetAppAllPlayers); }

// Receivers accept this from the host only, and put the sender's id in place of the one written
// here.
void TGameParamSynchro::SendReplaySameCarteRun(int32_t hostIndex) {
    auto* m = XalNew<TReplaySameCarteRunMessage>();
    m->PlayerId = int64_t(LocalId());
    m->HostCurrentMessageIndex = hostIndex;
    Send(m, kNetAppAllPlayers);
}
