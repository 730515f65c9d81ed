/*
 * Keeps one unit's queue of animation requests, wakes its machines when the work changes, and in a
 * network game passes the unit's orders on to the peers. A typical Request* call forwards first if
 * MustForward allows it, then removes the last request and appends a new one. The machines pull
 * their work through GetCurrentRequest, which also frees finished requests at the head, so even a
 * read can change the queue. Positions bypass the queue: they go straight to the first machine and
 * are batched for the peers. The queue owns its requests, but the machines belong to their
 * creators.
 */
#include "units/anim/requests/AnimStateRequestor.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectsImports.h"
#include "effects/properties/EffetAdditionalPropertyClasses.h"
#include "effects/targets/CibleInfo.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalCast.h"
#include "units/UnitsContext.h"
#include "units/anim/AnimStateMachine.h"
#include "units/anim/requests/EffetRequest.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TAnimStateRequestor)
XAL_MARK_INTERNAL(TAnimStateRequestor)
XAL_IMPLEMENT_CLASS(TFormationListForAnimStateRequestor)
XAL_MARK_INTERNAL(TFormationListForAnimStateRequestor)

namespace {
// Two submitted positions merge into one node when their headings are this close.
constexpr float kMergeDot = 0.99f;

// Gives the selector an id object of its own, so that it does not share the unit's.
TUnitID* RequestorCopyId(const TUnitID* id) {
    auto* copy = XalNew<TUnitID>();
    copy->PlayerID = id->PlayerID;
    copy->UnitIndex = id->UnitIndex;
    return copy;
}

// Names the unit by id rather than by pointer, since a pointer means nothing on a peer.
TFromUnitID_CibleSelectionneur* RequestorSelectorFor(const TUnitID* id) {
    auto* s = XalNew<TFromUnitID_CibleSelectionneur>();
    s->UnitIdList->Add(RequestorCopyId(id));
    return s;
}

bool RequestorFinite(const TD3DVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// For unit-length headings this is the cosine of the angle between them, so kMergeDot lets through
// about 8 degrees. Nothing here normalises the vectors.
float HeadingDot(const TD3DVector& a, const TD3DVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A position without floor stands on the world's.
TPlancher* RequestorFloor(TPlancher* floor) {
    if (floor) return floor;
    TGameWorld* world = CurrentGameWorld();
    return world ? world->GetPlancher() : nullptr;
}

// Calls `f` on each machine of a snapshot of the list (a call may add or remove one). A unit
// has a few machines, copied in place: requests wake them every few turns.
template <class F> void ForEachOf(const std::vector<TAnimStateMachine*>& machines, F f) {
    constexpr size_t kInPlace = 8;
    if (machines.size() > kInPlace) {
        const std::vector<TAnimStateMachine*> copy = machines;
        for (TAnimStateMachine* m : copy) f(m);
        return;
    }
    // The snapshot holds plain pointers: `f` must not free a machine whose turn is still to come,
    // and a machine added during the walk is not called.
    TAnimStateMachine* copy[kInPlace];
    const size_t n = machines.size();
    std::copy(machines.begin(), machines.end(), copy);
    for (size_t i = 0; i < n; ++i) f(copy[i]);
}
}  // namespace

// ---- received messages ----

// ---- unit holder ----

void TFormationListForAnimStateRequestor::OnRemove(TKillableXalObject* member) {
    TFormationList_OneUnitBalise::OnRemove(member);
    if (Requestor) Requestor->NotifyUnitKilled();
}

TAnimStateRequestor* AnimStateRequestorOf(TunitBalise* unit) {
    if (!unit) return nullptr;
    // A holder that answers nil falls through to the search below.
    if (auto* holder = XalCast<IIWithAnimStateRequestor>(unit))
        if (TAnimStateRequestor* r = holder->GetAnimStateRequestor()) return r;
    // A unit that keeps none is still held by its requestor's unit list. In a crowd a soldier sits
    // in the lists of every enemy scanner that sees it, nearly all of one class: a compare each.
    TSelfRefInOtherFormationList* self = unit->GetSelfRef();
    // The back nodes lead to the lists the unit is a member of; the one belonging to a requestor
    // gives the way back to it.
    TXalList* nodes = self ? self->BackNodes() : nullptr;
    TXalCastMemo<TFormationListForAnimStateRequestor> asRequestorList;
    for (TXalListNode* n = nodes ? nodes->Head() : nullptr; n; n = n->GetNext()) {
        auto* item = static_cast<TXalObjectItem*>(n->GetData());
        if (auto* list = item ? asRequestorList(item->GetList()) : nullptr) return list->Requestor;
    }
    return nullptr;
}

// ---- requestor ----

TAnimStateRequestor* TAnimStateRequestor::Create(TunitBalise* unit, TAnimStateMachine* firstMachine) {
    auto* r = XalNew<TAnimStateRequestor>();
    // Only remembered here. The machine gets no start, stop or wake call until AddMachine puts it
    // in FMachines.
    r->FFirstMachine = firstMachine;
    r->FUnitHolder = XalNew<TFormationListForAnimStateRequestor>();
    if (unit) r->FUnitHolder->SetUnitBalise(unit);
    r->FUnitHolder->Requestor = r;
    // The queue starts with a follow request, so a unit without orders follows its formation and
    // the machines have a current request to read.
    r->FRequests.push_back(TAnimStateRequestFollowFormation::Create());
    return r;
}

void TAnimStateRequestor::ReleaseResources() {
    if (FUnitHolder) {
        // Unhooked first, so that freeing the holder is not reported back as the unit's death.
        FUnitHolder->Requestor = nullptr;
        XalFreeAndNil(FUnitHolder);
    }
    // Newest first; a use request cancels its partners' as it goes.
    std::vector<TAnimStateRequest*> requests;
    // Emptied before anything is freed: the release of a use request asks its partners' queues,
    // which may in turn ask this one, and must not find a request already being freed.
    requests.swap(FRequests);
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) XalFree(*it);
    // The machines are their creators'; they forget this queue.
    const std::vector<TAnimStateMachine*> machines = FMachines;
    // Cleared before the calls, so a machine that answers with RemoveMachine finds nothing left to
    // erase and does not disturb the walk.
    FMachines.clear();
    for (TAnimStateMachine* m : machines) m->ForgetRequestor(this);
    FFirstMachine = nullptr;
    TSuperXalObject::ReleaseResources();
}

void TAnimStateRequestor::AddMachine(TAnimStateMachine* machine) {
    if (!machine || std::find(FMachines.begin(), FMachines.end(), machine) != FMachines.end()) return;
    FMachines.push_back(machine);
    if (!FFirstMachine) FFirstMachine = machine;
}

void TAnimStateRequestor::RemoveMachine(TAnimStateMachine* machine) {
    FMachines.erase(std::remove(FMachines.begin(), FMachines.end(), machine), FMachines.end());
    // The first machine is the one that receives positions and enchantments, so when it leaves,
    // the oldest remaining one takes over.
    if (FFirstMachine == machine) FFirstMachine = FMachines.empty() ? nullptr : FMachines.front();
}

void TAnimStateRequestor::StartMachines() {
    // A hook may add one.
    ForEachOf(FMachines, [](TAnimStateMachine* m) {
        // Tested when its turn comes, as the hook of an earlier machine may already have started
        // this one.
        if (!m->IsRunning()) m->Start();
    });
}

void TAnimStateRequestor::StopMachines() {
    ForEachOf(FMachines, [](TAnimStateMachine* m) {
        if (m->IsRunning()) m->Stop();
    });
}

void TAnimStateRequestor::NotifyUnitKilled() {
    if (FUnitGone) return;
    // Set before the machines are told, so they already see a requestor without a unit. From here
    // on GetUnit is nil, and with it IsMirror and MustForward are false. The flag also keeps the
    // machines from being told twice.
    FUnitGone = true;
    ForEachOf(FMachines, [](TAnimStateMachine* m) { m->OnUnitKilled(); });
}

TunitBalise* TAnimStateRequestor::GetUnit() const {
    if (FUnitGone || !FUnitHolder) return nullptr;
    return FUnitHolder->GetUnitBalise();
}

bool TAnimStateRequestor::IsMirror() const {
    TunitBalise* u = GetUnit();
    return u && u->GetIsReseau();
}

// True only where the unit is local: a mirror that forwarded what it received would echo every
// order back. The id is required because the peers find the unit by it, and SendToPeers relies on
// this check.
bool TAnimStateRequestor::MustForward() {
    TunitBalise* u = GetUnit();
    if (!u || u->GetIsReseau() || !u->GetUnitID()) return false;
    const TEffectsImports& imports = EffectsImports();
    return imports.IsNetworkGame && imports.IsNetworkGame();
}

bool TAnimStateRequestor::ActionPlayedByAMachine(TSuperXalObject* action) const {
    for (TAnimStateMachine* m : FMachines)
        if (m->PlaysAction(action)) return true;
    return false;
}

// ---- the queue ----

TAnimStateRequest* TAnimStateRequestor::GetCurrentRequest() {
    while (!FRequests.empty()) {
        TAnimStateRequest* first = FRequests.front();
        // On a mirror an action that none of the unit's machines plays would never be marked
        // done and would hold every later request: it counts as done once it is current.
        if (auto* action = dynamic_cast<TAnimStateRequestAction*>(first);
            action && !action->IsDone() && IsMirror() && !ActionPlayedByAMachine(action->GetAction()))
            action->SetDone();
        // The last remaining request is returned even when done, so callers can be given a
        // finished one. With a finished use request followed by an action, the use request is
        // freed and the action returned; with the use request alone, it is returned as it is.
        if (first->IsReplaceable() || !first->IsDone() || FRequests.size() == 1) return first;
        // Taken out before it is freed, because its release may lead back to this queue.
        FRequests.erase(FRequests.begin());
        XalFree(first);
    }
    return nullptr;
}

void TAnimStateRequestor::AddRequest(TAnimStateRequest* request) {
    if (!request) return;
    FRequests.push_back(request);
    // A request placed behind others is not current yet, so no machine is woken for it; they meet
    // it once those ahead have been dropped.
    if (FRequests.size() == 1) WakeMachines();
}

void TAnimStateRequestor::RestoreRequests(const std::vector<TAnimStateRequest*>& requests) {
    // An empty list is ignored, so that a load cannot leave the unit without a request.
    if (requests.empty()) return;
    std::vector<TAnimStateRequest*> former = std::move(FRequests);
    // The restored requests are in place before the former ones are freed, so a release that asks
    // this queue sees valid entries. No machine is woken.
    FRequests = requests;
    for (TAnimStateRequest* r : former) XalFree(r);
}

void TAnimStateRequestor::WakeMachines() {
    ForEachOf(FMachines, [](TAnimStateMachine* m) {
        if (m->IsRunning())
            if (TAnimState* s = m->GetCurrentState()) s->OnNewRequest();
    });
}

// On the unit's own side the last request goes even if unfinished; a mirror lets an unfinished use
// or action run to its end. If an action is playing and a follow request comes in, the local queue
// becomes just the follow, while the mirror's becomes the action and then the follow.
void TAnimStateRequestor::ReplaceLastRequest() {
    if (FRequests.empty()) return;
    TAnimStateRequest* last = FRequests.back();
    if (IsMirror() && !last->IsReplaceable() && !last->IsDone()) return;
    FRequests.pop_back();
    XalFree(last);
}

// ---- requests ----

void TAnimStateRequestor::SendToPeers(TEffetDescriptor* effet) {
    // The unit and its id must exist; callers check both beforehand.
    TunitBalise* u = GetUnit();
    auto* envelope = XalNew<TEffetDescriptorSurCible>();
    envelope->Cible = RequestorSelectorFor(u->GetUnitID());
    envelope->Effet = effet;
    const TEffectsImports& imports = EffectsImports();
    // Without a sender plugged in nobody takes the envelope, so it is freed here.
    if (imports.SendEffet) imports.SendEffet(envelope, u->GetUnitID(), true);
    else FreeRequestEffet(envelope);
}

void TAnimStateRequestor::RequestFollowFormation() {
    if (MustForward()) SendToPeers(XalNew<TEffet_RequestFollowFormation>());
    ReplaceLastRequest();
    AddRequest(TAnimStateRequestFollowFormation::Create());
}

void TAnimStateRequestor::RequestShootEnnemy(TunitBalise* target) {
    if (!target) return;
    // A target without an id cannot be named to the peers, so the order then stays local. This
    // comes before the test for the same enemy, so a repeated order is still sent.
    if (MustForward() && target->GetUnitID()) {
        auto* e = XalNew<TEffet_RequestShootEnnemy>();
        e->CibleParam = RequestorSelectorFor(target->GetUnitID());
        SendToPeers(e);
    }
    // The same enemy again: nothing changes and no machine is woken.
    if (!FRequests.empty())
        if (auto* last = dynamic_cast<TAnimStateRequestShootEnnemy*>(FRequests.back()); last && last->GetCible() == target)
            return;
    ReplaceLastRequest();
    AddRequest(TAnimStateRequestShootEnnemy::Create(target, GetUnit()));
}

void TAnimStateRequestor::RequestShootPosition(const TD3DVector& position, TPlancher* floor) {
    if (!RequestorFinite(position)) return;
    if (MustForward()) {
        // The place sent to the peers needs a heading as well; the unit's own is used, or the x
        // axis if there is no unit.
        TD3DVector heading{1, 0, 0};
        if (TunitBalise* u = GetUnit()) u->GetOrientation(heading);
        auto* selector = XalNew<TPositionFixe_CibleSelectionneur>();
        TConcreteXalPosition* place = TConcreteXalPosition::Create(position, floor, heading);
        selector->PositionList->Add(place);
        selector->PositionList->AdoptItem(place);
        auto* e = XalNew<TEffet_RequestShootPosition>();
        e->CibleParam = selector;
        SendToPeers(e);
    }
    ReplaceLastRequest();
    AddRequest(TAnimStateRequestShootPosition::Create(position, floor));
}

void TAnimStateRequestor::RequestUtilise(TunitBalise* other) { AddUtiliseRequest(other, false); }

// On a mirror MustForward is false, so AddUtiliseRequest sends nothing and the message has to be
// sent explicitly, marked to be executed only where the unit is local. On the local side this is a
// plain use request.
void TAnimStateRequestor::RequestEtreUtilise(TunitBalise* other) {
    if (!IsMirror()) {
        RequestUtilise(other);
        return;
    }
    AddUtiliseRequest(other, false);
    SendUtilise(other, true);
}

void TAnimStateRequestor::SendUtilise(TunitBalise* other, bool executeOnlyEnLocal) {
    TunitBalise* u = GetUnit();
    if (!u || !u->GetUnitID() || !other || !other->GetUnitID()) return;
    auto* e = XalNew<TEffet_RequestUtilise>();
    e->CibleParam = RequestorSelectorFor(other->GetUnitID());
    e->ExecuteOnlyEnLocal = executeOnlyEnLocal;
    SendToPeers(e);
}

void TAnimStateRequestor::AddUtiliseRequest(TunitBalise* other, bool doNotForward) {
    if (!other) return;
    if (MustForward() && other->GetUnitID() && !doNotForward) SendUtilise(other, false);
    // Looks through the whole queue, so a partner already named in a waiting request is not added
    // twice.
    if (HasUtiliseWith(other)) return;
    TAnimStateRequest* last = FRequests.empty() ? nullptr : FRequests.back();
    // A replaceable or finished last request gives way, an unfinished use request takes the new
    // partner in, and any other unfinished one is left to run with the new request behind it.
    // Using B and then C thus gives one request naming both, and no machine is woken for C.
    if (!last || last->IsReplaceable() || last->IsDone()) {
        ReplaceLastRequest();
        AddRequest(TAnimStateRequestUtilise::Create(GetUnit(), other));
    } else if (auto* use = dynamic_cast<TAnimStateRequestUtilise*>(last)) {
        use->AddUnit(other);
    } else {
        AddRequest(TAnimStateRequestUtilise::Create(GetUnit(), other));
    }
}

void TAnimStateRequestor::RequestAction(TSuperXalObject* action) {
    if (!action) return;
    if (MustForward()) {
        auto* e = XalNew<TEffet_RequestAction>();
        e->AnimAction = action;
        SendToPeers(e);
    }
    // There is no test for a repeat as there is for an enemy: asking for the same action twice
    // makes a new request each time.
    ReplaceLastRequest();
    AddRequest(TAnimStateRequestAction::Create(action));
}

void TAnimStateRequestor::RequestEnchantement(TSuperXalObject* action) {
    if (MustForward()) {
        auto* e = XalNew<TEffet_RequestEnchantement>();
        e->AnimAction = action;
        SendToPeers(e);
    }
    // Enchantments never enter the queue. The first machine launches them at once, whatever the
    // current request is.
    if (FFirstMachine) FFirstMachine->LaunchEnchantement(action);
}

bool TAnimStateRequestor::IsActionPossible(TSuperXalObject* action) {
    return FFirstMachine && FFirstMachine->IsActionPossible(action);
}

void TAnimStateRequestor::SubmitPosition(const TD3DVector& position, const TD3DVector& orientation, float gap,
                                         TPlancher* floor) {
    // A bad value drops the whole submission, both here and for the peers. A gap of 0 is accepted.
    if (!RequestorFinite(position) || !RequestorFinite(orientation) || !std::isfinite(gap) || gap < 0) return;
    if (FFirstMachine) FFirstMachine->SubmitPosition(position, orientation, gap, floor);
    if (MustForward()) SendSubmitPosition(position, orientation, gap, floor);
}

// Refuses a position older than the one already taken: with stamps 10, 12, 11 the last is turned
// down, while a second 12 is accepted. The first position is taken whatever its stamp.
bool TAnimStateRequestor::TakeReceivedPosition(uint64_t stamp, const TD3DVector& position, const TD3DVector& heading) {
    // Positions of one message come in their order: the same stamp again is a later one.
    if (FHasReceivedPosition && stamp < FReceivedStamp) return false;
    FHasReceivedPosition = true;
    FReceivedStamp = stamp;
    FReceivedPosition = position;
    FReceivedHeading = heading;
    return true;
}

bool TAnimStateRequestor::GetReceivedPosition(uint64_t& stamp, TD3DVector& position, TD3DVector& heading) const {
    // The output arguments are left untouched in this case.
    if (!FHasReceivedPosition) return false;
    stamp = FReceivedStamp;
    position = FReceivedPosition;
    heading = FReceivedHeading;
    return true;
}

void TAnimStateRequestor::SendSubmitPosition(const TD3DVector& position, const TD3DVector& orientation, float gap,
                                             TPlancher* floor) {
    IISubmitPositionFacet* facet = UnitsContext().SubmitPositionFacet;
    TunitBalise* u = GetUnit();
    const TUnitID* id = u ? u->GetUnitID() : nullptr;
    if (!facet || !id) return;
    // The cast gives nil when the facet's last content is something other than a position list, or
    // when there is none; a new list is then started instead of adding to an earlier one.
    auto* list = dynamic_cast<TEffet_RequestSubmitPositionList*>(facet->GetLastContent());
    if (!list) {
        list = XalNew<TEffet_RequestSubmitPositionList>();
        list->AddNode(TSubmitPositionNode::Create(id, position, orientation, gap, floor));
        facet->SendEffet(list, id);
        return;
    }
    // Merging is tried only if this list is the one the facet has on record for the unit;
    // otherwise the position is simply appended.
    if (facet->FindForUnit(id) == list) {
        // Only this unit's last node may take the new position: merging into an earlier one
        // (before a turn, the unit now heading back) would send the mirror back along its path.
        for (int i = list->NodeCount() - 1; i >= 0; --i) {
            TSubmitPositionNode* node = list->NodeAt(i);
            if (!node->UnitId || !node->UnitId->IsSameID(id)) continue;
            TD3DVector heading;
            node->XalPosition->GetOrientation(heading);
            // A nil floor is resolved to the world's before comparing, so that both ways of naming
            // it match.
            if (node->XalPosition->GetPlancher() == RequestorFloor(floor) && HeadingDot(heading, orientation) > kMergeDot) {
                node->XalPosition->SetPosition3D(position);
                node->XalPosition->SetOrientation(orientation);
                // The gaps add up so the mirror takes the same time over the longer stretch: two
                // moves of 0.1 s become one node at the newer position with a gap of 0.2 s.
                node->Ecart += gap;
                return;
            }
            break;
        }
    }
    list->AddNode(TSubmitPositionNode::Create(id, position, orientation, gap, floor));
    facet->RememberForUnit(list, id);
}

// ---- what the machines read ----

TD3DVector TAnimStateRequestor::GetRequestPosition() {
    TAnimStateRequest* r = GetCurrentRequest();
    if (auto* e = dynamic_cast<TAnimStateRequestShootEnnemy*>(r)) {
        // A living target gives its present position, a lost one the place stored last.
        if (TunitBalise* t = e->UpdateCible()) {
            TD3DVector p;
            t->GetPosition(p);
            return p;
        }
        return e->GetLastPosition();
    }
    if (auto* p = dynamic_cast<TAnimStateRequestShootPosition*>(r)) return p->GetPosition();
    // The origin is also a valid place, so a caller must check that the current request is a shoot
    // before using the result.
    return TD3DVector{};
}

TPlancher* TAnimStateRequestor::GetRequestPlancher() {
    TAnimStateRequest* r = GetCurrentRequest();
    if (auto* e = dynamic_cast<TAnimStateRequestShootEnnemy*>(r)) {
        // Called only to refresh the stored floor; if the target is gone, the last known one
        // stands.
        e->UpdateCible();
        return e->GetLastPlancher();
    }
    if (auto* p = dynamic_cast<TAnimStateRequestShootPosition*>(r)) return p->GetPlancher();
    return nullptr;
}

TunitBalise* TAnimStateRequestor::GetShootCible() {
    auto* e = dynamic_cast<TAnimStateRequestShootEnnemy*>(GetCurrentRequest());
    return e ? e->GetCible() : nullptr;
}

TunitBalise* TAnimStateRequestor::GetUtiliseCible() {
    auto* u = dynamic_cast<TAnimStateRequestUtilise*>(GetCurrentRequest());
    return u ? u->GetFirstUnit() : nullptr;
}

// Hands out the request's own list, not a copy. It can still contain dying units, which
// GetUtiliseCible skips, and it goes when the request is freed.
TFormationList* TAnimStateRequestor::GetUtiliseCibleList() {
    auto* u = dynamic_cast<TAnimStateRequestUtilise*>(GetCurrentRequest());
    return u ? u->GetUnits() : nullptr;
}

bool TAnimStateRequestor::HasUtiliseWith(TunitBalise* unit) {
    for (TAnimStateRequest* r : FRequests)
        if (auto* u = dynamic_cast<TAnimStateRequestUtilise*>(r); u && u->InvolvesUnit(unit)) return true;
    return false;
}

// ---- for the effects' import table ----

void AnimRequestShootPosition(TunitBalise* unit, const TD3DVector& point, TPlancher* floor) {
    if (TAnimStateRequestor* r = AnimStateRequestorOf(unit)) r->RequestShootPosition(point, floor);
}

void AnimRequestShootEnnemy(TunitBalise* unit, TunitBalise* target) {
    if (TAnimStateRequestor* r = AnimStateRequestorOf(unit)) r->RequestShootEnnemy(target);
}

// True means that the unit has a requestor, not that a machine can play the action.
bool AnimRequestAction(TunitBalise* unit, TSuperXalObject* action) {
    TAnimStateRequestor* r = AnimStateRequestorOf(unit);
    if (r) r->RequestAction(action);
    return r != nullptr;
}

bool AnimRequestEnchantement(TunitBalise* unit, TSuperXalObject* action) {
    TAnimStateRequestor* r = AnimStateRequestorOf(unit);
    if (r) r->RequestEnchantement(action);
    return r != nullptr;
}
