#pragma once
// Runs another program and waits for it: an argument vector handed to the program as it is
// (never a shell, so names with spaces or quotes need no escaping), a working folder, and the
// exit status back. The child's output goes nowhere unless asked for.

#include <string>
#include <vector>

namespace platform {

struct TProcessResult {
    bool Started = false;   // false: the program could not be run (not found, not executable)
    bool Exited = false;    // it ended by itself (else a signal ended it)
    int ExitStatus = -1;    // its exit code when Exited, the signal number otherwise
    std::string Error;      // why it did not start, or how it ended when it failed

    bool Succeeded() const { return Started && Exited && ExitStatus == 0; }
};

struct TProcessOptions {
    std::string WorkingFolder;  // empty: the caller's
    bool KeepOutput = false;    // false: the child's standard output and error go to /dev/null
};

// argv[0] names the program: a path when it holds a "/", else looked up in PATH.
TProcessResult RunProcess(const std::vector<std::string>& argv, const TProcessOptions& options = {});

// Whether a program name (no "/") is found in PATH, or the path is an executable file.
bool ProgramExists(const std::string& program);

}  // namespace platform
