/*
 * Computes the sea bump map's angle and matrix, and averages and words the overdraw measure. Only
 * TSeaBumpState keeps anything between calls; its angle is in degrees, the unit SeaBumpMatrix
 * takes. The image overload of OverDrawAverage feeds pixel reds to the general one.
 */
#include "render/scene/arena/ArenaSceneParts.h"

#include <cmath>
#include <cstdio>

#include "platform/Bitmap.h"

bool TSeaBumpState::Advance(int32_t turn, float degreesPerSecond, double turnSeconds) {
    if (turn == LastTurn) return false;
    // Recorded before the finite check, so a turn whose step is infinite or NaN is used up and not
    // tried again.
    LastTurn = turn;
    const double step = double(degreesPerSecond) * turnSeconds;
    if (!std::isfinite(step)) return false;
    // Taking 360 off once per turn lets a fast speed or a long turn run away; wrap instead.
    double a = std::fmod(double(AngleDegrees) + step, 360.0);
    // fmod keeps the dividend's sign: 10 degrees with a step of -30 gives -20, then 340.
    if (a < 0) a += 360.0;
    // A tiny negative such as -1e-9 becomes just under 360 as a double but rounds to 360.0f, hence
    // the reset to 0.
    AngleDegrees = float(a) >= 360.0f ? 0.0f : float(a);
    return true;
}

TD3DMatrix SeaBumpMatrix(bool noBump, float scaleX, float scaleY, float angleDegrees) {
    TD3DMatrix m = kIdentityMatrix;
    if (noBump) {
        m.m[0][0] = m.m[1][1] = m.m[2][2] = 0;
        return m;
    }
    const float r = angleDegrees * XAL_PI / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    // Scaling then rotation (row vectors): rows of S × R.
    m.m[0][0] = scaleX * c;
    m.m[0][1] = scaleX * s;
    m.m[1][0] = -scaleY * s;
    m.m[1][1] = scaleY * c;
    m.m[2][2] = 0;
    return m;
}

double OverDrawAverage(int32_t width, int32_t height, const std::function<uint8_t(int32_t, int32_t)>& red,
                       int32_t step) {
    if (width <= 0 || height <= 0 || step < 1 || !red) return 0;
    uint64_t sum = 0;
    // Division comes before the sum: red 50 with step 20 counts 2, not 2.5.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) sum += uint64_t(red(x, y) / step);
    return double(sum) / (double(width) * double(height));
}

double OverDrawAverage(const TBitmapImage& image, int32_t step) {
    return OverDrawAverage(image.Width(), image.Height(),
                           [&image](int32_t x, int32_t y) { return image.GetPixel(x, y).r; }, step);
}

std::string OverDrawText(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return std::string("OverDraw = ") + buf;
}
