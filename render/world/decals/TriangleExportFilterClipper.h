#pragma once
// A mobile that stands between the decals below it and the objects they draw into, and keeps
// only what falls inside a box of its father's frame: a decal writes its triangles into the
// clipper's own room, and once it is done the clipper cuts them to the box and passes the rest
// on to the output it was told. The QDL carac puts such a clipper under a mobile.

#include <cstdint>
#include <vector>

#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/world/graphics/GraphicCarac.h"
#include "world/mobiles/Mobile.h"

class TXalTypeVertex;

class TMobileSonTriangleExportFilterClipper : public TMobileSon, public IIXalTriangleExportFilterWithOutput {
    XAL_CLASS(TMobileSonTriangleExportFilterClipper, TMobileSon)
public:
    // More written in one go than this is refused (16-bit indices, and a bound on the room kept).
    static constexpr int32_t kMaxVertices = 65536;

    // The box, in the father's frame; `flags` is kept for the callers that pass one.
    void SetClipBox(const TD3DVector& minimum, const TD3DVector& maximum, int32_t flags);
    const TD3DVector& GetClipMin() const { return FMin; }
    const TD3DVector& GetClipMax() const { return FMax; }
    int32_t GetClipFlags() const { return FFlags; }

    // The output's vertex type gives the layout (position, colours, texture coordinates).
    void SetTriangleExportOutput(IIXalTriangleExportFilter* output) override;
    // Room in the clipper's own buffers; the first vertex is always 0.
    bool AllocGeometry(int32_t vertexCount, int32_t indexCount, int32_t& firstVertex, uint16_t*& indices,
                       uint8_t*& vertices) override;
    // Cuts what was written to the box and writes the rest into the output.
    void DoneWriting() override;
    TXalTypeVertex* GetExportVertexType() override { return FType; }
    // Triangles passed on and dropped by the last DoneWriting.
    int32_t LastKept() const { return FLastKept; }

private:
    // Keeps the part of the polygon on the inner side of `axis` >= `bound` (or <= when `upper`).
    void ClipAgainst(std::vector<std::vector<uint8_t>>& polygon, int axis, float bound, bool upper,
                     const TD3DMatrix& toLocal) const;

    TD3DVector FMin{}, FMax{};
    int32_t FFlags = 0;
    IIXalTriangleExportFilter* FOutput = nullptr;  // not owned; told before each write
    TXalTypeVertex* FType = nullptr;  // the output's
    int32_t FStride = 0;
    std::vector<uint8_t> FVertices;
    std::vector<uint16_t> FIndices;
    int32_t FLastKept = 0;
};

// Puts a box clipper under a mobile, between it and the decals below that ask for one.
class TTriangleFilterCaracRectangleClipper : public TGraphicCaracAutoBuild {
    XAL_CLASS(TTriangleFilterCaracRectangleClipper, TGraphicCaracAutoBuild)
public:
    TMobile* CreateMobile(TMobile* parent) override;

    float MinX = 0, MinY = 0, MinZ = 0, MaxX = 0, MaxY = 0, MaxZ = 0;
};

void AppendTriangleFilterClipperClasses(std::vector<TXalClassRef>& list);
