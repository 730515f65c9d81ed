// Writing objects as QDL text (the saver walks the published and extra properties of each
// object and builds column blocks), in MB of text per second, next to nlohmann-json building
// a DOM from the same C++ objects and dumping it indented. After the runs a summary gives, from
// the medians, both rates and the QDL/JSON time ratio per object.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/math/D3DVector.h"
#include "foundation/object/XalTypeInfo.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "bench/BenchMain.h"

namespace {

// Times two text writers over one shared set of objects, which Data() builds on its first call,
// before either timed loop starts. Each loop makes its whole text anew in every iteration, then
// reports bytes processed and objects written as rates. main runs them through TSummaryReporter,
// which files seconds per iteration and bytes per second under each benchmark's name as runs are
// reported. PrintSummary looks both up by those names, so it has to follow the run. kUnits sets
// how many units are built and also scales the objects/s figures, which keeps the two in step.
constexpr int kUnits = 4000;

// One class serves as unit, base and weapon; fields that a role leaves unset keep their zero,
// false or null defaults.
class TSaveBenchUnit : public TSuperXalObject {
    XAL_CLASS(TSaveBenchUnit, TSuperXalObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef) {
        TXalTypeInfoBuilder<TSaveBenchUnit> t;
        t.field("Pos", TXalExtraKind::Vector, &TSaveBenchUnit::FPos);
    }
    // Frees the two members this object owns. FRef is left alone because many units point to the
    // same base.
    void ReleaseResources() override {
        XalFreeAndNil(FIds);
        XalFreeAndNil(FWeapon);
        TSuperXalObject::ReleaseResources();
    }
    int32_t FHealth = 0;
    double FSpeed = 0;
    std::string FLabel;
    bool FActive = false;
    TSaveBenchUnit* FRef = nullptr;
    TSaveBenchUnit* FWeapon = nullptr;
    TIntegerList* FIds = nullptr;
    int32_t FDamage = 0;
    double FRange = 0;
    TD3DVector FPos;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSaveBenchUnit)
void TSaveBenchUnit::BindProperties(TPropertyBinder<TSaveBenchUnit>& b) {
    b.prop("Health", &TSaveBenchUnit::FHealth);
    b.prop("Speed", &TSaveBenchUnit::FSpeed);
    b.prop("Label", &TSaveBenchUnit::FLabel);
    b.prop("Active", &TSaveBenchUnit::FActive);
    b.prop("Ref", &TSaveBenchUnit::FRef);
    // The owned() marks here and on Ids must agree with what ReleaseResources frees; Ref has the
    // same pointer type but stays unmarked.
    b.prop("Weapon", &TSaveBenchUnit::FWeapon).owned();
    b.prop("Ids", &TSaveBenchUnit::FIds).owned();
    b.prop("Damage", &TSaveBenchUnit::FDamage);
    b.prop("Range", &TSaveBenchUnit::FRange);
}

namespace {

// Named units that refer to a few named bases, each with an unnamed weapon and a list of ids.
struct TBenchData {
    TNewList* Units = nullptr;
    // The same pointers as Units, in the same order, already typed so that the JSON loop needs no
    // cast.
    std::vector<TSaveBenchUnit*> All;
};

// The static local is initialised once, so both benchmarks read the same objects and must not
// change them.
const TBenchData& Data() {
    static const TBenchData data = [] {
        // Both singletons are reached through Global() afterwards, so they are created before the
        // first AddObject.
        XalNew<TQDLDatabase>();
        XalNew<TQDLDatabase_Save>();
        TBenchData d;
        d.Units = XalNew<TNewList>();
        std::vector<TSaveBenchUnit*> bases;
        for (int i = 0; i < 17; ++i) {
            auto* b = XalNew<TSaveBenchUnit>();
            b->FHealth = 1;
            TQDLDatabase::Global()->AddObject("Base" + std::to_string(i), b);
            bases.push_back(b);
        }
        for (int i = 0; i < kUnits; ++i) {
            auto* u = XalNew<TSaveBenchUnit>();
            // Runs from 100 to 999 and then wraps: unit 899 gets 999 and unit 900 gets 100 again.
            u->FHealth = 100 + i % 900;
            u->FSpeed = i % 50 + 0.25;
            u->FLabel = "Unit number " + std::to_string(i) + " with a rather long label, as data files have";
            u->FActive = true;
            u->FRef = bases[size_t(i % 17)];
            // The weapon is never passed to AddObject, so it has no name of its own in the
            // database.
            u->FWeapon = XalNew<TSaveBenchUnit>();
            u->FWeapon->FDamage = 12;
            u->FWeapon->FRange = 4.5;
            u->FIds = XalNew<TIntegerList>();
            // With the unit's own index added after the loop, each list holds 21 ids.
            for (int k = 1; k <= 20; ++k) u->FIds->Add(k);
            u->FIds->Add(i);
            u->FPos = TD3DVector{float(i), 2.5f, -3.0f};
            TQDLDatabase::Global()->AddObject("Units/Unit" + std::to_string(i), u);
            d.Units->Add(u);
            d.All.push_back(u);
        }
        return d;
    }();
    return data;
}

void BM_WriteQDLText(benchmark::State& state) {
    const TBenchData& d = Data();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        TQDLDatabase_Save::Global()->ObjectsToText(d.Units, nullptr, text);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // Every iteration writes the same unchanged objects, so the last text's size stands for all of
    // them.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["objects/s"] = benchmark::Counter(double(state.iterations()) * kUnits, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteQDLText)->Unit(benchmark::kMillisecond);

// The reference: the same fields read straight from the C++ objects into a JSON DOM, dumped
// with an indentation as the QDL text has.
void BM_WriteJsonFromObjects(benchmark::State& state) {
    const TBenchData& d = Data();
    size_t bytes = 0;
    for (auto _ : state) {
        nlohmann::json doc = nlohmann::json::array();
        for (TSaveBenchUnit* u : d.All) {
            nlohmann::json ids = nlohmann::json::array();
            for (int k = 0; k < u->FIds->GetCount(); ++k) ids.push_back(u->FIds->GetItem(k));
            // In nlohmann-json a braced list whose elements are all pairs starting with a string
            // becomes an object, as for Weapon; the three floats of Pos become an array.
            doc.push_back({{"name", GetQDLName(u)},
                           {"Health", u->FHealth},
                           {"Speed", u->FSpeed},
                           {"Label", u->FLabel},
                           {"Active", u->FActive},
                           {"Ref", GetQDLName(u->FRef)},
                           {"Weapon", {{"Damage", u->FWeapon->FDamage}, {"Range", u->FWeapon->FRange}}},
                           {"Ids", ids},
                           {"Pos", {u->FPos.x, u->FPos.y, u->FPos.z}}});
        }
        const std::string text = doc.dump(2);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["objects/s"] = benchmark::Counter(double(state.iterations()) * kUnits, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteJsonFromObjects)->Unit(benchmark::kMillisecond);

// Keeps every run's CPU time and bytes per second, and prints the summary after the console output.
class TSummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // With repetitions the library also reports aggregates such as the mean; counting them
            // as runs would distort the medians.
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            // The adjusted time is per iteration in the run's own unit, so the division gives
            // seconds: 20 ms becomes 20 / 1000 = 0.02.
            FTimes[r.benchmark_name()].push_back(r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit));
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) FRates[r.benchmark_name()].push_back(it->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Takes a copy because it sorts. An even count averages the middle two: 1, 2, 3, 10 gives (2 +
    // 3) / 2 = 2.5.
    static double Median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        const size_t m = v.size() / 2;
        return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
    }
    // Returns 0 for a name with no recorded runs, which PrintSummary takes as a sign to leave that
    // line out, for instance after a filter.
    double Get(const std::map<std::string, std::vector<double>>& m, const std::string& name) const {
        auto it = m.find(name);
        return it == m.end() ? 0 : Median(it->second);
    }

    void PrintSummary() const {
        std::printf("\nSummary (medians, CPU time)\n");
        const double qdl = Get(FTimes, "BM_WriteQDLText"), json = Get(FTimes, "BM_WriteJsonFromObjects");
        const double qdlRate = Get(FRates, "BM_WriteQDLText"), jsonRate = Get(FRates, "BM_WriteJsonFromObjects");
        // One iteration writes kUnits objects, so 0.02 s per iteration means 4000 / 0.02 = 200,000
        // objects/s.
        if (qdl > 0) std::printf("  QDL text writer: %.1f MB/s, %.0f objects/s\n", qdlRate / 1e6, kUnits / qdl);
        if (json > 0) std::printf("  JSON from objects: %.1f MB/s, %.0f objects/s\n", jsonRate / 1e6, kUnits / json);
        // Both iterations cover the same number of objects, so the ratio per iteration is also the
        // ratio per object; above 1 means QDL takes longer.
        if (qdl > 0 && json > 0) std::printf("  QDL/JSON time ratio per object: %.2f\n", qdl / json);
    }

private:
    std::map<std::string, std::vector<double>> FTimes, FRates;
};

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so whatever remains is reported and
    // ends the program with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
