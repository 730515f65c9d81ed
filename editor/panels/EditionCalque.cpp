/*
 * Decides which editable units are hidden in the editor, from two sets of tick boxes: one by layer
 * number, one by kind of object. A click reaches ApplyLayer or ApplyType, which takes a new list
 * of live editable units, picks those concerned and calls SetEditHidden on them. One unticked box
 * is enough to hide a unit, while showing it asks the other panel first, through the FTypeObjet
 * and FCalque links. Those links are set after construction, and a panel without one goes by its
 * own boxes. On release each panel cuts the link back to itself.
 */
#include "editor/panels/EditionCalque.h"

#include <string>
#include <vector>

#include "editor/panels/EditorPanelSupport.h"
#include "editor/panels/TournamentEditorVisibilityForm.h"
#include "platform/forms/Controls.h"
#include "units/decors/UnitBaliseDecorsASE.h"
#include "units/decors/Vignette.h"
#include "units/vignettes/VignetteKinds.h"
#include "world/units/Editable.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TTournamentEditor_EditionCalqueGB)
XAL_IMPLEMENT_CLASS(TTournamentEditor_EditionCalqueTypeObjetGB)
// The editor makes its panels itself; data never names them.
XAL_MARK_INTERNAL(TTournamentEditor_EditionCalqueGB)
XAL_MARK_INTERNAL(TTournamentEditor_EditionCalqueTypeObjetGB)

namespace forms = platform::forms;

namespace {
// The editable units of the world (not dying), with their interface.
struct TCalqueEditableUnit {
    TunitBalise* Unit;
    IIEditable* Editable;
};
// The list is built anew at each call and its pointers serve one pass: units can die between two
// clicks. Both pointers of an entry lead to the same object, the unit giving its class and the
// interface its layer and hidden state.
std::vector<TCalqueEditableUnit> CalqueEditableUnits() {
    std::vector<TCalqueEditableUnit> units;
    for (TunitBalise* u : LiveUnitsSnapshot())
        if (auto* e = dynamic_cast<IIEditable*>(u)) units.push_back({u, e});
    return units;
}

void UnhookCalqueControl(forms::TControl* c) {
    // The handlers capture the panel's address, so a control that outlives the panel must lose its
    // handler. A control that was not found is nil and is skipped.
    if (c) c->OnClick = nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Numbered layers

void TTournamentEditor_EditionCalqueGB::BuildControls(forms::TGroupBox& group) { BuildNumberedLayerControls(group); }

TTournamentEditor_EditionCalqueGB::TTournamentEditor_EditionCalqueGB(forms::TGroupBox& group)
    : TTournamentEditor_GroupBox(&group) {
    for (int32_t i = 0; i < int32_t(FBoxes.size()); ++i) {
        // The names run from Calque0CB to Calque9CB. A missing box leaves nil in its slot, which
        // the other methods test for.
        forms::TCheckBox* box = FindPanelControl<forms::TCheckBox>(group, "Calque" + std::to_string(i) + "CB");
        FBoxes[size_t(i)] = box;
        if (box) box->OnClick = [this, i](forms::TControl& c) { ApplyLayer(static_cast<forms::TCheckBox&>(c).Checked, i); };
    }
    FActivateAll = FindPanelControl<forms::TButton>(group, "ActiverTousCalquesBtn");
    if (FActivateAll) FActivateAll->OnClick = [this](forms::TControl&) { ActivateAll(); };
    FRefresh = FindPanelControl<forms::TButton>(group, "RafraichirVisibiliteBtn");
    if (FRefresh) FRefresh->OnClick = [this](forms::TControl&) { ApplyAll(); };
}

void TTournamentEditor_EditionCalqueGB::ReleaseResources() {
    for (forms::TCheckBox* box : FBoxes) UnhookCalqueControl(box);
    UnhookCalqueControl(FActivateAll);
    UnhookCalqueControl(FRefresh);
    // The other panel's link is cleared when it still points here; it may have been given another
    // layer panel since.
    if (FTypeObjet && FTypeObjet->GetCalqueGB() == this) FTypeObjet->SetCalqueGB(nullptr);
    FTypeObjet = nullptr;
    TTournamentEditor_GroupBox::ReleaseResources();
}

forms::TCheckBox* TTournamentEditor_EditionCalqueGB::LayerBox(int32_t layer) const {
    // IsLayerShown passes a unit's own layer number here, so the range is tested before the array
    // is read: -1 or 10 gives nil.
    return layer >= 0 && layer < int32_t(FBoxes.size()) ? FBoxes[size_t(layer)] : nullptr;
}

bool TTournamentEditor_EditionCalqueGB::IsLayerShown(int32_t layer) const {
    const forms::TCheckBox* box = LayerBox(layer);
    return box && box->Checked;
}

void TTournamentEditor_EditionCalqueGB::ApplyLayer(bool shown, int32_t layer) {
    for (const TCalqueEditableUnit& u : CalqueEditableUnits()) {
        if (u.Editable->GetEditionCalque() != layer) continue;
        // Showing needs the kind's consent. Ticking layer 3 while DecorsCB is unticked leaves a
        // decor of layer 3 hidden, but brings back a waypoint of that layer if WaypointCB is
        // ticked.
        if (!shown) u.Editable->SetEditHidden(true);
        else if (!FTypeObjet || FTypeObjet->IsTypeShown(u.Unit)) u.Editable->SetEditHidden(false);
    }
}

void TTournamentEditor_EditionCalqueGB::ActivateAll() {
    for (int32_t i = 0; i < int32_t(FBoxes.size()); ++i) {
        if (!FBoxes[size_t(i)]) continue;
        // The box is ticked before its layer is applied, so that boxes and view agree. The kind
        // boxes are left alone, and an unticked kind stays hidden.
        FBoxes[size_t(i)]->Checked = true;
        ApplyLayer(true, i);
    }
}

void TTournamentEditor_EditionCalqueGB::ApplyAll() {
    for (int32_t i = 0; i < int32_t(FBoxes.size()); ++i)
        if (FBoxes[size_t(i)]) ApplyLayer(FBoxes[size_t(i)]->Checked, i);
}

// ---------------------------------------------------------------------------------------------
// Kinds of objects

void TTournamentEditor_EditionCalqueTypeObjetGB::BuildControls(forms::TGroupBox& group) { BuildLayerTypeControls(group); }

TTournamentEditor_EditionCalqueTypeObjetGB::TTournamentEditor_EditionCalqueTypeObjetGB(forms::TGroupBox& group)
    : TTournamentEditor_GroupBox(&group) {
    FDecors = FindPanelControl<forms::TCheckBox>(group, "DecorsCB");
    FWaypoint = FindPanelControl<forms::TCheckBox>(group, "WaypointCB");
    FCreationUnitGroup = FindPanelControl<forms::TCheckBox>(group, "CreationUnitGroupCB");
    auto checked = [](forms::TControl& c) { return static_cast<forms::TCheckBox&>(c).Checked; };
    if (FDecors)
        FDecors->OnClick = [this, checked](forms::TControl& c) {
            ApplyType(checked(c), TUnitBaliseDecorsASE::StaticClass());
        };
    if (FWaypoint)
        FWaypoint->OnClick = [this, checked](forms::TControl& c) {
            ApplyType(checked(c), TVignetteWaypoint::StaticClass());
        };
    if (FCreationUnitGroup)
        FCreationUnitGroup->OnClick = [this, checked](forms::TControl& c) {
            // One box governs two classes, hence two passes over the units.
            ApplyType(checked(c), TVignetteGroup::StaticClass());
            ApplyType(checked(c), TVignetteCreationUnit::StaticClass());
        };
}

void TTournamentEditor_EditionCalqueTypeObjetGB::ReleaseResources() {
    UnhookCalqueControl(FDecors);
    UnhookCalqueControl(FWaypoint);
    UnhookCalqueControl(FCreationUnitGroup);
    if (FCalque && FCalque->GetTypeObjetGB() == this) FCalque->SetTypeObjetGB(nullptr);
    FCalque = nullptr;
    TTournamentEditor_GroupBox::ReleaseResources();
}

bool TTournamentEditor_EditionCalqueTypeObjetGB::IsTypeShown(TSuperXalObject* object) const {
    if (!object) return true;
    TXalClassRef cls = object->GetClassType();
    auto boxShown = [](const forms::TCheckBox* box) { return !box || box->Checked; };
    // The first class that matches decides. These classes must stay the same as those the three
    // click handlers pass to ApplyType, or a layer click and a kind click would disagree.
    if (cls->InheritsFrom(TUnitBaliseDecorsASE::StaticClass())) return boxShown(FDecors);
    if (cls->InheritsFrom(TVignetteWaypoint::StaticClass())) return boxShown(FWaypoint);
    if (cls->InheritsFrom(TVignetteGroup::StaticClass()) || cls->InheritsFrom(TVignetteCreationUnit::StaticClass()))
        return boxShown(FCreationUnitGroup);
    return true;
}

void TTournamentEditor_EditionCalqueTypeObjetGB::ApplyType(bool shown, TXalClassRef cls) {
    if (!cls) return;
    for (const TCalqueEditableUnit& u : CalqueEditableUnits()) {
        if (!u.Unit->GetClassType()->InheritsFrom(cls)) continue;
        // The mirror of the test in ApplyLayer: ticking DecorsCB leaves a decor of layer 3 hidden
        // while Calque3CB is unticked, and ticking that layer later shows it.
        if (!shown) u.Editable->SetEditHidden(true);
        else if (!FCalque || FCalque->IsLayerShown(u.Editable->GetEditionCalque())) u.Editable->SetEditHidden(false);
    }
}
