#pragma once
// The link between a camp and its own unit, the camp unit: the unit that stands for the camp
// wherever effects need one and carries the camp's named values. Camp units are built again for
// every map and outlive the killing of the map's units.

#include <memory>

#include "foundation/object/SuperXalObject.h"

class TCamp;
class TSaveKardunObject;
class TunitBalise;

class TCamp2 : public TSuperXalObject {
    XAL_CLASS(TCamp2, TSuperXalObject)
public:
    // A new link, set as the camp's (the camp's old one is freed).
    static TCamp2* Create(TCamp* camp);
    // Kills the camp unit unless it is already dying.
    void ReleaseResources() override;

    // Nil once the unit is freed: at the program's end the units may go before the camps.
    TunitBalise* GetUnitBaliseCamp() const;
    void SetUnitBaliseCamp(TunitBalise* unit);
    // The saved form: the camp unit's save record, and a record resolved back into its unit.
    TSaveKardunObject* GetNWUBUnitBaliseCamp() const;
    void SetNWUBUnitBaliseCamp(TSaveKardunObject* record);

private:
    TunitBalise* FUnitBaliseCamp = nullptr;
    std::unique_ptr<TXalReleaseSpy> FUnitSpy;
};

// The camp's link, nil when it has none.
TCamp2* Camp2Of(const TCamp* camp);

// For every camp of the camp list, in order: a new link and a unit of the type
// "TypeWarrior/TypeWarriorUnitBaliseCamp" at (0, 0, 0) on the world's floor. Without that type
// no camp gets a unit, and the first run that misses it says so once.
void CreateCampUnits();
// Every camp's unit is killed and its link cleared.
void KillCampUnits();
