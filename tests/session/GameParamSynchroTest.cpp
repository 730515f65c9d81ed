// The game parameters and their synchronisation: camps, starting points and the game state
// passed from the host to a joiner between machines of one process, what only the host or a
// camp's owner may send, and the players' camps and starting points on one machine.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>

#include "foundation/memory/XalGC.h"
#include "world/mobiles/MobilePosition.h"
#include "platform/Random.h"
#include "qdl/db/QDLDatabase.h"
#include "session/NetBatchFixture.h"
#include "session/ParamsMachine.h"
#include "session/params/GameParamSynchro.h"
#include "session/params/ParamJeu.h"
#include "session/params/SessionContentManager.h"
#include "world/WorldContext.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

namespace {

// Runs up to three parameter machines in one process, the first as host, and drives them by hand:
// nothing is handled on a machine until Pump calls its ProcessMessages. The tests with several
// machines join first, then send through Synchro and pump until the effect shows on the other
// side. The GameParamsTest fixture below needs no network: it works on one machine's parameters,
// with a fixed local player id.
struct TParamsGame {
    explicit TParamsGame(int machines) {
        Kinds = XalNew<TReseauDataKindManager>();
        Kind = XalNew<TReseauDataKind_ParamSynchro>();
        // One manager and one kind serve all machines, so they have to exist before the first
        // machine is built.
        Kinds->Register(Kind);
        const char* tags[] = {"Hote", "Bob", "Carl"};
        for (int i = 0; i < machines; ++i) M.push_back(std::make_unique<TParamsMachine>(Kinds, tags[i]));
    }
    ~TParamsGame() {
        // The machines were built on Kinds, so they go before it does.
        M.clear();
        XalFree(Kind);
        XalFree(Kinds);
    }
    // Gives each machine a turn, then tests the condition, for up to five seconds. At least one
    // round runs before the first test, so a condition that is true at once means exactly one
    // round.
    bool Pump(const std::function<bool()>& done) {
        std::vector<TNetMachine*> nets;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            for (auto& m : M) m->Net.M->ProcessMessages();
            // Tested before the deadline, so a condition met in the last round still counts as
            // success.
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The first machine hosts; true once every machine lists every player of the map.
    bool Join() {
        const char* names[] = {"Hote", "Bob", "Carl"};
        if (M[0]->Net.M->GetServerFace()->Start("Arene", false, 0, nullptr, 4, names[0], 0, "") != 0) return false;
        // The port is read after Start, from the host's own peer, and handed to each joiner.
        const uint16_t port = M[0]->Net.Peer()->GetSessionPort();
        for (size_t i = 1; i < M.size(); ++i) {
            IIDPClient* c = M[i]->Net.M->GetClientFace();
            if (c->Start("127.0.0.1", port) != 0 || !NetSucceeded(c->EnumerateHosts())) return false;
            // Index 0 in the JoinGame below needs a session in the list, hence the wait.
            if (!Pump([&] { return !M[i]->Net.M->GetSessionInfos().empty(); })) return false;
            // The join completes while pumping; one that fails shows as a timeout of the last
            // wait.
            c->JoinGame(0, names[i]);
        }
        // An id of 0 means the machine has no player id yet. Both conditions are needed, since the
        // tests address messages by Id() as soon as Join returns.
        return Pump([&] {
            for (auto& m : M)
                if (m->Id() == 0 || m->Params->GetCurrentCarte()->PlayerInfoList->GetCount() != int(M.size())) return false;
            return true;
        });
    }
    TReseauDataKindManager* Kinds;
    TReseauDataKind_ParamSynchro* Kind;
    std::vector<std::unique_ptr<TParamsMachine>> M;
};

}  // namespace

TEST(GameParamSynchro, AJoinerGetsItsCampAStartingPointAndTheGameStateFromTheHost) {
    platform::TScopedDialogs quiet;
    TParamsWorld world;
    TParamsGame game(2);
    ASSERT_TRUE(game.Join());
    TParamsMachine& host = *game.M[0];
    TParamsMachine& bob = *game.M[1];
    // Each machine's list holds its own information, not a copy.
    EXPECT_EQ(host.Params->GetCurrentCarte()->FindPlayer(host.Id()), host.Info);
    EXPECT_EQ(bob.Params->GetCurrentCarte()->FindPlayer(bob.Id()), bob.Info);

    // Camps: the host asks itself, the joiner asks everybody; both in team 1.
    host.Synchro->SendAskCamp(host.Id(), 1);
    // The host's camp stands before Bob asks for his, so that Bob has to learn of a camp made
    // before his own request.
    ASSERT_TRUE(game.Pump([&] { return host.Info->CampUpdated; }));
    bob.Synchro->SendAskCamp(bob.Id(), 1);
    // Waits for three things that may come in any order: Bob's own camp, the host's view of it,
    // and Bob's view of the host's camp.
    ASSERT_TRUE(game.Pump([&] {
        TPlayerInfo* bobAtHost = host.Params->GetCurrentCarte()->FindPlayer(bob.Id());
        TPlayerInfo* hostAtBob = bob.Params->GetCurrentCarte()->FindPlayer(host.Id());
        return bob.Info->CampUpdated && bobAtHost && bobAtHost->Camp && hostAtBob && hostAtBob->Camp;
    }));
    ASSERT_NE(bob.Info->Camp, nullptr);
    // The player id gives both the camp's name and its place in the database: player 12 would have
    // "Camp12", filed under "Camp/Reseau/12".
    EXPECT_EQ(bob.Info->Camp->Nom, "Camp" + std::to_string(bob.Id()));
    EXPECT_EQ(bob.Info->Camp->GetTeamNumber(), 1);
    EXPECT_EQ(bob.Info->Camp->DelaiVisionQuadTree, 5);  // the local player's delays
    EXPECT_EQ(world.Db->FindObject("Camp/Reseau/" + std::to_string(bob.Id())), bob.Info->Camp);
    EXPECT_EQ(WorldContext().LocalCamp, bob.Info->Camp);
    // Registered before the alliances were rebuilt: the camps of one team are allies.
    TCamp* hostAtBob = bob.Params->GetCurrentCarte()->FindPlayer(host.Id())->Camp;
    EXPECT_TRUE(TCamp::AreFriends(bob.Info->Camp, hostAtBob));
    EXPECT_EQ(host.Synchro->GetRefusedCount() + bob.Synchro->GetRefusedCount(), 0u);

    // A starting point drawn by the host, for the asker only.
    bob.Synchro->SendAskStartingPoint(bob.Id());
    ASSERT_TRUE(game.Pump([&] { return !bob.Info->NomStartingPointDev.empty(); }));
    EXPECT_TRUE(host.Info->NomStartingPointDev.empty());
    int taken = 0;
    // Taken adds as 0 or 1, so the sum is the number of points in use. One request must use up one
    // point.
    for (const TStartingPoint& p : host.Params->GetCurrentCarte()->StartingPointList) taken += p.Taken;
    EXPECT_EQ(taken, 1);

    // The game state, asked while the host's map still loads: held, then answered once it
    // stands; the host's message indexes reach the joiner's records.
    bool mapStands = false;
    // Captures the flag by reference, so setting mapStands later changes the answer without
    // replacing the function.
    host.Content->GameStateReady = [&] { return mapStands; };
    // A recognisable value to follow: it must turn up below in Bob's record of the host.
    host.Net.M->GetLocalPlayer()->LastExecutedMessage = 7;
    bob.Synchro->SendAskGameState(bob.Id());
    ASSERT_TRUE(game.Pump([&] { return host.Content->GetGameStatesHeld() == 1; }));
    // Each call is one round, because the condition is true at once. The twenty rounds leave a
    // state sent too early time to arrive before the check.
    for (int i = 0; i < 20; ++i) game.Pump([] { return true; });
    EXPECT_FALSE(bob.Info->GameStateReceived) << "no game state before the host's map stands";
    EXPECT_EQ(host.Content->GetGameStatesSent(), 0);
    mapStands = true;
    // Raising the flag sends nothing by itself in this test; this call goes through the held
    // requests, and the held count returns to 0.
    host.Content->AnswerHeldGameStates();
    ASSERT_TRUE(game.Pump([&] { return bob.Info->GameStateReceived; }));
    EXPECT_EQ(bob.Net.M->FindPlayer(host.Id())->LastExecutedMessage, 7u);
    EXPECT_EQ(host.Content->GetGameStatesSent(), 1);
    EXPECT_EQ(host.Content->GetGameStatesHeld(), 0);
}

// Carl is the one who judges: Bob's messages reach him under Bob's own player id, whatever owner
// or player they name inside.
TEST(GameParamSynchro, WhatOnlyTheHostOrACampsOwnerMaySendIsRefusedFromAnyoneElse) {
    platform::TScopedDialogs quiet;
    TParamsWorld world;
    TParamsGame game(3);
    ASSERT_TRUE(game.Join());
    TParamsMachine& host = *game.M[0];
    TParamsMachine& bob = *game.M[1];
    TParamsMachine& carl = *game.M[2];
    std::vector<std::string> seen;
    // Each event notes the class of the message it was given, so any refused message that got
    // through would show up in seen.
    for (TGameParamSynchro::TEvent* e : {&carl.Synchro->OnGameState, &carl.Synchro->OnSetNomStartingPoint,
                                         &carl.Synchro->OnReplaySameCarteRun, &carl.Synchro->OnReplaySameCarteCleanUp,
                                         &carl.Synchro->OnNewCamp, &carl.Synchro->OnAskCamp})
        *e = [&seen](TSuperXalObject* m) { seen.push_back(m->ClassName()); };
    std::vector<int64_t> askers;
    // Replaces the recorder just set on OnAskCamp, so asks land in askers and seen stays empty
    // until a message of another class is accepted.
    carl.Synchro->OnAskCamp = [&](TSuperXalObject* m) { askers.push_back(static_cast<TAskCampMessage*>(m)->PlayerId); };

    // Bob speaks for the host, and for a camp he does not own.
    auto send = [&](TSuperXalObject* m) {
        bob.Synchro->SendObject(kNetMessageParamSynchro, m, int32_t(carl.Id()), true);
        XalFree(m);
    };
    send(XalNew<TGameStateMessage>());
    auto* point = XalNew<TSetNomStartingPointMessage>();
    point->PlayerId = carl.Id();
    point->NomStartingPointDev = "Nord";
    send(point);
    send(XalNew<TReplaySameCarteRunMessage>());
    send(XalNew<TReplaySameCarteCleanUpMessage>());
    auto* camp = XalNew<TNewCampMessage>();
    // The owner named is the host while the sender is Bob, which is what gets the camp refused.
    camp->OwnerId = host.Id();
    camp->NewCamp = TCamp::CreateNamed<TCamp>("Usurpe", 0);
    send(camp);
    // An ask is the sender's, whatever id it carries.
    auto* ask = XalNew<TAskCampMessage>();
    ask->PlayerId = host.Id();
    send(ask);
    // Five refusals for the five messages above; the ask is accepted, so it is counted in askers
    // instead.
    ASSERT_TRUE(game.Pump([&] { return carl.Synchro->GetRefusedCount() == 5 && askers.size() == 1; }));
    EXPECT_TRUE(seen.empty());
    // The message said the host's id, yet the handler sees Bob's: the id is replaced by the
    // sender's before the event runs.
    EXPECT_EQ(askers[0], int64_t(bob.Id()));

    // The same camp from its owner, and a starting point from the host, are taken.
    auto* own = XalNew<TNewCampMessage>();
    // Owner and sender now agree, the only difference that matters from the refused camp.
    own->OwnerId = bob.Id();
    own->NewCamp = TCamp::CreateNamed<TCamp>("Bob", 0);
    send(own);
    host.Synchro->SendSetNomStartingPoint("Duel", carl.Id(), "Sud");
    ASSERT_TRUE(game.Pump([&] { return seen.size() == 2; }));
    // Still the five from before: neither of the two accepted messages added a refusal.
    EXPECT_EQ(carl.Synchro->GetRefusedCount(), 5u);
}

namespace {
// One machine without a network: Info is the local player's record, known to the parameters as
// player 7, and "Duel" is the selected map.
class GameParamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Info = XalNew<TPlayerInfo>();
        // Filed before the parameters are built, because their constructor already looks at the
        // local player's camp.
        World.Db->AddObject(kLocalPlayerInfoName, Info);
        Params = XalNew<TParamJeuReseau>();
        // Takes the place of the id a network session would give; the tests use 7 for the local
        // player and other numbers for remote ones.
        Params->LocalPlayerId = [] { return 7u; };
        auto* carte = XalNew<TCarteInfo>();
        carte->NomCarteDev = "Duel";
        Params->GetCarteList()->Add(carte);
        Params->SelectMap("Duel");
    }
    void TearDown() override {
        // The parameters go first, since freeing them still writes to Info's camp. Tests that
        // freed them already leave a null pointer here.
        XalFree(Params);
        XalFree(Info);
    }
    TCarteInfo* Carte() const { return Params->GetCurrentCarte(); }
    platform::TScopedDialogs Quiet;
    TParamsWorld World;
    TPlayerInfo* Info = nullptr;
    TParamJeuReseau* Params = nullptr;
};
}  // namespace

TEST_F(GameParamsTest, TheLocalInformationIsReferredToByTheMapAndOutlivesIt) {
    EXPECT_EQ(Params->AddPlayer(7, "Moi"), Info);
    TPlayerInfo* other = Params->AddPlayer(8, "Autre");
    EXPECT_NE(other, Info);
    Params->RenamePlayer(8, "Renomme");
    EXPECT_EQ(other->PlayerName, "Renomme");
    Params->RemovePlayer(99);  // unknown: nothing
    EXPECT_EQ(Carte()->PlayerInfoList->GetCount(), 2);
    // Takes the local record off the map's list without freeing it; the next AddPlayer puts the
    // same one back.
    Params->RemovePlayer(7);
    EXPECT_EQ(Carte()->PlayerInfoList->GetCount(), 1);
    Params->AddPlayer(7, "Moi");
    // The camp passes to the parameters, which free it with themselves; the test must not free it.
    ASSERT_NE(Params->SetPlayerCamp(7, TCamp::CreateNamed<TCamp>("Camp7", 0)), nullptr);
    XalFreeAndNil(Params);
    // Still the database's, without the camp the parameters freed.
    EXPECT_EQ(Info->PlayerName, "Moi");
    EXPECT_EQ(Info->Camp, nullptr);
}

// The solo camp the data gives the local player is not his in a network game (a peer asking
// would get it), and is his again after.
TEST_F(GameParamsTest, TheSoloCampStandsAsideForTheNetworkGame) {
    // Setting the solo camp aside happens in the constructor, so the fixture's parameters are
    // dropped and new ones built once the camp is in place.
    XalFreeAndNil(Params);
    TCamp* solo = TCamp::CreateNamed<TCamp>("Solo", 0);
    Info->Camp = solo;
    Params = XalNew<TParamJeuReseau>();
    EXPECT_EQ(Info->Camp, nullptr);
    EXPECT_EQ(Params->GetPlayerCamp(), nullptr);
    // The destructor gives the camp back. It was only set aside, so it still belongs to the test.
    XalFreeAndNil(Params);
    EXPECT_EQ(Info->Camp, solo);
    // Detached before it is freed, so Info does not keep a pointer to a dead camp.
    Info->Camp = nullptr;
    XalFree(solo);
    EXPECT_EQ(LocalPlayerInfo(), Info);
}

TEST_F(GameParamsTest, ALeavingPlayersUnitsDieOrTurnNeutralAndItsCampStays) {
    TPlayerInfo* leaver = Params->AddPlayer(8, "Parti");
    TCamp* camp = Params->SetPlayerCamp(8, TCamp::CreateNamed<TCamp>("Camp8", 0));
    ASSERT_EQ(leaver->Camp, camp);
    // Makes a unit at the origin and puts it in the given camp, so that the two units differ only
    // in what IsPartageable says of them.
    auto unitIn = [&](TCamp* c) {
        auto* u = XalNew<TunitBalise>();
        u->SetMobilePosition(TMobilePosition::CreateAt<TMobilePosition3DIndependant>(u, {0, 0, 0}));
        u->SetCamp(c);
        return u;
    };
    TunitBalise* fighter = unitIn(camp);
    TunitBalise* shared = unitIn(camp);
    // Decides each unit's fate when its player leaves: true moves it to the neutral camp, false
    // kills it.
    Params->IsPartageable = [shared](TunitBalise* u) { return u == shared; };
    Params->RemovePlayer(8);
    EXPECT_EQ(Carte()->FindPlayer(8), nullptr);
    EXPECT_TRUE(fighter->IsDying());
    // The dying unit's camp is still there, still filed.
    EXPECT_EQ(fighter->GetCamp(), camp);
    EXPECT_EQ(World.Db->FindObject("Camp/Reseau/8"), camp);
    EXPECT_EQ(camp->Nom, "Camp8");
    EXPECT_FALSE(shared->IsDying());
    EXPECT_EQ(shared->GetCamp(), Params->GetNeutralCamp());
    // The removal killed only the fighter, so the test ends the shared unit itself.
    shared->Kill();
}

TEST_F(GameParamsTest, ACampReadFromAPeerIsRegisteredBeforeTheAlliancesAreRebuilt) {
    Params->AddPlayer(8, "Allie");
    TCamp* first = Params->SetPlayerCamp(8, TCamp::CreateNamed<TCamp>("Camp8", 0));
    first->SetTeamNumber(2);
    // The table is built while player 7 has no camp yet, so the friendship checked below can only
    // come from a later rebuild.
    TCamp::RebuildFriendTable();
    // The way a peer's camp arrives: read back from a payload.
    auto* sent = TCamp::CreateNamed<TCamp>("Camp7", 0);
    // The team is set before encoding and travels in the payload; the decoded camp's team is not
    // set again here.
    sent->SetTeamNumber(2);
    std::vector<uint8_t> bytes;
    std::string reason;
    TQDLDatabaseCodec* codec = FindCodec(2);
    ASSERT_TRUE(codec->Encode({sent}, bytes, reason)) << reason;
    XalFree(sent);
    // Null if the payload is refused or holds something other than a camp, with the reason in the
    // message.
    auto* received = dynamic_cast<TCamp*>(codec->DecodePeerPayload(bytes.data(), bytes.size(), reason));
    ASSERT_NE(received, nullptr) << reason;
    // No rebuild is called by the test after this: SetPlayerCamp has to file the camp and then
    // rebuild the alliances, in that order, or the new camp would be missing from them.
    EXPECT_EQ(Params->SetPlayerCamp(7, received), received);
    EXPECT_TRUE(TCamp::AreFriends(received, first));
    EXPECT_EQ(Info->Camp, received);
    EXPECT_TRUE(Info->CampUpdated);
    EXPECT_EQ(WorldContext().LocalCamp, received);
    // A second camp for the same player is dropped: the first stays hers.
    EXPECT_EQ(Params->SetPlayerCamp(7, TCamp::CreateNamed<TCamp>("Encore", 0)), received);

    // A third player's camp that comes before the news of him is his once he is known.
    TCamp* early = Params->SetPlayerCamp(9, TCamp::CreateNamed<TCamp>("Camp9", 0));
    EXPECT_EQ(Carte()->FindPlayer(9), nullptr);
    EXPECT_EQ(Params->AddPlayer(9, "Tard")->Camp, early);
}

TEST_F(GameParamsTest, AStartingPointIsDrawnAmongTheFreeOnesAndGoesToItsAddresseeOnly) {
    // One free point among many: drawn at once, then none is left.
    for (int i = 0; i < 20000; ++i) Carte()->StartingPointList.push_back({"P" + std::to_string(i), i != 12345});
    XalRandomize(3);
    // With one free point the result does not depend on the draw. Taking it marks it as taken, so
    // the second call finds none and returns an empty name.
    EXPECT_EQ(Params->TakeRandomStartingPoint(), "P12345");
    EXPECT_EQ(Params->TakeRandomStartingPoint(), "");

    // Handling a starting point needs only the parameters here, so the other two arguments stay
    // null.
    auto* content = XalNew<TSessionContentManager>(nullptr, Params, nullptr);
    auto* point = XalNew<TSetNomStartingPointMessage>();
    // The local player is 7, so a point meant for 8 must leave Info unchanged.
    point->PlayerId = 8;
    point->NomStartingPointDev = "Nord";
    content->SetNomStartingPoint(point);
    EXPECT_EQ(Info->NomStartingPointDev, "");
    // The same message again with only the addressee changed; SetNomStartingPoint does not free
    // it, so the test does at the end.
    point->PlayerId = 7;
    content->SetNomStartingPoint(point);
    EXPECT_EQ(Info->NomStartingPointDev, "Nord");
    XalFree(point);
    XalFree(content);
}

TEST(GameParamSynchro, TheSameMapIsReloadedOnlyOnceTheHostsMessagesUpToItsIndexHaveRun) {
    platform::TScopedDialogs quiet;
    TParamsWorld world;
    TNetMachine net;
    ASSERT_EQ(net.M->GetServerFace()->Start("Arene", false, 0, nullptr, 4, "Hote", 0, ""), 0u);
    // The host's own id comes through the message pump too, and FindPlayer below needs it.
    ASSERT_TRUE(PumpUntil({&net}, [&] { return net.LocalId() != 0; }));
    TPlayer* host = net.M->FindPlayer(net.LocalId());
    ASSERT_NE(host, nullptr);
    host->LastExecutedMessage = 4;
    int runs = 0;
    // The task waits for message index 5 of this player, who has run only up to 4 so far.
    auto* task = XalNew<TTaskReplaySameCarteRun>(&net.Layer, net.M, net.LocalId(), 5, [&runs] { ++runs; });
    task->Execute();
    EXPECT_EQ(runs, 0);
    ASSERT_FALSE(net.Layer.Turns.empty());
    // Instead of running, the task asked the layer to call it again after kRecheckTurns.
    EXPECT_EQ(net.Layer.Turns.back(), TTaskReplaySameCarteRun::kRecheckTurns);
    // Reaching the index is enough, it need not be passed: 5 against 5 runs the callback once and
    // ends the task.
    host->LastExecutedMessage = 5;
    task->Execute();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(task->IsDying());
}

namespace {
// The files a mask "folder\*end" names among `files`, in any letter case.
std::vector<std::string> MatchingFiles(const std::vector<std::string>& files, const std::string& mask) {
    auto lower = [](std::string s) {
        // Through unsigned char, because tolower is undefined for negative values, which a plain
        // char can hold.
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const size_t star = mask.find('*');
    const std::string head = lower(mask.substr(0, star)), tail = lower(mask.substr(star + 1));
    std::vector<std::string> out;
    for (const std::string& f : files) {
        const std::string l = lower(f);
        // The length test keeps head and tail from sharing characters: "ab*b" must not match "ab".
        if (l.size() >= head.size() + tail.size() && l.compare(0, head.size(), head) == 0 &&
            l.compare(l.size() - tail.size(), tail.size(), tail) == 0)
            out.push_back(f);
    }
    return out;
}
}  // namespace

TEST_F(GameParamsTest, TheScansNameMapsObjectivesModesAndTeamsByTheirFolders) {
    const std::vector<std::string> files = {
        "Data\\Cartes\\MapDuel\\Reseau\\Reseau.qdl",
        "Data\\Cartes\\MapDuel\\Reseau\\Objectif\\Duel\\Objectif.qdl",
        "Data\\Cartes\\MapDuel\\Reseau\\Mode\\Equipes\\Mode.qdl",
        "Data\\Cartes\\MapDuel\\Reseau\\Mode\\Equipes\\Rouge\\EffetMap\\EffetMap.qdl",
        "Data\\Cartes\\MapDuel\\Reseau\\Mode\\Equipes\\Bleu\\EffetMap\\EffetMap.qdl",
        "Data\\Cartes\\MapSeul\\Reseau\\Reseau.qdl",
        "Data\\Cartes\\MapSeul\\Reseau\\Mode\\Libre\\Mode.qdl",
        "Data\\Cartes\\MapArena\\Map.qdl",
        "Data\\Cartes\\MapVieux\\cvs\\Map.qdl",
    };
    std::vector<std::string> primed;
    Params->ListFiles = [&](const std::string& mask) { return MatchingFiles(files, mask); };
    Params->PrimeFile = [&](const std::string& file) -> TSuperXalObject* {
        primed.push_back(file);
        // Only MapDuel's network file yields an object. The others give null, so the scan has to
        // name maps, modes and teams from their paths alone.
        if (file.find("MapDuel\\Reseau\\Reseau.qdl") == std::string::npos) return nullptr;
        auto* info = XalNew<TMapReseauInfo>();
        info->NbPlayerMax = 2;
        return info;
    };
    Params->ScanMaps();
    // MapDuel and MapSeul have a Reseau\Reseau.qdl; MapArena and MapVieux have only a Map.qdl,
    // which this scan passes over.
    ASSERT_EQ(Params->GetCarteList()->GetCount(), 2);
    auto* duel = static_cast<TCarteInfo*>(Params->GetCarteList()->GetItem(0));
    auto* seul = static_cast<TCarteInfo*>(Params->GetCarteList()->GetItem(1));
    EXPECT_EQ(Params->GetCurrentCarte(), duel);
    EXPECT_EQ(duel->NomCarteDev, "Duel");
    // Comes from the NbPlayerMax of the object PrimeFile returned for this map.
    EXPECT_EQ(duel->PlayerMax, 2);
    ASSERT_EQ(duel->ObjectifList->GetCount(), 1);
    EXPECT_EQ(duel->CurrentObjectifInfo->NomObjectifDev, "Duel");
    ASSERT_EQ(duel->ModeList->GetCount(), 1);
    TModeInfo* equipes = duel->CurrentModeInfo;
    EXPECT_EQ(equipes->NomModeInfoDev, "Equipes");
    ASSERT_EQ(equipes->TeamInfoList->GetCount(), 2);
    // Teams keep the order of the file list, Rouge before Bleu, and are not sorted by name.
    EXPECT_EQ(static_cast<TTeamInfo*>(equipes->TeamInfoList->GetItem(0))->NomTeamDev, "Rouge");
    EXPECT_EQ(static_cast<TTeamInfo*>(equipes->TeamInfoList->GetItem(1))->NomTeamDev, "Bleu");
    EXPECT_TRUE(duel->StartingPointList.empty());
    // A mode without team folders has no team.
    EXPECT_EQ(seul->NomCarteDev, "Seul");
    EXPECT_EQ(seul->MapReseauInfo, nullptr);
    ASSERT_NE(seul->CurrentModeInfo, nullptr);
    EXPECT_EQ(seul->CurrentModeInfo->TeamInfoList->GetCount(), 0);
    // Nine files less the two Map.qdl: five for MapDuel and two for MapSeul.
    EXPECT_EQ(primed.size(), 7u);
    // Unknown names change nothing.
    EXPECT_EQ(Params->SelectMap("seul"), seul);
    EXPECT_EQ(Params->SelectMap("Nulle"), seul);
    // The map is found despite its capitals, but the mode is not, so the map keeps its current
    // mode.
    Params->SelectMode("DUEL", "inconnu");
    EXPECT_EQ(duel->CurrentModeInfo, equipes);

    // The solo scan: every "Map.qdl" but those below a CVS folder.
    auto* solo = XalNew<TParamJeuSolo>();
    solo->ListFiles = Params->ListFiles;
    solo->ScanMaps();
    // Two files are named Map.qdl; the one in MapVieux\cvs is left out, and only MapArena remains.
    ASSERT_EQ(solo->GetCarteList()->GetCount(), 1);
    EXPECT_EQ(solo->GetCurrentCarte()->NomCarteDev, "Arena");
    XalFree(solo);
}
