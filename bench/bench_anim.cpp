// Mirrors replaying their received track half a second behind: our ring (one allocation-free
// node per position, advanced turn by turn) against a std::deque of timed nodes interpolated by
// std::upper_bound at each look. Both answer the same points; the summary prints the largest
// difference and the ratio of paired rounds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <vector>

#include "bench/BenchPairedRounds.h"
#include "units/anim/movement/PositionAccumulator.h"

namespace {

constexpr int kMirrors = 1000;
constexpr double kSeconds = 60;
constexpr double kTurn = 0.05;      // one look per mirror per turn
constexpr double kNodeEvery = 0.1;  // one received position per mirror every 0.1 s
constexpr double kDelay = 0.5;

// Mirror m walks at its own speed along x, turning on y now and then.
TD3DVector PositionAt(int m, double t) {
    const double speed = 100 + m % 37;
    return {float(speed * t), float(50 * std::sin(t * 0.3 + m)), 0};
}

struct TTimedNode {
    double Time;
    TD3DVector Position;
};

// The reference: every received node with its time, dropped once older than the window.
struct TDequeMirror {
    std::deque<TTimedNode> Nodes;
    void Push(double t, const TD3DVector& p) {
        Nodes.push_back({t, p});
        while (Nodes.size() > 2 && Nodes.front().Time < t - 2.0) Nodes.pop_front();
    }
    TD3DVector Look(double now) const {
        const double at = now - kDelay;
        auto it = std::upper_bound(Nodes.begin(), Nodes.end(), at,
                                   [](double v, const TTimedNode& n) { return v < n.Time; });
        if (it == Nodes.begin()) return Nodes.front().Position;
        if (it == Nodes.end()) return Nodes.back().Position;
        const TTimedNode& b = *it;
        const TTimedNode& a = *(it - 1);
        const float f = float((at - a.Time) / (b.Time - a.Time));
        return {a.Position.x + (b.Position.x - a.Position.x) * f, a.Position.y + (b.Position.y - a.Position.y) * f,
                a.Position.z + (b.Position.z - a.Position.z) * f};
    }
};

// Runs the 60 s of every mirror; `look` receives each answered point. Answers a checksum.
template <class Push, class Look> double Replay(Push push, Look look) {
    double sum = 0;
    const int turns = int(kSeconds / kTurn);
    const int every = int(kNodeEvery / kTurn + 0.5);
    for (int k = 0; k <= turns; ++k) {
        const double now = k * kTurn;
        for (int m = 0; m < kMirrors; ++m) {
            if (k % every == 0) push(m, now, PositionAt(m, now), k == 0 ? 0.0f : float(kNodeEvery));
            sum += look(m, now, k);
        }
    }
    return sum;
}

double RunRing(std::vector<double>* points = nullptr) {
    std::vector<TPositionAccumulator*> ring(kMirrors);
    for (auto*& r : ring) r = XalNew<TPositionAccumulator>();
    const double sum = Replay(
        [&](int m, double now, const TD3DVector& p, float gap) { ring[size_t(m)]->Push(p, {1, 0, 0}, gap, nullptr, now); },
        [&](int m, double now, int) {
            TPositionAccumulator::TReplay r;
            ring[size_t(m)]->Update(kDelay, now, r);
            if (points) points->push_back(r.Position.x), points->push_back(r.Position.y);
            return double(r.Position.x);
        });
    for (auto* r : ring) XalFree(r);
    return sum;
}

double RunDeque(std::vector<double>* points = nullptr) {
    std::vector<TDequeMirror> mirrors(kMirrors);
    return Replay([&](int m, double now, const TD3DVector& p, float) { mirrors[size_t(m)].Push(now, p); },
                  [&](int m, double now, int) {
                      const TD3DVector p = mirrors[size_t(m)].Look(now);
                      if (points) points->push_back(p.x), points->push_back(p.y);
                      return double(p.x);
                  });
}

void BM_MirrorsReplay_Ring(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(RunRing());
}
BENCHMARK(BM_MirrorsReplay_Ring)->Unit(benchmark::kMillisecond);

void BM_MirrorsReplay_DequeUpperBound(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(RunDeque());
}
BENCHMARK(BM_MirrorsReplay_DequeUpperBound)->Unit(benchmark::kMillisecond);

void Summary() {
    std::vector<double> ours, theirs;
    RunRing(&ours);
    RunDeque(&theirs);
    double worst = 0;
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) worst = std::max(worst, std::fabs(ours[i] - theirs[i]));
    std::printf("\n%d mirrors, %.0f s, a look every %.2f s: %zu points, largest difference %.4f world units\n",
                kMirrors, kSeconds, kTurn, ours.size() / 2, worst);
    const TPairedTimes t = RunPairedRounds(
        {{"ring",
          [] {
              const double t0 = CpuSeconds();
              benchmark::DoNotOptimize(RunRing());
              return CpuSeconds() - t0;
          }},
         {"deque",
          [] {
              const double t0 = CpuSeconds();
              benchmark::DoNotOptimize(RunDeque());
              return CpuSeconds() - t0;
          }}},
        7);
    std::printf("replay of 60 s (median of 7 paired rounds): ring %.1f ms, deque %.1f ms, ratio ring/deque %s\n",
                t.Median("ring") * 1e3, t.Median("deque") * 1e3, RatioText(t, "ring", "deque").c_str());
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksThenSummary(argc, argv, &Summary); }
