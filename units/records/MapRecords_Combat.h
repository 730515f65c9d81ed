#pragma once
// Save records of what a fight leaves under way: a shot in flight between its weapon and its
// target. A saved match's shots strike after the load when and where they would have.

#include <string>

#include "units/records/MapRecords.h"

class TCamp;
class TContainerOrder;
class TEffetDescriptor;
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

    // The weapon's name in the database (named, not referred to: a map script's weapon is read
    // after the units, and its shot is then not relaunched).
    std::string Weapon;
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
    // The action's name in the database: a map script's action is read after the units, so it
    // is named, not referred to, and a request whose action is not found yet is left out.
    std::string Action;
    bool Done = false;
};

// An effect another's effect launched on the unit and still running there (a shell's stun): the
// effect, and the start and due times of its timed orders in the order a walk of its tree meets
// them (an item of its record's `Spells`). Only an effect whose every element still runs is
// saved: one part of which is over (a blessing's heal) would do that part again if launched anew.
class TNWSaveKardunSpell : public TSuperXalObject {
    XAL_CLASS(TNWSaveKardunSpell, TSuperXalObject)
public:
    // The effect's name in the database (a map script's is not found while the units load: that
    // effect is left out).
    std::string Effet;
    // One "class start due" triple a timed order, separated by ';' (-1: not said).
    std::string Timers;
};

// The start and due times of the timed orders under `root`, in the order a walk of the tree meets
// them ("class start due;" each, -1 where not said), and those times put back on a relaunched
// tree's timed orders as long as their classes follow the text's.
std::string TimedOrdersText(TContainerOrder* root);
void ApplyTimedOrdersText(TContainerOrder* root, const std::string& text);

// The effects running on the unit that others launched there, into its record; the unit gets
// them back, launched again and timed as they were.
void StoreUnitSpells(TNWSaveKardunUnitBalise* record, TunitBalise* unit);
void RestoreUnitSpells(TNWSaveKardunUnitBalise* record, TunitBalise* unit);

// The unit's request queue into its record, once every unit has its record; nothing for a unit
// whose queue is the one it is built with.
void StoreUnitRequests(TNWSaveKardunUnitBalise* record, TunitBalise* unit);
// The saved queue back to the rebuilt unit, once every unit is built.
void RestoreUnitRequests(TNWSaveKardunUnitBalise* record, TunitBalise* unit);

// The record of a unit no saver of its type makes (a projectile's marker), stored; nil when the
// save has none for it.
TSaveKardunObject* MakeCombatRecord(TunitBalise* unit);
