// Cost of setting a published property by name against a direct member write, and of
// building an object by class name against new.
#include <benchmark/benchmark.h>

#include "foundation/object/ObjectPropertyExplorer.h"
#include "qdl/db/QDLBinHelper.h"
#include "bench/BenchMain.h"

namespace {

// Gives the benchmarks one field for each kind of value they set: integer, float, string and
// object pointer. BindProperties publishes each field under its name without the F, so a by-name
// setter and a direct write reach the same member and their times can be compared.
class TBenchTarget : public TSuperXalObject {
    XAL_CLASS(TBenchTarget, TSuperXalObject)
public:
    int32_t FCount = 0;
    float FSpeed = 0;
    std::string FLabel;
    TBenchTarget* FNext = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TBenchTarget)
void TBenchTarget::BindProperties(TPropertyBinder<TBenchTarget>& b) {
    b.prop("Count", &TBenchTarget::FCount);
    b.prop("Speed", &TBenchTarget::FSpeed);
    b.prop("Label", &TBenchTarget::FLabel);
    b.prop("Next", &TBenchTarget::FNext);
}

namespace {

// Owns one target for the length of a benchmark function, so creating and freeing it fall outside
// the timed loop. It must not be copied, as both copies would free the same object.
struct TTarget {
    TBenchTarget* O;
    TTarget() : O(XalNew<TBenchTarget>()) {}
    ~TTarget() { XalFree(O); }
};

void BM_DirectWriteInteger(benchmark::State& st) {
    TTarget t;
    int32_t i = 0;
    for (auto _ : st) {
        t.O->FCount = ++i;
        benchmark::DoNotOptimize(t.O->FCount);
        // Makes the compiler treat memory as read here, so the store is done on every pass and not
        // just once at the end.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectWriteInteger);

void BM_SetByNameInteger(benchmark::State& st) {
    TTarget t;
    int64_t i = 0;
    // The name differs in case from the published "Count"; the other setters here use the exact
    // spelling.
    for (auto _ : st) SetOrdPropByName(t.O, "count", ++i);
    benchmark::DoNotOptimize(t.O->FCount);
}
BENCHMARK(BM_SetByNameInteger);

void BM_SetByNameFloat(benchmark::State& st) {
    TTarget t;
    double v = 0;
    for (auto _ : st) SetFloatPropByName(t.O, "Speed", v += 0.5);
    benchmark::DoNotOptimize(t.O->FSpeed);
}
BENCHMARK(BM_SetByNameFloat);

void BM_SetByNameString(benchmark::State& st) {
    TTarget t;
    // Built before the loop, so only the assignment is timed, not the making of the source string.
    const std::string text = "Archer";
    for (auto _ : st) SetStrPropByName(t.O, "Label", text);
    benchmark::DoNotOptimize(t.O->FLabel);
}
BENCHMARK(BM_SetByNameString);

void BM_DirectWriteString(benchmark::State& st) {
    TTarget t;
    const std::string text = "Archer";
    for (auto _ : st) {
        t.O->FLabel = text;
        benchmark::DoNotOptimize(t.O->FLabel);
    }
}
BENCHMARK(BM_DirectWriteString);

void BM_SetByNameObject(benchmark::State& st) {
    TTarget t;
    // Pointing the object at itself saves creating a second one.
    for (auto _ : st) SetObjPropByName(t.O, "Next", t.O);
    benchmark::DoNotOptimize(t.O->FNext);
}
BENCHMARK(BM_SetByNameObject);

void BM_NewDirect(benchmark::State& st) {
    for (auto _ : st) {
        auto* o = new TBenchTarget();
        benchmark::DoNotOptimize(o);
        // The release is timed here and in BM_CreateByClassName alike, so the two differ only in
        // how the object is made.
        XalFree(o);
    }
}
BENCHMARK(BM_NewDirect);

void BM_CreateByClassName(benchmark::State& st) {
    // Must precede the loop, which calls straight through the look-up's result.
    RegisterClassForQDL(TBenchTarget::StaticClass());
    for (auto _ : st) {
        TSuperXalObject* o = FindRegisteredClass("TBenchTarget")->CreateForLoad();
        benchmark::DoNotOptimize(o);
        XalFree(o);
    }
}
BENCHMARK(BM_CreateByClassName);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
