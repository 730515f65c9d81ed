// The altar: rest with a camp spell of its camp, the camp-change animation on the action
// "Apres changement de camp", then a timed wait with its decider off, and rest again in the camp
// it was captured for.

#include <gtest/gtest.h>

#include "render/world/graphics/UnitKindCaracs.h"
#include "tests/units/UnitsFixture.h"
#include "units/UnitsContext.h"
#include "units/anim/altar/AnimStateMachineAltar.h"
#include "units/anim/requests/AnimStateRequest.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/spells/Sortilege.h"
#include "world/mobiles/MobilePosition.h"

namespace {
class AnimAltar : public UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        CreateBuiltInAnimActions();
        Altar = static_cast<TUnitBaliseWarrior*>(
            Type("WKMarine", Carac(true, true))->CreateUnit({1020, 1020, 0}, Floor(), nullptr, Rouge));
        Model = Altar->GetMobilePosition()->CreateSonQuiet<TMobileSonAnimLod3DWithStateMachine>();
        auto* carac = XalNew<TGraphicCarac3DAltar>();
        carac->AttenteEnSecondeAvantReSpawn = 20;
        Owned.push_back(carac);
        Machine = static_cast<TAnimStateMachineAltar*>(AltarMachineForCarac(carac, Model));
        Altar->SetAnimStateMachine(Machine);
        Machine->Start();
    }
    void TearDown() override {
        Altar->SetAnimStateMachine(nullptr);
        XalFreeAndNil(Machine);
        UnitsFixture::TearDown();
    }
    static TSuperXalObject* Action(const char* nom) {
        for (TSuperXalObject* o : UnitsContext().AnimActions)
            if (static_cast<TAnimAction*>(o)->Nom == nom) return o;
        return nullptr;
    }
    void RequestCampChange() {
        Altar->GetAnimStateRequestor()->RequestAction(Action("Apres changement de camp"));
    }
    // The camp-change animation has run through.
    void AnimationEnds() { Machine->GetCurrentState()->LaunchOnEnd(); }
    // Game time passes and the waiting order checks once.
    void Wait(double seconds) {
        Flags->FGameTime += seconds;
        if (TOrderAltar* order = Machine->GetWaitOrder()) order->TimerStep();
    }

public:
    TAnimState* Rest() const { return Machine->GetReposState(); }
    TAnimState* Change() const { return Machine->GetChangementDeCampState(); }
    TAnimState* Waiting() const { return Machine->GetAttenteState(); }

protected:

    TUnitBaliseWarrior* Altar = nullptr;
    TMobileSonAnimLod3DWithStateMachine* Model = nullptr;
    TAnimStateMachineAltar* Machine = nullptr;
};
}  // namespace

// (state, event) → state, with the decider's off-counter and the camp spell along the way.
TEST_F(AnimAltar, ItsLifeFollowsTheActionAndTheWait) {
    enum Event { CampChangeRequested, AnimationRunThrough, Waited19s, Waited1s };
    struct Row {
        const char* name;
        Event event;
        TAnimState* (AnimAltar::*expected)() const;
        int brainOff;
        bool spell;
    };
    const Row rows[] = {
        {"rest, action requested: camp change", CampChangeRequested, &AnimAltar::Change, 0, true},
        {"camp change, its animation ends: the wait", AnimationRunThrough, &AnimAltar::Waiting, 1, false},
        {"wait, 19 of 20 s: still waiting", Waited19s, &AnimAltar::Waiting, 1, false},
        {"wait, another action: still waiting", CampChangeRequested, &AnimAltar::Waiting, 1, false},
        {"wait, 20 s: rest", Waited1s, &AnimAltar::Rest, 0, true},
    };
    ASSERT_EQ(Machine->GetCurrentState(), Rest());
    ASSERT_NE(Machine->GetCampSpell(), nullptr);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        switch (r.event) {
            case CampChangeRequested: RequestCampChange(); break;
            case AnimationRunThrough: AnimationEnds(); break;
            case Waited19s: Wait(19); break;
            case Waited1s: Wait(1); break;
        }
        EXPECT_EQ(Machine->GetCurrentState(), (this->*r.expected)());
        EXPECT_TRUE(Machine->GetCurrentState()->IsStarted());
        EXPECT_EQ(Altar->GetBrainOff(), r.brainOff);
        EXPECT_EQ(Machine->GetCampSpell() != nullptr, r.spell);
    }
}

// Losing its camp spell as the wait starts must not give the altar back to the camp it was
// taken from, and the next rest keeps the new camp.
TEST_F(AnimAltar, TheCaptureOutlivesTheCampSpell) {
    Altar->SetCamp(Bleu);
    RequestCampChange();
    AnimationEnds();
    ASSERT_EQ(Machine->GetCurrentState(), Waiting());
    EXPECT_EQ(Altar->GetCamp(), Bleu);
    Wait(20);
    ASSERT_EQ(Machine->GetCurrentState(), Rest());
    EXPECT_EQ(Altar->GetCamp(), Bleu);
    // A passing camp spell whose camp still holds when it ends gives the altar back to the camp
    // of its rest.
    TSortilegeChangeCamp* passing = TSortilegeChangeCamp::Create(Altar->GetSortilegeHandler(), Rouge);
    EXPECT_EQ(Altar->GetCamp(), Rouge);
    passing->Kill();
    Collect();
    EXPECT_EQ(Altar->GetCamp(), Bleu);
}

// A mirror follows its owner: when its requests call for another state it leaves the wait early
// (into rest, as every wait ends), where a local altar waits its whole time.
TEST_F(AnimAltar, AMirrorLeavesTheWaitWhenItsStateMustChange) {
    Altar->SetIsReseau(true);
    RequestCampChange();
    AnimationEnds();
    ASSERT_EQ(Machine->GetCurrentState(), Waiting());
    RequestCampChange();
    Wait(1);
    EXPECT_EQ(Machine->GetCurrentState(), Rest());
    EXPECT_EQ(Altar->GetBrainOff(), 0);
    EXPECT_EQ(Machine->GetWaitOrder(), nullptr);
    Altar->SetIsReseau(false);
}

// A stop keeps what was waited; the start after it waits only the rest of the time.
TEST_F(AnimAltar, AStopDuringTheWaitKeepsWhatWasWaited) {
    RequestCampChange();
    AnimationEnds();
    Wait(5);
    Machine->Stop();
    EXPECT_EQ(Altar->GetBrainOff(), 0);
    EXPECT_EQ(Machine->GetCampSpell(), nullptr);
    Flags->FGameTime += 30;  // time stopped does not count
    Machine->Start();
    ASSERT_EQ(Machine->GetCurrentState(), Waiting());
    EXPECT_EQ(Altar->GetBrainOff(), 1);
    EXPECT_DOUBLE_EQ(Flags->FGameTime - Machine->GetWaitStart(), 5.0);
    Wait(14.5);
    EXPECT_EQ(Machine->GetCurrentState(), Waiting());
    Wait(0.5);
    EXPECT_EQ(Machine->GetCurrentState(), Rest());
    EXPECT_EQ(Altar->GetBrainOff(), 0);

    // Stopped at rest: no wait to restore.
    Machine->Stop();
    Machine->Start();
    EXPECT_EQ(Machine->GetCurrentState(), Rest());
}

TEST_F(AnimAltar, TheWaitChecksRarelyUntilItsLastThreeSeconds) {
    struct Case {
        double remaining;
        int32_t extra;
        int32_t turns;
    };
    const Case cases[] = {{17, 0, 10}, {17, 4, 14}, {3.01, 9, 14}, {3.01, -2, 10}, {3, 2, 1}, {0.5, 0, 1}, {-1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remaining);
        EXPECT_EQ(TOrderAltar::PeriodForRemaining(c.remaining, c.extra), c.turns);
    }
}

TEST_F(AnimAltar, OnlyTheCampChangeIsOffered) {
    EXPECT_EQ(Machine->GetProposedAction(), Action("Apres changement de camp"));
    EXPECT_TRUE(Machine->IsActionPossible(Action("Apres changement de camp")));
    EXPECT_FALSE(Machine->IsActionPossible(Action("Envol")));
    EXPECT_FALSE(Machine->IsActionPossible(nullptr));
    auto* other = XalNew<TGraphicCarac3DVol>();
    EXPECT_EQ(AltarMachineForCarac(other, Model), nullptr);
    EXPECT_EQ(AltarMachineForCarac(nullptr, Model), nullptr);
    XalFree(other);
}
