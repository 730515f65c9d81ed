// Tile error data: the measure, the level it chooses, and its cache file (written once, read
// back while it matches, rejected and rebuilt when it does not or is damaged).
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "foundation/services/XalMemoryStream.h"
#include "qdl/loading/XalFileLoader_Utils.h"
#include "render/world/terrain/NewDalle3DAffichor.h"
#include "render/world/terrain/TerrainFixture.h"

namespace {

// Builds small terrains from generated height fields and checks the error measured per tile, the
// level and kind chosen from it, and the cache file that spares a second measure. Most cache tests
// write a dated source file, build once to fill the cache, then build again and ask
// GetErrorDataOrigin whether the data was computed or read. Snap copies the tile results so that
// two builds can be compared after the first is freed. The last test draws a tile by hand, since
// picking works on the triangles recorded by a drawing.
class TerrainErrorData : public TerrainFixture {
protected:
    void SetUp() override {
        TerrainFixture::SetUp();
        MakeCamera({2000, -6000, 6000}, {0, 7000, -6000});
    }
    // Gentle hills with a sharp ridge along x = 40 samples: far tiles need more detail.
    static THeights Hills(int32_t w) {
        // Waves of at most 60 either way, plus 400 on the ridge. With 65 samples and 4 tiles a
        // side, x = 40 falls in column 2 (samples 32 to 48); a field of 33 samples stops at x = 32
        // and has the waves alone.
        return Field(w, [](int32_t x, int32_t y) {
            return 60.0f * std::sin(float(x) * 0.2f) * std::cos(float(y) * 0.15f) + (x == 40 ? 400.0f : 0.0f);
        });
    }
    static std::string ReadAll(const std::string& path) {
        std::string bytes;
        platform::ReadWholeFile(path, bytes);
        return bytes;
    }
    void WriteAll(const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(platform::WriteWholeFile(path, bytes));
        // The folder listing is cached, so it is dropped after the write for the next build to
        // look at the disk again.
        platform::ClearFolderCache();
    }
    // The source the cache is stamped with, dated well before any cache file.
    void WriteSource(const std::string& name = "Terrain") {
        const std::string p = Root + "Data/Cartes/Test/" + name + ".IFF";
        ASSERT_TRUE(platform::WriteWholeFile(p, "heights"));
        ASSERT_TRUE(platform::SetModifiedTime(p, 1700000000));
        platform::ClearFolderCache();
    }
    // The defaulted comparison is exact on the floats, with no tolerance: data read from the cache
    // must equal the computed data value for value. A NaN in either side would make the comparison
    // fail.
    struct TSnapshot {
        std::vector<int32_t> Levels, Kinds;
        std::vector<float> Boxes, Errors;
        bool operator==(const TSnapshot&) const = default;
    };
    static TSnapshot Snap(TSuperGameWorld_NewDalle3D_WithErrorAndAffichor* w) {
        TSnapshot s;
        for (TSuperNewDalle3D* t : w->Dalles()) {
            s.Levels.push_back(t->Level);
            s.Kinds.push_back(t->Kind);
            for (const TD3DVector& v : {t->BoxMin, t->BoxMax, t->RaisedBoxMax}) s.Boxes.insert(s.Boxes.end(), {v.x, v.y, v.z});
            // Levels run from 0 to PuissanceMax inclusive, so a finest level of 3 gives four
            // tables per tile.
            for (int32_t l = 0; l <= w->PuissanceMax; ++l)
                for (const TDalleErrorPair& e : t->ErrorTable[size_t(l)].Kind) s.Errors.insert(s.Errors.end(), {e.Rms, e.Max});
        }
        return s;
    }
};

}  // namespace

TEST_F(TerrainErrorData, FlatFieldHasNoErrorAndTakesLevelOneKindOne) {
    auto heights = Field(33, [](int32_t, int32_t) { return 25.0f; });
    auto* w = Build(*heights, 4, 3);
    for (TSuperNewDalle3D* t : w->Dalles()) {
        for (int32_t l = 0; l <= 3; ++l)
            for (const TDalleErrorPair& e : t->ErrorTable[size_t(l)].Kind) {
                EXPECT_EQ(e.Rms, 0);
                EXPECT_EQ(e.Max, 0);
            }
        // Level 0 already fits a flat field, yet the level is raised to 1; kind 1 wins because it
        // is tried first.
        EXPECT_EQ(t->Level, 1);
        EXPECT_EQ(t->Kind, 1);
        EXPECT_FALSE(t->NoBox);
        EXPECT_EQ(t->BoxMin.z, 25);
        EXPECT_EQ(t->RaisedBoxMax.z, 25 + 1000);
    }
    XalFree(w);
}

TEST_F(TerrainErrorData, ErrorGrowsWithRelief_AndRoughTilesTakeTheFinestLevel) {
    // One sample spike per tile centre: 900 high, no level of 3 places a vertex near enough.
    auto heights = Field(65, [](int32_t x, int32_t y) { return (x % 16 == 7 && y % 16 == 9) ? 900.0f : 0.0f; });
    auto* w = Build(*heights, 4, 3);
    for (TSuperNewDalle3D* t : w->Dalles()) {
        EXPECT_EQ(t->Level, 3);
        EXPECT_GT(t->ErrorTable[0].Kind[0].Max, 100);
    }
    XalFree(w);
    // A plane tilted in x is drawn exactly by every triangulation (the field read at the last
    // column or row stops 0.01 sample short of it: 0.125 and 0.01 units on these slopes).
    auto plane = Field(65, [](int32_t x, int32_t y) { return float(x) * 12.5f + float(y); });
    auto* p = Build(*plane, 4, 3, "Plane");
    for (TSuperNewDalle3D* t : p->Dalles()) {
        // The bound follows the shortfall at the last samples. In column 3 it is 0.125 from x,
        // plus 0.01 from y in the last row, 0.135 in all and under 0.14. In the other columns only
        // the 0.01 from y remains, under 0.02.
        EXPECT_LT(t->ErrorTable[0].Kind[1].Max, t->Column == 3 ? 0.14f : 0.02f);
        EXPECT_EQ(t->Level, 1);
    }
    XalFree(p);
}

TEST_F(TerrainErrorData, LevelChoiceTriesTheDiagonalsFirst) {
    // Each case gives the errors per level and kind with the expected choice. Together they fix
    // the order of trial as kinds 1, 2, then 0 within a level, coarse levels before fine ones.
    struct TCase {
        const char* Name;
        // (rms, max) for kinds 0, 1, 2 at levels 0..3
        float E[4][3][2];
        int32_t Level, Kind;
    };
    const float ok = 10, bad = 500;
    // With limits of 100, the second case has kinds 0 and 2 both passing at level 2 and takes 2,
    // so 2 comes before 0. In the third, kind 2 has a max of exactly 100 and is passed over for
    // kind 0, so an error must be below the limit, not equal to it.
    const TCase cases[] = {
        {"all pass at 0: kind 1, level raised to 1", {{{ok, ok}, {ok, ok}, {ok, ok}}}, 1, 1},
        {"only kind 2 at 2",
         {{{bad, bad}, {bad, bad}, {bad, bad}}, {{bad, bad}, {bad, bad}, {bad, bad}}, {{ok, ok}, {bad, ok}, {ok, ok}}},
         2, 2},
        {"only kind 0 at 1, max too high elsewhere",
         {{{bad, bad}, {bad, bad}, {bad, bad}}, {{ok, ok}, {ok, bad}, {ok, 100}}},
         1, 0},
        {"none pass: the finest level, kind kept", {{{bad, bad}, {bad, bad}, {bad, bad}}}, 3, 7},
    };
    auto heights = Field(9, [](int32_t, int32_t) { return 0.0f; });
    auto* w = Build(*heights, 1, 3);
    TSuperNewDalle3D* t = w->GetDalle(0, 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int32_t l = 0; l <= 3; ++l)
            for (int k = 0; k < 3; ++k) {
                // Levels the case leaves out fail.
                const bool given = c.E[l][k][0] != 0 || c.E[l][k][1] != 0;
                // Entries left out of the initialiser are zero, and a zero pair is replaced by 500
                // so that it fails. A case therefore cannot express a true error of (0, 0); it
                // uses 10 for a pass.
                t->ErrorTable[size_t(l)].Kind[k] = {given ? c.E[l][k][0] : bad, given ? c.E[l][k][1] : bad};
            }
        // 7 is outside the kinds 0 to 2, so it shows whether ChooseLevel left the kind alone when
        // nothing passed.
        t->Kind = 7;
        t->ChooseLevel(3, 100, 100);
        EXPECT_EQ(t->Level, c.Level);
        EXPECT_EQ(t->Kind, c.Kind);
    }
    XalFree(w);
}

TEST_F(TerrainErrorData, CacheIsWrittenThenReadWhileTheGridMatches) {
    // The source file must exist before the first build, as a field without a file has nothing to
    // date its cache by.
    WriteSource();
    auto heights = Hills(65);
    auto* first = Build(*heights, 4, 3);
    EXPECT_EQ(first->GetErrorDataOrigin(), TErrorDataOrigin::Computed);
    const TSnapshot computed = Snap(first);
    XalFree(first);
    ASSERT_TRUE(platform::FileExists(CachePath()));

    auto* second = Build(*heights, 4, 3);
    EXPECT_EQ(second->GetErrorDataOrigin(), TErrorDataOrigin::Read) << second->GetCacheRejection();
    EXPECT_EQ(Snap(second), computed);
    XalFree(second);

    // Another N or P: the file is not read, and is written again for the new grid.
    for (auto [n, p] : {std::pair{2, 3}, std::pair{2, 2}}) {
        // The file on disk is the one left by the previous build. The pair (2, 3) differs from (4,
        // 3) in N alone, and (2, 2) then differs from (2, 3) in P alone, so each number is shown
        // to cause a rejection by itself.
        auto* other = Build(*heights, n, p);
        EXPECT_EQ(other->GetErrorDataOrigin(), TErrorDataOrigin::Computed) << n << " " << p;
        EXPECT_NE(other->GetCacheRejection().find("made for"), std::string::npos);
        XalFree(other);
        // Reading succeeds now because the rejected file was replaced by one for this grid.
        auto* again = Build(*heights, n, p);
        EXPECT_EQ(again->GetErrorDataOrigin(), TErrorDataOrigin::Read);
        XalFree(again);
    }
}

TEST_F(TerrainErrorData, FieldWithoutFileIsMeasuredEveryTime) {
    // A cache written while the field had its file, then the file gone and the heights changed:
    // nothing dates the cache any more, so it is not read.
    WriteSource();
    auto low = Field(33, [](int32_t, int32_t) { return 10.0f; });
    XalFree(Build(*low, 2, 2));
    ASSERT_TRUE(platform::FileExists(CachePath()));
    std::filesystem::remove(Root + "Data/Cartes/Test/Terrain.IFF");
    platform::ClearFolderCache();
    auto high = Field(33, [](int32_t, int32_t) { return 500.0f; });
    auto* w = Build(*high, 2, 2);
    EXPECT_EQ(w->GetErrorDataOrigin(), TErrorDataOrigin::Computed);
    // The old cache would have given 10 here.
    for (TSuperNewDalle3D* t : w->Dalles()) EXPECT_EQ(t->BoxMin.z, 500);
    XalFree(w);
}

TEST_F(TerrainErrorData, CacheRecordsAreInColumnMajorOrder) {
    WriteSource();
    auto heights = Hills(33);
    auto* w = Build(*heights, 2, 2);
    XalFree(w);
    const std::string image = ReadAll(CachePath());
    // Guards the copies below, which read header fields up to byte 56.
    ASSERT_GT(image.size(), 56u);
    int32_t n = 0, p = 0, headerSize = 0;
    std::memcpy(&n, image.data() + 48, 4);
    std::memcpy(&p, image.data() + 52, 4);
    std::memcpy(&headerSize, image.data() + 44, 4);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(headerSize, 56);
    TXalMemoryStream* plain = TXalFileLoader_Utils::UnpackGenerated(image.data(), image.size());
    ASSERT_NE(plain, nullptr);
    // With P = 2 there are three levels, each holding 3 kinds of 2 floats, 24 bytes; then come
    // three box corners of 12 bytes. That makes 72 + 36 = 108 bytes a record, and 432 for the four
    // tiles.
    const size_t record = 24 * 3 + 36;
    ASSERT_EQ(size_t(plain->GetSize()), 4 * record);
    // Record 1 is tile (column 0, row 1): its box starts at y = 1000.
    TD3DVector boxMin;
    // The box follows the error tables, at byte 108 + 72 = 180. Were rows stored first, record 1
    // would be tile (1, 0) and its box would start at x = 1000, y = 0.
    std::memcpy(&boxMin, plain->Memory() + record + 24 * 3, 12);
    EXPECT_EQ(boxMin.x, 0);
    EXPECT_EQ(boxMin.y, 1000);
    XalFree(plain);
}

TEST_F(TerrainErrorData, DamagedCacheIsRejectedAndRebuilt) {
    WriteSource();
    auto heights = Hills(65);
    auto* first = Build(*heights, 4, 3);
    const TSnapshot good = Snap(first);
    XalFree(first);
    const std::string image = ReadAll(CachePath());
    // Works on a copy, so each case starts from the same good image and carries one kind of damage
    // only.
    auto patched = [&](size_t at, const void* bytes, size_t n) {
        std::string s = image;
        std::memcpy(s.data() + at, bytes, n);
        return s;
    };
    const int32_t huge = 0x7FFFFFF0, small = 12, zero = 0;
    // The records changed, then packed again as the cache would: a sound file of damaged data.
    auto repacked = [&](const std::function<void(std::string&)>& change) {
        TXalMemoryStream* plain = TXalFileLoader_Utils::UnpackGenerated(image.data(), image.size());
        // EXPECT with a plain return is used because a fatal ASSERT cannot stand in a function
        // that returns a value.
        EXPECT_NE(plain, nullptr);
        if (!plain) return std::string();
        std::string records(reinterpret_cast<const char*>(plain->Memory()), size_t(plain->GetSize()));
        XalFree(plain);
        change(records);
        TXalLoaderStamp stamp{};
        // The original 32-byte stamp is kept, so the file still matches its source and a rejection
        // has to come from the records themselves.
        std::memcpy(stamp.data(), image.data(), 32);
        TXalMemoryStream* again = TXalFileLoader_Utils::Global()->BuildGeneratedStream(
            stamp, image.data(), 0, int32_t(records.size()), records.data(), 56);
        std::string out(reinterpret_cast<const char*>(again->Memory()), size_t(again->GetSize()));
        XalFree(again);
        return out;
    };
    const float nan = std::nanf(""), inf = INFINITY;
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    // Here P = 3 gives records of 4 × 24 + 36 = 132 bytes, and 16 tiles give 2112. The extra
    // record is therefore the first 132 bytes again, and the last float of the data belongs to a
    // box.
    const TCase cases[] = {
        {"cut in the header", image.substr(0, 40)},
        {"cut before N and P", image.substr(0, 50)},
        {"cut in the packed data", image.substr(0, image.size() - 7)},
        {"plain size claims more", patched(36, &huge, 4)},
        {"plain size claims less", patched(36, &small, 4)},
        {"header size says 48", patched(44, &small, 4)},
        {"packed size zero", patched(40, &zero, 4)},
        {"N zero", patched(48, &zero, 4)},
        {"NaN in an error table", repacked([&](std::string& r) { std::memcpy(r.data(), &nan, 4); })},
        {"infinite box in the last record",
         repacked([&](std::string& r) { std::memcpy(r.data() + r.size() - 4, &inf, 4); })},
        {"records one byte short", repacked([](std::string& r) { r.pop_back(); })},
        {"one record too many", repacked([](std::string& r) { r += r.substr(0, r.size() / 16); })},
        {"no records", repacked([](std::string& r) { r.clear(); })},
    };
    // A terrain read from the good file keeps its tiles when told to read a damaged one.
    auto* live = Build(*heights, 4, 3);
    ASSERT_EQ(live->GetErrorDataOrigin(), TErrorDataOrigin::Read);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A refusal must leave the tiles untouched, so the image has to be checked in full before
        // anything is stored: the infinite value sits in the very last float, after 15 sound
        // records.
        EXPECT_FALSE(live->ReadErrorImage(reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size()));
        EXPECT_EQ(Snap(live), good);
        WriteAll(CachePath(), c.Bytes);
        auto* w = Build(*heights, 4, 3);
        EXPECT_EQ(w->GetErrorDataOrigin(), TErrorDataOrigin::Computed);
        EXPECT_EQ(Snap(w), good);
        XalFree(w);
        // The rebuild must also replace the damaged file; a matching size shows that a whole image
        // was written back.
        EXPECT_EQ(ReadAll(CachePath()).size(), image.size()) << "written again";
    }
    XalFree(live);
}

TEST_F(TerrainErrorData, OnlyDrawnTilesCanBePicked) {
    auto heights = Hills(65);
    auto* w = Build(*heights, 4, 3);
    ASSERT_EQ(w->Pickables().size(), 16u);
    TSuperNewDalle3D* tile = w->GetDalle(1, 2);
    TBoxTreePickable_NewDalle3D* pick = nullptr;
    // The pickable is searched by its tile, so the test does not depend on the order of the list.
    for (TBoxTreePickable_NewDalle3D* p : w->Pickables())
        if (p->GetDalle() == tile) pick = p;
    ASSERT_NE(pick, nullptr);
    const TRay down({1500, 2500, 5000}, {0, 0, -1});
    TD3DVector point;
    float distance = 0;
    EXPECT_FALSE(pick->PickRay(down, point, distance)) << "never drawn: no recorder";
    // Drawn once through a displayer set of the terrain's vertex kind: then the ray meets it.
    auto* set = XalNew<TNewDalle3DAffichorContainer_Set_CalculError>(TypeVertex(TVertexTypeKind::D3DVector), w);
    auto* pool = XalNew<TAffichorCalculRecorderPool>(TypeVertex(TVertexTypeKind::D3DVector));
    // Receives the exported geometry in its own buffers, 12 bytes a vertex for a bare position.
    // Each allocation starts again at vertex 0 and overwrites the previous one, so pointers given
    // out earlier must not be kept.
    struct TSink : public TSuperXalObject, public IIXalTriangleExportFilter {
        std::vector<uint8_t> V;
        std::vector<uint16_t> I;
        bool AllocGeometry(int32_t vc, int32_t ic, int32_t& first, uint16_t*& ix, uint8_t*& vx) override {
            V.assign(size_t(vc) * 12, 0);
            I.assign(size_t(ic), 0);
            first = 0;
            ix = I.data();
            vx = V.data();
            return true;
        }
    } sink;
    AddToObjetARendre(GetAffichor(tile, set), tile, pool, &sink, nullptr, nullptr);
    ASSERT_TRUE(pick->PickRay(down, point, distance));
    EXPECT_FLOAT_EQ(point.x, 1500);
    EXPECT_FLOAT_EQ(point.y, 2500);
    // Tiles are 1000 units over 16 samples, 62.5 units a sample, so 1500 / 62.5 = 24 and 2500 /
    // 62.5 = 40: the centre of tile (1, 2).
    EXPECT_NEAR(point.z, w->SampleHeight(24, 40), 1e-3) << "a vertex of every level sits on that sample";
    // The ray starts at z = 5000 with a direction of length 1, so the distance is simply the drop
    // to the hit.
    EXPECT_NEAR(distance, 5000 - point.z, 1e-2);
    // Through the box tree: the nearest tile under the ray.
    TBoxTreePickableObject* hit = nullptr;
    ASSERT_TRUE(w->GetBoxTreeRoot()->PickRay(down, point, hit, distance));
    EXPECT_EQ(hit, pick);
    // Drawn through a clipper that keeps nothing: only the clipped triangles count.
    auto* clipper = XalNew<TTrianglePlaneClipper>(4096, TypeVertex(TVertexTypeKind::D3DVector), w,
                                                  [](const TSuperGameWorld_NewDalle3D*, const void*) { return 1.0f; });
    AddClippedToObjetARendre(GetAffichor(tile, set), tile, pool, &sink, clipper, nullptr, nullptr);
    // The earlier, unclipped drawing would still have met the ray; the new one has replaced it.
    EXPECT_FALSE(pick->PickRay(down, point, distance));
    XalFree(clipper);
    // The tile gives up its recorder before the pool it was drawn with is freed.
    tile->ResetRecorder();
    XalFree(pool);
    XalFree(set);
    XalFree(w);
}
