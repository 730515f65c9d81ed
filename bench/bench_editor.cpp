// The inspector's common properties of 500 objects of five classes (what it shows for a large
// selection) against the properties' sorted keys intersected with std::set_intersection.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchPairedRounds.h"
#include "editor/proplist/PropertyEditors.h"

namespace {

// Twelve properties every class has; each class adds eight, two of them named like another
// class's but of another type.
class TBenchBase : public TSuperXalObject {
    XAL_CLASS(TBenchBase, TSuperXalObject)
public:
    std::string Nom, Description, Categorie;
    int32_t Count = 0, EditionCalque = 0, Priorite = 0;
    float X = 0, Y = 0, Z = 0, Scale = 1;
    bool Visible = true, Locked = false;
};

#define XAL_BENCH_CLASS(Cls)                    \
    class Cls : public TBenchBase {             \
        XAL_CLASS(Cls, TBenchBase)              \
    public:                                     \
        int32_t I1 = 0, I2 = 0, Shared = 0;     \
        float F1 = 0, F2 = 0;                   \
        double D1 = 0;                          \
        std::string S1, S2;                     \
    };
XAL_BENCH_CLASS(TBench1)
XAL_BENCH_CLASS(TBench2)
XAL_BENCH_CLASS(TBench3)
XAL_BENCH_CLASS(TBench4)
XAL_BENCH_CLASS(TBench5)

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TBenchBase)
void TBenchBase::BindProperties(TPropertyBinder<TBenchBase>& b) {
    b.prop("Nom", &TBenchBase::Nom);
    b.prop("Description", &TBenchBase::Description);
    b.prop("Categorie", &TBenchBase::Categorie);
    b.prop("Count", &TBenchBase::Count);
    b.prop("EditionCalque", &TBenchBase::EditionCalque);
    b.prop("Priorite", &TBenchBase::Priorite);
    b.prop("X", &TBenchBase::X);
    b.prop("Y", &TBenchBase::Y);
    b.prop("Z", &TBenchBase::Z);
    b.prop("Scale", &TBenchBase::Scale);
    b.prop("Visible", &TBenchBase::Visible);
    b.prop("Locked", &TBenchBase::Locked);
}

// Own names per class (so few are shared), "Shared" an integer in all but the last.
#define XAL_BENCH_PROPS(Cls, tag, sharedAsFloat)                              \
    XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(Cls)                                  \
    void Cls::BindProperties(TPropertyBinder<Cls>& b) {                       \
        b.prop("I1" tag, &Cls::I1);                                           \
        b.prop("I2" tag, &Cls::I2);                                           \
        if (sharedAsFloat) b.prop("Shared", &Cls::F2);                        \
        else b.prop("Shared", &Cls::Shared);                                  \
        b.prop("F1" tag, &Cls::F1);                                           \
        b.prop("D1", &Cls::D1);                                               \
        b.prop("S1" tag, &Cls::S1);                                           \
        b.prop("S2" tag, &Cls::S2);                                           \
        b.prop("Extra" tag, &Cls::I2);                                        \
    }
XAL_BENCH_PROPS(TBench1, "a", false)
XAL_BENCH_PROPS(TBench2, "b", false)
XAL_BENCH_PROPS(TBench3, "c", false)
XAL_BENCH_PROPS(TBench4, "d", false)
XAL_BENCH_PROPS(TBench5, "e", true)

namespace {

constexpr int kObjects = 500;

struct TSelection {
    std::vector<TSuperXalObject*> Objects;
    TSelection() {
        for (int i = 0; i < kObjects; ++i) {
            switch (i % 5) {
            case 0: Objects.push_back(XalNew<TBench1>()); break;
            case 1: Objects.push_back(XalNew<TBench2>()); break;
            case 2: Objects.push_back(XalNew<TBench3>()); break;
            case 3: Objects.push_back(XalNew<TBench4>()); break;
            default: Objects.push_back(XalNew<TBench5>()); break;
            }
        }
    }
    ~TSelection() {
        for (TSuperXalObject* o : Objects) XalFree(o);
    }
};

// The reference: each object's "name:kind" keys sorted, intersected one object after another.
size_t CommonBySetIntersection(const std::vector<TSuperXalObject*>& objects) {
    std::vector<std::string> common;
    bool first = true;
    std::vector<std::string> keys, next;
    for (const TSuperXalObject* o : objects) {
        keys.clear();
        for (const TXalPropInfo* p : o->GetClassType()->Properties())
            keys.push_back(p->Name + ":" + std::to_string(int(p->Kind)));
        std::sort(keys.begin(), keys.end());
        if (first) {
            common = keys;
            first = false;
            continue;
        }
        next.clear();
        std::set_intersection(common.begin(), common.end(), keys.begin(), keys.end(), std::back_inserter(next));
        common.swap(next);
    }
    return common.size();
}

void BM_CommonProperties(benchmark::State& state) {
    TSelection s;
    for (auto _ : state) benchmark::DoNotOptimize(CommonProperties(s.Objects).size());
}
BENCHMARK(BM_CommonProperties);

void BM_CommonPropertiesSetIntersection(benchmark::State& state) {
    TSelection s;
    for (auto _ : state) benchmark::DoNotOptimize(CommonBySetIntersection(s.Objects));
}
BENCHMARK(BM_CommonPropertiesSetIntersection);

double TimeRepeated(size_t (*fn)(const std::vector<TSuperXalObject*>&)) {
    TSelection s;
    const double t0 = CpuSeconds();
    size_t sink = 0;
    for (int r = 0; r < 200; ++r) sink += fn(s.Objects);
    benchmark::DoNotOptimize(sink);
    return CpuSeconds() - t0;
}

size_t Ours(const std::vector<TSuperXalObject*>& objects) { return CommonProperties(objects).size(); }

void Summary() {
    TSelection s;
    std::printf("\n%d objects of five classes: %zu common properties (reference %zu)\n", kObjects,
                CommonProperties(s.Objects).size(), CommonBySetIntersection(s.Objects));
    const TPairedTimes t = RunPairedRounds({{"inspector", [] { return TimeRepeated(&Ours); }},
                                            {"set_intersection", [] { return TimeRepeated(&CommonBySetIntersection); }}},
                                           7);
    std::printf("200 selections (median of 7 paired rounds): inspector %.2f ms, set_intersection %.2f ms, "
                "ratio inspector/set_intersection %s\n",
                t.Median("inspector") * 1e3, t.Median("set_intersection") * 1e3,
                RatioText(t, "inspector", "set_intersection").c_str());
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksThenSummary(argc, argv, &Summary); }
