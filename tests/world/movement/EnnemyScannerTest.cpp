#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

namespace {
// The line of sight as a plain walk: every quarter-case step from the eye, each case once, its
// ground and occupants, the elevation of each against the target's.
bool StepByStepLineOfSight(const TD3DVector& eye, float eyeZ, TDuelWalker* unit) {
    TGameWorld* w = CurrentGameWorld();
    TPlancherGameWorld* ground = w->GetPlancher();
    const float size = w->GetSizeCase();
    TD3DVector target;
    unit->GetPosition(target);
    const float d = VecDistanceXY(eye, target);
    if (d <= 0) return true;
    const float targetElevation = std::atan2(target.z + unit->Scanner.AltitudeDeVision - eyeZ, d);
    float highest = -10;
    TPathControlerCase* last = nullptr;
    for (float s = 0; s <= d; s += size / 4) {
        TD3DVector p;
        VecLerp(eye, target, p, s / d);
        TPathControlerCase* c = ground->GetCaseChecked(w->CaseIndexOf(p.x), w->CaseIndexOf(p.y));
        if (!c || c == last) continue;
        last = c;
        const TD3DVector centre{c->GetCentreX(), c->GetCentreY(), 0};
        const float dist = VecDistanceXY(eye, centre);
        float h = ground->GetAltitudeOnFloor(centre.x, centre.y);
        if (TPathControlerCaseOccupation* o = c->GetOccupation())
            h += dist <= size ? o->GetVisionBlockHeightNear(unit) : o->GetVisionBlockHeight(unit);
        highest = std::max(highest, std::atan2(h - eyeZ, std::max(dist, 1.0f)));
        if (highest > targetElevation) return false;
    }
    return true;
}
}  // namespace

// The scanner skips the steps that stay in one case and the cases that cannot pass the target;
// its answers must stay the plain walk's: over the duel arena's relief, with two walls, eyes low
// and high, targets of three heights, every pair of a grid of places (many along a row or a
// column, where the steps run along the sides of the cases).
TEST_F(EnnemyScannerTest, TheLineOfSightAnswersAsTheStepByStepWalk) {
    TDuelWalker* wallA = NewWalker(CaseCentre(7, 7));
    TDuelWalker* wallB = NewWalker(CaseCentre(4, 11));
    TPathControlerCase* cellA = Ground()->GetCaseAt(CaseCentre(7, 7));
    TPathControlerCase* cellB = Ground()->GetCaseAt(CaseCentre(4, 11));
    auto* markA = new TPathControlerCaseModificator(100, 0, 400, false, nullptr, wallA);
    auto* markB = new TPathControlerCaseModificator(100, 0, 150, true, nullptr, wallB);
    TPathControlerCase::AddModificator(cellA, markA);
    TPathControlerCase::AddModificator(cellB, markB);
    std::vector<TDuelWalker*> targets;
    for (int i = 0; i < 16; i += 3)
        for (int j = 0; j < 16; j += 3) {
            TDuelWalker* t = NewWalker({i * 680.0f + 20.0f * float(j % 5), j * 680.0f + 340, 0});
            t->Scanner.AltitudeDeVision = float((i + j) % 3) * 150;
            targets.push_back(t);
        }
    int seen = 0, hidden = 0, wrong = 0;
    for (float eyeAltitude : {10.0f, 170.0f, 900.0f})
        for (int i = 1; i < 16; i += 2)
            for (int j = 0; j < 16; j += 5) {
                TD3DVector eye{i * 680.0f + 340, j * 680.0f + 100, 0};
                eye.z = Ground()->GetAltitude(eye);
                TScannerParams params;
                params.AltitudeDeVision = eyeAltitude;
                auto* s = XalNew<TEnnemyScannerReliefEtoile>(FRed, nullptr, params, false, eye.z, eye);
                for (TDuelWalker* t : targets) {
                    const bool mine = s->IsInLineOfSight(t, s->GetEyeZ());
                    const bool plain = StepByStepLineOfSight(eye, s->GetEyeZ(), t);
                    wrong += mine != plain;
                    (plain ? seen : hidden)++;
                }
                XalFree(s);
            }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(seen, 200);
    EXPECT_GT(hidden, 200);
    TPathControlerCase::RemoveModificator(cellA, markA);
    TPathControlerCase::RemoveModificator(cellB, markB);
    delete markA;
    delete markB;
}

namespace {
// A list whose removal hook asks a facade what it holds, while a member is being killed.
class TListAskingTheFacade : public TFormationList {
    XAL_CLASS(TListAskingTheFacade, TFormationList)
public:
    void OnRemove(TKillableXalObject* member) override {
        auto* u = static_cast<TunitBalise*>(member);
        Asked += Facade->Holds(TFacadeEnnemyScanner::MoyenneAPortee, u) !=
                 Facade->GetList(TFacadeEnnemyScanner::MoyenneAPortee)->Contains(u);
        ++Calls;
    }
    TFacadeEnnemyScanner* Facade = nullptr;
    int Asked = 0, Calls = 0;
};
}  // namespace
XAL_IMPLEMENT_CLASS(TListAskingTheFacade)

// "Does that enemy hold me in reach" no longer walks the member's memberships: its answer must
// stay the lists' own through adds (twice too), removals, clears through the plain list, a
// member killed (asked again from another list's hook while it leaves them all) and the facade's
// own clearing.
TEST_F(EnnemyScannerTest, AFacadesListsAnswerWhoTheyHoldAsTheirMembershipsDo) {
    TDuelWalker* owner = Fighter(2, 2, FRed);
    std::vector<TDuelWalker*> units;
    for (int k = 0; k < 5; ++k) units.push_back(Fighter(3 + k, 3, FBlue));
    TFacadeEnnemyScanner* f = owner->Facade;
    TFormationList* reach = f->GetList(TFacadeEnnemyScanner::MoyenneAPortee);
    TFormationList* seenList = f->GetList(TFacadeEnnemyScanner::MoyenneVue);
    auto* asking = XalNew<TListAskingTheFacade>();
    asking->Facade = f;
    int differences = 0;
    auto same = [&](const char* step) {
        for (TDuelWalker* u : units) {
            if (u->IsDying() || u->IsXalDead()) continue;
            for (auto which : {TFacadeEnnemyScanner::MoyenneAPortee, TFacadeEnnemyScanner::MoyenneVue}) {
                const bool listed = f->GetList(which)->Contains(u);
                if (f->Holds(which, u) != listed) {
                    ++differences;
                    ADD_FAILURE() << step;
                }
            }
            EXPECT_EQ(f->HoldsInReach(u), reach->Contains(u)) << step;
        }
    };
    same("empty");
    reach->Add(units[0]);
    reach->Add(units[1]);
    reach->Add(units[1]);
    seenList->Add(units[2]);
    same("added, one twice");
    reach->Remove(units[1]);
    same("one of the two removed");
    reach->Remove(units[1]);
    reach->Remove(units[3]);  // never there
    same("removed");
    reach->Clear();
    same("cleared through the plain list");
    for (TDuelWalker* u : units) {
        reach->AddLast(u);
        asking->Add(u);
    }
    units[4]->Kill();
    same("a member killed");
    EXPECT_EQ(asking->Calls, 1);
    EXPECT_EQ(asking->Asked, 0) << "asked while the member leaves its lists";
    f->ClearLists();
    same("the facade's lists cleared");
    reach->Add(units[0]);
    f->ForceRescan();
    asking->Kill();
    EXPECT_EQ(differences, 0);
}

// A scan that finds mostly the units of the scan before, in another order, refiles the list in
// the new order (the last filed first, as adding each at the head leaves them), keeps the items
// of the units still there, lets the others go, refuses a unit on its way out, and the facade
// still answers who it holds.
TEST_F(EnnemyScannerTest, ARefiledListTakesTheNewOrderAndKeepsTheItemsOfUnitsStillThere) {
    using F = TFacadeEnnemyScanner;
    TDuelWalker* owner = Fighter(2, 2, FRed);
    std::vector<TunitBalise*> u;
    for (int k = 0; k < 6; ++k) u.push_back(Fighter(3 + k, 3, FBlue));
    F* f = owner->Facade;
    std::vector<TunitBalise*> filed[F::kListCount];
    auto listed = [&] {
        std::vector<TSuperXalObject*> out;
        for (TXalListNode* n = f->GetList(F::MoyenneAPortee)->Nodes()->Head(); n; n = n->GetNext())
            out.push_back(n->GetData());
        return out;
    };
    auto itemOf = [&](TunitBalise* unit) -> TXalListNode* {
        for (TXalListNode* n = f->GetList(F::MoyenneAPortee)->Nodes()->Head(); n; n = n->GetNext())
            if (n->GetData() == unit) return n;
        return nullptr;
    };
    filed[F::MoyenneAPortee] = {u[0], u[1], u[2], u[3]};
    f->FileScanLists(filed);
    EXPECT_EQ(listed(), (std::vector<TSuperXalObject*>{u[3], u[2], u[1], u[0]}));
    TXalListNode* first1 = itemOf(u[1]);
    TXalListNode* first3 = itemOf(u[3]);

    u[5]->Kill();
    filed[F::MoyenneAPortee] = {u[4], u[1], u[5], u[3]};
    f->FileScanLists(filed);
    EXPECT_EQ(listed(), (std::vector<TSuperXalObject*>{u[3], u[1], u[4]}));
    EXPECT_EQ(itemOf(u[1]), first1);
    EXPECT_EQ(itemOf(u[3]), first3);
    for (int k : {0, 2}) EXPECT_FALSE(f->Holds(F::MoyenneAPortee, u[k])) << k;
    for (int k : {1, 3, 4}) EXPECT_TRUE(f->Holds(F::MoyenneAPortee, u[k])) << k;
    EXPECT_TRUE(f->HoldsInReach(u[4]));

    filed[F::MoyenneAPortee].clear();
    f->FileScanLists(filed);
    EXPECT_TRUE(listed().empty());
    for (int k = 0; k < 5; ++k) EXPECT_FALSE(f->HoldsInReach(u[k])) << k;
}

// A save's lists come back each in its order from the head, over whatever the lists held, with
// what the scan that filled them concluded; a unit on its way out takes no place.
TEST_F(EnnemyScannerTest, ASavesListsComeBackInTheirOrder) {
    TDuelWalker* owner = Fighter(2, 2, FRed);
    std::vector<TDuelWalker*> units;
    for (int k = 0; k < 4; ++k) units.push_back(Fighter(3 + k, 3, FBlue));
    TFacadeEnnemyScanner* f = owner->Facade;
    f->GetList(TFacadeEnnemyScanner::MoyenneAPortee)->Add(units[3]);
    std::vector<TunitBalise*> lists[TFacadeEnnemyScanner::kListCount];
    lists[TFacadeEnnemyScanner::PreferentielleAPortee] = {units[2], units[0], units[1]};
    lists[TFacadeEnnemyScanner::CiblesAPortee] = {units[1]};
    units[3]->Kill();
    lists[TFacadeEnnemyScanner::AEviterVue] = {units[3], units[0]};
    f->RestoreScanLists(lists, true, 3);
    auto order = [&](TFacadeEnnemyScanner::TListe which) {
        std::vector<TunitBalise*> out;
        for (TXalListNode* n = f->GetList(which)->Nodes()->Head(); n; n = n->GetNext())
            out.push_back(static_cast<TunitBalise*>(static_cast<TXalObjectItem*>(n)->GetMember()));
        return out;
    };
    EXPECT_EQ(order(TFacadeEnnemyScanner::PreferentielleAPortee), lists[TFacadeEnnemyScanner::PreferentielleAPortee]);
    EXPECT_EQ(order(TFacadeEnnemyScanner::CiblesAPortee), lists[TFacadeEnnemyScanner::CiblesAPortee]);
    EXPECT_EQ(order(TFacadeEnnemyScanner::AEviterVue), std::vector<TunitBalise*>{units[0]});
    EXPECT_TRUE(order(TFacadeEnnemyScanner::MoyenneAPortee).empty());
    EXPECT_TRUE(f->HoldsInReach(units[2]));
    EXPECT_TRUE(f->HasEnnemies());
    EXPECT_EQ(f->GetNearestDistance(), 3);
}
