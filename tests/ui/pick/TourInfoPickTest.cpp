// What lies under the mouse over a small flat world: the ground a ray meets in the scene's box
// tree, a raised floor, the units whose boxes the cursor touches, and the centre of the view.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "platform/input/InputMessages.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/visibility/BoxTree.h"
#include "render/scene/visibility/Ray.h"
#include "render/scene/visibility/VirtualVisible.h"
#include "render/world/models/BoundingBoxDescriptor.h"
#include "effects/types/TypeWarrior.h"
#include "tests/world/grid/FlatWorld.h"
#include "ui/UiContext.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/pick/TourInfoPick.h"
#include "units/combat/SoldatCarac.h"
#include "world/WorldContext.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"
#include "world/units/UnitBaliseMinimal.h"

namespace {

// Adds nothing to its base; it gives Unit() a concrete class to name as the template argument of
// CreateOriented.
class TPickProbeUnit : public TUnitBaliseMinimal3D_Orientation3D {
    XAL_CLASS(TPickProbeUnit, TUnitBaliseMinimal3D_Orientation3D)
};

// A horizontal rectangle at height z that a ray meets from above or below.
class TFlatPickable : public TBoxTreePickableObject {
public:
    // The node and owner pass straight to the base. The owner is what tells the floors apart: the
    // deck carries Raised, while the ground carries null and is reported as the world's floor.
    TFlatPickable(TBoxTreeNode* node, TSuperXalObject* owner, float x0, float y0, float x1, float y1, float z)
        : TBoxTreePickableObject(node, owner), X0(x0), Y0(y0), X1(x1), Y1(y1), Z(z) {}
    // Solves Z = origin.z + t * direction.z, then checks that the point lies in the rectangle.
    // From the fixture's camera, z 4000 with slope -0.8, the ground at 600 gives t = (600 - 4000)
    // / -0.8 = 4250, so y = -1500 + 4250 = 2750. On a miss, point and distance stay as the caller
    // left them.
    bool PickRay(const TRay& ray, TD3DVector& point, float& distance) override {
        // A ray almost parallel to the plane would make the division below blow up, so it counts
        // as a miss.
        if (std::fabs(ray.Direction.z) < 1e-6f) return false;
        const float t = (Z - ray.Origin.z) / ray.Direction.z;
        // Zero or negative t puts the plane at the origin or behind it, where a ray does not
        // reach.
        if (t <= 0) return false;
        const TD3DVector p{ray.Origin.x + ray.Direction.x * t, ray.Origin.y + ray.Direction.y * t, Z};
        // The comparisons are strict, so a point exactly on an edge still hits.
        if (p.x < X0 || p.x > X1 || p.y < Y0 || p.y > Y1) return false;
        point = p;
        // The true length from the origin, not t: the two agree only for a direction of length
        // one, and hits on several objects must be comparable.
        distance = VecDistance(ray.Origin, p);
        return true;
    }
    float X0, Y0, X1, Y1, Z;
};

// Gives the root of the tree a fixed box, far larger than the 5440-wide ground, so that both flat
// objects fit inside it.
struct TBigBox : public IIBoxTreeBoxProvider, public TSuperXalObject {
    bool HasBox() override { return true; }
    void GetBox(TD3DVector& a, TD3DVector& b) override { a = {-1e5f, -1e5f, -1e5f}, b = {1e5f, 1e5f, 1e5f}; }
};

// Traits the test decides: which units are selectable, which have an interface box, which move.
class TTestTraits : public IIPickUnitTraits {
public:
    // Selectable is the default here; a test names the exceptions in NotSelectable.
    bool IsSelectionnable(TunitBalise* unit) override { return !NotSelectable.count(unit); }
    // The first of the pair is the offset of the box's centre from the unit, the second its full
    // size, not its half. A unit missing from Boxes returns false and leaves both outputs alone,
    // which is how the helper comes to its default box.
    bool GetSelectionBox(TunitBalise* unit, TD3DVector& offset, TD3DVector& size) override {
        auto it = Boxes.find(unit);
        if (it == Boxes.end()) return false;
        offset = it->second.first;
        size = it->second.second;
        return true;
    }
    bool IsMovingWarrior(TunitBalise* unit) override { return Moving.count(unit) != 0; }
    std::set<TunitBalise*> NotSelectable, Moving;
    std::map<TunitBalise*, std::pair<TD3DVector, TD3DVector>> Boxes;
};

// Installed as the scene's visibility manager factory. The manager is put in the view zone at
// once, because these tests run no visibility pass that would do it.
TVisibilityManager* InView(TMobilePosition* p) {
    auto* m = XalNew<TVisibilityManager_UseVirtualVisibleMatrixDependent>();
    m->CreateWithProxy(p, XalNew<TVirtualVisibleMatrixDependent>());
    m->SetInViewZone(true);
    return m;
}

// The game's pick counting its screen picks.
class TCountingPick : public TTourInfoPickKardun {
    XAL_CLASS(TCountingPick, TTourInfoPickKardun)
public:
    // Counts before forwarding, so an attempt that hits nothing is counted as well. The tests use
    // the difference between two counts to tell whether the mouse, the centre or both were tried.
    bool PickAtScreenPoint(const TD3DVector& p, TD3DVector& point, bool flag, TPlancher*& floor) override {
        ++Picks;
        return TTourInfoPickKardun::PickAtScreenPoint(p, point, flag, floor);
    }
    int Picks = 0;
};

// Stands for a land position drawn on the interface. Its fixed point 111, 222, 333 cannot be
// mistaken for a hit on the ground at 600 or the deck at 900.
class TMinimapProbe : public TDynamicLandPosition {
    XAL_CLASS(TMinimapProbe, TDynamicLandPosition)
public:
    bool IsUnderMouse() override { return Under; }
    void GetLandPosition(TD3DVector& out) override { out = TD3DVector{111, 222, 333}; }
    TPlancher* GetPlancher() override { return Floor; }
    bool Under = false;
    TPlancher* Floor = nullptr;
};

// Published data as the units library's soldier characteristics and interface descriptor give it.
class TCaracProbe : public TSuperXalObject {
    XAL_CLASS(TCaracProbe, TSuperXalObject)
public:
    bool Selectionnable = false;
};

// Starts with no box descriptor, so a test can check the answer for an incomplete descriptor
// before filling it in.
class TInterfaceProbe : public TSuperXalObject {
    XAL_CLASS(TInterfaceProbe, TSuperXalObject)
public:
    TSuperXalObject* BoundingBoxDescriptor = nullptr;
};

class TTypedProbeUnit : public TUnitBaliseMinimal3D_Orientation3D {
    XAL_CLASS(TTypedProbeUnit, TUnitBaliseMinimal3D_Orientation3D)
public:
    // Writes the inherited field directly, so one unit can go from no type to a type and back. The
    // test keeps the type alive meanwhile and frees it itself.
    void SetType(TSuperXalObject* type) { FUnitType = type; }
};

}  // namespace

// The quoted names are what a lookup by name sees, apart from the C++ members. Renaming a string
// here would hide the value even though everything still compiles.
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCaracProbe)
void TCaracProbe::BindProperties(TPropertyBinder<TCaracProbe>& b) { b.prop("Selectionnable", &TCaracProbe::Selectionnable); }
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TInterfaceProbe)
void TInterfaceProbe::BindProperties(TPropertyBinder<TInterfaceProbe>& b) {
    b.prop("BoundingBoxDescriptor", &TInterfaceProbe::BoundingBoxDescriptor);
}
XAL_IMPLEMENT_CLASS(TTypedProbeUnit)
XAL_IMPLEMENT_CLASS(TPickProbeUnit)
XAL_IMPLEMENT_CLASS(TCountingPick)
XAL_IMPLEMENT_CLASS(TMinimapProbe)

class PickFixture : public ::testing::Test {
protected:
    // The order matters: the collector's singletons come before the first XalNew, the visibility
    // factory before the world and units, and the camps before LocalCamp. The camera needs the
    // viewport, the flat objects need the tree, and the pick is given its view last, once all
    // three exist.
    void SetUp() override {
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        ResetUnitXalList();
        TCamp::InitCamps();
        WorldContext().SceneVisibilityManagerFactory = &InView;
        World = CreateFlatTestWorld(Map);
        Player = TCamp::CreateNamed("Player", 0xff0000ff);
        Enemy = TCamp::CreateNamed("Enemy", 0xffff0000);
        WorldContext().LocalCamp = Player;
        // Whatever an earlier test left: the fog of war would hide the enemies.
        if (TCFFlags* f = CFFlags()) {
            SavedFog = f->FUseFogOfWar;
            f->FUseFogOfWar = false;
        }
        SavedOptionIA = WorldContext().OptionIA;
        // Cleared for the length of the test and put back in TearDown, so options left by another
        // test cannot alter the result.
        WorldContext().OptionIA = nullptr;
        TUserInputDependantObject_Handler::Create();
        TUserInputStateBufferSwapper::Create();
        TMouseInterfaceInfo::SetCurrent(XalNew<TMouseInterfaceInfo>());

        // Screen coordinates in the tests refer to this 800 by 600 size: its centre is (400, 300),
        // and x 1200 lies outside.
        Viewport = XalNew<TXalViewport>(800u, 600u);
        // Above the middle of the world's south edge, looking north and down.
        Camera = XalNew<TSuperCameraNavigator>(TD3DVector{2720, -1500, 4000}, TD3DVector{0, 1, -0.8f}, kVecZ, 1.0f,
                                               30000.0f, 0.8f, Viewport);
        Tree = TBoxTreeHead::CreateWithFactory(nullptr);
        // The provider has to be set before ComputeBox, which needs a box to take.
        Tree->SetBoxProvider(&TreeBox);
        Tree->ComputeBox();
        Raised = XalNew<TPlancherKardun>();
        // No owner, so a hit here must be reported as the world's floor. The bounding box has no
        // thickness, as the rectangle lies entirely at z 600.
        Ground = new TFlatPickable(Tree, nullptr, 0, 0, 5440, 5440, 600);
        Ground->SetBoundingBox({0, 0, 600}, {5440, 5440, 600});
        // A raised floor over the middle third of the world, in the north.
        Deck = new TFlatPickable(Tree, Raised, 2000, 3500, 3500, 5000, 900);
        Deck->SetBoundingBox({2000, 3500, 900}, {3500, 5000, 900});
        Helper = THelperSelection::Create(Camera, Viewport);
        Traits = new TTestTraits;
        Helper->SetUnitTraits(Traits);
        Pick = TTourInfoPick::CreateOn<TCountingPick>(nullptr);
        Pick->SetView(Camera, Viewport, Tree);
    }
    // Takes things down from the users to the used: the pick and helper first, then units and
    // floors, then the tree, camera and viewport. Camps, world and map go after the collector's
    // steps, and the singletons are released once those are gone.
    void TearDown() override {
        if (Pick) XalFree(Pick);
        XalFree(Helper);
        KillMapUnits();
        // KilledFloorReadsNil kills this floor itself, so it must not be killed a second time
        // here.
        if (!Raised->IsXalDead()) Raised->Kill();
        XalFree(Deck);
        XalFree(Ground);
        XalFree(Tree);
        XalFree(Camera);
        XalFree(Viewport);
        XalFree(TUserInputStateBufferSwapper::Global());
        XalFree(TUserInputDependantObject_Handler::Global());
        TMouseInterfaceInfo::SetCurrent(nullptr);
        // Drops the global pointer before the input states it may refer to are freed at the end.
        SetCurrentUserInputState(nullptr);
        // Runs the collector over what was killed above while its singletons, the camps and the
        // world still exist.
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        WorldContext().LocalCamp = nullptr;
        WorldContext().OptionIA = SavedOptionIA;
        if (TCFFlags* f = CFFlags()) f->FUseFogOfWar = SavedFog;
        XalFree(Enemy);
        XalFree(Player);
        XalFree(World);
        XalFree(Map);
        WorldContext().SceneVisibilityManagerFactory = nullptr;
        ReleaseXalGCSingletons();
        for (TUserInputStateOnCreationTime* s : States) XalFree(s);
    }

    // The mouse at a back-buffer point, then the pick refreshed as the replay does.
    void MouseAt(float x, float y) {
        auto* s = TUserInputStateOnCreationTime::CreateBlank();
        s->SetMousePosition(x, y);
        // The state remains the current one after this call returns, so it is kept until TearDown
        // rather than freed here.
        States.push_back(s);
        SetCurrentUserInputState(s);
        // Refreshes directly, without going through the dispatcher, so each MouseAt makes exactly
        // one refresh and the pick counts can be predicted.
        Pick->UpdatePick();
    }
    // Lets a test name a world point and put the cursor over it, whatever the camera. EXPECT is
    // used because gtest's ASSERT macros cannot return from a function that has a value.
    TD3DVector Screen(const TD3DVector& p) const {
        TD3DVector s{0, 0, 0};
        float w = 0;
        EXPECT_TRUE(Camera->ProjectToScreen(p, s, w));
        return s;
    }
    TunitBalise* Unit(const TD3DVector& p, TCamp* camp) {
        return TUnitBaliseMinimal3D::CreateOriented<TPickProbeUnit>(p, camp, {1, 0, 0});
    }

    // The fog flag found at the start. It is overwritten only when the flags object exists, and
    // TearDown makes the same check before restoring it.
    bool SavedFog = false;
    TOptionIA* SavedOptionIA = nullptr;
    TMapInfo* Map = nullptr;
    TGameWorld* World = nullptr;
    TCamp* Player = nullptr;
    TCamp* Enemy = nullptr;
    TXalViewport* Viewport = nullptr;
    TSuperCameraNavigator* Camera = nullptr;
    // The tree is given the address of this member, so it must outlive the tree; TearDown frees
    // the tree before the fixture is destroyed.
    TBigBox TreeBox;
    TBoxTreeHead* Tree = nullptr;
    TPlancher* Raised = nullptr;
    TFlatPickable* Ground = nullptr;
    TFlatPickable* Deck = nullptr;
    THelperSelection* Helper = nullptr;
    TTestTraits* Traits = nullptr;
    TCountingPick* Pick = nullptr;
    // Owns every state made by MouseAt; freed last, when nothing reads the current input any more.
    std::vector<TUserInputStateOnCreationTime*> States;
};

TEST_F(PickFixture, GroundFloorSkyAndOutsideTheView) {
    // Over open ground: the world's floor and the point the ray meets.
    const TD3DVector ground{1000, 1500, 600};
    const TD3DVector g = Screen(ground);
    MouseAt(g.x, g.y);
    ASSERT_TRUE(Pick->PickedPoint());
    // X and y come back through a projection and a ray, so they get a tolerance of 2. The height
    // gets a tight one, because PickRay copies Z instead of computing it.
    EXPECT_NEAR(Pick->GetPickPointX(), 1000, 2);
    EXPECT_NEAR(Pick->GetPickPointY(), 1500, 2);
    EXPECT_NEAR(Pick->GetPickPointZ(), 600, 0.01);
    EXPECT_EQ(Pick->GetPickPointFlat().z, 0);
    EXPECT_EQ(Pick->GetPlancherUnderMouse(), WorldContext().WorldFloor);
    // Without this, the equality above would also pass when both floors were null.
    ASSERT_NE(WorldContext().WorldFloor, nullptr);

    // Over the raised floor: that floor, at its height.
    const TD3DVector d = Screen({2700, 4000, 900});
    MouseAt(d.x, d.y);
    ASSERT_TRUE(Pick->PickedPoint());
    // The same ray would go on to meet the ground near y 4532, still inside the rectangle, so this
    // also checks that the nearer of two hits wins.
    EXPECT_EQ(Pick->GetPlancherUnderMouse(), Raised);
    EXPECT_NEAR(Pick->GetPickPointZ(), 900, 0.01);

    // At the sky: a miss keeps the last point and says so, while the centre still hits.
    MouseAt(400, 1);
    EXPECT_FALSE(Pick->PickedPoint());
    EXPECT_TRUE(Pick->CenterPicked());
    // 900 is the height of the earlier hit on the deck. The point survives a miss, but the floor
    // below does not: it reads null.
    EXPECT_NEAR(Pick->GetPickPointZ(), 900, 0.01);
    EXPECT_EQ(Pick->GetPlancherUnderMouse(), nullptr);

    // Outside the viewport: the mouse pick is not made, the centre one is.
    MouseAt(d.x, d.y);
    const int before = Pick->Picks;
    // Moves the centre's hit, so a stale centre would show. Looking down at slope 0.8, the ray
    // falls 3400 while going 4250 north, so it now lands at y 3350 instead of 2750. At the deck's
    // height it is only at y 2975, short of the deck's edge at 3500, which is why the world's
    // floor is expected.
    Camera->SetPosition({2720, -900, 4000});
    MouseAt(1200, 300);
    // One more pick, not two: x 1200 is outside the viewport, so only the centre was tried. The
    // mouse's own results keep their values from the deck.
    EXPECT_EQ(Pick->Picks, before + 1);
    EXPECT_TRUE(Pick->PickedPoint());
    EXPECT_EQ(Pick->GetPlancherUnderMouse(), Raised);
    const TD3DVector centre = Screen(Pick->GetScreenCenterPoint());
    EXPECT_NEAR(centre.x, 400, 0.5);
    EXPECT_NEAR(centre.y, 300, 0.5);
    EXPECT_NEAR(Pick->GetScreenCenterPoint().z, 600, 0.01);
    EXPECT_EQ(Pick->GetPlancherAtScreenCenter(), WorldContext().WorldFloor);
}

TEST_F(PickFixture, KilledFloorReadsNil) {
    const TD3DVector d = Screen({2700, 4000, 900});
    MouseAt(d.x, d.y);
    ASSERT_EQ(Pick->GetPlancherUnderMouse(), Raised);
    // No refresh follows the kill, so the getter itself has to notice the dead floor instead of
    // handing out the old pointer.
    Raised->Kill();
    EXPECT_EQ(Pick->GetPlancherUnderMouse(), nullptr);
}

TEST_F(PickFixture, DynamicLandPositionTakesOverWithoutA3DPick) {
    // Creating the probe is enough for the pick to find it, and freeing it later is enough to be
    // rid of it; the test makes no registering call.
    auto* minimap = XalNew<TMinimapProbe>();
    minimap->Floor = Raised;
    EXPECT_FALSE(PickIsOnDynamicLandPosition());
    MouseAt(400, 500);
    EXPECT_EQ(Pick->Picks, 2) << "over the land: the mouse and the centre";
    minimap->Under = true;
    MouseAt(400, 500);
    EXPECT_EQ(Pick->Picks, 3) << "over the minimap: the centre only";
    EXPECT_TRUE(Pick->IsOnDynamicLandPosition());
    EXPECT_TRUE(PickIsOnDynamicLandPosition());
    EXPECT_TRUE(Pick->PickedPoint());
    // Exact comparison is right here, since the point is taken from the probe and no ray
    // arithmetic touches it.
    EXPECT_EQ(Pick->GetPickPointX(), 111);
    EXPECT_EQ(Pick->GetPickPointZ(), 333);
    EXPECT_EQ(Pick->GetPickPointFlat().z, 0);
    EXPECT_EQ(Pick->GetPlancherUnderMouse(), Raised);
    XalFree(minimap);
    MouseAt(400, 500);
    EXPECT_FALSE(Pick->IsOnDynamicLandPosition());
}

// Checks two answers for one cursor: the unit under the mouse, where a friend goes before an
// enemy, and the target, where the enemy goes first. With both under the cursor the third row
// expects 0 for the first and 1 for the second.
TEST_F(PickFixture, UnitsUnderTheCursor) {
    struct TRow {
        const char* name;
        std::vector<TD3DVector> friends, enemies;
        TD3DVector mouseAt;  // a world point the cursor is put over
        int under;           // index into friends then enemies, −1 none
        int target;
    };
    // In the last row the default boxes reach 50 either side, so they cover x 1450 to 1550 and
    // 1490 to 1590. The cursor at 1530 is in both, but 10 from the second unit and 30 from the
    // first, so index 1 is expected.
    const TRow rows[] = {
        {"one friend", {{1500, 2000, 600}}, {}, {1500, 2000, 700}, 0, 0},
        {"ground beside it", {{1500, 2000, 600}}, {}, {2500, 2000, 600}, -1, -1},
        {"friend before enemy", {{1500, 1990, 600}}, {{1500, 2010, 600}}, {1500, 1992, 605}, 0, 1},
        {"enemy alone", {}, {{1500, 2010, 600}}, {1500, 2010, 700}, 0, 0},
        {"two overlapping: the nearer projection", {{1500, 2000, 600}, {1540, 2000, 600}}, {}, {1530, 2000, 600}, 1, 1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<TunitBalise*> units;
        for (const TD3DVector& p : row.friends) units.push_back(Unit(p, Player));
        for (const TD3DVector& p : row.enemies) units.push_back(Unit(p, Enemy));
        const TD3DVector s = Screen(row.mouseAt);
        MouseAt(s.x, s.y);
        EXPECT_EQ(Pick->GetUnitUnderMouse(), row.under < 0 ? nullptr : units[size_t(row.under)]);
        EXPECT_EQ(Pick->GetTargetUnitUnderMouse(), row.target < 0 ? nullptr : units[size_t(row.target)]);
        // The units of one row must be gone before the next, or they would be candidates there
        // too. The check after it makes no refresh, so the pick has to drop a dead unit by itself.
        for (TunitBalise* u : units) u->Kill();
        EXPECT_EQ(Pick->GetUnitUnderMouse(), nullptr) << "a killed unit leaves the pick";
    }
}

TEST_F(PickFixture, SelectionBoxesDefaultDescribedAndMoving) {
    TunitBalise* u = Unit({2720, 2000, 600}, Player);
    TD3DVector centre, half;
    // With no entry in Boxes the default applies: the centre is 100 above the unit's 600, and the
    // half size is 50 across and 100 high.
    Helper->GetSelectionBox(u, centre, half);
    EXPECT_EQ(centre.z, 700);
    EXPECT_EQ(half.x, 50);
    EXPECT_EQ(half.z, 100);
    // Just beside the default box: not hit; inside: hit.
    auto hitAt = [&](const TD3DVector& p) {
        const TD3DVector s = Screen(p);
        // The same point for both corners makes an empty rectangle, which tests a single cursor
        // position.
        return Helper->IsInScreenRectangle(u, s, s);
    };
    EXPECT_TRUE(hitAt({2760, 2000, 650}));
    EXPECT_FALSE(hitAt({2900, 2000, 700}));
    // Size is full and the helper returns halves: 300 wide becomes 150, and the offset 50 lifts
    // the centre to 650. So 2860, at 140 from the centre, hits, and 3020, at 300, does not.
    Traits->Boxes[u] = {{0, 0, 50}, {300, 300, 100}};
    Helper->GetSelectionBox(u, centre, half);
    EXPECT_EQ(centre.z, 650);
    EXPECT_EQ(half.x, 150);
    EXPECT_TRUE(hitAt({2860, 2000, 650}));
    EXPECT_FALSE(hitAt({3020, 2000, 650}));
    // A moving warrior's box is 400 wider in x and in y.
    Traits->Moving.insert(u);
    Helper->GetSelectionBox(u, centre, half);
    // (300 + 400) / 2 = 350, while the height stays at 50. The point at 3020 that missed before is
    // now inside.
    EXPECT_EQ(half.x, 350);
    EXPECT_EQ(half.y, 350);
    EXPECT_EQ(half.z, 50);
    EXPECT_TRUE(hitAt({3020, 2000, 650}));
    // Behind the camera: never.
    u->GetMobilePosition()->SetPosition({2720, -3000, 600});
    const TD3DVector s{400, 300, 0};
    EXPECT_FALSE(Helper->IsInScreenRectangle(u, s, s));
}

TEST_F(PickFixture, NotSelectableUnitsAreNeverPicked) {
    TunitBalise* u = Unit({1500, 2000, 600}, Player);
    Traits->NotSelectable.insert(u);
    // Same unit position and cursor as the "one friend" row, which does pick its unit, so the
    // exclusion alone makes the difference.
    const TD3DVector s = Screen({1500, 2000, 700});
    MouseAt(s.x, s.y);
    EXPECT_EQ(Pick->GetUnitUnderMouse(), nullptr);
}

namespace {
// The convex hull of points (gift wrapping; few points).
std::vector<TD3DVector> Hull(const std::vector<TD3DVector>& pts) {
    std::vector<TD3DVector> hull;
    // The leftmost point, the lower y on a tie, is certain to be a corner of the hull, so the walk
    // can start and end there. The list must not be empty.
    size_t start = 0;
    for (size_t i = 1; i < pts.size(); ++i)
        if (pts[i].x < pts[start].x || (pts[i].x == pts[start].x && pts[i].y < pts[start].y)) start = i;
    size_t p = start;
    // The size limit ends the walk when repeated or aligned points would keep it from coming back
    // to the start.
    do {
        hull.push_back(pts[p]);
        size_t q = (p + 1) % pts.size();
        for (size_t r = 0; r < pts.size(); ++r) {
            const float cross = (pts[q].x - pts[p].x) * (pts[r].y - pts[p].y) - (pts[q].y - pts[p].y) * (pts[r].x - pts[p].x);
            // A negative cross product puts r on the outer side of the line from p to q, so r is
            // the better next corner. With p (0,0) and q (1,0), r (1,-1) gives -1 and replaces q,
            // while (0,1) gives 1 and does not.
            if (cross < 0) q = r;
        }
        p = q;
    } while (p != start && hull.size() <= pts.size());
    return hull;
}

// Separating axes between a convex polygon and a rectangle.
bool PolygonMeetsRect(const std::vector<TD3DVector>& poly, float x0, float y0, float x1, float y1) {
    const TD3DVector rect[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    std::vector<TD3DVector> axes = {{1, 0, 0}, {0, 1, 0}};
    for (size_t i = 0; i < poly.size(); ++i) {
        const TD3DVector& a = poly[i];
        const TD3DVector& b = poly[(i + 1) % poly.size()];
        // The edge turned by a right angle. It is not normalised, because both shapes are scaled
        // alike on the same axis.
        axes.push_back({-(b.y - a.y), b.x - a.x, 0});
    }
    for (const TD3DVector& ax : axes) {
        float pmin = 1e30f, pmax = -1e30f, rmin = 1e30f, rmax = -1e30f;
        for (const TD3DVector& v : poly) {
            const float d = v.x * ax.x + v.y * ax.y;
            pmin = std::min(pmin, d), pmax = std::max(pmax, d);
        }
        for (const TD3DVector& v : rect) {
            const float d = v.x * ax.x + v.y * ax.y;
            rmin = std::min(rmin, d), rmax = std::max(rmax, d);
        }
        // Touching counts as meeting: spans 0 to 10 and 10 to 20 overlap, while 0 to 10 and 11 to
        // 20 leave a gap.
        if (pmax < rmin || rmax < pmin) return false;
    }
    return true;
}
}  // namespace

// The rectangle collection against projecting every unit's box, from 200 seeded cameras.
TEST_F(PickFixture, CollectionAgreesWithBruteForce) {
    // A fixed seed repeats the same cameras and rectangles on each run, so a failing round can be
    // run again.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(300, 5100), y(300, 5100);
    std::vector<TunitBalise*> units;
    for (int i = 0; i < 40; ++i) units.push_back(Unit({x(rng), y(rng), 600}, i % 3 ? Player : Enemy));
    Traits->NotSelectable.insert(units[5]);
    std::uniform_real_distribution<float> cx(500, 5000), cy(-3000, 0), cz(2500, 6000), sx(0, 800), sy(0, 600);
    int compared = 0, hits = 0;
    for (int round = 0; round < 200; ++round) {
        Camera->SetPositionAndDirection({cx(rng), cy(rng), cz(rng)}, {0, 1, -0.9f});
        // The corners come in any order, so the collection has to sort them itself, as the
        // expected side does with min and max.
        const TD3DVector a{sx(rng), sy(rng), 0}, b{sx(rng), sy(rng), 0};
        TNewList* got = XalNew<TNewList>();
        Helper->CollectVisibleUnitsInRect(a, b, got);
        std::set<TunitBalise*> seen;
        for (int i = 0; i < got->GetCount(); ++i) seen.insert(static_cast<TunitBalise*>(got->GetItem(i)));
        EXPECT_EQ(int(seen.size()), got->GetCount()) << "each unit once";
        for (TunitBalise* u : units) {
            TD3DVector c, h;
            Helper->GetSelectionBox(u, c, h);
            std::vector<TD3DVector> corners;
            bool inFront = true;
            for (int k = 0; k < 8 && inFront; ++k) {
                // The bits of k choose the sign on each axis: k = 5 is binary 101, giving +x, -y,
                // +z.
                const TD3DVector p{c.x + (k & 1 ? h.x : -h.x), c.y + (k & 2 ? h.y : -h.y), c.z + (k & 4 ? h.z : -h.z)};
                TD3DVector s{0, 0, 0};
                float w = 0;
                inFront = Camera->ProjectToScreen(p, s, w) && w > 2;
                corners.push_back(s);
            }
            if (!inFront) continue;  // near the eye the projection alone cannot say
            // With every corner in front of the eye, the hull of the eight projections is the
            // exact outline of the box. The camp plays no part, so friends and enemies are both
            // expected.
            const bool expected = u != units[5] && PolygonMeetsRect(Hull(corners), std::min(a.x, b.x), std::min(a.y, b.y),
                                                                    std::max(a.x, b.x), std::max(a.y, b.y));
            ++compared;
            hits += expected;
            EXPECT_EQ(seen.count(u) != 0, expected) << "round " << round << ", unit " << u;
        }
        XalFree(got);
    }
    // Guards against an empty success: of 200 * 40 = 8000 pairs, more than half must really be
    // compared, and enough must be hits.
    EXPECT_GT(compared, 4000);
    EXPECT_GT(hits, 100);
}

TEST_F(PickFixture, RefreshedForEverySnapshotBeforeOrdinaryDependants) {
    // An ordinary dependant registered before the pick still reads the fresh pick.
    struct TReader : public TSuperXalObject, public IIUserInputDependantObject {
        bool IsUserInputActive() override { return true; }
        void OnUserInput() override { Seen.push_back(TTourInfoPick::Global()->GetLastMousePoint().x); }
        std::vector<float> Seen;
    } reader;
    auto* node = TUserInputDependantCallbackObject::Create(&reader);
    // The position is packed as in a Windows mouse message, x in the low 16 bits and y in the high
    // 16.
    UserInputWindowProc({platform::kMsgMouseMove, 0, intptr_t(100 | (200 << 16))});
    UserInputWindowProc({platform::kMsgMouseMove, 0, intptr_t(300 | (200 << 16))});
    // The messages go into one buffer and the replay reads the other, so the swap has to come
    // between them.
    TUserInputStateBufferSwapper::Global()->SwapBuffers();
    TUserInputStateBufferSwapper::Global()->ReplayStates();
    // Two different values show a refresh for each snapshot; a single refresh at the end would
    // give 300 twice.
    EXPECT_EQ(reader.Seen, (std::vector<float>{100, 300}));
    // The reader must leave first, or the counts below would include it beside the pick.
    delete node;
    // Off, the pick leaves the dispatcher; a second pick replaces the first as the global.
    Pick->SetActive(false);
    EXPECT_EQ(TUserInputDependantObject_Handler::Global()->CountDependants(), 0);
    Pick->SetActive(true);
    EXPECT_EQ(TUserInputDependantObject_Handler::Global()->CountDependants(), 1);
}

// The base traits read the unit type's published data.
TEST_F(PickFixture, BaseTraitsReadTheTypesData) {
    // The interface's own default answers, not the test's overriding ones.
    IIPickUnitTraits base;
    auto* type = XalNew<TTypeWarrior>();
    auto* carac = XalNew<TCaracProbe>();
    auto* iface = XalNew<TInterfaceProbe>();
    auto* box = XalNew<TBoundingBoxDescriptorDirect>();
    box->CentreSelection_Z = 80;
    box->SizeSelection_X = box->SizeSelection_Y = 240;
    box->SizeSelection_Z = 160;
    auto* u = TUnitBaliseMinimal3D::CreateOriented<TTypedProbeUnit>({1500, 2000, 600}, Player, {1, 0, 0});
    TD3DVector offset, size;
    EXPECT_FALSE(base.IsSelectionnable(u)) << "no type";
    EXPECT_FALSE(base.GetSelectionBox(u, offset, size));
    u->SetType(type);
    EXPECT_FALSE(base.IsSelectionnable(u)) << "no characteristics";
    type->SoldatCarac = carac;
    EXPECT_FALSE(base.IsSelectionnable(u));
    carac->Selectionnable = true;
    EXPECT_TRUE(base.IsSelectionnable(u));
    // The fight rules' own characteristics, read without a lookup by name.
    auto* soldier = XalNew<TSoldatCarac>();
    type->SoldatCarac = soldier;
    // A fresh object of the real class is not selectable until told so, which shows the value is
    // read from it and not left over from the probe.
    EXPECT_FALSE(base.IsSelectionnable(u));
    soldier->Selectionnable = true;
    EXPECT_TRUE(base.IsSelectionnable(u));
    type->SoldatCarac = carac;
    type->InterfaceDescriptor = iface;
    EXPECT_FALSE(base.GetSelectionBox(u, offset, size)) << "a descriptor without a box";
    iface->BoundingBoxDescriptor = box;
    ASSERT_TRUE(base.GetSelectionBox(u, offset, size));
    EXPECT_EQ(offset.z, 80);
    EXPECT_EQ(size.x, 240);
    EXPECT_EQ(size.z, 160);
    // The data another kind of object publishes under those names is not taken.
    type->InterfaceDescriptor = carac;
    EXPECT_FALSE(base.GetSelectionBox(u, offset, size));
    // Every link is cut before the objects are freed, so none is left pointing at a freed one and
    // the order of the frees does not matter.
    u->SetType(nullptr);
    u->Kill();
    type->SoldatCarac = nullptr;
    type->InterfaceDescriptor = nullptr;
    iface->BoundingBoxDescriptor = nullptr;
    for (TSuperXalObject* o : std::initializer_list<TSuperXalObject*>{type, carac, soldier, iface, box}) XalFree(o);
}
