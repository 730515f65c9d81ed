/*
 * Runs the client/server form of a session, where the server keeps the player list and the clients
 * copy it from its messages. In both classes the transport's callback just queues events;
 * ProcessMessages takes them out, lets HandleMessage update the state and then calls the
 * application's handler, so nothing changes unless it is called regularly. The server greets
 * newcomers, announces who comes and goes and passes names on. A client must learn the server's id
 * from a CreatePlayer event before it accepts control messages or can send. Index 0 of the player
 * list is the local record on both sides.
 */
#include "session/net/DPServerClient.h"

#include "platform/DebugOutput.h"
#include "session/net/DPControlMessages.h"

XAL_IMPLEMENT_CLASS(TDPServer)
XAL_MARK_INTERNAL(TDPServer)
XAL_IMPLEMENT_CLASS(TDPClient)
XAL_MARK_INTERNAL(TDPClient)

namespace {
constexpr uint32_t kServerSessionFlags = 65;           // client/server, no enumeration server
// 65 + 128 = 193: as with the peer's flags, the password variant differs in a single bit.
constexpr uint32_t kServerSessionPasswordFlags = 193;  // the same, with a password
constexpr size_t kMaxServerClientRefusals = 64;

// Used by both classes, each with its own list. At 64 entries the oldest goes before the new one
// is added, so the list stays in order of time.
void KeepRefusal(std::vector<std::string>& kept, const std::string& line) {
    platform::DebugOutput("Reseau", line);
    if (kept.size() >= kMaxServerClientRefusals) kept.erase(kept.begin());
    kept.push_back(line);
}
}  // namespace

// ---- server ----

void TDPServer::ReleaseResources() {
    // The session's callback captures this object, so the session has to go before the base class
    // frees the player list.
    FNet.reset();
    inherited::ReleaseResources();
}

bool TDPServer::SetMessageHandler(TDPMessageHandler handler) {
    FHandler = std::move(handler);
    return true;
}

// Called by the transport, so it does no more than queue the event. The result says nothing about
// how the event is handled later.
uint32_t TDPServer::OnNetEvent(const TNetMessage& message) {
    FEvents.Push(message);
    return kNetOk;
}

// The handler runs after the state has changed: on a DestroyPlayer event the player is already
// gone from the list when the handler sees it. The change bits stay in here, so the handler has to
// judge by the message itself.
void TDPServer::ProcessMessages() {
    FEvents.Drain([this](TNetMessage& m) {
        uint8_t changes = 0;
        HandleMessage(m.Type, changes, m);
        if (FHandler) FHandler(m);
    });
}

uint32_t TDPServer::Start(const std::string& sessionName, bool passwordRequired, uint32_t reservedSize,
                          const void* reservedData, uint32_t maxPlayers, const std::string& playerName, uint32_t port,
                          const std::string& password) {
    if (FNet && FNet->IsOpen()) return CheckDirectPlayResult("TDPServer.Start->Host", kNetErrAlreadyStarted);
    // Checked before the cast to 16 bits, which would turn 65536 into 0.
    if (port > 0xFFFF) return CheckDirectPlayResult("TDPServer.Start->Host", kNetErrInvalidParam);
    FStarted = true;
    const std::string clean = SanitizePlayerName(playerName.substr(0, kDPMaxName));
    // A restart renames the record at index 0 instead of adding one, as the rest of the class
    // takes that index for the server's own player.
    if (FPlayers->GetCount() == 0)
        FPlayers->Append(0, clean);
    else
        FPlayers->Player(0)->Name = clean;
    FNet = std::make_unique<TNetPeerSession>([this](const TNetMessage& m) { return OnNetEvent(m); });
    TNetApplicationDesc d;
    d.ApplicationGuid = FApplication;
    d.SessionName = sessionName.substr(0, kNetMaxNameBytes);
    d.Flags = passwordRequired ? kServerSessionPasswordFlags : kServerSessionFlags;
    if (passwordRequired) d.Password = password.substr(0, kNetMaxNameBytes);
    d.MaxPlayers = maxPlayers;
    if (reservedData && reservedSize) {
        const auto* p = static_cast<const uint8_t*>(reservedData);
        // Reserved data beyond kNetMaxReservedData is cut, not refused. A null pointer or a size
        // of 0 leaves the description's data empty.
        d.ReservedData.assign(p, p + std::min<size_t>(reservedSize, kNetMaxReservedData));
    }
    FHostedFlags = d.Flags;
    FIsHost = true;
    return CheckDirectPlayResult("TDPServer.Start->Host", FNet->Host(d, uint16_t(port)));
}

// Closes the session but leaves the player list as it is; the other players are removed when a
// TerminateSession event is handled.
uint32_t TDPServer::Stop() {
    if (!FStarted) return kDPRefused;
    // Not under the handling lock: closing waits for the event being handled.
    uint32_t r = kNetOk;
    if (FNet && FNet->IsOpen()) r = CheckDirectPlayResult("TDPServer.Stop->Close", FNet->Close());
    FStarted = false;
    return r;
}

// The reason is kept on this machine; the sender isn't told.
void TDPServer::Refuse(const TNetMessage& message, const std::string& reason) {
    KeepRefusal(FRefusals, "refused from player " + std::to_string(message.PlayerId) + ": " + reason);
}

uint32_t TDPServer::HandleMessage(TNetMessageType type, uint8_t& changes, const TNetMessage& message) {
    changes = 0;
    TPlayer* local = GetLocalPlayer();
    switch (type) {
    case TNetMessageType::CreatePlayer:
        if (!local) break;
        // The first CreatePlayer event gives the server its own id, as its record still has id 0;
        // later events are newcomers. One already listed is skipped, so it isn't greeted or
        // announced twice.
        if (local->PlayerId != 0) {
            if (message.PlayerId == 0 || FPlayers->Find(message.PlayerId)) break;
            // The newcomer learns who is there, everybody learns of it, then it is asked its name.
            std::vector<std::pair<uint32_t, std::string>> others;
            for (int i = 0; i < FPlayers->GetCount(); ++i)
                others.emplace_back(FPlayers->Player(i)->PlayerId, FPlayers->Player(i)->Name);
            // Appended after the list was collected, so the newcomer isn't told about itself. With
            // 1 "Host" and 2 "Blue" present, player 3 receives "2|1#Host|2#Blue". The joined
            // message then goes to player 3 as well, and its client ignores it by its own id.
            FPlayers->Append(message.PlayerId, kUnknownPlayerName);
            SendTextTo(message.PlayerId, kDPPlayerList, kNetSendGuaranteed, DPPlayerListText(others));
            const std::vector<uint8_t> joined = EncodeDPIdMessage(kDPPlayerJoined, message.PlayerId);
            SendToAll(joined.data(), uint32_t(joined.size()), kNetSendGuaranteed);
            const std::vector<uint8_t> ask = EncodeDPAskPlayerInfo();
            SendTo(message.PlayerId, ask.data(), kNetSendGuaranteed, uint32_t(ask.size()));
        } else {
            local->PlayerId = message.PlayerId;
        }
        changes |= kDPChangePlayers;
        break;
    case TNetMessageType::DestroyPlayer:
        // Remove comes last in the condition because it changes the list: it runs after the
        // server's own id has been ruled out. Its result limits the announcement to players who
        // were listed, so a repeated event sends nothing.
        if (message.PlayerId != 0 && local && local->PlayerId != message.PlayerId && FPlayers->Remove(message.PlayerId)) {
            const std::vector<uint8_t> left = EncodeDPIdMessage(kDPPlayerLeft, message.PlayerId);
            SendToAll(left.data(), uint32_t(left.size()), kNetSendGuaranteed);
        }
        changes |= kDPChangePlayers;
        break;
    case TNetMessageType::Receive:
        HandleReceive(changes, message);
        break;
    case TNetMessageType::TerminateSession:
        changes |= kDPChangePlayers | kDPChangeTerminated;
        // The server's own record stays for the next start; the others are removed at once,
        // without a list of departed players as the peer has.
        FPlayers->KeepOnlyFirst();
        break;
    default:
        break;
    }
    return kNetOk;
}

void TDPServer::HandleReceive(uint8_t& changes, const TNetMessage& message) {
    if (message.Data.empty()) return;
    TDPControlMessage c;
    std::string reason;
    switch (DecodeDPControlMessage(message.Data.data(), message.Data.size(), c, reason)) {
    case TDPDecodeResult::NotControl: return;
    case TDPDecodeResult::Refused: return Refuse(message, reason);
    case TDPDecodeResult::Control: break;
    }
    // Looked up after decoding, so application messages pass by without this test. A control
    // message from an id that isn't listed, such as a player already removed, is refused.
    TPlayer* sender = FPlayers->Find(message.PlayerId);
    if (!sender) return Refuse(message, "not a player of the session");
    switch (c.Kind) {
    case kDPPlayerInfo: {
        // A client's answer carries its name only: its id is the one the transport stamped.
        sender->Name = c.Name;
        // The answer came to the server alone, so the others learn the name through this message.
        // It uses the id from the server's record, because the id field of a client's answer is 0.
        SendTextToAll(kDPNameChanged, DPNameChangedText(sender->PlayerId, c.Name), kNetSendGuaranteed);
        break;
    }
    case kDPNameChanged:
        if (c.PlayerId != message.PlayerId) return Refuse(message, "a player renames only itself");
        sender->Name = c.Name;
        // The bytes can go out unchanged because the id in them was just matched with the sender.
        // The sender gets its own message back too, which sets the same name again.
        SendToAll(message.Data.data(), uint32_t(message.Data.size()), kNetSendGuaranteed);
        break;
    default:
        // Kinds 1, 2, 4 and 5 end here: a client may neither announce or list players nor ask the
        // server for its name, which it gets from the player list.
        return Refuse(message, "only the server announces players");
    }
    changes |= kDPChangePlayers;
}

uint32_t TDPServer::SendTextToAll(int32_t kind, const std::string& text, uint32_t flags) {
    const std::vector<uint8_t> b = EncodeDPTextMessage(kind, text);
    return SendToAll(b.data(), uint32_t(b.size()), flags);
}

uint32_t TDPServer::SendTextTo(uint32_t playerId, int32_t kind, uint32_t flags, const std::string& text) {
    const std::vector<uint8_t> b = EncodeDPTextMessage(kind, text);
    return SendTo(playerId, b.data(), flags, uint32_t(b.size()));
}

// Unlike the peer's version, a failure is just returned: it is neither logged nor counted, so a
// caller who needs to know must look at the result.
uint32_t TDPServer::SendToAll(const void* buffer, uint32_t size, uint32_t flags) {
    if (!FNet) return kNetErrNotStarted;
    return FNet->SendTo(kNetAllPlayers, buffer, size, flags | kNetSendNoLoopback);
}

uint32_t TDPServer::Broadcast(const void* buffer, uint32_t size, uint32_t flags) { return SendToAll(buffer, size, flags); }

// The flags come before the size here, but after it in SendToAll and in the transport's SendTo,
// which is why the last two arguments change places.
uint32_t TDPServer::SendTo(uint32_t playerId, const void* buffer, uint32_t flags, uint32_t size) {
    if (!FNet) return kNetErrNotStarted;
    return FNet->SendTo(playerId, buffer, size, flags);
}

TPlayer* TDPServer::GetLocalPlayer() { return FPlayers->GetCount() ? FPlayers->Player(0) : nullptr; }

std::string TDPServer::GetPlayerName(uint32_t playerId) {
    TPlayer* p = FPlayers->Find(playerId);
    return p ? p->Name : std::string(kUnknownPlayerName);
}

std::string TDPServer::SanitizeName(const std::string& name) {
    const std::string clean = SanitizePlayerName(name);
    if (FPlayers->GetCount() == 0)
        FPlayers->Append(0, clean);
    else
        FPlayers->Player(0)->Name = clean;
    const uint32_t id = FPlayers->Player(0)->PlayerId;
    // The server tells everybody directly; a client's change goes to the server first, which
    // checks it and passes it on.
    if (FStarted) SendTextToAll(kDPNameChanged, DPNameChangedText(id, clean), kNetSendGuaranteed);
    return clean;
}

// ---- client ----

void TDPClient::AfterConstruction() {
    inherited::AfterConstruction();
    // Created here and kept until ReleaseResources, so the other methods use the list without
    // testing for null.
    FSessions = XalNew<TSessions>();
}

void TDPClient::ReleaseResources() {
    FNet.reset();
    XalFreeAndNil(FSessions);
    inherited::ReleaseResources();
}

bool TDPClient::SetMessageHandler(TDPMessageHandler handler) {
    FHandler = std::move(handler);
    return true;
}

uint32_t TDPClient::OnNetEvent(const TNetMessage& message) {
    FEvents.Push(message);
    return kNetOk;
}

// Same order as on the server: state first, then the handler. On a ConnectComplete event the
// handler thus already finds FConnected up to date.
void TDPClient::ProcessMessages() {
    FEvents.Drain([this](TNetMessage& m) {
        uint8_t changes = 0;
        HandleMessage(m.Type, changes, m);
        if (FHandler) FHandler(m);
    });
}

void TDPClient::SetLocalName(const std::string& name) {
    const std::string clean = SanitizePlayerName(name.substr(0, kDPMaxName));
    if (FPlayers->GetCount() == 0)
        FPlayers->Append(0, clean);
    else
        FPlayers->Player(0)->Name = clean;
}

// Only prepares the session object and the address to search; EnumerateHosts and JoinGame do the
// rest. An open session is used again, so a second start changes the address without closing it.
uint32_t TDPClient::Start(const std::string& hostName, uint32_t port) {
    if (port > 0xFFFF) return CheckDirectPlayResult("TDPClient.Start->Connect", kNetErrInvalidParam);
    FStarted = true;
    if (!FNet || !FNet->IsOpen())
        FNet = std::make_unique<TNetPeerSession>([this](const TNetMessage& m) { return OnNetEvent(m); });
    FHostName = hostName;
    FHostPort = port ? uint16_t(port) : kDefaultSessionPort;
    // The client has its record from the start.
    if (FPlayers->GetCount() == 0) SetLocalName(kUnknownPlayerName);
    return kNetOk;
}

uint32_t TDPClient::EnumerateHosts() {
    // Emptied before the checks, so even a refused search leaves no old sessions behind, and
    // indexes from an earlier search are no longer valid.
    FSessions->ClearAndFree();
    if (!FStarted || !FNet) return kDPRefused;
    uint32_t handle = 0;
    const uint32_t r = CheckDirectPlayResult("TDPClient.EnumerateHosts->EnumHosts",
                                             FNet->EnumHosts(FApplication, FHostName, FHostPort, 2, 500, handle));
    if (NetSucceeded(r)) FEnumHandle = handle;
    return r;
}

uint32_t TDPClient::JoinGame(int32_t sessionIndex, const std::string& playerName) {
    std::string host;
    uint16_t port = 0;
    // With three sessions found, 0 to 2 are accepted. The name is set after this test, so a
    // refused join leaves the local record as it was.
    if (sessionIndex < 0 || !FStarted || !FNet || sessionIndex >= FSessions->GetCount()) return kDPRefused;
    host = FSessions->Session(sessionIndex)->SenderHost;
    port = FSessions->Session(sessionIndex)->SenderPort;
    SetLocalName(playerName);
    return CheckDirectPlayResult("TDPClient.JoinGame->Connect", FNet->Connect(FApplication, std::string(), host, port));
}

uint32_t TDPClient::Stop() {
    if (!FStarted) return kDPRefused;
    uint32_t r = kNetOk;
    if (FNet && FNet->IsOpen()) r = CheckDirectPlayResult("TDPClient.Stop->Close", FNet->Close());
    FStarted = false;
    return r;
}

void TDPClient::Refuse(const TNetMessage& message, const std::string& reason) {
    KeepRefusal(FRefusals, "refused from player " + std::to_string(message.PlayerId) + ": " + reason);
}

uint32_t TDPClient::HandleMessage(TNetMessageType type, uint8_t& changes, const TNetMessage& message) {
    changes = 0;
    switch (type) {
    case TNetMessageType::AsyncOperationComplete:
        // Handle 0 means that no search is running; without the first test, an event with handle 0
        // would be taken for the end of one.
        if (FEnumHandle && message.Handle == FEnumHandle) {
            changes |= kDPChangeSessions;
            FEnumHandle = 0;
        }
        break;
    case TNetMessageType::ConnectComplete:
        // A failed attempt opens no dialog here, as it does in the peer. The application's handler
        // gets the same event and can read the result from it.
        if (NetSucceeded(message.Result)) FConnected = true;
        break;
    case TNetMessageType::CreatePlayer:
        // The players come from the server's messages; the transport says who the server is and
        // which id is this machine's. (Taking the first "joined" announcement as one's own id
        // goes wrong when two clients join at once: the other's may come first.)
        if (message.PlayerFlags == kNetPlayerHost) FServerId = message.PlayerId;
        // Compared with the transport's own id, since on a client the first CreatePlayer event may
        // be about the server or another player. Players other than this machine are not added
        // here but by the server's messages.
        if (FNet && message.PlayerId == FNet->GetLocalPlayerId())
            if (TPlayer* local = GetLocalPlayer()) local->PlayerId = message.PlayerId;
        break;
    case TNetMessageType::EnumHostsResponse: {
        if (message.Session.ApplicationGuid != FApplication) break;
        bool known = false;
        // The loop stops at the first match. A later response of a known instance is dropped, so
        // the latency and player count of the first one stay.
        for (int i = 0; i < FSessions->GetCount() && !known; ++i)
            known = FSessions->Session(i)->InstanceGuid == message.Session.InstanceGuid;
        if (known) break;
        TSession* s = XalNew<TSession>();
        s->SessionName = message.Session.SessionName;
        s->InstanceGuid = message.Session.InstanceGuid;
        s->LatencyMs = message.RoundTripMs;
        s->SenderHost = message.SenderHost;
        s->SenderPort = message.SenderPort;
        s->MaxPlayers = message.Session.MaxPlayers;
        s->CurrentPlayers = message.Session.CurrentPlayers;
        s->Flags = message.Session.Flags;
        s->ReservedData = message.Session.ReservedData;
        FSessions->Add(s);
        break;
    }
    case TNetMessageType::Receive:
        HandleReceive(changes, message);
        break;
    case TNetMessageType::TerminateSession:
        changes |= kDPChangePlayers | kDPChangeTerminated;
        FPlayers->KeepOnlyFirst();
        FConnected = false;
        break;
    default:
        break;
    }
    return kNetOk;
}

void TDPClient::HandleReceive(uint8_t& changes, const TNetMessage& message) {
    if (message.Data.empty()) return;
    TDPControlMessage c;
    std::string reason;
    switch (DecodeDPControlMessage(message.Data.data(), message.Data.size(), c, reason)) {
    case TDPDecodeResult::NotControl: return;
    case TDPDecodeResult::Refused: return Refuse(message, reason);
    case TDPDecodeResult::Control: break;
    }
    // A client believes the server only.
    if (FServerId == 0 || message.PlayerId != FServerId) return Refuse(message, "not the server");
    TPlayer* local = GetLocalPlayer();
    if (!local) return;
    switch (c.Kind) {
    case kDPPlayerJoined:
        if (c.PlayerId == 0) return Refuse(message, "player id 0");
        // The own id is tested twice because the local record may still have id 0. If the
        // transport says 5 and the record says 0, a joined message for 5 passes the first two
        // tests, and the last one keeps this machine from being listed a second time.
        if (c.PlayerId != local->PlayerId && !FPlayers->Find(c.PlayerId) &&
            !(FNet && c.PlayerId == FNet->GetLocalPlayerId()))
            FPlayers->Append(c.PlayerId, kUnknownPlayerName);
        break;
    case kDPPlayerLeft:
        if (c.PlayerId != local->PlayerId) FPlayers->Remove(c.PlayerId);
        break;
    case kDPPlayerList:
        // Names of players already known are left alone, and the own entry is skipped by the same
        // double test as for a joined player.
        for (const auto& [id, name] : c.Players)
            if (id != 0 && id != local->PlayerId && !FPlayers->Find(id) && !(FNet && id == FNet->GetLocalPlayerId()))
                FPlayers->Append(id, name);
        break;
    case kDPNameChanged:
        // No comparison with the sender's id is needed: the sender is the server, which has
        // checked whose name it is before passing it on. An unknown id changes nothing.
        if (TPlayer* p = FPlayers->Find(c.PlayerId)) p->Name = c.Name;
        break;
    case kDPAskPlayerInfo: {
        // The server knows who asks: the answer carries the name only.
        const std::vector<uint8_t> info = EncodeDPPlayerInfo(0, local->Name);
        // Id 0 is enough because the server uses the sender's id from the transport. The return
        // skips the change bit, as answering alters nothing here.
        FNet->SendTo(FServerId, info.data(), info.size(), kNetSendGuaranteed);
        return;
    }
    default:
        return;
    }
    changes |= kDPChangePlayers;
}

uint32_t TDPClient::SendTextToAll(int32_t kind, const std::string& text, uint32_t flags) {
    const std::vector<uint8_t> b = EncodeDPTextMessage(kind, text);
    return SendToAll(b.data(), uint32_t(b.size()), flags);
}

// "All" means the server here: a client sends to nobody else, and name changes reach the other
// players because the server passes them on. While the server's id is unknown, the call fails with
// kNetErrNotStarted.
uint32_t TDPClient::SendToAll(const void* buffer, uint32_t size, uint32_t flags) {
    if (!FNet || FServerId == 0) return kNetErrNotStarted;
    return FNet->SendTo(FServerId, buffer, size, flags);
}

TPlayer* TDPClient::GetLocalPlayer() { return FPlayers->GetCount() ? FPlayers->Player(0) : nullptr; }

std::string TDPClient::GetPlayerName(uint32_t playerId) {
    TPlayer* p = FPlayers->Find(playerId);
    return p ? p->Name : std::string(kUnknownPlayerName);
}

std::string TDPClient::SanitizeName(const std::string& name) {
    const std::string clean = SanitizePlayerName(name);
    // Makes sure that there is a record at index 0, which the next line reads without a test.
    // Before the connection is made the name is just stored; the server asks for it after the
    // join.
    SetLocalName(clean);
    const uint32_t id = FPlayers->Player(0)->PlayerId;
    if (FConnected) SendTextToAll(kDPNameChanged, DPNameChangedText(id, clean), kNetSendGuaranteed);
    return clean;
}
