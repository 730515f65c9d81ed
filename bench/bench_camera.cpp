// Camera figures. The friction law's closed form against fine-step integration tuned to the same
// accuracy (10⁻⁴ over a sweep of speeds, frictions, forces and steps); each camera mover's Move
// with keys held, as a share of a 60 Hz frame; and the recorded animation's key lookup on 10,000
// keys, the walk over the keys against a binary search on the summed times. After the Google
// Benchmark cases, rounds time each side beside its reference and print the median ratio.
//
// The demo data is read where it lies; what the loader generates from it (binary caches) goes to
// a temporary folder, removed at the end, so the data tree is left as it was.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <random>
#include <vector>

#include "BenchPairedRounds.h"
#include "foundation/containers/NewList.h"
#include "foundation/math/CubicCurve.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/RenderSceneImports.h"
#include "render/scene/movers/AnimCamera.h"
#include "render/scene/movers/CameraDynamicProperty.h"
#include "render/scene/movers/CameraEnvironment.h"
#include "render/scene/movers/CameraMovers.h"
#include "render/scene/movers/CameraNavigator.h"
#include "render/scene/movers/InputFromUserRecorder.h"

namespace {

struct TFrictionCase {
    float V, Dt, Fluid, Solid, Force;
};

const std::vector<TFrictionCase>& FrictionCases() {
    static const std::vector<TFrictionCase> cases = [] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> speed(-20, 20), time(0.2f, 3), fric(0.05f, 1), force(-30, 30);
        std::vector<TFrictionCase> c;
        for (int i = 0; i < 256; ++i) c.push_back({speed(rng), time(rng), fric(rng), fric(rng), force(rng)});
        return c;
    }();
    return cases;
}

// The same law by midpoint steps, with the closed form's stop at 0.
float FineSteps(float v, float dt, float fluid, float solid, float force, int n) {
    if (force == 0 && v == 0) return v;
    const float dir = (v < 0 || (v == 0 && force < 0)) ? -1.0f : 1.0f;
    const float s = dir * solid;
    const float h = dt / float(n);
    for (int i = 0; i < n; ++i) {
        const float mid = v + 0.5f * h * (force - fluid * v - s);
        v += h * (force - fluid * mid - s);
        if ((dir > 0 && v < 0) || (dir < 0 && v > 0)) return 0;
    }
    return v;
}

// The fewest steps (a power of two) whose worst error over the cases is below 10⁻⁴.
int StepsForEqualAccuracy() {
    static const int steps = [] {
        for (int n = 1; n <= (1 << 20); n *= 2) {
            float worst = 0;
            for (const TFrictionCase& c : FrictionCases()) {
                float exact = c.V;
                CameraApplyFriction(exact, c.Dt, c.Fluid, c.Solid, c.Force);
                worst = std::max(worst, std::fabs(FineSteps(c.V, c.Dt, c.Fluid, c.Solid, c.Force, n) - exact));
            }
            if (worst < 1e-4f) return n;
        }
        return 1 << 20;
    }();
    return steps;
}

void FrictionClosed() {
    for (const TFrictionCase& c : FrictionCases()) {
        float v = c.V;
        CameraApplyFriction(v, c.Dt, c.Fluid, c.Solid, c.Force);
        benchmark::DoNotOptimize(v);
    }
}

void FrictionFine() {
    const int n = StepsForEqualAccuracy();
    for (const TFrictionCase& c : FrictionCases()) {
        float v = FineSteps(c.V, c.Dt, c.Fluid, c.Solid, c.Force, n);
        benchmark::DoNotOptimize(v);
    }
}

void BM_ApplyFriction_ClosedForm(benchmark::State& state) {
    for (auto _ : state) FrictionClosed();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(FrictionCases().size()));
}
BENCHMARK(BM_ApplyFriction_ClosedForm);

void BM_ApplyFriction_FineSteps(benchmark::State& state) {
    for (auto _ : state) FrictionFine();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(FrictionCases().size()));
    state.counters["steps"] = StepsForEqualAccuracy();
}
BENCHMARK(BM_ApplyFriction_FineSteps);

// ---- the movers on the demo data, over a rolling ground ----
class TBenchWorld : public IICameraEnvironment {
public:
    bool HasWorld() const override { return true; }
    float WorldSizeX() const override { return 8000; }
    float WorldSizeY() const override { return 8000; }
    TD3DVector ClampedCopy(const TD3DVector& p) const override {
        return {std::clamp(p.x, 0.0f, 8000.0f), std::clamp(p.y, 0.0f, 8000.0f), p.z};
    }
    float GetAltitude(const TD3DVector& p) const override { return 300 * std::sin(p.x * 0.001f) * std::cos(p.y * 0.0013f); }
    bool PickAlongRay(const TD3DVector&, const TD3DVector&, TD3DVector& hit) override {
        hit = {4000, 4000, 0};
        return true;
    }
    const platform::TInputState& InputState() const override { return Input; }
    float StepInTurns() const override { return 1.0f / 3; }  // 60 frames a second
    float StepInSeconds() const override { return 1.0f / 60; }
    platform::TInputState Input;
};

// A folder of its own under the system's temporary folder, removed with everything in it. The
// user's folders point into it too, so nothing the rig does reaches theirs.
struct TBenchTempFolder {
    std::string Path;
    TBenchTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench_camera.XXXXXX").string();
        if (mkdtemp(pattern.data())) Path = pattern;
        if (Path.empty()) return;
        std::filesystem::create_directories(Path + "/generated");
        for (const char* v : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const std::string sub = Path + "/" + v;
            std::filesystem::create_directories(sub);
            setenv(v, sub.c_str(), 1);
        }
    }
    ~TBenchTempFolder() {
        std::error_code ec;
        if (!Path.empty()) std::filesystem::remove_all(Path, ec);
    }
};

struct TCameraRig {
    TBenchTempFolder Temp;  // first made, last removed
    platform::TScopedDialogs Dialogs;
    TBenchWorld World;
    TQDLDatabase* Db = nullptr;
    TDirectoryManager* Dm = nullptr;
    TCameraNavigator* Nav = nullptr;

    TCameraRig() {
        RegisterDataLanguageClasses();
        RegisterRenderSceneClasses();
        if (!TQDLParser::Global()) XalNew<TQDLParser>();
        Db = XalNew<TQDLDatabase>();
        Dm = TDirectoryManager::CreateOnRoot(XAL_DEMO_DATA_ROOT);
        if (!Temp.Path.empty()) Dm->SendGeneratedTo(Temp.Path + "/generated/");
        RenderSceneImports().CameraEnvironment = &World;
        TQDLDatabase_Load::Global()->LoadFileInNamespace("DefaultInput",
                                                        "DataLight\\DefaultQDL\\Input\\InputFromUser_Recorder.qdl");
        Nav = XalNew<TCameraNavigator>(1024.0f, nullptr, 768.0f);
        World.Input.MouseX = 1020;  // on the right edge
        World.Input.MouseY = 384;
        World.Input.SetKeyDown(platform::kVkUp, true);
        World.Input.SetKeyDown('E', true);
        World.Input.SetKeyDown(platform::kVkAdd, true);
    }
};

TCameraRig& Rig() {
    static TCameraRig rig;
    return rig;
}

TSuperCameraMover* MoverAt(int i) {
    TCameraNavigator* n = Rig().Nav;
    switch (i) {
        case 0: return n->GetStandardCameraMover();
        case 1: return n->GetVuDuDessusCameraMover();
        case 2: return n->GetSuiveurCameraMover();
        case 3: return n->GetFreeflyLikeCameraMover();
        default: return n->GetCurveCameraMover();
    }
}
const char* kMoverNames[] = {"standard", "top view", "follower", "free", "curve"};

void PrepareMover(int i) {
    TCameraRig& rig = Rig();
    TSuperCameraMover* m = MoverAt(i);
    if (i == 4) {
        auto* curve = static_cast<TCameraMover_FollowCurve*>(m);
        if (curve->Curve()->GetControlPointCount() == 0) {
            for (int k = 0; k < 8; ++k)
                curve->Curve()->AddControlPoint({4000 + 2000 * std::cos(k * 0.785f), 4000 + 2000 * std::sin(k * 0.785f), 600});
            curve->Curve()->SetClosed(true);
            curve->Curve()->SetScale(8);
            curve->Speed = 0.001f;
        }
        curve->Playing = true;
    }
    rig.Nav->SetCameraMover(m);
}

// One frame: a sample, then the move. The follower stays on the follower: it only reads keys
// that do not hand over (rotate and zoom).
void MoveOnce(int i) {
    TCameraRig& rig = Rig();
    if (i == 2) {
        rig.World.Input.SetKeyDown(platform::kVkUp, false);
        rig.World.Input.MouseX = 512;
    }
    rig.Nav->OnUserInput();
    rig.Nav->BeforeRender();
    if (i == 2) {
        rig.World.Input.SetKeyDown(platform::kVkUp, true);
        rig.World.Input.MouseX = 1020;
    }
}

void BM_MoverMove(benchmark::State& state) {
    const int i = int(state.range(0));
    PrepareMover(i);
    for (auto _ : state) MoveOnce(i);
    state.SetLabel(kMoverNames[i]);
}
BENCHMARK(BM_MoverMove)->DenseRange(0, 4);

// ---- the record's lookup on 10,000 keys ----
struct TLongRecord {
    TAnimCameraRecord* Record = nullptr;
    std::vector<double> Prefix;
    std::vector<double> Times;
    TLongRecord() {
        Record = XalNew<TAnimCameraRecord>();
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> dt(0.01, 0.2);
        for (int i = 0; i < 10000; ++i) {
            auto* k = XalNew<TAnimCameraKey>();
            k->Position = {float(i), 0, 100};
            k->TimeEnSec = i == 0 ? 0 : dt(rng);
            Record->AddKey(k);
            if (i > 0) Prefix.push_back((Prefix.empty() ? 0 : Prefix.back()) + k->TimeEnSec);
        }
        std::uniform_real_distribution<double> at(0, Record->GetTotalDuration());
        for (int i = 0; i < 64; ++i) Times.push_back(at(rng));
    }
};

TLongRecord& Long() {
    static TLongRecord r;
    return r;
}

void LookupWalk() {
    TAnimCameraKey key;
    for (double t : Long().Times) {
        Long().Record->InterpolateInto(t, key);
        benchmark::DoNotOptimize(key.Position);
    }
}

void LookupBinary() {
    for (double t : Long().Times) {
        const TAnimCameraSegment s = FindAnimCameraSegmentByPrefixSums(Long().Prefix, t);
        benchmark::DoNotOptimize(s);
    }
}

void BM_InterpolatedKeyAt_Walk(benchmark::State& state) {
    for (auto _ : state) LookupWalk();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Long().Times.size()));
}
BENCHMARK(BM_InterpolatedKeyAt_Walk);

void BM_Segment_BinarySearch(benchmark::State& state) {
    for (auto _ : state) LookupBinary();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Long().Times.size()));
}
BENCHMARK(BM_Segment_BinarySearch);

// Median over 11 rounds of the CPU seconds of `reps` runs.
template <class F> double MedianSeconds(int reps, F&& f) {
    std::vector<double> r;
    for (int round = 0; round < 11; ++round) {
        const double t0 = CpuSeconds();
        for (int i = 0; i < reps; ++i) f();
        r.push_back(CpuSeconds() - t0);
    }
    return MedianOf(r);
}

void Summary() {
    std::printf("\nRounds (median of 11, process CPU time)\n");
    const double n = double(FrictionCases().size());
    const double closed = MedianSeconds(200, FrictionClosed) / (200 * n);
    const double fine = MedianSeconds(2, FrictionFine) / (2 * n);
    std::printf("ApplyFriction closed form   %10.1f ns\n", closed * 1e9);
    std::printf("fine steps (%d, same 1e-4)  %10.1f ns   ratio fine/closed %.0f\n", StepsForEqualAccuracy(), fine * 1e9,
                fine / closed);
    for (int i = 0; i < 5; ++i) {
        PrepareMover(i);
        const double s = MedianSeconds(200, [i] { MoveOnce(i); }) / 200;
        std::printf("Move %-10s %10.2f us   %.4f %% of a 60 Hz frame\n", kMoverNames[i], s * 1e6, s / (1.0 / 60) * 100);
    }
    const double walk = MedianSeconds(5, LookupWalk) / (5 * double(Long().Times.size()));
    const double binary = MedianSeconds(2000, LookupBinary) / (2000 * double(Long().Times.size()));
    std::printf("key lookup, 10000 keys: walk %.0f ns, binary search %.0f ns, ratio walk/binary %.0f\n", walk * 1e9,
                binary * 1e9, walk / binary);
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksThenSummary(argc, argv, &Summary); }
