// Warps: units put in and taken out keep balanced counters, are listed once, hidden while inside
// and follow their holder; the effects reach a unit's warp through its state machine.
#include <gtest/gtest.h>

#include "tests/units/UnitsFixture.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "app/tasks/TaskControler.h"
#include "units/UnitsImports.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/warps/Warp.h"
#include "world/mobiles/MobilePosition.h"

namespace {

// A state machine offering a warp, as transports' machines do.
class TWarpMachineProbe : public TSuperXalObject, public IIWithWarp {
    XAL_CLASS(TWarpMachineProbe, TSuperXalObject)
public:
    // The machine only lends the pointer; the warp is freed by the fixture through Warps.
    IIWarp* GetWarp() override { return Warp; }
    TWarp* Warp = nullptr;
};
XAL_IMPLEMENT_CLASS(TWarpMachineProbe)

class WarpTest : public UnitsFixture {
protected:
    TUnitBaliseWarrior* Marine(TCamp* camp, const TD3DVector& at = {1020, 1020, 0}) {
        return static_cast<TUnitBaliseWarrior*>(Type("WKMarine", Carac(true, true))->CreateUnit(at, Floor(), nullptr, camp));
    }
    void TearDown() override {
        // Holds only the warps made through NewWarp; a test that calls TWarp::Create directly
        // frees its warp itself.
        for (TWarp* w : Warps) XalFree(w);
        UnitsFixture::TearDown();
    }
    TWarp* NewWarp(TunitBalise* holder) {
        TWarp* w = TWarp::Create(holder);
        Warps.push_back(w);
        return w;
    }
    std::vector<TWarp*> Warps;
};

// Add and AddAgain make the same call on warp a and differ only in what a case wants to show; the
// steps named Other act on warp b.
enum class Step { Add, AddAgain, AddToOther, Remove, RemoveFromOther };

struct WarpCase {
    const char* Name;
    std::vector<Step> Steps;
    // After the steps and the caller's wake-up after each removal.
    int InA, InB, Lobotomie, BrainOff;
    // Stands for being outside as well: IsInWarp must give the opposite.
    bool Shown;
};

TEST_F(WarpTest, AddAndRemoveKeepTheListAndTheCountersBalanced) {
    // In "moved to another warp" the second add takes the unit out of a, so the counts go from 1
    // and 0 to 0 and 1, while Lobotomie and BrainOff stay at 1 instead of reaching 2. "add twice
    // then remove" shows the same for one warp: a single removal is enough to return to 0.
    const WarpCase cases[] = {
        {"add", {Step::Add}, 1, 0, 1, 1, false},
        {"add twice", {Step::Add, Step::AddAgain}, 1, 0, 1, 1, false},
        {"add twice then remove", {Step::Add, Step::AddAgain, Step::Remove}, 0, 0, 0, 0, true},
        {"add then remove", {Step::Add, Step::Remove}, 0, 0, 0, 0, true},
        {"remove when not inside", {Step::Remove}, 0, 0, 0, 0, true},
        {"remove from the wrong warp", {Step::Add, Step::RemoveFromOther}, 1, 0, 1, 1, false},
        {"moved to another warp", {Step::Add, Step::AddToOther}, 0, 1, 1, 1, false},
        {"moved then removed", {Step::Add, Step::AddToOther, Step::RemoveFromOther}, 0, 0, 0, 0, true},
    };
    for (const WarpCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TUnitBaliseWarrior* holder = Marine(Rouge, {1100, 1100, 0});
        TUnitBaliseWarrior* u = Marine(Rouge);
        TWarp* a = TWarp::Create(holder);
        TWarp* b = TWarp::Create(holder);
        const TD3DVector out{1040, 1030, 0};
        for (Step s : c.Steps) {
            switch (s) {
                case Step::Add:
                case Step::AddAgain: a->AddUnitAndBroadcast(u); break;
                case Step::AddToOther: b->AddUnitAndBroadcast(u); break;
                case Step::Remove:
                case Step::RemoveFromOther: {
                    TWarp* w = s == Step::Remove ? a : b;
                    // The caller wakes only a unit that was inside.
                    const bool inside = w->Contains(u);
                    w->RemoveUnit(u, out, Floor());
                    // The value was read before RemoveUnit, after which the unit is no longer
                    // inside. Waking a unit that never entered would upset the counter, which
                    // "remove when not inside" expects at 0.
                    if (inside) u->DeLobotomise();
                    break;
                }
            }
            // Checked after each step, so also after b has taken the unit away from a.
            EXPECT_FALSE(a->IsBusy());
        }
        EXPECT_EQ(a->Count(), c.InA);
        EXPECT_EQ(b->Count(), c.InB);
        EXPECT_EQ(u->GetLobotomie(), c.Lobotomie);
        EXPECT_EQ(u->GetBrainOff(), c.BrainOff);
        EXPECT_EQ(u->IsShown(), c.Shown);
        EXPECT_EQ(u->IsInWarp(), !c.Shown);
        if (c.InA) {
            EXPECT_EQ(u->GetContainingWarp(), a);
        }
        if (c.InB) {
            EXPECT_EQ(u->GetContainingWarp(), b);
        }
        if (u->IsInWarp()) {
            // A unit inside a warp stands on no floor; it gets one again when it is taken out.
            EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), nullptr);
        }
        // Both warps are freed before their holder is killed, and the next case starts without
        // units.
        XalFree(a);
        XalFree(b);
        KillAllUnits();
    }
}

TEST_F(WarpTest, ARemovedUnitStandsAtThePointAndAnInsideOneFollowsItsHolder) {
    auto* controller = XalNew<TTaskControler>(50000);
    TUnitBaliseWarrior* holder = Marine(Rouge, {1100, 1100, 0});
    TUnitBaliseWarrior* u = Marine(Rouge);
    TWarp* w = TWarp::Create(holder);
    ASSERT_NE(w->GetTimer(), nullptr);
    w->AddUnit(u);
    holder->SetPosition({1200, 1150, 0});
    // The unit's place is read only after several steps of the controller, so the test does not
    // ask it to move at the very moment its holder does.
    for (int turn = 0; turn < 5; ++turn) controller->Step();
    TD3DVector p;
    u->GetPosition(p);
    EXPECT_FLOAT_EQ(p.x, 1200);
    EXPECT_FLOAT_EQ(p.y, 1150);

    w->RemoveUnit(u, {1010, 1015, 0}, Floor());
    u->GetPosition(p);
    EXPECT_FLOAT_EQ(p.x, 1010);
    EXPECT_FLOAT_EQ(p.y, 1015);
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), Floor());
    XalFree(w);
    XalFree(controller);
}

TEST_F(WarpTest, ReleasingKillsTheLocalUnitsAndAMirrorWakesOnTheHoldersFloor) {
    TUnitBaliseWarrior* holder = Marine(Rouge, {1100, 1100, 0});
    TUnitBaliseWarrior* a = Marine(Rouge);
    TUnitBaliseWarrior* b = Marine(Rouge);
    TUnitBaliseWarrior* mirror = Marine(Rouge);
    // Marks the unit as a mirror of one run by another machine. Releasing the warp kills the local
    // units but puts the mirror back on the floor.
    mirror->SetIsReseau(true);
    TWarp* w = TWarp::Create(holder);
    for (TUnitBaliseWarrior* u : {a, b, mirror}) w->AddUnitAndBroadcast(u);
    XalFree(w);
    EXPECT_TRUE(a->IsDying());
    EXPECT_TRUE(b->IsDying());
    EXPECT_FALSE(mirror->IsDying());
    EXPECT_FALSE(mirror->IsInWarp());
    EXPECT_TRUE(mirror->IsShown());
    // Nobody calls DeLobotomise here, unlike in the removal cases: releasing the warp itself has
    // to bring the counter back to 0.
    EXPECT_EQ(mirror->GetLobotomie(), 0);
    EXPECT_EQ(mirror->GetMobilePosition()->GetPlancher(), Floor());
}

TEST_F(WarpTest, ALocalUnitIsAnnouncedInANetworkGameAndAMirrorIsNot) {
    // Made in a network game, the units have identifiers.
    SetNetworkGame(true);
    TUnitBaliseWarrior* holder = Marine(Rouge, {1100, 1100, 0});
    TUnitBaliseWarrior* u = Marine(Rouge);
    TUnitBaliseWarrior* mirror = Marine(Rouge);
    mirror->SetIsReseau(true);
    ASSERT_NE(u->GetUnitID(), nullptr);
    TWarp* w = NewWarp(holder);
    // The hook is a plain function pointer made from a lambda without captures, so it can only
    // count in a static. The reset matters when the test is repeated in one process.
    static int sent;
    sent = 0;
    EffectsImports().SendEffet = +[](TEffetDescriptor* effet, const TUnitID*, bool) {
        ++sent;
        auto* sur = dynamic_cast<TEffetDescriptorSurCible*>(effet);
        ASSERT_NE(sur, nullptr);
        auto* add = dynamic_cast<TEffetAddInWarp*>(sur->Effet);
        ASSERT_NE(add, nullptr);
        EXPECT_NE(dynamic_cast<TFromUnitID_CibleSelectionneur*>(add->CibleParam), nullptr);
        // The effect goes no further than this hook, so the selector is freed here and the effect
        // handed over for release.
        XalFreeAndNil(add->CibleParam);
        FreeAdditionalPropertyMirrorEffet(effet);
    };
    w->AddUnitAndBroadcast(mirror);
    EXPECT_EQ(sent, 0);
    w->AddUnitAndBroadcast(u);
    EXPECT_EQ(sent, 1);
    SetNetworkGame(false);
    // Taken out first, so that the next add is a real entry: the count then stays at 1 because the
    // network game is off, not because the unit was inside already.
    w->RemoveUnit(u, {1010, 1010, 0}, Floor());
    w->AddUnitAndBroadcast(u);
    EXPECT_EQ(sent, 1);
}

TEST_F(WarpTest, AUnitsWarpIsFoundThroughItsStateMachine) {
    TUnitBaliseWarrior* transport = Marine(Rouge, {1100, 1100, 0});
    TUnitBaliseWarrior* plain = Marine(Rouge);
    TUnitBaliseWarrior* u = Marine(Rouge);
    auto* machine = XalNew<TWarpMachineProbe>();
    // The fixture frees the machine with its other owned objects.
    Owned.push_back(machine);
    machine->Warp = NewWarp(transport);
    transport->SetAnimStateMachine(machine);

    EXPECT_TRUE(UnitHasWarp(transport));
    EXPECT_FALSE(UnitHasWarp(plain));
    EXPECT_FALSE(UnitHasWarp(nullptr));
    // The transport without a warp refuses, and the unit must be left as it was.
    EXPECT_FALSE(AddUnitInWarpOf(u, plain));
    EXPECT_FALSE(u->IsInWarp());
    EXPECT_TRUE(AddUnitInWarpOf(u, transport));
    EXPECT_TRUE(machine->Warp->Contains(u));
    EXPECT_EQ(u->GetLobotomie(), 1);
    // Detached so that the unit no longer refers to the machine when the fixture releases it.
    transport->SetAnimStateMachine(nullptr);
}

}  // namespace
