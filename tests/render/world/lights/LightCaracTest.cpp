// Visibility-box and point-light caracs: scales, random factors, the light's colours and the
// option that keeps dynamic lights out.
#include <gtest/gtest.h>

#include <cmath>

#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "render/world/lights/LightCarac.h"
#include "world/mobiles/MobilePosition.h"
#include "world/mobiles/VisibleSons.h"

namespace {

// Holds a collector, the flags and a current graphic config for each test; the caracs are made in
// code and prepared by calling XalLoaded by hand, as loading would do.
class LightCaracTest : public ::testing::Test {
protected:
    void SetUp() override {
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        FFlags = XalNew<TCFFlags>();
        FConfig = XalNew<TOptionGraphic_General>();
        SetCurrentGraphicConfig(FConfig);
    }
    void TearDown() override {
        // The current config is cleared before the object behind it is freed.
        SetCurrentGraphicConfig(nullptr);
        XalFree(FConfig);
        XalFree(FFlags);
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
    }
    static TMobilePosition3DIndependant* NewLightPosition() {
        auto* pos = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, {0, 0, 0});
        pos->UpdateVisibility();
        return pos;
    }
    TCFFlags* FFlags = nullptr;
    TOptionGraphic_General* FConfig = nullptr;
};

}  // namespace

TEST_F(LightCaracTest, ZeroScalesBecomeOneOnlyWhenAllThreeAreZero) {
    struct Case {
        float x, y, z;
        TD3DVector expected;
    };
    // Three zeros mean that no scale was given, so the box keeps its size. One value that is not
    // zero makes the others deliberate: (2, 0, 0) stays as it is.
    for (const Case& c : {Case{0, 0, 0, {1, 1, 1}}, Case{2, 0, 0, {2, 0, 0}}}) {
        auto* carac = XalNew<TGraphicCaracVisibilityBoundingBox>();
        carac->ScaleX = c.x, carac->ScaleY = c.y, carac->ScaleZ = c.z;
        carac->XalLoaded();
        const TD3DVector s = carac->GetScale();
        EXPECT_FLOAT_EQ(s.x, c.expected.x);
        EXPECT_FLOAT_EQ(s.y, c.expected.y);
        EXPECT_FLOAT_EQ(s.z, c.expected.z);
        EXPECT_FALSE(carac->HasAxisRandom());
        XalFree(carac);
    }
}

TEST_F(LightCaracTest, RandomFactorsStayWithinTheirBounds) {
    auto* carac = XalNew<TGraphicCaracVisibilityBoundingBox>();
    carac->ScaleX = 2;
    carac->ScaleXRandomFactor = 0.5f;
    carac->XalLoaded();
    ASSERT_TRUE(carac->HasAxisRandom());
    float lo = 10, hi = 0;
    for (int i = 0; i < 400; ++i) {
        const TD3DVector s = carac->GetScale();
        lo = std::min(lo, s.x), hi = std::max(hi, s.x);
        EXPECT_FLOAT_EQ(s.y, 0) << "a zero ratio leaves the axis alone";
    }
    // The factor 0.5 spreads the scale of 2 over 2 × (1 ± 0.5), so from 1, which is included, up
    // to 3, which is not. The last check makes sure that the draws really vary.
    EXPECT_GE(lo, 1.0f);
    EXPECT_LT(hi, 3.0f);
    EXPECT_LT(lo, hi);
    // One factor for every axis: the three vary together.
    carac->ScaleXRandomFactor = 0;
    carac->ScaleY = carac->ScaleZ = 2;
    carac->ScaleRandomFactor = 0.25f;
    carac->XalLoaded();
    for (int i = 0; i < 50; ++i) {
        const TD3DVector s = carac->GetScale();
        EXPECT_FLOAT_EQ(s.x, s.z);
        // The common factor 0.25 gives 2 × (1 ± 0.25), so 1.5 up to but not including 2.5.
        EXPECT_GE(s.x, 1.5f);
        EXPECT_LT(s.x, 2.5f);
    }
    XalFree(carac);
}

TEST_F(LightCaracTest, APointLightCarriesHalfItsColoursInItsBox) {
    auto* carac = XalNew<TGraphicCaracPointLight>();
    carac->ColorDiffuse = 0xFFC86432u;  // (200, 100, 50, 255)
    carac->Radius = 300;
    carac->TranslateZ = 40;
    carac->XalLoaded();
    // No specular colour was set, so loading takes the diffuse one.
    EXPECT_EQ(carac->ColorSpecular, carac->ColorDiffuse);
    auto* pos = NewLightPosition();
    auto* son = dynamic_cast<TMobileSonLight*>(carac->CreateMobile(pos));
    ASSERT_NE(son, nullptr);
    ASSERT_NE(son->GetLight(), nullptr);
    const platform::TDeviceLight& light = son->GetLight()->Record();
    EXPECT_NEAR(light.Diffuse.R * 255, 100, 0.5);
    EXPECT_NEAR(light.Diffuse.G * 255, 50, 0.5);
    EXPECT_NEAR(light.Diffuse.B * 255, 25, 0.5);
    // Each byte is halved with its fraction dropped: FF gives 7F, C8 gives 64, 64 gives 32 and 32
    // gives 19.
    EXPECT_EQ(HalfLightColour(0xFFC86432u), 0x7F643219u) << "alpha halves too, though the light keeps none";
    EXPECT_NEAR(light.Specular.R * 255, 100, 0.5);
    EXPECT_FLOAT_EQ(light.Range, 300);
    EXPECT_FLOAT_EQ(son->GetTranslation().z, 40);
    // Range, colours and translation are all set on the son, yet its box is rebuilt once, not
    // after each setting.
    EXPECT_EQ(son->GetRebuildCount(), 1) << "one box rebuild for the whole setup";
    // The position is killed before the carac that made its son is freed.
    pos->Kill();
    XalFree(carac);
}

TEST_F(LightCaracTest, BlackDiffuseIsWhiteAndOneDynamicLightKeepsTheBoxPending) {
    auto* carac = XalNew<TGraphicCaracPointLight>();
    carac->XalLoaded();
    // A carac with no diffuse colour set is given opaque white when it is loaded.
    EXPECT_EQ(carac->ColorDiffuse, 0xFFFFFFFFu);
    // A maximum of one is the setting under which a light must stay out of the scene; it is set
    // before the mobile is created.
    FConfig->OptionGraphic_Divers->DynamicLightMaxCount = 1;
    auto* pos = NewLightPosition();
    auto* son = dynamic_cast<TMobileSonLight*>(carac->CreateMobile(pos));
    ASSERT_NE(son, nullptr);
    EXPECT_NE(son->GetLight(), nullptr) << "the son is built";
    // The son and its light exist, but the rebuild that would bring them into the scene has not
    // happened, so the count stays at 0 instead of the 1 seen in the test above.
    EXPECT_EQ(son->GetRebuildCount(), 0) << "its box, hence its light, never reaches the scene";
    pos->Kill();
    XalFree(carac);
}
