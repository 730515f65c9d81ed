#pragma once
// The form service of a display: each shown form gets an SDL window with an OpenGL 3.3 context
// and a Dear ImGui context of its own. The view only draws the model and forwards input: what
// the user does is queued during the frame and applied through the model's operations after
// it, so an event that opens another form never runs inside a frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/FormService.h"

namespace platform::forms {

// The form's controls into the current ImGui window (the overlay draws forms so); what the user
// does is queued in `actions`, to run after the frame.
void DrawFormControls(TForm& form, std::vector<std::function<void()>>& actions);

class TImGuiForms : public TFormService {
public:
    TImGuiForms();
    ~TImGuiForms() override;

    TModalResult ShowModal(TForm& form) override;
    void RunUntil(TForm& form, const std::function<bool()>& done) override;
    void ShowModeless(TForm& form) override;
    void Hide(TForm& form) override;

    // Opens the form's window, draws `frames` frames, applies what they queued and closes the
    // window; false with the reason when no window could be opened (tests on a display).
    bool DrawFrames(TForm& form, int frames, std::string* error = nullptr);
    // The title of the open window of the form ("" when none).
    std::string WindowTitle(const TForm& form) const;
    // The client size of the window DrawFrames drew last, and the usable screen it was on.
    struct TDrawnWindow {
        int Width = 0, Height = 0, ScreenWidth = 0, ScreenHeight = 0;
    };
    const TDrawnWindow& LastDrawn() const { return FLastDrawn; }
    // Frames drawn so far in the form's open window (0 when it has none).
    int64_t FramesDrawn(const TForm& form) const;
    // With it on, every frame drawn is read back before it is shown (tests that look at it):
    // RGBA, the top row first; the controls' Drawn rectangles are in the same pixels.
    struct TFramePixels {
        int Width = 0, Height = 0;
        std::vector<uint8_t> Rgba;
    };
    void KeepLastFrame(bool on) { FKeepFrame = on; }
    const TFramePixels& LastFrame() const { return FLastFrame; }

private:
    struct TWindow;
    TWindow* Open(TForm& form, bool modeless, std::string* error);
    void CloseWindow(TForm& form);
    TWindow* Find(const TForm& form) const;
    TWindow* Active() const;
    // True when events came.
    bool Pump();
    void Draw(TWindow& w);
    void DrawAll();
    // Measures the form again and sizes its window (before the window exists when `opening`).
    void Relayout(TWindow& w, bool opening);
    void WaitForEvent(int ms);
    // Fires the due timers of the forms that have windows; nanoseconds until the next (-1: none).
    int64_t RunTimers();
    static constexpr int kQuickFrameMs = 10, kIdleFrameMs = 100;
    void RunActions();
    void Loop(TForm& form, const std::function<bool()>& finished);

    // Clicks given by VARGANTS_FORM_EVENTS ("Form:Control;Form:List#row;…"), each made of
    // window events once that form is the active one and the control can be used: the pointer
    // moved over the control (the X pointer, as a user's hand would), then a left button pressed
    // and released. VARGANTS_FORM_PICTURES=DIR saves each window, as drawn before its click,
    // as DIR/form-NN-Form.tga. For tests that drive the windows as a player would.
    struct TEventStep {
        std::string Form, Control;
        int Row = -1;
    };
    void ReadEventSteps();
    void DriveEvents();
    void SaveFramePicture(const std::string& name);
    std::vector<TEventStep> FEventSteps;
    size_t FEventNext = 0;
    int FEventPhase = 0;
    int64_t FEventFrame = 0;
    int FEventX = 0, FEventY = 0;
    std::string FPictureFolder;

    struct TPending;
    // Events taken from SDL and not handed on yet.
    std::unique_ptr<TPending> FPending;
    std::vector<std::unique_ptr<TWindow>> FWindows;
    std::vector<std::function<void()>> FActions;
    THeadlessForms FFallback;
    TDrawnWindow FLastDrawn;
    TFramePixels FLastFrame;
    bool FKeepFrame = false;
    bool FVideo = false;
};

}  // namespace platform::forms
