/*
 * Changes which units are selected or highlighted, comparing the wanted list with the current one
 * so that units already in place are not treated as new. Replacing a selection first sends away
 * the units no longer wanted, then joins the others; newcomers are gathered in a temporary list,
 * from which one unit plays a selection effect. SetSelectionState takes true to leave and false to
 * join or be touched again. The highlight handler makes the same comparison on its own list and is
 * reached through one pointer in the UI context.
 */
#include "ui/selection/SelectionForUnitHandlerKardun.h"

#include <unordered_set>

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "effects/types/TypeWarrior.h"
#include "ui/UiContext.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/WorldContext.h"
#include "world/mobiles/MobilePosition.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/Camp.h"

XAL_IMPLEMENT_CLASS(TSelectionForUnitHandlerKardun)
XAL_IMPLEMENT_CLASS(THighLightForUnitHandler)
XAL_MARK_INTERNAL(THighLightForUnitHandler)

namespace {
// Keeps the order of the list and drops units of other kinds. The result is a separate vector, so
// a caller may change lists while walking it.
std::vector<TUnitBaliseWarrior*> SelectedWarriors(const TFormationList* selected) {
    std::vector<TUnitBaliseWarrior*> out;
    for (TunitBalise* u : FormationUnits(selected))
        if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(u)) out.push_back(w);
    return out;
}
}  // namespace

void TSelectionForUnitHandlerKardun::PlaySelectionEffect(TFormationList* list) {
    TunitBalise* best = nullptr;
    TEffetDescriptor* effet = nullptr;
    float bestPriority = 0;
    TCamp* local = WorldContext().LocalCamp;
    for (TunitBalise* u : FormationUnits(list)) {
        auto* type = dynamic_cast<TTypeWarrior*>(u->GetUnitType());
        TMortDescriptorComponent* mort = type ? type->MortDescriptorComponent : nullptr;
        if (!mort || !mort->EffetOnSelect || u->GetCamp() != local) continue;
        // The comparison is strict, so the earlier unit wins a tie: priorities 1, 3, 3 choose the
        // second unit. Testing best lets the first candidate in even when its priority is zero or
        // negative.
        if (!best || mort->PrioriteEffetOnOrder > bestPriority) {
            best = u;
            effet = mort->EffetOnSelect;
            bestPriority = mort->PrioriteEffetOnOrder;
        }
    }
    // The launcher is only asked for once a unit has been chosen; an empty list ends here.
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = best ? GetLauncherToutEnUn() : nullptr;
    if (!launcher) return;
    TD3DVector point, heading;
    best->GetPosition(point);
    best->GetOrientation(heading);
    // A unit without a mobile position still gets its launch, with a null floor.
    TPlancher* floor = best->GetMobilePosition() ? best->GetMobilePosition()->GetPlancher() : nullptr;
    launcher->LaunchAtPosition(effet, point, heading, best->GetCamp(), floor, nullptr, best->GetIsReseau());
}

void TSelectionForUnitHandlerKardun::StoreSelection() {
    FStoredSelection->Clear();
    for (TUnitBaliseWarrior* w : SelectedWarriors(FSelectedUnits)) FStoredSelection->AddLast(w);
}

void TSelectionForUnitHandlerKardun::CopySelectionTo(TFormationList* list) {
    if (!list) return;
    for (TUnitBaliseWarrior* w : SelectedWarriors(FSelectedUnits)) list->AddLast(w);
}

void TSelectionForUnitHandlerKardun::AddToSelection(TFormationList* list) {
    auto* fresh = XalNew<TFormationList>();
    for (TunitBalise* u : FormationUnits(list)) {
        auto* w = dynamic_cast<TUnitBaliseWarrior*>(u);
        if (!w) continue;
        // IsSelected has to be read before the next line changes the state, or no unit would count
        // as new.
        if (!w->IsSelected()) fresh->AddLast(w);
        w->SetSelectionState(false);
    }
    PlaySelectionEffect(fresh);
    XalFree(fresh);
}

// With A and B selected and B and C wanted, A leaves, B is only touched and C alone goes to the
// effect. An empty list deselects everything.
void TSelectionForUnitHandlerKardun::SetSelection(TFormationList* list, bool playEffect) {
    const std::vector<TunitBalise*> wanted = FormationUnits(list);
    const std::unordered_set<TunitBalise*> keep(wanted.begin(), wanted.end());
    for (TunitBalise* u : FormationUnits(FSelectedUnits))
        if (!keep.count(u)) u->SetSelectionState(true);
    auto* fresh = XalNew<TFormationList>();
    for (TunitBalise* u : wanted) {
        auto* sim = dynamic_cast<TUnitBaliseSIM*>(u);
        if (!sim) continue;
        if (!sim->IsSelected()) fresh->AddLast(sim);
        sim->SetSelectionState(false);
    }
    if (playEffect) PlaySelectionEffect(fresh);
    XalFree(fresh);
}

TSelectionForUnitHandler* TSelectionForUnitHandlerKardun::Reset() {
    // The selected nodes belong to their units: they leave before this handler goes.
    DeselectAll();
    // The class is read while this object still exists, since no member may be used after the
    // free. Callers must go on with the returned handler, as their old pointer is dead.
    TXalClassRef cls = GetClassType();
    XalFree(this);
    auto* fresh = static_cast<TSelectionForUnitHandler*>(cls->Create());
    fresh->Install();
    return fresh;
}

void TSelectionForUnitHandlerKardun::ResetSelectionOrderParams() {
    for (TUnitBaliseWarrior* w : SelectedWarriors(FSelectedUnits)) {
        // Dead warriors, and those without order parameters or a floor under them, are passed
        // over.
        if (!w->IsAlive() || !w->GetOrderInterfaceParam()) continue;
        if (!w->GetMobilePosition() || !w->GetMobilePosition()->GetPlancher()) continue;
        w->ResetOrderInterfaceParam();
    }
}

// ---- highlight ----

THighLightForUnitHandler* THighLightForUnitHandler::Create() {
    auto* h = XalNew<THighLightForUnitHandler>();
    TUiContext& ui = UiContext();
    if (ui.HighLightHandler && ui.HighLightHandler != h) XalFree(ui.HighLightHandler);
    ui.HighLightHandler = h;
    return h;
}

THighLightForUnitHandler* THighLightForUnitHandler::Global() { return UiContext().HighLightHandler; }

void THighLightForUnitHandler::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    FHighlighted = XalNew<TFormationList>();
}

void THighLightForUnitHandler::ReleaseResources() {
    // The marks go while the list still exists, because it is the only record of who carries one.
    for (TunitBalise* u : FormationUnits(FHighlighted)) u->SetHighlighted(false);
    XalFreeAndNil(FHighlighted);
    // The pointer is cleared only if it still names this handler, so releasing an old one cannot
    // unregister its successor.
    if (UiContext().HighLightHandler == this) UiContext().HighLightHandler = nullptr;
    TSuperXalObject::ReleaseResources();
}

// FHighlighted holds the units this handler has marked, so list and mark change together. Going
// from A, B to B, C unmarks A, marks C and makes no call on B. A duplicate in the list is caught
// by the Contains test.
void THighLightForUnitHandler::Highlight(TFormationList* list) {
    const std::vector<TunitBalise*> wanted = FormationUnits(list);
    const std::unordered_set<TunitBalise*> keep(wanted.begin(), wanted.end());
    for (TunitBalise* u : FormationUnits(FHighlighted)) {
        if (keep.count(u)) continue;
        u->SetHighlighted(false);
        FHighlighted->Remove(u);
    }
    for (TunitBalise* u : wanted) {
        if (FHighlighted->Contains(u)) continue;
        FHighlighted->AddLast(u);
        u->SetHighlighted(true);
    }
}
