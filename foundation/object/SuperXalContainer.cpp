/*
 * Keeps the record of the items a container owns, apart from the items it holds, in a vector that
 * exists only once something is adopted.
 */
#include "foundation/object/SuperXalContainer.h"

#include <algorithm>

XAL_IMPLEMENT_CLASS(TSuperXalContainer)

TSuperXalContainer::~TSuperXalContainer() { delete FOwned; }

void TSuperXalContainer::FreeWithItems(TSuperXalContainer* container) {
    if (!container) return;
    container->ClearAndFree();
    XalFree(container);
}

void TSuperXalContainer::AdoptItem(TSuperXalObject* item) {
    if (!item) return;
    if (!FOwned) {
        FOwned = new std::vector<TSuperXalObject*>();
        FOwned->reserve(4);  // most lists own a few values: one allocation
    }
    // Duplicates are not checked: an item adopted twice has two entries, and ForgetOwnedItem drops
    // one per call.
    FOwned->push_back(item);
}

bool TSuperXalContainer::OwnsItem(const TSuperXalObject* item) const {
    return item && FOwned && std::find(FOwned->begin(), FOwned->end(), item) != FOwned->end();
}

bool TSuperXalContainer::ForgetOwnedItem(const TSuperXalObject* item) {
    if (!item || !FOwned) return false;
    auto it = std::find(FOwned->begin(), FOwned->end(), item);
    if (it == FOwned->end()) return false;
    FOwned->erase(it);
    return true;
}

std::vector<TSuperXalObject*> TSuperXalContainer::TakeOwnedItems() {
    std::vector<TSuperXalObject*> r;
    // The swap empties the record before the caller releases anything, so OwnsItem already denies
    // these items and a second call returns none.
    if (FOwned) r.swap(*FOwned);
    return r;
}
