/*
 * Checks tables of float samples read by a position from 0 to 1, the components that build them
 * from height points or from a bitmap curve, and a table of colours. A component collects points,
 * and XalLoaded then fills the table once by interpolation; TGivenTable skips the points and
 * supplies samples directly. Out-of-range reads are held to the nearest end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/containers/XalFastBitmap.h"
#include "foundation/math/XalSingleTable.h"
#include "foundation/math/XalSingleTableComponent.h"

namespace {

// A table whose samples a test gives directly.
class TGivenTable : public TXalSingleTable {
    XAL_CLASS(TGivenTable, TXalSingleTable)
public:
    // Copies only as far as the shorter of Given and the table, so a mismatch in length writes
    // nothing out of bounds.
    void Fill() override {
        for (size_t i = 0; i < Given.size() && int32_t(i) < FN; ++i) FSamples[i] = Given[i];
    }
    std::vector<float> Given;
};

TGivenTable* Given(std::vector<float> v) {
    auto* t = XalNew<TGivenTable>();
    t->Given = v;
    t->CreateSized(int32_t(v.size()));
    return t;
}

std::vector<float> Samples(const TXalSingleTable& t) {
    std::vector<float> r;
    for (int i = 0; i < t.GetCount(); ++i) r.push_back(t.GetValue(i));
    return r;
}

std::vector<float> FromPoints(std::vector<std::pair<float, float>> pts, int n) {
    auto* c = XalNew<TXalSingleTableComponentWithInterpolation>();
    for (auto [x, y] : pts) c->AddPoint(x, y);
    // The count must be set before XalLoaded builds the table. The samples are copied out before
    // the component that made the table is freed.
    c->SetSampleCount(n);
    c->XalLoaded();
    std::vector<float> r = Samples(*c->GetTable());
    XalFree(c);
    return r;
}

}  // namespace

XAL_IMPLEMENT_CLASS(TGivenTable)

TEST(XalSingleTable, InterpolatedReadsAndClamping) {
    TGivenTable* t = Given({0, 10});
    EXPECT_FLOAT_EQ(t->GetValueAt(0.5f), 5);
    EXPECT_FLOAT_EQ(t->GetValueAt(1), 10);
    EXPECT_FLOAT_EQ(t->GetValueAt(0), 0);
    // Outside 0 … 1 the nearest end is read.
    EXPECT_FLOAT_EQ(t->GetValueAt(-3), 0);
    EXPECT_FLOAT_EQ(t->GetValueAt(7), 10);
    EXPECT_FLOAT_EQ(t->GetValueAt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_FLOAT_EQ(t->GetValue(-1), 0);
    EXPECT_FLOAT_EQ(t->GetValue(5), 10);
    EXPECT_EQ(t->GetMemorySize(), t->GetClassMemorySize() + 8);
    XalFree(t);
    TGivenTable* three = Given({1, 3, 2});
    EXPECT_FLOAT_EQ(three->GetValueAt(1), 2);
    // With three samples, 0.75 lies at place 0.75 × 2 = 1.5, halfway between 3 and 2.
    EXPECT_FLOAT_EQ(three->GetValueAt(0.75f), 2.5f);
    XalFree(three);
    TGivenTable* empty = Given({});
    EXPECT_EQ(empty->GetValueAt(0.5f), 0);
    EXPECT_EQ(empty->GetValue(0), 0);
    XalFree(empty);
}

TEST(XalSingleTable, FillFromHeightPoints) {
    using V = std::vector<float>;
    // The samples stand at 0, 0.25, 0.5, 0.75 and 1, so the one at 0.25 is halfway between 1 and
    // 3.
    EXPECT_EQ(FromPoints({{0, 1}, {0.5f, 3}, {1, 1}}, 5), (V{1, 2, 3, 2, 1}));
    EXPECT_EQ(FromPoints({{1, 1}, {0.5f, 3}, {0, 1}}, 5), (V{1, 2, 3, 2, 1}));  // sorted by X
    // An empty collection fills zeros; samples after the last point keep 0.
    EXPECT_EQ(FromPoints({}, 4), (V{0, 0, 0, 0}));
    EXPECT_EQ(FromPoints({{0, 2}, {0.5f, 4}}, 5), (V{2, 3, 4, 0, 0}));
    // Two points at the same position: no division by nothing, the later height wins.
    EXPECT_EQ(FromPoints({{0, 1}, {0, 5}, {1, 5}}, 3), (V{5, 5, 5}));
    // A jump inside the table: the sample at 0.5 keeps 2, where the rise ends, and 8 starts at the
    // next sample.
    EXPECT_EQ(FromPoints({{0, 0}, {0.5f, 2}, {0.5f, 8}, {1, 8}}, 5), (V{0, 1, 2, 8, 8}));
    // Points outside 0 … 1 are clamped into the table.
    EXPECT_EQ(FromPoints({{0, 0}, {4, 8}}, 5), (V{0, 2, 4, 6, 8}));
    EXPECT_EQ(FromPoints({{0, 0}, {-2, 8}, {1, 4}}, 3), (V{0, 2, 4}));  // -2 sorts first, meets 0 at 0
    for (float v : FromPoints({{0, 1}, {0.3f, 1}, {0.3001f, 9}, {1, 2}}, 50)) EXPECT_TRUE(std::isfinite(v));
}

TEST(XalSingleTable, ComponentBuildsOnce) {
    auto* c = XalNew<TXalSingleTableComponentWithInterpolation>();
    c->AddPoint(0, 1);
    c->AddPoint(1, 3);
    c->SetSampleCount(3);
    c->XalLoaded();
    TXalSingleTable* first = c->GetTable();
    ASSERT_NE(first, nullptr);
    c->XalLoaded();
    EXPECT_EQ(c->GetTable(), first);
    EXPECT_FLOAT_EQ(first->GetValueAt(0.5f), 2);
    XalFree(c);
    auto* base = XalNew<TXalSingleTableComponent>();
    base->XalLoaded();
    // The base component makes no table, yet counts as built after loading.
    EXPECT_EQ(base->GetTable(), nullptr);
    EXPECT_TRUE(base->IsBuilt());
    XalFree(base);
}

TEST(XalSingleTable, PointsFromABitmap) {
    // The process id keeps test runs at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("xaltab_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "curve.bmp").string();
    auto* bmp = XalNew<TXalFastBitmap>();
    bmp->Image().SetSize(4, 10, 24);
    // Becomes a point at x = 0 / 4 and height 1 - 2 / 10 = 0.8, as row 0 is the top of the curve.
    bmp->SetPixel(0, 2, {255, 255, 255});  // column 0: bright at row 2 of 10
    bmp->SetPixel(1, 9, {4, 4, 4});        // near-black: column 1 adds nothing
    // A single channel of 9 makes a point while three of 4 do not, so the test for brightness is
    // not the sum of the channels. Row 0 gives height 1.
    bmp->SetPixel(2, 0, {0, 0, 9});
    bmp->SaveToFile(path);
    XalFree(bmp);

    auto* c = XalNew<TXalSingleTableComponentWithInterpolation>();
    c->LoadFromBitmapFile(path);
    ASSERT_EQ(c->GetPoints()->GetCount(), 2);
    auto* p0 = static_cast<TPointHauteurPourTableComponentWithInterpolation*>(c->GetPoints()->GetItem(0));
    EXPECT_FLOAT_EQ(p0->X, 0);
    EXPECT_FLOAT_EQ(p0->Y, 0.8f);
    auto* p1 = static_cast<TPointHauteurPourTableComponentWithInterpolation*>(c->GetPoints()->GetItem(1));
    EXPECT_FLOAT_EQ(p1->X, 0.5f);
    EXPECT_FLOAT_EQ(p1->Y, 1);
    EXPECT_EQ(c->GetTable()->GetCount(), 4);
    XalFree(c);

    auto* bc = XalNew<TXalSingleTableBitmapComponent>();
    SetStrProp(bc, "BitmapFile", path);
    bc->XalLoaded();
    EXPECT_EQ(bc->GetTable()->GetCount(), 4096);
    bc->XalLoaded();
    // Still two points: loading again must not add the bitmap's points a second time.
    EXPECT_EQ(bc->GetPoints()->GetCount(), 2);
    XalFree(bc);

    auto* missing = XalNew<TXalSingleTableBitmapComponent>();
    missing->BitmapFile = (dir / "none.bmp").string();
    EXPECT_THROW(missing->XalLoaded(), std::runtime_error);
    XalFree(missing);
    std::filesystem::remove_all(dir);
}

TEST(XalD3DColorTable, SizedAndClamped) {
    auto* t = XalNew<TXalD3DColorTable>();
    t->Create(3);
    t->SetColor(2, 0xFF102030u);
    // Index 7 is outside the three colours and the write is dropped; a clamped write would have
    // replaced colour 2. Reads, in contrast, are clamped, so 9 gives the last colour.
    t->SetColor(7, 1);
    EXPECT_EQ(t->GetColor(2), 0xFF102030u);
    EXPECT_EQ(t->GetColor(9), 0xFF102030u);
    EXPECT_EQ(t->GetColor(0), 0u);
    EXPECT_EQ(t->GetMemorySize(), t->GetClassMemorySize() + 12);
    XalFree(t);
}
