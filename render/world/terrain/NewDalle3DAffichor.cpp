/*
 * Builds the triangulations a terrain tile may need and feeds the chosen one to the frame cache. A
 * set owns three constructors and three containers, one per triangulation kind; each container
 * fills its table at creation, with one entry for every combination of the tile's level and its
 * four neighbours' levels, and the points are shared through the set. At draw time GetAffichor
 * looks up the entry, then AddToObjetARendre or its clipped counterpart computes the vertices into
 * the tile's recorder, or reuses them, and copies them to the cache. Border edges are split to
 * match finer neighbours, so that adjoining tiles meet at the same points.
 */
#include "render/world/terrain/NewDalle3DAffichor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/object/XalException.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/world/terrain/SuperGameWorld_NewDalle3D.h"

XAL_IMPLEMENT_CLASS(TNewDalle3DAffichor_Constructor)
XAL_MARK_INTERNAL(TNewDalle3DAffichor_Constructor)
XAL_IMPLEMENT_CLASS(TNewDalle3DAffichor_Constructor_2Triangle_03)
XAL_MARK_INTERNAL(TNewDalle3DAffichor_Constructor_2Triangle_03)
XAL_IMPLEMENT_CLASS(TNewDalle3DAffichor_Constructor_2Triangle_12)
XAL_MARK_INTERNAL(TNewDalle3DAffichor_Constructor_2Triangle_12)
XAL_IMPLEMENT_CLASS(TNewDalle3DAffichorSommet)
XAL_MARK_INTERNAL(TNewDalle3DAffichorSommet)
XAL_IMPLEMENT_CLASS(TNewDalle3DAffichor)
XAL_MARK_INTERNAL(TNewDalle3DAffichor)
XAL_IMPLEMENT_CLASS(TNewDalle3DAffichor_Concrete)
XAL_MARK_INTERNAL(TNewDalle3DAffichor_Concrete)
XAL_IMPLEMENT_CLASS(TNewDalle3D_XalVertexCalculator)
XAL_MARK_INTERNAL(TNewDalle3D_XalVertexCalculator)
XAL_IMPLEMENT_CLASS(TNewDalle3DAffichorContainer)
XAL_MARK_INTERNAL(TNewDalle3DAffichorContainer)
XAL_IMPLEMENT_CLASS(TNewDalle3DAffichorContainer_Set)
XAL_MARK_INTERNAL(TNewDalle3DAffichorContainer_Set)
XAL_IMPLEMENT_CLASS(TNewDalle3DAffichorSommet_CalculError)
XAL_MARK_INTERNAL(TNewDalle3DAffichorSommet_CalculError)
XAL_IMPLEMENT_CLASS(TNewDalle3DAffichorContainer_Set_CalculError)
XAL_MARK_INTERNAL(TNewDalle3DAffichorContainer_Set_CalculError)
XAL_IMPLEMENT_CLASS(TTrianglePlaneClipper)
XAL_MARK_INTERNAL(TTrianglePlaneClipper)

// ---- constructors ----

void TNewDalle3DAffichor_Constructor::Clear() {
    Vertices.clear();
    Triangles.clear();
    FVertexIndex.clear();
}

void TNewDalle3DAffichor_Constructor::Build(TNewDalle3DAffichor* affichor, int32_t level, float tileSize,
                                            const int32_t neighbours[4]) {
    // An earlier Build that threw left its vertices behind, so the work lists are emptied on entry
    // as well as at the end.
    Clear();
    Level = level;
    LevelRowBefore = neighbours[0];
    LevelColumnAfter = neighbours[1];
    LevelRowAfter = neighbours[2];
    LevelColumnBefore = neighbours[3];
    int32_t m = level;
    for (int i = 0; i < 4; ++i) m = std::max(m, neighbours[i]);
    // The grid is one step finer than the finest level involved, so that quad centres stay on
    // whole numbers. For level 2 beside a level 3 neighbour F is 16: quads are 4 wide, their
    // centres lie 2 in, and the shared edge splits into two halves of 2.
    F = 1 << (m + 1);
    Subdivide(0, 0, 0, F, F);
    // 16-bit indices: the levels a terrain allows stay far below this.
    if (Vertices.size() > 65535) throw EXalError("terrain: a displayer of level " + std::to_string(level) +
                                                 " needs more vertices than 16-bit indices reach");
    affichor->Level = level;
    for (int i = 0; i < 4; ++i) affichor->NeighbourLevels[i] = neighbours[i];
    const float step = tileSize / float(F);
    const int32_t size = affichor->VertexType ? std::max(affichor->VertexType->GetVertexSize(), 0) : 0;
    affichor->Sommets.clear();
    affichor->VertexBytes = 0;
    for (const TSommetForConstruction& v : Vertices) {
        // Points come from the set's shared pool, so Factory must be set before Build. Dividing by
        // a power of two keeps step exact, so one position reached from different values of F
        // gives the same float and hence the same point.
        affichor->Sommets.push_back(affichor->Factory->GetSommet(float(v.X) * step, float(v.Y) * step));
        affichor->VertexBytes += size;
    }
    affichor->Indices.clear();
    affichor->Indices.reserve(Triangles.size() * 3);
    // The size check above makes the 16-bit cast lossless. Four triangles per quad at level 7,
    // without finer neighbours, take 129*129 + 128*128 = 33025 vertices; level 8 would take 131585
    // and throw.
    for (const TTriangleForConstruction& t : Triangles)
        for (int i = 0; i < 3; ++i) affichor->Indices.push_back(uint16_t(t.V[i]));
    Clear();
}

void TNewDalle3DAffichor_Constructor::Subdivide(int32_t depth, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (depth >= Level) {
        BuildQuad(x0, y0, x1, y1);
        return;
    }
    const int32_t xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
    Subdivide(depth + 1, x0, y0, xm, ym);
    Subdivide(depth + 1, xm, y0, x1, ym);
    Subdivide(depth + 1, x0, ym, xm, y1);
    Subdivide(depth + 1, xm, ym, x1, y1);
}

int32_t TNewDalle3DAffichor_Constructor::GetOrCreateVertex(int32_t x, int32_t y) {
    // The candidate index is the current vertex count. When the point is already known, emplace
    // leaves the stored index alone, so quads that touch share their vertices.
    auto [it, inserted] = FVertexIndex.emplace(std::make_pair(x, y), int32_t(Vertices.size()));
    if (inserted) Vertices.push_back({it->second, x, y});
    return it->second;
}

void TNewDalle3DAffichor_Constructor::Triangle(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
    TTriangleForConstruction t;
    t.V[0] = GetOrCreateVertex(ax, ay);
    t.V[1] = GetOrCreateVertex(bx, by);
    t.V[2] = GetOrCreateVertex(cx, cy);
    Triangles.push_back(t);
}

void TNewDalle3DAffichor_Constructor::EdgeCounts(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                                 int32_t counts[4]) const {
    auto count = [&](bool onBorder, int32_t neighbour) {
        // Only an edge on the tile's border with a finer neighbour is split: level 1 beside level
        // 3 gives 1 << 2 = 4 segments, as many as the neighbour has along it. A coarser neighbour
        // gives 1, since that side does its own splitting.
        return onBorder && neighbour > Level ? 1 << (neighbour - Level) : 1;
    };
    counts[0] = count(y0 == 0, LevelRowBefore);
    counts[1] = count(x1 == F, LevelColumnAfter);
    counts[2] = count(y1 == F, LevelRowAfter);
    counts[3] = count(x0 == 0, LevelColumnBefore);
}

void TNewDalle3DAffichor_Constructor::Fan(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy,
                                          int32_t n) {
    if (n <= 1) {
        Triangle(ax, ay, bx, by, cx, cy);
        return;
    }
    // The divisions are exact because F was sized for the finest neighbour: with level 1 and a
    // level 3 neighbour F is 16, the quad is 8 wide and the 4 segments are 2 each. On the edges
    // walked backwards dx or dy is negative.
    const int32_t dx = (bx - ax) / n, dy = (by - ay) / n;
    for (int32_t k = 0; k < n; ++k)
        Triangle(ax + k * dx, ay + k * dy, ax + (k + 1) * dx, ay + (k + 1) * dy, cx, cy);
}

void TNewDalle3DAffichor_Constructor::FourFans(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t n[4];
    EdgeCounts(x0, y0, x1, y1, n);
    const int32_t cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // The edges are followed round the quad in one direction, so all the fans have the same
    // winding. A quad with one edge split in four gives 4 + 1 + 1 + 1 = 7 triangles.
    Fan(x0, y0, x1, y0, cx, cy, n[0]);
    Fan(x1, y0, x1, y1, cx, cy, n[1]);
    Fan(x1, y1, x0, y1, cx, cy, n[2]);
    Fan(x0, y1, x0, y0, cx, cy, n[3]);
}

void TNewDalle3DAffichor_Constructor::BuildQuad(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    FourFans(x0, y0, x1, y1);
}

void TNewDalle3DAffichor_Constructor_2Triangle_03::BuildQuad(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t n[4];
    EdgeCounts(x0, y0, x1, y1, n);
    // Two triangles have no place for extra points along an edge, so a quad with a split edge
    // falls back to the four fans.
    if (n[0] != 1 || n[1] != 1 || n[2] != 1 || n[3] != 1) {
        FourFans(x0, y0, x1, y1);
        return;
    }
    // The diagonal runs from (x0, y0) to (x1, y1), and the corner order keeps the winding of the
    // fans.
    Triangle(x0, y0, x1, y1, x0, y1);
    Triangle(x0, y0, x1, y0, x1, y1);
}

void TNewDalle3DAffichor_Constructor_2Triangle_12::BuildQuad(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t n[4];
    EdgeCounts(x0, y0, x1, y1, n);
    if (n[0] != 1 || n[1] != 1 || n[2] != 1 || n[3] != 1) {
        FourFans(x0, y0, x1, y1);
        return;
    }
    Triangle(x0, y0, x1, y0, x0, y1);
    Triangle(x0, y1, x1, y0, x1, y1);
}

// ---- displayers ----

void TNewDalle3DAffichor::ReleaseResources() {
    XalFreeAndNil(FIndexBuffer);
    // The points belong to the set, which frees them; here the pointers are just dropped.
    Sommets.clear();
    TSuperXalObject::ReleaseResources();
}

TVertexAndIndexBuffer* TNewDalle3DAffichor::GetIndexBuffer() {
    if (!FIndexBuffer) {
        FIndexBuffer = XalNew<TVertexAndIndexBuffer>();
        FIndexBuffer->CreateIndices(IndexCount());
        if (!Indices.empty()) std::memcpy(FIndexBuffer->GetIndices(), Indices.data(), Indices.size() * sizeof(uint16_t));
    }
    return FIndexBuffer;
}

void TNewDalle3DAffichor_Concrete::BuildTriangleGrid(int32_t cells) {
    FCells = std::max(cells, 1);
    FGrid.assign(size_t(FCells) * size_t(FCells), {});
    const float cell = SizeNewDalle3D / float(FCells);
    // Written this way the test also stops a NaN size; the grid then has its cells, all empty.
    if (!(cell > 0)) return;
    // A coordinate on the tile's far edge would fall one past the end: with 4 cells of 16, 64 / 16
    // = 4 is brought back to 3.
    auto cellOf = [&](float p) { return std::clamp(int32_t(std::floor(p / cell)), 0, FCells - 1); };
    for (int32_t t = 0; t + 2 < IndexCount(); t += 3) {
        float minU = 1e30f, maxU = -1e30f, minV = 1e30f, maxV = -1e30f;
        for (int i = 0; i < 3; ++i) {
            const TNewDalle3DAffichorSommet* s = Sommets[Indices[size_t(t + i)]];
            minU = std::min(minU, s->U), maxU = std::max(maxU, s->U);
            minV = std::min(minV, s->V), maxV = std::max(maxV, s->V);
        }
        // Cells whose closed square meets the rectangle: a point on a cell's edge finds the
        // triangles on both sides.
        const int32_t c0 = cellOf(minU - cell * 1e-4f), c1 = cellOf(maxU + cell * 1e-4f);
        const int32_t r0 = cellOf(minV - cell * 1e-4f), r1 = cellOf(maxV + cell * 1e-4f);
        // The triangle is filed by its bounding rectangle, so a cell may list triangles that do
        // not cross it. What is stored is the position of its first index, a multiple of 3. With
        // cells of 16, a triangle ending at U = 16 is filed in both cells 0 and 1.
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) FGrid[size_t(c + r * FCells)].push_back(t);
    }
}

// ---- containers ----

TNewDalle3DAffichorContainer::TNewDalle3DAffichorContainer(TSuperGameWorld_NewDalle3D* world,
                                                           TNewDalle3DAffichor_Constructor* constructor,
                                                           TNewDalle3DAffichorContainer_Set* factory)
    : World(world), Constructor(constructor), Factory(factory) {
    P = world ? world->PuissanceMax : 0;
    P1 = P + 1;
    P2 = P1 * P1;
    P3 = P2 * P1;
    P4 = P3 * P1;
    SizeNewDalle3D = world ? world->SizeNewDalle3D : 0;
}

void TNewDalle3DAffichorContainer::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    // The table has (P + 1)^5 slots and must be sized before FillAll writes to it: P = 2 gives
    // 243.
    Entries.assign(size_t(P4) * size_t(P1), nullptr);
    FillAll();
}

void TNewDalle3DAffichorContainer::FillAll() {
    for (int32_t a = 0; a <= P; ++a)
        for (int32_t i = 0; i <= P; ++i)
            for (int32_t j = 0; j <= P; ++j)
                for (int32_t k = 0; k <= P; ++k)
                    for (int32_t l = 0; l <= P; ++l) {
                        // A neighbour coarser than the tile leaves its edge as it is.
                        const int32_t used[4] = {std::max(a, i), std::max(a, j), std::max(a, k), std::max(a, l)};
                        // Slots that raise to the same levels share one displayer: (2, 0, 1, 2, 3)
                        // holds the pointer of (2, 2, 2, 2, 3). For P = 2, 98 displayers serve the
                        // 243 slots.
                        Entries[size_t(GetIndex(a, i, j, k, l))] = GetOrCreate(a, used);
                    }
}

TNewDalle3DAffichor* TNewDalle3DAffichorContainer::GetOrCreate(int32_t level, const int32_t neighbours[4]) {
    TNewDalle3DAffichor*& e = Entries[size_t(GetIndex(level, neighbours[0], neighbours[1], neighbours[2], neighbours[3]))];
    if (e) return e;
    TNewDalle3DAffichor_Concrete* d = Factory->CreateAffichor();
    ++FBuilt;
    e = d;
    Constructor->Build(d, level, SizeNewDalle3D, neighbours);
    return d;
}

void TNewDalle3DAffichorContainer::ReleaseResources() {
    // Each displayer is the entry at its own index; the others share it.
    for (size_t i = 0; i < Entries.size(); ++i) {
        // The test reads the displayer, so slots that share it must come before its own. They do
        // as long as GetIndex grows with each level, since raised levels are never below the raw
        // ones.
        TNewDalle3DAffichor* d = Entries[i];
        if (d && size_t(GetIndex(d->Level, d->NeighbourLevels[0], d->NeighbourLevels[1], d->NeighbourLevels[2],
                                 d->NeighbourLevels[3])) == i)
            XalFree(d);
    }
    Entries.clear();
    TSuperXalObject::ReleaseResources();
}

// ---- sets ----

TNewDalle3DAffichorContainer_Set::TNewDalle3DAffichorContainer_Set(TXalTypeVertex* type,
                                                                   TSuperGameWorld_NewDalle3D* world)
    : TNewDalle3D_XalVertexCalculator(type), World(world) {
    SizeNewDalle3D = world->SizeNewDalle3D;
    WorldSize = world->WorldSize;
    SamplesPerDalle = world->SamplesPerDalle;
    UnitsPerSample = world->UnitsPerSample;
}

void TNewDalle3DAffichorContainer_Set::AfterConstruction() {
    TNewDalle3D_XalVertexCalculator::AfterConstruction();
    FSommets.reserve(256);
    Constructors[0] = XalNew<TNewDalle3DAffichor_Constructor>();
    Constructors[1] = XalNew<TNewDalle3DAffichor_Constructor_2Triangle_03>();
    Constructors[2] = XalNew<TNewDalle3DAffichor_Constructor_2Triangle_12>();
    for (int k = 0; k < 3; ++k) {
        // The container calls back into this set for displayers and points while it is created.
        // Doing this in the C++ constructor would miss a derived CreateSommet.
        Containers[k] = XalNew<TNewDalle3DAffichorContainer>(World, Constructors[k], this);
        DisplayContainers[k] = Containers[k];
    }
}

void TNewDalle3DAffichorContainer_Set::ReleaseResources() {
    for (int k = 0; k < 3; ++k) {
        DisplayContainers[k] = nullptr;
        XalFreeAndNil(Containers[k]);
        XalFreeAndNil(Constructors[k]);
    }
    // Points go last, after the containers whose displayers point at them, and each is freed once
    // although many displayers share it.
    for (auto& [key, s] : FSommets) XalFree(s);
    FSommets.clear();
    TNewDalle3D_XalVertexCalculator::ReleaseResources();
}

TNewDalle3DAffichorSommet* TNewDalle3DAffichorContainer_Set::GetSommet(float u, float v) {
    char key[64];
    // Nine significant digits tell any two different floats apart, so distinct positions never
    // share a point.
    std::snprintf(key, sizeof key, "%.9g;%.9g", double(u), double(v));
    auto [it, inserted] = FSommets.emplace(key, nullptr);
    if (inserted) {
        it->second = CreateSommet(u, v);
        ++FSommetCount;
    }
    return it->second;
}

TNewDalle3DAffichorSommet* TNewDalle3DAffichorContainer_Set::CreateSommet(float u, float v) {
    return XalNew<TNewDalle3DAffichorSommet>(u, v);
}

TNewDalle3DAffichor_Concrete* TNewDalle3DAffichorContainer_Set::CreateAffichor() {
    auto* d = XalNew<TNewDalle3DAffichor_Concrete>();
    d->VertexType = VertexType;
    d->Factory = this;
    d->World = World;
    d->SizeNewDalle3D = SizeNewDalle3D;
    d->WorldSize = WorldSize;
    d->SamplesPerDalle = SamplesPerDalle;
    d->UnitsPerSample = UnitsPerSample;
    d->Colour = Colour;
    return d;
}

TNewDalle3DAffichorSommet* TNewDalle3DAffichorContainer_Set_CalculError::CreateSommet(float u, float v) {
    auto* s = XalNew<TNewDalle3DAffichorSommet_CalculError>(u, v);
    // Halves to even, as every rounding of the terrain.
    s->SampleX = UnitsPerSample > 0 ? int32_t(std::nearbyint(u / UnitsPerSample)) : 0;
    // With 4 units per sample, 24 gives sample 6 and 10 gives 2.5, hence 2.
    s->SampleY = UnitsPerSample > 0 ? int32_t(std::nearbyint(v / UnitsPerSample)) : 0;
    return s;
}

void TNewDalle3DAffichorContainer_Set_CalculError::ComputeVertex(const TNewDalle3DAffichorSommet* sommet,
                                                                 const TSuperNewDalle3D* tile, uint8_t* destination,
                                                                 const TSuperXalObject* info, const void* extra) {
    (void)info, (void)extra;
    // The cast relies on the point coming from this class's own CreateSommet.
    const auto* s = static_cast<const TNewDalle3DAffichorSommet_CalculError*>(sommet);
    const TD3DVector p{tile->X0 + s->U, tile->Y0 + s->V,
                       World->SampleHeight(tile->XSampleOffset + s->SampleX, tile->YSampleOffset + s->SampleY)};
    std::memcpy(destination, &p, sizeof p);
}

// ---- the terrain's use ----

namespace {
// A frame cache whose vertices are not the recorder's would be written past its records.
bool TerrainCacheTakesVertices(IIXalTriangleExportFilter* cache, const TVertexAndIndexBuffer& recorder) {
    auto* objects = dynamic_cast<TObjetARendreCache*>(cache);
    TXalTypeVertex* type = objects ? objects->GetTypeVertex() : nullptr;
    return !type || type->GetVertexSize() == recorder.GetVertexSize();
}
}  // namespace

TNewDalle3DAffichor* GetAffichor(const TSuperNewDalle3D* tile, const TNewDalle3DAffichorContainer_Set* set) {
    if (!tile || !set || !set->Containers[0]) return nullptr;
    const int32_t p = set->Containers[0]->P;
    const int32_t own = std::clamp(tile->Level, 0, p);
    int32_t used[4];
    for (int i = 0; i < 4; ++i) {
        const TSuperNewDalle3D* n = tile->Neighbours[i];
        // Levels must be raised here as FillAll raises them. With P at least 3, a level 1 tile
        // whose neighbours are 3, none, 0 and 2 uses 3, 1, 1, 2.
        used[i] = n ? std::max(own, std::clamp(n->Level, 0, p)) : own;
    }
    const int32_t index = set->Containers[0]->GetIndex(own, used[0], used[1], used[2], used[3]);
    const int kind = std::clamp(tile->Kind, 0, 2);
    // The index was computed by Containers[0], so a container put in DisplayContainers needs the
    // same P.
    TNewDalle3DAffichorContainer* c = set->DisplayContainers[kind];
    return c ? c->GetEntry(index) : nullptr;
}

void AddToObjetARendre(TNewDalle3DAffichor* affichor, TSuperNewDalle3D* tile, TAffichorCalculRecorderPool* pool,
                       IIXalTriangleExportFilter* cache, const TSuperXalObject* info, const void* extra,
                       bool useRecorder) {
    if (!affichor || !tile || !pool || !cache) return;
    const int32_t n = affichor->VertexCount(), m = affichor->IndexCount();
    TDalle3DAffichorCalculRecorder* r = pool->GetRecorder(tile);
    // The null clipper also rejects a recorder filled by the clipped path. A change in extra is
    // not compared, so the caller must then pass useRecorder as false.
    if (!r || !r->MadeFor(affichor, info, nullptr) || !useRecorder) {
        r = pool->EnsureRecorder(tile, n, 0);
        if (r->GetVertexSize() <= 0) return;
        for (int32_t i = 0; i < n; ++i) affichor->Factory->ComputeVertex(affichor->Sommets[size_t(i)], tile, r->GetVertex(i), info, extra);
        r->NbVertexUsed = n;
        r->NbIndexUsed = 0;
        r->Affichor = affichor;
        r->Info = info;
        r->Clipper = nullptr;
        r->VertexCount = n;
        r->IndexCount = 0;
    }
    int32_t first = 0;
    uint16_t* indices = nullptr;
    uint8_t* vertices = nullptr;
    if (!TerrainCacheTakesVertices(cache, *r) || !cache->AllocGeometry(n, m, first, indices, vertices)) return;
    std::memcpy(vertices, r->GetVertex(0), size_t(n) * size_t(r->GetVertexSize()));
    // Indices are rebased on the place the cache gave: with first = 500, index 3 becomes 503. The
    // sum is cut to 16 bits, so it has to stay below 65536.
    for (int32_t i = 0; i < m; ++i) indices[i] = uint16_t(affichor->Indices[size_t(i)] + first);
}

void TTrianglePlaneClipper::ClipFrom(int32_t pass) {
    (void)pass;
    if (!Source() || !Result()) return;
    const TSuperGameWorld_NewDalle3D* world = World;
    const TPlaneFunction plane = Plane;
    // The lambda copies world and plane, so it does not depend on the clipper's fields later.
    Distance = plane ? TDistanceFunction([world, plane](const void* v) { return plane(world, v); }) : TDistanceFunction();
    ClipSide(0);
    ClearSource();
}

void AddClippedToObjetARendre(TNewDalle3DAffichor* affichor, TSuperNewDalle3D* tile, TAffichorCalculRecorderPool* pool,
                              IIXalTriangleExportFilter* cache, TSuperTriangleClipper* clipper,
                              const TSuperXalObject* info, const void* extra, bool useRecorder) {
    if (!affichor || !tile || !pool || !cache || !clipper) return;
    TDalle3DAffichorCalculRecorder* r = pool->GetRecorder(tile);
    if (!r || !r->MadeFor(affichor, info, clipper) || !useRecorder) {
        clipper->StartForTile(tile);
        const int32_t n = affichor->VertexCount(), m = affichor->IndexCount();
        int32_t first = 0;
        uint16_t* indices = nullptr;
        uint8_t* vertices = nullptr;
        // A tile the clipper cannot hold is left out rather than drawn half.
        if (!clipper->AllocGeometry(n, m, first, indices, vertices)) return;
        for (int32_t i = 0; i < m; ++i) indices[i] = uint16_t(affichor->Indices[size_t(i)] + first);
        const int32_t size = clipper->Source()->GetVertexSize();
        for (int32_t i = 0; i < n; ++i)
            affichor->Factory->ComputeVertex(affichor->Sommets[size_t(i)], tile, vertices + size_t(i) * size_t(size), info, extra);
        clipper->ClipFrom(0);
        const TVertexAndIndexBuffer* result = clipper->Result();
        const int32_t cn = result->NbVertexUsed, cm = result->NbIndexUsed;
        r = pool->EnsureRecorder(tile, cn, cm);
        // Records of different sizes cannot be copied as a block; with nothing left to copy the
        // difference does not matter.
        if (r->GetVertexSize() != result->GetVertexSize() && cn > 0) return;
        if (cn > 0) std::memcpy(r->GetVertex(0), result->GetVertex(0), size_t(cn) * size_t(r->GetVertexSize()));
        if (cm > 0) std::memcpy(r->GetIndices(), result->GetIndices(), size_t(cm) * sizeof(uint16_t));
        r->NbVertexUsed = cn;
        r->NbIndexUsed = cm;
        // An empty result is recorded too, so a tile cut away entirely need not be clipped again
        // at the next draw. Only the clipper's address is compared: after its plane changes,
        // callers must pass useRecorder as false.
        r->Affichor = affichor;
        r->Info = info;
        r->Clipper = clipper;
        r->VertexCount = cn;
        r->IndexCount = cm;
    }
    if (r->IndexCount <= 0) return;
    int32_t first = 0;
    uint16_t* indices = nullptr;
    uint8_t* vertices = nullptr;
    if (!TerrainCacheTakesVertices(cache, *r) ||
        !cache->AllocGeometry(r->VertexCount, r->IndexCount, first, indices, vertices))
        return;
    std::memcpy(vertices, r->GetVertex(0), size_t(r->VertexCount) * size_t(r->GetVertexSize()));
    const uint16_t* ri = r->GetIndices();
    // These are the recorder's own indices, relative to the clipped vertices, not the displayer's.
    for (int32_t i = 0; i < r->IndexCount; ++i) indices[i] = uint16_t(ri[i] + first);
}
