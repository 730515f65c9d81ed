#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "foundation/services/CFFlags.h"
#include "foundation/services/SimpleCounter.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/visibility/BoundingVolume.h"
#include "render/scene/visibility/BoxTreeTentacles.h"
#include "render/scene/visibility/CameraBoundingBoxTesteur.h"

namespace {

// A terrain tile: it gives its leaf a box and receives the leaf's flags.
class TVisTile : public TVirtualVisible, public IIBoxTreeBoxProvider {
public:
    TD3DVector Min{}, Max{};
    bool HasBox() override { return true; }
    void GetBox(TD3DVector& a, TD3DVector& b) override { a = Min, b = Max; }
};

class TVisListener : public TSuperXalObject, public IIXalSetInViewZone {
public:
    void SetInViewZone(bool inView) override {
        InView = inView;
        ++Calls;
    }
    bool InView = false;
    int Calls = 0;
};

// The terrain's quadtree over n × n tiles of 100 × 100 × 10 (the root covers the next power of
// two): four children per square in the order (0, 0), (0, s/2), (s/2, 0), (s/2, s/2), a leaf
// per tile, no node where there is no tile.
struct TVisTerrain {
    TVisTerrain(int n, std::vector<std::pair<int, int>> missing = {}) {
        int s = 2;  // a root of side 1 would be its own leaf
        while (s < n) s *= 2;
        Tiles.resize(size_t(n * n), nullptr);
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y) {
                bool skip = false;
                for (auto& m : missing) skip |= m.first == x && m.second == y;
                if (skip) continue;
                auto* t = XalNew<TVisTile>();
                t->Min = {x * 100.0f, y * 100.0f, 0};
                t->Max = {x * 100.0f + 100, y * 100.0f + 100, 10};
                Tiles[size_t(x * n + y)] = t;
            }
        N = n;
        Head = TBoxTreeHead::CreateWithFactory(&Factory);
        Split(Head, 0, 0, s);
        Head->ComputeBox();
        Head->PropagateHead();
    }
    ~TVisTerrain() {
        XalFree(Head);
        for (TVisTile* t : Tiles) XalFree(t);
    }
    void Split(TBoxTreeNode* node, int x, int y, int s) {
        const int h = s / 2;
        const int off[4][2] = {{0, 0}, {0, h}, {h, 0}, {h, h}};
        for (const auto& o : off) {
            const int cx = x + o[0], cy = y + o[1];
            if (h == 1) {
                TVisTile* t = Tile(cx, cy);
                if (!t) continue;
                auto* leaf = TBoxTreeNode::CreateWithFactory(&Factory);
                node->AddChild(leaf);
                leaf->SetBoxProvider(t);
                leaf->GetContainer()->GetContainer()->GetList(TMultiFunctionalContainer::General)->AddFirst(t);
                Leaves.push_back(leaf);
                continue;
            }
            auto* c = TBoxTreeNode::CreateWithFactory(&Factory);
            node->AddChild(c);
            Split(c, cx, cy, h);
        }
    }
    TVisTile* Tile(int x, int y) const { return x < N && y < N ? Tiles[size_t(x * N + y)] : nullptr; }

    TVirtualVisiblePairServiceGridsAndVirtualVisibleFactory Factory;
    std::vector<TVisTile*> Tiles;
    std::vector<TBoxTreeNode*> Leaves;
    TBoxTreeHead* Head = nullptr;
    int N = 0;
};

struct TVisCamera {
    TVisCamera(TD3DVector position, TD3DVector direction) {
        Viewport = XalNew<TXalViewport>(800u, 600u);
        Nav = XalNew<TSuperCameraNavigator>(position, direction, kVecZ, 1.0f, 3000.0f, 0.8f, Viewport);
    }
    ~TVisCamera() {
        XalFree(Nav);
        XalFree(Viewport);
    }
    bool Sees(const TD3DVector& mn, const TD3DVector& mx) const {
        bool v = false, p = false;
        Nav->GetBoxTesteur()->TestBox(mn, mx, 0, v, p);
        return v;
    }
    TXalViewport* Viewport = nullptr;
    TSuperCameraNavigator* Nav = nullptr;
};

// A client that notes when it is told, and may then change its container's list.
class TRecordingClient : public TVirtualVisible {
public:
    TRecordingClient(int id, std::vector<int>* told) : Id(id), Told(told) {}
    void SetVisibilityState(TSuperCameraNavigator*, bool, float, bool, bool) override {
        Told->push_back(Id);
        if (WhenTold) WhenTold();
    }
    int Id;
    std::vector<int>* Told;
    std::function<void()> WhenTold;
};

// The global flags carry the non-pausable clock the proxies read; the test moves it.
class BoxTreeVisibility : public ::testing::Test {
protected:
    void SetUp() override { Flags = XalNew<TCFFlags>(); }
    void TearDown() override { XalFree(Flags); }
    void SetClock(double t) { Flags->FNonPausableTime = t; }
    TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* Proxy(TBoxTreeNode* start, TSuperCameraNavigator* cam,
                                                            TD3DVector mn, TD3DVector mx, TVisListener* l) {
        auto* p = TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::Create(start, cam,
                                                                          TOrientedBoundingBox::Create(mn, mx));
        p->SetListener(l);
        return p;
    }
    TCFFlags* Flags = nullptr;
};

}  // namespace

TEST_F(BoxTreeVisibility, TerrainTreeBoxesAndShape) {
    TVisTerrain terrain(4, {{3, 3}});
    EXPECT_EQ(terrain.Leaves.size(), 15u);
    EXPECT_EQ(terrain.Head->GetChildCount(), 4);
    TBoxTreeNode* last = terrain.Head->GetChild(3);  // tiles (2..3, 2..3), one missing
    EXPECT_EQ(last->GetChildCount(), 3);
    EXPECT_EQ(last->GetMaximum().x, 400);
    EXPECT_EQ(last->GetMinimum().x, 200);
    EXPECT_EQ(terrain.Head->GetMinimum().x, 0);
    EXPECT_EQ(terrain.Head->GetMaximum().y, 400);
    EXPECT_EQ(terrain.Head->GetMaximum().z, 10);
    EXPECT_EQ(terrain.Head->GetChild(1)->GetMinimum().y, 200) << "second child: offset (0, s/2)";
    for (TBoxTreeNode* leaf : terrain.Leaves) EXPECT_EQ(leaf->GetHead(), terrain.Head);
    // Removing a child keeps the others in order.
    TBoxTreeNode* a = last->GetChild(0);
    TBoxTreeNode* b = last->GetChild(1);
    TBoxTreeNode* c = last->GetChild(2);
    last->RemoveChild(a);
    EXPECT_EQ(last->GetChildCount(), 2);
    EXPECT_EQ(last->GetChild(0), b);
    EXPECT_EQ(last->GetChild(1), c);
    EXPECT_EQ(a->GetParent(), nullptr);
    XalFree(a);
    // A tile whose leaf is freed is let go, not freed with it.
    EXPECT_EQ(terrain.Tile(2, 2)->GetOwner(), nullptr);
    EXPECT_FALSE(last->AddChild(nullptr));
}

TEST_F(BoxTreeVisibility, WhollyVisibleNodesPassTheirFlagsDownWithoutTests) {
    TVisTerrain terrain(4, {{3, 3}});
    TVisCamera cam({-900, 200, 400}, {1, 0, -0.4f});
    bool v = false, p = true;
    cam.Nav->TestBox(terrain.Head->GetMinimum(), terrain.Head->GetMaximum(), 0, v, p);
    ASSERT_TRUE(v && !p) << "the camera must see the whole terrain";
    terrain.Head->Visit(cam.Nav, true, 0, true);
    for (TVisTile* t : terrain.Tiles)
        if (t) EXPECT_TRUE(t->IsVisible() && !t->IsPartial());
    EXPECT_EQ(terrain.Head->GetPartiallyVisibleLeaves(), 15);
    EXPECT_EQ(terrain.Head->GetStrictPartiallyVisibleLeaves(), 0);
    // The last box tested was the root's: nothing below it was tested.
    TCameraBoundingBoxTesteur* t = cam.Nav->GetBoxTesteur();
    const float rx = t->GetRectMaxX(), ry = t->GetRectMinY();
    cam.Nav->TestBox(terrain.Head->GetMinimum(), terrain.Head->GetMaximum(), 0, v, p);
    EXPECT_EQ(t->GetRectMaxX(), rx);
    EXPECT_EQ(t->GetRectMinY(), ry);

    // Turned away: every tile leaves the view, the count follows.
    cam.Nav->SetDirection({-1, 0, 0});
    terrain.Head->Visit(cam.Nav, true, 0, true);
    for (TVisTile* tile : terrain.Tiles)
        if (tile) EXPECT_FALSE(tile->IsVisible());
    EXPECT_EQ(terrain.Head->GetPartiallyVisibleLeaves(), 0);
}

TEST_F(BoxTreeVisibility, PartialViewsMatchTheTesterAndFreezeHoldsThem) {
    TVisTerrain terrain(4, {{3, 3}});
    // Standing on tile (1, 1), looking along +x over part of the terrain.
    TVisCamera cam({150, 150, 5}, {1, 0.2f, -0.05f});
    terrain.Head->Visit(cam.Nav, true, 0, true);
    EXPECT_TRUE(terrain.Head->IsVisible() && terrain.Head->IsPartial()) << "camera inside: visible, partial";
    EXPECT_TRUE(terrain.Tile(1, 1)->IsVisible() && terrain.Tile(1, 1)->IsPartial());
    int seen = 0;
    for (TVisTile* t : terrain.Tiles) {
        if (!t) continue;
        const bool want = cam.Sees(t->Min, t->Max);
        EXPECT_EQ(t->IsVisible(), want) << VecToText(t->Min);
        seen += want;
    }
    EXPECT_GT(seen, 2);
    EXPECT_LT(seen, 15);
    EXPECT_EQ(terrain.Head->GetPartiallyVisibleLeaves(), seen);

    // Frozen, a visit changes nothing, whatever the camera does.
    std::vector<bool> before;
    for (TVisTile* t : terrain.Tiles)
        if (t) before.push_back(t->IsVisible());
    RenderScene().Visibility.Freeze = true;
    cam.Nav->SetDirection({-1, 0, 0});
    terrain.Head->Visit(cam.Nav, true, 0, true);
    RenderScene().Visibility.Freeze = false;
    EXPECT_EQ(terrain.Head->GetPartiallyVisibleLeaves(), seen);
    size_t i = 0;
    for (TVisTile* t : terrain.Tiles)
        if (t) EXPECT_EQ(t->IsVisible(), before[i++]);
    terrain.Head->Visit(cam.Nav, true, 0, true);
    for (TVisTile* t : terrain.Tiles)
        if (t) EXPECT_EQ(t->IsVisible(), cam.Sees(t->Min, t->Max)) << VecToText(t->Min);
}

TEST_F(BoxTreeVisibility, AProxyOnTwoLeavesIsRecomputedAfterTheVisit) {
    TVisTerrain terrain(4, {{3, 3}});
    TVisCamera cam({-900, 200, 400}, {-1, 0, 0});  // looking away
    TVisListener listener;
    SetClock(10);
    auto* proxy = Proxy(terrain.Head, cam.Nav, {90, 40, 0}, {110, 60, 5}, &listener);
    proxy->SetMatrix(kIdentityMatrix);  // the step of its creation: deployed at once
    ASSERT_EQ(proxy->GetTentacleCount(), 2);
    EXPECT_EQ(proxy->GetTentacle(0)->GetNode(), terrain.Leaves[0]);  // tile (0, 0)
    EXPECT_EQ(proxy->GetStartNode(), terrain.Leaves[0]);
    EXPECT_FALSE(listener.InView);
    terrain.Head->Visit(cam.Nav, true, 0, true);
    EXPECT_FALSE(listener.InView);

    // One of its leaves comes into view: recomputed once, after the visit.
    cam.Nav->SetPositionAndDirection({100, -900, 50}, {0, 1, -0.02f});
    SetClock(10.05);
    terrain.Head->Visit(cam.Nav, true, 0, true);
    EXPECT_TRUE(listener.InView);
    EXPECT_TRUE(proxy->IsVisible());
    EXPECT_EQ(terrain.Head->GetToFinalizeListCount(), 1);

    // Moved within the tree in a later step: redeployed before the next visit.
    SetClock(10.1);
    proxy->SetMatrix(MatrixTranslation(100, 200, 0));  // now over tiles (1..2, 2)
    EXPECT_EQ(proxy->GetInitializeCallback()->GetOwner(), terrain.Head->GetToInitializeList());
    terrain.Head->Visit(cam.Nav, true, 0, true);
    EXPECT_EQ(terrain.Head->GetToInitializeListCount(), 1);
    EXPECT_EQ(proxy->GetTentacleCount(), 2);
    EXPECT_EQ(proxy->GetTentacle(0)->GetNode()->GetMinimum().y, 200);
    XalFree(proxy);
}

TEST_F(BoxTreeVisibility, EntersAtOnceLeavesWithinASecondAndSkipsWhileNotDue) {
    TVisTerrain terrain(4, {{3, 3}});
    // Close enough that the tile straddles the window's edges: the proxy is tested itself.
    TVisCamera cam({-50, 50, 5}, {1, 0, 0});
    TVisListener listener;
    TVisibilityState& vs = RenderScene().Visibility;
    SetClock(100);
    auto* proxy = Proxy(terrain.Head, cam.Nav, {10, 40, 0}, {20, 60, 5}, &listener);
    proxy->SetMatrix(kIdentityMatrix);
    ASSERT_EQ(proxy->GetTentacleCount(), 1);
    ASSERT_NE(vs.FrustumTestCounter, nullptr);
    const int64_t tests0 = vs.FrustumTestCounter->GetRunningTotal();
    terrain.Head->Visit(cam.Nav, true, 0, true);
    EXPECT_TRUE(listener.InView) << "entering is found at once";
    EXPECT_GE(proxy->GetNextPreciseTestTime(), 100.6);
    EXPECT_LT(proxy->GetNextPreciseTestTime(), 101.0);

    // The camera steps onto the tile past the proxy: the tile stays partly visible (the camera
    // is in it) but the proxy is behind the camera. Not due yet: it stays in view, one skip.
    cam.Nav->SetPosition({50, 50, 5});
    SetClock(100.1);
    const int64_t skips0 = vs.FrustumSkipCounter->GetRunningTotal();
    const int64_t tests1 = vs.FrustumTestCounter->GetRunningTotal();
    terrain.Head->Visit(cam.Nav, true, 0, true);
    EXPECT_TRUE(listener.InView);
    EXPECT_EQ(vs.FrustumSkipCounter->GetRunningTotal(), skips0 + 1);
    EXPECT_EQ(vs.FrustumTestCounter->GetRunningTotal(), tests1);

    // Within the second the test is due again and the proxy leaves the view.
    SetClock(101.0);
    terrain.Head->Visit(cam.Nav, true, 0, true);
    EXPECT_FALSE(listener.InView);
    EXPECT_GT(vs.FrustumTestCounter->GetRunningTotal(), tests0);

    // Never tested precisely: the tree's word stands.
    proxy->SetNoPreciseTest(true);
    cam.Nav->SetPosition({-50, 50, 5});
    SetClock(103);
    terrain.Head->Visit(cam.Nav, true, 0, true);
    EXPECT_TRUE(listener.InView);
    XalFree(proxy);
}

TEST_F(BoxTreeVisibility, AListenerHearsEachAnswerOnceAndANewListenerHearsTheCurrentOne) {
    TVisTerrain terrain(4, {{3, 3}});
    TVisCamera cam({-50, 50, 5}, {1, 0, 0});
    TVisListener first, second;
    SetClock(100);
    auto* proxy = Proxy(terrain.Head, cam.Nav, {10, 40, 0}, {20, 60, 5}, &first);
    proxy->SetMatrix(kIdentityMatrix);
    terrain.Head->Visit(cam.Nav, true, 0, true);
    ASSERT_TRUE(first.InView);
    const int heard = first.Calls;
    // The leaf straddles the view's edge, so it tells the proxy again at every visit.
    for (double t : {100.05, 100.1, 100.15}) {
        SetClock(t);
        terrain.Head->Visit(cam.Nav, true, 0, true);
    }
    EXPECT_EQ(first.Calls, heard);

    proxy->SetListener(&second);
    SetClock(100.2);
    terrain.Head->Visit(cam.Nav, true, 0, true);
    EXPECT_TRUE(second.InView);
    EXPECT_EQ(second.Calls, 1);

    cam.Nav->SetPosition({50, 50, 5});
    SetClock(101.5);
    terrain.Head->Visit(cam.Nav, true, 0, true);
    EXPECT_FALSE(second.InView);
    EXPECT_EQ(second.Calls, 2);
    EXPECT_EQ(first.Calls, heard);
    XalFree(proxy);
}

TEST_F(BoxTreeVisibility, ATreeFreedUnderLiveProxiesLeavesThemSafe) {
    auto* terrain = new TVisTerrain(4, {{3, 3}});
    TVisCamera cam({-900, 200, 400}, {1, 0, -0.4f});
    TVisListener l1, l2;
    SetClock(5);
    auto* a = Proxy(terrain->Head, cam.Nav, {90, 40, 0}, {110, 60, 5}, &l1);
    auto* b = Proxy(terrain->Head, cam.Nav, {250, 250, 0}, {260, 260, 5}, &l2);
    a->SetMatrix(kIdentityMatrix);
    b->SetMatrix(kIdentityMatrix);
    terrain->Head->Visit(cam.Nav, true, 0, true);
    ASSERT_TRUE(l1.InView && l2.InView);
    SetClock(6);
    b->SetMatrix(MatrixTranslation(1, 0, 0));  // a callback waiting in the head's list
    a->SetVisibilityState(cam.Nav, false, 0, true, true);  // and one in the finalize list
    // The map changes: the tree goes, the proxies stay with their mobiles.
    delete terrain;
    EXPECT_FALSE(l1.InView);
    EXPECT_FALSE(l2.InView);
    EXPECT_EQ(a->GetTentacleCount(), 0);
    EXPECT_EQ(a->GetStartNode(), nullptr);
    EXPECT_EQ(b->GetInitializeCallback()->GetOwner(), nullptr);
    // Moving on without a tree: out of view, nothing touched.
    b->SetMatrix(MatrixTranslation(2, 0, 0));
    EXPECT_FALSE(l2.InView);

    // A new tree given to one of them: it deploys there at the next visit.
    TVisTerrain next(2);
    a->SetStartNode(next.Head);
    SetClock(7);
    next.Head->Visit(cam.Nav, true, 0, true);
    EXPECT_EQ(a->GetTentacleCount(), 2);
    EXPECT_TRUE(l1.InView);
    XalFree(a);
    XalFree(b);
}

TEST_F(BoxTreeVisibility, AProxyMadeBeforeAnyTreeIsOutOfView) {
    TVisCamera cam({-300, 50, 5}, {1, 0, 0});
    TVisListener listener;
    listener.InView = true;
    auto* proxy = Proxy(nullptr, cam.Nav, {10, 40, 0}, {20, 60, 5}, &listener);
    proxy->SetMatrix(kIdentityMatrix);
    EXPECT_FALSE(listener.InView);
    EXPECT_EQ(proxy->GetTentacleCount(), 0);
    proxy->RecomputeFromTentacles();
    EXPECT_FALSE(listener.InView);
    TVisTerrain terrain(1);
    proxy->SetStartNode(terrain.Head);
    terrain.Head->Visit(cam.Nav, true, 0, true);
    EXPECT_EQ(proxy->GetTentacleCount(), 1);
    EXPECT_TRUE(listener.InView);
    XalFree(proxy);
}

TEST_F(BoxTreeVisibility, FromSeededCamerasEveryBoxBruteForceSeesIsInView) {
    TVisTerrain terrain(8, {{7, 7}, {0, 5}});
    std::mt19937 rng(5036);
    std::uniform_real_distribution<float> u(0, 1);
    struct TItem {
        TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* proxy;
        TVisListener* listener;
        TOrientedBoundingBox* box;
    };
    TVisCamera cam({-100, -100, 200}, {1, 1, -0.3f});
    std::vector<TItem> items;
    SetClock(1);
    for (int i = 0; i < 400; ++i) {
        const TD3DVector c{u(rng) * 800, u(rng) * 800, u(rng) * 8};
        // Mobiles stand on the terrain: one never deployed over a tile hangs nowhere in the tree.
        if (!terrain.Tile(int(c.x / 100), int(c.y / 100))) continue;
        const TD3DVector h{u(rng) * 30 + 1, u(rng) * 30 + 1, u(rng) * 5 + 1};
        auto* l = new TVisListener;
        auto* p = Proxy(terrain.Head, cam.Nav, {-h.x, -h.y, -h.z}, {h.x, h.y, h.z}, l);
        TD3DMatrix w = MatrixRotationZ(u(rng) * XAL_2PI);
        w.m[3][0] = c.x, w.m[3][1] = c.y, w.m[3][2] = c.z;
        p->SetMatrix(w);
        items.push_back({p, l, static_cast<TOrientedBoundingBox*>(p->GetVolume())});
    }
    int inViewTotal = 0;
    for (int k = 0; k < 50; ++k) {
        const TD3DVector pos{u(rng) * 1200 - 200, u(rng) * 1200 - 200, u(rng) * 300 + 5};
        const TD3DVector dir{u(rng) - 0.5f, u(rng) - 0.5f, -u(rng) * 0.5f};
        cam.Nav->SetPositionAndDirection(pos, dir);
        SetClock(1 + 0.05 * (k + 1));
        terrain.Head->Visit(cam.Nav, true, 0.05f, true);
        for (const TItem& it : items) {
            bool v = false, p = false;
            cam.Nav->TestOrientedBox(it.box, 0, v, p);
            if (v) {
                EXPECT_TRUE(it.listener->InView) << "camera " << k << " box at " << VecToText(it.box->GetCenter());
                ++inViewTotal;
            }
        }
    }
    EXPECT_GT(inViewTotal, 200);
    for (const TItem& it : items) {
        XalFree(it.proxy);
        delete it.listener;
    }
}

// A leaf across the view's edge passes by the proxies it left out of view while their spheres
// stay beyond a side of the view: a camera turning slowly, mobiles that move, one that changes
// camera and one that stops testing itself must each still be found the turn they come into view.
TEST_F(BoxTreeVisibility, ProxiesLeftOutOfViewAreFoundWhenTheyComeIn) {
    TVisTerrain terrain(8);
    std::mt19937 rng(88);
    std::uniform_real_distribution<float> u(0, 1);
    struct TItem {
        TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* proxy;
        TVisListener* listener;
        TD3DMatrix world;
    };
    TVisCamera cam({400, 400, 120}, {1, 0, -0.2f}), other({400, 400, 120}, {-1, 0, -0.2f});
    std::vector<TItem> items;
    SetClock(1);
    for (int i = 0; i < 600; ++i) {
        const TD3DVector c{u(rng) * 790 + 5, u(rng) * 790 + 5, u(rng) * 8};
        const TD3DVector h{u(rng) * 4 + 1, u(rng) * 4 + 1, u(rng) * 4 + 1};
        auto* l = new TVisListener;
        auto* p = Proxy(terrain.Head, cam.Nav, {-h.x, -h.y, -h.z}, {h.x, h.y, h.z}, l);
        TD3DMatrix w = MatrixRotationZ(u(rng) * XAL_2PI);
        w.m[3][0] = c.x, w.m[3][1] = c.y, w.m[3][2] = c.z;
        p->SetMatrix(w);
        items.push_back({p, l, w});
    }
    auto* switched = items[0].proxy;
    auto* untested = items[1].proxy;
    int inViewTotal = 0, enteredTotal = 0;
    std::vector<char> wasInView(items.size(), 0);
    for (int k = 0; k < 240; ++k) {
        // Three turns a second about the terrain's centre, the clock 50 ms a turn.
        const float a = float(k) * 0.03f;
        cam.Nav->SetPositionAndDirection({400, 400, 120}, {std::cos(a), std::sin(a), -0.2f});
        SetClock(1 + 0.05 * (k + 1));
        // Every fifth mobile walks a little.
        for (size_t i = 2; i < items.size(); i += 5) {
            items[i].world.m[3][0] = std::clamp(items[i].world.m[3][0] + (u(rng) - 0.5f) * 6, 5.0f, 795.0f);
            items[i].world.m[3][1] = std::clamp(items[i].world.m[3][1] + (u(rng) - 0.5f) * 6, 5.0f, 795.0f);
            items[i].proxy->SetMatrix(items[i].world);
        }
        if (k == 60) switched->SetCamera(other.Nav);
        if (k == 120) switched->SetCamera(cam.Nav);
        if (k == 90) untested->SetNoPreciseTest(true);
        terrain.Head->Visit(cam.Nav, true, 0.05f, true);
        if (k >= 90) {
            // Without its own test it takes its leaves' word at once.
            bool leaves = false;
            for (int t = 0; t < untested->GetTentacleCount(); ++t) leaves |= untested->GetTentacle(t)->IsVisible();
            EXPECT_EQ(items[1].listener->InView, leaves) << "turn " << k;
        }
        for (size_t i = 0; i < items.size(); ++i) {
            const TItem& it = items[i];
            TSuperCameraNavigator* judge = it.proxy == switched && k >= 60 && k < 120 ? other.Nav : cam.Nav;
            bool v = false, p = false;
            judge->TestOrientedBox(static_cast<TOrientedBoundingBox*>(it.proxy->GetVolume()), 0, v, p);
            if (!v) {
                wasInView[i] = 0;
                continue;
            }
            EXPECT_TRUE(it.listener->InView) << "turn " << k << " mobile " << i;
            ++inViewTotal;
            enteredTotal += !wasInView[i];
            wasInView[i] = 1;
        }
    }
    EXPECT_GT(inViewTotal, 5000);
    EXPECT_GT(enteredTotal, 300);
    for (const TItem& it : items) {
        XalFree(it.proxy);
        delete it.listener;
    }
}

// A node tells its clients in list order, each once, though a client told may leave the list,
// take another client out (one already told or one still to tell) or bring a new one in.
TEST(BoxTreeContainer, TellsEachClientOnceInListOrderWhileTheListChanges) {
    struct TCase {
        const char* Name;
        int Actor;  // the client that acts when told
        char Action;  // 'l' leaves, 'o' takes client Other out, 'n' brings a new client 9 to the head
        int Other;
        std::vector<int> Expected;
    };
    // Clients 0..4 joined at the head, then 5 after 2: the list is 4 3 2 5 1 0.
    const TCase cases[] = {
        {"nothing changes", -1, ' ', 0, {4, 3, 2, 5, 1, 0}},
        {"the told one leaves", 2, 'l', 0, {4, 3, 2, 5, 1, 0}},
        {"the last one leaves", 0, 'l', 0, {4, 3, 2, 5, 1, 0}},
        {"one still to tell is taken out", 3, 'o', 1, {4, 3, 2, 5, 0}},
        {"the next one is taken out", 3, 'o', 2, {4, 3, 5, 1, 0}},
        {"one already told is taken out", 5, 'o', 4, {4, 3, 2, 5, 1, 0}},
        {"a new one comes to the head", 2, 'n', 0, {4, 3, 2, 5, 1, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* node = XalNew<TVirtualVisibleMultiFunctionalContainer>();
        TXalList* list = node->GetContainer()->GetList(TMultiFunctionalContainer::General);
        std::vector<int> told;
        std::vector<TRecordingClient*> clients;
        for (int i = 0; i < 6; ++i) clients.push_back(XalNew<TRecordingClient>(i, &told));
        auto* late = XalNew<TRecordingClient>(9, &told);
        for (int i = 0; i < 5; ++i) list->AddFirst(clients[size_t(i)]);
        list->InsertAfter(clients[5], clients[2]);
        if (c.Actor >= 0) {
            TRecordingClient* actor = clients[size_t(c.Actor)];
            TRecordingClient* other = clients[size_t(c.Other)];
            if (c.Action == 'l') actor->WhenTold = [actor] { actor->Unlink(); };
            if (c.Action == 'o') actor->WhenTold = [other] { other->Unlink(); };
            if (c.Action == 'n') actor->WhenTold = [list, late] { list->AddFirst(late); };
        }
        // Partially visible with precise tests: every client is told.
        node->SetVisibilityState(nullptr, true, 0, true, true);
        EXPECT_EQ(told, c.Expected);
        XalFree(node);  // detaches its clients
        for (auto* x : clients) XalFree(x);
        XalFree(late);
    }
}
