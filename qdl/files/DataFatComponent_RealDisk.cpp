#include "qdl/files/DataFatComponent_RealDisk.h"

#include <climits>

#include "foundation/services/FileUtils.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "qdl/files/PileCurrentDir.h"
#include "qdl/files/VirtualFileStream.h"

XAL_IMPLEMENT_CLASS(TDataFatComponent_RealDisk)
XAL_MARK_INTERNAL(TDataFatComponent_RealDisk)

namespace {
// Listed names come back in the data's own form: relative to the root, "\" between folders.
std::string ToDataName(const std::string& diskPath, const std::string& root) {
    std::string rel = diskPath.size() >= root.size() ? diskPath.substr(root.size()) : diskPath;
    for (char& c : rel)
        if (c == '/') c = '\\';
    return rel;
}

TPileCurrentDir& Disk() { return *TPileCurrentDir::Global(); }

// A path from DiskPathOf below an absolute root is already whole and resolved: one status
// read answers existence, date and size without resolving it again through the current folder.
platform::TFileStatus StatusOf(const std::string& diskPath) {
    return platform::GetFileStatus(!diskPath.empty() && diskPath[0] == '/' ? diskPath : Disk().Resolve(diskPath));
}

// The whole file at a native path as a memory stream, read by the platform in one call.
// EStreamError when it cannot be read whole, as TXalMemoryStream::CreateFromFile reports it.
TXalMemoryStream* ReadWholeDiskFile(const std::string& path) {
    TXalMemoryStream* stream = nullptr;
    std::string why;
    const bool read = platform::ReadWholeFileInto(
        path,
        [&stream](size_t size) {
            stream = new TXalMemoryStream(int64_t(size));
            return static_cast<uint8_t*>(stream->Memory());
        },
        why);
    if (read) return stream;
    if (stream) stream->Free();
    throw EStreamError("cannot read file \"" + path + "\": " + why);
}

// A data name joined below the root, before its steps are matched to the disk's case.
bool JoinedBelow(const std::string& root, std::string_view name, std::string& joined) {
    std::string n = platform::ToSlashes(name);
    if (n.size() >= root.size() && XalSameTextAZ(std::string_view(n).substr(0, root.size()), root)) n.erase(0, root.size());
    return platform::JoinBelowRoot(root, n, joined);
}
}  // namespace

TDataFatComponent_RealDisk* TDataFatComponent_RealDisk::CreateOnFolder(std::string_view folder) {
    TDataFatComponent_RealDisk* d = XalNew<TDataFatComponent_RealDisk>();
    d->InitRoot(folder);
    return d;
}

void TDataFatComponent_RealDisk::InitRoot(std::string_view folder) {
    FRootFolder = platform::ResolvePath(folder);
    if (FRootFolder.empty() || FRootFolder.back() != '/') FRootFolder += '/';
}

bool TDataFatComponent_RealDisk::DiskPathOf(std::string_view name, std::string& path) const {
    std::string joined;
    if (!JoinedBelow(FRootFolder, name, joined)) return false;
    // Each step below the root (itself resolved when the source was made) is found without
    // regard to case.
    path = platform::ResolvePath(joined);
    return true;
}

bool TDataFatComponent_RealDisk::FindOnDisk(std::string_view name, std::string& path, platform::TFileStatus& status) const {
    status = platform::TFileStatus{};
    std::string joined;
    if (!JoinedBelow(FRootFolder, name, joined)) return false;
    if (!joined.empty() && joined[0] == '/') {
        status = platform::GetResolvedFileStatus(joined, path);
    } else {
        path = platform::ResolvePath(joined);
        status = StatusOf(path);
    }
    return true;
}

bool TDataFatComponent_RealDisk::FileExists(std::string_view name, void*& entryInfo) {
    entryInfo = nullptr;
    std::string p;
    platform::TFileStatus s;
    if (!FindOnDisk(name, p, s) || !s.Exists || s.IsFolder) return false;
    FLastFound.Name.assign(name);
    FLastFound.Path = std::move(p);
    FLastFound.Size = s.Size;
    entryInfo = &FLastFound;
    return true;
}

int32_t TDataFatComponent_RealDisk::FileAge(std::string_view name, void*) {
    int32_t age = -1;
    return FindFileAge(name, age) ? age : -1;
}

bool TDataFatComponent_RealDisk::FindFileAge(std::string_view name, int32_t& age) {
    std::string p;
    platform::TFileStatus s;
    if (!FindOnDisk(name, p, s) || !s.Exists || s.IsFolder) return false;
    // The same packed local date as GetFileDate, from the status already read.
    age = int32_t(PackDosDateTime(platform::LocalTimeOf(s.ModifiedUnix)));
    return true;
}

bool TDataFatComponent_RealDisk::FindFileStatus(std::string_view name, TDataFileStatus& status) {
    status = TDataFileStatus{};
    std::string p;
    platform::TFileStatus s;
    if (!FindOnDisk(name, p, s) || !s.Exists || s.IsFolder) return false;
    status.Age = int32_t(PackDosDateTime(platform::LocalTimeOf(s.ModifiedUnix)));
    status.Size = s.Size;
    status.Ns = s.ModifiedNs;
    return true;
}

int32_t TDataFatComponent_RealDisk::FileSize(std::string_view name, void* entryInfo) {
    int64_t size = 0;
    if (entryInfo == &FLastFound && FLastFound.Name == name) {
        size = FLastFound.Size;
    } else {
        std::string p;
        platform::TFileStatus s;
        if (!FindOnDisk(name, p, s) || !s.Exists || s.IsFolder) return -1;
        size = s.Size;
    }
    return int32_t(size > INT32_MAX ? INT32_MAX : size);
}

TXalMemoryStream* TDataFatComponent_RealDisk::OpenStream(std::string_view name, void* entryInfo) {
    std::string p;
    if (entryInfo == &FLastFound && FLastFound.Name == name) {
        // FileExists has just found it: opening it tells whether it is still there.
        p = FLastFound.Path;
    } else {
        platform::TFileStatus s;
        if (!FindOnDisk(name, p, s)) throw EDataFileNotFound(std::string(name), "the name leaves the data root");
        if (!s.Exists || s.IsFolder) throw EDataFileNotFound(std::string(name), p);
    }
    if (p[0] != '/') return Disk().LoadToStream(p);
    try {
        return ReadWholeDiskFile(p);
    } catch (const EStreamError& e) {
        throw EDataFileNotFound(p, e.what());
    }
}

bool TDataFatComponent_RealDisk::DirectoryExists(std::string_view name) {
    std::string p;
    if (!DiskPathOf(name, p)) return false;
    const platform::TFileStatus s = StatusOf(p);
    return s.Exists && s.IsFolder;
}

void TDataFatComponent_RealDisk::FindFiles(TNewStringList* list, std::string_view mask, bool recursive) {
    std::string p;
    if (!list || !platform::JoinBelowRoot(FRootFolder, mask, p)) return;
    TNewStringList* found = XalNew<TNewStringList>();
    AddFiles(found, p, recursive);
    for (int i = 0; i < found->GetCount(); ++i) list->Add(ToDataName(found->GetString(i), FRootFolder));
    XalFree(found);
}

void TDataFatComponent_RealDisk::FindFilesIn(TNewStringList* list, std::string_view folder, std::string_view fileName) {
    std::string p;
    if (!list || !platform::JoinBelowRoot(FRootFolder, folder, p)) return;
    TNewStringList* found = XalNew<TNewStringList>();
    FindFilesNamed(found, p, fileName);
    for (int i = 0; i < found->GetCount(); ++i) list->Add(ToDataName(found->GetString(i), FRootFolder));
    XalFree(found);
}

TVirtualFileStream* TDataFatComponent_RealDisk::OpenVirtualStream(std::string_view name, void* entryInfo) {
    std::string p;
    if (!DiskPathOf(name, p)) throw EDataFileNotFound(std::string(name), "the name leaves the data root");
    return TVirtualFileStream_RealDisk::CreateOn(this, entryInfo, name, p);
}
