// The reset of the task statistics: the first makes the lists, the next empties them and frees
// what they held (the leak check sees an item left behind).
#include <gtest/gtest.h>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "editor/debug/DebugStatReset.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"

namespace {

TEST(DebugStatReset, TheFirstResetCreatesTheListsTheSecondEmptiesAndFreesThem) {
    ResetDebugStatLists();  // without a controller: nothing
    auto* flags = XalNew<TCFFlags>();
    auto* c = XalNew<TTaskControler>(50000);
    ASSERT_FALSE(c->Layers().empty());
    EXPECT_EQ(c->GetStatList(), nullptr) << "made on demand";

    StartDebugStatistics(kDebugStatModeThreshold);
    EXPECT_EQ(c->GetDebugStatMode(), 1);
    EXPECT_TRUE(c->GetStatisticsReset());
    ASSERT_NE(c->GetStatList(), nullptr);
    EXPECT_EQ(c->GetStatList()->GetCount(), 0);
    for (TCalqueTask* layer : c->Layers()) {
        ASSERT_NE(layer->GetStatList(), nullptr) << layer->GetName();
        EXPECT_EQ(layer->GetStatList()->GetCount(), 0) << layer->GetName();
        layer->GetStatList()->Add(XalNew<TSuperXalObject>());
    }
    TNewList* list = c->GetStatList();
    list->Add(XalNew<TSuperXalObject>());
    list->Add(XalNew<TSuperXalObject>());

    c->SetStatisticsReset(false);
    StartDebugStatistics(kDebugStatModeNormal);
    EXPECT_EQ(c->GetDebugStatMode(), 0);
    EXPECT_TRUE(c->GetStatisticsReset());
    EXPECT_EQ(c->GetStatList(), list) << "the same list, emptied";
    EXPECT_EQ(list->GetCount(), 0);
    for (TCalqueTask* layer : c->Layers()) EXPECT_EQ(layer->GetStatList()->GetCount(), 0) << layer->GetName();

    // Items added after the last reset go with the controller.
    list->Add(XalNew<TSuperXalObject>());
    XalFree(c);
    XalFree(flags);
}

}  // namespace
