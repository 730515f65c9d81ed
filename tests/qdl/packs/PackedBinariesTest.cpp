// A pack made with the binaries of its data-language files: a start from it reads them, a text
// changed in the pack makes its binary stale, and files that do not load alone stay text only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "platform/TempFolder.h"
#include "qdl/QDLLoadFixture.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/packs/DataBigFile.h"
#include "qdl/packs/DataPackSource.h"
#include "qdl/packs/DataTreePacker.h"

namespace {

class TBinPackThing : public TSuperXalObject {
    XAL_CLASS(TBinPackThing, TSuperXalObject)
public:
    std::string FText;
    TBinPackThing* FOther = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TBinPackThing)
void TBinPackThing::BindProperties(TPropertyBinder<TBinPackThing>& b) {
    b.prop("Text", &TBinPackThing::FText);
    b.prop("Other", &TBinPackThing::FOther);
}

namespace {

class PackedBinariesTest : public QDLLoadFixture {
protected:
    void SetUp() override {
        SetUpLoad(TBinPackThing::StaticClass());
        FRoot = FTemp.Path + "/Kardun/";
        Write("Data/Units/b.qdl", "object B : TBinPackThing Text = 'b' end\n");
        Write("Data/Units/c.qdl", "object C : TBinPackThing Text = 'c' Other = B end\n");
        Write("Data/Units/odd.qdl", "object Odd : TNoSuchClass Text = 'odd' end\n");
        // A cache left in the folders is not what goes into the pack.
        Write("Data/Units/zzGen/b.qdlBin", "stale cache");
        FDm = TDirectoryManager::CreateOnRoot(FRoot);
        CreateDataPackSingletons();
    }
    void TearDown() override {
        ReleaseObjects();
        XalFree(FDm);
        TDirectoryManager::SetDataPackOpener(nullptr);
        TNewMultiDat::SetPackLoaderListHook(nullptr);
        TearDownLoad();
    }
    void Write(const std::string& rel, const std::string& bytes) {
        const std::string p = FRoot + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        ASSERT_TRUE(platform::WriteWholeFile(p, bytes));
        platform::ClearFolderCache();
    }
    void ReleaseObjects() {
        TNewList* all = FDb->ListAllObjects();
        std::set<TSuperXalObject*> objects;
        for (int i = 0; i < all->GetCount(); ++i) objects.insert(all->GetItem(i));
        XalFree(all);
        for (TSuperXalObject* o : objects) XalFree(o);
    }
    // Loads b then c and answers "c's text->its other's text".
    std::string LoadC() {
        TQDLDatabase_Load* load = TQDLDatabase_Load::Global();
        load->LoadFileObjectsNow("Data\\Units\\b.qdl");
        load->LoadFileObjectsNow("Data\\Units\\c.qdl");
        auto* c = dynamic_cast<TBinPackThing*>(FDb->FindObject("C"));
        const std::string r = c ? c->FText + "->" + (c->FOther ? c->FOther->FText : "nil") : "<none>";
        ReleaseObjects();
        return r;
    }
    static std::string ReadEntry(TDataBigFile* pack, const std::string& name) {
        TXalMemoryStream* s = pack->ReadEntry(name);
        std::string bytes(reinterpret_cast<const char*>(s->Memory()), size_t(s->GetSize()));
        XalFree(s);
        return bytes;
    }

    TTempFolder FTemp;
    std::string FRoot;
    TDirectoryManager* FDm = nullptr;
};

TEST_F(PackedBinariesTest, AStartFromThePackReadsTheBinariesWhileTheirTextsAreUnchanged) {
    const std::string packFile = FTemp.Path + "/Data01.dat";
    TDataTreePackOptions options;
    options.KeepDates = false;
    options.Binaries = true;
    EXPECT_EQ(PackDataTree(FRoot, packFile, options), 3);
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());  // the packing's own dialogs stay its own
    {
        TDataBigFile* pack = TDataBigFile::CreateOnFile(packFile);
        EXPECT_FALSE(pack->HasEntry("Data\\Units\\zzGen\\odd.qdlBin"));
        EXPECT_FALSE(pack->HasEntry("Data\\Units\\zzGen\\c.dependency.Q$D$L"));
        const std::string b = ReadEntry(pack, "Data\\Units\\zzGen\\b.qdlBin");
        TGeneratedHeader h;
        ASSERT_TRUE(ReadGeneratedHeader(b.data(), b.size(), h));
        EXPECT_EQ(h.SourceDate, 0);  // the date its text has in the pack
        EXPECT_EQ(h.VersionTag, "35 QMR");
        EXPECT_TRUE(pack->HasEntry("Data\\Units\\zzGen\\c.qdlBin"));
        XalFree(pack);
    }
    // The same tree packs to the same bytes.
    std::string first;
    platform::ReadWholeFile(packFile, first);
    EXPECT_EQ(PackDataTree(FRoot, FTemp.Path + "/Again.dat", options), 3);
    std::string again;
    platform::ReadWholeFile(FTemp.Path + "/Again.dat", again);
    EXPECT_TRUE(first == again);

    std::filesystem::remove_all(FRoot);
    platform::ClearFolderCache();
    FDm->UseDataPackAt(packFile);
    const int binaries = TXalFileLoaderQDL::BinaryLoadCount();
    const int texts = TXalFileLoaderQDL::SourceLoadCount();
    EXPECT_TRUE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\c.qdl"));
    EXPECT_EQ(LoadC(), "c->b");
    EXPECT_EQ(TXalFileLoaderQDL::BinaryLoadCount() - binaries, 2);
    EXPECT_EQ(TXalFileLoaderQDL::SourceLoadCount() - texts, 0);
}

// Every file and folder below `root` but those below `skip`.
std::vector<std::string> TreeOf(const std::string& root, const std::string& skip) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string p = e.path().string();
        if (p.rfind(skip, 0) != 0) out.push_back(p + "@" + std::to_string(e.is_regular_file() ? e.file_size() : 0));
    }
    std::sort(out.begin(), out.end());
    return out;
}

void SetTreeWritable(const std::string& root, bool writable) {
    namespace fs = std::filesystem;
    const auto perms = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const auto how = writable ? fs::perm_options::add : fs::perm_options::remove;
    fs::permissions(root, perms, how);
    for (const auto& e : fs::recursive_directory_iterator(root)) fs::permissions(e.path(), perms, how);
}

// The data tree may be shared, read-only or gone, and the program's folder too: what the
// loaders make of the pack's texts goes to the user's cache folder, read again from there
// while the pack is the same.
TEST_F(PackedBinariesTest, TextsFromThePackAreCachedInTheUsersCacheFolderAlone) {
    const std::string program = FTemp.Path + "/Program/";
    platform::CreateFolders(program);
    const std::string packFile = program + "Data01.dat";
    TDataTreePackOptions textsOnly;
    textsOnly.KeepDates = false;  // as the build packs: every date alike
    PackDataTree(FRoot, packFile, textsOnly);
    const std::string cache = FTemp.Path + "/cache";
    TScopedEnv env("XDG_CACHE_HOME", cache);
    const std::vector<std::string> before = TreeOf(FTemp.Path, cache);
    SetTreeWritable(FRoot, false);
    SetTreeWritable(program, false);
    FDm->UseDataPackAt(packFile);
    const std::string packCache = FDm->GeneratedRootFor(nullptr);
    EXPECT_EQ(packCache.rfind(cache + "/VargantsArena/Pack-", 0), 0u) << packCache;

    int texts = TXalFileLoaderQDL::SourceLoadCount();
    int binaries = TXalFileLoaderQDL::BinaryLoadCount();
    EXPECT_EQ(LoadC(), "c->b");
    EXPECT_EQ(TXalFileLoaderQDL::SourceLoadCount() - texts, 2);
    SetTreeWritable(FRoot, true);
    SetTreeWritable(program, true);
    EXPECT_EQ(TreeOf(FTemp.Path, cache), before);
    for (const char* f : {"c.qdlBin", "b.qdlBin", "c.dependency.Q$D$L"})
        EXPECT_TRUE(platform::FileExists(packCache + "Data/Units/zzGen/" + f)) << f;
    // The cache answers generated names only: a data file put there is not seen.
    ASSERT_TRUE(platform::WriteWholeFile(packCache + "Data/Units/extra.qdl", "object X : TBinPackThing end\n"));
    platform::ClearFolderCache();
    EXPECT_FALSE(TNewMultiDat::Global()->FileExists("Data\\Units\\extra.qdl"));
    EXPECT_FALSE(FDm->DirectoryExists("Data\\Units\\zzGen"));

    // The next start takes the cached binaries while the pack's texts are unchanged.
    texts = TXalFileLoaderQDL::SourceLoadCount();
    binaries = TXalFileLoaderQDL::BinaryLoadCount();
    EXPECT_EQ(LoadC(), "c->b");
    EXPECT_EQ(TXalFileLoaderQDL::SourceLoadCount() - texts, 0);
    EXPECT_EQ(TXalFileLoaderQDL::BinaryLoadCount() - binaries, 2);
    EXPECT_EQ(TreeOf(FTemp.Path, cache), before);

    // Another pack with the same dates and one text changed: nothing cached for the first
    // one stands in for it.
    TDirectoryManager* again = TDirectoryManager::CreateOnRoot(FRoot);
    XalFree(FDm);
    FDm = again;
    SetTreeWritable(FRoot, true);
    Write("Data/Units/c.qdl", "object C : TBinPackThing Text = 'new c' Other = B end\n");
    SetTreeWritable(program, true);
    PackDataTree(FRoot, packFile, textsOnly);
    FDm->UseDataPackAt(packFile);
    EXPECT_NE(FDm->GeneratedRootFor(nullptr), packCache);
    EXPECT_EQ(LoadC(), "new c->b");
}

TEST_F(PackedBinariesTest, ATextChangedInThePackIsReadInPlaceOfItsStaleBinary) {
    const std::string packFile = FTemp.Path + "/Data01.dat";
    TDataTreePackOptions options;
    options.Binaries = true;
    PackDataTree(FRoot, packFile, options);
    {
        TDataBigFile* pack = TDataBigFile::CreateOnFile(packFile);
        TMemoryStream text;
        const std::string changed = "object C : TBinPackThing Text = 'new c' Other = B end\n";
        text.WriteBuffer(changed.data(), changed.size());
        text.SetPosition(0);
        EXPECT_EQ(pack->AddEntry("Data\\Units\\c.qdl", text, 12345, 1, enumTypeCryptage::etcSimpleCryptage, false), 2);
        pack->Flush();
        XalFree(pack);
    }
    std::filesystem::remove_all(FRoot);
    platform::ClearFolderCache();
    FDm->UseDataPackAt(packFile);
    EXPECT_FALSE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\c.qdl"));
    EXPECT_TRUE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\b.qdl"));
    const int texts = TXalFileLoaderQDL::SourceLoadCount();
    EXPECT_EQ(LoadC(), "new c->b");
    EXPECT_EQ(TXalFileLoaderQDL::SourceLoadCount() - texts, 1);
}

}  // namespace
