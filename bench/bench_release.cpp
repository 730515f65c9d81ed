// Releasing what a QDL text loaded: 40,000 objects (or --objects=N), named records that refer to
// one another, one in four holding a weapon it owns and every record an owned list of integers,
// as a program's data gives them. Ours is the release of a loaded text (ReleaseLoadedText: each
// object once, those another's release took skipped); the reference releases the same objects
// with a bare XalFree each, in order, with nothing to keep an object from going twice (what the
// release cost before it tracked that). Both run in paired rounds, each side in a fresh process
// on the same loaded text; only the release is timed. A release of a set in which every record
// is listed twice and the weapons are listed beside their holders is timed as well, so the once
// rule is measured where it works. The ours-and-bare rounds then run again warm, in one process.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchPairedRounds.h"
#include "foundation/containers/NewList.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"

namespace {

class TReleaseUnit : public TSuperXalObject {
    XAL_CLASS(TReleaseUnit, TSuperXalObject)
public:
    int32_t FHealth = 0;
    std::string FLabel;
    TReleaseUnit* FRef = nullptr;
    TReleaseUnit* FWeapon = nullptr;  // owned
    TIntegerList* FIds = nullptr;     // owned
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TReleaseUnit)
void TReleaseUnit::BindProperties(TPropertyBinder<TReleaseUnit>& b) {
    b.prop("Health", &TReleaseUnit::FHealth);
    b.prop("Label", &TReleaseUnit::FLabel);
    b.prop("Ref", &TReleaseUnit::FRef);
    b.prop("Weapon", &TReleaseUnit::FWeapon).owned();
    b.prop("Ids", &TReleaseUnit::FIds).owned();
}

namespace {

int gObjects = 40000;
constexpr int kRounds = 15;
constexpr double kGoal = 1.10;

void Setup() {
    static const bool done = [] {
        RegisterDataLanguageClasses();
        RegisterClassForQDL(TReleaseUnit::StaticClass());
        XalNew<TQDLParser>();
        return true;
    }();
    (void)done;
}

// Records refer within blocks of 1,000 so every name is resolved inside the text.
std::string MakeText(int records) {
    std::string q;
    q.reserve(size_t(records) * 120);
    for (int i = 0; i < records; ++i) {
        const int base = i - i % 1000, len = std::min(1000, records - base);
        q += "object Unit" + std::to_string(i) + " : TReleaseUnit\n  Health = " + std::to_string(100 + i % 900) +
             "\n  Label = 'unit'\n  Ref = Unit" + std::to_string(base + (i % 1000 + 1) % len) +
             "\n  Ids = INTEGERLIST[1, 2, " + std::to_string(i) + "]\n";
        if (i % 4 == 0) q += "  Weapon = object : TReleaseUnit Health = 12 end\n";
        q += "end\n";
    }
    return q;
}

struct TLoaded {
    TQDLDatabase* Db = nullptr;
    TQDLLoadInstance* Instance = nullptr;
    bool Ok = false;

    explicit TLoaded(const std::string& text) : Db(XalNew<TQDLDatabase>()), Instance(XalNew<TQDLLoadInstance>()) {
        Ok = LoadQDLText(text, Instance);
        Instance->ResolveCorrectors();
        Ok = Ok && int(Instance->LoadedObjects.size()) >= gObjects;
        if (!Ok && std::getenv("XAL_BENCH_DEBUG"))
            std::fprintf(stderr, "loaded %zu objects of %d\n", Instance->LoadedObjects.size(), gObjects);
    }
    // What the release left: the instance and the database.
    void Finish() {
        Instance->LoadedObjects.clear();
        Instance->TopLevelObjects.clear();
        Instance->NamedObjects.clear();
        Instance->NamedTopLevelObjects.clear();
        XalFreeAndNil(Instance);
        XalFreeAndNil(Db);
    }
};

const std::string& Text() {
    static const std::string text = MakeText(gObjects);
    return text;
}

double Ours() {
    TLoaded l(Text());
    if (!l.Ok) return -1;
    const double start = CpuSeconds();
    ReleaseLoadedText(l.Instance);
    const double seconds = CpuSeconds() - start;
    l.Finish();
    return seconds;
}

double BareXalFree() {
    TLoaded l(Text());
    if (!l.Ok) return -1;
    const double start = CpuSeconds();
    for (TSuperXalObject* o : l.Instance->LoadedObjects) XalFree(o);
    const double seconds = CpuSeconds() - start;
    l.Finish();
    return seconds;
}

// Every record twice and every weapon beside its holder (after it, so that its holder took it).
std::vector<TSuperXalObject*> ListedTwice(const TLoaded& l) {
    std::vector<TSuperXalObject*> r;
    r.reserve(l.Instance->LoadedObjects.size() * 3);
    for (TSuperXalObject* o : l.Instance->LoadedObjects) {
        r.push_back(o);
        if (auto* u = dynamic_cast<TReleaseUnit*>(o); u && u->FWeapon) r.push_back(u->FWeapon);
        r.push_back(o);
    }
    return r;
}

double OursListedTwice() {
    TLoaded l(Text());
    if (!l.Ok) return -1;
    const std::vector<TSuperXalObject*> set = ListedTwice(l);
    const double start = CpuSeconds();
    XalFreeEachOnce(set);
    const double seconds = CpuSeconds() - start;
    l.Finish();
    return seconds;
}

void BM_ReleaseLoadedText(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        state.PauseTiming();
        TLoaded l(Text());
        state.ResumeTiming();
        ReleaseLoadedText(l.Instance);
        state.PauseTiming();
        l.Finish();
        state.ResumeTiming();
    }
    state.counters["objects"] = gObjects;
}
BENCHMARK(BM_ReleaseLoadedText)->Unit(benchmark::kMillisecond)->Iterations(5);

void Summary() {
    Setup();
    (void)Text();
    // Two sides a run: with three, the middle one (always the same) ran in other conditions than
    // the two that took turns first and last (a bare XalFree against itself read 1.09).
    const TPairedTimes t = RunPairedRounds({{"ours", Ours}, {"bare", BareXalFree}}, kRounds);
    const TPairedTimes t2 = RunPairedRounds({{"twice", OursListedTwice}, {"bare", BareXalFree}}, kRounds);
    const std::vector<double> r = t.Ratios("ours", "bare");
    const double ratio = r.empty() ? -1 : MedianOf(r);
    std::printf("\nrelease of %d loaded objects, %d paired rounds, each side in a fresh process (CPU ms, medians)\n",
                gObjects, kRounds);
    std::printf("%-44s | %-8s | %-9s | %-20s | %s\n", "goal", "ours", "reference", "ratio (low-high)", "met");
    std::printf("%-44s | %8.2f | %9.2f | %-20s | %s\n", "ReleaseLoadedText <= 1.10 x bare XalFree each",
                t.Median("ours") * 1e3, t.Median("bare") * 1e3, RatioText(t, "ours", "bare").c_str(),
                ratio > 0 && ratio <= kGoal ? "yes" : "NO");
    std::printf("%-44s | %8.2f | %9.2f | %-20s | %s\n", "set listed twice, weapons too (information)",
                t2.Median("twice") * 1e3, t2.Median("bare") * 1e3, RatioText(t2, "twice", "bare").c_str(), "-");

    // The same rounds warm, in this process (a program that loads and releases often).
    TPairedTimes w;
    w.Names = {"ours", "bare"};
    w.Seconds.assign(2, {});
    for (int round = 0; round < kRounds * 2; ++round)
        for (int k = 0; k < 2; ++k) {
            const int side = round % 2 ? 1 - k : k;
            w.Seconds[size_t(side)].push_back(side == 0 ? Ours() : BareXalFree());
        }
    const std::vector<double> wr = w.Ratios("ours", "bare");
    const double warm = wr.empty() ? -1 : MedianOf(wr);
    std::printf("%-44s | %8.2f | %9.2f | %-20s | %s\n", "warm, one process: <= 1.10", w.Median("ours") * 1e3,
                w.Median("bare") * 1e3, RatioText(w, "ours", "bare").c_str(), warm > 0 && warm <= kGoal ? "yes" : "NO");
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--objects=", 10) == 0) {
            gObjects = std::max(1000, std::atoi(argv[i] + 10));
            for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
            --argc;
            break;
        }
    return RunBenchmarksThenSummary(argc, argv, Summary);
}
