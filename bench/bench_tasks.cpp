// The task controller's cost per task: a step of N self-rescheduling tasks against a loop that
// calls N std::function, and the timed sorter merging M newly timed tasks into N waiting ones
// against a sorted vector merge. Each case reports ns per task, the reference's and the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <vector>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "app/tasks/TaskMicroControler.h"
#include "app/tasks/TaskRealTimeSorter.h"
#include "foundation/services/Task.h"
#include "bench/BenchMain.h"

namespace {

int64_t gCounter = 0;

class TBenchTask : public TTask {
    XAL_CLASS(TBenchTask, TTask)
public:
    using TTask::TTask;
    void Execute() override {
        ++gCounter;
        ScheduleIn(1);
    }
};
XAL_IMPLEMENT_CLASS(TBenchTask)

template <class F> double NsPerItem(F&& body, int64_t items) {
    // At least 20 ms of work, so the clock's resolution does not matter.
    int64_t reps = 0;
    const auto start = std::chrono::steady_clock::now();
    auto now = start;
    do {
        body();
        ++reps;
        now = std::chrono::steady_clock::now();
    } while (now - start < std::chrono::milliseconds(20));
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count()) / double(reps * items);
}

double StdFunctionLoopNs(int n) {
    std::vector<std::function<void()>> calls(size_t(n), [] { ++gCounter; });
    return NsPerItem(
        [&] {
            for (auto& f : calls) f();
            benchmark::DoNotOptimize(gCounter);
        },
        n);
}

void BM_StepOfSelfReschedulingTasks(benchmark::State& state) {
    const int n = int(state.range(0));
    auto* ctl = XalNew<TTaskControler>(50000);
    for (int i = 0; i < n; ++i) XalNew<TBenchTask>(CalqueDivers(), nullptr);
    for (auto _ : state) ctl->Step();
    state.SetItemsProcessed(state.iterations() * n);
    const double ours = NsPerItem([&] { ctl->Step(); }, n);
    const double ref = StdFunctionLoopNs(n);
    state.counters["ns_per_task"] = ours;
    state.counters["std_function_ns"] = ref;
    state.counters["ratio"] = ours / ref;
    XalFree(ctl);
}
BENCHMARK(BM_StepOfSelfReschedulingTasks)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_StdFunctionLoop(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<std::function<void()>> calls(size_t(n), [] { ++gCounter; });
    for (auto _ : state) {
        for (auto& f : calls) f();
        benchmark::DoNotOptimize(gCounter);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdFunctionLoop)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Merging M newly timed tasks into N waiting ones: args (N, M).
void BM_MergeTimedTasks(benchmark::State& state) {
    const int n = int(state.range(0)), m = int(state.range(1));
    auto* ctl = XalNew<TTaskControler>(50000);
    TCalqueTask* layer = CalqueDivers();
    TTaskRealTimeSorter* sorter = layer->GetMicroControler()->GetSorter();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> due(1.0, 1000.0);
    std::vector<TBenchTask*> waiting, incoming;
    for (int i = 0; i < n; ++i) {
        waiting.push_back(XalNew<TBenchTask>(layer, nullptr));
        waiting.back()->ScheduleAt(due(rng));
    }
    sorter->Merge();
    std::vector<double> times;
    for (int i = 0; i < m; ++i) {
        incoming.push_back(XalNew<TBenchTask>(layer, nullptr));
        times.push_back(due(rng));
    }
    auto timeThem = [&] {
        for (int i = 0; i < m; ++i) incoming[size_t(i)]->ScheduleAt(times[size_t(i)]);
    };
    auto takeThemOut = [&] {
        for (TBenchTask* t : incoming) t->ScheduleIn(100);
    };
    for (auto _ : state) {
        state.PauseTiming();
        timeThem();
        state.ResumeTiming();
        sorter->Merge();
        state.PauseTiming();
        takeThemOut();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * m);
    // Both sides without the pauses: time them, merge, take them out; the reference sorts the
    // same keys and merges them into a sorted vector of N.
    std::vector<double> base;
    for (int i = 0; i < n; ++i) base.push_back(due(rng));
    std::sort(base.begin(), base.end());
    const double takeOut = NsPerItem([&] { takeThemOut(); }, m);
    const double ours = NsPerItem([&] {
        timeThem();
        sorter->Merge();
        takeThemOut();
    }, m) - takeOut;
    std::vector<double> work;
    const double ref = NsPerItem([&] {
        work = base;
        std::vector<double> batch = times;
        std::stable_sort(batch.begin(), batch.end());
        const size_t mid = work.size();
        work.insert(work.end(), batch.begin(), batch.end());
        std::inplace_merge(work.begin(), work.begin() + ptrdiff_t(mid), work.end());
        benchmark::DoNotOptimize(work.data());
    }, m);
    state.counters["ns_per_task"] = ours;
    state.counters["vector_merge_ns"] = ref;
    state.counters["ratio"] = ours / ref;
    XalFree(ctl);
}
BENCHMARK(BM_MergeTimedTasks)->Args({1000, 10})->Args({1000, 100})->Args({10000, 100})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
