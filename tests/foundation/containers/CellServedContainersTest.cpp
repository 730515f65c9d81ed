/*
 * Measures allocation from cells by the change in used cells around creating and freeing objects.
 * The first test sets list and node classes beside close relatives that must leave the same cell
 * set untouched. The second follows one member through two lists and checks that its memberships
 * give back what they took.
 */
#include <gtest/gtest.h>

#include "foundation/containers/DicoOrdreInsertion.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/XalList.h"

namespace {

// Adds up all managers of the set, so a cell counts whichever manager served it.
int64_t UsedCells(const TCellManagerSet& set) {
    int64_t n = 0;
    for (int i = 0; i < set.GetManagerCount(); ++i) n += set.GetManager(i)->GetUsedCells();
    return n;
}

class TCellMember : public TKillableXalObject {
    XAL_CLASS(TCellMember, TKillableXalObject)
};

}  // namespace

XAL_IMPLEMENT_CLASS(TCellMember)

// Nodes and lists of exactly their own size come from cells; the kinds that must stay ordinary
// allocations, and larger kinds, do not take the served class's cells.
TEST(CellServedContainers, NodesAndListsOfTheirOwnSizeOnly) {
    const struct {
        const char* Name;
        TCellManagerSet& Set;
        TSuperXalObject* (*Make)();
        int64_t Cells;
    } cases[] = {
        {"node", TXalListNode::XalCellManagers, [] { return static_cast<TSuperXalObject*>(XalNew<TXalListNode>()); }, 1},
        {"ordinary node", TXalListNode::XalCellManagers,
         [] { return static_cast<TSuperXalObject*>(XalNew<TXalListNode_AllocNormal>()); }, 0},
        {"keyed node", TXalListNode::XalCellManagers,
         [] { return static_cast<TSuperXalObject*>(XalNew<TXalListNodeWithKey>()); }, 0},
        {"list", TXalList::XalCellManagers, [] { return static_cast<TSuperXalObject*>(XalNew<TXalList>()); }, 1},
        {"larger list", TXalList::XalCellManagers,
         [] { return static_cast<TSuperXalObject*>(XalNew<TXalListWithAdd>()); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cell sets are static and may already be in use, so only the difference from this
        // baseline means anything.
        const int64_t before = UsedCells(c.Set);
        TSuperXalObject* o = c.Make();
        EXPECT_EQ(UsedCells(c.Set) - before, c.Cells);
        XalFree(o);
        EXPECT_EQ(UsedCells(c.Set), before);
    }
}

TEST(CellServedContainers, FormationMembershipsLiveInCells) {
    const int64_t items = UsedCells(TXalObjectItem::XalCellManagers);
    const int64_t holders = UsedCells(TSelfRefInOtherFormationList::XalCellManagers);
    const int64_t nodeLists = UsedCells(TXalListWithAdd_FormationList::XalCellManagers);
    TKillableList* a = XalNew<TKillableList>();
    TKillableList* b = XalNew<TKillableList>();
    TCellMember* m = XalNew<TCellMember>();
    a->Add(m);
    b->Add(m);
    // Two lists cost two items but a single holder: the member has one self reference that serves
    // all its memberships.
    EXPECT_EQ(UsedCells(TXalObjectItem::XalCellManagers) - items, 2);
    EXPECT_EQ(UsedCells(TSelfRefInOtherFormationList::XalCellManagers) - holders, 1);
    EXPECT_EQ(UsedCells(TXalListWithAdd_FormationList::XalCellManagers) - nodeLists, 2);
    if (!XalSystemAllocMode()) {
        EXPECT_TRUE(TPageMemoire::OfCell(m->GetSelfRef())->Is4K());
        EXPECT_FALSE(TPageMemoire::OfCell(a->Nodes()->Head())->Is4K());
    }
    XalFree(m);
    // Freeing the member also takes it out of both lists, which returns its items and its holder
    // while the lists are still alive.
    EXPECT_EQ(a->Count(), 0);
    EXPECT_EQ(UsedCells(TXalObjectItem::XalCellManagers), items);
    EXPECT_EQ(UsedCells(TSelfRefInOtherFormationList::XalCellManagers), holders);
    XalFree(a);
    XalFree(b);
    // The node lists belong to a and b, not to the member, so their cells are back only once both
    // lists are freed.
    EXPECT_EQ(UsedCells(TXalListWithAdd_FormationList::XalCellManagers), nodeLists);
}
