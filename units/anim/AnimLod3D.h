#pragma once
// The orders that play an animated model: the per-turn phase player, the on-end hook an
// animation sequence calls when it has run through, and the effect that swaps the model's mesh.

#include <cstdint>
#include <string>

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/timed/OrderPatternWithTimer.h"

class TCalqueTask;
class TMobileSonAnimLod3D;
class TNewXalXFile_LodContainer;

// Told that the animation it follows has run through.
class IILaunchOnEnd : public virtual IIXalUnknown {
public:
    virtual void LaunchOnEnd() = 0;
    // False while the listener is still launching that animation: an end reached in the same
    // call waits a turn, so an animation that ends at once cannot re-enter itself without bound.
    virtual bool CanLaunchOnEndNow() { return true; }
};

// Steps every turn on "DARE AnimLod3D 1" (the pattern layer without a task controller).
class TOrderPlayAnimationMobileSonAnimLod3D : public TOrderPatternWithTimer {
    XAL_CLASS(TOrderPlayAnimationMobileSonAnimLod3D, TOrderPatternWithTimer)
public:
    TCalqueTask* GetCalque() override;
};

// Moves the model's phase by a fixed part of a cycle per nominal turn, scaled by the length of
// the last turn; with stop-at-end, the turn that would reach the cycle's end calls the listener
// and finishes instead.
class TOrderPlayAnimationMobileSonAnimLod3D_Default : public TOrderPlayAnimationMobileSonAnimLod3D {
    XAL_CLASS(TOrderPlayAnimationMobileSonAnimLod3D_Default, TOrderPlayAnimationMobileSonAnimLod3D)
public:
    // One cycle in `duration` seconds (at most one cycle per turn; a duration that is not
    // positive plays a cycle per turn).
    static TOrderPlayAnimationMobileSonAnimLod3D_Default* Create(TContainerOrder* pere, float duration,
                                                                 TMobileSonAnimLod3D* model);
    void Step() override;
    void ApplyAdvance(float d);
    void SetStopAtEnd(bool stop) { FStopAtEnd = stop; }
    void SetLaunchOnEnd(IILaunchOnEnd* listener) { FLaunchOnEnd = listener; }
    float GetAdvancePerTurn() const { return FAdvancePerTurn; }
    void OnKill() override;

    // Nominal turn length in seconds and smoothed ratio of the last turn (50 ms and 1 without a
    // task controller).
    static double NominalTurnSeconds();
    static float TurnRatio();

private:
    TMobileSonAnimLod3D* FModel = nullptr;  // the order lives under the model's brain
    float FAdvancePerTurn = 0;
    bool FStopAtEnd = false;
    IILaunchOnEnd* FLaunchOnEnd = nullptr;
};

// Swaps the mesh of the model it runs on and sets its phase.
class TModel3DModificator : public TEffetDescriptorTerminal {
    XAL_CLASS(TModel3DModificator, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    // A Clef outside [0, 1) is reported and becomes 0.
    bool Check() override;
    void XalLoaded() override;
    void EnumerateRessources(TNewList* list) override;
    void ReleaseResources() override;
    // The container of ModelASE (at level 0 with ForceLod0, else the current level), resolved
    // once; nil when it cannot be read.
    TNewXalXFile_LodContainer* ResolveContainer();
    // Sets the resolved container (tests and tools that build the mesh themselves).
    void SetContainer(TNewXalXFile_LodContainer* container);

    std::string ModelASE;
    bool ForceLod0 = false;
    float Clef = 0;

private:
    TNewXalXFile_LodContainer* FContainer = nullptr;  // counted
    bool FResolved = false;
};

class TOrder_NewEffet_ChangeAnimLod3D : public TContainerOrder {
    XAL_CLASS(TOrder_NewEffet_ChangeAnimLod3D, TContainerOrder)
public:
    // The support's model gets the container and the phase; a support without a model, or a
    // modificator without a mesh, changes nothing.
    void Start() override;
    void Resume() override { Start(); }
    TModel3DModificator* Modificator = nullptr;  // the database's
};
