/*
 * Cuts a triangle buffer down to a rectangle in two stages shared by both clippers.
 * CullAndCompactTriangles first drops triangles through a caller's test and packs the surviving
 * vertices; meanwhile the test gathers how far the kept triangles reach. ClipFrom then cuts only
 * against the sides they cross, feeding each cut's result back as the next cut's source. The
 * rectangle or mapping must be set before ClipFrom, which leaves the source empty.
 */
#include "render/world/plates/TriangleClipperRectangle.h"

#include <algorithm>
#include <cstring>

#include "render/core/geometry/VertexClippingRegionMapping.h"
#include "render/core/geometry/XalTypeVertex.h"

XAL_IMPLEMENT_CLASS(TTriangleClipper_Rectangle)
XAL_IMPLEMENT_CLASS(TTriangleClipper_Rectangle_BaseSurMapping)
XAL_MARK_INTERNAL(TTriangleClipper_Rectangle)
XAL_MARK_INTERNAL(TTriangleClipper_Rectangle_BaseSurMapping)

template <class TKeep>
int32_t CullAndCompactTriangles(TSuperTriangleClipper& clipper, std::vector<uint8_t>& used, TKeep keep) {
    // Works in place: kept never passes t, so writing an accepted triangle can't overwrite one
    // still to be read. The test runs on the old vertex numbers, before any vertex moves.
    TVertexAndIndexBuffer* src = clipper.Source();
    const int32_t n = src->NbVertexUsed;
    used.assign(size_t(std::max(n, 0)), 0);
    uint16_t* ix = src->GetIndices();
    int32_t kept = 0;
    for (int32_t t = 0; t + 2 < src->NbIndexUsed; t += 3) {
        const uint16_t a = ix[t], b = ix[t + 1], c = ix[t + 2];
        // Indices past the vertices (a damaged source) are dropped with their triangle.
        if (a >= n || b >= n || c >= n) continue;
        if (!keep(a, b, c)) continue;
        ix[kept++] = a;
        ix[kept++] = b;
        ix[kept++] = c;
        used[a] = used[b] = used[c] = 1;
    }
    src->NbIndexUsed = kept;
    std::vector<uint16_t>& remap = clipper.Permutation();
    int32_t next = 0;
    // Slides used vertices down in ascending order; next never exceeds v, so no unread vertex is
    // lost. With 0, 2 and 3 used out of four, 2 moves to 1 and 3 to 2. Entries of unused vertices
    // keep old values, but no kept index refers to them.
    for (int32_t v = 0; v < n; ++v) {
        if (!used[size_t(v)]) continue;
        if (next != v) src->CopyVertex(next, v);
        remap[size_t(v)] = uint16_t(next++);
    }
    src->NbVertexUsed = next;
    clipper.RemapIndices();
    return kept / 3;
}

namespace {
float ClipperVertexX(const void* v) {
    float f;
    std::memcpy(&f, v, 4);
    return f;
}
float ClipperVertexY(const void* v) {
    float f;
    std::memcpy(&f, static_cast<const uint8_t*>(v) + 4, 4);
    return f;
}
}  // namespace

// ---- on positions ----

void TTriangleClipper_Rectangle::AfterConstruction() {
    TSuperTriangleClipper::AfterConstruction();
    FUsed.reserve(size_t(FCapacity));
}

void TTriangleClipper_Rectangle::SetRectangle(float minX, float minY, float maxX, float maxY) {
    MinX = minX;
    MinY = minY;
    MaxX = maxX;
    MaxY = maxY;
    // The inner bounds are computed here from the current Margin, so a later change of Margin
    // takes effect at the next SetRectangle.
    InnerMinX = minX + Margin;
    InnerMaxX = maxX - Margin;
    InnerMinY = minY + Margin;
    InnerMaxY = maxY - Margin;
}

void TTriangleClipper_Rectangle::ClipFrom(int32_t indexBase) {
    SidesClipped = 0;
    if (!FSource || !FResult) return;
    FResult->Clear();
    // An oversized source is refused whole: the result stays empty and FOverflowed records it.
    if (FSource->NbVertexUsed > FCapacity) {
        FOverflowed = true;
        FSource->Clear();
        return;
    }
    bool any = false;
    float kx0 = 0, ky0 = 0, kx1 = 0, ky1 = 0;
    const TVertexAndIndexBuffer* src = FSource;
    CullAndCompactTriangles(*this, FUsed, [&](uint16_t a, uint16_t b, uint16_t c) {
        const void* v[3] = {src->GetVertex(a), src->GetVertex(b), src->GetVertex(c)};
        // The test uses the triangle's bounding box. With a rectangle from 0 to 10 and margin 1, x
        // from 9 to 12 is dropped because 9 is not below 9, while 8.5 to 12 passes in x and is
        // later cut at 10, the full side.
        float x0 = ClipperVertexX(v[0]), x1 = x0, y0 = ClipperVertexY(v[0]), y1 = y0;
        for (int k = 1; k < 3; ++k) {
            x0 = std::min(x0, ClipperVertexX(v[k]));
            x1 = std::max(x1, ClipperVertexX(v[k]));
            y0 = std::min(y0, ClipperVertexY(v[k]));
            y1 = std::max(y1, ClipperVertexY(v[k]));
        }
        // Overlapping the rectangle shrunk by the margin; a triangle only grazing it goes.
        if (!(x0 < InnerMaxX && x1 > InnerMinX && y0 < InnerMaxY && y1 > InnerMinY)) return false;
        // The first kept triangle seeds the bounds; starting from the zeros would stretch them to
        // the origin.
        if (!any) {
            kx0 = x0, kx1 = x1, ky0 = y0, ky1 = y1;
            any = true;
        } else {
            kx0 = std::min(kx0, x0), kx1 = std::max(kx1, x1), ky0 = std::min(ky0, y0), ky1 = std::max(ky1, y1);
        }
        return true;
    });
    KeptMinX = kx0, KeptMinY = ky0, KeptMaxX = kx1, KeptMaxY = ky1;
    struct TSide {
        bool Crossed;
        TDistanceFunction Fn;
    };
    // Each distance is positive outside its side. When nothing was kept, any is false and no side
    // is cut.
    const TSide sides[4] = {
        {any && kx0 < MinX, [this](const void* v) { return MinX - ClipperVertexX(v); }},
        {any && kx1 > MaxX, [this](const void* v) { return ClipperVertexX(v) - MaxX; }},
        {any && ky0 < MinY, [this](const void* v) { return MinY - ClipperVertexY(v); }},
        {any && ky1 > MaxY, [this](const void* v) { return ClipperVertexY(v) - MaxY; }},
    };
    for (int s = 0; s < 4; ++s) {
        if (!sides[s].Crossed) continue;
        if (SidesClipped > 0) ResultToSource();
        Distance = sides[s].Fn;
        ClipSide(s == 3 ? uint16_t(std::clamp(indexBase, 0, 0xFFFF)) : 0);
        ++SidesClipped;
    }
    Distance = nullptr;
    if (SidesClipped == 0) {
        FResult->Clear();
        FResult->Append(*FSource);
    }
    FSource->Clear();
}

// ---- on the regions of the mapping ----

void TTriangleClipper_Rectangle_BaseSurMapping::AfterConstruction() {
    TSuperTriangleClipper_Rectangle_BaseSurMapping::AfterConstruction();
    FUsed.reserve(size_t(FCapacity));
}

void TTriangleClipper_Rectangle_BaseSurMapping::ClipFrom(int32_t indexBase) {
    SidesClipped = 0;
    std::fill(std::begin(LargestOutside), std::end(LargestOutside), 0.0f);
    if (!FSource || !FResult) return;
    FResult->Clear();
    // Without a mapping nothing can be measured, so the source is discarded, but this does not
    // count as an overflow.
    if (!FMapping || FSource->NbVertexUsed > FCapacity) {
        if (FMapping) FOverflowed = true;
        FSource->Clear();
        return;
    }
    const bool five = PlaneMode == TPlaneMode::FivePlanes;
    static constexpr int kCullOrder[5] = {0, 1, 2, 3, 4};
    bool seen[5] = {};
    const TVertexAndIndexBuffer* src = FSource;
    CullAndCompactTriangles(*this, FUsed, [&](uint16_t a, uint16_t b, uint16_t c) {
        float d[5][3];
        for (int r : kCullOrder) {
            if (r == 0 && !five) continue;
            d[r][0] = FMapping->Distance(r, src->GetVertex(a));
            d[r][1] = FMapping->Distance(r, src->GetVertex(b));
            d[r][2] = FMapping->Distance(r, src->GetVertex(c));
            // A triangle goes only when all three corners lie outside the same region. One that
            // passes a corner of the rectangle may survive this test and is left to the cuts.
            if (d[r][0] > 0 && d[r][1] > 0 && d[r][2] > 0) return false;
        }
        for (int r = five ? 0 : 1; r < 5; ++r) {
            const float m = std::max({d[r][0], d[r][1], d[r][2]});
            // Only kept triangles reach this point. The first value replaces the initial 0, so a
            // region where every corner is inside ends with a negative maximum.
            LargestOutside[r] = seen[r] ? std::max(LargestOutside[r], m) : m;
            seen[r] = true;
        }
        return true;
    });
    static constexpr int kClipOrder[5] = {0, 1, 3, 2, 4};
    for (int r : kClipOrder) {
        // Overshoot up to Epsilon stays uncut: at Epsilon 0.01, a largest distance of 0.005 leaves
        // the side alone.
        if ((r == 0 && !five) || !seen[r] || !(LargestOutside[r] > Epsilon)) continue;
        if (SidesClipped > 0) ResultToSource();
        TVertexSideFunction fn = FMapping->GetSideFunction(r);
        Distance = [this, fn](const void* v) { return (FMapping->*fn)(v); };
        ClipSide(r == 4 ? uint16_t(std::clamp(indexBase, 0, 0xFFFF)) : 0);
        ++SidesClipped;
    }
    Distance = nullptr;
    if (SidesClipped == 0) {
        FResult->Clear();
        FResult->Append(*FSource);
    }
    FSource->Clear();
}
