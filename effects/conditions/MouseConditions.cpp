/*
 * Answers conditions about the mouse and the selected units, asking ConditionServices for the
 * present state at each call and ignoring the parameter object. The simple ones pass one service
 * answer on. Others combine what lies under the mouse, such as a unit, a floor or a ground point,
 * with the selection or with the terrain of the current map. The unit conditions share
 * UnitUnderMouse, so they agree on when a unit counts as pointed at.
 */
#include "effects/conditions/MouseConditions.h"

#include <cmath>

#include "effects/conditions/ConditionServices.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "foundation/containers/NewList.h"
#include "world/floors/Plancher.h"
#include "world/grid/GameWorld.h"
#include "world/grid/TerrainTopology.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TConditionMouseLButtonDown)
XAL_IMPLEMENT_CLASS(TConditionMouseRButtonDown)
XAL_IMPLEMENT_CLASS(TConditionMouseMButtonDown)
XAL_IMPLEMENT_CLASS(TConditionMouseInInterface)
XAL_IMPLEMENT_CLASS(TConditionMouseInScreen)
XAL_IMPLEMENT_CLASS(TConditionMouseInScene3D)
XAL_IMPLEMENT_CLASS(TConditionMouseOnUnitUtilisable)
XAL_IMPLEMENT_CLASS(TConditionMouseOnPlancherDifferent)
XAL_IMPLEMENT_CLASS(TConditionMouseInMouseActiveArea)
XAL_IMPLEMENT_CLASS(TConditionMouseOnTerrain)
XAL_MARK_INTERNAL(TConditionMouseOnTerrain)
XAL_IMPLEMENT_CLASS(TConditionMouseOnFlat)
XAL_IMPLEMENT_CLASS(TConditionMouseOnPenteFaible)
XAL_IMPLEMENT_CLASS(TConditionMouseOnPenteForte)
XAL_IMPLEMENT_CLASS(TConditionMouseUnderWater)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionMouseInMouseActivePropRectangle)
void TConditionMouseInMouseActivePropRectangle::BindProperties(
    TPropertyBinder<TConditionMouseInMouseActivePropRectangle>& b) {
    b.prop("MinPropX", &TConditionMouseInMouseActivePropRectangle::MinPropX);
    b.prop("MinPropY", &TConditionMouseInMouseActivePropRectangle::MinPropY);
    b.prop("MaxPropX", &TConditionMouseInMouseActivePropRectangle::MaxPropX);
    b.prop("MaxPropY", &TConditionMouseInMouseActivePropRectangle::MaxPropY);
}
XAL_IMPLEMENT_CLASS(TConditionMouseOnUnitBalise)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionMouseOnUnitBaliseOfCamp)
void TConditionMouseOnUnitBaliseOfCamp::BindProperties(TPropertyBinder<TConditionMouseOnUnitBaliseOfCamp>& b) {
    b.prop("Camp", &TConditionMouseOnUnitBaliseOfCamp::Camp);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionMouseOnUnitBaliseOfTypeWarrior)
void TConditionMouseOnUnitBaliseOfTypeWarrior::BindProperties(
    TPropertyBinder<TConditionMouseOnUnitBaliseOfTypeWarrior>& b) {
    b.prop("TypeWarrior", &TConditionMouseOnUnitBaliseOfTypeWarrior::TypeWarrior);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionMouseAtLeastNUnitsSelected)
void TConditionMouseAtLeastNUnitsSelected::BindProperties(TPropertyBinder<TConditionMouseAtLeastNUnitsSelected>& b) {
    b.prop("N", &TConditionMouseAtLeastNUnitsSelected::N);
}

// The parameter is unnamed because the answer does not depend on the order or effect that asks;
// the same holds for the five conditions below.
bool TConditionMouseLButtonDown::Evaluate(TSuperXalObject*) { return ConditionServices().IsLeftMouseButtonDown(); }
bool TConditionMouseRButtonDown::Evaluate(TSuperXalObject*) { return ConditionServices().IsRightMouseButtonDown(); }
bool TConditionMouseMButtonDown::Evaluate(TSuperXalObject*) { return ConditionServices().IsMiddleMouseButtonDown(); }
bool TConditionMouseInInterface::Evaluate(TSuperXalObject*) { return ConditionServices().IsMouseInInterface2D(); }
bool TConditionMouseInScreen::Evaluate(TSuperXalObject*) { return ConditionServices().IsMouseInScreen(); }
bool TConditionMouseInScene3D::Evaluate(TSuperXalObject*) { return ConditionServices().IsMouseInScene3D(); }

// Turns the mouse position into proportions of the screen, so the limits do not depend on the
// resolution: x 512 on a width of 1024 gives 0.5. The borders belong to the rectangle.
bool TConditionMouseInMouseActivePropRectangle::Evaluate(TSuperXalObject* param) {
    (void)param;
    IIConditionServices& services = ConditionServices();
    float w = 0, h = 0;
    // The last size received is kept in the object, so a call for which the service has no size
    // still works with the earlier one.
    if (services.GetScreenSize(w, h)) {
        FScreenWidth = w;
        FScreenHeight = h;
    }
    float x = 0, y = 0;
    // No size yet: no proportion can be computed.
    if (!services.GetMousePosition(x, y) || FScreenWidth <= 0 || FScreenHeight <= 0) return false;
    const float px = x / FScreenWidth, py = y / FScreenHeight;
    return px >= MinPropX && px <= MaxPropX && py >= MinPropY && py <= MaxPropY;
}

// A unit counts only when a floor was picked with it and that floor is not carried by the unit
// itself. Pointing at a unit's own floor therefore gives null, as does a pick without a floor.
TunitBalise* TConditionMouseOnUnitBalise::UnitUnderMouse() {
    IIConditionServices& services = ConditionServices();
    TunitBalise* unit = services.PickedUnit();
    TPlancher* floor = services.PickedFloor();
    if (!unit || !floor || floor->Porteur == unit) return nullptr;
    return unit;
}

bool TConditionMouseOnUnitBalise::Evaluate(TSuperXalObject* param) {
    (void)param;
    return UnitUnderMouse() != nullptr;
}

// Compares camp pointers, so with Camp left null only a unit without a camp matches.
bool TConditionMouseOnUnitBaliseOfCamp::Evaluate(TSuperXalObject* param) {
    (void)param;
    TunitBalise* unit = UnitUnderMouse();
    return unit && unit->GetCamp() == Camp;
}

bool TConditionMouseOnUnitBaliseOfTypeWarrior::Evaluate(TSuperXalObject* param) {
    (void)param;
    TunitBalise* unit = UnitUnderMouse();
    return unit && unit->GetUnitType() == TypeWarrior;
}

// N itself is enough. With N at 0 or below the answer is true even for an empty selection.
bool TConditionMouseAtLeastNUnitsSelected::Evaluate(TSuperXalObject* param) {
    (void)param;
    TNewList* selected = XalNew<TNewList>();
    // The service fills a list that this method made, so it is freed here once the count is taken.
    ConditionServices().GetSelectedUnits(selected);
    const bool enough = selected->GetCount() >= N;
    XalFree(selected);
    return enough;
}

// True only if each selected unit passes against the unit under the mouse: it is another unit of
// the same camp, and CanUtilise holds in both directions. If the target is itself selected, the
// answer is false.
bool TConditionMouseOnUnitUtilisable::Evaluate(TSuperXalObject* param) {
    (void)param;
    IIConditionServices& services = ConditionServices();
    TunitBalise* target = TConditionMouseOnUnitBalise::UnitUnderMouse();
    // Returns before the list is made, so there is nothing to free on this path.
    if (!target) return false;
    TNewList* selected = XalNew<TNewList>();
    services.GetSelectedUnits(selected);
    // Starting from the count makes an empty selection answer false; otherwise the loop would
    // reject nothing and leave it true. The loop stops at the first unit that fails.
    bool usable = selected->GetCount() > 0;
    for (int i = 0; i < selected->GetCount() && usable; ++i) {
        auto* u = dynamic_cast<TunitBalise*>(selected->GetItem(i));
        usable = u && u != target && u->GetCamp() == target->GetCamp() && services.CanUtilise(u, target) &&
                 services.CanUtilise(target, u);
    }
    XalFree(selected);
    return usable;
}

// True when there is a selection and none of it stands on the picked floor. With three units
// selected and one of them on that floor, the answer is false.
bool TConditionMouseOnPlancherDifferent::Evaluate(TSuperXalObject* param) {
    (void)param;
    IIConditionServices& services = ConditionServices();
    TPlancher* floor = services.PickedFloor();
    if (!floor) return false;
    TNewList* selected = XalNew<TNewList>();
    services.GetSelectedUnits(selected);
    bool different = selected->GetCount() > 0;
    for (int i = 0; i < selected->GetCount() && different; ++i) {
        auto* u = dynamic_cast<TunitBalise*>(selected->GetItem(i));
        TMobilePosition* p = u ? u->GetMobilePosition() : nullptr;
        // A selected item without a position stands on no floor, so it counts as being elsewhere
        // and does not make the answer false.
        different = !p || p->GetPlancher() != floor;
    }
    XalFree(selected);
    return different;
}

// Finds the small case under the picked ground point and asks it one question, chosen by Flag().
// The topology and the case are created for this call and freed before it returns.
bool TConditionMouseOnTerrain::Evaluate(TSuperXalObject* param) {
    (void)param;
    IIConditionServices& services = ConditionServices();
    TD3DVector point;
    TGameWorld* world = CurrentGameWorld();
    TMapInfo* map = services.CurrentMapInfo();
    if (!world || !map || !services.PickedPoint(point)) return false;
    // Both sizes are divisors below, so a world without an extent has to be turned away first.
    if (world->GetWorldSizeX() <= 0 || world->GetWorldSizeY() <= 0) return false;
    TTerrainTopology* topology = TTerrainTopology::CreateForMap(map);
    if (!topology) return false;
    const int32_t countX = topology->GetSmallCaseCountX(), countY = topology->GetSmallCaseCountY();
    // Scales the world position to a case index: with 200 cases over a width of 1000, x 503 gives
    // 100.6, hence column 100. floor sends a slightly negative x to -1, which the range test
    // rejects, where a plain cast would give column 0.
    const auto column = int32_t(std::floor(float(countX) * point.x / world->GetWorldSizeX()));
    const auto row = int32_t(std::floor(float(countY) * point.y / world->GetWorldSizeY()));
    bool answer = false;
    // A point picked off the map has no small case.
    if (column >= 0 && column < countX && row >= 0 && row < countY) {
        TBasicCaseTopology* cell = topology->ClassifySmallCase(column, row);
        // answer stays false when no case comes back.
        if (cell) {
            switch (Flag()) {
                case TTerrainFlag::Flat: answer = cell->IsPlaine(); break;
                case TTerrainFlag::PenteFaible: answer = cell->IsPenteFaible(); break;
                case TTerrainFlag::PenteForte: answer = cell->IsPenteForte(); break;
                case TTerrainFlag::UnderWater: answer = cell->IsMer(); break;
            }
            // The case is freed before the topology that produced it, once the answer has been
            // copied into a plain bool.
            XalFree(cell);
        }
    }
    XalFree(topology);
    return answer;
}
