#pragma once
// Timed orders: orders that own a timer task which calls their Step every N turns or every T
// seconds on a task layer until they end. The duration-based effect order steps its progress
// from 0 toward 1 on the game, real or non-pausable clock and applies its final state once.

#include <string>

#include "foundation/memory/BlocMemManager.h"
#include "foundation/services/Task.h"
#include "world/orders/ContainerOrder.h"

class TCalqueTask;
class TOrderPatternWithTimer;
class TXalUnaryFunction;
class TMobile;

class TTaskTimerForOrderPatternWithTimer : public TTask {
    XAL_CLASS(TTaskTimerForOrderPatternWithTimer, TTask)
    XAL_CELL_ALLOCATED(TTaskTimerForOrderPatternWithTimer, TCellPages::Page4K)
public:
    TTaskTimerForOrderPatternWithTimer() = default;
    TTaskTimerForOrderPatternWithTimer(IITaskLayer* layer, TOrderPatternWithTimer* order);
    void Execute() override;
    // "<class> <order's class>".
    std::string GetTaskName() const override;
};

class TOrderPatternWithTimer : public TContainerOrder {
    XAL_CLASS(TOrderPatternWithTimer, TContainerOrder)
public:
    // ---- virtual operations ----
    // FirstStep, then the timer on GetCalque, due after the first period.
    virtual void StartTimer();
    // The default layer "DARE Odr Pattern Timer [GC]".
    virtual TCalqueTask* GetCalque();
    virtual void FirstStep() { Step(); }
    virtual void Step() {}
    virtual int32_t GetPeriodInTurns() { return 1; }
    virtual float GetPeriodInSeconds() { return 0; }
    virtual bool IsPeriodInSeconds() { return false; }

    void Start() override;
    void Resume() override;
    void OnKill() override;
    void ReleaseResources() override;

    // The timer's turn: Step, then the next period unless the order or its timer went.
    void TimerStep();
    // The next step comes next turn (nothing without a timer).
    void WakeUpNextTurn();
    bool HasTimer() const { return FTimer != nullptr; }

protected:
    // The order's stepping is over (its final state applied) though it may live on.
    void StopTimer();
    void Reschedule();
    // The timer's due time on its layer's clock while it waits there in seconds, else -1.
    double GetTimerDueTime() const;
    TTaskTimerForOrderPatternWithTimer* FTimer = nullptr;
    // Read from a save: the resumed timer comes due then, as it would have in the saved match
    // (-1: none read).
    double FLoadedDueTime = -1;
    bool FTimedInSeconds = false;
    // Set once the stepping is over: a first step that already ended it makes no timer.
    bool FStepsOver = false;
};

// Steps on a numbered effect layer, pausable or not.
class TOrderPatternWithTimerWithNumeroCalque : public TOrderPatternWithTimer {
    XAL_CLASS(TOrderPatternWithTimerWithNumeroCalque, TOrderPatternWithTimer)
public:
    static constexpr int kPausableLayers = 11;
    static constexpr int kNonPausableLayers = 6;

    template <class T> static T* CreateNumbered(TContainerOrder* pere, int32_t numero) {
        T* o = CreateWithPere<T>(pere);
        o->_Published_NumeroCalque = numero;
        return o;
    }
    // The non-pausable layer of that number when non-pausable, else the pausable one. A number
    // outside the layers is taken as the nearest layer.
    TCalqueTask* GetCalque() override;
    void SetNonPausable(bool v) { _Published_NonPausable = v; }
    void SetRealTime(bool v) { _Published_RealTime = v; }
    void SetUnaryFunctionAvancement(TXalUnaryFunction* f) { _Published_UnaryFunctionAvancement = f; }

    int32_t _Published_NumeroCalque = 0;
    bool _Published_RealTime = false;
    bool _Published_NonPausable = false;
    TXalUnaryFunction* _Published_UnaryFunctionAvancement = nullptr;  // referred to
};

// An effect order that lasts a duration.
class TOrder_NewEffet_WithTimer : public TOrderPatternWithTimerWithNumeroCalque {
    XAL_CLASS(TOrder_NewEffet_WithTimer, TOrderPatternWithTimerWithNumeroCalque)
    XAL_CELL_ALLOCATED_EXACT(TOrder_NewEffet_WithTimer, TCellPages::Page64K)
public:
    template <class T = TOrder_NewEffet_WithTimer>
    static T* CreateTimed(TContainerOrder* pere, float dureeEnSecondes, int32_t numero) {
        T* o = CreateNumbered<T>(pere, numero);
        o->_Published_DureeEnSecondes = dureeEnSecondes;
        return o;
    }

    // ---- virtual operations ----
    // Progress in [0, 1) before shaping; the base steps every turn again.
    virtual void ApplyAvancement(float avancement) { (void)avancement; FTurnPeriod = 1; }
    // The end state, once.
    virtual void ApplyFinal() { FTurnPeriod = 1; }

    // First step: the start time, progress 0 (or the final state for no duration); later steps:
    // the progress, or the final state and the end once the duration has passed.
    void Step() override;
    int32_t GetPeriodInTurns() override;
    float GetPeriodInSeconds() override;
    bool IsPeriodInSeconds() override { return FPeriodInSeconds; }
    // Re-bases the loaded start time on the order's own clock.
    void XalLoaded() override;

    // The order's clock: real time, else non-pausable time, else game time (seconds).
    double Clock() const;
    float GetElapsed() const { return float(Clock() - FStartTime); }
    // max(0.001, duration − elapsed).
    float GetRemaining() const;
    // 1 when at most 0.1 s remain, else the turn period.
    int32_t GetRemainingTurnsPeriod() const;

    void SetTurnPeriod(int32_t n) { FTurnPeriod = n; }
    int32_t GetTurnPeriod() const { return FTurnPeriod; }
    void SetSecondsPeriod(float s) { FSecondsPeriod = s; }
    void SetPeriodInSeconds(bool v) { FPeriodInSeconds = v; }
    double GetStartTime() const { return FStartTime; }
    // A run relaunched by a load goes on from when the saved one started, its timer due when the
    // saved one's was (-1: as it is).
    void RestoreStartTime(double t) { FStartTime = t; }
    void RestoreTimes(double start, double due);

    // ---- sleeping while the mobile is out of sight (for the families that draw) ----
    // At the first step: the mobile the effect runs on, which then tells the order of its
    // visibility changes; nil without one.
    TMobile* AttachToEffetSupport();
    // When the mobile is not visible, the order steps again only `seconds` later; answers
    // whether it sleeps (the caller then skips its visual work).
    bool SleepIfInvisible(const TMobile* mobile, float seconds);
    // The mobile is visible again: steps by turns from the next turn.
    void WakeUpWhenVisible(const TMobile* mobile);

    // ---- save form ----
    float GetPublishedDureeActuel() const;
    // Start time := game clock − the value.
    void SetPublishedDureeActuel(float v);
    // The start time itself (game or non-pausable clock, restored by a load): the elapsed time
    // as a float would end the order a turn early or late; -1 when not written.
    double GetPublishedStartTime() const;
    void SetPublishedStartTime(double v) { FLoadedStartTime = v; }
    double GetPublishedTimerDueTime() const;
    void SetPublishedTimerDueTime(double v) { FLoadedDueTime = v; }

    float _Published_DureeEnSecondes = 0;
    bool _Published_NotFirstTimer = false;

protected:
    double FStartTime = 0;
    double FLoadedStartTime = -1;
    int32_t FTurnPeriod = 1;
    float FSecondsPeriod = 0;
    bool FPeriodInSeconds = false;
};

// Steps at its start and at its end time, where it finishes.
class TOrder_NewEffet_WaitPrecis : public TOrder_NewEffet_WithTimer {
    XAL_CLASS(TOrder_NewEffet_WaitPrecis, TOrder_NewEffet_WithTimer)
public:
    static TOrder_NewEffet_WaitPrecis* Create(TContainerOrder* pere, float duree, int32_t numero) {
        return CreateTimed<TOrder_NewEffet_WaitPrecis>(pere, duree, numero);
    }
    bool IsPeriodInSeconds() override { return true; }
    float GetPeriodInSeconds() override { return GetRemaining(); }
};

// Ends one turn after its start.
class TOrder_NewEffet_WaitOneTurn : public TOrderPatternWithTimerWithNumeroCalque {
    XAL_CLASS(TOrder_NewEffet_WaitOneTurn, TOrderPatternWithTimerWithNumeroCalque)
public:
    static TOrder_NewEffet_WaitOneTurn* Create(TContainerOrder* pere) {
        return CreateNumbered<TOrder_NewEffet_WaitOneTurn>(pere, 0);
    }
    void FirstStep() override {}
    void Step() override;
};

// Ends only when killed.
class TOrder_DoNothingForEver : public TContainerOrder {
    XAL_CLASS(TOrder_DoNothingForEver, TContainerOrder)
public:
    void Start() override {}
    void Resume() override {}
};

// The effect layers and the default timed-order layer, from the effects context's hooks or the
// game's task controller; nil when there is neither.
TCalqueTask* EffetTimerLayer(int numero, bool nonPausable);
TCalqueTask* PatternTimerLayer();
