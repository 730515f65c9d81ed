/*
 * Exercises linked lists whose nodes carry optional data: walks that stand on a cursor while the
 * list changes, bookmarks, moves between lists, events and release. TListFixture links numbered
 * nodes and Render turns a list into a string of their values, so an expected order reads as text
 * such as 0912. A list releases the nodes linked in it but not their data, and the tests free what
 * is left over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/containers/XalList.h"

namespace {

using TNode = TXalListNodeForTest;

// A list of nodes 0..n-1 in order, walked and rendered as their values.
struct TListFixture {
    TXalList* List;
    // Not owning: an entry keeps its address after a test releases the node or moves it to another
    // list.
    std::vector<TNode*> Nodes;

    explicit TListFixture(int n, TXalClassRef cls = TXalList::StaticClass()) {
        List = static_cast<TXalList*>(cls->Create());
        for (int i = 0; i < n; ++i) Nodes.push_back(XalNew<TNode>(i));
        for (int i = n - 1; i >= 0; --i) List->AddFirst(Nodes[size_t(i)]);
    }
    ~TListFixture() { XalFree(List); }
    // Follows the nodes' own links, so the list's cursor stays put; values must be 0 to 9 to give
    // one digit each.
    static std::string Render(TXalList* l) {
        std::string s;
        for (TXalListNode* n = l->Head(); n; n = n->GetNext()) s += char('0' + static_cast<TNode*>(n)->Value);
        return s;
    }
};

class TDataProbe : public TSuperXalObject {
    XAL_CLASS(TDataProbe, TSuperXalObject)
public:
    ~TDataProbe() override { ++Destroyed; }
    static inline int Destroyed = 0;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TDataProbe)

TEST(XalList, WalkSurvivesChangesAroundTheCurrentNode) {
    // What the body does while the walk stands on node 0, and the nodes the walk visits.
    enum TAction { RemoveCurrent, ReleaseCurrent, RemoveNext, InsertAfterCurrent };
    // Removing node 0 must still lead the walk to 1, removing node 1 must make it go on to 2, and
    // a 9 inserted after node 0 must be met next, giving 0912.
    struct Case {
        TAction action;
        const char* visited;
        const char* after;
    } cases[] = {
        {RemoveCurrent, "012", "12"},
        {ReleaseCurrent, "012", "12"},
        {RemoveNext, "02", "02"},
        {InsertAfterCurrent, "0912", "0912"},
    };
    for (const auto& c : cases) {
        TListFixture f(3);
        TNode* extra = XalNew<TNode>(9);
        std::string visited;
        TXalList* l = f.List;
        for (l->First(); !l->IsDone(); l->Next()) {
            auto* n = static_cast<TNode*>(l->Cursor());
            visited += char('0' + n->Value);
            if (n->Value != 0) continue;
            switch (c.action) {
                case RemoveCurrent: l->Remove(n); XalFree(n); break;
                case ReleaseCurrent: XalFree(n); break;
                case RemoveNext: l->Remove(f.Nodes[1]); XalFree(f.Nodes[1]); break;
                // The list owns the node from here on; the null keeps the XalFree after the walk
                // from releasing it a second time.
                case InsertAfterCurrent: l->InsertAfter(extra, n); extra = nullptr; break;
            }
            EXPECT_TRUE(l->CheckInvariants());
        }
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(TListFixture::Render(l), c.after);
        XalFree(extra);
    }
}

TEST(XalList, InternalWalksKeepTheCallersCursor) {
    TListFixture f(3);
    TXalList* l = f.List;
    l->First();
    l->Next();  // on node 1
    EXPECT_EQ(l->GetNode(5), nullptr);
    EXPECT_EQ(l->GetNode(2), f.Nodes[2]);
    // The callback answers true to go on, so the result is the first node for which it is false: 0
    // and 1 pass, 2 is returned.
    EXPECT_EQ(l->FindFirst([](TXalListNode* n, void*) { return static_cast<TNode*>(n)->Value < 2; }, nullptr),
              f.Nodes[2]);
    EXPECT_EQ(l->Cursor(), f.Nodes[1]);
    EXPECT_EQ(l->NextOfCursor(), f.Nodes[2]);

    TDataProbe* d = XalNew<TDataProbe>();
    f.Nodes[2]->SetData(d);
    EXPECT_EQ(l->FindNodeOfData(d), f.Nodes[2]);
    TSuperNewList_TSuperXalObject* items = l->ToNewList(nullptr);
    ASSERT_EQ(items->GetCount(), 3);
    EXPECT_EQ(items->GetItem(2), d);
    EXPECT_EQ(items->GetItem(0), nullptr);
    XalFree(items);
    EXPECT_THROW(l->ToNewList(TXalList::StaticClass()), EXalClassError);
    // Node 2 still holds this address when the fixture releases the list, which works only because
    // releasing nodes leaves their data alone.
    XalFree(d);
}

TEST(XalList, BookmarkFollowsRemovalsAndOutlivesItsList) {
    TListFixture* f = new TListFixture(3);
    TXalListBookMark* b = f->List->CreateBookmark();
    TXalListBookMark* other = f->List->CreateBookmark(TXalListBookMark::StaticClass());
    b->SetCurrent(f->Nodes[1]);
    f->List->Remove(f->Nodes[1]);
    EXPECT_TRUE(b->IsDone());
    // Removing the current node leaves the bookmark done but with its place kept, so Next lands on
    // the follower, node 2.
    b->Next();
    EXPECT_EQ(b->GetCurrent(), f->Nodes[2]);
    XalFree(f->Nodes[1]);
    XalFree(other);  // a bookmark released first leaves the bookmark list
    EXPECT_EQ(f->List->Bookmarks()->GetCount(), 1);

    delete f;  // releases the list: the bookmark stays with its holder, on no list
    EXPECT_EQ(b->GetList(), nullptr);
    EXPECT_TRUE(b->IsDone());
    b->First();
    EXPECT_TRUE(b->IsDone());
    XalFree(b);
}

TEST(XalList, LinkingMovesNodesBetweenLists) {
    TListFixture a(3), b(1);
    b.List->AddFirst(a.Nodes[1]);
    EXPECT_EQ(a.List->GetCount(), 2);
    EXPECT_EQ(TListFixture::Render(b.List), "10");
    // List b then reads 1, its own 0 and the 0 from a; each fixture later releases the nodes its
    // list holds by then.
    b.List->MoveAfter(a.Nodes[0], b.Nodes[0]);
    EXPECT_EQ(TListFixture::Render(a.List), "2");
    EXPECT_EQ(TListFixture::Render(b.List), "100");
    EXPECT_TRUE(a.List->CheckInvariants());
    EXPECT_TRUE(b.List->CheckInvariants());
    EXPECT_EQ(a.Nodes[0]->GetOwner(), b.List);
}

TEST(XalList, TailAndEvents) {
    auto* l = XalNew<TXalListWithEvent>();
    int adds = 0, removes = 0;
    l->OnAdd = [&](TXalList*, TXalListNode*) { ++adds; };
    l->OnRemove = [&](TXalList*, TXalListNode*) { ++removes; };
    TNode* a = XalNew<TNode>(1);
    TNode* b = XalNew<TNode>(2);
    l->AddLast(a);
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(l->Head(), a);
    EXPECT_EQ(l->Tail(), a);
    b->AppendTo(l);
    EXPECT_EQ(l->Tail(), b);
    l->Remove(b);
    EXPECT_EQ(removes, 1);
    EXPECT_EQ(l->Tail(), a);
    l->Remove(a);
    EXPECT_EQ(l->Tail(), nullptr);
    // On an empty list the first node is also the last, so AddFirst has to set the tail too.
    l->AddFirst(b);
    EXPECT_EQ(l->Tail(), b);
    EXPECT_EQ(adds, 3);
    XalFree(a);
    XalFree(l);
    EXPECT_EQ(removes, 3);  // b left through the release
}

TEST(XalList, ReleasingAListReleasesNodesButNotData) {
    // The counter is shared by the whole process, and another test releases a probe as well, so it
    // starts from zero here.
    TDataProbe::Destroyed = 0;
    auto* l = XalNew<TXalListWithAdd>();
    TDataProbe* d1 = XalNew<TDataProbe>();
    TDataProbe* d2 = XalNew<TDataProbe>();
    l->AddObject(d1);
    l->AddObject(d2);
    EXPECT_EQ(l->GetCount(), 2);
    EXPECT_EQ(GetOrdProp(l, "Count"), 2);
    EXPECT_GT(l->GetTotalMemorySize(), l->GetClassMemorySize());
    XalFree(l);
    EXPECT_EQ(TDataProbe::Destroyed, 0);
    XalFree(d1);
    XalFree(d2);
}

TEST(XalList, SelfTestPassesForEveryListKind) {
    for (TXalClassRef cls : {TXalList::StaticClass(), TXalListWithAdd::StaticClass(), TXalListWithEvent::StaticClass()}) {
        // Creating through the class reference runs the same self-test on a new list of each kind.
        auto* l = static_cast<TXalList*>(cls->Create());
        EXPECT_TRUE(l->SelfTest()) << cls->ClassName();
        XalFree(l);
    }
}
