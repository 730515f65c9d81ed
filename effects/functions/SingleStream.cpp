/*
 * Resolves a source object by type once, stream first and boxed number otherwise, so that later
 * reads skip the cast.
 */
#include "effects/functions/SingleStream.h"

#include "qdl/model/XALBObjects.h"

void TXalSingleStreamRef::Take(TSuperXalObject* source) {
    Drop();
    if (!source) return;
    if (auto* s = dynamic_cast<IIXalSingleStream*>(source)) FStream = s;
    else FBoxed = dynamic_cast<TXALBExtended*>(source);
}

float TXalSingleStreamRef::Read() const {
    if (FStream) return FStream->GetSingleStreamValue();
    if (FBoxed) return FBoxed->GetAsSingle();
    return 0;
}
