#pragma once
// What the effects and the units ask of the player's interface: the selection, the input
// snapshot and what lies under the mouse (one services object on top of the units' own), the
// effects' group and selection hooks, and the selection start-up.

#include <vector>

#include "units/UnitsImports.h"

class TFormationList;
class TMapInfo;

class TUiConditionServices : public TUnitsConditionServices {
public:
    // The selected warriors, in selection order.
    void GetSelectedUnits(TNewList* out) override;
    // A control's mobile; the mobiles of a control description's live controls.
    TMobile* ControlMobile(TSuperXalObject* control) override;
    void InstanceMobiles(TSuperXalObject* description, std::vector<TMobile*>& out) override;
    bool IsUnitSelected(TunitBalise* unit) override;

    bool IsLeftMouseButtonDown() override;
    bool IsRightMouseButtonDown() override;
    bool IsMiddleMouseButtonDown() override;
    bool IsMouseInInterface2D() override;
    bool IsMouseInScreen() override;
    bool IsMouseInScene3D() override;
    bool GetMousePosition(float& x, float& y) override;
    bool GetScreenSize(float& width, float& height) override;
    TMapInfo* CurrentMapInfo() override;

    TunitBalise* PickedUnit() override;
    TunitBalise* PickedTargetUnit() override;
    TPlancher* PickedFloor() override;
    // False after a mouse pick that missed.
    bool PickedPoint(TD3DVector& out) override;
    TCamp* LocalPlayerCamp() override;
};

// The effects' hooks: a group filled, the current selection replaced.
void FillSelectionGroupFromEffects(int32_t group, TFormationList* units);
void SelectUnitsFromEffects(TFormationList* units);

// The conditions' answers of the selection and the input, over the units'.
TUiConditionServices& UiConditionServices();

// The selection start-up: the first run makes the pick, the screen helper, the 2D selection
// surface, the rectangle handler, the selection and highlight handlers and loads the click
// effects; later runs switch the pick and the rectangle handler back on.
void RunSelectionStartup();
void ShutdownSelection();
