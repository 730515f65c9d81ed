/*
 * Connects the key commands to the unit selection by filling a shared table of hooks, and empties
 * that table again on request. The hooks keep no handler of their own: each looks up the global
 * one when it runs, so a replaced handler is picked up at the next key. Without a handler, queries
 * answer false or zero and commands do nothing. Ordering actions and killing a unit also check
 * camps, which developer flags can relax.
 */
#include "ui/selection/SelectionKeyCommands.h"

#include <unordered_set>
#include <vector>

#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "ui/keys/KeyCommandHooks.h"
#include "units/anim/AnimStateMachine.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/orders/HelperTaskFacetGiveOrder.h"
#include "world/WorldContext.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/Camp.h"
#include "world/units/SelectionForUnit.h"
#include "world/units/UnitBalise.h"

namespace {
TSelectionForUnitHandler* KeySelectionHandler() { return TSelectionForUnitHandler::Global(); }

// Gives an empty vector when there is no handler, so callers need only deal with an empty
// selection.
std::vector<TunitBalise*> SelectedForKeys() {
    TSelectionForUnitHandler* h = KeySelectionHandler();
    return h ? FormationUnits(h->GetSelectedUnits()) : std::vector<TunitBalise*>{};
}

// The player commands his camp's allies; "-UltraControl" commands every camp.
bool PlayerMayCommand(TunitBalise* unit) {
    const TCFFlags* flags = CFFlags();
    // With this flag the answer is true before the unit is even looked at, so a null unit passes
    // too.
    if (flags && flags->FUltraControl) return true;
    return unit && TCamp::AreAllied(unit->GetCamp(), WorldContext().LocalCamp);
}

// Each warrior may have a different action proposed by its own animation state machine, so every
// unit gets a separate order instead of one for the whole selection. Units that have no proposed
// action, or that the player may not command, are skipped and the rest still receive theirs.
void GiveProposedActions() {
    auto* helper = dynamic_cast<THelperTaskFacetGiveOrderKardun*>(THelperTaskFacetGiveOrder::Global());
    if (!helper) return;
    for (TunitBalise* unit : SelectedForKeys()) {
        auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(unit);
        auto* machine = warrior ? dynamic_cast<TAnimStateMachine*>(warrior->GetAnimStateMachine()) : nullptr;
        TSuperXalObject* action = machine ? machine->GetProposedAction() : nullptr;
        if (!action || !PlayerMayCommand(unit)) continue;
        auto* one = XalNew<TFormationList>();
        one->AddLast(unit);
        // The block copies its carriers: the one-unit list stays ours.
        helper->Dispatch({unit}, TOrderInterfaceParam::CreateAction(one, false, action), false);
        XalFree(one);
    }
}

void KillFirstSelectedUnit() {
    const std::vector<TunitBalise*> selected = SelectedForKeys();
    if (selected.empty()) return;
    TunitBalise* first = selected.front();
    const TCFFlags* flags = CFFlags();
    const bool anyCamp = flags && (flags->FUltraControl || flags->FDevMode);
    // Stricter than PlayerMayCommand: the unit must belong to the local camp itself, an ally is
    // not enough. The null test keeps a unit without a camp from matching when there is no local
    // camp either.
    if (anyCamp || (first->GetCamp() && first->GetCamp() == WorldContext().LocalCamp)) first->Kill();
}
}  // namespace

void FillSelectionKeyCommandHooks() {
    TKeyCommandHooks& h = KeyCommandHooks();
    h.HasSelectionHandler = [] { return KeySelectionHandler() != nullptr; };
    h.SelectionVersion = [] {
        TSelectionForUnitHandler* s = KeySelectionHandler();
        // Zero stands for the version while no handler exists.
        return s ? int64_t(s->GetVersion()) : int64_t(0);
    };
    h.SelectedCount = [] {
        TSelectionForUnitHandler* s = KeySelectionHandler();
        return s ? s->Count() : 0;
    };
    h.DeselectAll = [] {
        if (TSelectionForUnitHandler* s = KeySelectionHandler()) s->DeselectAll();
    };
    // A group replaces the selection: its units are touched now, the others leave.
    h.SelectGroup = [](int32_t group) {
        TSelectionForUnitHandler* s = KeySelectionHandler();
        if (!s) return;
        // A group that does not exist leaves the selection as it is (the handler says why).
        const bool exists = s->GetGroup(group) != nullptr;
        // The stamp must advance before the group is selected, or units touched earlier would
        // still pass for touched and stay. With A and B selected and a group of B and C, the group
        // touches B and C, and DeselectUntouched then removes A.
        if (exists) TSelectionForUnitHandler::AdvanceTouchStamp();
        s->SelectGroup(group);
        if (exists) s->DeselectUntouched();
        if (exists) SendDebugMessage("Selection : group " + std::to_string(group) + " selected, " +
                                     std::to_string(s->Count()) + " unit(s)");
    };
    h.AssignSelectionToGroup = [](int32_t group) {
        TSelectionForUnitHandler* s = KeySelectionHandler();
        if (!s) return;
        // The group is fetched again after this call, so the logged number is that of the units
        // really stored, which may differ from the selection's count.
        s->AssignSelectionToGroup(group);
        // The developer log tells what the key stored.
        if (TFormationList* stored = s->GetGroup(group))
            SendDebugMessage("Selection : group " + std::to_string(group) + " holds " +
                             std::to_string(FormationUnits(stored).size()) + " unit(s)");
    };
    h.SelectionWithinGroup = [](int32_t group) {
        TSelectionForUnitHandler* s = KeySelectionHandler();
        TFormationList* members = s ? s->GetGroup(group) : nullptr;
        const std::vector<TunitBalise*> selected = SelectedForKeys();
        // An empty selection answers false; without this test the loop below would find no
        // outsider and return true.
        if (!members || selected.empty()) return false;
        const std::vector<TunitBalise*> all = FormationUnits(members);
        const std::unordered_set<TunitBalise*> in(all.begin(), all.end());
        // This tests for a subset, not for equality: A and B within a group of A, B and C give
        // true, while A and D give false.
        for (TunitBalise* u : selected)
            if (!in.count(u)) return false;
        return true;
    };
    h.ActionOnSelection = &GiveProposedActions;
    h.KillFirstSelected = &KillFirstSelectedUnit;
}

// Resets every hook that FillSelectionKeyCommandHooks sets, so a hook added there needs its line
// here as well. Afterwards the entries are null, and whoever calls them has to test for that
// first.
void ClearSelectionKeyCommandHooks() {
    TKeyCommandHooks& h = KeyCommandHooks();
    h.HasSelectionHandler = nullptr;
    h.SelectionVersion = nullptr;
    h.SelectedCount = nullptr;
    h.DeselectAll = nullptr;
    h.SelectGroup = nullptr;
    h.AssignSelectionToGroup = nullptr;
    h.SelectionWithinGroup = nullptr;
    h.ActionOnSelection = nullptr;
    h.KillFirstSelected = nullptr;
}
