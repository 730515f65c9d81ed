#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "qdl/parsing/QDLNesting.h"
#include "render/scene/ase/ASEParse.h"
#include "render/scene/ase/MemASE.h"

namespace {

struct TFree {
    void operator()(TSuperXalObject* o) const { XalFree(o); }
};
using TModel = std::unique_ptr<TMemASE, TFree>;

TModel Parse(const std::string& text) { return TModel(ParseASEText(text, "Snippet.ASE")); }

const char* const kBox = R"(*3DSMAX_ASCIIEXPORT	200
*COMMENT "AsciiExport Version  2,00"
*SCENE {
	*SCENE_FILENAME "Caisse.max"
	*SCENE_FIRSTFRAME 0
	*SCENE_LASTFRAME 3
	*SCENE_FRAMESPEED 30
	*SCENE_TICKSPERFRAME 160
	*SCENE_BACKGROUND_STATIC 0.0000	0.0000	0.0000
	*SCENE_AMBIENT_STATIC 0.5000	-0.25	+1
}
*MATERIAL_LIST {
	*MATERIAL_COUNT 1
	*MATERIAL 0 {
		*MATERIAL_NAME "Bois"
		*MATERIAL_CLASS "Multi/Sub-Object"
		*MATERIAL_AMBIENT 0.1 0.2 0.3
		*MATERIAL_SHINE 0.1000
		*MATERIAL_SHADING Blinn
		*MATERIAL_SELFILLUM 1.0000
		*MATERIAL_TWOSIDED
		*MATERIAL_FALLOFF In
		*MATERIAL_XP_TYPE Filter
		*MAP_SELFILLUM {
			*MAP_NAME "Lueur"
			*MAP_CLASS "Bitmap"
			*MAP_SUBNO 5
			*MAP_AMOUNT 1.0000
			*BITMAP "C:\Max\Caisse.tga"
			*UVW_U_TILING 3.0000
			*UVW_NOISE_AMT 1.0000
		}
		*MAP_DIFFUSE {
			*MAP_NAME "Planches"
			*MAP_GENERIC {
				*MAP_NAME "Bruit"
				*MAP_SUBNO 1
			}
			*BITMAP "Caisse.tga"
		}
		*NUMSUBMTLS 1
		*SUBMATERIAL 0 {
			*MATERIAL_NAME "Sub"
		}
	}
}
*GEOMOBJECT {
	*NODE_NAME "Caisse"
	*NODE_TM {
		*NODE_NAME "Caisse"
		*INHERIT_POS 0 0 1
		*TM_ROW3 1.0 -2.0 3.0
		*TM_SCALE 1.0 1.0 1.0
	}
	*MESH {
		*TIMEVALUE 0
		*MESH_NUMVERTEX 3
		*MESH_NUMFACES 1
		*MESH_VERTEX_LIST {
			*MESH_VERTEX    0	-1.0	0.0	0.0
			*MESH_VERTEX    1	1.0	0.0	0.0
			*MESH_VERTEX    2	0.0	1.5e1	0.0
		}
		*MESH_FACE_LIST {
			*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    0 CA:    1	 *MESH_SMOOTHING 1,4 	*MESH_MTLID 2
		}
		*MESH_NUMTVERTEX 1
		*MESH_TVERTLIST {
			*MESH_TVERT 0	0.25	0.75	0.0
		}
		*MESH_TFACELIST {
			*MESH_TFACE 0	0	0	0
		}
		*MESH_NORMALS {
			*MESH_FACENORMAL 0	0.0	0.0	1.0
				*MESH_VERTEXNORMAL 0	0.0	0.0	1.0
				*MESH_VERTEXNORMAL 1	0.0	0.0	1.0
				*MESH_VERTEXNORMAL 2	0.0	0.0	1.0
		}
	}
	*PROP_MOTIONBLUR 0
	*PROP_CASTSHADOW 1
	*PROP_RECVSHADOW 0
	*MATERIAL_REF 0
}
)";

}  // namespace

TEST(ASEParse, SnippetFillsTheModel) {
    TModel m = Parse(kBox);
    ASSERT_NE(m->scene, nullptr);
    EXPECT_EQ(m->scene->FileName, "Caisse.max");
    EXPECT_EQ(m->scene->TicksPerFrame, 160);
    EXPECT_FLOAT_EQ(m->scene->AmbientStatic.y, -0.25f);
    EXPECT_FLOAT_EQ(m->scene->AmbientStatic.z, 1.0f);

    ASSERT_EQ(m->MaterialList->GetCount(), 1);
    auto* mat = static_cast<TMemASEMaterial*>(m->MaterialList->GetItem(0));
    EXPECT_EQ(mat->Material1->Name, "Bois");
    EXPECT_EQ(mat->Material1->Classe, "Multi/Sub-Object");
    EXPECT_FLOAT_EQ(mat->Material1->Ambient.z, 0.3f);
    EXPECT_EQ(mat->Material2->Shading, "Blinn");
    EXPECT_TRUE(mat->Material2->TwoSided);
    EXPECT_FALSE(mat->Material2->FaceMap);
    ASSERT_EQ(mat->XTypeAfter->MapList->GetCount(), 2);  // file order, each of its kind
    ASSERT_NE(mat->FindSelfIllumMap(), nullptr);
    EXPECT_EQ(mat->XTypeAfter->MapList->GetItem(0), mat->FindSelfIllumMap());
    EXPECT_EQ(mat->FindSelfIllumMap()->Bitmap, "C:\\Max\\Caisse.tga");
    EXPECT_EQ(mat->FindSelfIllumMap()->SubNo, 5);
    EXPECT_FLOAT_EQ(mat->FindSelfIllumMap()->UVW_U_Tiling, 3);
    EXPECT_FLOAT_EQ(mat->FindSelfIllumMap()->UVW_Noise_Amt, 1);
    ASSERT_NE(mat->FindDiffuseMap(), nullptr);
    ASSERT_EQ(mat->FindDiffuseMap()->MapGenericList->GetCount(), 1);
    EXPECT_EQ(static_cast<TMemASEMapGeneric*>(mat->FindDiffuseMap()->MapGenericList->GetItem(0))->Name, "Bruit");
    ASSERT_EQ(mat->SubMaterialList->GetCount(), 1);
    EXPECT_EQ(static_cast<TMemASEMaterial*>(mat->SubMaterialList->GetItem(0))->Material1->Name, "Sub");

    TMemASEGeomObject* box = m->FindGeomObject("caisse");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->NodeTM->INHERIT_POS.v[2], 1);
    EXPECT_FLOAT_EQ(box->NodeTM->TM_ROW3.y, -2);
    EXPECT_EQ(box->CastShadow, 1);
    TMemASEMesh* mesh = box->Mesh;
    ASSERT_EQ(mesh->VertexList->GetCount(), 3);
    EXPECT_FLOAT_EQ(static_cast<TMemASEMeshVertex*>(mesh->VertexList->GetItem(0))->vector.x, -1);
    EXPECT_FLOAT_EQ(static_cast<TMemASEMeshVertex*>(mesh->VertexList->GetItem(2))->vector.y, 15);
    ASSERT_EQ(mesh->FaceList->GetCount(), 1);
    auto* face = static_cast<TMemASEMeshFace*>(mesh->FaceList->GetItem(0));
    EXPECT_EQ(face->c, 2);
    EXPECT_EQ(face->ab, 1);
    EXPECT_EQ(face->ca, 1);
    ASSERT_EQ(face->MESH_SMOOTHINGIntegerList->GetCount(), 2);
    EXPECT_EQ(face->MESH_SMOOTHINGIntegerList->GetItem(1), 4);
    EXPECT_EQ(face->MESH_MTLID, 2);
    EXPECT_FLOAT_EQ(static_cast<TMemASEMeshVertex*>(mesh->TVertexList->GetItem(0))->vector.y, 0.75f);
    ASSERT_EQ(mesh->NormalsList->GetCount(), 1);
    EXPECT_EQ(static_cast<TMemASEMeshNormal*>(mesh->NormalsList->GetItem(0))->NormalList->GetCount(), 3);
}

// A mesh's records live in blocks of their mesh. Whatever a caller does to its lists before
// the release (an item freed on its own, items out of order, a list emptied with its items, a
// line holding more records than the block was counted for), every record is released once and
// the others still read right (the sanitizer and the leak check see the rest).
TEST(ASEParse, MeshRecordsSurviveWhatCallersDoToTheirLists) {
    std::string twoOnALine = kBox;
    const std::string last = "*MESH_VERTEX    2\t0.0\t1.5e1\t0.0";
    twoOnALine.replace(twoOnALine.find(last), last.size(), last + " *MESH_VERTEX 3 7 8 9");
    const struct {
        const char* What;
        void (*Change)(TMemASEMesh*);
    } kCases[] = {
        {"a vertex freed on its own",
         [](TMemASEMesh* m) {
             auto* v = static_cast<TSuperXalObject*>(m->VertexList->GetItem(0));
             m->VertexList->Delete(0);
             ASSERT_TRUE(m->VertexList->ForgetOwnedItem(v));
             XalFree(v);
             EXPECT_FLOAT_EQ(static_cast<TMemASEMeshVertex*>(m->VertexList->GetItem(1))->vector.y, 15.0f);
         }},
        {"vertices out of order",
         [](TMemASEMesh* m) {
             void* a = m->VertexList->GetItem(0);
             m->VertexList->Put(0, m->VertexList->GetItem(2));
             m->VertexList->Put(2, a);
         }},
        {"normals emptied with their items", [](TMemASEMesh* m) { m->NormalsList->ClearAndFree(); }},
        {"a face normal's corners emptied",
         [](TMemASEMesh* m) { static_cast<TMemASEMeshNormal*>(m->NormalsList->GetItem(0))->NormalList->ClearAndFree(); }},
        // What a placed face or face normal holds is released as it is, not as the builder made it.
        {"a face's smoothing list and a face normal's vector put in by the caller",
         [](TMemASEMesh* m) {
             auto* f = static_cast<TMemASEMeshFace*>(m->FaceList->GetItem(0));
             XalFree(f->MESH_SMOOTHINGIntegerList);
             f->MESH_SMOOTHINGIntegerList = XalNew<TIntegerList>();
             f->MESH_SMOOTHINGIntegerList->Add(9);
             auto* n = static_cast<TMemASEMeshNormal*>(m->NormalsList->GetItem(0));
             XalFree(n->FaceNormal);
             n->FaceNormal = XalNew<TMemASEMeshVertexNormal>();
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.What);
        TModel m = Parse(kBox);
        auto* geom = static_cast<TMemASEGeomObject*>(m->GeomObjectList->GetItem(0));
        ASSERT_EQ(geom->Mesh->VertexList->GetCount(), 3);
        c.Change(geom->Mesh);
    }
    {
        // Watched records hear of their release, whichever way their mesh releases them.
        TModel m = Parse(kBox);
        TMemASEMesh* mesh = static_cast<TMemASEGeomObject*>(m->GeomObjectList->GetItem(0))->Mesh;
        auto* normal = static_cast<TMemASEMeshNormal*>(mesh->NormalsList->GetItem(0));
        TXalReleaseSpy face(static_cast<TSuperXalObject*>(mesh->FaceList->GetItem(0)));
        TXalReleaseSpy smoothing(static_cast<TMemASEMeshFace*>(mesh->FaceList->GetItem(0))->MESH_SMOOTHINGIntegerList);
        TXalReleaseSpy normals(normal), faceNormal(normal->FaceNormal), corners(normal->NormalList);
        m.reset();
        EXPECT_TRUE(face.Released() && smoothing.Released() && normals.Released() && faceNormal.Released() && corners.Released());
    }
    {
        // So do the records a face and a face normal hold, the mesh's or a caller's.
        TModel m = Parse(kBox);
        TMemASEMesh* mesh = static_cast<TMemASEGeomObject*>(m->GeomObjectList->GetItem(0))->Mesh;
        auto* normal = static_cast<TMemASEMeshNormal*>(mesh->NormalsList->GetItem(0));
        TXalReleaseSpy smoothing(static_cast<TMemASEMeshFace*>(mesh->FaceList->GetItem(0))->MESH_SMOOTHINGIntegerList);
        TXalReleaseSpy corner(static_cast<TSuperXalObject*>(normal->NormalList->GetItem(0)));
        XalFree(normal->FaceNormal);
        normal->FaceNormal = XalNew<TMemASEMeshVertexNormal>();
        TXalReleaseSpy putIn(normal->FaceNormal);
        m.reset();
        EXPECT_TRUE(smoothing.Released() && corner.Released() && putIn.Released());
    }
    TModel m = Parse(twoOnALine);
    const TNewList* vertices = static_cast<TMemASEGeomObject*>(m->GeomObjectList->GetItem(0))->Mesh->VertexList;
    ASSERT_EQ(vertices->GetCount(), 4);
    EXPECT_FLOAT_EQ(static_cast<TMemASEMeshVertex*>(vertices->GetItem(3))->vector.z, 9.0f);
}

TEST(ASEParse, TokenNames) {
    EXPECT_EQ(ASELexClass::NameOfToken(52), "NameValue");
    EXPECT_EQ(ASELexClass::NameOfToken(58), "\n");
    EXPECT_EQ(ASELexClass::NameOfToken(61), "COMMENT");
    EXPECT_EQ(ASELexClass::NameOfToken(109), "BITMAP_FILTER");
    EXPECT_EQ(ASELexClass::NameOfToken(112), "HELPEROBJECT");
    EXPECT_EQ(ASELexClass::NameOfToken(216), "CONTROL_BEZIER_POS_KEY");
    EXPECT_EQ(ASELexClass::NameOfToken(229), "CONTROL_TCB_ROT_KEY");
    EXPECT_EQ(ASELexClass::NameOfToken(230), "Token Not Found");
    EXPECT_EQ(ASELexClass::NameOfToken(0), "Token Not Found");
}

// Each bad text is an error naming the file and the line, never a crash, and the parse after
// it still works (nothing of the failed one is left behind).
TEST(ASEParse, BadInputIsAnErrorNamingItsLine) {
    std::string deep = "*3DSMAX_ASCIIEXPORT 200\n*MATERIAL_LIST {\n";
    for (int i = 0; i <= kQDLMaxNesting; ++i) deep += "*SUBMATERIAL 0 {\n";
    std::string skipped;
    for (int i = 0; i <= kQDLMaxNesting; ++i) skipped += "*COMMENT {\n";
    const struct {
        const char* what;
        std::string text;
        int line;
    } rows[] = {
        {"truncated", "*3DSMAX_ASCIIEXPORT 200\n*SCENE {\n\t*SCENE_FIRSTFRAME 0\n", 0},
        {"unknown keyword", "*3DSMAX_ASCIIEXPORT 200\n*SCENE {\n*SCENE_NOSUCH 1\n}\n", 3},
        {"integer overflow", "*SCENE {\n*SCENE_FIRSTFRAME 4294967296\n}\n", 2},
        {"float overflow", "*GEOMOBJECT {\n*WIREFRAME_COLOR 1e39 0 0\n}\n", 2},
        {"missing values", "*GEOMOBJECT {\n*MESH {\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 1.0\n}\n}\n}\n", 4},
        {"face without corners", "*GEOMOBJECT {\n*MESH {\n*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0\n}\n}\n}\n", 4},
        {"unbalanced", "*SCENE {\n}\n}\n", 3},
        {"too deep", deep, kQDLMaxNesting + 2},
        // The model is built as the text is read: a line it refuses early does not hide a
        // syntax error further on, which the grammar names first.
        {"a bad line, then a bad token", "*GEOMOBJECT {\n*MESH {\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 1.0\n}\n}\n}\n*SCENE {\n*SCENE_NOSUCH 1\n}\n", 9},
        {"too deep where nothing is kept", skipped, kQDLMaxNesting + 1},
    };
    for (const auto& r : rows) {
        try {
            Parse(r.text);
            ADD_FAILURE() << r.what << ": no error";
        } catch (const EASEParseError& e) {
            EXPECT_EQ(e.File(), "Snippet.ASE") << r.what;
            if (r.line) EXPECT_EQ(e.Line(), r.line) << r.what << ": " << e.what();
        }
    }
    EXPECT_NO_THROW(Parse(kBox));
}

TEST(ASEParse, MissingFileIsAnError) {
    EXPECT_THROW(ParseASEFile("/nonexistent/Nothing.ASE"), EASEParseError);
}

// The demo meshes parse into what they hold.
TEST(ASEParse, DemoFiles) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const std::string demo = std::string(root) + "/data/Kardun/Data/XFiles3/Demo/";

    TModel caisse(ParseASEFile(demo + "CaisseLOD0.ASE"));
    auto* multi = static_cast<TMemASEMaterial*>(caisse->MaterialList->GetItem(0));
    ASSERT_EQ(multi->SubMaterialList->GetCount(), 2);
    auto* lit = static_cast<TMemASEMaterial*>(multi->SubMaterialList->GetItem(0));
    auto* twoSided = static_cast<TMemASEMaterial*>(multi->SubMaterialList->GetItem(1));
    EXPECT_NE(lit->FindSelfIllumMap(), nullptr);
    EXPECT_TRUE(twoSided->Material2->TwoSided);
    ASSERT_NE(caisse->FindGeomObject("Caisse"), nullptr);
    EXPECT_EQ(caisse->FindGeomObject("Caisse")->Mesh->FaceList->GetCount(), 12);

    TModel fig(ParseASEFile(demo + "FigurineLOD0.ASE"));
    EXPECT_EQ(fig->scene->LastFrame, 3);
    TMemASEGroup* g = fig->FindGroup("figurine");
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->GetHead(), nullptr);
    EXPECT_EQ(g->GetHead()->NodeName, "FigurineTete");
    EXPECT_EQ(g->GetHead()->TMAnimation->ControlPosSampleList->GetCount(), 4);
    TMemASEGeomObject* body = fig->FindGeomObject("Corps");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->MeshAnimation, nullptr);
    EXPECT_EQ(body->MeshAnimation->MeshList->GetCount(), 4);
    TMemASEGeomObject* head = fig->FindGeomObject("Tete");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->TMAnimation->ControlRotSampleList->GetCount(), 4);
    // The body follows the group's walk, half a unit per frame along x; the head follows the
    // body and nods about its own pivot on top.
    TD3DVector p;
    VecTransformPoint({0, 0, 0}, body->GetAnimatedTransform(fig.get(), 2 * 160), p);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    VecTransformPoint({0, 0, 1.9f}, head->GetAnimatedTransform(fig.get(), 3 * 160), p);
    EXPECT_NEAR(p.x, 1.5f, 1e-5f);
    EXPECT_NEAR(p.z, 1.9f, 1e-5f);

    for (const char* name : {"ArbreLOD0.ASE", "ArbreLOD1.ASE"}) {
        TModel arbre(ParseASEFile(demo + name));
        ASSERT_NE(arbre->FindGroup("Feuilles"), nullptr) << name;
        EXPECT_NE(arbre->FindGeomObject("Feuillage"), nullptr) << name;
        EXPECT_EQ(arbre->FindTopGeomObject("Feuillage"), nullptr) << name;
    }
}

// Cut or damaged anywhere, a demo mesh is a model or an error naming the file, never a crash,
// a hang or a leak.
TEST(ASEParse, TruncatedAndDamagedDemoFile) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::FILE* f = std::fopen((std::string(root) + "/data/Kardun/Data/XFiles3/Demo/CaisseLOD0.ASE").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    auto parses = [](const std::string& t) {
        try {
            Parse(t);
            return true;
        } catch (const EASEParseError& e) {
            EXPECT_EQ(e.File(), "Snippet.ASE");
            return false;
        }
    };
    int refused = 0;
    for (size_t cut = 0; cut < text.size(); cut += 61) refused += parses(text.substr(0, cut)) ? 0 : 1;
    EXPECT_GT(refused, 0);
    unsigned seed = 12345;
    for (int i = 0; i < 150; ++i) {
        std::string damaged = text;
        seed = seed * 1103515245u + 12345u;
        const size_t at = (seed >> 8) % damaged.size();
        static const char kBytes[] = {'{', '}', '\n', '*', '"', '-', '9', ':', '\0', '\xff'};
        damaged[at] = kBytes[(seed >> 4) % sizeof kBytes];
        parses(damaged);
    }
}

namespace {
bool SameTapes(const TASETape& a, const TASETape& b) {
    if (a.Lines.size() != b.Lines.size() || a.Props.size() != b.Props.size()) return false;
    for (size_t i = 0; i < a.Lines.size(); ++i) {
        const TASETapeLine &x = a.Lines[i], &y = b.Lines[i];
        if (x.FirstProp != y.FirstProp || x.PropCount != y.PropCount || x.End != y.End || x.Block != y.Block) return false;
    }
    std::vector<TASETapeValue> sa, sb;
    for (size_t i = 0; i < a.Props.size(); ++i) {
        const TASETapeProp &p = a.Props[i], &q = b.Props[i];
        if (p.Token != q.Token || p.Line != q.Line) return false;
        // The scanner's values stay in the text, the grammar's lie on the tape: compared as read.
        uint32_t na = 0, nb = 0;
        const TASETapeValue* va = ASEValuesOf(a, p, sa, na);
        const TASETapeValue* vb = ASEValuesOf(b, q, sb, nb);
        if (na != nb) return false;
        for (uint32_t k = 0; k < na; ++k) {
            const TASETapeValue &x = va[k], &y = vb[k];
            const float fx = x.Float(), fy = y.Float();
            if (x.Kind != y.Kind || x.Label != y.Label || x.Int() != y.Int() || std::memcmp(&fx, &fy, sizeof fx) != 0) return false;
            const bool number = x.Kind == TASEValue::TKind::Integer || x.Kind == TASEValue::TKind::Float;
            if (!number && a.TextOf(x) != b.TextOf(y)) return false;
        }
    }
    return true;
}

// The scanner's lines against the grammar's for one text: both take it and keep the same, and
// the grammar's lines laid flat (what the model is built from when the scanner refuses) equal
// the scanner's flat lines.
void ExpectSameLines(const std::string& text, const std::string& what) {
    std::vector<TASEEntry> scanned;
    ASSERT_TRUE(ScanASEEntries(text, scanned)) << what;
    const std::vector<TASEEntry> parsed = ParseASEEntriesWithGrammar(text, "Snippet.ASE");
    EXPECT_TRUE(SameASEEntries(scanned, parsed)) << what;
    TASETape tape, flat;
    ASSERT_TRUE(ScanASETape(text, tape)) << what;
    ASETapeFromEntries(parsed, flat);
    EXPECT_TRUE(SameTapes(tape, flat)) << what;
}
}  // namespace

// Each construct of the format, read by the hand-written scanner exactly as the grammar reads
// it: values, their signs and kinds, lines and blocks, line numbers.
TEST(ASEParse, ScannerReadsWhatTheGrammarReads) {
    const struct {
        const char* what;
        const char* text;
    } rows[] = {
        {"header and comment", "*3DSMAX_ASCIIEXPORT\t200\n*COMMENT \"AsciiExport Version  2,00\"\n"},
        {"signed numbers", "*TM_POS -1.5 +2 - 3 + .25 -0.0 7.\n"},
        {"exponents", "*TM_POS 1e5 1.5E-3 2.e+2 .5e3 1.5e 7E\n"},
        {"integers at the edges", "*MESH_SMOOTHING 2147483647 -2147483648 0007\n"},
        {"face labels and punctuation", "*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 0 CA: 1\t *MESH_SMOOTHING 1,2 *MESH_MTLID 0\n"},
        {"names and words", "*MATERIAL_SHADING Blinn *MAP_TYPE Screen.x ABC A. _x 12abc\n"},
        {"an empty string and blanks", "*BITMAP \"\"  \t\r\n\n\n*MAP_NAME \"a \\ b\"\n"},
        {"a keyword alone", "*MATERIAL_TWOSIDED\n"},
        {"nested blocks", "*GEOMOBJECT {\n\t*NODE_NAME \"Box\"\n\t*MESH {\n\t\t*MESH_VERTEX_LIST {\n\t\t\t*MESH_VERTEX 0 1 2 3\n\t\t}\n\t}\n}\n"},
        {"block lines on one line", "*SCENE { *SCENE_FIRSTFRAME 0\n} *GROUP \"g\" {\n*GROUP \"h\" {\n}}"},
        {"CR LF lines", "*SCENE {\r\n*SCENE_LASTFRAME 3\r\n}\r\n"},
        {"empty text", ""},
        {"blank lines only", "\n \n\t\n"},
    };
    for (const auto& r : rows) ExpectSameLines(r.text, r.what);
    // An asegen-like mesh of some size and the demo meshes too.
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    for (const char* name : {"CaisseLOD0.ASE", "FigurineLOD0.ASE", "ArbreLOD0.ASE"}) {
        std::string text;
        ASSERT_TRUE(platform::ReadWholeFile(std::string(root) + "/data/Kardun/Data/XFiles3/Demo/" + name, text)) << name;
        ExpectSameLines(text, name);
    }
}

// What the grammar refuses the scanner refuses too, so the grammar's message and line reach
// the caller.
TEST(ASEParse, ScannerRefusesWhatTheGrammarRefuses) {
    const char* const rows[] = {
        "*SCENE {\n",                      // block never closed
        "}\n",                             // a close with nothing open
        "*SCENE_FIRSTFRAME 0",             // no end of line
        "*SCENE_FIRSTFRAME 0 }\n",         // a close inside a line
        "{\n}\n",                          // a block without its keyword
        "0 *SCENE\n",                      // a value before any keyword
        "*NOT_A_KEYWORD 1\n",              // unknown keyword
        "*\n",                             // a star alone
        "*BITMAP \"open\n\"\n",            // a string across lines
        "*TM_POS - x\n",                   // a sign without its number
        "*TM_POS . 5\n",                   // a dot alone
        "*TM_POS 1 # 2\n",                 // a character of no token
        "*MESH_SMOOTHING 2147483648\n",    // integer out of range
        "*TM_POS 1e39\n",                  // float out of range
        "*TM_POS 1\xC3\xA9\n",             // bytes outside ASCII
    };
    for (const char* text : rows) {
        std::vector<TASEEntry> scanned;
        EXPECT_FALSE(ScanASEEntries(text, scanned)) << text;
        EXPECT_TRUE(scanned.empty()) << text;
        EXPECT_THROW(ParseASEEntriesWithGrammar(text, "Snippet.ASE"), EASEParseError) << text;
    }
    std::string deep;
    for (int i = 0; i <= kQDLMaxNesting; ++i) deep += "*SCENE {\n";
    std::vector<TASEEntry> scanned;
    EXPECT_FALSE(ScanASEEntries(deep, scanned));
}
