#include "units/combat/WeaponCarac.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/XalSingleTable.h"
#include "foundation/math/XalSingleTableComponent.h"
#include "units/combat/Damage.h"
#include "world/grid/GameWorld.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TWeaponCarac)
void TWeaponCarac::BindProperties(TPropertyBinder<TWeaponCarac>& b) {
    b.prop("DamageDescriptor", &TWeaponCarac::DamageDescriptor).owned();
    b.prop("SplashRayon_Case", &TWeaponCarac::SplashRayon_Case);
    b.prop("SplashSingleTable", &TWeaponCarac::SplashSingleTable).owned();
    b.prop("Silencieux", &TWeaponCarac::Silencieux);
}

void TWeaponCarac::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // Loaded again: the new descriptor's damage replaces the old.
    XalFreeAndNil(FDamage);
    if (DamageDescriptor) FDamage = DamageDescriptor->CreateDamage();
}

void TWeaponCarac::ReleaseResources() {
    XalFreeAndNil(FDamage);
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

float TWeaponCarac::GetSplashRadius() const { return SplashRayon_Case * TGameWorld::kSizeCase; }

int32_t TWeaponCarac::ComputeDamage(TunitBalise* attacker, bool splash, float distance) const {
    // Characteristics whose descriptor came after their load notification (an inline object of a
    // data file) make their damage at the first hit.
    if (!FDamage && DamageDescriptor) FDamage = DamageDescriptor->CreateDamage();
    float base = FDamage ? FDamage->GetDamage(attacker, splash) : 0;
    const float radius = GetSplashRadius();
    const TXalSingleTable* table = SplashSingleTable ? SplashSingleTable->GetTable() : nullptr;
    if (table && radius > 0) {
        const int32_t n = table->GetCount();
        // Compared as doubles: a distance far beyond the radius must not overflow the index.
        const double index = std::trunc(double(n) * double(distance) / double(radius));
        base = index < n && index >= 0 ? base * table->GetValue(int32_t(index)) : 0;
    }
    if (!std::isfinite(base)) return 0;
    // Data may give any value: the integer never overflows.
    return int32_t(std::nearbyint(std::clamp(double(base), -2e9, 2e9)));
}
