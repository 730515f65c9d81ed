/*
 * Walks the current stack with backward-cpp and resolves each frame to a line with its number,
 * address and function, then the source place or, failing that, the object file.
 */
#include "platform/CallStack.h"

#include <backward.hpp>

namespace platform {

std::vector<std::string> CaptureCallStack(int skip, int depth) {
    std::vector<std::string> lines;
    // Returning early also keeps a negative depth out of the unsigned casts below.
    if (depth <= 0) return lines;
    backward::StackTrace st;
    // This function and the capture's own frame are never shown.
    st.load_here(size_t(depth + skip + 2));
    // With skip 1 and depth 5, eight frames are asked for and three dropped here, so at most five
    // remain.
    st.skip_n_firsts(size_t(skip + 2));
    backward::TraceResolver resolver;
    resolver.load_stacktrace(st);
    for (size_t i = 0; i < st.size() && lines.size() < size_t(depth); ++i) {
        const backward::ResolvedTrace t = resolver.resolve(st[i]);
        char address[32];
        std::snprintf(address, sizeof address, "%p", t.addr);
        std::string line = "#" + std::to_string(i) + " " + address + " " +
                           (t.object_function.empty() ? std::string("??") : t.object_function);
        if (!t.source.filename.empty())
            line += " at " + t.source.filename + ":" + std::to_string(t.source.line);
        else if (!t.object_filename.empty())
            line += " in " + t.object_filename;
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace platform
