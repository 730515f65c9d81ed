#pragma once
// Textures for rendering: every drawing object holds a TDXSurfaceForTextureIm from the texture
// dictionary; its system copy loads lazily through the cache loaders, and the texture manager
// keeps its device copy in video memory within a byte budget: a new texture first goes up
// without its largest level, is raised later in a frame without other uploads, and the least
// recently used ones make room.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/core/DirectXGraphicDependantObject.h"
#include "foundation/object/XalNotifyEventObject.h"

class TDirectDrawSurfaceFactory;
class TMipMapSystemTexture;
class TTarga;
class TXalFileLoaderB16;
class TDXSurfaceForTextureIm;
class TTextureManagor;
namespace platform {
class TDeviceTexture;
class TDeviceSurface;
}

// One device texture with its whole chain.
class TXalDirect3DTexture : public TSuperXalObject {
    XAL_CLASS(TXalDirect3DTexture, TSuperXalObject)
public:
    TXalDirect3DTexture() = default;
    // Valid when the factory made the texture.
    TXalDirect3DTexture(TDirectDrawSurfaceFactory* factory, int32_t width, int32_t height, int32_t levels);
    void ReleaseResources() override;

    // The whole level; nil on failure (reported, the texture then invalid).
    uint8_t* LockLevel(int32_t level, bool forWrite, int32_t& pitch);
    void UnlockLevel();
    // The buffer's uncompressed bytes into a level, rows a pitch apart; nothing on an invalid
    // texture.
    void CopyLevelFrom(int32_t level, const class TSystemDataBuffer& buffer, bool compressed);
    int64_t GetLevelSize(int32_t level) const;
    int64_t GetTotalSize() const { return FSize; }

    platform::TDeviceTexture* DeviceTexture() const { return FTexture; }
    bool Valid() const { return FValid; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    int32_t Levels() const { return FLevels; }
    int32_t CreationFrame = 0;
    int32_t LastUsedFrame = 0;
    int32_t UploadFrame = -1;

protected:
    void Invalidate();
    TDirectDrawSurfaceFactory* FFactory = nullptr;
    platform::TDeviceTexture* FTexture = nullptr;
    int32_t FWidth = 0, FHeight = 0, FLevels = 0;
    int64_t FSize = 0;
    bool FValid = false;
    bool FLocked = false;
    int32_t FLockedLevel = -1;
};

// The copy in video memory the manager owns.
class TXalDirect3DTextureVideo : public TXalDirect3DTexture {
    XAL_CLASS(TXalDirect3DTextureVideo, TXalDirect3DTexture)
public:
    using TXalDirect3DTexture::TXalDirect3DTexture;
    TXalDirect3DTextureVideo() = default;
    // Counted among the live video textures, its bytes among theirs.
    void AfterConstruction() override;
    // Both counters, the owner's link, the free budget and the resident list.
    void ReleaseResources() override;
    void SetOwner(TDXSurfaceForTextureIm* owner);
    TDXSurfaceForTextureIm* Owner() const { return FOwner; }

private:
    friend class TTextureManagor;
    TDXSurfaceForTextureIm* FOwner = nullptr;
    TTextureManagor* FManager = nullptr;
    int64_t FCountedSize = 0;
};

// The system copy of one texture; lazy when made without one: it is loaded only for the time
// of an operation, and the sizes answer from what the last load saw.
class TFacadeMipMapSystemTexture : public TSuperXalObject {
    XAL_CLASS(TFacadeMipMapSystemTexture, TSuperXalObject)
public:
    TFacadeMipMapSystemTexture() = default;
    TFacadeMipMapSystemTexture(TDXSurfaceForTextureIm* owner, TMipMapSystemTexture* texture);
    void ReleaseResources() override;

    void Load();
    void LoadIfLazy() {
        if (FLazy) Load();
    }
    void ReleaseIfLazy();
    void MakeResident();
    // Takes a new texture (the old one released).
    void Replace(TMipMapSystemTexture* texture);
    TMipMapSystemTexture* Texture() const { return FTexture; }
    int32_t GetModifStamp() const;
    bool IsLazy() const { return FLazy; }

    int32_t Width = 0, Height = 0, DocumentWidth = 0, DocumentHeight = 0, NbMipMap = 0;
    int64_t SizeInBytes = 0;
    uint32_t PixelFormat = 0;
    bool Compressed = false;

private:
    void Refresh();
    TDXSurfaceForTextureIm* FOwner = nullptr;
    TMipMapSystemTexture* FTexture = nullptr;
    bool FLazy = false;
    bool FResident = false;
};

class TDXSurfaceForTextureIm : public TDirectXGraphicDependantObject {
    XAL_CLASS(TDXSurfaceForTextureIm, TDirectXGraphicDependantObject)
public:
    TDXSurfaceForTextureIm() = default;
    void ReleaseResources() override;
    void ReleaseDeviceObjects() override;
    int GetRefCount() const override { return FRefCount; }
    void SetRefCount(int n) override { FRefCount = n; }
    bool IsRefCounted() const override { return true; }

    virtual TXalFileLoaderB16* GetFileLoader() const;
    virtual TDirectDrawSurfaceFactory* GetSurfaceFactory(bool videoMemory) const;
    virtual int32_t GetWidth();
    virtual int32_t GetHeight();
    virtual int32_t GetNbMipMap();
    virtual bool IsRenderTarget() const { return false; }
    virtual bool IsRebuildable() const { return true; }
    virtual void CreateFromFile(const std::string& file, int32_t stage, bool reductionAllowed, int32_t levels);
    virtual void CreateBlank(const std::string& name, int32_t width, int32_t height, int32_t levels, int32_t stage);
    virtual void CreateFromTarga(const std::string& name, int32_t stage, const TTarga& targa);

    void SetTargaImage(const TTarga& targa);
    TFacadeMipMapSystemTexture* GetSystemTexture();
    void EnsureLoaded();
    // True when the texture was read again.
    bool ReloadIfFileChanged();
    float GetInvWidth() { return 1.0f / float(GetWidth()); }
    float GetInvHeight() { return 1.0f / float(GetHeight()); }
    // The caller owns the result (nil when the factory fails).
    TXalDirect3DTexture* CreateSystemTexture(int32_t skip);
    TXalDirect3DTextureVideo* CreateVideoTexture(int32_t skip);
    TXalDirect3DTexture* CreateFilledSystemTexture(int32_t skip);
    void FillTexture(TXalDirect3DTexture& target, int32_t skip);
    // Drops the device copy (it returns to the budget).
    void ReleaseVideoTexture();

    int32_t GetSizeInBytes();
    const std::string& BitmapFile() const { return FBitmapFile; }
    int32_t TextureStage() const { return FStage; }
    bool LoadedFromFile() const { return FLoadedFromFile; }
    bool QualityReductionAllowed() const { return FReductionAllowed; }
    TXalDirect3DTextureVideo* VideoTexture() const { return FVideo; }
    // Its sort criterion (made on first use, released with the texture).
    class TDisplayCritereDXSurfaceForTextureIM* GetCritere();
    int32_t SkippedLevels = 0;
    // The stamp of the last resource listing that took this texture.
    int32_t EnumStamp = 0;

protected:
    friend class TXalDirect3DTextureVideo;
    friend class TTextureManagor;
    void SetFront(TMipMapSystemTexture* texture);
    int FRefCount = 0;
    TFacadeMipMapSystemTexture* FFront = nullptr;
    std::string FBitmapFile;
    int32_t FFileDate = -1;
    int32_t FLevelsAsked = 5;
    int32_t FStage = 0;
    bool FReductionAllowed = true;
    bool FLoadedFromFile = false;
    TXalDirect3DTextureVideo* FVideo = nullptr;
    class TDisplayCritereDXSurfaceForTextureIM* FCritere = nullptr;
};

class TDXSurfaceForTextureImNoAlpha : public TDXSurfaceForTextureIm {
    XAL_CLASS(TDXSurfaceForTextureImNoAlpha, TDXSurfaceForTextureIm)
public:
    TXalFileLoaderB16* GetFileLoader() const override;
};
class TDXSurfaceForTextureImFor2D : public TDXSurfaceForTextureIm {
    XAL_CLASS(TDXSurfaceForTextureImFor2D, TDXSurfaceForTextureIm)
public:
    TXalFileLoaderB16* GetFileLoader() const override;
};
class TDXSurfaceForTextureImForMouseCursor : public TDXSurfaceForTextureIm {
    XAL_CLASS(TDXSurfaceForTextureImForMouseCursor, TDXSurfaceForTextureIm)
public:
    TXalFileLoaderB16* GetFileLoader() const override;
};
class TDXSurfaceForTextureIM_Bump : public TDXSurfaceForTextureIm {
    XAL_CLASS(TDXSurfaceForTextureIM_Bump, TDXSurfaceForTextureIm)
public:
    TXalFileLoaderB16* GetFileLoader() const override;
};

// A texture drawn into: no file, one level, never evicted; its size may be fitted to the screen
// and the device, while Width and Height keep reporting the size asked for.
class TDXSurfaceForTextureIM_RenderTarget : public TDXSurfaceForTextureIm {
    XAL_CLASS(TDXSurfaceForTextureIM_RenderTarget, TDXSurfaceForTextureIm)
public:
    static constexpr int kCreationAttempts = 11;
    TDXSurfaceForTextureIM_RenderTarget() = default;
    void ReleaseResources() override;
    void ReleaseDeviceObjects() override;
    void RestoreDeviceObjects() override;

    // Enters the dictionary when there is one; an empty name becomes "AutoName_" and a number.
    void Create(const std::string& name, int32_t width, int32_t height, int32_t stage, int32_t bits, bool fitToDevice);
    void SetSize(int32_t width, int32_t height);
    // False when no texture could be made even after freeing video memory: the target is
    // unusable until the next restore.
    virtual bool CreateSurface();
    virtual bool HasDepthBuffer() const { return false; }
    bool IsRenderTarget() const override { return true; }
    bool IsRebuildable() const override { return false; }
    int32_t GetWidth() override { return FRequestedWidth; }
    int32_t GetHeight() override { return FRequestedHeight; }
    int32_t GetNbMipMap() override { return 1; }
    void CreateFromFile(const std::string&, int32_t, bool, int32_t) override {}
    void CreateBlank(const std::string&, int32_t, int32_t, int32_t, int32_t) override {}
    void CreateFromTarga(const std::string&, int32_t, const TTarga&) override {}

    bool Usable() const { return FTarget != nullptr; }
    TXalDirect3DTexture* Target() const { return FTarget; }
    int32_t CreatedWidth() const { return FCreatedWidth; }
    int32_t CreatedHeight() const { return FCreatedHeight; }
    platform::TDeviceSurface* Surface() const { return FSurface; }

private:
    void ReleaseSurface();
    int32_t FRequestedWidth = 0, FRequestedHeight = 0, FCreatedWidth = 0, FCreatedHeight = 0;
    bool F16Bit = false, FFit = false;
    TXalDirect3DTexture* FTarget = nullptr;
    platform::TDeviceSurface* FSurface = nullptr;
};

class TDXSurfaceForTextureIM_RenderTargetWithZBuffer : public TDXSurfaceForTextureIM_RenderTarget {
    XAL_CLASS(TDXSurfaceForTextureIM_RenderTargetWithZBuffer, TDXSurfaceForTextureIM_RenderTarget)
public:
    bool HasDepthBuffer() const override { return true; }
};

// The owner of the video textures.
class TTextureManagor : public TDirectXGraphicDependantObject {
    XAL_CLASS(TTextureManagor, TDirectXGraphicDependantObject)
public:
    static constexpr int kAllocationAttempts = 11;
    static constexpr int kStaleFrames = 20;

    // Becomes the global manager and the device wrapper's texture binder.
    TTextureManagor();
    void ReleaseResources() override;
    void ReleaseDeviceObjects() override;
    void RestoreDeviceObjects() override;

    // 0, or the device's answer (kErrInvalidCall when the texture could not be made resident).
    int32_t SetTexture(int32_t stage, TDXSurfaceForTextureIm* texture);
    void BeginFrame();
    void EndFrame();
    // Evicts least recently used textures until `bytes` were freed; true when none is left.
    bool FreeVideoMemory(int64_t bytes);
    void EvictIfStale();
    void UpgradeOneTexture();
    // true on error (the user chose Ignore); OK in the transfer-error dialog quits.
    bool EnsureUploaded(TDXSurfaceForTextureIm* texture);
    bool AllocateVideoTexture(TDXSurfaceForTextureIm* texture);
    void UploadTexture(TDXSurfaceForTextureIm* texture);
    bool AllocateAndUpload(TDXSurfaceForTextureIm* texture);
    void ReleaseAllResident();
    // The gauge: 1 in a frame with uploads, else last frame's bytes used x 0.8 / budget.
    double GetCursorValue() const;

    int32_t CurrentFrame() const;
    int64_t Budget() const { return FBudget; }
    int64_t FreeBudget() const { return FFreeBudget; }
    const std::vector<TXalDirect3DTextureVideo*>& Resident() const { return FResident; }

    int32_t NbSetTexture = 0;
    float TextureUsedEnMB = 0;
    bool ForceReloadAll = false;
    // Logs the textures of one whole frame: "LogTexture.txt" (every set) and
    // "LogTextureUsed.txt" (each texture once) in the user's folder.
    bool LogTextureInVideo = false;
    bool Debug_DoNotLog = false;
    bool Debug_DoNotSetTexture = false;
    // Kept for data that sets it; nothing reads it.
    int32_t NbCycleAVide = 0;
    // Stepped by developer keys; no texture operation reads it.
    int32_t Debug_MaxMipMapLevel = 0;
    void RaiseDebugMaxMipMapLevel() { ++Debug_MaxMipMapLevel; }
    void LowerDebugMaxMipMapLevel() { Debug_MaxMipMapLevel = Debug_MaxMipMapLevel > 0 ? Debug_MaxMipMapLevel - 1 : 0; }
    // Its notification asks for every resident texture to be dropped at the next set (owned).
    TXalNotifyEventObject_WithEvent* ForceReloadAll_Event = nullptr;
    TXalNotifyEventObject_WithEvent* GetForceReloadAll_Event() const { return ForceReloadAll_Event; }
    int32_t NbAGPTransfert = 0;
    int32_t SizeAGPTransfert = 0;
    double TotalTransfertMB() const { return double(FTotalTransferred) / 1048576.0; }
    int32_t GetNbAGPTransfert() const { return NbAGPTransfert; }
    int32_t GetSizeAGPTransfert() const { return SizeAGPTransfert; }

private:
    friend class TXalDirect3DTextureVideo;
    void ReadBudget();
    void OnForceReloadAll(TSuperXalObject* sender, int32_t value);
    TXalDirect3DTextureVideo* LeastRecentlyUsed() const;
    void SaveTextureLog() const;
    // The texture log's lists, by bitmap file; armed during the logged frame.
    std::vector<std::string> FLogSet, FLogUsed;
    bool FLogArmed = false;
    int64_t FBudget = 0, FFreeBudget = 0, FTotalTransferred = 0;
    // Newest first.
    std::vector<TXalDirect3DTextureVideo*> FResident;
    int32_t FCalls = 0, FUploads = 0;
    int64_t FUploadedBytes = 0, FBytesUsed = 0, FLastBytesUsed = 0;
};

// Every texture by bitmap file; names compared without regard to case or to the slash's way.
class TDXSurfaceForTextureImDico : public TSuperXalObject {
    XAL_CLASS(TDXSurfaceForTextureImDico, TSuperXalObject)
public:
    TDXSurfaceForTextureImDico();
    void ReleaseResources() override;

    TDXSurfaceForTextureIm* GetTexture(const std::string& file);
    TDXSurfaceForTextureIm* GetTextureStage1(const std::string& file);
    TDXSurfaceForTextureIm* GetMouseCursorTexture(const std::string& file);
    TDXSurfaceForTextureIm* GetGroupedTexture(const std::string& file);
    TDXSurfaceForTextureIm* GetGroupedTextureNoReduce(const std::string& file);
    TDXSurfaceForTextureIm* GetGroupedTextureFor2D(const std::string& file);
    TDXSurfaceForTextureIm* GetInterfaceTexture(const std::string& file) { return GetGroupedTextureFor2D(file); }
    TDXSurfaceForTextureIm* Find(const std::string& file) const;
    TDXSurfaceForTextureIm* CreateBlankFor2D(int32_t width, int32_t height, int32_t levels, const std::string& name);
    // Takes one reference.
    void Add(TDXSurfaceForTextureIm* texture);
    // Releases every texture that only the dictionary holds; render targets stay (scenes that
    // persist across maps keep drawing into them).
    void XalFreeAllTextureWithRefCountZero();
    // Every texture in the order they came in; the walk sees those present when it starts, so
    // the visit may add textures.
    template <class F> void ForEachTexture(F&& visit) const {
        const std::vector<TDXSurfaceForTextureIm*> all = FOrder;
        for (TDXSurfaceForTextureIm* t : all) visit(t);
    }
    // Reads again every texture whose bitmap file changed since it was loaded; the count read.
    int ReloadChangedTextures();
    int Count() const { return int(FOrder.size()); }
    static std::string Key(const std::string& file);

private:
    template <class T>
    TDXSurfaceForTextureIm* FindOrLoad(const std::string& file, int32_t stage, bool reduction, bool grouped);
    std::unordered_map<std::string, TDXSurfaceForTextureIm*> FByName;
    std::vector<TDXSurfaceForTextureIm*> FOrder;
};

TTextureManagor* TextureManagor();
TDXSurfaceForTextureImDico* TextureDico();
