// Costs of the memory layer. Whole objects go the real way on both sides: XalNew, then XalFree
// through the release protocol; only the memory differs (cells, the object arena, the pile,
// or malloc/free through the same class-level operators). Also the bare cell calls against
// malloc, and TNewList against std::vector<void*>.
//
// Runs are interleaved and repeated (3 repetitions unless --benchmark_repetitions says
// otherwise); the summary at the end compares the medians of the repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/memory/BlocMemManager.h"
#include "foundation/memory/ObjectMemory.h"
#include "foundation/memory/PileAlloc.h"
#include "bench/BenchMain.h"

namespace {

// The same small object served four ways.
class TBenchCell : public TSuperXalObject {
    XAL_CLASS(TBenchCell, TSuperXalObject)
    XAL_CELL_ALLOCATED(TBenchCell, TCellPages::Page64K)
public:
    int32_t A = 0, B = 0, C = 0;
};

class TBenchRoot : public TSuperXalObject {
    XAL_CLASS(TBenchRoot, TSuperXalObject)
public:
    int32_t A = 0, B = 0, C = 0;
};

// The reference: the process's allocator behind the same class-level operators.
class TBenchMalloc : public TSuperXalObject {
    XAL_CLASS(TBenchMalloc, TSuperXalObject)
public:
    static void* operator new(size_t size) {
        if (void* p = std::malloc(size)) return p;
        throw std::bad_alloc();
    }
    static void operator delete(void* p, size_t) { std::free(p); }
    int32_t A = 0, B = 0, C = 0;
};

constexpr int kBatch = 256;
constexpr int kChurnLive = 4096;

// One object created and released per iteration while another of the class stays alive (so a
// cell page or an arena class is in use, as in a running game).
template <class T> void BM_Object(benchmark::State& state) {
    T* keep = XalNew<T>();
    for (auto _ : state) {
        T* o = XalNew<T>();
        benchmark::DoNotOptimize(o);
        XalFree(o);
    }
    XalFree(keep);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK_TEMPLATE(BM_Object, TBenchCell)->Name("BM_Object_Cell");
BENCHMARK_TEMPLATE(BM_Object, TBenchRoot)->Name("BM_Object_Arena");
BENCHMARK_TEMPLATE(BM_Object, TBenchMalloc)->Name("BM_Object_Malloc");

void BM_Object_Pile(benchmark::State& state) {
    GetPileAlloc();
    TBenchRoot* keep = XalNew<TBenchRoot>();
    for (auto _ : state) {
        XalBeginPile();
        auto* o = XalNew<TBenchRoot>();
        XalEndPile();
        benchmark::DoNotOptimize(o);
        XalFree(o);
    }
    XalFree(keep);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Object_Pile);

// Batches: kBatch objects created, then released in creation order.
template <class T> void BM_Batch(benchmark::State& state) {
    T* objs[kBatch];
    for (auto _ : state) {
        for (auto& o : objs) o = XalNew<T>();
        benchmark::ClobberMemory();
        for (auto* o : objs) XalFree(o);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK_TEMPLATE(BM_Batch, TBenchCell)->Name("BM_Batch_Cell");
BENCHMARK_TEMPLATE(BM_Batch, TBenchRoot)->Name("BM_Batch_Arena");
BENCHMARK_TEMPLATE(BM_Batch, TBenchMalloc)->Name("BM_Batch_Malloc");

// Steady churn: kChurnLive objects alive; each iteration releases a random one and creates
// its replacement. The same sequence of slots on every side.
template <class T> void BM_Churn(benchmark::State& state) {
    std::vector<T*> live(kChurnLive);
    for (auto& o : live) o = XalNew<T>();
    uint32_t x = 0x9E3779B9u;
    for (auto _ : state) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        T*& slot = live[x & (kChurnLive - 1)];
        XalFree(slot);
        slot = XalNew<T>();
        benchmark::DoNotOptimize(slot);
    }
    for (T* o : live) XalFree(o);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK_TEMPLATE(BM_Churn, TBenchCell)->Name("BM_Churn_Cell");
BENCHMARK_TEMPLATE(BM_Churn, TBenchRoot)->Name("BM_Churn_Arena");
BENCHMARK_TEMPLATE(BM_Churn, TBenchMalloc)->Name("BM_Churn_Malloc");

// The bare allocation calls, no object: one cell against one malloc block of the same size.
void BM_Calls_Cell(benchmark::State& state) {
    TBlocMem_Manager* m = XalNew<TBlocMem_Manager>(sizeof(TBenchCell), "bench");
    void* keep = m->Alloc();
    for (auto _ : state) {
        void* p = m->Alloc();
        benchmark::DoNotOptimize(p);
        m->FreeCell(p);
    }
    m->FreeCell(keep);
    XalFree(m);
}
BENCHMARK(BM_Calls_Cell);

void BM_Calls_Malloc(benchmark::State& state) {
    for (auto _ : state) {
        void* p = std::malloc(sizeof(TBenchCell));
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_Calls_Malloc);

// Lists: a fresh list, n appends, one walk.
void BM_List_NewList(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        TNewList_Object* l = XalNew<TNewList_Object>();
        for (int i = 0; i < n; ++i) l->Add(reinterpret_cast<void*>(intptr_t(i)));
        intptr_t sum = 0;
        for (int i = 0; i < l->GetCount(); ++i) sum += reinterpret_cast<intptr_t>(l->GetItem(i));
        benchmark::DoNotOptimize(sum);
        XalFree(l);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_List_NewList)->Arg(1)->Arg(16)->Arg(1000);

void BM_List_Vector(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        auto* v = new std::vector<void*>();
        for (int i = 0; i < n; ++i) v->push_back(reinterpret_cast<void*>(intptr_t(i)));
        intptr_t sum = 0;
        for (size_t i = 0; i < v->size(); ++i) sum += reinterpret_cast<intptr_t>((*v)[i]);
        benchmark::DoNotOptimize(sum);
        delete v;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_List_Vector)->Arg(1)->Arg(16)->Arg(1000);

// Walking only, on a filled list.
void BM_Walk_NewList(benchmark::State& state) {
    TNewList_Object* l = XalNew<TNewList_Object>();
    for (int i = 0; i < 1000; ++i) l->Add(reinterpret_cast<void*>(intptr_t(i)));
    for (auto _ : state) {
        intptr_t sum = 0;
        for (int i = 0; i < l->GetCount(); ++i) sum += reinterpret_cast<intptr_t>(l->GetItem(i));
        benchmark::DoNotOptimize(sum);
    }
    XalFree(l);
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_Walk_NewList);

void BM_Walk_Vector(benchmark::State& state) {
    std::vector<void*> v;
    for (int i = 0; i < 1000; ++i) v.push_back(reinterpret_cast<void*>(intptr_t(i)));
    for (auto _ : state) {
        intptr_t sum = 0;
        for (size_t i = 0; i < v.size(); ++i) sum += reinterpret_cast<intptr_t>(v[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_Walk_Vector);

// Keeps every repetition's time per iteration; the summary uses their median.
class TSummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                Times[r.run_name.str()].push_back(r.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    // 0 when the benchmark did not run.
    double Median(const std::string& name) const {
        auto it = Times.find(name);
        if (it == Times.end() || it->second.empty()) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::map<std::string, std::vector<double>> Times;
};

// Prints reference / ours; answers the ratio (0 when either did not run).
double Ratio(const TSummaryReporter& rep, const char* label, const char* ours, const char* reference) {
    const double a = rep.Median(ours);
    const double b = rep.Median(reference);
    if (a <= 0 || b <= 0) return 0;
    std::printf("  %-48s %6.2fx %s\n", label, b / a,
                b >= a ? "(faster than the reference)" : "(slower than the reference)");
    return b / a;
}

bool HasArgument(int argc, char** argv, const char* prefix) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

}  // namespace

XAL_IMPLEMENT_CLASS(TBenchCell)
XAL_IMPLEMENT_CLASS(TBenchRoot)
XAL_IMPLEMENT_CLASS(TBenchMalloc)

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    // Interleaved repetitions unless the command line decides: a slow phase of the machine
    // then hits both sides of a ratio alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string repetitions = "--benchmark_repetitions=3";
    if (!HasArgument(argc, argv, "--benchmark_enable_random_interleaving")) args.push_back(interleave.data());
    if (!HasArgument(argc, argv, "--benchmark_repetitions")) args.push_back(repetitions.data());
    int n = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    TSummaryReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\nSpeed-up against the reference, medians of the repetitions (reference time / our time):\n");
    Ratio(rep, "cell calls vs malloc/free", "BM_Calls_Cell", "BM_Calls_Malloc");
    Ratio(rep, "cell objects, one at a time, vs malloc", "BM_Object_Cell", "BM_Object_Malloc");
    Ratio(rep, "arena objects, one at a time, vs malloc", "BM_Object_Arena", "BM_Object_Malloc");
    Ratio(rep, "pile objects, one at a time, vs malloc", "BM_Object_Pile", "BM_Object_Malloc");
    Ratio(rep, "cell objects, batch of 256, vs malloc", "BM_Batch_Cell", "BM_Batch_Malloc");
    Ratio(rep, "arena objects, batch of 256, vs malloc", "BM_Batch_Arena", "BM_Batch_Malloc");
    const double churn = Ratio(rep, "cell objects, churn among 4096, vs malloc", "BM_Churn_Cell", "BM_Churn_Malloc");
    Ratio(rep, "arena objects, churn among 4096, vs malloc", "BM_Churn_Arena", "BM_Churn_Malloc");
    Ratio(rep, "TNewList 1 item vs vector", "BM_List_NewList/1", "BM_List_Vector/1");
    Ratio(rep, "TNewList 16 items vs vector", "BM_List_NewList/16", "BM_List_Vector/16");
    Ratio(rep, "TNewList 1000 items vs vector", "BM_List_NewList/1000", "BM_List_Vector/1000");
    Ratio(rep, "TNewList walk of 1000 vs vector", "BM_Walk_NewList", "BM_Walk_Vector");
    if (churn > 0)
        std::printf("\nCells in steady churn: %s malloc (%.2fx)\n", churn >= 1.0 ? "at least as fast as" : "SLOWER than",
                    churn);
    benchmark::Shutdown();
    return 0;
}
