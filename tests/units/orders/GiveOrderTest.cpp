// The player's mouse orders: the selected warriors and the unit under the mouse become a move,
// a move that fights, an attack or the boarding of a transport, handed to the cohort helper.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "effects/conditions/ConditionServices.h"
#include "foundation/containers/NewList.h"
#include "tests/units/UnitsFixture.h"
#include "units/anim/AnimStateMachine.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/orders/HelperTaskFacetGiveOrder.h"
#include "world/params/OrderInterfaceParam.h"
#include "tests/units/PickedSelectionServices.h"
#include "world/units/SelectionForUnit.h"

namespace {

// A selection and a unit under the mouse are set by hand, GiveOrder is called, and the tests look
// at which order blocks come out, for whom and in what sequence. The services object stands in for
// the player's picking, and test machines answer who can use whom from fixed lists. The recorder
// takes the place of the cohort helper's last step: it copies each block into Given and frees it,
// so no order reaches a unit this way. Given keeps growing from call to call and has to be cleared
// before a new GiveOrder is checked.
class TGiveOrderTestServices : public TPickedSelectionServices {
public:
    TGiveOrderTestServices() : TPickedSelectionServices({2000, 2000, 0}) {}
};

// A machine that accepts the units it is told to.
class TGiveOrderTestMachine : public TAnimStateMachine {
    XAL_CLASS(TGiveOrderTestMachine, TAnimStateMachine)
public:
    // Compared by address; with an empty list the machine refuses everyone.
    bool CanUtilise(TunitBalise* other) override {
        for (TunitBalise* u : Accepts)
            if (u == other) return true;
        return false;
    }
    std::vector<TunitBalise*> Accepts;
};

// A copy of what a block held, since the block itself is gone by the time the test looks.
struct THandedOver {
    std::vector<TunitBalise*> Units;
    int32_t Kind = -1;
    bool Confirm = false;
    std::vector<TunitBalise*> Carriers, Targets;
};

// Records each block handed to the cohort helper, then frees it.
class TGiveOrderRecorder : public THelperTaskFacetGiveOrderKardun {
    XAL_CLASS(TGiveOrderRecorder, THelperTaskFacetGiveOrderKardun)
public:
    std::vector<THandedOver> Given;

protected:
    void HandOver(TFormationList* units, TOrderInterfaceParam* block, bool confirm) override {
        THandedOver h;
        h.Units = FormationUnits(units);
        // A block of some other kind is recorded as -1, which matches no kind the tests expect.
        h.Kind = block->IsMove() ? TOrderInterfaceParam::Move
                 : block->IsMoveAndAttack() ? TOrderInterfaceParam::MoveAndAttack
                 : block->IsAttackUnit()    ? TOrderInterfaceParam::AttackUnit
                 : block->IsUtilise()       ? TOrderInterfaceParam::Utilise
                                            : -1;
        h.Confirm = confirm;
        h.Carriers = FormationUnits(block->GetCarriers());
        h.Targets = FormationUnits(block->GetTargets());
        Given.push_back(h);
        // The block belongs to whoever receives it, so it is freed here, and only after its
        // carriers and targets have been copied out.
        XalFree(block);
    }
};

}  // namespace
XAL_IMPLEMENT_CLASS(TGiveOrderTestMachine)
XAL_IMPLEMENT_CLASS(TGiveOrderRecorder)

class GiveOrderTest : public UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        // The base SetUp has to run first: the floor handed to the services comes from it.
        Services.Floor = Floor();
        // A global pointer to a member of this fixture, so TearDown must clear it before the
        // member goes away.
        EffectsImports().ConditionServices = &Services;
        Helper = THelperTaskFacetGiveOrderKardun::Create<TGiveOrderRecorder>();
        SoldierType = Type("WKMarine", Carac(true, true, true));
        // The third flag is off: a decor that takes no wounds, which the click table uses as an
        // enemy not worth attacking.
        TSoldatCarac* decor = Carac(true, true, false);
        DecorType = Type("WKMarine", decor);
    }
    void TearDown() override {
        EffectsImports().ConditionServices = nullptr;
        XalFree(Helper);
        KillAllUnits();
        // Units point to these machines, so the machines are freed only once the units have been
        // killed.
        for (TGiveOrderTestMachine* m : Machines) XalFree(m);
        UnitsFixture::TearDown();
    }
    // Every unit is put on the same point; the tests compare who receives which order, not places.
    TUnitBaliseWarrior* Warrior(TCamp* camp, TTypeWarrior* type = nullptr) {
        return static_cast<TUnitBaliseWarrior*>((type ? type : SoldierType)->CreateUnit({1020, 1020, 0}, Floor(), nullptr, camp));
    }
    // The unit only gets the pointer; the fixture keeps the machine in Machines and frees it in
    // TearDown.
    TGiveOrderTestMachine* MachineFor(TUnitBaliseWarrior* unit, std::vector<TunitBalise*> accepts) {
        auto* m = XalNew<TGiveOrderTestMachine>();
        m->Accepts = std::move(accepts);
        unit->SetAnimStateMachine(m);
        Machines.push_back(m);
        return m;
    }

    TGiveOrderTestServices Services;
    TGiveOrderRecorder* Helper = nullptr;
    TTypeWarrior *SoldierType = nullptr, *DecorType = nullptr;
    std::vector<TGiveOrderTestMachine*> Machines;
};

TEST_F(GiveOrderTest, ClickTable) {
    using P = TOrderInterfaceParam;
    struct TRow {
        const char* Name;
        std::vector<std::string> Selected;
        std::string Target;
        bool Attack, AttackOnly;
        int32_t Kind;  // -1: nothing handed over
        std::vector<std::string> Units;
    };
    // Letters name the units made for each row: a, b and f are Rouge, e and d are Bleu. Attack
    // alone on a friend gives a move that fights, while adding AttackOnly makes that friend the
    // target.
    const std::vector<TRow> rows = {
        {"only enemies selected", {"e"}, "", false, false, -1, {}},
        {"on a selected unit: a move to the point", {"a", "b"}, "a", false, false, P::Move, {"a", "b"}},
        {"on a friend none can use", {"a"}, "f", false, false, P::Move, {"a"}},
        {"on a friend, attack aptitude", {"a"}, "f", true, false, P::MoveAndAttack, {"a"}},
        {"on an enemy decor that takes no wounds", {"a"}, "d", false, false, P::Move, {"a"}},
        {"on an enemy", {"a"}, "e", false, false, P::AttackUnit, {"a"}},
        {"attack only on a friend", {"a", "b"}, "f", true, true, P::AttackUnit, {"a", "b"}},
        {"on the ground", {"a", "e"}, "", false, false, P::Move, {"a"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // New units for each row, so no order or state carries over from the row before.
        std::map<std::string, TunitBalise*> u = {
            {"a", Warrior(Rouge)}, {"b", Warrior(Rouge)}, {"f", Warrior(Rouge)},
            {"e", Warrior(Bleu)},  {"d", Warrior(Bleu, DecorType)},
        };
        // The services still hold the killed units of the previous row, so both the selection and
        // the target are replaced before GiveOrder reads them.
        Services.Selected.clear();
        for (const std::string& k : row.Selected) Services.Selected.push_back(u[k]);
        Services.Target = row.Target.empty() ? nullptr : u[row.Target];
        Helper->Given.clear();
        Helper->GiveOrder(row.Attack, row.AttackOnly, false);
        if (row.Kind < 0) {
            EXPECT_TRUE(Helper->Given.empty());
        } else {
            // A failure here leaves the whole test at once, skipping the later rows; TearDown then
            // kills the units.
            ASSERT_EQ(Helper->Given.size(), 1u);
            const THandedOver& h = Helper->Given[0];
            EXPECT_EQ(h.Kind, row.Kind);
            EXPECT_TRUE(h.Confirm);
            std::vector<TunitBalise*> expected;
            for (const std::string& k : row.Units) expected.push_back(u[k]);
            // Order counts too: units come out as they were selected. In the last row a and e are
            // selected and only a is left, the enemy being dropped.
            EXPECT_EQ(h.Units, expected);
            if (row.Kind == P::AttackUnit) {
                EXPECT_EQ(h.Targets, std::vector<TunitBalise*>{u[row.Target]});
            }
        }
        KillAllUnits();
    }
}

TEST_F(GiveOrderTest, TwoBoardTheTransportAndTheThirdMoves) {
    TUnitBaliseWarrior* a = Warrior(Rouge);
    TUnitBaliseWarrior* b = Warrior(Rouge);
    TUnitBaliseWarrior* c = Warrior(Rouge);
    TUnitBaliseWarrior* transport = Warrior(Rouge);
    // The agreement is set on both sides: the transport accepts a and b, and each of them accepts
    // the transport. c and the transport do not accept each other, so c falls back to a plain
    // move.
    MachineFor(transport, {a, b});
    MachineFor(a, {transport});
    MachineFor(b, {transport});
    MachineFor(c, {});
    Services.Selected = {a, b, c};
    Services.Target = transport;
    Helper->GiveOrder(false, false, false);
    // One click gives three blocks, in this sequence: the move of those left over, the transport's
    // use order, then the passengers' use order.
    ASSERT_EQ(Helper->Given.size(), 3u);
    using P = TOrderInterfaceParam;
    EXPECT_EQ(Helper->Given[0].Kind, P::Move);
    EXPECT_EQ(Helper->Given[0].Units, std::vector<TunitBalise*>{c});
    EXPECT_TRUE(Helper->Given[0].Confirm);
    EXPECT_EQ(Helper->Given[1].Kind, P::Utilise);
    EXPECT_EQ(Helper->Given[1].Units, std::vector<TunitBalise*>{transport});
    // Compared as a set, so the transport may list its passengers in either order.
    EXPECT_EQ(std::set<TunitBalise*>(Helper->Given[1].Targets.begin(), Helper->Given[1].Targets.end()),
              (std::set<TunitBalise*>{a, b}));
    EXPECT_FALSE(Helper->Given[1].Confirm) << "no confirmation for the transport";
    EXPECT_EQ(Helper->Given[2].Kind, P::Utilise);
    EXPECT_EQ(Helper->Given[2].Units, (std::vector<TunitBalise*>{a, b}));
    EXPECT_EQ(Helper->Given[2].Targets, std::vector<TunitBalise*>{transport});
    EXPECT_TRUE(Helper->Given[2].Confirm);

    // With the attack aptitude the transport is a point to reach.
    Helper->Given.clear();
    Helper->GiveOrder(true, false, false);
    // Boarding is no longer considered, so a single block replaces the three of the first click.
    ASSERT_EQ(Helper->Given.size(), 1u);
    EXPECT_EQ(Helper->Given[0].Kind, P::MoveAndAttack);

    // A transport already taking units adds the new ones to its use order.
    auto* carrier = XalNew<TFormationList>();
    carrier->AddLast(transport);
    auto* first = XalNew<TFormationList>();
    first->AddLast(a);
    // The recorder frees its blocks without giving them to units, so the transport's current use
    // order is set by hand, with a as its only target.
    transport->SetOrderInterfaceParam(TOrderInterfaceParam::CreateUtilise(carrier, false, first));
    XalFree(carrier);
    XalFree(first);
    Helper->Given.clear();
    Services.Selected = {a, b};
    Helper->GiveOrder(false, false, false);
    // Only the passengers' block is handed over; b is added to the block the transport already
    // holds.
    ASSERT_EQ(Helper->Given.size(), 1u) << "the transport is not ordered again";
    std::vector<TunitBalise*> targets = FormationUnits(transport->GetOrderInterfaceParam()->GetTargets());
    // a was already a target and is selected again: {a} joined with {a, b} gives 2 targets, not 3.
    EXPECT_EQ(targets.size(), 2u);
    EXPECT_NE(std::find(targets.begin(), targets.end(), b), targets.end());
}

TEST_F(GiveOrderTest, LobotomisedUnitsGetNothing) {
    TUnitBaliseWarrior* a = Warrior(Rouge);
    TUnitBaliseWarrior* b = Warrior(Rouge);
    a->Lobotomise();
    Services.Selected = {a, b};
    Helper->GiveOrder(false, false, false);
    // A lobotomised unit is taken out by itself; the order still goes to the rest of the
    // selection.
    ASSERT_EQ(Helper->Given.size(), 1u);
    EXPECT_EQ(Helper->Given[0].Units, std::vector<TunitBalise*>{b});
    // All of them inside a warp: the block is discarded (the leak check sees it freed).
    b->Lobotomise();
    Helper->Given.clear();
    Helper->GiveOrder(false, false, false);
    EXPECT_TRUE(Helper->Given.empty());
    // Lobotomy is a counter, so each call above is matched by one here.
    a->DeLobotomise();
    b->DeLobotomise();
}
