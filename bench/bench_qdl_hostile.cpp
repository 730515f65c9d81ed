// Hostile and large QDL texts, text to objects: deep nesting (refused past the bound), long
// flat sums and lists, many nested parentheses. Each prints its time and its peak memory per
// input byte, and their ratios to an ordinary text of plain objects (the reference): a ratio
// that stays near 1 as a shape grows means cost linear in the text.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "fuzz/QDLLoadRelease.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/parsing/QDLNesting.h"
#include "qdl/parsing/QDLParser.h"

namespace {

class THostileUnit : public TSuperXalObject {
    XAL_CLASS(THostileUnit, TSuperXalObject)
public:
    void ReleaseResources() override {
        XalFreeAndNil(FInts);
        XalFreeAndNil(FItems);
        TSuperXalObject::ReleaseResources();
    }
    int32_t FInt = 0;
    std::string FText;
    THostileUnit* FChild = nullptr;
    TIntegerList* FInts = nullptr;
    TNewList* FItems = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(THostileUnit)
void THostileUnit::BindProperties(TPropertyBinder<THostileUnit>& b) {
    b.prop("Int", &THostileUnit::FInt);
    b.prop("Text", &THostileUnit::FText);
    b.prop("Child", &THostileUnit::FChild);
    b.prop("Ints", &THostileUnit::FInts);
    b.prop("Items", &THostileUnit::FItems);
}

namespace {

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    static platform::TScopedDialogs dialogs;  // refusals are expected here
    RegisterDataLanguageClasses();
    RegisterClassForQDL(THostileUnit::StaticClass());
    XalNew<TQDLParser>();
    XalNew<TQDLDatabase>();
}

std::string Repeat(const std::string& s, int n) {
    std::string r;
    r.reserve(s.size() * size_t(n));
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Loads the text once; the release is part of the cost, as after any load.
bool LoadOnce(const std::string& text) {
    auto* instance = XalNew<TQDLLoadInstance>();
    std::string message;
    const bool ok = LoadQDLText(text, instance, &message);
    ReleaseLoadedText(instance);
    XalFree(instance);
    return ok;
}

// The peak memory of one load, in a child process so that each shape starts from the same
// state: the child's peak resident size less that of a child that does nothing.
int64_t PeakBytesOfLoad(const std::string& text) {
    // Freed memory goes back first, so the child grows rather than reusing resident pages.
    malloc_trim(0);
    auto peakOfChild = [](const std::string* t) -> int64_t {
        const pid_t pid = fork();
        if (pid == 0) {
            if (t) LoadOnce(*t);
            _exit(0);
        }
        int status = 0;
        struct rusage use {};
        if (pid < 0 || wait4(pid, &status, 0, &use) != pid) return 0;
        return int64_t(use.ru_maxrss) * 1024;
    };
    const int64_t idle = peakOfChild(nullptr);
    const int64_t busy = peakOfChild(&text);
    return busy > idle ? busy - idle : 0;
}

struct TPerByte {
    double Ns = 0, Bytes = 0;
};

TPerByte CostPerByte(const std::string& text) {
    const auto t0 = std::chrono::steady_clock::now();
    LoadOnce(text);
    const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
    return {ns / double(text.size()), double(PeakBytesOfLoad(text)) / double(text.size())};
}

// Ordinary data: flat objects with a few properties each, about 2 MB.
const TPerByte& Reference() {
    static const TPerByte r = [] {
        std::string t;
        for (int i = 0; i < 20000; ++i)
            t += "object Unit" + std::to_string(i) + " : THostileUnit Int = " + std::to_string(i) +
                 " Text = 'unit' Ints = INTEGERLIST[1, 2, 3] Child = object Part" + std::to_string(i) +
                 " : THostileUnit Int = 1 end end\n";
        LoadOnce(t);  // warm up
        return CostPerByte(t);
    }();
    return r;
}

void RunShape(benchmark::State& state, const std::string& text, bool expectLoaded) {
    Setup();
    const TPerByte& ref = Reference();
    for (auto _ : state)
        if (LoadOnce(text) != expectLoaded) state.SkipWithError(expectLoaded ? "refused" : "accepted");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    const TPerByte cost = CostPerByte(text);
    state.counters["MB"] = double(text.size()) / 1e6;
    state.counters["ns/B"] = cost.Ns;
    state.counters["peak B/B"] = cost.Bytes;
    state.counters["time x ref"] = cost.Ns / ref.Ns;
    state.counters["mem x ref"] = ref.Bytes > 0 ? cost.Bytes / ref.Bytes : 0;
}

void BM_Reference(benchmark::State& state) {
    Setup();
    const TPerByte& ref = Reference();
    for (auto _ : state) benchmark::DoNotOptimize(&ref);
    state.counters["ns/B"] = ref.Ns;
    state.counters["peak B/B"] = ref.Bytes;
}
BENCHMARK(BM_Reference)->Iterations(1);

// A flat sum of string terms: accepted, one string built in place.
void BM_SumOfStrings(benchmark::State& state) {
    const int n = int(state.range(0));
    RunShape(state, "object A : THostileUnit Text = 'a'" + Repeat(" + 'bc'", n - 1) + " end", true);
}
BENCHMARK(BM_SumOfStrings)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// An integer list of many items: accepted.
void BM_IntegerList(benchmark::State& state) {
    const int n = int(state.range(0));
    RunShape(state, "object A : THostileUnit Ints = INTEGERLIST[1" + Repeat(",1", n - 1) + "] end", true);
}
BENCHMARK(BM_IntegerList)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Semantic groups nested to the bound: accepted, the dotted path shared by the walk.
void BM_NestedGroupsAtTheBound(benchmark::State& state) {
    std::string t;
    for (int i = 0; i < kQDLMaxNesting; ++i) t += "GROUPE_SEMANTIQUE Group" + std::to_string(i) + " V = 1 ";
    RunShape(state, t + Repeat(" end", kQDLMaxNesting), true);
}
BENCHMARK(BM_NestedGroupsAtTheBound)->Unit(benchmark::kMillisecond);

// Far past the bound: refused, in time linear in the text read.
void BM_NestedParenthesesRefused(benchmark::State& state) {
    const int n = int(state.range(0));
    RunShape(state, "object A : THostileUnit Int = " + Repeat("(", n) + "1" + Repeat(")", n) + " end", false);
}
BENCHMARK(BM_NestedParenthesesRefused)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_NestedListsRefused(benchmark::State& state) {
    const int n = int(state.range(0));
    RunShape(state, "object A : THostileUnit Items = " + Repeat("[", n) + "1" + Repeat("]", n) + " end", false);
}
BENCHMARK(BM_NestedListsRefused)->Arg(70000)->Unit(benchmark::kMillisecond);

void BM_NestedChildrenRefused(benchmark::State& state) {
    const int n = int(state.range(0));
    std::string t = "object C : THostileUnit";
    for (int i = 0; i < n; ++i) t += " Child = object C" + std::to_string(i) + " : THostileUnit";
    RunShape(state, t + Repeat(" end", n + 1), false);
}
BENCHMARK(BM_NestedChildrenRefused)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_NestedGroupsRefused(benchmark::State& state) {
    const int n = int(state.range(0));
    std::string t;
    for (int i = 0; i < n; ++i) t += "GROUPE_SEMANTIQUE G" + std::to_string(i) + " ";
    RunShape(state, t + "V = 1" + Repeat(" end", n), false);
}
BENCHMARK(BM_NestedGroupsRefused)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
