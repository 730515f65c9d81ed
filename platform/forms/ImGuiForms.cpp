/*
 * Shows each form in an SDL window of its own, with its own GL and ImGui context, and rebuilds its
 * picture from the form's model on each frame. The window's size is first measured in a throwaway
 * ImGui context; then a loop hands SDL events to ImGui, draws, and runs what the controls asked
 * for until the form is finished. User input is not applied while drawing: it is queued as
 * closures that run between frames, since they may close windows or start another form's loop
 * inside this one. The newest form that is not modeless takes the input, and the others are only
 * kept painted. Clicks scripted through the environment are pushed as SDL events and so travel the
 * same path as real ones.
 */
#include "platform/forms/ImGuiForms.h"


#include <SDL.h>
#include <imgui.h>
#include <imgui_stdlib.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/forms/FormLayout.h"
#include "platform/forms/Views.h"
#include "platform/gl/GLWindow.h"

namespace platform::forms {

// The few GL entry points the host calls itself, fetched from the context (outside the file's
// private namespace: each window keeps its own set).
using TGLuint = unsigned int;
// A null pointer means the context did not give that entry point. The pointers are kept for each
// window because some platforms hand out different addresses for different contexts.
struct TGl {
    void (*Viewport)(int, int, int, int) = nullptr;
    void (*ClearColor)(float, float, float, float) = nullptr;
    void (*Clear)(unsigned int) = nullptr;
    void (*GenTextures)(int, TGLuint*) = nullptr;
    void (*DeleteTextures)(int, const TGLuint*) = nullptr;
    void (*BindTexture)(unsigned int, TGLuint) = nullptr;
    void (*TexParameteri)(unsigned int, unsigned int, int) = nullptr;
    void (*TexImage2D)(unsigned int, int, int, int, int, int, unsigned int, unsigned int, const void*) = nullptr;
    // Only for reading a frame back (tests): not required.
    void (*ReadPixels)(int, int, int, int, unsigned int, unsigned int, void*) = nullptr;
    // Optional like ReadPixels: Draw checks both before use, and Load does not count them among
    // what it requires.
    void (*PixelStorei)(unsigned int, int) = nullptr;
    // Needs a current GL context. The result is true when the eight entry points that drawing
    // relies on were found; without ReadPixels the forms still work and just no frame is kept.
    bool Load() {
        auto get = [](const char* n) { return SDL_GL_GetProcAddress(n); };
        Viewport = reinterpret_cast<decltype(Viewport)>(get("glViewport"));
        ClearColor = reinterpret_cast<decltype(ClearColor)>(get("glClearColor"));
        Clear = reinterpret_cast<decltype(Clear)>(get("glClear"));
        GenTextures = reinterpret_cast<decltype(GenTextures)>(get("glGenTextures"));
        DeleteTextures = reinterpret_cast<decltype(DeleteTextures)>(get("glDeleteTextures"));
        BindTexture = reinterpret_cast<decltype(BindTexture)>(get("glBindTexture"));
        TexParameteri = reinterpret_cast<decltype(TexParameteri)>(get("glTexParameteri"));
        TexImage2D = reinterpret_cast<decltype(TexImage2D)>(get("glTexImage2D"));
        ReadPixels = reinterpret_cast<decltype(ReadPixels)>(get("glReadPixels"));
        PixelStorei = reinterpret_cast<decltype(PixelStorei)>(get("glPixelStorei"));
        return Viewport && ClearColor && Clear && GenTextures && DeleteTextures && BindTexture && TexParameteri &&
               TexImage2D;
    }
};

namespace {

// Controls that do not give their width get this one, so no width depends on the window's.
constexpr float kItemWidth = 200.0f;
// The room a memo without a size of its own claims while the form is measured. In the real window
// such a memo fills what is left, which would say nothing about the size it needs.
constexpr float kLeastMemoWidth = 300.0f, kLeastMemoHeight = 150.0f;

// Values of the GL standard's enums, named after them: these are handed to the entry points in
// TGl, so they must match the standard exactly.
constexpr unsigned kGlPackAlignment = 0x0D05;
constexpr unsigned kGlColorBufferBit = 0x4000, kGlTexture2D = 0x0DE1, kGlRgba = 0x1908, kGlUnsignedByte = 0x1401,
                   kGlTexMinFilter = 0x2801, kGlTexMagFilter = 0x2800, kGlLinear = 0x2601;

// Each kind of SDL event keeps its window id in a different member of the union, so the type has
// to be looked at before the id is read. Pump uses the id to find the window an event belongs to.
Uint32 EventWindowId(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT: return e.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return e.key.windowID;
        case SDL_TEXTINPUT: return e.text.windowID;
        case SDL_TEXTEDITING: return e.edit.windowID;
        case SDL_MOUSEMOTION: return e.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return e.button.windowID;
        case SDL_MOUSEWHEEL: return e.wheel.windowID;
        // SDL gives no window the id 0, so it stands for "no window in particular" here; Pump
        // gives such events to the active form.
        default: return 0;
    }
}

}  // namespace

// Everything that lives and dies with one form's window. The form itself is not owned: the pointer
// is also the key by which Find recognises the window, so the form has to outlive its entry in
// FWindows.
struct TImGuiForms::TWindow {
    TForm* Form = nullptr;
    bool Modeless = false;
    SDL_Window* Window = nullptr;
    SDL_GLContext Gl = nullptr;
    ImGuiContext* Gui = nullptr;
    TGl Fn;
    // Id 0 means nothing was uploaded yet. Version is the image's version at the last upload; when
    // the two differ, Draw sends the pixels again under the same texture name.
    struct TTexture {
        TGLuint Id = 0;
        uint32_t Version = 0;
    };
    // Texture names belong to this window's GL context, so an image drawn in two windows has an
    // entry in each. The names are deleted in CloseWindow, while that context is still there.
    std::map<const TImage*, TTexture> Textures;
    // The key that the current Layout was computed from. Draw compares it with a fresh one on each
    // frame, so the costly measuring runs only when the key has changed.
    std::string LayoutKey;
    TFormLayout Layout;
    // Raised after each buffer swap. The scripted clicks count with it to know that a frame has
    // really seen the pointer or the button.
    int64_t Frames = 0;

    // The GL context and the ImGui context have to change together: the ImGui backends draw into
    // whatever GL context is current, with the fonts and input state of whatever ImGui context is
    // current. A mix of two windows would draw with texture names of the wrong context.
    void MakeCurrent() const {
        SDL_GL_MakeCurrent(Window, Gl);
        ImGui::SetCurrentContext(Gui);
    }
};

// Events already taken from SDL but not yet handed on. They outlive one call of Pump, which stops
// after a press and leaves the rest for the next round.
struct TImGuiForms::TPending {
    std::deque<SDL_Event> Events;
};

TImGuiForms::TImGuiForms() { ReadEventSteps(); }

// Reads the scripted clicks. "Login:Ok;Games:List#2" gives two steps: a click on Ok in the form
// Login, then one on row 2 of List in the form Games, rows counted from 0. An item that cannot be
// read is reported and skipped, and the others still count.
void TImGuiForms::ReadEventSteps() {
    const char* v = std::getenv("VARGANTS_FORM_EVENTS");
    if (const char* pictures = std::getenv("VARGANTS_FORM_PICTURES")) FPictureFolder = pictures;
    // Set before the early return below, so a picture folder alone, without any steps, already
    // makes Draw read each frame back.
    if (!FPictureFolder.empty()) FKeepFrame = true;
    if (!v) return;
    const std::string all = v;
    size_t start = 0;
    // With "<" a semicolon at the end adds no empty item: for "A:B;" the start reaches 4, the
    // size, and the loop ends. An empty item in the middle is still reported.
    while (start < all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        const std::string item = all.substr(start, end - start);
        start = end + 1;
        const size_t colon = item.find(':');
        // Both names must be there: ":Ok" fails because the colon is at 0, and "Login:" because
        // nothing follows it. The first colon divides the item, so a control's name may contain
        // another one.
        if (colon == std::string::npos || colon == 0 || colon + 1 >= item.size()) {
            std::fprintf(stderr, "[form] VARGANTS_FORM_EVENTS: \"%s\" is not Form:Control, passed over\n", item.c_str());
            continue;
        }
        TEventStep step;
        step.Form = item.substr(0, colon);
        step.Control = item.substr(colon + 1);
        // The last "#" is taken, so earlier ones stay part of the control's name.
        if (const size_t hash = step.Control.rfind('#'); hash != std::string::npos) {
            const std::string row = step.Control.substr(hash + 1);
            char* stop = nullptr;
            const long n = std::strtol(row.c_str(), &stop, 10);
            // A non-zero *stop means characters were left after the number, so "2x" is refused. A
            // number too large for long comes back as its largest value and fails the upper bound,
            // which also keeps the cast to int below in range.
            if (row.empty() || *stop || n < 0 || n > 100000) {
                std::fprintf(stderr, "[form] VARGANTS_FORM_EVENTS: \"%s\" has no row number, passed over\n", item.c_str());
                continue;
            }
            step.Row = int(n);
            step.Control = step.Control.substr(0, hash);
        }
        FEventSteps.push_back(std::move(step));
    }
}

// Writes the frame that Draw last read back; without a folder or a frame it does nothing. The
// number in the name is the step's position counted from 1, so the first step on the form Login
// gives "form-01-Login.tga" and the files sort in the order of the steps.
void TImGuiForms::SaveFramePicture(const std::string& name) {
    if (FPictureFolder.empty() || FLastFrame.Width <= 0 || FLastFrame.Height <= 0) return;
    static constexpr int kMaxSide = 0xFFFF;
    // The Targa header has 16 bits for each side. A larger frame is cut at the right and the
    // bottom, not scaled.
    const int w = std::min(FLastFrame.Width, kMaxSide), h = std::min(FLastFrame.Height, kMaxSide);
    char file[64];
    std::snprintf(file, sizeof file, "/form-%02zu-", FEventNext + 1);
    const std::string path = FPictureFolder + file + name + ".tga";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "[form] %s cannot be written\n", path.c_str());
        return;
    }
    // Uncompressed true-colour Targa, the top row first.
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w & 0xFF), uint8_t(w >> 8),
                                uint8_t(h & 0xFF), uint8_t(h >> 8), 32, 0x28};
    std::fwrite(header, 1, sizeof header, out);
    std::vector<uint8_t> bgra(size_t(w) * 4);
    for (int y = 0; y < h; ++y) {
        // The row's start is computed with the frame's full width, not with w, so that a picture
        // cut to w pixels still begins each row at the right place.
        const uint8_t* row = FLastFrame.Rgba.data() + size_t(y) * size_t(FLastFrame.Width) * 4;
        for (int x = 0; x < w; ++x) {
            // Targa stores blue first while the frame is RGBA, hence the exchange of 0 and 2.
            // Alpha is written as 255, so whatever the framebuffer held there does not make the
            // picture transparent.
            bgra[size_t(x) * 4 + 0] = row[x * 4 + 2];
            bgra[size_t(x) * 4 + 1] = row[x * 4 + 1];
            bgra[size_t(x) * 4 + 2] = row[x * 4 + 0];
            bgra[size_t(x) * 4 + 3] = 255;
        }
        std::fwrite(bgra.data(), 1, bgra.size(), out);
    }
    std::fclose(out);
    std::fprintf(stderr, "[form] picture %s\n", path.c_str());
}

// Plays one scripted click over several frames, a phase at a time: 0 waits for the control and
// moves the pointer, 1 presses, 2 releases and goes on to the next step. Loop calls it once a
// round, after drawing, so the rectangles in Drawn are those of the frame just shown.
void TImGuiForms::DriveEvents() {
    if (FEventNext >= FEventSteps.size()) return;
    TWindow* w = Active();
    const TEventStep& step = FEventSteps[FEventNext];
    if (!w || w->Form->Name() != step.Form || !w->Form->Visible()) {
        // The form went (a click opened another): the step starts again when it comes back.
        FEventPhase = 0;
        return;
    }
    TControl* c = w->Form->Find(step.Control);
    auto* list = dynamic_cast<TListView*>(c);
    // A rectangle with no size means the control has not been drawn yet, so there is nowhere to
    // click. A step with a row also needs a list view that has this row already, which lets a
    // script wait for rows that arrive later.
    const bool usable = c && c->IsUsable() && c->Drawn.Width > 0 && c->Drawn.Height > 0 &&
                        (step.Row < 0 || (list && size_t(step.Row) < list->Items().size()));
    // A few frames first: the window is laid out and shown, and the control stays put.
    constexpr int64_t kSettleFrames = 3, kPhaseFrames = 2;
    if (FEventPhase == 0) {
        // Waiting has no limit here: the step stays the current one until its control can be used,
        // and later steps wait behind it.
        if (!usable || w->Frames < kSettleFrames) return;
        FEventX = c->Drawn.Left + c->Drawn.Width / 2;
        FEventY = c->Drawn.Top + c->Drawn.Height / 2;
        if (step.Row >= 0) {
            // The list's header, then one line a row.
            w->MakeCurrent();
            // The metrics come from the current ImGui context, hence the switch to this window
            // before. With text 13 high and a cell padding of 2 a line is 17, so row 2 is aimed at
            // 17 * 3 + 8.5, 59 pixels below the top: the header is the line before row 0.
            const float line = ImGui::GetTextLineHeight() + 2 * ImGui::GetStyle().CellPadding.y;
            // At most 40 pixels in from the left, so the click lands near the row's start even in
            // a wide list.
            FEventX = c->Drawn.Left + std::min(c->Drawn.Width / 2, 40);
            FEventY = c->Drawn.Top + int(line * float(step.Row + 1) + line / 2);
        }
        // Taken before the pointer moves, so the picture shows the form as it was before this
        // click.
        SaveFramePicture(step.Form);
        SDL_RaiseWindow(w->Window);
        SDL_WarpMouseInWindow(w->Window, FEventX, FEventY);
        // The warp's own motion comes back through the X server, which on a busy machine may
        // deliver it after the press pushed below: the press would land where the pointer was.
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        // Without the window id Pump would not match the event to this window by id.
        move.motion.windowID = SDL_GetWindowID(w->Window);
        move.motion.x = FEventX;
        move.motion.y = FEventY;
        SDL_PushEvent(&move);
        FEventPhase = 1;
        FEventFrame = w->Frames;
        return;
    }
    // ImGui looks at its input once a frame. Two frames between the move and the press let the
    // control become hovered first, and two more between press and release let the press be seen
    // as held.
    if (w->Frames - FEventFrame < kPhaseFrames) return;
    SDL_Event e{};
    e.type = FEventPhase == 1 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(w->Window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = FEventPhase == 1 ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = FEventX;
    e.button.y = FEventY;
    SDL_PushEvent(&e);
    // Counting starts again from here, so the release waits as long after the press as the press
    // did after the move.
    FEventFrame = w->Frames;
    if (FEventPhase == 1) {
        FEventPhase = 2;
        return;
    }
    std::fprintf(stderr, "[form] %s: \"%s\"%s clicked by window events at %d, %d\n", step.Form.c_str(),
                 step.Control.c_str(), step.Row >= 0 ? (" row " + std::to_string(step.Row)).c_str() : "", FEventX,
                 FEventY);
    std::fflush(stderr);
    // The next step starts from its own phase 0, and so waits for its form and control even when
    // they are the same as for this one.
    FEventPhase = 0;
    ++FEventNext;
}

// The newest window goes first. Each call removes its entry from FWindows, which ends the loop;
// the forms must still exist, since CloseWindow clears their hooks.
TImGuiForms::~TImGuiForms() {
    while (!FWindows.empty()) CloseWindow(*FWindows.back()->Form);
}

// Compares addresses, not names, so two forms with the same name keep separate windows. Null means
// the form has no window at present; several callers use this to notice that an action closed it.
TImGuiForms::TWindow* TImGuiForms::Find(const TForm& form) const {
    for (const auto& w : FWindows)
        if (w->Form == &form) return w.get();
    return nullptr;
}

// The form that takes input: the one opened last that is not modeless. Null when there is no
// window or just modeless ones, such as a splash.
TImGuiForms::TWindow* TImGuiForms::Active() const {
    for (auto it = FWindows.rbegin(); it != FWindows.rend(); ++it)
        if (!(*it)->Modeless) return it->get();
    return nullptr;
}

int64_t TImGuiForms::FramesDrawn(const TForm& form) const {
    const TWindow* w = Find(form);
    return w ? w->Frames : 0;
}

std::string TImGuiForms::WindowTitle(const TForm& form) const {
    const TWindow* w = Find(form);
    return w ? SDL_GetWindowTitle(w->Window) : "";
}

// Gives the form a window, or returns null with the reason in `error` when that is asked for. The
// entry is added to FWindows as the last step, so a window that failed halfway is never found by
// Find or Active.
TImGuiForms::TWindow* TImGuiForms::Open(TForm& form, bool modeless, std::string* error) {
    auto fail = [&](const std::string& why) -> TWindow* {
        if (error) *error = why;
        return nullptr;
    };
    if (TWindow* w = Find(form)) {
        // A form that already has a window keeps it, with its contexts and textures; only its mode
        // changes. It is shown again because the form may have been hidden meanwhile.
        w->Modeless = modeless;
        SDL_ShowWindow(w->Window);
        return w;
    }
    if (!FVideo) {
        std::string why;
        if (!StartVideoForWindows(why)) return fail(why);
        // Remembered so that the video system is started once for all windows; CloseWindow stops
        // it with the last of them.
        FVideo = true;
    }
    // A modal form stays above the window it answers for: the form under it, else the main window.
    SDL_Window* owner = nullptr;
    // Asked before the new window joins FWindows, as Active would otherwise return the new one.
    // With nothing under it and no main window, the owner stays null and the form stands alone.
    if (!modeless) owner = Active() ? Active()->Window : static_cast<SDL_Window*>(Application().NativeWindow());
    auto w = std::make_unique<TWindow>();
    w->Form = &form;
    w->Modeless = modeless;
    // There is no SDL window yet, so this only measures the form: the window is then created at
    // its final size instead of being resized in sight of the user.
    Relayout(*w, true);
    TGLWindowRequest request;
    request.Caption = form.Caption;
    request.Width = w->Layout.Window.Width;
    request.Height = w->Layout.Window.Height;
    request.Borderless = form.Borderless;
    request.Resizable = form.Resizable;
    TGLWindow gl;
    std::string why;
    if (!OpenGLWindow(request, gl, why)) return fail(why);
    w->Window = gl.Window;
    w->Gl = static_cast<SDL_GLContext>(gl.Context);
    if (owner) SDL_SetWindowModalFor(w->Window, owner);
    SDL_RaiseWindow(w->Window);
    if (!w->Fn.Load()) {
        // The window is not in FWindows yet, so CloseWindow would not find it: it has to be closed
        // directly.
        CloseGLWindow(gl);
        return fail("no OpenGL 3.3 context: its entry points are missing");
    }
    SDL_GL_SetSwapInterval(1);
    // A form can be opened while another one's context is current, for instance from a click
    // handler. That context is put back below, so the caller goes on where it was.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    w->Gui = ImGui::CreateContext();
    ImGui::SetCurrentContext(w->Gui);
    // No imgui.ini: window layouts are fixed by the forms, and nothing is written to the folder.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().LogFilename = nullptr;
    ImGui::StyleColorsClassic();
    // The backends are set up while the new ImGui context is current and are shut down in
    // CloseWindow under the same one, so each window has its own pair. The shader version below is
    // the one that goes with OpenGL 3.3.
    ImGui_ImplSDL2_InitForOpenGL(w->Window, w->Gl);
    ImGui_ImplOpenGL3_Init("#version 330");
    if (previous) ImGui::SetCurrentContext(previous);
    SDL_Window* native = w->Window;
    // The hook keeps the SDL window, not the entry in FWindows. CloseWindow clears it before the
    // window is destroyed, so it is not left pointing at a dead one.
    form.ViewVisibility = [native](bool visible) {
        if (visible) SDL_ShowWindow(native);
        else SDL_HideWindow(native);
    };
    form.ViewRelease = [this, &form] { CloseWindow(form); };
    // The vector holds pointers to the windows, so a TWindow keeps its address when others are
    // added or removed, and a pointer from Find holds until that window is closed.
    FWindows.push_back(std::move(w));
    return FWindows.back().get();
}

// Does nothing for a form without a window, so callers may close one that an action has closed
// already. The order matters: textures and backends need both contexts, the ImGui context goes
// next, then the GL context, and the SDL window last.
void TImGuiForms::CloseWindow(TForm& form) {
    auto it = std::find_if(FWindows.begin(), FWindows.end(), [&](const auto& w) { return w->Form == &form; });
    if (it == FWindows.end()) return;
    TWindow& w = **it;
    // Cleared first, so that showing, hiding or releasing the form from now on no longer reaches
    // the window being taken down.
    form.ViewVisibility = nullptr;
    form.ViewRelease = nullptr;
    // Another window's contexts may be current. Without this the texture names would be deleted
    // there, where the same numbers can belong to other pictures.
    w.MakeCurrent();
    for (auto& [image, tex] : w.Textures) w.Fn.DeleteTextures(1, &tex.Id);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(w.Gui);
    SDL_GL_MakeCurrent(w.Window, nullptr);
    SDL_GL_DeleteContext(w.Gl);
    SDL_DestroyWindow(w.Window);
    // This destroys the TWindow, so `w` and `it` may not be used after it.
    FWindows.erase(it);
    // No context is current after the deletion above. The newest window left gets its own back, so
    // that code that goes on after a child form closed has valid contexts again.
    if (!FWindows.empty()) FWindows.back()->MakeCurrent();
    if (FWindows.empty() && FVideo) {
        StopVideoForWindows();
        FVideo = false;
    }
}

// Hands events to the active form and returns whether there was one, which tells Loop to draw
// quickly for a while. If a press and its release arrive together, this call stops after the
// press, and the release is handed on in the next call, with a frame drawn between the two.
bool TImGuiForms::Pump() {
    // Every event is taken from SDL at once (the application's own pass below would take what is
    // left), then handed on in order up to the first key or button pressed: a press gets a frame
    // of its own, as its release in the same batch would otherwise undo it before a frame saw it.
    if (!FPending) FPending = std::make_unique<TPending>();
    SDL_Event e;
    while (SDL_PollEvent(&e)) FPending->Events.push_back(e);
    bool any = false;
    while (!FPending->Events.empty()) {
        e = FPending->Events.front();
        FPending->Events.pop_front();
        any = true;
        const Uint32 id = EventWindowId(e);
        TWindow* target = nullptr;
        for (const auto& w : FWindows)
            if (id && SDL_GetWindowID(w->Window) == id) target = w.get();
        TWindow* active = Active();
        // A close request for the main window goes to the application; one for the active form
        // asks that form to close.
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
            SDL_Window* main = static_cast<SDL_Window*>(Application().NativeWindow());
            // A window already gone (its close arriving late) closes nothing.
            if (!target && main && id == SDL_GetWindowID(main)) Application().HandleMessage({kMsgClose, 0, 0});
            else if (target && target == active) {
                TForm* f = target->Form;
                // Queued like a click, not run here: closing may run handlers that close windows,
                // and this loop still holds pointers to them.
                FActions.push_back([f] { f->Close(); });
            }
            // Closing a window under a modal one, or the splash, waits for the modal one.
            continue;
        }
        if (e.type == SDL_QUIT) continue;
        // Input for a window under the active form is dropped here, which is what makes the active
        // form modal. Events without a window id go to the active form.
        if (active && (!id || target == active)) {
            active->MakeCurrent();
            ImGui_ImplSDL2_ProcessEvent(&e);
        }
        if (e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN) break;
    }
    // Signals and posted messages; the window events are all ours to hand on.
    Application().ProcessMessages(false);
    return any;
}

namespace {

using TActions = std::vector<std::function<void()>>;

using TTextureFn = std::function<ImTextureID(TImage&)>;

// Declared ahead because the drawing is recursive: DrawControls draws a control, and a group or a
// page draws its children through DrawControls again.
void DrawControls(const std::vector<std::unique_ptr<TControl>>& controls, size_t from, size_t to, TActions& actions,
                  const TTextureFn& texture, bool measuring);

// The last item's rectangle, in pixels of the window.
TControl::TRect ItemRect() {
    // Has to be called right after the item it is meant for, as ImGui remembers just the last one.
    // Any item drawn in between, such as the rows of an open list, would give its own rectangle
    // instead.
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    return {int(a.x), int(a.y), int(b.x - a.x), int(b.y - a.y)};
}

// Ctrl adds or removes one, Shift takes the run from the last one clicked.
TSelectMode ClickMode() {
    // Shift wins when both keys are held. The mode is read at the moment of the click and stored
    // in the queued action, as the keys may be up by the time it runs.
    const ImGuiIO& io = ImGui::GetIO();
    return io.KeyShift ? TSelectMode::Range : io.KeyCtrl ? TSelectMode::Toggle : TSelectMode::Replace;
}

// Draws one level of the tree and calls itself for open nodes. The model decides what is open: its
// state is set before each node, and a click on the arrow shows up as a difference that is queued
// for InputExpand.
void DrawTreeNodes(TTreeView& tree, const std::vector<std::unique_ptr<TTreeNode>>& nodes, TActions& actions, bool measuring) {
    for (const auto& n : nodes) {
        TTreeNode& node = *n;
        ImGui::PushID(&node);
        ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
        if (node.Selected) flags |= ImGuiTreeNodeFlags_Selected;
        if (node.Children().empty()) flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
        ImGui::SetNextItemOpen(node.Expanded);
        // The text goes through "%s", so a percent sign in it is not taken as a format. The label
        // is the same for each node, and the pushed address is what keeps their ids apart.
        const bool open = ImGui::TreeNodeEx("##node", flags, "%s", node.Text.c_str());
        if (!measuring) node.Drawn = ItemRect();
        // A click on the arrow opens or closes the node and leaves the selection alone.
        if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) {
            const TSelectMode mode = ClickMode();
            actions.push_back([&tree, &node, mode] { tree.InputSelect(node, mode); });
        }
        if (!node.Children().empty() && open != node.Expanded)
            actions.push_back([&tree, &node, open] { tree.InputExpand(node, open); });
        // TreeNodeEx pushes a level for an open node, which TreePop must undo. Nodes without
        // children carry NoTreePushOnOpen, so they must not be popped, even though they can count
        // as open.
        if (open && !node.Children().empty()) {
            DrawTreeNodes(tree, node.Children(), actions, measuring);
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
}

void DrawListView(TListView& list, float width, TActions& actions) {
    // A table needs at least one column; a list without any gets a single one with an empty
    // caption.
    const int columns = std::max<int>(int(list.Columns.size()), 1);
    // Used when the list gives no height: one line more than Rows, for the header. With 5 rows and
    // a line of 17 pixels that is 6 * 17 + 6 = 108.
    const float height = float(std::max(list.Rows, 1) + 1) * ImGui::GetTextLineHeightWithSpacing() + 6;
    const ImGuiTableFlags flags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY |
                                  ImGuiTableFlags_Resizable | ImGuiTableFlags_Sortable | ImGuiTableFlags_SortTristate;
    // EndTable may be called only when BeginTable returned true, so the refusal has to leave the
    // function at once.
    if (!ImGui::BeginTable("##list", columns, flags, ImVec2(width > 0 ? width : 0, list.Height > 0 ? float(list.Height) : height)))
        return;
    // Keeps the header row in place while the rows scroll under it.
    ImGui::TableSetupScrollFreeze(0, 1);
    for (int i = 0; i < columns; ++i) {
        const TListColumn column = size_t(i) < list.Columns.size() ? list.Columns[size_t(i)] : TListColumn{};
        ImGuiTableColumnFlags flags = column.Width > 0 ? ImGuiTableColumnFlags_WidthFixed : 0;
        // The table starts from the model's order (none: the rows as added).
        if (i == list.SortColumn())
            flags |= ImGuiTableColumnFlags_DefaultSort |
                     (list.SortAscending() ? ImGuiTableColumnFlags_PreferSortAscending : ImGuiTableColumnFlags_PreferSortDescending);
        ImGui::TableSetupColumn(column.Caption.c_str(), flags, float(column.Width));
    }
    ImGui::TableHeadersRow();
    // The model sorts; the table only reports the order the user asked for.
    if (ImGuiTableSortSpecs* sort = ImGui::TableGetSortSpecs(); sort && sort->SpecsDirty) {
        if (sort->SpecsCount > 0) {
            const int column = sort->Specs[0].ColumnIndex;
            const bool ascending = sort->Specs[0].SortDirection != ImGuiSortDirection_Descending;
            // The table also reports the order it started with, which came from the model.
            // Comparing first keeps that report from being sent back as a request of the user.
            if (column != list.SortColumn() || ascending != list.SortAscending())
                actions.push_back([&list, column, ascending] { list.InputSortBy(column, ascending); });
        }
        // ImGui leaves this flag to the program; uncleared, the same order would be looked at on
        // each frame.
        sort->SpecsDirty = false;
    }
    for (size_t r = 0; r < list.Items().size(); ++r) {
        const TListRow& row = list.Items()[r];
        ImGui::TableNextRow();
        ImGui::PushID(int(r));
        for (int col = 0; col < columns; ++col) {
            ImGui::TableSetColumnIndex(col);
            const std::string cell = list.Cell(int(r), col);
            if (col == 0) {
                // The first cell is a selectable across all columns, so a click anywhere on the
                // row selects it. An empty cell gets a hidden label, as an item needs something to
                // make its id from.
                if (ImGui::Selectable(cell.empty() ? "##row" : cell.c_str(), row.Selected,
                                      ImGuiSelectableFlags_SpanAllColumns)) {
                    const TSelectMode mode = ClickMode();
                    actions.push_back([&list, r, mode] { list.InputSelect(int(r), mode); });
                }
            } else {
                ImGui::TextUnformatted(cell.c_str());
            }
        }
        ImGui::PopID();
    }
    ImGui::EndTable();
}

// Each row has its name as a tree node in the first column and its editor in the second. As in the
// tree, the model holds what is expanded and selected, and children are drawn by the same
// function, one level deeper.
void DrawPropertyRows(TPropertyGrid& grid, const std::vector<std::unique_ptr<TPropertyRow>>& rows, TActions& actions, bool measuring) {
    for (const auto& r : rows) {
        TPropertyRow& row = *r;
        ImGui::PushID(&row);
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_SpanFullWidth | ImGuiTreeNodeFlags_OpenOnArrow;
        if (row.Children().empty()) flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
        if (grid.SelectedRow() == &row) flags |= ImGuiTreeNodeFlags_Selected;
        ImGui::SetNextItemOpen(row.Expanded);
        const bool open = ImGui::TreeNodeEx("##row", flags, "%s", row.Name.c_str());
        if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) actions.push_back([&grid, &row] { grid.InputSelect(row); });
        if (!row.Children().empty() && open != row.Expanded)
            actions.push_back([&grid, &row, open] { grid.InputExpand(row, open); });
        ImGui::TableSetColumnIndex(1);
        const float button = row.Ellipsis ? ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.x : 0.0f;
        // The editor takes the rest of the cell less the room for the "..." button, and never less
        // than 20 pixels, so it can still be clicked in a very narrow column.
        ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - button, 20.0f));
        // Covers the editor and the "..." button: a read-only row offers neither, but it can still
        // be selected and expanded by its name.
        ImGui::BeginDisabled(row.ReadOnly);
        if (!row.ValueList.empty()) {
            const bool listed = ImGui::BeginCombo("##value", row.Value.c_str());
            // Read before the list's entries are drawn, since these would become the last item.
            if (!measuring) row.Drawn = ItemRect();
            if (listed) {
                for (size_t i = 0; i < row.ValueList.size(); ++i) {
                    ImGui::PushID(int(i));
                    if (ImGui::Selectable(row.ValueList[i].c_str(), row.ValueList[i] == row.Value)) {
                        // The action gets a copy of the text: the list of values may have changed
                        // by the time it runs.
                        const std::string v = row.ValueList[i];
                        actions.push_back([&grid, &row, v] { grid.InputValue(row, v); });
                    }
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            }
        } else {
            // The value goes to the model when the user leaves the cell, as a grid does.
            std::string text = row.Value;
            ImGui::InputText("##value", &text);
            if (!measuring) row.Drawn = ItemRect();
            if (ImGui::IsItemDeactivatedAfterEdit()) actions.push_back([&grid, &row, text] { grid.InputValue(row, text); });
        }
        if (row.Ellipsis) {
            ImGui::SameLine();
            if (ImGui::Button("...")) actions.push_back([&grid, &row] { grid.InputEllipsis(row); });
        }
        ImGui::EndDisabled();
        if (open && !row.Children().empty()) {
            DrawPropertyRows(grid, row.Children(), actions, measuring);
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
}

// Draws the entries of one menu and calls itself for submenus. A hidden item takes its whole
// submenu with it. An item with entries of its own only opens them and never queues a click.
void DrawMenuItems(TMenu& menu, const std::vector<std::unique_ptr<TMenuItem>>& items, TActions& actions) {
    for (const auto& i : items) {
        TMenuItem& item = *i;
        if (!item.Visible) continue;
        if (item.IsSeparator()) {
            ImGui::Separator();
            continue;
        }
        ImGui::PushID(&item);
        if (!item.Items().empty()) {
            if (ImGui::BeginMenu(item.ShownCaption().c_str(), item.Enabled)) {
                DrawMenuItems(menu, item.Items(), actions);
                ImGui::EndMenu();
            }
        } else if (ImGui::MenuItem(item.ShownCaption().c_str(), nullptr, item.Checked, item.Enabled)) {
            actions.push_back([&menu, &item] { menu.InputClick(item); });
        }
        ImGui::PopID();
    }
}

// A view of the larger controls; false when `c` is not one of them.
bool DrawView(TControl& c, float width, TActions& actions, const TTextureFn& texture, bool measuring) {
    const char* label = c.Caption.c_str();
    switch (c.Kind()) {
        case TControlKind::PageControl: {
            auto& pages = static_cast<TPageControl&>(c);
            // The tab bar draws just the tabs; the page's controls follow under it, as a group of
            // their own. This lets the measuring pass draw the pages that have no open tab.
            if (!c.Caption.empty()) ImGui::TextUnformatted(label);
            if (ImGui::BeginTabBar("##tabs")) {
                for (int i = 0; i < pages.PageCount(); ++i) {
                    TTabSheet& page = pages.Page(i);
                    if (!page.TabVisible) continue;
                    // The model's page is the one shown; a click asks the model to change it.
                    const ImGuiTabItemFlags flags = i == pages.ActivePageIndex() && !measuring ? ImGuiTabItemFlags_SetSelected : 0;
                    ImGui::PushID(i);
                    const bool shown = ImGui::BeginTabItem(page.Caption.c_str(), nullptr, flags);
                    // Kept apart from the page's Drawn rectangle: this one is the tab that is
                    // clicked.
                    if (!measuring) page.Tab = ItemRect();
                    if (ImGui::IsItemClicked() && i != pages.ActivePageIndex())
                        actions.push_back([&pages, i] { pages.InputPage(i); });
                    if (shown) ImGui::EndTabItem();
                    ImGui::PopID();
                }
                ImGui::EndTabBar();
            }
            // Measuring takes the largest page, so the window does not change size with the tab.
            for (int i = 0; i < pages.PageCount(); ++i) {
                TTabSheet& page = pages.Page(i);
                // When drawing, the model's Visible flag picks the page. When measuring, all pages
                // with a visible tab are drawn, whichever is active.
                if (!(measuring ? page.TabVisible : page.Visible)) continue;
                ImGui::PushID(&page);
                ImGui::BeginGroup();
                ImGui::BeginDisabled(!page.Enabled);
                DrawControls(page.Children(), 0, page.Children().size(), actions, texture, measuring);
                ImGui::EndDisabled();
                ImGui::EndGroup();
                ImGui::PopID();
                // On one line the pages take the height of the tallest; one below the other they
                // would take the sum of their heights.
                if (measuring) ImGui::SameLine();
            }
            if (measuring) ImGui::NewLine();
            return true;
        }
        case TControlKind::TabSheet: {
            // Outside a page control: drawn as a group.
            auto& page = static_cast<TTabSheet&>(c);
            DrawControls(page.Children(), 0, page.Children().size(), actions, texture, measuring);
            return true;
        }
        case TControlKind::TreeView: {
            auto& tree = static_cast<TTreeView&>(c);
            if (!c.Caption.empty()) ImGui::TextUnformatted(label);
            // A tree without a size of its own gets 240 by 200. It scrolls inside its frame, so
            // the number of nodes does not change the room the form needs.
            const ImVec2 size(width > 0 ? width : 240.0f, c.Height > 0 ? float(c.Height) : 200.0f);
            ImGui::BeginChild("##tree", size, true);
            DrawTreeNodes(tree, tree.Roots(), actions, measuring);
            ImGui::EndChild();
            return true;
        }
        case TControlKind::ListView: {
            if (!c.Caption.empty()) ImGui::TextUnformatted(label);
            DrawListView(static_cast<TListView&>(c), width, actions);
            return true;
        }
        case TControlKind::PropertyGrid: {
            auto& grid = static_cast<TPropertyGrid&>(c);
            if (!c.Caption.empty()) ImGui::TextUnformatted(label);
            const ImGuiTableFlags flags = ImGuiTableFlags_BordersInner | ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg |
                                          ImGuiTableFlags_ScrollY;
            const ImVec2 size(width > 0 ? width : 320.0f, c.Height > 0 ? float(c.Height) : 240.0f);
            if (ImGui::BeginTable("##grid", 2, flags, size)) {
                ImGui::TableSetupColumn("Propriete");
                ImGui::TableSetupColumn("Valeur");
                DrawPropertyRows(grid, grid.Rows(), actions, measuring);
                ImGui::EndTable();
            }
            return true;
        }
        // The menu is a row of buttons inside the form. A button with entries opens a popup under
        // its own pushed id, so all of them can share the name "##sub"; a button without entries
        // is a command by itself.
        case TControlKind::MainMenu: {
            auto& menu = static_cast<TMenu&>(c);
            bool first = true;
            for (const auto& i : menu.Items()) {
                if (!i->Visible) continue;
                if (!first) ImGui::SameLine();
                first = false;
                ImGui::PushID(i.get());
                if (i->Items().empty()) {
                    if (ImGui::Button(i->ShownCaption().c_str())) {
                        TMenuItem& item = *i;
                        actions.push_back([&menu, &item] { menu.InputClick(item); });
                    }
                } else if (ImGui::Button(i->ShownCaption().c_str())) {
                    ImGui::OpenPopup("##sub");
                }
                if (ImGui::BeginPopup("##sub")) {
                    DrawMenuItems(menu, i->Items(), actions);
                    ImGui::EndPopup();
                }
                ImGui::PopID();
            }
            // `first` is still true when no item is visible. An empty item is drawn then, so that
            // the rectangle taken afterwards belongs to this menu and not to the control before
            // it.
            if (first) ImGui::Dummy(ImVec2(0, 0));
            return true;
        }
        case TControlKind::PopupMenu: {
            auto& menu = static_cast<TPopupMenu&>(c);
            if (measuring) return true;
            // The model says whether the menu is open. The popup is opened when ImGui does not
            // have it open yet; if ImGui has closed it, the branch below tells the model.
            if (menu.IsOpen() && !ImGui::IsPopupOpen("##popup")) ImGui::OpenPopup("##popup");
            if (ImGui::BeginPopup("##popup")) {
                DrawMenuItems(menu, menu.Items(), actions);
                ImGui::EndPopup();
            } else if (menu.IsOpen()) {
                // Closed by a click elsewhere or Escape.
                actions.push_back([&menu] { menu.CloseUp(); });
            }
            return true;
        }
        default: return false;
    }
}

// `measuring`: drawn in a window as large as it likes, to see how much room the controls take;
// sizes that fill the window (negative widths, a memo without a size) then take their least.
void DrawControl(TControl& c, TActions& actions, const TTextureFn& texture, bool measuring) {
    // Zero leaves the width to ImGui or the control's default, and a negative one fills the
    // window. When measuring, the window is far larger than any screen, so filling it would make
    // the form enormous; such a width counts as zero then.
    float width = float(c.Width);
    if (measuring && width < 0) width = 0;
    // Buttons take their width as a size argument. For a group the setting would stay pending and
    // land on the first control inside it.
    if (width > 0 && c.Kind() != TControlKind::Button && c.Kind() != TControlKind::Group) ImGui::SetNextItemWidth(width);
    const char* label = c.Caption.c_str();
    if (DrawView(c, width, actions, texture, measuring)) {
        if (!c.Hint.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", c.Hint.c_str());
        return;
    }
    switch (c.Kind()) {
        case TControlKind::Label: ImGui::TextUnformatted(label); break;
        case TControlKind::Button: {
            // A button is never narrower than its caption.
            const float least = ImGui::CalcTextSize(label, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
            // A Width of 75 with a caption 90 wide and a padding of 4 on each side becomes 98.
            // Zero and negative widths are left to ImGui.
            if (width > 0 && width < least) width = least;
            // Only dimmed, a disabled button kept its colour and looked like the others: it is
            // drawn grey with a faint caption, and stays so under the mouse.
            const bool off = !c.IsUsable();
            if (off) {
                const ImVec4 grey(0.32f, 0.32f, 0.32f, 0.60f);
                ImGui::PushStyleColor(ImGuiCol_Button, grey);
                ImGui::PushStyleColor(ImGuiCol_ButtonHovered, grey);
                ImGui::PushStyleColor(ImGuiCol_ButtonActive, grey);
                ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            }
            if (ImGui::Button(label, ImVec2(width, float(c.Height)))) actions.push_back([&c] { c.Click(); });
            // Four colours were pushed, so four are popped. `off` was read once before the button,
            // so push and pop agree.
            if (off) ImGui::PopStyleColor(4);
            break;
        }
        case TControlKind::CheckBox: {
            auto& box = static_cast<TCheckBox&>(c);
            // ImGui changes this copy; the box itself changes when the action runs, so its
            // handlers are not called in the middle of a frame. The other inputs below work the
            // same way.
            bool v = box.Checked;
            if (ImGui::Checkbox(label, &v)) actions.push_back([&box, v] { box.InputChecked(v); });
            break;
        }
        case TControlKind::RadioGroup: {
            auto& group = static_cast<TRadioGroup&>(c);
            if (!c.Caption.empty()) ImGui::TextUnformatted(label);
            ImGui::Indent();
            for (size_t i = 0; i < group.Items.size(); ++i) {
                ImGui::PushID(int(i));
                // Starts a new line every Columns items: with 3 columns, items 0, 3 and 6 begin a
                // line and the others follow on it.
                if (group.Columns > 1 && i % size_t(group.Columns) != 0) ImGui::SameLine();
                if (ImGui::RadioButton(group.Items[i].c_str(), group.ItemIndex() == int(i)))
                    actions.push_back([&group, i] { group.InputIndex(int(i)); });
                ImGui::PopID();
            }
            ImGui::Unindent();
            break;
        }
        case TControlKind::ComboBox: {
            auto& combo = static_cast<TComboBox&>(c);
            const std::string shown = combo.Editable ? combo.Text : combo.Selected();
            // An editable combo is made of two items: a text field, and next to it a combo reduced
            // to its arrow by NoPreview.
            if (combo.Editable) {
                std::string text = combo.Text;
                if (ImGui::InputText("##text", &text)) actions.push_back([&combo, text] { combo.InputText(text); });
                ImGui::SameLine();
            }
            if (ImGui::BeginCombo(label, shown.c_str(), combo.Editable ? ImGuiComboFlags_NoPreview : 0)) {
                for (size_t i = 0; i < combo.Items.size(); ++i) {
                    ImGui::PushID(int(i));
                    if (ImGui::Selectable(combo.Items[i].c_str(), combo.ItemIndex() == int(i)))
                        actions.push_back([&combo, i] { combo.InputIndex(int(i)); });
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            }
            break;
        }
        case TControlKind::ListBox: {
            auto& list = static_cast<TListBox&>(c);
            const float rows = float(std::max(list.Rows, 1)) * ImGui::GetTextLineHeightWithSpacing() + 4;
            if (ImGui::BeginListBox(label, ImVec2(width, c.Height > 0 ? float(c.Height) : rows))) {
                for (size_t i = 0; i < list.Items.size(); ++i) {
                    ImGui::PushID(int(i));
                    if (ImGui::Selectable(list.Items[i].c_str(), list.ItemIndex() == int(i)))
                        actions.push_back([&list, i] { list.InputIndex(int(i)); });
                    ImGui::PopID();
                }
                ImGui::EndListBox();
            }
            break;
        }
        case TControlKind::Edit: {
            auto& edit = static_cast<TEdit&>(c);
            // Each change of the text is queued at once, and leaving the field queues Exit after
            // it, so when both fall in one frame the model has the new text before Exit runs.
            std::string text = edit.Text;
            const ImGuiInputTextFlags flags = edit.ReadOnly ? ImGuiInputTextFlags_ReadOnly : 0;
            if (ImGui::InputText(label, &text, flags)) actions.push_back([&edit, text] { edit.InputText(text); });
            if (ImGui::IsItemDeactivatedAfterEdit()) actions.push_back([&edit] { edit.Exit(); });
            break;
        }
        case TControlKind::NumberEdit: {
            auto& num = static_cast<TNumberEdit&>(c);
            if (num.Decimals <= 0) {
                int v = int(num.Value());
                // The step is at least 1 here, as a smaller one would be cut to 0 as an integer
                // and leave the field without its step buttons.
                if (ImGui::InputInt(label, &v, int(std::max(num.Step, 1.0))))
                    actions.push_back([&num, v] { num.InputValue(v); });
            } else {
                double v = num.Value();
                char format[16];
                // Builds the format for the number: 2 decimals give "%.2f". The limit of 9 keeps
                // it to a single digit.
                std::snprintf(format, sizeof format, "%%.%df", std::min(num.Decimals, 9));
                if (ImGui::InputDouble(label, &v, num.Step, num.Step * 10, format))
                    actions.push_back([&num, v] { num.InputValue(v); });
            }
            break;
        }
        case TControlKind::TrackBar: {
            auto& bar = static_cast<TTrackBar&>(c);
            int v = bar.Position();
            if (ImGui::SliderInt(label, &v, bar.Min, bar.Max)) actions.push_back([&bar, v] { bar.InputPosition(v); });
            break;
        }
        case TControlKind::Memo: {
            auto& memo = static_cast<TMemo&>(c);
            // A size of -1 makes the memo fill the width or height that is left in the window.
            ImVec2 size(width > 0 ? width : -1.0f, c.Height > 0 ? float(c.Height) : -1.0f);
            if (measuring) size = ImVec2(size.x > 0 ? size.x : kLeastMemoWidth, size.y > 0 ? size.y : kLeastMemoHeight);
            if (!c.Caption.empty()) ImGui::TextUnformatted(label);
            if (memo.ReadOnly) {
                ImGui::BeginChild("##memo", size, true);
                ImGui::PushTextWrapPos(0.0f);
                // Passed as a range with its end, so the text is not read as a format and is not
                // copied. A wrap position of 0 breaks the lines at the right edge of the frame.
                ImGui::TextUnformatted(memo.Text.data(), memo.Text.data() + memo.Text.size());
                ImGui::PopTextWrapPos();
                ImGui::EndChild();
            } else {
                std::string text = memo.Text;
                if (ImGui::InputTextMultiline("##memo", &text, size))
                    actions.push_back([&memo, text] { memo.InputText(text); });
            }
            break;
        }
        case TControlKind::Image: {
            auto& image = static_cast<TImage&>(c);
            const ImVec2 size(c.Width > 0 ? float(c.Width) : float(std::max(image.PixelWidth, 1)),
                              c.Height > 0 ? float(c.Height) : float(std::max(image.PixelHeight, 1)));
            // The texture function is asked only when there is a picture. Without an id an empty
            // item of the same size is drawn, so the controls around it do not move when the
            // picture arrives.
            const ImTextureID id = image.HasPicture() ? texture(image) : ImTextureID(nullptr);
            if (id) ImGui::Image(id, size);
            else ImGui::Dummy(size);
            break;
        }
        case TControlKind::Group: {
            auto& group = static_cast<TGroupBox&>(c);
            // Makes everything inside count as one item, so the rectangle and the hint belong to
            // the whole group and not to its last control.
            ImGui::BeginGroup();
            if (!c.Caption.empty()) {
                ImGui::TextUnformatted(label);
                ImGui::Separator();
            }
            ImGui::Indent();
            DrawControls(group.Children(), 0, group.Children().size(), actions, texture, measuring);
            ImGui::Unindent();
            ImGui::EndGroup();
            break;
        }
        default: break;  // the larger controls drew above
    }
    if (!c.Hint.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", c.Hint.c_str());
}

void DrawControls(const std::vector<std::unique_ptr<TControl>>& controls, size_t from, size_t to, TActions& actions,
                  const TTextureFn& texture, bool measuring) {
    // Draws a part of the list, so the body and the footer of a form can be drawn separately.
    // SameLine is ignored for the first control of the part: the one before it, if any, was drawn
    // elsewhere.
    for (size_t i = from; i < to && i < controls.size(); ++i) {
        const auto& c = controls[i];
        if (!c->Visible) continue;
        if (c->SameLine && i > from) ImGui::SameLine();
        // The control's address keeps the ids apart, so two buttons with the same caption do not
        // answer for each other.
        ImGui::PushID(c.get());
        ImGui::BeginDisabled(!c->Enabled);
        DrawControl(*c, actions, texture, measuring);
        ImGui::EndDisabled();
        // Positions from the measuring pass belong to another window, so they must not replace
        // those of the last real frame, where the scripted clicks aim.
        if (!measuring) c->Drawn = ItemRect();
        ImGui::PopID();
    }
}

}  // namespace

namespace {

// The form's controls in the window's ImGui frame: the body in a child that scrolls when it has
// less room than it needs, the footer below it. `footerHeight` is the footer's measured height.
void DrawForm(TForm& form, int footerHeight, TActions& actions, const TTextureFn& texture) {
    const auto& controls = form.Controls();
    const size_t foot = FooterStart(form);
    const float reserve = foot < controls.size() ? float(footerHeight) + ImGui::GetStyle().ItemSpacing.y : 0.0f;
    // Each window, the child too, starts its own item widths: set in both, as when measuring.
    if (foot > 0) {
        // A negative height leaves that much free below the child. With a footer of 23 and a
        // spacing of 4 the body ends 27 pixels above the bottom; with no footer, 0 lets it fill
        // the window.
        ImGui::BeginChild("##body", ImVec2(0, -reserve), false, ImGuiWindowFlags_HorizontalScrollbar);
        ImGui::PushItemWidth(kItemWidth);
        DrawControls(controls, 0, foot, actions, texture, false);
        ImGui::PopItemWidth();
        ImGui::EndChild();
    }
    ImGui::PushItemWidth(kItemWidth);
    DrawControls(controls, foot, controls.size(), actions, texture, false);
    ImGui::PopItemWidth();
}

}  // namespace

// Draws the controls into an ImGui window that the caller has open, without a separate footer. The
// actions are appended to the caller's list, and the caller has to run them once its frame is
// finished.
void DrawFormControls(TForm& form, std::vector<std::function<void()>>& actions) {
    // No textures in another program's context: pictures are drawn as empty frames.
    const TTextureFn texture = [](TImage&) { return ImTextureID(nullptr); };
    ImGui::PushItemWidth(kItemWidth);
    TActions queued;
    DrawControls(form.Controls(), 0, form.Controls().size(), queued, texture, false);
    ImGui::PopItemWidth();
    for (auto& a : queued) actions.push_back(std::move(a));
}

namespace {

// What changes the room the controls need: their captions, sizes and visibility.
std::string LayoutKey(const TForm& form) {
    // A form of 400 by 300 with one visible button "Ok" of width 75 gives "400x300|Ok:75x0". What
    // is not in the key, such as the number of rows in a list, does not by itself lead to a new
    // layout.
    std::string key = std::to_string(form.Width) + "x" + std::to_string(form.Height);
    form.ForEach([&key](TControl& c) {
        key += c.Visible ? '|' : '-';
        key += c.Caption;
        key += ':' + std::to_string(c.Width) + 'x' + std::to_string(c.Height);
    });
    return key;
}

// The part of the display that task bars and the like leave free. Without a window, or when its
// display is not known, the first display counts; if SDL cannot tell the size, 1024 by 768 is
// assumed.
TFormSize ScreenOf(SDL_Window* window) {
    const int display = window ? std::max(SDL_GetWindowDisplayIndex(window), 0) : 0;
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0) return {1024, 768};
    return {r.w, r.h};
}

}  // namespace

// Walks back from the last control over the visible buttons that end the form or answer Enter or
// Escape, and returns the index of the first of them. Memo, Ok, Cancel gives 1. With no such
// button at the end the result is the number of controls, which means no footer; a hidden button
// also stops the walk.
size_t FooterStart(const TForm& form) {
    const auto& controls = form.Controls();
    size_t start = controls.size();
    while (start > 0) {
        const auto* b = dynamic_cast<const TButton*>(controls[start - 1].get());
        if (!b || !b->Visible || !(b->ModalResult != TModalResult::None || b->Default || b->Cancel)) break;
        --start;
    }
    return start;
}

TFormSize RoomOnScreen(const TForm& form, TFormSize screen) {
    // The window manager's title bar and borders, as most draw them.
    constexpr int kFrameWidth = 16, kFrameHeight = 48;
    if (form.Borderless) return screen;
    // A screen of 1920 by 1040 leaves 1904 by 992 for the form. The lower bound of 1 keeps a tiny
    // screen from giving a size of zero or less.
    return {std::max(screen.Width - kFrameWidth, 1), std::max(screen.Height - kFrameHeight, 1)};
}

// Content of 500 by 900 in a form of 400 by 300, on a screen of 1024 by 768: the room is 1008 by
// 720, so the height becomes 720 and the body scrolls. The bar takes 14 pixels, so the width
// becomes 514 and nothing is hidden behind it.
TFormLayout FitForm(const TForm& form, TFormSize content, int footerHeight, TFormSize screen) {
    constexpr int kScrollbar = 14;  // ImGui's default scroll-bar width
    const TFormSize room = RoomOnScreen(form, screen);
    TFormLayout l;
    l.Content = content;
    l.FooterHeight = footerHeight;
    l.Window.Height = std::min(std::max(form.Height, content.Height), room.Height);
    int width = std::max(form.Width, content.Width);
    l.Scrolls = content.Height > l.Window.Height;
    if (l.Scrolls) width = std::max(form.Width, content.Width + kScrollbar);
    l.Window.Width = std::min(width, room.Width);
    // Content can also be too wide for the screen alone; the body then scrolls sideways.
    if (content.Width > l.Window.Width) l.Scrolls = true;
    l.Window.Width = std::max(l.Window.Width, 1);
    l.Window.Height = std::max(l.Window.Height, 1);
    return l;
}

// Draws the form once in an ImGui context of its own, without a window or GL, and reads how much
// room the controls took. Nothing is rendered, the queued actions are thrown away, and the context
// that was current before is put back.
TFormLayout LayOutForm(const TForm& form, TFormSize screen) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Large enough that the window's edge does not limit the controls. The time step is set
    // because ImGui needs a positive one for its frame.
    io.DisplaySize = ImVec2(16384, 16384);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int atlasWidth = 0, atlasHeight = 0;
    // The pixels are not used: the call builds the font atlas, which otherwise the renderer
    // backend would see to, and without it the frame could not start or measure text.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &atlasWidth, &atlasHeight);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    // The same padding as in Draw; if the two differed, the window would come out too large or too
    // small.
    if (form.Borderless) ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##measure", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PushItemWidth(kItemWidth);
    const auto& controls = form.Controls();
    const size_t foot = FooterStart(form);
    TActions ignored;
    // Any id other than null will do, as this frame is never rendered. It makes an image take the
    // same path as in the real window.
    const TTextureFn texture = [](TImage&) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)); };
    ImVec2 body(0, 0), footer(0, 0);
    if (foot > 0) {
        // The group turns the controls into one item whose size can be read. Body and footer are
        // measured apart because the footer's height is also needed alone, for the room DrawForm
        // reserves.
        ImGui::BeginGroup();
        DrawControls(controls, 0, foot, ignored, texture, true);
        ImGui::EndGroup();
        body = ImGui::GetItemRectSize();
    }
    if (foot < controls.size()) {
        ImGui::BeginGroup();
        DrawControls(controls, foot, controls.size(), ignored, texture, true);
        ImGui::EndGroup();
        footer = ImGui::GetItemRectSize();
    }
    ImGui::PopItemWidth();
    const ImVec2 pad = ImGui::GetStyle().WindowPadding;
    const float spacing = foot > 0 && foot < controls.size() ? ImGui::GetStyle().ItemSpacing.y : 0.0f;
    ImGui::End();
    if (form.Borderless) ImGui::PopStyleVar();
    ImGui::EndFrame();
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(previous);
    const auto up = [](float v) { return int(std::ceil(v)); };
    // The wider of the two parts sets the width, and the heights add up. A body of 300 by 200 over
    // a footer of 160 by 23, with a padding of 8 and a spacing of 4, gives 316 by 243. Fractions
    // are rounded up so that no control is cut by a pixel.
    const TFormSize content{up(std::max(body.x, footer.x) + 2 * pad.x), up(body.y + spacing + footer.y + 2 * pad.y)};
    return FitForm(form, content, up(footer.y), screen);
}

// Measures the form again and makes the window follow. The key is stored along with the layout, so
// Draw does not ask again until something changes. When opening there is no window yet, and the
// layout alone is the result.
void TImGuiForms::Relayout(TWindow& w, bool opening) {
    w.LayoutKey = LayoutKey(*w.Form);
    w.Layout = LayOutForm(*w.Form, ScreenOf(opening ? nullptr : w.Window));
    if (!w.Window) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(w.Window, &width, &height);
    if (width == w.Layout.Window.Width && height == w.Layout.Window.Height) return;
    SDL_SetWindowSize(w.Window, w.Layout.Window.Width, w.Layout.Window.Height);
    // A window that grew keeps its whole frame on the screen.
    const int display = std::max(SDL_GetWindowDisplayIndex(w.Window), 0);
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(display, &r) != 0) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    // If the borders cannot be found out they stay 0, and only the inner area is kept on the
    // screen.
    SDL_GetWindowBordersSize(w.Window, &top, &left, &bottom, &right);
    int x = 0, y = 0;
    SDL_GetWindowPosition(w.Window, &x, &y);
    // Moves the window left if it sticks out on the right, but never past the left edge. At x =
    // 1200, 800 wide with a border of 8 on a display of 1920, it goes to 1112. The outer max comes
    // last, so the left edge, and the title bar in the line below, win when both cannot fit.
    const int nx = std::max(std::min(x, r.x + r.w - w.Layout.Window.Width - right), r.x + left);
    const int ny = std::max(std::min(y, r.y + r.h - w.Layout.Window.Height - bottom), r.y + top);
    if (nx != x || ny != y) SDL_SetWindowPosition(w.Window, nx, ny);
}

// One frame of one window. What the controls ask for is added to FActions and is left there for
// the caller to run or drop.
void TImGuiForms::Draw(TWindow& w) {
    w.MakeCurrent();
    // The model may change its caption or layout (a window that grows): the window follows.
    if (w.Form->Caption != SDL_GetWindowTitle(w.Window)) SDL_SetWindowTitle(w.Window, w.Form->Caption.c_str());
    // Has to come before the frame starts: measuring runs an ImGui frame of its own, and the new
    // window size is picked up when the backend begins this one.
    if (LayoutKey(*w.Form) != w.LayoutKey) Relayout(w, false);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
    if (w.Form->Borderless) ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##form", nullptr, flags);
    auto texture = [&w](TImage& image) -> ImTextureID {
        auto& tex = w.Textures[&image];
        // Uploads the picture on first use and again when its version changes. This runs while the
        // controls are drawn, when this window's GL context is current.
        if (!tex.Id || tex.Version != image.Version) {
            if (!tex.Id) w.Fn.GenTextures(1, &tex.Id);
            w.Fn.BindTexture(kGlTexture2D, tex.Id);
            // GL's default minifying filter expects mipmaps, and only level 0 is uploaded; without
            // this setting the texture would be incomplete and its picture would not show.
            w.Fn.TexParameteri(kGlTexture2D, kGlTexMinFilter, int(kGlLinear));
            w.Fn.TexParameteri(kGlTexture2D, kGlTexMagFilter, int(kGlLinear));
            w.Fn.TexImage2D(kGlTexture2D, 0, int(kGlRgba), image.PixelWidth, image.PixelHeight, 0, kGlRgba,
                            kGlUnsignedByte, image.Pixels.data());
            tex.Version = image.Version;
        }
        return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex.Id));
    };
    DrawForm(*w.Form, w.Layout.FooterHeight, FActions, texture);
    // While a text field has the keyboard, Enter and Escape belong to it and must not press the
    // form's buttons. The `false` passed below ignores key repeat, so a key held down counts once.
    if (!w.Modeless && !io.WantTextInput) {
        TForm* f = w.Form;
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false))
            FActions.push_back([f] { f->PressEnter(); });
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
            FActions.push_back([f] { f->PressEscape(); });
    }
    ImGui::End();
    if (w.Form->Borderless) ImGui::PopStyleVar();
    ImGui::Render();
    // The viewport is in framebuffer pixels, which on a scaled display are more than the window's
    // units: a width of 800 at scale 2 needs 1600.
    w.Fn.Viewport(0, 0, int(io.DisplaySize.x * io.DisplayFramebufferScale.x),
                  int(io.DisplaySize.y * io.DisplayFramebufferScale.y));
    w.Fn.ClearColor(0.2f, 0.2f, 0.22f, 1.0f);
    w.Fn.Clear(kGlColorBufferBit);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Read before the swap, since the back buffer's content is undefined after it.
    if (FKeepFrame && w.Fn.ReadPixels) {
        int fw = 0, fh = 0;
        SDL_GL_GetDrawableSize(w.Window, &fw, &fh);
        FLastFrame.Width = fw;
        FLastFrame.Height = fh;
        FLastFrame.Rgba.assign(size_t(std::max(fw, 0)) * size_t(std::max(fh, 0)) * 4, 0);
        // Rows are packed without padding, so each one is exactly fw * 4 bytes, as the flip below
        // assumes.
        if (w.Fn.PixelStorei) w.Fn.PixelStorei(kGlPackAlignment, 1);
        w.Fn.ReadPixels(0, 0, fw, fh, kGlRgba, kGlUnsignedByte, FLastFrame.Rgba.data());
        // GL reads from the bottom row up.
        const size_t row = size_t(fw) * 4;
        // Exchanges the rows pairwise from the outside in; with an odd height the middle one stays
        // where it is.
        for (int y = 0; y < fh / 2; ++y)
            std::swap_ranges(FLastFrame.Rgba.begin() + ptrdiff_t(size_t(y) * row),
                             FLastFrame.Rgba.begin() + ptrdiff_t(size_t(y + 1) * row),
                             FLastFrame.Rgba.begin() + ptrdiff_t(size_t(fh - 1 - y) * row));
    }
    SDL_GL_SwapWindow(w.Window);
    ++w.Frames;
}

// Runs until nothing is left, so what an action queues is still done in the same call.
void TImGuiForms::RunActions() {
    while (!FActions.empty()) {
        TActions now;
        // The batch is taken out before it runs. An action may open a modal form whose own loop
        // calls this function again; that inner call must not find the actions already being run,
        // nor change the vector under this loop.
        now.swap(FActions);
        for (auto& a : now) a();
    }
}

void TImGuiForms::DrawAll() {
    // Every visible window each frame: a form under a modal one, the splash and the main window
    // behind them keep their pictures. Only the active form takes input.
    TWindow* active = Active();
    for (size_t i = 0; i < FWindows.size(); ++i) {
        TWindow& w = *FWindows[i];
        if (!w.Form->Visible() || (SDL_GetWindowFlags(w.Window) & SDL_WINDOW_HIDDEN)) continue;
        if (&w == active) {
            Draw(w);
        } else {
            // Sets the active form's actions aside, lets this window draw into an empty list, and
            // puts them back. What the inactive window queued is left in `ignored` and dies with
            // it.
            TActions ignored;
            ignored.swap(FActions);
            Draw(w);
            ignored.swap(FActions);
        }
    }
    Application().PresentMainWindow();
}

// A round hands on input, runs actions, draws, runs actions again, and then gives the timers their
// turn. The end conditions are checked after each step that can run handlers, because these may
// finish the form, hide it or close its window, and drawing needs that window.
void TImGuiForms::Loop(TForm& form, const std::function<bool()>& finished) {
    // Frames follow what happens: a few quick ones after input or a change, then one in a while,
    // so a window nobody touches costs next to nothing.
    int quickFrames = 3;
    while (!finished() && form.Visible() && !Application().Terminated()) {
        if (Pump()) quickFrames = 3;
        if (!FActions.empty()) quickFrames = 3;
        RunActions();
        if (finished() || !form.Visible() || Application().Terminated()) break;
        if (!Find(form)) break;
        DrawAll();
        DriveEvents();
        if (!FActions.empty()) quickFrames = 3;
        RunActions();
        if (finished() || !form.Visible() || Application().Terminated() || !Find(form)) break;
        // The time until the next timer is due, or a negative value when none is running; it
        // shortens the wait below.
        const int64_t timerNs = RunTimers();
        if (finished() || !form.Visible() || Application().Terminated() || !Find(form)) break;
        if (!FActions.empty()) quickFrames = 3;
        RunActions();
        // Events held back after a press are no longer in SDL's queue, so waiting there would not
        // wake up for them; the next round starts at once instead.
        const bool waiting = FPending && !FPending->Events.empty();
        int waitMs = quickFrames > 0 ? kQuickFrameMs : kIdleFrameMs;
        // Rounded up, so the loop does not wake just before the timer is due: 2,300,000 ns become
        // 3 ms. At least 1 ms keeps a timer that is already due from giving a wait of zero.
        if (timerNs >= 0) waitMs = std::min(waitMs, int(std::max<int64_t>((timerNs + 999999) / 1000000, 1)));
        if (!waiting) WaitForEvent(waitMs);
        if (quickFrames > 0) --quickFrames;
    }
}

int64_t TImGuiForms::RunTimers() {
    // Every form with a window, the ones hidden under a child too (their timers go on, as the
    // session list's keeps the session's messages flowing while a fighter is chosen). A handler
    // may open or close windows: each form is looked up again before its turn.
    std::vector<TForm*> forms;
    // A copy of the list, because a timer's handler may add or remove windows while the loop below
    // runs.
    for (const auto& w : FWindows) forms.push_back(w->Form);
    int64_t next = -1;
    for (TForm* f : forms) {
        if (!Find(*f)) continue;
        const int64_t wait = f->RunTimers(Clock().NowNs());
        // Keeps the shortest wait of all forms; -1 stays when no form has a timer running.
        if (wait >= 0 && (next < 0 || wait < next)) next = wait;
    }
    return next;
}

void TImGuiForms::WaitForEvent(int ms) {
    // Through the clock when it is not the system's (tests): never blocks then.
    if (dynamic_cast<TManualClock*>(&Clock())) {
        SleepMs(ms);
        return;
    }
    // With a null event SDL only waits and leaves the event in its queue, where Pump then takes
    // it.
    SDL_WaitEventTimeout(nullptr, ms);
}

TModalResult TImGuiForms::ShowModal(TForm& form) {
    std::string why;
    if (!Open(form, false, &why)) {
        std::fprintf(stderr, "[form] %s: %s; answered without a window\n", form.Name().c_str(), why.c_str());
        // If no window can be opened, the form is answered as in a headless run, so the caller
        // gets a result all the same.
        return FFallback.ShowModal(form);
    }
    // Cleared before the loop, which ends as soon as a result is set: one left from an earlier
    // showing would end it at once.
    form.ModalResult = TModalResult::None;
    form.Show();
    Loop(form, [&] { return form.ModalResult != TModalResult::None; });
    CloseWindow(form);
    // The loop also ends when the form is closed or the application is terminated, with no button
    // pressed; both count as Cancel.
    if (form.ModalResult == TModalResult::None) form.ModalResult = TModalResult::Cancel;
    form.Hide();
    return form.ModalResult;
}

// Unlike ShowModal this leaves the window open when `done` holds and the form is still visible, so
// that a later call finds the same window through Open and goes on with it.
void TImGuiForms::RunUntil(TForm& form, const std::function<bool()>& done) {
    std::string why;
    if (!Open(form, false, &why)) {
        std::fprintf(stderr, "[form] %s: %s; answered without a window\n", form.Name().c_str(), why.c_str());
        FFallback.RunUntil(form, done);
        return;
    }
    if (!form.Visible()) form.Show();
    Loop(form, done);
    // A form closed by the user has no window left to show.
    if (!form.Visible()) CloseWindow(form);
}

void TImGuiForms::ShowModeless(TForm& form) {
    if (!Open(form, true, nullptr)) {
        // Without a window the form is still marked as shown, so the program can treat it alike in
        // both cases.
        form.Show();
        return;
    }
    form.Show();
    // Two frames: the first lays the controls out.
    for (int i = 0; i < 2; ++i) Draw(*Find(form));
    // A modeless form takes no input, so nothing that drawing it queued is to be run later.
    FActions.clear();
}

void TImGuiForms::Hide(TForm& form) {
    // Closing first clears the visibility hook, so hiding the form afterwards changes only the
    // model.
    CloseWindow(form);
    form.Hide();
}

// Shows the form for a given number of frames without waiting for an answer, then closes it. It
// returns false only when no window could be opened.
bool TImGuiForms::DrawFrames(TForm& form, int frames, std::string* error) {
    if (!Open(form, false, error)) return false;
    form.Show();
    for (int i = 0; i < frames && Find(form); ++i) {
        Pump();
        // Looked up anew after Pump, because handling messages may have closed the window; the
        // actions run after drawing may do the same, which the loop's own condition catches.
        if (TWindow* w = Find(form)) Draw(*w);
        RunActions();
    }
    // The sizes are recorded only if the window is still there; otherwise FLastDrawn keeps what it
    // had before.
    if (TWindow* w = Find(form)) {
        SDL_GetWindowSize(w->Window, &FLastDrawn.Width, &FLastDrawn.Height);
        const TFormSize screen = ScreenOf(w->Window);
        FLastDrawn.ScreenWidth = screen.Width;
        FLastDrawn.ScreenHeight = screen.Height;
    }
    CloseWindow(form);
    form.Hide();
    return true;
}

}  // namespace platform::forms
