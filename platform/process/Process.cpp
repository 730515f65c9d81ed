/*
 * Starts a child with posix_spawnp, waits until it ends and turns the wait status into a result.
 * The child's redirections and folder change are queued as spawn file actions, which it carries
 * out in order before the exec. A separate PATH search tells beforehand whether a name leads to an
 * executable file.
 */
#include "platform/process/Process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {
// Closes what it owns on every way out.
struct TSpawnSetup {
    posix_spawn_file_actions_t Actions;
    bool Ready = false;
    TSpawnSetup() { Ready = posix_spawn_file_actions_init(&Actions) == 0; }
    ~TSpawnSetup() {
        if (Ready) posix_spawn_file_actions_destroy(&Actions);
    }
    TSpawnSetup(const TSpawnSetup&) = delete;
    TSpawnSetup& operator=(const TSpawnSetup&) = delete;
};

// Directories can pass access with X_OK too, so the regular file test is what keeps them out.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}
}  // namespace

TProcessResult RunProcess(const std::vector<std::string>& argv, const TProcessOptions& options) {
    TProcessResult r;
    if (argv.empty() || argv[0].empty()) {
        r.Error = "no program named";
        return r;
    }
    TSpawnSetup setup;
    if (!setup.Ready) {
        r.Error = "cannot prepare the process";
        return r;
    }
    int rc = 0;
    if (!options.KeepOutput) {
        rc = posix_spawn_file_actions_addopen(&setup.Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // Error output follows the standard output just redirected, so this must come after the
        // open.
        if (rc == 0) rc = posix_spawn_file_actions_adddup2(&setup.Actions, STDOUT_FILENO, STDERR_FILENO);
    }
    // Input is cut off even with KeepOutput: a child that reads gets end of file instead of
    // waiting on the caller's terminal.
    if (rc == 0) rc = posix_spawn_file_actions_addopen(&setup.Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The folder changes before the exec, so a relative argv[0] holding a slash is looked up from
    // WorkingFolder, not from the caller's folder.
    if (rc == 0 && !options.WorkingFolder.empty())
        rc = posix_spawn_file_actions_addchdir_np(&setup.Actions, options.WorkingFolder.c_str());
    if (rc != 0) {
        r.Error = std::string("cannot prepare the process: ") + std::strerror(rc);
        return r;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow the strings of argv, which outlive the spawn; the null entry ends the
    // list.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    // glibc reports a failed exec (missing program, bad working folder) here, not as an exit code.
    rc = posix_spawnp(&pid, argv[0].c_str(), &setup.Actions, nullptr, args.data(), environ);
    if (rc != 0) {
        r.Error = argv[0] + ": " + std::strerror(rc);
        return r;
    }
    r.Started = true;
    int status = 0;
    // A signal handled by the caller can interrupt the wait; giving up then would leave the child
    // unreaped.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            r.Error = argv[0] + ": " + std::strerror(errno);
            return r;
        }
    }
    if (WIFEXITED(status)) {
        r.Exited = true;
        r.ExitStatus = WEXITSTATUS(status);
        // 127 is what a child that could not exec reports when the C library cannot tell earlier.
        if (r.ExitStatus == 127) r.Error = argv[0] + ": the program could not be run";
        else if (r.ExitStatus != 0) r.Error = argv[0] + ": exit code " + std::to_string(r.ExitStatus);
    } else if (WIFSIGNALED(status)) {
        r.ExitStatus = WTERMSIG(status);
        r.Error = argv[0] + ": ended by signal " + std::to_string(r.ExitStatus);
    }
    return r;
}

bool ProgramExists(const std::string& program) {
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return IsExecutableFile(program);
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // Equality lets a trailing colon count: for "/bin:" the last pass starts at 5, the length, and
    // takes an empty entry, meaning the current folder.
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (dir.empty()) dir = ".";
        if (IsExecutableFile(dir + "/" + program)) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace platform
