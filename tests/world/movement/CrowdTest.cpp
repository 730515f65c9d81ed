// Many walkers sent to one point: each ends on a cell of its own.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/Random.h"
#include "tests/world/movement/DuelArenaFixture.h"
#include "world/occupation/ServiceGridOccupationPlancher.h"
#include "world/path/PathCaseOccupant.h"

namespace {
// A walker whose mark on the ground weighs what its handler says, as a soldier's does.
class TCrowdWalker : public TDuelWalker, public virtual IIPathCaseOccupant {
    XAL_CLASS(TCrowdWalker, TDuelWalker)
public:
    bool IsPathMover(float& factor) override {
        factor = Handler ? Handler->GetOccupationFactor() : 1;
        return true;
    }
    const void* GetPathCamp() override { return nullptr; }
    TWayPathHandler* Handler = nullptr;  // not owned
};

class CrowdTest : public DuelArenaFixture {
protected:
    void TearDown() override {
        DropWalkers();
        DuelArenaFixture::TearDown();
    }
    void DropWalkers() {
        for (TCrowdWalker* u : FWalkers) {
            u->Handler = nullptr;
            u->Kill();
        }
        FWalkers.clear();
        for (TWayPathHandler* h : FHandlers) XalFree(h);
        FHandlers.clear();
        Collect();
    }
    TCrowdWalker* NewCrowdWalker(const TD3DVector& at) {
        auto* u = TunitBalise::CreateInCamp<TCrowdWalker>(at, nullptr);
        u->WalkerSubmit(Ground()->ClampInside({at.x, at.y, Ground()->GetAltitude(at)}), kVecX, Ground());
        TServiceGridOccupationPlancher::CreateWithOccupation(u->GetMobilePosition(), 10, 0, 0, false);
        u->Handler = XalNew<TWayPathHandler>(u);
        FHandlers.push_back(u->Handler);
        FWalkers.push_back(u);
        return u;
    }
    bool AllSettled() const {
        for (TWayPathHandler* h : FHandlers)
            if (h->IsSearching() || h->IsWaitTimerRunning() || h->GetCollisionDetector() || h->IsBlocked())
                return false;
        return true;
    }
    std::vector<TWayPathHandler*> FHandlers;
    std::vector<TCrowdWalker*> FWalkers;
};
}  // namespace

XAL_IMPLEMENT_CLASS(TCrowdWalker)

// Fifty walkers from the meadows around one point are all sent to it. Those arriving late find
// the cells near it taken and are sent to the nearest free place; once everyone rests, no path
// cell holds two of them.
TEST_F(CrowdTest, FiftyWalkersSentToOnePointEndOnCellsOfTheirOwn) {
    const TD3DVector goal = CaseCentre(4, 5);
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        XalRandomize(seed);
        std::vector<TCrowdWalker*> walkers;
        for (int tries = 0; walkers.size() < 50 && tries < 10000; ++tries) {
            const TD3DVector at{goal.x + float(XalRandom(4000)) - 2000, goal.y + float(XalRandom(4000)) - 2000, 0};
            if (!Ground()->IsPointInside(at) || VecDistanceXY(at, goal) < 700) continue;
            TPathControlerCase* c = Ground()->GetCaseAt(at);
            if (!c || !FindPathCaseEvaluator("Soldat")->IsCasePassable(c, nullptr)) continue;
            walkers.push_back(NewCrowdWalker(at));
        }
        ASSERT_EQ(walkers.size(), 50u);
        for (TCrowdWalker* u : walkers) u->Handler->GoTo(goal, nullptr);
        int turns = 0;
        for (; turns < 6000 && !AllSettled(); ++turns) {
            Turn();
            // The move decision asks again after a blocking, as long as the unit has a goal.
            for (TCrowdWalker* u : walkers)
                if (u->Handler->IsBlocked()) u->Handler->GoTo(goal, nullptr);
        }
        EXPECT_LT(turns, 6000);
        std::map<TPathControlerCase*, int> perCell;
        for (TCrowdWalker* u : walkers) {
            TD3DVector p;
            u->GetPosition(p);
            ++perCell[Ground()->GetCaseAt(p)];
        }
        int stacked = 0;
        for (const auto& [cell, n] : perCell)
            if (n > 1) stacked += n - 1;
        EXPECT_EQ(stacked, 0);
        for (TCrowdWalker* u : walkers) EXPECT_TRUE(Walkable(u));
        DropWalkers();
    }
}
