/*
 * Runs one end of a host-and-joiners game session over ENet: enumerating hosts by datagram,
 * joining with a password, relaying data through the host and letting go of peers that are refused
 * or fall silent. Public calls take FLock and change state or queue packets; one worker thread
 * services ENet, turns what arrives into messages in FPending, and hands them to the callback with
 * the lock released. Methods ending in Locked, and also Post and Intercept, run with FLock already
 * held. On the host FRemotes has one entry per connection; on a joiner its single entry is the
 * host.
 */
#include "platform/net/NetPeerSession.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include "platform/DebugOutput.h"

namespace {

// Read from the steady clock, so setting the system time cannot stretch or cut a deadline. Only
// the difference between two readings means anything.
uint64_t NetNowMs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// Frames between the host and its joiners, first byte.
enum : uint8_t {
    kFrameHello = 'H',    // joiner -> host: application, password
    kFrameWelcome = 'W',  // host -> joiner: its id, the host's id, the players already there
    kFrameReject = 'X',   // host -> joiner: result code
    kFrameJoined = 'J',   // host -> joiners: a player came
    kFrameLeft = 'L',     // host -> joiners: a player went
    // The header is 9 bytes: the kind, then 4 for the sender's id and 4 for the recipient's. That
    // is the 9 added to kMaxPayload wherever a frame is sized or checked.
    kFrameData = 'D',     // either way: from, to, payload
};
// Enumeration uses bare datagrams on the ENet socket, outside any connection. Intercept tells them
// from ENet's own traffic by these first eight bytes; query and answer differ only in the last
// one.
constexpr char kEnumQueryMagic[8] = {'X', 'A', 'L', 'E', 'N', 'U', 'M', 'Q'};
constexpr char kEnumAnswerMagic[8] = {'X', 'A', 'L', 'E', 'N', 'U', 'M', 'R'};
// Limit on the player count a welcome may announce, tested before the joiner multiplies the count
// or loops over it.
constexpr size_t kMaxWelcomePlayers = 4096;
// What a disconnection carries: a peer that closes its session says so; one that times out
// (or is let go at once) carries nothing.
constexpr uint32_t kByeClosing = 0xB1E;
// The hello stores the password length in one byte, so Connect refuses a longer password instead
// of letting the length wrap.
constexpr size_t kMaxPasswordBytes = 255;

// Reads little-endian fields and fails, never reads past the end.
class TNetFrameReader {
public:
    // The bytes are not copied: they must outlive the reader, and so must any use of Here(). FPos
    // never passes FSize, which keeps every FSize - FPos below from wrapping. A read that fails
    // leaves both the position and the output as they were.
    TNetFrameReader(const uint8_t* d, size_t n) : FData(d), FSize(n) {}
    bool U8(uint8_t& v) {
        if (FSize - FPos < 1) return false;
        v = FData[FPos++];
        return true;
    }
    bool U16(uint16_t& v) {
        if (FSize - FPos < 2) return false;
        // The low byte comes first: bytes 0x34 0x12 read as 0x1234.
        v = uint16_t(FData[FPos] | (FData[FPos + 1] << 8));
        FPos += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (FSize - FPos < 4) return false;
        // Each byte is widened to 32 bits unsigned before its shift; shifting a promoted int by 24
        // could reach the sign bit.
        v = uint32_t(FData[FPos]) | (uint32_t(FData[FPos + 1]) << 8) | (uint32_t(FData[FPos + 2]) << 16) |
            (uint32_t(FData[FPos + 3]) << 24);
        FPos += 4;
        return true;
    }
    bool Bytes(void* out, size_t n) {
        // Written as a subtraction because FPos + n could overflow for a huge n, while the bytes
        // left cannot.
        if (FSize - FPos < n) return false;
        if (n) std::memcpy(out, FData + FPos, n);
        FPos += n;
        return true;
    }
    bool Text(std::string& s, size_t n) {
        if (FSize - FPos < n) return false;
        s.assign(reinterpret_cast<const char*>(FData + FPos), n);
        FPos += n;
        return true;
    }
    size_t Left() const { return FSize - FPos; }
    const uint8_t* Here() const { return FData + FPos; }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

void PutU8(std::vector<uint8_t>& b, uint8_t v) { b.push_back(v); }
void PutU16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Writes the low byte first, the order U32 reads back: 0x01020304 goes out as 04 03 02 01,
// whatever the machine's own byte order.
void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutBytes(std::vector<uint8_t>& b, const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
}

// ENet's raw-datagram hook carries no user pointer: the worker names the session it is servicing.
thread_local TNetPeerSession* tServicedSession = nullptr;

// Called by ENet for each datagram before it parses it, from within enet_host_service. Returning 1
// means the datagram is consumed; 0 passes it on to ENet, which is also the answer when no session
// is being serviced on this thread.
int NetInterceptHook(ENetHost* host, ENetEvent* event) {
    (void)event;
    if (!tServicedSession) return 0;
    return tServicedSession->Intercept(host->receivedData, host->receivedDataLength, host->receivedAddress.host,
                                       host->receivedAddress.port)
               ? 1
               : 0;
}

// Filled four bytes at a time, so the guid size has to stay a multiple of 4 or the last copy would
// run past its end.
TNetGuid NewInstanceGuid() {
    std::random_device rd;
    TNetGuid g{};
    for (size_t i = 0; i < g.size(); i += 4) {
        uint32_t v = rd();
        std::memcpy(g.data() + i, &v, 4);
    }
    return g;
}

void DebugOutputLine(const std::string& line) { platform::DebugOutput("Reseau", line); }

// Gives an empty string when the address cannot be written as text, so log lines lose the address
// but are still produced.
std::string HostText(uint32_t host) {
    ENetAddress a{};
    a.host = host;
    char buf[64] = {};
    if (enet_address_get_host_ip(&a, buf, sizeof buf) != 0) return std::string();
    return buf;
}

}  // namespace

// Also used on codes taken from a reject frame, so a value that matches nothing must still give a
// printable name. The strings are literals and need no freeing.
const char* NetResultName(uint32_t result) {
    switch (result) {
    case kNetOk: return "NET_OK";
    case kNetPending: return "NET_S_PENDING";
    case kNetErrGeneric: return "NET_E_GENERIC";
    case kNetErrInvalidParam: return "NET_E_INVALIDPARAM";
    case kNetErrNotStarted: return "NET_E_NOTSTARTED";
    case kNetErrAlreadyStarted: return "NET_E_ALREADYSTARTED";
    case kNetErrCantCreate: return "NET_E_CANTCREATE";
    case kNetErrNoConnection: return "NET_E_NOCONNECTION";
    case kNetErrInvalidPlayer: return "NET_E_INVALIDPLAYER";
    case kNetErrInvalidApplication: return "NET_E_INVALIDAPPLICATION";
    case kNetErrInvalidPassword: return "NET_E_INVALIDPASSWORD";
    case kNetErrSessionFull: return "NET_E_SESSIONFULL";
    case kNetErrTimedOut: return "NET_E_TIMEDOUT";
    case kNetErrInvalidHandle: return "NET_E_INVALIDHANDLE";
    case kNetErrHostTerminated: return "NET_E_HOSTTERMINATED";
    case kNetErrTooManyMessages: return "NET_E_TOOMANYMESSAGES";
    case kNetErrAddressFull: return "NET_E_ADDRESSFULL";
    default: return "NET_E_UNKNOWN";
    }
}

const char* NetMessageTypeName(TNetMessageType t) {
    // There is no default case, so a compiler can warn when an enumerator is added without a name;
    // the fallback after the switch covers values outside the enumeration.
    switch (t) {
    case TNetMessageType::AsyncOperationComplete: return "AsyncOperationComplete";
    case TNetMessageType::ConnectComplete: return "ConnectComplete";
    case TNetMessageType::CreatePlayer: return "CreatePlayer";
    case TNetMessageType::DestroyPlayer: return "DestroyPlayer";
    case TNetMessageType::EnumHostsResponse: return "EnumHostsResponse";
    case TNetMessageType::Receive: return "Receive";
    case TNetMessageType::TerminateSession: return "TerminateSession";
    }
    return "?";
}

TNetPeerSession::TNetPeerSession(TCallback callback) : FCallback(std::move(callback)) {
    // Does nothing on Linux but what every ENet program must call once.
    enet_initialize();
}

// Close leaves the thread unjoined only when it runs on the worker itself, from inside the
// callback. A thread cannot join itself, and destroying a std::thread that is still joinable ends
// the program, so in that case it is detached.
TNetPeerSession::~TNetPeerSession() {
    Close();
    if (FWorker.joinable()) {
        if (FWorker.get_id() == std::this_thread::get_id())
            FWorker.detach();
        else
            FWorker.join();
    }
}

// Creates the ENet host at the first need and keeps it until Close. Once one exists, port and
// peers are ignored: an enumeration followed by Connect shares one host with a single peer slot,
// and Host fails if an enumeration has already opened it. The two channels are 0 for guaranteed
// frames and 1 for the others.
uint32_t TNetPeerSession::EnsureHostLocked(uint16_t port, size_t peers) {
    if (FHost) return kNetOk;
    ENetAddress addr{};
    addr.host = ENET_HOST_ANY;
    addr.port = port;
    // A joiner binds any free port; a host the one asked for (0: any).
    ENetHost* h = enet_host_create(&addr, peers, 2, 0, 0);
    if (!h) return kNetErrCantCreate;
    // Without the hook, enumeration datagrams would go to ENet's parser and no query would be
    // answered.
    h->intercept = &NetInterceptHook;
    // Room above the largest frame, so that a larger one reaches us and is refused with a
    // log line instead of vanishing inside ENet.
    h->maximumPacketSize = 2 * kMaxPayload + 64;
    // An enumeration with no host name sends to the broadcast address, which the system refuses on
    // a socket without this option.
    enet_socket_set_option(h->socket, ENET_SOCKOPT_BROADCAST, 1);
    FHost = h;
    return kNetOk;
}

// Starts the one worker if none is attached. FStopping is cleared before the thread exists,
// because WorkerLoop tests it first and would otherwise leave at once after an earlier Close.
void TNetPeerSession::StartWorkerLocked() {
    if (FWorker.joinable()) return;
    FStopping = false;
    FWorker = std::thread([this] { WorkerLoop(); });
}

uint32_t TNetPeerSession::Host(const TNetApplicationDesc& desc, uint16_t port) {
    std::lock_guard<std::mutex> l(FLock);
    if (FHost) return kNetErrAlreadyStarted;
    // Some slots are kept beyond the player limit so that a joiner can still connect to a full
    // session and be told why it is refused. With MaxPlayers 8 there are 12 slots, of which at
    // most 7 go to players, the host needing none. MaxPlayers 0 means no player limit, and gets 64
    // slots.
    size_t peers = desc.MaxPlayers ? std::min<size_t>(desc.MaxPlayers + 4, 4000) : 64;
    uint32_t r = EnsureHostLocked(port, peers);
    if (!NetSucceeded(r)) return r;
    FDesc = desc;
    FDesc.InstanceGuid = NewInstanceGuid();
    FIsHost = true;
    FJoined = true;
    // The host is player 1 and joiners are numbered from 2 in order of arrival. An id is not given
    // out again within the session, so a late message about a departed player cannot be taken for
    // a new one.
    FLocalId = FHostId = 1;
    FNextPlayerId = 2;
    TNetMessage m;
    m.Type = TNetMessageType::CreatePlayer;
    m.PlayerId = FLocalId;
    m.PlayerFlags = kNetPlayerHost;
    // Queued before the worker starts, so the first thing the callback hears of a hosted session
    // is its own player.
    Post(std::move(m));
    StartWorkerLocked();
    return kNetOk;
}

// Registers an enumeration and returns at once; the worker sends the queries. Every answer arrives
// as EnumHostsResponse with this handle, and the end as AsyncOperationComplete. The handle stays 0
// on every failure.
uint32_t TNetPeerSession::EnumHosts(const TNetGuid& application, const std::string& host, uint16_t port,
                                    uint32_t attempts, uint32_t timeoutMs, uint32_t& handle) {
    std::lock_guard<std::mutex> l(FLock);
    handle = 0;
    if (port == 0 || attempts == 0) return kNetErrInvalidParam;
    uint32_t r = EnsureHostLocked(0, 1);
    if (!NetSucceeded(r)) return r;
    ENetAddress target{};
    if (host.empty())
        target.host = ENET_HOST_BROADCAST;
    else if (enet_address_set_host(&target, host.c_str()) != 0)
        return kNetErrInvalidParam;
    TEnumeration e;
    e.Handle = FNextHandle++;
    e.Application = application;
    e.Host = target.host;
    e.Port = port;
    e.AttemptsLeft = attempts;
    // The timeout is the gap between attempts, with a floor of 10 ms so the queries are spread
    // out. With 3 attempts of 500 ms, queries leave at about 0, 500 and 1000 ms and the deadline
    // is 1500, which gives the last query a full interval for its answers.
    e.IntervalMs = std::max<uint32_t>(timeoutMs, 10);
    e.StartMs = NetNowMs();
    e.NextSendMs = e.StartMs;
    e.DeadlineMs = e.StartMs + uint64_t(e.IntervalMs) * attempts;
    FEnumerations.push_back(e);
    handle = e.Handle;
    StartWorkerLocked();
    FWake.notify_all();
    return kNetPending;
}

void TNetPeerSession::SendEnumQueryLocked(TEnumeration& e) {
    std::vector<uint8_t> q;
    PutBytes(q, kEnumQueryMagic, sizeof kEnumQueryMagic);
    PutBytes(q, e.Application.data(), e.Application.size());
    // Time since the enumeration began, which the host echoes back unchanged. The round trip is
    // then measured on this machine's clock alone.
    PutU32(q, uint32_t(NetNowMs() - e.StartMs));
    // The padding is what lets the host answer: it never sends more than it was sent.
    q.resize(kEnumQueryBytes, 0);
    ENetAddress to{};
    to.host = e.Host;
    to.port = e.Port;
    ENetBuffer b;
    b.data = q.data();
    b.dataLength = q.size();
    // Sent through ENet's own socket, so that the answers come back to it and pass through the
    // intercept hook. A failed send is not reported; the remaining attempts make up for it.
    enet_socket_send(static_cast<ENetHost*>(FHost)->socket, &to, &b, 1);
}

// Starts a join and returns pending. The outcome is one ConnectComplete: posted when the host's
// welcome arrives, or by FailConnectLocked on refusal, disconnection or timeout. A finished
// enumeration does not stand in the way, since only hosting, being joined or a join under way
// counts as started.
uint32_t TNetPeerSession::Connect(const TNetGuid& application, const std::string& password, const std::string& host,
                                  uint16_t port, uint32_t timeoutMs) {
    std::lock_guard<std::mutex> l(FLock);
    if (FIsHost || FJoined || FConnecting) return kNetErrAlreadyStarted;
    if (port == 0 || host.empty() || password.size() > kMaxPasswordBytes) return kNetErrInvalidParam;
    ENetAddress addr{};
    if (enet_address_set_host(&addr, host.c_str()) != 0) return kNetErrInvalidParam;
    addr.port = port;
    uint32_t r = EnsureHostLocked(0, 1);
    if (!NetSucceeded(r)) return r;
    ENetPeer* p = enet_host_connect(static_cast<ENetHost*>(FHost), &addr, 2, 0);
    if (!p) return kNetErrCantCreate;
    FHostPeer = p;
    FRemotes.clear();
    TRemote toHost;
    toHost.Peer = p;
    toHost.Address = addr.host;
    toHost.SinceMs = NetNowMs();
    // JoinerHandleFrameLocked takes entry 0 as the host's record and fills in its id with the
    // welcome. Until then Welcomed is false and FindRemoteLocked does not see it.
    FRemotes.push_back(std::move(toHost));
    FJoinApplication = application;
    FJoinPassword = password;
    FConnecting = true;
    // Covers the whole join, ENet's handshake and the hello and welcome after it, because
    // FConnecting stays set until the welcome has been accepted.
    FConnectDeadlineMs = NetNowMs() + std::max<uint32_t>(timeoutMs, 10);
    StartWorkerLocked();
    FWake.notify_all();
    return kNetPending;
}

// Skips connections still waiting for their hello, which have no id yet. The pointer is good only
// until FRemotes is next changed.
TNetPeerSession::TRemote* TNetPeerSession::FindRemoteLocked(uint32_t id) {
    for (TRemote& r : FRemotes)
        if (r.Welcomed && r.Id == id) return &r;
    return nullptr;
}

// The channel itself carries the reliability: the receiver takes a frame from channel 0 as
// guaranteed, and the host uses that when it relays. ENet owns the packet once enet_peer_send
// succeeds; if it fails the packet is still ours and has to be destroyed here.
void TNetPeerSession::SendFrameLocked(void* peer, const std::vector<uint8_t>& frame, bool reliable) {
    ENetPacket* p = enet_packet_create(frame.data(), frame.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!p) return;
    if (enet_peer_send(static_cast<ENetPeer*>(peer), reliable ? 0 : 1, p) != 0) enet_packet_destroy(p);
}

// Data for the local player skips the network and goes straight to the queue. The host sends
// directly to the players; a joiner sends everything to the host, which relays it. Local copies
// are only queued here, so the callback gets them on the worker and not inside this call.
uint32_t TNetPeerSession::SendTo(uint32_t playerId, const void* data, size_t size, uint32_t flags) {
    std::lock_guard<std::mutex> l(FLock);
    if (!FHost) return kNetErrNotStarted;
    if (!FJoined) return kNetErrNoConnection;
    if (size > kMaxPayload || (size && !data)) return kNetErrInvalidParam;
    const bool reliable = (flags & kNetSendGuaranteed) != 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> frame;
    frame.reserve(size + 9);
    PutU8(frame, kFrameData);
    PutU32(frame, FLocalId);
    PutU32(frame, playerId);
    PutBytes(frame, bytes, size);
    if (playerId == FLocalId) {
        DeliverReceiveLocked(FLocalId, bytes, size);
    } else if (FIsHost) {
        if (playerId == kNetAllPlayers) {
            for (TRemote& r : FRemotes)
                if (r.Welcomed) SendFrameLocked(r.Peer, frame, reliable);
        } else {
            TRemote* r = FindRemoteLocked(playerId);
            if (!r) return kNetErrInvalidPlayer;
            SendFrameLocked(r->Peer, frame, reliable);
        }
    } else {
        if (playerId != kNetAllPlayers && std::find(FPlayers.begin(), FPlayers.end(), playerId) == FPlayers.end())
            return kNetErrInvalidPlayer;
        SendFrameLocked(FHostPeer, frame, reliable);
    }
    // The host does not send a broadcast back to its sender, so the sender's own copy is made here
    // unless the caller declined it.
    if (playerId == kNetAllPlayers && !(flags & kNetSendNoLoopback)) DeliverReceiveLocked(FLocalId, bytes, size);
    // Puts the packets on the wire now rather than at the worker's next pass.
    enet_host_flush(static_cast<ENetHost*>(FHost));
    FWake.notify_all();
    return kNetOk;
}

// Ends the loan of a received message whose callback returned kNetPending. Returning the same
// handle twice gives kNetErrInvalidHandle the second time.
uint32_t TNetPeerSession::ReturnBuffer(uint32_t handle) {
    std::lock_guard<std::mutex> l(FLock);
    return FOutstanding.erase(handle) ? kNetOk : kNetErrInvalidHandle;
}

void TNetPeerSession::SetPlayersPerAddress(uint32_t players) {
    std::lock_guard<std::mutex> l(FLock);
    FPlayersPerAddress = players;
}

uint32_t TNetPeerSession::PlayersPerAddressLocked() const {
    return FPlayersPerAddress ? FPlayersPerAddress : kDefaultPlayersPerAddress;
}

// Read when a connection is made, so a change leaves existing peers as they are. Zero keeps ENet's
// own timeouts.
void TNetPeerSession::SetPeerTimeout(uint32_t ms) {
    std::lock_guard<std::mutex> l(FLock);
    FPeerTimeoutMs = ms;
}

// Returns the time since the quietest connected peer was last heard, or 0 when there is none to
// measure. The host looks at welcomed peers that are not being dropped, a joiner at the host
// alone.
uint32_t TNetPeerSession::LongestSilenceMs() const {
    std::lock_guard<std::mutex> l(FLock);
    if (!FHost || FClosing) return 0;
    // ENet stamps lastReceiveTime with its own 32-bit clock, so the comparison must use that clock
    // and not NetNowMs. ENET_TIME_DIFFERENCE stays right when the clock wraps.
    const enet_uint32 now = enet_time_get();
    const auto silence = [now](const void* peer) -> uint32_t {
        const auto* p = static_cast<const ENetPeer*>(peer);
        return p && p->state == ENET_PEER_STATE_CONNECTED ? ENET_TIME_DIFFERENCE(now, p->lastReceiveTime) : 0;
    };
    if (!FIsHost) return FJoined ? silence(FHostPeer) : 0;
    uint32_t longest = 0;
    for (const TRemote& r : FRemotes)
        if (r.Welcomed && !r.Refused) longest = std::max(longest, silence(r.Peer));
    return longest;
}

// The name stays on this machine: no frame carries it, and GetPeerInfo returns it for the local
// player only. The cut is by bytes, not characters.
uint32_t TNetPeerSession::SetPeerInfo(const std::string& name) {
    std::lock_guard<std::mutex> l(FLock);
    FLocalName = name.substr(0, kNetMaxNameBytes);
    return kNetOk;
}

// For any player but the local one a successful call gives an empty name and just the flags. The
// host checks its welcomed connections, while a joiner checks FPlayers, the list built from the
// host's frames.
uint32_t TNetPeerSession::GetPeerInfo(uint32_t playerId, std::string& name, uint32_t& flags) {
    std::lock_guard<std::mutex> l(FLock);
    name.clear();
    flags = 0;
    if (!FJoined || playerId == 0) return kNetErrInvalidPlayer;
    bool known = playerId == FLocalId ||
                 (FIsHost ? FindRemoteLocked(playerId) != nullptr
                          : std::find(FPlayers.begin(), FPlayers.end(), playerId) != FPlayers.end());
    if (!known) return kNetErrInvalidPlayer;
    if (playerId == FLocalId) name = FLocalName;
    if (playerId == FHostId) flags |= kNetPlayerHost;
    return kNetOk;
}

// True once the worker has seen the last goodbye: on the host when no welcomed peer is left, on a
// joiner when HandleDisconnectLocked has cleared FJoined.
bool TNetPeerSession::ClosingDrainedLocked() const {
    if (FIsHost)
        return std::none_of(FRemotes.begin(), FRemotes.end(), [](const TRemote& r) { return r.Welcomed; });
    return !FJoined;
}

uint32_t TNetPeerSession::Close() {
    // What was sent guaranteed reaches every peer first: each is told the session closes once its
    // messages are acknowledged, and the worker services them meanwhile (kCloseDrainMs at most;
    // a peer that no longer answers is let go at the end).
    {
        std::unique_lock<std::mutex> l(FLock);
        if (FHost && FWorker.joinable() && !FStopping && (FIsHost || FJoined)) {
            FClosing = true;
            if (FIsHost) {
                for (TRemote& r : FRemotes)
                    if (r.Welcomed && !r.Refused) enet_peer_disconnect_later(static_cast<ENetPeer*>(r.Peer), kByeClosing);
            } else if (FHostPeer) {
                enet_peer_disconnect_later(static_cast<ENetPeer*>(FHostPeer), kByeClosing);
            }
            FWake.notify_all();
            // The wait releases FLock, which the worker needs to service the peers and to remove
            // them as they go.
            FDrained.wait_for(l, std::chrono::milliseconds(kCloseDrainMs), [this] { return ClosingDrainedLocked(); });
            if (!ClosingDrainedLocked()) LogLocked("session closed before every peer acknowledged what it was sent");
        }
    }
    FStopping = true;
    FWake.notify_all();
    // Done without holding FLock, since the worker has to take it to finish its current pass. When
    // called from the callback the join is skipped, as the worker would be waiting for itself.
    if (FWorker.joinable() && FWorker.get_id() != std::this_thread::get_id()) FWorker.join();
    std::lock_guard<std::mutex> l(FLock);
    if (!FHost) return kNetErrNotStarted;
    auto* h = static_cast<ENetHost*>(FHost);
    for (TRemote& r : FRemotes) {
        LogRefusalCountsLocked(r);
        // Peers still present get one unacknowledged notice, with no further waiting. The flush
        // has to come before the destroy, which frees the peers and leaves every Peer pointer
        // dangling; hence the clearing below.
        enet_peer_disconnect_now(static_cast<ENetPeer*>(r.Peer), 0);
    }
    enet_host_flush(h);
    enet_host_destroy(h);
    FHost = nullptr;
    FHostPeer = nullptr;
    FIsHost = FJoined = FConnecting = FClosing = false;
    FRemotes.clear();
    FPlayers.clear();
    FPending.clear();
    FEnumerations.clear();
    FEnumAnswers.clear();
    FSilent.clear();
    // Handles still on loan become invalid with the session. FNextHandle is not reset, so an old
    // handle does not match a buffer of the next session until the counter wraps.
    FOutstanding.clear();
    FLocalId = FHostId = 0;
    return kNetOk;
}

uint16_t TNetPeerSession::GetPort() const {
    std::lock_guard<std::mutex> l(FLock);
    return FHost ? static_cast<ENetHost*>(FHost)->address.port : 0;
}

uint32_t TNetPeerSession::GetLocalPlayerId() const {
    std::lock_guard<std::mutex> l(FLock);
    return FLocalId;
}

size_t TNetPeerSession::OutstandingBuffers() const {
    std::lock_guard<std::mutex> l(FLock);
    return FOutstanding.size();
}

// On the host, the player is sent the reason and disconnected once that is delivered;
// DestroyPlayer follows when the peer is gone, or after ExpireRemotesLocked loses patience. On a
// joiner the only id that can be found is the host's.
uint32_t TNetPeerSession::DropPlayer(uint32_t playerId, uint32_t reason, const std::string& why) {
    std::lock_guard<std::mutex> l(FLock);
    if (!FHost || !FJoined) return kNetErrNotStarted;
    TRemote* r = playerId == FLocalId ? nullptr : FindRemoteLocked(playerId);
    if (!r) return kNetErrInvalidPlayer;
    RefuseLocked(r, why);
    LogLocked("player " + std::to_string(playerId) + " dropped: " + why);
    if (FIsHost) {
        RejectLocked(*r, reason);
    } else {
        // Dropping the host is leaving the session.
        LogRefusalCountsLocked(*r);
        LeaveHostLocked(reason);
    }
    enet_host_flush(static_cast<ENetHost*>(FHost));
    FWake.notify_all();
    return kNetOk;
}

std::vector<std::string> TNetPeerSession::LogLines() const {
    std::lock_guard<std::mutex> l(FLock);
    return FLog;
}

// Keeps the newest kMaxLogLines lines for LogLines by discarding the oldest, and sends each line
// to the debug output as well.
void TNetPeerSession::LogLocked(const std::string& line) {
    if (FLog.size() >= kMaxLogLines) FLog.erase(FLog.begin());
    FLog.push_back(line);
    DebugOutputLine(line);
}

std::string TNetPeerSession::DescribeLocked(const TRemote& remote) const {
    std::string who = HostText(remote.Address);
    if (const auto* p = static_cast<const ENetPeer*>(remote.Peer)) who += ":" + std::to_string(p->address.port);
    if (remote.Welcomed) who += " (player " + std::to_string(remote.Id) + ")";
    return who;
}

// Records a refusal without disconnecting anyone; RejectLocked does that. The first of a kind is
// logged, later ones are only counted until LogRefusalCountsLocked writes the total. Kinds can
// hold a byte chosen by the peer, as in "unknown frame kind 200", so their number has to be
// capped. With no record to count in, each refusal is logged.
void TNetPeerSession::RefuseLocked(TRemote* remote, const std::string& kind) {
    if (!remote) {
        LogLocked("refused: " + kind);
        return;
    }
    // Bounded: a peer sending every kind still keeps a handful of counters.
    if (remote->Refusals.size() >= 64 && !remote->Refusals.count(kind)) return;
    if (remote->Refusals[kind]++ == 0) LogLocked("refused from " + DescribeLocked(*remote) + ": " + kind);
}

// Called just before a record goes. A kind seen once was already logged in full, so only repeats
// get a total.
void TNetPeerSession::LogRefusalCountsLocked(const TRemote& remote) {
    for (const auto& [kind, count] : remote.Refusals)
        if (count > 1)
            LogLocked("refused from " + DescribeLocked(remote) + ": " + kind + ", " + std::to_string(count) + " times");
}

// A joiner's end of the session: the host is left at once (unless it already went) and the game
// told why.
void TNetPeerSession::LeaveHostLocked(uint32_t result, bool disconnect) {
    if (disconnect) enet_peer_disconnect_now(static_cast<ENetPeer*>(FHostPeer), 0);
    FJoined = false;
    FHostPeer = nullptr;
    FRemotes.clear();
    FPlayers.clear();
    TNetMessage m;
    m.Type = TNetMessageType::TerminateSession;
    m.Result = result;
    Post(std::move(m));
}

// The later form of disconnect waits until the queued reject has been delivered; an immediate one
// could outrun the reason. From here HandleFrameLocked ignores the peer, and SinceMs restarts to
// time the wait for its acknowledgement.
void TNetPeerSession::RejectLocked(TRemote& remote, uint32_t result) {
    std::vector<uint8_t> x;
    PutU8(x, kFrameReject);
    PutU32(x, result);
    SendFrameLocked(remote.Peer, x, true);
    enet_peer_disconnect_later(static_cast<ENetPeer*>(remote.Peer), 0);
    remote.Refused = true;
    remote.SinceMs = NetNowMs();
}

// Removes connections that have sent no valid hello in time and refused ones that do not finish
// disconnecting. ENet raises no event for enet_peer_disconnect_now, so the removal and the
// announcement have to be done here.
void TNetPeerSession::ExpireRemotesLocked(uint64_t now) {
    if (!FIsHost) return;
    for (auto it = FRemotes.begin(); it != FRemotes.end();) {
        const bool silent = !it->Welcomed && !it->Refused && now - it->SinceMs >= kHelloDeadlineMs;
        // A refused peer that does not acknowledge its disconnection keeps no slot for long.
        const bool lingering = it->Refused && now - it->SinceMs >= 1000;
        if (!silent && !lingering) {
            ++it;
            continue;
        }
        if (silent) {
            RefuseLocked(&*it, "no hello within " + std::to_string(kHelloDeadlineMs) + " ms");
            // At most 1024 addresses are remembered, though one already known is still counted
            // when the table is full. HandleConnectLocked uses the count to turn away the next
            // connections from that address.
            if (FSilent.size() < 1024 || FSilent.count(it->Address)) {
                TSilent& s = FSilent[it->Address];
                ++s.Count;
                s.LastMs = now;
            }
        }
        LogRefusalCountsLocked(*it);
        // Copied before the erase destroys the record. The erase comes before the announcement so
        // that the departed player is not among those told; announcing does not alter FRemotes, so
        // the iterator stays good.
        const bool welcomed = it->Welcomed;
        const uint32_t id = it->Id;
        // Let go at once: the slot is free for the next one.
        enet_peer_disconnect_now(static_cast<ENetPeer*>(it->Peer), 0);
        it = FRemotes.erase(it);
        if (welcomed) AnnounceLeftLocked(id, kNetErrTimedOut);
    }
}

// Decides whether one query is answered, with a quota per address that all its ports share. The
// one-second window opens with a query, not on a clock boundary, and restarts with the first
// full-size query after it has run out.
bool TNetPeerSession::EnumAnswerAllowedLocked(uint32_t fromHost, uint64_t now, bool padded) {
    auto it = FEnumAnswers.find(fromHost);
    if (it == FEnumAnswers.end()) {
        // Bounded: when full, the windows that are over make room; else the address waits.
        if (FEnumAnswers.size() >= 1024)
            for (auto w = FEnumAnswers.begin(); w != FEnumAnswers.end();)
                w = now - w->second.StartMs >= 1000 ? FEnumAnswers.erase(w) : std::next(w);
        if (FEnumAnswers.size() >= 1024) return false;
        it = FEnumAnswers.emplace(fromHost, TEnumAnswerWindow{now, 0, 0, 0}).first;
    }
    TEnumAnswerWindow& w = it->second;
    if (!padded) {
        // ShortQueries is not reset with the window, so this line is logged once for as long as
        // the entry lives. Short queries do not use up the quota.
        if (w.ShortQueries++ == 0)
            LogLocked("refused from " + HostText(fromHost) + ": enumeration query shorter than " +
                      std::to_string(kEnumQueryBytes) + " bytes");
        return false;
    }
    if (now - w.StartMs >= 1000) {
        // The first query past the quota was logged when it happened, so a total is worth a line
        // only from two upwards. It is written when the next window opens.
        if (w.Refused > 1)
            LogLocked("refused from " + HostText(fromHost) + ": enumeration queries past " +
                      std::to_string(kEnumAnswersPerSecond) + " a second, " + std::to_string(w.Refused) + " times");
        w.StartMs = now;
        w.Answers = w.Refused = 0;
    }
    if (w.Answers < kEnumAnswersPerSecond) {
        ++w.Answers;
        return true;
    }
    if (w.Refused++ == 0)
        LogLocked("refused from " + HostText(fromHost) + ": enumeration queries past " +
                  std::to_string(kEnumAnswersPerSecond) + " a second");
    return false;
}

// Appends for WorkerLoop, which delivers in this order. Posting instead of calling the callback
// directly keeps the game's code from running while FLock is held.
void TNetPeerSession::Post(TNetMessage&& m) { FPending.push_back(std::move(m)); }

void TNetPeerSession::DeliverReceiveLocked(uint32_t from, const uint8_t* data, size_t size) {
    TNetMessage m;
    m.Type = TNetMessageType::Receive;
    m.PlayerId = from;
    m.Handle = FNextHandle++;
    // When the counter wraps to 0 that value is skipped, because EnumHosts uses 0 for no handle.
    // Both kinds of handle come from the same counter.
    if (m.Handle == 0) m.Handle = FNextHandle++;
    // The copy is needed: the bytes belong to the caller or to an ENet packet, and are gone by the
    // time the callback runs.
    m.Data.assign(data, data + size);
    FOutstanding.insert(m.Handle);
    Post(std::move(m));
}

// Each pass services ENet and takes the queued messages under the lock, then delivers them without
// it. FLock is not recursive, so a callback calling SendTo or ReturnBuffer would deadlock if it
// were held. Messages left in the batch when stopping begins are dropped.
void TNetPeerSession::WorkerLoop() {
    while (!FStopping) {
        std::vector<TNetMessage> batch;
        {
            std::lock_guard<std::mutex> l(FLock);
            if (FHost) ServiceLocked();
            batch.swap(FPending);
        }
        for (TNetMessage& m : batch) {
            if (FStopping) break;
            uint32_t r = FCallback ? FCallback(m) : kNetOk;
            // Any result but kNetPending means the callback is done with the buffer, so its handle
            // is released here. With kNetPending it stays valid until ReturnBuffer.
            if (m.Type == TNetMessageType::Receive && r != kNetPending) {
                std::lock_guard<std::mutex> l(FLock);
                FOutstanding.erase(m.Handle);
            }
        }
        std::unique_lock<std::mutex> l(FLock);
        // Incoming datagrams wake nobody, so the socket is polled after at most about 2 ms. A
        // queued message or a stop ends the wait early; a notification with neither goes back to
        // waiting.
        FWake.wait_for(l, std::chrono::milliseconds(2), [this] { return FStopping.load() || !FPending.empty(); });
    }
}

void TNetPeerSession::ServiceLocked() {
    auto* h = static_cast<ENetHost*>(FHost);
    ENetEvent ev;
    // Intercept runs inside enet_host_service, so the session must be named before the loop and
    // cleared after it.
    tServicedSession = this;
    // Bounded: a flood of datagrams cannot keep the worker here for ever.
    for (int i = 0; i < 256 && FHost && enet_host_service(h, &ev, 0) > 0; ++i) {
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: HandleConnectLocked(ev.peer); break;
        case ENET_EVENT_TYPE_DISCONNECT: HandleDisconnectLocked(ev.peer, ev.data == kByeClosing); break;
        case ENET_EVENT_TYPE_RECEIVE:
            HandleFrameLocked(ev.peer, ev.packet->data, ev.packet->dataLength, ev.channelID == 0);
            enet_packet_destroy(ev.packet);
            break;
        default: break;
        }
    }
    tServicedSession = nullptr;
    if (FClosing && ClosingDrainedLocked()) FDrained.notify_all();

    // Read after the events, not before: peers that connected just now have SinceMs set during the
    // loop, and an earlier reading could make the unsigned difference wrap and expire them at
    // once.
    const uint64_t now = NetNowMs();
    ExpireRemotesLocked(now);
    for (auto it = FEnumerations.begin(); it != FEnumerations.end();) {
        if (it->AttemptsLeft && now >= it->NextSendMs) {
            SendEnumQueryLocked(*it);
            --it->AttemptsLeft;
            it->NextSendMs = now + it->IntervalMs;
        }
        // Completion is success even if no host answered; the answers, if any, were posted
        // separately before it.
        if (now >= it->DeadlineMs) {
            TNetMessage m;
            m.Type = TNetMessageType::AsyncOperationComplete;
            m.Handle = it->Handle;
            m.Result = kNetOk;
            Post(std::move(m));
            it = FEnumerations.erase(it);
        } else {
            ++it;
        }
    }
    if (FConnecting && now >= FConnectDeadlineMs) {
        // Frees the peer slot without a notice or an event, so the failure must be reported here.
        // The host has one slot when joining, and a new Connect needs it.
        enet_peer_reset(static_cast<ENetPeer*>(FHostPeer));
        FailConnectLocked(kNetErrTimedOut);
    }
}

// Ends a join that did not succeed. The ENet host stays open, so Connect can be called again
// without Close.
void TNetPeerSession::FailConnectLocked(uint32_t result) {
    FConnecting = false;
    FHostPeer = nullptr;
    FRemotes.clear();
    TNetMessage m;
    m.Type = TNetMessageType::ConnectComplete;
    m.Result = result;
    Post(std::move(m));
}

void TNetPeerSession::HandleConnectLocked(void* peer) {
    // The 0 keeps ENet's default retry limit, while equal minimum and maximum make the peer time
    // out after about the chosen time without an acknowledgement.
    if (FPeerTimeoutMs) enet_peer_timeout(static_cast<ENetPeer*>(peer), 0, FPeerTimeoutMs, FPeerTimeoutMs);
    if (FIsHost && FClosing) {
        enet_peer_disconnect_now(static_cast<ENetPeer*>(peer), 0);
        return;
    }
    if (FIsHost) {
        // Known only once it has said hello with the right application.
        TRemote r;
        r.Peer = peer;
        r.Address = static_cast<ENetPeer*>(peer)->address.host;
        r.SinceMs = NetNowMs();
        // An address whose connections kept silent is not served for a while; hellos on their
        // way count for nothing here.
        auto silent = FSilent.find(r.Address);
        // The count is forgotten once the address has had no silent connection for
        // kSilentMemoryMs; it then starts again from nothing.
        if (silent != FSilent.end() && r.SinceMs - silent->second.LastMs >= kSilentMemoryMs) {
            FSilent.erase(silent);
            silent = FSilent.end();
        }
        // Stored first, because the refusal below has to mark the record in FRemotes, not the
        // local one. Marking it Refused is also what makes a hello already on its way be ignored.
        FRemotes.push_back(std::move(r));
        if (silent != FSilent.end() && silent->second.Count >= kMaxSilentPerAddress) {
            RefuseLocked(&FRemotes.back(), std::to_string(silent->second.Count) +
                                               " connections from this address said no hello in time");
            RejectLocked(FRemotes.back(), kNetErrAddressFull);
        }
        return;
    }
    if (peer != FHostPeer || !FConnecting) {
        enet_peer_disconnect_now(static_cast<ENetPeer*>(peer), 0);
        return;
    }
    // Kind, application guid, password length and password, in the order HostHandleHelloLocked
    // reads them. The connection alone does not make a player; that waits for the welcome.
    std::vector<uint8_t> hello;
    PutU8(hello, kFrameHello);
    PutBytes(hello, FJoinApplication.data(), FJoinApplication.size());
    PutU8(hello, uint8_t(FJoinPassword.size()));
    PutBytes(hello, FJoinPassword.data(), FJoinPassword.size());
    SendFrameLocked(peer, hello, true);
}

// On the host, a peer that was never welcomed disappears without a message, as the game never
// heard of it. On a joiner the state decides the outcome: a join under way fails, and a running
// session ends as closed or timed out.
void TNetPeerSession::HandleDisconnectLocked(void* peer, bool closed) {
    // While this machine closes, every peer that goes was told to.
    closed = closed || FClosing;
    if (FIsHost) {
        auto it = std::find_if(FRemotes.begin(), FRemotes.end(), [peer](const TRemote& r) { return r.Peer == peer; });
        if (it == FRemotes.end()) return;
        LogRefusalCountsLocked(*it);
        const bool welcomed = it->Welcomed;
        const uint32_t id = it->Id;
        FRemotes.erase(it);
        if (welcomed) AnnounceLeftLocked(id, closed ? kNetOk : kNetErrTimedOut);
        return;
    }
    if (peer != FHostPeer) return;
    if (FConnecting) {
        FailConnectLocked(kNetErrNoConnection);
        return;
    }
    if (FJoined) {
        if (!FRemotes.empty()) LogRefusalCountsLocked(FRemotes[0]);
        LeaveHostLocked(closed ? kNetErrHostTerminated : kNetErrTimedOut, false);
    }
}

// The player must already be out of FRemotes, or it would be sent news of its own departure. The
// reason goes only to the local game: the frame holds just the id.
void TNetPeerSession::AnnounceLeftLocked(uint32_t id, uint32_t why) {
    std::vector<uint8_t> left;
    PutU8(left, kFrameLeft);
    PutU32(left, id);
    for (TRemote& r : FRemotes)
        if (r.Welcomed) SendFrameLocked(r.Peer, left, true);
    TNetMessage m;
    m.Type = TNetMessageType::DestroyPlayer;
    m.PlayerId = id;
    m.Result = why;
    Post(std::move(m));
}

// On the host, checks that hold for every frame come first, then the kind is matched with the
// peer's stage: one hello, and data only after it. A refused frame is dropped and the peer stays
// connected. On a joiner, frames from any peer but the host are ignored.
void TNetPeerSession::HandleFrameLocked(void* peer, const uint8_t* data, size_t size, bool reliable) {
    if (FIsHost) {
        auto it = std::find_if(FRemotes.begin(), FRemotes.end(), [peer](const TRemote& r) { return r.Peer == peer; });
        if (it == FRemotes.end() || it->Refused) return;
        TRemote& r = *it;
        if (size == 0) return RefuseLocked(&r, "empty frame");
        if (size > kMaxPayload + 9) return RefuseLocked(&r, "frame larger than " + std::to_string(kMaxPayload + 9) + " bytes");
        switch (data[0]) {
        case kFrameHello:
            if (r.Welcomed) return RefuseLocked(&r, "second hello");
            return HostHandleHelloLocked(r, data, size);
        case kFrameData:
            if (!r.Welcomed) return RefuseLocked(&r, "data before its hello");
            return HostHandleDataLocked(r, data, size, reliable);
        case kFrameWelcome:
        case kFrameReject:
        case kFrameJoined:
        case kFrameLeft: return RefuseLocked(&r, std::string("frame '") + char(data[0]) + "' only the host sends");
        default: return RefuseLocked(&r, "unknown frame kind " + std::to_string(data[0]));
        }
    }
    if (peer == FHostPeer) JoinerHandleFrameLocked(data, size, reliable);
}

// Admits a joiner or rejects it with the first reason that applies: form, application, password,
// then room. A session without a password accepts whatever the hello carries. Bytes left over
// after the password make the hello malformed.
void TNetPeerSession::HostHandleHelloLocked(TRemote& remote, const uint8_t* data, size_t size) {
    TNetFrameReader rd(data + 1, size - 1);
    TNetGuid app{};
    uint8_t pwLen = 0;
    std::string pw;
    uint32_t refuse = kNetOk;
    const char* why = nullptr;
    if (!rd.Bytes(app.data(), app.size()) || !rd.U8(pwLen) || !rd.Text(pw, pwLen) || rd.Left() != 0)
        refuse = kNetErrInvalidParam, why = "malformed hello";
    else if (app != FDesc.ApplicationGuid)
        refuse = kNetErrInvalidApplication, why = "hello for another application";
    else if (!FDesc.Password.empty() && pw != FDesc.Password)
        refuse = kNetErrInvalidPassword, why = "hello with a wrong password";
    else {
        // The count starts at 1 for the host, and the newcomer is not in it yet. With MaxPlayers 4
        // and three joiners welcomed, players is 4 and the next is turned away. The host itself
        // does not count toward the limit per address.
        size_t players = 1, fromAddress = 0;
        for (const TRemote& r : FRemotes) {
            players += r.Welcomed ? 1 : 0;
            fromAddress += r.Welcomed && r.Address == remote.Address ? 1 : 0;
        }
        if (FDesc.MaxPlayers && players >= FDesc.MaxPlayers) refuse = kNetErrSessionFull, why = "hello to a full session";
        else if (fromAddress >= PlayersPerAddressLocked()) refuse = kNetErrAddressFull;
    }
    // Handled apart because its text includes the limit and is built here; why is still null in
    // this case.
    if (refuse == kNetErrAddressFull) {
        RefuseLocked(&remote, "more than " + std::to_string(PlayersPerAddressLocked()) + " players from one address");
        RejectLocked(remote, refuse);
        return;
    }
    if (refuse != kNetOk) {
        RefuseLocked(&remote, why);
        RejectLocked(remote, refuse);
        return;
    }
    remote.Id = FNextPlayerId++;
    std::vector<uint8_t> joined;
    PutU8(joined, kFrameJoined);
    PutU32(joined, remote.Id);
    // The newcomer is marked welcomed only after this loop, so it is neither told of itself nor
    // listed. If the host is 1 and players 2 and 3 are present, player 4 gets 1, 2, 3 in a welcome
    // of 13 + 12 = 25 bytes.
    std::vector<uint32_t> others{FLocalId};
    for (TRemote& r : FRemotes)
        if (r.Welcomed) {
            others.push_back(r.Id);
            SendFrameLocked(r.Peer, joined, true);
        }
    remote.Welcomed = true;
    std::vector<uint8_t> w;
    PutU8(w, kFrameWelcome);
    PutU32(w, remote.Id);
    PutU32(w, FHostId);
    PutU32(w, uint32_t(others.size()));
    for (uint32_t id : others) PutU32(w, id);
    SendFrameLocked(remote.Peer, w, true);
    TNetMessage m;
    m.Type = TNetMessageType::CreatePlayer;
    m.PlayerId = remote.Id;
    Post(std::move(m));
}

// Delivers or relays a joiner's data. The frame is rebuilt with the id of the connection it came
// by, so a player cannot send under another's id, and it goes on with the reliability it arrived
// with.
void TNetPeerSession::HostHandleDataLocked(TRemote& remote, const uint8_t* data, size_t size, bool reliable) {
    TNetFrameReader rd(data + 1, size - 1);
    uint32_t claimedFrom = 0, to = 0;
    if (!rd.U32(claimedFrom) || !rd.U32(to)) return RefuseLocked(&remote, "data frame shorter than its header");
    (void)claimedFrom;  // the connection says who sent it, not the frame
    if (to == remote.Id) return RefuseLocked(&remote, "data to itself");
    if (to != kNetAllPlayers && to != FLocalId && !FindRemoteLocked(to))
        return RefuseLocked(&remote, "data to an unknown player");
    const uint8_t* payload = rd.Here();
    const size_t n = rd.Left();
    std::vector<uint8_t> frame;
    frame.reserve(n + 9);
    PutU8(frame, kFrameData);
    PutU32(frame, remote.Id);
    PutU32(frame, to);
    PutBytes(frame, payload, n);
    if (to == kNetAllPlayers) {
        for (TRemote& r : FRemotes)
            if (r.Welcomed && r.Peer != remote.Peer) SendFrameLocked(r.Peer, frame, reliable);
        // The host is a player too, so a broadcast is also delivered here. The sender is left out
        // above because SendTo made its local copy.
        DeliverReceiveLocked(remote.Id, payload, n);
    } else if (to == FLocalId) {
        DeliverReceiveLocked(remote.Id, payload, n);
    } else if (TRemote* r = FindRemoteLocked(to)) {
        SendFrameLocked(r->Peer, frame, reliable);
    }
}

void TNetPeerSession::JoinerHandleFrameLocked(const uint8_t* data, size_t size, bool reliable) {
    (void)reliable;
    TRemote* host = FRemotes.empty() ? nullptr : &FRemotes[0];
    if (size == 0) return RefuseLocked(host, "empty frame");
    TNetFrameReader rd(data + 1, size - 1);
    const uint8_t kind = data[0];
    if (FConnecting) {
        if (kind == kFrameReject) {
            // Remains the result if the frame is too short to hold a code. A success code is
            // replaced as well, so that a refusal cannot reach the game as a completed join.
            uint32_t r = kNetErrGeneric;
            rd.U32(r);
            if (NetSucceeded(r)) r = kNetErrGeneric;
            enet_peer_disconnect_now(static_cast<ENetPeer*>(FHostPeer), 0);
            FailConnectLocked(r);
            return;
        }
        if (kind != kFrameWelcome) return RefuseLocked(host, "frame before the welcome");
        uint32_t self = 0, hostId = 0, count = 0;
        // The length must match the count exactly: with 3 players, 12 bytes remain. This is why
        // the reads in the loop below cannot fail.
        if (!rd.U32(self) || !rd.U32(hostId) || !rd.U32(count) || count > kMaxWelcomePlayers ||
            rd.Left() != size_t(count) * 4 || self == 0 || hostId == 0 || self == hostId) {
            RefuseLocked(host, "malformed welcome");
            enet_peer_disconnect_now(static_cast<ENetPeer*>(FHostPeer), 0);
            FailConnectLocked(kNetErrGeneric);
            return;
        }
        FConnecting = false;
        FJoined = true;
        FLocalId = self;
        FHostId = hostId;
        FRemotes[0].Id = hostId;
        FRemotes[0].Welcomed = true;
        FPlayers.assign(1, self);
        TNetMessage local;
        local.Type = TNetMessageType::CreatePlayer;
        local.PlayerId = self;
        // The local player is posted first, then the others, then ConnectComplete, so the game
        // knows everyone present by the time it learns that it has joined.
        Post(std::move(local));
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            rd.U32(id);
            // Zero is no player, and FPlayers already holds this machine, so its own id or a
            // repeated one in the list does not create a second player.
            if (id == 0 || std::find(FPlayers.begin(), FPlayers.end(), id) != FPlayers.end()) continue;
            FPlayers.push_back(id);
            TNetMessage m;
            m.Type = TNetMessageType::CreatePlayer;
            m.PlayerId = id;
            m.PlayerFlags = id == hostId ? kNetPlayerHost : 0;
            Post(std::move(m));
        }
        TNetMessage done;
        done.Type = TNetMessageType::ConnectComplete;
        done.Result = kNetOk;
        Post(std::move(done));
        return;
    }
    if (!FJoined) return;
    uint32_t id = 0;
    switch (kind) {
    case kFrameReject: {
        // The host drops this machine (it sent more than its share): the session ends here.
        uint32_t r = kNetErrGeneric;
        rd.U32(r);
        if (NetSucceeded(r)) r = kNetErrGeneric;
        LogLocked(std::string("dropped by the host: ") + NetResultName(r));
        if (host) LogRefusalCountsLocked(*host);
        // Last, because it clears FRemotes and leaves host dangling.
        LeaveHostLocked(r);
        return;
    }
    case kFrameJoined:
        if (!rd.U32(id) || id == 0) return RefuseLocked(host, "malformed player announcement");
        if (std::find(FPlayers.begin(), FPlayers.end(), id) != FPlayers.end()) return RefuseLocked(host, "a player announced twice");
        FPlayers.push_back(id);
        {
            TNetMessage m;
            m.Type = TNetMessageType::CreatePlayer;
            m.PlayerId = id;
            Post(std::move(m));
        }
        break;
    case kFrameLeft: {
        // A departure naming this player is refused: the host ends this machine's part with a
        // reject frame or by disconnecting.
        if (!rd.U32(id) || id == FLocalId) return RefuseLocked(host, "malformed departure");
        auto it = std::find(FPlayers.begin(), FPlayers.end(), id);
        if (it == FPlayers.end()) return RefuseLocked(host, "departure of an unknown player");
        FPlayers.erase(it);
        TNetMessage m;
        m.Type = TNetMessageType::DestroyPlayer;
        m.PlayerId = id;
        Post(std::move(m));
        break;
    }
    case kFrameData: {
        uint32_t to = 0;
        if (!rd.U32(id) || !rd.U32(to)) return RefuseLocked(host, "data frame shorter than its header");
        if (to != kNetAllPlayers && to != FLocalId) return RefuseLocked(host, "data for another player");
        // Announcements use channel 0 and unguaranteed data channel 1, and ENet keeps order only
        // within a channel. Such data from a new player can therefore arrive before the player is
        // announced, and is dropped.
        if (std::find(FPlayers.begin(), FPlayers.end(), id) == FPlayers.end())
            return RefuseLocked(host, "data from an unknown player");
        DeliverReceiveLocked(id, rd.Here(), rd.Left());
        break;
    }
    default: RefuseLocked(host, "unknown frame kind " + std::to_string(kind)); break;
    }
}

// Handles enumeration datagrams, which come from addresses that need no connection. True means
// consumed, even when the content is malformed or not for us; false leaves the datagram to ENet.
// It runs inside ServiceLocked with FLock held, so it must not lock again.
bool TNetPeerSession::Intercept(const uint8_t* data, size_t size, uint32_t fromHost, uint16_t fromPort) {
    if (size < 8) return false;
    const bool query = std::memcmp(data, kEnumQueryMagic, 8) == 0;
    const bool answer = std::memcmp(data, kEnumAnswerMagic, 8) == 0;
    if (!query && !answer) return false;
    TNetFrameReader rd(data + 8, size - 8);
    TNetGuid app{};
    if (!rd.Bytes(app.data(), app.size())) return true;
    ENetAddress from{};
    from.host = fromHost;
    from.port = fromPort;
    if (query) {
        uint32_t stamp = 0;
        // Only a host of the same application answers, and others stay silent. This test precedes
        // the quota, so queries for another application do not use it up.
        if (!FIsHost || !rd.U32(stamp) || app != FDesc.ApplicationGuid) return true;
        // Answered only in full and never larger than the query: the sender pays for the bytes.
        if (!EnumAnswerAllowedLocked(fromHost, NetNowMs(), size >= kEnumQueryBytes)) return true;
        size_t players = 1;
        for (const TRemote& r : FRemotes) players += r.Welcomed ? 1 : 0;
        std::vector<uint8_t> a;
        PutBytes(a, kEnumAnswerMagic, 8);
        PutBytes(a, FDesc.ApplicationGuid.data(), 16);
        PutBytes(a, FDesc.InstanceGuid.data(), 16);
        PutU32(a, FDesc.Flags);
        PutU32(a, FDesc.MaxPlayers);
        PutU32(a, uint32_t(players));
        // Returned as received, so the host keeps no record of who asked and the two clocks need
        // not agree.
        PutU32(a, stamp);
        const std::string name = FDesc.SessionName.substr(0, kNetMaxNameBytes);
        PutU8(a, uint8_t(name.size()));
        PutBytes(a, name.data(), name.size());
        const size_t reserved = std::min(FDesc.ReservedData.size(), kNetMaxReservedData);
        PutU16(a, uint16_t(reserved));
        PutBytes(a, FDesc.ReservedData.data(), reserved);
        if (a.size() > size) return true;  // cannot happen: the padded size holds the largest
        ENetBuffer b;
        b.data = a.data();
        b.dataLength = a.size();
        enet_socket_send(static_cast<ENetHost*>(FHost)->socket, &from, &b, 1);
        return true;
    }
    TNetMessage m;
    m.Type = TNetMessageType::EnumHostsResponse;
    TNetApplicationDesc& d = m.Session;
    d.ApplicationGuid = app;
    uint32_t stamp = 0;
    uint8_t nameLen = 0;
    uint16_t reservedLen = 0;
    if (!rd.Bytes(d.InstanceGuid.data(), 16) || !rd.U32(d.Flags) || !rd.U32(d.MaxPlayers) ||
        !rd.U32(d.CurrentPlayers) || !rd.U32(stamp) || !rd.U8(nameLen) || !rd.Text(d.SessionName, nameLen) ||
        !rd.U16(reservedLen) || reservedLen > kNetMaxReservedData || rd.Left() != reservedLen)
        return true;
    d.ReservedData.assign(rd.Here(), rd.Here() + reservedLen);
    // An answer is matched by application; with no such enumeration running, as after the
    // deadline, it is dropped.
    auto e = std::find_if(FEnumerations.begin(), FEnumerations.end(),
                          [&](const TEnumeration& x) { return x.Application == app; });
    if (e == FEnumerations.end()) return true;
    m.Handle = e->Handle;
    const uint64_t elapsed = NetNowMs() - e->StartMs;
    // A query sent 500 ms after the start carries 500; if its answer comes at 540, the round trip
    // is 40 ms. A stamp later than the elapsed time gives 0 instead of wrapping to a huge value.
    m.RoundTripMs = elapsed >= stamp ? uint32_t(elapsed - stamp) : 0;
    m.SenderHost = HostText(fromHost);
    m.SenderPort = fromPort;
    Post(std::move(m));
    return true;
}
