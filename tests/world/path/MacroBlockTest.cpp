/*
 * Tests the cache of paths between macro blocks against a small chain of linked blocks built
 * afresh for each test. Queries go through FindPath or IsReachable, and the entry count then shows
 * whether an answer was stored or reused. The cases cover reversed queries, remembered failures,
 * the emptying of the cache when a link is added, and eviction at 21 entries.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/memory/XalGC_ForKillObject.h"
#include "foundation/services/CFFlags.h"
#include "world/path/MacroBlock.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControler.h"
#include "world/path/PathControlerWayPath.h"

namespace {
// A row of macro blocks 1000 units apart, each linked to the next, and the cache over them.
struct TMacroBlockTestGraph {
    TCFFlags* Flags = XalNew<TCFFlags>();
    TPathControlerKardun* Controler = XalNew<TPathControlerKardun>();
    std::vector<TPathControlerCaseMacro*> Blocks;
    TCacheMacroBlockPath* Cache = XalNew<TCacheMacroBlockPath>();
    TPathControlerCaseEvaluator* Soldat;

    // The default cutAfter of -1 matches no index, so the chain is whole. With n = 4 and cutAfter
    // = 1 the link 1-2 is left out, giving two islands, {0, 1} and {2, 3}.
    explicit TMacroBlockTestGraph(int n, int cutAfter = -1) {
        EnsurePathCaseTypes();
        Soldat = FindPathCaseEvaluator("Soldat");
        for (int i = 0; i < n; ++i) {
            auto* b = XalNew<TPathControlerCaseMacro>();
            b->CentreX = 1000.0f * i;
            TPathControlerCase::SetTopology(b, FindPathCaseTopology("Plaine"));
            Blocks.push_back(b);
        }
        for (int i = 0; i + 1 < n; ++i)
            if (i != cutAfter) Link(i, i + 1);
    }
    // Each AddVoisinUnique call names one direction, so a two-way link takes both.
    void Link(int i, int j) {
        TPathControlerCaseMacro::AddVoisinUnique(Blocks[size_t(i)], Blocks[size_t(j)]);
        TPathControlerCaseMacro::AddVoisinUnique(Blocks[size_t(j)], Blocks[size_t(i)]);
    }
    // The cache goes before the blocks it was asked about. Killed blocks wait for the collector,
    // so its steps run before the controller and flags are freed.
    ~TMacroBlockTestGraph() {
        XalFree(Cache);
        for (TPathControlerCaseMacro* b : Blocks) b->Kill();
        for (int i = 0; i < 4; ++i) XalGC_ForKillObjectInstance()->Step();
        XalFree(Controler);
        XalFree(Flags);
    }
};
}  // namespace

TEST(CacheMacroBlockPath, OneEntryServesBothDirections) {
    TMacroBlockTestGraph g(4);
    TPathControlerWayPath* path = nullptr;
    ASSERT_EQ(g.Cache->FindPath(g.Blocks[0], g.Blocks[3], g.Soldat, path), 1);
    ASSERT_EQ(path->Count(), 4);
    EXPECT_EQ(path->Get(0), g.Blocks[0]);
    // The caller owns the returned path and frees it before the pointer is reused.
    XalFree(path);
    ASSERT_EQ(g.Cache->FindPath(g.Blocks[3], g.Blocks[0], g.Soldat, path), 1);
    EXPECT_EQ(g.Cache->Count(), 1);
    EXPECT_EQ(path->Get(0), g.Blocks[3]);
    EXPECT_EQ(path->Get(3), g.Blocks[0]);
    XalFree(path);
    // A = B: a one-block path.
    ASSERT_EQ(g.Cache->FindPath(g.Blocks[2], g.Blocks[2], g.Soldat, path), 1);
    EXPECT_EQ(path->Count(), 1);
    XalFree(path);
    // A nil block: false without a search or an entry.
    EXPECT_FALSE(g.Cache->IsReachable(nullptr, g.Blocks[0], g.Soldat));
    // The two entries are 0-3 and 2-2.
    EXPECT_EQ(g.Cache->Count(), 2);
}

TEST(CacheMacroBlockPath, FailuresAreRememberedUntilTheGraphChanges) {
    TMacroBlockTestGraph g(4, 1);
    EXPECT_FALSE(g.Cache->IsReachable(g.Blocks[0], g.Blocks[3], g.Soldat));
    EXPECT_EQ(g.Cache->Count(), 1);
    EXPECT_FALSE(g.Cache->IsReachable(g.Blocks[3], g.Blocks[0], g.Soldat));
    EXPECT_EQ(g.Cache->Count(), 1);
    g.Link(1, 2);  // the graph changed: everything is searched again
    // The count drops as soon as the link is made, before another query.
    EXPECT_EQ(g.Cache->Count(), 0);
    EXPECT_TRUE(g.Cache->IsReachable(g.Blocks[0], g.Blocks[3], g.Soldat));
}

TEST(CacheMacroBlockPath, TheLeastRecentlyUsedGoesPastTheCapacity) {
    TMacroBlockTestGraph g(8);
    double now = 1;
    auto ask = [&](int i, int j) {
        // Every request gets its own game time, so no two entries tie for oldest.
        g.Flags->FGameTime = now++;
        return g.Cache->IsReachable(g.Blocks[size_t(i)], g.Blocks[size_t(j)], g.Soldat);
    };
    std::vector<std::pair<int, int>> pairs;
    // Starting j at i avoids mirrored pairs, which would share one entry. Rows 0 to 2 give 8 + 7 +
    // 6 = 21 pairs, and the 22nd is (3, 3).
    for (int i = 0; i < 8; ++i)
        for (int j = i; j < 8 && pairs.size() < 22; ++j) pairs.push_back({i, j});
    for (size_t k = 0; k < 21; ++k) ask(pairs[k].first, pairs[k].second);
    EXPECT_EQ(g.Cache->Count(), 21);
    ask(pairs[0].first, pairs[0].second);  // the oldest is used again: the second oldest goes next
    ask(pairs[21].first, pairs[21].second);
    EXPECT_EQ(g.Cache->Count(), 21);
    // Holds only looks; IsReachable would store a missing pair again and disturb the result.
    auto held = [&](size_t k) {
        return g.Cache->Holds(g.Blocks[size_t(pairs[k].first)], g.Blocks[size_t(pairs[k].second)], g.Soldat);
    };
    EXPECT_TRUE(held(0));
    // Pair 1 was last asked at time 2, while pair 0 was renewed at 22.
    EXPECT_FALSE(held(1));
    EXPECT_TRUE(held(2));
    EXPECT_TRUE(held(21));
}
