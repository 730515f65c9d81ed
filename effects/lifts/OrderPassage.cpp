/*
 * Lets units through a passage by turns, with Step as the driver. Step takes the requests from the
 * machine, or from the order's own list when there is no machine, sorts them into the two queues,
 * and tries each queue once when the interval has run out. The base class answers no to every
 * question about waiting and room, so a subclass brings the rules: the lift's order compares the
 * unit's floor with the lift's bottom and top floors. LetIn and LetOut first record the passage
 * and tell the listener, then the lift's versions start the move.
 */
#include "effects/lifts/OrderPassage.h"

#include "app/tasks/TaskControlerKardun.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/math/D3DVector.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "world/floors/Ascenseur.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"

XAL_IMPLEMENT_CLASS(TOrderPassage)
XAL_IMPLEMENT_CLASS(TOrderAscenseur)

void TOrderPassage::AfterConstruction() {
    // RequestPassage and CollectCandidates count on these lists being there. The order owns them
    // and frees them in ReleaseResources; the machine and the listener are only pointed to.
    FEntryQueue = XalNew<TNewList>();
    FExitQueue = XalNew<TNewList>();
    FRequests = XalNew<TFormationList>();
    inherited::AfterConstruction();
}

void TOrderPassage::ReleaseResources() {
    XalFreeAndNil(FEntryQueue);
    XalFreeAndNil(FExitQueue);
    XalFreeAndNil(FRequests);
    inherited::ReleaseResources();
}

TCalqueTask* TOrderPassage::GetCalque() {
    if (TTaskControlerKardun* c = TTaskControlerKardun::Global()) return c->CalqueAnimLod3D1();
    return PatternTimerLayer();
}

// A unit that asks twice holds one place. With a machine, Step reads the machine's list and these
// requests are not served.
void TOrderPassage::RequestPassage(TunitBalise* unit) {
    if (unit) FRequests->AddUnique(unit);
}

// Both queues are rebuilt from nothing, so a unit that changed floor or dropped its request leaves
// them. A unit that answers yes to both questions goes to the entry queue only.
void TOrderPassage::CollectCandidates(TFormationList* requests) {
    FEntryQueue->Clear();
    FExitQueue->Clear();
    for (requests->First(); !requests->IsDone(); requests->Next()) {
        auto* u = static_cast<TunitBalise*>(requests->GetCurrent());
        if (IsWaitingToEnter(u)) FEntryQueue->Add(u);
        else if (IsWaitingToLeave(u)) FExitQueue->Add(u);
    }
}

void TOrderPassage::Step() {
    if (FMachine && FMachine->NeedsStateChange()) {
        FMachine->EndCurrentState();
        return;
    }
    // A machine whose list is nil ends the step; there is no fallback on FRequests.
    TFormationList* requests = FMachine ? FMachine->GetUtiliseCibleList() : FRequests;
    if (!requests || requests->IsEmpty()) return;
    CollectCandidates(requests);
    // The queues are refreshed before this test, so they stay current during the wait. With a last
    // passage at 10 and an interval of 2, time 11.9 waits and time 12 passes.
    if (FLastPassage + FInterval > CFFlags()->FGameTime) return;
    LetOneInAndOut();
}

void TOrderPassage::LetOneInAndOut() {
    // The interval is tested once for the pair, so both directions are tried even when the first
    // lets a unit through. The second asks about room after the first unit's passage has started,
    // so a fixed order would give the same side first choice each time.
    if (RandomInRange(0, 1) < 0.5f) {
        LetOneOut();
        LetOneIn();
    } else {
        LetOneIn();
        LetOneOut();
    }
}

bool TOrderPassage::LetOneIn() {
    // Goes from the end of the queue: with A, B and C queued and C refused, B passes. LetIn
    // removes the unit from this queue, so the loop returns at once and does not reuse its index.
    for (int i = FEntryQueue->GetCount() - 1; i >= 0; --i) {
        auto* u = static_cast<TunitBalise*>(FEntryQueue->GetItem(i));
        if (!CanEnter(u)) continue;
        LetIn(u);
        return true;
    }
    return false;
}

bool TOrderPassage::LetOneOut() {
    for (int i = FExitQueue->GetCount() - 1; i >= 0; --i) {
        auto* u = static_cast<TunitBalise*>(FExitQueue->GetItem(i));
        if (!CanLeave(u)) continue;
        LetOut(u);
        return true;
    }
    return false;
}

// Both directions restart the same clock. A machine's list is left alone, so a unit it still names
// is sorted again on the next step.
void TOrderPassage::Passed(TunitBalise* unit, TNewList* queue) {
    FLastPassage = CFFlags()->FGameTime;
    queue->Remove(unit);
    FRequests->Remove(unit);
    if (FListener) FListener->OnStartForUnit(unit);
}

void TOrderPassage::LetIn(TunitBalise* unit) { Passed(unit, FEntryQueue); }
void TOrderPassage::LetOut(TunitBalise* unit) { Passed(unit, FExitQueue); }

// ---- TOrderAscenseur ----
TOrderAscenseur* TOrderAscenseur::CreateForAscenseur(TContainerOrder* pere, TAscenseur* lift,
                                                     IIOnStartForUnit* listener, IIPassageMachine* machine) {
    // Without a lift the interval is 0, so there is no wait between passages. The lift's interval
    // is read here once; a later change to it does not reach the order.
    auto* o = CreateForPassage<TOrderAscenseur>(pere, lift ? lift->IntervalleEnSecondes : 0, listener, machine);
    o->FAscenseur = XalNew<TKillableList_OneKillableXalObject>();
    o->FAscenseur->SetObject(lift);
    return o;
}

void TOrderAscenseur::ReleaseResources() {
    XalFreeAndNil(FAscenseur);
    inherited::ReleaseResources();
}

TAscenseur* TOrderAscenseur::GetAscenseur() const {
    return FAscenseur ? static_cast<TAscenseur*>(FAscenseur->GetObject()) : nullptr;
}

namespace {
TPlancher* PassageUnitFloor(TunitBalise* unit) {
    return unit && unit->GetMobilePosition() ? unit->GetMobilePosition()->GetPlancher() : nullptr;
}
}  // namespace

bool TOrderAscenseur::IsWaitingToEnter(TunitBalise* unit) {
    TAscenseur* lift = GetAscenseur();
    // The bottom floor is tested for null first, because a unit without a position has a null
    // floor too and the two would compare equal.
    return lift && lift->GetPlancherBas() && PassageUnitFloor(unit) == lift->GetPlancherBas();
}

bool TOrderAscenseur::IsWaitingToLeave(TunitBalise* unit) {
    TAscenseur* lift = GetAscenseur();
    return lift && lift->GetPlancherHaut() && PassageUnitFloor(unit) == lift->GetPlancherHaut();
}

bool TOrderAscenseur::CanEnter(TunitBalise* unit) {
    (void)unit;
    TAscenseur* lift = GetAscenseur();
    // Room is asked of the floor the unit goes to, not of the one it leaves.
    return lift && lift->GetPlancherHaut() && !lift->GetPlancherHaut()->IsFull();
}

bool TOrderAscenseur::CanLeave(TunitBalise* unit) {
    (void)unit;
    TAscenseur* lift = GetAscenseur();
    return lift && lift->GetPlancherBas() && !lift->GetPlancherBas()->IsFull();
}

namespace {
void LogLiftPassage(TunitBalise* unit, TAscenseur* lift, bool up) {
    TPlancher* to = lift ? (up ? lift->GetPlancherHaut() : lift->GetPlancherBas()) : nullptr;
    SendDebugMessage("Lift : " + UnitLogName(unit) + (up ? " climbs to " : " goes down to ") +
                     (to && !to->Nom.empty() ? to->Nom : std::string("the ground")));
}
}  // namespace

void TOrderAscenseur::LetIn(TunitBalise* unit) {
    // The lift is read after the listener has been told, so one lost during that call shows as
    // null and no climb starts. By then the unit has left the queue and the interval runs again.
    inherited::LetIn(unit);
    TAscenseur* lift = GetAscenseur();
    LogLiftPassage(unit, lift, true);
    if (lift) lift->StartPassage(unit, true);
}

void TOrderAscenseur::LetOut(TunitBalise* unit) {
    inherited::LetOut(unit);
    TAscenseur* lift = GetAscenseur();
    LogLiftPassage(unit, lift, false);
    if (lift) lift->StartPassage(unit, false);
}
