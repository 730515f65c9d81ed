// Tile displayers: triangle counts per level and kind, crack-free borders between tiles of
// different levels, shared vertices, the per-tile recorders and picking the drawn ground.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/world/terrain/NewDalle3DAffichor.h"
#include "render/world/terrain/TerrainFixture.h"

namespace {

// A frame cache in plain memory: positions and indices as the terrain wrote them.
class TTerrainMemoryCache : public TSuperXalObject, public IIXalTriangleExportFilter {
public:
    explicit TTerrainMemoryCache(int32_t vertexSize) : VertexSize(vertexSize) {}
    bool AllocGeometry(int32_t vertexCount, int32_t indexCount, int32_t& firstVertex, uint16_t*& indices,
                       uint8_t*& vertices) override {
        firstVertex = int32_t(Vertices.size() / size_t(VertexSize));
        Vertices.resize(Vertices.size() + size_t(vertexCount) * size_t(VertexSize));
        const size_t i0 = Indices.size();
        Indices.resize(i0 + size_t(indexCount));
        vertices = Vertices.data() + size_t(firstVertex) * size_t(VertexSize);
        indices = Indices.data() + i0;
        return true;
    }
    TD3DVector Position(uint16_t i) const {
        TD3DVector p;
        std::memcpy(&p, Vertices.data() + size_t(i) * size_t(VertexSize), 12);
        return p;
    }
    int32_t VertexSize;
    std::vector<uint8_t> Vertices;
    std::vector<uint16_t> Indices;
};

// The error set, counting the vertices it computes.
class TTerrainCountingSet : public TNewDalle3DAffichorContainer_Set_CalculError {
public:
    using TNewDalle3DAffichorContainer_Set_CalculError::TNewDalle3DAffichorContainer_Set_CalculError;
    void ComputeVertex(const TNewDalle3DAffichorSommet* s, const TSuperNewDalle3D* tile, uint8_t* d,
                       const TSuperXalObject* info, const void* extra) override {
        ++Computed;
        TNewDalle3DAffichorContainer_Set_CalculError::ComputeVertex(s, tile, d, info, extra);
    }
    int32_t Computed = 0;
};

class TerrainAffichor : public TerrainFixture {
protected:
    // A plain terrain of n × n tiles of 1000 units, level 3 at most, over a slope.
    void MakeWorld(int32_t n, int32_t p = 3) {
        Heights = Field(n * 8 + 1, [](int32_t x, int32_t y) { return float(x * 3 + y); });
        World = XalNew<TSuperGameWorld_NewDalle3D>();
        World->CreateTerrain(Heights.get(), 0, 0, 1000.0f * float(n), n, nullptr, p);
        Set = XalNew<TTerrainCountingSet>(TypeVertex(TVertexTypeKind::D3DVector), World);
    }
    void TearDown() override {
        XalFree(Set);
        XalFree(World);
        TerrainFixture::TearDown();
    }
    static double SignedArea(const TNewDalle3DAffichor* d, int32_t t) {
        const TNewDalle3DAffichorSommet* a = d->Sommets[d->Indices[size_t(t)]];
        const TNewDalle3DAffichorSommet* b = d->Sommets[d->Indices[size_t(t + 1)]];
        const TNewDalle3DAffichorSommet* c = d->Sommets[d->Indices[size_t(t + 2)]];
        return 0.5 * (double(b->U - a->U) * double(c->V - a->V) - double(c->U - a->U) * double(b->V - a->V));
    }
    // The v (or u) of the displayer's vertices on one border.
    static std::set<float> Border(const TNewDalle3DAffichor* d, int side, float s) {
        std::set<float> out;
        for (const TNewDalle3DAffichorSommet* v : d->Sommets) {
            if (side == TSuperNewDalle3D::SideRowBefore && v->V == 0) out.insert(v->U);
            if (side == TSuperNewDalle3D::SideRowAfter && v->V == s) out.insert(v->U);
            if (side == TSuperNewDalle3D::SideColumnBefore && v->U == 0) out.insert(v->V);
            if (side == TSuperNewDalle3D::SideColumnAfter && v->U == s) out.insert(v->V);
        }
        return out;
    }
    THeights Heights;
    TSuperGameWorld_NewDalle3D* World = nullptr;
    TTerrainCountingSet* Set = nullptr;
};

}  // namespace

TEST_F(TerrainAffichor, EveryDisplayerCoversItsTileOnceCounterClockwise) {
    MakeWorld(1);
    for (int kind = 0; kind < 3; ++kind) {
        TNewDalle3DAffichorContainer* c = Set->GetContainer(kind);
        EXPECT_EQ(c->BuiltCount(), 354) << "256 + 81 + 16 + 1 for level 3";
        std::set<TNewDalle3DAffichor*> seen;
        for (TNewDalle3DAffichor* d : c->Entries) {
            if (!seen.insert(d).second) continue;
            double area = 0;
            for (int32_t t = 0; t < d->IndexCount(); t += 3) {
                const double a = SignedArea(d, t);
                ASSERT_GT(a, 0) << "kind " << kind << " level " << d->Level << " triangle " << t / 3;
                area += a;
            }
            EXPECT_NEAR(area, 1000.0 * 1000.0, 1e-3) << "kind " << kind << " level " << d->Level;
            for (uint16_t i : d->Indices) ASSERT_LT(i, d->VertexCount());
        }
    }
}

TEST_F(TerrainAffichor, TriangleCountsByLevelAndKind) {
    MakeWorld(1);
    for (int32_t l = 0; l <= 3; ++l) {
        const int32_t same[4] = {l, l, l, l};
        const int32_t quads = 1 << (2 * l);
        EXPECT_EQ(Set->GetContainer(0)->GetAffichor(l, same)->TriangleCount(), 4 * quads) << l;
        EXPECT_EQ(Set->GetContainer(1)->GetAffichor(l, same)->TriangleCount(), 2 * quads) << l;
        EXPECT_EQ(Set->GetContainer(2)->GetAffichor(l, same)->TriangleCount(), 2 * quads) << l;
        // Coarser neighbours leave the borders whole: the same displayer.
        const int32_t coarser[4] = {0, 0, 0, 0};
        EXPECT_EQ(Set->GetContainer(1)->GetAffichor(l, coarser), Set->GetContainer(1)->GetAffichor(l, same));
    }
    // Level 1 beside a level-3 tile on its right: the two right quads cut that edge in 4 and fall
    // back to fans (3 + 4 triangles each); the two left quads keep their diagonal.
    const int32_t right3[4] = {1, 3, 1, 1};
    TNewDalle3DAffichor* d = Set->GetContainer(1)->GetAffichor(1, right3);
    EXPECT_EQ(d->TriangleCount(), 2 * 7 + 2 * 2);
    EXPECT_EQ(Border(d, TSuperNewDalle3D::SideColumnAfter, 1000).size(), 9u);
    EXPECT_EQ(Border(d, TSuperNewDalle3D::SideColumnBefore, 1000).size(), 3u);
}

TEST_F(TerrainAffichor, TileDrawsTheDisplayerOfItsLevelAndKind) {
    MakeWorld(1);
    TSuperNewDalle3D* tile = World->GetDalle(0, 0);
    for (int32_t kind = 0; kind < 3; ++kind)
        for (int32_t l = 1; l <= 3; ++l) {
            tile->Level = l, tile->Kind = kind;
            TNewDalle3DAffichor* d = GetAffichor(tile, Set);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->TriangleCount(), (kind == 0 ? 4 : 2) << (2 * l)) << "kind " << kind << " level " << l;
        }
}

TEST_F(TerrainAffichor, NeighboursOfDifferentLevelsShareTheirBorderVertices) {
    MakeWorld(2);
    const float s = World->SizeNewDalle3D;
    struct TPair {
        int32_t A, B, KindA, KindB;
    };
    // Tile (0, 0) beside (1, 0) along x, and beside (0, 1) along y.
    for (const TPair p : {TPair{1, 3, 1, 2}, TPair{3, 1, 0, 1}, TPair{0, 2, 2, 0}, TPair{2, 2, 1, 1}, TPair{1, 1, 0, 2}}) {
        for (int alongY = 0; alongY < 2; ++alongY) {
            SCOPED_TRACE(testing::Message() << p.A << " beside " << p.B << (alongY ? " along y" : " along x"));
            for (TSuperNewDalle3D* t : World->Dalles()) t->Level = 0, t->Kind = 0;
            TSuperNewDalle3D* a = World->GetDalle(0, 0);
            TSuperNewDalle3D* b = alongY ? World->GetDalle(0, 1) : World->GetDalle(1, 0);
            a->Level = p.A, a->Kind = p.KindA;
            b->Level = p.B, b->Kind = p.KindB;
            const TNewDalle3DAffichor* da = GetAffichor(a, Set);
            const TNewDalle3DAffichor* db = GetAffichor(b, Set);
            ASSERT_NE(da, nullptr);
            ASSERT_NE(db, nullptr);
            const int sideA = alongY ? TSuperNewDalle3D::SideRowAfter : TSuperNewDalle3D::SideColumnAfter;
            const int sideB = alongY ? TSuperNewDalle3D::SideRowBefore : TSuperNewDalle3D::SideColumnBefore;
            const std::set<float> ea = Border(da, sideA, s), eb = Border(db, sideB, s);
            EXPECT_EQ(ea, eb);
            EXPECT_EQ(ea.size(), size_t((1 << std::max(p.A, p.B)) + 1));
        }
    }
}

TEST_F(TerrainAffichor, DisplayersShareSommets) {
    MakeWorld(1);
    const int32_t l1[4] = {1, 1, 1, 1}, l2[4] = {2, 2, 2, 2};
    TNewDalle3DAffichor* a = Set->GetContainer(0)->GetAffichor(1, l1);
    TNewDalle3DAffichor* b = Set->GetContainer(1)->GetAffichor(2, l2);
    auto find = [](TNewDalle3DAffichor* d, float u, float v) -> TNewDalle3DAffichorSommet* {
        for (TNewDalle3DAffichorSommet* s : d->Sommets)
            if (s->U == u && s->V == v) return s;
        return nullptr;
    };
    ASSERT_NE(find(a, 500, 500), nullptr);
    EXPECT_EQ(find(a, 500, 500), find(b, 500, 500));
    // Every distinct position of every displayer is one sommet: the finest quads' corners
    // (9 × 9) and centres (8 × 8); no edge can be cut finer than the finest level.
    EXPECT_EQ(Set->SommetCount(), 9 * 9 + 8 * 8);
}

TEST_F(TerrainAffichor, RecorderKeepsVerticesUntilTheDisplayerChanges) {
    MakeWorld(2);
    auto* pool = XalNew<TAffichorCalculRecorderPool>(TypeVertex(TVertexTypeKind::D3DVector));
    TSuperNewDalle3D* tile = World->GetDalle(1, 1);
    tile->Level = 2, tile->Kind = 1;
    TNewDalle3DAffichor* d = GetAffichor(tile, Set);
    TTerrainMemoryCache first(12), second(12), third(12);
    AddToObjetARendre(d, tile, pool, &first, nullptr, nullptr);
    EXPECT_EQ(Set->Computed, d->VertexCount());
    AddToObjetARendre(d, tile, pool, &second, nullptr, nullptr);
    EXPECT_EQ(Set->Computed, d->VertexCount()) << "the second frame copies the recorder";
    // With recorders off, every draw computes again, and gives the same picture.
    AddToObjetARendre(d, tile, pool, &third, nullptr, nullptr, false);
    EXPECT_EQ(Set->Computed, 2 * d->VertexCount());
    EXPECT_EQ(first.Vertices, second.Vertices);
    EXPECT_EQ(first.Vertices, third.Vertices);
    EXPECT_EQ(first.Indices, third.Indices);
    // Vertices sit on the tile, at the sample heights.
    for (uint16_t i : first.Indices) {
        const TD3DVector p = first.Position(i);
        EXPECT_GE(p.x, tile->X0);
        EXPECT_LE(p.x, tile->X0 + World->SizeNewDalle3D);
        EXPECT_FLOAT_EQ(p.z, World->SampleHeight(int32_t(std::lround(p.x / World->UnitsPerSample)),
                                                 int32_t(std::lround(p.y / World->UnitsPerSample))));
    }
    // A neighbour turning finer changes the displayer: the recorder is made again.
    World->GetDalle(1, 0)->Level = 3;
    TNewDalle3DAffichor* d2 = GetAffichor(tile, Set);
    ASSERT_NE(d2, d);
    TTerrainMemoryCache fourth(12);
    AddToObjetARendre(d2, tile, pool, &fourth, nullptr, nullptr);
    EXPECT_EQ(Set->Computed, 2 * d->VertexCount() + d2->VertexCount());
    EXPECT_EQ(fourth.Indices.size(), size_t(d2->IndexCount()));
    // A second tile in the same cache: its indices start after the first tile's vertices.
    TSuperNewDalle3D* other = World->GetDalle(0, 0);
    other->Level = 1, other->Kind = 2;
    AddToObjetARendre(GetAffichor(other, Set), other, pool, &fourth, nullptr, nullptr);
    EXPECT_GE(*std::min_element(fourth.Indices.begin() + d2->IndexCount(), fourth.Indices.end()), d2->VertexCount());
    tile->ResetRecorder();
    other->ResetRecorder();
    XalFree(pool);
}

namespace {
// Keeps what lies at or below the height 10 (the water line of the test).
float TerrainTestBelowTen(const TSuperGameWorld_NewDalle3D*, const void* vertex) {
    TD3DVector p;
    std::memcpy(&p, vertex, 12);
    return p.z - 10.0f;
}
}  // namespace

TEST_F(TerrainAffichor, ClippedPassKeepsThePartBelowThePlane) {
    // Heights rise with x from 0 to 24 over the first tile: the plane cuts it in two.
    MakeWorld(2);
    auto* pool = XalNew<TAffichorCalculRecorderPool>(TypeVertex(TVertexTypeKind::D3DVector));
    auto* clipper = XalNew<TTrianglePlaneClipper>(4096, TypeVertex(TVertexTypeKind::D3DVector), World,
                                                  &TerrainTestBelowTen);
    struct TCase {
        const char* Name;
        int32_t Column, Row;
        bool SomeKept, AllKept;
    };
    // Tile (1, 1) starts at height 3 × 8 + 8 = 32: wholly above the plane.
    for (const TCase c : {TCase{"cut", 0, 0, true, false}, TCase{"all removed", 1, 1, false, false}}) {
        SCOPED_TRACE(c.Name);
        TSuperNewDalle3D* tile = World->GetDalle(c.Column, c.Row);
        tile->Level = 2, tile->Kind = 0;
        TNewDalle3DAffichor* d = GetAffichor(tile, Set);
        TTerrainMemoryCache cache(12);
        AddClippedToObjetARendre(d, tile, pool, &cache, clipper, nullptr, nullptr);
        EXPECT_EQ(!cache.Indices.empty(), c.SomeKept);
        for (uint16_t i : cache.Indices) EXPECT_LE(cache.Position(i).z, 10.001f);
        if (c.SomeKept) EXPECT_LT(cache.Indices.size(), size_t(d->IndexCount()));
        // The second draw reuses the clipped recorder and gives the same geometry.
        TTerrainMemoryCache again(12);
        const int32_t computed = Set->Computed;
        AddClippedToObjetARendre(d, tile, pool, &again, clipper, nullptr, nullptr);
        EXPECT_EQ(Set->Computed, computed);
        EXPECT_EQ(again.Indices, cache.Indices);
        // Drawn without the clipper, the tile is computed again, whole.
        TTerrainMemoryCache whole(12);
        AddToObjetARendre(d, tile, pool, &whole, nullptr, nullptr);
        EXPECT_EQ(whole.Indices.size(), size_t(d->IndexCount()));
        tile->ResetRecorder();
    }
    XalFree(clipper);
    XalFree(pool);
}

namespace {
class TTerrainWideCache : public TObjetARendreWithoutRepere {
public:
    TXalTypeVertex* GetTypeVertex() override { return TypeVertex(TVertexTypeKind::Small_L_Vertex); }
};
}  // namespace

TEST_F(TerrainAffichor, CacheOfAnotherVertexLayoutGetsNothing) {
    // Recorders of 12-byte positions, a cache of 28-byte vertices: copying would write past them.
    MakeWorld(1);
    auto* pool = XalNew<TAffichorCalculRecorderPool>(TypeVertex(TVertexTypeKind::D3DVector));
    auto* cache = XalNew<TTerrainWideCache>();
    cache->Create(nullptr, nullptr, nullptr, nullptr);
    TSuperNewDalle3D* tile = World->GetDalle(0, 0);
    cache->BeginFrame();
    AddToObjetARendre(GetAffichor(tile, Set), tile, pool, cache, nullptr, nullptr);
    cache->EndFrame();
    EXPECT_EQ(cache->ContainerCount(), 0);
    tile->ResetRecorder();
    XalFree(cache);
    XalFree(pool);
}

TEST_F(TerrainAffichor, PoolKeepsARecorderWhileItsCapacityIsEnough) {
    MakeWorld(1);
    auto* pool = XalNew<TAffichorCalculRecorderPool>(TypeVertex(TVertexTypeKind::D3DVector));
    TSuperNewDalle3D* tile = World->GetDalle(0, 0);
    TDalle3DAffichorCalculRecorder* r = pool->EnsureRecorder(tile, 10, 6);
    ASSERT_NE(r, nullptr);
    EXPECT_GE(r->GetVertexCapacity(), 10);
    EXPECT_GE(r->GetIndexCapacity(), 6);
    r->GetVertex(9)[0] = 0x5a;
    // An exact fit and a smaller need keep the recorder and what it holds.
    for (auto [n, m] : {std::pair{10, 6}, std::pair{3, 0}}) {
        EXPECT_EQ(pool->EnsureRecorder(tile, n, m), r) << n << " vertices, " << m << " indices";
        EXPECT_EQ(r->GetVertex(9)[0], 0x5a);
    }
    // One vertex more than it holds gives a recorder big enough.
    TDalle3DAffichorCalculRecorder* bigger = pool->EnsureRecorder(tile, 11, 6);
    EXPECT_GE(bigger->GetVertexCapacity(), 11);
    EXPECT_EQ(pool->GetRecorder(tile), bigger);
    tile->ResetRecorder();
    EXPECT_EQ(pool->GetRecorder(tile), nullptr);
    XalFree(pool);
}
