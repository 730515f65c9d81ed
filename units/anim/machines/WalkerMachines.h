#pragma once
// Foot units' machines: the walker rests, walks and (when its data give one) plays a stop
// animation between the two; the walker shooter adds a shot, repeated one effect run at a time
// while the request stays, and an action. Rest and walk loop until something ends them (the
// animation effects with state control, or EndCurrentState); the stop, shot and action states end
// with their animation.

#include "effects/targets/CibleInfo.h"
#include "units/anim/movement/AnimStateMachineWithMouvement.h"

// The shooting state every shooting machine uses: one run of its shot effect per entry, aimed at
// the request's position; the effects it launches ask it where to aim.
class TAnimStateAttaque : public TAnimState, public IIEffetParam_CiblePosition {
    XAL_CLASS(TAnimStateAttaque, TAnimState)
public:
    virtual void Create(TAnimStateMachine* machine, TEffetDescriptor* effet);
    void Create(TAnimStateMachine* machine) override { Create(machine, nullptr); }
    void OnStart() override;
    void OnEnd() override;
    bool CanLaunchOnEndNow() override { return !FLaunching; }
    // Refreshed from the request while this state is still the machine's choice.
    void GetCiblePosition(TD3DVector& out);
    void GetParamCiblePosition(TD3DVector& out) override { GetCiblePosition(out); }
    TEffetDescriptor* GetEffet() const { return FEffet; }
    int32_t GetLaunchCount() const { return FLaunchCount; }

protected:
    TD3DVector FCiblePosition{0, 0, 0};
    TEffetDescriptor* FEffet = nullptr;  // the graphic characteristics'
    bool FLaunching = false;
    int32_t FLaunchCount = 0;
};

class TAnimStateWalkerRepos : public TAnimStateLanceEffet {
    XAL_CLASS(TAnimStateWalkerRepos, TAnimStateLanceEffet)
};

class TAnimStateWalkerMarche : public TAnimStateLanceEffet {
    XAL_CLASS(TAnimStateWalkerMarche, TAnimStateLanceEffet)
};

// Plays the stop animation once, then rest, whatever else is requested.
class TAnimStateWalkerOnStop : public TAnimStateLanceEffetWithOnEnd {
    XAL_CLASS(TAnimStateWalkerOnStop, TAnimStateLanceEffetWithOnEnd)
public:
    void OnEnd() override;
};

class TAnimStateWalkerTir : public TAnimStateAttaque {
    XAL_CLASS(TAnimStateWalkerTir, TAnimStateAttaque)
};

// Holds the unit still while its animation plays; its end marks the action done.
class TAnimStateWalkerAction : public TAnimStateLanceEffetWithOnEnd {
    XAL_CLASS(TAnimStateWalkerAction, TAnimStateLanceEffetWithOnEnd)
public:
    void OnStart() override;
    void OnEnd() override;
};

class TAnimStateMachineWalker : public TAnimStateMachineWithMouvement {
    XAL_CLASS(TAnimStateMachineWalker, TAnimStateMachineWithMouvement)
public:
    using TAnimStateMachineWithMouvement::Create;
    // Makes the states; rest is current, not started. Without `onStop` there is no stop state.
    virtual void Create(TMobileSonAnimLod3DWithStateMachine* model, TEffetDescriptor* onStop,
                        TEffetDescriptor* mouvement, TEffetDescriptor* repos);
    TAnimState* ChooseState() override;
    void EnterInitialState() override { SetState(FRepos); }
    bool IsBusy() override;

    TAnimStateWalkerRepos* GetRepos() const { return FRepos; }
    TAnimStateWalkerMarche* GetMarche() const { return FMarche; }
    TAnimStateWalkerOnStop* GetOnStop() const { return FOnStop; }

protected:
    TAnimStateWalkerRepos* FRepos = nullptr;
    TAnimStateWalkerMarche* FMarche = nullptr;
    TAnimStateWalkerOnStop* FOnStop = nullptr;
};

class TAnimStateMachineWalkerTireur : public TAnimStateMachineWalker {
    XAL_CLASS(TAnimStateMachineWalkerTireur, TAnimStateMachineWalker)
public:
    using TAnimStateMachineWalker::Create;
    // Without `action` there is no action state.
    virtual void Create(TMobileSonAnimLod3DWithStateMachine* model, TEffetDescriptor* action, TEffetDescriptor* tir,
                        TEffetDescriptor* onStop, TEffetDescriptor* mouvement, TEffetDescriptor* repos);
    TAnimState* ChooseState() override;
    // Any action is played by the action state, when there is one.
    bool PlaysAction(TSuperXalObject* action) override { return action && FAction; }

    TAnimStateWalkerTir* GetTir() const { return FTir; }
    TAnimStateWalkerAction* GetAction() const { return FAction; }

protected:
    TAnimStateWalkerTir* FTir = nullptr;
    TAnimStateWalkerAction* FAction = nullptr;
};
