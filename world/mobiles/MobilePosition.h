#pragma once
// The root mobile of a unit: its position, orientation and floor, the service grids that file
// it in the world's cells, and the visibility source of its tree.

#include "world/mobiles/Mobile.h"

class TPlancher;
class TPlancherOptimContainer_ForMobilePosition;
class TServiceGrid;

class TMobilePosition : public TMobile {
    XAL_CLASS(TMobilePosition, TMobile)
public:
    // ---- construction ----
    // A position of class T for `unit` (nil allowed) at `point`.
    template <class T> static T* CreateAt(TunitBalise* unit, const TD3DVector& point) {
        return static_cast<T*>(CreateAt(T::StaticClass(), unit, point));
    }
    static TMobilePosition* CreateAt(TXalClassRef cls, TunitBalise* unit, const TD3DVector& point);

    // ---- virtual operations ----
    virtual void AttachToUnitBalise(TunitBalise* unit) { (void)unit; }
    virtual void GetOrientation(TD3DVector& out) const { out = FOrientation; }
    virtual void CreateServiceGrids() {}
    virtual TPlancher* GetInitialPlancher() { return nullptr; }
    virtual void AfterCreate() { CreateServiceGrids(); }
    virtual void SetPosition(const TD3DVector& p);
    virtual void SetOrientation(const TD3DVector& v);
    virtual void SetPositionAndOrientation(const TD3DVector& p, const TD3DVector& v);
    // Whether the position counts as visible given its visibility source's answer.
    virtual bool IsVisibleFromManager(bool answer) { (void)answer; return false; }

    void GetPosition(TD3DVector& out) override { out = FPos; }
    const TD3DVector& Position() const { return FPos; }
    const TD3DVector& Orientation() const { return FOrientation; }
    // Service grids refile, sons go out of date, the visibility source follows.
    void OnMoved() override;
    void UpdateVisibility() override;
    // A position's visibility manager is its visibility dependant.
    void SetVisibilityManager(TVisibilityManager* manager) override { SetVisibilityDependent(manager); }

    // ---- floor ----
    TPlancher* GetPlancher() const;
    // Nothing when unchanged; the floors' unit lists follow when the position has a unit.
    void SetPlancher(TPlancher* floor);
    TPlancherOptimContainer_ForMobilePosition* GetPlancherHolder() const { return FPlancherHolder; }

    // ---- model and visibility source ----
    void SetModelMobile(TMobile* mobile) { FModelMobile = mobile; }
    TMobile* GetModelMobile() const { return FModelMobile; }
    // Owned: one it replaces is freed.
    void SetVisibilityDependent(TVisibilityManager* dependent);
    TVisibilityManager* GetVisibilityDependent() const { return FVisibilityDependent; }
    void FreeVisibilityDependent();

    // ---- service grids ----
    void AddServiceGrid(TServiceGrid* service);
    TServiceGrid* GetServiceGrid(int i) const;
    int CountServiceGrids() const;
    void FreeServiceGrids();

    // Effect brain, visibility dependant, service grids, sons and visible node go.
    void ReleaseParts();
    void OnKill() override;
    // Frees the floor holder.
    void ReleaseResources() override;

protected:
    // Steps 1 and 5 of the construction: the holder, then the initial floor in it.
    void MakePlancherHolder();
    void TakeInitialPlancher();
    void FreePlancherHolder();

    TD3DVector FPos{};
    TD3DVector FOrientation{1, 0, 0};
    TNewList* FServiceGrids = nullptr;
    TVisibilityManager* FVisibilityDependent = nullptr;
    TPlancherOptimContainer_ForMobilePosition* FPlancherHolder = nullptr;
    TMobile* FModelMobile = nullptr;
};

// Files its position in some grid of the world; refiles it when it moves.
class TServiceGrid : public TSuperXalObject {
    XAL_CLASS(TServiceGrid, TSuperXalObject)
public:
    // Enters the position's list of services.
    virtual void Register();
    // Keeps the position's X, Y, Z and a ground copy.
    virtual void StorePosition();
    virtual void Update() {}
    // Keeps the position, Register, then Refresh.
    virtual void CreateForPosition(TMobilePosition* position);
    void Refresh() {
        StorePosition();
        Update();
    }
    template <class T> static T* CreateFor(TMobilePosition* position) {
        T* s = XalNew<T>();
        s->CreateForPosition(position);
        return s;
    }

    TMobilePosition* GetPosition() const { return FPosition; }
    const TD3DVector& GetGroundPosition() const { return FGround; }
    float GetX() const { return FLast.x; }
    float GetY() const { return FLast.y; }
    float GetZ() const { return FLast.z; }

protected:
    TMobilePosition* FPosition = nullptr;
    TD3DVector FGround{};
    TD3DVector FLast{};
};

// A free 3D position, bound to no world grid: visible whenever it is not hidden.
class TMobilePosition3DIndependant : public TMobilePosition {
    XAL_CLASS(TMobilePosition3DIndependant, TMobilePosition)
public:
    bool IsVisibleFromManager(bool answer) override { (void)answer; return !FHidden; }
    // The heading's rotation about Z with the position as translation.
    void ComputeMatrix(TD3DMatrix& out) override;

    float GetDebugX() const { return FPos.x; }
    float GetDebugY() const { return FPos.y; }
    float GetDebugZ() const { return FPos.z; }
    void SetDebugX(float v) { SetPosition({v, FPos.y, FPos.z}); }
    void SetDebugY(float v) { SetPosition({FPos.x, v, FPos.z}); }
    void SetDebugZ(float v) { SetPosition({FPos.x, FPos.y, v}); }
};
