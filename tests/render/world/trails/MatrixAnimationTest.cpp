// The node frame of an animated model: its animation cursor, and the frames it jumped over as
// a trail under it sees them.
#include <gtest/gtest.h>

#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "render/world/trails/MatrixAnimation.h"
#include "world/mobiles/MobilePosition.h"

TEST(MatrixAnimation, TheCursorWrapsItsPhaseAndAModellessFrameRecordsNoJump) {
    XalGCModes() = TXalGCModes{};
    CreateXalGCSingletons();
    auto* flags = XalNew<TCFFlags>();
    auto* pos = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, {0, 0, 0});
    pos->UpdateVisibility();
    auto* node = pos->CreateSon<TMobileSonGeometric_MatrixAnimation>();
    struct Case {
        float given, phase;
    };
    for (const Case& c : {Case{0.25f, 0.25f}, Case{1.5f, 0.5f}, Case{-0.25f, 0.75f}, Case{3.0f, 0.0f}}) {
        node->SetCursor(c.given);
        EXPECT_FLOAT_EQ(node->GetCursor(), c.phase) << c.given;
    }
    EXPECT_FLOAT_EQ(node->GetPreviousPhase(), 0.75f);
    EXPECT_FLOAT_EQ(node->GetCursorLength(), 1);
    EXPECT_EQ(node->GetCount(), 0);
    // Without a model the node sits on its father; a trail under it asks it for its frames.
    pos->SetPosition({40, 0, 0});
    EXPECT_FLOAT_EQ(node->GetMatrixRef().m[3][0], 40);
    auto* carac = XalNew<TGraphicCaracTraine>();
    carac->DureeEnSecondes = 1;
    carac->XalLoaded();
    auto* trail = dynamic_cast<TMobileSonTraine*>(carac->BuildMobile(node));
    ASSERT_NE(trail, nullptr);
    node->SetCursor(0.9f);
    trail->Update(0.1f);
    EXPECT_EQ(trail->GetUsed(), 2);
    pos->Kill();
    XalFree(carac);
    XalFree(flags);
    for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    ReleaseXalGCSingletons();
    XalGCModes() = TXalGCModes{};
}
