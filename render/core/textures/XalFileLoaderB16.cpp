/*
 * Turns Targa pictures into system-memory textures, keeps the result in a generated cache file and
 * adapts it to the device. Load prepares a job and reads the source picture when the cache must be
 * rebuilt; GetTexture, called next with the same job, reads the cache or generates and saves it,
 * then passes the texture through Fit. The kinds share this path and vary it through virtual
 * methods, with the bump kind replacing the generation step. Their instances sit in the render
 * core's context, indexed by Kind(). Textures are handed on by ownership, so a step that replaces
 * one frees the old one.
 */
#include "render/core/textures/XalFileLoaderB16.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/graphics/D3DPixelFormatDico.h"
#include "app/graphics/D3DPixelFormatInfo.h"
#include "app/graphics/OptionGraphic_Compatibility.h"
#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/FileUtils.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalMemoryStream.h"
#include "qdl/binary/QDLBinToGenerate.h"
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Save.h"
#include "qdl/db/QDLLoadInstance.h"
#include "platform/FileSystem.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/loading/LoaderFiles.h"
#include "qdl/loading/XalFileLoader_Utils.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/images/DXTCompression.h"
#include "render/core/images/SuperDXSurface.h"
#include "render/core/images/Targa.h"
#include "render/core/textures/MipMapSystemTexture.h"

XAL_IMPLEMENT_CLASS(TNewXalFileLoaderB16)
XAL_IMPLEMENT_CLASS(TXalFileLoaderB16)
XAL_IMPLEMENT_CLASS(TXalFileLoaderB16NoAlpha)
XAL_IMPLEMENT_CLASS(TXalFileLoaderB16For2D)
XAL_IMPLEMENT_CLASS(TXalFileLoaderB16ForMouseCursor)
XAL_IMPLEMENT_CLASS(TXalFileLoader_BumpB16)

namespace {

template <class T>
T* KindGlobal(TXalFileLoaderB16::TKind kind) {
    // The slot is a reference, so the return sees what the constructor's registration stored. T's
    // Kind() must equal `kind`: otherwise the instance registers in another slot, and the cast
    // here would be applied to the wrong pointer.
    TXalFileLoaderB16*& slot = RenderCore().TextureLoaders[kind];
    if (!slot) XalNew<T>();  // registers itself
    return static_cast<T*>(slot);
}

// Frees the job however the call ends.
struct TJobHolder {
    TXalFileLoaderB16* Kind;
    TNewXalFileLoader* Job;
    ~TJobHolder() {
        // The loader lets go of the job before it is freed, so the order matters. Being a
        // destructor, this also runs when loading throws.
        Kind->ReleaseJob(Job);
        XalFree(Job);
    }
};

// The objects a half-read cache built, released one by one (the lists do not own their items).
void ReleaseBuilt(TQDLLoadInstance* instance) {
    // The levels are loaded objects of their own, released below: a texture gives up its list
    // of them, which goes empty.
    for (TSuperXalObject* o : instance->LoadedObjects)
        if (auto* t = dynamic_cast<TMipMapSystemTexture*>(o)) {
            // The list pointer is taken before DetachLevels, because the texture no longer gives
            // it afterwards.
            TNewList* levels = t->LevelList();
            t->DetachLevels();
            if (levels) {
                levels->Clear();
                XalFree(levels);
            }
        }
    // An object that appears twice in the list is still freed once. Clearing both lists afterwards
    // leaves the instance without dangling pointers when the caller frees it.
    XalFreeEachOnce(instance->LoadedObjects);
    instance->LoadedObjects.clear();
    instance->TopLevelObjects.clear();
}

// Level 0 of a one-level texture halved (2 x 2 reduction) until it fits; the format is kept.
TMipMapSystemTexture* HalveUntilFits(TMipMapSystemTexture* texture, int32_t maxW, int32_t maxH) {
    // Takes over the texture and returns the one to use, which may be the same object. With a
    // limit of 1024 x 1024, 4096 x 2048 becomes 2048 x 1024, then 1024 x 512. Halving ends once
    // either side is down to 4, the edge of a DXT block.
    const int32_t oldW = texture->GetWidth(), oldH = texture->GetHeight();
    int32_t w = oldW, h = oldH;
    while ((w > maxW || h > maxH) && w > 4 && h > 4) {
        w /= 2;
        h /= 2;
    }
    // An unchanged width means that the loop never ran, as a step always halves both sides.
    if (w == oldW) return texture;
    // Work in 32 bits, then back to the texture's format.
    TMipMapDXSurfaceContainer* big = TMipMapDXSurfaceContainer::CreateExact(oldW, oldH, kD3DFmtA8R8G8B8);
    if (auto* dxt = dynamic_cast<TMipMappedDXTCTexture*>(texture)) {
        dxt->Level(0)->DecompressTo(*big->Surface(0));
    } else if (auto* c = dynamic_cast<TMipMapDXSurfaceContainer*>(texture)) {
        if (c->GetPixelFormat() == kD3DFmtV8U8) {  // a bump map is not an ARGB picture: keep it
            XalFree(big);
            return texture;
        }
        c->Surface(0)->ConvertTo(*big->Surface(0));
    }
    TMipMapDXSurfaceContainer* cur = big;
    // Repeats the same integer halvings on the pixels, so the last picture is exactly w x h. From
    // 4096 to 1024 it makes 2048, then 1024, and frees the larger picture after each step.
    for (int32_t cw = oldW / 2, ch = oldH / 2; cw >= w && ch >= h; cw /= 2, ch /= 2) {
        TMipMapDXSurfaceContainer* next = TMipMapDXSurfaceContainer::CreateExact(cw, ch, kD3DFmtA8R8G8B8);
        next->Surface(0)->DownsampleFrom(*cur->Surface(0));
        XalFree(cur);
        cur = next;
    }
    // The document size shrinks in the same ratio as the texture: a document width of 3000 in a
    // 4096 texture reduced to 1024 becomes 3000 * 1024 / 4096 = 750. The product is taken in 64
    // bits so that it cannot overflow.
    const int32_t docW = int32_t(int64_t(texture->GetDocumentWidth()) * w / oldW);
    const int32_t docH = int32_t(int64_t(texture->GetDocumentHeight()) * h / oldH);
    TMipMapSystemTexture* result = nullptr;
    if (texture->IsCompressed()) {
        auto* dxt = XalNew<TMipMappedDXTCTexture>(w, h, 1, texture->GetPixelFormat());
        dxt->CompressFrom(*cur);
        result = dxt;
    } else {
        TMipMapDXSurfaceContainer* c = TMipMapDXSurfaceContainer::CreateExact(w, h, texture->GetPixelFormat());
        cur->Surface(0)->ConvertTo(*c->Surface(0));
        result = c;
    }
    XalFree(cur);
    result->SetDocumentWidth(docW);
    result->SetDocumentHeight(docH);
    // The old texture goes last, because its format and document size are read above.
    XalFree(texture);
    return result;
}

}  // namespace

void TNewXalFileLoaderB16::ReleaseResources() {
    // A job dropped before its texture was generated, or whose generation threw, still owns its
    // picture.
    XalFreeAndNil(Targa);
    TNewXalFileLoader::ReleaseResources();
}

// ---- the kinds' instances ----

void TXalFileLoaderB16::RegisterVarGlobal() { RenderCore().TextureLoaders[Kind()] = this; }
void TXalFileLoaderB16::ReleaseResources() {
    TXalFileLoaderB16*& slot = RenderCore().TextureLoaders[Kind()];
    // As an instance may have been replaced in its slot, only the registered one empties it.
    if (slot == this) slot = nullptr;
    TXalFileLoader::ReleaseResources();
}
TXalFileLoaderB16* TXalFileLoaderB16::Global() { return KindGlobal<TXalFileLoaderB16>(kColour); }
TXalFileLoaderB16NoAlpha* TXalFileLoaderB16NoAlpha::Global() { return KindGlobal<TXalFileLoaderB16NoAlpha>(kNoAlpha); }
TXalFileLoaderB16For2D* TXalFileLoaderB16For2D::Global() { return KindGlobal<TXalFileLoaderB16For2D>(k2D); }
TXalFileLoaderB16ForMouseCursor* TXalFileLoaderB16ForMouseCursor::Global() {
    return KindGlobal<TXalFileLoaderB16ForMouseCursor>(kMouseCursor);
}
TXalFileLoader_BumpB16* TXalFileLoader_BumpB16::Global() { return KindGlobal<TXalFileLoader_BumpB16>(kBump); }

// ---- names ----

// Follows the data language's tag: a new binary form makes every texture cache stale.
std::string TXalFileLoaderB16::GetVersionTag() const { return TXalFileLoaderQDL::DefaultKind()->GetVersionTag() + "24 peklo"; }

std::string TXalFileLoaderB16::GetGeneratedExtension() const {
    TCFFlags* flags = CFFlags();
    // Without flags the 32-bit extension is used; "b16" needs flags that are present and have 32
    // bits switched off.
    return flags && !flags->FUse32Bits ? "b16" : "b32";
}

// Whatever extension the name carries is replaced, so "Wall.dds" and "Wall" both lead to
// "Wall.tga".
std::string TXalFileLoaderB16::GetSourceFileName(const std::string& name) const { return RemoveFileExt(name) + ".tga"; }

std::string TXalFileLoaderB16::GetGeneratedFileName(const std::string& name) const {
    const std::string source = GetSourceFileName(name);
    const size_t slash = source.find_last_of("\\/");
    const std::string fileName = slash == std::string::npos ? source : source.substr(slash + 1);
    // The source extension is cut from the file name and put back after the generated path,
    // followed by the kind and the cache extension: for "Wall.tga" in the 2D kind the name ends in
    // ".tga.2D.b32".
    return GetGeneratedPath(name) + fileName.substr(RemoveFileExt(fileName).size()) + KindSuffix() + "." +
           GetGeneratedExtension();
}

// `alpha` means that one bit per pixel is not enough. DXT1 can still hold on/off transparency, so
// a cut-out picture stays in the smaller format, while graded alpha needs DXT3.
uint32_t TXalFileLoaderB16::GetCompressedFormat(bool alpha) const { return alpha ? kFourCC_DXT3 : kFourCC_DXT1; }
uint32_t TXalFileLoaderB16NoAlpha::GetCompressedFormat(bool) const { return kFourCC_DXT1; }

// ---- loading ----

void TXalFileLoaderB16::Load(const std::string& name, TNewXalFileLoader* job, bool sourceInMemory) {
    TXalFileLoader::Load(name, job, sourceInMemory);
    auto* b16 = dynamic_cast<TNewXalFileLoaderB16*>(job);
    // The picture is read only for a job that must generate and whose caller does not already hold
    // the picture in memory. For a cache that looks current the read is put off, and GetTexture
    // does it if the cache turns out to be damaged.
    if (b16 && job->MustGenerate() && !sourceInMemory) LoadSource(b16);
}

void TXalFileLoaderB16::LoadSource(TNewXalFileLoaderB16* job) {
    SendDebugMessage("Generation : " + job->SourcePath);
    TSuperDataFatComponent* source = nullptr;
    TXalMemoryStream* bytes = TNewMultiDat::Global()->OpenFileFrom(job->SourcePath, source);
    if (!bytes) throw EStreamError("Texture introuvable [" + job->SourcePath + "]");
    auto* targa = XalNew<TTarga>();
    try {
        targa->LoadFromStream(*bytes);
    } catch (...) {
        XalFree(targa);
        XalFree(bytes);
        throw;
    }
    XalFree(bytes);
    // The former picture is replaced only once the new one has been decoded, so a failed read
    // leaves the job as it was.
    XalFree(job->Targa);
    job->Targa = targa;
}

TMipMapSystemTexture* TXalFileLoaderB16::Generate(const TTarga& targa, TNewXalFileLoader* job) {
    TMipMapDXSurfaceContainer* container = TMipMapDXSurfaceContainer::CreateFromTarga(targa, kD3DFmtA8R8G8B8, 5);
    // `texture` and `container` name the same object until compression makes a second one. The
    // catch block compares them so that neither is freed twice.
    TMipMapSystemTexture* texture = container;
    try {
        if (UseCompression()) {
            // A picture without alpha channel needs no analysis.
            const bool alpha = targa.HasAlpha && !AlphaFitsOneBit(*container);
            auto* dxt = XalNew<TMipMappedDXTCTexture>(container->GetDocumentWidth(), container->GetDocumentHeight(),
                                                      container->GetNbMipMap(), GetCompressedFormat(alpha));
            // Assigned before CompressFrom, so that the catch block frees the new texture if
            // compression throws.
            texture = dxt;
            dxt->CompressFrom(*container);
            // Set to nil as well as freed, because SaveCache below can still throw into the catch
            // block.
            XalFreeAndNil(container);
        }
        // Without a job the texture stays in memory only. A result made from the default picture
        // is not saved, or the requested name would get a cache showing the wrong picture.
        if (job && !job->DefaultUsed) SaveCache(texture, job);
    } catch (...) {
        if (texture != container) XalFree(texture);
        XalFree(container);
        throw;
    }
    return texture;
}

void TXalFileLoaderB16::SaveCache(TMipMapSystemTexture* texture, TNewXalFileLoader* job) {
    TXalMemoryStream* binary = TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global()->SaveToStream({texture});
    try {
        job->LoaderValue = 0;
        // The header goes in front of the binary data and carries the seal that ReadCacheImage
        // checks before it unpacks anything.
        const std::vector<uint8_t> header = MakeSealedGeneratedHeader();
        SaveGenerated(job, header.data(), int32_t(binary->GetSize()), binary->Memory(), int32_t(header.size()));
    } catch (...) {
        XalFree(binary);
        throw;
    }
    XalFree(binary);
}

TMipMapSystemTexture* TXalFileLoaderB16::ReadCache(TNewXalFileLoader* job) {
    return ReadCacheImage(job->Stream, job->GeneratedPath);
}

// Checks from the outside inwards: seal, unpacking, binary stream, form of the texture, then the
// blocks of its levels. Failing one of them gives nil, which GetTexture answers by generating the
// texture again.
TMipMapSystemTexture* TXalFileLoaderB16::ReadCacheImage(const TXalMemoryStream* image, const std::string& generatedPath) {
    // A damaged cache, or one of the older format without a seal, is rebuilt.
    if (!image || !GeneratedSealHolds(image->Memory(), size_t(image->GetSize()))) return nullptr;
    TXalMemoryStream* plain = TXalFileLoader_Utils::UnpackGenerated(image->Memory(), size_t(image->GetSize()));
    if (!plain) return nullptr;
    auto* instance = XalNew<TQDLLoadInstance>(generatedPath);
    TMipMapSystemTexture* texture = nullptr;
    try {
        const TQDLBinReadResult r = ReadQDLBinIntoInstance(plain->Memory(), size_t(plain->GetSize()), instance, {});
        if (!r.Stale) {
            // References are linked before the load notifications go out, and both come before the
            // form is judged, since LevelsConsistent needs a fully loaded texture.
            instance->ResolveReferences();
            instance->SendLoadNotifications();
            texture = dynamic_cast<TMipMapSystemTexture*>(instance->GetFirstObject());
            // The compression state must match the kind: colour expects a compressed texture, 2D
            // an uncompressed one. The bump kind is named because it inherits UseCompression() as
            // true although its textures are V8U8. The file must also hold exactly one top-level
            // object.
            const bool rightForm = texture && texture->IsCompressed() == (UseCompression() && Kind() != kBump) &&
                                   instance->TopLevelObjects.size() == 1 && texture->LevelsConsistent();
            // Nil sends the code to ReleaseBuilt below, which also frees this rejected texture, as
            // it is still among the instance's loaded objects.
            if (!rightForm) texture = nullptr;
            // The levels stay compressed until they are uploaded: a block that cannot be
            // decoded is found here, where the cache can still be rebuilt.
            if (texture) texture->CheckLevelBlocks();
        }
    } catch (const std::exception& e) {
        // A read error is logged and turned into nil, so a broken cache costs a regeneration and
        // not a failed load.
        SendDebugMessage(std::string("Cache de texture illisible : ") + e.what());
        texture = nullptr;
    }
    if (texture) {
        // The instance forgets its objects before it is freed: the texture and its levels now
        // belong to the caller.
        instance->TopLevelObjects.clear();
        instance->LoadedObjects.clear();
        texture->UpdateSizeInBytes();
    } else {
        ReleaseBuilt(instance);
    }
    XalFree(instance);
    XalFree(plain);
    return texture;
}

TMipMapSystemTexture* TXalFileLoaderB16::GetTexture(TNewXalFileLoader* job, bool qualityReductionAllowed) {
    auto* b16 = dynamic_cast<TNewXalFileLoaderB16*>(job);
    TMipMapSystemTexture* texture = nullptr;
    // Two ways lead to a texture: a current cache is read, and if that fails the job is switched
    // to generation and its source picture is fetched here, because Load had skipped it.
    if (!job->MustGenerate()) {
        texture = ReadCache(job);
        if (!texture) {
            SendDebugMessage("Cache de texture endommage, regeneration : " + job->GeneratedPath);
            job->NeedsRegeneration = 1;
            if (b16) LoadSource(b16);
        }
    }
    if (!texture) {
        // Reached without a picture when the job is of another type or when no source was loaded
        // for it; nothing can be generated then.
        if (!b16 || !b16->Targa) throw EXalError("Pas d'image source pour [" + job->SourcePath + "]");
        texture = Generate(*b16->Targa, job);
        // The picture is needed only for the generation, so its memory is given back before the
        // fitting.
        XalFreeAndNil(b16->Targa);
    }
    // Fitting comes after the cache was written, so the file keeps the unreduced texture and stays
    // usable when the detail settings or the device change.
    return Fit(texture, qualityReductionAllowed);
}

TMipMapSystemTexture* TXalFileLoaderB16::Fit(TMipMapSystemTexture* texture, bool qualityReductionAllowed) {
    // Takes over the texture and returns the one to use. The order counts: size first, then mip
    // maps, then format, so that the conversion handles only the levels that remain.
    int32_t maxW = TOptionGraphic_Compatibility::kNoTextureLimit, maxH = maxW;
    TOptionGraphic_Config* detail = CurrentGraphicDetail();
    if (TOptionGraphic_General* g = CurrentGraphicConfig())
        if (g->OptionGraphic_Compatibility)
            if (TCompatibilityCaps* caps = g->OptionGraphic_Compatibility->GetCompatibilityCaps()) {
                // A limit of zero or less is ignored, and the side stays unlimited.
                if (caps->GetInfoMaxTextureWidth() > 0) maxW = caps->GetInfoMaxTextureWidth();
                if (caps->GetInfoMaxTextureHeight() > 0) maxH = caps->GetInfoMaxTextureHeight();
            }
    int32_t count = 0;
    // Counts the halvings until both sides fit: 4096 x 1024 under a limit of 1024 x 1024 passes
    // 2048 x 512 and ends at 1024 x 256, so two levels are to be dropped.
    for (int32_t w = texture->GetWidth(), h = texture->GetHeight(); (w > maxW || h > maxH) && (w > 1 || h > 1);
         w /= 2, h /= 2)
        ++count;
    // The larger count wins and they are not added up: if the device needs 1 level dropped and the
    // detail setting asks for 2, 2 are dropped.
    if (qualityReductionAllowed && detail) count = std::max(count, detail->NbMipMapToDelete);
    if (count > 0) {
        const int32_t oldW = texture->GetWidth(), oldH = texture->GetHeight();
        texture->DropTopLevels(count);
        // Too few levels to drop: the last one is halved itself, or it could never be uploaded.
        if (texture->GetWidth() > maxW || texture->GetHeight() > maxH) {
            // HalveUntilFits works on level 0 alone, so the other levels must go first.
            texture->KeepTopLevelOnly();
            texture = HalveUntilFits(texture, maxW, maxH);
        }
        if (texture->GetWidth() != oldW)
            SendDebugMessage("TextureLoaded and reduced : " + std::to_string(oldW) + "x" + std::to_string(oldH) +
                             " -> " + std::to_string(texture->GetWidth()) + "x" + std::to_string(texture->GetHeight()));
    }
    // Done after the reduction, so the level kept is the reduced one and not the original top.
    if (!UseMipMaps() || (detail && !detail->UseMipMap)) texture->KeepTopLevelOnly();
    if (!KeepSourceFormat())
        if (TD3DPixelFormatDico* dico = D3DPixelFormatDico()) {
            TD3DPixelFormatInfo* info = dico->GetByCode(texture->GetPixelFormat());
            TD3DPixelFormatInfo* repl = info ? info->ReplacementFormatForTexture : nullptr;
            // The format changes only when the device is known not to support it and a different
            // replacement is registered. A format missing from the dictionary passes through
            // unchanged.
            if (info && !info->IsSupportedAsTexture() && repl && repl != info) {
                SendDebugMessage("Compatibility texture : " + info->DirectXName + " -> " + repl->DirectXName);
                TMipMapDXSurfaceContainer* c = TMipMapDXSurfaceContainer::CreateLike(*texture, repl->DirectXCode);
                try {
                    // A compressed texture has to be unpacked into the new format, while an
                    // uncompressed one is converted directly.
                    if (auto* dxt = dynamic_cast<TMipMappedDXTCTexture*>(texture))
                        dxt->DecompressTo(*c);
                    else if (auto* u = dynamic_cast<TMipMapDXSurfaceContainer*>(texture))
                        u->ConvertTo(*c);
                } catch (...) {
                    // Fit owns the texture by now, so on failure both it and the half-filled
                    // replacement are freed here.
                    XalFree(c);
                    XalFree(texture);
                    throw;
                }
                c->UpdateSizeInBytes();
                XalFree(texture);
                texture = c;
            }
        }
    // Dropped levels and a new format both change the memory used, so the size is counted again at
    // the end.
    texture->UpdateSizeInBytes();
    return texture;
}

TMipMapSystemTexture* TXalFileLoaderB16::TextureFromTarga(const TTarga& targa) {
    // The nil job is what keeps Generate from writing files. The device's size limit still
    // applies, but the quality setting does not reduce the picture.
    return Fit(Generate(targa, nullptr), false);
}

void TXalFileLoaderB16::WriteCacheFromTarga(const std::string& name, const TTarga& targa) {
    auto* job = dynamic_cast<TNewXalFileLoaderB16*>(CreateLoaderJob());
    TJobHolder hold{this, job};
    // `true` tells the preparation that the picture is already in memory, so the source file is
    // not needed.
    LoadWithStamp(name, MakeLoaderStamp(0, VersionTag()), true, job);
    // Generate skips saving when this is set, and writing the cache is the whole purpose here, so
    // it is cleared after the preparation, which may have set it.
    job->DefaultUsed = 0;
    // Only the file is wanted, so the texture is freed at once.
    XalFree(Generate(targa, job));
}

TMipMapSystemTexture* TXalFileLoaderB16::LoadTexture(const std::string& name, bool qualityReductionAllowed) {
    TNewXalFileLoader* job = CreateLoaderJob();
    // Declared before Load, so the job is released whether Load or GetTexture throws or all goes
    // well. The texture does not depend on the job and outlives it.
    TJobHolder hold{this, job};
    Load(name, job);
    return GetTexture(job, qualityReductionAllowed);
}

// ---- bump maps ----

TMipMapSystemTexture* TXalFileLoader_BumpB16::GetTexture(TNewXalFileLoader* job, bool) {
    // The caller's wish for quality reduction is ignored; the device's size limit still applies
    // through Fit.
    return TXalFileLoaderB16::GetTexture(job, false);
}

TMipMapSystemTexture* TXalFileLoader_BumpB16::Generate(const TTarga& targa, TNewXalFileLoader* job) {
    TTarga bump(targa.Width(), targa.Height());
    TBumpMapGenerator_Helper::Generate(targa, bump);
    // The picture file is written for any job, even one that used the default source, whereas the
    // cache below is not. With a nil job, as from TextureFromTarga, neither is written.
    if (job) {
        const std::string name = GetGeneratedPath(job->RequestedName) + "$Bump.TGA";
        try {
            const std::string path = LoaderGeneratedFullPath(name);
            const std::filesystem::path folder = std::filesystem::path(path).parent_path();
            if (!folder.empty()) platform::CreateFolders(folder.string());
            bump.SaveToFile(path);
        } catch (const std::exception& e) {
            // The picture file is only a by-product: failing to write it is logged, and the
            // texture is still made and cached.
            SendDebugMessage("Image de bump non ecrite : " + name + " (" + e.what() + ")");
        }
    }
    TMipMapDXSurfaceContainer* c = TMipMapDXSurfaceContainer::CreateFromTarga(bump, kD3DFmtV8U8, 1);
    try {
        if (job && !job->DefaultUsed) SaveCache(c, job);
    } catch (...) {
        XalFree(c);
        throw;
    }
    return c;
}

void TBumpMapGenerator_Helper::Generate(const TTarga& source, TTarga& target) {
    const int32_t w = source.Width(), h = source.Height();
    // An empty source leaves the target untouched, and it also keeps the wrapping below from
    // dividing by zero.
    if (w <= 0 || h <= 0) return;
    if (target.Width() != w || target.Height() != h) target.SetSize(w, h);
    // Brightness is the whole-number mean of red, green and blue, without alpha: (255, 128, 0)
    // gives 383 / 3 = 127. Coordinates wrap, so x = w reads column 0 and a tiled picture gets no
    // seam; a negative remainder is moved back into range.
    auto height = [&](int32_t x, int32_t y) {
        x %= w;
        y %= h;
        if (x < 0) x += w;
        if (y < 0) y += h;
        const uint32_t p = source.GetArgb(x, y);
        return int32_t(((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3;
    };
    // Maps a brightness difference to 0..255, with differences beyond 128 either way cut off: -128
    // gives 0, 0 gives 127.5 rounded to 128, 64 gives 191 and 128 gives 255.
    auto slope = [](int32_t d) {
        const double c = std::clamp(d / 128.0, -1.0, 1.0);
        return int32_t(std::lround((c + 1) * 127.5));
    };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t here = height(x, y);
            const int32_t du = std::min(255, slope(height(x + 1, y) - here));
            const int32_t dv = std::min(255, slope(height(x, y + 1) - here));
            // Opaque, with the slope to the right in red and the slope downwards in green. An
            // evenly coloured area therefore comes out as 0xFF808000.
            target.SetArgb(x, y, 0xFF000000u | uint32_t(du) << 16 | uint32_t(dv) << 8);
        }
}
