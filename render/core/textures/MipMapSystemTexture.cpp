/*
 * Keeps textures in system memory as a list of levels, largest first, and converts them between
 * uncompressed surfaces and DXT blocks. A chain is built from a document size, a Targa picture, a
 * device surface or another texture, or filled through its properties; LevelsConsistent then
 * compares the levels with the stored sizes and format. The base class owns the list and declares
 * its bytes to the resource counters; UpdateSizeInBytes must follow a change of levels for that
 * total to be right.
 */
#include "render/core/RenderCoreContext.h"
#include "render/core/textures/MipMapSystemTexture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "app/graphics/D3DPixelFormatDico.h"
#include "app/graphics/D3DPixelFormatInfo.h"
#include "foundation/containers/NewList.h"
#include "foundation/math/D3DVector.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "platform/device/Device.h"
#include "render/core/images/DXTCompression.h"
#include "render/core/images/SuperDXSurface.h"
#include "render/core/images/Targa.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMipMapSystemTexture)
void TMipMapSystemTexture::BindProperties(TPropertyBinder<TMipMapSystemTexture>& b) {
    // The setters store a plain number and touch no level, so sizes read from a stored object may
    // disagree with its level list until LevelsConsistent has compared them.
    b.prop("Published_Width", &TMipMapSystemTexture::GetWidth, &TMipMapSystemTexture::SetWidth);
    b.prop("Published_Height", &TMipMapSystemTexture::GetHeight, &TMipMapSystemTexture::SetHeight);
    b.prop("Published_DocumentWidth", &TMipMapSystemTexture::GetDocumentWidth, &TMipMapSystemTexture::SetDocumentWidth);
    b.prop("Published_DocumentHeight", &TMipMapSystemTexture::GetDocumentHeight,
           &TMipMapSystemTexture::SetDocumentHeight);
    b.prop("Published_PixelFormat", &TMipMapSystemTexture::GetPixelFormat, &TMipMapSystemTexture::SetPixelFormat);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMipMapDXSurfaceContainer)
void TMipMapDXSurfaceContainer::BindProperties(TPropertyBinder<TMipMapDXSurfaceContainer>& b) {
    b.prop("DXSurfaceList", &TMipMapDXSurfaceContainer::GetLevelsProp, &TMipMapDXSurfaceContainer::SetLevelsProp).owned();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMipMappedDXTCTexture)
void TMipMappedDXTCTexture::BindProperties(TPropertyBinder<TMipMappedDXTCTexture>& b) {
    b.prop("Published_MipMapListBigToSmall", &TMipMappedDXTCTexture::GetLevelsProp,
           &TMipMappedDXTCTexture::SetLevelsProp).owned();
}

namespace {

int32_t LevelWidthOf(TSuperXalObject* o) {
    if (auto* s = dynamic_cast<TSuperDXSurface*>(o)) return s->GetWidth();
    if (auto* d = dynamic_cast<TDXTCTextureMipMapLevel*>(o)) return d->GetWidth();
    return 0;
}
int32_t LevelHeightOf(TSuperXalObject* o) {
    if (auto* s = dynamic_cast<TSuperDXSurface*>(o)) return s->GetHeight();
    if (auto* d = dynamic_cast<TDXTCTextureMipMapLevel*>(o)) return d->GetHeight();
    return 0;
}

// Milliseconds and the throughput figure the coder's reports give.
struct TTimed {
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    std::string Figures(int32_t w, int32_t h) const {
        const double seconds =
            std::max(1e-6, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
        // For 256x256 in 0.01 s: 65536 * 16 / 3 rounds to 349525, divided by 1024 gives 341.33,
        // divided by 0.01 gives 34133 KB/s.
        const double rate = std::round(std::round(double(w) * h * 16 / 3) / 1024 / seconds);
        return std::to_string(w) + "x" + std::to_string(h) + " --- " + std::to_string(int64_t(seconds * 1000)) +
               "msec : " + std::to_string(int64_t(rate)) + "KB/s";
    }
};

}  // namespace

std::string PixelFormatName(uint32_t code) {
    // A block format code is four characters packed in a 32-bit number, so its bytes in memory are
    // already the name; this relies on a little-endian machine.
    if (BlockBits(code) > 0) return std::string(reinterpret_cast<const char*>(&code), 4);
    if (TD3DPixelFormatDico* dico = D3DPixelFormatDico())
        if (TD3DPixelFormatInfo* info = dico->GetByCode(code)) return info->DirectXName;
    return std::to_string(code);
}

// Counts the sizes whose two sides are still above 3. 256x64 gives 5 (256x64, 128x32, 64x16, 32x8,
// 16x4) because 8x2 stops the loop; a 2x2 size counts none and is raised to 1, so callers can
// clamp against the result.
int32_t MipLevelCountFor(int32_t width, int32_t height) {
    int32_t n = 0;
    while (width > 3 && height > 3) {
        ++n;
        width /= 2;
        height /= 2;
    }
    return std::max(n, 1);
}

int32_t PowerOfTwoSide(int32_t side) { return std::max<int32_t>(4, int32_t(NextPowerOfTwo(std::max(side, 1)))); }

// ---- the base ----

void TMipMapSystemTexture::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    CountRessource(TRessourceCounter::MipMapSystemTextureObjectCounter, 1);
}

void TMipMapSystemTexture::ReleaseResources() {
    if (FLevels) FLevels->ClearAndFree();
    XalFreeAndNil(FLevels);
    // FDeclaredSize is what this texture last put in the counter, so subtracting it cancels
    // exactly its share, even if the levels changed without an update since.
    CountRessource(TRessourceCounter::MipMapSystemTextureTotalSize, -FDeclaredSize);
    CountRessource(TRessourceCounter::MipMapSystemTextureObjectCounter, -1);
    FDeclaredSize = 0;
    TSuperXalObject::ReleaseResources();
}

TNewList* TMipMapSystemTexture::EnsureLevelList() {
    if (!FLevels) FLevels = XalNew<TNewList>();
    return FLevels;
}

void TMipMapSystemTexture::ReplaceLevels(TNewList* list) {
    // Setting the list already held must do nothing, or it would be freed and then kept.
    if (list == FLevels) return;
    if (FLevels) FLevels->ClearAndFree();
    XalFree(FLevels);
    FLevels = list;
}

void TMipMapSystemTexture::SetSizesFromDocument(int32_t documentWidth, int32_t documentHeight) {
    FDocumentWidth = documentWidth;
    FDocumentHeight = documentHeight;
    FWidth = PowerOfTwoSide(documentWidth);
    FHeight = PowerOfTwoSide(documentHeight);
}

// Without a list the answer is 1, though GetLevel(0) is then nil: the count alone does not prove
// that a level exists.
int32_t TMipMapSystemTexture::GetNbMipMap() const { return FLevels ? FLevels->GetCount() : 1; }

TSystemDataBuffer* TMipMapSystemTexture::GetLevel(int32_t i) const {
    if (!FLevels || i < 0 || i >= FLevels->GetCount()) return nullptr;
    return dynamic_cast<TSystemDataBuffer*>(FLevels->GetItem(i));
}

int32_t TMipMapSystemTexture::GetLevelWidth(int32_t i) const {
    return FLevels && i >= 0 && i < FLevels->GetCount() ? LevelWidthOf(FLevels->GetItem(i)) : 0;
}
int32_t TMipMapSystemTexture::GetLevelHeight(int32_t i) const {
    return FLevels && i >= 0 && i < FLevels->GetCount() ? LevelHeightOf(FLevels->GetItem(i)) : 0;
}

int64_t TMipMapSystemTexture::ComputeSizeInBytes() const {
    int64_t total = 0;
    for (int32_t i = 0; FLevels && i < FLevels->GetCount(); ++i)
        if (TSystemDataBuffer* b = GetLevel(i)) total += b->GetSizeInBytes();
    return total;
}

void TMipMapSystemTexture::UpdateSizeInBytes() {
    const int64_t size = ComputeSizeInBytes();
    // The counter receives the difference: a texture that went from 1000 to 1500 bytes adds 500,
    // so repeated calls count nothing twice.
    CountRessource(TRessourceCounter::MipMapSystemTextureTotalSize, size - FDeclaredSize);
    FDeclaredSize = size;
}

void TMipMapSystemTexture::KeepTopLevelOnly() {
    if (!FLevels) return;
    while (FLevels->GetCount() > 1) {
        XalFree(FLevels->Last());
        FLevels->DeleteLast();
    }
    UpdateSizeInBytes();
}

void TMipMapSystemTexture::DropTopLevels(int32_t n) {
    if (!FLevels) return;
    // One level has to remain: with 5 levels, n = 9 becomes 4. An empty list gives a value below 1
    // and leaves at the next line.
    n = std::min(n, FLevels->GetCount() - 1);
    if (n <= 0) return;
    for (int32_t i = 0; i < n; ++i) {
        XalFree(FLevels->GetItem(0));
        FLevels->Delete(0);
    }
    // The old sides are needed to scale the document by the same factor: a 200 wide document in a
    // 256 wide level becomes 200 * 128 / 256 = 100 when one level goes. The division rounds down,
    // so a document that fitted still fits, and the product is taken in 64 bits so that it cannot
    // overflow.
    const int32_t oldW = FWidth, oldH = FHeight;
    FWidth = GetLevelWidth(0);
    FHeight = GetLevelHeight(0);
    if (oldW > 0) FDocumentWidth = int32_t(int64_t(FDocumentWidth) * FWidth / oldW);
    if (oldH > 0) FDocumentHeight = int32_t(int64_t(FDocumentHeight) * FHeight / oldH);
    UpdateSizeInBytes();
}

void TMipMapSystemTexture::CompressLevelsInMemory() {
    for (int32_t i = 0; FLevels && i < FLevels->GetCount(); ++i)
        if (TSystemDataBuffer* b = GetLevel(i)) b->SetCompressed(true);
}

bool TMipMapSystemTexture::LevelsConsistent() const {
    if (!FLevels || FLevels->GetCount() < 1) return false;
    if (FWidth < 1 || FHeight < 1 || FDocumentWidth < 0 || FDocumentHeight < 0) return false;
    if (FDocumentWidth > FWidth || FDocumentHeight > FHeight) return false;
    for (int32_t i = 0; i < FLevels->GetCount(); ++i) {
        TSuperXalObject* o = FLevels->GetItem(i);
        const int32_t w = std::max(1, FWidth >> i), h = std::max(1, FHeight >> i);
        if (IsCompressed()) {
            auto* l = dynamic_cast<TDXTCTextureMipMapLevel*>(o);
            // The index a DXT level stores has to equal its place in the list, which is why
            // dropping levels renumbers them.
            if (!l || l->GetPixelFormat() != FPixelFormat || l->GetMipLevel() != i) return false;
            if (l->GetWidth() != w || l->GetHeight() != h || l->GetNbElement() != l->BlockCount()) return false;
        } else {
            auto* s = dynamic_cast<TSuperDXSurface*>(o);
            if (!s || s->GetPixelFormat() != FPixelFormat || s->BytesPerPixel() == 0) return false;
            if (s->GetWidth() != w || s->GetHeight() != h || int64_t(s->GetNbElement()) != int64_t(w) * h) return false;
        }
    }
    return true;
}

void TMipMapSystemTexture::CheckLevelBlocks() const {
    for (int32_t i = 0; FLevels && i < FLevels->GetCount(); ++i)
        if (auto* b = dynamic_cast<TSystemDataBuffer*>(FLevels->GetItem(i))) b->CheckBlock();
}

// ---- uncompressed ----

TMipMapDXSurfaceContainer::TMipMapDXSurfaceContainer(int32_t documentWidth, int32_t documentHeight, int32_t levels,
                                                     uint32_t pixelFormat) {
    // The sizes come first because the level limit is computed from them. A 200x100 document
    // becomes 256x128, which carries 6 levels, so a request for 10 is cut to 6. The limit is at
    // least 1, which std::clamp needs to have a valid range.
    SetSizesFromDocument(documentWidth, documentHeight);
    FPixelFormat = pixelFormat;
    levels = std::clamp(levels, 1, MipLevelCountFor(FWidth, FHeight));
    for (int32_t i = 0; i < levels; ++i)
        EnsureLevelList()->Add(XalNew<TDXSurface>(std::max(1, FWidth >> i), std::max(1, FHeight >> i), pixelFormat));
    UpdateSizeInBytes();
}

TMipMapDXSurfaceContainer* TMipMapDXSurfaceContainer::CreateExact(int32_t width, int32_t height, uint32_t pixelFormat) {
    auto* c = XalNew<TMipMapDXSurfaceContainer>();
    c->FWidth = c->FDocumentWidth = width;
    c->FHeight = c->FDocumentHeight = height;
    c->FPixelFormat = pixelFormat;
    try {
        c->EnsureLevelList()->Add(XalNew<TDXSurface>(width, height, pixelFormat));
    } catch (...) {
        // The pointer has not been handed out yet, so the half-built container is freed before the
        // exception goes on.
        XalFree(c);
        throw;
    }
    c->UpdateSizeInBytes();
    return c;
}

TMipMapDXSurfaceContainer* TMipMapDXSurfaceContainer::CreateLike(const TMipMapSystemTexture& model,
                                                                 uint32_t pixelFormat) {
    auto* c = XalNew<TMipMapDXSurfaceContainer>();
    c->FWidth = model.GetWidth();
    c->FHeight = model.GetHeight();
    c->FDocumentWidth = model.GetDocumentWidth();
    c->FDocumentHeight = model.GetDocumentHeight();
    c->FPixelFormat = pixelFormat;
    try {
        // The sizes are read level by level instead of being halved again, so the new chain
        // matches the model whatever its sides are.
        for (int32_t i = 0; i < model.GetNbMipMap(); ++i)
            c->EnsureLevelList()->Add(XalNew<TDXSurface>(model.GetLevelWidth(i), model.GetLevelHeight(i), pixelFormat));
    } catch (...) {
        XalFree(c);
        throw;
    }
    c->UpdateSizeInBytes();
    return c;
}

TMipMapDXSurfaceContainer* TMipMapDXSurfaceContainer::CreateFromTarga(const TTarga& targa, uint32_t pixelFormat,
                                                                      int32_t maxLevels) {
    auto* c = XalNew<TMipMapDXSurfaceContainer>(targa.Width(), targa.Height(), maxLevels, pixelFormat);
    try {
        c->Surface(0)->FromTarga(targa);
        // Each level is made from the one just above it, so the loop must go from large to small,
        // after level 0 is filled.
        for (int32_t i = 1; i < c->GetNbMipMap(); ++i) c->Surface(i)->DownsampleFrom(*c->Surface(i - 1));
    } catch (...) {
        XalFree(c);
        throw;
    }
    return c;
}

TMipMapDXSurfaceContainer* TMipMapDXSurfaceContainer::CreateFromSurface(platform::TDeviceSurface* surface) {
    if (!surface) return nullptr;
    const platform::TSurfaceDesc desc = surface->GetDesc();
    // The copy is made before the lock, so an allocation that throws leaves no surface locked.
    TMipMapDXSurfaceContainer* c = CreateExact(int32_t(desc.Width), int32_t(desc.Height), desc.Format);
    TDXSurface* level = c->Surface(0);
    platform::TLockedRect locked;
    if (surface->LockRect(locked, nullptr, platform::kLockReadOnly) != 0 || !locked.Bits) {
        XalFree(c);
        return nullptr;
    }
    level->SetCompressed(false);
    const auto* src = static_cast<const uint8_t*>(locked.Bits);
    // Copied row by row because the device's pitch may be larger than the level's own; the extra
    // bytes at the end of a device row are skipped.
    for (int32_t y = 0; y < level->GetHeight(); ++y)
        std::memcpy(level->GetRow(y), src + int64_t(y) * locked.Pitch, size_t(level->RowPitch()));
    surface->UnlockRect();
    return c;
}

// Level 0 speaks for the chain: a change made to a smaller level alone does not move this stamp.
int32_t TMipMapDXSurfaceContainer::GetModifStamp() const {
    TDXSurface* s = Surface(0);
    return s ? s->Stamp() : 0;
}

TDXSurface* TMipMapDXSurfaceContainer::Surface(int32_t i) const {
    if (!FLevels || i < 0 || i >= FLevels->GetCount()) return nullptr;
    return dynamic_cast<TDXSurface*>(FLevels->GetItem(i));
}

void TMipMapDXSurfaceContainer::ConvertTo(TMipMapDXSurfaceContainer& target) {
    TTimed t;
    // Levels beyond the shorter chain stay untouched: 6 levels into 4 convert the first 4. Both
    // sides need a level list, since the count is 1 without one.
    const int32_t n = std::min(GetNbMipMap(), target.GetNbMipMap());
    for (int32_t i = 0; i < n; ++i) Surface(i)->ConvertTo(*target.Surface(i));
    target.UpdateSizeInBytes();
    SendDebugMessage(PixelFormatName(FPixelFormat) + " -> " + PixelFormatName(target.GetPixelFormat()) + " converted " +
                     t.Figures(FWidth, FHeight));
}

// ---- DXT ----

TMipMappedDXTCTexture::TMipMappedDXTCTexture(int32_t documentWidth, int32_t documentHeight, int32_t levels,
                                             uint32_t fourCC) {
    SetSizesFromDocument(documentWidth, documentHeight);
    FPixelFormat = fourCC;
    // Same rounding and limit as the uncompressed constructor, so two textures made from the same
    // document and level count pair up index by index. Each DXT level also records its own index.
    levels = std::clamp(levels, 1, MipLevelCountFor(FWidth, FHeight));
    for (int32_t i = 0; i < levels; ++i)
        EnsureLevelList()->Add(
            XalNew<TDXTCTextureMipMapLevel>(std::max(1, FWidth >> i), std::max(1, FHeight >> i), i, fourCC));
    UpdateSizeInBytes();
}

TDXTCTextureMipMapLevel* TMipMappedDXTCTexture::Level(int32_t i) const {
    if (!FLevels || i < 0 || i >= FLevels->GetCount()) return nullptr;
    return dynamic_cast<TDXTCTextureMipMapLevel*>(FLevels->GetItem(i));
}

void TMipMappedDXTCTexture::DropTopLevels(int32_t n) {
    TMipMapSystemTexture::DropTopLevels(n);
    // Dropping 2 of 5 levels leaves stored indices 2, 3 and 4 at places 0, 1 and 2; without the
    // renumbering LevelsConsistent would refuse the texture.
    for (int32_t i = 0; FLevels && i < FLevels->GetCount(); ++i)
        if (TDXTCTextureMipMapLevel* l = Level(i)) l->SetMipLevel(i);
}

void TMipMappedDXTCTexture::CompressFrom(TMipMapDXSurfaceContainer& container) {
    TTimed t;
    const int32_t n = std::min(GetNbMipMap(), container.GetNbMipMap());
    for (int32_t i = 0; i < n; ++i) Level(i)->CompressFrom(*container.Surface(i));
    UpdateSizeInBytes();
    SendDebugMessage(PixelFormatName(FPixelFormat) + " compressed" + t.Figures(FWidth, FHeight));
}

void TMipMappedDXTCTexture::DecompressTo(TMipMapDXSurfaceContainer& container) {
    TTimed t;
    const int32_t n = std::min(GetNbMipMap(), container.GetNbMipMap());
    for (int32_t i = 0; i < n; ++i) Level(i)->DecompressTo(*container.Surface(i));
    SendDebugMessage(PixelFormatName(FPixelFormat) + " -> " + PixelFormatName(container.GetPixelFormat()) +
                     " converted " + t.Figures(FWidth, FHeight));
}

bool AlphaFitsOneBit(TMipMapDXSurfaceContainer& container) {
    TDXSurface* s = container.Surface(0);
    // Without a four-byte pixel there is no top byte to test, so the answer is yes without
    // looking.
    if (!s || s->BytesPerPixel() != 4) return true;
    s->SetCompressed(false);
    bool fits = true, allTransparent = true;
    uint32_t px[16];
    for (int32_t by = 0; by < s->GetHeight() / 4; ++by) {
        for (int32_t bx = 0; bx < s->GetWidth() / 4; ++bx) {
            s->ReadBlock(bx, by, px);
            int half = 0;
            for (uint32_t p : px) {
                const uint32_t a = p >> 24;
                if (a > 16) allTransparent = false;
                // Counting stops at 10, enough for the answer. Nine pixels of alpha 128 in a block
                // still fit, a tenth makes the block fail; alpha 32 and 224 themselves do not
                // count.
                if (half < 10 && a > 32 && a < 224) ++half;
            }
            if (half >= 10) {
                fits = false;
                break;  // the rest of the row is not needed for the answer
            }
        }
    }
    // A warning in the log, with no effect on the result. A block that failed has alphas above 32,
    // so this cannot accompany a negative answer.
    if (allTransparent)
        SendDebugMessage(
            "La texture n'a pas de valeut d'alpha au dessus de 16, ce qui veut dire qu'après compression, l'alpha soit "
            "entièrement nul");
    return fits;
}
