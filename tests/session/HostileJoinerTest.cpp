// A hostile joiner against a real host process (XAL_HOSTILE_HOST=ADDRESS:PORT and the game's
// XAL_HOSTILE_GUID, as tests/game/net-hostile.sh gives them; skipped otherwise): it joins the host's session like any
// joiner and announces its camp, then sends, as valid frames of the game's own codec, what the
// game never sends or sends only from another player: each effect that acts on the whole match,
// creations and positions and a death for the host's units, an army of copies of its own in the
// host's camps, copies of types its side does not field and more than it fields, places off the
// map, a batch of 20,000 envelopes, the host's own parameter messages, a game state asked without
// a camp, a message of an unknown id. The script then checks that the host refused each with its
// line and kept its duel. With XAL_HOSTILE_BENIGN set it only joins and announces its camp: the
// run the attacked one is set against.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "session/NetBatchFixture.h"
#include "session/ParamsMachine.h"
#include "effects/types/TypeWarrior.h"
#include "session/params/GameParamSynchro.h"
#include "units/UnitsClasses.h"
#include "units/anim/requests/EffetRequest.h"

namespace {

// A forged effect's parts, freed once it went (the game's own senders own theirs differently).
void FreeForged(TEffetDescriptor* effet) {
    if (auto* sur = dynamic_cast<TEffetDescriptorSurCible*>(effet)) {
        XalFreeAndNil(sur->Cible);
        FreeForged(sur->Effet);
        sur->Effet = nullptr;
    }
    if (auto* create = dynamic_cast<TEffetCreateUnit*>(effet)) XalFreeAndNil(create->UnitID);
    if (auto* withCible = dynamic_cast<TEffetDescriptorAvecCibleParam*>(effet)) XalFreeAndNil(withCible->CibleParam);
    XalFree(effet);
}

TUnitID* Id(int64_t player, int32_t index) {
    auto* id = XalNew<TUnitID>();
    id->PlayerID = player;
    id->UnitIndex = index;
    return id;
}

TEffetCreateUnit* Creation(TUnitID* id, bool mirror, const TD3DVector& at = {4500, 4000, 0}) {
    auto* create = XalNew<TEffetCreateUnit>();
    auto* where = XalNew<TPositionFixe_CibleSelectionneur>();
    where->PositionList->Add(TConcreteXalPosition::Create(at, nullptr, {1, 0, 0}));
    create->CibleParam = where;
    create->UnitID = id;
    create->IsMirror = mirror;
    return create;
}

}  // namespace

TEST(HostileJoiner, SendsWhatTheGameNeverSendsToARealHost) {
    const char* target = std::getenv("XAL_HOSTILE_HOST");
    const char* guid = std::getenv("XAL_HOSTILE_GUID");
    if (!target || !*target || !guid || !*guid)
        GTEST_SKIP() << "no host given (XAL_HOSTILE_HOST=ADDRESS:PORT, XAL_HOSTILE_GUID={...})";
    const std::string where = target;
    const size_t colon = where.rfind(':');
    ASSERT_NE(colon, std::string::npos);
    const std::string address = where.substr(0, colon);
    const uint32_t port = uint32_t(std::stoul(where.substr(colon + 1)));

    platform::TScopedDialogs quiet;
    TParamsWorld world;
    RegisterUnitsClasses();
    auto* kinds = XalNew<TReseauDataKindManager>();
    TSessionStandInLayer layer;
    auto* net = XalNew<TGameNetApplicationManager>(&layer, guid, nullptr);
    auto* transport = XalNew<TGameNetApplicationQDLTransport>(net, kinds);
    auto* synchro = XalNew<TGameParamSynchro>(net, kinds);
    IIDPClient* client = net->GetClientFace();
    ASSERT_EQ(client->Start(address, port), 0u);
    ASSERT_TRUE(NetSucceeded(client->EnumerateHosts()));
    const auto waitFor = [&](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < end) {
            net->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return !net->GetSessionInfos().empty(); }));
    ASSERT_EQ(client->JoinGame(0, "Intrus"), kNetPending);
    const auto localId = [&] { return net->GetLocalPlayer() ? net->GetLocalPlayer()->PlayerId : 0u; };
    ASSERT_TRUE(waitFor([&] { return net->GetPeer()->IsConnected() && localId() != 0; }));
    TPlayer* hostPlayer = nullptr;
    ASSERT_TRUE(waitFor([&] { return (hostPlayer = net->GetHostPlayer()) && hostPlayer->PlayerId != 0; }));
    const int64_t host = hostPlayer->PlayerId;
    const int64_t self = localId();
    const auto pump = [&](int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            net->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    const auto leave = [&] {
        // What was sent reaches the host before this joiner leaves (a large batch goes in
        // pieces).
        pump(2000);
        net->Stop();
        XalFree(synchro);
        XalFree(transport);
        XalFree(net);
        XalFree(kinds);
    };

    // A game state asked before any camp (refused, unless the run is the honest one).
    const bool benign = std::getenv("XAL_HOSTILE_BENIGN") && *std::getenv("XAL_HOSTILE_BENIGN");
    if (!benign) {
        auto* ask = XalNew<TAskGameStateMessage>();
        EXPECT_TRUE(synchro->SendObject(kNetMessageParamSynchro, ask, int32_t(host), true));
        XalFree(ask);
        pump(300);
    }
    // Its camp, as every joiner announces it; the host files it as this player's.
    auto* announce = XalNew<TNewCampMessage>();
    announce->OwnerId = self;
    announce->NewCamp = TCamp::CreateNamed<TCamp>("CampIntrus", 0xff804020u);
    EXPECT_TRUE(synchro->SendObject(kNetMessageParamSynchro, announce, int32_t(host), true));
    XalFree(announce);
    pump(1000);
    if (benign) return leave();

    // What its copies name, under the names the host files them: the camps and unit types.
    std::vector<TSuperXalObject*> standIns;
    const auto named = [&](auto* o, const std::string& name) {
        world.Db->AddObject(name, o);
        standIns.push_back(o);
        return o;
    };
    TCamp* rouge = named(TCamp::CreateNamed<TCamp>("Rouge", 0), "Camp/Rouge");
    TCamp* bleu = named(TCamp::CreateNamed<TCamp>("Bleu", 0), "Camp/Bleu");
    TCamp* own = named(TCamp::CreateNamed<TCamp>("CampIntrus", 0), "Camp/Reseau/" + std::to_string(self));
    TTypeWarrior* champion = named(XalNew<TTypeWarrior>(), "TypeWarrior/ChampionVargant");
    TTypeWarrior* stranger = named(XalNew<TTypeWarrior>(), "TypeWarrior/ChampionXalvor");
    TTypeWarrior* campUnit = named(XalNew<TTypeWarrior>(), "TypeWarrior/TypeWarriorUnitBaliseCamp");
    const auto copy = [&](int32_t index, TTypeWarrior* type, TCamp* camp, const TD3DVector& at) {
        TEffetCreateUnit* c = Creation(Id(self, index), true, at);
        c->TypeWarriorToCreate = type;
        c->Camp = camp;
        return c;
    };

    // In-game batches, each with one forged content: a refused class refuses its whole batch.
    std::vector<TEffetDescriptor*> forged = NewWholeMatchEffects();
    forged.push_back(Creation(Id(localId(), 900), false));  // a real unit, not a copy
    forged.push_back(Creation(Id(host, 900), true));                // a copy of the host's unit
    auto* moves = XalNew<TEffet_RequestSubmitPositionList>();
    for (int32_t i = 0; i < 40; ++i) {
        TUnitID* id = Id(host, i);
        moves->AddNode(TSubmitPositionNode::Create(id, {100, 100, 0}, {0, 1, 0}, 0, nullptr));
        XalFree(id);
    }
    forged.push_back(moves);
    // Its own copies: an army in the host's camps, a type nobody fields, a champion its side
    // does not field, a camp unit off the map, then four where its side fields one.
    std::vector<TEffetDescriptor*> army;
    for (int32_t i = 0; i < 200; ++i)
        army.push_back(copy(1000 + i, champion, i % 2 ? bleu : rouge, {2400, 4000, 0}));
    forged.push_back(copy(2000, stranger, own, {3000, 3000, 0}));
    forged.push_back(copy(2001, champion, own, {3000, 3000, 0}));
    forged.push_back(copy(2002, campUnit, own, {1e9f, 1e9f, 0}));
    for (int32_t i = 3; i < 7; ++i) forged.push_back(copy(2000 + i, campUnit, own, {3000, 3000, 0}));
    // Then the one it may have is taken off the map, and far away.
    auto* teleports = XalNew<TEffet_RequestSubmitPositionList>();
    for (const TD3DVector& far : {TD3DVector{1e9f, 1e9f, 0}, TD3DVector{3e38f, 3e38f, 0}, TD3DVector{-5, 4000, 0}}) {
        TUnitID* id = Id(self, 2003);
        teleports->AddNode(TSubmitPositionNode::Create(id, far, {0, 1, 0}, 0, nullptr));
        XalFree(id);
    }
    for (int32_t i = 0; i < 40; ++i) {
        auto* death = XalNew<TEffetDescriptorSurCible>();
        auto* who = XalNew<TFromUnitID_CibleSelectionneur>();
        who->UnitIdList->Add(Id(host, i));
        death->Cible = who;
        death->Effet = XalNew<TEffetSuicide>();
        forged.push_back(death);
    }
    int32_t index = 0;
    for (TEffetDescriptor* e : forged) {
        auto* batch = XalNew<TNewList>();
        TMessageEnveloppe* envelope = NewEnvelope(e, 0, ++index, false);
        batch->Add(envelope);
        EXPECT_TRUE(transport->SendObject(kNetMessageInGameBatch, batch, int32_t(host), true));
        envelope->MessageContent = nullptr;
        XalFree(envelope);
        XalFree(batch);
        if (e != moves) FreeForged(e);
    }
    FreeRequestEffet(moves);
    // The army in batches of a hundred, as a game's batches go.
    for (size_t from = 0; from < army.size(); from += 100) {
        auto* batch = XalNew<TNewList>();
        for (size_t i = from; i < std::min(army.size(), from + 100); ++i)
            batch->Add(NewEnvelope(army[i], 0, ++index, false));
        EXPECT_TRUE(transport->SendObject(kNetMessageInGameBatch, batch, int32_t(host), true));
        for (int i = 0; i < batch->GetCount(); ++i) {
            auto* e = static_cast<TMessageEnveloppe*>(batch->GetItem(i));
            FreeForged(e->MessageContent);
            e->MessageContent = nullptr;
            XalFree(e);
        }
        batch->Clear();
        XalFree(batch);
    }
    // Its camp unit's copy stands by now: the teleports come after it.
    pump(500);
    {
        auto* batch = XalNew<TNewList>();
        TMessageEnveloppe* envelope = NewEnvelope(teleports, 0, ++index, false);
        batch->Add(envelope);
        EXPECT_TRUE(transport->SendObject(kNetMessageInGameBatch, batch, int32_t(host), true));
        envelope->MessageContent = nullptr;
        XalFree(envelope);
        XalFree(batch);
        FreeRequestEffet(teleports);
    }
    // One batch of 20,000 envelopes, each a death of one of its own units.
    {
        auto* batch = XalNew<TNewList>();
        for (int32_t i = 0; i < 20000; ++i) {
            auto* death = XalNew<TEffetDescriptorSurCible>();
            auto* who = XalNew<TFromUnitID_CibleSelectionneur>();
            who->UnitIdList->Add(Id(self, 5000 + i));
            death->Cible = who;
            death->Effet = XalNew<TEffetSuicide>();
            batch->Add(NewEnvelope(death, 0, ++index, false));
        }
        EXPECT_TRUE(transport->SendObject(kNetMessageInGameBatch, batch, int32_t(host), true));
        for (int i = 0; i < batch->GetCount(); ++i) {
            auto* e = static_cast<TMessageEnveloppe*>(batch->GetItem(i));
            FreeForged(e->MessageContent);
            e->MessageContent = nullptr;
            XalFree(e);
        }
        batch->Clear();
        XalFree(batch);
    }
    for (TSuperXalObject* o : standIns) {
        world.Db->ForgetObject(o);
        XalFree(o);
    }

    // The host's own parameter messages, from a joiner.
    std::vector<TSuperXalObject*> params = {XalNew<TGameStateMessage>(), XalNew<TStartMultiplayerGameMessage>(),
                                            XalNew<TReplaySameCarteCleanUpMessage>(), XalNew<TReplaySameCarteRunMessage>()};
    auto* map = XalNew<TSetNomCarteMessage>();
    map->NomCarteDev = "Arene";
    params.push_back(map);
    for (TSuperXalObject* m : params) {
        EXPECT_TRUE(synchro->SendObject(kNetMessageParamSynchro, m, int32_t(host), true));
        XalFree(m);
    }
    // A message of an id nothing takes.
    const std::vector<uint8_t> unknown = {0x39, 0x30, 0, 0, 1, 2, 3, 4};
    client->SendTo(uint32_t(host), unknown.data(), kNetSendGuaranteed, uint32_t(unknown.size()));

    leave();
}
