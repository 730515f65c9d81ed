#pragma once
// Common base of the lists and the dictionaries. Clear forgets the items, ClearAndFree releases
// them all. A container that a property declares as owning its items records the items made for
// it (AdoptItem); releasing the container (or XalFreeOwnedItems) releases exactly those it still
// holds. Its other items are only referred to and are never looked at, so a named object
// released before its holder leaves nothing to trip over. A container that adopted nothing
// releases no item.

#include <vector>

#include "foundation/object/SuperXalObject.h"

class TSuperXalContainer : public TSuperXalObject {
    XAL_CLASS(TSuperXalContainer, TSuperXalObject)
public:
    ~TSuperXalContainer() override;

    // Empties without releasing the items.
    virtual void Clear() {}
    // Releases the items the container holds, then empties it.
    virtual void ClearAndFree() {}

    // ClearAndFree, then XalFree of the container itself; nil-safe.
    static void FreeWithItems(TSuperXalContainer* container);

    // ---- items the container owns ----
    // Records `item` (held by the container) as the container's own. Nil is ignored.
    void AdoptItem(TSuperXalObject* item);
    // True when `item` was adopted and not forgotten since. Compares addresses only.
    bool OwnsItem(const TSuperXalObject* item) const;
    // The item leaves the record (the caller took it out of the container and releases or keeps
    // it); false when it was not the container's.
    bool ForgetOwnedItem(const TSuperXalObject* item);
    bool HasOwnedItems() const { return FOwned && !FOwned->empty(); }
    // The record, emptied: for the release of the owned items.
    std::vector<TSuperXalObject*> TakeOwnedItems();

private:
    std::vector<TSuperXalObject*>* FOwned = nullptr;  // made on the first adoption
};
