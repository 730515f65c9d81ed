#pragma once
// Save records of a walker's way: its handler's goal and macro route, its follower's path and
// step, and the path search it waits for. A loaded walker takes its next step where, and when,
// the saved one would have.

#include <string>
#include <vector>

#include "units/records/MapRecords.h"

// One cell of a saved path: a point cell at its centre on its floor ("Point"), the floor's own
// cell under its centre ("Case"), or the cell of a lift's connector ("Ascenseur": the lift is
// the one whose top floor is the saved floor, the connector by its place among the lift's).
class TNWSaveKardunPathCell : public TSuperXalObject {
    XAL_CLASS(TNWSaveKardunPathCell, TSuperXalObject)
public:
    std::string Kind;
    float X = 0, Y = 0;
    TNWSaveKardunPosition* PorteurPlancher = nullptr;  // referred to; nil: the world's floor
    std::string NomPlancher;
    // The macro block a point cell took at the end of a stage (its name; empty: none).
    std::string Macro;
    int32_t Connecteur = 0;
};

// What a walker's handler and follower keep between two turns (an item of its record's `Walk`).
class TNWSaveKardunWalk : public TSuperXalObject {
    XAL_CLASS(TNWSaveKardunWalk, TSuperXalObject)
public:
    void ReleaseResources() override;

    // The handler: the point asked for and the goal, the floor it holds, its times, its flags,
    // whether its wait timer steps the follower, and the macro route (the blocks' names,
    // blank-separated).
    float Requested_X = 0, Requested_Y = 0, Requested_Z = 0;
    float Goal_X = -10000, Goal_Y = -10000, Goal_Z = 0;
    bool HoldsFloor = false;
    TNWSaveKardunPosition* PorteurPlancher = nullptr;  // referred to
    std::string NomPlancher;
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
    bool Stepping = false;
    std::string Route;
    // The follower: its path (TNWSaveKardunPathCell items; nil: none) and its step.
    TNewList* Path = nullptr;  // owned, with its items
    bool PathValid = true;
    double LastStep = 0;
    bool Waiting = false;
    double WaitEnd = 0;
    double LastPlacement = 0;
    double ArrivalTime = 0;
    int32_t State = 3;
    int32_t Reason = 0;
    float GroundMemory = 0;
    double GroundMemoryTime = -1000;
    // The search waiting for its ticket (HasSearch false: none): its ends as it fixed them, its
    // route's blocks, and its ticket's place in the path controller's queue (-1: the one being
    // worked on).
    bool HasSearch = false;
    float SearchStart_X = 0, SearchStart_Y = 0, SearchStart_Z = 0;
    TNWSaveKardunPosition* SearchStartPorteur = nullptr;  // referred to
    std::string SearchStartPlancher;
    float SearchGoal_X = 0, SearchGoal_Y = 0, SearchGoal_Z = 0;
    TNWSaveKardunPosition* SearchGoalPorteur = nullptr;  // referred to
    std::string SearchGoalPlancher;
    std::string SearchRoute;
    int32_t SearchQueue = -1;
};

// The walker's way and what its scanner last saw into its record, once every unit has its
// record (no way for a unit that walks no paths).
void StoreUnitMovement(TNWSaveKardunUnitBalise* record, TunitBalise* unit);
// The world cells the saved match had split into small cells, split again and examined by the
// reducer in the saved order; the searches the saved walkers waited for, asked again in the
// order the path controller's queue had them, once every walker has its way back; and the
// controller's budget.
void RestoreWalkSearches(const std::vector<TSaveKardunObject*>& records);
