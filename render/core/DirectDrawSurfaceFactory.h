#pragma once
// Factories of device textures: one format, one memory pool, one texture stage. The texture
// classes take the factory of their stage; the table of every factory is made once by the 3D
// base start-up and lives for the run.

#include <array>
#include <cstdint>

#include "foundation/object/SuperXalObject.h"
#include "platform/device/Device.h"

class TD3DPixelFormatInfo;

class TDirectDrawSurfaceFactory : public TSuperXalObject {
    XAL_CLASS(TDirectDrawSurfaceFactory, TSuperXalObject)
public:
    TDirectDrawSurfaceFactory() = default;
    virtual uint32_t GetFormat() { return 0; }
    // Nil on any failure, out of video memory included. The caller owns the texture.
    virtual platform::TDeviceTexture* CreateTexture(uint32_t width, uint32_t height, uint32_t levels);
    // Bytes of one level; -1 in the base.
    virtual int64_t GetSurfaceSize(uint32_t width, uint32_t height);
    virtual void Create(int stage, bool defaultPool);
    virtual uint32_t GetUsage() { return 0; }

    int Stage() const { return FStage; }
    bool DefaultPool() const { return FDefaultPool; }

private:
    int FStage = 0;
    bool FDefaultPool = true;
};

class TDirectDrawSurfaceFactory_WithPixelFormat : public TDirectDrawSurfaceFactory {
    XAL_CLASS(TDirectDrawSurfaceFactory_WithPixelFormat, TDirectDrawSurfaceFactory)
public:
    platform::TDeviceTexture* CreateTexture(uint32_t width, uint32_t height, uint32_t levels) override;
    int64_t GetSurfaceSize(uint32_t width, uint32_t height) override;

protected:
    int FBytesPerPixel = 0;
};

#define XAL_SURFACE_FACTORY(Cls, Base, FormatExpr)                      \
    class Cls : public Base {                                            \
        XAL_CLASS(Cls, Base)                                             \
    public:                                                              \
        uint32_t GetFormat() override { return FormatExpr; }             \
    };
XAL_SURFACE_FACTORY(TDirectDrawSurfaceFactory_Texture, TDirectDrawSurfaceFactory_WithPixelFormat, platform::kFmtA8R8G8B8)
XAL_SURFACE_FACTORY(TDDSurfaceFactory_Texture_ARGB1555, TDirectDrawSurfaceFactory_WithPixelFormat, platform::kFmtA1R5G5B5)
XAL_SURFACE_FACTORY(TDDSurfaceFactory_Texture_ARGB4444, TDirectDrawSurfaceFactory_WithPixelFormat, platform::kFmtA4R4G4B4)
XAL_SURFACE_FACTORY(TDirectDrawSurfaceFactory_BumpMap, TDirectDrawSurfaceFactory_WithPixelFormat, platform::kFmtV8U8)
#undef XAL_SURFACE_FACTORY

// Compressed kinds: DXT1 counts half a byte per pixel, the others one.
class TDirectDrawSurfaceFactory_TexDXT1 : public TDirectDrawSurfaceFactory_WithPixelFormat {
    XAL_CLASS(TDirectDrawSurfaceFactory_TexDXT1, TDirectDrawSurfaceFactory_WithPixelFormat)
public:
    uint32_t GetFormat() override { return platform::FourCC("DXT1"); }
    int64_t GetSurfaceSize(uint32_t width, uint32_t height) override { return int64_t(width) * height / 2; }
};
#define XAL_DXT_FACTORY(Cls, Name)                                                           \
    class Cls : public TDirectDrawSurfaceFactory_WithPixelFormat {                           \
        XAL_CLASS(Cls, TDirectDrawSurfaceFactory_WithPixelFormat)                            \
    public:                                                                                  \
        uint32_t GetFormat() override { return platform::FourCC(Name); }                     \
        int64_t GetSurfaceSize(uint32_t width, uint32_t height) override { return int64_t(width) * height; } \
    };
XAL_DXT_FACTORY(TDirectDrawSurfaceFactory_TexDXT2, "DXT2")
XAL_DXT_FACTORY(TDirectDrawSurfaceFactory_TexDXT3, "DXT3")
XAL_DXT_FACTORY(TDirectDrawSurfaceFactory_TexDXT4, "DXT4")
XAL_DXT_FACTORY(TDirectDrawSurfaceFactory_TexDXT5, "DXT5")
#undef XAL_DXT_FACTORY

// The first format of its list the device accepts as a render target, chosen on first use and
// kept; UNKNOWN when none.
class TDirectDrawSurfaceFactory_RenderTarget : public TDirectDrawSurfaceFactory_WithPixelFormat {
    XAL_CLASS(TDirectDrawSurfaceFactory_RenderTarget, TDirectDrawSurfaceFactory_WithPixelFormat)
public:
    uint32_t GetFormat() override;
    uint32_t GetUsage() override { return platform::kUsageRenderTarget; }

protected:
    virtual std::array<uint32_t, 3> Candidates() const {
        return {platform::kFmtA8R8G8B8, platform::kFmtA1R5G5B5, platform::kFmtR5G6B5};
    }

private:
    bool FChosen = false;
    uint32_t FFormat = 0;
};

class TDirectDrawSurfaceFactory_RenderTarget16bit : public TDirectDrawSurfaceFactory_RenderTarget {
    XAL_CLASS(TDirectDrawSurfaceFactory_RenderTarget16bit, TDirectDrawSurfaceFactory_RenderTarget)
protected:
    std::array<uint32_t, 3> Candidates() const override {
        return {platform::kFmtA1R5G5B5, platform::kFmtR5G6B5, platform::kFmtA8R8G8B8};
    }
};

class TDirectDrawSurfaceFactory_ZBufferSurface : public TDirectDrawSurfaceFactory_WithPixelFormat {
    XAL_CLASS(TDirectDrawSurfaceFactory_ZBufferSurface, TDirectDrawSurfaceFactory_WithPixelFormat)
public:
    uint32_t GetFormat() override { return platform::kFmtD24X8; }
    uint32_t GetUsage() override { return platform::kUsageDepthStencil; }
};

// Every factory of the run, by stage.
struct TSurfaceFactoryTable {
    static constexpr int kStages = 5;
    TDirectDrawSurfaceFactory* ZBuffer = nullptr;
    // The texture kinds in this order: A8R8G8B8, A1R5G5B5, A4R4G4B4, DXT1 .. DXT5, bump map.
    static constexpr int kTextureKinds = 9;
    std::array<std::array<TDirectDrawSurfaceFactory*, kTextureKinds>, kStages> Default{}, System{};
    std::array<TDirectDrawSurfaceFactory*, kStages> RenderTarget{}, RenderTarget16bit{};
};

// Makes the table (once); ReleaseSurfaceFactories frees it.
void CreateSurfaceFactories();
void ReleaseSurfaceFactories();
const TSurfaceFactoryTable* SurfaceFactories();
// The stage-0 factory of the format in the chosen pool, for the texture formats; nil otherwise.
TDirectDrawSurfaceFactory* GetFactoryForFormat(bool defaultPool, uint32_t format);
