#include "session/SessionContext.h"

#include "session/net/GameNetApplicationWithEncoding.h"

TSessionContext& SessionContext() {
    // Never destroyed: what the run keeps to its end (types made once, lists of them) stays
    // reachable for the leak checker, which looks after the static destructors have run.
    static TSessionContext& context = *new TSessionContext;
    return context;
}

TReseauDataKindManager* NetworkDataKinds() {
    TSessionContext& s = SessionContext();
    if (!s.DataKinds) {
        s.DataKinds = XalNew<TReseauDataKindManager>();
        s.ParamSynchroKind = XalNew<TReseauDataKind_ParamSynchro>();
        s.InGameUpdateKind = XalNew<TReseauDataKind_InGameUpdateMessage>();
    }
    return s.DataKinds;
}

void RefusePeer(uint32_t player, const std::string& kind, const std::string& detail) {
    SessionContext().Refusals.Refuse("player " + std::to_string(player), kind, detail);
}
