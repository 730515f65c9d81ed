// A clipping control's geometric node is a box clipper that keeps its box the control's size.
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "render/world/decals/TriangleExportFilterClipper.h"

namespace {

class ClippingControl : public ControlFixture {};

TEST_F(ClippingControl, TheClipBoxFollowsTheControlsSize) {
    auto* clipper = Unit->GetMobilePosition()->CreateSon<TMobileSonTriangleExportFilterClipper>();
    TXalWinControl* c = TXalWinControl::New(nullptr, nullptr, clipper, clipper, true);
    Roots->Add(c);
    c->SetLocal_Width(120);
    c->SetLocal_Height(40);
    const TD3DVector lo = clipper->GetClipMin(), hi = clipper->GetClipMax();
    EXPECT_EQ(lo.x, 0);
    EXPECT_EQ(lo.y, 0);
    EXPECT_EQ(lo.z, -1);
    EXPECT_EQ(hi.x, 120);
    EXPECT_EQ(hi.y, 40);
    EXPECT_EQ(hi.z, 1);
    EXPECT_FALSE(clipper->GetDepthClip());
    // The control places its node: the box moves with it.
    c->SetDesiredPosition(30, 20, 0);
    TD3DVector p, origin;
    clipper->GetPosition(p);
    Unit->GetPosition(origin);
    EXPECT_FLOAT_EQ(p.x, origin.x + 30);
    EXPECT_FLOAT_EQ(p.y, origin.y + 20);
}

}  // namespace
