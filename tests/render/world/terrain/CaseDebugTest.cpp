// The case grid laid over the ground: a layer per picture, switched on and off; the grid drawn
// raised above the heights with one texel per case; nothing drawn and nothing left in the
// caches with every layer off; the topology painted by case with its colours.
#include <cmath>
#include <cstring>

#include "app/graphics/OptionGraphic_Config.h"
#include "platform/Bitmap.h"
#include "platform/device/Device.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/renderstate/Presets.h"
#include "render/core/textures/BlankTexture.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"
#include "render/core/RenderCoreContext.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/decals/TextureAnimationDescriptor.h"
#include "render/world/terrain/GameWorld_NewDalle3D_CaseDebug.h"
#include "render/world/terrain/NewZoneVisible_Calculator.h"
#include "tests/render/world/ShadingFixture.h"

namespace {

class CaseDebugTest : public ShadingFixture {
protected:
    void SetUp() override {
        ShadingFixture::SetUp();
        CreateVertexClassesAndTypes();
        FVB = XalNew<TVBVideoManagor>();
        FIB = XalNew<TIBVideoManagor>();
        FStates = XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
        FGrouper = XalNew<TSubModeMegaGrouper_Kardun>();
        FGrouper->TestDeviceCaps(platform::TDeviceCaps{}, "Device");
        CreateGamePresets();
        FCaches = XalNew<TObjetARendreCacheDico>();
        FTextures = XalNew<TDXSurfaceForTextureImDico>();
        FLayer = XalNew<TCalqueIMTerminal>(nullptr, "NewCalTerreCaseDebug");
        FViewport = XalNew<TXalViewport>(800u, 600u);
        // A slope along x, so that each vertex's height tells where it is.
        FHeights = Field(17, 17, [](int x, int y) { return float(x * 10 + y); });
        WriteBitmap("Data/Map/Lumiere.bmp", 64, 64, {90, 90, 90});
        WriteBitmap("Data/Map/Cases.bmp", 16, 16, {255, 255, 255});
        std::string bytes(8, '\0');
        const int32_t side = 17;
        std::memcpy(bytes.data(), &side, 4);
        std::memcpy(bytes.data() + 4, &side, 4);
        for (int x = 0; x < side; ++x)
            for (int y = 0; y < side; ++y) {
                const float v = FHeights->GetItem(x, y);
                bytes.append(reinterpret_cast<const char*>(&v), 4);
            }
        WriteBytes("Data/Map/Terrain.IFF", bytes, kOld);
        TD3DVector direction{0, 14000, -12000};
        VecNormalize(direction);
        FCamera = XalNew<TSuperCameraNavigator>(TD3DVector{2000, -12000, 12000}, direction, kVecZ, 1.0f, 100000.0f, 0.8f,
                                                FViewport);
        // The principal terrain: 4 × 4 tiles of 1000 units, finest level 2.
        FSource = XalNew<TGameWorld_NewDalle3D_OneTexOnLand>();
        FSource->SuperCamera = FCamera;
        FSource->XalViewPort = FViewport;
        FSource->CreateOneTexOnLand(FHeights, 0, 0, 4000, 4, nullptr, "Data/Map/Terrain.IFF", "Data/Map/Terrain.SIN",
                                    0, 2, "Data\\Map\\Lumiere.bmp");
    }
    void TearDown() override {
        XalFree(FSource);
        XalFree(FCamera);
        XalFree(FViewport);
        XalFree(FHeights);
        XalFree(FCaches);
        XalFree(FTextures);
        for (int k = 0; k < TXalFileLoaderB16::kKindCount; ++k) XalFree(RenderCore().TextureLoaders[k]);
        XalFree(FLayer);
        ReleaseGamePresets();
        XalFree(FGrouper);
        XalFree(FStates);
        TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
        TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
        XalFree(FIB);
        XalFree(FVB);
        ReleaseVertexClassesAndTypes();
        ShadingFixture::TearDown();
    }
    void WriteBitmap(const std::string& rel, int w, int h, TBitmapRGB colour) {
        TBitmapImage b;
        b.SetSize(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.SetPixel(x, y, colour);
        const std::string p = FRoot + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        b.SaveToFile(p);
        ASSERT_TRUE(platform::SetModifiedTime(p, kOld));
        platform::ClearFolderCache();
    }
    TGameWorld_NewDalle3D_CaseDebug_Tournament* Build() {
        auto* g = XalNew<TGameWorld_NewDalle3D_CaseDebug_Tournament>();
        g->CreateCaseDebug("Data\\Map\\Cases.bmp", 16, FSource, FLayer);
        return g;
    }
    // The recorded vertex at (u, v) from the tile's corner: position and texture pair.
    static bool VertexAt(const TSuperNewDalle3D* t, float u, float v, TD3DVector& p, float uv[2]) {
        const TDalle3DAffichorCalculRecorder* r = t->Recorder;
        for (int32_t i = 0; r && i < r->VertexCount; ++i) {
            const uint8_t* d = r->GetVertex(i);
            std::memcpy(&p, d, 12);
            if (std::fabs(p.x - (t->X0 + u)) > 0.01f || std::fabs(p.y - (t->Y0 + v)) > 0.01f) continue;
            std::memcpy(uv, d + 20, 8);
            return true;
        }
        return false;
    }

    TVBVideoManagor* FVB = nullptr;
    TIBVideoManagor* FIB = nullptr;
    TXalD3DRenderStateUseSubModeDico* FStates = nullptr;
    TSubModeMegaGrouper_Kardun* FGrouper = nullptr;
    TObjetARendreCacheDico* FCaches = nullptr;
    TDXSurfaceForTextureImDico* FTextures = nullptr;
    TCalqueIMTerminal* FLayer = nullptr;
    TXalViewport* FViewport = nullptr;
    TSuperCameraNavigator* FCamera = nullptr;
    TXalArraySingle* FHeights = nullptr;
    TGameWorld_NewDalle3D_OneTexOnLand* FSource = nullptr;
};

TEST_F(CaseDebugTest, LayersAreMadeOffAndTheOverlayDrawsNothingUntilOneIsOn) {
    TGameWorld_NewDalle3D_CaseDebug_Tournament* g = Build();
    ASSERT_EQ(g->Layers().size(), 3u);
    EXPECT_EQ(g->Layers()[0], g->GetMainLayer());
    EXPECT_EQ(g->Layers()[1], g->GetTopologyLayer());
    EXPECT_EQ(g->Layers()[2], g->GetSpareLayer());
    // The size follows the map's picture; the painted layers are blank named textures of it.
    EXPECT_EQ(g->GetLayerTextureSize(), 16);
    EXPECT_EQ(g->GetTopologyLayer()->GetTexture()->BitmapFile(), "TGameWorld_NewDalle3D_CaseDebugTex$1");
    EXPECT_EQ(g->GetSpareLayer()->GetTexture()->BitmapFile(), "TGameWorld_NewDalle3D_CaseDebugTex$2");
    EXPECT_EQ(g->GetTopologyLayer()->Width(), 16);
    EXPECT_EQ(g->GetErrorFileName(), "Data/Map/TerrainCopy.Sin");
    for (TCalque_NewDalle3D_CaseDebug* l : g->Layers()) {
        EXPECT_FALSE(l->IsActive());
        EXPECT_NE(l->GetCache(), nullptr);
    }
    EXPECT_FALSE(g->IsEnabled());
    g->FrameUpdate();
    EXPECT_EQ(g->GetDrawCounter(), 0);
    EXPECT_EQ(g->DrawnDalles, 0);
    // The developer key finds the grid until the scene lets it go.
    EXPECT_EQ(RenderWorldContext().CurrentCaseDebug, g);
    XalFree(g);
    EXPECT_EQ(RenderWorldContext().CurrentCaseDebug, nullptr);
}

// Each mode shows its own layer; the grid is drawn at once when a layer goes on, once per tile
// and active layer, 40 above the heights and mapped texel for case; with every layer off the
// caches are emptied and the display draws nothing.
TEST_F(CaseDebugTest, DisplayModesSwitchTheirLayerAndDrawTheGridRaised) {
    TGameWorld_NewDalle3D_CaseDebug_Tournament* g = Build();
    g->SetDisplayMode(TGameWorld_NewDalle3D_CaseDebug_Tournament::kModeTopology, nullptr);
    EXPECT_TRUE(g->IsForceRefresh());
    EXPECT_TRUE(g->IsEnabled());
    EXPECT_TRUE(g->GetTopologyLayer()->IsActive());
    EXPECT_FALSE(g->GetMainLayer()->IsActive());
    EXPECT_EQ(g->DrawnDalles, 16);

    auto* t = dynamic_cast<TNewDalle3D_WithBigTex*>(g->GetDalle(1, 2));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->Info, nullptr);
    TD3DVector p{};
    float uv[2] = {};
    ASSERT_TRUE(VertexAt(t, 0, 0, p, uv));
    EXPECT_FLOAT_EQ(p.z, g->SampleHeight(t->XSampleOffset, t->YSampleOffset) + 40.0f);
    // No half-texel inset: the tile's corner is exactly a quarter and a half of the way.
    EXPECT_FLOAT_EQ(uv[0], 0.25f);
    EXPECT_FLOAT_EQ(uv[1], 0.5f);
    ASSERT_TRUE(VertexAt(t, 1000, 1000, p, uv));
    EXPECT_FLOAT_EQ(uv[0], 0.5f);
    EXPECT_FLOAT_EQ(uv[1], 0.75f);

    g->SetDisplayMode(TGameWorld_NewDalle3D_CaseDebug_Tournament::kModeMainLayer, nullptr);
    EXPECT_FALSE(g->GetTopologyLayer()->IsActive());
    EXPECT_TRUE(g->GetMainLayer()->IsActive());
    ASSERT_EQ(g->ActiveList().size(), 1u);
    g->GetSpareLayer()->SetActive(true);
    EXPECT_EQ(g->ActiveLayers(), 2);
    g->FrameUpdate();
    EXPECT_EQ(g->DrawnDalles, 32) << "every visible tile once per active layer";

    g->GetSpareLayer()->SetActive(false);
    g->SetDisplayMode(0, nullptr);
    EXPECT_FALSE(g->IsEnabled());
    for (TCalque_NewDalle3D_CaseDebug* l : g->Layers()) EXPECT_EQ(l->GetCache()->ContainerCount(), 0);
    const int32_t draws = g->GetDrawCounter();
    g->FrameUpdate();
    EXPECT_EQ(g->GetDrawCounter(), draws);
    XalFree(g);
}

TEST_F(CaseDebugTest, TopologyPaintsEachCaseInItsColourAndLeavesUnknownOnesAlone) {
    TGameWorld_NewDalle3D_CaseDebug_Tournament* g = Build();
    TCalque_NewDalle3D_CaseDebug* layer = g->GetTopologyLayer();
    const uint32_t grey = layer->PixelValue(10, 20, 30, 192);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) layer->SetCaseColor(i, j, 10, 20, 30);
    EXPECT_EQ(layer->GetPixel(2, 1), grey);
    const char* names[3][2] = {{"Plaine", "Mer"}, {"PenteForte", "PenteFaible"}, {"Autre", nullptr}};
    g->FillPathDebug(3, 2, [&](int32_t i, int32_t j) { return names[i][j]; });
    struct Expected {
        int I, J;
        uint32_t Argb;
    };
    for (const Expected& e : {Expected{0, 0, 0x4000FF00u}, Expected{0, 1, 0xFFFF00FFu}, Expected{1, 0, 0x80004100u},
                              Expected{1, 1, 0x80008000u}, Expected{2, 0, grey}, Expected{2, 1, grey}})
        EXPECT_EQ(layer->GetPixel(e.I, e.J), e.Argb) << e.I << "," << e.J;
    // Texel (i, j) is case (i, j): the row along y is not swapped in.
    EXPECT_EQ(layer->GetPixel(0, 2), 0u);
    XalFree(g);
}

}  // namespace
