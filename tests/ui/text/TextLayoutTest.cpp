// Fonts made in memory: letters of known widths laid out into lines, aligned, justified and
// drawn through a renderer that records where each letter lands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/object/XalException.h"
#include "platform/Dialog.h"
#include "ui/text/CaptionParameters.h"
#include "ui/text/LetterContainer.h"
#include "ui/text/LetterRenderer.h"
#include "ui/text/TextBox.h"

namespace {

struct TDrawn {
    float X, Y;
    char16_t Code;
    uint32_t Colour;
    int32_t Layer;
};

}  // namespace

// Keeps what it is asked to draw instead of writing geometry.
class TRecordingLetterRenderer : public TLetterRenderer {
    XAL_CLASS(TRecordingLetterRenderer, TLetterRenderer)
public:
    void DrawLetter2D(const TD3DVector& p, const TNewLetter& letter, uint32_t argb, int32_t layer) override {
        Drawn.push_back({p.x, p.y, char16_t(letter.FCode), argb, layer});
    }
    std::vector<TDrawn> Drawn;
};
XAL_IMPLEMENT_CLASS(TRecordingLetterRenderer)
XAL_MARK_INTERNAL(TRecordingLetterRenderer)

namespace {

// Letters 10 wide and 10 high, but: "l" and "i" 4 (the blank copies "l"), "W" 30, "0" 8,
// "|" 2, "\" 6; "g" hangs 2 lower and is 11 high, so lines are 14 high (13 rounded up to even).
TLetterContainer* MakeFont() {
    auto* font = XalNew<TLetterContainer>();
    font->CursorTranslateX = 1;
    font->CursorTranslateY = -2;
    for (char16_t c = u'a'; c <= u'z'; ++c) font->AddLetter(c, c == u'l' || c == u'i' ? 4 : 10, c == u'g' ? 11 : 10, c == u'g' ? 2 : 0);
    for (char16_t c = u'A'; c <= u'Z'; ++c) font->AddLetter(c, c == u'W' ? 30 : 10, 10, 0);
    font->AddLetter(u'0', 8, 10, 0);
    font->AddLetter(u'|', 2, 10, 0);
    font->AddLetter(u'\\', 6, 10, 0);
    font->FinishLetters();
    return font;
}

struct TLineExpect {
    std::u16string Text;
    std::vector<float> X;
};

struct TLayoutCase {
    const char* Name;
    std::vector<std::u16string> Strings;
    float Width;
    bool Left, Centre, Justified, Cutoff;
    float Disable;  // JustificationDisableWhenSpaceStretchedBy
    std::vector<TLineExpect> Lines;
};

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        Font = MakeFont();
        Renderer = XalNew<TRecordingLetterRenderer>();
        Renderer->LetterContainer = Font;
        Format = XalNew<TTextFormatProperties>();
        Box = XalNew<TTextBox>();
    }
    void TearDown() override {
        XalFree(Box);
        XalFree(Format);
        XalFree(Renderer);
        XalFree(Font);
    }
    TLetterContainer* Font = nullptr;
    TRecordingLetterRenderer* Renderer = nullptr;
    TTextFormatProperties* Format = nullptr;
    TTextBox* Box = nullptr;
};

TEST_F(TextLayoutTest, StringsBreakIntoLinesAndLettersTakeTheirPlaces) {
    const std::vector<TLayoutCase> cases = {
        {"escape n ends the line and stays in its text", {u"ab\\ncd"}, 100, true, false, false, false, 0,
         {{u"ab\\n", {0, 10}}, {u"cd", {0, 10}}}},
        {"a line feed neither breaks nor takes room", {u"ab\ncd"}, 100, true, false, false, false, 0,
         {{u"abcd", {0, 10, 20, 30}}}},
        {"an escaped backslash is one letter", {u"a\\\\b"}, 100, true, false, false, false, 0,
         {{u"a\\\\b", {0, 10, 16}}}},
        {"without cut-off at spaces the break falls between letters", {u"abcdef"}, 50, true, false, false, false, 0,
         {{u"abcd", {0, 10, 20, 30}}, {u"ef", {0, 10}}}},
        {"with it the crossing word moves whole", {u"ab cd ef"}, 50, true, false, false, true, 0,
         {{u"ab cd ", {0, 10, 20, 24, 34, 44}}, {u"ef", {0, 10}}}},
        {"right-aligned by default", {u"ab"}, 100, false, false, false, false, 0, {{u"ab", {80, 90}}}},
        {"centred on an even pixel when the half falls between", {u"ab"}, 101, false, true, false, false, 0,
         {{u"ab", {40, 50}}}},
        // The blank stretches by 6 (under 10); the paragraph's last line would stretch its letters
        // by 30: over 10, so it keeps its spacing, from the left edge.
        {"justified blanks, last line plain", {u"ab cd ef"}, 50, false, false, true, true, 10,
         {{u"ab cd ", {0, 10, 20, 30, 40, 50}}, {u"ef", {0, 10}}}},
        // A blank stretch of 6 stays at a limit of 6 and is dropped over a limit of 5.
        {"justified blanks at the limit", {u"ab cd ef"}, 50, false, false, true, true, 6,
         {{u"ab cd ", {0, 10, 20, 30, 40, 50}}, {u"ef", {0, 10}}}},
        {"a blank stretch over the limit is dropped", {u"ab cd ef"}, 50, false, false, true, true, 5,
         {{u"ab cd ", {0, 10, 20, 24, 34, 44}}, {u"ef", {0, 10}}}},
        {"justified letters while the stretch stays under the limit", {u"abc"}, 50, false, true, true, false, 20,
         {{u"abc", {0, 20, 40}}}},
        {"an empty string makes no line", {u"ab", u"", u"cd"}, 100, true, false, false, false, 0,
         {{u"ab", {0, 10}}, {u"cd", {0, 10}}}},
        {"a letter wider than the line stands alone", {u"aWb"}, 20, true, false, false, false, 0,
         {{u"a", {0}}, {u"W", {0}}, {u"b", {0}}}},
        {"a character without a letter falls back to letter 48", {u"a\u00e9b"}, 100, true, false, false, false, 0,
         {{u"a\u00e9b", {0, 10, 18}}}},
    };
    for (const TLayoutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Format->IsLeftAligned = c.Left;
        Format->IsCenter = c.Centre;
        Format->IsJustified = c.Justified;
        Format->CutoffAtSpacesOnly = c.Cutoff;
        Format->JustificationDisableWhenSpaceStretchedBy = c.Disable;
        Box->Configure(Renderer, Format, c.Width, 100, 0, 0);
        Box->SetLines(c.Strings);
        ASSERT_EQ(Box->GetLineCount(), int(c.Lines.size()));
        for (size_t i = 0; i < c.Lines.size(); ++i) {
            const TTextLine* line = Box->GetLine(int(i));
            EXPECT_TRUE(line->Text == c.Lines[i].Text) << "line " << i;
            std::vector<float> xs;
            for (const TLetterInLine& l : line->Letters) xs.push_back(l.X);
            EXPECT_EQ(xs, c.Lines[i].X) << "line " << i;
        }
    }
}

TEST_F(TextLayoutTest, ColourSwitchAndCursorTakeNoRoom) {
    Format->IsLeftAligned = true;
    Box->Configure(Renderer, Format, 100, 100, 0, 3);
    Box->Colour1 = 0xFF000001u;
    Box->Colour2 = 0xFF000002u;
    Box->SetLines({u"a\\&b\\&c\\|d"});
    Box->Draw2D({5, 7, 0});
    const std::vector<TDrawn>& d = Renderer->Drawn;
    ASSERT_EQ(d.size(), 5u);
    const char16_t codes[] = {u'a', u'b', u'c', u'|', u'd'};
    const float xs[] = {5, 15, 25, 36, 35};
    const uint32_t colours[] = {0xFF000001u, 0xFF000002u, 0xFF000001u, 0xFF000001u, 0xFF000001u};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d[i].Code, codes[i]);
        EXPECT_EQ(d[i].X, xs[i]);
        EXPECT_EQ(d[i].Colour, colours[i]);
        EXPECT_EQ(d[i].Layer, codes[i] == u'|' ? 4 : 3);
        EXPECT_EQ(d[i].Y, codes[i] == u'|' ? 5.0f : 7.0f);
    }
}

TEST_F(TextLayoutTest, ScrollingByHalfALineShiftsAndCutsAtTheBoxHeight) {
    Format->IsLeftAligned = true;
    // Four lines of 14 pixels; from line 1.5 the second line starts 7 above the box; the fourth
    // would start at 21, the box height: not drawn.
    Box->Configure(Renderer, Format, 100, 21, 1.5f, 0);
    Box->SetLines({u"a\\nb\\nc\\nd"});
    ASSERT_EQ(Font->GetLineHeight(), 14.0f);
    Box->Draw2D({0, 0, 0});
    std::vector<std::pair<char16_t, float>> got;
    for (const TDrawn& d : Renderer->Drawn) got.push_back({d.Code, d.Y});
    EXPECT_EQ(got, (std::vector<std::pair<char16_t, float>>{{u'b', -7}, {u'c', 7}}));

    // A negative first line moves the text down and draws from line 0, never before it.
    Renderer->Drawn.clear();
    Box->SetFirstLine(-1);
    Box->Draw2D({0, 0, 0});
    ASSERT_FALSE(Renderer->Drawn.empty());
    EXPECT_EQ(Renderer->Drawn.front().Code, u'a');
    EXPECT_EQ(Renderer->Drawn.front().Y, 14.0f);
}

TEST(LetterContainerTest, CodesComeFromTheLastHexDigitsBeforeTheExtension) {
    struct {
        const char* Name;
        int Code;  // -1: none
    } cases[] = {
        {"Letter_0041.tga", 65},   {"Fonts\\Demo\\L_007a.TGA", 0x7A}, {"x.y\\L_20.tga", 32},
        {"Letter_Face0041.tga", 65},  // four digits at most: "Face" is part of the name
        {"NoDot", -1},             {"Letter_.tga", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<uint16_t> code = TLetterContainer::CodeFromFileName(c.Name);
        if (c.Code < 0)
            EXPECT_FALSE(code.has_value());
        else
            EXPECT_EQ(code.value_or(0), c.Code);
    }
}

TEST(LetterContainerTest, BlankCopiesLetterLAndTopsMoveUpToTheHighest) {
    TLetterContainer* font = XalNew<TLetterContainer>();
    font->AddLetter(u'l', 4, 12, 3);
    font->AddLetter(u'a', 9, 8, 7);
    font->FinishLetters();
    const TNewLetter* blank = font->GetLetter(u' ');
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->FWidth, 4);
    EXPECT_EQ(blank->FOffsetY, 0);
    EXPECT_EQ(font->GetLetter(u'a')->FOffsetY, 4);
    // The lowest bottom is 12: already even.
    EXPECT_EQ(font->GetLineHeight(), 12);
    // Neither "z" nor letter 48: nothing, and the layout skips it.
    EXPECT_EQ(font->GetLetter(u'z'), nullptr);
    auto* line = XalNew<TTextLine>();
    line->BuildLine(u"aza", 0, *font);
    line->LayoutLetters(*font);
    EXPECT_EQ(line->Letters.size(), 2u);
    EXPECT_EQ(line->UsedWidth, 18);
    XalFree(line);
    XalFree(font);
}

TEST(LetterContainerTest, AFontWithoutLettersIsALoadError) {
    TLetterContainer* font = XalNew<TLetterContainer>();
    font->FontPath = "Data\\Fonts\\Vide\\";
    EXPECT_THROW(font->FinishLetters(), EXalError);
    XalFree(font);
}

TEST(CaptionParametersTest, MarkersAreReplacedOnceAndByTheirWholeNumber) {
    std::vector<std::u16string> ten;
    for (int i = 1; i <= 10; ++i) ten.push_back(u"<" + std::u16string(1, char16_t(u'0' + i % 10)) + u">");
    EXPECT_TRUE(ReplaceCaptionParameters(u"%10 %1", ten) == u"<0> <1>");
    // With fewer parameters "%10" is the first one followed by "0".
    EXPECT_TRUE(ReplaceCaptionParameters(u"%10", {u"x"}) == u"x0");
    // A value holding a marker is not read again.
    EXPECT_TRUE(ReplaceCaptionParameters(u"%1 vs %2", {u"%2", u"Bob"}) == u"%2 vs Bob");
    EXPECT_TRUE(ReplaceCaptionParameters(u"100% %3", {u"a"}) == u"100% %3");
}

}  // namespace
