#include <gtest/gtest.h>

#include "editor/panels/TournamentEditorVisibilityForm.h"
#include "platform/forms/FormOnDisplay.h"

namespace {

// The layer window drawn for real, with a layer and a kind unchecked.
TEST(VisibilityFormOnDisplay, LayerWindowDraws) {
    TfmTournamentEditorVisibilityForm window;
    FindGroupChild<platform::forms::TCheckBox>(window.CalquesNumerotesGB, "Calque3CB")->Checked = false;
    FindGroupChild<platform::forms::TCheckBox>(window.CalquesTypeObjetGB, "WaypointCB")->Checked = false;
    xal_test::ExpectFormDraws(window);
}

}  // namespace
