#pragma once
// The inside of a unit that holds others (a transport's hold, a drop zone's stock): the units in
// it are off the map, hidden, unselectable and kept at their holder's position so that they
// leave it where the holder stands.

#include "effects/passages/EffetActionPassage.h"
#include "foundation/services/MicroTimer.h"
#include "world/units/Camp.h"

class TWarp;

// The units inside a warp, in order of entry; a unit that dies leaves it.
class TFormationListForWarp : public TFormationList {
    XAL_CLASS(TFormationListForWarp, TFormationList)
public:
    TWarp* GetWarp() const { return FWarp; }
    void SetWarp(TWarp* warp) { FWarp = warp; }
    // A warrior leaving (its death included) forgets this warp, so that no dead unit points at it.
    void OnRemove(TKillableXalObject* member) override;

private:
    TWarp* FWarp = nullptr;
};

class TWarp : public TSuperXalObject, public IIWarp, public IIOnTimer {
    XAL_CLASS(TWarp, TSuperXalObject)
public:
    // With a holder, a timer on "ZODOZ Divers" brings the units to it every 5 turns.
    static TWarp* Create(TunitBalise* warpUnit);

    // The unit leaves its floor, is deselected, hidden and listed. A unit already inside a warp
    // (this one or another) is taken out first, so that it is never listed twice.
    void AddUnit(TunitBalise* unit) override;
    // Lobotomised then added; a unit already inside keeps its one lobotomy. The peers hear of a
    // local unit in a network game.
    void AddUnitAndBroadcast(TunitBalise* unit);
    // The unit leaves the list, is shown again at the point on the floor; the caller wakes it.
    // A unit not inside this warp is left alone.
    void RemoveUnit(TunitBalise* unit, const TD3DVector& point, TPlancher* floor);
    void RetrieveUnit(TunitBalise* unit, const TD3DVector& point, TPlancher* floor) override {
        RemoveUnit(unit, point, floor);
    }
    bool Contains(TunitBalise* unit) const;
    void OnTimer() override;
    // The units still inside leave onto the holder's floor (a local one dies).
    void ReleaseResources() override;

    TunitBalise* GetWarpUnit() const { return FWarpUnit; }
    TFormationListForWarp* GetContained() const { return FContained; }
    int Count() const;
    bool IsBusy() const { return FBusy; }
    TMicroTimer_IIOnTimer* GetTimer() const { return FTimer; }

private:
    // Out of the list and unmarked, nothing else.
    void TakeOut(TunitBalise* unit);

    TunitBalise* FWarpUnit = nullptr;
    TFormationListForWarp* FContained = nullptr;
    bool FBusy = false;
    TMicroTimer_IIOnTimer* FTimer = nullptr;
};

// The warp a unit holds: its animation state machine's, when that offers one; nil otherwise.
IIWarp* UnitWarp(TunitBalise* unit);
// What the effects ask: whether a unit has a warp, and to put a unit into another's.
bool UnitHasWarp(TunitBalise* unit);
bool AddUnitInWarpOf(TunitBalise* unit, TunitBalise* warpOwner);
