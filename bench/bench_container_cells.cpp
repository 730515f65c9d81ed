// List nodes and lists on their cell allocators against the same classes on the default
// allocations: the object arena (the root's allocation) and malloc/free behind the same
// class-level operators. Objects go the real way (XalNew, list links, XalFree); only where
// their memory comes from differs.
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
#include <random>
#include <string>
#include <vector>

#include "foundation/containers/XalList.h"
#include "bench/BenchMain.h"

namespace {

// Same size as the served node, on the object arena.
using TArenaNode = TXalListNode_AllocNormal;

// Same size as the served node, on malloc.
class TMallocNode : public TXalListNode {
    XAL_CLASS(TMallocNode, TXalListNode)
public:
    static void* operator new(size_t size) {
        if (void* p = std::malloc(size)) return p;
        throw std::bad_alloc();
    }
    static void operator delete(void* p, size_t) { std::free(p); }
};

class TArenaList : public TXalList {
    XAL_CLASS(TArenaList, TXalList)
    XAL_ROOT_ALLOCATED()
};

class TMallocList : public TXalList {
    XAL_CLASS(TMallocList, TXalList)
public:
    static void* operator new(size_t size) {
        if (void* p = std::malloc(size)) return p;
        throw std::bad_alloc();
    }
    static void operator delete(void* p, size_t) { std::free(p); }
};

static_assert(sizeof(TArenaNode) == sizeof(TXalListNode) && sizeof(TMallocNode) == sizeof(TXalListNode));
static_assert(sizeof(TArenaList) == sizeof(TXalList) && sizeof(TMallocList) == sizeof(TXalList));

constexpr int kBatch = 256;
constexpr int kChurnLive = 4096;

// A list filled with 256 nodes, then emptied by releasing them (the usual life of a node).
template <class Node> void BM_NodeBatch(benchmark::State& state) {
    TXalListWithAdd* list = XalNew<TXalListWithAdd>();
    Node* keep = XalNew<Node>();  // a page or an arena class already in use, as in a game
    std::vector<Node*> nodes(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            nodes[size_t(i)] = XalNew<Node>();
            list->AddLast(nodes[size_t(i)]);
        }
        for (Node* n : nodes) XalFree(n);
        benchmark::DoNotOptimize(list);
    }
    XalFree(keep);
    XalFree(list);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK_TEMPLATE(BM_NodeBatch, TXalListNode)->Name("BM_NodeBatch_Cell");
BENCHMARK_TEMPLATE(BM_NodeBatch, TArenaNode)->Name("BM_NodeBatch_Arena");
BENCHMARK_TEMPLATE(BM_NodeBatch, TMallocNode)->Name("BM_NodeBatch_Malloc");

// Steady churn: 4096 nodes in a list; each iteration releases a random one and links a new one.
template <class Node> void BM_NodeChurn(benchmark::State& state) {
    TXalListWithAdd* list = XalNew<TXalListWithAdd>();
    std::vector<Node*> live(kChurnLive);
    for (Node*& n : live) {
        n = XalNew<Node>();
        list->AddLast(n);
    }
    std::mt19937 rng(42);
    for (auto _ : state) {
        const size_t i = rng() % kChurnLive;
        XalFree(live[i]);
        live[i] = XalNew<Node>();
        list->AddLast(live[i]);
    }
    for (Node* n : live) XalFree(n);
    XalFree(list);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK_TEMPLATE(BM_NodeChurn, TXalListNode)->Name("BM_NodeChurn_Cell");
BENCHMARK_TEMPLATE(BM_NodeChurn, TArenaNode)->Name("BM_NodeChurn_Arena");
BENCHMARK_TEMPLATE(BM_NodeChurn, TMallocNode)->Name("BM_NodeChurn_Malloc");

// Short-lived lists of a few nodes, as selections and temporary groups make them.
template <class List> void BM_SmallLists(benchmark::State& state) {
    List* keep = XalNew<List>();
    std::vector<List*> lists(kBatch);
    for (auto _ : state) {
        for (List*& l : lists) l = XalNew<List>();
        for (List* l : lists) XalFree(l);
    }
    XalFree(keep);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK_TEMPLATE(BM_SmallLists, TXalList)->Name("BM_Lists_Cell");
BENCHMARK_TEMPLATE(BM_SmallLists, TArenaList)->Name("BM_Lists_Arena");
BENCHMARK_TEMPLATE(BM_SmallLists, TMallocList)->Name("BM_Lists_Malloc");

// Keeps every repetition's time per iteration; the summary uses their median.
class TSummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                Times[r.run_name.str()].push_back(r.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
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

// Prints reference / ours.
void Ratio(const TSummaryReporter& rep, const char* label, const char* ours, const char* reference) {
    const double a = rep.Median(ours);
    const double b = rep.Median(reference);
    if (a <= 0 || b <= 0) return;
    std::printf("  %-44s %6.2fx %s\n", label, b / a,
                b >= a ? "(faster than the reference)" : "(slower than the reference)");
}

bool HasArgument(int argc, char** argv, const char* prefix) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

}  // namespace

XAL_IMPLEMENT_CLASS(TMallocNode)
XAL_IMPLEMENT_CLASS(TArenaList)
XAL_IMPLEMENT_CLASS(TMallocList)

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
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
    std::printf("\nSpeed-up of the cells against the default allocations, medians (reference time / our time):\n");
    Ratio(rep, "nodes, batch of 256, vs object arena", "BM_NodeBatch_Cell", "BM_NodeBatch_Arena");
    Ratio(rep, "nodes, batch of 256, vs malloc", "BM_NodeBatch_Cell", "BM_NodeBatch_Malloc");
    Ratio(rep, "nodes, churn among 4096, vs object arena", "BM_NodeChurn_Cell", "BM_NodeChurn_Arena");
    Ratio(rep, "nodes, churn among 4096, vs malloc", "BM_NodeChurn_Cell", "BM_NodeChurn_Malloc");
    Ratio(rep, "lists, batch of 256, vs object arena", "BM_Lists_Cell", "BM_Lists_Arena");
    Ratio(rep, "lists, batch of 256, vs malloc", "BM_Lists_Cell", "BM_Lists_Malloc");
    benchmark::Shutdown();
    return 0;
}
