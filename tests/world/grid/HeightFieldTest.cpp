#include <gtest/gtest.h>

#include <string>

#include "foundation/object/XalException.h"
#include "platform/Stream.h"
#include "tests/world/grid/GridFixture.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/grid/TerrainTopology.h"
#include "world/grid/XalArraySingle.h"

namespace {

TXalArraySingle* MakeHeightArray(int32_t w, int32_t h, float fill = 0) {
    TXalArraySingle* a = XalNew<TXalArraySingle>();
    a->CreateSized(w, fill, h);
    return a;
}

TXalArraySingle* ReadHeightBytes(const std::string& bytes) {
    TMemoryStream s;
    s.Write(bytes.data(), bytes.size());
    s.SetPosition(0);
    return TXalArraySingle::CreateFromStream(s);
}

}  // namespace

TEST(XalArraySingle, InterpolatesBilinearlyAndClampsIntoTheArray) {
    TXalArraySingle* a = MakeHeightArray(4, 4);
    // h = 10 x + y + x y on the grid: the bilinear form is exact inside each square.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) a->SetItem(x, y, float(10 * x + y + x * y));
    EXPECT_FLOAT_EQ(a->GetInterpolated(1.5f, 2.25f), 10 * 1.5f + 2.25f + 1.5f * 2.25f);
    EXPECT_FLOAT_EQ(a->GetInterpolated(2, 3), 10 * 2 + 3 + 6);
    // Negative coordinates go to 0, coordinates at or past the last sample to size − 1.01.
    EXPECT_FLOAT_EQ(a->GetInterpolatedClamped(5, -3), a->GetInterpolated(2.99f, 0));
    EXPECT_FLOAT_EQ(a->GetInterpolatedClamped(-1, 7), a->GetInterpolated(0, 2.99f));
    // Stores and reads outside are harmless.
    a->SetItem(4, 0, 99);
    a->SetItem(-1, 0, 99);
    EXPECT_FLOAT_EQ(a->GetItem(9, -2), a->GetItem(3, 0));
    EXPECT_FLOAT_EQ(a->GetInterpolated(40, -40), a->GetItem(3, 0));
    XalFree(a);
    // The widest array a side can describe: reading past it stays at its edge, no index overflows.
    TXalArraySingle* wide = MakeHeightArray(0x7FFFFFFF, 0);
    EXPECT_FLOAT_EQ(wide->GetInterpolated(3e9f, 3e9f), 0.0f);
    EXPECT_FLOAT_EQ(wide->GetInterpolated(2147483520.0f, 0.5f), 0.0f);
    XalFree(wide);
}

TEST(XalArraySingle, StoresInvalidateTheStatistics) {
    TXalArraySingle* a = MakeHeightArray(3, 2, 4);
    EXPECT_FLOAT_EQ(a->GetMaxValue(), 4);
    EXPECT_TRUE(a->AreStatisticsValid());
    a->SetItem(2, 1, 9);
    EXPECT_FALSE(a->AreStatisticsValid());
    EXPECT_FLOAT_EQ(a->GetMaxValue(), 9);
    EXPECT_FLOAT_EQ(a->GetMinValue(), 4);
    EXPECT_GE(a->GetMemorySize(), 4 * 3 * 2);
    XalFree(a);
}

TEST(XalArraySingle, ConvolvesWithTheKernelCutAtTheBordersAndNormalizes) {
    TXalArraySingle* a = MakeHeightArray(3, 3);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) a->SetItem(x, y, float(1 + x + 3 * y));
    // An asymmetric 2 × 1 kernel: element (x, y) = 2·[x − 1][y] + 5·[x][y] (the left one absent at x = 0).
    TXalArraySingle* k = MakeHeightArray(2, 1);
    k->SetItem(0, 0, 2);
    k->SetItem(1, 0, 5);
    TXalArraySingle* c = a->Convolve(*k);
    EXPECT_FLOAT_EQ(c->GetItem(0, 0), 5 * 1);
    EXPECT_FLOAT_EQ(c->GetItem(2, 1), 2 * a->GetItem(1, 1) + 5 * a->GetItem(2, 1));
    EXPECT_EQ(c->GetWidth(), 3);
    k->Normalize();
    EXPECT_FLOAT_EQ(k->GetItem(0, 0), 2.0f / 7);
    TXalArraySingle* z = MakeHeightArray(2, 1);
    z->SetItem(0, 0, 1);
    z->SetItem(1, 0, -1);
    z->Normalize();  // the sum is 0: nothing changes
    EXPECT_FLOAT_EQ(z->GetItem(0, 0), 1);
    for (TXalArraySingle* o : {a, k, c, z}) XalFree(o);
}

TEST(XalArraySingle, ReadsTheFileBlockByBlock) {
    TXalArraySingle* a = ReadHeightBytes(HighFieldBytes(2, 3, {1, 2, 3, 4, 5, 6}));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetWidth(), 2);
    EXPECT_EQ(a->GetHeight(), 3);
    EXPECT_FLOAT_EQ(a->GetItem(0, 2), 3);
    EXPECT_FLOAT_EQ(a->GetItem(1, 0), 4);
    XalFree(a);
}

// Damaged and hostile files are refused with a read error before any allocation they ask for.
TEST(XalArraySingle, RefusesTruncatedAndHostileFiles) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"half a header", std::string("\x02\x00\x00\x00\x03\x00", 6)},
        {"negative width", HighFieldBytes(-1, 3, {})},
        {"body one value short", HighFieldBytes(2, 3, {1, 2, 3, 4, 5})},
        {"huge sizes, no body", HighFieldBytes(0x7FFFFFFF, 0x7FFFFFFF, {})},
        {"sizes whose product wraps", HighFieldBytes(0x10000, 0x10000, {1, 2})},
        {"widest side by no rows", HighFieldBytes(0x7FFFFFFF, 0, {})},
        {"no columns by rows", HighFieldBytes(0, 4, {})},
    };
    for (const auto& c : cases) {
        try {
            TXalArraySingle* a = ReadHeightBytes(c.bytes);
            XalFree(a);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const EXalReadError& e) {
            EXPECT_NE(std::string(e.what()).find("EReadError sur flux"), std::string::npos) << c.what;
        }
    }
}

using HighFieldCaracTest = GridFixture;

TEST_F(HighFieldCaracTest, ConstantFieldIsBuiltOnceWithItsValue) {
    auto* c = dynamic_cast<THighFieldCaracConstant*>(
        Load("object C : THighFieldCaracConstant Width = 3 Height = 2 Value = 7 HighFieldName = 'Plat' end"));
    ASSERT_NE(c, nullptr);
    TXalArraySingle* a = c->GetHighField();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetWidth(), 3);
    EXPECT_EQ(a->GetHeight(), 2);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) EXPECT_FLOAT_EQ(a->GetItem(x, y), 7);
    EXPECT_EQ(c->GetHighField(), a);
    EXPECT_EQ(c->GetHighFieldName(), "Plat");
    XalFree(c);
}

TEST_F(HighFieldCaracTest, FileFieldReadsThroughTheDataTreeAndNamesTheFileOnError) {
    Write("Data/Cartes/Sol.IFF", HighFieldBytes(2, 2, {1, 2, 3, 4}));
    Write("Data/Cartes/Court.IFF", HighFieldBytes(2, 2, {1, 2}));
    auto* good = XalNew<THighFieldCaracFromFile>();
    good->HighFieldFileName = "Data\\Cartes\\Sol.IFF";
    ASSERT_NE(good->GetHighField(), nullptr);
    EXPECT_FLOAT_EQ(good->GetHighField()->GetItem(1, 1), 4);
    EXPECT_EQ(good->GetHighFieldName(), "Data\\Cartes\\Sol.IFF");
    for (const char* name : {"Data\\Cartes\\Court.IFF", "Data\\Cartes\\Absent.IFF"}) {
        auto* bad = XalNew<THighFieldCaracFromFile>();
        bad->HighFieldFileName = name;
        try {
            bad->GetHighField();
            ADD_FAILURE() << name << " gave a height field";
        } catch (const EXalReadError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
        XalFree(bad);
    }
    XalFree(good);
}

// ---- terrain topology ----

namespace {

// A topology over one world case (5 × 5 small cases) of a 6 × 6 field: one sample per small case.
struct TopologyOver {
    TXalArraySingle* Field = MakeHeightArray(6, 6, 100);
    TTerrainTopology* Topo = XalNew<TTerrainTopology>();
    TopologyOver() {
        Topo->IFF = Field;
        Topo->GameWorldCaseCountX = Topo->GameWorldCaseCountY = 1;
        Topo->HauteurMer = 50;
        Topo->DifferenceAltitudePourPenteFaible = 10;
        Topo->DifferenceAltitudePourPenteForte = 100;
        Topo->ComputeRatios();
    }
    ~TopologyOver() {
        XalFree(Topo);
        XalFree(Field);
    }
    // The kind of a small case as one letter: M sea, F steep, f gentle, P flat.
    std::string Kind(int x, int y) const {
        TBasicCaseTopology* t = Topo->ClassifySmallCase(x, y);
        std::string k = std::string(t->IsMer() ? "M" : "") + (t->IsPenteForte() ? "F" : "") +
                        (t->IsPenteFaible() ? "f" : "") + (t->IsPlaine() ? "P" : "");
        EXPECT_TRUE(t->IsPure());
        XalFree(t);
        return k;
    }
};

}  // namespace

TEST(TerrainTopology, ClassifiesSmallCasesBySeaThenSlope) {
    TopologyOver w;
    EXPECT_FLOAT_EQ(w.Topo->GetRatioX(), 1.0f);
    EXPECT_EQ(w.Topo->GetSmallCaseCountX(), 5);
    // The altitude difference counts five times (a small case is a fifth of a case).
    w.Field->SetItem(1, 0, 101);  // d = 5: flat
    w.Field->SetItem(3, 0, 110);  // d = 50 in cases (2, 0) and (3, 0): gentle
    w.Field->SetItem(1, 2, 150);  // d = 250 around it: steep
    w.Field->SetItem(4, 4, 50);   // lowest corner of small case (3, 3) exactly at sea level
    w.Field->SetItem(2, 4, 49);   // lowest corner of small case (1, 3) below, its highest far above
    w.Field->SetItem(2, 3, 900);
    EXPECT_EQ(w.Kind(0, 0), "P");
    EXPECT_EQ(w.Kind(2, 0), "f");
    EXPECT_EQ(w.Kind(0, 1), "F");
    EXPECT_EQ(w.Kind(3, 3), "F");
    EXPECT_EQ(w.Kind(1, 3), "M");
    TBasicCaseTopology* shore = w.Topo->ClassifySmallCase(3, 3);
    EXPECT_TRUE(shore->IsAllAboveSea());
    EXPECT_FALSE(shore->IsAllUnderSea());
    XalFree(shore);
    TBasicCaseTopology* sea = w.Topo->ClassifySmallCase(1, 3);
    EXPECT_FALSE(sea->IsAllAboveSea());
    EXPECT_FALSE(sea->IsAllUnderSea());
    XalFree(sea);
}

TEST(TerrainTopology, MergesCasesAndRectangles) {
    TopologyOver w;
    TBasicCaseTopology* flat = w.Topo->GetCaseTopology(0, 0);
    EXPECT_TRUE(flat->IsPure());
    EXPECT_TRUE(flat->IsPlaine());
    EXPECT_TRUE(flat->IsAllAboveSea());
    EXPECT_FALSE(flat->IsAllUnderSea());
    XalFree(flat);
    // One steep corner among flat ground: both kinds, not pure.
    w.Field->SetItem(0, 0, 400);
    TBasicCaseTopology* mixed = w.Topo->GetCaseTopology(0, 0);
    EXPECT_FALSE(mixed->IsPure());
    EXPECT_TRUE(mixed->IsPenteForte());
    EXPECT_TRUE(mixed->IsPlaine());
    XalFree(mixed);
    // A rectangle away from that corner is flat again; an empty one is a new topology.
    TBasicCaseTopology* rect = w.Topo->GetRectTopology(2, 2, 4, 4);
    EXPECT_TRUE(rect->IsPure() && rect->IsPlaine());
    XalFree(rect);
    TBasicCaseTopology* none = w.Topo->GetRectTopology(3, 3, 2, 2);
    EXPECT_FALSE(none->IsPure() || none->IsPlaine() || none->IsMer());
    EXPECT_TRUE(none->IsAllAboveSea() && none->IsAllUnderSea());
    XalFree(none);
    // Under the sea everywhere.
    w.Topo->HauteurMer = 1000;
    TBasicCaseTopology* under = w.Topo->GetCaseTopology(0, 0);
    EXPECT_TRUE(under->IsPure() && under->IsMer() && under->IsAllUnderSea());
    XalFree(under);
    TBasicCaseTopology* pile = w.Topo->GetSmallCaseTopology(1, 1);
    EXPECT_TRUE(pile->IsMer());
    XalFree(pile);
}

TEST(TerrainTopology, CreatedForAMapTakesItsValues) {
    auto* map = XalNew<TMapInfo>();
    EXPECT_EQ(map->HauteurMer, 500);
    auto* c = XalNew<THighFieldCaracConstant>();
    c->Width = c->Height = 41;
    c->Value = 600;
    map->HighField = c;
    map->NbCaseX = 8;
    map->NbCaseY = 4;
    map->DifferenceAltitudePourPenteFaible = 3;
    map->DifferenceAltitudePourPenteForte = 30;
    TTerrainTopology* t = TTerrainTopology::CreateForMap(map);
    EXPECT_EQ(t->IFF, c->GetHighField());
    EXPECT_EQ(t->GetSmallCaseCountX(), 40);
    EXPECT_EQ(t->GetSmallCaseCountY(), 20);
    EXPECT_FLOAT_EQ(t->GetRatioX(), 1.0f);
    EXPECT_FLOAT_EQ(t->GetRatioY(), 2.0f);
    EXPECT_FLOAT_EQ(t->HauteurMer, 500);
    EXPECT_FLOAT_EQ(t->DifferenceAltitudePourPenteForte, 30);
    TBasicCaseTopology* k = t->GetCaseTopology(7, 3);
    EXPECT_TRUE(k->IsPure() && k->IsPlaine());
    XalFree(k);
    XalFree(t);
    XalFree(map);
}

TEST_F(HighFieldCaracTest, TopologyDescribedInDataReportsAnUnreadableField) {
    Write("Data/Cartes/Court.IFF", HighFieldBytes(9, 9, {1, 2}));
    auto* map = XalNew<TMapInfo>();
    map->NbCaseX = map->NbCaseY = 2;
    auto* file = XalNew<THighFieldCaracFromFile>();
    file->HighFieldFileName = "Data\\Cartes\\Court.IFF";
    map->HighField = file;
    auto* t = XalNew<TTerrainTopology>();
    t->OptionalMapInfo = map;
    t->XalLoaded();
    ASSERT_EQ(FDialogs.Headless.Shown().size(), 1u);
    EXPECT_NE(FDialogs.Headless.Last().Text.find("Court.IFF"), std::string::npos);
    EXPECT_EQ(t->IFF, nullptr);
    EXPECT_EQ(t->GetSmallCaseCountX(), 10);
    // Without a field every small case reads flat ground at 0, under the default sea.
    TBasicCaseTopology* k = t->GetCaseTopology(1, 1);
    EXPECT_TRUE(k->IsMer());
    XalFree(k);
    XalFree(t);
    XalFree(map);
}
