#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "foundation/services/CFFlags.h"
#include "foundation/containers/Doublet.h"
#include "foundation/services/MicroTimer.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "foundation/services/SimpleCounter.h"
#include "foundation/memory/XalGC_ForKillObject.h"
#include "foundation/object/XalNotifyEventObject.h"

namespace {

// Stands in for the application's task layer: turn slots on a ring, a timed list on a clock
// in seconds, one place per task.
class TStandInLayer : public IITaskLayer {
public:
    static constexpr int kSlots = 300;

    void ScheduleIn(TTask* t, int32_t turns) override {
        Unlink(t);
        ++Scheduled;
        FSlots[size_t((FCursor + turns) % kSlots)].push_back(t);
    }
    void ScheduleAt(TTask* t, double seconds) override {
        Unlink(t);
        FTimed.emplace_back(FClock + seconds, t);
    }
    void Unlink(TTask* t) override {
        for (auto& s : FSlots) s.erase(std::remove(s.begin(), s.end(), t), s.end());
        FTimed.erase(std::remove_if(FTimed.begin(), FTimed.end(), [t](auto& e) { return e.second == t; }),
                     FTimed.end());
    }
    bool Holds(TTask* t) const {
        for (auto& s : FSlots)
            if (std::find(s.begin(), s.end(), t) != s.end()) return true;
        for (auto& e : FTimed)
            if (e.second == t) return true;
        return false;
    }
    // One turn of `seconds`: the due slot, then the timed tasks that came due, then the kill
    // collector's step, as the task controller orders them.
    void RunTurn(double seconds = 0.1) {
        FCursor = (FCursor + 1) % kSlots;
        FClock += seconds;
        std::vector<TTask*> due;
        due.swap(FSlots[size_t(FCursor)]);
        for (TTask* t : due)
            if (!t->IsTaskDead()) t->Execute();
        std::vector<TTask*> timed;
        for (auto it = FTimed.begin(); it != FTimed.end();) {
            if (it->first <= FClock + 1e-9) {
                timed.push_back(it->second);
                it = FTimed.erase(it);
            } else {
                ++it;
            }
        }
        for (TTask* t : timed)
            if (!t->IsTaskDead()) t->Execute();
        XalGC_ForKillObjectInstance()->Step();
    }
    void RunTurns(int n, double seconds = 0.1) {
        for (int i = 0; i < n; ++i) RunTurn(seconds);
    }

    int Scheduled = 0;

private:
    std::vector<TTask*> FSlots[kSlots];
    std::vector<std::pair<double, TTask*>> FTimed;
    int FCursor = 0;
    double FClock = 0;
};

class TListener : public TSuperXalObject, public virtual IIOnTimer {
    XAL_CLASS(TListener, TSuperXalObject)
public:
    void OnTimer() override {
        ++Calls;
        if (KillOnCall && Timer) Timer->Kill();
    }
    int Calls = 0;
    bool KillOnCall = false;
    TMicroTimer* Timer = nullptr;
};

// A reference-counted listener, to see the timer hold and drop its reference.
class TCountedListener : public TListener {
    XAL_CLASS(TCountedListener, TListener)
public:
    bool IsRefCounted() const override { return true; }
    int GetRefCount() const override { return FRefs; }
    void SetRefCount(int n) override { FRefs = n; }
    void ReleaseResources() override {
        ++Released;
        inherited::ReleaseResources();
    }
    int FRefs = 1;
    static inline int Released = 0;
};

class TKillableListener : public TKillableSuperXalObject, public virtual IIOnTimer {
    XAL_CLASS(TKillableListener, TKillableSuperXalObject)
public:
    void OnTimer() override { ++Calls; }
    int Calls = 0;
};

class TWaitProvider : public TSuperXalObject, public virtual IIGetTimerWait {
    XAL_CLASS(TWaitProvider, TSuperXalObject)
public:
    int32_t GetTimerWait() override {
        ++Asked;
        return Wait;
    }
    int32_t Wait = 3;
    int Asked = 0;
};

// A timer of its own kind that counts in seconds.
class TSecondsTimer : public TMicroTimer {
    XAL_CLASS(TSecondsTimer, TMicroTimer)
public:
    using TMicroTimer::TMicroTimer;
    TSecondsTimer() = default;
    bool UsesSeconds() override { return true; }
    double GetWaitSeconds() override { return 0.5; }
    void OnTimer() override { ++Calls; }
    int Calls = 0;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TListener)
XAL_IMPLEMENT_CLASS(TCountedListener)
XAL_IMPLEMENT_CLASS(TKillableListener)
XAL_IMPLEMENT_CLASS(TWaitProvider)
XAL_IMPLEMENT_CLASS(TSecondsTimer)

TEST(MicroTimer, CalledEveryPeriodUntilKilled) {
    TStandInLayer layer;
    auto* every = XalNew<TListener>();
    auto* third = XalNew<TListener>();
    TMicroTimer_IIOnTimer* t1 = TMicroTimer_IIOnTimer::Create(every, &layer);
    TMicroTimer_IIOnTimer* t3 = TMicroTimer_IIOnTimer::CreatePeriod(third, &layer, 3);
    EXPECT_TRUE(layer.Holds(t1));
    EXPECT_EQ(t1->GetTimerWait(), 1);
    EXPECT_EQ(t3->GetTimerWait(), 3);

    layer.RunTurns(10);
    EXPECT_EQ(every->Calls, 10);
    EXPECT_EQ(third->Calls, 4);  // turns 1, 4, 7, 10
    EXPECT_EQ(t1->GetTaskName(), "TMicroTimer_IIOnTimer TListener");

    t1->Kill();
    EXPECT_TRUE(t1->IsXalDead());
    EXPECT_FALSE(layer.Holds(t1));
    EXPECT_EQ(t1->GetListener(), nullptr);
    EXPECT_EQ(t1->GetTaskName(), "TMicroTimer_IIOnTimer Killed");
    layer.RunTurns(5);  // the kill collector releases t1 meanwhile
    EXPECT_EQ(every->Calls, 10);
    EXPECT_EQ(third->Calls, 5);

    // A listener that kills its timer during the call is not called again, and the timer is
    // not rescheduled.
    third->KillOnCall = true;
    third->Timer = t3;
    layer.RunTurns(6);
    EXPECT_EQ(third->Calls, 6);
    layer.RunTurns(3);
    XalFree(every);
    XalFree(third);
}

TEST(MicroTimer, AKilledListenerStopsItsTimer) {
    TStandInLayer layer;
    auto* l = XalNew<TKillableListener>();
    TMicroTimer_IIOnTimer* t = TMicroTimer_IIOnTimer::Create(l, &layer);
    layer.RunTurns(2);
    EXPECT_EQ(l->Calls, 2);
    l->Kill();
    EXPECT_EQ(t->GetTaskName(), "TMicroTimer_IIOnTimer Killed");
    layer.RunTurn();  // the timer comes due, finds its listener dead and dies
    EXPECT_EQ(l->Calls, 2);
    EXPECT_TRUE(t->IsXalDead());
    EXPECT_FALSE(layer.Holds(t));
    layer.RunTurns(3);
}

TEST(MicroTimer, CountedReferencesAreHeldAndDropped) {
    TStandInLayer layer;
    TCountedListener::Released = 0;
    auto* l = XalNew<TCountedListener>();
    TMicroTimer_IIOnTimer* t = TMicroTimer_IIOnTimer::Create(l, &layer);
    EXPECT_EQ(l->FRefs, 2);
    l->ReleaseRef();  // the owner lets go; the timer keeps it alive
    EXPECT_EQ(TCountedListener::Released, 0);
    layer.RunTurn();
    EXPECT_EQ(l->Calls, 1);
    t->Kill();  // dropping the last reference releases the listener
    EXPECT_EQ(TCountedListener::Released, 1);
    layer.RunTurns(3);
}

TEST(MicroTimer, PeriodProviderIsAskedAtEveryRescheduling) {
    TStandInLayer layer;
    auto* l = XalNew<TListener>();
    auto* p = XalNew<TWaitProvider>();
    auto* t = TMicroTimer_IIOnTimer_IIGetTimerWait::Create(p, l, &layer);
    layer.RunTurns(7);  // calls at turns 1, 4, 7
    EXPECT_EQ(l->Calls, 3);
    EXPECT_EQ(p->Asked, 3);
    p->Wait = 1;
    layer.RunTurns(3);  // turn 8 was scheduled with 3 turns: next call at 10
    EXPECT_EQ(l->Calls, 4);
    layer.RunTurns(2);
    EXPECT_EQ(l->Calls, 6);

    // A period of 0 cannot hold the layer on one slot: it waits one turn.
    p->Wait = 0;
    layer.RunTurns(3);
    EXPECT_EQ(l->Calls, 9);
    t->Kill();
    EXPECT_EQ(t->GetProvider(), nullptr);
    layer.RunTurns(3);
    XalFree(l);
    XalFree(p);
}

TEST(MicroTimer, SecondsTimersRescheduleOnTheLayerClock) {
    TStandInLayer layer;
    auto* t = XalNew<TSecondsTimer>(&layer, nullptr);
    EXPECT_EQ(t->GetTaskName(), "TSecondsTimer");
    layer.RunTurns(11, 0.1);  // first call at the next turn (0.1 s), then every 0.5 s: 0.6, 1.1
    EXPECT_EQ(t->Calls, 3);
    XalFree(t);  // released without a kill: it still leaves the layer
    EXPECT_FALSE(layer.Holds(t));
    layer.RunTurns(10);
}

TEST(SimpleCounter, PlainAccumulationAndScaledValues) {
    auto* plain = XalNew<TSimpleCounter>();
    auto* acc = XalNew<TSimpleAccumulationCounter>();
    plain->Add(5);
    acc->Increment();
    acc->Increment();
    acc->Decrement();
    EXPECT_EQ(GetFloatProp(plain, "Count"), 0.0);  // shown only once latched
    EXPECT_EQ(GetFloatProp(acc, "Count"), 1.0);
    plain->Add(1531);
    plain->Latch();
    EXPECT_EQ(plain->GetRunningTotal(), 0);
    EXPECT_DOUBLE_EQ(GetFloatProp(plain, "KiloCount"), 1.5);
    EXPECT_DOUBLE_EQ(GetFloatProp(plain, "MegaCount"), 1536.0 / 1048576.0);

    static std::string registered;
    FoundationImports().QDLRegisterHook = [](TSuperXalObject*, const std::string& n, void*) { registered = n; };
    acc->Register("Textures");
    FoundationImports().QDLRegisterHook = nullptr;
    EXPECT_EQ(registered, "@COUNTER/Textures");
    XalFree(plain);
    XalFree(acc);
}

TEST(SimpleCounter, PerFrameCountersShowThePreviousFrame) {
    TStandInLayer layer;
    SetNonPausableTaskLayer(&layer);
    TCFFlags* flags = CFFlags() ? nullptr : XalNew<TCFFlags>();
    int32_t& gFrame = CFFlags()->FFrameNumber;
    gFrame = 1;

    auto* c = XalNew<TSimpleCounterWithFrameDate>();
    auto* d = XalNew<TSimpleCounterWithFrameDate>();
    TSimpleCounterWithFrameDateNewList* list = TSimpleCounterWithFrameDateNewList::Global();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 2);
    ASSERT_NE(list->GetTimer(), nullptr);
    EXPECT_TRUE(layer.Holds(list->GetTimer()));

    // Frame 1: 3 and 4 arrive; frame 2: nothing.
    c->Add(3);
    c->Add(4);
    EXPECT_EQ(c->GetValue(), 0);
    gFrame = 2;
    layer.RunTurn();  // the timer's Add(0) latches the finished frame
    EXPECT_EQ(c->GetValue(), 7);
    EXPECT_EQ(d->GetValue(), 0);
    gFrame = 3;
    layer.RunTurn();
    EXPECT_EQ(c->GetValue(), 0);

    // An addition in a new frame latches at once, without waiting for the timer.
    c->Add(2);
    gFrame = 4;
    c->Add(1);
    EXPECT_EQ(c->GetValue(), 2);

    XalFree(d);  // a released counter leaves the list
    EXPECT_EQ(list->GetCount(), 1);
    TMicroTimer_IIOnTimer* timer = list->GetTimer();
    XalFree(list);
    EXPECT_EQ(TSimpleCounterWithFrameDateNewList::Global(), nullptr);
    EXPECT_TRUE(timer->IsXalDead());
    EXPECT_FALSE(layer.Holds(timer));
    layer.RunTurns(3);
    XalFree(c);
    SetNonPausableTaskLayer(nullptr);
    XalFree(flags);
}

namespace {
struct TNotifySink {
    void OnNotify(TSuperXalObject* s, int32_t v) {
        Sender = s;
        Value = v;
        ++Calls;
    }
    TSuperXalObject* Sender = nullptr;
    int32_t Value = 0;
    int Calls = 0;
};
}  // namespace

TEST(XalNotifyEventObject, ForwardsToItsMethodOnlyWhenItHasOne) {
    TNotifySink sink;
    auto* plain = XalNew<TXalNotifyEventObject>();
    auto* withEvent = XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&TNotifySink::OnNotify>(&sink));
    auto* none = XalNew<TXalNotifyEventObject_NoEventForQDL>();
    auto* unbound = XalNew<TXalNotifyEventObject_WithEvent>();
    TXalNotifyEventObject* all[] = {plain, withEvent, none, unbound};
    for (TXalNotifyEventObject* o : all) o->Notify(plain, 42);
    EXPECT_EQ(sink.Calls, 1);
    EXPECT_EQ(sink.Sender, plain);
    EXPECT_EQ(sink.Value, 42);
    auto* d = XalNew<TDoublet>(plain, -7);
    EXPECT_EQ(d->FFirst, plain);
    EXPECT_EQ(d->FSecond, -7);
    XalFree(d);
    for (TXalNotifyEventObject* o : all) XalFree(o);
}
