#pragma once
// A size-bounded cache of file contents by name. Entries leave oldest-added first when room is
// needed; names are compared without regard to case.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/object/SuperXalObject.h"

class TDicoOrdreInsertion;
class TMemoryStreamInfo;
class TXalMemoryStream;

class TSuperMemoryStreamManagor : public TSuperXalObject {
    XAL_CLASS(TSuperMemoryStreamManagor, TSuperXalObject)
public:
    static TSuperMemoryStreamManagor* Create(int32_t limitInKilobytes);
    void ReleaseResources() override;

    // Empties the cache, then sets the limit; the whole limit is free afterwards.
    void SetMaxSize(int32_t kilobytes);
    // Releases the oldest entries until `bytes` were given back (or the cache is empty).
    virtual void FreeSpace(int64_t bytes);
    // A copy of the cached file, loading it through the directory manager on a miss.
    // Owned by the caller; EDataFileNotFound when no source has the file.
    virtual TXalMemoryStream* GetOrLoad(std::string_view name);
    // Releases every entry; the whole limit is free again.
    virtual void Clear();
    // A copy at the cached stream's position, owned by the caller; nil when not cached.
    virtual TXalMemoryStream* GetStreamCopy(std::string_view name);
    // The cached stream itself (the cache keeps it); nil when not cached.
    virtual TXalMemoryStream* GetStream(std::string_view name);
    // Caches a copy of `stream` (which stays the caller's). A name already cached is replaced
    // and its old stream released. A stream larger than the limit is not cached.
    virtual void AddStream(std::string_view name, const TXalMemoryStream& stream);

    bool Contains(std::string_view name) const;
    // The entry of a cached name; nil when not cached.
    TMemoryStreamInfo* FindInfo(std::string_view name) const;
    // The cached names, newest first; owned by the caller.
    class TNewStringList* ListNames() const;
    int GetCount() const;

    int32_t MaxSize = 0;
    int32_t CacheMiss = 0;
    int32_t CacheHit = 0;
    int32_t PotentialCacheSize = 0;
    int32_t AvailableSize = 0;
    // Set when GetOrLoad had to load a file; its readers clear it.
    uint8_t FLoadedFlag = 0;

protected:
    void Stamp(TMemoryStreamInfo* info) const;

    TDicoOrdreInsertion* FDico = nullptr;
};

// The last-use time of an entry (the game clock when it was stamped).
double LastUseTime(const TMemoryStreamInfo* info);
