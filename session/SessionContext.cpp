/*
 * Holds the one state object of network play and the ways into it: the import table, the data
 * kinds and the log of refused peer input. SessionContext() builds the object on its first call
 * and the other functions go through it, so no set-up call has to come first.
 */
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
    // DataKinds alone tells whether the three objects exist, so they have to be made together in
    // this block.
    if (!s.DataKinds) {
        s.DataKinds = XalNew<TReseauDataKindManager>();
        s.ParamSynchroKind = XalNew<TReseauDataKind_ParamSynchro>();
        s.InGameUpdateKind = XalNew<TReseauDataKind_InGameUpdateMessage>();
    }
    return s.DataKinds;
}

TSessionImports& SessionImports() { return SessionContext().Imports; }

TImportSlots SessionImportSlots() {
    const TSessionImports& i = SessionImports();
    constexpr const char* t = "TSessionImports";
    // A slot added to TSessionImports must be added here by hand, at its place in the declaration
    // order.
    return {{t, "MapToSave", bool(i.MapToSave)},
            {t, "MatchClockToSave", bool(i.MatchClockToSave)},
            {t, "IsInstalledMap", bool(i.IsInstalledMap)},
            {t, "FillParamHooks", bool(i.FillParamHooks)},
            {t, "FillContentHooks", bool(i.FillContentHooks)},
            {t, "FillActionHooks", bool(i.FillActionHooks)},
            {t, "BackToMenus", bool(i.BackToMenus)},
            {t, "EditorLayerShown", bool(i.EditorLayerShown)},
            {t, "OwnerMessagesDone", bool(i.OwnerMessagesDone)},
            {t, "OwnerMessageRuns", bool(i.OwnerMessageRuns)},
            {t, "PeerGone", bool(i.PeerGone)}};
}

void RefusePeer(uint32_t player, const std::string& kind, const std::string& detail) {
    // Player 3 is logged under "player 3", which keeps its refusals apart from another player's.
    SessionContext().Refusals.Refuse("player " + std::to_string(player), kind, detail);
}
