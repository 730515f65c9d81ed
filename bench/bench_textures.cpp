// Textures of 512 x 512: generating the cache file against loading it (paired rounds, the
// ratio's median and spread), uploads through the texture manager (MB/s) and the cost of
// setting a resident texture, on the null device.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>

#include "platform/Clock.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/device/NullDevice.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/DirectDrawSurfaceFactory.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/images/Targa.h"
#include "render/core/textures/MipMapSystemTexture.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"
#include "bench/BenchMain.h"

namespace {

using namespace platform;
using TClock = std::chrono::steady_clock;

// The fixed seed gives the same picture on each call, and the caller frees it. Channels wrap at
// 256: x = 100, y = 20 with noise 5 gives red 305 & 255 = 49, green 100 and blue 100 ^ 20 = 112.
TTarga* Picture() {
    TTarga* t = TTarga::CreateSize(512, 512);
    std::mt19937 rng(7);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            t->SetArgb(x, y, 0xFF000000u | uint32_t((x * 3 + (rng() & 15)) & 255) << 16 | uint32_t((y * 5) & 255) << 8 |
                                 uint32_t((x ^ y) & 255));
    return t;
}

struct TDataRoot {
    std::string Root;
    TDirectoryManager* Dm = nullptr;
    TQDLDatabase* Db = nullptr;
    TDataRoot() {
        // The classes are registered once per process, though a data root is made again each time
        // the case is called, as with repetitions.
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterRenderCoreClasses();
            registered = true;
        }
        Root = (std::filesystem::temp_directory_path() / ("xal-bench-tex-" + std::to_string(::getpid()))).string() + "/";
        platform::CreateFolders(Root + "Data/Tex");
        Dm = TDirectoryManager::CreateOnRoot(Root);
        Db = XalNew<TQDLDatabase>();
        TTarga* t = Picture();
        t->SaveToFile(Root + "Data/Tex/banc.tga");
        XalFree(t);
        // A source dated within its cache's two-second file-time tick counts as possibly newer
        // and is generated again: date it a minute back, as an edited picture would be.
        std::error_code ec;
        std::filesystem::last_write_time(Root + "Data/Tex/banc.tga",
                                         std::filesystem::file_time_type::clock::now() - std::chrono::seconds(60), ec);
        // The files were partly written and dated through the standard library, so what the
        // platform layer remembers of the folders is dropped before the first load.
        platform::ClearFolderCache();
    }
    ~TDataRoot() {
        // The loaders are global and outlive this object unless freed here. Taking each slot by
        // reference clears the list's own pointer, not a copy of it.
        for (auto*& k : RenderCore().TextureLoaders) XalFreeAndNil(k);
        XalFree(Db);
        XalFree(Dm);
        std::filesystem::remove_all(Root);
    }
};

double Millis(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Each round generates (the source read, the chain computed and compressed, the cache written)
// and then loads the cache just written; the counters give the median and spread of
// generation time / cache-load time over the rounds.
void BM_GenerationAgainstCacheLoad(benchmark::State& state) {
    TDataRoot data;
    // Asked for after the data root is built, since its constructor registers the classes.
    TXalFileLoaderB16* kind = TXalFileLoaderB16::Global();
    std::vector<double> ratios, gen, load;
    for (auto _ : state) {
        // Without this removal, rounds after the first would find the cache and time two cache
        // loads, a ratio near 1.
        std::filesystem::remove_all(data.Root + "Data/Tex/zzGen");
        platform::ClearFolderCache();
        const auto t0 = TClock::now();
        // The texture is freed at once, so the second load starts without it; both timings include
        // the freeing.
        XalFree(kind->LoadTexture("Data\\Tex\\banc.tga", false));
        const auto t1 = TClock::now();
        XalFree(kind->LoadTexture("Data\\Tex\\banc.tga", false));
        const auto t2 = TClock::now();
        gen.push_back(Millis(t1 - t0));
        load.push_back(Millis(t2 - t1));
        // Each ratio pairs two loads of the same round, so a slow spell of the machine tends to
        // touch both. The floor, in ms, avoids a division by zero.
        ratios.push_back(gen.back() / std::max(1e-6, load.back()));
    }
    // Takes its vector by value, so sorting leaves the rounds in order. Nine values give index 4,
    // the fifth smallest.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    state.counters["generation_ms"] = median(gen);
    state.counters["cache_load_ms"] = median(load);
    // The median of the ratios, not the ratio of the medians: generations 10, 20, 30 over loads 1,
    // 4, 3 give ratios 10, 5, 10 and so 10, where the medians would give 20 / 3.
    state.counters["ratio_median"] = median(ratios);
    state.counters["ratio_spread"] = sorted.empty() ? 0.0 : sorted.back() - sorted.front();
}
// The count is fixed and odd, so the median is a true middle round.
BENCHMARK(BM_GenerationAgainstCacheLoad)->Unit(benchmark::kMillisecond)->Iterations(9);

// A null device with one texture ready to set. The clock, form and graphics system are members, so
// they outlive everything the destructor's body frees.
struct TDeviceRig {
    TManualClock Clock;
    TfmNewDirectXForm Form;
    std::shared_ptr<TNullGraphicsSystem> System = std::make_shared<TNullGraphicsSystem>();
    TXalDirectX8Init* Init = nullptr;
    TD3DEngine_Option* Options = nullptr;
    TXalD3DDeviceEncapsulor* W = nullptr;
    TTextureManagor* M = nullptr;
    TDXSurfaceForTextureIm* Texture = nullptr;
    TDeviceRig() {
        SetClock(&Clock);
        Init = XalNew<TXalDirectX8Init>();
        Init->CreateWithForm(&Form, System);
        Options = XalNew<TD3DEngine_Option>();
        W = XalNew<TXalD3DDeviceEncapsulor>();
        Init->ChangeMode(640, 480, 32, true, true);
        CreateSurfaceFactories();
        // 64 << 20 is 67,108,864 bytes, set before the texture manager is made.
        Init->XalDirectX8ApplicationInstance()->TextureMemoryToUse = 64 << 20;
        M = XalNew<TTextureManagor>();
        TTarga* t = Picture();
        Texture = XalNew<TDXSurfaceForTextureIm>();
        Texture->CreateFromTarga("banc", 0, *t);
        // The rig's own reference, given back first in the destructor; it keeps the texture alive
        // whatever the manager does with its own.
        Texture->AddRef();
        XalFree(t);
    }
    ~TDeviceRig() {
        Texture->ReleaseRef();
        XalFree(M);
        for (auto*& k : RenderCore().TextureLoaders) XalFreeAndNil(k);
        ReleaseSurfaceFactories();
        XalFree(W);
        XalFree(Options);
        XalFree(Init);
        // The global clock points at a member of this rig, so it must be taken away before that
        // member is destroyed.
        SetClock(nullptr);
    }
};

// A first upload each time (reduced: levels 256 .. 32 of the DXT1 chain).
void BM_UploadThroughManager(benchmark::State& state) {
    TDeviceRig rig;
    int64_t bytes = 0;
    for (auto _ : state) {
        // Dropping the video copy forces the next call to upload; without it this would time the
        // resident case below. The release itself is timed too.
        rig.Texture->ReleaseVideoTexture();
        rig.M->SetTexture(0, rig.Texture);
        // Read after the set, which makes the video texture. At DXT1's half byte per pixel the
        // four levels hold 32,768 + 8,192 + 2,048 + 512 = 43,520 bytes.
        bytes += rig.Texture->VideoTexture()->GetTotalSize();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_UploadThroughManager);

void BM_SetTextureResident(benchmark::State& state) {
    TDeviceRig rig;
    // The upload happens here, before the timed loop, which then sets a texture already in place
    // on the same stage.
    rig.M->SetTexture(0, rig.Texture);
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.M->SetTexture(0, rig.Texture));
    }
}
BENCHMARK(BM_SetTextureResident);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
