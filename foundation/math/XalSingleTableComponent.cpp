/*
 * Turns height points, added one by one or read from a bitmap, into a sampled table that is built
 * once, when loading completes. The component owns both the points and the table. Points and
 * sample count must be in place before the build, since later changes to them do not reach the
 * finished table.
 */
#include "foundation/math/XalSingleTableComponent.h"

#include <algorithm>

#include "foundation/containers/NewList.h"
#include "foundation/containers/XalFastBitmap.h"
#include "foundation/math/XalSingleTable.h"

XAL_IMPLEMENT_CLASS(TXalSingleTableComponent)
XAL_IMPLEMENT_CLASS(TXalSingleTableComponentWithInterpolation)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalSingleTableBitmapComponent)
void TXalSingleTableBitmapComponent::BindProperties(TPropertyBinder<TXalSingleTableBitmapComponent>& b) {
    b.prop("BitmapFile", &TXalSingleTableBitmapComponent::BitmapFile);
}

// ---- TXalSingleTableComponent ----
void TXalSingleTableComponent::XalLoaded() {
    TSuperXalObject::XalLoaded();
    if (FBuilt) return;
    FTable = CreateTable();
    // Set even when CreateTable returned nil, so later notifications do not try again; an
    // exception from CreateTable leaves it unset.
    FBuilt = 1;
}

void TXalSingleTableComponent::ReleaseResources() {
    XalFreeAndNil(FTable);
    TSuperXalObject::ReleaseResources();
}

// ---- TXalSingleTableComponentWithInterpolation ----
void TXalSingleTableComponentWithInterpolation::AfterConstruction() {
    TXalSingleTableComponent::AfterConstruction();
    FPoints = XalNew<TNewList>();
}

void TXalSingleTableComponentWithInterpolation::ReleaseResources() {
    ReleaseBitmap();
    if (FPoints) {
        FPoints->ClearAndFree();
        XalFreeAndNil(FPoints);
    }
    TXalSingleTableComponent::ReleaseResources();
}

TXalSingleTable* TXalSingleTableComponentWithInterpolation::CreateTable() {
    auto* t = XalNew<TXalSingleTableLoadFromPointHauteurCollection>();
    // CreateSized reads the points through Fill, so the list has to be handed over first.
    t->SetPoints(FPoints);
    t->CreateSized(FN);
    return t;
}

void TXalSingleTableComponentWithInterpolation::AddPoint(float x, float y) {
    auto* p = XalNew<TPointHauteurPourTableComponentWithInterpolation>();
    p->X = x;
    p->Y = y;
    FPoints->Add(p);
}

void TXalSingleTableComponentWithInterpolation::ReleaseBitmap() { XalFreeAndNil(FBitmap); }

void TXalSingleTableComponentWithInterpolation::LoadBitmapPointsFrom(const TXalFastBitmap& bitmap) {
    const int32_t w = bitmap.Width(), h = bitmap.Height();
    for (int32_t i = 0; i < w; ++i)
        for (int32_t r = 0; r < h; ++r) {
            // Each column is scanned from row 0 and its first pixel that is not near-black gives
            // the point; a column without one adds none. In a bitmap 100 wide and 50 high, a hit
            // at column 25, row 10 gives (0.25, 0.8).
            const TBitmapRGB c = bitmap.GetPixel(i, r);
            if (!IsDarkPixel(c.r, c.g, c.b)) {
                AddPoint(float(i) / float(w), float(h - r) / float(h));
                break;
            }
        }
    FN = w;
}

void TXalSingleTableComponentWithInterpolation::LoadBitmapPoints(const std::string& file) {
    // Frees a bitmap still held from an earlier load before the pointer is overwritten.
    ReleaseBitmap();
    FBitmap = XalNew<TXalFastBitmap>(file);
    LoadBitmapPointsFrom(*FBitmap);
}

void TXalSingleTableComponentWithInterpolation::LoadFromBitmapFile(const std::string& file) {
    LoadBitmapPoints(file);
    XalLoaded();
    ReleaseBitmap();
}

// ---- TXalSingleTableBitmapComponent ----
void TXalSingleTableBitmapComponent::XalLoaded() {
    // Once the table exists the file is not read again, which would add its points a second time;
    // the notification is still passed on.
    if (IsBuilt()) {
        TXalSingleTableComponentWithInterpolation::XalLoaded();
        return;
    }
    try {
        LoadBitmapPoints(BitmapFile);
    } catch (...) {
        ReleaseBitmap();
        throw;
    }
    // The count is raised before the base call because that call builds the table with it: a
    // bitmap 256 wide gives 4096 samples interpolated between at most 256 points.
    FN = std::max(FN, kMinSamples);
    TXalSingleTableComponentWithInterpolation::XalLoaded();
    ReleaseBitmap();
}
