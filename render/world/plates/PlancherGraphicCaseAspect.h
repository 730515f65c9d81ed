#pragma once
// How a floor offers its cases (terrain tiles, rectangle floors) to what lies on it: the floor's
// case aspect says which cases cover a world rectangle and makes one recorder per case; a
// recorder copies its case's triangles once, through a vertex maker (the plate decides the
// vertex), a clipper and an optional software vertex shader, and appends the stored triangles
// to an object to render every frame. A floor kind that implements nothing offers nothing.

#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/core/geometry/XalTypeVertex.h"

class TSuperTriangleClipper;

// Turns a point of a case into a vertex of the recorder's type (28-byte Small_L vertices).
class IIStickerVertexMaker {
public:
    virtual ~IIStickerVertexMaker() = default;
    virtual void MakeVertex(const TD3DVector& worldPoint, void* vertex) = 0;
    virtual TXalTypeVertex* GetMadeTypeVertex() = 0;
};

class TPlancher_GraphicCaseAspect : public TSuperXalObject {
    XAL_CLASS(TPlancher_GraphicCaseAspect, TSuperXalObject)
public:
    TPlancher_GraphicCaseAspect() = default;
    explicit TPlancher_GraphicCaseAspect(TSuperXalObject* owner) : Owner(owner) {}

    virtual void RebuildAspect() { UpToDate = true; }
    // Changes whenever the cases' geometry changes.
    virtual int32_t GetStamp() { return 0; }
    // The cases covering the world rectangle, clamped to the floor; untouched here (a floor
    // without cases leaves the caller's empty range).
    virtual void GetCaseRange(int32_t& firstI, int32_t& firstJ, float minX, float minY, float maxY, float maxX,
                              int32_t& lastI, int32_t& lastJ) {
        (void)firstI, (void)firstJ, (void)minX, (void)minY, (void)maxY, (void)maxX, (void)lastI, (void)lastJ;
    }
    // A new recorder for this floor (owned by the caller); nil here.
    virtual class TGraphicCaseRecorderForSticker* CreateCaseRecorder() { return nullptr; }

    bool UpToDate = false;
    bool LastShowFloorCells = false;
    TSuperXalObject* Owner = nullptr;  // the floor or terrain, not owned
    int32_t BaseRenderLevel = 0;
};

class TGraphicCaseRecorderForSticker : public TSuperXalObject {
    XAL_CLASS(TGraphicCaseRecorderForSticker, TSuperXalObject)
public:
    TGraphicCaseRecorderForSticker() = default;
    explicit TGraphicCaseRecorderForSticker(TXalTypeVertex* type) : VertexType(type) {}

    virtual void OnCaseChanged() {}
    // `shader` may be nil; it runs over the clipped vertices.
    virtual void RecordCase(IIStickerVertexMaker* maker, TSuperTriangleClipper* clipper, IIXalVertexModifior* shader) {
        (void)maker, (void)clipper, (void)shader;
    }
    virtual void RecordCaseUnclipped(IIStickerVertexMaker* maker) { (void)maker; }
    virtual void RecolourCase(IIXalVertexColorModifior* setter, uint32_t colour, IIXalVertexModifior* shader) {
        (void)setter, (void)colour, (void)shader;
    }
    virtual bool IsOutdated() { return false; }
    virtual void DrawCase(IIXalTriangleExportFilter* target) { (void)target; }
    virtual void GetBoundingBox(TD3DVector& minimum, TD3DVector& maximum) {
        minimum = TD3DVector{};
        maximum = TD3DVector{};
    }

    // Runs OnCaseChanged when either index changes.
    void SetCase(int32_t i, int32_t j);
    int32_t GetCaseI() const { return CaseI; }
    int32_t GetCaseJ() const { return CaseJ; }

    TXalTypeVertex* VertexType = nullptr;

protected:
    int32_t CaseI = -1, CaseJ = -1;
};

// Appends a buffer's used vertices and indices to an object to render (indices shifted to where
// the vertices landed). False when the target refuses the room: nothing is drawn then.
bool AppendToExportFilter(const TVertexAndIndexBuffer& buffer, IIXalTriangleExportFilter* target);
// Every used vertex of the buffer through the modifier, in place.
void ModifyBufferInPlace(TVertexAndIndexBuffer& buffer, IIXalVertexModifior* modifier);
