/*
 * Holds sampled curves and colour tables: creation sets the size, zeroes the storage and then
 * calls the virtual Fill to compute the entries. Reads outside a table take the nearest end, while
 * writes outside it are ignored. The point-based table sorts its points by position and
 * interpolates between neighbours, so its point list has to be set before creation for the samples
 * to follow it.
 */
#include "foundation/math/XalSingleTable.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/D3DVector.h"
#include "foundation/containers/NewList.h"

XAL_IMPLEMENT_CLASS(TXalSingleTable)
XAL_IMPLEMENT_CLASS(TXalD3DColorTable)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TPointHauteurPourTableComponentWithInterpolation)
void TPointHauteurPourTableComponentWithInterpolation::BindProperties(
    TPropertyBinder<TPointHauteurPourTableComponentWithInterpolation>& b) {
    b.prop("X", &TPointHauteurPourTableComponentWithInterpolation::X);
    b.prop("Y", &TPointHauteurPourTableComponentWithInterpolation::Y);
}
XAL_IMPLEMENT_CLASS(TXalSingleTableLoadFromPointHauteurCollection)

// ---- TXalSingleTable ----
void TXalSingleTable::CreateSized(int32_t n) {
    FN = n < 0 ? 0 : n;
    Allocate();
    Fill();
}

void TXalSingleTable::Allocate() { FSamples.assign(size_t(FN), 0.0f); }

void TXalSingleTable::FreeSamples() {
    // Clearing alone would keep the buffer, so the shrink asks for the memory back.
    FSamples.clear();
    FSamples.shrink_to_fit();
    FN = 0;
}

float TXalSingleTable::GetValue(int32_t i) const {
    if (FN <= 0) return 0;
    return FSamples[size_t(std::clamp(i, 0, FN - 1))];
}

void TXalSingleTable::SetValue(int32_t i, float v) {
    if (i >= 0 && i < FN) FSamples[size_t(i)] = v;
}

float TXalSingleTable::GetValueAt(float x) const {
    if (FN <= 0) return 0;
    // The tables are defined over 0 … 1 only; a reading outside (or NaN) takes the nearest end.
    if (!(x > 0)) x = 0;
    else if (x > 1) x = 1;
    // With 5 samples, x = 0.3 gives y = 1.2: the result lies a fifth of the way from sample 1 to
    // sample 2.
    const float y = float(FN - 1) * x;
    const int32_t a = TruncInt(y);
    // The last sample has no successor to blend with, so it is returned as it stands; this also
    // covers a table of one sample.
    if (a >= FN - 1) return FSamples[size_t(FN - 1)];
    const float s0 = FSamples[size_t(a)];
    return s0 + (y - float(a)) * (FSamples[size_t(a) + 1] - s0);
}

int64_t TXalSingleTable::GetMemorySize() const { return TSuperXalObject::GetMemorySize() + 4 * int64_t(FN); }

void TXalSingleTable::ReleaseResources() {
    FreeSamples();
    TSuperXalObject::ReleaseResources();
}

// ---- TXalD3DColorTable ----
void TXalD3DColorTable::Create(int32_t n) {
    FN = n < 0 ? 0 : n;
    FColors.assign(size_t(FN), 0u);
    // Fill does nothing in this class, so the colours stay 0 until a subclass or SetColor writes
    // them.
    Fill();
}

void TXalD3DColorTable::SetColor(int32_t i, uint32_t c) {
    if (i >= 0 && i < FN) FColors[size_t(i)] = c;
}

uint32_t TXalD3DColorTable::GetColor(int32_t i) const {
    if (FN <= 0) return 0;
    return FColors[size_t(std::clamp(i, 0, FN - 1))];
}

int64_t TXalD3DColorTable::GetMemorySize() const { return TSuperXalObject::GetMemorySize() + 4 * int64_t(FN); }

void TXalD3DColorTable::ReleaseResources() {
    FColors.clear();
    FColors.shrink_to_fit();
    FN = 0;
    TSuperXalObject::ReleaseResources();
}

// ---- TXalSingleTableLoadFromPointHauteurCollection ----
void TXalSingleTableLoadFromPointHauteurCollection::Fill() {
    using TPoint = TPointHauteurPourTableComponentWithInterpolation;
    // Items of another class in the collection are skipped.
    std::vector<const TPoint*> pts;
    if (FPoints)
        for (int k = 0; k < FPoints->GetCount(); ++k)
            if (auto* p = dynamic_cast<const TPoint*>(FPoints->GetItem(k))) pts.push_back(p);
    if (pts.empty() || FN == 0) return;  // no points: the samples stay 0
    // Points closer than half a thousandth count as equal and keep their order.
    std::stable_sort(pts.begin(), pts.end(),
                     [](const TPoint* a, const TPoint* b) { return RoundHalfUp((double(a->X) - b->X) * 1000) < 0; });
    // The first point gives only the starting height at sample 0; its own X matters for the
    // sorting alone.
    float h = pts[0]->Y;
    double c = 0;
    int32_t i = 0;
    const double last = double(FN - 1);
    for (size_t k = 1; k < pts.size(); ++k) {
        // Points outside 0 … 1 are taken at the nearest end of the table.
        const double x = std::clamp(double(pts[k]->X), 0.0, 1.0);
        // With 5 samples and points (0, 0), (0.5, 1), (1, 0), the second point has g = 2 and fills
        // samples 0 to 2 with 0, 0.5 and 1; the third has g = 4 and fills samples 3 and 4 with 0.5
        // and 0.
        const double g = x * last;
        const float yk = pts[k]->Y;
        while (i < FN && double(i) <= g) {
            // Two points at the same position: the later one gives the sample.
            FSamples[size_t(i)] = g > c ? float(h + (yk - h) * (double(i) - c) / (g - c)) : yk;
            ++i;
        }
        h = yk;
        // Points that count as equal in the sort can be slightly out of order, so the position is
        // kept from moving back.
        c = std::max(c, g);
    }
}
