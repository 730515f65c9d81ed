/*
 * Builds packs in temporary folders, reads them back and then breaks them on purpose, to pin down
 * the file layout, the reuse of space and the errors. The usual path is CreateNew, Add, Flush,
 * release, and then CreateOnFile on the same path; inner scopes release the writing pack before
 * the file is opened again. Small helpers turn strings into entries and back, and errors into
 * text. Failures are injected through a process-wide write counter, and one test swaps the table
 * codec, so both must be put back before a test ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <tuple>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "platform/TempFolder.h"
#include "qdl/packs/CaesarCode.h"
#include "qdl/packs/Cipher_Blowfish.h"
#include "qdl/packs/DataBigFile.h"
#include "qdl/packs/DataPackKeys.h"
#include "qdl/packs/DataPackTableCodec.h"

namespace {

// Binary mode keeps the bytes free of newline translation. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
// The temporary stream closes at the end of the statement, so the bytes are written out before the
// caller goes on; an existing file is cut to nothing first.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Byte i is seed + i % 7 + (i / 64) % 3: with seed 'a', byte 130 is 'a' + 4 + 2 = 'g'. The runs
// repeat, which gives the compressor something to find, and two seeds differ at each index, so
// entries mixed up with one another show.
std::string Content(size_t n, char seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char(seed + char(i % 7) + char((i / 64) % 3));
    return s;
}

// A pack released at the end of the scope.
struct TPack {
    // Takes over the pointer. The tests declare it after their TTempFolder, so the pack is
    // released before the folder object goes.
    explicit TPack(TDataBigFile* p) : P(p) {}
    ~TPack() { XalFree(P); }
    TDataBigFile* operator->() const { return P; }
    TDataBigFile* P;
};

// Passes on AddEntry's answer: 1 for added, 2 for replaced, 0 when the given checksum equals the
// one already recorded. The age is fixed at 1234, which later checks rely on and which keeps packs
// of the same content equal. The stream stands at its end after the write, and AddEntry still
// takes the whole of it.
int Add(TDataBigFile* pack, const std::string& name, const std::string& content,
        enumTypeCryptage kind = enumTypeCryptage::etcNoCryptage, bool compress = false, uint32_t checksum = 0) {
    TMemoryStream s;
    if (!content.empty()) s.WriteBuffer(content.data(), content.size());
    return pack->AddEntry(name, s, 1234, checksum, kind, compress);
}

// The stream from ReadEntry belongs to the caller and is released here once its bytes are copied.
// It must arrive rewound, hence the check on the position.
std::string Read(TDataBigFile* pack, const std::string& name) {
    TXalMemoryStream* s = pack->ReadEntry(name);
    std::string r(reinterpret_cast<const char*>(s->Memory()), size_t(s->GetSize()));
    EXPECT_EQ(s->GetPosition(), 0);
    XalFree(s);
    return r;
}

// Gives the message of an EDataPackError, or "(none)" when nothing was thrown; other exceptions
// pass through and fail the test. None of the message parts searched for occurs in "(none)", so a
// damaged pack that opens quietly cannot pass such a check.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EDataPackError& e) {
        return e.what();
    }
    return "(none)";
}

TEST(DataBigFile, EmptyPackIsAHeaderAndItsTable) {
    TTempFolder dir;
    const std::string file = dir / "Empty.dat";
    {
        TPack pack(TDataBigFile::CreateNew(file));
        pack->Flush();
    }
    const TDataBigFile::THeader h = TDataBigFile::ReadHeader(file);
    // With no entries the table follows the 52-byte header directly.
    EXPECT_EQ(h.TablePosition, 52);
    EXPECT_EQ(int64_t(ReadFile(file).size()), 52 + h.TableStoredSize);
    TPack back(TDataBigFile::CreateOnFile(file));
    EXPECT_EQ(back->GetFatComponent()->Count(), 0);
    EXPECT_EQ(back->GetFatComponent()->GetVersion(), "1 QMR");
}

// Every kind with and without compression reads back; names come back upper case and are
// found with a leading "\" and a doubled one.
TEST(DataBigFile, EntriesOfEveryKindReadBack) {
    TTempFolder dir;
    const std::string file = dir / "Data01.dat";
    std::map<std::string, std::string> expected;
    {
        TPack pack(TDataBigFile::CreateNew(file));
        int k = 0;
        for (auto kind : {enumTypeCryptage::etcNoCryptage, enumTypeCryptage::etcSimpleCryptage, enumTypeCryptage::etcBlowFish})
            for (bool compress : {false, true}) {
                // k grows here, before the content is made: the first entry is Kind0 with 300 + 13
                // = 313 bytes from seed 'b'. Each kind takes two numbers, plain and then
                // compressed, so Kind2 is etcSimpleCryptage without compression, as the end of the
                // test needs.
                const std::string name = "Data\\Kind" + std::to_string(k++) + "\\file.qdl";
                const std::string content = Content(300 + size_t(k) * 13, char('a' + k));
                EXPECT_EQ(Add(pack.P, name, content, kind, compress), 1);
                expected[name] = content;
                EXPECT_EQ(Read(pack.P, name), content);  // before the flush too
            }
        EXPECT_EQ(Add(pack.P, "empty.txt", ""), 1);
        expected["empty.txt"] = "";
        // Nothing to compress and nothing to encipher must still make an entry that reads back
        // empty.
        EXPECT_EQ(Add(pack.P, "empty.lzo", "", enumTypeCryptage::etcBlowFish, true), 1);
        expected["empty.lzo"] = "";
        pack->Flush();
    }
    TPack back(TDataBigFile::CreateOnFile(file));
    for (const auto& [name, content] : expected) EXPECT_EQ(Read(back.P, name), content) << name;
    for (int i = 0; i < back->GetFatComponent()->Count(); ++i) {
        const TFileInfo* r = back->GetFatComponent()->Record(i);
        EXPECT_EQ(r->FileName, XalUpperAZ(r->FileName));
        EXPECT_EQ(r->XalFichierAge, 1234);
        // Add passed a checksum of 0, yet each record, the empty ones included, carries one: the
        // pack works it out from the content.
        EXPECT_TRUE(r->HasCRC);
    }
    EXPECT_TRUE(back->HasEntry("\\data\\\\kind0\\FILE.QDL"));
    EXPECT_FALSE(back->HasEntry("data\\kind9\\file.qdl"));

    // An uncompressed substituted entry is stored at its plain size through the table.
    const TFileInfo* r = back->FindEntry("Data\\Kind2\\file.qdl");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->Size, r->SizeNonCompressed);
    std::string stored = ReadFile(file).substr(size_t(r->Position), size_t(r->Size));
    // Decodes in place. Going round ReadEntry shows what the file itself holds at the recorded
    // position, not just that writer and reader agree.
    CaesarCode()->DecodeBuffer(stored.data(), int64_t(stored.size()));
    EXPECT_EQ(stored, expected["Data\\Kind2\\file.qdl"]);
}

TEST(DataBigFile, AddEntryAnswersAddedSameOrReplaced) {
    TTempFolder dir;
    const std::string file = dir / "p.dat";
    TPack pack(TDataBigFile::CreateNew(file));
    EXPECT_EQ(Add(pack.P, "a.txt", "first"), 1);
    pack->Flush();
    const std::string before = ReadFile(file);
    const uint32_t crc = pack->FindEntry("a.txt")->XalvorCRC;
    // The recorded checksum under the same name, whatever its case, means "same": the new content
    // is not looked at, and the flush after it leaves the file as it was, byte for byte.
    EXPECT_EQ(Add(pack.P, "A.TXT", "whatever", enumTypeCryptage::etcNoCryptage, false, crc), 0);
    pack->Flush();
    EXPECT_EQ(ReadFile(file), before);
    // The default checksum of 0 does not match the recorded one, so the entry is replaced; the
    // count stays at 1 because the record is not doubled.
    EXPECT_EQ(Add(pack.P, "a.txt", "second"), 2);
    EXPECT_EQ(Read(pack.P, "a.txt"), "second");
    EXPECT_EQ(pack->GetFatComponent()->Count(), 1);
}

// "abc" sums to 0xCADBBE3D: the table carries it as the format's integer rule has it, a
// negative 32-bit integer under the integer tag, and the pack opens again with it.
TEST(DataBigFile, AChecksumOfTheUpperHalfIsWrittenAsA32BitInteger) {
    // Hands the work to the real codec and keeps the last saved table as it is before the pack
    // stores it, where the checksum can be searched for as plain bytes.
    struct TRecordingCodec : IDataPackTableCodec {
        std::string Save(const TDataFatComponent& t) override { return Plain = TDataPackQDLTableCodec().Save(t); }
        void Load(const uint8_t* d, size_t n, TDataFatComponent& t) override { TDataPackQDLTableCodec().Load(d, n, t); }
        std::string Plain;
    } codec;
    struct TInstall {
        // Declared after codec and before the packs, so on the way out the packs go first, then
        // the default codec comes back, and codec itself dies last, with nothing pointing to it.
        explicit TInstall(IDataPackTableCodec* c) { SetDataPackTableCodec(c); }
        ~TInstall() { SetDataPackTableCodec(nullptr); }
    } install(&codec);
    TTempFolder dir;
    {
        TPack pack(TDataBigFile::CreateNew(dir / "p.dat"));
        Add(pack.P, "abc.txt", "abc");
        pack->Flush();
    }
    // 0xCADBBE3D with its lowest byte first. It is the complement of 0x352441C2, the usual CRC-32
    // of "abc", since ComputeCRC does not invert its result.
    const std::string crc = {'\x3D', '\xBE', '\xDB', '\xCA'};
    const size_t at = codec.Plain.find(crc);
    ASSERT_NE(at, std::string::npos);
    // The position is unsigned: below 8, at - 8 would wrap round to a huge number and substr would
    // throw.
    ASSERT_GE(at, 8u);
    EXPECT_EQ(codec.Plain.substr(at - 8, 4), std::string(4, '\0'));  // the integer tag
    TPack back(TDataBigFile::CreateOnFile(dir / "p.dat"));
    ASSERT_NE(back->FindEntry("abc.txt"), nullptr);
    // Written as -891568579, it must come back as the same 32 bits, read as unsigned.
    EXPECT_EQ(back->FindEntry("abc.txt")->XalvorCRC, 0xCADBBE3Du);
    EXPECT_EQ(Read(back.P, "abc.txt"), "abc");
}

TEST(DataBigFile, ReplacingTheLastEntryByMoreAppendsAndLeavesAGap) {
    TTempFolder dir;
    TPack pack(TDataBigFile::CreateNew(dir / "p.dat"));
    Add(pack.P, "a", Content(40, 'a'));
    Add(pack.P, "b", Content(40, 'b'));
    pack->Flush();
    const int64_t oldEnd = pack->FindEntry("b")->End();
    Add(pack.P, "b", Content(80, 'c'));
    // Until the flush, the table in the file still describes the old b, so the longer content may
    // not touch the old bytes; it goes at or beyond their end.
    EXPECT_GE(pack->FindEntry("b")->Position, oldEnd);
    pack->Flush();
    TPack back(TDataBigFile::CreateOnFile(dir / "p.dat"));
    EXPECT_EQ(Read(back.P, "a"), Content(40, 'a'));
    EXPECT_EQ(Read(back.P, "b"), Content(80, 'c'));
}

// A hole exactly the size of a new entry is not used; one byte more and it is.
TEST(DataBigFile, GapsAreUsedOnlyWhenStrictlyLarger) {
    TTempFolder dir;
    TPack pack(TDataBigFile::CreateNew(dir / "p.dat"));
    Add(pack.P, "a", Content(10, 'a'));
    Add(pack.P, "b", Content(10, 'b'));
    Add(pack.P, "c", Content(10, 'c'));
    pack->Flush();
    // Copied before b is replaced, since the record found by that name afterwards holds the new
    // position.
    const int32_t hole = pack->FindEntry("b")->Position;
    Add(pack.P, "b", Content(30, 'b'));  // b moves; its 10 bytes become a hole once flushed
    // Needed before the next Add: the old bytes of b count as free once the table in the file no
    // longer names them.
    pack->Flush();
    Add(pack.P, "d", Content(10, 'd'));
    EXPECT_NE(pack->FindEntry("d")->Position, hole);
    // 9 is below 10, so e starts exactly where b used to be.
    Add(pack.P, "e", Content(9, 'e'));
    EXPECT_EQ(pack->FindEntry("e")->Position, hole);
    pack->Flush();
    TPack back(TDataBigFile::CreateOnFile(dir / "p.dat"));
    for (auto [name, seed, n] : {std::tuple{"a", 'a', 10}, {"b", 'b', 30}, {"c", 'c', 10}, {"d", 'd', 10}, {"e", 'e', 9}})
        EXPECT_EQ(Read(back.P, name), Content(size_t(n), seed)) << name;
}

// Mended: an empty record sharing its position with a longer one and sorting after it made
// the end of the entries (and a hole) fall inside the longer one.
TEST(DataFatComponent, EndAndGapsHonourAnEmptyRecordSortedLast) {
    TDataFatComponent* t = XalNew<TDataFatComponent>();
    auto add = [t](const char* name, int32_t pos, int32_t size) {
        auto* r = XalNew<TFileInfo>();
        r->FileName = name;
        r->Position = pos;
        r->Size = size;
        t->AddRecord(r);
    };
    add("long", 52, 10);
    add("empty", 52, 0);
    // Makes sure the awkward order is really there; without it the checks below would pass without
    // testing anything.
    EXPECT_EQ(t->ByPosition().back()->FileName, "empty");
    // The end is the furthest one, 52 + 10 = 62, not that of the last record in order, 52 + 0 =
    // 52.
    EXPECT_EQ(t->EndOfEntries(), 62);
    add("far", 100, 10);
    int64_t at = 0;
    ASSERT_TRUE(t->FindGap(5, at));
    // The hole runs from 62 to 100, 38 bytes. A start of 52, taken from the empty record, would
    // overwrite "long".
    EXPECT_EQ(at, 62);
    EXPECT_FALSE(t->FindGap(38, at));  // 62 + 38 is not below 100
    XalFree(t);
}

// Every write, cut, flush or rename of an update failing in turn leaves a pack that opens
// and reads: the old one, or the new one when only the final cut failed.
TEST(DataBigFile, AnInterruptedUpdateLeavesAReadablePack) {
    TTempFolder dir;
    const std::string file = dir / "p.dat";
    {
        TPack pack(TDataBigFile::CreateNew(file));
        Add(pack.P, "keep", Content(500, 'k'), enumTypeCryptage::etcSimpleCryptage, true);
        Add(pack.P, "change", Content(50, 'o'));
        pack->Flush();
    }
    const std::string original = ReadFile(file);
    bool completed = false;
    // Fails the first write, then the second, and so on, until an update gets through because the
    // chosen step lies beyond its last write. The limit of 20 just stops an endless run; the check
    // after the loop shows that all the steps were reached.
    for (int step = 1; step < 20 && !completed; ++step) {
        // Each round starts from the same bytes, or a failed step would pass its state on to the
        // next.
        WriteFile(file, original);
        {
            TPack pack(TDataBigFile::CreateOnFile(file));
            // Armed after the pack is open, so that the count covers the update alone.
            TDataPackFile::FailNthWriteForTest(step);
            try {
                Add(pack.P, "change", Content(70, 'n'));  // larger: goes past the table
                Add(pack.P, "added", Content(20, 'x'));
                pack->Flush();
                // Reached when nothing above threw, so it marks an update with no failed step.
                completed = true;
            } catch (const EXalWriteError&) {
            }
            // Zero disarms the counter. This comes before the pack is released, so that neither
            // the release nor the next round runs into a failure left over.
            TDataPackFile::FailNthWriteForTest(0);
        }
        TPack back(TDataBigFile::CreateOnFile(file));
        EXPECT_EQ(Read(back.P, "keep"), Content(500, 'k')) << "step " << step;
        const std::string changed = Read(back.P, "change");
        // The presence of "added" tells which table is in force, and "change" must then belong to
        // the same one: a new name beside old content, or the reverse, would be half an update.
        if (back->HasEntry("added")) {
            EXPECT_EQ(changed, Content(70, 'n')) << "step " << step;
            EXPECT_EQ(Read(back.P, "added"), Content(20, 'x')) << "step " << step;
        } else {
            EXPECT_EQ(changed, Content(50, 'o')) << "step " << step;
        }
    }
    EXPECT_TRUE(completed);
}

// A pack made anew over an existing one replaces it only when its first flush succeeds.
TEST(DataBigFile, ANewPackReplacesTheOldOneOnlyWhenComplete) {
    TTempFolder dir;
    const std::string file = dir / "p.dat";
    {
        TPack pack(TDataBigFile::CreateNew(file));
        Add(pack.P, "old", "old content");
        pack->Flush();
    }
    const std::string original = ReadFile(file);
    bool completed = false;
    for (int step = 1; step < 20 && !completed; ++step) {
        {
            TPack pack(TDataBigFile::CreateNew(file));
            // Creating the pack is outside the count; the steps that fail are those of Add and
            // Flush. The old file is not written back between rounds, because a failed round must
            // leave it untouched.
            TDataPackFile::FailNthWriteForTest(step);
            try {
                Add(pack.P, "new", "new content");
                pack->Flush();
                completed = true;
            } catch (const EXalWriteError&) {
            }
            TDataPackFile::FailNthWriteForTest(0);
        }
        // Opened after a failed round too: the old pack must not just be there but still open.
        TPack back(TDataBigFile::CreateOnFile(file));
        if (!completed) {
            EXPECT_EQ(ReadFile(file), original) << "step " << step;
            // The side file must be gone once the unfinished pack is released, or a failed build
            // would leave litter beside the good pack.
            EXPECT_FALSE(platform::FileExists(file + ".new")) << "step " << step;
        } else {
            EXPECT_EQ(Read(back.P, "new"), "new content");
            EXPECT_FALSE(back->HasEntry("old"));
        }
    }
    EXPECT_TRUE(completed);
}

// Two packs of the same files in the same order are the same bytes.
TEST(DataBigFile, SameFilesSameBytes) {
    TTempFolder dir;
    for (const char* name : {"one.dat", "two.dat"}) {
        TPack pack(TDataBigFile::CreateNew(dir / name));
        // Covers the substituted and the enciphered, compressed forms, so neither the ciphers nor
        // the compressor may bring in anything that varies from run to run, nor may the name of
        // the pack file.
        Add(pack.P, "x\\a.qdl", Content(100, 'a'), enumTypeCryptage::etcSimpleCryptage);
        Add(pack.P, "x\\b.qdl", Content(100, 'b'), enumTypeCryptage::etcBlowFish, true);
        pack->Flush();
    }
    EXPECT_EQ(ReadFile(dir / "one.dat"), ReadFile(dir / "two.dat"));
}

// Makes a header with chosen numbers: table position, stored size and plain size as 32-bit
// integers, lowest byte first, at offsets 0, 4 and 8, so 52 becomes 34 00 00 00 in hex. The other
// 40 bytes stay zero, which means no table checksum. It is enciphered in place with the header's
// pass phrase, so the reader gets past the cipher and judges the numbers themselves.
std::string EncipheredHeader(int32_t p, int32_t s, int32_t u) {
    std::string h(52, '\0');
    for (int i = 0; i < 4; ++i) {
        h[size_t(i)] = char(uint32_t(p) >> (8 * i));
        h[size_t(4 + i)] = char(uint32_t(s) >> (8 * i));
        h[size_t(8 + i)] = char(uint32_t(u) >> (8 * i));
    }
    TCipher_Blowfish* c = NewCipher<TCipher_Blowfish>(DataPackPassPhrase(TDataPackPassPhrase::Header));
    c->EncodeBuffer(h.data(), h.data(), 52);
    c->Release();
    return h;
}

TEST(DataBigFile, DamagedPacksAreRefused) {
    TTempFolder dir;
    const std::string file = dir / "p.dat";
    {
        TPack pack(TDataBigFile::CreateNew(file));
        Add(pack.P, "plain", Content(200, 'p'));
        Add(pack.P, "packed", Content(400, 'q'), enumTypeCryptage::etcSimpleCryptage, true);
        pack->Flush();
    }
    const std::string good = ReadFile(file);
    const TDataBigFile::THeader h = TDataBigFile::ReadHeader(file);
    // Puts the bytes in place of the pack and gives the error on opening it; a pack that does open
    // is released at once.
    auto opens = [&](const std::string& bytes) {
        WriteFile(file, bytes);
        return ErrorOf([&] { XalFree(TDataBigFile::CreateOnFile(file)); });
    };
    EXPECT_NE(opens(good.substr(0, 30)).find("too short"), std::string::npos);
    std::string badHeader = good;
    // The flipped bit is in the enciphered header, so what it deciphers to is not chosen here; the
    // test asks for a refusal and not for a certain message.
    badHeader[3] ^= 0x40;
    EXPECT_NE(opens(badHeader), "(none)");
    // A stored size of 1 MiB from position 52 runs far past the end of this small file.
    EXPECT_NE(opens(EncipheredHeader(52, 1 << 20, 100) + good.substr(52)).find("outside the file"), std::string::npos);
    // Position and stored size are true here, so the refusal comes from the plain size of 1 GiB
    // alone.
    EXPECT_NE(opens(EncipheredHeader(h.TablePosition, h.TableStoredSize, 1 << 30) + good.substr(52)).find("claims"),
              std::string::npos);
    std::string badTable = good;
    // The middle of the stored table, with the header left intact, so the checksum is what catches
    // it.
    badTable[size_t(h.TablePosition + h.TableStoredSize / 2)] ^= 0x5A;
    EXPECT_NE(opens(badTable).find("checksum"), std::string::npos);
    // Without the table checksum in the reserved bytes the pack still opens; a damaged table
    // is then caught by the decompressor or the table reader, whichever sees it first.
    const std::string unmarked = EncipheredHeader(h.TablePosition, h.TableStoredSize, h.TablePlainSize);
    // The control for the next check: this header is accepted over a sound table, so the refusal
    // that follows comes from the table bytes.
    EXPECT_EQ(opens(unmarked + good.substr(52)), "(none)");
    // The entries are kept and the table is overwritten at its full length, so the sizes in the
    // header still fit the file.
    EXPECT_NE(opens(unmarked + good.substr(52, size_t(h.TablePosition - 52)) + std::string(size_t(h.TableStoredSize), '\x11')),
              "(none)");
    // The table ends the file, so one byte less cuts into it.
    EXPECT_NE(opens(good.substr(0, good.size() - 1)), "(none)");

    // A changed stored byte fails the entry's checksum.
    WriteFile(file, good);
    // Opened while the file is sound. The pack keeps the table it read, while entry bytes come
    // from the file at each ReadEntry, so changes made beneath it show from here on.
    TPack pack(TDataBigFile::CreateOnFile(file));
    std::string badEntry = good;
    badEntry[size_t(pack->FindEntry("plain")->Position + 7)] ^= 1;
    WriteFile(file, badEntry);
    EXPECT_NE(ErrorOf([&] { XalFree(pack->ReadEntry("plain")); }).find("checksum"), std::string::npos);
    // Damage to one entry leaves the others readable.
    EXPECT_EQ(Read(pack.P, "packed"), Content(400, 'q'));
    EXPECT_NE(ErrorOf([&] { XalFree(pack->ReadEntry("absent")); }).find("no entry"), std::string::npos);
    // The file shrank under the table: the entry lies outside it.
    WriteFile(file, good.substr(0, size_t(pack->FindEntry("plain")->Position + 10)));
    EXPECT_NE(ErrorOf([&] { XalFree(pack->ReadEntry("plain")); }).find("outside"), std::string::npos);
}

// Tables whose records lie: beyond the entries, inconsistent sizes, names outside the tree.
TEST(DataBigFile, LyingRecordsAreRefused) {
    TTempFolder dir;
    const std::string file = dir / "p.dat";
    // Expect is the part of the message to look for; Apply spoils the one record of the pack.
    struct TLie {
        const char* Expect;
        std::function<void(TFileInfo*)> Apply;
    };
    // The pack holds a single 64-byte entry stored without compression, so its two sizes must
    // agree. Position 10 would lie inside the 52-byte header. The names try a climb through ".."
    // and an absolute path.
    const TLie lies[] = {
        {"outside the entries", [](TFileInfo* r) { r->Size = -5; }},
        {"outside the entries", [](TFileInfo* r) { r->Position = 10; }},
        {"inconsistent sizes", [](TFileInfo* r) { r->SizeNonCompressed = r->Size + 1; }},
        {"outside the data tree", [](TFileInfo* r) { r->FileName = "..\\..\\etc\\passwd"; }},
        {"outside the data tree", [](TFileInfo* r) { r->FileName = "/etc/passwd"; }},
    };
    for (const TLie& lie : lies) {
        {
            TPack pack(TDataBigFile::CreateNew(file));
            Add(pack.P, "entry", Content(64, 'e'));
            // Changed in memory after Add, so Flush writes the lie into a well-formed table with a
            // matching checksum, and just the checks on the records can refuse it.
            lie.Apply(pack->FindEntry("entry"));
            pack->Flush();
        }
        const std::string error = ErrorOf([&] { XalFree(TDataBigFile::CreateOnFile(file)); });
        EXPECT_NE(error.find(lie.Expect), std::string::npos) << lie.Expect << ": " << error;
    }
    // A missing file is a stream error, not a pack error, so ErrorOf would not catch it.
    EXPECT_THROW(TDataBigFile::CreateOnFile(dir / "missing.dat"), EStreamError);
}

TEST(DataBigFile, EntryStreamsStopAtTheirEntry) {
    TTempFolder dir;
    TPack pack(TDataBigFile::CreateNew(dir / "p.dat"));
    Add(pack.P, "one", Content(100, '1'), enumTypeCryptage::etcSimpleCryptage);
    Add(pack.P, "two", Content(100, '2'));
    Add(pack.P, "three", Content(100, '3'), enumTypeCryptage::etcBlowFish, true);
    pack->Flush();
    for (const char* name : {"one", "two", "three"}) {
        std::unique_ptr<TStream> s(pack->GetFatComponent()->OpenVirtualStream(name));
        ASSERT_EQ(s->GetSize(), 100);
        std::string got(150, '\0');
        // Asks for 50 bytes more than the entry has: the count must stop at 100, the plain size,
        // also for the compressed entry, and must not run on into what the file holds next.
        EXPECT_EQ(s->Read(got.data(), 150), 100u) << name;
        got.resize(100);
        // The second letter tells the names apart: 'n' in one, 'w' in two, 'h' in three.
        EXPECT_EQ(got, Content(100, name[1] == 'n' ? '1' : name[1] == 'w' ? '2' : '3')) << name;
        EXPECT_EQ(s->Read(got.data(), 10), 0u);
        // Going past the end is allowed and simply leaves nothing to read. Ten back from the end
        // is 90, where a request for 50 gives the last 10.
        s->Seek(500, TSeekOrigin::Beginning);
        EXPECT_EQ(s->Read(got.data(), 10), 0u);
        EXPECT_EQ(s->Seek(-10, TSeekOrigin::End), 90);
        EXPECT_EQ(s->Read(got.data(), 50), 10u);
    }
}

TEST(DataBigFile, TheTableServesAsAFileSource) {
    TTempFolder dir;
    TPack pack(TDataBigFile::CreateNew(dir / "p.dat"));
    for (const char* n : {"Data\\Units\\orc.qdl", "Data\\Units\\elf.qdl", "Data\\Units\\Zz\\x.qdl", "Data\\fx.tga"})
        Add(pack.P, n, Content(20, 'z'));
    TDataFatComponent* t = pack->GetFatComponent();
    EXPECT_TRUE(t->IsDataPack());
    TFileInfo* info = nullptr;
    // Fills info with the record, which the size and age calls then take in place of a name.
    ASSERT_TRUE(t->FileExists("DATA\\UNITS\\ORC.QDL", info));
    EXPECT_EQ(t->FileSize(info), 20);
    EXPECT_EQ(t->FileAge(info), 1234);
    TXalMemoryStream* s = t->OpenStream("data\\units\\orc.qdl");
    EXPECT_EQ(s->GetSize(), 20);
    XalFree(s);
    // A folder exists because an entry's name lies below it; no name here starts with "Data\Maps".
    EXPECT_TRUE(t->DirectoryExists("Data\\Units"));
    EXPECT_FALSE(t->DirectoryExists("Data\\Maps"));
    auto list = [t](const char* mask, bool recursive) {
        TNewStringList* l = XalNew<TNewStringList>();
        t->FindFiles(l, mask, recursive);
        std::string r;
        for (int i = 0; i < l->GetCount(); ++i) r += l->GetString(i) + ";";
        XalFree(l);
        return r;
    };
    // The names come as they were given and in the order added, orc before elf, since this pack
    // was not reopened; one read from a file has them in upper case.
    EXPECT_EQ(list("Data\\Units\\*.qdl", false), "Data\\Units\\orc.qdl;Data\\Units\\elf.qdl;");
    EXPECT_EQ(list("data\\units\\*.QDL", true), "Data\\Units\\orc.qdl;Data\\Units\\elf.qdl;Data\\Units\\Zz\\x.qdl;");
    // A star in the folder part can span several levels: here it stands for "Units\Zz", even
    // without the recursive flag. In the file part, as in the first mask, it does not reach into
    // "Zz".
    EXPECT_EQ(list("Data\\*\\x.qdl", false), "Data\\Units\\Zz\\x.qdl;");
    TNewStringList* named = XalNew<TNewStringList>();
    // Given a folder and a plain name, the search goes down through the levels and ignores case:
    // the one match lies two folders below "Data\".
    t->FindFilesIn(named, "Data\\", "X.QDL");
    ASSERT_EQ(named->GetCount(), 1);
    XalFree(named);
}

}  // namespace
