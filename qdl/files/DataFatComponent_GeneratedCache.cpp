/*
 * Puts a name filter in front of the real-disk source: the questions about one file overridden
 * here go to the disk only when IsGeneratedName accepts the name. Refused names get a missing
 * file's answer, false or -1, or EDataFileNotFound from the two open calls. Listings and folder
 * questions find nothing whatever the name, so a file here has to be asked for by its name.
 */
#include "qdl/files/DataFatComponent_GeneratedCache.h"

#include "foundation/text/TextCase.h"
#include "platform/FileSystem.h"

XAL_IMPLEMENT_CLASS(TDataFatComponent_GeneratedCache)
XAL_MARK_INTERNAL(TDataFatComponent_GeneratedCache)

TDataFatComponent_GeneratedCache* TDataFatComponent_GeneratedCache::CreateOnFolder(std::string_view folder) {
    auto* c = XalNew<TDataFatComponent_GeneratedCache>();
    c->InitRoot(folder);
    return c;
}

bool TDataFatComponent_GeneratedCache::IsGeneratedName(std::string_view name) {
    const std::string n = platform::ToSlashes(name);
    size_t start = 0;
    // Only parts followed by a slash are tested, which leaves the file name out:
    // "Son\zzGen_2\a.bin" passes on its second step, "Son\zzGen.txt" does not pass.
    for (size_t slash; (slash = n.find('/', start)) != std::string::npos; start = slash + 1) {
        if (IsGeneratedFolder(std::string_view(n).substr(start, slash - start))) return true;
    }
    return false;
}

bool TDataFatComponent_GeneratedCache::IsGeneratedFolder(std::string_view folderName) {
    return folderName.size() >= 5 && XalSameTextAZ(folderName.substr(0, 5), "zzGen");
}

// Overridden to keep the disk source's own listing from showing through.
void TDataFatComponent_GeneratedCache::FindFiles(TNewStringList*, std::string_view, bool) {}
void TDataFatComponent_GeneratedCache::FindFilesIn(TNewStringList*, std::string_view, std::string_view) {}

bool TDataFatComponent_GeneratedCache::FileExists(std::string_view name, void*& entryInfo) {
    // Cleared here since a refused name skips the disk call, and the caller's pointer would keep
    // its old value.
    entryInfo = nullptr;
    return IsGeneratedName(name) && TDataFatComponent_RealDisk::FileExists(name, entryInfo);
}

int32_t TDataFatComponent_GeneratedCache::FileAge(std::string_view name, void* entryInfo) {
    return IsGeneratedName(name) ? TDataFatComponent_RealDisk::FileAge(name, entryInfo) : -1;
}

bool TDataFatComponent_GeneratedCache::FindFileAge(std::string_view name, int32_t& age) {
    // A refused name leaves age untouched, unlike FileAge, which gives -1.
    return IsGeneratedName(name) && TDataFatComponent_RealDisk::FindFileAge(name, age);
}

int32_t TDataFatComponent_GeneratedCache::FileSize(std::string_view name, void* entryInfo) {
    return IsGeneratedName(name) ? TDataFatComponent_RealDisk::FileSize(name, entryInfo) : -1;
}

TXalMemoryStream* TDataFatComponent_GeneratedCache::OpenStream(std::string_view name, void* entryInfo) {
    if (!IsGeneratedName(name)) throw EDataFileNotFound(std::string(name), "not a generated file");
    return TDataFatComponent_RealDisk::OpenStream(name, entryInfo);
}

// False even for a zzGen folder that is on the disk.
bool TDataFatComponent_GeneratedCache::DirectoryExists(std::string_view) { return false; }

TVirtualFileStream* TDataFatComponent_GeneratedCache::OpenVirtualStream(std::string_view name, void* entryInfo) {
    // An exception here, where the base source gives nil.
    if (!IsGeneratedName(name)) throw EDataFileNotFound(std::string(name), "not a generated file");
    return TDataFatComponent_RealDisk::OpenVirtualStream(name, entryInfo);
}
