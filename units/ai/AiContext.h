#pragma once
// What the AI library keeps for the program's run: the layer its deciders run on when no task
// controller gives "ZODOZ IA Micro Decideur". The maker of the deciders' outputs is a slot of
// the units' import table (MakeOutput).

#include <vector>

class IIDecisionOutput;
class IITaskLayer;
class TSuperXalObject;
class TunitBalise;

struct TAiContext {
    // Not owned; nil: the task controller's decider layer.
    IITaskLayer* Layer = nullptr;
    // Deciders built (for the bench and the debug display).
    int DecidersBuilt = 0;
};

TAiContext& AiContext();
// The layer deciders use now (nil when there is none).
IITaskLayer* DeciderLayer();
