#include <gtest/gtest.h>

#include "foundation/containers/NewList.h"
#include "tests/world/movement/DuelArenaFixture.h"
#include "world/quadtree/QuadTree.h"
#include "world/units/Camp.h"

namespace {
const int kSoldier = 0;  // an AI category, compared by identity

class EnnemyScannerTest : public DuelArenaFixture {
protected:
    void SetUp() override {
        DuelArenaFixture::SetUp();
        TCamp::InitCamps();
        FRed = TCamp::CreateNamed("Rouge", 1);
        FBlue = TCamp::CreateNamed("Bleu", 2);
        FRed->CreateQuadTrees(10, 10, 10, 10, 10);
        FBlue->CreateQuadTrees(10, 10, 10, 10, 10);
        FSoldiers = XalNew<TNewList>();
        static_cast<TSuperNewList*>(FSoldiers)->Add(const_cast<int*>(&kSoldier));
    }
    void TearDown() override {
        DuelArenaFixture::TearDown();
        XalFree(FSoldiers);
    }
    TDuelWalker* Fighter(int i, int j, TCamp* camp) {
        TDuelWalker* u = NewWalker(CaseCentre(i, j));
        u->SetCamp(camp);
        u->Category = &kSoldier;
        u->Scanner.Preferentielle.List = FSoldiers;
        u->Facade = XalNew<TFacadeEnnemyScanner>(u);
        return u;
    }
    // What the AI decider does each step: a scanner for the unit, a scan, released.
    void ScanFor(TDuelWalker* u) {
        TD3DVector p;
        u->GetPosition(p);
        u->Facade->ForceRescan();
        auto* s = XalNew<TEnnemyScannerReliefEtoile>(u->GetCamp(), u->Facade, u->Scanner, false, p.z, p);
        s->ScanEnnemies();
        FLastVision = s->GetVisionRadius();
        XalFree(s);
    }
    TCamp* FRed = nullptr;
    TCamp* FBlue = nullptr;
    // The category list the fighters prefer (a descriptor's, in the game).
    TNewList* FSoldiers = nullptr;
    int FLastVision = 0;
};
}  // namespace

TEST_F(EnnemyScannerTest, EnemiesInSightAreFiledByCategoryAndReach) {
    TDuelWalker* scout = Fighter(9, 5, FRed);
    TDuelWalker* open = Fighter(11, 5, FBlue);
    TDuelWalker* friendUnit = Fighter(10, 5, FRed);
    TDuelWalker* far = Fighter(13, 5, FBlue);  // seen (vision 8) but beyond the reaction radius 3
    scout->Scanner.DistanceDeVisionReaction = 3;
    ScanFor(scout);
    TFacadeEnnemyScanner* f = scout->Facade;
    EXPECT_TRUE(f->Holds(TFacadeEnnemyScanner::PreferentielleAPortee, open));
    EXPECT_FALSE(f->Holds(TFacadeEnnemyScanner::PreferentielleAPortee, friendUnit));
    EXPECT_FALSE(f->Holds(TFacadeEnnemyScanner::PreferentielleAPortee, far));
    EXPECT_TRUE(f->HasEnnemies());
    EXPECT_EQ(f->GetNearestDistance(), 3);  // 2 cases away: 1360 / 680 + 1
    // Both enemies mark the camp's enemy quadtree where they stand.
    EXPECT_TRUE(FRed->GetEnnemyQuadTree()->IsMarkedSince(13, 5, CFFlags()->FGameTime - 1));
    EXPECT_TRUE(FRed->GetEnnemyZoneQuadTree()->IsMarkedSince(11, 5, CFFlags()->FGameTime - 1));
}

// A wall between the scout and an enemy hides it; seen there within 10 s, it stays a target for
// indirect fire only.
TEST_F(EnnemyScannerTest, AnEnemyBehindAWallIsHiddenUnlessSeenThereLately) {
    TDuelWalker* scout = Fighter(9, 5, FRed);
    TDuelWalker* hidden = Fighter(12, 5, FBlue);
    TDuelWalker* wall = NewWalker(CaseCentre(11, 5));
    TPathControlerCase* cell = Ground()->GetCaseAt(CaseCentre(11, 5));
    auto* mark = new TPathControlerCaseModificator(100, 0, 3000, false, nullptr, wall);
    TPathControlerCase::AddModificator(cell, mark);
    ScanFor(scout);
    EXPECT_FALSE(scout->Facade->HasEnnemies());
    EXPECT_FALSE(FRed->GetEnnemyQuadTree()->IsMarkedSince(12, 5, CFFlags()->FGameTime - 20));

    FRed->GetEnnemyQuadTree()->Mark(12, 5);
    CFFlags()->FGameTime += 1;
    ScanFor(scout);
    EXPECT_TRUE(scout->Facade->Holds(TFacadeEnnemyScanner::PreferentielleAPortee, hidden));
    scout->Scanner.TirDirect = true;
    ScanFor(scout);
    EXPECT_TRUE(scout->Facade->Holds(TFacadeEnnemyScanner::PreferentielleVue, hidden));
    EXPECT_FALSE(scout->Facade->Holds(TFacadeEnnemyScanner::PreferentielleAPortee, hidden));
    TPathControlerCase::RemoveModificator(cell, mark);
    delete mark;
}

TEST_F(EnnemyScannerTest, AnAlarmNearbyWidensTheRadiiForTenSeconds) {
    TDuelWalker* scout = Fighter(9, 5, FRed);
    ScanFor(scout);
    EXPECT_EQ(FLastVision, 8);
    FRed->GetAlarmQuadTree()->Mark(10, 5);
    CFFlags()->FGameTime += 9;
    ScanFor(scout);
    EXPECT_EQ(FLastVision, 12);
    CFFlags()->FGameTime += 2;
    ScanFor(scout);
    EXPECT_EQ(FLastVision, 8);
}

// The local camp's vision pass marks the cases it sees and stops behind a wall.
TEST_F(EnnemyScannerTest, TheVisionPassMarksSeenCasesAndStopsBehindAWall) {
    WorldContext().LocalCamp = FRed;
    TDuelWalker* scout = Fighter(9, 5, FRed);
    TDuelWalker* wall = NewWalker(CaseCentre(10, 5));
    TPathControlerCase* cell = Ground()->GetCaseAt(CaseCentre(10, 5));
    auto* mark = new TPathControlerCaseModificator(100, 0, 5000, false, nullptr, wall);
    TPathControlerCase::AddModificator(cell, mark);
    TD3DVector p;
    scout->GetPosition(p);
    auto* s = XalNew<TEnnemyScannerReliefEtoile>(FRed, scout->Facade, scout->Scanner, false, p.z, p);
    s->UpdateVision();
    XalFree(s);
    const double since = CFFlags()->FGameTime - 1;
    TQuadTreeHead* v = FRed->GetVisionQuadTree();
    EXPECT_TRUE(v->IsMarkedSince(9, 5, since));
    EXPECT_TRUE(v->IsMarkedSince(10, 5, since));   // the wall itself is seen
    EXPECT_TRUE(v->IsMarkedSince(9, 9, since));    // open ground four cases north
    EXPECT_FALSE(v->IsMarkedSince(13, 5, since));  // behind the wall
    EXPECT_FALSE(v->IsMarkedSince(9, 14, since));  // beyond the vision radius
    TPathControlerCase::RemoveModificator(cell, mark);
    delete mark;
    WorldContext().LocalCamp = nullptr;
}
