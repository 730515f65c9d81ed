/*
 * Builds the layer window's check boxes and buttons; the two functions take any group, and the
 * constructor runs them on the form's own groups.
 */
#include "editor/panels/TournamentEditorVisibilityForm.h"

#include <string>

namespace forms = platform::forms;

void BuildNumberedLayerControls(forms::TGroupBox& group) {
    // Boxes 0 and 5 start a row, since i % 5 is 0 there.
    for (int i = 0; i < 10; ++i) {
        auto& box = group.Add<forms::TCheckBox>("Calque" + std::to_string(i) + "CB", "Calque " + std::to_string(i), true);
        // Two rows of five.
        box.SameLine = i % 5 != 0;
    }
    group.Add<forms::TButton>("ActiverTousCalquesBtn", "Activer tous les calques");
    group.Add<forms::TButton>("RafraichirVisibiliteBtn", "Rafraichir la visibilité").SameLine = true;
}

void BuildLayerTypeControls(forms::TGroupBox& group) {
    group.Add<forms::TCheckBox>("DecorsCB", "Décors", true);
    group.Add<forms::TCheckBox>("WaypointCB", "Waypoint", true).SameLine = true;
    group.Add<forms::TCheckBox>("CreationUnitGroupCB", "CreationUnit/Group", true).SameLine = true;
}

TfmTournamentEditorVisibilityForm::TfmTournamentEditorVisibilityForm()
    : forms::TForm("TournamentEditorVisibilityForm", "Visibilité") {
    Width = 560;  // five "Calque N" boxes a row, whole
    Height = 200;
    // The two groups exist already: their member initialisers, which call Add, run before this
    // body.
    BuildNumberedLayerControls(CalquesNumerotesGB);
    BuildLayerTypeControls(CalquesTypeObjetGB);
}
