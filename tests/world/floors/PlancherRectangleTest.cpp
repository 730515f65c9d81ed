/*
 * GoogleTest cases that build rectangular floors over a flat 8 × 8 world and check their cell
 * grid, height, load, links and end of life. The fixture creates the collector singletons and the
 * world before a test builds its floors, and the tests then ask the world floor which platform
 * holds a point. Small probe classes play the units and lifts, so that a test can set footprint,
 * flight or load directly. Killing a floor reaches the units standing on it and the lifts attached
 * to it, and the tests read such killed objects before the next Collect. Distances are often
 * written as multiples of 680, the side of one case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/containers/FormationListBase.h"
#include "foundation/memory/XalGC.h"
#include "foundation/memory/XalGC_ForKillObject.h"
#include "foundation/services/CFFlags.h"
#include "tests/world/grid/FlatWorld.h"
#include "tests/world/grid/GridFixture.h"
#include "render/scene/ase/ASEParse.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/visibility/BoxTree.h"
#include "render/scene/visibility/Ray.h"
#include "world/WorldContext.h"
#include "world/floors/Ascenseur.h"
#include "world/floors/AscenseurDevView.h"
#include "world/floors/CaseXY.h"
#include "world/floors/MobileSonAscenseurAndPlancher.h"
#include "world/floors/PlancherDescriptor.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/floors/PlancherRectangle.h"
#include "world/floors/PlancherServices.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/mobiles/MobilePosition.h"
#include "world/mobiles/MobilePositionGW.h"
#include "world/path/GameWorldPathCells.h"
#include "world/path/MacroBlock.h"
#include "world/path/PathControler.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControlerCase.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"
#include "world/units/UnitBaliseMinimal.h"

namespace {

class TRectFloorPositionProbe : public TMobilePositionGW {
    XAL_CLASS(TRectFloorPositionProbe, TMobilePositionGW)
public:
    void ComputeMatrix(TD3DMatrix& out) override {
        // The position goes into row 3, as Direct3D's row vectors expect, and the rest stays the
        // identity. The unit's heading therefore never shows in this matrix.
        out = TD3DMatrix{};
        for (int i = 0; i < 4; ++i) out.m[i][i] = 1;
        out.m[3][0] = FPos.x;
        out.m[3][1] = FPos.y;
        out.m[3][2] = FPos.z;
        // Set here because this override does not call the base version.
        FMatrixUpToDate = true;
    }
};

// A unit with a footprint and a need of a floor of its own choosing.
class TRectFloorUnitProbe : public TunitBalise, public IIPlancherOccupant {
    XAL_CLASS(TRectFloorUnitProbe, TunitBalise)
public:
    TMobilePosition* CreateMobilePosition(const TD3DVector& point) override {
        return TMobilePosition::CreateAt<TRectFloorPositionProbe>(this, point);
    }
    int32_t GetEncombrementSurPlancher() override { return Footprint; }
    // Decides what happens when the floor under a unit is killed: with Flyer false the unit dies
    // with the floor, with Flyer true it is handed to the world floor. A network mirror is spared
    // either way.
    bool NeedsPlancher() override { return !Flyer; }
    int32_t Footprint = 1;
    bool Flyer = false;
};

// A lift as the floor sees it: only its users' load and whether it was told.
class TRectFloorLiftProbe : public TKillableXalObject, public IIPlancherPassage {
    XAL_CLASS(TRectFloorLiftProbe, TKillableXalObject)
public:
    int32_t GetUsersLoad() override { return Load; }
    // Keeping each floor in order lets a test check both which floor let go of the lift and that
    // it did so exactly once.
    void DetachPlancher(TPlancher* floor) override { Detached.push_back(floor); }
    // Leaves the list untouched, so a platform served by this probe finds no macro block at the
    // other end.
    void CollectOtherEndMacros(TPlancher*, std::vector<TPathControlerCaseMacro*>&) override {}
    int32_t Load = 0;
    std::vector<TPlancher*> Detached;
};

TD3DMatrix RectFloorIdentity() {
    TD3DMatrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    return m;
}

// An 8 × 8 flat world at altitude 600 with its path cells.
class PlancherRectangleTest : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        EnsurePathCaseTypes();
        FFlags = XalNew<TCFFlags>();
        // The world context outlives the test, so the previous occupation class is kept here for
        // TearDown to put back.
        FOldClass = WorldContext().Path.OccupationClass;
        // Chosen before the world is created, so that the world's cells and the floors built later
        // all come into being under the same occupation class.
        WorldContext().Path.OccupationClass = TPathControlerCaseOccupationKardun::StaticClass();
        FWorld = CreateFlatTestWorld(FMap);
    }
    void TearDown() override {
        // Objects killed by the test are collected while the world still exists. The second round,
        // after the world is freed, takes what its release leaves behind, and only then can the
        // singletons go.
        Collect();
        XalFree(FWorld);
        Collect();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
        XalFree(FMap);
        XalFree(FFlags);
        WorldContext().Path.OccupationClass = FOldClass;
        // The descriptor test points this import at a local variable of its own, which is gone by
        // now, so the pointer must not survive into the next test.
        WorldImports().PlancherHelperPoints = nullptr;
        GridFixture::TearDown();
    }
    // Killed objects can still be read until these steps have run. Call it only after the last
    // look at a killed floor, lift or cell, IsXalDead() included.
    static void Collect() {
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    }
    // Axis-aligned, from (x1, y1) to (x2, y2) at height z.
    static TPlancherRectangle* Rect(float x1, float y1, float x2, float y2, float z = 1000, int32_t occupation = 0) {
        // With the identity matrix local and world coordinates are the same, so a test can give
        // the corners directly in world units.
        return TPlancherRectangle::CreateRectangle({x1, y1, z}, occupation, RectFloorIdentity(), {x2, y2, z});
    }
    // Footprint and Flyer are set before SetPlancher, so the floor receives a unit that already
    // has its final values. The unit is created without a camp, and the z of p is not what puts it
    // on the floor.
    TRectFloorUnitProbe* UnitOn(TPlancher* floor, const TD3DVector& p, int32_t footprint = 1, bool flyer = false) {
        auto* u = TunitBalise::CreateInCamp<TRectFloorUnitProbe>(p, nullptr);
        u->Footprint = footprint;
        u->Flyer = flyer;
        u->GetMobilePosition()->SetPlancher(floor);
        return u;
    }
    TMapInfo* FMap = nullptr;
    TGameWorld* FWorld = nullptr;
    TCFFlags* FFlags = nullptr;
    TXalClassRef FOldClass = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TRectFloorPositionProbe)
XAL_IMPLEMENT_CLASS(TRectFloorUnitProbe)
XAL_IMPLEMENT_CLASS(TRectFloorLiftProbe)

TEST_F(PlancherRectangleTest, GridSizesRoundHalvesUpAndNeverFallBelowOneCase) {
    struct Size {
        float LengthInCases;
        int32_t Cases;
    };
    // The length is divided by 680 and rounded: 3.4 gives 3, 3.5 gives 4, and 0.4 would round to 0
    // but is raised to 1. The other side is one case long throughout.
    for (const Size& s : {Size{3.4f, 3}, Size{3.5f, 4}, Size{0.4f, 1}, Size{1.0f, 1}}) {
        TPlancherRectangle* f = Rect(100, 100, 100 + s.LengthInCases * 680, 100 + 680);
        EXPECT_EQ(f->GetNbCaseX(), s.Cases) << s.LengthInCases;
        EXPECT_EQ(f->GetNbCaseY(), 1) << s.LengthInCases;
        // Valid indexes run from 0 to the number of cases less one. GetCaseChecked answers null
        // just past either end instead of reading outside the grid.
        EXPECT_EQ(f->GetCaseChecked(s.Cases, 0), nullptr);
        EXPECT_EQ(f->GetCaseChecked(-1, 0), nullptr);
        f->Kill();
    }
}

TEST_F(PlancherRectangleTest, CellsSpanTheRotatedRectangleAndLinkToTheirFourNeighbours) {
    // A building turned a quarter to the left, placed at (3000, 1000): the local X axis runs along
    // world Y.
    TD3DMatrix m{};
    // Rows are the images of the local axes: local X becomes world +Y and local Y becomes world
    // −X. A local point (x, y) therefore lands at (3000 − y, 1000 + x).
    m.m[0][1] = 1;
    m.m[1][0] = -1;
    m.m[2][2] = 1;
    m.m[3][3] = 1;
    m.m[3][0] = 3000;
    m.m[3][1] = 1000;
    TPlancherRectangle* f = TPlancherRectangle::CreateRectangle({0, 0, 200}, 0, m, {3 * 680, 2 * 680, 200});
    ASSERT_EQ(f->GetNbCaseX(), 3);
    ASSERT_EQ(f->GetNbCaseY(), 2);
    // A floor's altitude is 10 above the height it was built at, here 200 + 10. The same 10 is
    // found in the other heights these tests expect.
    EXPECT_FLOAT_EQ(f->GetAltitudeXY(0, 0), 210);
    TPathControlerCase* c = f->GetCase(0, 0);
    // The centre of cell (0, 0) is local (340, 340), half a case along both axes, which the matrix
    // carries to (3000 − 340, 1000 + 340).
    EXPECT_NEAR(c->GetCentreX(), 3000 - 340, 0.01);
    EXPECT_NEAR(c->GetCentreY(), 1000 + 340, 0.01);
    EXPECT_EQ(c->GetPlancher(), f);
    // Cell (1, 0) has left, right and above; (1, 1) has left, right and below.
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    EXPECT_EQ(f->GetCase(1, 0)->GetNbVoisins(soldat), 3);
    // A corner cell of this 3 × 2 grid has one neighbour along each axis, hence two.
    EXPECT_EQ(f->GetCase(0, 0)->GetNbVoisins(soldat), 2);
    // The point (world) 300 along local X, 1000 along local Y lies in cell (0, 1).
    EXPECT_EQ(f->GetCaseAt({3000 - 1000, 1000 + 300, 0}), f->GetCase(0, 1));
    // A far point reads the nearest cell.
    EXPECT_EQ(f->GetCaseAt({-1e9f, 1e9f, 0}), f->GetCase(2, 1));
    f->Kill();
}

TEST_F(PlancherRectangleTest, BordersInsideAndClampingOntoTheInnerBorder) {
    TPlancherRectangle* f = Rect(1000, 1000, 2000, 1800);
    EXPECT_TRUE(f->IsInside(1000, 1000));  // a corner
    EXPECT_TRUE(f->IsInside(2000, 1400));  // on an edge
    // Borders belong to the floor but carry no tolerance: half a unit beyond the edge is already
    // outside.
    EXPECT_FALSE(f->IsInside(2000.5f, 1400));
    // The point is brought back to 5 units inside the edge, not onto it: x 2003 becomes 2000 − 5 =
    // 1995. Only x and y are corrected, and z comes back as it was given.
    TD3DVector p = f->ClampInside({2003, 1400, 77});
    EXPECT_NEAR(p.x, 1995, 0.05);
    EXPECT_NEAR(p.y, 1400, 0.05);
    EXPECT_FLOAT_EQ(p.z, 77);
    p = f->ClampInside({900, 900, 0});  // beyond a corner: the inner corner
    EXPECT_NEAR(p.x, 1005, 0.05);
    EXPECT_NEAR(p.y, 1005, 0.05);
    p = f->ClampInside({1500, 1500, 3});
    // A point already further inside than the 5 unit margin is not moved.
    EXPECT_FLOAT_EQ(p.x, 1500);
    f->Kill();
}

TEST_F(PlancherRectangleTest, FloorAtPointIsTheHighestHoldingFloorAndTheGroundOnceFloorsGo) {
    TPlancher* world = WorldContext().WorldFloor;
    TPlancherRectangle* low = Rect(1000, 1000, 3000, 3000, 700);
    TPlancherRectangle* high = Rect(2000, 2000, 4000, 4000, 900);
    struct Probe {
        TD3DVector P;
        TPlancher* Expected;
    };
    // The floors overlap between (2000, 2000) and (3000, 3000). There the one at 900 wins over the
    // one at 700, even at the shared corner (3000, 3000), while (3500, 1500) lies on neither and
    // falls to the world. The z of the probe is 0 in every case, so being below a floor does not
    // exclude it.
    for (const Probe& q : {Probe{{1500, 1500, 0}, low}, Probe{{2500, 2500, 0}, high}, Probe{{3000, 3000, 0}, high},
                           Probe{{3500, 1500, 0}, world}, Probe{{1000, 1000, 0}, low}})
        EXPECT_EQ(world->GetPlancherAt(q.P), q.Expected) << q.P.x << "," << q.P.y;
    high->Kill();
    // Removing the upper floor uncovers the lower one at once, before any collection.
    EXPECT_EQ(world->GetPlancherAt({2500, 2500, 0}), low);
    Collect();
    low->Kill();
    Collect();
    EXPECT_EQ(world->GetPlancherAt({2500, 2500, 0}), world);
    EXPECT_EQ(TCaseXYForPlancherQuadTree::Find(2, 2), nullptr);  // the emptied cells went
}

TEST_F(PlancherRectangleTest, LoadAndFullness) {
    TPlancherRectangle* f = Rect(1000, 1000, 1000 + 2 * 680, 1000 + 2 * 680);
    ASSERT_EQ(f->GetNbCaseX() * f->GetNbCaseY(), 4);
    for (int i = 0; i < 3; ++i) UnitOn(f, {1200, 1200, 0});
    TRectFloorUnitProbe* big = UnitOn(f, {1500, 1500, 0}, 3);
    // A footprint of 1 weighs 10 and a footprint of 3 weighs 100, so three small units and the big
    // one make 3 × 10 + 100 = 130.
    EXPECT_EQ(f->GetLoad(), 130);
    EXPECT_FALSE(f->IsFull());
    // The users of both lifts on the platform count.
    auto* lift1 = XalNew<TRectFloorLiftProbe>();
    auto* lift2 = XalNew<TRectFloorLiftProbe>();
    lift1->Load = 200;
    lift2->Load = 60;
    f->AddPassage(lift1);
    f->AddPassage(lift2);
    f->AddPassage(lift1);  // once only
    // 130 from the units plus 200 and 60 from the lifts. If the repeated AddPassage counted, lift1
    // would add another 200.
    EXPECT_EQ(f->GetLoad(), 390);
    EXPECT_FALSE(f->IsFull());
    // The limit for these four cells is 400, or 100 per cell, and reaching it is enough: 130 + 200
    // + 70 = 400 is full where 390 was not. The load is read from the lifts on each call, so
    // changing the field needs no notice to the floor.
    lift2->Load = 70;
    EXPECT_TRUE(f->IsFull());
    // A unit that leaves no longer weighs.
    big->GetMobilePosition()->SetPlancher(WorldContext().WorldFloor);
    EXPECT_FALSE(f->IsFull());
    f->RemovePassage(lift2);
    // What remains is three small units and lift1: 30 + 200.
    EXPECT_EQ(f->GetLoad(), 230);
    // A floor of more than four cells is never full.
    TPlancherRectangle* wide = Rect(3000, 3000, 3000 + 5 * 680, 3000 + 680, 1000, 100);
    // The occupation of 100 given at creation counts for each of the five cells, which alone makes
    // 500.
    EXPECT_GE(wide->GetLoad(), 500);
    EXPECT_FALSE(wide->IsFull());
    // RemovePassage has already cut lift2 from the floor, so the floor's death would not take it
    // along and it is killed by hand.
    lift2->Kill();
    f->Kill();
    wide->Kill();
    // The lift still attached dies with the floor, told first.
    EXPECT_TRUE(lift1->IsXalDead());
    ASSERT_EQ(lift1->Detached.size(), 1u);
    EXPECT_EQ(lift1->Detached[0], f);
}

TEST_F(PlancherRectangleTest, InitialOccupationMarksEveryCellUntilTheFloorGoes) {
    TPlancherRectangle* f = Rect(1000, 1000, 1000 + 2 * 680, 1000 + 680, 1000, 100);
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(f->GetCase(i, 0)->GetOccupation(), nullptr);
        // No occupant is passed, so the cell must count as taken because of the floor's starting
        // occupation alone; no unit stands here.
        EXPECT_TRUE(soldat->IsCaseOccupied(f->GetCase(i, 0), nullptr));
    }
    // Fetched before the kill, because the floor must not be asked for its cells afterwards.
    TPathControlerCase* cell = f->GetCase(0, 0);
    f->Kill();
    EXPECT_TRUE(cell->IsXalDead() || cell->IsBeingKilled());
    Collect();
}

TEST_F(PlancherRectangleTest, KillingAFloorKillsGroundUnitsAndDropsFlyersAtTheirHeight) {
    TPlancherRectangle* f = Rect(1000, 1000, 2000, 2000, 1000);
    TRectFloorUnitProbe* soldier = UnitOn(f, {1500, 1500, 0});
    TRectFloorUnitProbe* flyer = UnitOn(f, {1600, 1600, 0}, 1, true);
    // The altitude is set before the position, which then yields z = 1000 + 10 + 50 = 1060: built
    // height, floor offset and flying height.
    flyer->SetAltitude(50);
    flyer->SetPosition({1600, 1600, 0});
    TD3DVector before;
    flyer->GetPosition(before);
    ASSERT_FLOAT_EQ(before.z, 1060);
    TRectFloorUnitProbe* mirror = UnitOn(f, {1700, 1700, 0});
    // The mirror is a ground unit like the soldier and needs a floor too, so this flag alone
    // accounts for their different ends.
    mirror->SetIsReseau(true);
    f->Kill();
    EXPECT_TRUE(soldier->IsXalDead());
    EXPECT_FALSE(flyer->IsXalDead());
    EXPECT_EQ(flyer->GetMobilePosition()->GetPlancher(), static_cast<TPlancher*>(WorldContext().WorldFloor));
    TD3DVector after;
    flyer->GetPosition(after);
    EXPECT_NEAR(after.z, before.z, 0.01);
    // The height in the world is kept and the altitude is recomputed over the new floor: the
    // ground is at 600, so 50 above the roof becomes 460 above the ground.
    EXPECT_NEAR(flyer->GetAltitude(), 1060 - 600, 0.01);
    // The owner's peer decides for a network mirror; it is only taken off the floor.
    EXPECT_FALSE(mirror->IsXalDead());
    EXPECT_EQ(mirror->GetMobilePosition()->GetPlancher(), nullptr);
    flyer->Kill();
    mirror->Kill();
}

TEST_F(PlancherRectangleTest, FreePositionsStayOnTheFloorNearTheAskedPoint) {
    TPlancherRectangle* f = Rect(1000, 1000, 1000 + 3 * 680, 1000 + 680);
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    TPlancher* floor = nullptr;
    TD3DVector p{};
    f->FindFreePosition({1100, 1100, 0}, soldat, nullptr, floor, p);
    EXPECT_EQ(floor, f);
    // The cell under the asked point is accepted, so the point is not pulled to the cell's centre.
    EXPECT_FLOAT_EQ(p.x, 1100);
    // The first cell refused: the point moves into the nearest accepted cell, toward the asked
    // point, and stays inside it.
    TPathControlerCase::SetTopology(f->GetCase(0, 0), FindPathCaseTopology("Mer"));
    floor = nullptr;
    // x 1100 lies in cell (0, 0), now refused. The nearest accepted cell is (1, 0), which spans
    // 1680 to 2360 with its centre at 2020, so the answer has to fall between 1680 and 2020.
    f->FindFreePosition({1100, 1340, 0}, soldat, nullptr, floor, p);
    EXPECT_EQ(floor, f);
    EXPECT_EQ(f->GetCaseAt(p), f->GetCase(1, 0));
    EXPECT_LT(p.x, f->GetCase(1, 0)->GetCentreX());
    EXPECT_FLOAT_EQ(p.z, f->Altitude);
    f->Kill();
}

TEST_F(PlancherRectangleTest, DescriptorChecksAndBuildsBetweenItsHelperPoints) {
    struct Check {
        const char* Text;
        const char* Message;
    };
    // Each text breaks a single rule, by leaving out one required field or by giving one negative
    // value, so exactly one message must appear. Loading still returns an object after a
    // complaint, and the test has to free it.
    for (const Check& c :
         {Check{"object X : TPlancherDescriptorRectangle\n  ASEPointDiagonal1 = 'A'\n  ASEPointDiagonal2 = 'B'\nend",
                "Il faut definir NomPlancher dans TPlancherDescriptorRectangle"},
          Check{"object X : TPlancherDescriptorRectangle\n  NomPlancher = 'P'\n  ASEPointDiagonal2 = 'B'\nend",
                "Il faut definir ASEPointDiagonal1 dans TPlancherDescriptorRectangle"},
          Check{"object X : TPlancherDescriptorRectangle\n  NomPlancher = 'P'\n  ASEPointDiagonal1 = 'A'\nend",
                "Il faut definir ASEPointDiagonal2 dans TPlancherDescriptorRectangle"},
          Check{"object X : TPlancherDescriptorRectangle\n  NomPlancher = 'P'\n  MultiplicateurDommageRecu = -2\n"
                "  ASEPointDiagonal1 = 'A'\n  ASEPointDiagonal2 = 'B'\nend",
                "Il faut definir MultiplicateurDommageRecu >= 0 dans TPlancherDescriptorRectangle (default = 1)"},
          Check{"object X : TPlancherDescriptorRectangle\n  NomPlancher = 'P'\n  OccupationDeChaqueCaseAuDepart = -1\n"
                "  ASEPointDiagonal1 = 'A'\n  ASEPointDiagonal2 = 'B'\nend",
                "Il faut definir OccupationDeChaqueCaseAuDepart >= 0 dans TPlancherDescriptorRectangle (default = 1)"}}) {
        // Cleared on each round, otherwise the messages of earlier texts would add up and the
        // count of one would fail.
        FDialogs.Headless.ClearShown();
        TSuperXalObject* o = Load(c.Text);
        ASSERT_NE(o, nullptr) << c.Text;
        ASSERT_EQ(FDialogs.Headless.Shown().size(), 1u) << c.Text;
        EXPECT_EQ(FDialogs.Headless.Last().Text, c.Message);
        XalFree(o);
    }

    FDialogs.Headless.ClearShown();
    auto* d = static_cast<TPlancherDescriptorRectangle*>(
        Load("object X : TPlancherDescriptorRectangle\n  NomPlancher = 'Toit'\n  OccupationDeChaqueCaseAuDepart = 0\n"
             "  ASEPointDiagonal1 = 'Coin2'\n  ASEPointDiagonal2 = 'Coin1'\nend"));
    ASSERT_NE(d, nullptr);
    // An explicit occupation of 0 is accepted without a message; only negative values are refused.
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
    EXPECT_FLOAT_EQ(d->MultiplicateurDommageRecu, 1);  // 0 loads as 1
    // Helper names compare without regard to case.
    TMemASE* mesh = ParseASEText(
        "*3DSMAX_ASCIIEXPORT 200\n"
        "*HELPEROBJECT {\n *NODE_NAME \"coin1\"\n *HELPER_CLASS \"Dummy\"\n *NODE_TM {\n  *NODE_NAME \"coin1\"\n"
        "  *TM_POS 100.0 700.0 300.0\n }\n}\n"
        "*HELPEROBJECT {\n *NODE_NAME \"Coin2\"\n *HELPER_CLASS \"Dummy\"\n *NODE_TM {\n  *NODE_NAME \"Coin2\"\n"
        "  *TM_POS 1460.0 20.0 340.0\n }\n}\n");
    ASSERT_NE(mesh, nullptr);
    TPlancherHelperPointsASE points(mesh);
    WorldImports().PlancherHelperPoints = &points;
    TD3DMatrix m = RectFloorIdentity();
    // The helper points are local to the building, so this translation adds 1000 to both their x
    // and y.
    m.m[3][0] = 1000;
    m.m[3][1] = 1000;
    auto* f = static_cast<TPlancherRectangle*>(d->CreatePlancher(m));
    ASSERT_NE(f, nullptr);
    // The points differ by 1360 in x and 680 in y, which is 2 cases by 1.
    EXPECT_EQ(f->GetNbCaseX(), 2);
    EXPECT_EQ(f->GetNbCaseY(), 1);
    // The helpers are opposite corners but neither is the lowest one: Coin2 has the smaller y and
    // coin1 the smaller x. Corner 0 takes the minimum of each axis, local (100, 20), whatever
    // order the diagonal is given in.
    EXPECT_FLOAT_EQ(f->GetCorner(0).x, 1100);
    EXPECT_FLOAT_EQ(f->GetCorner(0).y, 1020);
    EXPECT_FLOAT_EQ(f->GetCorner(2).x, 2460);
    // The two helpers differ in height, 300 and 340. The flat floor takes the mean, 320, plus the
    // usual 10.
    EXPECT_FLOAT_EQ(f->Altitude, 330);
    f->Kill();
    XalFree(d);
    XalFree(mesh);
}

namespace {
// Looks one way only, from a to b, so a mutual link takes two calls. A cell of another kind than
// TPathControlerCaseGeneral counts as not linked. b is compared by address and never read, so it
// may be a cell that has already been killed.
bool RectFloorLinked(TPathControlerCase* a, TPathControlerCase* b) {
    auto* g = dynamic_cast<TPathControlerCaseGeneral*>(a);
    if (!g) return false;
    for (int i = 0; i < g->GetExtraVoisinCount(); ++i)
        if (g->GetExtraVoisin(i) == b) return true;
    return false;
}
}  // namespace

// A platform over cases (2, 2)..(3, 3) and a lift from the ground at its west side.
TEST_F(PlancherRectangleTest, LiftConnectorsLinkBothFloorsAndFollowExpandedWorldCells) {
    TPlancherRectangle* top = Rect(2 * 680, 2 * 680, 4 * 680, 4 * 680, 1000);
    TPlancher* ground = WorldContext().WorldFloor;
    TAscenseur* lift = TAscenseur::CreateAscenseur({1300, 1500, 0}, nullptr, {1, 0, 0}, ground, top);
    // The second pair's exit lies off the platform: no connector for it.
    lift->BuildConnecteurs({{1300, 1500, 0}, {1300, 2500, 0}}, {{1420, 1500, 0}, {6000, 6000, 0}});
    lift->AttachToPlanchers();
    ASSERT_EQ(lift->GetNbConnecteurs(), 1);
    EXPECT_EQ(GetAscenseurList()->Count(), 1);
    TAscenseurConnecteur* c = lift->GetConnecteur(0);
    TPathControlerCase* liftCase = c->GetCaseAscenseur();
    EXPECT_EQ(liftCase->GetAscenseur(), lift);
    // The bottom point (1300, 1500) divided by 680 gives (1.9, 2.2), hence world cell (1, 2). The
    // top point (1420, 1500) is 60 and 140 inside the platform's corner at 1360, hence its cell
    // (0, 0).
    EXPECT_EQ(c->GetBottomCase(), ground->GetCaseChecked(1, 2));
    EXPECT_EQ(c->GetTopCase(), top->GetCase(0, 0));
    EXPECT_FLOAT_EQ(c->GetTopPoint().z, 1010);
    EXPECT_TRUE(RectFloorLinked(liftCase, c->GetBottomCase()));
    EXPECT_TRUE(RectFloorLinked(c->GetTopCase(), liftCase));
    EXPECT_EQ(c->GetOtherEnd(top), c->GetBottomCase());
    EXPECT_FALSE(lift->IsAlive());

    // The ground cell under the bottom end expands into small cells: the lift now links the
    // small cell at the same point.
    ground->GetCaseChecked(1, 2)->Expand();
    // After the expansion GetCaseAt returns the small cell, and GetBottomCase must agree with it.
    // A connector still holding the old cell would leave the lift cut off from the ground.
    TPathControlerCase* small = ground->GetCaseAt(c->GetBottomPoint());
    ASSERT_TRUE(small->IsPetiteCase());
    EXPECT_EQ(c->GetBottomCase(), small);
    EXPECT_TRUE(RectFloorLinked(liftCase, small));
    EXPECT_TRUE(RectFloorLinked(small, liftCase));
    Collect();

    // The platform goes: the lift dies with it and the ground forgets its cell.
    top->Kill();
    // Only the platform was killed; AttachToPlanchers is what lets its end reach the lift, and the
    // lift in turn unlinks itself from the ground cell, which lives on.
    EXPECT_TRUE(lift->IsXalDead());
    EXPECT_EQ(GetAscenseurList()->Count(), 0);
    EXPECT_FALSE(RectFloorLinked(small, liftCase));
    Collect();
}

TEST_F(PlancherRectangleTest, LiftUsersWeighOnThePlatformAndLandOnTheGroundWhenTheLiftDies) {
    TPlancherRectangle* top = Rect(2 * 680, 2 * 680, 4 * 680, 4 * 680, 1000);
    TPlancher* ground = WorldContext().WorldFloor;
    TAscenseur* lift = TAscenseur::CreateAscenseur({1300, 1500, 0}, nullptr, {1, 0, 0}, ground, top);
    lift->BuildConnecteurs({{1300, 1500, 0}}, {{1420, 1500, 0}});
    lift->AttachToPlanchers();
    TRectFloorUnitProbe* a = UnitOn(ground, {1300, 1500, 0});
    TRectFloorUnitProbe* b = UnitOn(ground, {1310, 1500, 0}, 2);
    EXPECT_TRUE(lift->CanUtilise(a));
    // Standing at the entrance is not enough: units weigh on the platform only once the lift has
    // them as users.
    EXPECT_EQ(top->GetLoad(), 0);
    lift->AddUser(a);
    lift->AddUser(b);
    // The footprint of 1 weighs 10 and the footprint of 2 weighs 100.
    EXPECT_EQ(lift->GetUsersLoad(), 110);
    EXPECT_EQ(top->GetLoad(), 110);
    // Mid-passage, a unit stands on no floor; the lift dies under it.
    b->GetMobilePosition()->SetPlancher(nullptr);
    b->SetPosition({1350, 1500, 800});
    lift->Kill();
    // The user without a floor is put on the lift's bottom floor. It keeps its x of 1350 and drops
    // from 800 to the ground height of 600.
    EXPECT_EQ(b->GetMobilePosition()->GetPlancher(), ground);
    TD3DVector p;
    b->GetPosition(p);
    EXPECT_FLOAT_EQ(p.x, 1350);
    EXPECT_FLOAT_EQ(p.z, 600);
    // The platform no longer counts the dead lift's users.
    EXPECT_EQ(top->GetLoad(), 0);
    a->Kill();
    b->Kill();
    top->Kill();
    Collect();
}

TEST_F(PlancherRectangleTest, WithoutPassageEffectsALiftSetsUnitsDownAtTheFarEnd) {
    TPlancherRectangle* top = Rect(2 * 680, 2 * 680, 4 * 680, 4 * 680, 1000);
    TPlancher* ground = WorldContext().WorldFloor;
    TAscenseur* lift = TAscenseur::CreateAscenseur({1300, 1500, 0}, nullptr, {1, 0, 0}, ground, top);
    lift->BuildConnecteurs({{1300, 1500, 0}}, {{1420, 1500, 0}});
    TRectFloorUnitProbe* u = UnitOn(ground, {1300, 1500, 0});
    // The second argument gives the direction, true for up. The unit changes floor within the call
    // and is never left among the users, so the load stays 0 and no timer has to run.
    lift->StartPassage(u, true);
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), top);
    TD3DVector p;
    u->GetPosition(p);
    EXPECT_FLOAT_EQ(p.z, 1010);
    EXPECT_EQ(lift->GetUsersLoad(), 0);
    // The new position must also be found through the world floor, so the unit's floor and the
    // lookup by point agree.
    EXPECT_EQ(ground->GetPlancherAt(p), top);
    lift->StartPassage(u, false);
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), ground);
    u->Kill();
    // The lift was not attached to its floors in this test, so it is killed on its own, and before
    // the platform it refers to.
    lift->Kill();
    top->Kill();
    Collect();
}

TEST_F(PlancherRectangleTest, SubUnitIdentifiersDifferByLiftNumber) {
    auto* a = XalNew<TUnitIDWithSubUnit>();
    auto* b = XalNew<TUnitIDWithSubUnit>();
    auto* plain = XalNew<TUnitID>();
    // All three share player and unit, so only the sub-unit number, or its absence, can tell them
    // apart.
    for (TUnitID* id : {static_cast<TUnitID*>(a), static_cast<TUnitID*>(b), plain}) {
        id->PlayerID = 7;
        id->UnitIndex = 12;
    }
    a->SubUnitIndex = 1;
    b->SubUnitIndex = 2;
    EXPECT_EQ(a->GetKeyText(), "7.12.1");
    EXPECT_FALSE(a->IsSameID(b));
    // An identifier without a sub-unit number does not match one that has it, even with the same
    // player and unit.
    EXPECT_FALSE(a->IsSameID(plain));
    b->SubUnitIndex = 1;
    EXPECT_TRUE(a->IsSameID(b));
    XalFree(a);
    XalFree(b);
    XalFree(plain);
}

TEST_F(PlancherRectangleTest, TheTerrainsBoxTreePicksTheRectangleUntilItGoes) {
    // Without a terrain the floor is not pickable.
    TPlancherRectangle* alone = Rect(1000, 1000, 2000, 2000);
    EXPECT_EQ(alone->GetPickable(), nullptr);
    alone->Kill();

    // Static so that the lambda below can reach it without a capture. It is assigned anew in the
    // next statement, because a static initializer would run only once per process.
    static TBoxTreeHead* head = nullptr;
    head = XalNew<TBoxTreeHead>();
    WorldImports().CurrentTerrainBoxTree = [] { return static_cast<TBoxTreeNode*>(head); };
    TPlancherRectangle* f = Rect(1000, 1000, 2000, 1800, 290);
    TBoxTreePickable_Rectangle* pick = f->GetPickable();
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->GetNode(), head);
    EXPECT_EQ(pick->GetOwnerData(), f);
    struct Ray {
        TD3DVector Origin, Direction;
        bool Hit;
        float Distance;
    };
    // Both triangles answer, an edge too; outside, sideways and backwards rays miss.
    for (const Ray& r : {Ray{{1200, 1700, 1290}, {0, 0, -1}, true, 1000}, Ray{{1900, 1100, 390}, {0, 0, -2}, true, 100},
                         Ray{{2000, 1400, 390}, {0, 0, -1}, true, 100}, Ray{{2100, 1400, 390}, {0, 0, -1}, false, 0},
                         Ray{{1500, 1500, 390}, {0, 0, 1}, false, 0}, Ray{{1500, 1500, 390}, {1, 0, 0}, false, 0}}) {
        // The first two origins lie on opposite sides of the diagonal from (1000, 1000) to (2000,
        // 1800), so each tests another half. The second direction has length 2 yet the distance is
        // 100, not 50: it is measured in world units, not in steps of the given vector.
        TD3DVector p;
        float d = 0;
        ASSERT_EQ(pick->PickRay(TRay(r.Origin, r.Direction), p, d), r.Hit) << r.Origin.x << "," << r.Origin.y;
        if (!r.Hit) continue;
        EXPECT_NEAR(d, r.Distance, 0.01);
        // Picking uses the height the rectangle was built at, 290, without the 10 added to the
        // floor's altitude.
        EXPECT_NEAR(p.z, 290, 0.01);
    }
    f->Kill();
    // The floor must take its pickable out of the tree when it dies, or the tree would keep an
    // entry whose owner is gone. An absent list and an empty one are both accepted.
    EXPECT_TRUE(head->GetPickables() == nullptr || head->GetPickables()->IsEmpty());
    WorldImports().CurrentTerrainBoxTree = nullptr;
    XalFree(head);
}

TEST_F(PlancherRectangleTest, APlatformSharesTheOneBlockItsLiftsReachElseHasItsOwnLinkedToThem) {
    auto* controler = XalNew<TPathControlerKardun>();
    // Switched on before the platform is built, so the platform has a macro block from the start.
    controler->SetMacroGraph(true);
    TPlancher* ground = WorldContext().WorldFloor;
    auto* west = XalNew<TPathControlerCaseMacro>();
    auto* east = XalNew<TPathControlerCaseMacro>();
    // Splits the ground between columns 3 and 4. The platform covers columns 3 and 4 and so lies
    // over both blocks, but its own block depends on its lifts and not on what is beneath it.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) ground->GetCaseChecked(x, y)->SetMacro(x < 4 ? west : east);
    TPlancherRectangle* top = Rect(3 * 680, 3 * 680, 5 * 680, 5 * 680, 1000);
    TPathControlerCaseMacro* own = top->GetCaseMacro();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(top->OwnsCaseMacro());
    EXPECT_EQ(top->GetCase(0, 0)->GetMacro(), own);
    EXPECT_FLOAT_EQ(own->GetCentreX(), 0);  // placed once a lift changes it

    auto liftFrom = [&](float x) {
        // x chooses the ground block: 2 × 680 + 300 is in column 2, west, and 5 × 680 + 300 is in
        // column 5, east. The exit is the middle of the platform, which belongs to its cell (1,
        // 1).
        TAscenseur* l = TAscenseur::CreateAscenseur({x, 4 * 680, 0}, nullptr, {1, 0, 0}, ground, top);
        l->BuildConnecteurs({{x, 4 * 680, 0}}, {{4 * 680, 4 * 680, 0}});
        l->AttachToPlanchers();
        return l;
    };
    // One lift from the west: the platform is part of the west block.
    TAscenseur* fromWest = liftFrom(2 * 680 + 300);
    EXPECT_EQ(top->GetCaseMacro(), west);
    EXPECT_FALSE(top->OwnsCaseMacro());
    // The cells have to follow the platform when its block changes, since they hold a block
    // reference of their own.
    EXPECT_EQ(top->GetCase(1, 1)->GetMacro(), west);
    // A second from the east: a block of its own, between both.
    TAscenseur* fromEast = liftFrom(5 * 680 + 300);
    TPathControlerCaseMacro* between = top->GetCaseMacro();
    ASSERT_TRUE(top->OwnsCaseMacro());
    EXPECT_NE(between, west);
    EXPECT_EQ(top->GetCase(1, 1)->GetMacro(), between);
    // The new block is placed at the platform's centre: it spans 3 to 5 cases, so the centre is at
    // 4 × 680.
    EXPECT_FLOAT_EQ(between->GetCentreX(), 4 * 680);
    EXPECT_EQ(between->GetNbVoisins(nullptr), 2);
    EXPECT_TRUE(RectFloorLinked(west, between));
    EXPECT_TRUE(RectFloorLinked(east, between));
    // The east lift goes: back in the west block, the middle block gone from the graph.
    fromEast->Kill();
    EXPECT_EQ(top->GetCaseMacro(), west);
    // between no longer belongs to the platform here and serves only as an address to look for. A
    // link left in west or east would lead paths through a block that is gone.
    EXPECT_FALSE(RectFloorLinked(east, between));
    EXPECT_FALSE(RectFloorLinked(west, between));
    (void)fromWest;
    top->Kill();
    Collect();
    XalFree(west);
    XalFree(east);
    XalFree(controler);
}

namespace {
// A building's look that builds one roof, "Terrasse", of 2 × 1 cases on its mobile.
class TRectFloorRoofBuilder : public TSuperXalObject, public IIBuildOnMobile {
public:
    TMobileSonForGraphicCarac* BuildOnMobile(TMobile* mobile) override {
        auto* son = mobile->CreateSonQuiet<TMobileSonAscenseurAndPlancher>();
        // Ties the built part to its builder. This is how a later move comes back to the same
        // builder and raises Builds.
        son->Carac = this;
        TD3DMatrix m;
        mobile->GetMatrix(m);
        // Corners are local to the mobile and centred on it, 1360 by 680, so the roof turns about
        // the building's own position.
        TPlancherRectangle* roof = TPlancherRectangle::CreateRectangle({-680, -340, 290}, 0, m, {680, 340, 290});
        roof->Nom = "Terrasse";
        roof->SetMatrix(m);
        son->AddPlancher(roof);
        ++Builds;
        return son;
    }
    int Builds = 0;
};
}  // namespace

TEST_F(PlancherRectangleTest, MovingABuildingCarriesTheUnitsOnItsRoofToTheSamePlaces) {
    auto* building = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D>({2000, 2000, 0}, nullptr, {1, 0, 0});
    TMobile* mobile = building->GetMobilePosition();
    TRectFloorRoofBuilder look;
    TMobileSonForGraphicCarac* son = look.BuildOnMobile(mobile);
    son->MarkBuilt();
    auto* first = static_cast<TMobileSonAscenseurAndPlancher*>(son);
    // Written in lower case on purpose: the floor is named "Terrasse", and the lookup ignores
    // case.
    TPlancher* roof = first->FindPlancher("terrasse");
    ASSERT_NE(roof, nullptr);
    TD3DVector building0;
    building->GetPosition(building0);
    TRectFloorUnitProbe* u = UnitOn(roof, {building0.x + 300, building0.y + 100, 0});
    u->SetPosition({building0.x + 300, building0.y + 100, 0});  // standing on the roof
    u->SetOrientation({0, 1, 0});
    TD3DVector before;
    u->GetPosition(before);
    ASSERT_NEAR(before.z, roof->GetAltitudeXY(0, 0), 0.01);

    // A quarter turn to the left and 1000 units east.
    building->SetOrientation({0, 1, 0});
    // Each setter rebuilds the roof by itself, so the unit is carried over twice: first through
    // the turn, then through the shift. The first roof and its holder are dead after that, and the
    // unit must be asked for its floor again.
    building->SetPosition({3000, 2000, 0});
    EXPECT_EQ(look.Builds, 3);  // once placed, then once per move
    EXPECT_TRUE(first->IsXalDead());
    EXPECT_TRUE(roof->IsXalDead());
    TPlancher* now = u->GetMobilePosition()->GetPlancher();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, roof);
    EXPECT_EQ(now->Nom, "Terrasse");
    EXPECT_FALSE(u->IsXalDead());
    TD3DVector after, heading, b;
    building->GetPosition(b);
    u->GetPosition(after);
    u->GetOrientation(heading);
    // (300, 100) from the building's centre, turned a quarter: (−100, 300).
    EXPECT_NEAR(after.x, b.x - 100, 1);
    EXPECT_NEAR(after.y, b.y + 300, 1);
    EXPECT_NEAR(after.z - b.z, before.z - building0.z, 1);
    // The heading turns with the building: a quarter turn to the left takes (0, 1) to (−1, 0).
    EXPECT_NEAR(heading.x, -1, 0.01);
    EXPECT_NEAR(heading.y, 0, 0.01);
    EXPECT_EQ(now->GetPlancherAt(after), now);
    u->Kill();
    building->Kill();
    Collect();
}

TEST_F(PlancherRectangleTest, ABuildersLiftTakesItsIdentifierCampAndNumberAndNeedsItsPlaceOnTheBottomFloor) {
    TPlancherRectangle* support = Rect(1000, 1000, 3000, 3000, 700);
    TPlancherRectangle* top = Rect(1500, 1500, 2500, 2500, 1000);
    TCamp::InitCamps();
    auto* camp = TCamp::CreateNamed("Rouges", 0xFFFF0000);
    auto* builder = TunitBalise::CreateInCamp<TRectFloorUnitProbe>({2000, 2000, 0}, camp);
    auto* id = XalNew<TUnitID>();
    id->PlayerID = 3;
    id->UnitIndex = 40;
    builder->SetUnitID(id);
    builder->SetIsReseau(true);
    // The second entry lies off the support floor: no second lift.
    EXPECT_EQ(TAscenseur::CreateForBuilder(builder, {3500, 2000, 0}, support, top, 2), nullptr);
    // The entry (1200, 2000) is on the support floor, which starts at 1000, but clear of the upper
    // one, which starts at 1500. The last argument is the lift's number.
    TAscenseur* lift = TAscenseur::CreateForBuilder(builder, {1200, 2000, 0}, support, top, 1);
    ASSERT_NE(lift, nullptr);
    EXPECT_EQ(lift->GetCamp(), camp);
    EXPECT_TRUE(lift->GetIsReseau());
    ASSERT_NE(lift->GetUnitID(), nullptr);
    // The builder's player and unit numbers followed by the lift's number, so several lifts of one
    // builder keep distinct identifiers.
    EXPECT_EQ(lift->GetUnitID()->GetKeyText(), "3.40.1");
    TD3DVector p;
    lift->GetPosition(p);
    EXPECT_FLOAT_EQ(p.z, 710);
    EXPECT_EQ(lift->GetPlancherBas(), support);
    lift->Kill();
    builder->Kill();
    top->Kill();
    support->Kill();
    Collect();
    // The camp goes last, once the builder and the lift that belong to it have been killed and
    // collected.
    XalFree(camp);
}

// The developer's view of a lift: shown, a marker at each connector's bottom end, a second later
// one at each top end; hidden, nothing more.
TEST_F(PlancherRectangleTest, ALiftsAspectMarksItsConnectorEndsInTurnOnceASecond) {
    TPlancherRectangle* top = Rect(2 * 680, 2 * 680, 4 * 680, 4 * 680, 1000);
    TPlancher* ground = WorldContext().WorldFloor;
    TAscenseur* lift = TAscenseur::CreateAscenseur({1300, 1500, 0}, nullptr, {1, 0, 0}, ground, top);
    lift->BuildConnecteurs({{1300, 1500, 0}, {1300, 1600, 0}}, {{1420, 1500, 0}, {1420, 1600, 0}});
    // Both pairs fall in the same two cells, ground (1, 2) and platform (0, 0), and still make two
    // connectors.
    ASSERT_EQ(lift->GetNbConnecteurs(), 2);
    TAscenseur_GraphicAspect* aspect = lift->GetGraphicAspect();
    ASSERT_EQ(aspect, lift->GetGraphicAspect());
    FFlags->FGameTime = 10;
    aspect->OnTimer();
    // A timer call while hidden does not use up the turn: at the same game time, the first call
    // after showing already places markers.
    EXPECT_EQ(aspect->GetMarkerCount(), 0);  // not shown
    aspect->SetShown(true);
    aspect->OnTimer();
    EXPECT_TRUE(aspect->GetPhase());
    EXPECT_EQ(aspect->GetMarkerCount(), 2);
    FFlags->FGameTime = 10.5;
    aspect->OnTimer();
    // Half a second after the first round is too early, so nothing is added and the phase stays.
    EXPECT_EQ(aspect->GetMarkerCount(), 2);
    FFlags->FGameTime = 11;
    aspect->OnTimer();
    EXPECT_FALSE(aspect->GetPhase());
    // The count adds up over the rounds: two bottom ends at time 10 and two top ends at time 11.
    EXPECT_EQ(aspect->GetMarkerCount(), 4);
    aspect->SetShown(false);
    FFlags->FGameTime = 13;
    aspect->OnTimer();
    EXPECT_EQ(aspect->GetMarkerCount(), 4);
    lift->Kill();
    top->Kill();
    KillMapUnits();
    Collect();
}
