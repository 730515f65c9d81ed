/*
 * Starts and stops SDL's video subsystem, and opens and closes windows that carry an OpenGL 3.3
 * core context. Video has to be started before a window is opened. Opening fills the result struct
 * only once window and context both exist; a failure undoes what was made and leaves SDL's error
 * text in why. Closing takes the same struct and empties it.
 */
#include "platform/gl/GLWindow.h"

#include <SDL.h>

#include <algorithm>

#include "platform/DisplayLoss.h"

namespace platform {

bool StartVideoForWindows(std::string& why) {
    // Our own handlers turn SIGINT and SIGTERM into a termination; SDL must not take them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Closing a window is its owner's business, never a quit of the program.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        WatchDisplayConnection();
        return true;
    }
    why = std::string("no video: ") + SDL_GetError();
    return false;
}

void StopVideoForWindows() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

bool OpenGLWindow(const TGLWindowRequest& r, TGLWindow& out, std::string& why) {
    out = {};
    // SDL reads these attributes while creating the window and context, so they come first. They
    // persist for later windows, which is why the multisample values are also written when they
    // are 0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, r.DepthBits);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, r.Samples >= 2 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, r.Samples >= 2 ? r.Samples : 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (r.FullScreen) flags |= SDL_WINDOW_FULLSCREEN;
    if (r.Borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (r.Resizable) flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* window = SDL_CreateWindow(r.Caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          std::max(r.Width, 1), std::max(r.Height, 1), flags);
    if (!window) {
        why = std::string("no window: ") + SDL_GetError();
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context || SDL_GL_MakeCurrent(window, context) != 0) {
        // The error text is fetched before the cleanup below, whose own SDL calls could replace
        // it.
        why = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
        if (context) SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        return false;
    }
    out.Window = window;
    out.Context = context;
    return true;
}

void CloseGLWindow(TGLWindow& w) {
    if (w.Context) {
        // The context is detached before it is deleted, and both steps come before the window is
        // destroyed.
        SDL_GL_MakeCurrent(w.Window, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(w.Context));
    }
    if (w.Window) SDL_DestroyWindow(w.Window);
    w = {};
}

}  // namespace platform
