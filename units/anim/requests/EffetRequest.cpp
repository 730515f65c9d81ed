/*
 * Carries requests to a unit's requestor, whether they come from data run on this machine or from
 * a peer's message. A descriptor creates an order, the order finds the unit carrying the effect,
 * and RequestRequestorFor decides whether that unit may be asked before its TAnimStateRequestor is
 * called. Position effects ignore the carrying unit: a node names its own unit, which is looked up
 * in the unit database once the node has passed its checks. IsRunningReceivedRequest tells the two
 * sources apart, so the same orders serve both, with stricter tests for a message.
 * FreeRequestEffet takes a request effect apart piece by piece.
 */
#include "units/anim/requests/EffetRequest.h"

#include <cmath>

#include "effects/EffectsContext.h"
#include "effects/targets/CibleInfo.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/NewList.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/Mobile.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSubmitPositionNode)
void TSubmitPositionNode::BindProperties(TPropertyBinder<TSubmitPositionNode>& b) {
    b.prop("UnitId", &TSubmitPositionNode::UnitId).owned();
    b.prop("XalPosition", &TSubmitPositionNode::XalPosition).owned();
    b.prop("Ecart", &TSubmitPositionNode::Ecart);
}
XAL_IMPLEMENT_CLASS(TEffet_RequestFollowFormation)
XAL_IMPLEMENT_CLASS(TEffet_RequestShootEnnemy)
XAL_IMPLEMENT_CLASS(TEffet_RequestShootPosition)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffet_RequestUtilise)
void TEffet_RequestUtilise::BindProperties(TPropertyBinder<TEffet_RequestUtilise>& b) {
    b.prop("ExecuteOnlyEnLocal", &TEffet_RequestUtilise::ExecuteOnlyEnLocal);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffet_RequestAction)
void TEffet_RequestAction::BindProperties(TPropertyBinder<TEffet_RequestAction>& b) {
    // Bound without owned(), unlike the position nodes: the action is only referred to, and
    // releasing the effect must leave it alone.
    b.prop("AnimAction", &TEffet_RequestAction::AnimAction);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffet_RequestEnchantement)
void TEffet_RequestEnchantement::BindProperties(TPropertyBinder<TEffet_RequestEnchantement>& b) {
    b.prop("AnimAction", &TEffet_RequestEnchantement::AnimAction);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffet_RequestSubmitPosition)
void TEffet_RequestSubmitPosition::BindProperties(TPropertyBinder<TEffet_RequestSubmitPosition>& b) {
    b.prop("SubmitPositionNode", &TEffet_RequestSubmitPosition::SubmitPositionNode).owned();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffet_RequestSubmitPositionList)
void TEffet_RequestSubmitPositionList::BindProperties(TPropertyBinder<TEffet_RequestSubmitPositionList>& b) {
    b.prop("SubmitPositionNodeList", &TEffet_RequestSubmitPositionList::SubmitPositionNodeList).owned();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderNewEffet_RequestTerminal)
void TOrderNewEffet_RequestTerminal::BindProperties(TPropertyBinder<TOrderNewEffet_RequestTerminal>& b) {
    b.prop("_Published_Effet", &TOrderNewEffet_RequestTerminal::_Published_Effet);
}
XAL_MARK_INTERNAL(TOrderNewEffet_RequestTerminal)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_RequestFollowFormation)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_RequestAction)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_RequestEnchantement)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_RequestSubmitPosition)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_RequestSubmitPositionList)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_RequestShootEnnemy)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_RequestShootPosition)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_RequestUtilise)

TXalClassRef TEffet_RequestShootEnnemy::CibleParamOrderClass() const {
    // The three requests with a target selector name their order class here, where the others
    // build a terminal order in CreateOrders.
    return TOrderNewEffet_RequestShootEnnemy::StaticClass();
}
TXalClassRef TEffet_RequestShootPosition::CibleParamOrderClass() const {
    return TOrderNewEffet_RequestShootPosition::StaticClass();
}
TXalClassRef TEffet_RequestUtilise::CibleParamOrderClass() const { return TOrderNewEffet_RequestUtilise::StaticClass(); }

namespace {
bool RequestEffetFinite(const TD3DVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A received message asks only the sender's mirrors; data run on this machine asks anyone.
bool RequestMayAct(TunitBalise* unit, bool executeOnlyEnLocal = false) {
    // A nil or dying unit is turned away silently, before the sender is looked at, so a unit that
    // died while the message travelled is not reported as a refusal.
    if (!unit || unit->IsDying()) return false;
    int64_t sender = 0;
    // Outside a received message there is no sender to compare with, and local units and mirrors
    // both pass.
    if (!IsRunningReceivedRequest(&sender)) return true;
    // A mirror asking its owner to be used names the owner's local unit.
    const bool may = executeOnlyEnLocal ? !unit->GetIsReseau() : IsCopyOfPlayer(unit, sender);
    if (!may) {
        // The unit may have no identifier; the refusal is then reported with an empty detail.
        const TUnitID* id = unit->GetUnitID();
        RefuseReceived("a request for a unit it does not own", id ? "unit " + id->GetKeyText() : std::string());
    }
    return may;
}

// Nil means either that the unit may not be asked or that it has no requestor, so callers need a
// single test before they act.
TAnimStateRequestor* RequestRequestorFor(TunitBalise* unit, bool executeOnlyEnLocal = false) {
    return RequestMayAct(unit, executeOnlyEnLocal) ? AnimStateRequestorOf(unit) : nullptr;
}

template <class O> void RequestCreateTerminal(TContainerOrder* order, TEffetDescriptor* effet) {
    auto* o = TContainerOrder::CreateWithPere<O>(order);
    // The order keeps a plain pointer to its descriptor and reads it in Act, so the descriptor has
    // to live until the order has run.
    o->_Published_Effet = effet;
}

// Nil, an object that is not a mobile, a mobile without a unit and a unit that is dead or dying
// all give nil, so a picked target can be passed in unchecked.
TunitBalise* RequestUnitOfMobile(TSuperXalObject* o) {
    auto* m = dynamic_cast<TMobile*>(o);
    TunitBalise* u = m ? m->GetUnitBalise() : nullptr;
    return u && u->IsAlive() && !u->IsDying() ? u : nullptr;
}

}  // namespace

void SubmitPositionNodeToUnit(const TSubmitPositionNode* node) {
    // This has to come first: the lines below dereference UnitId and XalPosition without testing
    // them again.
    if (!IsAcceptableSubmitPositionNode(node)) return;
    TUnitIdDatabase* db = GetUnitIdDatabase();
    TunitBalise* unit = db ? db->FindUnit(node->UnitId) : nullptr;
    TAnimStateRequestor* requestor = RequestRequestorFor(unit);
    if (!requestor) return;
    TD3DVector position, orientation;
    node->XalPosition->GetPosition3D(position);
    node->XalPosition->GetOrientation(orientation);
    // An older position than the last one applied (it was overtaken on the way) is dropped: the
    // copy would otherwise stay where its owner no longer stands.
    if (IsRunningReceivedRequest()) {
        const TEffectsContext& c = EffectsContext();
        // Doubling leaves an odd slot after each guaranteed message for those without guarantee.
        // With index 7, a guaranteed message gives 14 and one without guarantee 15, both before
        // the 16 of guaranteed message 8. The cast comes before the product so that the doubling
        // is done in 64 bits.
        const uint64_t stamp = uint64_t(c.ReceivingIndex) * 2 + (c.ReceivingGuaranteed ? 0 : 1);
        // Several nodes of one message share a stamp; an equal stamp is still taken, so they are
        // applied in list order.
        if (!requestor->TakeReceivedPosition(stamp, position, orientation)) return;
    }
    requestor->SubmitPosition(position, orientation, node->Ecart, node->XalPosition->GetPlancher());
}

// ---- nodes ----

TSubmitPositionNode* TSubmitPositionNode::Create(const TUnitID* id, const TD3DVector& position,
                                                 const TD3DVector& orientation, float ecart, TPlancher* floor) {
    auto* n = XalNew<TSubmitPositionNode>();
    // The identifier is copied so that the node does not depend on the unit's own. Without one
    // UnitId stays nil, and IsAcceptableSubmitPositionNode will refuse the node.
    if (id) {
        n->UnitId = XalNew<TUnitID>();
        n->UnitId->PlayerID = id->PlayerID;
        n->UnitId->UnitIndex = id->UnitIndex;
    }
    n->XalPosition = TConcreteXalPosition::Create(position, floor, orientation);
    n->Ecart = ecart;
    return n;
}

void TSubmitPositionNode::ReleaseResources() {
    XalFreeAndNil(UnitId);
    XalFreeAndNil(XalPosition);
    TSuperXalObject::ReleaseResources();
}

bool IsAcceptableSubmitPositionNode(const TSubmitPositionNode* node) {
    // Reports the refusal and answers false, so each failed check below can return it directly.
    const auto malformed = [] {
        RefuseReceived("a malformed position");
        return false;
    };
    if (!node || !node->UnitId || !node->XalPosition) return malformed();
    // NaN compares false with 0, so the finite test is what stops it. A gap of exactly 0 is
    // accepted.
    if (!std::isfinite(node->Ecart) || node->Ecart < 0) return malformed();
    TD3DVector p, o;
    node->XalPosition->GetPosition3D(p);
    node->XalPosition->GetOrientation(o);
    // Tested before the map check below, which therefore only receives finite coordinates.
    if (!RequestEffetFinite(p) || !RequestEffetFinite(o)) return malformed();
    int64_t sender = 0;
    // Each node names its unit: only the sender's own units may be moved by it.
    if (IsRunningReceivedRequest(&sender) && node->UnitId->PlayerID != sender)
        return !RefuseReceived("a position for a unit it does not own", "unit " + node->UnitId->GetKeyText());
    // Refused, not brought to the map's edge: the place is the sender's word, not its copy's.
    return ReceivedPointOnMap(p, "unit " + node->UnitId->GetKeyText());
}

// ---- descriptors ----

void TEffet_RequestFollowFormation::CreateOrders(TEffetDescriptor*, TContainerOrder* order, TEffetContextParam*,
                                                 TSuperXalObject*) {
    RequestCreateTerminal<TOrderNewEffet_RequestFollowFormation>(order, this);
}

void TEffet_RequestAction::CreateOrders(TEffetDescriptor*, TContainerOrder* order, TEffetContextParam*,
                                        TSuperXalObject*) {
    RequestCreateTerminal<TOrderNewEffet_RequestAction>(order, this);
}

void TEffet_RequestEnchantement::CreateOrders(TEffetDescriptor*, TContainerOrder* order, TEffetContextParam*,
                                              TSuperXalObject*) {
    RequestCreateTerminal<TOrderNewEffet_RequestEnchantement>(order, this);
}

void TEffet_RequestSubmitPosition::ReleaseResources() {
    XalFreeAndNil(SubmitPositionNode);
    TEffetDescriptorTerminal::ReleaseResources();
}

void TEffet_RequestSubmitPosition::CreateOrders(TEffetDescriptor*, TContainerOrder* order, TEffetContextParam*,
                                                TSuperXalObject*) {
    RequestCreateTerminal<TOrderNewEffet_RequestSubmitPosition>(order, this);
}

void TEffet_RequestSubmitPositionList::ReleaseResources() {
    // The nodes go before the list, which is the only way to reach them. An effect that never
    // received a node has no list at all.
    if (SubmitPositionNodeList) {
        for (int i = 0; i < SubmitPositionNodeList->GetCount(); ++i)
            XalFree(static_cast<TSuperXalObject*>(SubmitPositionNodeList->GetItem(i)));
        XalFreeAndNil(SubmitPositionNodeList);
    }
    TEffetDescriptorTerminal::ReleaseResources();
}

void TEffet_RequestSubmitPositionList::CreateOrders(TEffetDescriptor*, TContainerOrder* order, TEffetContextParam*,
                                                    TSuperXalObject*) {
    RequestCreateTerminal<TOrderNewEffet_RequestSubmitPositionList>(order, this);
}

// The node belongs to the effect from here on and is freed with it; a nil node is ignored and
// creates no list.
void TEffet_RequestSubmitPositionList::AddNode(TSubmitPositionNode* node) {
    if (!node) return;
    if (!SubmitPositionNodeList) SubmitPositionNodeList = XalNew<TNewList>();
    SubmitPositionNodeList->Add(node);
}

int TEffet_RequestSubmitPositionList::NodeCount() const {
    return SubmitPositionNodeList ? SubmitPositionNodeList->GetCount() : 0;
}

TSubmitPositionNode* TEffet_RequestSubmitPositionList::NodeAt(int i) const {
    // NodeCount is 0 without a list, so this range test also protects the dereference below. An
    // item of another class comes back as nil, which the node check then refuses.
    if (i < 0 || i >= NodeCount()) return nullptr;
    return dynamic_cast<TSubmitPositionNode*>(static_cast<TSuperXalObject*>(SubmitPositionNodeList->GetItem(i)));
}

namespace {
// A part the database names is the data's (a peer's payload may refer to one by name): it stays.
bool RequestOwnsPart(const TSuperXalObject* part) { return part && GetQDLName(part).empty(); }
}  // namespace

// Works from the leaves up: for a wrapper around a use request it frees the wrapper's selector,
// then the inner request's selector, then the inner request, and the wrapper last. A named effect
// is left whole, its parts included.
void FreeRequestEffet(TEffetDescriptor* effet) {
    if (!RequestOwnsPart(effet)) return;
    if (auto* sur = dynamic_cast<TEffetDescriptorSurCible*>(effet)) {
        if (RequestOwnsPart(sur->Cible)) XalFree(sur->Cible);
        // Cleared whether the part was freed or kept, so that releasing the wrapper can reach
        // neither a freed object nor one that belongs to the database.
        sur->Cible = nullptr;
        // The wrapped effect may hold a selector or wrap another effect, hence the recursion; nil
        // or a named effect returns at once.
        FreeRequestEffet(sur->Effet);
        sur->Effet = nullptr;
    }
    // Not an alternative to the test above: both are tried on the same effect, and the effect
    // itself is freed once, after them.
    if (auto* withCible = dynamic_cast<TEffetDescriptorAvecCibleParam*>(effet)) {
        if (RequestOwnsPart(withCible->CibleParam)) XalFree(withCible->CibleParam);
        withCible->CibleParam = nullptr;
    }
    XalFree(effet);
}

// ---- orders ----

void TOrderNewEffet_RequestTerminal::Start() {
    TMobile* m = FindEffetSupport(this);
    TunitBalise* unit = m ? m->GetUnitBalise() : nullptr;
    // Act is called even without a usable unit, because the position orders take theirs from the
    // nodes and may have no carrying unit. The other orders get nil and do nothing.
    Act(unit && !unit->IsDying() ? unit : nullptr);
    // Acting can end this order as a side effect, so it is finished only if it still exists.
    if (!IsOrderGone(this)) Finish();
}

void TOrderNewEffet_RequestFollowFormation::Act(TunitBalise* unit) {
    if (TAnimStateRequestor* r = RequestRequestorFor(unit)) r->RequestFollowFormation();
}

void TOrderNewEffet_RequestAction::Act(TunitBalise* unit) {
    auto* e = dynamic_cast<TEffet_RequestAction*>(_Published_Effet);
    // An effect of the wrong class or without an action stops here, before the ownership test, and
    // so causes no refusal report.
    if (TAnimStateRequestor* r = e && e->AnimAction ? RequestRequestorFor(unit) : nullptr) r->RequestAction(e->AnimAction);
}

void TOrderNewEffet_RequestEnchantement::Act(TunitBalise* unit) {
    auto* e = dynamic_cast<TEffet_RequestEnchantement*>(_Published_Effet);
    if (TAnimStateRequestor* r = e ? RequestRequestorFor(unit) : nullptr) r->RequestEnchantement(e->AnimAction);
}

void TOrderNewEffet_RequestSubmitPosition::Act(TunitBalise*) {
    // The argument is ignored; the node goes through the same checks as one from a list.
    if (auto* e = dynamic_cast<TEffet_RequestSubmitPosition*>(_Published_Effet)) SubmitPositionNodeToUnit(e->SubmitPositionNode);
}

void TOrderNewEffet_RequestSubmitPositionList::Act(TunitBalise*) {
    auto* e = dynamic_cast<TEffet_RequestSubmitPositionList*>(_Published_Effet);
    // Each node is judged by itself: a refused or overtaken one does not keep the following ones
    // from being applied.
    for (int i = 0; e && i < e->NodeCount(); ++i) SubmitPositionNodeToUnit(e->NodeAt(i));
}

void TOrderNewEffet_RequestShootEnnemy::Act() {
    // The selection has to run before Pick reads FMobiles.
    SelectTargets();
    TunitBalise* target = RequestUnitOfMobile(Pick(FMobiles));
    // The target is resolved first; without a living one the carrying unit is not examined at all.
    if (TAnimStateRequestor* r = target ? RequestRequestorFor(GetEffetUnit()) : nullptr) r->RequestShootEnnemy(target);
}

void TOrderNewEffet_RequestShootPosition::Act() {
    SelectPositions();
    auto* p = dynamic_cast<TXalPosition*>(Pick(FPositions));
    TAnimStateRequestor* r = p ? RequestRequestorFor(GetEffetUnit()) : nullptr;
    if (!r) return;
    TD3DVector point;
    p->GetPosition3D(point);
    // The point comes from a selector and has not passed the node checks, so non-finite
    // coordinates are stopped here.
    if (!RequestEffetFinite(point)) return;
    TPlancher* floor = p->GetPlancher();
    // A position that names no floor falls back to the world's own; without a world the floor
    // stays nil.
    if (!floor)
        if (TGameWorld* world = CurrentGameWorld()) floor = world->GetPlancher();
    r->RequestShootPosition(point, floor);
}

void TOrderNewEffet_RequestUtilise::Act() {
    SelectTargets();
    TunitBalise* other = RequestUnitOfMobile(Pick(FMobiles));
    auto* e = dynamic_cast<TEffet_RequestUtilise*>(_Published_EffetDescriptorAvecCibleParam);
    // The flag is used twice. It turns the ownership rule round, so that a message may address
    // this machine's local unit instead of the sender's mirror, and it is passed on as
    // doNotForward, so that the request is not sent out to the peers again.
    const bool onlyLocal = e && e->ExecuteOnlyEnLocal;
    if (TAnimStateRequestor* r = other ? RequestRequestorFor(GetEffetUnit(), onlyLocal) : nullptr)
        r->AddUtiliseRequest(other, onlyLocal);
}
