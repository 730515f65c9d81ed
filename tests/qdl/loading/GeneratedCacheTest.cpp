// The generated-file cache of data-language files over a temp data tree: the binary written
// after a parse and read back at the next load, and every reason that makes it stale.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/QDLLoadFixture.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/loading/XalFileLoader_Utils.h"
#include "qdl/model/QDLTables.h"

namespace {

class TCacheThing : public TSuperXalObject {
    XAL_CLASS(TCacheThing, TSuperXalObject)
public:
    std::string FText;
    int32_t FCount = 0;
    TCacheThing* FOther = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCacheThing)
void TCacheThing::BindProperties(TPropertyBinder<TCacheThing>& b) {
    b.prop("Text", &TCacheThing::FText);
    b.prop("Count", &TCacheThing::FCount);
    b.prop("Other", &TCacheThing::FOther);
}

namespace {

constexpr int64_t kOld = 1700000000;  // a fixed past time for the sources

class GeneratedCacheTest : public QDLLoadFixture {
public:
    void SetUp() override {
        SetUpLoad(TCacheThing::StaticClass());
        FRoot = FTemp.Path + "/Kardun/";
        WriteSource("Data/Units/b.qdl", "object B : TCacheThing Text = 'b' Count = 2 end\n", kOld);
        WriteSource("Data/Units/a.qdl", A("one"), kOld);
        FDm = TDirectoryManager::CreateOnRoot(FRoot);
    }
    void TearDown() override {
        FreeAll();
        XalFree(FDm);
        TearDownLoad();
    }
    static std::string A(const std::string& text) {
        return "object A : TCacheThing Text = '" + text + "' Count = 7 Other = B end\n"
               "object : TCacheThing Text = 'anonymous " + text + "' end\n";
    }
    void WriteSource(const std::string& rel, const std::string& text, int64_t time) {
        const std::string p = FRoot + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        ASSERT_TRUE(platform::WriteWholeFile(p, text));
        ASSERT_TRUE(platform::SetModifiedTime(p, time));
        FTimes[rel] = time;
        platform::ClearFolderCache();
    }
    std::string Path(const std::string& rel) const { return FRoot + rel; }
    std::string ReadFile(const std::string& rel) const {
        std::string bytes;
        platform::ReadWholeFile(Path(rel), bytes);
        return bytes;
    }
    void WriteFile(const std::string& rel, const std::string& bytes) {
        ASSERT_TRUE(platform::WriteWholeFile(Path(rel), bytes));
        platform::ClearFolderCache();
    }
    // Loads b then a (a refers to b), answers what A reads and releases everything.
    std::string LoadA() {
        TQDLDatabase_Load* load = TQDLDatabase_Load::Global();
        load->LoadFileObjectsNow("Data\\Units\\b.qdl");
        TObjectVector objects = load->LoadFileObjectsNow("Data\\Units\\a.qdl");
        auto* a = dynamic_cast<TCacheThing*>(FDb->FindObject("A"));
        std::string r = a ? a->FText : "<none>";
        if (a) {
            EXPECT_EQ(a->FCount, 7);
            EXPECT_EQ(a->FOther, FDb->FindObject("B"));
            EXPECT_EQ(objects.size(), 2u);
            if (objects.size() == 2) {
                auto* anonymous = dynamic_cast<TCacheThing*>(objects[0] == a ? objects[1] : objects[0]);
                EXPECT_TRUE(anonymous && anonymous->FText == "anonymous " + r);
            }
            for (TSuperXalObject* o : objects) FLoaded.insert(o);
        }
        FreeAll();
        return r;
    }
    void FreeAll() {
        TNewList* all = FDb->ListAllObjects();
        for (int i = 0; i < all->GetCount(); ++i) FLoaded.insert(all->GetItem(i));
        XalFree(all);
        for (TSuperXalObject* o : FLoaded) XalFree(o);
        FLoaded.clear();
    }
    // The binary of a.qdl, decompressed; empty when damaged.
    std::string PlainBinaryOfA() const {
        const std::string image = ReadFile(kBinA);
        TXalMemoryStream* plain = TXalFileLoader_Utils::UnpackGenerated(image.data(), image.size());
        if (!plain) return {};
        std::string r(reinterpret_cast<const char*>(plain->Memory()), size_t(plain->GetSize()));
        XalFree(plain);
        return r;
    }

    static constexpr const char* kBinA = "Data/Units/zzGen/a.qdlBin";
    static constexpr const char* kDepA = "Data/Units/zzGen/a.dependency.Q$D$L";
    TTempFolder FTemp;
    std::string FRoot;
    TDirectoryManager* FDm = nullptr;
    std::set<TSuperXalObject*> FLoaded;
    std::map<std::string, int64_t> FTimes;
};

TEST_F(GeneratedCacheTest, FirstLoadWritesTheBinaryWithItsStampAndTheSecondReadsIt) {
    EXPECT_EQ(LoadA(), "one");
    const std::string image = ReadFile(kBinA);
    TGeneratedHeader h;
    ASSERT_TRUE(ReadGeneratedHeader(image.data(), image.size(), h));
    EXPECT_EQ(h.VersionTag, "35 QMR");
    EXPECT_EQ(h.SourceDate, TNewMultiDat::Global()->FileAge("Data\\Units\\a.qdl"));
    // The header records the source's size and time, and carries a copy of the list.
    EXPECT_GT(h.HeaderSize, kGeneratedHeaderWithSourceSize);
    EXPECT_EQ(size_t(h.HeaderSize + h.PackedSize), image.size());
    EXPECT_EQ(size_t(h.PlainSize), PlainBinaryOfA().size());
    // The list names the source and the file B came from.
    const std::string deps = ReadFile(kDepA);
    EXPECT_NE(deps.find("a.qdl"), std::string::npos);
    EXPECT_NE(deps.find("b.qdl"), std::string::npos);
    EXPECT_TRUE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\a.qdl"));
    // The readable twin: the objects as text, the reference as the source wrote it.
    const std::string twin = ReadFile("Data/Units/zzGen/a.qdlBinTxt");
    for (const char* part : {"A: TCacheThing", "Count = 7", "Other = B", "'anonymous one'"})
        EXPECT_NE(twin.find(part), std::string::npos) << part << " in\n" << twin;

    // New text under the old date: only a load from the binary still reads "one".
    WriteSource("Data/Units/a.qdl", A("two"), kOld);
    EXPECT_EQ(LoadA(), "one");
    EXPECT_EQ(ReadFile(kBinA), image);
}

TEST_F(GeneratedCacheTest, ALoadWhoseErrorTheUserLetGoWritesNoBinaryAndAsksAgainNextTime) {
    // An unknown property: the box is shown and the rest of the object loads.
    WriteSource("Data/Units/c.qdl", "object C : TCacheThing Count = 3 Colour = 5 end\n", kOld);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const size_t shown = FDialogs.Headless.Shown().size();
        TQDLDatabase_Load::Global()->LoadFileObjectsNow("Data\\Units\\c.qdl");
        auto* c = dynamic_cast<TCacheThing*>(FDb->FindObject("C"));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->FCount, 3);
        EXPECT_EQ(FDialogs.Headless.Shown().size(), shown + 1);
        EXPECT_TRUE(ReadFile("Data/Units/zzGen/c.qdlBin").empty());
        EXPECT_FALSE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\c.qdl"));
        FreeAll();
    }
    // A clean load of another file still writes its binary.
    EXPECT_EQ(LoadA(), "one");
    EXPECT_FALSE(ReadFile(kBinA).empty());
}

TEST_F(GeneratedCacheTest, AFileLoadedInANamespaceRegistersTheSameNamesFromItsBinary) {
    std::string fileOfText;
    for (const char* from : {"text", "binary"}) {
        SCOPED_TRACE(from);
        const int binaryLoads = TXalFileLoaderQDL::BinaryLoadCount();
        TQDLDatabase_Load::Global()->LoadFileInNamespace("NS", "Data\\Units\\b.qdl");
        EXPECT_EQ(TXalFileLoaderQDL::BinaryLoadCount() - binaryLoads, std::string(from) == "binary" ? 1 : 0);
        auto* b = dynamic_cast<TCacheThing*>(FDb->FindObject("NS/B"));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->FCount, 2);
        EXPECT_EQ(FDb->FindObject("NS/NS/B"), nullptr);
        // The entry names the file it came from, from the binary as from the text.
        TDatabaseElement* e = FDb->FindEntry("NS/B");
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->FullFileName().empty());
        if (fileOfText.empty()) fileOfText = e->FullFileName();
        EXPECT_EQ(e->FullFileName(), fileOfText);
        FreeAll();
    }
}

// Dates count in two-second steps: a text edited in the step its binary (or the binary's
// dependency list) was written in keeps the date the binary holds. Such a binary is rebuilt
// rather than trusted, and one written in a later step is read again.
TEST_F(GeneratedCacheTest, ATextDatedInTheTwoSecondsItsBinaryWasWrittenIsReadAgain) {
    for (const char* written : {kBinA, kDepA}) {
        SCOPED_TRACE(written);
        WriteSource("Data/Units/a.qdl", A("one"), kOld);
        platform::DeleteFileAt(Path(kBinA));
        EXPECT_EQ(LoadA(), "one");
        ASSERT_TRUE(platform::SetModifiedTime(Path(written), kOld + 1));
        platform::ClearFolderCache();
        // The edit comes within the same two seconds.
        WriteSource("Data/Units/a.qdl", A("two"), kOld);
        EXPECT_FALSE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\a.qdl"));
        EXPECT_EQ(LoadA(), "two");
        EXPECT_TRUE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\a.qdl"));
        EXPECT_NE(PlainBinaryOfA().find("two"), std::string::npos);
    }
}

// Sets a file's time to the nanosecond (the platform's setter takes whole seconds).
void SetTimeNs(const std::string& path, int64_t ns) {
    struct timespec t[2];
    t[0].tv_sec = t[1].tv_sec = time_t(ns / 1000000000);
    t[0].tv_nsec = t[1].tv_nsec = long(ns % 1000000000);
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, 0), 0) << path;
    platform::ClearFolderCache();
}

// A binary and its list written in the two seconds their text is dated in: the size and precise
// time they record tell a text left alone (read from the binary, its list not read again) from
// one edited in those seconds (built again).
TEST_F(GeneratedCacheTest, ATextLeftAloneInTheTwoSecondsOfItsBinaryIsReadFromItAndAnEditedOneIsRebuilt) {
    constexpr int64_t kSecond = 1000000000;
    WriteSource("Data/Units/b.qdl", "object B : TCacheThing Text = 'b' Count = 2 end\n", kOld - 10);
    SetTimeNs(Path("Data/Units/a.qdl"), kOld * kSecond + kSecond / 4);
    EXPECT_EQ(LoadA(), "one");
    for (const char* written : {kBinA, kDepA}) SetTimeNs(Path(written), kOld * kSecond + kSecond / 2);
    TXalFileLoader_Utils::Global()->ForgetDependencyLists();  // as at a new start

    const int sources = TXalFileLoaderQDL::SourceLoadCount();
    EXPECT_TRUE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\a.qdl"));
    EXPECT_EQ(LoadA(), "one");
    EXPECT_EQ(TXalFileLoaderQDL::SourceLoadCount(), sources) << "a text left alone is not parsed";

    // An edit of the same size within the same two seconds.
    WriteSource("Data/Units/a.qdl", A("two"), kOld);
    SetTimeNs(Path("Data/Units/a.qdl"), kOld * kSecond + 3 * kSecond / 4);
    EXPECT_FALSE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\a.qdl"));
    EXPECT_EQ(LoadA(), "two");
    EXPECT_EQ(TXalFileLoaderQDL::SourceLoadCount(), sources + 1);
}

// Texts whose times have whole seconds (unpacked from tar or zip, copied keeping times): a text
// replaced by another of the same time is told by its size, and one of another second by its
// time, even within the two seconds of its date; a text left alone is still read from its binary.
TEST_F(GeneratedCacheTest, ATextOfWholeSecondTimesReplacedInTheSameSecondIsRebuilt) {
    const struct {
        const char* Name;
        std::string Text;
        int64_t Time;
        const char* Expected;
    } cases[] = {
        {"left alone", A("one"), kOld, "one"},
        {"longer, same second", A("one, then longer"), kOld, "one, then longer"},
        {"same size, next second", A("uno"), kOld + 1, "uno"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteSource("Data/Units/a.qdl", A("one"), kOld);
        platform::DeleteFileAt(Path(kBinA));
        EXPECT_EQ(LoadA(), "one");
        TXalFileLoader_Utils::Global()->ForgetDependencyLists();
        WriteSource("Data/Units/a.qdl", c.Text, c.Time);
        const int sources = TXalFileLoaderQDL::SourceLoadCount();
        EXPECT_EQ(LoadA(), c.Expected);
        EXPECT_EQ(TXalFileLoaderQDL::SourceLoadCount(), sources + (c.Text == A("one") ? 0 : 1));
    }
}

// A binary carries a copy of the list written with it: while the list stays as written, a
// check reads nothing. A list read is kept for the run while it stays as read; rewritten, it
// is read again.
TEST_F(GeneratedCacheTest, ADependencyListIsReadOnceAndReadAgainWhenRewritten) {
    EXPECT_EQ(LoadA(), "one");
    const std::string listBinary = "Data/Units/zzGen/zzGen/a.dependency.Q$D$LBin";
    TXalFileLoader_Utils::Global()->ForgetDependencyLists();  // as at a new start
    EXPECT_TRUE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\a.qdl"));
    EXPECT_FALSE(platform::FileExists(Path(listBinary))) << "the binary's copy served";

    // The same bytes written again: the copy no longer vouches for the list, which is read.
    TXalFileLoader_Utils::Global()->ForgetDependencyLists();
    WriteFile(kDepA, ReadFile(kDepA));
    EXPECT_TRUE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\a.qdl"));
    ASSERT_TRUE(platform::FileExists(Path(listBinary)));
    // Kept: its binary is not even opened again.
    platform::DeleteFileAt(Path(listBinary));
    platform::ClearFolderCache();
    EXPECT_TRUE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\a.qdl"));
    EXPECT_FALSE(platform::FileExists(Path(listBinary)));
    // Gone, whatever the copy says: the binary is stale.
    std::string list = ReadFile(kDepA);
    platform::DeleteFileAt(Path(kDepA));
    platform::ClearFolderCache();
    EXPECT_FALSE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\a.qdl"));
    // Rewritten by hand with a wrong age for b.qdl: read again, it makes a.qdl stale.
    const size_t at = list.find("b.qdl");
    ASSERT_NE(at, std::string::npos);
    const size_t age = list.find("FileAgeIntegerString = '", at);
    ASSERT_NE(age, std::string::npos);
    list.insert(age + std::strlen("FileAgeIntegerString = '"), "1");
    WriteFile(kDepA, list);
    EXPECT_FALSE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\a.qdl"));
}

// A file that defines templates is cached like any other: a later start reads its binary, and
// objects of another file made from its templates come out as from the text.
TEST_F(GeneratedCacheTest, AFileWithTemplatesIsCachedAndItsTemplatesServeOtherFiles) {
    WriteSource("Data/Units/t.qdl", "template T [N = 2, WHAT = 'from t'] : TCacheThing Count = <N> Text = <WHAT> end\n", kOld);
    WriteSource("Data/Units/u.qdl", "object U : Template(T) N = 5 end object V : Template(T) WHAT = 'v' end\n", kOld);
    auto freeTemplates = [] {
        TNewList* all = TQDLTemplateTable::Global()->GetDico()->GetObjectList();
        for (int i = 0; i < all->GetCount(); ++i) XalFree(all->GetItem(i));
        XalFree(all);
    };
    auto load = [&] {
        TQDLDatabase_Load* driver = TQDLDatabase_Load::Global();
        driver->LoadFileObjectsNow("Data\\Units\\t.qdl");
        driver->LoadFileObjectsNow("Data\\Units\\u.qdl");
        auto* u = dynamic_cast<TCacheThing*>(FDb->FindObject("U"));
        auto* v = dynamic_cast<TCacheThing*>(FDb->FindObject("V"));
        std::string r = u && v ? u->FText + " " + std::to_string(u->FCount) + " " + v->FText + " " + std::to_string(v->FCount)
                               : "<none>";
        FreeAll();
        freeTemplates();
        return r;
    };
    EXPECT_EQ(load(), "from t 5 v 2");
    EXPECT_TRUE(platform::FileExists(Path("Data/Units/zzGen/t.qdlBin")));
    const int sources = TXalFileLoaderQDL::SourceLoadCount();
    EXPECT_TRUE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\t.qdl"));
    EXPECT_EQ(load(), "from t 5 v 2");
    EXPECT_EQ(TXalFileLoaderQDL::SourceLoadCount(), sources) << "neither text is parsed again";
    // The template edited: its file and the file made from it are built again.
    WriteSource("Data/Units/t.qdl", "template T [N = 3, WHAT = 'new t'] : TCacheThing Count = <N> Text = <WHAT> end\n", kOld + 10);
    EXPECT_EQ(load(), "new t 5 v 3");
    EXPECT_TRUE(Texts().empty());
}

TEST_F(GeneratedCacheTest, AStaleBinaryIsRebuiltFromItsSource) {
    struct TCase {
        const char* Name;
        std::function<void(GeneratedCacheTest&)> Spoil;
        bool SeenWithoutReading = true;  // the stamp or the list shows it; else only reading the binary does
    };
    const TCase cases[] = {
        {"source newer", [](GeneratedCacheTest& t) { t.WriteSource("Data/Units/a.qdl", A("two"), kOld + 100); }},
        {"older version tag",
         [](GeneratedCacheTest& t) {
             std::string image = t.ReadFile(kBinA);
             std::memcpy(image.data() + 4, "34 QMR", 6);
             t.WriteFile(kBinA, image);
         }},
        {"dependency changed", [](GeneratedCacheTest& t) {
             t.WriteSource("Data/Units/b.qdl", "object B : TCacheThing Text = 'b' Count = 2 end\n", kOld + 100);
         }},
        {"no dependency list", [](GeneratedCacheTest& t) { platform::DeleteFileAt(t.Path(kDepA)); }},
        // The list is the cache's own file: one that does not parse costs a rebuild, no dialog.
        {"dependency list damaged",
         [](GeneratedCacheTest& t) { t.WriteFile(kDepA, "object : TDependencyFile FullFileName = 'a"); }},
        {"damaged header size",
         [](GeneratedCacheTest& t) {
             std::string image = t.ReadFile(kBinA);
             image[44] = 7;
             t.WriteFile(kBinA, image);
         }},
        {"shorter than a header", [](GeneratedCacheTest& t) { t.WriteFile(kBinA, t.ReadFile(kBinA).substr(0, 40)); }},
        {"compressed data cut", [](GeneratedCacheTest& t) {
             const std::string image = t.ReadFile(kBinA);
             t.WriteFile(kBinA, image.substr(0, image.size() - 5));
         }},
        {"plain size lies",
         [](GeneratedCacheTest& t) {
             std::string image = t.ReadFile(kBinA);
             image[39] = 0x40;  // about a gigabyte
             t.WriteFile(kBinA, image);
         },
         false},
        {"renamed property", [](GeneratedCacheTest& t) {
             // The binary names a property the class no longer has.
             std::string plain = t.PlainBinaryOfA();
             const size_t at = plain.find("Count");
             ASSERT_NE(at, std::string::npos);
             plain.replace(at, 5, "Kount");
             const std::string old = t.ReadFile(kBinA);
             TXalLoaderStamp stamp{};
             std::memcpy(stamp.data(), old.data(), 30);
             TXalMemoryStream* image =
                 TXalFileLoader_Utils::Global()->BuildGeneratedStream(stamp, nullptr, 0, int32_t(plain.size()), plain.data(), 48);
             t.WriteFile(kBinA, std::string(reinterpret_cast<const char*>(image->Memory()), size_t(image->GetSize())));
             XalFree(image);
         },
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteSource("Data/Units/b.qdl", "object B : TCacheThing Text = 'b' Count = 2 end\n", kOld);
        WriteSource("Data/Units/a.qdl", A("one"), kOld);
        platform::DeleteFileAt(Path(kBinA));
        EXPECT_EQ(LoadA(), "one");
        // The source changes under its old date, then the case spoils the cache.
        WriteSource("Data/Units/a.qdl", A("two"), kOld);
        c.Spoil(*this);
        EXPECT_EQ(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\a.qdl"), !c.SeenWithoutReading);
        EXPECT_EQ(LoadA(), "two");
        // Rebuilt: the next load reads the new binary.
        EXPECT_TRUE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\a.qdl"));
        // (An edit of the same size and the same second cannot be told from none.)
        WriteSource("Data/Units/a.qdl", A("six"), FTimes["Data/Units/a.qdl"]);
        EXPECT_EQ(LoadA(), "two");
        EXPECT_TRUE(FDialogs.Headless.Shown().empty());
    }
}

TEST_F(GeneratedCacheTest, TheDependencyListIsADataFileOfItsOwnKindCachedBesideIt) {
    EXPECT_EQ(LoadA(), "one");
    // As at a new start, with a list written again since the binary that carries its copy.
    TXalFileLoader_Utils::Global()->ForgetDependencyLists();
    WriteFile(kDepA, ReadFile(kDepA));
    ASSERT_TRUE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\a.qdl"));
    // Reading the list made its binary, stamped by its own kind; a list has neither a readable
    // twin nor a list of its own.
    const std::string image = ReadFile("Data/Units/zzGen/zzGen/a.dependency.Q$D$LBin");
    TGeneratedHeader h;
    ASSERT_TRUE(ReadGeneratedHeader(image.data(), image.size(), h));
    EXPECT_EQ(h.VersionTag, "35 QMRRud 1");
    EXPECT_EQ(h.SourceDate, TNewMultiDat::Global()->FileAge("Data\\Units\\zzGen\\a.dependency.Q$D$L"));
    EXPECT_FALSE(platform::FileExists(Path("Data/Units/zzGen/zzGen/a.dependency.qdlBinTxt")));
    EXPECT_FALSE(platform::FileExists(Path("Data/Units/zzGen/zzGen/a.dependency.dependency.Q$D$L")));
    EXPECT_TRUE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\zzGen\\a.dependency.Q$D$L"));

    // Rewriting the list drops its binary: written within the same two seconds, the old one
    // would pass its stamp and answer with the old ages.
    WriteSource("Data/Units/b.qdl", "object B : TCacheThing Text = 'b' Count = 2 end\n", kOld + 100);
    EXPECT_FALSE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\a.qdl"));
    EXPECT_EQ(LoadA(), "one");
    EXPECT_FALSE(platform::FileExists(Path("Data/Units/zzGen/zzGen/a.dependency.Q$D$LBin")));
    EXPECT_TRUE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\a.qdl"));
}

TEST_F(GeneratedCacheTest, TheOtherKindsWriteNoTwinOrCheckNoList) {
    TQDLDatabase_Load* load = TQDLDatabase_Load::Global();
    load->LoadFileObjectsNow("Data\\Units\\b.qdl");
    TNewXalFileLoaderQDL* job = nullptr;
    for (TSuperXalObject* o : load->LoadFileObjectsWithJob("Data\\Units\\a.qdl", false, job,
                                                           TXalFileLoaderQDL_NoQDLBinTxt::Global()))
        FLoaded.insert(o);
    XalFree(job);
    FreeAll();
    EXPECT_FALSE(ReadFile(kBinA).empty());
    EXPECT_FALSE(ReadFile(kDepA).empty());
    EXPECT_FALSE(platform::FileExists(Path("Data/Units/zzGen/a.qdlBinTxt")));

    // A changed dependency: the standard kind rebuilds, the kind without lists keeps the binary.
    WriteSource("Data/Units/a.qdl", A("two"), kOld);
    WriteSource("Data/Units/b.qdl", "object B : TCacheThing Text = 'b' Count = 2 end\n", kOld + 100);
    EXPECT_TRUE(TXalFileLoaderQDL_NoDependency::Global()->IsUpToDate("Data\\Units\\a.qdl"));
    EXPECT_FALSE(TXalFileLoaderQDL::DefaultKind()->IsUpToDate("Data\\Units\\a.qdl"));
    load->LoadFileObjectsNow("Data\\Units\\b.qdl");
    for (TSuperXalObject* o : load->LoadFileObjectsWithJob("Data\\Units\\a.qdl", false, job,
                                                           TXalFileLoaderQDL_NoDependency::Global()))
        FLoaded.insert(o);
    XalFree(job);
    auto* a = dynamic_cast<TCacheThing*>(FDb->FindObject("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->FText, "one");
    FreeAll();
    EXPECT_EQ(LoadA(), "two");
}

TEST_F(GeneratedCacheTest, WithUseDPqdlbinOnTheDataPackBinaryIsReadInsteadOfTheCache) {
    // Two binaries of the same stamp: the ".dpQdlBin" one made from other text.
    WriteSource("Data/Units/a.qdl", A("pack"), kOld);
    EXPECT_EQ(LoadA(), "pack");
    WriteFile("Data/Units/zzGen/a.dpQdlBin", ReadFile(kBinA));
    platform::DeleteFileAt(Path(kBinA));
    WriteSource("Data/Units/a.qdl", A("one"), kOld);
    EXPECT_EQ(LoadA(), "one");

    const bool ownOptions = !XalLigneCommande();
    TXalLigneCommande* options = ownOptions ? XalNew<TXalLigneCommande>() : XalLigneCommande();
    options->Declare({"-useDPqdlbin"});
    const struct {
        const char* Value;
        const char* Read;
    } cases[] = {{"", "one"}, {"0", "one"}, {"1", "pack"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        options->SetValue("-useDPqdlbin", c.Value);
        EXPECT_EQ(LoadA(), c.Read);
    }
    options->SetValue("-useDPqdlbin", "0");
    if (ownOptions) XalFree(options);
}


TEST_F(GeneratedCacheTest, ABinaryKeptByAnotherSubsystemLoadsResolvedOrReportsItselfInvalid) {
    EXPECT_EQ(LoadA(), "one");
    const std::string image = ReadFile(kBinA);
    TQDLDatabase_Load::Global()->LoadFileObjectsNow("Data\\Units\\b.qdl");
    for (size_t size : {image.size(), image.size() - 5}) {
        SCOPED_TRACE(size);
        auto* stream = new TXalMemoryStream(int64_t(size));
        std::memcpy(stream->Memory(), image.data(), size);
        bool invalid = false;
        TQDLLoadInstance* instance = TXalFileLoaderQDL::DefaultKind()->LoadGeneratedResolved(stream, invalid, "a.qdl");
        XalFree(stream);
        EXPECT_EQ(invalid, instance == nullptr);
        if (!instance) continue;
        auto* a = dynamic_cast<TCacheThing*>(FDb->FindObject("A"));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->FOther, FDb->FindObject("B"));
        for (TSuperXalObject* o : instance->LoadedObjects) FLoaded.insert(o);
        XalFree(instance);
        FreeAll();
        TQDLDatabase_Load::Global()->LoadFileObjectsNow("Data\\Units\\b.qdl");
    }
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

}  // namespace
