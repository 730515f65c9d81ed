#pragma once
// Units that always play their movement animation (graphic characteristics of class
// TGraphicCarac3DVol, which give only EffetMouvement), and the two unit positions that tilt a
// unit: laid on the slope of the ground under it, or leaning forward while it moves.
//
// For the unit factory: RouleurMachineForCarac builds the roller machine from TGraphicCarac3DVol
// characteristics (nil for any other class); InclinedPositionClassName names the position class
// a movement descriptor asks for (empty for the plain position).

#include <string>

#include "foundation/services/MicroTimer.h"
#include "units/anim/movement/AnimStateMachineWithMouvement.h"
#include "world/mobiles/MobilePositionGeneric.h"

class TGraphicCarac;
class TMouvementDescriptor;

class TAnimStateRouleurRoule : public TAnimStateLanceEffet {
    XAL_CLASS(TAnimStateRouleurRoule, TAnimStateLanceEffet)
};

class TAnimStateMachineRouleurToujoursMvt : public TAnimStateMachineWithMouvement {
    XAL_CLASS(TAnimStateMachineRouleurToujoursMvt, TAnimStateMachineWithMouvement)
public:
    // The roll state, current from here on; the machine is bound to the model.
    void CreateRouleur(TMobileSonAnimLod3DWithStateMachine* model, TEffetDescriptor* effetMouvement);
    TAnimState* ChooseState() override { return FRoule; }
    void EnterInitialState() override { SetState(FRoule); }
    TAnimStateRouleurRoule* GetRouleState() const { return FRoule; }

private:
    TAnimStateRouleurRoule* FRoule = nullptr;
};

// Lays the unit on the slope of its floor, unless its machine says it flies.
class TMobilePositionInclineAvecLeSol : public TMobilePositionGenericFOW {
    XAL_CLASS(TMobilePositionInclineAvecLeSol, TMobilePositionGenericFOW)
public:
    void ComputeMatrix(TD3DMatrix& out) override;
};

// Leans the unit toward its direction of movement, and straightens it smoothly once it stops.
class TMobilePositionInclineAvecLaVitesse : public TMobilePositionGenericFOW, public IIOnTimer {
    XAL_CLASS(TMobilePositionInclineAvecLaVitesse, TMobilePositionGenericFOW)
public:
    void ComputeMatrix(TD3DMatrix& out) override;
    void OnUnitBaliseKilled() override;
    void OnKill() override;
    void ReleaseResources() override;
    // While the unit is not upright the matrix keeps being recomputed.
    void OnTimer() override { OnTiltTimer(); }
    void OnTiltTimer();

    const TD3DVector& GetUp() const { return FUp; }
    bool HasTiltTimer() const { return FTiltTimer != nullptr; }

    // One smoothing step: normalise(up × weight + target); a nearly vertical result is exactly
    // vertical.
    static TD3DVector NextUp(const TD3DVector& up, const TD3DVector& target, float weight);
    // The tilt frame of `up`: X across the world's Y axis, Z = up and Y = Z × X, so the three
    // axes stay orthonormal whichever way the unit leans.
    static void TiltAxes(const TD3DVector& up, TD3DVector& x, TD3DVector& y, TD3DVector& z);

private:
    void KillTiltTimer();

    TD3DVector FUp{0, 0, 1};
    TMicroTimer_IIOnTimer* FTiltTimer = nullptr;  // owned
    TD3DVector FSeen{};
};

// The roller machine for characteristics of class TGraphicCarac3DVol, bound to `model`; nil for
// other characteristics. The caller owns it.
TAnimStateMachine* RouleurMachineForCarac(TGraphicCarac* carac, TMobileSonAnimLod3DWithStateMachine* model);
// "TMobilePositionInclineAvecLeSol" when the descriptor has InclinaisonAvecLeSol, else
// "TMobilePositionInclineAvecLaVitesse" when it has InclinaisonAvecLaVitesse, else empty.
std::string InclinedPositionClassName(const TMouvementDescriptor* descriptor);
