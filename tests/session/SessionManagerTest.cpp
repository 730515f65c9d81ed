// Peer sessions through the session manager: hosting, enumeration, joining, names, refusals.
#include <gtest/gtest.h>

#include "foundation/object/XalException.h"
#include "session/SessionContext.h"
#include "session/net/DPControlMessages.h"
#include "session/SessionFixture.h"

XAL_IMPLEMENT_CLASS(TRecordingNetApplication)
XAL_MARK_INTERNAL(TRecordingNetApplication)

namespace {

TNetMessage ReceiveFrom(uint32_t sender, const std::vector<uint8_t>& bytes) {
    TNetMessage m;
    m.Type = TNetMessageType::Receive;
    m.PlayerId = sender;
    m.Data = bytes;
    return m;
}

// Finds the session by enumeration and joins it.
void FindAndJoin(TNetMachine& host, TNetMachine& j, const std::string& name) {
    ASSERT_EQ(j.M->GetClientFace()->Start("127.0.0.1", host.Peer()->GetSessionPort()), 0u);
    ASSERT_TRUE(NetSucceeded(j.M->GetClientFace()->EnumerateHosts()));
    ASSERT_TRUE(PumpUntil({&host, &j}, [&] { return !j.M->GetSessionInfos().empty(); }));
    ASSERT_EQ(j.M->GetClientFace()->JoinGame(0, name), kNetPending);
}

}  // namespace

TEST(SessionManager, HostEnumerateJoinAndLearnNames) {
    platform::TScopedDialogs quiet;
    TNetMachine host, a, b;
    TRecordingNetApplication* app = XalNew<TRecordingNetApplication>(host.M, 0u);
    ASSERT_EQ(host.M->GetServerFace()->Start("Arene", false, 0, nullptr, 4, "Hote#1", 0, ""), 0u);
    EXPECT_EQ(host.Peer()->GetHostedFlags(), 68u);
    EXPECT_TRUE(host.M->IsHost());
    ASSERT_TRUE(PumpUntil({&host}, [&] { return host.LocalId() != 0; }));
    EXPECT_EQ(host.M->GetHostPlayer(), host.M->GetLocalPlayer());

    FindAndJoin(host, a, "Bob|x");
    std::string seen;
    ASSERT_EQ(a.M->GetSessionInfos().size(), 1u);
    EXPECT_EQ(a.M->GetSessionInfos()[0]->SessionName, "Arene");
    EXPECT_EQ(a.M->GetSessionInfos()[0]->HostName, "127.0.0.1");
    ASSERT_TRUE(PumpUntil({&host, &a}, [&] { return NamesAre(host, {"Hote 1", "Bob x"}, &seen) && NamesAre(a, {"Hote 1", "Bob x"}, &seen); })) << seen;
    // Enumerating again finds the same session once.
    ASSERT_TRUE(NetSucceeded(a.M->GetClientFace()->EnumerateHosts()));
    ASSERT_TRUE(PumpUntil({&host, &a}, [&] { return a.M->GetSessionInfos().size() == 1; }));

    FindAndJoin(host, b, "Cy");
    ASSERT_TRUE(PumpUntil({&host, &a, &b}, [&] {
        for (TNetMachine* m : {&host, &a, &b})
            if (!NamesAre(*m, {"Hote 1", "Bob x", "Cy"})) return false;
        return true;
    }));
    EXPECT_FALSE(b.M->IsHost());
    ASSERT_NE(b.M->GetHostPlayer(), nullptr);
    EXPECT_EQ(b.M->GetHostPlayer()->PlayerId, host.LocalId());
    EXPECT_EQ(b.Peer()->GetPlayerName(a.LocalId()), "Bob x");
    EXPECT_EQ(b.Peer()->GetPlayerName(12345), "?Unknown?");

    // A new name reaches the others with blanks for the separators.
    EXPECT_EQ(a.M->GetClientFace()->SanitizeName("Bo#b2"), "Bo b2");
    ASSERT_TRUE(PumpUntil({&host, &a, &b}, [&] { return host.Peer()->GetPlayerName(a.LocalId()) == "Bo b2" &&
                                                        b.Peer()->GetPlayerName(a.LocalId()) == "Bo b2"; }));

    // The host sees every event after the transport, and every receive buffer went back once.
    EXPECT_FALSE(app->Seen.empty());
    EXPECT_EQ(host.Peer()->GetNetSession()->OutstandingBuffers(), 0u);
    EXPECT_EQ(b.Peer()->GetNetSession()->OutstandingBuffers(), 0u);

    // Only the host lists players; a list of none adds nothing.
    const uint32_t hostId = host.LocalId();
    const int before = b.M->GetPlayers()->GetCount();
    b.M->DispatchPeerMessage(TNetMessageType::Receive, ReceiveFrom(hostId, EncodeDPTextMessage(kDPPlayerList, "0")));
    EXPECT_EQ(b.M->GetPlayers()->GetCount(), before);
    b.M->DispatchPeerMessage(TNetMessageType::Receive,
                             ReceiveFrom(a.LocalId(), EncodeDPTextMessage(kDPPlayerList, "1|77#Zed")));
    EXPECT_EQ(b.M->FindPlayer(77), nullptr);
    b.M->DispatchPeerMessage(TNetMessageType::Receive,
                             ReceiveFrom(hostId, EncodeDPTextMessage(kDPPlayerList, "1|77#Zed")));
    ASSERT_NE(b.M->FindPlayer(77), nullptr);
    EXPECT_EQ(b.M->FindPlayer(77)->Name, "Zed");

    // a leaves; then the host ends the session and b keeps only itself.
    a.M->Stop();
    ASSERT_TRUE(PumpUntil({&host, &b}, [&] { return host.M->GetPlayers()->GetCount() == 2; }));
    host.M->Stop();
    ASSERT_TRUE(PumpUntil({&b}, [&] { return b.M->GetPlayers()->GetCount() == 1; }));
    EXPECT_FALSE(b.Peer()->IsConnected());
    XalFree(app);
}

TEST(SessionManager, RefusesHostileControlMessages) {
    platform::TScopedDialogs quiet;
    TNetMachine host;
    ASSERT_EQ(host.M->GetServerFace()->Start("Arene", true, 0, nullptr, 0, "Hote", 0, "mot"), 0u);
    EXPECT_EQ(host.Peer()->GetHostedFlags(), 196u);
    EXPECT_EQ(host.Peer()->GetHostedDescription().Password, "mot");
    ASSERT_TRUE(PumpUntil({&host}, [&] { return host.LocalId() != 0; }));
    // A player 5 as the transport would announce it (asking it for its name fails: it is not there).
    TNetMessage created;
    created.Type = TNetMessageType::CreatePlayer;
    created.PlayerId = 5;
    host.M->DispatchPeerMessage(created.Type, created);
    ASSERT_NE(host.M->FindPlayer(5), nullptr);
    host.M->DispatchPeerMessage(TNetMessageType::Receive, ReceiveFrom(5, EncodeDPTextMessage(kDPNameChanged, "5#Honnete")));
    EXPECT_EQ(host.M->FindPlayer(5)->Name, "Honnete");

    const size_t refusedBefore = host.Peer()->GetRefusals().size();
    const std::vector<std::vector<uint8_t>> hostile = {
        EncodeDPTextMessage(kDPNameChanged, std::to_string(host.LocalId()) + "#Usurpateur"),  // renames another
        EncodeDPPlayerInfo(host.LocalId(), "Usurpateur"),                                      // names another
        EncodeDPIdMessage(kDPPlayerJoined, 66),                                                // announces a player
        EncodeDPIdMessage(kDPPlayerLeft, 5),                                                   // removes one
        EncodeDPTextMessage(kDPPlayerList, "1|66#Fantome"),
        {6, 0, 0, 0, 0, 0, 0, 0, '5', '#', 'x'},  // no terminating zero
    };
    for (const auto& bytes : hostile) host.M->DispatchPeerMessage(TNetMessageType::Receive, ReceiveFrom(5, bytes));
    EXPECT_EQ(host.Peer()->GetRefusals().size(), refusedBefore + hostile.size());
    EXPECT_EQ(host.M->GetLocalPlayer()->Name, "Hote");
    EXPECT_EQ(host.M->GetPlayers()->GetCount(), 2);
    EXPECT_EQ(host.M->FindPlayer(66), nullptr);
    EXPECT_NE(host.Peer()->GetRefusals().back().find("from player 5"), std::string::npos);
    // Unknown ids change nothing.
    host.M->DispatchPeerMessage(TNetMessageType::Receive, ReceiveFrom(8, EncodeDPTextMessage(kDPNameChanged, "8#Nul")));
    EXPECT_EQ(host.M->GetPlayers()->GetCount(), 2);
}

TEST(SessionManager, QueueDispatchOrderAndApplications) {
    TNetMachine m;
    EXPECT_EQ(SessionContext().Manager, m.M);
    TRecordingNetApplication* first = XalNew<TRecordingNetApplication>(m.M, 0u);
    TRecordingNetApplication* second = XalNew<TRecordingNetApplication>(m.M, 7u);
    ASSERT_EQ(m.M->GetApplications().size(), 2u);
    for (uint32_t h : {11u, 12u, 13u}) {
        TNetMessage msg;
        msg.Type = TNetMessageType::AsyncOperationComplete;
        msg.Handle = h;
        EXPECT_EQ(m.M->QueuePeerMessage(msg), kNetOk);
    }
    EXPECT_EQ(m.M->QueuePeerMessage(ReceiveFrom(3, {1, 2, 3, 4})), kNetPending);
    m.M->ProcessMessages();
    ASSERT_EQ(second->Seen.size(), 4u);
    EXPECT_EQ(second->Seen[0].Handle, 11u);
    EXPECT_EQ(second->Seen[1].Handle, 12u);
    EXPECT_EQ(second->Seen[2].Handle, 13u);
    EXPECT_EQ(second->SeenTypes[3], TNetMessageType::Receive);
    EXPECT_EQ(first->Seen.size(), 4u);
    EXPECT_EQ(m.M->QueuedCount(), 0);
    // The first non-zero answer is the result.
    EXPECT_EQ(m.M->DispatchPeerMessage(TNetMessageType::AsyncOperationComplete, TNetMessage()), 7u);

    // Leaving the manager on release; the manager going first forgets them.
    XalFree(first);
    EXPECT_EQ(m.M->GetApplications().size(), 1u);

    // The 501st record grows the queue by a quarter.
    EXPECT_EQ(m.M->QueueCapacity(), 500);
    for (int i = 0; i < 501; ++i) m.M->QueuePeerMessage(TNetMessage());
    EXPECT_EQ(m.M->QueueCapacity(), 625);
    m.M->ProcessMessages();
    EXPECT_EQ(m.M->QueuedCount(), 0);

    // As a task it drains and comes back 5 turns later.
    m.M->Execute();
    EXPECT_EQ(m.Layer.Turns.back(), 5);
    XalFree(second);
}

TEST(SessionManager, AMachineThatLookedForHostsCanStillHostButAHostCannotAgain) {
    platform::TScopedDialogs quiet;
    TNetMachine host, joiner;
    // The session window looks for hosts before its player chooses to create a session.
    ASSERT_EQ(host.M->GetClientFace()->Start("127.0.0.1", 1), 0u);
    ASSERT_TRUE(NetSucceeded(host.M->GetClientFace()->EnumerateHosts()));
    ASSERT_EQ(host.M->GetServerFace()->Start("Arene", false, 0, nullptr, 4, "Hote", 0, ""), 0u);
    EXPECT_TRUE(host.M->IsHost());
    EXPECT_EQ(host.M->GetServerFace()->Start("Arene", false, 0, nullptr, 4, "Hote", 0, ""), kNetErrAlreadyStarted);
    // And the session it hosts is found and joined.
    FindAndJoin(host, joiner, "Bob");
}

TEST(SessionManager, FacesBeforeStart) {
    platform::TScopedDialogs quiet;
    TNetMachine m;
    EXPECT_FALSE(m.M->IsStarted());
    EXPECT_EQ(m.M->GetHostPlayer(), nullptr);
    EXPECT_EQ(m.M->Stop(), kDPRefused);
    EXPECT_EQ(m.M->GetClientFace()->EnumerateHosts(), kDPRefused);
    EXPECT_EQ(m.M->GetClientFace()->JoinGame(0, "x"), kDPRefused);
    ASSERT_EQ(m.M->GetClientFace()->Start("127.0.0.1", 1), 0u);
    EXPECT_EQ(m.M->GetClientFace()->JoinGame(-1, "x"), kDPRefused);
    EXPECT_EQ(m.M->GetClientFace()->JoinGame(0, "x"), kDPRefused);  // no session found
    // The local record has id 0 until the transport gives one: it answers for the host.
    m.M->GetClientFace()->SanitizeName("Moi");
    EXPECT_EQ(m.M->GetHostPlayer(), m.M->GetLocalPlayer());
    EXPECT_THROW(XalNew<TGameNetApplicationManager>(&m.Layer, "not a guid", nullptr), EXalReadError);

    // A failed call the user made shows its box and hands its result back.
    quiet.Headless.ClearShown();
    EXPECT_EQ(m.M->GetServerFace()->Start("Arene", false, 0, nullptr, 4, "Hote", 70000, ""), kNetErrInvalidParam);
    ASSERT_EQ(quiet.Headless.Shown().size(), 1u);
    EXPECT_EQ(quiet.Headless.Last().Caption, "DX Error");
    EXPECT_EQ(quiet.Headless.Last().Icon, platform::TDialogIcon::Error);
    EXPECT_EQ(quiet.Headless.Last().Text,
              "DX Error occurred\rFunction: TDPPeer.Start->Host\rResolved Error-String: NET_E_INVALIDPARAM\r"
              "Error Number: $80070057\r");
    // A send fails once per message: logged once and counted, never a box each.
    quiet.Headless.ClearShown();
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(m.M->GetServerFace()->SendToAll("x", 1, 0), kNetErrNotStarted);
    EXPECT_TRUE(quiet.Headless.Shown().empty());
    const auto& log = m.Peer()->GetRefusals();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "error: DX Error occurred Function: TDPPeer.SendToAll->SendTo Resolved Error-String: "
                          "NET_E_NOTSTARTED Error Number: $80158390 ");
}
