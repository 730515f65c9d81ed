// The engine drawing through the OpenGL backend, read back: the game's presets (a cut-out keeps
// only the texels at or above the alpha reference, a blend mixes by the texel's alpha), and a
// texture made resident by the texture manager with the driver's compressed formats and without
// them (then decompressed by the engine).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "platform/Application.h"
#include "platform/Dialog.h"
#include "platform/device/GraphicsBackend.h"
#include "platform/gl/GLGraphicsSystem.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/DirectDrawSurfaceFactory.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/images/Targa.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/MipMapSystemTexture.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/renderstate/GamePresets.h"

namespace {

using namespace platform;

struct TRhwVertex {
    float X, Y, Z, Rhw;
    uint32_t Diffuse, Specular;
    float U, V;
};
constexpr uint32_t kRhwFvf = 0x1C4;

class TOnDisplayEngine {
protected:
    // The device, the wrapper, the game's grouper and presets; `s3tc` off hides the driver's
    // compressed formats from the engine.
    void Start(bool s3tc) {
        std::shared_ptr<IGraphicsSystem> system = OpenGraphicsSystem("gl");
        if (auto* gl = dynamic_cast<TGLGraphicsSystem*>(system.get())) gl->SetCompressedTextures(s3tc);
        Init = XalNew<TXalDirectX8Init>();
        Init->CreateWithForm(&Form, system);
        Options = XalNew<TD3DEngine_Option>();
        Wrapper = XalNew<TXalD3DDeviceEncapsulor>();
        Init->ChangeMode(640, 480, 32, true, true);
        D = Init->XalDirectX8ApplicationInstance()->Device();
        ASSERT_NE(D, nullptr);
        Dico = XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
        G = XalNew<TSubModeMegaGrouper_Kardun>();
        G->TestDeviceCaps(Init->XalDirectX8ApplicationInstance()->DeviceInfo->Caps, "Device");
        CreateGamePresets();
    }
    void Stop() {
        if (D) {
            D->SetStreamSource(0, nullptr, 0);
            D->SetIndices(nullptr, 0);
            D->SetTexture(0, nullptr);
            for (TDeviceResource* r : Owned) r->Release();
        }
        ReleaseGamePresets();
        XalFree(G);
        XalFree(Dico);
        XalFree(Wrapper);
        XalFree(Options);
        XalFree(Init);
        Application().Reset();
    }

    // A 4 x 4 texture: the left half one texel, the right half another.
    TDeviceTexture* Halves(uint32_t left, uint32_t right) {
        TDeviceTexture* t = nullptr;
        EXPECT_EQ(D->CreateTexture(4, 4, 1, 0, kFmtA8R8G8B8, kPoolManaged, t), kDeviceOk);
        if (!t) return nullptr;
        Owned.push_back(t);
        TLockedRect lr;
        EXPECT_EQ(t->LockRect(0, lr, nullptr, 0), kDeviceOk);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const uint32_t c = x < 2 ? left : right;
                std::memcpy(static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch + x * 4, &c, 4);
            }
        t->UnlockRect(0);
        return t;
    }
    // The preset through the wrapper, the texture on stage 0, a quad over the top-left 64 x 64.
    void Draw(TXalD3DRenderStateUseSubMode* preset, TDeviceTexture* texture) {
        D->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF0000FFu, 1.0f, 0);
        preset->Apply();
        D->SetTexture(0, texture);
        DrawQuad();
    }
    // A quad over the top-left 64 x 64 pixels, the whole texture on it.
    void DrawQuad() {
        const TRhwVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                                 {63.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 0},
                                 {63.5f, 63.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 1},
                                 {-0.5f, 63.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 1}};
        TDeviceVertexBuffer* vb = nullptr;
        ASSERT_EQ(D->CreateVertexBuffer(sizeof v, kUsageWriteOnly, kRhwFvf, kPoolManaged, vb), kDeviceOk);
        Owned.push_back(vb);
        TDeviceIndexBuffer* ib = nullptr;
        ASSERT_EQ(D->CreateIndexBuffer(12, kUsageWriteOnly, kFmtIndex16, kPoolManaged, ib), kDeviceOk);
        Owned.push_back(ib);
        uint8_t* p = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, p, 0), kDeviceOk);
        std::memcpy(p, v, sizeof v);
        vb->Unlock();
        const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_EQ(ib->Lock(0, 0, p, 0), kDeviceOk);
        std::memcpy(p, quad, sizeof quad);
        ib->Unlock();
        D->SetStreamSource(0, vb, sizeof(TRhwVertex));
        D->SetIndices(ib, 0);
        D->SetVertexShader(kRhwFvf);
        ASSERT_EQ(D->DrawIndexedPrimitive(kPrimTriangleList, 0, 4, 0, 2), kDeviceOk);
    }
    uint32_t At(uint32_t x, uint32_t y) {
        TDeviceSurface* back = nullptr;
        EXPECT_EQ(D->GetBackBuffer(0, back), kDeviceOk);
        const TSurfaceDesc desc = back->GetDesc();
        TDeviceSurface* image = nullptr;
        EXPECT_EQ(D->CreateImageSurface(desc.Width, desc.Height, desc.Format, image), kDeviceOk);
        EXPECT_EQ(D->CopyRects(back, nullptr, 0, image, nullptr), kDeviceOk);
        uint32_t c = 0;
        TLockedRect lr;
        if (image->LockRect(lr, nullptr, kLockReadOnly) == kDeviceOk) {
            std::memcpy(&c, static_cast<const uint8_t*>(lr.Bits) + y * lr.Pitch + x * 4, 4);
            image->UnlockRect();
        }
        image->Release();
        back->Release();
        return c & 0xFFFFFF;
    }
    static bool Near(uint32_t a, uint32_t b) {
        for (int s : {0, 8, 16})
            if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 3) return false;
        return true;
    }

    TfmNewDirectXForm Form;
    TXalDirectX8Init* Init = nullptr;
    TD3DEngine_Option* Options = nullptr;
    TXalD3DDeviceEncapsulor* Wrapper = nullptr;
    IDevice* D = nullptr;
    TXalD3DRenderStateUseSubModeDico* Dico = nullptr;
    TSubModeMegaGrouper_Kardun* G = nullptr;
    std::vector<TDeviceResource*> Owned;
};

class PresetsOnDisplay : public ::testing::Test, protected TOnDisplayEngine {
protected:
    void SetUp() override {
        if (!HasDisplay()) GTEST_SKIP() << "no display";
        Start(true);
    }
    void TearDown() override {
        if (Init) Stop();
    }
};

TEST_F(PresetsOnDisplay, ACutOutKeepsTexelsFromTheReferenceUp) {
    // Left half alpha 0x7F (below 128: cut), right half 0x80 (kept).
    TDeviceTexture* t = Halves(0x7FFF0000u, 0x80FF0000u);
    Draw(TXalD3DRenderState_Alpha_LVertex_NoFog::GetInstance(), t);
    EXPECT_PRED2(Near, At(4, 32), 0x0000FFu) << std::hex << At(4, 32);
    EXPECT_PRED2(Near, At(60, 32), 0xFF0000u) << std::hex << At(60, 32);
    EXPECT_PRED2(Near, At(100, 32), 0x0000FFu) << std::hex << At(100, 32);
}

TEST_F(PresetsOnDisplay, ABlendMixesByTheTexelAlpha) {
    // Red at half alpha over blue, and opaque green.
    TDeviceTexture* t = Halves(0x80FF0000u, 0xFF00FF00u);
    Draw(TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling::GetInstance(), t);
    EXPECT_PRED2(Near, At(4, 32), 0x80007Fu) << std::hex << At(4, 32);
    EXPECT_PRED2(Near, At(60, 32), 0x00FF00u) << std::hex << At(60, 32);
}

// A wire-frame preset draws edges only, and the next preset fills again.
TEST_F(PresetsOnDisplay, WireFrameLastsExactlyAsLongAsItsPreset) {
    TDeviceTexture* t = Halves(0xFFFF0000u, 0xFFFF0000u);
    D->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF0000FFu, 1.0f, 0);
    TXalD3DRenderState_NoAlpha_LVertex_NoCulling::GetInstance()->Apply();
    D->SetTexture(0, t);
    DrawQuad();
    EXPECT_PRED2(Near, At(40, 20), 0xFF0000u) << std::hex << At(40, 20);
    D->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF0000FFu, 1.0f, 0);
    TXalD3DRenderState_Test_ToujoursVisible_WireFrame::GetInstance()->Apply();
    DrawQuad();
    EXPECT_PRED2(Near, At(40, 20), 0x0000FFu) << std::hex << At(40, 20);
    D->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF0000FFu, 1.0f, 0);
    TXalD3DRenderState_NoAlpha_LVertex_NoCulling::GetInstance()->Apply();
    DrawQuad();
    EXPECT_PRED2(Near, At(40, 20), 0xFF0000u) << std::hex << At(40, 20);
}

class TOnDisplayCache : public TObjetARendreWithoutRepere {
public:
    TXalTypeVertex* GetTypeVertex() override { return TypeVertex(TVertexTypeKind::T_L_Vertex); }
    static TObjetARendreCache* Make() { return XalNew<TOnDisplayCache>(); }
};

// Caches in one layer under different presets, drawn by the layer's sort through the dynamic
// buffers: each quad keeps its own preset.
TEST_F(PresetsOnDisplay, CachesOfOneLayerDrawEachUnderItsPreset) {
    CreateVertexClassesAndTypes();
    auto* vbm = XalNew<TVBVideoManagor>();
    auto* ibm = XalNew<TIBVideoManagor>();
    auto* caches = XalNew<TObjetARendreCacheDico>();
    TMultiCalqueIMArray* layers = CreateMultiCalqueIMArray(nullptr, "OnDisplay", 0, 1, 1);
    TCalqueIMTerminal* layer = layers->GetLayerSet(0)->GetCalque(0);
    TXalD3DRenderStateUseSubMode* presets[3] = {TXalD3DRenderStateForInterface2D_NoTexture::GetInstance(),
                                                TXalD3DRenderState_Test_ToujoursVisible_WireFrame::GetInstance(),
                                                TXalD3DRenderState_NoTexture_ZBufferAlwaysWrite::GetInstance()};
    for (int frame = 0; frame < 2; ++frame) {
        std::vector<TObjetARendreCache*> used;
        for (int i = 0; i < 3; ++i) {
            TObjetARendreCache* c =
                caches->Get(TOnDisplayCache::StaticClass(), &TOnDisplayCache::Make, layer, nullptr, nullptr, presets[i]);
            used.push_back(c);
            int32_t first = 0;
            uint16_t* ix = nullptr;
            uint8_t* vx = nullptr;
            ASSERT_TRUE(c->AllocGeometry(4, 6, first, ix, vx));
            const float y0 = 10.0f + 40.0f * float(i), y1 = y0 + 30;
            const TRhwVertex v[4] = {{10, y0, 0.5f, 1, 0xFFFF0000u, 0, 0, 0},
                                     {90, y0, 0.5f, 1, 0xFFFF0000u, 0, 1, 0},
                                     {10, y1, 0.5f, 1, 0xFFFF0000u, 0, 0, 1},
                                     {90, y1, 0.5f, 1, 0xFFFF0000u, 0, 1, 1}};
            std::memcpy(vx, v, sizeof v);
            const uint16_t b = uint16_t(first);
            const uint16_t q[6] = {b, uint16_t(b + 1), uint16_t(b + 3), b, uint16_t(b + 3), uint16_t(b + 2)};
            std::memcpy(ix, q, sizeof q);
        }
        Wrapper->BeginScene();
        vbm->BeginFrame();
        ibm->BeginFrame();
        D->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF0000FFu, 1.0f, 0);
        for (TObjetARendreCache* c : used) c->EndFrame();
        layers->Render();
        Wrapper->EndScene();
        // The top and bottom quads are filled, the middle one is only its edges (its diagonal
        // runs from (10, 50) to (90, 80): (30, 72) is inside, off every edge).
        EXPECT_PRED2(Near, At(30, 32), 0xFF0000u) << "frame " << frame << " " << std::hex << At(30, 32);
        EXPECT_PRED2(Near, At(30, 72), 0x0000FFu) << "frame " << frame << " " << std::hex << At(30, 72);
        EXPECT_PRED2(Near, At(30, 112), 0xFF0000u) << "frame " << frame << " " << std::hex << At(30, 112);
    }
    XalFree(layers);
    XalFree(caches);
    TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
    TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
    XalFree(ibm);
    XalFree(vbm);
    ReleaseVertexClassesAndTypes();
}

// A texture of the engine, made resident by the manager: with the driver's S3TC it goes up
// compressed (DXT1), without it the engine decompresses it; both draw the same picture.
class TextureOnDisplay : public ::testing::TestWithParam<bool>, protected TOnDisplayEngine {
protected:
    void SetUp() override {
        if (!HasDisplay()) GTEST_SKIP() << "no display";
        // The graphic options map each refused format to one the device takes, at the device's start.
        Config = XalNew<TOptionGraphic_General>();
        SetCurrentGraphicConfig(Config);
        Start(GetParam());
        CreateSurfaceFactories();
        Init->XalDirectX8ApplicationInstance()->TextureMemoryToUse = 16 << 20;
        Manager = XalNew<TTextureManagor>();
    }
    void TearDown() override {
        if (!Init) return;
        if (Texture) Texture->ReleaseRef();
        XalFree(Manager);
        for (auto*& k : RenderCore().TextureLoaders) XalFreeAndNil(k);
        ReleaseSurfaceFactories();
        Stop();
        SetCurrentGraphicConfig(nullptr);
        XalFree(Config);
    }
    TOptionGraphic_General* Config = nullptr;
    TTextureManagor* Manager = nullptr;
    TDXSurfaceForTextureIm* Texture = nullptr;
};

TEST_P(TextureOnDisplay, DrawsTheSamePictureCompressedOrNot) {
    // Opaque, left half red, right half green: DXT1 keeps these colours exactly.
    TTarga picture(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) picture.SetArgb(x, y, x < 32 ? 0xFFFF0000u : 0xFF00FF00u);
    Texture = XalNew<TDXSurfaceForTextureIm>();
    Texture->CreateFromTarga("Moitie", 0, picture);
    Texture->AddRef();

    Manager->BeginFrame();
    TXalD3DRenderState_NoAlpha_LVertex_NoCulling::GetInstance()->Apply();
    ASSERT_EQ(Wrapper->SetTexture0(Texture), kDeviceOk);
    ASSERT_NE(Texture->VideoTexture(), nullptr);
    // The device's copy is in a format the device takes.
    TSurfaceDesc desc;
    ASSERT_EQ(Texture->VideoTexture()->DeviceTexture()->GetLevelDesc(0, desc), kDeviceOk);
    EXPECT_EQ(IsCompressedFormat(desc.Format), GetParam()) << std::hex << desc.Format;
    D->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF0000FFu, 1.0f, 0);
    DrawQuad();
    EXPECT_PRED2(Near, At(8, 32), 0xFF0000u) << std::hex << At(8, 32);
    EXPECT_PRED2(Near, At(56, 32), 0x00FF00u) << std::hex << At(56, 32);
}

INSTANTIATE_TEST_SUITE_P(S3TC, TextureOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "On" : "Off"; });

}  // namespace
