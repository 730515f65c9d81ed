#pragma once
// What the AI library keeps for the program's run: the layer its deciders run on when no task
// controller gives "ZODOZ IA Micro Decideur", and the maker of the deciders' request outputs.

#include <functional>

class IIDecisionOutput;
class IITaskLayer;
class TSuperXalObject;
class TunitBalise;

struct TAiContext {
    // Not owned; nil: the task controller's decider layer.
    IITaskLayer* Layer = nullptr;
    // Makes a unit's output (a TSuperXalObject answering IIDecisionOutput, owned by the decider);
    // empty: TDecisionOutputUnit.
    std::function<TSuperXalObject*(TunitBalise*)> MakeOutput;
    // Deciders built (for the bench and the debug display).
    int DecidersBuilt = 0;
};

TAiContext& AiContext();
// The layer deciders use now (nil when there is none).
IITaskLayer* DeciderLayer();
