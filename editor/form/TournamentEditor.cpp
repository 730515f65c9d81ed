/*
 * Makes, shows, hides and releases the one tournament editor window, whose state sits in a single
 * static context shared by every function here. The first show builds the form, gives it its
 * imports and environment and binds the save key; later shows only bring the same form back. An
 * overlay is added once the game has a native window and is asked to attach again at each show
 * until it succeeds. Showing and hiding also set the editor-open flag, and release undoes the
 * overlay after the form. An optional log writes out where the controls were drawn.
 */
#include "editor/form/TournamentEditor.h"

#include <algorithm>

#include "editor/form/TournamentEditorControl.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "platform/Application.h"
#include "platform/Dialog.h"
#include "platform/forms/FormOverlay.h"
#include "platform/forms/Views.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/arena/ArenaSceneParts.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/scene/camera/XalViewport.h"
#include "ui/UiContext.h"
#include "ui/keys/XalKeyHandler.h"
#include "units/decors/MapObjectEditing.h"
#include "world/WorldContext.h"
#include "world/grid/GameWorld.h"

namespace {
// Ctrl+Shift and the letter of code 79 ("O"): Ctrl+Shift+E, which the help text names, already
// hides the sea, and a slot taken is never bound again.
constexpr int32_t kSaveKeySlot = TXalKeyHandler::kCtrlShiftOffset + 79;

void BindSaveKey() {
    // Called when the window is first made. Without a key handler at that moment nothing is bound,
    // and later shows of the same window do not try again.
    if (!TXalKeyHandler::Global()) return;
    TXalKey::CreateIfFree(kSaveKeySlot, &XalKey_Down_SauveObjets3D,
                          "Ctrl + shift E: sauve les objets 3D en mode éditeur");
}

// Where the controls of the editor's windows were drawn, one line each: "Editor layout : FORM
// CONTROL left top width height" (a tab: the page's name and ".tab"; a tree node or a property
// row: its control's name, "/" and its path). Only what the user can see and reach.
std::string EditorLayoutText(const std::vector<platform::forms::TForm*>& forms) {
    using namespace platform::forms;
    std::string text;
    const auto Line = [&text](const TForm& f, const std::string& name, const TControl::TRect& r) {
        // A control that has not been drawn has an empty rectangle and gives no line.
        if (r.Width <= 0 || r.Height <= 0) return;
        text += "Editor layout : " + f.Name() + " " + name + " " + std::to_string(r.Left) + " " + std::to_string(r.Top) +
                " " + std::to_string(r.Width) + " " + std::to_string(r.Height) + "\n";
    };
    // Walks from the control up to its root, so one hidden ancestor is enough to hide it.
    const auto Shown = [](const TControl* c) {
        for (; c; c = c->Parent())
            if (!c->Visible) return false;
        return true;
    };
    for (TForm* f : forms) {
        if (!f->Visible()) continue;
        f->ForEach([&](TControl& c) {
            // The tab is tested through the page's parent, not the page: the tab of a page that is
            // not in front can still be clicked while the page's content is hidden. It must come
            // before the Shown test below, which returns for such a page.
            if (auto* page = dynamic_cast<TTabSheet*>(&c); page && page->TabVisible && Shown(page->Parent()))
                Line(*f, c.Name() + ".tab", page->Tab);
            if (!Shown(&c)) return;
            Line(*f, c.Name(), c.Drawn);
            if (auto* tree = dynamic_cast<TTreeView*>(&c)) {
                // A std::function, because the lambda has to call itself by name for the children.
                const std::function<void(const std::vector<std::unique_ptr<TTreeNode>>&)> nodes = [&](const auto& list) {
                    for (const auto& n : list) {
                        Line(*f, c.Name() + "/" + n->Path(), n->Drawn);
                        // Children of a collapsed node are skipped, since they are not on screen.
                        if (n->Expanded) nodes(n->Children());
                    }
                };
                nodes(tree->Roots());
            }
            if (auto* grid = dynamic_cast<TPropertyGrid*>(&c)) {
                const std::function<void(const std::vector<std::unique_ptr<TPropertyRow>>&)> rows = [&](const auto& list) {
                    for (const auto& r : list) {
                        Line(*f, c.Name() + "/" + r->Path(), r->Drawn);
                        if (r->Expanded) rows(r->Children());
                    }
                };
                rows(grid->Rows());
            }
        });
    }
    return text;
}

// Logs the layout whenever it changed since the frame before.
void LogEditorLayoutWhenChanged(std::string& last) {
    TTournamentEditorContext& c = TournamentEditorContext();
    if (!c.Overlay) return;
    std::string text = EditorLayoutText(c.Overlay->Forms());
    // AfterFrame brings this here every timer tick, so comparing with the last text keeps the log
    // to real changes.
    if (text == last) return;
    last = std::move(text);
    // Every line ends with a newline, so cutting at each one loses nothing: "a\nb\n" logs "a",
    // then "b", and stops when no newline is left.
    size_t from = 0;
    for (size_t to = last.find('\n'); to != std::string::npos; from = to + 1, to = last.find('\n', from))
        SendDebugMessage(last.substr(from, to - from));
    // Marks the layout as complete for whoever reads the log line by line.
    SendDebugMessage("Editor layout : end");
}

bool LayoutLogAsked() {
    const TXalLigneCommande* options = XalLigneCommande();
    return options && options->IsDeclared("-EditorLayoutLog") && options->GetBool("-EditorLayoutLog");
}

void SetEditorFlag(bool open) {
    if (TCFFlags* f = CFFlags()) f->FEditor = open;
}
}  // namespace

// The editor's windows for an input script's clicks: those drawn over the game, else the main
// window (headless runs keep it as a model).
std::vector<platform::forms::TForm*> EditorFormsForInputScript() {
    TTournamentEditorContext& c = TournamentEditorContext();
    std::vector<platform::forms::TForm*> windows;
    if (c.Overlay) windows = c.Overlay->Forms();
    // The search keeps the main window from being listed twice when the overlay already draws it.
    if (c.MainForm && std::find(windows.begin(), windows.end(), &c.MainForm->Window()) == windows.end())
        windows.push_back(&c.MainForm->Window());
    return windows;
}

TTournamentEditorContext::TTournamentEditorContext() = default;
TTournamentEditorContext::~TTournamentEditorContext() = default;

TTournamentEditorContext& TournamentEditorContext() {
    // Built at the first call and shared by all callers; MainForm in it is a plain pointer, freed
    // by ReleaseTournamentEditor and not by the destructor.
    static TTournamentEditorContext context;
    return context;
}

TEditorImports& EditorImports() { return TournamentEditorContext().Imports; }

TImportSlots EditorImportSlots() {
    const TEditorImports& i = EditorImports();
    constexpr const char* t = "TEditorImports";
    return {{t, "Network", i.Network != nullptr}, {t, "NetworkPort", bool(i.NetworkPort)}};
}

TTournamentEditorEnvironment ArenaEditorEnvironment() {
    TTournamentEditorEnvironment env;
    // Without an arena scene the camera and viewport keep their defaults, and FormCreate then
    // makes no selection handler.
    if (TXalGraphicScene_3D_PrincipaleTournament* scene = RenderScene().MainArenaScene) {
        env.Camera = scene->GetCamera();
        env.Viewport = scene->GetViewport();
        if (IIGameWorld_NewDalle3D_Principal* terrain = scene->GetIGameWorld_NewDalle3D_Principal())
            env.TileSize = terrain->GetSizeNewDalle3D();
    }
    if (TGameWorld* world = WorldContext().GameWorld) env.CaseSize = world->GetSizeCase();
    // The window is drawn inside the game's: that is the screen it must fit.
    if (env.Viewport) {
        env.GameWindowWidth = int(env.Viewport->dwWidth);
        env.ScreenWidth = int(env.Viewport->dwWidth);
        env.ScreenHeight = int(env.Viewport->dwHeight);
    }
    return env;
}

void ShowTournamentEditor() {
    TTournamentEditorContext& c = TournamentEditorContext();
    if (!c.MainForm) {
        c.MainForm = XalNew<TTournamentEditorMainForm>();
        c.MainForm->Network = c.Imports.Network;
        if (c.Imports.NetworkPort) c.MainForm->SetDefaultPort(c.Imports.NetworkPort());
        // The context is read at each call, not captured, because the overlay may be created after
        // this callback is set. The form's own Show runs only if the overlay has not already made
        // it visible. The form also uses this callback for its visibility and inspector windows.
        c.MainForm->ShowWindow = [](platform::forms::TForm& form) {
            TTournamentEditorContext& ctx = TournamentEditorContext();
            if (ctx.Overlay) ctx.Overlay->Show(form);
            if (!form.Visible()) form.Show();
        };
        // The callback, the network and the port are set before this call, so they are in place
        // while the panels are built and initialised. An Environment function in the context
        // replaces the arena's values.
        c.MainForm->FormCreate(c.Environment ? c.Environment() : ArenaEditorEnvironment());
        c.MainForm->Window().Left = 0;
        c.MainForm->Window().Top = 800;
        BindSaveKey();
        // The mutable lambda owns the last logged text, so the comparison lasts as long as the
        // callback does.
        if (LayoutLogAsked())
            c.MainForm->AfterFrame = [last = std::string()]() mutable { LogEditorLayoutWhenChanged(last); };
        SendDebugMessage("Tournament editor : window made with " + std::to_string(c.MainForm->Controls().size()) +
                         " panel(s)" + (c.MainForm->SelectionHandler() ? "" : ", no arena camera to select on"));
    }
    // Over the game's window when it has one; headless runs keep the forms as models.
    if (!c.Overlay && platform::Application().NativeWindow()) {
        c.Overlay = std::make_unique<platform::forms::TFormOverlay>();
        c.Overlay->Install();
    }
    // The game's context may come after its window: tried again at each show until it draws.
    if (c.Overlay && !c.Overlay->Attached()) c.Overlay->AttachToMainWindow();
    // Read before showing, so that the message below is logged only when the window really goes
    // from hidden to shown.
    const bool wasShown = c.MainForm->Window().Visible();
    c.MainForm->ShowWindow(c.MainForm->Window());
    if (!wasShown)
        SendDebugMessage(std::string("Tournament editor : shown") + (c.Overlay && c.Overlay->Attached() ? " over the game" : " (no window to draw in)"));
    SetEditorFlag(true);
}

void HideTournamentEditor() {
    TTournamentEditorContext& c = TournamentEditorContext();
    if (c.MainForm) c.MainForm->Window().Hide();
    SetEditorFlag(false);
}

void ToggleTournamentEditor() {
    TTournamentEditorContext& c = TournamentEditorContext();
    if (c.MainForm && c.MainForm->Window().Visible())
        HideTournamentEditor();
    else
        ShowTournamentEditor();
}

void ReleaseTournamentEditor() {
    TTournamentEditorContext& c = TournamentEditorContext();
    if (c.MainForm) {
        // The overlay lets go of the window while the window still exists; the form is freed next
        // and its pointer cleared, so a later show makes a new one.
        if (c.Overlay) c.Overlay->Hide(c.MainForm->Window());
        XalFreeAndNil(c.MainForm);
    }
    if (c.Overlay) {
        c.Overlay->Uninstall();
        c.Overlay.reset();
    }
}

void XalKey_Down_SauveObjets3D(TXalKey*) {
    TTournamentEditorMainForm* form = TournamentEditorContext().MainForm;
    // A missing file panel casts to null like one that cannot save again, and both end in the
    // message below.
    auto* files = form ? dynamic_cast<IITournamentEditorQuickSave*>(form->GeneralFileGB()) : nullptr;
    // An empty folder means that nothing was saved yet, so there is no place to repeat the save
    // to.
    if (files && !files->GetLastSaveFolder().empty()) {
        files->SaveAgainWithReport();
        return;
    }
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "Tournament Editor",
                         "Il faut faire une première sauvegarde de manière classique avant \r\n"
                         "d'utiliser le raccourci de sauvegarde des objets 3D");
}
