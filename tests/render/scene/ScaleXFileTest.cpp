/*
 * Follows a mesh's scale from file path to lookup: ScaleMeshKey reduces a path to a key,
 * BuildScaleEntries matches patterns against a file list to make one entry per key, and TDicoScale
 * finds the entry again. The first tests work on objects made in memory and one loads the demo
 * pattern file. The ScaleTableFiles fixture then runs BuildScaleTable over a temporary data tree,
 * which needs the database and the directory manager to exist first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "foundation/object/XalException.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/mesh/ScaleXFile.h"

namespace {

// Who frees the pattern depends on the caller: a list takes it through ASEAddOwned, or the test
// frees it directly.
TScaleXFileRegEx* Pattern(const std::string& re, float scale, float lod = kDefaultDistanceLOD) {
    auto* p = XalNew<TScaleXFileRegEx>();
    p->FichierRegEx = re;
    p->Scale = scale;
    p->DistanceLOD = lod;
    return p;
}

}  // namespace

// The key drops the extension, a trailing LOD level in either case and a part after "$", and it
// collapses leading and doubled backslashes. The letter case of what remains is kept, so ignoring
// case is left to the lookup.
TEST(ScaleMeshKey, LevelsVariantsAndFolders) {
    const struct {
        const char* path;
        const char* key;
    } rows[] = {
        {"XFiles3\\Demo\\ArbreLOD0.ASE", "XFiles3\\Demo\\Arbre"},
        {"\\XFiles3\\Demo\\ArbreLOD1.ASE", "XFiles3\\Demo\\Arbre"},
        {"XFiles3\\\\Demo\\Arbre$Tronc.ASE", "XFiles3\\Demo\\Arbre"},
        {"XFiles3\\Demo\\Arbrelod2.ASE2qdlbin", "XFiles3\\Demo\\Arbre"},
        {"XFiles3\\Demo\\Caisse.ASE", "XFiles3\\Demo\\Caisse"},
        {"XFiles3\\Demo\\LOD.ASE", "XFiles3\\Demo\\LOD"},  // nothing before "LOD" to keep apart
        {"Figurine.ASE", "Figurine"},
    };
    for (const auto& r : rows) EXPECT_EQ(ScaleMeshKey(r.path), r.key) << r.path;
}

TEST(ScaleTable, FirstPatternWinsAndEveryLevelSharesItsEntry) {
    // The second pattern also matches Readme.txt by path, yet it must give no entry because it is
    // not a mesh file.
    const std::vector<std::string> files = {
        "XFiles3\\Demo\\ArbreLOD0.ASE", "XFiles3\\Demo\\ArbreLOD1.ASE", "XFiles3\\Demo\\CaisseLOD0.ASE",
        "XFiles3\\CVS\\CaisseLOD0.ASE", "XFiles3\\Demo\\FigurineLOD0.ASE2qdlbin", "XFiles3\\Demo\\Readme.txt"};
    auto* patterns = XalNew<TNewList>();
    // Both this pattern and the next match the Arbre files, so their order decides that Arbre gets
    // 2.5 and not 0.5. Four backslashes here are two in the expression, which match one in the
    // path.
    ASEAddOwned(patterns, Pattern("XFiles3\\\\Demo\\\\Arbre.*", 2.5f, 800));
    ASEAddOwned(patterns, Pattern("XFiles3\\\\(Demo|CVS)\\\\.*", 0.5f));
    ASEAddOwned(patterns, Pattern("Nothing\\\\.*", 3));  // warns, the others still apply
    ASEAddOwned(patterns, Pattern("((", 3));             // no pattern at all: warns too
    TNewList* entries = BuildScaleEntries(patterns, files);

    auto* dico = XalNew<TDicoScale>();
    // The dictionary comes with a list of its own, which has to be freed with its items before the
    // pointer is replaced. XalLoaded then runs on the new list before the first Find.
    XalFreeOwnedItems(dico->ScaleList);
    XalFree(dico->ScaleList);
    dico->ScaleList = entries;
    dico->XalLoaded();
    ASSERT_EQ(entries->GetCount(), 3);  // Arbre, Caisse (not twice for CVS), Figurine

    // Spelled in another case than the stored key, so the lookup must ignore case.
    TScaleXFile* arbre = dico->Find("xfiles3\\demo\\ARBRE");
    ASSERT_NE(arbre, nullptr);
    EXPECT_EQ(arbre->Scale, 2.5f);
    EXPECT_EQ(arbre->DistanceLOD, 800);
    ASSERT_NE(dico->Find("XFiles3\\Demo\\Caisse"), nullptr);
    EXPECT_EQ(dico->Find("XFiles3\\Demo\\Caisse")->Scale, 0.5f);
    ASSERT_NE(dico->Find("XFiles3\\Demo\\Figurine"), nullptr);
    EXPECT_EQ(dico->Find("XFiles3\\Demo\\Readme"), nullptr);  // a mesh without entry is not scaled
    // The dictionary took over the entries, so they are not freed separately.
    XalFree(dico);
    XalFree(patterns);
}

TEST(ScaleTable, LoadedPatternChecksItsValues) {
    // A distance of 0 is replaced by the default, whereas a bad scale below stops the program.
    auto* p = Pattern("A.*", 2, 0);
    p->XalLoaded();
    EXPECT_EQ(p->DistanceLOD, kDefaultDistanceLOD);
    // NaN fails every ordered comparison and infinity is above zero, so a check for "scale <= 0"
    // alone would let both through.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        p->Scale = bad;
        EXPECT_THROW(p->XalLoaded(), EQuitGame) << bad;
    }
    XalFree(p);
}

// The demo pattern file loads into pattern entries, and the figure's own pattern comes first.
TEST(ScaleTable, DemoPatternFile) {
    RegisterDataLanguageClasses();
    RegisterRenderSceneClasses();
    // The parser is a global that an earlier test may already have made.
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::FILE* f = std::fopen((std::string(root) + "/data/Kardun/DataLight/GlobalParam/XFiles/ScaleXFileRegEx.qdl").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);

    TQDLDatabase* db = XalNew<TQDLDatabase>();
    auto* instance = XalNew<TQDLLoadInstance>();
    std::string message;
    ASSERT_TRUE(LoadQDLText(text, instance, &message)) << message;
    // Filled with plain Add, unlike the lists above: the loaded patterns belong to the load
    // instance and go with ReleaseLoadedText.
    auto* patterns = XalNew<TNewList>();
    for (TSuperXalObject* o : instance->LoadedObjects)
        if (dynamic_cast<TScaleXFileRegEx*>(o)) patterns->Add(o);
    ASSERT_EQ(patterns->GetCount(), 2);
    TNewList* entries = BuildScaleEntries(patterns, {"Data\\XFiles3\\Demo\\FigurineLOD0.ASE", "Data\\XFiles3\\Demo\\ArbreLOD0.ASE",
                                                     "Data\\XFiles3\\Demo\\ArbreLOD1.ASE"});
    // Three files give two entries, as both Arbre levels share one key.
    ASSERT_EQ(entries->GetCount(), 2);
    auto* fig = static_cast<TScaleXFile*>(entries->GetItem(0));
    EXPECT_EQ(fig->Fichier, "Data\\XFiles3\\Demo\\Figurine");
    EXPECT_EQ(fig->Scale, 1.5f);
    EXPECT_EQ(static_cast<TScaleXFile*>(entries->GetItem(1))->DistanceMaxVisible, 30000);
    XalFree(entries);
    XalFree(patterns);
    ReleaseLoadedText(instance);
    XalFree(instance);
    XalFree(db);
}

// The table over a data tree: built from the pattern file and the mesh files, rebuilt when the
// pattern file is edited, kept otherwise.
class ScaleTableFiles : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDataLanguageClasses();
        RegisterRenderSceneClasses();
        FDb = XalNew<TQDLDatabase>();
        FRoot = FTemp.Path + "/Kardun/";
        for (const char* f : {"Data/XFiles3/Demo/ArbreLOD0.ASE", "Data/XFiles3/Demo/ArbreLOD1.ASE",
                              "Data/XFiles3/Demo/CaisseLOD0.ASE", "Data/XFiles3/CVS/CaisseLOD0.ASE"})
            Write(f, "*3DSMAX_ASCIIEXPORT 200\n");
        // Created after the mesh files are written, so they are already in the tree it is rooted
        // on.
        FDm = TDirectoryManager::CreateOnRoot(FRoot);
    }
    void TearDown() override {
        // The table is global and would otherwise still be there for the next test.
        ReleaseScaleTable();
        XalFree(FDm);
        XalFreeAndNil(FDb);
    }
    // The modification time is set by hand, so a rebuild depends on the time passed in and not on
    // how fast the test runs. The folder cache is cleared because it could still describe the
    // previous file. A failed ASSERT leaves this helper only; the caller goes on.
    void Write(const std::string& rel, const std::string& text, int64_t time = 1700000000) {
        const std::string p = FRoot + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        ASSERT_TRUE(platform::WriteWholeFile(platform::ResolvePath(p), text));
        ASSERT_TRUE(platform::SetModifiedTime(p, time));
        platform::ClearFolderCache();
    }
    // The narrow pattern stands before the one covering the whole of XFiles3, so Arbre gets the
    // given scale and Caisse gets 0.5.
    void Patterns(float arbre, int64_t time) {
        Write("DataLight/GlobalParam/XFiles/ScaleXFileRegEx.qdl",
              "object ScaleArbre : TScaleXFileRegEx\n  FichierRegEx = 'Data\\\\XFiles3\\\\Demo\\\\Arbre.*'\n  Scale = " +
                  std::to_string(arbre) +
                  "\nend\nobject ScaleDemo : TScaleXFileRegEx\n  FichierRegEx = 'Data\\\\XFiles3\\\\.*'\n  Scale = 0.5\n  "
                  "DistanceLOD = 900\nend\n",
              time);
    }
    TTempFolder FTemp;
    std::string FRoot;
    TQDLDatabase* FDb = nullptr;
    TDirectoryManager* FDm = nullptr;
};

TEST_F(ScaleTableFiles, BuiltFromThePatternsAndRebuiltWhenTheyChange) {
    Patterns(2.0f, 1700000000);
    bool regenerated = false;
    TDicoScale* dico = BuildScaleTable({}, &regenerated);
    EXPECT_TRUE(regenerated);
    ASSERT_EQ(dico->ScaleList->GetCount(), 2);  // Arbre (both levels), Caisse (not again for CVS)
    ASSERT_NE(dico->Find("data\\xfiles3\\demo\\arbre"), nullptr);
    EXPECT_EQ(dico->Find("Data\\XFiles3\\Demo\\Arbre")->Scale, 2.0f);
    ASSERT_NE(dico->Find("Data\\XFiles3\\Demo\\Caisse"), nullptr);
    EXPECT_EQ(dico->Find("Data\\XFiles3\\Demo\\Caisse")->Scale, 0.5f);
    EXPECT_EQ(dico->Find("Data\\XFiles3\\Demo\\Caisse")->DistanceLOD, 900.0f);

    // Unchanged: loaded as it is.
    BuildScaleTable({}, &regenerated);
    EXPECT_FALSE(regenerated);
    // Asked through DicoScale() again, since a rebuild may replace the object that the first call
    // returned.
    EXPECT_EQ(DicoScale()->ScaleList->GetCount(), 2);

    // An edited pattern file reaches the table.
    Patterns(3.0f, 1700000100);
    // The file is now 100 seconds newer and its scale went from 2 to 3, so a table kept from
    // before would fail below.
    BuildScaleTable({}, &regenerated);
    EXPECT_TRUE(regenerated);
    ASSERT_NE(DicoScale()->Find("Data\\XFiles3\\Demo\\Arbre"), nullptr);
    EXPECT_EQ(DicoScale()->Find("Data\\XFiles3\\Demo\\Arbre")->Scale, 3.0f);
}

// The check of LoadedPatternChecksItsValues, reached here through a pattern file instead of a
// direct XalLoaded call.
TEST_F(ScaleTableFiles, ZeroScaleStopsTheProgram) {
    Patterns(0.0f, 1700000000);
    EXPECT_THROW(BuildScaleTable(), EQuitGame);
}
