#pragma once
// Sources of single values that function objects read anew at every computation: any object
// that offers IIXalSingleStream, and the data language's boxed number, which is read directly.

#include "foundation/object/SuperXalObject.h"

class TXALBExtended;

// A source of single values: one read of the current value.
class IIXalSingleStream : public virtual IIXalUnknown {
public:
    virtual float GetSingleStreamValue() = 0;
};

// What a function object keeps of the source object it was given at load: the stream, or the
// boxed number. The object itself stays its owner's (a named database object, or the property
// that holds it).
class TXalSingleStreamRef {
public:
    // Drops the previous source; nil or an object without a value leaves none.
    void Take(TSuperXalObject* source);
    void Drop() { FStream = nullptr, FBoxed = nullptr; }
    bool IsSet() const { return FStream || FBoxed; }
    // The source's current value; 0 without a source.
    float Read() const;

private:
    IIXalSingleStream* FStream = nullptr;
    TXALBExtended* FBoxed = nullptr;
};
