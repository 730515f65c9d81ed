#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/text/NewStringList.h"
#include "foundation/containers/XalDico.h"

namespace {
TSuperXalObject* NewObj() { return XalNew<TSuperXalObject>(); }

// Keys of one bucket's chain, head first.
std::vector<std::string> Chain(const TStDictionary& d, const std::string& upperKey) {
    std::vector<std::string> keys;
    const int b = int(TStDictionary::HashText(upperKey.data(), int(upperKey.size()), d.GetHashSize()));
    for (TStDictNode* n = d.BucketHead(b); n; n = n->Next) keys.push_back(n->Name);
    return keys;
}

// Names that land in one bucket of a 1-bucket table: all of them.
class TRessourceOwner : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(TRessourceOwner, TSuperXalObject)
public:
    int Calls = 0;
    void EnumerateRessources(TNewList*) override { ++Calls; }
};
}  // namespace

XAL_IMPLEMENT_CLASS(TRessourceOwner)

TEST(StDictionary, PrimeSizingAndBadSize) {
    struct Case {
        int asked, buckets;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {4, 5}, {327, 331}, {997, 997}, {1000, 1009}};
    for (const Case& c : cases) {
        auto* d = XalNew<TStDictionary>(c.asked);
        EXPECT_EQ(d->GetHashSize(), c.buckets) << c.asked;
        XalFree(d);
    }
    EXPECT_EQ(DicoHashSizeFor(150), 191);
    EXPECT_EQ(DicoHashSizeFor(256), 257);
    EXPECT_EQ(DicoHashSizeFor(10), 59);
    EXPECT_EQ(DicoHashSizeFor(2000), 967);

    auto* d = XalNew<TXalDico>(59);
    d->Add("keep", d);
    try {
        d->SetHashSize(0);
        FAIL() << "no error";
    } catch (const EStContainerError& e) {
        EXPECT_EQ(e.ErrorCode, 53);
        EXPECT_STREQ(e.what(), "Bad size parameter");
    }
    EXPECT_EQ(d->GetHashSize(), 59);
    for (int i = 0; i < 1000; ++i) d->Add("n" + std::to_string(i), d);
    EXPECT_EQ(d->GetHashSize(), 59);  // never resizes itself
    // An explicit resize moves every node and disposes nothing.
    int disposed = 0;
    d->OnDisposeData.Object = &disposed;
    d->OnDisposeData.Code = [](void* self, void*) { ++*static_cast<int*>(self); };
    d->SetHashSize(331);
    EXPECT_EQ(disposed, 0);
    EXPECT_EQ(d->GetCount(), 1001);
    EXPECT_EQ(d->Find("N999"), d);
    EXPECT_EQ(d->Find("keep"), d);
    d->DeleteByName("n5");
    EXPECT_EQ(disposed, 1);
    d->OnDisposeData = {};
    XalFree(d);
}

TEST(StDictionary, NamesThatDifferInANumberSpreadOverTheBuckets) {
    auto* d = XalNew<TXalDico>(10007);
    for (int i = 0; i < 10000; ++i) d->Add("Folder/Item" + std::to_string(i), d);
    int used = 0, longest = 0;
    for (int b = 0; b < d->GetHashSize(); ++b) {
        int len = 0;
        for (TStDictNode* n = d->BucketHead(b); n; n = n->Next) ++len;
        used += len > 0;
        longest = std::max(longest, len);
    }
    EXPECT_GT(used, 5000);
    EXPECT_LE(longest, 12);
    XalFree(d);
}

TEST(StDictionary, ContainerHooksRaiseTheirCodes) {
    auto* d = XalNew<TStDictionary>(7);
    auto code = [](auto&& f) {
        try {
            f();
        } catch (const EStContainerError& e) {
            return e.ErrorCode;
        }
        return 0;
    };
    EXPECT_EQ(code([&] { d->DoCompare(nullptr, nullptr); }), 51);
    EXPECT_EQ(code([&] { d->DoLoadData(nullptr); }), 60);
    EXPECT_EQ(code([&] { d->DoStoreData(nullptr, nullptr); }), 59);
    d->SetCompare([](const void* a, const void* b) { return a == b ? 0 : 1; });
    EXPECT_EQ(d->DoCompare(d, d), 0);
    XalFree(d);
}

TEST(XalDico, CaseOfAToZOnlyNewestFirstAndPointerKeys) {
    auto* d = XalNew<TXalDico>(59);
    TSuperXalObject *a = NewObj(), *b = NewObj(), *c = NewObj();
    d->Add("ABC", a);
    EXPECT_EQ(d->Find("abc"), a);
    d->Add("\xC3\xA9", b);  // 'é'
    EXPECT_EQ(d->Find("\xC3\x89"), nullptr);  // 'É': other bytes after upper-casing
    EXPECT_EQ(d->Find("\xC3\xA9"), b);

    d->Add("abc", c);
    EXPECT_EQ(d->Find("Abc"), c);
    d->DeleteByName("ABC");
    EXPECT_EQ(d->Find("abc"), a);

    // A pointer key never meets a name.
    d->AddByPointer(a, b);
    EXPECT_EQ(d->FindByPointer(a), b);
    EXPECT_EQ(d->FindByPointer(b), nullptr);
    TXalStringBuffer& key = TStDictionary::KeyBuffer();
    key.SetPointerKey(a);
    EXPECT_EQ(d->Find(key.ToString()), b);  // the same bytes are the same key
    key.SetText("abc");
    EXPECT_EQ(d->FindBuffer(key), nullptr);  // used as it is
    key.SetText("abc");
    EXPECT_EQ(d->FindBufferUpper(key), a);
    EXPECT_TRUE(d->ContainsName("aBc"));
    EXPECT_TRUE(d->ContainsPointer(a));
    EXPECT_FALSE(d->ContainsPointer(c));

    d->Clear();  // leaves the objects alive
    EXPECT_EQ(d->GetCount(), 0);
    d->Add("a", a);
    d->Add("b", b);
    d->Add("c", c);
    d->ClearAndFree();  // each released once (the sanitizer checks)
    EXPECT_EQ(d->GetCount(), 0);
    XalFree(d);
}

// Growing as the keys come, or with room made ahead for them all in one step (then nothing
// more is rehashed): either way the newest entry of a name stays the one found.
TEST(XalDico, GrowingDictionaryKeepsNewestFirstAndItsSizeUntilItFillsOrRoomIsMadeAhead) {
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "room made ahead" : "growing as keys come");
        auto* d = XalNew<TXalDico>(DicoHashSizeFor(2000));
        d->SetGrowing(true);
        auto* first = XalNew<TSuperXalObject>();
        auto* second = XalNew<TSuperXalObject>();
        d->Add("Twice", first);
        d->Add("TWICE", second);
        if (ahead) d->Reserve(2 * 967 - 2 + 20000);
        const int reserved = d->GetHashSize();
        for (int i = 0; i < 2 * 967 - 2; ++i) d->Add("Key" + std::to_string(i), first);
        if (!ahead) {
            EXPECT_EQ(d->GetHashSize(), 967);  // up to twice the buckets, the size stays
        }
        for (int i = 0; i < 20000; ++i) d->Add("More" + std::to_string(i), second);
        if (ahead) {
            EXPECT_EQ(d->GetHashSize(), reserved);
        } else {
            EXPECT_GT(d->GetHashSize(), 967 * 4);
        }
        EXPECT_LE(d->GetCount(), 2 * d->GetHashSize());
        // The newest entry of a name is still the one found, and removing it uncovers the older.
        EXPECT_EQ(d->Find("twice"), second);
        d->DeleteByName("twice");
        EXPECT_EQ(d->Find("twice"), first);
        EXPECT_EQ(d->Find("key1000"), first);
        EXPECT_EQ(d->Find("more19999"), second);
        EXPECT_EQ(d->Find("more20000"), nullptr);
        XalFree(d);
        XalFree(first);
        XalFree(second);
    }
}

TEST(XalDico, ReserveLeavesADictionaryWhoseOrderCountsAtItsSize) {
    auto* fixed = XalNew<TXalDico>(DicoHashSizeFor(2000));
    fixed->Reserve(100000);
    EXPECT_EQ(fixed->GetHashSize(), 967);
    XalFree(fixed);
}

// The hash of a joined key, made piece by piece from the texts as written, is the look-up's own.
TEST(XalDico, NameHashOfThePiecesIsTheHashOfTheUpperCasedKey) {
    const std::string key = "UI/Menu_2/Élan";
    TXalStringBuffer& k = TStDictionary::NameKey(key);
    const uint32_t whole = TStDictionary::FullHash(k.GetData(), k.GetLength());
    EXPECT_EQ(TStDictionary::NameHash(key), whole);
    EXPECT_EQ(TStDictionary::NameHash("Élan", TStDictionary::NameHash("/", TStDictionary::NameHash("ui/menu_2"))), whole);
    EXPECT_NE(TStDictionary::NameHash("UI/Menu_2/élan"), whole);  // only a to z are folded
}

// A name added or looked up as written, hash given, is the same entry as through the key buffer.
TEST(XalDico, NamesTakenAsWrittenMeetTheKeyedOnes) {
    auto* d = XalNew<TXalDico>(1);  // one chain: the comparison, not the bucket, tells names apart
    auto* a = XalNew<TSuperXalObject>();
    auto* b = XalNew<TSuperXalObject>();
    d->AddNameData("ui/Menu", TStDictionary::NameHash("ui/Menu"), a);
    d->Add("UI/Menu2", b);
    EXPECT_EQ(d->Find("UI/MENU"), a);
    void* found = nullptr;
    EXPECT_TRUE(d->FindNameData("Ui/menu2", TStDictionary::NameHash("Ui/menu2"), found));
    EXPECT_EQ(found, b);
    EXPECT_FALSE(d->FindNameData("ui/menu3", TStDictionary::NameHash("ui/menu3"), found));
    EXPECT_FALSE(d->FindNameData("ui/men", TStDictionary::NameHash("ui/men"), found));
    EXPECT_EQ(Chain(*d, "X"), (std::vector<std::string>{"UI/MENU2", "UI/MENU"}));  // the last found first
    d->AddNameData("UI/menu", TStDictionary::NameHash("UI/menu"), b);  // the newest of the name
    EXPECT_EQ(d->Find("ui/menu"), b);
    EXPECT_TRUE(d->FindName("Ui/MENU", found));
    EXPECT_EQ(found, b);
    EXPECT_FALSE(d->FindName("ui/menu3", found));
    XalFree(d);
    XalFree(a);
    XalFree(b);
}

TEST(XalDico, RemoveByNameAndDataTakesThatNodeOnlyAndMovesTheNewestFirst) {
    auto* d = XalNew<TXalDico>(1);  // one bucket: every key shares the chain
    TSuperXalObject* older = NewObj();
    TSuperXalObject* newer = NewObj();
    TSuperXalObject* other = NewObj();
    d->Add("a", older);
    d->Add("b", other);
    d->Add("A", newer);
    d->Add("c", other);
    EXPECT_EQ(Chain(*d, "A"), (std::vector<std::string>{"C", "A", "B", "A"}));
    // A shadowed node: the name's newest moves to the front, as a look-up would, and only the
    // node of that datum goes.
    EXPECT_TRUE(d->RemoveByNameAndData("a", older));
    EXPECT_EQ(Chain(*d, "A"), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(d->Find("a"), newer);
    EXPECT_FALSE(d->RemoveByNameAndData("a", older));  // gone already
    EXPECT_FALSE(d->RemoveByNameAndData("b", newer));  // another name's datum: B was looked up
    EXPECT_FALSE(d->RemoveByNameAndData("zz", newer));
    EXPECT_EQ(Chain(*d, "A"), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(d->GetCount(), 3);
    // The newest itself.
    EXPECT_TRUE(d->RemoveByNameAndData("A", newer));
    EXPECT_EQ(d->Find("a"), nullptr);
    EXPECT_EQ(Chain(*d, "A"), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(d->GetCount(), 2);
    XalFree(d);
    for (TSuperXalObject* o : {older, newer, other}) XalFree(o);
}

TEST(XalDico, LookupMovesTheNodeToTheFrontOfItsBucket) {
    auto* d = XalNew<TXalDico>(1);  // one bucket: every key shares the chain
    TSuperXalObject* o = NewObj();
    for (const char* k : {"a", "b", "c", "d"}) d->Add(k, o);
    EXPECT_EQ(Chain(*d, "A"), (std::vector<std::string>{"D", "C", "B", "A"}));
    EXPECT_EQ(d->Find("b"), o);
    EXPECT_EQ(Chain(*d, "A"), (std::vector<std::string>{"B", "D", "C", "A"}));
    EXPECT_EQ(d->Find("b"), o);  // already first: nothing moves
    EXPECT_EQ(d->Find("a"), o);
    EXPECT_EQ(Chain(*d, "A"), (std::vector<std::string>{"A", "B", "D", "C"}));
    EXPECT_EQ(d->Find("zz"), nullptr);
    EXPECT_EQ(Chain(*d, "A"), (std::vector<std::string>{"A", "B", "D", "C"}));

    // Iteration: buckets ascending, each chain from its head.
    std::vector<std::string> seen;
    d->ForEachNode([&](TStDictNode* n) {
        seen.push_back(n->Name);
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "D", "C"}));
    // A walk may delete the node it is given; answering false stops it there.
    TStDictNode* stop = d->Iterate(
        [](TStDictionary* dico, TStDictNode* n, void*) {
            if (n->Name == "D") return false;
            dico->DeleteByName(n->Name);
            return true;
        },
        nullptr);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->Name, "D");
    EXPECT_EQ(d->GetCount(), 2);
    XalFree(o);
    XalFree(d);
}

TEST(XalDico, RemoveByObjectUnlinksEachMatchingNodeItself) {
    auto* d = XalNew<TXalDico>(1);
    TSuperXalObject *x = NewObj(), *y = NewObj();
    // Two nodes of one key: the older holds x, the newer y; plus x under another key.
    d->Add("k", x);
    d->Add("k", y);
    d->Add("other", x);
    d->RemoveByObject(x);
    EXPECT_EQ(d->GetCount(), 1);
    EXPECT_EQ(d->Find("k"), y);  // the node of y survived
    EXPECT_EQ(d->Find("other"), nullptr);
    d->Add("k", x);
    d->RemoveByObject(y);
    EXPECT_EQ(d->GetCount(), 1);
    EXPECT_EQ(d->Find("k"), x);
    XalFree(x);
    XalFree(y);
    XalFree(d);
}

TEST(XalDico, StoreAddOrReplaceAndLists) {
    auto* d = XalNew<TXalDico>(59);
    TSuperXalObject *a = NewObj(), *b = NewObj();
    d->Store("n", a);
    EXPECT_EQ(d->Find("N"), a);
    d->Store("n", b);
    EXPECT_EQ(d->GetCount(), 1);
    EXPECT_EQ(d->Find("n"), b);
    d->Store("n", nullptr);
    EXPECT_EQ(d->GetCount(), 0);
    d->Add("nil", nullptr);
    d->Store("nil", nullptr);  // a nil entry counts as absent: nothing deleted
    EXPECT_EQ(d->GetCount(), 1);
    d->Store("nil", a);  // ...and a store adds beside it
    EXPECT_EQ(d->GetCount(), 2);
    d->AddOrReplace("m", a);
    d->AddOrReplace("M", b);
    EXPECT_EQ(d->Find("m"), b);
    EXPECT_EQ(d->GetCount(), 3);

    TNewStringList* names = d->GetNameList();
    ASSERT_EQ(names->GetCount(), 3);
    TNewList* objects = d->GetObjectList();
    ASSERT_EQ(objects->GetCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(objects->GetItem(i), names->GetObject(i));
    auto* again = XalNew<TNewStringList>();
    TXalDico::FillStringListFromDico(d, again);
    EXPECT_TRUE(again->Equals(*names));

    auto* copy = XalNew<TXalDico>(7);
    copy->Assign(*d);
    EXPECT_EQ(copy->Find("m"), b);
    copy->AssignStrings(*names);
    EXPECT_EQ(copy->GetCount(), 3);
    XalFree(copy);
    XalFree(again);
    XalFree(objects);
    XalFree(names);
    XalFree(a);
    XalFree(b);
    XalFree(d);
}

TEST(XalDico, TypedDictionaries) {
    auto* set = XalNew<TXalSet>(59);
    for (int i = 0; i < 3; ++i) set->Include(7);
    set->Include(-7);
    EXPECT_TRUE(set->Contains(7));
    EXPECT_EQ(set->CountOf(7), 3);
    EXPECT_EQ(set->CountOf(-7), 1);
    EXPECT_FALSE(set->Contains(70));
    XalFree(set);

    auto* oi = XalNew<TObjectToIntegerDico>(59);
    intptr_t n = 0;
    oi->Add(oi, 42);
    EXPECT_TRUE(oi->Find(oi, n));
    EXPECT_EQ(n, 42);
    EXPECT_EQ(oi->Get(oi), 42);
    oi->Remove(oi);
    EXPECT_FALSE(oi->Find(oi, n));
    XalFree(oi);

    auto* ds = XalNew<TXalDicoString>(59);
    ds->AddString("key", "one");
    ds->AddString("KEY", "two");
    std::string v;
    ASSERT_TRUE(ds->FindString("Key", v));
    EXPECT_EQ(v, "two");
    EXPECT_FALSE(ds->FindString("none", v));
    XalFree(ds);
}

TEST(XalDico, KeepSetAndVisitedResources) {
    auto* keep = XalNew<TSuperXalObjectFlaged>();
    auto* other = XalNew<TSuperXalObjectFlaged>();
    keep->RegisterFlaged();
    keep->RegisterFlaged();
    EXPECT_EQ(TSuperXalObjectFlaged::KeptCount(), 1u);
    EXPECT_TRUE(TSuperXalObjectFlaged::IsKept(keep));
    EXPECT_FALSE(TSuperXalObjectFlaged::IsKept(other));
    TSuperXalObjectFlaged::SetInLoadRelease(true);
    EXPECT_TRUE(other->IsInLoadRelease());
    TSuperXalObjectFlaged::SetInLoadRelease(false);
    // A released object leaves the set: whatever comes next at its address is not kept.
    XalFree(keep);
    EXPECT_EQ(TSuperXalObjectFlaged::KeptCount(), 0u);
    auto* next = XalNew<TSuperXalObjectFlaged>();
    EXPECT_FALSE(TSuperXalObjectFlaged::IsKept(next));
    // Forgetting the keeps forgets them all, and a later keep starts afresh.
    other->RegisterFlaged();
    next->RegisterFlaged();
    TSuperXalObjectFlaged::FreeKeepSet();
    EXPECT_EQ(TSuperXalObjectFlaged::KeptCount(), 0u);
    EXPECT_FALSE(TSuperXalObjectFlaged::IsKept(other));
    EXPECT_FALSE(TSuperXalObjectFlaged::IsKept(next));
    next->RegisterFlaged();
    EXPECT_TRUE(TSuperXalObjectFlaged::IsKept(next));
    EXPECT_FALSE(TSuperXalObjectFlaged::IsKept(other));
    // Objects that cannot be kept are never taken for kept.
    auto* plain = XalNew<TSuperXalObject>();
    EXPECT_FALSE(TSuperXalObjectFlaged::IsKept(plain));
    XalFree(plain);
    TSuperXalObjectFlaged::FreeKeepSet();
    XalFree(next);
    XalFree(other);

    auto* owner = XalNew<TRessourceOwner>();
    auto* visited = XalNew<TFillRessourceDico>();
    visited->Install();
    EnumRessources(owner, nullptr);
    EnumRessources(owner, nullptr);
    EXPECT_EQ(owner->Calls, 1);
    XalFree(visited);  // uninstalls itself
    EnumRessources(owner, nullptr);
    EXPECT_EQ(owner->Calls, 2);
    XalFree(owner);
}
