/*
 * Checks the tree of mobiles, in which a position is the root and sons follow it in place,
 * visibility and death. Moves only mark matrices as stale down the tree, and a read recomputes
 * them. Visibility starts from the position's manager or its own update and flows to the sons, and
 * sons that work per frame enter a shared list while visible. That list and the list of managers
 * are global, so the fixture empties them before each test. Killing the root ends its sons,
 * services, brain and orders together.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/memory/XalGC.h"
#include "foundation/memory/XalGC_ForKillObject.h"
#include "render/scene/visibility/VirtualVisible.h"
#include "world/mobiles/MobilePosition.h"
#include "world/orders/ContainerOrder.h"

namespace {

// A son that works every frame while visible.
class TFrameSonProbe : public TMobileSon {
    XAL_CLASS(TFrameSonProbe, TMobileSon)
public:
    // Opts in to the visible list; a plain TMobileSon does not enter it.
    bool UsesVisibleList() const override { return true; }
    void UpdateWhenVisible() override { ++Updates; }
    int Updates = 0;
};

// A position that shows only what its visibility source sees, as world positions do.
class TManagedPositionProbe : public TMobilePosition3DIndependant {
    XAL_CLASS(TManagedPositionProbe, TMobilePosition3DIndependant)
public:
    // Both conditions must hold, so unhiding a position that is out of view leaves it invisible.
    bool IsVisibleFromManager(bool answer) override { return answer && !FHidden; }
};

class TServiceProbe : public TServiceGrid {
    XAL_CLASS(TServiceProbe, TServiceGrid)
public:
    void Update() override { ++Updates; }
    void ReleaseResources() override {
        ++Released;
        // The base call is still needed so that the service's normal release takes place after the
        // count.
        TServiceGrid::ReleaseResources();
    }
    int Updates = 0;
    // Static, because it is read after the service is dead. It also survives from one test to the
    // next and has to be set to 0 before use.
    static inline int Released = 0;
};

class TTimedOrderProbe : public TContainerOrder {
    XAL_CLASS(TTimedOrderProbe, TContainerOrder)
public:
    void OnMobileVisibilityChanged() override { ++Told; }
    int Told = 0;
};

class MobileTest : public ::testing::Test {
protected:
    void SetUp() override {
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        ResetVisibleMobileList();
        ResetVisibilityManagerList();
    }
    void TearDown() override {
        Collect();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
    }
    static void Collect() {
        // Kill marks an object dead but leaves it readable, so tests may call IsXalDead right
        // after it. They must not do so after these steps.
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    }
    static TMobilePosition3DIndependant* NewPosition(const TD3DVector& p) {
        auto* pos = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, p);
        pos->UpdateVisibility();  // as the unit's construction does once it is placed
        return pos;
    }
};

void ExpectVec(const TD3DVector& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

}  // namespace

XAL_IMPLEMENT_CLASS(TFrameSonProbe)
XAL_IMPLEMENT_CLASS(TManagedPositionProbe)
XAL_IMPLEMENT_CLASS(TServiceProbe)
XAL_IMPLEMENT_CLASS(TTimedOrderProbe)

TEST_F(MobileTest, MatricesAreRecomputedOnceAfterMovesAndSonsFollowTheirFather) {
    auto* pos = NewPosition({10, 20, 30});
    auto* son = pos->CreateSon<TMobileSon>();
    auto* grandson = son->CreateSon<TMobileSon>();
    EXPECT_EQ(son->GetFather(), pos);
    EXPECT_EQ(grandson->GetMobilePosition(), pos);
    TD3DVector p;
    grandson->GetPosition(p);
    ExpectVec(p, 10, 20, 30);

    // Taken after the first read, so that only the recomputations caused by the moves below are
    // counted.
    const uint32_t before = pos->GetRecomputeCount();
    pos->SetPosition({100, 0, 0});
    pos->SetOrientation({0, 1, 0});
    EXPECT_FALSE(pos->IsMatrixUpToDate());
    EXPECT_FALSE(grandson->IsMatrixUpToDate());
    TD3DMatrix m;
    pos->GetMatrix(m);
    pos->GetMatrix(m);
    // Two changes and two reads cost a single recomputation: the setters only mark the matrix
    // stale, the first read computes it and the second reuses it.
    EXPECT_EQ(pos->GetRecomputeCount(), before + 1);
    // Heading (0, 1, 0): the local X axis lies on the world Y axis.
    ExpectVec({m.m[0][0], m.m[0][1], m.m[0][2]}, 0, 1, 0);
    ExpectVec({m.m[3][0], m.m[3][1], m.m[3][2]}, 100, 0, 0);
    EXPECT_EQ(m.m[3][3], 1.0f);

    // The son's cached position went with the move.
    grandson->GetPosition(p);
    ExpectVec(p, 100, 0, 0);
    TD3DVector w;
    grandson->LocalToWorld(w, {1, 0, 0});
    // The local point (1, 0, 0) is turned to (0, 1, 0) and then moved by (100, 0, 0). RotateVector
    // below does the turn alone and leaves out the move.
    ExpectVec(w, 100, 1, 0);
    grandson->RotateVector(w, {1, 0, 0});
    ExpectVec(w, 0, 1, 0);
    pos->Kill();
}

TEST_F(MobileTest, AQuietSonKeepsAnOutOfDateMatrixUntilItsCreatorInvalidatesIt) {
    auto* pos = NewPosition({5, 6, 7});
    // The quiet way skips both the invalidation and the visibility update that CreateSon takes
    // care of, so the creator has to do the two calls below.
    auto* quiet = pos->CreateSonQuiet<TMobileSon>();
    EXPECT_FALSE(quiet->IsMatrixUpToDate());
    EXPECT_FALSE(quiet->IsVisible());  // no visibility update either
    quiet->Invalidate();
    quiet->UpdateVisibility();
    TD3DVector p;
    quiet->GetPosition(p);
    ExpectVec(p, 5, 6, 7);
    EXPECT_TRUE(quiet->IsVisible());
    pos->Kill();
}

TEST_F(MobileTest, HidingFlowsDownTheTreeAndUnhidingNeedsAVisiblePosition) {
    auto* pos = TMobilePosition::CreateAt<TManagedPositionProbe>(nullptr, {0, 0, 0});
    auto* proxy = XalNew<TVirtualVisibleMatrixDependent>();
    auto* manager = XalNew<TVisibilityManager_UseVirtualVisibleMatrixDependent>();
    manager->CreateWithProxy(pos, proxy);
    EXPECT_EQ(pos->GetVisibilityDependent(), manager);
    auto* son = pos->CreateSon<TFrameSonProbe>();
    auto* grandson = son->CreateSon<TMobileSon>();
    EXPECT_FALSE(pos->IsVisible());

    manager->SetInViewZone(true);  // the box tree says: in view
    EXPECT_TRUE(pos->IsVisible());
    EXPECT_TRUE(grandson->IsVisible());
    // The function looks at the list's current entry, so the lambda first sets the list to its
    // head. The only manager there is the one created above.
    EXPECT_EQ(GetCurrentVisibilityMobile([&] {
                  TXalList* l = GetVisibilityManagerList();
                  l->First();
                  return l;
              }()),
              pos);
    // A son that works per frame sits in the visible list while visible.
    EXPECT_TRUE(son->IsInVisibleList());
    // Runs one frame for the mobiles in the visible list; the son is in it, so its count goes from
    // 0 to 1.
    TMobile::UpdateVisibleMobiles();
    EXPECT_EQ(son->Updates, 1);

    // Hiding acts on the son and what hangs below it, and never on its father.
    son->SetHidden(true);
    EXPECT_FALSE(son->IsVisible());
    EXPECT_FALSE(grandson->IsVisible());
    EXPECT_FALSE(son->IsInVisibleList());
    EXPECT_TRUE(pos->IsVisible());

    pos->SetHidden(true);
    // The son's own flag is cleared, but its father is hidden, so it cannot show yet.
    son->SetHidden(false);
    EXPECT_FALSE(son->IsVisible());
    // Going out of view before the unhide separates the two conditions: only the manager's answer
    // now keeps the tree invisible.
    manager->SetInViewZone(false);
    pos->SetHidden(false);
    // Not hidden any more, but out of view: the tree stays invisible.
    EXPECT_FALSE(pos->IsVisible());
    EXPECT_FALSE(grandson->IsVisible());
    manager->SetInViewZone(true);
    // No further SetHidden call is needed: the manager's change alone brings back the whole tree.
    EXPECT_TRUE(grandson->IsVisible());

    // A move sends the new matrix to the proxy.
    pos->SetPosition({7, 8, 9});
    // The matrix is not asked for here, so the move itself has to push it to the proxy.
    EXPECT_EQ(proxy->GetMatrix().m[3][0], 7.0f);
    pos->Kill();
    // The manager went with its position, and with it the membership of the visible lists.
    EXPECT_TRUE(GetVisibilityManagerList()->IsEmpty());
    EXPECT_TRUE(GetVisibleMobileList()->IsEmpty());
}

TEST_F(MobileTest, KillingAPositionTakesItsSonsServicesAndBrainWithIt) {
    TServiceProbe::Released = 0;
    auto* pos = NewPosition({1, 2, 3});
    auto* a = pos->CreateSon<TFrameSonProbe>();
    auto* b = a->CreateSon<TMobileSon>();
    auto* c = pos->CreateSon<TMobileSon>();
    // Counts direct sons only: b hangs under a and is left out.
    EXPECT_EQ(pos->CountSons(), 2);
    auto* service = TServiceGrid::CreateFor<TServiceProbe>(pos);
    EXPECT_EQ(pos->GetServiceGrid(0), service);
    // Creating the service already updates it once, so the move below brings the count to 2.
    EXPECT_EQ(service->Updates, 1);
    EXPECT_EQ(service->GetY(), 2.0f);
    pos->SetPosition({4, 5, 6});
    EXPECT_EQ(service->Updates, 2);
    // The ground position drops the height to 0, while GetZ keeps the 6 of the position.
    EXPECT_EQ(service->GetGroundPosition().z, 0.0f);
    EXPECT_EQ(service->GetZ(), 6.0f);

    TOrderCerveauSimultane* brain = pos->GetOrderCerveau();
    // Asking twice must give the same brain, or orders attached to the first one would be lost.
    EXPECT_EQ(pos->GetOrderCerveau(), brain);
    auto* timed = TContainerOrder::CreateWithPere<TTimedOrderProbe>(brain);
    a->AttachTimedOrder(timed);
    a->SetHidden(true);
    // Hiding the son changes its visibility, and the attached order hears of it exactly once.
    EXPECT_EQ(timed->Told, 1);
    TKillableXalObjectWithData* companion = c->GetDataCompanion();

    pos->Kill();
    EXPECT_EQ(TServiceProbe::Released, 1);
    // No collector step has run since the kill, so these pointers may still be read. b is a
    // grandson, which shows that the death goes down more than one level.
    for (TMobile* m : {static_cast<TMobile*>(pos), static_cast<TMobile*>(a), static_cast<TMobile*>(b),
                       static_cast<TMobile*>(c)})
        EXPECT_TRUE(m->IsXalDead());
    EXPECT_TRUE(brain->IsXalDead());
    EXPECT_TRUE(timed->IsXalDead());
    EXPECT_TRUE(companion->IsXalDead());
    EXPECT_TRUE(GetVisibleMobileList()->IsEmpty());
}

TEST_F(MobileTest, AKilledSonLeavesItsFatherAndTheOthersStay) {
    auto* pos = NewPosition({0, 0, 0});
    auto* a = pos->CreateSon<TFrameSonProbe>();
    auto* b = pos->CreateSon<TMobileSon>();
    EXPECT_TRUE(a->IsInVisibleList());
    a->Kill();
    EXPECT_EQ(pos->CountSons(), 1);
    // Only the killed son used the visible list, so its head must be empty as well.
    EXPECT_FALSE(GetVisibleMobileList()->Head());
    // Releases the dead son before its father moves; a pointer to it left among the father's sons
    // would be followed by the next move.
    Collect();
    // The father still moves and draws its remaining son.
    pos->SetPosition({3, 0, 0});
    TD3DVector p;
    b->GetPosition(p);
    ExpectVec(p, 3, 0, 0);
    TMobile::UpdateVisibleMobiles();

    // Replacing the effect brain kills the old one.
    TOrderCerveauSimultane* first = pos->GetOrderCerveau();
    auto* second = TOrderCerveau::CreateWithUnitBalise<TOrderCerveauSimultane>(nullptr);
    pos->ReplaceOrderCerveau(second);
    EXPECT_TRUE(first->IsXalDead());
    EXPECT_EQ(pos->GetOrderCerveau(), second);
    // The position owns the brain it was given, so the replacement dies with it as the first one
    // would have.
    pos->Kill();
    EXPECT_TRUE(second->IsXalDead());
}

TEST_F(MobileTest, SonsOfClassesThatAreNotSonsAreRefused) {
    auto* pos = NewPosition({0, 0, 0});
    // The class is checked at run time in both directions: a position cannot be a son, and a son
    // cannot be placed as a position. The refused call leaves the position usable, as the lines
    // below show.
    EXPECT_THROW(pos->CreateSon(TMobilePosition3DIndependant::StaticClass()), EXalClassError);
    EXPECT_THROW(TMobilePosition::CreateAt(TMobileSon::StaticClass(), nullptr, {}), EXalClassError);
    pos->SetDebugX(12);
    EXPECT_EQ(pos->Position().x, 12.0f);
    pos->Kill();
}
