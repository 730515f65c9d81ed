/*
 * Turns a tile's corner terrain types and its height against the water into a fixed list of
 * drawing passes. CreateStrategieFor picks the class from the type count and the zone that ZoneOf
 * gives; the tile must then be stored in Dalle before Init, which reads the world through it. Init
 * has the world's helper count the corner types again and copies the types, calculators, pools and
 * clippers it needs. Display then only chooses caches and calls Pass, leaving out seabed passes
 * when the sea is not see-through.
 */
#include "render/world/terrain/StrategieAffichage.h"

#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "render/world/lightmap/BigTexOfGameWorld.h"
#include "render/world/lightmap/LightMapOfGameWorld.h"
#include "render/world/lightmap/TypeTerrain.h"
#include "render/world/terrain/GameWorld_NewDalle3D_WithLightmap.h"

XAL_IMPLEMENT_CLASS(TStrategieAffichage)
XAL_MARK_INTERNAL(TStrategieAffichage)
XAL_IMPLEMENT_CLASS(TStrategieAffichage_NewDalle3DWithLightMap)
XAL_MARK_INTERNAL(TStrategieAffichage_NewDalle3DWithLightMap)
XAL_IMPLEMENT_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasSimple)
XAL_MARK_INTERNAL(TStrategieAffichage_NewDalle3DWithLightMap_CasSimple)
XAL_IMPLEMENT_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Terre)
XAL_MARK_INTERNAL(TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Terre)
XAL_IMPLEMENT_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Fond)
XAL_MARK_INTERNAL(TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Fond)
XAL_IMPLEMENT_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Cote)
XAL_MARK_INTERNAL(TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Cote)
XAL_IMPLEMENT_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasTransition)
XAL_MARK_INTERNAL(TStrategieAffichage_NewDalle3DWithLightMap_CasTransition)
XAL_IMPLEMENT_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Terre)
XAL_MARK_INTERNAL(TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Terre)
XAL_IMPLEMENT_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Fond)
XAL_MARK_INTERNAL(TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Fond)
XAL_IMPLEMENT_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Cote)
XAL_MARK_INTERNAL(TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Cote)
XAL_IMPLEMENT_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition)
XAL_MARK_INTERNAL(TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition)
XAL_IMPLEMENT_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Terre)
XAL_MARK_INTERNAL(TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Terre)
XAL_IMPLEMENT_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Fond)
XAL_MARK_INTERNAL(TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Fond)
XAL_IMPLEMENT_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Cote)
XAL_MARK_INTERNAL(TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Cote)
XAL_IMPLEMENT_CLASS(TStrategieAffichage_NewDalle3DWithLightMap_CasQuadrupleTransition)
XAL_MARK_INTERNAL(TStrategieAffichage_NewDalle3DWithLightMap_CasQuadrupleTransition)
XAL_IMPLEMENT_CLASS(TStrategieAffichage_NewDalle3DHelper)
XAL_MARK_INTERNAL(TStrategieAffichage_NewDalle3DHelper)

using TStrat = TStrategieAffichage_NewDalle3DWithLightMap;

// ---- the base ----
TGameWorld_NewDalle3D_WithLightmap_MipMap* TStrat::World() const {
    // The cast is unchecked, so the tile must belong to a mip-mapped lightmap world. Pass tests
    // the result for null, but the Init methods use it directly and need Dalle set first.
    return Dalle ? static_cast<TGameWorld_NewDalle3D_WithLightmap_MipMap*>(Dalle->World) : nullptr;
}

// Follows type, tile, info, portion and detail mipmap, and gives null as soon as one link is
// absent. The Display methods hand the result to Pass untested, so a null cache still counts as a
// pass.
TObjetARendreCache* TStrat::Cache(const TNewDalle3DTypeTerrain* type, TCacheKind kind) const {
    if (!type || !Dalle || !Dalle->Info) return nullptr;
    // A portion of another class makes the cast null, which ends in the same null result as having
    // no portion.
    const auto* portion = dynamic_cast<const TPortionLightMapOfGameWorldNewDalle3D*>(Dalle->Info->Portion);
    const TDetailMipMapForPortionBigTex* d = portion ? type->GetPortionCache(*portion) : nullptr;
    if (!d) return nullptr;
    switch (kind) {
        case Land: return d->Land();
        case LandTr: return d->LandTransition();
        case Seabed: return d->Seabed();
        case SeabedTr: return d->SeabedTransition();
    }
    // Reached only by a value outside the four kinds.
    return nullptr;
}

// The displayer is looked up again at each pass rather than kept by Init. The clipper alone
// decides between the clipped and the plain call; the transition flag only selects the set the
// displayer comes from.
void TStrat::Pass(bool transition, TAffichorCalculRecorderPool* pool, TObjetARendreCache* cache,
                  TTrianglePlaneClipper* clipper, const void* extra) const {
    TGameWorld_NewDalle3D_WithLightmap_MipMap* w = World();
    if (!w) return;
    // Counts passes, not tiles: a coast tile can add several in one Display.
    ++w->PassCount;
    TNewDalle3DAffichorContainer_Set* set = transition ? w->GetTransitionSet() : w->GetPlainSet();
    TNewDalle3DAffichor* affichor = GetAffichor(Dalle, set);
    if (clipper)
        AddClippedToObjetARendre(affichor, Dalle, pool, cache, clipper, Dalle->Info, extra,
                                 w->UseDalle3DAffichorCalculRecorder);
    else
        AddToObjetARendre(affichor, Dalle, pool, cache, Dalle->Info, extra, w->UseDalle3DAffichorCalculRecorder);
}

// Read at each Display and not stored by Init, so a changed option takes effect at the next
// display. Without a configuration the sea counts as opaque.
bool TStrat::Sea() {
    const TOptionGraphic_Config* c = CurrentGraphicDetail();
    return c && c->MerTransparente;
}

namespace {
// The helper's view of the tile, counted again.
TStrategieAffichage_NewDalle3DHelper* StrategieHelperFor(TNewDalle3D_WithLightmap_MipMap* tile) {
    // Each call overwrites the helper's previous results, so Init must copy what it wants before
    // another tile is prepared.
    auto* w = static_cast<TGameWorld_NewDalle3D_WithLightmap_MipMap*>(tile->World);
    TStrategieAffichage_NewDalle3DHelper* h = w->GetHelper();
    h->PrepareForDalle(tile);
    return h;
}
// A null type counts as one without detail.
bool StrategieDetailOf(const TNewDalle3DTypeTerrain* t) { return t && t->Detail; }
}  // namespace

// ---- one type ----
void TStrategieAffichage_NewDalle3DWithLightMap_CasSimple::Init() {
    TStrat::Init();
    TStrategieAffichage_NewDalle3DHelper* h = StrategieHelperFor(Dalle);
    // With a single distinct type the four corners are equal, so any corner would do.
    T1 = h->C00;
    Pool = World()->GetRecorderPool();
}

void TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Terre::Display() {
    Pass(false, Pool, Cache(T1, Land), nullptr, nullptr);
}

void TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Fond::Init() {
    // The base Init stores the land pool, so it has to run before the seabed pool replaces it.
    TStrategieAffichage_NewDalle3DWithLightMap_CasSimple::Init();
    Pool = World()->GetFondPool();
}

void TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Fond::Display() {
    // Under an opaque sea a tile wholly below the water draws nothing at all.
    if (Sea()) Pass(false, Pool, Cache(T1, Seabed), nullptr, nullptr);
}

void TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Cote::Init() {
    TStrat::Init();
    TStrategieAffichage_NewDalle3DHelper* h = StrategieHelperFor(Dalle);
    T1 = h->C00;
    TGameWorld_NewDalle3D_WithLightmap_MipMap* w = World();
    Pool = w->GetRecorderPool();
    FondPool = w->GetFondPool();
    LandClipper = w->GetLandClipper();
    SeabedClipper = w->GetSeabedClipper();
}

// The tile straddles the water height, so its triangles are submitted once per clipper, with the
// land cache and then with the seabed cache. The second pass drops out when the sea is opaque.
void TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Cote::Display() {
    Pass(false, Pool, Cache(T1, Land), LandClipper, nullptr);
    if (Sea()) Pass(false, FondPool, Cache(T1, Seabed), SeabedClipper, nullptr);
}

// ---- two types ----
void TStrategieAffichage_NewDalle3DWithLightMap_CasTransition::Init() {
    TStrat::Init();
    TStrategieAffichage_NewDalle3DHelper* h = StrategieHelperFor(Dalle);
    // GetPool is virtual: the seabed class gets its own pool here without overriding Init.
    Pool = GetPool();
    // The helper sorts by corner count, so T1 covers at least as many corners as T2. Calcs shares
    // the index of Types, which makes Calcs[1] the calculator of T2; it stays null when the world
    // has no transitions.
    T1 = h->Types[0];
    T2 = h->Types[1];
    Calc2 = h->Calcs[1];
}

TAffichorCalculRecorderPool* TStrategieAffichage_NewDalle3DWithLightMap_CasTransition::GetPool() const {
    return World()->GetRecorderPool();
}

void TStrategieAffichage_NewDalle3DWithLightMap_CasTransition::Display() {
    const TCacheKind transition = IsSeabed() ? SeabedTr : LandTr, plain = IsSeabed() ? TStrat::Seabed : Land;
    // Only the detail of T2 decides. With it, T2 goes through its transition cache and T1 through
    // its plain one, both with the calculator of T2; without it, one plain pass draws the whole
    // tile as T1.
    if (StrategieDetailOf(T2)) {
        Pass(true, Pool, Cache(T2, transition), nullptr, Calc2);
        Pass(true, Pool, Cache(T1, plain), nullptr, Calc2);
    } else {
        Pass(false, Pool, Cache(T1, plain), nullptr, nullptr);
    }
}

TAffichorCalculRecorderPool* TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Fond::GetPool() const {
    return World()->GetFondPool();
}

void TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Fond::Display() {
    // Adds only the sea test; the inherited Display finds the seabed caches through IsSeabed.
    if (Sea()) TStrategieAffichage_NewDalle3DWithLightMap_CasTransition::Display();
}

// This class does not derive from the two-type class above, so it has no GetPool and fills every
// field itself.
void TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Cote::Init() {
    TStrat::Init();
    TStrategieAffichage_NewDalle3DHelper* h = StrategieHelperFor(Dalle);
    TGameWorld_NewDalle3D_WithLightmap_MipMap* w = World();
    Pool = w->GetRecorderPool();
    FondPool = w->GetFondPool();
    LandClipper = w->GetLandClipper();
    SeabedClipper = w->GetSeabedClipper();
    T1 = h->Types[0];
    T2 = h->Types[1];
    Calc2 = h->Calcs[1];
}

// The two-type choice made once per side of the water: four passes with detail and a see-through
// sea, two with detail and an opaque one, and without detail two or one.
void TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Cote::Display() {
    if (StrategieDetailOf(T2)) {
        Pass(true, Pool, Cache(T2, LandTr), LandClipper, Calc2);
        Pass(true, Pool, Cache(T1, Land), LandClipper, Calc2);
        if (Sea()) {
            Pass(true, FondPool, Cache(T2, SeabedTr), SeabedClipper, Calc2);
            Pass(true, FondPool, Cache(T1, Seabed), SeabedClipper, Calc2);
        }
    } else {
        Pass(false, Pool, Cache(T1, Land), LandClipper, nullptr);
        if (Sea()) Pass(false, FondPool, Cache(T1, Seabed), SeabedClipper, nullptr);
    }
}

// ---- three types ----
void TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition::Init() {
    TStrat::Init();
    TStrategieAffichage_NewDalle3DHelper* h = StrategieHelperFor(Dalle);
    Pool = GetPool();
    SecondPool = World()->GetSecondPool();
    T1 = h->Types[0];
    T2 = h->Types[1];
    T3 = h->Types[2];
    Calc2 = h->Calcs[1];
    Calc3 = h->Calcs[2];
}

TAffichorCalculRecorderPool* TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition::GetPool() const {
    return World()->GetRecorderPool();
}

void TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition::Display() {
    const TCacheKind transition = IsSeabed() ? SeabedTr : LandTr, plain = IsSeabed() ? TStrat::Seabed : Land;
    // Detail on either minor type is enough to run all three passes, even for the one that has
    // none. The first two share Calc2, while T3 needs Calc3 and goes through the second pool.
    if (StrategieDetailOf(T2) || StrategieDetailOf(T3)) {
        Pass(true, Pool, Cache(T2, transition), nullptr, Calc2);
        Pass(true, Pool, Cache(T1, plain), nullptr, Calc2);
        Pass(true, SecondPool, Cache(T3, transition), nullptr, Calc3);
    } else {
        Pass(false, Pool, Cache(T1, plain), nullptr, nullptr);
    }
}

TAffichorCalculRecorderPool* TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Fond::GetPool() const {
    return World()->GetFondPool();
}

void TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Fond::Display() {
    if (Sea()) TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition::Display();
}

void TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Cote::Init() {
    // Sets the types, calculators and first two pools; GetPool is not overridden here, so Pool is
    // the land pool.
    TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition::Init();
    TGameWorld_NewDalle3D_WithLightmap_MipMap* w = World();
    ThirdPool = w->GetThirdPool();
    LandClipper = w->GetLandClipper();
    SeabedClipper = w->GetSeabedClipper();
}

// Runs six passes with detail and a see-through sea, three with detail and an opaque one, and
// without detail two or one, of T1 alone.
void TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Cote::Display() {
    if (StrategieDetailOf(T2) || StrategieDetailOf(T3)) {
        Pass(true, Pool, Cache(T2, LandTr), LandClipper, Calc2);
        Pass(true, Pool, Cache(T1, Land), LandClipper, Calc2);
        Pass(true, SecondPool, Cache(T3, LandTr), LandClipper, Calc3);
        if (Sea()) {
            Pass(true, SecondPool, Cache(T2, SeabedTr), SeabedClipper, Calc2);
            Pass(true, SecondPool, Cache(T1, Seabed), SeabedClipper, Calc2);
            Pass(true, ThirdPool, Cache(T3, SeabedTr), SeabedClipper, Calc3);
        }
    } else {
        Pass(false, Pool, Cache(T1, Land), LandClipper, nullptr);
        if (Sea()) Pass(false, Pool, Cache(T1, Seabed), SeabedClipper, nullptr);
    }
}

// ---- the helper ----
void TStrategieAffichage_NewDalle3DHelper::PrepareForDalle(TNewDalle3D_WithLightmap_MipMap* tile) {
    Dalle = tile;
    // Emptied first so that nothing of the previous tile's count remains in these fields.
    K = 0;
    for (int i = 0; i < 4; ++i) {
        Types[i] = nullptr;
        Counts[i] = 0;
        Calcs[i] = nullptr;
    }
    auto* w = static_cast<TGameWorld_NewDalle3D_WithLightmap_MipMap*>(tile->World);
    const TGW_DescriptionTypeTerrain* d = w->GetGW_DescriptionTypeTerrain();
    // K stays 0 here, a count for which CreateStrategieFor gives the class that draws nothing.
    if (!d) return;
    // Types sit on grid points, not on tiles: tile (3, 5) reads (3, 5), (4, 5), (3, 6) and (4, 6),
    // so neighbouring tiles share corners.
    const int32_t c = tile->Column, r = tile->Row;
    C00 = d->GetType(c, r);
    C10 = d->GetType(c + 1, r);
    C01 = d->GetType(c, r + 1);
    C11 = d->GetType(c + 1, r + 1);
    // Four corners give at most four distinct types, so K cannot run past the arrays. Corners A,
    // B, B, C give types A, B, C with counts 1, 2, 1, which the sort below turns into B, A, C with
    // 2, 1, 1.
    for (TNewDalle3DTypeTerrain* t : {C00, C10, C01, C11}) {
        int i = 0;
        while (i < K && Types[i] != t) ++i;
        if (i < K) {
            ++Counts[i];
        } else {
            Types[K] = t;
            Counts[K++] = 1;
        }
    }
    // Neighbours swap only for a strictly greater count: equal counts keep their first order.
    for (bool swapped = true; swapped;) {
        // The strict test also ends the loop: if equal counts swapped, it would never finish.
        swapped = false;
        for (int i = 0; i + 1 < K; ++i)
            if (Counts[i + 1] > Counts[i]) {
                std::swap(Counts[i], Counts[i + 1]);
                // Types and Counts are parallel arrays and must move together.
                std::swap(Types[i], Types[i + 1]);
                swapped = true;
            }
    }
    // Must follow the sort, as Calcs is indexed by the final order. Index 0 keeps null, and so do
    // all the others when the world has no calculators.
    const TTransitionColorAlphaCalculator_Container* calcs = w->GetTransitions();
    for (int i = 1; i < K && calcs; ++i) {
        const TNewDalle3DTypeTerrain* t = Types[i];
        // The flags mark the corners holding this type. For corners A, B, B, A the second type is
        // B, and the call is Select(false, true, true, false).
        Calcs[i] = calcs->Select(C00 == t, C10 == t, C01 == t, C11 == t);
    }
}

// A height equal to the water counts as land. With water at 10, a tile from 4 to 9 is Fond, one
// from 10 to 15 or flat at 10 is Terre, and one from 4 to 10 is Cote.
TZoneEau ZoneOf(const TNewDalle3D_WithLightmap_MipMap& tile, float hauteurEau) {
    if (tile.MaxHeight < hauteurEau) return TZoneEau::Fond;
    if (tile.MinHeight >= hauteurEau) return TZoneEau::Terre;
    return TZoneEau::Cote;
}

// The new object has no tile yet: Dalle must be set, then Init called, before Display. In each
// case the zone left after Terre and Fond is the coast.
TStrategieAffichage_NewDalle3DWithLightMap* CreateStrategieFor(int32_t k, TZoneEau zone) {
    switch (k) {
        case 1:
            if (zone == TZoneEau::Terre) return XalNew<TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Terre>();
            if (zone == TZoneEau::Fond) return XalNew<TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Fond>();
            return XalNew<TStrategieAffichage_NewDalle3DWithLightMap_CasSimple_Cote>();
        case 2:
            if (zone == TZoneEau::Terre) return XalNew<TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Terre>();
            if (zone == TZoneEau::Fond) return XalNew<TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Fond>();
            return XalNew<TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Cote>();
        case 3:
            if (zone == TZoneEau::Terre)
                return XalNew<TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Terre>();
            if (zone == TZoneEau::Fond)
                return XalNew<TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Fond>();
            return XalNew<TStrategieAffichage_NewDalle3DWithLightMap_CasTripleTransition_Cote>();
        // Takes four types and also any count outside 1 to 3, such as 0. This class inherits the
        // empty Display, so the tile makes no pass.
        default: return XalNew<TStrategieAffichage_NewDalle3DWithLightMap_CasQuadrupleTransition>();
    }
}
