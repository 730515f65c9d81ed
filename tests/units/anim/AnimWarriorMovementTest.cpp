// A warrior with a machine with movement: its path's positions pass through its request queue,
// its lobotomy stops and starts the queue's machines, a shot holds it still, and a received list
// of positions moves only the sender's mirrors.

#include <gtest/gtest.h>

#include "tests/units/UnitsFixture.h"
#include "units/anim/movement/AnimStateMachineWithMouvement.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "units/anim/requests/EffetRequest.h"
#include "units/markers/UnitBaliseWarrior.h"

namespace {
class AnimWarrior : public UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        Warrior = static_cast<TUnitBaliseWarrior*>(
            Type("WKMarine", Carac(true, true))->CreateUnit({1020, 1020, 0}, Floor(), nullptr, Rouge));
        Moving = XalNew<TAnimStateMachineWithMouvement>();
        Moving->CreateForUnit(Warrior);
        Moving->Start();
    }
    void TearDown() override {
        XalFreeAndNil(Moving);
        UnitsFixture::TearDown();
    }
    float X() {
        TD3DVector p;
        Warrior->GetPosition(p);
        return p.x;
    }
    TUnitBaliseWarrior* Warrior = nullptr;
    TAnimStateMachineWithMouvement* Moving = nullptr;
};
}  // namespace

TEST_F(AnimWarrior, ThePathsPositionsGoThroughTheQueueToTheMachine) {
    ASSERT_NE(Warrior->GetAnimStateRequestor(), nullptr);
    EXPECT_EQ(Warrior->GetAnimStateRequestor()->GetFirstMachine(), Moving);
    static_cast<IIWayPathUnit*>(Warrior)->SubmitPosition({1100, 1020, 0}, {1, 0, 0}, 0.1, Floor());
    EXPECT_FLOAT_EQ(X(), 1100);
    EXPECT_GT(Warrior->GetAnimSpeed(), 0);

    // A lobotomised warrior's machines stop: positions are recorded, not shown.
    Warrior->Lobotomise();
    EXPECT_FALSE(Moving->IsRunning());
    static_cast<IIWayPathUnit*>(Warrior)->SubmitPosition({1200, 1020, 0}, {1, 0, 0}, 0.1, Floor());
    EXPECT_FLOAT_EQ(X(), 1100);
    Warrior->DeLobotomise();
    EXPECT_TRUE(Moving->IsRunning());
    Moving->UpdateMovement();
    EXPECT_FLOAT_EQ(X(), 1200);
}

TEST_F(AnimWarrior, WhileAShotPlaysTheWarriorStandsStill) {
    EXPECT_FLOAT_EQ(Warrior->ApplyMultiplicateurVitesse(100), 100);
    Moving->OnAttach();
    Moving->OnAttach();  // one spell, however often
    EXPECT_TRUE(Moving->IsStandingStill());
    EXPECT_FLOAT_EQ(Warrior->ApplyMultiplicateurVitesse(100), 0);
    Moving->OnDetach();
    Collect();
    EXPECT_FALSE(Moving->IsStandingStill());
    EXPECT_FLOAT_EQ(Warrior->ApplyMultiplicateurVitesse(100), 100);
}

// A received list moves the sender's mirror and skips a node naming someone else's unit.
TEST_F(AnimWarrior, AReceivedListMovesOnlyTheSendersMirrors) {
    auto* mine = XalNew<TUnitID>();
    mine->PlayerID = 9;
    mine->UnitIndex = 1;
    Warrior->SetUnitID(mine);
    Warrior->SetIsReseau(true);
    ASSERT_NE(GetUnitIdDatabase(), nullptr);
    GetUnitIdDatabase()->Register(mine, Warrior);

    struct Case {
        const char* name;
        int64_t sender;
        float expectedX;
    };
    const Case cases[] = {{"from another player", 8, 1020}, {"from its owner", 9, 1300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* list = XalNew<TEffet_RequestSubmitPositionList>();
        list->AddNode(TSubmitPositionNode::Create(mine, {1300, 1020, 0}, {1, 0, 0}, 0.1f, nullptr));
        {
            TReceivedRequestScope scope(c.sender);
            for (int i = 0; i < list->NodeCount(); ++i) SubmitPositionNodeToUnit(list->NodeAt(i));
        }
        // A mirror's track is replayed later: the newest position once it is quiet.
        Flags->FGameTime += 1.0;
        Moving->UpdateMovement();
        EXPECT_FLOAT_EQ(X(), c.expectedX);
        XalFree(list);
    }
    GetUnitIdDatabase()->Remove(mine);
    Warrior->SetIsReseau(false);
}
