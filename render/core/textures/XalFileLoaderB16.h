#pragma once
// The texture cache loaders: a Targa source becomes a system-memory mip-mapped texture (DXT1,
// DXT3 when the alpha needs it, or uncompressed), kept as a generated file under "zzGen" beside
// the source and read back while its stamp matches; every load then fits the texture to the
// device. Each kind has a cache file of its own, so that one picture used by two kinds never
// reads the other's form.

#include <string>

#include "qdl/loading/XalFileLoaderQDL.h"

class TTarga;
class TXalMemoryStream;
class TMipMapSystemTexture;
class TMipMapDXSurfaceContainer;
class TXalBitmap;

class TNewXalFileLoaderB16 : public TNewXalFileLoader {
    XAL_CLASS(TNewXalFileLoaderB16, TNewXalFileLoader)
public:
    void ReleaseResources() override;
    // The source picture, present only while the cache is being generated (owned).
    TTarga* Targa = nullptr;
};

class TXalFileLoaderB16 : public TXalFileLoader {
    XAL_CLASS(TXalFileLoaderB16, TXalFileLoader)
public:
    // The kinds, each with its one instance in the render core's context.
    enum TKind { kColour, kNoAlpha, k2D, kMouseCursor, kBump, kKindCount };
    static TXalFileLoaderB16* Global();  // made on first use

    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    TNewXalFileLoader* CreateLoaderJob() override { return XalNew<TNewXalFileLoaderB16>(); }

    std::string GetVersionTag() const override;
    std::string GetSourceExtension() const override { return "tga"; }
    std::string GetGeneratedExtension() const override;
    // folder\zzGen\name.tga[.kind].b32
    std::string GetGeneratedFileName(const std::string& name) const override;
    std::string GetSourceFileName(const std::string& name) const override;
    std::string GetDefaultFileName() const override { return "Data\\RMTexture2\\ToutBlanc.TGA"; }
    // The base preparation, then the source picture when the cache must be generated.
    void Load(const std::string& name, TNewXalFileLoader* job, bool sourceInMemory = false) override;

    virtual TKind Kind() const { return kColour; }
    // The part of the cache name that tells the kind (empty for the colour kind).
    virtual std::string KindSuffix() const { return {}; }
    virtual void SaveCache(TMipMapSystemTexture* texture, TNewXalFileLoader* job);
    virtual uint32_t GetCompressedFormat(bool alpha) const;
    // Reads the job's source picture. EStreamError when no file answers, ETargaError for a
    // damaged picture.
    virtual void LoadSource(TNewXalFileLoaderB16* job);
    virtual bool UseCompression() const { return true; }
    virtual bool UseMipMaps() const { return true; }
    virtual bool KeepSourceFormat() const { return false; }
    // The job's texture (the caller's), generated or read from the cache, fitted to the device.
    // A cache that cannot be read as a texture is rebuilt from the source.
    virtual TMipMapSystemTexture* GetTexture(TNewXalFileLoader* job, bool qualityReductionAllowed);

    // Generation and format replacement of a picture in memory; nothing is written.
    TMipMapSystemTexture* TextureFromTarga(const TTarga& targa);
    // The cache file of `name` from a picture in memory (source date 0).
    void WriteCacheFromTarga(const std::string& name, const TTarga& targa);
    // The texture a cache image holds, as the cache is read (seal, stream, levels' blocks);
    // nil when it is damaged, of the older format, or not a texture of this kind. The caller's.
    TMipMapSystemTexture* ReadCacheImage(const TXalMemoryStream* image, const std::string& generatedPath);
    // Load, GetTexture and ReleaseJob in one call.
    TMipMapSystemTexture* LoadTexture(const std::string& name, bool qualityReductionAllowed);

protected:
    // The texture the picture makes (no fitting); saved for `job` unless nil or the default file.
    virtual TMipMapSystemTexture* Generate(const TTarga& targa, TNewXalFileLoader* job);
    // The cached texture, nil when the cache is damaged or is not a texture of this kind.
    TMipMapSystemTexture* ReadCache(TNewXalFileLoader* job);
    // Size limit, quality reduction, mip maps and the device's formats.
    TMipMapSystemTexture* Fit(TMipMapSystemTexture* texture, bool qualityReductionAllowed);
};

class TXalFileLoaderB16NoAlpha : public TXalFileLoaderB16 {
    XAL_CLASS(TXalFileLoaderB16NoAlpha, TXalFileLoaderB16)
public:
    static TXalFileLoaderB16NoAlpha* Global();
    TKind Kind() const override { return kNoAlpha; }
    std::string KindSuffix() const override { return ".NoAlpha"; }
    uint32_t GetCompressedFormat(bool alpha) const override;
};

class TXalFileLoaderB16For2D : public TXalFileLoaderB16 {
    XAL_CLASS(TXalFileLoaderB16For2D, TXalFileLoaderB16)
public:
    static TXalFileLoaderB16For2D* Global();
    TKind Kind() const override { return k2D; }
    std::string KindSuffix() const override { return ".2D"; }
    bool UseCompression() const override { return false; }
    bool UseMipMaps() const override { return false; }
};

class TXalFileLoaderB16ForMouseCursor : public TXalFileLoaderB16 {
    XAL_CLASS(TXalFileLoaderB16ForMouseCursor, TXalFileLoaderB16)
public:
    static TXalFileLoaderB16ForMouseCursor* Global();
    TKind Kind() const override { return kMouseCursor; }
    std::string KindSuffix() const override { return ".Cursor"; }
    bool UseCompression() const override { return false; }
    bool KeepSourceFormat() const override { return true; }
};

class TXalFileLoader_BumpB16 : public TXalFileLoaderB16 {
    XAL_CLASS(TXalFileLoader_BumpB16, TXalFileLoaderB16)
public:
    static TXalFileLoader_BumpB16* Global();
    TKind Kind() const override { return kBump; }
    std::string KindSuffix() const override { return ".Bump"; }
    std::string GetVersionTag() const override { return TXalFileLoaderB16::GetVersionTag() + "Rud 1"; }
    // An up-to-date cache loads without quality reduction; a generation saves the bump picture
    // beside the cache ("$Bump.TGA") and keeps its one V8U8 level.
    TMipMapSystemTexture* GetTexture(TNewXalFileLoader* job, bool qualityReductionAllowed) override;

protected:
    TMipMapSystemTexture* Generate(const TTarga& targa, TNewXalFileLoader* job) override;
};

// The bump map of a picture: red and green carry the slopes of the brightness to the right
// and downwards (127.5 flat), blue 0; edges wrap.
class TBumpMapGenerator_Helper {
public:
    static void Generate(const TTarga& source, TTarga& target);
};
