#include <gtest/gtest.h>

#include <string>

#include "platform/forms/FormLayout.h"

using namespace platform::forms;

namespace {

TEST(FormLayout, FooterIsTheTrailingRunOfButtonsThatEndTheForm) {
    TForm form("F");
    form.Add<TButton>("Action", "Action");
    form.Add<TCheckBox>("Box", "Box");
    form.Add<TButton>("Plain", "Plain");
    EXPECT_EQ(FooterStart(form), 3u);  // a button that neither ends the form nor answers a key
    form.Add<TButton>("Ok", "OK", TModalResult::Ok);
    form.Add<TButton>("Cancel", "Cancel").Cancel = true;
    EXPECT_EQ(FooterStart(form), 3u);
    form.Get<TButton>("Plain").Default = true;
    EXPECT_EQ(FooterStart(form), 2u);
    form.Get<TButton>("Plain").Visible = false;  // a hidden one ends the run
    EXPECT_EQ(FooterStart(form), 3u);
}

// The window takes the larger of the form's size and its content's, within the room the
// screen leaves (title bar and borders off); what does not fit scrolls.
TEST(FormLayout, WindowFitsItsContentWithinTheScreen) {
    struct TCase {
        const char* what;
        TFormSize design, content, screen, window;
        bool scrolls;
    };
    const TCase cases[] = {
        {"content smaller than the form", {400, 300}, {200, 100}, {1280, 800}, {400, 300}, false},
        {"content taller than the form", {592, 207}, {560, 420}, {1280, 800}, {592, 420}, false},
        {"content wider than the form", {340, 260}, {420, 200}, {1280, 800}, {420, 260}, false},
        // 800 - 48 = 752 high at most; the scroll bar takes width beside the content.
        {"content taller than the screen", {592, 624}, {600, 1100}, {1280, 800}, {614, 752}, true},
        {"content wider than the screen", {400, 300}, {2000, 200}, {1024, 768}, {1008, 300}, true},
    };
    for (const TCase& c : cases) {
        TForm form("F");
        form.Width = c.design.Width;
        form.Height = c.design.Height;
        const TFormLayout l = FitForm(form, c.content, 20, c.screen);
        EXPECT_EQ(l.Window.Width, c.window.Width) << c.what;
        EXPECT_EQ(l.Window.Height, c.window.Height) << c.what;
        EXPECT_EQ(l.Scrolls, c.scrolls) << c.what;
    }
    TForm bare("Bare");
    bare.Borderless = true;
    EXPECT_EQ(RoomOnScreen(bare, {800, 600}).Height, 600);
}

// Measured with the view's own drawing, without a display.
TEST(FormLayout, MeasuredFormKeepsItsButtonsInViewOnASmallScreen) {
    TForm form("Long", "Long");
    form.Width = 200;
    form.Height = 200;
    for (int i = 0; i < 40; ++i) form.Add<TCheckBox>("Box" + std::to_string(i), "A box with a long caption " + std::to_string(i));
    auto& ok = form.Add<TButton>("Ok", "OK", TModalResult::Ok);
    ok.Default = true;
    form.Add<TButton>("Cancel", "Cancel", TModalResult::Cancel).SameLine = true;

    const TFormLayout big = LayOutForm(form, {1920, 1200});
    EXPECT_FALSE(big.Scrolls);
    EXPECT_GT(big.Content.Height, 40 * 13);  // every box, one line each
    EXPECT_GT(big.Content.Width, 200);       // the captions are wider than the form
    EXPECT_EQ(big.Window.Height, big.Content.Height);
    EXPECT_GT(big.FooterHeight, 0);

    const TFormLayout small = LayOutForm(form, {800, 600});
    EXPECT_TRUE(small.Scrolls);
    EXPECT_LE(small.Window.Height, RoomOnScreen(form, {800, 600}).Height);
    EXPECT_EQ(small.FooterHeight, big.FooterHeight);  // the buttons keep their room below the scrolled part
    EXPECT_LT(small.FooterHeight, small.Window.Height / 4);
}

TEST(FormLayout, ButtonsAndLabelsAreNeverNarrowerThanTheirCaptions) {
    TForm narrow("Narrow");
    narrow.Width = 10;
    auto& b = narrow.Add<TButton>("B", "Vargants Start Window");
    b.Width = 20;
    TForm wide("Wide");
    wide.Width = 10;
    wide.Add<TButton>("B", "Vargants Start Window");
    const int captionWidth = LayOutForm(wide, {1280, 800}).Content.Width;
    EXPECT_GE(LayOutForm(narrow, {1280, 800}).Content.Width, captionWidth);

    // A slider's caption stands to its right: the window makes room for it.
    TForm slider("Slider"), bare("Bare");
    slider.Width = bare.Width = 10;
    slider.Add<TTrackBar>("T", "Render target resolution", 0, 10, 0).Width = 200;
    bare.Add<TTrackBar>("T", "", 0, 10, 0).Width = 200;
    EXPECT_GT(LayOutForm(slider, {1280, 800}).Window.Width - LayOutForm(bare, {1280, 800}).Window.Width, 150);
}

}  // namespace
