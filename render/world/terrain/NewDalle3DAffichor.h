#pragma once
// Tile displayers: the triangulation of a tile at one level of detail, given the levels of its
// four neighbours, in tile-local coordinates (u, v from the tile's corner). One displayer serves
// every tile with the same levels and triangulation kind. A displayer set builds them all at
// once, shares their vertices (sommets) and computes a vertex's world data for a given tile.
// An edge shared with a finer neighbour is cut into as many segments as the neighbour has along
// it, so both tiles put vertices at the same places and no crack opens between them.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "render/core/geometry/TriangleClippers.h"
#include "render/world/terrain/NewDalle3D.h"

class IIXalTriangleExportFilter;
class TNewDalle3DAffichorContainer_Set;
class TSuperGameWorld_NewDalle3D;
class TXalTypeVertex;

// ---- construction records ----

struct TSommetForConstruction {
    int32_t Index = 0;
    int32_t X = 0, Y = 0;
};
struct TTriangleForConstruction {
    int32_t V[3] = {};
};

class TNewDalle3DAffichor;

// Builds displayers on an integer grid of side f = 2^(m + 1), m the largest of the five levels.
class TNewDalle3DAffichor_Constructor : public TSuperXalObject {
    XAL_CLASS(TNewDalle3DAffichor_Constructor, TSuperXalObject)
public:
    // Neighbour levels in the tile's order: row − 1, column + 1, row + 1, column − 1.
    void Build(TNewDalle3DAffichor* affichor, int32_t level, float tileSize, const int32_t neighbours[4]);
    // Four fans around the quad's centre (kind 0).
    virtual void BuildQuad(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    int32_t Level = 0;
    int32_t LevelColumnBefore = 0, LevelColumnAfter = 0, LevelRowBefore = 0, LevelRowAfter = 0;
    int32_t F = 0;
    std::vector<TSommetForConstruction> Vertices;
    std::vector<TTriangleForConstruction> Triangles;

protected:
    // Segments of each edge of a leaf quad: bottom, right, top, left.
    void EdgeCounts(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t counts[4]) const;
    void FourFans(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void Fan(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, int32_t n);
    void Triangle(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy);
    int32_t GetOrCreateVertex(int32_t x, int32_t y);

private:
    void Subdivide(int32_t depth, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void Clear();
    std::map<std::pair<int32_t, int32_t>, int32_t> FVertexIndex;
};

// Two triangles split from corner 0 to corner 3 when no edge is cut (kind 1).
class TNewDalle3DAffichor_Constructor_2Triangle_03 : public TNewDalle3DAffichor_Constructor {
    XAL_CLASS(TNewDalle3DAffichor_Constructor_2Triangle_03, TNewDalle3DAffichor_Constructor)
public:
    void BuildQuad(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
};

// Two triangles split from corner 1 to corner 2 when no edge is cut (kind 2).
class TNewDalle3DAffichor_Constructor_2Triangle_12 : public TNewDalle3DAffichor_Constructor {
    XAL_CLASS(TNewDalle3DAffichor_Constructor_2Triangle_12, TNewDalle3DAffichor_Constructor)
public:
    void BuildQuad(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
};

// ---- displayers ----

// A vertex of displayers in tile-local coordinates; sets add what they precompute.
class TNewDalle3DAffichorSommet : public TSuperXalObject {
    XAL_CLASS(TNewDalle3DAffichorSommet, TSuperXalObject)
public:
    TNewDalle3DAffichorSommet() = default;
    TNewDalle3DAffichorSommet(float u, float v) : U(u), V(v) {}
    float U = 0, V = 0;
};

class TNewDalle3DAffichor : public TSuperXalObject {
    XAL_CLASS(TNewDalle3DAffichor, TSuperXalObject)
public:
    void ReleaseResources() override;
    int32_t VertexCount() const { return int32_t(Sommets.size()); }
    int32_t IndexCount() const { return int32_t(Indices.size()); }
    int32_t TriangleCount() const { return IndexCount() / 3; }
    // A buffer holding only the indices (made on first request).
    TVertexAndIndexBuffer* GetIndexBuffer();

    TXalTypeVertex* VertexType = nullptr;
    std::vector<TNewDalle3DAffichorSommet*> Sommets;  // the set's
    std::vector<uint16_t> Indices;
    int32_t VertexBytes = 0;
    TNewDalle3DAffichorContainer_Set* Factory = nullptr;
    // The levels it was built for (own, then row − 1, column + 1, row + 1, column − 1).
    int32_t Level = 0;
    int32_t NeighbourLevels[4] = {};

private:
    TVertexAndIndexBuffer* FIndexBuffer = nullptr;  // owned
};

class TNewDalle3DAffichor_Concrete : public TNewDalle3DAffichor {
    XAL_CLASS(TNewDalle3DAffichor_Concrete, TNewDalle3DAffichor)
public:
    static constexpr int32_t kGridCells = 20;
    // For each cell of a kGridCells × kGridCells grid over the tile, the triangles (first index
    // in Indices) whose bounding rectangle meets it.
    void BuildTriangleGrid(int32_t cells);
    bool HasTriangleGrid() const { return !FGrid.empty(); }
    const std::vector<int32_t>& CellTriangles(int32_t column, int32_t row) const {
        return FGrid[size_t(column + row * FCells)];
    }
    int32_t GridCells() const { return FCells; }

    TSuperGameWorld_NewDalle3D* World = nullptr;
    float SizeNewDalle3D = 0, WorldSize = 0;
    int32_t SamplesPerDalle = 0;
    float UnitsPerSample = 0;
    uint32_t Colour = 0xFF000000u;

private:
    std::vector<std::vector<int32_t>> FGrid;
    int32_t FCells = 0;
};

// ---- containers and sets ----

// Computes a vertex of a displayer for a tile.
class TNewDalle3D_XalVertexCalculator : public TSuperXalObject {
    XAL_CLASS(TNewDalle3D_XalVertexCalculator, TSuperXalObject)
public:
    TNewDalle3D_XalVertexCalculator() = default;
    explicit TNewDalle3D_XalVertexCalculator(TXalTypeVertex* type) : VertexType(type) {}
    virtual void ComputeVertex(const TNewDalle3DAffichorSommet* sommet, const TSuperNewDalle3D* tile, uint8_t* destination,
                               const TSuperXalObject* info, const void* extra) {
        (void)sommet, (void)tile, (void)destination, (void)info, (void)extra;
    }
    virtual void SetVertexColor(uint8_t* destination, uint32_t colour) { (void)destination, (void)colour; }
    TXalTypeVertex* VertexType = nullptr;
};

// Every displayer of one triangulation kind: one entry per own level and four neighbour levels.
class TNewDalle3DAffichorContainer : public TSuperXalObject {
    XAL_CLASS(TNewDalle3DAffichorContainer, TSuperXalObject)
public:
    TNewDalle3DAffichorContainer() = default;
    // Builds every displayer at once.
    TNewDalle3DAffichorContainer(TSuperGameWorld_NewDalle3D* world, TNewDalle3DAffichor_Constructor* constructor,
                                 TNewDalle3DAffichorContainer_Set* factory);
    void AfterConstruction() override;
    // The displayers built (entries share them).
    void ReleaseResources() override;

    // Own level, then the levels used for the neighbours at row − 1, column + 1, row + 1, column − 1.
    int32_t GetIndex(int32_t level, int32_t k0, int32_t k1, int32_t k2, int32_t k3) const {
        return level + P1 * k3 + P2 * k2 + P3 * k1 + P4 * k0;
    }
    TNewDalle3DAffichor* GetAffichor(int32_t level, const int32_t neighbours[4]) const {
        return Entries[size_t(GetIndex(level, neighbours[0], neighbours[1], neighbours[2], neighbours[3]))];
    }
    TNewDalle3DAffichor* GetEntry(int32_t index) const { return Entries[size_t(index)]; }
    int32_t BuiltCount() const { return FBuilt; }

    TSuperGameWorld_NewDalle3D* World = nullptr;
    TNewDalle3DAffichor_Constructor* Constructor = nullptr;  // the set's
    TNewDalle3DAffichorContainer_Set* Factory = nullptr;
    int32_t P = 0;
    int32_t P1 = 1, P2 = 1, P3 = 1, P4 = 1;
    float SizeNewDalle3D = 0;
    std::vector<TNewDalle3DAffichor*> Entries;

private:
    void FillAll();
    TNewDalle3DAffichor* GetOrCreate(int32_t level, const int32_t neighbours[4]);
    int32_t FBuilt = 0;
};

class TNewDalle3DAffichorContainer_Set : public TNewDalle3D_XalVertexCalculator {
    XAL_CLASS(TNewDalle3DAffichorContainer_Set, TNewDalle3D_XalVertexCalculator)
public:
    TNewDalle3DAffichorContainer_Set() = default;
    TNewDalle3DAffichorContainer_Set(TXalTypeVertex* type, TSuperGameWorld_NewDalle3D* world);
    // The three constructors and containers (each container builds its displayers here, where
    // the subclass's CreateSommet is reached).
    void AfterConstruction() override;
    void ReleaseResources() override;

    // The shared sommet at (u, v), made on first request.
    TNewDalle3DAffichorSommet* GetSommet(float u, float v);
    virtual TNewDalle3DAffichorSommet* CreateSommet(float u, float v);
    // An empty concrete displayer of this set.
    virtual TNewDalle3DAffichor_Concrete* CreateAffichor();

    TNewDalle3DAffichorContainer* GetContainer(int kind) const { return Containers[kind]; }
    TNewDalle3DAffichorContainer* GetDisplayContainer(int kind) const { return DisplayContainers[kind]; }
    int32_t SommetCount() const { return FSommetCount; }

    TSuperGameWorld_NewDalle3D* World = nullptr;
    TNewDalle3DAffichor_Constructor* Constructors[3] = {};  // owned
    TNewDalle3DAffichorContainer* Containers[3] = {};  // owned
    TNewDalle3DAffichorContainer* DisplayContainers[3] = {};
    float SizeNewDalle3D = 0, WorldSize = 0;
    int32_t SamplesPerDalle = 0;
    float UnitsPerSample = 0;
    uint32_t Colour = 0xFF000000u;

private:
    std::unordered_map<std::string, TNewDalle3DAffichorSommet*> FSommets;  // owned
    int32_t FSommetCount = 0;
};

// The vertices the error measure needs: positions on the height samples.
class TNewDalle3DAffichorSommet_CalculError : public TNewDalle3DAffichorSommet {
    XAL_CLASS(TNewDalle3DAffichorSommet_CalculError, TNewDalle3DAffichorSommet)
public:
    using TNewDalle3DAffichorSommet::TNewDalle3DAffichorSommet;
    int32_t SampleX = 0, SampleY = 0;
};

class TNewDalle3DAffichorContainer_Set_CalculError : public TNewDalle3DAffichorContainer_Set {
    XAL_CLASS(TNewDalle3DAffichorContainer_Set_CalculError, TNewDalle3DAffichorContainer_Set)
public:
    using TNewDalle3DAffichorContainer_Set::TNewDalle3DAffichorContainer_Set;
    TNewDalle3DAffichorSommet* CreateSommet(float u, float v) override;
    // (x0 + u, y0 + v, the height sample nearest the sommet).
    void ComputeVertex(const TNewDalle3DAffichorSommet* sommet, const TSuperNewDalle3D* tile, uint8_t* destination,
                       const TSuperXalObject* info, const void* extra) override;
};

// Cuts a tile's triangles by a plane (the water line): the part where the plane function is
// at most 0 is kept.
class TTrianglePlaneClipper : public TSuperTriangleClipper {
    XAL_CLASS(TTrianglePlaneClipper, TSuperTriangleClipper)
public:
    using TPlaneFunction = float (*)(const TSuperGameWorld_NewDalle3D* world, const void* vertex);
    TTrianglePlaneClipper() = default;
    // `capacity` vertices and indices in each buffer.
    TTrianglePlaneClipper(int32_t capacity, TXalTypeVertex* type, TSuperGameWorld_NewDalle3D* world, TPlaneFunction plane)
        : TSuperTriangleClipper(capacity, type), World(world), Plane(plane) {}
    // Clips the source into the result, then empties the source.
    void ClipFrom(int32_t pass) override;

    TSuperGameWorld_NewDalle3D* World = nullptr;
    TPlaneFunction Plane = nullptr;
};

// The displayer a tile draws with: each neighbour level is the finer of the tile's and the
// neighbour's (the tile's own at the border), looked up in the container of the tile's kind.
TNewDalle3DAffichor* GetAffichor(const TSuperNewDalle3D* tile, const TNewDalle3DAffichorContainer_Set* set);

// Pushes a tile's triangles into a frame cache, computing its vertices again only when its
// recorder was made for something else (or recorders are switched off).
void AddToObjetARendre(TNewDalle3DAffichor* affichor, TSuperNewDalle3D* tile, TAffichorCalculRecorderPool* pool,
                       IIXalTriangleExportFilter* cache, const TSuperXalObject* info, const void* extra,
                       bool useRecorder = true);
// The same through a clipper: the recorder keeps the clipped vertices and indices; a tile whose
// triangles are all clipped away adds nothing.
void AddClippedToObjetARendre(TNewDalle3DAffichor* affichor, TSuperNewDalle3D* tile, TAffichorCalculRecorderPool* pool,
                              IIXalTriangleExportFilter* cache, TSuperTriangleClipper* clipper,
                              const TSuperXalObject* info, const void* extra, bool useRecorder = true);
