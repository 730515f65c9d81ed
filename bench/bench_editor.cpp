// The inspector's common properties of 500 objects of five classes (what it shows for a large
// selection) against the properties' sorted keys intersected with std::set_intersection; and an
// editor frame (every panel refreshed, the rectangle selection's update) over a map of 5,000
// decors made as tools/mapobjgen makes them, all selected, against the 50 ms game turn.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "app/tasks/TaskControler.h"
#include "bench/BenchPairedRounds.h"
#include "units/UnitsClasses.h"
#include "editor/RectangleSelectionHandler_TournamentEditor.h"
#include "editor/form/TournamentEditor.h"
#include "editor/form/TournamentEditorControl.h"
#include "editor/form/TournamentEditorMainForm.h"
#include "editor/proplist/PropertyEditors.h"
#include "effects/EffectsClasses.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/memory/XalGC.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "foundation/services/CFFlags.h"
#include "platform/Clock.h"
#include "platform/Dialog.h"
#include "platform/forms/FormService.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/RenderCoreClasses.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/world/RenderWorldClasses.h"
#include "tools/mapobjgen/MapObjGen.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "ui/pick/TourInfoPick.h"
#include "units/UnitsClasses.h"
#include "units/decors/UnitBaliseDecorsASE.h"
#include "units/factories/WarriorKreator.h"
#include "world/WorldClasses.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/path/PathCaseTypes.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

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

// The fields alone say nothing to the inspector: they become properties only through the binding
// macro further down. All five classes need the same members because that one macro body names
// them for each class.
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

// Each call pairs a property name with a member pointer, and the reference below builds its keys
// from a property's name and kind. Renaming a property or changing its field's type therefore
// changes what the selection has in common.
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
// The tag joins the name as an adjacent string literal, so "I1" "a" registers as I1a here and as
// I1b in the next class. D1 takes no tag and is a double in all five, so it stays common, while
// Shared is bound to the float F2 in TBench5 alone and so drops out. Extra reaches I2 a second
// time under another name. Both branches of the plain if are compiled for every class, so each one
// needs F2 and Shared.
XAL_BENCH_PROPS(TBench1, "a", false)
XAL_BENCH_PROPS(TBench2, "b", false)
XAL_BENCH_PROPS(TBench3, "c", false)
XAL_BENCH_PROPS(TBench4, "d", false)
XAL_BENCH_PROPS(TBench5, "e", true)

namespace {

constexpr int kObjects = 500;

// Owns its objects through raw pointers and frees them in the destructor, so a copy would free
// them twice; pass the vector by reference instead.
struct TSelection {
    std::vector<TSuperXalObject*> Objects;
    TSelection() {
        for (int i = 0; i < kObjects; ++i) {
            // The classes take turns, which gives 100 objects of each. Objects 0 to 4 already
            // cover all five classes, so the common set has its final size after the fifth object
            // and the other 495 only confirm it.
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
    // An empty common list can't stand for "no object seen yet": intersecting with it would stay
    // empty for good. The flag makes the first object's keys the starting set.
    bool first = true;
    // Declared outside the loop so that the vectors keep their capacity from one object to the
    // next.
    std::vector<std::string> keys, next;
    for (const TSuperXalObject* o : objects) {
        keys.clear();
        // The kind is part of the key, so two properties match only when both name and kind agree:
        // Shared as an integer and Shared as a float give different strings.
        for (const TXalPropInfo* p : o->GetClassType()->Properties())
            keys.push_back(p->Name + ":" + std::to_string(int(p->Kind)));
        // std::set_intersection needs both ranges sorted. Its output is sorted too, so only the
        // new object's keys have to be sorted on each pass.
        std::sort(keys.begin(), keys.end());
        if (first) {
            common = keys;
            first = false;
            continue;
        }
        // The result can't be written over its own inputs, so it goes to a second vector and is
        // swapped in. That vector must be cleared first because the inserter appends.
        next.clear();
        std::set_intersection(common.begin(), common.end(), keys.begin(), keys.end(), std::back_inserter(next));
        common.swap(next);
    }
    // An empty selection gives 0, since the loop never runs.
    return common.size();
}

void BM_CommonProperties(benchmark::State& state) {
    // Built before the timed loop, so creating the objects is not measured.
    TSelection s;
    for (auto _ : state) benchmark::DoNotOptimize(CommonProperties(s.Objects).size());
}
BENCHMARK(BM_CommonProperties);

void BM_CommonPropertiesSetIntersection(benchmark::State& state) {
    TSelection s;
    for (auto _ : state) benchmark::DoNotOptimize(CommonBySetIntersection(s.Objects));
}
BENCHMARK(BM_CommonPropertiesSetIntersection);

// Both sides go through the same function pointer and each call gets its own selection. The
// objects are made before the clock is first read and freed after the return value is computed, so
// neither counts. The result is for all 200 calls: 0.05 means 50 ms for 200 selections, or 0.25 ms
// each.
double TimeRepeated(size_t (*fn)(const std::vector<TSuperXalObject*>&)) {
    TSelection s;
    const double t0 = CpuSeconds();
    // The sizes are summed and handed to DoNotOptimize so that the calls can't be dropped as
    // unused.
    size_t sink = 0;
    for (int r = 0; r < 200; ++r) sink += fn(s.Objects);
    benchmark::DoNotOptimize(sink);
    return CpuSeconds() - t0;
}

// Gives CommonProperties the signature TimeRepeated takes, returning the count rather than the
// list.
size_t Ours(const std::vector<TSuperXalObject*>& objects) { return CommonProperties(objects).size(); }

void Summary() {
    // Serves only the two counts printed next, which should agree; the timed sides build their own
    // selections.
    TSelection s;
    std::printf("\n%d objects of five classes: %zu common properties (reference %zu)\n", kObjects,
                CommonProperties(s.Objects).size(), CommonBySetIntersection(s.Objects));
    // The names given here are the keys used below to ask for medians and the ratio, so they must
    // match exactly.
    const TPairedTimes t = RunPairedRounds({{"inspector", [] { return TimeRepeated(&Ours); }},
                                            {"set_intersection", [] { return TimeRepeated(&CommonBySetIntersection); }}},
                                           7);
    std::printf("200 selections (median of 7 paired rounds): inspector %.2f ms, set_intersection %.2f ms, "
                "ratio inspector/set_intersection %s\n",
                t.Median("inspector") * 1e3, t.Median("set_intersection") * 1e3,
                RatioText(t, "inspector", "set_intersection").c_str());
}

// ---- an editor frame over a crowded map ----

constexpr int kMapDecors = 5000;
constexpr int kMapCases = 16;
// With 16 cases a side, the map spans 16 × 680 = 10,880 units.
constexpr float kCaseSize = 680;
constexpr double kTurnSeconds = 0.050;

// The editor over a flat map of 16 × 16 cases at height 600 holding the generated decors (no
// meshes: the frame is the editor's work, not the drawing), every decor selected, the window
// shown with all its panels.
class TCrowdedEditor {
public:
    TCrowdedEditor() {
        RegisterClassesUpToUnits();
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        EnsurePathCaseTypes();
        FFlags = XalNew<TCFFlags>();
        FFlags->FGameTime = 100.0;
        // FParser stays null when a global parser already exists, so the destructor releases only
        // a parser made here.
        if (!TQDLParser::Global()) FParser = XalNew<TQDLParser>();
        FDb = XalNew<TQDLDatabase>();
        ResetUnitXalList();
        TCamp::InitCamps();
        FRouge = TCamp::CreateNamed("Rouge", 0);
        WorldContext().LocalCamp = FRouge;
        FMap = XalNew<TMapInfo>();
        auto* ground = XalNew<THighFieldCaracConstant>();
        // One more than the number of cases: 16 cases in a row have 17 boundaries.
        ground->Width = ground->Height = kMapCases + 1;
        ground->Value = 600;
        FMap->HighField = ground;
        FMap->NbCaseX = FMap->NbCaseY = kMapCases;
        FMap->HauteurMer = 500;
        FMap->DifferenceAltitudePourPenteFaible = 50;
        FMap->DifferenceAltitudePourPenteForte = 200;
        FWorld = TGameWorld::Create(FMap);
        FWorld->BuildGrids();
        FWorld->BuildCases();
        FWorld->BuildPathCases();
        // Comes before the decor types are made, as they look up their WarriorKreator by name.
        CreateAllKreators();

        // The clock is a member of this object, so the destructor has to unset it before the
        // members go.
        platform::SetClock(&FClock);
        FControler = XalNew<TTaskControler>(50000);
        TUserInputDependantObject_Handler::Create();
        TMouseInterfaceInfo::SetCurrent(XalNew<TMouseInterfaceInfo>());
        FViewport = XalNew<TXalViewport>(1024u, 768u);
        // The x of 5440 is half of 10,880, which centres the camera across the map's width.
        FCamera = XalNew<TSuperCameraNavigator>(TD3DVector{5440, -2000, 6000}, TD3DVector{0, 1, -0.8f}, kVecZ, 1.0f,
                                                30000.0f, 0.8f, FViewport);
        FHelper = THelperSelection::Create(FCamera, FViewport);
        TTournamentEditorContext& c = TournamentEditorContext();
        // The context is global while the lambda captures this, so the destructor must clear it.
        // The fields are read when the lambda is called, not when it is set.
        c.Environment = [this] {
            TTournamentEditorEnvironment env;
            env.Camera = FCamera;
            env.Viewport = FViewport;
            env.CaseSize = kCaseSize;
            return env;
        };

        // These names must cover the types the generator yields, since each decor is looked up as
        // "TypeWarrior/" plus its type. A type absent here leaves its decors unmade, and
        // TimeEditorFrames then gives up on the count.
        for (const char* name : {"Decors/Arbre", "Decors/Statue", "Decors/Caisse", "Decors/Figurine"}) {
            auto* type = XalNew<TTypeWarriorDecors>();
            type->WarriorKreator = TWarriorKreator::FindKreatorByName("WK_UnitBaliseDecorsASE");
            XalRegisterInQDLDatabase(type, std::string("TypeWarrior/") + name);
            FTypes.push_back(type);
        }
        ShowTournamentEditor();
        TTournamentEditorMainForm* editor = TournamentEditorContext().MainForm;
        TRectangleSelectionHandler_TournamentEditor* selection = editor ? editor->SelectionHandler() : nullptr;
        // One batch spans all the additions. The loop leaves an iteration only with continue, so
        // EndBatch is still reached after a decor that could not be made.
        if (selection) selection->BeginBatch();
        for (const TMapObjGenDecor& d : GenerateMapDecors(kMapDecors, kMapCases, kMapCases, kCaseSize, 1)) {
            auto* type = dynamic_cast<TTypeWarrior*>(TQDLDatabase::Global()->FindObject("TypeWarrior/" + d.Type));
            auto* decor = type ? dynamic_cast<TUnitBaliseDecorsASE*>(
                                     type->CreateUnit({d.X, d.Y, 0}, WorldContext().WorldFloor, nullptr, nullptr))
                               : nullptr;
            // A failed lookup, creation or cast ends here as null, and the decor is neither
            // counted nor selected.
            if (!decor) continue;
            decor->SetEditScale({d.Scale, d.Scale, d.Scale});
            decor->EditionCalque = d.Layer;
            ++FDecors;
            if (selection) selection->AddSelected(decor);
        }
        if (selection) selection->EndBatch();
    }
    ~TCrowdedEditor() {
        // The editor goes first, while the camera and viewport that its environment hands out
        // still exist.
        ReleaseTournamentEditor();
        TTournamentEditorContext& c = TournamentEditorContext();
        c.Environment = nullptr;
        XalFree(FHelper);
        XalFree(FCamera);
        XalFree(FViewport);
        XalFree(TUserInputDependantObject_Handler::Global());
        TMouseInterfaceInfo::SetCurrent(nullptr);
        // The units are gathered before any is killed, so the walk doesn't depend on the list
        // staying unchanged while they die.
        std::vector<TunitBalise*> units;
        for (TXalListNode* n = GetUnitXalList()->Head(); n; n = n->GetNext())
            units.push_back(static_cast<TunitBalise*>(n->GetData()));
        for (TunitBalise* u : units)
            if (!u->IsDying() && !u->IsXalDead()) u->Kill();
        // The collector is stepped here with the world still present, and again once the world is
        // freed; both must come before its singletons are released.
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        XalFree(FControler);
        platform::SetClock(nullptr);
        XalFree(FWorld);
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        // Freed after the units made from these types were killed, and before the database they
        // are registered in.
        for (TSuperXalObject* t : FTypes) XalFree(t);
        // Cleared first so that the global context never points to a freed camp.
        WorldContext().LocalCamp = nullptr;
        XalFree(FRouge);
        XalFree(FMap);
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
        XalFreeAndNil(FDb);
        XalFreeAndNil(FParser);
        XalFree(FFlags);
    }
    // A copy would free the same raw pointers twice, and the environment lambda holds this
    // object's address.
    TCrowdedEditor(const TCrowdedEditor&) = delete;
    TCrowdedEditor& operator=(const TCrowdedEditor&) = delete;

    int Decors() const { return FDecors; }
    int Selected() const {
        TTournamentEditorMainForm* editor = TournamentEditorContext().MainForm;
        return editor && editor->SelectionHandler() ? int(editor->SelectionHandler()->GetSelection()->Editables().size())
                                                    : 0;
    }
    // One frame: every panel refreshed, whatever tab shows, then the selection's update.
    void Frame() {
        TTournamentEditorMainForm* editor = TournamentEditorContext().MainForm;
        if (!editor) return;
        // Advanced by hand, as no game turn runs between these frames.
        ++FFlags->FStepCount;
        for (TTournamentEditor_Control* panel : editor->Controls()) panel->Refresh();
        if (editor->SelectionHandler()) editor->SelectionHandler()->Update();
    }

private:
    // These three are built before the constructor's body and destroyed after the destructor's, so
    // they are in place whenever the editor is shown or released.
    platform::TScopedDialogs FDialogs;
    platform::forms::TScopedForms FForms;
    platform::TManualClock FClock;
    TCFFlags* FFlags = nullptr;
    TQDLParser* FParser = nullptr;
    TQDLDatabase* FDb = nullptr;
    TCamp* FRouge = nullptr;
    TMapInfo* FMap = nullptr;
    TGameWorld* FWorld = nullptr;
    TTaskControler* FControler = nullptr;
    TXalViewport* FViewport = nullptr;
    TSuperCameraNavigator* FCamera = nullptr;
    THelperSelection* FHelper = nullptr;
    std::vector<TSuperXalObject*> FTypes;
    int FDecors = 0;
};

constexpr int kFramesTimed = 10;

// The CPU seconds of one frame, the mean of ten after a first one that fills the views.
double TimeEditorFrames() {
    TCrowdedEditor editor;
    // A map short of decors would give a flattering time, so -1 is returned, a value no
    // measurement can have and one the summary filters out.
    if (editor.Decors() != kMapDecors) return -1;
    editor.Frame();
    const double t0 = CpuSeconds();
    for (int i = 0; i < kFramesTimed; ++i) editor.Frame();
    // The time is read before the editor is destroyed, so the teardown is not counted.
    return (CpuSeconds() - t0) / kFramesTimed;
}

void BM_EditorFrame(benchmark::State& state) {
    TCrowdedEditor editor;
    for (auto _ : state) editor.Frame();
    state.counters["decors"] = editor.Decors();
    state.counters["selected"] = editor.Selected();
}
BENCHMARK(BM_EditorFrame)->Unit(benchmark::kMillisecond);

void EditorFrameSummary() {
    std::vector<double> ratios;
    for (int round = 0; round < 5; ++round) {
        const double seconds = TimedInFreshProcess(&TimeEditorFrames);
        // Drops failed rounds and turns the rest into a share of the turn: 0.010 s against 0.050 s
        // gives 0.2.
        if (seconds > 0) ratios.push_back(seconds / kTurnSeconds);
    }
    // With no ratios, minmax_element would return end iterators, which must not be dereferenced
    // below.
    if (ratios.empty()) {
        std::printf("an editor frame over %d decors: n/a (the map could not be made)\n", kMapDecors);
        return;
    }
    // lo and hi are iterators into ratios, so the vector must not change before they are printed.
    // The milliseconds are recovered from the median ratio: 0.2 × 0.050 × 1000 = 10 ms.
    const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("an editor frame (all panels, %d decors of tools/mapobjgen, all selected; median of %zu rounds, each "
                "in a fresh process): %.2f ms, ratio frame/turn %.3f (%.3f-%.3f) of the %.0f ms turn\n",
                kMapDecors, ratios.size(), MedianOf(ratios) * kTurnSeconds * 1e3, MedianOf(ratios), *lo, *hi,
                kTurnSeconds * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    // The summaries run inside this call, so the imports object above is still alive for them as
    // well as for the benchmarks.
    return RunBenchmarksThenSummary(argc, argv, [] {
        Summary();
        EditorFrameSummary();
    });
}
