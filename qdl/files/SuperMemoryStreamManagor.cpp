/*
 * Caches whole files in memory by name, inside a byte budget. GetOrLoad tries the cache first; on
 * a miss it opens the file through the directory manager, stores a copy with AddStream and hands
 * the caller another copy. AddStream makes room with FreeSpace, which drops entries from the
 * dictionary's oldest end. Each entry records its size, and AvailableSize goes down by it on
 * adding and up by it on removal, so the two must change together.
 */
#include "qdl/files/SuperMemoryStreamManagor.h"

#include <cstring>

#include "foundation/containers/DicoOrdreInsertion.h"
#include "foundation/memory/SystemDataBuffer.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/FileUtils.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "platform/Clock.h"
#include "qdl/files/DirectoryManager.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSuperMemoryStreamManagor)
XAL_MARK_INTERNAL(TSuperMemoryStreamManagor)
void TSuperMemoryStreamManagor::BindProperties(TPropertyBinder<TSuperMemoryStreamManagor>& b) {
    b.prop("MaxSize", &TSuperMemoryStreamManagor::MaxSize);
    b.prop("CacheMiss", &TSuperMemoryStreamManagor::CacheMiss);
    b.prop("CacheHit", &TSuperMemoryStreamManagor::CacheHit);
    b.prop("PotentialCacheSize", &TSuperMemoryStreamManagor::PotentialCacheSize);
    b.prop("AvailableSize", &TSuperMemoryStreamManagor::AvailableSize);
}

namespace {
constexpr int kBuckets = 1031;

// The game clock is a double; the entry keeps it in its two stamp words.
void SetLastUse(TMemoryStreamInfo* info, double t) {
    // The bits are split without change: 1.0 is 0x3FF0000000000000, so the low word becomes 0 and
    // the high word 0x3FF00000. LastUseTime joins them again.
    uint64_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    info->FLoadStampLow = uint32_t(bits);
    info->FLoadStampHigh = uint32_t(bits >> 32);
}

TXalMemoryStream* CopyAtSamePosition(const TMemoryStream& source) {
    TXalMemoryStream* copy = TXalMemoryStream::CreateCopy(source);
    // CreateCopy leaves the copy at 0; the reader expects the cached position.
    copy->SetPosition(const_cast<TMemoryStream&>(source).GetPosition());
    return copy;
}
}  // namespace

double LastUseTime(const TMemoryStreamInfo* info) {
    const uint64_t bits = uint64_t(info->FLoadStampHigh) << 32 | info->FLoadStampLow;
    double t;
    std::memcpy(&t, &bits, sizeof t);
    return t;
}

TSuperMemoryStreamManagor* TSuperMemoryStreamManagor::Create(int32_t limitInKilobytes) {
    TSuperMemoryStreamManagor* m = XalNew<TSuperMemoryStreamManagor>();
    m->FDico = XalNew<TDicoOrdreInsertion>(kBuckets);
    m->SetMaxSize(limitInKilobytes);
    return m;
}

void TSuperMemoryStreamManagor::ReleaseResources() {
    if (FDico) Clear();
    XalFreeAndNil(FDico);
    TSuperXalObject::ReleaseResources();
}

void TSuperMemoryStreamManagor::SetMaxSize(int32_t kilobytes) {
    Clear();
    // Computed in 64 bits, then clamped to the 32-bit fields: 4 gives 4096 bytes, a negative limit
    // gives 0, and 3000000 (3072000000 bytes) becomes INT32_MAX.
    const int64_t bytes = int64_t(kilobytes < 0 ? 0 : kilobytes) * 1024;
    MaxSize = AvailableSize = int32_t(bytes > INT32_MAX ? INT32_MAX : bytes);
}

void TSuperMemoryStreamManagor::FreeSpace(int64_t bytes) {
    int64_t freed = 0;
    // Entries go whole, so more than asked may come free: asked for 400 with two entries of 300,
    // it drops both and gives back 600.
    while (freed < bytes) {
        auto* oldest = static_cast<TMemoryStreamInfo*>(FDico->GetOldest());
        if (!oldest) break;  // nothing left to give back
        AvailableSize += oldest->MemoryStreamSize;
        freed += oldest->MemoryStreamSize;
        // The entry leaves the dictionary before it is freed, so no freed entry can be found by
        // name.
        FDico->RemoveOldest();
        XalFree(oldest);
    }
}

void TSuperMemoryStreamManagor::Clear() {
    if (FDico) {
        while (auto* oldest = static_cast<TMemoryStreamInfo*>(FDico->GetOldest())) {
            FDico->RemoveOldest();
            XalFree(oldest);
        }
    }
    CacheMiss = 0;
    CacheHit = 0;
    // Every cached byte was given back.
    AvailableSize = MaxSize;
}

// Without the flags object the time is 0. The stamp and hit count describe an entry's use;
// FreeSpace does not consult them when it picks what to drop.
void TSuperMemoryStreamManagor::Stamp(TMemoryStreamInfo* info) const {
    SetLastUse(info, CFFlags() ? CFFlags()->FGameTime : 0.0);
    ++info->NBHit;
}

TMemoryStreamInfo* TSuperMemoryStreamManagor::FindInfo(std::string_view name) const {
    return FDico ? static_cast<TMemoryStreamInfo*>(FDico->Find(name)) : nullptr;
}

bool TSuperMemoryStreamManagor::Contains(std::string_view name) const { return FindInfo(name) != nullptr; }

int TSuperMemoryStreamManagor::GetCount() const { return FDico ? FDico->GetCount() : 0; }

TNewStringList* TSuperMemoryStreamManagor::ListNames() const {
    return FDico ? FDico->GetKeys() : XalNew<TNewStringList>();
}

TXalMemoryStream* TSuperMemoryStreamManagor::GetStreamCopy(std::string_view name) {
    TMemoryStreamInfo* info = FindInfo(name);
    if (!info || !info->GetStream()) return nullptr;
    Stamp(info);
    TXalMemoryStream* copy = CopyAtSamePosition(*info->GetStream());
    ++CacheHit;
    return copy;
}

TXalMemoryStream* TSuperMemoryStreamManagor::GetStream(std::string_view name) {
    TMemoryStreamInfo* info = FindInfo(name);
    if (!info) return nullptr;
    Stamp(info);
    ++CacheHit;
    return info->GetStream();
}

TXalMemoryStream* TSuperMemoryStreamManagor::GetOrLoad(std::string_view name) {
    if (TXalMemoryStream* s = GetStreamCopy(name)) return s;
    // Set before the load is tried, so it stays set even when opening the file throws.
    FLoadedFlag = 1;
    TDirectoryManager* dm = DirectoryManager();
    if (!dm) throw EDataFileNotFound(std::string(name), "no directory manager");
    TXalMemoryStream* loaded = dm->OpenFile(name);
    try {
        // AddStream copies and takes no ownership, so the loaded stream must be freed here if it
        // throws.
        AddStream(name, *loaded);
    } catch (...) {
        XalFree(loaded);
        throw;
    }
    // Too large to cache: the loaded stream serves as it is.
    if (!Contains(name)) return loaded;
    // The cache now holds its own copy, so this one is no longer needed.
    XalFree(loaded);
    return GetStreamCopy(name);
}

void TSuperMemoryStreamManagor::AddStream(std::string_view name, const TXalMemoryStream& stream) {
    const int64_t s = stream.GetSize();
    bool known = false;
    // A name cached already leaves first, giving its bytes back, so its stream is not lost.
    if (TMemoryStreamInfo* old = FindInfo(name)) {
        known = true;
        AvailableSize += old->MemoryStreamSize;
        FDico->Remove(name);
        XalFree(old);
    }
    // A stream above the whole limit evicts nothing, since emptying the cache would still not make
    // it fit. Otherwise only the shortfall is requested: size 500 with 100 free asks for 400.
    if (MaxSize >= s && AvailableSize < s) FreeSpace(s - AvailableSize);
    if (AvailableSize < s) return;
    // The cast cannot overflow: the size is at most AvailableSize here, itself a 32-bit value.
    AvailableSize -= int32_t(s);
    TXalMemoryStream* copy = CopyAtSamePosition(stream);
    TMemoryStreamInfo* info = XalNew<TMemoryStreamInfo>();
    info->SetStream(copy);
    FDico->Add(name, info);
    // Grows only when the name was not cached at the call; replacing an entry leaves it unchanged,
    // even if the size differs.
    if (!known) PotentialCacheSize += int32_t(s);
    Stamp(info);
    ++info->NBCacheMiss;
    // Must equal the amount taken from AvailableSize above, because removal gives back exactly
    // this number.
    info->MemoryStreamSize = int32_t(s);
    info->Filename = std::string(name);
    // The local time of caching, not the date of the file on disk.
    info->XalFileAge = int32_t(PackDosDateTime(platform::Clock().LocalNow()));
    ++CacheHit;
    ++CacheMiss;
}
