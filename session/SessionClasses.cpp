#include "session/SessionClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "session/net/MessageFacet.h"

// The in-game envelope travels between machines: its class is numbered like the data's. The
// peers, sessions, codecs and data kinds are made by the code only (each marked where it is
// defined).
const std::vector<TXalClassRef>& SessionClassList() {
    static const std::vector<TXalClassRef> list = {TMessageEnveloppe::StaticClass()};
    return list;
}

const std::vector<TXalClassRef>& SessionInternalClassList() {
    static const std::vector<TXalClassRef> list;
    return list;
}

void RegisterSessionClasses() { RegisterClassArray(SessionClassList()); }
