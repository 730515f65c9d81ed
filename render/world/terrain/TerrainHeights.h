#pragma once
// The height array a terrain reads: the game world's height field seen through the few
// operations the terrain needs, so the tiles, their displayers and their error measure work on
// any grid of heights. Indexed [x][y], x along the width.

#include <cstddef>
#include <cstdint>
#include <vector>

class IITerrainHeights {
public:
    virtual ~IITerrainHeights() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // No bound check: callers keep to 0..Width − 1 and 0..Height − 1.
    virtual float GetItem(int32_t x, int32_t y) const = 0;
    // Bilinear, with the coordinates held inside the array first.
    virtual float GetInterpolatedClamped(float u, float v) const = 0;
};

// A plain grid of heights (generated fields, tests).
class TTerrainHeightGrid : public IITerrainHeights {
public:
    TTerrainHeightGrid(int32_t width, int32_t height, float fill = 0);
    int32_t Width() const override { return FWidth; }
    int32_t Height() const override { return FHeight; }
    float GetItem(int32_t x, int32_t y) const override { return FValues[size_t(x) * size_t(FHeight) + size_t(y)]; }
    void SetItem(int32_t x, int32_t y, float v) { FValues[size_t(x) * size_t(FHeight) + size_t(y)] = v; }
    float GetInterpolatedClamped(float u, float v) const override;

private:
    int32_t FWidth, FHeight;
    std::vector<float> FValues;
};

// Bilinear sample of any height array with the clamping the game world's field uses: negative
// coordinates become 0, and coordinates at or past the last sample stop 0.01 short of it.
float TerrainInterpolatedClamped(const IITerrainHeights& heights, float u, float v);
