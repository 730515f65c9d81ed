// Trails: the section count rules, the colour check, and how sections are inserted and aged.
#include <gtest/gtest.h>

#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "platform/Dialog.h"
#include "qdl/loading/XalRessource.h"
#include "render/world/trails/GraphicCaracTraine.h"
#include "world/mobiles/MobilePosition.h"

namespace {

// A father that says its animation jumped over frames since the last turn.
class TTraineTestAnimatedFather : public TMobileSon, public IIXalMatrixTimeRecorder {
    XAL_CLASS(TTraineTestAnimatedFather, TMobileSon)
public:
    // The trail under this father asks for the number of recorded frames; at 0 it just adds its
    // own section when the father moves.
    int32_t GetCount() override { return Count; }
    void GetMatrix(int32_t i, TD3DMatrix& out) override {
        // The recorded frames share the father's present place, so in the checks z alone tells
        // them apart: 10 for i = 1, 30 for i = 3.
        out = GetMatrixRef();
        out.m[3][2] += 10.0f * float(i);  // each older frame a little higher
    }
    int32_t Count = 0;
};

class TraineTest : public ::testing::Test {
protected:
    void SetUp() override {
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        FFlags = XalNew<TCFFlags>();
    }
    void TearDown() override {
        XalFree(FFlags);
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
    }
    static TMobilePosition3DIndependant* NewTrailPosition() {
        auto* pos = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, {0, 0, 0});
        pos->UpdateVisibility();
        return pos;
    }
    static TGraphicCaracTraine* NewTrailCarac(float duration, int32_t n) {
        auto* carac = XalNew<TGraphicCaracTraine>();
        carac->DureeEnSecondes = duration;
        carac->NbPointMax = n;
        carac->Z2 = 100;
        // XalLoaded comes last because it checks and corrects the fields set above. The caller
        // frees the result.
        carac->XalLoaded();
        return carac;
    }
    platform::TScopedDialogs FDialogs;
    TCFFlags* FFlags = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TTraineTestAnimatedFather)
XAL_MARK_INTERNAL(TTraineTestAnimatedFather)

TEST_F(TraineTest, SectionCountsAreOddAndBounded) {
    struct Case {
        int32_t given, kept;
        bool reported;
    };
    // 0 takes the default of 11 and the even 10 is raised to 11, both silently. Counts that are
    // too low (1, −3) fall back to 11 with a report, and those above 150 are cut to 150 with a
    // report.
    for (const Case& c : {Case{0, 11, false}, Case{10, 11, false}, Case{1, 11, true}, Case{-3, 11, true},
                          Case{200, 150, true}, Case{151, 150, true}, Case{149, 149, false}}) {
        // The fixture's dialogs pile up over the cases, so a new report shows as growth of the
        // list.
        const size_t before = FDialogs.Headless.Shown().size();
        TGraphicCaracTraine* carac = NewTrailCarac(1, c.given);
        EXPECT_EQ(carac->NbPointMax, c.kept) << c.given;
        EXPECT_EQ(FDialogs.Headless.Shown().size() > before, c.reported) << c.given;
        XalFree(carac);
    }
}

TEST_F(TraineTest, ColoursDefaultToWhiteAndBadComponentsAreReported) {
    TGraphicCaracTraine* white = NewTrailCarac(1, 0);
    EXPECT_EQ(white->GetColour(), 0xFFFFFFFFu);
    XalFree(white);
    auto* carac = XalNew<TGraphicCaracTraine>();
    carac->R = 300, carac->G = 10, carac->B = -1, carac->A = 128;
    carac->XalLoaded();
    // In ARGB order: 128 is 0x80, 10 is 0x0A, and both bad components become 255, even −1, which a
    // clamp would have made 0.
    EXPECT_EQ(carac->GetColour(), 0x80FF0AFFu);
    ASSERT_GE(FDialogs.Headless.Shown().size(), 2u);
    EXPECT_NE(FDialogs.Headless.Shown()[0].Text.find("Composante rouge [300] de "), std::string::npos);
    EXPECT_NE(FDialogs.Headless.Shown()[1].Text.find("Composante bleue [-1] de "), std::string::npos);
    XalFree(carac);
}

TEST_F(TraineTest, AStillFatherKeepsOneSectionAndAMovingOneAgesThemOut) {
    TGraphicCaracTraine* carac = NewTrailCarac(0.5f, 21);
    auto* pos = NewTrailPosition();
    auto* trail = dynamic_cast<TMobileSonTraine*>(carac->BuildMobile(pos));
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->GetSectionMax(), 21);
    for (int i = 0; i < 5; ++i) trail->Update(0.1f);
    EXPECT_EQ(trail->GetUsed(), 1);
    EXPECT_EQ(trail->GetIndexCount(), 0) << "no ribbon while one section is used";
    // Moving every turn: a section lives for the duration, 0.5 s, i.e. five ageing steps of 0.1.
    for (int i = 1; i <= 30; ++i) {
        pos->SetPosition({float(i) * 10, 0, 0});
        trail->Update(0.1f);
    }
    // The newest section has age 0 and the five older ones ages 0.1 to 0.5, so age and not the
    // limit of 21 sets the count: 6 * 2 vertices, 5 gaps * 6 indices.
    EXPECT_EQ(trail->GetUsed(), 6);
    EXPECT_EQ(trail->GetVertexCount(), 12);
    EXPECT_EQ(trail->GetIndexCount(), 30);
    // The newest section follows the father, on both ends of the segment.
    EXPECT_FLOAT_EQ(trail->Vertices()[0].X, 300);
    EXPECT_FLOAT_EQ(trail->Vertices()[1].Z, 100);
    EXPECT_FLOAT_EQ(trail->Vertices()[0].U, 0);
    // U is age over duration: vertex 10 opens section 5, five steps back, so U is 0.5 / 0.5 = 1
    // and x is 300 − 5 * 10. Summed steps of 0.1 are not exact in floating point, hence the
    // tolerance.
    EXPECT_NEAR(trail->Vertices()[10].U, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(trail->Vertices()[10].X, 250);
    pos->Kill();
    XalFree(carac);
}

TEST_F(TraineTest, AnAnimationJumpInsertsTheFramesInBetween) {
    TGraphicCaracTraine* carac = NewTrailCarac(1, 21);
    auto* pos = NewTrailPosition();
    auto* father = pos->CreateSon<TTraineTestAnimatedFather>();
    auto* trail = dynamic_cast<TMobileSonTraine*>(carac->BuildMobile(father));
    ASSERT_NE(trail, nullptr);
    trail->Update(0.1f);
    const int32_t before = trail->GetUsed();
    father->Count = 4;
    pos->SetPosition({10, 0, 0});
    trail->Update(0.1f);
    // A count of 4 adds the new section at the front and frames 1 to 3 behind it. Section k starts
    // at vertex 2k, so frame 3 is read at vertex 6.
    EXPECT_EQ(trail->GetUsed(), before + 4);
    // Sections 1 to 3 come from the recorded frames, each one higher than the last.
    EXPECT_FLOAT_EQ(trail->Vertices()[2].Z, 10);
    EXPECT_FLOAT_EQ(trail->Vertices()[6].Z, 30);
    // A jump that would overflow the strip adds one section only.
    father->Count = 40;
    pos->SetPosition({20, 0, 0});
    const int32_t used = trail->GetUsed();
    trail->Update(0.1f);
    EXPECT_EQ(trail->GetUsed(), used + 1);
    pos->Kill();
    XalFree(carac);
}

TEST_F(TraineTest, ATrailNeedsItsTexture) {
    TGraphicCaracTraine* carac = NewTrailCarac(1, 0);
    // Set after XalLoaded has run, so the resource list must be made from the field as it stands
    // at the call.
    carac->Texture = "Data\\Textures\\Traine.tga";
    auto* resources = XalNew<TRessourceList>();
    carac->EnumerateRessources(resources);
    ASSERT_EQ(resources->GetCount(), 1);
    auto* texture = dynamic_cast<TXalRessourceTexture*>(resources->GetItem(0));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetPath(), "Data\\Textures\\Traine.tga");
    XalFree(resources);
    XalFree(carac);
}
