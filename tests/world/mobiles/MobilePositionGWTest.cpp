/*
 * Checks how positions placed in the game world keep their cells, floor, height, visibility and
 * slope in step with their moves. The fixture builds a level world of 8 by 8 cases, and small
 * subclasses count callbacks or replace the ground, so a test drives a position or its unit and
 * then reads counts, coordinates or a matrix. The world, the flags and the local camp are reached
 * without being passed in, so whatever a test installs has to be taken out again before the next
 * one. A kill shows at once, while the collector steps run later.
 */
#include <gtest/gtest.h>

#include "foundation/containers/XalList.h"
#include "foundation/memory/XalGC.h"
#include "foundation/memory/XalGC_ForKillObject.h"
#include "tests/world/grid/GridFixture.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/mobiles/MobilePositionGW.h"
#include "world/mobiles/MobilePositionMinimal.h"
#include "foundation/services/CFFlags.h"
#include "world/WorldContext.h"
#include "world/quadtree/QuadTree.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"
#include "world/units/UnitBaliseMinimal.h"

namespace {

// A world position drawn with its heading, as the minimal positions are.
class TGWPositionProbe : public TMobilePositionGW {
    XAL_CLASS(TGWPositionProbe, TMobilePositionGW)
public:
    void ComputeMatrix(TD3DMatrix& out) override {
        // The heading fills the rotation rows and the position goes into row 3, as points are row
        // vectors here. The override replaces the whole computation, so it must also mark the
        // matrix as up to date.
        out = MatrixFromDirectionXY(FOrientation);
        out.m[3][0] = FPos.x;
        out.m[3][1] = FPos.y;
        out.m[3][2] = FPos.z;
        FMatrixUpToDate = true;
    }
};

class TCellServiceProbe : public TServiceGridGW {
    XAL_CLASS(TCellServiceProbe, TServiceGridGW)
public:
    // The first filing counts as a change too, so a freshly created service already stands at 1.
    void OnCellChanged() override { ++Changes; }
    int Changes = 0;
};

// A flat floor that counts the units that come and go.
class TFloorProbe : public TPlancherKardun {
    XAL_CLASS(TFloorProbe, TPlancherKardun)
public:
    // Gives 900 for every point, even one outside the square, so IsInside alone decides whether
    // this height applies to a unit.
    float GetAltitudeXY(float, float) const override { return 900; }
    // Half-open on both axes: 1000 is inside and 2000 is not.
    bool IsInside(float x, float y) const override { return x >= 1000 && x < 2000 && y >= 1000 && y < 2000; }
    void AddUnitBalise(TUnit*) override { ++Added; }
    void RemoveUnitBalise(TUnit*) override { ++Removed; }
    int Added = 0, Removed = 0;
};

// Ground that rises one unit per unit along X.
class TSlopeProbe : public TPlancherKardun {
    XAL_CLASS(TSlopeProbe, TPlancherKardun)
public:
    float GetAltitudeXY(float x, float) const override { return x; }
};

class TGWUnitProbe : public TunitBalise {
    XAL_CLASS(TGWUnitProbe, TunitBalise)
public:
    // Gives the unit a game world position, so that moving the unit runs the TMobilePositionGW
    // code with an owner behind it.
    TMobilePosition* CreateMobilePosition(const TD3DVector& point) override {
        return TMobilePosition::CreateAt<TGWPositionProbe>(this, point);
    }
};

class MobilePositionGWTest : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        FMap = XalNew<TMapInfo>();
        auto* c = XalNew<THighFieldCaracConstant>();
        // A field of 9 by 9 points goes with 8 by 8 cases, one more point per side. The height is
        // 600 throughout, so the ground has no slope of its own.
        c->Width = c->Height = 9;
        c->Value = 600;
        FMap->HighField = c;
        FMap->NbCaseX = FMap->NbCaseY = 8;
        FMap->DifferenceAltitudePourPenteFaible = 50;
        FMap->DifferenceAltitudePourPenteForte = 200;
        FWorld = TGameWorld::Create(FMap);
        FWorld->BuildGrids();
        FWorld->BuildCases();
    }
    void TearDown() override {
        // Order matters: killed objects are collected while the world they were filed in still
        // exists, then the world goes, then what its release left behind. The collector's
        // singletons must outlast both rounds, and the map is freed after the world that was
        // created from it.
        Collect();
        XalFree(FWorld);
        Collect();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
        XalFree(FMap);
        GridFixture::TearDown();
    }
    static void Collect() {
        // Several steps in a row, because a killed object is not gone with the kill itself and its
        // release is left to the collector.
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    }
    TMapInfo* FMap = nullptr;
    TGameWorld* FWorld = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TGWPositionProbe)
XAL_IMPLEMENT_CLASS(TCellServiceProbe)
XAL_IMPLEMENT_CLASS(TFloorProbe)
XAL_IMPLEMENT_CLASS(TGWUnitProbe)
XAL_IMPLEMENT_CLASS(TSlopeProbe)

TEST_F(MobilePositionGWTest, ServicesRefileOnlyWhenTheirCellChanges) {
    auto* pos = TMobilePosition::CreateAt<TGWPositionProbe>(nullptr, {100, 100, 0});
    EXPECT_EQ(pos->GetPlancher(), static_cast<TPlancher*>(FWorld->GetPlancher()));
    EXPECT_TRUE(pos->GetPlancherHolder()->IsWorldFloor());  // no weak reference for the ground
    auto* cell = TServiceGrid::CreateFor<TCellServiceProbe>(pos);
    auto* block = TServiceGrid::CreateFor<TServiceGridScanner>(pos);
    EXPECT_EQ(cell->GetFiledCase(), FWorld->GetCase(0, 0));
    EXPECT_EQ(cell->Changes, 1);
    // Two services hang on this position, yet the case holds one: the scanner is filed by block
    // and not by case.
    EXPECT_EQ(FWorld->GetCase(0, 0)->GetServices()->GetCount(), 1);

    struct Move {
        float X;
        int Row;
        int Changes;
        int BlockRow;
    };
    // 680 is on the border: the position keeps its case; 679.9 → 680.5 crosses nothing new.
    for (const Move& m : {Move{679.9f, 0, 1, 0}, Move{680, 0, 1, 0}, Move{700, 1, 2, 0}, Move{650, 0, 3, 0},
                          Move{2800, 4, 4, 1}}) {
        // Starting from 1 change, the moves give 1, 1, 2, 3 and 4. At 680 the position still
        // counts as row 0, 700 files it in row 1, 650 brings it back and 2800 puts it in row 4.
        // The block differs only on the last move, since rows 0 and 1 share block 0.
        pos->SetPosition({m.X, 100, 0});
        EXPECT_EQ(TMobilePositionGW::GetPositionCellX(pos), m.Row) << m.X;
        EXPECT_EQ(cell->GetFiledCase(), FWorld->GetCase(m.Row, 0)) << m.X;
        EXPECT_EQ(cell->Changes, m.Changes) << m.X;
        EXPECT_EQ(block->GetFiledBlock(), FWorld->GetBlock(m.BlockRow, 0)) << m.X;
        // The service follows the exact coordinate even when its case stays the same.
        EXPECT_FLOAT_EQ(cell->GetX(), m.X);
    }
    EXPECT_EQ(FWorld->GetCase(0, 0)->GetServices(), nullptr);  // left, and the empty list went

    // Killing the position takes its services out of their cells at once.
    pos->Kill();
    EXPECT_EQ(FWorld->GetCase(4, 0)->GetServices(), nullptr);
    EXPECT_EQ(FWorld->GetBlock(1, 0)->GetServices(), nullptr);
}

TEST_F(MobilePositionGWTest, FloorChangesTellTheFloorsOnlyWhenTheFloorChanges) {
    auto* unit = TunitBalise::CreateInCamp<TGWUnitProbe>({1500, 1500, 0}, nullptr);
    TMobilePosition* pos = unit->GetMobilePosition();
    auto* floor = XalNew<TFloorProbe>();
    pos->SetPlancher(floor);
    EXPECT_EQ(floor->Added, 1);
    // Setting the floor it already has must neither add the unit twice nor remove and add it
    // again, or the floor's own count of units would drift.
    pos->SetPlancher(floor);
    EXPECT_EQ(floor->Added, 1);
    EXPECT_EQ(floor->Removed, 0);

    // On a floor that holds the point, the unit stands its altitude above it.
    unit->SetAltitude(25);
    // 900 from the floor plus the altitude of 25. The z of 0 given at creation plays no part.
    EXPECT_FLOAT_EQ(pos->Position().z, 925);
    // The z of 0 is ignored here too, because (1200, 1300) lies inside the square and the altitude
    // of 25 is kept across the move.
    unit->SetPosition({1200, 1300, 0});
    EXPECT_FLOAT_EQ(pos->Position().z, 925);
    unit->SetPosition({100, 100, 7});  // outside it: as given
    EXPECT_FLOAT_EQ(pos->Position().z, 7);

    // A dead floor reads nil through the position's weak reference.
    floor->Kill();
    EXPECT_EQ(pos->GetPlancher(), nullptr);
    // Once the collector has run, the reference must still read nil instead of the address of a
    // released floor.
    Collect();
    EXPECT_EQ(pos->GetPlancher(), nullptr);
    // With no floor there is no path case to ask for, and the call has to cope with that.
    EXPECT_EQ(pos->GetPathCase(), nullptr);
    pos->SetPlancher(FWorld->GetPlancher());
    EXPECT_EQ(pos->GetPlancher(), static_cast<TPlancher*>(FWorld->GetPlancher()));
    unit->Kill();
}

TEST_F(MobilePositionGWTest, AWorldPositionShowsOnlyInViewUnhiddenAndShownToThePlayer) {
    auto* unit = TunitBalise::CreateInCamp<TGWUnitProbe>({100, 100, 0}, nullptr);
    TMobilePosition* pos = unit->GetMobilePosition();
    auto* manager = XalNew<TVisibilityManager_UseVirtualVisibleMatrixDependent>();
    manager->CreateWithProxy(pos, XalNew<TVirtualVisibleMatrixDependent>());
    manager->SetInViewZone(true);
    EXPECT_TRUE(unit->IsVisible());
    unit->SetNotShown(true);
    // The not-shown flag is followed by an explicit update before visibility is read. The
    // SetHidden calls further down need none, as they refresh it themselves.
    pos->UpdateVisibility();
    EXPECT_FALSE(unit->IsVisible());
    unit->SetNotShown(false);
    pos->SetHidden(true);
    EXPECT_FALSE(unit->IsVisible());
    pos->SetHidden(false);
    EXPECT_TRUE(unit->IsVisible());
    unit->Kill();
}

TEST_F(MobilePositionGWTest, EnemyMarkersHideUnderTheFogOutsideRecentVision) {
    auto* flags = XalNew<TCFFlags>();
    flags->FGameTime = 100;
    TCamp::InitCamps();
    auto* local = TCamp::CreateNamed("Local", 0);
    auto* enemy = TCamp::CreateNamed("Enemy", 0);
    local->CreateQuadTrees(10, 10, 10, 10, 10);
    WorldContext().LocalCamp = local;
    // Out of the world at first: brought 0.1 inside.
    auto* marker = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D>({3 * 680 + 10, -50, 0}, enemy, {1, 0, 0});
    TD3DVector p;
    marker->GetPosition(p);
    EXPECT_FLOAT_EQ(p.y, 0.1f);
    auto* friendly = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D>({10, 10, 0}, local, {1, 0, 0});
    struct Case {
        bool Fog, Option;
        bool Shown;
    };
    // The fog hides an enemy only when both switches are on; turning off either one shows the
    // marker again. The friendly marker belongs to the local camp and stays shown in all three
    // cases.
    for (const Case& c : {Case{true, true, false}, Case{false, true, true}, Case{true, false, true}}) {
        flags->FUseFogOfWar = c.Fog;
        flags->FFogOfWarOption = c.Option;
        EXPECT_EQ(marker->IsShown(), c.Shown) << c.Fog << c.Option;
        EXPECT_TRUE(friendly->IsShown());
    }
    flags->FUseFogOfWar = flags->FFogOfWarOption = true;
    // Mark takes case indices and not world coordinates. The mark is made at game time 100, which
    // the next step measures from.
    local->GetVisionQuadTree()->Mark(3, 0);  // the local camp sees the marker's case now
    EXPECT_TRUE(marker->IsShown());
    // 111 - 100 = 11 seconds, just past the limit, with no new mark in between.
    flags->FGameTime = 111;  // more than 10 s later
    EXPECT_FALSE(marker->IsShown());
    // The global pointer is cleared before the camp it names is freed, and the markers go before
    // the camps they were created with.
    WorldContext().LocalCamp = nullptr;
    marker->Kill();
    friendly->Kill();
    XalFree(local);
    XalFree(enemy);
    XalFree(flags);
}

TEST_F(MobilePositionGWTest, AMinimalPositionLiesOnTheSlopeOnlyWhenAsked) {
    auto* pos = TMobilePosition::CreateAt<TMobilePositionMinimal>(nullptr, {1000, 1000, 0});
    auto* slope = XalNew<TSlopeProbe>();
    pos->SetPlancher(slope);
    TD3DMatrix m;
    pos->GetMatrix(m);
    EXPECT_NEAR(m.m[0][2], 0, 1e-5f);  // flat: heading (1, 0, 0) stays level
    pos->SetFollowSlope(true);
    // Switching the option must make the stored matrix stale, or the next read would return the
    // flat one computed above.
    EXPECT_FALSE(pos->IsMatrixUpToDate());
    pos->GetMatrix(m);
    // The ground rises 1 per 1 along X, so the heading (1, 0, 0) becomes (1, 0, 1) scaled to
    // length 1, giving 0.70711 twice. The up row is perpendicular to it: (-0.70711, 0, 0.70711).
    EXPECT_NEAR(m.m[0][0], 0.70711f, 1e-4f);  // up the 45 degree slope
    EXPECT_NEAR(m.m[0][2], 0.70711f, 1e-4f);
    EXPECT_NEAR(m.m[2][0], -0.70711f, 1e-4f);
    EXPECT_NEAR(m.m[2][2], 0.70711f, 1e-4f);
    EXPECT_FLOAT_EQ(m.m[3][0], 1000);
    pos->Kill();
    slope->Kill();
}
