#include <gtest/gtest.h>

#include "foundation/math/NewD3DVectorList.h"
#include "tests/world/movement/DuelArenaFixture.h"
#include "world/entries/EntreeDescriptor.h"
#include "world/floors/Ascenseur.h"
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
// A lift end that answers a fixed point and remembers what it was asked with.
class TFixedEntree : public TEntreeDescriptor {
    XAL_CLASS(TFixedEntree, TEntreeDescriptor)
public:
    void GetCrossingPoint(const TD3DVector& from, const TD3DVector& to, const TD3DVector& reference,
                          TunitBalise* building, TD3DVector& out) override {
        From = from, To = to, Reference = reference, Building = building;
        out = Point;
    }
    TD3DVector Point{}, From{}, To{}, Reference{};
    TunitBalise* Building = nullptr;
};

class TBuildingPassage : public TSuperXalObject, public IIAscenseurPassage {
    XAL_CLASS(TBuildingPassage, TSuperXalObject)
public:
    void LaunchMontee(TAscenseur*, TunitBalise*) override {}
    void LaunchDescente(TAscenseur*, TunitBalise*) override {}
    TunitBalise* GetPassageBuilding() override { return Building; }
    TunitBalise* Building = nullptr;
};

class TPlatform : public TPlancher {
    XAL_CLASS(TPlatform, TPlancher)
};
}  // namespace

XAL_IMPLEMENT_CLASS(TBigWalker)
XAL_IMPLEMENT_CLASS(TFixedEntree)
XAL_IMPLEMENT_CLASS(TBuildingPassage)
XAL_IMPLEMENT_CLASS(TPlatform)

// Through a lift, the lift's entry and exit descriptors place the points before and after its
// cell, asked with the cells two before and two after and the lift cell's centre; the cell's own
// ends are not used. Going down, the exit comes first.
TEST_F(PathSearchOrdersTest, ALiftsEntryAndExitDescriptorsPlaceItsEndsInThePath) {
    auto* platform = XalNew<TPlatform>();
    TDuelWalker* walker = NewWalker(CaseCentre(9, 4));
    TDuelWalker* building = NewWalker(CaseCentre(12, 4));
    TAscenseur* lift = TAscenseur::CreateAscenseur(CaseCentre(11, 4), nullptr, kVecX, Ground(), platform);
    auto* entree = XalNew<TFixedEntree>();
    auto* sortie = XalNew<TFixedEntree>();
    entree->Point = {7400, 3000, 55};
    sortie->Point = {7900, 3000, 300};
    lift->Entree = entree;
    lift->Sortie = sortie;
    auto* passage = XalNew<TBuildingPassage>();
    passage->Building = building;
    lift->SetPassage(passage);
    const TD3DVector endA{7480, 3060, 0}, endB{7820, 3060, 300};
    auto* cell = TPathControlerCaseAscenseur::CreateForAscenseur(FindPathCaseTopology("AscenseurEchelle"), endA, endB, lift);
    cell->SetEndFloors(Ground(), platform);
    for (const bool up : {true, false}) {
        SCOPED_TRACE(up ? "up" : "down");
        TPlancher* first = up ? static_cast<TPlancher*>(Ground()) : platform;
        TPlancher* last = up ? static_cast<TPlancher*>(platform) : Ground();
        auto* p = XalNew<TPathControlerWayPathKardun>();
        p->AddPointLast({6800, 3000, 0}, first);
        p->AddPointLast({7100, 3000, 0}, first);
        p->Add(cell);
        p->AddPointLast({8200, 3000, 0}, last);
        p->AddPointLast({8500, 3000, 0}, last);
        TPathControlerWayPathCleaner::Clean(nullptr, walker, p);
        int at = -1;
        for (int i = 0; i < p->Count(); ++i)
            if (p->Get(i) == cell) at = i;
        ASSERT_GT(at, 0);
        ASSERT_LT(at + 1, p->Count());
        TD3DVector before, after;
        p->Get(at - 1)->GetCentre(before);
        p->Get(at + 1)->GetCentre(after);
        const TD3DVector& in = up ? entree->Point : sortie->Point;
        const TD3DVector& out = up ? sortie->Point : entree->Point;
        EXPECT_EQ(before.x, in.x);
        EXPECT_EQ(after.x, out.x);
        EXPECT_EQ(p->Get(at - 1)->GetPlancher(), first);
        EXPECT_EQ(p->Get(at + 1)->GetPlancher(), last);
        for (TFixedEntree* e : {entree, sortie}) {
            EXPECT_EQ(e->Building, building);
            EXPECT_EQ(e->From.x, 6800);
            EXPECT_EQ(e->To.x, 8500);
            EXPECT_EQ(e->Reference.x, (endA.x + endB.x) / 2);
        }
        p->Delete(at);  // the cell is the test's
        XalFree(p);
    }
    cell->Kill();
    lift->Kill();
    XalFree(entree);
    XalFree(sortie);
    walker->Kill();
    building->Kill();
    platform->Kill();
}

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
