// A hostile joiner against a real host process (XAL_HOSTILE_HOST=ADDRESS:PORT and the game's
// XAL_HOSTILE_GUID, as tests/game/net-hostile.sh gives them; skipped otherwise): it joins the host's session like any
// joiner, then sends, as valid frames of the game's own codec, what the game never sends or sends
// only from another player: each effect that acts on the whole match, creations and positions and
// a death for the host's units, the host's own parameter messages, a game state asked without a
// camp, a message of an unknown id. The script then checks that the host refused each with its
// line and kept its duel.
#include <gtest/gtest.h>

#include <cstdlib>

#include "session/NetBatchFixture.h"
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

TEffetCreateUnit* Creation(TUnitID* id, bool mirror) {
    auto* create = XalNew<TEffetCreateUnit>();
    auto* where = XalNew<TPositionFixe_CibleSelectionneur>();
    where->PositionList->Add(TConcreteXalPosition::Create({4500, 4000, 0}, nullptr, {1, 0, 0}));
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
    TNetCodecScope scope;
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

    // The host's own parameter messages, from a joiner; a game state asked without a camp.
    std::vector<TSuperXalObject*> params = {XalNew<TGameStateMessage>(), XalNew<TStartMultiplayerGameMessage>(),
                                            XalNew<TReplaySameCarteCleanUpMessage>(), XalNew<TReplaySameCarteRunMessage>(),
                                            XalNew<TAskGameStateMessage>()};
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

    // What was sent reaches the host before this joiner leaves.
    net->ProcessMessages();
    net->Stop();
    XalFree(synchro);
    XalFree(transport);
    XalFree(net);
    XalFree(kinds);
}
