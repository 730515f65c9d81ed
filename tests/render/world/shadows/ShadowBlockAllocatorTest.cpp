// Real-time shadow blocks: the grid a render target is cut into as requesters come and go, the
// place of each block, what gets cleared, and the matrices from a model to its block.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/world/RenderWorldContext.h"
#include "render/world/shadows/RealTimeShadowRequester.h"
#include "render/world/shadows/RenderTargetAllocator.h"
#include "render/world/shadows/XalGraphicScene3D_ForShadow.h"

namespace {

// Runs the shadow block allocator on a target 1024 texels wide, with no device behind it.
// Requesters made by Add wait for Update, which sizes the grid and hands out blocks; Clear then
// records the rectangles it would wipe, and the tests read those. Requesters leave by being freed,
// which the allocator notices without an Update. Further down, a requester is tried alone for its
// light and projection matrices, and a scene is tried for the way it shares requesters among
// allocators.
class ShadowBlockAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        FAllocator = XalNew<TShadowSceneBasicBlockAllocator>();
        FAllocator->SetTargetWidth(1024);
        FAllocator->Create(nullptr, {1, 1, -1}, nullptr, nullptr);
    }
    void TearDown() override {
        // Requesters go first, so each one leaves an allocator that still exists. The context's
        // counter must then be back at zero, so a requester leaked by any test here shows up as a
        // failure of that test.
        for (TRealTimeShadowRequester* r : FRequesters) XalFree(r);
        XalFree(FAllocator);
        EXPECT_EQ(RenderWorldContext().RealTimeShadowRequesterCount, 0);
    }
    TRealTimeShadowRequester* Add() {
        auto* r = XalNew<TRealTimeShadowRequester>();
        r->SetModelBox({-50, -50, 0}, {50, 50, 200});
        FAllocator->AddRequester(r);
        FRequesters.push_back(r);
        return r;
    }
    // Takes the newest requesters off the back; count must not exceed the number held, as back()
    // on an empty vector is undefined.
    void Remove(size_t count) {
        for (size_t k = 0; k < count; ++k) {
            XalFree(FRequesters.back());
            FRequesters.pop_back();
        }
    }
    TShadowSceneBasicBlockAllocator* FAllocator = nullptr;
    std::vector<TRealTimeShadowRequester*> FRequesters;
};

TEST_F(ShadowBlockAllocatorTest, GridSideFollowsTheRequesterCountAndShrinksOnlyWellBelowIt) {
    struct TStep {
        int Count, Side;
    };
    // Up: 1 → 1×1, 2..4 → 2×2, 5..9 → 3×3. Down from 5: 4 and 3 keep 3×3 (2 and 1.73 are not
    // below 3 − 1.3), 2 (1.41) goes back to 2×2.
    const TStep steps[] = {{1, 1}, {2, 2}, {4, 2}, {5, 3}, {9, 3}, {5, 3}, {4, 3}, {3, 3}, {2, 2}, {1, 2}};
    for (const TStep& s : steps) {
        while (int(FRequesters.size()) < s.Count) Add();
        if (int(FRequesters.size()) > s.Count) Remove(FRequesters.size() - size_t(s.Count));
        FAllocator->Update();
        EXPECT_EQ(FAllocator->GridSide(), s.Side) << s.Count << " requesters";
        for (TRealTimeShadowRequester* r : FRequesters) EXPECT_NE(r->GetBlock(), nullptr) << s.Count << " requesters";
        // Every cell of the grid is either held by a block or listed as free, so the two counts
        // must add up to the side squared: with 5 requesters on 3×3, 5 blocks and 4 free indices.
        EXPECT_EQ(int(FAllocator->Blocks().size() + FAllocator->FreeIndices().size()), s.Side * s.Side);
    }
}

TEST_F(ShadowBlockAllocatorTest, FirstBlockOfAFreshGridIsTheLastIndexWithItsMargin) {
    for (int k = 0; k < 5; ++k) Add();
    FAllocator->Update();
    ASSERT_EQ(FAllocator->GridSide(), 3);
    // The newest requester stands first in the list and takes the first block: index 8.
    TShadowSceneBlockAlloc* first = FRequesters.back()->GetBlock();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Index, 8);
    // Index 8 on a 3×3 grid is column 2, row 2. The margin of two texels comes off the far edges
    // only, so Min lies exactly on the cell's corner and Max falls short of the next cell.
    const float size = 1.0f / 3, margin = 2.0f / 1024;
    EXPECT_NEAR(first->Min.x, 2 * size, 1e-6f);
    EXPECT_NEAR(first->Min.y, 2 * size, 1e-6f);
    EXPECT_NEAR(first->Max.x, 3 * size - margin, 1e-6f);
    EXPECT_NEAR(first->Max.y, 3 * size - margin, 1e-6f);
    EXPECT_EQ(first->Min.z, 0);
    EXPECT_EQ(first->Max.z, 1);
    // Indices are handed out downwards from newest to oldest, 8, 7, 6, 5, 4, so the first
    // requester added ends with 4.
    EXPECT_EQ(FRequesters.front()->GetBlock()->Index, 4);
}

TEST_F(ShadowBlockAllocatorTest, ClearsTheWholeTargetAfterARegridThenOnlyBlocksToRedraw) {
    TRealTimeShadowRequester* a = Add();
    TRealTimeShadowRequester* b = Add();
    FAllocator->Update();
    FAllocator->Clear();
    // A fresh grid is wiped with one rectangle, not one for each block.
    ASSERT_EQ(FAllocator->LastClears().size(), 1u);
    EXPECT_EQ(FAllocator->LastClears()[0].Right, 1024);
    EXPECT_EQ(FAllocator->LastClears()[0].Bottom, 1024);
    // Nothing moved: nothing to draw again, nothing to clear.
    FAllocator->Update();
    FAllocator->Clear();
    EXPECT_TRUE(FAllocator->LastClears().empty());
    // Moving without turning costs nothing; turning redraws that one block only.
    TD3DMatrix moved = kIdentityMatrix;
    // Row 3 of the matrix holds the translation, so this moves the model along x and leaves its
    // rotation alone.
    moved.m[3][0] = 5000;
    a->SetMatrix(moved);
    FAllocator->Update();
    EXPECT_FALSE(a->GetBlock()->Redraw);
    b->SetMatrix(MatrixRotationZ(0.5f));
    FAllocator->Update();
    FAllocator->Clear();
    ASSERT_EQ(FAllocator->LastClears().size(), 1u);
    const TShadowClearRect& r = FAllocator->LastClears()[0];
    const TShadowSceneBlockAlloc* blk = b->GetBlock();
    // The cleared rectangle is the whole cell, so the margin is added back to Max. Here b is the
    // newest of two on a 2×2 grid and holds index 3, which gives Left 512 and Right 1024. Rounding
    // to the nearest integer keeps float error from costing a texel.
    EXPECT_EQ(r.Left, int(std::nearbyint(blk->Min.x * 1024)));
    EXPECT_EQ(r.Right, int(std::nearbyint((blk->Max.x + 2.0f / 1024) * 1024)));
    // A region of part of the target clears only that region after a regrid.
    FAllocator->SetRegion({0, 0, 0}, {0.5f, 0.25f, 0});
    FAllocator->Update();
    FAllocator->Clear();
    ASSERT_EQ(FAllocator->LastClears().size(), 1u);
    // The region is given as fractions of the target: 0.5 and 0.25 of 1024 texels.
    EXPECT_EQ(FAllocator->LastClears()[0].Right, 512);
    EXPECT_EQ(FAllocator->LastClears()[0].Bottom, 256);
}

TEST_F(ShadowBlockAllocatorTest, FreedRequesterGivesItsIndexBackAndDeviceRestoreRegrids) {
    for (int k = 0; k < 3; ++k) Add();
    FAllocator->Update();
    // Read before Remove, because the block goes when its requester is freed.
    const int32_t index = FRequesters.back()->GetBlock()->Index;
    Remove(1);
    EXPECT_EQ(FAllocator->Requesters().size(), 2u);
    // The index is back on the free list at once, as its last entry, with no Update in between.
    EXPECT_EQ(FAllocator->FreeIndices().back(), index);
    FAllocator->RestoreDeviceObjects();
    EXPECT_TRUE(FAllocator->IsDirty());
    FAllocator->Update();
    EXPECT_FALSE(FAllocator->IsDirty());
    // Update rebuilds the grid but wipes nothing itself; the full clear stays pending until Clear
    // is called.
    EXPECT_TRUE(FAllocator->ClearAllPending());
}

TEST(RealTimeShadowRequesterTest, LightStraightDownBuildsItsBasisThroughTheNudgedReference) {
    auto* r = XalNew<TRealTimeShadowRequester>();
    r->SetModelBox({-10, -20, 0}, {10, 20, 100});
    // A vertical light is the degenerate case for a basis built with cross products: crossed with
    // a vertical reference it gives a zero vector, and normalising that would put non-finite
    // values in the matrix.
    r->SetLightDirection({0, 0, -1});
    r->Update();
    const TD3DMatrix& l = r->MatrixL();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(l.m[i][j]));
    // The light's direction becomes the light space's z.
    TD3DVector d;
    VecTransformNormal({0, 0, -1}, l, d);
    EXPECT_NEAR(d.x, 0, 1e-5f);
    EXPECT_NEAR(d.y, 0, 1e-5f);
    EXPECT_NEAR(d.z, 1, 1e-5f);
    XalFree(r);
}

TEST(RealTimeShadowRequesterTest, ModelBoxFillsTheUnitCubeAndTheBlock) {
    auto* r = XalNew<TRealTimeShadowRequester>();
    r->SetModelBox({-10, -20, 0}, {10, 20, 100});
    // Deliberately not of unit length, so the fit has to hold for a light given unnormalised.
    TD3DVector light{1, 1, -1};
    r->SetLightDirection(light);
    r->SetMatrix(MatrixRotationZ(0.3f));
    r->Update();
    // Starts inside out, so the first corner replaces both bounds.
    TD3DVector lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (int k = 0; k < 8; ++k) {
        TD3DVector p;
        // The bits of k pick the corner: k = 5 has bits 0 and 2 set and gives (10, -20, 100).
        // Checking that the bounds reach both 0 and 1 on each axis shows the box fills the cube,
        // where a range check would only show that it fits.
        VecTransformPoint({k & 1 ? 10.0f : -10.0f, k & 2 ? 20.0f : -20.0f, k & 4 ? 100.0f : 0.0f}, r->MatrixD(), p);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    EXPECT_NEAR(lo.x, 0, 1e-4f);
    EXPECT_NEAR(lo.y, 0, 1e-4f);
    EXPECT_NEAR(lo.z, 0, 1e-4f);
    EXPECT_NEAR(hi.x, 1, 1e-4f);
    EXPECT_NEAR(hi.y, 1, 1e-4f);
    EXPECT_NEAR(hi.z, 1, 1e-4f);
    // The foot of the model lies inside the cube.
    EXPECT_GE(r->GetBaseDepth(), 0.0f);
    EXPECT_LE(r->GetBaseDepth(), 1.0f);
    // Translation never reaches the projection.
    TD3DMatrix moved = MatrixRotationZ(0.3f);
    moved.m[3][0] = 700;
    // Held by value, so the next Update cannot change what it is compared with.
    const TD3DMatrix before = r->MatrixE();
    r->SetMatrix(moved);
    r->Update();
    EXPECT_TRUE(MatricesNear(before, r->MatrixE(), 1e-6f));
    XalFree(r);
}

}  // namespace

namespace {

TEST(ShadowSceneTest, RequestersGoToTheAllocatorsInTurn) {
    auto* scene = XalNew<TXalGraphicScene3D_ForShadow>();
    // Both settings come before CreateAllocators, which makes the number of allocators asked for
    // here.
    scene->InitialAllocatorCount = 3;
    scene->RenderTargetWidth = 64;
    scene->CreateAllocators();
    ASSERT_EQ(scene->Allocators().size(), 3u);
    std::vector<TRealTimeShadowRequester*> requesters;
    for (int k = 0; k < 4; ++k) {
        requesters.push_back(XalNew<TRealTimeShadowRequester>());
        scene->AddRequester(requesters.back());
    }
    EXPECT_EQ(requesters[0]->GetAllocator(), scene->Allocators()[0]);
    EXPECT_EQ(requesters[1]->GetAllocator(), scene->Allocators()[1]);
    EXPECT_EQ(requesters[2]->GetAllocator(), scene->Allocators()[2]);
    EXPECT_EQ(requesters[3]->GetAllocator(), scene->Allocators()[0]);
    // Four requesters over three allocators wrap round once, so the fourth shares the first
    // allocator and the next in turn is 4 mod 3 = 1.
    EXPECT_EQ(scene->NextAllocator(), 1);
    // Each allocator names its own layer array.
    EXPECT_NE(scene->Allocators()[0]->LayerArrayName(), scene->Allocators()[1]->LayerArrayName());
    // Unloading the map drops the allocators; the requesters only lose theirs.
    scene->UnloadWorld();
    EXPECT_EQ(requesters[0]->GetAllocator(), nullptr);
    // The scene does not own its requesters, so they are freed here after it has let them go.
    for (TRealTimeShadowRequester* r : requesters) XalFree(r);
    XalFree(scene);
}

}  // namespace
