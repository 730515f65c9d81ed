#include "session/SessionContext.h"

TSessionContext& SessionContext() {
    // Never destroyed: what the run keeps to its end (types made once, lists of them) stays
    // reachable for the leak checker, which looks after the static destructors have run.
    static TSessionContext& context = *new TSessionContext;
    return context;
}
