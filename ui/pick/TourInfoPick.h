#pragma once
// What lies under the mouse for each replayed input snapshot: the ground point and floor under
// the cursor and at the centre of the view, and (in the game's pick) the unit under the cursor
// and the unit to take as an order target. THelperSelection holds the screen-space tests that
// picking and rectangle selection share.

#include <cstdint>

#include "foundation/containers/XalList.h"
#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "ui/input/UserInputDispatch.h"

class TBoxTreeNode;
class TKillableList_OneKillableXalObject;
class TNewList;
class TPlancher;
class TSuperCameraNavigator;
class TXalGraphicScene_3D;
class TXalViewport;
class TunitBalise;

// Something that takes over the ground point while the mouse is over it (the minimap). Made, it
// puts itself at the head of the pick's list, so the newest is asked first.
class TDynamicLandPosition : public TXalListNode_AllocNormal {
    XAL_CLASS(TDynamicLandPosition, TXalListNode_AllocNormal)
public:
    void AfterConstruction() override;
    // Loaded from data, it joins the pick too.
    void XalLoaded() override;
    virtual bool IsUnderMouse() { return false; }
    virtual void GetLandPosition(TD3DVector& out) { out = TD3DVector{0, 0, 0}; }
    virtual TPlancher* GetPlancher() { return nullptr; }
};

// What picking asks of a unit that the world does not say. The base reads the unit type's
// published data (its soldier characteristics and the box of its interface descriptor); the
// units library may install one that also knows whether a warrior is moving.
class IIPickUnitTraits {
public:
    virtual ~IIPickUnitTraits() = default;
    // The type's soldier characteristics say Selectionnable.
    virtual bool IsSelectionnable(TunitBalise* unit);
    // The interface descriptor's selection box: centre offset and full size; false without one.
    virtual bool GetSelectionBox(TunitBalise* unit, TD3DVector& centreOffset, TD3DVector& size);
    // A warrior whose animation state machine reports a speed above 0.
    virtual bool IsMovingWarrior(TunitBalise* unit) { (void)unit; return false; }
};

class THelperSelection : public TSuperXalObject {
    XAL_CLASS(THelperSelection, TSuperXalObject)
public:
    // The helper of the camera and viewport (kept in the interface's context); the traits are
    // the base ones until SetUnitTraits.
    static THelperSelection* Create(TSuperCameraNavigator* camera, TXalViewport* viewport);
    static THelperSelection* Global();
    void ReleaseResources() override;

    // Owned; nil puts back the base traits.
    void SetUnitTraits(IIPickUnitTraits* traits);
    IIPickUnitTraits& Traits() { return *FTraits; }
    TSuperCameraNavigator* GetCamera() const { return FCamera; }
    TXalViewport* GetViewport() const { return FViewport; }
    void SetCamera(TSuperCameraNavigator* camera) { FCamera = camera; }
    void SetViewport(TXalViewport* viewport) { FViewport = viewport; }

    // x into [X, X + Width], y into [Y, Y + Height]; unchanged without a viewport.
    TD3DVector ClampToViewport(const TD3DVector& p) const;
    // The unit's selection box seen by the camera overlaps the screen rectangle.
    bool IsInScreenRectangle(TunitBalise* unit, const TD3DVector& c1, const TD3DVector& c2);
    // The box the test above uses: centre and half-size.
    void GetSelectionBox(TunitBalise* unit, TD3DVector& centre, TD3DVector& half);
    // The unit (of a list of units) whose projected position is nearest p by the fast planar
    // distance; the first on equal distance; nil when none projects in front of the camera.
    TunitBalise* ClosestToScreenPoint(TNewList* list, const TD3DVector& p) const;
    // Every visible selectable unit whose selection box overlaps the rectangle, once each.
    void CollectVisibleUnitsInRect(const TD3DVector& c1, const TD3DVector& c2, TNewList* list);

private:
    TSuperCameraNavigator* FCamera = nullptr;
    TXalViewport* FViewport = nullptr;
    IIPickUnitTraits* FTraits = nullptr;
};

class TTourInfoPick : public TSuperXalObject, public IIUserInputDependantObject {
    XAL_CLASS(TTourInfoPick, TSuperXalObject)
public:
    // Made once on the main scene (nil: the main 3D scene); becomes the global pick, active.
    template <class T = TTourInfoPick> static T* CreateOn(TXalGraphicScene_3D* scene) {
        T* pick = XalNew<T>();
        pick->Setup(scene);
        return pick;
    }
    static TTourInfoPick* Global();
    void ReleaseResources() override;

    // ---- overridable, in this order ----
    virtual void UpdatePick();
    // The ground point under a screen point (back-buffer pixels) and its floor; the base finds
    // nothing.
    virtual bool PickAtScreenPoint(const TD3DVector& p, TD3DVector& point, bool flag, TPlancher*& floor);
    virtual bool PickAlongRay(const TD3DVector& from, const TD3DVector& to, TPlancher*& floor, TD3DVector& point);

    // Registered as a priority input dependant while active.
    void SetActive(bool on);
    bool IsActive() const { return FActive; }
    bool IsUserInputActive() override { return true; }
    void OnUserInput() override { UpdatePick(); }

    void AddDynamicLandPosition(TDynamicLandPosition* position);
    void RemoveDynamicLandPosition(TDynamicLandPosition* position);

    TunitBalise* GetUnitUnderMouse() const;
    TunitBalise* GetTargetUnitUnderMouse() const;
    TPlancher* GetPlancherUnderMouse() const;
    TPlancher* GetPlancherAtScreenCenter() const;
    float GetPickPointX() const { return FPickPoint.x; }
    float GetPickPointY() const { return FPickPoint.y; }
    float GetPickPointZ() const { return FPickPoint.z; }
    const TD3DVector& GetPickPoint() const { return FPickPoint; }
    const TD3DVector& GetPickPointFlat() const { return FPickPointFlat; }
    const TD3DVector& GetScreenCenterPoint() const { return FCenterPoint; }
    // The mouse pick of the last snapshot hit the ground (or a dynamic land position answered);
    // a miss keeps the old point, which then is not under the mouse.
    bool PickedPoint() const { return FMousePickSucceeded; }
    bool CenterPicked() const { return FCenterPickSucceeded; }
    bool IsOnDynamicLandPosition() const { return FOnLandPosition; }
    const TD3DVector& GetLastMousePoint() const { return FLastMousePoint; }

    TSuperCameraNavigator* GetCamera() const;
    TXalViewport* GetViewport() const;
    TBoxTreeNode* GetBoxTree() const;
    // Tests and the editor give the pick its own view of the world.
    void SetView(TSuperCameraNavigator* camera, TXalViewport* viewport, TBoxTreeNode* boxTree);
    TXalGraphicScene_3D* Scene = nullptr;
    bool DebugMode = false;

protected:
    void Setup(TXalGraphicScene_3D* scene);
    void SetUnitUnderMouse(TunitBalise* unit);
    void SetTargetUnitUnderMouse(TunitBalise* unit);

private:
    TXalList* FLandPositions = nullptr;
    bool FOnLandPosition = false;
    TKillableList_OneKillableXalObject* FUnitUnderMouse = nullptr;
    TKillableList_OneKillableXalObject* FTargetUnderMouse = nullptr;
    TKillableList_OneKillableXalObject* FPlancherUnderMouse = nullptr;
    TKillableList_OneKillableXalObject* FPlancherAtCenter = nullptr;
    bool FActive = false;
    TUserInputDependantCallbackObject* FCallback = nullptr;
    TD3DVector FLastMousePoint{0, 0, 0};
    bool FMousePickSucceeded = false;
    bool FCenterPickSucceeded = false;
    TD3DVector FPickPoint{0, 0, 0};
    TD3DVector FPickPointFlat{0, 0, 0};
    TD3DVector FCenterPoint{0, 0, 0};
    // Set by SetView: the pick then reads these instead of the scene's.
    TSuperCameraNavigator* FCamera = nullptr;
    TXalViewport* FViewport = nullptr;
    TBoxTreeNode* FBoxTree = nullptr;
};

// The game's pick: rays through the scene's box tree, then the units under the mouse.
class TTourInfoPickKardun : public TTourInfoPick {
    XAL_CLASS(TTourInfoPickKardun, TTourInfoPick)
public:
    void UpdatePick() override;
    bool PickAtScreenPoint(const TD3DVector& p, TD3DVector& point, bool flag, TPlancher*& floor) override;
    bool PickAlongRay(const TD3DVector& from, const TD3DVector& to, TPlancher*& floor, TD3DVector& point) override;
    void PickUnits();

private:
    // The nearest box-tree hit along the ray from `from` in direction `direction`.
    bool PickRay(const TD3DVector& from, const TD3DVector& direction, TPlancher*& floor, TD3DVector& point);
};

// Whether the current pick took its ground point from a dynamic land position (the minimap);
// false without a pick. The program puts it in the interface's import PickOnDynamicLandPosition.
bool PickIsOnDynamicLandPosition();
