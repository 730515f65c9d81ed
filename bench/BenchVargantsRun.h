#pragma once
// One run of the game program as a player starts it, headless, for the benchmarks that time or
// count whole runs: its processor seconds (user + system, its threads and children) and its wall
// seconds. The program is VARGANTS when set, else the one the build made (XAL_VARGANTS_EXE).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#ifndef XAL_VARGANTS_EXE
#define XAL_VARGANTS_EXE "vargants"
#endif

inline std::string VargantsProgram() {
    const char* e = std::getenv("VARGANTS");
    return e && *e ? e : XAL_VARGANTS_EXE;
}

struct TVargantsRun {
    std::vector<std::string> Args;  // after the program's name
    // When set, HOME and the XDG folders are below it: the settings and the cache the run
    // fills are its own, and go with the folder.
    std::string Folders;
    std::vector<std::pair<std::string, std::string>> Environment;
};

struct TVargantsTimes {
    bool Ok = false;  // the program ran and ended with status 0
    double CpuSeconds = 0;
    double WallSeconds = 0;
};

inline TVargantsTimes RunVargants(const TVargantsRun& run) {
    TVargantsTimes t;
    const std::string exe = VargantsProgram();
    std::vector<std::string> args = {exe};
    args.insert(args.end(), run.Args.begin(), run.Args.end());
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    const auto start = std::chrono::steady_clock::now();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return t;
    if (pid == 0) {
        setenv("VARGANTS_HEADLESS", "1", 1);
        if (!run.Folders.empty())
            for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
                setenv(v, (run.Folders + "/" + v).c_str(), 1);
        for (const auto& [name, value] : run.Environment) setenv(name.c_str(), value.c_str(), 1);
        if (FILE* f = std::freopen("/dev/null", "w", stdout)) (void)f;
        if (FILE* f = std::freopen("/dev/null", "w", stderr)) (void)f;
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    const bool ended = waitpid(pid, &status, 0) == pid;
    t.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    auto seconds = [](const timeval& v) { return double(v.tv_sec) + double(v.tv_usec) * 1e-6; };
    t.CpuSeconds = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
    t.Ok = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return t;
}
