// The object database with about 5000 names: look-ups that hit and miss, relative look-ups
// from a namespace three steps deep, registration and removal, and a namespace walk. Each
// case also reports the heap allocations made per iteration (the look-ups should make none),
// next to a reference: a standard hash map keyed by an upper-cased copy of each name.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchQDLParse.h"
#include "foundation/containers/NewList.h"
#include "qdl/db/QDLDatabase.h"
#include "bench/BenchMain.h"

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

// GCC 12 takes the free below for one of a pointer from new, though both go through malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Counts every heap allocation of the program: strings and containers come through here.
void* operator new(size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr int kNames = 5000;
constexpr int kNamespaces = 50;

// Names of the length the data uses ("M3D/INTERFACE2D/...").
std::string NameOf(int i) { return "Game/Zone" + std::to_string(i % kNamespaces) + "/Units/Unit" + std::to_string(i); }

// The database, filled once for the whole run.
TQDLDatabase* Db() {
    static TQDLDatabase* db = [] {
        auto* d = XalNew<TQDLDatabase>();
        for (int i = 0; i < kNames; ++i) d->AddObject(NameOf(i), XalNew<TIntegerObject>(i));
        return d;
    }();
    return db;
}

const std::vector<std::string>& Hits() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> r;
        for (int i = 0; i < 256; ++i) {
            std::string n = NameOf((i * 7919) % kNames);
            for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));  // case is not regarded
            r.push_back(n);
        }
        return r;
    }();
    return names;
}

const std::vector<std::string>& Misses() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> r;
        for (int i = 0; i < 256; ++i) r.push_back("Game/Zone" + std::to_string(i % kNamespaces) + "/Units/Missing" + std::to_string(i));
        return r;
    }();
    return names;
}

class TAllocationCount {
public:
    explicit TAllocationCount(benchmark::State& state) : FState(state), FStart(gAllocations.load()) {}
    ~TAllocationCount() {
        FState.counters["allocs/iter"] =
            benchmark::Counter(double(gAllocations.load() - FStart), benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& FState;
    long FStart;
};

void BM_FindObjectHit(benchmark::State& state) {
    TQDLDatabase* db = Db();
    const auto& names = Hits();
    size_t i = 0;
    TAllocationCount count(state);
    for (auto _ : state) benchmark::DoNotOptimize(db->FindObject(names[i++ & 255]));
}
BENCHMARK(BM_FindObjectHit);

void BM_FindObjectMiss(benchmark::State& state) {
    TQDLDatabase* db = Db();
    const auto& names = Misses();
    size_t i = 0;
    TAllocationCount count(state);
    for (auto _ : state) benchmark::DoNotOptimize(db->FindObject(names[i++ & 255]));
}
BENCHMARK(BM_FindObjectMiss);

// The standard library's hash map with the same names, keyed by an upper-cased copy.
void BM_ReferenceUnorderedMapHit(benchmark::State& state) {
    static const std::unordered_map<std::string, int> map = [] {
        std::unordered_map<std::string, int> m;
        for (int i = 0; i < kNames; ++i) m.emplace(XalUpperAZ(NameOf(i)), i);
        return m;
    }();
    const auto& names = Hits();
    size_t i = 0;
    TAllocationCount count(state);
    for (auto _ : state) benchmark::DoNotOptimize(map.find(XalUpperAZ(names[i++ & 255])));
}
BENCHMARK(BM_ReferenceUnorderedMapHit);

// From the namespace Game/Zone7/Units: one name found at once, one two steps up, one missing
// (every try made).
void BM_ResolveRelative3Deep(benchmark::State& state) {
    TQDLDatabase* db = Db();
    static TIntegerObject* near = [] {
        auto* o = XalNew<TIntegerObject>(-1);
        Db()->AddObject("Game/Zone7/Units/Near", o);
        return o;
    }();
    benchmark::DoNotOptimize(near);
    static TIntegerObject* far = [] {
        auto* o = XalNew<TIntegerObject>(-2);
        Db()->AddObject("Game/Far", o);
        return o;
    }();
    benchmark::DoNotOptimize(far);
    const char* names[] = {"Near", "Far", "Nowhere"};
    db->ClearNamespaceContext();
    db->PushNamespace("Game");
    db->PushNamespace("Zone7");
    db->PushNamespace("Units");
    const char* name = names[state.range(0)];
    TAllocationCount count(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(db->ResolveInCurrentNamespace(name).Get());
    }
    db->ClearNamespaceContext();
    state.SetLabel(name);
}
BENCHMARK(BM_ResolveRelative3Deep)->Arg(0)->Arg(1)->Arg(2);

void BM_AddObjectRemoveName(benchmark::State& state) {
    TQDLDatabase* db = Db();
    auto* o = XalNew<TIntegerObject>(0);
    const std::string name = "Game/Zone3/Units/Transient";
    TAllocationCount count(state);
    for (auto _ : state) {
        db->AddObject(name, o);
        db->RemoveName(name);
    }
    XalFree(o);
}
BENCHMARK(BM_AddObjectRemoveName);

// One namespace of 100 names among the 5000 walked, then every name.
void BM_ListNamespace(benchmark::State& state) {
    TQDLDatabase* db = Db();
    const bool all = state.range(0) != 0;
    TAllocationCount count(state);
    for (auto _ : state) {
        TNewList* list = db->ListNamespace(all ? "" : "Game/Zone11/Units", all);
        benchmark::DoNotOptimize(list->GetCount());
        XalFree(list);
    }
    state.SetLabel(all ? "all 5000" : "100 of 5000");
}
BENCHMARK(BM_ListNamespace)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Every run, with any flags: the look-up against the reference, over the repetitions.
    std::printf("look-up that hits / std::unordered_map look-up (CPU time, in process): %s (goal <= 1.0)\n",
                reporter.Ratio("BM_FindObjectHit", "BM_ReferenceUnorderedMapHit").c_str());
    benchmark::Shutdown();
    return 0;
}
