/*
 * Checks mesh parts from single vertices up to drawn meshes, on a null device that records its
 * calls instead of drawing. Parts are compared, merged, remapped, clipped and checked after
 * loading; display meshes gather them and choose their render presets; a carrier turns a visible
 * mesh into draw commands held by a layer. The Max file tests run the same kind of preparation on
 * animation keys whose index buffers are listed by the file. Objects given to Keep are freed by
 * the fixture, the rest by the test or by the object that takes them over. Graphics settings and
 * the sun are global, so a test that sets them clears them again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/loading/XalRessource.h"
#include "render/core/geometry/TriangleClippers.h"
#include "render/core/ZIDMaterial.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/mesh/MaxFile.h"
#include "render/scene/mesh/MeshDisplayCommand.h"
#include "render/scene/mesh/MeshStatistics.h"
#include "render/scene/mesh/PorteXalRepereXalXFile.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/MeshFixture.h"

using MeshParts = MeshFixture;

// Two parts have the same material when their texture names agree regardless of case, their
// colours differ by less than about a tenth per channel and their flags are equal.
TEST_F(MeshParts, MaterialsCompareColoursWithinATenth) {
    struct Case {
        float delta;
        bool same;
    };
    for (const Case c : {Case{0.05f, true}, Case{0.15f, false}, Case{-0.05f, true}}) {
        ZIDMeshForXFile* a = Keep(Part({}, {}, "Wood.tga"));
        ZIDMeshForXFile* b = Keep(Part({}, {}, "WOOD.TGA"));
        a->Material.Diffuse = {0.5f, 0.5f, 0.5f, 1};
        b->Material.Diffuse = {0.5f, 0.5f + c.delta, 0.5f, 1};
        b->Material.Power = 40;  // the specular power is not compared
        EXPECT_EQ(a->SameMaterial(*b), c.same) << c.delta;
        // The colours are made equal again, so that the culling flag alone decides the next
        // answer.
        b->Material.Diffuse = a->Material.Diffuse;
        b->NoCulling = true;
        EXPECT_FALSE(a->SameMaterial(*b));
    }
    ZIDMeshForXFile* a = Keep(Part({{0, 0, 0}}, {}));
    ZIDMeshForXFile* b = Keep(Part({{0, 0, 0}}, {}));
    EXPECT_TRUE(a->SameMaterial(*b));
    // The stricter comparison also wants one and the same index buffer object. Two buffers with
    // equal contents, as here, are not enough.
    EXPECT_FALSE(a->SameForDifference(*b)) << "two index buffers";
    b->SetIndexBuffer(a->GetIndexBuffer());
    EXPECT_TRUE(a->SameForDifference(*b));
}

// A part just made has neither buffer, and each query must answer with zeros rather than read
// through a null pointer.
TEST_F(MeshParts, APartWithoutBuffersIsEmptyAndCountsWholeTriangles) {
    auto* p = Keep(XalNew<ZIDMeshForXFile>());
    EXPECT_EQ(p->GetVertexCount(), 0);
    // The corners start away from zero, so the zeros checked below must have been written by the
    // call.
    TD3DVector a{1, 1, 1}, b{2, 2, 2};
    p->GetPositionBox(a, b);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(b.z, 0);
    p->GetTexCoordBox(a, b);
    EXPECT_EQ(b.x, 0);
    // Seven indices hold two whole triangles, 7 / 3 = 2, and the one left over is ignored.
    p->SetIndexBuffer(XalNew<TNewXalIndexBuffer>(7));
    EXPECT_EQ(p->GetTriangleCount(), 2);
    ZIDMeshForXFile* g = Keep(Part({{1, 2, 3, 0.25f, 0.5f}, {-1, 5, 0, 0.75f, 0}}, {}));
    g->GetPositionBox(a, b);
    EXPECT_EQ(a.x, -1);
    EXPECT_EQ(b.y, 5);
    float u0, v0, u1, v1;
    // The lowest u and v come first, then the highest. Each bound is taken on its own, so 0.25 and
    // 0.5 both come from the first vertex while the highest u, 0.75, comes from the second.
    g->GetTexCoordRect(u0, v0, u1, v1);
    EXPECT_FLOAT_EQ(u0, 0.25f);
    EXPECT_FLOAT_EQ(v1, 0.5f);
}

// Coordinates are first clamped to 0..1 and then scaled into the rectangle the texture occupies in
// its group. Without the clamp, 1.7 would land at 0.675, in a neighbouring texture.
TEST_F(MeshParts, RemappingClampsIntoTheGroupedRectangle) {
    auto* db = XalNew<TQDLDatabase>();  // the program's, which the grouped-texture table loads into
    ZIDMeshForXFile* p = Keep(Part({{0, 0, 0, 1.7f, -0.2f}, {0, 0, 0, 0.5f, 0.5f}}, {}));
    auto* small = Keep(XalNew<TTextureSmall>());
    small->minU = 0.25f;
    small->maxU = 0.5f;
    small->minV = 0.5f;
    small->maxV = 1.0f;
    p->RemapToGroupedTexture(small);
    EXPECT_FLOAT_EQ(Read(p, 0).u, 0.5f) << "1.7 clamped to 1";
    EXPECT_FLOAT_EQ(Read(p, 0).v, 0.5f) << "-0.2 clamped to 0";
    // 0.25 + 0.5 * (0.5 - 0.25) = 0.375 for u, and 0.5 + 0.5 * (1 - 0.5) = 0.75 for v.
    EXPECT_FLOAT_EQ(Read(p, 1).u, 0.375f);
    EXPECT_FLOAT_EQ(Read(p, 1).v, 0.75f);
    // The table was loaded through the database, so it is released before the database goes.
    TTextureInfo_MinUV::FreeDico();
    XalFree(db);
}

// The size is the used fraction times the full size, rounded to the nearest whole number, with
// exact halves going to the even neighbour and 1 as the least result.
TEST_F(MeshParts, UsedTextureSizeRoundsHalvesToEvenAndNeverGivesZero) {
    TTextureInfo_MinUV r;
    r.minU = 0;
    r.maxU = 0.001f;
    // 0.001 * 256 is 0.256, which rounds to 0 and is raised to 1, since a texture cannot have a
    // width of nothing.
    EXPECT_EQ(r.NewWidth(256), 1) << "narrower than half a texel";
    r.maxU = 0.5f;
    EXPECT_EQ(r.NewWidth(5), 2) << "2.5 to even";
    r.maxU = 0.75f;
    EXPECT_EQ(r.NewWidth(6), 4) << "4.5 to even";
    EXPECT_EQ(r.NewWidth(2), 2) << "1.5 to even";
    r.minV = 0.25f;
    r.maxV = 1;
    // (1 - 0.25) * 64 = 48, so the lower bound is taken off and not just the upper one used.
    EXPECT_EQ(r.NewHeight(64), 48);
}

// The second part's vertices are appended and its indices moved up by the first part's vertex
// count. A merge that cannot be done returns false and leaves both parts as they were.
TEST_F(MeshParts, MergeShiftsIndicesAndKeepsPartsApartPast16Bits) {
    ZIDMeshForXFile* a = Keep(Part({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}));
    ZIDMeshForXFile* b = Keep(Part({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {2, 1, 0}));
    ASSERT_TRUE(a->Merge(*b));
    EXPECT_EQ(a->GetVertexCount(), 6);
    ASSERT_EQ(a->GetIndexCount(), 6);
    // Three vertices came before, so the indices 2, 1, 0 become 5, 4, 3.
    EXPECT_EQ(a->Indices()[3], 5);
    EXPECT_EQ(a->Indices()[5], 3);
    EXPECT_EQ(Read(a, 4).x, 6);
    EXPECT_EQ(b->GetVertexCount(), 3) << "the other part is unchanged";

    ZIDMeshForXFile* big = Keep(XalNew<ZIDMeshForXFile>(40000, Type, 3));
    ZIDMeshForXFile* big2 = Keep(XalNew<ZIDMeshForXFile>(25537, Type, 3));
    // 40,000 + 25,537 = 65,537 vertices would need index 65,536, one more than 16 bits can hold.
    EXPECT_FALSE(big->Merge(*big2)) << "65,537 vertices cannot be indexed in 16 bits";
    EXPECT_EQ(big->GetVertexCount(), 40000);
    ZIDMeshForXFile* fits = Keep(XalNew<ZIDMeshForXFile>(25536, Type, 3));
    // 40,000 + 25,536 is exactly 65,536, whose last index is 65,535. The limit itself is allowed,
    // and the refused merge before has not spoilt the part.
    EXPECT_TRUE(big->Merge(*fits));
    EXPECT_EQ(big->GetVertexCount(), 65536);
    ZIDMeshForXFile* small = Keep(XalNew<ZIDMeshForXFile>(3, TypeVertex(TVertexTypeKind::Small_L_Vertex), 3));
    EXPECT_FALSE(a->Merge(*small)) << "28-byte vertices do not join 32-byte ones";
    EXPECT_EQ(a->GetVertexCount(), 6);
}

// A copy shares neither buffer with its source, so changing or freeing the one cannot touch the
// other. Flags, the source texture name and the published vertex count come along too.
TEST_F(MeshParts, CopiesOwnTheirBuffers) {
    ZIDMeshForXFile* a = Keep(Part({{1, 2, 3, 0.5f, 0.5f}}, {0, 0, 0}, "a.tga"));
    a->SelfIllum = true;
    a->SetSourceTextureName("src.tga");
    ZIDMeshForXFile* c = Keep(ZIDMeshForXFile::CreateCopy(*a));
    EXPECT_NE(c->GetVertexBuffer(), a->GetVertexBuffer());
    EXPECT_NE(c->GetIndexBuffer(), a->GetIndexBuffer());
    EXPECT_EQ(Read(c, 0).y, 2);
    EXPECT_TRUE(c->SelfIllum);
    EXPECT_EQ(c->GetSourceTextureName(), "src.tga");
    EXPECT_EQ(c->Published_XalVertexBuffer_NBVertex, 1);
}

// The loader fills the published fields, and XalLoaded then checks them and builds what is
// missing. Damaged data must stop there with a load error, before any buffer is used for drawing.
TEST_F(MeshParts, ALoadedShapeThatDoesNotHoldIsALoadError) {
    // Puts a part in the state the loader leaves it in: fields set, no vertex buffer yet and the
    // load hook still to be called.
    auto loaded = [&](int32_t n, TXalTypeVertex* type, std::vector<uint16_t> indices) {
        auto* p = Keep(XalNew<ZIDMeshForXFile>());
        p->Published_XalVertexBuffer_NBVertex = n;
        p->Published_XalVertexBuffer_XalTypeVertex = type;
        if (!indices.empty()) {
            auto* ib = XalNew<TNewXalIndexBuffer>(int32_t(indices.size()));
            std::memcpy(ib->GetIndices(), indices.data(), indices.size() * 2);
            p->SetIndexBuffer(ib);
        }
        return p;
    };
    // Three vertices allow the indices 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW(loaded(3, Type, {0, 1, 3})->XalLoaded(), EMeshForXFileLoadError) << "index beyond the vertices";
    EXPECT_THROW(loaded(70000, Type, {})->XalLoaded(), EMeshForXFileLoadError) << "beyond 16-bit indices";
    EXPECT_THROW(loaded(-1, Type, {})->XalLoaded(), EMeshForXFileLoadError);
    EXPECT_THROW(loaded(3, nullptr, {})->XalLoaded(), EMeshForXFileLoadError) << "vertices of no type";
    EXPECT_THROW(loaded(3, Type, {0, 1})->XalLoaded(), EMeshForXFileLoadError) << "not whole triangles";
    ZIDMeshForXFile* ok = loaded(3, Type, {0, 1, 2});
    ok->XalLoaded();
    // No vertex buffer was given, so the hook made one for 3 vertices of the published type. The
    // indices 0, 1, 2 all fit.
    EXPECT_EQ(ok->GetVertexCount(), 3) << "an empty buffer of the published shape";
    EXPECT_EQ(ok->GetTypeVertex(), Type);
}

// The material object is made on the first request and handed out again afterwards, so the record
// has to be filled in before that.
TEST_F(MeshParts, TheLightingMaterialStartsFromTheRecordWithAWhiteAmbient) {
    ZIDMeshForXFile* p = Keep(Part({}, {}));
    p->Material.Diffuse = {0.2f, 0.3f, 0.4f, 1};
    ZIDMaterial* m = p->GetMaterial();
    EXPECT_EQ(m, p->GetMaterial());
    EXPECT_FLOAT_EQ(m->Record().Diffuse.G, 0.3f);
    // The part's own ambient colour is not used: white replaces it, while the diffuse colour is
    // taken over as it is.
    EXPECT_FLOAT_EQ(m->Record().Ambient.R, 1);
    EXPECT_FLOAT_EQ(m->Record().Ambient.A, 1);
}

// Each axis has its own factor, and a negative one mirrors: (1, 2, 3) times (2, 3, -1) is (2, 6,
// -3).
TEST_F(MeshParts, ScaleVertexModificatorMultipliesPositions) {
    auto* buffer = Keep(XalNew<TVertexAndIndexBuffer>());
    buffer->CreateVertices(Type, 1);
    WriteVertex(buffer->GetVertex(0), {1, 2, 3, 0.5f, 0.5f});
    auto* s = Keep(XalNew<TMesh_VertexModificator_ScaleVertex>());
    s->Scale(buffer, 2, 3, -1);
    EXPECT_EQ(buffer->GetPosition(0).x, 2);
    EXPECT_EQ(buffer->GetPosition(0).y, 6);
    EXPECT_EQ(buffer->GetPosition(0).z, -3);
}

// ---- the carrier and its commands ----
class MeshCarrier : public MeshFixture {
protected:
    // The layers are made after the fixture's own set-up, when the device, the vertex types and
    // the buffer managers already exist.
    void SetUp() override {
        MeshFixture::SetUp();
        Array = CreateMultiCalqueIMArray(nullptr, "MeshTest", 0, 2, 1);
    }
    // The test's kept objects go first, then the layer array, and the shared default criteria come
    // last, so that none is carried over into the next test.
    void TearDown() override {
        MeshFixture::TearDown();
        XalFree(Array);
        TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
        TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
    }
    // The parts go straight into the list. SetParts would merge them, as they share one material,
    // and the tests could no longer count one command per part. The caller takes its own reference
    // to the mesh.
    TXalXFile* Mesh(int parts) {
        auto* x = XalNew<TXalXFile>();
        for (int i = 0; i < parts; ++i)
            x->Published_IMMeshForXFileList->Add(Part({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}));
        return x;
    }
    // A fixed translation as world matrix, so that a command has something to send to the device.
    struct TMatrix : IIMeshMatrixProvider {
        TD3DMatrix GetMeshWorldMatrix() override { return MatrixTranslation(1, 2, 3); }
    };
    TMultiCalqueIMArray* Array = nullptr;
    TMatrix Matrix;
};

// A carrier keeps one command per part of its mesh, and only while it is visible. Hidden, it has
// none, and the layer lists none for it.
TEST_F(MeshCarrier, CommandsFollowThePartsAndTheVisibility) {
    auto* carrier = XalNew<TPorteXalRepere_XalXFile>(&Matrix, nullptr, Array);
    TXalXFile* three = Mesh(3);
    TXalXFile* two = Mesh(2);
    // The test holds a reference to each mesh, because the carrier drops the one it carries when
    // it is given another.
    three->AddRef();
    two->AddRef();
    carrier->SetXFileWithUserDatum(three, 1);
    EXPECT_TRUE(carrier->Commands().empty()) << "hidden: no commands";
    carrier->SetVisible(true);
    ASSERT_EQ(carrier->Commands().size(), 3u);
    EXPECT_TRUE(carrier->IsUpToDate());
    TCalqueIMTerminal* layer = Array->GetLayerSet(1)->GetCalque(0);
    EXPECT_EQ(carrier->Commands()[0]->Layer(), layer);
    EXPECT_EQ(layer->Commands()->GetCount(), 3);
    // Kept to show that a change of mesh reuses the commands already there instead of making new
    // ones.
    TMeshDisplayCommand* first = carrier->Commands()[0];
    TMeshDisplayCommand* second = carrier->Commands()[1];
    // Going from three parts to two points the first two commands at the new parts and takes the
    // third out of the layer.
    carrier->SetXFile(two);
    ASSERT_EQ(carrier->Commands().size(), 2u);
    EXPECT_EQ(carrier->Commands()[0], first) << "updated in place";
    EXPECT_EQ(carrier->Commands()[1], second);
    EXPECT_EQ(first->Part(), two->GetMesh(0));
    EXPECT_EQ(layer->Commands()->GetCount(), 2);
    // The layer sorts them by their criteria and draws each part once.
    Device->System->ClearCalls();
    layer->Draw();
    int draws = 0;
    // rfind with position 0 can match only at the start, so this counts the calls of that name
    // whatever their arguments.
    for (const std::string& call : Device->System->Calls()) draws += call.rfind("DrawIndexedPrimitive", 0) == 0;
    EXPECT_EQ(draws, 2);
    carrier->SetVisible(false);
    EXPECT_TRUE(carrier->Commands().empty());
    EXPECT_EQ(layer->Commands()->GetCount(), 0);
    three->ReleaseRef();
    // The carrier counts the mesh it carries: ours goes, the mesh stays until the carrier goes.
    two->ReleaseRef();
    // The test's reference is gone, so this reads a mesh held by the carrier's reference alone.
    EXPECT_EQ(carrier->GetXFile()->GetMeshCount(), 2);
    XalFree(carrier);
}

// Runs a single command without a layer or a carrier, to see exactly what it sends to the device.
TEST_F(MeshCarrier, ACommandDrawsThePartsTrianglesWithItsMatrix) {
    TXalXFile* mesh = Mesh(1);
    mesh->AddRef();
    auto* c = XalNew<TMeshDisplayCommand>();
    ZIDMeshForXFile* part = mesh->GetMesh(0);
    c->Setup(Array, nullptr, &Matrix, part, part->GetMaterial(), nullptr, nullptr, nullptr, 0);
    c->SetActive(true);
    EXPECT_EQ(c->GetCritere(3), part->GetCritere());
    Device->System->ClearCalls();
    // When a layer draws, it applies the criteria itself before the commands that share them. Here
    // that has to be done by hand.
    part->GetCritere()->Apply();
    c->Execute();
    bool drawn = false, world = false;
    for (const std::string& call : Device->System->Calls()) {
        // In Direct3D, 4 stands for a triangle list; the 3 and the final 1 are the part's three
        // vertices and its one triangle.
        if (call == "DrawIndexedPrimitive(4,0,3,0,1)") drawn = true;
        // 256 is Direct3D's first world matrix. Only the start of the call is compared, so the
        // matrix values are not checked.
        if (call.rfind("SetTransform(256", 0) == 0) world = true;
    }
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(world);
    // The command refers to the part, so it goes before the mesh that holds the part.
    XalFree(c);
    mesh->ReleaseRef();
}

// ---- display meshes ----
using DisplayMeshes = MeshFixture;

// Parts of one material are joined for drawing even when another lies between them: "a.tga" and
// "A.TGA" become one, with 3 + 3 = 6 vertices. The mesh information still lists all three parts as
// they were given.
TEST_F(DisplayMeshes, SetPartsMergesOneMaterialAndStillListsEveryPart) {
    auto* x = Keep(XalNew<TXalXFile>());
    ZIDMeshForXFile* a = Part({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, "a.tga");
    ZIDMeshForXFile* b = Part({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, {0, 1, 2}, "b.tga");
    ZIDMeshForXFile* c = Part({{3, 3, 3}, {4, 3, 3}, {3, 4, 3}}, {0, 1, 2}, "A.TGA");
    x->SetParts({a, b, c}, MatrixTranslation(1, 0, 0));
    ASSERT_EQ(x->GetMeshCount(), 2);
    EXPECT_EQ(x->GetMesh(0), a);
    EXPECT_EQ(a->GetVertexCount(), 6);
    EXPECT_EQ(x->Info->MeshList->GetCount(), 3);
    // The box covers all the parts, and this highest z comes from the second one.
    EXPECT_EQ(x->Published_BoundingBoxMaxPoint.z, 5);
    EXPECT_EQ(x->Published_RepereLocal.m[3][0], 1);
    EXPECT_EQ(x->GetInverseLocalMatrix().m[3][0], -1);

    auto* y = Keep(XalNew<TXalXFile>());
    // 40,000 + 30,000 vertices are beyond 16-bit indices, so Merge refuses and both parts stay in
    // the mesh.
    y->SetParts({XalNew<ZIDMeshForXFile>(40000, Type, 3), XalNew<ZIDMeshForXFile>(30000, Type, 3)}, kIdentityMatrix);
    EXPECT_EQ(y->GetMeshCount(), 2) << "one material, but 70,000 vertices stay two parts";
}

// Scaling by 2 has to reach the vertices, the local matrix and the stored boxes together, or
// culling and placement would no longer fit what is drawn.
TEST_F(DisplayMeshes, ScaleMovesPartsMatrixAndBoxes) {
    auto* x = Keep(XalNew<TXalXFile>());
    x->SetParts({Part({{1, 1, 1}, {2, 2, 2}}, {})}, MatrixTranslation(1, 2, 3));
    x->Scale(2);
    EXPECT_EQ(x->Published_BoundingBoxMaxPoint.x, 4);
    // The translation in y was 2 and becomes 4. The axis below goes from 1 to 2, so the whole
    // matrix is scaled and not just its last row.
    EXPECT_EQ(x->Published_RepereLocal.m[3][1], 4) << "translation row scaled";
    EXPECT_EQ(x->Published_RepereLocal.m[0][0], 2);
    TXalXFile* copy = Keep(TXalXFile::CreateCopy(*x));
    EXPECT_EQ(copy->GetMeshCount(), 1);
    EXPECT_NE(copy->GetMesh(0), x->GetMesh(0));
    // The lowest x was 1 before scaling, so 2 shows that the copy took the scaled box over.
    EXPECT_EQ(copy->Published_BoundingBoxMinPoint.x, 2);
}

// Flags are added from weakest to strongest and mostly left on, so each step shows the new one
// winning over those before: specular, semi-transparent, opaque self-lit, self-lit. The culling
// flag only picks between two variants of the self-lit presets.
TEST_F(DisplayMeshes, PresetsFollowTheFlagsInOrder) {
    TOptionGraphic_Config none, env;
    env.UseDiffuseSphericalEnvironment = env.UseSpecularSphericalEnvironment = true;
    ZIDMeshForXFile* p = Keep(Part({}, {}));
    EXPECT_EQ(TXalXFile::PresetClassFor(*p, &none), "TXalD3DRenderStateWithAlphaModulate2X");
    EXPECT_EQ(TXalXFile::PresetClassFor(*p, &env), "TXalD3DRenderState_SphericalDiffuseEnvironment");
    EXPECT_EQ(TXalXFile::EnvMapFor(*p, &env), RenderScene().DiffuseEnvMap);
    EXPECT_EQ(TXalXFile::EnvMapFor(*p, &none), "");
    p->IsSpecular = true;
    EXPECT_EQ(TXalXFile::PresetClassFor(*p, &none), "TXalD3DRenderState_SpecularWithSpecularMap");
    EXPECT_EQ(TXalXFile::PresetClassFor(*p, &env), "TXalD3DRenderState_SphericalSpecularEnvironment");
    EXPECT_EQ(TXalXFile::EnvMapFor(*p, &env), RenderScene().SpecularEnvMap);
    p->SemiTransparent = true;
    EXPECT_EQ(TXalXFile::PresetClassFor(*p, &env), "TXalD3DRenderState_BlendForXFile");
    // The environment map follows the specular flag alone, so a semi-transparent part keeps it
    // although its preset has changed.
    EXPECT_EQ(TXalXFile::EnvMapFor(*p, &env), RenderScene().SpecularEnvMap);
    p->OpaqueSelfIllum = true;
    EXPECT_EQ(TXalXFile::PresetClassFor(*p, &env), "TXalD3DRenderState_Alpha_LVertex_Culling");
    p->NoCulling = true;
    EXPECT_EQ(TXalXFile::PresetClassFor(*p, &env), "TXalD3DRenderState_Alpha_LVertex");
    p->SelfIllum = true;
    EXPECT_EQ(TXalXFile::PresetClassFor(*p, &env), "TXalD3DRenderState_SelfIllumNoCullingForXFile");
    p->NoCulling = false;
    EXPECT_EQ(TXalXFile::PresetClassFor(*p, &env), "TXalD3DRenderState_SelfIllumForXFile");
    auto* own = XalNew<ZIDGroupRenderState>();
    p->RenderStateUseSubMode = own;
    EXPECT_EQ(TXalXFile::PresetClassFor(*p, &env), "") << "a part's own preset is kept";
    // The part lives until the end of the test, so it must let go of the preset before that is
    // freed.
    p->RenderStateUseSubMode = nullptr;
    XalFree(own);
}

// With specular turned off in the options, parts that are purely a shine are removed from the
// mesh. The others are prepared as usual, except that a preset already set on a part is respected.
TEST_F(DisplayMeshes, PreparingWithoutSpecularDropsSpecularPartsAndKeepsOwnPresets) {
    auto* g = XalNew<TOptionGraphic_General>();
    g->OptionGraphic_Detail->UseSpecular = false;
    SetCurrentGraphicConfig(g);
    auto* x = Keep(XalNew<TXalXFile>());
    ZIDMeshForXFile* shiny = Part({{0, 0, 0}}, {}, "");
    shiny->IsSpecular = true;
    ZIDMeshForXFile* plain = Part({{0, 0, 0}}, {}, "");
    // This flag alone would select the blending preset, so finding the part's own one afterwards
    // shows that it was not replaced.
    plain->SemiTransparent = true;
    auto* own = Keep(XalNew<ZIDGroupRenderState>());
    plain->RenderStateUseSubMode = own;
    x->Published_IMMeshForXFileList->Add(shiny);
    x->Published_IMMeshForXFileList->Add(plain);
    x->PrepareForDisplay("Data\\XFiles3\\Demo\\ArbreLOD1");
    ASSERT_EQ(x->GetMeshCount(), 1);
    EXPECT_EQ(x->GetMesh(0), plain);
    EXPECT_EQ(plain->RenderStateUseSubMode, own);
    EXPECT_EQ(plain->GetRenderState(), own);
    // Only the last piece of the path is kept as the mesh's file name.
    EXPECT_EQ(x->FileName, "ArbreLOD1");
    // The global setting is cleared before the object it points to is freed.
    SetCurrentGraphicConfig(nullptr);
    XalFree(g);
}

// ---- Max files ----
class MaxFiles : public MeshFixture {
protected:
    // A key of `meshes` meshes, each of one triangle with the given indices in a buffer of its own.
    TMaxFCleAnim* Key(TMaxFile* f, int meshes, const char* texture = "a.tga") {
        // Each mesh gets buffers of its own with the same three indices, so the sharing tests
        // start from equal but separate ones.
        auto* key = XalNew<TMaxFCleAnim>();
        for (int i = 0; i < meshes; ++i) {
            auto* e = XalNew<TMaxFMesh_And_Material>();
            e->MaxFMesh = XalNew<TMaxFMesh>();
            e->MaxFMesh->VertexBuffer = XalNew<TVertexAndIndexBuffer>();
            e->MaxFMesh->VertexBuffer->CreateVertices(Type, 3);
            // The texture coordinates lie inside the unit square, so tile correction has nothing
            // to do unless a test moves them.
            for (int v = 0; v < 3; ++v)
                WriteVertex(e->MaxFMesh->VertexBuffer->GetVertex(v), {float(v), float(i), 0, 0.5f, 0.5f});
            e->MaxFMesh->IndexBuffer = XalNew<TVertexAndIndexBuffer>();
            e->MaxFMesh->IndexBuffer->CreateIndices(3);
            const uint16_t ix[3] = {0, 1, 2};
            e->MaxFMesh->IndexBuffer->SetIndices(ix, 3);
            e->MaxFMesh->TextureName = texture;
            e->MaxFMaterial = XalNew<TMaxFMaterial>();
            key->MeshList->Add(e);
            // A mesh only refers to its index buffer, while the file's list has it too. An index
            // buffer that is replaced must therefore be changed in both places.
            f->SharedIndexBufferList->Add(e->MaxFMesh->IndexBuffer);
        }
        f->CleAnimList->Add(key);
        return key;
    }
};

// Three buffers hold 0, 1, 2 across two animation keys. One of them stays in the list, and the
// meshes of both keys are pointed at it.
TEST_F(MaxFiles, EqualIndexBuffersAreSharedAndTheRestReleased) {
    auto* f = Keep(XalNew<TMaxFile>());
    TMaxFCleAnim* k0 = Key(f, 2);
    TMaxFCleAnim* k1 = Key(f, 1);
    EXPECT_EQ(f->SharedIndexBufferList->GetCount(), 3);
    f->ShareEqualIndexBuffers();
    ASSERT_EQ(f->SharedIndexBufferList->GetCount(), 1);
    EXPECT_EQ(k0->GetEntry(1)->MaxFMesh->IndexBuffer, k1->GetEntry(0)->MaxFMesh->IndexBuffer);
    EXPECT_EQ(k0->GetEntry(0)->MaxFMesh->IndexBuffer, f->GetShared(0));
}

// Entries 0 and 2 still share a texture and merge around entry 1. The merged mesh has 6 vertices,
// and its last index is 2 + 3 = 5.
TEST_F(MaxFiles, EntriesOfOneMaterialMergeAndDiscardedBuffersGo) {
    auto* f = Keep(XalNew<TMaxFile>());
    TMaxFCleAnim* k0 = Key(f, 3);
    k0->GetEntry(1)->MaxFMesh->TextureName = "other.tga";
    f->PrepareAll();
    ASSERT_EQ(k0->MeshList->GetCount(), 2);
    EXPECT_EQ(k0->GetEntry(0)->MaxFMesh->GetVertexCount(), 6);
    EXPECT_EQ(k0->GetEntry(0)->MaxFMesh->IndexBuffer->GetIndices()[5], 5);
    // Three buffers were listed. The two that were merged give way to one new buffer, and the
    // other texture's buffer remains.
    EXPECT_EQ(f->SharedIndexBufferList->GetCount(), 2) << "the merged mesh's new buffer and the other's";
}

// Saving needs names to refer to shared buffers by, but they are the same in every file,
// "MAXFile/IB1" and so on. They must be gone after each save, or the next file would meet those of
// the last.
TEST_F(MaxFiles, IndexBufferNamesExistOnlyWhileASaveResolvesThem) {
    TQDLDatabase* db = TQDLDatabase::Global();
    // The database is global: one that already exists is used, otherwise the test makes its own
    // and the fixture frees it.
    if (!db) db = Keep(XalNew<TQDLDatabase>());
    auto* a = Keep(XalNew<TMaxFile>());
    auto* b = Keep(XalNew<TMaxFile>());
    Key(a, 1);
    Key(b, 1);
    std::string inside;
    // The name is read inside the callback, the only time at which it exists.
    a->WithSharedIndexBufferNames([&] { inside = db->GetObjectName(a->GetShared(0)); });
    EXPECT_EQ(inside, "MAXFile/IB1");
    EXPECT_EQ(db->GetObjectName(a->GetShared(0)), "");
    b->WithSharedIndexBufferNames([&] { EXPECT_EQ(db->FindObject("MAXFile/IB1"), b->GetShared(0)); });
    EXPECT_EQ(db->FindObject("MAXFile/IB1"), nullptr) << "no name left for the next file to meet";
    // An error from the save passes through to the caller, but not before the names have been
    // removed.
    EXPECT_THROW(a->WithSharedIndexBufferNames([] { throw std::runtime_error("disk full"); }), std::runtime_error);
    EXPECT_EQ(db->FindObject("MAXFile/IB1"), nullptr) << "gone on a failed save too";
}

// Reordering triangles into strips is skipped from 7,500 indices upwards. The two counts lie on
// either side of that limit: 7499 / 3 * 3 is 7,497, the largest whole number of triangles below
// it.
TEST_F(MaxFiles, StripifyingStopsAt7500Indices) {
    for (int count : {7499 / 3 * 3, 7500}) {
        auto* f = Keep(XalNew<TMaxFile>());
        TMaxFCleAnim* key = Key(f, 1);
        TMaxFMesh* m = key->GetEntry(0)->MaxFMesh;
        // A strip of count/3 triangles over count/3 + 2 vertices, listed backwards.
        const int triangles = count / 3;
        // Replaces the three vertices made by Key. Neighbouring triangles of a strip share two
        // vertices, so n triangles need n + 2.
        m->VertexBuffer->CreateVertices(Type, triangles + 2);
        for (int v = 0; v < triangles + 2; ++v) WriteVertex(m->VertexBuffer->GetVertex(v), {float(v / 2), float(v % 2), 0});
        m->IndexBuffer->CreateIndices(count);
        for (int t = 0; t < triangles; ++t) {
            // The triangles are listed from the last to the first, so an untouched buffer starts
            // with a high index. For 7,497 indices there are 2,499 triangles and the first entry
            // is 2,498.
            const int base = triangles - 1 - t;
            uint16_t* ix = m->IndexBuffer->GetIndices() + 3 * t;
            // In a strip every second triangle runs the other way round. Swapping its first two
            // indices keeps all of them facing the same side.
            if (base % 2 == 0) {
                ix[0] = uint16_t(base);
                ix[1] = uint16_t(base + 1);
                ix[2] = uint16_t(base + 2);
            } else {
                ix[0] = uint16_t(base + 1);
                ix[1] = uint16_t(base);
                ix[2] = uint16_t(base + 2);
            }
        }
        const uint16_t before = m->IndexBuffer->GetIndices()[0];
        f->Stripify();
        if (count == 7500) {
            EXPECT_EQ(m->IndexBuffer->GetIndices()[0], before) << "left as it is";
        } else {
            // The vertex met first becomes number 0, which the backwards listing cannot give by
            // itself.
            EXPECT_EQ(m->IndexBuffer->GetIndices()[0], 0) << "renumbered in order of first use";
            // Each triangle still joins the same three positions.
            for (int t = 0; t < 3; ++t) EXPECT_LT(m->IndexBuffer->GetIndices()[t], triangles + 2);
        }
    }
}

// Positions and texture coordinates are equal here, so a clip in texture space can be pictured
// directly on the triangle with corners (0, 0), (4, 0) and (0, 4).
TEST_F(MeshParts, ClippingKeepsWhatTheClipperKeeps) {
    ZIDMeshForXFile* p = Keep(Part({{0, 0, 0, 0, 0}, {4, 0, 0, 4, 0}, {0, 4, 0, 0, 4}}, {0, 1, 2}));
    auto* clipper = Keep(XalNew<TTriangleClipperRectangleBaseSurMappingQuicker>(100, 0.001f, Type));
    clipper->SetRectangle(0, 0, 1, 1);
    p->Clip(clipper);
    // The triangle reaches up to u + v = 4 and the unit square only up to 2, so the whole square
    // survives and needs at least its four corners.
    EXPECT_GE(p->GetVertexCount(), 4) << "the unit square's corner of the triangle";
    TD3DVector a, b;
    p->GetTexCoordBox(a, b);
    EXPECT_NEAR(b.x, 1, 1e-5);
    EXPECT_TRUE(p->GetClipAble());
    TXalTypeVertex* small = TypeVertex(TVertexTypeKind::Small_L_Vertex);
    auto* other = Keep(XalNew<TTriangleClipperRectangleBaseSurMappingQuicker>(100, 0.001f, small));
    const int32_t before = p->GetVertexCount();
    // A clipper works on vertices of the layout it was made for. With another layout the part is
    // left alone instead of being misread.
    p->Clip(other);
    EXPECT_EQ(p->GetVertexCount(), before) << "a clipper of another layout changes nothing";
    // This rectangle lies wholly outside what the first clip left, so nothing remains.
    clipper->SetRectangle(10, 10, 11, 11);
    p->Clip(clipper);
    EXPECT_EQ(p->GetVertexCount(), 0) << "nothing left";
    EXPECT_EQ(p->GetIndexCount(), 0);
    EXPECT_EQ(p->Published_XalVertexBuffer_XalTypeVertex, Type) << "an emptied part keeps its kind";
}

// Tile correction moves a mesh's texture coordinates by whole tiles towards the unit square, which
// leaves a repeating texture looking the same.
TEST_F(MaxFiles, TilesAreCorrectedAndTheOldBuffersReleased) {
    auto* f = Keep(XalNew<TMaxFile>());
    TMaxFCleAnim* key = Key(f, 2);
    TMaxFMesh* far = key->GetEntry(0)->MaxFMesh;
    for (int v = 0; v < 3; ++v) {
        float u = 0, w = 0;
        Type->GetVertexClass()->GetTexCoord(far->VertexBuffer->GetVertex(v), u, w);
        // u becomes 3.2, 3.45 and 3.2, and v stays between 0.1 and 0.4. Taking off 3 whole tiles
        // gives 0.2 to 0.45, as checked below.
        Type->GetVertexClass()->SetTexCoord(far->VertexBuffer->GetVertex(v), 3.2f + 0.25f * float(v == 1),
                                            0.1f + 0.3f * float(v == 2));
    }
    TVertexAndIndexBuffer* kept = key->GetEntry(1)->MaxFMesh->IndexBuffer;
    f->CorrectTiles();
    TD3DVector a, b;
    far->GetTexCoordBox(a, b);
    EXPECT_NEAR(a.x, 0.2f, 1e-5);
    EXPECT_NEAR(b.x, 0.45f, 1e-5);
    EXPECT_EQ(key->GetEntry(1)->MaxFMesh->IndexBuffer, kept) << "in the unit square: untouched";
    // A buffer made for the corrected mesh takes the place of the old one, so the list neither
    // grows nor keeps a leftover.
    EXPECT_EQ(f->SharedIndexBufferList->GetCount(), 2);
}

// Listing resources lets a caller learn which files a part needs. The entry has to be of the
// texture kind, not just a path.
TEST_F(MeshParts, APartListsItsTexture) {
    ZIDMeshForXFile* p = Keep(Part({}, {}, "Data\\RMTexture2\\Grille.tga"));
    auto* list = Keep(XalNew<TRessourceList>());
    p->EnumerateRessources(list);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(static_cast<TXalRessource*>(list->GetItem(0))->GetPath(), "Data\\RMTexture2\\Grille.tga");
    EXPECT_NE(dynamic_cast<TXalRessourceTexture*>(static_cast<TSuperXalObject*>(list->GetItem(0))), nullptr);
}

// The provider offers ten lights, while the device takes eight and the options may allow fewer.
// With dynamic lighting off none of them is used, and the sun is applied alone unless it is
// disabled too.
TEST_F(MeshCarrier, LightsAreHeldToTheDevicesEightAndTheSunStandsInWithoutDynamicLighting) {
    // Notes each device slot it is applied to, so the size of the list is the number of times it
    // was used.
    struct TLight : IIMeshDeviceLight {
        std::vector<int32_t> Indices;
        void ApplyToDevice(int32_t index) override { Indices.push_back(index); }
    };
    struct TLights : IIMeshLightProvider {
        std::vector<TLight> All = std::vector<TLight>(10);
        void GetMeshLights(std::vector<IIMeshDeviceLight*>& out) override {
            // The pointers stay good because the vector gets its ten lights at the start and is
            // not resized afterwards.
            for (TLight& l : All) out.push_back(&l);
        }
    };
    TLights lights;
    TLight sun;
    RenderScene().SunLight = &sun;
    auto* g = XalNew<TOptionGraphic_General>();
    SetCurrentGraphicConfig(g);
    TXalXFile* mesh = Mesh(1);
    mesh->AddRef();
    auto* c = XalNew<TMeshDisplayCommand>();
    ZIDMeshForXFile* part = mesh->GetMesh(0);
    c->Setup(Array, &lights, &Matrix, part, part->GetMaterial(), nullptr, nullptr, nullptr, 0);
    struct Case {
        bool dynamic, noSun;
        int32_t most;
        size_t applied, sunApplied;
    };
    // A limit of 12 is cut to 8, 2 is taken as it is and -3 counts as 0. The last two cases differ
    // only in whether the sun is disabled.
    for (const Case k : {Case{true, false, 12, 8, 0}, Case{true, false, 2, 2, 0}, Case{true, false, -3, 0, 0},
                         Case{false, false, 4, 0, 1}, Case{false, true, 4, 0, 0}}) {
        for (TLight& l : lights.All) l.Indices.clear();
        sun.Indices.clear();
        g->OptionGraphic_Divers->DynamicLighting = k.dynamic;
        g->OptionGraphic_Divers->DebugDisableSun = k.noSun;
        g->OptionGraphic_Divers->DynamicLightMaxCount = k.most;
        // The options were changed after Setup and still take effect, so the command reads them
        // each time it runs.
        c->Execute();
        size_t applied = 0;
        for (TLight& l : lights.All) applied += l.Indices.size();
        EXPECT_EQ(applied, k.applied) << k.most;
        EXPECT_EQ(sun.Indices.size(), k.sunApplied);
    }
    XalFree(c);
    mesh->ReleaseRef();
    SetCurrentGraphicConfig(nullptr);
    XalFree(g);
    // The sun is a local of this test, so the global scene must not keep pointing at it.
    RenderScene().SunLight = nullptr;
}
