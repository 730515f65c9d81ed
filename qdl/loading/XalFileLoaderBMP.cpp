/*
 * Turns a bitmap name into a decoded bitmap, from the packed cache while its stamp holds and from
 * the source otherwise. Load leaves in the job either the open cache stream or, with
 * NeedsRegeneration set, the decoded source. GetBitmap must follow on the same job: it decodes the
 * first, or writes the cache from the second. A cache that does not decode sets the same flag late
 * and joins the rebuild path.
 */
#include "qdl/loading/XalFileLoaderBMP.h"

#include "foundation/containers/XalFastBitmap.h"
#include "foundation/object/XalException.h"
#include "foundation/services/FileUtils.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "qdl/files/DataFatComponent.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/loading/LoaderFiles.h"

XAL_IMPLEMENT_CLASS(TNewXalFileLoaderBMP)
XAL_IMPLEMENT_CLASS(TXalFileLoaderBMP)

namespace {
TXalFileLoaderBMP* gBitmapKind = nullptr;

// Frees the job however the call ends.
struct TJobHolder {
    TXalFileLoaderBMP* Kind;
    TNewXalFileLoaderBMP* Job;
    // ReleaseJob closes the stream and the memory transaction the load began, so it has to run
    // while the job still exists.
    ~TJobHolder() {
        Kind->ReleaseJob(Job);
        XalFree(Job);
    }
};

// Null stands alike for a missing stream, an image that does not unpack and one that does not
// decode, so callers have one case to test. The bitmap answered is the caller's.
TXalFastBitmap* DecodeCached(const TXalMemoryStream* image) {
    if (!image) return nullptr;
    TXalMemoryStream* plain = TXalFileLoader_Utils::UnpackGenerated(image->Memory(), size_t(image->GetSize()));
    if (!plain) return nullptr;
    auto* bitmap = XalNew<TXalFastBitmap>();
    try {
        bitmap->LoadFromMemoryStream(*plain);
    } catch (const EBitmapError&) {
        XalFreeAndNil(bitmap);
    } catch (const EStreamError&) {
        XalFreeAndNil(bitmap);
    }
    XalFree(plain);
    return bitmap;
}
}  // namespace

void TNewXalFileLoaderBMP::ReleaseResources() {
    XalFreeAndNil(Bitmap);
    TNewXalFileLoader::ReleaseResources();
}

void TXalFileLoaderBMP::RegisterVarGlobal() { gBitmapKind = this; }
void TXalFileLoaderBMP::ReleaseResources() {
    if (gBitmapKind == this) gBitmapKind = nullptr;
    TXalFileLoader::ReleaseResources();
}
TXalFileLoaderBMP* TXalFileLoaderBMP::Global() { return gBitmapKind ? gBitmapKind : XalNew<TXalFileLoaderBMP>(); }

void TXalFileLoaderBMP::ReadSource(TNewXalFileLoaderBMP* job) {
    TSuperDataFatComponent* source = nullptr;
    TXalMemoryStream* bytes = TNewMultiDat::Global()->OpenFileFrom(job->SourcePath, source);
    if (!bytes) throw EStreamError("Bitmap introuvable [" + job->SourcePath + "]");
    auto* bitmap = XalNew<TXalFastBitmap>();
    try {
        bitmap->LoadFromMemoryStream(*bytes);
    } catch (...) {
        XalFree(bitmap);
        XalFree(bytes);
        throw;
    }
    // The source's byte count, taken before the stream goes; SaveGenerated later passes it on with
    // the cache.
    job->LoaderValue = int32_t(bytes->GetSize());
    XalFree(bytes);
    XalFree(job->Bitmap);
    job->Bitmap = bitmap;
}

void TXalFileLoaderBMP::Load(const std::string& name, TNewXalFileLoader* job, bool sourceInMemory) {
    TXalFileLoader::Load(name, job, sourceInMemory);
    auto* bmpJob = dynamic_cast<TNewXalFileLoaderBMP*>(job);
    if (bmpJob && job->NeedsRegeneration && !sourceInMemory) ReadSource(bmpJob);
}

TXalFastBitmap* TXalFileLoaderBMP::GetBitmap(TNewXalFileLoaderBMP* job) {
    if (!job->NeedsRegeneration) {
        if (TXalFastBitmap* cached = DecodeCached(job->Stream)) {
            // A run stopped between the cache and its plain copy left no copy: make it now.
            const std::string copy = PlainCopyPath(job);
            if (!platform::FileExists(copy)) SavePlainCopy(*cached, copy);
            return cached;
        }
        SendDebugMessage("Cache de bitmap endommage : " + job->GeneratedPath);
        // From here the damaged cache counts as a stale one. ReadSource throws when the source is
        // gone, so that case ends in an exception, not null.
        job->NeedsRegeneration = 1;
        ReadSource(job);
    }
    // Null when a rebuild is due but the source was said to be in memory, as Load reads no source
    // then.
    if (!job->Bitmap) return nullptr;
    Regenerate(job);
    TXalFastBitmap* bitmap = job->Bitmap;
    // Detached so that freeing the job does not free the bitmap just handed over.
    job->Bitmap = nullptr;
    return bitmap;
}

void TXalFileLoaderBMP::Regenerate(TNewXalFileLoaderBMP* job) {
    if (!job->Bitmap) return;
    TMemoryStream image;
    job->Bitmap->SaveToStream(image);
    SaveGenerated(job, nullptr, int32_t(image.GetSize()), image.Memory(), kGeneratedHeaderSize);

    // The cache read back and decoded, saved as a plain bitmap beside it.
    auto* again = dynamic_cast<TNewXalFileLoaderBMP*>(CreateLoaderJob());
    TJobHolder hold{this, again};
    // The base load is named so that a refused cache does not decode the source again. It gets a
    // second job because a load resets the stream, flags and paths of the one it is given.
    TXalFileLoader::Load(job->RequestedName, again);
    TXalFastBitmap* decoded = again->NeedsRegeneration ? nullptr : DecodeCached(again->Stream);
    if (!decoded) {
        SendDebugMessage("Relecture du cache de bitmap impossible : " + again->GeneratedPath);
        return;
    }
    SavePlainCopy(*decoded, PlainCopyPath(again));
    XalFree(decoded);
}

// A cache path ending in zzGen\tree.bmp2 gives zzGen/tree.bmp, under the generated folder of the
// job's file source.
std::string TXalFileLoaderBMP::PlainCopyPath(TNewXalFileLoaderBMP* job) {
    return platform::ResolvePath(
        platform::ToSlashes(GeneratedFolderOf(job->FileSource) + RemoveFileExt(job->GeneratedPath) + ".bmp"));
}

void TXalFileLoaderBMP::SavePlainCopy(const TXalFastBitmap& bitmap, const std::string& path) {
    // A failed copy does not cost the caller the bitmap, but IsUpToDate answers false for an
    // accepted cache while the copy is missing.
    try {
        bitmap.SaveToFile(path);
        platform::ClearFolderCache();
    } catch (const std::exception& e) {
        SendDebugMessage("Copie du bitmap impossible : " + path + " (" + e.what() + ")");
    }
}

bool TXalFileLoaderBMP::IsUpToDate(const std::string& name) {
    if (!TXalFileLoader::IsUpToDate(name)) return false;
    // The cache without its plain copy (a run stopped between the two) is not finished.
    auto* job = dynamic_cast<TNewXalFileLoaderBMP*>(CreateLoaderJob());
    TJobHolder hold{this, job};
    // The base check keeps its job to itself, so the cache is loaded once more to learn where its
    // copy belongs.
    TXalFileLoader::Load(name, job);
    return job->NeedsRegeneration || platform::FileExists(PlainCopyPath(job));
}

TXalFastBitmap* TXalFileLoaderBMP::LoadBitmap(const std::string& name) {
    auto* job = dynamic_cast<TNewXalFileLoaderBMP*>(CreateLoaderJob());
    TJobHolder hold{this, job};
    Load(name, job);
    return GetBitmap(job);
}
