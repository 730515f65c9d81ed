/*
 * Turns a weapon hit into lost hit points, then into recovery or death. ReceiveWeaponHit scales
 * the weapon's damage by spells, height and floor and hands it to ApplyDamage, where the armour
 * changes the hit points; ChangePV then clamps them, starts the recovery timer and runs the death.
 * CreateForUnit has to come first, since it sets the unit, the maximum and the armour that these
 * steps read. The base class keeps the order of events, while the warrior class stores the points,
 * regains them on each timer tick and launches the death effects through the virtual calls.
 */
#include "units/combat/FightRulesPlugIn.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "effects/EffectsImports.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/properties/EffetAdditionalPropertyClasses.h"
#include "effects/selectors/CibleSelectionneurs.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "platform/Random.h"
#include "qdl/model/XALBObjects.h"
#include "units/combat/Armure.h"
#include "units/combat/ArmureDescriptor.h"
#include "units/combat/SoldatCarac.h"
#include "units/combat/WeaponCarac.h"
#include "world/WorldContext.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherRectangle.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/MobilePosition.h"
#include "world/movement/GameWorldIterators.h"
#include "world/quadtree/QuadTree.h"
#include "world/units/Camp.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TFightRulesPlugIn)
XAL_MARK_INTERNAL(TFightRulesPlugIn)
XAL_IMPLEMENT_CLASS(TFightRulesPlugInWarrior)
XAL_MARK_INTERNAL(TFightRulesPlugInWarrior)

namespace {
// A wound older than this no longer stresses the unit.
constexpr double kCombatStressSeconds = 15;
// The last damage of a new unit lies this far back, so that it starts calm.
constexpr double kCombatCalmAtCreation = 300;
// A recovery time beyond this means the unit does not recover.
constexpr float kCombatNoRecovery = 10000;

std::string CombatFloatText(double v) {
    char buf[32];
    // Fifteen significant digits without trailing zeros: 12.5 prints as 12.5, but a float 0.1
    // widened to double shows as 0.100000001490116.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::string CombatUnitName(TunitBalise* unit) {
    if (!unit) return "?";
    std::string name = GetQDLName(unit);
    if (name.empty() && unit->GetUnitType()) name = GetQDLName(unit->GetUnitType());
    return name.empty() ? unit->ClassName() : name;
}

TPlancher* CombatFloorOf(TunitBalise* unit) {
    TMobilePosition* p = unit ? unit->GetMobilePosition() : nullptr;
    return p ? p->GetPlancher() : nullptr;
}

// The world case of a coordinate (of the arena's case size while no world is loaded).
int32_t CombatCaseOf(float v) {
    // Both ways take the case below, not the one nearer zero, in the fallback at least: half a
    // case under zero gives -1, so cases 0 and -1 stay distinct.
    if (TGameWorld* w = CurrentGameWorld()) return w->CaseIndexOf(v);
    return int32_t(std::floor(v / TGameWorld::kSizeCase));
}

TD3DVector CombatPositionOf(TunitBalise* unit) {
    TD3DVector p{};
    unit->GetPosition(p);
    return p;
}

// Launches an effect on the unit's own position mobile, with the unit's own context.
void CombatLaunchOnUnit(TEffetDescriptor* effet, TunitBalise* unit) {
    TMobile* mobile = unit ? unit->GetMobilePosition() : nullptr;
    // Tested before the context is created, so a unit without a position mobile allocates nothing.
    if (!effet || !mobile) return;
    TEffetContextParam* context = unit->CreateEffetContextParam();
    context->SetOwnerMobile(mobile);
    auto* launcher = XalNew<TLauncher_EffetQDL>();
    launcher->SetEffet(effet);
    launcher->LaunchOnMobile(mobile, context, nullptr);
    XalFree(launcher);
}

TMortDescriptorComponent* CombatMortOf(TunitBalise* unit) {
    auto* type = unit ? dynamic_cast<TTypeWarrior*>(unit->GetUnitType()) : nullptr;
    return type ? type->MortDescriptorComponent : nullptr;
}

TCampNeutre* CombatNeutralCamp() {
    TNewList* camps = WorldContext().CampList;
    for (int i = 0; camps && i < camps->GetCount(); ++i)
        if (auto* c = dynamic_cast<TCampNeutre*>(static_cast<TSuperXalObject*>(camps->GetItem(i)))) return c;
    return nullptr;
}
}  // namespace

TCombatContext& CombatContext() {
    // Built on the first call, so code that runs during start-up can use it whatever the order of
    // initialisation.
    static TCombatContext context;
    return context;
}

TFightRulesPlugIn* FightRulesOf(TunitBalise* unit) {
    auto* u = dynamic_cast<IIFightRulesUnit*>(unit);
    return u ? u->GetFightRulesPlugIn() : nullptr;
}

TSoldatCarac* SoldatCaracOf(TunitBalise* unit) {
    if (!unit) return nullptr;
    // A unit that answers the interface with null falls through to its type, like one that does
    // not answer it at all.
    if (auto* u = dynamic_cast<IIFightRulesUnit*>(unit))
        if (TSoldatCarac* own = u->GetSoldatCarac()) return own;
    auto* type = dynamic_cast<TTypeWarrior*>(unit->GetUnitType());
    return type ? dynamic_cast<TSoldatCarac*>(type->SoldatCarac) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TFightRulesPlugIn

double TFightRulesPlugIn::Now() {
    const TCFFlags* f = CFFlags();
    return f ? f->FGameTime : 0;
}

bool TFightRulesPlugIn::IsCombatLogOn() {
    const TCFFlags* f = CFFlags();
    return f && f->FXalLogCombat;
}

void TFightRulesPlugIn::Log(const std::string& message) const {
    // The argument is built before this test runs, so callers with a costly message ask
    // IsCombatLogOn themselves first.
    if (IsCombatLogOn()) SendDebugMessage(CombatUnitName(FUnit) + ": " + message);
}

void TFightRulesPlugIn::CreateForUnit(TunitBalise* unit) {
    FUnit = unit;
    // At game time 20 this gives -280: the 300 s since then exceed the stress limit, so IsStressed
    // starts false.
    FLastDamageTime = Now() - kCombatCalmAtCreation;
    TSoldatCarac* carac = SoldatCaracOf(unit);
    // A unit without characteristics has the default ones: one hit point.
    SetPV(carac ? carac->PV : 1.0f);
    // Read back through the virtual getter, so the maximum is what the subclass really stored.
    FMaxPV = GetPV();
    if (carac && carac->ArmureDescriptor) FArmure = carac->ArmureDescriptor->CreateArmure(unit);
    // Covers a missing descriptor as well as one that returned no armour. ApplyDamage without an
    // armour would leave the points unchanged.
    if (!FArmure) FArmure = XalNew<TArmureConstante>();
    if (IsCombatLogOn()) Log("Creation avec " + CombatFloatText(FMaxPV) + " PV");
}

void TFightRulesPlugIn::ReleaseResources() {
    Log("Mort");
    XalFreeAndNil(FArmure);
    // The timer calls back into this object, so it has to be killed before the object goes.
    StopRecovery();
    TSuperXalObject::ReleaseResources();
}

// The uneven wait does not change the recovery rate, because OnRecoveryTimer regains by elapsed
// time and not by tick.
double TFightRulesPlugIn::GetTimerWaitEnSecondes() { return 0.1 + XalRandom(10) / 100.0; }

float TFightRulesPlugIn::RecoveryTime() const {
    TSoldatCarac* carac = SoldatCaracOf(FUnit);
    // The seconds a full recovery from nothing would take, looked up afresh on each call; 0 stands
    // for no recovery.
    return carac ? carac->TempRecupSec : 0;
}

void TFightRulesPlugIn::StopRecovery() {
    if (FRecoveryTimer) FRecoveryTimer->Kill();
    // ChangePV takes a null pointer as leave to create a timer, so without this line a later wound
    // would never start recovery again.
    FRecoveryTimer = nullptr;
}

double TFightRulesPlugIn::GetRecoveryDueTime() const {
    return FRecoveryTimer && !FRecoveryTimer->IsTaskDead() ? FRecoveryTimer->GetDueTime() : 0;
}

void TFightRulesPlugIn::RestoreFightTimes(double lastDamageTime, double lastRecoveryTime, double recoveryDueTime) {
    // No timer is created here, only rescheduled: ChangePV makes it when the points come back
    // below the maximum, and stamps a recovery time that the saved one must replace.
    FLastDamageTime = lastDamageTime;
    FLastRecoveryTime = lastRecoveryTime;
    // A due time already past (or none: the timer had just started) is the next turn, where
    // the timer's creation put it.
    const double now = Now();
    if (FRecoveryTimer && !FRecoveryTimer->IsTaskDead() && recoveryDueTime > now) {
        // The first call takes a delay and the second an absolute time: due at 50.12 with now at
        // 50, they get 0.12 and 50.12.
        FRecoveryTimer->ScheduleAt(recoveryDueTime - now);
        FRecoveryTimer->SetDueTime(recoveryDueTime);
    }
}

void TFightRulesPlugIn::StopRecoveryIfDone() {
    const float t = RecoveryTime();
    // The negated test also stops on a time that is not a number. Exactly 10000 still recovers, in
    // step with the test in OnRecoveryTimer.
    if (GetPV() >= FMaxPV || !(t > 0) || t > kCombatNoRecovery) StopRecovery();
}

void TFightRulesPlugIn::ApplyDamage(bool splash, TunitBalise* source, float damage) {
    // The camp is tested for null first, or a unit without a camp would match a local camp that is
    // not set.
    if (CombatContext().InvulnerabiliteCampJoueur && FUnit && FUnit->GetCamp() &&
        FUnit->GetCamp() == WorldContext().LocalCamp)
        return;
    // FDying is not tested: a hit during the last-moment effect still lowers the points, and
    // ChangePV then leaves after clamping.
    if (FIsDead || !FUnit || !FUnit->IsAlive()) return;
    const float before = GetPV();
    float pv = GetPV();
    // The armour works on the local copy by reference. The result is not clamped yet: -20 is
    // stored as such and becomes 0 in ChangePV.
    if (FArmure) FArmure->ApplyTo(pv, splash, source, damage);
    SetPV(pv);
    // Every wound: the line is made only for a log that is on.
    if (IsCombatLogOn())
        Log("Blessure recue, PV passe de " + CombatFloatText(before) + " a " + CombatFloatText(GetPV()));
    // Stamped first: the death below may free these rules.
    FLastDamageTime = Now();
    // The loss is already stored, so a delta of 0 asks only for the clamp, the recovery timer and
    // the death.
    ChangePV(source, 0);
}

void TFightRulesPlugIn::ChangePV(TunitBalise* source, float delta) {
    if (!FUnit || FUnit->GetIsReseau()) return;
    float pv = GetPV() + delta;
    if (!(pv > 0)) pv = 0;  // not a number counts as nothing left
    if (pv > FMaxPV) pv = FMaxPV;
    SetPV(pv);
    // The points are stored before this exit, so a heal made by the last-moment effect counts when
    // they are read again after BeforeDeath.
    if (FDying || FIsDead) return;
    // A killing blow starts the timer too, so a unit rescued at the last moment goes on to
    // recover.
    if (pv < FMaxPV && !FRecoveryTimer) {
        IITaskLayer* layer = CombatContext().RecoveryLayer;
        if (!layer) layer = CalqueDivers();
        if (layer) {
            // Without this stamp the first tick would also regain the time since the previous
            // recovery, or since 0.
            FLastRecoveryTime = Now();
            FRecoveryTimer = TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes::Create(this, layer, this);
        }
    }
    if (pv > 0) return;
    // Set before the effect is launched, so that a nested ChangePV cannot enter the death a second
    // time.
    FDying = true;
    SetPV(0);
    BeforeDeath();
    // Anything above 0 now cancels the death; the killer's effect has not run yet, so there is
    // nothing to take back.
    if (GetPV() > 0) {
        FDying = false;
        return;
    }
    if (source) OnKilledBy(source);
    // Set before Die, so that hits arriving while the unit dies are refused by ApplyDamage.
    FIsDead = 1;
    FDying = false;
    // Nothing of these rules is touched after the death: the unit's kill frees them.
    TunitBalise* unit = FUnit;
    if (unit->IsAlive()) unit->Die();
}

// ---------------------------------------------------------------------------------------------
// TFightRulesPlugInWarrior

void TFightRulesPlugInWarrior::CreateForUnit(TunitBalise* unit) {
    // The property has to exist before the base creation, which stores the first points through
    // SetPV; added later, it would miss them, as they would sit in FPVValue.
    if (GetAdditionalPropertyList(unit, true)) {
        FPV = XalNew<TAdditionalPropertySingle>();
        FPV->PropertyName = CombatContext().PVName;
        FPV->GenerateMirror = true;
        // Guaranteed: a lost announcement would leave the copies' count wrong until the next
        // wound, and the latency already bounds how often a unit announces.
        FPV->NonGuaranteedMirror = false;
        FPV->LatenceEnSecondesMirror = 0.5f;
        AddAdditionalProperty(unit, FPV);
    }
    TFightRulesPlugIn::CreateForUnit(unit);
    // The maximum is known only once the base creation has read the characteristics.
    if (FPV) FPV->SetMaxValue(FMaxPV);
}

void TFightRulesPlugInWarrior::SetPV(float v) {
    if (FPV) FPV->SetValue(v);
    else FPVValue = v;
}

float TFightRulesPlugInWarrior::GetPV() { return FPV ? FPV->Value : FPVValue; }

void TFightRulesPlugInWarrior::OnRecoveryTimer() {
    if (!dynamic_cast<IIWarriorUnit*>(FUnit)) return;
    const double now = Now();
    const double elapsed = now - FLastRecoveryTime;
    // The time advances on every tick: time spent at 1 point or less is never regained later.
    FLastRecoveryTime = now;
    const float t = RecoveryTime();
    const float pv = GetPV();
    // Strictly above 1: a unit left with exactly 1 point stays there until something else heals
    // it.
    if (pv > 1.0f && t > 0 && t <= kCombatNoRecovery) {
        // With a maximum of 100 and a recovery time of 50 s, a tick after 0.15 s regains 0.15 *
        // 100 / 50 = 0.3 points.
        const float regained = float(elapsed * FMaxPV / t);
        const float next = std::min(pv + regained, FMaxPV);
        // Set directly and not through ChangePV: the value is already capped and above 1, so
        // neither clamp nor death can apply.
        if (next != pv) SetPV(next);
    }
    StopRecoveryIfDone();
}

float TFightRulesPlugInWarrior::HeightFactor(const TD3DVector& attacker, const TD3DVector& victim) {
    const float dxy = VecDistanceXYFast(attacker, victim);
    const float dz = attacker.z - victim.z;
    const float sizeCase = TGameWorld::kSizeCase;
    // Within one case on the plane and at most half a case higher, height does not count. An
    // attacker below the victim has a negative dz and ends at 1 as well, so shooting upwards costs
    // nothing.
    if (!(dxy > sizeCase || dz > sizeCase / 2)) return 1.0f;
    // Steepest first, since a steep slope also passes the weaker tests. At 1000 apart on the
    // plane, 600 higher gives 1.2, 300 gives 1.1 and exactly 200 gives 1.
    if (dz > dxy) return 1.3f;
    if (dz > dxy / 2) return 1.2f;
    if (dz > dxy / 5) return 1.1f;
    return 1.0f;
}

float TFightRulesPlugInWarrior::FloorFactor(TunitBalise* attacker, TunitBalise* victim) {
    TPlancher* a = CombatFloorOf(attacker);
    TPlancher* v = CombatFloorOf(victim);
    // The victim's floor changes the damage only when the attacker stands on another floor; on a
    // shared one both have the same cover.
    if (!a || !v || a == v) return 1.0f;
    auto* rectangle = dynamic_cast<TPlancherRectangle*>(v);
    return rectangle ? rectangle->MultiplicateurDommageRecu : 1.0f;
}

void TFightRulesPlugInWarrior::PerceiveHit(TunitBalise* attacker, TunitBalise* victim, bool silent) {
    TCamp* attackerCamp = attacker->GetCamp();
    TCamp* victimCamp = victim->GetCamp();
    if (!attackerCamp || !victimCamp) return;
    const TD3DVector a = CombatPositionOf(attacker), v = CombatPositionOf(victim);
    const int32_t ax = CombatCaseOf(a.x), ay = CombatCaseOf(a.y);
    // Done for a silent weapon too: silence only suppresses the noise marks below.
    if (TQuadTreeHead* q = victimCamp->GetVisionQuadTree()) q->Mark(ax, ay);
    if (!silent) {
        TNewList* camps = WorldContext().CampList;
        for (int i = 0; camps && i < camps->GetCount(); ++i) {
            auto* camp = dynamic_cast<TCamp*>(static_cast<TSuperXalObject*>(camps->GetItem(i)));
            if (!camp || TCamp::AreFriends(camp, attackerCamp)) continue;
            TQuadTreeHead* enemies = camp->GetEnnemyQuadTree();
            // A camp whose enemy tree already has a recent mark on this case gets no noise mark
            // for it.
            if (enemies && enemies->IsMarkedSince(ax, ay, 4.0)) continue;
            if (TQuadTreeHead* noise = camp->GetShotsQuadTree()) noise->Mark(ax, ay);
        }
    }
    if (TCampNeutre* neutral = CombatNeutralCamp())
        if (TQuadTreeHead* combat = neutral->GetCombatQuadTree()) {
            // Both ends of the shot are marked, whichever camps are fighting and however quiet the
            // weapon.
            combat->Mark(ax, ay);
            combat->Mark(CombatCaseOf(v.x), CombatCaseOf(v.y));
        }
}

int32_t TFightRulesPlugInWarrior::ReceiveWeaponHit(TunitBalise* attacker, TWeaponCarac* weapon, float distance,
                                                   bool splash) {
    // Without a weapon the damage is 0 but the hit goes on: it is still perceived, and ApplyDamage
    // still stamps the wound time.
    float dmg = weapon ? float(weapon->ComputeDamage(attacker, splash, distance)) : 0;
    if (attacker) {
        if (auto* u = dynamic_cast<IIFightRulesUnit*>(attacker))
            if (IIDamageModificator* spells = u->GetDamageModificator()) dmg = spells->ModifyDamageInflige(dmg);
        PerceiveHit(attacker, FUnit, weapon && weapon->Silencieux);
        const float h = HeightFactor(CombatPositionOf(attacker), CombatPositionOf(FUnit));
        const float f = FloorFactor(attacker, FUnit);
        // For 25 damage, a height factor of 1.1 and a floor factor of 0.5 give 13.75, rounded to
        // 14. The victim's spells work on that rounded value.
        dmg = float(RoundHalfUp(double(dmg) * h * f));
    }
    if (auto* u = dynamic_cast<IIFightRulesUnit*>(FUnit))
        if (IIDamageModificator* spells = u->GetDamageModificator()) dmg = spells->ModifyDamageRecu(dmg);
    // The bounds fit a 32-bit integer, so the conversion cannot overflow. The result is cut to a
    // whole number and taken before the armour: 11.2 returns 11, while ApplyDamage gets 11.2.
    const int32_t result = std::isfinite(dmg) ? int32_t(std::clamp(dmg, -2e9f, 2e9f)) : 0;
    // Comes last because a death inside may free these rules; only the local result is used
    // afterwards.
    if (!FUnit->GetIsReseau()) ApplyDamage(splash, attacker, dmg);
    return result;
}

void TFightRulesPlugInWarrior::BeforeDeath() {
    TMortDescriptorComponent* mort = CombatMortOf(FUnit);
    if (mort && mort->EffetAvantMort) CombatLaunchOnUnit(mort->EffetAvantMort, FUnit);
}

void TFightRulesPlugInWarrior::OnKilledBy(TunitBalise* killer) {
    TMortDescriptorComponent* mort = CombatMortOf(FUnit);
    if (!mort || !mort->EffetOnKiller || !killer) return;
    if (!killer->GetIsReseau()) {
        CombatLaunchOnUnit(mort->EffetOnKiller, killer);
        return;
    }
    // The killer's owner runs the effect: sent addressed to the killer's identifier.
    if (!killer->GetUnitID()) return;
    auto* selector = XalNew<TFromUnitID_CibleSelectionneur>();
    auto* id = XalNew<TUnitID>();
    id->PlayerID = killer->GetUnitID()->PlayerID;
    id->UnitIndex = killer->GetUnitID()->UnitIndex;
    selector->UnitIdList->Add(id);
    auto* effet = XalNew<TEffetDescriptorSurCible>();
    effet->Cible = selector;
    // A clone, because the wrapper is sent or freed with its content while the type keeps its own
    // effect for later deaths.
    effet->Effet = static_cast<TEffetDescriptor*>(mort->EffetOnKiller->Clone());
    const TEffectsImports& imports = EffectsImports();
    if (imports.SendEffet) imports.SendEffet(effet, killer->GetUnitID(), true);
    else FreeAdditionalPropertyMirrorEffet(effet);
}

bool TFightRulesPlugInWarrior::IsStressed() {
    const double since = Now() - FLastDamageTime;
    if (since > kCombatStressSeconds) return false;
    auto* u = dynamic_cast<IIFightRulesUnit*>(FUnit);
    // Wounded at 100, a unit ordered at 95 is stressed up to and including 115; an order at 105
    // ends the stress at once. A unit with no order time is judged by the wound alone.
    return !u || FLastDamageTime > u->GetOrderTime();
}
