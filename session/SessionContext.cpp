#include "session/SessionContext.h"

TSessionContext& SessionContext() {
    static TSessionContext context;
    return context;
}
