#pragma once
// The display modes of display 0 as mode texts "WxHxD" (D is 32 for 24- and 32-bit formats,
// else 16), each listed once and sorted by width, height, then depth. Without a display
// (VARGANTS_HEADLESS, no DISPLAY) a fixed list answers, so headless runs choose the same modes
// everywhere. Tests install their own list.

#include <string>
#include <vector>

namespace platform {

struct TDisplayMode {
    int Width = 0;
    int Height = 0;
    int BitDepth = 0;
    bool operator==(const TDisplayMode&) const = default;
};

std::string ModeText(const TDisplayMode& m);
// "1024x768x32" into its three integers; false (and `m` untouched) when the text is not three
// positive integers joined by "x".
bool ParseModeText(const std::string& text, TDisplayMode& m);
// Ascending by width, then height, then depth; duplicates removed.
void SortModes(std::vector<TDisplayMode>& modes);

// The list used without a display: fixed, or the one size ("1280x1024") VARGANTS_HEADLESS_SCREEN
// names, as a virtual display of that size would list it (its two depths).
inline constexpr const char* kHeadlessScreenVariable = "VARGANTS_HEADLESS_SCREEN";
std::vector<TDisplayMode> HeadlessDisplayModes();
// The modes of display 0 (SDL) or the headless list; never empty (falls back to the headless
// list when SDL lists nothing usable). An installed list wins over both.
std::vector<TDisplayMode> DisplayModes();
std::vector<std::string> DisplayModeTexts();
// Installs the list `DisplayModes` answers (tests); an empty vector goes back to the real one.
void SetDisplayModesForTest(std::vector<TDisplayMode> modes);

// The mode of the list nearest to `want`: the smallest (dW² + dH²), then the same depth, then
// the first met. `modes` must not be empty.
TDisplayMode NearestMode(const std::vector<TDisplayMode>& modes, const TDisplayMode& want);

}  // namespace platform
