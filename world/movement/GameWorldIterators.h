#pragma once
// Which units are around a point: the game-world iterators collect the units filed in the world
// cases a circle covers (or in one case), filtered by kind and camp; the firing-range helper
// decides whether a point is within a range of another, lengthening long ranges for shooters
// that stand high.

#include <algorithm>
#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "foundation/object/XalCast.h"

class TCamp;
class TGameWorldCaseBalise;
class TServiceGrid;
class TNewList;
class TXalListNode;
class TunitBalise;

// What the iterators ask of a fighting unit (a warrior). The units' own code answers it; a
// unit that does not is not a warrior.
class IIWarriorUnit : public virtual IIXalUnknown {
public:
    // Its type's SoldatCarac says Detectable.
    virtual bool IsDetectable() = 0;
    // An active invisibility spell hides it from a viewer of that value.
    virtual bool IsInvisibleFor(int32_t viewerValue) = 0;
};

enum class TGameWorldIteratorRole : int {
    AllInCircle,
    WarriorInCircle,
    WarriorVisibleEtDetectableInCircle,
    WarriorEnnemyInCircle,
    WarriorFriendInCircle,
    WarriorSameCampInCircle,
    WarriorFriendAndNotNeutreInCircle,
    WarriorEnnemyInCase,
    WarriorEnnemyNotInvisibleInCase,
    AllInCase,
};

class TIterator_SelectCommon : public TSuperXalObject {
    XAL_CLASS(TIterator_SelectCommon, TSuperXalObject)
public:
    TIterator_SelectCommon();
    void ReleaseResources() override;
    // Refilled by every query; the units are not owned.
    TNewList* GetResult() const { return FResult; }
    int Count() const;
    TunitBalise* Get(int i) const;

protected:
    TNewList* FResult = nullptr;
};

class TIterator_SelectWithServices : public TIterator_SelectCommon {
    XAL_CLASS(TIterator_SelectWithServices, TIterator_SelectCommon)
public:
    virtual bool Accept(TunitBalise* unit) { (void)unit; return false; }
    // The unit of a node of a case's list, when it lives, is a generic marker and is not hidden
    // (inside a warp or a container).
    virtual void Visit(TXalListNode* node);
    void VisitCase(TGameWorldCaseBalise* cell);
    // Without a camp.
    void SelectInCircle(const TD3DVector& centre, float radius);
    virtual void SelectInCircleForCamp(const TD3DVector& centre, TCamp* camp, float radius) {
        (void)centre, (void)camp, (void)radius;
    }
    static TunitBalise* UnitOfNode(TXalListNode* node);
    // The same in a loop over a block's nodes, with the loop's cast memo.
    static TunitBalise* UnitOfNode(TXalListNode* node, TXalCastMemo<TServiceGrid>& asService);
};

class TIterator_SelectInCircle : public TIterator_SelectWithServices {
    XAL_CLASS(TIterator_SelectInCircle, TIterator_SelectWithServices)
public:
    // Clears the result, then visits every world case of the circle's square, row by row.
    void SelectInCircleForCamp(const TD3DVector& centre, TCamp* camp, float radius) override;
    // The square of cases under the centre ± the radius, clamped into the world.
    void SetCircle(const TD3DVector& centre, TCamp* camp, float radius);
    // Drops units farther than the radius by the fast horizontal distance.
    void Visit(TXalListNode* node) override;

    TCamp* Camp = nullptr;
    int16_t FirstRow = 0, LastRow = -1, FirstColumn = 0, LastColumn = -1;
    float Radius = 0;
    TD3DVector Centre{};
};

class TIterator_SelectAllInCircle : public TIterator_SelectInCircle {
    XAL_CLASS(TIterator_SelectAllInCircle, TIterator_SelectInCircle)
public:
    bool Accept(TunitBalise*) override { return true; }
};
class TIterator_SelectWarriorInCircle : public TIterator_SelectInCircle {
    XAL_CLASS(TIterator_SelectWarriorInCircle, TIterator_SelectInCircle)
public:
    bool Accept(TunitBalise* unit) override;
};
class TIterator_SelectWarriorVisibleEtDetectableInCircle : public TIterator_SelectInCircle {
    XAL_CLASS(TIterator_SelectWarriorVisibleEtDetectableInCircle, TIterator_SelectInCircle)
public:
    bool Accept(TunitBalise* unit) override;
};
class TIterator_SelectWarriorEnnemyInCircle : public TIterator_SelectInCircle {
    XAL_CLASS(TIterator_SelectWarriorEnnemyInCircle, TIterator_SelectInCircle)
public:
    bool Accept(TunitBalise* unit) override;
};
class TIterator_SelectWarriorFriendInCircle : public TIterator_SelectInCircle {
    XAL_CLASS(TIterator_SelectWarriorFriendInCircle, TIterator_SelectInCircle)
public:
    bool Accept(TunitBalise* unit) override;
};
class TIterator_SelectWarriorSameCampInCircle : public TIterator_SelectInCircle {
    XAL_CLASS(TIterator_SelectWarriorSameCampInCircle, TIterator_SelectInCircle)
public:
    bool Accept(TunitBalise* unit) override;
};
class TIterator_SelectWarriorFriendAndNotNeutreInCircle : public TIterator_SelectInCircle {
    XAL_CLASS(TIterator_SelectWarriorFriendAndNotNeutreInCircle, TIterator_SelectInCircle)
public:
    bool Accept(TunitBalise* unit) override;
};

// In one case.
class TIterator_SelectWarriorEnnemyInCase : public TIterator_SelectWithServices {
    XAL_CLASS(TIterator_SelectWarriorEnnemyInCase, TIterator_SelectWithServices)
public:
    // Clears the result and visits the case's list.
    void SelectInCase(TGameWorldCaseBalise* cell);
    bool Accept(TunitBalise* unit) override;
    TCamp* Camp = nullptr;
};
class TIterator_SelectWarriorEnnemyNotInvisibleInCase : public TIterator_SelectWarriorEnnemyInCase {
    XAL_CLASS(TIterator_SelectWarriorEnnemyNotInvisibleInCase, TIterator_SelectWarriorEnnemyInCase)
public:
    bool Accept(TunitBalise* unit) override;
    int32_t ViewerValue = 0;
};
class TIterator_SelectAllInCase : public TIterator_SelectWarriorEnnemyInCase {
    XAL_CLASS(TIterator_SelectAllInCase, TIterator_SelectWarriorEnnemyInCase)
public:
    bool Accept(TunitBalise*) override { return true; }
};

// Made once at start-up (the spatial-iterators row); freed by ReleaseGameWorldIterators.
void CreateGameWorldIterators();
void ReleaseGameWorldIterators();
// The iterator of a role (nil before CreateGameWorldIterators).
TIterator_SelectCommon* GameWorldIterator(TGameWorldIteratorRole role);
template <class T> T* GameWorldIteratorAs(TGameWorldIteratorRole role) {
    return dynamic_cast<T*>(GameWorldIterator(role));
}

class THelperPorteeDeTir : public TSuperXalObject {
    XAL_CLASS(THelperPorteeDeTir, TSuperXalObject)
public:
    // Becomes the global helper.
    void AfterConstruction() override;
    void ReleaseResources() override;
    static THelperPorteeDeTir* Global();
    // Up to 2 cases: the 3D distance below the range. Beyond: the horizontal distance below the
    // range grown by 0.3 of itself per 2.5 cases of height of B above A past half a case, the
    // growth at most 2 cases.
    bool IsInRange(const TD3DVector& a, const TD3DVector& b, float range) const;
    // The same for a world of cases of `sizeCase`.
    static bool InRange(const TD3DVector& a, const TD3DVector& b, float range, float sizeCase) {
        if (range <= 2 * sizeCase) return VecDistance(a, b) < range;
        const float dz = b.z - a.z;
        if (dz > 0.5f * sizeCase)
            range += std::min(2 * sizeCase, range * 0.3f * (dz - 0.5f * sizeCase) / (2.5f * sizeCase));
        return VecDistanceXY(a, b) < range;
    }
};
