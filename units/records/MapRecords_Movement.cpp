// What a warrior's record keeps of its movement, its decider and the tasks that time them: a
// loaded match's units take their next steps and decisions on the turns, and in the order, the
// saved match's would have.

#include "app/tasks/TaskPlacement.h"
#include "foundation/services/MicroTimer.h"
#include "units/ai/Decideur.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/records/MapRecords.h"

namespace {
TMicroTimer* DeciderTimerOf(TunitBalise* unit) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    auto* decider = w ? dynamic_cast<TUnitBaliseIntelligenceDecideur*>(w->GetDecider()) : nullptr;
    TMicroTimer* timer = decider ? decider->GetTimer() : nullptr;
    return timer && !timer->IsTaskDead() ? timer : nullptr;
}
}  // namespace

void BindMovementProperties(TPropertyBinder<TNWSaveKardunUnitBalise>& b) {
    b.prop("DeciderTurnsAhead", &TNWSaveKardunUnitBalise::DeciderTurnsAhead).def(-1);
    b.prop("DeciderSlotRank", &TNWSaveKardunUnitBalise::DeciderSlotRank).def(-1);
    b.prop("DeciderTimedRank", &TNWSaveKardunUnitBalise::DeciderTimedRank).def(-1);
}

bool TNWSaveKardunUnitBalise::SaysTaskPlaces() const {
    return !IsMirror && (DeciderTurnsAhead >= 1 || DeciderTimedRank >= 0);
}

void TNWSaveKardunUnitBalise::StoreTaskPlaces(TunitBalise* unit) {
    DeciderTurnsAhead = DeciderSlotRank = DeciderTimedRank = -1;
    if (!unit || unit->GetIsReseau()) return;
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
}

void TNWSaveKardunUnitBalise::GatherTaskPlaces(TTaskPlacer& placer) {
    auto* unit = dynamic_cast<TunitBalise*>(GetLiveObject());
    if (!unit || unit->GetIsReseau() || !SaysTaskPlaces()) return;
    if (TMicroTimer* timer = DeciderTimerOf(unit)) {
        TTaskPlace place;
        place.TurnsAhead = DeciderTurnsAhead;
        place.SlotRank = DeciderSlotRank;
        place.TimedRank = DeciderTimedRank;
        if (place.TimedRank >= 0) timer->SetDueTime(DeciderDueTime);
        placer.Add(timer, place);
    }
}
