#pragma once
// What the QDL benchmarks share: the timed parse loop, the 20,000-unit document written both as
// QDL and as the equivalent JSON, and paired rounds run warm in one process.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BenchPairedRounds.h"

#include "qdl/parsing/ParseResultInfo.h"
#include "qdl/parsing/QDLParser.h"

inline void RunQDLParse(benchmark::State& state, TQDLParser* parser, const std::string& text) {
    for (auto _ : state) {
        auto* result = XalNew<TParseResultInfo>();
        if (!parser->ParseString(text, result)) state.SkipWithError(result->Message.c_str());
        XalFree(result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["MB"] = double(text.size()) / 1e6;
}

// The same units, as QDL text and as JSON.
struct TQDLBenchTexts {
    static constexpr int kUnits = 20000;
    std::string Qdl, Json;
};

inline const TQDLBenchTexts& ParserBenchTexts() {
    static const TQDLBenchTexts t = [] {
        TQDLBenchTexts r;
        r.Qdl.reserve(8 << 20);
        r.Json.reserve(8 << 20);
        r.Json += "[\n";
        for (int i = 0; i < TQDLBenchTexts::kUnits; ++i) {
            const std::string n = std::to_string(i);
            r.Qdl += "object Unit" + n + " : TTypeWarrior\n"
                     "  Health = " + std::to_string(100 + i % 900) + "\n"
                     "  Speed = " + std::to_string(i % 50) + ".25\n"
                     "  Label = \"Unit number " + n + "\"\n"
                     "  Ref = Units/Base" + std::to_string(i % 17) + "\n"
                     "  Pos = VECTOR[" + n + ", 2.5, -3]\n"
                     "  Ids = INTEGERLIST[1, 2, 3, " + n + "]\n"
                     "  Active = TRUE\n"
                     "  object Weapon : TWeapon Damage = 12 Range = 4.5 end\n"
                     "end\n";
            if (i) r.Json += ",\n";
            r.Json += "{\"name\": \"Unit" + n + "\", \"class\": \"TTypeWarrior\", \"Health\": " +
                      std::to_string(100 + i % 900) + ", \"Speed\": " + std::to_string(i % 50) +
                      ".25, \"Label\": \"Unit number " + n + "\", \"Ref\": \"Units/Base" + std::to_string(i % 17) +
                      "\", \"Pos\": [" + n + ", 2.5, -3], \"Ids\": [1, 2, 3, " + n +
                      "], \"Active\": true, \"children\": [{\"class\": \"TWeapon\", \"Damage\": 12, \"Range\": 4.5}]}";
        }
        r.Json += "\n]\n";
        return r;
    }();
    return t;
}

// The same rounds in one process that has run every side once already: what a program that loads
// often sees (warm heap, caches and pages), beside the fresh-process figures of a program's first
// load. They run in a child, so that the parent keeps no load's leftovers.
inline TPairedTimes RunWarmRounds(const std::vector<TPairedSide>& sides, int rounds) {
    TPairedTimes t;
    for (const TPairedSide& s : sides) t.Names.push_back(s.Name);
    t.Seconds.assign(sides.size(), std::vector<double>(size_t(rounds), -1.0));
    const size_t count = sides.size() * size_t(rounds);
    int fds[2];
    if (pipe(fds) != 0) return t;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return t;
    }
    if (pid == 0) {
        close(fds[0]);
        std::vector<double> out(count, -1.0);
        for (const TPairedSide& s : sides) s.Run();
        for (int r = 0; r < rounds; ++r)
            for (size_t k = 0; k < sides.size(); ++k) {
                const size_t i = r % 2 ? sides.size() - 1 - k : k;
                out[i * size_t(rounds) + size_t(r)] = sides[i].Run();
            }
        (void)!write(fds[1], out.data(), count * sizeof(double));
        _exit(0);
    }
    close(fds[1]);
    std::vector<double> in(count, -1.0);
    size_t got = 0;
    for (ssize_t n; got < count * sizeof(double) &&
                    (n = read(fds[0], reinterpret_cast<char*>(in.data()) + got, count * sizeof(double) - got)) > 0;)
        got += size_t(n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got == count * sizeof(double))
        for (size_t i = 0; i < sides.size(); ++i)
            for (int r = 0; r < rounds; ++r) t.Seconds[i][size_t(r)] = in[i * size_t(rounds) + size_t(r)];
    return t;
}

// The console's lines, and each entry's CPU time per run kept by repetition (by its registered
// name), so that a program prints its ratios whatever flags were given (--benchmark_repetitions
// included).
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    TRatioReporter() : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) Times[r.run_name.function_name].push_back(r.GetAdjustedCPUTime());
        ConsoleReporter::ReportRuns(runs);
    }

    // "1.23 (0.98-1.40)": the median of a/b over the repetitions paired by their order.
    std::string Ratio(const std::string& a, const std::string& b) const {
        const auto ia = Times.find(a), ib = Times.find(b);
        if (ia == Times.end() || ib == Times.end()) return "n/a";
        std::vector<double> r;
        for (size_t k = 0; k < std::min(ia->second.size(), ib->second.size()); ++k)
            if (ib->second[k] > 0) r.push_back(ia->second[k] / ib->second[k]);
        if (r.empty()) return "n/a";
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.2f (%.2f-%.2f)", MedianOf(r), *std::min_element(r.begin(), r.end()),
                      *std::max_element(r.begin(), r.end()));
        return buf;
    }

    std::map<std::string, std::vector<double>> Times;
};
