#pragma once
// The cohort layer's shared state: the cohort helper, the formation controller, the AI debug
// mode, and the hooks by which the effects library launches the markers' feedback and the
// order effect (the world does not hold the launchers).
#include <cstdint>

class THelperCohorte;
class TFormationControler;
class TSuperXalObject;
class TunitBalise;
class TUnitBaliseClick;

struct TCohortContext {
    // Set by their constructors, cleared by their release.
    THelperCohorte* Helper = nullptr;
    TFormationControler* Formations = nullptr;
    // "-ModeDebugForIA": the AI's orders mark their points.
    bool ModeDebugForIA = false;
    // Launches a marker's feedback effect: on `on`'s mobile when given, else on the marker's own
    // position (nil: nothing is launched).
    void (*LaunchMarkerEffect)(TUnitBaliseClick* marker, TunitBalise* on) = nullptr;
    // Launches the type's order effect of `unit` at its place (nil: nothing is launched).
    void (*LaunchOrderEffect)(TunitBalise* unit, TSuperXalObject* effect) = nullptr;
    // What the hooks' installer keeps for itself (not owned).
    void* HookData = nullptr;
};
