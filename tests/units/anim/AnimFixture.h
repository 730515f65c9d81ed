#pragma once
// A unit with an animated model in the effects' test world (no scene, layers run turn by turn),
// animation effects that last a given number of turns, and a machine whose choice a test sets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "tests/units/combat/CombatFixture.h"
#include "tests/effects/LaunchFixture.h"
#include "units/UnitsClasses.h"
#include "units/anim/AnimLod3D.h"
#include "units/anim/AnimStateMachine.h"
#include "world/mobiles/MobilePosition.h"

// Runs for Turns turns (0: finishes at once) and counts its launches.
class TAnimTestEffet : public TEffetDescriptorTerminal {
    XAL_CLASS(TAnimTestEffet, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor*, TContainerOrder* order, TEffetContextParam*, TSuperXalObject*) override;
    int Turns = 0;
    int Launches = 0;
};

class TAnimTestEffetOrder : public TOrderPatternWithTimer {
    XAL_CLASS(TAnimTestEffetOrder, TOrderPatternWithTimer)
public:
    void FirstStep() override { Step(); }
    void Step() override {
        if (Left-- > 0) return;
        StopTimer();
        Finish();
    }
    int Left = 0;
};

// A request whose kind a test sets.
class TAnimTestRequest : public TAnimStateRequest {
    XAL_CLASS(TAnimTestRequest, TAnimStateRequest)
public:
    bool IsShootRequest() override { return Shoot; }
    bool IsActionRequest() override { return Action; }
    bool IsUtiliseRequest() override { return Utilise; }
    bool Shoot = false, Action = false, Utilise = false;
};

// A machine of class Base whose movement a test sets and whose current state it puts.
#define ANIM_TEST_MACHINE(Name, Base)                     \
    class Name : public Base {                            \
        XAL_CLASS(Name, Base)                             \
    public:                                               \
        bool IsEnMouvement() override { return Moving; }  \
        void Put(TAnimState* state) { FCurrent = state; } \
        bool Moving = false;                              \
    };                                                    \
    XAL_IMPLEMENT_CLASS(Name)

// A state that says when it starts and ends; OnEndSwitch makes its end switch to another state.
class TAnimTestState : public TAnimStateLanceEffetWithOnEnd {
    XAL_CLASS(TAnimTestState, TAnimStateLanceEffetWithOnEnd)
public:
    void OnStart() override;
    void OnEnd() override;
    void OnUnitKilled() override { ++Killed; }
    void OnNewRequest() override { ++NewRequests; }
    int NewRequests = 0;
    std::string Name;
    std::vector<std::string>* Log = nullptr;
    TAnimState* OnEndSwitch = nullptr;
    bool SelfEnding = true;
    int Killed = 0;
    void AddOnEndOrder() override {
        if (SelfEnding) TAnimStateLanceEffetWithOnEnd::AddOnEndOrder();
    }
};

// ChooseState answers Want; the initial state is the chosen one; contexts are counted.
class TAnimTestMachine : public TAnimStateMachine {
    XAL_CLASS(TAnimTestMachine, TAnimStateMachine)
public:
    TAnimState* ChooseState() override {
        ++Choices;
        return Want;
    }
    void EnterInitialState() override { SetState(ChooseState()); }
    TAnimStateMachineContext* SaveContext() override {
        if (!SaveValue) return nullptr;
        auto* c = XalNew<TAnimStateMachineContextBooleanSingle>();
        c->SingleValue = *SaveValue;
        return c;
    }
    void RestoreContext(TAnimStateMachineContext* c) override {
        if (auto* b = dynamic_cast<TAnimStateMachineContextBooleanSingle*>(c)) Restored = b->SingleValue;
    }
    TAnimTestState* AddState(const std::string& name, TEffetDescriptor* effet, std::vector<std::string>* log) {
        auto* s = NewState<TAnimTestState>();
        s->Create(this, effet);
        s->Name = name;
        s->Log = log;
        return s;
    }
    bool PlaysAction(TSuperXalObject* action) override { return action && action == Played; }
    TAnimState* Want = nullptr;
    TSuperXalObject* Played = nullptr;
    int Choices = 0;
    const float* SaveValue = nullptr;
    float Restored = -1;
};

class AnimFixture : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterUnitsClasses();
            RegisterClassArray(UnitsInternalClassList());
            RegisterClassArray({TAnimTestEffet::StaticClass(), TAnimTestEffetOrder::StaticClass(),
                                TAnimTestRequest::StaticClass(), TAnimTestState::StaticClass(),
                                TAnimTestMachine::StaticClass()});
            registered = true;
        }
        Unit = NewUnit();
        Model = Unit->GetMobilePosition()->CreateSonQuiet<TMobileSonAnimLod3DWithStateMachine>();
        Machine = XalNew<TAnimTestMachine>();
        Machine->Create(Model);
    }
    void TearDown() override {
        XalFreeAndNil(Machine);
        for (TAnimTestEffet*& e : Effets) XalFreeAndNil(e);
        LaunchFixture::TearDown();
    }
    TAnimTestEffet* Effet(int turns) {
        auto* e = XalNew<TAnimTestEffet>();
        e->Turns = turns;
        Effets.push_back(e);
        return e;
    }
    // "<state> start" and "<state> end" in order.
    std::vector<std::string> Log;
    TunitBalise* Unit = nullptr;
    TMobileSonAnimLod3DWithStateMachine* Model = nullptr;
    TAnimTestMachine* Machine = nullptr;
    std::vector<TAnimTestEffet*> Effets;
    platform::TScopedDialogs Dialogs;
};
