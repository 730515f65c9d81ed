/*
 * Carries out the choice and execution of the decisions an AI unit can take: shoot, approach,
 * move, use or be used by another unit, flee, change camp, land. Containers ask their children in
 * order and hand back the first decision that accepts. A decision's IsPossible inspects the unit's
 * order, scanner lists or neighbours and often stores its pick in a member such as FChosen.
 * Execute then acts on that pick through the setup's path handler and output, so it relies on
 * IsPossible having run just before. Execute usually ends by proposing how long to wait before the
 * next decision, and its same argument lets a repeated run skip the steps already started.
 */
#include "units/ai/Decision.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalCast.h"
#include "foundation/services/CFFlags.h"
#include "platform/Random.h"
#include "qdl/db/QDLDatabase.h"
#include "units/ai/AiContext.h"
#include "units/ai/Decideur.h"
#include "units/ai/DecisionDescriptor.h"
#include "units/ai/DecisionOutput.h"
#include "units/anim/AnimStateMachine.h"
#include "units/combat/FightRulesPlugIn.h"
#include "units/combat/SoldatCarac.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/warps/Warp.h"
#include "effects/passages/EffetActionPassage.h"
#include "effects/conditions/Condition.h"
#include "effects/types/TypeWarrior.h"
#include "world/WorldContext.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/MobilePosition.h"
#include "world/movement/GameWorldIterators.h"
#include "world/movement/WayPathHandler.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/path/GameWorldPathCells.h"
#include "world/quadtree/QuadTree.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

// Each class listed here also has an XAL_MARK_INTERNAL line in the block below, so a new decision
// needs both. The range decisions get both from the macro, one Tir and one Approche class for each
// suffix in XAL_AI_RANGE_DECISIONS.
XAL_IMPLEMENT_CLASS(TDecision)
XAL_IMPLEMENT_CLASS(TDecisionKardun)
XAL_IMPLEMENT_CLASS(TDecisionContainer)
XAL_IMPLEMENT_CLASS(TDecisionPriorite)
XAL_IMPLEMENT_CLASS(TDecisionCondition)
XAL_IMPLEMENT_CLASS(TDecisionAvecPorteeDeTir)
XAL_IMPLEMENT_CLASS(TDecisionTir)
XAL_IMPLEMENT_CLASS(TDecisionApproche)
#define XAL_AI_IMPLEMENT_RANGE(Suffix, List)          \
    XAL_IMPLEMENT_CLASS(TDecisionTir##Suffix)         \
    XAL_MARK_INTERNAL(TDecisionTir##Suffix)           \
    XAL_IMPLEMENT_CLASS(TDecisionApproche##Suffix)    \
    XAL_MARK_INTERNAL(TDecisionApproche##Suffix)
XAL_AI_RANGE_DECISIONS(XAL_AI_IMPLEMENT_RANGE)
#undef XAL_AI_IMPLEMENT_RANGE
XAL_IMPLEMENT_CLASS(TDecisionMove)
XAL_IMPLEMENT_CLASS(TDecisionMoveAndAttack)
XAL_IMPLEMENT_CLASS(TDecisionMoveAndAttackAlwaysTrue)
XAL_IMPLEMENT_CLASS(TDecisionWithUseTarget)
XAL_IMPLEMENT_CLASS(TDecisionUtilise)
XAL_IMPLEMENT_CLASS(TDecisionApprochePourUtilisation)
XAL_IMPLEMENT_CLASS(TDecisionEtreUtilise)
XAL_IMPLEMENT_CLASS(TDecisionAttentePourEtreUtilise)
XAL_IMPLEMENT_CLASS(TDecisionAction)
XAL_IMPLEMENT_CLASS(TDecisionRejoindreCampQuiDomineLaZone)
XAL_IMPLEMENT_CLASS(TDecisionDoNothing)
XAL_IMPLEMENT_CLASS(TDecisionFuitMenace)
XAL_IMPLEMENT_CLASS(TDecisionApprocheBruitSuspect)
XAL_IMPLEMENT_CLASS(TDecisionSeDeplacerVersEmplacementLibre)
XAL_IMPLEMENT_CLASS(TDecisionConditionAction)
XAL_IMPLEMENT_CLASS(TDecisionUtiliseUnitInWarp)
XAL_IMPLEMENT_CLASS(TDecisionHoldPosition)
XAL_IMPLEMENT_CLASS(TDecisionArretDeJeu)
XAL_IMPLEMENT_CLASS(TDecisionSePlacerPuisAtterrir)
XAL_IMPLEMENT_CLASS(TDecisionEnchantement)
XAL_IMPLEMENT_CLASS(TDecisionMovePourDebarquement)
// Made by their descriptors for each unit, never named by data.
XAL_MARK_INTERNAL(TDecision)
XAL_MARK_INTERNAL(TDecisionKardun)
XAL_MARK_INTERNAL(TDecisionContainer)
XAL_MARK_INTERNAL(TDecisionPriorite)
XAL_MARK_INTERNAL(TDecisionCondition)
XAL_MARK_INTERNAL(TDecisionAvecPorteeDeTir)
XAL_MARK_INTERNAL(TDecisionTir)
XAL_MARK_INTERNAL(TDecisionApproche)
XAL_MARK_INTERNAL(TDecisionMove)
XAL_MARK_INTERNAL(TDecisionMoveAndAttack)
XAL_MARK_INTERNAL(TDecisionMoveAndAttackAlwaysTrue)
XAL_MARK_INTERNAL(TDecisionWithUseTarget)
XAL_MARK_INTERNAL(TDecisionUtilise)
XAL_MARK_INTERNAL(TDecisionApprochePourUtilisation)
XAL_MARK_INTERNAL(TDecisionEtreUtilise)
XAL_MARK_INTERNAL(TDecisionAttentePourEtreUtilise)
XAL_MARK_INTERNAL(TDecisionAction)
XAL_MARK_INTERNAL(TDecisionRejoindreCampQuiDomineLaZone)
XAL_MARK_INTERNAL(TDecisionDoNothing)
XAL_MARK_INTERNAL(TDecisionFuitMenace)
XAL_MARK_INTERNAL(TDecisionApprocheBruitSuspect)
XAL_MARK_INTERNAL(TDecisionSeDeplacerVersEmplacementLibre)
XAL_MARK_INTERNAL(TDecisionConditionAction)
XAL_MARK_INTERNAL(TDecisionUtiliseUnitInWarp)
XAL_MARK_INTERNAL(TDecisionHoldPosition)
XAL_MARK_INTERNAL(TDecisionArretDeJeu)
XAL_MARK_INTERNAL(TDecisionSePlacerPuisAtterrir)
XAL_MARK_INTERNAL(TDecisionEnchantement)
XAL_MARK_INTERNAL(TDecisionMovePourDebarquement)

namespace {
// Descriptors give distances in cases; they are multiplied by this before being compared with
// world positions.
constexpr float kCase = TGameWorld::kSizeCase;
// Start value of the nearest-unit searches. It must exceed any real distance on the map, since a
// candidate has to be strictly nearer to be taken.
constexpr float kSearchStart = 10000000.f;

// Height is ignored, so a flying unit straight above another is at distance 0.
float HorizontalDistance(const TD3DVector& a, const TD3DVector& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A null unit gives the origin, not an error, so callers that care must check the unit first.
TD3DVector PositionOf(const TunitBalise* unit) {
    TD3DVector p{};
    if (unit) unit->GetPosition(p);
    return p;
}

// Null when there is no unit, no mobile position or no floor; callers that need a floor fall back
// to WorldFloor.
TPlancher* FloorOf(const TunitBalise* unit) {
    TMobilePosition* p = unit ? unit->GetMobilePosition() : nullptr;
    return p ? p->GetPlancher() : nullptr;
}

// Null counts as not live, which lets callers test a pick and its state in one call. Execute
// methods ask again because a unit chosen in IsPossible may be dying by then.
bool IsLive(const TunitBalise* unit) { return unit && !unit->IsDying() && !unit->IsXalDead(); }

// A warrior keeps either its machine or the animated model that drives one.
TAnimStateMachine* MachineOf(const TunitBalise* unit) {
    auto* w = XalCast<TUnitBaliseWarrior>(unit);
    TSuperXalObject* o = w ? w->GetAnimStateMachine() : nullptr;
    if (auto* m = XalCast<TAnimStateMachine>(o)) return m;
    if (auto* model = XalCast<TMobileSonAnimLod3DWithStateMachine>(o)) return model->GetStateMachine();
    return nullptr;
}

// Returns a copy holding just the live members, in list order. The result can therefore be empty
// although the list itself is not, and callers must allow for that.
std::vector<TunitBalise*> MembersOf(TFormationList* list) {
    std::vector<TunitBalise*> out;
    if (!list || !list->Nodes()) return out;
    for (TXalListNode* n = list->Nodes()->Head(); n; n = n->GetNext()) {
        auto* u = XalCast<TunitBalise>(static_cast<TXalObjectItem*>(n)->GetMember());
        if (IsLive(u)) out.push_back(u);
    }
    return out;
}

TunitBalise* OneUnit(TFormationList_OneUnitBalise* list) { return list ? list->GetUnitBalise() : nullptr; }

// A warrior's attackers; a unit that never was a shot's target has none.
bool HasAttackers(TunitBalise* unit) {
    auto* w = XalCast<TUnitBaliseWarrior>(unit);
    return w && w->IsAttacked();
}
// The list is fetched only once IsAttacked has said yes; a unit that is not a warrior, or not
// attacked, counts as 0.
int AttackerCount(TunitBalise* unit) {
    auto* w = XalCast<TUnitBaliseWarrior>(unit);
    return w && w->IsAttacked() ? w->EnsureAttackerList()->Count() : 0;
}

// The nearer the goal, the sooner the next decision: up to one case 0.1 s, up to two cases 0.3 s,
// beyond that 0.5 s.
double DelayByDistance(float d) { return d <= kCase ? 0.1 : (d <= 2 * kCase ? 0.3 : 0.5); }

TPlancher* WorldFloor() { return WorldContext().WorldFloor; }

// Clamped to the world, at the height of the world's floor.
TD3DVector OnWorldFloor(TD3DVector p) {
    // The clamp comes first because the altitude is then read at the clamped point; the other way
    // round, the height would belong to a different place.
    if (TGameWorld* w = WorldContext().GameWorld) w->ClampToWorld(p);
    if (TPlancher* f = WorldFloor()) p.z = f->GetAltitude(p);
    return p;
}

bool FreePosition(const TD3DVector& wanted, TPlancher* floor, TunitBalise* unit, TPathControlerCaseEvaluator* evaluator,
                  TPlancher*& outFloor, TD3DVector& outPoint) {
    // The outputs are preset to the wanted point and floor, so a call without a floor still leaves
    // usable values and some callers ignore the result.
    outFloor = floor;
    outPoint = wanted;
    if (!floor) return false;
    if (THelperSpiraleGameWorld* s = WorldContext().Movement.Spirale)
        return s->FindFreePosition(wanted, floor, false, unit, outFloor, outPoint, evaluator);
    // Without a shared helper in the world context, a temporary one does the same search.
    THelperSpiraleGameWorld local;
    return local.FindFreePosition(wanted, floor, false, unit, outFloor, outPoint, evaluator);
}

template <class D> D* DescriptorAs(TDecisionDescriptor* d) { return XalCast<D>(d); }
}  // namespace

// ---------------------------------------------------------------------------------------------

void TDecision::Create(TDecisionDescriptor* descriptor, const TDecisionSetup& setup) {
    // The setup is copied, so later changes to the caller's TDecisionSetup don't reach this
    // decision; the pointers in it are kept as they are.
    FDescriptor = descriptor;
    FSetup = setup;
}

TUnitBaliseWarrior* TDecisionKardun::GetWarrior() const { return XalCast<TUnitBaliseWarrior>(FSetup.Unit); }

// The machine given in the setup wins; otherwise it is looked up from the unit on each call, so
// the result may be null.
TAnimStateMachine* TDecisionKardun::GetAnimStateMachine() const {
    return FSetup.Machine ? FSetup.Machine : MachineOf(FSetup.Unit);
}

// Same rule as for the machine: the setup's facade first, then the warrior's current one, read
// anew on each call.
TFacadeEnnemyScanner* TDecisionKardun::GetFacade() const {
    if (FSetup.Facade) return FSetup.Facade;
    TUnitBaliseWarrior* w = GetWarrior();
    return w ? w->GetFacadeEnnemyScanner() : nullptr;
}

TOrderInterfaceParam* TDecisionKardun::GetOrderInterfaceParam() const {
    TUnitBaliseWarrior* w = GetWarrior();
    return w ? w->GetOrderInterfaceParam() : nullptr;
}

// Takes effect only with a decider of the variable kind. With any other decider the proposed wait
// is dropped, so no decision may count on being called again after exactly this time.
void TDecisionKardun::SetNextDecisionDelay(double seconds) {
    if (auto* v = XalCast<TUnitBaliseIntelligenceDecideurVariable>(FSetup.Decider)) v->ProposeWait(seconds);
}

// Reads 0 while the flags don't exist, so times compared with it must tolerate a clock that stands
// at zero.
double TDecisionKardun::GameTime() {
    const TCFFlags* f = CFFlags();
    return f ? f->FGameTime : 0;
}

TD3DVector TDecisionKardun::UnitPosition() const { return PositionOf(FSetup.Unit); }
TPlancher* TDecisionKardun::UnitFloor() const { return FloorOf(FSetup.Unit); }
float TDecisionKardun::DistanceTo(const TD3DVector& p) const { return HorizontalDistance(UnitPosition(), p); }

void TDecisionKardun::RequestRepath() {
    if (FSetup.Handler) FSetup.Handler->RequestRepath();
}

void TDecisionKardun::FollowFormation() {
    if (FSetup.Output) FSetup.Output->FollowFormation();
}

// Non-null only for a use order with at least one target. The list may still hold dying units, so
// readers go through MembersOf or test IsLive. A non-null result also proves that the order
// parameter exists, which TDecisionMovePourDebarquement relies on.
TFormationList* TDecisionKardun::UseTargets() const {
    TOrderInterfaceParam* o = GetOrderInterfaceParam();
    if (!o || !o->IsUtilise() || !o->GetTargets() || o->GetTargets()->IsEmpty()) return nullptr;
    return o->GetTargets();
}

// ---- containers ----

void TDecisionContainer::ReleaseResources() {
    // The container owns its children: they are freed here and must not be freed by whoever added
    // them.
    for (TDecision* d : FChildren) XalFree(d);
    FChildren.clear();
    inherited::ReleaseResources();
}

// Order of adding is order of priority, as TDecisionPriorite walks the children from first to
// last. A null child is dropped, so the walks need no null test.
void TDecisionContainer::AddChild(TDecision* child) {
    if (child) FChildren.push_back(child);
}

// Stops at the first child that yields a decision; the children after it are not asked in that
// round, so their stored picks stay as they were. Null means that no child could act.
TDecision* TDecisionPriorite::Choose() {
    for (TDecision* d : FChildren)
        if (TDecision* chosen = d->Choose()) return chosen;
    return nullptr;
}

void TDecisionCondition::ReleaseResources() {
    XalFreeAndNil(FChild);
    inherited::ReleaseResources();
}

void TDecisionCondition::SetChild(TDecision* child) {
    // Without this test, setting the same child again would free it and then keep the dead
    // pointer.
    if (child == FChild) return;
    XalFree(FChild);
    FChild = child;
}

// A missing condition counts as false, so a descriptor without one blocks its child.
bool TDecisionCondition::EvaluateCondition() {
    auto* d = DescriptorAs<TDecisionDescriptorCondition>(FDescriptor);
    return d && d->Condition && d->Condition->Evaluate(this);
}

TDecision* TDecisionCondition::Choose() {
    // A condition without a child guards nothing.
    if (!FChild || !EvaluateCondition()) return nullptr;
    return FChild->Choose();
}

// ---- range decisions ----

void TDecisionAvecPorteeDeTir::Create(TDecisionDescriptor* descriptor, const TDecisionSetup& setup) {
    // FCurrent has to exist before a target can be held; HoldTarget and RestoreState do nothing
    // without it.
    inherited::Create(descriptor, setup);
    FCurrent = XalNew<TFormationList_OneUnitBalise>();
}

void TDecisionAvecPorteeDeTir::ReleaseResources() {
    XalFreeAndNil(FCurrent);
    inherited::ReleaseResources();
}

float TDecisionAvecPorteeDeTir::PorteeTir() const {
    auto* d = XalCast<TDecisionDescriptorAvecPorteeTir>(FDescriptor);
    // Converts the descriptor's range from cases to world units; 0 without a matching descriptor.
    return d ? d->PorteeTirEnCase * kCase : 0;
}

TunitBalise* TDecisionAvecPorteeDeTir::GetCurrentTarget() const { return OneUnit(FCurrent); }

// The switch time is stamped only when the target really changes. Holding the same target again
// must not refresh it, or ChooseTarget would never see the target as held long enough to change.
void TDecisionAvecPorteeDeTir::HoldTarget(TunitBalise* target) {
    if (!FCurrent || OneUnit(FCurrent) == target) return;
    FCurrent->SetUnitBalise(target);
    FLastSwitch = GameTime();
}

// Gathers what the range test needs once, so that a walk over many candidates doesn't read the
// descriptor and scanner for each. The eye is the unit's position raised by the scanner's viewing
// height, when there is a scanner descriptor.
TDecisionAvecPorteeDeTir::TShooter TDecisionAvecPorteeDeTir::Shooter() const {
    TShooter s;
    s.Eye = UnitPosition();
    TUnitBaliseWarrior* w = GetWarrior();
    TTypeWarrior* type = w ? w->GetTypeWarrior() : nullptr;
    if (auto* scanner = type ? XalCast<TScannerDescriptor>(type->ScannerDescriptor) : nullptr)
        s.Eye.z += scanner->AltitudeDeVision;
    auto* d = XalCast<TDecisionDescriptorAvecPorteeTir>(FDescriptor);
    s.Range = d ? d->PorteeTirEnCase * kCase : 0;
    s.HorsDePortee = d && d->SelectHorsDePortee;
    return s;
}

bool TDecisionAvecPorteeDeTir::IsInRange(const TShooter& s, TunitBalise* candidate) {
    float range = s.Range;
    // A range under one case is lengthened by the candidate's own radius, so that a wide unit can
    // be reached at its edge. With a range of half a case and a radius of 40, the limit is half a
    // case plus 40 units; a candidate that is not a warrior adds 68.
    if (range < kCase) {
        auto* c = XalCast<TUnitBaliseWarrior>(candidate);
        range += c ? c->GetEncombrementRadius() : 68.f;
    }
    TD3DVector aim{};
    candidate->GetAimPosition(aim);
    if (THelperPorteeDeTir* helper = THelperPorteeDeTir::Global()) return helper->IsInRange(aim, s.Eye, range);
    // Without the global helper, the plain distance in three dimensions is used, and a target
    // exactly at the limit is out of range.
    const float dz = aim.z - s.Eye.z;
    return std::sqrt(HorizontalDistance(aim, s.Eye) * HorizontalDistance(aim, s.Eye) + dz * dz) < range;
}

bool TDecisionAvecPorteeDeTir::IsInRange(TunitBalise* candidate) const { return IsInRange(Shooter(), candidate); }

bool TDecisionAvecPorteeDeTir::Qualifies(TunitBalise* candidate) const {
    const TShooter s = Shooter();
    // SelectHorsDePortee reverses the test: when it is set, the candidates outside the range
    // qualify and those inside don't.
    return IsInRange(s, candidate) != s.HorsDePortee;
}

// The choices walk the facade's list once, in its order, and keep the nearest live candidate that
// qualifies. A crowd's lists are long and the range test (the aim point of the candidate) costs
// most: it is asked only of a candidate nearer than the best so far, the only one that could be
// taken, which leaves the choice as a walk of every qualifying candidate makes it.
TunitBalise* TDecisionAvecPorteeDeTir::SelectTarget() {
    if (!FCandidates || !FCandidates->Nodes()) return nullptr;
    // Taken once for the whole walk: neither the unit nor its range changes while the candidates
    // are compared.
    const TShooter s = Shooter();
    const TD3DVector here = UnitPosition();
    TunitBalise* current = GetCurrentTarget();
    bool currentListed = false;
    TunitBalise* best = nullptr;
    float bestDistance = kSearchStart;
    TXalCastMemo<TunitBalise> asUnit;
    for (TXalListNode* n = FCandidates->Nodes()->Head(); n; n = n->GetNext()) {
        TunitBalise* c = asUnit(static_cast<TXalObjectItem*>(n)->GetMember());
        if (!IsLive(c) || c == FSetup.Unit) continue;
        if (c == current) currentListed = true;
        const float d = HorizontalDistance(here, PositionOf(c));
        // Written as a negation so that an equal distance, or one that is not a number, is refused
        // too. Among equally near candidates the first in the list stays.
        if (!(d < bestDistance) || IsInRange(s, c) == s.HorsDePortee) continue;
        // Slightly nearer is not enough to crowd a target others already shoot at.
        const bool take = !best || bestDistance - d >= 2 * kCase || !HasAttackers(c) ||
                          (HasAttackers(best) && AttackerCount(best) + 1 >= AttackerCount(c));
        if (take) {
            // Example of the rule above, with a candidate less than two cases nearer than the
            // best: if the best has 1 attacker and the candidate 2, 1 + 1 >= 2 holds and it is
            // taken; with 3 attackers it is passed over. If the best has none and the candidate
            // has some, it is passed over too.
            best = c;
            bestDistance = d;
        }
    }
    // The current target is kept while it still qualifies and the best is not at hand.
    if (best && current && current != best && bestDistance > kCase && currentListed &&
        IsInRange(s, current) != s.HorsDePortee)
        return current;
    return best;
}

// Same walk as SelectTarget without the attacker rule and without the current target. When nothing
// else qualifies it falls back to SelectTarget, which may return the current target again; the
// switch time then stays old, so the next call looks for another one once more.
TunitBalise* TDecisionAvecPorteeDeTir::SelectNearestOtherTarget() {
    TunitBalise* best = nullptr;
    if (FCandidates && FCandidates->Nodes()) {
        const TShooter s = Shooter();
        const TD3DVector here = UnitPosition();
        TunitBalise* current = GetCurrentTarget();
        float bestDistance = kSearchStart;
        TXalCastMemo<TunitBalise> asUnit;
        for (TXalListNode* n = FCandidates->Nodes()->Head(); n; n = n->GetNext()) {
            TunitBalise* c = asUnit(static_cast<TXalObjectItem*>(n)->GetMember());
            if (!IsLive(c) || c == FSetup.Unit || c == current) continue;
            const float d = HorizontalDistance(here, PositionOf(c));
            if (!(d < bestDistance) || IsInRange(s, c) == s.HorsDePortee) continue;
            best = c;
            bestDistance = d;
        }
    }
    return best ? best : SelectTarget();
}

TunitBalise* TDecisionAvecPorteeDeTir::ChooseTarget() {
    // A unit changes target every 5 to 9 s when it can.
    if (IsLive(GetCurrentTarget()) && GameTime() - double(XalRandom(5) + 5) > FLastSwitch)
        return SelectNearestOtherTarget();
    return SelectTarget();
}

std::string TDecisionAvecPorteeDeTir::SaveState(const TDecisionUnitNames& names) const {
    TunitBalise* held = GetCurrentTarget();
    const std::string name = held && names.Name ? names.Name(held) : std::string();
    if (name.empty() && FLastSwitch == -1000) return {};
    char time[40];
    std::snprintf(time, sizeof time, "%.17g", FLastSwitch);
    return name + "@" + time;
}

void TDecisionAvecPorteeDeTir::RestoreState(const std::string& state, const TDecisionUnitNames& names) {
    // A damaged text keeps what the decision holds.
    const size_t at = state.rfind('@');
    if (at == std::string::npos || !FCurrent) return;
    char* end = nullptr;
    const double time = std::strtod(state.c_str() + at + 1, &end);
    // The text after the @ must be one finite number with nothing behind it. All checks come
    // before the first assignment, so a refused text changes neither target nor time.
    if (!end || end == state.c_str() + at + 1 || *end != 0 || !std::isfinite(time)) return;
    const std::string name = state.substr(0, at);
    TunitBalise* held = !name.empty() && names.Find ? names.Find(name) : nullptr;
    // A name that is empty, unknown or belongs to a dying unit clears the held target, yet the
    // saved switch time is still taken over.
    FCurrent->SetUnitBalise(IsLive(held) ? held : nullptr);
    FLastSwitch = time;
}

bool TDecisionAvecPorteeDeTir::IsPossible() {
    // Cleared first, so that an early return can't leave an earlier pick for Execute.
    FChosen = nullptr;
    // Read through the facade each time: a facade the unit replaces frees its lists.
    TFacadeEnnemyScanner* facade = GetFacade();
    FCandidates = facade ? facade->GetList(GetListe()) : nullptr;
    if (!FCandidates || FCandidates->IsEmpty()) return false;
    // This only proposes a target in FChosen. FCurrent changes in Execute, through HoldTarget, so
    // a decision that is possible but not carried out keeps its old target and switch time.
    FChosen = ChooseTarget();
    return FChosen != nullptr;
}

std::string TDecisionAvecPorteeDeTir::GetDebugName() {
    TunitBalise* t = GetCurrentTarget();
    if (!t) return ClassName() + " (Cible Killed)";
    char range[32];
    std::snprintf(range, sizeof range, "%5.1f", double(PorteeTir() / kCase));
    return ClassName() + " " + GetQDLName(t) + " (" + range + " cases)";
}

void TDecisionTir::Execute(bool same) {
    TunitBalise* target = FChosen;
    if (!IsLive(target)) return;
    // While the same decision keeps the same target the shot order is not sent again; only the
    // next delay is proposed. A new target, or a return to this decision, holds the target, asks
    // for a new path and orders the shot.
    if (!(target == GetCurrentTarget() && same)) {
        HoldTarget(target);
        RequestRepath();
        if (FSetup.Output) FSetup.Output->ShootEnnemy(target);
    }
    SetNextDecisionDelay(0.2);
}

// Approaches in one of two ways: a close target is headed off on an interception course, otherwise
// the unit walks to a free position near it.
void TDecisionApproche::Execute(bool same) {
    TunitBalise* target = FChosen;
    if (!IsLive(target)) return;
    HoldTarget(target);
    const TD3DVector here = UnitPosition();
    const TD3DVector there = PositionOf(target);
    const float d = HorizontalDistance(here, there);
    TPlancher* targetFloor = FloorOf(target);
    bool heading = false;
    // The lower bound on the distance keeps the division by d below sound when both units stand on
    // the same spot. From five cases on, the course is not worked out and the path search is used.
    if (targetFloor && d > 0.01f * kCase && d < 5 * kCase && FSetup.Handler) {
        TAnimStateMachine* own = GetAnimStateMachine();
        TAnimStateMachine* theirs = MachineOf(target);
        const float v = own ? own->GetVitesse() : 0;
        const float u = theirs ? theirs->GetVitesse() : 0;
        const TD3DVector dir{(there.x - here.x) / d, (there.y - here.y) / d, 0};
        // Unit vector at right angles to the line toward the target; the target's motion is split
        // along it.
        const TD3DVector n{-dir.y, dir.x, 0};
        TD3DVector facing{};
        target->GetOrientation(facing);
        // The target's speed across the line of sight, with its sign. A target coming straight on
        // or running straight away gives 0, and the course is then simply toward it.
        const float o = u * (facing.x * n.x + facing.y * n.y + facing.z * n.z);
        // The unit must be faster than the target's sideways speed, or no such course exists and
        // the square root would be of a negative number. At speed 2 against a sideways 3, 4 > 9
        // fails and the path search takes over.
        if (v * v > o * o) {
            // An interception course: the target's sideways speed matched, the rest toward it.
            const float along = std::sqrt(v * v - o * o);
            // The two parts add up to the unit's own speed. With dir (1,0), n (0,1), own speed 5
            // and a target crossing at 3, along is 4 and the course is (4,3), of length 5.
            const TD3DVector course{n.x * o + dir.x * along, n.y * o + dir.y * along, 0};
            FSetup.Handler->MoveTowards(course, there, targetFloor);
            heading = true;
        }
    }
    if (!heading && FSetup.Handler) {
        TPlancher* floor = targetFloor ? targetFloor : WorldFloor();
        TD3DVector goal = there;
        TUnitBaliseWarrior* w = GetWarrior();
        // The result is ignored on purpose: goal and floor hold the wanted values beforehand, so
        // the unit has somewhere to go even when no free place is reported.
        FreePosition(there, floor, FSetup.Unit, w ? w->GetPathControlerCaseEvaluator() : nullptr, floor, goal);
        FSetup.Handler->GoTo(goal, floor);
    }
    if (!same) FollowFormation();
    SetNextDecisionDelay(DelayByDistance(d));
}

// ---- moving ----

bool TDecisionMove::IsPossible() {
    TOrderInterfaceParam* o = GetOrderInterfaceParam();
    return o && o->IsMove();
}

bool TDecisionMoveAndAttack::IsPossible() {
    TOrderInterfaceParam* o = GetOrderInterfaceParam();
    return o && o->IsMoveAndAttack();
}

void TDecisionMove::Execute(bool same) {
    // Sent on every run, not just the first, so a destination changed in the order is picked up at
    // the next decision.
    if (FSetup.Handler) FSetup.Handler->GoToOrderParam();
    if (!same) {
        FollowFormation();
        FCounter = 6;
    }
    // The longer the move lasts, the rarer the decisions: the delays run 0.3, 0.6, 0.9 and then
    // 1.0 s, from the counter values 6, 12, 18 and 20. A run with same false starts again at 0.3.
    SetNextDecisionDelay(FCounter / 20.0);
    FCounter = std::min(FCounter + 6, 20);
}

void TDecisionMove::RestoreState(const std::string& state, const TDecisionUnitNames& names) {
    (void)names;
    // A damaged text keeps the counter the decision has.
    char* end = nullptr;
    const long v = std::strtol(state.c_str(), &end, 10);
    // The whole text must be a number from 0 to 20: "12" is taken, while "12x", "21" and an empty
    // text are refused. The bound matches the counter's upper limit in Execute.
    if (end && end != state.c_str() && *end == 0 && v >= 0 && v <= 20) FCounter = int32_t(v);
}

bool TDecisionHoldPosition::IsPossible() {
    TOrderInterfaceParam* o = GetOrderInterfaceParam();
    return o && o->IsHoldPosition();
}

void TDecisionHoldPosition::Execute(bool same) {
    RequestRepath();
    if (!same) FollowFormation();
    SetNextDecisionDelay(1.5);
}

bool TDecisionArretDeJeu::IsPossible() {
    TOptionIA* option = GetOptionIA();
    return option && option->ArretDeJeu;
}

void TDecisionArretDeJeu::Execute(bool same) {
    RequestRepath();
    if (!same) FollowFormation();
    SetNextDecisionDelay(1.0);
}

bool TDecisionDoNothing::IsPossible() {
    auto* d = DescriptorAs<TDecisionDescriptorDoNothing>(FDescriptor);
    // Possible unless the descriptor says AlwaysFalse; a missing descriptor leaves it possible.
    return !(d && d->AlwaysFalse);
}

void TDecisionDoNothing::Execute(bool) { SetNextDecisionDelay(0.3); }

void TDecisionSeDeplacerVersEmplacementLibre::Execute(bool) { SetNextDecisionDelay(1.0); }

// ---- use ----

void TDecisionWithUseTarget::Create(TDecisionDescriptor* descriptor, const TDecisionSetup& setup) {
    inherited::Create(descriptor, setup);
    // FHeld must exist before UseTarget or the approach runs, as both write to it without a test.
    FHeld = XalNew<TFormationList_OneUnitBalise>();
}

void TDecisionWithUseTarget::ReleaseResources() {
    XalFreeAndNil(FHeld);
    inherited::ReleaseResources();
}

TunitBalise* TDecisionWithUseTarget::Held() const { return OneUnit(FHeld); }

std::string TDecisionWithUseTarget::GetDebugName() {
    TunitBalise* t = Held();
    return t ? ClassName() + " " + GetQDLName(t) : ClassName() + " (Cible Killed)";
}

// Looks only at the nearest target of the order; if that one can't be used, no farther one is
// tried. Both sides must agree: this unit's machine has to accept the target and the target's
// machine has to accept this unit.
TunitBalise* TDecisionWithUseTarget::UsableTarget() const {
    TFormationList* targets = UseTargets();
    if (!targets) return nullptr;
    TunitBalise* target = targets->GetNearestUnit(UnitPosition());
    TAnimStateMachine* own = GetAnimStateMachine();
    TAnimStateMachine* theirs = MachineOf(target);
    if (!IsLive(target) || !own || !theirs) return nullptr;
    if (!own->CanUtilise(target) || !theirs->CanUtilise(FSetup.Unit)) return nullptr;
    return target;
}

// The target's machine decides where this unit has to stand; without a machine the target's own
// position serves.
TD3DVector TDecisionWithUseTarget::UsePosition(TunitBalise* target) const {
    TAnimStateMachine* theirs = MachineOf(target);
    return theirs ? theirs->GetUnitPosition(FSetup.Unit) : PositionOf(target);
}

// Sends the use order once per target. A repeated run with the target already held does nothing,
// so the use under way is not started again every 0.05 s.
void TDecisionWithUseTarget::UseTarget(TunitBalise* target, bool same) {
    if (Held() == target && same) return;
    if (FSetup.Output) FSetup.Output->Utilise(target);
    FHeld->SetUnitBalise(target);
}

bool TDecisionUtilise::IsPossible() {
    FChosen = UsableTarget();
    // Measured to the place of use, not to the target, and in world units, not cases: the unit
    // must stand within 3 units of it.
    return FChosen && DistanceTo(UsePosition(FChosen)) < 3.0f;
}

void TDecisionUtilise::Execute(bool same) {
    RequestRepath();
    if (IsLive(FChosen)) UseTarget(FChosen, same);
    SetNextDecisionDelay(0.05);
}

bool TDecisionApprochePourUtilisation::IsPossible() {
    FChosen = UsableTarget();
    auto* d = DescriptorAs<TDecisionDescriptorApprochePourUtilisation>(FDescriptor);
    const float limit = d ? d->DistanceLimiteEnCase * kCase : 0;
    // Measured to the target itself, while Execute walks to the place of use. A missing descriptor
    // gives a limit of 0, which any usable target meets.
    return FChosen && DistanceTo(PositionOf(FChosen)) >= limit;
}

void TDecisionApprochePourUtilisation::Execute(bool same) {
    if (!IsLive(FChosen)) return;
    const TD3DVector p = UsePosition(FChosen);
    const TD3DVector here = UnitPosition();
    const float d = HorizontalDistance(here, p);
    bool repath = !same;
    if (same) {
        // No change at all in x and y since the last run means that the unit is stuck or has
        // stopped, and that calls for a new path.
        const bool still = here.x == FLastPosition.x && here.y == FLastPosition.y;
        // The shifts in x and y are added, not combined as a straight line: 1.5 cases in each make
        // 3 and count as moved, though the real distance is about 2.1.
        const bool goalMoved = std::fabs(FGoal.x - p.x) + std::fabs(FGoal.y - p.y) > 2 * kCase;
        const double now = GameTime();
        // At most one renewed path per half second, so a blocked unit doesn't ask for one at every
        // decision. The old goal is reset before the new GoTo.
        if ((still || goalMoved) && now - FLastRepath > 0.5) {
            repath = true;
            FLastRepath = now;
            if (FSetup.Handler) FSetup.Handler->ResetGoal();
        }
    }
    if (repath && FSetup.Handler) {
        FGoal = p;
        FSetup.Handler->GoTo(p, FloorOf(FChosen));
    }
    if (!same) FollowFormation();
    FLastPosition = here;
    FHeld->SetUnitBalise(FChosen);
    SetNextDecisionDelay(DelayByDistance(d));
}

bool TDecisionEtreUtilise::IsPossible() {
    FChosen = nullptr;
    TFormationList* targets = UseTargets();
    TAnimStateMachine* own = GetAnimStateMachine();
    // A unit that is still flying can't be used; TDecisionSePlacerPuisAtterrir handles that state
    // with the same test.
    if (!targets || !own || own->IsToujoursVolant()) return false;
    TPlancher* floor = UnitFloor();
    for (TunitBalise* t : MembersOf(targets)) {
        TAnimStateMachine* theirs = MachineOf(t);
        auto* w = XalCast<TUnitBaliseWarrior>(t);
        // A busy target counts when it sits in a warp, on whatever floor, or else stands on this
        // unit's floor.
        if (theirs && theirs->IsBusy() && ((w && w->GetContainingWarp()) || (floor && FloorOf(t) == floor)))
            FChosen = t;  // the last one wins
    }
    return FChosen != nullptr;
}

void TDecisionEtreUtilise::Execute(bool same) {
    RequestRepath();
    if (IsLive(FChosen)) UseTarget(FChosen, same);
    SetNextDecisionDelay(0.05);
}

// Waits while no target is busy, or while the busy one and this unit don't accept each other yet.
// Once both accept, it says no and leaves the turn to another decision.
bool TDecisionAttentePourEtreUtilise::IsPossible() {
    TFormationList* targets = UseTargets();
    if (!targets) return false;
    TunitBalise* busy = nullptr;
    for (TunitBalise* t : MembersOf(targets)) {
        TAnimStateMachine* theirs = MachineOf(t);
        if (theirs && theirs->IsBusy()) busy = t;
    }
    if (!busy) return true;
    TAnimStateMachine* own = GetAnimStateMachine();
    TAnimStateMachine* theirs = MachineOf(busy);
    // The target's machine needs no null test, since a unit was only marked busy after its machine
    // was found.
    return !own || !own->CanUtilise(busy) || !theirs->CanUtilise(FSetup.Unit);
}

void TDecisionAttentePourEtreUtilise::Execute(bool same) {
    RequestRepath();
    if (!same) FollowFormation();
    SetNextDecisionDelay(0.05);
}

std::string TDecisionAttentePourEtreUtilise::GetDebugName() {
    const std::vector<TunitBalise*> targets = MembersOf(UseTargets());
    if (targets.empty()) return ClassName() + " (plus de cible)";
    std::string names;
    for (TunitBalise* t : targets) names += (names.empty() ? "" : ", ") + GetQDLName(t);
    return ClassName() + " (" + names + ")";
}

// ---- actions ----

bool TDecisionAction::IsPossible() {
    TOrderInterfaceParam* o = GetOrderInterfaceParam();
    if (!o || !o->IsAction()) return false;
    // The call right after starting the action says no once, so that the order's change is seen.
    if (FStarted) {
        FStarted = nullptr;
        return false;
    }
    return FSetup.Output && FSetup.Output->IsActionPossible(o->_Published_AnimAction);
}

void TDecisionAction::Execute(bool) {
    TOrderInterfaceParam* o = GetOrderInterfaceParam();
    if (!o) return;
    RequestRepath();
    TSuperXalObject* action = o->_Published_AnimAction;
    // Serves as a mark that must not be null, so the decision itself stands in when the order has
    // no action.
    FStarted = action ? action : this;
    // The action goes out before the order is rewritten below; afterwards the order is a
    // move-and-attack to the carrier's position and no longer an action order.
    if (FSetup.Output) FSetup.Output->Action(action);
    if (TunitBalise* carrier = o->GetFirstCarrier()) {
        TPlancher* floor = FloorOf(carrier);
        o->SetMoveAndAttack(PositionOf(carrier), floor ? floor : WorldFloor());
    }
    SetNextDecisionDelay(1.0);
}

bool TDecisionConditionAction::IsPossible() {
    auto* d = DescriptorAs<TDecisionDescriptorConditionAction>(FDescriptor);
    return d && d->Condition && d->Condition->Evaluate(this);
}

void TDecisionConditionAction::Execute(bool same) {
    auto* d = DescriptorAs<TDecisionDescriptorConditionAction>(FDescriptor);
    // The action is sent once, when the decision starts. While it stays chosen, only the
    // one-second delay is renewed.
    if (!same) {
        RequestRepath();
        if (FSetup.Output && d) FSetup.Output->Action(d->AnimAction);
    }
    SetNextDecisionDelay(1.0);
}

void TDecisionEnchantement::Execute(bool) {
    auto* d = DescriptorAs<TDecisionDescriptorEnchantement>(FDescriptor);
    TAnimStateMachine* own = GetAnimStateMachine();
    if (own && d) own->LaunchEnchantement(d->AnimAction);
    SetNextDecisionDelay(0.1);
}

bool TDecisionUtiliseUnitInWarp::IsPossible() {
    FChosen = nullptr;
    // The machine is a carrier only if it also offers the warp interface. A unit without it leaves
    // the list null, the loop runs over nothing and the answer is no.
    auto* carrier = dynamic_cast<IIWithWarp*>(GetAnimStateMachine());
    auto* warp = carrier ? dynamic_cast<TWarp*>(carrier->GetWarp()) : nullptr;
    for (TunitBalise* u : MembersOf(warp ? warp->GetContained() : nullptr)) {
        // A unit still being built (or healed) stays inside until it is whole.
        auto* fighter = dynamic_cast<IIFightRulesUnit*>(u);
        TFightRulesPlugIn* rules = fighter ? fighter->GetFightRulesPlugIn() : nullptr;
        // A unit with 40 of 100 points is skipped; one with all its points, or without fight
        // rules, is taken. The first that fits wins.
        if (rules && rules->GetPV() < rules->GetMaxPV()) continue;
        FChosen = u;
        return true;
    }
    return false;
}

void TDecisionUtiliseUnitInWarp::Execute(bool same) {
    if (IsLive(FChosen)) UseTarget(FChosen, same);
    SetNextDecisionDelay(0.1);
}

// ---- camps ----

bool TDecisionRejoindreCampQuiDomineLaZone::IsPossible() {
    FCamp = nullptr;
    auto* d = DescriptorAs<TDecisionDescriptorRejoindreCampQuiDomineLaZone>(FDescriptor);
    TunitBalise* self = FSetup.Unit;
    if (!d || !self || !GetUnitXalList()) return false;
    const float radius = d->RayonEnCase * kCase;
    const TD3DVector here = UnitPosition();
    TCamp* found = nullptr;
    for (TXalListNode* n = GetUnitXalList()->Head(); n; n = n->GetNext()) {
        auto* w = XalCast<TUnitBaliseWarrior>(static_cast<TunitBalise*>(n->GetData()));
        if (!w || w == self || !IsLive(w) || !w->GetCamp() || XalCast<TCampNeutre>(w->GetCamp())) continue;
        TSoldatCarac* carac = w->GetSoldatCarac();
        if (!carac || !carac->Detectable || HorizontalDistance(here, PositionOf(w)) > radius) continue;
        // One nearby unit of the own camp is enough to refuse, and so are two different foreign
        // camps. With three units of camp A around, the unit joins A; add one of camp B and it
        // stays where it is.
        if (w->GetCamp() == self->GetCamp()) return false;
        if (found && found != w->GetCamp()) return false;
        found = w->GetCamp();
    }
    FCamp = found;
    return found != nullptr;
}

void TDecisionRejoindreCampQuiDomineLaZone::Execute(bool) {
    auto* d = DescriptorAs<TDecisionDescriptorRejoindreCampQuiDomineLaZone>(FDescriptor);
    TunitBalise* self = FSetup.Unit;
    if (!d || !self || !FCamp) return;
    self->SetCamp(FCamp);
    // Tested again after the change of camp, since nothing more may be ordered for a unit that did
    // not survive it.
    if (!IsLive(self)) return;
    if (d->RequestActionAtEnd && FSetup.Output) {
        TQDLDatabase* db = TQDLDatabase::Global();
        if (TSuperXalObject* action = db ? db->FindObject("Apres changement de camp") : nullptr)
            FSetup.Output->Action(action);
    }
    // The wider the radius, the longer the wait: 12 cases give 1.2 s, and 0 cases still give 0.1
    // s.
    SetNextDecisionDelay(std::max(0.1, std::nearbyint(double(d->RayonEnCase)) / 10.0));
}

// ---- threats and noises ----

bool TDecisionFuitMenace::IsPossible() {
    FFuite = false;
    auto* d = DescriptorAs<TDecisionDescriptorFuitMenace>(FDescriptor);
    const std::vector<TunitBalise*> threats =
        MembersOf(GetFacade() ? GetFacade()->GetList(TFacadeEnnemyScanner::AEviterAPortee) : nullptr);
    if (!d || threats.empty()) return false;
    float nearest = kSearchStart;
    for (TunitBalise* t : threats) nearest = std::min(nearest, DistanceTo(PositionOf(t)));
    FFuite = nearest <= d->DistanceEnCasePourFuite * kCase;
    return nearest <= d->DistanceEnCasePourRetour * kCase;
}

void TDecisionFuitMenace::Execute(bool) {
    // Read anew because the facade's lists may differ from what IsPossible saw; if no live threat
    // is left, only the delay is set.
    const std::vector<TunitBalise*> threats =
        MembersOf(GetFacade() ? GetFacade()->GetList(TFacadeEnnemyScanner::AEviterAPortee) : nullptr);
    if (!threats.empty() && FFuite && FSetup.Handler) {
        const TD3DVector here = UnitPosition();
        TD3DVector centre{};
        float weights = 0;
        for (TunitBalise* t : threats) {
            const TD3DVector p = PositionOf(t);
            // Nearer threats weigh more: one at distance 9 counts 0.1, one at distance 0 counts 1.
            // The added 1 prevents a division by zero.
            const float w = 1.0f / (HorizontalDistance(here, p) + 1.0f);
            centre = {centre.x + p.x * w, centre.y + p.y * w, 0};
            weights += w;
        }
        centre = weights > 0.0001f ? TD3DVector{centre.x / weights, centre.y / weights, 0} : TD3DVector{};
        TD3DVector away{here.x - centre.x, here.y - centre.y, 0};
        // A unit exactly on the centre has no direction to run in, and the length below would be
        // 0; it then runs along x.
        if (away.x == 0 && away.y == 0) away.x = 1;
        const float len = std::hypot(away.x, away.y);
        // Each run goes just one case farther, clamped to the world, and the direction is worked
        // out again a second later.
        const TD3DVector goal = OnWorldFloor({here.x + away.x / len * kCase, here.y + away.y / len * kCase, 0});
        FSetup.Handler->GoTo(goal, WorldFloor());
    }
    SetNextDecisionDelay(1.0);
}

// Searches the square of cases around the unit for the nearest one marked in the camp's shot tree.
// Marks older than the unit's order, or older than time 10, are left out.
bool TDecisionApprocheBruitSuspect::IsPossible() {
    auto* d = DescriptorAs<TDecisionDescriptorApprocheBruitSuspect>(FDescriptor);
    TunitBalise* self = FSetup.Unit;
    TQuadTreeHead* noise = self && self->GetCamp() ? self->GetCamp()->GetShotsQuadTree() : nullptr;
    TGameWorld* world = WorldContext().GameWorld;
    if (!d || !noise || !world) return false;
    TUnitBaliseWarrior* w = GetWarrior();
    const double since = std::max(10.0, w ? w->GetOrderTime() : 0.0);
    const TD3DVector here = UnitPosition();
    const int32_t cx = world->CaseIndexOf(here.x), cy = world->CaseIndexOf(here.y);
    const int32_t r = d->DistanceReactionEnCase;
    // Counted in cases, not world units, as is dist. On a tie the first case found stays, rows
    // being walked by rising y and then x.
    float best = 1000;
    bool found = false;
    for (int32_t y = cy - r; y <= cy + r; ++y)
        for (int32_t x = cx - r; x <= cx + r; ++x) {
            if (!noise->IsMarkedSince(x, y, since)) continue;
            const float dist = std::hypot(float(x - cx), float(y - cy));
            if (dist < best) {
                best = dist;
                FCellX = x;
                FCellY = y;
                found = true;
            }
        }
    return found;
}

void TDecisionApprocheBruitSuspect::Execute(bool same) {
    // The goal is set only when the decision starts. While it is repeated, a nearer noise found by
    // IsPossible changes the stored case but not the way.
    if (!same && FSetup.Handler) {
        // Middle of the case: index 3 gives 3.5 cases in world units. The offset then spreads the
        // goals, so that units hearing the same noise don't all head for one point.
        const TD3DVector centre{(FCellX + 0.5f) * kCase, (FCellY + 0.5f) * kCase, 0};
        TD3DVector goal{};
        RandomOffsetXY(centre, goal, 1.5f * kCase);
        FSetup.Handler->GoTo(OnWorldFloor(goal), WorldFloor());
        FollowFormation();
    }
    SetNextDecisionDelay(0.2);
}

// ---- landing and unloading ----

void TDecisionSePlacerPuisAtterrir::Create(TDecisionDescriptor* descriptor, const TDecisionSetup& setup) {
    inherited::Create(descriptor, setup);
    FSpotFloor = XalNew<TKillableList_OneKillableXalObject>();
}

void TDecisionSePlacerPuisAtterrir::ReleaseResources() {
    XalFreeAndNil(FSpotFloor);
    inherited::ReleaseResources();
}

bool TDecisionSePlacerPuisAtterrir::IsPossible() {
    TAnimStateMachine* own = GetAnimStateMachine();
    return own && own->IsToujoursVolant();
}

// Lost when its floor is no longer held, or when the evaluator, asked about the very same spot,
// refuses it or offers another. Without an evaluator a spot stays good as long as its floor does.
bool TDecisionSePlacerPuisAtterrir::SpotLost() const {
    auto* holder = static_cast<TKillableList_OneKillableXalObject*>(FSpotFloor);
    auto* floor = dynamic_cast<TPlancher*>(holder->GetObject());
    if (!floor) return true;
    auto* d = DescriptorAs<TDecisionDescriptorSePlacerPuisAtterrir>(FDescriptor);
    TPlancher* outFloor = nullptr;
    TD3DVector outPoint{};
    // A spot the evaluator no longer accepts is searched again.
    return d && d->PathControlerCaseEvaluator &&
           !(FreePosition(FSpot, floor, FSetup.Unit, d->PathControlerCaseEvaluator, outFloor, outPoint) &&
             outPoint.x == FSpot.x && outPoint.y == FSpot.y);
}

void TDecisionSePlacerPuisAtterrir::Execute(bool same) {
    auto* d = DescriptorAs<TDecisionDescriptorSePlacerPuisAtterrir>(FDescriptor);
    auto* holder = static_cast<TKillableList_OneKillableXalObject*>(FSpotFloor);
    // Starting the decision again forgets the earlier landing, so a new spot is searched and the
    // landing action can be sent again.
    if (!same) FLanded = false;
    // The spot is kept from run to run and searched again only on a fresh start or when lost;
    // otherwise the unit would chase a new point every 0.1 s.
    if (!FLanded && (!same || SpotLost())) {
        TPlancher* floor = UnitFloor() ? UnitFloor() : WorldFloor();
        TPlancher* outFloor = floor;
        TD3DVector spot = UnitPosition();
        FreePosition(UnitPosition(), floor, FSetup.Unit, d ? d->PathControlerCaseEvaluator : nullptr, outFloor, spot);
        FSpot = spot;
        holder->SetObject(outFloor);
    }
    if (!FLanded) {
        if (DistanceTo(FSpot) <= kLandingTolerance) {
            // Set before the action goes out, so later runs with same true neither move the unit
            // nor send the landing action twice.
            FLanded = true;
            RequestRepath();
            if (FSetup.Output && d) FSetup.Output->Action(d->AnimAction);
            TOrderInterfaceParam* o = GetOrderInterfaceParam();
            // The order's picked point is moved to where the carrier stands now;
            // TDecisionMovePourDebarquement walks to that point.
            if (TunitBalise* carrier = o ? o->GetFirstCarrier() : nullptr) o->SetPointPicked(PositionOf(carrier));
        } else {
            if (FSetup.Handler) FSetup.Handler->GoTo(FSpot, dynamic_cast<TPlancher*>(holder->GetObject()));
            if (!same) FollowFormation();
        }
    }
    SetNextDecisionDelay(0.1);
}

bool TDecisionMovePourDebarquement::IsPossible() {
    TFormationList* targets = UseTargets();
    if (!targets) return false;
    for (TunitBalise* t : MembersOf(targets)) {
        auto* w = XalCast<TUnitBaliseWarrior>(t);
        // A single live target outside a warp refuses the whole decision.
        if (!w || !w->GetContainingWarp()) return false;
    }
    TOrderInterfaceParam* o = GetOrderInterfaceParam();
    const bool arrived =
        DistanceTo(o->GetPointPicked()) <= kArrivalDistance && UnitFloor() == o->GetPlancherPicked();
    TUnitBaliseWarrior* w = GetWarrior();
    // An order newer than the last arrival is needed. Once the unit has arrived, being pushed away
    // doesn't send it back until a new order comes.
    if (!arrived && w && w->GetOrderTime() > FArrivedTime) return true;
    // Reached on arrival, but also on later refusals, which keeps moving the stamp forward.
    FArrivedTime = GameTime();
    return false;
}

void TDecisionMovePourDebarquement::Execute(bool same) {
    TOrderInterfaceParam* o = GetOrderInterfaceParam();
    if (o && FSetup.Handler) FSetup.Handler->GoTo(o->GetPointPicked(), o->GetPlancherPicked());
    if (!same) FollowFormation();
    SetNextDecisionDelay(0.05);
}
