#pragma once
// Save records of what a fight leaves under way: a shot in flight between its weapon and its
// target. A saved match's shots strike after the load when and where they would have.

#include <string>

#include "units/records/MapRecords.h"

class TCamp;
class TWeaponDescriptor;

// A projectile in flight: its weapon, who shot it at what, its path, when it left and where it
// stands (the position part: the marker's place and the target's floor). The load launches the
// weapon's projectile effect again along the same path, from the same start time.
class TNWSaveKardunProjectile : public TNWSaveKardunPosition {
    XAL_CLASS(TNWSaveKardunProjectile, TNWSaveKardunPosition)
public:
    // The record of the shot `marker` flies, stored; nil for any other unit (an impact's
    // marker, a shot whose weapon or path is not one of the weapons').
    static TNWSaveKardunProjectile* MakeFor(TunitBalise* marker);

    void StoreFrom(TSuperXalObject* o) override;
    // Every unit has its record by now: the shooter and the target are named by theirs.
    void AfterStore() override;
    // Every unit is built by now: the shot flies again.
    void LinkReferences() override;

    TWeaponDescriptor* Weapon = nullptr;  // referred to
    // The class of the shot's target information, without its leading T.
    std::string CibleInfo;
    TNWSaveKardunPosition* Shooter = nullptr;  // referred to; nil once the shooter is gone
    TNWSaveKardunPosition* Cible = nullptr;    // referred to; nil for a point, or once the target is gone
    TCamp* Camp = nullptr;                     // referred to: the marker's
    TCamp* ShooterCamp = nullptr;              // referred to
    float CiblePosition_X = 0, CiblePosition_Y = 0, CiblePosition_Z = 0;
    // The path: a straight shot's start, or the four points of an arc.
    float P0_X = 0, P0_Y = 0, P0_Z = 0;
    float P1_X = 0, P1_Y = 0, P1_Z = 0;
    float P2_X = 0, P2_Y = 0, P2_Z = 0;
    float P3_X = 0, P3_Y = 0, P3_Z = 0;
    float Orientation_X = 1, Orientation_Y = 0, Orientation_Z = 0;
    // When the flight started on the game clock (-1: not started, nothing to relaunch).
    double StartTime = -1;
};

// One request of a unit's queue (an item of its record's `Requests`).
class TNWSaveKardunRequest : public TSuperXalObject {
    XAL_CLASS(TNWSaveKardunRequest, TSuperXalObject)
public:
    void ReleaseResources() override;

    // The request's class without its leading T.
    std::string Kind;
    // The enemy shot at; the units used (records, referred to).
    TNWSaveKardunPosition* Cible = nullptr;
    TNewList* Units = nullptr;  // owned, its items referred to
    // The point shot at, or where the enemy stood last, and that point's floor (nil carrier:
    // the world's).
    float Position_X = 0, Position_Y = 0, Position_Z = 0;
    TNWSaveKardunPosition* PorteurPlancher = nullptr;  // referred to
    std::string NomPlancher;
    TSuperXalObject* Action = nullptr;  // referred to
    bool Done = false;
};

// The unit's request queue into its record, once every unit has its record; nothing for a unit
// whose queue is the one it is built with.
void StoreUnitRequests(TNWSaveKardunUnitBalise* record, TunitBalise* unit);
// The saved queue back to the rebuilt unit, once every unit is built.
void RestoreUnitRequests(TNWSaveKardunUnitBalise* record, TunitBalise* unit);

// The record of a unit no saver of its type makes (a projectile's marker), stored; nil when the
// save has none for it.
TSaveKardunObject* MakeCombatRecord(TunitBalise* unit);
