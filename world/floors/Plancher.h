#pragma once
// Floors: the walkable surfaces (the world ground, floors placed on the arena, floors carried
// by lifts). Every position stands on one; altitudes, normals, path cells and free positions are
// asked of it. The base answers neutral values; each kind overrides what it knows.

#include <cstdint>
#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/KillableXalObject.h"

class TKillableList_OneKillableXalObject;
class TNewList;
class TPathControlerCase;
class TPathControlerCaseModificator;
class TPathControlerCaseEvaluator;
class TUnit;
class TXalArraySingle;
class TXalList;
class TXalListNode;

class TPlancher : public TKillableXalObject {
    XAL_CLASS(TPlancher, TKillableXalObject)
public:
    // Makes the case-drawing object and enters the global floor list.
    void AfterConstruction() override;

    virtual TSuperXalObject* CreateGraphicCaseAspect() { return nullptr; }
    // Rebuilds the macro path cell after passages changed.
    virtual void UpdateCaseMacro() {}
    virtual TPathControlerCase* GetCaseChecked(int32_t i, int32_t j) const {
        (void)i, (void)j;
        return nullptr;
    }
    virtual int32_t GetNbCaseX() const { return -1; }
    virtual int32_t GetNbCaseY() const { return -1; }
    virtual float GetSizeCaseX() const { return -1.0f; }
    virtual float GetSizeCaseY() const { return -1.0f; }
    virtual void AddKillableObject(TKillableXalObject* object) { (void)object; }
    virtual void AddUnitBalise(TUnit* unit) { (void)unit; }
    virtual void RemoveUnitBalise(TUnit* unit) { (void)unit; }
    // A lift or a passage joined to the floor.
    virtual void AddPassage(TSuperXalObject* passage) { (void)passage; }
    virtual void RemovePassage(TSuperXalObject* passage) { (void)passage; }
    virtual bool IsInside(float x, float y) const {
        (void)x, (void)y;
        return true;
    }
    // The point brought onto the floor: here X and Y kept, Z the floor's altitude there.
    virtual TD3DVector ClampInside(const TD3DVector& point) const;
    // Outputs untouched here.
    virtual void FindFreePosition(const TD3DVector& wanted, TPathControlerCaseEvaluator* evaluator, TUnit* unit,
                                  TPlancher*& floorOut, TD3DVector& pointOut) {
        (void)wanted, (void)evaluator, (void)unit, (void)floorOut, (void)pointOut;
    }
    virtual float GetAltitudeXY(float x, float y) const {
        (void)x, (void)y;
        return -1.0f;
    }
    // From three samples around the point; points upward on flat ground.
    virtual TD3DVector GetNormal(const TD3DVector& point) const;
    virtual TPathControlerCase* GetCaseAt(const TD3DVector& point) const {
        (void)point;
        return nullptr;
    }
    virtual TPathControlerCase* GetCase(int32_t i, int32_t j) const {
        (void)i, (void)j;
        return nullptr;
    }
    virtual void SetCase(int32_t i, int32_t j, TPathControlerCase* cell) { (void)i, (void)j, (void)cell; }
    // A mark that blocks vision came onto (or left) one of the floor's cells.
    virtual void CountVisionBlocker(TPathControlerCase* cell, TPathControlerCaseModificator* mark, bool added) {
        (void)cell, (void)mark, (void)added;
    }
    virtual void GetCasesOnSegment(const TD3DVector& start, const TD3DVector& end, TNewList* list) {
        (void)start, (void)end, (void)list;
    }
    virtual bool IsSegmentPassable(const TD3DVector& start, const TD3DVector& end, TUnit* unit) {
        (void)start, (void)end, (void)unit;
        return false;
    }
    virtual bool IsFull() const { return false; }
    virtual TPlancher* GetPlancherAt(const TD3DVector& point) {
        (void)point;
        return nullptr;
    }

    void SetMatrix(const TD3DMatrix& matrix) { FMatrix = matrix; }
    const TD3DMatrix& GetMatrix() const { return FMatrix; }
    // Owned; the previous one is freed.
    void SetGraphicCaseAspect(TSuperXalObject* aspect);
    TSuperXalObject* GetGraphicCaseAspect() const { return FGraphicCaseAspect; }
    bool IsPointInside(const TD3DVector& p) const { return IsInside(p.x, p.y); }
    float GetAltitude(const TD3DVector& p) const { return GetAltitudeXY(p.x, p.y); }
    // The altitude at (x, y), or at the point brought onto the floor when (x, y) is outside it.
    float GetAltitudeOnFloor(float x, float y) const;
    // The floor's frame at a point: rows X, Y, Z axes and the point as translation; the fourth
    // column is left as passed.
    void GetLocalRepere(const TD3DVector& point, TD3DMatrix& out) const;

    void OnKill() override;
    void ReleaseResources() override;

    // Every floor alive, most recent first.
    static TXalList* GetPlancherList();

    std::string Nom;
    // The unit that carries the floor (a lift), nil for ground floors; not owned.
    TKillableXalObject* Porteur = nullptr;

protected:
    // The three samples of GetNormal and GetLocalRepere: above, lower left, lower right.
    void NormalSamples(const TD3DVector& p, TD3DVector& p1, TD3DVector& p2, TD3DVector& p3) const;

private:
    void LeaveFloorList();

    TD3DMatrix FMatrix;
    TSuperXalObject* FGraphicCaseAspect = nullptr;
    [[maybe_unused]] float FUnusedFactor = 1.0f;
    TXalListNode* FListNode = nullptr;
};

// Floors that know the floor-at-point rule.
class TPlancherKardun : public TPlancher {
    XAL_CLASS(TPlancherKardun, TPlancher)
public:
    // The highest floor filed in the floor cell under the point that contains it; the world floor
    // when none does.
    TPlancher* GetPlancherAt(const TD3DVector& point) override;
};

// A floor over a height field sampled bilinearly.
class TPlancherWithHighField : public TPlancherKardun {
    XAL_CLASS(TPlancherWithHighField, TPlancherKardun)
public:
    // The field is not owned; scale is samples per world unit.
    virtual void CreateWithHighField(TXalArraySingle* highField, float scale);
    bool IsInside(float x, float y) const override;
    // Unclamped bilinear reading; callers keep the point inside (an outside point reads the
    // nearest edge).
    float GetAltitudeXY(float x, float y) const override;

    TXalArraySingle* GetHighField() const { return FHighField; }
    float GetScale() const { return FScale; }

protected:
    TXalArraySingle* FHighField = nullptr;
    float FScale = 0;
};

// A position's floor: the world floor as a flag alone (the many units on the ground need no
// weak reference), any other floor through a weak reference that reads nil once it dies.
class TPlancherOptimContainer : public TSuperXalObject {
    XAL_CLASS(TPlancherOptimContainer, TSuperXalObject)
public:
    void SetPlancher(TPlancher* floor);
    TPlancher* GetPlancher() const;
    virtual void Clear();
    bool IsWorldFloor() const { return FIsWorldFloor; }
    void ReleaseResources() override;

private:
    TKillableList_OneKillableXalObject* FRef = nullptr;
    bool FIsWorldFloor = false;
};
