#pragma once
// The effect brain of an effect carrier: it kills its unit once its last child order has
// finished, or at once when launched without one.

#include "world/orders/ContainerOrder.h"

class TOrderCerveauSimultane_AutoKillUnitBalise : public TOrderCerveauSimultane {
    XAL_CLASS(TOrderCerveauSimultane_AutoKillUnitBalise, TOrderCerveauSimultane)
public:
    void OnFilsFinished(TContainerOrder* fils) override;
    void DoLaunch() override;
    // The inherited loading, then AttachToEffetUnit.
    void XalLoaded() override;
    // When the unit is an effect carrier, this brain becomes its effect son's brain.
    void AttachToEffetUnit();

private:
    void KillUnit();
};
