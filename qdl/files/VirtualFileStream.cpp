/*
 * Gives readers one interface over a data file, whether it is an open disk file or a memory
 * stream. Each CreateOn acquires its backing, records through SetUp where the file came from, and
 * returns a view whose ReleaseResources closes or frees that backing. Both kinds pass seeks
 * through SeekTarget, which turns them into positions from the start, so their seek rules agree.
 */
#include "qdl/files/VirtualFileStream.h"

#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "qdl/files/DataFatComponent.h"

XAL_IMPLEMENT_CLASS(TVirtualFileStream)
XAL_MARK_INTERNAL(TVirtualFileStream)
XAL_IMPLEMENT_CLASS(TVirtualFileStream_RealDisk)
XAL_MARK_INTERNAL(TVirtualFileStream_RealDisk)
XAL_IMPLEMENT_CLASS(TVirtualFileStream_RamDisk)
XAL_MARK_INTERNAL(TVirtualFileStream_RamDisk)

namespace {
// The target of a seek, or -1 when it falls before the start or the origin is unknown.
int64_t SeekTarget(int64_t offset, TSeekOrigin origin, int64_t position, int64_t size) {
    // With size 100, End and -10 give 90; from position 5, Current and -10 give -5 and so -1. A
    // target past the end is not cut back here.
    int64_t t;
    switch (origin) {
        case TSeekOrigin::Beginning: t = offset; break;
        case TSeekOrigin::Current: t = position + offset; break;
        case TSeekOrigin::End: t = size + offset; break;
        default: return -1;
    }
    return t < 0 ? -1 : t;
}
}  // namespace

void TVirtualFileStream::SetUp(TSuperDataFatComponent* source, void* entryInfo, std::string_view name) {
    // Both pointers are only stored; the views never release the source or the entry.
    FSource = source;
    FEntryInfo = entryInfo;
    FFileName = std::string(name);
}

// ---- real disk ----

TVirtualFileStream_RealDisk* TVirtualFileStream_RealDisk::CreateOn(TSuperDataFatComponent* source, void* entryInfo,
                                                                   std::string_view name, const std::string& diskPath) {
    // Folders are refused first, because on POSIX systems opening a directory for reading can
    // succeed and only the reads then fail.
    std::FILE* f = platform::FolderExists(diskPath) ? nullptr : platform::OpenFile(diskPath, "rb");
    if (!f) throw EDataFileNotFound(std::string(name), diskPath);
    TVirtualFileStream_RealDisk* v = XalNew<TVirtualFileStream_RealDisk>();
    v->SetUp(source, entryInfo, name);
    v->FFile = f;
    // Taken once at opening, so GetSize and seeks from the end do not follow a later change of the
    // file's length. An unknown (negative) size counts as 0.
    v->FSize = platform::FileSize(diskPath);
    if (v->FSize < 0) v->FSize = 0;
    return v;
}

void TVirtualFileStream_RealDisk::ReleaseResources() {
    if (FFile) std::fclose(FFile);
    FFile = nullptr;
    TVirtualFileStream::ReleaseResources();
}

size_t TVirtualFileStream_RealDisk::Read(void* buffer, size_t count) {
    return FFile && count ? std::fread(buffer, 1, count, FFile) : 0;
}

int64_t TVirtualFileStream_RealDisk::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t pos = GetPosition();
    const int64_t t = SeekTarget(offset, origin, pos, FSize);
    // A refused or failed seek answers the position read beforehand, so callers detect it by
    // comparing the result with their target.
    if (t < 0 || !FFile || ::fseeko(FFile, off_t(t), SEEK_SET) != 0) return pos;
    return t;
}

int64_t TVirtualFileStream_RealDisk::GetPosition() { return FFile ? int64_t(::ftello(FFile)) : 0; }

int64_t TVirtualFileStream_RealDisk::GetSize() { return FSize; }

// ---- RAM disk ----

TVirtualFileStream_RamDisk* TVirtualFileStream_RamDisk::CreateOn(TSuperDataFatComponent* source, void* entryInfo,
                                                                 std::string_view name, TXalMemoryStream* stream) {
    TVirtualFileStream_RamDisk* v = nullptr;
    try {
        v = XalNew<TVirtualFileStream_RamDisk>();
    } catch (...) {
        // The stream already belongs to this call, so it must be freed when the view that would
        // own it cannot be made.
        XalFree(stream);
        throw;
    }
    v->SetUp(source, entryInfo, name);
    v->FStream = stream;
    return v;
}

void TVirtualFileStream_RamDisk::ReleaseResources() {
    TXalMemoryStream* s = FStream;
    // The field is cleared before the stream is freed, so the view never holds a pointer to a
    // freed stream.
    FStream = nullptr;
    XalFree(s);
    TVirtualFileStream::ReleaseResources();
}

size_t TVirtualFileStream_RamDisk::Read(void* buffer, size_t count) { return FStream ? FStream->Read(buffer, count) : 0; }

int64_t TVirtualFileStream_RamDisk::Seek(int64_t offset, TSeekOrigin origin) {
    if (!FStream) return 0;
    const int64_t pos = FStream->GetPosition();
    const int64_t t = SeekTarget(offset, origin, pos, FStream->GetSize());
    if (t < 0) return pos;
    return FStream->Seek(t, TSeekOrigin::Beginning);
}

int64_t TVirtualFileStream_RamDisk::GetPosition() { return FStream ? FStream->GetPosition() : 0; }

int64_t TVirtualFileStream_RamDisk::GetSize() { return FStream ? FStream->GetSize() : 0; }
