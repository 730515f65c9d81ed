/*
 * Checks the matrices that sons and minimal positions build from a direction, a pivot, a scale or
 * a stored matrix, and the life of units that exist only to carry effects. Matrix tests change a
 * father or a son and read the result back through the tree, so they also show that a change
 * reaches cached values below it. The carrier tests work through the brain: its orders finish, the
 * brain ends, and the unit dies with it. The fixture installs a global visibility factory for new
 * minimal positions, which must be removed again after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/memory/XalGC.h"
#include "world/WorldContext.h"
#include "world/mobiles/MobilePositionMinimal.h"
#include "world/mobiles/MobileSonLocal.h"
#include "world/orders/AutoKillBrain.h"
#include "world/units/Camp.h"
#include "world/units/UnitBaliseMinimal.h"

namespace {

// A son whose matrix is stored: absolute or relative to its father.
class TAbsoluteSonProbe : public TMobileSonWithLocalRepereMatrix {
    XAL_CLASS(TAbsoluteSonProbe, TMobileSonWithLocalRepereMatrix)
public:
    // Chooses the calculator for this son. Calc below casts to this very type without a check, so
    // the two must change together.
    TLocalMatrixCalculator* CreateCalculator() override {
        return TLocalMatrixCalculatorWorksWithMobileSon::CreateForSon<TUseAbsoluteMatrixCalculator>(this);
    }
    TUseAbsoluteMatrixCalculator* Calc() const { return static_cast<TUseAbsoluteMatrixCalculator*>(FCalculator); }
};

// Adds nothing to its base: it stands for an effect that runs until the test calls Finish on it.
class TEffetOrderProbe : public TContainerOrder {
    XAL_CLASS(TEffetOrderProbe, TContainerOrder)
};

// The scene's manager for new minimal positions: in view at once.
TVisibilityManager* InViewManager(TMobilePosition* p) {
    auto* m = XalNew<TVisibilityManager_UseVirtualVisibleMatrixDependent>();
    m->CreateWithProxy(p, XalNew<TVirtualVisibleMatrixDependent>());
    // Without this call the new position would wait for a scene to report it in view, and no scene
    // exists here.
    m->SetInViewZone(true);
    return m;
}

class LocalMatrixTest : public ::testing::Test {
protected:
    void SetUp() override {
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        ResetUnitXalList();
        TCamp::InitCamps();
        WorldContext().SceneVisibilityManagerFactory = &InViewManager;
    }
    void TearDown() override {
        // These globals outlive the fixture, so they are cleared before the collection and before
        // another test creates positions.
        WorldContext().SceneVisibilityManagerFactory = nullptr;
        WorldContext().LocalCamp = nullptr;
        Collect();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
    }
    static void Collect() {
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    }
    static TMobilePosition3DIndependant* NewPosition(const TD3DVector& p) {
        auto* pos = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, p);
        // No unit owns this position, so nobody else triggers its first visibility update.
        pos->UpdateVisibility();
        return pos;
    }
};

void ExpectRow(const TD3DMatrix& m, int r, float x, float y, float z) {
    // Compares only the first three columns; the fourth is left out.
    EXPECT_NEAR(m.m[r][0], x, 1e-4f) << "row " << r;
    EXPECT_NEAR(m.m[r][1], y, 1e-4f) << "row " << r;
    EXPECT_NEAR(m.m[r][2], z, 1e-4f) << "row " << r;
}

}  // namespace

XAL_IMPLEMENT_CLASS(TAbsoluteSonProbe)
XAL_IMPLEMENT_CLASS(TEffetOrderProbe)

TEST_F(LocalMatrixTest, AGeometricSonTurnsScalesAndOffsetsAboutItsPivot) {
    auto* pos = NewPosition({100, 200, 0});
    auto* son = pos->CreateSon<TMobileSonGeometric2D>();
    // Direction (0, 1, 0) is a quarter turn: local X goes to world Y, and local Y to world -X.
    son->SetDirection({0, 1, 0});
    TD3DMatrix m;
    son->GetMatrix(m);
    ExpectRow(m, 0, 0, 1, 0);  // local X on the father's Y
    ExpectRow(m, 1, -1, 0, 0);
    ExpectRow(m, 3, 100, 200, 0);

    // The pivot turns with the son: (1, 0, 0) about direction (0, 1, 0) moves it by (0, 1, 0).
    son->SetPivot({1, 0, 0});
    son->SetLocalTranslation({10, 0, 0});
    TD3DVector p;
    son->GetPosition(p);
    // The local translation is not turned by the son's own direction: 100 + 10 = 110 along X. Only
    // the pivot turns, which gives 200 + 1 = 201 along Y.
    EXPECT_NEAR(p.x, 110, 1e-4f);
    EXPECT_NEAR(p.y, 201, 1e-4f);

    // Scales compose with the father's; a published component changes that one only.
    auto* grandson = son->CreateSon<TMobileSonGeometric2D>();
    son->SetScale({2, 3, 4});
    grandson->SetScaleX(5);
    TD3DVector s = static_cast<const TMobile*>(grandson)->GetScale();
    // The father's 2 times the son's own 5 makes 10. Y and Z have no factor of their own and keep
    // the father's 3 and 4.
    EXPECT_FLOAT_EQ(s.x, 10);
    EXPECT_FLOAT_EQ(s.y, 3);
    EXPECT_FLOAT_EQ(s.z, 4);
    EXPECT_FLOAT_EQ(grandson->GetTranslateY(), 0);

    // A father's move reaches the grandson's cached position.
    pos->SetPosition({0, 0, 0});
    grandson->GetPosition(p);
    EXPECT_NEAR(p.x, 10, 1e-4f);  // the son's offset, with its pivot scaled by 2 along Y
    // The pivot (1, 0, 0) is scaled first, by the X factor 2, and then turned onto Y, giving 2.
    // Turning first would have taken the Y factor and given 3.
    EXPECT_NEAR(p.y, 2, 1e-4f);
    pos->Kill();
}

TEST_F(LocalMatrixTest, AnAbsoluteSonKeepsItsOrientationAndFollowsItsFather) {
    auto* pos = NewPosition({0, 0, 0});
    auto* son = pos->CreateSon<TAbsoluteSonProbe>();
    TD3DMatrix stored = kIdentityMatrix;
    stored.m[3][0] = 5;
    son->Calc()->SetMatrix(stored);
    // The father both moves and turns, which separates the two modes: the absolute son takes the
    // move alone, so its x is 100 + 5 = 105.
    pos->SetPositionAndOrientation({100, 0, 0}, {0, 1, 0});
    TD3DMatrix m;
    son->GetMatrix(m);
    ExpectRow(m, 0, 1, 0, 0);  // not turned
    ExpectRow(m, 3, 105, 0, 0);

    // Nothing but the switch happens between the two reads, so it must itself make the son's
    // matrix stale. The stored offset of 5 along X now turns with the father and ends up along Y.
    son->Calc()->SetRelative(true);
    son->GetMatrix(m);
    ExpectRow(m, 0, 0, 1, 0);  // turned with the father
    ExpectRow(m, 3, 100, 5, 0);
    pos->Kill();
}

TEST_F(LocalMatrixTest, OrientationFramesAndStoredMatrices) {
    auto* down = TMobilePosition::CreateAt<TMobilePositionMinimal3D_Orientation3D>(nullptr, {1000, 1000, 50});
    // This heading is also what the vertical case below falls back on, so the order of the two
    // calls matters.
    down->SetOrientation({0, 1, 0});
    TD3DMatrix m;
    down->GetMatrix(m);
    ExpectRow(m, 1, -1, 0, 0);
    // Straight down: Y keeps the last horizontal heading, reversed.
    down->SetOrientation({0, 0, -1});
    down->GetMatrix(m);
    ExpectRow(m, 0, 0, 0, -1);
    ExpectRow(m, 1, 0, -1, 0);
    ExpectRow(m, 3, 1000, 1000, 50);

    auto* carrier = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D_Matrix3D_WithOrderCerveauForEffet>(
        {0, 0, 0}, nullptr, {1, 0, 0});
    // The quarter turn has a first row close to (0, 1, 0); times 3 it becomes (0, 3, 0), which is
    // no longer a unit vector.
    TD3DMatrix r = MatrixRotationZ(XAL_PI_2);
    r.m[0][0] *= 3;  // a scaled first row still gives a unit orientation
    r.m[0][1] *= 3;
    r.m[3][0] = 7;
    r.m[3][1] = 8;
    carrier->SetMatrix(r);
    TD3DVector o;
    carrier->GetOrientation(o);
    EXPECT_NEAR(VecLength(o), 1, 1e-5f);
    carrier->GetMobilePosition()->GetMatrix(m);
    ExpectRow(m, 3, 7, 8, 0);
    // The matrix keeps the scaled value of 3, and only the orientation read back from it is
    // brought to length 1.
    EXPECT_NEAR(m.m[0][1], r.m[0][1], 1e-5f);
    carrier->Kill();
    down->Kill();

    // The codes are 0 for zero, 1 for normal, 2 for denormal and 3 for infinite. NaN has a check
    // of its own.
    EXPECT_EQ(ClassifySingle(0.0f), 0);
    EXPECT_EQ(ClassifySingle(1.5f), 1);
    EXPECT_EQ(ClassifySingle(std::numeric_limits<float>::denorm_min()), 2);
    EXPECT_EQ(ClassifySingle(std::numeric_limits<float>::infinity()), 3);
    EXPECT_TRUE(IsNaNSingle(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(IsNaNSingle(1.0f));
}

TEST_F(LocalMatrixTest, EffectCarriersDieWithTheirLastEffectOrder) {
    // Loaded with no effect orders: the launch kills it.
    auto* loaded = static_cast<TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet*>(
        TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet::StaticClass()->CreateForLoad());
    TD3DVector p;
    loaded->GetPosition(p);
    // Before any saved data is read, the carrier already has a position, with x at 1, and it has
    // its brain and effect son too.
    EXPECT_EQ(p.x, 1.0f);
    ASSERT_NE(loaded->GetOrderCerveau(), nullptr);
    EXPECT_EQ(loaded->GetMobilePosition()->GetModelMobile(), loaded->GetEffetSon());
    loaded->GetOrderCerveau()->Launch();
    EXPECT_TRUE(loaded->IsXalDead());
    // After the death the carrier must give nil for both instead of pointing at objects that died
    // with it.
    EXPECT_EQ(loaded->GetEffetSon(), nullptr);
    EXPECT_EQ(loaded->GetOrderCerveau(), nullptr);

    // Two effects: the carrier outlives the first and dies with the second.
    auto* carrier = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet>(
        {5, 5, 0}, nullptr, {1, 0, 0});
    EXPECT_TRUE(carrier->IsVisible());  // the scene's manager sees it
    TOrderCerveauSimultane* brain = carrier->GetOrderCerveau();
    // Both orders get the brain as their father before the launch. A brain launched while empty
    // would end the carrier at once, as above.
    auto* a = TContainerOrder::CreateWithPere<TEffetOrderProbe>(brain);
    auto* b = TContainerOrder::CreateWithPere<TEffetOrderProbe>(brain);
    brain->Launch();
    a->Finish();
    EXPECT_TRUE(carrier->IsAlive());
    b->Finish();
    EXPECT_TRUE(carrier->IsXalDead());
    Collect();

    // A brain restored from a save takes the place of the carrier's own.
    auto* other = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet>(
        {5, 5, 0}, nullptr, {1, 0, 0});
    TOrderCerveauSimultane* first = other->GetOrderCerveau();
    auto* restored = static_cast<TOrderCerveauSimultane_AutoKillUnitBalise*>(
        TOrderCerveauSimultane_AutoKillUnitBalise::StaticClass()->CreateForLoad());
    // The brain must know its unit before XalLoaded, which ends the loading. After both calls the
    // carrier answers with the restored brain and its first one is dead.
    restored->SetPublishedUnitBalise(other);
    restored->XalLoaded();
    EXPECT_EQ(other->GetOrderCerveau(), restored);
    EXPECT_TRUE(first->IsXalDead());
    other->Kill();
    // The carrier now owns the restored brain, so killing the carrier takes that brain along.
    EXPECT_TRUE(restored->IsXalDead());
}
