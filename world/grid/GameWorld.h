#pragma once
// The arena as a grid of square world cases (680 units), filed in 4 × 4 blocks, over the ground's
// height field, with the sea level, the world floor, the terrain topology and the arena radius.
// One exists at a time, from the map's loading to its unloading.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/memory/BlocMemManager.h"
#include "foundation/object/SuperXalObject.h"

class TBasicCaseTopology;
class TMapInfo;
class TPlancherGameWorld;
class TTerrainTopology;
class TXalArraySingle;
class TXalList;
class TXalListNode;
class TGameWorld;

// A case or a block in which positions are filed; its list exists only while it holds nodes.
class TGameWorldCaseBalise : public TSuperXalObject {
    XAL_CLASS(TGameWorldCaseBalise, TSuperXalObject)
    XAL_CELL_ALLOCATED_EXACT(TGameWorldCaseBalise, TCellPages::Page4K)
public:
    // Files a service's node at the head of the list (made on first use).
    void AddService(TXalListNode* serviceNode);
    // Unlinks the node; the list goes when it is left empty. A node filed elsewhere is left alone.
    void RemoveService(TXalListNode* serviceNode);
    TXalList* GetServices() const { return FServices; }
    void ReleaseResources() override;

private:
    TXalList* FServices = nullptr;
};

class TGameWorldCase : public TGameWorldCaseBalise {
    XAL_CLASS(TGameWorldCase, TGameWorldCaseBalise)
    XAL_CELL_ALLOCATED_EXACT(TGameWorldCase, TCellPages::Page64K)
public:
    // Makes the case (row along X, column along Y) and stores it in the world's grid.
    static TGameWorldCase* CreateInGrid(int16_t row, int16_t column, TGameWorld& world);

    int16_t GetRow() const { return FRow; }
    int16_t GetColumn() const { return FColumn; }
    float GetOriginX() const;
    float GetOriginY() const;
    // Borders shared with the neighbours count for both (within 1e-6), so a position on a border
    // keeps the case it has.
    bool ContainsPoint(const TD3DVector& p) const;
    // The centre at the ground's altitude.
    void GetCentre(TD3DVector& out) const;
    float GetMeanAltitude() const { return FMeanAltitude; }
    void SetMeanAltitude(float a) { FMeanAltitude = a; }

private:
    int16_t FRow = 0;
    int16_t FColumn = 0;
    float FMeanAltitude = 0;
};

class TGameWorld : public TSuperXalObject {
    XAL_CLASS(TGameWorld, TSuperXalObject)
public:
    static constexpr float kSizeCase = 680.0f;
    static constexpr int32_t kCasesPerBlock = 4;
    // Case counts a map may ask for (a row or a column is a 16-bit number).
    static constexpr int32_t kMaxCaseCount = 32767;

    // Builds the world of a map and makes it the current one. A map without a height field, or
    // with case counts outside 1 .. kMaxCaseCount, raises EXalReadError and leaves no world.
    static TGameWorld* Create(TMapInfo* mapInfo);

    // ---- build steps, in the order the game world's start-up runs them ----
    virtual void BeforeBuild() {}
    void BuildGrids();
    void BuildCases();
    virtual void AfterBuild() {}
    // The path-cell layer's steps (nothing without one).
    void BuildPathCases();
    void BindMacroBlockGraph();
    void CreateMacroBlockCache();
    void ApplyArenaRadius();
    // Each case's mean altitude from four samples at 0.4 case from its centre.
    void ComputeCaseAltitudes();

    // ---- grid ----
    // Nil outside the grid.
    TGameWorldCase* GetCaseChecked(int32_t row, int32_t column) const;
    // Callers pass indices inside the grid; outside, nil rather than a stray read.
    TGameWorldCase* GetCase(int32_t row, int32_t column) const { return GetCaseChecked(row, column); }
    // Inline: the scanners' lines of sight ask it at every quarter case.
    int32_t CaseIndexOf(float coordinate) const {
        const float f = std::floor(coordinate / FSizeCase);
        // Far outside (or NaN) stays outside without overflowing the conversion.
        if (!(f > -1e9f)) return -1;
        if (f > 1e9f) return int32_t(1e9f);
        return int32_t(f);
    }
    TGameWorldCase* GetCaseAt(const TD3DVector& p) const { return GetCase(CaseIndexOf(p.x), CaseIndexOf(p.y)); }
    // Block [floor(X / 2720)][floor(Y / 2720)]; nil outside the block grid (the last rows and
    // columns of a map whose counts are not multiples of 4 have no block).
    TGameWorldCaseBalise* GetBlock(int32_t blockRow, int32_t blockColumn) const;
    TGameWorldCaseBalise* GetBlockAt(const TD3DVector& p) const;
    int32_t GetBlockCountX() const { return FBlockCountX; }
    int32_t GetBlockCountY() const { return FBlockCountY; }
    // Used by TGameWorldCase::CreateInGrid.
    void StoreCase(TGameWorldCase* c);

    // ---- space ----
    // The ground's altitude, never below the sea.
    float GetAltitudeXY(float x, float y) const;
    float GetAltitude(const TD3DVector& p) const { return GetAltitudeXY(p.x, p.y); }
    // The same after bringing (x, y) onto the world floor.
    float GetAltitudeClamped(float x, float y) const;
    // X and Y kept 0.1 inside the world; Z unchanged.
    void ClampToWorld(TD3DVector& p) const;
    void ClampedCopy(const TD3DVector& p, TD3DVector& out) const {
        out = p;
        ClampToWorld(out);
    }
    bool IsInside(const TD3DVector& p) const;
    // The small cases under a world rectangle merged; the caller frees it.
    TBasicCaseTopology* GetTopologyOfRect(float x1, float y1, float x2, float y2) const;

    // ---- helpers of the path-cell layer ----
    // "Mer", "PenteForte", "PenteFaible" or "Plaine": sea first, then steep, gentle, flat.
    static const char* PathTopologyNameOf(const TBasicCaseTopology& t);
    // A mixed case that holds gentle or flat ground is expanded into small cells at build.
    static bool IsExpandedAtBuild(const TBasicCaseTopology& t);
    // The centre of case (row, column) lies farther than RayonArene from the world's centre.
    bool IsBeyondArenaRadius(int32_t row, int32_t column) const;
    // One of the 24 cases of the four corner pockets, which stay walkable beyond the radius.
    static bool IsCornerPocket(int32_t row, int32_t column);

    // ---- published values ----
    float GetSizeCase() const { return FSizeCase; }
    float GetSizeCase_Div2() const { return FSizeCaseDiv2; }
    float GetWorldSizeX() const { return FWorldSizeX; }
    float GetWorldSizeY() const { return FWorldSizeY; }
    int32_t GetSizeInCaseX() const { return FSizeInCaseX; }
    int32_t GetSizeInCaseY() const { return FSizeInCaseY; }
    TXalArraySingle* GetHighField() const { return FHighField; }
    float GetHauteurMer() const { return FHauteurMer; }
    TPlancherGameWorld* GetPlancher() const { return FPlancher; }
    float GetRayonArene() const { return FRayonArene; }
    float GetDifferenceAltitudePourPenteForte() const { return FPenteForte; }
    float GetDifferenceAltitudePourPenteFaible() const { return FPenteFaible; }
    TTerrainTopology* GetTerrainTopology() const { return FTopology; }

    void ReleaseResources() override;

private:
    void Init(TMapInfo* mapInfo);

    int32_t FSizeInCaseX = 0;
    int32_t FSizeInCaseY = 0;
    int32_t FBlockCountX = 0;
    int32_t FBlockCountY = 0;
    float FSizeCase = kSizeCase;
    float FSizeCaseDiv2 = kSizeCase / 2;
    std::vector<TGameWorldCase*> FCases;
    std::vector<TGameWorldCaseBalise*> FBlocks;
    float FWorldSizeX = 0;
    float FWorldSizeY = 0;
    TXalArraySingle* FHighField = nullptr;
    float FHauteurMer = 0;
    TPlancherGameWorld* FPlancher = nullptr;
    float FPenteForte = 0;
    float FPenteFaible = 0;
    TTerrainTopology* FTopology = nullptr;
    float FRayonArene = 0;
};

// The current game world, nil when no map is loaded.
TGameWorld* CurrentGameWorld();
