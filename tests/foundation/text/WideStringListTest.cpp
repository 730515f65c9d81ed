/*
 * Checks the wide string list from file bytes to entries and back, then its sorting, change events
 * and growth, and last the free wide-text functions. Streams are built byte by byte, so byte
 * order, line ends and surrogate pairs are under the test's control. A load picks the encoding
 * from the leading bytes and also sets whether the next save writes UTF-16, so the order of loads
 * and saves within a test matters.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/text/WideStringList.h"

namespace {
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += char(c);
    return s;
}

// The brackets make empty entries and entry borders visible in a single comparison.
std::string Joined(const TWideStrings& l) {
    std::string s;
    for (int i = 0; i < l.GetCount(); ++i) s += "[" + WideToUtf8(l.Get(i)) + "]";
    return s;
}

TWideStringList* NewList() { return XalNew<TWideStringList>(); }
}  // namespace

TEST(WideStringList, Utf16FilesInBothByteOrders) {
    TWideStringList* l = NewList();
    // The last four bytes are the surrogate pair D83D DE00, low byte first, which is U+1F600 and
    // becomes the four UTF-8 bytes F0 9F 98 80 below.
    std::istringstream le(Bytes({0xFF, 0xFE, 'a', 0, 13, 0, 10, 0, 'b', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE}));
    l->LoadFromStream(le);
    EXPECT_TRUE(l->GetSaveAsUnicode());
    EXPECT_EQ(Joined(*l), "[a][b\xC3\xA9\xF0\x9F\x98\x80]");
    std::ostringstream out;
    l->SaveToStream(out);
    EXPECT_TRUE(l->GetLastSaveDone());
    // Saving ends every entry with CR LF, so the output has one more line end than the input had.
    EXPECT_EQ(out.str(), Bytes({0xFF, 0xFE, 'a', 0, 13, 0, 10, 0, 'b', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE, 13, 0, 10, 0}));

    std::istringstream be(Bytes({0xFE, 0xFF, 0, 'x', 0x20, 0xAC, 0, 13, 0, 10, 0, 'y'}));
    l->LoadFromStream(be);
    EXPECT_EQ(Joined(*l), "[x\xE2\x82\xAC][y]");
    std::ostringstream out2;
    l->SaveToStream(out2);  // written back little-endian
    EXPECT_EQ(out2.str(), Bytes({0xFF, 0xFE, 'x', 0, 0xAC, 0x20, 13, 0, 10, 0, 'y', 0, 13, 0, 10, 0}));
    XalFree(l);
}

TEST(WideStringList, DamagedUtf16IsRejectedAndTheListKept) {
    TWideStringList* l = NewList();
    l->Add(u"keep");
    const std::string bad[] = {
        Bytes({0xFF, 0xFE, 'a', 0, 'b'}),          // odd length
        Bytes({0xFE, 0xFF, 0, 'a', 0xD8}),         // odd length, big-endian
        Bytes({0xFF, 0xFE, 'a', 0, 0x3D, 0xD8}),   // ends inside a surrogate pair
        Bytes({0xFF, 0xFE, 0x00, 0xDE, 'a', 0}),   // low surrogate alone
        Bytes({0xFF, 0xFE, 0x3D, 0xD8, 'a', 0}),   // high surrogate without its pair
    };
    for (const std::string& b : bad) {
        std::istringstream in(b);
        EXPECT_THROW(l->LoadFromStream(in), EStringListError) << b.size();
        // The list must still hold its old entry after each failure, so a load may replace the
        // content only once the whole input has proved valid.
        EXPECT_EQ(Joined(*l), "[keep]");
    }
    // A byte order mark with nothing after it is valid and empties the list.
    std::istringstream bomOnly(Bytes({0xFF, 0xFE}));
    l->LoadFromStream(bomOnly);
    EXPECT_EQ(l->GetCount(), 0);
    XalFree(l);
}

TEST(WideStringList, EightBitFilesAndTheAnsiSaveConfirmation) {
    TWideStringList* l = NewList();
    std::istringstream utf8("caf\xC3\xA9\r\nsuite");
    l->LoadFromStream(utf8);
    EXPECT_FALSE(l->GetSaveAsUnicode());
    EXPECT_EQ(l->Get(0), u"caf\u00e9");
    std::istringstream cp1252("caf\xE9 \x80");  // not UTF-8: the old code page
    l->LoadFromStream(cp1252);
    EXPECT_EQ(l->Get(0), u"caf\u00e9 \u20ac");

    // Static so that the lambda can use them without a capture, which a plain function pointer
    // requires.
    static int asked = 0;
    static bool answer = false;
    l->OnConfirmAnsiSave.Code = [](void*, TWideStrings*, bool& allow) {
        ++asked;
        allow = answer;
    };
    std::ostringstream refused;
    // The euro sign (U+20AC) lies above 255, so the handler is asked. Its refusal leaves the
    // stream untouched and the save marked as not done.
    l->SaveToStream(refused);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(refused.str().empty());
    EXPECT_FALSE(l->GetLastSaveDone());
    answer = true;
    std::ostringstream accepted;
    l->SaveToStream(accepted);
    // The text came from the old code page but is written as UTF-8.
    EXPECT_EQ(accepted.str(), "caf\xC3\xA9 \xE2\x82\xAC\r\n");
    EXPECT_TRUE(l->GetLastSaveDone());
    l->Clear();
    l->Add(u"\u00e9");  // below 256: nobody is asked
    std::ostringstream plain;
    l->SaveToStream(plain);
    EXPECT_EQ(asked, 2);
    XalFree(l);
}

TEST(WideStringList, SetTextBreaks) {
    TWideStringList* l = NewList();
    // CR LF is one break, but LF CR is two, which gives the empty entry between "h" and "i". The
    // final break adds no entry.
    l->SetText(u"a\r\nb\rc\nd\ve\ff\u2028g\u2029h\n\ri\r\n");
    EXPECT_EQ(Joined(*l), "[a][b][c][d][e][f][g][h][][i]");
    // A zero character ends the text; the explicit length is needed to get one into the string at
    // all.
    l->SetText(std::u16string(u"x\0y", 3));
    EXPECT_EQ(Joined(*l), "[x]");
    EXPECT_EQ(l->GetText(), u"x\r\n");
    XalFree(l);
}

TEST(WideStringList, SortedListsErrorsAndCollation) {
    TWideStringList* l = NewList();
    l->SetSorted(true);
    l->SetDuplicates(TWideStringList::dupError);
    for (const char16_t* s : {u"\u00c9t\u00e9", u"zeta", u"Alpha", u"beta"}) l->Add(s);
    // Case is ignored but accents are not folded to their base letter, so the accented E comes
    // after "z".
    EXPECT_EQ(Joined(*l), "[Alpha][beta][zeta][\xC3\x89t\xC3\xA9]");
    try {
        // Differs from the stored entry only in case, accented letters included, so it counts as a
        // duplicate.
        l->Add(u"\u00e9T\u00c9");
        FAIL() << "no error";
    } catch (const EStringListError& e) {
        EXPECT_STREQ(e.what(), "La liste de chaînes n'autorise pas les doublons");
    }
    EXPECT_EQ(l->IndexOf(u"ALPHA"), 0);
    // Position is decided by the sort order, so writing at a chosen index is refused while the
    // list is sorted.
    EXPECT_THROW(l->Insert(0, u"x"), EStringListError);
    EXPECT_THROW(l->Put(0, u"x"), EStringListError);
    try {
        l->Get(-1);
        FAIL() << "no error";
    } catch (const EStringListError& e) {
        EXPECT_STREQ(e.what(), "Indice de liste hors limites (-1)");
    }
    // The list has 4 entries, since the rejected duplicate was not added; 4 is therefore one past
    // the last index.
    EXPECT_THROW(l->Delete(4), EStringListError);
    l->SetDuplicates(TWideStringList::dupIgnore);
    // An ignored duplicate returns the index of the entry already there.
    EXPECT_EQ(l->Add(u"BETA"), 1);
    EXPECT_EQ(l->GetCount(), 4);
    XalFree(l);
}

TEST(WideStringList, UpdateBracketReportsOnce) {
    TWideStringList* l = NewList();
    static int changing = 0, changed = 0;
    l->OnChanging.Code = [](void*, TWideStringList*) { ++changing; };
    l->OnChange.Code = [](void*, TWideStringList*) { ++changed; };
    l->BeginUpdate();
    l->Add(u"1");
    l->Add(u"2");
    l->Add(u"3");
    EXPECT_EQ(changed, 0);
    l->EndUpdate();
    // The three additions inside the bracket share one notice before and one after; the later
    // Move, outside it, reports on its own.
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    l->Move(0, 2);
    EXPECT_EQ(Joined(*l), "[2][3][1]");
    EXPECT_EQ(changed, 2);

    auto* narrow = XalNew<TNewStringList>();
    l->AssignTo(*narrow);
    EXPECT_EQ(narrow->GetString(2), "1");
    auto* copy = NewList();
    copy->Assign(*narrow);
    EXPECT_TRUE(copy->Equals(*l));
    XalFree(copy);
    XalFree(narrow);
    XalFree(l);
}

// A full list grows by 4 up to 8 entries, by 16 up to 64, then by a quarter.
TEST(WideStringList, GrowthStepsAboveAndBelow64) {
    TWideStringList* l = NewList();
    std::vector<int> seen;
    // 120 entries are needed to pass a capacity of 118. The quarter is rounded down: 95 + 23 =
    // 118, then 118 + 29 = 147.
    for (int i = 0; i < 120; ++i) {
        l->Add(u"s");
        if (seen.empty() || seen.back() != l->GetCapacity()) seen.push_back(l->GetCapacity());
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147}));
    XalFree(l);
}

TEST(WideText, Helpers) {
    EXPECT_EQ(ReplaceWideText(u"aXbXc", u"X", u"YY"), u"aYYbYYc");
    EXPECT_EQ(ReplaceWideText(u"aXbXc", u"", u"YY"), u"aXbXc");
    // The first two letters become "a" and the third stays; the result is not searched again, or
    // it would shrink to "a".
    EXPECT_EQ(ReplaceWideText(u"aaa", u"aa", u"a"), u"aa");
    EXPECT_EQ(FindWideText(u"b", u"abc"), 2);
    EXPECT_EQ(FindWideText(u"", u"abc"), 0);
    EXPECT_EQ(FindWideText(u"d", u"abc"), 0);
    EXPECT_EQ(CopyWideText(u"abcd", 2, 2), u"bc");
    // A length that runs past the end gives an empty text, not the shorter rest.
    EXPECT_EQ(CopyWideText(u"abcd", 3, 5), u"");
    EXPECT_EQ(CopyWideText(u"abcd", 1, 0), u"");
    EXPECT_EQ(LeftWideText(u"abcd", 3), u"abc");
    EXPECT_EQ(TailWideText(u"abcd", 3), u"cd");
    EXPECT_EQ(TailWideText(u"abcd", 9), u"");
    // A surrogate without its partner has no UTF-8 form and becomes U+FFFD.
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}
