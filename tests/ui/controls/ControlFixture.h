#pragma once
// Interface controls on display nodes of their own, driven by input states the test makes:
// each node places its control by plain translations from the screen origin, so screen and
// interface coordinates are the same. Effects are instant ones that write their name in a log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/LaunchFixture.h"
#include "effects/transform/EffetModificatorClasses.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "render/scene/XalScalable.h"
#include "render/scene/input/XalVirtualKey.h"
#include "ui/UiContext.h"
#include "ui/controls/LandClickAndChildCountMachines.h"
#include "ui/controls/XalWinControl.h"
#include "ui/controls/XalWinControlStateMachine.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"

// A display node that takes the control's translation and post-translation.
class TTestPanelMobile : public TMobileSon, public IIXalTranslatable, public IIXalPostTranslatable {
    XAL_CLASS(TTestPanelMobile, TMobileSon)
public:
    void ComputeMatrix(TD3DMatrix& out) override {
        const TD3DMatrix local = MatrixTranslation(Position.x + Post.x, Position.y + Post.y, 0);
        // The panel under the unit stands at the screen origin.
        if (Root) out = local;
        else {
            TD3DMatrix father;
            FFather->GetMatrix(father);
            AffineMatrixMultiply(father, local, out);
        }
        FMatrixUpToDate = true;
    }
    void SetXalPosition(const TD3DVector& p) override {
        Position = p;
        Invalidate();
    }
    TD3DVector GetXalPosition() override { return Position; }
    void SetXalPostTranslation(const TD3DVector& p) override {
        Post = p;
        Invalidate();
    }
    TD3DVector GetXalPostTranslation() override { return Post; }

    TD3DVector Position{0, 0, 0};
    TD3DVector Post{0, 0, 0};
    bool Root = false;
};

// Writes its name in the log it is given, at once.
class TEffetLogName : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffetLogName, TEffetDescriptor_EffetInstantane)
public:
    void Execute(TContainerOrder*) override {
        if (Log) Log->push_back(Name);
    }
    std::string Name;
    std::vector<std::string>* Log = nullptr;
};

// Counts its notifications; may kill a control when notified.
class TCountingEvent : public TXalNotifyEventObject {
    XAL_CLASS(TCountingEvent, TXalNotifyEventObject)
public:
    void Notify(TSuperXalObject* sender, int32_t) override {
        ++Count;
        LastSender = sender;
        if (Kills) Kills->Kill();
    }
    int Count = 0;
    TSuperXalObject* LastSender = nullptr;
    TXalWinControl* Kills = nullptr;
};

// Over the interface while the test says so.
class TTestMouseInterfaceInfo : public TMouseInterfaceInfo {
    XAL_CLASS(TTestMouseInterfaceInfo, TMouseInterfaceInfo)
public:
    bool IsMouseInInterface2D(const TVirtualUserInputState&) override { return OverInterface; }
    bool OverInterface = false;
};

class ControlFixture : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        Unit = NewUnit();
        for (const char* name : {"Plat", "Up", "Down", "Disable", "Click", "Checked", "MouseIn", "0", "1", "2"}) {
            auto* e = XalNew<TEffetLogName>();
            e->Name = name;
            e->Log = &Log;
            Effets.push_back(e);
        }
        Key = XalNew<TXalVirtualKeyClavier>();
        Key->Key1 = 'K';
        ClickEvent = XalNew<TCountingEvent>();
        ClickList = XalNew<TNewList>();
        ClickList->Add(ClickEvent);
        Roots = XalNew<TKillableList>();
        SetInput(false, false, false);
    }
    void TearDown() override {
        SetCurrentUserInputState(nullptr);
        XalFreeAndNil(State);
        // Killed roots leave the list by themselves.
        while (!Roots->IsEmpty()) {
            Roots->First();
            Roots->GetCurrent()->Kill();
        }
        XalFreeAndNil(Roots);
        Collect();
        XalFreeAndNil(ClickList);
        XalFreeAndNil(ClickEvent);
        XalFreeAndNil(Key);
        for (TEffetLogName* e : Effets) XalFree(e);
        LaunchFixture::TearDown();
    }

    TEffetDescriptor* Effet(const std::string& name) const {
        for (TEffetLogName* e : Effets)
            if (e->Name == name) return e;
        return nullptr;
    }

    // A control at (left, top) of its parent (the screen for a root), of the given size.
    TXalWinControl* NewControl(TXalWinControl* parent, float left, float top, float width, float height) {
        TMobile* father = parent ? parent->GetMobileGeometric() : Unit->GetMobilePosition();
        auto* m = father->CreateSon<TTestPanelMobile>();
        m->Root = parent == nullptr;
        TXalWinControl* c = TXalWinControl::New(parent, nullptr, m, m);
        c->UseSelfAsParamObject();
        c->SetLocal_Width(width);
        c->SetLocal_Height(height);
        c->SetDesiredPosition(left, top, 0);
        if (!parent) Roots->Add(c);
        return c;
    }
    TXalWinControlStateMachine_BoutonPlat* NewBoutonPlat(TXalWinControl* c) {
        c->SetOnClickList(ClickList);
        return TXalWinControlStateMachine_BoutonPlat::CreateBoutonPlat(c, Key, Effet("Disable"), Effet("Plat"),
                                                                      Effet("Up"), Effet("Down"), Effet("Click"));
    }
    TXalWinControlStateMachine_CheckBouton* NewCheckBouton(TXalWinControl* c, TAutomateInfoForCheckBox* a) {
        c->SetOnClickList(ClickList);
        return TXalWinControlStateMachine_CheckBouton::CreateCheckBouton(c, Key, Effet("Disable"), Effet("Plat"),
                                                                        Effet("Up"), Effet("Down"), Effet("Click"),
                                                                        Effet("Checked"), a);
    }

    // The state every reader sees: the mouse at (x, y), the left and right buttons, the key K.
    void SetInputAt(float x, float y, bool left, bool key, bool right = false) {
        uint8_t keys[256] = {};
        if (left) keys[platform::kVkLButton] = 0x80;
        if (right) keys[platform::kVkRButton] = 0x80;
        if (key) keys[int('K')] = 0x80;
        SetCurrentUserInputState(nullptr);
        XalFreeAndNil(State);
        State = TUserInputStateOnCreationTime::CreateWithKeyboard(keys);
        State->SetMousePosition(x, y);
        SetCurrentUserInputState(State);
    }
    // Inside or outside the test button (at (10, 10), 100 × 50).
    void SetInput(bool inside, bool left, bool key) { SetInputAt(inside ? 50.f : 500.f, inside ? 30.f : 500.f, left, key); }

    static std::string StateName(TXalWinControlStateMachineGeneric* m) {
        return m->GetState() ? m->GetState()->GetStateName() : std::string("nil");
    }
    std::string TakeLog() {
        std::string s;
        for (const std::string& e : Log) s += (s.empty() ? "" : " ") + e;
        Log.clear();
        return s;
    }

    TunitBalise* Unit = nullptr;
    std::vector<std::string> Log;
    std::vector<TEffetLogName*> Effets;
    TXalVirtualKeyClavier* Key = nullptr;
    TCountingEvent* ClickEvent = nullptr;
    TNewList* ClickList = nullptr;
    TUserInputStateOnCreationTime* State = nullptr;
    TKillableList* Roots = nullptr;
};
