/*
 * Hosts, finds or joins a session and keeps the list of its players. Both Start methods create the
 * session object, whose callback gives raw events to the installed handler; they change state here
 * once they come back through HandleMessage, which passes received data to HandleReceive. The
 * methods share the player list: index 0 is this machine's record, which must exist before the
 * transport reports the first player and has id 0 until then. Players who go move to a second,
 * bounded list. Failed user calls open a dialog, failed single messages are counted until Stop
 * writes the totals.
 */
#include "session/net/DPPeer.h"

#include <cstdio>

#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "session/SessionContext.h"
#include "session/net/DPControlMessages.h"

XAL_IMPLEMENT_CLASS(TDPCommon)
XAL_MARK_INTERNAL(TDPCommon)
XAL_IMPLEMENT_CLASS(TDPPeer)
XAL_MARK_INTERNAL(TDPPeer)

namespace {
constexpr uint32_t kPeerSessionFlags = 68;          // host migration allowed, no enumeration server
// 68 + 128 = 196: the two values differ in one bit, so Start can pick either without touching the
// other session options.
constexpr uint32_t kPeerSessionPasswordFlags = 196;  // the same, with a password
constexpr size_t kMaxRefusalsKept = 64;
}  // namespace

namespace {
// The number is padded to eight hex digits, so a result of 0x1A reads "$0000001A"; with the
// closing zero that is 9 of the 16 bytes. The carriage returns part the lines in the dialog, and
// Log turns them into blanks.
std::string DirectPlayErrorText(const std::string& label, uint32_t result) {
    char number[16];
    std::snprintf(number, sizeof number, "%08X", result);
    return "DX Error occurred\rFunction: " + label + "\rResolved Error-String: " + NetResultName(result) +
           "\rError Number: $" + number + "\r";
}
}  // namespace

// Returns the result unchanged, so a caller can wrap a call in it and still act on the code. The
// label is logged before the result is looked at, so with debug output on, successful calls leave
// a trace too.
uint32_t CheckDirectPlayResult(const std::string& label, uint32_t result) {
    if (platform::DebugOutputOn()) platform::DebugOutput("Reseau", label);
    if (NetSucceeded(result)) return result;
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "DX Error",
                         DirectPlayErrorText(label, result));
    return result;
}

uint32_t TDPPeer::CheckMessageResult(const std::string& label, uint32_t result) {
    if (NetSucceeded(result)) return result;
    // A call made for one message (a send, an answer, a buffer given back) fails as often as
    // messages come: counted, its first failure logged, never a box each.
    const std::string key = label + " " + NetResultName(result);
    // The second test lets a known key go on counting once 64 keys are kept; a 65th kind of
    // failure is neither counted nor logged. Three equal failures give one full log entry here and
    // a count of 3, which LogFailureCounts later writes as "3 times".
    if (FMessageFailures.size() < 64 || FMessageFailures.count(key))
        if (FMessageFailures[key]++ == 0) Log("error: " + DirectPlayErrorText(label, result));
    return result;
}

void TDPPeer::Log(const std::string& line) {
    std::string flat = line;
    for (char& c : flat)
        if (c == '\r') c = ' ';
    platform::DebugOutput("Reseau", flat);
    // Refuse adds to this same list under the same bound, so 64 is the limit for both together:
    // the 65th entry pushes out the oldest, whichever method wrote it.
    if (FRefusals.size() >= kMaxRefusalsKept) FRefusals.erase(FRefusals.begin());
    FRefusals.push_back(flat);
}

// A count of 1 is skipped because its entry was already logged when it happened. Log touches
// neither map, so calling it inside these loops keeps the iterators valid. Clearing both maps
// makes the next session log its first failures again.
void TDPPeer::LogFailureCounts() {
    for (const auto& [key, count] : FMessageFailures)
        if (count > 1) Log("error: " + key + ", " + std::to_string(count) + " times");
    FMessageFailures.clear();
    for (const auto& [id, count] : FAnswersToDeparted)
        if (count > 1) Log("answers to departed player " + std::to_string(id) + " dropped: " + std::to_string(count));
    FAnswersToDeparted.clear();
}

void TDPCommon::AfterConstruction() {
    inherited::AfterConstruction();
    FPlayers = XalNew<TPlayers>();
}

void TDPCommon::ReleaseResources() {
    XalFreeAndNil(FPlayers);
    inherited::ReleaseResources();
}

void TDPPeer::AfterConstruction() {
    inherited::AfterConstruction();
    FSessions = XalNew<TSessions>();
    FDeparted = XalNew<TPlayers>();
}

void TDPPeer::ReleaseResources() {
    // The worker stops before the lists it could be reported about go.
    FNet.reset();
    // The player list goes last, in the inherited method, which mirrors the order of
    // AfterConstruction.
    XalFreeAndNil(FSessions);
    XalFreeAndNil(FDeparted);
    inherited::ReleaseResources();
}

bool TDPPeer::SetMessageHandler(TDPMessageHandler handler) {
    // The callback made in CreateNetSession reads FHandler at the moment of an event, on the
    // thread that delivers it. Set the handler before Start, so that it isn't replaced while an
    // event is using it.
    FHandler = std::move(handler);
    return true;
}

// Detach hands over the record without freeing it, so pointers to it outlive the player's
// departure. An id that isn't listed changes nothing, which makes a second report of the same
// departure harmless.
void TDPPeer::Depart(uint32_t playerId) {
    TPlayer* p = FPlayers->Detach(playerId);
    if (!p) return;
    // With 64 records kept, the one at index 0 is freed to make room. A pointer from
    // FindDepartedPlayer therefore shouldn't be held across later departures.
    if (FDeparted->GetCount() >= kMaxDeparted) {
        XalFree(FDeparted->Player(0));
        FDeparted->Delete(0);
    }
    FDeparted->Add(p);
}

// An open session is kept as it is, so repeated starts share it. For a new one the departed
// players are dropped first, as their ids belong to the session before. Timeout and players per
// address are handed over here, so setting them while a session is open has no effect until the
// next one is created.
uint32_t TDPPeer::CreateNetSession() {
    if (FNet && FNet->IsOpen()) return kNetOk;
    FDeparted->ClearAndFree();
    FNet = std::make_unique<TNetPeerSession>([this](const TNetMessage& m) {
        return FHandler ? FHandler(m) : kNetOk;
    });
    FNet->SetPeerTimeout(FPeerTimeoutMs);
    FNet->SetPlayersPerAddress(FPlayersPerAddress);
    return kNetOk;
}

void TDPPeer::SetLocalPlayerName(const std::string& name) {
    // A second start or join renames the one local record instead of adding another. The
    // separators of the text messages never reach a name.
    const std::string clean = SanitizePlayerName(name.substr(0, kDPMaxName));
    // Index 0 is reserved for this machine, and GetLocalPlayer relies on it. The id 0 given here
    // means "not known yet" and is replaced by the first CreatePlayer event.
    if (FPlayers->GetCount() == 0)
        FPlayers->Append(0, clean);
    else
        FPlayers->Player(0)->Name = clean;
}

uint32_t TDPPeer::Start(const std::string& sessionName, bool passwordRequired, uint32_t reservedSize,
                        const void* reservedData, uint32_t maxPlayers, const std::string& playerName, uint32_t port,
                        const std::string& password) {
    if (FNet && FNet->IsOpen()) {
        if (FIsHost || FConnected) return CheckDirectPlayResult("TDPPeer.Start->Host", kNetErrAlreadyStarted);
        // The session window looked for hosts before the player chose to create one: that
        // search's socket goes, the session is hosted on its own port.
        FNet.reset();
        // With the handle at 0, a late completion event of the dropped search no longer matches in
        // HandleMessage and can't report a change of sessions.
        FEnumHandle = 0;
        FSessions->ClearAndFree();
    }
    // The port is cast to 16 bits further down: 65536 would turn into 0 and 65537 into 1, so
    // larger values are refused before anything is started.
    if (port > 0xFFFF) return CheckDirectPlayResult("TDPPeer.Start->Host", kNetErrInvalidParam);
    FStarted = true;
    // The record has to be there before Host is called, because HandleMessage ignores a
    // CreatePlayer event while there is no local record, and this machine's id would be lost.
    SetLocalPlayerName(playerName);
    CreateNetSession();
    TNetApplicationDesc d;
    d.ApplicationGuid = FApplication;
    d.SessionName = sessionName.substr(0, kNetMaxNameBytes);
    d.Flags = passwordRequired ? kPeerSessionPasswordFlags : kPeerSessionFlags;
    if (passwordRequired) d.Password = password.substr(0, kNetMaxNameBytes);
    d.MaxPlayers = maxPlayers;
    if (reservedData && reservedSize) {
        const auto* p = static_cast<const uint8_t*>(reservedData);
        d.ReservedData.assign(p, p + std::min<size_t>(reservedSize, kNetMaxReservedData));
    }
    FHostedDesc = d;
    const uint32_t r = CheckDirectPlayResult("TDPPeer.Start->Host", FNet->Host(d, uint16_t(port)));
    FIsHost = true;
    return r;
}

// Connects to nothing yet: it prepares the session object and keeps the address that
// EnumerateHosts will ask. Port 0 selects 2302. The order for a client is this Start,
// EnumerateHosts, then JoinGame with an index into the sessions found.
uint32_t TDPPeer::Start(const std::string& hostName, uint32_t port) {
    if (port > 0xFFFF) return CheckDirectPlayResult("TDPPeer.Start->Connect", kNetErrInvalidParam);
    FStarted = true;
    CreateNetSession();
    FHostName = hostName;
    FHostPort = port ? uint16_t(port) : kDefaultSessionPort;
    return kNetOk;
}

uint32_t TDPPeer::EnumerateHosts() {
    FSessions->ClearAndFree();
    if (!FStarted || !FNet) return kDPRefused;
    uint32_t handle = 0;
    const uint32_t r = CheckDirectPlayResult("TDPPeer.EnumerateHosts->EnumHosts",
                                             FNet->EnumHosts(FApplication, FHostName, FHostPort, 2, 500, handle));
    // HandleMessage compares the completion event with this handle to tell the end of the search
    // from that of other operations.
    if (NetSucceeded(r)) FEnumHandle = handle;
    return r;
}

uint32_t TDPPeer::JoinGame(int32_t sessionIndex, const std::string& playerName) {
    // An index past the list is refused like a negative one.
    if (sessionIndex < 0 || !FStarted || !FNet || sessionIndex >= FSessions->GetCount()) return kDPRefused;
    SetLocalPlayerName(playerName);
    const TSession* s = FSessions->Session(sessionIndex);
    // The address is the one the host's response came from, not the one given to Start. Success
    // here means that the attempt began; its outcome comes later as a ConnectComplete event, where
    // FConnected is set or the failure is shown.
    return CheckDirectPlayResult("TDPPeer.JoinGame->Connect",
                                 FNet->Connect(FApplication, std::string(), s->SenderHost, s->SenderPort));
}

// The session object is closed but kept, so its pointer stays valid until the next session or
// ReleaseResources replaces it. The totals are written after Close, once the session has ended.
uint32_t TDPPeer::Stop() {
    if (!FStarted) return kDPRefused;
    uint32_t r = kNetOk;
    if (FNet && FNet->IsOpen()) r = CheckDirectPlayResult("TDPPeer.Stop->Close", FNet->Close());
    LogFailureCounts();
    FStarted = false;
    return r;
}

bool TDPPeer::AddSession(const TNetMessage& response) {
    // A host may answer one search several times. The first response stays, with its latency and
    // player count, and later ones for the same instance are dropped.
    for (int i = 0; i < FSessions->GetCount(); ++i)
        if (FSessions->Session(i)->InstanceGuid == response.Session.InstanceGuid) return false;
    TSession* s = XalNew<TSession>();
    s->SessionName = response.Session.SessionName;
    s->InstanceGuid = response.Session.InstanceGuid;
    s->LatencyMs = response.RoundTripMs;
    s->SenderHost = response.SenderHost;
    s->SenderPort = response.SenderPort;
    s->MaxPlayers = response.Session.MaxPlayers;
    s->CurrentPlayers = response.Session.CurrentPlayers;
    s->Flags = response.Session.Flags;
    s->ReservedData = response.Session.ReservedData;
    FSessions->Add(s);
    return true;
}

void TDPPeer::Refuse(const TNetMessage& message, const std::string& reason) {
    // Told at most once a second for the player and reason; each one kept here.
    RefusePeer(message.PlayerId, reason);
    if (FRefusals.size() >= kMaxRefusalsKept) FRefusals.erase(FRefusals.begin());
    FRefusals.push_back("refused from player " + std::to_string(message.PlayerId) + ": " + reason);
}

uint32_t TDPPeer::HandleMessage(TNetMessageType type, uint8_t& changes, const TNetMessage& message) {
    changes = 0;
    switch (type) {
    case TNetMessageType::AsyncOperationComplete:
        // The test for a nonzero handle keeps an event with handle 0 from counting as the end of a
        // search when none is running.
        if (FEnumHandle && message.Handle == FEnumHandle) {
            changes |= kDPChangeSessions;
            FEnumHandle = 0;
        }
        break;
    case TNetMessageType::ConnectComplete:
        if (NetSucceeded(message.Result))
            FConnected = true;
        else
            CheckDirectPlayResult("TDPPeer.JoinGame->Connect", message.Result);
        break;
    case TNetMessageType::CreatePlayer: {
        TPlayer* local = GetLocalPlayer();
        if (!local) break;
        // The first CreatePlayer event is taken as this machine's own, later ones as other
        // players. With the local id at 0, an event for 7 makes the local id 7; a following event
        // for 9 adds a record with the placeholder name and asks player 9 for its name.
        if (local->PlayerId != 0) {
            if (message.PlayerId == 0 || FPlayers->Find(message.PlayerId)) break;
            FPlayers->Append(message.PlayerId, kUnknownPlayerName);
            const std::vector<uint8_t> ask = EncodeDPAskPlayerInfo();
            SendTo(message.PlayerId, ask.data(), kNetSendGuaranteed, uint32_t(ask.size()));
            // The event carries the player's flags: no second question to the network thread.
            if (!FIsHost && message.PlayerFlags == kNetPlayerHost) FHostPlayerId = message.PlayerId;
        } else {
            local->PlayerId = message.PlayerId;
            if (FNet) CheckMessageResult("TDPPeer.SetPeerInfo->SetPeerInfo", FNet->SetPeerInfo(local->Name));
            if (FIsHost) FHostPlayerId = message.PlayerId;
        }
        changes |= kDPChangePlayers;
        break;
    }
    case TNetMessageType::DestroyPlayer:
        // The local record stays: it is this machine.
        if (message.PlayerId != 0 && FPlayers->GetCount() && FPlayers->Player(0)->PlayerId != message.PlayerId)
            Depart(message.PlayerId);
        changes |= kDPChangePlayers;
        break;
    case TNetMessageType::EnumHostsResponse:
        if (message.Session.ApplicationGuid == FApplication) AddSession(message);
        break;
    case TNetMessageType::Receive:
        HandleReceive(changes, message);
        break;
    case TNetMessageType::TerminateSession:
        // Depart takes the last record out on each pass, so the loop ends with index 0, the local
        // record. The others stay reachable through FindDepartedPlayer for messages still queued.
        changes |= kDPChangePlayers | kDPChangeTerminated;
        while (FPlayers->GetCount() > 1) Depart(FPlayers->Player(FPlayers->GetCount() - 1)->PlayerId);
        FConnected = false;
        break;
    }
    return kNetOk;
}

// A refused message, an application's message and an answered question return early and leave the
// change bits alone; the other paths reach the last line and report a change.
void TDPPeer::HandleReceive(uint8_t& changes, const TNetMessage& message) {
    if (message.Data.empty()) return;
    TDPControlMessage c;
    std::string reason;
    switch (DecodeDPControlMessage(message.Data.data(), message.Data.size(), c, reason)) {
    case TDPDecodeResult::NotControl: return;  // the applications' own
    case TDPDecodeResult::Refused: Refuse(message, reason); return;
    case TDPDecodeResult::Control: break;
    }
    TPlayer* local = GetLocalPlayer();
    if (!local) return;
    // On the host itself the host id equals the local id, so this is false there and the host
    // accepts no announcements from others. Elsewhere, with host 2 and local player 5, it is true
    // just for messages from player 2.
    const bool fromHost = FHostPlayerId != 0 && message.PlayerId == FHostPlayerId && FHostPlayerId != local->PlayerId;
    switch (c.Kind) {
    case kDPPlayerJoined:
        if (!fromHost) return Refuse(message, "only the host announces players");
        if (c.PlayerId == 0) return Refuse(message, "player id 0");
        if (local->PlayerId == 0)
            local->PlayerId = c.PlayerId;
        else if (!FPlayers->Find(c.PlayerId))
            FPlayers->Append(c.PlayerId, kUnknownPlayerName);
        break;
    case kDPPlayerLeft:
        if (!fromHost) return Refuse(message, "only the host announces players");
        if (c.PlayerId != local->PlayerId) Depart(c.PlayerId);
        break;
    case kDPPlayerInfo:
        // The id inside the message must match the one the transport gives for the sender: player
        // 3 sending a name for id 4 is refused.
        if (c.PlayerId != message.PlayerId) return Refuse(message, "a player names only itself");
        if (TPlayer* p = FPlayers->Find(c.PlayerId)) p->Name = c.Name;
        break;
    case kDPAskPlayerInfo: {
        // The question may have waited in the queue while its sender left: no answer then.
        if (!FPlayers->Find(message.PlayerId)) {
            // Bounded like the failure counts: up to 64 ids are kept, and known ones go on
            // counting after that.
            if (FAnswersToDeparted.size() < 64 || FAnswersToDeparted.count(message.PlayerId))
                if (FAnswersToDeparted[message.PlayerId]++ == 0)
                    Log("answer to departed player " + std::to_string(message.PlayerId) + " dropped");
            return;
        }
        const std::vector<uint8_t> info = EncodeDPPlayerInfo(local->PlayerId, local->Name);
        SendTo(message.PlayerId, info.data(), kNetSendGuaranteed, uint32_t(info.size()));
        return;  // nothing changed here
    }
    case kDPPlayerList:
        if (!fromHost) return Refuse(message, "only the host lists players");
        // A listed player who is known already keeps the name held here, since the list may be
        // older than that player's own answer.
        for (const auto& [id, name] : c.Players)
            if (id != 0 && !FPlayers->Find(id)) FPlayers->Append(id, name);
        break;
    case kDPNameChanged:
        if (c.PlayerId != message.PlayerId) return Refuse(message, "a player renames only itself");
        if (TPlayer* p = FPlayers->Find(c.PlayerId)) p->Name = c.Name;
        break;
    }
    changes |= kDPChangePlayers;
}

uint32_t TDPPeer::SendTextToAll(int32_t kind, const std::string& text, uint32_t flags) {
    const std::vector<uint8_t> b = EncodeDPTextMessage(kind, text);
    return SendToAll(b.data(), uint32_t(b.size()), flags);
}

// Mind the argument order: SendTo takes the flags before the size, SendToAll the size before the
// flags. Both are uint32_t, so a swap compiles without complaint.
uint32_t TDPPeer::SendTextTo(uint32_t playerId, int32_t kind, uint32_t flags, const std::string& text) {
    const std::vector<uint8_t> b = EncodeDPTextMessage(kind, text);
    return SendTo(playerId, b.data(), flags, uint32_t(b.size()));
}

uint32_t TDPPeer::SendToAll(const void* buffer, uint32_t size, uint32_t flags) {
    if (!FNet) return CheckMessageResult("TDPPeer.SendToAll->SendTo", kNetErrNotStarted);
    // A machine never receives its own broadcasts.
    return CheckMessageResult("TDPPeer.SendToAll->SendTo",
                                 FNet->SendTo(kNetAllPlayers, buffer, size, flags | kNetSendNoLoopback));
}

uint32_t TDPPeer::Broadcast(const void* buffer, uint32_t size, uint32_t flags) { return SendToAll(buffer, size, flags); }

uint32_t TDPPeer::SendTo(uint32_t playerId, const void* buffer, uint32_t flags, uint32_t size) {
    if (!FNet) return CheckMessageResult("TDPPeer.SendTo->SendTo", kNetErrNotStarted);
    return CheckMessageResult("TDPPeer.SendTo->SendTo", FNet->SendTo(playerId, buffer, size, flags));
}

TPlayer* TDPPeer::GetLocalPlayer() { return FPlayers->GetCount() ? FPlayers->Player(0) : nullptr; }

std::string TDPPeer::GetPlayerName(uint32_t playerId) {
    TPlayer* p = FPlayers->Find(playerId);
    // Departed players aren't searched, so their names come back as the placeholder here.
    return p ? p->Name : std::string(kUnknownPlayerName);
}

TPlayer* TDPPeer::FindPlayer(uint32_t playerId) { return FPlayers->Find(playerId); }

// Does more than clean a name: it renames the local record, and in a session also tells the
// transport and the other players. Player 7 choosing "A|B" gets "A B" back, and the others receive
// the text "7#A B". The local record is changed here because broadcasts don't come back to their
// sender.
std::string TDPPeer::SanitizeName(const std::string& name) {
    const std::string clean = SanitizePlayerName(name);
    if (FPlayers->GetCount() == 0)
        FPlayers->Append(0, clean);
    else
        FPlayers->Player(0)->Name = clean;
    if (FConnected || FIsHost) {
        if (FNet) FNet->SetPeerInfo(clean);
        SendTextToAll(kDPNameChanged, DPNameChangedText(GetLocalPlayer()->PlayerId, clean), kNetSendGuaranteed);
    }
    return clean;
}

uint32_t TDPPeer::ReturnBuffer(uint32_t handle) {
    // Buffers of a closed session went with it.
    if (!FNet || !FNet->IsOpen()) return kNetOk;
    return CheckMessageResult("TDPPeer.FreeDirectPlayBuffer->ReturnBuffer", FNet->ReturnBuffer(handle));
}
