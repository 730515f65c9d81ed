#pragma once
// Moves one unit along its way path, one step each time its handler's timer fires: how far the
// unit may go in the game time elapsed, its turning, its floor and height, a short wait when the
// next cell is taken, the ladder lifts, and the arrival. The collision detector is the short
// check after an arrival that gives the unit's order again when it stands where it may not.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/KillableXalObject.h"
#include "foundation/services/MicroTimer.h"

class TKillableList_OneKillableXalObject;
class TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes;
class TPathControlerCase;
class TPathControlerWayPath;
class TPlancher;
class TWayPathHandler;
class TunitBalise;

class TWayPathFollower : public TSuperXalObject {
    XAL_CLASS(TWayPathFollower, TSuperXalObject)
public:
    enum : uint8_t { kEnMouvement = 0, kEnAttente = 1, kBloque = 2, kArrive = 3, kArrete = 4 };

    TWayPathFollower() = default;
    explicit TWayPathFollower(TunitBalise* unit);
    void ReleaseResources() override;

    // Takes the path (owned from now on): its first cell becomes the unit's position.
    void SetPath(TPathControlerWayPath* path);
    // Goes after the current path (its first cell dropped when it is the current end); the
    // path given is freed.
    void AppendPath(TPathControlerWayPath* path);
    void Stop();
    // The time spent waiting does not count as walking time.
    void Resume();
    void GetEndPoint(TD3DVector& out) const;
    TPlancher* GetEndPlancher() const;
    void Step();

    uint8_t GetState() const { return FState; }
    int32_t GetReason() const { return FReason; }
    // The state's text, a blank and the reason.
    std::string GetStateText() const;
    static const char* StateText(uint8_t state);
    TPathControlerWayPath* GetPath() const { return FPath; }
    float GetSpeedFactor() const { return FSpeedFactor; }
    // A save's: the factor the unit's turns left it, kept from one path to the next.
    void SetSpeedFactor(float f) { FSpeedFactor = std::isfinite(f) ? std::clamp(f, 0.6f, 1.0f) : 1.0f; }
    bool IsWaiting() const { return FWaiting; }
    // What a saved game keeps of the follower between two steps.
    struct TSavedState {
        double LastStep = 0;
        bool Waiting = false;
        double WaitEnd = 0;
        double LastPlacement = 0;
        double ArrivalTime = 0;
        uint8_t State = kArrive;
        int32_t Reason = 0;
        float GroundMemory = 0;
        double GroundMemoryTime = -1000;
    };
    TSavedState GetSavedState() const;
    // A save's state and path (owned from now on; nil: none), the path taken as it stands.
    void RestoreSavedState(const TSavedState& state, TPathControlerWayPath* path);
    double GetArrivalTime() const { return FArrivalTime; }
    // Nil once the unit is dead.
    TunitBalise* GetUnit() const;

protected:
    void FreePath();
    void SetState(uint8_t state, int32_t reason) {
        FState = state;
        FReason = reason;
    }
    // The segment index i and the fraction t reached this step.
    void FindSegment(TunitBalise* unit, int& i, float& t);
    void Advance(TunitBalise* unit, int i, float t);
    TPlancher* ChooseFloor(const TD3DVector& target, int i) const;
    void ApplyMove(TunitBalise* unit, int i, const TD3DVector& target, const TD3DVector& heading, TPlancher* floor,
                   float height);
    void PlaceUnit(TunitBalise* unit, const TD3DVector& point, const TD3DVector& heading, TPlancher* floor,
                   float height);
    void ArriveAtEnd(TunitBalise* unit);
    void EnterLift(TunitBalise* unit, int i);
    // The ground under a flyer's target, kept for 2 s against dips.
    float FlyerGround(const TD3DVector& target, double now);

    TKillableList_OneKillableXalObject* FUnit = nullptr;
    TPathControlerWayPath* FPath = nullptr;
    float FSpeedFactor = 1.0f;
    double FLastStep = 0;
    bool FWaiting = false;
    double FWaitEnd = 0;
    double FLastPlacement = 0;
    double FArrivalTime = 0;
    uint8_t FState = kArrive;
    int32_t FReason = 0;
    float FGroundMemory = 0;
    double FGroundMemoryTime = -1000;
};

class TCollisionDetector : public TKillableSuperXalObject, public virtual IIOnTimer,
                           public virtual IIGetTimerWaitEnSecondes {
    XAL_CLASS(TCollisionDetector, TKillableSuperXalObject)
public:
    TCollisionDetector() = default;
    explicit TCollisionDetector(TWayPathHandler* handler);
    void AfterConstruction() override;
    void OnKill() override;
    void ReleaseResources() override;

    // (r + 1) / 20 s, r random from 0 to 10 × checks + 9.
    double GetTimerWaitEnSecondes() override;
    // A unit standing where its evaluator refuses gets its order again; otherwise, 2 s after
    // its creation, the detector asks its handler to free it.
    void OnTimer() override;
    int32_t GetChecks() const { return FChecks; }
    double GetCreated() const { return FCreated; }
    // The timer of its checks (a task of the handler's layer); nil once killed.
    TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes* GetTimer() const { return FTimer; }
    // A save's: when the detector was made and the checks it had done.
    void RestoreState(double created, int32_t checks) {
        FCreated = created;
        FChecks = checks < 0 ? 0 : checks;
    }

private:
    TWayPathHandler* FHandler = nullptr;
    TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes* FTimer = nullptr;
    double FCreated = 0;
    int32_t FChecks = 0;
};
