#pragma once
// Snapping and dragging of editable objects: a right drag in the 3D view moves the selected
// objects by the ground offset under the mouse, each new position snapped to the world's cases,
// the terrain's big tiles or a fifth of a case; the creation panel takes its drop point from the
// same snapping rule.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/form/TournamentEditorControl.h"
#include "foundation/math/D3DVector.h"
#include "ui/input/UserInputDispatch.h"

namespace platform::forms {
class TRadioGroup;
}  // namespace platform::forms

class TNewListIIEditable;
class TPlancher;
class TRectangleSelectionHandler_TournamentEditor;

// Where a panel finds the editor's selection handler: the window makes the handler after the
// panels, so they ask for it when they need it (nil: no selection yet).
using TEditorSelectionSource = std::function<TRectangleSelectionHandler_TournamentEditor*()>;

// The radio group's items, in order.
enum class TEditorSnapMode : int32_t {
    Libre = 0,
    CentreCase = 1,
    CoinCase = 2,
    CentreGrandeCase = 3,
    CoinGrandeCase = 4,
    CentrePetiteCase = 5,
};

class TTournamentEditor_SuperPositionGB : public TTournamentEditor_GroupBox, public IIUserInputDependantObject {
    XAL_CLASS(TTournamentEditor_SuperPositionGB, TTournamentEditor_GroupBox)
public:
    TTournamentEditor_SuperPositionGB() = default;
    // The radio group's items become the six modes; sizes are the world's case and the
    // terrain's tile (0 when there is none: modes on that size keep the point).
    TTournamentEditor_SuperPositionGB(platform::forms::TGroupBox* group, platform::forms::TRadioGroup* modeGroup,
                                      float caseSize, float tileSize, TEditorSelectionSource selection);
    void AfterConstruction() override;
    void ReleaseResources() override;

    // The mode radio group named `radioName` inside the group: the one already there, or a new one.
    static platform::forms::TRadioGroup& BuildControls(platform::forms::TGroupBox& group, const std::string& radioName);
    static const std::vector<std::string>& ModeCaptions();
    // The sizes the window gives its two instances: the game world's case and the principal
    // scene's terrain tile, 0 when there is no world or no terrain.
    static float WorldCaseSize();
    static float TerrainTileSize();
    // The point snapped by a mode: only x and y change. A mode whose size is not a positive
    // finite number keeps the point.
    static TD3DVector SnapPoint(TEditorSnapMode mode, const TD3DVector& p, float caseSize, float tileSize);

    void OnEditorShow(TTournamentEditorMainForm* form) override;
    void OnEditorHide(TTournamentEditorMainForm* form) override;

    TD3DVector Snap(const TD3DVector& p) const { return SnapPoint(FMode, p, FCaseSize, FTileSize); }
    // The ground point picked under the mouse this frame, snapped; false when the pick found no
    // ground (the old point is not under the mouse then).
    bool SnapPickedPoint(TD3DVector& out) const;

    TEditorSnapMode GetMode() const { return FMode; }
    bool IsDragging() const { return FDragging; }
    bool IsInputRegistered() const { return FInputCallback != nullptr; }
    TNewListIIEditable* GetDragged() const { return FDragged; }

    bool IsUserInputActive() override { return IsShowing(); }
    // One step of the right-button drag.
    void OnUserInput() override;

protected:
    void PickMode();
    void StartDrag();
    void DragTo(const TD3DVector& ground, TPlancher* groundFloor);
    // Logs where a drag that moved something left the objects.
    void ReportDragEnd() const;
    // The floor under the mouse, unless a dragged object carries it (a bridge over its own deck).
    TPlancher* TargetFloor(TPlancher* picked) const;

    TUserInputDependantCallbackObject* FInputCallback = nullptr;
    platform::forms::TRadioGroup* FModeGroup = nullptr;
    TEditorSnapMode FMode = TEditorSnapMode::Libre;
    float FCaseSize = 0;
    float FTileSize = 0;
    TEditorSelectionSource FSelection;
    bool FDragging = false;
    int32_t FSelectionVersion = 0;
    TD3DVector FDragOrigin{0, 0, 0};
    TD3DVector FLastOffset{0, 0, 0};
    std::vector<TD3DVector> FStartPositions;
    TNewListIIEditable* FDragged = nullptr;
};

// Edition tab: drags the selection.
class TTournamentEditor_EditionPositionGB : public TTournamentEditor_SuperPositionGB {
    XAL_CLASS(TTournamentEditor_EditionPositionGB, TTournamentEditor_SuperPositionGB)
public:
    using TTournamentEditor_SuperPositionGB::TTournamentEditor_SuperPositionGB;
    static constexpr const char* kRadioName = "EditionPositionModeRG";
    static platform::forms::TRadioGroup& BuildControls(platform::forms::TGroupBox& group) {
        return TTournamentEditor_SuperPositionGB::BuildControls(group, kRadioName);
    }
};

// Creation tab: the point source of the creation panel (it drags the selection the same way).
class TTournamentEditor_CreationPositionGB : public TTournamentEditor_SuperPositionGB {
    XAL_CLASS(TTournamentEditor_CreationPositionGB, TTournamentEditor_SuperPositionGB)
public:
    using TTournamentEditor_SuperPositionGB::TTournamentEditor_SuperPositionGB;
    static constexpr const char* kRadioName = "CreationPositionModeRG";
    static platform::forms::TRadioGroup& BuildControls(platform::forms::TGroupBox& group) {
        return TTournamentEditor_SuperPositionGB::BuildControls(group, kRadioName);
    }
};
