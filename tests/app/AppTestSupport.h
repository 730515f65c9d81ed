#pragma once
// Shared fixtures of the application tests: a manual clock, the flags object, a controller
// whose step can be given work, and a task that records its runs.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/Task.h"
#include "platform/Application.h"
#include "platform/Clock.h"

// A task that writes its name into a log when it runs, then does what the test says.
class TRecordingTask : public TTask {
    XAL_CLASS(TRecordingTask, TTask)
public:
    TRecordingTask() = default;
    TRecordingTask(IITaskLayer* layer, std::string name, std::vector<std::string>* log)
        : TTask(layer, nullptr), Name(std::move(name)), Log(log) {}
    void Execute() override {
        ++Runs;
        if (Log) Log->push_back(Name);
        if (Then) Then(this);
    }
    void ReleaseResources() override {
        ++Released;
        inherited::ReleaseResources();
    }
    static inline int Released = 0;
    std::string Name;
    std::vector<std::string>* Log = nullptr;
    int Runs = 0;
    // What the task does after recording (reschedule, kill...); nothing: it stays in its slot.
    std::function<void(TRecordingTask*)> Then;
};

// A controller whose BeforeStep runs what the test gives (inside the measured part of the step).
class TTestControler : public TTaskControler {
    XAL_CLASS(TTestControler, TTaskControler)
public:
    using TTaskControler::TTaskControler;
    void BeforeStep() override {
        if (OnBeforeStep) OnBeforeStep();
    }
    std::function<void()> OnBeforeStep;
};

class TAppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetClock(&Clock);
        platform::Application().Reset();
        Flags = XalNew<TCFFlags>();
    }
    void TearDown() override {
        XalFreeAndNil(Flags);
        platform::Application().Reset();
        platform::SetClock(nullptr);
    }
    // Steps whose measured part lasts `ms` milliseconds of the manual clock.
    void StepFor(TTestControler* c, int ms, int times = 1) {
        c->OnBeforeStep = [this, ms] { Clock.AdvanceMs(ms); };
        for (int i = 0; i < times; ++i) c->Step();
        c->OnBeforeStep = nullptr;
    }

    platform::TManualClock Clock;
    TCFFlags* Flags = nullptr;
};

// With a plain controller of 50 000-microsecond turns.
class TControlerFixture : public TAppFixture {
protected:
    void SetUp() override {
        TAppFixture::SetUp();
        Ctl = XalNew<TTestControler>(50000);
    }
    void TearDown() override {
        // Killed tasks are released by the collector before their layers go.
        for (int i = 0; i < 4; ++i) StepXalGCForKillObject();
        XalFreeAndNil(Ctl);
        TAppFixture::TearDown();
    }
    TRecordingTask* NewTask(TCalqueTask* layer, const std::string& name) {
        return XalNew<TRecordingTask>(layer, name, &Log);
    }

    TTestControler* Ctl = nullptr;
    std::vector<std::string> Log;
};
