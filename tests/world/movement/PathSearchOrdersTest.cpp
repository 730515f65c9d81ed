#include <gtest/gtest.h>

#include "foundation/math/NewD3DVectorList.h"
#include "tests/world/movement/DuelArenaFixture.h"
#include "world/movement/PathSearchOrders.h"
#include "world/path/PathControlerWayPath.h"

namespace {
class PathSearchOrdersTest : public DuelArenaFixture {
protected:
    // World cells from case (i0, j) to (i1, j), then up to (i1, j1): one corner.
    static TPathControlerWayPathKardun* LPath(int i0, int i1, int j, int j1) {
        auto* p = XalNew<TPathControlerWayPathKardun>();
        for (int i = i0; i <= i1; ++i) p->Add(Ground()->GetCase(i, j));
        for (int k = j + 1; k <= j1; ++k) p->Add(Ground()->GetCase(i1, k));
        return p;
    }
};

// A big unit rounds its corners.
class TBigWalker : public TDuelWalker {
    XAL_CLASS(TBigWalker, TDuelWalker)
public:
    int32_t GetEncombrementEnFormation() override { return 2; }
};
}  // namespace

XAL_IMPLEMENT_CLASS(TBigWalker)

TEST_F(PathSearchOrdersTest, CleaningTurnsCellsIntoPointsAndRoundsCornersForBigUnitsOnly) {
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    TDuelWalker* small = NewWalker(CaseCentre(9, 4));
    auto* big = TunitBalise::CreateInCamp<TBigWalker>(CaseCentre(9, 4), nullptr);
    struct TCase {
        TunitBalise* Unit;
        int Points;
    };
    // Three cells turning at the middle one: a small unit keeps three points, a big one gets the
    // two ends and the corner's 15.
    for (const TCase c : {TCase{small, 3}, TCase{big, 2 + 15}}) {
        TPathControlerWayPathKardun* p = LPath(9, 10, 4, 5);
        ASSERT_EQ(p->Count(), 3);
        TPathControlerWayPathCleaner::Clean(soldat, c.Unit, p);
        EXPECT_EQ(p->Count(), c.Points);
        for (int i = 0; i < p->Count(); ++i) EXPECT_STREQ(TPathControlerWayPathKardun::KindText(p->Get(i)), "S ") << i;
        // The curve starts half a segment before the corner and ends half a segment after it.
        if (c.Points > 3) {
            TD3DVector first, last;
            p->Get(1)->GetCentre(first);
            p->Get(15)->GetCentre(last);
            EXPECT_NEAR(first.x, 10 * 680 + 340 - 340, 0.5f);
            EXPECT_NEAR(last.y, 4 * 680 + 340 + 340, 0.5f);
        }
        XalFree(p);
    }
}

TEST_F(PathSearchOrdersTest, PolylineHasElevenPointsPerSegment) {
    TPathControlerWayPathKardun* p = LPath(9, 11, 4, 4);
    EXPECT_STREQ(TPathControlerWayPathKardun::KindText(p->Get(0)), "GW ");
    TNewD3DVectorList* l = p->GetPolyline();
    ASSERT_EQ(l->GetCount(), 22);
    TD3DVector v;
    l->GetItem(1, v);
    EXPECT_FLOAT_EQ(v.x, 9 * 680 + 340 + 68);
    EXPECT_FLOAT_EQ(v.z, 0);
    XalFree(l);
    p->Delete(2);
    l = p->GetPolyline();
    EXPECT_EQ(l->GetCount(), 11);
    XalFree(l);
    p->Delete(1);
    l = p->GetPolyline();
    EXPECT_EQ(l->GetCount(), 0);
    XalFree(l);
    XalFree(p);
}

// Stopping the handler's brain while the ticket waits: the ticket leaves the queue and no path
// is ever sent.
TEST_F(PathSearchOrdersTest, ClearingTheSearchCancelsTheWaitingTicket) {
    TDuelWalker* u = NewWalker(CaseCentre(8, 5));
    auto* h = XalNew<TWayPathHandler>(u);
    h->GoTo(CaseCentre(12, 6), nullptr);
    ASSERT_TRUE(h->IsSearching());
    EXPECT_EQ(TPathControler::Global()->WaitingCount(), 1);
    h->ResetGoal();
    h->GoTo(CaseCentre(8, 5), nullptr);  // its own place: arrives, and the old search is dropped
    h->Reset();
    EXPECT_FALSE(h->IsSearching());
    EXPECT_EQ(TPathControler::Global()->WaitingCount(), 0);
    for (int i = 0; i < 20; ++i) Turn();
    EXPECT_EQ(h->GetFollower()->GetPath(), nullptr);
    XalFree(h);
}
