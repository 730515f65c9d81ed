#pragma once
// One-dimensional curves stored as samples over 0 … 1 and read with linear interpolation
// (effect intensities, fades, ramps), and tables of colours built the same way.

#include <cstdint>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TNewList;

class TXalSingleTable : public TSuperXalObject {
    XAL_CLASS(TXalSingleTable, TSuperXalObject)
public:
    // N := n, zeroed samples, then Fill.
    void CreateSized(int32_t n);
    // Computes every sample.
    virtual void Fill() = 0;

    int32_t GetCount() const { return FN; }
    // Sample i; an index outside the table reads the nearest end (0 for an empty table).
    virtual float GetValue(int32_t i) const;
    void SetValue(int32_t i, float v);
    // Linear interpolation at x, x clamped into [0, 1]; 0 for an empty table.
    float GetValueAt(float x) const;

    int64_t GetMemorySize() const override;
    void ReleaseResources() override;

protected:
    void Allocate();
    void FreeSamples();

    int32_t FN = 0;
    std::vector<float> FSamples;
};

// N colours in 32-bit ARGB.
class TXalD3DColorTable : public TSuperXalObject {
    XAL_CLASS(TXalD3DColorTable, TSuperXalObject)
public:
    // N := n, zeroed colours, then Fill.
    void Create(int32_t n);
    virtual void Fill() {}
    int32_t GetCount() const { return FN; }
    void SetColor(int32_t i, uint32_t c);
    // Colour i; an index outside the table reads the nearest end (0 for an empty table).
    uint32_t GetColor(int32_t i) const;

    int64_t GetMemorySize() const override;
    void ReleaseResources() override;

protected:
    int32_t FN = 0;
    std::vector<uint32_t> FColors;
};

// A height point of a curve: X the position (0 to 1), Y the height.
class TPointHauteurPourTableComponentWithInterpolation : public TSuperXalObject {
    XAL_CLASS(TPointHauteurPourTableComponentWithInterpolation, TSuperXalObject)
public:
    float X = 0;
    float Y = 0;
};

// A table filled by interpolating between height points sorted by X.
class TXalSingleTableLoadFromPointHauteurCollection : public TXalSingleTable {
    XAL_CLASS(TXalSingleTableLoadFromPointHauteurCollection, TXalSingleTable)
public:
    // The points stay owned by the caller.
    void SetPoints(const TNewList* points) { FPoints = points; }
    void Fill() override;

private:
    const TNewList* FPoints = nullptr;
};
