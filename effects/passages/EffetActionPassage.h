#pragma once
// The effect actions of passages: lifts, transports, drop zones and warps script a unit's way
// through them with these steps. The carrier is the context's source unit; a lift, the
// context's lift. Units and carriers answer through the interfaces below (their own code
// implements them); a unit or carrier that does not is left alone.

#include "effects/descriptors/EffetDescriptor.h"
#include "foundation/math/D3DVector.h"
#include "world/units/UnitBalise.h"

class TPlancher;

// What the passage actions ask of a warrior: its brain off and on (nested calls count), and a
// fresh order block at its current place and floor.
class IIPassageWarrior : public virtual IIXalUnknown {
public:
    virtual void Lobotomise() = 0;
    virtual void DeLobotomise() = 0;
    virtual void ResetOrderInterfaceParam() = 0;
};

// A unit with an animation state machine (warriors); nil while it has none.
class IIWithAnimStateMachine : public virtual IIXalUnknown {
public:
    virtual TSuperXalObject* GetAnimStateMachine() = 0;
};

// A carrier's machine that can let a unit go: the unit leaves the units inside it and the use
// requests between the two are cancelled both ways.
class IIQuitterPassage : public virtual IIXalUnknown {
public:
    virtual void QuitterPassage(TunitBalise* unit) = 0;
};

// The store of units inside a carrier.
class IIWarp : public virtual IIXalUnknown {
public:
    // The unit leaves its floor, is hidden and is filed among the warp's units.
    virtual void AddUnit(TunitBalise* unit) = 0;
    // The unit leaves the warp, shown again, at the point on the floor.
    virtual void RetrieveUnit(TunitBalise* unit, const TD3DVector& point, TPlancher* floor) = 0;
};

class IIWithWarp : public virtual IIXalUnknown {
public:
    virtual IIWarp* GetWarp() = 0;
};

// The carrier's machine when it offers interface I.
template <class I> I* PassageMachineOffers(TunitBalise* carrier) {
    auto* holder = carrier ? dynamic_cast<IIWithAnimStateMachine*>(carrier) : nullptr;
    TSuperXalObject* machine = holder ? holder->GetAnimStateMachine() : nullptr;
    return machine ? dynamic_cast<I*>(machine) : nullptr;
}

class TEffetActionLobotomiseAvantPassage : public TEffetAction {
    XAL_CLASS(TEffetActionLobotomiseAvantPassage, TEffetAction)
public:
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
    bool ForgetOrderInterfaceParam = false;
};

class TEffetActionDeLobotomiseApresPassage : public TEffetAction {
    XAL_CLASS(TEffetActionDeLobotomiseApresPassage, TEffetAction)
public:
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
};

class TEffetActionChangePlancher : public TEffetAction {
    XAL_CLASS(TEffetActionChangePlancher, TEffetAction)
};

class TEffetActionChangePlancherToNil : public TEffetActionChangePlancher {
    XAL_CLASS(TEffetActionChangePlancherToNil, TEffetActionChangePlancher)
public:
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
};

class TEffetActionChangePlancherToPlancherDuPorteur : public TEffetActionChangePlancher {
    XAL_CLASS(TEffetActionChangePlancherToPlancherDuPorteur, TEffetActionChangePlancher)
public:
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
};

// The unit onto the lift's top floor, brought onto it.
class TEffetActionChangePlancherAscenseurHaut : public TEffetActionChangePlancher {
    XAL_CLASS(TEffetActionChangePlancherAscenseurHaut, TEffetActionChangePlancher)
public:
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
};

class TEffetActionChangePlancherAscenseurBas : public TEffetActionChangePlancher {
    XAL_CLASS(TEffetActionChangePlancherAscenseurBas, TEffetActionChangePlancher)
public:
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
};

class TEffetActionQuitterAscenseur : public TEffetAction {
    XAL_CLASS(TEffetActionQuitterAscenseur, TEffetAction)
public:
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
};

class TEffetActionQuitterPassage : public TEffetAction {
    XAL_CLASS(TEffetActionQuitterPassage, TEffetAction)
public:
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
};

class TEffetActionAddToWarp : public TEffetAction {
    XAL_CLASS(TEffetActionAddToWarp, TEffetAction)
public:
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
};

// Out at the unit's current place, onto the world floor.
class TEffetActionRetrieveFromWarp : public TEffetAction {
    XAL_CLASS(TEffetActionRetrieveFromWarp, TEffetAction)
public:
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
};

// The passage actions, in registration order.
void AppendPassageClasses(std::vector<TXalClassRef>& list);
