/*
 * Turns a click into orders for the selected units. GiveOrder gathers the selected warriors, drops
 * those the player may not command, and chooses between an attack, a use order and a move to the
 * picked point. Dispatch then leaves out units that can't be controlled, and HandOver passes the
 * rest to the cohort helper. An order block changes hands at each of these calls, and the last
 * holder frees it if nobody can take it. Formation lists are temporary: the function that makes
 * one frees it.
 */
#include "units/orders/HelperTaskFacetGiveOrder.h"

#include <algorithm>

#include "effects/conditions/ConditionServices.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "units/UnitsContext.h"
#include "units/anim/AnimStateMachine.h"
#include "units/combat/SoldatCarac.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/WorldContext.h"
#include "world/cohort/Cohort.h"
#include "world/floors/Plancher.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/Camp.h"
#include "world/units/SelectionForUnit.h"

XAL_IMPLEMENT_CLASS(THelperTaskFacetGiveOrder)
XAL_IMPLEMENT_CLASS(THelperTaskFacetGiveOrderKardun)

namespace {
using TUnits = std::vector<TunitBalise*>;

// A warrior answers for itself; another unit is looked up through its type. Null when there is no
// unit or its type is not a warrior type.
TSoldatCarac* GiveOrderCarac(TunitBalise* unit) {
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit)) return w->GetSoldatCarac();
    auto* type = unit ? dynamic_cast<TTypeWarrior*>(unit->GetUnitType()) : nullptr;
    return type ? dynamic_cast<TSoldatCarac*>(type->SoldatCarac) : nullptr;
}

// Null for a unit that is not a warrior, or whose machine is of another class.
TAnimStateMachine* MachineOf(TunitBalise* unit) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    return w ? dynamic_cast<TAnimStateMachine*>(w->GetAnimStateMachine()) : nullptr;
}

// A formation list of the units (the caller frees it).
TFormationList* ToFormation(const TUnits& units) {
    auto* list = XalNew<TFormationList>();
    for (TunitBalise* u : units) list->AddLast(u);
    return list;
}

bool Contains(const TUnits& units, TunitBalise* u) { return std::find(units.begin(), units.end(), u) != units.end(); }
}  // namespace

// Null while no helper is installed or the installed one is of another class, so callers must test
// it.
THelperTaskFacetGiveOrder* THelperTaskFacetGiveOrder::Global() {
    return dynamic_cast<THelperTaskFacetGiveOrder*>(UnitsContext().GiveOrderHelper);
}

void THelperTaskFacetGiveOrderKardun::Install() {
    TUnitsContext& units = UnitsContext();
    // Installing the same helper twice must not free it, hence the comparison with this. A
    // different helper is freed before the slot is overwritten.
    if (units.GiveOrderHelper && units.GiveOrderHelper != this) XalFree(units.GiveOrderHelper);
    units.GiveOrderHelper = this;
}

void THelperTaskFacetGiveOrderKardun::ReleaseResources() {
    // A helper that has already been replaced leaves its successor in the slot.
    if (UnitsContext().GiveOrderHelper == this) UnitsContext().GiveOrderHelper = nullptr;
    THelperTaskFacetGiveOrder::ReleaseResources();
}

// Edits the list in place and keeps its order. FUltraControl lifts the camp test only: a unit
// without characteristics, or not Selectionnable, goes out either way.
void THelperTaskFacetGiveOrderKardun::FilterCommandable(std::vector<TunitBalise*>& units) {
    const bool everyCamp = CFFlags() && CFFlags()->FUltraControl;
    TCamp* local = WorldContext().LocalCamp;
    std::erase_if(units, [&](TunitBalise* u) {
        TSoldatCarac* carac = GiveOrderCarac(u);
        if (!carac || !carac->Selectionnable) return true;
        if (everyCamp) return false;
        return !(u->GetCamp() == local || TCamp::AreAllied(u->GetCamp(), local));
    });
}

// Both sides must agree: the clicked unit's machine accepts the user and the user's machine
// accepts the clicked unit. Empty if the clicked unit has no machine.
std::vector<TunitBalise*> THelperTaskFacetGiveOrderKardun::UnitsThatCanUse(const std::vector<TunitBalise*>& units,
                                                                         TunitBalise* clicked) {
    TUnits users;
    TAnimStateMachine* used = MachineOf(clicked);
    if (!used) return users;
    for (TunitBalise* u : units) {
        TAnimStateMachine* own = MachineOf(u);
        if (own && used->CanUtilise(u) && own->CanUtilise(clicked)) users.push_back(u);
    }
    return users;
}

TOrderInterfaceParam* THelperTaskFacetGiveOrderKardun::BuildPointOrder(const std::vector<TunitBalise*>& units,
                                                                      bool attack, bool relative) {
    IIConditionServices& services = ConditionServices();
    TD3DVector point;
    services.PickedPoint(point);
    TPlancher* floor = services.PickedFloor();
    TFormationList* list = ToFormation(units);
    TOrderInterfaceParam* block = attack
                                      ? TOrderInterfaceParam::CreateMoveAndAttack(list, relative, false, false, floor, point)
                                      : TOrderInterfaceParam::CreateToPoint(list, relative, false, false, floor, point);
    XalFree(list);
    if (block) block->TakeCurrentFormation();
    return block;
}

// Takes the block over, even when no unit can receive it. A null block is ignored, so a builder's
// result can be passed straight in.
void THelperTaskFacetGiveOrderKardun::Dispatch(const std::vector<TunitBalise*>& units, TOrderInterfaceParam* block,
                                               bool confirm) {
    if (!block) return;
    TUnits able;
    for (TunitBalise* u : units) {
        auto* w = dynamic_cast<TUnitBaliseWarrior*>(u);
        // Either counter above 0 keeps a warrior out. Units that aren't warriors have no such
        // counters and pass.
        if (w && (w->IsLobotomise() || w->IsIncontrolable())) continue;
        able.push_back(u);
    }
    if (able.empty()) {
        XalFree(block);
        return;
    }
    TFormationList* list = ToFormation(able);
    HandOver(list, block, confirm);
    XalFree(list);
}

// Skips Dispatch's control test, so a lobotomised or uncontrollable unit is given the order too,
// and without confirmation.
void THelperTaskFacetGiveOrderKardun::GiveToUnit(TunitBalise* unit, TOrderInterfaceParam* block) {
    if (!block) return;
    TFormationList* list = ToFormation({unit});
    HandOver(list, block, false);
    XalFree(list);
}

// The block goes to the cohort helper, or is freed when there is none; the list stays the
// caller's.
void THelperTaskFacetGiveOrderKardun::HandOver(TFormationList* units, TOrderInterfaceParam* block, bool confirm) {
    if (THelperCohorte* cohort = THelperCohorte::Global()) cohort->GiveOrderToFormation(units, block, confirm);
    else XalFree(block);
}

void THelperTaskFacetGiveOrderKardun::GiveOrder(bool attack, bool attackOnly, bool relative) {
    IIConditionServices& services = ConditionServices();
    TUnits working;
    {
        auto* selected = XalNew<TNewList>();
        services.GetSelectedUnits(selected);
        for (int i = 0; i < selected->GetCount(); ++i)
            if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(static_cast<TSuperXalObject*>(selected->GetItem(i))))
                if (!w->IsDying() && !w->IsXalDead()) working.push_back(w);
        XalFree(selected);
    }
    FilterCommandable(working);
    if (working.empty()) return;

    TunitBalise* clicked = services.PickedTargetUnit();
    // A unit without a camp counts as ground, and the order goes to the picked point.
    if (clicked && !clicked->GetCamp()) clicked = nullptr;
    if (clicked) {
        // A click on a transport's deck is a click on a point of the deck.
        TPlancher* floor = services.PickedFloor();
        if (floor && floor->Porteur == clicked) clicked = nullptr;
    }
    // The first unit's camp decides friend or foe for the whole group, which may also hold allied
    // units.
    TCamp* camp = working.front()->GetCamp();

    TOrderInterfaceParam* block = nullptr;
    // Clicking a unit of the group itself also means the point under the cursor.
    if (!clicked || Contains(working, clicked)) {
        block = BuildPointOrder(working, attack, relative);
    } else {
        TSoldatCarac* carac = GiveOrderCarac(clicked);
        const bool blessable = carac && carac->Blessable;
        // attackOnly allows a friend as target, but the target must be Blessable in both cases. An
        // enemy that is not falls through to the use test below.
        if ((attackOnly || !TCamp::AreFriends(clicked->GetCamp(), camp)) && blessable) {
            TFormationList* units = ToFormation(working);
            TFormationList* targets = ToFormation({clicked});
            block = TOrderInterfaceParam::CreateAttackUnit(units, false, targets);
            XalFree(units);
            XalFree(targets);
        } else {
            TUnits users = UnitsThatCanUse(working, clicked);
            if (users.empty() || attack) {
                block = BuildPointOrder(working, attack, relative);
            } else {
                TUnits others;
                for (TunitBalise* u : working)
                    if (!Contains(users, u)) others.push_back(u);
                // Units that can't use the clicked one go to the point with a block of their own,
                // sent now because the final Dispatch serves the users alone.
                if (!others.empty()) Dispatch(others, BuildPointOrder(others, attack, relative), true);
                TFormationList* userList = ToFormation(users);
                auto* clickedWarrior = dynamic_cast<TUnitBaliseWarrior*>(clicked);
                TOrderInterfaceParam* current = clickedWarrior ? clickedWarrior->GetOrderInterfaceParam() : nullptr;
                // A carrier already in a use order keeps it and gains only the new users. With A
                // among its targets and A, B, C as users, B and C are added.
                if (current && current->IsUtilise()) {
                    TFormationList* targets = current->GetTargets();
                    TUnits fresh;
                    for (TunitBalise* u : users)
                        if (!targets || !targets->Contains(u)) fresh.push_back(u);
                    TFormationList* add = ToFormation(fresh);
                    current->AddTargets(add);
                    XalFree(add);
                } else {
                    TFormationList* carrier = ToFormation({clicked});
                    // The carrier gets the matching order, naming the users as its targets,
                    // without a second confirmation.
                    Dispatch({clicked}, TOrderInterfaceParam::CreateUtilise(carrier, false, userList), false);
                    XalFree(carrier);
                }
                TFormationList* target = ToFormation({clicked});
                block = TOrderInterfaceParam::CreateUtilise(userList, false, target);
                XalFree(target);
                XalFree(userList);
                // Narrowed to the users, so the units already sent to the point don't receive the
                // use order as well.
                working = users;
            }
        }
    }
    if (block) {
        Dispatch(working, block, true);
        return;
    }
    // No block could be built, so each warrior falls back to holding its own place.
    for (TunitBalise* u : working)
        if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(u)) w->ResetOrderInterfaceParam();
}
