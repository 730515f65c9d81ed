// The placed son and the model son of a graphic characteristic: scale, offset and heading with
// their random variations, the model's phase, and which son each option builds.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "platform/Random.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "render/world/graphics/GraphicCaracModel3D.h"
#include "render/world/trails/MatrixAnimation.h"
#include "world/mobiles/MobilePosition.h"

namespace {

// A scene that sorts what it draws by visibility, as the main arena scene does.
class TSceneWithVisibility : public TXalGraphicScene_3D {
    XAL_CLASS(TSceneWithVisibility, TXalGraphicScene_3D)
public:
    using TXalGraphicScene_3D::TXalGraphicScene_3D;
    bool GetNeedVisibilityManagement() const override { return true; }
};

// Draws that walk through every value of the range, so a few hundred calls cover it.
class TCountingDraws : public TXalRandomGenerator {
public:
    int32_t Next(int32_t range) override { return range <= 0 ? 0 : int32_t(N++ % uint32_t(range)); }
    uint32_t N = 0;
};

class GraphicCaracModel3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        FFlags = XalNew<TCFFlags>();
        FOld = SetXalVisualRandomGenerator(&Draws);
    }
    void TearDown() override {
        SetXalVisualRandomGenerator(FOld);
        XalFree(FFlags);
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
    }
    static TMobilePosition3DIndependant* NewPosition(const TD3DVector& at = {0, 0, 0}) {
        auto* pos = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, at);
        pos->UpdateVisibility();
        return pos;
    }
    TCountingDraws Draws;
    TCFFlags* FFlags = nullptr;
    TXalRandomGenerator* FOld = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TSceneWithVisibility)

TEST_F(GraphicCaracModel3DTest, ScalesHeadingsAndTheirRandomSpreads) {
    auto* carac = XalNew<TGraphicCaracGeometric>();
    // Data that gives no scale at all (all three 0) draws at scale 1.
    carac->ScaleX = carac->ScaleY = carac->ScaleZ = 0;
    carac->XalLoaded();
    EXPECT_EQ(carac->GetScale().x, 1);
    EXPECT_EQ(carac->GetScale().z, 1);
    EXPECT_FALSE(carac->HasPerAxisRandom());

    // Angle 90 spread by 30: headings 60 to 119.
    carac->Angle = 90;
    carac->RandomAngleMax = 30;
    std::set<int> headings;
    for (int i = 0; i < 200; ++i) headings.insert(int(carac->GetHeadingDegrees()));
    EXPECT_EQ(*headings.begin(), 60);
    EXPECT_EQ(*headings.rbegin(), 119);
    EXPECT_EQ(headings.size(), 60u);

    // A factor on X alone varies X only, between 0.5 and 1.5 times its scale.
    carac->ScaleX = 2;
    carac->ScaleXRandomFactor = 0.5f;
    carac->XalLoaded();
    EXPECT_TRUE(carac->HasPerAxisRandom());
    float lo = 100, hi = 0;
    for (int i = 0; i < 1000; ++i) {
        const TD3DVector s = carac->GetScale();
        EXPECT_EQ(s.y, 1);
        EXPECT_EQ(s.z, 1);
        lo = std::min(lo, s.x), hi = std::max(hi, s.x);
    }
    EXPECT_NEAR(lo, 1.0f, 0.01f);
    EXPECT_NEAR(hi, 3.0f, 0.01f);

    // The common factor scales all three axes together.
    carac->ScaleXRandomFactor = 0;
    carac->XalLoaded();
    carac->ScaleRandomFactor = 0.1f;
    for (int i = 0; i < 50; ++i) {
        const TD3DVector s = carac->GetScale();
        EXPECT_FLOAT_EQ(s.x, 2 * s.y);
        EXPECT_GE(s.y, 0.9f - 1e-5f);
        EXPECT_LE(s.y, 1.1f + 1e-5f);
    }
    XalFree(carac);
}

TEST_F(GraphicCaracModel3DTest, TheGeometricSonStandsWhereItsCaracSays) {
    auto* carac = XalNew<TGraphicCaracGeometric>();
    carac->XalLoaded();
    carac->ScaleX = 3;
    carac->TranslateX = 10, carac->TranslateY = 20, carac->TranslateZ = 5;
    carac->Angle = 90;
    TMobilePosition* pos = NewPosition({100, 200, 300});
    auto* son = dynamic_cast<TMobileSonGeometric2D*>(carac->BuildMobile(pos));
    ASSERT_NE(son, nullptr);
    EXPECT_TRUE(son->IsVisible());
    const TD3DMatrix& m = son->GetMatrixRef();
    EXPECT_FLOAT_EQ(m.m[3][0], 110);
    EXPECT_FLOAT_EQ(m.m[3][1], 220);
    EXPECT_FLOAT_EQ(m.m[3][2], 305);
    // Heading 90: the son's X axis along +y, scaled by 3.
    EXPECT_NEAR(m.m[0][0], 0, 1e-5f);
    EXPECT_NEAR(m.m[0][1], 3, 1e-5f);
    pos->Kill();
    XalFree(carac);
}

TEST_F(GraphicCaracModel3DTest, TheModelsPhaseWrapsAndAdvancesByFractionsOfACycle) {
    TMobilePosition* pos = NewPosition();
    auto* model = pos->CreateSon<TMobileSonAnimLod3D>();
    struct Case {
        float given, phase;
    };
    for (const Case& c : {Case{1.25f, 0.25f}, Case{-0.25f, 0.75f}, Case{3.0f, 0.0f}, Case{NAN, 0.0f}}) {
        model->SetPhase(c.given);
        EXPECT_FLOAT_EQ(model->GetPhase(), c.phase) << c.given;
    }
    model->SetPhase(0.9f);
    model->AdvancePhase(0.2f);
    EXPECT_NEAR(model->GetPhase(), 0.1f, 1e-6f);
    model->AdvancePhase(2.5f);  // whole cycles dropped
    EXPECT_NEAR(model->GetPhase(), 0.6f, 1e-6f);
    model->RewindPhase(0.7f);
    EXPECT_NEAR(model->GetPhase(), 0.9f, 1e-6f);
    // The cursor effects move it through the same phase.
    model->SetCursor(0.5f);
    EXPECT_FLOAT_EQ(model->GetCursor(), 0.5f);
    // Without a mesh, nothing is drawn and nothing is held.
    EXPECT_EQ(model->GetHolder(), nullptr);
    EXPECT_EQ(model->GetFrameCount(), 0);
    pos->Kill();
}

TEST_F(GraphicCaracModel3DTest, EachOptionBuildsItsSon) {
    struct Case {
        bool autoAnim, pureRepere;
        TXalClassRef expected;
    };
    const Case cases[] = {
        {false, false, TMobileSonAnimLod3D::StaticClass()},
        {true, false, TMobileSonAnimLod3D_AutoAnim::StaticClass()},
        {false, true, TMobileSonGeometric_MatrixAnimation::StaticClass()},
    };
    TMobilePosition* pos = NewPosition({0, 0, 50});
    for (const Case& c : cases) {
        auto* carac = XalNew<TGraphicCaracModel3D>();
        carac->XalLoaded();
        carac->ScaleY = 0;  // a model's zero scale is 1, axis by axis
        carac->AutoAnim = c.autoAnim;
        carac->PureRepere = c.pureRepere;
        carac->Clef = 0.5f;
        carac->TranslateZ = 7;
        TMobile* son = carac->BuildMobile(pos);
        ASSERT_NE(son, nullptr);
        EXPECT_EQ(son->GetClassType(), c.expected);
        EXPECT_EQ(carac->ScaleY, 1);
        if (auto* model = dynamic_cast<TMobileSonAnimLod3D*>(son)) {
            EXPECT_FLOAT_EQ(model->GetPhase(), 0.5f);
            EXPECT_FLOAT_EQ(son->GetMatrixRef().m[3][2], 57);
        } else if (auto* frame = dynamic_cast<TMobileSonGeometric_MatrixAnimation*>(son)) {
            EXPECT_FLOAT_EQ(frame->GetCursor(), 0.5f);
        }
        son->Kill();
        XalFree(carac);
    }
    pos->Kill();
}

// A model stands by its offset far from its father (a decor hung on a script's marker at the
// map's corner): it must be seen by its own box, not only through its father's.
TEST_F(GraphicCaracModel3DTest, AModelJoinsTheVisibilityOfAScenesThatSortsByIt) {
    auto* viewport = XalNew<TXalViewport>(320u, 240u);
    auto* camera = XalNew<TSuperCameraNavigator>(kVecZero, kVecX, kVecZ, 1.0f, 5000.0f, 0.8f, viewport);
    auto* sorting = XalNew<TSceneWithVisibility>("Sorting", camera, nullptr, viewport);
    auto* plain = XalNew<TXalGraphicScene_3D>("Plain", camera, nullptr, viewport);
    struct Case {
        TXalGraphicScene_3D* scene;
        bool noManager, registered;
    };
    const Case cases[] = {{sorting, false, true}, {sorting, true, false}, {plain, false, false}};
    TMobilePosition* pos = NewPosition({1, 1, 0});
    for (const Case& c : cases) {
        auto* carac = XalNew<TGraphicCaracModel3D>();
        carac->XalLoaded();
        carac->Scene3D = c.scene;
        carac->NoVisibilityManager = c.noManager;
        carac->TranslateX = 4400;
        auto* model = dynamic_cast<TMobileSonAnimLod3D*>(carac->BuildMobile(pos));
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->IsVisibilityRegistered(), c.registered) << c.scene->GetSceneName() << " " << c.noManager;
        model->Kill();
        XalFree(carac);
    }
    pos->Kill();
    XalFree(plain);
    XalFree(sorting);
    XalFree(camera);
    XalFree(viewport);
}
