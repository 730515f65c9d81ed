// QDL lexing and parsing throughput on a generated text of several megabytes, against
// nlohmann-json parsing a JSON document that holds the same data.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "BenchQDLParse.h"
#include "qdl/parsing/ParseResultInfo.h"
#include "qdl/parsing/QDLLexClass.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/parsing/SSLex.h"
#include "qdl/parsing/SSLexConsumer.h"

namespace {

constexpr int kObjects = 20000;

// The same units, as QDL text and as JSON.
struct TTexts {
    std::string Qdl, Json;
};

const TTexts& Texts() {
    static const TTexts t = [] {
        TTexts r;
        r.Qdl.reserve(8 << 20);
        r.Json.reserve(8 << 20);
        r.Json += "[\n";
        for (int i = 0; i < kObjects; ++i) {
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

TQDLParser* Parser() {
    static TQDLParser* p = XalNew<TQDLParser>();
    return p;
}

void BM_QDLLex(benchmark::State& state) {
    const std::string& text = Texts().Qdl;
    TQDLParser* parser = Parser();
    for (auto _ : state) {
        auto* consumer = XalNew<SSLexStringConsumer>();
        consumer->SetText(text);
        auto* lexer = XalNew<TQDLLexClass>();
        lexer->Open(consumer, parser->GetLexTable());
        size_t tokens = 0;
        while (SSLexLexeme* l = lexer->NextToken()) {
            ++tokens;
            XalFree(l);
        }
        benchmark::DoNotOptimize(tokens);
        XalFree(lexer);
        XalFree(consumer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_QDLLex)->Unit(benchmark::kMillisecond);

void BM_QDLParse(benchmark::State& state) {
    RunQDLParse(state, Parser(), Texts().Qdl);
}
BENCHMARK(BM_QDLParse)->Unit(benchmark::kMillisecond);

void BM_JsonParse(benchmark::State& state) {
    const std::string& text = Texts().Json;
    for (auto _ : state) {
        nlohmann::json doc = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(doc.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
