/*
 * Runs the mesh clean-up machines on small assets whose frames share index buffers, and checks
 * that every frame still draws the same shape afterwards. A test builds its parts, calls Share so
 * that part i of each frame uses one buffer, runs a machine, then reads indices and vertices back.
 * The machines reach the asset through IIMeshIndexBufferSet: they list the buffers, ask which
 * parts use one, and put a new buffer in its slot. The cases left untouched matter as much as
 * those changed, since a buffer rewritten for one frame alone would break the others.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/FileSystem.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "render/scene/MeshFixture.h"
#include "render/scene/mesh/CleanUpMachines.h"
#include "render/scene/mesh/NVStripifier.h"
#include "render/scene/mesh/VertexCacheOptimizer.h"

namespace {
// An asset of frames whose parts share index buffers, as generation leaves it.
class TTestAsset : public IIMeshIndexBufferSet {
public:
    // The asset owns its parts and one reference for each slot of Buffers, taken in Share and
    // moved on by ReplaceIndexBuffer, so one release per slot balances the count.
    ~TTestAsset() override {
        for (auto& frame : Frames)
            for (ZIDMeshForXFile* p : frame) XalFree(p);
        for (TNewXalIndexBuffer* b : Buffers) b->ReleaseRef();
    }
    int32_t GetIndexBufferCount() override { return int32_t(Buffers.size()); }
    TNewXalIndexBuffer* GetIndexBuffer(int32_t i) override { return Buffers[size_t(i)]; }
    void ReplaceIndexBuffer(int32_t i, TNewXalIndexBuffer* b) override {
        // The new buffer gains its reference before the old one loses its own: if both are the
        // same buffer, the other order could destroy it in between. Only the slot changes here;
        // the parts keep the buffer they had.
        b->AddRef();
        Buffers[size_t(i)]->ReleaseRef();
        Buffers[size_t(i)] = b;
    }
    void GetMeshesUsingIndexBuffer(TNewXalIndexBuffer* b, std::vector<ZIDMeshForXFile*>& parts) override {
        // Appends without clearing the caller's list, frame by frame. After Share, a buffer yields
        // one part from each frame, in frame order.
        for (auto& frame : Frames)
            for (ZIDMeshForXFile* p : frame)
                if (p->GetIndexBuffer() == b) parts.push_back(p);
    }
    // Every frame's part i takes buffer i.
    void Share() {
        // Needs at least one frame, and as many parts in each later frame as in the first. The
        // buffers of frame 0 win, so the other frames' own indices are given up.
        for (size_t i = 0; i < Frames[0].size(); ++i) {
            TNewXalIndexBuffer* b = Frames[0][i]->GetIndexBuffer();
            b->AddRef();
            Buffers.push_back(b);
            for (size_t f = 1; f < Frames.size(); ++f) Frames[f][i]->SetIndexBuffer(b);
        }
    }
    std::vector<std::vector<ZIDMeshForXFile*>> Frames;
    std::vector<TNewXalIndexBuffer*> Buffers;
};

std::vector<uint16_t> IndicesOf(ZIDMeshForXFile* p) { return {p->Indices(), p->Indices() + p->GetIndexCount()}; }
}  // namespace

using CleanUpMachines = MeshFixture;

TEST_F(CleanUpMachines, DegenerateTrianglesGoAndEveryFrameSharesTheNewBuffer) {
    // In part 0 the triplets 4 4 9 and 1 2 1 repeat a corner and go, 4 9 12 stays, and the last 0
    // has no triplet to belong to. Part 1 holds only 3 3 3, which must end as an empty buffer that
    // is still shared, not as a missing one.
    auto* m = TNewXalXFileRemoveDegenerateTrianglesMachine::Global();
    EXPECT_TRUE(m->IsTripletDegenerate(4, 4, 9));
    EXPECT_FALSE(m->IsTripletDegenerate(4, 9, 12));
    TTestAsset asset;
    std::vector<TTestVertex> v(13);
    for (int f = 0; f < 2; ++f)
        asset.Frames.push_back({Part(v, {4, 4, 9, 4, 9, 12, 1, 2, 1, 0}), Part(v, {3, 3, 3})});
    asset.Share();
    m->Run(&asset);
    EXPECT_EQ(IndicesOf(asset.Frames[0][0]), (std::vector<uint16_t>{4, 9, 12})) << "odd trailing index dropped too";
    EXPECT_EQ(asset.Frames[1][0]->GetIndexBuffer(), asset.Frames[0][0]->GetIndexBuffer());
    EXPECT_EQ(asset.Buffers[0], asset.Frames[0][0]->GetIndexBuffer());
    EXPECT_EQ(asset.Frames[0][1]->GetIndexCount(), 0) << "every triangle degenerate: empty";
    EXPECT_EQ(asset.Frames[1][1]->GetIndexBuffer(), asset.Buffers[1]);
    XalFree(m);
}

TEST_F(CleanUpMachines, DuplicatesMergeOnlyWhereEveryFrameAgrees) {
    auto* m = TNewXalXFileRemoveDuplicateVerticesMachine::Global();
    TTestAsset asset;
    std::vector<TTestVertex> f0, f1;
    // The frames differ in y, 0 against 1, so a later read can tell that frame 1 kept its own
    // vertices and did not receive those of frame 0.
    for (int i = 0; i < 10; ++i) {
        f0.push_back({float(i), 0, 0, 0, 0});
        f1.push_back({float(i), 1, 0, 0, 0});
    }
    f0[7] = f0[3];                // 3 and 7 equal in frame 0 only
    f0[9] = f0[1];                // 1 and 9 equal in both frames
    f1[9] = f1[1];
    f0[8] = {0.0005f, 0, 0, 0, 0};  // within the tolerance of vertex 0, in both frames
    f1[8] = {0.0005f, 1, 0, 0, 0};
    const std::vector<uint16_t> ix = {0, 3, 7, 1, 9, 8, 2, 4, 6, 5, 7, 9};
    asset.Frames.push_back({Part(f0, ix)});
    asset.Frames.push_back({Part(f1, ix)});
    asset.Share();
    const std::vector<ZIDMeshForXFile*> parts = {asset.Frames[0][0], asset.Frames[1][0]};
    // Each entry names the vertex that stands for that index, and a vertex kept for itself names
    // itself. The brute force walk must give the same list.
    const std::vector<int32_t> r = m->Representatives(parts);
    EXPECT_EQ(r, m->RepresentativesBruteForce(parts));
    EXPECT_EQ(r[7], 7);
    EXPECT_EQ(r[9], 1);
    EXPECT_EQ(r[8], 0);
    EXPECT_EQ(r[0], 0) << "vertex 0 is always a representative";
    m->Run(&asset);
    ZIDMeshForXFile* p0 = asset.Frames[0][0];
    // Ten vertices less 8 and 9 leave eight. In the index list 9 becomes 1 and 8 becomes 0, while
    // 3 and 7 stay apart because frame 1 still tells them apart.
    ASSERT_EQ(p0->GetVertexCount(), 8);
    EXPECT_EQ(asset.Frames[1][0]->GetVertexCount(), 8);
    EXPECT_EQ(IndicesOf(p0), (std::vector<uint16_t>{0, 3, 7, 1, 1, 0, 2, 4, 6, 5, 7, 1}));
    EXPECT_EQ(Read(asset.Frames[1][0], 7).x, 7) << "vertex 7 keeps its place: no duplicate before it";
    EXPECT_EQ(Read(asset.Frames[1][0], 3).y, 1);
    EXPECT_EQ(asset.Frames[1][0]->GetIndexBuffer(), p0->GetIndexBuffer());
    XalFree(m);
}

TEST_F(CleanUpMachines, TheHashedWalkAgreesWithThePlainOneOnNoisyMeshes) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, 40);
    std::uniform_real_distribution<float> jitter(-0.0012f, 0.0012f);
    std::vector<TTestVertex> base(41);
    // Columns lie 0.01 apart and rows 0.002 apart. Jitter of up to 0.0012 on each vertex never
    // joins two columns, but neighbouring rows can meet, so many pairs fall close to the
    // tolerance, on either side of it.
    for (int i = 0; i < 41; ++i) base[size_t(i)] = {float(i % 7) * 0.01f, float(i / 7) * 0.002f, 0, 0, 0};
    std::vector<TTestVertex> v;
    for (int i = 0; i < 600; ++i) {
        TTestVertex t = base[size_t(pick(rng))];
        t.x += jitter(rng);
        t.y += jitter(rng);
        v.push_back(t);
    }
    // NaN equals nothing, not even itself, and infinity and 1e20 fit no integer type. The hashed
    // walk must treat such coordinates just as the plain comparison does.
    v[5].x = std::nanf("");
    v[9].y = INFINITY;
    v[11].z = 1e20f;
    ZIDMeshForXFile* p = Keep(Part(v, {}));
    auto* m = TNewXalXFileRemoveDuplicateVerticesMachine::Global();
    EXPECT_EQ(m->Representatives({p}), m->RepresentativesBruteForce({p}));
    XalFree(m);
}

TEST_F(CleanUpMachines, BuffersWhosePartsDisagreeAreLeftAlone) {
    auto* m = TNewXalXFileRemoveDuplicateVerticesMachine::Global();
    TTestAsset asset;
    std::vector<TTestVertex> same(4);
    asset.Frames.push_back({Part(same, {0, 1, 2})});
    // The indices suit both parts, and only the vertex counts, 4 and 3, disagree. A shared buffer
    // cannot be renumbered for parts of different sizes.
    asset.Frames.push_back({Part(std::vector<TTestVertex>(3), {0, 1, 2})});
    asset.Share();
    TNewXalIndexBuffer* before = asset.Buffers[0];
    m->Run(&asset);
    EXPECT_EQ(asset.Buffers[0], before) << "uneven parts: left as it is";
    EXPECT_EQ(asset.Frames[0][0]->GetVertexCount(), 4);
    TTestAsset beyond;
    beyond.Frames.push_back({Part(same, {0, 1, 2})});
    beyond.Share();
    // Written straight into the shared buffer after the part was built: with four vertices the
    // highest valid index is 3. The triangle 0 1 9 is not degenerate, so neither machine has a
    // reason to drop it first.
    beyond.Buffers[0]->GetIndices()[2] = 9;
    auto* d = TNewXalXFileRemoveDegenerateTrianglesMachine::Global();
    before = beyond.Buffers[0];
    d->Run(&beyond);
    m->Run(&beyond);
    EXPECT_EQ(beyond.Buffers[0], before) << "an index beyond the vertices: left as it is";
    std::string why;
    EXPECT_FALSE(IndexBufferPartsAgree(before, beyond.Frames[0], why));
    EXPECT_NE(why.find("beyond"), std::string::npos);
    XalFree(d);
    XalFree(m);
}

TEST_F(CleanUpMachines, IntegerListsRoundTrip) {
    auto* b = Keep(XalNew<TVertexAndIndexBuffer>());
    // Made for two indices while the list brings four, so FromIntegerList cannot rely on the room
    // already there.
    b->CreateIndices(2);
    TIntegerList* l = Keep(XalNew<TIntegerList>());
    for (int v : {5, 6, 7, 8}) l->Add(v);
    TVertexAndIndexBuffer_AsIntegerList::FromIntegerList(b, l);
    EXPECT_EQ(b->NbIndexUsed, 4);
    EXPECT_EQ(b->GetIndices()[3], 8);
    TIntegerList* back = Keep(TVertexAndIndexBuffer_AsIntegerList::ToIntegerList(b));
    EXPECT_EQ(back->GetCount(), 4);
    EXPECT_EQ(back->GetItem(0), 5);
}

TEST_F(CleanUpMachines, StripificationReordersEveryFrameOrWritesAMarker) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "meshparts_strip";
    // The folder has a fixed name, so reports left by an earlier run are cleared first; otherwise
    // they could satisfy the exists checks below.
    fs::remove_all(root);
    fs::create_directories(root / "Data");
    auto* m = TNewXalXFileStripifierMachine::Global();
    m->DataRoot = root.string() + "/";
    TTestAsset asset;
    // A quad strip listed from its far end, and a buffer of exactly 7500 indices.
    auto strip = [&](float y) {
        // Three columns of two vertices: 0 and 1 at x 0, 2 and 3 at x 1, 4 and 5 at x 2. The
        // argument only raises y, which gives the two frames the same triangles at different
        // positions.
        std::vector<TTestVertex> v;
        for (int i = 0; i < 6; ++i) v.push_back({float(i / 2), float(i % 2) + y, 0, 0, 0});
        return Part(v, {4, 5, 3, 2, 3, 1, 0, 1, 2, 4, 3, 2});
    };
    std::vector<uint16_t> big(7500);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint16_t(i % 3);
    asset.Frames.push_back({strip(0), Part(std::vector<TTestVertex>(3), big)});
    asset.Frames.push_back({strip(10), Part(std::vector<TTestVertex>(3), big)});
    asset.Share();
    // Corners are kept as positions because renumbering changes the indices. Frame 1 is the one
    // watched: it shows that the vertices of every frame moved along with the shared buffer, not
    // just those of frame 0.
    std::vector<std::array<float, 3>> before;
    for (uint16_t i : IndicesOf(asset.Frames[1][0]))
        before.push_back({Read(asset.Frames[1][0], i).x, Read(asset.Frames[1][0], i).y, 0});
    // Made only when no saver exists yet, so the free after Run never takes one that belongs to
    // somebody else.
    TQDLDatabase_Save* saver = TQDLDatabase_Save::Global() ? nullptr : XalNew<TQDLDatabase_Save>();
    m->Run(&asset, "Data\\Strip.ASE");
    XalFree(saver);
    EXPECT_TRUE(fs::exists(root / "Data" / "Strip_Index0_Stripify.QDL")) << "the report of buffer 0";
    const std::vector<uint16_t> after = IndicesOf(asset.Frames[1][0]);
    // The result is still a plain triangle list of the same length, which the loops below rely on
    // when they step by three.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0], 0) << "renumbered in order of first use";
    for (size_t i = 0; i < after.size(); i += 3) {
        // Every triangle still joins the same positions (in some order of the list).
        bool found = false;
        // Each candidate starts as a match and loses it at the first differing corner; the loop
        // ends on a full match. Corners are compared in order, so a triangle whose corners were
        // rotated or flipped would not count.
        for (size_t j = 0; j < before.size() && !found; j += 3) {
            found = true;
            for (int c = 0; c < 3; ++c)
                found = found && Read(asset.Frames[1][0], after[i + size_t(c)]).x == before[j + size_t(c)][0] &&
                        Read(asset.Frames[1][0], after[i + size_t(c)]).y == before[j + size_t(c)][1];
        }
        EXPECT_TRUE(found) << "triangle " << i / 3;
    }
    EXPECT_FALSE(fs::exists(root / "Data" / "Strip_Index1_Stripify.QDL")) << "7500 indices: not stripified";
    EXPECT_FALSE(fs::exists(root / "Data" / "Strip_Index1_Stripify.erreur"));

    // Three triangles on one edge cannot be stripified: a marker names the buffer.
    TTestAsset bad;
    bad.Frames.push_back({Part(std::vector<TTestVertex>(5), {0, 1, 2, 1, 0, 3, 0, 1, 4})});
    bad.Share();
    const std::vector<uint16_t> kept = IndicesOf(bad.Frames[0][0]);
    // The leading backslash and the lower-case extension must lead to the same kind of file name
    // as in the first run. On failure the indices stay as they were.
    m->Run(&bad, "\\Data\\Bad.ase");
    EXPECT_EQ(IndicesOf(bad.Frames[0][0]), kept);
    EXPECT_TRUE(fs::exists(root / "Data" / "Bad_Index0_Stripify.erreur"));
    XalFree(m);
    fs::remove_all(root);
}

TEST_F(CleanUpMachines, TheMarkerHoldsItsOwnPath) {
    const std::string path = (std::filesystem::temp_directory_path() / "meshparts_marker.erreur").string();
    ASSERT_TRUE(WriteSelfNamedMarker(path));
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    // getline leaves a carriage return behind when the marker ends its line with CR LF and the
    // stream does not translate it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    EXPECT_EQ(line, path);
    std::filesystem::remove(path);
}

// Without strips, a buffer's triangles go in vertex cache order and its vertices in order of
// first use: the same triangles join the same positions, each facing as before.
TEST_F(CleanUpMachines, VertexCacheOrderKeepsEveryTriangle) {
    TTestAsset asset;
    std::vector<TTestVertex> v;
    constexpr int kSide = 40;  // rows longer than the cache holds
    for (int y = 0; y <= kSide; ++y)
        for (int x = 0; x <= kSide; ++x) v.push_back({float(x), float(y), 0, 0, 0});
    std::vector<uint16_t> idx;
    // Rows listed from the far end, every other one reversed: an order the cache dislikes.
    for (int y = kSide - 1; y >= 0; --y)
        for (int k = 0; k < kSide; ++k) {
            const int x = y % 2 ? k : kSide - 1 - k;
            // The corners of cell (x, y), with 41 vertices to a row. For x 0, y 1 they are 41, 42,
            // 82 and 83, giving triangles 41 42 83 and 41 83 82. The grid has 1681 vertices, so
            // every index fits in 16 bits.
            const int a = y * (kSide + 1) + x, b = a + 1, c = a + kSide + 1, d = c + 1;
            for (int i : {a, b, d, a, d, c}) idx.push_back(uint16_t(i));
        }
    asset.Frames.push_back({Part(v, idx)});
    asset.Share();
    // Turns a part into a sorted list of triangles by position. Neither the order of triangles nor
    // the numbering of vertices shows in it, but a lost, doubled or flipped triangle does.
    auto positions = [this](ZIDMeshForXFile* part) {
        std::vector<std::array<float, 6>> tris;
        const std::vector<uint16_t> ix = IndicesOf(part);
        for (size_t i = 0; i + 2 < ix.size(); i += 3) {
            std::array<std::array<float, 2>, 3> t;
            for (int c = 0; c < 3; ++c) t[size_t(c)] = {Read(part, ix[i + size_t(c)]).x, Read(part, ix[i + size_t(c)]).y};
            std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());  // same winding, one start
            tris.push_back({t[0][0], t[0][1], t[1][0], t[1][1], t[2][0], t[2][1]});
        }
        std::sort(tris.begin(), tris.end());
        return tris;
    };
    const auto before = positions(asset.Frames[0][0]);
    const std::vector<uint16_t> original = IndicesOf(asset.Frames[0][0]);
    const std::vector<int32_t> in(original.begin(), original.end());
    TNewXalXFileStripifierMachine::Global()->RunVertexCacheOrder(&asset);
    EXPECT_EQ(positions(asset.Frames[0][0]), before);
    const std::vector<uint16_t> after = IndicesOf(asset.Frames[0][0]);
    EXPECT_EQ(after[0], 0) << "renumbered in order of first use";
    const std::vector<int32_t> out(after.begin(), after.end());
    const int32_t n = int32_t(v.size());
    // Keeping the triangles is not enough: the new order must also miss the cache at least a fifth
    // less often than the old one.
    EXPECT_LT(VertexCacheMissRatio(out, n), 0.8 * VertexCacheMissRatio(in, n));
    XalFree(TNewXalXFileStripifierMachine::Global());
}
