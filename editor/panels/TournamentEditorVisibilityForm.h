#pragma once
// The editor's layer window ("Visibilité"): a check box per numbered layer with "Activer tous
// les calques" and "Rafraichir la visibilité", and a check box per kind of object. The window
// holds the controls only; the layer panels (EditionCalque.h) bind to its two groups. It stands
// on the forms alone, so it can be drawn without a world.

#include <array>

#include "platform/forms/Form.h"

// The numbered layers' controls in `group`: "Calque0CB" .. "Calque9CB" ("Calque 0" .. "Calque 9",
// all checked), then "ActiverTousCalquesBtn" and "RafraichirVisibiliteBtn".
void BuildNumberedLayerControls(platform::forms::TGroupBox& group);
// The kinds' controls in `group`: "DecorsCB" ("Décors"), "WaypointCB" ("Waypoint") and
// "CreationUnitGroupCB" ("CreationUnit/Group"), all checked.
void BuildLayerTypeControls(platform::forms::TGroupBox& group);

// The named child of a group (its own children only); nil when it has none of that kind.
template <class T>
T* FindGroupChild(platform::forms::TGroupBox& group, const std::string& name) {
    for (const auto& c : group.Children())
        if (c->Name() == name) return dynamic_cast<T*>(c.get());
    return nullptr;
}

class TfmTournamentEditorVisibilityForm : public platform::forms::TForm {
public:
    TfmTournamentEditorVisibilityForm();

    using G = platform::forms::TGroupBox;
    G& CalquesNumerotesGB = Add<G>("CalquesNumerotesGB", "Calques numérotés");
    G& CalquesTypeObjetGB = Add<G>("CalquesTypeObjetGB", "Calques par type d'objets");
};
