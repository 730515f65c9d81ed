#include "session/net/MessageFacet.h"

#include <algorithm>

#include "effects/EffectsContext.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "foundation/containers/NewList.h"
#include "platform/DebugOutput.h"
#include "session/SessionContext.h"
#include "session/net/GameNetDefinitions.h"
#include "session/net/GameNetMessageTask.h"
#include "units/anim/requests/EffetRequest.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMessageEnveloppe)
void TMessageEnveloppe::BindProperties(TPropertyBinder<TMessageEnveloppe>& b) {
    b.prop("SenderID", &TMessageEnveloppe::SenderID);
    b.prop("MessageIndex", &TMessageEnveloppe::MessageIndex);
    b.prop("MessageContent", &TMessageEnveloppe::MessageContent).owned();
    b.prop("IsNonGuaranteed", &TMessageEnveloppe::IsNonGuaranteed);
}
XAL_IMPLEMENT_CLASS(TMessageFacet)
XAL_MARK_INTERNAL(TMessageFacet)
XAL_IMPLEMENT_CLASS(TMessageFacetFillMessageList)
XAL_MARK_INTERNAL(TMessageFacetFillMessageList)
XAL_IMPLEMENT_CLASS(TMessageFacetFillMessageListNonGuaranteed)
XAL_MARK_INTERNAL(TMessageFacetFillMessageListNonGuaranteed)

void TMessageEnveloppe::ReleaseResources() {
    // A request's parts are its own though its properties only refer to them.
    FreeRequestEffet(MessageContent);
    MessageContent = nullptr;
    XalReleaseOwnedProperties(this, StaticClass());
    inherited::ReleaseResources();
}

void TMessageFacet::ReleaseResources() {
    for (TMessageEnveloppe* e : FIncoming) XalFree(e);
    for (TMessageEnveloppe* e : FOutgoing) XalFree(e);
    FIncoming.clear();
    FOutgoing.clear();
    FUnitDico.clear();
    FLastContent = nullptr;
    inherited::ReleaseResources();
}

void TMessageFacet::ReceiveMessages(TSuperXalObject* batch, uint32_t sender) {
    // Swallowed, and released: nothing else holds it.
    RefusePeer(sender, "a batch with no game to run it");
    if (auto* list = dynamic_cast<TNewList*>(batch)) {
        for (int i = 0; i < list->GetCount(); ++i) XalFree(list->GetItem(i));
        list->Clear();
    }
    XalFree(batch);
}

void TMessageFacet::QueueMessage(TMessageEnveloppe* envelope) { XalFree(envelope); }

TMessageEnveloppe* TMessageFacet::WrapMessage(TEffetDescriptor*) { return nullptr; }

void TMessageFacet::SendEffet(TEffetDescriptor* descriptor, const TUnitID* id) {
    if (!descriptor) return;
    TMessageEnveloppe* envelope = WrapMessage(descriptor);
    if (!envelope) {
        // A plain facet sends nothing; the descriptor it was given goes.
        FreeRequestEffet(descriptor);
        return;
    }
    // This machine counts its own guaranteed messages as executed.
    if (!envelope->IsNonGuaranteed && FTask)
        if (TPlayer* local = FTask->GetLocalPlayer()) local->LastExecutedMessage = uint32_t(envelope->MessageIndex);
    QueueMessage(envelope);
    FLastContent = descriptor;
    RememberForUnit(descriptor, id);
}

void TMessageFacet::RememberForUnit(TEffetDescriptor* content, const TUnitID* id) {
    if (id) FUnitDico[id->GetKeyText()] = content;
}

TEffetDescriptor* TMessageFacet::FindForUnit(const TUnitID* id) const {
    if (!id) return nullptr;
    auto it = FUnitDico.find(id->GetKeyText());
    return it == FUnitDico.end() ? nullptr : it->second;
}

std::vector<TMessageEnveloppe*> TMessageFacet::TakeOutgoing() {
    std::vector<TMessageEnveloppe*> out;
    out.swap(FOutgoing);
    ClearOutgoing();
    return out;
}

void TMessageFacet::ClearOutgoing() {
    FOutgoing.clear();
    FUnitDico.clear();
    FLastContent = nullptr;
}

void TMessageFacet::AddIncoming(TMessageEnveloppe* envelope) {
    if (FIncoming.size() >= kMaxIncoming) {
        ++FDropped;
        RefusePeer(uint32_t(envelope->SenderID), "a message past the " + std::to_string(kMaxIncoming) + " waiting to run");
        XalFree(envelope);
        return;
    }
    FIncoming.push_back(envelope);
}

void TMessageFacet::ProcessIncoming() {
    if (!FTask || FIncoming.empty() || !FTask->SynchronizedWithHost() || !FTask->CanExecute()) return;
    std::vector<TMessageEnveloppe*> batch;
    batch.swap(FIncoming);
    // The players whose guaranteed messages ran, in the order they first did.
    std::vector<TPlayer*> advanced;
    for (TMessageEnveloppe* e : batch) {
        TPlayer* player = FTask->FindPlayer(e->SenderID);
        if (!player) RefusePeer(uint32_t(e->SenderID), "a message from no player of the session");
        if (player && e->MessageContent &&
            (e->IsNonGuaranteed || uint32_t(e->MessageIndex) > player->LastExecutedMessage)) {
            const uint32_t index = uint32_t(std::max(0, e->MessageIndex));
            // Once run, a guaranteed message is never run again, even if it comes twice.
            if (!e->IsNonGuaranteed) {
                player->LastExecutedMessage = uint32_t(e->MessageIndex);
                if (std::find(advanced.begin(), advanced.end(), player) == advanced.end()) advanced.push_back(player);
            }
            TEffetDescriptor* content = e->MessageContent;
            e->MessageContent = nullptr;
            // A guaranteed one moves his index on: what was to be written at the last one is
            // given up, and his units are written anew at this one.
            if (!e->IsNonGuaranteed)
                if (const auto& runs = SessionImports().OwnerMessageRuns) runs(player->PlayerId);
            // What the message asks of units is checked against the player it came from, and its
            // place among his messages orders the positions it carries.
            TReceivedRequestScope scope(e->SenderID, index, !e->IsNonGuaranteed);
            FTask->LaunchContent(content);
        }
        XalFree(e);
    }
    if (const auto& done = SessionImports().OwnerMessagesDone)
        for (TPlayer* p : advanced) done(p->PlayerId, p->LastExecutedMessage);
}

void TMessageFacetFillMessageList::ReceiveMessages(TSuperXalObject* batch, uint32_t sender) {
    auto* list = dynamic_cast<TNewList*>(batch);
    // Refused whole: more than a game's batch ever holds, or no batch at all.
    const char* wrong = !list ? "a batch that is no list of envelopes"
                        : size_t(list->GetCount()) > kMaxBatch ? "a batch of more envelopes than a game sends"
                                                                : nullptr;
    if (wrong) {
        const std::string what = list    ? std::to_string(list->GetCount()) + " envelopes"
                                 : batch ? batch->ClassName()
                                         : std::string("nothing");
        RefusePeer(sender, wrong, what);
        if (list) {
            for (int i = 0; i < list->GetCount(); ++i) XalFree(static_cast<TSuperXalObject*>(list->GetItem(i)));
            list->Clear();
        }
        XalFree(batch);
        return;
    }
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* o = static_cast<TSuperXalObject*>(list->GetItem(i));
        auto* e = dynamic_cast<TMessageEnveloppe*>(o);
        // A guaranteed envelope is numbered from 1: one numbered 0 or below never runs in order.
        const char* wrong = !e                                             ? "a batch item that is no envelope"
                            : !e->MessageContent                          ? "an envelope without content"
                            : !e->IsNonGuaranteed && e->MessageIndex <= 0 ? "a guaranteed envelope numbered below 1"
                                                                          : nullptr;
        if (wrong) {
            RefusePeer(sender, wrong);
            XalFree(o);
            continue;
        }
        // The transport's word, not the peer's.
        e->SenderID = int64_t(sender);
        // A non-guaranteed envelope's index is that of the last guaranteed one its sender had
        // sent: it orders the positions it carries against those sent guaranteed.
        if (e->IsNonGuaranteed) e->MessageIndex = std::max(0, e->MessageIndex);
        AddIncoming(e);
    }
    list->Clear();
    XalFree(list);
}

void TMessageFacetFillMessageList::QueueMessage(TMessageEnveloppe* envelope) { FOutgoing.push_back(envelope); }

TMessageEnveloppe* TMessageFacetFillMessageList::WrapMessage(TEffetDescriptor* content) {
    auto* e = XalNew<TMessageEnveloppe>();
    TPlayer* local = FTask ? FTask->GetLocalPlayer() : nullptr;
    e->SenderID = local ? int64_t(local->PlayerId) : 0;
    e->MessageIndex = FTask ? FTask->NextMessageIndex() : 0;
    e->MessageContent = content;
    e->IsNonGuaranteed = false;
    return e;
}

TMessageEnveloppe* TMessageFacetFillMessageListNonGuaranteed::WrapMessage(TEffetDescriptor* content) {
    auto* e = XalNew<TMessageEnveloppe>();
    TPlayer* local = FTask ? FTask->GetLocalPlayer() : nullptr;
    e->SenderID = local ? int64_t(local->PlayerId) : 0;
    e->MessageIndex = 0;
    e->MessageContent = content;
    e->IsNonGuaranteed = true;
    return e;
}
