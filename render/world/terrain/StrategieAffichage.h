#pragma once
// How a mip-mapped lightmap tile draws: one strategy per tile, chosen on its first display from
// the number of distinct terrain types at its corners (one, two, three; four are never drawn)
// and from where it lies against the water (land, seabed, coast). A strategy keeps what its
// passes need and runs them every frame; each pass copies the tile's recorded vertices into one
// of the four caches of a type's detail mipmap for the tile's lightmap portion.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TAffichorCalculRecorderPool;
class TGameWorld_NewDalle3D_WithLightmap_MipMap;
class TNewDalle3D_WithLightmap_MipMap;
class TNewDalle3DAffichorContainer_Set;
class TNewDalle3DTypeTerrain;
class TObjetARendreCache;
class TTransitionColorAlphaCalculator;
class TTrianglePlaneClipper;

// Where a tile lies against the water height.
enum class TZoneEau : int { Terre, Fond, Cote };

class TStrategieAffichage : public TSuperXalObject {
    XAL_CLASS(TStrategieAffichage, TSuperXalObject)
public:
    virtual void Display() {}
    virtual bool IsUsable() { return true; }
};

class TStrategieAffichage_NewDalle3DWithLightMap : public TStrategieAffichage {
    XAL_CLASS(TStrategieAffichage_NewDalle3DWithLightMap, TStrategieAffichage)
public:
    // The four caches of a type's detail mipmap.
    enum TCacheKind : int { Land, LandTr, Seabed, SeabedTr };

    virtual void Init() { InitDone = true; }
    TGameWorld_NewDalle3D_WithLightmap_MipMap* World() const;

    TNewDalle3D_WithLightmap_MipMap* Dalle = nullptr;
    bool InitDone = false;

protected:
    // The cache of that kind of the type's detail mipmap for the tile's portion (nil when none).
    TObjetARendreCache* Cache(const TNewDalle3DTypeTerrain* type, TCacheKind kind) const;
    // One pass: the displayer the plain or transition set gives for the tile, the pool, the
    // cache, through the clipper when there is one, with the extra (a transition calculator).
    void Pass(bool transition, TAffichorCalculRecorderPool* pool, TObjetARendreCache* cache,
              TTrianglePlaneClipper* clipper, const void* extra) const;
    // The graphic configuration's see-through sea.
    static bool Sea();
};

// ---- one type ----
class TStrategieAffichage_NewDalle3DWithLightMap_CasSimple : public TStrategieAffichage_NewDalle3DWithLightMap {
    XAL_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasSimple, TStrategieAffichage_NewDalle3DWithLightMap)
public:
    void Init() override;
    TNewDalle3DTypeTerrain* T1 = nullptr;
    TAffichorCalculRecorderPool* Pool = nullptr;
};
class TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Terre : public TStrategieAffichage_NewDalle3DWithLightMap_CasSimple {
    XAL_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Terre, TStrategieAffichage_NewDalle3DWithLightMap_CasSimple)
public:
    void Display() override;
};
class TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Fond : public TStrategieAffichage_NewDalle3DWithLightMap_CasSimple {
    XAL_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Fond, TStrategieAffichage_NewDalle3DWithLightMap_CasSimple)
public:
    void Init() override;
    void Display() override;
};
class TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Cote : public TStrategieAffichage_NewDalle3DWithLightMap {
    XAL_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Cote, TStrategieAffichage_NewDalle3DWithLightMap)
public:
    void Init() override;
    void Display() override;
    TNewDalle3DTypeTerrain* T1 = nullptr;
    TAffichorCalculRecorderPool* Pool = nullptr;
    TAffichorCalculRecorderPool* FondPool = nullptr;
    TTrianglePlaneClipper* LandClipper = nullptr;
    TTrianglePlaneClipper* SeabedClipper = nullptr;
};

// ---- two types ----
class TStrategieAffichage_NewDalle3DWithLightMap_CasTransition : public TStrategieAffichage_NewDalle3DWithLightMap {
    XAL_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasTransition, TStrategieAffichage_NewDalle3DWithLightMap)
public:
    void Init() override;
    void Display() override;
    virtual TAffichorCalculRecorderPool* GetPool() const;
    virtual bool IsSeabed() const { return false; }
    TAffichorCalculRecorderPool* Pool = nullptr;
    TNewDalle3DTypeTerrain* T1 = nullptr;
    TNewDalle3DTypeTerrain* T2 = nullptr;
    const TTransitionColorAlphaCalculator* Calc2 = nullptr;
};
class TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Terre
    : public TStrategieAffichage_NewDalle3DWithLightMap_CasTransition {
    XAL_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Terre,
              TStrategieAffichage_NewDalle3DWithLightMap_CasTransition)
};
class TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Fond
    : public TStrategieAffichage_NewDalle3DWithLightMap_CasTransition {
    XAL_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Fond,
              TStrategieAffichage_NewDalle3DWithLightMap_CasTransition)
public:
    TAffichorCalculRecorderPool* GetPool() const override;
    bool IsSeabed() const override { return true; }
    void Display() override;
};
class TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Cote : public TStrategieAffichage_NewDalle3DWithLightMap {
    XAL_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Cote, TStrategieAffichage_NewDalle3DWithLightMap)
public:
    void Init() override;
    void Display() override;
    TAffichorCalculRecorderPool* Pool = nullptr;
    TAffichorCalculRecorderPool* FondPool = nullptr;
    TTrianglePlaneClipper* LandClipper = nullptr;
    TTrianglePlaneClipper* SeabedClipper = nullptr;
    TNewDalle3DTypeTerrain* T1 = nullptr;
    TNewDalle3DTypeTerrain* T2 = nullptr;
    const TTransitionColorAlphaCalculator* Calc2 = nullptr;
};

// ---- three types ----
class TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition : public TStrategieAffichage_NewDalle3DWithLightMap {
    XAL_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition, TStrategieAffichage_NewDalle3DWithLightMap)
public:
    void Init() override;
    void Display() override;
    virtual TAffichorCalculRecorderPool* GetPool() const;
    virtual bool IsSeabed() const { return false; }
    TAffichorCalculRecorderPool* Pool = nullptr;
    TAffichorCalculRecorderPool* SecondPool = nullptr;
    TNewDalle3DTypeTerrain* T1 = nullptr;
    TNewDalle3DTypeTerrain* T2 = nullptr;
    TNewDalle3DTypeTerrain* T3 = nullptr;
    const TTransitionColorAlphaCalculator* Calc2 = nullptr;
    const TTransitionColorAlphaCalculator* Calc3 = nullptr;
};
class TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Terre
    : public TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition {
    XAL_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Terre,
              TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition)
};
class TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Fond
    : public TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition {
    XAL_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Fond,
              TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition)
public:
    TAffichorCalculRecorderPool* GetPool() const override;
    bool IsSeabed() const override { return true; }
    void Display() override;
};
class TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Cote
    : public TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition {
    XAL_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Cote,
              TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition)
public:
    void Init() override;
    void Display() override;
    TAffichorCalculRecorderPool* ThirdPool = nullptr;
    TTrianglePlaneClipper* LandClipper = nullptr;
    TTrianglePlaneClipper* SeabedClipper = nullptr;
};

// ---- four types: not drawn ----
class TStrategieAffichage_NewDalle3DWithLightMap_CasQuadrupleTransition : public TStrategieAffichage_NewDalle3DWithLightMap {
    XAL_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasQuadrupleTransition, TStrategieAffichage_NewDalle3DWithLightMap)
};

// Counts a tile's corner types: up to four, the most frequent first (equal counts keep the
// order of first appearance, corners read c00, c10, c01, c11), with the transition calculators
// of the second to the last type.
class TStrategieAffichage_NewDalle3DHelper : public TSuperXalObject {
    XAL_CLASS(TStrategieAffichage_NewDalle3DHelper, TSuperXalObject)
public:
    void PrepareForDalle(TNewDalle3D_WithLightmap_MipMap* tile);

    TNewDalle3D_WithLightmap_MipMap* Dalle = nullptr;
    TNewDalle3DTypeTerrain* C00 = nullptr;
    TNewDalle3DTypeTerrain* C10 = nullptr;
    TNewDalle3DTypeTerrain* C01 = nullptr;
    TNewDalle3DTypeTerrain* C11 = nullptr;
    TNewDalle3DTypeTerrain* Types[4] = {};
    int32_t Counts[4] = {};
    int32_t K = 0;
    // [1] to [K − 1]: the calculators of the 2nd to the K-th type.
    const TTransitionColorAlphaCalculator* Calcs[4] = {};
};

// The zone of a tile against the water height.
TZoneEau ZoneOf(const TNewDalle3D_WithLightmap_MipMap& tile, float hauteurEau);
// A new strategy of the class that k distinct types in that zone call for, not yet initialised.
TStrategieAffichage_NewDalle3DWithLightMap* CreateStrategieFor(int32_t k, TZoneEau zone);
