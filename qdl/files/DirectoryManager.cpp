#include "qdl/files/DirectoryManager.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "foundation/containers/XalFastBitmap.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/CommandLineOptions.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/XalUtils.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/UserStore.h"
#include "qdl/files/DataFatComponent_GeneratedCache.h"
#include "qdl/files/DataFatComponent_RamDisk.h"
#include "qdl/files/DataFatComponent_RealDisk.h"
#include "qdl/files/DirectoryManagerData.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/files/PileCurrentDir.h"
#include "qdl/files/SuperMemoryStreamManagor.h"

#ifndef XAL_DATA_ROOT
#define XAL_DATA_ROOT ""
#endif

XAL_IMPLEMENT_CLASS(TSuperDirectoryManager)
XAL_MARK_INTERNAL(TSuperDirectoryManager)
XAL_IMPLEMENT_CLASS(TDirectoryManager)
XAL_MARK_INTERNAL(TDirectoryManager)

namespace {
TDirectoryManager* gDirectoryManager = nullptr;

constexpr int32_t kRamDiskKilobytes = 32768;
TDirectoryManager::TDataPackOpenFn gDataPackOpener = nullptr;

// The root as a native folder path: "." and ".." steps resolved, ending in "/".
std::string WithTrailingSlash(std::string p) {
    p = platform::ToSlashes(p);
    if (!p.empty()) p = std::filesystem::path(p).lexically_normal().string();
    if (p.empty() || p.back() != '/') p += '/';
    return p;
}

std::vector<std::string> Steps(std::string_view path) {
    std::vector<std::string> out;
    const std::string p = platform::ToSlashes(path);
    size_t i = 0;
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        if (j > i) out.emplace_back(p.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

std::string ReplaceExtension(std::string_view name, std::string_view ext) {
    const std::string n(name);
    const size_t dot = n.rfind('.');
    const size_t sep = n.find_last_of("/\\");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return n + std::string(ext);
    return n.substr(0, dot) + std::string(ext);
}

TNewMultiDat& Sources() { return *TNewMultiDat::Global(); }

// Whether files may be made in the tree: its root folder (and its "Data" folder, when there
// is one) can be written, and is not marked read-only (a tree marked so is left alone even by
// a user the system would let write).
// A tree at or below a folder the environment keeps as it is (XAL_READ_ONLY_DATA, folders
// separated by ':'): the test runs name the checkout's data so, which they read and never write.
bool KeptAsItIs(const std::string& root) {
    const char* listed = std::getenv("XAL_READ_ONLY_DATA");
    if (!listed || !*listed || root.empty()) return false;
    std::error_code ec;
    const std::filesystem::path tree = std::filesystem::weakly_canonical(root, ec);
    if (ec) return false;
    for (std::string_view rest = listed; !rest.empty();) {
        const size_t colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (folder.empty()) continue;
        const std::filesystem::path kept = std::filesystem::weakly_canonical(folder, ec);
        if (ec) continue;
        auto k = kept.begin();
        for (auto t = tree.begin(); k != kept.end() && t != tree.end() && *k == *t; ++k, ++t) {
        }
        if (k == kept.end()) return true;
    }
    return false;
}

bool TreeWritable(const std::string& root) {
    if (KeptAsItIs(root)) return false;
    // A tree not made yet is made by its writers.
    for (const std::string& f : {root, root + "Data"}) {
        const platform::TFileStatus st = platform::GetFileStatus(f);
        if (st.Exists && (st.ReadOnly || ::access(f.c_str(), W_OK) != 0)) return false;
    }
    return true;
}

// A name for the user's cache folder of a data tree: the same tree always gets the same one.
std::string TreeTag(const std::string& root) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : root) h = (h ^ c) * 1099511628211ull;
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}
}  // namespace

TDirectoryManager* DirectoryManager() { return gDirectoryManager; }

std::string TDirectoryManager::BuildDataRoot() { return XAL_DATA_ROOT; }

TDirectoryManager* TDirectoryManager::Create(bool useProgramFolder) {
    std::string root;
    if (useProgramFolder) root = GetExeFolder();
    else root = BuildDataRoot();
    // A build made without its data root finds "Kardun" beside the program.
    if (root.empty()) root = GetExeDir() + "Kardun/";
    return CreateOnRoot(root);
}

TDirectoryManager* TDirectoryManager::CreateOnRoot(std::string_view root) {
    TDirectoryManager* dm = XalNew<TDirectoryManager>();
    try {
        dm->BuildOnRoot(root);
    } catch (...) {
        XalFree(dm);
        throw;
    }
    return dm;
}

void TDirectoryManager::BuildOnRoot(std::string_view rootIn) {
    const std::string root = WithTrailingSlash(std::string(rootIn));
    // A newer manager takes over the lookups: the one before it keeps no source.
    if (gDirectoryManager && gDirectoryManager != this) gDirectoryManager->DetachSources();
    gDirectoryManager = this;
    if (!CFFlags()) XalNew<TCFFlags>();
    InitPath(nullptr, root);
    FLayout = TDirectoryManagerData::CreateOnRoot(root);
    FRoot = root;
    if (!XalWarning()) XalNew<TXalWarning>();
    CreateSources(root);
}

void TDirectoryManager::CreateSources(const std::string& root, const std::string& generatedFolder) {
    TNewMultiDat& list = Sources();
    list.ReleaseAllSources();
    list.SetDataPackMode(false);
    FGeneratedCache.clear();
    FTreeReadOnly = false;
    FRamDisk = TDataFatComponent_RamDisk::CreateOn(root, kRamDiskKilobytes);
    list.AddSource(FRamDisk);
    FRealDisk = TDataFatComponent_RealDisk::CreateOnFolder(root);
    list.AddSource(FRealDisk);
    // A tree that cannot be written gets its generated files in the user's cache, as a pack
    // does, found there on the next start.
    FTreeReadOnly = !generatedFolder.empty() || !TreeWritable(root);
    if (!generatedFolder.empty()) {
        FGeneratedCache = generatedFolder;
        list.AddSource(TDataFatComponent_GeneratedCache::CreateOnFolder(FGeneratedCache));
    } else if (FTreeReadOnly) {
        FGeneratedCache = platform::UserCacheFolder() + "Tree-" + TreeTag(root) + "/";
        list.AddSource(TDataFatComponent_GeneratedCache::CreateOnFolder(FGeneratedCache));
        SendDebugMessage("Arborescence de donnees en lecture seule [" + root + "] : fichiers generes dans [" +
                         FGeneratedCache + "]");
    }
}

void TDirectoryManager::SendGeneratedTo(const std::string& folder) { CreateSources(FRoot, WithTrailingSlash(folder)); }

void TDirectoryManager::DetachSources() {
    FRamDisk = nullptr;
    FRealDisk = nullptr;
}

void TDirectoryManager::ReleaseResources() {
    if (gDirectoryManager == this) {
        gDirectoryManager = nullptr;
        // The sources this manager made go with it, unless the list released them already.
        if (TNewMultiDat* list = TNewMultiDat::GlobalIfAny()) {
            for (TSuperDataFatComponent* s : {static_cast<TSuperDataFatComponent*>(FRealDisk),
                                              static_cast<TSuperDataFatComponent*>(FRamDisk)}) {
                if (s && list->RemoveSource(s)) XalFree(s);
            }
        }
    }
    DetachSources();
    XalFreeAndNil(FLayout);
    TSuperDirectoryManager::ReleaseResources();
}

void TDirectoryManager::ApplyStartupOptions() {
    TXalLigneCommande* cl = XalLigneCommande();
    if (!cl) cl = XalNew<TXalLigneCommande>();
    bool missing = false;
    for (const char* name : {"-datapath", "-datapacker", "-UseRamDisk"}) missing |= !cl->IsDeclared(name);
    if (missing) {
        cl->Declare({"-datapath", "-datapacker", "-UseRamDisk"});
        cl->ParseArguments();
    }
    // The disk is the default source.
    cl->SetDefault("-datapacker", "0");
    cl->SetDefault("-UseRamDisk", "0");
    std::string dataPath;
    cl->GetValue("-datapath", dataPath);
    if (!dataPath.empty()) {
        // The start refused a value that names no data tree; one that went since is looked for
        // beside the program, as ever.
        std::string root = ResolveDataPath(dataPath, GetExeDir(), platform::CurrentFolder());
        root = WithTrailingSlash(root.empty() ? GetExeDir() + dataPath + "/Kardun/" : root);
        SendDebugMessage("Data root : " + root + " (-datapath=" + dataPath + ")");
        SetRoot(root);
        CreateSources(root);
    }
    if (cl->GetBool("-datapacker")) UseDataPack();
}

void TDirectoryManager::SetDataPackOpener(TDataPackOpenFn fn) { gDataPackOpener = fn; }

void TDirectoryManager::UseDataPack() { UseDataPackAt(GetExeDir() + kDataPackName); }

void TDirectoryManager::UseDataPackAt(const std::string& pack) {
    if (!gDataPackOpener) throw EXalError("data packs cannot be read: \"" + pack + "\" is not opened");
    // Opened before anything is released: a pack that cannot be read leaves the disk sources.
    TSuperDataFatComponent* source = gDataPackOpener(pack);
    if (!source) throw EXalError("the data pack \"" + pack + "\" could not be opened");
    TNewMultiDat& list = Sources();
    DetachSources();
    list.ReleaseAllSources();
    list.AddSource(source);
    // What the loaders generate from the pack is written and found again in the user's cache,
    // in a folder of that pack's own: the pack's dates may all be alike (a pack made without
    // them), so only its contents tell a binary made from another pack.
    const std::string tag = source->ContentTag();
    FTreeReadOnly = false;
    FGeneratedCache = platform::UserCacheFolder() + (tag.empty() ? std::string("Pack") : "Pack-" + tag) + "/";
    list.AddSource(TDataFatComponent_GeneratedCache::CreateOnFolder(FGeneratedCache));
    RemoveOlderPackCaches(pack, FGeneratedCache);
    void* info;
    FDemoMode = source->FileExists(kDemoMarker, info) ? 1 : 0;
    list.SetDataPackMode(true);
}

void TDirectoryManager::RemoveOlderPackCaches(const std::string& pack, const std::string& inUse) {
    namespace fs = std::filesystem;
    std::error_code failed;
    const fs::file_time_type packTime = fs::last_write_time(pack, failed);
    const std::string cache = platform::UserCacheFolder();
    if (failed || cache.empty()) return;
    const std::string kept = fs::path(inUse).parent_path().filename().string();  // inUse ends with "/"
    for (fs::directory_iterator it(cache, failed), end; !failed && it != end; it.increment(failed)) {
        const std::string name = it->path().filename().string();
        if (name != "Pack" && name.rfind("Pack-", 0) != 0) continue;
        std::error_code e;
        // Only real folders: a link planted there is not followed into what it names.
        if (name == kept || it->is_symlink(e) || !it->is_directory(e)) continue;
        // Made before the pack in use was written: the files of a pack that was replaced.
        if (fs::last_write_time(it->path(), e) >= packTime || e) continue;
        fs::remove_all(it->path(), e);
        if (!e) SendDebugMessage("Data pack : cache of an older pack removed [" + it->path().string() + "]");
    }
}

std::string TDirectoryManager::GeneratedRootFor(TSuperDataFatComponent* source) const {
    if (FTreeReadOnly && (!source || source == FRealDisk || source == FRamDisk)) return FGeneratedCache;
    if (source && !source->IsDataPack()) {
        std::string root = source->GetRootFolder();
        if (!root.empty()) return root;
    }
    // A pack is never written, nor the data tree or the program's folder beside it.
    if ((source && source->IsDataPack()) || Sources().IsDataPackMode())
        return FGeneratedCache.empty() ? platform::UserCacheFolder() : FGeneratedCache;
    return FRoot;
}

void TDirectoryManager::SetRoot(std::string_view path) {
    FRoot = WithTrailingSlash(std::string(path));
}

bool TDirectoryManager::FileExists(std::string_view name) const { return Sources().FileExists(name); }

bool TDirectoryManager::DirectoryExists(std::string_view name) { return Sources().DirectoryExists(name); }

int32_t TDirectoryManager::FileAge(std::string_view name) const { return Sources().FileAge(name); }

bool TDirectoryManager::TargaExists(std::string_view name) const { return FileExists(ReplaceExtension(name, ".TGA")); }

bool TDirectoryManager::TextureExists(std::string_view name) const {
    return FileExists(ReplaceExtension(name, ".b16")) || FileExists(name) ||
           FileExists(ReplaceExtension(name, ".TGA")) || FileExists(ReplaceExtension(name, ".BMP"));
}

TXalMemoryStream* TDirectoryManager::OpenFile(std::string_view name) {
    BeforeOpen(name);
    TSuperDataFatComponent* source = nullptr;
    TXalMemoryStream* s = Sources().OpenFileFrom(name, source);
    // Keep what another source gave in the RAM disk when asked to.
    if (FCacheToRamDisk && FRamDisk && source != FRamDisk && XalLigneCommande() &&
        XalLigneCommande()->GetBool("-UseRamDisk")) {
        if (auto* cache = FRamDisk->GetCache()) cache->AddStream(TDataFatComponent_RamDisk::CacheKey(name), *s);
    }
    return s;
}

TXalMemoryStream* TDirectoryManager::OpenFileOrDisk(std::string_view name, std::string_view diskPath) {
    if (!Sources().IsDataPackMode()) return TPileCurrentDir::Global()->LoadToStream(diskPath);
    BeforeOpen(name);
    return Sources().OpenFile(name);
}

void TDirectoryManager::FindFiles(TNewStringList* list, std::string_view mask, bool recursive) const {
    Sources().ListFiles(list, mask, recursive);
}

TNewStringList* TDirectoryManager::ListFiles(std::string_view mask, bool recursive) const {
    TNewStringList* list = XalNew<TNewStringList>();
    FindFiles(list, mask, recursive);
    return list;
}

void TDirectoryManager::FindFilesForLoader(TNewStringList* list, std::string_view mask, bool recursive) const {
    Sources().FindFilesForLoader(list, mask, recursive);
}

void TDirectoryManager::CheckFileOrDefault(std::string& name, std::string_view fallback) const {
    if (Sources().FileExists(name)) return;
    if (!CFFlags() || !CFFlags()->FNoWarningDialog)
        platform::ShowMessage("DataPacker, le fichier : " + name + " n\"existe pas. Fichier par defaut : " +
                              std::string(fallback));
    SendDebugMessage("le fichier : " + FRoot + name + " n\"existe pas.");
    name = std::string(fallback);
}

void TDirectoryManager::ForceDirectories(std::string_view path) const { platform::CreateFolders(path); }

TXalBitmap* TDirectoryManager::LoadBitmap(std::string name) {
    CheckFileOrDefault(name, kDefaultBitmap);
    TXalMemoryStream* s = OpenFile(name);
    TXalBitmap* b = nullptr;
    try {
        b = XalNew<TXalBitmap>();
        b->LoadFromStream(*s);
    } catch (...) {
        XalFree(b);
        XalFree(s);
        throw;
    }
    XalFree(s);
    return b;
}

TXalFastBitmap* TDirectoryManager::LoadFastBitmap(std::string name) {
    CheckFileOrDefault(name, kDefaultBitmap);
    TXalMemoryStream* s = OpenFile(name);
    TXalFastBitmap* b = nullptr;
    try {
        b = XalNew<TXalFastBitmap>();
        b->LoadFromStream(*s);
    } catch (...) {
        XalFree(b);
        XalFree(s);
        throw;
    }
    XalFree(s);
    return b;
}

std::string TDirectoryManager::MakeRelative(std::string_view path) const {
    return path.size() > FRoot.size() ? std::string(path.substr(FRoot.size())) : std::string();
}

std::string TDirectoryManager::CutRoot(std::string_view path) const {
    return IsUnderRoot(path) ? std::string(path.substr(FRoot.size())) : std::string(path);
}

bool TDirectoryManager::IsUnderRoot(std::string_view path) const {
    if (FRoot.empty()) return false;
    return XalUpperAZ(platform::ToSlashes(path)).find(XalUpperAZ(FRoot)) != std::string::npos;
}

std::string TDirectoryManager::GetRelativePath(std::string_view path) const { return RelativePathFrom(path, FRoot); }

std::string TDirectoryManager::RelativePathFrom(std::string_view path, std::string_view base) {
    const std::string p = platform::ToSlashes(path);
    const size_t sep = p.rfind('/');
    const std::string folder = sep == std::string::npos ? std::string() : p.substr(0, sep);
    const std::string file = (sep == std::string::npos ? p : p.substr(sep + 1)).substr(0, 255);
    const bool pathRooted = !p.empty() && p[0] == '/';
    const std::string b = platform::ToSlashes(base);
    const bool baseRooted = !b.empty() && b[0] == '/';
    std::string out;
    if (pathRooted != baseRooted) {
        // Not comparable (one relative, one absolute): the folder comes back unchanged.
        out = folder.empty() ? std::string() : folder + "/";
    } else {
        const std::vector<std::string> f = Steps(folder), r = Steps(b);
        size_t common = 0;
        while (common < f.size() && common < r.size() && XalSameTextAZ(f[common], r[common])) ++common;
        for (size_t i = common; i < r.size(); ++i) out += "../";
        for (size_t i = common; i < f.size(); ++i) out += f[i] + "/";
    }
    out += file;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

std::string TDirectoryManager::CleanBackslashes(std::string_view name) {
    std::string n(name);
    if (!n.empty() && n[0] == '\\') n.erase(0, 1);
    size_t at;
    while ((at = n.find("\\\\")) != std::string::npos) n.erase(at, 1);
    return n;
}

std::string TDirectoryManager::GetExeDrive() {
    // One tree on this system: every path starts at "/".
    return "/";
}

void CreateDataSourceSingletons() {
    TNewMultiDat::Global();
    if (!DirectoryManager()) TDirectoryManager::Create(false);
    TPileCurrentDir::Global();
}
