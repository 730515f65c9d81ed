#pragma once
// What a warrior's record keeps of the state its animation machine is in and of how far that
// state's effect has run: a loaded unit goes on with the animation, the waits and the emissions
// the saved one had under way, instead of starting its state again (a tower would wait for its
// recruit anew, its smoke would draw its particles on other turns).

#include <string>

#include "units/records/MapRecords.h"

class TAnimStateMachine;
class TContainerOrder;

// The keys of the machine's state and its effect's progress.
void BindOrderProperties(TPropertyBinder<TNWSaveKardunUnitBalise>& b);

// The running machine's state and its model's effect orders, into the record.
void StoreAnimStateProgress(TNWSaveKardunUnitBalise* record, TAnimStateMachine* machine);
// Once the machine has its context back: the saved state again, and its effect's orders as far
// as the saved ones had run. A record without them (an older save) leaves the machine as it is.
void RestoreAnimStateProgress(TNWSaveKardunUnitBalise* record, TAnimStateMachine* machine);

// The progress of the orders under `root` as text: each order of a walk of the tree, with its
// number of children and, for the timed ones, their times (tested alone).
std::string OrderProgressText(TContainerOrder* root);
// The text's times onto the orders under `root` of the same shape; a sequence that has more
// children than the saved one lets the first go (the saved one had run them). False, with
// nothing more changed, where the tree parts from the text.
bool ApplyOrderProgress(TContainerOrder* root, const std::string& text);

// The loads of the turn slots of the layers that spread their tasks (a saved game's only), and
// the due times of the interface's timed orders on the layers it shares with the match: a task
// spread after the load picks, among the slots ahead, the one the saved match's would have, the
// counts of tasks spread there since the slot last ran included (a killed or moved task still
// counts until then).
class TNWSaveKardunTaskLayers : public TNWSaveKardunObject {
    XAL_CLASS(TNWSaveKardunTaskLayers, TNWSaveKardunObject)
public:
    // The record of the live layers' loads, filed in the namespace.
    static TNWSaveKardunTaskLayers* MakeForLiveLayers();
    // The loads back onto the layers of those names, once the load has put its tasks back, and
    // the interface's timers due again when the saved ones were.
    void PutLoadsBack();

    // "name|turns:load turns:load ...;" a layer, the slots with a load only.
    std::string Loads;
    // The due times of the interface's own timed orders ("layer|class|due;" each): the load
    // makes them anew, and one due a hair before or after the saved one would hold back, or let
    // through, the match's tasks of the same time on the layer they share.
    std::string InterfaceTimers;
};
