// Opens the graphics device the way the game does and reports what happened:
//   devicecheck --list                         adapters and display modes
//   devicecheck [--backend=null] [--mode=800x600x32] [--fullscreen] [--fail=CreateDevice[:N]]
//               [--scene=geometry|quads|layers|textures|decals|particles|trails|crowd] [--data=root] [--stats] [--shot=out.tga]
//               [--no-wait]
// The device start-up's developer messages (retries, fallback) go to stderr. --fail makes the
// next N calls of that name fail on the null backend (5 by default: one whole request).
// --scene=layers draws about a thousand quads through caches and a layer array (LayersScene.h);
// --stats prints its counters. --scene=textures draws the demo textures through the texture
// dictionary and manager (TexturesScene.h), on the tools' copy of the data tree in the user's cache
// folder, or in the data root --data names. --scene=geometry draws the geometry scene (GeometryScene.h): a grid from a static buffer made
// resident through the buffer managers and a square cut by the quicker clipper, with the
// managers' figures; --scene=quads draws a textured, lit, fogged quad beside blended particles
// and bump-mapped water. Either takes the place of the plain cleared frame.
// --scene=decals draws animated screen decals and thick lines through the decal quad writer
// (DecalsScene.h). --scene=particles runs the demo particle effects for a few simulated seconds
// and draws them through the particle sons (ParticlesScene.h). --scene=trails draws a trail's
// ribbon over a ground its light carac lights (TrailsScene.h). --scene=crowd seats the demo
// crowd around the arena's rim and draws its stands (CrowdScene.h).
// --shot saves the frame, before it is presented, as an uncompressed 32-bit Targa.
// --no-wait skips the pauses between failed attempts (a clock that moves only when told).

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/graphics/XalDirectXResolution.h"
#include "foundation/object/XalException.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/DisplayModes.h"
#include "platform/device/NullDevice.h"
#include "render/core/RenderCoreSteps.h"
#include "render/core/XalDirectX8Init.h"
#include "tools/devicecheck/DecalsScene.h"
#include "tools/devicecheck/ParticlesScene.h"
#include "tools/devicecheck/CrowdScene.h"
#include "tools/devicecheck/GeometryScene.h"
#include "tools/devicecheck/LayersScene.h"
#include "tools/devicecheck/QuadsScene.h"
#include "tools/devicecheck/TexturesScene.h"
#include "tools/devicecheck/TrailsScene.h"
#include "tools/common/ToolOptions.h"
#include "tools/common/ToolOutput.h"
#include "game/startup/DataLanguageImports.h"

namespace {

struct TOptions {
    bool List = false;
    bool FullScreen = false;
    bool Stats = false;
    std::string Backend;
    std::string Mode = "800x600x32";
    std::vector<std::pair<std::string, int>> Failures;
    std::string Shot;
    std::string Scene;
    std::string Data;
    bool NoWait = false;
};

// -1 when the run goes on, else the exit status.
int ParseArgs(int argc, char** argv, TOptions& o) {
    TToolOptions args("devicecheck", "[options]",
                      "Opens the graphics device as the game does and draws a cleared frame or a scene.");
    args.Flag("--list", o.List, "list the adapters and display modes");
    args.Choice("--backend", o.Backend, {"gl", "null"}, "the device backend (default: the game's choice)");
    args.Text("--mode", o.Mode, "WxHxB", "the display mode (default 800x600x32)");
    args.Flag("--fullscreen", o.FullScreen, "full screen instead of a window");
    args.Custom("--fail", "CALL[:N]", "make the null device's CALL fail N times (default: every attempt)",
                [&o](const std::string& v, std::string& error) {
                    std::string failure = v;
                    int times = TXalDirectX8Init::kMaxAttempts;
                    if (size_t colon = failure.find(':'); colon != std::string::npos) {
                        char* end = nullptr;
                        const long n = std::strtol(failure.c_str() + colon + 1, &end, 10);
                        if (end == failure.c_str() + colon + 1 || *end != '\0' || n < 0 || n > 1000000) {
                            error = "takes CALL or CALL:N with N from 0 to 1000000";
                            return false;
                        }
                        times = int(n);
                        failure.resize(colon);
                    }
                    if (failure.empty()) {
                        error = "names no call";
                        return false;
                    }
                    o.Failures.push_back({failure, times});
                    return true;
                });
    args.Choice("--scene", o.Scene, {"geometry", "quads", "layers", "textures", "decals", "particles", "trails", "crowd"},
                "the scene to draw (default: a cleared frame)");
    args.Data(o.Data, "the build's data tree, for --scene=textures");
    args.Flag("--stats", o.Stats, "print the scene's counters");
    args.Text("--shot", o.Shot, "FILE.tga", "save the frame as a Targa (a relative name below the per-user data folder)");
    args.Flag("--no-wait", o.NoWait, "no pauses between failed attempts");
    const int status = args.Parse(argc, argv);
    o.Shot = ToolOutputPath(o.Shot);
    return status;
}

// Bottom-up rows of BGRA, as the Targa format stores them by default.
bool WriteTarga(const std::string& path, uint32_t width, uint32_t height, const platform::TLockedRect& bits,
                uint32_t format) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    uint8_t header[18] = {};
    header[2] = 2;  // uncompressed true colour
    header[12] = uint8_t(width);
    header[13] = uint8_t(width >> 8);
    header[14] = uint8_t(height);
    header[15] = uint8_t(height >> 8);
    header[16] = 32;
    header[17] = 8;  // alpha bits
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    const auto* base = static_cast<const uint8_t*>(bits.Bits);
    std::vector<uint8_t> row(size_t(width) * 4);
    for (uint32_t y = height; y-- > 0;) {
        const uint8_t* src = base + size_t(y) * bits.Pitch;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t c;
            if (format == platform::kFmtR5G6B5) {
                uint16_t p;
                std::memcpy(&p, src + x * 2, 2);
                c = 0xFF000000u | uint32_t((p >> 11) & 0x1F) << 19 | uint32_t((p >> 5) & 0x3F) << 10 |
                    uint32_t(p & 0x1F) << 3;
            } else {
                std::memcpy(&c, src + x * 4, 4);
                if (format == platform::kFmtX8R8G8B8) c |= 0xFF000000u;
            }
            std::memcpy(&row[x * 4], &c, 4);  // little-endian ARGB is BGRA in memory
        }
        out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
    }
    return bool(out);
}

int SaveShot(TXalDirectX8Init* init, const std::string& path) {
    platform::IDevice* d = init->XalDirectX8ApplicationInstance()->Device();
    platform::TDeviceSurface* back = nullptr;
    if (d->GetBackBuffer(0, back) != platform::kDeviceOk) return 1;
    platform::TSurfaceDesc desc = back->GetDesc();
    platform::TDeviceSurface* image = nullptr;
    int rc = 1;
    if (d->CreateImageSurface(desc.Width, desc.Height, desc.Format, image) == platform::kDeviceOk &&
        d->CopyRects(back, nullptr, 0, image, nullptr) == platform::kDeviceOk) {
        platform::TLockedRect lr;
        if (image->LockRect(lr, nullptr, platform::kLockReadOnly) == platform::kDeviceOk) {
            rc = WriteTarga(path, desc.Width, desc.Height, lr, desc.Format) ? 0 : 1;
            image->UnlockRect();
        }
    }
    if (image) image->Release();
    back->Release();
    if (rc == 0) std::cout << "saved " << path << " (" << desc.Width << "x" << desc.Height << ")\n";
    else std::cerr << "devicecheck: could not save " << path << "\n";
    return rc;
}

int Run(const TOptions& o) {
    StartDirectX8Init(o.Backend);
    TXalDirectX8Init* init = XalDirectX8Init();
    if (o.List) {
        for (size_t i = 0; i < init->AdapterCount(); ++i) {
            TDirectX8AdapterInfo* a = init->GetAdapterInfo(i);
            std::cout << "adapter " << i << ": " << a->Description << " [" << a->DriverName << "] on "
                      << init->GraphicsSystem()->BackendName() << " backend, "
                      << a->HardwareDeviceInfo->GetInfoDeviceType() << "\n";
        }
        std::vector<std::string> modes;
        init->ListDisplayModes(modes, true);
        for (const std::string& m : modes) std::cout << "  " << m << "\n";
        return 0;
    }
    if (!o.Failures.empty()) {
        auto* null = dynamic_cast<platform::TNullGraphicsSystem*>(init->GraphicsSystem());
        if (!null) {
            std::cerr << "devicecheck: --fail needs the null backend\n";
            return 2;
        }
        for (const auto& [name, times] : o.Failures) null->FailCall(name, platform::kErrInvalidCall, times);
    }
    platform::TDisplayMode mode;
    if (!platform::ParseModeText(o.Mode, mode)) {
        std::cerr << "devicecheck: bad mode " << o.Mode << "\n";
        return 2;
    }
    int rc = 0;
    try {
        init->ChangeMode(mode.Width, mode.Height, mode.BitDepth, !o.FullScreen, true);
    } catch (const EDirectX8InitFailed& e) {
        std::cout << "mode change failed: " << e.what() << "\n";
        rc = 1;
    }
    TXalDirectXResolutionReadOnly* r = init->GetResolution();
    if (!r) {
        std::cout << "no device\n";
        return 1;
    }
    std::cout << "running " << r->Width() << "x" << r->Height() << "x" << r->BitDepth()
              << (r->Windowed() ? " window" : " full screen") << "\n";
    platform::IDevice* d = init->XalDirectX8ApplicationInstance()->Device();
    if (o.Scene == "geometry") {
        if (DrawGeometryScene(init) != 0) rc = 1;
    } else if (o.Scene == "decals") {
        if (DrawDecalsScene(init, o.Stats) != 0) rc = 1;
    } else if (o.Scene == "particles") {
        if (DrawParticlesScene(init, o.Stats) != 0) rc = 1;
    } else if (o.Scene == "crowd") {
        if (DrawCrowdScene(init, o.Stats) != 0) rc = 1;
    } else if (o.Scene == "trails") {
        if (DrawTrailsScene(init, o.Stats) != 0) rc = 1;
    } else if (o.Scene == "layers") {
        if (DrawLayersScene(init, o.Stats) != 0) rc = 1;
    } else if (o.Scene == "textures") {
        const std::string root = TexturesSceneDataRoot(o.Data);
        if (root.empty() || DrawTexturesScene(init, root, o.Stats) != 0) rc = 1;
        RemovePrivateDataRoot(o.Data, root);
    } else if (o.Scene == "quads") {
        std::string why;
        if (!devicecheck::DrawQuadsScene(d, r->Width(), r->Height(), devicecheck::kSceneAll, why)) {
            std::cout << "scene failed: " << why << "\n";
            rc = 1;
        } else std::cout << "drew the quads scene\n";
    } else if (!o.Scene.empty()) {
        std::cerr << "devicecheck: unknown scene " << o.Scene << "\n";
        return 2;
    } else {
        d->Clear(0, nullptr, platform::kClearTarget | platform::kClearZBuffer, 0xFF2060A0u, 1.0f, 0);
        d->BeginScene();
        d->EndScene();
    }
    if (!o.Shot.empty() && SaveShot(init, o.Shot) != 0) rc = 1;
    if (init->PresentFrame() != platform::kDeviceOk) rc = 1;
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    TOptions o;
    if (const int status = ParseArgs(argc, argv, o); status >= 0) return status;
    platform::SetDebugOutputOn(true);
    platform::TManualClock still;
    if (o.NoWait) platform::SetClock(&still);
    int rc;
    try {
        rc = Run(o);
    } catch (const EQuitGame& e) {
        std::cerr << e.what() << "\n";
        rc = 1;
    }
    ReleaseDirectX8Init();
    platform::SetClock(nullptr);
    return rc;
}
