/*
 * Sends developer messages to one of three places: the hook if it is set, else the named file,
 * else stderr. With output off, even the hook is not called.
 */
#include "platform/DebugOutput.h"

#include <cstdio>

#include "platform/FileSystem.h"

namespace platform {

namespace {
bool gOn = false;
std::string gFile;
TDebugSink gSink = nullptr;
void* gSinkCtx = nullptr;
}  // namespace

void SetDebugOutputOn(bool on) { gOn = on; }
bool DebugOutputOn() { return gOn; }
void SetDebugOutputFile(const std::string& path) { gFile = path; }
const std::string& DebugOutputFile() { return gFile; }

void SetDebugSink(TDebugSink sink, void* ctx) {
    gSink = sink;
    gSinkCtx = ctx;
}

void DebugOutput(std::string_view kind, std::string_view text) {
    if (!gOn) return;
    if (gSink) {
        gSink(kind, text, gSinkCtx);
        return;
    }
    std::FILE* f = stderr;
    bool own = false;
    if (!gFile.empty()) {
        f = std::fopen(ResolvePath(gFile).c_str(), "ab");
        if (!f) return;
        own = true;
    }
    // The views need not end in a zero byte, so their lengths go along as the precision.
    std::fprintf(f, "[%.*s] %.*s\n", int(kind.size()), kind.data(), int(text.size()), text.data());
    if (own) std::fclose(f); else std::fflush(f);
}

}  // namespace platform
