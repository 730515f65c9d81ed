/*
 * Spreads delayed tasks over the turn ring by keeping a load per slot. Spread picks the least
 * loaded slot in a window after the asked delay and charges it, BeforeExecute takes a weight back
 * when a task runs, and the cursor zeroes the slot it leaves. The unchecked casts rest on
 * CreateMicroControler and CreateSlotList building the load-counting types.
 */
#include "app/tasks/CalqueTaskGestionCharge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

XAL_IMPLEMENT_CLASS(TXalList_CalqueGC)
XAL_IMPLEMENT_CLASS(TTaskMicroControler_ForGC)
XAL_IMPLEMENT_CLASS(TCalqueTaskGestionCharge)
XAL_IMPLEMENT_CLASS(TCalqueTaskGestionCharge_IADecideur)

void TTaskMicroControler_ForGC::OnCursorLeaves(int32_t slot) {
    if (auto* l = static_cast<TXalList_CalqueGC*>(SlotListIfAny(slot))) l->Load = 0;
}

// A slot that has no list yet counts as empty, so asking for its load creates nothing.
int32_t TTaskMicroControler_ForGC::LoadOf(int32_t index) const {
    const auto* l = static_cast<const TXalList_CalqueGC*>(SlotListIfAny(index));
    return l ? l->Load : 0;
}

void TCalqueTaskGestionCharge::AfterConstruction() {
    // The settings are read before the inherited call, which builds the ring, so they are in place
    // for whatever it runs.
    FFirstNumber = FirstNumber();
    FReferenceLoad = ReferenceLoad();
    FFlag = SettingFlag();
    FWindow = SpreadWindow();
    FWindowKind2 = SpreadWindowKind2();
    FWindowKind3 = SpreadWindowKind3();
    inherited::AfterConstruction();
}

TTaskMicroControler* TCalqueTaskGestionCharge::CreateMicroControler(int32_t slots) {
    return XalNew<TTaskMicroControler_ForGC>(this, slots);
}

void TCalqueTaskGestionCharge::BeforeExecute(TTask* task) {
    // A task held by another kind of list, or by none, fails the cast and changes no load.
    if (auto* l = dynamic_cast<TXalList_CalqueGC*>(task->GetHoldingList())) l->Load -= DefaultTaskWeight();
}

int32_t TCalqueTaskGestionCharge::ScaleDelay(int32_t delay, int32_t load) const {
    // A zero reference would divide by zero below. With reference 8, delay 10 and load 12, the
    // result is 10 + round(0.5 * 10) = 15; load 4 gives 5.
    if (FReferenceLoad == 0) return delay;
    return delay + int32_t(std::lround(double(load - FReferenceLoad) / FReferenceLoad * delay));
}

int32_t TCalqueTaskGestionCharge::LoadOf(int32_t turnsAhead) const {
    const auto* m = static_cast<const TTaskMicroControler_ForGC*>(GetMicroControler());
    return m->LoadOf(m->SlotIndex(turnsAhead));
}

void TCalqueTaskGestionCharge::Spread(TTask* task, int32_t& delay, int32_t window) {
    (void)task;
    auto* m = static_cast<TTaskMicroControler_ForGC*>(GetMicroControler());
    if (delay < 0) delay = 1;
    // Slots repeat every turn of the ring: a longer delay or window looks at the same ones.
    const int32_t slots = m->GetSlotCount();
    const int32_t from = delay % slots;
    // At most one full ring is scanned, so no slot is looked at twice.
    const int32_t last = from + std::clamp(window, 0, slots - 1);
    int32_t best = -1;
    int32_t bestLoad = kNeverChosenLoad;
    for (int32_t k = from; k <= last; ++k) {
        const int32_t load = m->LoadOf(m->SlotIndex(k));
        // The strict comparison keeps the earliest of equally loaded slots, so a task is not
        // delayed without gain.
        if (load < bestLoad) {
            best = k;
            bestLoad = load;
        }
    }
    if (best < 0) return;  // every slot full beyond measure: keep the asked delay
    // Same slot, one ring earlier when the sum would not fit.
    int64_t d = int64_t(delay) - from + best;
    // With 300 slots, a delay of 605 has from = 5; if best is 8, d is 605 - 5 + 8 = 608. The sum
    // is made in 64 bits so that it can pass INT32_MAX before this test.
    if (d > INT32_MAX) d -= slots;
    delay = int32_t(d);
    // The slot is charged at once, so the next task spread over the same window sees this one.
    static_cast<TXalList_CalqueGC*>(m->SlotList(m->SlotIndex(best)))->Load += DefaultTaskWeight();
}
