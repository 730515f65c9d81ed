#pragma once
// Common base of the lists and the dictionaries. A container never owns its items:
// Clear forgets them, ClearAndFree releases them.

#include "foundation/object/SuperXalObject.h"

class TSuperXalContainer : public TSuperXalObject {
    XAL_CLASS(TSuperXalContainer, TSuperXalObject)
public:
    // Empties without releasing the items.
    virtual void Clear() {}
    // Releases the items the container holds, then empties it.
    virtual void ClearAndFree() {}

    // ClearAndFree, then XalFree of the container itself; nil-safe.
    static void FreeWithItems(TSuperXalContainer* container);
};
