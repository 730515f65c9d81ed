#pragma once
// A unit's list of path cells from its start to its goal, as searches produce it. It watches
// its cells: a destroyed cell cuts the path just before it (and a path left with one cell or
// none is no longer valid).

#include "foundation/containers/FormationListBase.h"
#include "foundation/object/SuperXalObject.h"

#include "foundation/math/D3DVector.h"

class TNewList;
class TNewD3DVectorList;
class TPathControlerCase;
class TPlancher;
class TPathControlerWayPath;

class TKillableListForWayPath : public TKillableList {
    XAL_CLASS(TKillableListForWayPath, TKillableList)
public:
    void OnRemove(TKillableXalObject* member) override;
    TPathControlerWayPath* Path = nullptr;
};

class TPathControlerWayPath : public TSuperXalObject {
    XAL_CLASS(TPathControlerWayPath, TSuperXalObject)
public:
    TPathControlerWayPath();
    // The point cells the path made die with it.
    void ReleaseResources() override;

    int Count() const;
    TPathControlerCase* Get(int i) const;
    int IndexOf(const TPathControlerCase* cell) const;
    // Appends; the cell is watched unless it is dead.
    void Add(TPathControlerCase* cell);
    // The same for a cell the path does not hold yet (a search's chain, whose cells are all
    // distinct): the watch list is not searched for it first.
    void AddNew(TPathControlerCase* cell);
    void Insert(int i, TPathControlerCase* cell);
    // Unwatches the cell when it is no longer in the path; a cut path left with fewer than
    // two cells is no longer valid.
    void Delete(int i);
    // A point cell for an exact point, with the floor's cell indices under it, owned by the path.
    void AddPointLast(const TD3DVector& point, TPlancher* floor);
    void InsertPoint(int i, const TD3DVector& point, TPlancher* floor);
    void ReplaceByPoint(int i, const TD3DVector& point, TPlancher* floor);
    // The old cell is unwatched, and killed when the path owned it.
    void ReplaceCell(int i, TPathControlerCase* cell);
    // Kills the cell with the path (the point cells it made for exact points).
    void Own(TPathControlerCase* cell);
    bool IsOwned(TPathControlerCase* cell) const;

    // New paths of the same class; the point cells the path owns are copied.
    TPathControlerWayPath* CloneWayPath() const;
    TPathControlerWayPath* ReversedWayPath() const;
    // Adds the other path's cells; owned ones are copied.
    void Append(const TPathControlerWayPath* other);

    void Invalidate() { FValid = false; }
    bool IsValid() const { return FValid; }
    bool IsCut() const { return FCut; }

    // Developers' views; nothing (or nil) in this class. Kinds of ShowPath: 0 forced move, 1
    // move, others attack markers.
    virtual void ShowPath(int kind) { (void)kind; }
    virtual TNewD3DVectorList* GetPolyline() { return nullptr; }
    virtual void DumpPath() {}

    // Called by the watch list when a cell of the path is destroyed.
    void OnCellKilled(TPathControlerCase* cell);

protected:
    bool FValid = true;
    bool FCut = false;
    TNewList* FCells = nullptr;
    TKillableListForWayPath* FWatch = nullptr;
    TKillableList* FOwned = nullptr;
};

// The class every search makes.
class TPathControlerWayPathKardun : public TPathControlerWayPath {
    XAL_CLASS(TPathControlerWayPathKardun, TPathControlerWayPath)
public:
    // 11 points from each cell centre to the next (fractions 0, 0.1, ..., 1; Z = 0); empty for
    // fewer than two cells. The caller frees the list.
    TNewD3DVectorList* GetPolyline() override;
    // A marker at each polyline point on the world floor: forced move (0), move (1), attack.
    void ShowPath(int kind) override;
    // One developer line per cell: its kind and its centre.
    void DumpPath() override;
    // "P " floor (and lift) cells, "GWP " small, "GWE " expanded, "GW " world, "S " point cells.
    static const char* KindText(const TPathControlerCase* cell);
};
