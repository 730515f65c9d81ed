#pragma once
// The machine, the user and the process's own arguments.

#include <string>
#include <vector>

namespace platform {

// The host's network name; false when the system cannot give it.
bool GetComputerName(std::string& name);
// The logged-on user's name; false when the system cannot give it.
bool GetLoginName(std::string& name);

// The program's arguments, the program's name first. main() hands them over once; until
// then they are read from /proc/self/cmdline.
void SetProcessArguments(int argc, const char* const* argv);
const std::vector<std::string>& ProcessArguments();

}  // namespace platform
