/*
 * Runs flyers, flying shooters and usable objects as sets of animation states, and picks the
 * machine that suits a unit's graphic characteristics. ChooseState turns the pending requests, the
 * movement and the current state into the next state. Flight states share the machine's flight
 * spells: OnStart puts them on and OnEnd takes them off, so a change between two flight states
 * kills the category spell and makes a new one. Takeoff and landing enter their successor directly
 * when they end, without asking ChooseState. Create comes first, since it makes the states that
 * the choices compare with.
 */
#include "units/anim/flyers/FlyerMachines.h"

#include <cmath>

#include "effects/types/TypeWarrior.h"
#include "qdl/db/QDLDatabase.h"
#include "render/world/graphics/UnitKindCaracs.h"
#include "units/anim/flyers/PostureMachines.h"
#include "units/spells/Sortilege.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/MobilePosition.h"
#include "world/path/PathControlerCase.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TAnimStateLanceEffetWithUtilisateur)
XAL_IMPLEMENT_CLASS(TAnimStateVolantRepos)
XAL_IMPLEMENT_CLASS(TAnimStateVolantEnvol)
XAL_IMPLEMENT_CLASS(TAnimStateVolantReposVol)
XAL_IMPLEMENT_CLASS(TAnimStateVolantVol)
XAL_IMPLEMENT_CLASS(TAnimStateVolantAtterrissage)
XAL_IMPLEMENT_CLASS(TAnimStateMachineVolant)
XAL_IMPLEMENT_CLASS(TAnimStateVolantTireurTir)
XAL_IMPLEMENT_CLASS(TAnimStateMachineVolantTireur)
XAL_IMPLEMENT_CLASS(TAnimStateRepos)
XAL_IMPLEMENT_CLASS(TAnimStateAction)
XAL_IMPLEMENT_CLASS(TAnimStateMachineActionable)

namespace {
constexpr const char* kCaseEvaluatorVol = "PathControlerCaseEvaluator/PathControlerCaseEvaluatorAerien";

// Null when the state has no machine or one of another class, so callers test the result. The
// flying shooter's machine derives from the flyer's and passes the cast, which lets both use the
// same flight states.
TAnimStateMachineVolant* FlyerOf(TAnimState* state) {
    return dynamic_cast<TAnimStateMachineVolant*>(state->GetMachine());
}

// A null unit, or one without a mobile position, yields the origin (0, 0, 0).
TD3DVector FlyerPositionOf(TunitBalise* unit) {
    TD3DVector out{0, 0, 0};
    if (TMobilePosition* p = unit ? unit->GetMobilePosition() : nullptr) p->GetPosition(out);
    return out;
}
}  // namespace

// ---- the state that names its user ----

TEffetContextParam* TAnimStateLanceEffetWithUtilisateur::CreateContext() {
    TEffetContextParam* context = TAnimStateLanceEffet::CreateContext();
    TAnimStateRequestor* requestor = FMachine ? FMachine->GetRequestor() : nullptr;
    // With no context from the base or no requestor on the machine, the lookup yields null and the
    // context goes back as the base made it.
    if (TunitBalise* user = context && requestor ? requestor->GetUtiliseCible() : nullptr)
        context->SetCibleUnitBalise(user);
    return context;
}

// ---- flyer states ----

void TAnimStateVolantEnvol::OnStart() {
    // The flight category goes on before the launch, so it already holds when the effect starts.
    if (auto* m = FlyerOf(this)) m->ApplyVolSpells();
    LaunchSelfEndingState(this, FLaunching);
}

// Hands over to hover in a fixed order. The action is marked done before hover is entered, because
// ChooseState answers landing for a hovering unit with an action still requested. Hover's own
// OnStart puts the flight category back on after its removal here. A takeoff begun by movement or
// a shot takes the same path.
void TAnimStateVolantEnvol::OnEnd() {
    auto* m = FlyerOf(this);
    if (!m) return;
    m->RemoveVolSpells();
    m->StopModelBrain();
    m->MarkActionDone();
    m->EnterReposVol();
}

void TAnimStateVolantReposVol::OnStart() {
    if (auto* m = FlyerOf(this)) m->ApplyVolSpells();
    TAnimStateLanceEffet::OnStart();
}

void TAnimStateVolantReposVol::OnEnd() {
    if (auto* m = FlyerOf(this)) m->RemoveVolSpells();
    TAnimStateLanceEffet::OnEnd();
}

void TAnimStateVolantVol::OnStart() {
    if (auto* m = FlyerOf(this)) m->ApplyVolSpells();
    TAnimStateLanceEffet::OnStart();
}

void TAnimStateVolantVol::OnEnd() {
    if (auto* m = FlyerOf(this)) m->RemoveVolSpells();
    TAnimStateLanceEffet::OnEnd();
}

// The flight category stays on until the landing has ended, so IsToujoursVolant still holds while
// the unit comes down.
void TAnimStateVolantAtterrissage::OnStart() {
    if (auto* m = FlyerOf(this)) m->ApplyVolSpells();
    LaunchSelfEndingState(this, FLaunching);
}

// Same order as the end of takeoff, but leads to ground rest. That state applies no flight spells,
// so the unit is back in its own AI category from here on.
void TAnimStateVolantAtterrissage::OnEnd() {
    auto* m = FlyerOf(this);
    if (!m) return;
    m->RemoveVolSpells();
    m->StopModelBrain();
    m->MarkActionDone();
    m->EnterInitialState();
}

// ---- flyer ----

void TAnimStateMachineVolant::Create(TMobileSonAnimLod3DWithStateMachine* model, TUnitIACategory* unitIACategoryVol,
                                     TPathControlerCaseEvaluator* caseEvaluator, TEffetDescriptor* atterrissage,
                                     TEffetDescriptor* envol, TEffetDescriptor* vol, TEffetDescriptor* reposVol,
                                     TEffetDescriptor* repos) {
    TAnimStateMachineWithMouvement::Create(model);
    FRepos = NewState<TAnimStateVolantRepos>();
    FRepos->Create(this, repos);
    FEnvol = NewState<TAnimStateVolantEnvol>();
    FEnvol->Create(this, envol);
    FReposVol = NewState<TAnimStateVolantReposVol>();
    FReposVol->Create(this, reposVol);
    FVol = NewState<TAnimStateVolantVol>();
    FVol->Create(this, vol);
    FAtterrissage = NewState<TAnimStateVolantAtterrissage>();
    FAtterrissage->Create(this, atterrissage);
    FUnitIACategoryVol = unitIACategoryVol;
    FCurrent = FRepos;
    // Comes after the base Create, which binds the machine to its model: the spell needs the
    // unit's handler, and without one nothing is put.
    SetCaseEvaluator(caseEvaluator);
}

// Unlike the end of a flight state, this also kills the case evaluator spell, which otherwise
// lasts as long as the machine.
void TAnimStateMachineVolant::ReleaseResources() {
    RemoveVolSpells();
    FCaseEvaluatorSpell.Kill();
    TAnimStateMachineWithMouvement::ReleaseResources();
}

// The new spell is created before Put kills the old one. A null evaluator or a unit without a
// handler leaves the present spell in place.
void TAnimStateMachineVolant::SetCaseEvaluator(TPathControlerCaseEvaluator* evaluator) {
    TSortilegeHandler* handler = SortilegeHandlerOf(GetUnit());
    if (!handler || !evaluator) return;
    FCaseEvaluatorSpell.Put(TSortilegeChangePathControlerCaseEvaluator::Create(handler, evaluator));
}

// The flag is set before the handler and category are tested, so the unit counts as flying even
// when no category spell can be put. The IsOn test keeps a repeated call from killing and remaking
// the spell.
void TAnimStateMachineVolant::ApplyVolSpells() {
    FVolSpellsOn = true;
    TSortilegeHandler* handler = SortilegeHandlerOf(GetUnit());
    if (handler && FUnitIACategoryVol && !FCategorySpell.IsOn())
        FCategorySpell.Put(TSortilegeChangeUnitIACategory::Create(handler, FUnitIACategoryVol));
}

void TAnimStateMachineVolant::RemoveVolSpells() {
    FVolSpellsOn = false;
    FCategorySpell.Kill();
}

bool TAnimStateMachineVolant::IsEnMouvement() {
    return TAnimStateMachineWithMouvement::IsEnMouvement() && GetVitesse() > 0;
}

// Answers the state to be in now, one step at a time. An action requested at ground rest gives
// takeoff, and one requested in hover or flight gives landing.
TAnimState* TAnimStateMachineVolant::ChooseState() {
    if (IsActionRequested()) {
        if (FCurrent == FVol || FCurrent == FReposVol) return FAtterrissage;
        if (FCurrent == FRepos) return FEnvol;
        // A takeoff or landing under way is never cut short by a request.
        if (IsInTransition()) return FCurrent;
        // Reached from a state outside the basic five, such as the shooter's FTir: it passes
        // through hover, and the next choice can then land.
        return FReposVol;
    }
    if (IsInTransition()) return FCurrent;
    // A unit on the ground takes off before it moves; it comes down only on a landing action.
    if (IsEnMouvement()) return FCurrent == FVol || FCurrent == FReposVol ? static_cast<TAnimState*>(FVol) : FEnvol;
    // No current state counts as ground rest.
    if (!FCurrent || FCurrent == FRepos) return FRepos;
    // A flyer that stops moving hovers; stopping alone does not bring it down.
    return FReposVol;
}

// One action is accepted per posture: takeoff at ground rest, landing in any other settled state.
// GetProposedAction applies the same test, so a change to one belongs in the other too.
bool TAnimStateMachineVolant::IsActionPossible(TSuperXalObject* action) {
    if (!FCurrent || IsInTransition()) return false;
    return IsAnimActionNamed(action, FCurrent == FRepos ? kActionEnvol : kActionAtterrissage);
}

TSuperXalObject* TAnimStateMachineVolant::GetProposedAction() {
    if (!FCurrent || IsInTransition()) return nullptr;
    return FindAnimAction(FCurrent == FRepos ? kActionEnvol : kActionAtterrissage);
}

TAnimStateMachineContext* TAnimStateMachineVolant::SaveContext() {
    auto* c = XalNew<TAnimStateMachineContextBoolean>();
    // Keeps one bit: in the air or not. Takeoff counts as in the air and landing as on the ground,
    // so a transition is saved as the posture it leads to.
    c->BooleanValue = FCurrent && FCurrent != FRepos && FCurrent != FAtterrissage;
    return c;
}

void TAnimStateMachineVolant::RestoreContext(TAnimStateMachineContext* context) {
    auto* c = dynamic_cast<TAnimStateMachineContextBoolean*>(context);
    // A missing context, one of another class or a false value leaves the current state alone,
    // which is ground rest after Create.
    if (c && c->BooleanValue) SwitchToState(FReposVol);
}

// ---- flying shooter ----

void TAnimStateVolantTireurTir::OnStart() {
    if (auto* m = FlyerOf(this)) m->ApplyVolSpells();
    TAnimStateAttaque::OnStart();
}

void TAnimStateVolantTireurTir::OnEnd() {
    if (auto* m = FlyerOf(this)) m->RemoveVolSpells();
    TAnimStateAttaque::OnEnd();
}

void TAnimStateMachineVolantTireur::Create(TMobileSonAnimLod3DWithStateMachine* model, TEffetDescriptor* tir,
                                           TUnitIACategory* unitIACategoryVol,
                                           TPathControlerCaseEvaluator* caseEvaluator, TEffetDescriptor* atterrissage,
                                           TEffetDescriptor* envol, TEffetDescriptor* vol, TEffetDescriptor* reposVol,
                                           TEffetDescriptor* repos) {
    TAnimStateMachineVolant::Create(model, unitIACategoryVol, caseEvaluator, atterrissage, envol, vol, reposVol, repos);
    FTir = NewState<TAnimStateVolantTireurTir>();
    FTir->Create(this, tir);
}

// Adds shooting to the flyer's choices. Use and action requests come first and go to the base
// rules. For a shot from the ground the answers run takeoff, takeoff again while it plays, then
// FTir once the unit hovers.
TAnimState* TAnimStateMachineVolantTireur::ChooseState() {
    if (!IsUtiliseRequested() && !IsActionRequested()) {
        // It shoots only in the air.
        if (IsShootRequested()) {
            if (IsInTransition()) return FCurrent;
            if (!FCurrent || FCurrent == FRepos) return FEnvol;
            return FTir;
        }
        // Goes through hover because the base rules do not know FTir: for a moving unit they would
        // answer takeoff, as FTir is neither flight nor hover.
        if (FCurrent && FCurrent == FTir) return FReposVol;
    }
    return TAnimStateMachineVolant::ChooseState();
}

// ---- actionable ----

void TAnimStateMachineActionable::Create(TMobileSonAnimLod3DWithStateMachine* model, TEffetDescriptor* action,
                                         TEffetDescriptor* repos) {
    TAnimStateMachine::Create(model);
    FRepos = NewState<TAnimStateRepos>();
    FRepos->Create(this, repos);
    FAction = NewState<TAnimStateAction>();
    FAction->Create(this, action);
    FCurrent = FRepos;
}

// The user comes from the requestor and counts only while a use is requested. Without a user, or
// without a unit of its own, the object rests.
TAnimState* TAnimStateMachineActionable::ChooseState() {
    TunitBalise* user = IsUtiliseRequested() && FRequestor ? FRequestor->GetUtiliseCible() : nullptr;
    if (!user || !GetUnit()) return FRepos;
    const TD3DVector mine = FlyerPositionOf(GetUnit()), theirs = FlyerPositionOf(user);
    const float dx = theirs.x - mine.x, dy = theirs.y - mine.y;
    const TGameWorld* world = CurrentGameWorld();
    // Half a case, limit included, height ignored. With a case size of 10 the reach is 5, so a
    // user at dx 3 and dy 4 is at distance 5 and starts the action. Without a world the constant
    // case size stands in.
    const float reach = (world ? world->GetSizeCase() : TGameWorld::kSizeCase) * 0.5f;
    // Positions that are not numbers are never close.
    return std::sqrt(dx * dx + dy * dy) <= reach ? static_cast<TAnimState*>(FAction) : FRepos;
}

// Answers the asking unit's own position, so it has no distance to cover. A unit without a mobile
// position gets the base answer.
TD3DVector TAnimStateMachineActionable::GetUnitPosition(TunitBalise* unit) {
    if (unit && unit->GetMobilePosition()) return FlyerPositionOf(unit);
    return TAnimStateMachine::GetUnitPosition(unit);
}

// ---- the factory's choice ----

bool HasFlyerMachine(const TGraphicCarac* carac) {
    if (!carac) return false;
    // Compares exact classes, so a derived class is refused here although the casts in
    // FlyerMachineForCarac would accept it.
    const TXalClassRef c = carac->GetClassType();
    return c == TGraphicCarac3DWalkerTireurRampeur::StaticClass() ||
           c == TGraphicCarac3DWalkerTireurVolantTireur::StaticClass() ||
           c == TGraphicCarac3DVolant::StaticClass() || c == TGraphicCarac3DVolantTireur::StaticClass() ||
           c == TGraphicCarac3DActionable::StaticClass();
}

// The HasFlyerMachine test must stay first: it limits the classes that reach the casts below, and
// the last branch relies on it.
TAnimStateMachine* FlyerMachineForCarac(TGraphicCarac* carac, TMobileSonAnimLod3DWithStateMachine* model) {
    if (!HasFlyerMachine(carac)) return nullptr;
    TQDLDatabase* db = TQDLDatabase::Global();
    // Without a database or the named object the evaluator is null; both kinds of flying machine
    // then leave out that spell and the unit keeps its own path rules.
    auto* evaluator = db ? dynamic_cast<TPathControlerCaseEvaluator*>(db->FindObject(kCaseEvaluatorVol)) : nullptr;
    if (auto* r = dynamic_cast<TGraphicCarac3DWalkerTireurRampeur*>(carac)) {
        auto* m = XalNew<TAnimStateMachineWalkerTireurRampeur>();
        m->Create(model, r->EffetAction, r->EffetTir, r->EffetOnStop, r->EffetMouvement, r->EffetRepos,
                  r->EffetReposCouche, r->EffetRamper, r->EffetSeCoucher, r->EffetSeRelever, r->ProportionVitesseCouche,
                  r->DistanceDetectionEnCase);
        return m;
    }
    if (auto* v = dynamic_cast<TGraphicCarac3DWalkerTireurVolantTireur*>(carac)) {
        auto* m = XalNew<TAnimStateMachineWalkerTireurVolantTireur>();
        m->Create(model, v->EffetAction, v->EffetTir, v->EffetOnStop, v->EffetMouvement, v->EffetRepos,
                  v->EffetReposVol, v->EffetVol, v->EffetEnvol, v->EffetAtterrissage, v->ProportionVitesseVol,
                  v->EffetTirVol, evaluator, dynamic_cast<TUnitIACategory*>(v->UnitIACategoryVol));
        return m;
    }
    // Tested before TGraphicCarac3DVolant, since a dynamic cast also accepts derived classes and
    // the more specific one has to win.
    if (auto* t = dynamic_cast<TGraphicCarac3DVolantTireur*>(carac)) {
        auto* m = XalNew<TAnimStateMachineVolantTireur>();
        // A flight category of another class becomes null, and the unit then keeps its own
        // category in flight.
        m->Create(model, t->EffetTir, dynamic_cast<TUnitIACategory*>(t->UnitIACategoryVol), evaluator,
                  t->EffetAtterrissage, t->EffetEnvol, t->EffetVol, t->EffetReposVol, t->EffetRepos);
        return m;
    }
    if (auto* v = dynamic_cast<TGraphicCarac3DVolant*>(carac)) {
        auto* m = XalNew<TAnimStateMachineVolant>();
        m->Create(model, dynamic_cast<TUnitIACategory*>(v->UnitIACategoryVol), evaluator, v->EffetAtterrissage,
                  v->EffetEnvol, v->EffetVol, v->EffetReposVol, v->EffetRepos);
        return m;
    }
    // Only the actionable class is left after the guard and the four casts, so the static cast
    // holds.
    auto* a = static_cast<TGraphicCarac3DActionable*>(carac);
    auto* m = XalNew<TAnimStateMachineActionable>();
    m->Create(model, a->EffetAction, a->EffetRepos);
    return m;
}
