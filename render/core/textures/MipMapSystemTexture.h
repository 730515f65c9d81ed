#pragma once
// System-memory mip-mapped textures: a chain of levels, largest first, either uncompressed
// surfaces or DXT blocks. Level 0 is a power of two at least 4 on a side (exact only for copies
// of device surfaces); the picture it holds, the document, may be smaller and sits in its
// top-left corner.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TNewList;
class TTarga;
class TSystemDataBuffer;
class TDXSurface;
class TDXTCTextureMipMapLevel;
namespace platform {
class TDeviceSurface;
}

// How many levels a w x h level 0 can carry: halvings while both sides stay above 3.
int32_t MipLevelCountFor(int32_t width, int32_t height);
// The power-of-two side of a document side, at least 4.
int32_t PowerOfTwoSide(int32_t side);

class TMipMapSystemTexture : public TSuperXalObject {
    XAL_CLASS(TMipMapSystemTexture, TSuperXalObject)
public:
    // Counted among the live system textures, its bytes among theirs.
    void AfterConstruction() override;
    void ReleaseResources() override;

    virtual bool IsCompressed() const { return false; }
    virtual int32_t GetNbMipMap() const;
    virtual int32_t GetModifStamp() const { return 0; }
    // The level's buffer, nil out of range.
    virtual TSystemDataBuffer* GetLevel(int32_t i) const;
    virtual int32_t GetLevelWidth(int32_t i) const;
    virtual int32_t GetLevelHeight(int32_t i) const;
    virtual int64_t ComputeSizeInBytes() const;
    void UpdateSizeInBytes();
    virtual void KeepTopLevelOnly();
    // The n largest levels go (never the last one); sizes follow level 0.
    virtual void DropTopLevels(int32_t n);
    virtual void CompressLevelsInMemory();
    bool AlwaysTrue() const { return true; }

    int32_t GetWidth() const { return FWidth; }
    void SetWidth(int32_t v) { FWidth = v; }
    int32_t GetHeight() const { return FHeight; }
    void SetHeight(int32_t v) { FHeight = v; }
    int32_t GetDocumentWidth() const { return FDocumentWidth; }
    void SetDocumentWidth(int32_t v) { FDocumentWidth = v; }
    int32_t GetDocumentHeight() const { return FDocumentHeight; }
    void SetDocumentHeight(int32_t v) { FDocumentHeight = v; }
    uint32_t GetPixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(uint32_t v) { FPixelFormat = v; }
    int64_t DeclaredSize() const { return FDeclaredSize; }

    // The levels as read or built (owned); nil when none.
    TNewList* LevelList() const { return FLevels; }
    // Forgets the level list without releasing it (a half-read cache whose objects are
    // released one by one).
    void DetachLevels() { FLevels = nullptr; }
    // Whether the levels are what the sizes and format say: the right classes, halving sizes,
    // the texture's format, buffers of the right size. A cache that fails this is rebuilt.
    bool LevelsConsistent() const;
    // Decodes every level kept compressed, to find a damaged block before the upload does:
    // EXalLZOError when one is.
    void CheckLevelBlocks() const;

protected:
    TNewList* EnsureLevelList();
    // Takes `list`; the levels held before are released.
    void ReplaceLevels(TNewList* list);
    void SetSizesFromDocument(int32_t documentWidth, int32_t documentHeight);

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FDocumentWidth = 0;
    int32_t FDocumentHeight = 0;
    uint32_t FPixelFormat = 0;
    int64_t FDeclaredSize = 0;
    TNewList* FLevels = nullptr;
};

class TMipMappedDXTCTexture;

// Uncompressed levels (TDXSurface).
class TMipMapDXSurfaceContainer : public TMipMapSystemTexture {
    XAL_CLASS(TMipMapDXSurfaceContainer, TMipMapSystemTexture)
public:
    TMipMapDXSurfaceContainer() = default;
    // Power-of-two size, `levels` empty levels (at most what the size allows).
    TMipMapDXSurfaceContainer(int32_t documentWidth, int32_t documentHeight, int32_t levels, uint32_t pixelFormat);
    static TMipMapDXSurfaceContainer* CreateExact(int32_t width, int32_t height, uint32_t pixelFormat);
    static TMipMapDXSurfaceContainer* CreateFromTarga(const TTarga& targa, uint32_t pixelFormat, int32_t maxLevels);
    // A copy of a device surface: one exact level of its size and format.
    static TMipMapDXSurfaceContainer* CreateFromSurface(platform::TDeviceSurface* surface);
    // The same level sizes and document, another format, empty levels.
    static TMipMapDXSurfaceContainer* CreateLike(const TMipMapSystemTexture& model, uint32_t pixelFormat);

    int32_t GetModifStamp() const override;
    TNewList* GetLevelsProp() const { return FLevels; }
    void SetLevelsProp(TNewList* list) { ReplaceLevels(list); }
    TDXSurface* Surface(int32_t i) const;
    // Every level into the same level of another container.
    void ConvertTo(TMipMapDXSurfaceContainer& target);
};

// DXT levels (TDXTCTextureMipMapLevel).
class TMipMappedDXTCTexture : public TMipMapSystemTexture {
    XAL_CLASS(TMipMappedDXTCTexture, TMipMapSystemTexture)
public:
    TMipMappedDXTCTexture() = default;
    TMipMappedDXTCTexture(int32_t documentWidth, int32_t documentHeight, int32_t levels, uint32_t fourCC);
    bool IsCompressed() const override { return true; }
    void DropTopLevels(int32_t n) override;
    TNewList* GetLevelsProp() const { return FLevels; }
    void SetLevelsProp(TNewList* list) { ReplaceLevels(list); }
    TDXTCTextureMipMapLevel* Level(int32_t i) const;
    void CompressFrom(TMipMapDXSurfaceContainer& container);
    void DecompressTo(TMipMapDXSurfaceContainer& container);
};

// True when the alpha channel of level 0 survives DXT1's one-bit alpha: no complete 4 x 4
// block holds 10 or more pixels of alpha strictly between 32 and 224.
bool AlphaFitsOneBit(TMipMapDXSurfaceContainer& container);
// The debug name of a format code ("DXT1", "D3DFMT_A8R8G8B8", or the number).
std::string PixelFormatName(uint32_t code);
