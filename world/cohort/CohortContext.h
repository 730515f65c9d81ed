#pragma once
// The cohort layer's shared state: the cohort helper, the formation controller, the AI debug
// mode. The markers' feedback and the order effect are launched through the world's imports
// (the world does not hold the launchers).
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
};
