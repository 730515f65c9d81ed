#pragma once
// The way-path handler of a mobile unit: it turns destination requests into searches (staged
// along the macro-block route when the map has a macro graph), gives the paths found to the
// unit's follower, steps the follower on a timer, retries after blockings and gives up after
// five, gives the unit's order again when it ends too far from its goal, and says how much the
// unit's occupation marks weigh while it moves.

#include <cstdint>
#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "foundation/services/MicroTimer.h"
#include "world/movement/WayPathFollower.h"

class IITaskLayer;
class TCollisionDetector;
class TKillableList_OneKillableXalObject;
class TMicroTimer_IIOnTimer_IIGetTimerWait;
class TOrderCerveau;
class TOrderSearchPath;
class TPathControlerCaseMacro;
class TPathControlerWayPath;
class TPlancher;
class TunitBalise;

// "ZODOZ OrderMoveWithPilote" of the task controller, else the movement context's layer.
IITaskLayer* WayPathHandlerTaskLayer();

class TWayPathHandler : public TSuperXalObject, public virtual IIGetTimerWait, public virtual IIOnTimer {
    XAL_CLASS(TWayPathHandler, TSuperXalObject)
public:
    enum class TMode { Replace, Append };

    TWayPathHandler() = default;
    explicit TWayPathHandler(TunitBalise* unit);
    // Stops following, frees the detector, kills the brain, drops the floor, frees the follower.
    void ReleaseResources() override;

    // nil floor: the world floor.
    void GoTo(const TD3DVector& point, TPlancher* floor);
    // The point of the unit's order block (nothing without one).
    void GoToOrderParam();
    void MoveTowards(const TD3DVector& direction, const TD3DVector& fallback, TPlancher* floor);
    void RequestRepath();
    void ResetGoal();
    std::string GetStateText() const;
    // For the developer's unit debugging: the follower's state, "recherche" while a search runs,
    // the goal, and the path's cells left ("aucun chemin" without a path).
    std::string GetDebugText() const;
    void SetOccupationActive() { FOccupationCounts = true; }
    void ClearOccupationActive() { FOccupationCounts = false; }
    bool IsOccupationActive() const { return FOccupationCounts; }
    float GetOccupationFactor() const;
    bool IsArrivedIdle() const;
    // A nil path (the search failed) stops the unit.
    void OnPathFound(TPathControlerWayPath* path);
    // Frees the detector, stops following, clears the search and gives the order again.
    void Reset();
    void NoOperation() {}

    // 1 turn while the unit is visible, 3 otherwise.
    int32_t GetTimerWait() override;
    void OnTimer() override { Update(); }
    void Update();

    TunitBalise* GetUnit() const;
    TWayPathFollower* GetFollower() const { return FFollower; }
    TCollisionDetector* GetCollisionDetector() const { return FDetector; }
    void FreeCollisionDetector();
    // A save's detector, made afresh with the time it was made and its checks.
    TCollisionDetector* RestoreCollisionDetector(double created, int32_t checks);
    // The timer that steps the follower (nil while the unit does not walk).
    TMicroTimer_IIOnTimer_IIGetTimerWait* GetWaitTimer() const { return FTimer; }
    bool IsSearching() const { return FSearching; }
    bool IsBlocked() const { return FBlocked; }
    int32_t GetBlockCount() const { return FBlockCount; }
    bool IsWaitTimerRunning() const { return FTimer != nullptr; }
    TPathControlerWayPath* GetMacroRoute() const { return FRoute; }
    void GetGoalPoint(TD3DVector& out) const;
    TPlancher* GetGoalPlancher() const;
    // What a saved game keeps of the handler between two turns (its follower's apart).
    struct TSavedState {
        TD3DVector Requested{};
        TD3DVector Goal{-10000, -10000, 0};
        bool HoldsFloor = false;
        TPlancher* HeldFloor = nullptr;  // nil: the world floor, or a floor gone
        double PathStart = 0;
        double StopTime = 0;
        double RefusalTime = -1000;
        bool Searching = false;
        bool Staged = false;
        bool Append = false;
        bool Pipeline = false;
        bool RepathRequested = false;
        bool OccupationCounts = true;
        bool Blocked = false;
        int32_t BlockCount = 0;
        bool Stepping = false;  // the wait timer runs
    };
    TSavedState GetSavedState() const;
    // A save's state: the macro route (owned from now on; nil: none), the follower's path (owned
    // from now on) and state, the wait timer made again when it ran. A search it had running
    // comes back through RestoreSearch.
    void RestoreSavedState(const TSavedState& state, TPathControlerWayPath* route, TPathControlerWayPath* path,
                           const TWayPathFollower::TSavedState& follower);
    // The search order waiting for its ticket under the handler's brain (nil when none).
    TOrderSearchPath* GetWaitingSearch() const;
    // A save's search again, its ends as the saved one had fixed them (the route is copied).
    void RestoreSearch(const TPathControlerWayPath* route, const TD3DVector& start, TPlancher* startFloor,
                       const TD3DVector& goal, TPlancher* goalFloor);
    // Counted by tests and tools: searches started (direct, staged or straight).
    int32_t GetSearchCount() const { return FSearchCount; }
    int32_t GetArrivalCount() const { return FArrivals; }

protected:
    void StartSearch();
    void SearchStage(TMode mode);
    void SearchDirect(TMode mode);
    void StraightPath(TMode mode);
    void DirectMove(const TD3DVector& point, TPlancher* floor);
    void NoPath();
    void StopFollowing();
    void ClearSearch();
    void Arrive();
    // An order that ends where the unit stands: Arrive, and a collision detector when the unit
    // is not walking.
    void ArriveInPlace();
    void GiveOrderAgain();
    void StartWaitTimer();
    void StopWaitTimer();
    void FreeRoute();
    // Resumes the follower after a blocking or a repath request on the same destination.
    void SameDestination();
    void SetHeldFloor(TPlancher* floor);
    TPlancher* GetHeldFloor() const;
    void GetStart(TMode mode, TD3DVector& point, TPlancher*& floor) const;
    bool UnitStandsAt(const TD3DVector& point, TPlancher* floor) const;
    TPathControlerCaseMacro* MacroUnder(const TD3DVector& point, TPlancher* floor) const;
    void LaunchSearch(TMode mode, bool staged, const TD3DVector& target, TPlancher* targetFloor);

    TMicroTimer_IIOnTimer_IIGetTimerWait* FTimer = nullptr;
    bool FSearching = false;
    TKillableList_OneKillableXalObject* FUnit = nullptr;
    TWayPathFollower* FFollower = nullptr;
    TOrderCerveau* FBrain = nullptr;
    TKillableList_OneKillableXalObject* FHeldFloor = nullptr;
    bool FHoldsFloor = false;
    TD3DVector FRequested{};
    TD3DVector FGoal{-10000, -10000, 0};
    TCollisionDetector* FDetector = nullptr;
    double FPathStart = 0;
    double FStopTime = 0;
    TPathControlerWayPath* FRoute = nullptr;
    bool FStaged = false;
    bool FAppend = false;
    bool FPipeline = false;
    bool FRepathRequested = false;
    bool FOccupationCounts = true;
    bool FReissuing = false;
    double FRefusalTime = -1000;
    bool FBlocked = false;
    int32_t FBlockCount = 0;
    int32_t FSearchCount = 0;
    int32_t FArrivals = 0;
};
