// Peer sessions over loopback: several peers in one process, every wait bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <enet/enet.h>

#include "platform/net/NetPeerSession.h"

namespace {

const TNetGuid kApp = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Collects what the worker delivers; the test thread waits on it with a time limit.
class TNetEventLog {
public:
    uint32_t Take(const TNetMessage& m) {
        std::lock_guard<std::mutex> l(FLock);
        FEvents.push_back(m);
        FChanged.notify_all();
        return m.Type == TNetMessageType::Receive && KeepBuffers ? kNetPending : kNetOk;
    }
    // True when `pred` holds over the events within 5 seconds.
    template <class P> bool WaitFor(P pred) {
        std::unique_lock<std::mutex> l(FLock);
        return FChanged.wait_for(l, std::chrono::seconds(5), [&] { return pred(FEvents); });
    }
    std::vector<TNetMessage> Events() {
        std::lock_guard<std::mutex> l(FLock);
        return FEvents;
    }
    static size_t Count(const std::vector<TNetMessage>& e, TNetMessageType t) {
        size_t n = 0;
        for (const auto& m : e) n += m.Type == t;
        return n;
    }
    bool KeepBuffers = false;

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<TNetMessage> FEvents;
};

struct TNetNode {
    TNetEventLog Log;
    TNetPeerSession Net{[this](const TNetMessage& m) { return Log.Take(m); }};
};

TNetApplicationDesc Desc(const std::string& name) {
    TNetApplicationDesc d;
    d.ApplicationGuid = kApp;
    d.SessionName = name;
    d.MaxPlayers = 4;
    d.ReservedData = {7, 7, 7};
    return d;
}

bool Connected(TNetNode& n) {
    return n.Log.WaitFor([](const std::vector<TNetMessage>& e) {
        for (const auto& m : e)
            if (m.Type == TNetMessageType::ConnectComplete) return true;
        return false;
    });
}

uint32_t ConnectResult(TNetNode& n) {
    for (const auto& m : n.Log.Events())
        if (m.Type == TNetMessageType::ConnectComplete) return m.Result;
    return kNetErrGeneric;
}

}  // namespace

TEST(NetPeerSession, HostEnumerateJoinAndExchange) {
    TNetNode host, a, b;
    ASSERT_EQ(host.Net.Host(Desc("Arene"), 0), kNetOk);
    const uint16_t port = host.Net.GetPort();
    ASSERT_NE(port, 0);

    uint32_t handle = 0;
    ASSERT_TRUE(NetSucceeded(a.Net.EnumHosts(kApp, "127.0.0.1", port, 2, 200, handle)));
    ASSERT_TRUE(a.Log.WaitFor([&](const std::vector<TNetMessage>& e) {
        for (const auto& m : e)
            if (m.Type == TNetMessageType::AsyncOperationComplete && m.Handle == handle) return true;
        return false;
    }));
    auto events = a.Log.Events();
    const TNetMessage* found = nullptr;
    for (const auto& m : events)
        if (m.Type == TNetMessageType::EnumHostsResponse) found = &m;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Session.SessionName, "Arene");
    EXPECT_EQ(found->Session.MaxPlayers, 4u);
    EXPECT_EQ(found->Session.CurrentPlayers, 1u);
    EXPECT_EQ(found->Session.ReservedData, std::vector<uint8_t>({7, 7, 7}));
    EXPECT_TRUE(found->Session.Password.empty());

    ASSERT_EQ(a.Net.Connect(kApp, "", "127.0.0.1", port), kNetPending);
    ASSERT_TRUE(Connected(a));
    ASSERT_EQ(ConnectResult(a), kNetOk);
    ASSERT_EQ(b.Net.Connect(kApp, "", "127.0.0.1", port), kNetPending);
    ASSERT_TRUE(Connected(b));

    // The joiner learns its own id first, then one player per machine already there.
    events = b.Log.Events();
    std::vector<uint32_t> created;
    for (const auto& m : events)
        if (m.Type == TNetMessageType::CreatePlayer) created.push_back(m.PlayerId);
    ASSERT_EQ(created.size(), 3u);
    EXPECT_EQ(created[0], b.Net.GetLocalPlayerId());
    ASSERT_TRUE(a.Log.WaitFor([](const std::vector<TNetMessage>& e) {
        return TNetEventLog::Count(e, TNetMessageType::CreatePlayer) == 3;
    }));

    std::string name;
    uint32_t flags = 0;
    ASSERT_EQ(b.Net.GetPeerInfo(host.Net.GetLocalPlayerId(), name, flags), kNetOk);
    EXPECT_EQ(flags, kNetPlayerHost);

    // b to all, without loopback: host and a receive, stamped with b's id; b does not.
    const uint8_t hello[3] = {'h', 'i', '!'};
    ASSERT_EQ(b.Net.SendTo(kNetAllPlayers, hello, 3, kNetSendGuaranteed | kNetSendNoLoopback), kNetOk);
    for (TNetNode* n : {&host, &a})
        ASSERT_TRUE(n->Log.WaitFor([&](const std::vector<TNetMessage>& e) {
            for (const auto& m : e)
                if (m.Type == TNetMessageType::Receive && m.PlayerId == b.Net.GetLocalPlayerId() &&
                    m.Data == std::vector<uint8_t>(hello, hello + 3))
                    return true;
            return false;
        }));
    // a to b alone, through the host.
    ASSERT_EQ(a.Net.SendTo(b.Net.GetLocalPlayerId(), hello, 2, kNetSendGuaranteed), kNetOk);
    ASSERT_TRUE(b.Log.WaitFor([&](const std::vector<TNetMessage>& e) {
        for (const auto& m : e)
            if (m.Type == TNetMessageType::Receive && m.PlayerId == a.Net.GetLocalPlayerId()) return true;
        return false;
    }));
    EXPECT_EQ(TNetEventLog::Count(b.Log.Events(), TNetMessageType::Receive), 1u);
    EXPECT_EQ(a.Net.SendTo(999, hello, 1, 0), kNetErrInvalidPlayer);

    // a leaves: the others see it go; the host ending the session terminates b's.
    a.Net.Close();
    ASSERT_TRUE(b.Log.WaitFor([](const std::vector<TNetMessage>& e) {
        return TNetEventLog::Count(e, TNetMessageType::DestroyPlayer) == 1;
    }));
    host.Net.Close();
    ASSERT_TRUE(b.Log.WaitFor([](const std::vector<TNetMessage>& e) {
        return TNetEventLog::Count(e, TNetMessageType::TerminateSession) == 1;
    }));
}

// How a player went reaches the others: one that closes its session left, one that stops
// answering is lost once the time-out is over; a host that closes first has every message it
// sent acknowledged, and its joiners hear the session closed, not lost.
TEST(NetPeerSession, DeparturesSayWhetherThePeerClosedOrWasLost) {
    TNetNode host, quitter, silent, last;
    host.Net.SetPeerTimeout(600);
    ASSERT_EQ(host.Net.Host(Desc("Arene"), 0), kNetOk);
    const uint16_t port = host.Net.GetPort();
    for (TNetNode* n : {&quitter, &last}) {
        ASSERT_EQ(n->Net.Connect(kApp, "", "127.0.0.1", port), kNetPending);
        ASSERT_TRUE(Connected(*n));
        ASSERT_EQ(ConnectResult(*n), kNetOk);
    }
    // A joiner that says hello, then nothing more: a raw connection nobody services.
    ENetHost* raw = enet_host_create(nullptr, 1, 2, 0, 0);
    ASSERT_NE(raw, nullptr);
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = port;
    ENetPeer* p = enet_host_connect(raw, &to, 2, 0);
    std::vector<uint8_t> hello{'H'};
    hello.insert(hello.end(), kApp.begin(), kApp.end());
    hello.push_back(0);
    // What the host sends it (its welcome) is the test's to free.
    const auto service = [raw] {
        ENetEvent ev;
        if (enet_host_service(raw, &ev, 10) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    };
    for (int i = 0; i < 200 && p->state != ENET_PEER_STATE_CONNECTED; ++i) service();
    enet_peer_send(p, 0, enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE));
    for (int i = 0; i < 20; ++i) service();
    ASSERT_TRUE(host.Log.WaitFor([](const std::vector<TNetMessage>& e) {
        return TNetEventLog::Count(e, TNetMessageType::CreatePlayer) == 4;
    }));
    // The silent joiner's silence shows before the time-out ends it; a live link answers within
    // ENet's ping interval (500 ms) and its round trip.
    EXPECT_LT(last.Net.LongestSilenceMs(), 1000u);
    uint32_t longest = 0;
    for (int i = 0; i < 300 && longest < 400; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        longest = std::max(longest, host.Net.LongestSilenceMs());
    }
    EXPECT_GE(longest, 400u);
    const uint32_t quitterId = quitter.Net.GetLocalPlayerId();
    quitter.Net.Close();
    auto reasonOf = [&](const std::vector<TNetMessage>& e, uint32_t& result, bool& silentGone) {
        size_t gone = 0;
        for (const auto& m : e)
            if (m.Type == TNetMessageType::DestroyPlayer) {
                ++gone;
                if (m.PlayerId == quitterId) result = m.Result;
                else silentGone = m.Result == kNetErrTimedOut;
            }
        return gone;
    };
    uint32_t quitterWhy = kNetErrGeneric;
    bool silentLost = false;
    ASSERT_TRUE(host.Log.WaitFor([&](const std::vector<TNetMessage>& e) { return reasonOf(e, quitterWhy, silentLost) == 2; }))
        << "the silent joiner is lost within the time-out";
    EXPECT_EQ(quitterWhy, kNetOk);
    EXPECT_TRUE(silentLost);
    EXPECT_LT(host.Net.LongestSilenceMs(), 1000u) << "a lost joiner is silent no more";
    enet_host_destroy(raw);

    // The host's last messages, then its close: all of them first, then the session's end.
    for (uint8_t i = 0; i < 50; ++i) {
        const std::vector<uint8_t> bytes(2000, i);
        ASSERT_EQ(host.Net.SendTo(kNetAllPlayers, bytes.data(), bytes.size(), kNetSendGuaranteed), kNetOk);
    }
    host.Net.Close();
    ASSERT_TRUE(last.Log.WaitFor([](const std::vector<TNetMessage>& e) {
        return TNetEventLog::Count(e, TNetMessageType::TerminateSession) == 1;
    }));
    const std::vector<TNetMessage> events = last.Log.Events();
    EXPECT_EQ(TNetEventLog::Count(events, TNetMessageType::Receive), 50u);
    EXPECT_EQ(events.back().Type, TNetMessageType::TerminateSession);
    EXPECT_EQ(events.back().Result, kNetErrHostTerminated);
}

TEST(NetPeerSession, JoinRefusals) {
    struct Case {
        const char* what;
        TNetGuid app;
        std::string password;
        uint32_t expected;
    };
    TNetGuid other = kApp;
    other[0] = 99;
    const Case cases[] = {
        {"another application", other, "secret", kNetErrInvalidApplication},
        {"wrong password", kApp, "guess", kNetErrInvalidPassword},
        {"right password", kApp, "secret", kNetOk},
        {"session full", kApp, "secret", kNetErrSessionFull},
    };
    TNetNode host;
    TNetApplicationDesc d = Desc("Privee");
    d.Password = "secret";
    d.MaxPlayers = 2;
    ASSERT_EQ(host.Net.Host(d, 0), kNetOk);
    std::vector<std::unique_ptr<TNetNode>> joiners;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        joiners.push_back(std::make_unique<TNetNode>());
        TNetNode& j = *joiners.back();
        ASSERT_EQ(j.Net.Connect(c.app, c.password, "127.0.0.1", host.Net.GetPort()), kNetPending);
        ASSERT_TRUE(Connected(j));
        EXPECT_EQ(ConnectResult(j), c.expected) << NetResultName(ConnectResult(j));
    }
}

TEST(NetPeerSession, ConnectToNobodyTimesOut) {
    TNetNode lone;
    // A port nobody listens on: a session hosted then closed frees one.
    uint16_t port = 0;
    {
        TNetNode h;
        ASSERT_EQ(h.Net.Host(Desc("x"), 0), kNetOk);
        port = h.Net.GetPort();
    }
    ASSERT_EQ(lone.Net.Connect(kApp, "", "127.0.0.1", port, 300), kNetPending);
    ASSERT_TRUE(Connected(lone));
    EXPECT_FALSE(NetSucceeded(ConnectResult(lone)));
    EXPECT_EQ(lone.Net.SendTo(kNetAllPlayers, "x", 1, 0), kNetErrNoConnection);
}

TEST(NetPeerSession, ReceiveBuffersAreReturnedOnce) {
    TNetNode host;
    host.Log.KeepBuffers = true;
    ASSERT_EQ(host.Net.Host(Desc("x"), 0), kNetOk);
    // To itself: the loopback goes through the same delivery.
    ASSERT_EQ(host.Net.SendTo(kNetAllPlayers, "abc", 3, kNetSendGuaranteed), kNetOk);
    ASSERT_TRUE(host.Log.WaitFor([](const std::vector<TNetMessage>& e) {
        return TNetEventLog::Count(e, TNetMessageType::Receive) == 1;
    }));
    uint32_t handle = 0;
    for (const auto& m : host.Log.Events())
        if (m.Type == TNetMessageType::Receive) handle = m.Handle;
    EXPECT_EQ(host.Net.OutstandingBuffers(), 1u);
    EXPECT_EQ(host.Net.ReturnBuffer(handle), kNetOk);
    EXPECT_EQ(host.Net.ReturnBuffer(handle), kNetErrInvalidHandle);
    EXPECT_EQ(host.Net.OutstandingBuffers(), 0u);
}

TEST(NetPeerSession, CallsBeforeStartAreRefused) {
    TNetNode n;
    EXPECT_EQ(n.Net.SendTo(kNetAllPlayers, "x", 1, 0), kNetErrNotStarted);
    EXPECT_EQ(n.Net.Close(), kNetErrNotStarted);
    uint32_t h = 0;
    EXPECT_EQ(n.Net.EnumHosts(kApp, "127.0.0.1", 0, 2, 100, h), kNetErrInvalidParam);
    EXPECT_EQ(n.Net.Connect(kApp, "", "", 2302), kNetErrInvalidParam);
    EXPECT_STREQ(NetResultName(kNetErrTimedOut), "NET_E_TIMEDOUT");
}
