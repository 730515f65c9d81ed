// The engine's DXT coder beside stb_dxt (the reference) on the same pictures: the demo texture,
// a gradient and noise, DXT1 and DXT3 colour. Both encode the same pixels block by block, ours
// through a level and its surface, stb_dxt from RGBA blocks gathered from that surface (the
// gathering is its price of entry). After the Google Benchmark cases, paired rounds (ours then
// stb_dxt on the same picture, round after round) print each coder's MB/s of pixels, the ratio's
// median and spread, and the RMSE each coder leaves. Also: decoding, Targa reading and the 2 x 2
// reduction.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "app/graphics/D3DPixelFormatDico.h"
#include "platform/Stream.h"
#include "render/core/images/Colours.h"
#include "render/core/images/DXTCompression.h"
#include "render/core/images/SuperDXSurface.h"
#include "render/core/images/Targa.h"

namespace {

constexpr int32_t kSide = 512;

struct TPicture {
    const char* Name;
    TDXSurface* Surface;
};

TDXSurface* NewSurface(int32_t w, int32_t h) { return XalNew<TDXSurface>(w, h, uint32_t(kD3DFmtA8R8G8B8)); }

std::vector<TPicture>& Pictures() {
    static std::vector<TPicture> pictures = [] {
        std::vector<TPicture> v;
        // The demo texture, tiled to the common size.
        TTarga* t = XalNew<TTarga>();
        t->LoadFromFile(std::string(XAL_DEMO_DATA_ROOT) + "Data/Textures/Degrade.tga");
        TDXSurface* demo = NewSurface(kSide, kSide);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) demo->SetPixel(x, y, t->GetArgb(x % t->Width(), y % t->Height()));
        XalFree(t);
        v.push_back({"demo", demo});
        TDXSurface* gradient = NewSurface(kSide, kSide);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) gradient->SetPixel(x, y, ArgbPack(x / 2, y / 2, (x + y) / 4, 255));
        v.push_back({"gradient", gradient});
        TDXSurface* noise = NewSurface(kSide, kSide);
        uint32_t s = 1234567;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                s = s * 1664525u + 1013904223u;
                noise->SetPixel(x, y, s | 0xFF000000u);
            }
        v.push_back({"noise", noise});
        return v;
    }();
    return pictures;
}

double PixelMB(int32_t w, int32_t h) { return double(w) * h * 4 / 1e6; }

// ---- the two coders on a whole picture ----
void EncodeOurs(TSuperDXSurface& surface, TDXTCTextureMipMapLevel& level) { level.CompressFrom(surface); }

void EncodeStb(TSuperDXSurface& surface, TDXTCTextureMipMapLevel& level) {
    const bool dxt3 = level.GetPixelFormat() == kFourCC_DXT3;
    uint32_t pixels[16];
    uint8_t rgba[64];
    for (int32_t by = 0; by < surface.GetHeight() / 4; ++by)
        for (int32_t bx = 0; bx < surface.GetWidth() / 4; ++bx) {
            surface.ReadBlock(bx, by, pixels);
            for (int i = 0; i < 16; ++i) {
                rgba[i * 4] = uint8_t(pixels[i] >> 16);
                rgba[i * 4 + 1] = uint8_t(pixels[i] >> 8);
                rgba[i * 4 + 2] = uint8_t(pixels[i]);
                rgba[i * 4 + 3] = uint8_t(pixels[i] >> 24);
            }
            uint8_t* block = level.Block(bx, by);
            stb_compress_dxt_block(block + (dxt3 ? 8 : 0), rgba, 0, STB_DXT_NORMAL);
            if (dxt3) TMacroBlockCompressorExplicitAlpha::CompressBlock(pixels, block);
        }
}

// Colour RMSE of a decoded level against its picture; for DXT1 over the pixels it keeps visible.
double Rmse(TSuperDXSurface& picture, TDXTCTextureMipMapLevel& level) {
    TDXSurface* back = NewSurface(picture.GetWidth(), picture.GetHeight());
    level.DecompressTo(*back);
    const bool dxt1 = level.GetPixelFormat() == kFourCC_DXT1;
    double sum = 0;
    int64_t n = 0;
    for (int32_t y = 0; y < picture.GetHeight(); ++y)
        for (int32_t x = 0; x < picture.GetWidth(); ++x) {
            const uint32_t a = picture.GetPixel(x, y);
            if (dxt1 && ArgbA(a) < 64) continue;
            sum += double(RgbDistance2(a, back->GetPixel(x, y)));
            ++n;
        }
    XalFree(back);
    return n ? std::sqrt(sum / (3.0 * double(n))) : 0;
}

template <class F> void RunEncode(benchmark::State& state, uint32_t fourCC, F encode) {
    TPicture& p = Pictures()[size_t(state.range(0))];
    TDXTCTextureMipMapLevel* level = XalNew<TDXTCTextureMipMapLevel>(kSide, kSide, 0, fourCC);
    for (auto _ : state) {
        encode(*p.Surface, *level);
        benchmark::DoNotOptimize(level->GetBuffer());
    }
    state.SetLabel(p.Name);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSide) * kSide * 4);
    XalFree(level);
}

void BM_EncodeDXT1_Ours(benchmark::State& s) { RunEncode(s, kFourCC_DXT1, EncodeOurs); }
void BM_EncodeDXT1_Stb(benchmark::State& s) { RunEncode(s, kFourCC_DXT1, EncodeStb); }
void BM_EncodeDXT3_Ours(benchmark::State& s) { RunEncode(s, kFourCC_DXT3, EncodeOurs); }
void BM_EncodeDXT3_Stb(benchmark::State& s) { RunEncode(s, kFourCC_DXT3, EncodeStb); }
BENCHMARK(BM_EncodeDXT1_Ours)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeDXT1_Stb)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeDXT3_Ours)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeDXT3_Stb)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state) {
    const uint32_t fourCC = state.range(0) ? kFourCC_DXT3 : kFourCC_DXT1;
    TPicture& p = Pictures()[0];
    TDXTCTextureMipMapLevel* level = XalNew<TDXTCTextureMipMapLevel>(kSide, kSide, 0, fourCC);
    level->CompressFrom(*p.Surface);
    TDXSurface* out = NewSurface(kSide, kSide);
    for (auto _ : state) {
        level->DecompressTo(*out);
        benchmark::DoNotOptimize(out->GetBuffer());
    }
    state.SetLabel(fourCC == kFourCC_DXT1 ? "DXT1" : "DXT3");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSide) * kSide * 4);
    XalFree(out);
    XalFree(level);
}
BENCHMARK(BM_Decode)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// A 512 x 512 32-bit Targa, plain and run-length, from memory.
void BM_TargaRead(benchmark::State& state) {
    TTarga* t = XalNew<TTarga>();
    TTarga* src = TTarga::CreateSize(kSide, kSide);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) src->SetArgb(x, y, Pictures()[0].Surface->GetPixel(x, y));
    src->TargaType = state.range(0) ? ttRLETrueColorImage : ttTrueColorImage;
    TMemoryStream m;
    src->SaveToStream(m);
    for (auto _ : state) {
        m.SetPosition(0);
        t->LoadFromStream(m);
        benchmark::DoNotOptimize(t->Bitmap().Scanline(0));
    }
    state.SetLabel(state.range(0) ? "run-length 24 bits" : "plain 32 bits");
    state.SetBytesProcessed(int64_t(state.iterations()) * m.GetSize());
    XalFree(src);
    XalFree(t);
}
BENCHMARK(BM_TargaRead)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_Reduce2x2(benchmark::State& state) {
    TDXSurface* half = NewSurface(kSide / 2, kSide / 2);
    for (auto _ : state) {
        half->DownsampleFrom(*Pictures()[0].Surface);
        benchmark::DoNotOptimize(half->GetBuffer());
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(state.iterations()) * (kSide / 2) * (kSide / 2) / 1e6, benchmark::Counter::kIsRate);
    XalFree(half);
}
BENCHMARK(BM_Reduce2x2)->Unit(benchmark::kMillisecond);

// ---- paired rounds ----
// CPU time of this thread: the machine may be shared.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

template <class F> double SecondsOf(F f, int times) {
    const double start = ThreadSeconds();
    for (int i = 0; i < times; ++i) f();
    return (ThreadSeconds() - start) / times;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void PairedRounds() {
    constexpr int kRounds = 11, kTimes = 3;
    std::printf("\nPaired rounds (%d rounds of %d encodes each, %d x %d pictures, thread CPU time): MB/s of pixels\n",
                kRounds, kTimes, kSide, kSide);
    std::printf("%-6s %-9s %10s %10s %8s %15s %9s %9s\n", "format", "picture", "ours", "stb_dxt", "ratio",
                "ratio min-max", "RMSE ours", "RMSE stb");
    for (uint32_t fourCC : {kFourCC_DXT1, kFourCC_DXT3}) {
        for (TPicture& p : Pictures()) {
            TDXTCTextureMipMapLevel* ours = XalNew<TDXTCTextureMipMapLevel>(kSide, kSide, 0, fourCC);
            TDXTCTextureMipMapLevel* stb = XalNew<TDXTCTextureMipMapLevel>(kSide, kSide, 0, fourCC);
            std::vector<double> oursRate, stbRate, ratio;
            const double mb = PixelMB(kSide, kSide);
            for (int r = 0; r < kRounds; ++r) {
                const double a = SecondsOf([&] { EncodeOurs(*p.Surface, *ours); }, kTimes);
                const double b = SecondsOf([&] { EncodeStb(*p.Surface, *stb); }, kTimes);
                oursRate.push_back(mb / a);
                stbRate.push_back(mb / b);
                ratio.push_back(b / a);  // above 1: ours is faster
            }
            const auto [lo, hi] = std::minmax_element(ratio.begin(), ratio.end());
            std::printf("%-6s %-9s %10.1f %10.1f %8.2f %7.2f-%-7.2f %9.3f %9.3f\n",
                        fourCC == kFourCC_DXT1 ? "DXT1" : "DXT3", p.Name, Median(oursRate), Median(stbRate),
                        Median(ratio), *lo, *hi, Rmse(*p.Surface, *ours), Rmse(*p.Surface, *stb));
            XalFree(stb);
            XalFree(ours);
        }
    }
    std::printf("ratio: our encoding speed over stb_dxt's (median of the paired rounds, above 1: ours faster)\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    PairedRounds();
    for (TPicture& p : Pictures()) XalFree(p.Surface);
    ReleasePixelFormatDico();
    benchmark::Shutdown();
    return 0;
}
