/*
 * Answers questions about the host, the user and the command line from system calls, the
 * environment and /proc. The arguments live in one shared list, filled either by
 * SetProcessArguments or by the first ProcessArguments call that finds it unset.
 */
#include "platform/SystemInfo.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/FileSystem.h"

namespace platform {

namespace {
std::vector<std::string> gArgs;
bool gArgsKnown = false;
}  // namespace

bool GetComputerName(std::string& name) {
    char buf[256];
    if (::gethostname(buf, sizeof buf) != 0) return false;
    // A name cut to fit the buffer may come without its terminator.
    buf[sizeof buf - 1] = 0;
    name = buf;
    return !name.empty();
}

bool GetLoginName(std::string& name) {
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    // A zero result with a null entry means that no such user exists, so both are tested before
    // falling back to USER.
    if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name && *found->pw_name) {
        name = found->pw_name;
        return true;
    }
    if (const char* u = std::getenv("USER"); u && *u) {
        name = u;
        return true;
    }
    return false;
}

void SetProcessArguments(int argc, const char* const* argv) {
    gArgs.clear();
    for (int i = 0; i < argc; ++i) gArgs.emplace_back(argv[i] ? argv[i] : "");
    gArgsKnown = true;
}

const std::vector<std::string>& ProcessArguments() {
    if (!gArgsKnown) {
        // Set before reading, so a failed read is not tried again.
        gArgsKnown = true;
        std::string raw;
        if (ReadWholeFile("/proc/self/cmdline", raw)) {
            size_t pos = 0;
            while (pos < raw.size()) {
                size_t end = raw.find('\0', pos);
                if (end == std::string::npos) end = raw.size();
                // Empty arguments are kept, and the closing NUL adds none.
                gArgs.emplace_back(raw.substr(pos, end - pos));
                pos = end + 1;
            }
        }
    }
    return gArgs;
}

}  // namespace platform
