#pragma once
// A unit's animation state machines. A machine reads the unit's current request and decides
// which state the unit is in; a state plays an animation (an effect of the type's graphic
// characteristics launched on the unit's animated model) and hands control back when that
// animation has run through or when something ends it. The per-kind machines derive from here.

#include <cstdint>
#include <string>
#include <vector>

#include "effects/movement/AnimStateMachineMouvement.h"
#include "effects/passages/EffetActionPassage.h"
#include "foundation/math/D3DVector.h"
#include "render/world/graphics/GraphicCaracModel3D.h"
#include "units/anim/AnimLod3D.h"
#include "units/anim/requests/AnimStateRequestor.h"

class TAnimState;
class TAnimStateMachine;
class TAnimStateMachineContext;
class TAnimStateRequestor;
class TEffetContextParam;
class TEffetDescriptor;
class TFormationList;
class TNewList;
class TOrderInterfaceParam;
class TTypeWarrior;
class TunitBalise;
class TMobileSonAnimLod3DWithStateMachine;

// ---- machine contexts: what a machine keeps across a stop and in saved games ----

class TAnimStateMachineContext : public TSuperXalObject {
    XAL_CLASS(TAnimStateMachineContext, TSuperXalObject)
};

class TAnimStateMachineContextBoolean : public TAnimStateMachineContext {
    XAL_CLASS(TAnimStateMachineContextBoolean, TAnimStateMachineContext)
public:
    bool BooleanValue = false;
};

class TAnimStateMachineContextBooleanSingle : public TAnimStateMachineContextBoolean {
    XAL_CLASS(TAnimStateMachineContextBooleanSingle, TAnimStateMachineContextBoolean)
public:
    float SingleValue = 0;
};

class TAnimStateMachineContextUnitList : public TAnimStateMachineContext {
    XAL_CLASS(TAnimStateMachineContextUnitList, TAnimStateMachineContext)
public:
    void ReleaseResources() override;
    // Appends the save record of each unit of the list (units without a record are skipped).
    void AddUnits(TFormationList* units);
    // A new list of the units the records resolve to, in order; records resolving to nothing
    // are skipped.
    TFormationList* CreateFormationList();
    TNewList* UnitList = nullptr;  // owned, with its records
};

class TAnimStateMachineContextUnitListAndBoolean : public TAnimStateMachineContextUnitList {
    XAL_CLASS(TAnimStateMachineContextUnitListAndBoolean, TAnimStateMachineContextUnitList)
public:
    bool BooleanValue = false;
};

class TAnimStateMachineContextUnitListAndOrderInterfaceParam : public TAnimStateMachineContextUnitList {
    XAL_CLASS(TAnimStateMachineContextUnitListAndOrderInterfaceParam, TAnimStateMachineContextUnitList)
public:
    void ReleaseResources() override;
    TOrderInterfaceParam* OrderInterfaceParam = nullptr;  // owned
};

// ---- states ----

class TAnimState : public TSuperXalObject, public IILaunchOnEnd {
    XAL_CLASS(TAnimState, TSuperXalObject)
public:
    virtual void OnUnitKilled() {}
    virtual void OnNewRequest() {}
    virtual void OnStart() {}
    virtual void OnEnd() {}
    virtual void Create(TAnimStateMachine* machine) { FMachine = machine; }

    // Only while the machine runs: started, then OnStart.
    void Start();
    // Unstarted, then OnEnd.
    void End();
    void LaunchOnEnd() override { End(); }
    bool IsStarted() const { return FStarted; }
    TAnimStateMachine* GetMachine() const { return FMachine; }

protected:
    bool FStarted = false;
    TAnimStateMachine* FMachine = nullptr;
};

// Launches its effect on the model when it starts, under the model's animation brain; the
// effect before it is silenced. It stays current until something ends it.
class TAnimStateLanceEffet : public TAnimState {
    XAL_CLASS(TAnimStateLanceEffet, TAnimState)
public:
    virtual TEffetContextParam* CreateContext();
    virtual void OnEffetLaunched() {}
    virtual void AddOnEndOrder() {}
    virtual void Create(TAnimStateMachine* machine, TEffetDescriptor* effet);
    void Create(TAnimStateMachine* machine) override { Create(machine, nullptr); }

    void OnStart() override { LaunchEffet(); }
    // Silences its effect, then the machine enters the state it chooses.
    void OnEnd() override;
    void LaunchEffet();
    bool CanLaunchOnEndNow() override { return !FLaunching; }
    TEffetDescriptor* GetEffet() const { return FEffet; }
    // How many times its effect was launched (a state without effect or model counts nothing).
    int32_t GetLaunchCount() const { return FLaunchCount; }

protected:
    TEffetDescriptor* FEffet = nullptr;  // the graphic characteristics'
    bool FLaunching = false;
    int32_t FLaunchCount = 0;
};

// Ends itself when its animation sequence has run through.
class TAnimStateLanceEffetWithOnEnd : public TAnimStateLanceEffet {
    XAL_CLASS(TAnimStateLanceEffetWithOnEnd, TAnimStateLanceEffet)
public:
    void AddOnEndOrder() override;
};

// Calls its listener when the sequence reaches it, then finishes. Reached while its listener is
// still launching (the animation before it ended at once), it waits for the next turn.
class TOrder_DoILaunchOnEnd : public TOrderPlayAnimationMobileSonAnimLod3D {
    XAL_CLASS(TOrder_DoILaunchOnEnd, TOrderPlayAnimationMobileSonAnimLod3D)
public:
    static TOrder_DoILaunchOnEnd* Create(TContainerOrder* pere, IILaunchOnEnd* listener);
    void FirstStep() override;
    void Step() override;
    void OnKill() override;
    IILaunchOnEnd* GetListener() const { return FListener; }

private:
    IILaunchOnEnd* FListener = nullptr;
};

// ---- the machine ----

// The animation effects under state control ask the machine whether its state should end and end
// it (IIAnimStateMachineOrientable): that is how rest and walk loops give way.
class TAnimStateMachine : public TSuperXalObject, public IIAnimStateMachineOrientable {
    XAL_CLASS(TAnimStateMachine, TSuperXalObject)
public:
    ~TAnimStateMachine() override;
    void ReleaseResources() override;

    virtual void OnStarted() {}
    virtual void OnStopped() {}
    // Binds the machine to the model and to its unit's request queue.
    virtual void Create(TMobileSonAnimLod3DWithStateMachine* model);
    // The same for a unit without an animated model.
    virtual void CreateForUnit(TunitBalise* unit);
    virtual void OnUnitKilled();
    virtual void OnSelectionChanged() {}
    virtual void OnUnitChanged() {}
    virtual TAnimState* ChooseState() { return nullptr; }
    virtual bool NeedsStateChange() { return ChooseState() != FCurrent; }
    virtual void EnterInitialState() {}
    // Where `unit` goes to use this unit; the base answers this unit's own position.
    virtual TD3DVector GetUnitPosition(TunitBalise* unit);
    virtual bool IsBusy() { return false; }
    bool IsShootRequested() override;
    virtual bool IsUtiliseRequested();
    virtual bool CanUtilise(TunitBalise* other);
    virtual bool IsActionPossible(TSuperXalObject* action) { (void)action; return !IsActionRequested(); }
    virtual TSuperXalObject* GetProposedAction() { return nullptr; }
    // One of this machine's states plays the action (a mirror's action no machine plays is done
    // as soon as it is current).
    virtual bool PlaysAction(TSuperXalObject* action) { (void)action; return false; }
    virtual void SubmitPosition(const TD3DVector& position, const TD3DVector& orientation, float gap,
                                TSuperXalObject* floor) {
        (void)position, (void)orientation, (void)gap, (void)floor;
    }
    virtual float GetVitesse() { return 0; }
    virtual bool IsToujoursVolant();
    virtual void LaunchEnchantement(TSuperXalObject* source);
    virtual void OnAttach() {}
    virtual void OnDetach() {}
    virtual TAnimStateMachineContext* SaveContext() { return nullptr; }
    virtual void RestoreContext(TAnimStateMachineContext* context) { (void)context; }

    // ---- lifecycle: the only operations that change the current state ----
    void Start();
    void Stop();
    void SetState(TAnimState* state);
    void EnterChosenState();
    // Ends the current state and starts `state`. Whether the machine runs after it is what it
    // was before: a stopped machine stays stopped.
    void SwitchToState(TAnimState* state);
    void EndCurrentState() override;

    // ---- what the state-control effects ask ----
    bool AskStateChange() override { return FRunning && NeedsStateChange(); }
    TD3DVector GetRequestPosition() override;
    // Decisions are not timed here: an effect that waits for one waits no longer than half a second.
    double GetLastDecisionTime() override { return 0; }
    float GetTempsEnSecondePourDemiTour() override;

    // ---- requests ----
    bool IsActionRequested();
    void MarkActionDone();
    void CancelUtiliseWith(TunitBalise* other);

    TAnimState* GetCurrentState() const { return FCurrent; }
    // The state's place among those this machine made (-1: not one of them), and back.
    int32_t GetStateIndex(const TAnimState* state) const;
    TAnimState* GetStateAt(int32_t index) const;
    // A load puts the machine back in the state the saved one was in: that state starts again,
    // and what it does once at its start (building for a turn) is what the saved match did
    // already.
    void ResumeState(TAnimState* state);
    bool IsResumingState() const { return FResumingState; }
    bool IsRunning() const { return FRunning; }
    TunitBalise* GetUnit() const;
    TTypeWarrior* GetTypeWarrior() const;
    TAnimStateRequestor* GetRequestor() const { return FRequestor; }
    TMobileSonAnimLod3DWithStateMachine* GetModel() const { return FModel; }
    // Stops the animation brain of the model (what its state launched), if any.
    void StopModelBrain();
    TAnimStateMachineContext* GetSavedContext() const { return FSavedContext; }
    // The queue went before the machine.
    void ForgetRequestor(TAnimStateRequestor* requestor) {
        if (FRequestor == requestor) FRequestor = nullptr;
        if (FOwnedRequestor == requestor) FOwnedRequestor = nullptr;
    }
    // The model went: the machine no longer plays on it.
    void ForgetModel() { FModel = nullptr; }
    // Lifecycle steps (who: the machine or one of its states; the step's name); writes nothing.
    // The text is made only by a machine that writes it: states start and end every few turns.
    virtual void Trace(const TSuperXalObject* who, const char* step) { (void)who, (void)step; }
    // The states this machine made, freed with it.
    template <class T> T* NewState() {
        T* s = XalNew<T>();
        FStates.push_back(s);
        return s;
    }

protected:
    void BindRequestor(TunitBalise* unit);
    TAnimStateRequest* CurrentRequest() const;

    TAnimStateRequestor* FRequestor = nullptr;
    TAnimStateMachineContext* FSavedContext = nullptr;  // owned
    TMobileSonAnimLod3DWithStateMachine* FModel = nullptr;
    TAnimState* FCurrent = nullptr;
    bool FRunning = false;
    TAnimStateRequestor* FOwnedRequestor = nullptr;  // when the unit keeps none
    std::vector<TAnimState*> FStates;                // owned
    bool FResumingState = false;
};

// The animated model of a unit driven by a machine: its states keep playing out of sight.
class TMobileSonAnimLod3DWithStateMachine : public TMobileSonAnimLod3D, public IIWithAnimStateMachine {
    XAL_CLASS(TMobileSonAnimLod3DWithStateMachine, TMobileSonAnimLod3D)
public:
    // The effects played on the model find its machine here.
    TSuperXalObject* GetAnimStateMachine() override { return FMachine; }
    bool UsesVisibleList() const override { return false; }
    TAnimStateMachine* GetStateMachine() const { return FMachine; }
    void SetStateMachine(TAnimStateMachine* machine) { FMachine = machine; }
    // The factories hand the unit's machine to its model: it goes when the model goes (before
    // the animation brain whose orders name its states).
    void SetOwnsStateMachine(bool owns) { FOwnsMachine = owns; }
    void OnUnitBaliseKilled() override;
    void ReleaseOrderCerveau() override {}
    void OnKill() override;
    void ReleaseResources() override;

protected:
    void OnShown() override {}

private:
    void DropStateMachine();
    TAnimStateMachine* FMachine = nullptr;  // the unit's; owned with FOwnsMachine
    bool FOwnsMachine = false;
};

// The animated model of a unit, made by the unit's factory: a son of the unit's position built
// from the model characteristics, bound to `machine` (which joins the unit's request queue),
// then every machine of the unit starts. The caller keeps the machine. Nil, with nothing bound,
// without a unit position, characteristics or machine.
TMobileSonAnimLod3DWithStateMachine* CreateUnitAnimatedModel(TunitBalise* unit, TGraphicCaracModel3D* carac,
                                                             TAnimStateMachine* machine);
