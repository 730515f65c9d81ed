/*
 * Draws a seeded field of boxes to show what a box tree's visibility visit decides. The
 * constructor generates the boxes, and LoadWorld sorts them into ground tiles, hangs the tiles as
 * leaves in a quadtree and adds a game world. That world's display step visits the tree with the
 * camera, turns the leaves' answers into flags on the boxes and writes coloured geometry into one
 * cache, which Render draws with the layers. Pick sends a ray through the same tree and answers
 * with an index into the box list. Tiles, pickables and the factory share one owning list, whose
 * order matters when unloading.
 */
#include "tools/sceneview/BoxFieldScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "render/core/RenderCoreContext.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/Presets.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/visibility/BoxTree.h"
#include "render/scene/visibility/MultiFunctionalContainer.h"
#include "render/scene/visibility/Ray.h"

namespace {

// Flat colour from the vertices, depth tested and written, both faces.
class TBoxFieldPreset : public TXalD3DRenderStateUseSubMode {
public:
    void DeclareSubModes() override {
        TXalD3DRenderStateUseSubMode::DeclareSubModes();
        Choose<TTexture1SubMode_Diffuse>(TFamily::Texture1);
        Choose<TAlphaSubMode_Non>(TFamily::Alpha);
        Choose<TLightSubMode_Non>(TFamily::Light);
        Choose<TFogSubMode_Non>(TFamily::Fog);
        // With culling off, the corner order of the faces in PushBox does not decide whether they
        // are drawn.
        Choose<TCullingSubMode_Non>(TFamily::Culling);
    }
};

// Geometry in world coordinates, made again every turn.
class TBoxFieldCache : public TObjetARendreWithoutRepere {
public:
    // The vertex type has to agree with the 28-byte layout that PushBox writes by hand.
    TXalTypeVertex* GetTypeVertex() override { return TypeVertex(TVertexTypeKind::Small_L_Vertex); }
    static TObjetARendreCache* Make() { return XalNew<TBoxFieldCache>(); }
};

// A square of ground: the leaf's box is that of the boxes standing on it.
class TBoxFieldTile : public TSuperXalObject, public IIBoxTreeBoxProvider {
public:
    bool HasBox() override { return !Boxes.empty(); }
    void GetBox(TD3DVector& minimum, TD3DVector& maximum) override {
        minimum = Min;
        maximum = Max;
    }
    // The union of the tile's boxes, not its square of ground. A box belongs to the tile of its
    // minimum corner, so with tiles of 100 a box from x = 98 to 106 stretches tile 0 to 106.
    TD3DVector Min{}, Max{};
    std::vector<int32_t> Boxes;
    // Set by BuildTree and read by DisplayStep for the visit's answer; the tile does not own it.
    TBoxTreeNode* Leaf = nullptr;
};

// A box as a ray sees it.
class TBoxFieldPickable : public TBoxTreePickableObject {
public:
    TBoxFieldPickable(TBoxTreeNode* root, int32_t index) : TBoxTreePickableObject(root, nullptr), Index(index) {}
    bool PickRay(const TRay& ray, TD3DVector& point, float& distance) override {
        TMachineBoundingBoxRayIntersection tester;
        tester.SetRay(ray);
        if (!tester.Intersect(GetMinimum(), GetMaximum(), point)) return false;
        // Measured from the ray's origin to the hit point, so it stays in world units although
        // Pick passes a direction that is not normalised.
        distance = VecDistance(ray.Origin, point);
        return true;
    }
    int32_t Index;
};

uint32_t Shade(uint32_t argb, float k) {
    auto c = [&](int shift) { return uint32_t(std::min(255.0f, float((argb >> shift) & 0xFF) * k)) << shift; };
    return (argb & 0xFF000000u) | c(16) | c(8) | c(0);
}

// Four corners per face, so each face has its own shade: the top lit, the sides darker.
void PushBox(TObjetARendreCache* cache, const TD3DVector& a, const TD3DVector& b, uint32_t colour) {
    int32_t first = 0;
    uint16_t* ix = nullptr;
    uint8_t* vx = nullptr;
    // Without room the box is left out. Otherwise first is the number of the block's first vertex,
    // and the indices below count from it.
    if (!cache->AllocGeometry(24, 36, first, ix, vx)) return;
    // Position, diffuse colour, specular, texture coordinates: 28 bytes.
    constexpr int32_t kSize = 28;
    const TD3DVector faces[6][4] = {
        {{a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}},  // top
        {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z}, {a.x, a.y, b.z}},  // −y
        {{b.x, b.y, a.z}, {a.x, b.y, a.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}},  // +y
        {{a.x, b.y, a.z}, {a.x, a.y, a.z}, {a.x, a.y, b.z}, {a.x, b.y, b.z}},  // −x
        {{b.x, a.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z}},  // +x
        {{a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, a.y, a.z}, {a.x, a.y, a.z}},  // bottom
    };
    const float shade[6] = {1.0f, 0.78f, 0.55f, 0.66f, 0.86f, 0.4f};
    for (int f = 0; f < 6; ++f) {
        const uint32_t c = Shade(colour, shade[f]);
        for (int k = 0; k < 4; ++k) {
            // Byte offsets in a vertex: position 0, diffuse 12, specular 16, texture coordinates
            // 20. Face f, corner k is vertex f * 4 + k of the block.
            uint8_t* v = vx + kSize * (f * 4 + k);
            const float uv[2] = {0, 0};
            const uint32_t specular = 0;
            std::memcpy(v, &faces[f][k], 12);
            std::memcpy(v + 12, &c, 4);
            std::memcpy(v + 16, &specular, 4);
            std::memcpy(v + 20, uv, 8);
        }
        const uint16_t base = uint16_t(first + f * 4);
        // Two triangles sharing the diagonal from corner 0 to corner 2. With first = 48 and f = 2
        // the base is 56 and the indices are 56, 57, 58, 56, 58, 59. They are 16-bit, so first +
        // 23 must not exceed 65535.
        const uint16_t q[6] = {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)};
        std::copy(q, q + 6, ix + f * 6);
    }
}

constexpr uint32_t kWhollyInView = 0xFF3CC850u, kPartlyInView = 0xFFE8A030u, kPicked = 0xFFF03030u,
                   kGround = 0xFF37404Au;

}  // namespace

// The field as the scene's game world: its display step is the turn's visit.
class TBoxFieldWorld : public TSuperXalObject, public IIXalSceneGameWorld {
public:
    explicit TBoxFieldWorld(TBoxFieldScene* scene) : FScene(scene) {}
    bool IsFirstFrameDone() const override { return FFirstDone; }
    void ClearDisplayReady() override {}
    void InitOnFirstFrame() override { FFirstDone = true; }
    void Display() override { FScene->DisplayStep(); }

private:
    TBoxFieldScene* FScene;
    bool FFirstDone = false;
};

// The field is generated here, so its side and boxes can be read before LoadWorld. A negative
// count becomes an empty field.
TBoxFieldScene::TBoxFieldScene(TSuperCameraNavigator* camera, TXalViewport* viewport, int32_t boxes, uint32_t seed)
    : TXalGraphicScene_3D_Common("SceneView", camera, nullptr, viewport) {
    Generate(std::max(boxes, 0), seed);
}

void TBoxFieldScene::AfterConstruction() {
    TXalGraphicScene_3D_Common::AfterConstruction();
    ClearRenderSurface = true;
    FPreset = XalNew<TBoxFieldPreset>();
    FPreset->Init();
    // Nothing to draw before the world loads.
    DoNotRender = true;
}

void TBoxFieldScene::LoadWorld() {
    // An existing tree means the world is already loaded; a second call must not build another
    // tree and world.
    if (FTree) return;
    BuildTree();
    AddGameWorld(XalNew<TBoxFieldWorld>(this));
    DoNotRender = false;
}

// Undoes LoadWorld but keeps FBoxes and the preset, so a later LoadWorld rebuilds the same field.
// The scene lets go of the tree before the tree is freed.
void TBoxFieldScene::UnloadWorld() {
    TXalGraphicScene_3D_Common::UnloadWorld();
    ClearBoxTree();
    XalFreeAndNil(FCache);
    // The tree lets its pickables go; then they, the tiles and the factory go.
    XalFreeAndNil(FTree);
    // Backwards, so the pickables, pushed last, go first and the factory, pushed first, goes last.
    for (auto it = FOwned.rbegin(); it != FOwned.rend(); ++it) XalFree(*it);
    FOwned.clear();
    FTileCount = 0;
}

void TBoxFieldScene::ReleaseResources() {
    // This frees the cache, which draws under the preset, so it must come before the preset is
    // freed.
    UnloadWorld();
    XalFreeAndNil(FPreset);
    TXalGraphicScene_3D_Common::ReleaseResources();
}

// Scales with the side: for 1000 the camera stands at about (350, -40, 160) and looks at (550,
// 450, 0), a unit direction near (0.36, 0.89, -0.29).
void TBoxFieldScene::CameraFor(float side, TD3DVector& position, TD3DVector& direction) {
    // Low over the near edge, so the far corners and the sides fall out of view.
    position = {side * 0.35f, -side * 0.04f, side * 0.16f};
    const TD3DVector target{side * 0.55f, side * 0.45f, 0};
    VecSub(target, position, direction);
    VecNormalize(direction);
}

// 2000 boxes give a side of about 894. At 100 boxes or fewer the side stays at 200, so smaller
// fields are sparser.
void TBoxFieldScene::Generate(int32_t count, uint32_t seed) {
    // About 25 boxes per 100 × 100 of ground, whatever the count.
    FSide = std::max(200.0f, 20.0f * std::sqrt(float(count)));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(0, 1), size(3, 9), height(2, 18);
    FBoxes.resize(size_t(count));
    for (TFieldBox& b : FBoxes) {
        // The order of the draws is part of the result: swapping or adding one changes the whole
        // field for a given seed.
        const float w = size(rng), d = size(rng), h = height(rng);
        // Taking the box's own size off the range keeps it inside the field: with a side of 200
        // and w = 8, x runs from 0 to 192. Boxes may overlap each other.
        const float x = pos(rng) * (FSide - w), y = pos(rng) * (FSide - d);
        b.Min = {x, y, 0};
        b.Max = {x + w, y + d, h};
    }
}

void TBoxFieldScene::BuildTree() {
    auto* factory = XalNew<TVirtualVisiblePairServiceGridsAndVirtualVisibleFactory>();
    FOwned.push_back(factory);
    // Tiles of 100 × 100 on a square grid; the quadtree's root covers the next power of two.
    const int n = std::max(1, int(std::ceil(FSide / 100.0f)));
    // The real tile is at most 100 wide: a side of 894 gives n = 9 and tiles of about 99.4.
    const float tile = FSide / float(n);
    std::vector<TBoxFieldTile*> tiles(size_t(n * n), nullptr);
    for (int32_t i = 0; i < int32_t(FBoxes.size()); ++i) {
        const TFieldBox& b = FBoxes[size_t(i)];
        // The clamp keeps a corner at the far edge, where the division could round up to n, inside
        // the grid. The index tx * n + ty must match the one TSplit reads.
        const int tx = std::clamp(int(b.Min.x / tile), 0, n - 1), ty = std::clamp(int(b.Min.y / tile), 0, n - 1);
        TBoxFieldTile*& t = tiles[size_t(tx * n + ty)];
        if (!t) {
            t = XalNew<TBoxFieldTile>();
            FOwned.push_back(t);
            // Starting from the first box keeps the zero defaults out of the union.
            t->Min = b.Min;
            t->Max = b.Max;
        }
        t->Boxes.push_back(i);
        t->Min = {std::min(t->Min.x, b.Min.x), std::min(t->Min.y, b.Min.y), std::min(t->Min.z, b.Min.z)};
        t->Max = {std::max(t->Max.x, b.Max.x), std::max(t->Max.y, b.Max.y), std::max(t->Max.z, b.Max.z)};
    }
    int s = 2;
    while (s < n) s *= 2;
    FTree = TBoxTreeHead::CreateWithFactory(factory);
    struct TSplit {
        // Splits a square of s × s tiles at (x, y) into quarters until a quarter is one tile, so s
        // must be a power of two, at least 2. With n = 3 and s = 4, the quarter at (2, 2) holds
        // only tile (2, 2). Inner nodes are made even if their tiles turn out empty.
        static void Run(TBoxTreeNode* node, int x, int y, int s, int n, std::vector<TBoxFieldTile*>& tiles,
                        TVirtualVisibleFactory* factory, int32_t& leaves) {
            const int h = s / 2;
            const int off[4][2] = {{0, 0}, {0, h}, {h, 0}, {h, h}};
            for (const auto& o : off) {
                const int cx = x + o[0], cy = y + o[1];
                // The root square may reach past the grid; quarters starting outside it have no
                // entry in tiles.
                if (cx >= n || cy >= n) continue;
                if (h == 1) {
                    TBoxFieldTile* t = tiles[size_t(cx * n + cy)];
                    if (!t) continue;
                    auto* leaf = TBoxTreeNode::CreateWithFactory(factory);
                    node->AddChild(leaf);
                    leaf->SetBoxProvider(t);
                    t->Leaf = leaf;
                    ++leaves;
                    continue;
                }
                auto* c = TBoxTreeNode::CreateWithFactory(factory);
                node->AddChild(c);
                Run(c, cx, cy, h, n, tiles, factory, leaves);
            }
        }
    };
    FTileCount = 0;
    if (n == 1) {
        // One tile: the root's only leaf.
        if (TBoxFieldTile* t = tiles[0]) {
            auto* leaf = TBoxTreeNode::CreateWithFactory(factory);
            FTree->AddChild(leaf);
            leaf->SetBoxProvider(t);
            t->Leaf = leaf;
            FTileCount = 1;
        }
    } else {
        TSplit::Run(FTree, 0, 0, s, n, tiles, factory, FTileCount);
    }
    // Runs after the leaves have their providers, since their boxes come from the tiles.
    FTree->ComputeBox();
    FTree->PropagateHead();
    SetBoxTree(FTree);
    for (int32_t i = 0; i < int32_t(FBoxes.size()); ++i) {
        auto* p = XalNew<TBoxFieldPickable>(FTree, i);
        FOwned.push_back(p);
        p->SetBoundingBox(FBoxes[size_t(i)].Min, FBoxes[size_t(i)].Max);
    }
}

void TBoxFieldScene::DisplayStep() {
    TSuperCameraNavigator* camera = GetCamera();
    if (!camera || !FTree) return;
    // The visit must come first: the leaf flags read below are its result for this camera.
    FTree->Visit(camera, true, 0, true);

    FStats = TBoxFieldStats{};
    FStats.Total = int32_t(FBoxes.size());
    FStats.Leaves = FTileCount;
    // Boxes under leaves out of view are not touched below, so last turn's flags must be cleared
    // here.
    for (TFieldBox& b : FBoxes) b.Visible = b.Partial = false;
    // FOwned also holds the factory and the pickables; the cast picks out the tiles.
    for (TSuperXalObject* o : FOwned) {
        auto* t = dynamic_cast<TBoxFieldTile*>(o);
        if (!t || !t->Leaf || !t->Leaf->IsVisible()) continue;
        ++FStats.LeavesVisible;
        // Under a leaf wholly in view every box is too: no test.
        const bool test = t->Leaf->IsPartial();
        if (test) ++FStats.LeavesTested;
        for (int32_t i : t->Boxes) {
            TFieldBox& b = FBoxes[size_t(i)];
            if (test) camera->TestBox(b.Min, b.Max, 0, b.Visible, b.Partial);
            else b.Visible = true, b.Partial = false;
        }
    }

    TMultiCalqueIMArray* layers = GetDefaultMultiCalqueIMArray();
    TCalqueIMTerminal* layer = layers ? layers->GetLayerSet(0)->GetCalque(0) : nullptr;
    TObjetARendreCacheDico* dico = ObjetARendreCacheDico();
    // Leaving here keeps the boxes' flags and leaf counts up to date, but Visible, Wholly and
    // Partly stay 0, as they are counted while drawing.
    if (!layer || !dico) return;
    // Fetched once and refilled each turn, until UnloadWorld frees it.
    if (!FCache)
        FCache = dico->Get(TObjetARendreWithoutRepere::StaticClass(), &TBoxFieldCache::Make, layer, nullptr, nullptr,
                           FPreset);
    TObjetARendreCache* cache = FCache;
    cache->BeginFrame();
    const float g = 4;
    // The ground is a slab one unit thick with its top at z = 0, reaching 4 units past the field.
    // It is pushed without a visibility test and not counted in the stats.
    PushBox(cache, {-g, -g, -1.0f}, {FSide + g, FSide + g, 0}, kGround);
    for (size_t i = 0; i < FBoxes.size(); ++i) {
        const TFieldBox& b = FBoxes[i];
        if (!b.Visible) continue;
        ++FStats.Visible;
        if (b.Partial) ++FStats.Partly;
        else ++FStats.Wholly;
        // Picked wins over the visibility colours; the default FPicked of -1 matches no box.
        const uint32_t colour = int32_t(i) == FPicked ? kPicked : (b.Partial ? kPartlyInView : kWhollyInView);
        PushBox(cache, b.Min, b.Max, colour);
    }
    cache->EndFrame();
}

void TBoxFieldScene::Render() {
    TXalGraphicScene_3D_Common::Render();
    // Layers come after the base Render because that clears the surface.
    if (TMultiCalqueIMArray* layers = GetDefaultMultiCalqueIMArray()) layers->Render();
}

// Shoots from the camera's position through the pixel's point at screen depth 0. It gives -1 also
// without a camera or a loaded tree. It does not mark the box: the caller hands the index to
// SetPicked, and the colour changes at the next DisplayStep.
int32_t TBoxFieldScene::Pick(float x, float y) {
    TSuperCameraNavigator* camera = GetCamera();
    if (!camera || !FTree) return -1;
    const TD3DVector origin = camera->GetPosition();
    const TD3DVector onFront = camera->ScreenToWorld({x, y, 0});
    TD3DVector direction;
    VecSub(onFront, origin, direction);
    TD3DVector point;
    TBoxTreePickableObject* hit = nullptr;
    float distance = 0;
    if (!FTree->PickRay(TRay(origin, direction), point, hit, distance)) return -1;
    auto* box = dynamic_cast<TBoxFieldPickable*>(hit);
    return box ? box->Index : -1;
}
