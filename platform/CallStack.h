#pragma once
// The current call stack as text lines, one frame a line, innermost first: the function and,
// when the debug information gives them, the source file and line. For developer reports only.

#include <string>
#include <vector>

namespace platform {

// `skip` frames above the caller are left out; at most `depth` lines.
std::vector<std::string> CaptureCallStack(int skip = 0, int depth = 32);

}  // namespace platform
