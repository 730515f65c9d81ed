#pragma once
// Triangle export filters: 2D geometric mobiles that offer the triangle export interface and
// stand between a producer (letters, interface looks, decals below them) and the object it
// draws into. The clipper cuts what is written to a box of its own frame before passing the rest
// on: a clipping interface control keeps scrolling text inside its rectangle with it, and the
// QDL carac puts one under a mobile for the decals below it (its frame is then its father's).

#include <cstdint>
#include <vector>

#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/world/graphics/GraphicCarac.h"
#include "world/mobiles/MobileSonLocal.h"

class TXalTypeVertex;
class TTriangleClipperRectangleBaseSurMappingQuicker;

// The interface mapped onto four operations, which refuse everything here.
class TMobileSonTriangleExportFilter : public TMobileSonGeometric2D, public IIXalTriangleExportFilterWithOutput {
    XAL_CLASS(TMobileSonTriangleExportFilter, TMobileSonGeometric2D)
public:
    virtual bool IGetPointersForWriting(int32_t vertexCount, int32_t indexCount, uint8_t*& vertices,
                                        uint16_t*& indices, int32_t& firstIndex);
    virtual void IDoneWriting() {}
    virtual void ISetOutputRedirect(IIXalTriangleExportFilter* target) { (void)target; }
    virtual TXalTypeVertex* IVertexType() { return nullptr; }

    bool AllocGeometry(int32_t vertexCount, int32_t indexCount, int32_t& firstVertex, uint16_t*& indices,
                       uint8_t*& vertices) final {
        return IGetPointersForWriting(vertexCount, indexCount, vertices, indices, firstVertex);
    }
    void DoneWriting() final { IDoneWriting(); }
    TXalTypeVertex* GetExportVertexType() final { return IVertexType(); }
    void SetTriangleExportOutput(IIXalTriangleExportFilter* output) final { ISetOutputRedirect(output); }
};

class TMobileSonTriangleExportFilterClipper : public TMobileSonTriangleExportFilter {
    XAL_CLASS(TMobileSonTriangleExportFilterClipper, TMobileSonTriangleExportFilter)
public:
    // The box in the mobile's frame; with `depthClip` points below its minimum z are cut too.
    void SetClipBox(const TD3DVector& minimum, const TD3DVector& maximum, bool depthClip);
    const TD3DVector& GetClipMin() const { return FMin; }
    const TD3DVector& GetClipMax() const { return FMax; }
    bool GetDepthClip() const { return FDepthClip; }

    // The target becomes the output; the clipper used is the one its vertex type shares. Every
    // write starts here: the clipper is forgotten once a write is done.
    void ISetOutputRedirect(IIXalTriangleExportFilter* target) override;
    TXalTypeVertex* IVertexType() override;
    // Room in the shared clipper's input. Refused without a clipper (no output, or a vertex type
    // that has none), past its capacity, or for indices not in threes.
    bool IGetPointersForWriting(int32_t vertexCount, int32_t indexCount, uint8_t*& vertices, uint16_t*& indices,
                                int32_t& firstIndex) override;
    // Cuts what was written to the box and writes what is left into the output; nothing is asked
    // of the output when nothing is left.
    void IDoneWriting() override;
    // The cached inverse of the world matrix goes when this mobile moves.
    void OnMoved() override;

    // Triangles passed on by the last write.
    int32_t LastKept() const { return FLastKept; }

private:
    const TD3DMatrix& InverseWorld();

    TTriangleClipperRectangleBaseSurMappingQuicker* FClipper = nullptr;  // shared, not owned
    TD3DVector FMin{}, FMax{};
    bool FDepthClip = false;
    IIXalTriangleExportFilter* FOutput = nullptr;  // not owned; told before each write
    bool FWriting = false;
    TD3DMatrix FInverseWorld{};
    uint32_t FInverseStamp = 0;
    bool FInverseValid = false;
    // What is passed on, copied out of the shared clipper first: the output may be another
    // clipper of the same type, which starts its own pass on it.
    std::vector<uint8_t> FKeptVertices;
    std::vector<uint16_t> FKeptIndices;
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
