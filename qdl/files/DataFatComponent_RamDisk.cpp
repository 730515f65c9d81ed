/*
 * Answers file questions from an in-memory stream cache and keeps no record per entry, so each
 * question looks the name up again. KeyOf brings a name to one key form before it reaches the
 * cache. Listings take the cache's names, compare them in "/" form through the mask and folder
 * helpers, and add them as stored. Once the cache is released, questions are answered as for a
 * missing file.
 */
#include "qdl/files/DataFatComponent_RamDisk.h"

#include "foundation/memory/SystemDataBuffer.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"
#include "platform/FileSystem.h"
#include "qdl/files/SuperMemoryStreamManagor.h"
#include "qdl/files/VirtualFileStream.h"

XAL_IMPLEMENT_CLASS(TDataFatComponent_RamDisk)
XAL_MARK_INTERNAL(TDataFatComponent_RamDisk)

namespace {
// Names compare with "/" between folders, whichever separator they were stored with.
bool StartsWithCI(std::string_view text, std::string_view prefix) {
    // The length test makes both compared pieces equally long; an empty prefix matches any text.
    return text.size() >= prefix.size() && XalSameTextAZ(text.substr(0, prefix.size()), prefix);
}
// Cache keys are data names with "\" between folders and no leading separator, so a name
// written with "/" finds the same entry.
std::string KeyOf(std::string_view name) {
    // "//Son///a.txt" becomes "Son\a.txt": separators are turned, the leading run is cut, then
    // doubled ones lose one character at a time until none is left. Letter case is kept.
    std::string k(name);
    for (char& c : k)
        if (c == '/') c = '\\';
    size_t i = 0;
    while (i < k.size() && k[i] == '\\') ++i;
    k.erase(0, i);
    size_t at;
    while ((at = k.find("\\\\")) != std::string::npos) k.erase(at, 1);
    return k;
}
}  // namespace

std::string TDataFatComponent_RamDisk::CacheKey(std::string_view name) { return KeyOf(name); }

void AddNamesMatchingMask(TNewStringList* list, const TNewStringList& names, std::string_view mask, bool recursive) {
    if (!list) return;
    const std::string m = platform::ToSlashes(mask);
    const size_t sep = m.rfind('/');
    std::string folder = sep == std::string::npos ? std::string() : m.substr(0, sep);
    std::string fileMask = sep == std::string::npos ? m : m.substr(sep + 1);
    if (folder.find('*') != std::string::npos) {
        // List below the last folder that has no star, whatever the caller asked.
        while (!folder.empty() && folder.find('*') != std::string::npos) {
            const size_t s = folder.rfind('/');
            folder = s == std::string::npos ? std::string() : folder.substr(0, s);
        }
        if (folder.empty()) return;
        // The mask is about to contain a "/", and the test for direct children would drop the very
        // names it has to match.
        recursive = true;
        // For "Data/S*n/x.txt" the folder has shrunk from "Data/S*n" to "Data", and the mask
        // becomes "S*n/x.txt".
        fileMask = m.substr(folder.size() + 1);
    }
    // The closing "/" keeps "Data" from also taking in "Database/a.txt"; an empty folder stays
    // empty and lets all names through.
    if (!folder.empty()) folder += '/';
    for (int i = 0; i < names.GetCount(); ++i) {
        const std::string& stored = names.GetString(i);
        const std::string n = platform::ToSlashes(stored);
        if (!StartsWithCI(n, folder)) continue;
        const std::string_view rest = std::string_view(n).substr(folder.size());
        if (!recursive && rest.find('/') != std::string_view::npos) continue;
        // The mask is tried on the whole rest below the folder, subfolders included, not on the
        // file name alone.
        if (platform::MatchMask(fileMask, rest)) list->Add(stored);
    }
}

void AddNamesInFolder(TNewStringList* list, const TNewStringList& names, std::string_view folder,
                      std::string_view fileName) {
    if (!list) return;
    std::string f = platform::ToSlashes(folder);
    if (!f.empty() && f.back() != '/') f += '/';
    for (int i = 0; i < names.GetCount(); ++i) {
        const std::string& stored = names.GetString(i);
        const std::string n = platform::ToSlashes(stored);
        const size_t s = n.rfind('/');
        const std::string_view file = std::string_view(n).substr(s == std::string::npos ? 0 : s + 1);
        // Any depth below the folder counts, and fileName is compared literally: "Data" and
        // "a.txt" find "Data\Son\A.TXT".
        if (StartsWithCI(n, f) && XalSameTextAZ(file, fileName)) list->Add(stored);
    }
}

TDataFatComponent_RamDisk* TDataFatComponent_RamDisk::CreateOn(std::string_view folder, int32_t limitInKilobytes) {
    TDataFatComponent_RamDisk* r = XalNew<TDataFatComponent_RamDisk>();
    r->FRootFolder = platform::ToSlashes(folder);
    // An empty folder becomes "/".
    if (r->FRootFolder.empty() || r->FRootFolder.back() != '/') r->FRootFolder += '/';
    r->FCache = TSuperMemoryStreamManagor::Create(limitInKilobytes);
    return r;
}

void TDataFatComponent_RamDisk::ReleaseResources() {
    // Set to nil as well, which the FCache tests in the other methods rely on.
    XalFreeAndNil(FCache);
    TSuperDataFatComponent::ReleaseResources();
}

bool TDataFatComponent_RamDisk::FileExists(std::string_view name, void*& entryInfo) {
    entryInfo = nullptr;
    return FCache && FCache->Contains(KeyOf(name));
}

int32_t TDataFatComponent_RamDisk::FileAge(std::string_view name, void*) {
    const TMemoryStreamInfo* info = FCache ? FCache->FindInfo(KeyOf(name)) : nullptr;
    // -1 covers both a name that is not cached and a released cache; the base class would answer
    // 0.
    return info ? info->XalFileAge : -1;
}

int32_t TDataFatComponent_RamDisk::FileSize(std::string_view name, void*) {
    const TMemoryStreamInfo* info = FCache ? FCache->FindInfo(KeyOf(name)) : nullptr;
    return info ? info->MemoryStreamSize : -1;
}

TXalMemoryStream* TDataFatComponent_RamDisk::OpenStream(std::string_view name, void*) {
    if (!FCache) throw EDataFileNotFound(std::string(name), "no RAM disk cache");
    // No FileExists test comes first: what happens to a name that is not cached is up to
    // GetOrLoad.
    return FCache->GetOrLoad(KeyOf(name));
}

bool TDataFatComponent_RamDisk::DirectoryExists(std::string_view name) {
    if (!FCache) return false;
    // A folder is there when a cached file lies below it; the name is literal, never a mask.
    std::string folder = KeyOf(name);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    // "Son/" was cut to "Son" and now gets one separator, so "Son\a.txt" counts and "Sonata\a.txt"
    // does not. An empty name leaves an empty prefix, so the root exists as soon as a file is
    // cached.
    if (!folder.empty()) folder += '\\';
    TNewStringList* names = FCache->ListNames();
    bool any = false;
    // The first hit ends the loop through its condition, not a return, so the name list is still
    // released below.
    for (int i = 0; i < names->GetCount() && !any; ++i) {
        const std::string n = KeyOf(names->GetString(i));
        any = n.size() > folder.size() && StartsWithCI(n, folder);
    }
    XalFree(names);
    return any;
}

void TDataFatComponent_RamDisk::FindFiles(TNewStringList* list, std::string_view mask, bool recursive) {
    if (!FCache) return;
    // The list from ListNames has to be released here; a nil target list is dealt with in the
    // helper.
    TNewStringList* names = FCache->ListNames();
    AddNamesMatchingMask(list, *names, mask, recursive);
    XalFree(names);
}

void TDataFatComponent_RamDisk::FindFilesIn(TNewStringList* list, std::string_view folder, std::string_view fileName) {
    if (!FCache) return;
    TNewStringList* names = FCache->ListNames();
    AddNamesInFolder(list, *names, folder, fileName);
    XalFree(names);
}

TVirtualFileStream* TDataFatComponent_RamDisk::OpenVirtualStream(std::string_view name, void* entryInfo) {
    // The stream is opened before CreateOn runs, so no view is made when OpenStream throws.
    return TVirtualFileStream_RamDisk::CreateOn(this, entryInfo, name, OpenStream(name, entryInfo));
}
