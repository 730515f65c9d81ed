#pragma once
// The per-user folder of the files generated from a data pack. A pack is never written, and the
// data tree or the program's folder may be shared, read-only or gone: what the loaders make of
// the pack's texts (binaries, dependency lists, bitmap caches) lives here instead, under the
// same names. Only generated names are answered (a folder step beginning with "zzGen": "zzGen",
// "zzGen_<n>", "zzGenInter"), so the folder never adds nor hides a data file, and it lists
// nothing.

#include <string>
#include <string_view>

#include "qdl/files/DataFatComponent_RealDisk.h"

class TDataFatComponent_GeneratedCache : public TDataFatComponent_RealDisk {
    XAL_CLASS(TDataFatComponent_GeneratedCache, TDataFatComponent_RealDisk)
public:
    static TDataFatComponent_GeneratedCache* CreateOnFolder(std::string_view folder);
    // A folder step (not the file name) is a generated folder.
    static bool IsGeneratedName(std::string_view name);
    // The one rule for a generated folder's name: it begins with "zzGen", in any case. The
    // packer and the loaders' caches both go by it.
    static bool IsGeneratedFolder(std::string_view folderName);

    void FindFiles(TNewStringList* list, std::string_view mask, bool recursive) override;
    void FindFilesIn(TNewStringList* list, std::string_view folder, std::string_view fileName) override;
    bool FileExists(std::string_view name, void*& entryInfo) override;
    int32_t FileAge(std::string_view name, void* entryInfo) override;
    bool FindFileAge(std::string_view name, int32_t& age) override;
    int32_t FileSize(std::string_view name, void* entryInfo) override;
    TXalMemoryStream* OpenStream(std::string_view name, void* entryInfo) override;
    bool DirectoryExists(std::string_view name) override;
    TVirtualFileStream* OpenVirtualStream(std::string_view name, void* entryInfo) override;
};
