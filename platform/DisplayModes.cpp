/*
 * Answers which screen modes can be chosen and turns a mode into text and back. DisplayModes takes
 * an installed list first, then what SDL reports for display 0 if there is a display, and the
 * headless list when that yields nothing. The installed list is the state kept between calls; SDL
 * is asked again each time.
 */
#include "platform/DisplayModes.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <tuple>

#include "platform/Dialog.h"

namespace platform {

namespace {

std::vector<TDisplayMode>& Installed() {
    static std::vector<TDisplayMode> modes;
    return modes;
}

// The number must fill the whole range [from, to), so "10a", "+10", zero and a value too large for
// int all fail, and `out` is written only on success.
bool ParsePositive(const std::string& text, size_t from, size_t to, int& out) {
    if (from >= to) return false;
    int v = 0;
    const auto r = std::from_chars(text.data() + from, text.data() + to, v);
    if (r.ec != std::errc() || r.ptr != text.data() + to || v <= 0) return false;
    out = v;
    return true;
}

std::vector<TDisplayMode> SdlModes() {
    std::vector<TDisplayMode> r;
    // Video is started and stopped here only if it was not already up, so a window in use keeps
    // its subsystem.
    const bool wasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!wasUp && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return r;
    const int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
        if (m.w < 640 || m.h < 480) continue;
        const int bits = int(SDL_BITSPERPIXEL(m.format));
        // A 24-bit format counts as 32, so modes differing only in that become equal and SortModes
        // can merge them.
        r.push_back({m.w, m.h, bits >= 24 ? 32 : 16});
    }
    if (!wasUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return r;
}

}  // namespace

std::string ModeText(const TDisplayMode& m) {
    return std::to_string(m.Width) + "x" + std::to_string(m.Height) + "x" + std::to_string(m.BitDepth);
}

bool ParseModeText(const std::string& text, TDisplayMode& m) {
    const size_t a = text.find('x');
    if (a == std::string::npos) return false;
    const size_t b = text.find('x', a + 1);
    if (b == std::string::npos) return false;
    TDisplayMode r;
    // For "1024x768x32", a is 4 and b is 8, giving the ranges [0,4), [5,8) and [9,11). A further
    // "x" falls in the last range and fails there.
    if (!ParsePositive(text, 0, a, r.Width) || !ParsePositive(text, a + 1, b, r.Height) ||
        !ParsePositive(text, b + 1, text.size(), r.BitDepth))
        return false;
    m = r;
    return true;
}

void SortModes(std::vector<TDisplayMode>& modes) {
    auto key = [](const TDisplayMode& m) { return std::make_tuple(m.Width, m.Height, m.BitDepth); };
    std::sort(modes.begin(), modes.end(), [&](const TDisplayMode& x, const TDisplayMode& y) { return key(x) < key(y); });
    // std::unique drops only neighbours that are equal, so the sort has to come first.
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
}

std::vector<TDisplayMode> HeadlessDisplayModes() {
    std::vector<TDisplayMode> r;
    // A screen of one size, as a virtual display of that size lists it: a run's settings then
    // come to that mode as they would on such a display.
    if (const char* screen = std::getenv(kHeadlessScreenVariable); screen && *screen) {
        TDisplayMode m;
        // "1280x1024" parses once "x32" is added. "1280x1024x16" fails that way and parses as it
        // stands; its depth is then ignored, since both depths are listed.
        if (ParseModeText(std::string(screen) + "x32", m) || ParseModeText(screen, m)) {
            r.push_back({m.Width, m.Height, 16});
            r.push_back({m.Width, m.Height, 32});
            return r;
        }
    }
    for (int depth : {16, 32})
        for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1600, 900}, {1920, 1080}})
            r.push_back({w, h, depth});
    SortModes(r);
    return r;
}

std::vector<TDisplayMode> DisplayModes() {
    if (!Installed().empty()) return Installed();
    std::vector<TDisplayMode> r;
    if (HasDisplay()) r = SdlModes();
    if (r.empty()) return HeadlessDisplayModes();
    SortModes(r);
    return r;
}

std::vector<std::string> DisplayModeTexts() {
    std::vector<std::string> r;
    for (const TDisplayMode& m : DisplayModes()) r.push_back(ModeText(m));
    return r;
}

void SetDisplayModesForTest(std::vector<TDisplayMode> modes) {
    SortModes(modes);
    Installed() = std::move(modes);
}

TDisplayMode NearestMode(const std::vector<TDisplayMode>& modes, const TDisplayMode& want) {
    TDisplayMode best = modes.front();
    long long bestDist = LLONG_MAX;
    bool bestDepth = false;
    for (const TDisplayMode& m : modes) {
        const long long dw = m.Width - want.Width, dh = m.Height - want.Height;
        const long long d = dw * dw + dh * dh;
        const bool depth = m.BitDepth == want.BitDepth;
        // Wanting 1000x700x32, the modes 1024x768x16 and 1024x768x32 both lie at 24² + 68² = 5200,
        // and the second replaces the first by its depth.
        if (d < bestDist || (d == bestDist && depth && !bestDepth)) {
            best = m;
            bestDist = d;
            bestDepth = depth;
        }
    }
    return best;
}

}  // namespace platform
