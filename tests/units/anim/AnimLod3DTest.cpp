// The animated model's phase, the per-turn animation order, and the effect that swaps the mesh.

#include <cmath>

#include "tests/units/anim/AnimFixture.h"

// Counts the ends it is told of.
class TAnimTestEndCounter : public TSuperXalObject, public IILaunchOnEnd {
    XAL_CLASS(TAnimTestEndCounter, TSuperXalObject)
public:
    void LaunchOnEnd() override { ++Ends; }
    int Ends = 0;
};
XAL_IMPLEMENT_CLASS(TAnimTestEndCounter)

TEST_F(AnimFixture, ThePhaseAlwaysWrapsIntoOneCycle) {
    struct Case {
        float start;
        char op;  // s: set, a: advance, r: rewind
        float value, phase;
    };
    const Case cases[] = {
        {0, 's', 1.25f, 0.25f},  {0, 's', -0.25f, 0.75f}, {0, 's', NAN, 0},         {0, 's', INFINITY, 0},
        {0.9f, 'a', 0.3f, 0.2f}, {0.1f, 'r', 0.3f, 0.8f},  {0, 'a', 2.5f, 0.5f},     {0.1f, 'a', -0.25f, 0.85f},
        {0.5f, 'a', NAN, 0.5f},  {0.2f, 'r', -0.3f, 0.5f}, {0.5f, 'r', 1.25f, 0.25f},
    };
    for (const Case& c : cases) {
        Model->SetPhase(c.start);
        if (c.op == 's') Model->SetPhase(c.value);
        if (c.op == 'a') Model->AdvancePhase(c.value);
        if (c.op == 'r') Model->RewindPhase(c.value);
        EXPECT_NEAR(Model->GetPhase(), c.phase, 1e-6f) << c.start << c.op << c.value;
    }
    // A value just below zero rounds to 1 in floats: it is still within the cycle.
    for (float tiny : {-1e-9f, -1e-30f}) {
        Model->SetPhase(tiny);
        EXPECT_GE(Model->GetPhase(), 0.0f);
        EXPECT_LT(Model->GetPhase(), 1.0f);
        Model->SetPhase(0);
        Model->AdvancePhase(tiny);
        EXPECT_LT(Model->GetPhase(), 1.0f);
    }
}

TEST_F(AnimFixture, ThePlayOrderAdvancesByTheTurnOverTheDurationAndStopsAtTheEnd) {
    TOrderCerveau* brain = Model->GetAnimOrderCerveau();
    auto* play = TOrderPlayAnimationMobileSonAnimLod3D_Default::Create(brain, 0.2f, Model);
    EXPECT_FLOAT_EQ(play->GetAdvancePerTurn(), 0.25f);  // 50 ms turns
    brain->Launch();
    EXPECT_FLOAT_EQ(Model->GetPhase(), 0.25f);  // the first step comes at once
    Turn();
    EXPECT_FLOAT_EQ(Model->GetPhase(), 0.5f);
    Turn();
    Turn();
    EXPECT_FLOAT_EQ(Model->GetPhase(), 0.0f);  // loops
    brain->Stop();

    // Stop-at-end: the turn that would reach the end tells the listener and the order finishes.
    auto* counter = XalNew<TAnimTestEndCounter>();
    Model->SetPhase(0);
    auto* once = TOrderPlayAnimationMobileSonAnimLod3D_Default::Create(brain, 0.15f, Model);
    once->SetStopAtEnd(true);
    once->SetLaunchOnEnd(counter);
    brain->Launch();
    for (int i = 0; i < 6; ++i) Turn();
    EXPECT_EQ(counter->Ends, 1);
    XalFree(counter);
    EXPECT_TRUE(brain->HasNoFils());
    EXPECT_LT(Model->GetPhase(), 1.0f);

    // A duration shorter than a turn plays at most a cycle per turn; none at all, the same.
    for (float d : {0.01f, 0.0f, -1.0f, NAN}) {
        auto* fast = TOrderPlayAnimationMobileSonAnimLod3D_Default::Create(nullptr, d, Model);
        EXPECT_FLOAT_EQ(fast->GetAdvancePerTurn(), 1.0f) << d;
        XalFree(fast);
    }
}

TEST_F(AnimFixture, TheMeshSwapChecksItsKeyAndLeavesOtherMobilesAlone) {
    auto* swap = XalNew<TModel3DModificator>();
    swap->Clef = 1;
    swap->Check();
    EXPECT_EQ(swap->Clef, 0);
    ASSERT_EQ(Dialogs.Headless.ShownCount(), 1u);
    EXPECT_NE(Dialogs.Headless.Last().Text.find("à une valeur de clef [1"), std::string::npos)
        << Dialogs.Headless.Last().Text;
    swap->Clef = 0.5f;
    swap->Check();
    EXPECT_EQ(Dialogs.Headless.ShownCount(), 1u);

    // Without a mesh it changes nothing on the model.
    Model->SetPhase(0.25f);
    LaunchOnUnit(swap, Unit);  // runs on the unit's position: no model there
    TOrderCerveau* brain = Model->GetAnimOrderCerveau();
    auto* order = TContainerOrder::CreateWithPere<TOrder_NewEffet_ChangeAnimLod3D>(brain);
    order->Modificator = swap;
    brain->Launch();
    EXPECT_FLOAT_EQ(Model->GetPhase(), 0.25f);
    EXPECT_TRUE(brain->HasNoFils());
    Turn();
    XalFree(swap);
}
