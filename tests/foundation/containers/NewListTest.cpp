/*
 * Tests the growable list family: raw pointers, objects, integers and floats. A list keeps a
 * single item inside itself and moves to an array when it needs more room, so many checks cross
 * that border in both directions. Ownership is the other theme: ordinary clearing and freeing
 * leave the items alone, while the explicit freeing calls release them, which TCounted makes
 * visible by logging its destructor. Cloning, access to a property by name and text output close
 * the file.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/containers/ColBlock.h"
#include "foundation/containers/NewList.h"
#include "foundation/memory/ObjectMemory.h"

namespace {

class TCounted : public TSuperXalObject {
    XAL_CLASS(TCounted, TSuperXalObject)
public:
    // Logs the Id on destruction, which shows both whether an object was released and in which
    // order.
    ~TCounted() override { Order.push_back(Id); }
    int Id = 0;
    static inline std::vector<int> Order;
};

TCounted* MakeCounted(int id) {
    auto* o = static_cast<TCounted*>(TCounted::StaticClass()->Create());
    o->Id = id;
    return o;
}

// Turns a number into a recognisable item. Such a pointer must never be followed, so these go only
// into TNewList_Object, not into lists of real objects.
void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

}  // namespace

XAL_IMPLEMENT_CLASS(TCounted)

TEST(NewList, ItemsArePointerSized) {
    static_assert(sizeof(void*) == 8, "this build is 64-bit");
    TNewList_Object* l = XalNew<TNewList_Object>();
    // Uses more than 32 bits, so a slot of that size would lose the upper part.
    void* high = P(intptr_t(0x7FFF12345678ABCDll));
    l->Add(P(1));
    l->Add(high);
    EXPECT_EQ(l->GetItem(1), high);
    EXPECT_EQ(l->IndexOf(high), 1);
    XalFree(l);

    TIntegerList* ints = XalNew<TIntegerList>();
    ints->Add(-7);
    // Negative values and the smallest 32-bit integer must survive the trip through a
    // pointer-sized slot with their sign.
    ints->Add(INT32_MIN);
    EXPECT_EQ(ints->GetItem(0), -7);
    EXPECT_EQ(ints->GetItem(1), INT32_MIN);
    XalFree(ints);
}

TEST(NewList, SingleItemInlineThenGrowthSequence) {
    TNewList_Object* l = XalNew<TNewList_Object>();
    l->Add(P(10));
    EXPECT_EQ(l->GetCapacity(), 1);
    EXPECT_EQ(l->GetCount(), 1);
    // The first item lives in the list object itself; only the second one brings an array, with 4
    // slots.
    EXPECT_FALSE(l->HasItemArray());
    EXPECT_EQ(l->GetItem(0), P(10));
    l->Add(P(11));
    EXPECT_EQ(l->GetCapacity(), 4);
    EXPECT_TRUE(l->HasItemArray());
    EXPECT_EQ(l->GetItem(0), P(10));

    // After the jump from 1 to 4 the steps are 4, then 16, then a quarter of the capacity rounded
    // down: 76 + 19 = 95 and 95 + 23 = 118.
    const int expected[] = {1, 4, 8, 12, 28, 44, 60, 76, 95, 118};
    TNewList_Object* g = XalNew<TNewList_Object>();
    std::vector<int> seen;
    for (int i = 0; i < 100; ++i) {
        g->Add(P(i + 1));
        if (seen.empty() || seen.back() != g->GetCapacity()) seen.push_back(g->GetCapacity());
    }
    EXPECT_EQ(seen, std::vector<int>(std::begin(expected), std::end(expected)));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(g->GetItem(i), P(i + 1));
    g->Add(P(0));
    // Fills the list to its capacity exactly, so the next Add has to grow it: 118 + 29 = 147.
    g->SetCount(118);
    g->Add(P(0));
    EXPECT_EQ(g->GetCapacity(), 147);
    XalFree(g);
    XalFree(l);
}

TEST(NewList, CapacityTransitionsKeepItems) {
    TNewList_Object* l = XalNew<TNewList_Object>();
    l->Add(P(5));
    l->SetCapacity(6);  // inline item moves into slot 0
    EXPECT_EQ(l->GetItem(0), P(5));
    l->Add(P(6));
    l->SetCapacity(20);
    EXPECT_EQ(l->GetItem(1), P(6));
    // Down to one item, since the next step leaves room for just one.
    l->Delete(1);
    l->SetCapacity(1);  // slot 0 becomes the inline item
    EXPECT_EQ(l->GetItem(0), P(5));
    EXPECT_EQ(l->IndexOf(P(5)), 0);
    l->Delete(0);
    EXPECT_EQ(l->GetCount(), 0);
    // The search has to go by the count, so that a value left behind in the inline slot is not
    // found.
    EXPECT_EQ(l->IndexOf(P(5)), -1);
    l->Clear();
    EXPECT_EQ(l->GetCapacity(), 0);
    // Growing by count must give null items, in an array here and in the inline slot for the count
    // of 1 below.
    l->SetCount(5);
    EXPECT_EQ(l->GetCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(l->GetItem(i), nullptr);
    l->Clear();
    l->SetCount(1);
    EXPECT_EQ(l->GetCapacity(), 1);
    EXPECT_EQ(l->GetItem(0), nullptr);
    XalFree(l);

    TNewList* c = XalNew<TNewList>(10);
    EXPECT_EQ(c->GetCapacity(), 10);
    EXPECT_EQ(c->GetCount(), 0);
    XalFree(c);
}

TEST(NewList, InsertDeletePackAndListCopies) {
    TNewList_Object* l = XalNew<TNewList_Object>();
    l->Insert(0, P(2));           // empty: inline
    l->Insert(0, P(1));           // [1, 2]
    l->Insert(2, P(4));           // [1, 2, 4]
    l->Insert(2, P(3));           // [1, 2, 3, 4]
    l->Insert(2, nullptr);        // [1, 2, nil, 3, 4]
    l->PutExpand(6, P(7));        // [1, 2, nil, 3, 4, nil, 7]
    ASSERT_EQ(l->GetCount(), 7);
    // Removes the null items and closes the gaps, keeping the order of the rest.
    l->Pack();
    ASSERT_EQ(l->GetCount(), 5);
    const intptr_t want[] = {1, 2, 3, 4, 7};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(l->GetItem(i), P(want[i]));
    l->Delete(0);
    l->DeleteLast();
    EXPECT_EQ(l->GetItem(0), P(2));
    EXPECT_EQ(l->GetCount(), 3);
    // Returns the index the item had, here 1 in [2, 3, 4], or -1 when it is absent.
    EXPECT_EQ(l->Remove(P(3)), 1);
    EXPECT_EQ(l->Remove(P(99)), -1);

    TNewList_Object* head = XalNew<TNewList_Object>();
    head->Add(P(10));
    head->Add(P(11));
    TNewList_Object* tail = XalNew<TNewList_Object>();
    tail->Add(P(12));
    tail->PrependList(head);  // [10, 11, 12]
    ASSERT_EQ(tail->GetCount(), 3);
    EXPECT_EQ(tail->GetItem(0), P(10));
    EXPECT_EQ(tail->GetItem(1), P(11));
    EXPECT_EQ(tail->GetItem(2), P(12));
    // Source and target are the same list, so the number of items to copy must be fixed before the
    // list grows.
    tail->PrependList(tail);  // [10, 11, 12, 10, 11, 12]
    EXPECT_EQ(tail->GetCount(), 6);
    EXPECT_EQ(tail->GetItem(3), P(10));
    // False because each item now appears twice.
    EXPECT_FALSE(tail->AssertNoDoublon());

    TNewList_Object* copy = XalNew<TNewList_Object>();
    copy->AssignList(head);
    EXPECT_EQ(copy->GetCount(), 2);
    copy->AddList(head);
    EXPECT_EQ(copy->GetCount(), 4);
    EXPECT_EQ(copy->GetItem(3), P(11));
    TNewList_Object* one = XalNew<TNewList_Object>();
    one->Add(P(42));
    copy->AssignList(one);    // inline source item
    EXPECT_EQ(copy->GetCount(), 1);
    EXPECT_EQ(copy->GetItem(0), P(42));
    // Takes over the capacity of the source as well as its items.
    copy->SetContentList(tail);
    EXPECT_EQ(copy->GetCapacity(), tail->GetCapacity());
    EXPECT_EQ(copy->GetItem(5), P(12));
    // The way back from an array to the inline item, since the source holds just one.
    copy->SetContentList(one);
    EXPECT_EQ(copy->GetCapacity(), 1);
    EXPECT_EQ(copy->GetItem(0), P(42));
    for (auto* x : {l, head, tail, copy, one}) XalFree(x);
}

TEST(NewList, SortOrdersAllItems) {
    TIntegerList* l = XalNew<TIntegerList>();
    const int32_t values[] = {5, -3, 9, 9, 0, 12, -40, 7, 1, 3, 3, 100, -2};
    for (int32_t v : values) l->Add(v);
    // The callback gets raw items and has to convert them first. Comparing instead of subtracting
    // avoids overflow between distant values.
    l->Sort([](void* a, void* b) {
        const int32_t x = TIntegerList::FromItem(a), y = TIntegerList::FromItem(b);
        return x < y ? -1 : x > y ? 1 : 0;
    });
    // Allows equal neighbours, because 9 and 3 each occur twice.
    for (int i = 1; i < l->GetCount(); ++i) EXPECT_LE(l->GetItem(i - 1), l->GetItem(i));
    EXPECT_EQ(l->GetCount(), 13);
    XalFree(l);
}

TEST(NewList, ClearForgetsAndClearAndFreeReleasesFromLastToFirst) {
    TNewList* l = XalNew<TNewList>();
    TCounted* keep = MakeCounted(1);
    l->Add(keep);
    TCounted* second = MakeCounted(2);
    l->Add(second);
    TCounted::Order.clear();
    l->Clear();
    // Nothing was destroyed: the list forgot both objects, which the test still holds and releases
    // later.
    EXPECT_TRUE(TCounted::Order.empty());
    EXPECT_EQ(l->GetCapacity(), 0);
    XalFree(second);

    TCounted::Order.clear();
    for (int i = 1; i <= 3; ++i) l->Add(MakeCounted(10 + i));
    // The item is already present, so -1 comes back and the count stays at 3.
    EXPECT_EQ(l->AddUnique(l->GetItem(1)), -1);
    EXPECT_EQ(l->GetCount(), 3);
    const int cap = l->GetCapacity();
    l->ClearAndFree();
    EXPECT_EQ(TCounted::Order, (std::vector<int>{13, 12, 11}));
    EXPECT_EQ(l->GetCount(), 0);
    // Unlike Clear, which drops the capacity to 0, this keeps the room for reuse.
    EXPECT_EQ(l->GetCapacity(), cap);

    // Releasing a list never releases its items.
    TCounted::Order.clear();
    l->Add(keep);
    XalFree(l);
    EXPECT_TRUE(TCounted::Order.empty());

    TNewList_Object* plain = XalNew<TNewList_Object>();
    plain->Add(P(8));
    plain->ClearAndFree();
    // This kind of list holds bare pointers, so the call neither follows the item nor removes it.
    EXPECT_EQ(plain->GetCount(), 1);
    XalFree(plain);

    TNewList* owned = XalNew<TNewList>();
    owned->Add(keep);
    TSuperXalContainer::FreeWithItems(owned);
    // Releases the list together with its item, so the object kept since the start is logged here.
    // Null is accepted as well.
    EXPECT_EQ(TCounted::Order, std::vector<int>{1});
    TSuperXalContainer::FreeWithItems(nullptr);
}

TEST(NewList, CloneSharesNamedItemsAndClonesOthers) {
    // The plain copier is not part of the foundation's core: install a minimal one.
    SetCloneHooks([](const TSuperXalObject* src, TXalClassRef cls) {
        auto* c = static_cast<TCounted*>(cls->CreateForCopy());
        // Adding 100 tells a copy from its original: 2 becomes 102.
        c->Id = static_cast<const TCounted*>(src)->Id + 100;
        return static_cast<TSuperXalObject*>(c);
    }, nullptr);
    TNewList* l = XalNew<TNewList>();
    TCounted* named = MakeCounted(1);
    // This flag makes Clone share the object instead of copying it.
    named->SetInQDLDatabase(true);
    TCounted* unnamed = MakeCounted(2);
    l->Add(named);
    l->Add(unnamed);
    l->Add(nullptr);
    TSuperNewList_TSuperXalObject* c = l->Clone();
    EXPECT_EQ(c->GetClassType(), TNewList::StaticClass());
    ASSERT_EQ(c->GetCount(), 3);
    EXPECT_EQ(c->GetItem(0), named);
    ASSERT_NE(c->GetItem(1), unnamed);
    EXPECT_EQ(static_cast<TCounted*>(c->GetItem(1))->Id, 102);
    EXPECT_EQ(c->GetItem(2), nullptr);
    // Only the copied item belongs to the clone. The shared one is released once, with the
    // original list below.
    XalFree(c->GetItem(1));
    XalFree(c);
    named->SetInQDLDatabase(false);
    l->ClearAndFree();
    XalFree(l);
    // The copier treats every source as a TCounted, so it must not stay installed for other tests.
    SetCloneHooks(nullptr, nullptr);

    TIntegerList* ints = XalNew<TIntegerList>();
    ints->Add(3);
    ints->Add(4);
    // Integer items are values, so they are carried over as they are, with no clone hook
    // installed.
    auto* ic = static_cast<TIntegerList*>(ints->TSuperNewList::Clone());
    EXPECT_EQ(ic->GetItem(1), 4);
    XalFree(ic);
    XalFree(ints);
}

TEST(NewList, PublishedCountAndValueLists) {
    TNewList* l = XalNew<TNewList>();
    SetOrdProp(l, "Count", 3);
    EXPECT_EQ(l->GetCount(), 3);
    // Property names ignore case, and the property acts on the real count of the list.
    EXPECT_EQ(GetOrdProp(l, "count"), 3);
    XalFree(l);

    TIntegerList* ints = XalNew<TIntegerList>();
    EXPECT_TRUE(ints->ToColLines(2).empty());
    for (int i = 1; i <= 5; ++i) ints->Add(i);
    // The argument is the most values per line. A comma ends each line except the last.
    EXPECT_EQ(ints->ToColLines(2), (std::vector<std::string>{"1,2,", "3,4,", "5"}));
    EXPECT_EQ(ints->ToColLines(5), (std::vector<std::string>{"1,2,3,4,5"}));
    TColBlock* block = ints->ToColBlock(2);
    ASSERT_EQ(block->GetCount(), 3);
    EXPECT_EQ(block->GetString(2), "5");
    XalFree(block);
    XalFree(ints);

    TSingleList* f = XalNew<TSingleList>();
    // An empty list answers 0 for both ends instead of failing.
    EXPECT_EQ(f->Min(), 0.0f);
    EXPECT_EQ(f->Max(), 0.0f);
    f->Add(2.5f);
    f->Add(-1.25f);
    f->Add(1e20f);
    EXPECT_EQ(f->Min(), -1.25f);
    EXPECT_EQ(f->Max(), 1e20f);
    EXPECT_EQ(f->GetItem(0), 2.5f);
    // A float cannot hold 1e20 exactly, so the nearest value it can hold is printed, with 15
    // significant digits.
    EXPECT_EQ(f->ToColLines(10), (std::vector<std::string>{"2.5,-1.25,1.00000002004088E20"}));
    XalFree(f);

    TIntegerObject* io = XalNew<TIntegerObject>(17);
    EXPECT_EQ(io->Value, 17);
    XalFree(io);
}
