/*
 * Tests lists whose killable members know which lists hold them, so that killing or freeing a
 * member takes it out of all of them. A recording list notes what each removal hook could see, and
 * the member notes how many lists still held it when OnKill ran. The fixture creates the collector
 * singletons before any list and releases them last; killed objects are left to the kill
 * collector, which the tests step by hand. The last test covers a container for one object, where
 * both sides get hooks when the object changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/SingleObjectContainer.h"
#include "foundation/memory/XalGC.h"
#include "foundation/memory/XalGC_ForKillObject.h"

namespace {

class TRecordingList;
// The fixture's lists, read by the hooks to count memberships across all of them. A list released
// during a test must be taken out of here first.
std::vector<TRecordingList*> gLists;

class TMember : public TKillableXalObject {
    XAL_CLASS(TMember, TKillableXalObject)
public:
    TMember() = default;
    explicit TMember(char name) : Name(name) {}
    void OnKill() override;
    char Name = '?';
    // Stays -1 until OnKill runs, then holds the number of fixture lists that still contained the
    // member.
    int ListsSeenInOnKill = -1;
};

// Records every removal hook: which member, whether it was dying, in how many lists it still was.
class TRecordingList : public TKillableList {
    XAL_CLASS(TRecordingList, TKillableList)
public:
    void OnAdd(TKillableXalObject*) override { ++Adds; }
    void OnRemove(TKillableXalObject* member) override {
        // Names are appended, so the string shows the order of removals as well as a hook that ran
        // twice.
        Removed += static_cast<TMember*>(member)->Name;
        SawBeingKilled = member->IsBeingKilled();
        SawInNotification = InNotification();
        StillIn = 0;
        // Looks through every fixture list, not just this one, to tell whether the member had left
        // them all before the hook ran.
        for (TRecordingList* l : gLists) StillIn += l->Contains(member) ? 1 : 0;
        if (ReAddTo) ReAddTo->Add(member);
    }
    // Walks with the list's own First and Next, so calling it in the middle of another walk on the
    // same list would disturb that walk.
    std::string Members() {
        std::string s;
        for (First(); !IsDone(); Next()) s += static_cast<TMember*>(GetCurrentMember())->Name;
        return s;
    }
    int Adds = 0;
    std::string Removed;
    bool SawBeingKilled = false;
    bool SawInNotification = false;
    int StillIn = -1;
    TFormationListBase* ReAddTo = nullptr;
};

// Defined outside the class because it needs the full definition of TRecordingList.
void TMember::OnKill() {
    ListsSeenInOnKill = 0;
    for (TRecordingList* l : gLists) ListsSeenInOnKill += l->Contains(this) ? 1 : 0;
}

class FormationListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Modes go back to their defaults before the singletons are created, so nothing set by
        // another test carries over.
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        for (int i = 0; i < 3; ++i) gLists.push_back(XalNew<TRecordingList>());
    }
    void TearDown() override {
        // Lists are freed while the collector singletons still exist, the reverse of the order in
        // SetUp.
        for (TRecordingList* l : gLists) XalFree(l);
        gLists.clear();
        ReleaseXalGCSingletons();
    }
    static TRecordingList* L(int i) { return gLists[size_t(i)]; }
    // Runs two steps of the kill collector. The tests call it after killing objects, which they do
    // not free themselves.
    static void Settle() {
        for (int i = 0; i < 2; ++i) StepXalGCForKillObject();
    }
};

}  // namespace

XAL_IMPLEMENT_CLASS(TMember)
XAL_IMPLEMENT_CLASS(TRecordingList)

TEST_F(FormationListTest, KilledMemberLeavesAllThreeListsWithEachHookRunOnce) {
    auto* m = XalNew<TMember>('m');
    auto* other = XalNew<TMember>('o');
    for (TRecordingList* l : gLists) {
        l->Add(m);
        l->AddLast(other);
    }
    EXPECT_EQ(L(0)->Members(), "mo");
    m->Kill();
    // Zero rather than -1 proves two things: OnKill did run, and by then the member was in no
    // list.
    EXPECT_EQ(m->ListsSeenInOnKill, 0);
    EXPECT_EQ(m->GetSelfRef(), nullptr);
    for (TRecordingList* l : gLists) {
        EXPECT_EQ(l->Removed, "m");
        EXPECT_TRUE(l->SawBeingKilled);
        EXPECT_TRUE(l->SawInNotification);
        // The flag covers only the time spent in the hook and must be down again afterwards.
        EXPECT_FALSE(l->InNotification());
        EXPECT_EQ(l->StillIn, 0);  // already out of all three when the first hook ran
        EXPECT_EQ(l->Members(), "o");
    }
    Settle();
    other->Kill();
    Settle();
}

TEST_F(FormationListTest, RemovingTheLastMembershipReleasesTheHolder) {
    auto* m = XalNew<TMember>('m');
    m->ReleaseSelfRefIfUnused();  // no holder: nothing
    L(0)->Add(m);
    L(1)->Add(m);
    L(0)->Remove(m);
    EXPECT_EQ(L(0)->Removed, "m");
    EXPECT_FALSE(L(0)->SawBeingKilled);
    ASSERT_NE(m->GetSelfRef(), nullptr);  // still held by list 1
    // Asking for the release is harmless while a membership remains: the holder must survive it.
    m->ReleaseSelfRefIfUnused();
    EXPECT_NE(m->GetSelfRef(), nullptr);
    L(1)->Remove(m);
    // Leaving the last list drops the holder at once, with no explicit release call.
    EXPECT_EQ(m->GetSelfRef(), nullptr);
    L(1)->Remove(m);  // absent: nothing
    EXPECT_EQ(L(1)->Removed, "m");
    XalFree(m);
}

TEST_F(FormationListTest, ClearAndKillOfAListRunNoRemovalHook) {
    auto* a = XalNew<TMember>('a');
    auto* b = XalNew<TMember>('b');
    L(0)->Add(a);
    L(1)->Add(a);
    L(1)->Add(b);
    // Clearing empties the list without telling it about each member, unlike Remove or the death
    // of a member.
    L(0)->Clear();
    EXPECT_TRUE(L(0)->IsEmpty());
    L(1)->Kill();
    EXPECT_EQ(L(0)->Removed, "");
    EXPECT_EQ(L(1)->Removed, "");
    EXPECT_EQ(L(1)->Count(), 0);
    L(1)->Add(a);  // a killed list takes nothing
    EXPECT_EQ(L(1)->Count(), 0);
    a->Kill();  // its holder was left empty; the kill still goes cleanly
    b->Kill();
    // Without this, TearDown would free list 1 a second time.
    gLists.erase(gLists.begin() + 1);  // the kill collector releases list 1
    Settle();
}

TEST_F(FormationListTest, WalkGoesOnWhenTheCurrentMemberIsKilled) {
    TMember* m[3] = {XalNew<TMember>('a'), XalNew<TMember>('b'), XalNew<TMember>('c')};
    for (TMember* x : m) L(0)->AddLast(x);
    std::string seen;
    for (L(0)->First(); !L(0)->IsDone(); L(0)->Next()) {
        auto* x = static_cast<TMember*>(L(0)->GetCurrentMember());
        seen += x->Name;
        EXPECT_TRUE(L(0)->IsWalking());
        // The current member disappears in two ways, through its own death and through
        // RemoveCurrent. In both cases Next must still reach the member that followed.
        if (x->Name == 'a') x->Kill();
        if (x->Name == 'b') L(0)->RemoveCurrent();
    }
    EXPECT_FALSE(L(0)->IsWalking());
    EXPECT_EQ(seen, "abc");
    EXPECT_EQ(L(0)->Members(), "c");
    EXPECT_EQ(L(0)->Removed, "ab");
    EXPECT_EQ(m[1]->GetSelfRef(), nullptr);
    Settle();
    // b was only removed from the list, never killed, so the collector does not have it and the
    // test frees it.
    XalFree(m[1]);
    m[2]->Kill();
    Settle();
}

TEST_F(FormationListTest, MembershipsCloneAndCopies) {
    TMember* m[3] = {XalNew<TMember>('a'), XalNew<TMember>('b'), XalNew<TMember>('c')};
    for (TMember* x : m) L(0)->AddLast(x);
    EXPECT_FALSE(L(0)->AddUnique(m[0]));
    EXPECT_EQ(L(0)->Count(), 3);
    L(0)->First();
    L(0)->Next();  // AddAll and Clone keep this walk where it is
    // The copy is made in the class of its source, which is what makes this cast valid.
    auto* copy = static_cast<TRecordingList*>(L(0)->ReversedCopy());
    EXPECT_EQ(L(0)->GetCurrentMember(), m[1]);
    EXPECT_EQ(copy->GetClassType(), TRecordingList::StaticClass());
    EXPECT_EQ(copy->Members(), "cba");
    TNewList* items = L(0)->ToNewList();
    ASSERT_EQ(items->GetCount(), 3);
    EXPECT_EQ(items->GetItem(0), m[0]);
    EXPECT_EQ(items->GetItem(2), m[2]);
    XalFree(items);

    L(1)->Add(m[0]);
    L(1)->Add(m[0]);  // a second membership
    EXPECT_EQ(L(1)->Count(), 2);
    m[0]->Kill();
    // Two memberships in the same list give two hook calls, one for each.
    EXPECT_EQ(L(1)->Removed, "aa");
    // The copy is a list of its own with real memberships: the death of a member takes it from 3
    // to 2.
    EXPECT_EQ(copy->Count(), 2);
    XalFree(copy);
    for (int i = 1; i < 3; ++i) m[i]->Kill();
    Settle();
}

TEST_F(FormationListTest, DyingMemberTakesNoNewMembership) {
    auto* m = XalNew<TMember>('m');
    L(0)->Add(m);
    L(0)->ReAddTo = L(1);  // the hook tries to put the dying member into another list
    m->Kill();
    // The hook ran while the member was dying, so the Add was refused. No new holder was made for
    // it either.
    EXPECT_EQ(L(1)->Count(), 0);
    EXPECT_EQ(m->GetSelfRef(), nullptr);
    Settle();
}

// A member in more lists than the list asked holds members: found from the list's side, and a
// member held twice is removed once per Remove.
TEST_F(FormationListTest, MembershipOfAMemberInManyListsIsFoundFromEitherSide) {
    auto* m = XalNew<TMember>('m');
    auto* o = XalNew<TMember>('o');
    std::vector<TKillableList*> many;
    for (int i = 0; i < 6; ++i) {
        many.push_back(XalNew<TKillableList>());
        many.back()->Add(m);
    }
    L(0)->Add(o);
    // The member has six memberships while this list has one, so searching from the list's side is
    // the shorter way.
    EXPECT_FALSE(L(0)->Contains(m));
    EXPECT_FALSE(L(0)->AddUnique(o));
    EXPECT_TRUE(L(0)->AddUnique(m));
    EXPECT_TRUE(L(0)->Contains(m));
    L(0)->Add(m);  // twice
    L(0)->Remove(m);
    EXPECT_EQ(L(0)->Members(), "mo");
    L(0)->Remove(m);
    EXPECT_EQ(L(0)->Members(), "o");
    EXPECT_FALSE(L(0)->Contains(m));
    // Both removals concerned list 0 alone; the six other memberships must be intact.
    for (TKillableList* l : many) EXPECT_TRUE(l->Contains(m));
    for (TKillableList* l : many) XalFree(l);
    L(0)->Clear();
    XalFree(m);
    XalFree(o);
}

TEST_F(FormationListTest, MemberReleasedWithoutKillLeavesItsLists) {
    auto* m = XalNew<TMember>('m');
    L(0)->Add(m);
    L(2)->Add(m);
    XalFree(m);
    EXPECT_TRUE(L(0)->IsEmpty());
    EXPECT_TRUE(L(2)->IsEmpty());
    // The removal hook runs for a plain release too, not only for a kill.
    EXPECT_EQ(L(2)->Removed, "m");
}

TEST_F(FormationListTest, OneKillableReferenceDropsToNilOnKill) {
    auto* ref = XalNew<TKillableList_OneKillableXalObject>();
    auto* x = XalNew<TMember>('x');
    auto* y = XalNew<TMember>('y');
    ref->SetObject(x);
    // Setting the same object again must not add a second membership.
    ref->SetObject(x);
    EXPECT_EQ(ref->Count(), 1);
    EXPECT_EQ(ref->GetObject(), x);
    // Replacing drops the old membership, so the count stays at 1.
    ref->SetObject(y);
    EXPECT_EQ(ref->GetObject(), y);
    EXPECT_EQ(ref->Count(), 1);
    y->Kill();
    EXPECT_EQ(ref->GetObject(), nullptr);
    EXPECT_TRUE(ref->IsEmpty());
    ref->SetObject(x);
    // Null empties the reference and leaves x alive, to be killed below.
    ref->SetObject(nullptr);
    EXPECT_EQ(ref->GetObject(), nullptr);
    x->Kill();
    ref->Kill();
    Settle();
}

namespace {
std::string gOrder;
class TBox : public TSingleObjectContainer {
    XAL_CLASS(TBox, TSingleObjectContainer)
public:
    void OnObjectRemoved() override {
        // Logged before the base class acts, so the entry marks when the hook was called.
        gOrder += "removed ";
        TSingleObjectContainer::OnObjectRemoved();
    }
};
class TThing : public TSingleObjectForContainer {
    XAL_CLASS(TThing, TSingleObjectForContainer)
public:
    TThing() = default;
    explicit TThing(char n) : Name(n) {}
    void OnDetached() override {
        gOrder += std::string(1, Name) + (IsDetaching() ? ".detached " : ".?? ");
        TSingleObjectForContainer::OnDetached();
    }
    void OnAttached() override {
        gOrder += std::string(1, Name) + (IsAttaching() ? ".attached " : ".?? ");
        TSingleObjectForContainer::OnAttached();
    }
    char Name = '?';
};
}  // namespace
XAL_IMPLEMENT_CLASS(TBox)
XAL_IMPLEMENT_CLASS(TThing)

TEST(SingleObjectContainer, ReplacingDetachesThenAttaches) {
    gOrder.clear();
    auto* box = XalNew<TBox>();
    auto* other = XalNew<TBox>();
    auto* a = XalNew<TThing>('A');
    auto* b = XalNew<TThing>('B');
    box->SetObject(a);
    box->SetObject(b);
    // The first call only attaches A. The second tells the old object, then the box, and only then
    // attaches B.
    EXPECT_EQ(gOrder, "A.attached A.detached removed B.attached ");
    EXPECT_EQ(a->GetContainer(), nullptr);
    EXPECT_EQ(b->GetContainer(), box);
    EXPECT_TRUE(box->IsChanged());
    // Moving b to another box must also clear the first one, or two boxes would point at the same
    // object.
    other->SetObject(b);  // one container at a time
    EXPECT_EQ(box->GetObject(), nullptr);
    XalFree(b);
    EXPECT_EQ(other->GetObject(), nullptr);
    box->SetObject(a);
    // Freeing the box detaches its object without releasing it, so a can still be read and is
    // freed on its own.
    XalFree(box);
    EXPECT_EQ(a->GetContainer(), nullptr);
    XalFree(a);
    XalFree(other);
}
