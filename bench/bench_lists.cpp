// Object life: linking in the intrusive list, a walk, formation-list membership and kill,
// and the deferred-release ring.
#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/containers/FormationListBase.h"
#include "foundation/memory/XalGC.h"
#include "foundation/memory/XalGC_ForKillObject.h"
#include "foundation/containers/XalList.h"
#include "bench/BenchMain.h"

namespace {

// Measures list and object-lifetime costs, each benchmark building its own list, lists or
// collector before the timed loop and tearing them down after it. The two list benchmarks work on
// nodes allocated beforehand, while the two object ones create an object in every iteration. Those
// two also share the global collector modes, which each sets before creating the singletons.
void BM_XalListLinkUnlink(benchmark::State& state) {
    const int n = int(state.range(0));
    auto* list = XalNew<TXalListWithAdd>();
    std::vector<TXalListNode*> nodes;
    for (int i = 0; i < n; ++i) nodes.push_back(XalNew<TXalListNode>());
    for (auto _ : state) {
        for (TXalListNode* x : nodes) list->AddLast(x);
        for (TXalListNode* x : nodes) list->Remove(x);
    }
    // Each node counts twice, once linked and once unlinked: 1000 nodes give 2000 items per
    // iteration.
    state.SetItemsProcessed(state.iterations() * n * 2);
    for (TXalListNode* x : nodes) XalFree(x);
    XalFree(list);
}
BENCHMARK(BM_XalListLinkUnlink)->Arg(1000);

void BM_XalListWalk(benchmark::State& state) {
    const int n = int(state.range(0));
    auto* list = XalNew<TXalList>();
    for (int i = 0; i < n; ++i) list->AddFirst(XalNew<TXalListNode>());
    for (auto _ : state) {
        int count = 0;
        for (list->First(); !list->IsDone(); list->Next()) ++count;
        // Without this use of the count, the compiler could drop the walk's result.
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * n);
    XalFree(list);
}
BENCHMARK(BM_XalListWalk)->Arg(1000);

// A unit in three selections, killed: it leaves all three at once.
void BM_FormationKillFromThreeLists(benchmark::State& state) {
    // The modes are global and outlive a benchmark, so start from the defaults, whatever ran
    // before.
    XalGCModes() = TXalGCModes{};
    CreateXalGCSingletons();
    TKillableList* lists[3];
    // The reference to the pointer is what stores each new list in the array.
    for (auto*& l : lists) l = XalNew<TKillableList>();
    for (auto _ : state) {
        auto* m = XalNew<TKillableXalObject>();
        for (auto* l : lists) l->Add(m);
        m->Kill();
        StepXalGCForKillObject();
    }
    state.SetItemsProcessed(state.iterations());
    for (auto* l : lists) XalFree(l);
    ReleaseXalGCSingletons();
}
BENCHMARK(BM_FormationKillFromThreeLists);

// Deferred release: one object filed and, 200 runs later, freed per collector run.
void BM_DeferredReleaseRun(benchmark::State& state) {
    XalGCModes() = TXalGCModes{};
    SelectXalGCMode("deferred");
    CreateXalGCSingletons();
    for (auto _ : state) {
        XalFree(XalNew<TSuperXalObject>());
        RunXalGCTask();
    }
    state.SetItemsProcessed(state.iterations());
    ReleaseXalGCSingletons();
    // Put the defaults back, so that "deferred" does not leak into a later benchmark.
    XalGCModes() = TXalGCModes{};
}
BENCHMARK(BM_DeferredReleaseRun);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
