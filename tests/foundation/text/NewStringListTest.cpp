/*
 * Pins down the string list: sorted insertion, the two text comparisons, conversion to and from
 * text and files, capacity growth, splitting, and the objects attached to entries. Most checks
 * join the entries into one bracketed string, so order, count and content are compared together.
 * Objects attached to entries are borrowed by a plain release of the list, while FreeWithObjects
 * releases them too. File tests work in a temporary directory of their own, and the test of the
 * writing switch depends on a process-wide flags object.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "foundation/text/NewStringList.h"
#include "foundation/object/XalTypeInfo.h"

namespace {
// The brackets keep empty entries visible: "[x][][z]" cannot be mistaken for "[x][z]".
std::string Joined(const TNewStringList& l) {
    std::string s;
    for (int i = 0; i < l.GetCount(); ++i) s += "[" + l.GetString(i) + "]";
    return s;
}

// A uniquely named directory that disappears with its contents when the object goes out of scope,
// also when an assertion ends the test early.
class TTempDir {
public:
    TTempDir() {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/xal_sl_XXXXXX";
        FPath = mkdtemp(tmpl);
    }
    ~TTempDir() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    std::string operator/(const char* name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};
}  // namespace

TEST(NewStringList, SortedAddKeepsOrderAndRefusesDuplicates) {
    auto* l = XalNew<TNewStringList>();
    l->SetSorted(true);
    EXPECT_EQ(l->Add("b"), 0);
    EXPECT_EQ(l->Add("A"), 0);
    // "a" equals "A" once case is folded, so nothing is inserted and the index of the existing
    // entry comes back.
    EXPECT_EQ(l->Add("a"), 0);
    EXPECT_EQ(Joined(*l), "[A][b]");
    TSuperXalObject* x = XalNew<TSuperXalObject>();
    // The duplicate is refused as text, yet its object is still attached to the existing entry,
    // which keeps the spelling "A".
    EXPECT_EQ(l->AddObject("a", x), 0);
    EXPECT_EQ(l->GetCount(), 2);
    EXPECT_EQ(l->GetObject(0), x);
    EXPECT_EQ(l->IndexOf("B"), 1);
    EXPECT_EQ(l->IndexOf("c"), -1);

    // Duplicates accepted: inserted before the first equal entry.
    l->SetDuplicates(1);
    EXPECT_EQ(l->Add("B"), 1);
    EXPECT_EQ(Joined(*l), "[A][B][b]");
    int at = -1;
    // A failed Find still reports where the text would go: "az" belongs after "A" and before "B",
    // at index 1.
    EXPECT_FALSE(l->Find("az", at));
    EXPECT_EQ(at, 1);
    // The list does not own x, so the test frees it itself.
    XalFree(x);
    XalFree(l);
}

TEST(NewStringList, SortIsTheSameOnEveryMachine) {
    // Case of a to z and of accented letters folded; '_' before letters; invalid UTF-8 last.
    auto* l = XalNew<TNewStringList>();
    for (const char* s : {"zeta", "\xC3\x89t\xC3\xA9", "Alpha", "_x", "\xFF", "alpha2", "BETA", "\xC3\xA9t\xC3\xA9z", "10", "9"})
        l->Add(s);
    l->Sort();
    // Digits compare as text, which puts "10" before "9", and accented letters follow "zeta"
    // instead of mixing with the plain e.
    EXPECT_EQ(Joined(*l), "[10][9][_x][Alpha][alpha2][BETA][zeta][\xC3\x89t\xC3\xA9][\xC3\xA9t\xC3\xA9z][\xFF]");
    EXPECT_EQ(CompareTextCollated("\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"), 0);
    EXPECT_NE(CompareTextAscii("\xC3\x89", "\xC3\xA9"), 0);
    // This lookup folds accented letters and finds the entry at 7; IndexOf folds ASCII letters
    // only and misses it.
    EXPECT_EQ(l->IndexOfAnsi("\xC3\xA9T\xC3\x89"), 7);
    EXPECT_EQ(l->IndexOf("\xC3\xA9T\xC3\x89"), -1);

    // The same pivot rules on a larger shuffled list: the result is in order.
    l->Clear();
    // 7919 and 200 share no factor, so each number from 0 to 199 appears exactly once in scattered
    // order: 0, 119, 38 and so on.
    for (int i = 0; i < 200; ++i) l->Add(std::to_string((i * 7919) % 200));
    // The callback gets positions, not strings, and must read the entries through the list as they
    // stand during the sort.
    l->CustomSort([](TNewStringList* s, int i, int j) {
        int a = std::stoi(s->GetString(i)), b = std::stoi(s->GetString(j));
        return a < b ? -1 : (a > b ? 1 : 0);
    });
    for (int i = 0; i < 200; ++i) ASSERT_EQ(l->GetString(i), std::to_string(i));
    XalFree(l);
}

TEST(NewStringList, TextFormAndCrLfRoundTrip) {
    auto* l = XalNew<TNewStringList>();
    l->SetText(std::string("x\r\ny\n\nz"));
    EXPECT_EQ(Joined(*l), "[x][y][][z]");
    // Whatever the line ends were on input, each line comes out with CR LF, the last one included.
    EXPECT_EQ(l->GetText(), "x\r\ny\r\n\r\nz\r\n");
    // A lone CR and a lone LF each end a line, but CR LF counts once. LF followed by CR therefore
    // leaves an empty line between b and c.
    l->SetText(std::string("a\rb\n\rc\r\n"));
    EXPECT_EQ(Joined(*l), "[a][b][][c]");
    // The explicit length of 3 keeps the zero inside the string; reading the text stops there, so
    // "b" is lost.
    l->SetText(std::string("a\0b", 3));
    EXPECT_EQ(Joined(*l), "[a]");
    l->SetText("");
    EXPECT_EQ(l->GetCount(), 0);

    TTempDir dir;
    l->SetText("premier\r\nsecond \xC3\xA9\r\n\r\nfin");
    // Neither sub nor dir exists yet, so saving has to create the folders.
    const std::string file = dir / "sub/dir/list.txt";
    l->SaveToFile(file);
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    l->SaveToFile(file);  // a read-only file is made writable first
    auto* back = XalNew<TNewStringList>();
    back->LoadFromFile(file);
    EXPECT_TRUE(back->Equals(*l));
    std::ifstream raw(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    // The file holds the same form as GetText, so "fin" gains a line end that the input did not
    // have.
    EXPECT_EQ(bytes, "premier\r\nsecond \xC3\xA9\r\n\r\nfin\r\n");
    EXPECT_THROW(back->LoadFromFile(dir / "missing.txt"), EStringListError);
    XalFree(back);
    XalFree(l);
}

// Writing when allowed: without flags, or with flags that do not forbid writing on disk.
TEST(NewStringList, SaveToFileIfAllowedFollowsTheNoWritingSwitch) {
    TTempDir dir;
    auto* l = XalNew<TNewStringList>();
    l->Add("ligne");
    struct Case {
        bool Flags, NoWriting, Written;
    };
    const Case cases[] = {{false, false, true}, {true, false, true}, {true, true, false}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = dir / ("list" + std::to_string(n++) + ".txt").c_str();
        // The case without flags can only run when no flags object exists in the process.
        if (!c.Flags && CFFlags()) continue;  // flags another test left stand
        // The flags are not passed to the save; the mere existence of the object puts them into
        // force, so it is freed before the next case.
        TCFFlags* flags = c.Flags ? XalNew<TCFFlags>() : nullptr;
        if (flags) flags->FNoWritingOnDisk = c.NoWriting;
        EXPECT_EQ(l->SaveToFileIfAllowed(file), c.Written) << file;
        EXPECT_EQ(std::filesystem::exists(file), c.Written) << file;
        if (flags) XalFree(flags);
    }
    XalFree(l);
}

// A full list grows by 4 up to 8, by 16 up to 64, then by a quarter of itself.
TEST(NewStringList, GrowthStepsAboveAndBelow64) {
    auto* l = XalNew<TNewStringList>();
    std::vector<int> seen;
    for (int i = 0; i < 120; ++i) {
        l->Add("s");
        // Only changes of capacity are recorded, so the result reads as a series of growth steps.
        if (seen.empty() || seen.back() != l->GetCapacity()) seen.push_back(l->GetCapacity());
    }
    // 60 still grows by 16 to 76; beyond 64 the step is a quarter, rounded down: 76 + 19 = 95, 95
    // + 23 = 118, 118 + 29 = 147.
    EXPECT_EQ(seen, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147}));
    XalFree(l);
}

TEST(NewStringList, EditingCapacityAndSplitting) {
    auto* l = XalNew<TNewStringList>();
    int caps[12];
    for (int i = 0; i < 12; ++i) {
        l->Add("s" + std::to_string(i));
        caps[i] = l->GetCapacity();
    }
    EXPECT_EQ(caps[0], 4);
    EXPECT_EQ(caps[4], 8);
    EXPECT_EQ(caps[8], 12);
    l->Add("s12");
    EXPECT_EQ(l->GetCapacity(), 28);
    l->Insert(0, "first");
    // The insertion shifted the entries by one, so index 3 now holds "s2"; DeleteLast then removes
    // "s12", and 14 entries become 12.
    l->Delete(3);
    l->DeleteLast();
    EXPECT_EQ(l->GetString(0), "first");
    EXPECT_EQ(l->GetString(3), "s3");
    EXPECT_EQ(l->GetCount(), 12);
    l->DeleteContaining("S1");  // s1, s10, s11
    EXPECT_EQ(Joined(*l), "[first][s0][s3][s4][s5][s6][s7][s8][s9]");
    l->Exchange(0, 1);
    EXPECT_EQ(l->GetString(0), "s0");

    auto* copy = TNewStringList::CreateCopy(*l);
    EXPECT_TRUE(copy->Equals(*l));
    copy->PutString(0, "S0");
    EXPECT_FALSE(copy->Equals(*l));
    l->Clear();
    // Clearing a filled list also gives up its capacity, unlike the call on an empty list below.
    EXPECT_EQ(l->GetCapacity(), 0);
    l->SetCapacity(10);
    l->Clear();  // nothing to clear: the capacity stays
    EXPECT_EQ(l->GetCapacity(), 10);

    // The separator at the end adds no empty last part, and an empty text gives no parts at all.
    TNewStringList* parts = TNewStringList::SplitToNewList("a,b,", ",");
    EXPECT_EQ(Joined(*parts), "[a][b]");
    XalFree(parts);
    parts = TNewStringList::SplitToNewList("", ",");
    EXPECT_EQ(parts->GetCount(), 0);
    parts->SetSorted(true);
    TNewStringList::SplitInto("c;a;b", ";", parts);
    EXPECT_EQ(Joined(*parts), "[a][b][c]");
    XalFree(parts);
    XalFree(copy);
    XalFree(l);
}

TEST(NewStringList, FreeObjectsReleasesEachObjectOnce) {
    auto* l = XalNew<TNewStringList>();
    l->AddObject("a", XalNew<TSuperXalObject>());
    l->AddObject("b", XalNew<TSuperXalObject>());
    l->Add("c");
    // The result is a new list with one place per string, null where no object was attached. The
    // caller frees it, and that leaves the objects alone.
    TNewList* objects = l->GetObjectList();
    ASSERT_EQ(objects->GetCount(), 3);
    EXPECT_EQ(objects->GetItem(1), l->GetObject(1));
    EXPECT_EQ(objects->GetItem(2), nullptr);
    XalFree(objects);
    TNewStringList::FreeWithObjects(l);  // leak and double-free checks come from the sanitizer
    TNewStringList::FreeWithObjects(nullptr);
}

TEST(NewStringList, ContentListExtraPropertyCopiesStringsAndObjects) {
    RegisterQDLTypeInfoOnce(TNewStringList::StaticClass());
    auto* src = XalNew<TNewStringList>();
    auto* dst = XalNew<TNewStringList>();
    // The entry refers to its own list, which works because a plain XalFree does not release
    // attached objects.
    src->AddObject("un", src);
    src->Add("deux");
    dst->Add("old");
    const TXalExtraPropInfo* p = FindExtraProperty(dst, "ContentList");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Kind, TXalExtraKind::StringList);
    EXPECT_EQ(GetObjectExtraProp(src, p), src);
    // The assignment copies contents into dst and replaces "old"; dst stays a separate list with
    // its own release.
    SetObjectExtraProp(dst, p, src);
    EXPECT_TRUE(dst->Equals(*src));
    EXPECT_EQ(dst->GetObject(0), src);
    EXPECT_EQ(dst->GetCapacity(), src->GetCapacity());
    XalFree(dst);
    XalFree(src);
}
