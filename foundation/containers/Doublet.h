#pragma once
// A pair of an object (not owned) and a 32-bit value.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TDoublet : public TSuperXalObject {
    XAL_CLASS(TDoublet, TSuperXalObject)
public:
    TDoublet() = default;
    TDoublet(TSuperXalObject* first, int32_t second) : FFirst(first), FSecond(second) {}

    TSuperXalObject* FFirst = nullptr;
    int32_t FSecond = 0;
};
