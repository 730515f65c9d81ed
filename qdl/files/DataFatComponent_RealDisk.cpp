#include "qdl/files/DataFatComponent_RealDisk.h"

#include "foundation/services/FileUtils.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"
#include "platform/FileSystem.h"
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
}  // namespace

TDataFatComponent_RealDisk* TDataFatComponent_RealDisk::CreateOnFolder(std::string_view folder) {
    TDataFatComponent_RealDisk* d = XalNew<TDataFatComponent_RealDisk>();
    d->FRootFolder = platform::ResolvePath(folder);
    if (d->FRootFolder.empty() || d->FRootFolder.back() != '/') d->FRootFolder += '/';
    return d;
}

bool TDataFatComponent_RealDisk::DiskPathOf(std::string_view name, std::string& path) const {
    std::string n = platform::ToSlashes(name);
    if (n.size() >= FRootFolder.size() && XalSameTextAZ(std::string_view(n).substr(0, FRootFolder.size()), FRootFolder))
        n.erase(0, FRootFolder.size());
    std::string joined;
    if (!platform::JoinBelowRoot(FRootFolder, n, joined)) return false;
    // Each step below the root (itself resolved when the source was made) is found without
    // regard to case.
    path = platform::ResolvePath(joined);
    return true;
}

bool TDataFatComponent_RealDisk::FileExists(std::string_view name, void*& entryInfo) {
    entryInfo = nullptr;
    std::string p;
    return DiskPathOf(name, p) && Disk().FileExists(p);
}

int32_t TDataFatComponent_RealDisk::FileAge(std::string_view name, void*) {
    std::string p;
    return DiskPathOf(name, p) ? Disk().FileAge(p) : -1;
}

int32_t TDataFatComponent_RealDisk::FileSize(std::string_view name, void*) {
    std::string p;
    return DiskPathOf(name, p) ? Disk().FileSize(p) : -1;
}

TXalMemoryStream* TDataFatComponent_RealDisk::OpenStream(std::string_view name, void*) {
    std::string p;
    if (!DiskPathOf(name, p)) throw EDataFileNotFound(std::string(name), "the name leaves the data root");
    if (!Disk().FileExists(p)) throw EDataFileNotFound(std::string(name), p);
    return Disk().LoadToStream(p);
}

bool TDataFatComponent_RealDisk::DirectoryExists(std::string_view name) {
    std::string p;
    return DiskPathOf(name, p) && Disk().DirectoryExists(p);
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
