#pragma once
// A turret: a part of a unit's look that turns toward the unit's target before it fires. Its
// characteristic adds a son under the unit's mobile, driven by a machine of three states (aim,
// wait, fire), each of which launches an effect on the son; the aim effect turns it.

#include "effects/movement/AnimStateMachineMouvement.h"
#include "effects/passages/EffetActionPassage.h"
#include "foundation/math/D3DVector.h"
#include "render/world/graphics/GraphicCarac.h"
#include "render/world/graphics/GraphicCaracModel3D.h"
#include "world/mobiles/MobileSonLocal.h"

class TEffetDescriptor;
class TXalGraphicScene_3D;
class TMultiCalqueIMArray;
class TAnimStateMachineTourelle;

// The aim direction in the unit's frame: toward `target` when a shot is requested, else along
// `rest`, flattened, normalised (zero: +X) and turned by the unit's orientation `o`.
TD3DVector TourelleAimDirection(bool shootRequested, const TD3DVector& target, const TD3DVector& unitPosition,
                                const TD3DVector& rest, const TD3DVector& o);

// One state of the turret machine: the effect it launches on the turret when entered.
class TAnimStateTourelle : public TSuperXalObject {
    XAL_CLASS(TAnimStateTourelle, TSuperXalObject)
public:
    TEffetDescriptor* Effet = nullptr;  // referred to: the carac's
};
class TAnimStateTourelleTir : public TAnimStateTourelle {
    XAL_CLASS(TAnimStateTourelleTir, TAnimStateTourelle)
};
class TAnimStateTourelleVise : public TAnimStateTourelle {
    XAL_CLASS(TAnimStateTourelleVise, TAnimStateTourelle)
};
class TAnimStateTourelleAttente : public TAnimStateTourelle {
    XAL_CLASS(TAnimStateTourelleAttente, TAnimStateTourelle)
};

// Its states' effects drive it: their state-control orders ask it whether it wants another state
// and end the current one when it does (IIAnimStateMachineOrientable).
class TAnimStateMachineTourelle : public TSuperXalObject,
                                  public IIAnimStateMachineTourelle,
                                  public IIAnimStateMachineOrientable {
    XAL_CLASS(TAnimStateMachineTourelle, TSuperXalObject)
public:
    TAnimStateMachineTourelle() = default;
    // The three states, owned, with their effects.
    TAnimStateMachineTourelle(TMobileSonGeometric2D* turret, TEffetDescriptor* tir, TEffetDescriptor* attente,
                              TEffetDescriptor* vise);
    void ReleaseResources() override;

    // Enters the wait state.
    void Start();
    TAnimStateTourelle* EnterInitialState();
    // Aim while the turret is outside the 0.99 cone of its aim; then fire when a shot is
    // requested, else wait.
    TAnimStateTourelle* ChooseState();
    // Takes up the unit's shoot request, then enters the state ChooseState gives when it is
    // another one; entering the fire state writes "Turret : <unit> fires at (x, y)".
    void Update();
    // The unit's own machine's shoot request becomes the turret's; a unit without a machine
    // leaves the turret's request as it is.
    void FollowUnitRequest();
    void SetState(TAnimStateTourelle* state);

    TD3DVector GetAimDirection() override;

    // The unit's shoot request at a point, and its end.
    void RequestShootPosition(const TD3DVector& point);
    void CancelRequest() { FShootRequested = false; }
    bool IsShootRequested() override { return FShootRequested; }
    TD3DVector GetRequestPosition() override { return FRequest; }

    // The state-control orders of the states' effects.
    bool AskStateChange() override;
    void EndCurrentState() override { Update(); }
    double GetLastDecisionTime() override { return 0; }
    float GetTempsEnSecondePourDemiTour() override { return 0; }
    // The direction the turret returns to without a request (world, horizontal).
    void SetRestDirection(const TD3DVector& d) { FRest = d; }

    TAnimStateTourelle* GetCurrentState() const { return FCurrent; }
    TAnimStateTourelleTir* GetStateTir() const { return FTir; }
    TAnimStateTourelleVise* GetStateVise() const { return FVise; }
    TAnimStateTourelleAttente* GetStateAttente() const { return FAttente; }

private:
    TMobileSonGeometric2D* FTurret = nullptr;  // referred to: dies with its father
    TAnimStateTourelleTir* FTir = nullptr;
    TAnimStateTourelleVise* FVise = nullptr;
    TAnimStateTourelleAttente* FAttente = nullptr;
    TAnimStateTourelle* FCurrent = nullptr;
    TD3DVector FRequest{};
    TD3DVector FRest{1, 0, 0};
    bool FShootRequested = false;
};

// The turret's model: an animated model son that turns about Z and owns its machine. Its
// states' effects go on whether it is seen or not.
class TMobileSonTourelle : public TMobileSonAnimLod3D, public IIWithAnimStateMachine {
    XAL_CLASS(TMobileSonTourelle, TMobileSonAnimLod3D)
public:
    TSuperXalObject* GetAnimStateMachine() override { return FMachine; }
    TAnimStateMachineTourelle* GetMachine() const { return FMachine; }
    void SetMachine(TAnimStateMachineTourelle* machine) { FMachine = machine; }
    void ReleaseOrderCerveau() override {}
    void OnKill() override;
    void ReleaseResources() override;

private:
    TAnimStateMachineTourelle* FMachine = nullptr;  // owned
};

class TGraphicCaracTourelle : public TGraphicCaracAutoBuild {
    XAL_CLASS(TGraphicCaracTourelle, TGraphicCaracAutoBuild)
public:
    void XalLoaded() override;
    void EnumerateRessources(TNewList* list) override;
    // The turret son under `parent` on the placeholder mesh (its wait effect gives it its own),
    // boxed for the camera's visibility, its machine started in the wait state.
    TMobile* CreateMobile(TMobile* parent) override;

    TEffetDescriptor* EffetTir = nullptr;      // referred to
    TEffetDescriptor* EffetVise = nullptr;     // referred to
    TEffetDescriptor* EffetAttente = nullptr;  // referred to
    TXalGraphicScene_3D* Scene3D = nullptr;
    TMultiCalqueIMArray* MultiCalqueIM = nullptr;
};

void AppendTurretClasses(std::vector<TXalClassRef>& list);
