// The same data loaded from its binary form and from its text (the binary must load at least
// ten times faster), and the writing speed of both binary forms in MB/s. After the runs a line
// gives the text/binary load-time ratio from the best of several timed loads.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/math/D3DVector.h"
#include "foundation/services/XalMemoryStream.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/binary/QDLBinToGenerate.h"
#include "qdl/binary/ReseauQDLBin_Save.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "bench/BenchMain.h"

namespace {

// Builds one data set as text, derives a binary form from it, and times loading both and writing
// two binary forms. The text is generated once, and the binary bytes are made by loading that text
// and writing the loaded instance, so both loads start from the same objects. Setup has to run
// before the first load, because the text names a class that it registers. Each load gets its own
// database and instance, which the caller gives back through Release. After the benchmark runs,
// main times both loads again by hand and prints their ratio.
constexpr int kObjects = 4000;

class TBinBenchUnit : public TSuperXalObject {
    XAL_CLASS(TBinBenchUnit, TSuperXalObject)
public:
    // Pos is described here through the type info builder, while the other fields the text sets
    // are bound in BindProperties.
    static void RegisterQDLTypeInfo(TXalClassRef) {
        TXalTypeInfoBuilder<TBinBenchUnit> t;
        t.field("Pos", TXalExtraKind::Vector, &TBinBenchUnit::FPos);
    }
    // Frees the two lists the unit owns before the inherited release runs. FRef is left alone
    // because it only points at another unit.
    void ReleaseResources() override {
        XalFreeAndNil(FIds);
        XalFreeAndNil(FItems);
        TSuperXalObject::ReleaseResources();
    }
    int32_t FHealth = 0;
    double FSpeed = 0;
    std::string FLabel;
    bool FActive = false;
    TBinBenchUnit* FRef = nullptr;
    TIntegerList* FIds = nullptr;
    TNewList* FItems = nullptr;
    TD3DVector FPos;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TBinBenchUnit)
void TBinBenchUnit::BindProperties(TPropertyBinder<TBinBenchUnit>& b) {
    b.prop("Health", &TBinBenchUnit::FHealth);
    b.prop("Speed", &TBinBenchUnit::FSpeed);
    b.prop("Label", &TBinBenchUnit::FLabel);
    b.prop("Active", &TBinBenchUnit::FActive);
    b.prop("Ref", &TBinBenchUnit::FRef);
    b.prop("Ids", &TBinBenchUnit::FIds).owned();
    b.prop("Items", &TBinBenchUnit::FItems).owned().items(TXalItemOwnership::Owns);
}

namespace {

// The static's initializer runs once, so every benchmark and main can call this and any one of
// them may come first.
void Setup() {
    static const bool done = [] {
        RegisterDataLanguageClasses();
        RegisterClassForQDL(TBinBenchUnit::StaticClass());
        XalNew<TQDLParser>();
        return true;
    }();
    (void)done;
}

const std::string& Text() {
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < kObjects; ++i) {
            const std::string n = std::to_string(i);
            // Unit 7, for example, gets Health 107, Speed 7.25, Ref Unit8 and Unit3 as its last
            // item. The modulo closes the ring, so Unit3999 refers to Unit0. Refs otherwise point
            // forward to units not yet defined, while the item, at i / 2, points back or, for
            // Unit0, at itself.
            t += "object Unit" + n + " : TBinBenchUnit\n  Health = " + std::to_string(100 + i) + " Speed = " + n +
                 ".25 Label = 'unit number " + n + "' Active = TRUE\n  Ref = Unit" + std::to_string((i + 1) % kObjects) +
                 "\n  Ids = INTEGERLIST[" + n + ", 2, 3, 4] Pos = VECTOR[" + n + ", 1.5, -2]\n  Items = [1, 2.5, 'x', Unit" +
                 std::to_string(i / 2) + "]\nend\n";
        }
        return t;
    }();
    return text;
}

// Loads the text into a database of its own; the caller releases both.
struct TLoaded {
    TQDLDatabase* Db = nullptr;
    TQDLLoadInstance* Instance = nullptr;
    void Release() {
        // The loaded objects go first, since this call needs the instance that the next line
        // frees.
        ReleaseLoadedText(Instance);
        XalFreeAndNil(Instance);
        XalFreeAndNil(Db);
    }
};

TLoaded LoadText() {
    TLoaded l{XalNew<TQDLDatabase>(), XalNew<TQDLLoadInstance>()};
    LoadQDLText(Text(), l.Instance);
    // Part of the timed load in both forms, so the two are compared up to the same point.
    l.Instance->ResolveCorrectors();
    return l;
}

const std::vector<uint8_t>& Binary() {
    static const std::vector<uint8_t> bytes = [] {
        TLoaded l = LoadText();
        TXalMemoryStream* s = WriteQDLBinOfInstance(l.Instance, {});
        // The bytes are copied out of the stream before it is freed, and the static vector then
        // keeps them until the program ends.
        std::vector<uint8_t> r(s->Memory(), s->Memory() + s->GetSize());
        XalFree(s);
        l.Release();
        return r;
    }();
    return bytes;
}

TLoaded LoadBinary() {
    TLoaded l{XalNew<TQDLDatabase>(), XalNew<TQDLLoadInstance>()};
    const std::vector<uint8_t>& b = Binary();
    // A binary reported as stale ends the program, so it is never timed as a load.
    if (ReadQDLBinIntoInstance(b.data(), b.size(), l.Instance, {}).Stale) std::abort();
    l.Instance->ResolveCorrectors();
    return l;
}

void BM_LoadFromText(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        TLoaded l = LoadText();
        benchmark::DoNotOptimize(l.Instance->LoadedObjects.size());
        l.Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Text().size()));
}
BENCHMARK(BM_LoadFromText)->Unit(benchmark::kMillisecond);

void BM_LoadFromBinary(benchmark::State& state) {
    Setup();
    // Builds the bytes ahead of the loop; otherwise the first iteration would also pay for a text
    // load and a write.
    Binary();
    for (auto _ : state) {
        TLoaded l = LoadBinary();
        benchmark::DoNotOptimize(l.Instance->LoadedObjects.size());
        l.Release();
    }
    // Counts binary bytes, whereas the text benchmark counts text bytes, so compare the two by
    // time and not by throughput.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Binary().size()));
}
BENCHMARK(BM_LoadFromBinary)->Unit(benchmark::kMillisecond);

void BM_WriteBinary(benchmark::State& state) {
    Setup();
    // One loaded instance serves all iterations, so only the writing and the freeing of the stream
    // are timed.
    TLoaded l = LoadText();
    size_t bytes = 0;
    for (auto _ : state) {
        TXalMemoryStream* s = WriteQDLBinOfInstance(l.Instance, {});
        bytes = size_t(s->GetSize());
        XalFree(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    l.Release();
}
BENCHMARK(BM_WriteBinary)->Unit(benchmark::kMillisecond);

void BM_WriteNetworkForm(benchmark::State& state) {
    Setup();
    TLoaded l = LoadText();
    // Collected outside the timed loop. The list holds plain pointers to the loaded objects, so
    // the instance is released only after the last write.
    const std::vector<TSuperXalObject*> objects = QDLBinObjectsOfInstance(l.Instance);
    size_t bytes = 0;
    for (auto _ : state) {
        TXalMemoryStream* s = TReseauQDLBin_Save::Global()->SaveObjects(objects);
        bytes = size_t(s->GetSize());
        XalFree(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    l.Release();
}
BENCHMARK(BM_WriteNetworkForm)->Unit(benchmark::kMillisecond);

// Keeps the shortest run, which is the one least disturbed by other work on the machine. With no
// runs it would return the starting 1e30.
template <class F> double BestSeconds(F&& f, int runs) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Repeated here because a command-line filter may have left out every benchmark. Binary also
    // builds the text, so neither is generated inside the timings below.
    Setup();
    Binary();
    const double text = BestSeconds([] { LoadText().Release(); }, 5);
    const double binary = BestSeconds([] { LoadBinary().Release(); }, 5);
    // Both times include the release. With 30 ms for text and 2.5 ms for binary it prints 12.0x
    // and "met". The verdict uses the unrounded times, so a ratio of 9.96 prints as 10.0x but
    // still reads "missed".
    std::printf("%d objects: text %.2f ms (%zu bytes), binary %.2f ms (%zu bytes): binary loads %.1fx faster (goal 10x: %s)\n",
                kObjects, text * 1e3, Text().size(), binary * 1e3, Binary().size(), text / binary,
                text >= 10 * binary ? "met" : "missed");
    return 0;
}
