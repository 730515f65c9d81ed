#include "session/SessionClasses.h"

#include "qdl/db/QDLBinHelper.h"

// The peers, sessions, messages and data kinds are made by the code only (each marked where it
// is defined); no data names one yet.
const std::vector<TXalClassRef>& SessionClassList() {
    static const std::vector<TXalClassRef> list;
    return list;
}

const std::vector<TXalClassRef>& SessionInternalClassList() {
    static const std::vector<TXalClassRef> list;
    return list;
}

void RegisterSessionClasses() { RegisterClassArray(SessionClassList()); }
