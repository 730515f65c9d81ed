#pragma once
// A terrain tile (dalle): one square of the grid, a visibility client of the terrain's box tree,
// with its level of detail, its error table and its box; and the recorders that keep a tile's
// computed vertices from one frame to the next, with the pools that hand them out.

#include <array>
#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/scene/visibility/BoxTree.h"
#include "render/scene/visibility/VirtualVisible.h"

class TSuperGameWorld_NewDalle3D;
class TNewDalle3DAffichor;
class TSuperTriangleClipper;
class TXalTypeVertex;

// The departure of one triangulation from the height field, in height units.
struct TDalleErrorPair {
    float Rms = 0;
    float Max = 0;
};
// One level's measures, by triangulation kind 0, 1, 2.
struct TDalleErrorRecord {
    TDalleErrorPair Kind[3];
};
static_assert(sizeof(TDalleErrorRecord) == 24, "the cache file stores the records as they are");

// The finest level a terrain may have: the error table holds one record per level 0..10.
constexpr int32_t kMaxPuissance = 10;

// A tile's computed vertices (and, for clipped geometry, its indices), with what they were
// computed for.
class TDalle3DAffichorCalculRecorder : public TVertexAndIndexBuffer {
    XAL_CLASS(TDalle3DAffichorCalculRecorder, TVertexAndIndexBuffer)
public:
    using TVertexAndIndexBuffer::TVertexAndIndexBuffer;
    // Whether the recorder still holds the geometry of that displayer, info and clipper.
    bool MadeFor(const TNewDalle3DAffichor* affichor, const TSuperXalObject* info,
                 const TSuperTriangleClipper* clipper) const {
        return Affichor == affichor && Info == info && Clipper == clipper;
    }
    const TNewDalle3DAffichor* Affichor = nullptr;
    const TSuperXalObject* Info = nullptr;
    const TSuperTriangleClipper* Clipper = nullptr;
    int32_t VertexCount = 0;
    int32_t IndexCount = 0;
};

class TSuperNewDalle3D : public TVirtualVisible, public IIBoxTreeBoxProvider {
    XAL_CLASS(TSuperNewDalle3D, TVirtualVisible)
public:
    // Neighbour slots, in the tile's order.
    enum TSide : int { SideRowBefore = 0, SideColumnAfter = 1, SideRowAfter = 2, SideColumnBefore = 3 };

    TSuperNewDalle3D() = default;
    // Corner, indices, sample offsets and colour; no box yet.
    TSuperNewDalle3D(TSuperGameWorld_NewDalle3D* world, int32_t column, int32_t row, uint32_t colour);
    void AfterConstruction() override;
    // The list node, then the recorder.
    void ReleaseResources() override;

    // ---- overridable, in this order ----
    virtual void ReleaseRecorder();
    // Joins or leaves the visible-tile list.
    virtual void VisibilityChanged();
    virtual void InitDalle() {}
    // The first level 0..maximum whose kind 1, then 2, then 0 passes both limits (at least 1);
    // the maximum level, kind unchanged, when none passes.
    virtual void ChooseLevel(int32_t maximumLevel, float rmsLimit, float maxLimit);
    virtual void Display() {}
    virtual void ListSubObjects(TNewList* list) { (void)list; }

    // Without a box the tile stays out of view whatever the camera.
    void SetVisibilityState(TSuperCameraNavigator* camera, bool visible, float margin, bool partial,
                            bool precise) override;
    void ResetRecorder();

    // Box-tree face: the box with its raised top.
    bool HasBox() override { return !NoBox; }
    void GetBox(TD3DVector& minimum, TD3DVector& maximum) override {
        minimum = BoxMin;
        maximum = RaisedBoxMax;
    }
    void SetBox(const TD3DVector& minimum, const TD3DVector& maximum, const TD3DVector& raisedMaximum);

    TSuperNewDalle3D* GetNeighbour(int side) const { return side >= 0 && side < 4 ? Neighbours[side] : nullptr; }
    TXalListNode* GetListNode() const { return FListNode; }
    void SetVisibleList(TXalList* list) { FVisibleList = list; }
    TXalList* GetVisibleList() const { return FVisibleList; }
    bool IsInVisibleList() const { return FListNode && FVisibleList && FListNode->GetOwner() == FVisibleList; }

    TSuperGameWorld_NewDalle3D* World = nullptr;
    float X0 = 0, Y0 = 0;
    int32_t Column = 0, Row = 0;
    int32_t XSampleOffset = 0, YSampleOffset = 0;
    TD3DVector Centre{};
    TSuperNewDalle3D* Neighbours[4] = {};
    // Owned through the world's recorder pool.
    TDalle3DAffichorCalculRecorder* Recorder = nullptr;
    uint32_t Colour = 0;
    int32_t Level = 1;
    int32_t Kind = 0;
    std::array<TDalleErrorRecord, kMaxPuissance + 1> ErrorTable{};
    TD3DVector BoxMin{}, BoxMax{}, RaisedBoxMax{};
    bool NoBox = true;
    // Cleared before an overridable step, set by the base step.
    bool StepMarker = false;

private:
    TXalList* FVisibleList = nullptr;  // the calculator's
    TXalListNode* FListNode = nullptr;  // owned
};

// Hands out the recorders of one drawing pass: each tile keeps one recorder per pool.
class TAffichorCalculRecorderPool : public TSuperXalObject {
    XAL_CLASS(TAffichorCalculRecorderPool, TSuperXalObject)
public:
    TAffichorCalculRecorderPool() = default;
    explicit TAffichorCalculRecorderPool(TXalTypeVertex* type) : VertexType(type) {}

    // The recorder this pool keeps in a tile (the tile's main recorder in the base pool).
    virtual TDalle3DAffichorCalculRecorder* GetRecorder(TSuperNewDalle3D* tile) { return tile->Recorder; }
    virtual void SetRecorder(TSuperNewDalle3D* tile, TDalle3DAffichorCalculRecorder* r) { tile->Recorder = r; }
    // The recorder when it holds n vertices and m indices, else a new one (the old one freed).
    virtual TDalle3DAffichorCalculRecorder* FitRecorder(TDalle3DAffichorCalculRecorder* recorder, int32_t n, int32_t m);
    virtual TDalle3DAffichorCalculRecorder* EnsureRecorder(TSuperNewDalle3D* tile, int32_t n, int32_t m);

    TXalTypeVertex* VertexType = nullptr;
};
