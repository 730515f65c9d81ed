#pragma once
// A unit's armour: what of a hit gets through, and how that reaches the hit points.

#include "foundation/object/SuperXalObject.h"

class TFormationList_OneUnitBalise;
class TunitBalise;

class TArmure : public TSuperXalObject {
    XAL_CLASS(TArmure, TSuperXalObject)
public:
    // The damage that gets through; the base knows nothing (-1).
    virtual float Absorb(TunitBalise* source, float damage) {
        (void)source, (void)damage;
        return -1;
    }
    // Takes what gets through off the hit points.
    virtual void ApplyTo(float& pv, bool splash, TunitBalise* source, float damage) {
        (void)splash;
        pv -= Absorb(source, damage);
    }
};

// Absorbs a fixed amount; a hit that does any damage at all costs at least one point.
class TArmureConstante : public TArmure {
    XAL_CLASS(TArmureConstante, TArmure)
public:
    float Absorb(TunitBalise* source, float damage) override;
    float Absorption = 0;
};

// Magic takes a share (splash or direct) of what gets through, while the unit it protects has
// fight rules.
class TArmureMagique : public TArmureConstante {
    XAL_CLASS(TArmureMagique, TArmureConstante)
public:
    void ReleaseResources() override;
    void ApplyTo(float& pv, bool splash, TunitBalise* source, float damage) override;
    // Held weakly: the armour may outlive the unit's death by a turn.
    void SetUnit(TunitBalise* unit);
    TunitBalise* GetUnit() const;

    float ProportionSplash = 0;
    float ProportionDirect = 0;

private:
    TFormationList_OneUnitBalise* FUnit = nullptr;
};
