// A unit's request queue: which request is current on a local unit and on a mirror, when the
// machines are woken, use requests on both sides, what travels to the peers and what a received
// message may do.

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "effects/EffectsContext.h"
#include "effects/EffectsImports.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/NewList.h"
#include "tests/units/anim/AnimFixture.h"
#include "units/UnitsContext.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "units/anim/requests/EffetRequest.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/units/UnitBalise.h"

namespace {

// The non-guaranteed facet of one batch: the effects queued and their filing by unit.
class TBatchFacet : public IISubmitPositionFacet {
public:
    ~TBatchFacet() override {
        for (TEffetDescriptor* e : Sent) XalFree(e);
    }
    void SendEffet(TEffetDescriptor* effet, const TUnitID* id) override {
        Sent.push_back(effet);
        Last = effet;
        RememberForUnit(effet, id);
    }
    TEffetDescriptor* GetLastContent() override { return Last; }
    TEffetDescriptor* FindForUnit(const TUnitID* id) override {
        auto it = ByUnit.find(id->GetKeyText());
        return it == ByUnit.end() ? nullptr : it->second;
    }
    void RememberForUnit(TEffetDescriptor* effet, const TUnitID* id) override { ByUnit[id->GetKeyText()] = effet; }
    std::vector<TEffetDescriptor*> Sent;
    TEffetDescriptor* Last = nullptr;
    std::map<std::string, TEffetDescriptor*> ByUnit;
};

// Every identifier is valid: the test's units by their identifiers.
class TAnyUnitIds : public TUnitIdDatabase {
    XAL_CLASS(TAnyUnitIds, TUnitIdDatabase)
public:
    bool IsValidID(const TUnitID* id) override { return id != nullptr; }
};

class AnimRequests : public AnimFixture {
protected:
    void SetUp() override {
        AnimFixture::SetUp();
        Requestor = Machine->GetRequestor();
        State = Machine->AddState("rest", Effet(1000), &Log);
        State->SelfEnding = false;
        Machine->Want = State;
        Machine->Start();
    }
    void TearDown() override {
        EffectsImports().IsNetworkGame = nullptr;
        EffectsImports().SendEffet = nullptr;
        UnitsContext().SubmitPositionFacet = nullptr;
        for (TAnimAction*& a : Actions) XalFreeAndNil(a);
        AnimFixture::TearDown();
    }
    TAnimAction* Action(const char* nom) {
        auto* a = XalNew<TAnimAction>();
        a->Nom = nom;
        Actions.push_back(a);
        return a;
    }
    static void GiveId(TunitBalise* u, int64_t player, int32_t index) {
        auto* id = XalNew<TUnitID>();
        id->PlayerID = player;
        id->UnitIndex = index;
        u->SetUnitID(id);
    }
    static void NetworkGame() {
        EffectsImports().IsNetworkGame = +[] { return true; };
        EffectsImports().SendEffet = +[](TEffetDescriptor* e, const TUnitID*, bool) { FreeRequestEffet(e); };
    }
    // What the current request is, in one word.
    std::string Current() {
        TAnimStateRequest* r = Requestor->GetCurrentRequest();
        if (dynamic_cast<TAnimStateRequestFollowFormation*>(r)) return "follow";
        if (dynamic_cast<TAnimStateRequestShootPosition*>(r)) return "shoot";
        if (dynamic_cast<TAnimStateRequestShootEnnemy*>(r)) return "enemy";
        if (auto* a = dynamic_cast<TAnimStateRequestAction*>(r)) return a->IsDone() ? "action done" : "action";
        if (dynamic_cast<TAnimStateRequestUtilise*>(r)) return "use";
        return "none";
    }
    TAnimStateRequestor* Requestor = nullptr;
    TAnimTestState* State = nullptr;
    std::vector<TAnimAction*> Actions;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TAnyUnitIds)
XAL_MARK_INTERNAL(TAnyUnitIds)

TEST_F(AnimRequests, TheQueueStartsWithFollowingTheFormation) {
    EXPECT_EQ(Current(), "follow");
    EXPECT_EQ(Requestor->GetRequests().size(), 1u);
    EXPECT_EQ(Requestor->GetFirstMachine(), Machine);
}

TEST_F(AnimRequests, SameEnemyTwiceQueuesOneRequestAndWakesOnce) {
    TunitBalise* enemy = NewUnit({2000, 1000, 0});
    Requestor->RequestShootEnnemy(enemy);
    Requestor->RequestShootEnnemy(enemy);
    EXPECT_EQ(Requestor->GetRequests().size(), 1u);
    EXPECT_EQ(State->NewRequests, 1);
    EXPECT_EQ(Requestor->GetShootCible(), enemy);
    EXPECT_TRUE(Machine->IsShootRequested());
    const TD3DVector at = Requestor->GetRequestPosition();
    EXPECT_FLOAT_EQ(at.x, 2000);

    // Gone, the enemy leaves its last known place behind and no shot is asked any more.
    enemy->Kill();
    Collect();
    EXPECT_EQ(Requestor->GetShootCible(), nullptr);
    EXPECT_FALSE(Machine->IsShootRequested());
    EXPECT_FLOAT_EQ(Requestor->GetRequestPosition().x, 2000);
}

// A shot asked while an action is current: a local unit turns to the shot at once; a mirror
// finishes the action first when one of its machines plays it, and never waits for an action
// that none plays.
TEST_F(AnimRequests, AShotBehindAnActionOnALocalUnitAndOnAMirror) {
    struct Case {
        const char* name;
        bool mirror, played;
        const char* afterShot;
        int wakes;
        const char* afterDone;
    };
    const Case cases[] = {
        {"local", false, true, "shoot", 2, "shoot"},
        {"mirror playing the action", true, true, "action", 1, "shoot"},
        {"mirror playing no such action", true, false, "shoot", 1, "shoot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Unit->SetIsReseau(c.mirror);
        TAnimAction* recharge = Action("Recharge");
        Machine->Played = c.played ? recharge : nullptr;
        Requestor->RequestFollowFormation();
        State->NewRequests = 0;

        Requestor->RequestAction(recharge);
        Requestor->RequestShootPosition({10, 20, 0}, nullptr);
        EXPECT_EQ(Current(), c.afterShot);
        // Only the move to a one-request queue wakes the machines.
        EXPECT_EQ(State->NewRequests, c.wakes);
        Machine->MarkActionDone();
        EXPECT_EQ(Current(), c.afterDone);
        EXPECT_EQ(Requestor->GetRequests().size(), 1u);
        Unit->SetIsReseau(false);
    }
}

TEST_F(AnimRequests, AMirrorsLoneActionThatNoMachinePlaysIsDoneButStaysCurrent) {
    Unit->SetIsReseau(true);
    Requestor->RequestAction(Action("SeMotiver"));
    EXPECT_EQ(Current(), "action done");
    EXPECT_FALSE(Machine->IsActionRequested());
    Unit->SetIsReseau(false);
}

TEST_F(AnimRequests, AUseRequestDestroyedOnOneSideLeavesTheOther) {
    TunitBalise* other = NewUnit({1500, 1000, 0});
    auto* theirs = TAnimStateRequestor::Create(other);
    Requestor->RequestUtilise(other);
    theirs->RequestUtilise(Unit);
    ASSERT_EQ(Requestor->GetUtiliseCible(), other);
    ASSERT_EQ(theirs->GetUtiliseCible(), Unit);
    EXPECT_TRUE(Requestor->HasUtiliseWith(other));
    // Asked again: already queued.
    Requestor->RequestUtilise(other);
    EXPECT_EQ(Requestor->GetRequests().size(), 1u);

    Requestor->RequestFollowFormation();  // a use request is replaced on a local unit
    EXPECT_EQ(theirs->GetUtiliseCible(), nullptr);
    EXPECT_FALSE(Requestor->HasUtiliseWith(other));
    XalFree(theirs);
}

// A mirror asked to be used (the other unit's path reached it) queues the use and asks its
// owner, who alone may act on it; a local unit only queues it and tells its mirrors.
TEST_F(AnimRequests, BeingUsedTravelsFromAMirrorToItsOwner) {
    static std::vector<bool> sent;  // ExecuteOnlyEnLocal of each use request sent
    sent.clear();
    EffectsImports().IsNetworkGame = +[] { return true; };
    EffectsImports().SendEffet = +[](TEffetDescriptor* e, const TUnitID*, bool) {
        auto* sur = dynamic_cast<TEffetDescriptorSurCible*>(e);
        if (auto* use = sur ? dynamic_cast<TEffet_RequestUtilise*>(sur->Effet) : nullptr)
            sent.push_back(use->ExecuteOnlyEnLocal);
        FreeRequestEffet(e);
    };
    TunitBalise* other = NewUnit({1500, 1000, 0});
    GiveId(Unit, 3, 1);
    GiveId(other, 4, 1);
    struct Case {
        const char* name;
        bool mirror;
        std::vector<bool> sent;
    };
    const Case cases[] = {{"a mirror", true, {true}}, {"a local unit", false, {false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        Unit->SetIsReseau(c.mirror);
        Requestor->RequestEtreUtilise(other);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(Requestor->GetUtiliseCible(), other);
        Unit->SetIsReseau(false);
        Requestor->RequestFollowFormation();
    }
}

// Positions submitted within one batch: one list for every unit, one node per straight stretch
// of each unit, and only a unit's last node may take a new position.
TEST_F(AnimRequests, SubmittedPositionsMergeIntoTheUnitsLastNodeOnly) {
    struct Step {
        int unit;  // 0 or 1
        TD3DVector heading;
        float gap;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<int, float>> nodes;  // (unit, Ecart) in order
    };
    const TD3DVector east{1, 0, 0}, north{0, 1, 0};
    const Case cases[] = {
        {"straight on", {{0, east, 0.1f}, {0, east, 0.2f}}, {{0, 0.3f}}},
        {"a turn", {{0, east, 0.1f}, {0, north, 0.1f}}, {{0, 0.1f}, {0, 0.1f}}},
        {"a bend within the limit (dot 0.995)", {{0, east, 0.1f}, {0, {0.995f, 0.09987f, 0}, 0.1f}}, {{0, 0.2f}}},
        {"a bend past the limit (dot 0.985)",
         {{0, east, 0.1f}, {0, {0.985f, 0.17255f, 0}, 0.1f}},
         {{0, 0.1f}, {0, 0.1f}}},
        {"turning back", {{0, east, 0.1f}, {0, north, 0.1f}, {0, east, 0.1f}}, {{0, 0.1f}, {0, 0.1f}, {0, 0.1f}}},
        {"two units", {{0, east, 0.1f}, {1, east, 0.1f}, {0, east, 0.1f}, {1, east, 0.2f}}, {{0, 0.2f}, {1, 0.3f}}},
    };
    NetworkGame();
    TunitBalise* second = NewUnit({1200, 1000, 0});
    auto* secondRequestor = TAnimStateRequestor::Create(second);
    GiveId(Unit, 3, 1);
    GiveId(second, 3, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBatchFacet facet;
        UnitsContext().SubmitPositionFacet = &facet;
        float x = 0;
        for (const Step& s : c.steps) {
            x += 10;
            (s.unit == 0 ? Requestor : secondRequestor)->SubmitPosition({x, 0, 0}, s.heading, s.gap, nullptr);
        }
        ASSERT_EQ(facet.Sent.size(), 1u);
        auto* list = dynamic_cast<TEffet_RequestSubmitPositionList*>(facet.Sent[0]);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->NodeCount(), int(c.nodes.size()));
        for (int i = 0; i < list->NodeCount(); ++i) {
            EXPECT_EQ(list->NodeAt(i)->UnitId->UnitIndex, c.nodes[size_t(i)].first + 1) << i;
            EXPECT_NEAR(list->NodeAt(i)->Ecart, c.nodes[size_t(i)].second, 1e-6) << i;
        }
        TD3DVector lastAt;
        list->NodeAt(list->NodeCount() - 1)->XalPosition->GetPosition3D(lastAt);
        EXPECT_FLOAT_EQ(lastAt.x, x);  // a merged node ends where the unit now is
        UnitsContext().SubmitPositionFacet = nullptr;
    }
    XalFree(secondRequestor);
}

TEST_F(AnimRequests, NothingTravelsFromAMirrorOrWithValuesThatAreNotFinite) {
    NetworkGame();
    GiveId(Unit, 3, 1);
    TBatchFacet facet;
    UnitsContext().SubmitPositionFacet = &facet;
    const float nan = std::nanf("");
    Requestor->SubmitPosition({nan, 0, 0}, {1, 0, 0}, 0.1f, nullptr);
    Requestor->SubmitPosition({0, 0, 0}, {1, 0, 0}, -0.1f, nullptr);
    Requestor->SubmitPosition({0, 0, 0}, {1, 0, 0}, INFINITY, nullptr);
    EXPECT_TRUE(facet.Sent.empty());
    Unit->SetIsReseau(true);
    Requestor->SubmitPosition({0, 0, 0}, {1, 0, 0}, 0.1f, nullptr);
    EXPECT_TRUE(facet.Sent.empty());
    Unit->SetIsReseau(false);
}

// A received position node moves only a unit of the player who sent it, and only with sane values.
TEST_F(AnimRequests, ReceivedNodesAreCheckedAgainstTheirSender) {
    struct Case {
        const char* name;
        bool received;
        int64_t sender, owner;
        TD3DVector at;
        float gap;
        bool accepted;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"local data", false, 0, 5, {1, 2, 3}, 0.1f, true},
        {"the owner's message", true, 5, 5, {1, 2, 3}, 0.1f, true},
        {"another player's unit", true, 6, 5, {1, 2, 3}, 0.1f, false},
        {"a negative gap", true, 5, 5, {1, 2, 3}, -0.5f, false},
        {"a gap not a number", true, 5, 5, {1, 2, 3}, nan, false},
        {"a position not a number", true, 5, 5, {nan, 2, 3}, 0.1f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUnitID id;
        id.PlayerID = c.owner;
        id.UnitIndex = 4;
        TSubmitPositionNode* node = TSubmitPositionNode::Create(&id, c.at, {1, 0, 0}, c.gap, nullptr);
        if (c.received) {
            TReceivedRequestScope scope(c.sender);
            EXPECT_EQ(IsAcceptableSubmitPositionNode(node), c.accepted);
        } else {
            EXPECT_EQ(IsAcceptableSubmitPositionNode(node), c.accepted);
        }
        XalFree(node);
    }
    EXPECT_FALSE(IsRunningReceivedRequest());
}

// Positions of a copy come from its owner in messages of both kinds, which overtake each other:
// each carries where it stood among the owner's messages (a guaranteed one its index, one without
// guarantee the last guaranteed index before it), and one older than the last taken is dropped,
// so the copy ends where its owner last sent it whatever the order of arrival.
TEST_F(AnimRequests, AReceivedPositionOlderThanTheLastTakenIsDropped) {
    auto* ids = XalNew<TAnyUnitIds>();
    GiveId(Unit, 5, 1);
    ids->Register(Unit->GetUnitID(), Unit);
    Unit->SetIsReseau(true);
    struct Arrival {
        uint32_t index;
        bool guaranteed;
        float x;
        float taken;  // where the copy was last sent after it
    };
    const Arrival arrivals[] = {
        {7, true, 70, 70},   // a resting place sent guaranteed (message 7)
        {6, false, 65, 70},  // positions sent before it, overtaken: dropped
        {7, false, 75, 75},  // sent after it: taken, in their order
        {7, false, 76, 76},
        {8, true, 80, 80},   // the next guaranteed one
        {7, false, 77, 80},  // late again
        {6, true, 60, 80},   // an older guaranteed one, come last
    };
    for (const Arrival& a : arrivals) {
        SCOPED_TRACE(a.x);
        TSubmitPositionNode* node = TSubmitPositionNode::Create(Unit->GetUnitID(), {a.x, 5, 0}, {0, 1, 0}, 0, nullptr);
        {
            TReceivedRequestScope scope(5, a.index, a.guaranteed);
            SubmitPositionNodeToUnit(node);
        }
        XalFree(node);
        uint64_t stamp = 0;
        TD3DVector at{}, heading{};
        ASSERT_TRUE(Requestor->GetReceivedPosition(stamp, at, heading));
        EXPECT_EQ(at.x, a.taken);
    }
    Unit->SetIsReseau(false);
    XalFree(ids);
}

// A request effect run from a received message acts on a mirror of the sender; run from the
// map's own data it acts on any unit.
TEST_F(AnimRequests, ReceivedRequestEffectsActOnMirrorsOnly) {
    struct Case {
        const char* name;
        bool mirror, received;
        const char* current;
    };
    const Case cases[] = {
        {"data on a local unit", false, false, "action"},
        {"message to a mirror", true, true, "action"},
        {"message to a local unit", false, true, "follow"},
    };
    TAnimAction* envol = Action("Envol");
    Machine->Played = envol;
    GiveId(Unit, 5, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine->MarkActionDone();  // what the case before left ends
        Requestor->RequestFollowFormation();
        ASSERT_EQ(Current(), "follow");
        Unit->SetIsReseau(c.mirror);
        auto* effet = XalNew<TEffet_RequestAction>();
        effet->AnimAction = envol;
        if (c.received) {
            TReceivedRequestScope scope(5);
            LaunchOnUnit(effet, Unit);
            Turn();
        } else {
            LaunchOnUnit(effet, Unit);
            Turn();
        }
        EXPECT_EQ(Current(), c.current);
        XalFree(effet);
        Unit->SetIsReseau(false);
    }
}

TEST_F(AnimRequests, TheBuiltInActionsAreFiledOnceByPath) {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) GTEST_SKIP() << "no database in this fixture";
    CreateBuiltInAnimActions();
    CreateBuiltInAnimActions();
    auto* envol = dynamic_cast<TAnimAction*>(db->FindObject("AnimAction/Envol"));
    ASSERT_NE(envol, nullptr);
    EXPECT_EQ(envol->Nom, "Envol");
    EXPECT_EQ(dynamic_cast<TAnimAction*>(db->FindObject("AnimAction/ApresChangementDeCamp"))->Nom,
              "Apres changement de camp");
    EXPECT_EQ(UnitsContext().AnimActions.size(), 7u);
}

// A request read from a peer may refer by name to an object of the data: freeing the request
// frees its own parts only.
TEST_F(AnimRequests, FreeingARequestKeepsThePartsTheDatabaseNames) {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) GTEST_SKIP() << "no database in this fixture";
    auto* named = XalNew<TEffet_RequestFollowFormation>();
    db->AddObject("TestRequests/Named", named);
    auto* sur = XalNew<TEffetDescriptorSurCible>();
    sur->Effet = named;
    FreeRequestEffet(sur);
    EXPECT_EQ(db->FindObject("TestRequests/Named"), named);
    XalFree(named);
    EXPECT_EQ(db->FindObject("TestRequests/Named"), nullptr);
}
