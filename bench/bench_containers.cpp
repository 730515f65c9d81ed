// Dictionary lookups by name and key building, against the standard library.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/containers/XalDico.h"
#include "foundation/text/XalStringBuffer.h"
#include "bench/BenchMain.h"

namespace {

// Each lookup benchmark fills a container with n names, then walks a query list that TQueries
// built beforehand, so making the query strings stays outside the timed loop. The dictionary gets
// the queries in mixed case as they are, while the standard map stores upper-cased keys and must
// fold every query itself. The two key-building loops assemble the same text from the same pieces.
// Results pass through TRatioReporter, which keeps them by benchmark name so that main can pair
// each run with its reference.
std::string NameOf(int i) { return "Folder/Sub_Item" + std::to_string(i); }
// The same names in another case: lookups must fold a to z.
std::string QueryOf(int i) { return "fOLDER/sUB_iTEM" + std::to_string(i); }
// Differs from the stored names right after the slash, whatever the case, so it can never match
// one.
std::string MissOf(int i) { return "Folder/Absent" + std::to_string(i); }

// Folds ASCII letters only and leaves digits, '/' and '_' alone: the stored name 3 and its query
// both become "FOLDER/SUB_ITEM3".
void UpperAZ(std::string& s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

struct TQueries {
    std::vector<std::string> Hits, Misses;
    explicit TQueries(int n) {
        // A fixed stride through the keys so consecutive lookups do not hit one bucket.
        const int count = n < 4096 ? n * 4 : 16384;
        for (int k = 0; k < count; ++k) {
            // 7919 shares no factor with the powers of ten used as n, so no index repeats within n
            // queries. With n = 10 the order is 0, 9, 8, 7 and so on, and the 40 queries use each
            // key four times.
            const int i = int((int64_t(k) * 7919) % n);
            Hits.push_back(QueryOf(i));
            Misses.push_back(MissOf(i));
        }
    }
};

void BM_XalDico_Find(benchmark::State& state, bool hits) {
    const int n = int(state.range(0));
    auto* d = XalNew<TXalDico>(n);
    // The stored value only has to be non-null, since the loop below counts a hit by comparing
    // with nullptr.
    for (int i = 0; i < n; ++i) d->Add(NameOf(i), d);
    TQueries q(n);
    const auto& keys = hits ? q.Hits : q.Misses;
    size_t k = 0, found = 0;
    for (auto _ : state) {
        found += d->Find(keys[k]) != nullptr;
        if (++k == keys.size()) k = 0;
    }
    // Using the count keeps the compiler from dropping the lookups as dead code.
    benchmark::DoNotOptimize(found);
    state.counters["buckets"] = d->GetHashSize();
    XalFree(d);
}

void BM_UnorderedMap_Find(benchmark::State& state, bool hits) {
    const int n = int(state.range(0));
    std::unordered_map<std::string, void*> m;
    m.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        std::string s = NameOf(i);
        UpperAZ(s);
        m.emplace(std::move(s), &m);
    }
    TQueries q(n);
    const auto& keys = hits ? q.Hits : q.Misses;
    size_t k = 0, found = 0;
    std::string key;
    for (auto _ : state) {
        // The copy and the folding are timed on purpose as the price of ignoring case here; key
        // lives outside the loop so its buffer is reused.
        key = keys[k];
        UpperAZ(key);
        found += m.find(key) != m.end();
        if (++k == keys.size()) k = 0;
    }
    benchmark::DoNotOptimize(found);
}

void BM_XalDico_FindHit(benchmark::State& s) { BM_XalDico_Find(s, true); }
void BM_XalDico_FindMiss(benchmark::State& s) { BM_XalDico_Find(s, false); }
void BM_UnorderedMap_FindHit(benchmark::State& s) { BM_UnorderedMap_Find(s, true); }
void BM_UnorderedMap_FindMiss(benchmark::State& s) { BM_UnorderedMap_Find(s, false); }

BENCHMARK(BM_XalDico_FindHit)->RangeMultiplier(10)->Range(10, 100000);
BENCHMARK(BM_UnorderedMap_FindHit)->RangeMultiplier(10)->Range(10, 100000);
BENCHMARK(BM_XalDico_FindMiss)->RangeMultiplier(10)->Range(10, 100000);
BENCHMARK(BM_UnorderedMap_FindMiss)->RangeMultiplier(10)->Range(10, 100000);

// A key such as the database builds: namespace, "/", name, a number, upper-cased.
void BM_XalStringBuffer_BuildKey(benchmark::State& state) {
    auto* b = XalNew<TXalStringBuffer>();
    int i = 0;
    for (auto _ : state) {
        b->SetText("Interface/Controls");
        b->AppendChar('/');
        b->AppendText("BoutonValider_");
        // The mask cycles the number through 0 to 1023, so keys end in one to four digits.
        b->AppendInt(i++ & 1023);
        b->MakeUpperCase();
        benchmark::DoNotOptimize(b->GetData());
    }
    XalFree(b);
}
BENCHMARK(BM_XalStringBuffer_BuildKey);

void BM_StdString_BuildKey(benchmark::State& state) {
    std::string s;
    int i = 0;
    for (auto _ : state) {
        s.assign("Interface/Controls");
        s += '/';
        s += "BoutonValider_";
        char num[24];
        // to_chars writes no terminator, so the length comes from the end pointer it returns.
        s.append(num, size_t(std::to_chars(num, num + sizeof num, i++ & 1023).ptr - num));
        UpperAZ(s);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StdString_BuildKey);

// Collects the times so the ratios can be printed after the usual table.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Times;
    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregate rows are skipped, and a repeated run overwrites the earlier time under the
        // same name.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                Times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

// Prints nothing when either run is absent, as after a benchmark filter, or when the reference
// time is not positive. 30 ns against 60 ns prints 0.50.
void PrintRatio(const TRatioReporter& rep, const std::string& ours, const std::string& ref) {
    auto a = rep.Times.find(ours), b = rep.Times.find(ref);
    if (a == rep.Times.end() || b == rep.Times.end() || b->second <= 0) return;
    std::printf("  %-34s / %-40s = %.2f\n", ours.c_str(), ref.c_str(), a->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    benchmark::Initialize(&argc, argv);
    TRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\nRatios (time of ours / time of the reference; below 1 is faster):\n");
    // The names built here must match the registered ones with their argument, such as
    // "BM_XalDico_FindHit/1000", so these sizes have to follow the ranges given at registration.
    for (const char* kind : {"Hit", "Miss"})
        for (int n = 10; n <= 100000; n *= 10)
            PrintRatio(rep, std::string("BM_XalDico_Find") + kind + "/" + std::to_string(n),
                       std::string("BM_UnorderedMap_Find") + kind + "/" + std::to_string(n));
    PrintRatio(rep, "BM_XalStringBuffer_BuildKey", "BM_StdString_BuildKey");
    benchmark::Shutdown();
    return 0;
}
