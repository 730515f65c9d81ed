/*
 * Exchanges effects between the machines of a session: envelopes waiting in the two facets leave
 * in batches, and envelopes received are launched on the local world. RunTurn fixes the order:
 * resting positions are queued first so they can ride in this turn's guaranteed batch, then the
 * batches leave, finished descriptors are freed and received envelopes run. FCounter numbers the
 * guaranteed envelopes, and the stamps made from it order positions across both facets. FRunning
 * keeps launched descriptors until their marker is gone, and FSentPositions keeps one last sent
 * position for each unit.
 */
#include "session/net/GameNetMessageTask.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectsContext.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "effects/targets/CibleInfo.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/services/CFFlags.h"
#include "qdl/db/QDLDatabase.h"
#include "session/SessionContext.h"
#include "session/net/GameNetApplicationManager.h"
#include "session/net/GameNetApplicationQDLTransport.h"
#include "session/net/MessageFacet.h"
#include "units/anim/requests/EffetRequest.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/units/UnitBalise.h"
#include "world/units/UnitBaliseMinimal.h"

XAL_IMPLEMENT_CLASS(TGameNetMessageTask)
XAL_MARK_INTERNAL(TGameNetMessageTask)

TGameNetMessageTask::TGameNetMessageTask(IITaskLayer* layer, TGameNetApplicationQDLTransport* transport)
    : TTask(layer, transport), FTransport(transport) {}

void TGameNetMessageTask::AfterConstruction() {
    inherited::AfterConstruction();
    // The first task built takes the place and a later one leaves it alone, so OnKill and
    // ReleaseResources clear it only when it holds this task.
    if (!SessionContext().MessageTask) SessionContext().MessageTask = this;
}

void TGameNetMessageTask::OnKill() {
    // The program ends: what the match said last still goes (the session waits for its peers).
    if (TGameNetApplicationManager* m = FTransport ? FTransport->GetManager() : nullptr; m && m->IsStarted())
        SendPending();
    if (SessionContext().MessageTask == this) SessionContext().MessageTask = nullptr;
    inherited::OnKill();
}

void TGameNetMessageTask::ReleaseResources() {
    if (SessionContext().MessageTask == this) SessionContext().MessageTask = nullptr;
    // The callback holds a bare pointer to the facet, so it goes before the facet is freed; a
    // batch arriving in between would otherwise reach freed memory.
    if (FTransport) FTransport->OnReceive = nullptr;
    XalFreeAndNil(FFacet);
    XalFreeAndNil(FNonGuaranteedFacet);
    for (TRunning& r : FRunning) {
        XalFree(r.Carrier);
        FreeRequestEffet(r.Content);
    }
    FRunning.clear();
    for (TSentPosition& p : FSentPositions) XalFree(p.Node);
    FSentPositions.clear();
    inherited::ReleaseResources();
}

void TGameNetMessageTask::SetFacet(TMessageFacet* facet) {
    XalFreeAndNil(FFacet);
    // With nil a plain facet is installed: it releases whatever arrives and frees whatever it is
    // given to send, so FFacet is set after this call either way.
    FFacet = facet ? facet : XalNew<TMessageFacet>(this);
    // Every batch, guaranteed or not, lands in this facet.
    if (FTransport) {
        // The callback captures the facet itself and not the task, so it has to be set again
        // whenever the facet is replaced.
        TMessageFacet* f = FFacet;
        FTransport->OnReceive = [f](TSuperXalObject* batch, uint32_t sender) { f->ReceiveMessages(batch, sender); };
    }
}

void TGameNetMessageTask::SetNonGuaranteedFacet(TMessageFacet* facet) {
    // Installing the facet already in place must not free it. Nil is accepted and leaves no such
    // facet, which the sending code checks for.
    if (facet == FNonGuaranteedFacet) return;
    XalFreeAndNil(FNonGuaranteedFacet);
    FNonGuaranteedFacet = facet;
}

TPlayer* TGameNetMessageTask::GetLocalPlayer() const {
    TGameNetApplicationManager* m = FTransport ? FTransport->GetManager() : nullptr;
    return m ? m->GetLocalPlayer() : nullptr;
}

TPlayer* TGameNetMessageTask::FindPlayer(int64_t id) const {
    TGameNetApplicationManager* m = FTransport ? FTransport->GetManager() : nullptr;
    // Envelopes carry 64-bit sender ids while players have 32-bit ones. Without the range check
    // the cast would wrap, and 4294967297 would find player 1.
    if (!m || id <= 0 || id > int64_t(UINT32_MAX)) return nullptr;
    // What a player sent before going still runs.
    if (TPlayer* p = m->FindPlayer(uint32_t(id))) return p;
    return m->GetPeer() ? m->GetPeer()->FindDepartedPlayer(uint32_t(id)) : nullptr;
}

bool TGameNetMessageTask::SynchronizedWithHost() const {
    // The hook decides when it is set. Otherwise a missing database, object or property counts as
    // not synchronised, and ProcessIncoming then leaves the received envelopes waiting.
    if (IsSynchronizedWithHost) return IsSynchronizedWithHost();
    TQDLDatabase* db = TQDLDatabase::Global();
    TSuperXalObject* info = db ? db->FindObject("System/PlayerInfo") : nullptr;
    if (!info || !info->GetClassType()->FindProperty("IsSynchronizedWithHost")) return false;
    return GetBoolPropByName(info, "IsSynchronizedWithHost");
}

bool TGameNetMessageTask::CanExecute() const {
    return WorldContext().WorldFloor && EffectsContext().LauncherToutEnUn;
}

void TGameNetMessageTask::LaunchContent(TEffetDescriptor* content) {
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = EffectsContext().LauncherToutEnUn;
    TKillableXalObject* marker =
        launcher ? launcher->LaunchAtPosition(content, {1, 1, 0}, {1, 0, 0}, nullptr, WorldContext().WorldFloor,
                                              nullptr, true)
                 : nullptr;
    // With no live marker nothing would ever signal the end of the effect, so the descriptor is
    // freed at once. Either way the caller has given it up and must not touch it after this call.
    if (!marker || marker->IsDying() || marker->IsXalDead()) {
        FreeRequestEffet(content);
        return;
    }
    auto* carrier = XalNew<TKillableList_OneKillableXalObject>();
    carrier->SetObject(marker);
    FRunning.push_back({content, carrier});
}

void TGameNetMessageTask::ReleaseFinished() {
    // Compacts in place: `kept` never passes the entry being read, so only entries already handled
    // are overwritten. With A, B, C and B finished, A stays at 0, C moves to 1 and the size
    // becomes 2.
    size_t kept = 0;
    for (TRunning& r : FRunning) {
        if (r.Carrier->GetObject()) {
            FRunning[kept++] = r;
            continue;
        }
        XalFree(r.Carrier);
        FreeRequestEffet(r.Content);
    }
    FRunning.resize(kept);
}

namespace {
// A mirrored unit's creation message and the place it gives (nil when it is no such message).
TEffetCreateUnit* CreationWithPlace(TMessageEnveloppe* envelope, TConcreteXalPosition*& place) {
    place = nullptr;
    auto* create = dynamic_cast<TEffetCreateUnit*>(envelope->MessageContent);
    auto* where = create ? dynamic_cast<TPositionFixe_CibleSelectionneur*>(create->CibleParam) : nullptr;
    if (!create || !create->IsMirror || !create->UnitID || !where || !where->PositionList ||
        where->PositionList->GetCount() < 1)
        return nullptr;
    // The place still belongs to the message. Callers may change it there, which changes what is
    // sent, but must not free it.
    place = dynamic_cast<TConcreteXalPosition*>(static_cast<TSuperXalObject*>(where->PositionList->GetItem(0)));
    return place ? create : nullptr;
}

// A unit announces its creation while its factory builds it: what the creator sets next (the
// heading a script gives, the name a map object takes) is not in the message yet. When the
// batch leaves, the copy is asked where the unit stands now, so it starts there.
void RefreshCreation(TMessageEnveloppe* envelope) {
    TConcreteXalPosition* place = nullptr;
    TEffetCreateUnit* create = CreationWithPlace(envelope, place);
    TUnitIdDatabase* ids = GetUnitIdDatabase();
    if (!create || !ids) return;
    TunitBalise* unit = ids->FindUnit(create->UnitID);
    // A unit that is dying, dead or without a mobile position leaves the message with the place it
    // was given at first.
    if (!unit || unit->IsDying() || unit->IsXalDead() || !unit->GetMobilePosition()) return;
    TD3DVector here, heading;
    unit->GetPosition(here);
    unit->GetOrientation(heading);
    place->SetPosition3D(here);
    place->SetOrientation(heading);
    if (create->DBName.empty()) create->DBName = GetQDLName(unit);
}

// Where a position node puts its unit, as a node without a track of its own.
TSubmitPositionNode* RestingCopyOf(const TSubmitPositionNode* node) {
    TD3DVector position, heading;
    node->XalPosition->GetPosition3D(position);
    node->XalPosition->GetOrientation(heading);
    return TSubmitPositionNode::Create(node->UnitId, position, heading, 0, node->XalPosition->GetPlancher());
}
}  // namespace

void TGameNetMessageTask::SendBatch(TMessageFacet* facet, bool guaranteed, double now) {
    // Taking the envelopes also clears the facet's record by unit, so FindForUnit no longer sees
    // these positions as waiting. From here this method must free them.
    std::vector<TMessageEnveloppe*> envelopes = facet->TakeOutgoing();
    // What goes without guarantee is placed after every guaranteed message handed out so far.
    if (!guaranteed)
        for (TMessageEnveloppe* e : envelopes) e->MessageIndex = FCounter;
    // Once the world is gone (the last batch, as the session closes) the units are not asked.
    if (WorldContext().WorldFloor)
        for (TMessageEnveloppe* e : envelopes) RefreshCreation(e);
    // Comes after RefreshCreation, so the place remembered is the one that leaves, and before the
    // envelopes are freed, since the positions are copied out of their contents.
    if (guaranteed) RememberCreatedUnits(envelopes, now);
    else RememberSentPositions(envelopes, now);
    auto* batch = XalNew<TNewList>();
    for (TMessageEnveloppe* e : envelopes) batch->Add(e);
    if (FTransport) FTransport->SendObject(kNetMessageInGameBatch, batch, kNetAppAllPlayers, guaranteed);
    if (guaranteed && !envelopes.empty()) {
        // Envelopes are numbered as they are queued, so the last one has the highest index.
        FLastSent = envelopes.back()->MessageIndex;
        if (const auto& done = SessionImports().OwnerMessagesDone)
            if (TPlayer* local = GetLocalPlayer()) done(local->PlayerId, uint32_t(FLastSent));
    }
    // Encoded: the batch and its envelopes (with what they carry) are done with.
    for (TMessageEnveloppe* e : envelopes) XalFree(e);
    batch->Clear();
    XalFree(batch);
}

// Takes ownership of `last`. A unit has one entry, found by its identifier's text, and a newer
// position frees and replaces the older node. Passing `guaranteed` as false also arms the entry
// again for a guaranteed resend.
void TGameNetMessageTask::RememberPosition(TSubmitPositionNode* last, double now, bool guaranteed, uint64_t stamp) {
    const std::string unit = last->UnitId->GetKeyText();
    auto it = std::find_if(FSentPositions.begin(), FSentPositions.end(),
                           [&unit](const TSentPosition& p) { return p.Unit == unit; });
    if (it == FSentPositions.end()) {
        FSentPositions.push_back({unit, last, now, guaranteed, stamp});
    } else {
        XalFree(it->Node);
        it->Node = last;
        it->Sent = now;
        it->Resent = guaranteed;
        it->Stamp = stamp;
    }
}

bool TGameNetMessageTask::LastSentPosition(const TUnitID* id, uint64_t& stamp, TD3DVector& position,
                                           TD3DVector& heading) const {
    // On false the output arguments are left untouched.
    if (!id) return false;
    const std::string unit = id->GetKeyText();
    for (const TSentPosition& p : FSentPositions)
        if (p.Unit == unit) {
            stamp = p.Stamp;
            p.Node->XalPosition->GetPosition3D(position);
            p.Node->XalPosition->GetOrientation(heading);
            return true;
        }
    return false;
}

void TGameNetMessageTask::RememberSentPositions(const std::vector<TMessageEnveloppe*>& envelopes, double now) {
    for (TMessageEnveloppe* e : envelopes) {
        auto* list = dynamic_cast<TEffet_RequestSubmitPositionList*>(e->MessageContent);
        for (int i = 0; list && i < list->NodeCount(); ++i) {
            const TSubmitPositionNode* node = list->NodeAt(i);
            // The stamp is odd, so it falls between two guaranteed messages: after guaranteed
            // message 7 it is 15, above that message's 14 and below the 16 of message 8. When a
            // batch holds several nodes for one unit, the last one stays.
            if (IsAcceptableSubmitPositionNode(node))
                RememberPosition(RestingCopyOf(node), now, false, uint64_t(e->MessageIndex) * 2 + 1);
        }
    }
}

void TGameNetMessageTask::RememberCreatedUnits(const std::vector<TMessageEnveloppe*>& envelopes, double now) {
    for (TMessageEnveloppe* e : envelopes) {
        TConcreteXalPosition* place = nullptr;
        TEffetCreateUnit* create = CreationWithPlace(e, place);
        if (!create) continue;
        TD3DVector position, heading;
        place->GetPosition3D(position);
        place->GetOrientation(heading);
        // Marked as already guaranteed, so a unit that has not moved since its creation is sent
        // again only once its place or heading differs.
        RememberPosition(TSubmitPositionNode::Create(create->UnitID, position, heading, 0, place->GetPlancher()), now,
                         true, uint64_t(e->MessageIndex) * 2);
    }
}

TSubmitPositionNode* RestingPositionChangedSince(const TSubmitPositionNode* last) {
    TUnitIdDatabase* db = GetUnitIdDatabase();
    TunitBalise* unit = db && last ? db->FindUnit(last->UnitId) : nullptr;
    if (!unit || unit->IsXalDead()) return nullptr;
    TD3DVector here, heading, was, wasHeading;
    unit->GetPosition(here);
    unit->GetOrientation(heading);
    last->XalPosition->GetPosition3D(was);
    last->XalPosition->GetOrientation(wasHeading);
    // Compares axis by axis, not by distance: a shift of 0.04 on all three axes counts as no
    // change.
    const auto differs = [](const TD3DVector& a, const TD3DVector& b, float gap) {
        return std::fabs(a.x - b.x) > gap || std::fabs(a.y - b.y) > gap || std::fabs(a.z - b.z) > gap;
    };
    // The comparison is with the position last kept, so slow drift adds up: two steps of 0.03 on
    // one axis make 0.06 and pass the 0.05 gap.
    if (!differs(here, was, 0.05f) && !differs(heading, wasHeading, 0.001f)) return nullptr;
    return TSubmitPositionNode::Create(last->UnitId, here, heading, 0, last->XalPosition->GetPlancher());
}

void TGameNetMessageTask::ResendRestingPositions(double now, bool batchDue) {
    if (FSentPositions.empty()) return;
    // Made at the first node only, so a turn with nothing to resend uses no message number.
    TEffet_RequestSubmitPositionList* list = nullptr;
    const auto send = [&list](TSubmitPositionNode* node) {
        if (!list) list = XalNew<TEffet_RequestSubmitPositionList>();
        list->AddNode(node);
    };
    size_t kept = 0;
    std::vector<size_t> sent;  // the entries that go now, by their place once kept
    for (TSentPosition& p : FSentPositions) {
        // A newer position waits to go: the unit still moves, and that one is kept in turn.
        const bool moving = FNonGuaranteedFacet && FNonGuaranteedFacet->FindForUnit(p.Node->UnitId);
        if (moving || !FFacet) {
            XalFree(p.Node);
            continue;
        }
        // Last sent without guarantee, so it goes again even if the unit has not changed, because
        // that batch may have been lost. This does not wait for `batchDue`: the list is queued and
        // leaves with the next guaranteed batch.
        if (!p.Resent) {
            if (now - p.Sent >= kBatchPeriod) {
                // Where it stands now: it may have turned since its last position went.
                if (TSubmitPositionNode* here = RestingPositionChangedSince(p.Node)) {
                    XalFree(p.Node);
                    p.Node = here;
                }
                send(RestingCopyOf(p.Node));
                p.Resent = true;
                sent.push_back(kept);
            }
        } else if (batchDue) {
            if (TSubmitPositionNode* turned = RestingPositionChangedSince(p.Node)) {
                // The list gets a copy and the entry keeps the original, so each node has a single
                // owner.
                send(RestingCopyOf(turned));
                XalFree(p.Node);
                p.Node = turned;
                p.Sent = now;
                sent.push_back(kept);
            } else if (!GetUnitIdDatabase() || !GetUnitIdDatabase()->FindUnit(p.Node->UnitId)) {
                XalFree(p.Node);  // the unit is gone
                continue;
            }
        }
        FSentPositions[kept++] = p;
    }
    FSentPositions.resize(kept);
    if (!list) return;
    // SendEffet takes its number from FCounter while wrapping the list, so the stamps can be set
    // only after this call.
    FFacet->SendEffet(list, nullptr);
    // The envelope just numbered carries them.
    for (size_t i : sent) FSentPositions[i].Stamp = uint64_t(FCounter) * 2;
}

void TGameNetMessageTask::RunTurn(double now) {
    // The time moves on only when a batch leaves, so after a quiet spell the first message need
    // not wait: with the last batch at 5.0, one queued at 9.0 leaves that same turn.
    const bool guaranteedDue = FFacet && now - kBatchPeriod > FLastGuaranteed;
    ResendRestingPositions(now, guaranteedDue);
    // Asked after the resends were queued, so they alone are enough to make a batch.
    if (guaranteedDue && FFacet->HasOutgoing()) {
        SendBatch(FFacet, true, now);
        FLastGuaranteed = now;
    }
    if (FNonGuaranteedFacet && FNonGuaranteedFacet->HasOutgoing() && now - kBatchPeriod > FLastNonGuaranteed) {
        SendBatch(FNonGuaranteedFacet, false, now);
        FLastNonGuaranteed = now;
    }
    ReleaseFinished();
    // Runs after the sends, so whatever these effects queue leaves in a later turn.
    if (FFacet) FFacet->ProcessIncoming();
    if (FTransport) FTransport->UpdateRates(now);
    FlushNetworkRefusals();
}

// Guaranteed first, as in RunTurn. Setting the last times makes a following turn wait a full
// period again.
void TGameNetMessageTask::SendPending() {
    const double now = CFFlags() ? CFFlags()->FGameTime : 0.0;
    if (FFacet && FFacet->HasOutgoing()) {
        SendBatch(FFacet, true, now);
        FLastGuaranteed = now;
    }
    if (FNonGuaranteedFacet && FNonGuaranteedFacet->HasOutgoing()) {
        SendBatch(FNonGuaranteedFacet, false, now);
        FLastNonGuaranteed = now;
    }
}

void TGameNetMessageTask::Execute() {
    // Without the flags the time is 0, so no batch comes due, yet received envelopes can still
    // run.
    RunTurn(CFFlags() ? CFFlags()->FGameTime : 0.0);
    ScheduleIn(1);
}
