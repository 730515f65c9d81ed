#pragma once
// The status of a native path for the loaders, which ask it of every data file they load: a
// path spelt as on disk (nearly all of them) costs one status read, where resolving it first
// (ResolvePath, then GetFileStatus, which resolves again) costs three.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"

namespace qdlfiles {

// One status read of `path` taken as it is, filled as platform::GetFileStatus fills it.
inline bool ReadDiskStatus(const std::string& path, platform::TFileStatus& s) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    s.Exists = true;
    s.IsFolder = S_ISDIR(st.st_mode);
    s.ReadOnly = (st.st_mode & S_IWUSR) == 0;
    s.Size = int64_t(st.st_size);
    s.ModifiedUnix = int64_t(st.st_mtim.tv_sec);
    s.ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// What platform::ResolvePath(path) answers, with the status of what it names: a whole path
// (from "/") found as spelt is not resolved further; a miss looks for its steps under another
// case and reads the status of what that finds.
inline platform::TFileStatus ResolvedDiskStatus(const std::string& path, std::string& resolved) {
    platform::TFileStatus s;
    if (!path.empty() && path[0] == '/' && path.find('\\') == std::string::npos && ReadDiskStatus(path, s)) {
        resolved = path;
        return s;
    }
    resolved = platform::ResolvePath(path);
    if (resolved != path || resolved.empty() || resolved[0] != '/') s = platform::GetFileStatus(resolved);
    return s;
}

// The whole file at a native path, read with one open, one status and one read (the stdio path
// adds a buffer, two seeks and a second status per file). EStreamError when it cannot be read
// whole, as TXalMemoryStream::CreateFromFile reports it.
inline TXalMemoryStream* ReadWholeDiskFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EStreamError("cannot open file \"" + path + "\"");
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EStreamError("cannot read file \"" + path + "\"");
    }
    auto* stream = new TXalMemoryStream(int64_t(st.st_size));
    auto* at = static_cast<uint8_t*>(stream->Memory());
    size_t left = size_t(st.st_size);
    while (left > 0) {
        const ssize_t n = ::read(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Shorter than its status said (cut while read) or unreadable.
            ::close(fd);
            stream->Free();
            throw EStreamError("cannot read file \"" + path + "\"");
        }
        at += n;
        left -= size_t(n);
    }
    ::close(fd);
    return stream;
}

}  // namespace qdlfiles
