// QDL text to built objects (parse, parse tree, in-memory model, memory phase into the
// database) on a generated text of several megabytes, next to the syntax-only parse and the
// parse that builds the tree without building objects.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "BenchQDLParse.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/parsing/ParseResultInfo.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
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
    b.prop("Ids", &TBenchUnit::FIds);
    b.prop("Damage", &TBenchUnit::FDamage);
    b.prop("Range", &TBenchUnit::FRange);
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

// Loads `text` into objects once per iteration; the release of the objects is not timed.
void RunTextToObjects(benchmark::State& state, const std::string& text) {
    int64_t objects = 0;
    for (auto _ : state) {
        auto* instance = XalNew<TQDLLoadInstance>();
        std::string message;
        if (!LoadQDLText(text, instance, &message)) state.SkipWithError(message.c_str());
        objects += int64_t(instance->LoadedObjects.size());
        state.PauseTiming();
        for (TSuperXalObject* o : instance->LoadedObjects) XalFree(o);
        XalFree(instance);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["objects/s"] = benchmark::Counter(double(objects), benchmark::Counter::kIsRate);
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

}  // namespace

BENCHMARK_MAIN();
