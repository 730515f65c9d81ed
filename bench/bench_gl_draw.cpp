// The OpenGL backend's drawing costs. Needs a display (run it under xvfb-run -a for a software
// figure); without one every case reports an error and the paired rounds print nothing.
//   texture upload: whole 256 x 256 chains of A8R8G8B8, DXT1 and DXT3 through the device (locked,
//     bound, uploaded by the draw that samples them) beside the same bytes handed straight to GL
//     (glTexImage2D / glCompressedTexImage2D per level) on the same context;
//   dynamic buffer fill: 64 KB appends into a 1 MB stream buffer (the device's copy, then the
//     span sent by the draw) beside mapped ranges (glMapBufferRange, unsynchronised, straight GL,
//     no draw: the reference does less work, so the ratio leans its way);
//   draw calls per frame for N objects with k state changes between them;
//   program builds: a warm-up over distinct state keys on a fresh device.
// After the Google Benchmark cases, paired rounds (ours then the reference, round after round)
// print each side's MB/s, the ratio's median and its spread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Dialog.h"
#include "platform/gl/GLApi.h"
#include "platform/gl/GLGraphicsSystem.h"
#include "bench/BenchMain.h"

namespace {

using namespace platform;

constexpr uint32_t kSide = 256;
constexpr uint32_t kDxt1 = FourCC("DXT1"), kDxt3 = FourCC("DXT3");

struct TRhwVertex {
    float X, Y, Z, Rhw;
    uint32_t Diffuse, Specular;
    float U, V;
};

// One device with a window, a quad's indices and a small vertex buffer.
struct TBench {
    TGLGraphicsSystem Sys;
    std::unique_ptr<IDevice> D;
    TDeviceIndexBuffer* Ib = nullptr;
    TDeviceVertexBuffer* Quad = nullptr;
    TGlApi Gl;

    bool Open() {
        if (!HasDisplay()) return false;
        TPresentParameters pp;
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = kFmtX8R8G8B8;
        pp.BackBufferCount = 1;
        pp.Windowed = true;
        pp.EnableAutoDepthStencil = true;
        pp.AutoDepthStencilFormat = kFmtD24X8;
        if (Sys.CreateDevice(0, kDevTypeHal, 0, kCreateHardwareVertexProcessing, pp, D) != kDeviceOk) return false;
        if (!Gl.Load()) return false;
        D->CreateIndexBuffer(12, kUsageWriteOnly, kFmtIndex16, kPoolManaged, Ib);
        uint8_t* p = nullptr;
        Ib->Lock(0, 0, p, 0);
        const uint16_t q[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(p, q, sizeof q);
        Ib->Unlock();
        D->CreateVertexBuffer(4 * sizeof(TRhwVertex), kUsageWriteOnly, 0x1C4, kPoolManaged, Quad);
        Quad->Lock(0, 0, p, 0);
        const TRhwVertex v[4] = {{0, 0, 0.5f, 1, ~0u, 0, 0, 0}, {4, 0, 0.5f, 1, ~0u, 0, 1, 0},
                                 {4, 4, 0.5f, 1, ~0u, 0, 1, 1}, {0, 4, 0.5f, 1, ~0u, 0, 0, 1}};
        std::memcpy(p, v, sizeof v);
        Quad->Unlock();
        D->SetIndices(Ib, 0);
        D->SetStreamSource(0, Quad, sizeof(TRhwVertex));
        D->SetVertexShader(0x1C4);
        D->SetRenderState(137, 0);  // no lighting
        return true;
    }
    ~TBench() {
        if (!D) return;
        D->SetIndices(nullptr, 0);
        D->SetStreamSource(0, nullptr, 0);
        D->SetTexture(0, nullptr);
        if (Ib) Ib->Release();
        if (Quad) Quad->Release();
    }
    void DrawQuad() { D->DrawIndexedPrimitive(kPrimTriangleList, 0, 4, 0, 2); }
};

TBench* Shared() {
    static std::unique_ptr<TBench> b;
    if (!b) {
        b = std::make_unique<TBench>();
        if (!b->Open()) b->D.reset();
    }
    return b->D ? b.get() : nullptr;
}

// A whole chain's bytes, per level.
std::vector<std::vector<uint8_t>> Chain(uint32_t format) {
    std::vector<std::vector<uint8_t>> levels;
    for (uint32_t s = kSide;; s /= 2) {
        std::vector<uint8_t> b(FormatLevelBytes(format, s, s));
        for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 131 + s);
        levels.push_back(std::move(b));
        if (s == 1) break;
    }
    return levels;
}
size_t ChainBytes(const std::vector<std::vector<uint8_t>>& c) {
    size_t n = 0;
    for (auto& l : c) n += l.size();
    return n;
}

void UploadOurs(TBench& b, uint32_t format, const std::vector<std::vector<uint8_t>>& chain) {
    TDeviceTexture* t = nullptr;
    b.D->CreateTexture(kSide, kSide, 0, 0, format, kPoolManaged, t);
    for (uint32_t l = 0; l < chain.size(); ++l) {
        TLockedRect lr;
        t->LockRect(l, lr, nullptr, 0);
        std::memcpy(lr.Bits, chain[l].data(), chain[l].size());
        t->UnlockRect(l);
    }
    b.D->SetTexture(0, t);
    b.DrawQuad();
    b.D->SetTexture(0, nullptr);
    t->Release();
    b.Gl.Finish();
}

void UploadReference(TBench& b, uint32_t format, const std::vector<std::vector<uint8_t>>& chain) {
    GLuint name = 0;
    b.Gl.GenTextures(1, &name);
    b.Gl.BindTexture(GL_TEXTURE_2D, name);
    for (uint32_t l = 0, s = kSide; l < chain.size(); ++l, s = std::max(1u, s / 2)) {
        if (format == kFmtA8R8G8B8)
            b.Gl.TexImage2D(GL_TEXTURE_2D, GLint(l), GL_RGBA8, GLsizei(s), GLsizei(s), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                            chain[l].data());
        else
            b.Gl.CompressedTexImage2D(GL_TEXTURE_2D, GLint(l),
                                      format == kDxt1 ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
                                      GLsizei(s), GLsizei(s), 0, GLsizei(chain[l].size()), chain[l].data());
    }
    b.Gl.DeleteTextures(1, &name);
    b.Gl.Finish();
}

void BM_TextureUpload(benchmark::State& state) {
    TBench* b = Shared();
    if (!b) return state.SkipWithError("no display or no OpenGL 3.3 context");
    const uint32_t format = uint32_t(state.range(0));
    if (Shared()->Sys.CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, 0, kRTypeTexture, format) != kDeviceOk)
        return state.SkipWithError("format not supported");
    const auto chain = Chain(format);
    for (auto _ : state) UploadOurs(*b, format, chain);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ChainBytes(chain)));
}
BENCHMARK(BM_TextureUpload)->Arg(kFmtA8R8G8B8)->Arg(kDxt1)->Arg(kDxt3)->Unit(benchmark::kMillisecond);

constexpr uint32_t kStream = 1u << 20, kChunk = 64u << 10;

// Ours: each 64 KB chunk locked (no overwrite, a discard at the wrap), filled, and drawn from.
struct TStreamOurs {
    TBench& B;
    TDeviceVertexBuffer* Vb = nullptr;
    uint32_t At = 0;
    std::vector<uint8_t> Src = std::vector<uint8_t>(kChunk, 0x3F);
    explicit TStreamOurs(TBench& b) : B(b) {
        B.D->CreateVertexBuffer(kStream, kUsageDynamic | kUsageWriteOnly, 0x1C4, kPoolDefault, Vb);
    }
    ~TStreamOurs() {
        B.D->SetStreamSource(0, B.Quad, sizeof(TRhwVertex));
        Vb->Release();
    }
    void Fill(uint32_t bytes) {
        B.D->SetStreamSource(0, Vb, sizeof(TRhwVertex));
        for (uint32_t done = 0; done < bytes; done += kChunk) {
            const bool wrap = At + kChunk > kStream;
            if (wrap) At = 0;
            uint8_t* p = nullptr;
            Vb->Lock(At, kChunk, p, wrap ? kLockDiscard : kLockNoOverwrite);
            std::memcpy(p, Src.data(), kChunk);
            Vb->Unlock();
            B.D->SetIndices(B.Ib, At / sizeof(TRhwVertex));
            B.DrawQuad();
            At += kChunk;
        }
        B.D->SetIndices(B.Ib, 0);
        B.Gl.Finish();
    }
};

// The reference: mapped ranges of a GL buffer of the same size, written in place.
struct TStreamReference {
    TBench& B;
    GLuint Name = 0;
    uint32_t At = 0;
    std::vector<uint8_t> Src = std::vector<uint8_t>(kChunk, 0x3F);
    explicit TStreamReference(TBench& b) : B(b) {
        B.Gl.GenBuffers(1, &Name);
        B.Gl.BindBuffer(GL_ARRAY_BUFFER, Name);
        B.Gl.BufferData(GL_ARRAY_BUFFER, kStream, nullptr, GL_STREAM_DRAW);
    }
    ~TStreamReference() { B.Gl.DeleteBuffers(1, &Name); }
    void Fill(uint32_t bytes) {
        B.Gl.BindBuffer(GL_ARRAY_BUFFER, Name);
        for (uint32_t done = 0; done < bytes; done += kChunk) {
            const bool wrap = At + kChunk > kStream;
            if (wrap) At = 0;
            void* p = B.Gl.MapBufferRange(GL_ARRAY_BUFFER, At, kChunk,
                                          GL_MAP_WRITE_BIT | (wrap ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_UNSYNCHRONIZED_BIT));
            if (p) std::memcpy(p, Src.data(), kChunk);
            B.Gl.UnmapBuffer(GL_ARRAY_BUFFER);
            At += kChunk;
        }
        B.Gl.Finish();
    }
};

void BM_DynamicBufferFill(benchmark::State& state) {
    TBench* b = Shared();
    if (!b) return state.SkipWithError("no display or no OpenGL 3.3 context");
    TStreamOurs s(*b);
    for (auto _ : state) s.Fill(kStream);
    state.SetBytesProcessed(int64_t(state.iterations()) * kStream);
}
BENCHMARK(BM_DynamicBufferFill)->Unit(benchmark::kMillisecond);

// N small quads per frame; every N / k of them one state (the texture factor) changes, which
// re-sends uniforms but keeps the program.
void BM_DrawCallsPerFrame(benchmark::State& state) {
    TBench* b = Shared();
    if (!b) return state.SkipWithError("no display or no OpenGL 3.3 context");
    const int n = int(state.range(0)), k = int(state.range(1));
    b->D->SetTextureStageState(0, 1, 2);  // select the factor
    b->D->SetTextureStageState(0, 2, 3);
    for (auto _ : state) {
        b->D->Clear(0, nullptr, kClearTarget, 0, 1, 0);
        for (int i = 0; i < n; ++i) {
            if (k && i % std::max(1, n / k) == 0) b->D->SetRenderState(60, 0xFF000000u | uint32_t(i));
            b->DrawQuad();
        }
        b->Gl.Finish();
    }
    b->D->SetTextureStageState(0, 1, 4);
    b->D->SetTextureStageState(0, 2, 2);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_DrawCallsPerFrame)->Args({100, 0})->Args({1000, 0})->Args({1000, 100})->Unit(benchmark::kMillisecond);

// Programs built for the state keys a frame of presets meets: layouts, stage operations, fog
// and alpha test, each a key of its own, on a fresh device (nothing cached).
void BM_ProgramWarmUp(benchmark::State& state) {
    if (!Shared()) return state.SkipWithError("no display or no OpenGL 3.3 context");
    const uint32_t ops[] = {2, 3, 4, 5, 7, 8};
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<TBench>();
        b->Open();
        state.ResumeTiming();
        int built = 0;
        for (uint32_t op : ops)
            for (uint32_t fog : {0u, 3u})
                for (uint32_t alpha : {0u, 1u}) {
                    b->D->SetTextureStageState(0, 1, op);
                    b->D->SetRenderState(28, fog ? 1 : 0);
                    b->D->SetRenderState(35, fog);
                    b->D->SetRenderState(15, alpha);
                    b->DrawQuad();
                    ++built;
                }
        b->Gl.Finish();
        state.counters["programs"] = built;
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProgramWarmUp)->Unit(benchmark::kMillisecond)->Iterations(3);

double SecondsOf(const std::function<void()>& f, int times) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}
void Row(const char* what, std::vector<double>& ours, std::vector<double>& ref, std::vector<double>& ratio) {
    const auto [lo, hi] = std::minmax_element(ratio.begin(), ratio.end());
    std::printf("%-22s %10.1f %10.1f %8.2f %7.2f-%-7.2f\n", what, Median(ours), Median(ref), Median(ratio), *lo, *hi);
}

void PairedRounds() {
    TBench* b = Shared();
    if (!b) return;
    constexpr int kRounds = 11, kTimes = 4;
    std::printf("\nPaired rounds (%d rounds of %d each, wall time): MB/s\n", kRounds, kTimes);
    std::printf("%-22s %10s %10s %8s %15s\n", "work", "ours", "reference", "ratio", "ratio min-max");
    for (uint32_t format : {kFmtA8R8G8B8, kDxt1, kDxt3}) {
        if (b->Sys.CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, 0, kRTypeTexture, format) != kDeviceOk) continue;
        const auto chain = Chain(format);
        const double mb = double(ChainBytes(chain)) / 1e6;
        std::vector<double> ours, ref, ratio;
        for (int r = 0; r < kRounds; ++r) {
            const double a = SecondsOf([&] { UploadOurs(*b, format, chain); }, kTimes);
            const double c = SecondsOf([&] { UploadReference(*b, format, chain); }, kTimes);
            ours.push_back(mb * kTimes / a);
            ref.push_back(mb * kTimes / c);
            ratio.push_back(c / a);
        }
        Row(format == kFmtA8R8G8B8 ? "upload A8R8G8B8 chain" : format == kDxt1 ? "upload DXT1 chain" : "upload DXT3 chain",
            ours, ref, ratio);
    }
    {
        TStreamOurs o(*b);
        TStreamReference m(*b);
        std::vector<double> ours, ref, ratio;
        const double mb = double(kStream) / 1e6;
        for (int r = 0; r < kRounds; ++r) {
            const double a = SecondsOf([&] { o.Fill(kStream); }, kTimes);
            const double c = SecondsOf([&] { m.Fill(kStream); }, kTimes);
            ours.push_back(mb * kTimes / a);
            ref.push_back(mb * kTimes / c);
            ratio.push_back(c / a);
        }
        Row("dynamic buffer fill", ours, ref, ratio);
    }
    std::printf("ratio: reference time over ours (median of the paired rounds; above 1: ours faster)\n");
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    PairedRounds();
    benchmark::Shutdown();
    return 0;
}
