/*
 * Runs disk operations against a current folder kept in the object, with a stack to save and
 * restore it. Resolve turns a path into a native one from that folder, and the file operations go
 * through it, so PushDir and PopDir change what a relative path means for the calls that follow.
 * Each PushDir needs a matching PopDir.
 */
#include "qdl/files/PileCurrentDir.h"

#include "foundation/services/FileUtils.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "platform/FileSystem.h"
#include "qdl/files/DataFatComponent.h"

XAL_IMPLEMENT_CLASS(TPileCurrentDir)
XAL_MARK_INTERNAL(TPileCurrentDir)

namespace {
TPileCurrentDir* gPileCurrentDir = nullptr;
}

TPileCurrentDir* TPileCurrentDir::Global() {
    if (!gPileCurrentDir) XalNew<TPileCurrentDir>();
    return gPileCurrentDir;
}

TPileCurrentDir* TPileCurrentDir::GlobalIfAny() { return gPileCurrentDir; }

void TPileCurrentDir::RegisterVarGlobal() { gPileCurrentDir = this; }

void TPileCurrentDir::AfterConstruction() {
    TSuperXalObjectSingleton::AfterConstruction();
    FStack = XalNew<TNewStringList>();
    // Read once; a later change of the process's folder is not followed.
    FCurrent = platform::CurrentFolder();
}

void TPileCurrentDir::ReleaseResources() {
    if (gPileCurrentDir == this) gPileCurrentDir = nullptr;
    XalFreeAndNil(FStack);
    TSuperXalObjectSingleton::ReleaseResources();
}

int TPileCurrentDir::GetDepth() const { return FStack ? FStack->GetCount() : 0; }

// With "/game/data" current, "..\Save\a.txt" becomes "/game/data/../Save/a.txt", then
// "/game/Save/a.txt", and ResolvePath gets that. An empty path means the current folder.
std::string TPileCurrentDir::Resolve(std::string_view path) const {
    std::string p = platform::ToSlashes(path);
    if (p.empty()) return FCurrent;
    if (p[0] != '/') p = FCurrent + "/" + p;
    // Resolve "." and ".." lexically from the file-system root.
    std::string lexical;
    if (!platform::JoinBelowRoot("/", p, lexical)) lexical = "/";  // ".." above "/" stays at "/"
    return platform::ResolvePath(lexical);
}

// Resolve must run before FCurrent changes, since folder is relative to the old one. Whether the
// folder exists is not checked.
void TPileCurrentDir::PushDir(std::string_view folder) {
    FStack->Add(FCurrent);
    std::string f = Resolve(folder);
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    FCurrent = f;
}

void TPileCurrentDir::PopDir() {
    if (!FStack || FStack->GetCount() == 0) return;
    FCurrent = FStack->GetString(FStack->GetCount() - 1);
    FStack->DeleteLast();
}

TXalMemoryStream* TPileCurrentDir::LoadToStream(std::string_view path) const {
    const std::string p = Resolve(path);
    // A missing file and one that fails to read both reach the caller as EDataFileNotFound; only
    // the detail text differs.
    if (!platform::FileExists(p)) throw EDataFileNotFound(std::string(path), p);
    try {
        return TXalMemoryStream::CreateFromFile(p);
    } catch (const EStreamError& e) {
        throw EDataFileNotFound(std::string(path), e.what());
    }
}

bool TPileCurrentDir::FileExists(std::string_view path) const { return platform::FileExists(Resolve(path)); }

bool TPileCurrentDir::DirectoryExists(std::string_view path) const { return platform::FolderExists(Resolve(path)); }

// GetFileDate answers -1 for a missing file or a folder itself: one status read.
int32_t TPileCurrentDir::FileAge(std::string_view path) const { return GetFileDate(Resolve(path)); }

int32_t TPileCurrentDir::FileSize(std::string_view path) const {
    const int64_t n = platform::FileSize(Resolve(path));
    // Larger sizes are capped: 3000000000 gives 2147483647, where a plain cast could turn negative
    // and look like a missing file.
    return n < 0 ? -1 : int32_t(n > INT32_MAX ? INT32_MAX : n);
}

bool TPileCurrentDir::CopyFile(std::string_view source, std::string_view destination) const {
    std::string bytes;
    // The source is read whole before the destination is touched, so a failed read leaves the
    // destination as it was.
    if (!platform::ReadWholeFile(Resolve(source), bytes)) return false;
    const std::string d = Resolve(destination);
    ForceFolderOf(d);
    EnsureWritable(d);
    return platform::WriteWholeFile(d, bytes);
}

// The caller owns the handle and must close it.
std::FILE* TPileCurrentDir::CreateFileStream(std::string_view path) const {
    if (path.empty()) return nullptr;
    const std::string d = Resolve(path);
    ForceFolderOf(d);
    if (platform::FileExists(d)) EnsureWritable(d);
    return platform::OpenFile(d, "wb");
}

void TPileCurrentDir::ForceDirectories(std::string_view path) const {
    // An empty path would resolve to the current folder, so it is skipped.
    if (!path.empty()) platform::CreateFolders(Resolve(path));
}
