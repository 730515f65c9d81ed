/*
 * Builds game worlds from map descriptions and checks their figures, altitudes, topology, floors,
 * refusals and release. In most tests Map makes the description and Build turns it into the
 * current world, which is then read through the world itself, its ground floor, the database or
 * WorldContext(). There is one current world and one FMap at a time, so a test that needs a second
 * description frees the first itself. Killed objects stay readable until Collect has run the
 * deferred collector, and the checks on dead floors rely on that.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/containers/XalList.h"
#include "foundation/memory/XalGC_ForKillObject.h"
#include "foundation/object/XalException.h"
#include "tests/world/grid/GridFixture.h"
#include "world/WorldContext.h"
#include "world/floors/CaseXY.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/grid/TerrainTopology.h"
#include "world/grid/WorldGridSteps.h"
#include "world/grid/XalArraySingle.h"
#include "world/quadtree/QuadTree.h"

namespace {

// A floor over a rectangle at one altitude, as the placed floors are.
class TTestRectFloor : public TPlancherKardun {
public:
    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, Altitude = 0;
    // The edges count as inside, so two floors that share an edge both contain a point on it.
    bool IsInside(float x, float y) const override { return x >= X1 && x <= X2 && y >= Y1 && y <= Y2; }
    float GetAltitudeXY(float, float) const override { return Altitude; }
};

// Cell indices are x / 680 and y / 680 truncated, with the cell of the far edge included: a floor
// from x 100 to 900 and y 100 to 500 is filed in cells (0, 0) and (1, 0). Truncation goes towards
// zero, so the coordinates are expected not to be negative.
TTestRectFloor* MakeRectFloor(float x1, float y1, float x2, float y2, float altitude) {
    auto* f = XalNew<TTestRectFloor>();
    f->X1 = x1, f->Y1 = y1, f->X2 = x2, f->Y2 = y2, f->Altitude = altitude;
    // File it in every floor cell it overlaps.
    for (int cx = int(x1 / 680); cx <= int(x2 / 680); ++cx)
        for (int cy = int(y1 / 680); cy <= int(y2 / 680); ++cy) TCaseXYForPlancherQuadTree::Ensure(cx, cy)->AddPlancher(f);
    return f;
}

class GameWorldTest : public GridFixture {
protected:
    void TearDown() override {
        // The world goes first because it uses the description in FMap, and while FDb still exists
        // because its release takes its names out of the database. Either pointer may be null
        // here, as after the refused maps.
        XalFree(CurrentGameWorld());
        Collect();
        XalFree(FMap);
        GridFixture::TearDown();
    }
    // The deferred kills done.
    static void Collect() {
        TXalGC_ForKillObject* gc = XalGC_ForKillObjectInstance();
        // Runs Delay() + 2 steps, enough to outlast the delay for a kill made just before the
        // call.
        for (int i = 0; i <= gc->Delay() + 1; ++i) gc->Step();
    }
    // A map of n × n cases over a constant field of (samples × samples) at `ground`.
    TMapInfo* Map(int32_t n, int32_t samples, float ground, int32_t sea = 500) {
        // Overwrites FMap without freeing it, so a loop must free and clear the previous one. To
        // have a sample at every case corner, n cases need n + 1 samples, as 129 for 128.
        FMap = XalNew<TMapInfo>();
        auto* c = XalNew<THighFieldCaracConstant>();
        c->Width = c->Height = samples;
        c->Value = ground;
        FMap->HighField = c;
        FMap->NbCaseX = FMap->NbCaseY = n;
        FMap->HauteurMer = sea;
        FMap->DifferenceAltitudePourPenteFaible = 50;
        FMap->DifferenceAltitudePourPenteForte = 200;
        return FMap;
    }
    // The description must outlive the world. The result becomes the current world, which is how
    // TearDown finds it without a stored pointer.
    TGameWorld* Build(TMapInfo* m) {
        TGameWorld* w = TGameWorld::Create(m);
        w->BeforeBuild();
        w->BuildGrids();
        w->BuildCases();
        w->AfterBuild();
        return w;
    }
    TMapInfo* FMap = nullptr;
};

}  // namespace

TEST_F(GameWorldTest, A128CaseMapHasTheFiguresOfTheGrid) {
    TGameWorld* w = Build(Map(128, 129, 600));
    EXPECT_EQ(CurrentGameWorld(), w);
    // 128 cases of 680 make 87040. The radius is half of that less half a case: 43520 − 340 =
    // 43180.
    EXPECT_FLOAT_EQ(w->GetWorldSizeX(), 87040);
    EXPECT_FLOAT_EQ(w->GetRayonArene(), 43180);
    EXPECT_EQ(w->GetBlockCountX(), 32);
    EXPECT_EQ(w->GetBlockCountY(), 32);
    // A block is 87040 / 32 = 2720 wide, or four cases, so x = 2719 is still in block 0 while y =
    // 2720 opens block 1.
    EXPECT_EQ(w->GetBlockAt(Vec3Set(2719, 2720, 0)), w->GetBlock(0, 1));
    EXPECT_EQ(w->GetBlockAt(Vec3Set(87039, 87039, 0)), w->GetBlock(31, 31));
    TD3DVector p = Vec3Set(-5, 90000, 12);
    w->ClampToWorld(p);
    // Clamping stops 0.1 short of the edges and leaves z alone. The result still falls in a case:
    // 87039.9 / 680 is just under 128.
    EXPECT_FLOAT_EQ(p.x, 0.1f);
    EXPECT_FLOAT_EQ(p.y, 87039.9f);
    EXPECT_FLOAT_EQ(p.z, 12);
    // Case indices and borders.
    EXPECT_EQ(w->CaseIndexOf(679.9f), 0);
    EXPECT_EQ(w->CaseIndexOf(680), 1);
    EXPECT_EQ(w->GetCaseAt(Vec3Set(680, 1000, 0)), w->GetCase(1, 1));
    // x = 680 is the edge shared by cases 0 and 1. ContainsPoint accepts it for both, whereas the
    // index lookup above settles on the higher one.
    const TD3DVector border = Vec3Set(680, 700, 0);
    EXPECT_TRUE(w->GetCase(0, 1)->ContainsPoint(border));
    EXPECT_TRUE(w->GetCase(1, 1)->ContainsPoint(border));
    EXPECT_FALSE(w->GetCase(2, 1)->ContainsPoint(border));
    for (auto [r, c] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {128, 0}, {0, 128}})
        EXPECT_EQ(w->GetCaseChecked(r, c), nullptr) << r << "," << c;
    EXPECT_EQ(w->GetCase(127, 3)->GetRow(), 127);
    EXPECT_FLOAT_EQ(w->GetCase(2, 3)->GetOriginY(), 2040);
    TD3DVector centre;
    // The first index runs along x, so the centre is at 2 × 680 + 340 = 1700; z is the ground
    // altitude there.
    w->GetCase(2, 3)->GetCentre(centre);
    EXPECT_FLOAT_EQ(centre.x, 1700);
    EXPECT_FLOAT_EQ(centre.z, 600);
    EXPECT_FLOAT_EQ(w->GetCase(5, 5)->GetMeanAltitude(), 600);
    // The database and the world floor know it.
    EXPECT_EQ(FDb->FindObject("GAMEWORLD/GameWorld"), w);
    EXPECT_EQ(FDb->FindObject("GAMEWORLD/PlancherGameWorld"), w->GetPlancher());
    EXPECT_EQ(WorldContext().WorldFloor, w->GetPlancher());
    EXPECT_EQ(w->GetPlancher()->GetNbCaseX(), 128);
    // The corner pockets lie beyond the radius but are listed; the centre is within it.
    int pockets = 0;
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 128; ++c)
            if (TGameWorld::IsCornerPocket(r, c)) {
                ++pockets;
                EXPECT_TRUE(w->IsBeyondArenaRadius(r, c)) << r << "," << c;
            }
    EXPECT_EQ(pockets, 24);
    EXPECT_FALSE(w->IsBeyondArenaRadius(64, 64));
    // The centre of case (1, 64) is at (1020, 43860), about 42501 from the world's centre and so
    // within 43180. For case (0, 64) the distance is about 43181.
    EXPECT_FALSE(w->IsBeyondArenaRadius(1, 64));
    EXPECT_TRUE(w->IsBeyondArenaRadius(0, 64));  // its centre lies just past the radius
    EXPECT_TRUE(w->IsBeyondArenaRadius(0, 0));
}

TEST_F(GameWorldTest, AltitudesNeverGoBelowTheSea) {
    TMapInfo* m = Map(4, 5, 600);
    TXalArraySingle* f = m->HighField->GetHighField();
    // GetHighField keeps handing back the array it built first, so values stored here, before
    // Build, are the ones the world stands on.
    for (int y = 0; y < 5; ++y) f->SetItem(0, y, 100);  // the low-X edge sinks under the sea
    TGameWorld* w = Build(m);
    // At x = 10 the ground is 100 + 500 × 10 / 680, about 107, so the sea level of 500 is returned
    // in its place.
    EXPECT_FLOAT_EQ(w->GetAltitudeXY(10, 1000), 500);
    EXPECT_FLOAT_EQ(w->GetAltitudeXY(2000, 1000), 600);
    // A point outside is first brought to the nearest edge: x = −300 reads the sunken side and x =
    // 5000 the far side at 600.
    EXPECT_FLOAT_EQ(w->GetAltitudeClamped(-300, 1000), 500);
    EXPECT_FLOAT_EQ(w->GetAltitudeClamped(5000, 1000), 600);
    // The floor itself reads the ground under the sea; outside it samples the clamped point.
    TPlancherGameWorld* floor = w->GetPlancher();
    EXPECT_LT(floor->GetAltitudeXY(10, 1000), 500);
    EXPECT_FLOAT_EQ(floor->GetAltitudeOnFloor(-10, 5), floor->GetAltitudeXY(0.01f, 5));
    const TD3DVector in = floor->ClampInside(Vec3Set(-10, 3000, 77));
    // The floor's margin is 0.01 where ClampToWorld keeps 0.1. Four cases make 2720, so y = 3000
    // becomes 2719.99.
    EXPECT_FLOAT_EQ(in.x, 0.01f);
    EXPECT_FLOAT_EQ(in.y, 2720 - 0.01f);
    EXPECT_FLOAT_EQ(in.z, 77);
    // Flat ground: the normal points up and the local frame is the world's.
    const TD3DVector n = floor->GetNormal(Vec3Set(2000, 1500, 0));
    EXPECT_NEAR(n.x, 0, 1e-6);
    EXPECT_NEAR(n.y, 0, 1e-6);
    EXPECT_NEAR(n.z, 1, 1e-6);
    TD3DMatrix frame;
    // A marker: it survives the call below, so GetLocalRepere does not write this element and a
    // caller who needs a full matrix must set it beforehand.
    frame.m[0][3] = 9;
    floor->GetLocalRepere(Vec3Set(2000, 1500, 600), frame);
    EXPECT_NEAR(frame.m[0][0], 1, 1e-6);
    EXPECT_NEAR(frame.m[1][1], 1, 1e-6);
    EXPECT_NEAR(frame.m[2][2], 1, 1e-6);
    EXPECT_FLOAT_EQ(frame.m[3][0], 2000);
    EXPECT_FLOAT_EQ(frame.m[0][3], 9);
    // The rectangle topology of the whole world: sea and flat land, not pure.
    TBasicCaseTopology* t = w->GetTopologyOfRect(0, 0, w->GetWorldSizeX(), w->GetWorldSizeY());
    EXPECT_TRUE(t->IsMer() && t->IsPlaine());
    EXPECT_FALSE(t->IsPure());
    XalFree(t);
}

TEST_F(GameWorldTest, PathCellKindsPreferSeaThenSteepThenGentle) {
    struct TCase {
        bool Sea, Steep, Gentle, Flat;
        const char* Name;
        bool Expanded;
    };
    // Expanded is true in the rows that merge two kinds and false in those with a single kind,
    // whichever name wins.
    const TCase cases[] = {
        {false, true, false, true, "PenteForte", true},  // steep wins; the flat ground is expanded
        {false, false, false, true, "Plaine", false},
        {true, false, true, false, "Mer", true},
        {true, false, false, false, "Mer", false},
        {false, true, false, false, "PenteForte", false},
        {false, true, true, false, "PenteForte", true},
    };
    for (const TCase& c : cases) {
        auto* t = XalNew<TBasicCaseTopology>();
        auto* part = XalNew<TBasicCaseTopology>();
        for (auto [on, set] : std::vector<std::pair<bool, void (TBasicCaseTopology::*)(bool)>>{
                 {c.Sea, &TBasicCaseTopology::SetMer},
                 {c.Steep, &TBasicCaseTopology::SetPenteForte},
                 {c.Gentle, &TBasicCaseTopology::SetPenteFaible},
                 {c.Flat, &TBasicCaseTopology::SetPlaine}}) {
            if (!on) continue;
            // The same part serves for each kind; without the reset it would still carry the kinds
            // of earlier turns into the merge.
            part->Reset();
            (part->*set)(true);
            t->Merge(*part);
        }
        EXPECT_STREQ(TGameWorld::PathTopologyNameOf(*t), c.Name);
        EXPECT_EQ(TGameWorld::IsExpandedAtBuild(*t), c.Expanded) << c.Name;
        XalFree(part);
        XalFree(t);
    }
}

TEST_F(GameWorldTest, ReleaseClearsTheCurrentWorldItsFloorAndItsNames) {
    TGameWorld* w = Build(Map(8, 9, 600));
    TPlancherGameWorld* floor = w->GetPlancher();
    const int floors = TPlancher::GetPlancherList()->GetCount();
    XalFree(w);
    EXPECT_EQ(CurrentGameWorld(), nullptr);
    EXPECT_EQ(WorldContext().WorldFloor, nullptr);
    EXPECT_EQ(FDb->FindObject("GAMEWORLD/GameWorld"), nullptr);
    EXPECT_EQ(FDb->FindObject("GAMEWORLD/PlancherGameWorld"), nullptr);
    // The floor is dead but not yet destroyed, so its flag can still be read; Collect must come
    // after this check.
    EXPECT_TRUE(floor->IsXalDead());
    EXPECT_EQ(TPlancher::GetPlancherList()->GetCount(), floors - 1);
    Collect();
}

TEST_F(GameWorldTest, MapsThatCannotMakeAWorldAreRefusedAndLeaveNone) {
    const struct {
        const char* What;
        int32_t N;
        bool Field;
    } cases[] = {{"no height field", 4, false}, {"no case", 0, true}, {"too many cases", 40000, true}};
    for (const auto& c : cases) {
        TMapInfo* m = Map(c.N, 5, 600);
        // Map always attaches a field, so this row frees it again to get a description without
        // one.
        if (!c.Field) XalFreeAndNil(m->HighField);
        EXPECT_THROW(TGameWorld::Create(m), EXalReadError) << c.What;
        EXPECT_EQ(CurrentGameWorld(), nullptr) << c.What;
        EXPECT_EQ(WorldContext().WorldFloor, nullptr) << c.What;
        // Map would overwrite the pointer on the next turn, and TearDown must not find a freed
        // description.
        XalFreeAndNil(FMap);
    }
    Collect();
}

TEST_F(GameWorldTest, MapInfoLoadReportsContradictoryThresholds) {
    const struct {
        const char* Values;
        std::vector<std::string> Messages;
    } cases[] = {
        {"DifferenceAltitudePourPenteFaible = 10.0 DifferenceAltitudePourPenteForte = 20.0", {}},
        {"DifferenceAltitudePourPenteFaible = -1.0 DifferenceAltitudePourPenteForte = 20.0",
         {"Il faut DifferenceAltitudePourPenteFaible >= 0 dans TMapInfo"}},
        {"DifferenceAltitudePourPenteFaible = 30.0 DifferenceAltitudePourPenteForte = 20.0",
         {"Il faut DifferenceAltitudePourPenteFaible <= DifferenceAltitudePourPenteForte dans TMapInfo"}},
        {"DifferenceAltitudePourPenteFaible = -5.0 DifferenceAltitudePourPenteForte = -6.0",
         {"Il faut DifferenceAltitudePourPenteFaible >= 0 dans TMapInfo",
          "Il faut DifferenceAltitudePourPenteFaible <= DifferenceAltitudePourPenteForte dans TMapInfo"}},
    };
    for (const auto& c : cases) {
        // Without this the messages of the previous row would be counted again.
        FDialogs.Headless.ClearShown();
        TSuperXalObject* o = Load(std::string("object M : TMapInfo NbCaseX = 4 ") + c.Values + " end");
        auto* m = dynamic_cast<TMapInfo*>(o);
        ASSERT_NE(m, nullptr) << c.Values;
        // Loading goes on: the values stay as loaded.
        EXPECT_EQ(m->NbCaseX, 4);
        std::vector<std::string> shown;
        for (const auto& d : FDialogs.Headless.Shown()) shown.push_back(d.Text);
        // Number and order both matter: with −5 and −6 the two rules fail, and the message about
        // the sign comes first.
        EXPECT_EQ(shown, c.Messages) << c.Values;
        XalFree(o);
    }
}

TEST_F(GameWorldTest, FloorAtAPointPrefersTheHighestContainingFloor) {
    Build(Map(8, 9, 600));
    TPlancherGameWorld* ground = WorldContext().WorldFloor;
    // No floor cell: the world floor.
    EXPECT_EQ(ground->GetPlancherAt(Vec3Set(3000, 3000, 0)), ground);
    TTestRectFloor* low = MakeRectFloor(100, 100, 900, 500, 200);  // lower than the ground, still chosen
    EXPECT_EQ(ground->GetPlancherAt(Vec3Set(300, 300, 0)), low);
    EXPECT_EQ(ground->GetPlancherAt(Vec3Set(950, 300, 0)), ground);  // in the cell, outside the floor
    TTestRectFloor* high = MakeRectFloor(200, 200, 400, 400, 900);
    EXPECT_EQ(ground->GetPlancherAt(Vec3Set(300, 300, 0)), high);
    TTestRectFloor* twin = MakeRectFloor(200, 200, 400, 400, 900);  // equal altitude: filed last wins
    EXPECT_EQ(ground->GetPlancherAt(Vec3Set(300, 300, 0)), twin);
    // Killed floors leave their cells; the cell whose last floor went leaves the tree.
    ASSERT_NE(TCaseXYForPlancherQuadTree::Find(1, 0), nullptr);
    // Only low, which reaches x = 900, is filed here; high and twin end at 400 and lie in cell (0,
    // 0) alone. Killing low therefore empties this cell.
    EXPECT_EQ(TCaseXYForPlancherQuadTree::Find(1, 0)->GetList()->Count(), 1);
    low->Kill();
    EXPECT_EQ(TCaseXYForPlancherQuadTree::Find(1, 0), nullptr);
    // A kill takes the floor out of lookups at once, though Collect has not run yet.
    twin->Kill();
    EXPECT_EQ(ground->GetPlancherAt(Vec3Set(300, 300, 0)), high);
    high->Kill();
    EXPECT_EQ(TCaseXYForPlancherQuadTree::Find(0, 0), nullptr);
    EXPECT_EQ(ground->GetPlancherAt(Vec3Set(300, 300, 0)), ground);
    Collect();
}

TEST_F(GameWorldTest, PositionFloorHolderKeepsTheWorldFloorAsAFlagAndOthersWeakly) {
    Build(Map(8, 9, 600));
    TPlancherGameWorld* ground = WorldContext().WorldFloor;
    auto* holder = XalNew<TPlancherOptimContainer>();
    holder->SetPlancher(ground);
    EXPECT_TRUE(holder->IsWorldFloor());
    EXPECT_EQ(holder->GetPlancher(), ground);
    auto* other = XalNew<TTestRectFloor>();
    holder->SetPlancher(other);
    EXPECT_FALSE(holder->IsWorldFloor());
    EXPECT_EQ(holder->GetPlancher(), other);
    // The holder reads null right after the kill, before any collection, so its users must be
    // ready for null.
    other->Kill();
    EXPECT_EQ(holder->GetPlancher(), nullptr);
    // Null means no floor at all; it does not fall back to the world floor.
    holder->SetPlancher(nullptr);
    EXPECT_EQ(holder->GetPlancher(), nullptr);
    XalFree(holder);
    Collect();
}

// The duel arena's own data: the start-up step builds its world from "CarteInfo/MapInfo".
TEST_F(GameWorldTest, DemoArenaBuildsFromItsMapInfo) {
    for (const char* rel : {"Data/Cartes/MapDuel/Map.QDL", "Data/Cartes/MapDuel/MapDuel.IFF"}) {
        std::string bytes;
        // The files are copied from the source tree, or from the current folder when the variable
        // is unset, into the temporary root where the loader looks.
        const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
        ASSERT_TRUE(platform::ReadWholeFile(std::string(src ? src : ".") + "/data/Kardun/" + rel, bytes)) << rel;
        Write(rel, bytes);
    }
    EXPECT_THROW(BuildGameWorldFromMapInfo(), EXalReadError);  // not loaded yet
    TQDLDatabase_Load::Global()->LoadFileInNamespace("CarteInfo", "Data\\Cartes\\MapDuel\\Map.QDL");
    // Loading reports problems through dialogs, which are quiet here, so each one shown is turned
    // into a failure.
    for (const auto& d : FDialogs.Headless.Shown()) ADD_FAILURE() << d.Text;
    TGameWorld* w = BuildGameWorldFromMapInfo();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetSizeInCaseX(), 16);
    // Four intervals to a case and one closing sample: 16 × 4 + 1 = 65.
    EXPECT_EQ(w->GetHighField()->GetWidth(), 65);
    EXPECT_FLOAT_EQ(w->GetHauteurMer(), 500);
    TTerrainTopology* topo = w->GetTerrainTopology();
    // The lake in the low corner is sea, the flat middle is land, the hill is steep, the slope gentle.
    auto kind = [&](int r, int c) {
        TBasicCaseTopology* t = topo->GetCaseTopology(r, c);
        // The star marks a case of mixed kinds, so a comparison with the bare name also demands a
        // pure case.
        const std::string k = std::string(TGameWorld::PathTopologyNameOf(*t)) + (t->IsPure() ? "" : "*");
        XalFree(t);
        return k;
    };
    EXPECT_EQ(kind(1, 1), "Mer");
    EXPECT_EQ(kind(7, 4), "Plaine");
    EXPECT_EQ(kind(14, 8), "PenteFaible");
    // Ten characters are the length of "PenteForte", which drops the star: this case may be mixed.
    EXPECT_EQ(kind(4, 9).substr(0, 10), "PenteForte");
    EXPECT_FLOAT_EQ(w->GetAltitudeXY(1020, 1020), 500);
    EXPECT_GT(w->GetCase(5, 11)->GetMeanAltitude(), 1200);
    // A second build replaces the first world.
    TGameWorld* again = BuildGameWorldFromMapInfo();
    EXPECT_EQ(CurrentGameWorld(), again);
    // The world goes before the map's description, whose characteristic owns the height field.
    XalFree(again);
    // FMap stays null in this test, so the description goes with its namespace and not through
    // TearDown.
    FDb->KillNamespace("CarteInfo");
}
