/*
 * Runs forms in real windows, checking that they draw, take keys and clicks, and share the screen
 * properly with the main window and a game's GL window. TImGuiForms gives forms windows of their
 * own and runs them frame by frame; TFormOverlay draws them into a GL window made by someone else.
 * Input is made by pushing SDL events onto the queue, which a run of the form or the application's
 * ProcessMessages then handles. The application object is shared by the tests, so those that use
 * it reset it before and after. Hosts and overlays live in an inner block so that they are
 * destroyed before the windows they work with.
 */
#include <gtest/gtest.h>
#include <GL/glcorearb.h>
#include <SDL.h>

#include <array>
#include <cstdint>

#include "platform/Application.h"
#include "platform/forms/ImGuiForms.h"
#include "platform/forms/FormOnDisplay.h"
#include "platform/forms/FormOverlay.h"
#include "platform/forms/Views.h"
#include "platform/gl/GLWindow.h"
#include "platform/input/InputMessages.h"

using namespace platform::forms;

// Every kind of control in one window, so the view draws each at least once.
TEST(FormsOnDisplay, EveryControlDraws) {
    TForm form("Everything", "Every control");
    form.Width = 480;
    form.Height = 520;
    form.Add<TLabel>("Label", "A label");
    // Add returns a reference to the new control, so one property can be set on the same line.
    form.Add<TButton>("Ok", "OK", TModalResult::Ok).Default = true;
    form.Add<TButton>("Off", "Disabled").Enabled = false;
    form.Add<TCheckBox>("Box", "A box", true).SameLine = true;
    form.Add<TRadioGroup>("Radio", "Choices", std::vector<std::string>{"One", "Two", "Thrée"}).SetItemIndex(1);
    auto& combo = form.Add<TComboBox>("Combo", "Combo", std::vector<std::string>{"a", "b"});
    combo.SetItemIndex(0);
    form.Add<TComboBox>("Free", "Free combo", std::vector<std::string>{"x"}).Editable = true;
    // Three items in two rows, so the list holds more than it can show at once.
    form.Add<TListBox>("List", "List", std::vector<std::string>{"l1", "l2", "l3"}).Rows = 2;
    form.Add<TEdit>("Edit", "Edit", "text");
    form.Add<TNumberEdit>("Int", "Integer", 5, 0, 10);
    form.Add<TNumberEdit>("Real", "Real", 0.5, 0, 1).Decimals = 2;
    form.Add<TTrackBar>("Track", "Track", 0, 100, 33);
    auto& group = form.Add<TGroupBox>("Group", "Group");
    group.Add<TCheckBox>("Inner", "Inner box");
    form.Add<TMemo>("Memo", "Memo", "line one\nline two").Height = 60;
    auto& picture = form.Add<TImage>("Picture");
    // Four bytes per pixel: 2 × 2 × 4 = 16 bytes, all 200.
    picture.SetPicture(2, 2, std::vector<uint8_t>(16, 200));
    xal_test::ExpectFormDraws(form);
}

TEST(FormsOnDisplay, BorderlessFormWithEmptyPictureDraws) {
    TForm form("Bare", "Bare");
    form.Borderless = true;
    form.Width = 200;
    form.Height = 100;
    // SetPicture is not called here: the image has a size but no pixels, and the view must still
    // draw the form.
    auto& picture = form.Add<TImage>("Picture");
    picture.Width = 200;
    picture.Height = 100;
    xal_test::ExpectFormDraws(form);
}

// Return and Escape reach the form through the window, even pressed and released between two
// frames.
TEST(FormsOnDisplay, ReturnAndEscapePressTheDefaultAndCancelButtons) {
    if (!platform::HasDisplay()) GTEST_SKIP() << "no display";
    // Video is started here because the key lookup and the pushed events come before the host
    // exists. SDL counts these starts, and the quit at the end of the test balances this one.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const std::pair<SDL_Scancode, TModalResult> cases[] = {{SDL_SCANCODE_RETURN, TModalResult::Ok},
                                                           {SDL_SCANCODE_ESCAPE, TModalResult::Cancel}};
    for (auto [key, result] : cases) {
        // A new form for each key, so the result of the first case can't pass for that of the
        // second.
        TForm form("Keys", "Keys");
        auto& ok = form.Add<TButton>("Ok", "OK", TModalResult::Ok);
        ok.Default = true;
        form.Add<TButton>("Cancel", "Cancel", TModalResult::Cancel).Cancel = true;
        // Both events are queued before the host draws anything, so the press and the release are
        // already waiting at the first frame. Code that only looked at whether the key is down at
        // frame time would miss it.
        for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
            SDL_Event e{};
            e.type = type;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = key;
            e.key.keysym.sym = SDL_GetKeyFromScancode(key);
            // SDL_PushEvent gives 1 when the event is queued, 0 when a filter drops it and a
            // negative number on failure.
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
        platform::forms::TImGuiForms host;
        std::string error;
        ASSERT_TRUE(host.DrawFrames(form, 4, &error)) << error;
        EXPECT_EQ(form.ModalResult, result) << SDL_GetScancodeName(key);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// While one form runs, the others still shown (a picture shown while the program works, the form
// under a modal one) and the main window behind them are drawn on every frame.
TEST(FormsOnDisplay, EveryVisibleWindowIsDrawnEachFrame) {
    if (!platform::HasDisplay()) GTEST_SKIP() << "no display";
    platform::Application().Reset();
    ASSERT_TRUE(platform::Application().CreateMainWindow("Main"));
    {
        // The block ends the host before the application is reset and the main window goes.
        platform::forms::TImGuiForms host;
        TForm below("Below", "Below");
        below.Add<TLabel>("L", "shown while the program works");
        host.ShowModeless(below);
        // Frames drawn while the form was being shown are taken off, so only those drawn during
        // the run below count.
        const int64_t before = host.FramesDrawn(below);
        TForm running("Running", "Running");
        running.Add<TButton>("Ok", "OK", TModalResult::Ok);
        // The run must stop at the very frame that meets the condition: the count is expected to
        // be exactly 5, not 6.
        host.RunUntil(running, [&] { return host.FramesDrawn(running) >= 5; });
        EXPECT_EQ(host.FramesDrawn(running), 5);
        // At least as many, not exactly as many: the other windows may be drawn more often than
        // the running form, but never less.
        EXPECT_GE(host.FramesDrawn(below) - before, host.FramesDrawn(running));
        EXPECT_GE(platform::Application().MainWindowFrames(), host.FramesDrawn(running));
        // The forms are declared after the host and so are destroyed before it; hiding them first
        // keeps the host from showing a form that no longer exists.
        host.Hide(running);
        host.Hide(below);
    }
    platform::Application().Reset();
}

// While a form runs, a close for a window that is gone (a form's, arriving late) ends nothing;
// the main window's close ends the program.
TEST(FormsOnDisplay, OnlyTheMainWindowsCloseEndsTheProgram) {
    if (!platform::HasDisplay()) GTEST_SKIP() << "no display";
    platform::Application().Reset();
    ASSERT_TRUE(platform::Application().CreateMainWindow("Main"));
    const Uint32 mainId = SDL_GetWindowID(static_cast<SDL_Window*>(platform::Application().NativeWindow()));
    // The assertion inside returns from the lambda only, which is why the lambda has to return
    // nothing; the test itself goes on after a failed push.
    auto pushClose = [](Uint32 id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        e.window.windowID = id;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    {
        platform::forms::TImGuiForms host;
        TForm running("Running", "Running");
        running.Add<TButton>("Ok", "OK", TModalResult::Ok);
        // An id well away from the main window's stands for a window that is gone. It is queued
        // before the run, so the three frames below give it time to be handled.
        pushClose(mainId + 1000);
        host.RunUntil(running, [&] { return host.FramesDrawn(running) >= 3; });
        EXPECT_FALSE(platform::Application().Terminated());
        pushClose(mainId);
        // The 100 frames are only a limit: if the close were ignored, the run would still end and
        // the check below would fail instead of the test hanging.
        host.RunUntil(running, [&] { return host.FramesDrawn(running) >= 100; });
        EXPECT_TRUE(platform::Application().Terminated());
        EXPECT_LT(host.FramesDrawn(running), 100);
        host.Hide(running);
    }
    platform::Application().Reset();
}

namespace {

// Tabs, a tree, a list with columns, a property grid and menus, as the editor's panels use them.
void AddPanelViews(TForm& form) {
    auto& menu = form.Add<TMainMenu>("Menu");
    // Add returns the new item, so the second call puts Save under File and not beside it.
    menu.Add("File", "Fichier").Add("Save", "Enregistrer");
    menu.Add("Help", "Aide");
    auto& popup = form.Add<TPopupMenu>("Context");
    popup.Add("Delete", "Supprimer");
    // Opened from code, since no click arrives here to bring it up.
    popup.Popup();
    auto& pages = form.Add<TPageControl>("Pages");
    auto& general = pages.AddPage("General", "General");
    auto& tree = general.Add<TTreeView>("Tree");
    tree.MultiSelect = true;
    auto& root = tree.AddRoot("Decors");
    // The children are drawn only under an open node, so the root is expanded; the Position row
    // below is opened for the same reason.
    root.Expanded = true;
    root.Add("Arbre").Selected = true;
    root.Add("Rocher");
    auto& list = general.Add<TListView>("List");
    // The second column gives no width and keeps its default.
    list.Columns = {{"Nom", 80}, {"Calque"}};
    list.AddRow({"Arbre", "3"}).Selected = true;
    list.AddRow({"Rocher", "0"});
    list.Sort(1, true);
    auto& inspector = pages.AddPage("Inspector", "Proprietes");
    auto& grid = inspector.Add<TPropertyGrid>("Grid");
    auto& position = grid.AddRow("Position", "(1, 2, 0)");
    position.Expanded = true;
    position.Add("X", "1");
    auto& camp = grid.AddRow("Camp", "Neutre");
    camp.ValueList = {"Neutre", "Joueur"};
    grid.AddRow("Effet").Ellipsis = true;
    // Added last, so the two visible pages keep the indices 0 and 1.
    pages.AddPage("Hidden", "Cache").TabVisible = false;
}

}  // namespace

TEST(FormsOnDisplay, PanelViewsDraw) {
    TForm form("Panels", "Panels");
    form.Width = 520;
    form.Height = 480;
    AddPanelViews(form);
    xal_test::ExpectFormDraws(form);
    // The first pass shows the page with the tree and the list; index 1, counted from zero, is the
    // page with the property grid, which needs a pass of its own.
    form.Get<TPageControl>("Pages").SetActivePage(1);
    xal_test::ExpectFormDraws(form, 2);
}

// Forms drawn over another program's GL window, and the application's filter keeping what it
// takes from the game's messages.
TEST(FormsOnDisplay, OverlayDrawsOverAWindowAndFilteredEventsStayOutOfTheGame) {
    if (!platform::HasDisplay()) GTEST_SKIP() << "no display";
    platform::Application().Reset();
    ASSERT_TRUE(platform::Application().CreateMainWindow("Main"));
    platform::TGLWindow gl;
    platform::TGLWindowRequest request;
    request.Caption = "Game";
    std::string why;
    ASSERT_TRUE(platform::OpenGLWindow(request, gl, why)) << why;
    {
        TFormOverlay overlay;
        // Attaching needs the window and context opened above, so the order can't be turned round.
        ASSERT_TRUE(overlay.Attach(gl.Window, gl.Context));
        TForm form("Panels", "Panels");
        AddPanelViews(form);
        overlay.Show(form);
        // From here the application's DrawOverlay reaches this overlay: the two calls below must
        // add exactly two frames.
        overlay.Install();
        platform::Application().DrawOverlay();
        platform::Application().DrawOverlay();
        EXPECT_EQ(overlay.FramesDrawn(), 2);

        // The filter sees events before the handlers; what it takes reaches no handler.
        int keys = 0, buttons = 0;
        const int handler = platform::Application().AddHandler([&](const platform::TAppMessage& m) {
            keys += m.Id == platform::kMsgKeyDown;
            buttons += m.Id == platform::kMsgLButtonDown;
            return false;
        });
        // The pointer is untyped and is cast back to the SDL event it points to. Returning true
        // takes the event.
        platform::Application().SetEventFilter([](const void* e) {
            return static_cast<const SDL_Event*>(e)->type == SDL_MOUSEBUTTONDOWN;
        });
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.scancode = SDL_SCANCODE_A;
        key.key.keysym.sym = SDLK_a;
        SDL_Event button{};
        button.type = SDL_MOUSEBUTTONDOWN;
        button.button.button = SDL_BUTTON_LEFT;
        // The key is the control: its count of 1 proves that the queue was processed, so a button
        // count of 0 means the press was filtered and not merely left waiting.
        ASSERT_EQ(SDL_PushEvent(&key), 1);
        ASSERT_EQ(SDL_PushEvent(&button), 1);
        platform::Application().ProcessMessages();
        EXPECT_EQ(keys, 1);
        EXPECT_EQ(buttons, 0);
        // The handler holds references to the two counters, so it must go before they do at the
        // end of the block.
        platform::Application().RemoveHandler(handler);
        overlay.Hide(form);
    }
    platform::CloseGLWindow(gl);
    platform::Application().Reset();
}

// The forms over the game hide what it drew under them: the same pixel over black and over white.
TEST(FormsOnDisplay, OverlayFormsHideWhatTheGameDrewUnderThem) {
    if (!platform::HasDisplay()) GTEST_SKIP() << "no display";
    platform::Application().Reset();
    ASSERT_TRUE(platform::Application().CreateMainWindow("Main"));
    platform::TGLWindow gl;
    platform::TGLWindowRequest request;
    request.Caption = "Game";
    std::string why;
    ASSERT_TRUE(platform::OpenGLWindow(request, gl, why)) << why;
    {
        TFormOverlay overlay;
        ASSERT_TRUE(overlay.Attach(gl.Window, gl.Context));
        TForm form("Plain", "Plain");
        // A fixed position, so that the pixels read below are sure to lie on the form.
        form.FirstLeft = 0;
        form.FirstTop = 0;
        form.Width = 200;
        form.Height = 150;
        overlay.Show(form);
        const auto clearColour = reinterpret_cast<PFNGLCLEARCOLORPROC>(SDL_GL_GetProcAddress("glClearColor"));
        const auto clear = reinterpret_cast<PFNGLCLEARPROC>(SDL_GL_GetProcAddress("glClear"));
        const auto readPixels = reinterpret_cast<PFNGLREADPIXELSPROC>(SDL_GL_GetProcAddress("glReadPixels"));
        ASSERT_TRUE(clearColour && clear && readPixels);
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(gl.Window, &width, &height);
        // The form is 150 high; a lower window would put the sampled rows outside the picture.
        ASSERT_GT(height, 150);
        // A point of the form's body (below its title) and one of its title bar.
        const auto pixels = [&](float grey) {
            std::array<uint8_t, 8> px{};
            // Only what is left after the second frame is read. Each frame starts from a full
            // clear, so nothing carries over from the one before.
            for (int frame = 0; frame < 2; ++frame) {
                // GL calls act on whichever context is current, so the game's is chosen again
                // before each clear and before the reads.
                SDL_GL_MakeCurrent(gl.Window, gl.Context);
                clearColour(grey, grey, grey, 1);
                clear(GL_COLOR_BUFFER_BIT);
                overlay.Draw();
            }
            SDL_GL_MakeCurrent(gl.Window, gl.Context);
            // glReadPixels counts rows from the bottom: in a window 600 high, row 120 from the top
            // is 600 - 1 - 120 = 479.
            readPixels(150, height - 1 - 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            readPixels(150, height - 1 - 6, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data() + 4);
            return px;
        };
        const std::array<uint8_t, 8> overBlack = pixels(0), overWhite = pixels(1);
        // A see-through form would differ here: at half opacity, black and white behind it would
        // give values about 127 apart.
        EXPECT_EQ(overBlack, overWhite);
        overlay.Hide(form);
    }
    platform::CloseGLWindow(gl);
    platform::Application().Reset();
}

// A click the pointer makes as it reaches a form (the move and the press in one frame, as a
// quick hand or a tool sends them) is the form's whole; a press the game took keeps its release,
// even when the pointer ends over a form.
TEST(FormsOnDisplay, OverlayKeepsEachClickWholeOnTheSideItWasPressed) {
    if (!platform::HasDisplay()) GTEST_SKIP() << "no display";
    platform::Application().Reset();
    ASSERT_TRUE(platform::Application().CreateMainWindow("Main"));
    platform::TGLWindow gl;
    platform::TGLWindowRequest request;
    request.Caption = "Game";
    std::string why;
    ASSERT_TRUE(platform::OpenGLWindow(request, gl, why)) << why;
    {
        TFormOverlay overlay;
        ASSERT_TRUE(overlay.Attach(gl.Window, gl.Context));
        TForm form("Panels", "Panels");
        form.FirstLeft = 0;
        form.FirstTop = 0;
        form.Width = 200;
        form.Height = 150;
        overlay.Show(form);
        overlay.Install();
        // One frame is drawn before the form's place is asked for.
        platform::Application().DrawOverlay();
        // The form covers x from 0 to 200 and y from 0 to 150. The cases below rest on x = 100
        // being over it and x = 300 being over the game, so both are asserted first.
        ASSERT_TRUE(overlay.IsOverForm(100, 75));
        ASSERT_FALSE(overlay.IsOverForm(300, 75));

        int downs = 0, ups = 0;
        const int handler = platform::Application().AddHandler([&](const platform::TAppMessage& m) {
            downs += m.Id == platform::kMsgLButtonDown;
            ups += m.Id == platform::kMsgLButtonUp;
            return false;
        });
        const auto push = [](Uint32 type, int x, int y) {
            SDL_Event e{};
            e.type = type;
            // SDL_Event is a union, so the position goes into the member that belongs to the
            // event's type.
            if (type == SDL_MOUSEMOTION) {
                e.motion.x = x;
                e.motion.y = y;
            } else {
                e.button.button = SDL_BUTTON_LEFT;
                e.button.x = x;
                e.button.y = y;
                e.button.clicks = 1;
            }
            ASSERT_EQ(SDL_PushEvent(&e), 1);
        };
        // Downs and Ups are the messages the game's handler should get; PressX and ReleaseX choose
        // the side of each half of the click.
        struct TCase {
            const char* What;
            int PressX, ReleaseX;
            int Downs, Ups;
        };
        const TCase cases[] = {
            {"pressed and released on the form", 100, 100, 0, 0},
            {"pressed on the game, released over the form", 300, 100, 1, 1},
            {"pressed on the form, released over the game", 100, 300, 0, 0},
        };
        for (const TCase& c : cases) {
            downs = ups = 0;
            // All four events are queued before one ProcessMessages call, with no frame drawn
            // between them, so the side must be judged from the event's own position and not from
            // where the pointer was at the last frame. In the second case the press at 300 reaches
            // the game, and so must the release at 100.
            push(SDL_MOUSEMOTION, c.PressX, 75);
            push(SDL_MOUSEBUTTONDOWN, c.PressX, 75);
            push(SDL_MOUSEMOTION, c.ReleaseX, 75);
            push(SDL_MOUSEBUTTONUP, c.ReleaseX, 75);
            platform::Application().ProcessMessages();
            // Gives the overlay a frame to work through the events it kept before the next case
            // begins.
            platform::Application().DrawOverlay();
            EXPECT_EQ(downs, c.Downs) << c.What;
            EXPECT_EQ(ups, c.Ups) << c.What;
        }
        platform::Application().RemoveHandler(handler);
        overlay.Hide(form);
    }
    platform::CloseGLWindow(gl);
    platform::Application().Reset();
}
