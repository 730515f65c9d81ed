#include "platform/forms/FormOverlay.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <string>

#include "platform/Application.h"
#include "platform/forms/ImGuiForms.h"

namespace platform::forms {

struct TFormOverlay::TGui {
    SDL_Window* Window = nullptr;
    SDL_GLContext Gl = nullptr;
    ImGuiContext* Context = nullptr;

    // Runs `fn` with the overlay's ImGui context current, the caller's restored after.
    template <class F>
    auto With(F&& fn) {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(Context);
        struct TRestore {
            ImGuiContext* P;
            ~TRestore() { ImGui::SetCurrentContext(P); }
        } restore{previous};
        return fn();
    }

    ~TGui() {
        With([] {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            return 0;
        });
        ImGui::DestroyContext(Context);
    }
};

TFormOverlay::TFormOverlay() = default;

TFormOverlay::~TFormOverlay() {
    Uninstall();
    for (TForm* f : FForms) f->ViewRelease = nullptr;
    FGui.reset();
}

void TFormOverlay::Show(TForm& form) {
    if (!IsShown(form)) {
        FForms.push_back(&form);
        form.ViewRelease = [this, &form] { FForms.erase(std::remove(FForms.begin(), FForms.end(), &form), FForms.end()); };
    }
    if (!form.Visible()) form.Show();
}

void TFormOverlay::Hide(TForm& form) {
    auto it = std::find(FForms.begin(), FForms.end(), &form);
    if (it == FForms.end()) return;
    FForms.erase(it);
    form.ViewRelease = nullptr;
    if (form.Visible()) form.Hide();
}

bool TFormOverlay::IsShown(const TForm& form) const {
    return std::find(FForms.begin(), FForms.end(), &form) != FForms.end();
}

bool TFormOverlay::Attach(void* sdlWindow, void* glContext) {
    FGui.reset();
    if (!sdlWindow || !glContext) return true;
    auto gui = std::make_unique<TGui>();
    gui->Window = static_cast<SDL_Window*>(sdlWindow);
    gui->Gl = static_cast<SDL_GLContext>(glContext);
    gui->Context = ImGui::CreateContext();
    const bool ok = gui->With([&] {
        // No imgui.ini beside the game: the forms place themselves.
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::GetIO().LogFilename = nullptr;
        ImGui::StyleColorsClassic();
        // Opaque backgrounds: what the game draws under a form (a message, a unit) must not show
        // through it.
        ImVec4* colours = ImGui::GetStyle().Colors;
        for (ImGuiCol c : {ImGuiCol_WindowBg, ImGuiCol_PopupBg, ImGuiCol_TitleBg, ImGuiCol_TitleBgActive,
                           ImGuiCol_TitleBgCollapsed, ImGuiCol_MenuBarBg})
            colours[c].w = 1.0f;
        return ImGui_ImplSDL2_InitForOpenGL(gui->Window, gui->Gl) && ImGui_ImplOpenGL3_Init("#version 330");
    });
    if (!ok) return false;
    FGui = std::move(gui);
    return true;
}

bool TFormOverlay::AttachToMainWindow() {
    void* window = Application().NativeWindow();
    SDL_GLContext gl = window ? SDL_GL_GetCurrentContext() : nullptr;
    return window && gl && Attach(window, gl);
}

bool TFormOverlay::Attached() const { return FGui != nullptr; }

bool TFormOverlay::IsOverForm(float x, float y) const {
    for (const TRect& r : FFormRects)
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return true;
    return false;
}

bool TFormOverlay::TakeEvent(const void* sdlEvent) {
    if (!FGui || !sdlEvent || FForms.empty()) return false;
    const auto& e = *static_cast<const SDL_Event*>(sdlEvent);
    // ImGui's capture speaks of where the pointer was at the last frame (an open list drawn
    // beyond its form included); a pointer elsewhere now goes by the forms' rectangles alone.
    const auto SamePoint = [this](int x, int y) { return float(x) == FFramePointerX && float(y) == FFramePointerY; };
    return FGui->With([&] {
        ImGui_ImplSDL2_ProcessEvent(&e);
        const ImGuiIO& io = ImGui::GetIO();
        switch (e.type) {
            case SDL_MOUSEBUTTONDOWN: {
                // ImGui decides its capture at its next frame: a press that comes with the move
                // onto a form would reach the game too, so the forms' rectangles decide as well.
                const auto bit = static_cast<uint32_t>(SDL_BUTTON(e.button.button));
                const bool taken = (io.WantCaptureMouse && SamePoint(e.button.x, e.button.y)) ||
                                   IsOverForm(float(e.button.x), float(e.button.y));
                if (taken) FButtonsTaken |= bit;
                else FButtonsOfGame |= bit;
                return taken;
            }
            case SDL_MOUSEBUTTONUP: {
                const auto bit = static_cast<uint32_t>(SDL_BUTTON(e.button.button));
                if (FButtonsOfGame & bit) {
                    FButtonsOfGame &= ~bit;
                    return false;
                }
                if (FButtonsTaken & bit) {
                    FButtonsTaken &= ~bit;
                    return true;
                }
                return io.WantCaptureMouse;
            }
            case SDL_MOUSEMOTION:
                // A drag the game began follows the pointer over the forms too.
                if (FButtonsOfGame) return false;
                return FButtonsTaken != 0 || (io.WantCaptureMouse && SamePoint(e.motion.x, e.motion.y)) ||
                       IsOverForm(float(e.motion.x), float(e.motion.y));
            case SDL_MOUSEWHEEL: {
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                return (io.WantCaptureMouse && SamePoint(x, y)) || IsOverForm(float(x), float(y));
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
            case SDL_TEXTINPUT:
            case SDL_TEXTEDITING: return io.WantCaptureKeyboard || io.WantTextInput;
            default: return false;
        }
    });
}

void TFormOverlay::Draw() {
    if (FGui && !FForms.empty()) {
        FGui->With([this] {
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplSDL2_NewFrame();
            ImGui::NewFrame();
            const std::vector<TForm*> forms = FForms;
            std::vector<TRect> rects;
            for (size_t i = 0; i < forms.size(); ++i) {
                TForm* f = forms[i];
                if (!f->Visible()) continue;
                // Where the form asks, else cascaded at first: each window's title stays in sight
                // of the others'.
                const bool placed = f->FirstLeft >= 0 && f->FirstTop >= 0;
                ImGui::SetNextWindowPos(placed ? ImVec2(float(f->FirstLeft), float(f->FirstTop))
                                               : ImVec2(float(8 + 32 * i), float(8 + 32 * i)),
                                        ImGuiCond_FirstUseEver);
                ImGui::SetNextWindowSize(ImVec2(float(f->Width), float(f->Height)), ImGuiCond_FirstUseEver);
                // The form's name keeps its window apart from another of the same caption.
                const std::string title = f->Caption + "###" + f->Name();
                bool open = true;
                const ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings | (f->Borderless ? ImGuiWindowFlags_NoDecoration : 0);
                if (ImGui::Begin(title.c_str(), &open, flags)) DrawFormControls(*f, FActions);
                const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
                rects.push_back({at.x, at.y, at.x + size.x, at.y + size.y});
                ImGui::End();
                if (!open) FActions.push_back([f] { f->Close(); });
            }
            FFormRects = std::move(rects);
            FFramePointerX = ImGui::GetIO().MousePos.x;
            FFramePointerY = ImGui::GetIO().MousePos.y;
            ImGui::Render();
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            return 0;
        });
        ++FFrames;
    }
    RunActions();
}

void TFormOverlay::RunActions() {
    while (!FActions.empty()) {
        std::vector<std::function<void()>> now;
        now.swap(FActions);
        for (auto& a : now) a();
    }
    // A form closed or hidden by its own controls leaves the overlay.
    const std::vector<TForm*> forms = FForms;
    for (TForm* f : forms)
        if (!f->Visible()) Hide(*f);
}

void TFormOverlay::Install() {
    TApplication& app = Application();
    app.SetEventFilter([this](const void* e) { return TakeEvent(e); });
    app.SetOverlay([this] { Draw(); });
    FInstalled = true;
}

void TFormOverlay::Uninstall() {
    if (!FInstalled) return;
    TApplication& app = Application();
    app.SetEventFilter(nullptr);
    app.SetOverlay(nullptr);
    FInstalled = false;
}

}  // namespace platform::forms
