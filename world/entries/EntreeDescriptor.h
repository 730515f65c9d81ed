#pragma once
// Where a building (a lift, a transport, a drop zone) is entered: at one helper point of its
// mesh, or along the line between two. Helper points are small meshes of the building's model,
// named in data; their matrix gives a position (translation row) and a direction (first row) in
// the model frame. Every point these operations answer is in world coordinates.

#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TNewD3DVectorList;
class TPlancher;
class TNewList;
class TSegment3D;
class TunitBalise;

class TEntreeDescriptor : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(TEntreeDescriptor, TSuperXalObject)
public:
    // Where `unit` enters, on `floor`.
    virtual void GetEntreePositionFor(TunitBalise* unit, TunitBalise* building, TPlancher* floor, TD3DVector& out);
    virtual bool IsAtEntree(TunitBalise* unit, TunitBalise* building);
    virtual void GetNearestPoint(const TD3DVector& point, TunitBalise* building, TD3DVector& out);
    // Where a path from `from` to `to` crosses the entry, kept near `reference`.
    virtual void GetCrossingPoint(const TD3DVector& from, const TD3DVector& to, const TD3DVector& reference,
                                  TunitBalise* building, TD3DVector& out);
    virtual void GetPosition(TunitBalise* building, TD3DVector& out);
    // A new list the caller owns; nil here.
    virtual TNewD3DVectorList* GetPoints(TunitBalise* building);
    virtual bool IsFacing(const TSegment3D& segment, TunitBalise* building, bool reversed);
    void EnumerateRessources(TNewList* list) override { (void)list; }
};

class TEntreeDescriptorKardun : public TEntreeDescriptor {
    XAL_CLASS(TEntreeDescriptorKardun, TEntreeDescriptor)
public:
    // Within 5 units, horizontally, of the entry's nearest point.
    bool IsAtEntree(TunitBalise* unit, TunitBalise* building) override;

    // The helper's position and direction in the model frame; the origin and the X axis when no
    // mesh of that name can be had.
    void GetASEPoint(const std::string& name, TD3DVector& out);
    void GetASEDirection(const std::string& name, TD3DVector& out);
    // The helper's matrix: the mesh dictionary's mesh of that name. False when there is none.
    virtual bool GetASEMatrix(const std::string& name, TD3DMatrix& out);

protected:
    // Model-frame points and vectors of the building taken to the world (kept as they are for a
    // building without a mobile).
    static void ToWorld(TunitBalise* building, const TD3DVector& local, TD3DVector& out);
    static void RotateToWorld(TunitBalise* building, const TD3DVector& local, TD3DVector& out);
    void WorldASEPoint(const std::string& name, TunitBalise* building, TD3DVector& out);
};

class TEntreeDescriptorPonctuelle : public TEntreeDescriptorKardun {
    XAL_CLASS(TEntreeDescriptorPonctuelle, TEntreeDescriptorKardun)
public:
    void XalLoaded() override;
    void GetEntreePositionFor(TunitBalise* unit, TunitBalise* building, TPlancher* floor, TD3DVector& out) override;
    void GetNearestPoint(const TD3DVector& point, TunitBalise* building, TD3DVector& out) override;
    void GetCrossingPoint(const TD3DVector& from, const TD3DVector& to, const TD3DVector& reference,
                          TunitBalise* building, TD3DVector& out) override;
    void GetPosition(TunitBalise* building, TD3DVector& out) override;
    TNewD3DVectorList* GetPoints(TunitBalise* building) override;
    // The helper mesh.
    void EnumerateRessources(TNewList* list) override;

    std::string ASEPoint;
};

class TEntreeDescriptorLigne : public TEntreeDescriptorKardun {
    XAL_CLASS(TEntreeDescriptorLigne, TEntreeDescriptorKardun)
public:
    void XalLoaded() override;
    void GetEntreePositionFor(TunitBalise* unit, TunitBalise* building, TPlancher* floor, TD3DVector& out) override;
    void GetNearestPoint(const TD3DVector& point, TunitBalise* building, TD3DVector& out) override;
    void GetCrossingPoint(const TD3DVector& from, const TD3DVector& to, const TD3DVector& reference,
                          TunitBalise* building, TD3DVector& out) override;
    // The middle of the two helpers.
    void GetPosition(TunitBalise* building, TD3DVector& out) override;
    // The line cut every fifth of a world cell or less, both ends included.
    TNewD3DVectorList* GetPoints(TunitBalise* building) override;
    // The helpers' mean X axis (against it when reversed) runs along the segment.
    bool IsFacing(const TSegment3D& segment, TunitBalise* building, bool reversed) override;

    std::string ASEPoint1;
    std::string ASEPoint2;

private:
    void WorldEnds(TunitBalise* building, TD3DVector& p1, TD3DVector& p2);
};

// The entry descriptors, in registration order.
void AppendEntreeDescriptorClasses(std::vector<TXalClassRef>& list);
