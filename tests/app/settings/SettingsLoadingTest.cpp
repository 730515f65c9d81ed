// Loading from a data tree: the loader kind that never leaves generated files behind, and the
// miscellaneous constants file as shipped.
#include <gtest/gtest.h>

#include <string>

#include "app/settings/DiversMetaData.h"
#include "app/settings/XalFileLoaderQDL_ParseNoZZGEN.h"
#include "app/settings/XalLigneCommandeQDL.h"
#include "foundation/containers/XalDico.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"

namespace {

// Gives the tests a parser, a database and, once they call UseRoot, a directory manager on a tree
// of their own.
class SettingsLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDataLanguageClasses();
        RegisterClassArray({TXalLigneCommandeQDL::StaticClass(), TDiversMetaData::StaticClass(),
                            TLODCameraMoving::StaticClass(), TOptimCameraMoving::StaticClass(),
                            TProfilerMetaData::StaticClass()});
        // Reuses a global parser left by an earlier test.
        if (!TQDLParser::Global()) XalNew<TQDLParser>();
        FDb = XalNew<TQDLDatabase>();
    }
    void TearDown() override {
        // The constants are held globally rather than by the fixture, so they are released here
        // first, while the directory manager and the database still exist. Without this the next
        // test would not start from a null DiversMetaData.
        ReleaseDiversMetaData();
        XalFree(FDm);
        XalFree(FDb);
    }
    // To be called once in a test: TearDown frees only the manager held last.
    void UseRoot(const std::string& root) { FDm = TDirectoryManager::CreateOnRoot(root); }

    platform::TScopedDialogs FDialogs;
    TQDLDatabase* FDb = nullptr;
    TDirectoryManager* FDm = nullptr;
};

// Looks for the marker in whole file paths, so a generated folder counts once it holds a file. The
// root's own path must not contain the marker.
bool AnyGeneratedFolder(const std::string& root) {
    bool found = false;
    platform::WalkFiles(root, "*", true, [&](const std::string& path) {
        if (path.find("zzGen") != std::string::npos) found = true;
    });
    return found;
}

TEST_F(SettingsLoadingTest, TheNoCacheKindParsesEveryTimeAndWritesNoGeneratedFile) {
    TTempFolder t;
    const std::string root = t.Path + "/Kardun/";
    platform::CreateFolders(root + "Config");
    ASSERT_TRUE(platform::WriteWholeFile(root + "Config/Options.qdl",
                                         "object : TXalLigneCommandeQDL Dico = MAP[('-Editor', 1)] end\n"));
    ASSERT_TRUE(platform::WriteWholeFile(root + "Config/Cached.qdl",
                                         "object : TXalLigneCommandeQDL Dico = MAP[('-son', 0)] end\n"));
    UseRoot(root);
    // The first call creates the loader kind and later calls return the same object, which this
    // test frees at its end.
    TXalFileLoaderQDL_ParseNoZZGEN* kind = TXalFileLoaderQDL_ParseNoZZGEN::Global();
    EXPECT_EQ(TXalFileLoaderQDL_ParseNoZZGEN::Global(), kind);
    EXPECT_NE(TXalFileLoaderQDL::DefaultKind(), kind);
    // Two passes, because a generated file left by the first load would only matter to a second
    // one.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // The load fills this in. The job and the returned objects both belong to the caller,
        // which frees them in each pass.
        TNewXalFileLoaderQDL* job = nullptr;
        TObjectVector objects = TQDLDatabase_Load::Global()->LoadFileObjectsWithJob("Config\\Options.qdl", false, job, kind);
        ASSERT_EQ(objects.size(), 1u);
        auto* options = dynamic_cast<TXalLigneCommandeQDL*>(objects[0]);
        // One assertion guards both pointers before the dictionary is read.
        ASSERT_TRUE(options && options->FDico);
        EXPECT_NE(options->FDico->Find("-Editor"), nullptr);
        for (TSuperXalObject* o : objects) XalFree(o);
        XalFree(job);
    }
    EXPECT_FALSE(AnyGeneratedFolder(root));
    // The standard kind, on the same tree, does cache its binary.
    for (TSuperXalObject* o : TQDLDatabase_Load::Global()->LoadFileObjectsNow("Config\\Cached.qdl")) XalFree(o);
    // This is the counter-check: the same search does find a generated folder after a standard
    // load, so the negative result above means something.
    EXPECT_TRUE(AnyGeneratedFolder(root));
    XalFree(kind);
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

TEST_F(SettingsLoadingTest, TheShippedConstantsFileLoadsOnce) {
    // The test environment has to set this variable; without it the shipped file cannot be
    // located.
    const char* source = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // A copy of the shipped file, so that no generated file lands in the source tree.
    TTempFolder t;
    const std::string root = t.Path + "/Kardun/";
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(std::string(source) + "/data/Kardun/DataLight/GlobalParam/DiversMetaData.qdl", text));
    platform::CreateFolders(root + "DataLight/GlobalParam");
    ASSERT_TRUE(platform::WriteWholeFile(root + "DataLight/GlobalParam/DiversMetaData.qdl", text));
    UseRoot(root);
    // Nothing is loaded on demand: the accessor gives null until LoadDiversMetaData has run.
    EXPECT_EQ(DiversMetaData(), nullptr);
    LoadDiversMetaData();
    TDiversMetaData* d = DiversMetaData();
    ASSERT_NE(d, nullptr);
    // Only the sign of the shipped values is checked, so tuning them does not break the test.
    EXPECT_GT(d->FDureeEnSecondeCadavre, 0);
    ASSERT_TRUE(d->FLODCameraMoving && d->FOptimCameraMoving && d->FProfilerMetaData);
    EXPECT_GT(d->FProfilerMetaData->FSeuilTour, 0.f);
    LoadDiversMetaData();
    // The same pointer shows that a second load keeps the existing object, so pointers taken
    // earlier stay good.
    EXPECT_EQ(DiversMetaData(), d);
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

}  // namespace
