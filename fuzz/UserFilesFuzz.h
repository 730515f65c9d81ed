#pragma once
// The readers of the files a user (or anyone who can write in the user's folders) hands the
// program, on arbitrary bytes: the settings store ("settings.ini") and the AVI captures the
// developer tools read back (the network identities: PlayerIDsFuzz.h). Each reads the bytes
// from a memory file through its ordinary path, so nothing is written on disk. Any outcome but a
// crash, a hang, an out-of-bounds read or a broken promise of the reader is fine.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/UserStore.h"
#include "platform/video/AviWriter.h"

// The bytes as a file: a memory file's descriptor, named through /proc. Closed with the scope.
class TFuzzMemoryFile {
public:
    TFuzzMemoryFile(const uint8_t* data, size_t size) {
        FFd = ::memfd_create("xal-fuzz", 0);
        if (FFd < 0) return;
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::write(FFd, data + done, size - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        Path = "/proc/self/fd/" + std::to_string(FFd);
    }
    ~TFuzzMemoryFile() {
        if (FFd >= 0) ::close(FFd);
    }
    TFuzzMemoryFile(const TFuzzMemoryFile&) = delete;
    TFuzzMemoryFile& operator=(const TFuzzMemoryFile&) = delete;
    std::string Path;

private:
    int FFd = -1;
};

// The store reads what it can; a value it reads back is the one the file gave last for its name.
inline void XalFuzzUserStore(const uint8_t* data, size_t size) {
    TFuzzMemoryFile file(data, size);
    if (file.Path.empty()) return;
    const platform::TUserStore store(file.Path);
    std::string value;
    for (const char* key : {"Software\\Xalvor Systems\\Kardun", "Video", "Sound", ""})
        for (const char* name : {"ExeLocation", "Width", "Ignore", ""}) store.Read(key, name, value);
}

// A file read back names frames within its bytes, and each frame becomes a picture of the
// file's size or is refused with its reason.
inline void XalFuzzAvi(const uint8_t* data, size_t size) {
    TFuzzMemoryFile file(data, size);
    if (file.Path.empty()) return;
    platform::TAviFileInfo info;
    std::vector<std::vector<uint8_t>> frames;
    std::string error;
    if (!platform::ReadAviFile(file.Path, info, frames, error)) {
        if (error.empty()) __builtin_trap();
        return;
    }
    size_t total = 0;
    for (const auto& frame : frames) total += frame.size();
    if (total > size) __builtin_trap();
    std::vector<uint8_t> targa;
    for (const auto& frame : frames) {
        error.clear();
        if (!platform::AviFrameToTarga(info, frame, targa, error) && error.empty()) __builtin_trap();
    }
}
