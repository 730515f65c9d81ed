/*
 * Connects the developer keys to the editor's objects by filling the shared KeyCommandHooks table
 * with small functions. These functions hold no pointers: each press looks up the current
 * recorder, cursor follower or editor form again, so a key pressed when one of them is absent
 * finds null and does nothing. CreateAviRecorderForKeys fills the table and
 * ReleaseAviRecorderForKeys empties it before it frees the editor and the recorder.
 */
#include "editor/EditorKeyCommands.h"

#include "editor/benchmark/BenchmarkKeys.h"
#include "editor/debug/DebugFollowCursor.h"
#include "editor/debug/DebugStatReset.h"
#include "editor/form/TournamentEditor.h"
#include "editor/form/TournamentEditorMainForm.h"
#include "editor/panels/EditionClipBoard.h"
#include "editor/video/AviRecorder.h"
#include "ui/keys/KeyCommandHooks.h"

namespace {
// Null when there is no current recorder or when it is of another type, so every caller tests the
// result.
TAviRecorder* KeyAviRecorder() { return dynamic_cast<TAviRecorder*>(CurrentAviRecorder()); }
// The editor's clipboard, once its window exists.
TTournamentEditor_ClipBoard* EditorClipBoard() {
    TTournamentEditorMainForm* form = TournamentEditorContext().MainForm;
    return form ? dynamic_cast<TTournamentEditor_ClipBoard*>(form->ClipBoard()) : nullptr;
}
}  // namespace

void CreateAviRecorderForKeys() {
    // The new pointer is not kept here: the functions below reach the recorder through
    // CurrentAviRecorder().
    if (!CurrentAviRecorder()) XalNew<TAviRecorder>();
    TKeyCommandHooks& h = KeyCommandHooks();
    h.IsRecording = [] {
        TAviRecorder* r = KeyAviRecorder();
        return r && r->IsRecording();
    };
    // The hook receives the file first and the rate second, while Open takes them the other way
    // round.
    h.StartRecording = [](const std::string& file, int framesPerSecond) {
        if (TAviRecorder* r = KeyAviRecorder()) r->Open(framesPerSecond, file);
    };
    h.StopRecording = [] {
        if (TAviRecorder* r = KeyAviRecorder()) r->Close();
    };
    h.ToggleRecordingPause = [] {
        if (TAviRecorder* r = KeyAviRecorder()) r->TogglePause();
    };
    h.StartProfiler = [](bool threshold) {
        StartDebugStatistics(threshold ? kDebugStatModeThreshold : kDebugStatModeNormal);
    };
    h.TestEffectsReloaded = [] { TDebugFollowCursor::CreateWhenNone(); };
    h.TestEffectParam = []() -> TSuperXalObject* { return TDebugFollowCursor::Find(); };
    h.ToggleEditor = [] { ToggleTournamentEditor(); };
    // Ctrl+C and Ctrl+V act on the clipboard panels on screen (the Edition tab's).
    h.ClipboardCopy = [] { CopyInShowingClipBoards(EditorClipBoard()); };
    h.ClipboardPaste = [] { PasteInShowingClipBoards(EditorClipBoard()); };
    // Ctrl+F11: the inspector on the editor's selected object.
    h.ShowObjectInspector = [] {
        if (TTournamentEditorMainForm* form = TournamentEditorContext().MainForm) form->InspectSelectedEditable();
    };
    BindBenchmarkKeys();
}

void ReleaseAviRecorderForKeys() {
    // The answers are emptied first, so that no key command can call through them into the editor
    // or the recorder once these are released.
    TKeyCommandHooks& h = KeyCommandHooks();
    h.IsRecording = nullptr;
    h.StartRecording = nullptr;
    h.StopRecording = nullptr;
    h.ToggleRecordingPause = nullptr;
    h.StartProfiler = nullptr;
    h.TestEffectsReloaded = nullptr;
    h.TestEffectParam = nullptr;
    h.ToggleEditor = nullptr;
    h.ClipboardCopy = nullptr;
    h.ClipboardPaste = nullptr;
    h.ShowObjectInspector = nullptr;
    ReleaseTournamentEditor();
    if (TAviRecorder* r = KeyAviRecorder()) {
        // The recording is closed while the recorder still exists, then its memory is freed.
        r->Close();
        XalFree(r);
    }
}
