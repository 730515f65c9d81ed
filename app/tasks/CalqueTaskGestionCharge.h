#pragma once
// Load-spreading layers: a task asking for a delay is moved to the least loaded turn slot of a
// window after that delay, so that many small tasks (AI decisions, timed patterns, path work,
// clean-up) spread evenly over the turns. Each slot list counts the tasks placed in it since
// the cursor last left it.

#include <cstdint>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskMicroControler.h"

// A slot list with its load.
class TXalList_CalqueGC : public TXalList {
    XAL_CLASS(TXalList_CalqueGC, TXalList)
public:
    int32_t Load = 0;
};

class TTaskMicroControler_ForGC : public TTaskMicroControler {
    XAL_CLASS(TTaskMicroControler_ForGC, TTaskMicroControler)
public:
    using TTaskMicroControler::TTaskMicroControler;
    TXalList* CreateSlotList() override { return XalNew<TXalList_CalqueGC>(); }
    // The slot left behind counts from 0 again.
    void OnCursorLeaves(int32_t slot) override;
    int32_t LoadOf(int32_t index) const;
};

class TCalqueTaskGestionCharge : public TCalqueTask {
    XAL_CLASS(TCalqueTaskGestionCharge, TCalqueTask)
public:
    static constexpr int32_t kNeverChosenLoad = 10000000;

    using TCalqueTask::TCalqueTask;
    // Reads the settings once from the virtual operations below.
    void AfterConstruction() override;
    bool ManagesLoad() const override { return true; }
    TTaskMicroControler* CreateMicroControler(int32_t slots) override;
    void BeforeExecute(TTask* task) override;
    void AdjustDelay(TTask* task, int32_t& delay) override { Spread(task, delay, FWindow); }
    void AdjustDelayKind2(TTask* task, int32_t& delay) override { Spread(task, delay, FWindowKind2); }
    void AdjustDelayKind3(TTask* task, int32_t& delay) override { Spread(task, delay, FWindowKind3); }

    // ---- settings, in slot order ----
    virtual int32_t FirstNumber() const { return 4; }
    virtual int32_t ReferenceLoad() const { return 8; }
    virtual bool SettingFlag() const { return true; }
    // delay + round((load - reference) / reference * delay).
    virtual int32_t ScaleDelay(int32_t delay, int32_t load) const;
    virtual void SettingHook(int32_t a, int32_t b) const { (void)a, (void)b; }
    virtual int32_t SpreadWindow() const { return 10; }
    virtual int32_t SpreadWindowKind2() const { return 4; }
    virtual int32_t SpreadWindowKind3() const { return SpreadWindowKind2(); }

    static int32_t DefaultTaskWeight() { return 1; }
    int32_t GetWindow() const { return FWindow; }
    int32_t GetReferenceLoad() const { return FReferenceLoad; }
    int32_t LoadOf(int32_t turnsAhead) const;

private:
    void Spread(TTask* task, int32_t& delay, int32_t window);

    int32_t FFirstNumber = 4;
    int32_t FReferenceLoad = 8;
    bool FFlag = true;
    int32_t FWindow = 10;
    int32_t FWindowKind2 = 4;
    int32_t FWindowKind3 = 4;
};

// The AI deciders' layer.
class TCalqueTaskGestionCharge_IADecideur : public TCalqueTaskGestionCharge {
    XAL_CLASS(TCalqueTaskGestionCharge_IADecideur, TCalqueTaskGestionCharge)
public:
    using TCalqueTaskGestionCharge::TCalqueTaskGestionCharge;
    int32_t FirstNumber() const override { return -1; }
    int32_t ReferenceLoad() const override { return 6; }
};
