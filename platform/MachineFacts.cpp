/*
 * Answers what the graphics adapter and processor can do by trying three sources in turn. An
 * installed function wins outright; otherwise a throwaway SDL window with an OpenGL context is
 * queried, and the processor clock is read from /proc/cpuinfo. If there is no display or the probe
 * fails, a fixed set of values is returned. Nothing is cached, so each call without an installed
 * source probes again.
 */
#include "platform/MachineFacts.h"

#include <SDL.h>

#include <cstring>
#include <fstream>

#include "platform/Dialog.h"

namespace platform {

namespace {

// The static lives inside the function so that it is constructed on first use, whatever the order
// in which other files' globals start up.
TMachineFactsSource& Source() {
    static TMachineFactsSource source;
    return source;
}

// The few OpenGL names the probe needs; the functions come from the driver at run time.
constexpr unsigned kGlVendor = 0x1F00, kGlRenderer = 0x1F01, kGlVersion = 0x1F02, kGlExtensions = 0x1F03;
constexpr unsigned kGlNumExtensions = 0x821D;
constexpr unsigned kGpuMemoryTotalNvx = 0x9048;  // kB
constexpr unsigned kTextureFreeMemoryAti = 0x87FC;  // kB, four values
using TGetString = const unsigned char* (*)(unsigned);
using TGetStringi = const unsigned char* (*)(unsigned, unsigned);
using TGetIntegerv = void (*)(unsigned, int*);
using TGetError = unsigned (*)();

std::string Text(const unsigned char* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }

// Writes to `f` only once a context exists and all four GL functions are found, so a false return
// leaves it untouched. ProcessorMHz is left to the caller.
bool ProbeOpenGL(TMachineFacts& f) {
    // Remembered so that a video subsystem already running is not shut down at the end.
    const bool wasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!wasUp && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    bool ok = false;
    // SDL applies these attributes when the window and context are created, so they must be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* w = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext c = w ? SDL_GL_CreateContext(w) : nullptr;
    if (c) {
        auto getString = reinterpret_cast<TGetString>(SDL_GL_GetProcAddress("glGetString"));
        auto getStringi = reinterpret_cast<TGetStringi>(SDL_GL_GetProcAddress("glGetStringi"));
        auto getIntegerv = reinterpret_cast<TGetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
        auto getError = reinterpret_cast<TGetError>(SDL_GL_GetProcAddress("glGetError"));
        if (getString && getStringi && getIntegerv && getError) {
            const std::string renderer = Text(getString(kGlRenderer));
            f.AdapterDescription = renderer;
            f.DriverName = Text(getString(kGlVendor)) + " " + Text(getString(kGlVersion));
            const bool software = renderer.find("llvmpipe") != std::string::npos ||
                                  renderer.find("softpipe") != std::string::npos;
            f.DeviceType = software ? "SOFTWARE" : "HARDWARE";
            int n = 0;
            // A core profile lists its extensions only one by one through glGetStringi, hence the
            // count first.
            getIntegerv(kGlNumExtensions, &n);
            bool s3tc = false, nvx = false, ati = false;
            for (int i = 0; i < n; ++i) {
                const std::string e = Text(getStringi(kGlExtensions, unsigned(i)));
                s3tc |= e == "GL_EXT_texture_compression_s3tc";
                nvx |= e == "GL_NVX_gpu_memory_info";
                ati |= e == "GL_ATI_meminfo";
            }
            f.DXT1 = f.DXT3 = s3tc;
            // Four slots because the ATI query writes four values; the NVX one writes only the
            // first, and only the first is used below.
            int kb[4] = {};
            if (nvx) getIntegerv(kGpuMemoryTotalNvx, kb);
            else if (ati) getIntegerv(kTextureFreeMemoryAti, kb);
            while (getError() != 0) {}
            // Widened before multiplying: 8388608 kB (8 GiB) times 1024 overflows 32 bits. Without
            // a figure, 256 MiB is assumed.
            f.VideoMemoryBytes = kb[0] > 0 ? int64_t(kb[0]) * 1024 : int64_t(256) << 20;
            // An OpenGL 3.3 core context always runs programmable vertex and fragment stages.
            f.HardwareTransformAndLight = !software;
            // Fixed rather than queried: 0x0101 is 1 * 256 + 1, version 1.1, and 0x0104 is 1.4.
            f.VertexShaderVersion = 0x0101;
            f.PixelShaderVersion = 0x0104;
            ok = true;
        }
        SDL_GL_DeleteContext(c);
    }
    if (w) SDL_DestroyWindow(w);
    if (!wasUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

// The clock the kernel reports for the first processor; 2000 MHz when it tells none.
double CpuMHz() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("cpu MHz", 0) != 0) continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) break;
        // stod skips the blanks after the colon and throws when no number follows; that, like a
        // value of zero or less, ends in the default.
        try {
            const double v = std::stod(line.substr(colon + 1));
            if (v > 0) return v;
        } catch (...) {
        }
        break;
    }
    return 2000;
}

}  // namespace

TMachineFacts HeadlessMachineFacts() {
    TMachineFacts f;
    f.AdapterDescription = "Headless video device";
    f.DriverName = "null";
    f.DeviceType = "HARDWARE";
    f.VideoMemoryBytes = int64_t(128) << 20;
    f.DXT1 = f.DXT3 = true;
    f.HardwareTransformAndLight = true;
    f.VertexShaderVersion = 0x0101;
    f.PixelShaderVersion = 0x0104;
    f.ProcessorMHz = 2000;
    return f;
}

TMachineFacts MachineFacts() {
    if (Source()) return Source()();
    TMachineFacts f;
    // HasDisplay is asked first, so a headless run never starts SDL video here.
    if (HasDisplay() && ProbeOpenGL(f)) {
        f.ProcessorMHz = CpuMHz();
        return f;
    }
    return HeadlessMachineFacts();
}

void SetMachineFactsSource(TMachineFactsSource source) { Source() = std::move(source); }

}  // namespace platform
