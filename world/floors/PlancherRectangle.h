#pragma once
// The floors that buildings carry: the destructible floor (keeps the lifts and objects attached
// to it and its node of the macro-block graph), the flat floor (one altitude, knows the units on
// it) and the rectangle floor (a flat quadrilateral placed by the building's matrix and cut into
// path cells of one world-case size).

#include <cstdint>
#include <vector>

#include "render/scene/visibility/BoxTree.h"
#include "world/floors/Plancher.h"

class TFormationList;
class TKillableList;
class TNewList;
class TPathControlerCaseMacro;
class TPathControlerCaseModificator;
class TPathControlerCasePlancher;

// A rectangle floor as the terrain's box tree picks it: two triangles over its corners.
class TBoxTreePickable_Rectangle : public TBoxTreePickableObject {
    XAL_CLASS(TBoxTreePickable_Rectangle, TBoxTreePickableObject)
public:
    TBoxTreePickable_Rectangle() = default;
    TBoxTreePickable_Rectangle(TBoxTreeNode* node, TSuperXalObject* owner, const TD3DVector corners[4]);
    // The nearer hit of (P2, P1, P0) and (P2, P0, P3), its distance from the ray's origin.
    bool PickRay(const TRay& ray, TD3DVector& point, float& distance) override;

private:
    TD3DVector FCorners[4]{};
};

class TPlancherDestructible : public TPlancherKardun {
    XAL_CLASS(TPlancherDestructible, TPlancherKardun)
public:
    void AfterConstruction() override;
    // The lifts' far ends decide the floor's place in the macro-block graph: one block reached,
    // the floor shares it; none or several, the floor has a block of its own linked to them.
    void UpdateCaseMacro() override;
    void AddKillableObject(TKillableXalObject* object) override;
    void AddPassage(TSuperXalObject* passage) override;
    void RemovePassage(TSuperXalObject* passage) override;
    // The carrier hears of it, the lifts drop the floor and die, the attached objects die.
    void OnKill() override;
    void ReleaseResources() override;

    TPathControlerCaseMacro* GetCaseMacro() const { return FCaseMacro; }
    bool OwnsCaseMacro() const { return FOwnsCaseMacro; }
    TNewList* GetPassages() const { return FPassages; }
    TKillableList* GetKillableObjects() const { return FKillables; }

protected:
    TPathControlerCaseMacro* FCaseMacro = nullptr;
    bool FOwnsCaseMacro = false;
    TKillableList* FKillables = nullptr;
    TNewList* FPassages = nullptr;
    int32_t FNbMacroReached = 0;

public:
    // Multiplies the damage received on the floor.
    float MultiplicateurDommageRecu = 1;

private:
    void MakeOwnCaseMacro();
    void DropOwnCaseMacro();
};

class TPlancherPlat : public TPlancherDestructible {
    XAL_CLASS(TPlancherPlat, TPlancherDestructible)
public:
    void AfterConstruction() override;
    void AddUnitBalise(TUnit* unit) override;
    void RemoveUnitBalise(TUnit* unit) override;
    float GetAltitudeXY(float x, float y) const override {
        (void)x, (void)y;
        return Altitude;
    }
    // The units leave it; those that need a floor die, the flyers drop to the world floor at the
    // same height. Network mirrors are left to their owner.
    void OnKill() override;
    void ReleaseResources() override;

    TFormationList* GetUnits() const { return FUnits; }
    float Altitude = 0;

protected:
    TFormationList* FUnits = nullptr;
};

// What a rectangle floor's case aspect takes from the floor: the building's matrix and the two
// corners in its frame (the drawing side's aspect class answers it).
class IIPlancherRectangleAspect : public virtual IIXalUnknown {
public:
    virtual void SetRectangle(const TD3DMatrix& matrix, const TD3DVector& corner1, const TD3DVector& corner2) = 0;
};

class TPlancherRectangle : public TPlancherPlat {
    XAL_CLASS(TPlancherRectangle, TPlancherPlat)
public:
    // The drawing side's rectangle aspect, found by its class name (none while the drawing
    // library is not registered: the world holds no drawing class).
    TSuperXalObject* CreateGraphicCaseAspect() override;
    // Corners in the building's frame; the floor lies at corner 1's height, 10 units above.
    static TPlancherRectangle* CreateRectangle(const TD3DVector& corner1, int32_t initialOccupation,
                                               const TD3DMatrix& matrix, const TD3DVector& corner2);

    void UpdateCaseMacro() override;
    TPathControlerCase* GetCaseChecked(int32_t i, int32_t j) const override;
    int32_t GetNbCaseX() const override { return FNx; }
    int32_t GetNbCaseY() const override { return FNy; }
    float GetSizeCaseX() const override;
    float GetSizeCaseY() const override;
    bool IsInside(float x, float y) const override;
    // Outside: the nearest point of the inner border, 5 units inside the edges; Z kept.
    TD3DVector ClampInside(const TD3DVector& point) const override;
    void FindFreePosition(const TD3DVector& wanted, TPathControlerCaseEvaluator* evaluator, TUnit* unit,
                          TPlancher*& floorOut, TD3DVector& pointOut) override;
    // The cell under the point, the nearest one for a point outside.
    TPathControlerCase* GetCaseAt(const TD3DVector& point) const override;
    TPathControlerCase* GetCase(int32_t i, int32_t j) const override;
    bool IsSegmentPassable(const TD3DVector& start, const TD3DVector& end, TUnit* unit) override {
        (void)start, (void)end, (void)unit;
        return true;
    }
    bool IsFull() const override;
    // The load IsFull weighs: occupation, units standing, lifts' users.
    int64_t GetLoad() const;
    void OnKill() override;
    void ReleaseResources() override;

    const TD3DVector& GetCorner(int i) const { return FP[i]; }
    // Nil while no terrain's box tree was there to hold it.
    TBoxTreePickable_Rectangle* GetPickable() const { return FPickable; }
    const TD3DVector& GetBorderStart(int i) const { return FBorder[i][0]; }
    const TD3DVector& GetBorderEnd(int i) const { return FBorder[i][1]; }
    int32_t GetInitialOccupation() const { return FInitialOccupation; }

private:
    void Build();
    void FileInPlancherQuadTree();
    void LeavePlancherQuadTree();
    void ReleaseCases();
    void ReleaseMarks();

    TD3DMatrix FBuildingMatrix{};
    TD3DVector FCorner1{}, FCorner2{};
    TD3DVector FP[4]{};
    TD3DVector FBorder[4][2]{};
    int32_t FNx = 0, FNy = 0;
    TD3DVector FU{}, FV{};
    std::vector<TPathControlerCasePlancher*> FCases;  // [i * ny + j]
    int32_t FInitialOccupation = 0;
    std::vector<TPathControlerCaseModificator*> FMarks;
    TBoxTreePickable_Rectangle* FPickable = nullptr;
    void ReleasePickable();
};
