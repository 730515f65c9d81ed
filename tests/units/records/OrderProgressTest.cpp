// How far a tree of effect orders has run, as a save keeps it: a tree made again and started
// anew at the load takes the saved one's times, lets the children the saved sequence had run go
// without running them, and ends each wait on the turn the saved tree's ends; a tree of another
// shape is left as it is. A saved game also keeps the loads of the layers that spread their tasks.

#include <string>
#include <vector>

#include "tests/effects/LaunchFixture.h"
#include "app/tasks/CalqueTaskGestionCharge.h"
#include "app/tasks/TaskControlerKardun.h"
#include "app/tasks/TaskMicroControler.h"
#include "effects/EffectsContext.h"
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

// The loads of a spreading layer's slots come back as saved, those of tasks gone since included
// (they count until their slot runs); the slot under the cursor is not kept, damaged text changes
// nothing.
TEST_F(OrderProgress, TheSpreadingLayersGetTheirSlotsLoadsBack) {
    TTaskControlerKardun* controller = XalNew<TTaskControlerKardun>(50000);
    TCalqueTaskGestionCharge* layer = nullptr;
    for (TCalqueTask* l : CalqueMain()->Children())
        if (l->GetName() == "DARE Odr Pattern Timer [GC]") layer = dynamic_cast<TCalqueTaskGestionCharge*>(l);
    ASSERT_NE(layer, nullptr);
    std::vector<TTask*> tasks;
    for (int i = 0; i < 12; ++i) {
        tasks.push_back(XalNew<TTask>(layer, nullptr));
        tasks.back()->ScheduleIn(3 + i % 4);
    }
    tasks[0]->Kill();
    std::vector<int32_t> saved;
    for (int32_t k = 1; k < 300; ++k) saved.push_back(layer->LoadOf(k));
    ASSERT_GT(layer->LoadOf(3), 0);
    TNWSaveKardunTaskLayers* record = TNWSaveKardunTaskLayers::MakeForLiveLayers();
    auto* micro = layer->GetMicroControler();
    const auto clear = [&] {
        for (int32_t i = 0; i < micro->GetSlotCount(); ++i)
            if (auto* slot = dynamic_cast<TXalList_CalqueGC*>(micro->SlotListIfAny(i))) slot->Load = 0;
    };
    clear();
    record->PutLoadsBack();
    std::vector<int32_t> back;
    for (int32_t k = 1; k < 300; ++k) back.push_back(layer->LoadOf(k));
    EXPECT_EQ(back, saved);
    clear();
    record->Loads = "DARE Odr Pattern Timer [GC]|3:x;";
    record->PutLoadsBack();
    EXPECT_EQ(layer->LoadOf(3), 0);
    XalFree(record);
    for (TTask* t : tasks)
        if (!t->IsTaskDead()) t->Kill();
    Collect();
    XalFree(controller);
}

// The interface's own timed orders (on a brain of no unit) come due again when the saved ones
// did; the wait of a map script's marker or of a unit is not the interface's.
TEST_F(OrderProgress, TheInterfaceTimersComeDueAsSaved) {
    TTaskControlerKardun* controller = XalNew<TTaskControlerKardun>(50000);
    EffectsContext().TimerLayers = nullptr;  // the controller's effect layers
    auto* brain = XalNew<TOrderCerveauSimultane>();
    auto* wait = TOrder_NewEffet_WaitPrecis::Create(brain, 2.0f, 0);
    TContainerOrder::StartOrder(brain);
    const double saved = wait->GetPublishedTimerDueTime();
    ASSERT_GT(saved, 0);
    TNWSaveKardunTaskLayers* record = TNWSaveKardunTaskLayers::MakeForLiveLayers();
    EXPECT_NE(record->InterfaceTimers.find("TOrder_NewEffet_WaitPrecis"), std::string::npos);
    // Made anew by the load, it would come due later.
    wait->RestoreTimes(-1, saved + 3);
    ASSERT_EQ(wait->GetPublishedTimerDueTime(), saved + 3);
    record->PutLoadsBack();
    EXPECT_EQ(wait->GetPublishedTimerDueTime(), saved);
    XalFree(record);
    brain->Kill();
    Collect();
    EffectsContext().TimerLayers = this;
    XalFree(controller);
}
