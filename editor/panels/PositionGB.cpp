/*
 * Moves the selected objects with a right-button drag and snaps points to a grid chosen in a radio
 * group. AfterConstruction creates the drag list and reads the mode, and showing the editor
 * registers the panel for user input. The first OnUserInput with the button down records the
 * ground point, the selection version and the start positions; later ones go to DragTo, which
 * recomputes each position from its start. Releasing the button, changing the selection or hiding
 * the editor ends the drag. SnapPickedPoint applies the same snapping to a single picked point.
 */
#include "editor/panels/PositionGB.h"

#include <cmath>

#include "editor/RectangleSelectionHandler_TournamentEditor.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "platform/forms/Controls.h"
#include "render/scene/arena/ArenaSceneParts.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "ui/pick/TourInfoPick.h"
#include "world/WorldContext.h"
#include "world/floors/Plancher.h"
#include "world/grid/GameWorld.h"
#include "world/units/Editable.h"

XAL_IMPLEMENT_CLASS(TTournamentEditor_SuperPositionGB)
XAL_IMPLEMENT_CLASS(TTournamentEditor_EditionPositionGB)
XAL_IMPLEMENT_CLASS(TTournamentEditor_CreationPositionGB)

namespace {

// The captions' numbers are fixed texts: the sizes used are those given at construction.
const std::vector<std::string> kSnapModeCaptions = {
    "Libre",
    "Centre Case (680)",
    "Coin Case (680)",
    "Centre Grande Case (2720)",
    "Coin Grande Case (2720)",
    "Centre Petite Case (136)",
};

// Keeps zero, negative, infinite and NaN sizes out of the divisions below.
bool IsSnapSize(float size) { return std::isfinite(size) && size > 0; }

// Centre of the cell: truncation toward zero, so small negative coordinates fall in the cell of
// the positive ones.
float SnapCentre(float v, float size) { return (std::trunc(v / size) + 0.5f) * size; }
// Nearest corner, ties to the even multiple (the default rounding mode).
float SnapCorner(float v, float size) { return std::nearbyint(v / size) * size; }

}  // namespace

TTournamentEditor_SuperPositionGB::TTournamentEditor_SuperPositionGB(platform::forms::TGroupBox* group,
                                                                     platform::forms::TRadioGroup* modeGroup,
                                                                     float caseSize, float tileSize,
                                                                     TEditorSelectionSource selection)
    : TTournamentEditor_GroupBox(group), FModeGroup(modeGroup), FCaseSize(caseSize), FTileSize(tileSize),
      FSelection(std::move(selection)) {}

// The index is settled before OnChange is attached, so the closing PickMode call is what brings
// FMode in line with the group. A choice already made in the group is kept. Without a group the
// mode is Libre.
void TTournamentEditor_SuperPositionGB::AfterConstruction() {
    TTournamentEditor_GroupBox::AfterConstruction();
    SetRefreshPeriod(1);
    FDragged = XalNew<TNewListIIEditable>();
    // One of them dying ends what the drag can move.
    FDragged->ClearOnDeath = true;
    if (FModeGroup) {
        FModeGroup->Items = kSnapModeCaptions;
        if (FModeGroup->ItemIndex() < 0) FModeGroup->SetItemIndex(0);
        FModeGroup->OnChange = [this](platform::forms::TControl&) { PickMode(); };
    }
    PickMode();
}

// The input callback goes before FDragged, since OnUserInput works on that list.
void TTournamentEditor_SuperPositionGB::ReleaseResources() {
    delete FInputCallback;
    FInputCallback = nullptr;
    // The window may outlive the panel: its radio group must not call back into it.
    if (FModeGroup) FModeGroup->OnChange = nullptr;
    FModeGroup = nullptr;
    XalFreeAndNil(FDragged);
    TTournamentEditor_GroupBox::ReleaseResources();
}

// Searches the group's direct children first, so a second call returns the same radio group with
// its selection intact instead of adding a duplicate.
platform::forms::TRadioGroup& TTournamentEditor_SuperPositionGB::BuildControls(platform::forms::TGroupBox& group,
                                                                               const std::string& radioName) {
    for (const auto& c : group.Children())
        if (auto* rg = dynamic_cast<platform::forms::TRadioGroup*>(c.get()); rg && rg->Name() == radioName) return *rg;
    auto& rg = group.Add<platform::forms::TRadioGroup>(radioName, "Mode", kSnapModeCaptions);
    rg.SetItemIndex(0);
    return rg;
}

const std::vector<std::string>& TTournamentEditor_SuperPositionGB::ModeCaptions() { return kSnapModeCaptions; }

float TTournamentEditor_SuperPositionGB::WorldCaseSize() {
    TGameWorld* world = WorldContext().GameWorld;
    return world ? world->GetSizeCase() : 0.0f;
}

float TTournamentEditor_SuperPositionGB::TerrainTileSize() {
    auto* scene = TXalGraphicScene_3D_PrincipaleTournament::Global();
    IIGameWorld_NewDalle3D_Principal* terrain = scene ? scene->GetIGameWorld_NewDalle3D_Principal() : nullptr;
    return terrain ? terrain->GetSizeNewDalle3D() : 0.0f;
}

TD3DVector TTournamentEditor_SuperPositionGB::SnapPoint(TEditorSnapMode mode, const TD3DVector& p, float caseSize,
                                                        float tileSize) {
    // Starting from a copy leaves z as it was, and x and y too when the mode's size is refused.
    TD3DVector out = p;
    switch (mode) {
        case TEditorSnapMode::Libre:
            break;
        case TEditorSnapMode::CentreCase:
            // With a case of 680, x = 1500 lies in cell 2 and becomes 2.5 * 680 = 1700; x = -300
            // truncates to cell 0 and becomes 340.
            if (IsSnapSize(caseSize)) out.x = SnapCentre(p.x, caseSize), out.y = SnapCentre(p.y, caseSize);
            break;
        case TEditorSnapMode::CoinCase:
            // With a case of 680, 1500 goes to 1360. Ties go to the even multiple: 340 becomes 0
            // and 1020 becomes 1360.
            if (IsSnapSize(caseSize)) out.x = SnapCorner(p.x, caseSize), out.y = SnapCorner(p.y, caseSize);
            break;
        case TEditorSnapMode::CentreGrandeCase:
            if (IsSnapSize(tileSize)) out.x = SnapCentre(p.x, tileSize), out.y = SnapCentre(p.y, tileSize);
            break;
        case TEditorSnapMode::CoinGrandeCase:
            if (IsSnapSize(tileSize)) out.x = SnapCorner(p.x, tileSize), out.y = SnapCorner(p.y, tileSize);
            break;
        case TEditorSnapMode::CentrePetiteCase: {
            // A case of 680 gives cells of 136, so 1500 becomes 11.5 * 136 = 1564. The size is
            // tested after the division, which also refuses a missing case size of 0.
            const float small = caseSize / 5;
            if (IsSnapSize(small)) out.x = SnapCentre(p.x, small), out.y = SnapCentre(p.y, small);
            break;
        }
    }
    return out;
}

void TTournamentEditor_SuperPositionGB::PickMode() {
    const int index = FModeGroup ? FModeGroup->ItemIndex() : 0;
    // The item index is cast straight to the enum, so kSnapModeCaptions must keep the order of
    // TEditorSnapMode. No selection (-1) falls back to Libre.
    FMode = index >= 0 && index < int(kSnapModeCaptions.size()) ? TEditorSnapMode(index) : TEditorSnapMode::Libre;
}

void TTournamentEditor_SuperPositionGB::OnEditorShow(TTournamentEditorMainForm* form) {
    (void)form;
    FDragging = false;
    // Being shown twice in a row must not create a second callback, as only one pointer is kept to
    // delete.
    if (!FInputCallback) FInputCallback = TUserInputDependantCallbackObject::Create(this);
}

// A drag under way is dropped without a log line; the objects stay where the last step put them.
void TTournamentEditor_SuperPositionGB::OnEditorHide(TTournamentEditorMainForm* form) {
    (void)form;
    delete FInputCallback;
    FInputCallback = nullptr;
    FDragging = false;
}

// On false, `out` is left untouched, so the caller must test the result before using it.
bool TTournamentEditor_SuperPositionGB::SnapPickedPoint(TD3DVector& out) const {
    TTourInfoPick* pick = TTourInfoPick::Global();
    if (!pick || !pick->PickedPoint()) return false;
    out = Snap(pick->GetPickPoint());
    return true;
}

void TTournamentEditor_SuperPositionGB::OnUserInput() {
    TVirtualUserInputState* state = CurrentUserInputState();
    TRectangleSelectionHandler_TournamentEditor* selection = FSelection ? FSelection() : nullptr;
    const bool down = state && state->GetIsRightMouseButtonDown();
    // A new selection version means the recorded objects may no longer be the selected ones, so
    // the drag ends. If the button is still down, the next call starts a fresh drag with the new
    // selection.
    if (!down || !selection || (FDragging && selection->GetSelectionVersion() != FSelectionVersion)) {
        if (FDragging) ReportDragEnd();
        FDragging = false;
        return;
    }
    TTourInfoPick* pick = TTourInfoPick::Global();
    // Without ground under the mouse the picked point is an old one: nothing starts or moves.
    if (!pick || !pick->PickedPoint()) return;
    // The first step only records the starting state and moves nothing. FDragged and
    // FStartPositions are cleared and filled together, so the same index refers to the same object
    // in both; objects that cannot move enter neither.
    if (!FDragging) {
        FDragging = true;
        FSelectionVersion = selection->GetSelectionVersion();
        FDragOrigin = pick->GetPickPoint();
        FDragged->Clear();
        FStartPositions.clear();
        TNewListIIEditable* selected = selection->GetSelection();
        for (int i = 0; selected && i < selected->GetCount(); ++i) {
            IIEditable* e = selected->GetEditable(i);
            if (!e || !e->CanMove()) continue;
            TD3DVector at{0, 0, 0};
            e->GetEditPosition(at);
            FDragged->Add(e);
            FStartPositions.push_back(at);
        }
        // Reset so that a click without movement reports nothing and DragTo measures its threshold
        // from the start.
        FLastOffset = TD3DVector{0, 0, 0};
        return;
    }
    DragTo(pick->GetPickPoint(), pick->GetPlancherUnderMouse());
}

void TTournamentEditor_SuperPositionGB::ReportDragEnd() const {
    // A click without a move is no drag worth telling.
    if (FDragged->GetCount() == 0 || (FLastOffset.x == 0 && FLastOffset.y == 0 && FLastOffset.z == 0)) return;
    // The offset logged is the mouse's, before snapping, so the first object's actual position is
    // added to show where it landed.
    std::string line = "Editor drag : " + std::to_string(FDragged->GetCount()) + " object(s) moved by " + VecToText(FLastOffset);
    if (IIEditable* first = FDragged->GetCount() > 0 ? FDragged->GetEditable(0) : nullptr) {
        TD3DVector at{0, 0, 0};
        first->GetEditPosition(at);
        line += ", [" + first->GetEditName() + "] now at " + VecToText(at);
    }
    SendDebugMessage(line);
}

// Putting an object on a floor that it carries, or that another dragged object carries, would tie
// it to something moving with the drag. Nil tells DragTo to leave the floors unchanged.
TPlancher* TTournamentEditor_SuperPositionGB::TargetFloor(TPlancher* picked) const {
    if (!picked) return nullptr;
    for (int i = 0; i < FDragged->GetCount(); ++i) {
        IIEditable* e = FDragged->GetEditable(i);
        TNewList* carried = e ? e->GetCarriedPlanchers() : nullptr;
        if (carried && carried->IndexOf(picked) >= 0) return nullptr;
    }
    return picked;
}

void TTournamentEditor_SuperPositionGB::DragTo(const TD3DVector& ground, TPlancher* groundFloor) {
    TD3DVector offset{0, 0, 0};
    // Measured from the drag's origin rather than the previous step, so snapping errors do not add
    // up. The threshold below compares with the last applied offset, so slow movements accumulate
    // until they exceed 1.
    VecSub(ground, FDragOrigin, offset);
    TPlancher* target = TargetFloor(groundFloor);
    // A still mouse costs nothing.
    if (VecDistance(offset, FLastOffset) <= 1.0f) return;
    // A dragged object that died emptied the list: the counts no longer match and nothing moves.
    const int count = FDragged->GetCount() == int(FStartPositions.size()) ? FDragged->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        IIEditable* e = FDragged->GetEditable(i);
        if (!e) continue;
        // In CentreCase mode with a case of 680, a start x of 340 and an offset of 700 give 1040,
        // which snaps to 1020.
        const TD3DVector p = Snap(VecAdd(FStartPositions[size_t(i)], offset));
        // Tested at the object's own snapped point, not at the mouse: in a group drag, those
        // landing outside the target keep their floor.
        if (target && target->IsPointInside(p)) e->SetEditPlancher(target);
        e->SetEditPosition(p);
    }
    FLastOffset = offset;
}
