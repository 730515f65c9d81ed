#pragma once
// What a shot does where it lands: the one-target applicator wounds the unit aimed at (or,
// when it died in flight, the nearest enemy within half a case); the splash applicator wounds
// every unit in its radius outside the shooter's camp, weaker with the distance.

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TCamp;
class TWeaponCarac;
class TWeaponDescriptor;
class TunitBalise;

// What the weapons ask of a unit beyond its fight rules. The unit classes answer it; a unit
// that does not is never inside a warp.
class IIWeaponTargetUnit : public virtual IIXalUnknown {
public:
    virtual bool IsInWarp() = 0;
};

// The unit's type says it can be wounded, and it is not inside a warp.
bool WeaponCanWound(TunitBalise* unit);

class TWeaponDamageApplicator : public TSuperXalObject {
    XAL_CLASS(TWeaponDamageApplicator, TSuperXalObject)
public:
    // `shooterCamp` is the shooter's camp when it shot: a shooter dead in flight reads as nil
    // but its shot still spares its camp.
    virtual void ApplyOnUnit(TunitBalise* target, const TD3DVector& impact, TunitBalise* shooter,
                             const TD3DMatrix& shot, TCamp* shooterCamp) {
        (void)target, (void)impact, (void)shooter, (void)shot, (void)shooterCamp;
    }
    virtual void ApplyAtPosition(const TD3DVector& impact, const TD3DMatrix& shot, TunitBalise* shooter,
                                 TCamp* shooterCamp) {
        (void)impact, (void)shot, (void)shooter, (void)shooterCamp;
    }

    TWeaponCarac* GetWeaponCarac() const;
    TWeaponDescriptor* Descriptor = nullptr;
};

class TWeaponDamageApplicatorGeneric : public TWeaponDamageApplicator {
    XAL_CLASS(TWeaponDamageApplicatorGeneric, TWeaponDamageApplicator)
public:
    // The wounded unit's type's impact effect for the damage, on the unit's floor: at the
    // impact with the shot's heading for a direct hit, at the unit's aim point turned away
    // from the impact for a splash hit.
    static void LaunchWoundEffect(TunitBalise* wounded, int32_t damage, const TD3DVector& impact,
                                  const TD3DMatrix& shot, bool splash);
    // The direct hit: the fight rules' damage, then the wound effect.
    void HitDirect(TunitBalise* target, TunitBalise* shooter, const TD3DVector& impact, const TD3DMatrix& shot,
                   const char* logText);
};

class TWeaponDamageApplicator_UneCibleToucheToujours : public TWeaponDamageApplicatorGeneric {
    XAL_CLASS(TWeaponDamageApplicator_UneCibleToucheToujours, TWeaponDamageApplicatorGeneric)
public:
    void ApplyOnUnit(TunitBalise* target, const TD3DVector& impact, TunitBalise* shooter, const TD3DMatrix& shot,
                     TCamp* shooterCamp) override;
    // The nearest enemy within half a case takes a direct hit; only while the shooter lives.
    void ApplyAtPosition(const TD3DVector& impact, const TD3DMatrix& shot, TunitBalise* shooter,
                         TCamp* shooterCamp) override;
};

class TWeaponDamageApplicator_Splash : public TWeaponDamageApplicatorGeneric {
    XAL_CLASS(TWeaponDamageApplicator_Splash, TWeaponDamageApplicatorGeneric)
public:
    // A unit of the shooter's own camp aimed at takes a direct hit, which the splash spares.
    void ApplyOnUnit(TunitBalise* target, const TD3DVector& impact, TunitBalise* shooter, const TD3DMatrix& shot,
                     TCamp* shooterCamp) override;
    void ApplyAtPosition(const TD3DVector& impact, const TD3DMatrix& shot, TunitBalise* shooter,
                         TCamp* shooterCamp) override;
};
