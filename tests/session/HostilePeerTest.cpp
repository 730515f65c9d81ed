// A hosted session against a hostile client that speaks ENet directly, beside an honest joiner,
// all on loopback in one process: every malformed or misplaced input is refused with one log
// line per kind and a count when the peer goes, no slot is held for long, the queue stays
// bounded, and the honest joiner is served throughout. Every wait is bounded.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "session/SessionFixture.h"
#include "session/net/DPControlMessages.h"
#include "session/net/GameNetDefinitions.h"

namespace {

using TBytes = std::vector<uint8_t>;
using TClock = std::chrono::steady_clock;

TNetGuid HostileTestGuid() {
    TNetGuid g{};
    ParseNetGuid(kSessionTestGuid, g);
    return g;
}

TBytes HelloFrame(const TNetGuid& app, const std::string& password = "") {
    TBytes b{'H'};
    b.insert(b.end(), app.begin(), app.end());
    b.push_back(uint8_t(password.size()));
    b.insert(b.end(), password.begin(), password.end());
    return b;
}

TBytes DataFrame(uint32_t from, uint32_t to, const TBytes& payload) {
    TBytes b{'D'};
    for (uint32_t v : {from, to})
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// The hostile client: raw ENet connections from 127.0.0.2, serviced on the test thread only.
class THostileClient {
public:
    explicit THostileClient(size_t connections = 16) {
        ENetAddress a{};
        enet_address_set_host(&a, "127.0.0.2");
        a.port = 0;
        FHost = enet_host_create(&a, connections, 2, 0, 0);
    }
    ~THostileClient() {
        if (FHost) enet_host_destroy(FHost);
    }
    bool Ok() const { return FHost != nullptr; }

    // A connection to the session's port, once ENet reports it up; nil after 2 seconds. With
    // `orDropped`, also a connection the host let go at once.
    ENetPeer* Connect(uint16_t port, bool orDropped = false) {
        ENetAddress to{};
        enet_address_set_host(&to, "127.0.0.1");
        to.port = port;
        ENetPeer* p = enet_host_connect(FHost, &to, 2, 0);
        if (!p) return nullptr;
        const auto end = TClock::now() + std::chrono::seconds(2);
        while (TClock::now() < end) {
            Service(10);
            if (p->state == ENET_PEER_STATE_CONNECTED) return p;
            if (orDropped && WasDropped(p)) return p;
        }
        return nullptr;
    }
    void Send(ENetPeer* p, const TBytes& bytes, bool reliable = true) {
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (enet_peer_send(p, reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
    }
    // Services for about `ms` milliseconds; keeps what the host sends and who it dropped.
    void Service(int ms) {
        const auto end = TClock::now() + std::chrono::milliseconds(ms);
        ENetEvent ev;
        do {
            while (enet_host_service(FHost, &ev, 1) > 0) {
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    Received.emplace_back(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                    enet_packet_destroy(ev.packet);
                } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                    Dropped.push_back(ev.peer);
                }
            }
        } while (TClock::now() < end);
    }
    bool WasDropped(ENetPeer* p) const { return std::find(Dropped.begin(), Dropped.end(), p) != Dropped.end(); }

    ENetHost* FHost = nullptr;
    std::vector<TBytes> Received;
    std::vector<ENetPeer*> Dropped;
};

struct THostedSession {
    platform::TScopedDialogs Quiet;
    TNetMachine Host, Honest;

    THostedSession() {
        EXPECT_EQ(Host.M->GetServerFace()->Start("Arene", false, 0, nullptr, 8, "Hote", 0, ""), 0u);
        EXPECT_TRUE(PumpUntil({&Host}, [&] { return Host.LocalId() != 0; }));
    }
    uint16_t Port() { return Host.Peer()->GetSessionPort(); }
    std::vector<std::string> Log() { return Host.Peer()->GetNetSession()->LogLines(); }
    // Lines containing `text`.
    size_t Lines(const std::string& text) {
        size_t n = 0;
        for (const std::string& l : Log()) n += l.find(text) != std::string::npos;
        return n;
    }
    std::string Dump() {
        std::string all;
        for (const std::string& l : Log()) all += l + "\n";
        for (const std::string& l : Host.Peer()->GetRefusals()) all += "peer: " + l + "\n";
        return all;
    }
    // The same, without the counts logged when a peer goes.
    size_t FirstLines(const std::string& text) {
        size_t n = 0;
        for (const std::string& l : Log()) n += l.find(text) != std::string::npos && l.find(" times") == std::string::npos;
        return n;
    }
    // The honest joiner joins (or is already in) and a message of its reaches the host.
    bool HonestServed(const std::string& payload) {
        if (!Honest.Peer()->IsConnected()) {
            if (Honest.M->GetClientFace()->Start("127.0.0.1", Port()) != 0) return false;
            if (!NetSucceeded(Honest.M->GetClientFace()->EnumerateHosts())) return false;
            if (!PumpUntil({&Host, &Honest}, [&] { return !Honest.M->GetSessionInfos().empty(); })) return false;
            if (Honest.M->GetClientFace()->JoinGame(0, "Honnete") != kNetPending) return false;
            if (!PumpUntil({&Host, &Honest}, [&] { return Honest.Peer()->IsConnected() && Honest.LocalId() != 0; }))
                return false;
        }
        TRecordingNetApplication* seen = XalNew<TRecordingNetApplication>(Host.M, 0u);
        const TBytes bytes(payload.begin(), payload.end());
        Honest.M->GetClientFace()->SendTo(Host.LocalId(), bytes.data(), kNetSendGuaranteed, uint32_t(bytes.size()));
        const bool ok = PumpUntil({&Host, &Honest}, [&] {
            for (const TNetMessage& m : seen->Seen)
                if (m.Type == TNetMessageType::Receive && m.Data == bytes) return true;
            return false;
        });
        XalFree(seen);
        return ok;
    }
};

}  // namespace

// Each malformed or misplaced frame, sent twice: one log line naming its kind at once, its
// count when the peer goes; nothing reaches the applications, and the honest joiner is served.
TEST(HostilePeer, MalformedFramesAreRefusedOncePerKindWithACount) {
    THostedSession s;
    THostileClient bad;
    ASSERT_TRUE(bad.Ok());
    ASSERT_TRUE(s.HonestServed("avant"));
    TNetGuid other = HostileTestGuid();
    other[3] ^= 0x55;
    const uint32_t hostId = s.Host.LocalId();

    enum TWhen { BeforeHello, RefusedHello, AfterHello };
    struct TCase {
        const char* kind;  // the text of its log line
        TBytes frame;
        TWhen when;
    };
    const TCase cases[] = {
        {"empty frame", {}, BeforeHello},
        {"data before its hello", DataFrame(0, hostId, {'x'}), BeforeHello},
        {"unknown frame kind 90", {'Z', 0}, BeforeHello},
        {"frame 'W' only the host sends", {'W', 1, 0, 0, 0}, BeforeHello},
        {"malformed hello", {'H', 1, 2, 3}, RefusedHello},
        {"hello for another application", HelloFrame(other), RefusedHello},
        {"frame 'J' only the host sends", {'J', 9, 0, 0, 0}, AfterHello},
        {"frame 'L' only the host sends", {'L', 1, 0, 0, 0}, AfterHello},
        {"frame 'X' only the host sends", {'X', 0, 0, 0, 0}, AfterHello},
        {"second hello", HelloFrame(HostileTestGuid()), AfterHello},
        {"data frame shorter than its header", {'D'}, AfterHello},
        {"data frame shorter than its header", {'D', 0, 0, 0, 0}, AfterHello},
        {"data frame shorter than its header", {'D', 0, 0, 0, 0, 1, 0, 0}, AfterHello},
        {"data to an unknown player", DataFrame(0, 999, {'x'}), AfterHello},
        {"frame larger than", TBytes(70000, 'D'), AfterHello},
    };
    const size_t casesSeen = s.Host.M->GetPlayers()->GetCount();
    // Before a hello: one connection for what does not end it, one per refused hello.
    ENetPeer* raw = bad.Connect(s.Port());
    ASSERT_NE(raw, nullptr);
    for (const TCase& c : cases) {
        if (c.when == AfterHello) continue;
        SCOPED_TRACE(c.kind);
        ENetPeer* p = c.when == BeforeHello ? raw : bad.Connect(s.Port());
        ASSERT_NE(p, nullptr);
        bad.Send(p, c.frame);
        bad.Send(p, c.frame);
        bad.Service(30);
    }
    // A welcomed hostile player: data to itself needs its id, read from the welcome.
    ENetPeer* player = bad.Connect(s.Port());
    ASSERT_NE(player, nullptr);
    bad.Received.clear();
    bad.Send(player, HelloFrame(HostileTestGuid()));
    for (int i = 0; i < 100 && bad.Received.empty(); ++i) bad.Service(10);
    ASSERT_FALSE(bad.Received.empty());
    ASSERT_EQ(bad.Received[0][0], 'W');
    const uint32_t selfId = uint32_t(bad.Received[0][1]) | uint32_t(bad.Received[0][2]) << 8;
    for (const TCase& c : cases) {
        if (c.when != AfterHello) continue;
        bad.Send(player, c.frame);
        bad.Send(player, c.frame);
    }
    bad.Send(player, DataFrame(0, selfId, {'x'}));
    bad.Send(player, DataFrame(0, selfId, {'x'}));
    bad.Service(200);
    ASSERT_TRUE(PumpUntil({&s.Host}, [&] { return s.Lines("data to itself") == 1; }));

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(s.FirstLines(std::string(": ") + c.kind), 1u) << "logged once, however often it came";
    }
    // Nothing of it reached the applications: no player was made of it, no name changed.
    EXPECT_EQ(size_t(s.Host.M->GetPlayers()->GetCount()), casesSeen + 1);  // the hostile player, welcomed
    EXPECT_TRUE(s.HonestServed("pendant"));

    // The player goes: the counts of what it repeated follow.
    enet_peer_disconnect(player, 0);
    bad.Service(100);
    ASSERT_TRUE(PumpUntil({&s.Host}, [&] { return s.Lines("data to itself, 2 times") == 1; }));
    EXPECT_EQ(s.Lines("data frame shorter than its header, 6 times"), 1u);
    EXPECT_EQ(s.Lines("second hello, 2 times"), 1u);
    EXPECT_TRUE(s.HonestServed("apres"));
    EXPECT_TRUE(s.Quiet.Headless.Shown().empty());
}

// Connections that never say hello are let go after the deadline, each with its line, while the
// honest joiner joins; an address whose connections kept silent so is then refused at once, with
// the reason, for a while.
TEST(HostilePeer, SilentConnectionsAreLetGoAndTheirAddressRefusedAWhile) {
    THostedSession s;
    THostileClient bad;
    ASSERT_TRUE(bad.Ok());
    std::vector<ENetPeer*> silent;
    for (size_t i = 0; i < TNetPeerSession::kMaxSilentPerAddress; ++i) silent.push_back(bad.Connect(s.Port()));
    for (ENetPeer* p : silent) EXPECT_NE(p, nullptr);
    EXPECT_TRUE(s.HonestServed("malgre tout"));
    const auto end = TClock::now() + std::chrono::milliseconds(TNetPeerSession::kHelloDeadlineMs + 2000);
    while (TClock::now() < end && s.Lines("no hello within") < TNetPeerSession::kMaxSilentPerAddress) {
        bad.Service(20);
        s.Host.M->ProcessMessages();
    }
    EXPECT_EQ(s.Lines("no hello within"), TNetPeerSession::kMaxSilentPerAddress);
    for (ENetPeer* p : silent) EXPECT_TRUE(bad.WasDropped(p));
    // The next one from that address hears why and goes, its hello or not.
    bad.Received.clear();
    ENetPeer* again = bad.Connect(s.Port(), true);
    ASSERT_NE(again, nullptr);
    bad.Send(again, HelloFrame(HostileTestGuid()));
    bad.Service(300);
    EXPECT_TRUE(bad.WasDropped(again));
    EXPECT_EQ(s.FirstLines(std::to_string(TNetPeerSession::kMaxSilentPerAddress) +
                           " connections from this address said no hello in time"),
              1u)
        << s.Dump();
    bool told = false;
    for (const TBytes& b : bad.Received) told |= b.size() == 5 && b[0] == 'X';
    EXPECT_TRUE(told);
    EXPECT_TRUE(s.HonestServed("toujours"));
}

// Honest joiners behind one address, all at once, each saying hello at once: as many as the
// map has players are welcomed, every other one refused with that reason.
TEST(HostilePeer, UpToTheMapsPlayersFromOneAddressAreWelcomed) {
    platform::TScopedDialogs quiet;
    TNetMachine host;
    host.Peer()->SetPlayersPerAddress(2);
    ASSERT_EQ(host.M->GetServerFace()->Start("Arene", false, 0, nullptr, 0, "Hote", 0, ""), 0u);
    ASSERT_TRUE(PumpUntil({&host}, [&] { return host.LocalId() != 0; }));
    THostileClient many(60);
    ASSERT_TRUE(many.Ok());
    std::vector<ENetPeer*> peers;
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = host.Peer()->GetSessionPort();
    for (int i = 0; i < 50; ++i) peers.push_back(enet_host_connect(many.FHost, &to, 2, 0));
    // Each says hello the moment it is connected.
    std::set<ENetPeer*> greeted;
    const auto end = TClock::now() + std::chrono::seconds(5);
    size_t welcomed = 0, refused = 0;
    while (TClock::now() < end && welcomed + refused < peers.size()) {
        many.Service(10);
        for (ENetPeer* p : peers)
            if (p->state == ENET_PEER_STATE_CONNECTED && greeted.insert(p).second) many.Send(p, HelloFrame(HostileTestGuid()));
        welcomed = refused = 0;
        for (const TBytes& b : many.Received) {
            welcomed += !b.empty() && b[0] == 'W';
            refused += b.size() == 5 && b[0] == 'X' &&
                       (uint32_t(b[1]) | uint32_t(b[2]) << 8 | uint32_t(b[3]) << 16 | uint32_t(b[4]) << 24) ==
                           kNetErrAddressFull;
        }
        host.M->ProcessMessages();
    }
    EXPECT_EQ(welcomed, 2u);
    EXPECT_EQ(refused, 48u);
    size_t lines = 0;
    for (const std::string& l : host.Peer()->GetNetSession()->LogLines())
        lines += l.find("more than 2 players from one address") != std::string::npos;
    EXPECT_EQ(lines, 48u) << "one line each: every refused peer is another";
    // The welcomed ones leave, so that the host's end waits for nobody.
    for (ENetPeer* p : peers)
        if (p->state == ENET_PEER_STATE_CONNECTED) enet_peer_disconnect_now(p, 0);
}

// A player that asks its name a thousand times and leaves: the answers that can no longer go
// out make one log line and no box; a player that floods the queue is told and dropped.
TEST(HostilePeer, DepartedAndFloodingPlayersCostOneLineEach) {
    THostedSession s;
    THostileClient bad;
    ASSERT_TRUE(bad.Ok());
    ASSERT_TRUE(s.HonestServed("debut"));
    const uint32_t hostId = s.Host.LocalId();

    ENetPeer* asker = bad.Connect(s.Port());
    ASSERT_NE(asker, nullptr);
    bad.Send(asker, HelloFrame(HostileTestGuid()));
    bad.Service(50);
    const TBytes ask = DataFrame(0, hostId, EncodeDPAskPlayerInfo());
    for (int i = 0; i < 1000; ++i) bad.Send(asker, ask);
    bad.Service(300);
    enet_peer_disconnect_now(asker, 0);
    bad.Service(300);  // the host's transport sees it go before the questions are handled
    ASSERT_TRUE(PumpUntil({&s.Host}, [&] { return s.Host.M->QueuedCount() == 0; }));
    EXPECT_EQ(s.Host.M->GetPlayers()->GetCount(), 2) << "the host and the honest joiner";
    size_t answerLines = 0;
    for (const std::string& l : s.Host.Peer()->GetRefusals())
        answerLines += l.find("departed player") != std::string::npos || l.find("NET_E_INVALIDPLAYER") != std::string::npos;
    EXPECT_EQ(answerLines, 1u) << s.Dump();
    EXPECT_TRUE(s.Quiet.Headless.Shown().empty()) << "no box per message";

    // The flood: more than the queue holds for one player, while the host does not drain.
    ENetPeer* flooder = bad.Connect(s.Port());
    ASSERT_NE(flooder, nullptr);
    bad.Send(flooder, HelloFrame(HostileTestGuid()));
    bad.Service(50);
    const TBytes noise = DataFrame(0, hostId, {0xEE, 1, 2, 3});
    const auto end = TClock::now() + std::chrono::seconds(8);
    int sent = 0;
    while (TClock::now() < end && !bad.WasDropped(flooder)) {
        for (int i = 0; i < 200 && sent < 3 * TGameNetApplicationManager::kMaxQueuedPerPeer; ++i, ++sent)
            bad.Send(flooder, noise);
        bad.Service(5);
    }
    EXPECT_TRUE(bad.WasDropped(flooder));
    bool told = false;
    for (const TBytes& b : bad.Received)
        if (b.size() == 5 && b[0] == 'X') told |= (uint32_t(b[1]) | uint32_t(b[2]) << 8 | uint32_t(b[3]) << 16 | uint32_t(b[4]) << 24) == kNetErrTooManyMessages;
    EXPECT_TRUE(told) << "the flooder hears why";
    EXPECT_LE(s.Host.M->QueuedCount(), TGameNetApplicationManager::kMaxQueuedPerPeer + 64);
    EXPECT_EQ(s.Lines("messages waiting to be handled"), 2u);  // the refusal, and the drop
    EXPECT_TRUE(s.HonestServed("fin"));
}

// Enumeration: an unpadded query gets nothing, a padded one an answer no larger than itself,
// and one address a few answers a second.
TEST(HostilePeer, EnumerationAnswersAreNoLargerThanTheQueryAndRateLimited) {
    THostedSession s;
    ENetSocket sock = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_NE(sock, ENET_SOCKET_NULL);
    ENetAddress self{};
    enet_address_set_host(&self, "127.0.0.3");
    ASSERT_EQ(enet_socket_bind(sock, &self), 0);
    enet_socket_set_option(sock, ENET_SOCKOPT_NONBLOCK, 1);
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = s.Port();
    const TNetGuid app = HostileTestGuid();
    auto query = [&](size_t size) {
        TBytes q{'X', 'A', 'L', 'E', 'N', 'U', 'M', 'Q'};
        q.insert(q.end(), app.begin(), app.end());
        q.resize(std::max<size_t>(size, q.size() + 4), 0);
        ENetBuffer b{q.data(), q.size()};
        enet_socket_send(sock, &to, &b, 1);
    };
    auto answers = [&](std::vector<size_t>& sizes) {
        const auto end = TClock::now() + std::chrono::milliseconds(300);
        uint8_t buf[4096];
        while (TClock::now() < end) {
            ENetBuffer b{buf, sizeof buf};
            ENetAddress from{};
            const int n = enet_socket_receive(sock, &from, &b, 1);
            if (n > 0) sizes.push_back(size_t(n));
            else std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    std::vector<size_t> sizes;
    query(28);
    answers(sizes);
    EXPECT_TRUE(sizes.empty()) << "a 28-byte query is not answered";
    EXPECT_EQ(s.Lines("enumeration query shorter than"), 1u);

    for (int i = 0; i < 30; ++i) query(TNetPeerSession::kEnumQueryBytes);
    answers(sizes);
    EXPECT_GE(sizes.size(), 1u);
    EXPECT_LE(sizes.size(), size_t(TNetPeerSession::kEnumAnswersPerSecond));
    for (size_t n : sizes) EXPECT_LE(n, TNetPeerSession::kEnumQueryBytes);
    EXPECT_EQ(s.Lines("enumeration queries past"), 1u);
    enet_socket_destroy(sock);
    // The game's own enumeration still finds the session.
    EXPECT_TRUE(s.HonestServed("trouve"));
}
