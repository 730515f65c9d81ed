#pragma once
// A source of single values that readers (function objects, for instance) ask anew at every
// computation.

#include "foundation/object/SuperXalObject.h"

class IIXalSingleStream : public virtual IIXalUnknown {
public:
    // One read of the current value.
    virtual float GetSingleStreamValue() = 0;
};
