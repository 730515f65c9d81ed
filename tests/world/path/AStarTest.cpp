#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "world/path/AStar.h"
#include "world/path/PathControlerWayPath.h"
#include "world/path/PathCaseTestGrid.h"
#include "world/path/AStarPlainSearch.h"

namespace {
struct TAStarTestRun {
    TXalStarGraphKardun* Graph = XalNew<TXalStarGraphKardun>();
    ~TAStarTestRun() { XalFree(Graph); }
};

// The path's cells as (x, y) of the grid.
std::vector<std::pair<int, int>> AStarTestCells(const TPathControlerWayPath* path) {
    std::vector<std::pair<int, int>> v;
    for (int i = 0; i < path->Count(); ++i) v.push_back({path->Get(i)->GetCaseX(), path->Get(i)->GetCaseY()});
    return v;
}

float AStarTestLength(const TPathControlerWayPath* path) {
    float total = 0;
    for (int i = 1; i < path->Count(); ++i) {
        const float dx = path->Get(i)->GetCentreX() - path->Get(i - 1)->GetCentreX();
        const float dy = path->Get(i)->GetCentreY() - path->Get(i - 1)->GetCentreY();
        total += std::sqrt(dx * dx + dy * dy);
    }
    return total;
}
}  // namespace

TEST(AStar, FindsTheShortestRouteAroundTheSea) {
    TPathCaseTestGrid g({"......",
                         ".####.",
                         "......"},
                        false);
    TAStarTestRun run;
    TPathControlerWayPath* path = nullptr;
    ASSERT_TRUE(run.Graph->Search(g.At(0, 1), g.At(5, 1), 1000, path, FindPathCaseEvaluator("Soldat"), nullptr));
    ASSERT_TRUE(path);
    // Around either side of the sea: two equally short routes, 7 steps.
    EXPECT_EQ(path->Count(), 8);
    EXPECT_EQ(path->Get(0), g.At(0, 1));
    EXPECT_EQ(path->Get(7), g.At(5, 1));
    for (int i = 0; i < path->Count(); ++i) EXPECT_EQ(path->Get(i)->GetTopology(), FindPathCaseTopology("Plaine"));
    EXPECT_FLOAT_EQ(AStarTestLength(path), 700);
    EXPECT_FLOAT_EQ(run.Graph->GetMaxCout(), 1);
    // The immediate search leaves nothing behind.
    EXPECT_EQ(run.Graph->GetState(TAStarGraph::kImmediate)->Status, TPRStar::kIdle);
    EXPECT_EQ(run.Graph->GetState(TAStarGraph::kImmediate)->Open->Count(), 0);
    XalFree(path);

    // With diagonals the route cuts the corners.
    TPathCaseTestGrid d({"......",
                         ".####.",
                         "......"},
                        true);
    ASSERT_TRUE(run.Graph->Search(d.At(0, 1), d.At(5, 1), 1000, path, FindPathCaseEvaluator("Soldat"), nullptr));
    EXPECT_EQ(path->Count(), 6);
    EXPECT_NEAR(AStarTestLength(path), 300 + 2 * 100 * std::sqrt(2.0f), 1e-2);
    XalFree(path);
}

TEST(AStar, EndsOfTheSearch) {
    TPathCaseTestGrid g({"..#..",
                         "..#.#",
                         "..###"},
                        true);
    TAStarTestRun run;
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    TPathControlerWayPath* path = nullptr;
    // No way through: failure, no path, no node left behind.
    EXPECT_EQ(run.Graph->SearchNow(g.At(0, 0), g.At(3, 1), 1000, path), 0) << "no evaluator";
    run.Graph->Evaluator = soldat;
    EXPECT_EQ(run.Graph->SearchNow(g.At(0, 0), g.At(4, 0), 1000, path), 0);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(run.Graph->GetState(TAStarGraph::kImmediate)->Status, TPRStar::kIdle);
    // Start = goal: one cell.
    ASSERT_EQ(run.Graph->SearchNow(g.At(1, 1), g.At(1, 1), 1000, path), 1);
    EXPECT_EQ(AStarTestCells(path), (std::vector<std::pair<int, int>>{{1, 1}}));
    XalFree(path);
    // A goal the mover may not enter is still reached.
    ASSERT_EQ(run.Graph->SearchNow(g.At(0, 0), g.At(2, 0), 1000, path), 1);
    ASSERT_EQ(path->Count(), 3);
    EXPECT_EQ(path->Get(2), g.At(2, 0));
    XalFree(path);
    // A budget too small: still searching, no path.
    EXPECT_EQ(run.Graph->SearchNow(g.At(0, 0), g.At(1, 2), 1, path), 2);
    EXPECT_EQ(path, nullptr);
    // A flyer: start then goal at once, whatever lies between.
    run.Graph->Evaluator = FindPathCaseEvaluator("Aerien");
    ASSERT_EQ(run.Graph->SearchNow(g.At(0, 0), g.At(4, 0), 1000, path), 1);
    EXPECT_EQ(AStarTestCells(path), (std::vector<std::pair<int, int>>{{0, 0}, {4, 0}}));
    EXPECT_EQ(run.Graph->GetMaxCout(), 0);
    XalFree(path);
    ASSERT_EQ(run.Graph->SearchNow(g.At(3, 0), g.At(3, 0), 1000, path), 1);
    EXPECT_EQ(path->Count(), 1);
    XalFree(path);
}

TEST(AStar, SlicesKeepTheirBudgetAndTheImmediateSearchLeavesTheBackgroundAlone) {
    TPathCaseTestGrid g({"..........",
                         "..........",
                         ".........."},
                        false);
    TAStarTestRun run;
    TAStar* a = run.Graph;
    a->Evaluator = FindPathCaseEvaluator("Soldat");
    a->StartSearch(g.At(0, 0), g.At(9, 2));
    TPathControlerWayPath* path = nullptr;
    int32_t expansions = -1;
    EXPECT_EQ(a->RunSlice(3, expansions, path), 2);
    EXPECT_EQ(expansions, 3);
    EXPECT_EQ(a->Current()->Expansions, 3);
    EXPECT_EQ(path, nullptr);

    // An immediate search between two slices.
    TPathControlerWayPath* other = nullptr;
    ASSERT_EQ(a->SearchNow(g.At(9, 0), g.At(0, 2), 1000, other), 1);
    EXPECT_EQ(other->Count(), 12);
    XalFree(other);
    EXPECT_EQ(a->GetSelector(), TAStarGraph::kBackground);

    int answer = 2;
    int slices = 1;
    while (answer == 2 && slices < 100) {
        answer = a->RunSlice(3, expansions, path);
        ++slices;
    }
    ASSERT_EQ(answer, 1);
    EXPECT_LE(expansions, 3);
    EXPECT_EQ(path->Count(), 12);
    EXPECT_EQ(path->Get(0), g.At(0, 0));
    EXPECT_EQ(path->Get(11), g.At(9, 2));
    XalFree(path);
    a->ReleaseNodes();
    EXPECT_EQ(a->Current()->Status, TPRStar::kIdle);
    EXPECT_EQ(a->Current()->Open->Count(), 0);
    // Nothing of the search carries into the next one.
    a->StartSearch(g.At(9, 2), g.At(0, 0));
    answer = 2;
    for (slices = 0; answer == 2 && slices < 100; ++slices) answer = a->RunSlice(3, expansions, path);
    ASSERT_EQ(answer, 1);
    EXPECT_EQ(path->Count(), 12);
    EXPECT_EQ(path->Get(11), g.At(0, 0));
    XalFree(path);
    a->ReleaseNodes();
}

TEST(AStar, DestroyedCellsDuringTheSearch) {
    TPathCaseTestGrid g({".......",
                         ".......",
                         "......."},
                        false);
    TAStarTestRun run;
    TAStar* a = run.Graph;
    a->Evaluator = FindPathCaseEvaluator("Soldat");
    TPathControlerWayPath* path = nullptr;
    int32_t expansions = 0;

    // The goal goes between two slices: the next slice fails.
    a->StartSearch(g.At(0, 1), g.At(6, 1));
    EXPECT_EQ(a->RunSlice(2, expansions, path), 2);
    g.At(6, 1)->Kill();
    EXPECT_EQ(a->RunSlice(100, expansions, path), 0);
    EXPECT_EQ(expansions, 1);
    a->ReleaseNodes();

    // A cell on the chain goes after the search found it: the built path breaks, answer 0.
    a->StartSearch(g.At(0, 0), g.At(3, 0));
    int answer = 2;
    while (answer == 2) answer = a->RunSlice(1, expansions, path);
    ASSERT_EQ(answer, 1);
    XalFree(path);
    g.At(1, 0)->Kill();
    EXPECT_EQ(a->RunSlice(1, expansions, path), 0);
    EXPECT_EQ(path, nullptr);

    // A path already handed out is cut before a destroyed cell.
    ASSERT_EQ(a->SearchNow(g.At(0, 2), g.At(5, 2), 1000, path), 1);
    ASSERT_EQ(path->Count(), 6);
    g.At(3, 2)->Kill();
    EXPECT_EQ(path->Count(), 3);
    EXPECT_TRUE(path->IsValid());
    EXPECT_TRUE(path->IsCut());
    g.At(1, 2)->Kill();
    EXPECT_EQ(path->Count(), 1);
    EXPECT_FALSE(path->IsValid());
    XalFree(path);
}

// A cell that dies while open fails the search when its turn in the queue comes, also when its
// number has gone meanwhile to a new cell the search reached: the dead cell's queue entry must
// not be taken for the new cell's (numbers are reused oldest first, so the reuse is rare).
TEST(AStar, ACellDyingOpenFailsTheSearchWhetherOrNotItsNumberWasReused) {
    EnsurePathCaseTypes();
    TPathControlerCaseTopology* plaine = FindPathCaseTopology("Plaine");
    for (bool reuse : {false, true}) {
        SCOPED_TRACE(reuse ? "number reused" : "number not reused");
        // S at the origin; A towards the goal is a dead end, B behind S comes up after A.
        std::vector<TPathControlerCasePlancher*> cells;
        auto make = [&](float x, float y) {
            cells.push_back(TPathControlerCasePlancher::CreateAt(plaine, x, y, int32_t(x / 100), int32_t(y / 100), nullptr));
            return cells.back();
        };
        TPathControlerCasePlancher* s = make(0, 0);
        TPathControlerCasePlancher* a = make(100, 0);
        TPathControlerCasePlancher* b = make(-100, 0);
        TPathControlerCasePlancher* goal = make(1000, 0);
        s->AddVoisin(a);
        s->AddVoisin(b);
        a->AddVoisin(s);
        b->AddVoisin(goal);
        TAStarTestRun run;
        TAStar* astar = run.Graph;
        astar->Evaluator = FindPathCaseEvaluator("Soldat");
        astar->StartSearch(s, goal);
        TPathControlerWayPath* path = nullptr;
        int32_t expansions = 0;
        ASSERT_EQ(astar->RunSlice(1, expansions, path), 2);  // S expanded: A and B open
        const uint32_t number = b->GetDenseIndex();
        b->Kill();
        if (reuse) {
            // A new cell far off takes B's number and is reached from A, before B's entry
            // comes up (its own estimate puts it after B's).
            TPathControlerCasePlancher* n = nullptr;
            for (int k = 0; k < 100000 && (!n || n->GetDenseIndex() != number); ++k) n = make(100, 1000);
            ASSERT_EQ(n->GetDenseIndex(), number);
            a->AddVoisin(n);
            n->AddVoisin(goal);
        }
        int answer = 2;
        for (int slices = 0; answer == 2 && slices < 20; ++slices) answer = astar->RunSlice(1, expansions, path);
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(path, nullptr);
        XalFree(path);
        astar->ReleaseNodes();
        for (TPathControlerCasePlancher* c : cells)
            if (c->IsXalAlive() && !c->IsDying()) c->Kill();
        for (int i = 0; i < TXalGC_ForKillObject::kDefaultDelay + 2; ++i) XalGC_ForKillObjectInstance()->Step();
    }
}

TEST(AStar, ACellRetypedBetweenSlicesIsJudgedAgainByTheNextSlice) {
    // The goal lies past (2, 0), sea when the first slice meets it from (1, 0); plain ground
    // before the second slice comes to it from below.
    TPathCaseTestGrid g({"..#.",
                         "#..#"},
                        false);
    TAStarTestRun run;
    TAStar* a = run.Graph;
    a->Evaluator = FindPathCaseEvaluator("Soldat");
    a->StartSearch(g.At(0, 0), g.At(3, 0));
    TPathControlerWayPath* path = nullptr;
    int32_t expansions = 0;
    ASSERT_EQ(a->RunSlice(2, expansions, path), 2);
    TPathControlerCase::SetTopology(g.At(2, 0), FindPathCaseTopology("Plaine"));
    int answer = 2;
    for (int slices = 0; answer == 2 && slices < 20; ++slices) answer = a->RunSlice(1, expansions, path);
    ASSERT_EQ(answer, 1);
    EXPECT_EQ(AStarTestCells(path), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 0}, {3, 0}}));
    XalFree(path);
    a->ReleaseNodes();
}

// The graph's answers are the plain search's, cell for cell, on floor cells: open ground, sea,
// a maze whose routes wind, a goal walled in (every reachable cell is expanded before the
// failure), with and without diagonals; one graph for all, so that each search follows others.
TEST(AStar, AnswersAsThePlainSearch) {
    const std::vector<std::vector<std::string>> maps = {
        {"..........", "..........", "..........", "..........", ".........."},
        {"...#......", ".#.#.##.#.", ".#...#..#.", ".####.#.#.", "......#..."},
        {".#.......#.", ".#.#####.#.", ".#.#...#.#.", ".#.#.#.#.#.", "...#.#...#.", "####.#####.", "..........."},
        {"........", "..###...", "..#.#...", "..###...", "........"},
    };
    TAStarTestRun run;
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    int compared = 0, failed = 0;
    for (size_t m = 0; m < maps.size(); ++m)
        for (bool diagonals : {false, true}) {
            SCOPED_TRACE("map " + std::to_string(m) + (diagonals ? " with diagonals" : ""));
            TPathCaseTestGrid g(maps[m], diagonals);
            for (int a = 0; a < g.W * g.H; a += 2)
                for (int b = 1; b < g.W * g.H; b += 3) {
                    TPathControlerCasePlancher* from = g.Cells[size_t(a)];
                    TPathControlerCasePlancher* to = g.Cells[size_t(b)];
                    if (from->GetTopology() != FindPathCaseTopology("Plaine")) continue;
                    const std::vector<TPathControlerCase*> plain = AStarPlainSearch(from, to, soldat);
                    TPathControlerWayPath* path = nullptr;
                    const bool found = run.Graph->Search(from, to, 1 << 20, path, soldat, nullptr);
                    ASSERT_EQ(found, !plain.empty()) << a << " to " << b;
                    ++compared;
                    if (!found) {
                        ++failed;
                        continue;
                    }
                    std::vector<TPathControlerCase*> cells;
                    for (int i = 0; i < path->Count(); ++i) cells.push_back(path->Get(i));
                    EXPECT_EQ(cells, plain) << a << " to " << b;
                    XalFree(path);
                }
        }
    // The walled goal (3, 2) is reached by no route.
    EXPECT_GT(compared, 200);
    EXPECT_GT(failed, 5);
}
