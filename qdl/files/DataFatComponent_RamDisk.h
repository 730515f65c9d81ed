#pragma once
// Files held in memory under their data names, in a size-bounded cache.

#include <string>

#include "qdl/files/DataFatComponent.h"

class TSuperMemoryStreamManagor;

class TDataFatComponent_RamDisk : public TSuperDataFatComponent {
    XAL_CLASS(TDataFatComponent_RamDisk, TSuperDataFatComponent)
public:
    static TDataFatComponent_RamDisk* CreateOn(std::string_view folder, int32_t limitInKilobytes);
    void ReleaseResources() override;

    void FindFiles(TNewStringList* list, std::string_view mask, bool recursive) override;
    void FindFilesIn(TNewStringList* list, std::string_view folder, std::string_view fileName) override;
    bool FileExists(std::string_view name, void*& entryInfo) override;
    int32_t FileAge(std::string_view name, void* entryInfo) override;
    int32_t FileSize(std::string_view name, void* entryInfo) override;
    TXalMemoryStream* OpenStream(std::string_view name, void* entryInfo) override;
    bool DirectoryExists(std::string_view name) override;
    std::string GetRootFolder() const override { return FRootFolder; }
    TVirtualFileStream* OpenVirtualStream(std::string_view name, void* entryInfo) override;

    // The cache, whose keys are CacheKey(name); add files through it.
    TSuperMemoryStreamManagor* GetCache() const { return FCache; }
    // The cache key of a data name: "\" between folders, no leading or doubled separator.
    static std::string CacheKey(std::string_view name);

private:
    std::string FRootFolder;
    TSuperMemoryStreamManagor* FCache = nullptr;
};

// The mask listing shared by the in-memory sources: `names` in their walking order, each
// added as stored. A folder part holding "*" lists recursively below the last folder before
// it; a non-recursive listing leaves out the files of sub-folders.
void AddNamesMatchingMask(TNewStringList* list, const TNewStringList& names, std::string_view mask, bool recursive);
// The names below `folder` whose file-name part is `fileName` (both without regard to case).
void AddNamesInFolder(TNewStringList* list, const TNewStringList& names, std::string_view folder,
                      std::string_view fileName);
