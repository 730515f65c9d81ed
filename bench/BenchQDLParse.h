#pragma once
// The timed loop shared by the QDL parse benchmarks: one parse of `text` per iteration.

#include <benchmark/benchmark.h>

#include <string>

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
