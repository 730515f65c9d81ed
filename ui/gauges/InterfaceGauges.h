#pragma once
// Two services that tie interface controls to the game world. Gauges: modificators that scale a
// control's look (a health bar, a charge bar) by a ratio read from the unit the control stands
// for. The minimap land position: the mouse over the minimap control counts, for the pick, as a
// point on the land.

#include <cstdint>

#include "effects/transform/EffetModificatorClasses.h"
#include "ui/pick/TourInfoPick.h"

class TIFControl;
class TXalWinControl;

// ---- gauges ----

// Runs on the control's look; the unit is the one its parameter object stands for.
class TOrder_NewEffet_ScaleWithFromXalWinControl : public TOrder_NewEffet_ScaleWithContextValue {
    XAL_CLASS(TOrder_NewEffet_ScaleWithFromXalWinControl, TOrder_NewEffet_ScaleWithContextValue)
public:
    // The parameter object the effect was launched with (a control's), kept by reference: the
    // order runs on the control's look and dies with it, before the control's parameter.
    void SetParamObject(TSuperXalObject* param) { FParamObject = param; }
    TSuperXalObject* GetParamObject() const { return FParamObject; }
    // The unit of the parameter object (a control whose parameter is another object answers for
    // that one); without one, the unit of the effect's support; for a control that is its own
    // parameter or a support without a unit, the first selected unit. Nil when none or dead.
    TunitBalise* GetContextUnit() const;

protected:
    TSuperXalObject* FParamObject = nullptr;
};

class TOrder_NewEffet_ScaleWithFromXalWinControlPV : public TOrder_NewEffet_ScaleWithFromXalWinControl {
    XAL_CLASS(TOrder_NewEffet_ScaleWithFromXalWinControlPV, TOrder_NewEffet_ScaleWithFromXalWinControl)
public:
    // Hit points over their maximum; 0 without a unit or fight rules, and over a maximum of 0.
    float GetContextValue() override;
};

class TOrder_NewEffet_ScaleWithFromXalWinControlAdditionalProperty : public TOrder_NewEffet_ScaleWithFromXalWinControl {
    XAL_CLASS(TOrder_NewEffet_ScaleWithFromXalWinControlAdditionalProperty, TOrder_NewEffet_ScaleWithFromXalWinControl)
public:
    // Value over maximum of the unit's single property named by the modificator; with a target
    // selector, the last selected unit that has one.
    float GetContextValue() override;
};

// The modificators: their order gets the parameter object the control launched them with.
class TScaleFromPVModificator_XalWinControl : public TScaleFromContextModificator {
    XAL_CLASS(TScaleFromPVModificator_XalWinControl, TScaleFromContextModificator)
public:
    TXalClassRef ContextOrderClass() const override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
};

// Its keys CibleParam and PropertyName, and the load check on PropertyName, are the plain
// additional-property gauge's.
class TScaleFromAdditionalPropertyModificator_XalWinControl : public TScaleFromAdditionalPropertyModificator {
    XAL_CLASS(TScaleFromAdditionalPropertyModificator_XalWinControl, TScaleFromAdditionalPropertyModificator)
public:
    TXalClassRef ContextOrderClass() const override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
};

// ---- the minimap as land ----

class TDynamicLandPositionMinimap : public TDynamicLandPosition {
    XAL_CLASS(TDynamicLandPositionMinimap, TDynamicLandPosition)
public:
    // The minimap control is alive and visible and the mouse is inside its definition's size.
    bool IsUnderMouse() override;
    // The mouse's place on the minimap scaled to the square world, at the ground's altitude
    // (never below the sea); the origin without a minimap control.
    void GetLandPosition(TD3DVector& out) override;
    // The world's main floor.
    TPlancher* GetPlancher() override;

    // The live control of the definition (registered by name with AddInDatabase); nil when none.
    TXalWinControl* GetMinimapControl() const;

    TIFControl* IFControlMinimap = nullptr;
    int32_t TailleMinimap = 0;  // read from the data, not used
    int32_t GameWorldNombreCasesX = 0;
    float GameWorldCaseSize = 0;

private:
    // The mouse in the control's frame; false without a control or an input state.
    bool MouseInControl(TD3DVector& local) const;
};

void AppendInterfaceGaugeClasses(std::vector<TXalClassRef>& list);
