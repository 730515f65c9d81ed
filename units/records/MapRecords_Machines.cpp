// What a unit's animation state machine stands in, beyond its context: the state it plays and
// where its animation's timed orders stand. A state's animation is what asks the machine for
// another state at its steps (a rest's breath, a walk's pace), so a load that started it over
// would let the unit shoot or move on other turns than the saved match did.

#include <string>

#include "render/world/graphics/GraphicCaracModel3D.h"
#include "units/anim/AnimStateMachine.h"
#include "units/records/MapRecords.h"
#include "units/records/MapRecords_Combat.h"
#include "world/orders/ContainerOrder.h"

namespace {
TAnimStateMachine* MachinesMachineOf(TunitBalise* unit) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    return w ? dynamic_cast<TAnimStateMachine*>(w->GetAnimStateMachine()) : nullptr;
}

std::string MachinesStateName(const TAnimState* state) {
    if (!state) return std::string();
    const std::string name = state->ClassName();
    return !name.empty() && name[0] == 'T' ? name.substr(1) : name;
}

// The order tree the machine's states play their animations under; nil without a model.
TContainerOrder* MachinesAnimBrainOf(TAnimStateMachine* machine) {
    TMobileSonAnimLod3DWithStateMachine* model = machine ? machine->GetModel() : nullptr;
    TContainerOrder* brain = model ? model->PeekAnimOrderCerveau() : nullptr;
    return brain && !brain->IsXalDead() && !brain->IsDying() ? brain : nullptr;
}
}  // namespace

void BindMachineProperties(TPropertyBinder<TNWSaveKardunUnitBalise>& b) {
    b.prop("AnimState", &TNWSaveKardunUnitBalise::AnimState);
    b.prop("AnimTimers", &TNWSaveKardunUnitBalise::AnimTimers);
}

void StoreMachineTimers(TNWSaveKardunUnitBalise* record, TunitBalise* unit) {
    record->AnimState.clear();
    record->AnimTimers.clear();
    TAnimStateMachine* machine = unit && !unit->GetIsReseau() ? MachinesMachineOf(unit) : nullptr;
    // A stopped machine (a unit inside a carrier) plays nothing: its start after the load plays
    // its state from the start, as the saved one's would.
    if (!machine || !machine->IsRunning()) return;
    TAnimState* state = machine->GetCurrentState();
    TContainerOrder* brain = MachinesAnimBrainOf(machine);
    if (!state || !state->IsStarted() || !brain) return;
    record->AnimState = MachinesStateName(state);
    record->AnimTimers = TimedOrdersText(brain);
}

void RestoreMachineTimers(TNWSaveKardunUnitBalise* record, TunitBalise* unit) {
    if (record->AnimState.empty() || !unit || unit->GetIsReseau()) return;
    TAnimStateMachine* machine = MachinesMachineOf(unit);
    if (!machine || !machine->IsRunning()) return;
    // Another state than the saved one (a context that brought it elsewhere) plays its own
    // animation from its start.
    if (MachinesStateName(machine->GetCurrentState()) != record->AnimState) return;
    if (TContainerOrder* brain = MachinesAnimBrainOf(machine)) ApplyTimedOrdersText(brain, record->AnimTimers);
}
