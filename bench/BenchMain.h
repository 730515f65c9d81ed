#pragma once
// A benchmark program's main: the data language's slots of the foundation's import table filled
// as the game fills them (the benchmarks make their own databases), then Google Benchmark's runs.
#include <benchmark/benchmark.h>

#include "game/startup/DataLanguageImports.h"

inline int RunBenchmarks(int argc, char** argv, void (*after)() = nullptr) {
    const TDataLanguageImports dataLanguage;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (after) after();
    benchmark::Shutdown();
    return 0;
}
