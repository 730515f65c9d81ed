/*
 * Checks the path from ASE text to drawable mesh parts. A sketch or a demo file is parsed into a
 * model, PrepareASEFrame turns one frame of it into a generator, and BuildMeshParts turns the
 * generator into parts and materials. The generator keeps welded positions and texture coordinates
 * in one recorder, and faces in collectors split by material, so the tests look at both stages
 * apart. The ASEGenerate tests stop at recorder and collectors, while the ASEParts tests go on to
 * vertices, indices and textures. Classes are registered before either suite runs, and a model
 * stays alive until its parts are built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/images/Targa.h"
#include "render/scene/MeshFixture.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/ase/ASEMeshParts.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/ase/ASEGenerate.h"
#include "render/scene/ase/ASEParse.h"
#include "render/scene/ase/MemASE.h"

namespace {

// A mesh source of one object, written the way the exporter writes it.
struct TAseSketch {
    // Subs is the number of sub-materials to write; with 0 the material gets no *NUMSUBMTLS line
    // at all.
    struct TMat {
        std::string Name;
        int Subs = 0;
        bool TwoSided = false;
    };
    // The defaults describe a complete source of one triangle with one material, so a test sets
    // only the field it is about.
    std::vector<TMat> Materials{{"M0", 0, false}};
    std::vector<TD3DVector> Vertices{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::vector<TD3DVector> TVertices{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Filled by position in the tests: three vertex indices, the sub-material, then three texture
    // vertex indices. {0, 1, 2, 7} is a face of sub-material 7 with texture vertices 0, 1, 2.
    // Reordering the fields would silently change the meaning of those lists.
    struct TFace {
        int a, b, c, mtl = 0;
        int ta = 0, tb = 1, tc = 2;
    };
    std::vector<TFace> Faces{{0, 1, 2}};
    bool Normals = true;
    int RecVShadow = 1;
    int MaterialRef = 0;
    std::string ExtraMaps;  // written into each top material after its diffuse map
    std::string Name = "Objet";

    // Writes the blocks in the order scene, materials, object, with braces opened and closed by
    // hand across several statements; moving a line can unbalance the text. Indices are written as
    // they stand in the sketch, without a range check, because the tests need sources that point
    // outside their lists.
    std::string Text() const {
        std::ostringstream s;
        s << "*3DSMAX_ASCIIEXPORT 200\n*SCENE {\n*SCENE_FIRSTFRAME 0\n*SCENE_LASTFRAME 0\n*SCENE_TICKSPERFRAME 160\n}\n";
        s << "*MATERIAL_LIST {\n*MATERIAL_COUNT " << Materials.size() << "\n";
        for (size_t i = 0; i < Materials.size(); ++i) {
            s << "*MATERIAL " << i << " {\n*MATERIAL_NAME \"" << Materials[i].Name << "\"\n*MATERIAL_SHADING Blinn\n";
            if (Materials[i].TwoSided) s << "*MATERIAL_TWOSIDED\n";
            s << "*MAP_DIFFUSE {\n*MAP_NAME \"Map\"\n*BITMAP \"D:\\X\\Tex.tga\"\n}\n" << ExtraMaps;
            // Sub-materials come after the parent's own maps and inside its block. They are named
            // after the parent, so "Multi" with 3 gives Multi_0, Multi_1 and Multi_2.
            if (Materials[i].Subs) {
                s << "*NUMSUBMTLS " << Materials[i].Subs << "\n";
                for (int k = 0; k < Materials[i].Subs; ++k)
                    s << "*SUBMATERIAL " << k << " {\n*MATERIAL_NAME \"" << Materials[i].Name << "_" << k
                      << "\"\n*MATERIAL_SHADING Blinn\n*MAP_DIFFUSE {\n*MAP_NAME \"Map\"\n*BITMAP \"Tex.tga\"\n}\n}\n";
            }
            s << "}\n";
        }
        s << "}\n*GEOMOBJECT {\n*NODE_NAME \"" << Name << "\"\n*MESH {\n*TIMEVALUE 0\n*MESH_VERTEX_LIST {\n";
        for (size_t i = 0; i < Vertices.size(); ++i)
            s << "*MESH_VERTEX " << i << " " << Vertices[i].x << " " << Vertices[i].y << " " << Vertices[i].z << "\n";
        s << "}\n*MESH_FACE_LIST {\n";
        for (size_t i = 0; i < Faces.size(); ++i)
            s << "*MESH_FACE " << i << ": A: " << Faces[i].a << " B: " << Faces[i].b << " C: " << Faces[i].c
              << " AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID " << Faces[i].mtl << "\n";
        s << "}\n*MESH_TVERTLIST {\n";
        for (size_t i = 0; i < TVertices.size(); ++i)
            s << "*MESH_TVERT " << i << " " << TVertices[i].x << " " << TVertices[i].y << " " << TVertices[i].z << "\n";
        s << "}\n*MESH_TFACELIST {\n";
        // Runs over Faces, not TVertices, so a sketch without texture vertices still has one
        // texture face per face.
        for (size_t i = 0; i < Faces.size(); ++i)
            s << "*MESH_TFACE " << i << " " << Faces[i].ta << " " << Faces[i].tb << " " << Faces[i].tc << "\n";
        s << "}\n";
        if (Normals) {
            s << "*MESH_NORMALS {\n";
            // One face normal followed by its three vertex normals, the latter labelled with the
            // face's vertex indices. They point along z, which a mirror in y leaves alone.
            for (size_t i = 0; i < Faces.size(); ++i) {
                s << "*MESH_FACENORMAL " << i << " 0 0 1\n";
                for (int k : {Faces[i].a, Faces[i].b, Faces[i].c}) s << "*MESH_VERTEXNORMAL " << k << " 0 0 1\n";
            }
            s << "}\n";
        }
        s << "}\n*PROP_RECVSHADOW " << RecVShadow << "\n*MATERIAL_REF " << MaterialRef << "\n}\n";
        return s.str();
    }
};

// Owns the parsed model and releases it at the end of the scope. Pass it by reference, as
// SketchFrame does, so that M keeps a single owner.
struct TSketchModel {
    explicit TSketchModel(const std::string& text) : M(ParseASEText(text, "Sketch.ASE")) {}
    ~TSketchModel() { XalFree(M); }
    TMemASE* M;
};

// Prepares one frame of the sketch, of the whole model when object is empty. The local matrix is
// dropped, so a test that needs it calls PrepareASEFrame itself. The path in the request, not the
// name given to the parser, is the one that error messages and texture names show.
std::unique_ptr<TXalXFileGenerator_FromASE> SketchFrame(const TSketchModel& m, int frame = 0, const std::string& object = {}) {
    TASEFrameRequest r;
    r.SourcePath = "Data\\XFiles3\\Sketch.ASE";
    r.GeomObjectName = object;
    TD3DMatrix local;
    return PrepareASEFrame(*m.M, frame, r, local);
}

class ASEGenerate : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterRenderSceneClasses(); }
};

}  // namespace

// Feeds the same points in the same order to both kinds of list and compares the answer of each
// Add. Order matters, since which earlier point a new one joins depends on what is already there.
TEST_F(ASEGenerate, WeldingHashedAnswersAsTheLinearSearch) {
    std::mt19937 rng(7);
    // Offsets span 0.02 on each axis, twenty times the tolerance of 0.001, so the points give both
    // matches and near misses.
    std::uniform_real_distribution<float> d(-0.01f, 0.01f);
    TASEWeldList hashed(0.001f, true), linear(0.001f, false);
    for (int i = 0; i < 6000; ++i) {
        // Near the origin, then far out where a float's step nears the tolerance.
        const float base = i < 3000 ? 0.0f : i < 4500 ? 1000.0f : 30000.0f;
        // At 1000 neighbouring floats are about 0.00006 apart, well under the tolerance; at 30000
        // they are about 0.002 apart, already more than it. Rounding therefore decides matches
        // there, and the hashed search must still agree.
        TD3DVector v{base + d(rng), base - d(rng), d(rng)};
        if (i % 97 == 0) v.x = std::numeric_limits<float>::quiet_NaN();
        // Comes after the NaN line and replaces the whole vector, so at i = 0, where both
        // conditions hold, the huge point is the one added.
        if (i % 101 == 0) v = {1e30f, -1e30f, 0};
        // Stops at the first difference: once the lists have diverged, later answers would differ
        // as a mere consequence.
        ASSERT_EQ(hashed.Add(v), linear.Add(v)) << i;
    }
    EXPECT_EQ(hashed.Count(), linear.Count());
}

// The engine's v is 1 - v, so 0.25 becomes 0.75. Values from -50 to 50 are kept, both ends
// included: v = 50 gives -49. Beyond that, or when not finite, the result is 0, and for v this
// replaces the flipped value instead of being flipped itself.
TEST_F(ASEGenerate, TexCoordsToEngine) {
    const struct {
        float u, v, eu, ev;
    } rows[] = {
        {0.5f, 0.25f, 0.5f, 0.75f},
        {60, 0.5f, 0, 0.5f},
        {0.5f, -51, 0.5f, 0},  // an unusable v is 0, not 1
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0, 0},
        {-50, 50, -50, -49},
    };
    for (const auto& r : rows) {
        float u, v;
        ASETexCoordToEngine(r.u, r.v, u, v);
        // Exact comparison is fine here, as the inputs and results in the table have exact float
        // forms.
        EXPECT_EQ(u, r.eu);
        EXPECT_EQ(v, r.ev);
    }
}

// The generation table: each row a source and what the frame's collectors must hold.
TEST_F(ASEGenerate, FrameTable) {
    // The length of facesPerCollector is itself an expectation, the number of collectors; a 0 in
    // it stands for a collector that exists without faces.
    struct TRow {
        const char* what;
        TAseSketch sketch;
        size_t positions, texCoords;
        std::vector<size_t> facesPerCollector;
    };
    std::vector<TRow> rows;
    {
        TAseSketch s;  // 0.0005 apart: one position; 0.002 apart: two
        s.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.0005f, 0, 0}, {1.002f, 0, 0}};
        s.Faces = {{0, 1, 2}, {3, 4, 2}};
        // Five vertices leave four positions: vertex 3 joins vertex 0, vertex 4 stays apart from
        // vertex 1. Both faces use texture vertices 0, 1 and 2, hence three coordinates.
        rows.push_back({"weld", s, 4, 3, {2}});
    }
    {
        TAseSketch s;  // a face of sub-material 7 of 3, one of -1: the first sub-material
        s.Materials = {{"Multi", 3, false}};
        s.Faces = {{0, 1, 2, 7}, {0, 1, 2, 2}, {0, 1, 2, -1}, {0, 1, 2, 1}};
        // Faces of sub-materials 7 and -1 land together in the first collector, giving 2;
        // sub-materials 2 and 1 have one face each.
        rows.push_back({"sub-material", s, 3, 3, {2, 1, 1}});
    }
    {
        TAseSketch s;  // a material beyond the list: the first one
        s.Materials = {{"A", 0, false}, {"B", 0, false}};
        s.MaterialRef = 5;
        // Reference 5 in a list of two falls back to "A". "B" keeps an empty collector, which is
        // why the row ends in 0.
        rows.push_back({"material reference", s, 3, 3, {1, 0}});
    }
    {
        TAseSketch s;  // not receiving shadows: not drawn
        s.RecVShadow = 0;
        // The object is left out before anything is recorded, so positions and coordinates are 0
        // too, while its material still has a collector.
        rows.push_back({"receive shadow", s, 0, 0, {0}});
    }
    {
        TAseSketch s;  // no normals: the face's own
        s.Normals = false;
        rows.push_back({"no normals", s, 3, 3, {1}});
    }
    {
        TAseSketch s;  // no texture vertices: index 0 is (0, 0)
        s.TVertices.clear();
        // The last three zeros are the texture indices. All three corners ask for index 0 of an
        // empty list and share the one coordinate recorded for it.
        s.Faces = {{0, 1, 2, 0, 0, 0, 0}};
        rows.push_back({"no texture vertices", s, 3, 1, {1}});
    }
    for (const TRow& r : rows) {
        TSketchModel m(r.sketch.Text());
        auto gen = SketchFrame(m);
        EXPECT_EQ(size_t(gen->Recorder().Positions().Count()), r.positions) << r.what;
        EXPECT_EQ(size_t(gen->Recorder().TexCoords().Count()), r.texCoords) << r.what;
        // Must be an assertion that stops the test, because the loop below indexes the collectors
        // by the expected length.
        ASSERT_EQ(gen->Collectors().size(), r.facesPerCollector.size()) << r.what;
        for (size_t i = 0; i < r.facesPerCollector.size(); ++i)
            EXPECT_EQ(gen->Collectors()[i]->Faces().size(), r.facesPerCollector[i]) << r.what << " collector " << i;
    }
}

// Preparing a frame negates y and keeps the corners in file order. The winding is not turned yet
// at this stage; that shows only in the indices of the built part.
TEST_F(ASEGenerate, MirrorTexCoordsAndNormals) {
    TAseSketch s;
    s.Vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}};
    // Corner 1 has u = 60, out of range, so it becomes 0, while its v = 0 flips to 1. The two
    // components are judged separately.
    s.TVertices = {{0.5f, 0.25f, 0}, {60, 0, 0}, {0, 1, 0}};
    TSketchModel m(s.Text());
    auto gen = SketchFrame(m);
    const TXalASEMesh& c = *gen->Collectors()[0];
    ASSERT_EQ(c.Faces().size(), 1u);
    const TXalASEFaceObject& f = c.Faces()[0];
    const float expected[3][3] = {{1, -2, 3}, {4, -5, 6}, {7, -8, 10}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(f.Corners[k]->Position.x, expected[k][0]);
        EXPECT_FLOAT_EQ(f.Corners[k]->Position.y, expected[k][1]);
        EXPECT_FLOAT_EQ(f.Corners[k]->Position.z, expected[k][2]);
        EXPECT_FLOAT_EQ(f.Corners[k]->Normal.z, 1);  // (0, 0, 1) keeps its direction under the mirror
    }
    EXPECT_FLOAT_EQ(f.Corners[0]->U, 0.5f);
    EXPECT_FLOAT_EQ(f.Corners[0]->V, 0.75f);
    EXPECT_FLOAT_EQ(f.Corners[1]->U, 0);
    EXPECT_FLOAT_EQ(f.Corners[1]->V, 1);
    EXPECT_FLOAT_EQ(f.Corners[2]->V, 0);
    // The box is taken after the mirror: y values 2, 5 and 8 become -2, -5 and -8, so the file's
    // largest y is the box's minimum.
    EXPECT_FLOAT_EQ(gen->Recorder().BoxMin().y, -8);
    EXPECT_FLOAT_EQ(gen->Recorder().BoxMax().y, -2);
}

// A box whose corners are shared by faces of two materials: each collector has its own corners.
TEST_F(ASEGenerate, TwoMaterialsKeepTheirCornersApart) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    TMemASE* model = ParseASEFile(std::string(root) + "/data/Kardun/Data/XFiles3/Demo/CaisseLOD0.ASE");
    TASEFrameRequest r;
    r.SourcePath = "Data\\XFiles3\\Demo\\CaisseLOD0.ASE";
    TD3DMatrix local;
    auto gen = PrepareASEFrame(*model, 0, r, local);
    ASSERT_EQ(gen->Collectors().size(), 2u);
    EXPECT_EQ(gen->Collectors()[0]->Faces().size(), 8u);
    EXPECT_EQ(gen->Collectors()[1]->Faces().size(), 4u);
    EXPECT_TRUE(gen->Collectors()[1]->TwoSided());
    EXPECT_FALSE(gen->Collectors()[0]->TwoSided());
    // Positions are shared by the whole frame, eight for the box, while corners belong to a
    // collector. A position used by both materials is thus recorded once but has a corner in each.
    EXPECT_EQ(gen->Recorder().Positions().Count(), 8);
    // Compares addresses, not values: equal corners are allowed in two collectors, the same corner
    // object is not.
    for (const auto& c : gen->Collectors())
        for (const auto& v : c->Corners())
            for (const auto& other : gen->Collectors())
                if (other != c)
                    for (const auto& w : other->Corners()) EXPECT_NE(v.get(), w.get());
    // Four sides, each of its own normal, four corners a side.
    EXPECT_EQ(gen->Collectors()[0]->Corners().size(), 16u);
    XalFree(model);
}

TEST_F(ASEGenerate, BadSourcesAreLoadErrors) {
    {
        TAseSketch s;
        // Face 1 asks for vertex 3 where only 0 to 2 exist. The error must count faces from 0, as
        // the file does, and name the object.
        s.Faces = {{0, 1, 2}, {0, 1, 3}};
        TSketchModel m(s.Text());
        try {
            SketchFrame(m);
            ADD_FAILURE() << "no error";
        } catch (const EASEGenerationError& e) {
            EXPECT_NE(std::string(e.what()).find("La face 1"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("[Objet]"), std::string::npos) << e.what();
        }
    }
    {
        TAseSketch s;
        // The last index, 9, points past the three texture vertices, while the face's vertex
        // indices are good: texture indices are checked on their own.
        s.Faces = {{0, 1, 2, 0, 0, 1, 9}};
        TSketchModel m(s.Text());
        EXPECT_THROW(SketchFrame(m), EASEGenerationError);
    }
    {
        TAseSketch s;
        TSketchModel m(s.Text());
        try {
            SketchFrame(m, 0, "Absent");
            ADD_FAILURE() << "no error";
        } catch (const EASEGenerationError& e) {
            EXPECT_EQ(std::string(e.what()), "Le GeomObject [Absent] n'existe pas dans le fichier [Data\\XFiles3\\Sketch.ASE]");
        }
    }
    {
        // A model read from a cache may hold what the parser would refuse.
        TAseSketch s;
        TSketchModel m(s.Text());
        auto* o = static_cast<TMemASEGeomObject*>(m.M->GeomObjectList->GetItem(0));
        // Changed after parsing, so the refusal has to come from the preparation of the frame and
        // not from the parser.
        static_cast<TMemASEMeshVertex*>(o->Mesh->VertexList->GetItem(1))->vector.y = std::numeric_limits<float>::quiet_NaN();
        EXPECT_THROW(SketchFrame(m), EASEGenerationError);
    }
}

// The figure's frames follow its mesh animation: each frame its own positions.
TEST_F(ASEGenerate, FigureFramesFollowTheMeshAnimation) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    TMemASE* model = ParseASEFile(std::string(root) + "/data/Kardun/Data/XFiles3/Demo/FigurineLOD0.ASE");
    TASEFrameRequest r;
    r.SourcePath = "Data\\XFiles3\\Demo\\FigurineLOD0.ASE";
    std::vector<std::vector<TD3DVector>> frames;
    for (int n = 0; n < 4; ++n) {
        TD3DMatrix local;
        auto gen = PrepareASEFrame(*model, n, r, local);
        EXPECT_GT(gen->FaceCount(), 0u);
        // The positions are kept outside the loop because the generator goes away at the end of
        // each turn.
        frames.push_back(gen->Recorder().Positions().Items());
    }
    // A different number of positions already counts as a change, and testing the size first keeps
    // std::equal inside the shorter list. Frames are compared with frame 0 only, not with one
    // another.
    for (int n = 1; n < 4; ++n) EXPECT_NE(frames[size_t(n)].size() == frames[0].size() &&
                                              std::equal(frames[0].begin(), frames[0].end(), frames[size_t(n)].begin(),
                                                         [](const TD3DVector& a, const TD3DVector& b) { return VecEquals(a, b); }),
                                          true)
                                    << "frame " << n << " repeats frame 0";
    XalFree(model);
}

// ---- display parts ----

namespace {

// Holds what BuildMeshParts fills in, so a test can read parts after the generator and the model
// are gone.
class ASEParts : public MeshFixture {
protected:
    static void SetUpTestSuite() { RegisterRenderSceneClasses(); }
    // Parts and materials are released here and the lists emptied, then the corrector, and the
    // base fixture closes down last.
    void TearDown() override {
        for (ZIDMeshForXFile* p : Parts) XalFree(p);
        for (TXFileMaterial* m : Materials) XalFree(m);
        Parts.clear();
        Materials.clear();
        XalFree(Corrector);
        MeshFixture::TearDown();
    }
    void Build(TXalXFileGenerator_FromASE& gen) {
        // Made at the first build and kept for later ones in the same test.
        if (!Corrector) Corrector = XalNew<ZIDMeshForXFile_TileCorrector_Brutal>();
        gen.BuildMeshParts(Parts, Materials, Corrector);
    }
    // The generator is a temporary that lasts until the build returns, and m outlives it. The
    // parts are read after both have been released.
    void Build(const TAseSketch& s) {
        TSketchModel m(s.Text());
        Build(*SketchFrame(m));
    }
    std::vector<ZIDMeshForXFile*> Parts;
    std::vector<TXFileMaterial*> Materials;
    ZIDMeshForXFile_TileCorrector_Brutal* Corrector = nullptr;
};

}  // namespace

// Mirroring y turns a triangle inside out, so two indices are exchanged, (0, 1, 2) becoming (0, 2,
// 1), to keep the front in front. The vertices themselves stay in file order.
TEST_F(ASEParts, MirroredTriangleTurnsItsWinding) {
    TAseSketch s;
    s.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}};
    Build(s);
    ASSERT_EQ(Parts.size(), 1u);
    ZIDMeshForXFile* p = Parts[0];
    EXPECT_EQ(p->GetTypeVertex(), TypeVertex(TVertexTypeKind::Vertex));
    ASSERT_EQ(p->GetVertexCount(), 3);
    ASSERT_EQ(p->GetIndexCount(), 3);
    EXPECT_EQ(p->Indices()[0], 0);
    EXPECT_EQ(p->Indices()[1], 2);
    EXPECT_EQ(p->Indices()[2], 1);
    EXPECT_FLOAT_EQ(Read(p, 2).y, -2);
    EXPECT_EQ(p->Published_TextureName, "Data\\XFiles3\\Tex.TGA");  // the bitmap's name alone, beside the source
    EXPECT_EQ(p->Material.Diffuse.R, 1);
    EXPECT_EQ(p->Material.Diffuse.A, 1);
    // The sketch has no self-illumination, so only the constant 0.2 is left; the crate's test
    // shows the same sum limited to 1.
    EXPECT_FLOAT_EQ(p->Material.Emissive.R, 0.2f);
    ASSERT_EQ(Materials.size(), 1u);
    EXPECT_TRUE(Materials[0]->Diffuse);
}

// A lit two-sided part doubles its vertices, each back vertex right after its front one, because
// the back needs an opposite normal. A front triangle (0, 4, 2) has the back (1, 3, 5): one added
// to each index and the last two exchanged.
TEST_F(ASEParts, TwoSidedLitPartHasItsBackFace) {
    TAseSketch s;
    s.Materials = {{"Double", 0, true}};
    Build(s);
    ASSERT_EQ(Parts.size(), 1u);
    ZIDMeshForXFile* p = Parts[0];
    ASSERT_EQ(p->GetVertexCount(), 6);
    ASSERT_EQ(p->GetIndexCount(), 6);
    const uint16_t* ix = p->Indices();
    EXPECT_EQ(ix[3], ix[0] + 1);
    EXPECT_EQ(ix[4], ix[2] + 1);  // (a + 1, b + 1, c + 1): the other way round
    EXPECT_EQ(ix[5], ix[1] + 1);
    // Eight floats of a front vertex and of its back twin. Float 0 is the position's x, the same
    // on both sides; float 5 is the normal's z, which changes sign.
    float front[8], back[8];
    std::memcpy(front, p->Vertex(0), sizeof front);
    std::memcpy(back, p->Vertex(1), sizeof back);
    EXPECT_EQ(back[0], front[0]);
    EXPECT_EQ(back[5], -front[5]);
    EXPECT_FALSE(p->NoCulling);  // lit: the back face is drawn by its own triangles
}

TEST_F(ASEParts, UTilesAreCutIntoTheUnitSquare) {
    // Here u = -0.5 + x / 2, so it crosses 0 at x = 1 and 1 at x = 3. The surface falls into
    // strips 0 to 1, 1 to 3 and 3 to 4, whose u is shifted by whole tiles into 0 to 1.
    TAseSketch s;  // u from -0.5 to 1.5: tiles -1, 0 and 1
    s.Vertices = {{0, 0, 0}, {4, 0, 0}, {0, 1, 0}, {4, 1, 0}};
    s.TVertices = {{-0.5f, 0, 0}, {1.5f, 0, 0}, {-0.5f, 1, 0}, {1.5f, 1, 0}};
    s.Faces = {{0, 1, 2, 0, 0, 1, 2}, {1, 3, 2, 0, 1, 3, 2}};
    Build(s);
    ASSERT_EQ(Parts.size(), 1u);
    ZIDMeshForXFile* p = Parts[0];
    // The source has two triangles; cutting them at the tile borders has to give more.
    EXPECT_GT(p->GetTriangleCount(), 2);
    float minX = 1e9f, maxX = -1e9f;
    for (int i = 0; i < p->GetVertexCount(); ++i) {
        const TTestVertex v = Read(p, i);
        EXPECT_GE(v.u, -0.0001f);
        EXPECT_LE(v.u, 1.0001f);
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
    }
    EXPECT_FLOAT_EQ(minX, 0);  // the whole surface is still there
    EXPECT_FLOAT_EQ(maxX, 4);
}

TEST_F(ASEParts, MaterialKindsOfTheCrate) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    TMemASE* model = ParseASEFile(std::string(root) + "/data/Kardun/Data/XFiles3/Demo/CaisseLOD0.ASE");
    TASEFrameRequest r;
    r.SourcePath = "Data\\XFiles3\\Demo\\CaisseLOD0.ASE";
    TD3DMatrix local;
    // The generator is a temporary that ends with this statement, so the model can be released on
    // the next line.
    Build(*PrepareASEFrame(*model, 0, r, local));
    XalFree(model);
    // Planks: diffuse (lit) and self-illuminated (unlit); bars: two-sided diffuse.
    ASSERT_EQ(Parts.size(), 3u);
    // Two collectors give three parts: the planks' eight faces are built twice, once lit and once
    // for the self-illumination map, and the bars once.
    EXPECT_EQ(Parts[0]->GetTypeVertex(), TypeVertex(TVertexTypeKind::Vertex));
    EXPECT_EQ(Parts[0]->GetTriangleCount(), 8);
    EXPECT_EQ(Parts[1]->GetTypeVertex(), TypeVertex(TVertexTypeKind::Small_L_Vertex));
    EXPECT_TRUE(Parts[1]->SelfIllum);
    EXPECT_FLOAT_EQ(Parts[1]->Material.Emissive.R, 1.0f);  // min(self-illumination 1 + 0.2, 1)
    EXPECT_EQ(Parts[2]->GetTriangleCount(), 8);              // 4 faces, twice
    EXPECT_EQ(Parts[2]->Published_TextureName, "Data\\XFiles3\\Demo\\Grille.TGA");
}

TEST_F(ASEParts, MapWithoutBitmapIsALoadError) {
    TAseSketch s;
    std::string text = s.Text();
    const std::string bitmap = "*BITMAP \"D:\\X\\Tex.tga\"";
    // The literal has to match what Text() writes. If it did not, find would give npos and replace
    // would throw std::out_of_range, so a changed sketch cannot pass unnoticed.
    text.replace(text.find(bitmap), bitmap.size(), "*BITMAP \"\"");
    TSketchModel m(text);
    // Outside the try block on purpose: preparing the frame accepts such a map, and the error
    // belongs to the building of parts. The message names the map, not the material.
    auto gen = SketchFrame(m);
    try {
        Build(*gen);
        ADD_FAILURE() << "no error";
    } catch (const EASEGenerationError& e) {
        EXPECT_EQ(std::string(e.what()), "Erreur dans le fichier [Data\\XFiles3\\Sketch.ASE]\r\nUn materiel n'a pas de texture : [Nom = Map].");
    }
}

// Past what 16-bit indices reach, a collector's faces go to several parts.
TEST_F(ASEParts, SeventyThousandCornersSplitThePart) {
    // Fills a generator by hand instead of going through PrepareASEFrame, which spares writing and
    // parsing a huge text. The recorder hands out indices, the collector makes corners from them,
    // and faces are made of corners, in that order.
    TSketchModel m(TAseSketch().Text());
    TXalXFileGenerator_FromASE gen(*m.M, "Data\\XFiles3\\Big.ASE");
    TXalASEMesh* c = gen.CollectorFor(0, 0);
    const int t = gen.Recorder().AddTexCoord(0.5f, 0.5f), n = gen.Recorder().AddNormal({0, 0, 1});
    std::vector<TXalASED3DVertexObject*> corners;
    // x grows by 1 with each corner, far more than the welding distance, so no two corners merge
    // and the count stays at 70002.
    for (int i = 0; i < 70002; ++i) corners.push_back(c->Corner(gen.Recorder().AddPosition({float(i), float(i % 7), 0}), t, n));
    for (size_t i = 0; i + 2 < corners.size(); i += 3) c->AddFace(corners[i], corners[i + 1], corners[i + 2]);
    Build(gen);
    ASSERT_EQ(Parts.size(), 2u);
    // No corner is shared between triangles, so the split neither repeats nor loses a vertex: the
    // sum is still 70002, in 23334 triangles.
    EXPECT_EQ(Parts[0]->GetVertexCount() + Parts[1]->GetVertexCount(), 70002);
    // 65536 vertices is the most that indices 0 to 65535 can reach.
    EXPECT_LE(Parts[0]->GetVertexCount(), 65536);
    EXPECT_EQ(Parts[0]->GetTriangleCount() + Parts[1]->GetTriangleCount(), 70002 / 3);
    for (ZIDMeshForXFile* p : Parts)
        for (int i = 0; i < p->GetIndexCount(); ++i) ASSERT_LT(p->Indices()[i], p->GetVertexCount());
}

// A "$" group: its own objects only, placed by the group's node matrix; the scale applies.
TEST_F(ASEGenerate, GroupSelectionAndScale) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    TMemASE* model = ParseASEFile(std::string(root) + "/data/Kardun/Data/XFiles3/Demo/ArbreLOD0.ASE");
    TASEFrameRequest r;
    r.SourcePath = "Data\\XFiles3\\Demo\\ArbreLOD0.ASE";
    TD3DMatrix local;
    auto whole = PrepareASEFrame(*model, 0, r, local);
    EXPECT_TRUE(MatrixEquals(local, kIdentityMatrix));
    r.GroupName = "feuilles";  // names compared without regard to case
    auto leaves = PrepareASEFrame(*model, 0, r, local);
    // Fewer faces than the whole tree but more than none: the name selected something, and not
    // everything.
    EXPECT_LT(leaves->FaceCount(), whole->FaceCount());
    EXPECT_GT(leaves->FaceCount(), 0u);
    EXPECT_FLOAT_EQ(local.m[3][2], 2.0f);  // the group's head stands at z = 2
    // In the group's space, the leaves (the top of the tree) lie 2 lower than in the model's.
    EXPECT_NEAR(leaves->Recorder().BoxMax().z, whole->Recorder().BoxMax().z - 2, 1e-4);
    // The request keeps its group, so this is the same selection enlarged. The box is measured in
    // the group's space, where doubling the scale doubles its bounds.
    r.Scale = 2;
    auto scaled = PrepareASEFrame(*model, 0, r, local);
    EXPECT_NEAR(scaled->Recorder().BoxMax().x, 2 * leaves->Recorder().BoxMax().x, 1e-4);
    EXPECT_NEAR(scaled->Recorder().BoxMin().y, 2 * leaves->Recorder().BoxMin().y, 1e-4);
    r.GroupName = "Absent";
    EXPECT_THROW(PrepareASEFrame(*model, 0, r, local), EASEGenerationError);
    XalFree(model);
}

// One object by name: its vertices in its own space (mirrored), its node matrix as the frame's
// local matrix, so that placing them gives back the file's positions.
TEST_F(ASEGenerate, ObjectSelectionIsInTheObjectsSpace) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    TMemASE* model = ParseASEFile(std::string(root) + "/data/Kardun/Data/XFiles3/Demo/FigurineLOD0.ASE");
    TASEFrameRequest r;
    r.SourcePath = "Data\\XFiles3\\Demo\\FigurineLOD0.ASE";
    // Lower case here, "Tete" in the lookup below: both must find the same object.
    r.GeomObjectName = "tete";
    TD3DMatrix local;
    auto gen = PrepareASEFrame(*model, 0, r, local);
    EXPECT_EQ(gen->FaceCount(), 12u);
    const TMemASEGeomObject* o = model->FindGeomObject("Tete");
    ASSERT_NE(o, nullptr);
    // The mirror is its own inverse, so applying it again gives back the unmirrored vertex.
    const TD3DMatrix c = MatrixScaling(1, -1, 1);
    // Undoes the mirror, applies the node matrix, and expects to meet a vertex of the file within
    // 0.0001. The whole vertex list is searched because welding may have changed the numbering.
    for (const TD3DVector& q : gen->Recorder().Positions().Items()) {
        TD3DVector unmirrored, placed;
        VecTransformPoint(q, c, unmirrored);
        VecTransformPoint(unmirrored, o->NodeTM->GetMatrix(), placed);
        bool found = false;
        for (int i = 0; i < o->Mesh->VertexList->GetCount(); ++i)
            found = found || VecNear(static_cast<TMemASEMeshVertex*>(o->Mesh->VertexList->GetItem(i))->vector, placed, 1e-4f);
        EXPECT_TRUE(found) << VecToText(placed);
    }
    XalFree(model);
}

// Textures are looked for beside the source, then in the shared folder; a self-illuminated part
// whose texture has alpha between black and white is semi-transparent.
TEST_F(ASEParts, TexturesFoundInTheDataTree) {
    TTempFolder temp;
    const std::string root = temp.Path + "/Kardun/";
    auto* db = XalNew<TQDLDatabase>();
    TTarga* t = TTarga::CreateSize(4, 4);
    // One column in four has alpha 0x80, the rest 0xFF, with the same colour throughout: only
    // alpha can make the part semi-transparent.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) t->SetArgb(x, y, (x == 1 ? 0x80000000u : 0xFF000000u) | 0x00806040u);
    t->HasAlpha = true;
    t->ColorDepth = cd32bit;
    platform::CreateFolders(root + "Data/RMTexture2");
    platform::CreateFolders(root + "Data/XFiles3");
    // Saved in the shared folder alone; Data/XFiles3 exists but stays empty, so the search beside
    // the source has to fail first.
    t->SaveToFile(root + "Data/RMTexture2/Tex.TGA");
    XalFree(t);
    // Done once the folders and the texture are on disk and before the directory manager is made,
    // so that no earlier view of the folders is used.
    platform::ClearFolderCache();
    TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(root);
    TAseSketch s;
    // Folder and letter case differ from the saved file; the lookup has to go by the file name
    // alone and disregard case.
    s.ExtraMaps = "*MAP_SELFILLUM {\n*MAP_NAME \"Glow\"\n*BITMAP \"C:\\Art\\tex.tga\"\n}\n";
    Build(s);
    // Released in the reverse order of their creation, after the build, which is the step that
    // looks for textures.
    XalFree(dm);
    XalFree(db);
    ASSERT_EQ(Parts.size(), 2u);
    EXPECT_EQ(Parts[0]->Published_TextureName, "Data\\RMTexture2\\Tex.TGA");
    // The lit part uses the same texture and stays opaque: alpha in the image alone is not enough,
    // the part must be self-illuminated as well.
    EXPECT_FALSE(Parts[0]->SemiTransparent);
    EXPECT_TRUE(Parts[1]->SelfIllum);
    EXPECT_EQ(Parts[1]->GetTypeVertex(), TypeVertex(TVertexTypeKind::Small_L_Vertex));
    EXPECT_TRUE(Parts[1]->SemiTransparent);
}
