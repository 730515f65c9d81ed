#pragma once
// Opening and closing the tournament editor over the running arena. The window is made the
// first time it is shown and kept until the program ends: hiding keeps every panel's state.

#include <functional>
#include <memory>

#include "editor/EditorImports.h"
#include "editor/form/TournamentEditorMainForm.h"

namespace platform::forms {
class TFormOverlay;
}
class TXalKey;

// What the editor keeps for the program's run.
struct TTournamentEditorContext {
    TTournamentEditorContext();
    ~TTournamentEditorContext();
    // Nil until the editor is first shown.
    TTournamentEditorMainForm* MainForm = nullptr;
    // Draws the editor's windows over the game's.
    std::unique_ptr<platform::forms::TFormOverlay> Overlay;
    // What the window is built over; nil: the arena scene and world of the game.
    std::function<TTournamentEditorEnvironment()> Environment;
    // What the editor asks of the program (filled by it; EditorImports()).
    TEditorImports Imports;
};
TTournamentEditorContext& TournamentEditorContext();

// The window of the editor over the arena (made once, at left 0, top 800); the editor-open flag.
void ShowTournamentEditor();
// The editor's windows for an input script's clicks: those drawn over the game, else the main
// window (headless runs keep it as a model); none while the editor is closed. The program puts
// it in the interface's import FormsForInputScript.
std::vector<platform::forms::TForm*> EditorFormsForInputScript();
// Hides the window when there is one; clears the editor-open flag.
void HideTournamentEditor();
// Hides the shown window, else shows it (Ctrl+R).
void ToggleTournamentEditor();
// The program's end (and tests): the window, its panels and the overlay go.
void ReleaseTournamentEditor();
// Saves the editable objects again where the file panel saved them last (Ctrl+Shift+O).
void XalKey_Down_SauveObjets3D(TXalKey* sender);
// The arena scene's camera and viewport, the world's case size and the terrain's tile size.
TTournamentEditorEnvironment ArenaEditorEnvironment();
