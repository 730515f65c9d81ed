/*
 * Reads and writes a pack through one descriptor that the object opens on construction and closes
 * on destruction. Every transfer names its own offset, so no file position links one call to the
 * next. Each write, cut, flush and rename first counts down a counter shared by the whole process,
 * which lets a test stop a save at a chosen step.
 */
#include "qdl/packs/DataPackFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/Stream.h"

namespace {
int gFailCountdown = 0;

// Reads errno, so it has to be called before another system call can change it.
std::string Reason() { return std::strerror(errno); }
}  // namespace

void TDataPackFile::FailNthWriteForTest(int n) { gFailCountdown = n; }

void TDataPackFile::CountWriteStep(const char* what) {
    // With the counter at 3, two steps pass and the third throws. The counter then rests at 0, so
    // only one step fails per setting.
    if (gFailCountdown > 0 && --gFailCountdown == 0)
        throw EXalWriteError(std::string("interrupted ") + what + " of \"" + FPath + "\"");
}

TDataPackFile::TDataPackFile(const std::string& path, TMode mode) : FPath(platform::ResolvePath(path)) {
    switch (mode) {
        case TMode::Read: FFd = ::open(FPath.c_str(), O_RDONLY | O_CLOEXEC); break;
        case TMode::ReadWrite: FFd = ::open(FPath.c_str(), O_RDWR | O_CLOEXEC); break;
        case TMode::CreateTemp: FFd = platform::CreateTempFile(FPath); break;
        case TMode::ReopenTemp: FFd = platform::ReopenTempFile(FPath); break;
    }
    if (FFd < 0) {
        const std::string verb = mode == TMode::CreateTemp ? "create" : "open";
        throw EStreamError("cannot " + verb + " the data pack \"" + path + "\": " + Reason());
    }
    struct stat st {};
    // A folder can be opened for reading, so success above does not prove a file. The destructor
    // does not run when a constructor throws, hence the close by hand.
    if (::fstat(FFd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(FFd);
        FFd = -1;
        throw EStreamError("the data pack \"" + path + "\" is a folder");
    }
}

TDataPackFile::~TDataPackFile() {
    if (FFd >= 0) ::close(FFd);
}

int64_t TDataPackFile::Size() const {
    struct stat st {};
    if (::fstat(FFd, &st) != 0) throw EDataPackError("cannot read the size of \"" + FPath + "\": " + Reason());
    return int64_t(st.st_size);
}

void TDataPackFile::ReadAt(int64_t offset, void* buffer, size_t count) const {
    auto* p = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        // pread may deliver less than asked: if 60 of 100 bytes arrive, the next turn asks for 40
        // at offset + 60. A return of 0 means the end of the file.
        const ssize_t n = ::pread(FFd, p, count, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EDataPackError("the data pack \"" + FPath + "\" ends before its data (truncated or damaged)");
        p += n;
        offset += n;
        count -= size_t(n);
    }
}

void TDataPackFile::WriteAt(int64_t offset, const void* buffer, size_t count) {
    // Counted once per call, however many pwrite turns follow, and before the first byte, so a
    // staged failure leaves the file as it was.
    CountWriteStep("write");
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = ::pwrite(FFd, p, count, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EXalWriteError("cannot write the data pack \"" + FPath + "\": " + Reason());
        p += n;
        offset += n;
        count -= size_t(n);
    }
}

void TDataPackFile::Truncate(int64_t size) {
    CountWriteStep("cut");
    if (::ftruncate(FFd, off_t(size)) != 0)
        throw EXalWriteError("cannot cut the data pack \"" + FPath + "\": " + Reason());
}

void TDataPackFile::Sync() {
    CountWriteStep("flush");
    // fdatasync may skip the file times but does write a changed size, which is needed to read the
    // data back.
    if (::fdatasync(FFd) != 0) throw EXalWriteError("cannot flush the data pack \"" + FPath + "\": " + Reason());
}

void ReplaceDataPackFile(const std::string& from, const std::string& to) {
    const std::string src = platform::ResolvePath(from), dst = platform::ResolvePath(to);
    if (gFailCountdown > 0 && --gFailCountdown == 0) throw EXalWriteError("interrupted rename of \"" + src + "\"");
    platform::KillAtPointIfAsked("pack-rename");
    // rename swaps the name atomically, so whoever opens the target gets the old pack or the new
    // one, never a mixture. Both paths must be on one file system.
    if (std::rename(src.c_str(), dst.c_str()) != 0)
        throw EXalWriteError("cannot put \"" + src + "\" in place of \"" + dst + "\": " + Reason());
}
