#pragma once
// What the unit value accessors ask of the subsystems above the effects (the units' fight rules
// and spells). Each answer here is the one of a game without units; the units subsystem
// installs its own services object in the effects context and overrides what it knows.

class TunitBalise;

class IIValueServices {
public:
    virtual ~IIValueServices() = default;
    // The unit's current and maximum hit points from its fight rules; false without them.
    virtual bool GetHitPoints(TunitBalise* unit, float& current, float& maximum) {
        (void)unit;
        current = maximum = 0;
        return false;
    }
    // `damage` passed through the unit's damage-received spell modificators.
    virtual float ApplyDamageReceivedModificators(TunitBalise* unit, float damage) {
        (void)unit;
        return damage;
    }
};

// The installed services, else the answers of a game without units.
IIValueServices& ValueServices();
