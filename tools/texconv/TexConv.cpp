// Compresses a Targa picture to DXT1 or DXT3 with the engine's coder, decodes it back and
// writes the result as a Targa, so that a person can look at what the coder made:
//     texconv IN.tga OUT.tga --dxt1|--dxt3 [--mips]
// With --mips every level of the chain is reduced, coded and decoded, and OUT holds them all:
// the first level on the left, the smaller ones stacked on its right.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "app/graphics/D3DPixelFormatDico.h"
#include "render/core/images/DXTCompression.h"
#include "render/core/images/SuperDXSurface.h"
#include "render/core/images/Targa.h"
#include "tools/common/ToolOptions.h"
#include "tools/common/ToolOutput.h"
#include "game/startup/DataLanguageImports.h"

namespace {

struct TLevelResult {
    TDXSurface* Decoded = nullptr;
    double RmseRgb = 0;
    double RmseAlpha = 0;
    double Milliseconds = 0;
};

// Colour error over the pixels the format keeps visible, alpha error over all.
void Measure(TSuperDXSurface& original, TSuperDXSurface& decoded, bool dxt1, TLevelResult& out) {
    double rgb = 0, alpha = 0;
    int64_t counted = 0;
    const int32_t w = original.GetWidth(), h = original.GetHeight();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t a = original.GetPixel(x, y), b = decoded.GetPixel(x, y);
            const int aa = int(a >> 24), ba = int(b >> 24);
            // DXT1 keeps one bit of alpha: the coder's threshold decides.
            const int expectedAlpha = dxt1 ? (aa < 64 ? 0 : 255) : aa;
            alpha += double(expectedAlpha - ba) * (expectedAlpha - ba);
            if (dxt1 && aa < 64) continue;
            for (int s = 0; s < 24; s += 8) {
                const double d = double(int(a >> s & 255) - int(b >> s & 255));
                rgb += d * d;
            }
            ++counted;
        }
    out.RmseRgb = counted ? std::sqrt(rgb / (3.0 * double(counted))) : 0;
    out.RmseAlpha = w && h ? std::sqrt(alpha / (double(w) * h)) : 0;
}

TLevelResult CodeLevel(TSuperDXSurface& level, uint32_t fourCC, int32_t mip) {
    TLevelResult r;
    const int32_t w = level.GetWidth(), h = level.GetHeight();
    TDXTCTextureMipMapLevel* dxt = XalNew<TDXTCTextureMipMapLevel>(w, h, mip, fourCC);
    const auto start = std::chrono::steady_clock::now();
    dxt->CompressFrom(level);
    r.Milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    r.Decoded = XalNew<TDXSurface>(w, h, uint32_t(kD3DFmtA8R8G8B8));
    dxt->DecompressTo(*r.Decoded);
    Measure(level, *r.Decoded, fourCC == kFourCC_DXT1, r);
    const char* format = fourCC == kFourCC_DXT1 ? "DXT1" : "DXT3";
    if (w < 4 || h < 4)
        std::printf("level %d: %d x %d, %s, %lld bytes, no whole block: left blank\n", int(mip), int(w), int(h), format,
                    static_cast<long long>(dxt->GetSizeInBytes()));
    else
        std::printf("level %d: %d x %d, %s, %lld bytes, RMSE colour %.3f alpha %.3f, %.3f ms\n", int(mip), int(w),
                    int(h), format, static_cast<long long>(dxt->GetSizeInBytes()), r.RmseRgb, r.RmseAlpha,
                    r.Milliseconds);
    XalFree(dxt);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    std::vector<std::string> files(2);
    bool dxt1 = false, dxt3 = false, mips = false;
    TToolOptions args("texconv", "IN.tga OUT.tga --dxt1|--dxt3 [--mips]",
                      "Codes a Targa to DXT with the engine's coder and writes the decoded picture back.");
    args.Flag("--dxt1", dxt1, "code to DXT1");
    args.Flag("--dxt3", dxt3, "code to DXT3");
    args.Flag("--mips", mips, "code every level of the chain; OUT holds them side by side");
    args.Positional("IN.tga", files[0], true);
    args.Positional("OUT.tga", files[1], true);
    if (const int status = args.Parse(argc, argv); status >= 0) return status;
    files[1] = ToolOutputPath(files[1]);
    if (dxt1 == dxt3) return args.Error("give one of --dxt1 and --dxt3");
    const uint32_t fourCC = dxt1 ? kFourCC_DXT1 : kFourCC_DXT3;

    int status = 0;
    TTarga* in = XalNew<TTarga>();
    std::vector<TDXSurface*> levels;
    std::vector<TLevelResult> results;
    try {
        in->LoadFromFile(files[0]);
        std::printf("%s: %d x %d, %s\n", files[0].c_str(), int(in->Width()), int(in->Height()),
                    in->HasAlpha ? "with alpha" : "opaque");
        levels.push_back(XalNew<TDXSurface>(in->Width(), in->Height(), uint32_t(kD3DFmtA8R8G8B8)));
        levels.back()->FromTarga(*in);
        while (mips && (levels.back()->GetWidth() > 1 || levels.back()->GetHeight() > 1)) {
            TDXSurface* above = levels.back();
            levels.push_back(XalNew<TDXSurface>(std::max(above->GetWidth() / 2, 1), std::max(above->GetHeight() / 2, 1),
                                                uint32_t(kD3DFmtA8R8G8B8)));
            levels.back()->DownsampleFrom(*above);
        }
        double total = 0;
        for (size_t i = 0; i < levels.size(); ++i) {
            results.push_back(CodeLevel(*levels[i], fourCC, int32_t(i)));
            total += results.back().Milliseconds;
        }
        // The decoded levels side by side: the first on the left, the others stacked on its right.
        const int32_t w0 = in->Width(), h0 = in->Height();
        const int32_t extra = levels.size() > 1 ? levels[1]->GetWidth() : 0;
        TTarga* out = TTarga::CreateSize(w0 + extra, h0);
        // What no level covers stays transparent.
        for (int32_t row = 0; row < out->Height(); ++row)
            std::memset(out->AlphaBitmap().Scanline(row), 0, size_t(out->AlphaBitmap().Stride()));
        int32_t y = 0;
        for (size_t i = 0; i < results.size(); ++i) {
            TTarga* level = results[i].Decoded->ToTarga();
            const int32_t x = i == 0 ? 0 : w0;
            out->CopyRect({x, y, x + level->Width(), y + level->Height()}, *level, 0, 0);
            if (i > 0) y += level->Height();
            XalFree(level);
        }
        out->TargaType = ttTrueColorImage;
        out->ColorDepth = cd32bit;
        try {
            out->SaveToFile(files[1]);
        } catch (...) {
            XalFree(out);
            throw;
        }
        XalFree(out);
        std::printf("%s written: %zu level(s), %.3f ms of coding in all\n", files[1].c_str(), levels.size(), total);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "texconv: %s\n", e.what());
        status = 1;
    }
    for (TLevelResult& r : results) XalFree(r.Decoded);
    for (TDXSurface* l : levels) XalFree(l);
    XalFree(in);
    ReleasePixelFormatDico();
    return status;
}
