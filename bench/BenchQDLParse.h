#pragma once
// What the QDL parse benchmarks share: the timed parse loop, and the 20,000-unit document
// written both as QDL and as the equivalent JSON.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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
