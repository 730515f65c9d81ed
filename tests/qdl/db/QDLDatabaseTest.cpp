/*
 * Exercises the object database: registration under names, look-up relative to a namespace,
 * filtered walks, searches by expression and what happens when objects are released. The fixture
 * gives each of its tests a new TQDLDatabase and keeps in FMade the objects TearDown must free.
 * Names and objects are tied both ways: a name leads to its newest entry, an object to its newest
 * name, and releasing an object takes its entries out. Hence TearDown frees the objects first and
 * the database last. A test that lets the database release an object has to take it out of FMade
 * beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/object/QDLDatabaseHook.h"
#include "foundation/services/DicoProfile.h"
#include "foundation/services/SimpleCounter.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLLoadInstance.h"
#include "tests/qdl/QDLTestThing.h"

namespace {

class QDLDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { FDb = XalNew<TQDLDatabase>(); }
    void TearDown() override {
        for (TSuperXalObject* o : FMade) XalFree(o);
        // FDb can be null here, as one test frees the database early and clears the pointer.
        XalFree(FDb);
    }

    // A new object registered under `name`; released at the end of the test.
    TSuperXalObject* Add(const std::string& name) {
        auto* o = XalNew<TIntegerObject>(int32_t(FMade.size()));
        FMade.push_back(o);
        FDb->AddObject(name, o);
        return o;
    }
public:
    // Releases an object made by Add before the end of the test.
    void Release(TSuperXalObject* o) {
        // Erased first, so TearDown does not free it again. The object must still be in FMade:
        // find would otherwise return end(), which erase does not accept.
        FMade.erase(std::find(FMade.begin(), FMade.end(), o));
        XalFree(o);
    }
protected:
    // Turns a list into sorted names and frees the list, so a call such as
    // Names(FDb->ListAllObjects()) needs no clean-up. Sorting is needed because walks follow the
    // dictionary's order, not that of registration. An object with several names shows up under
    // its newest.
    std::vector<std::string> Names(TNewList* list) {
        std::vector<std::string> r;
        for (int i = 0; i < list->GetCount(); ++i) r.push_back(FDb->GetObjectName(list->GetItem(i)));
        XalFree(list);
        std::sort(r.begin(), r.end());
        return r;
    }
    // Frees its list like Names but keeps the order, which the sub-namespace test compares.
    static std::vector<std::string> Strings(TNewStringList* list) {
        std::vector<std::string> r;
        for (int i = 0; i < list->GetCount(); ++i) r.push_back(list->GetString(i));
        XalFree(list);
        return r;
    }

    TQDLDatabase* FDb = nullptr;
    std::vector<TSuperXalObject*> FMade;
};

TEST_F(QDLDatabaseTest, DictionariesAreSizedForTwoThousandNames) {
    EXPECT_EQ(FDb->GetContent()->GetDico()->GetHashSize(), 967);
    // The object index answers look-ups only: it starts with room for the expected count.
    EXPECT_GE(FDb->GetContent()->ObjectIndexCapacity(), 2u * 2000u);
}

TEST_F(QDLDatabaseTest, ObjectUnderSeveralNamesKeepsItsMarkUntilTheLastOneGoes) {
    TSuperXalObject* o = Add("First");
    FDb->AddObject("Second", o);
    FDb->AddObject("Second", o);  // the same name twice for the same object
    // o now holds three registrations: First, Second and Second again. The newest gives the name.
    EXPECT_EQ(FDb->GetObjectName(o), "Second");

    FDb->RemoveName("first");  // an older name of o
    EXPECT_EQ(FDb->FindObject("First"), nullptr);
    EXPECT_EQ(FDb->GetObjectName(o), "Second");
    EXPECT_TRUE(o->IsInQDLDatabase());
    FDb->RemoveName("Second");
    EXPECT_EQ(FDb->FindObject("Second"), o);
    EXPECT_TRUE(FDb->IsRegistered(o));
    FDb->RemoveName("Second");
    EXPECT_FALSE(o->IsInQDLDatabase());
    EXPECT_FALSE(FDb->IsRegistered(o));
    EXPECT_EQ(FDb->GetObjectName(o), "");
    FDb->RemoveName("Second");  // absent: nothing happens
}

TEST_F(QDLDatabaseTest, ReleasingAnObjectRemovesItsOwnEntriesOnly) {
    TSuperXalObject* o = Add("Own");
    TSuperXalObject* p = Add("Shared");
    FDb->AddObject("Shared", o);  // o covers p's name...
    FDb->AddObject("Other", p);
    FDb->AddObject("Shared", p);  // ...and p covers o again
    // Shared now covers three entries, from newest to oldest p, o, p. Releasing o takes out Own
    // and the middle one.
    Release(o);
    EXPECT_EQ(FDb->FindObject("Own"), nullptr);
    EXPECT_EQ(FDb->FindObject("Shared"), p);
    FDb->RemoveName("Shared");
    EXPECT_EQ(FDb->FindObject("Shared"), p);  // p's first registration, not o's
    // The newer Shared of p is gone. Of its remaining names, the older Shared and Other, Other was
    // added later and gives the name.
    EXPECT_EQ(FDb->GetObjectName(p), "Other");
    EXPECT_TRUE(p->IsInQDLDatabase());
    EXPECT_EQ(FDb->GetContent()->Count(), 2u);
}

TEST_F(QDLDatabaseTest, EntriesOfOneFileShareItsName) {
    TSuperXalObject* o = Add("NoFile");
    std::string file = "Kardun/Units/Warriors.qdl";
    FDb->AddEntry("A", o, 0, file);
    FDb->AddEntry("B", o, 0, "Kardun/Units/Archers.qdl");
    FDb->AddEntry("C", o, 0, file);
    file = "changed";  // the entries hold their own copy
    TDatabaseElement* a = FDb->FindEntry("a");
    TDatabaseElement* c = FDb->FindEntry("c");
    EXPECT_EQ(a->FullFileName(), "Kardun/Units/Warriors.qdl");
    EXPECT_EQ(FDb->FindEntry("b")->FullFileName(), "Kardun/Units/Archers.qdl");
    // Compared by address: A and C hold one and the same string, although B with another file was
    // added between them.
    EXPECT_EQ(&a->FullFileName(), &c->FullFileName());
    EXPECT_EQ(FDb->FindEntry("NoFile")->FullFileName(), "");
    c->SetFullFileName("");
    EXPECT_EQ(c->FullFileName(), "");
}

TEST_F(QDLDatabaseTest, ObjectToNameMapBlanksRemovedNamesAndReusesTheirSlots) {
    auto* map = XalNew<TMapObjToName>(300);
    auto* a = XalNew<TIntegerObject>(1);
    auto* b = XalNew<TIntegerObject>(2);
    map->Add(a, "A");
    map->Add(b, "B");
    // Slot 0 is blanked, not taken out, so B keeps its position and the list its two places.
    map->Remove(a);
    EXPECT_EQ(map->GetName(a), "");
    EXPECT_FALSE(map->Contains(a));
    ASSERT_EQ(map->GetNames()->GetCount(), 2);
    EXPECT_EQ(map->GetNames()->GetString(0), "");
    map->Remove(a);  // unknown now: nothing
    map->Add(a, "C");  // takes the blank slot
    EXPECT_EQ(map->GetNames()->GetCount(), 2);
    EXPECT_EQ(map->GetName(a), "C");

    // Dropping an older name of an object leaves its newest in front.
    map->Add(b, "B2");
    map->Add(b, "B3");
    // True means that the object still has another name. After B3 goes too, B is in front again,
    // and dropping that last one gives false.
    EXPECT_TRUE(map->RemoveEntry(b, "B2"));
    EXPECT_EQ(map->GetName(b), "B3");
    EXPECT_TRUE(map->RemoveEntry(b, "B3"));
    EXPECT_EQ(map->GetName(b), "B");
    EXPECT_FALSE(map->RemoveEntry(b, "B"));
    // Slots: C, then the blanks left by B, B2 and B3.
    EXPECT_EQ(map->GetNames()->GetCount(), 4);
    EXPECT_EQ(map->ObjectCount(), 1u);  // a

    // Registering and dropping the same names again and again keeps the list's size.
    for (int round = 0; round < 50; ++round) {
        // X and Y fit into two of the three blanks, and the two Removes blank them again, so no
        // round needs a new slot.
        map->Add(b, "X");
        map->Add(b, "Y");
        map->Remove(b);
        map->Remove(b);
    }
    EXPECT_EQ(map->GetNames()->GetCount(), 4);
    EXPECT_FALSE(map->Contains(b));
    XalFree(a);
    XalFree(b);
    XalFree(map);
}

TEST_F(QDLDatabaseTest, NamespaceSnapshotIsACopyGivenBack) {
    auto* node = XalNew<TMemQDLNamespace>();
    node->Name = "Zone";
    // The node's name comes before the pushed steps: Zone, then A and B, give Zone/A/B.
    FDb->SetNamespaceNode(node);
    FDb->PushNamespace("A");
    FDb->PushNamespace("B");
    TNameSpaceInfo* info = FDb->SaveNamespaceInfo();
    EXPECT_EQ(FDb->GetCurrentNamespace(), "Zone/A/B");

    FDb->ClearNamespaceContext();
    EXPECT_EQ(FDb->GetCurrentNamespace(), "");
    FDb->PushNamespace("Nested");
    EXPECT_EQ(info->NameStack->GetCount(), 2);  // the snapshot does not follow the stack
    FDb->RestoreNamespaceInfo(info);
    // Freed straight after the restore, while the stack is still used below: the context must hold
    // a copy of its own.
    XalFree(info);
    EXPECT_EQ(FDb->GetCurrentNamespace(), "Zone/A/B");
    EXPECT_EQ(FDb->PopNamespace(), "B");
    EXPECT_EQ(FDb->PopNamespace(), "A");
    EXPECT_EQ(FDb->GetCurrentNamespace(), "Zone");
    FDb->PushNamespace("");  // an anonymous object's empty step
    EXPECT_EQ(FDb->GetCurrentNamespace(), "Zone");
    // A forced namespace replaces the computed text as a whole, Zone included, until it is
    // cleared.
    FDb->SetForcedNamespace("Forced/Here");
    EXPECT_EQ(FDb->GetCurrentNamespace(), "Forced/Here");
    FDb->ClearForcedNamespace();
    // Before the free: the context was given this node and must not outlast it.
    FDb->ClearNamespaceContext();
    XalFree(node);
}

TEST_F(QDLDatabaseTest, RelativeLookUpClimbsTheNamespace) {
    std::map<std::string, TSuperXalObject*> by;
    for (const char* n : {"Top", "A/Y", "A/B/W", "A/B/C/Z"}) by[n] = Add(n);
    FDb->PushNamespace("A");
    FDb->PushNamespace("b");
    FDb->PushNamespace("C");
    // With A/b/C current, W is missing there and found one step up as A/B/W, y two steps up as
    // A/Y, and Top at the root. A leading ../ starts the search higher: ../W is A/B/W at once. C/Z
    // is no name below A/b/C, but one step up it gives A/B/C/Z.
    const struct {
        const char* Name;
        const char* Want;  // registered name, or "" for nothing
    } cases[] = {
        {"Z", "A/B/C/Z"}, {"W", "A/B/W"},      {"y", "A/Y"},   {"Top", "Top"},   {"../W", "A/B/W"},
        {"../../Y", "A/Y"}, {"C/Z", "A/B/C/Z"}, {"Nope", ""}, {"../Nope", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSuperXalObject* want = *c.Want ? by.at(c.Want) : nullptr;
        const TBuiltObject found = FDb->ResolveInCurrentNamespace(c.Name);
        EXPECT_EQ(found.Get(), want);
        EXPECT_FALSE(found.IsOwned());
    }
    FDb->ClearNamespaceContext();
    EXPECT_EQ(FDb->ResolveObject("Z").Get(), nullptr);
    // A/B/C/Deeper has no entries; the search still climbs from it to A/B/C.
    EXPECT_EQ(FDb->FindInNamespace("Z", "A/B/C/Deeper").Get(), by.at("A/B/C/Z"));
}

TEST_F(QDLDatabaseTest, WalksSelectByNamespaceAndFilter) {
    for (const char* n : {"UI/A", "UI/A/B", "ui/c", "UI/D/E/F", "GUI/x", "Top"}) Add(n);
    auto* list = XalNew<TNewList>();
    FMade.push_back(list);
    FDb->AddObject("UI/List", list);

    std::vector<std::string> seen;
    auto collect = [](void* data, TSuperXalObject*, const std::string& name) {
        static_cast<std::vector<std::string>*>(data)->push_back(name);
    };
    FDb->ForEachInNamespace("UI", false, collect, &seen);
    std::sort(seen.begin(), seen.end());
    // Direct entries alone: UI/A/B lies deeper, and GUI/x does not match although its first step
    // ends in UI. ui/c sorts last because lower case follows upper case in byte order.
    EXPECT_EQ(seen, (std::vector<std::string>{"UI/A", "UI/List", "ui/c"}));
    seen.clear();
    FDb->ForEachInNamespace("ui", true, collect, &seen);
    EXPECT_EQ(seen.size(), 5u);
    seen.clear();
    FDb->ForEachInNamespace("", false, collect, &seen);
    EXPECT_EQ(seen, std::vector<std::string>{"Top"});

    // The filter method gets its object, the caller's data and each name; it may refuse.
    struct TRefuse {
        std::string Step;
        int Calls = 0;
    } refuse{"/A", 0};
    TQDLFilterMethod filter;
    filter.Object = &refuse;
    filter.Code = [](void* self, void* data, TSuperXalObject*, const std::string& name, bool& accept) {
        auto* r = static_cast<TRefuse*>(self);
        ++r->Calls;
        // Also refuses when the caller's data is not the object passed below, so a lost argument
        // would empty the list.
        accept = name.find(r->Step) == std::string::npos && data == r;
    };
    EXPECT_EQ(Names(FDb->ListNamespace("UI", true, filter, &refuse)),
              (std::vector<std::string>{"UI/D/E/F", "UI/List", "ui/c"}));
    // Refused entries are asked about too: 2 refused and 3 taken make 5.
    EXPECT_EQ(refuse.Calls, 5);
    EXPECT_EQ(Names(FDb->ListObjectsOfClass(TNewList::StaticClass())), std::vector<std::string>{"UI/List"});
    EXPECT_EQ(Names(FDb->ListAllObjects()).size(), 7u);
}

TEST_F(QDLDatabaseTest, WalkSurvivesRoutinesThatLookUpAndRelease) {
    // Look-ups move dictionary nodes to the front of their chains: a walk must still visit
    // every selected entry once.
    const int n = 3000;
    for (int i = 0; i < n; ++i) Add("W/n" + std::to_string(i));
    struct TState {
        TQDLDatabase* Db;
        std::map<std::string, int> Visits;
        int Count = 0;
    } state{FDb, {}, 0};
    FDb->ForEachInNamespace("W", false, [](void* data, TSuperXalObject*, const std::string& name) {
        auto* s = static_cast<TState*>(data);
        ++s->Visits[name];
        // Five look-ups spread over the names: the first visit asks for n0, n101, n202, n303 and
        // n404, the second for n37, n138 and so on.
        for (int k = 0; k < 5; ++k) s->Db->FindObject("W/n" + std::to_string((s->Count * 37 + k * 101) % 3000));
        ++s->Count;
    }, &state);
    EXPECT_EQ(state.Visits.size(), size_t(n));
    EXPECT_TRUE(std::all_of(state.Visits.begin(), state.Visits.end(), [](const auto& v) { return v.second == 1; }));

    // A routine that releases the walked objects: the others are skipped, nothing is read freed.
    std::vector<TSuperXalObject*> doomed;
    for (const char* name : {"K/a", "K/b", "K/c"}) doomed.push_back(Add(name));
    struct TKill {
        // The routine reaches Release through a base pointer, which is why that method is public
        // in the fixture.
        QDLDatabaseTest* Test;
        std::vector<TSuperXalObject*>* Doomed;
        int Calls = 0;
    } kill{this, &doomed, 0};
    FDb->ForEachInNamespace("K", false, [](void* data, TSuperXalObject*, const std::string&) {
        auto* k = static_cast<TKill*>(data);
        ++k->Calls;
        // The first call frees the object being visited and the two still to come, then empties
        // the list so a further call would free nothing twice.
        for (TSuperXalObject* o : *k->Doomed) k->Test->Release(o);
        k->Doomed->clear();
    }, &kill);
    EXPECT_EQ(kill.Calls, 1);
    EXPECT_EQ(FDb->FindObject("K/b"), nullptr);
}

TEST_F(QDLDatabaseTest, SubNamespacesInOrderOfFirstMeetingWithoutRepeats) {
    for (const char* n : {"UI/A/x", "UI/b/y", "UI/a/z", "UI/C/D/e", "UI/top", "UI/B/w", "Other/Q/r"}) Add(n);
    const std::vector<std::string> subs = Strings(FDb->ListSubNamespaces("UI", true));
    // A, b and C: the same steps in another case do not count again, and UI/top has no step below
    // UI.
    ASSERT_EQ(subs.size(), 3u);
    // The order is that in which the walk meets the entries.
    std::vector<std::string> firstMet;
    TNewList* walked = FDb->ListNamespace("UI", true);
    for (int i = 0; i < walked->GetCount(); ++i) {
        const std::string rest = FDb->GetObjectName(walked->GetItem(i)).substr(3);
        const size_t p = rest.find('/');
        if (p == std::string::npos) continue;
        const std::string step = rest.substr(0, p);
        if (std::none_of(firstMet.begin(), firstMet.end(), [&](const std::string& s) { return XalSameTextAZ(s, step); }))
            firstMet.push_back(step);
    }
    XalFree(walked);
    EXPECT_EQ(subs, firstMet);

    std::vector<std::string> top = Strings(FDb->ListSubNamespaces("", true));
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"Other", "UI"}));
    // Without the deep walk no name below a sub-namespace is met, so there is no step to list.
    EXPECT_TRUE(Strings(FDb->ListSubNamespaces("UI", false)).empty());

    // Object stays unset, as the routine does not use it. The filter picks entries before their
    // steps are taken: UI/C/D/e yields C.
    TQDLFilterMethod onlyC;
    onlyC.Code = [](void*, void*, TSuperXalObject*, const std::string& name, bool& accept) { accept = name == "UI/C/D/e"; };
    EXPECT_EQ(Strings(FDb->ListSubNamespaces("UI", true, onlyC, nullptr)), std::vector<std::string>{"C"});
}

TEST_F(QDLDatabaseTest, FindObjectByMask) {
    TSuperXalObject* player = Add("System/PlayerInfo");
    Add("Color/ColorManager");
    EXPECT_EQ(FDb->FindObjectByMask("^system/player"), player);  // case is not regarded
    EXPECT_EQ(FDb->FindObjectByMask("Info$"), player);
    EXPECT_EQ(FDb->FindObjectByMask("^Nothing"), nullptr);
    for (const char* bad : {"([", "*x", "a{2,1}", "\\"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(FDb->FindObjectByMask(bad), nullptr);
    }
    // Several matches: the first name in the dictionary's order.
    std::vector<TDatabaseElement*> entries;
    FDb->GetContent()->CollectEntries(entries);
    EXPECT_EQ(FDb->FindObjectByMask("/"), entries.front()->Object);
}

TEST_F(QDLDatabaseTest, FindFirstMatchNamesTheEntryOrSaysWhyTheExpressionFails) {
    TSuperXalObject* player = Add("System/PlayerInfo");
    Add("Color/ColorManager");
    TQDLDatabase::TMatch m = FDb->FindFirstMatch("player");
    EXPECT_EQ(m.Object, player);
    EXPECT_EQ(m.Name, "System/PlayerInfo");
    EXPECT_TRUE(m.Error.empty());
    m = FDb->FindFirstMatch("^Nothing");
    EXPECT_EQ(m.Object, nullptr);
    EXPECT_TRUE(m.Name.empty());
    // No match and no error either: Error is what tells a failed expression from an empty search.
    EXPECT_TRUE(m.Error.empty());
    // What a user types into a search box: a lone bracket is reported, never thrown.
    for (const char* bad : {"(", "[", "a{2,1}", "\\"}) {
        SCOPED_TRACE(bad);
        m = FDb->FindFirstMatch(bad);
        EXPECT_EQ(m.Object, nullptr);
        EXPECT_NE(m.Error.find(bad), std::string::npos);
    }
}

TEST_F(QDLDatabaseTest, NamesThroughStringBuffers) {
    TSuperXalObject* player = Add("System/PlayerInfo");
    auto* key = XalNew<TXalStringBuffer>();
    key->SetText("system/playerinfo");
    EXPECT_EQ(FDb->FindObjectInBuffer(*key), player);
    key->SetText("system/playerinf");
    // One character short: the whole name has to match, a prefix is not enough.
    EXPECT_EQ(FDb->FindObjectInBuffer(*key), nullptr);

    auto* name = XalNew<TQDLDatabaseXalStringBuffer>();
    name->SetObjectName(player);
    EXPECT_EQ(name->ToString(), "System/PlayerInfo");
    name->CutNamespace();
    EXPECT_EQ(name->ToString(), "PlayerInfo");
    name->CutNamespace();
    EXPECT_EQ(name->ToString(), "PlayerInfo");
    name->SetObjectName(key);  // not registered
    EXPECT_EQ(name->GetLength(), 0);

    FDb->GetObjectNameToBuffer(player, *key);
    TQDLDatabase::NameAfterNamespaceToBuffer(*key, *name);
    EXPECT_EQ(name->ToString(), "PlayerInfo");
    EXPECT_EQ(key->ToString(), "System/PlayerInfo");
    EXPECT_EQ(TQDLDatabase::NameAfterNamespace("a/b/"), "");
    XalFree(name);
    XalFree(key);
}

TEST_F(QDLDatabaseTest, KillAndRemoveNamespace) {
    TSuperXalObject* twice = Add("K/a");
    FDb->AddObject("K/b", twice);  // one object met twice by the walk: released once
    Add("K/c");
    TSuperXalObject* deep = Add("K/deep/d");
    TSuperXalObject* keep = Add("K2/e");
    // Add put K/a and K/c first in FMade. K/b has no element of its own, being a second name made
    // with AddObject.
    FMade.erase(FMade.begin(), FMade.begin() + 2);  // K/a and K/c are released by the kill
    FDb->KillNamespace("k");
    EXPECT_EQ(FDb->FindObject("K/a"), nullptr);
    EXPECT_EQ(FDb->FindObject("K/b"), nullptr);
    EXPECT_EQ(FDb->FindObject("K/c"), nullptr);
    // The kill takes the direct entries of K, whatever the case of the name, and leaves K/deep
    // alone.
    EXPECT_EQ(FDb->FindObject("K/deep/d"), deep);

    // An empty namespace is no prefix of every name.
    FDb->RemoveNamespace("");
    EXPECT_EQ(FDb->GetContent()->Count(), 2u);
    FDb->RemoveNamespace("K");
    EXPECT_EQ(FDb->FindObject("K/deep/d"), nullptr);
    // Unlike the kill, this reaches deeper names too and leaves the objects alive: deep can still
    // be asked here and is freed by TearDown.
    EXPECT_FALSE(deep->IsInQDLDatabase());
    EXPECT_EQ(FDb->FindObject("K2/e"), keep);
}

TEST_F(QDLDatabaseTest, FillInheritedObjectRegistersInTheCurrentNamespace) {
    auto* instance = XalNew<TQDLLoadInstance>();
    auto* node = XalNew<TMemQDLInheritedObject>();
    auto* clone = XalNew<TIntegerObject>(3);
    auto* anonymous = XalNew<TIntegerObject>(4);
    FMade.push_back(clone);
    FMade.push_back(anonymous);
    FDb->PushNamespace("Holder");
    node->SetName("Kid");
    FDb->FillInheritedObject(clone, node, instance, nullptr);
    node->SetName("");
    FDb->FillInheritedObject(anonymous, node, instance, nullptr);
    EXPECT_EQ(FDb->GetCurrentNamespace(), "Holder");
    EXPECT_EQ(FDb->FindObject("holder/kid"), clone);
    EXPECT_FALSE(FDb->IsRegistered(anonymous));
    // Both objects count as loaded, but the one with a name alone enters NamedObjects.
    EXPECT_EQ(instance->NamedObjects, std::vector<TSuperXalObject*>{clone});
    EXPECT_EQ(instance->LoadedObjects, (std::vector<TSuperXalObject*>{clone, anonymous}));
    FDb->ClearNamespaceContext();
    XalFree(node);
    XalFree(instance);
}

}  // namespace

namespace {
TEST_F(QDLDatabaseTest, FoundationObjectsRegisterWhileADatabaseExists) {
    auto* profiles = XalNew<TDicoProfile>();
    auto* counter = XalNew<TSimpleCounter>();
    counter->Register("Frames");
    EXPECT_EQ(FDb->FindObject("@Profile/DICOPROFILE/dicoProfile"), profiles);
    EXPECT_EQ(FDb->FindObject("@COUNTER/Frames"), counter);
    XalFree(counter);
    EXPECT_EQ(FDb->FindObject("@COUNTER/Frames"), nullptr);
    XalFree(profiles);
    XalFreeAndNil(FDb);
    // Without a database there is nothing to register in.
    auto* later = XalNew<TSimpleCounter>();
    EXPECT_FALSE(XalRegisterInQDLDatabase(later, "@COUNTER/Later"));
    XalFree(later);
}
}  // namespace

// What a load collects: objects built, parts before their holders, not always the holder in
// between (a binary load lists no inline object), a named object among them. Released, each goes
// exactly once: by its holder when one owns it however deep, by the release otherwise; a named
// object only referred to from an owning list goes by itself.
TEST(ReleaseLoadedObjects, EachObjectGoesOnceWhetherItsOwnerIsNearOrFar) {
    auto* db = XalNew<TQDLDatabase>();
    auto* top = XalNew<TModelThing>();
    auto* middle = XalNew<TModelThing>();   // an item of top's list
    auto* part = XalNew<TModelThing>();     // middle's part
    auto* deep = XalNew<TModelThing>();     // an item of middle's list: owned two levels down
    auto* named = XalNew<TModelThing>();    // in top's list, but a named object
    db->AddObject("Things/Named", named);
    top->FItems = XalNew<TNewList>();
    top->FItems->Add(middle);
    // Adopting makes the list the owner of middle. named is added below without it, so the list
    // merely refers to it.
    top->FItems->AdoptItem(middle);
    top->FItems->Add(named);
    middle->FPart = part;
    middle->FItems = XalNew<TNewList>();
    middle->FItems->Add(deep);
    middle->FItems->AdoptItem(deep);

    // middle is left out, so the release has to go through top and its list to find that deep and
    // part have an owner.
    TObjectVector loaded = {deep, part, named, top};
    std::vector<std::unique_ptr<TXalReleaseSpy>> spies;
    // Made before the release, and for middle too, which the loaded list does not name.
    for (TSuperXalObject* o : {deep, part, middle, named, top}) spies.push_back(std::make_unique<TXalReleaseSpy>(o));
    ReleaseQDLObjects(loaded);
    EXPECT_TRUE(loaded.empty());
    for (const auto& spy : spies) EXPECT_TRUE(spy->Released());
    EXPECT_EQ(db->FindObject("Things/Named"), nullptr);
    XalFree(db);
}
