#pragma once
// Colour words and their helpers. Three layouts meet here: the Windows colour (red in bits
// 0-7, green 8-15, blue 16-23), the RGB word 0x00RRGGBB and the ARGB word 0xAARRGGBB.

#include <cmath>
#include <cstdint>

// ---- Windows colours, RGB and ARGB words ----
void SplitColorRGB(uint32_t colour, uint8_t& red, uint8_t& green, uint8_t& blue);
void SplitRGB(uint32_t rgb, uint8_t& red, uint8_t& green, uint8_t& blue);
void SplitARGB(uint32_t argb, uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha);
constexpr uint32_t PackColorRGB(uint32_t red, uint32_t green, uint32_t blue) {
    return red | green << 8 | blue << 16;
}
// The values must lie in 0 ... 255: they are not masked.
constexpr uint32_t PackARGB(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    return alpha << 24 | red << 16 | green << 8 | blue;
}
// Red and blue exchanged.
constexpr uint32_t RgbToColorRef(uint32_t rgb) {
    return (rgb & 0x00FF00u) | (rgb >> 16 & 0xFFu) | (rgb & 0xFFu) << 16;
}
// White with the given alpha or-ed into the word.
constexpr uint32_t MakeWhiteWithAlpha(uint32_t argb, uint32_t alpha) { return argb | 0x00FFFFFFu | alpha << 24; }
int ArgbManhattanDistance(uint32_t a, uint32_t b);
// Each channel round((1 - t) * a + t * b).
uint32_t LerpARGB(uint32_t a, uint32_t b, float t);

// ---- ARGB arithmetic of the texture coder and the effects ----
constexpr uint32_t ArgbPack(int red, int green, int blue, int alpha) {
    return uint32_t(alpha & 255) << 24 | uint32_t(red & 255) << 16 | uint32_t(green & 255) << 8 | uint32_t(blue & 255);
}
constexpr int ArgbClamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
constexpr uint32_t ArgbPackClamped(int red, int green, int blue, int alpha) {
    return ArgbPack(ArgbClamp255(red), ArgbClamp255(green), ArgbClamp255(blue), ArgbClamp255(alpha));
}
constexpr int ArgbA(uint32_t c) { return int(c >> 24); }
constexpr int ArgbR(uint32_t c) { return int(c >> 16 & 255); }
constexpr int ArgbG(uint32_t c) { return int(c >> 8 & 255); }
constexpr int ArgbB(uint32_t c) { return int(c & 255); }

struct TArgbVector {
    float R = 0, G = 0, B = 0;
};
// Each of the three from 0 ... 1 to round(x * 255), clamped; alpha clamped.
uint32_t ArgbFromVector(const TArgbVector& rgb, int alpha);
TArgbVector ArgbToVector(uint32_t colour);
// Per channel, alpha too: a + b at most 255; a - b at least 0; (a * b) shr 8. Inline: the
// texture coder uses them per block.
inline uint32_t ArgbAdd(uint32_t a, uint32_t b) {
    auto add = [](int x, int y) { return x + y > 255 ? 255 : x + y; };
    return ArgbPack(add(ArgbR(a), ArgbR(b)), add(ArgbG(a), ArgbG(b)), add(ArgbB(a), ArgbB(b)), add(ArgbA(a), ArgbA(b)));
}
inline uint32_t ArgbSub(uint32_t a, uint32_t b) {
    auto sub = [](int x, int y) { return x - y < 0 ? 0 : x - y; };
    return ArgbPack(sub(ArgbR(a), ArgbR(b)), sub(ArgbG(a), ArgbG(b)), sub(ArgbB(a), ArgbB(b)), sub(ArgbA(a), ArgbA(b)));
}
inline uint32_t ArgbModulate(uint32_t a, uint32_t b) {
    auto mul = [](int x, int y) { return (x * y) >> 8; };
    return ArgbPack(mul(ArgbR(a), ArgbR(b)), mul(ArgbG(a), ArgbG(b)), mul(ArgbB(a), ArgbB(b)), mul(ArgbA(a), ArgbA(b)));
}
// s = round(f * 255); per channel, alpha too, (s * c) shr 8, clamped.
inline uint32_t ArgbScale(uint32_t colour, float f) {
    const long s = std::lround(f * 255.0f);
    auto c = [s](int x) { return ArgbClamp255(int((s * x) >> 8)); };
    return ArgbPack(c(ArgbR(colour)), c(ArgbG(colour)), c(ArgbB(colour)), c(ArgbA(colour)));
}
inline uint32_t ArgbLerp(uint32_t a, uint32_t b, float t) { return ArgbAdd(ArgbScale(a, 1.0f - t), ArgbScale(b, t)); }
inline float RgbLength(uint32_t colour) {
    const float r = float(ArgbR(colour)), g = float(ArgbG(colour)), b = float(ArgbB(colour));
    return std::sqrt(r * r + g * g + b * b);
}
// 5:6:5 words: the low bits stay zero on the way out (no replication), truncation on the way in.
constexpr uint32_t R5G6B5ToArgb(uint32_t v, int alpha) {
    return uint32_t(ArgbClamp255(alpha)) << 24 | (v >> 11 & 31) << 19 | (v >> 5 & 63) << 10 | (v & 31) << 3;
}
constexpr uint16_t ArgbToR5G6B5(uint32_t c) {
    return uint16_t(uint32_t(ArgbR(c) >> 3) << 11 | uint32_t(ArgbG(c) >> 2) << 5 | uint32_t(ArgbB(c) >> 3));
}
constexpr int RgbDistance2(uint32_t a, uint32_t b) {
    const int dr = ArgbR(a) - ArgbR(b), dg = ArgbG(a) - ArgbG(b), db = ArgbB(a) - ArgbB(b);
    return dr * dr + dg * dg + db * db;
}
