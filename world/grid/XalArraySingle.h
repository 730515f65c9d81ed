#pragma once
// A rectangular grid of singles indexed [x][y] (the first index along the width): the ground's
// height field, and a general float grid for the terrain code (convolution, normalisation).

#include <cstdint>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TStream;

class TXalArraySingle : public TSuperXalObject {
    XAL_CLASS(TXalArraySingle, TSuperXalObject)
public:
    // Allocates width × height samples and fills them with `fill`. Negative sizes give an empty array.
    void CreateSized(int32_t width, float fill, int32_t height);
    // Little-endian int32 width, int32 height, then `width` blocks of `height` float32 values
    // (block x holds [x][0 .. height − 1]). A header or a body the stream cannot hold raises
    // EXalReadError before anything is allocated for it.
    static TXalArraySingle* CreateFromStream(TStream& stream);

    // Every sample := the fill value.
    virtual void Fill();

    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    float GetFillValue() const { return FFillValue; }

    // Indices outside the array read the nearest edge sample (0 for an empty array), so a caller
    // that strays by one reads ground, not memory.
    float GetItem(int32_t x, int32_t y) const {
        if (FWidth <= 0 || FHeight <= 0) return 0;
        x = x < 0 ? 0 : (x >= FWidth ? FWidth - 1 : x);
        y = y < 0 ? 0 : (y >= FHeight ? FHeight - 1 : y);
        return FData[size_t(x) * size_t(FHeight) + size_t(y)];
    }
    // Stores outside the array are dropped.
    void SetItem(int32_t x, int32_t y, float value);

    // Bilinear reading at (u, v), in samples.
    float GetInterpolated(float u, float v) const;
    // The same with (u, v) first brought inside: negatives to 0, u ≥ Width − 1 to Width − 1.01,
    // v ≥ Height − 1 to Height − 1.01.
    float GetInterpolatedClamped(float u, float v) const;

    // The kernel centred on (x, y), the parts outside this array left out; 0 when nothing overlaps.
    float ConvolveAt(const TXalArraySingle& kernel, int32_t x, int32_t y) const;
    // A new array of the same size whose element (x, y) is ConvolveAt(kernel, x, y); the caller frees it.
    TXalArraySingle* Convolve(const TXalArraySingle& kernel) const;
    // Divides every element by the sum of all elements, unless that sum is 0.
    void Normalize();

    // Smallest and largest sample (0 and 0 for an empty array), computed again only after a store.
    float GetMinValue();
    float GetMaxValue();
    bool AreStatisticsValid() const { return FStatsValid; }

    int64_t GetMemorySize() const override;
    void ReleaseResources() override;

private:
    void UpdateStatistics();

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    float FFillValue = 0;
    bool FStatsValid = false;
    float FMin = 0;
    float FMax = 0;
    std::vector<float> FData;
};
