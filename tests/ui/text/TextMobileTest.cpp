// The text-box mobile built from its description under a unit: the box placed and filled, the
// background fitted to the text, the clipper found among the ancestors, and a killed background
// no longer read.
#include <gtest/gtest.h>

#include "../controls/ControlFixture.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "ui/text/GraphicCaracTextBox.h"
#include "ui/text/LetterContainer.h"
#include "ui/text/LetterRenderer.h"
#include "ui/text/TextBox.h"

// A node that would clip what is written to it.
class TTestClipMobile : public TTestPanelMobile, public IIXalTriangleExportFilterWithOutput {
    XAL_CLASS(TTestClipMobile, TTestPanelMobile)
public:
    bool AllocGeometry(int32_t, int32_t, int32_t&, uint16_t*&, uint8_t*&) override { return false; }
    void SetTriangleExportOutput(IIXalTriangleExportFilter* output) override { Output = output; }
    IIXalTriangleExportFilter* Output = nullptr;
};
XAL_IMPLEMENT_CLASS(TTestClipMobile)
XAL_MARK_INTERNAL(TTestClipMobile)

// A background that keeps where and how large it was asked to be.
class TTestBackgroundMobile : public TTestPanelMobile, public IIXalScalable {
    XAL_CLASS(TTestBackgroundMobile, TTestPanelMobile)
public:
    void SetScale(const TD3DVector& s) override { Size = s; }
    TD3DVector GetScale() override { return Size; }
    using TTestPanelMobile::GetScale;
    TD3DVector Size{0, 0, 0};
};
XAL_IMPLEMENT_CLASS(TTestBackgroundMobile)
XAL_MARK_INTERNAL(TTestBackgroundMobile)

class TTestBackgroundCarac : public TGraphicCaracAutoBuild {
    XAL_CLASS(TTestBackgroundCarac, TGraphicCaracAutoBuild)
public:
    TMobile* CreateMobile(TMobile* parent) override { return parent->CreateSon<TTestBackgroundMobile>(); }
};
XAL_IMPLEMENT_CLASS(TTestBackgroundCarac)
XAL_MARK_INTERNAL(TTestBackgroundCarac)

// Keeps where letters go in a world frame and through which clipper.
class TTestLetter3DRecorder : public TLetterRenderer {
    XAL_CLASS(TTestLetter3DRecorder, TLetterRenderer)
public:
    void DrawLetter3D(const TD3DVector& p, const TD3DMatrix& world, const TNewLetter&, uint32_t argb, int32_t) override {
        Positions.push_back(p);
        Worlds.push_back(world);
        Colours.push_back(argb);
        Filters.push_back(GetTriangleExportFilter());
    }
    std::vector<TD3DVector> Positions;
    std::vector<TD3DMatrix> Worlds;
    std::vector<uint32_t> Colours;
    std::vector<IIXalTriangleExportFilterWithOutput*> Filters;
};
XAL_IMPLEMENT_CLASS(TTestLetter3DRecorder)
XAL_MARK_INTERNAL(TTestLetter3DRecorder)

namespace {

class TextMobileTest : public ControlFixture {};

TEST_F(TextMobileTest, TheMobileTakesItsBoxAndFitsItsBackgroundToTheText) {
    auto* letters = XalNew<TLetterContainer>();
    for (char16_t c = u'a'; c <= u'z'; ++c) letters->AddLetter(c, 10, 10, 0);
    letters->FinishLetters();
    auto* font = XalNew<TBasicFont>();
    font->LetterContainer = letters;
    auto* format = XalNew<TTextFormatProperties>();
    format->IsLeftAligned = true;

    auto* carac = XalNew<TGraphicCaracTextBox>();
    carac->Font = font;
    carac->TextFormatProperties = format;
    carac->Caption = "ab";
    carac->NoTraduction = true;
    carac->SizeX = 100;
    carac->SizeY = 50;
    carac->TranslateX = 5;
    carac->TranslateY = 7;
    carac->MargeHabillage = 2;
    carac->Habillage = XalNew<TTestBackgroundCarac>();
    carac->UseTriangleExportFilter = true;

    auto* clip = Unit->GetMobilePosition()->CreateSon<TTestClipMobile>();
    auto* panel = clip->CreateSon<TTestPanelMobile>();
    auto* m = dynamic_cast<TMobileSonTextBox*>(carac->CreateMobile(panel));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->GetTextBox()->GetLineCount(), 1);
    EXPECT_EQ(m->GetXalPosition().x, 5);
    EXPECT_EQ(m->GetXalColor(), 0xFFFFFFFFu);
    EXPECT_EQ(m->FindTriangleExportFilter(), static_cast<IIXalTriangleExportFilterWithOutput*>(clip));

    // The two letters cover (5, 7) to (25, 17); the margin widens that by 2 on every side.
    auto* background = dynamic_cast<TTestBackgroundMobile*>(m->GetHabillage());
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->Position.x, 3);
    EXPECT_EQ(background->Position.y, 5);
    EXPECT_EQ(background->Size.x, 24);
    EXPECT_EQ(background->Size.y, 14);

    // Drawn in the mobile's frame, shifted back by the centre times the size, through the clipper.
    auto* recorder = XalNew<TTestLetter3DRecorder>();
    recorder->LetterContainer = letters;
    m->Configure(recorder, format, 100, 50, 0.5f, 0, 0, 0);
    m->SetLines({u"ab"});
    m->SetXalColor(0xFF0000FFu);
    m->Draw(nullptr);
    ASSERT_EQ(recorder->Positions.size(), 2u);
    EXPECT_EQ(recorder->Positions[0].x, 5 - 50);
    EXPECT_EQ(recorder->Positions[1].x, 5 - 50 + 10);
    EXPECT_EQ(recorder->Positions[0].y, 7);
    EXPECT_TRUE(MatrixEquals(recorder->Worlds[0], m->GetMatrixRef()));
    EXPECT_EQ(recorder->Colours[0], 0xFF0000FFu);
    EXPECT_EQ(recorder->Filters[0], static_cast<IIXalTriangleExportFilterWithOutput*>(clip));
    EXPECT_EQ(recorder->GetTriangleExportFilter(), nullptr);

    // Gone, it is neither read nor fitted again.
    background->Kill();
    EXPECT_EQ(m->GetHabillage(), nullptr);
    m->SetLines({u"abc"});
    Collect();

    // What a text effect writes (UTF-8) becomes the lines of the box at or below its support; a
    // support holding no text box takes none.
    EXPECT_TRUE(SetTextBoxLines(m, {"abc", "\xc3\xa9t\xc3\xa9"}));
    ASSERT_EQ(m->GetTextBox()->GetLineCount(), 2);
    EXPECT_FALSE(SetTextBoxLines(clip->CreateSon<TTestPanelMobile>(), {"a"}));
    EXPECT_FALSE(SetTextBoxLines(nullptr, {"a"}));

    clip->Kill();
    Collect();
    XalFree(recorder);
    XalFree(carac);
    XalFree(font);
    XalFree(letters);
}

}  // namespace
