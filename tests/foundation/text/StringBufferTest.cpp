/*
 * Checks the growing text buffer, the pooled list of such buffers, and the path helpers built
 * around them. The buffer tests follow capacity, the closing zero and equality; the list tests
 * show that removed entries are parked and reused, not freed. The path tests cover parent steps
 * and the cut between a path and its dotted members. Results are mostly compared as views or
 * bracketed entries.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/text/NewStringList.h"
#include "foundation/text/XalStringBuffer.h"

namespace {
std::string Entries(const TNewListXalStringBuffer& l) {
    std::string s;
    for (int i = 0; i < l.GetCount(); ++i) s += "[" + std::string(l.GetText(i)) + "]";
    return s;
}
}  // namespace

TEST(XalStringBuffer, GrowsToExactLengthAndKeepsTheZero) {
    auto* b = XalNew<TXalStringBuffer>();
    EXPECT_EQ(b->GetCapacity(), 33);
    EXPECT_TRUE(b->IsEmpty());
    for (int i = 0; i < 40; ++i) {
        b->AppendChar(char('a' + i % 26));
        // The capacity leaves out the closing zero: 33 characters still fit in 33, and the 34th
        // raises it by just one.
        EXPECT_EQ(b->GetCapacity(), i + 1 > 33 ? i + 1 : 33);
        EXPECT_EQ(b->GetData()[b->GetLength()], 0);
    }
    b->SetText("xy");
    b->AppendInt(-42);
    EXPECT_EQ(b->View(), "xy-42");
    // An integer first makes room for 32 more characters, whatever it needs.
    b->SetText(std::string(20, 'n'));
    b->AppendInt(7);
    // "7" needs a single character, but the room is reserved before the number is written, so 20
    // becomes 52.
    EXPECT_EQ(b->GetCapacity(), 20 + 32);
    b->SetHex(0xab);
    // Hex is padded to four digits, and a longer value such as 12345 is not cut.
    EXPECT_EQ(b->View(), "00AB");
    b->SetHex(0x12345);
    EXPECT_EQ(b->View(), "12345");
    b->SetTexts({"a", "bc", ""});
    b->AppendTexts({"d", "e"});
    EXPECT_EQ(b->View(), "abcde");
    char out[8];
    b->CopyTo(out);
    EXPECT_STREQ(out, "abcde");
    // Appending a buffer to itself reads the source before it moves.
    b->AppendBuffer(*b);
    EXPECT_EQ(b->View(), "abcdeabcde");
    XalFree(b);
}

TEST(XalStringBuffer, PointerKeyUpperCaseAndEquality) {
    auto* b = XalNew<TXalStringBuffer>();
    b->SetText("prefix");
    // The key replaces the earlier text and has a fixed length. Each byte of this one has its top
    // bit set, so no zero can end it early.
    b->SetPointerKey(reinterpret_cast<const void*>(uintptr_t(5)));
    ASSERT_EQ(b->GetLength(), TXalStringBuffer::POINTER_KEY_LENGTH);
    EXPECT_EQ(uint8_t(b->GetData()[0]), 0x81);
    EXPECT_EQ(uint8_t(b->GetData()[1]), 0x80);
    EXPECT_EQ(uint8_t(b->GetData()[2]), 0x81);
    for (int i = 3; i < b->GetLength(); ++i) EXPECT_EQ(uint8_t(b->GetData()[i]), 0x80) << i;
    // The high half of an address is part of the key.
    auto* c = XalNew<TXalStringBuffer>();
    // Only the top bit of the address differs from the key in b; a key made from the low half
    // alone would compare equal.
    c->SetPointerKey(reinterpret_cast<const void*>(uintptr_t(5) | (uintptr_t(1) << (sizeof(void*) * 8 - 1))));
    EXPECT_FALSE(c->EqualsData(b->GetData(), b->GetLength()));

    b->SetText("aZ\xC3\xA9");  // 'aZé'
    b->MakeUpperCase();
    // Only ASCII letters are raised; the two bytes of the accented letter pass through unchanged.
    EXPECT_EQ(b->View(), "AZ\xC3\xA9");
    b->SetText("abc");
    EXPECT_FALSE(b->EqualsText("ABC"));
    EXPECT_TRUE(b->EqualsText("abc"));
    XalFree(c);
    XalFree(b);
}

TEST(NewListXalStringBuffer, SplitRulesAndReuse) {
    auto* l = XalNew<TNewListXalStringBuffer>();
    l->Split("a//b", "/");
    EXPECT_EQ(Entries(*l), "[a][][b]");
    l->Split("a/b/", "/");
    EXPECT_EQ(Entries(*l), "[a][b]");
    l->Split("", "/");
    // An empty text gives one empty entry here, whereas TNewStringList::SplitToNewList gives none.
    EXPECT_EQ(Entries(*l), "[]");
    l->Split("x::y", "::");
    EXPECT_EQ(Entries(*l), "[x][y]");
    const int pool = l->GetPoolSize();
    l->Split("p/q/r", "/");
    // Earlier splits already made three buffers, so three new parts need no further one.
    EXPECT_EQ(l->GetPoolSize(), pool);

    l->Clear();
    for (const char* s : {"A", "B", "C", "D"}) l->AddText(s);
    TXalStringBuffer* b = l->GetItem(1);
    l->Delete(1);
    EXPECT_EQ(Entries(*l), "[A][C][D]");
    // Three entries remain but four buffers: the deleted one is kept for the next AddText.
    EXPECT_EQ(l->GetPoolSize(), 4);
    l->AddText("E");
    EXPECT_EQ(l->GetItem(3), b);  // the parked buffer is the one reused
    XalFree(l);
}

TEST(PathHelpers, CollapseParentSteps) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a/b/../c", "a/c"}, {"ns/x/../../y", "y"}, {"a/../b", "b"}, {"a/..", ""},
        {"../a", "a"},           // nothing to climb out of: the step is dropped
        {"../../a/b", "a/b"},    {"a/../../b", "b"}, {"..", ""}, {"", ""},
        {"a//b", "a//b"},        // empty steps are kept
        {"a/./b", "a/./b"},      {"a/b/", "a/b"},
    };
    for (const Case& c : cases) EXPECT_EQ(CollapseParentStepsText(c.in, "/"), c.out) << c.in;

    auto* src = XalNew<TXalStringBuffer>();
    src->SetText("x/y/../..");
    EXPECT_TRUE(IsCollapsedPathEmpty(*src, "/"));
    src->SetText("x\\..\\z");
    // Source and target are the same buffer, so collapsing in place has to work.
    CollapseParentSteps(*src, *src, "\\");
    EXPECT_EQ(src->View(), "z");
    XalFree(src);
}

TEST(PathHelpers, SplitDottedPathForms) {
    auto* members = XalNew<TNewListXalStringBuffer>();
    EXPECT_EQ(SplitDottedPathText("Folder/Item.Weapon.Damage", members), "Folder/Item");
    EXPECT_EQ(Entries(*members), "[Weapon][Damage]");
    EXPECT_EQ(SplitDottedPathText("Item", members), "Item");
    // A path without a dot clears the list, while the empty path further down leaves its contents
    // alone.
    EXPECT_EQ(members->GetCount(), 0);
    members->AddText("kept");
    EXPECT_EQ(SplitDottedPathText("", members), "");
    EXPECT_EQ(Entries(*members), "[kept]");
    // The member list is optional; with null only the part before the dot is returned.
    EXPECT_EQ(SplitDottedPathText("a/b/c.d", nullptr), "a/b/c");

    auto* sl = XalNew<TNewStringList>();
    sl->Add("old");
    EXPECT_EQ(SplitDottedPathList("a/b.c.d", sl), "a/b");
    // "old" plus the members "c" and "d" make three.
    ASSERT_EQ(sl->GetCount(), 3);  // never cleared
    EXPECT_EQ(sl->GetString(1), "c");
    // Either argument may be the shorter one, and case counts.
    EXPECT_TRUE(IsPrefixEither("abc", "ab"));
    EXPECT_TRUE(IsPrefixEither("ab", "abc"));
    EXPECT_FALSE(IsPrefixEither("abc", "abd"));
    EXPECT_FALSE(IsPrefixEither("Ab", "abc"));
    XalFree(sl);
    XalFree(members);
}
