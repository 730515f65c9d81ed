#pragma once
// What conditions ask of the subsystems above the effects (units and their animation state
// machines, the player's selection, the input snapshot and the picking service, AI evaluators).
// Each answer here is the one of a game without that subsystem; the subsystem installs its own
// services object in the effects context (EffectsImports().ConditionServices) and overrides
// what it knows.

#include <cstdint>
#include <vector>

#include "foundation/math/D3DVector.h"

class TunitBalise;
class TCamp;
class TNewList;
class TPlancher;
class TMobile;
class TMapInfo;
class TSuperXalObject;

class IIConditionServices {
public:
    virtual ~IIConditionServices() = default;

    // ---- units ----
    // The unit's animation state machine says it always flies.
    virtual bool IsToujoursVolant(TunitBalise* unit) { (void)unit; return false; }
    // Counters of uncontrollable states (spells) and of lobotomy.
    virtual int32_t UncontrollableCount(TunitBalise* unit) { (void)unit; return 0; }
    virtual int32_t LobotomyCount(TunitBalise* unit) { (void)unit; return 0; }
    // The unit's state machine carries troops; and whether that container is full or empty.
    virtual bool HasTroopContainer(TunitBalise* unit) { (void)unit; return false; }
    virtual bool IsTroopContainerFull(TunitBalise* unit) { (void)unit; return false; }
    virtual bool IsTroopContainerEmpty(TunitBalise* unit) { (void)unit; return false; }
    // The state machine of `user` accepts using `used`.
    virtual bool CanUtilise(TunitBalise* user, TunitBalise* used) { (void)user, (void)used; return false; }
    // One of the permanent structural units (lifts, camp markers) that unit creation marks.
    virtual bool IsStructuralUnit(TunitBalise* unit) { (void)unit; return false; }
    // The unit's reaction mode is the sentinel mode.
    virtual bool IsModeSentinelle(TunitBalise* unit) { (void)unit; return false; }

    // The camp's own marker unit (nil when it has none).
    virtual TunitBalise* CampMarkerUnit(TCamp* camp) { (void)camp; return nullptr; }

    // ---- the local player ----
    virtual TCamp* LocalPlayerCamp() { return nullptr; }
    // The player's current selection, in selection order, appended to `out`.
    virtual void GetSelectedUnits(TNewList* out) { (void)out; }
    virtual bool IsUnitSelected(TunitBalise* unit) { (void)unit; return false; }

    // ---- input snapshot and picking ----
    virtual bool IsLeftMouseButtonDown() { return false; }
    virtual bool IsRightMouseButtonDown() { return false; }
    virtual bool IsMiddleMouseButtonDown() { return false; }
    virtual bool IsMouseInInterface2D() { return false; }
    virtual bool IsMouseInScreen() { return false; }
    virtual bool IsMouseInScene3D() { return false; }
    // The mouse in pixels; false without a mouse.
    virtual bool GetMousePosition(float& x, float& y) { x = y = 0; return false; }
    // The current display mode's size in pixels; false without a device.
    virtual bool GetScreenSize(float& width, float& height) { width = height = 0; return false; }
    // The unit and the floor under the mouse, and the picked point (false: nothing picked).
    virtual TunitBalise* PickedUnit() { return nullptr; }
    // The unit to take as an order's target under the mouse (an enemy before a friend).
    virtual TunitBalise* PickedTargetUnit() { return PickedUnit(); }
    virtual TPlancher* PickedFloor() { return nullptr; }
    virtual bool PickedPoint(TD3DVector& out) { out = kVecZero; return false; }
    // The running map's description, for the terrain classification under the mouse.
    virtual TMapInfo* CurrentMapInfo() { return nullptr; }
    // The mobile of an interface control registered in the database (nil for anything else).
    virtual TMobile* ControlMobile(TSuperXalObject* control) { (void)control; return nullptr; }
    // The mobiles of the live controls made from an interface-control description, in the order
    // the description keeps them (nothing for anything else).
    virtual void InstanceMobiles(TSuperXalObject* description, std::vector<TMobile*>& out) {
        (void)description, (void)out;
    }
};

// The installed services, else the answers of a game without those subsystems.
IIConditionServices& ConditionServices();
