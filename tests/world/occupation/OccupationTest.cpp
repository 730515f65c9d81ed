// Ground occupation: the mark a ground unit keeps under itself, and the marks a building's
// rectangle puts on the ground it covers.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "tests/world/grid/FlatWorld.h"
#include "tests/world/grid/GridFixture.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/mobiles/MobilePositionGW.h"
#include "world/movement/EnnemyScanner.h"
#include "world/movement/WayPathUnit.h"
#include "world/occupation/MobileSonOccupeCaseAuSol.h"
#include "world/occupation/ServiceGridOccupationPlancher.h"
#include "world/path/GameWorldPathCells.h"
#include "world/path/PathCaseOccupant.h"
#include "world/path/PathCaseTypes.h"
#include "world/units/UnitBalise.h"

namespace {

class TOccupationPositionProbe : public TMobilePositionGW {
    XAL_CLASS(TOccupationPositionProbe, TMobilePositionGW)
public:
    // The heading's rotation about Z with the position as translation.
    void ComputeMatrix(TD3DMatrix& out) override {
        TD3DVector d{FOrientation.x, FOrientation.y, 0};
        const float len = VecLengthXY(d);
        d = len > 0 ? TD3DVector{d.x / len, d.y / len, 0} : kVecX;
        out = MatrixFromDirectionXY(d);
        out.m[3][0] = FPos.x;
        out.m[3][1] = FPos.y;
        out.m[3][2] = FPos.z;
        FMatrixUpToDate = true;
    }
};

// A path mover that may always fly.
class TOccupationUnitProbe : public TunitBalise, public IIPathCaseOccupant, public IIWayPathUnit {
    XAL_CLASS(TOccupationUnitProbe, TunitBalise)
public:
    TMobilePosition* CreateMobilePosition(const TD3DVector& point) override {
        return TMobilePosition::CreateAt<TOccupationPositionProbe>(this, point);
    }
    bool IsPathMover(float& factor) override {
        factor = 1;
        return true;
    }
    const void* GetPathCamp() override { return nullptr; }
    TPathControlerCaseEvaluator* GetPathControlerCaseEvaluator() override { return nullptr; }
    void GetMouvement(TWayPathMovement&) override {}
    bool IsToujoursVolant() override { return Flyer; }
    bool IsLobotomise() override { return false; }
    float ApplyMultiplicateurVitesse(float speed) override { return speed; }
    float GetAnimSpeed() override { return 0; }
    void SubmitPosition(const TD3DVector&, const TD3DVector&, double, TPlancher*) override {}
    void TakeLift(TPathControlerCase*) override {}
    int32_t GetEncombrementEnFormation() override { return 1; }
    bool GiveOrderAgain() override { return false; }
    bool Flyer = false;
};

// An 8 × 8 flat world at altitude 600 with its path cells.
class OccupationTest : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        EnsurePathCaseTypes();
        FFlags = XalNew<TCFFlags>();
        FOldClass = WorldContext().Path.OccupationClass;
        WorldContext().Path.OccupationClass = TPathControlerCaseOccupationKardun::StaticClass();
        FWorld = CreateFlatTestWorld(FMap);
    }
    void TearDown() override {
        XalFreeAndNil(FBuilder);
        Collect();
        XalFree(FWorld);
        Collect();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
        XalFree(FMap);
        XalFree(FFlags);
        WorldContext().Path.OccupationClass = FOldClass;
        GridFixture::TearDown();
    }
    static void Collect() {
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    }
    TPathControlerCase* Cell(int x, int y) { return WorldContext().WorldFloor->GetCaseChecked(x, y); }
    static int MarkCount(TPathControlerCase* c) {
        return c && c->GetOccupation() ? c->GetOccupation()->Modificators()->Count() : 0;
    }
    TOccupationUnitProbe* Unit(const TD3DVector& p, bool flyer = false) {
        auto* u = TunitBalise::CreateInCamp<TOccupationUnitProbe>(p, nullptr);
        u->Flyer = flyer;
        u->GetMobilePosition()->SetPlancher(WorldContext().WorldFloor);
        return u;
    }
    static TServiceGridOccupationPlancher* Occupy(TunitBalise* u, int32_t level = 10) {
        return TServiceGridOccupationPlancher::CreateWithOccupation(u->GetMobilePosition(), level, 2, 50, true);
    }
    TMobileSonOccupeCaseAuSol* Building(const TD3DVector& at, const TOccupeRectangleShape& shape,
                                        const TD3DVector& heading = {1, 0, 0}) {
        if (!FBuilder) FBuilder = XalNew<TOccupeRectangleBuilder>();
        FBuilding = TunitBalise::CreateInCamp<TOccupationUnitProbe>(at, nullptr);
        FBuilding->SetOrientation(heading);
        return FBuilder->Build(FBuilding->GetMobilePosition(), nullptr, shape);
    }
    static TOccupeRectangleShape Rect(float minX, float minY, float maxX, float maxY) {
        TOccupeRectangleShape s;
        s.Corner1 = {maxX, minY, 0};  // opposite corners in any order
        s.Corner2 = {minX, maxY, 0};
        return s;
    }
    TMapInfo* FMap = nullptr;
    TGameWorld* FWorld = nullptr;
    TCFFlags* FFlags = nullptr;
    TXalClassRef FOldClass = nullptr;
    TOccupeRectangleBuilder* FBuilder = nullptr;
    TunitBalise* FBuilding = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TOccupationPositionProbe)
XAL_IMPLEMENT_CLASS(TOccupationUnitProbe)

TEST_F(OccupationTest, AGroundUnitsMarkFollowsItFromCellToCellAndGoesWithIt) {
    TOccupationUnitProbe* u = Unit({1000, 1000, 600});
    TServiceGridOccupationPlancher* s = Occupy(u);
    TPathControlerCaseModificator* m = s->GetMark();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(s->GetCurrentCase(), Cell(1, 1));
    EXPECT_EQ(m->Cell, Cell(1, 1));
    EXPECT_EQ(m->Level, 10);
    EXPECT_FLOAT_EQ(m->Cout, 2);
    EXPECT_FLOAT_EQ(m->VisionBlockHeight, 50);
    EXPECT_TRUE(m->TransparentWhenNear);
    EXPECT_EQ(m->Owner, u);
    // Within the cell: the very same mark.
    u->SetPosition({1300, 900, 600});
    EXPECT_EQ(s->GetMark(), m);
    EXPECT_EQ(MarkCount(Cell(1, 1)), 1);
    // Into the next cell: the mark moves there.
    u->SetPosition({1500, 900, 600});
    EXPECT_EQ(s->GetCurrentCase(), Cell(2, 1));
    EXPECT_EQ(MarkCount(Cell(1, 1)), 0);
    EXPECT_EQ(MarkCount(Cell(2, 1)), 1);
    // Off every floor: no mark.
    u->GetMobilePosition()->SetPlancher(nullptr);
    u->SetPosition({1510, 900, 600});
    EXPECT_EQ(s->GetMark(), nullptr);
    EXPECT_EQ(MarkCount(Cell(2, 1)), 0);
    u->GetMobilePosition()->SetPlancher(WorldContext().WorldFloor);
    u->SetPosition({1520, 900, 600});
    EXPECT_EQ(MarkCount(Cell(2, 1)), 1);
    // The unit killed: its position frees the service and the mark leaves the cell.
    u->Kill();
    EXPECT_EQ(MarkCount(Cell(2, 1)), 0);
}

TEST_F(OccupationTest, ASecondOccupantExpandsTheWorldCellAndBothLandOnSmallCells) {
    TOccupationUnitProbe* a = Unit({1000, 1000, 600});
    TServiceGridOccupationPlancher* sa = Occupy(a);
    TOccupationUnitProbe* b = Unit({1300, 1300, 600});
    TServiceGridOccupationPlancher* sb = Occupy(b);
    ASSERT_TRUE(Cell(1, 1)->IsExpanded());
    // The first unit's mark was dropped with the plain cell and filed again under it.
    ASSERT_NE(sa->GetCurrentCase(), nullptr);
    EXPECT_EQ(sa->GetCurrentCase(), WorldContext().WorldFloor->GetCaseAt({1000, 1000, 0}));
    EXPECT_EQ(sa->GetCurrentCase(), Cell(1, 1)->GetPetiteCase(2, 2));
    EXPECT_EQ(sb->GetCurrentCase(), Cell(1, 1)->GetPetiteCase(4, 4));
    EXPECT_EQ(sa->GetMark()->Cell, sa->GetCurrentCase());
    EXPECT_EQ(MarkCount(Cell(1, 1)->GetPetiteCase(4, 4)), 1);
    b->Kill();
    EXPECT_EQ(MarkCount(Cell(1, 1)->GetPetiteCase(4, 4)), 0);
    // A cell destroyed under a unit: a new mark on the cell that replaces it, in the same call.
    Cell(1, 1)->Reduce();
    ASSERT_FALSE(Cell(1, 1)->IsExpanded());
    EXPECT_EQ(sa->GetCurrentCase(), Cell(1, 1));
    EXPECT_EQ(MarkCount(Cell(1, 1)), 1);
    a->Kill();
    EXPECT_EQ(MarkCount(Cell(1, 1)), 0);
}

TEST_F(OccupationTest, AnAlwaysFlyingUnitKeepsNoMarkUntilItLands) {
    TOccupationUnitProbe* u = Unit({1000, 1000, 900}, true);
    TServiceGridOccupationPlancher* s = Occupy(u);
    EXPECT_EQ(s->GetMark(), nullptr);
    EXPECT_EQ(MarkCount(Cell(1, 1)), 0);
    u->Flyer = false;
    u->SetPosition({1001, 1000, 600});
    ASSERT_NE(s->GetMark(), nullptr);
    EXPECT_EQ(s->GetCurrentCase(), Cell(1, 1));
    // Taking off again drops it at the next move, even inside the same cell.
    u->Flyer = true;
    u->SetPosition({1002, 1000, 900});
    EXPECT_EQ(s->GetMark(), nullptr);
    EXPECT_EQ(MarkCount(Cell(1, 1)), 0);
    u->Kill();
}

// A world that goes before its units kills its cells while the floor still hands them out: the
// marks leave with them and none is filed on a dying cell.
TEST_F(OccupationTest, AWorldGoingFirstTakesTheMarksWithItsCells) {
    TOccupationUnitProbe* u = Unit({1000, 1000, 600});
    TServiceGridOccupationPlancher* s = Occupy(u);
    TOccupationUnitProbe* v = Unit({1300, 1300, 600});
    Occupy(v);
    TOccupeRectangleShape shape = Rect(-300, -300, 300, 300);
    TMobileSonOccupeCaseAuSol* son = Building({3 * 680 + 340, 3 * 680 + 340, 600}, shape);
    ASSERT_TRUE(Cell(1, 1)->IsExpanded());
    ASSERT_GT(son->CountMarks(), 0);
    XalFreeAndNil(FWorld);
    // The floor and its cells go at the collector's next steps.
    Collect();
    EXPECT_EQ(s->GetMark(), nullptr);
    EXPECT_EQ(s->GetCurrentCase(), nullptr);
    EXPECT_EQ(son->CountMarks(), 0);
    u->Kill();
    v->Kill();
    FBuilding->Kill();
}

TEST_F(OccupationTest, RectangleMarksBlockSightPassageOrBothWithOneMarkPerCell) {
    struct Case {
        bool LaisseLePassageLibre;
        float Hauteur;
        bool AutoriseAuxSoldats;
        int Level;
        float Height;
    };
    for (const Case& c : {Case{true, 300, false, 0, 300}, Case{false, 0, false, 100, 0}, Case{false, 300, false, 100, 300},
                          Case{false, 300, true, 1, 300}}) {
        TOccupeRectangleShape shape = Rect(-300, -300, 300, 300);
        shape.CaseEntiere = true;
        shape.LaisseLePassageLibre = c.LaisseLePassageLibre;
        shape.HauteurDeBloquageDeLaVision = c.Hauteur;
        shape.AutoriseAuxSoldats = c.AutoriseAuxSoldats;
        shape.TransparentSiProche = true;
        TMobileSonOccupeCaseAuSol* son = Building({3 * 680 + 340, 3 * 680 + 340, 600}, shape);
        ASSERT_NE(son, nullptr);
        ASSERT_EQ(son->CountMarks(), 1) << c.Level;
        TPathControlerCaseModificator* m = son->GetMark(0);
        EXPECT_EQ(m->Cell, Cell(3, 3));
        EXPECT_EQ(m->Level, c.Level);
        EXPECT_FLOAT_EQ(m->VisionBlockHeight, c.Height);
        EXPECT_EQ(m->TransparentWhenNear, c.Hauteur > 0);
        EXPECT_EQ(m->Owner, FBuilding);
        EXPECT_EQ(MarkCount(Cell(3, 3)), 1);
        EXPECT_EQ(son->GetMinBound().x, -300);
        EXPECT_EQ(son->GetMaxBound().y, 300);
        // The building's death takes the marks away.
        FBuilding->Kill();
        EXPECT_EQ(MarkCount(Cell(3, 3)), 0);
        Collect();
    }
    // The rectangle is in the building's frame: turned a quarter, its X runs along world Y.
    TOccupeRectangleShape along = Rect(-900, -100, -100, 100);
    along.CaseEntiere = true;
    TMobileSonOccupeCaseAuSol* turned = Building({3 * 680 + 340, 5 * 680 + 340, 600}, along, {0, 1, 0});
    ASSERT_NE(turned, nullptr);
    ASSERT_EQ(turned->CountMarks(), 2);
    EXPECT_EQ(turned->GetMark(0)->Cell, Cell(3, 4));
    EXPECT_EQ(turned->GetMark(1)->Cell, Cell(3, 5));
    FBuilding->Kill();
    Collect();
    // Nothing to mark: no son.
    TOccupeRectangleShape free = Rect(-300, -300, 300, 300);
    free.LaisseLePassageLibre = true;
    EXPECT_EQ(Building({3 * 680 + 340, 3 * 680 + 340, 600}, free), nullptr);
    FBuilding->Kill();
}

TEST_F(OccupationTest, SmallCellRectanglesExpandEveryCaseTheyTouchAndStopAtTheWorldsEdge) {
    // Across cases 2, 3 and 4 of row 3.
    TMobileSonOccupeCaseAuSol* son = Building({3 * 680 + 340, 3 * 680 + 340, 600}, Rect(-400, -100, 400, 100));
    ASSERT_NE(son, nullptr);
    for (int x : {2, 3, 4}) EXPECT_TRUE(Cell(x, 3)->IsExpanded()) << x;
    EXPECT_FALSE(Cell(3, 2)->IsExpanded());
    ASSERT_GT(son->CountMarks(), 0);
    std::set<TPathControlerCase*> cells;
    for (int i = 0; i < son->CountMarks(); ++i) {
        TPathControlerCaseModificator* m = son->GetMark(i);
        EXPECT_TRUE(m->Cell->IsPetiteCase());
        EXPECT_EQ(m->Level, 100);
        const float dx = m->Cell->GetCentreX() - (3 * 680 + 340), dy = m->Cell->GetCentreY() - (3 * 680 + 340);
        EXPECT_LE(std::abs(dx), 400 + 68) << i;
        EXPECT_LE(std::abs(dy), 100 + 68) << i;
        cells.insert(m->Cell);
    }
    EXPECT_EQ(int(cells.size()), son->CountMarks()) << "one mark per cell";
    FBuilding->Kill();
    Collect();

    // Half beyond the world's X = 0 edge: the small cells whose centres lie outside get no mark.
    son = Building({100, 3 * 680 + 340, 600}, Rect(-300, -50, 300, 50));
    ASSERT_NE(son, nullptr);
    EXPECT_TRUE(Cell(0, 3)->IsExpanded());
    ASSERT_GT(son->CountMarks(), 0);
    for (int i = 0; i < son->CountMarks(); ++i) EXPECT_GE(son->GetMark(i)->Cell->GetCentreX(), 0) << i;
    // From x = -200 to 400: small columns 0, 1 and 2 only.
    std::set<int> columns;
    for (int i = 0; i < son->CountMarks(); ++i)
        columns.insert(static_cast<TPathControlerCaseGameWorldPetite*>(son->GetMark(i)->Cell)->GetPetiteX());
    EXPECT_EQ(columns, (std::set<int>{0, 1, 2}));
    FBuilding->Kill();
}

TEST_F(OccupationTest, WholeCellRectanglesMarkAllSmallCellsOfAnExpandedCaseAndLoseDestroyedCellsForGood) {
    Cell(4, 3)->Expand();
    TOccupeRectangleShape shape = Rect(-400, -100, 400, 100);
    shape.CaseEntiere = true;
    TMobileSonOccupeCaseAuSol* son = Building({3 * 680 + 340, 3 * 680 + 340, 600}, shape);
    ASSERT_NE(son, nullptr);
    // Case 2 and 3 whole, case 4's 25 small cells.
    ASSERT_EQ(son->CountMarks(), 2 + 25);
    EXPECT_EQ(MarkCount(Cell(2, 3)), 1);
    EXPECT_EQ(MarkCount(Cell(4, 3)->GetPetiteCase(0, 0)), 1);
    EXPECT_EQ(MarkCount(Cell(4, 3)->GetPetiteCase(4, 4)), 1);
    // Case 2 destroyed (expanded): its mark is gone, nothing replaces it; the others stay.
    Cell(2, 3)->Expand();
    EXPECT_EQ(son->CountMarks(), 1 + 25);
    EXPECT_EQ(MarkCount(Cell(2, 3)->GetPetiteCase(2, 2)), 0);
    EXPECT_EQ(MarkCount(Cell(3, 3)), 1);
    FBuilding->Kill();
    EXPECT_EQ(MarkCount(Cell(3, 3)), 0);
    EXPECT_EQ(MarkCount(Cell(4, 3)->GetPetiteCase(1, 1)), 0);
}

// A line of sight over ground below the eye walks past nothing where the floor counts no mark
// that blocks vision: the count must follow the marks of the cells the floor holds through a
// building's life, a unit's mark carried onto a small cell when its case expands and back onto
// the case that replaces it, and a unit's death, and end at none.
TEST_F(OccupationTest, TheFloorCountsTheMarksThatBlockSightOnItsOwnCellsOnly) {
    TScannerParams params;
    params.AltitudeDeVision = 30;  // the target (0.2 of a case high) stands above the eye's height
    const TD3DVector eye{1 * 680 + 340, 3 * 680 + 340, 600};
    auto* scanner = XalNew<TEnnemyScannerReliefEtoile>(nullptr, nullptr, params, false, 600.0f, eye);
    TOccupationUnitProbe* target = Unit({6 * 680 + 340, 3 * 680 + 340, 600});
    TPlancherGameWorld* floor = WorldContext().WorldFloor;
    auto seen = [&] { return scanner->IsInLineOfSight(target, scanner->GetEyeZ()); };
    EXPECT_TRUE(seen());

    TOccupeRectangleShape wall = Rect(-300, -300, 300, 300);
    wall.CaseEntiere = true;
    wall.HauteurDeBloquageDeLaVision = 300;
    ASSERT_NE(Building({3 * 680 + 340, 3 * 680 + 340, 600}, wall), nullptr);
    EXPECT_FALSE(seen()) << "a wall on the segment";
    EXPECT_TRUE(floor->HasVisionBlockerIn(3, 3, 3, 3));
    EXPECT_FALSE(floor->HasVisionBlockerIn(4, 4, 7, 7));
    FBuilding->Kill();
    Collect();
    EXPECT_TRUE(seen()) << "the wall gone";

    // A tall unit on the segment, then a second one that expands its case: the first one's mark
    // moves onto a small cell, which the line of sight does not read.
    TOccupationUnitProbe* tall = Unit({3 * 680 + 300, 3 * 680 + 300, 600});
    TServiceGridOccupationPlancher::CreateWithOccupation(tall->GetMobilePosition(), 10, 2, 300, false);
    EXPECT_FALSE(seen()) << "a tall unit on the segment";
    TOccupationUnitProbe* other = Unit({3 * 680 + 600, 3 * 680 + 600, 600});
    Occupy(other);
    ASSERT_TRUE(Cell(3, 3)->IsExpanded());
    EXPECT_TRUE(seen()) << "its mark on a small cell";
    other->Kill();
    Cell(3, 3)->Reduce();
    ASSERT_FALSE(Cell(3, 3)->IsExpanded());
    EXPECT_FALSE(seen()) << "its mark back on the case that replaced the expanded one";
    tall->Kill();
    EXPECT_TRUE(seen()) << "the tall unit gone";
    EXPECT_FALSE(floor->HasVisionBlockerIn(0, 0, 7, 7));
    XalFree(scanner);
    target->Kill();
}
