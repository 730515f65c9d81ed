/*
 * Turns the landing of a shot into wounds. The one-target applicator hits the unit aimed at or,
 * given only a point, the nearest woundable unit of another camp; the splash applicator works
 * through the warriors around the impact. Either way the victim's fight rules return the damage,
 * and a survivor then gets the impact effect of its type. Victims are gathered before the first
 * hit, since a hit can kill units and disturb the shared iterator. Weapon characteristics come
 * through Descriptor, which must be set beforehand.
 */
#include "units/weapons/WeaponDamageApplicator.h"

#include <cmath>
#include <cstdio>

#include "effects/descriptors/Launchers.h"
#include "effects/types/TypeWarrior.h"
#include "units/combat/FightRulesPlugIn.h"
#include "units/combat/SoldatCarac.h"
#include "units/combat/WeaponCarac.h"
#include "units/weapons/WeaponDescriptor.h"
#include "world/WorldContext.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/MobilePosition.h"
#include "world/movement/GameWorldIterators.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TWeaponDamageApplicator)
XAL_MARK_INTERNAL(TWeaponDamageApplicator)
XAL_IMPLEMENT_CLASS(TWeaponDamageApplicatorGeneric)
XAL_MARK_INTERNAL(TWeaponDamageApplicatorGeneric)
XAL_IMPLEMENT_CLASS(TWeaponDamageApplicator_UneCibleToucheToujours)
XAL_MARK_INTERNAL(TWeaponDamageApplicator_UneCibleToucheToujours)
XAL_IMPLEMENT_CLASS(TWeaponDamageApplicator_Splash)
XAL_MARK_INTERNAL(TWeaponDamageApplicator_Splash)

namespace {
// A shell fragment finds its victim within half a case of the impact.
constexpr float kApplicatorShardRadius = 340;
// Start value of the nearest search, far above the 340 within which candidates are gathered, so
// the first eligible one always replaces it.
constexpr float kApplicatorFarAway = 10000000;

TD3DVector ApplicatorPositionOf(TunitBalise* unit) {
    TD3DVector p{};
    unit->GetPosition(p);
    return p;
}
TPlancher* ApplicatorFloorOf(TunitBalise* unit) {
    TMobilePosition* p = unit ? unit->GetMobilePosition() : nullptr;
    return p ? p->GetPlancher() : nullptr;
}
TD3DVector ApplicatorHeading(const TD3DMatrix& m) {
    // Row 0 of the shot's matrix is its forward axis; normalising removes any scale.
    TD3DVector x{m.m[0][0], m.m[0][1], m.m[0][2]};
    VecNormalize(x);
    return x;
}

// The warriors within the radius, held weakly: a death blast among them may kill or free the
// others, and it refills the shared iterator.
TFormationList* ApplicatorVictimsInCircle(const TD3DVector& centre, float radius) {
    // The caller owns the list and must kill it when done.
    auto* victims = XalNew<TFormationList>();
    auto* it = GameWorldIteratorAs<TIterator_SelectWithServices>(TGameWorldIteratorRole::WarriorInCircle);
    if (!it || !CurrentGameWorld()) {
        // No world's cases to ask: every warrior of the unit list is measured.
        TUnitXalList* all = WorldContext().UnitList;
        for (TXalListNode* n = all ? all->Head() : nullptr; n; n = n->GetNext()) {
            auto* u = dynamic_cast<TunitBalise*>(n->GetData());
            // This path does by hand what the circle selection is asked for: living warriors only,
            // with one exactly on the radius included.
            if (u && u->IsAlive() && dynamic_cast<IIWarriorUnit*>(u) &&
                VecDistanceXYFast(centre, ApplicatorPositionOf(u)) <= radius)
                victims->AddLast(u);
        }
        return victims;
    }
    it->SelectInCircle(centre, radius);
    for (int i = 0; i < it->Count(); ++i)
        if (TunitBalise* u = it->Get(i)) victims->AddLast(u);
    return victims;
}

// Takes the first member off the list; nil once it is empty.
TunitBalise* ApplicatorNextVictim(TFormationList* victims) {
    while (victims->Count() > 0) {
        TunitBalise* u = victims->GetUnitAt(0);
        if (!u) return nullptr;
        // Taken off before it is hit, so each call shortens the list and the caller's loop ends
        // even when nobody dies.
        victims->Remove(u);
        return u;
    }
    return nullptr;
}

std::string ApplicatorDistanceText(float d) {
    char buf[32];
    // Rounded to a whole number first: 123.6 is written as 124.
    std::snprintf(buf, sizeof buf, "%.5g", double(std::round(d)));
    return buf;
}
}  // namespace

bool WeaponCanWound(TunitBalise* unit) {
    // Requiring fight rules here lets the splash loop use FightRulesOf on a unit that passed
    // without testing it again.
    if (!unit || !FightRulesOf(unit)) return false;
    TSoldatCarac* carac = SoldatCaracOf(unit);
    if (!carac || !carac->Blessable) return false;
    auto* w = dynamic_cast<IIWeaponTargetUnit*>(unit);
    // A unit without the interface counts as outside any warp.
    return !w || !w->IsInWarp();
}

TWeaponCarac* TWeaponDamageApplicator::GetWeaponCarac() const { return Descriptor ? Descriptor->WeaponCarac : nullptr; }

// ---------------------------------------------------------------------------------------------
// Common

void TWeaponDamageApplicatorGeneric::LaunchWoundEffect(TunitBalise* wounded, int32_t damage, const TD3DVector& impact,
                                                       const TD3DMatrix& shot, bool splash) {
    auto* type = wounded ? dynamic_cast<TTypeWarrior*>(wounded->GetUnitType()) : nullptr;
    TMortDescriptorComponent* mort = type ? type->MortDescriptorComponent : nullptr;
    TEffetDescriptor* effet = mort ? mort->GetImpactEffet(float(damage)) : nullptr;
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = GetLauncherToutEnUn();
    // A missing link anywhere in the chain, from the unit's type to the launcher, means no effect
    // is shown; the damage has already been dealt by then.
    if (!effet || !launcher) return;
    TD3DVector at = impact;
    TD3DVector heading = ApplicatorHeading(shot);
    if (splash) {
        wounded->GetAimPosition(at);
        TD3DVector away{at.x - impact.x, at.y - impact.y, at.z - impact.z};
        // With the impact at the origin and the aim point at (30, 40, 0) the effect faces (0.6,
        // 0.8, 0). When the two coincide there is no direction to take, and the shot's own heading
        // stays.
        if (VecLengthSquared(away) > 0) {
            VecNormalize(away);
            heading = away;
        }
    }
    launcher->LaunchAtPosition(effet, at, heading, nullptr, ApplicatorFloorOf(wounded), nullptr, false);
}

void TWeaponDamageApplicatorGeneric::HitDirect(TunitBalise* target, TunitBalise* shooter, const TD3DVector& impact,
                                               const TD3DMatrix& shot, const char* logText) {
    TFightRulesPlugIn* rules = FightRulesOf(target);
    if (!rules) return;
    if (TFightRulesPlugIn::IsCombatLogOn()) rules->Log(logText);
    // A direct hit passes distance 0 and false, where the splash passes the measured distance and
    // true.
    const int32_t damage = rules->ReceiveWeaponHit(shooter, GetWeaponCarac(), 0, false);
    // The hit may have killed and freed the target: its wound effect needs it alive.
    if (target->IsAlive()) LaunchWoundEffect(target, damage, impact, shot, false);
}

// ---------------------------------------------------------------------------------------------
// One target

void TWeaponDamageApplicator_UneCibleToucheToujours::ApplyOnUnit(TunitBalise* target, const TD3DVector& impact,
                                                                 TunitBalise* shooter, const TD3DMatrix& shot,
                                                                 TCamp* shooterCamp) {
    (void)shooterCamp;
    // A target that cannot be wounded absorbs the shot: no neighbour is searched for in its place.
    if (WeaponCanWound(target)) HitDirect(target, shooter, impact, shot, "Blessure directe recue");
}

void TWeaponDamageApplicator_UneCibleToucheToujours::ApplyAtPosition(const TD3DVector& impact, const TD3DMatrix& shot,
                                                                     TunitBalise* shooter, TCamp* shooterCamp) {
    if (!shooter || !shooter->IsAlive()) return;
    // The camp kept from firing time wins over the shooter's present one, which serves only when
    // none was kept.
    TCamp* camp = shooterCamp ? shooterCamp : shooter->GetCamp();
    TFormationList* candidates = ApplicatorVictimsInCircle(impact, kApplicatorShardRadius);
    TunitBalise* nearest = nullptr;
    float best = kApplicatorFarAway;
    for (int i = 0; i < candidates->Count(); ++i) {
        TunitBalise* u = candidates->GetUnitAt(i);
        // The camp test is skipped when no camp is known, so units are then not spared by camp.
        if (!u || !u->IsAlive() || (camp && u->GetCamp() == camp) || !WeaponCanWound(u)) continue;
        const float d = VecDistanceXYFast(impact, ApplicatorPositionOf(u));
        // The strict comparison keeps the earlier of two equals: with distances 200, 120 and 120
        // the second candidate is chosen.
        if (d < best) {
            best = d;
            nearest = u;
        }
    }
    // The hit waits until the search is over, so nothing dies while the candidates are being
    // compared.
    if (nearest) HitDirect(nearest, shooter, impact, shot, "Blessure directe recue par eclat");
    candidates->Kill();
}

// ---------------------------------------------------------------------------------------------
// Splash

void TWeaponDamageApplicator_Splash::ApplyOnUnit(TunitBalise* target, const TD3DVector& impact, TunitBalise* shooter,
                                                 const TD3DMatrix& shot, TCamp* shooterCamp) {
    TCamp* camp = shooterCamp ? shooterCamp : (shooter ? shooter->GetCamp() : nullptr);
    // ApplyAtPosition skips the shooter's camp, so a friendly unit aimed at on purpose is hit
    // here. An enemy target is left to the splash, which keeps it from being hit twice. Without a
    // shooter the friendly target is spared too.
    if (shooter && camp && target->GetCamp() == camp && WeaponCanWound(target))
        HitDirect(target, shooter, impact, shot, "Blessure splash recue");
    ApplyAtPosition(impact, shot, shooter, shooterCamp);
}

void TWeaponDamageApplicator_Splash::ApplyAtPosition(const TD3DVector& impact, const TD3DMatrix& shot,
                                                     TunitBalise* shooter, TCamp* shooterCamp) {
    // A null shooter passes, since Impact sends null for one that died in flight; only a shooter
    // given but dead stops the splash.
    if (shooter && !shooter->IsAlive()) return;
    TWeaponCarac* carac = GetWeaponCarac();
    if (!carac) return;
    // A shooter that died in flight still spares the camp it shot for.
    TCamp* camp = shooterCamp ? shooterCamp : (shooter ? shooter->GetCamp() : nullptr);
    TFormationList* victims = ApplicatorVictimsInCircle(impact, carac->GetSplashRadius());
    while (TunitBalise* u = ApplicatorNextVictim(victims)) {
        // Life is tested again for each victim, because an earlier hit in this loop may have
        // killed it since the list was filled.
        if (!u->IsAlive() || (camp && u->GetCamp() == camp) || !WeaponCanWound(u)) continue;
        if (shooter && !shooter->IsAlive()) break;  // killed by a blast among the victims
        TFightRulesPlugIn* rules = FightRulesOf(u);
        const float distance = VecDistanceXYFast(impact, ApplicatorPositionOf(u));
        // The test comes first so that the text is built only when the log is on.
        if (TFightRulesPlugIn::IsCombatLogOn())
            rules->Log("Blessure splash recue (distance = " + ApplicatorDistanceText(distance) + ")");
        const int32_t damage = rules->ReceiveWeaponHit(shooter, carac, distance, true);
        if (u->IsAlive()) LaunchWoundEffect(u, damage, impact, shot, true);
    }
    victims->Kill();
}
