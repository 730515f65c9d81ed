#pragma once
// Which tiles the camera sees, and the ground under a ray. The box-tree calculator builds a
// quadtree of box-tree nodes over the tile grid, one leaf per tile; the tree's walk with the
// camera switches the tiles' visibility and the tiles keep the visible-tile list. Each tile has
// a pickable that tests a ray against the triangles it was last drawn with.

#include <cstdint>
#include <vector>

#include "foundation/containers/XalList.h"
#include "render/scene/visibility/BoxTree.h"
#include "render/scene/visibility/Ray.h"

class TSuperCameraNavigator;
class TSuperNewD3DVectorList;
class TSuperGameWorld_NewDalle3D;
class TSuperNewDalle3D;
class TVertexAndIndexBuffer;
class TVirtualVisiblePairServiceGridsAndVirtualVisibleFactory;
class TXalViewport;

class TSuperNewZoneVisible_Calculator : public TSuperXalObject {
    XAL_CLASS(TSuperNewZoneVisible_Calculator, TSuperXalObject)
public:
    // The visible list goes (its tiles' nodes leave it first).
    void ReleaseResources() override;

    // ---- overridable, in this order ----
    virtual void SetViewport(TXalViewport* viewport) { (void)viewport; }
    virtual void SetFarDistance(float distance) { (void)distance; }
    virtual bool HasChanged(TXalList* visibleList) {
        (void)visibleList;
        return false;
    }
    // Stores the world, makes the visible list, takes the world's camera and viewport.
    virtual void CreateForWorld(TSuperGameWorld_NewDalle3D* world);

    TXalListWithAdd* GetNewDalle3DVisibleList() const { return NewDalle3DVisibleList; }
    // The tiles of the visible list, in list order: the calculator's own vector, filled again at
    // each call (every frame asks, and makes no copy).
    const std::vector<TSuperNewDalle3D*>& VisibleDalles() const;

    TXalListWithAdd* NewDalle3DVisibleList = nullptr;  // owned
    mutable std::vector<TSuperNewDalle3D*> FVisibleDalles;
    TSuperGameWorld_NewDalle3D* World = nullptr;
    TSuperCameraNavigator* Camera = nullptr;
    float DistanceMinVisible = 0, DistanceMaxVisible = 0;
};

class TNewZoneVisible_Calculator_UseBB : public TSuperNewZoneVisible_Calculator {
    XAL_CLASS(TNewZoneVisible_Calculator_UseBB, TSuperNewZoneVisible_Calculator)
public:
    TNewZoneVisible_Calculator_UseBB() = default;
    // The tree is built over the world's tiles, whose boxes must already be stored.
    static TNewZoneVisible_Calculator_UseBB* CreateWithMargin(TSuperGameWorld_NewDalle3D* world, float margin);
    // The tree (its leaves let their tiles go), then the factory, then the list.
    void ReleaseResources() override;

    // The tree's walk with the world's camera; the distance itself is not used.
    void SetFarDistance(float distance) override;
    bool HasChanged(TXalList* visibleList) override {
        (void)visibleList;
        return true;
    }
    void SetShowBoxes(bool show);
    TBoxTreeHead* GetBoxTree() const { return FRoot; }
    // The side of the square the tree covers: the smallest power of two not below N.
    int32_t TreeSize() const { return FTreeSize; }
    int32_t LeafCount() const { return FLeafCount; }

    float GetMargePourCalculVisibilite() const { return MargePourCalculVisibilite; }
    void SetMargePourCalculVisibilite(float v) { MargePourCalculVisibilite = v; }
    float MargePourCalculVisibilite = 0;

private:
    void BuildTree();
    void BuildNode(TBoxTreeNode* parent, int32_t b, int32_t column, int32_t row);

    TBoxTreeHead* FRoot = nullptr;  // owned
    TVirtualVisiblePairServiceGridsAndVirtualVisibleFactory* FFactory = nullptr;  // owned
    bool FRecompute = false;
    int32_t FTreeSize = 0;
    int32_t FLeafCount = 0;
};

// A bounding sphere in the making: its points, a radius pair and a centre (all zero at first).
class TBoundingSphere : public TSuperXalObject {
    XAL_CLASS(TBoundingSphere, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    void AddPoint(const TD3DVector& p);
    TSuperNewD3DVectorList* GetPoints() const { return FPoints; }

    float Radius = 0, RadiusSquared = 0;
    TD3DVector Centre{};

private:
    TSuperNewD3DVectorList* FPoints = nullptr;  // owned
};

// The culling figures of a mip-mapped terrain: a sphere and the tile cut into count × count
// cells (the mip-mapped lightmap terrain makes one with a count of 5; nothing reads it after).
class TNewDalle3DCullingInfoCalculator : public TSuperXalObject {
    XAL_CLASS(TNewDalle3DCullingInfoCalculator, TSuperXalObject)
public:
    TNewDalle3DCullingInfoCalculator() = default;
    TNewDalle3DCullingInfoCalculator(TSuperGameWorld_NewDalle3D* world, int32_t subdivisions);
    void AfterConstruction() override;
    void ReleaseResources() override;

    TSuperGameWorld_NewDalle3D* World = nullptr;
    TBoundingSphere* Sphere = nullptr;  // owned
    int32_t Subdivisions = 0;
    float CellSizeX = 0, CellSizeY = 0;
};

// The ray test over a vertex buffer and an index list, one tester shared by every tile.
class TPicker_VertexAndIndexBuffer : public TSuperXalObject {
    XAL_CLASS(TPicker_VertexAndIndexBuffer, TSuperXalObject)
public:
    // The first triangle hit (not the nearest); indices past the buffer's vertices are skipped.
    bool Pick(const TRay& ray, const uint16_t* indices, int32_t indexCount, const TVertexAndIndexBuffer& vertices,
              TD3DVector& point);

private:
    TMachineTriangle FTester;
};

class TBoxTreePickable_NewDalle3D : public TBoxTreePickableObject {
    XAL_CLASS(TBoxTreePickable_NewDalle3D, TBoxTreePickableObject)
public:
    TBoxTreePickable_NewDalle3D() = default;
    // Attached to the tile's world's box tree with the tile's box (without its raised top).
    explicit TBoxTreePickable_NewDalle3D(TSuperNewDalle3D* tile);
    // Against the triangles of the tile's main recorder; a tile never drawn is not hit.
    bool PickRay(const TRay& ray, TD3DVector& point, float& distance) override;
    TSuperNewDalle3D* GetDalle() const { return FDalle; }

private:
    TSuperNewDalle3D* FDalle = nullptr;
};
