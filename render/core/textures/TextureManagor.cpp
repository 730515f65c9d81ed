/*
 * Serves textures from a dictionary that shares one object per file key and moves their pixels
 * into video memory on demand. A texture keeps a front that describes its system copy, and for
 * file textures the pixels themselves are loaded only while they are being copied. Setting a
 * texture uploads it if needed, at first without its largest level, and evicts the least recently
 * used ones when the budget runs short. A video texture, when freed, unlinks itself from its owner
 * and from the manager's list and gives its bytes back. BeginFrame and EndFrame bracket the
 * frame's SetTexture calls: the first rolls the counters and evicts stale textures, the second
 * restores a left-out level in frames without uploads.
 */
#include "render/core/textures/TextureManagor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/graphics/D3DPixelFormatDico.h"
#include "app/graphics/D3DPixelFormatInfo.h"
#include "app/graphics/OptionGraphic_Compatibility.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/memory/SystemDataBuffer.h"
#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/FileUtils.h"
#include "foundation/services/XalLogger.h"
#include "platform/Dialog.h"
#include "platform/device/Device.h"
#include "platform/FileSystem.h"
#include "platform/UserStore.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "render/core/DirectDrawSurfaceFactory.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/images/DXTCompression.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/MipMapSystemTexture.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/XalFileLoaderB16.h"

XAL_IMPLEMENT_CLASS(TXalDirect3DTexture)
XAL_IMPLEMENT_CLASS(TXalDirect3DTextureVideo)
XAL_IMPLEMENT_CLASS(TFacadeMipMapSystemTexture)
XAL_IMPLEMENT_CLASS(TDXSurfaceForTextureIm)
XAL_IMPLEMENT_CLASS(TDXSurfaceForTextureImNoAlpha)
XAL_IMPLEMENT_CLASS(TDXSurfaceForTextureImFor2D)
XAL_IMPLEMENT_CLASS(TDXSurfaceForTextureImForMouseCursor)
XAL_IMPLEMENT_CLASS(TDXSurfaceForTextureIM_Bump)
XAL_IMPLEMENT_CLASS(TDXSurfaceForTextureIM_RenderTarget)
XAL_IMPLEMENT_CLASS(TDXSurfaceForTextureIM_RenderTargetWithZBuffer)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTextureManagor)
void TTextureManagor::BindProperties(TPropertyBinder<TTextureManagor>& b) {
    // NbSetTexture and TextureUsedEnMB can be written from data, but BeginFrame overwrites both
    // with the figures of the frame before.
    b.prop("NbSetTexture", &TTextureManagor::NbSetTexture);
    b.prop("TextureUsedEnMB", &TTextureManagor::TextureUsedEnMB);
    b.prop("ForceReloadAll", &TTextureManagor::ForceReloadAll);
    b.prop("LogTextureInVideo", &TTextureManagor::LogTextureInVideo);
    b.readonly("TotalTransfertMB", &TTextureManagor::TotalTransfertMB);
    b.prop("Debug_DoNotLog", &TTextureManagor::Debug_DoNotLog);
    b.prop("Debug_DoNotSetTexture", &TTextureManagor::Debug_DoNotSetTexture);
    b.prop("NbCycleAVide", &TTextureManagor::NbCycleAVide);
    b.prop("Debug_MaxMipMapLevel", &TTextureManagor::Debug_MaxMipMapLevel);
    b.readonly("ForceReloadAll_Event", &TTextureManagor::GetForceReloadAll_Event);
    b.readonly("NbAGPTransfert", &TTextureManagor::GetNbAGPTransfert);
    b.readonly("SizeAGPTransfert", &TTextureManagor::GetSizeAGPTransfert);
}
XAL_IMPLEMENT_CLASS(TDXSurfaceForTextureImDico)

TTextureManagor* TextureManagor() { return RenderCore().TextureManagor; }
TDXSurfaceForTextureImDico* TextureDico() { return RenderCore().TextureDico; }

namespace {
// Without flags the frame stays 0. A new video texture starts with LastUsedFrame -1, so its first
// use is still noticed in that case.
int32_t FrameNow() {
    TCFFlags* f = CFFlags();
    return f ? f->FFrameNumber : 0;
}
}  // namespace

// ---- device textures ----

TXalDirect3DTexture::TXalDirect3DTexture(TDirectDrawSurfaceFactory* factory, int32_t width, int32_t height,
                                         int32_t levels)
    : FFactory(factory), FWidth(width), FHeight(height), FLevels(levels) {
    CreationFrame = FrameNow();
    if (factory) FTexture = factory->CreateTexture(uint32_t(width), uint32_t(height), uint32_t(levels));
    FValid = FTexture != nullptr;
    // The size is summed even when the device refused the texture: the render target code asks a
    // failed texture for its size to know how much memory to free before trying again.
    for (int32_t i = 0; factory && i < levels; ++i) FSize += GetLevelSize(i);
}

void TXalDirect3DTexture::ReleaseResources() {
    if (FTexture) FTexture->Release();
    FTexture = nullptr;
    TSuperXalObject::ReleaseResources();
}

// Each side halves per level and stops at 1: level 7 of a 256 x 64 texture is 2 x 1. A negative
// size from the factory counts as 0, so it cannot lower the total.
int64_t TXalDirect3DTexture::GetLevelSize(int32_t level) const {
    if (!FFactory) return 0;
    return std::max<int64_t>(0, FFactory->GetSurfaceSize(uint32_t(std::max(1, FWidth >> level)),
                                                         uint32_t(std::max(1, FHeight >> level))));
}

void TXalDirect3DTexture::Invalidate() {
    FValid = false;
    if (FTexture) FTexture->Release();
    FTexture = nullptr;
}

// Gives null when the texture is invalid or the lock fails, and sets the pitch only on success. A
// single lock is remembered, so UnlockLevel must follow before another level is locked.
uint8_t* TXalDirect3DTexture::LockLevel(int32_t level, bool forWrite, int32_t& pitch) {
    if (!FValid || !FTexture) return nullptr;
    platform::TLockedRect locked;
    const platform::TDeviceResult r =
        FTexture->LockRect(uint32_t(level), locked, nullptr, forWrite ? 0 : platform::kLockReadOnly);
    if (r != platform::kDeviceOk || !locked.Bits) {
        SendDebugMessage("TXalDirect3DTexture._Lock : erreur " + std::to_string(r));
        // A failed lock drops the device texture for good; later locks return null at once instead
        // of asking the device again.
        Invalidate();
        return nullptr;
    }
    FLocked = true;
    FLockedLevel = level;
    pitch = locked.Pitch;
    return static_cast<uint8_t*>(locked.Bits);
}

void TXalDirect3DTexture::UnlockLevel() {
    if (FLocked && FTexture) FTexture->UnlockRect(uint32_t(FLockedLevel));
    FLocked = false;
    FLockedLevel = -1;
}

// Copies row by row because the device's pitch may be wider than a row of the buffer. The buffer
// must hold the level tightly packed, since the row size is its byte count divided by the rows.
void TXalDirect3DTexture::CopyLevelFrom(int32_t level, const TSystemDataBuffer& buffer, bool compressed) {
    int32_t pitch = 0;
    uint8_t* bits = LockLevel(level, true, pitch);
    if (!bits) return;
    const int32_t h = std::max(1, FHeight >> level);
    // Compressed formats store blocks of 4 x 4 pixels, so a row here is a row of blocks: a level
    // 64 high has 16 rows, and 2048 bytes then make 128 per row. A level 2 high still has one.
    const int32_t rows = compressed ? std::max(1, (h + 3) / 4) : h;
    std::vector<uint8_t> bytes(size_t(buffer.GetSizeInBytes()));
    buffer.CopyTo(bytes.data());
    const size_t rowBytes = rows > 0 ? bytes.size() / size_t(rows) : 0;
    const size_t step = pitch > 0 ? size_t(pitch) : rowBytes;
    // The smaller of the two row sizes is copied, so a pitch shorter than the data cannot make one
    // row run into the next.
    for (int32_t y = 0; y < rows; ++y) std::memcpy(bits + y * step, bytes.data() + y * rowBytes, std::min(rowBytes, step));
    UnlockLevel();
}

// Keeps both directions of the link in step. The new owner's pointer is simply overwritten, so a
// video texture it already has must be released first, as AllocateVideoTexture does.
void TXalDirect3DTextureVideo::SetOwner(TDXSurfaceForTextureIm* owner) {
    if (FOwner && FOwner->FVideo == this) FOwner->FVideo = nullptr;
    FOwner = owner;
    if (owner) owner->FVideo = this;
}

void TXalDirect3DTextureVideo::AfterConstruction() {
    TXalDirect3DTexture::AfterConstruction();
    // The size is remembered as counted, so that ReleaseResources takes exactly the same amount
    // off the total.
    FCountedSize = FSize;
    CountRessource(TRessourceCounter::VideoTextureObjectCounter, 1);
    CountRessource(TRessourceCounter::VideoTextureTotalSize, FCountedSize);
}

// Freeing a video texture is all an eviction takes: the owner's pointer, the budget and the
// resident list are put right here. The loops that empty FResident end only because the texture
// erases itself from it.
void TXalDirect3DTextureVideo::ReleaseResources() {
    CountRessource(TRessourceCounter::VideoTextureObjectCounter, -1);
    CountRessource(TRessourceCounter::VideoTextureTotalSize, -FCountedSize);
    FCountedSize = 0;
    if (FOwner && FOwner->FVideo == this) FOwner->FVideo = nullptr;
    FOwner = nullptr;
    // FManager is set only once AllocateVideoTexture has accepted the texture and charged the
    // budget, so a texture that failed to be created returns no bytes it never took.
    if (FManager) {
        if (FValid) FManager->FFreeBudget += FSize;
        auto& list = FManager->FResident;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        FManager = nullptr;
    }
    TXalDirect3DTexture::ReleaseResources();
}

// ---- the system copy's front ----

TFacadeMipMapSystemTexture::TFacadeMipMapSystemTexture(TDXSurfaceForTextureIm* owner, TMipMapSystemTexture* texture)
    : FOwner(owner), FTexture(texture), FLazy(texture == nullptr) {
    // A front made without a texture is lazy: its pixels are read from the owner's file when
    // needed and dropped after use. One made with a texture keeps it.
    Refresh();
}

void TFacadeMipMapSystemTexture::ReleaseResources() {
    XalFreeAndNil(FTexture);
    TSuperXalObject::ReleaseResources();
}

// Copies the description out of the texture so that it stays readable after the pixels are
// dropped. With no texture the last known values are left as they are.
void TFacadeMipMapSystemTexture::Refresh() {
    if (!FTexture) return;
    Width = FTexture->GetWidth();
    Height = FTexture->GetHeight();
    DocumentWidth = FTexture->GetDocumentWidth();
    DocumentHeight = FTexture->GetDocumentHeight();
    NbMipMap = FTexture->GetNbMipMap();
    SizeInBytes = FTexture->ComputeSizeInBytes();
    PixelFormat = FTexture->GetPixelFormat();
    Compressed = FTexture->IsCompressed();
}

// Does nothing when the pixels are already there. The owner supplies the loader, the file and
// whether quality may be reduced.
void TFacadeMipMapSystemTexture::Load() {
    if (FTexture || !FOwner) return;
    TXalFileLoaderB16* loader = FOwner->GetFileLoader();
    FTexture = loader->LoadTexture(FOwner->BitmapFile(), FOwner->QualityReductionAllowed());
    Refresh();
}

void TFacadeMipMapSystemTexture::ReleaseIfLazy() {
    if (FLazy) XalFreeAndNil(FTexture);
}

void TFacadeMipMapSystemTexture::MakeResident() {
    if (FResident) return;
    FResident = true;
    // Must be cleared, or the next ReleaseIfLazy, such as the one that ends FillTexture, would
    // drop the pixels again.
    FLazy = false;
    Load();
}

// Takes ownership of the new texture and frees the old one. The same pointer given twice is
// ignored, as freeing it would leave the front with a dead texture.
void TFacadeMipMapSystemTexture::Replace(TMipMapSystemTexture* texture) {
    if (texture == FTexture) return;
    XalFree(FTexture);
    FTexture = texture;
    FLazy = false;
    Refresh();
}

// A lazy front reports 0, which is not later than an upload made at frame 0 or after, so
// EnsureUploaded does not upload file textures again on its account.
int32_t TFacadeMipMapSystemTexture::GetModifStamp() const { return FLazy || !FTexture ? 0 : FTexture->GetModifStamp(); }

// ---- textures ----

TXalFileLoaderB16* TDXSurfaceForTextureIm::GetFileLoader() const { return TXalFileLoaderB16::Global(); }
TXalFileLoaderB16* TDXSurfaceForTextureImNoAlpha::GetFileLoader() const { return TXalFileLoaderB16NoAlpha::Global(); }
TXalFileLoaderB16* TDXSurfaceForTextureImFor2D::GetFileLoader() const { return TXalFileLoaderB16For2D::Global(); }
TXalFileLoaderB16* TDXSurfaceForTextureImForMouseCursor::GetFileLoader() const {
    return TXalFileLoaderB16ForMouseCursor::Global();
}
TXalFileLoaderB16* TDXSurfaceForTextureIM_Bump::GetFileLoader() const { return TXalFileLoader_BumpB16::Global(); }

// Does not load anything: it answers null until the front exists, because the factory depends on
// the pixel format. Callers load first.
TDirectDrawSurfaceFactory* TDXSurfaceForTextureIm::GetSurfaceFactory(bool videoMemory) const {
    TFacadeMipMapSystemTexture* f = FFront;
    return f ? GetFactoryForFormat(videoMemory, f->PixelFormat) : nullptr;
}

TDisplayCritereDXSurfaceForTextureIM* TDXSurfaceForTextureIm::GetCritere() {
    if (!FCritere) FCritere = TDisplayCritereDXSurfaceForTextureIM::CreateForTexture(this);
    return FCritere;
}

void TDXSurfaceForTextureIm::ReleaseResources() {
    XalFreeAndNil(FCritere);
    ReleaseVideoTexture();
    XalFreeAndNil(FFront);
    TDirectXGraphicDependantObject::ReleaseResources();
}

void TDXSurfaceForTextureIm::ReleaseDeviceObjects() {
    ReleaseVideoTexture();
    TDirectXGraphicDependantObject::ReleaseDeviceObjects();
}

// The pointer is cleared before the free, so the video texture finds its owner no longer pointing
// at it. The system front stays, and the next SetTexture can build the video copy again.
void TDXSurfaceForTextureIm::ReleaseVideoTexture() {
    TXalDirect3DTextureVideo* v = FVideo;
    FVideo = nullptr;
    XalFree(v);
}

// The front takes ownership of the texture. The video copy is not touched, so a caller that
// changes the size or format has to release it, as SetTargaImage does.
void TDXSurfaceForTextureIm::SetFront(TMipMapSystemTexture* texture) {
    if (FFront) {
        FFront->Replace(texture);
    } else {
        FFront = XalNew<TFacadeMipMapSystemTexture>(this, texture);
    }
}

// Only notes what to load; the file is read at the first request for the front. The extension is
// forced, so a name ending in .dds is kept ending in .TGA, which is also the form the dictionary's
// key is made from.
void TDXSurfaceForTextureIm::CreateFromFile(const std::string& file, int32_t stage, bool reductionAllowed,
                                            int32_t levels) {
    FBitmapFile = RemoveFileExt(file) + ".TGA";
    FStage = stage;
    FReductionAllowed = reductionAllowed;
    FLevelsAsked = levels;
    FLoadedFromFile = true;
}

void TDXSurfaceForTextureIm::CreateBlank(const std::string& name, int32_t width, int32_t height, int32_t levels,
                                         int32_t stage) {
    FBitmapFile = name;
    FStage = stage;
    FLevelsAsked = levels;
    // The pixels exist only in memory, so the front is given its texture at once and is not lazy:
    // dropping it would lose the picture.
    SetFront(XalNew<TMipMapDXSurfaceContainer>(width, height, levels, uint32_t(platform::kFmtA8R8G8B8)));
}

void TDXSurfaceForTextureIm::CreateFromTarga(const std::string& name, int32_t stage, const TTarga& targa) {
    FBitmapFile = name;
    FStage = stage;
    SetFront(GetFileLoader()->TextureFromTarga(targa));
}

void TDXSurfaceForTextureIm::SetTargaImage(const TTarga& targa) {
    SetFront(GetFileLoader()->TextureFromTarga(targa));
    // The new image may differ in size, levels or format, so the video texture is dropped and made
    // anew at the next SetTexture.
    ReleaseVideoTexture();
}

// Render targets have no system copy and leave the front null, which callers must expect. For the
// others the file is read once to fill in the description, then the pixels are let go; FillTexture
// reads them again for the upload.
void TDXSurfaceForTextureIm::EnsureLoaded() {
    if (FFront || IsRenderTarget()) return;
    if (TNewMultiDat* files = TNewMultiDat::Global(); files && files->FileExists(FBitmapFile))
        FFileDate = files->FileAge(FBitmapFile);
    FFront = XalNew<TFacadeMipMapSystemTexture>(this, nullptr);
    FFront->Load();
    FFront->ReleaseIfLazy();
}

TFacadeMipMapSystemTexture* TDXSurfaceForTextureIm::GetSystemTexture() {
    EnsureLoaded();
    return FFront;
}

// Compares the file's date with the one noted at loading. Textures not yet loaded, nameless ones,
// missing files and data pack mode all answer false without touching anything.
bool TDXSurfaceForTextureIm::ReloadIfFileChanged() {
    TNewMultiDat* files = TNewMultiDat::Global();
    if (!FFront || FBitmapFile.empty() || !files || files->IsDataPackMode()) return false;
    if (!files->FileExists(FBitmapFile) || files->FileAge(FBitmapFile) == FFileDate) return false;
    // The front has to go first, since EnsureLoaded returns at once while one exists and would
    // keep the old description and date.
    XalFreeAndNil(FFront);
    EnsureLoaded();
    if (IsRebuildable()) ReleaseVideoTexture();
    return true;
}

// Asking for a size is enough to have the file read the first time. With no front, as for a render
// target, these four give 0.
int32_t TDXSurfaceForTextureIm::GetWidth() { return GetSystemTexture() ? FFront->Width : 0; }
int32_t TDXSurfaceForTextureIm::GetHeight() { return GetSystemTexture() ? FFront->Height : 0; }
int32_t TDXSurfaceForTextureIm::GetNbMipMap() { return GetSystemTexture() ? FFront->NbMipMap : 0; }
int32_t TDXSurfaceForTextureIm::GetSizeInBytes() { return GetSystemTexture() ? int32_t(FFront->SizeInBytes) : 0; }

// Leaves out the largest levels: 256 x 256 with 9 levels and a skip of 1 gives 128 x 128 with 8.
// Returns null when the device refuses; otherwise the caller owns the result.
TXalDirect3DTexture* TDXSurfaceForTextureIm::CreateSystemTexture(int32_t skip) {
    EnsureLoaded();
    auto* t = XalNew<TXalDirect3DTexture>(GetSurfaceFactory(false), std::max(1, FFront->Width >> skip),
                                          std::max(1, FFront->Height >> skip), std::max(1, FFront->NbMipMap - skip));
    if (!t->Valid()) XalFreeAndNil(t);
    return t;
}

// Unlike CreateSystemTexture it returns the object even when the device refused it, so the caller
// must test Valid() and free it.
TXalDirect3DTextureVideo* TDXSurfaceForTextureIm::CreateVideoTexture(int32_t skip) {
    EnsureLoaded();
    return XalNew<TXalDirect3DTextureVideo>(GetSurfaceFactory(true), std::max(1, FFront->Width >> skip),
                                            std::max(1, FFront->Height >> skip), std::max(1, FFront->NbMipMap - skip));
}

// Level skip of the source goes to level 0 of the target, the next one to level 1, until either
// side runs out. The target must have been made with the same skip or the sizes will not match. If
// the pixels cannot be had, nothing is copied.
void TDXSurfaceForTextureIm::FillTexture(TXalDirect3DTexture& target, int32_t skip) {
    EnsureLoaded();
    FFront->LoadIfLazy();
    TMipMapSystemTexture* t = FFront->Texture();
    for (int32_t i = skip; t && i < t->GetNbMipMap() && i - skip < target.Levels(); ++i)
        if (TSystemDataBuffer* level = t->GetLevel(i)) target.CopyLevelFrom(i - skip, *level, t->IsCompressed());
    FFront->ReleaseIfLazy();
}

TXalDirect3DTexture* TDXSurfaceForTextureIm::CreateFilledSystemTexture(int32_t skip) {
    TXalDirect3DTexture* t = CreateSystemTexture(skip);
    if (t) FillTexture(*t, skip);
    return t;
}

// ---- render targets ----

void TDXSurfaceForTextureIM_RenderTarget::ReleaseResources() {
    ReleaseSurface();
    TDXSurfaceForTextureIm::ReleaseResources();
}

// The surface is a level of the target texture, so its reference is given back before the texture
// is freed.
void TDXSurfaceForTextureIM_RenderTarget::ReleaseSurface() {
    if (FSurface) FSurface->Release();
    FSurface = nullptr;
    XalFreeAndNil(FTarget);
}

void TDXSurfaceForTextureIM_RenderTarget::ReleaseDeviceObjects() {
    ReleaseSurface();
    TDXSurfaceForTextureIm::ReleaseDeviceObjects();
}

void TDXSurfaceForTextureIM_RenderTarget::RestoreDeviceObjects() {
    // Created again from the size first requested, so the limits are worked out anew for the
    // current screen. What had been drawn in the target is not brought back.
    CreateSurface();
    TDXSurfaceForTextureIm::RestoreDeviceObjects();
}

void TDXSurfaceForTextureIM_RenderTarget::Create(const std::string& name, int32_t width, int32_t height, int32_t stage,
                                                 int32_t bits, bool fitToDevice) {
    // A nameless target gets a fresh number, so that two of them do not replace each other under
    // one key in the dictionary.
    FBitmapFile = name.empty() ? "AutoName_" + std::to_string(++RenderCore().RenderTargetAutoName) : name;
    FStage = stage;
    F16Bit = bits == 16;
    FFit = fitToDevice;
    FRequestedWidth = width;
    FRequestedHeight = height;
    CreateSurface();
    if (TDXSurfaceForTextureImDico* dico = TextureDico()) dico->Add(this);
}

void TDXSurfaceForTextureIM_RenderTarget::SetSize(int32_t width, int32_t height) {
    // Compared with the size requested, not the one created: a target reduced to fit would
    // otherwise be rebuilt at every call with the same arguments.
    if (width == FRequestedWidth && height == FRequestedHeight) return;
    ReleaseSurface();
    FRequestedWidth = width;
    FRequestedHeight = height;
    CreateSurface();
}

bool TDXSurfaceForTextureIM_RenderTarget::CreateSurface() {
    ReleaseSurface();
    int32_t w = FRequestedWidth, h = FRequestedHeight;
    if (FFit) {
        // Each side is halved on its own until it fits, which keeps powers of two but may change
        // the proportions: 1024 x 1024 on a 1280 x 720 screen becomes 1024 x 512. A screen size or
        // device limit of 0 or less is taken as unknown and ignored.
        int32_t limitW = w, limitH = h;
        if (TXalDirectX8Init* init = XalDirectX8Init())
            if (TXalDirectX8ApplicationInstance* app = init->XalDirectX8ApplicationInstance()) {
                if (app->ScreenWidth > 0) limitW = app->ScreenWidth;
                if (app->ScreenHeight > 0) limitH = app->ScreenHeight;
            }
        if (TOptionGraphic_General* g = CurrentGraphicConfig(); g && g->OptionGraphic_Compatibility)
            if (TCompatibilityCaps* caps = g->OptionGraphic_Compatibility->GetCompatibilityCaps()) {
                if (caps->GetInfoMaxTextureWidth() > 0) limitW = std::min(limitW, caps->GetInfoMaxTextureWidth());
                if (caps->GetInfoMaxTextureHeight() > 0) limitH = std::min(limitH, caps->GetInfoMaxTextureHeight());
            }
        while (w > limitW && w > 1) w /= 2;
        while (h > limitH && h > 1) h /= 2;
        if (w != FRequestedWidth)
            SendDebugMessage("Compatibility - Width " + FBitmapFile + " Width reduced : " + std::to_string(FRequestedWidth) +
                             " -> " + std::to_string(w));
        if (h != FRequestedHeight)
            SendDebugMessage("Compatibility - Height " + FBitmapFile + " Height reduced : " +
                             std::to_string(FRequestedHeight) + " -> " + std::to_string(h));
    }
    const TSurfaceFactoryTable* table = SurfaceFactories();
    // A stage outside the table leaves the factory null; the loop below is then skipped and the
    // method reports failure.
    TDirectDrawSurfaceFactory* factory = nullptr;
    if (table && FStage >= 0 && FStage < TSurfaceFactoryTable::kStages)
        factory = F16Bit ? table->RenderTarget16bit[size_t(FStage)] : table->RenderTarget[size_t(FStage)];
    // Bounded: once nothing is left to free, more attempts change nothing.
    for (int attempt = 0; attempt < kCreationAttempts && factory; ++attempt) {
        auto* t = XalNew<TXalDirect3DTexture>(factory, w, h, 1);
        if (t->Valid()) {
            FTarget = t;
            break;
        }
        const int64_t size = t->GetTotalSize();
        XalFree(t);
        TTextureManagor* m = TextureManagor();
        // True means no evictable texture is left. The first attempt goes on regardless, because
        // this very call may have freed the last one and made room.
        if (!m || m->FreeVideoMemory(size)) {
            if (attempt > 0) break;
        }
    }
    if (!FTarget) {
        SendDebugMessage("Render target " + FBitmapFile + " inutilisable : pas de texture " + std::to_string(w) + "x" +
                         std::to_string(h));
        return false;
    }
    FCreatedWidth = w;
    FCreatedHeight = h;
    const uint32_t format = factory->GetFormat();
    TD3DPixelFormatInfo* info = D3DPixelFormatDico() ? D3DPixelFormatDico()->GetByCode(format) : nullptr;
    // The device may not offer the depth asked for; the difference is only logged and the target
    // is used as it is.
    if (info && (info->BitCount == 16) != F16Bit)
        SendDebugMessage("Compatibility - " + FBitmapFile + " Format : " + (F16Bit ? "16bit" : "32bit") + " -> " +
                         info->DirectXName);
    // The surface comes with a reference of its own, which ReleaseSurface gives back.
    if (FTarget->DeviceTexture()->GetSurfaceLevel(0, FSurface) != platform::kDeviceOk) FSurface = nullptr;
    return true;
}

// ---- the manager ----

TTextureManagor::TTextureManagor() {
    RenderCore().TextureManagor = this;
    ReadBudget();
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject("M3D/SYSTEM/TextureManagor", this);
    ForceReloadAll_Event =
        XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&TTextureManagor::OnForceReloadAll>(this));
    // Lets the device wrapper bind a texture without knowing this class. The hook looks the
    // manager up at each call instead of holding a pointer, and answers true only when SetTexture
    // succeeded.
    if (TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor())
        w->Hooks.BindTexture = [](int stage, TSuperXalObject* texture) {
            auto* t = dynamic_cast<TDXSurfaceForTextureIm*>(texture);
            TTextureManagor* m = TextureManagor();
            return t && m && m->SetTexture(stage, t) == 0;
        };
}

// Only raises the flag; the textures are released at the start of the next SetTexture.
void TTextureManagor::OnForceReloadAll(TSuperXalObject*, int32_t) { ForceReloadAll = true; }

void TTextureManagor::ReleaseResources() {
    XalFreeAndNil(ForceReloadAll_Event);
    ReleaseAllResident();
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->ForgetObject(this);
    // The global pointer and the hook are cleared only if they still belong to this manager, so a
    // newer one is not cut off.
    if (RenderCore().TextureManagor == this) {
        RenderCore().TextureManagor = nullptr;
        if (TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor()) w->Hooks.BindTexture = nullptr;
    }
    TDirectXGraphicDependantObject::ReleaseResources();
}

// Video textures still resident are taken off the new budget, because freeing them later adds
// their bytes back. The free part can go below zero when the budget shrinks.
void TTextureManagor::ReadBudget() {
    TXalDirectX8Init* init = XalDirectX8Init();
    TXalDirectX8ApplicationInstance* app = init ? init->XalDirectX8ApplicationInstance() : nullptr;
    FBudget = app ? app->TextureMemoryToUse : 0;
    FFreeBudget = FBudget;
    for (TXalDirect3DTextureVideo* v : FResident)
        if (v->Valid()) FFreeBudget -= v->GetTotalSize();
}

void TTextureManagor::ReleaseDeviceObjects() {
    ReleaseAllResident();
    TDirectXGraphicDependantObject::ReleaseDeviceObjects();
}

void TTextureManagor::RestoreDeviceObjects() {
    FTotalTransferred = 0;
    ReadBudget();
    TDirectXGraphicDependantObject::RestoreDeviceObjects();
}

// Ends because a freed texture removes itself from the list. The owners remain and are uploaded
// again when next set.
void TTextureManagor::ReleaseAllResident() {
    while (!FResident.empty()) XalFree(FResident.front());
}

int32_t TTextureManagor::CurrentFrame() const { return FrameNow(); }

// Returns 0 on success and a device error otherwise. File and memory textures pass through
// EnsureUploaded first, so binding one may evict others or even show a dialog.
int32_t TTextureManagor::SetTexture(int32_t stage, TDXSurfaceForTextureIm* texture) {
    if (ForceReloadAll) {
        ReleaseAllResident();
        ForceReloadAll = false;
    }
    if (Debug_DoNotSetTexture) return 0;
    if (!texture) return platform::kErrInvalidCall;
    // Render targets have no system copy to upload and stay outside the budget and the resident
    // list, so they are bound directly.
    if (auto* rt = dynamic_cast<TDXSurfaceForTextureIM_RenderTarget*>(texture)) {
        ++FCalls;
        if (!rt->Usable()) return platform::kErrInvalidCall;
        TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor();
        return w ? w->RealDX_SetTexture(stage, rt->Target()->DeviceTexture()) : 0;
    }
    if (texture->IsRebuildable() && EnsureUploaded(texture)) return platform::kErrInvalidCall;
    if (FLogArmed && !Debug_DoNotLog) FLogSet.push_back(texture->BitmapFile());
    ++FCalls;
    TXalDirect3DTextureVideo* v = texture->VideoTexture();
    if (!v) return platform::kErrInvalidCall;
    // Bytes count once per frame however often the texture is set.
    if (v->LastUsedFrame < CurrentFrame()) {
        if (!Debug_DoNotLog) FLogUsed.push_back(texture->BitmapFile());
        FBytesUsed += v->GetTotalSize();
        v->LastUsedFrame = CurrentFrame();
    }
    if (TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor()) return w->RealDX_SetTexture(stage, v->DeviceTexture());
    return 0;
}

// Returns true only when the upload failed and the user chose to go on without the texture. It
// still has no video copy then, so the next SetTexture tries, and may ask, again.
bool TTextureManagor::EnsureUploaded(TDXSurfaceForTextureIm* texture) {
    if (TXalDirect3DTextureVideo* v = texture->VideoTexture()) {
        // The system copy changed since the upload: up again into the same texture.
        if (v->UploadFrame < texture->GetSystemTexture()->GetModifStamp()) UploadTexture(texture);
        return false;
    }
    // A texture with several levels goes up without its largest, which takes about a quarter of
    // the memory: 256 x 256 starts as 128 x 128. UpgradeOneTexture brings the full size later. A
    // single level cannot be left out.
    texture->SkippedLevels = texture->GetNbMipMap() < 2 ? 0 : 1;
    ++FUploads;
    FUploadedBytes += texture->GetSizeInBytes();
    FTotalTransferred += texture->GetSizeInBytes();
    if (AllocateAndUpload(texture)) return false;
    const std::string text = "Texture : [" + texture->BitmapFile() + "] \n" +
                             "Une erreur s'est produit pendant le transfert vers la mémoire vidéo. ";
    const platform::TDialogAnswer a = platform::ShowDialog(platform::TDialogIcon::Error,
                                                           platform::TDialogButtons::AbortIgnore, platform::kProgramTitle, text);
    if (a == platform::TDialogAnswer::Ignore) return true;
    // Nothing can be drawn without video memory: the program ends as a failure.
    throw EQuitGame(text, 0, true);
}

bool TTextureManagor::AllocateVideoTexture(TDXSurfaceForTextureIm* texture) {
    // No factory for its format: evicting the others would not help.
    if (!texture->GetSystemTexture() || !texture->GetSurfaceFactory(true)) return false;
    // This is the size of the whole chain even when a level is skipped, so the room made is on the
    // generous side. Only the real size of the created texture is charged to the budget below.
    const int64_t size = texture->GetSizeInBytes();
    // Make room while there is something to evict; a texture larger than the whole budget
    // is still tried once the list is empty.
    while (size > FFreeBudget && !FResident.empty()) FreeVideoMemory(size - std::max<int64_t>(0, FFreeBudget));
    for (int attempt = 0; attempt < kAllocationAttempts; ++attempt) {
        TXalDirect3DTextureVideo* v = texture->CreateVideoTexture(texture->SkippedLevels);
        if (v->Valid()) {
            // Marks it as not yet used, so that SetTexture counts its bytes even in the frame that
            // created it.
            v->LastUsedFrame = -1;
            v->FManager = this;
            FFreeBudget -= v->GetTotalSize();
            FResident.insert(FResident.begin(), v);
            // The old copy must be released before SetOwner, which overwrites the owner's pointer
            // and would leave the old texture resident without an owner.
            texture->ReleaseVideoTexture();
            v->SetOwner(texture);
            return true;
        }
        XalFree(v);
        if (FreeVideoMemory(size) && attempt > 0) break;  // nothing left to free: more tries change nothing
    }
    return false;
}

void TTextureManagor::UploadTexture(TDXSurfaceForTextureIm* texture) {
    TXalDirect3DTextureVideo* v = texture->VideoTexture();
    if (!v) return;
    // Made with the same number of skipped levels as the video texture, so both have the same size
    // and level count and the device can copy one into the other. Without it, or without a device
    // wrapper, the levels are written straight into the video texture.
    TXalDirect3DTexture* sys = texture->CreateFilledSystemTexture(texture->SkippedLevels);
    if (sys) {
        if (TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor())
            w->UpdateTexture(v->DeviceTexture(), sys->DeviceTexture());
        else
            texture->FillTexture(*v, texture->SkippedLevels);
    } else {
        texture->FillTexture(*v, texture->SkippedLevels);
    }
    v->UploadFrame = CurrentFrame();
    XalFree(sys);
}

bool TTextureManagor::AllocateAndUpload(TDXSurfaceForTextureIm* texture) {
    if (!AllocateVideoTexture(texture)) return false;
    UploadTexture(texture);
    return true;
}

// The comparison is strict, so among textures last used in the same frame the first in the list
// wins, which is the one most recently added. Null when nothing is resident.
TXalDirect3DTextureVideo* TTextureManagor::LeastRecentlyUsed() const {
    TXalDirect3DTextureVideo* best = nullptr;
    for (TXalDirect3DTextureVideo* v : FResident)
        if (!best || v->LastUsedFrame < best->LastUsedFrame) best = v;
    return best;
}

// The result tells whether the list is now empty, not whether enough was freed. Whole textures go,
// oldest use first: asking for 3 MB with textures of 2 MB frees two. Even textures used in the
// current frame can be evicted.
bool TTextureManagor::FreeVideoMemory(int64_t bytes) {
    int64_t freed = 0;
    while (freed < bytes && !FResident.empty()) {
        TXalDirect3DTextureVideo* v = LeastRecentlyUsed();
        freed += v->GetTotalSize();
        XalFree(v);
    }
    return FResident.empty();
}

// Frees at most one texture per call, and only if it has gone unused for more than kStaleFrames
// frames.
void TTextureManagor::EvictIfStale() {
    TXalDirect3DTextureVideo* v = LeastRecentlyUsed();
    if (v && v->LastUsedFrame < CurrentFrame() - kStaleFrames) XalFree(v);
}

// Picks the reduced texture used most recently, and among equals the one created first, and
// uploads it again in full size.
void TTextureManagor::UpgradeOneTexture() {
    TXalDirect3DTextureVideo* best = nullptr;
    for (TXalDirect3DTextureVideo* v : FResident) {
        if (!v->Owner() || v->Owner()->SkippedLevels <= 0) continue;
        if (!best || v->LastUsedFrame > best->LastUsedFrame ||
            (v->LastUsedFrame == best->LastUsedFrame && v->CreationFrame < best->CreationFrame))
            best = v;
    }
    if (!best) return;
    TDXSurfaceForTextureIm* owner = best->Owner();
    // Read now because the release below destroys the video texture. Put back afterwards, it keeps
    // the new copy from looking unused and from being counted twice in one frame. If the
    // allocation fails, the next SetTexture starts again from the reduced size.
    const int32_t lastUsed = best->LastUsedFrame;
    owner->SkippedLevels = 0;
    owner->ReleaseVideoTexture();
    if (AllocateAndUpload(owner)) owner->VideoTexture()->LastUsedFrame = lastUsed;
}

void TTextureManagor::BeginFrame() {
    // The log covers one whole frame: the first BeginFrame after the request arms it, the next one
    // saves it and clears the request. Saving has to come before FLogUsed is cleared below.
    if (LogTextureInVideo && !FLogArmed) {
        FLogArmed = true;
        FLogSet.clear();
    } else if (LogTextureInVideo) {
        SaveTextureLog();
        FLogArmed = false;
        LogTextureInVideo = false;
    }
    FLogUsed.clear();
    // Under a fifth of the budget free, for instance 15 of 100, one stale texture goes per frame,
    // so that room is made before an upload has to force it.
    if (FBudget > 0 && double(FFreeBudget) / double(FBudget) < 0.2) EvictIfStale();
    // The running counters are copied for display and then zeroed, so the published figures
    // describe the frame just finished.
    NbSetTexture = FCalls;
    FLastBytesUsed = FBytesUsed;
    NbAGPTransfert = FUploads;
    // Millions of bytes, rounded to the nearest: 2600000 gives 3.
    SizeAGPTransfert = int32_t(std::llround(double(FUploadedBytes) / 1000000.0));
    FCalls = FUploads = 0;
    FUploadedBytes = FBytesUsed = 0;
    TextureUsedEnMB = float(double(FLastBytesUsed) / 1000.0);
}

// Writes each list as the text of a QDL string list object. LogTexture holds a line for every set,
// repeats included; LogTextureUsed names a texture once per frame.
void TTextureManagor::SaveTextureLog() const {
    const TCFFlags* flags = CFFlags();
    if (flags && flags->FNoWritingOnDisk) return;
    auto save = [](const char* name, const std::vector<std::string>& files) {
        std::string qdl = std::string("object ") + name + " : TNewStringList\n  ContentList = STRINGLIST[";
        for (size_t i = 0; i < files.size(); ++i) qdl += (i ? ",\n    " : "\n    ") + StringListItemToQDLText(files[i]);
        qdl += "]\nend\n";
        const std::string folder = platform::UserDataFolder();
        platform::CreateFolders(folder);
        platform::WriteWholeFile(folder + name + ".txt", qdl);
    };
    save("LogTexture", FLogSet);
    save("LogTextureUsed", FLogUsed);
}

void TTextureManagor::EndFrame() {
    // Full sizes are restored one at a time and only in frames without a new upload, so the two
    // costs do not add up. Upgrades are not counted in FUploads.
    if (FUploads == 0) UpgradeOneTexture();
}

// An upload in the current frame shows as 1. Otherwise it is the share of the budget used last
// frame, scaled by 0.8: half the budget gives 0.4. With no budget it is 0.
double TTextureManagor::GetCursorValue() const {
    if (FUploads > 0) return 1.0;
    return FBudget > 0 ? double(FLastBytesUsed) * 0.8 / double(FBudget) : 0.0;
}

// ---- the dictionary ----

TDXSurfaceForTextureImDico::TDXSurfaceForTextureImDico() { RenderCore().TextureDico = this; }

void TDXSurfaceForTextureImDico::ReleaseResources() {
    std::vector<TDXSurfaceForTextureIm*> all;
    // The lists are emptied before the references are given back, so nothing reached during a
    // release can find a texture that is going away.
    all.swap(FOrder);
    FByName.clear();
    for (TDXSurfaceForTextureIm* t : all) t->ReleaseRef();
    if (RenderCore().TextureDico == this) RenderCore().TextureDico = nullptr;
    TSuperXalObject::ReleaseResources();
}

// Makes spellings of one path equal: /data/sol.tga and Data\Sol.tga both become DATA\SOL.TGA. Only
// the letters a to z are raised; accented characters stay as they are.
std::string TDXSurfaceForTextureImDico::Key(const std::string& file) {
    std::string k = file;
    for (char& c : k) {
        if (c == '/') c = '\\';
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    while (!k.empty() && k.front() == '\\') k.erase(0, 1);
    return k;
}

// Adds no reference; a caller that keeps the texture has to take its own, or the clean-up of
// unused textures may free it.
TDXSurfaceForTextureIm* TDXSurfaceForTextureImDico::Find(const std::string& file) const {
    auto it = FByName.find(Key(file));
    return it == FByName.end() ? nullptr : it->second;
}

void TDXSurfaceForTextureImDico::Add(TDXSurfaceForTextureIm* texture) {
    // Taken before anything is released: when the same texture is added again, the old entry is
    // the texture itself, and giving up its reference first could destroy it.
    texture->AddRef();
    const std::string key = Key(texture->BitmapFile());
    TCompTextureGrouperHandler* h = TextureGrouperHandler();
    if (!FByName.emplace(key, texture).second) {
        TDXSurfaceForTextureIm* old = FByName[key];
        FOrder.erase(std::remove(FOrder.begin(), FOrder.end(), old), FOrder.end());
        // The group's holder of the texture replaced goes with it: a render target made again
        // under its name at each map (the shadows') was otherwise held until the end.
        if (h) h->Remove(old);
        old->ReleaseRef();
        FByName[key] = texture;
    }
    FOrder.push_back(texture);
    if (h) h->RegisterTexture(texture);
}

template <class T>
TDXSurfaceForTextureIm* TDXSurfaceForTextureImDico::FindOrLoad(const std::string& file, int32_t stage, bool reduction,
                                                               bool grouped) {
    // An exact match under the file's own name comes first, even for a grouped look-up, so a
    // texture already loaded by itself is not exchanged for its group bitmap.
    std::string name = file;
    while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.erase(0, 1);
    // The key is the file as the texture keeps it (".TGA").
    if (TDXSurfaceForTextureIm* t = Find(RemoveFileExt(name) + ".TGA")) return t;
    // A holder of the other kind stands for a whole texture and leads to no group. A small texture
    // with a container is answered by the container's bitmap, looked up with grouping off so that
    // the search goes only one step further.
    if (grouped)
        if (TCompTextureGrouperHandler* h = TextureGrouperHandler())
            if (TTSEncaps* holder = h->FindTextureSmall(name); holder && !dynamic_cast<TTSEncapsWithPath*>(holder))
                if (TTextureSmall* small = holder->GetTextureSmall(); small && small->Container)
                    return FindOrLoad<T>(small->Container->BitmapFile, stage, reduction, false);
    auto* t = XalNew<T>();
    t->CreateFromFile(name, stage, reduction, 5);
    Add(t);
    return t;
}

// The arguments are the stage, whether quality may be reduced and whether groups are searched.
// None of them, nor the class, is part of the key, so the first getter that loads a file settles
// them for all later ones.
TDXSurfaceForTextureIm* TDXSurfaceForTextureImDico::GetTexture(const std::string& file) {
    return FindOrLoad<TDXSurfaceForTextureIm>(file, 0, true, false);
}
TDXSurfaceForTextureIm* TDXSurfaceForTextureImDico::GetTextureStage1(const std::string& file) {
    return FindOrLoad<TDXSurfaceForTextureIm>(file, 1, true, false);
}
TDXSurfaceForTextureIm* TDXSurfaceForTextureImDico::GetMouseCursorTexture(const std::string& file) {
    return FindOrLoad<TDXSurfaceForTextureImForMouseCursor>(file, 0, false, false);
}
TDXSurfaceForTextureIm* TDXSurfaceForTextureImDico::GetGroupedTexture(const std::string& file) {
    return FindOrLoad<TDXSurfaceForTextureIm>(file, 0, true, true);
}
TDXSurfaceForTextureIm* TDXSurfaceForTextureImDico::GetGroupedTextureNoReduce(const std::string& file) {
    return FindOrLoad<TDXSurfaceForTextureIm>(file, 0, false, true);
}
TDXSurfaceForTextureIm* TDXSurfaceForTextureImDico::GetGroupedTextureFor2D(const std::string& file) {
    return FindOrLoad<TDXSurfaceForTextureImFor2D>(file, 0, false, true);
}

// Makes a new texture without looking for an existing one; if the name is taken, Add puts this one
// in its place and gives up the old one's reference.
TDXSurfaceForTextureIm* TDXSurfaceForTextureImDico::CreateBlankFor2D(int32_t width, int32_t height, int32_t levels,
                                                                     const std::string& name) {
    auto* t = XalNew<TDXSurfaceForTextureImFor2D>();
    t->CreateBlank(name, width, height, levels, 0);
    Add(t);
    return t;
}

// The texture objects stay the same and only their contents are renewed, so pointers held
// elsewhere remain good. Textures whose file has not been read yet are passed over.
int TDXSurfaceForTextureImDico::ReloadChangedTextures() {
    int reloaded = 0;
    ForEachTexture([&](TDXSurfaceForTextureIm* t) {
        if (t->ReloadIfFileChanged()) ++reloaded;
    });
    return reloaded;
}

void TDXSurfaceForTextureImDico::XalFreeAllTextureWithRefCountZero() {
    SendDebugMessage("XalFreeAllTextureWithRefCountZero ----------------");
    TCompTextureGrouperHandler* h = TextureGrouperHandler();
    std::vector<TDXSurfaceForTextureIm*> keep, drop;
    // A texture held by nobody else has no more references than the dictionary and the group
    // holders account for: with one holder that makes 2, so a count of 2 is dropped and 3 is kept.
    // Render targets are kept whatever their count.
    for (TDXSurfaceForTextureIm* t : FOrder) {
        // The dictionary's reference, and the group holder's when it has one.
        const int ours = 1 + (h ? h->CountTextureHolders(t) : 0);
        (t->GetRefCount() <= ours && !t->IsRenderTarget() ? drop : keep).push_back(t);
    }
    FOrder = keep;
    for (TDXSurfaceForTextureIm* t : drop) {
        // The holders let go first, and the key is read from the texture before the dictionary's
        // own reference, which may be the last, is released.
        if (h) h->Remove(t);
        FByName.erase(Key(t->BitmapFile()));
        t->ReleaseRef();
    }
}
