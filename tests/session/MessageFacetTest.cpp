// The in-game message facets and task: batches between machines of one process, each envelope
// run once, the sender the transport stamps, waiting without end or bound.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/services/CFFlags.h"
#include "session/NetBatchFixture.h"
#include "session/ParamsMachine.h"
#include "session/SessionContext.h"
#include "session/net/SessionEffects.h"
#include "session/net/XalvorChat.h"
#include "units/UnitsClasses.h"
#include "units/anim/requests/EffetRequest.h"
#include "world/units/UnitBaliseMinimal.h"
#include "world/units/UnitBalise.h"

namespace {

// Every identifier is valid: the units of a test by their identifiers.
class TRestingUnitIds : public TUnitIdDatabase {
    XAL_CLASS(TRestingUnitIds, TUnitIdDatabase)
public:
    bool IsValidID(const TUnitID* id) override { return id != nullptr; }
};

struct TNetGame {
    explicit TNetGame(int machines) {
        Kinds = XalNew<TReseauDataKindManager>();
        InGame = XalNew<TReseauDataKind_InGameUpdateMessage>();
        Kinds->Register(InGame);
        for (int i = 0; i < machines; ++i) Machines.push_back(new TNetGameMachine(Kinds));
    }
    ~TNetGame() {
        for (TNetGameMachine* m : Machines) delete m;
        XalFree(InGame);
        XalFree(Kinds);
    }
    TNetGameMachine& operator[](size_t i) { return *Machines[i]; }
    bool Pump(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            for (TNetGameMachine* m : Machines) m->Net.M->ProcessMessages();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The first machine hosts, the others join; true once every machine knows every name.
    bool Join() {
        const char* names[] = {"Hote", "Bob", "Carl"};
        if (Machines[0]->Net.M->GetServerFace()->Start("Arene", false, 0, nullptr, 4, names[0], 0, "") != 0) return false;
        const uint16_t port = Machines[0]->Net.Peer()->GetSessionPort();
        std::vector<std::string> all = {names[0]};
        for (size_t i = 1; i < Machines.size(); ++i) {
            IIDPClient* c = Machines[i]->Net.M->GetClientFace();
            if (c->Start("127.0.0.1", port) != 0 || !NetSucceeded(c->EnumerateHosts())) return false;
            if (!Pump([&] { return !Machines[i]->Net.M->GetSessionInfos().empty(); })) return false;
            c->JoinGame(0, names[i]);
            all.push_back(names[i]);
        }
        return Pump([&] {
            for (TNetGameMachine* m : Machines)
                if (!NamesAre(m->Net, all)) return false;
            return true;
        });
    }
    TReseauDataKindManager* Kinds;
    TReseauDataKind_InGameUpdateMessage* InGame;
    std::vector<TNetGameMachine*> Machines;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TRestingUnitIds)

TEST(MessageFacet, EffectsSentInABatchRunOnceOnEveryPeer) {
    platform::TScopedDialogs quiet;
    TNetCodecScope scope;
    TNetGame game(3);
    ASSERT_TRUE(game.Join());
    TNetGameMachine& host = game[0];
    // Each machine says once per batch how far a player's messages went: the sender when it
    // sends, every receiver when they ran.
    std::vector<std::pair<uint32_t, uint32_t>> done;
    SessionImports().OwnerMessagesDone = [&](uint32_t owner, uint32_t index) { done.emplace_back(owner, index); };

    // Two effects 0.05 s apart go in one batch, sent once 0.2 s have passed since the last.
    host.Task->GetFacet()->SendEffet(NewTestEffet("a"), nullptr);
    host.Task->RunTurn(0.15);
    host.Task->GetFacet()->SendEffet(NewTestEffet("b"), nullptr);
    host.Task->GetNonGuaranteedFacet()->SendEffet(NewTestEffet("position"), nullptr);
    EXPECT_EQ(host.Transport->NbOctetsSent, 0);
    host.Task->RunTurn(0.21);
    EXPECT_FALSE(host.Task->GetFacet()->HasOutgoing());
    const int64_t sent = host.Transport->NbOctetsSent;
    EXPECT_GT(sent, 0);
    // The sender counts its own messages as executed and runs none of them.
    EXPECT_EQ(host.Net.M->GetLocalPlayer()->LastExecutedMessage, 2u);

    const std::vector<std::string> expected = {"a", "b", "position"};
    ASSERT_TRUE(game.Pump([&] {
        for (size_t i = 1; i < 3; ++i) {
            game[i].Task->RunTurn(1);
            if (game[i].Task->Runs.size() < 3) return false;
        }
        return true;
    }));
    for (size_t i = 1; i < 3; ++i) {
        std::vector<std::string> runs = game[i].Task->Runs;
        // Guaranteed and plain batches travel apart: either may come first.
        std::sort(runs.begin(), runs.end());
        EXPECT_EQ(runs, expected) << i;
        EXPECT_EQ(game[i].Net.M->FindPlayer(host.Net.LocalId())->LastExecutedMessage, 2u);
    }
    EXPECT_TRUE(host.Task->Runs.empty());
    const std::pair<uint32_t, uint32_t> hostAt2{host.Net.LocalId(), 2};
    EXPECT_EQ(done, (std::vector<std::pair<uint32_t, uint32_t>>(3, hostAt2)));

    // The same guaranteed envelope again is ignored; a plain one runs every time it comes.
    TNetGameMachine& bob = game[1];
    for (int round = 0; round < 2; ++round) {
        auto* again = XalNew<TNewList>();
        again->Add(NewEnvelope(NewTestEffet("b"), 0, 2, false));
        again->Add(NewEnvelope(NewTestEffet("c"), 0, 3, false));
        again->Add(NewEnvelope(NewTestEffet("position"), 0, 0, true));
        bob.Task->GetFacet()->ReceiveMessages(again, host.Net.LocalId());
        bob.Task->RunTurn(2);
    }
    EXPECT_EQ(bob.Task->Runs.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(bob.Task->Runs.begin() + 3, bob.Task->Runs.end()),
              (std::vector<std::string>{"c", "position", "position"}));
    // Only the new index counts, and the plain envelopes not at all.
    EXPECT_EQ(done.size(), 4u);
    EXPECT_EQ(done.back(), (std::pair<uint32_t, uint32_t>{host.Net.LocalId(), 3}));
    SessionImports().OwnerMessagesDone = nullptr;

    // Nothing waits for the digests: each guaranteed message is told before it runs, its
    // sender's name first, a plain one runs untold; one from no player of the session runs not.
    std::vector<std::string> told;
    SessionImports().OwnerMessageRuns = [&](uint32_t owner) {
        told.push_back(std::to_string(owner) + " before " + std::to_string(bob.Task->Runs.size()));
    };
    auto* next = XalNew<TNewList>();
    next->Add(NewEnvelope(NewTestEffet("d"), 0, 4, false));
    next->Add(NewEnvelope(NewTestEffet("position"), 0, 4, true));
    bob.Task->GetFacet()->ReceiveMessages(next, host.Net.LocalId());
    auto* stranger = XalNew<TNewList>();
    stranger->Add(NewEnvelope(NewTestEffet("f"), 0, 1, false));
    bob.Task->GetFacet()->ReceiveMessages(stranger, 4242);
    bob.Task->RunTurn(3);
    EXPECT_EQ(std::vector<std::string>(bob.Task->Runs.begin() + 6, bob.Task->Runs.end()),
              (std::vector<std::string>{"d", "position"}));
    const std::string h = std::to_string(host.Net.LocalId());
    EXPECT_EQ(told, (std::vector<std::string>{h + " before 6"}));
    EXPECT_EQ(SessionContext().Refusals.GetCount("player 4242", "a message from no player of the session"), 1u);
    EXPECT_TRUE(bob.Task->GetFacet()->GetIncoming().empty());
    SessionImports().OwnerMessageRuns = nullptr;

    // Nothing more to send: nothing goes out.
    host.Task->RunTurn(3);
    EXPECT_EQ(host.Transport->NbOctetsSent, sent);
}

TEST(MessageFacet, TheStampedSenderDecidesNotTheEnvelope) {
    platform::TScopedDialogs quiet;
    TNetCodecScope scope;
    TNetGame game(3);
    ASSERT_TRUE(game.Join());
    const uint32_t bob = game[1].Net.LocalId(), carl = game[2].Net.LocalId();
    TNetGameMachine& host = game[0];

    // Carl claims to be Bob and uses Bob's next index: the host counts it as Carl's.
    auto* spoof = XalNew<TNewList>();
    spoof->Add(NewEnvelope(NewTestEffet("spoof"), bob, 1, false));
    std::vector<uint8_t> payload;
    std::string reason;
    ASSERT_TRUE(FindCodec(3)->Encode({spoof}, payload, reason)) << reason;
    FreeDecodedObject(spoof);
    game[2].Transport->SendEncoded(kNetMessageInGameBatch, 3, int32_t(host.Net.LocalId()), true, payload);
    ASSERT_TRUE(game.Pump([&] {
        host.Task->RunTurn(1);
        return !host.Task->Runs.empty();
    }));
    EXPECT_EQ(host.Net.M->FindPlayer(carl)->LastExecutedMessage, 1u);
    EXPECT_EQ(host.Net.M->FindPlayer(bob)->LastExecutedMessage, 0u);

    // Bob's own first message still runs.
    game[1].Task->GetFacet()->SendEffet(NewTestEffet("bob"), nullptr);
    game[1].Task->RunTurn(1);
    ASSERT_TRUE(game.Pump([&] {
        host.Task->RunTurn(2);
        return host.Task->Runs.size() == 2;
    }));
    EXPECT_EQ(host.Task->Runs, (std::vector<std::string>{"spoof", "bob"}));
    EXPECT_EQ(host.Net.M->FindPlayer(bob)->LastExecutedMessage, 1u);

    // A sender the session does not know, and envelopes without an effect, are dropped.
    auto* stray = XalNew<TNewList>();
    stray->Add(NewEnvelope(NewTestEffet("stranger"), 0, 9, false));
    host.Task->GetFacet()->ReceiveMessages(stray, 999);
    auto* empty = XalNew<TNewList>();
    empty->Add(NewEnvelope(nullptr, 0, 9, false));
    empty->Add(NewTestEffet("not in an envelope"));
    empty->Add(NewEnvelope(NewTestEffet("numbered below 1"), 0, -1, false));
    host.Task->GetFacet()->ReceiveMessages(empty, bob);
    host.Task->RunTurn(3);
    EXPECT_EQ(host.Task->Runs.size(), 2u);
}

// A joiner's valid batches, each carrying an effect that acts on the whole match: the host builds
// none of them and tells each once, naming the joiner and the class; the joiner's next batch runs.
TEST(MessageFacet, AJoinersWholeMatchEffectsAreRefusedEachWithItsLine) {
    platform::TScopedDialogs quiet;
    TNetCodecScope scope;
    TNetGame game(2);
    ASSERT_TRUE(game.Join());
    TNetGameMachine& host = game[0];
    TNetGameMachine& joiner = game[1];
    const std::string peer = "player " + std::to_string(joiner.Net.LocalId());
    const auto kind = [](const std::string& cls) { return "a batch refused: class [" + cls + "] is not allowed here"; };
    std::vector<std::string> classes;
    std::vector<uint64_t> before;
    double now = 1;
    for (TEffetDescriptor* e : NewWholeMatchEffects()) {
        classes.push_back(e->ClassName());
        before.push_back(SessionContext().Refusals.GetCount(peer, kind(classes.back())));
        joiner.Task->GetFacet()->SendEffet(e, nullptr);
        joiner.Task->RunTurn(now += 0.3);
    }
    joiner.Task->GetFacet()->SendEffet(NewTestEffet("after"), nullptr);
    joiner.Task->RunTurn(now += 0.3);
    ASSERT_TRUE(game.Pump([&] {
        host.Task->RunTurn(now);
        return !host.Task->Runs.empty();
    }));
    EXPECT_EQ(host.Task->Runs, std::vector<std::string>{"after"});
    for (size_t i = 0; i < classes.size(); ++i)
        EXPECT_EQ(SessionContext().Refusals.GetCount(peer, kind(classes[i])), before[i] + 1) << classes[i];
    EXPECT_EQ(size_t(host.Transport->GetDroppedBatches()), classes.size());
}

TEST(MessageFacet, EnvelopesWaitForTheHostAndAWorldWithinABound) {
    TNetCodecScope scope;
    TNetGame game(1);
    TNetGameMachine& m = game[0];
    TPlayer* sender = m.Net.M->GetPlayers()->Append(42, "Bob");
    m.Synchronized = false;
    auto send = [&](const std::string& tag, int32_t index) {
        auto* batch = XalNew<TNewList>();
        batch->Add(NewEnvelope(NewTestEffet(tag), 0, index, false));
        m.Task->GetFacet()->ReceiveMessages(batch, 42);
    };
    send("one", 1);
    send("two", 2);
    m.Task->RunTurn(1);
    EXPECT_TRUE(m.Task->Runs.empty());
    m.Synchronized = true;
    m.Task->WorldReady = false;
    m.Task->RunTurn(2);
    EXPECT_TRUE(m.Task->Runs.empty());
    m.Task->WorldReady = true;
    m.Task->RunTurn(3);
    EXPECT_EQ(m.Task->Runs, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(sender->LastExecutedMessage, 2u);

    // One batch past what a game's batch holds is refused whole, with its line.
    m.Synchronized = false;
    const std::string refused = "a batch of more envelopes than a game sends";
    const uint64_t before = SessionContext().Refusals.GetCount("player 42", refused);
    auto* huge = XalNew<TNewList>();
    for (size_t i = 0; i <= TMessageFacet::kMaxBatch; ++i)
        huge->Add(NewEnvelope(NewTestEffet("huge"), 0, int32_t(i + 3), false));
    m.Task->GetFacet()->ReceiveMessages(huge, 42);
    EXPECT_TRUE(m.Task->GetFacet()->GetIncoming().empty());
    EXPECT_EQ(SessionContext().Refusals.GetCount("player 42", refused), before + 1);

    // Past the bound, the newest are dropped and counted.
    size_t sent = 0;
    while (sent < TMessageFacet::kMaxIncoming + 5) {
        auto* flood = XalNew<TNewList>();
        for (size_t i = 0; i < TMessageFacet::kMaxBatch && sent < TMessageFacet::kMaxIncoming + 5; ++i, ++sent)
            flood->Add(NewEnvelope(NewTestEffet("flood"), 0, int32_t(sent + 3), false));
        m.Task->GetFacet()->ReceiveMessages(flood, 42);
    }
    EXPECT_EQ(m.Task->GetFacet()->GetIncoming().size(), TMessageFacet::kMaxIncoming);
    EXPECT_EQ(m.Task->GetFacet()->GetDroppedCount(), 5u);
}

TEST(MessageFacet, APlainFacetSwallowsWhatItIsGiven) {
    TNetCodecScope scope;
    TNetGame game(1);
    TNetGameMachine& m = game[0];
    m.Task->SetFacet(nullptr);
    ASSERT_STREQ(m.Task->GetFacet()->ClassName().c_str(), "TMessageFacet");
    // The descriptor given goes with the envelope it never got (the leak checker watches).
    m.Task->GetFacet()->SendEffet(NewTestEffet("lost"), nullptr);
    EXPECT_FALSE(m.Task->GetFacet()->HasOutgoing());
    auto* batch = XalNew<TNewList>();
    batch->Add(NewEnvelope(NewTestEffet("dropped"), 0, 1, false));
    m.Task->GetFacet()->ReceiveMessages(batch, 1);
    EXPECT_TRUE(m.Task->GetFacet()->GetIncoming().empty());
}

TEST(MessageFacet, RepeatedRequestsForAUnitShareOneQueuedMessage) {
    TNetCodecScope scope;
    TNetGame game(1);
    TMessageFacet* f = game[0].Task->GetNonGuaranteedFacet();
    auto* unit = XalNew<TUnitID>();
    unit->PlayerID = 3;
    unit->UnitIndex = 8;
    const TUnitID& id = *unit;
    EXPECT_EQ(f->FindForUnit(&id), nullptr);
    TNetTestEffet* first = NewTestEffet("move");
    f->SendEffet(first, &id);
    EXPECT_EQ(f->FindForUnit(&id), first);
    EXPECT_EQ(f->GetLastContent(), first);
    EXPECT_EQ(f->GetOutgoing()[0]->MessageIndex, 0);
    EXPECT_TRUE(f->GetOutgoing()[0]->IsNonGuaranteed);
    // Sent (here: not started, dropped, counted): the batch's entries are forgotten.
    game[0].Task->RunTurn(1);
    EXPECT_EQ(f->FindForUnit(&id), nullptr);
    EXPECT_EQ(f->GetLastContent(), nullptr);
    EXPECT_GT(game[0].Transport->NbOctetsSent, 0);
    XalFree(unit);
}

TEST(MessageFacet, AStoppedUnitsLastPositionGoesAgainGuaranteed) {
    TNetCodecScope scope;
    RegisterUnitsClasses();
    TNetGame game(1);
    TGameNetMessageTask* task = game[0].Task;
    TMessageFacet* sure = task->GetFacet();
    TMessageFacet* loose = task->GetNonGuaranteedFacet();
    auto* a = XalNew<TUnitID>();
    auto* b = XalNew<TUnitID>();
    a->PlayerID = b->PlayerID = 3;
    a->UnitIndex = 1;
    b->UnitIndex = 2;
    auto move = [&](TUnitID* id, float x) {
        auto* list = XalNew<TEffet_RequestSubmitPositionList>();
        list->AddNode(TSubmitPositionNode::Create(id, {x, 5, 0}, {0, 1, 0}, 0.1f, nullptr));
        loose->SendEffet(list, id);
    };
    move(a, 10);
    move(b, 20);
    task->RunTurn(1.0);  // the positions go without guarantee
    EXPECT_FALSE(sure->HasOutgoing());
    sure->SendEffet(NewTestEffet("order"), nullptr);
    task->RunTurn(1.1);  // within a batch period of them: nothing again
    EXPECT_FALSE(sure->HasOutgoing()) << "the order went, and no position with it";
    move(a, 15);
    task->RunTurn(1.25);  // a still moves; b stopped: its last position waits on the guaranteed facet
    ASSERT_EQ(sure->GetOutgoing().size(), 1u);
    const TMessageEnveloppe* e = sure->GetOutgoing()[0];
    EXPECT_FALSE(e->IsNonGuaranteed);
    EXPECT_GT(e->MessageIndex, 0);
    auto* list = dynamic_cast<TEffet_RequestSubmitPositionList*>(e->MessageContent);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->NodeCount(), 1);
    const TSubmitPositionNode* node = list->NodeAt(0);
    EXPECT_TRUE(node->UnitId->IsSameID(b));
    TD3DVector p, o;
    node->XalPosition->GetPosition3D(p);
    node->XalPosition->GetOrientation(o);
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(o.y, 1);
    EXPECT_EQ(node->Ecart, 0) << "where the unit stands, no track of its own";
    task->RunTurn(1.5);  // both batches go; a's last waits a period more
    EXPECT_FALSE(sure->HasOutgoing());
    XalFree(a);
    XalFree(b);
}

// A unit at rest that turns towards what it shoots at sends no position of its own: what it
// faces now is told apart from what it last sent (a place moved too), and a gone unit says nothing.
TEST(MessageFacet, AUnitTurnedAtRestIsToldApartFromWhatItLastSent) {
    TParamsWorld world;
    auto* ids = XalNew<TRestingUnitIds>();
    auto* unit = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D>({20, 5, 0}, nullptr, {0, 1, 0});
    auto* id = XalNew<TUnitID>();
    id->PlayerID = 3;
    id->UnitIndex = 2;
    unit->SetUnitID(id);
    ids->Register(id, unit);
    TSubmitPositionNode* last = TSubmitPositionNode::Create(id, {20, 5, 0}, {0, 1, 0}, 0, nullptr);
    EXPECT_EQ(RestingPositionChangedSince(last), nullptr) << "where it was sent, facing the same way";
    for (const auto& [place, heading] : {std::pair<TD3DVector, TD3DVector>{{20, 5, 0}, {1, 0, 0}},
                                         std::pair<TD3DVector, TD3DVector>{{21, 5, 0}, {0, 1, 0}}}) {
        unit->SetPosition(place);
        unit->SetOrientation(heading);
        TSubmitPositionNode* now = RestingPositionChangedSince(last);
        ASSERT_NE(now, nullptr);
        TD3DVector p, o;
        now->XalPosition->GetPosition3D(p);
        now->XalPosition->GetOrientation(o);
        EXPECT_EQ(p.x, place.x);
        EXPECT_NEAR(o.x, heading.x, 1e-6f);
        EXPECT_TRUE(now->UnitId->IsSameID(id));
        EXPECT_EQ(now->Ecart, 0);
        XalFree(now);
    }
    unit->Kill();
    EXPECT_EQ(RestingPositionChangedSince(last), nullptr) << "the unit is gone";
    XalFree(last);
    XalFree(ids);
}

// A unit that stopped, then turned before its last position went again: what goes again is
// where it stands then, so its copies face where it faces, and its owner says so (the place
// last sent, for the digest).
TEST(MessageFacet, AStoppedUnitGoesAgainAsItStandsThen) {
    TParamsWorld world;
    RegisterUnitsClasses();
    auto* ids = XalNew<TRestingUnitIds>();
    auto* unit = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D>({20, 5, 0}, nullptr, {0, 1, 0});
    auto* id = XalNew<TUnitID>();
    id->PlayerID = 3;
    id->UnitIndex = 2;
    unit->SetUnitID(id);
    ids->Register(id, unit);
    TNetGame game(1);
    TGameNetMessageTask* task = game[0].Task;
    auto* list = XalNew<TEffet_RequestSubmitPositionList>();
    list->AddNode(TSubmitPositionNode::Create(id, {20, 5, 0}, {0, 1, 0}, 0.1f, nullptr));
    task->GetNonGuaranteedFacet()->SendEffet(list, id);
    task->RunTurn(1.0);  // its last position goes without guarantee
    unit->SetOrientation({1, 0, 0});
    task->RunTurn(1.25);  // it stopped: it goes again, guaranteed, in the batch due now
    EXPECT_FALSE(task->GetFacet()->HasOutgoing());
    uint64_t stamp = 0;
    TD3DVector place, heading;
    ASSERT_TRUE(task->LastSentPosition(id, stamp, place, heading));
    EXPECT_EQ(stamp, uint64_t(task->GetLastSentIndex()) * 2) << "the guaranteed message carries it";
    EXPECT_NEAR(heading.x, 1, 1e-6f) << "facing where it faces now";
    EXPECT_EQ(place.x, 20);
    task->RunTurn(1.5);
    unit->Kill();
    XalFree(ids);
}

TEST(MessageFacet, BatchesBetweenMachinesOfDifferentCodecsAndBadOnes) {
    platform::TScopedDialogs quiet;
    TNetCodecScope scope;
    TNetGame game(2);
    ASSERT_TRUE(game.Join());
    game[0].Transport->Codec = FindCodec(2);
    game[1].Transport->Codec = FindCodec(3);
    game[0].Transport->Paranoia = true;
    game[0].Task->GetFacet()->SendEffet(NewTestEffet("from 2"), nullptr);
    game[1].Task->GetFacet()->SendEffet(NewTestEffet("from 3"), nullptr);
    game[0].Task->RunTurn(1);
    game[1].Task->RunTurn(1);
    ASSERT_TRUE(game.Pump([&] {
        game[0].Task->RunTurn(2);
        game[1].Task->RunTurn(2);
        return !game[0].Task->Runs.empty() && !game[1].Task->Runs.empty();
    }));
    EXPECT_EQ(game[0].Task->Runs, std::vector<std::string>{"from 3"});
    EXPECT_EQ(game[1].Task->Runs, std::vector<std::string>{"from 2"});
    EXPECT_EQ(game[0].Transport->GetParanoiaFailures(), 0);

    // A codec number nobody has, and a text payload, are dropped; their bytes still count.
    const std::vector<uint8_t> junk = {1, 2, 3};
    const int64_t before = game[1].Transport->NbOctetsReceived;
    game[0].Transport->SendEncoded(kNetMessageInGameBatch, 9, kNetAppAllPlayers, true, junk);
    game[0].Transport->SendEncoded(kNetMessageInGameBatch, 1, kNetAppAllPlayers, true, junk);
    ASSERT_TRUE(game.Pump([&] { return game[1].Transport->GetDroppedBatches() == 2; }));
    EXPECT_EQ(game[1].Transport->NbOctetsReceived, before + 6);
    EXPECT_NE(game[1].Transport->GetRefusals()[0].find("a batch in no codec of this machine (codec 9)"), std::string::npos);

    // Without a codec nothing is sent, and the reason says why.
    game[0].Transport->Codec = nullptr;
    auto* lone = XalNew<TNewList>();
    EXPECT_FALSE(game[0].Transport->SendObject(kNetMessageInGameBatch, lone, kNetAppAllPlayers, true));
    XalFree(lone);
}

TEST(MessageFacet, ChatGoesToEveryPlayerAndNobodyShowsIt) {
    platform::TScopedDialogs quiet;
    TNetCodecScope scope;
    TNetGame game(2);
    ASSERT_TRUE(game.Join());
    auto* seen = XalNew<TRecordingNetApplication>(game[1].Net.M, 0u);
    EXPECT_EQ(SendChat(game[0].Transport, "bonjour"), 0u);
    ASSERT_TRUE(game.Pump([&] {
        for (const TNetMessage& m : seen->Seen)
            if (m.Type == TNetMessageType::Receive && m.Data.size() == 8 + 8 && m.Data[0] == (20010 & 0xFF)) return true;
        return false;
    }));
    EXPECT_EQ(SendChat(nullptr, "x"), kDPRefused);
    XalFree(seen);
}

TEST(MessageFacet, LogReseauKeepsEveryPayloadSentInTheUsersFolder) {
    TNetCodecScope scope;
    TNetGame game(1);
    TGameNetApplicationQDLTransport* t = game[0].Transport;
    t->Codec = FindCodec(3);
    t->LogReseau = true;
    const std::string file = t->LogFileName(true, t->Codec);
    EXPECT_NE(file.find("TaskHistory/logOutputReseau_0.qdlbinreseau"), std::string::npos) << file;
    std::filesystem::remove(file);
    for (const char* tag : {"one", "two"}) {
        auto* batch = XalNew<TNewList>();
        batch->Add(NewEnvelope(NewTestEffet(tag), 0, 1, false));
        EXPECT_TRUE(t->SendObject(kNetMessageInGameBatch, batch, kNetAppAllPlayers, true));
        FreeDecodedObject(batch);
    }
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Payloads only, one after the other: the headers are not logged.
    EXPECT_EQ(int64_t(bytes.size()) + 2 * 16, t->NbOctetsSent);
    EXPECT_NE(bytes.find("one"), std::string::npos);
    EXPECT_NE(bytes.find("two"), std::string::npos);
    std::filesystem::remove(file);
}

TEST(MessageFacet, WithoutAWorldTheProgramsTaskLetsEnvelopesWait) {
    TNetCodecScope scope;
    TNetMachine net;
    auto* kinds = XalNew<TReseauDataKindManager>();
    auto* transport = XalNew<TGameNetApplicationQDLTransport>(net.M, kinds);
    auto* task = XalNew<TGameNetMessageTask>(&net.Layer, transport);
    task->SetFacet(XalNew<TMessageFacetFillMessageList>(task));
    task->IsSynchronizedWithHost = [] { return true; };
    net.M->GetPlayers()->Append(42, "Bob");
    EXPECT_FALSE(task->CanExecute());
    auto* batch = XalNew<TNewList>();
    batch->Add(NewEnvelope(NewTestEffet("later"), 0, 1, false));
    transport->OnReceive(batch, 42);
    task->RunTurn(1);
    EXPECT_EQ(task->GetFacet()->GetIncoming().size(), 1u);
    // Without an answer given, "System/PlayerInfo" says, and without it nobody is synchronised.
    task->IsSynchronizedWithHost = nullptr;
    EXPECT_FALSE(task->SynchronizedWithHost());
    XalFree(task);
    XalFree(transport);
    XalFree(kinds);
}

TEST(MessageFacet, TheEffectsLibrarySendsThroughTheSessionsTask) {
    platform::TScopedDialogs quiet;
    TNetCodecScope scope;
    // No task: nothing is sent and the effect given goes (the leak checker watches).
    SessionSendEffet(NewTestEffet("nowhere"), nullptr, true);
    TNetGame game(1);
    TNetGameMachine& m = game[0];
    ASSERT_EQ(SessionContext().MessageTask, m.Task);
    EXPECT_FALSE(SessionIsNetworkGame());
    ASSERT_EQ(m.Net.M->GetServerFace()->Start("Arene", false, 0, nullptr, 4, "Hote", 0, ""), 0u);
    EXPECT_TRUE(SessionIsNetworkGame());
    ASSERT_TRUE(PumpUntil({&m.Net}, [&] { return SessionHostPlayerId() != 0; }));
    EXPECT_EQ(uint32_t(SessionHostPlayerId()), m.Net.LocalId());

    SessionSendEffet(NewTestEffet("guaranteed"), nullptr, true);
    SessionSendEffet(NewTestEffet("plain"), nullptr, false);
    TNetTestEffet* kept = NewTestEffet("to all");
    SessionSendEffetToAll(kept);
    ASSERT_EQ(m.Task->GetFacet()->GetOutgoing().size(), 2u);
    ASSERT_EQ(m.Task->GetNonGuaranteedFacet()->GetOutgoing().size(), 1u);
    // The caller keeps its effect: a copy travels.
    TEffetDescriptor* copy = m.Task->GetFacet()->GetOutgoing()[1]->MessageContent;
    EXPECT_NE(copy, kept);
    ASSERT_NE(dynamic_cast<TNetTestEffet*>(copy), nullptr);
    EXPECT_EQ(dynamic_cast<TNetTestEffet*>(copy)->Tag, "to all");
    XalFree(kept);
    m.Net.M->Stop();
}
