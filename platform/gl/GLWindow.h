#pragma once
// The one path by which a window with an OpenGL 3.3 core context is made: the device's window
// and the developer forms' windows alike, so both draw through the same kind of context.

#include <string>

struct SDL_Window;

namespace platform {

struct TGLWindowRequest {
    std::string Caption;
    int Width = 640, Height = 480;
    bool FullScreen = false, Borderless = false, Resizable = false;
    int DepthBits = 24;
    // Multisample count; 0 or 1: none.
    int Samples = 0;
};

struct TGLWindow {
    SDL_Window* Window = nullptr;
    void* Context = nullptr;  // the SDL_GLContext
};

// The video subsystem with the program's hints (no signal handlers of SDL's, closing the last
// window quits nothing); each success is paired with one StopVideoForWindows.
bool StartVideoForWindows(std::string& why);
void StopVideoForWindows();
// Opens a shown window with its context made current; false (and nothing open) with the
// reason otherwise.
bool OpenGLWindow(const TGLWindowRequest& request, TGLWindow& out, std::string& why);
void CloseGLWindow(TGLWindow& w);

}  // namespace platform
