#pragma once
// The creation panel: every unit type that creates editable objects (decor and marker types)
// in a tree by category and classement; the type chosen is created by a right click in the 3D
// view at the creation snapping panel's point, and becomes the selection.

#include <cstdint>
#include <string>

#include "editor/form/TournamentEditorControl.h"
#include "editor/panels/PositionGB.h"
#include "ui/input/UserInputDispatch.h"

namespace platform::forms {
class TGroupBox;
class TLabel;
class TTreeView;
}  // namespace platform::forms

class IIEditableKreator;
class TNewListIIEditableKreator;
class TQDLDatabase;

// The right-click detection: CreateAtCursor runs on the press of the right button while the
// mouse is inside the screen and the panel is showing.
class TTournamentEditor_CreationUB : public TTournamentEditor_Control, public IIUserInputDependantObject {
    XAL_CLASS(TTournamentEditor_CreationUB, TTournamentEditor_Control)
public:
    TTournamentEditor_CreationUB() = default;
    explicit TTournamentEditor_CreationUB(platform::forms::TControl* control) : TTournamentEditor_Control(control) {}
    void ReleaseResources() override;

    void OnEditorShow(TTournamentEditorMainForm* form) override;
    void OnEditorHide(TTournamentEditorMainForm* form) override;
    bool IsInputRegistered() const { return FInputCallback != nullptr; }

    bool IsUserInputActive() override { return IsShowing(); }
    void OnUserInput() override;
    virtual void CreateAtCursor() {}

protected:
    TUserInputDependantCallbackObject* FInputCallback = nullptr;
    bool FRightWasDown = false;
};

class TTournamentEditor_CreationDecorsTS : public TTournamentEditor_CreationUB {
    XAL_CLASS(TTournamentEditor_CreationDecorsTS, TTournamentEditor_CreationUB)
public:
    static constexpr const char* kTreeName = "CreationDecorsTV";
    static constexpr const char* kLabelName = "CreationDecorsCourantLbl";
    // The branch of the types without a classement.
    static constexpr const char* kNoClassement = "zz Non Classé";

    TTournamentEditor_CreationDecorsTS() = default;
    // The creators are those of the database's unit-type namespace (the global database when nil).
    TTournamentEditor_CreationDecorsTS(platform::forms::TTreeView* tree, platform::forms::TLabel* currentLabel,
                                       TTournamentEditor_CreationPositionGB* pointSource,
                                       TEditorSelectionSource selection, TQDLDatabase* db = nullptr);
    void AfterConstruction() override;
    void ReleaseResources() override;

    // The tree and the current-type label inside the holder: those already there, or new ones.
    static void BuildControls(platform::forms::TGroupBox& holder);

    void CreateAtCursor() override;

    // Every creator of the database's "TypeWarrior" namespace and below, in the database's order.
    void CollectCreators();
    void BuildTree();
    IIEditableKreator* GetCurrentCreator() const { return FCurrentCreator; }
    TNewListIIEditableKreator* GetCreators() const { return FCreators; }

protected:
    void TreeChanged();

    platform::forms::TTreeView* FTreeView = nullptr;
    platform::forms::TLabel* FCurrentLabel = nullptr;
    TNewListIIEditableKreator* FCreators = nullptr;
    IIEditableKreator* FCurrentCreator = nullptr;
    TTournamentEditor_CreationPositionGB* FPointSource = nullptr;
    TEditorSelectionSource FSelection;
    TQDLDatabase* FDatabase = nullptr;
};
