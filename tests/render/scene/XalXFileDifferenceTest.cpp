/*
 * Turns lists of animation frames into difference packets and back, checking what is shared, what
 * it costs in bytes and how exact the result is. MakeDifferences stores a part in full the first
 * time its material is met and stores later ones as compact parts that point to that key part.
 * GetXFile then decodes a frame on demand and drops its packets. The last test builds the parts by
 * hand, as a load would, to reach the checks on size and reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/scene/MeshFixture.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/mesh/DifferencePacket.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/mesh/XalXFileDifference.h"

namespace {

// Frames collects the input and Differences receives the output of Make. Both are made anew for
// each test, while the class registration is done once for the suite.
class FrameDifferences : public MeshFixture {
protected:
    static void SetUpTestSuite() { RegisterRenderSceneClasses(); }
    void SetUp() override {
        MeshFixture::SetUp();
        Differences = XalNew<TNewList>();
        Frames = XalNew<TNewList>();
    }
    void TearDown() override {
        XalFree(Differences);  // with the differences it owns
        XalFree(Frames);
        MeshFixture::TearDown();
    }
    // A frame of the given parts.
    TXalXFile* Frame(std::vector<ZIDMeshForXFile*> parts) {
        auto* x = XalNew<TXalXFile>();
        for (ZIDMeshForXFile* p : parts) x->Published_IMMeshForXFileList->Add(p);
        Frames->Add(x);
        return x;
    }
    // The same shape and index buffer, the positions moved by `dz`.
    ZIDMeshForXFile* Moved(ZIDMeshForXFile* p, float dz) {
        // The copy is explicitly given the source's index buffer, because the first test expects
        // the decoded part to use the key's buffer.
        auto* q = ZIDMeshForXFile::CreateCopy(*p);
        q->SetIndexBuffer(p->GetIndexBuffer());
        // Treats the start of a vertex as floats x, y, z, so [2] is z; this holds only while the
        // position comes first in the vertex.
        for (int i = 0; i < q->GetVertexCount(); ++i) reinterpret_cast<float*>(q->Vertex(i))[2] += dz;
        return q;
    }
    void Make() {
        TXalXFile_DifferenceMaker maker;
        maker.MakeDifferences(Frames, Differences, Centre, Extent);
    }
    // The cast is unchecked; which kind of part a frame holds is found out in the tests with
    // dynamic_cast.
    TXalXFile_Difference* Diff(int i) const { return static_cast<TXalXFile_Difference*>(Differences->GetItem(i)); }
    TSuperDifferenceByMesh* DiffPart(int frame, int i) const {
        return static_cast<TSuperDifferenceByMesh*>(Diff(frame)->DifferenceByMeshList->GetItem(i));
    }
    TNewList* Differences = nullptr;
    TNewList* Frames = nullptr;
    // The same box must be passed to MakeDifferences and later to GetXFile, since the packed
    // positions are decoded against it.
    TD3DVector Centre{2, 2, 1}, Extent{4, 4, 2};
};

}  // namespace

TEST_F(FrameDifferences, LaterFramesBorrowTheirKeyParts) {
    ZIDMeshForXFile* a = Grid(5, 5, 1);
    ZIDMeshForXFile* b = Part({{0, 0, 0, 0.5f, 0.5f}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}}, {0, 1, 2}, "autre.tga");
    ZIDMeshForXFile* a2 = Moved(a, 0.5f);
    ZIDMeshForXFile* b2 = Moved(b, -0.25f);
    ZIDMeshForXFile* c3 = Part({{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}}, {0, 1, 2}, "troisieme.tga");
    // Read out before Make empties the frame list, so the comparison does not depend on a2 still
    // existing.
    std::vector<TTestVertex> expected;
    for (int i = 0; i < a2->GetVertexCount(); ++i) expected.push_back(Read(a2, i));
    Frame({a, b});
    Frame({a2, b2});
    Frame({Moved(a, 0), c3});  // a late frame with a material met for the first time
    // The byte count is global, so the test works with the change from this starting value.
    const int64_t before = DifferencePacketBytes();
    Make();
    EXPECT_EQ(Frames->GetCount(), 0);
    ASSERT_EQ(Differences->GetCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Differences->OwnsItem(Diff(i))) << "the list releases frame " << i;
    EXPECT_NE(dynamic_cast<TDifferenceByMeshNoDiff*>(DiffPart(0, 0)), nullptr);
    EXPECT_NE(dynamic_cast<TDifferenceByMeshNoDiff*>(DiffPart(0, 1)), nullptr);
    auto* compact = dynamic_cast<TDifferenceByMeshBitsPasDePerte*>(DiffPart(1, 0));
    ASSERT_NE(compact, nullptr);
    // A compact part refers both to its key part and to that key's mesh, and the two must agree.
    EXPECT_EQ(compact->DifferenceByMeshReference, DiffPart(0, 0));
    EXPECT_EQ(compact->MeshReference, a);
    EXPECT_NE(dynamic_cast<TDifferenceByMeshBitsPasDePerte*>(DiffPart(1, 1)), nullptr);
    EXPECT_NE(dynamic_cast<TDifferenceByMeshNoDiff*>(DiffPart(2, 1)), nullptr);
    // A compact vertex takes 9 bytes and a key vertex 17: the 8 extra hold the two texture
    // coordinates that compact parts borrow. For 25 vertices that is 225 against 425 bytes.
    EXPECT_EQ(compact->PacketSize(), 25 * 9);
    EXPECT_EQ(static_cast<TDifferenceByMeshBits*>(DiffPart(0, 0))->PacketSize(), 25 * 17);
    const int64_t packets = DifferencePacketBytes() - before;
    EXPECT_GT(packets, 0);

    bool created = false;
    TXalXFile* x = Diff(1)->GetXFile(Extent, Centre, {}, {}, false, created);
    EXPECT_TRUE(created);
    ASSERT_EQ(x->GetMeshCount(), 2);
    ZIDMeshForXFile* decoded = x->GetMesh(0);
    EXPECT_EQ(decoded->GetIndexBuffer(), a->GetIndexBuffer());
    ASSERT_EQ(decoded->GetVertexCount(), int(expected.size()));
    for (int i = 0; i < decoded->GetVertexCount(); ++i) {
        const TTestVertex v = Read(decoded, i);
        // Positions are rounded when packed, so they may be off by a fraction of the box: 4 /
        // 16000 = 0.00025 in x.
        EXPECT_NEAR(v.x, expected[size_t(i)].x, Extent.x / 16000);
        EXPECT_NEAR(v.z, expected[size_t(i)].z, Extent.z / 16000);
        EXPECT_EQ(v.u, expected[size_t(i)].u);  // the key part's coordinates, exactly
        EXPECT_EQ(v.v, expected[size_t(i)].v);
    }
    // Built once; its packets are gone and counted out.
    EXPECT_EQ(Diff(1)->GetXFile(Extent, Centre, {}, {}, false, created), x);
    EXPECT_FALSE(created);
    EXPECT_EQ(compact->Packet(), nullptr);
    // Decoding frame 1 releases both its packets: 25 × 9 for the grid and 3 × 9 for the triangle,
    // 252 bytes together.
    EXPECT_EQ(DifferencePacketBytes() - before, packets - 25 * 9 - 3 * 9);
}

TEST_F(FrameDifferences, OneFrameIsAllKeyParts) {
    Frame({Grid(3, 3), Part({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, "b.tga")});
    Make();
    ASSERT_EQ(Differences->GetCount(), 1);
    ASSERT_EQ(Diff(0)->DifferenceByMeshList->GetCount(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_NE(dynamic_cast<TDifferenceByMeshNoDiff*>(DiffPart(0, i)), nullptr);
    TNewList* meshes = XalNew<TNewList>();
    TXalXFile_Difference::CollectReferenceMeshes(Diff(0), meshes);
    // Collected a second time on purpose: a mesh already in the list must not be added again, so
    // the count stays 2.
    TXalXFile_Difference::CollectReferenceMeshes(Diff(0), meshes);
    EXPECT_EQ(meshes->GetCount(), 2);
    XalFree(meshes);
}

// A loaded key part meets a reference mesh without vertex data: its packet brings the texture
// coordinates back. A packet of the wrong size, or a compact part whose key holds another mesh,
// is a load error and nothing is read past.
TEST_F(FrameDifferences, LoadedPacketsAreCheckedAgainstTheirReference) {
    ZIDMeshForXFile* source = Keep(Grid(3, 3, 2));
    std::vector<TPacketVertex> vertices;
    for (int i = 0; i < source->GetVertexCount(); ++i) {
        const TTestVertex t = Read(source, i);
        TPacketVertex v;
        v.Position = {t.x, t.y, t.z};
        v.U = t.u;
        v.V = t.v;
        v.Normal = {0, 0, 1};
        vertices.push_back(v);
    }
    // The first flag asks for texture coordinates, as a key part needs them; the compact packet
    // further down passes false.
    const std::vector<uint8_t> keyBytes = EncodeDifferencePacket(vertices, true, true, Centre, Extent);

    // Has the source's vertex count and indices but no vertex contents, so the coordinates read
    // later can only come from the packet. Indices are 16-bit, hence the factor 2 in the copy.
    auto* blank = XalNew<ZIDMeshForXFile>(source->GetVertexCount(), Type, source->GetIndexCount());
    std::memcpy(blank->Indices(), source->Indices(), size_t(source->GetIndexCount()) * 2);
    auto* key = XalNew<TDifferenceByMeshNoDiff>();
    key->MeshReference = blank;
    // The key releases blank, the list releases the key, and the kept difference goes with the
    // fixture. The damaged key below also points to blank but leaves this flag alone, so blank has
    // one owner.
    key->OwnsReference = true;
    key->SetPacketBytes(keyBytes.data(), int32_t(keyBytes.size()));
    auto* diff = Keep(XalNew<TXalXFile_Difference>());
    diff->DifferenceByMeshList->Add(key);
    diff->DifferenceByMeshList->AdoptItem(key);
    bool created = false;
    TXalXFile* x = diff->GetXFile(Extent, Centre, {}, {}, true, created);
    ASSERT_EQ(x->GetMeshCount(), 1);
    for (int i = 0; i < source->GetVertexCount(); ++i) {
        EXPECT_EQ(Read(blank, i).u, Read(source, i).u);  // restored into the reference
        EXPECT_NEAR(Read(x->GetMesh(0), i).y, Read(source, i).y, Extent.y / 16000);
    }

    // Damaged: one byte short.
    auto* shortKey = XalNew<TDifferenceByMeshNoDiff>();
    shortKey->MeshReference = blank;
    shortKey->SetPacketBytes(keyBytes.data(), int32_t(keyBytes.size() - 1));
    auto* broken = Keep(XalNew<TXalXFile_Difference>());
    broken->DifferenceByMeshList->Add(shortKey);
    broken->DifferenceByMeshList->AdoptItem(shortKey);
    EXPECT_THROW(broken->GetXFile(Extent, Centre, {}, {}, true, created), EDifferencePacketError);
    // A failed decode must not leave a half-built frame behind that a later call would return.
    EXPECT_EQ(broken->BuiltXFile(), nullptr);

    // A compact part whose key part holds another mesh.
    ZIDMeshForXFile* other = Keep(Grid(3, 3));
    // Here the packet bytes are well formed; what is wrong is that the key holds blank while this
    // part names another mesh. No list adopts the part, so the test frees it itself.
    auto* compact = XalNew<TDifferenceByMeshBitsPasDePerte>();
    compact->MeshReference = other;
    compact->DifferenceByMeshReference = key;
    const std::vector<uint8_t> compactBytes = EncodeDifferencePacket(vertices, false, true, Centre, Extent);
    compact->SetPacketBytes(compactBytes.data(), int32_t(compactBytes.size()));
    EXPECT_THROW(compact->CheckShape(), EDifferencePacketError);
    XalFree(compact);
}
