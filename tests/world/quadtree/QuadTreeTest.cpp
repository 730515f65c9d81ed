#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "foundation/services/CFFlags.h"
#include "world/quadtree/QuadTree.h"

namespace {

using TCellSet = std::set<std::pair<int32_t, int32_t>>;

class TRecordingHandler : public TQuadTreeEventHandler {
public:
    TCellSet* Created = nullptr;
    TCellSet* Removed = nullptr;
    void OnCellCreated(int32_t x, int32_t y) override { Created->insert({x, y}); }
    void OnCellRemoved(int32_t x, int32_t y) override { Removed->insert({x, y}); }
};

// The game clock at a time the test sets.
class QuadTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        FFlags = CFFlags() ? nullptr : XalNew<TCFFlags>();
        At(100);
    }
    void TearDown() override {
        CFFlags()->FGameTime = 0;
        XalFree(FFlags);
    }
    static void At(double t) { CFFlags()->FGameTime = t; }
    static TCellSet Iterate(TQuadTreeHead* h, int32_t x, int32_t y, int32_t time, int32_t radius) {
        TCellSet out;
        TQuadTreeIteratorMarque* it = h->GetIterator();
        for (it->Start(x, y, time, radius); !it->IsDone(); it->Next()) {
            int32_t cx, cy;
            it->GetCurrent(cx, cy);
            out.insert({cx, cy});
        }
        EXPECT_FALSE(it->IsActive());
        return out;
    }
    TCFFlags* FFlags = nullptr;
};

}  // namespace

TEST_F(QuadTreeTest, CellsExistOnceMarkedAndKeepTheirValue) {
    auto* leaf = XalNew<TQuadTreeFinal>();
    EXPECT_FALSE(leaf->IsMarkedSince(0, 0, 100 - 999));
    leaf->MarkCell(0, 0);
    EXPECT_TRUE(leaf->IsMarkedSince(0, 0, 100 - 999));
    XalFree(leaf);

    TQuadTreeHead* h = TQuadTreeHead::CreatePlain(16);
    EXPECT_EQ(h->GetTimer(), nullptr);
    EXPECT_EQ(h->GetCellValue(3, 4), 0);
    h->MarkCellValue(3, 4, 7);
    h->Mark(15, 0);
    EXPECT_EQ(h->GetCellValue(3, 4), 7);
    EXPECT_TRUE(h->IsMarkedSince(15, 0, 99.5));
    EXPECT_FALSE(h->IsMarkedSince(15, 0, 100));
    EXPECT_FALSE(h->IsMarkedSince(4, 3, 0));
    // Outside the tree nothing is marked or found.
    h->Mark(16, 2);
    h->MarkCellValue(-1, 2, 5);
    EXPECT_FALSE(h->IsMarkedSince(16, 2, 0));
    EXPECT_EQ(h->GetCellValue(-1, 2), 0);
    // A plain head keeps its cells, whatever the time, until they are removed; removing a cell
    // keeps the fixed level and the other cells; removing an unmarked one changes nothing.
    At(1e6);
    EXPECT_EQ(h->GetCellValue(3, 4), 7);
    h->RemoveCell(3, 4);
    h->RemoveCell(9, 9);
    EXPECT_EQ(h->GetCellValue(3, 4), 0);
    EXPECT_TRUE(h->IsMarkedSince(15, 0, 0));
    ASSERT_NE(h->GetChild(0), nullptr);
    EXPECT_FALSE(static_cast<TQuadTreeContainer*>(h->GetChild(0))->HasChild());
    h->Clear();
    EXPECT_FALSE(h->IsMarkedSince(15, 0, 0));
    for (int i = 0; i < 4; ++i) EXPECT_NE(h->GetChild(i), nullptr) << i;
    h->Mark(1, 1);
    EXPECT_TRUE(h->IsMarkedSince(1, 1, 0));
    XalFree(h);
}

TEST_F(QuadTreeTest, ScaledTreeDividesCallerCoordinates) {
    TQuadTreeHead* h = TQuadTreeHead::CreateTimedScaled(16, 10, 10, 1, 128);
    EXPECT_EQ(h->GetScale(), 8);
    h->Mark(3, 4);
    EXPECT_TRUE(h->IsMarkedSince(7, 7, 0));
    EXPECT_FALSE(h->IsMarkedSince(8, 0, 0));
    EXPECT_EQ(Iterate(h, 0, 0, 0, 2), (TCellSet{{0, 0}}));
    // Around: the 3 × 3 tree cells, clamped at the tree's edge.
    EXPECT_TRUE(h->IsMarkedAround(8, 8, 0));
    EXPECT_FALSE(h->IsMarkedAround(16, 16, 0));
    h->Mark(127, 127);
    EXPECT_TRUE(h->IsMarkedAround(127, 127, 0));
    XalFree(h);
}

TEST_F(QuadTreeTest, PurgeForgetsCellsOlderThanTheDelayAndTellsTheHandler) {
    TCellSet created, removed;
    TQuadTreeHead* h = TQuadTreeHead::CreateTimed(16, 10, 10, 2);
    ASSERT_EQ(h->GetBottomBlocks().size(), 16u);
    auto* handler = XalNew<TRecordingHandler>();
    handler->Created = &created;
    handler->Removed = &removed;
    h->SetEventHandler(handler);
    At(100);
    h->Mark(1, 1);
    h->Mark(13, 2);
    h->Mark(13, 2);  // marked again: created once
    At(102);
    h->Mark(5, 9);
    EXPECT_EQ(created, (TCellSet{{1, 1}, {13, 2}, {5, 9}}));
    At(111);
    for (int tick = 0; tick < 16; ++tick) h->OnTimer();
    EXPECT_EQ(removed, (TCellSet{{1, 1}, {13, 2}}));
    EXPECT_FALSE(h->IsMarkedSince(1, 1, 0));
    EXPECT_TRUE(h->IsMarkedSince(5, 9, 101));
    // The emptied containers under the blocks went with their cells.
    for (TQuadTreeContainerIndestructible* b : h->GetBottomBlocks())
        if (b->GetOriginX() == 0 && b->GetOriginY() == 0) EXPECT_FALSE(b->HasChild());
    // The wait between ticks lies between half and one and a half periods.
    for (int k = 0; k < 50; ++k) {
        const int32_t w = h->GetTimerWait();
        EXPECT_GE(w, 5);
        EXPECT_LE(w, 15);
    }
    XalFree(h);
}

TEST_F(QuadTreeTest, IteratorWalksRecentCellsWithinItsRadius) {
    TQuadTreeHead* h = TQuadTreeHead::CreateTimed(64, 10, 10, 1);
    At(50);
    h->Mark(10, 10);
    At(60);
    h->Mark(12, 8);
    h->Mark(14, 10);
    h->Mark(0, 0);
    EXPECT_EQ(Iterate(h, 11, 9, 55, 3), (TCellSet{{12, 8}, {14, 10}}));
    EXPECT_EQ(Iterate(h, 11, 9, 40, 1), (TCellSet{{10, 10}, {12, 8}}));
    EXPECT_EQ(Iterate(h, 2, 2, 0, 2), (TCellSet{{0, 0}}));
    // A full tree and a radius past 20: the walk stays within the iterator's array.
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y) h->Mark(x, y);
    EXPECT_EQ(Iterate(h, 32, 32, 0, 30).size(), 41u * 41u);
    XalFree(h);
}
