/*
 * Stores a grid of heights and samples any height array bilinearly, holding the coordinates inside
 * it first so that the four corner reads stay in bounds.
 */
#include "render/world/terrain/TerrainHeights.h"

#include <algorithm>
#include <cmath>

// FValues is sized from the clamped members, which are declared before it.
TTerrainHeightGrid::TTerrainHeightGrid(int32_t width, int32_t height, float fill)
    : FWidth(std::max(width, 1)), FHeight(std::max(height, 1)), FValues(size_t(FWidth) * size_t(FHeight), fill) {}

float TTerrainHeightGrid::GetInterpolatedClamped(float u, float v) const { return TerrainInterpolatedClamped(*this, u, v); }

float TerrainInterpolatedClamped(const IITerrainHeights& heights, float u, float v) {
    const int32_t w = heights.Width(), h = heights.Height();
    if (w <= 0 || h <= 0) return 0;
    // The negated test turns NaN into 0 too.
    if (!(u > 0)) u = 0;
    if (!(v > 0)) v = 0;
    // With w = 5, u = 7 becomes 3.99: cell 3, blended 0.99 of the way to sample 4.
    if (u >= float(w - 1)) u = float(w) - 1.01f;
    if (v >= float(h - 1)) v = float(h) - 1.01f;
    // A one-sample side has no second sample to blend with.
    u = std::max(u, 0.0f);
    v = std::max(v, 0.0f);
    const int32_t i = int32_t(std::floor(u)), j = int32_t(std::floor(v));
    const int32_t i1 = std::min(i + 1, w - 1), j1 = std::min(j + 1, h - 1);
    const float fu = u - float(i), fv = v - float(j);
    const float h00 = heights.GetItem(i, j), h10 = heights.GetItem(i1, j), h01 = heights.GetItem(i, j1),
                h11 = heights.GetItem(i1, j1);
    return h00 + (h10 - h00) * fu + (h01 - h00) * fv + fu * fv * (h00 + h11 - h10 - h01);
}
