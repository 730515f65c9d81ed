/*
 * Holds a two-dimensional field of floats, filled with a value or read from a stream, and offers
 * interpolated reading, convolution and normalisation. Samples lie in one vector with y running
 * fastest, so (x, y) is at x * FHeight + y, and the stream uses the same order. The minimum and
 * maximum are computed on demand and cached, so code that changes FData must clear FStatsValid.
 */
#include "world/grid/XalArraySingle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "foundation/object/XalException.h"
#include "platform/Stream.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalArraySingle)
void TXalArraySingle::BindProperties(TPropertyBinder<TXalArraySingle>& b) {
    b.readonly("Width", &TXalArraySingle::GetWidth);
    b.readonly("Height", &TXalArraySingle::GetHeight);
}

void TXalArraySingle::CreateSized(int32_t width, float fill, int32_t height) {
    FWidth = std::max(width, 0);
    FHeight = std::max(height, 0);
    FFillValue = fill;
    FData.assign(size_t(FWidth) * size_t(FHeight), 0.0f);
    Fill();
}

namespace {
// Assembles the number from its bytes, lowest first, so the result does not depend on the host's
// byte order. A short read raises an error naming the missing value.
int32_t ReadHighFieldInt32(TStream& s, const char* what) {
    uint8_t b[4];
    if (s.Read(b, 4) != 4) XalRaiseReadError(std::string("EReadError sur flux : ") + what + " manquant");
    return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}
}  // namespace

TXalArraySingle* TXalArraySingle::CreateFromStream(TStream& stream) {
    const int32_t width = ReadHighFieldInt32(stream, "largeur");
    const int32_t height = ReadHighFieldInt32(stream, "hauteur");
    if (width < 0 || height < 0)
        XalRaiseReadError("EReadError sur flux : taille negative " + std::to_string(width) + " x " +
                          std::to_string(height));
    // One empty side leaves the other side's samples nowhere to be: such a header is damaged.
    if ((width == 0) != (height == 0))
        XalRaiseReadError("EReadError sur flux : taille vide " + std::to_string(width) + " x " +
                          std::to_string(height));
    // The sizes come from the file: refuse any the rest of the stream cannot hold before
    // allocating, so a damaged header never asks for gigabytes.
    const int64_t left = std::max<int64_t>(stream.GetSize() - stream.GetPosition(), 0);
    const int64_t samples = left / 4;
    // Dividing avoids the overflow that width * height could cause. With 36000 bytes left there
    // are 9000 samples, so 100 x 100 is refused because 100 > 9000 / 100 = 90. A 0 x 0 header
    // passes and gives an empty array.
    if (height > 0 && int64_t(width) > samples / int64_t(height))
        XalRaiseReadError("EReadError sur flux : " + std::to_string(width) + " x " + std::to_string(height) +
                          " valeurs annoncees, " + std::to_string(samples) + " presentes");
    TXalArraySingle* a = XalNew<TXalArraySingle>();
    try {
        a->CreateSized(width, 0.0f, height);
        const size_t n = size_t(width) * size_t(height);
        std::vector<uint8_t> raw(n * 4);
        if (n && stream.Read(raw.data(), raw.size()) != raw.size())
            XalRaiseReadError("EReadError sur flux : valeurs tronquees");
        for (size_t k = 0; k < n; ++k) {
            const uint8_t* p = &raw[k * 4];
            const uint32_t bits = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
            float f;
            // Copying the bits reinterprets them as a float without breaking the aliasing rules.
            std::memcpy(&f, &bits, 4);
            a->FData[k] = f;
        }
        // The samples were written straight into FData, bypassing SetItem and its invalidation.
        a->FStatsValid = false;
    } catch (...) {
        XalFree(a);
        throw;
    }
    return a;
}

void TXalArraySingle::Fill() {
    std::fill(FData.begin(), FData.end(), FFillValue);
    FStatsValid = false;
}

void TXalArraySingle::SetItem(int32_t x, int32_t y, float value) {
    // Writes outside the field are dropped. Without this test, a y equal to FHeight would land in
    // the next x's samples.
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
    FData[size_t(x) * size_t(FHeight) + size_t(y)] = value;
    FStatsValid = false;
}

float TXalArraySingle::GetInterpolated(float u, float v) const {
    const float fi = std::floor(u), fj = std::floor(v);
    // Far outside (or NaN), the reading takes the nearest edge like GetItem does.
    // The corner index stays below the side so that its neighbour (index + 1) cannot overflow.
    const int32_t i = fi >= float(FWidth - 1) ? std::max(FWidth - 1, -1) : (fi > -1.0f ? int32_t(fi) : -1);
    const int32_t j = fj >= float(FHeight - 1) ? std::max(FHeight - 1, -1) : (fj > -1.0f ? int32_t(fj) : -1);
    // The fractions come from the unlimited floor, so they stay within 0 to 1 even when the corner
    // index was held at an edge.
    const float fu = u - fi, fv = v - fj;
    const float h00 = GetItem(i, j), h10 = GetItem(i + 1, j);
    const float h01 = GetItem(i, j + 1), h11 = GetItem(i + 1, j + 1);
    // Bilinear blend of the four corners: with h00 = 0, h10 = 10, h01 = 20, h11 = 40 and both
    // fractions at 0.5, it gives 0 + 5 + 10 + 0.25 x 10 = 17.5, their average.
    return h00 + (h10 - h00) * fu + (h01 - h00) * fv + fu * fv * (h00 + h11 - h10 - h01);
}

float TXalArraySingle::GetInterpolatedClamped(float u, float v) const {
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(u >= 0)) u = 0;
    if (!(v >= 0)) v = 0;
    // Stops just short of the last sample so that the cell still has a right-hand neighbour: for a
    // width of 101, u = 100 becomes 99.99, in cell 99.
    if (u >= float(FWidth - 1)) u = float(FWidth) - 1.01f;
    if (v >= float(FHeight - 1)) v = float(FHeight) - 1.01f;
    return GetInterpolated(u, v);
}

float TXalArraySingle::ConvolveAt(const TXalArraySingle& kernel, int32_t x, int32_t y) const {
    const int32_t kw = kernel.FWidth, kh = kernel.FHeight;
    const int32_t hw = kw / 2, hh = kh / 2;
    // The window is clipped to the field, and the missing weights are not made up for. A kernel of
    // width 3 covers x - 1 to x + 1, one of width 4 covers x - 2 to x + 1.
    const int32_t x0 = std::max(0, x - hw), x1 = std::min(FWidth - 1, x + kw - hw - 1);
    const int32_t y0 = std::max(0, y - hh), y1 = std::min(FHeight - 1, y + kh - hh - 1);
    float sum = 0;
    for (int32_t xx = x0; xx <= x1; ++xx)
        for (int32_t yy = y0; yy <= y1; ++yy) sum += GetItem(xx, yy) * kernel.GetItem(xx + hw - x, yy + hh - y);
    return sum;
}

TXalArraySingle* TXalArraySingle::Convolve(const TXalArraySingle& kernel) const {
    // Results go into a new array, which the caller receives, because each sum needs the
    // unfiltered neighbours.
    TXalArraySingle* r = XalNew<TXalArraySingle>();
    r->CreateSized(FWidth, 0.0f, FHeight);
    for (int32_t x = 0; x < FWidth; ++x)
        for (int32_t y = 0; y < FHeight; ++y) r->FData[size_t(x) * size_t(FHeight) + size_t(y)] = ConvolveAt(kernel, x, y);
    return r;
}

void TXalArraySingle::Normalize() {
    float sum = 0;
    for (float f : FData) sum += f;
    // A zero sum, from an empty field or from values that cancel out, leaves the samples unchanged
    // instead of dividing by zero.
    if (sum == 0) return;
    for (float& f : FData) f /= sum;
    FStatsValid = false;
}

void TXalArraySingle::UpdateStatistics() {
    if (FStatsValid) return;
    // An empty field reports 0 for both.
    FMin = FMax = 0;
    if (!FData.empty()) {
        const auto [lo, hi] = std::minmax_element(FData.begin(), FData.end());
        FMin = *lo;
        FMax = *hi;
    }
    FStatsValid = true;
}

float TXalArraySingle::GetMinValue() {
    UpdateStatistics();
    return FMin;
}

float TXalArraySingle::GetMaxValue() {
    UpdateStatistics();
    return FMax;
}

int64_t TXalArraySingle::GetMemorySize() const {
    return TSuperXalObject::GetMemorySize() + 4 * int64_t(FWidth) * int64_t(FHeight);
}

void TXalArraySingle::ReleaseResources() {
    FData.clear();
    // Clearing alone would keep the vector's capacity, so this asks for the memory back.
    FData.shrink_to_fit();
    FWidth = FHeight = 0;
    TSuperXalObject::ReleaseResources();
}
