/*
 * Answers yes or no questions about the order passed in as the parameter object.
 * TConditionContextReader casts that object to one of two order classes and takes its effect
 * context, from which the launching unit and, for one context class, the target unit are read.
 * Most Evaluate methods then compare the launcher's camp, scanner, position or mode with the game
 * state. TConditionParamObjectEgalA instead looks at the object the order was launched with. A
 * link that is missing along the way gives false rather than an error.
 */
#include "effects/conditions/ContextConditions.h"

#include <cmath>

#include "effects/conditions/ConditionServices.h"
#include "effects/conditions/EffetWaitForCondition.h"
#include "effects/context/EffetContextParamKardun.h"
#include "foundation/services/CFFlags.h"
#include "world/grid/GameWorld.h"
#include "world/movement/EnnemyScanner.h"
#include "world/movement/GameWorldIterators.h"
#include "world/quadtree/QuadTree.h"
#include "world/units/Camp.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TConditionUniteJoueur)
XAL_IMPLEMENT_CLASS(TConditionUniteIA)
XAL_IMPLEMENT_CLASS(TConditionUniteNeutre)
XAL_IMPLEMENT_CLASS(TConditionModeSentinelle)
XAL_IMPLEMENT_CLASS(TConditionEnnemyDetected)
XAL_IMPLEMENT_CLASS(TConditionEnnemySeen)
XAL_IMPLEMENT_CLASS(TConditionZoneDeCombat)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionForEffetCibleACourtePortee)
void TConditionForEffetCibleACourtePortee::BindProperties(TPropertyBinder<TConditionForEffetCibleACourtePortee>& b) {
    b.prop("CourtePortee", &TConditionForEffetCibleACourtePortee::CourtePortee);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionForEffetCiblePlusHautQue)
void TConditionForEffetCiblePlusHautQue::BindProperties(TPropertyBinder<TConditionForEffetCiblePlusHautQue>& b) {
    b.prop("AngleLimiteEnDegresAuDessusDeLHorizontale",
           &TConditionForEffetCiblePlusHautQue::AngleLimiteEnDegresAuDessusDeLHorizontale);
    b.prop("Altitude", &TConditionForEffetCiblePlusHautQue::Altitude);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionParamObjectEgalA)
namespace {
using CondCtx = TConditionContextReader;
}
void TConditionParamObjectEgalA::BindProperties(TPropertyBinder<TConditionParamObjectEgalA>& b) {
    b.prop("ObjectToCompare", &TConditionParamObjectEgalA::ObjectToCompare);
}

namespace {
// A null camp gives false, because dynamic_cast of a null pointer is null.
bool CondIsNeutralCamp(const TCamp* camp) { return dynamic_cast<const TCampNeutre*>(camp) != nullptr; }

// Scans the camp numbers from 0 to kMaxCamps - 1 and returns the first neutral camp. Numbers
// without a camp are passed over by the cast, and null comes back when there is no neutral camp.
TCampNeutre* CondFindNeutralCamp() {
    for (int n = 0; n < kMaxCamps; ++n)
        if (auto* c = dynamic_cast<TCampNeutre*>(TCamp::GetCampByNumero(n))) return c;
    return nullptr;
}

// The object an order was launched with; false for an object that is no such order.
bool CondGetLaunchParam(TSuperXalObject* param, TSuperXalObject*& out) {
    if (auto* wait = dynamic_cast<TOrderNewEffet_ConditionIsTrue*>(param)) {
        // The published object may itself be null while the answer is true, so a caller has to
        // test both.
        out = wait->_Published_Param;
        return true;
    }
    if (auto* order = dynamic_cast<TOrderNewEffet_WithCibleParam*>(param)) {
        out = order->_Published_Param;
        return true;
    }
    return false;
}
}  // namespace

// Each of the two order classes has its own context field, hence one cast for each. Testing orders
// derive from TOrderNewEffet_WithCibleParam and are found by the second cast.
TEffetContextParam* TConditionContextReader::GetContext(TSuperXalObject* param) {
    if (auto* wait = dynamic_cast<TOrderNewEffet_ConditionIsTrue*>(param)) return wait->_Published_EffetContextParam;
    if (auto* order = dynamic_cast<TOrderNewEffet_WithCibleParam*>(param)) return order->_Published_EffetContextParam;
    return nullptr;
}

TunitBalise* TConditionContextReader::GetLauncher(TSuperXalObject* param) {
    TEffetContextParam* context = GetContext(param);
    return context ? context->GetSourceUnitBalise() : nullptr;
}

// Only a TEffetContextParamKardun holds a target unit. With another context class the target is
// null even when GetLauncher finds a launcher.
TunitBalise* TConditionContextReader::GetTarget(TSuperXalObject* param) {
    auto* context = dynamic_cast<TEffetContextParamKardun*>(GetContext(param));
    return context ? context->GetCibleUnitBalise() : nullptr;
}

// The test on local keeps a launcher without a camp from matching when there is no local player
// camp.
bool TConditionUniteJoueur::Evaluate(TSuperXalObject* param) {
    TunitBalise* launcher = CondCtx::GetLauncher(param);
    TCamp* local = ConditionServices().LocalPlayerCamp();
    return launcher && local && launcher->GetCamp() == local;
}

// Works by exclusion: the launcher has a camp, which is neither the local player's nor a neutral
// one. When there is no local player camp, every camp that is not neutral passes.
bool TConditionUniteIA::Evaluate(TSuperXalObject* param) {
    TunitBalise* launcher = CondCtx::GetLauncher(param);
    TCamp* camp = launcher ? launcher->GetCamp() : nullptr;
    return camp && camp != ConditionServices().LocalPlayerCamp() && !CondIsNeutralCamp(camp);
}

bool TConditionUniteNeutre::Evaluate(TSuperXalObject* param) {
    TunitBalise* launcher = CondCtx::GetLauncher(param);
    return launcher && CondIsNeutralCamp(launcher->GetCamp());
}

bool TConditionModeSentinelle::Evaluate(TSuperXalObject* param) {
    TunitBalise* launcher = CondCtx::GetLauncher(param);
    return launcher && ConditionServices().IsModeSentinelle(launcher);
}

namespace {
// The scanner interface is reached by a cast from the unit, so a null unit or one that does not
// implement it gives null, and both scanner conditions then answer false.
TFacadeEnnemyScanner* CondScannerOf(TunitBalise* unit) {
    auto* scanned = dynamic_cast<IIScannerUnit*>(unit);
    return scanned ? scanned->GetFacadeEnnemyScanner() : nullptr;
}
}  // namespace

// Reads a flag the scanner already holds and starts no scan here. TConditionEnnemySeen asks the
// same scanner whether it has enemies instead.
bool TConditionEnnemyDetected::Evaluate(TSuperXalObject* param) {
    TFacadeEnnemyScanner* scanner = CondScannerOf(CondCtx::GetLauncher(param));
    return scanner && scanner->DetectedThisScan;
}

bool TConditionEnnemySeen::Evaluate(TSuperXalObject* param) {
    TFacadeEnnemyScanner* scanner = CondScannerOf(CondCtx::GetLauncher(param));
    return scanner && scanner->HasEnnemies();
}

// The neutral camp is looked up only when there is a launcher, so a tree that is not null also
// proves that launcher can be used below.
bool TConditionZoneDeCombat::Evaluate(TSuperXalObject* param) {
    TunitBalise* launcher = CondCtx::GetLauncher(param);
    TCampNeutre* neutral = launcher ? CondFindNeutralCamp() : nullptr;
    TQuadTreeHead* tree = neutral ? neutral->GetCombatQuadTree() : nullptr;
    if (!tree) return false;
    TD3DVector p;
    launcher->GetPosition(p);
    TGameWorld* world = CurrentGameWorld();
    // Without a current world the constant case size is used, so the division still has a divisor.
    const float size = world ? world->GetSizeCase() : TGameWorld::kSizeCase;
    // floor rounds downwards, also for negative positions: -0.5 / size falls in case -1, where a
    // plain cast would give case 0. The last argument is the oldest game time that still counts:
    // at time 65 it is 55.
    return tree->IsMarkedAround(int32_t(std::floor(p.x / size)), int32_t(std::floor(p.y / size)),
                                CFFlags()->FGameTime - 10.0);
}

// Needs both units and the global range helper; CourtePortee is handed to the helper as the range
// to test.
bool TConditionForEffetCibleACourtePortee::Evaluate(TSuperXalObject* param) {
    TunitBalise* launcher = CondCtx::GetLauncher(param);
    TunitBalise* target = CondCtx::GetTarget(param);
    THelperPorteeDeTir* helper = THelperPorteeDeTir::Global();
    if (!launcher || !target || !helper) return false;
    TD3DVector from, to;
    target->GetPosition(from);
    launcher->GetPosition(to);
    return helper->IsInRange(from, to, CourtePortee);
}

bool TConditionForEffetCiblePlusHautQue::Evaluate(TSuperXalObject* param) {
    TunitBalise* launcher = CondCtx::GetLauncher(param);
    if (!launcher) return false;
    TD3DVector target;
    // Without a target unit the effect may still aim at a point, which the context supplies. The
    // launcher was read from that same context, so the context exists here.
    if (TunitBalise* t = CondCtx::GetTarget(param)) t->GetPosition(target);
    else if (TEffetContextParam* context = CondCtx::GetContext(param)) context->GetCiblePosition(target);
    TD3DVector source;
    launcher->GetPosition(source);
    source.z += Altitude;
    const TD3DVector d{target.x - source.x, target.y - source.y, target.z - source.z};
    const TD3DVector h{d.x, d.y, 0};
    // h is d laid flat. When it has no length there is no horizontal direction to measure from, so
    // a target straight above or below answers false.
    if ((d.x == 0 && d.y == 0 && d.z == 0) || (h.x == 0 && h.y == 0)) return false;
    float a = VecSignedAngleDeg(d, h);
    // For a higher target the sign is dropped, so the angle counts upwards. With the raised source
    // at z 10 and a target at z 30, 20 away horizontally, a is 45: a limit of 30 passes, while a
    // limit of 45 does not, as the comparison is strict.
    if (d.z > 0) a = std::fabs(a);
    return a > AngleLimiteEnDegresAuDessusDeLHorizontale;
}

// Only reports the missing object; Evaluate tests ObjectToCompare again and answers false without
// it.
void TConditionParamObjectEgalA::XalLoaded() {
    TCondition::XalLoaded();
    if (!ObjectToCompare) ReportError("Il faut definir ObjectToCompare");
}

// Compares by identity, not by content. The test on ObjectToCompare comes first so that an order
// launched with no object does not match an unset property.
bool TConditionParamObjectEgalA::Evaluate(TSuperXalObject* param) {
    TSuperXalObject* launched = nullptr;
    return ObjectToCompare && CondGetLaunchParam(param, launched) && launched == ObjectToCompare;
}
