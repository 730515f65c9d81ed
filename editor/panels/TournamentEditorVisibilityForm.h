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

class TfmTournamentEditorVisibilityForm : public platform::forms::TForm {
public:
    TfmTournamentEditorVisibilityForm();

    using G = platform::forms::TGroupBox;
    G& CalquesNumerotesGB = Add<G>("CalquesNumerotesGB", "Calques numérotés");
    G& CalquesTypeObjetGB = Add<G>("CalquesTypeObjetGB", "Calques par type d'objets");
};
