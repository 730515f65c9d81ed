#pragma once
// A weapon's characteristics as the fight rules read them: its damage, its splash radius and
// the table that weakens the splash with the distance, and whether it is heard.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TDamage;
class TDamageDescriptor;
class TXalSingleTableComponent;
class TunitBalise;

class TWeaponCarac : public TSuperXalObject {
    XAL_CLASS(TWeaponCarac, TSuperXalObject)
public:
    // Keeps the damage object of the damage descriptor, when there is one.
    void XalLoaded() override;
    void ReleaseResources() override;

    // The splash radius in world units.
    float GetSplashRadius() const;
    // The damage of a hit at that distance from the impact: the damage object's, weakened by
    // the splash table's entry for the distance (nothing at or beyond the radius), rounded
    // to the nearest integer, halves to even.
    int32_t ComputeDamage(TunitBalise* attacker, bool splash, float distance) const;
    TDamage* GetDamage() const { return FDamage; }

    // Inline values are the weapon's; named ones the database's.
    TDamageDescriptor* DamageDescriptor = nullptr;
    float SplashRayon_Case = 0;
    TXalSingleTableComponent* SplashSingleTable = nullptr;
    bool Silencieux = false;

private:
    mutable TDamage* FDamage = nullptr;
};
