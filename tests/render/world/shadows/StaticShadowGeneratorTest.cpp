// The duel tower's static-shadow request as the demo data loads it: its size and camera fit,
// the picture it saves into the user's data folder, and the ground carac that lays it down.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/containers/NewList.h"
#include "foundation/memory/XalGC.h"
#include "platform/UserStore.h"
#include "render/core/images/Targa.h"
#include "render/scene/camera/XalViewport.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/groundtex/GraphicCaracAbsoluMatrix.h"
#include "render/world/groundtex/GraphicCaracTexOnGround.h"
#include "render/world/shadows/BoundingBoxAjustCameraIsoMetrique.h"
#include "render/world/shadows/GenerateurOmbreStatique.h"
#include "tests/effects/EffectsQDLFixture.h"

namespace {

// Loads the demo's static-shadow requests from the source tree and works on the one for the tower.
// PrepareTower must come before anything that reads the world size or placement, because it fits
// the tower's box to the view and fills them in. The tests then follow the request onward: saving
// a rendered picture under the user's data folder, refusing names that lead elsewhere, and
// building the ground carac that carries the placement. The last test checks the box fitting by
// itself, without a request.
class StaticShadowGeneratorTest : public EffectsQDL {
protected:
    void SetUp() override {
        EffectsQDL::SetUp();
        static bool registered = false;
        // The guard is static because the class registry outlives a single test, while SetUp runs
        // again for each one.
        if (!registered) {
            RegisterRenderWorldClasses();
            registered = true;
        }
        // Modes go back to their defaults before the collector's singletons are made, so nothing
        // set by an earlier test carries over.
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        // Without the environment variable the path is taken from the working directory. If the
        // request is not found, Gen is null and each test using it stops at its first assertion.
        const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
        std::ifstream in(std::string(root ? root : ".") + "/data/Kardun/Data/IMTexture/Ombres/OmbresStatiques.qdl");
        std::stringstream s;
        s << in.rdbuf();
        Load(s.str());
        Gen = Find<TGenerateurOmbreStatique>("OmbreRequest/OmbreRequest_TourLOD0_rot_30");
    }
    void TearDown() override {
        std::error_code ec;
        // The path is asked of Gen, so this has to come before the base class takes the loaded
        // objects down. The error code overload keeps a picture that was never saved from
        // throwing.
        if (Gen) std::filesystem::remove(Gen->ImageFilePath(), ec);
        // The collector is stepped while its singletons still exist; they are released only
        // afterwards.
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        ReleaseXalGCSingletons();
        EffectsQDL::TearDown();
    }
    // The tower's box seen from straight above by a camera at the origin.
    void PrepareTower() {
        // The box is fitted against this 512-pixel square view, and the request's own viewport is
        // expected to have the same width.
        TXalViewport reference(512, 512);
        TBoundingBox_Ajust_CameraIsoMetrique fitter(nullptr, &reference);
        Gen->PrepareBox(fitter, {-50, -50, 0}, {50, 50, 200});
    }
    TGenerateurOmbreStatique* Gen = nullptr;
};

TEST_F(StaticShadowGeneratorTest, PreparingSizesTheShadowAndPlacesItAcrossTheSun) {
    ASSERT_NE(Gen, nullptr);
    EXPECT_EQ(Gen->ModelASETest, "Data\\XFiles3\\Demo\\TourLOD0.ASE");
    PrepareTower();
    ASSERT_NE(Gen->GetViewport(), nullptr);
    EXPECT_EQ(Gen->GetViewport()->dwWidth, 512u);
    // Mean side 400 / 2√3, doubled for an upright model (+0.001), doubled again.
    EXPECT_NEAR(Gen->GetWorldSize(), 400 / (2 * std::sqrt(3.0f)) * 2 / 1.001f * 2, 1e-2f);
    // Turned by 30 degrees, the 100-unit square spans 100 (cos 30 + sin 30) across the view.
    const TD3DMatrix& p = Gen->GetPlacement();
    // About 136.6, the width of the turned square rather than its side of 100.
    EXPECT_NEAR(p.m[0][0], 100 * (std::cos(XAL_PI / 6) + std::sin(XAL_PI / 6)), 1e-2f);
    EXPECT_NEAR(p.m[3][2], 100, 1e-3f);  // the box centre, seen straight down

    // Only whole degrees name a picture, so only whole degrees turn the model.
    const TD3DMatrix a = TGenerateurOmbreStatique::HeadingMatrix(30.7f), b = TGenerateurOmbreStatique::HeadingMatrix(30);
    const TD3DMatrix c = TGenerateurOmbreStatique::HeadingMatrix(-10), d = TGenerateurOmbreStatique::HeadingMatrix(350);
    // A turn about z lives entirely in the upper 2×2 part, so only that part is compared.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            EXPECT_FLOAT_EQ(a.m[i][j], b.m[i][j]);
            EXPECT_FLOAT_EQ(c.m[i][j], d.m[i][j]);
        }
}

TEST_F(StaticShadowGeneratorTest, SaveImageWritesTheResizedPictureAndAsksBeforeOverwriting) {
    ASSERT_NE(Gen, nullptr);
    PrepareTower();
    TTarga rendered(512, 512);
    rendered.SetArgb(10, 10, 0xFF404040u);
    std::string error;
    ASSERT_TRUE(Gen->SaveImage(rendered, &error)) << error;
    const std::string path = Gen->ImageFilePath();
    // rfind with position 0 can only match at the very start, so this checks that the path begins
    // with the user's data folder.
    EXPECT_EQ(path.rfind(platform::UserDataFolder(), 0), 0u);
    EXPECT_NE(path.find("Data/IMTexture/NewGeneratedOmbre/NoCVS/MapDuel/Sun_665_461_308/TourLOD0_rot_30.tga"),
              std::string::npos);
    TTarga saved;
    saved.LoadFromFile(path);
    // 461 world units at 2 units per texel: 2^7.
    EXPECT_EQ(saved.Width(), 128);
    EXPECT_EQ(saved.Height(), 128);
    EXPECT_TRUE(Shown().empty());

    Gen->AskIfOverwrite = true;
    // The answer is queued before the call, since SaveImage asks its question while it runs.
    // Answering No makes it return false; the picture from the first save is what triggers the
    // question.
    Dialogs.Headless.Script({platform::TDialogAnswer::No});
    EXPECT_FALSE(Gen->SaveImage(rendered, &error));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "Le fichier [" + Gen->ImageOmbreFileName + " ] existe déja voulez vous l'ecraser ?");
    Dialogs.Headless.Script({platform::TDialogAnswer::Yes});
    EXPECT_TRUE(Gen->SaveImage(rendered, &error)) << error;
}

TEST_F(StaticShadowGeneratorTest, ANameLeadingOutOfTheDataFolderIsRefused) {
    ASSERT_NE(Gen, nullptr);
    TTarga rendered(64, 64);
    // The third name starts inside Data but climbs two levels after going down one, so it ends
    // above the root. Checking only how a name begins would let it through.
    for (const char* name : {"", "..\\..\\evil.tga", "Data\\..\\..\\evil.tga"}) {
        Gen->ImageOmbreFileName = name;
        std::string error;
        EXPECT_FALSE(Gen->SaveImage(rendered, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    // TearDown deletes the file at Gen's path, and Gen still carries the last refused name; a null
    // Gen makes it skip the deletion.
    Gen = nullptr;  // nothing to remove
}

TEST_F(StaticShadowGeneratorTest, TheGroundCaracLaysThePictureAlongThePlacement) {
    ASSERT_NE(Gen, nullptr);
    PrepareTower();
    auto* config = XalNew<TOptionGraphic_General>();
    // The member is about to be overwritten, so whatever it held is freed first.
    XalFree(config->OptionGraphic_Divers);
    config->OptionGraphic_Divers = XalNew<TOptionGraphic_Divers>();
    SetCurrentGraphicConfig(config);
    // The option is changed between builds on the same current configuration, so each wrapper must
    // reflect the value at the time it is built: ClipShadows is its opposite.
    for (bool noClipping : {false, true}) {
        config->OptionGraphic_Divers->NoClippingOmbre = noClipping;
        TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific* wrapper = Gen->BuildGroundCarac();
        ASSERT_NE(wrapper, nullptr);
        EXPECT_FALSE(wrapper->UseAsLocalMatrix);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(wrapper->GetMatrix().m[i][j], Gen->GetPlacement().m[i][j]);
        ASSERT_NE(wrapper->GraphicCaracAutoBuildList, nullptr);
        ASSERT_EQ(wrapper->GraphicCaracAutoBuildList->GetCount(), 1);
        auto* ground = dynamic_cast<TGraphicCaracTexOnGround_ShadowSpecific*>(wrapper->GetGroundCarac());
        ASSERT_NE(ground, nullptr);
        // The getter and the list must give the same object, which is why freeing the wrapper
        // below is enough.
        EXPECT_EQ(wrapper->GraphicCaracAutoBuildList->GetItem(0), ground);
        EXPECT_TRUE(ground->UsePereMatrix && ground->UseWClipping && ground->FadeShadow && ground->IndependentVisibility);
        EXPECT_EQ(ground->ClipShadows, !noClipping);
        // The size stays 1 across x because the placement matrix already carries that extent,
        // about 136.6 for the tower; SizeZ takes the world size directly.
        EXPECT_FLOAT_EQ(ground->SizeX, 1);
        EXPECT_FLOAT_EQ(ground->PropCentreY, 0.5f);
        EXPECT_FLOAT_EQ(ground->SizeZ, Gen->GetWorldSize());
        EXPECT_EQ(ground->TexLod0, Gen->ImageOmbreFileName);
        EXPECT_EQ(ground->DistanceMaxLod1, 80000);
        EXPECT_EQ(ground->B, 110);
        XalFree(wrapper);  // takes the ground carac with it
    }
    // The global setting is reset before the object is freed, so it never points at a dead
    // configuration.
    SetCurrentGraphicConfig(nullptr);
    XalFree(config);
}

TEST(FitBoxInViewport, ScalesAndCentresTheBoxInThePixelViewport) {
    const TBoundingBox_Ajust_CameraIsoMetrique::TRect reference{0, 0, 100, 100};
    TD3DVector scale, translation;
    TBoundingBox_Ajust_CameraIsoMetrique::FitBoxInViewportWith(kIdentityMatrix, 1, 1, reference, {-10, -5, 0},
                                                               {10, 5, 2}, 100, 100, kIdentityMatrix, scale,
                                                               translation, true);
    // The box is 20 by 10, giving 2 / 20 = 0.1 and 2 / 10 = 0.2. With the last argument true the
    // smaller one is used on all axes, so the proportions are kept.
    EXPECT_FLOAT_EQ(scale.x, 0.1f);  // the wider side decides
    EXPECT_FLOAT_EQ(scale.z, 0.1f);
    // x lands on the middle of the 100-pixel viewport. The box's centre in z is 1, scaled by 0.1
    // and negated.
    EXPECT_FLOAT_EQ(translation.x, 50);
    EXPECT_FLOAT_EQ(translation.z, -0.1f);
    TBoundingBox_Ajust_CameraIsoMetrique::FitBoxInViewportWith(kIdentityMatrix, 1, 1, reference, {-10, -5, 0},
                                                               {10, 5, 2}, 100, 100, kIdentityMatrix, scale,
                                                               translation, false);
    EXPECT_FLOAT_EQ(scale.x, 0.1f);
    // With the last argument false each side is stretched to fit by itself, and the depth keeps a
    // scale of 1.
    EXPECT_FLOAT_EQ(scale.y, 0.2f);
    EXPECT_FLOAT_EQ(scale.z, 1);
    // A box flat across the view gets a finite scale, not a division by zero.
    TBoundingBox_Ajust_CameraIsoMetrique::FitBoxInViewportWith(kIdentityMatrix, 1, 1, reference, {0, -5, 0},
                                                               {0, 5, 0}, 100, 100, kIdentityMatrix, scale,
                                                               translation, true);
    // The width is zero, so the height of 10 alone decides: 2 / 10 = 0.2.
    EXPECT_FLOAT_EQ(scale.x, 0.2f);
    EXPECT_TRUE(std::isfinite(translation.x) && std::isfinite(translation.y));
}

}  // namespace
