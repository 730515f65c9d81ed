/*
 * Exercises small containers one by one: rings of slots, a sorter by key, bit sets with their
 * lookup tables, blocks of text joined by column, and a dictionary that remembers insertion order.
 * Each test builds its objects, compares the visible state with worked values and frees everything
 * itself. Most checks sit on the edges: wrapping around, empty containers, joining something to
 * itself and replacing an existing key.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/containers/ColBlock.h"
#include "foundation/containers/DicoOrdreInsertion.h"
#include "foundation/containers/XalAnneau.h"
#include "foundation/containers/XalSort.h"
#include "foundation/containers/XalStBits.h"

namespace {
std::string Lines(const TNewStringList& l) {
    std::string s;
    for (int i = 0; i < l.GetCount(); ++i) s += "[" + l.GetString(i) + "]";
    return s;
}

// Ring that starts one step before slot 0 and supplies its own slot lists, to show that the base
// class consults both hooks.
class TRingBeforeFirst : public TXalAnneauListPointer {
    XAL_CLASS(TRingBeforeFirst, TXalAnneauListPointer)
public:
    explicit TRingBeforeFirst(int n = 1) : TXalAnneauListPointer(n) {}
    bool StartsBeforeFirst() const override { return true; }
    TSuperNewList* CreateSlotList() override { return XalNew<TNewList>(64); }
};
}  // namespace

XAL_IMPLEMENT_CLASS(TRingBeforeFirst)

TEST(XalAnneau, PositionIsAlwaysASlot) {
    auto* r = XalNew<TXalAnneauListPointer>(3);
    EXPECT_EQ(r->GetIndex(), 0);
    EXPECT_EQ(r->GetCurrentList(), r->GetSlotList(0));
    EXPECT_EQ(r->GetSlotList(0)->GetCapacity(), 64);
    for (int i = 0; i < 3; ++i) r->Next();
    EXPECT_EQ(r->GetIndex(), 0);
    r->Next();
    EXPECT_EQ(r->GetRelativeList(5), r->GetSlotList(0));  // (1 + 5) mod 3
    // Negative offsets wrap as well: 1 - 2 = -1 gives slot 2, and 1 - 7 = -6 gives slot 0. A plain
    // C++ remainder would leave -1 in the first case.
    EXPECT_EQ(r->GetRelativeList(-2), r->GetSlotList(2));
    EXPECT_EQ(r->GetRelativeList(-7), r->GetSlotList(0));
    XalFree(r);

    auto* b = XalNew<TRingBeforeFirst>(4);
    EXPECT_EQ(b->GetIndex(), 3);  // before the first: the first Next lands on slot 0
    EXPECT_EQ(b->GetRelativeList(1), b->GetSlotList(0));
    b->Next();
    EXPECT_EQ(b->GetIndex(), 0);
    EXPECT_EQ(b->GetCurrentList(), b->GetSlotList(0));
    EXPECT_TRUE(IsXalInstanceOf(b->GetCurrentList(), TNewList::StaticClass()));
    XalFree(b);

    // A plain ring built straight from its size is on slot 0, also with no slot asked.
    for (int n : {0, 1, 5}) {
        auto* p = XalNew<TXalAnneau>(n);
        EXPECT_GE(p->GetSize(), 1);
        EXPECT_EQ(p->GetIndex(), 0);
        // One step back from slot 0 is the last slot; in a ring of one slot that is slot 0 itself.
        EXPECT_EQ(p->RelativeIndex(-1), p->GetSize() - 1);
        p->SetSlot(0, p);
        EXPECT_EQ(p->GetCurrent(), p);
        // Resetting with true puts the position before the first slot, so one step ahead is slot 0
        // for every size tried.
        p->Reset(true);
        EXPECT_EQ(p->RelativeIndex(1), 0);
        XalFree(p);
    }

    auto* f = XalNew<TXalAnneauSingle>(2);
    f->SetCurrent(1.5f);
    f->Next();
    f->SetCurrent(2.5f);
    f->Next();
    EXPECT_EQ(f->GetIndex(), 0);
    EXPECT_FLOAT_EQ(f->GetCurrent(), 1.5f);
    // One step back from slot 0 wraps to slot 1, which still holds 2.5.
    EXPECT_FLOAT_EQ(f->GetRelative(-1), 2.5f);
    XalFree(f);
}

TEST(XalSort, WalksInKeyOrder) {
    auto* s = XalNew<TXalSort>();
    TSuperXalObject* o[3] = {XalNew<TSuperXalObject>(), XalNew<TSuperXalObject>(), XalNew<TSuperXalObject>()};
    EXPECT_TRUE(s->Add(o[2], 3.0f));  // a single cell needs no sort
    // The keys arrive as 3, 1, 2, and false reports that the cells are no longer known to be in
    // order. The walk below must still give 1, 2, 3.
    EXPECT_FALSE(s->Add(o[0], 1.0f));
    EXPECT_FALSE(s->Add(o[1], 2.0f));
    int k = 0;
    for (s->First(); !s->IsDone(); s->Next()) EXPECT_EQ(s->GetCurrent(), o[k++]);
    EXPECT_EQ(k, 3);
    EXPECT_EQ(s->GetCurrent(), nullptr);
    s->Clear();
    EXPECT_EQ(s->GetCount(), 0);
    // The sorter does not own its objects: they outlive Clear and are freed here.
    for (TSuperXalObject* x : o) XalFree(x);
    XalFree(s);
}

TEST(XalStBits, TablesAndBitFields) {
    // The argument is a number of distinct values, not the largest value: 32 values fit in 5 bits
    // and 33 need 6. Even 0 and 1 take one bit.
    const uint32_t in[] = {0, 1, 2, 3, 4, 5, 31, 32, 33, 255, 256};
    const int out[] = {1, 1, 1, 2, 2, 3, 5, 5, 6, 8, 8};
    for (size_t i = 0; i < std::size(in); ++i) EXPECT_EQ(TXalStBits::BitsFor(in[i]), out[i]) << in[i];

    TXalStBits bits;
    TXalStBits::WriteBits(bits, 3, 0b1011, 4);
    // 0x1A5 is wider than a byte, so only its low 8 bits are kept and 0xA5 reads back. Starting at
    // position 7 they bring the size to 7 + 8 = 15.
    EXPECT_EQ(TXalStBits::WriteByte(bits, 7, 0x1A5), 8);
    EXPECT_EQ(bits.GetSize(), 15);
    EXPECT_FALSE(bits.Bit(0));
    // The lowest bit is stored first: 0b1011 written at position 3 sets bits 3, 4 and 6 and leaves
    // 5 clear.
    EXPECT_TRUE(bits.Bit(3));
    EXPECT_FALSE(bits.Bit(5));
    EXPECT_EQ(TXalStBits::ReadBits(bits, 3, 4), 0b1011u);
    EXPECT_EQ(TXalStBits::ReadBits(bits, 7, 8), 0xA5u);
    // Bit 7 is set at this point, being the low bit of 0xA5, so it can show whether the cut really
    // cleared it.
    bits.SetSize(4);
    bits.SetSize(70);
    EXPECT_FALSE(bits.Bit(7));  // shrunk bits do not come back

    auto* p2 = XalNew<TTablePuissance2>();
    // Building the table registers it as the instance, and freeing it sets the instance back to
    // null.
    EXPECT_EQ(TTablePuissance2::Instance(), p2);
    EXPECT_EQ(p2->GetCount(), 31);
    EXPECT_EQ(p2->GetItem(10), 1024);
    EXPECT_EQ(p2->GetItem(30), 1 << 30);
    XalFree(p2);
    EXPECT_EQ(TTablePuissance2::Instance(), nullptr);
    TIntegerToNbBitsTable table;
    EXPECT_EQ(TIntegerToNbBitsTable::Instance(), &table);
    EXPECT_EQ(table.GetBits(255), 8);
    EXPECT_EQ(table.GetBits(3), 2);

    uint32_t words[8] = {};
    // 37 = 32 + 5, so the bit lands in word 1 at position 5.
    IncludeBit(words, 37);
    EXPECT_EQ(words[1], 1u << 5);
    EXPECT_TRUE(BitOf(words[1], 5));
    ClearBitSet(words[1]);
    EXPECT_EQ(words[1], 0u);
}

TEST(ColBlock, JoiningIndentsToTheColumnOfTheJoin) {
    auto* b = TColBlock::FromLines({"INTEGERLIST["});
    auto* values = TColBlock::FromLines({"1,2,", "3"});
    b->AppendBlockAndFree(values);
    b->AppendToLastLine("]");
    // The opening text is 12 characters wide, so the second value line gets 12 spaces. The joined
    // block was freed by the call and must not be freed again below.
    EXPECT_EQ(Lines(*b), "[INTEGERLIST[1,2,][            3]]");

    // Multi-byte characters count once.
    auto* u = TColBlock::FromLines({"\xC3\xA9t\xC3\xA9="});
    auto* two = TColBlock::FromLines({"a", "b"});
    u->AppendBlock(*two);
    // The line has 6 bytes but 4 characters, hence 4 spaces before b.
    EXPECT_EQ(Lines(*u), "[\xC3\xA9t\xC3\xA9=a][    b]");
    u->AppendToLastLine("\xC3\xA9");
    // Removes the whole two-byte character; dropping one byte would leave broken text behind.
    u->RemoveLastChar();
    EXPECT_EQ(u->GetString(1), "    b");

    auto* e1 = XalNew<TColBlock>();
    auto* e2 = XalNew<TColBlock>();
    e1->AppendBlock(*e2);
    EXPECT_EQ(e1->GetCount(), 0);
    e1->AppendBlock(*two);  // onto an empty block: no indentation
    EXPECT_EQ(Lines(*e1), "[a][b]");
    e1->AppendBlock(*e1);   // joining a block to itself reads it first
    // The last line, b, is one column wide: a joins it to make ba, and the second line is indented
    // by one space.
    EXPECT_EQ(Lines(*e1), "[a][ba][ b]");
    // The number is a column counted from 1, so 3 puts two spaces in front.
    e2->AddIndentedLines(3, *two);
    EXPECT_EQ(Lines(*e2), "[  a][  b]");
    e2->AppendToLastLine("x,");
    e2->RemoveLastChar();
    EXPECT_EQ(e2->GetString(1), "  bx");
    for (TColBlock* x : {b, u, two, e1, e2}) XalFree(x);
}

TEST(DicoOrdreInsertion, OldestFirstOutAndReplacingAdd) {
    auto* d = XalNew<TDicoOrdreInsertion>(59);
    TSuperXalObject *a = XalNew<TSuperXalObject>(), *b = XalNew<TSuperXalObject>(), *c = XalNew<TSuperXalObject>();
    d->Add("a", a);
    d->Add("b", b);
    d->Add("c", c);
    EXPECT_EQ(d->GetOldest(), a);
    TNewStringList* keys = d->GetKeys();
    // Keys are listed newest first, the reverse of the order in which entries leave.
    EXPECT_EQ(Lines(*keys), "[c][b][a]");
    XalFree(keys);
    d->RemoveOldest();
    EXPECT_EQ(d->GetOldest(), b);
    EXPECT_EQ(d->Find("A"), nullptr);

    // A present key is replaced: one entry, now the newest; the oldest is the next one.
    d->Add("B", a);
    EXPECT_EQ(d->GetCount(), 2);
    EXPECT_EQ(d->Find("b"), a);
    EXPECT_EQ(d->GetOldest(), c);
    d->RemoveOldest();
    EXPECT_EQ(d->GetOldest(), a);
    EXPECT_EQ(d->Find("c"), nullptr);
    EXPECT_EQ(d->Find("b"), a);
    d->Remove("b");
    EXPECT_EQ(d->GetCount(), 0);
    EXPECT_EQ(d->GetOldest(), nullptr);
    d->RemoveOldest();  // nothing to remove

    d->Add("x", a);
    d->Add("y", b);
    d->Clear();
    EXPECT_EQ(d->GetCount(), 0);
    EXPECT_EQ(d->Find("x"), nullptr);
    // Clear must leave the dictionary usable, so one more entry goes in before it is freed.
    d->Add("z", c);
    XalFree(d);  // the values are not owned
    for (TSuperXalObject* o : {a, b, c}) XalFree(o);
}
