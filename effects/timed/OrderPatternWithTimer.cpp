/*
 * Drives orders by a timer task: starting or resuming one runs its first step at once, then
 * creates the task on a layer, and each run of the task calls Step and sets the next due time.
 * Stopping the timer is final for the order, since the flag it sets is not cleared here and
 * StartTimer checks it. For orders with a duration, progress is computed at each step from a start
 * time on the chosen clock, so skipped or late steps do not distort it. Saving and loading carry
 * that start time and the timer's due time, which are put back before or just after the first
 * resumed step.
 */
#include "effects/timed/OrderPatternWithTimer.h"

#include <cstdio>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControlerKardun.h"
#include "effects/EffectsContext.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "world/mobiles/Mobile.h"
#include "effects/functions/XalFunction.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"

XAL_IMPLEMENT_CLASS(TTaskTimerForOrderPatternWithTimer)
XAL_IMPLEMENT_CLASS(TOrderPatternWithTimer)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderPatternWithTimerWithNumeroCalque)
void TOrderPatternWithTimerWithNumeroCalque::BindProperties(TPropertyBinder<TOrderPatternWithTimerWithNumeroCalque>& b) {
    b.prop("_Published_NumeroCalque", &TOrderPatternWithTimerWithNumeroCalque::_Published_NumeroCalque);
    b.prop("_Published_RealTime", &TOrderPatternWithTimerWithNumeroCalque::_Published_RealTime);
    b.prop("_Published_NonPausable", &TOrderPatternWithTimerWithNumeroCalque::_Published_NonPausable);
    b.prop("_Published_UnaryFunctionAvancement",
           &TOrderPatternWithTimerWithNumeroCalque::_Published_UnaryFunctionAvancement);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_WithTimer)
void TOrder_NewEffet_WithTimer::BindProperties(TPropertyBinder<TOrder_NewEffet_WithTimer>& b) {
    b.prop("_Published_DureeEnSecondes", &TOrder_NewEffet_WithTimer::_Published_DureeEnSecondes);
    // Elapsed time is the fallback form: XalLoaded uses the start time it gives when the exact
    // start time was written as -1.
    b.prop("_Published_DureeActuelEnSecondes", &TOrder_NewEffet_WithTimer::GetPublishedDureeActuel,
           &TOrder_NewEffet_WithTimer::SetPublishedDureeActuel);
    b.prop("_Published_NotFirstTimer", &TOrder_NewEffet_WithTimer::_Published_NotFirstTimer);
    b.prop("_Published_StartTime", &TOrder_NewEffet_WithTimer::GetPublishedStartTime,
           &TOrder_NewEffet_WithTimer::SetPublishedStartTime);
    b.prop("_Published_TimerDueTime", &TOrder_NewEffet_WithTimer::GetPublishedTimerDueTime,
           &TOrder_NewEffet_WithTimer::SetPublishedTimerDueTime);
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_WaitPrecis)
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_WaitOneTurn)
XAL_IMPLEMENT_CLASS(TOrder_DoNothingForEver)

TCalqueTask* EffetTimerLayer(int numero, bool nonPausable) {
    // Hooks in the effects context win over the global task controller, which is not consulted
    // when they exist.
    if (auto* layers = EffectsContext().TimerLayers) return layers->EffetLayer(numero, nonPausable);
    TTaskControlerKardun* c = TTaskControlerKardun::Global();
    if (!c) return nullptr;
    return nonPausable ? c->CalqueTimerNonPausable(numero) : c->CalqueTimer(numero);
}

TCalqueTask* PatternTimerLayer() {
    if (auto* layers = EffectsContext().TimerLayers) return layers->PatternLayer();
    TTaskControlerKardun* c = TTaskControlerKardun::Global();
    return c ? c->CalqueOdrPatternTimer() : nullptr;
}

namespace {
bool IsTimedOrderGone(const TContainerOrder* o) { return o->IsXalDead() || o->IsDying(); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// The timer task

TTaskTimerForOrderPatternWithTimer::TTaskTimerForOrderPatternWithTimer(IITaskLayer* layer,
                                                                       TOrderPatternWithTimer* order)
    : TTask(layer, order) {}

void TTaskTimerForOrderPatternWithTimer::Execute() {
    // The cast relies on the constructor, which takes a timed order as the task's owner.
    if (auto* o = static_cast<TOrderPatternWithTimer*>(GetOwner())) o->TimerStep();
}

std::string TTaskTimerForOrderPatternWithTimer::GetTaskName() const {
    return std::string(ClassName()) + " " + (GetOwner() ? GetOwner()->ClassName() : "");
}

// ---------------------------------------------------------------------------------------------
// TOrderPatternWithTimer

TCalqueTask* TOrderPatternWithTimer::GetCalque() { return PatternTimerLayer(); }

void TOrderPatternWithTimer::StartTimer() {
    // The saved due time is taken and cleared before the first step, so it serves one start only
    // and a later start cannot reuse it.
    const double due = FLoadedDueTime;
    FLoadedDueTime = -1;
    FirstStep();
    // The first step may have killed the order, started a timer itself or ended the stepping; a
    // zero duration, for example, goes straight to the final state and must leave no timer behind.
    if (IsTimedOrderGone(this) || FTimer || FStepsOver) return;
    TCalqueTask* layer = GetCalque();
    if (!layer) return;  // no task controller: the order never steps
    FTimer = XalNew<TTaskTimerForOrderPatternWithTimer>(layer, this);
    Reschedule();
    // Resumed from a save: the timer comes due when it did in the saved match, not at the
    // period the first step computed from the rounded elapsed time.
    if (due >= 0 && FTimedInSeconds) FTimer->SetDueTime(due);
}

void TOrderPatternWithTimer::Reschedule() {
    if (!FTimer) return;
    // The unit is asked again at every scheduling, because a step may switch between turns and
    // seconds. It is remembered so that GetTimerDueTime reports only a due time counted in
    // seconds.
    FTimedInSeconds = IsPeriodInSeconds();
    if (FTimedInSeconds) FTimer->ScheduleAt(GetPeriodInSeconds());
    else FTimer->ScheduleIn(GetPeriodInTurns());
}

double TOrderPatternWithTimer::GetTimerDueTime() const {
    return FTimer && FTimedInSeconds && !FTimer->IsTaskDead() ? FTimer->GetDueTime() : -1;
}

void TOrderPatternWithTimer::Start() {
    // The first step precedes the base start, which is skipped when that step ended the order.
    StartTimer();
    if (!IsTimedOrderGone(this)) TContainerOrder::Start();
}

void TOrderPatternWithTimer::Resume() {
    StartTimer();
    if (!IsTimedOrderGone(this)) TContainerOrder::Resume();
}

void TOrderPatternWithTimer::TimerStep() {
    if (IsTimedOrderGone(this)) return;
    Step();
    // Step can kill the order, so its state is checked again before rescheduling. If Step merely
    // stopped the timer, Reschedule finds none and does nothing.
    if (IsTimedOrderGone(this)) return;
    Reschedule();
}

void TOrderPatternWithTimer::WakeUpNextTurn() {
    // Clearing the unit keeps a wait in turns from being saved as a time in seconds. When called
    // from inside Step, the Reschedule that follows in TimerStep overrides this wait.
    FTimedInSeconds = false;
    if (FTimer) FTimer->ScheduleIn(1);
}

void TOrderPatternWithTimer::StopTimer() {
    // The flag is set even without a timer, which is how a first step tells StartTimer not to make
    // one. Repeated calls are harmless, as happens when a kill is followed by a release.
    FStepsOver = true;
    if (FTimer) FTimer->Kill();
    FTimer = nullptr;
}

void TOrderPatternWithTimer::OnKill() {
    StopTimer();
    TContainerOrder::OnKill();
}

void TOrderPatternWithTimer::ReleaseResources() {
    // Released without a kill (a free order): the task must not call it again.
    StopTimer();
    TContainerOrder::ReleaseResources();
}

// ---------------------------------------------------------------------------------------------
// Numbered layers

TCalqueTask* TOrderPatternWithTimerWithNumeroCalque::GetCalque() {
    const int count = _Published_NonPausable ? kNonPausableLayers : kPausableLayers;
    int n = _Published_NumeroCalque;
    if (n < 0) n = 0;
    // With 6 non-pausable layers, number 8 becomes 5; with 11 pausable ones it stays 8.
    if (n >= count) n = count - 1;
    return EffetTimerLayer(n, _Published_NonPausable);
}

// ---------------------------------------------------------------------------------------------
// TOrder_NewEffet_WithTimer

double TOrder_NewEffet_WithTimer::Clock() const {
    const TCFFlags* f = CFFlags();
    if (!f) return 0;
    // Real time takes precedence when both flags are set.
    if (_Published_RealTime) return f->FRealTime;
    if (_Published_NonPausable) return f->FNonPausableTime;
    return f->FGameTime;
}

float TOrder_NewEffet_WithTimer::GetRemaining() const {
    const float r = _Published_DureeEnSecondes - GetElapsed();
    // The floor keeps the wait positive: a duration of 2 s with 2.5 s elapsed gives 0.001, not
    // -0.5.
    return r > 0.001f ? r : 0.001f;
}

int32_t TOrder_NewEffet_WithTimer::GetRemainingTurnsPeriod() const {
    // With a turn period of 5 and a duration of 2 s, 1.8 s elapsed still gives 5 turns, but 1.95 s
    // gives 1, so a coarse period does not overshoot the end by much.
    return (_Published_DureeEnSecondes - GetElapsed() <= 0.1f) ? 1 : FTurnPeriod;
}

int32_t TOrder_NewEffet_WithTimer::GetPeriodInTurns() { return GetRemainingTurnsPeriod(); }

float TOrder_NewEffet_WithTimer::GetPeriodInSeconds() {
    const float r = GetRemaining();
    // A period of 0.5 s with 0.2 s remaining becomes 0.2 s, so the last step falls at the end
    // time.
    return FSecondsPeriod < r ? FSecondsPeriod : r;
}

void TOrder_NewEffet_WithTimer::Step() {
    TXalUnaryFunction* shape = _Published_UnaryFunctionAvancement;
    // A resumed order has this flag set already, so it keeps its start time and continues from its
    // elapsed time. A duration of zero or less skips progress and falls through to the end.
    if (!_Published_NotFirstTimer) {
        if (_Published_DureeEnSecondes > 0) {
            FStartTime = Clock();
            ApplyAvancement(shape ? float(shape->Compute(0)) : 0.0f);
            _Published_NotFirstTimer = true;
            return;
        }
    } else {
        const float elapsed = GetElapsed();
        if (elapsed < _Published_DureeEnSecondes) {
            // One second into a duration of 4 s gives 0.25, which the curve, if there is one, then
            // reshapes.
            const float p = elapsed / _Published_DureeEnSecondes;
            ApplyAvancement(shape ? float(shape->Compute(p)) : p);
            return;
        }
    }
    // A run along a data curve tells it once, at its end (where the curve is half way shows it).
    if (shape) {
        char half[32];
        std::snprintf(half, sizeof half, "%.3f", double(shape->Compute(0.5f)));
        SendDebugMessage("Progress curve : " + ClassName() + " ran along " + shape->ClassName() + ", " + half +
                         " at half time");
    }
    ApplyFinal();
    // ApplyFinal may have killed the order, in which case it must not be finished again.
    if (IsTimedOrderGone(this)) return;
    // Once only, whatever the parent does with the finished order.
    StopTimer();
    Finish();
}

TMobile* TOrder_NewEffet_WithTimer::AttachToEffetSupport() {
    TMobile* m = TSuperOrder_NewEffet::FindEffetSupport(this);
    if (m) m->AttachTimedOrder(this);
    return m;
}

bool TOrder_NewEffet_WithTimer::SleepIfInvisible(const TMobile* mobile, float seconds) {
    if (!mobile || mobile->IsVisible()) return false;
    // Only the period changes here; it takes effect at the next Reschedule, normally the one after
    // the current step.
    FSecondsPeriod = seconds;
    FPeriodInSeconds = true;
    return true;
}

void TOrder_NewEffet_WithTimer::WakeUpWhenVisible(const TMobile* mobile) {
    if (!mobile || !mobile->IsVisible()) return;
    FTurnPeriod = 1;
    // Without this, the next Reschedule would return to the long sleeping period. WakeUpNextTurn
    // then cuts short the wait already running.
    FPeriodInSeconds = false;
    WakeUpNextTurn();
}

float TOrder_NewEffet_WithTimer::GetPublishedDureeActuel() const {
    // A copy gets no elapsed time, so it runs its full duration.
    if (IsCreatingForCopy()) return 0;
    return GetElapsed();
}

void TOrder_NewEffet_WithTimer::SetPublishedDureeActuel(float v) {
    const TCFFlags* f = CFFlags();
    // With the game clock at 100 and 3 s elapsed, the start becomes 97, whichever clock the order
    // uses; XalLoaded moves it to the right one.
    FStartTime = (f ? f->FGameTime : 0) - double(v);
}

void TOrder_NewEffet_WithTimer::RestoreTimes(double start, double due) {
    // Before the first step a start time is ignored, since that step would overwrite it. The due
    // time needs a timer already waiting in seconds, so call this after the order has started.
    if (start >= 0 && _Published_NotFirstTimer) FStartTime = start;
    if (due >= 0 && FTimer && FTimedInSeconds && !FTimer->IsTaskDead()) FTimer->SetDueTime(due);
}

double TOrder_NewEffet_WithTimer::GetPublishedStartTime() const {
    // A copy starts on its own clock; real time is not a save's.
    if (IsCreatingForCopy() || _Published_RealTime || !_Published_NotFirstTimer) return -1;
    return FStartTime;
}

double TOrder_NewEffet_WithTimer::GetPublishedTimerDueTime() const {
    if (IsCreatingForCopy() || _Published_RealTime) return -1;
    return GetTimerDueTime();
}

void TOrder_NewEffet_WithTimer::XalLoaded() {
    TOrderPatternWithTimerWithNumeroCalque::XalLoaded();
    if (FLoadedStartTime >= 0 && !_Published_RealTime) {
        // The load set the clocks back where the saved match stood.
        FStartTime = FLoadedStartTime;
        FLoadedStartTime = -1;
        return;
    }
    FLoadedStartTime = -1;
    // A real-time due time from the save means nothing on the present clock, so it is dropped.
    if (_Published_RealTime) FLoadedDueTime = -1;
    const TCFFlags* f = CFFlags();
    if (!f) return;
    // Swapping clocks preserves the elapsed time: a start of 97 at game time 100 becomes 247 at
    // real time 250, still 3 s ago. This holds only if the game clock has not moved since the
    // elapsed time was read.
    if (_Published_RealTime) FStartTime = FStartTime - f->FGameTime + f->FRealTime;
    else if (_Published_NonPausable) FStartTime = FStartTime - f->FGameTime + f->FNonPausableTime;
}

// ---------------------------------------------------------------------------------------------
// Waits

void TOrder_NewEffet_WaitOneTurn::Step() {
    // FirstStep is empty, so this runs from the timer one turn after the start. Stopping first
    // leaves TimerStep nothing to reschedule if the order outlives Finish.
    StopTimer();
    Finish();
}
