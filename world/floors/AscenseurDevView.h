#pragma once
// The developer's view of a lift: while shown, once a second of game time a marker comes up at
// one end of each connector, the bottom end and the top end in turn.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"
#include "foundation/services/MicroTimer.h"

class IITaskLayer;
class TAscenseur;
class TMicroTimer_IIOnTimer;

class TAscenseur_GraphicAspect : public TSuperXalObject, public virtual IIOnTimer {
    XAL_CLASS(TAscenseur_GraphicAspect, TSuperXalObject)
public:
    TAscenseur_GraphicAspect() = default;
    explicit TAscenseur_GraphicAspect(TAscenseur* lift) : FAscenseur(lift) {}
    void ReleaseResources() override;

    // Shown: a timer each turn of `layer` ("ZODOZ Divers" when nil); hidden: the timer goes.
    void SetShown(bool shown, IITaskLayer* layer = nullptr);
    bool IsShown() const { return FShown; }
    // A bottom marker on the bottom floor in one phase, a forced one on the top floor in the
    // other; the phase flips once a second.
    void OnTimer() override;
    bool GetPhase() const { return FPhase; }
    int32_t GetMarkerCount() const { return FMarkers; }

private:
    void StopTimer();

    bool FShown = false;
    TAscenseur* FAscenseur = nullptr;  // the owner
    TMicroTimer_IIOnTimer* FTimer = nullptr;
    double FLastDisplay = -1000;
    bool FPhase = false;
    int32_t FMarkers = 0;
};
