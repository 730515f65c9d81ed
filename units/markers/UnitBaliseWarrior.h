#pragma once
// The fighting units: every unit that moves, fights or is used. A warrior adds to the typed
// marker its order block, the counters that switch its machines, its brain and the player's
// control off, its detection time under the fog of war, its named values and the lists of the
// units attacking it and selected with it. Buildings and foot soldiers are warriors of their
// own classes.

#include <cstdint>
#include <utility>

#include "effects/passages/EffetActionPassage.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/object/XalCast.h"
#include "foundation/services/MicroTimer.h"
#include "units/combat/FightRulesPlugIn.h"
#include "units/spells/Sortilege.h"
#include "units/weapons/WeaponDamageApplicator.h"
#include "world/cohort/Cohort.h"
#include "world/floors/PlancherServices.h"
#include "world/movement/EnnemyScanner.h"
#include "world/movement/GameWorldIterators.h"
#include "world/movement/WayPathUnit.h"
#include "world/units/UnitBaliseMinimal.h"

class TAnimStateRequestor;
class TFormationList;
class TKillableList;
class TNewList;
class TOrderInterfaceParam;
class TPathControlerCaseEvaluator;
class TSoldatCarac;
class TWayPathHandler;

// What a warrior asks of its request queue (made by the animation code): to stop and start the
// unit's state machines.
class IIUnitMachines : public virtual IIXalUnknown {
public:
    virtual void StopMachines() = 0;
    virtual void StartMachines() = 0;
};

// A unit that keeps its request queue (owned by the unit). A unit without it gets a queue
// owned by its first machine.
class IIWithAnimStateRequestor : public virtual IIXalUnknown {
public:
    virtual TAnimStateRequestor* GetAnimStateRequestor() = 0;
    virtual void SetAnimStateRequestor(TAnimStateRequestor* requestor) = 0;
};

// What a warrior asks of its AI decider beyond switching it on and off.
class IIUnitDecider : public virtual IIUnitBehaviourPart {
public:
    virtual bool IsBehaviourActive() = 0;
    virtual void WakeUp() = 0;
};

enum class TWarriorReaction : int32_t { mrAgressif = 0, mrSentinelle = 1 };

class TUnitBaliseWarrior : public TUnitBaliseGeneric,
                           public IIWarriorUnit,
                           public IIScannerUnit,
                           public IICohortUnit,
                           public IIPassageWarrior,
                           public IIPlancherOccupant,
                           public IIPlancherPorteur,
                           public IIWayPathUnit,
                           public IIOnTimer,
                           public IIGetTimerWaitEnSecondes,
                           public IIFightRulesUnit,
                           public IISortilegeUnit,
                           public IIWeaponTargetUnit,
                           public IIWithAnimStateRequestor,
                           public IIWithAnimStateMachine {
    XAL_CLASS(TUnitBaliseWarrior, TUnitBaliseGeneric)
public:
    // A warrior of class T made from a type: never detected, heading (1, 0, 0), listed.
    template <class T> static T* CreateFromType(TTypeWarrior* type) {
        T* u = TunitBalise::CreateFromType<T>(static_cast<TSuperXalObject*>(type));
        u->InitWarrior();
        return u;
    }

    void OnKill() override;
    void ReleaseResources() override;

    // ---- the type and its parts ----
    TTypeWarrior* GetTypeWarrior() const;
    TSoldatCarac* GetSoldatCarac() const;
    TSoldatCarac* GetSoldatCarac() override { return std::as_const(*this).GetSoldatCarac(); }
    TMouvementDescriptor* GetMouvementDescriptor() const;

    // ---- counters ----
    bool IsLobotomise() override { return FLobotomie > 0; }
    void Lobotomise() override;
    void DeLobotomise() override;
    int32_t GetLobotomie() const { return FLobotomie; }
    // A dying unit is left as it is both ways; the counter never goes below 0.
    void DisableBrain();
    void EnableBrain();
    int32_t GetBrainOff() const { return FBrainOff; }
    bool IsIncontrolable() const { return FIncontrolable > 0; }
    int32_t GetIncontrolable() const { return FIncontrolable; }
    void IncIncontrolable() { ++FIncontrolable; }
    void DecIncontrolable() {
        if (FIncontrolable > 0) --FIncontrolable;
    }

    // ---- parts set by the factories and the animation code ----
    void SetAnimStateMachine(TSuperXalObject* machine);
    TSuperXalObject* GetAnimStateMachine() const { return FMachine; }
    // What the passage actions and the effects find a carrier's or a unit's machine by.
    TSuperXalObject* GetAnimStateMachine() override { return FMachine; }
    // Owned; one replaced is freed.
    void SetRequestor(TSuperXalObject* requestor);
    TSuperXalObject* GetRequestor() const { return FRequestor; }
    // The request queue, when the requestor is one; setting it hands it over.
    TAnimStateRequestor* GetAnimStateRequestor() override;
    void SetAnimStateRequestor(TAnimStateRequestor* requestor) override;
    void SetCaseEvaluator(TPathControlerCaseEvaluator* e) { FCaseEvaluator = e; }
    // Owned; one replaced is freed.
    void SetWayPathHandler(TWayPathHandler* handler);
    TWayPathHandler* GetWayPathHandlerObject() const { return FWayPathHandler; }
    void SetFacadeEnnemyScanner(TFacadeEnnemyScanner* scanner);
    TUnitIACategory* GetUnitIACategoryObject() const { return FUnitIACategory; }
    void SetUnitIACategory(TUnitIACategory* c) { FUnitIACategory = c; }
    TWarriorReaction GetModeReactivite() const { return FModeReactivite; }
    void SetModeReactivite(TWarriorReaction m) { FModeReactivite = m; }

    // ---- lists made on first use ----
    TFormationList* EnsureAttackerList();
    TKillableList* EnsureAttachedOrderList();
    TFormationList* EnsureGroupUnits();
    TNewList* EnsureAdditionalPropertyList();
    TFormationList* GetGroupUnits() const { return FGroupUnits; }
    // Some unit's shot request targets this one.
    bool IsAttacked() const;
    TNewList* GetAdditionalPropertyList() const { return FAdditionalPropertyList; }
    TKillableList* GetAttachedOrderList() const { return FAttachedOrders; }

    // ---- orders ----
    // A move-and-attack block to the unit's own place replaces the current one.
    void ResetOrderInterfaceParam() override;
    // The block becomes the unit's unless it is the same order as the current one, in which case
    // it is freed: the caller hands it over either way.
    void SetOrderInterfaceParam(TOrderInterfaceParam* block);
    TOrderInterfaceParam* GetOrderInterfaceParam() const { return FOrderParam; }
    const TD3DVector& GetOrderDirection() const { return FOrderDirection; }
    int32_t GetOrderTurn() const { return FOrderTurn; }
    double GetOrderTime() const { return FOrderTime; }
    // A save's: when the unit's order was given.
    void RestoreOrderTime(int32_t turn, double time) {
        FOrderTurn = turn;
        FOrderTime = time;
    }
    // A save's order, taken as the saved match had it: its direction and time as they were, the
    // scanner's lists kept and the decider not woken (the saved match had decided already).
    void RestoreOrderInterfaceParam(TOrderInterfaceParam* block, int32_t turn, double time,
                                    const TD3DVector& direction);
    double GetOrderTime() override { return FOrderTime; }

    // ---- fight rules, spells and warps ----
    TFightRulesPlugIn* GetFightRulesPlugIn() override { return dynamic_cast<TFightRulesPlugIn*>(FFightRules); }
    // The spell handler (made with the unit, freed at its kill).
    IIDamageModificator* GetDamageModificator() override { return GetSortilegeHandler(); }
    using TUnitBaliseGeneric::GetSortilegeHandler;
    TSortilegeHandler* GetSortilegeHandler() override { return XalCast<TSortilegeHandler>(FSortilegeHandler); }
    TUnitIACategory* GetSortilegeIACategory() override { return FUnitIACategory; }
    void SetSortilegeIACategory(TUnitIACategory* category) override { FUnitIACategory = category; }
    TPathControlerCaseEvaluator* GetSortilegePathEvaluator() override { return FCaseEvaluator; }
    void SetSortilegePathEvaluator(TPathControlerCaseEvaluator* evaluator) override { FCaseEvaluator = evaluator; }
    void ChangeIncontrolableCount(int32_t delta) override;
    // The warp holding the unit (not owned; nil outside any).
    TSuperXalObject* GetContainingWarp() const { return FWarp; }
    void SetContainingWarp(TSuperXalObject* warp) { FWarp = warp; }
    bool IsInWarp() override { return FWarp != nullptr; }

    // ---- footprint ----
    int32_t GetEncombrementEnFormation() override { return Footprint(); }
    // 68 for a footprint of 1, else 500.
    float GetEncombrementRadius() const;

    // ---- detection and display ----
    double GetTimeDetected() const override { return FTimeDetected; }
    void SetTimeDetected(double t) override;
    void OnRecheckTimer();
    bool HasRecheckTimer() const { return FRecheckTimer != nullptr; }
    bool IsShown() const override;
    // The position plus the centre of the type's selection box (without rotation).
    void GetAimPosition(TD3DVector& out) const override;
    // The mouse-over mark: the type's EffetHighlight, else "EffetClick/EffetHighLightDefault".
    void UpdateHighlight() override;
    // A box around the unit while it is selected (its type's selection box, else its footprint),
    // gone when it is not.
    void UpdateSelectionMark() override;
    // The mark's son while it hangs under the shown mobile, else nil.
    TMobile* GetSelectionMark() const;
    bool CanBeSelected() const override;
    bool CanAct() const override;

    // ---- life ----
    // The type's death effect at the unit's place.
    void OnDie() override;
    // The peers hear of the death and of a camp change (a local unit with an identifier only).
    void BroadcastDeath() override;
    void BroadcastCamp(TCamp* camp) override;
    // The holder is gone: a local unit dies, a mirror stays on the floor and wakes.
    void LeaveContainer(TPlancher* floor);
    void RemoveCarriedPlancher(TPlancher* floor);
    virtual bool ReservedTest() { return true; }

    // ---- what the world asks ----
    bool IsDetectable() override;
    bool IsInvisibleFor(int32_t viewerValue) override;
    bool GetScannerParams(TScannerParams& out) override;
    bool GetAltitudeDeVision(float& out) override;
    const void* GetUnitIACategory() override { return FUnitIACategory; }
    bool IsBlessable() override;
    TFacadeEnnemyScanner* GetFacadeEnnemyScanner() override { return FScanner; }
    // Vision, reaction, confusion and speed pass through the unit's spells.
    float ApplyLimiteDistanceDeVisionFOW(float d) override;
    float ApplyLimiteDistanceDeVisionReaction(float d) override;
    bool IsConfused() override;
    bool HasHierarchyDescriptor() override;
    bool HasDecider() override { return FDecider != nullptr; }
    TWayPathHandler* GetWayPathHandler() override { return FWayPathHandler; }
    void ReceiveOrder(TOrderInterfaceParam* block) override { SetOrderInterfaceParam(block); }
    TSuperXalObject* GetEffetOnOrder(int32_t& priority) override;
    int32_t GetEncombrementSurPlancher() override { return GetEncombrementEnFormation(); }
    bool NeedsPlancher() override;
    void OnPlancherDetruit(TPlancher* floor) override { RemoveCarriedPlancher(floor); }
    // The unit's evaluator (the type's, or a spell's); a foot soldier's without one.
    TPathControlerCaseEvaluator* GetPathControlerCaseEvaluator() override;
    void GetMouvement(TWayPathMovement& out) override;
    bool IsToujoursVolant() override;
    float ApplyMultiplicateurVitesse(float speed) override;
    // The first machine's speed; 0 without a request queue.
    float GetAnimSpeed() override;
    // Through the request queue to the first machine (which moves the unit, and forwards the
    // position to the mirrors); without one the unit takes the position at once.
    void SubmitPosition(const TD3DVector& point, const TD3DVector& heading, double elapsed, TPlancher* floor) override;
    // The path reached a lift cell: this unit asks to use the cell's lift, and the lift is asked
    // to be used by it (its machine lets it through). Nothing without a lift or for a dead unit.
    void TakeLift(TPathControlerCase* liftCell) override;
    // A copy of the order block through the cohort helper.
    bool GiveOrderAgain() override;
    void OnTimer() override { OnRecheckTimer(); }
    // 1.0 to 1.9 s, drawn for each wait.
    double GetTimerWaitEnSecondes() override;

protected:
    void InitWarrior();
    int32_t Footprint() const;
    bool IsDeciderActive() const;
    void SendToPeers(TSuperXalObject* effect);

    int32_t FLobotomie = 0;
    int32_t FBrainOff = 0;
    int32_t FIncontrolable = 0;
    TPathControlerCaseEvaluator* FCaseEvaluator = nullptr;
    TWayPathHandler* FWayPathHandler = nullptr;
    TUnitIACategory* FUnitIACategory = nullptr;
    TWarriorReaction FModeReactivite = TWarriorReaction::mrAgressif;
    TSuperXalObject* FMachine = nullptr;
    TSuperXalObject* FRequestor = nullptr;
    TFormationList* FAttackers = nullptr;
    TFacadeEnnemyScanner* FScanner = nullptr;
    TKillableList* FAttachedOrders = nullptr;
    TD3DVector FOrderDirection{1, 0, 0};
    TOrderInterfaceParam* FOrderParam = nullptr;
    int32_t FOrderTurn = 0;
    double FOrderTime = 0;
    double FTimeDetected = -1000;
    TMicroTimer_IIOnTimer* FRecheckTimer = nullptr;
    // Compared with the shown mobile's sons before any use: the son dies with its father.
    TMobile* FSelectionMark = nullptr;
    TNewList* FAdditionalPropertyList = nullptr;
    TFormationList* FGroupUnits = nullptr;
    bool FSettingOrder = false;
    TSuperXalObject* FWarp = nullptr;
};

// A building: drop zones, altars and animated buildings.
class TNewBatiment : public TUnitBaliseWarrior {
    XAL_CLASS(TNewBatiment, TUnitBaliseWarrior)
};

// A foot soldier or any unit that walks, flies or rolls about the arena.
class TMarine : public TUnitBaliseWarrior {
    XAL_CLASS(TMarine, TUnitBaliseWarrior)
};

// What the effects ask of the units: objects killed with a unit, a unit's named values, and its
// sentinel mode. Installed by the program.
void AddObjectKilledWithUnit(TunitBalise* unit, TKillableXalObject* object);
TNewList* UnitAdditionalPropertyList(TunitBalise* unit, bool create);
void SetUnitSentinelle(TunitBalise* unit);
