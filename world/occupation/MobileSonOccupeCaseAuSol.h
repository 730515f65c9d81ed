#pragma once
// The ground a building covers: a son of the building's mobile that owns one mark per path cell
// under a rectangle of the building's frame. Occupation marks block passage, vision marks block
// sight; a cell covered by both carries one mark holding both. A son built again when the
// building moves takes the new place; the old son's marks go with it.

#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "world/floors/MobileSonAscenseurAndPlancher.h"
#include "world/path/PathControlerCase.h"
#include "world/trajectory/RasterSegment.h"

class TNewList;
class TNewPointList;

class TMobileSonOccupeCaseAuSol : public TMobileSonForGraphicCarac, public IIOnPathControleurCaseDetruite {
    XAL_CLASS(TMobileSonOccupeCaseAuSol, TMobileSonForGraphicCarac)
public:
    // One level-0 mark per pending vision cell, in list order; the pending list goes.
    void ApplyVisionMarks();
    // Level 1 when soldiers may pass, else 100; a cell that already holds this son's vision mark
    // has that mark raised instead of a second one. The pending list goes.
    void ApplyOccupationMarks();
    // Every mark leaves its cell, in list order, then the marks go.
    void RemoveMarks();
    void OnKill() override;
    void ReleaseResources() override;
    // That part of the rectangle stays unmarked until the son is built again.
    void OnPathControleurCaseDetruite(TPathControlerCaseModificator* mark) override;

    // The pending lists are the son's from here on.
    void SetPendingVisionCells(TNewList* cells, float height, bool transparentWhenNear);
    void SetPendingOccupationCells(TNewList* cells, bool autoriseAuxSoldats);
    void SetBounds(const TD3DVector& corner1, const TD3DVector& corner2);

    bool IsVisionApplied() const { return FVisionApplied; }
    bool IsOccupationApplied() const { return FOccupationApplied; }
    int CountMarks() const;
    TPathControlerCaseModificator* GetMark(int i) const;
    const TD3DVector& GetMinBound() const { return FMin; }
    const TD3DVector& GetMaxBound() const { return FMax; }

private:
    void EnsureMarks();
    void TrimMarks();
    TPathControlerCaseModificator* NewMark(uint16_t level, float height, bool transparent);

    bool FVisionApplied = false;
    bool FOccupationApplied = false;
    bool FAutoriseAuxSoldats = false;
    bool FTransparentSiProche = false;
    TNewList* FPendingVision = nullptr;
    TNewList* FPendingOccupation = nullptr;
    float FVisionBlockHeight = 0;
    TNewList* FMarks = nullptr;  // owns its marks
    TD3DVector FMin{}, FMax{};
};

// What a building's rectangle occupation asks, in the building's frame.
struct TOccupeRectangleShape {
    TD3DVector Corner1{}, Corner2{};
    bool AutoriseAuxSoldats = false;
    bool LaisseLePassageLibre = false;
    float HauteurDeBloquageDeLaVision = 0;
    bool TransparentSiProche = false;
    bool CaseEntiere = false;
};

// Builds the occupation sons of one kind of building, reusing its mapper for every build.
class TOccupeRectangleBuilder : public TSuperXalObject {
    XAL_CLASS(TOccupeRectangleBuilder, TSuperXalObject)
public:
    void ReleaseResources() override;
    // The son under `parent` with its marks; nil when the rectangle neither blocks sight nor
    // passage. `factory` builds it again when the building moves.
    TMobileSonOccupeCaseAuSol* Build(TMobile* parent, IIBuildOnMobile* factory, const TOccupeRectangleShape& shape);
    // The world floor's cells under the quadrilateral w[0..3] (world coordinates), appended to
    // `out`: whole world cells (all 25 small cells of an expanded one), or small cells, the
    // world cells they fall in being expanded first.
    void CollectCells(const TD3DVector w[4], bool caseEntiere, TNewList* out);

private:
    // Scratch kept from one build to the next, so that building does not allocate: the cells
    // the mapper covers, and the small cells of one world case.
    TMappingQuadrilatere* FMapper = nullptr;
    TNewPointList* FCells = nullptr;
    TNewPointList* FGroup = nullptr;
};
