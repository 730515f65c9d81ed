// Throughput of the math the engine runs per object and per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/math/D3DVector.h"
#include "bench/BenchMain.h"

namespace {

// Times vector and matrix routines over arrays built once, before the timed loop, by two
// deterministic generators, so every run sees the same input. Here x runs from 0.5 to 16.5 and is
// never zero, so no vector has zero length; index 20 gives (3.5, -2.25, 2).
std::vector<TD3DVector> Vectors(size_t n) {
    std::vector<TD3DVector> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = {float(i % 17) + 0.5f, float(i % 5) - 2.25f, float(i % 3)};
    return v;
}

void BM_VecNormalize(benchmark::State& state) {
    const auto src = Vectors(1024);
    auto work = src;
    for (auto _ : state) {
        // Normalizing works in place, so refill first; otherwise later iterations would get
        // vectors already of unit length. The copy is part of the measured time, here and in the
        // safe variant alike.
        work = src;
        for (auto& v : work) VecNormalize(v);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_VecNormalize);

void BM_VecNormalizeSafe(benchmark::State& state) {
    const auto src = Vectors(1024);
    auto work = src;
    for (auto _ : state) {
        work = src;
        for (auto& v : work) VecNormalizeSafe(v);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_VecNormalizeSafe);

std::vector<TD3DMatrix> Matrices(size_t n) {
    std::vector<TD3DMatrix> v(n);
    for (size_t i = 0; i < n; ++i) {
        // The axis has unit length (0.2304 + 0.36 + 0.4096 = 1), and the angle grows by 0.01 per
        // matrix, reaching 2.55 at index 255.
        AffineMatrixMultiply(MatrixTranslation(float(i), 1, 2), MatrixRotationAxis({0.48f, 0.6f, 0.64f}, 0.01f * float(i)),
                             v[i]);
    }
    return v;
}

// The routine is a template argument, so both multiplications run through the same loop and their
// call target is fixed at compile time.
template <void (*Multiply)(const TD3DMatrix&, const TD3DMatrix&, TD3DMatrix&)>
void MultiplyMany(benchmark::State& state) {
    const auto src = Matrices(256);
    std::vector<TD3DMatrix> out(src.size());
    // A scaling is affine, as are the source matrices, so the same inputs suit both the general
    // and the affine multiplication.
    const TD3DMatrix b = MatrixScaling(2, 3, 4);
    for (auto _ : state) {
        for (size_t i = 0; i < src.size(); ++i) Multiply(src[i], b, out[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}

void BM_MatrixMultiply(benchmark::State& state) { MultiplyMany<MatrixMultiply>(state); }
BENCHMARK(BM_MatrixMultiply);

void BM_AffineMatrixMultiply(benchmark::State& state) { MultiplyMany<AffineMatrixMultiply>(state); }
BENCHMARK(BM_AffineMatrixMultiply);

void BM_VecTransformPoint(benchmark::State& state) {
    const auto src = Vectors(1024);
    std::vector<TD3DVector> out(src.size());
    const TD3DMatrix m = MatrixRotationAxis({0, 0, 1}, 0.7f);
    for (auto _ : state) {
        // Results go to a separate array, so the source stays unchanged and needs no refill
        // between iterations.
        for (size_t i = 0; i < src.size(); ++i) VecTransformPoint(src[i], m, out[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_VecTransformPoint);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
