#pragma once
// Loaders of the 3D base: tiled bitmaps (declared only, the base loader does the work) and
// textures whose sides are not powers of two. The latter pads the picture to the next powers
// of two, keeps one uncompressed 32-bit level and remembers the rectangle that holds the
// picture, so that drawing code maps only that part.

#include <cstdint>
#include <string>

#include "render/core/textures/MipMapSystemTexture.h"
#include "render/core/textures/XalFileLoaderB16.h"

class TXalFileLoaderBMPCarrelage : public TXalFileLoader {
    XAL_CLASS(TXalFileLoaderBMPCarrelage, TXalFileLoader)
public:
    // The instance made by the 3D base (nil before).
    static TXalFileLoaderBMPCarrelage* Global();
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    std::string GetSourceExtension() const override { return "bmp"; }
    std::string GetGeneratedExtension() const override { return "mB16"; }
    std::string GetVersionTag() const override { return "2 QMR"; }
};

class TMipMapDXSurfaceContainerNonCarre : public TMipMapDXSurfaceContainer {
    XAL_CLASS(TMipMapDXSurfaceContainerNonCarre, TMipMapDXSurfaceContainer)
public:
    using TMipMapDXSurfaceContainer::TMipMapDXSurfaceContainer;
    int32_t OriginalWidth = 0, OriginalHeight = 0;
    // The picture's rectangle in the padded level; width and height are the last pixel's
    // coordinates (source size - 1).
    int32_t UseableX = 0, UseableY = 0, UseableWidth = 0, UseableHeight = 0;
};

class TNewXalFileLoaderB16NonCarre : public TNewXalFileLoaderB16 {
    XAL_CLASS(TNewXalFileLoaderB16NonCarre, TNewXalFileLoaderB16)
public:
    // The source's size before padding.
    int32_t SourceWidth = 0, SourceHeight = 0;
};

class TXalFileLoaderB16NonCarre : public TXalFileLoaderB16 {
    XAL_CLASS(TXalFileLoaderB16NonCarre, TXalFileLoaderB16)
public:
    // The instance made by the 3D base (nil before).
    static TXalFileLoaderB16NonCarre* Global();
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    TNewXalFileLoader* CreateLoaderJob() override { return XalNew<TNewXalFileLoaderB16NonCarre>(); }
    std::string GetVersionTag() const override { return TXalFileLoaderB16::GetVersionTag() + "2 QMR"; }
    std::string GetGeneratedExtension() const override;
    bool UseCompression() const override { return false; }
    bool UseMipMaps() const override { return false; }
    // The base read, then the picture padded to powers of two (the padding transparent black),
    // with a copy "$WxH.TGA" beside the cache.
    void LoadSource(TNewXalFileLoaderB16* job) override;

protected:
    TMipMapSystemTexture* Generate(const TTarga& targa, TNewXalFileLoader* job) override;
};
