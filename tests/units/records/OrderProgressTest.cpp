// How far a tree of effect orders has run, as a save keeps it: a tree made again and started
// anew at the load takes the saved one's times, lets the children the saved sequence had run go
// without running them, and ends each wait on the turn the saved tree's ends; a tree of another
// shape is left as it is.

#include <string>
#include <vector>

#include "tests/effects/LaunchFixture.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "units/records/MapRecords_Orders.h"

namespace {

using OrderProgress = LaunchFixture;

// A sequence of three waits of 1, 2 and 3 seconds.
TContainerOrder* ThreeWaits() {
    TContainerOrder* o = XalNew<TContainerOrder>();
    for (float d : {1.0f, 2.0f, 3.0f}) TOrder_NewEffet_WaitPrecis::Create(o, d, 0);
    return o;
}

}  // namespace

TEST_F(OrderProgress, ARelaunchedSequenceGoesOnWhereTheSavedOneStood) {
    struct {
        const char* Name;
        int TurnsBeforeSave;
    } cases[] = {{"in the first wait", 5}, {"in the second wait", 25}, {"in the last wait", 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CFFlags()->FGameTime = 0;
        TContainerOrder* saved = ThreeWaits();
        TContainerOrder::StartOrder(saved);
        for (int i = 0; i < c.TurnsBeforeSave; ++i) Turn(0.1);
        const std::string text = OrderProgressText(saved);
        // The load builds the tree again and starts it from its first child.
        TContainerOrder* loaded = ThreeWaits();
        TContainerOrder::StartOrder(loaded);
        ASSERT_TRUE(ApplyOrderProgress(loaded, text));
        EXPECT_EQ(loaded->CountFils(), saved->CountFils());
        EXPECT_EQ(OrderProgressText(loaded), text);
        // Both end their waits on the same turns.
        for (int i = 0; i < 70 && saved->CountFils() > 0; ++i) {
            Turn(0.1);
            ASSERT_EQ(loaded->CountFils(), saved->CountFils()) << "turn " << i << " after the save";
        }
        EXPECT_EQ(saved->CountFils(), 0);
        saved->Kill();
        loaded->Kill();
        Collect();
    }
}

TEST_F(OrderProgress, ATreeOfAnotherShapeIsLeftAsItIs) {
    TContainerOrder* saved = ThreeWaits();
    TContainerOrder::StartOrder(saved);
    for (int i = 0; i < 15; ++i) Turn(0.1);
    const std::string text = OrderProgressText(saved);
    // A sequence of one-turn waits: other classes under the same root.
    TContainerOrder* other = XalNew<TContainerOrder>();
    for (int i = 0; i < 2; ++i) TOrder_NewEffet_WaitOneTurn::Create(other);
    TContainerOrder::StartOrder(other);
    const std::string before = OrderProgressText(other);
    EXPECT_FALSE(ApplyOrderProgress(other, text));
    EXPECT_EQ(OrderProgressText(other), before);
    // Damaged text changes nothing either.
    EXPECT_FALSE(ApplyOrderProgress(saved, "TContainerOrder x;"));
    EXPECT_FALSE(ApplyOrderProgress(saved, ""));
    EXPECT_EQ(OrderProgressText(saved), text);
    saved->Kill();
    other->Kill();
    Collect();
}
