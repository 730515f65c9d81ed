/*
 * Effect actions that send a unit somewhere or change what it is tied to. Execute receives the
 * unit acted on, while the context may supply a source unit, such as the building it came from or
 * the carrier using it. New orders are fresh blocks passed to GiveAptitudeOrderToUnit, which takes
 * them over. A null unit makes each action do nothing.
 */
#include "units/aptitudes/EffetActionOrdres.h"

#include "effects/properties/AdditionalProperty.h"
#include "foundation/containers/NewList.h"
#include "platform/Dialog.h"
#include "units/aptitudes/RallyPoint.h"
#include "units/aptitudes/Aptitudes.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/WorldContext.h"
#include "world/floors/Plancher.h"
#include "world/movement/WayPathUnit.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/path/GameWorldPathCells.h"
#include "world/path/MacroBlock.h"
#include "world/path/PathControlerCase.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TEffetActionOrdreDeResterSurPlace)
XAL_IMPLEMENT_CLASS(TEffetActionOrdreDeTrouverUnePlaceLibre)
XAL_IMPLEMENT_CLASS(TEffetActionForgetUtilise)
XAL_IMPLEMENT_CLASS(TEffetActionRejoindreRallyPoint)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetActionCreateAdditionalProperty_IFN)
void TEffetActionCreateAdditionalProperty_IFN::BindProperties(
    TPropertyBinder<TEffetActionCreateAdditionalProperty_IFN>& b) {
    // Owned by the action: ReleaseResources frees it, and units receive clones.
    b.prop("AdditionalProperty", &TEffetActionCreateAdditionalProperty_IFN::AdditionalProperty).owned();
}

namespace {
// A dying or dead source counts as none, and so does a missing context, so callers only test for
// null.
TunitBalise* ActionSourceUnit(TEffetContextParam* context) {
    TunitBalise* source = context ? context->GetSourceUnitBalise() : nullptr;
    return source && !source->IsDying() && !source->IsXalDead() ? source : nullptr;
}

// Marks the path case under the point as taken while the search runs.
TPathControlerCaseModificator* ActionBlockCase(TPlancher* floor, const TD3DVector& point) {
    // Returns null when there is no floor or no cell under the point. Any other result must go
    // back through ActionUnblockCase, or the cell stays marked as occupied.
    TPathControlerCase* cell = floor ? floor->GetCaseAt(point) : nullptr;
    if (!cell) return nullptr;
    // Level 100 makes it an occupation on cells of every size.
    auto* m = XalNew<TPathControlerCaseModificator>(uint16_t(100), 10000.0f, 0.0f, false, nullptr, nullptr);
    TPathControlerCase::AddModificator(cell, m);
    return m;
}

// Accepts null, so the result of ActionBlockCase can be passed on unchecked. The modificator
// leaves its cell before it is freed; otherwise the cell would keep a dangling pointer.
void ActionUnblockCase(TPathControlerCaseModificator* m) {
    if (!m) return;
    if (m->Cell) TPathControlerCase::RemoveModificator(m->Cell, m);
    XalFree(m);
}
}  // namespace

void TEffetActionOrdreDeResterSurPlace::Execute(TunitBalise* unit, TEffetContextParam* context) {
    (void)context;
    if (!unit) return;
    TD3DVector p;
    unit->GetPosition(p);
    // The destination is the unit's own position on its own floor, which makes it stay where it
    // is.
    GiveAptitudeOrderToUnit(unit, TOrderInterfaceParam::CreateMoveAndAttackForUnit(unit, false, true, false,
                                                                                   WayPathUnit::FloorOf(unit), p));
}

void TEffetActionOrdreDeTrouverUnePlaceLibre::Execute(TunitBalise* unit, TEffetContextParam* context) {
    if (!unit) return;
    TPathControlerCaseEvaluator* evaluator = WayPathUnit::Evaluator(unit);
    TPlancher* floor = WayPathUnit::FloorOf(unit);
    if (!evaluator || !floor) return;
    TD3DVector here;
    unit->GetPosition(here);

    // The unit's own cell is marked so that the search looks for a place other than the current
    // one. The source's cell is marked too, on the source's own floor, which may be a different
    // one. No return may be added before both marks are removed.
    TPathControlerCaseModificator* own = ActionBlockCase(floor, here);
    TPathControlerCaseModificator* source = nullptr;
    if (TunitBalise* s = ActionSourceUnit(context))
        if (TPlancher* sf = WayPathUnit::FloorOf(s)) {
            TD3DVector sp;
            s->GetPosition(sp);
            source = ActionBlockCase(sf, sp);
        }
    // Both results start at the unit's present place, which remains the destination if the search
    // writes nothing.
    TPlancher* foundFloor = floor;
    TD3DVector found = here;
    THelperSpiraleGameWorld local;
    THelperSpiraleGameWorld* spirale = WorldContext().Movement.Spirale;
    (spirale ? spirale : &local)->FindFreePosition(here, floor, true, unit, foundFloor, found, evaluator);
    // The marks come off before the reachability test and the order, so neither meets these
    // temporary occupations.
    ActionUnblockCase(source);
    ActionUnblockCase(own);
    if (!foundFloor) foundFloor = floor;

    // A free place the unit cannot walk to: it is put there.
    TCacheMacroBlockPath* cache = TCacheMacroBlockPath::Global();
    if (evaluator->IsActive() && cache) {
        TPathControlerCase* from = floor->GetCaseAt(here);
        TPathControlerCase* to = foundFloor->GetCaseAt(found);
        TPathControlerCaseMacro* a = from ? from->GetMacro() : nullptr;
        TPathControlerCaseMacro* b = to ? to->GetMacro() : nullptr;
        // The test needs a macro cell at both ends. If either is missing, the unit is not moved
        // directly and simply gets the order below.
        if (a && b && !cache->IsReachable(a, b, evaluator)) {
            TD3DVector placed = found;
            // The height is taken from the floor that was found, which may not be the one the unit
            // stood on.
            placed.z = foundFloor->GetAltitude(found);
            TD3DVector heading = kVecX;
            WayPathUnit::SubmitPosition(unit, placed, heading, 0, foundFloor);
        }
    }
    // Given in both cases. For a unit that was just put there, the destination is the place it was
    // moved to.
    GiveAptitudeOrderToUnit(unit, TOrderInterfaceParam::CreateToPointForUnit(unit, false, false, false, foundFloor, found));
}

// Takes the unit off the target list of the source's use order. The order itself stays: with three
// targets, the other two are still used. Orders of other kinds are left alone.
void TEffetActionForgetUtilise::Execute(TunitBalise* unit, TEffetContextParam* context) {
    TunitBalise* source = ActionSourceUnit(context);
    auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(source);
    TOrderInterfaceParam* order = warrior ? warrior->GetOrderInterfaceParam() : WayPathUnit::OrderParam(source);
    if (!unit || !order || !order->IsUtilise()) return;
    TFormationList* targets = order->GetTargets();
    if (targets && targets->Contains(unit)) targets->Remove(unit);
}

void TEffetActionRejoindreRallyPoint::Execute(TunitBalise* unit, TEffetContextParam* context) {
    TunitBalise* building = ActionSourceUnit(context);
    IIRallyPoint* rally = building ? RallyPointOf(building) : nullptr;
    TOrderInterfaceParam* order = rally ? rally->GetRallyPoint() : nullptr;
    if (!unit || !order) return;
    // The building keeps its rally order for the units that follow; this unit gets a copy, since
    // the block is handed over below.
    TOrderInterfaceParam* copy = order->CloneForUnit(unit);
    if (!copy) return;
    // Only moves are spread, so that units leaving one after another do not all head for the same
    // spot. Orders aimed at a target keep their point. The value in spread is the shifted point
    // itself, not just the offset.
    if (copy->IsMove() || copy->IsMoveAndAttack()) {
        TD3DVector spread;
        RandomOffsetXY(copy->GetPointPicked(), spread, kSpread);
        copy->FPoint = spread;
    }
    GiveAptitudeOrderToUnit(unit, copy);
}

void TEffetActionCreateAdditionalProperty_IFN::XalLoaded() {
    TEffetAction::XalLoaded();
    // Only reported here, so Execute has to test for the missing property again.
    if (!AdditionalProperty)
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                             "Il faut definir AdditionalProperty dans " + ClassName());
}

void TEffetActionCreateAdditionalProperty_IFN::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TEffetAction::ReleaseResources();
}

void TEffetActionCreateAdditionalProperty_IFN::Execute(TunitBalise* unit, TEffetContextParam* context) {
    (void)context;
    if (!unit || !AdditionalProperty) return;
    if (!GetAdditionalPropertyList(unit, true)) return;
    // A property of the same name already on the unit is kept with its present value, so running
    // the action twice adds it once.
    if (FindAdditionalProperty(unit, AdditionalProperty->PropertyName)) return;
    auto* copy = dynamic_cast<TAdditionalProperty*>(AdditionalProperty->Clone());
    if (copy) AddAdditionalProperty(unit, copy);
}
