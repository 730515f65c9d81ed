#pragma once
// The player's mouse orders: the selected warriors and what lies under the mouse become order
// blocks (a move, a move that fights on the way, an attack on a unit, the use of a transport, a
// lift or a building) handed to the cohort helper, which forms the groups. The selection and
// the pick are read through the condition services the interface installs.

#include <cstdint>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TAnimStateMachine;
class TFormationList;
class TOrderInterfaceParam;
class TunitBalise;

class THelperTaskFacetGiveOrder : public TSuperXalObject {
    XAL_CLASS(THelperTaskFacetGiveOrder, TSuperXalObject)
public:
    // ---- overridable, in this order ----
    virtual void GiveOrder(bool attack, bool attackOnly, bool relative) { (void)attack, (void)attackOnly, (void)relative; }
    virtual void Reserved33() {}

    // The global helper (nil before the unit-base start-up).
    static THelperTaskFacetGiveOrder* Global();
};

class THelperTaskFacetGiveOrderKardun : public THelperTaskFacetGiveOrder {
    XAL_CLASS(THelperTaskFacetGiveOrderKardun, THelperTaskFacetGiveOrder)
public:
    // Made, it becomes the global helper (freeing a previous one).
    template <class T = THelperTaskFacetGiveOrderKardun> static T* Create() {
        T* h = XalNew<T>();
        h->Install();
        return h;
    }
    void ReleaseResources() override;

    void GiveOrder(bool attack, bool attackOnly, bool relative) override;

    // Takes out the units without soldier characteristics, those not selectable and, unless
    // every camp may be commanded, those not allied to the player's camp.
    static void FilterCommandable(std::vector<TunitBalise*>& units);
    // The units that the clicked unit's machine accepts and whose own machine accepts it.
    static std::vector<TunitBalise*> UnitsThatCanUse(const std::vector<TunitBalise*>& units, TunitBalise* clicked);
    // A move (or move-and-attack) block of the units to the point and floor under the mouse,
    // in the interface's current formation.
    static TOrderInterfaceParam* BuildPointOrder(const std::vector<TunitBalise*>& units, bool attack, bool relative);
    // The units that are neither lobotomised nor uncontrollable get the block; with none left
    // the block is freed.
    void Dispatch(const std::vector<TunitBalise*>& units, TOrderInterfaceParam* block, bool confirm);
    // One unit gets the block as it is, whatever its state (the orders of effect actions).
    void GiveToUnit(TunitBalise* unit, TOrderInterfaceParam* block);

protected:
    void Install();
    // The cohort helper's GiveOrderToFormation (the block freed without one); tests watch here.
    virtual void HandOver(TFormationList* units, TOrderInterfaceParam* block, bool confirm);
};
