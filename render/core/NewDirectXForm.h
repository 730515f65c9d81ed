#pragma once
// The window the device draws in: what the device start-up needs of it (handle, position,
// outer and client size, window state, border style, shown). The outer size follows the client
// size through the border of the style, as a window manager frames it.

#include <cstdint>

enum class TFormWindowState { Normal, Minimized, Maximized };
enum class TFormBorderStyle { None, Single, Sizeable };

class TfmNewDirectXForm {
public:
    // A side border and a caption bar of a framed window.
    static constexpr int kFrameSide = 4, kFrameCaption = 23;

    explicit TfmNewDirectXForm(uintptr_t handle = 1) : FHandle(handle) {}
    virtual ~TfmNewDirectXForm() = default;

    uintptr_t Handle() const { return FHandle; }
    int Left = 0, Top = 0;
    int Width() const { return FClientWidth + 2 * SideBorder(); }
    int Height() const { return FClientHeight + SideBorder() + TopBorder(); }
    int ClientWidth() const { return FClientWidth; }
    int ClientHeight() const { return FClientHeight; }
    void SetClientSize(int width, int height) {
        FClientWidth = width;
        FClientHeight = height;
    }
    TFormWindowState WindowState = TFormWindowState::Normal;
    TFormBorderStyle BorderStyle = TFormBorderStyle::Single;
    bool Visible = false;
    virtual void Show() { Visible = true; }
    virtual void SetWindowState(TFormWindowState s) { WindowState = s; }
    // A minimised window has no client area.
    int VisibleClientWidth() const { return WindowState == TFormWindowState::Minimized ? 0 : FClientWidth; }
    int VisibleClientHeight() const { return WindowState == TFormWindowState::Minimized ? 0 : FClientHeight; }

private:
    int SideBorder() const { return BorderStyle == TFormBorderStyle::None ? 0 : kFrameSide; }
    int TopBorder() const { return BorderStyle == TFormBorderStyle::None ? 0 : kFrameCaption; }
    uintptr_t FHandle;
    int FClientWidth = 640, FClientHeight = 480;
};
