#pragma once
// Rectangle clippers that first drop the triangles lying wholly outside the rectangle, close the
// gaps their vertices leave, and then cut only against the sides that the kept triangles
// cross: most of a case lies inside or outside a small sticker, so most sides are never cut.
// The plain one works on positions (x, y) with a margin; the mapped one on the regions of its
// vertex type's mapping (texture space for plates) with a tolerance.

#include <cstdint>
#include <vector>

#include "render/core/geometry/TriangleClippers.h"

class TTriangleClipper_Rectangle : public TSuperTriangleClipper {
    XAL_CLASS(TTriangleClipper_Rectangle, TSuperTriangleClipper)
public:
    TTriangleClipper_Rectangle() = default;
    TTriangleClipper_Rectangle(int32_t capacity, float margin, TXalTypeVertex* type)
        : TSuperTriangleClipper(capacity, type), Margin(margin) {}
    void AfterConstruction() override;

    void SetRectangle(float minX, float minY, float maxX, float maxY);
    // Clips the source into the result, then empties the source.
    void ClipFrom(int32_t indexBase) override;

    float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    float Margin = 0;
    float InnerMinX = 0, InnerMaxX = 0, InnerMinY = 0, InnerMaxY = 0;
    // The bounds of the triangles the last cull kept.
    float KeptMinX = 0, KeptMinY = 0, KeptMaxX = 0, KeptMaxY = 0;
    // How many sides the last clip cut against (0 when every kept triangle lay inside).
    int32_t SidesClipped = 0;

private:
    std::vector<uint8_t> FUsed;
};

class TTriangleClipper_Rectangle_BaseSurMapping : public TSuperTriangleClipper_Rectangle_BaseSurMapping {
    XAL_CLASS(TTriangleClipper_Rectangle_BaseSurMapping, TSuperTriangleClipper_Rectangle_BaseSurMapping)
public:
    TTriangleClipper_Rectangle_BaseSurMapping() = default;
    TTriangleClipper_Rectangle_BaseSurMapping(int32_t capacity, float epsilon, TXalTypeVertex* type)
        : TSuperTriangleClipper_Rectangle_BaseSurMapping(capacity, epsilon, type), Epsilon(epsilon) {}
    void AfterConstruction() override;
    void ClipFrom(int32_t indexBase) override;

    float Epsilon = 0;
    // Per region of the mapping (0 the fifth, 1 to 4 the sides), the largest distance outside it
    // among the kept triangles.
    float LargestOutside[5] = {};
    int32_t SidesClipped = 0;

private:
    std::vector<uint8_t> FUsed;
};
