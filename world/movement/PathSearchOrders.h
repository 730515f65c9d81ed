#pragma once
// A unit's search as orders under its handler's brain: search (a path-controller ticket),
// clean (cut at the stage's end, straight runs, rounded corners, exact points), send (to the
// handler). Stopping the brain kills the running child, which cancels its ticket.

#include "foundation/math/D3DVector.h"
#include "world/orders/ContainerOrder.h"

class TAsynchroneWorkPlugIn;
class TKillableList_OneKillableXalObject;
class TPathControlerCaseEvaluator;
class TPathControlerTicket;
class TPathControlerWayPath;
class TPlancher;
class TWayPathHandler;
class TWorkerAsynchroneTicket;
class TunitBalise;

// An order that carries a result path (owned; freed with the order) and its largest step cost.
class TOrderWithWayPath : public TContainerOrder {
    XAL_CLASS(TOrderWithWayPath, TContainerOrder)
public:
    void OnKill() override;
    void ReleaseResources() override;
    void SetPath(TPathControlerWayPath* path);
    // The caller owns the path from now on.
    TPathControlerWayPath* TakePath();
    TPathControlerWayPath* GetPath() const { return FPath; }
    float MaxCout = 0;

protected:
    TPathControlerWayPath* FPath = nullptr;
};

class TOrderSearchAndCleanPath : public TOrderWithWayPath {
    XAL_CLASS(TOrderSearchAndCleanPath, TOrderWithWayPath)
public:
    // Under the brain, with its three children; a copy of the macro route is kept.
    static TOrderSearchAndCleanPath* Create(TContainerOrder* brain, TWayPathHandler* handler,
                                            const TPathControlerWayPath* route, TPlancher* goalFloor,
                                            const TD3DVector& goalPoint, TPlancher* startFloor,
                                            const TD3DVector& startPoint);
    void OnKill() override;
    void ReleaseResources() override;
    TWayPathHandler* Handler = nullptr;
    TPathControlerWayPath* Route = nullptr;
};

class TOrderSearchPath : public TContainerOrder {
    XAL_CLASS(TOrderSearchPath, TContainerOrder)
public:
    void Start() override;
    void OnKill() override;
    void ReleaseResources() override;
    // The ticket it waits for (nil before its start, or once it was answered).
    TPathControlerTicket* GetTicket() const;
    TD3DVector StartPoint{}, GoalPoint{};
    TPlancher* StartFloor = nullptr;
    TPlancher* GoalFloor = nullptr;
    // The ends were put on free positions already (a saved game's search): the ticket asks for
    // them as they are and waits after those already waiting.
    bool EndsFixed = false;

private:
    void OnTicketDone(TWorkerAsynchroneTicket* ticket);
    TAsynchroneWorkPlugIn* FPlugIn = nullptr;
};

class TOrderCleanPath : public TContainerOrder {
    XAL_CLASS(TOrderCleanPath, TContainerOrder)
public:
    void Start() override;
};

class TOrderSendPath : public TContainerOrder {
    XAL_CLASS(TOrderSendPath, TContainerOrder)
public:
    void Start() override;
};

// Cleans one path for a unit: lift spacing, straight runs on one floor, Bezier corners for big
// units, then every game-world cell becomes a point at its centre.
class TPathControlerWayPathCleaner : public TSuperXalObject {
    XAL_CLASS(TPathControlerWayPathCleaner, TSuperXalObject)
public:
    static void Clean(TPathControlerCaseEvaluator* evaluator, TunitBalise* unit, TPathControlerWayPath* path);
};
