#pragma once
// What the benchmarks that compare us with a reference share: CPU time, medians, and paired
// rounds. The machine may run slower for seconds at a time (other guests on the same host), so
// medians of runs made at different moments can compare different speeds; a round times every
// side back to back and keeps the ratios, and the figures are the medians of the rounds' ratios
// with their spread.
//
// A side timed "in a fresh process" runs in a child forked for that one timing: it starts from
// the heap the parent had (the generated texts), never from what an earlier side left, so a
// large load cannot slow the sides after it (a 1M-object heap once halved the speed of the JSON
// rounds that followed it). The side's own release belongs to its timing.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include "bench/BenchMain.h"

inline double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double MedianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Runs `work` in a child process and answers its CPU seconds (what `work` answers), or a
// negative value when the work failed (answered a negative value) or the child died.
inline double TimedInFreshProcess(const std::function<double()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        close(fds[0]);
        const double seconds = work();
        (void)!write(fds[1], &seconds, sizeof seconds);
        std::fflush(nullptr);
        _exit(0);  // the parent's objects are the parent's to release
    }
    close(fds[1]);
    double seconds = -1;
    if (read(fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// One side of a comparison: its name and one timed run (CPU seconds, release included;
// negative when it failed or cannot run on this data).
struct TPairedSide {
    std::string Name;
    std::function<double()> Run;
};

// The times of every side, one per round (negative where it failed).
struct TPairedTimes {
    std::vector<std::string> Names;
    std::vector<std::vector<double>> Seconds;  // [side][round]

    int Index(const std::string& name) const {
        for (size_t i = 0; i < Names.size(); ++i)
            if (Names[i] == name) return int(i);
        return -1;
    }
    // The rounds' ratios of side a's time to side b's, over the rounds where both ran.
    std::vector<double> Ratios(const std::string& a, const std::string& b) const {
        std::vector<double> r;
        const int ia = Index(a), ib = Index(b);
        if (ia < 0 || ib < 0) return r;
        for (size_t k = 0; k < Seconds[size_t(ia)].size(); ++k) {
            const double x = Seconds[size_t(ia)][k], y = Seconds[size_t(ib)][k];
            if (x > 0 && y > 0) r.push_back(x / y);
        }
        return r;
    }
    double Median(const std::string& name) const {
        const int i = Index(name);
        if (i < 0) return -1;
        std::vector<double> ok;
        for (double s : Seconds[size_t(i)])
            if (s > 0) ok.push_back(s);
        return ok.empty() ? -1 : MedianOf(ok);
    }
};

// `rounds` rounds; each runs every side once in a fresh process, in the given order one round
// and the reverse the next.
inline TPairedTimes RunPairedRounds(const std::vector<TPairedSide>& sides, int rounds) {
    TPairedTimes t;
    for (const TPairedSide& s : sides) t.Names.push_back(s.Name);
    t.Seconds.assign(sides.size(), {});
    for (int r = 0; r < rounds; ++r)
        for (size_t k = 0; k < sides.size(); ++k) {
            const size_t i = r % 2 ? sides.size() - 1 - k : k;
            t.Seconds[i].push_back(TimedInFreshProcess(sides[i].Run));
        }
    return t;
}

// "a/b 1.23 (0.98-1.40)": the median of the rounds' ratios and their lowest and highest; "n/a"
// when no round had both.
inline std::string RatioText(const TPairedTimes& t, const std::string& a, const std::string& b) {
    const std::vector<double> r = t.Ratios(a, b);
    if (r.empty()) return "n/a";
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.2f (%.2f-%.2f)", MedianOf(r), *std::min_element(r.begin(), r.end()),
                  *std::max_element(r.begin(), r.end()));
    return buf;
}

// A benchmark program's main whose paired-round summary prints after Google Benchmark's runs.
inline int RunBenchmarksThenSummary(int argc, char** argv, void (*summary)()) { return RunBenchmarks(argc, argv, summary); }
