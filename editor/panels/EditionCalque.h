#pragma once
// The editor's layers: the numbered-layer panel shows or hides the editable objects of each
// layer (0..9), the object-type panel those of three kinds (decors, waypoints, creation units
// and groups). Both bind to the layer window's groups and are linked to each other, so that a
// click keeps the rule: an editable object is visible exactly when its layer and its kind are
// shown (for the objects that click concerns). Hidden objects are only hidden.

#include <array>
#include <cstdint>

#include "editor/form/TournamentEditorControl.h"
#include "foundation/object/XalClass.h"

namespace platform::forms {
class TButton;
class TCheckBox;
}  // namespace platform::forms

class TTournamentEditor_EditionCalqueTypeObjetGB;

class TTournamentEditor_EditionCalqueGB : public TTournamentEditor_GroupBox {
    XAL_CLASS(TTournamentEditor_EditionCalqueGB, TTournamentEditor_GroupBox)
public:
    // The layer boxes and the two buttons of the group (BuildControls).
    static void BuildControls(platform::forms::TGroupBox& group);

    TTournamentEditor_EditionCalqueGB() = default;
    // Binds to the controls BuildControls put in `group`; the panel is freed before the group.
    explicit TTournamentEditor_EditionCalqueGB(platform::forms::TGroupBox& group);
    void ReleaseResources() override;

    void SetTypeObjetGB(TTournamentEditor_EditionCalqueTypeObjetGB* panel) { FTypeObjet = panel; }
    TTournamentEditor_EditionCalqueTypeObjetGB* GetTypeObjetGB() const { return FTypeObjet; }

    // The checked state of the box of that layer; false for a layer that has no box.
    bool IsLayerShown(int32_t layer) const;
    // Shown: the editable objects of the layer whose kind is shown appear. Hidden: every
    // editable object of the layer is hidden, whatever its kind.
    void ApplyLayer(bool shown, int32_t layer);
    // "Activer tous les calques": every box checked and applied, in layer order.
    void ActivateAll();
    // "Rafraichir la visibilité": every box applied again as it stands, in layer order.
    void ApplyAll();

    // The box of a layer (its index is its tag); nil outside 0..9.
    platform::forms::TCheckBox* LayerBox(int32_t layer) const;

private:
    std::array<platform::forms::TCheckBox*, 10> FBoxes{};
    platform::forms::TButton* FActivateAll = nullptr;
    platform::forms::TButton* FRefresh = nullptr;
    TTournamentEditor_EditionCalqueTypeObjetGB* FTypeObjet = nullptr;
};

class TTournamentEditor_EditionCalqueTypeObjetGB : public TTournamentEditor_GroupBox {
    XAL_CLASS(TTournamentEditor_EditionCalqueTypeObjetGB, TTournamentEditor_GroupBox)
public:
    // The three kind boxes of the group.
    static void BuildControls(platform::forms::TGroupBox& group);

    TTournamentEditor_EditionCalqueTypeObjetGB() = default;
    explicit TTournamentEditor_EditionCalqueTypeObjetGB(platform::forms::TGroupBox& group);
    void ReleaseResources() override;

    void SetCalqueGB(TTournamentEditor_EditionCalqueGB* panel) { FCalque = panel; }
    TTournamentEditor_EditionCalqueGB* GetCalqueGB() const { return FCalque; }

    // Whether the kind of the object is shown: decors, waypoint markers, group and creation-unit
    // markers by their box; any other object is.
    bool IsTypeShown(TSuperXalObject* object) const;
    // Shown: the editable objects of the class (or a descendant) whose layer is shown appear.
    // Hidden: every editable object of the class is hidden.
    void ApplyType(bool shown, TXalClassRef cls);

    platform::forms::TCheckBox* DecorsBox() const { return FDecors; }
    platform::forms::TCheckBox* WaypointBox() const { return FWaypoint; }
    platform::forms::TCheckBox* CreationUnitGroupBox() const { return FCreationUnitGroup; }

private:
    platform::forms::TCheckBox* FDecors = nullptr;
    platform::forms::TCheckBox* FWaypoint = nullptr;
    platform::forms::TCheckBox* FCreationUnitGroup = nullptr;
    TTournamentEditor_EditionCalqueGB* FCalque = nullptr;
};
