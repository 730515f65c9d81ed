/*
 * Checks the size-limited stream cache, the ram disk built on it, the file stamp bytes and the
 * mask matching over a list of file names. The cache tests add streams of known sizes and compare
 * the free space, entry count and hit counters after each step. The ram disk tests reach the same
 * kind of cache through GetCache, and the last two tests call free functions and need no cache.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/memory/SystemDataBuffer.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "qdl/files/DataFatComponent.h"
#include "qdl/files/DataFatComponent_RamDisk.h"
#include "qdl/files/SuperMemoryStreamManagor.h"

namespace {

// Owns the cache and every source stream. TearDown frees both, so AddStream must leave ownership
// of its source with the caller. Tests that make only a ram disk leave FCache null and free the
// disk themselves.
class StreamCacheTest : public ::testing::Test {
protected:
    void TearDown() override {
        XalFree(FCache);
        for (TXalMemoryStream* s : FStreams) XalFree(s);
    }
    // A stream of `size` bytes of `fill`, kept until the end of the test.
    TXalMemoryStream& Bytes(int64_t size, char fill = 'x') {
        TXalMemoryStream* s = new TXalMemoryStream();
        const std::string b(size_t(size), fill);
        s->WriteBuffer(b.data(), b.size());
        // Writing leaves the position at the end, and the cache keeps the position a stream had
        // when added, so it is rewound here.
        s->SetPosition(0);
        FStreams.push_back(s);
        return *s;
    }
    std::string Text(TXalMemoryStream* s) {
        return std::string(reinterpret_cast<const char*>(s->Memory()), size_t(s->GetSize()));
    }

    TSuperMemoryStreamManagor* FCache = nullptr;
    std::vector<TXalMemoryStream*> FStreams;
};

}  // namespace

TEST_F(StreamCacheTest, RoomIsMadeByEvictingTheOldestAdded) {
    FCache = TSuperMemoryStreamManagor::Create(1);  // 1024 bytes
    EXPECT_EQ(FCache->MaxSize, 1024);
    FCache->AddStream("a", Bytes(400));
    FCache->AddStream("b", Bytes(400));
    FCache->AddStream("c", Bytes(224));
    EXPECT_EQ(FCache->AvailableSize, 0);  // exactly full
    // A hit does not save "a": eviction follows the order of addition.
    XalFree(FCache->GetStreamCopy("a"));
    // The cache is full, so one byte needs an eviction: dropping "a" frees 400 bytes, and storing
    // "d" leaves 399.
    FCache->AddStream("d", Bytes(1));
    EXPECT_FALSE(FCache->Contains("a"));
    EXPECT_TRUE(FCache->Contains("b"));
    EXPECT_EQ(FCache->AvailableSize, 399);

    // Larger than the whole cache: not cached, and nothing evicted for it.
    FCache->AddStream("huge", Bytes(1025));
    EXPECT_FALSE(FCache->Contains("huge"));
    EXPECT_EQ(FCache->GetCount(), 3);
    // The evicted "a" still counts in this total, while the refused 1025 bytes do not.
    EXPECT_EQ(FCache->PotentialCacheSize, 400 + 400 + 224 + 1);
}

TEST_F(StreamCacheTest, ReplacingACachedNameGivesItsBytesBackAndKeepsOneEntry) {
    FCache = TSuperMemoryStreamManagor::Create(1);
    FCache->AddStream("Data\\A.qdl", Bytes(600, 'o'));
    FCache->AddStream("DATA\\a.QDL", Bytes(500, 'n'));  // same name, other case
    EXPECT_EQ(FCache->GetCount(), 1);
    EXPECT_EQ(FCache->AvailableSize, 1024 - 500);
    // The replacement's 500 bytes are not added: a name already cached does not raise this total
    // again.
    EXPECT_EQ(FCache->PotentialCacheSize, 600);
    TXalMemoryStream* s = FCache->GetStreamCopy("data\\a.qdl");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Text(s), std::string(500, 'n'));
    XalFree(s);
}

TEST_F(StreamCacheTest, ClearingRestoresTheAvailableSize) {
    FCache = TSuperMemoryStreamManagor::Create(2);
    FCache->AddStream("a", Bytes(1000));
    FCache->AddStream("b", Bytes(1000));
    FCache->Clear();
    EXPECT_EQ(FCache->GetCount(), 0);
    EXPECT_EQ(FCache->AvailableSize, FCache->MaxSize);
    // Additions count as hits too, so zero here means that Clear resets the counter as well.
    EXPECT_EQ(FCache->CacheHit, 0);
    // The whole limit serves again without evicting anything that is not there.
    FCache->AddStream("c", Bytes(2048));
    EXPECT_TRUE(FCache->Contains("c"));
    EXPECT_EQ(FCache->AvailableSize, 0);
}

TEST_F(StreamCacheTest, CopiesKeepTheCachedPositionAndCountHits) {
    FCache = TSuperMemoryStreamManagor::Create(1);
    TXalMemoryStream& source = Bytes(20);
    source.SetPosition(10);
    FCache->AddStream("f", source);
    EXPECT_EQ(source.GetPosition(), 10);
    TXalMemoryStream* copy = FCache->GetStreamCopy("F");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPosition(), 10);
    copy->SetPosition(0);
    // Moving the copy must not move the cached stream. This GetStream call is itself the second
    // hit counted below, after GetStreamCopy("F").
    EXPECT_EQ(FCache->GetStream("f")->GetPosition(), 10);
    XalFree(copy);
    EXPECT_EQ(FCache->GetStreamCopy("none"), nullptr);
    EXPECT_EQ(FCache->CacheMiss, 1);
    EXPECT_EQ(FCache->CacheHit, 3);  // the addition and two hits
    EXPECT_EQ(FCache->FindInfo("f")->NBHit, 3);
}

TEST_F(StreamCacheTest, TheStartUpRamDiskHoldsThirtyTwoMegabytes) {
    // The size is given in kilobytes: 32768 * 1024 = 33554432 bytes.
    TDataFatComponent_RamDisk* r = TDataFatComponent_RamDisk::CreateOn("/nowhere", 32768);
    EXPECT_EQ(r->GetCache()->MaxSize, 33554432);
    XalFree(r);
}

TEST_F(StreamCacheTest, RamDiskFolderNamesAreLiteral) {
    TDataFatComponent_RamDisk* r = TDataFatComponent_RamDisk::CreateOn("/nowhere", 1);
    r->GetCache()->AddStream("Data\\Cartes\\MapArena\\Map.qdl", Bytes(4));
    // A folder exists when a cached name lies below it, whatever the case, slash style, or leading
    // or trailing separator.
    for (const char* folder : {"Data\\Cartes\\MapArena", "data/cartes/", "\\Data"}) EXPECT_TRUE(r->DirectoryExists(folder)) << folder;
    // Wildcards match nothing here, a partial folder name is not enough, and the file's own path
    // is not a folder.
    for (const char* folder : {"*", "Data\\Cartes\\Map*", "Data\\Cartes\\MapAren?", "Data\\Cartes\\MapAren",
                               "Data\\Cartes\\MapArena\\Map.qdl"})
        EXPECT_FALSE(r->DirectoryExists(folder)) << folder;
    XalFree(r);
}

TEST(FileStampTest, AgeLittleEndianThenTextAndAZero) {
    // The literal is split after \x11 because the hex escape would otherwise take in "ab". The
    // length 7 is four age bytes, two letters and the zero, which a plain C string would lose.
    EXPECT_EQ(FillFileStamp(0x11223344, "ab"), std::string("\x44\x33\x22\x11" "ab\0", 7));
    EXPECT_EQ(FillFileStamp(-1, ""), std::string("\xFF\xFF\xFF\xFF\0", 5));
}

TEST(RamDiskMaskTest, StarFoldersListRecursivelyAndFlatListingsStayInTheirFolder) {
    TNewStringList* names = XalNew<TNewStringList>();
    for (const char* n : {"Data\\Units\\A.qdl", "Data\\Units\\Sub\\B.QDL", "Data/Other/C.qdl", "Data\\D.txt",
                          "DataLight\\E.qdl", "Top.qdl"})
        names->Add(n);
    // A star folder reaches into subfolders even with Recursive false, as the third case shows.
    // "DataLight\\E.qdl" never appears under "Data", so a folder must match up to a separator and
    // not just as a prefix.
    const struct {
        const char* Mask;
        bool Recursive;
        std::vector<std::string> Expected;
    } cases[] = {
        {"Data\\Units\\*.qdl", false, {"Data\\Units\\A.qdl"}},
        {"data\\units\\*.qdl", true, {"Data\\Units\\A.qdl", "Data\\Units\\Sub\\B.QDL"}},
        {"Data\\*\\*.qdl", false, {"Data\\Units\\A.qdl", "Data\\Units\\Sub\\B.QDL", "Data/Other/C.qdl"}},
        {"*\\*.qdl", false, {}},  // nothing left before the star
        {"*.qdl", false, {"Top.qdl"}},
        {"Data/*", false, {"Data\\D.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mask);
        TNewStringList* out = XalNew<TNewStringList>();
        AddNamesMatchingMask(out, *names, c.Mask, c.Recursive);
        std::vector<std::string> got;
        for (int i = 0; i < out->GetCount(); ++i) got.push_back(out->GetString(i));
        // Order counts too: matches come out in the order of the source list, spelled as they were
        // stored.
        EXPECT_EQ(got, c.Expected);
        XalFree(out);
    }
    TNewStringList* named = XalNew<TNewStringList>();
    // The file is found one level further down, in "Sub", with folder and file name both compared
    // without regard to case.
    AddNamesInFolder(named, *names, "DATA", "b.qdl");
    ASSERT_EQ(named->GetCount(), 1);
    EXPECT_EQ(named->GetString(0), "Data\\Units\\Sub\\B.QDL");
    XalFree(named);
    XalFree(names);
}
