// Geometry figures on the null device (which keeps the bytes of its buffers, so a fill is a real
// copy): per-frame vertex fill through LockAppend, static uploads under eviction churn, the
// triangle clippers on 1,500-vertex decals, and Append. After the Google Benchmark cases, paired
// rounds run each beside its reference on the same work and print the ratio (median of the
// rounds, with its spread): LockAppend against a plain memcpy into memory, MakeResident under
// churn against the bare device calls of one upload, the quicker clipper against the one-plane
// clipper run plane by plane, Append against memcpy of the same bytes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "platform/Clock.h"
#include "platform/device/NullDevice.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/geometry/TriangleClippers.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "bench/BenchMain.h"

namespace {

using namespace platform;

// The setup that all the cases share. The clock, form and graphics system are members, so they
// outlive the objects that the destructor frees in its body.
struct TRig {
    TManualClock Clock;
    TfmNewDirectXForm Form;
    std::shared_ptr<TNullGraphicsSystem> System = std::make_shared<TNullGraphicsSystem>();
    TXalDirectX8Init* Init = nullptr;
    TD3DEngine_Option* Options = nullptr;
    TXalD3DDeviceEncapsulor* W = nullptr;
    TVBVideoManagor* VBM = nullptr;

    TRig() {
        SetClock(&Clock);
        Init = XalNew<TXalDirectX8Init>();
        Init->CreateWithForm(&Form, System);
        Options = XalNew<TD3DEngine_Option>();
        W = XalNew<TXalD3DDeviceEncapsulor>();
        Init->ChangeMode(640, 480, 32, true, true);
        CreateVertexClassesAndTypes();
        VBM = XalNew<TVBVideoManagor>();
    }
    // Frees in the reverse order of construction. The clock is unhooked last because the global
    // setting points at the Clock member, which is destroyed right after this body.
    ~TRig() {
        XalFree(VBM);
        ReleaseVertexClassesAndTypes();
        XalFree(W);
        XalFree(Options);
        XalFree(Init);
        SetClock(nullptr);
    }
    // The fills, the decal and the byte counts below all take this type's stride as 32 bytes;
    // another type here would need those figures changed too.
    TXalTypeVertex* Type() const { return TypeVertex(TVertexTypeKind::Vertex); }
};

// Built on the first call and kept until the program exits, so what one case changes in it stays
// changed for the next.
TRig& Rig() {
    static TRig rig;
    return rig;
}

// ---- the work ----
constexpr int kBatch = 500;  // vertices per append: a typical container
// 500 vertices of 32 bytes make 16,000 bytes, the size of each copy in both fills.
std::vector<uint8_t>& Source() {
    static std::vector<uint8_t> bytes(size_t(kBatch) * 32, 0x3C);
    return bytes;
}

void FillThroughLockAppend(TXalDynamicVertexBuffer* vb) {
    int32_t first = 0;
    // `first` receives the append's position, which the fill does not need. A null pointer skips
    // the copy and the Unlock, so Unlock only follows a lock that gave memory.
    uint8_t* p = vb->LockAppend(kBatch, first);
    if (p) {
        std::memcpy(p, Source().data(), Source().size());
        vb->Unlock();
    }
}

void FillPlain(std::vector<uint8_t>& dest, int32_t& position) {
    // Wraps like a ring of 3,000 vertices: the position runs 0, 500, up to 2,000, and at 2,500 the
    // sum reaches 3,000 and it returns to 0. The destination must hold 3,000 × 32 bytes, and the
    // copy never passes its end.
    if (position + kBatch >= 3000) position = 0;
    std::memcpy(dest.data() + size_t(position) * 32, Source().data(), Source().size());
    position += kBatch;
}

// Budget of three meshes, six meshes drawn in turn: every MakeResident uploads and evicts.
struct TChurn {
    // Owned here: made in the constructor and freed in the destructor.
    std::vector<TNewXalVertexBuffer*> Meshes;
    size_t Next = 0;
    explicit TChurn(TRig& rig) {
        for (int i = 0; i < 6; ++i) {
            // 1,000 vertices of 32 bytes, so 32,000 bytes a mesh, the unit in which the budget
            // below is counted.
            auto* m = XalNew<TNewXalVertexBuffer>(1000, rig.Type(), true);
            std::memset(m->GetVertices(), i, size_t(m->GetByteSize()));
            Meshes.push_back(m);
        }
        // 96,000 bytes against the six meshes' 192,000. The limit is written to the shared manager
        // and the destructor leaves it there.
        rig.VBM->TotalVideoMemAvailable = 3 * 32000;
    }
    ~TChurn() {
        for (TNewXalVertexBuffer* m : Meshes) XalFree(m);
    }
    void Step(TRig& rig) {
        rig.VBM->MakeResident(Meshes[Next]);
        // Goes round the meshes in a fixed order, 0 to 5 and back to 0, so a mesh comes up again
        // only after the five others have been asked for.
        Next = (Next + 1) % Meshes.size();
    }
};

// The bare device calls of one upload: create, lock, copy, unlock, release.
void BareUpload(IDevice* d, const uint8_t* bytes, uint32_t size) {
    TDeviceVertexBuffer* b = nullptr;
    if (d->CreateVertexBuffer(size, kUsageWriteOnly, 0x112, kPoolDefault, b) != kDeviceOk) return;
    uint8_t* p = nullptr;
    if (b->Lock(0, 0, p, 0) == kDeviceOk) {
        std::memcpy(p, bytes, size);
        b->Unlock();
    }
    // Also reached when the lock failed, so a buffer that was created is released on either path.
    b->Release();
}

// A decal of about 1,500 vertices: a jittered 38 × 38 grid (1,444 vertices, 2,738 triangles)
// with u = x, v = y.
struct TDecal {
    std::vector<uint8_t> Vertices;
    std::vector<uint16_t> Indices;
    TDecal() {
        constexpr int n = 37;
        // The fixed seed gives the same grid on every run of a build, so figures from separate
        // runs compare the same work.
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x) {
                // Border vertices stay unjittered, which keeps the outline an exact square from 0
                // to 37. Inner ones move by at most 0.3, so two neighbours in a row stay at least
                // 0.4 apart in x.
                const float fx = float(x) + (x > 0 && x < n ? jitter(rng) : 0);
                const float fy = float(y) + (y > 0 && y < n ? jitter(rng) : 0);
                // Eight floats, 32 bytes: x, y, z, then 0, 0, 1, then u and v, which repeat the
                // jittered x and y.
                const float f[8] = {fx, fy, 0, 0, 0, 1, fx, fy};
                const auto* b = reinterpret_cast<const uint8_t*>(f);
                Vertices.insert(Vertices.end(), b, b + 32);
            }
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // The cell's corners, with 38 vertices a row: for x = 0, y = 1 they are a = 38, b
                // = 39, c = 76, d = 77, giving triangles 38, 39, 77 and 38, 77, 76 along the
                // shared diagonal. The highest index, 1,443, fits 16 bits.
                const uint16_t a = uint16_t(y * (n + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + n + 1),
                               d = uint16_t(c + 1);
                Indices.insert(Indices.end(), {a, b, d, a, d, c});
            }
    }
    int32_t Triangles() const { return int32_t(Indices.size() / 3); }
    void WriteInto(TSuperTriangleClipper* c) const {
        // Cleared first, so repeated clips do not pile up decals. The indices are copied below
        // without adding `first`, which relies on the decal being the first geometry in the
        // source.
        c->ClearSource();
        int32_t first = 0;
        uint16_t* ix = nullptr;
        uint8_t* vx = nullptr;
        if (!c->AllocGeometry(int32_t(Vertices.size() / 32), int32_t(Indices.size()), first, ix, vx)) return;
        std::memcpy(vx, Vertices.data(), Vertices.size());
        std::memcpy(ix, Indices.data(), Indices.size() * 2);
    }
};

// The mesh-correction capacity: a clipper's capacity bounds its indices too, and the decal has
// 8,214 of them.
constexpr int32_t kClipperCapacity = 65000;

const TDecal& Decal() {
    static TDecal d;
    return d;
}

void ClipOnePlane(TSuperTriangleClipper_Rectangle_BaseSurMapping* c) {
    // The source is written anew for each clip, and that copy is part of the measured time.
    // ClipQuicker does the same, so the cost falls on both sides of the ratio.
    Decal().WriteInto(c);
    // The limits lie well inside the 0 to 37 grid, so the decal has triangles inside, outside and
    // across the edges. ClipQuicker must use the same four numbers, or the two would clip
    // different work.
    c->SetRectangle(5.5f, 6.25f, 30.5f, 29.75f);
    c->ClipPlaneByPlane(0);
}

void ClipQuicker(TTriangleClipperRectangleBaseSurMappingQuicker* c) {
    Decal().WriteInto(c);
    c->SetRectangle(5.5f, 6.25f, 30.5f, 29.75f);
    c->ClipFrom(0);
}

// ---- Google Benchmark cases ----
void BM_LockAppendFill(benchmark::State& state) {
    TXalDynamicVertexBuffer* vb = Rig().Type()->GetDynamicVertexBuffer();
    for (auto _ : state) FillThroughLockAppend(vb);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Source().size()));
}
BENCHMARK(BM_LockAppendFill);

void BM_MakeResidentChurn(benchmark::State& state) {
    // Made outside the loop, so creating and filling the six meshes is not timed.
    TChurn churn(Rig());
    for (auto _ : state) churn.Step(Rig());
    state.counters["uploads/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MakeResidentChurn);

void BM_ClipOnePlane(benchmark::State& state) {
    Rig();
    auto* c = XalNew<TSuperTriangleClipper_Rectangle_BaseSurMapping>(kClipperCapacity, 0.001f, Rig().Type());
    for (auto _ : state) ClipOnePlane(c);
    // Counts the triangles that go in, 2,738 a clip, not those that come out.
    state.counters["triangles/s"] =
        benchmark::Counter(double(state.iterations()) * Decal().Triangles(), benchmark::Counter::kIsRate);
    XalFree(c);
}
BENCHMARK(BM_ClipOnePlane)->Unit(benchmark::kMicrosecond);

void BM_ClipQuicker(benchmark::State& state) {
    Rig();
    auto* c = XalNew<TTriangleClipperRectangleBaseSurMappingQuicker>(kClipperCapacity, 0.001f, Rig().Type());
    c->Pairing = state.range(0) != 0;
    for (auto _ : state) ClipQuicker(c);
    state.counters["triangles/s"] =
        benchmark::Counter(double(state.iterations()) * Decal().Triangles(), benchmark::Counter::kIsRate);
    XalFree(c);
}
// Two runs: 0 with Pairing off, 1 with it on.
BENCHMARK(BM_ClipQuicker)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Append(benchmark::State& state) {
    Rig();
    auto* src = XalNew<TVertexAndIndexBuffer>(Rig().Type(), 3000, 1000);
    // The buffer's index count comes first, then its vertex count. Only the used counts are set
    // below; the figure depends on how much is copied, not on the values.
    src->NbVertexUsed = 1000;
    src->NbIndexUsed = 3000;
    auto* dest = XalNew<TVertexAndIndexBuffer>(Rig().Type(), 3000, 1000);
    for (auto _ : state) {
        // The destination has room for just one source, so it is emptied before each append.
        dest->Clear();
        dest->Append(*src);
        benchmark::DoNotOptimize(dest->GetVertex(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (1000 * 32 + 3000 * 2));
    XalFree(dest);
    XalFree(src);
}
BENCHMARK(BM_Append);

// ---- paired rounds ----
double ThreadSeconds() {
    timespec t{};
    // The calling thread's processor time: sleeps and the work of other threads do not count.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
// The mean seconds of one call. The clock is read only around the whole loop, so its own cost is
// spread over `times`, which must be above zero.
template <class F> double SecondsOf(F f, int times) {
    const double start = ThreadSeconds();
    for (int i = 0; i < times; ++i) f();
    return (ThreadSeconds() - start) / times;
}
// Takes a copy, so the sort leaves the caller's order alone. It needs at least one value: 11
// values give v[5], four give the mean of v[1] and v[2].
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Ours and the reference, alternately, kRounds times; `unit` scales seconds per call to a rate.
template <class A, class B>
void Pair(const char* name, const char* unit, double perCall, int times, A ours, B reference) {
    // The heading in PairedRounds has the number 11 written out, so the two change together.
    constexpr int kRounds = 11;
    std::vector<double> a, b, ratio;
    for (int r = 0; r < kRounds; ++r) {
        const double sa = SecondsOf(ours, times), sb = SecondsOf(reference, times);
        a.push_back(perCall / sa);
        b.push_back(perCall / sb);
        // Taken within a round, so a slow spell that covers both sides largely cancels. With ours
        // at 2 µs and the reference at 3 µs the ratio is 1.5.
        ratio.push_back(sb / sa);
    }
    // These iterators point into `ratio`; they stay valid because Median sorts its own copy.
    const auto [lo, hi] = std::minmax_element(ratio.begin(), ratio.end());
    std::printf("%-34s %12.1f %12.1f %-12s %6.2f %6.2f-%-6.2f\n", name, Median(a), Median(b), unit, Median(ratio), *lo,
                *hi);
}

void PairedRounds() {
    TRig& rig = Rig();
    std::printf("\nPaired rounds (11 rounds, thread CPU time): ours, the reference, the ratio (median, min-max; above 1: "
                "ours faster)\n");
    std::printf("%-34s %12s %12s %-12s %6s %13s\n", "case", "ours", "reference", "unit", "ratio", "spread");
    TXalDynamicVertexBuffer* vb = rig.Type()->GetDynamicVertexBuffer();
    std::vector<uint8_t> plain(3000 * 32);
    // Captured by reference, so the plain fill carries on from where the previous call stopped,
    // across rounds too.
    int32_t position = 0;
    const double mb = double(Source().size()) / 1048576.0;
    Pair("LockAppend fill vs memcpy", "MB/s", mb, 2000, [&] { FillThroughLockAppend(vb); },
         [&] { FillPlain(plain, position); });

    TChurn churn(rig);
    IDevice* d = rig.Init->XalDirectX8ApplicationInstance()->Device();
    // As many bytes as one churn mesh, so both sides upload the same amount.
    std::vector<uint8_t> mesh(32000, 7);
    Pair("MakeResident churn vs bare upload", "uploads/s", 1.0, 500, [&] { churn.Step(rig); },
         [&] { BareUpload(d, mesh.data(), uint32_t(mesh.size())); });

    auto* one = XalNew<TSuperTriangleClipper_Rectangle_BaseSurMapping>(kClipperCapacity, 0.001f, rig.Type());
    auto* quick = XalNew<TTriangleClipperRectangleBaseSurMappingQuicker>(kClipperCapacity, 0.001f, rig.Type());
    const double tris = Decal().Triangles();
    for (int mode = 0; mode < 3; ++mode) {
        // Both flags are set in every mode, so nothing carries over from the mode before; mode 0
        // has both off. The one-plane reference is timed again for each mode.
        quick->Pairing = mode == 1;
        quick->Split = mode == 2;
        const char* name = mode == 0 ? "quicker (fans) vs one-plane" : mode == 1 ? "quicker (pairing) vs one-plane"
                                                                                 : "quicker (split) vs one-plane";
        Pair(name, "triangles/s", tris, 20, [&] { ClipQuicker(quick); }, [&] { ClipOnePlane(one); });
    }
    XalFree(quick);
    XalFree(one);

    auto* src = XalNew<TVertexAndIndexBuffer>(rig.Type(), 3000, 1000);
    src->NbVertexUsed = 1000;
    src->NbIndexUsed = 3000;
    auto* dest = XalNew<TVertexAndIndexBuffer>(rig.Type(), 3000, 1000);
    // Sized to the used vertices and indices of `src`, because the copies below take their lengths
    // from these vectors.
    std::vector<uint8_t> rawV(1000 * 32), rawI(3000 * 2);
    const double bytes = (1000.0 * 32 + 3000.0 * 2) / 1048576.0;
    Pair("Append vs memcpy", "MB/s", bytes, 2000,
         [&] {
             dest->Clear();
             dest->Append(*src);
             benchmark::DoNotOptimize(dest->GetVertex(0));
         },
         [&] {
             std::memcpy(rawV.data(), src->GetVertex(0), rawV.size());
             std::memcpy(rawI.data(), src->GetIndices(), rawI.size());
             benchmark::DoNotOptimize(rawI.data());
         });
    XalFree(dest);
    XalFree(src);
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    // Removes the library's own options from argv; whatever is left is reported by the next check
    // and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Runs whatever the benchmark filter selected, since the filter applies only to the registered
    // cases.
    PairedRounds();
    benchmark::Shutdown();
    return 0;
}
