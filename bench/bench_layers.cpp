// The layers' sorted draw: 10,000 objects over k stage-0 states x m render states, in ns per
// object, beside drawing the same commands unsorted (every state applied for every object).
// The counters give the state applications per frame of each way.

#include <benchmark/benchmark.h>

#include <vector>

#include "render/core/layers/DisplayCritere.h"

namespace {

struct TCounting : TDisplayCritere {
    int64_t* Applies;
    explicit TCounting(int64_t* a) : Applies(a) {}
    void Apply() override { ++*Applies; }
};

struct TCommand : TDisplayCommand {
    TDisplayCritere* C[4];
    int64_t* Drawn;
    TCommand(TDisplayCritere* a, TDisplayCritere* b, TDisplayCritere* c, TDisplayCritere* d, int64_t* drawn)
        : TDisplayCommand(4), C{a, b, c, d}, Drawn(drawn) {}
    TDisplayCritere* GetCritere(int32_t level) override { return C[level]; }
    void Execute() override { ++*Drawn; }
};

struct TScene {
    int64_t Applies = 0, Drawn = 0;
    std::vector<TDisplayCritere*> Criteres;
    TXalList* List = XalNew<TXalListWithAdd>();
    TDisplayCritere* Root = XalNew<TDisplayCritere>();
    TScene(int objects, int k, int m) {
        for (int i = 0; i < k + m + 2; ++i) Criteres.push_back(XalNew<TCounting>(&Applies));
        uint32_t seed = 12345;
        for (int i = 0; i < objects; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const int t = int(seed >> 8) % k, p = int(seed >> 20) % m;
            XalNew<TCommand>(Criteres[size_t(t)], Criteres[size_t(k + m)], Criteres[size_t(k + p)],
                             Criteres[size_t(k + m + 1)], &Drawn)
                ->AppendTo(List);
        }
    }
    ~TScene() {
        while (TXalListNode* n = List->Head()) XalFree(n);
        XalFree(List);
        XalFree(Root);
        for (auto* c : Criteres) XalFree(c);
    }
};

constexpr int kObjects = 10000;

void BM_SortedDraw(benchmark::State& state) {
    TScene s(kObjects, int(state.range(0)), int(state.range(1)));
    for (auto _ : state) s.Root->DrawCommands(s.List);
    state.counters["ns_per_object"] =
        benchmark::Counter(double(kObjects) * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                             benchmark::Counter::kInvert);
    state.counters["applies_per_frame"] = double(s.Applies) / double(state.iterations());
}

void BM_UnsortedDraw(benchmark::State& state) {
    TScene s(kObjects, int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        for (TXalListNode* n = s.List->Head(); n; n = n->GetNext()) {
            auto* c = static_cast<TCommand*>(n);
            for (TDisplayCritere* k : c->C) k->Apply();
            c->Execute();
        }
    state.counters["ns_per_object"] =
        benchmark::Counter(double(kObjects) * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                             benchmark::Counter::kInvert);
    state.counters["applies_per_frame"] = double(s.Applies) / double(state.iterations());
}

BENCHMARK(BM_SortedDraw)->Args({12, 12})->Args({100, 69})->Args({1, 1})->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_UnsortedDraw)->Args({12, 12})->Args({100, 69})->Args({1, 1})->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
