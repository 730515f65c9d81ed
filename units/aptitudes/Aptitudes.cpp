/*
 * Turns a press on a command icon into orders or launched effects. An executable aptitude creates
 * a notify object whose event runs OnExecute, which calls the virtual DoExecute. Move, attack and
 * line commands leave the whole job to the global give-order helper. Hold, action and unload build
 * their own blocks from the selected warriors and send them through DispatchAptitudeOrder, while
 * rally commands hand the block to the building itself. Selection and picked point are read afresh
 * at each call, so nothing found while testing a button is kept for its execution.
 */
#include "units/aptitudes/Aptitudes.h"

#include "effects/conditions/Condition.h"
#include "effects/conditions/ConditionServices.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "effects/passages/EffetActionPassage.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "platform/Dialog.h"
#include "units/aptitudes/RallyPoint.h"
#include "units/aptitudes/XalValueAccesseursByName.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/orders/HelperTaskFacetGiveOrder.h"
#include "units/warps/Warp.h"
#include "world/cohort/Cohort.h"
#include "world/cohort/UnitBaliseClick.h"
#include "world/floors/Plancher.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/UnitBaliseMinimal.h"

XAL_IMPLEMENT_CLASS(TSpecialAptitude)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSpecialAptitudeSkullRing)
void TSpecialAptitudeSkullRing::BindProperties(TPropertyBinder<TSpecialAptitudeSkullRing>& b) {
    b.prop("Icone", &TSpecialAptitudeSkullRing::Icone);
    b.prop("Categorie", &TSpecialAptitudeSkullRing::Categorie);
    b.prop("ConditionPossible", &TSpecialAptitudeSkullRing::ConditionPossible);
    b.prop("ConditionVisible", &TSpecialAptitudeSkullRing::ConditionVisible);
    // The six entries from here on are computed or created at run time, so they are read-only and
    // not stored; the four above are the settable ones.
    b.readonly("IsPossible", &TSpecialAptitudeSkullRing::IsPossible).stored(false);
    b.readonly("IsVisible", &TSpecialAptitudeSkullRing::IsVisible).stored(false);
    b.readonly("IsHidden", &TSpecialAptitudeSkullRing::IsHidden).stored(false);
    b.readonly("IsPossibleAccesseur", &TSpecialAptitudeSkullRing::GetIsPossibleAccesseur).stored(false);
    b.readonly("IsVisibleAccesseur", &TSpecialAptitudeSkullRing::GetIsVisibleAccesseur).stored(false);
    b.readonly("IsHiddenAccesseur", &TSpecialAptitudeSkullRing::GetIsHiddenAccesseur).stored(false);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSpecialAptitude_WithExecute)
void TSpecialAptitude_WithExecute::BindProperties(TPropertyBinder<TSpecialAptitude_WithExecute>& b) {
    // Not stored, because AfterConstruction creates the object anew for each aptitude.
    b.readonly("Execute", &TSpecialAptitude_WithExecute::GetExecute).stored(false);
}
XAL_IMPLEMENT_CLASS(TSpecialAptitudeMove)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSpecialAptitudeAttack)
void TSpecialAptitudeAttack::BindProperties(TPropertyBinder<TSpecialAptitudeAttack>& b) {
    b.prop("AttaqueSeule", &TSpecialAptitudeAttack::AttaqueSeule);
}
XAL_IMPLEMENT_CLASS(TSpecialAptitudeStop)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSpecialAptitudeLigne)
void TSpecialAptitudeLigne::BindProperties(TPropertyBinder<TSpecialAptitudeLigne>& b) {
    b.prop("MoveAndAttack", &TSpecialAptitudeLigne::MoveAndAttack);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSpecialAptitudeAction)
void TSpecialAptitudeAction::BindProperties(TPropertyBinder<TSpecialAptitudeAction>& b) {
    b.prop("AnimAction", &TSpecialAptitudeAction::AnimAction);
}
XAL_IMPLEMENT_CLASS(TSpecialAptitudeDefault)
XAL_IMPLEMENT_CLASS(TSpecialAptitudeDecharge)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSpecialAptitudeSetRallyPoint)
void TSpecialAptitudeSetRallyPoint::BindProperties(TPropertyBinder<TSpecialAptitudeSetRallyPoint>& b) {
    b.prop("IsMoveAndAttack", &TSpecialAptitudeSetRallyPoint::IsMoveAndAttack);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSpecialAptitude_WithEffet)
void TSpecialAptitude_WithEffet::BindProperties(TPropertyBinder<TSpecialAptitude_WithEffet>& b) {
    b.prop("Effet", &TSpecialAptitude_WithEffet::Effet);
}
XAL_IMPLEMENT_CLASS(TSpecialAptitude_WithEffetAtPosition)
XAL_IMPLEMENT_CLASS(TSpecialAptitude_WithEffetAtDefaultPosition)
XAL_IMPLEMENT_CLASS(TSpecialAptitude_WithEffetAtPointedUnit_IFP)

namespace {
using TAptUnits = std::vector<TunitBalise*>;

// The selected warriors that still live and that the player may command (an enemy shown in
// the selection is never ordered), in selection order.
TAptUnits AptSelectedWarriors() {
    TAptUnits out;
    // A temporary list for the service to fill. Freeing it below leaves the units alone, since the
    // result holds plain pointers to them. Null entries and selected objects that are not warriors
    // fall out at the dynamic_cast.
    auto* selected = XalNew<TNewList>();
    ConditionServices().GetSelectedUnits(selected);
    for (int i = 0; i < selected->GetCount(); ++i)
        if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(static_cast<TSuperXalObject*>(selected->GetItem(i))))
            if (!w->IsDying() && !w->IsXalDead()) out.push_back(w);
    XalFree(selected);
    THelperTaskFacetGiveOrderKardun::FilterCommandable(out);
    return out;
}

// The caller owns the list and frees it with XalFree once the order block has been created or
// given. An empty vector gives an empty list, not null.
TFormationList* AptFormation(const TAptUnits& units) {
    auto* list = XalNew<TFormationList>();
    for (TunitBalise* u : units) list->AddLast(u);
    return list;
}

// Point and floor belong together and are read in one go. The floor may be null, so test it before
// calling anything on it.
void AptPick(TD3DVector& point, TPlancher*& floor) {
    IIConditionServices& services = ConditionServices();
    services.PickedPoint(point);
    floor = services.PickedFloor();
}

// The warp of the unit's machine while it holds at least one unit.
TWarp* AptLoadedWarp(TunitBalise* unit) {
    // Null covers three cases alike: no machine offering a warp, a warp of another type, and an
    // empty warp. Callers therefore need a single test before they use the contained units.
    auto* with = UnitMachineOffers<IIWithWarp>(unit);
    auto* warp = with ? dynamic_cast<TWarp*>(with->GetWarp()) : nullptr;
    return warp && warp->Count() > 0 ? warp : nullptr;
}

// False for null and for units that are not warriors.
bool AptHasMachine(TunitBalise* unit) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    return w && w->GetAnimStateMachine();
}

// Null objects and objects without enumerable resources are passed over, so callers can hand in
// optional references unchecked.
void AptEnumerate(TSuperXalObject* o, TNewList* list) {
    if (auto* e = dynamic_cast<IIXalRessourceEnumerable*>(o)) e->EnumerateRessources(list);
}

// The pointer must rest on the 3D view.
bool AptMouseOnScene() {
    IIConditionServices& services = ConditionServices();
    return services.IsMouseInScreen() && !services.IsMouseInInterface2D();
}
}  // namespace

// Warriors are asked directly; other units are asked through the IIWithAnimStateMachine interface.
// The result is null when the unit is null, offers neither way, or has no machine.
TSuperXalObject* UnitAnimStateMachine(TunitBalise* unit) {
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit)) return w->GetAnimStateMachine();
    auto* holder = dynamic_cast<IIWithAnimStateMachine*>(unit);
    return holder ? holder->GetAnimStateMachine() : nullptr;
}

// Only a warrior can be refused. Other units, and also a null pointer, come out as orderable, so
// null has to be ruled out beforehand.
bool IsOrderableNow(TunitBalise* unit) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    return !(w && (w->IsLobotomise() || w->IsIncontrolable()));
}

// Takes the block over: callers must not touch it after this call. The unit list goes to the
// Kardun helper unfiltered; the filter by IsOrderableNow below serves the cohort route only.
// There, three units with one lobotomised give a formation of two, and if all three are
// lobotomised the block is freed.
void DispatchAptitudeOrder(const std::vector<TunitBalise*>& units, TOrderInterfaceParam* block, bool confirm) {
    if (!block) return;
    if (auto* helper = dynamic_cast<THelperTaskFacetGiveOrderKardun*>(THelperTaskFacetGiveOrder::Global())) {
        helper->Dispatch(units, block, confirm);
        return;
    }
    TAptUnits able;
    for (TunitBalise* u : units)
        if (IsOrderableNow(u)) able.push_back(u);
    THelperCohorte* cohort = THelperCohorte::Global();
    if (able.empty() || !cohort) {
        XalFree(block);
        return;
    }
    // The list only names the receivers for this call and is freed here. The block is not, because
    // it was handed to the cohort helper.
    TFormationList* list = AptFormation(able);
    cohort->GiveOrderToFormation(list, block, confirm);
    XalFree(list);
}

// Takes the block over like DispatchAptitudeOrder and tries the same two helpers in the same
// order, but does not test IsOrderableNow itself. The block is freed here only when neither helper
// exists.
void GiveAptitudeOrderToUnit(TunitBalise* unit, TOrderInterfaceParam* block) {
    if (!block) return;
    if (auto* helper = dynamic_cast<THelperTaskFacetGiveOrderKardun*>(THelperTaskFacetGiveOrder::Global())) {
        helper->GiveToUnit(unit, block);
        return;
    }
    if (THelperCohorte* cohort = THelperCohorte::Global()) cohort->GiveOrderToUnit(unit, block, false);
    else XalFree(block);
}

// ---- skull ring ----

void TSpecialAptitudeSkullRing::AfterConstruction() {
    TSpecialAptitude::AfterConstruction();
    // The accessors find their value by property name, so these strings must stay equal to the
    // names given in BindProperties.
    FPossible = TXalValueAccesseurFromXalObject::CreateFor(this, "IsPossible");
    FVisible = TXalValueAccesseurFromXalObject::CreateFor(this, "IsVisible");
    FHidden = TXalValueAccesseurFromXalObject::CreateFor(this, "IsHidden");
}

void TSpecialAptitudeSkullRing::ReleaseResources() {
    // The accessors refer to this object, so they go before the base class releases its part.
    XalFreeAndNil(FPossible);
    XalFreeAndNil(FVisible);
    XalFreeAndNil(FHidden);
    TSpecialAptitude::ReleaseResources();
}

// Of the objects referred to here, only the icon is enumerated; subclasses with more resources
// call this and add their own.
void TSpecialAptitudeSkullRing::EnumerateRessources(TNewList* list) { AptEnumerate(Icone, list); }

// Without a condition the answer is yes, so an aptitude with no conditions set is both possible
// and visible. Hidden is derived from visible and follows any override of it.
bool TSpecialAptitudeSkullRing::GetIsPossible() { return !ConditionPossible || ConditionPossible->Evaluate(nullptr); }
bool TSpecialAptitudeSkullRing::GetIsVisible() { return !ConditionVisible || ConditionVisible->Evaluate(nullptr); }

// ---- with execute ----

void TSpecialAptitude_WithExecute::AfterConstruction() {
    TSpecialAptitudeSkullRing::AfterConstruction();
    // Binds the event to this very object. Subclasses only override DoExecute; the virtual call in
    // OnExecute reaches their version.
    FExecute = XalNew<TXalNotifyEventObject_WithEvent>(
        TXalNotifyEvent::Of<&TSpecialAptitude_WithExecute::OnExecute>(this));
}

void TSpecialAptitude_WithExecute::ReleaseResources() {
    XalFreeAndNil(FExecute);
    TSpecialAptitudeSkullRing::ReleaseResources();
}

void TSpecialAptitude_WithExecute::OnExecute(TSuperXalObject* sender, int32_t value) {
    (void)sender, (void)value;
    DoExecute();
}

// ---- the orders ----

void TSpecialAptitudeMove::DoExecute() {
    // All three flags are off for a plain move. The first is the one that the attack command turns
    // on and the line command fills from MoveAndAttack. Without a helper nothing happens.
    if (THelperTaskFacetGiveOrder* helper = THelperTaskFacetGiveOrder::Global()) helper->GiveOrder(false, false, false);
}

void TSpecialAptitudeAttack::DoExecute() {
    if (THelperTaskFacetGiveOrder* helper = THelperTaskFacetGiveOrder::Global())
        helper->GiveOrder(true, AttaqueSeule, false);
}

void TSpecialAptitudeStop::DoExecute() {
    TAptUnits units = AptSelectedWarriors();
    if (units.empty()) return;
    TFormationList* list = AptFormation(units);
    // One hold block covers the whole selection. The formation list is needed only to create it
    // and is freed before the dispatch, which works from the vector of units instead.
    TOrderInterfaceParam* block = TOrderInterfaceParam::CreateHoldPosition(list, false);
    XalFree(list);
    DispatchAptitudeOrder(units, block, true);
}

void TSpecialAptitudeLigne::DoExecute() {
    THelperTaskFacetGiveOrder* helper = THelperTaskFacetGiveOrder::Global();
    if (!helper) return;
    TFormationControler* formations = TFormationControler::Global();
    // Formation 1 is current only while GiveOrder runs, so the order has to stay between the two
    // calls. Afterwards formation 0 is set, whatever was current before. The helper is tested
    // first so that the formation is not touched when no order can be given.
    if (formations) formations->SetCurrentFormation(1);
    helper->GiveOrder(MoveAndAttack, false, false);
    if (formations) formations->SetCurrentFormation(0);
}

void TSpecialAptitudeAction::XalLoaded() {
    TSpecialAptitude_WithExecute::XalLoaded();
    // A missing AnimAction is only reported; the aptitude stays loaded.
    if (!AnimAction)
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::YesNo, "",
                             "Il faut definir AnimAction dans " + ClassName());
}

// One able unit is enough: with five selected and only the last one ready, the answer is still
// yes. This override does not call the base test, so ConditionPossible has no say here.
bool TSpecialAptitudeAction::GetIsPossible() {
    for (TunitBalise* u : AptSelectedWarriors()) {
        // The static cast holds because AptSelectedWarriors lets nothing but warriors into its
        // result.
        auto* w = static_cast<TUnitBaliseWarrior*>(u);
        if (!w->GetAnimStateMachine() || !IsOrderableNow(w)) continue;
        TAnimStateRequestor* requestor = w->GetAnimStateRequestor();
        if (requestor && requestor->IsActionPossible(AnimAction)) return true;
    }
    return false;
}

// Each unit gets its own block and its own dispatch, so three selected units make three separate
// orders. Units that cannot perform the action are not sorted out here.
void TSpecialAptitudeAction::DoExecute() {
    for (TunitBalise* u : AptSelectedWarriors()) {
        TFormationList* list = AptFormation({u});
        TOrderInterfaceParam* block = TOrderInterfaceParam::CreateAction(list, false, AnimAction);
        XalFree(list);
        DispatchAptitudeOrder({u}, block, false);
    }
}

void TSpecialAptitudeDefault::DoExecute() {
    TAptUnits units = AptSelectedWarriors();
    // The rally point is looked up only for a selection of exactly one unit. A single building
    // moves its rally point to the picked place; two buildings selected together take the ordinary
    // order below.
    IIRallyPoint* rally = units.size() == 1 ? RallyPointOf(units.front()) : nullptr;
    if (rally && IsOrderableNow(units.front())) {
        TD3DVector point;
        TPlancher* floor = nullptr;
        AptPick(point, floor);
        rally->SetRallyPoint(
            TOrderInterfaceParam::CreateMoveAndAttackForUnit(units.front(), false, false, false, floor, point));
        return;
    }
    // Reached when the single unit has a rally point but may not be ordered now. Without this
    // return it would fall through to the ordinary order.
    if (rally) return;
    if (THelperTaskFacetGiveOrder* helper = THelperTaskFacetGiveOrder::Global()) helper->GiveOrder(false, false, false);
}

bool TSpecialAptitudeDecharge::GetIsPossible() {
    // The first selected unit that has a machine decides alone; units without one are skipped.
    for (TunitBalise* u : AptSelectedWarriors())
        if (AptHasMachine(u)) return AptLoadedWarp(u) != nullptr;
    return false;
}

void TSpecialAptitudeDecharge::DoExecute() {
    TAptUnits units = AptSelectedWarriors();
    // Also guards the division by the number of units below.
    if (units.empty()) return;
    // The centre is the mean position of all selected units, loaded or not. Each carrier keeps its
    // offset from it, so the group unloads in the shape it stands in. Carriers at x 0 and 10 have
    // their centre at 5; a pick at x 100 sends them to 95 and 105.
    TD3DVector centre = kVecZero;
    for (TunitBalise* u : units) {
        TD3DVector p;
        u->GetPosition(p);
        VecIncrement(centre, p);
    }
    VecScale(centre, 1.0f / float(units.size()));
    TD3DVector picked;
    TPlancher* floor = nullptr;
    AptPick(picked, floor);
    for (TunitBalise* u : units) {
        if (!IsOrderableNow(u)) continue;
        TWarp* warp = AptLoadedWarp(u);
        if (!warp) continue;
        TD3DVector p;
        u->GetPosition(p);
        TD3DVector offset, drop;
        VecSub(p, centre, offset);
        VecAddTo(picked, offset, drop);
        // The offset can carry the drop point past the edge of the floor even when the picked
        // point is inside.
        if (floor) drop = floor->ClampInside(drop);
        TFormationList* carrier = AptFormation({u});
        // The carrier is the unit ordered, and the units in its warp are the targets of the use
        // order.
        TOrderInterfaceParam* block =
            TOrderInterfaceParam::CreateUtiliseAt(carrier, false, warp->GetContained(), floor, drop);
        XalFree(carrier);
        DispatchAptitudeOrder({u}, block, false);
        // The marker goes to each carrier's own drop point, not to the picked one. It uses local
        // values because the block has already been handed over.
        TUnitBaliseClick::CreateAtClick<TUnitOKOrderMvtForce>(drop, u->GetCamp(), floor);
    }
}

void TSpecialAptitudeSetRallyPoint::DoExecute() {
    TD3DVector point;
    TPlancher* floor = nullptr;
    AptPick(point, floor);
    TunitBalise* target = ConditionServices().PickedTargetUnit();
    // A pointed unit without a camp counts as no target, so the rally point goes to the ground
    // instead.
    if (target && !target->GetCamp()) target = nullptr;
    for (TunitBalise* u : AptSelectedWarriors()) {
        IIRallyPoint* rally = RallyPointOf(u);
        // Only a building the player commands now moves its rally point.
        if (!rally || !IsOrderableNow(u)) continue;
        TFormationList* carrier = AptFormation({u});
        TOrderInterfaceParam* block = nullptr;
        // Three cases: a target with IsMoveAndAttack gives an attack, IsMoveAndAttack alone gives
        // an attacking move, and otherwise a plain move is made to the picked point, even when a
        // unit lies under the mouse.
        if (target && IsMoveAndAttack) {
            TFormationList* targets = AptFormation({target});
            block = TOrderInterfaceParam::CreateAttackUnit(carrier, false, targets);
            XalFree(targets);
            // Must come before the marker, which reads the picked point and floor back from the
            // block.
            block->TakeFirstTargetPosition();
            TUnitBaliseClick::CreateAtClick<TUnitOKOrderAttaqueForcee>(block->GetPointPicked(), u->GetCamp(),
                                                                      block->GetPlancherPicked());
        } else if (IsMoveAndAttack) {
            block = TOrderInterfaceParam::CreateMoveAndAttack(carrier, false, false, false, floor, point);
            TUnitBaliseClick::CreateAtClick<TUnitOKOrderMvt>(point, u->GetCamp(), floor);
        } else {
            block = TOrderInterfaceParam::CreateToPoint(carrier, false, false, false, floor, point);
            TUnitBaliseClick::CreateAtClick<TUnitOKOrderMvtForce>(point, u->GetCamp(), floor);
        }
        XalFree(carrier);
        // Each building receives a block of its own, which is not freed here.
        rally->SetRallyPoint(block);
    }
}

// ---- effects ----

void TSpecialAptitude_WithEffet::EnumerateRessources(TNewList* list) {
    TSpecialAptitude_WithExecute::EnumerateRessources(list);
    AptEnumerate(Effet, list);
}

void TSpecialAptitude_WithEffetAtPosition::DoExecute() {
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = GetLauncherToutEnUn();
    // The mouse must be on the scene because the effect starts at the picked point.
    if (!Effet || !launcher || !AptMouseOnScene()) return;
    TD3DVector point;
    TPlancher* floor = nullptr;
    AptPick(point, floor);
    launcher->LaunchAtPosition(Effet, point, TD3DVector{1, 0, 0}, nullptr, floor, nullptr, false);
}

void TSpecialAptitude_WithEffetAtDefaultPosition::DoExecute() {
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = GetLauncherToutEnUn();
    if (!Effet || !launcher) return;
    // Uses a fixed point and no floor, so unlike the picked variant it does not depend on where
    // the mouse is.
    launcher->LaunchAtPosition(Effet, TD3DVector{1, 1, 0}, TD3DVector{1, 0, 0}, nullptr, nullptr, nullptr, false);
}

void TSpecialAptitude_WithEffetAtPointedUnit_IFP::DoExecute() {
    TSuperLauncher_GraphicCaracEffetLauncher* launcher = GetGraphicCaracEffetLauncher();
    if (!Effet || !launcher || !AptMouseOnScene()) return;
    // The effect is attached to the shown mobile of the pointed unit. Nothing is launched when no
    // unit is pointed at, when it is not a TUnitBaliseGeneric, or when it shows no mobile.
    auto* pointed = dynamic_cast<TUnitBaliseGeneric*>(ConditionServices().PickedUnit());
    TMobile* mobile = pointed ? pointed->GetShownMobile() : nullptr;
    if (mobile) launcher->LaunchOnMobileBrain(Effet, mobile, nullptr, nullptr);
}
