/*
 * Draws decals through a real camera and scene into a quad recorder and checks the vertices that
 * come out. Decal creates the son on a unit and gives it a 10 by 6 support, the shared animation
 * and the recorder. The recorder's vertex size must suit the decal: screen vertices for the 2D
 * class, world vertices for the 3D one. Quads pile up in it until Clear, four vertices each, and F
 * and U read a vertex at a byte offset.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../particles/ParticleFixture.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "render/world/decals/MobileSonNewDecal.h"

namespace {

// Units under a camera at the origin looking along +X, and decals drawn into a recorder.
class DecalSons : public ParticleFixture {
protected:
    // Each object is handed to the next: the viewport to the camera, both to the scene. The
    // fixture holds its own reference on the animation, so it outlasts the decals that use it.
    void SetUp() override {
        ParticleFixture::SetUp();
        Viewport = XalNew<TXalViewport>(800u, 600u);
        Camera = XalNew<TSuperCameraNavigator>(kVecZero, kVecX, kVecZ, 1.0f, 5000.0f, 0.8f, Viewport);
        Scene = XalNew<TXalGraphicScene_3D>("DecalSons", Camera, nullptr, Viewport);
        Animation = XalNew<TTextureAnimation>();
        Animation->AddRef();
        for (int i = 0; i < 4; ++i) Animation->AddFrame(nullptr, nullptr);
    }
    // The decals go before the animation and the scene they were given.
    void TearDown() override {
        KillMapUnits();
        Collect();
        Animation->ReleaseRef();
        XalFree(Scene);
        XalFree(Camera);
        XalFree(Viewport);
        ParticleFixture::TearDown();
    }
    template <class T> T* Decal(TunitBalise* u, TParticleQuadRecorder& rec) {
        auto* d = u->GetMobilePosition()->CreateSon<T>();
        d->InitSupport(Scene, 10, 6, 0.5f, 0.5f);
        d->SetAnimation(Animation);
        d->GetSupport()->SetTriangleExportFilter(&rec);
        return d;
    }
    TXalViewport* Viewport = nullptr;
    TSuperCameraNavigator* Camera = nullptr;
    TXalGraphicScene_3D* Scene = nullptr;
    TTextureAnimation* Animation = nullptr;
};

}  // namespace

TEST_F(DecalSons, APure2DDecalSitsOnAPixelCentreAtItsSizeInPixels) {
    TParticleQuadRecorder rec(TSuperSupportForDecal::kScreenVertexSize);
    TunitBalise* near = NewUnit({100, 3.3f, 1.7f});
    // Ten times as far along the same line of sight, so both units project to the same point and
    // only the distance differs.
    TunitBalise* far = NewUnit({1000, 33, 17});
    auto* a = Decal<TMobileSonNewDecal2D>(near, rec);
    auto* b = Decal<TMobileSonNewDecal2D>(far, rec);
    a->Pure2D = b->Pure2D = true;
    a->Draw(nullptr);
    b->Draw(nullptr);
    ASSERT_EQ(rec.Quads(), 2);
    TD3DVector screen;
    float w;
    ASSERT_TRUE(Scene->ProjectToScreen({100, 3.3f, 1.7f}, screen, w, 0));
    // Makes sure the raw projection is not already on a half pixel, otherwise the rounding would
    // go untested.
    ASSERT_NE(screen.x - std::floor(screen.x), 0.5f);
    // The anchor: the nearest whole pixel less a half; the quad 10 × 6 pixels about it.
    EXPECT_FLOAT_EQ(rec.F(0, 0), std::nearbyint(screen.x) - 0.5f - 5);
    // For instance, a projection at 412.3 gives an anchor of 411.5, and half of the 10 pixels to
    // its left an edge at 406.5.
    EXPECT_FLOAT_EQ(rec.F(0, 4), std::nearbyint(screen.y) - 0.5f - 3);
    EXPECT_FLOAT_EQ(rec.F(3, 0) - rec.F(0, 0), 10);
    EXPECT_FLOAT_EQ(rec.F(7, 0) - rec.F(4, 0), 10) << "the same size at ten times the distance";
    EXPECT_FLOAT_EQ(rec.F(0, 8), 0) << "in front of everything";
    EXPECT_FLOAT_EQ(rec.F(0, 12), Camera->GetFrontClipping());
}

TEST_F(DecalSons, ADecalBehindTheCameraOrUnderAHiddenFatherIsNotDrawn) {
    TParticleQuadRecorder rec(TSuperSupportForDecal::kScreenVertexSize);
    TunitBalise* behind = NewUnit({-100, 0, 0});
    auto* d = Decal<TMobileSonNewDecal2D>(behind, rec);
    // The camera looks along +X from the origin, so x = -100 is behind it.
    d->Draw(nullptr);
    EXPECT_EQ(rec.Quads(), 0);

    TunitBalise* front = NewUnit({200, 0, 0});
    auto* e = Decal<TMobileSonNewDecal2D>(front, rec);
    EXPECT_TRUE(e->GetDrawer()->Active());
    e->Draw(nullptr);
    ASSERT_EQ(rec.Quads(), 1);
    // Scaled by the camera at its depth: 10 units wide at 200 units away.
    EXPECT_NEAR(rec.F(1, 0) - rec.F(0, 0), 10 * Camera->GetScreenScaleAtDepth(rec.F(0, 12)), 1e-3);
    // Only the father is hidden; the decal's own state is left alone, so its drawer has to look up
    // the chain.
    front->GetMobilePosition()->SetHidden(true);
    EXPECT_FALSE(e->GetDrawer()->Active()) << "a hidden decal costs nothing in its layer's drawing";
    front->GetMobilePosition()->SetHidden(false);
    EXPECT_TRUE(e->GetDrawer()->Active());
}

TEST_F(DecalSons, EffectsDriveTheFrameTheSizeTheOffsetAndTheColour) {
    TParticleQuadRecorder rec(TSuperSupportForDecal::kWorldVertexSize);
    TunitBalise* u = NewUnit({300, 200, 10});
    auto* d = Decal<TMobileSonNewDecal3D>(u, rec);
    // Effects see a decal through small interfaces, so the test drives it through them too.
    IIXalCursorableValue* cursor = d;
    cursor->SetCursor(7.6f);
    EXPECT_FLOAT_EQ(cursor->GetCursor(), 7.6f);
    // The cursor's whole part is the frame and its fraction the phase: 7.6 leaves 0.6, with some
    // room for float rounding.
    EXPECT_NEAR(d->GetPhase(), 0.6f, 1e-5);
    cursor->SetCursor(-3);
    EXPECT_EQ(d->GetPhase(), 0.0f);
    cursor->SetCursor(2e6f);
    EXPECT_EQ(cursor->GetCursor(), TMobileSonNewDecal::kMaxCursor);
    // Back to an ordinary value after the limits, before anything is drawn.
    cursor->SetCursor(0.5f);
    static_cast<IIXalScalable*>(d)->SetScale({20, 4, 0});
    static_cast<IIXalTranslatable*>(d)->SetXalPosition({5, 0, 0});
    static_cast<IIXalColoriable*>(d)->SetXalColor(0x80FF0000u);
    d->Draw(nullptr);
    ASSERT_EQ(rec.Quads(), 1);
    // The scale replaces the 10 by 6 size: centre 305 less half of 20 gives 295, and 4 high gives
    // 2 each way from 200.
    EXPECT_FLOAT_EQ(rec.F(0, 0), 300 + 5 - 10);
    EXPECT_FLOAT_EQ(rec.F(1, 0), 300 + 5 + 10);
    EXPECT_FLOAT_EQ(rec.F(2, 4), 200 + 2);
    EXPECT_EQ(rec.U(0, 12), 0x80FF0000u);
    d->SetSubdivisions(3);
    // Without this the first quad would still be counted. Three subdivisions a side make 3 × 3
    // quads.
    rec.Clear();
    d->Draw(nullptr);
    EXPECT_EQ(rec.Quads(), 9);
}
