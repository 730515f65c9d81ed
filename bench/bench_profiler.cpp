// Cost of the profiler's probes: a Start/Stop pair on a live profile, on a null profile, and a
// turn's EndTour, against the bare counter read they are built on.

#include <benchmark/benchmark.h>

#include "foundation/services/XalProfile.h"
#include "foundation/text/XalUtils.h"
#include "bench/BenchMain.h"

namespace {

void BM_CounterRead(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ProfileReadCounter());
}
BENCHMARK(BM_CounterRead);

void BM_StartStopPair(benchmark::State& state) {
    InitProfileCategories();
    auto* p = XalNew<TXalProfile>("bench");
    for (auto _ : state) {
        TXalProfile::Start(p);
        TXalProfile::Stop(p);
    }
    benchmark::DoNotOptimize(p->GetNbHit());
    XalFree(p);
    DoneProfileCategories();
}
BENCHMARK(BM_StartStopPair);

void BM_StartStopPairNullProfile(benchmark::State& state) {
    TXalProfile* p = nullptr;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        TXalProfile::Start(p);
        TXalProfile::Stop(p);
    }
}
BENCHMARK(BM_StartStopPairNullProfile);

void BM_EndTour(benchmark::State& state) {
    InitProfileCategories();
    auto* p = XalNew<TXalProfileAlways>("bench");
    for (auto _ : state) {
        TXalProfile::Start(p);
        TXalProfile::Stop(p);
        p->EndTour();
    }
    benchmark::DoNotOptimize(p->GetDureeTourEnMs());
    XalFree(p);
    DoneProfileCategories();
}
BENCHMARK(BM_EndTour);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
