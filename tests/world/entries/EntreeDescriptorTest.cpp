// Entry descriptors: where a building is entered, at one helper point or along a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "foundation/math/LineEquation3D.h"
#include "foundation/math/NewD3DVectorList.h"
#include "foundation/memory/XalGC.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "render/scene/ase/ASEParse.h"
#include "render/scene/ase/MemASE.h"
#include "tests/world/grid/GridFixture.h"
#include "world/entries/EntreeDescriptor.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/UnitBalise.h"

namespace {

// Exact equality of two vectors, printed when it fails.
::testing::AssertionResult EntreeVecEq(const TD3DVector& a, const TD3DVector& b) {
    // No tolerance here: it suits values that come out of the same computation or need no
    // rounding. Rotated positions are compared with EXPECT_NEAR instead.
    if (a.x == b.x && a.y == b.y && a.z == b.z) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") != (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

// Helper meshes given by the test: name → (position, X axis) in the model frame.
struct TEntreeHelpers {
    std::map<std::string, std::pair<TD3DVector, TD3DVector>> Points;
    // Builds a row-vector matrix: row 0 is the helper's X axis, row 3 its position. Rows 1 and 2
    // stay those of the identity, so with an axis other than X the result is no true rotation;
    // tests may count on the X axis and the position only. An unknown name returns false and
    // leaves the output untouched.
    bool Find(const std::string& name, TD3DMatrix& out) const {
        auto it = Points.find(name);
        if (it == Points.end()) return false;
        out = TD3DMatrix{};
        for (int i = 0; i < 4; ++i) out.m[i][i] = 1;
        out.m[0][0] = it->second.second.x;
        out.m[0][1] = it->second.second.y;
        out.m[0][2] = it->second.second.z;
        out.m[3][0] = it->second.first.x;
        out.m[3][1] = it->second.first.y;
        out.m[3][2] = it->second.first.z;
        return true;
    }
};

// Answers the descriptor's helper lookups from the test's table, so its geometry can be tested
// without loading a mesh.
class TEntreePonctuelleProbe : public TEntreeDescriptorPonctuelle {
    XAL_CLASS(TEntreePonctuelleProbe, TEntreeDescriptorPonctuelle)
public:
    bool GetASEMatrix(const std::string& name, TD3DMatrix& out) override { return Helpers->Find(name, out); }
    // Must be set before any geometry call, as GetASEMatrix dereferences it unchecked. The table
    // is borrowed from the fixture, not owned.
    const TEntreeHelpers* Helpers = nullptr;
};

class TEntreeLigneProbe : public TEntreeDescriptorLigne {
    XAL_CLASS(TEntreeLigneProbe, TEntreeDescriptorLigne)
public:
    bool GetASEMatrix(const std::string& name, TD3DMatrix& out) override { return Helpers->Find(name, out); }
    const TEntreeHelpers* Helpers = nullptr;
};

// Stands for the building and, through At, for the units that approach it as well.
class TEntreeBuildingProbe : public TunitBalise {
    XAL_CLASS(TEntreeBuildingProbe, TunitBalise)
public:
    TMobilePosition* CreateMobilePosition(const TD3DVector& point) override {
        return TMobilePosition::CreateAt<TMobilePosition3DIndependant>(this, point);
    }
};

class EntreeDescriptorTest : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
    }
    // Order matters: descriptors and units go first, then the collector is stepped while its
    // singletons still exist, and the grid comes down last, the reverse of SetUp.
    void TearDown() override {
        for (TSuperXalObject* o : FOwned) XalFree(o);
        KillMapUnits();
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
        GridFixture::TearDown();
    }
    // With the default heading the model axes match the world's, so a helper's world position is
    // simply its model position plus p. The unit is not put in FOwned; KillMapUnits deals with it
    // in TearDown.
    TunitBalise* At(const TD3DVector& p, const TD3DVector& heading = {1, 0, 0}) {
        auto* u = TunitBalise::CreateInCamp<TEntreeBuildingProbe>(p, nullptr);
        u->SetOrientation(heading);
        return u;
    }
    // Each call rewrites the same two entries, "A" and "B", in the table all probes share, so a
    // descriptor from an earlier call would then see the new points. Use one line at a time in a
    // test.
    TEntreeLigneProbe* Line(const TD3DVector& a, const TD3DVector& b, const TD3DVector& axis = {1, 0, 0}) {
        FHelpers.Points["A"] = {a, axis};
        FHelpers.Points["B"] = {b, axis};
        auto* d = XalNew<TEntreeLigneProbe>();
        d->Helpers = &FHelpers;
        d->ASEPoint1 = "A";
        d->ASEPoint2 = "B";
        FOwned.push_back(d);
        return d;
    }
    TEntreeHelpers FHelpers;
    // Descriptors made by the tests, freed in TearDown even when an ASSERT leaves the test early.
    std::vector<TSuperXalObject*> FOwned;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TEntreePonctuelleProbe)
XAL_IMPLEMENT_CLASS(TEntreeLigneProbe)
XAL_IMPLEMENT_CLASS(TEntreeBuildingProbe)

TEST_F(EntreeDescriptorTest, APointEntryIsItsHelperInTheWorldWhateverIsAsked) {
    FHelpers.Points["Porte"] = {{100, 0, 20}, {1, 0, 0}};
    auto* d = XalNew<TEntreePonctuelleProbe>();
    FOwned.push_back(d);
    d->Helpers = &FHelpers;
    d->ASEPoint = "Porte";
    // A building turned a quarter: its X axis along world Y.
    TunitBalise* building = At({1000, 2000, 0}, {0, 1, 0});
    TD3DVector p;
    // The quarter turn sends the helper's 100 along model X to world Y: (1000, 2000 + 100, 0 +
    // 20). The tolerance absorbs the rounding of the rotation.
    d->GetPosition(building, p);
    EXPECT_NEAR(p.x, 1000, 1e-3);
    EXPECT_NEAR(p.y, 2100, 1e-3);
    EXPECT_NEAR(p.z, 20, 1e-3);
    TD3DVector q;
    d->GetNearestPoint({0, 0, 0}, building, q);
    EXPECT_TRUE(EntreeVecEq(q, p));
    d->GetCrossingPoint({0, 0, 0}, {5000, 5000, 0}, {0, 0, 0}, building, q);
    EXPECT_TRUE(EntreeVecEq(q, p));
    // GetPoints hands over a new list that the caller must free.
    TNewD3DVectorList* points = d->GetPoints(building);
    ASSERT_EQ(points->GetCount(), 1);
    EXPECT_TRUE(EntreeVecEq(points->Item(0), p));
    XalFree(points);
    TSegment2D along;
    along.CreateFromPoints({0, 0, 0}, {0, 100, 0});
    // A point entry faces nothing: both values of the last argument give false, so reversing is
    // not a plain negation of the answer.
    EXPECT_FALSE(d->IsFacing(along, building, false));
    EXPECT_FALSE(d->IsFacing(along, building, true));
}

TEST_F(EntreeDescriptorTest, AUnitIsAtTheEntryBelowFiveUnitsHorizontallyWhateverItsHeight) {
    TunitBalise* building = At({1000, 1000, 0});
    TEntreeLigneProbe* d = Line({-100, 0, 0}, {100, 0, 0});
    struct Case {
        TD3DVector Unit;
        bool At;
    };
    // The line spans x 900 to 1100 at y 1000. The limit is strict and holds past the ends too: 4.9
    // away is at the entry, exactly 5 is not, whether beside the line (y 1005) or beyond its end
    // (x 1105). Heights of 800 and -300 change nothing.
    for (const Case& c : {Case{{1050, 1004.9f, 800}, true}, Case{{1050, 1005, 0}, false}, Case{{1104.9f, 1000, 0}, true},
                          Case{{1105, 1000, -300}, false}}) {
        TunitBalise* u = At(c.Unit);
        EXPECT_EQ(d->IsAtEntree(u, building), c.At) << c.Unit.x << "," << c.Unit.y;
    }
    // The entry position for a unit: the segment's point nearest to it, kept between the ends.
    TD3DVector p;
    // x 1300 lies past the end and is brought back to 1100; x 1020 below falls within the line and
    // is kept.
    d->GetEntreePositionFor(At({1300, 1050, 0}), building, nullptr, p);
    EXPECT_FLOAT_EQ(p.x, 1100);
    EXPECT_FLOAT_EQ(p.y, 1000);
    d->GetEntreePositionFor(At({1020, 900, 0}), building, nullptr, p);
    EXPECT_FLOAT_EQ(p.x, 1020);
}

TEST_F(EntreeDescriptorTest, LinePointsAreCutEveryFifthOfACellWithBothEnds) {
    TunitBalise* building = At({1000, 1000, 0});
    struct Case {
        float Length;
        int Points;
    };
    // A fifth of a 680 cell is 136, and the counts are the whole fifths in the length plus 2: 100
    // gives 0 + 2, 136 gives 1 + 2, 300 gives 2 + 2. A line of no length still gives both ends, at
    // the same place.
    for (const Case& c : {Case{100, 2}, Case{136, 3}, Case{300, 4}, Case{0, 2}}) {
        TEntreeLigneProbe* d = Line({0, 0, 5}, {c.Length, 0, 5});
        TNewD3DVectorList* points = d->GetPoints(building);
        ASSERT_EQ(points->GetCount(), c.Points) << c.Length;
        EXPECT_TRUE(EntreeVecEq(points->Item(0), TD3DVector{1000, 1000, 5}));
        EXPECT_TRUE(EntreeVecEq(points->Item(c.Points - 1), TD3DVector{1000 + c.Length, 1000, 5}));
        XalFree(points);
    }
}

TEST_F(EntreeDescriptorTest, CrossingPointsStayWithinATenthOfACellOfTheReference) {
    TunitBalise* building = At({1000, 1000, 0});
    TEntreeLigneProbe* d = Line({-100, 0, 0}, {100, 0, 0});
    TD3DVector p;
    // Across the line.
    d->GetCrossingPoint({1050, 900, 0}, {1050, 1100, 0}, {1040, 1000, 0}, building, p);
    // The crossing (1050, 1000) is only 10 from the reference, under the limit of 68, so it is not
    // moved.
    EXPECT_NEAR(p.x, 1050, 1e-3);
    EXPECT_NEAR(p.y, 1000, 1e-3);
    // Missing it: the middle, pulled toward the reference.
    d->GetCrossingPoint({2000, 900, 0}, {2000, 1100, 0}, {1300, 1000, 0}, building, p);
    // The path at x 2000 passes beyond the end at 1100, so the middle (1000, 1000) is taken. It is
    // 300 from the reference, so it is pulled to 68, a tenth of 680, from it: x 1232.
    EXPECT_NEAR(p.x, 1300 - 68, 1e-2);
    EXPECT_NEAR(p.y, 1000, 1e-3);
    // A path of one point: that point.
    d->GetCrossingPoint({1500, 1500, 0}, {1500, 1500, 0}, {1510, 1500, 0}, building, p);
    EXPECT_TRUE(EntreeVecEq(p, TD3DVector{1500, 1500, 0}));
}

TEST_F(EntreeDescriptorTest, ALineFacesTrajectoriesAlongItsHelpersAxisAndAgainstItWhenReversed) {
    TunitBalise* building = At({1000, 1000, 0}, {0, 1, 0});
    // Helpers' X axis is the building's; the building's X is world Y.
    TEntreeLigneProbe* d = Line({0, -100, 0}, {0, 100, 0}, {1, 0, 0});
    // Both trajectories run far from the building at (1000, 1000): direction alone decides, not
    // whether the path meets the line.
    TSegment2D north, south;
    north.CreateFromPoints({0, 0, 0}, {0, 50, 0});
    south.CreateFromPoints({0, 50, 0}, {0, 0, 0});
    EXPECT_TRUE(d->IsFacing(north, building, false));
    EXPECT_FALSE(d->IsFacing(north, building, true));
    EXPECT_FALSE(d->IsFacing(south, building, false));
    EXPECT_TRUE(d->IsFacing(south, building, true));
}

TEST_F(EntreeDescriptorTest, LoadChecksNameTheMissingHelpers) {
    struct Check {
        const char* Text;
        std::vector<std::string> Messages;
    };
    // The lists are compared whole, so the order and number of messages count: with both helpers
    // missing, ASEPoint1 is reported before ASEPoint2.
    for (const Check& c :
         {Check{"object X : TEntreeDescriptorPonctuelle end", {"Il faut definir ASEPoint dans TEntreeDescriptorPonctuelle"}},
          Check{"object X : TEntreeDescriptorLigne ASEPoint1 = 'A' end",
                {"Il faut definir ASEPoint2 dans TEntreeDescriptorLigne"}},
          Check{"object X : TEntreeDescriptorLigne end",
                {"Il faut definir ASEPoint1 dans TEntreeDescriptorLigne",
                 "Il faut definir ASEPoint2 dans TEntreeDescriptorLigne"}},
          Check{"object X : TEntreeDescriptorLigne ASEPoint1 = 'A' ASEPoint2 = 'B' end", {}},
          Check{"object X : TEntreeDescriptorPonctuelle ASEPoint = 'P' end", {}}}) {
        // Shown dialogs pile up from one load to the next, so they are cleared to keep each case
        // to its own messages.
        FDialogs.Headless.ClearShown();
        TSuperXalObject* o = Load(c.Text);
        // A missing helper is reported but does not stop the load: the object is still returned,
        // and the test frees it.
        ASSERT_NE(o, nullptr) << c.Text;
        std::vector<std::string> texts;
        for (const auto& d : FDialogs.Headless.Shown()) texts.push_back(d.Text);
        EXPECT_EQ(texts, c.Messages) << c.Text;
        XalFree(o);
    }
}

// The duel arena's tower is entered along its west face: the entry of the building data, between
// the two marker meshes, whose pivots stand at the face's ends with their X axes facing out.
TEST_F(EntreeDescriptorTest, TheDemoTowersEntryLineAndItsMarkers) {
    // The test reads the real game data, so it needs this variable to point at the source tree and
    // fails without it.
    const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(std::string(src) + "/data/Kardun/Data/Cartes/MapDuel/Batiments.qdl", bytes));
    Write("Data/Cartes/MapDuel/Batiments.qdl", bytes);
    TQDLDatabase_Load::Global()->LoadFileInNamespace("Batiments", "Data\\Cartes\\MapDuel\\Batiments.qdl");
    // Any dialog shown by now, such as a load check's message, counts as a failure.
    for (const auto& d : FDialogs.Headless.Shown()) ADD_FAILURE() << d.Text;
    auto* entry = dynamic_cast<TEntreeDescriptorLigne*>(FDb->FindObject("Batiments/EntreeTour"));
    ASSERT_NE(entry, nullptr);

    // The markers as the mesh cache gives them: the object the name selects after "£", its node
    // matrix mirrored on y into the engine's frame.
    for (const std::string& name : {entry->ASEPoint1, entry->ASEPoint2}) {
        // "£" takes two bytes in UTF-8. What stands before it is the mesh path, to which
        // "LOD0.ASE" is appended directly.
        ASSERT_NE(name.find("\xC2\xA3"), std::string::npos) << name;
        std::string rel = name.substr(0, name.find("\xC2\xA3"));
        std::replace(rel.begin(), rel.end(), '\\', '/');
        std::string ase;
        ASSERT_TRUE(platform::ReadWholeFile(std::string(src) + "/data/Kardun/" + rel + "LOD0.ASE", ase)) << rel;
        TMemASE* mesh = ParseASEText(ase, rel);
        // Exactly one object is required because item 0 is then taken without matching the name
        // after "£".
        ASSERT_TRUE(mesh && mesh->GeomObjectList && mesh->GeomObjectList->GetCount() == 1) << rel;
        auto* g = dynamic_cast<TMemASEGeomObject*>(static_cast<TSuperXalObject*>(mesh->GeomObjectList->GetItem(0)));
        ASSERT_TRUE(g && g->NodeTM);
        auto mirrored = [](TD3DVector v) { return TD3DVector{v.x, -v.y, v.z}; };
        // Stored under the full name, "£" part included, since that is the string the descriptor
        // asks for. Position and X axis are both mirrored, so they stay in the same frame.
        FHelpers.Points[name] = {mirrored(g->NodeTM->TM_ROW3), mirrored(g->NodeTM->TM_ROW0)};
        XalFree(mesh);
    }
    // The loaded entry has no access to the test's table, so a probe takes over its two helper
    // names and is tested in its place.
    auto* probe = XalNew<TEntreeLigneProbe>();
    FOwned.push_back(probe);
    probe->Helpers = &FHelpers;
    probe->ASEPoint1 = entry->ASEPoint1;
    probe->ASEPoint2 = entry->ASEPoint2;
    TunitBalise* tower = At({8 * 680, 5 * 680, 0});
    TD3DVector middle;
    probe->GetPosition(tower, middle);
    // The tower stands at x 5440, so its west face is at 5440 - 760 = 4680.
    EXPECT_FLOAT_EQ(middle.x, 8 * 680 - 760);
    EXPECT_FLOAT_EQ(middle.y, 5 * 680);
    TNewD3DVectorList* points = probe->GetPoints(tower);
    EXPECT_EQ(points->GetCount(), 3);  // 240 long: cut in two
    XalFree(points);
    // A unit walking west out of the door faces the entry; one walking in, when reversed.
    TSegment2D out;
    // Runs from x 4740 to 4540, through the face at 4680 and along the markers' outward axis.
    out.CreateFromPoints({8 * 680 - 700, 5 * 680, 0}, {8 * 680 - 900, 5 * 680, 0});
    EXPECT_TRUE(probe->IsFacing(out, tower, false));
    EXPECT_FALSE(probe->IsFacing(out, tower, true));
    // The entry belongs to this namespace and must not be used afterwards; the probe stays valid
    // until TearDown, as the test made it itself.
    FDb->KillNamespace("Batiments");
}
