#include <gtest/gtest.h>

#include "editor/panels/TournamentEditorVisibilityForm.h"
#include "platform/forms/FormOnDisplay.h"

namespace {

// The layer window drawn for real, with a layer and a kind unchecked.
TEST(VisibilityFormOnDisplay, LayerWindowDraws) {
    TfmTournamentEditorVisibilityForm window;
    window.Get<platform::forms::TCheckBox>("Calque3CB").Checked = false;
    window.Get<platform::forms::TCheckBox>("WaypointCB").Checked = false;
    xal_test::ExpectFormDraws(window);
}

}  // namespace
