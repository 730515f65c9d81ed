#pragma once
// The data-described sources of sampled tables: a component builds its table once, when it
// has been loaded, from height points or from a curve drawn in a bitmap.

#include <cstdint>
#include <string>

#include "foundation/object/SuperXalObject.h"

class TNewList;
class TXalSingleTable;
class TXalFastBitmap;

class TXalSingleTableComponent : public TSuperXalObject {
    XAL_CLASS(TXalSingleTableComponent, TSuperXalObject)
public:
    // The table to build; nil here.
    virtual TXalSingleTable* CreateTable() { return nullptr; }
    // Builds the table on the first notification only.
    void XalLoaded() override;
    void ReleaseResources() override;

    TXalSingleTable* GetTable() const { return FTable; }
    bool IsBuilt() const { return FBuilt != 0; }

private:
    uint8_t FBuilt = 0;
    TXalSingleTable* FTable = nullptr;
};

class TXalSingleTableComponentWithInterpolation : public TXalSingleTableComponent {
    XAL_CLASS(TXalSingleTableComponentWithInterpolation, TXalSingleTableComponent)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;

    TXalSingleTable* CreateTable() override;
    void AddPoint(float x, float y);
    // The height points (owned).
    TNewList* GetPoints() const { return FPoints; }
    int32_t GetSampleCount() const { return FN; }
    void SetSampleCount(int32_t n) { FN = n; }

    // Adds one point per column of the bitmap file where the curve is drawn; N := its width.
    void LoadBitmapPoints(const std::string& file);
    // The same from a bitmap already loaded.
    void LoadBitmapPointsFrom(const TXalFastBitmap& bitmap);
    // LoadBitmapPoints, then builds the table.
    void LoadFromBitmapFile(const std::string& file);

    // Near-black: red, green and blue all at most 5.
    static bool IsDarkPixel(uint8_t r, uint8_t g, uint8_t b) { return r <= 5 && g <= 5 && b <= 5; }

protected:
    void ReleaseBitmap();

    int32_t FN = 0;
    TXalFastBitmap* FBitmap = nullptr;  // only while points are read

private:
    TNewList* FPoints = nullptr;
};

class TXalSingleTableBitmapComponent : public TXalSingleTableComponentWithInterpolation {
    XAL_CLASS(TXalSingleTableBitmapComponent, TXalSingleTableComponentWithInterpolation)
public:
    // A bitmap narrower than this still gives this many samples.
    static constexpr int32_t kMinSamples = 4096;

    void XalLoaded() override;

    std::string BitmapFile;
};
