#include <gtest/gtest.h>

#include <string>

#include "editor/form/TournamentEditorWindow.h"
#include "platform/Application.h"
#include "platform/forms/FormOnDisplay.h"
#include "platform/forms/FormOverlay.h"
#include "platform/gl/GLWindow.h"

namespace {

// The editor's window in a window of its own, on a tab holding pages, a list and memos.
TEST(TournamentEditorOnDisplay, WindowDraws) {
    TTournamentEditorWindow window;
    window.MainPageControl.SetActivePage(TTournamentEditorWindow::Reseau);
    window.SessionsLV.AddRow({"Partie", "12", "10.0.0.2"});
    xal_test::ExpectFormDraws(window, 2);
}

// As the game shows it: over the arena's GL window, through the overlay.
TEST(TournamentEditorOnDisplay, WindowDrawsOverTheGame) {
    if (!platform::HasDisplay()) GTEST_SKIP() << "no display";
    platform::Application().Reset();
    ASSERT_TRUE(platform::Application().CreateMainWindow("Main"));
    platform::TGLWindow gl;
    platform::TGLWindowRequest request;
    request.Caption = "Arena";
    std::string why;
    ASSERT_TRUE(platform::OpenGLWindow(request, gl, why)) << why;
    {
        platform::forms::TFormOverlay overlay;
        ASSERT_TRUE(overlay.Attach(gl.Window, gl.Context));
        TTournamentEditorWindow window;
        window.Show();
        overlay.Show(window);
        overlay.Draw();
        overlay.Draw();
        EXPECT_EQ(overlay.FramesDrawn(), 2);
        EXPECT_TRUE(overlay.IsShown(window));
        // Hidden by its own code (the editor's toggle): it leaves the overlay.
        window.Hide();
        overlay.Draw();
        EXPECT_FALSE(overlay.IsShown(window));
    }
    platform::CloseGLWindow(gl);
    platform::Application().Reset();
}

}  // namespace
