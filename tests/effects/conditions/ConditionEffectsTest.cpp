// The waiting and testing effects: when they test, what they test, and what they run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConditionFixture.h"
#include "effects/conditions/CibleConditions.h"
#include "effects/conditions/ConditionCombinators.h"
#include "effects/conditions/EffetWaitForCondition.h"
#include "effects/targets/CibleInfo.h"
#include "platform/FileSystem.h"
#include "qdl/model/XALBObjects.h"

// Counts the launches it is asked to make under an order.
class TCondTestEffet : public TEffetDescriptorTerminal {
    // LastPere keeps the order passed as parent, so a test can check which kind of order launched
    // the effect. CreateOrders makes no order of its own, so a launch leaves nothing running.
    XAL_CLASS(TCondTestEffet, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor*, TContainerOrder* order, TEffetContextParam*, TSuperXalObject*) override {
        ++Launches;
        LastPere = order;
    }
    int Launches = 0;
    TContainerOrder* LastPere = nullptr;
};

// Records the game time of each question and, while asked, how many target units the order held.
class TCondTestTimed : public TCondition {
    // Times and UnitCounts grow together, one entry for each question, so the same index in both
    // describes the same call. Answer can be changed between turns to let a waiting order finish.
    XAL_CLASS(TCondTestTimed, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override {
        Times.push_back(CFFlags()->FGameTime);
        TFormationList* units = GetConditionOrderUnits(param);
        // -1 marks an object that gives no unit list, which keeps it apart from an order whose
        // list is there but holds 0 units.
        UnitCounts.push_back(units ? units->Count() : -1);
        return Answer;
    }
    std::vector<double> Times;
    std::vector<int> UnitCounts;
    bool Answer = false;
};

namespace {

using ConditionEffects = ConditionWorld;

// A descriptor may have no list of running orders, and that counts as 0 like an empty list.
int CondRunning(TEffetWaitForConditionIsTrue* d) { return d->GetRunningOrders() ? d->GetRunningOrders()->Count() : 0; }

TEST_F(ConditionEffects, WaitingEveryTurnEndsOnceTheConditionHolds) {
    TunitBalise* u = NewUnit();
    TunitBalise* t1 = NewUnit({1500, 1000, 0});
    TunitBalise* t2 = NewUnit({2000, 1000, 0});
    auto* condition = Own(XalNew<TCondTestTimed>());
    auto* d = Own(XalNew<TEffetWaitForConditionIsTrue>());
    d->Condition = condition;
    // Asks for a test on each turn. Without it the waiting goes by seconds, as in the next test.
    d->_EveryTurn = true;
    d->CibleParam = Cibles({t1, t2});

    LaunchOnUnit(d, u);
    EXPECT_EQ(CondRunning(d), 1);
    for (int i = 0; i < 3; ++i) Turn();
    // Three turns must give at least three questions. The bound is not exact, so a further
    // question at launch would also pass.
    EXPECT_GE(condition->Times.size(), 3u);
    EXPECT_EQ(condition->UnitCounts.front(), 2) << "the targets' units during the test";
    EXPECT_EQ(CondRunning(d), 1);
    condition->Answer = true;
    // The order ends during this turn, and Collect runs before the count so that finished orders
    // are cleared from the list.
    Turn();
    Collect();
    EXPECT_EQ(CondRunning(d), 0);
    // Remembers the number of questions after the end, because the next turn must leave it
    // unchanged.
    const size_t asked = condition->Times.size();
    Turn();
    EXPECT_EQ(condition->Times.size(), asked) << "a finished order tests no more";
}

TEST_F(ConditionEffects, WaitingBySecondsNeverTestsTwiceWithinHalfASecond) {
    TunitBalise* u = NewUnit();
    auto* condition = Own(XalNew<TCondTestTimed>());
    auto* d = Own(XalNew<TEffetWaitForConditionIsTrue>());
    d->Condition = condition;
    LaunchOnUnit(d, u);
    // 100 turns of 0.05 make 5 seconds of game time. With gaps of at most 0.95 the questions fall
    // no later than 0.95, 1.9, 2.85, 3.8 and 4.75, hence the minimum of five asserted below.
    for (int i = 0; i < 100; ++i) Turn(0.05);
    ASSERT_GE(condition->Times.size(), 5u);
    for (size_t i = 1; i < condition->Times.size(); ++i) {
        const double gap = condition->Times[i] - condition->Times[i - 1];
        EXPECT_GE(gap, 0.5 - 1e-6) << i;
        // A question can come only on a turn, so one that falls due at 0.9 may slip by a whole
        // turn of 0.05. The 1e-6 absorbs rounding in the summed times.
        EXPECT_LE(gap, 0.9 + 0.05 + 1e-6) << i;
    }
}

TEST_F(ConditionEffects, UpdateEventRechecksTheRunningOrdersAtOnce) {
    // The condition refers to Drapeau by name and reads that shared object, so changing its FValue
    // later changes the answer without loading anything again.
    Load("object Drapeau : TXALBBoolean Value = false end\n"
         "object Attente : TEffetWaitForConditionIsTrue\n"
         "  Condition = object : TConditionTXalBBoolean Value = Drapeau end\n"
         "  MiseAJourEvent = object : TXalNotifyEventObject_WithEvent end end\n");
    auto* d = Find<TEffetWaitForConditionIsTrue>("Attente");
    ASSERT_TRUE(d && d->MiseAJourEvent);
    LaunchOnUnit(d, NewUnit());
    LaunchOnUnit(d, NewUnit({2000, 1000, 0}));
    EXPECT_EQ(CondRunning(d), 2);
    // The flag is still false, so this notification must leave both orders waiting. It shows that
    // the event causes a test and does not simply end the orders.
    d->MiseAJourEvent->Notify(nullptr, 0);
    Collect();
    EXPECT_EQ(CondRunning(d), 2);
    Find<TXALBBoolean>("Drapeau")->FValue = true;
    d->MiseAJourEvent->Notify(nullptr, 0);  // no turn has passed
    Collect();
    EXPECT_EQ(CondRunning(d), 0);
}

TEST_F(ConditionEffects, UnitAllDeadOnceTheTargetsAreKilled) {
    TunitBalise* t = NewUnit({1500, 1000, 0});
    auto* d = Own(XalNew<TEffetWaitForConditionIsTrue>());
    d->Condition = Own(XalNew<TConditionForEffet_UnitAllDead>());
    d->_EveryTurn = true;
    auto* cibles = Cibles({t});
    d->CibleParam = cibles;
    LaunchOnUnit(d, NewUnit());
    Turn();
    EXPECT_EQ(CondRunning(d), 1);
    t->Kill();
    // The selector keeps plain pointers, so the killed unit is taken out before the next turn,
    // when targets could be selected again.
    cibles->Units.clear();
    Turn();
    Collect();
    EXPECT_EQ(CondRunning(d), 0);
    EXPECT_TRUE(d->Condition->Evaluate(nullptr)) << "any other object: true";
}

TEST_F(ConditionEffects, TestingRunsOneBranch) {
    // Each row gives the answer, which branches are present, and the launches expected from each.
    // In the last row the answer is false and there is no false branch, so nothing runs.
    const struct {
        bool Answer, HasTrue, HasFalse;
        int TrueRuns, FalseRuns;
    } cases[] = {
        {true, true, true, 1, 0},
        {false, true, true, 0, 1},
        {true, false, true, 0, 1},  // a true answer without a true branch runs the false one
        {false, true, false, 0, 0},
    };
    for (const auto& c : cases) {
        auto* condition = Own(XalNew<TCondTestTimed>());
        condition->Answer = c.Answer;
        // Both effects are created even when the row leaves one out. The one that is not connected
        // must then show 0 launches.
        auto* ifTrue = Own(XalNew<TCondTestEffet>());
        auto* ifFalse = Own(XalNew<TCondTestEffet>());
        auto* d = Own(XalNew<TEffetTestForConditionIsTrueOrFalse>());
        d->Condition = condition;
        d->EffetIfTRUE = c.HasTrue ? ifTrue : nullptr;
        d->EffetIfFALSE = c.HasFalse ? ifFalse : nullptr;
        d->CibleParam = Cibles({NewUnit({1500, 1000, 0})});
        LaunchOnUnit(d, NewUnit());
        EXPECT_EQ(ifTrue->Launches, c.TrueRuns) << c.Answer << c.HasTrue << c.HasFalse;
        EXPECT_EQ(ifFalse->Launches, c.FalseRuns) << c.Answer << c.HasTrue << c.HasFalse;
        // The condition is asked exactly once per launch, and the order already holds its one
        // target at that moment. This is an ASSERT because the next line reads the first entry.
        ASSERT_EQ(condition->UnitCounts.size(), 1u);
        EXPECT_EQ(condition->UnitCounts[0], 1);
        // When neither branch ran, this falls back to ifFalse with 0 launches, and the check of
        // the parent order is skipped because LastPere is still null.
        TCondTestEffet* ran = ifTrue->Launches ? ifTrue : ifFalse;
        if (ran->Launches) EXPECT_TRUE(dynamic_cast<TOrderNewEffet_TestForConditionIsTrueOrFalse*>(ran->LastPere));
    }
}

}  // namespace

// The two classes are declared at global scope, so these lines stand between the unnamed
// namespaces and not inside one.
XAL_IMPLEMENT_CLASS(TCondTestEffet)
XAL_IMPLEMENT_CLASS(TCondTestTimed)

namespace {

// Returns an empty text when the environment variable is not set. The result of the read is not
// looked at here; the caller asserts that the text is not empty, so a missing demo makes the test
// fail and not pass unnoticed.
std::string ReadConditionsDemo() {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    std::string text;
    if (root) platform::ReadWholeFile(std::string(root) + "/data/Kardun/DataLight/Effet/Demo/Conditions.qdl", text);
    return text;
}

TEST_F(ConditionEffects, DemoWaitsForTheGaugeThenScoresByItsLevel) {
    const std::string text = ReadConditionsDemo();
    ASSERT_FALSE(text.empty());
    Load(text);
    EXPECT_TRUE(Shown().empty());
    auto* partie = Find<TEffetDescriptor>("ConditionDemo_Partie");
    ASSERT_TRUE(partie);
    const struct {
        float Gauge;
        float Score;
    } cases[] = {{12, 100}, {20, 1}};
    // Each case gets a new unit with its own gauge and score, while the loaded effect is shared by
    // both. A gauge of 12 must lead to a score of 100, and a gauge of 20 to a score of 1.
    for (const auto& c : cases) {
        TunitBalise* u = NewUnit();
        // The properties are not passed to Own: the fixture frees each unit's property list
        // together with its contents, and owning them as well would free them twice.
        auto* gauge = XalNew<TAdditionalPropertySingle>();
        // The name must be the object loaded from the demo, since properties are matched by name
        // object and not by text.
        gauge->PropertyName = Find<TXALBString>("ConditionDemo_NomJauge");
        gauge->SetMaxValue(100);
        AddAdditionalProperty(u, gauge);
        auto* score = XalNew<TAdditionalPropertySingle>();
        score->PropertyName = Find<TXALBString>("ConditionDemo_NomScore");
        score->SetMaxValue(1000);
        AddAdditionalProperty(u, score);
        LaunchOnUnit(partie, u);
        for (int i = 0; i < 3; ++i) Turn();
        EXPECT_EQ(score->Value, 0) << "still waiting for the gauge";
        gauge->SetValue(c.Gauge);
        for (int i = 0; i < 3; ++i) Turn();
        EXPECT_EQ(score->Value, c.Score) << c.Gauge;
    }
}

}  // namespace
