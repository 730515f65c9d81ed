// A unit's shadow carac: which shadow the graphic options give, the names of a static shadow's
// picture, and a unit built before its picture exists, which queues one request and waits.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/memory/XalGC.h"
#include "render/core/images/Targa.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/RenderWorldContext.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/world/graphics/GraphicCaracModel3D.h"
#include "render/world/groundtex/GraphicCaracAbsoluMatrix.h"
#include "render/world/shadows/RealTimeShadowRequester.h"
#include "render/world/shadows/RenderTargetAllocator.h"
#include "render/world/shadows/ShadowPlate.h"
#include "render/world/shadows/XalGraphicScene3D_ForShadow.h"
#include "render/world/shadows/GenerateurOmbreStatique.h"
#include "render/world/shadows/GraphicCaracGenOmbre.h"
#include "tests/effects/EffectsQDLFixture.h"
#include "world/mobiles/MobilePosition.h"

namespace {

// A decor standing the demo tower.
class TShadowTowerProbe : public TMobilePosition3DIndependant, public IIStaticShadowModel {
    XAL_CLASS(TShadowTowerProbe, TMobilePosition3DIndependant)
public:
    std::string GetShadowModelName() override { return "Data\\XFiles3\\Demo\\TourLOD0.ASE"; }
    void GetShadowModelBox(TD3DVector& min, TD3DVector& max) override {
        min = {-50, -50, 0};
        max = {50, 50, 200};
    }
};
XAL_IMPLEMENT_CLASS(TShadowTowerProbe)

// A model son whose mesh is never loaded for drawing: the shadow reads only its container.
class TUndrawnModelProbe : public TMobileSonAnimLod3D {
    XAL_CLASS(TUndrawnModelProbe, TMobileSonAnimLod3D)
public:
    void OnVisibilityChanged() override { TMobileSonGeometric2D::OnVisibilityChanged(); }
};
XAL_IMPLEMENT_CLASS(TUndrawnModelProbe)

const char* const kGenOmbreText =
    "object OmbreTour : TGraphicCaracGenOmbre\n"
    "  UnitsPerTexel = 2\n"
    "  MinTextureWidth = 32\n"
    "  MaxTextureWidth = 256\n"
    "  ShadowTextureComputeSize = 512\n"
    "  OmbreA = 200\n"
    "end\n";

class GenOmbreCaracTest : public EffectsQDL {
protected:
    void SetUp() override {
        EffectsQDL::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterRenderWorldClasses();
            registered = true;
        }
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        FConfig = XalNew<TOptionGraphic_General>();
        XalFree(FConfig->OptionGraphic_Detail);
        FConfig->OptionGraphic_Detail = XalNew<TOptionGraphic_Config>();
        XalFree(FConfig->OptionGraphic_Divers);
        FConfig->OptionGraphic_Divers = XalNew<TOptionGraphic_Divers>();
        SetCurrentGraphicConfig(FConfig);
        RenderWorldContext().StaticShadowSun = {0.6f, -0.2f, -0.8f};
        RenderWorldContext().StaticShadowMapName = "MapDuel";
        Load(kGenOmbreText);
        Carac = Find<TGraphicCaracGenOmbre>("OmbreTour");
    }
    void TearDown() override {
        std::error_code ec;
        if (!Picture.empty()) std::filesystem::remove(Picture, ec);
        for (TShadowTowerProbe* tower : FTowers) tower->Kill();
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        ReleaseXalGCSingletons();
        Db->KillNamespace("OmbreRequest");  // the requests no generation took
        SetCurrentGraphicConfig(nullptr);
        XalFree(FConfig);
        RenderWorldContext().StaticShadowSun = {0, 0, -1};
        RenderWorldContext().StaticShadowMapName.clear();
        EffectsQDL::TearDown();
    }
    TShadowTowerProbe* NewTower() {
        auto* pos = TMobilePosition::CreateAt<TShadowTowerProbe>(nullptr, {1000, 1000, 0});
        // Heading 30 degrees.
        pos->SetPositionAndOrientation({1000, 1000, 0}, {0.8660254f, 0.5f, 0});
        pos->UpdateVisibility();
        FTowers.push_back(pos);
        return pos;
    }
    std::vector<TShadowTowerProbe*> FTowers;  // killed at the end, unless a test released them
    TOptionGraphic_General* FConfig = nullptr;
    TGraphicCaracGenOmbre* Carac = nullptr;
    std::string Picture;
};

TEST_F(GenOmbreCaracTest, TheOptionsChooseNoneStaticOrDynamic) {
    ASSERT_NE(Carac, nullptr);
    TOptionGraphic_Divers* d = FConfig->OptionGraphic_Divers;
    EXPECT_EQ(Carac->Choose(), TShadowChoice::Static);  // buildings: static by default
    d->OmbresBatiments = false;
    EXPECT_EQ(Carac->Choose(), TShadowChoice::None);
    // A character wanting a dynamic shadow on a device without render targets gets none at all.
    Carac->IsACharacter = true;
    d->OmbresPersoUseDynamic = true;
    EXPECT_EQ(Carac->Choose(), TShadowChoice::None);
    d->OmbresPersoUseDynamic = false;
    EXPECT_EQ(Carac->Choose(), TShadowChoice::Static);
    d->OmbresPerso = false;
    EXPECT_EQ(Carac->Choose(), TShadowChoice::None);
}

TEST_F(GenOmbreCaracTest, NamesComeFromTheModelItsHeadingTheSunAndTheMap) {
    ASSERT_NE(Carac, nullptr);
    Carac->PrepareNames(NewTower());
    EXPECT_NEAR(Carac->AngleDeRotation, 30, 1e-3f);
    EXPECT_EQ(Carac->OmbreBaseName, "TourLOD0_rot_30");
    EXPECT_EQ(Carac->OmbreTgaName,
              "Data\\IMTexture\\NewGeneratedOmbre\\NoCVS\\MapDuel\\Sun_665_461_308\\TourLOD0_rot_30.tga");
    EXPECT_EQ(Carac->RequestName, "OmbreRequest/OmbreRequest_TourLOD0_rot_30");
    EXPECT_EQ(Carac->OmbreGraphicCaracName, "TourLOD0_rot_30_Sun_665_461_308_map_MapDuel_GraphicCarac");
    Carac->IsACharacter = true;
    Carac->PrepareNames(NewTower());
    EXPECT_EQ(Carac->OmbreTgaName,
              "Data\\IMTexture\\NewGeneratedOmbre\\NoCVS\\Personnages\\Sun_665_461_308\\TourLOD0_rot_30.tga");
    auto* g = Carac->BuildGenerator();
    EXPECT_FLOAT_EQ(g->UnitsPerTexel, 8);  // four times coarser for characters
    XalFree(g);
}

TEST_F(GenOmbreCaracTest, AUnitBuiltBeforeItsPictureWaitsForItThenLaysItDown) {
    ASSERT_NE(Carac, nullptr);
    FConfig->OptionGraphic_Detail->StickerOmbre = true;
    auto* waiter = dynamic_cast<TMobileSonShadowWaiter*>(Carac->BuildMobile(NewTower()));
    ASSERT_NE(waiter, nullptr);
    EXPECT_TRUE(waiter->IsWaiting());
    auto* request = dynamic_cast<TGenerateurOmbreStatique*>(Db->FindObject("OmbreRequest/OmbreRequest_TourLOD0_rot_30"));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->ImageOmbreFileName, Carac->OmbreTgaName);
    // A second unit of the same model, heading and sun asks nothing more.
    auto* second = dynamic_cast<TMobileSonShadowWaiter*>(Carac->BuildMobile(NewTower()));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Db->FindObject("OmbreRequest/OmbreRequest_TourLOD0_rot_30"), request);

    waiter->OnTimer();  // no picture yet
    EXPECT_TRUE(waiter->IsWaiting());

    // The generation scene renders the request and saves its picture.
    request->PrepareBoxSeenFrom(TGenerateurOmbreStatique::SunView(RenderWorldContext().StaticShadowSun), {-50, -50, 0},
                                {50, 50, 200});
    TTarga rendered(512, 512);
    std::string error;
    ASSERT_TRUE(request->SaveImage(rendered, &error)) << error;
    Picture = request->ImageFilePath();

    waiter->OnTimer();
    EXPECT_FALSE(waiter->IsWaiting());
    auto* placed = dynamic_cast<TMobileSon_UseAbsoluteMatrix*>(waiter->GetBuilt());
    ASSERT_NE(placed, nullptr);
    // Laid along the sun, not turned with the tower.
    EXPECT_FALSE(placed->GetAbsoluteCalculator()->IsRelative());
    // A unit built now finds the picture at once.
    EXPECT_NE(dynamic_cast<TMobileSon_UseAbsoluteMatrix*>(Carac->BuildMobile(NewTower())), nullptr);
}

// A model's real-time shadow: while shown under a model with a mesh it keeps one requester in
// the shadow scene following the model's phase, and lets it go when hidden or killed.
TEST_F(GenOmbreCaracTest, TheRealTimeShadowFollowsItsModelWhileShownAndLetsGoWhenHidden) {
    FConfig->OptionGraphic_Divers->OmbreRenderTargetWidth = 64;
    auto* scene = XalNew<TXalGraphicScene3D_ForShadow>();
    EXPECT_EQ(TXalGraphicScene3D_ForShadow::Global(), scene);
    EXPECT_TRUE(scene->DoNotRender);  // hidden until a map's first dynamic shadow
    scene->LoadWorld();
    EXPECT_FALSE(scene->DoNotRender);
    ASSERT_EQ(scene->Allocators().size(), 1u);
    // The sun's light, in a white fog that hardly shows.
    EXPECT_NEAR(scene->GetLightDirection().y, -0.2f / std::sqrt(1.04f), 1e-5f);
    ASSERT_NE(scene->GetFog(), nullptr);
    EXPECT_TRUE(scene->GetFog()->Actif);
    EXPECT_EQ(scene->GetFog()->PackedColour(), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(scene->GetFog()->FogDensity, 0.0001f);

    TShadowTowerProbe* tower = NewTower();
    auto* model = tower->CreateSon<TUndrawnModelProbe>();
    auto* mesh = XalNew<TNewXalXFile_LodContainer>();
    mesh->AddRef();
    model->SetLodContainer(mesh);
    model->SetPhase(0.25f);
    auto* plate = model->CreateSonQuiet<TMobileSonForShadow>();
    plate->SetShadowScene(scene);
    plate->UpdateVisibility();
    plate->UpdateRequester();
    TRealTimeShadowRequester* requester = plate->GetOwnRequester();
    ASSERT_NE(requester, nullptr);
    EXPECT_EQ(plate->GetRequester(), requester);
    EXPECT_EQ(requester->GetMesh(), mesh);
    EXPECT_EQ(requester->GetAllocator(), scene->Allocators()[0]);
    EXPECT_FLOAT_EQ(requester->GetPhase(), 0.25f);
    EXPECT_EQ(RenderWorldContext().RealTimeShadowRequesterCount, 1);

    // Its timer follows the model's animation.
    model->SetPhase(0.5f);
    plate->OnTimer();
    EXPECT_EQ(plate->GetOwnRequester(), requester);
    EXPECT_FLOAT_EQ(requester->GetPhase(), 0.5f);

    // Hidden: the requester goes and the timer stops; shown again: a new one.
    tower->SetHidden(true);
    EXPECT_EQ(plate->GetOwnRequester(), nullptr);
    EXPECT_FALSE(plate->HasTimer());
    EXPECT_EQ(RenderWorldContext().RealTimeShadowRequesterCount, 0);
    tower->SetHidden(false);
    EXPECT_NE(plate->GetOwnRequester(), nullptr);

    // A model without a mesh casts none.
    model->SetLodContainer(nullptr);
    plate->OnTimer();
    EXPECT_EQ(plate->GetOwnRequester(), nullptr);

    tower->Kill();
    FTowers.clear();  // released below
    for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    EXPECT_EQ(RenderWorldContext().RealTimeShadowRequesterCount, 0);
    mesh->ReleaseRef();
    XalFree(scene);
    EXPECT_EQ(TXalGraphicScene3D_ForShadow::Global(), nullptr);
}

}  // namespace
