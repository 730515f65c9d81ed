/*
 * Applies an effect to targets chosen by a selector instead of to the mobile that carries the
 * effect. CreateOrders only leaves a selecting order holding the descriptor, context and
 * parameter; the choice is made when that order starts. Start has the selector fill two parallel
 * lists, mobiles and their brains, and launches the effect in the brain of each target that passes
 * its checks. Unless Instantane is set, a launch goes under a TOrderNewEffet_FilsDistant, which is
 * parented in the target's tree and also listed by the selecting order, so that the latter waits
 * for it. The position variant replaces the launch step and runs the effect on a marker placed
 * where the target stands.
 */
#include "effects/targets/EffetDescriptorSurCible.h"

#include <algorithm>

#include "effects/EffectsContext.h"
#include "effects/context/EffetContextParamKardun.h"
#include "effects/descriptors/Launchers.h"
#include "foundation/containers/NewList.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TXalPositionCibleSelectionneur)
XAL_IMPLEMENT_CLASS(TCibleSelectionneur)
XAL_IMPLEMENT_CLASS(TPorteurGeneral_CibleSelectionneur)
XAL_IMPLEMENT_CLASS(TCibleGenerale_CibleSelectionneur)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TPositionFixe_CibleSelectionneur)
void TPositionFixe_CibleSelectionneur::BindProperties(TPropertyBinder<TPositionFixe_CibleSelectionneur>& b) {
    // The list and its items are both owned, which ReleaseResources relies on to free the
    // positions.
    b.prop("PositionList", &TPositionFixe_CibleSelectionneur::PositionList).owned().items(TXalItemOwnership::Owns);
}
XAL_IMPLEMENT_CLASS(TCampSelectionneur)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorSurCible)
void TEffetDescriptorSurCible::BindProperties(TPropertyBinder<TEffetDescriptorSurCible>& b) {
    b.prop("Cible", &TEffetDescriptorSurCible::Cible);
    b.prop("Effet", &TEffetDescriptorSurCible::Effet);
    b.prop("Instantane", &TEffetDescriptorSurCible::Instantane);
    b.prop("IsEnDirectSurCible", &TEffetDescriptorSurCible::IsEnDirectSurCible);
}
XAL_IMPLEMENT_CLASS(TEffetDescriptorSurCiblePosition)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderNewEffet_ForEffetDescriptorSurCible)
void TOrderNewEffet_ForEffetDescriptorSurCible::BindProperties(
    TPropertyBinder<TOrderNewEffet_ForEffetDescriptorSurCible>& b) {
    b.prop("_Published_EffetDescriptorSurCible", &TOrderNewEffet_ForEffetDescriptorSurCible::_Published_EffetDescriptorSurCible);
    b.prop("_Published_EffetContextParam", &TOrderNewEffet_ForEffetDescriptorSurCible::_Published_EffetContextParam);
    b.prop("_Published_Param", &TOrderNewEffet_ForEffetDescriptorSurCible::_Published_Param);
}
XAL_IMPLEMENT_CLASS(TOrderNewEffet_ForEffetDescriptorSurCiblePosition)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_FilsDistant)

// ---------------------------------------------------------------------------------------------
// Selectors

namespace {
// Where a mobile stands: its world matrix's translation, its first row, its position's floor.
void MobilePlace(TMobile* m, TD3DVector& point, TD3DVector& orientation, TPlancher*& floor) {
    TD3DMatrix w;
    m->GetMatrix(w);
    // A matrix whose fourth row starts 10, 0, 5 gives the point (10, 0, 5); without rotation or
    // scale the first row gives the orientation (1, 0, 0).
    point = {w.m[3][0], w.m[3][1], w.m[3][2]};
    orientation = {w.m[0][0], w.m[0][1], w.m[0][2]};
    // A mobile that is itself a position is used directly, any other is asked for its position.
    // Without one the floor is null, which TConcreteXalPosition::Create turns into the world
    // floor.
    auto* p = dynamic_cast<TMobilePosition*>(m);
    if (!p) p = m->GetMobilePosition();
    floor = p ? p->GetPlancher() : nullptr;
}
}  // namespace

void TCibleSelectionneur::SelectPositions(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context,
                                          TNewList* out) {
    auto* mobiles = XalNew<TNewList>();
    // Positions are derived from the mobile targets, so no brains are asked for. Selectors must
    // therefore accept a null list.
    SelectCibles(mobile, pere, context, mobiles, nullptr);
    for (int i = 0; i < mobiles->GetCount(); ++i) {
        auto* m = dynamic_cast<TMobile*>(mobiles->GetItem(i));
        if (!m) continue;
        TD3DVector point, orientation;
        TPlancher* floor = nullptr;
        MobilePlace(m, point, orientation, floor);
        // A snapshot: the new position keeps the place of this moment and does not follow the
        // mobile.
        out->Add(TConcreteXalPosition::Create(point, floor, orientation));
    }
    XalFree(mobiles);
}

void TPorteurGeneral_CibleSelectionneur::AddUnitTarget(TunitBalise* unit, TNewList* mobiles, TNewList* brains) {
    if (!unit || !unit->IsAlive() || unit->IsDying()) return;
    TMobilePosition* p = unit->GetMobilePosition();
    // The model's mobile is preferred, and the unit's bare position is used when there is no
    // model.
    TMobile* m = p && p->GetModelMobile() ? p->GetModelMobile() : p;
    if (!m) return;
    // Both lists grow together, which keeps index i of one matched to index i of the other. The
    // brain is added unchecked, and the selecting order skips the pair if it is null.
    if (mobiles) mobiles->Add(m);
    if (brains) brains->Add(m->GetOrderCerveau());
}

void TPorteurGeneral_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere,
                                                      TEffetContextParam* context, TNewList* mobiles,
                                                      TNewList* brains) {
    (void)mobile, (void)pere;
    // Targets the unit the effect comes from. Without a context nothing is selected.
    if (context) AddUnitTarget(context->GetSourceUnitBalise(), mobiles, brains);
}

void TCibleGenerale_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere,
                                                     TEffetContextParam* context, TNewList* mobiles,
                                                     TNewList* brains) {
    (void)mobile, (void)pere;
    // Only this kind of context names a target unit; for any other, or for none, the cast gives
    // null and nothing is selected.
    if (auto* k = dynamic_cast<TEffetContextParamKardun*>(context))
        TPorteurGeneral_CibleSelectionneur::AddUnitTarget(k->GetCibleUnitBalise(), mobiles, brains);
}

void TPositionFixe_CibleSelectionneur::AfterConstruction() {
    TXalPositionCibleSelectionneur::AfterConstruction();
    if (!PositionList) PositionList = XalNew<TNewList>();
}

void TPositionFixe_CibleSelectionneur::ReleaseResources() {
    // Must run while PositionList is still set, since it works from the published properties.
    XalReleaseOwnedProperties(this, StaticClass());
    TXalPositionCibleSelectionneur::ReleaseResources();
}

void TPositionFixe_CibleSelectionneur::SelectPositions(TMobile* mobile, TContainerOrder* pere,
                                                       TEffetContextParam* context, TNewList* out) {
    (void)mobile, (void)pere, (void)context;
    if (!PositionList) return;
    // Hands out the listed objects themselves, not copies, unlike
    // TCibleSelectionneur::SelectPositions, which creates new ones at each call.
    for (int i = 0; i < PositionList->GetCount(); ++i) out->Add(PositionList->GetItem(i));
}

// ---------------------------------------------------------------------------------------------
// The descriptor

TXalClassRef TEffetDescriptorSurCible::SurCibleOrderClass() const {
    return TOrderNewEffet_ForEffetDescriptorSurCible::StaticClass();
}

TXalClassRef TEffetDescriptorSurCiblePosition::SurCibleOrderClass() const {
    // The order whose LaunchOnTarget uses a marker; CreateOrders picks it up through this virtual
    // call.
    return TOrderNewEffet_ForEffetDescriptorSurCiblePosition::StaticClass();
}

void TEffetDescriptorSurCible::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                            TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner;
    // The cast is unchecked, so an override of SurCibleOrderClass must answer a class derived from
    // TOrderNewEffet_ForEffetDescriptorSurCible.
    auto* o = static_cast<TOrderNewEffet_ForEffetDescriptorSurCible*>(
        TContainerOrder::CreateWithPere(SurCibleOrderClass(), order));
    // Fields are filled after the order has its parent and before it starts; Start reads all
    // three.
    o->_Published_Param = param;
    o->_Published_EffetContextParam = context;
    o->_Published_EffetDescriptorSurCible = this;
}

void TEffetDescriptorSurCible::EnumerateRessources(TNewList* list) {
    if (Effet) Effet->EnumerateRessources(list);
}

// ---------------------------------------------------------------------------------------------
// The selecting order

TOrderNewEffet_ForEffetDescriptorSurCible* TOrderNewEffet_ForEffetDescriptorSurCible::Create(
    TContainerOrder* pere, TSuperXalObject* param, TEffetContextParam* context, TEffetDescriptorSurCible* descriptor) {
    auto* o = TContainerOrder::CreateWithPere<TOrderNewEffet_ForEffetDescriptorSurCible>(pere);
    o->_Published_Param = param;
    o->_Published_EffetContextParam = context;
    o->_Published_EffetDescriptorSurCible = descriptor;
    return o;
}

void TOrderNewEffet_ForEffetDescriptorSurCible::ReleaseResources() {
    XalFreeAndNil(FMobiles);
    XalFreeAndNil(FBrains);
    TContainerOrderWithDistantFils::ReleaseResources();
}

TEffetContextParam* TOrderNewEffet_ForEffetDescriptorSurCible::DuplicateContext() const {
    // Called once per launch, so targets do not share one context object. A null context stays
    // null.
    return _Published_EffetContextParam ? _Published_EffetContextParam->Duplicate() : nullptr;
}

void TOrderNewEffet_ForEffetDescriptorSurCible::Start() {
    TEffetDescriptorSurCible* d = _Published_EffetDescriptorSurCible;
    if (!FMobiles) FMobiles = XalNew<TNewList>();
    if (!FBrains) FBrains = XalNew<TNewList>();
    // The lists survive from one start to the next, so targets of an earlier start are dropped
    // first.
    FMobiles->Clear();
    FBrains->Clear();
    // If the descriptor, its selector or its effect is missing, both lists stay empty, n is 0, and
    // the loop that dereferences `d` is not entered.
    if (d && d->Cible && d->Effet)
        d->Cible->SelectCibles(TSuperOrder_NewEffet::FindEffetSupport(this), GetPere(), _Published_EffetContextParam,
                               FMobiles, FBrains);
    // Mobiles and brains are paired by index, so an unmatched tail is left out: 3 mobiles and 2
    // brains give 2 launches.
    const int n = std::min(FMobiles->GetCount(), FBrains->GetCount());
    int64_t sender = 0;
    const bool received = IsRunningReceivedRequest(&sender);
    for (int i = 0; i < n; ++i) {
        auto* mobile = dynamic_cast<TMobile*>(FMobiles->GetItem(i));
        auto* brain = dynamic_cast<TContainerOrder*>(FBrains->GetItem(i));
        // Checked at each turn and not once before the loop, because a launch on one target can
        // kill another further down the list.
        if (!mobile || !brain || mobile->IsXalDead() || mobile->IsDying() || IsOrderGone(brain)) continue;
        // What a peer sends acts on its own units' copies here, never on another's (but a copy's
        // request to its owner, which names the owner's unit).
        TunitBalise* target = mobile->GetUnitBalise();
        // The exception for requests to an owner: the effect must ask for it, and the target must
        // be a unit that is not a network copy.
        const bool owners = d->Effet->AsksTheOwnersUnit() && target && !target->GetIsReseau();
        // Applies only while a received request is being run; an order started locally skips the
        // test. A refusal drops this target alone, and the loop goes on with the next.
        if (received && !owners && !IsCopyOfPlayer(target, sender)) {
            const TUnitID* id = mobile->GetUnitBalise() ? mobile->GetUnitBalise()->GetUnitID() : nullptr;
            RefuseReceived("an effect on a unit it does not own",
                           id ? "unit " + id->GetKeyText() : std::string("a unit without identifier"));
            continue;
        }
        // An instantaneous launch is not listed as a distant child, so this order does not wait
        // for it. If all launches are of that kind, the inherited Start finishes at once.
        if (d->Instantane) LaunchOnTarget(brain, mobile);
        else LaunchAsDistantFils(brain, mobile);
        // The effect just launched may have ended this very order. The test comes before any
        // further use of its lists, and is repeated after the brain has run.
        if (IsOrderGone(this)) return;
        brain->Launch();
        if (IsOrderGone(this)) return;
    }
    // The targets are no longer needed: the copies hold what they use.
    FMobiles->Clear();
    FBrains->Clear();
    // Arming comes last. A copy that ends during the loop leaves the list without notice; were the
    // list armed already, the first such copy could finish this order with targets still to serve.
    // With no copy left, this call finishes it.
    TContainerOrderWithDistantFils::Start();
}

void TOrderNewEffet_ForEffetDescriptorSurCible::LaunchAsDistantFils(TContainerOrder* brain, TMobile* mobile) {
    // The copy has two links: the target's brain is its parent, and this order is its creator.
    TOrderNewEffet_FilsDistant* f = TOrderNewEffet_FilsDistant::Create(brain, this);
    // Listed before the effect is launched, so that a copy ending during the launch is already
    // known here and can leave the list.
    AddDistantFils(f);
    LaunchOnTarget(f, mobile);
}

void TOrderNewEffet_ForEffetDescriptorSurCible::LaunchOnTarget(TContainerOrder* order, TMobile* mobile) {
    TEffetDescriptorSurCible* d = _Published_EffetDescriptorSurCible;
    TSuperLauncher_DefaultEffetLauncher* launcher = GetDefaultEffetLauncher();
    if (!d || !launcher) return;
    // The answer is the order carrying the effect, or null if nothing was launched.
    TContainerOrder* carrying = launcher->LaunchUnderOrder(d->Effet, mobile, DuplicateContext(), order, _Published_Param);
    if (!d->IsEnDirectSurCible || !carrying) return;
    TunitBalise* unit = mobile->GetUnitBalise();
    // Ties the carrying order to the life of the target unit. The import is optional, and without
    // it the effect ends only with its own orders.
    if (unit && EffectsImports().AddObjectKilledWithUnit) EffectsImports().AddObjectKilledWithUnit(unit, carrying);
}

void TOrderNewEffet_ForEffetDescriptorSurCiblePosition::LaunchOnTarget(TContainerOrder* order, TMobile* mobile) {
    TEffetDescriptorSurCible* d = _Published_EffetDescriptorSurCible;
    TSuperLauncher_EffetQDL_ToutEnUn* markers = GetLauncherToutEnUn();
    TSuperLauncher_DefaultEffetLauncher* launcher = GetDefaultEffetLauncher();
    if (!d || !markers || !launcher) return;
    TD3DVector point, orientation;
    TPlancher* floor = nullptr;
    // Read once at launch: the marker is placed from these values and does not follow the target
    // if it moves later.
    MobilePlace(mobile, point, orientation, floor);
    TMobile* marker = markers->CreateEffectMarker(point, orientation, nullptr, floor);
    if (!marker) return;
    // The marker's own brain runs nothing, so nothing would end it: it goes with the copy.
    auto* holder = TContainerOrder::CreateWithPere<TContainerOrder_WithObjectToKillOnKill>(order);
    // The holder kills its children before this unit, so the effect's orders are gone before the
    // marker they run on.
    holder->AddObjectToKill(marker->GetUnitBalise());
    launcher->LaunchUnderOrder(d->Effet, marker, DuplicateContext(), holder, _Published_Param);
}

// ---------------------------------------------------------------------------------------------
// A copy in a target's tree

TOrderNewEffet_FilsDistant* TOrderNewEffet_FilsDistant::Create(TContainerOrder* brain, TContainerOrder* creator) {
    auto* o = TContainerOrder::CreateWithPere<TOrderNewEffet_FilsDistant>(brain);
    if (creator) {
        // A holder rather than a bare pointer, since the creator lives in another tree and may die
        // before this copy.
        o->FCreator = XalNew<TKillableList_OneKillableXalObject>();
        o->FCreator->SetObject(creator);
    }
    return o;
}

TContainerOrder* TOrderNewEffet_FilsDistant::GetPereOrder() const {
    // Answers the creator, not the brain this order is parented to, and null when there was none
    // or it has gone.
    return FCreator ? dynamic_cast<TContainerOrder*>(FCreator->GetObject()) : nullptr;
}

void TOrderNewEffet_FilsDistant::Start() {
    // LaunchOnTarget can return without launching anything. A copy left without children then
    // finishes at once, which takes it off the creator's list instead of keeping the creator
    // waiting.
    if (HasNoFils()) Finish();
    else TSuperOrder_NewEffet::Start();
}

void TOrderNewEffet_FilsDistant::Resume() {
    // The same test is needed here, because a resumed copy may have no children left.
    if (HasNoFils()) Finish();
    else TSuperOrder_NewEffet::Resume();
}

void TOrderNewEffet_FilsDistant::ReleaseResources() {
    // Kills the holder only; the creator goes on.
    if (FCreator) FCreator->Kill();
    FCreator = nullptr;
    TSuperOrder_NewEffet::ReleaseResources();
}
