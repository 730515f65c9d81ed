#pragma once
// A unit's request queue: what the unit is asked to do, the unit's animation machines, and the
// forwarding of every request of a local unit to its mirrors on the other peers.
//
// The queue's first request is the current one; it never stays empty. A local unit replaces
// what it was doing at once; a mirror keeps an unfinished use or action request and queues the
// next one behind it.

#include <cstdint>
#include <vector>

#include "effects/EffectsContext.h"
#include "foundation/math/D3DVector.h"
#include "units/anim/requests/AnimStateRequest.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/units/Camp.h"

class TAnimStateMachine;
class TAnimStateRequestor;
class TEffetDescriptor;
class TPlancher;
class TUnitID;

// The one-unit holder of a requestor's unit: when the unit goes, every machine hears of it.
class TFormationListForAnimStateRequestor : public TFormationList_OneUnitBalise {
    XAL_CLASS(TFormationListForAnimStateRequestor, TFormationList_OneUnitBalise)
public:
    void OnRemove(TKillableXalObject* member) override;
    TAnimStateRequestor* Requestor = nullptr;
};

// Where submitted positions go between peers: the non-guaranteed facet of the game's message
// task, which sends its batch at most every 0.2 s. The session fills UnitsContext's slot with it.
class IISubmitPositionFacet {
public:
    virtual ~IISubmitPositionFacet() = default;
    // Queues the effect (now the facet's) for every peer, filed under the unit's identifier.
    virtual void SendEffet(TEffetDescriptor* effet, const TUnitID* id) = 0;
    // The effect last queued in the current batch (nil: none).
    virtual TEffetDescriptor* GetLastContent() = 0;
    // What the current batch filed under that identifier (nil: nothing).
    virtual TEffetDescriptor* FindForUnit(const TUnitID* id) = 0;
    virtual void RememberForUnit(TEffetDescriptor* effet, const TUnitID* id) = 0;
};

// TReceivedRequestScope, IsRunningReceivedRequest: effects/EffectsContext.h (the session sets the
// scope around each received message it runs).

class TAnimStateRequestor : public TSuperXalObject, public IIUnitMachines {
    XAL_CLASS(TAnimStateRequestor, TSuperXalObject)
public:
    // The queue holds one follow-formation request; `firstMachine` (may be nil: the first machine
    // added) gets enchantments, submitted positions and action questions. Machines register
    // themselves with AddMachine; they are not owned.
    static TAnimStateRequestor* Create(TunitBalise* unit, TAnimStateMachine* firstMachine = nullptr);
    void ReleaseResources() override;

    void AddMachine(TAnimStateMachine* machine);
    void RemoveMachine(TAnimStateMachine* machine);
    const std::vector<TAnimStateMachine*>& GetMachines() const { return FMachines; }
    TAnimStateMachine* GetFirstMachine() const { return FFirstMachine; }
    void StartMachines() override;
    void StopMachines() override;
    // The unit went: each machine hears of it once.
    void NotifyUnitKilled();
    void OnUnitKilled() { NotifyUnitKilled(); }
    TunitBalise* GetUnit() const;

    // ---- the queue ----
    TAnimStateRequest* GetCurrentRequest();
    void AddRequest(TAnimStateRequest* request);
    void ReplaceLastRequest();
    const std::vector<TAnimStateRequest*>& GetRequests() const { return FRequests; }
    // A load gives the queue back as the saved unit had it (the requests are the queue's now);
    // no machine is woken, as none was in the saved match. Nothing changes for an empty list.
    void RestoreRequests(const std::vector<TAnimStateRequest*>& requests);

    // ---- what the unit is asked (forwarded to the peers for a local unit) ----
    void RequestFollowFormation();
    void RequestShootEnnemy(TunitBalise* target);
    void RequestShootPosition(const TD3DVector& position, TPlancher* floor);
    void RequestUtilise(TunitBalise* other);
    // Asked by the other unit (its path found this one): a mirror sends it back to its owner.
    void RequestEtreUtilise(TunitBalise* other);
    void AddUtiliseRequest(TunitBalise* other, bool doNotForward);
    void RequestAction(TSuperXalObject* action);
    // Played at once by the first machine; nothing is queued.
    void RequestEnchantement(TSuperXalObject* action);
    bool IsActionPossible(TSuperXalObject* action);
    // Non-finite values and negative gaps are refused.
    void SubmitPosition(const TD3DVector& position, const TD3DVector& orientation, float gap, TPlancher* floor);

    // ---- what the machines read ----
    TD3DVector GetRequestPosition();
    TPlancher* GetRequestPlancher();
    TunitBalise* GetShootCible();
    TunitBalise* GetUtiliseCible();
    TFormationList* GetUtiliseCibleList();
    bool HasUtiliseWith(TunitBalise* unit);

    // A local unit with an identifier in a synchronised network game.
    bool MustForward();

    // A copy's positions from its owner are ordered by where they stood among the owner's
    // messages (`stamp`: twice the index of a guaranteed message, twice the index of the last
    // guaranteed one plus one for a message without guarantee), since messages of both kinds
    // overtake each other: true, and kept, when `stamp` is not older than the last one taken.
    bool TakeReceivedPosition(uint64_t stamp, const TD3DVector& position, const TD3DVector& heading);
    // The last one taken; false when none was.
    bool GetReceivedPosition(uint64_t& stamp, TD3DVector& position, TD3DVector& heading) const;

private:
    void WakeMachines();
    bool IsMirror() const;
    bool ActionPlayedByAMachine(TSuperXalObject* action) const;
    void SendToPeers(TEffetDescriptor* effet);
    void SendUtilise(TunitBalise* other, bool executeOnlyEnLocal);
    void SendSubmitPosition(const TD3DVector& position, const TD3DVector& orientation, float gap, TPlancher* floor);

    std::vector<TAnimStateRequest*> FRequests;  // owned
    TAnimStateMachine* FFirstMachine = nullptr;
    std::vector<TAnimStateMachine*> FMachines;
    TFormationListForAnimStateRequestor* FUnitHolder = nullptr;  // owned
    bool FUnitGone = false;
    bool FHasReceivedPosition = false;
    uint64_t FReceivedStamp = 0;
    TD3DVector FReceivedPosition{}, FReceivedHeading{};
};

// The unit's requestor (nil when it has none).
TAnimStateRequestor* AnimStateRequestorOf(TunitBalise* unit);

// For the effects' import table: the unit's requestor asked, when the unit has one.
void AnimRequestShootPosition(TunitBalise* unit, const TD3DVector& point, TPlancher* floor);
void AnimRequestShootEnnemy(TunitBalise* unit, TunitBalise* target);
// Answers whether the unit has a requestor.
bool AnimRequestAction(TunitBalise* unit, TSuperXalObject* action);
bool AnimRequestEnchantement(TunitBalise* unit, TSuperXalObject* action);
