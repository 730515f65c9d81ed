#pragma once
// The in-game message task: every turn it sends each facet's outgoing envelopes as one batch
// (at most every 0.2 s of game time), executes what arrived and updates the byte rates.
//
// Executing an envelope launches its effect descriptor through the all-in-one launcher at
// (1, 1, 0) on the world's floor. The descriptor lives as long as the marker that carries the
// effect: the task keeps it until that marker is gone. Sent envelopes are released once the
// batch is encoded.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/services/Task.h"

class TEffetDescriptor;
class TGameNetApplicationQDLTransport;
class TKillableList_OneKillableXalObject;
class TMessageEnveloppe;
class TMessageFacet;
class TPlayer;
class TSubmitPositionNode;
class TUnitID;
struct TD3DVector;

// Where a unit at rest stands and faces now, as a node without a track of its own, when that
// differs from `last` (by more than a twentieth of a unit, or a thousandth of a heading's
// component); nil when it does not, or when the unit is gone.
TSubmitPositionNode* RestingPositionChangedSince(const TSubmitPositionNode* last);

class TGameNetMessageTask : public TTask {
    XAL_CLASS(TGameNetMessageTask, TTask)
public:
    static constexpr double kBatchPeriod = 0.2;

    TGameNetMessageTask() = default;
    // `transport` is the task's owner.
    TGameNetMessageTask(IITaskLayer* layer, TGameNetApplicationQDLTransport* transport);
    void AfterConstruction() override;
    void OnKill() override;
    void ReleaseResources() override;
    void Execute() override;

    // Frees the guaranteed facet, installs `facet` (a plain one when nil) and points the
    // transport's receiving at it.
    void SetFacet(TMessageFacet* facet);
    void SetNonGuaranteedFacet(TMessageFacet* facet);
    TMessageFacet* GetFacet() const { return FFacet; }
    TMessageFacet* GetNonGuaranteedFacet() const { return FNonGuaranteedFacet; }
    int32_t NextMessageIndex() { return ++FCounter; }
    // The index of the last guaranteed envelope sent (0 before the first batch).
    int32_t GetLastSentIndex() const { return FLastSent; }
    TGameNetApplicationQDLTransport* GetTransport() const { return FTransport; }

    // Sends the facets' batches when due, executes what arrived, updates the rates.
    void RunTurn(double gameSeconds);
    // Sends what waits in the facets now, due or not: the session is about to close, and the
    // last moments of the match (the blow that ends it) must reach every peer.
    void SendPending();
    // The local player's record (nil before the session gives one).
    TPlayer* GetLocalPlayer() const;
    // A player of the session, or one who went (what it sent before still runs).
    TPlayer* FindPlayer(int64_t id) const;

    // Whether the local player is synchronised with the host (nil: "System/PlayerInfo" says).
    std::function<bool()> IsSynchronizedWithHost;
    // Whether a received effect can run now: a world with its floor and the launcher.
    virtual bool CanExecute() const;
    // Launches one received effect; the descriptor stays the task's until its carrier is gone.
    virtual void LaunchContent(TEffetDescriptor* content);
    bool SynchronizedWithHost() const;
    // Descriptors still carried by a live marker.
    size_t GetRunningCount() const { return FRunning.size(); }
    // The place and heading last sent for this machine's unit `id`, and where they stood among its
    // messages (the stamp its copies order positions by: twice the index of a guaranteed message,
    // twice the last guaranteed index plus one without guarantee); false when none is known.
    bool LastSentPosition(const TUnitID* id, uint64_t& stamp, TD3DVector& position, TD3DVector& heading) const;

private:
    void SendBatch(TMessageFacet* facet, bool guaranteed, double now);
    // Positions go without guarantee: a lost batch would leave a copy short of where its unit
    // stopped until the unit moved again. So each unit's last position sent that way is kept,
    // and once a batch period passes without a newer one (the unit stopped), where the unit then
    // stands goes again on the guaranteed facet (it may have turned meanwhile).
    // A unit at rest may still turn (towards what it shoots at) and send nothing: when a
    // guaranteed batch is due, each resting unit whose heading or place has changed since it was
    // last sent goes again with the one it has now, so its copies face where it faces. A unit
    // that never moved is known from its creation, sent guaranteed with its place.
    void RememberPosition(TSubmitPositionNode* last, double now, bool guaranteed, uint64_t stamp);
    void RememberSentPositions(const std::vector<TMessageEnveloppe*>& envelopes, double now);
    void RememberCreatedUnits(const std::vector<TMessageEnveloppe*>& envelopes, double now);
    void ResendRestingPositions(double now, bool batchDue);
    // Releases the descriptors whose carrier is gone.
    void ReleaseFinished();

    TGameNetApplicationQDLTransport* FTransport = nullptr;
    TMessageFacet* FFacet = nullptr;
    TMessageFacet* FNonGuaranteedFacet = nullptr;
    int32_t FCounter = 0;
    int32_t FLastSent = 0;
    double FLastGuaranteed = 0;
    double FLastNonGuaranteed = 0;
    struct TRunning {
        TEffetDescriptor* Content;
        TKillableList_OneKillableXalObject* Carrier;
    };
    std::vector<TRunning> FRunning;
    struct TSentPosition {
        std::string Unit;            // the unit's identifier as text
        TSubmitPositionNode* Node;   // owned; no time gap: where the unit stands
        double Sent;                 // game time of the batch that carried it
        bool Resent = false;         // it went guaranteed (again, or with the unit's creation)
        uint64_t Stamp = 0;          // where it stood among this machine's messages
    };
    std::vector<TSentPosition> FSentPositions;
};
