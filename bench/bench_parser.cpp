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
#include "bench/BenchMain.h"

namespace {

// Times three passes over shared texts: the QDL lexer alone, the whole QDL parse, and the JSON
// parse. The two QDL benchmarks use one parser, and the lexer borrows its table.
const TQDLBenchTexts& Texts() { return ParserBenchTexts(); }

// Made on the first call and kept for the life of the process, so its construction falls outside
// the timed loops.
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
        // A null lexeme ends the text; each one returned is freed here, so the time includes
        // allocating and releasing tokens.
        while (SSLexLexeme* l = lexer->NextToken()) {
            ++tokens;
            XalFree(l);
        }
        benchmark::DoNotOptimize(tokens);
        XalFree(lexer);
        XalFree(consumer);
    }
    // Ten iterations over 4,000,000 bytes count 40,000,000 bytes, while the MB counter stays 4.0.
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
        // The document dies at the end of each iteration, so freeing its tree is timed too.
        nlohmann::json doc = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(doc.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
