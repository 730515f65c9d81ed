/*
 * Keeps a group of unit icons in step with a list of units. On Update a control compares the
 * source list its class supplies with a private mirror list, whose add and remove hooks create and
 * kill the icons; an icon finds its unit through a one-unit list kept by the control. Carrier
 * lists show what a warp contains, the selection list what is selected, and check automata turn
 * checked icons into use orders or a narrower selection. The mirror must exist before the
 * inherited construction and be unhooked before the icons are killed.
 */
#include "ui/unitlists/UnitListControls.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "effects/types/TypeWarrior.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalClass.h"
#include "foundation/services/XalLogger.h"
#include "ui/controls/AptitudeBar.h"
#include "ui/frames/IFControl.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "units/anim/AnimStateMachine.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "units/aptitudes/RallyPoint.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/types/InterfaceDescriptor.h"
#include "units/warps/Warp.h"
#include "world/cohort/Cohort.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/SelectionForUnit.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TFormationListForSynchroWithFL)
XAL_IMPLEMENT_CLASS(TXalWinControlSynchroWithFL)
XAL_IMPLEMENT_CLASS(TXalWinControlForWarp)
XAL_IMPLEMENT_CLASS(TAutomateInfoForCheckBoxForTransport)
XAL_IMPLEMENT_CLASS(TXalWinControlForTransport)
XAL_IMPLEMENT_CLASS(TXalWinControlForDropZone)
XAL_IMPLEMENT_CLASS(TAutomateInfoForCheckBoxForSelection)
XAL_IMPLEMENT_CLASS(TXalWinControlForInterfaceSelection)

namespace {
// The set differences take one pass over each list: the units of one side go in a set (the
// units keep no scratch mark of their own for the interface).
using TUnitSet = std::unordered_set<const TunitBalise*>;

// A nil list gives an empty set, so a source that disappears reads as "no units" and its icons are
// removed by the normal comparison. The pointers are only compared, never followed, and the sets
// live for one pass.
TUnitSet UnitsOf(TFormationList* list) {
    TUnitSet set;
    if (list)
        for (TunitBalise* u : FormationUnits(list)) set.insert(u);
    return set;
}

bool IsControlDown() {
    TVirtualUserInputState* s = CurrentUserInputState();
    return s && s->IsControlDown();
}

bool IsShiftDown() {
    TVirtualUserInputState* s = CurrentUserInputState();
    return s && s->IsShiftDown();
}

TSuperXalObject* UnitTypeOf(TunitBalise* unit) { return unit ? unit->GetUnitType() : nullptr; }

// Ctrl on one icon: the same to every other icon of the list whose unit is of its type. Once
// only: the calls it makes do not spread again.
template <class Each>
void ForIconsOfSameType(TXalWinControl* list, TXalWinControl* control, bool& propagating, Each each) {
    // The flag belongs to the automaton and is set around the loop, because the action passed in
    // may be the automaton's own Check or Uncheck, which comes back here for the other icons.
    // Without it, two icons of one type would call each other without end while Ctrl is down.
    if (!list || propagating || !IsControlDown()) return;
    TSuperXalObject* type = UnitTypeOf(TXalWinControlSynchroWithFL::GetChildUnit(control));
    if (!type) return;
    propagating = true;
    // The count and the state of the list are read again at each turn, since the action can give
    // orders and so change the list under the loop.
    for (int i = 0; i < list->GetFilsCount() && !list->IsGone(); ++i) {
        TXalWinControl* other = list->GetFils(i);
        if (other != control && UnitTypeOf(TXalWinControlSynchroWithFL::GetChildUnit(other)) == type) each(other);
    }
    propagating = false;
}

// Lends the control's automaton to the check button the icon is made from, for that icon only.
void LendAutomate(TIFControl* model, TAutomateInfoForCheckBox* automate) {
    // The model is shared by the icons made from it, so the automaton is set just before an
    // instantiation and set back to nil just after. A model with another kind of graphic is left
    // untouched and its icon takes no part in the checks.
    if (auto* look = model ? dynamic_cast<TIFGraphicModel_CheckBouton*>(model->GraphicModel) : nullptr)
        look->AutomateInfoForCheckBox = automate;
}
}  // namespace

// The game's descriptor of the unit's type, the one that names icons; nil for other kinds.
TInterfaceDescriptor_SkullRing* UnitTypeIcons(TunitBalise* unit) {
    auto* type = dynamic_cast<TTypeWarrior*>(UnitTypeOf(unit));
    return type ? dynamic_cast<TInterfaceDescriptor_SkullRing*>(type->InterfaceDescriptor) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The mirror list

void TFormationListForSynchroWithFL::OnAdd(TKillableXalObject* member) {
    TFormationList::OnAdd(member);
    // The icons follow the mirror and nothing else creates them: adding a unit here is how
    // Synchronise asks for an icon. Control is nil once the owner is being torn down, and the list
    // then changes without touching icons.
    if (Control) Control->CreateChildFor(dynamic_cast<TunitBalise*>(member));
}

void TFormationListForSynchroWithFL::OnRemove(TKillableXalObject* member) {
    TFormationList::OnRemove(member);
    if (Control) Control->RemoveChildFor(dynamic_cast<TunitBalise*>(member));
}

// ---------------------------------------------------------------------------------------------
// TXalWinControlSynchroWithFL

void TXalWinControlSynchroWithFL::CreateSynchro(TXalWinControl* parent, TSuperXalObject* param, TMobile* geometric,
                                                TMobile* mobile, bool useClipper, TIFControl* modele) {
    Modele = modele;
    // The mirror and the store of one-unit lists come before Create, so that a Synchronise or an
    // icon creation reached from the construction finds them.
    FMirror = XalNew<TFormationListForSynchroWithFL>();
    FMirror->Control = this;
    FParamLists = XalNew<TNewList>();
    Create(parent, param, geometric, mobile, useClipper);
}

TunitBalise* TXalWinControlSynchroWithFL::GetChildUnit(TXalWinControl* child) {
    // An icon's parameter object is a list of one unit, and the unit is read through it at each
    // call. A control with another kind of parameter, or a nil one, answers nil. GetOwnerUnit
    // applies the same reading to the list control itself, whose parameter names the carrier.
    auto* one = child ? dynamic_cast<TFormationList_OneUnitBalise*>(child->GetParamObject()) : nullptr;
    return one ? one->GetUnitBalise() : nullptr;
}

TunitBalise* TXalWinControlSynchroWithFL::GetOwnerUnit() const { return GetChildUnit(const_cast<TXalWinControlSynchroWithFL*>(this)); }

void TXalWinControlSynchroWithFL::Update() {
    TXalWinControl::Update();
    Synchronise();
}

void TXalWinControlSynchroWithFL::OnFilsListChanged() {
    TXalWinControl::OnFilsListChanged();
    // An icon killed by anything else leaves a hole in the rows.
    if (!FCreating) FPendingArrange = true;
}

void TXalWinControlSynchroWithFL::Synchronise() {
    if (IsGone() || !FMirror) return;
    bool changed = false;
    // Icons are killed before the mirror is emptied, so a removal hook finds no live icon left to
    // look for. The empty mirror then makes the second half of this pass create every icon again,
    // with the models chosen for the new state.
    if (MustReset()) {
        KillAllChildren();
        FMirror->Clear();
        changed = true;
    } else {
        // Removals come first, additions after. With A and B in the source and B and C in the
        // mirror, C is removed here, A is added below, and B keeps its icon along with whatever
        // state that icon holds.
        const TUnitSet source = UnitsOf(GetSourceList());
        for (TunitBalise* u : FormationUnits(FMirror)) {
            if (source.count(u)) continue;
            FMirror->Remove(u);
            changed = true;
            // The hooks kill and create icons, which can end in this control being killed too;
            // nothing of it may be used after that.
            if (IsGone()) return;
        }
    }
    // After a reset too: every unit of the source list gets a fresh icon.
    const TUnitSet mirrored = UnitsOf(FMirror);
    if (TFormationList* source = GetSourceList())
        for (TunitBalise* u : FormationUnits(source)) {
            if (mirrored.count(u)) continue;
            FMirror->AddLast(u);
            changed = true;
            if (IsGone()) return;
        }
    // Placement runs once per pass, after all the changes, and also when an icon disappeared
    // between two passes and left only the flag behind.
    if (changed || FPendingArrange) {
        Arrange();
        FPendingArrange = false;
    }
    // The contents of a carrier as the player sees them change, for the developer log (the
    // selection's own icons are the selection, told elsewhere).
    if (changed && dynamic_cast<TXalWinControlForWarp*>(this)) {
        const TunitBalise* owner = GetOwnerUnit();
        const std::string type = owner && owner->GetUnitType() ? GetQDLName(owner->GetUnitType()) : std::string("none");
        SendDebugMessage("Unit list : " + ClassName() + " of " + type + " : " + std::to_string(GetFilsCount()) +
                         " unit(s)");
    }
}

void TXalWinControlSynchroWithFL::CreateChildFor(TunitBalise* unit) {
    if (!unit || IsGone()) return;
    TIFControl* model = GetModele(unit);
    // A type that names no icon of its own shows the list's model; without one, no icon.
    if (!model) model = Modele;
    if (!model) return;
    BeforeCreateChild(unit, model);
    auto* one = XalNew<TFormationList_OneUnitBalise>();
    // The new icon receives its unit through the model: the one-unit list stands in the model's
    // ParamObject during the instantiation, and the previous value is put back because the same
    // model serves other icons. FParamLists keeps the list so that it can be killed with its icon.
    one->SetUnitBalise(unit);
    FParamLists->Add(one);
    TSuperXalObject* previous = model->ParamObject;
    model->ParamObject = one;
    // The instantiation changes the list of children; the flag keeps OnFilsListChanged from taking
    // this for an icon killed from outside.
    FCreating = true;
    TXalWinControl* child = model->InstantiateChild(model, this);
    FCreating = false;
    model->ParamObject = previous;
    // A refused instantiation (a cycle in the data) leaves no icon to hold the list.
    if (!child) KillParamList(one);
    // Reached after a refused instantiation as well, so an automaton lent by BeforeCreateChild is
    // always taken back.
    AfterCreateChild(unit, model);
}

void TXalWinControlSynchroWithFL::RemoveChildFor(TunitBalise* unit) {
    FPendingArrange = true;
    for (int i = 0; i < GetFilsCount(); ++i) {
        TXalWinControl* child = GetFils(i);
        if (!child || child->IsGone()) continue;
        TunitBalise* shown = GetChildUnit(child);
        // An icon whose one-unit list no longer names a unit is accepted as a match too, and the
        // search ends at the first match.
        if (shown && shown != unit) continue;
        // The icon goes before the list it reads.
        auto* one = dynamic_cast<TFormationList_OneUnitBalise*>(child->GetParamObject());
        child->Kill();
        KillParamList(one);
        return;
    }
}

void TXalWinControlSynchroWithFL::KillParamList(TFormationList_OneUnitBalise* one) {
    // A nil list, or one no longer stored, is ignored. Taking the list out before killing it means
    // that a later call with the same pointer finds nothing to do.
    const int i = one && FParamLists ? FParamLists->IndexOf(one) : -1;
    if (i < 0) return;
    FParamLists->Delete(i);
    one->Kill();
}

void TXalWinControlSynchroWithFL::KillAllChildren() {
    // Killing an icon can alter the list of children, so the loop works on a copy and skips those
    // already gone.
    std::vector<TXalWinControl*> children;
    for (int i = 0; i < GetFilsCount(); ++i) children.push_back(GetFils(i));
    for (TXalWinControl* child : children) {
        if (child->IsGone()) continue;
        auto* one = dynamic_cast<TFormationList_OneUnitBalise*>(child->GetParamObject());
        child->Kill();
        KillParamList(one);
    }
    // The lists of icons killed by anything else.
    while (FParamLists && FParamLists->GetCount() > 0)
        KillParamList(static_cast<TFormationList_OneUnitBalise*>(FParamLists->GetItem(FParamLists->GetCount() - 1)));
}

// Fills rows from the top left, using the size of the list's own model for all icons, whatever
// model each was made from. In a control 100 wide with a model 30 wide, icons stand at 0, 30 and
// 60; the fourth would end at 120, so it starts the next row.
void TXalWinControlSynchroWithFL::Arrange() {
    if (!Modele) return;
    float x = 0, y = 0;
    for (int i = 0; i < GetFilsCount(); ++i) {
        if (x + Modele->Width > GetLocal_Width()) {
            x = 0;
            y += Modele->Height;
        }
        GetFils(i)->SetLeftTop(x, y);
        x += Modele->Width;
    }
}

void TXalWinControlSynchroWithFL::OnKill() {
    // The mirror list first: its hooks must not run on a control being killed.
    if (FMirror) FMirror->Control = nullptr;
    KillAllChildren();
    TXalWinControl::OnKill();
    if (FMirror) {
        FMirror->Kill();
        FMirror = nullptr;
    }
    // KillAllChildren has already taken out and killed the one-unit lists, so only the empty
    // container remains to free.
    XalFreeAndNil(FParamLists);
}

void TXalWinControlSynchroWithFL::ReleaseResources() {
    // Only a control that was never killed still holds these.
    if (FMirror) {
        FMirror->Control = nullptr;
        XalFreeAndNil(FMirror);
    }
    // The items are freed one by one before their container. After a normal kill both fields are
    // nil and this part does nothing.
    if (FParamLists)
        for (int i = 0; i < FParamLists->GetCount(); ++i) XalFree(FParamLists->GetItem(i));
    XalFreeAndNil(FParamLists);
    TXalWinControl::ReleaseResources();
}

// ---------------------------------------------------------------------------------------------
// Warp

TFormationList* TXalWinControlForWarp::GetSourceList() {
    // No owner, or an owner without a warp, gives a nil source, and the next pass removes the
    // icons.
    auto* warp = dynamic_cast<TWarp*>(UnitWarp(GetOwnerUnit()));
    return warp ? warp->GetContained() : nullptr;
}

TIFControl* TXalWinControlForWarp::GetModele(TunitBalise* unit) {
    // A type without a descriptor gets the list's model here. One whose descriptor names no small
    // icon gives nil, which CreateChildFor replaces by that same model.
    TInterfaceDescriptor_SkullRing* icons = UnitTypeIcons(unit);
    return icons ? dynamic_cast<TIFControl*>(icons->Selection_PetiteIcone) : Modele;
}

// ---------------------------------------------------------------------------------------------
// Transport and drop zone

void TAutomateInfoForCheckBoxForTransport::Check(TXalWinControl* control) {
    // The button is set first, then the carrier is ordered to use the unit. Ctrl calls this whole
    // method for the other icons of the type, so each of their units is ordered as well, not
    // merely shown as checked.
    CheckDirect(control);
    if (!Control) return;
    if (TunitBalise* unit = TXalWinControlSynchroWithFL::GetChildUnit(control)) Control->UseUnit(unit);
    ForIconsOfSameType(Control, control, Propagating, [this](TXalWinControl* other) { Check(other); });
}

void TAutomateInfoForCheckBoxForTransport::Uncheck(TXalWinControl* control) {
    UncheckDirect(control);
    if (!Control) return;
    if (TunitBalise* unit = TXalWinControlSynchroWithFL::GetChildUnit(control)) Control->CancelUse(unit);
    ForIconsOfSameType(Control, control, Propagating, [this](TXalWinControl* other) { Uncheck(other); });
}

void TXalWinControlForTransport::CreateSynchro(TXalWinControl* parent, TSuperXalObject* param, TMobile* geometric,
                                               TMobile* mobile, bool useClipper, TIFControl* modele) {
    // Before the inherited construction: the first icons are made with it.
    FAutomate = XalNew<TAutomateInfoForCheckBoxForTransport>();
    FAutomate->Control = this;
    TXalWinControlForWarp::CreateSynchro(parent, param, geometric, mobile, useClipper, modele);
}

void TXalWinControlForTransport::ReleaseResources() {
    XalFreeAndNil(FAutomate);
    TXalWinControlForWarp::ReleaseResources();
}

void TXalWinControlForTransport::BeforeCreateChild(TunitBalise*, TIFControl* model) { LendAutomate(model, FAutomate); }
void TXalWinControlForTransport::AfterCreateChild(TunitBalise*, TIFControl* model) { LendAutomate(model, nullptr); }

void TXalWinControlForTransport::Update() {
    TXalWinControlForWarp::Update();
    // The checks are set after the inherited update so that icons created in this pass are
    // covered.
    if (!IsGone()) SyncChecks();
}

void TXalWinControlForTransport::SyncChecks() {
    // The buttons show the targets the carrier's requestor holds now, not the last click: a use
    // that has ended unchecks its icon by itself. The direct forms are used because Check and
    // Uncheck would give or cancel orders on every update.
    if (!FAutomate) return;
    TAnimStateRequestor* requestor = AnimStateRequestorOf(GetOwnerUnit());
    TFormationList* used = requestor ? requestor->GetUtiliseCibleList() : nullptr;
    if (!used) {
        FAutomate->ClearChecked();
        return;
    }
    const TUnitSet named = UnitsOf(used);
    for (int i = 0; i < GetFilsCount(); ++i) {
        TXalWinControl* child = GetFils(i);
        if (named.count(GetChildUnit(child))) FAutomate->CheckDirect(child);
        else FAutomate->UncheckDirect(child);
    }
}

void TXalWinControlForTransport::UseUnit(TunitBalise* unit) {
    TunitBalise* owner = GetOwnerUnit();
    if (!owner || !unit) return;
    auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(owner);
    TOrderInterfaceParam* current = warrior ? warrior->GetOrderInterfaceParam() : nullptr;
    // While the carrier's current order is already a use, the unit joins its targets, once at
    // most, instead of replacing the order. Otherwise a new use order is made for this one carrier
    // and this one target.
    if (current && current->IsUtilise()) {
        TFormationList* targets = current->GetTargets();
        if (targets && !targets->Contains(unit)) targets->AddLast(unit);
        return;
    }
    THelperCohorte* cohorte = THelperCohorte::Global();
    if (!cohorte) return;
    auto* carriers = XalNew<TFormationList>();
    auto* targets = XalNew<TFormationList>();
    carriers->Add(owner);
    targets->Add(unit);
    TOrderInterfaceParam* order = TOrderInterfaceParam::CreateUtilise(carriers, false, targets);
    cohorte->GiveOrderToFormation(carriers, order, true);
    // Both lists were made for this call alone and are killed once the order has been given.
    carriers->Kill();
    targets->Kill();
}

void TXalWinControlForTransport::CancelUse(TunitBalise* unit) {
    TunitBalise* owner = GetOwnerUnit();
    if (!owner || !unit) return;
    // The use is cancelled on both sides, each state machine being told the other unit; a side
    // without a machine is skipped.
    if (auto* m = dynamic_cast<TAnimStateMachine*>(UnitAnimStateMachine(owner))) m->CancelUtiliseWith(unit);
    if (auto* m = dynamic_cast<TAnimStateMachine*>(UnitAnimStateMachine(unit))) m->CancelUtiliseWith(owner);
}

// ---------------------------------------------------------------------------------------------
// Selection

void TAutomateInfoForCheckBoxForSelection::Check(TXalWinControl* control) {
    TAutomateInfoForCheckBox_MultipleButton::Check(control);
    // The other icons go through the inherited Check, which only marks them; the selection itself
    // is changed later, in Update.
    ForIconsOfSameType(Control, control, Propagating,
                       [this](TXalWinControl* other) { TAutomateInfoForCheckBox_MultipleButton::Check(other); });
}

void TAutomateInfoForCheckBoxForSelection::Uncheck(TXalWinControl* control) {
    TAutomateInfoForCheckBox_MultipleButton::Uncheck(control);
    ForIconsOfSameType(Control, control, Propagating,
                       [this](TXalWinControl* other) { TAutomateInfoForCheckBox_MultipleButton::Uncheck(other); });
}

void TXalWinControlForInterfaceSelection::CreateSynchro(TXalWinControl* parent, TSuperXalObject* param,
                                                        TMobile* geometric, TMobile* mobile, bool useClipper,
                                                        TIFControl* modele) {
    FAutomate = XalNew<TAutomateInfoForCheckBoxForSelection>();
    FAutomate->Control = this;
    TXalWinControlSynchroWithFL::CreateSynchro(parent, param, geometric, mobile, useClipper, modele);
}

void TXalWinControlForInterfaceSelection::ReleaseResources() {
    XalFreeAndNil(FAutomate);
    TXalWinControlSynchroWithFL::ReleaseResources();
}

TFormationList* TXalWinControlForInterfaceSelection::GetSourceList() {
    TSelectionForUnitHandler* h = TSelectionForUnitHandler::Global();
    return h ? h->GetSelectedUnits() : nullptr;
}

bool TXalWinControlForInterfaceSelection::MustReset() {
    TSelectionForUnitHandler* h = TSelectionForUnitHandler::Global();
    // Answers true only when the count crosses between "at most one" and "several", and records
    // the new side, so asking twice gives false the second time. Going from 1 unit to 3 resets, 3
    // to 4 does not, 4 to 1 does. Synchronise asks before creating icons, because GetModele reads
    // FSingleUnit.
    const int n = h ? h->Count() : 0;
    if (!FSingleUnit && n <= 1) {
        FSingleUnit = true;
        return true;
    }
    if (FSingleUnit && n > 1) {
        FSingleUnit = false;
        return true;
    }
    return false;
}

TIFControl* TXalWinControlForInterfaceSelection::GetModele(TunitBalise* unit) {
    TInterfaceDescriptor_SkullRing* icons = UnitTypeIcons(unit);
    if (!icons) return Modele;
    // The large icon is for a lone unit; a type that names none falls through to its small one.
    if (FSingleUnit)
        if (auto* big = dynamic_cast<TIFControl*>(icons->Selection_GrandeIcone)) return big;
    return dynamic_cast<TIFControl*>(icons->Selection_PetiteIcone);
}

void TXalWinControlForInterfaceSelection::Arrange() {
    if (!Modele) return;
    float x = 0;
    // Rows are stacked upwards from the bottom edge: with a height of 100 and a model 40 high, the
    // first row is at 60 and the second at 20. A lone icon starts at the top instead, as it may be
    // the large one.
    float y = GetFilsCount() == 1 ? 0 : GetLocal_Height() - Modele->Height;
    for (int i = 0; i < GetFilsCount(); ++i) {
        if (x + Modele->Width > GetLocal_Width()) {
            x = 0;
            y -= Modele->Height;
        }
        GetFils(i)->SetLeftTop(x, y);
        x += Modele->Width;
    }
}

void TXalWinControlForInterfaceSelection::BeforeCreateChild(TunitBalise*, TIFControl* model) {
    LendAutomate(model, FAutomate);
}
void TXalWinControlForInterfaceSelection::AfterCreateChild(TunitBalise*, TIFControl* model) {
    LendAutomate(model, nullptr);
}

void TXalWinControlForInterfaceSelection::Update() {
    // Checks gather while Shift is held and take effect at the first update without it.
    // Restricting before the inherited update lets the same pass drop the icons of the units just
    // deselected.
    if (FAutomate && FAutomate->GetCount() > 0 && !IsShiftDown()) RestrictSelection();
    TXalWinControlSynchroWithFL::Update();
}

void TXalWinControlForInterfaceSelection::RestrictSelection() {
    TSelectionForUnitHandler* h = TSelectionForUnitHandler::Global();
    if (!h || !FAutomate) return;
    TUnitSet kept;
    // The checked icons are turned into units first, then every selected unit outside that set is
    // deselected.
    for (FAutomate->First(); !FAutomate->IsDone(); FAutomate->Next())
        if (TunitBalise* u = GetChildUnit(dynamic_cast<TXalWinControl*>(FAutomate->GetCurrent()))) kept.insert(u);
    for (TunitBalise* u : FormationUnits(h->GetSelectedUnits()))
        if (!kept.count(u)) u->SetSelectionState(true);  // true: not selected
    RequestArrange();
    // Without this the next update would find the same checks and restrict the selection again.
    FAutomate->ClearChecked();
}

// ---------------------------------------------------------------------------------------------
// The definitions' factories

namespace {
TSuperXalObject* DefinitionParam(TIFControl* d, TXalWinControl* parent) {
    // The definition's own parameter wins; otherwise the parent's is inherited, which is how a
    // list placed inside a unit's panel learns its owner.
    return d->ParamObject ? d->ParamObject : (parent ? parent->GetParamObject() : nullptr);
}

TIFControl* CheckedModele(TIFControl* d) {
    // A missing model is reported but does not stop the creation; Arrange then places nothing.
    auto* withModele = dynamic_cast<TIFControlWithModele*>(d);
    TIFControl* modele = withModele ? withModele->Modele : nullptr;
    if (!modele) d->ReportError("Modele est nil : la liste n'aura pas d'icone");
    return modele;
}

template <class T>
TXalWinControl* MakeUnitList(TIFControl* d, TXalWinControl* parent, TMobile* geometric, TMobile* look) {
    return TXalWinControlSynchroWithFL::NewSynchro<T>(parent, DefinitionParam(d, parent), geometric, look,
                                                       d->UseClipper, CheckedModele(d));
}

TXalWinControl* MakeSkullRing(TIFControl* d, TXalWinControl* parent, TMobile* geometric, TMobile* look) {
    // This control mirrors no list of units, so it is made by the plain construction and needs no
    // model.
    return TXalWinControl::New<TXalWinControl_SpecialAptitudeSkullRing>(parent, DefinitionParam(d, parent), geometric,
                                                                        look, d->UseClipper);
}
}  // namespace

void InstallUnitListControlFactories() {
    // The table is held by reference, so these assignments change the shared one; each entry is a
    // separate instance of the template with the same signature.
    TIFControlFactories& f = IFControlFactories();
    f.Warp = &MakeUnitList<TXalWinControlForWarp>;
    f.Transport = &MakeUnitList<TXalWinControlForTransport>;
    f.DropZone = &MakeUnitList<TXalWinControlForDropZone>;
    f.Selection = &MakeUnitList<TXalWinControlForInterfaceSelection>;
    f.SkullRing = &MakeSkullRing;
}
