#pragma once
// Forms drawn inside the game's window, over the arena: each shown form is an ImGui window of
// its caption, drawn after the scenes into the game's framebuffer. Input the forms take (the
// pointer over one of them, typing into a field) is kept from the game: the application asks
// the overlay first through its event filter. The game calls Draw once a frame through the
// application's overlay hook; without a window (headless) the forms are kept as models and only
// the work they queued runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/forms/Form.h"

namespace platform::forms {

class TFormOverlay {
public:
    TFormOverlay();
    ~TFormOverlay();
    TFormOverlay(const TFormOverlay&) = delete;
    TFormOverlay& operator=(const TFormOverlay&) = delete;

    // Drawn in the order shown, the last on top. A form destroyed first leaves on its own.
    void Show(TForm& form);
    void Hide(TForm& form);
    bool IsShown(const TForm& form) const;
    const std::vector<TForm*>& Forms() const { return FForms; }

    // Draws into that SDL window and its current GL context from now on (nulls: headless again).
    // False when the context cannot draw (no OpenGL 3.3).
    bool Attach(void* sdlWindow, void* glContext);
    bool Attached() const;
    // Attach to the application's main window and the GL context current now (the game's,
    // once its device draws there); false without either.
    bool AttachToMainWindow();

    // An SDL event of the game's window, seen before the game: true when a form takes it. A press
    // over a form is the form's even when it comes in the frame the pointer reached it, and a
    // release goes where its press went, so the game never sees half a click.
    bool TakeEvent(const void* sdlEvent);
    // Whether a point of the window lies on a form drawn in the last frame.
    bool IsOverForm(float x, float y) const;
    // One frame: the forms drawn over what the window holds, then what their controls queued.
    void Draw();
    // Runs what the controls queued (Draw does it; tests and headless runs call it).
    void RunActions();
    int64_t FramesDrawn() const { return FFrames; }

    // Makes this overlay the application's: its events go through TakeEvent, its Draw is the
    // overlay hook. Removed again by Uninstall or the overlay's end.
    void Install();
    void Uninstall();

private:
    struct TGui;
    std::unique_ptr<TGui> FGui;
    std::vector<TForm*> FForms;
    struct TRect {
        float Left, Top, Right, Bottom;
    };
    std::vector<TRect> FFormRects;  // the forms' windows as the last frame drew them
    uint32_t FButtonsTaken = 0;     // buttons pressed on a form, by SDL button bit
    uint32_t FButtonsOfGame = 0;    // buttons pressed on the game
    float FFramePointerX = -1, FFramePointerY = -1;  // the pointer where the last frame saw it
    std::vector<std::function<void()>> FActions;
    int64_t FFrames = 0;
    bool FInstalled = false;
};

}  // namespace platform::forms
