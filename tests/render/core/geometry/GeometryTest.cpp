/*
 * Checks the layouts and arithmetic of the vertex types, the growable geometry arrays built on
 * them, and the device buffers those arrays are drawn from. The first fixture needs no device: it
 * creates the shared vertex types, and its tests poke raw bytes at fixed offsets to see what a
 * type reads or writes. The second builds a device over a null graphics system, so locks, pooling,
 * device loss and injected failures can be observed without hardware. The types are shared state
 * in both fixtures, so they are created before use and released again after each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/device/NullDevice.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/geometry/IndexAndVertexArrayContainer.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/core/geometry/VertexClippingRegionMapping.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/geometry/XalVertexBuffer.h"
#include "render/core/images/Colours.h"

namespace {

using namespace platform;

// The vertex classes and types as the 3D base start-up makes them, without a device.
class VertexTypesTest : public ::testing::Test {
protected:
    // TypeVertex and VertexClass look up shared objects, so this has to run before a test asks for
    // a type, and pointers from T() must not be kept past TearDown.
    void SetUp() override { CreateVertexClassesAndTypes(); }
    void TearDown() override { ReleaseVertexClassesAndTypes(); }
    TXalTypeVertex* T(TVertexTypeKind k) { return TypeVertex(k); }
};

// Eight four-byte floats make 32 bytes, the size of the Vertex and L_Vertex layouts. Where a
// layout keeps a colour, the same word is written and read as an integer.
struct TVert32 {
    float f[8];
};

// The flags and size follow from the bits of the Direct3D vertex format code. For example 0x1C4 is
// 0x004 (position with rhw, 16 bytes), 0x040 (diffuse, 4), 0x080 (specular, 4) and 0x100 (one
// texture pair, 8), which gives 32. L_Vertex has the same code as Vertex, so its flags report a
// normal and no diffuse, although its interpolation handles the words at 16 and 20 as colours.
TEST_F(VertexTypesTest, TypesCarryTheirCodesSizesAndDerivedFlags) {
    struct Row {
        TVertexTypeKind kind;
        uint32_t fvf;
        int size;
        bool rhw, normal, diffuse;
        int tex;
    } rows[] = {
        {TVertexTypeKind::D3DRWHVector, 0x004, 16, true, false, false, 0},
        {TVertexTypeKind::D3DVector, 0x002, 12, false, false, false, 0},
        {TVertexTypeKind::T_L_Vertex, 0x1C4, 32, true, false, true, 1},
        {TVertexTypeKind::T_Tex2_Vertex, 0x244, 36, true, false, true, 2},
        {TVertexTypeKind::Vertex, 0x112, 32, false, true, false, 1},
        {TVertexTypeKind::L_Vertex, 0x112, 32, false, true, false, 1},
        {TVertexTypeKind::Tex2_Vertex, 0x242, 32, false, false, true, 2},
        {TVertexTypeKind::Small_L_Vertex, 0x1C2, 28, false, false, true, 1},
    };
    for (const Row& r : rows) {
        TXalTypeVertex* t = T(r.kind);
        // An ASSERT ends the test here, because the checks below dereference the pointer.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->VertexDesc, r.fvf) << t->Name();
        EXPECT_EQ(t->GetVertexSize(), r.size) << t->Name();
        EXPECT_EQ(t->TransformedVertex, r.rhw) << t->Name();
        EXPECT_EQ(t->ContainNormal, r.normal) << t->Name();
        EXPECT_EQ(t->ContainDiffuse, r.diffuse) << t->Name();
        EXPECT_EQ(t->NbTextureCoord, r.tex) << t->Name();
        EXPECT_EQ(t->NbTrianglePerDynamicVB, 3000);
    }
    // An untransformed type points to the type that holds its vertices once they carry screen
    // position and rhw.
    EXPECT_EQ(T(TVertexTypeKind::Vertex)->Transformed_XalTypeVertex, T(TVertexTypeKind::T_L_Vertex));
    EXPECT_EQ(T(TVertexTypeKind::D3DVector)->Transformed_XalTypeVertex, T(TVertexTypeKind::D3DRWHVector));
    EXPECT_EQ(T(TVertexTypeKind::Vertex)->VertexBuffer_Clip_Pool->MyName, "TXalTypeVertex_Vertex_Clip_Pool");
}

TEST_F(VertexTypesTest, IsSameVertexTolerances) {
    TSuperMacNewXalD3DVertex* d3d = VertexClass(TVertexClassKind::D3DVertex);
    TSuperMacNewXalD3DVertex* l = VertexClass(TVertexClassKind::LVertex);
    // Shifts the one float at a byte offset and compares the two vertices. Offset 0 is x, 12 and
    // 16 are the first two parts of the normal, and 24 is u. memcpy reads and writes the float
    // through a byte address without breaking the aliasing rules.
    auto check = [](TSuperMacNewXalD3DVertex* c, int offset, float delta, bool same, const char* what) {
        TVert32 a{{1, 2, 3, 0, 1, 0, 0.5f, 0.5f}}, b = a;
        float v;
        std::memcpy(&v, reinterpret_cast<uint8_t*>(&b) + offset, 4);
        v += delta;
        std::memcpy(reinterpret_cast<uint8_t*>(&b) + offset, &v, 4);
        EXPECT_EQ(c->IsSameVertex(&a, &b), same) << what;
    };
    // Exactly representable steps around the limits.
    check(d3d, 0, 0.0009765625f, true, "position within 0.001");
    check(d3d, 0, 0.0011f, false, "position beyond 0.001");
    {
        // Exactly 0.001 apart (from 0, so the difference is the float 0.001 itself): the same.
        TVert32 a{{0, 2, 3, 0, 1, 0, 0.5f, 0.5f}}, b = a;
        b.f[0] = 0.001f;
        EXPECT_TRUE(d3d->IsSameVertex(&a, &b)) << "position exactly 0.001";
        b = a;
        // Zeroing u in the first vertex makes the difference the float 1e-4 itself, with no
        // rounding from a subtraction around 0.5. The u limit is exclusive, while the position
        // limit above is inclusive.
        a.f[6] = 0;
        b.f[6] = 1e-4f;
        EXPECT_FALSE(d3d->IsSameVertex(&a, &b)) << "u exactly 1e-4";
    }
    check(d3d, 24, 0.00009f, true, "u within 1e-4");
    check(d3d, 24, 0.00011f, false, "u beyond 1e-4");
    check(d3d, 12, 0.0099f, true, "normal within 0.01");
    check(d3d, 16, 0.011f, false, "normal beyond 0.01");
    // Colours: each channel within 5.
    TVert32 a{}, b{};
    // Both vertices start as zeros, so colour is the one thing that can make them differ.
    l->SetColor(&a, 0x80402010);
    // Blue 0x10 against 0x15 differs by 5 and still matches, while 0x16 differs by 6 and does not.
    // The last two rows repeat this for alpha, so alpha counts like the other channels.
    for (auto [colour, same] : {std::pair{0x80402015u, true}, {0x80402016u, false}, {0x85402010u, true},
                                {0x86402010u, false}}) {
        b = a;
        l->SetColor(&b, colour);
        EXPECT_EQ(l->IsSameVertex(&a, &b), same) << std::hex << colour;
    }
}

TEST_F(VertexTypesTest, LerpCopiesEqualColoursAndBlendsDifferentOnes) {
    TXalTypeVertex* l = T(TVertexTypeKind::L_Vertex);
    TSuperMacNewXalD3DVertex* c = l->GetVertexClass();
    TVert32 a{}, b{}, r{};
    c->SetVertex(&a, {0, 0, 0}, {}, 0, 0, 0x12345678, 0xFF000000);
    c->SetVertex(&b, {2, 4, 6}, {}, 1, 2, 0x12345678, 0xFF0000FF);
    // The fill pattern makes a word that LerpVertex leaves alone visible in the result.
    std::memset(&r, 0xAB, sizeof r);
    l->LerpVertex(&a, &b, 0.5f, &r);
    EXPECT_EQ(ReadF(&r, 0), 1.f);
    EXPECT_EQ(ReadF(&r, 8), 3.f);
    EXPECT_EQ(ReadF(&r, 28), 1.f);
    EXPECT_EQ(ReadU(&r, 16), 0x12345678u);
    // Blue runs from 0 to 255, so halfway is 127.5, which comes out rounded up as 128 (0x80).
    // Alpha is equal on both sides and stays 0xFF.
    EXPECT_EQ(ReadU(&r, 20), 0xFF000080u);
    EXPECT_EQ(ReadU(&r, 12), 0xABABABABu) << "the reserved word is not written";

    // Small_L: f interpolated, colour at 12.
    TXalTypeVertex* s = T(TVertexTypeKind::Small_L_Vertex);
    uint8_t sa[28] = {}, sb[28] = {}, sr[28] = {};
    WriteF(sa, 16, 1);
    WriteF(sb, 16, 3);
    WriteU(sa, 12, 0xFF000000);
    WriteU(sb, 12, 0xFF0000FF);
    s->LerpVertex(sa, sb, 0.25f, sr);
    EXPECT_EQ(ReadF(sr, 16), 1.5f);
    // The expected value comes from LerpARGB itself, so this checks that the vertex blend agrees
    // with that function and not what the blend rounds to.
    EXPECT_EQ(ReadU(sr, 12), LerpARGB(0xFF000000, 0xFF0000FF, 0.25f));
}

// Lists for each type which byte offsets are interpolated as floats and which as packed colours. A
// change to a layout has to be matched here, or the size check at the end of the loop fails.
TEST_F(VertexTypesTest, LerpTablePerType) {
    struct Row {
        TVertexTypeKind kind;
        std::vector<int> floats, colours;
    } rows[] = {
        {TVertexTypeKind::Vertex, {0, 4, 8, 12, 16, 20, 24, 28}, {}},
        {TVertexTypeKind::L_Vertex, {0, 4, 8, 24, 28}, {16, 20}},
        {TVertexTypeKind::T_L_Vertex, {0, 4, 8, 12, 24, 28}, {16, 20}},
        {TVertexTypeKind::T_L_LineList_Vertex, {0, 4, 8, 12, 24, 28}, {16, 20}},
        {TVertexTypeKind::Tex2_Vertex, {0, 4, 8, 16, 20, 24, 28}, {12}},
        {TVertexTypeKind::T_Tex2_Vertex, {0, 4, 8, 12, 20, 24, 28, 32}, {16}},
        {TVertexTypeKind::Small_L_Vertex, {0, 4, 8, 16, 20, 24}, {12}},
        {TVertexTypeKind::D3DVector, {0, 4, 8}, {}},
        {TVertexTypeKind::D3DRWHVector, {0, 4, 8, 12}, {}},
    };
    for (const Row& r : rows) {
        TXalTypeVertex* t = T(r.kind);
        // 36 bytes hold the largest layout in the table, T_Tex2_Vertex.
        uint8_t a[36] = {}, b[36] = {}, out[36] = {};
        for (int o : r.floats) {
            WriteF(a, o, 1);
            WriteF(b, o, 5);
        }
        for (int o : r.colours) {
            WriteU(a, o, 0x80FF4020);
            WriteU(b, o, 0x80FF4020);
        }
        // Floats go from 1 to 5, so a quarter of the way gives 1 + 4 * 0.25 = 2. Colours are equal
        // on both sides and must come back bit for bit.
        t->LerpVertex(a, b, 0.25f, out);
        for (int o : r.floats) EXPECT_EQ(ReadF(out, o), 2.f) << t->Name() << " offset " << o;
        for (int o : r.colours) EXPECT_EQ(ReadU(out, o), 0x80FF4020u) << t->Name() << " equal colours are copied";
        // L_Vertex has five floats and two colours, 28 bytes, and the extra 4 stand for its
        // reserved word at offset 12, which interpolation skips. The other types have no such gap.
        EXPECT_EQ(r.floats.size() * 4 + r.colours.size() * 4 + (r.kind == TVertexTypeKind::L_Vertex ? 4 : 0),
                  size_t(t->GetVertexSize()))
            << t->Name() << ": every word of the layout is accounted for";
    }
}

TEST_F(VertexTypesTest, MappingOrientationPairsTheSameVertexDifferences) {
    TXalTypeVertex* s = T(TVertexTypeKind::Small_L_Vertex);
    uint8_t a[28] = {}, b[28] = {}, c[28] = {};
    // B = (1, 1), C = (1, 0): (1)(1) - (1)(0) = 1 > 0, while the edge cross product is negative.
    WriteF(b, 20, 1);
    WriteF(b, 24, 1);
    WriteF(c, 20, 1);
    EXPECT_EQ(s->GetMappingOrientation(a, b, c), 1);
    // With B and C exchanged the same formula gives (1)(0) - (1)(1) = -1, so the sign flips with
    // the winding.
    EXPECT_EQ(s->GetMappingOrientation(a, c, b), -1);
    EXPECT_EQ(T(TVertexTypeKind::Vertex)->GetMappingOrientation(a, b, c), 0);
}

TEST_F(VertexTypesTest, ColourModifierWritesOnlyTheDiffuseWord) {
    IIXalVertexColorModifior* m = T(TVertexTypeKind::Small_L_Vertex)->CreateColorModifior();
    ASSERT_NE(m, nullptr);
    m->SetColor(0xFF112233);
    uint8_t src[28] = {}, dst[28];
    // The source is zeros and the destination 0x55 bytes, so a word copied from the source would
    // show up as a change. The word after the colour must keep the pattern, which means the caller
    // has to copy the rest of the vertex itself.
    std::memset(dst, 0x55, sizeof dst);
    m->ModifyVertex(src, 7, dst);
    EXPECT_EQ(ReadU(dst, 12), 0xFF112233u);
    EXPECT_EQ(ReadU(dst, 16), 0x55555555u);
    EXPECT_EQ(m->GetOutputTypeVertex(), T(TVertexTypeKind::Small_L_Vertex));
    // The modifier belongs to the caller and is held through an interface, so the object behind it
    // is fetched before it is freed.
    XalFree(m->GetXalObject());
    EXPECT_EQ(T(TVertexTypeKind::Vertex)->CreateColorModifior(), nullptr);
}

TEST_F(VertexTypesTest, ClippingMappingSidesPerSpace) {
    TVertexClippingRegionMapping* m = T(TVertexTypeKind::Small_L_Vertex)->CreateClippingRegionMapping();
    ASSERT_NE(m, nullptr);
    uint8_t v[28] = {};
    WriteF(v, 0, 10);   // x
    WriteF(v, 4, 20);   // y
    WriteF(v, 8, 30);   // z
    WriteF(v, 16, 4);   // f
    WriteF(v, 20, 0.25f);
    WriteF(v, 24, 0.75f);
    m->SetTextureRegion(0, 0, 0.5f, 0.5f, 9);
    EXPECT_TRUE(m->RegionSet);
    // A distance is positive outside a side and negative inside it. Side 0 is the limit minus f,
    // and sides 1 to 4 are the low and high bounds of u, then of v. Here v = 0.75 passes its upper
    // bound of 0.5, so side 4 gives +0.25 while u lies inside both of its bounds.
    const float texture[5] = {9 - 4, 0 - 0.25f, 0.25f - 0.5f, 0 - 0.75f, 0.75f - 0.5f};
    for (int side = 0; side < 5; ++side) EXPECT_FLOAT_EQ(m->Distance(side, v), texture[side]) << side;
    // Setting a position region on the same mapping replaces the texture one: the sides now read
    // x, y and z in place of u, v and f. With x = 10 and an upper bound of 5, side 2 gives +5.
    m->SetPositionRegionWithLimit(0, 0, 5, 50, 100);
    const float position[5] = {100 - 30, 0 - 10, 10 - 5, 0 - 20, 20 - 50};
    for (int side = 0; side < 5; ++side) EXPECT_FLOAT_EQ(m->Distance(side, v), position[side]) << side;
    XalFree(m);
    EXPECT_EQ(T(TVertexTypeKind::Tex2_Vertex)->CreateClippingRegionMapping(), nullptr);
}

// ---- the vertex-and-index buffer ----
TEST_F(VertexTypesTest, CreateShapesAndAppendShiftsIndices) {
    TXalTypeVertex* type = T(TVertexTypeKind::Vertex);
    // The constructor takes the index capacity before the vertex capacity. With no room for
    // vertices the size reads -1 and vertex access gives null, even though a type was passed.
    TVertexAndIndexBuffer empty(type, 6, 0);
    EXPECT_EQ(empty.GetVertexSize(), -1);
    EXPECT_EQ(empty.GetVertex(0), nullptr);
    TVertexAndIndexBuffer indicesOnly;
    indicesOnly.CreateIndices(6);
    // CreateIndices sets the used count as well as making room, unlike the capacity passed to the
    // constructor.
    EXPECT_EQ(indicesOnly.NbIndexUsed, 6);
    EXPECT_EQ(indicesOnly.GetTypeVertex(), nullptr);

    auto make = [&](int nv, int ni, float tag) {
        auto* b = XalNew<TVertexAndIndexBuffer>(type, 32, 32);
        for (int i = 0; i < nv; ++i) {
            // The tag goes into x, so a vertex can be traced back to the buffer it came from.
            TVert32 v{{tag + i, 0, 0, 0, 0, 0, 0, 0}};
            b->AddVertex(&v);
        }
        for (int i = 0; i < ni; ++i) b->AddIndex(uint16_t(i % nv));
        return b;
    };
    TVertexAndIndexBuffer* a = make(10, 12, 0);
    TVertexAndIndexBuffer* b = make(4, 6, 100);
    a->Append(*b);
    EXPECT_EQ(a->NbVertexUsed, 14);
    EXPECT_EQ(a->NbIndexUsed, 18);
    // Appended indices are shifted by the vertex count the destination had before, here 10, so 0,
    // 1, 2, 3, 0, 1 become 10, 11, 12, 13, 10, 11.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a->GetIndices()[12 + i], b->GetIndices()[i] + 10);
    EXPECT_EQ(a->GetPosition(10).x, 100.f);

    // A destination that holds vertices but no indices is a separate case: the appended indices
    // keep their values, although ten vertices come before the appended ones.
    TVertexAndIndexBuffer* noIndices = make(10, 0, 0);
    noIndices->Append(*b);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(noIndices->GetIndices()[i], b->GetIndices()[i]);
    XalFree(a);
    XalFree(b);
    XalFree(noIndices);
}

TEST_F(VertexTypesTest, SwapOfSmallVerticesGoesThroughTheSpareSlot) {
    TVertexAndIndexBuffer b(T(TVertexTypeKind::Small_L_Vertex), 0, 2);
    uint8_t v0[28], v1[28];
    std::memset(v0, 1, 28);
    std::memset(v1, 2, 28);
    b.AddVertex(v0);
    b.AddVertex(v1);
    b.SwapVertices(0, 1);
    EXPECT_EQ(std::memcmp(b.GetVertex(0), v1, 28), 0);
    EXPECT_EQ(std::memcmp(b.GetVertex(1), v0, 28), 0);
    // The spare slot is one vertex beyond the last used one. It exists even though the buffer was
    // made for exactly two vertices, and a swap uses it as temporary space.
    EXPECT_EQ(b.GetSpareSlot(), b.GetVertex(2));

    // After loading the arrays (as data does), the spare slot follows the loaded vertices.
    TVertexAndIndexBuffer loaded;
    // The type and the count are set before the bytes, because together they give the length the
    // byte array must have.
    loaded.Published_XalTypeVertex = b.GetTypeVertex();
    loaded.NbVertexUsed = 2;
    std::vector<uint8_t> bytes = b.GetVertexArrayBytes();
    loaded.SetVertexArrayBytes(bytes.data(), bytes.size());
    loaded.SwapVertices(0, 1);
    // The bytes were saved after the first swap, in the order v1, v0, so swapping once more brings
    // v0 back to the front.
    EXPECT_EQ(std::memcmp(loaded.GetVertex(0), v0, 28), 0);
    EXPECT_EQ(loaded.GetSpareSlot(), loaded.GetVertex(2));
}

TEST_F(VertexTypesTest, DamagedArraysAreLoadErrors) {
    TXalTypeVertex* type = T(TVertexTypeKind::Vertex);
    uint8_t bytes[96] = {};
    TVertexAndIndexBuffer b;
    b.Published_XalTypeVertex = type;
    b.NbVertexUsed = 3;
    // Three vertices of 32 bytes need 96 bytes, so 95 is one short.
    EXPECT_THROW(b.SetVertexArrayBytes(bytes, 95), EVertexAndIndexBufferError);
    b.SetVertexArrayBytes(bytes, 96);
    b.NbIndexUsed = 3;
    // Three 16-bit indices need 6 bytes.
    EXPECT_THROW(b.SetIndexArrayBytes(bytes, 4), EVertexAndIndexBufferError);
    // With three vertices the valid indices are 0 to 2, so 3 has the right length but points past
    // the end.
    const uint16_t beyond[3] = {0, 1, 3};
    EXPECT_THROW(b.SetIndexArrayBytes(reinterpret_cast<const uint8_t*>(beyond), 6), EVertexAndIndexBufferError);
    const uint16_t fine[3] = {0, 1, 2};
    b.SetIndexArrayBytes(reinterpret_cast<const uint8_t*>(fine), 6);
    EXPECT_NO_THROW(b.XalLoaded());
    // Counts without the arrays that hold them.
    TVertexAndIndexBuffer c;
    c.NbVertexUsed = 5;
    EXPECT_THROW(c.XalLoaded(), EVertexAndIndexBufferError);
}

TEST(MachineBoundingBox, PointsAndBoxes) {
    TMachineBoundingBox box;
    box.AddPoint({1, 2, 3});
    box.AddPoint({-1, 5, 0});
    EXPECT_EQ(box.Min.x, -1);
    // A minimum of 2 shows that the first point sets the box. If an initial zero took part, this
    // would be 0.
    EXPECT_EQ(box.Min.y, 2);
    EXPECT_EQ(box.Min.z, 0);
    EXPECT_EQ(box.Max.x, 1);
    EXPECT_EQ(box.Max.y, 5);
    EXPECT_EQ(box.Max.z, 3);
    TMachineBoundingBox flat, solid;
    flat.AddBox({0, 0, 1}, {1, 1, 1});
    solid.AddBox({0, 0, 0}, {1, 1, 2});
    // With equal z on both corners the upper and lower faces coincide, so four corner points are
    // added in place of eight.
    EXPECT_EQ(flat.PointsAdded, 4);
    EXPECT_EQ(solid.PointsAdded, 8);
    EXPECT_EQ(solid.Max.z, 2);
}

TEST_F(VertexTypesTest, ApplyIntoATooSmallDestinationGrowsIt) {
    TXalTypeVertex* type = T(TVertexTypeKind::Vertex);
    // A minimal modifier that appends the source unchanged, so the result depends on how Apply
    // prepares the destination.
    struct Copy : TMesh_VertexModificator {
        using TMesh_VertexModificator::TMesh_VertexModificator;
        void AppendModified(const TVertexAndIndexBuffer& s, TVertexAndIndexBuffer* d) override { d->Append(s); }
    };
    auto* m = XalNew<Copy>(type);
    auto* dest = XalNew<TVertexAndIndexBuffer>(type, 3, 3);
    auto* src = XalNew<TVertexAndIndexBuffer>(type, 3, 3);
    TVert32 v{{7, 0, 0, 0, 0, 0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        dest->AddVertex(&v);
        src->AddVertex(&v);
        dest->AddIndex(uint16_t(i));
        src->AddIndex(uint16_t(i));
    }
    // The destination is already full with 3 vertices and 3 indices, and 6 of each are needed.
    // From here on use the returned pointer and not dest, which may be gone.
    TVertexAndIndexBuffer* out = m->Apply(*src, dest);  // dest is freed when replaced
    EXPECT_EQ(out->NbVertexUsed, 6);
    EXPECT_EQ(out->NbIndexUsed, 6);
    EXPECT_GE(out->GetVertexCapacity(), 6);
    // The last source index, 2, is shifted by the 3 vertices already there.
    EXPECT_EQ(out->GetIndices()[5], 5);
    // A null destination makes Apply create a buffer, which the caller then frees. The source is
    // left to the caller too, so it can be applied twice.
    TVertexAndIndexBuffer* fresh = m->Apply(*src, nullptr);
    EXPECT_EQ(fresh->NbVertexUsed, 3);
    XalFree(out);
    XalFree(fresh);
    XalFree(src);
    XalFree(m);
}

// ---- buffers on the null device ----
class BuffersTest : public ::testing::Test {
protected:
    // The order matters: the display mode is set once the initialiser, options and device wrapper
    // exist, and the vertex types come last because their buffers live on that device. TearDown
    // releases the types first for the same reason.
    void SetUp() override {
        SetClock(&Clock);
        TNullAdapter a;
        a.Modes = {{800, 600, 60, kFmtX8R8G8B8}};
        System = std::make_shared<TNullGraphicsSystem>(std::vector<TNullAdapter>{a});
        Init = XalNew<TXalDirectX8Init>();
        Init->CreateWithForm(&Form, System);
        Options = XalNew<TD3DEngine_Option>();
        W = XalNew<TXalD3DDeviceEncapsulor>();
        Init->ChangeMode(800, 600, 32, true, true);
        CreateVertexClassesAndTypes();
        Type = TypeVertex(TVertexTypeKind::Vertex);
    }
    void TearDown() override {
        ReleaseVertexClassesAndTypes();
        XalFree(W);
        XalFree(Options);
        XalFree(Init);
        Application().Reset();
        // The clock is a member of the fixture, so the global pointer is cleared before the
        // fixture is destroyed.
        SetClock(nullptr);
    }
    TManualClock Clock;
    TfmNewDirectXForm Form;
    std::shared_ptr<TNullGraphicsSystem> System;
    TXalDirectX8Init* Init = nullptr;
    TD3DEngine_Option* Options = nullptr;
    TXalD3DDeviceEncapsulor* W = nullptr;
    TXalTypeVertex* Type = nullptr;
};

TEST_F(BuffersTest, LockAppendWrapsWithADiscardAndRefusesMoreThanTheBuffer) {
    TXalDynamicVertexBuffer* vb = Type->GetDynamicVertexBuffer();
    ASSERT_TRUE(vb->Valid);
    EXPECT_EQ(vb->Count, 3000);
    int32_t first = -1;
    // Position is the next free vertex. 2990 + 9 = 2999 stays below the count of 3000, so the lock
    // continues from there.
    vb->Position = 2990;
    ASSERT_NE(vb->LockAppend(9, first), nullptr);
    vb->Unlock();
    EXPECT_EQ(first, 2990);
    EXPECT_EQ(vb->Position, 2999);
    vb->Position = 2990;
    // 2990 + 10 = 3000 would fill the buffer exactly, and that already wraps: the lock starts
    // again at 0 and Position becomes 10.
    ASSERT_NE(vb->LockAppend(10, first), nullptr);
    vb->Unlock();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(vb->Position, 10);
    // The count is settable below what a container holds: such a lock would pass the end.
    System->ClearCalls();
    // A request larger than the whole buffer is refused up front. Unlike a failed device lock, it
    // leaves the buffer valid and does not start recovery.
    EXPECT_EQ(vb->LockAppend(3001, first), nullptr);
    EXPECT_TRUE(vb->Valid);
    EXPECT_FALSE(W->IsInRecoveryState);
}

TEST_F(BuffersTest, PoolAcquireReusesWhatFits) {
    TXalVertexBufferPool* pool = Type->VertexBuffer_Clip_Pool;
    TXalVertexBufferP* a = pool->Acquire(50);
    ASSERT_NE(a, nullptr);
    // A small request is raised to 300 vertices, so the buffer can serve later requests up to that
    // size. The request for 301 below gets exactly 301.
    EXPECT_EQ(a->Count, 300);
    pool->Release(a);
    EXPECT_EQ(pool->Acquire(250), a);
    pool->Release(a);
    EXPECT_EQ(pool->Acquire(300), a) << "an exact fit is reused";
    pool->Release(a);
    TXalVertexBufferP* b = pool->Acquire(301);
    EXPECT_NE(b, a);
    EXPECT_EQ(b->Count, 301);
    EXPECT_EQ(pool->Info_NbTotalVertexBuffer(), 2);
    EXPECT_EQ(pool->Info_NbTotalVertex(), 601);
    // The first buffer was released and the second is still held, so one of the two is free.
    EXPECT_EQ(pool->Info_NbVertexBufferFree(), 1);
}

TEST_F(BuffersTest, PooledBuffersGoWithTheDeviceAndComeBackOnNextUse) {
    TVertexAndIndexBuffer geometry(Type, 0, 3);
    TVert32 v{{1, 2, 3, 0, 0, 1, 0, 0}};
    for (int i = 0; i < 3; ++i) geometry.AddVertex(&v);
    geometry.CreateOrUpdateXalVertexBuffer();
    TXalVertexBufferP* held = geometry.GetXalVertexBuffer();
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(held->Valid);
    const int before = System->LiveResourceCount();
    // Stands for losing the device: the device resources go, but the pool's buffer object
    // survives, so the pointer held by the geometry can still be used to read Valid.
    Init->ReleaseDependants();
    EXPECT_FALSE(held->Valid);
    EXPECT_EQ(Type->VertexBuffer_Clip_Pool->LiveBufferCount(), 0);
    EXPECT_EQ(Type->DynamicVertexBuffer, nullptr);
    EXPECT_LT(System->LiveResourceCount(), before);
    Init->RestoreDependants();
    // The same buffer object gets a new device buffer and is refilled from the vertices the
    // geometry keeps in its own memory.
    geometry.CreateOrUpdateXalVertexBuffer();
    EXPECT_TRUE(held->Valid);
    std::vector<uint8_t>* bytes = NullResourceBytes(held->DeviceBuffer);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes->data(), &v, 32), 0);
}

TEST_F(BuffersTest, AFailedLockInvalidatesAndEntersRecovery) {
    TXalVertexBufferP* b = Type->VertexBuffer_NoClip_Pool->Acquire(10);
    ASSERT_NE(b, nullptr);
    // Makes the device's lock call fail. The wrapper must then drop its device buffer, mark itself
    // invalid and put the device into recovery, so callers have to test the pointer from Lock.
    System->FailCall("VertexBuffer.Lock", kErrInvalidCall);
    EXPECT_EQ(b->Lock(), nullptr);
    EXPECT_FALSE(b->Valid);
    EXPECT_EQ(b->DeviceBuffer, nullptr);
    EXPECT_TRUE(W->IsInRecoveryState);
}

TEST_F(BuffersTest, ContainerDrawsThroughTheDynamicBuffersAndSkipsARefusedLock) {
    // Records the calls in place of drawing, so a refused draw shows as an unchanged count.
    struct Drawer : IIDynamicGeometryDrawer {
        int Calls = 0;
        int32_t Base = -1;
        void DrawDynamic(TXalTypeVertex*, int32_t, int32_t, int32_t, int32_t base) override {
            ++Calls;
            Base = base;
        }
    } drawer;
    auto* ib = XalNew<TXalDynamicIndexBuffer>(3000, false);
    TIndexAndVertexArrayContainer* c = TIndexAndVertexArrayContainer::AcquireContainer(Type);
    uint8_t* v = nullptr;
    uint16_t* i = nullptr;
    int32_t first = 0;
    // Reserve takes vertices before indices, the reverse of the TVertexAndIndexBuffer constructor,
    // and hands back pointers for the caller to fill.
    ASSERT_TRUE(c->Reserve(4, 6, v, i, first));
    std::memset(v, 0, 4 * 32);
    for (int k = 0; k < 6; ++k) i[k] = uint16_t(k % 4);
    EXPECT_TRUE(c->DrawToCache(&drawer, ib));
    EXPECT_EQ(drawer.Calls, 1);
    // The dynamic buffer made smaller than the container's vertices: refused, nothing drawn.
    XalFreeAndNil(Type->DynamicVertexBuffer);
    // The old buffer was freed first so that the next draw makes one from this smaller number.
    // Four vertices do not fit in three, so the lock is refused.
    Type->NbTrianglePerDynamicVB = 3;
    EXPECT_FALSE(c->DrawToCache(&drawer, ib));
    EXPECT_EQ(drawer.Calls, 1);
    c->ReleaseContainer();
    // A released container is kept and handed out again for the same type, so the same pointer
    // comes back.
    EXPECT_EQ(TIndexAndVertexArrayContainer::AcquireContainer(Type), c);
    XalFree(ib);
}

}  // namespace
