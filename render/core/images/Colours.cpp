/*
 * Splits colour words into bytes, blends and compares ARGB words, and converts between byte and
 * float channels. The Windows colour and the RGB word hold red and blue at opposite ends, so
 * SplitColorRGB and SplitRGB are not interchangeable.
 */
#include "render/core/images/Colours.h"

#include <cmath>
#include <cstdlib>

void SplitColorRGB(uint32_t colour, uint8_t& red, uint8_t& green, uint8_t& blue) {
    red = uint8_t(colour);
    green = uint8_t(colour >> 8);
    blue = uint8_t(colour >> 16);
}

void SplitRGB(uint32_t rgb, uint8_t& red, uint8_t& green, uint8_t& blue) {
    red = uint8_t(rgb >> 16);
    green = uint8_t(rgb >> 8);
    blue = uint8_t(rgb);
}

void SplitARGB(uint32_t argb, uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha) {
    SplitRGB(argb, red, green, blue);
    alpha = uint8_t(argb >> 24);
}

int ArgbManhattanDistance(uint32_t a, uint32_t b) {
    return std::abs(ArgbA(a) - ArgbA(b)) + std::abs(ArgbR(a) - ArgbR(b)) + std::abs(ArgbG(a) - ArgbG(b)) +
           std::abs(ArgbB(a) - ArgbB(b));
}

uint32_t LerpARGB(uint32_t a, uint32_t b, float t) {
    // A t outside 0 to 1 extrapolates; ArgbPackClamped then limits the result. With 10, 20 and t =
    // 0.25 a channel becomes round(12.5) = 13.
    auto lerp = [t](int x, int y) { return int(std::lround((1.0f - t) * float(x) + t * float(y))); };
    return ArgbPackClamped(lerp(ArgbR(a), ArgbR(b)), lerp(ArgbG(a), ArgbG(b)), lerp(ArgbB(a), ArgbB(b)),
                           lerp(ArgbA(a), ArgbA(b)));
}

uint32_t ArgbFromVector(const TArgbVector& rgb, int alpha) {
    auto c = [](float x) { return ArgbClamp255(int(std::lround(x * 255.0f))); };
    return ArgbPack(c(rgb.R), c(rgb.G), c(rgb.B), ArgbClamp255(alpha));
}

TArgbVector ArgbToVector(uint32_t colour) {
    // Alpha is dropped; ArgbFromVector takes it separately.
    return {float(ArgbR(colour)) / 255.0f, float(ArgbG(colour)) / 255.0f, float(ArgbB(colour)) / 255.0f};
}
