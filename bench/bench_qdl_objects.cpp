// QDL text to built objects (parse, parse tree, in-memory model, memory phase into the
// database) on a generated text of several megabytes, next to the syntax-only parse and the
// parse that builds the tree without building objects; the parser benchmark's 20,000-unit
// document to objects against nlohmann-json parsing the same data into its DOM; and loads of
// 1k to 1M small objects, whose time per object should stay flat. After the runs a summary
// gives, from the medians, the QDL/JSON time ratio, ns per object at each size and the peak
// memory per input byte (measured once per text in a child process, with the time of that first
// load).

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchPairedRounds.h"
#include "BenchQDLParse.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/parsing/ParseResultInfo.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/parsing/QDLSyntaxYacc.h"

namespace {

constexpr int kObjects = 4000;

class TBenchUnit : public TSuperXalObject {
    XAL_CLASS(TBenchUnit, TSuperXalObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef) {
        TXalTypeInfoBuilder<TBenchUnit> t;
        t.field("Pos", TXalExtraKind::Vector, &TBenchUnit::FPos);
    }
    void ReleaseResources() override {
        XalFreeAndNil(FIds);
        TSuperXalObject::ReleaseResources();
    }
    int32_t FHealth = 0;
    double FSpeed = 0;
    std::string FLabel;
    bool FActive = false;
    TBenchUnit* FRef = nullptr;
    TBenchUnit* FWeapon = nullptr;
    TIntegerList* FIds = nullptr;
    int32_t FDamage = 0;
    double FRange = 0;
    TD3DVector FPos;
};

// The classes of the parser benchmark's document.
class TWeapon : public TSuperXalObject {
    XAL_CLASS(TWeapon, TSuperXalObject)
public:
    int32_t FDamage = 0;
    double FRange = 0;
};

class TTypeWarrior : public TSuperXalObject {
    XAL_CLASS(TTypeWarrior, TSuperXalObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef) {
        TXalTypeInfoBuilder<TTypeWarrior> t;
        t.field("Pos", TXalExtraKind::Vector, &TTypeWarrior::FPos);
    }
    void ReleaseResources() override {
        XalFreeAndNil(FIds);
        TSuperXalObject::ReleaseResources();
    }
    int32_t FHealth = 0;
    double FSpeed = 0;
    std::string FLabel;
    bool FActive = false;
    TTypeWarrior* FRef = nullptr;
    TWeapon* FWeapon = nullptr;
    TIntegerList* FIds = nullptr;
    TD3DVector FPos;
};

// The syntax-only parse: no tree, no model.
class TSyntaxOnlyParser : public TQDLParser {
    XAL_CLASS(TSyntaxOnlyParser, TQDLParser)
public:
    TSyntaxOnlyParser() = default;
    void RegisterVarGlobal() override {}
    TXalClassRef GetYaccClass() override { return TQDLSyntaxYacc::StaticClass(); }
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TBenchUnit)
void TBenchUnit::BindProperties(TPropertyBinder<TBenchUnit>& b) {
    b.prop("Health", &TBenchUnit::FHealth);
    b.prop("Speed", &TBenchUnit::FSpeed);
    b.prop("Label", &TBenchUnit::FLabel);
    b.prop("Active", &TBenchUnit::FActive);
    b.prop("Ref", &TBenchUnit::FRef);
    b.prop("Weapon", &TBenchUnit::FWeapon);
    b.prop("Ids", &TBenchUnit::FIds).owned();
    b.prop("Damage", &TBenchUnit::FDamage);
    b.prop("Range", &TBenchUnit::FRange);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TWeapon)
void TWeapon::BindProperties(TPropertyBinder<TWeapon>& b) {
    b.prop("Damage", &TWeapon::FDamage);
    b.prop("Range", &TWeapon::FRange);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTypeWarrior)
void TTypeWarrior::BindProperties(TPropertyBinder<TTypeWarrior>& b) {
    b.prop("Health", &TTypeWarrior::FHealth);
    b.prop("Speed", &TTypeWarrior::FSpeed);
    b.prop("Label", &TTypeWarrior::FLabel);
    b.prop("Active", &TTypeWarrior::FActive);
    b.prop("Ref", &TTypeWarrior::FRef);
    b.prop("Weapon", &TTypeWarrior::FWeapon);
    b.prop("Ids", &TTypeWarrior::FIds).owned();
}
XAL_IMPLEMENT_CLASS(TSyntaxOnlyParser)

namespace {

const std::string& Text() {
    static const std::string t = [] {
        std::string r;
        r.reserve(4 << 20);
        for (int i = 0; i < 17; ++i) r += "object Base" + std::to_string(i) + " : TBenchUnit Health = 1 end\n";
        for (int i = 0; i < kObjects; ++i) {
            const std::string n = std::to_string(i);
            r += "object Unit" + n + " : TBenchUnit\n"
                 "  Health = " + std::to_string(100 + i % 900) + " + 5 * 2\n"
                 "  Speed = " + std::to_string(i % 50) + ".25\n"
                 "  Label = \"Unit number " + n + " { with a rather long label to make the text several megabytes } \"\n"
                 "  Ref = Base" + std::to_string(i % 17) + "\n"
                 "  Pos = VECTOR[" + n + ", 2.5, -3]\n"
                 "  Ids = INTEGERLIST[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, " + n + "]\n"
                 "  Active = TRUE\n"
                 "  Weapon = object Weapon : TBenchUnit Damage = 12 Range = 4.5 end\n"
                 "  { a comment block that stands for the documentation the data files carry, "
                 "repeated so that the generated text reaches a realistic size per object; "
                 "a comment block that stands for the documentation the data files carry } \n"
                 "end\n";
        }
        return r;
    }();
    return t;
}

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterDataLanguageClasses();
    RegisterQDLModelClasses();
    RegisterClassForQDL(TBenchUnit::StaticClass());
    XalNew<TQDLParser>();
    XalNew<TQDLDatabase>();
}

void BM_QDLSyntaxOnly(benchmark::State& state) {
    Setup();
    static TSyntaxOnlyParser* parser = XalNew<TSyntaxOnlyParser>();
    RunQDLParse(state, parser, Text());
}
BENCHMARK(BM_QDLSyntaxOnly)->Unit(benchmark::kMillisecond);

void BM_QDLParseTree(benchmark::State& state) {
    Setup();
    RunQDLParse(state, TQDLParser::Global(), Text());
}
BENCHMARK(BM_QDLParseTree)->Unit(benchmark::kMillisecond);

long MinorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// CPU seconds of one load of `text`; the release is not timed.
double TimedLoad(const std::string& text) {
    auto* instance = XalNew<TQDLLoadInstance>();
    const double start = CpuSeconds();
    LoadQDLText(text, instance);
    const double seconds = CpuSeconds() - start;
    for (TSuperXalObject* o : instance->LoadedObjects)
        if (!instance->IsOwnedByContainer(o)) XalFree(o);
    XalFree(instance);
    return seconds;
}

// Loads `text` into objects once per iteration; the release of the objects is not timed.
void RunTextToObjects(benchmark::State& state, const std::string& text) {
    int64_t objects = 0;
    const long faults = MinorFaults();
    for (auto _ : state) {
        auto* instance = XalNew<TQDLLoadInstance>();
        std::string message;
        if (!LoadQDLText(text, instance, &message)) state.SkipWithError(message.c_str());
        objects += int64_t(instance->LoadedObjects.size());
        state.PauseTiming();
        for (TSuperXalObject* o : instance->LoadedObjects)
            if (!instance->IsOwnedByContainer(o)) XalFree(o);
        XalFree(instance);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["objects/s"] = benchmark::Counter(double(objects), benchmark::Counter::kIsRate);
    // Fresh pages touched by the timed loads (and the untimed releases between them).
    state.counters["faults/load"] = benchmark::Counter(double(MinorFaults() - faults),
                                                       benchmark::Counter::kAvgIterations);
}

void BM_QDLTextToObjects(benchmark::State& state) {
    Setup();
    RunTextToObjects(state, Text());
}
BENCHMARK(BM_QDLTextToObjects)->Unit(benchmark::kMillisecond);

// The same kind of units written as instances of a template with parameters, a nested object
// and a base template: the cost of the expansion next to writing every object out.
const std::string& TemplateInstancesText() {
    static const std::string t = [] {
        std::string r;
        r.reserve(1 << 20);
        for (int i = 0; i < kObjects; ++i) {
            const std::string n = std::to_string(i);
            r += "object TUnit" + n + " : Template(BenchUnitT) HEALTH = " + std::to_string(100 + i % 900) +
                 " Label = \"Unit number " + n + "\" Ref = TBase" + std::to_string(i % 17) + " end\n";
        }
        return r;
    }();
    return t;
}

void LoadBenchTemplates() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string text;
    for (int i = 0; i < 17; ++i) text += "object TBase" + std::to_string(i) + " : TBenchUnit Health = 1 end\n";
    text += "template BenchBaseT : TBenchUnit Active = TRUE Pos = VECTOR[1, 2.5, -3] end\n"
            "template BenchUnitT [HEALTH = 100, RANGE = 4.5] : template(BenchBaseT)\n"
            "  Health = <HEALTH> + 5 * 2 Speed = 12.25\n"
            "  Ids = INTEGERLIST[1, 2, 3, 4, 5, 6, 7, 8, 9, 10]\n"
            "  Weapon = object Weapon : TBenchUnit Damage = 12 Range = <RANGE> end\n"
            "end\n";
    // The templates and the base objects stay for the whole run.
    auto* keep = XalNew<TQDLLoadInstance>();
    std::string message;
    if (!LoadQDLText(text, keep, &message)) std::abort();
}

void BM_QDLTemplateInstancesToObjects(benchmark::State& state) {
    Setup();
    LoadBenchTemplates();
    RunTextToObjects(state, TemplateInstancesText());
}
BENCHMARK(BM_QDLTemplateInstancesToObjects)->Unit(benchmark::kMillisecond);

// ---- the parser benchmark's document: QDL to objects against JSON to its DOM ----

void LoadWarriorBases() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string text = "NAMESPACE PUBLIC Units\n";
    for (int i = 0; i < 17; ++i) text += "object Base" + std::to_string(i) + " : TTypeWarrior Health = 1 end\n";
    auto* keep = XalNew<TQDLLoadInstance>();  // stays for the whole run
    std::string message;
    if (!LoadQDLText(text, keep, &message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        std::abort();
    }
}

void SetupWarriors() {
    Setup();
    static bool done = false;
    if (!done) {
        done = true;
        RegisterClassForQDL(TTypeWarrior::StaticClass());
        RegisterClassForQDL(TWeapon::StaticClass());
    }
    LoadWarriorBases();
}

void BM_DocumentQDLToObjects(benchmark::State& state) {
    SetupWarriors();
    RunTextToObjects(state, ParserBenchTexts().Qdl);
    state.counters["units/s"] =
        benchmark::Counter(double(state.iterations()) * TQDLBenchTexts::kUnits, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DocumentQDLToObjects)->Unit(benchmark::kMillisecond);

void BM_DocumentJsonToDOM(benchmark::State& state) {
    const std::string& text = ParserBenchTexts().Json;
    for (auto _ : state) {
        nlohmann::json doc = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(doc.size());
        state.PauseTiming();  // as for QDL, the release is not timed
        doc = nullptr;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["units/s"] =
        benchmark::Counter(double(state.iterations()) * TQDLBenchTexts::kUnits, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DocumentJsonToDOM)->Unit(benchmark::kMillisecond);

// ---- loads of n small objects ----

const std::string& LoadText(int n) {
    static std::map<int, std::string> texts;
    std::string& t = texts[n];
    if (t.empty()) {
        t.reserve(size_t(n) * 48);
        for (int i = 0; i < n; ++i)
            t += "object O" + std::to_string(i) + " : TBenchUnit Health = " + std::to_string(i % 900) + " end\n";
    }
    return t;
}

void BM_LoadObjects(benchmark::State& state) {
    Setup();
    const int n = int(state.range(0));
    // One load first, untimed, so that every size is measured in a process that has already
    // loaded that much, as the small sizes are after their first iterations: the first touch of
    // fresh memory is measured apart (the cold figure of the summary).
    TimedLoad(LoadText(n));
    RunTextToObjects(state, LoadText(n));
    // What this size kept goes back, so the other benchmarks run on the heap they would have.
    malloc_trim(0);
    state.counters["ns/object"] = benchmark::Counter(double(n) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadObjects)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// ---- peak memory ----

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
    return -1;
}

// The peak resident growth of one load of `text` in this process, in bytes, and the CPU time
// of that first load; bytes -1 when it cannot be read or the load fails.
struct TColdLoad {
    double PeakBytes = -1;
    double Seconds = -1;
};
TColdLoad ColdLoadHere(const std::string& text) {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the present size
    const long before = StatusKb("VmRSS:");
    auto* instance = XalNew<TQDLLoadInstance>();
    std::string message;
    const double start = CpuSeconds();
    if (!LoadQDLText(text, instance, &message) || before < 0) return {};
    const double seconds = CpuSeconds() - start;
    return {double(StatusKb("VmHWM:") - before) * 1024.0, seconds};
}

// The same in a new process, so the memory that earlier runs left to the allocators does not
// hide the peak. `which` is "realistic" or an object count.
std::string gSelf;
TColdLoad ColdLoad(const std::string& which) {
    if (gSelf.empty()) return {};
    const std::string command = "'" + gSelf + "' --cold-load=" + which;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return {};
    TColdLoad r;
    if (std::fscanf(p, "%lf %lf", &r.PeakBytes, &r.Seconds) != 2) r = {};
    pclose(p);
    return r;
}

const std::string& PeakText(const std::string& which) { return which == "realistic" ? Text() : LoadText(std::atoi(which.c_str())); }

// ---- paired rounds (BenchPairedRounds.h) ----

double TimedJson(const std::string& text) {
    const double start = CpuSeconds();
    nlohmann::json doc = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(doc.size());
    const double seconds = CpuSeconds() - start;
    doc = nullptr;
    return seconds;
}

// Each round: the document three times each way, alternating; then every size of the object
// loads, each repeated up to about 300,000 objects, in ascending order one round and
// descending the next.
void PrintPairedRounds(bool document, bool sizes) {
    constexpr int kRounds = 7;
    std::vector<double> docRatios, spreads;
    std::map<int, std::vector<double>> perObject;
    for (int r = 0; r < kRounds; ++r) {
        if (document) {
            double qdl = 0, json = 0;
            for (int k = 0; k < 3; ++k) {
                qdl += TimedLoad(ParserBenchTexts().Qdl);
                json += TimedJson(ParserBenchTexts().Json);
            }
            docRatios.push_back(qdl / json);
        }
        if (sizes) {
            std::vector<int> order{1000, 10000, 100000, 1000000};
            if (r % 2) std::reverse(order.begin(), order.end());
            double lo = 0, hi = 0;
            for (int n : order) {
                const int times = std::max(1, 300000 / n);
                double t = 0;
                for (int k = 0; k < times; ++k) t += TimedLoad(LoadText(n));
                const double per = t / (double(n) * times);
                perObject[n].push_back(per);
                lo = lo > 0 ? std::min(lo, per) : per;
                hi = std::max(hi, per);
            }
            spreads.push_back(hi / lo);
        }
    }
    std::printf("Paired rounds (%d; each compares cases timed back to back; medians of the rounds' ratios)\n", kRounds);
    if (document)
        std::printf("  document QDL/JSON time ratio %.2f (goal <= 1.0: %s)\n", MedianOf(docRatios),
                    MedianOf(docRatios) <= 1.0 ? "met" : "missed");
    if (sizes) {
        std::printf("  ns/object by size:");
        for (const auto& [n, v] : perObject) std::printf(" %d: %.0f", n, MedianOf(v) * 1e9);
        std::printf("\n  ns/object, slowest size over fastest: %.2f (target <= 1.5)\n", MedianOf(spreads));
    }
}


// ---- the summary ----

// Keeps every run's time per iteration, and prints the summary after the console output. The
// loads run on one thread, so the summary reads CPU time: on a shared machine, wall time
// mostly measures the other processes.
class TSummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                FTimes[r.benchmark_name()].push_back(r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit));
        ConsoleReporter::ReportRuns(runs);
    }

    // The median time of a benchmark in seconds; 0 when it did not run.
    double Median(const std::string& name) const {
        auto it = FTimes.find(name);
        return it == FTimes.end() ? 0 : MedianOf(it->second);
    }

    void PrintSummary() const {
        std::printf("\nSummary (medians of the repetitions, CPU time)\n");
        const double qdl = Median("BM_DocumentQDLToObjects");
        const double json = Median("BM_DocumentJsonToDOM");
        if (qdl > 0 && json > 0)
            std::printf("  20,000-unit document: QDL to objects %.1f ms (%.0f units/s), JSON to DOM %.1f ms "
                        "(%.0f units/s): QDL/JSON time ratio %.2f (target <= 1.0)\n",
                        qdl * 1e3, TQDLBenchTexts::kUnits / qdl, json * 1e3, TQDLBenchTexts::kUnits / json, qdl / json);
        double lo = 0, hi = 0;
        for (int n : {1000, 10000, 100000, 1000000}) {
            const double t = Median("BM_LoadObjects/" + std::to_string(n));
            if (t <= 0) continue;
            const double per = t / n * 1e9;
            lo = lo > 0 ? std::min(lo, per) : per;
            hi = std::max(hi, per);
            const TColdLoad cold = ColdLoad(std::to_string(n));
            std::printf("  load %7d objects: %8.1f ms, %7.0f ns/object; first load in a new process %7.0f ns/object, "
                        "peak %.1f bytes per input byte\n",
                        n, t * 1e3, per, cold.Seconds / n * 1e9, cold.PeakBytes / double(LoadText(n).size()));
        }
        if (lo > 0) std::printf("  ns/object, slowest size over fastest: %.2f (target <= 1.5)\n", hi / lo);
        if (Median("BM_QDLTextToObjects") > 0)
            std::printf("  realistic text (%.1f MB): peak %.1f bytes per input byte (target <= 20)\n",
                        double(Text().size()) / 1e6, ColdLoad("realistic").PeakBytes / double(Text().size()));
        bool sizes = true;
        for (int n : {1000, 10000, 100000, 1000000}) sizes = sizes && Median("BM_LoadObjects/" + std::to_string(n)) > 0;
        const bool document = qdl > 0 && json > 0;
        if (document || sizes) PrintPairedRounds(document, sizes);
    }

private:
    std::map<std::string, std::vector<double>> FTimes;
};

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    // Freed memory stays in the process, as in a game that loads file after file: the timed
    // loads then measure the loader, not the system's handing out of fresh pages (which the
    // first load in a new process pays, printed beside). XAL_BENCH_RETURN_MEMORY=1 turns it off.
    if (!std::getenv("XAL_BENCH_RETURN_MEMORY")) {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, -1);
    }
    char self[4096];
    if (const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1); len > 0) gSelf.assign(self, size_t(len));
    if (argc == 2 && std::strncmp(argv[1], "--cold-load=", 12) == 0) {
        Setup();
        const std::string& text = PeakText(argv[1] + 12);
        const TColdLoad r = ColdLoadHere(text);
        std::printf("%.0f %.6f\n", r.PeakBytes, r.Seconds);
        return 0;
    }
    // Unless the command line says otherwise, every benchmark runs five times and the runs are
    // interleaved, so a slow spell of the machine falls on one run of several benchmarks rather
    // than on the only run of one; the summary takes the medians.
    std::vector<char*> args(argv, argv + argc);
    const auto given = [&](const char* option) {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], option, std::strlen(option)) == 0) return true;
        return false;
    };
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char repeat[] = "--benchmark_repetitions=5";
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave);
    if (!given("--benchmark_repetitions")) args.push_back(repeat);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    TSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
