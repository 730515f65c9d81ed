#pragma once
// The in-game message facet: an action that must happen on every machine (an effect
// descriptor) is wrapped in an envelope stamped with the sender and a message index and waits
// in the outgoing list until the message task sends the batch. Received batches land in the
// incoming list of the guaranteed facet, and the task executes each envelope once.
//
// What a peer says about itself is not believed: the transport stamps every message with the
// player it came from, and that id replaces the envelope's SenderID. An envelope that carries
// no effect descriptor is refused. The incoming list is bounded (kMaxIncoming): past it,
// envelopes are refused and counted, never queued without end while the game waits for the
// host or for a world. Each refusal is told (RefusePeer).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TEffetDescriptor;
class TGameNetMessageTask;
class TUnitID;

class TMessageEnveloppe : public TSuperXalObject {
    XAL_CLASS(TMessageEnveloppe, TSuperXalObject)
public:
    void ReleaseResources() override;

    int64_t SenderID = 0;
    // 1, 2, 3 … per sender for guaranteed envelopes; for the others, the index of the last
    // guaranteed one the sender had handed out when the batch left (0 before the first), which
    // orders the positions of both kinds whatever their order of arrival.
    int32_t MessageIndex = 0;
    // Owned: released with the envelope.
    TEffetDescriptor* MessageContent = nullptr;
    bool IsNonGuaranteed = false;
};

class TMessageFacet : public TSuperXalObject {
    XAL_CLASS(TMessageFacet, TSuperXalObject)
public:
    static constexpr size_t kMaxIncoming = 20000;
    // A batch holds what a machine queued in 0.2 s of game time: the map's units as they are
    // made, their orders and places. Past this it is no game's batch.
    static constexpr size_t kMaxBatch = 4096;

    TMessageFacet() = default;
    explicit TMessageFacet(TGameNetMessageTask* task) : FTask(task) {}
    void ReleaseResources() override;

    // A decoded batch (a list of envelopes) from `sender`; the batch is the facet's. A plain
    // facet drops it.
    virtual void ReceiveMessages(TSuperXalObject* batch, uint32_t sender);
    virtual void QueueMessage(TMessageEnveloppe* envelope);
    // A new envelope for `content`; nil from a plain facet.
    virtual TMessageEnveloppe* WrapMessage(TEffetDescriptor* content);

    // Queues `descriptor` (now the facet's) for every peer, remembered for the unit `id`.
    void SendEffet(TEffetDescriptor* descriptor, const TUnitID* id);
    void RememberForUnit(TEffetDescriptor* content, const TUnitID* id);
    // What this batch already queued for that unit (nil: nothing).
    TEffetDescriptor* FindForUnit(const TUnitID* id) const;
    TEffetDescriptor* GetLastContent() const { return FLastContent; }
    // The outgoing envelopes, now the caller's; the list, the unit entries and the last content
    // are forgotten.
    std::vector<TMessageEnveloppe*> TakeOutgoing();
    void ClearOutgoing();
    bool HasOutgoing() const { return !FOutgoing.empty(); }
    // Executes every incoming envelope in arrival order and releases them, once the local
    // player is synchronised with the host and a world can run them; otherwise they wait.
    void ProcessIncoming();

    const std::vector<TMessageEnveloppe*>& GetIncoming() const { return FIncoming; }
    const std::vector<TMessageEnveloppe*>& GetOutgoing() const { return FOutgoing; }
    TGameNetMessageTask* GetTask() const { return FTask; }
    uint64_t GetDroppedCount() const { return FDropped; }

protected:
    void AddIncoming(TMessageEnveloppe* envelope);

    TGameNetMessageTask* FTask = nullptr;
    std::vector<TMessageEnveloppe*> FIncoming;
    std::vector<TMessageEnveloppe*> FOutgoing;
    std::map<std::string, TEffetDescriptor*> FUnitDico;
    TEffetDescriptor* FLastContent = nullptr;
    uint64_t FDropped = 0;
};

// The guaranteed facet: numbered envelopes, and the one that receives every batch.
class TMessageFacetFillMessageList : public TMessageFacet {
    XAL_CLASS(TMessageFacetFillMessageList, TMessageFacet)
public:
    using TMessageFacet::TMessageFacet;
    void ReceiveMessages(TSuperXalObject* batch, uint32_t sender) override;
    void QueueMessage(TMessageEnveloppe* envelope) override;
    TMessageEnveloppe* WrapMessage(TEffetDescriptor* content) override;
};

// Frequent, replaceable requests: index 0, sent without guarantee.
class TMessageFacetFillMessageListNonGuaranteed : public TMessageFacetFillMessageList {
    XAL_CLASS(TMessageFacetFillMessageListNonGuaranteed, TMessageFacetFillMessageList)
public:
    using TMessageFacetFillMessageList::TMessageFacetFillMessageList;
    TMessageEnveloppe* WrapMessage(TEffetDescriptor* content) override;
};
