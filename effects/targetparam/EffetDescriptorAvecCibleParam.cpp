/*
 * Turns effect descriptors written in data into orders that pick targets or places and act on
 * them. CreateOrders asks the descriptor for its order class and builds that order under the
 * parent, linked to the descriptor, the context and the parameter. Apart from the position walk,
 * such an order finds its supporting mobile, runs Act and finishes within the same Start; the walk
 * keeps a timer and gives one move after another. Selection has to come before Pick, because Pick
 * only reads the lists that SelectTargets or SelectPositions filled. Shots, troops, warps and hit
 * points go through optional services, tested for presence before use.
 */
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"

#include "effects/EffectsContext.h"
#include "effects/context/EffetContextParamKardun.h"
#include "effects/lists/EffetAvecListEtSupportClasses.h"
#include "effects/values/XalValueAccesseur.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include <algorithm>
#include <vector>

#include "platform/Random.h"
#include "qdl/db/QDLDatabase.h"
#include "world/cohort/Cohort.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePosition.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/Camp.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorAvecCibleParam)
void TEffetDescriptorAvecCibleParam::BindProperties(TPropertyBinder<TEffetDescriptorAvecCibleParam>& b) {
    b.prop("CibleParam", &TEffetDescriptorAvecCibleParam::CibleParam);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorAvecCibleParamAndRandom)
void TEffetDescriptorAvecCibleParamAndRandom::BindProperties(
    TPropertyBinder<TEffetDescriptorAvecCibleParamAndRandom>& b) {
    b.prop("UseRandom", &TEffetDescriptorAvecCibleParamAndRandom::UseRandom);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetCreateUnit)
void TEffetCreateUnit::BindProperties(TPropertyBinder<TEffetCreateUnit>& b) {
    b.prop("TypeWarriorToCreate", &TEffetCreateUnit::TypeWarriorToCreate);
    b.prop("TypeWarriorAccesseur", &TEffetCreateUnit::TypeWarriorAccesseur);
    b.prop("WarriorMode", &TEffetCreateUnit::WarriorMode).enums(XalEnumInfo<TModeReactivite>());
    b.prop("Camp", &TEffetCreateUnit::Camp);
    b.prop("CampSelectionneur", &TEffetCreateUnit::CampSelectionneur);
    b.prop("AddToContext", &TEffetCreateUnit::AddToContext);
    b.prop("ContextName", &TEffetCreateUnit::ContextName);
    // UnitID is the one property here bound as owned, so it is the one ReleaseResources gives up.
    // The type, accessor, camp, selector and context are plain references that this class must not
    // free.
    b.prop("UnitID", &TEffetCreateUnit::UnitID).owned();
    b.prop("IsMirror", &TEffetCreateUnit::IsMirror);
    b.prop("DBName", &TEffetCreateUnit::DBName);
}
XAL_IMPLEMENT_CLASS(TEffetCreateUnitInWarp)

void TEffetCreateUnit::ReleaseResources() {
    // Owned properties go first, while the object is still whole, and the base class releases its
    // part afterwards.
    XalReleaseOwnedProperties(this, StaticClass());
    TEffetDescriptorAvecCibleParamAndRandom::ReleaseResources();
}

// Registers a descriptor class without properties of its own and ties it to its order class.
// TEffetCreateUnit stays out of this macro because it is already registered with its properties;
// going through it would register the class twice.
#define XAL_CIBLEPARAM_IMPLEMENT(NAME, ORDER)                                                         \
    XAL_IMPLEMENT_CLASS(NAME)                                                                        \
    TXalClassRef NAME::CibleParamOrderClass() const { return ORDER::StaticClass(); }
XAL_CIBLEPARAM_IMPLEMENT(TEffetFollowPosition, TOrderNewEffet_FollowPosition)
XAL_CIBLEPARAM_IMPLEMENT(TEffetShootPosition, TOrderNewEffet_ShootPosition)
XAL_CIBLEPARAM_IMPLEMENT(TEffetShootEnnemy, TOrderNewEffet_ShootEnnemy)
XAL_CIBLEPARAM_IMPLEMENT(TEffetAddWarrior, TOrderNewEffet_AddWarrior)
XAL_CIBLEPARAM_IMPLEMENT(TEffetAddInWarp, TOrderNewEffet_AddInWarp)
XAL_CIBLEPARAM_IMPLEMENT(TEffetUtilise, TOrderNewEffet_Utilise)
XAL_CIBLEPARAM_IMPLEMENT(TEffetAttaque, TOrderNewEffet_Attaque)
TXalClassRef TEffetCreateUnit::CibleParamOrderClass() const { return TOrderNewEffet_CreateUnit::StaticClass(); }
// Needed although the parent has an override: with the inherited one this descriptor would make a
// plain creation order, whose PlaceInTarget does nothing, and the unit would never enter the warp.
TXalClassRef TEffetCreateUnitInWarp::CibleParamOrderClass() const {
    return TOrderNewEffet_CreateUnitInWarp::StaticClass();
}

// The three links a saved order needs to find its descriptor, context and parameter again. They
// are bound on the common order class; the orders derived from it add no properties.
#define XAL_CIBLEPARAM_ORDER_PROPS(NAME)                                                               \
    void NAME::BindProperties(TPropertyBinder<NAME>& b) {                                              \
        b.prop("_Published_EffetDescriptorAvecCibleParam", &NAME::_Published_EffetDescriptorAvecCibleParam); \
        b.prop("_Published_EffetContextParam", &NAME::_Published_EffetContextParam);                   \
        b.prop("_Published_Param", &NAME::_Published_Param);                                           \
    }
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderNewEffet_WithCibleParam)
XAL_CIBLEPARAM_ORDER_PROPS(TOrderNewEffet_WithCibleParam)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_ShootPosition)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_ShootEnnemy)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_AddWarrior)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_AddInWarp)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_Utilise)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_Attaque)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_CreateUnit)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_CreateUnitInWarp)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderNewEffet_FollowPosition)
void TOrderNewEffet_FollowPosition::BindProperties(TPropertyBinder<TOrderNewEffet_FollowPosition>& b) {
    using O = TOrderNewEffet_FollowPosition;
    // The same three links as in the macro, bound by hand because this order descends from the
    // timer pattern and not from TOrderNewEffet_WithCibleParam.
    b.prop("_Published_EffetDescriptorAvecCibleParam", &O::_Published_EffetDescriptorAvecCibleParam);
    b.prop("_Published_EffetContextParam", &O::_Published_EffetContextParam);
    b.prop("_Published_Param", &O::_Published_Param);
    // Saved through accessors: the getter answers false whatever the live flag holds, so a
    // reloaded order gives its move again at its first Step.
    b.prop("_Published_FollowStarted", &O::GetSavedFollowStarted, &O::SetSavedFollowStarted);
    b.prop("_Published_XalPositionList", &O::_Published_XalPositionList).owned();
    // The saved index is stepped back while a move is under way. Walking to item 2, the live index
    // is already 3 and the flag is set, so 2 is saved; after loading, NextPosition hands out item
    // 2 again and moves the index to 3.
    b.prop("_Published_CurrentPositionIndex", &O::GetSavedPositionIndex, &O::SetSavedPositionIndex);
    // Points at an item of the list above, so it is not bound as owned; the list's release frees
    // the position.
    b.prop("_Published_CurrentXalPositionToGo", &O::_Published_CurrentXalPositionToGo);
}

namespace {
// Positions a selector hands out may stay its own (fixed positions): the orders keep copies.
void CibleParamCopyPositions(TXalPositionCibleSelectionneur* selector, TMobile* mobile, TContainerOrder* pere,
                             TEffetContextParam* context, TNewList* out) {
    // Without a selector the output list is left as it was, which callers see as an empty
    // selection.
    if (!selector) return;
    auto* got = XalNew<TNewList>();
    selector->SelectPositions(mobile, pere, context, got);
    // Decides who frees the originals. A fixed-position selector keeps its positions for later
    // use; those from other selectors are taken over here and freed once copied. A new selector
    // class that keeps its own positions has to be added to this test, or they would be freed
    // under it.
    const bool ownsThem = !dynamic_cast<TPositionFixe_CibleSelectionneur*>(selector);
    for (int i = 0; i < got->GetCount(); ++i) {
        auto* p = dynamic_cast<TXalPosition*>(got->GetItem(i));
        if (!p) continue;
        TD3DVector point, orientation;
        p->GetPosition3D(point);
        p->GetOrientation(orientation);
        // The copy is built from values already read out of the original, so it stays valid when
        // the original is freed on the next line or changes later.
        out->Add(TConcreteXalPosition::Create(point, p->GetPlancher(), orientation));
        if (ownsThem) XalFree(p);
    }
    XalFree(got);
}

// Frees the items before the list, since nothing could reach them afterwards. The pointer is taken
// by reference and ends up nil, so a second call does nothing.
void CibleParamFreePositions(TNewList*& list) {
    if (!list) return;
    for (int i = 0; i < list->GetCount(); ++i) XalFree(list->GetItem(i));
    XalFreeAndNil(list);
}

// Filter for targets: answers the unit behind a mobile only when it is alive and not dying. Nil,
// an object that is no mobile and a mobile without a unit all give nil, so the result of Pick can
// be passed straight in.
TunitBalise* CibleParamUnitOf(TSuperXalObject* o) {
    auto* m = dynamic_cast<TMobile*>(o);
    TunitBalise* u = m ? m->GetUnitBalise() : nullptr;
    return u && u->IsAlive() && !u->IsDying() ? u : nullptr;
}

// Used for the unit the effect runs on. Unlike the target filter it makes no life test, so a
// caller that cares must ask the unit itself, as the walk's Step does.
TunitBalise* CibleParamMobileUnit(TMobile* m) {
    return m ? m->GetUnitBalise() : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Descriptors

void TEffetDescriptorAvecCibleParam::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                  TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner;
    // The base descriptor answers nil here, and then no order is made at all.
    TXalClassRef cls = CibleParamOrderClass();
    if (!cls) return;
    // The walk needs its own branch because its order is not a TOrderNewEffet_WithCibleParam,
    // which the other Create casts to without a check. Any further order class outside that family
    // needs a branch as well.
    if (cls == TOrderNewEffet_FollowPosition::StaticClass())
        TOrderNewEffet_FollowPosition::Create(order, param, context, this);
    else
        TOrderNewEffet_WithCibleParam::Create(cls, order, param, context, this);
}

void TEffetCreateUnit::XalLoaded() {
    TEffetDescriptorAvecCibleParamAndRandom::XalLoaded();
    // Only reports. When both are set, creation asks the selector and does not read Camp.
    if (Camp && CampSelectionneur) ReportLoadError("Il ne faut pas definir Camp et CampSelectionneur en même temps.");
    if (!TypeWarriorToCreate && !TypeWarriorAccesseur) ReportLoadError("(TypeWarriorToCreate = nil) et (TypeWarriorAccesseur = nil)");
    // When both are set, GetTypeWarrior answers TypeWarriorToCreate and the accessor is not
    // consulted.
    if (TypeWarriorToCreate && TypeWarriorAccesseur) ReportLoadError("(TypeWarriorToCreate <> nil) et (TypeWarriorAccesseur <> nil)");
}

// The accessor is evaluated with the parameter on each call, so the type can differ from one
// launch to the next. A nil answer makes the creation stop with a debug message.
TTypeWarrior* TEffetCreateUnit::GetTypeWarrior(TSuperXalObject* param) {
    if (TypeWarriorToCreate) return TypeWarriorToCreate;
    return TypeWarriorAccesseur ? dynamic_cast<TTypeWarrior*>(TypeWarriorAccesseur->GetObject(param)) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Orders that act at their start

TOrderNewEffet_WithCibleParam* TOrderNewEffet_WithCibleParam::Create(TXalClassRef cls, TContainerOrder* pere,
                                                                     TSuperXalObject* param,
                                                                     TEffetContextParam* context,
                                                                     TEffetDescriptorAvecCibleParam* descriptor) {
    // The cast is unchecked: cls must derive from TOrderNewEffet_WithCibleParam, which
    // CreateOrders ensures by sending the walk elsewhere. The links are set after CreateWithPere
    // returns, so code running inside that call must not read them.
    auto* o = static_cast<TOrderNewEffet_WithCibleParam*>(TContainerOrder::CreateWithPere(cls, pere));
    o->_Published_Param = param;
    o->_Published_EffetContextParam = context;
    o->_Published_EffetDescriptorAvecCibleParam = descriptor;
    return o;
}

void TOrderNewEffet_WithCibleParam::AfterConstruction() {
    TSuperOrder_NewEffet::AfterConstruction();
    // The lists live as long as the order, which lets the Act methods read their counts without
    // testing for nil.
    FMobiles = XalNew<TNewList>();
    FBrains = XalNew<TNewList>();
    FPositions = XalNew<TNewList>();
}

void TOrderNewEffet_WithCibleParam::ReleaseResources() {
    // Only the lists themselves are freed for mobiles and brains, since their items belong to
    // others. The positions are copies made for this order and go with their list.
    XalFreeAndNil(FMobiles);
    XalFreeAndNil(FBrains);
    CibleParamFreePositions(FPositions);
    TSuperOrder_NewEffet::ReleaseResources();
}

// Needs FMobile, which Start sets. When CibleParam is no target selector, nothing is selected and
// the lists stay empty, which is how the Act methods learn there is nothing to do.
void TOrderNewEffet_WithCibleParam::SelectTargets() {
    auto* sel = _Published_EffetDescriptorAvecCibleParam
                    ? dynamic_cast<TCibleSelectionneur*>(_Published_EffetDescriptorAvecCibleParam->CibleParam)
                    : nullptr;
    if (sel) sel->SelectCibles(FMobile, this, _Published_EffetContextParam, FMobiles, FBrains);
}

void TOrderNewEffet_WithCibleParam::SelectPositions() {
    if (_Published_EffetDescriptorAvecCibleParam)
        CibleParamCopyPositions(_Published_EffetDescriptorAvecCibleParam->CibleParam, FMobile, this,
                                _Published_EffetContextParam, FPositions);
}

TSuperXalObject* TOrderNewEffet_WithCibleParam::Pick(TNewList* list) const {
    if (!list || list->GetCount() == 0) return nullptr;
    const bool random = _Published_EffetDescriptorAvecCibleParam && _Published_EffetDescriptorAvecCibleParam->GetUseRandom();
    // XalRandom(n) yields 0 to n - 1, so with three items and UseRandom the index is 0, 1 or 2;
    // otherwise it is 0. Each call draws anew.
    return list->GetItem(random ? XalRandom(list->GetCount()) : 0);
}

TunitBalise* TOrderNewEffet_WithCibleParam::GetEffetUnit() const { return CibleParamMobileUnit(FMobile); }

void TOrderNewEffet_WithCibleParam::Start() {
    // Has to come before Act, because the selectors and GetEffetUnit both work from this mobile.
    FMobile = FindEffetSupport(this);
    Act();
    // Runs whatever Act did, so an Act that returns early for want of a target still ends the
    // order and does not hold up its parent.
    Finish();
}

void TOrderNewEffet_ShootPosition::Act() {
    SelectPositions();
    auto* p = dynamic_cast<TXalPosition*>(Pick(FPositions));
    TunitBalise* unit = GetEffetUnit();
    auto& s = EffectsImports().TargetParam;
    if (!p || !unit || !s.RequestShootPosition) return;
    TD3DVector point;
    p->GetPosition3D(point);
    TGameWorld* world = CurrentGameWorld();
    // The floor passed is the world's own, not the one of the chosen position.
    s.RequestShootPosition(unit, point, world ? world->GetPlancher() : nullptr);
}

void TOrderNewEffet_ShootEnnemy::Act() {
    SelectTargets();
    // The draw is made over all selected mobiles and the life test comes after it: if the one
    // drawn is dying, no shot is requested and no other is tried.
    TunitBalise* target = CibleParamUnitOf(Pick(FMobiles));
    TunitBalise* unit = GetEffetUnit();
    auto& s = EffectsImports().TargetParam;
    if (target && unit && s.RequestShootEnnemy) s.RequestShootEnnemy(unit, target);
}

void TOrderNewEffet_AddWarrior::Act() {
    SelectTargets();
    TunitBalise* unit = GetEffetUnit();
    auto& s = EffectsImports().TargetParam;
    if (!unit || !s.AddToTroop) return;
    // Several mobiles can lead to the same unit, so the units already handled are remembered.
    // Mobiles of units A, B and A again give two calls, not three.
    std::vector<TunitBalise*> added;
    for (int i = 0; i < FMobiles->GetCount(); ++i) {
        TunitBalise* t = CibleParamUnitOf(FMobiles->GetItem(i));
        if (!t || std::find(added.begin(), added.end(), t) != added.end()) continue;
        added.push_back(t);
        s.AddToTroop(unit, t);
    }
}

void TOrderNewEffet_AddInWarp::Act() {
    SelectTargets();
    TunitBalise* warpOwner = nullptr;
    // The last living unit of the selection wins: with X, then a dying Y, then Z, the effect's
    // unit goes to Z.
    for (int i = 0; i < FMobiles->GetCount(); ++i)
        if (TunitBalise* t = CibleParamUnitOf(FMobiles->GetItem(i))) warpOwner = t;
    TunitBalise* unit = GetEffetUnit();
    auto& s = EffectsImports().TargetParam;
    if (!warpOwner || !unit) return;
    // An absent HasWarp service does not block; the unit is refused only when the service is there
    // and says no.
    if (s.HasWarp && !s.HasWarp(warpOwner)) return;
    if (s.SetHitPoints) s.SetHitPoints(unit, 0.01f);
    if (s.AddInWarpOf) s.AddInWarpOf(unit, warpOwner);
}

void TOrderNewEffet_Utilise::Act() {
    SelectTargets();
    TunitBalise* unit = GetEffetUnit();
    THelperCohorte* helper = THelperCohorte::Global();
    // Leaves before the two formation lists are allocated, so there is nothing to free on this
    // path.
    if (FMobiles->GetCount() == 0 || !unit || !helper) return;
    auto* carriers = XalNew<TFormationList>();
    auto* targets = XalNew<TFormationList>();
    carriers->Add(unit);
    // The descriptor needs no test here: FMobiles can only have items if SelectTargets found a
    // selector through it.
    const bool random = _Published_EffetDescriptorAvecCibleParam->GetUseRandom();
    if (random) {
        // One draw, then the life test. If the unit drawn is dying, the list stays empty and no
        // order is given.
        if (TunitBalise* t = CibleParamUnitOf(Pick(FMobiles))) targets->Add(t);
    } else {
        // Without UseRandom all living targets take part, and AddUnique keeps a unit reached
        // through several mobiles from being listed twice.
        for (int i = 0; i < FMobiles->GetCount(); ++i)
            if (TunitBalise* t = CibleParamUnitOf(FMobiles->GetItem(i)); t) targets->AddUnique(t);
    }
    if (!targets->IsEmpty()) {
        // The single difference between using and attacking. Using gives two orders, the effect's
        // unit towards the targets and the targets towards it; attacking gives one, to the
        // effect's unit alone.
        if (BothWays()) {
            helper->GiveOrderToFormation(carriers, TOrderInterfaceParam::CreateUtilise(carriers, false, targets), false);
            helper->GiveOrderToFormation(targets, TOrderInterfaceParam::CreateUtilise(targets, false, carriers), false);
        } else {
            helper->GiveOrderToFormation(carriers, TOrderInterfaceParam::CreateAttackUnit(carriers, false, targets), false);
        }
    }
    XalFree(carriers);
    XalFree(targets);
}

// ---------------------------------------------------------------------------------------------
// Creating units

void TOrderNewEffet_CreateUnit::Act() {
    // Cleared first, so that GetCreatedUnit answers nil after any of the early returns below and
    // not the unit of an earlier start.
    FCreated = nullptr;
    auto* d = dynamic_cast<TEffetCreateUnit*>(_Published_EffetDescriptorAvecCibleParam);
    if (!d) return;
    // The owner peer creates the unit of a mirror and tells the others; the copy its message
    // asks for (launched by a marker of the network) is built here.
    TunitBalise* source = _Published_EffetContextParam ? _Published_EffetContextParam->GetSourceUnitBalise() : nullptr;
    // A peer makes copies of its own units here, nothing else.
    int64_t sender = 0;
    // Checks for a request that came from another peer, made before anything is built. The
    // descriptor must be a mirror and its identifier must carry the sender's number: a request
    // from sender 2 for a unit whose PlayerID is 3 is refused.
    if (IsRunningReceivedRequest(&sender)) {
        if (!d->IsMirror) {
            RefuseReceived("a unit creation that is not a copy");
            return;
        }
        if (!d->UnitID || d->UnitID->PlayerID != sender) {
            RefuseReceived("a copy's creation for a unit it does not own",
                           d->UnitID ? "unit " + d->UnitID->GetKeyText() : std::string("no identifier"));
            return;
        }
        // An empty DBName needs no check because the unit is then never put in the database.
        if (!d->DBName.empty() && !ReceivedNameAllowed(d->DBName)) return;
    }
    // When the source unit is itself a network copy, the creation is left to the peer that owns
    // it, and only the mirror descriptor it sends builds something here.
    if (source && source->GetIsReseau() && !d->IsMirror) return;
    // A copy that lives already (a joiner's game state brought it) is not made twice.
    if (d->IsMirror && d->UnitID)
        if (TUnitIdDatabase* ids = GetUnitIdDatabase())
            if (TunitBalise* here = ids->FindUnit(d->UnitID); here && !here->IsDying() && !here->IsXalDead()) return;
    TTypeWarrior* type = d->GetTypeWarrior(_Published_Param);
    if (!type) {
        SendDebugMessage("Unit creation : " + GetQDLName(d) + " has no unit type to build");
        return;
    }
    TGameWorld* world = CurrentGameWorld();
    TPlancher* worldFloor = world ? world->GetPlancher() : nullptr;
    TD3DVector point, orientation;
    TPlancher* floor = nullptr;
    // The selector takes precedence over the written camp. The result may still be nil; with a
    // target selector the target's own camp then fills in.
    TCamp* camp = d->CampSelectionneur ? d->CampSelectionneur->SelectCamp() : d->Camp;
    // The kind of selector decides the way to a place: a target selector gives a mobile whose
    // matrix and floor are used, any other gives a position. Only the first way fills FMobiles,
    // which the end of this method relies on.
    if (dynamic_cast<TCibleSelectionneur*>(d->CibleParam)) {
        SelectTargets();
        auto* m = dynamic_cast<TMobile*>(Pick(FMobiles));
        if (!m) return;
        TD3DMatrix w;
        m->GetMatrix(w);
        // Row 3 of the matrix holds the translation and row 0 the first axis, taken as the
        // orientation. A row 3 of (12, 5, 0, 1) puts the unit at (12, 5, 0).
        point = {w.m[3][0], w.m[3][1], w.m[3][2]};
        orientation = {w.m[0][0], w.m[0][1], w.m[0][2]};
        // The mobile may be a position mobile itself; if not, it is asked for the one it has.
        TMobilePosition* mp = dynamic_cast<TMobilePosition*>(m);
        if (!mp) mp = m->GetMobilePosition();
        floor = mp ? mp->GetPlancher() : nullptr;
        if (!camp && m->GetUnitBalise()) camp = m->GetUnitBalise()->GetCamp();
        // Only a mirror falls back on the world's floor here. A unit created locally near a mobile
        // without a floor is given up below, whereas the position branch falls back in both cases.
        if (d->IsMirror && !floor) floor = worldFloor;
    } else {
        SelectPositions();
        auto* p = dynamic_cast<TXalPosition*>(Pick(FPositions));
        if (!p) return;
        p->GetPosition3D(point);
        p->GetOrientation(orientation);
        floor = p->GetPlancher();
        if (!floor) floor = worldFloor;
    }
    if (!floor) return;
    // What a peer may field: its own camp, the map's types and counts, a place on the map.
    if (!ReceivedCopyAllowed(type, camp, point)) return;
    // A mirror is built with the identifier from the descriptor, so that later lookups by that
    // identifier find this copy. An ordinary unit is created without one being passed.
    FCreated = d->IsMirror ? type->CreateReseauUnit(point, floor, d->UnitID, camp)
                           : type->CreateUnit(point, floor, nullptr, camp);
    if (!FCreated) {
        // A type without a factory builds nothing: the effect ends, the script goes on.
        SendDebugMessage("Unit creation : " + GetQDLName(d) + " built no unit: the type " + GetQDLName(type) +
                         (type->WarriorKreator ? " refused it" : " has no factory"));
        return;
    }
    // Set separately because the creation calls take a point and a floor but no orientation.
    FCreated->SetOrientation(orientation);
    auto& s = EffectsImports().TargetParam;
    // Only the sentinel mode needs a call; in the other mode the unit is left as the factory made
    // it.
    if (d->WarriorMode == TModeReactivite::mrSentinelle && s.SetSentinelle) s.SetSentinelle(FCreated);
    if (d->AddToContext) {
        // The context is looked up from the parent order. If none is found, or it does not collect
        // units, the unit exists all the same but is not recorded.
        TContextRunTimeForEffet* c = TOrder_NewEffetForEffetAvecList::FindRunTimeContext(GetPere(), d->ContextName);
        if (auto* units = dynamic_cast<IIContextRunTimeWithUnits*>(c)) units->AddUnitPosition(FCreated->GetMobilePosition());
    }
    // Holds only after a target selection, so a unit created at a plain position is never placed
    // in a target. The base PlaceInTarget does nothing; the warp variant overrides it.
    if (FMobiles->GetCount() > 0)
        if (TunitBalise* target = CibleParamUnitOf(Pick(FMobiles))) PlaceInTarget(FCreated, target);
    if (!d->DBName.empty()) TQDLDatabase::Global()->AddObject(d->DBName, FCreated);
}

// Called once the unit stands in the world. If the target has no warp the unit simply stays where
// it was created, with its hit points untouched.
void TOrderNewEffet_CreateUnitInWarp::PlaceInTarget(TunitBalise* unit, TunitBalise* target) {
    auto& s = EffectsImports().TargetParam;
    if (s.HasWarp && !s.HasWarp(target)) return;
    if (s.SetHitPoints) s.SetHitPoints(unit, 0.01f);
    if (s.AddInWarpOf) s.AddInWarpOf(unit, target);
}

// ---------------------------------------------------------------------------------------------
// Following positions

TOrderNewEffet_FollowPosition* TOrderNewEffet_FollowPosition::Create(TContainerOrder* pere, TSuperXalObject* param,
                                                                     TEffetContextParam* context,
                                                                     TEffetDescriptorAvecCibleParam* descriptor) {
    auto* o = CreateWithPere<TOrderNewEffet_FollowPosition>(pere);
    o->_Published_Param = param;
    o->_Published_EffetContextParam = context;
    o->_Published_EffetDescriptorAvecCibleParam = descriptor;
    return o;
}

void TOrderNewEffet_FollowPosition::AfterConstruction() {
    TOrderPatternWithTimer::AfterConstruction();
    // Makes the list only if there is none yet, so Start has one to append its copies to.
    if (!_Published_XalPositionList) _Published_XalPositionList = XalNew<TNewList>();
}

void TOrderNewEffet_FollowPosition::ReleaseResources() {
    // Cleared before the positions are freed, since it points at one of them.
    _Published_CurrentXalPositionToGo = nullptr;
    CibleParamFreePositions(_Published_XalPositionList);
    TOrderPatternWithTimer::ReleaseResources();
}

TunitBalise* TOrderNewEffet_FollowPosition::GetEffetUnit() const { return CibleParamMobileUnit(FMobile); }

void TOrderNewEffet_FollowPosition::Start() {
    FMobile = TSuperOrder_NewEffet::FindEffetSupport(this);
    if (_Published_EffetDescriptorAvecCibleParam)
        CibleParamCopyPositions(_Published_EffetDescriptorAvecCibleParam->CibleParam, FMobile, this,
                                _Published_EffetContextParam, _Published_XalPositionList);
    // Nothing to walk to: the order ends here without the timer ever starting.
    if (_Published_XalPositionList->GetCount() == 0) {
        Finish();
        return;
    }
    // The index still points at item 0 although that position is already noted as current. The
    // first Step therefore takes item 0 through NextPosition and gives the move to it.
    _Published_CurrentPositionIndex = 0;
    _Published_CurrentXalPositionToGo = dynamic_cast<TXalPosition*>(_Published_XalPositionList->GetItem(0));
    TOrderPatternWithTimer::Start();
}

void TOrderNewEffet_FollowPosition::Resume() {
    // The mobile is not among the saved properties, so it must be found again. The positions are
    // saved and are not selected a second time, which keeps the walk on its original route.
    FMobile = TSuperOrder_NewEffet::FindEffetSupport(this);
    if (!_Published_XalPositionList || _Published_XalPositionList->GetCount() == 0) {
        Finish();
        return;
    }
    TOrderPatternWithTimer::Resume();
}

int32_t TOrderNewEffet_FollowPosition::GetPeriodInTurns() { return 3 + XalRandom(5); }

TXalPosition* TOrderNewEffet_FollowPosition::NextPosition() {
    // The lower bound matters too, since the index can come from a save. With two positions the
    // calls give item 0, item 1, then nil because 2 is not below the count.
    if (_Published_CurrentPositionIndex < 0 || _Published_CurrentPositionIndex >= _Published_XalPositionList->GetCount())
        return nullptr;
    // The index moves past the position handed out, so during a walk it is one ahead; the saved
    // form corrects for that.
    auto* p = dynamic_cast<TXalPosition*>(_Published_XalPositionList->GetItem(_Published_CurrentPositionIndex++));
    _Published_CurrentXalPositionToGo = p;
    return p;
}

bool TOrderNewEffet_FollowPosition::IsArrived() {
    TunitBalise* unit = GetEffetUnit();
    TXalPosition* p = _Published_CurrentXalPositionToGo;
    // A missing unit or position counts as arrived, so Step goes on to its end test and does not
    // wait forever.
    if (!unit || !p) return true;
    TD3DVector here, there;
    unit->GetPosition(here);
    p->GetPosition3D(there);
    // The distance must be strictly below one case and ignores height. A unit directly above or
    // below the goal passes this test, which is why the floor is compared next.
    if (VecDistanceXYFast(here, there) >= TGameWorld::kSizeCase) return false;
    TPlancher* floor = p->GetPlancher();
    TMobilePosition* mp = unit->GetMobilePosition();
    // A position without a floor is satisfied by the horizontal distance alone; with one, a unit
    // that has no position mobile has not arrived.
    return !floor || (mp && mp->GetPlancher() == floor);
}

void TOrderNewEffet_FollowPosition::Step() {
    // While a move is under way and its goal not reached, the step changes nothing and the timer
    // calls again later. Before the first move, and after a reload, the flag is false and the
    // arrival test is skipped.
    if (_Published_FollowStarted && !IsArrived()) return;
    _Published_FollowStarted = false;
    TunitBalise* unit = GetEffetUnit();
    TXalPosition* p = NextPosition();
    if (!p || !unit || !unit->IsAlive()) {
        // The end of the walk, reached when the positions are used up or the unit is gone. The
        // timer is stopped before finishing so that no further step is due.
        StopTimer();
        Finish();
        return;
    }
    TD3DVector point;
    p->GetPosition3D(point);
    if (THelperCohorte* helper = THelperCohorte::Global())
        helper->GiveOrderToUnit(unit, TOrderInterfaceParam::CreateMoveAndAttackForUnit(unit, false, false, false,
                                                                                       p->GetPlancher(), point),
                                false);
    // From here on the next steps wait for arrival, and a save steps the index back to the
    // position being walked to.
    _Published_FollowStarted = true;
}
