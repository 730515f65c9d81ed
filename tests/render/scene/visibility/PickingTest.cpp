/*
 * Tests ray picking from its parts up to the whole: where a ray enters a box, whether it strikes a
 * triangle, then which pickable of a box tree it reaches first. The geometry tests run fixed cases
 * through the testers, tolerances included. The tree tests build a small quadtree, give its leaves
 * boxes, compute the boxes above them and only then insert pickables, because SetBoundingBox files
 * a pickable by the boxes of the nodes. Picking through the head must then agree with a plain loop
 * over the same meshes, or with an answer worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "render/scene/visibility/BoxTree.h"
#include "render/scene/visibility/Ray.h"

namespace {

// The point is compared only when a hit is expected, so rows that miss leave it empty.
struct TRayBoxRow {
    const char* name;
    TD3DVector origin, direction;
    bool hit;
    TD3DVector point;
};

// A pickable made of triangles, answering with the distance from the ray's origin.
class TMeshPickable : public TBoxTreePickableObject {
public:
    // Corners are read in threes. PickRay ignores one or two left over, and Box needs at least
    // one.
    TMeshPickable(TBoxTreeNode* node, std::vector<TD3DVector> corners)
        : TBoxTreePickableObject(node, nullptr), FCorners(std::move(corners)) {}
    // Keeps the nearest hit among the triangles. A miss returns false and leaves point and
    // distance as they were.
    bool PickRay(const TRay& ray, TD3DVector& point, float& distance) override {
        bool found = false;
        TMachineTriangle tri;
        for (size_t i = 0; i + 2 < FCorners.size(); i += 3) {
            tri.SetTriangle(FCorners[i], FCorners[i + 1], FCorners[i + 2]);
            TD3DVector p;
            if (!tri.IntersectRay(ray, p)) continue;
            const float d = VecDistance(ray.Origin, p);
            // The caller may pass distance unset, so it is read only once found is true. The
            // strict comparison lets the first of two equally near triangles stand.
            if (!found || d < distance) found = true, distance = d, point = p;
        }
        return found;
    }
    void Box(TD3DVector& mn, TD3DVector& mx) const {
        mn = mx = FCorners[0];
        for (const TD3DVector& c : FCorners) {
            mn = Vec3Set(std::min(mn.x, c.x), std::min(mn.y, c.y), std::min(mn.z, c.z));
            mx = Vec3Set(std::max(mx.x, c.x), std::max(mx.y, c.y), std::max(mx.z, c.z));
        }
    }
    std::vector<TD3DVector> FCorners;
};

// A quadtree over n × n unit cells of [0, n]², heights in z, as the terrain builds it.
TBoxTreeHead* BuildGrid(int n, std::vector<TBoxTreeNode*>& leaves) {
    // n must be a power of two, at least 1: 8 halves to 4, 2 and 1 and gives 64 leaves, while 6
    // halves to 3 and then 1 and gives only 16. Zero would recurse without end.
    auto* head = TBoxTreeHead::CreateWithFactory(nullptr);
    struct TBuild {
        std::vector<TBoxTreeNode*>& leaves;
        void Split(TBoxTreeNode* node, int x, int y, int s) {
            if (s == 1) {
                // Recorded depth first, so the four leaves under one parent sit side by side in
                // the list.
                leaves.push_back(node);
                return;
            }
            const int h = s / 2;
            const int off[4][2] = {{0, 0}, {0, h}, {h, 0}, {h, h}};
            for (const auto& o : off) {
                auto* c = TBoxTreeNode::CreateWithFactory(nullptr);
                node->AddChild(c);
                Split(c, x + o[0], y + o[1], h);
            }
        }
    } b{leaves};
    b.Split(head, 0, 0, n);
    return head;
}

}  // namespace

TEST(RayBox, EntryPointsAndMisses) {
    const TD3DVector mn{0, 0, 0}, mx{10, 10, 10};
    // In "passes by" the ray reaches x = 0 at t = 5, when y = 5 + 15 = 20 is already beyond 10.
    // The grazing row expects y = 10.005 back: the tolerance admits the hit but must not pull the
    // point onto the face.
    const TRayBoxRow rows[] = {
        {"origin inside", {5, 5, 5}, {1, 0, 0}, true, {5, 5, 5}},
        {"on a face counts as inside", {0, 5, 5}, {-1, 0, 0}, true, {0, 5, 5}},
        {"along x", {-5, 5, 5}, {1, 0, 0}, true, {0, 5, 5}},
        {"along -x", {15, 5, 5}, {-2, 0, 0}, true, {10, 5, 5}},
        {"along y", {5, -5, 5}, {0, 1, 0}, true, {5, 0, 5}},
        {"along -z", {5, 5, 20}, {0, 0, -1}, true, {5, 5, 10}},
        {"diagonal", {-5, -5, 5}, {1, 1, 0}, true, {0, 0, 5}},
        {"pointing away", {-5, 5, 5}, {-1, 0, 0}, false, {}},
        {"parallel, beside", {-5, 20, 5}, {1, 0, 0}, false, {}},
        {"passes by", {-5, 5, 5}, {1, 3, 0}, false, {}},
        {"grazes within 0.01", {-5, 10.005f, 5}, {1, 0, 0}, true, {0, 10.005f, 5}},
    };
    TMachineBoundingBoxRayIntersection tester;
    for (const auto& r : rows) {
        TRay ray(r.origin, r.direction);
        // Intersect takes no ray of its own, so the ray has to be set before it.
        tester.SetRay(ray);
        TD3DVector p{};
        EXPECT_EQ(tester.Intersect(mn, mx, p), r.hit) << r.name;
        if (r.hit) {
            EXPECT_NEAR(p.x, r.point.x, 1e-4) << r.name;
            EXPECT_NEAR(p.y, r.point.y, 1e-4) << r.name;
            EXPECT_NEAR(p.z, r.point.z, 1e-4) << r.name;
        }
    }
}

TEST(RayTriangle, TableOfCases) {
    // The unit right triangle in each coordinate plane, so each axis dominates once.
    struct TRow {
        const char* name;
        TD3DVector a, b, c;
        TD3DVector origin, direction;
        bool hit;
    } rows[] = {
        {"z dominant, centre", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.25f, 0.25f, 5}, {0, 0, -1}, true},
        {"x dominant", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0.25f, 0.25f}, {-1, 0, 0}, true},
        {"y dominant", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0.25f, 5, 0.25f}, {0, -1, 0}, true},
        {"0.0005 past the hypotenuse", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.50025f, 0.50025f, 5}, {0, 0, -1}, true},
        {"0.002 past the hypotenuse", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.501f, 0.501f, 5}, {0, 0, -1}, false},
        {"0.0005 past x = 0", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.0005f, 0.5f, 5}, {0, 0, -1}, true},
        {"0.002 past y = 0", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, -0.002f, 5}, {0, 0, -1}, false},
        {"parallel to the plane", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.25f, 0.25f, 5}, {1, 0, 0.00005f}, false},
        {"nearly parallel, crossing inside", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2f, 0.25f, 0.000001f}, {1, 0, -0.00005f}, false},
        {"behind the origin", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.25f, 0.25f, 5}, {0, 0, 1}, false},
        {"from below", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.25f, 0.25f, -5}, {0, 0, 2}, true},
    };
    // The edge rows hold the tolerance between 0.0005 and 0.002: x + y is 1.0005 for the hit past
    // the hypotenuse and 1.002 for the miss. The nearly parallel ray meets the plane at t =
    // 0.000001 / 0.00005 = 0.02, where x = 0.22 is inside the triangle, so its shallow slope alone
    // must make it miss.
    for (const auto& r : rows) {
        TMachineTriangle tri;
        // Asserted so that a row expecting a miss cannot pass merely because its triangle was
        // refused.
        ASSERT_TRUE(tri.SetTriangleChecked(r.a, r.b, r.c)) << r.name;
        TD3DVector p{};
        EXPECT_EQ(tri.IntersectRay(TRay(r.origin, r.direction), p), r.hit) << r.name;
    }
}

TEST(RayTriangle, LineHitsBehindAndDominantAxes) {
    TMachineTriangle tri;
    tri.SetTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    TD3DVector p{};
    EXPECT_FALSE(tri.IntersectRay(TRay({0.2f, 0.2f, 5}, {0, 0, 1}), p));
    // From z = 5 looking up, the plane z = 0 lies at t = -5: a line runs both ways and meets it, a
    // ray does not.
    EXPECT_TRUE(tri.IntersectLine(TRay({0.2f, 0.2f, 5}, {0, 0, 1}), p));
    EXPECT_NEAR(p.z, 0, 1e-6);
    EXPECT_EQ(tri.GetDominantAxis(), TMachineTriangle::AxisZ);
    tri.SetTriangle({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    EXPECT_EQ(tri.GetDominantAxis(), TMachineTriangle::AxisX);
    tri.SetTriangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    EXPECT_EQ(tri.GetDominantAxis(), TMachineTriangle::AxisY);
}

TEST(RayTriangle, DegenerateTrianglesAreRefusedOrNeverHit) {
    TMachineTriangle tri;
    // A sound triangle goes in first, so that the refused call has something to leave untouched.
    tri.SetTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_FALSE(tri.SetTriangleChecked({0, 0, 0}, {0, 0, 0}, {0, 1, 0}));
    EXPECT_FALSE(tri.IsDegenerate()) << "a refused triangle changes nothing";
    // Corner 1 was (1, 0, 0); had the refused triangle been stored, its x would be 0.
    EXPECT_EQ(tri.GetCorner(1).x, 1);
    tri.SetTriangle({0, 0, 0}, {0, 0, 0}, {0, 1, 0});
    EXPECT_TRUE(tri.IsDegenerate());
    TD3DVector p{};
    // The ray runs exactly through (0, 0.5, 0), on the segment the triangle has collapsed to, and
    // even that must not count.
    EXPECT_FALSE(tri.IntersectRay(TRay({0, 0.5f, 5}, {0, 0, -1}), p));
    EXPECT_FALSE(tri.ContainsPoint({0, 0.5f, 0}));
    tri.SetTriangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2});  // collinear
    EXPECT_TRUE(tri.IsDegenerate());
    EXPECT_FALSE(tri.IntersectLine(TRay({1, 1, 5}, {0, 0, -1}), p));
}

TEST(RayTriangle, TerrainTesterKeepsToItsTileAndLooksFromAbove) {
    TMachineTriangleTerrain tri;
    tri.SetRectangle(0, 1, 0, 1);
    // Larger than the tile on purpose: (1.5, 0.2) has x + y = 1.7, under 2 and so in the triangle,
    // but its x is beyond the tile's 1.
    tri.SetTriangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    TD3DVector p{};
    EXPECT_TRUE(tri.IntersectRay(TRay({0.5f, 0.5f, 10}, {0, 0, -1}), p));
    EXPECT_FALSE(tri.IntersectRay(TRay({1.5f, 0.2f, 10}, {0, 0, -1}), p)) << "in the triangle, off the tile";
    // A wall seen from above has no area: nothing is inside it, and no division by zero.
    tri.SetRectangle(-10, 10, -10, 10);
    // In space the ray would cross this wall at (0.2, 0, 0.2), well inside it. The widened tile
    // holds that point too, so the miss comes from the view from above alone.
    tri.SetTriangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    EXPECT_FALSE(tri.IntersectRay(TRay({0.2f, 5, 0.2f}, {0, -1, 0}), p));
}

TEST(BoxTreePick, NearestHitMatchesBruteForceOnASeededMesh) {
    std::vector<TBoxTreeNode*> leaves;
    TBoxTreeHead* head = BuildGrid(8, leaves);
    std::mt19937 rng(36);
    std::uniform_real_distribution<float> u(0, 1);
    // Each leaf cell gets a box of its own for the tree, then random small triangles.
    struct TLeafBox : public IIBoxTreeBoxProvider, public TSuperXalObject {
        TD3DVector mn, mx;
        bool HasBox() override { return true; }
        void GetBox(TD3DVector& a, TD3DVector& b) override { a = mn, b = mx; }
    };
    // Sized once and not resized, since the leaves are given pointers to its elements. It also
    // outlives the tree, which is freed below.
    std::vector<TLeafBox> boxes(leaves.size());
    for (size_t i = 0; i < leaves.size(); ++i) {
        // Leaves are numbered depth first, so four siblings get a strip of cells, such as x 0 to 4
        // at y 0 to 1, not a 2 × 2 block.
        const float x = float(i % 8), y = float(i / 8);
        boxes[i].mn = {x, y, 0};
        boxes[i].mx = {x + 1, y + 1, 4};
        leaves[i]->SetBoxProvider(&boxes[i]);
    }
    head->ComputeBox();
    head->PropagateHead();
    std::vector<TMeshPickable*> meshes;
    for (int m = 0; m < 300; ++m) {
        // Centres keep 0.2 from the limits and corners stray at most 0.2, so the triangles stay
        // within the tree's 8 × 8 × 4 box.
        const TD3DVector c{u(rng) * 7.6f + 0.2f, u(rng) * 7.6f + 0.2f, u(rng) * 3.6f + 0.2f};
        std::vector<TD3DVector> corners;
        for (int k = 0; k < 3; ++k)
            corners.push_back({c.x + (u(rng) - 0.5f) * 0.4f, c.y + (u(rng) - 0.5f) * 0.4f, c.z + (u(rng) - 0.5f) * 0.4f});
        // The head is only a starting place; SetBoundingBox moves the pickable to the node that
        // suits its box.
        auto* p = XalNew<TMeshPickable>(head, corners);
        TD3DVector mn, mx;
        p->Box(mn, mx);
        p->SetBoundingBox(mn, mx);
        meshes.push_back(p);
    }
    int hits = 0;
    for (int r = 0; r < 400; ++r) {
        // Rays start above the boxes, whose top is 4, and aim at the floor, so they cross the
        // whole height of the tree.
        const TD3DVector o{u(rng) * 8, u(rng) * 8, 6};
        const TD3DVector t{u(rng) * 8, u(rng) * 8, 0};
        TRay ray(o, Vec3Set(t.x - o.x, t.y - o.y, t.z - o.z));
        bool want = false;
        float best = 0;
        TMeshPickable* bestMesh = nullptr;
        for (TMeshPickable* m : meshes) {
            TD3DVector p;
            float d;
            // d is set only when PickRay succeeds, so the call must stay first in the condition.
            if (m->PickRay(ray, p, d) && (!want || d < best)) want = true, best = d, bestMesh = m;
        }
        TD3DVector point;
        TBoxTreePickableObject* obj = nullptr;
        float dist = 0;
        ASSERT_EQ(head->PickRay(ray, point, obj, dist), want) << "ray " << r;
        if (want) {
            ++hits;
            EXPECT_EQ(obj, bestMesh) << "ray " << r;
            EXPECT_FLOAT_EQ(dist, best);
        }
    }
    // Guards against a run in which nearly all rays miss and the nearest-hit checks hardly happen.
    EXPECT_GT(hits, 20);
    for (TMeshPickable* m : meshes) {
        EXPECT_NE(m->GetNode(), nullptr);
        EXPECT_TRUE(m->GetNode()->ContainsBox(m->GetMinimum(), m->GetMaximum()) || m->GetNode() == head);
    }
    // The tree goes first here, so its pickables must be detached before they are freed in turn.
    XalFree(head);
    for (TMeshPickable* m : meshes) {
        EXPECT_EQ(m->GetNode(), nullptr) << "a freed tree lets its pickables go";
        XalFree(m);
    }
}

TEST(BoxTreePick, TiesKeepTheFirstFoundAndOutsidersStayInTheRoot) {
    std::vector<TBoxTreeNode*> leaves;
    TBoxTreeHead* head = BuildGrid(2, leaves);
    struct TLeafBox : public IIBoxTreeBoxProvider, public TSuperXalObject {
        TD3DVector mn, mx;
        bool HasBox() override { return true; }
        void GetBox(TD3DVector& a, TD3DVector& b) override { a = mn, b = mx; }
    } boxes[4];
    for (int i = 0; i < 4; ++i) {
        // Children come in the order (0,0), (0,1), (1,0), (1,1) of (x, y).
        const float x = float(i / 2), y = float(i % 2);
        boxes[i].mn = {x, y, 0};
        boxes[i].mx = {x + 1, y + 1, 1};
        leaves[size_t(i)]->SetBoxProvider(&boxes[i]);
    }
    head->ComputeBox();
    head->PropagateHead();
    EXPECT_EQ(head->GetMinimum().x, 0);
    EXPECT_EQ(head->GetMaximum().y, 2);
    // Two identical triangles in one leaf: the one at the list's head is found first.
    std::vector<TD3DVector> tri = {{0.1f, 0.1f, 0.5f}, {0.9f, 0.1f, 0.5f}, {0.1f, 0.9f, 0.5f}};
    auto* a = XalNew<TMeshPickable>(head, tri);
    auto* b = XalNew<TMeshPickable>(head, tri);
    a->SetBoundingBox({0.1f, 0.1f, 0.5f}, {0.9f, 0.9f, 0.5f});
    b->SetBoundingBox({0.1f, 0.1f, 0.5f}, {0.9f, 0.9f, 0.5f});
    // The box spans 0.1 to 0.9 in x and y, inside the first leaf's unit cell, so the pickable has
    // moved down from the head.
    EXPECT_EQ(a->GetNode(), leaves[0]);
    EXPECT_EQ(leaves[0]->GetPickables()->Head(), b) << "inserted at the head";
    // One that spans two leaves sits in their parent; one outside the tree in the root.
    auto* wide = XalNew<TMeshPickable>(leaves[0], tri);
    wide->SetBoundingBox({0.5f, 0.5f, 0}, {1.5f, 0.6f, 1});
    EXPECT_EQ(wide->GetNode(), head);
    // Like wide, it carries the same triangle as a and b, but the ray below, at x = y = 0.3,
    // passes outside the boxes of both.
    auto* outside = XalNew<TMeshPickable>(leaves[3], tri);
    outside->SetBoundingBox({5, 5, 5}, {6, 6, 6});
    EXPECT_EQ(outside->GetNode(), head);
    TD3DVector point;
    TBoxTreePickableObject* obj = nullptr;
    float dist = 0;
    ASSERT_TRUE(head->PickRay(TRay({0.3f, 0.3f, 3}, {0, 0, -1}), point, obj, dist));
    EXPECT_EQ(obj, b);
    // From z = 3 down to the triangle at z = 0.5.
    EXPECT_NEAR(dist, 2.5f, 1e-5);
    EXPECT_NEAR(point.z, 0.5f, 1e-5);
    EXPECT_FALSE(head->PickRay(TRay({0.3f, 0.3f, 3}, {0, 0, 1}), point, obj, dist));
    XalFree(a);  // an object freed first leaves its node's list
    ASSERT_TRUE(head->PickRay(TRay({0.3f, 0.3f, 3}, {0, 0, -1}), point, obj, dist));
    EXPECT_EQ(obj, b);
    XalFree(head);
    XalFree(b);
    XalFree(wide);
    XalFree(outside);
}
