// What a warrior's record keeps of its movement, its decider and the tasks that time them: a
// loaded match's units take their next steps and decisions on the turns, and in the order, the
// saved match's would have.

#include <sstream>

#include "app/tasks/TaskPlacement.h"
#include "world/quadtree/QuadTree.h"
#include "world/units/Camp.h"
#include "foundation/services/MicroTimer.h"
#include "units/ai/Decideur.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/records/MapRecords.h"
#include "world/movement/WayPathFollower.h"
#include "world/movement/WayPathHandler.h"

namespace {
TMicroTimer* DeciderTimerOf(TunitBalise* unit) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    auto* decider = w ? dynamic_cast<TUnitBaliseIntelligenceDecideur*>(w->GetDecider()) : nullptr;
    TMicroTimer* timer = decider ? decider->GetTimer() : nullptr;
    return timer && !timer->IsTaskDead() ? timer : nullptr;
}

TWayPathHandler* HandlerOf(TunitBalise* unit) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    return w ? w->GetWayPathHandlerObject() : nullptr;
}

TTask* LiveTask(TTask* task) { return task && !task->IsTaskDead() ? task : nullptr; }

// The camp's timed maps, whose purge timers draw from the match's generator, in a fixed order.
std::vector<TQuadTreeHead*> CampMapsOf(TCamp* camp) {
    if (!camp) return {};
    return {camp->GetShotsQuadTree(), camp->GetEnnemyQuadTree(), camp->GetEnnemyZoneQuadTree(),
            camp->GetVisionQuadTree(), camp->GetAlarmQuadTree(), camp->GetCombatQuadTree()};
}

TTaskPlace PlaceOf(int32_t turnsAhead, int32_t slotRank, int32_t timedRank) {
    TTaskPlace place;
    place.TurnsAhead = turnsAhead;
    place.SlotRank = slotRank;
    place.TimedRank = timedRank;
    return place;
}
}  // namespace

void BindMovementProperties(TPropertyBinder<TNWSaveKardunUnitBalise>& b) {
    b.prop("DeciderTurnsAhead", &TNWSaveKardunUnitBalise::DeciderTurnsAhead).def(-1);
    b.prop("DeciderSlotRank", &TNWSaveKardunUnitBalise::DeciderSlotRank).def(-1);
    b.prop("DeciderTimedRank", &TNWSaveKardunUnitBalise::DeciderTimedRank).def(-1);
    b.prop("HasDetector", &TNWSaveKardunUnitBalise::HasDetector);
    b.prop("DetectorCreated", &TNWSaveKardunUnitBalise::DetectorCreated);
    b.prop("DetectorChecks", &TNWSaveKardunUnitBalise::DetectorChecks);
    b.prop("DetectorDueTime", &TNWSaveKardunUnitBalise::DetectorDueTime);
    b.prop("DetectorTurnsAhead", &TNWSaveKardunUnitBalise::DetectorTurnsAhead).def(-1);
    b.prop("DetectorSlotRank", &TNWSaveKardunUnitBalise::DetectorSlotRank).def(-1);
    b.prop("DetectorTimedRank", &TNWSaveKardunUnitBalise::DetectorTimedRank).def(-1);
    b.prop("StepTurnsAhead", &TNWSaveKardunUnitBalise::StepTurnsAhead).def(-1);
    b.prop("StepSlotRank", &TNWSaveKardunUnitBalise::StepSlotRank).def(-1);
    b.prop("CampTaskPlaces", &TNWSaveKardunUnitBalise::CampTaskPlaces);
    b.prop("DecisionStates", &TNWSaveKardunUnitBalise::DecisionStates);
}

bool TNWSaveKardunUnitBalise::SaysTaskPlaces() const {
    return !IsMirror && (DeciderTurnsAhead >= 1 || DeciderTimedRank >= 0 || !CampTaskPlaces.empty());
}

void TNWSaveKardunUnitBalise::StoreTaskPlaces(TunitBalise* unit) {
    DeciderTurnsAhead = DeciderSlotRank = DeciderTimedRank = -1;
    CampTaskPlaces.clear();
    if (!unit || unit->GetIsReseau()) return;
    // The camp's own unit speaks for its camp: "turns,rank" a map, blank-separated.
    if (dynamic_cast<TNWSaveKardunUnitBaliseCamp*>(this)) {
        std::ostringstream text;
        for (TQuadTreeHead* map : CampMapsOf(unit->GetCamp())) {
            TTask* timer = map ? LiveTask(map->GetTimer()) : nullptr;
            const TTaskPlace place = timer ? FindTaskPlace(timer) : TTaskPlace{};
            text << place.TurnsAhead << ',' << place.SlotRank << ' ';
        }
        CampTaskPlaces = text.str();
    }
    DecisionStates.clear();
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit))
        if (auto* decider = dynamic_cast<TUnitBaliseIntelligenceDecideur*>(w->GetDecider()))
            DecisionStates = decider->SaveDecisionStates();
    if (TMicroTimer* timer = DeciderTimerOf(unit)) {
        const TTaskPlace place = FindTaskPlace(timer);
        DeciderTurnsAhead = place.TurnsAhead;
        DeciderSlotRank = place.SlotRank;
        DeciderTimedRank = place.TimedRank;
        // A timed decision keeps its due time (DeciderDueTime) whatever its timer's kind says.
        if (place.TimedRank >= 0) {
            DeciderTimes = true;
            DeciderDueTime = timer->GetDueTime();
        }
    }
    HasDetector = false;
    DetectorTurnsAhead = DetectorSlotRank = DetectorTimedRank = StepTurnsAhead = StepSlotRank = -1;
    TWayPathHandler* handler = HandlerOf(unit);
    if (!handler) return;
    if (TCollisionDetector* detector = handler->GetCollisionDetector(); detector && !detector->IsDying())
        if (TTask* timer = LiveTask(detector->GetTimer())) {
            const TTaskPlace place = FindTaskPlace(timer);
            HasDetector = true;
            DetectorCreated = detector->GetCreated();
            DetectorChecks = detector->GetChecks();
            DetectorDueTime = timer->GetDueTime();
            DetectorTurnsAhead = place.TurnsAhead;
            DetectorSlotRank = place.SlotRank;
            DetectorTimedRank = place.TimedRank;
        }
    if (TTask* timer = LiveTask(handler->GetWaitTimer())) {
        const TTaskPlace place = FindTaskPlace(timer);
        StepTurnsAhead = place.TurnsAhead;
        StepSlotRank = place.SlotRank;
    }
}

void TNWSaveKardunUnitBalise::GatherTaskPlaces(TTaskPlacer& placer) {
    auto* unit = dynamic_cast<TunitBalise*>(GetLiveObject());
    if (!unit || unit->GetIsReseau() || !SaysTaskPlaces()) return;
    if (!CampTaskPlaces.empty()) {
        std::istringstream text(CampTaskPlaces);
        for (TQuadTreeHead* map : CampMapsOf(unit->GetCamp())) {
            TTaskPlace place;
            char comma = 0;
            // A damaged entry places nothing: the map's timer keeps the load's turn.
            if (!(text >> place.TurnsAhead >> comma >> place.SlotRank) || comma != ',') break;
            if (TTask* timer = map ? LiveTask(map->GetTimer()) : nullptr) placer.Add(timer, place);
        }
    }
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit); w && !DecisionStates.empty())
        if (auto* decider = dynamic_cast<TUnitBaliseIntelligenceDecideur*>(w->GetDecider()))
            decider->RestoreDecisionStates(DecisionStates);
    if (TMicroTimer* timer = DeciderTimerOf(unit)) {
        TTaskPlace place;
        place.TurnsAhead = DeciderTurnsAhead;
        place.SlotRank = DeciderSlotRank;
        place.TimedRank = DeciderTimedRank;
        if (place.TimedRank >= 0) timer->SetDueTime(DeciderDueTime);
        placer.Add(timer, place);
    }
    TWayPathHandler* handler = HandlerOf(unit);
    if (!handler) return;
    // The saved unit's detector, and none where it had none: the load's own orders may have
    // made one for a unit standing at its goal.
    if (HasDetector) {
        TCollisionDetector* detector = handler->RestoreCollisionDetector(DetectorCreated, DetectorChecks);
        if (TTask* timer = LiveTask(detector->GetTimer())) {
            const TTaskPlace place = PlaceOf(DetectorTurnsAhead, DetectorSlotRank, DetectorTimedRank);
            if (place.TimedRank >= 0) timer->SetDueTime(DetectorDueTime);
            placer.Add(timer, place);
        }
    } else {
        handler->FreeCollisionDetector();
    }
    if (TTask* timer = LiveTask(handler->GetWaitTimer()))
        placer.Add(timer, PlaceOf(StepTurnsAhead, StepSlotRank, -1));
}
