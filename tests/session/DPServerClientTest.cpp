// The client/server pair: a server and two clients on the loopback learn every name through the
// server, and a client believes nobody else.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/Dialog.h"
#include "session/net/DPControlMessages.h"
#include "session/net/DPServerClient.h"
#include "session/net/GameNetDefinitions.h"

namespace {

TNetGuid ServerClientGuid() {
    TNetGuid g{};
    ParseNetGuid("{5A1C0E22-7B3D-4F10-8E2A-1B2C3D4E5F60}", g);
    return g;
}

template <class T> std::vector<std::string> NamesOf(T* side) {
    std::vector<std::string> names;
    for (int i = 0; i < side->GetPlayers()->GetCount(); ++i) names.push_back(side->GetPlayers()->Player(i)->Name);
    std::sort(names.begin(), names.end());
    return names;
}

// Each side handles what its network worker queued, as the game thread would, until `done`.
bool WaitFor(std::initializer_list<TSuperXalObject*> sides, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        for (TSuperXalObject* o : sides) {
            if (auto* s = dynamic_cast<TDPServer*>(o)) s->ProcessMessages();
            if (auto* c = dynamic_cast<TDPClient*>(o)) c->ProcessMessages();
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

TEST(DPServerClient, EveryMachineLearnsEveryNameFromTheServer) {
    platform::TScopedDialogs quiet;
    auto* server = XalNew<TDPServer>(ServerClientGuid());
    auto* bob = XalNew<TDPClient>(ServerClientGuid());
    auto* carl = XalNew<TDPClient>(ServerClientGuid());
    ASSERT_EQ(server->Start("Arene", false, 0, nullptr, 8, "Hote", 0, ""), 0u);
    EXPECT_EQ(server->GetHostedFlags(), 65u);
    EXPECT_EQ(server->GetHostPlayerId(), 0u);
    const std::vector<std::string> all = {"Bob", "Car l", "Hote"};

    for (const auto& entry : {std::pair{bob, "Bob"}, std::pair{carl, "Car|l"}}) {
        TDPClient* client = entry.first;
        const char* name = entry.second;
        // A join before the sessions are found, or with a negative index, is refused.
        EXPECT_EQ(client->JoinGame(0, name), kDPRefused);
        ASSERT_EQ(client->Start("127.0.0.1", server->GetSessionPort()), 0u);
        EXPECT_EQ(client->GetPlayers()->GetCount(), 1);  // its own record from the start
        EXPECT_EQ(client->JoinGame(-1, name), kDPRefused);
        ASSERT_TRUE(NetSucceeded(client->EnumerateHosts()));
        ASSERT_TRUE(WaitFor({client}, [&] { return client->GetSessions()->GetCount() == 1; }));
        ASSERT_TRUE(NetSucceeded(client->JoinGame(0, name)));
    }
    // A client learns the others (kind 5) before its own id (kind 1): wait for both.
    ASSERT_TRUE(WaitFor({server, bob, carl}, [&] {
        return NamesOf(server) == all && NamesOf(bob) == all && NamesOf(carl) == all && bob->IsConnected() &&
               carl->IsConnected() && bob->GetLocalPlayer()->PlayerId && carl->GetLocalPlayer()->PlayerId;
    }))
        << NamesOf(server).size() << " " << NamesOf(bob).size() << " " << NamesOf(carl).size();
    EXPECT_NE(bob->GetLocalPlayer()->PlayerId, 0u);
    EXPECT_EQ(bob->GetPlayerName(carl->GetLocalPlayer()->PlayerId), "Car l");

    // A rename travels through the server; a client sends to nobody but the server.
    bob->SanitizeName("Bobby#1");
    ASSERT_TRUE(WaitFor({server, bob, carl}, [&] { return NamesOf(carl) == std::vector<std::string>{"Bobby 1", "Car l", "Hote"}; }));
    const std::vector<uint8_t> ask = EncodeDPAskPlayerInfo();
    EXPECT_EQ(bob->SendTo(carl->GetLocalPlayer()->PlayerId, ask.data(), kNetSendGuaranteed, uint32_t(ask.size())), 0u);

    // A client leaving is announced to the others.
    EXPECT_EQ(carl->Stop(), 0u);
    ASSERT_TRUE(WaitFor({server, bob}, [&] { return NamesOf(bob) == std::vector<std::string>{"Bobby 1", "Hote"}; }));
    EXPECT_EQ(carl->Stop(), kDPRefused);
    bob->Stop();
    server->Stop();
    XalFree(carl);
    XalFree(bob);
    XalFree(server);
}

TEST(DPServerClient, AClientBelievesOnlyTheServer) {
    auto* client = XalNew<TDPClient>(ServerClientGuid());
    uint8_t changes = 0;
    TNetMessage host;
    host.Type = TNetMessageType::CreatePlayer;
    host.PlayerId = 7;
    host.PlayerFlags = kNetPlayerHost;
    client->HandleMessage(host.Type, changes, host);
    TNetMessage m;
    m.Type = TNetMessageType::Receive;
    m.PlayerId = 7;
    m.Data = EncodeDPIdMessage(kDPPlayerJoined, 3);
    client->Start("", 1);  // the local record
    client->HandleMessage(m.Type, changes, m);
    EXPECT_EQ(client->GetPlayers()->GetCount(), 2);
    // Another player announcing or listing players is refused.
    m.PlayerId = 9;
    m.Data = EncodeDPTextMessage(kDPPlayerList, DPPlayerListText({{9, "Faux"}}));
    client->HandleMessage(m.Type, changes, m);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(client->GetPlayers()->GetCount(), 2);
    ASSERT_EQ(client->GetRefusals().size(), 1u);
    EXPECT_NE(client->GetRefusals()[0].find("not the server"), std::string::npos);
    // The server's list with no other player adds nobody.
    m.PlayerId = 7;
    m.Data = EncodeDPTextMessage(kDPPlayerList, "0");
    client->HandleMessage(m.Type, changes, m);
    EXPECT_EQ(client->GetPlayers()->GetCount(), 2);
    client->Stop();
    XalFree(client);
}
