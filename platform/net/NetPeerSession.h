#pragma once
// Peer sessions over UDP (ENet): host a session, enumerate the sessions a host offers, join one,
// learn the players, send guaranteed or plain messages to one player or to all. Every event
// (player created or gone, message received, enumeration answer, operation complete) reaches the
// owner through one callback, always on the session's worker thread, never while the session's
// lock is held, so the callback may call back into the session.
//
// The session is a star: the host assigns the player ids and relays what a player sends to
// another; each joiner holds one connection, to the host. A joiner never sees a frame it did not
// get from the host, and the host stamps every relayed message with the id of the connection it
// came from, so the sender id of a received message cannot be forged by another player.
//
// Enumeration runs over the same UDP socket as the session: a query datagram names the
// application; the host answers with its session description. A query is padded to the size of
// the largest answer and an answer is never larger than its query, so that a forged source
// address cannot turn a small datagram into a large one aimed at another machine; each address
// gets a few answers a second.
//
// Outside input is bounded: a connection must say hello within kHelloDeadlineMs; an address
// whose connections kept silent kMaxSilentPerAddress times (within kSilentMemoryMs) is refused at
// once for a while; one address has at most SetPlayersPerAddress players welcomed (people behind
// one router), those past it are refused with that reason; and a malformed or misplaced frame is
// dropped. Every refusal is logged once per peer and kind; the count of each kind follows when
// the peer goes (see LogLines).

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using TNetGuid = std::array<uint8_t, 16>;

// Result codes, in the layout of the old transport's (success 0, failure with the high bit).
enum : uint32_t {
    kNetOk = 0,
    kNetPending = 0x0015800E,
    kNetErrGeneric = 0x80004005,
    kNetErrInvalidParam = 0x80070057,
    kNetErrNotStarted = 0x80158390,
    kNetErrAlreadyStarted = 0x80158050,
    kNetErrCantCreate = 0x80158080,
    kNetErrNoConnection = 0x80158360,
    kNetErrInvalidPlayer = 0x801582A0,
    kNetErrInvalidApplication = 0x80158180,
    kNetErrInvalidPassword = 0x80158200,
    kNetErrSessionFull = 0x801584A0,
    kNetErrTimedOut = 0x801584F0,
    kNetErrInvalidHandle = 0x801581A0,
    kNetErrHostTerminated = 0x80158100,
    // Ours: the peer sent more than its share of messages before they could be handled.
    kNetErrTooManyMessages = 0x80158FF0,
    // Ours: the address already has as many players as one address may have.
    kNetErrAddressFull = 0x80158FF1,
};
inline bool NetSucceeded(uint32_t r) { return (r & 0x80000000u) == 0; }
// The name of a result code ("NET_OK", "NET_E_TIMEDOUT", …; "NET_E_UNKNOWN" for others).
const char* NetResultName(uint32_t result);

// Send flags.
enum : uint32_t {
    kNetSendGuaranteed = 0x8,
    kNetSendNoLoopback = 0x20,
};
// Player flag of the host.
inline constexpr uint32_t kNetPlayerHost = 4;
// Sends addressed to this id go to every player.
inline constexpr uint32_t kNetAllPlayers = 0;

// What a session says of itself: at hosting, and in every enumeration answer.
struct TNetApplicationDesc {
    TNetGuid ApplicationGuid{};
    TNetGuid InstanceGuid{};
    std::string SessionName;  // UTF-8, at most 255 bytes travel
    uint32_t Flags = 0;
    uint32_t MaxPlayers = 0;  // 0: no limit
    uint32_t CurrentPlayers = 0;
    std::string Password;  // never sent in an enumeration answer
    std::vector<uint8_t> ReservedData;  // at most kNetMaxReservedData bytes travel
};
inline constexpr size_t kNetMaxReservedData = 1024;
inline constexpr size_t kNetMaxNameBytes = 255;

enum class TNetMessageType : uint32_t {
    AsyncOperationComplete = 1,
    ConnectComplete,
    CreatePlayer,
    DestroyPlayer,
    EnumHostsResponse,
    Receive,
    TerminateSession,
};
const char* NetMessageTypeName(TNetMessageType t);

struct TNetMessage {
    TNetMessageType Type = TNetMessageType::AsyncOperationComplete;
    uint32_t Handle = 0;    // operation (async complete), receive buffer (receive)
    // Async complete, connect complete; why a player went (destroy player: kNetOk when it closed
    // its session, kNetErrTimedOut when it stopped answering) or the session ended (terminate
    // session: kNetErrHostTerminated when the host closed it, kNetErrTimedOut when it stopped
    // answering, else the reason the host gave for dropping this machine).
    uint32_t Result = kNetOk;
    uint32_t PlayerId = 0;  // created or destroyed player; sender of a receive
    uint32_t PlayerFlags = 0;  // of a created player
    std::vector<uint8_t> Data;  // received payload
    // Enumeration answer: the session and where it answered from.
    TNetApplicationDesc Session;
    std::string SenderHost;  // dotted address
    uint16_t SenderPort = 0;
    uint32_t RoundTripMs = 0;
};

class TNetPeerSession {
public:
    // Returns kNetPending for a receive to keep its buffer until ReturnBuffer, else kNetOk.
    using TCallback = std::function<uint32_t(const TNetMessage&)>;

    explicit TNetPeerSession(TCallback callback);
    ~TNetPeerSession();
    TNetPeerSession(const TNetPeerSession&) = delete;
    TNetPeerSession& operator=(const TNetPeerSession&) = delete;

    // Hosts on `port` (0: any free port, see GetPort). The local player (host flag) is created
    // through the callback.
    uint32_t Host(const TNetApplicationDesc& desc, uint16_t port);
    // Queries `host`:`port` (host empty: broadcast on the local network) `attempts` times; the
    // answers come as enumeration responses, then an operation complete with `handle`.
    uint32_t EnumHosts(const TNetGuid& application, const std::string& host, uint16_t port, uint32_t attempts,
                       uint32_t timeoutMs, uint32_t& handle);
    // Joins the session at `host`:`port`: a connect complete follows (with its result), then on
    // success one create-player for the local player and one per player already there.
    uint32_t Connect(const TNetGuid& application, const std::string& password, const std::string& host,
                     uint16_t port, uint32_t timeoutMs = 3000);
    // Sends to one player or to all (kNetAllPlayers). Flags: kNetSendGuaranteed, kNetSendNoLoopback.
    uint32_t SendTo(uint32_t playerId, const void* data, size_t size, uint32_t flags);
    // Gives back a receive buffer kept by a kNetPending answer; a second return is refused.
    uint32_t ReturnBuffer(uint32_t handle);
    uint32_t SetPeerInfo(const std::string& name);
    uint32_t GetPeerInfo(uint32_t playerId, std::string& name, uint32_t& flags);
    // Leaves or ends the session and stops the worker; the callback is not called afterwards.
    // Before it goes, what was sent guaranteed is acknowledged by every peer (kCloseDrainMs at
    // most), and the peers hear that the session closed rather than that it stopped answering.
    uint32_t Close();
    // A peer that has acknowledged nothing for `ms` is lost (0: ENet's own bounds, 5 to 30 s).
    // Applies to the connections made afterwards.
    void SetPeerTimeout(uint32_t ms);
    // How long the quietest connected peer has acknowledged nothing, in ms (host: its joiners;
    // joiner: the host; 0 without one). A live link answers within ENet's ping interval.
    uint32_t LongestSilenceMs() const;
    // The players one address may have welcomed at once (0: kDefaultPlayersPerAddress); a host
    // sets it to its map's players.
    void SetPlayersPerAddress(uint32_t players);

    bool IsOpen() const { return FHost != nullptr; }
    uint16_t GetPort() const;
    uint32_t GetLocalPlayerId() const;
    // Receive buffers handed out and not yet returned.
    size_t OutstandingBuffers() const;
    // Drops a player with the reason told to it first (host: that joiner; joiner: the host,
    // which ends the session). The refusal is logged. kNetErrInvalidPlayer for an unknown id.
    uint32_t DropPlayer(uint32_t playerId, uint32_t reason, const std::string& why);
    // The transport's log lines (refusals and their counts), oldest first, the last kMaxLogLines.
    std::vector<std::string> LogLines() const;

    // Largest payload of one message.
    static constexpr size_t kMaxPayload = 64 * 1024;
    static constexpr uint32_t kHelloDeadlineMs = 3000;
    static constexpr size_t kMaxSilentPerAddress = 4;
    static constexpr uint64_t kSilentMemoryMs = 30000;
    static constexpr uint32_t kDefaultPlayersPerAddress = 8;
    // Every enumeration query is padded to this size; no answer is larger.
    static constexpr size_t kEnumQueryBytes = 1400;
    static constexpr uint32_t kEnumAnswersPerSecond = 8;
    static constexpr size_t kMaxLogLines = 256;
    static constexpr uint32_t kCloseDrainMs = 5000;

    // The raw-datagram hook of the socket (internal).
    bool Intercept(const uint8_t* data, size_t size, uint32_t fromHost, uint16_t fromPort);

private:
    struct TRemote {
        void* Peer = nullptr;  // ENetPeer
        uint32_t Id = 0;       // 0 until welcomed
        bool Welcomed = false;
        uint32_t Address = 0;  // the peer's IPv4 address, network order
        uint64_t SinceMs = 0;  // connected at; once refused, when the refusal was sent
        bool Refused = false;  // told to go: reset if it has not gone within a second
        std::map<std::string, uint32_t> Refusals;  // per kind, since it came
    };
    struct TEnumAnswerWindow {
        uint64_t StartMs = 0;
        uint32_t Answers = 0;
        uint32_t Refused = 0;
        uint32_t ShortQueries = 0;  // unpadded queries, never answered (counted for good)
    };
    struct TEnumeration {
        uint32_t Handle = 0;
        TNetGuid Application{};
        uint32_t Host = 0;
        uint16_t Port = 0;
        uint32_t AttemptsLeft = 0;
        uint32_t IntervalMs = 0;
        uint64_t NextSendMs = 0;
        uint64_t DeadlineMs = 0;
        uint64_t StartMs = 0;
    };

    uint32_t EnsureHostLocked(uint16_t port, size_t peers);
    void StartWorkerLocked();
    void WorkerLoop();
    void ServiceLocked();
    void HandleConnectLocked(void* peer);
    // `closed`: the peer closed its session (else it timed out or was let go).
    void HandleDisconnectLocked(void* peer, bool closed);
    void HandleFrameLocked(void* peer, const uint8_t* data, size_t size, bool reliable);
    void HostHandleHelloLocked(TRemote& remote, const uint8_t* data, size_t size);
    void HostHandleDataLocked(TRemote& remote, const uint8_t* data, size_t size, bool reliable);
    void JoinerHandleFrameLocked(const uint8_t* data, size_t size, bool reliable);
    void DeliverReceiveLocked(uint32_t from, const uint8_t* data, size_t size);
    void SendFrameLocked(void* peer, const std::vector<uint8_t>& frame, bool reliable);
    void FailConnectLocked(uint32_t result);
    void Post(TNetMessage&& m);  // caller holds the lock
    TRemote* FindRemoteLocked(uint32_t id);
    void SendEnumQueryLocked(TEnumeration& e);
    // Logs the refusal the first time it happens for this peer and kind, counts it always.
    void RefuseLocked(TRemote* remote, const std::string& kind);
    void LogLocked(const std::string& line);
    // The counts of the kinds refused more than once, when the peer goes.
    void LogRefusalCountsLocked(const TRemote& remote);
    std::string DescribeLocked(const TRemote& remote) const;
    void RejectLocked(TRemote& remote, uint32_t result);
    void LeaveHostLocked(uint32_t result, bool disconnect = true);
    void ExpireRemotesLocked(uint64_t now);
    // Closing: every peer acknowledged the end (host: no player left; joiner: the host gone).
    bool ClosingDrainedLocked() const;
    uint32_t PlayersPerAddressLocked() const;
    // Tells the other joiners and the owner that a welcomed player went (`why`: kNetOk when it
    // closed its session, kNetErrTimedOut when it stopped answering).
    void AnnounceLeftLocked(uint32_t id, uint32_t why);
    // Whether a query from that address gets an answer now: padded, and within its rate.
    bool EnumAnswerAllowedLocked(uint32_t fromHost, uint64_t now, bool padded);

    TCallback FCallback;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FDrained;  // Close waits on it for the peers' acknowledgements
    std::thread FWorker;
    std::atomic<bool> FStopping{false};
    // Serialises callbacks with Close: Close waits for the one running.
    std::mutex FDeliverLock;

    void* FHost = nullptr;  // ENetHost
    bool FIsHost = false;
    bool FClosing = false;
    uint32_t FPeerTimeoutMs = 0;
    bool FJoined = false;
    void* FHostPeer = nullptr;  // joiner: its connection to the host
    uint64_t FConnectDeadlineMs = 0;
    bool FConnecting = false;
    TNetGuid FJoinApplication{};
    std::string FJoinPassword;

    TNetApplicationDesc FDesc;
    uint32_t FLocalId = 0;
    uint32_t FHostId = 0;
    uint32_t FNextPlayerId = 0;
    std::string FLocalName;
    std::vector<TRemote> FRemotes;  // host: every joiner; joiner: the host
    std::vector<uint32_t> FPlayers;  // joiner: every player it knows, itself included

    std::vector<TNetMessage> FPending;
    std::vector<std::string> FLog;
    std::map<uint32_t, TEnumAnswerWindow> FEnumAnswers;  // per asking address, bounded
    struct TSilent {
        uint32_t Count = 0;
        uint64_t LastMs = 0;
    };
    std::map<uint32_t, TSilent> FSilent;  // per address: connections that said no hello in time
    uint32_t FPlayersPerAddress = 0;
    std::vector<TEnumeration> FEnumerations;
    uint32_t FNextHandle = 1;
    std::set<uint32_t> FOutstanding;
};
