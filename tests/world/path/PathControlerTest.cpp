#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/WorldContext.h"
#include "world/path/AStar.h"
#include "world/path/PathCaseTestGrid.h"
#include "world/path/PathControler.h"
#include "world/path/PathControlerWayPath.h"
#include "world/path/PathCaseTypes.h"

namespace {
// 40 × 40 plain cells; the top-right corner cell is walled in by sea, so a search for it
// expands the whole map.
std::vector<std::string> PathControlerTestRows() {
    std::vector<std::string> rows(40, std::string(40, '.'));
    rows[38][38] = rows[38][39] = rows[39][38] = '#';
    return rows;
}

struct TPathControlerTestWorld {
    TPathCaseTestGrid Grid{PathControlerTestRows(), true};
    TPathCaseTestFloor* Floor = Grid.Floor;
    TPathControlerKardun* Controler = XalNew<TPathControlerKardun>();
    TAsynchroneWorkPlugIn* PlugIn = XalNew<TAsynchroneWorkPlugIn>(0);
    std::vector<std::string> Ended;  // "name:done/failed/toolong:cells"

    ~TPathControlerTestWorld() {
        XalFree(PlugIn);
        XalFree(Controler);
    }
    TPathControlerTicket* Request(const std::string& name, TD3DVector from, TD3DVector to, const char* evaluator = "Soldat",
                                  TKillableXalObject* unit = nullptr, TAsynchroneWorkPlugIn* plugIn = nullptr) {
        TPathControlerTicket* t = Controler->RequestPath(plugIn ? plugIn : PlugIn, from, Floor, to, Floor,
                                                         FindPathCaseEvaluator(evaluator), unit);
        t->OnCompleted = [this, name](TWorkerAsynchroneTicket* w) {
            auto* p = static_cast<TPathControlerTicket*>(w);
            Ended.push_back(name + ":" + (p->Done ? "done" : "") + (p->Failed ? "/failed" : "") +
                            (p->TooLong ? "/toolong" : "") + ":" + std::to_string(p->Path ? p->Path->Count() : 0));
        };
        return t;
    }
    // The walled-in corner: a search for it runs until the map is exhausted.
    static constexpr TD3DVector kNowhere{3950, 3950, 0};
};
}  // namespace

TEST(PathControler, BudgetGrowsWithTheWaitingTickets) {
    TPathControlerTestWorld w;
    EXPECT_EQ(TPathControler::Global(), w.Controler);
    w.Controler->DoWork();
    EXPECT_EQ(w.Controler->GetBudget(), 500);
    for (int i = 0; i < 11; ++i) w.Request("t" + std::to_string(i), {50, 50, 0}, TPathControlerTestWorld::kNowhere)->Submit(false);
    w.Controler->DoWork();  // the first ticket takes the whole budget; ten wait
    EXPECT_EQ(w.Controler->WaitingCount(), 10);
    EXPECT_EQ(w.Controler->GetBudget(), 700);
    EXPECT_TRUE(w.Ended.empty());
}

TEST(PathControler, VisibleUnitsFirstAndWhatEachTicketBecomes) {
    TPathControlerTestWorld w;
    w.Request("plain", {50, 50, 0}, {450, 50, 0})->Submit(false);
    w.Request("urgent", {50, 50, 0}, {50, 350, 0})->Submit(true);
    w.Request("flyer", {50, 50, 0}, TPathControlerTestWorld::kNowhere, "Aerien")->Submit(false);
    w.Request("same cell", {20, 20, 0}, {80, 70, 0})->Submit(false);
    TPathControlerTicket* limited = w.Request("limited", {50, 50, 0}, TPathControlerTestWorld::kNowhere);
    limited->Limit = 600;
    limited->Submit(false);
    const uint64_t before = WorldContext().Path.SearchDurations.Count;
    for (int turn = 0; turn < 10; ++turn) w.Controler->DoWork();
    // The urgent ticket went first; the flyer crossed the sea at once; the limited search
    // passed its limit on its second slice.
    // Found paths end on point cells at their exact start and goal.
    EXPECT_EQ(w.Ended, (std::vector<std::string>{"urgent:done:6", "plain:done:7", "flyer:done:4", "same cell:done:2",
                                                 "limited:done/failed/toolong:0"}));
    EXPECT_EQ(WorldContext().Path.SearchDurations.Count, before + 4);
    EXPECT_EQ(w.PlugIn->TicketCount(), 0);
    EXPECT_TRUE(w.Controler->IsIdle());
}

TEST(PathControler, DeadUnitsAndFloorsEndTheirTicketsAsFailed) {
    TPathControlerTestWorld w;
    auto* unit = XalNew<TKillableXalObject>();
    w.Request("unit", {50, 50, 0}, TPathControlerTestWorld::kNowhere, "Soldat", unit)->Submit(false);
    w.Controler->DoWork();
    EXPECT_TRUE(w.Ended.empty());
    unit->Kill();
    w.Controler->DoWork();
    EXPECT_EQ(w.Ended, (std::vector<std::string>{"unit:done/failed:0"}));

    w.Request("floor", {50, 50, 0}, {450, 50, 0})->Submit(false);
    w.Floor->Kill();
    w.Controler->DoWork();
    EXPECT_EQ(w.Ended.back(), "floor:done/failed:0");
}

TEST(PathControler, CancelledTicketsLeaveTheWorkerIdleWithoutEvents) {
    TPathControlerTestWorld w;
    auto* other = XalNew<TAsynchroneWorkPlugIn>(0);
    w.Request("cancelled", {50, 50, 0}, TPathControlerTestWorld::kNowhere, "Soldat", nullptr, other)->Submit(false);
    w.Request("waiting", {50, 50, 0}, TPathControlerTestWorld::kNowhere, "Soldat", nullptr, other)->Submit(false);
    w.Request("next", {50, 50, 0}, {250, 50, 0})->Submit(false);
    w.Controler->DoWork();
    EXPECT_FALSE(w.Controler->IsIdle());
    XalFree(other);  // cancels its current and its waiting ticket
    EXPECT_TRUE(w.Controler->IsIdle());
    EXPECT_EQ(w.Controler->WaitingCount(), 1);
    ASSERT_EQ(w.Controler->GetGraph()->GetState(TAStarGraph::kBackground)->Status, TPRStar::kIdle);
    w.Controler->DoWork();
    EXPECT_EQ(w.Ended, (std::vector<std::string>{"next:done:5"}));
}

TEST(PathControler, ImmediateSearchBetweenTwoSlicesOfATicket) {
    TPathControlerTestWorld w;
    w.Request("long", {50, 50, 0}, TPathControlerTestWorld::kNowhere)->Submit(false);
    w.Controler->DoWork();
    TPathControlerWayPath* path = nullptr;
    EXPECT_EQ(w.Controler->SearchNow(w.Grid.At(0, 0), w.Grid.At(5, 5), 1000, path, FindPathCaseEvaluator("Soldat"),
                                     nullptr),
              1);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->Count(), 6);
    XalFree(path);
    for (int turn = 0; turn < 10 && w.Ended.empty(); ++turn) w.Controler->DoWork();
    EXPECT_EQ(w.Ended, (std::vector<std::string>{"long:done/failed:0"}));
}

// The ends of a found path: point cells at the exact points, and a second one beside a lift.
TEST(PathControler, FixPathEndsPutsPointCellsAtTheEnds) {
    TPathCaseTestGrid g({"....."}, false);
    auto* path = XalNew<TPathControlerWayPathKardun>();
    path->Add(g.At(2, 0));
    FixPathEnds(path, {210, 20, 0}, g.Floor, {260, 70, 0}, g.Floor);
    ASSERT_EQ(path->Count(), 2);  // one cell: two point cells
    EXPECT_FLOAT_EQ(path->Get(0)->GetCentreX(), 210);
    EXPECT_FLOAT_EQ(path->Get(1)->GetCentreY(), 70);
    EXPECT_EQ(path->Get(1)->GetCaseX(), 2);
    EXPECT_TRUE(path->IsOwned(path->Get(0)));
    XalFree(path);

    // Start cell, a lift, goal cell: the goal end gets a second point cell one unit aside,
    // the other way at the floor's edge.
    auto* lift = TPathControlerCaseAscenseur::CreateForAscenseur(FindPathCaseTopology("AscenseurDirect"), {300, 50, 0},
                                                                 {300, 50, 500}, nullptr);
    path = XalNew<TPathControlerWayPathKardun>();
    path->Add(g.At(0, 0));
    path->Add(lift);
    path->Add(g.At(4, 0));
    FixPathEnds(path, {10, 10, 0}, g.Floor, {499.5f, 10, 0}, g.Floor);
    ASSERT_EQ(path->Count(), 6);
    EXPECT_FLOAT_EQ(path->Get(0)->GetCentreX(), 10);
    EXPECT_EQ(path->Get(1), g.At(0, 0));
    EXPECT_EQ(path->Get(3), g.At(4, 0));
    EXPECT_FLOAT_EQ(path->Get(4)->GetCentreX(), 499.5f);
    EXPECT_FLOAT_EQ(path->Get(5)->GetCentreX(), 498.5f);
    XalFree(path);
    lift->Kill();
}
