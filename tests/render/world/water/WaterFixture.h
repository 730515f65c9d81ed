#pragma once
// What the sea tests share: the render objects' dictionaries and presets, a 4 × 4 grid of
// 1000-unit tiles over 17 × 17 samples whose first columns lie under the water (height 0),
// a camera looking over it, and the sea picture in the data root.

#include <cstring>
#include <functional>

#include "platform/device/Device.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/images/Colours.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/renderstate/Presets.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "tests/render/world/ShadingFixture.h"

class WaterFixture : public ShadingFixture {
protected:
    static constexpr float kWater = 100.0f;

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
        FLayer = XalNew<TCalqueIMTerminal>(nullptr, "CalqueMer");
        FViewport = XalNew<TXalViewport>(800u, 600u);
        // Samples 0..8 along x at 0 (sea), the rest at 200 (land): tile columns 0 and 1 are open
        // sea, column 2 holds the shore, column 3 is land only.
        SetField([](int x, int) { return x <= 8 ? 0.0f : 200.0f; });
        TTarga* sea = Picture(8, 8, [](int x, int) { return x < 4 ? PackARGB(0, 40, 90, 255) : PackARGB(160, 60, 120, 255); });
        WriteTarga("Data/Map/Mer.tga", *sea, kOld);
        XalFree(sea);
        TD3DVector direction{0, 14000, -12000};
        VecNormalize(direction);
        FCamera = XalNew<TSuperCameraNavigator>(TD3DVector{2000, -8000, 9000}, direction, kVecZ, 10.0f, 100000.0f, 0.8f,
                                                FViewport);
    }
    void TearDown() override {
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
    // The field and its height-field file (the error cache is dated by it).
    void SetField(const std::function<float(int, int)>& height) {
        XalFree(FHeights);
        FHeights = Field(17, 17, height);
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
};
