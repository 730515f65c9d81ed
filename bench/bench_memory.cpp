// Costs of the memory layer: small root objects through the cell allocator, the pile and the
// object arena against plain new/delete of the same class with the process's allocator; and
// TNewList appends and walks against std::vector<void*>. A summary of ratios ends the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "foundation/memory/BlocMemManager.h"
#include "foundation/containers/NewList.h"
#include "foundation/memory/ObjectMemory.h"
#include "foundation/memory/PileAlloc.h"

namespace {

// The same small object three ways: cell-allocated, root allocation, and (through the global
// operator new with placement) the process's default allocator.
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

constexpr int kBatch = 256;

// Batches: kBatch objects created, then released in creation order.
void BM_Objects_Cell(benchmark::State& state) {
    TBenchCell* objs[kBatch];
    for (auto _ : state) {
        for (auto& o : objs) o = new TBenchCell();
        benchmark::ClobberMemory();
        for (auto* o : objs) XalFree(o);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK(BM_Objects_Cell);

void BM_Objects_Pile(benchmark::State& state) {
    TBenchRoot* objs[kBatch];
    GetPileAlloc();
    for (auto _ : state) {
        XalBeginPile();
        for (auto& o : objs) o = new TBenchRoot();
        XalEndPile();
        benchmark::ClobberMemory();
        for (auto* o : objs) XalFree(o);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK(BM_Objects_Pile);

void BM_Objects_Arena(benchmark::State& state) {
    TBenchRoot* objs[kBatch];
    for (auto _ : state) {
        for (auto& o : objs) o = new TBenchRoot();
        benchmark::ClobberMemory();
        for (auto* o : objs) XalFree(o);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK(BM_Objects_Arena);

void BM_Objects_Default(benchmark::State& state) {
    TBenchRoot* objs[kBatch];
    for (auto _ : state) {
        for (auto& o : objs) o = ::new (::operator new(sizeof(TBenchRoot))) TBenchRoot();
        benchmark::ClobberMemory();
        for (auto* o : objs) {
            o->~TBenchRoot();
            ::operator delete(o);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK(BM_Objects_Default);

// One object created and released at a time.
void BM_Single_Cell(benchmark::State& state) {
    TBenchCell* keep = new TBenchCell();  // the page stays in use, as in a running game
    for (auto _ : state) {
        auto* o = new TBenchCell();
        benchmark::DoNotOptimize(o);
        XalFree(o);
    }
    XalFree(keep);
}
BENCHMARK(BM_Single_Cell);

void BM_Single_Pile(benchmark::State& state) {
    GetPileAlloc();
    for (auto _ : state) {
        XalBeginPile();
        auto* o = new TBenchRoot();
        XalEndPile();
        benchmark::DoNotOptimize(o);
        XalFree(o);
    }
}
BENCHMARK(BM_Single_Pile);

void BM_Single_Default(benchmark::State& state) {
    for (auto _ : state) {
        auto* o = ::new (::operator new(sizeof(TBenchRoot))) TBenchRoot();
        benchmark::DoNotOptimize(o);
        o->~TBenchRoot();
        ::operator delete(o);
    }
}
BENCHMARK(BM_Single_Default);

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

// Keeps each run's time per iteration for the summary.
class TSummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) Times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Times;
};

void Ratio(const TSummaryReporter& rep, const char* label, const char* ours, const char* reference) {
    auto a = rep.Times.find(ours);
    auto b = rep.Times.find(reference);
    if (a == rep.Times.end() || b == rep.Times.end() || a->second <= 0) return;
    std::printf("  %-44s %6.2fx %s\n", label, b->second / a->second,
                b->second >= a->second ? "(faster than the reference)" : "(slower than the reference)");
}

}  // namespace

XAL_IMPLEMENT_CLASS(TBenchCell)
XAL_IMPLEMENT_CLASS(TBenchRoot)

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TSummaryReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\nSpeed-up against the reference (reference time / our time):\n");
    Ratio(rep, "cells, batch of 256, vs default new/delete", "BM_Objects_Cell", "BM_Objects_Default");
    Ratio(rep, "pile, batch of 256, vs default new/delete", "BM_Objects_Pile", "BM_Objects_Default");
    Ratio(rep, "object arena, batch of 256, vs default", "BM_Objects_Arena", "BM_Objects_Default");
    Ratio(rep, "cells, one at a time, vs default", "BM_Single_Cell", "BM_Single_Default");
    Ratio(rep, "pile, one at a time, vs default", "BM_Single_Pile", "BM_Single_Default");
    Ratio(rep, "TNewList 1 item vs vector", "BM_List_NewList/1", "BM_List_Vector/1");
    Ratio(rep, "TNewList 16 items vs vector", "BM_List_NewList/16", "BM_List_Vector/16");
    Ratio(rep, "TNewList 1000 items vs vector", "BM_List_NewList/1000", "BM_List_Vector/1000");
    Ratio(rep, "TNewList walk of 1000 vs vector", "BM_Walk_NewList", "BM_Walk_Vector");
    benchmark::Shutdown();
    return 0;
}
