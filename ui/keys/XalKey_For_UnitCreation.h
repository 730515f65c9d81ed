#pragma once
// A key that creates one unit of a factory entry under the mouse: Shift and a letter.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/object/SuperXalObject.h"

class TXalKey;

class TXalKey_For_UnitCreation : public TSuperXalObject {
    XAL_CLASS(TXalKey_For_UnitCreation, TSuperXalObject)
public:
    using TCreate = std::function<void(int factory, int index)>;
    // Binds Shift + `key` of the global key table, help "<key>:<name>"; nil, leaving the
    // slot as it was, when the slot is taken or there is no table. The binding owns the object.
    static TXalKey_For_UnitCreation* Create(int factory, char key, const std::string& name, int index,
                                            TCreate create);
    // Creates the entry's unit; nothing without a creation handler.
    void OnKey();

    TXalKey* Key = nullptr;
    int Factory = 0;
    int Index = 0;
    std::string Name;
    TCreate CreateUnit;
};
