// Hostile and large QDL texts, text to objects: deep nesting (refused past the bound), long
// flat sums and lists, many nested parentheses. Each prints its time and its peak memory per
// input byte, and their ratios to an ordinary text of plain objects (the reference): a ratio
// that stays near 1 as a shape grows means cost linear in the text.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "qdl/db/QDLLoadInstance.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/parsing/QDLNesting.h"
#include "qdl/parsing/QDLParser.h"
#include "bench/BenchMain.h"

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
    b.prop("Ints", &THostileUnit::FInts).owned();
    b.prop("Items", &THostileUnit::FItems).owned().items(TXalItemOwnership::Owns);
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

// The texts by name, "<shape>:<size>", so that a child process can rebuild one.
std::string ShapeText(const std::string& key) {
    const size_t colon = key.find(':');
    const std::string shape = key.substr(0, colon);
    const int n = colon == std::string::npos ? 0 : std::atoi(key.c_str() + colon + 1);
    if (shape == "reference") {
        // Ordinary data: flat objects with a few properties each.
        std::string t;
        for (int i = 0; i < n; ++i)
            t += "object Unit" + std::to_string(i) + " : THostileUnit Int = " + std::to_string(i) +
                 " Text = 'unit' Ints = INTEGERLIST[1, 2, 3] Child = object Part" + std::to_string(i) +
                 " : THostileUnit Int = 1 end end\n";
        return t;
    }
    if (shape == "strings") return "object A : THostileUnit Text = 'a'" + Repeat(" + 'bc'", n - 1) + " end";
    if (shape == "integers") return "object A : THostileUnit Ints = INTEGERLIST[1" + Repeat(",1", n - 1) + "] end";
    if (shape == "groups") {
        std::string t;
        for (int i = 0; i < n; ++i) t += "GROUPE_SEMANTIQUE Group" + std::to_string(i) + " V = 1 ";
        return t + Repeat(" end", n);
    }
    if (shape == "parentheses") return "object A : THostileUnit Int = " + Repeat("(", n) + "1" + Repeat(")", n) + " end";
    if (shape == "lists") return "object A : THostileUnit Items = " + Repeat("[", n) + "1" + Repeat("]", n) + " end";
    if (shape == "children") {
        std::string t = "object C : THostileUnit";
        for (int i = 0; i < n; ++i) t += " Child = object C" + std::to_string(i) + " : THostileUnit";
        return t + Repeat(" end", n + 1);
    }
    return std::string();
}

constexpr const char* kPeakVariable = "XAL_BENCH_PEAK_OF";

// The peak resident size of a fresh copy of this program that loads the named text once (or
// nothing, for an empty name); a separate process leaves this one's memory and timings alone.
// The child reports its own high-water mark, which starts afresh with the new program.
int64_t PeakOfChild(const std::string& key) {
    const std::string assignment = std::string(kPeakVariable) + "=" + (key.empty() ? "none" : key);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, kPeakVariable, std::strlen(kPeakVariable)) != 0) env.push_back(*e);
    env.push_back(const_cast<char*>(assignment.c_str()));
    env.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, self, &actions, nullptr, argv, env.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; spawned && (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    if (spawned) waitpid(pid, &status, 0);
    return std::atoll(out.c_str());
}

// This process's peak resident size in bytes (VmHWM).
int64_t OwnPeak() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
    return 0;
}

struct TPerByte {
    double Ns = 0, Bytes = 0;
};

TPerByte CostPerByte(const std::string& key, const std::string& text) {
    const auto t0 = std::chrono::steady_clock::now();
    LoadOnce(text);
    const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
    static const int64_t idle = PeakOfChild(std::string());
    const int64_t busy = PeakOfChild(key);
    return {ns / double(text.size()), double(busy > idle ? busy - idle : 0) / double(text.size())};
}

// About 2 MB of ordinary data.
const TPerByte& Reference() {
    static const TPerByte r = [] {
        const std::string key = "reference:20000";
        const std::string t = ShapeText(key);
        LoadOnce(t);  // warm up
        return CostPerByte(key, t);
    }();
    return r;
}

void RunShape(benchmark::State& state, const std::string& shape, bool expectLoaded) {
    Setup();
    const TPerByte& ref = Reference();
    const std::string key = shape + ":" + std::to_string(state.range(0));
    const std::string text = ShapeText(key);
    for (auto _ : state)
        if (LoadOnce(text) != expectLoaded) state.SkipWithError(expectLoaded ? "refused" : "accepted");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    const TPerByte cost = CostPerByte(key, text);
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
void BM_SumOfStrings(benchmark::State& state) { RunShape(state, "strings", true); }
BENCHMARK(BM_SumOfStrings)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// An integer list of many items: accepted.
void BM_IntegerList(benchmark::State& state) { RunShape(state, "integers", true); }
BENCHMARK(BM_IntegerList)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Semantic groups nested to the bound: accepted, the dotted path shared by the walk.
void BM_NestedGroupsAtTheBound(benchmark::State& state) { RunShape(state, "groups", true); }
BENCHMARK(BM_NestedGroupsAtTheBound)->Arg(kQDLMaxNesting)->Unit(benchmark::kMillisecond);

// Far past the bound: refused, in time linear in the text read.
void BM_NestedParenthesesRefused(benchmark::State& state) { RunShape(state, "parentheses", false); }
BENCHMARK(BM_NestedParenthesesRefused)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_NestedListsRefused(benchmark::State& state) { RunShape(state, "lists", false); }
BENCHMARK(BM_NestedListsRefused)->Arg(70000)->Unit(benchmark::kMillisecond);

void BM_NestedChildrenRefused(benchmark::State& state) { RunShape(state, "children", false); }
BENCHMARK(BM_NestedChildrenRefused)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_NestedGroupsRefused(benchmark::State& state) { RunShape(state, "groups", false); }
BENCHMARK(BM_NestedGroupsRefused)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    // The child of PeakOfChild: one load of the named text, then out.
    if (const char* key = std::getenv(kPeakVariable)) {
        if (std::strcmp(key, "none") != 0) {
            Setup();
            LoadOnce(ShapeText(key));
        }
        std::printf("%lld\n", static_cast<long long>(OwnPeak()));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
