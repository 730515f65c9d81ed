// The network actions run as the per-game modules run them: a host and a joiner in one process,
// each queue blocking on its answers while the other machine is driven from its waits; waits
// that end when the host leaves or nobody answers; a game state larger than one transport
// message.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/memory/XalGC.h"
#include "qdl/db/QDLDatabase.h"
#include "session/NetBatchFixture.h"
#include "session/ParamsMachine.h"
#include "session/net/NetworkClassAllowList.h"
#include "session/params/GameParamSynchro.h"
#include "session/params/ParamJeu.h"
#include "session/params/SessionContentManager.h"
#include "session/reseau/XalCluster_Reseau.h"
#include "units/records/MapRecords.h"
#include "world/WorldContext.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

namespace {

// The parameters' world with the synchronisation data kind the machines share.
struct TActionWorld : TParamsWorld {
    TActionWorld() {
        Kinds = XalNew<TReseauDataKindManager>();
        Kind = XalNew<TReseauDataKind_ParamSynchro>();
        Kinds->Register(Kind);
    }
    ~TActionWorld() {
        XalFree(Kind);
        XalFree(Kinds);
    }
    TReseauDataKindManager* Kinds;
    TReseauDataKind_ParamSynchro* Kind;
};

// One machine and the action context over it.
struct TActionMachine : TParamsMachine {
    TActionMachine(TActionWorld& w, const std::string& tag) : TParamsMachine(w.Kinds, tag) {
        C.Manager = Net.M;
        C.Synchro = Synchro;
        C.Params = Params;
        C.Content = Content;
        C.MaxWaitSteps = 2000;
    }
    TReseauActionContext C;
};

// A wait step that drives the other machine instead of sleeping (a short real pause lets the
// transport's threads deliver).
std::function<void()> Drive(TActionMachine& other) {
    return [&other] {
        other.Net.M->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
}

// The host's session-level queue, as the launcher's create path fills it (without its last
// step, the starting point, when `withPoint` is false).
void HostQueue(TReseauActionQueue& q, bool withPoint = true) {
    auto* create = XalNew<TCreateSessionAction>();
    create->SessionName = "Arene";
    create->PlayerName = "Hote";
    q.QueueAction(create);
    q.QueueAction(XalNew<TAskCampAction>());
    if (withPoint) q.QueueAction(XalNew<TAskStartingPointAction>());
}

// The joiner finds the host (what the session window does before its actions are queued).
bool FindHost(TActionMachine& host, TActionMachine& joiner) {
    IIDPClient* c = joiner.Net.M->GetClientFace();
    if (c->Start("127.0.0.1", host.Net.Peer()->GetSessionPort()) != 0 || !NetSucceeded(c->EnumerateHosts()))
        return false;
    return PumpUntil({&host.Net, &joiner.Net}, [&] { return !joiner.Net.M->GetSessionInfos().empty(); });
}

void JoinQueue(TReseauActionQueue& q) {
    auto* select = XalNew<TSelectSessionAction>();
    select->SessionIndex = 0;
    select->PlayerName = "Bob";
    q.QueueAction(select);
    q.QueueAction(XalNew<TAskCampAction>());
    q.QueueAction(XalNew<TAskStartingPointAction>());
}

}  // namespace

TEST(ReseauAction, HostAndJoinerRunTheirQueuesToCampsStartingPointsGameStateAndCampUnit) {
    platform::TScopedDialogs quiet;
    TActionWorld world;
    TActionMachine host(world, "Hote"), bob(world, "Bob");
    host.C.Pause = Drive(bob);
    bob.C.Pause = Drive(host);

    TReseauActionQueue hostQueue;
    HostQueue(hostQueue, false);
    ASSERT_TRUE(hostQueue.Run(host.C)) << host.C.Failure;
    ASSERT_NE(host.Info->Camp, nullptr);
    // The host draws its own point without a message: it never waits for an answer.
    int waits = 0;
    host.C.Pause = [&waits] { ++waits; };
    TAskStartingPointAction point;
    EXPECT_TRUE(point.Execute(host.C)) << host.C.Failure;
    EXPECT_EQ(waits, 0);
    EXPECT_FALSE(host.Info->NomStartingPointDev.empty());
    host.C.Pause = Drive(bob);
    // The host runs what it receives at once: nobody to catch up with.
    EXPECT_TRUE(host.Info->IsSynchronizedWithHost);

    // A game state larger than one transport message: one record of 200,000 characters.
    RegisterClassArray({TNWSaveKardunDecors::StaticClass()});
    auto* big = XalNew<TNWSaveKardunDecors>();
    big->EditName.assign(200000, 'x');
    host.Content->SnapshotRecords = [big] { return std::vector<TSuperXalObject*>{big}; };

    ASSERT_TRUE(FindHost(host, bob));
    TReseauActionQueue session, afterWorld;
    JoinQueue(session);
    afterWorld.QueueAction(XalNew<TAskGameStateAction>());
    afterWorld.QueueAction(XalNew<TUpdateWithGameStateAction>());
    afterWorld.QueueAction(XalNew<TCreatePlayerInfoUnitBaliseCampAction>());
    std::vector<size_t> restored;
    bob.C.RestoreRecords = [&](const std::vector<TSuperXalObject*>& records) {
        for (TSuperXalObject* r : records)
            if (auto* m = dynamic_cast<TNWSaveKardunDecors*>(r)) restored.push_back(m->EditName.size());
    };
    TCamp* campOfUnit = nullptr;
    bob.C.CreateCampUnit = [&](TPlayerInfo* local) {
        campOfUnit = local->Camp;
        return true;
    };
    ASSERT_TRUE(session.Run(bob.C)) << bob.C.Failure;
    EXPECT_NE(bob.Id(), 0u);
    ASSERT_NE(bob.Info->Camp, nullptr);
    EXPECT_EQ(bob.Info->Camp->Nom, "Camp" + std::to_string(bob.Id()));
    EXPECT_FALSE(bob.Info->NomStartingPointDev.empty());
    EXPECT_NE(bob.Info->NomStartingPointDev, host.Info->NomStartingPointDev);
    // The joiner's camp is known at the host too.
    ASSERT_TRUE(PumpUntil({&host.Net, &bob.Net}, [&] {
        TPlayerInfo* atHost = host.Params->GetCurrentCarte()->FindPlayer(bob.Id());
        return atHost && atHost->Camp;
    }));

    ASSERT_TRUE(afterWorld.Run(bob.C)) << bob.C.Failure;
    EXPECT_EQ(restored, std::vector<size_t>{200000});
    EXPECT_EQ(host.Content->GetGameStatesSent(), 1);
    // A joiner that asks again is still one joiner for a host waiting for its joiners.
    auto* again = XalNew<TAskGameStateMessage>();
    again->PlayerId = bob.Id();
    host.Content->AskGameState(again);
    XalFree(again);
    EXPECT_EQ(host.Content->GetGameStatesSent(), 2);
    EXPECT_EQ(host.Content->GetJoinersCaughtUp(), 1);
    EXPECT_TRUE(bob.Info->IsSynchronizedWithHost);
    EXPECT_EQ(campOfUnit, bob.Info->Camp);
    EXPECT_TRUE(bob.Synchro->GetRefusals().empty());

    // A host waiting for its joiners' camps: the one that has its camp ends the wait; a second
    // that never comes ends it at the bound, and the game goes on without a failure.
    TWaitForJoinersAction wait;
    wait.Joiners = 1;
    EXPECT_TRUE(wait.Execute(host.C));
    host.C.MaxWaitSteps = 5;
    wait.Joiners = 2;
    EXPECT_TRUE(wait.Execute(host.C));
    EXPECT_TRUE(host.C.Failure.empty());
    EXPECT_EQ(host.C.MaxWaitSteps, 5);
    XalFree(big);
}

TEST(ReseauAction, AWaitEndsWhenTheHostLeavesOrNobodyAnswers) {
    platform::TScopedDialogs quiet;
    TActionWorld world;
    TActionMachine host(world, "Hote"), bob(world, "Bob");
    host.C.Pause = Drive(bob);
    bob.C.Pause = Drive(host);
    TReseauActionQueue hostQueue;
    HostQueue(hostQueue);
    ASSERT_TRUE(hostQueue.Run(host.C)) << host.C.Failure;
    ASSERT_TRUE(FindHost(host, bob));
    TReseauActionQueue joined;
    auto* select = XalNew<TSelectSessionAction>();
    select->PlayerName = "Bob";
    joined.QueueAction(select);
    ASSERT_TRUE(joined.Run(bob.C)) << bob.C.Failure;

    // Nobody answers: the host is not driven any more; the wait gives up after its steps
    // (twice the bound for the game state: a host may still be loading its map).
    bob.C.Pause = [] {};
    bob.C.MaxWaitSteps = 5;
    TAskGameStateAction ask;
    EXPECT_FALSE(ask.Execute(bob.C));
    EXPECT_NE(bob.C.Failure.find("no answer after 10 steps"), std::string::npos) << bob.C.Failure;
    EXPECT_EQ(bob.C.MaxWaitSteps, 5);

    // Hosting again (the queued step once the player's "Create" opened the session) keeps the
    // session as it stands.
    const auto port = host.Net.Peer()->GetSessionPort();
    TCreateSessionAction hostAgain;
    hostAgain.SessionName = "Arene";
    EXPECT_TRUE(hostAgain.Execute(host.C)) << host.C.Failure;
    EXPECT_EQ(host.Net.Peer()->GetSessionPort(), port);
    EXPECT_TRUE(host.Net.M->IsHost());

    // A player at the program stops a wait from its window: the joiner's action fails and goes
    // back, the host's wait for joiners ends as one nobody came to; the window goes each time.
    for (TActionMachine* m : {&bob, &host}) {
        int steps = 0, windowsGone = 0;
        std::vector<std::string> said;
        m->C.MaxWaitSteps = 100000;
        m->C.Waiting = [&](const std::string& what) {
            said.push_back(what);
            return ++steps < 3;
        };
        m->C.WaitDone = [&] { ++windowsGone; };
        if (m == &bob) {
            TAskGameStateAction stopped;
            EXPECT_FALSE(stopped.Execute(bob.C));
            EXPECT_NE(bob.C.Failure.find("game state: given up by the player"), std::string::npos) << bob.C.Failure;
        } else {
            TWaitForJoinersAction wait;
            wait.Joiners = 3;
            EXPECT_TRUE(wait.Execute(host.C));
            EXPECT_TRUE(host.C.Failure.empty()) << host.C.Failure;
        }
        EXPECT_EQ(steps, 3);
        EXPECT_EQ(windowsGone, 1);
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.front(), m == &bob ? "game state" : "3 joiner(s)");
        m->C.Waiting = nullptr;
        m->C.WaitDone = nullptr;
    }

    // The host leaves: the joiner stops waiting before its steps run out.
    host.Net.M->Stop();
    bob.C.MaxWaitSteps = 100000;
    bob.C.Pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    TAskStartingPointAction point;
    EXPECT_FALSE(point.Execute(bob.C));
    EXPECT_NE(bob.C.Failure.find("the host left"), std::string::npos) << bob.C.Failure;
}

TEST(ReseauAction, APerGameModuleRunsItsQueueOnceAndAFailureGoesBackToTheMenus) {
    TActionWorld world;
    auto* module = XalNew<TXalCluster_ReseauAfterGameWorld>();
    EXPECT_EQ(TXalCluster_ReseauAfterGameWorld::Global(), module);
    EXPECT_EQ(TXalCluster_Reseau::Global(), nullptr);
    // Without a session the game-state action cannot run: the module says so and goes back.
    module->QueueAction(XalNew<TAskGameStateAction>());
    std::vector<std::string> reasons;
    module->OnFailure = [&](const std::string& why) { reasons.push_back(why); };
    module->Initialise();
    module->Initialise();
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_NE(reasons[0].find("game state"), std::string::npos) << reasons[0];
    EXPECT_EQ(module->Queue().Actions().size(), 1u);
    module->Restart();
    EXPECT_TRUE(module->Queue().Actions().empty());
    XalFree(module);
    EXPECT_EQ(TXalCluster_ReseauAfterGameWorld::Global(), nullptr);
}

TEST(ReseauAction, PiecesOutOfOrderOrOverTheirLengthAreRefused) {
    platform::TScopedDialogs quiet;
    TActionWorld world;
    TActionMachine host(world, "Hote"), bob(world, "Bob");
    host.C.Pause = Drive(bob);
    bob.C.Pause = Drive(host);
    TReseauActionQueue hostQueue;
    HostQueue(hostQueue);
    ASSERT_TRUE(hostQueue.Run(host.C));
    ASSERT_TRUE(FindHost(host, bob));
    TReseauActionQueue joined;
    auto* select = XalNew<TSelectSessionAction>();
    select->PlayerName = "Bob";
    joined.QueueAction(select);
    ASSERT_TRUE(joined.Run(bob.C)) << bob.C.Failure;

    auto piece = [&](int32_t total, int32_t offset, size_t n) {
        std::vector<uint8_t> p(8 + n, 'y');
        for (int i = 0; i < 4; ++i) {
            p[size_t(i)] = uint8_t(uint32_t(total) >> (8 * i));
            p[size_t(4 + i)] = uint8_t(uint32_t(offset) >> (8 * i));
        }
        TNetAppHeader h;
        h.MessageId = kNetMessageParamSynchro;
        h.CodecId = kNetAppFragmentCodec;
        h.DataKind = 1;
        const std::vector<uint8_t> m = EncodeNetAppMessage(h, p.data(), p.size());
        host.Synchro->SendBuffer(m.data(), m.size(), int32_t(bob.Id()), true);
    };
    const size_t before = bob.Synchro->GetRefusals().size();
    piece(100000, 5, 10);                               // not the first piece
    piece(100000, 0, 10);                               // a start ...
    piece(90000, 10, 10);                               // ... continued under another length
    piece(int32_t(kNetAppMaxReassembled) + 1, 0, 10);   // larger than any whole message
    piece(70000, 0, 60000);                             // a start ...
    piece(70000, 60000, 10001);                         // ... running past its length
    ASSERT_TRUE(PumpUntil({&host.Net, &bob.Net}, [&] { return bob.Synchro->GetRefusals().size() >= before + 4; }));
    const std::vector<std::string>& r = bob.Synchro->GetRefusals();
    std::string all;
    for (size_t i = before; i < r.size(); ++i) all += r[i] + "\n";
    EXPECT_NE(all.find("out of order"), std::string::npos) << all;
    EXPECT_NE(all.find("changing the length"), std::string::npos) << all;
    EXPECT_NE(all.find("announcing"), std::string::npos) << all;
    EXPECT_NE(all.find("beyond the announced length"), std::string::npos) << all;
}
