// Ground texture caracs as the loader makes them from the demo data, and the graphic options
// that allow each kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/memory/XalGC.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/groundtex/GraphicCaracTexOnGround.h"
#include "render/world/groundtex/GroundTexturePlates.h"
#include "tests/effects/EffectsQDLFixture.h"
#include "world/mobiles/MobilePosition.h"

namespace {

class GroundTexCaracTest : public EffectsQDL {
protected:
    void SetUp() override {
        EffectsQDL::SetUp();
        // Registration is kept to one pass per process, however many tests of this fixture run.
        static bool registered = false;
        if (!registered) {
            RegisterRenderWorldClasses();
            registered = true;
        }
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        FConfig = XalNew<TOptionGraphic_General>();
        // The general options may already own a detail object, so it is freed before the pointer
        // is overwritten; otherwise it would be lost.
        XalFree(FConfig->OptionGraphic_Detail);
        FConfig->OptionGraphic_Detail = XalNew<TOptionGraphic_Config>();
        // The caracs consult the current config rather than an argument, so the tests steer them
        // by changing fields of FConfig after this call.
        SetCurrentGraphicConfig(FConfig);
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        ReleaseXalGCSingletons();
        // The current config is cleared before FConfig is freed, so that the global never points
        // at a dead object.
        SetCurrentGraphicConfig(nullptr);
        XalFree(FConfig);
        EffectsQDL::TearDown();
    }
    // Reads the demo file below XAL_TEST_SOURCE_DIR, or below the working directory when the
    // variable is not set. A file that cannot be opened gives an empty string, which then shows up
    // as caracs that are not found.
    std::string DemoText() {
        const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
        std::ifstream in(std::string(root ? root : ".") + "/data/Kardun/Data/IMTexture/Ombres/TexturesAuSol.qdl");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    TOptionGraphic_General* FConfig = nullptr;
};

TEST_F(GroundTexCaracTest, DemoCaracsLoadWithTheirLevelsAndHeightRange) {
    Load(DemoText());
    auto* ombre = Find<TGraphicCaracTexOnGround_Ombre>("OmbreRondeMarcheur");
    auto* terre = Find<TGraphicCaracTexOnGround_AlphaDetail>("TerreSousBatiment");
    auto* tache = Find<TGraphicCaracTexOnGround_TypeParamatrable>("TacheMelangee");
    ASSERT_TRUE(ombre && terre && tache);
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(ombre->IsPrepared());
    EXPECT_EQ(ombre->GetColour(), 0xFF6E6E6Eu);
    // No SizeZ: the rectangle's diagonal.
    EXPECT_FLOAT_EQ(ombre->SizeZ, std::sqrt(2.0f) * 180);
    // Level 1 asked by its distance alone takes level 0's texture.
    ASSERT_EQ(terre->LevelTextures().size(), 2u);
    // Level 1 has a distance but no texture of its own, so the level is kept and repeats the
    // texture before it instead of being dropped.
    EXPECT_EQ(terre->LevelTextures()[1], terre->TexLod0);
    EXPECT_EQ(terre->LevelDistances()[1], 16000);
    // The kind arrives as a class name in the data and is resolved to the class object during
    // loading.
    EXPECT_EQ(tache->GetTypeClass(), TGraphicCaracTexOnGround_Blend::StaticClass());
}

TEST_F(GroundTexCaracTest, TheGraphicOptionDecidesWhetherAKindBuildsAnything) {
    Load(DemoText());
    auto* ombre = Find<TGraphicCaracTexOnGround_Ombre>("OmbreRondeMarcheur");
    auto* terre = Find<TGraphicCaracTexOnGround_AlphaDetail>("TerreSousBatiment");
    auto* tache = Find<TGraphicCaracTexOnGround_TypeParamatrable>("TacheMelangee");
    auto* pos = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, {1000, 1000, 0});
    pos->UpdateVisibility();
    // No sticker option has been set yet, so the shadow builds nothing and the caller gets null.
    EXPECT_EQ(ombre->CreateMobile(pos), nullptr);
    FConfig->OptionGraphic_Detail->StickerOmbre = true;
    // The same carac now builds, without being loaded again: the option is looked at when a mobile
    // is created, not when the data is read.
    EXPECT_NE(dynamic_cast<TMobileSonRectanglePlaqueSurTerrain*>(ombre->CreateMobile(pos)), nullptr);
    FConfig->OptionGraphic_Detail->StickerAlphaDetail = true;
    // The detail kind has a flag of its own, and it builds a son of another class, one that uses
    // its parent's matrix.
    EXPECT_NE(dynamic_cast<TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix*>(terre->CreateMobile(pos)), nullptr);
    // The kind named by data needs no option of its own.
    EXPECT_NE(tache->CreateMobile(pos), nullptr);
    pos->Kill();
}

TEST_F(GroundTexCaracTest, BadKindNamesAreReportedAndLoadingGoesOn) {
    // The first object names no kind at all; the second names the base class, which is not
    // accepted as a kind. Both are in one text, so the second message also proves that loading
    // went past the first error.
    Load("object SansType : TGraphicCaracTexOnGround_TypeParamatrable TexLod0 = 'a.tga' end\n"
         "object MauvaisType : TGraphicCaracTexOnGround_TypeParamatrable TexLod0 = 'a.tga'"
         " TypeOfGraphicCaracTexOnGround = 'TGraphicCaracTexOnGround' end\n");
    const std::vector<std::string> shown = Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("La propriété TypeOfGraphicCaracTexOnGround non initialisé"), std::string::npos);
    EXPECT_NE(shown[1].find("de mauvais type : [TGraphicCaracTexOnGround]"), std::string::npos);
    // The object itself survives a bad kind name and can be found; only its type class stays null.
    EXPECT_EQ(Find<TGraphicCaracTexOnGround_TypeParamatrable>("MauvaisType")->GetTypeClass(), nullptr);
}

}  // namespace
