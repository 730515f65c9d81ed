// The reflection scene: made hidden with its square target, plane and mirror camera; per map,
// shown only when the main scene wants it, the option is on and the hardware allows it (one
// message otherwise); once shown, the reflected land built from the map's file, the plane at
// its water height, the bump object handed to the sea and the bump strengths to the main scene.
#include "app/graphics/OptionGraphic_Compatibility.h"
#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "render/scene/frame/CalqueIMTerminal_Identity.h"
#include "render/world/water/GameWorld_NewDalle3DOcean.h"
#include "render/world/water/GameWorld_NewDalle3D_Reflet.h"
#include "render/world/water/PorteXalRepereXFile_FollowPositionCamera.h"
#include "render/world/water/SuperCameraNavigator_Miroir.h"
#include "render/world/water/XalGraphicScene_3D_RefletTournament.h"
#include "render/world/water/XalPlan3D.h"
#include "render/world/water/XalXFileModifior_ChangeRenderState.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/XalXFile.h"
#include "tests/render/world/water/WaterFixture.h"

namespace {

class RefletSceneTest : public WaterFixture {
protected:
    void SetUp() override {
        WaterFixture::SetUp();
        for (const char* f : {"Scene3DReflet.Qdl", "MapGameWorldReflet.qdl", "MapDuel.IFF", "SolMapDuel.tga",
                              "MerBump.tga"})
            CopyDemo(std::string("Data/Cartes/MapDuel/") + f);
        CurrentGraphicDetail()->RenderTargetRefletPrecision = 128;
        FScene = XalNew<TXalGraphicScene_3D_RefletTournament>(FCamera);
    }
    void TearDown() override {
        XalFree(FScene);
        WaterFixture::TearDown();
    }
    TRefletMainScene Main(bool wants) {
        TRefletMainScene m;
        m.WantsReflection = wants;
        m.BumpLayer = FLayer;
        m.BumpScaleX = &FScaleX;
        m.BumpScaleY = &FScaleY;
        return m;
    }
    TXalGraphicScene_3D_RefletTournament* FScene = nullptr;
    float FScaleX = 0.1f, FScaleY = 0.1f;
    const std::string FMap = "Data\\Cartes\\MapDuel\\";
};

TEST_F(RefletSceneTest, MadeHiddenWithItsTargetPlaneAndMirrorCamera) {
    EXPECT_TRUE(FScene->DoNotRender);
    EXPECT_EQ(FScene->GetSceneName(), "Scene3D_Reflet");
    EXPECT_EQ(FScene->TargetSize(), 128);
    ASSERT_NE(FScene->GetRenderTarget(), nullptr);
    EXPECT_TRUE(FScene->GetRenderTarget()->HasDepthBuffer());
    // The sea's bump object samples it on its second stage, the bump map on the first.
    EXPECT_EQ(FScene->GetRenderTarget()->TextureStage(), 1);
    EXPECT_EQ(FScene->GetViewport()->dwWidth, 128u);
    EXPECT_FALSE(FScene->ClearRenderSurface);
    EXPECT_EQ(FScene->GetCameraReflet()->Source, FCamera);
    EXPECT_NEAR(FScene->GetCameraReflet()->GetPosition().z, -FCamera->GetPosition().z, 1e-3f);
    EXPECT_FLOAT_EQ(FScene->GetPlanReflet()->Point().z, 0.0f);
    // The layers cull the other way round, the mirror's handedness being reversed.
    ASSERT_NE(FScene->CalqueRefletTerrain, nullptr);
    EXPECT_EQ(FScene->CalqueRefletTerrain->Name(), "CalqueForReflet");
    EXPECT_EQ(FScene->CalqueRefletTerrain->SensCulling(), -1);
    EXPECT_EQ(FScene->CielMultiCalque->SensCulling(), -1);
    EXPECT_EQ(FScene->CalqueRefletArene->SensCulling(), -1);
    EXPECT_EQ(FScene->GetDefaultMultiCalqueIMArray()->SensCulling(), -1);
    EXPECT_EQ(FScene->GetDefaultMultiCalqueIMArray()->StartLevel(), -1);
    EXPECT_EQ(FScene->CielMultiCalque->Name(), "CielScene3D_Reflet");
}

TEST_F(RefletSceneTest, StaysHiddenUnlessWantedAllowedAndSwitchedOn) {
    CurrentGraphicDetail()->Reflet3D = true;
    FScene->LoadWorldFor(FMap, Main(false));
    EXPECT_TRUE(FScene->DoNotRender);
    ASSERT_NE(FScene->GetDescription(), nullptr);
    EXPECT_TRUE(FScene->ClearRenderSurface);
    EXPECT_EQ(FScene->GetWorld(), nullptr);

    CurrentGraphicDetail()->Reflet3D = false;
    FScene->LoadWorldFor(FMap, Main(true));
    EXPECT_TRUE(FScene->DoNotRender);
    EXPECT_EQ(Count(TXalGraphicScene_3D_RefletTournament::kNoSupportMessage), 0);

    // Wanted and switched on, on a device without bump mapping: one message per load.
    CurrentGraphicDetail()->Reflet3D = true;
    auto* compatibility = XalNew<TOptionGraphic_Compatibility>();
    XalFree(FConfig->OptionGraphic_Compatibility);
    FConfig->OptionGraphic_Compatibility = compatibility;
    compatibility->CreateCompatibilityCaps(TDeviceCapsAnswers{});
    FScene->LoadWorldFor(FMap, Main(true));
    EXPECT_TRUE(FScene->DoNotRender);
    EXPECT_EQ(Count(TXalGraphicScene_3D_RefletTournament::kNoSupportMessage), 1);
    EXPECT_FLOAT_EQ(FScaleX, 0.1f);
    FScene->UnloadWorld();
    FConfig->OptionGraphic_Compatibility = nullptr;
    XalFree(compatibility);
}

TEST_F(RefletSceneTest, ShownWithTheReflectedLandAndTheBumpObjectGivenToTheSea) {
    CurrentGraphicDetail()->Reflet3D = true;
    auto* ocean = XalNew<TGameWorld_NewDalle3DOcean>();
    ocean->SuperCamera = FCamera;
    ocean->XalViewPort = FViewport;
    ocean->CreateOcean(FHeights, 0, 0, 4000, 4, nullptr, "Data/Map/Terrain.IFF", "Data/Map/TerrainOcean.SIN", 2,
                       "Data\\Map\\Mer.tga", FLayer, FLayer, kWater, 0.5f, "", "");
    TRefletMainScene main = Main(true);
    main.Ocean = ocean;
    FScene->LoadWorldFor(FMap, main);
    EXPECT_FALSE(FScene->DoNotRender);
    ASSERT_NE(FScene->GetWorld(), nullptr);
    EXPECT_FLOAT_EQ(FScene->GetWorld()->HauteurEau, 500.0f);
    EXPECT_EQ(FScene->GetWorld()->CalqueReflet, FScene->CalqueRefletTerrain);
    EXPECT_FLOAT_EQ(FScene->GetPlanReflet()->Point().z, 500.0f);
    ASSERT_NE(FScene->GetBumpObject(), nullptr);
    EXPECT_EQ(ocean->BumpObject, FScene->GetBumpObject());
    EXPECT_FLOAT_EQ(ocean->BumpVitesse_X, 0.02f);
    EXPECT_EQ(ocean->GetBumpTiling(), 4);
    EXPECT_FLOAT_EQ(FScaleX, 0.02f);
    // The mirror now follows the camera in the plane of the sea.
    FCamera->SetPosition({100, 200, 1500});
    FScene->GetCameraReflet()->BeforeRender();
    EXPECT_NEAR(FScene->GetCameraReflet()->GetPosition().z, -500.0f, 1e-3f);

    // Unloading hides it and lets the map's objects go; the sea keeps its own reference.
    FScene->UnloadWorld();
    EXPECT_TRUE(FScene->DoNotRender);
    EXPECT_EQ(FScene->GetWorld(), nullptr);
    EXPECT_NE(ocean->BumpObject, nullptr);
    XalFree(ocean);
}

// A reflection that names a sky mesh keeps it around the mirror camera, scaled so that the mesh
// spans the camera's depth of view; unloading the map lets it go.
TEST_F(RefletSceneTest, TheSkyFollowsTheMirrorCameraScaledToItsDepthOfView) {
    CurrentGraphicDetail()->Reflet3D = true;
    CopyDemo("Data/XFiles3/Demo/CielLOD0.ASE");
    CopyDemo("Data/Textures/Degrade.tga");
    std::string text = Read("Data/Cartes/MapDuel/Scene3DReflet.Qdl");
    const size_t end = text.rfind("end");
    ASSERT_NE(end, std::string::npos);
    text.insert(end, "  CielASE = 'Data\\XFiles3\\Demo\\Ciel'\n");
    WriteBytes("Data/Cartes/MapDuel/Scene3DReflet.Qdl", text, kOld);
    FScene->LoadWorldFor(FMap, Main(true));
    ASSERT_FALSE(FScene->DoNotRender);
    TPorteXalRepereXFile_FollowPositionCamera* sky = FScene->GetSkyHolder();
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->Camera, FScene->GetCameraReflet());
    FCamera->SetPosition({100, 200, 1500});
    FCamera->SetFrontClipping(10);
    FCamera->SetBackClipping(3990);
    FScene->GetCameraReflet()->BeforeRender();
    sky->FollowCamera(-1, 1);  // the sky box is 2 wide
    const TD3DMatrix m = sky->GetMeshWorldMatrix();
    const TSuperCameraNavigator* mirror = FScene->GetCameraReflet();
    const float s = (mirror->GetFrontClipping() + mirror->GetBackClipping()) / 4;
    EXPECT_FLOAT_EQ(s, 1000.0f);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(m.m[i][i], s) << i;
    EXPECT_FLOAT_EQ(m.m[0][1], 0.0f);
    EXPECT_NEAR(m.m[3][0], 100.0f, 1e-3f);
    EXPECT_NEAR(m.m[3][2], -500.0f, 1e-3f);  // mirrored in the sea at 500
    FScene->UnloadWorld();
    EXPECT_EQ(FScene->GetSkyHolder(), nullptr);
}

}  // namespace

namespace {

class SkyModifiorTest : public WaterFixture {};

// The sky's modifier gives every part of the mesh its preset, and names itself after it.
TEST_F(SkyModifiorTest, EveryPartTakesThePresetAndTheNameCarriesIt) {
    ZIDGroupRenderState* preset = TXalD3DRenderState_NoAlpha_LVertex_NoCulling_NoZBuffer::GetInstance();
    auto* modifior = XalNew<TXalXFileModifior_ChangeRenderState>(preset);
    EXPECT_EQ(modifior->GetModifiorName(), "CRSTXalD3DRenderState_NoAlpha_LVertex_NoCulling_NoZBuffer");
    auto* frame = XalNew<TXalXFile>();
    auto* a = XalNew<ZIDMeshForXFile>();
    auto* b = XalNew<ZIDMeshForXFile>();
    frame->Published_IMMeshForXFileList->Add(a);
    frame->Published_IMMeshForXFileList->Add(b);
    modifior->ModifyFrame(frame, "Ciel.ase", 1, 0, "", "");
    EXPECT_EQ(a->RenderStateUseSubMode, preset);
    EXPECT_EQ(b->RenderStateUseSubMode, preset);
    modifior->ModifyFrame(nullptr, "Ciel.ase", 1, 0, "", "");
    XalFree(frame);
    XalFree(modifior);
}

}  // namespace
