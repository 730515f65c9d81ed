#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalTypeInfo.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "qdl/binary/QDLBinToGenerate.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/ase/ASEParse.h"
#include "render/scene/ase/MemASE.h"
#include "tools/asegen/AseGenText.h"

namespace {

// Every published and extra value of `a` and `b`, lists and owned objects walked, compared;
// the first difference is named by its path.
void ExpectSame(const TSuperXalObject* a, const TSuperXalObject* b, const std::string& path) {
    if (!a || !b) {
        EXPECT_EQ(a == nullptr, b == nullptr) << path;
        return;
    }
    ASSERT_EQ(a->GetClassType(), b->GetClassType()) << path;
    if (auto* la = dynamic_cast<const TNewList*>(a)) {
        auto* lb = static_cast<const TNewList*>(b);
        ASSERT_EQ(la->GetCount(), lb->GetCount()) << path;
        for (int i = 0; i < la->GetCount(); ++i) ExpectSame(la->GetItem(i), lb->GetItem(i), path + "[" + std::to_string(i) + "]");
        return;
    }
    if (auto* ia = dynamic_cast<const TIntegerList*>(a)) {
        auto* ib = static_cast<const TIntegerList*>(b);
        ASSERT_EQ(ia->GetCount(), ib->GetCount()) << path;
        for (int i = 0; i < ia->GetCount(); ++i) EXPECT_EQ(ia->GetItem(i), ib->GetItem(i)) << path;
        return;
    }
    for (const TXalPropInfo* p : a->GetClassType()->Properties()) {
        const std::string at = path + "." + p->Name;
        const TXalPropAccessor& x = *p->Accessor;
        switch (p->Kind) {
            case TXalPropKind::Object: ExpectSame(x.GetObj(a), x.GetObj(b), at); break;
            case TXalPropKind::String: EXPECT_EQ(x.GetStr(a), x.GetStr(b)) << at; break;
            case TXalPropKind::Single:
            case TXalPropKind::Double: EXPECT_EQ(x.GetFloat(a), x.GetFloat(b)) << at; break;
            default: EXPECT_EQ(x.GetOrd(a), x.GetOrd(b)) << at; break;
        }
    }
    if (const TXalTypeInfo* t = FindTypeInfo(a->GetClassType()))
        for (const TXalExtraPropInfo* p : t->Props()) {
            if (XalExtraKindIsObject(p->Kind)) continue;
            std::vector<uint8_t> va(XalExtraKindSize(p->Kind)), vb(va.size());
            XalReadExtraProp(a, p, va.data());
            XalReadExtraProp(b, p, vb.data());
            EXPECT_EQ(va, vb) << path << "." << p->Name;
        }
}

}  // namespace

// A parsed demo mesh written as binary data and read back equals the parse in every stored
// field; its meshes get every list, empty where nothing was stored.
TEST(ASECache, DemoFilesEqualTheirBinaryRoundTrip) {
    RegisterDataLanguageClasses();
    RegisterRenderSceneClasses();
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    for (const char* name : {"CaisseLOD0.ASE", "FigurineLOD0.ASE", "ArbreLOD1.ASE"}) {
        TQDLDatabase* db = XalNew<TQDLDatabase>();
        TMemASE* parsed = ParseASEFile(std::string(root) + "/data/Kardun/Data/XFiles3/Demo/" + name);
        auto* out = XalNew<TQDLLoadInstance>();
        out->AddLoadedObject(parsed);
        out->TopLevelObjects.push_back(parsed);
        TXalMemoryStream* bytes = WriteQDLBinOfInstance(out, "");
        ASSERT_NE(bytes, nullptr) << name;
        auto* in = XalNew<TQDLLoadInstance>();
        const TQDLBinReadResult r = ReadQDLBinIntoInstance(bytes->Memory(), size_t(bytes->GetSize()), in, "");
        ASSERT_FALSE(r.Stale) << name;
        in->ResolveCorrectors();
        in->SendLoadNotifications({});
        ASSERT_EQ(in->TopLevelObjects.size(), 1u) << name;
        auto* loaded = dynamic_cast<TMemASE*>(in->TopLevelObjects[0]);
        ASSERT_NE(loaded, nullptr) << name;
        ExpectSame(parsed, loaded, name);
        // Colour lists are not stored, but a loaded mesh has them, empty.
        TMemASEGeomObject* o = loaded->GeomObjectList->GetCount() ? static_cast<TMemASEGeomObject*>(loaded->GeomObjectList->GetItem(0))
                                                                   : loaded->FindGeomObject("Corps");
        ASSERT_NE(o, nullptr);
        EXPECT_NE(o->Mesh->CVertexList, nullptr);
        EXPECT_NE(o->Mesh->FaceMapList, nullptr);
        XalFree(loaded);
        XalFree(in);
        XalFree(bytes);
        XalFree(out);
        XalFree(parsed);
        XalFree(db);
    }
}

// The model from the scanner's lines (values read again from the text) equals the model from
// the grammar's lines (values kept on the tape), field for field.
TEST(ASECache, ScannedModelEqualsTheGrammarsModel) {
    RegisterDataLanguageClasses();
    RegisterRenderSceneClasses();
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::vector<std::pair<std::string, std::string>> texts;
    // Every mesh source of the demo data.
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(root) + "/data/Kardun")) {
        std::string ext = e.path().extension().string();
        for (char& c : ext) c = char(std::toupper(uint8_t(c)));
        if (!e.is_regular_file() || ext != ".ASE") continue;
        std::string text;
        ASSERT_TRUE(platform::ReadWholeFile(e.path().string(), text)) << e.path();
        texts.emplace_back(e.path().string(), text);
    }
    ASSERT_GE(texts.size(), 19u);
    texts.emplace_back("asegen grid", AseGridText(3, 2));
    texts.emplace_back("smoothing lists, signs, exponents",
                       "*GEOMOBJECT {\n*NODE_NAME \"g\"\n*MESH {\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 -1.5 +2 1e2\n"
                       "*MESH_VERTEX 1 .25 - 3 0.1234567890123456789\n}\n*MESH_FACE_LIST {\n"
                       "*MESH_FACE 0: A: 0 B: 1 C: 0 AB: 1 BC: 0 CA: 1 *MESH_SMOOTHING 1,2,3 *MESH_MTLID 2\n}\n}\n"
                       "*TM_ANIMATION {\n*NODE_NAME \"g\"\n*CONTROL_ROT_TRACK {\n*CONTROL_ROT_SAMPLE 160 0 0 1 1.5e-3\n}\n}\n}\n");
    // Read in one pass, the model still takes what the grammar's lines give: counts a file
    // declares that are too small, too large or no count at all; a block taken by two
    // properties of its line; blocks nothing keeps, nested, between kept ones.
    texts.emplace_back("declared counts that lie",
                       "*GEOMOBJECT {\n*MESH {\n*MESH_NUMVERTEX 1\n*MESH_NUMFACES 1000000000\n*MESH_NUMTVERTEX -4\n"
                       "*MESH_NUMTVFACES 2.5\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 1 2 3\n*MESH_VERTEX 1 4 5 6\n*MESH_VERTEX 2 7 8 9\n}\n"
                       "*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2\n}\n*MESH_TVERTLIST {\n*MESH_TVERT 0 0 0 0\n*MESH_TVERT 1 1 1 0\n}\n"
                       "*MESH_TFACELIST {\n*MESH_TFACE 0 0 1 1\n*MESH_TFACE 1 1 0 0\n}\n*MESH_NORMALS {\n*MESH_FACENORMAL 0 0 0 1\n"
                       "*MESH_VERTEXNORMAL 0 0 0 1\n*MESH_VERTEXNORMAL 1 0 0 1\n*MESH_VERTEXNORMAL 2 0 0 1\n*MESH_VERTEXNORMAL 3 0 0 1\n}\n}\n}\n");
    texts.emplace_back("a block taken by two properties of its line",
                       "*GEOMOBJECT {\n*NODE_TM *MESH *TM_ANIMATION {\n*NODE_NAME \"twice\"\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 1 2 3\n}\n"
                       "*CONTROL_POS_TRACK {\n*CONTROL_POS_SAMPLE 0 1 1 1\n}\n}\n*NODE_NAME \"after\"\n}\n");
    texts.emplace_back("blocks nothing keeps",
                       "*COMMENT {\n*SCENE {\n*SCENE_FIRSTFRAME 7\n}\n}\n*SCENE {\n*GROUP \"x\" {\n*MESH { *TIMEVALUE 1\n}\n}\n"
                       "*SCENE_LASTFRAME 9\n}\n*GEOMOBJECT {\n*MESH {\n*MESH_VERTEX_LIST {\n*NODE_TM {\n*TM_POS 1 2 3\n}\n"
                       "*MESH_VERTEX 0 1 2 3\n}\n}\n}\n");
    // The long lists' lines read the quick way when they have an export's shape, the general
    // way otherwise: both must give the same records, whichever way each line went.
    std::string manyGroups = "1";
    for (int i = 2; i <= 30; ++i) manyGroups += "," + std::to_string(i);
    texts.emplace_back("list lines of unusual shapes",
                       "*GEOMOBJECT {\n*MESH {\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 1 2 3 *MESH_TVERT 1 4 5 6\n\n  \t*MESH_VERTEX 2 x 7 8 9\n"
                       "*MESH_VERTEX 3 1 2 3 4 5 6 7 8 9 10 11 12 13\n*MESH_VERTEX 4 1.5 2.5 3.5\n*MESH_VERTEXNORMAL 5 1 1 1\n}\n*MESH_FACE_LIST {\n"
                       "*MESH_FACE 0: A: 0 B: 1 C: 2 A: 3 D: 4 *MESH_SMOOTHING 1, x 2 *MESH_MTLID 1 2\n"
                       "*MESH_FACE 1: A: 0 B: 1 C: 2 *MESH_SMOOTHING *MESH_SMOOTHING 4 *MESH_MTLID 3\n"
                       "*MESH_FACE 2: CA: 1 A: 0 B: 1 C: 2 *MESH_MTLID 1 *MESH_SMOOTHING 1,2\n"
                       "*MESH_FACE 3: A: 0 B: 1 C: 2 *TIMEVALUE 5\n*MESH_FACE 4: A: 0 B: 1 C: 2 *MESH_SMOOTHING " + manyGroups + "\n"
                       "*MESH_FACE 5: A: 4 B: 3 C: 2 AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 7 *MESH_MTLID 9\n}\n"
                       "*MESH_TFACELIST {\n*MESH_TFACE 0 0 1 2\n*MESH_TFACE 1 0 1 2 *MESH_TFACE 2 3 4 5\n}\n*MESH_NORMALS {\n"
                       "*MESH_FACENORMAL 0 0 0 1 *MESH_VERTEXNORMAL 0 1 0 0\n*MESH_VERTEXNORMAL 1 0 1 0\n*MESH_FACENORMAL 1 \"n\" 0 0 1\n"
                       "*MESH_VERTEXNORMAL 2 0 0 1\n}\n}\n}\n");
    // Faces near an export's shape, each read as its values give it whether or not the quick
    // reader of an export's corners takes it.
    texts.emplace_back("faces near an export's shape",
                       "*GEOMOBJECT {\n*MESH {\n*MESH_FACE_LIST {\n"
                       "*MESH_FACE 0:    A:    0 B:    1 C:    2 AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n"
                       "*MESH_FACE 1: A:0 B:1 C:2 AB:0 BC:0 CA:1\n"
                       "*MESH_FACE 2: A : 3 B: 4 C: 5 AB: 1 BC: 1 CA: 0\n"
                       "*MESH_FACE 3: A: -1 B: +4 C: 5 AB: 1 BC: 1 CA: 0\n"
                       "*MESH_FACE 4: A: 1234567890 B: 123456789 C: 0007 AB: 1 BC: 1 CA: 0\n"
                       "*MESH_FACE 5: A: 1 B: 2 C: 3 AB: 1 BC: 1 CA: 0 X: 9 *MESH_MTLID 4\n"
                       "*MESH_FACE 6: A: 1 B: 2x C: 3 AB: 1 BC: 1 CA: 0\n"
                       "*MESH_FACE 7.5: A: 1 B: 2 C: 3 AB: 1 BC: 1 CA: 0\n"
                       "*MESH_FACE 8: A: 1 B: 2 C: 3 AB: 1 BC: 1\n"
                       "*MESH_FACE 9: A: 1 B: 2 C: 3 AB: 1 BC: 1 CA: 0 A: 7\n"
                       "*MESH_FACE 10: A: 1 B: 2 C: 3 AB: 1 BC: 1 CA: 0*MESH_SMOOTHING 2,3\n"
                       "}\n}\n}\n");
    for (const auto& [what, text] : texts) {
        TMemASE* scanned = ParseASEText(text, what);
        std::vector<TASEEntry> lines = ParseASEEntriesWithGrammar(text, what);
        TMemASE* parsed = BuildASEModel(lines, what);
        ExpectSame(scanned, parsed, what);
        XalFree(scanned);
        XalFree(parsed);
    }
}
