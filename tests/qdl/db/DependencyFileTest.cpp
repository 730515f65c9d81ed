// Dependency lists: written beside a generated file, read back, and checked against the ages
// of the files they name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/services/FileUtils.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/QDLLoadFixture.h"
#include "qdl/db/DependencyFile.h"
#include "qdl/db/DependencyPacket.h"

namespace {

class DependencyFileTest : public QDLLoadFixture {
protected:
    void SetUp() override {
        SetUpLoad(TDependencyFile::StaticClass());
        // The three files must exist before a test starts, since ages are taken from disk.
        for (const char* f : {"src.qdl", "other.qdl", "third.qdl"}) ASSERT_TRUE(platform::WriteWholeFile(Path(f), f));
    }
    void TearDown() override {
        // The items are freed here and not by a packet: the tests release their packet first, and
        // the items are still valid then.
        for (TSuperXalObject* o : FItems) XalFree(o);
        TearDownLoad();
    }
    std::string Path(const std::string& f) const { return FTemp.Path + "/" + f; }
    // An empty list serves as the item; the tests compare items by address alone.
    TSuperXalObject* Item() {
        FItems.push_back(XalNew<TNewList>());
        return FItems.back();
    }

    TTempFolder FTemp;
    std::vector<TSuperXalObject*> FItems;
};

TEST_F(DependencyFileTest, AListHoldsTheSourceFirstThenEachOtherFileOnceAndReadsBack) {
    auto* packet = XalNew<TDependencyPacket>();
    // Two templates of one other file (named in two cases), a group of the source itself, an
    // entry no file registered, and an entry of a third file.
    packet->AddTemplate(Item(), Path("other.qdl"));
    packet->AddTemplate(Item(), FTemp.Path + "/OTHER.QDL");
    packet->AddSemanticGroup(Item(), Path("src.qdl"));
    packet->AddDatabaseEntry(Item(), "");
    packet->AddDatabaseEntry(Item(), Path("third.qdl"));
    // The test does not make the zzGen folder, so the write has to.
    const std::string list = Path("zzGen/src.dependency.Q$D$L");
    packet->WriteDependencyFiles(Path("src.qdl"), list, list + "_Debug");
    // Gone before the read, so what comes back comes from the file.
    XalFree(packet);

    // ReadDependencyList hands the objects over; the loop frees each one after checking it.
    std::vector<TDependencyFile*> files;
    ASSERT_TRUE(ReadDependencyList(list, files));
    std::vector<std::string> names;
    for (TDependencyFile* f : files) {
        names.push_back(f->FullFileName);
        EXPECT_EQ(f->GetFileAge(), GetFileDate(f->FullFileName)) << f->FullFileName;
        EXPECT_EQ(f->FileAgeIntegerString, std::to_string(f->GetFileAge()));
        EXPECT_TRUE(f->IsUpToDate("test "));
        XalFree(f);
    }
    // Five added items give three names: the source moves to the front though it was added third,
    // OTHER.QDL falls under other.qdl with the first spelling kept, and the empty name is dropped.
    EXPECT_EQ(names, (std::vector<std::string>{Path("src.qdl"), Path("other.qdl"), Path("third.qdl")}));
    std::string debug;
    ASSERT_TRUE(platform::ReadWholeFile(list + "_Debug", debug));
    // Every item but the source's own group, the unregistered entry too, one line each.
    EXPECT_NE(debug.find("OTHER.QDL"), std::string::npos);
    size_t lines = 0;
    // The marker includes the line break before it, so a comment on the very first line of the
    // file is not counted.
    for (size_t at = debug.find("\n// "); at != std::string::npos; at = debug.find("\n// ", at + 1)) ++lines;
    EXPECT_EQ(lines, 4u);
}

TEST_F(DependencyFileTest, APacketKeepsEachItemOnceInItsOrderWithItsFirstFile) {
    auto* packet = XalNew<TDependencyPacket>();
    TSuperXalObject* a = Item();
    TSuperXalObject* b = Item();
    packet->AddDatabaseEntry(a, Path("other.qdl"));
    packet->AddDatabaseEntry(b, Path("third.qdl"));
    packet->AddDatabaseEntry(a, Path("third.qdl"));  // again: kept once, with its first file
    // A null item adds nothing, not even its file name.
    packet->AddDatabaseEntry(nullptr, Path("src.qdl"));
    packet->AddTemplate(a, "");  // another kind keeps its own items
    TNewList* entries = packet->GetDatabaseEntries();
    ASSERT_EQ(entries->GetCount(), 2);
    EXPECT_EQ(entries->GetItem(0), a);
    EXPECT_EQ(entries->GetItem(1), b);
    EXPECT_EQ(packet->GetTemplates()->GetCount(), 1);
    // Just other.qdl and third.qdl: src.qdl came with a null item and the template with an empty
    // name.
    ASSERT_EQ(packet->GetSourceFiles()->GetCount(), 2);
    EXPECT_EQ(packet->GetSourceFiles()->GetString(0), Path("other.qdl"));
    XalFree(packet);
}

TEST_F(DependencyFileTest, AFileIsUpToDateWhileItKeepsItsRecordedAge) {
    // The constructor records the age the file has now, so the object must be made before the time
    // is changed.
    auto* touched = XalNew<TDependencyFile>(Path("other.qdl"));
    ASSERT_TRUE(platform::SetModifiedTime(Path("other.qdl"), 1000000000));
    auto* loadedZero = XalNew<TDependencyFile>();  // as a list read from disk gives it
    loadedZero->FullFileName = Path("src.qdl");
    // 0 is a recorded age like another here, compared with the file's real date; it does not mean
    // that no age was recorded.
    loadedZero->FileAgeIntegerString = "0";
    auto* unnamed = XalNew<TDependencyFile>();
    auto* damaged = XalNew<TDependencyFile>();
    damaged->FullFileName = Path("src.qdl");
    damaged->FileAgeIntegerString = "not a number";
    // Nothing writes gone.qdl, so the age recorded here and the one taken later agree.
    auto* missing = XalNew<TDependencyFile>(Path("gone.qdl"));
    struct TCase {
        const char* What;
        TDependencyFile* File;
        bool UpToDate;
    };
    const TCase cases[] = {
        {"file touched since", touched, false},
        {"recorded age 0, read from a list", loadedZero, false},
        {"no file named", unnamed, true},
        {"damaged age", damaged, false},
        {"missing then and now", missing, true},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(c.File->IsUpToDate(""), c.UpToDate) << c.What;
        XalFree(c.File);
    }
}

}  // namespace
