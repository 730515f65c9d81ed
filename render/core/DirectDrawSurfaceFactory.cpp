/*
 * Makes device textures through factory objects that each settle a format, a usage and a pool, and
 * manages the table that holds them. CreateSurfaceFactories fills the table in the render context
 * and ReleaseSurfaceFactories frees it. In between, a factory is taken from the table by stage and
 * kind, or by format through GetFactoryForFormat. CreateTexture looks up the device on each call,
 * so the factories keep no device pointer and can be made before a device runs.
 */
#include "render/core/DirectDrawSurfaceFactory.h"

#include "app/graphics/D3DPixelFormatDico.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalDirectX8Init.h"

using namespace platform;

XAL_IMPLEMENT_CLASS(TDirectDrawSurfaceFactory)
XAL_IMPLEMENT_CLASS(TDirectDrawSurfaceFactory_WithPixelFormat)
XAL_IMPLEMENT_CLASS(TDirectDrawSurfaceFactory_Texture)
XAL_IMPLEMENT_CLASS(TDDSurfaceFactory_Texture_ARGB1555)
XAL_IMPLEMENT_CLASS(TDDSurfaceFactory_Texture_ARGB4444)
XAL_IMPLEMENT_CLASS(TDirectDrawSurfaceFactory_BumpMap)
XAL_IMPLEMENT_CLASS(TDirectDrawSurfaceFactory_TexDXT1)
XAL_IMPLEMENT_CLASS(TDirectDrawSurfaceFactory_TexDXT2)
XAL_IMPLEMENT_CLASS(TDirectDrawSurfaceFactory_TexDXT3)
XAL_IMPLEMENT_CLASS(TDirectDrawSurfaceFactory_TexDXT4)
XAL_IMPLEMENT_CLASS(TDirectDrawSurfaceFactory_TexDXT5)
XAL_IMPLEMENT_CLASS(TDirectDrawSurfaceFactory_RenderTarget)
XAL_IMPLEMENT_CLASS(TDirectDrawSurfaceFactory_RenderTarget16bit)
XAL_IMPLEMENT_CLASS(TDirectDrawSurfaceFactory_ZBufferSurface)

namespace {

// Nil when any link of the chain is missing: the init object, the application instance or its
// device.
IDevice* RunningDevice() {
    TXalDirectX8Init* init = XalDirectX8Init();
    TXalDirectX8ApplicationInstance* inst = init ? init->XalDirectX8ApplicationInstance() : nullptr;
    return inst ? inst->Device() : nullptr;
}

// Bytes per pixel as the engine's size rule counts them.
int EngineBytesPerPixel(uint32_t f) {
    if (f == kFmtA8R8G8B8 || f == kFmtX8R8G8B8 || f == FourCC("DXT2") || f == FourCC("DXT3") || f == FourCC("DXT4") ||
        f == FourCC("DXT5"))
        return 4;
    if (f == kFmtR5G6B5 || f == kFmtX1R5G5B5 || f == kFmtA1R5G5B5 || f == kFmtA4R4G4B4 || f == 30 || f == kFmtV8U8 ||
        f == FourCC("DXT1"))
        return 2;
    if (f == 50) return 1;
    // A format not listed counts 0 bytes, so the size comes out as 0 and not as the base's -1.
    return 0;
}

// Stage and pool are set by Create after construction, as XalNew is called here without arguments.
template <class T> TDirectDrawSurfaceFactory* Make(int stage, bool defaultPool) {
    auto* f = XalNew<T>();
    f->Create(stage, defaultPool);
    return f;
}

}  // namespace

platform::TDeviceTexture* TDirectDrawSurfaceFactory::CreateTexture(uint32_t, uint32_t, uint32_t) { return nullptr; }
int64_t TDirectDrawSurfaceFactory::GetSurfaceSize(uint32_t, uint32_t) { return -1; }
void TDirectDrawSurfaceFactory::Create(int stage, bool defaultPool) {
    FStage = stage;
    FDefaultPool = defaultPool;
}

platform::TDeviceTexture* TDirectDrawSurfaceFactory_WithPixelFormat::CreateTexture(uint32_t width, uint32_t height,
                                                                                   uint32_t levels) {
    IDevice* d = RunningDevice();
    if (!d) return nullptr;
    TDeviceTexture* t = nullptr;
    if (d->CreateTexture(width, height, levels, GetUsage(), GetFormat(), DefaultPool() ? kPoolDefault : kPoolSystemMem,
                         t) != kDeviceOk) {
        // A texture handed back along with an error code is released here, so the caller owns one
        // only on success.
        if (t) t->Release();
        return nullptr;
    }
    return t;
}

int64_t TDirectDrawSurfaceFactory_WithPixelFormat::GetSurfaceSize(uint32_t width, uint32_t height) {
    FBytesPerPixel = EngineBytesPerPixel(GetFormat());
    // Widening the width first keeps the product in 64 bits. A 256 by 128 level in A8R8G8B8 gives
    // 256 * 128 * 4 = 131072.
    return int64_t(width) * height * FBytesPerPixel;
}

uint32_t TDirectDrawSurfaceFactory_RenderTarget::GetFormat() {
    // The flag, not the format, marks the choice as made: 0 is also the result when no candidate
    // fits, and that search is not repeated either.
    if (!FChosen) {
        FChosen = true;
        FFormat = 0;
        // List order is preference. The 16-bit class overrides the list alone, so it falls back on
        // A8R8G8B8 last.
        for (uint32_t c : Candidates())
            if (D3DPixelFormatDico()->GetByCode(c)->IsSupportedAsRenderTarget()) {
                FFormat = c;
                break;
            }
    }
    return FFormat;
}

void CreateSurfaceFactories() {
    TRenderCoreContext& rc = RenderCore();
    if (rc.SurfaceFactories) return;
    auto t = std::make_unique<TSurfaceFactoryTable>();
    t->ZBuffer = Make<TDirectDrawSurfaceFactory_ZBufferSurface>(0, true);
    for (int s = 0; s < TSurfaceFactoryTable::kStages; ++s) {
        for (int pool = 0; pool < 2; ++pool) {
            bool def = pool == 0;
            auto& row = def ? t->Default[s] : t->System[s];
            // Slots follow the order stated at kTextureKinds: 0 is A8R8G8B8, 3 to 7 are DXT1 to
            // DXT5, 8 is the bump map.
            row = {Make<TDirectDrawSurfaceFactory_Texture>(s, def),     Make<TDDSurfaceFactory_Texture_ARGB1555>(s, def),
                   Make<TDDSurfaceFactory_Texture_ARGB4444>(s, def),    Make<TDirectDrawSurfaceFactory_TexDXT1>(s, def),
                   Make<TDirectDrawSurfaceFactory_TexDXT2>(s, def),     Make<TDirectDrawSurfaceFactory_TexDXT3>(s, def),
                   Make<TDirectDrawSurfaceFactory_TexDXT4>(s, def),     Make<TDirectDrawSurfaceFactory_TexDXT5>(s, def),
                   Make<TDirectDrawSurfaceFactory_BumpMap>(s, def)};
        }
        t->RenderTarget[s] = Make<TDirectDrawSurfaceFactory_RenderTarget>(s, true);
        t->RenderTarget16bit[s] = Make<TDirectDrawSurfaceFactory_RenderTarget16bit>(s, true);
    }
    // Stored only once full, so SurfaceFactories does not return a half-filled table.
    rc.SurfaceFactories = std::move(t);
}

void ReleaseSurfaceFactories() {
    TRenderCoreContext& rc = RenderCore();
    if (!rc.SurfaceFactories) return;
    TSurfaceFactoryTable& t = *rc.SurfaceFactories;
    // The table holds plain pointers, so the factories must be freed before reset drops it. The
    // emptied slot lets CreateSurfaceFactories build a new table.
    XalFree(t.ZBuffer);
    for (int s = 0; s < TSurfaceFactoryTable::kStages; ++s) {
        for (auto* f : t.Default[s]) XalFree(f);
        for (auto* f : t.System[s]) XalFree(f);
        XalFree(t.RenderTarget[s]);
        XalFree(t.RenderTarget16bit[s]);
    }
    rc.SurfaceFactories.reset();
}

const TSurfaceFactoryTable* SurfaceFactories() { return RenderCore().SurfaceFactories.get(); }

TDirectDrawSurfaceFactory* GetFactoryForFormat(bool defaultPool, uint32_t format) {
    const TSurfaceFactoryTable* t = SurfaceFactories();
    if (!t) return nullptr;
    // Formats do not vary by stage, so row 0 is enough to search. Render targets and the depth
    // buffer stand outside these rows.
    const auto& row = defaultPool ? t->Default[0] : t->System[0];
    for (TDirectDrawSurfaceFactory* f : row)
        if (f->GetFormat() == format) return f;
    return nullptr;
}
