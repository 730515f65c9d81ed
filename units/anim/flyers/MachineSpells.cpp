/*
 * Keeps a machine's spell in a weak slot that reads as empty once the spell is dying, starts
 * states that end with their effect, and finds animation actions by name.
 */
#include "units/anim/flyers/MachineSpells.h"

#include "foundation/containers/FormationListBase.h"
#include "units/UnitsContext.h"
#include "units/anim/AnimStateMachine.h"
#include "units/anim/requests/AnimStateRequest.h"

TMachineSpellSlot::~TMachineSpellSlot() {
    Kill();
    XalFreeAndNil(FHolder);
}

TKillableXalObject* TMachineSpellSlot::Get() const {
    TKillableXalObject* spell = FHolder ? FHolder->GetObject() : nullptr;
    return spell && !spell->IsDying() ? spell : nullptr;
}

void TMachineSpellSlot::Put(TKillableXalObject* spell) {
    Kill();
    if (!spell) return;
    if (!FHolder) FHolder = XalNew<TKillableList_OneKillableXalObject>();
    FHolder->SetObject(spell);
}

// The holder is emptied before the spell is killed, so code run by the kill finds the slot empty.
void TMachineSpellSlot::Kill() {
    TKillableXalObject* spell = FHolder ? FHolder->GetObject() : nullptr;
    if (!spell) return;
    FHolder->SetObject(nullptr);
    if (!spell->IsDying()) spell->Kill();
}

void LaunchSelfEndingState(TAnimStateLanceEffet* state, bool& launching) {
    TAnimStateMachine* machine = state ? state->GetMachine() : nullptr;
    TMobileSonAnimLod3DWithStateMachine* model = machine ? machine->GetModel() : nullptr;
    if (!state || state->GetEffet() || !model || model->IsDying()) {
        if (state) state->LaunchEffet();
        return;
    }
    // With no effect to wait for, an on-end order alone in the model's brain ends the state.
    TOrderCerveau* brain = model->GetAnimOrderCerveau();
    // Only the outermost call clears the flag; a nested one leaves it set.
    const bool outer = !launching;
    launching = true;
    brain->Stop();
    TOrder_DoILaunchOnEnd::Create(brain, state);
    // Skipped when the brain has been replaced or is dying by now.
    if (model->PeekAnimOrderCerveau() == brain && !brain->IsDying()) brain->Launch();
    if (outer) launching = false;
}

bool IsAnimActionNamed(TSuperXalObject* action, const char* nom) {
    auto* a = dynamic_cast<TAnimAction*>(action);
    return a && a->Nom == nom;
}

TSuperXalObject* FindAnimAction(const char* nom) {
    for (TSuperXalObject* o : UnitsContext().AnimActions)
        if (IsAnimActionNamed(o, nom)) return o;
    return nullptr;
}
