#include "app/tasks/TaskPlacement.h"

#include <algorithm>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/CalqueTaskGestionCharge.h"
#include "app/tasks/TaskMicroControler.h"
#include "app/tasks/TaskRealTimeSorter.h"
#include "foundation/services/Task.h"

namespace {
TTaskMicroControler* MicroOf(TTask* task) {
    auto* layer = task ? dynamic_cast<TCalqueTask*>(task->GetLayer()) : nullptr;
    return layer ? layer->GetMicroControler() : nullptr;
}

int32_t RankIn(const TXalList* list, const TTask* task) {
    int32_t rank = 0;
    for (const TXalListNode* n = list->Head(); n; n = n->GetNext(), ++rank)
        if (n == task) return rank;
    return -1;
}
}  // namespace

TTaskPlace FindTaskPlace(TTask* task) {
    TTaskPlace place;
    TTaskMicroControler* micro = MicroOf(task);
    if (!micro || task->IsTaskDead()) return place;
    const TXalList* holder = task->GetHoldingList();
    if (!holder) return place;
    if (TTaskRealTimeSorter* sorter = micro->GetSorter()) {
        if (holder == sorter->Timed()) {
            place.TimedRank = RankIn(holder, task);
            return place;
        }
        if (holder == sorter->Incoming()) {
            place.TimedRank = TTaskPlace::kIncomingRank + RankIn(holder, task);
            return place;
        }
    }
    const int32_t slots = micro->GetSlotCount();
    for (int32_t i = 0; i < slots; ++i)
        if (micro->SlotListIfAny(i) == holder) {
            // The slot under the cursor runs again only when the ring comes round.
            int32_t ahead = (i - micro->GetCursor() + slots) % slots;
            place.TurnsAhead = ahead == 0 ? slots : ahead;
            place.SlotRank = RankIn(holder, task);
            break;
        }
    return place;
}

void TTaskPlacer::Add(TTask* task, const TTaskPlace& place) {
    if (task && !task->IsTaskDead() && MicroOf(task) && place.IsSaid()) FPending.push_back({task, place});
}

void TTaskPlacer::PlaceAll() {
    std::vector<TPending> pending;
    pending.swap(FPending);
    // Slots: the highest rank first, each to its slot's head, so the lowest ends first.
    std::stable_sort(pending.begin(), pending.end(), [](const TPending& a, const TPending& b) {
        return a.Place.TimedRank != b.Place.TimedRank ? a.Place.TimedRank < b.Place.TimedRank
                                                      : a.Place.SlotRank > b.Place.SlotRank;
    });
    for (const TPending& p : pending) {
        if (p.Place.TurnsAhead < 1) continue;
        MicroOf(p.Task)->PlaceIn(p.Task, p.Place.TurnsAhead);
        // A layer that spreads its tasks counted this one in its slot when it spread it (any
        // delay but one): the next tasks spread there see the load the saved match's saw.
        if (p.Place.TurnsAhead >= 2)
            if (auto* slot = dynamic_cast<TXalList_CalqueGC*>(p.Task->GetHoldingList()))
                slot->Load += TCalqueTaskGestionCharge::DefaultTaskWeight();
    }
    // Timed: in rank order, each after those due no later than itself; the incoming ones
    // (ranked from their list's head) are put back at their list's head from the last.
    std::vector<const TPending*> incoming;
    for (const TPending& p : pending) {
        if (p.Place.TimedRank < 0) continue;
        TTaskRealTimeSorter* sorter = MicroOf(p.Task)->GetSorter();
        if (!sorter) continue;
        if (p.Place.TimedRank >= TTaskPlace::kIncomingRank) {
            incoming.push_back(&p);
            continue;
        }
        static_cast<TXalListNode*>(p.Task)->Unlink();
        TXalListWithAdd* timed = sorter->Timed();
        TXalListNode* cur = timed->Head();
        const float due = float(p.Task->GetDueTime());
        while (cur && float(static_cast<TTask*>(cur)->GetDueTime()) <= due) cur = cur->GetNext();
        if (!cur) timed->AddLast(p.Task);
        else if (!cur->GetPrev()) timed->AddFirst(p.Task);
        else timed->InsertAfter(p.Task, cur->GetPrev());
    }
    for (auto it = incoming.rbegin(); it != incoming.rend(); ++it) {
        TTask* task = (*it)->Task;
        static_cast<TXalListNode*>(task)->Unlink();
        MicroOf(task)->GetSorter()->Incoming()->AddFirst(task);
    }
}
