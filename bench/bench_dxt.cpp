// The engine's DXT coder beside stb_dxt (the reference) on the same pictures: the demo texture,
// a gradient, noise and a photo-like 1024 x 1024 picture, DXT1 and DXT3 colour. Both encode the
// same pixels block by block, ours through a level and its surface, stb_dxt from RGBA blocks
// gathered from that surface (the gathering is its price of entry). After the Google Benchmark
// cases, paired rounds (each of our two endpoint methods, stb_dxt normal and high quality on the
// same picture, round after round) print each coder's MB/s of pixels, the speed ratio's median
// and spread, and the RMSE each leaves, decoded as graphics cards decode (bit replication).
// Also: decoding, Targa reading and the 2 x 2 reduction.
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
#include "bench/BenchMain.h"

namespace {

// A multiple of 4, so the picture divides into whole 4 x 4 DXT blocks: 128 x 128 of them.
constexpr int32_t kSide = 512;

// A picture and its label in the results. The surface is owned by the list in Pictures and freed
// by main.
struct TPicture {
    const char* Name;
    TDXSurface* Surface;
};

TDXSurface* NewSurface(int32_t w, int32_t h) { return XalNew<TDXSurface>(w, h, uint32_t(kD3DFmtA8R8G8B8)); }

// A made-up photograph: smooth shading over a coarse colour field, soft waves, two hard-edged
// shapes, fine texture and grain.
TDXSurface* PhotoLike(int32_t side) {
    TDXSurface* out = NewSurface(side, side);
    uint32_t seed = 99;
    // The top 24 bits over 2^24 give a value from 0 up to but not including 1, which a float holds
    // exactly. The fixed seed makes the picture the same in each run.
    auto random = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    };
    // 17 points a side bound 16 cells, so at 1024 pixels a cell is 64 pixels wide. Each point
    // holds three random values, one per colour.
    constexpr int kLattice = 17;
    std::vector<float> lattice(kLattice * kLattice * 3);
    for (float& x : lattice) x = random();
    const float n = float(side);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            // Pixel position in lattice cells. The last pixel of 1024 gives 1023 / 1024 * 16 =
            // 15.98, so ix is at most 15 and the ix + 1 read below stays inside the lattice.
            const float fx = float(x) / n * (kLattice - 1), fy = float(y) / n * (kLattice - 1);
            const int ix = int(fx), iy = int(fy);
            float tx = fx - float(ix), ty = fy - float(iy);
            // Smoothstep flattens the blend at the lattice points, so cell borders do not show as
            // creases: 0.25 becomes 0.156 and 0.5 stays 0.5.
            tx = tx * tx * (3 - 2 * tx);
            ty = ty * ty * (3 - 2 * ty);
            float c[3];
            for (int k = 0; k < 3; ++k) {
                auto at = [&](int a, int b) { return lattice[size_t(((iy + b) * kLattice + (ix + a)) * 3 + k)]; };
                // Bilinear blend of the four surrounding lattice points, first along x, then along
                // y.
                c[k] = (at(0, 0) * (1 - tx) + at(1, 0) * tx) * (1 - ty) + (at(0, 1) * (1 - tx) + at(1, 1) * tx) * ty;
            }
            float r = 60 + 150 * c[0] + 30 * std::sin(float(x) * 0.05f);
            float g = 50 + 140 * c[1] + 25 * std::sin(float(y) * 0.037f + float(x) * 0.011f);
            float b = 40 + 120 * c[2];
            const float dx = float(x) - 0.4f * n, dy = float(y) - 0.55f * n;
            // A disc of radius 0.18 of the side (0.18 squared is 0.0324), tinted towards red with
            // a hard edge.
            if (dx * dx + dy * dy < 0.0324f * n * n) {
                r = 0.6f * r + 90;
                g *= 0.5f;
                b = 0.4f * b + 20;
            }
            // A wedge at the upper right, starting at 0.7 of the width; its lower edge slopes from
            // 0.44 of the height there to 0.5 at the right border.
            if (float(x) > 0.7f * n && float(y) < 0.3f * n + 0.2f * float(x)) {
                r *= 0.35f;
                g = 0.35f * g + 60;
                b = 0.5f * b + 110;
            }
            const float texture = 12 * std::sin(float(x) * 0.9f) * std::sin(float(y) * 1.3f);
            // From -5 up to 5, and added equally to the three colours, so the grain is grey.
            const float grain = (random() - 0.5f) * 10;
            r += texture + grain;
            g += texture * 0.8f + grain;
            b += texture * 0.6f + grain;
            // Clamps before rounding, so each channel reaches ArgbPack as 0 to 255.
            auto level = [](float f) { return int(std::lround(std::fmin(255.f, std::fmax(0.f, f)))); };
            out->SetPixel(x, y, ArgbPack(level(r), level(g), level(b), 255));
        }
    return out;
}

// Builds the four pictures on the first call and keeps them. Their order is part of the contract:
// the benchmarks choose one by index, DenseRange(0, 3) covers exactly these four, and decoding,
// Targa reading and reduction use number 0.
std::vector<TPicture>& Pictures() {
    static std::vector<TPicture> pictures = [] {
        std::vector<TPicture> v;
        // The demo texture, tiled to the common size.
        TTarga* t = XalNew<TTarga>();
        // The root is joined to the path without a separator, so it has to end in a slash.
        t->LoadFromFile(std::string(XAL_DEMO_DATA_ROOT) + "Data/Textures/Degrade.tga");
        TDXSurface* demo = NewSurface(kSide, kSide);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) demo->SetPixel(x, y, t->GetArgb(x % t->Width(), y % t->Height()));
        XalFree(t);
        v.push_back({"demo", demo});
        TDXSurface* gradient = NewSurface(kSide, kSide);
        // At 512 pixels x / 2 and y / 2 run from 0 to 255, and (x + y) / 4 ends at 1022 / 4 = 255,
        // so each channel spans its full range without overflow.
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) gradient->SetPixel(x, y, ArgbPack(x / 2, y / 2, (x + y) / 4, 255));
        v.push_back({"gradient", gradient});
        TDXSurface* noise = NewSurface(kSide, kSide);
        uint32_t s = 1234567;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                s = s * 1664525u + 1013904223u;
                // The low 24 bits become the colour; alpha is forced to opaque so that no noise
                // pixel counts as transparent.
                noise->SetPixel(x, y, s | 0xFF000000u);
            }
        v.push_back({"noise", noise});
        v.push_back({"photo", PhotoLike(1024)});
        return v;
    }();
    return pictures;
}

// Size of the uncompressed 32-bit pixels in units of 10^6 bytes: 512 x 512 gives 1.05.
double PixelMB(int32_t w, int32_t h) { return double(w) * h * 4 / 1e6; }

// ---- the coders on a whole picture ----
void EncodeOurs(TSuperDXSurface& surface, TDXTCTextureMipMapLevel& level) {
    // The coder functions share one signature, so RunEncode and the table in PairedRounds can take
    // any of them.
    level.CompressFrom(surface, TDXTMethod::LeastSquares);
}
void EncodeOursFarthest(TSuperDXSurface& surface, TDXTCTextureMipMapLevel& level) {
    level.CompressFrom(surface, TDXTMethod::FarthestColours);
}

// Runs stb_dxt over the picture block by block and writes into the same kind of level as our
// coder, so Rmse can judge both alike. Sizes must be multiples of 4, since pixels beyond the last
// whole block are not visited.
void EncodeStbMode(TSuperDXSurface& surface, TDXTCTextureMipMapLevel& level, int mode) {
    const bool dxt3 = level.GetPixelFormat() == kFourCC_DXT3;
    uint32_t pixels[16];
    uint8_t rgba[64];
    for (int32_t by = 0; by < surface.GetHeight() / 4; ++by)
        for (int32_t bx = 0; bx < surface.GetWidth() / 4; ++bx) {
            surface.ReadBlock(bx, by, pixels);
            for (int i = 0; i < 16; ++i) {
                // ReadBlock gives ARGB words while stb_dxt wants the bytes in the order R, G, B,
                // A, so each pixel is taken apart.
                rgba[i * 4] = uint8_t(pixels[i] >> 16);
                rgba[i * 4 + 1] = uint8_t(pixels[i] >> 8);
                rgba[i * 4 + 2] = uint8_t(pixels[i]);
                rgba[i * 4 + 3] = uint8_t(pixels[i] >> 24);
            }
            uint8_t* block = level.Block(bx, by);
            // A DXT3 block is 16 bytes, 8 of alpha and then 8 of colour, hence the offset; a DXT1
            // block is the 8 colour bytes alone. The 0 asks stb_dxt for colour without an alpha
            // block.
            stb_compress_dxt_block(block + (dxt3 ? 8 : 0), rgba, 0, mode);
            // The alpha half comes from our own coder, so for DXT3 the two sides differ in the
            // colour half only.
            if (dxt3) TMacroBlockCompressorExplicitAlpha::CompressBlock(pixels, block);
        }
}
void EncodeStb(TSuperDXSurface& surface, TDXTCTextureMipMapLevel& level) { EncodeStbMode(surface, level, STB_DXT_NORMAL); }
void EncodeStbHigh(TSuperDXSurface& surface, TDXTCTextureMipMapLevel& level) {
    EncodeStbMode(surface, level, STB_DXT_HIGHQUAL);
}

// Colour RMSE of a level decoded as graphics cards decode it, against its picture; for DXT1
// over the pixels it keeps visible.
double Rmse(TSuperDXSurface& picture, TDXTCTextureMipMapLevel& level) {
    const bool dxt1 = level.GetPixelFormat() == kFourCC_DXT1;
    double sum = 0;
    int64_t n = 0;
    uint32_t pixels[16], decoded[16];
    for (int32_t by = 0; by < picture.GetHeight() / 4; ++by)
        for (int32_t bx = 0; bx < picture.GetWidth() / 4; ++bx) {
            picture.ReadBlock(bx, by, pixels);
            // Skips the 8 alpha bytes of a DXT3 block, so the same colour decoder serves both
            // formats.
            TMacroBlockCompressorDXT1::DecodeBlockStandard(level.Block(bx, by) + (dxt1 ? 0 : 8), decoded);
            for (int i = 0; i < 16; ++i) {
                if (dxt1 && ArgbA(pixels[i]) < 64) continue;
                sum += double(RgbDistance2(pixels[i], decoded[i]));
                ++n;
            }
        }
    // The 3.0 averages over the colour channels: an error of 2 in each channel gives 12 a pixel,
    // 12 / 3 = 4, and an RMSE of 2. A picture with no counted pixel gives 0 instead of a division
    // by zero.
    return n ? std::sqrt(sum / (3.0 * double(n))) : 0;
}

// Times one coder on the picture whose index is the benchmark's argument. The level is allocated
// once and overwritten in each iteration, so allocation is not measured.
template <class F> void RunEncode(benchmark::State& state, uint32_t fourCC, F encode) {
    TPicture& p = Pictures()[size_t(state.range(0))];
    const int32_t w = p.Surface->GetWidth(), h = p.Surface->GetHeight();
    TDXTCTextureMipMapLevel* level = XalNew<TDXTCTextureMipMapLevel>(w, h, 0, fourCC);
    for (auto _ : state) {
        encode(*p.Surface, *level);
        benchmark::DoNotOptimize(level->GetBuffer());
    }
    state.SetLabel(p.Name);
    // Counts source pixels at 4 bytes each, not compressed output, so DXT1 and DXT3 rates can be
    // compared although their blocks differ in size.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w) * h * 4);
    XalFree(level);
}

void BM_EncodeDXT1_Ours(benchmark::State& s) { RunEncode(s, kFourCC_DXT1, EncodeOurs); }
void BM_EncodeDXT1_OursFarthest(benchmark::State& s) { RunEncode(s, kFourCC_DXT1, EncodeOursFarthest); }
void BM_EncodeDXT1_Stb(benchmark::State& s) { RunEncode(s, kFourCC_DXT1, EncodeStb); }
void BM_EncodeDXT1_StbHigh(benchmark::State& s) { RunEncode(s, kFourCC_DXT1, EncodeStbHigh); }
void BM_EncodeDXT3_Ours(benchmark::State& s) { RunEncode(s, kFourCC_DXT3, EncodeOurs); }
void BM_EncodeDXT3_Stb(benchmark::State& s) { RunEncode(s, kFourCC_DXT3, EncodeStb); }
BENCHMARK(BM_EncodeDXT1_Ours)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeDXT1_OursFarthest)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeDXT1_Stb)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeDXT1_StbHigh)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeDXT3_Ours)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeDXT3_Stb)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state) {
    const uint32_t fourCC = state.range(0) ? kFourCC_DXT3 : kFourCC_DXT1;
    TPicture& p = Pictures()[0];
    TDXTCTextureMipMapLevel* level = XalNew<TDXTCTextureMipMapLevel>(kSide, kSide, 0, fourCC);
    // Encoded once before the loop; only the way back to pixels is timed.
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
    // Set before saving, so the argument decides which form the stream in memory takes.
    src->TargaType = state.range(0) ? ttRLETrueColorImage : ttTrueColorImage;
    TMemoryStream m;
    src->SaveToStream(m);
    for (auto _ : state) {
        // Loading moves the stream's position on, so each iteration has to go back to the start.
        m.SetPosition(0);
        t->LoadFromStream(m);
        benchmark::DoNotOptimize(t->Bitmap().Scanline(0));
    }
    state.SetLabel(state.range(0) ? "run-length 24 bits" : "plain 32 bits");
    // Counts the bytes of the stored file, so the run-length rate refers to packed bytes and not
    // to pixels.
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
    // Counts pixels produced, not read: 256 x 256 = 65536 for each reduction, from four times as
    // many source pixels.
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(state.iterations()) * (kSide / 2) * (kSide / 2) / 1e6, benchmark::Counter::kIsRate);
    XalFree(half);
}
BENCHMARK(BM_Reduce2x2)->Unit(benchmark::kMillisecond);

// ---- paired rounds ----
// CPU time of this thread: the machine may be shared.
double ThreadSeconds() {
    // This clock advances only while the calling thread runs, so waiting for the processor is left
    // out, and so would be any work done on other threads.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Mean time of one call over a short batch, which spreads the cost of reading the clock.
template <class F> double SecondsOf(F f, int times) {
    const double start = ThreadSeconds();
    for (int i = 0; i < times; ++i) f();
    return (ThreadSeconds() - start) / times;
}

// Takes a copy because it sorts, leaving the caller's round order intact for the paired ratios. An
// even count averages the middle two; the vector must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// For each format and picture, lets all four coders encode in each round, so a slow spell of the
// machine hits them together. Speed ratios are formed within a round and only then reduced to a
// median and a range.
void PairedRounds() {
    constexpr int kRounds = 11, kTimes = 3;
    using TEncode = void (*)(TSuperDXSurface&, TDXTCTextureMipMapLevel&);
    struct TCoder {
        const char* Name;
        TEncode Encode;
    };
    // The order is used by index below: 0 and 1 are our methods, 2 and 3 are stb_dxt's normal and
    // high quality.
    const TCoder coders[] = {{"least squares", EncodeOurs},
                             {"farthest", EncodeOursFarthest},
                             {"stb normal", EncodeStb},
                             {"stb high", EncodeStbHigh}};
    constexpr size_t kCoders = sizeof coders / sizeof coders[0];
    std::printf("\nPaired rounds (%d rounds of %d encodes each, thread CPU time): MB/s of pixels, RMSE as GPUs decode\n",
                kRounds, kTimes);
    std::printf("%-6s %-9s %-14s %9s %9s %15s %9s %15s %9s %9s %9s\n", "format", "picture", "ours", "MB/s", "/normal",
                "min-max", "/high", "min-max", "RMSE", "stb norm", "stb high");
    for (uint32_t fourCC : {kFourCC_DXT1, kFourCC_DXT3}) {
        for (TPicture& p : Pictures()) {
            const int32_t w = p.Surface->GetWidth(), h = p.Surface->GetHeight();
            std::vector<TDXTCTextureMipMapLevel*> levels;
            // Each coder has a level of its own, so its last output is still there for Rmse once
            // the rounds are over.
            for (size_t c = 0; c < kCoders; ++c) levels.push_back(XalNew<TDXTCTextureMipMapLevel>(w, h, 0, fourCC));
            std::vector<std::vector<double>> seconds(kCoders);
            for (int r = 0; r < kRounds; ++r)
                for (size_t k = 0; k < kCoders; ++k) {
                    // Even rounds run the coders 0 to 3 and odd rounds 3 to 0, so no coder always
                    // profits from a cache warmed by the one before it.
                    const size_t c = r % 2 ? kCoders - 1 - k : k;  // each side first as often as last
                    seconds[c].push_back(SecondsOf([&] { coders[c].Encode(*p.Surface, *levels[c]); }, kTimes));
                }
            const double mb = PixelMB(w, h);
            const double rmseNormal = Rmse(*p.Surface, *levels[2]), rmseHigh = Rmse(*p.Surface, *levels[3]);
            for (size_t c = 0; c < 2; ++c) {
                // Above 1: ours is faster.
                std::vector<double> overNormal, overHigh;
                for (int r = 0; r < kRounds; ++r) {
                    // Both times come from the same round: 6 ms for stb_dxt against 4 ms for ours
                    // gives 1.5.
                    overNormal.push_back(seconds[2][size_t(r)] / seconds[c][size_t(r)]);
                    overHigh.push_back(seconds[3][size_t(r)] / seconds[c][size_t(r)]);
                }
                const auto [lo, hi] = std::minmax_element(overNormal.begin(), overNormal.end());
                const auto [lo2, hi2] = std::minmax_element(overHigh.begin(), overHigh.end());
                // The rate divides the picture's megabytes by the median seconds: 1.05 MB in 4 ms
                // is about 262 MB/s. The ranges are the lowest and highest ratio of the 11 rounds.
                std::printf("%-6s %-9s %-14s %9.1f %9.2f %7.2f-%-7.2f %9.2f %7.2f-%-7.2f %9.3f %9.3f %9.3f\n",
                            fourCC == kFourCC_DXT1 ? "DXT1" : "DXT3", p.Name, coders[c].Name,
                            mb / Median(seconds[c]), Median(overNormal), *lo, *hi, Median(overHigh), *lo2, *hi2,
                            Rmse(*p.Surface, *levels[c]), rmseNormal, rmseHigh);
            }
            for (TDXTCTextureMipMapLevel* l : levels) XalFree(l);
        }
    }
    std::printf("/normal, /high: stb_dxt's encoding time over ours (median of the paired rounds; above 1, ours is faster)\n");
    std::printf("RMSE: ours, stb_dxt normal, stb_dxt high quality (lower is better)\n");
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    benchmark::Initialize(&argc, argv);
    // A mistyped option ends the program here, before any benchmark or paired round runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    PairedRounds();
    // The list holds plain pointers and frees nothing itself, so the surfaces are freed here,
    // after their last use in PairedRounds and before ReleasePixelFormatDico.
    for (TPicture& p : Pictures()) XalFree(p.Surface);
    ReleasePixelFormatDico();
    benchmark::Shutdown();
    return 0;
}
