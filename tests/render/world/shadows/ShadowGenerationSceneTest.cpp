// The scene that draws static shadow pictures, on the null device: made from a map's
// description (a missing or wrong one named in the error), shown by its world's load, and each
// generation frame saving the next request's picture, in order, once.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/object/XalException.h"
#include "foundation/services/XalProfile.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "render/scene/frame/CalqueIMTerminal_Identity.h"
#include "render/scene/camera/XalViewport.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/shadows/GenerateurOmbreStatique.h"
#include "render/world/shadows/XalGraphicScene3D_Ombre.h"
#include "tests/render/core/NullDeviceWrapper.h"
#include "tests/render/world/ShadingFixture.h"

namespace {

const char* const kDescription =
    "object Scene3DOmbre : TXalGraphicScene3D_Ombre_Carac\n"
    "  SceneName = 'Scene3D_Ombre'\n"
    "  PrecisionRenderTarget = 64\n"
    "  AngleASETest = 30\n"
    "  SkipFramesBetweenGens = 3\n"
    "  DebugUseToutBlanc = TRUE\n"
    "  GenerateurOmbreStatiqueList = [\n"
    "    object : TGenerateurOmbreStatique\n"
    "      ImageOmbreFileName = 'Data\\IMTexture\\NewGeneratedOmbre\\NoCVS\\Test\\Premier.tga'\n"
    "      UnitsPerTexel = 1\n"
    "      MinTextureWidth = 16\n"
    "      MaxTextureWidth = 32\n"
    "    end\n"
    "  ]\n"
    "end\n";

class ShadowGenerationSceneTest : public ShadingFixture {
protected:
    void SetUp() override {
        ShadingFixture::SetUp();
        FDevice = std::make_unique<TNullDeviceWrapper>();
        FTextures = XalNew<TDXSurfaceForTextureImDico>();
        // The container makes the profiler's categories when none exist; the program frees
        // them at its end, so the test frees those it caused.
        HadProfiles = ProfileCategoriesReady();
        FContainer = XalNew<TCalqueIMContainer>();
    }
    void TearDown() override {
        XalFreeAndNil(FScene);
        std::error_code ec;
        for (const std::string& p : FPictures) std::filesystem::remove(p, ec);
        XalFree(FContainer);
        if (!HadProfiles) DoneProfileCategories();
        XalFree(FTextures);
        FDevice.reset();
        ShadingFixture::TearDown();
    }
    void WriteDescription(const std::string& text) {
        WriteBytes("Data/Cartes/MapTest/Scene3DOmbre.Qdl", text, kOld);
    }
    static constexpr const char* kFile = "Data\\Cartes\\MapTest\\Scene3DOmbre.Qdl";
    // A request for a picture named `name` (the test's: the list it joins only refers to it).
    TGenerateurOmbreStatique* Request(const std::string& name) {
        auto* g = XalNew<TGenerateurOmbreStatique>();
        g->ImageOmbreFileName = "Data\\IMTexture\\NewGeneratedOmbre\\NoCVS\\Test\\" + name;
        g->MinTextureWidth = 16;
        g->MaxTextureWidth = 32;
        FPictures.push_back(g->ImageFilePath());
        return g;
    }

    std::unique_ptr<TNullDeviceWrapper> FDevice;
    TDXSurfaceForTextureImDico* FTextures = nullptr;
    TCalqueIMContainer* FContainer = nullptr;
    bool HadProfiles = false;
    TXalGraphicScene3D_Ombre* FScene = nullptr;
    std::vector<std::string> FPictures;
};

TEST_F(ShadowGenerationSceneTest, ABadDescriptionIsRefusedNamingItsFile) {
    struct TCase {
        const char* What;
        const char* Text;  // nil: no file
    };
    const TCase cases[] = {
        {"missing", nullptr},
        {"malformed", "object Scene3DOmbre : TXalGraphicScene3D_Ombre_Carac\n  PrecisionRenderTarget = \n"},
        {"another class", "object Scene3DOmbre : TXalGraphicSceneCarac\n  SceneName = 'x'\nend\n"},
        {"empty", "// nothing\n"},
    };
    for (const TCase& c : cases) {
        std::error_code ec;
        std::filesystem::remove(Path("Data/Cartes/MapTest/Scene3DOmbre.Qdl"), ec);
        platform::ClearFolderCache();
        if (c.Text) WriteDescription(c.Text);
        try {
            FScene = TXalGraphicScene3D_Ombre::Create(kFile);
            ADD_FAILURE() << c.What << ": accepted";
            XalFreeAndNil(FScene);
        } catch (const EXalError& e) {
            EXPECT_NE(std::string(e.what()).find(kFile), std::string::npos) << c.What << ": " << e.what();
        }
    }
}

TEST_F(ShadowGenerationSceneTest, MadeHiddenFromItsDescriptionAndShownByItsWorld) {
    WriteDescription(kDescription);
    FScene = TXalGraphicScene3D_Ombre::Create(kFile);
    ASSERT_NE(FScene, nullptr);
    EXPECT_EQ(FScene->GetSceneName(), "Scene3D_Ombre");
    EXPECT_TRUE(FScene->DoNotRender);
    EXPECT_TRUE(FScene->ClearRenderSurface);
    EXPECT_FALSE(FScene->ClearZBuffer);
    // The description's switches, its target and test viewport of its precision.
    EXPECT_EQ(FScene->SkipFramesBetweenGens, 3);
    EXPECT_TRUE(FScene->DebugUseToutBlanc);
    EXPECT_FALSE(FScene->DebugUseBoundingBox);
    ASSERT_NE(FScene->GetRenderTarget(), nullptr);
    EXPECT_EQ(FScene->GetRenderTarget()->GetWidth(), 64);
    ASSERT_NE(FScene->GetXalViewPortTest(), nullptr);
    EXPECT_EQ(FScene->GetXalViewPortTest()->dwWidth, 64u);
    EXPECT_EQ(FScene->GetDefaultMultiCalqueIMArray()->Name(), "DefaultMCScene3D_Ombre");
    EXPECT_EQ(FScene->GetCalqueBoundingBox()->Name(), "Calque BoundingBoxScene3D_Ombre");
    // It draws with the frame's other scenes.
    const std::vector<TXalGraphicScene*>& scenes = FContainer->Scenes();
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), FScene), scenes.end());

    FScene->LoadWorld();
    EXPECT_FALSE(FScene->DoNotRender);
    ASSERT_NE(FScene->GetFog(), nullptr);
    EXPECT_TRUE(FScene->GetFog()->Actif);
    EXPECT_EQ(FScene->GetFog()->PackedColour(), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(FScene->GetFog()->FogEnd, 10000);
    EXPECT_FLOAT_EQ(FScene->DebugAngle(), 30);
    FScene->UnloadWorld();
    EXPECT_TRUE(FScene->DoNotRender);
}

TEST_F(ShadowGenerationSceneTest, EveryThirdFrameSavesTheNextRequestOnceInOrder) {
    WriteDescription(kDescription);
    FScene = TXalGraphicScene3D_Ombre::Create(kFile);
    ASSERT_NE(FScene, nullptr);
    // The description's own request first, then two added by units.
    auto* inList = dynamic_cast<TGenerateurOmbreStatique*>(FScene->GetSceneCarac()->GenerateurOmbreStatiqueList->GetItem(0));
    ASSERT_NE(inList, nullptr);
    FPictures.push_back(inList->ImageFilePath());
    TGenerateurOmbreStatique* second = Request("Second.tga");
    TGenerateurOmbreStatique* third = Request("Troisieme.tga");
    FScene->AddGenerator(second);
    FScene->AddGenerator(third);
    EXPECT_EQ(second->Scene, FScene);
    EXPECT_EQ(FScene->GetSceneCarac()->GenerateurOmbreStatiqueList->GetCount(), 3);
    FScene->LoadWorld();

    auto saved = [&](size_t k) { return platform::FileExists(FPictures[k]); };
    const int expected[] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3};
    for (int frame = 0; frame < 12; ++frame) {
        FScene->DrawScene();
        EXPECT_EQ(FScene->SavedCount(), expected[frame]) << "frame " << frame + 1;
        EXPECT_EQ(FScene->NextRequest(), expected[frame]) << "frame " << frame + 1;
    }
    // In list order: the description's request, then the units'.
    EXPECT_TRUE(saved(0) && saved(1) && saved(2));
    TTarga picture;
    picture.LoadFromFile(inList->ImageFilePath());
    // No model: an empty box, so the smallest side the request allows.
    EXPECT_EQ(picture.Width(), 16);
    EXPECT_EQ(picture.Height(), 16);
    // Nothing drawn on the null device but the cleared black, and the waiting units find the
    // picture in the texture dictionary under its data name.
    EXPECT_EQ(picture.GetArgb(8, 8) & 0x00FFFFFFu, 0u);
    EXPECT_NE(FTextures->Find(third->ImageOmbreFileName), nullptr);
    // A generated request is done with: its model left the scene's layers.
    EXPECT_EQ(second->GetHolder(), nullptr);
    // Requests added in code stay their maker's (the game's are the database's).
    XalFreeAndNil(FScene);
    XalFree(second);
    XalFree(third);
}

}  // namespace
