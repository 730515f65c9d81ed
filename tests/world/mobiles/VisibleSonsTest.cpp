/*
 * Checks two sons that carry something through the scene: one with a bounding box for visibility
 * and one with a point light. Changes of size, radius or place on the son are passed on to its
 * proxy or its light, at once or when an update block ends. There is no scene here, so the proxies
 * belong to no box tree.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/memory/XalGC.h"
#include "render/scene/visibility/BoundingVolume.h"
#include "render/scene/visibility/BoxTreeTentacles.h"
#include "world/mobiles/MobilePosition.h"
#include "world/mobiles/VisibleSons.h"

namespace {

class VisibleSonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        ResetVisibleMobileList();
        ResetVisibilityManagerList();
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
    }
    static TMobilePosition3DIndependant* NewPosition(const TD3DVector& p) {
        auto* pos = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, p);
        pos->UpdateVisibility();
        return pos;
    }
    // A manager whose proxy hangs in no tree (no scene here).
    static TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* GiveProxy(TMobile* son) {
        auto* proxy = TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::Create(
            nullptr, nullptr, TOrientedBoundingBox::Create({-1, -1, -1}, {1, 1, 1}));
        // The test keeps no pointer to the manager, which is tied to the son from here on.
        XalNew<TVisibilityManager_UseVirtualVisibleMatrixDependent>()->CreateWithProxy(son, proxy);
        return proxy;
    }
};

}  // namespace

TEST_F(VisibleSonsTest, ABoxedSonRebuildsItsBoxOnceAfterAnUpdate) {
    auto* pos = NewPosition({0, 0, 0});
    auto* son = pos->CreateSon<TMobileSonVisibilityBoundingBox>();
    son->SetRadius(10);
    EXPECT_FALSE(son->IsBoxRegistered());  // no scene to register with
    TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* proxy = GiveProxy(son);
    const int before = son->GetRebuildCount();
    // Between BeginUpdate and EndUpdate changes are only gathered, so the size and the translation
    // together cost one rebuild and the proxy sees no half-changed box.
    son->BeginUpdate();
    son->SetBoxSize({4, 6, 8});
    son->SetTranslation({0, 0, 4});
    EXPECT_EQ(son->GetRebuildCount(), before);
    EXPECT_EQ(proxy->GetPendingVolume(), nullptr);
    son->EndUpdate();
    EXPECT_EQ(son->GetRebuildCount(), before + 1);
    EXPECT_NE(proxy->GetPendingVolume(), nullptr);
    EXPECT_TRUE(son->IsBoxRegistered());
    // Half of the box size 4, which replaces the radius of 10 set before.
    EXPECT_FLOAT_EQ(son->GetRadius(), 2);
    TD3DVector p;
    son->GetPosition(p);
    EXPECT_FLOAT_EQ(p.z, 4);
    pos->Kill();
}

TEST_F(VisibleSonsTest, ALightSonCarriesItsLightAlongAndCountsItself) {
    auto* pos = NewPosition({100, 0, 0});
    auto* son = pos->CreateSon<TMobileSonLight>();
    son->SetRadius(50);
    // Read after the son exists, so the increase of 1 below comes from attaching the light and not
    // from creating the son.
    const int live = TMobileSonLight::LiveCount();
    son->AttachLight(XalNew<ZIDLightPoint>());
    EXPECT_EQ(TMobileSonLight::LiveCount(), live + 1);
    // The light takes over the son's place and radius when it is attached, without waiting for a
    // move.
    EXPECT_FLOAT_EQ(son->GetLight()->Position().x, 100);
    EXPECT_FLOAT_EQ(son->GetLight()->Record().Range, 50);
    EXPECT_FLOAT_EQ(son->GetLight()->Record().Attenuation1, 3 / (50 + 0.01f));  // fades out over the radius
    pos->SetPosition({300, 20, 0});
    EXPECT_FLOAT_EQ(son->GetLight()->Position().x, 300);
    EXPECT_FLOAT_EQ(son->GetLight()->Position().y, 20);
    son->SetBoxSize({40, 40, 40});
    EXPECT_FLOAT_EQ(son->GetLight()->Record().Range, 20);  // half the box's x size
    // Sized by a box the formula has no 0.01 added: 3 / 20 = 0.15. The radius path does add it, so
    // the two must not be merged without changing a value.
    EXPECT_FLOAT_EQ(son->GetLight()->Record().Attenuation1, 3 / 20.0f);
    son->SetRadius(0);  // no division by zero
    // With a radius of 0 the added 0.01 gives 3 / 0.01 = 300, which is large but finite.
    EXPECT_TRUE(std::isfinite(son->GetLight()->Record().Attenuation1));

    son->SetColor(0xFF804020u);
    const uint32_t back = son->GetColor();
    // The colour comes back through a conversion, so a channel may be off by up to 2 steps.
    EXPECT_NEAR(int((back >> 16) & 0xFF), 0x80, 2);
    EXPECT_NEAR(int(back & 0xFF), 0x20, 2);
    EXPECT_EQ(son->GetPointLight(), son->GetLight());

    pos->Kill();
    // The count falls with the kill itself, before any collector step has run.
    EXPECT_EQ(TMobileSonLight::LiveCount(), live);
}
