#pragma once
// Cut triangle meshes against planes given by a signed distance per vertex (positive outside):
// decals, ground stickers and shadows keep the part of a mesh inside a rectangle of its
// texture mapping. The one-plane clipper partitions the vertices so that the inside ones are
// copied as one block; the quicker rectangle clipper cuts each triangle (or each flat quad made
// of two triangles) as a polygon against all planes at once, measuring each vertex once per
// plane. Geometry beyond the capacity, polygons that would need more scratch slots than there
// are, and results that would pass the capacity or 16-bit indices are refused and reported
// through Overflowed().

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/containers/StDictionary.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"

class TXalTypeVertex;
class TVertexClippingRegionMapping;

// Objects keyed by two integers ("a;b").
class TXalDico_DoubleInteger : public TStDictionary {
    XAL_CLASS(TXalDico_DoubleInteger, TStDictionary)
public:
    explicit TXalDico_DoubleInteger(int hashSize = DEFAULT_HASH_SIZE) : TStDictionary(hashSize) {}
    static std::string Key(int32_t a, int32_t b) { return std::to_string(a) + ";" + std::to_string(b); }
    TSuperXalObject* Find(int32_t a, int32_t b);
    void Add(int32_t a, int32_t b, TSuperXalObject* object) { AddByName(Key(a, b), object); }
    void Delete(int32_t a, int32_t b) { DeleteByName(Key(a, b)); }
};

class TSuperTriangleClipper : public TSuperXalObject, public IIXalTriangleExportFilter {
    XAL_CLASS(TSuperTriangleClipper, TSuperXalObject)
public:
    using TDistanceFunction = std::function<float(const void* vertex)>;

    TSuperTriangleClipper() = default;
    TSuperTriangleClipper(int32_t capacity, TXalTypeVertex* type);
    void AfterConstruction() override;
    void ReleaseResources() override;

    virtual void ResetPass() { FFreshPass = true; }
    virtual void ClipFrom(int32_t) {}

    void StartForTile(TSuperXalObject* tile);
    bool AllocGeometry(int32_t vertexCount, int32_t indexCount, int32_t& firstVertex, uint16_t*& indices,
                       uint8_t*& vertices) override;
    void ClearSource();
    void RemapIndices();
    // Clips the source against the current distance function into the result.
    void ClipSide(uint16_t indexOffset);
    // The result becomes the source (for the next plane).
    void ResultToSource();

    TVertexAndIndexBuffer* Source() const { return FSource; }
    TVertexAndIndexBuffer* Result() const { return FResult; }
    int32_t Capacity() const { return FCapacity; }
    int32_t InsideCount() const { return FInsideCount; }
    std::vector<uint16_t>& Permutation() { return FPermutation; }
    bool Overflowed() const { return FOverflowed; }
    void ClearOverflow() { FOverflowed = false; }
    bool FreshPass() const { return FFreshPass; }

    TDistanceFunction Distance;

protected:
    // Room in the result for that many more vertices and indices; sets the overflow flag when not.
    bool ResultHasRoom(int32_t vertices, int32_t indices);
    // Three result indices with the offset; false (overflow, nothing written) past 16 bits.
    bool EmitTriangle(int32_t a, int32_t b, int32_t c);

    int32_t FCapacity = 0;
    TXalTypeVertex* FType = nullptr;
    int32_t FVertexSize = 0;
    TVertexAndIndexBuffer* FSource = nullptr;
    TVertexAndIndexBuffer* FResult = nullptr;
    uint16_t FIndexOffset = 0;
    int32_t FInsideCount = 0;
    std::vector<uint16_t> FPermutation, FIdentity;
    TSuperXalObject* FTile = nullptr;
    bool FFreshPass = false;
    bool FOverflowed = false;
};

class TSuperTriangleClipper_Rectangle_BaseSurMapping : public TSuperTriangleClipper {
    XAL_CLASS(TSuperTriangleClipper_Rectangle_BaseSurMapping, TSuperTriangleClipper)
public:
    enum class TPlaneMode : uint8_t { FourPlanes, FivePlanes };

    TSuperTriangleClipper_Rectangle_BaseSurMapping() = default;
    TSuperTriangleClipper_Rectangle_BaseSurMapping(int32_t capacity, float tolerance, TXalTypeVertex* type)
        : TSuperTriangleClipper(capacity, type), Tolerance(tolerance) {}
    void AfterConstruction() override;
    void ReleaseResources() override;

    // Texture space of the mapping.
    void SetRectangle(float a, float b, float c, float d);
    void SetRectangleWithExtra(float a, float b, float c, float d, float e);
    // Position space of the mapping.
    void SetRectangleAlt(float a, float b, float c, float d);
    void SetRectangleWithExtraAlt(float a, float b, float c, float d, float e);
    // Every plane of the mode through ClipSide, the result moved back between planes; the
    // final result stays in the result buffer.
    void ClipPlaneByPlane(uint16_t indexOffset);

    TVertexClippingRegionMapping* Mapping() const { return FMapping; }
    int FirstPlane() const { return PlaneMode == TPlaneMode::FivePlanes ? 0 : 1; }

    float Tolerance = 0;
    TPlaneMode PlaneMode = TPlaneMode::FourPlanes;

protected:
    TVertexClippingRegionMapping* FMapping = nullptr;
};

class TTriangleClipperRectangleBaseSurMappingQuicker : public TSuperTriangleClipper_Rectangle_BaseSurMapping {
    XAL_CLASS(TTriangleClipperRectangleBaseSurMappingQuicker, TSuperTriangleClipper_Rectangle_BaseSurMapping)
public:
    static constexpr int kScratchSlots = 13;
    static constexpr int kPlanes = 5;

    using TSuperTriangleClipper_Rectangle_BaseSurMapping::TSuperTriangleClipper_Rectangle_BaseSurMapping;
    void ClipFrom(int32_t firstIndex) override;

    bool Split = false;
    bool Pairing = false;
    bool KeepWhole = false;
    // How many plane distances were asked of the mapping in the last clip, per plane.
    int32_t DistancesAsked[kPlanes] = {};

private:
    struct TRecord {
        int32_t ResultIndex = -1;
        int32_t LastPlane = -1;
        float D[kPlanes] = {};
    };
    static constexpr int kMaxPolygon = 16;
    struct TPolygon {
        int32_t V[kMaxPolygon];
        int N = 0;
    };

    float DistanceTo(int32_t v, int plane);
    int32_t Intersect(int32_t a, int32_t b, int plane);
    void ClipPolygon(TPolygon poly);
    void OutputPolygon(const TPolygon& poly);
    int32_t ResultIndexOf(int32_t v);
    void ClipTriangle(int32_t a, int32_t b, int32_t c);
    void ClipWithPairing(int32_t firstTriangle, int32_t triangles);
    bool IsFlatQuad(int32_t q0, int32_t q1, int32_t q2, int32_t q3) const;

    int32_t FSourceCount = 0;
    int FScratchUsed = 0;
    std::vector<TRecord> FCache;
};

// Copies its source to its result without cutting anything: the developers' switch draws the
// plates and stickers whole, to tell a clipping fault from a fault of the geometry itself.
class TNullTriangleClipper_Rectangle_BaseSurMapping : public TSuperTriangleClipper_Rectangle_BaseSurMapping {
    XAL_CLASS(TNullTriangleClipper_Rectangle_BaseSurMapping, TSuperTriangleClipper_Rectangle_BaseSurMapping)
public:
    using TSuperTriangleClipper_Rectangle_BaseSurMapping::TSuperTriangleClipper_Rectangle_BaseSurMapping;
    // Every vertex, and every triangle from `firstIndex` whose corners are in the source.
    void ClipFrom(int32_t firstIndex) override;
};
