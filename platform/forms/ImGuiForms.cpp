#include "platform/forms/ImGuiForms.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_stdlib.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/Application.h"
#include "platform/gl/GLWindow.h"

namespace platform::forms {

namespace {

// The few GL entry points the host calls itself, fetched from the context.
using TGLuint = unsigned int;
struct TGl {
    void (*Viewport)(int, int, int, int) = nullptr;
    void (*ClearColor)(float, float, float, float) = nullptr;
    void (*Clear)(unsigned int) = nullptr;
    void (*GenTextures)(int, TGLuint*) = nullptr;
    void (*DeleteTextures)(int, const TGLuint*) = nullptr;
    void (*BindTexture)(unsigned int, TGLuint) = nullptr;
    void (*TexParameteri)(unsigned int, unsigned int, int) = nullptr;
    void (*TexImage2D)(unsigned int, int, int, int, int, int, unsigned int, unsigned int, const void*) = nullptr;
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
        return Viewport && ClearColor && Clear && GenTextures && DeleteTextures && BindTexture && TexParameteri &&
               TexImage2D;
    }
};
constexpr unsigned kGlColorBufferBit = 0x4000, kGlTexture2D = 0x0DE1, kGlRgba = 0x1908, kGlUnsignedByte = 0x1401,
                   kGlTexMinFilter = 0x2801, kGlTexMagFilter = 0x2800, kGlLinear = 0x2601;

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
        default: return 0;
    }
}

}  // namespace

struct TImGuiForms::TWindow {
    TForm* Form = nullptr;
    bool Modeless = false;
    SDL_Window* Window = nullptr;
    SDL_GLContext Gl = nullptr;
    ImGuiContext* Gui = nullptr;
    TGl Fn;
    struct TTexture {
        TGLuint Id = 0;
        uint32_t Version = 0;
    };
    std::map<const TImage*, TTexture> Textures;

    void MakeCurrent() const {
        SDL_GL_MakeCurrent(Window, Gl);
        ImGui::SetCurrentContext(Gui);
    }
};

TImGuiForms::TImGuiForms() = default;

TImGuiForms::~TImGuiForms() {
    while (!FWindows.empty()) CloseWindow(*FWindows.back()->Form);
}

TImGuiForms::TWindow* TImGuiForms::Find(const TForm& form) const {
    for (const auto& w : FWindows)
        if (w->Form == &form) return w.get();
    return nullptr;
}

TImGuiForms::TWindow* TImGuiForms::Active() const {
    for (auto it = FWindows.rbegin(); it != FWindows.rend(); ++it)
        if (!(*it)->Modeless) return it->get();
    return nullptr;
}

std::string TImGuiForms::WindowTitle(const TForm& form) const {
    const TWindow* w = Find(form);
    return w ? SDL_GetWindowTitle(w->Window) : "";
}

TImGuiForms::TWindow* TImGuiForms::Open(TForm& form, bool modeless, std::string* error) {
    auto fail = [&](const std::string& why) -> TWindow* {
        if (error) *error = why;
        return nullptr;
    };
    if (TWindow* w = Find(form)) {
        w->Modeless = modeless;
        SDL_ShowWindow(w->Window);
        return w;
    }
    if (!FVideo) {
        std::string why;
        if (!StartVideoForWindows(why)) return fail(why);
        FVideo = true;
    }
    auto w = std::make_unique<TWindow>();
    w->Form = &form;
    w->Modeless = modeless;
    TGLWindowRequest request;
    request.Caption = form.Caption;
    request.Width = form.Width;
    request.Height = form.Height;
    request.Borderless = form.Borderless;
    request.Resizable = form.Resizable;
    TGLWindow gl;
    std::string why;
    if (!OpenGLWindow(request, gl, why)) return fail(why);
    w->Window = gl.Window;
    w->Gl = static_cast<SDL_GLContext>(gl.Context);
    if (!w->Fn.Load()) {
        CloseGLWindow(gl);
        return fail("no OpenGL 3.3 context: its entry points are missing");
    }
    SDL_GL_SetSwapInterval(1);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    w->Gui = ImGui::CreateContext();
    ImGui::SetCurrentContext(w->Gui);
    // No imgui.ini: window layouts are fixed by the forms, and nothing is written to the folder.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().LogFilename = nullptr;
    ImGui::StyleColorsClassic();
    ImGui_ImplSDL2_InitForOpenGL(w->Window, w->Gl);
    ImGui_ImplOpenGL3_Init("#version 330");
    if (previous) ImGui::SetCurrentContext(previous);
    SDL_Window* native = w->Window;
    form.ViewVisibility = [native](bool visible) {
        if (visible) SDL_ShowWindow(native);
        else SDL_HideWindow(native);
    };
    form.ViewRelease = [this, &form] { CloseWindow(form); };
    FWindows.push_back(std::move(w));
    return FWindows.back().get();
}

void TImGuiForms::CloseWindow(TForm& form) {
    auto it = std::find_if(FWindows.begin(), FWindows.end(), [&](const auto& w) { return w->Form == &form; });
    if (it == FWindows.end()) return;
    TWindow& w = **it;
    form.ViewVisibility = nullptr;
    form.ViewRelease = nullptr;
    w.MakeCurrent();
    for (auto& [image, tex] : w.Textures) w.Fn.DeleteTextures(1, &tex.Id);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(w.Gui);
    SDL_GL_MakeCurrent(w.Window, nullptr);
    SDL_GL_DeleteContext(w.Gl);
    SDL_DestroyWindow(w.Window);
    FWindows.erase(it);
    if (!FWindows.empty()) FWindows.back()->MakeCurrent();
    if (FWindows.empty() && FVideo) {
        StopVideoForWindows();
        FVideo = false;
    }
}

void TImGuiForms::Pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        const Uint32 id = EventWindowId(e);
        TWindow* target = nullptr;
        for (const auto& w : FWindows)
            if (id && SDL_GetWindowID(w->Window) == id) target = w.get();
        TWindow* active = Active();
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
            if (!target) Application().HandleMessage({kMsgClose, 0, 0});
            else if (target == active) {
                TForm* f = target->Form;
                FActions.push_back([f] { f->Close(); });
            }
            // Closing a window under a modal one, or the splash, waits for the modal one.
            continue;
        }
        if (e.type == SDL_QUIT) continue;
        if (active && (!id || target == active)) {
            active->MakeCurrent();
            ImGui_ImplSDL2_ProcessEvent(&e);
        }
    }
    Application().ProcessMessages();
}

namespace {

using TActions = std::vector<std::function<void()>>;

void DrawControls(const std::vector<std::unique_ptr<TControl>>& controls, TActions& actions,
                  const std::function<ImTextureID(TImage&)>& texture);

void DrawControl(TControl& c, TActions& actions, const std::function<ImTextureID(TImage&)>& texture) {
    const float width = float(c.Width);
    if (width > 0 && c.Kind() != TControlKind::Button && c.Kind() != TControlKind::Group) ImGui::SetNextItemWidth(width);
    const char* label = c.Caption.c_str();
    switch (c.Kind()) {
        case TControlKind::Label: ImGui::TextUnformatted(label); break;
        case TControlKind::Button:
            if (ImGui::Button(label, ImVec2(width, float(c.Height)))) actions.push_back([&c] { c.Click(); });
            break;
        case TControlKind::CheckBox: {
            auto& box = static_cast<TCheckBox&>(c);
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
                if (ImGui::InputInt(label, &v, int(std::max(num.Step, 1.0))))
                    actions.push_back([&num, v] { num.InputValue(v); });
            } else {
                double v = num.Value();
                char format[16];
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
            const ImVec2 size(width > 0 ? width : -1.0f, c.Height > 0 ? float(c.Height) : -1.0f);
            if (!c.Caption.empty()) ImGui::TextUnformatted(label);
            if (memo.ReadOnly) {
                ImGui::BeginChild("##memo", size, true);
                ImGui::PushTextWrapPos(0.0f);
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
            if (image.HasPicture()) ImGui::Image(texture(image), size);
            else ImGui::Dummy(size);
            break;
        }
        case TControlKind::Group: {
            auto& group = static_cast<TGroupBox&>(c);
            ImGui::BeginGroup();
            if (!c.Caption.empty()) {
                ImGui::TextUnformatted(label);
                ImGui::Separator();
            }
            ImGui::Indent();
            DrawControls(group.Children(), actions, texture);
            ImGui::Unindent();
            ImGui::EndGroup();
            break;
        }
    }
    if (!c.Hint.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", c.Hint.c_str());
}

void DrawControls(const std::vector<std::unique_ptr<TControl>>& controls, TActions& actions,
                  const std::function<ImTextureID(TImage&)>& texture) {
    for (const auto& c : controls) {
        if (!c->Visible) continue;
        if (c->SameLine) ImGui::SameLine();
        ImGui::PushID(c.get());
        ImGui::BeginDisabled(!c->Enabled);
        DrawControl(*c, actions, texture);
        ImGui::EndDisabled();
        ImGui::PopID();
    }
}

}  // namespace

void TImGuiForms::Draw(TWindow& w) {
    w.MakeCurrent();
    // The model may change its caption or size (a layout that grows): the window follows.
    if (w.Form->Caption != SDL_GetWindowTitle(w.Window)) SDL_SetWindowTitle(w.Window, w.Form->Caption.c_str());
    if (!w.Form->Resizable) {
        int width = 0, height = 0;
        SDL_GetWindowSize(w.Window, &width, &height);
        if (width != std::max(w.Form->Width, 1) || height != std::max(w.Form->Height, 1))
            SDL_SetWindowSize(w.Window, std::max(w.Form->Width, 1), std::max(w.Form->Height, 1));
    }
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
        if (!tex.Id || tex.Version != image.Version) {
            if (!tex.Id) w.Fn.GenTextures(1, &tex.Id);
            w.Fn.BindTexture(kGlTexture2D, tex.Id);
            w.Fn.TexParameteri(kGlTexture2D, kGlTexMinFilter, int(kGlLinear));
            w.Fn.TexParameteri(kGlTexture2D, kGlTexMagFilter, int(kGlLinear));
            w.Fn.TexImage2D(kGlTexture2D, 0, int(kGlRgba), image.PixelWidth, image.PixelHeight, 0, kGlRgba,
                            kGlUnsignedByte, image.Pixels.data());
            tex.Version = image.Version;
        }
        return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex.Id));
    };
    DrawControls(w.Form->Controls(), FActions, texture);
    if (!w.Modeless && !io.WantTextInput) {
        TForm* f = w.Form;
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false)) FActions.push_back([f] { f->PressEnter(); });
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
            FActions.push_back([f] { f->PressEscape(); });
    }
    ImGui::End();
    if (w.Form->Borderless) ImGui::PopStyleVar();
    ImGui::Render();
    w.Fn.Viewport(0, 0, int(io.DisplaySize.x * io.DisplayFramebufferScale.x),
                  int(io.DisplaySize.y * io.DisplayFramebufferScale.y));
    w.Fn.ClearColor(0.2f, 0.2f, 0.22f, 1.0f);
    w.Fn.Clear(kGlColorBufferBit);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(w.Window);
}

void TImGuiForms::RunActions() {
    while (!FActions.empty()) {
        TActions now;
        now.swap(FActions);
        for (auto& a : now) a();
    }
}

void TImGuiForms::Loop(TForm& form, const std::function<bool()>& finished) {
    while (!finished() && form.Visible() && !Application().Terminated()) {
        Pump();
        RunActions();
        if (finished() || !form.Visible() || Application().Terminated()) break;
        TWindow* w = Find(form);
        if (!w) break;
        Draw(*w);
        RunActions();
        SleepMs(10);
    }
}

TModalResult TImGuiForms::ShowModal(TForm& form) {
    std::string why;
    if (!Open(form, false, &why)) {
        std::fprintf(stderr, "[form] %s: %s; answered without a window\n", form.Name().c_str(), why.c_str());
        return FFallback.ShowModal(form);
    }
    form.ModalResult = TModalResult::None;
    form.Show();
    Loop(form, [&] { return form.ModalResult != TModalResult::None; });
    CloseWindow(form);
    if (form.ModalResult == TModalResult::None) form.ModalResult = TModalResult::Cancel;
    form.Hide();
    return form.ModalResult;
}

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
        form.Show();
        return;
    }
    form.Show();
    // Two frames: the first lays the controls out.
    for (int i = 0; i < 2; ++i) Draw(*Find(form));
    FActions.clear();
}

void TImGuiForms::Hide(TForm& form) {
    CloseWindow(form);
    form.Hide();
}

bool TImGuiForms::DrawFrames(TForm& form, int frames, std::string* error) {
    if (!Open(form, false, error)) return false;
    form.Show();
    for (int i = 0; i < frames && Find(form); ++i) {
        Pump();
        if (TWindow* w = Find(form)) Draw(*w);
        RunActions();
    }
    CloseWindow(form);
    form.Hide();
    return true;
}

}  // namespace platform::forms
