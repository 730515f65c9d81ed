#pragma once
// Conditions on the input snapshot, the picking under the mouse and the player's selection;
// they ignore the parameter object.

#include "effects/conditions/Condition.h"

class TCamp;
class TTypeWarrior;
class TunitBalise;

#define XAL_MOUSE_CONDITION(NAME)                       \
    class NAME : public TCondition {                    \
        XAL_CLASS(NAME, TCondition)                     \
    public:                                             \
        bool Evaluate(TSuperXalObject* param) override; \
    };

XAL_MOUSE_CONDITION(TConditionMouseLButtonDown)
XAL_MOUSE_CONDITION(TConditionMouseRButtonDown)
XAL_MOUSE_CONDITION(TConditionMouseMButtonDown)
XAL_MOUSE_CONDITION(TConditionMouseInInterface)
XAL_MOUSE_CONDITION(TConditionMouseInScreen)
XAL_MOUSE_CONDITION(TConditionMouseInScene3D)
XAL_MOUSE_CONDITION(TConditionMouseOnUnitUtilisable)
XAL_MOUSE_CONDITION(TConditionMouseOnPlancherDifferent)

// A flag of the terrain classification of the small case under the picked point; the
// classification is made for the test and freed after it.
class TConditionMouseOnTerrain : public TCondition {
    XAL_CLASS(TConditionMouseOnTerrain, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;

protected:
    enum class TTerrainFlag { Flat, PenteFaible, PenteForte, UnderWater };
    virtual TTerrainFlag Flag() const { return TTerrainFlag::Flat; }
};

#define XAL_MOUSE_TERRAIN_CONDITION(NAME, FLAG)                   \
    class NAME : public TConditionMouseOnTerrain {                \
        XAL_CLASS(NAME, TConditionMouseOnTerrain)                 \
    protected:                                                    \
        TTerrainFlag Flag() const override { return FLAG; }       \
    };
XAL_MOUSE_TERRAIN_CONDITION(TConditionMouseOnFlat, TTerrainFlag::Flat)
XAL_MOUSE_TERRAIN_CONDITION(TConditionMouseOnPenteFaible, TTerrainFlag::PenteFaible)
XAL_MOUSE_TERRAIN_CONDITION(TConditionMouseOnPenteForte, TTerrainFlag::PenteForte)
XAL_MOUSE_TERRAIN_CONDITION(TConditionMouseUnderWater, TTerrainFlag::UnderWater)
#undef XAL_MOUSE_TERRAIN_CONDITION

// A screen rectangle; the base holds no rectangle and answers false.
class TConditionMouseInMouseActiveArea : public TCondition {
    XAL_CLASS(TConditionMouseInMouseActiveArea, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override {
        (void)param;
        return false;
    }

protected:
    // The screen size in pixels, refreshed at each test from the display mode.
    float FScreenWidth = 0;
    float FScreenHeight = 0;
};

// The mouse lies in the rectangle given in proportions of the screen, bounds included.
class TConditionMouseInMouseActivePropRectangle : public TConditionMouseInMouseActiveArea {
    XAL_CLASS(TConditionMouseInMouseActivePropRectangle, TConditionMouseInMouseActiveArea)
public:
    bool Evaluate(TSuperXalObject* param) override;
    float MinPropX = 0;
    float MinPropY = 0;
    float MaxPropX = 0;
    float MaxPropY = 0;
};

// A unit and a floor are under the mouse, and the unit does not carry that floor.
class TConditionMouseOnUnitBalise : public TCondition {
    XAL_CLASS(TConditionMouseOnUnitBalise, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
    // The unit under the mouse as above (nil when the test fails).
    static TunitBalise* UnitUnderMouse();
};

class TConditionMouseOnUnitBaliseOfCamp : public TConditionMouseOnUnitBalise {
    XAL_CLASS(TConditionMouseOnUnitBaliseOfCamp, TConditionMouseOnUnitBalise)
public:
    bool Evaluate(TSuperXalObject* param) override;
    TCamp* Camp = nullptr;
};

class TConditionMouseOnUnitBaliseOfTypeWarrior : public TConditionMouseOnUnitBalise {
    XAL_CLASS(TConditionMouseOnUnitBaliseOfTypeWarrior, TConditionMouseOnUnitBalise)
public:
    bool Evaluate(TSuperXalObject* param) override;
    TTypeWarrior* TypeWarrior = nullptr;
};

class TConditionMouseAtLeastNUnitsSelected : public TCondition {
    XAL_CLASS(TConditionMouseAtLeastNUnitsSelected, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
    int32_t N = 0;
};

#undef XAL_MOUSE_CONDITION
