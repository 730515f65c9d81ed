/*
 * Classifies the ground by sampling the height field at the four corners of each small case and
 * comparing the heights with the sea level and the slope thresholds. Settings come from the map
 * info or from loaded properties, and ComputeRatios must follow them before anything is
 * classified. ClassifyInto judges one small case, and MergeRect accumulates those judgements over
 * a rectangle for the larger queries. The results are new objects, while the height field is only
 * borrowed.
 */
#include "world/grid/TerrainTopology.h"

#include <algorithm>

#include "foundation/memory/ObjectMemory.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/grid/XalArraySingle.h"

XAL_IMPLEMENT_CLASS(TSuperCaseTopology)
XAL_IMPLEMENT_CLASS(TBasicCaseTopology)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTerrainTopology)
void TTerrainTopology::BindProperties(TPropertyBinder<TTerrainTopology>& b) {
    b.prop("IFF", &TTerrainTopology::IFF);
    b.prop("GameWorldCaseCountX", &TTerrainTopology::GameWorldCaseCountX);
    b.prop("GameWorldCaseCountY", &TTerrainTopology::GameWorldCaseCountY);
    b.prop("GameWorldCaseSizeInSmallCases", &TTerrainTopology::GameWorldCaseSizeInSmallCases);
    b.prop("OptionalMapInfo", &TTerrainTopology::OptionalMapInfo);
    b.prop("DifferenceAltitudePourPenteForte", &TTerrainTopology::DifferenceAltitudePourPenteForte);
    b.prop("DifferenceAltitudePourPenteFaible", &TTerrainTopology::DifferenceAltitudePourPenteFaible);
    b.prop("HauteurMer", &TTerrainTopology::HauteurMer);
    b.readonly("SmallCaseCountX", &TTerrainTopology::GetSmallCaseCountX);
    b.readonly("SmallCaseCountY", &TTerrainTopology::GetSmallCaseCountY);
}

// ---- TBasicCaseTopology ----
void TBasicCaseTopology::Merge(const TSuperCaseTopology& other) {
    if (other.IsPenteForte()) FPenteForte = true;
    if (other.IsPenteFaible()) FPenteFaible = true;
    if (other.IsMer()) FMer = true;
    if (other.IsPlaine()) FPlaine = true;
    // Each mark can only go from true to false here, so a single small case that breaks it settles
    // the answer for the merged area.
    if (!other.IsAllAboveSea()) FAllAboveSea = false;
    if (!other.IsAllUnderSea()) FAllUnderSea = false;
    // Purity is recounted from the flags, not taken from other: flat merged with flat stays pure,
    // but adding sea makes two kinds and a mixed area.
    FIsPure = int(FPenteForte) + int(FPenteFaible) + int(FMer) + int(FPlaine) == 1;
}

void TBasicCaseTopology::Reset() {
    FIsPure = FPenteForte = FPenteFaible = FMer = FPlaine = false;
    FAllUnderSea = FAllAboveSea = true;
}

// ---- TTerrainTopology ----
TTerrainTopology* TTerrainTopology::CreateForMap(TMapInfo* mapInfo) {
    TTerrainTopology* t = XalNew<TTerrainTopology>();
    t->OptionalMapInfo = mapInfo;
    try {
        // Copying may build the height field, which can raise on a bad file, so the half-made
        // topology is freed before the error goes on.
        t->CopyFromMap(mapInfo);
    } catch (...) {
        XalFree(t);
        throw;
    }
    t->ComputeRatios();
    return t;
}

void TTerrainTopology::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // When a map is linked, its values replace the ones just loaded; without one, the loaded
    // values stand.
    if (OptionalMapInfo) CopyFromMap(OptionalMapInfo);
    // The ratios are not bound properties, so they have to be derived again after each load.
    ComputeRatios();
}

void TTerrainTopology::CopyFromMap(TMapInfo* m) {
    if (!m) return;
    GameWorldCaseCountX = m->NbCaseX;
    GameWorldCaseCountY = m->NbCaseY;
    HauteurMer = float(m->HauteurMer);
    // This call may read the height-field file. The pointer stays owned by the characteristic and
    // must not be used after that releases its array.
    IFF = m->HighField ? m->HighField->GetHighField() : nullptr;
    DifferenceAltitudePourPenteForte = m->DifferenceAltitudePourPenteForte;
    DifferenceAltitudePourPenteFaible = m->DifferenceAltitudePourPenteFaible;
    GameWorldCaseSizeInSmallCases = 5;
}

void TTerrainTopology::ComputeRatios() {
    // A map without cases or without a height field has nothing to sample: ratios 0 read the
    // first sample everywhere instead of dividing by zero.
    const int32_t nx = GetSmallCaseCountX(), ny = GetSmallCaseCountY();
    // Width - 1 counts the intervals between samples, so the far edge of the last small case falls
    // on the last sample. With 201 samples and 20 cases of 5, the ratio is 200 / 100 = 2 samples
    // per small case.
    FRatioX = IFF && nx > 0 ? float(IFF->GetWidth() - 1) / float(nx) : 0.0f;
    FRatioY = IFF && ny > 0 ? float(IFF->GetHeight() - 1) / float(ny) : 0.0f;
}

void TTerrainTopology::ClassifyInto(int32_t x, int32_t y, TBasicCaseTopology& t) const {
    t.Reset();
    float h[4] = {0, 0, 0, 0};
    if (IFF) {
        // The far corner of one small case is the near corner of the next, so neighbours agree on
        // the heights along their common border.
        const float u0 = float(x) * FRatioX, u1 = float(x + 1) * FRatioX;
        const float v0 = float(y) * FRatioY, v1 = float(y + 1) * FRatioY;
        h[0] = IFF->GetInterpolatedClamped(u0, v0);
        h[1] = IFF->GetInterpolatedClamped(u1, v0);
        h[2] = IFF->GetInterpolatedClamped(u1, v1);
        h[3] = IFF->GetInterpolatedClamped(u0, v1);
    }
    const float hi = std::max({h[0], h[1], h[2], h[3]});
    const float lo = std::min({h[0], h[1], h[2], h[3]});
    // The height difference is scaled from a small case to a whole world case, the length the
    // thresholds are compared over. Corners between 600 and 630 give 30 x 5 = 150, which is gentle
    // for thresholds of 100 and 200.
    const float d = (hi - lo) * float(GameWorldCaseSizeInSmallCases);
    if (hi > HauteurMer) t.SetAllUnderSea(false);
    // Sea is tested first, so a steep shore with one corner under water counts as sea. Both
    // comparisons with the sea level are strict: ground lying exactly at it is not sea and keeps
    // both the all-under and all-above marks.
    if (lo < HauteurMer) {
        t.SetAllAboveSea(false);
        t.SetMer(true);
    } else if (d > DifferenceAltitudePourPenteForte) {
        t.SetPenteForte(true);
    } else if (d > DifferenceAltitudePourPenteFaible) {
        t.SetPenteFaible(true);
    } else {
        t.SetPlaine(true);
    }
    // Exactly one branch above has set a kind.
    t.SetPure(true);
}

TBasicCaseTopology* TTerrainTopology::ClassifySmallCase(int32_t x, int32_t y) const {
    TBasicCaseTopology* t = XalNew<TBasicCaseTopology>();
    ClassifyInto(x, y, *t);
    return t;
}

TBasicCaseTopology* TTerrainTopology::GetSmallCaseTopology(int32_t x, int32_t y) const {
    XalBeginPile();
    TBasicCaseTopology* t = XalNew<TBasicCaseTopology>();
    XalEndPile();
    ClassifyInto(x, y, *t);
    return t;
}

TBasicCaseTopology* TTerrainTopology::GetSmallCaseOfCase(int32_t row, int32_t column, int32_t i, int32_t j) const {
    // Rows run along X and columns along Y: small case (4, 0) of world case (2, 3) is small case
    // (14, 15) of the map.
    return ClassifySmallCase(row * GameWorldCaseSizeInSmallCases + i, column * GameWorldCaseSizeInSmallCases + j);
}

void TTerrainTopology::MergeRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TBasicCaseTopology& into) const {
    TBasicCaseTopology* scratch = XalNew<TBasicCaseTopology>();
    for (int32_t x = x1; x <= x2; ++x)
        for (int32_t y = y1; y <= y2; ++y) {
            // ClassifyInto resets the scratch object first, so nothing carries over from the
            // previous small case.
            ClassifyInto(x, y, *scratch);
            into.Merge(*scratch);
        }
    XalFree(scratch);
}

TBasicCaseTopology* TTerrainTopology::GetCaseTopology(int32_t row, int32_t column) const {
    TBasicCaseTopology* t = XalNew<TBasicCaseTopology>();
    const int32_t n = GameWorldCaseSizeInSmallCases;
    // Both bounds are inclusive, hence the - 1: case (2, 3) covers x 10 to 14 and y 15 to 19.
    MergeRect(row * n, column * n, row * n + n - 1, column * n + n - 1, *t);
    return t;
}

TBasicCaseTopology* TTerrainTopology::GetRectTopology(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    TBasicCaseTopology* t = XalNew<TBasicCaseTopology>();
    MergeRect(x1, y1, x2, y2, *t);
    return t;
}
