/*
 * Links the effects library to the running network session through the shared SessionContext():
 * callers ask whether a game runs, hand over effects to send, and look up the host's id or a
 * player's camp. Effects leave by a facet of the message task, which is fetched anew on each call
 * and may be absent.
 */
#include "session/net/SessionEffects.h"

#include "effects/descriptors/EffetDescriptor.h"
#include "session/SessionContext.h"
#include "session/net/GameNetApplicationManager.h"
#include "session/net/GameNetMessageTask.h"
#include "session/net/MessageFacet.h"
#include "session/params/ParamJeu.h"
#include "qdl/db/QDLDatabase.h"
#include "world/units/Camp.h"

bool SessionIsNetworkGame() {
    const TSessionContext& s = SessionContext();
    return s.MessageTask && s.Manager && s.Manager->IsStarted();
}

bool SessionIsJoiner() { return SessionIsNetworkGame() && !SessionContext().Manager->IsHost(); }

void SessionSendEffet(TEffetDescriptor* effet, const TUnitID* key, bool guaranteed) {
    if (!effet) return;
    TGameNetMessageTask* task = SessionContext().MessageTask;
    TMessageFacet* facet = !task ? nullptr : guaranteed ? task->GetFacet() : task->GetNonGuaranteedFacet();
    if (!facet) {
        // The caller has given the effect away, so with no facet to take it, it has to be freed
        // here or it would leak.
        XalFree(effet);
        return;
    }
    facet->SendEffet(effet, key);
}

void SessionSendEffetToAll(TEffetDescriptor* effet) {
    TGameNetMessageTask* task = SessionContext().MessageTask;
    if (!effet || !task || !task->GetFacet()) return;
    auto* copy = dynamic_cast<TEffetDescriptor*>(effet->Clone());
    if (copy) task->GetFacet()->SendEffet(copy, nullptr);
}

int32_t SessionHostPlayerId() {
    TGameNetApplicationManager* m = SessionContext().Manager;
    TPlayer* host = m && m->IsStarted() ? m->GetHostPlayer() : nullptr;
    return host ? int32_t(host->PlayerId) : 0;
}

TCamp* SessionPlayerCamp(int64_t player) {
    // An id above 4294967295 would be cut by the cast below: 4294967297 would find player 1.
    if (!SessionIsNetworkGame() || player <= 0 || player > int64_t(UINT32_MAX)) return nullptr;
    TParamJeuReseau* params = TParamJeuReseau::Global();
    TCarteInfo* map = params ? params->GetCurrentCarte() : nullptr;
    if (TPlayerInfo* info = map ? map->FindPlayer(uint32_t(player)) : nullptr; info && info->Camp) return info->Camp;
    TQDLDatabase* db = TQDLDatabase::Global();
    return db ? dynamic_cast<TCamp*>(db->FindObject("Camp/Reseau/" + std::to_string(player))) : nullptr;
}
