#pragma once
// A woundable unit's fight rules: its hit points, its armour and its recovery. A weapon hit
// becomes lost hit points, the fight can be logged, and the unit dies when its hit points reach
// zero unless its last-moment effect heals it.

#include <cstdint>
#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "foundation/services/MicroTimer.h"

class IITaskLayer;
class TAdditionalPropertySingle;
class TArmure;
class TFightRulesPlugIn;
class TSoldatCarac;
class TWeaponCarac;
class TXALBString;
class TunitBalise;

// What spells do to the damage a unit deals and receives. The unit's spell handler answers it;
// without one the damage passes unchanged.
class IIDamageModificator : public virtual IIXalUnknown {
public:
    virtual float ModifyDamageInflige(float damage) = 0;
    virtual float ModifyDamageRecu(float damage) = 0;
};

// What the fight rules ask of a unit beyond the world's marker. The unit classes answer it; a
// unit that does not has no fight rules, its type's (or no) soldier characteristics, no spells
// and no current order.
class IIFightRulesUnit : public virtual IIXalUnknown {
public:
    virtual TFightRulesPlugIn* GetFightRulesPlugIn() = 0;
    // The soldier characteristics the unit was built with (the default ones when its type has
    // none); nil: its type's.
    virtual TSoldatCarac* GetSoldatCarac() = 0;
    // Nil: no spells.
    virtual IIDamageModificator* GetDamageModificator() = 0;
    // The game time the unit's current order was given.
    virtual double GetOrderTime() = 0;
};

// The unit's fight rules; nil for nil and for a unit without any.
TFightRulesPlugIn* FightRulesOf(TunitBalise* unit);
// The unit's soldier characteristics: its own, else its type's, else nil.
TSoldatCarac* SoldatCaracOf(TunitBalise* unit);

class TFightRulesPlugIn : public TSuperXalObject, public virtual IIGetTimerWaitEnSecondes, public virtual IIOnTimer {
    XAL_CLASS(TFightRulesPlugIn, TSuperXalObject)
public:
    // The rules of class T for the unit (the caller, the unit, owns them).
    template <class T> static T* Create(TunitBalise* unit) {
        T* r = XalNew<T>();
        r->CreateForUnit(unit);
        return r;
    }

    // ---- virtual operations ----
    virtual void SetPV(float v) { (void)v; }
    virtual float GetPV() { return 0; }
    virtual void OnRecoveryTimer() {}
    virtual void ReservedFightRules() {}
    // The damage the hit costs (also for a network mirror, which it leaves unchanged).
    virtual int32_t ReceiveWeaponHit(TunitBalise* attacker, TWeaponCarac* weapon, float distance, bool splash) {
        (void)attacker, (void)weapon, (void)distance, (void)splash;
        return 0;
    }
    virtual void OnKilledBy(TunitBalise* killer) { (void)killer; }
    virtual void BeforeDeath() {}
    virtual bool IsStressed() { return false; }
    // Hit points and armour from the unit's soldier characteristics.
    virtual void CreateForUnit(TunitBalise* unit);

    // Logs the death, frees the armour, stops recovering.
    void ReleaseResources() override;

    // ---- timers ----
    // 0.10 to 0.19 s, drawn for every wait.
    double GetTimerWaitEnSecondes() override;
    void OnTimer() override { OnRecoveryTimer(); }

    // ---- hit points ----
    // The armour's share of the hit, then clamping and death; nothing for an invulnerable
    // local camp or a unit already killed.
    void ApplyDamage(bool splash, TunitBalise* source, float damage);
    // Adds delta (negative to wound), clamped into [0, maximum]; starts recovering below the
    // maximum; at 0, the last-moment effect, the killer's effect and the death. Nothing on a
    // network mirror, whose hit points come from its owner.
    void ChangePV(TunitBalise* source, float delta);
    void StopRecovery();

    TunitBalise* GetUnit() const { return FUnit; }
    bool IsDead() const { return FIsDead != 0; }
    // Between reaching 0 and the death or the rescue.
    bool IsDying() const { return FDying; }
    float GetMaxPV() const { return FMaxPV; }
    TArmure* GetArmure() const { return FArmure; }
    bool IsRecovering() const { return FRecoveryTimer != nullptr; }
    double GetLastDamageTime() const { return FLastDamageTime; }
    double GetLastRecoveryTime() const { return FLastRecoveryTime; }
    // When the recovery timer comes due on its layer's clock; 0 when there is none or it waits
    // for its first turn.
    double GetRecoveryDueTime() const;
    // A saved unit's wound and recovery times back, on the clocks the save restored: its recovery
    // goes on at its point in the cycle, not from the load. Called once its hit points are back.
    void RestoreFightTimes(double lastDamageTime, double lastRecoveryTime, double recoveryDueTime);

    // "<unit>: <message>" to the developer messages, when the combat log is on.
    void Log(const std::string& message) const;
    static bool IsCombatLogOn();

protected:
    static double Now();
    // Kills the timer once the hit points are full, or when the unit does not recover.
    void StopRecoveryIfDone();
    float RecoveryTime() const;

    TunitBalise* FUnit = nullptr;
    uint8_t FIsDead = 0;
    TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes* FRecoveryTimer = nullptr;
    TArmure* FArmure = nullptr;
    double FLastRecoveryTime = 0;
    float FMaxPV = 0;
    double FLastDamageTime = 0;
    // A wound while the last-moment effect runs only clamps: the effect of a neighbour's death
    // blast must not start this death again.
    bool FDying = false;
};

// The rules of a warrior: its hit points are the unit's named value (mirrored to the peers),
// its death runs the type's death effects.
class TFightRulesPlugInWarrior : public TFightRulesPlugIn {
    XAL_CLASS(TFightRulesPlugInWarrior, TFightRulesPlugIn)
public:
    void CreateForUnit(TunitBalise* unit) override;
    void SetPV(float v) override;
    float GetPV() override;
    void OnRecoveryTimer() override;
    int32_t ReceiveWeaponHit(TunitBalise* attacker, TWeaponCarac* weapon, float distance, bool splash) override;
    void OnKilledBy(TunitBalise* killer) override;
    void BeforeDeath() override;
    // Wounded in the last 15 s, after the current order was given.
    bool IsStressed() override;

    TAdditionalPropertySingle* GetPVProperty() const { return FPV; }

    // The fixed factors of a hit from the attacker's place on the victim's.
    static float HeightFactor(const TD3DVector& attacker, const TD3DVector& victim);
    static float FloorFactor(TunitBalise* attacker, TunitBalise* victim);

private:
    // The hit is heard and seen by the camps around.
    static void PerceiveHit(TunitBalise* attacker, TunitBalise* victim, bool silent);

    // The unit's property list owns it.
    TAdditionalPropertySingle* FPV = nullptr;
    // Set and read when the unit has no property list (a unit made outside the factories).
    float FPVValue = 0;
};

// What the units' combat keeps for the program's run.
struct TCombatContext {
    // The name of the hit-point property (the string object "DefaultConst/ObjectStringPV").
    TXALBString* PVName = nullptr;
    // The combat's own name object, when data has none; kept for the program's run.
    TXALBString* OwnPVName = nullptr;
    // The layer recovery runs on; nil: "ZODOZ Divers".
    IITaskLayer* RecoveryLayer = nullptr;
    // The local player's camp takes no damage (a developer switch, off by default).
    bool InvulnerabiliteCampJoueur = false;
    // The total-power army evaluator made at start-up (the database names it).
    TSuperXalObject* PuissanceTotale = nullptr;
};
TCombatContext& CombatContext();
