/*
 * Turns a state change on a unit's node into membership of the handler's selected lists, and works
 * the numbered groups beside them. SetState is the way in: it stores the state, has the global
 * handler move the node and its unit, refreshes the mark and advances the version. Without an
 * installed handler the state still changes but no list follows. Touch stamps tell which units
 * were named in the current pass, so that DeselectUntouched can drop the rest.
 */
#include "world/units/SelectionForUnit.h"

#include <string>

#include "app/tasks/TaskControler.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "foundation/services/XalLogger.h"
#include "world/WorldContext.h"
#include "world/units/Camp.h"
#include "world/units/UnitBaliseMinimal.h"

XAL_IMPLEMENT_CLASS(TSelectionForUnit)
XAL_IMPLEMENT_CLASS(TSelectionForUnitHandler)
// Made by the program only.
XAL_MARK_INTERNAL(TSelectionForUnit)
XAL_MARK_INTERNAL(TSelectionForUnitHandler)

std::vector<TunitBalise*> FormationUnits(const TFormationList* list) {
    // A copy, so callers may change the formation while they walk the result. A null list, or one
    // without nodes, gives an empty vector.
    std::vector<TunitBalise*> out;
    if (!list || !list->Nodes()) return out;
    for (TXalListNode* n = list->Nodes()->Head(); n; n = n->GetNext()) {
        auto* u = static_cast<TunitBalise*>(static_cast<TXalObjectItem*>(n)->GetMember());
        if (u && !u->IsDying() && !u->IsXalDead()) out.push_back(u);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// TSelectionForUnit

TSelectionForUnit* TSelectionForUnit::CreateFor(TUnitBaliseSIM* unit) {
    auto* node = XalNew<TSelectionForUnit>();
    node->SetData(unit);
    return node;
}

TUnitBaliseSIM* TSelectionForUnit::GetUnit() const { return static_cast<TUnitBaliseSIM*>(GetData()); }

void TSelectionForUnit::SetState(uint8_t s) {
    TUnitBaliseSIM* unit = GetUnit();
    TSelectionForUnitHandler* handler = TSelectionForUnitHandler::Global();
    if (s != FState) {
        FState = s;
        if (handler) {
            if (s == kSelected) handler->NodeSelected(this);
            else handler->NodeDeselected(this);
        }
        if (unit) unit->UpdateSelectionMark();
        if (handler) handler->AdvanceVersion();
    }
    // Stamped even when the state did not change: selecting an already selected unit again is what
    // keeps it through DeselectUntouched.
    if (unit) unit->SetSelectionTouch(TSelectionForUnitHandler::CurrentTouchStamp());
}

void TSelectionForUnit::ReleaseResources() {
    // Runs before the base release, while the node still knows its unit and its list. Unlike
    // SetState it leaves the unit's mark and touch stamp alone, since the node may be going
    // because its unit is being killed.
    if (FState == kSelected) {
        FState = kNotSelected;
        if (TSelectionForUnitHandler* handler = TSelectionForUnitHandler::Global()) {
            handler->NodeDeselected(this);
            handler->AdvanceVersion();
        }
    }
    TXalListNode_AllocNormal::ReleaseResources();
}

// ---------------------------------------------------------------------------------------------
// TSelectionForUnitHandler

TSelectionForUnitHandler* TSelectionForUnitHandler::Global() { return WorldContext().SelectionHandler; }

void TSelectionForUnitHandler::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    FSelectedNodes = XalNew<TXalListWithAdd>();
    FSelectedUnits = XalNew<TFormationList>();
    FStoredSelection = XalNew<TFormationList>();
    for (TFormationList*& g : FGroups) g = XalNew<TFormationList>();
}

void TSelectionForUnitHandler::Install() {
    TWorldContext& w = WorldContext();
    // The old handler is freed while it is still the global one, so the deselection in its release
    // reaches its own lists. That release also clears the global slot, which is why this handler
    // is stored only afterwards.
    if (w.SelectionHandler && w.SelectionHandler != this) XalFree(w.SelectionHandler);
    w.SelectionHandler = this;
    XalRegisterInQDLDatabase(this, "System/SelectionForUnitHandler");
}

void TSelectionForUnitHandler::ReleaseResources() {
    // The nodes belong to their units: they leave the list before it goes, or the list would
    // free them under their units.
    DeselectAll();
    XalFreeAndNil(FSelectedNodes);
    XalFreeAndNil(FSelectedUnits);
    XalFreeAndNil(FStoredSelection);
    for (TFormationList*& g : FGroups) XalFreeAndNil(g);
    if (WorldContext().SelectionHandler == this) WorldContext().SelectionHandler = nullptr;
    TSuperXalObject::ReleaseResources();
}

int32_t TSelectionForUnitHandler::Count() const { return FSelectedUnits ? FSelectedUnits->Count() : 0; }

// Runs from 0 to 2,000,000 inclusive, then restarts at 0, so compare two versions for equality and
// not for order.
void TSelectionForUnitHandler::AdvanceVersion() { FVersion = FVersion >= kVersionWrap ? 0 : FVersion + 1; }

int64_t TSelectionForUnitHandler::CurrentTouchStamp() {
    TTaskControler* tasks = TTaskControler::Global();
    // With 120 tasks run and an offset of 3 the stamp is 123; without a task controller the offset
    // alone counts.
    return (tasks ? tasks->GetExecutedTaskCount() : 0) + WorldContext().SelectionTouchOffset;
}

void TSelectionForUnitHandler::AdvanceTouchStamp() { ++WorldContext().SelectionTouchOffset; }

void TSelectionForUnitHandler::NodeSelected(TSelectionForUnit* node) {
    if (!FSelectedNodes || !node) return;
    // A node sits in one list at a time, so it leaves its present one first. Adding at the end
    // keeps the selection order.
    node->Unlink();
    FSelectedNodes->AddLast(node);
    if (TUnitBaliseSIM* unit = node->GetUnit()) FSelectedUnits->AddLast(unit);
}

void TSelectionForUnitHandler::NodeDeselected(TSelectionForUnit* node) {
    if (!node) return;
    TUnitBaliseSIM* unit = node->GetUnit();
    if (unit && FSelectedUnits) FSelectedUnits->Remove(unit);
    // A node held by another handler's list stays there; only this handler's own list gives it up.
    if (node->GetOwner() == FSelectedNodes) node->Unlink();
}

void TSelectionForUnitHandler::DeselectAll() {
    if (!FSelectedNodes) return;
    while (auto* node = static_cast<TSelectionForUnit*>(FSelectedNodes->Head())) {
        node->SetState(TSelectionForUnit::kNotSelected);
        // The node may belong to this handler while another one is the global.
        if (FSelectedNodes->Head() == node) NodeDeselected(node);
    }
}

void TSelectionForUnitHandler::DeselectUntouched() {
    if (!FSelectedNodes) return;
    // With a stamp of 50, a unit last touched at 50 stays and one touched at 47 is deselected. The
    // next node is read before the call because deselecting can unlink the current one. The true
    // passed to the unit means not selected, like node state 1.
    const int64_t now = CurrentTouchStamp();
    TXalListNode* n = FSelectedNodes->Head();
    while (n) {
        TXalListNode* next = n->GetNext();
        TUnitBaliseSIM* unit = static_cast<TSelectionForUnit*>(n)->GetUnit();
        if (unit && unit->GetSelectionTouch() != now) unit->SetSelectionState(true);
        n = next;
    }
}

bool TSelectionForUnitHandler::CheckGroup(int32_t n, const char* what) const {
    // FGroupCount is a field, but the array has kGroupCount places: a subclass that changes the
    // count must not go above 10.
    if (n >= 0 && n < FGroupCount) return true;
    SendDebugMessage(std::string(what) + " : no group " + std::to_string(n) + " (0 to 9)");
    return false;
}

TFormationList* TSelectionForUnitHandler::GetGroup(int32_t n) const {
    return (n >= 0 && n < FGroupCount) ? FGroups[n] : nullptr;
}

void TSelectionForUnitHandler::AssignSelectionToGroup(int32_t n) {
    if (!CheckGroup(n, "AssignSelectionToGroup")) return;
    // The old members go first. With the base CopySelectionTo, which does nothing, the group
    // simply ends up empty.
    FGroups[n]->Clear();
    CopySelectionTo(FGroups[n]);
}

void TSelectionForUnitHandler::SelectGroup(int32_t n) {
    if (!CheckGroup(n, "SelectGroup")) return;
    AddToSelection(FGroups[n]);
}

void TSelectionForUnitHandler::SetGroup(int32_t n, TFormationList* list) {
    if (!CheckGroup(n, "SetGroup")) return;
    FGroups[n]->Clear();
    if (!list) return;
    for (TunitBalise* u : FormationUnits(list)) FGroups[n]->AddLast(u);
}

void TSelectionForUnitHandler::CopyGroupTo(TFormationList* list, int32_t n) {
    // A null list returns before the number is checked, so it gives no debug message. The target
    // is not cleared: the group's living units are added after what it holds.
    if (!list || !CheckGroup(n, "CopyGroupTo")) return;
    for (TunitBalise* u : FormationUnits(FGroups[n])) list->AddLast(u);
}
