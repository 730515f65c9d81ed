// The point list: growth steps, removal of the invalid point, and the capacity cut below the count.
#include <gtest/gtest.h>

#include "foundation/containers/NewPointList.h"

TEST(NewPointList, GrowsBySmallStepsThenByAQuarter) {
    const struct {
        // The step depends on the capacity before the add: 4 up to 8, 16 from 9 to 64, and a
        // quarter of it above that, so 65 gives 65 + 65 / 4 = 81 and 100 gives 125.
        int32_t from, to;
    } cases[] = {{0, 4}, {4, 8}, {8, 12}, {9, 25}, {64, 80}, {65, 81}, {100, 125}};
    for (const auto& c : cases) {
        auto* list = XalNew<TNewPointList>();
        list->SetCapacity(c.from);
        // A full list is what makes the next Add grow; with from = 0 both calls leave it empty.
        list->SetCount(c.from);
        EXPECT_EQ(list->Add({7, 8}), c.from);
        EXPECT_EQ(list->Capacity(), c.to) << c.from;
        EXPECT_EQ(list->GetItem(c.from), (TPointInt{7, 8}));
        XalFree(list);
    }
}

TEST(NewPointList, SearchDeleteAndInvalidPoints) {
    auto* list = XalNew<TNewPointList>();
    EXPECT_EQ(list->IndexOf({0, 0}), -1);
    for (TPointInt p : {TPointInt{1, 2}, kInvalidPointInt, TPointInt{3, 4}, kInvalidPointInt, TPointInt{5, 6}})
        list->Add(p);
    EXPECT_EQ(list->IndexOf({3, 4}), 2);
    EXPECT_EQ(list->IndexOf({4, 3}), -1);
    list->RemoveInvalid();
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->GetItem(0), (TPointInt{1, 2}));
    EXPECT_EQ(list->GetItem(1), (TPointInt{3, 4}));
    EXPECT_EQ(list->GetItem(2), (TPointInt{5, 6}));
    list->Delete(0);
    list->Delete(7);  // outside: nothing
    EXPECT_EQ(list->GetItem(0), (TPointInt{3, 4}));
    EXPECT_EQ(list->Count(), 2);
    // Clear keeps the storage; new points of SetCount are (0, 0).
    const int32_t capacity = list->Capacity();
    list->Clear();
    EXPECT_EQ(list->Capacity(), capacity);
    // Slot 1 held (5, 6) before Clear, so a (0, 0) there shows that SetCount resets the kept
    // storage instead of exposing the old point.
    list->SetCount(2);
    EXPECT_EQ(list->GetItem(1), (TPointInt{}));
    XalFree(list);
}

TEST(NewPointList, CapacityBelowTheCountCutsTheCount) {
    auto* list = XalNew<TNewPointList>();
    for (int i = 0; i < 10; ++i) list->Add({i, i});
    list->SetCapacity(3);
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->GetItem(2), (TPointInt{2, 2}));
    EXPECT_EQ(list->GetItem(3), (TPointInt{})) << "no read past the storage";
    EXPECT_EQ(list->Add({9, 9}), 3);
    // The cut left 3 points in a storage of 3, so the add grows it by the small step: 3 + 4 = 7.
    EXPECT_EQ(list->Capacity(), 7);
    XalFree(list);
}
