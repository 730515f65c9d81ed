/*
 * Gives walking shooters a second posture: one lies down and crawls, the other takes off, flies
 * and shoots in the air. Each machine extends the walking shooter's and hands the choice back to
 * it whenever the current state is not one of its own. The posture's spells go on in a state's
 * OnStart and off in its OnEnd, so they are remade at each change between such states. The
 * transitions enter their successor themselves, after marking the action done. An action request
 * toggles the posture, passing through a rest state where needed.
 */
#include "units/anim/flyers/PostureMachines.h"

#include <cmath>

#include "effects/types/TypeWarrior.h"
#include "units/spells/Sortilege.h"
#include "world/path/PathControlerCase.h"

XAL_IMPLEMENT_CLASS(TAnimStateWalkerTireurRampeurSeCoucher)
XAL_IMPLEMENT_CLASS(TAnimStateWalkerTireurRampeurReposCouche)
XAL_IMPLEMENT_CLASS(TAnimStateWalkerTireurRampeurRampe)
XAL_IMPLEMENT_CLASS(TAnimStateWalkerTireurRampeurSeRelever)
XAL_IMPLEMENT_CLASS(TAnimStateMachineWalkerTireurRampeur)
XAL_IMPLEMENT_CLASS(TAnimStateWalkerTireurVolantTireurEnvol)
XAL_IMPLEMENT_CLASS(TAnimStateWalkerTireurVolantTireurReposVol)
XAL_IMPLEMENT_CLASS(TAnimStateWalkerTireurVolantTireurVol)
XAL_IMPLEMENT_CLASS(TAnimStateWalkerTireurVolantTireurTirVol)
XAL_IMPLEMENT_CLASS(TAnimStateWalkerTireurVolantTireurAtterrissage)
XAL_IMPLEMENT_CLASS(TAnimStateMachineWalkerTireurVolantTireur)

namespace {
// Null for a state without a machine or with one of another class; the states then skip the
// machine's part. WalkingFlyerOf follows the same rule.
TAnimStateMachineWalkerTireurRampeur* CrawlerOf(TAnimState* state) {
    return dynamic_cast<TAnimStateMachineWalkerTireurRampeur*>(state->GetMachine());
}
TAnimStateMachineWalkerTireurVolantTireur* WalkingFlyerOf(TAnimState* state) {
    return dynamic_cast<TAnimStateMachineWalkerTireurVolantTireur*>(state->GetMachine());
}
// A speed factor from the data: a negative or non-finite one changes nothing.
float PostureSpeedFactor(float f) { return std::isfinite(f) && f >= 0 ? f : 1.0f; }
}  // namespace

// ---- crawler states ----

void TAnimStateWalkerTireurRampeurSeCoucher::OnStart() {
    // The lying spells already hold while the unit goes down. OnAttach is balanced by OnDetach in
    // OnEnd, so the two calls have to stay paired.
    if (auto* m = CrawlerOf(this)) {
        m->ApplyCoucheSpells();
        m->OnAttach();
    }
    LaunchSelfEndingState(this, FLaunching);
}

// Undoes what OnStart did, then enters lying rest without asking ChooseState. The action is marked
// done first, because in lying rest a request still pending means getting up again. Lying rest
// puts the spells back on in its own OnStart.
void TAnimStateWalkerTireurRampeurSeCoucher::OnEnd() {
    auto* m = CrawlerOf(this);
    if (!m) return;
    m->OnDetach();
    m->RemoveCoucheSpells();
    m->StopModelBrain();
    m->MarkActionDone();
    m->EnterReposCouche();
}

void TAnimStateWalkerTireurRampeurReposCouche::OnStart() {
    if (auto* m = CrawlerOf(this)) m->ApplyCoucheSpells();
    TAnimStateLanceEffet::OnStart();
}

void TAnimStateWalkerTireurRampeurReposCouche::OnEnd() {
    if (auto* m = CrawlerOf(this)) m->RemoveCoucheSpells();
    TAnimStateLanceEffet::OnEnd();
}

void TAnimStateWalkerTireurRampeurRampe::OnStart() {
    if (auto* m = CrawlerOf(this)) m->ApplyCoucheSpells();
    TAnimStateLanceEffet::OnStart();
}

void TAnimStateWalkerTireurRampeurRampe::OnEnd() {
    if (auto* m = CrawlerOf(this)) m->RemoveCoucheSpells();
    TAnimStateLanceEffet::OnEnd();
}

// Getting up still counts as lying: speed, invisibility and vision stay limited until the unit
// stands.
void TAnimStateWalkerTireurRampeurSeRelever::OnStart() {
    if (auto* m = CrawlerOf(this)) {
        m->OnAttach();
        m->ApplyCoucheSpells();
    }
    LaunchSelfEndingState(this, FLaunching);
}

// Same order as the end of lying down, but leads to the machine's initial state, where no lying
// spells are put back.
void TAnimStateWalkerTireurRampeurSeRelever::OnEnd() {
    auto* m = CrawlerOf(this);
    if (!m) return;
    m->OnDetach();
    m->RemoveCoucheSpells();
    m->StopModelBrain();
    m->MarkActionDone();
    m->EnterInitialState();
}

// ---- crawler ----

void TAnimStateMachineWalkerTireurRampeur::Create(TMobileSonAnimLod3DWithStateMachine* model, TEffetDescriptor* action,
                                                  TEffetDescriptor* tir, TEffetDescriptor* onStop,
                                                  TEffetDescriptor* mouvement, TEffetDescriptor* repos,
                                                  TEffetDescriptor* reposCouche, TEffetDescriptor* ramper,
                                                  TEffetDescriptor* seCoucher, TEffetDescriptor* seRelever,
                                                  float proportionVitesseCouche, int32_t distanceDetectionEnCase) {
    // The base makes the standing states that ChooseState and the action tests compare with.
    TAnimStateMachineWalkerTireur::Create(model, action, tir, onStop, mouvement, repos);
    FSeCoucher = NewState<TAnimStateWalkerTireurRampeurSeCoucher>();
    FSeCoucher->Create(this, seCoucher);
    FReposCouche = NewState<TAnimStateWalkerTireurRampeurReposCouche>();
    FReposCouche->Create(this, reposCouche);
    FRampe = NewState<TAnimStateWalkerTireurRampeurRampe>();
    FRampe->Create(this, ramper);
    FSeRelever = NewState<TAnimStateWalkerTireurRampeurSeRelever>();
    FSeRelever->Create(this, seRelever);
    // A factor of -0.5 or NaN becomes 1, which leaves the speed unchanged; 0 is kept as it is.
    FProportionVitesseCouche = PostureSpeedFactor(proportionVitesseCouche);
    // A negative distance becomes 0: -3 gives 0, while 4 stays 4.
    FDistanceDetectionEnCase = distanceDetectionEnCase > 0 ? distanceDetectionEnCase : 0;
}

void TAnimStateMachineWalkerTireurRampeur::ReleaseResources() {
    RemoveCoucheSpells();
    TAnimStateMachineWalkerTireur::ReleaseResources();
}

// Both transitions count as lying, so the crawler's own rules keep control until the unit stands.
// The null test keeps a missing current state from matching a state that has not been made yet.
bool TAnimStateMachineWalkerTireurRampeur::IsCouche(const TAnimState* state) const {
    return state && (state == FSeCoucher || state == FReposCouche || state == FRampe || state == FSeRelever);
}

TAnimState* TAnimStateMachineWalkerTireurRampeur::ChooseState() {
    const bool couche = IsCouche(FCurrent);
    // Any action toggles the posture; a standing unit comes to rest first.
    if (IsActionRequested()) {
        // A walking unit gets rest as the first answer and lying down as the next, once rest is
        // current.
        if (!couche) return FCurrent == FRepos ? static_cast<TAnimState*>(FSeCoucher) : FRepos;
        // A crawling unit likewise settles into lying rest before it gets up.
        if (FCurrent == FSeCoucher || FCurrent == FRampe) return FReposCouche;
        return FSeRelever;
    }
    // Standing units follow the plain walking shooter's rules, shots and uses included.
    if (!couche) return TAnimStateMachineWalkerTireur::ChooseState();
    // A lying unit cannot shoot: it stands up first.
    if (IsShootRequested()) {
        // A shot asked of a crawling unit runs through lying rest, then getting up, whose end
        // enters the initial state; from there the base rules handle the shot.
        if (FCurrent == FReposCouche || FCurrent == FSeRelever) return FSeRelever;
        return FReposCouche;
    }
    // Movement does not interrupt lying down; the crawl can start once lying rest is reached.
    if (FCurrent == FSeCoucher) return FSeCoucher;
    if (IsEnMouvement()) return FRampe;
    // Also the answer for a unit getting up that stands still once neither an action nor a shot is
    // requested.
    return FReposCouche;
}

// Settled lying states accept only getting up, and the four listed standing states only lying
// down. During a transition no action is accepted, so a toggle cannot be reversed halfway.
// GetProposedAction repeats these state tests, and the two must change together.
bool TAnimStateMachineWalkerTireurRampeur::IsActionPossible(TSuperXalObject* action) {
    if (FCurrent == FReposCouche || FCurrent == FRampe) return IsAnimActionNamed(action, kActionSeRelever);
    if (FCurrent && (FCurrent == FRepos || FCurrent == FAction || FCurrent == FTir || FCurrent == FMarche))
        return IsAnimActionNamed(action, kActionSeCoucher);
    return false;
}

TSuperXalObject* TAnimStateMachineWalkerTireurRampeur::GetProposedAction() {
    if (FCurrent == FReposCouche || FCurrent == FRampe) return FindAnimAction(kActionSeRelever);
    if (FCurrent && (FCurrent == FRepos || FCurrent == FAction || FCurrent == FTir || FCurrent == FMarche))
        return FindAnimAction(kActionSeCoucher);
    return nullptr;
}

// Only a lying unit gets the spell here. Put kills the one already held, so repeated stops still
// leave a single invisibility spell.
void TAnimStateMachineWalkerTireurRampeur::OnStopped() {
    if (!IsCouche(FCurrent)) return;
    TSortilegeHandler* handler = SortilegeHandlerOf(GetUnit());
    if (!handler) return;
    FInvisibleSpell.Put(TSortilegeWithValueModificator::CreateFor<TSortilegeInvisibilite>(
        handler, float(FDistanceDetectionEnCase)));
}

// Takes off the invisibility alone; the speed and vision spells stay. The emptied slot is filled
// again by the next ApplyCoucheSpells or OnStopped.
void TAnimStateMachineWalkerTireurRampeur::OnStarted() {
    if (IsCouche(FCurrent)) FInvisibleSpell.Kill();
}

TAnimStateMachineContext* TAnimStateMachineWalkerTireurRampeur::SaveContext() {
    auto* c = XalNew<TAnimStateMachineContextBoolean>();
    // Getting up is left out, so a unit saved during it comes back standing; one saved while lying
    // down comes back lying.
    c->BooleanValue = FCurrent && (FCurrent == FReposCouche || FCurrent == FRampe || FCurrent == FSeCoucher);
    return c;
}

void TAnimStateMachineWalkerTireurRampeur::RestoreContext(TAnimStateMachineContext* context) {
    auto* c = dynamic_cast<TAnimStateMachineContextBoolean*>(context);
    // The transition is not replayed: the unit goes straight to lying rest. A false value or a
    // context of another class changes nothing.
    if (c && c->BooleanValue) SwitchToState(FReposCouche);
}

void TAnimStateMachineWalkerTireurRampeur::ApplyCoucheSpells() {
    TSortilegeHandler* handler = SortilegeHandlerOf(GetUnit());
    if (!handler) return;
    if (!FVitesseSpell.IsOn())
        FVitesseSpell.Put(TSortilegeWithValueModificator::CreateFor<TSortilegeMultiplicateurVitesse>(
            handler, FProportionVitesseCouche));
    if (!FInvisibleSpell.IsOn())
        FInvisibleSpell.Put(TSortilegeWithValueModificator::CreateFor<TSortilegeInvisibilite>(
            handler, float(FDistanceDetectionEnCase)));
    if (!FVisionSpell.IsOn())
        FVisionSpell.Put(TSortilegeWithValueModificator::CreateFor<TSortilegeLimiteDistanceDeVisionReaction>(
            handler, float(FDistanceDetectionEnCase)));
}

// Killing an empty slot does nothing, so ReleaseResources can call this again after a state's
// OnEnd already has.
void TAnimStateMachineWalkerTireurRampeur::RemoveCoucheSpells() {
    FVitesseSpell.Kill();
    FInvisibleSpell.Kill();
    FVisionSpell.Kill();
}

// ---- walking flyer-shooter states ----

void TAnimStateWalkerTireurVolantTireurEnvol::OnStart() {
    // Speed factor, flight path rules and flight category hold from the start of takeoff, before
    // the effect is launched.
    if (auto* m = WalkingFlyerOf(this)) m->ApplyVolSpells();
    LaunchSelfEndingState(this, FLaunching);
}

// The action is marked done before hover is entered, because ChooseState answers landing to any
// action requested in the air. Hover then puts the flight spells on again.
void TAnimStateWalkerTireurVolantTireurEnvol::OnEnd() {
    auto* m = WalkingFlyerOf(this);
    if (!m) return;
    m->RemoveVolSpells();
    m->StopModelBrain();
    m->MarkActionDone();
    m->EnterReposVol();
}

void TAnimStateWalkerTireurVolantTireurReposVol::OnStart() {
    if (auto* m = WalkingFlyerOf(this)) m->ApplyVolSpells();
    TAnimStateLanceEffet::OnStart();
}

void TAnimStateWalkerTireurVolantTireurReposVol::OnEnd() {
    if (auto* m = WalkingFlyerOf(this)) m->RemoveVolSpells();
    TAnimStateLanceEffet::OnEnd();
}

void TAnimStateWalkerTireurVolantTireurVol::OnStart() {
    if (auto* m = WalkingFlyerOf(this)) m->ApplyVolSpells();
    TAnimStateLanceEffet::OnStart();
}

void TAnimStateWalkerTireurVolantTireurVol::OnEnd() {
    if (auto* m = WalkingFlyerOf(this)) m->RemoveVolSpells();
    TAnimStateLanceEffet::OnEnd();
}

// Shooting in the air is the walker's shot with the flight spells around it, so the unit keeps
// flying under its flight rules while it fires.
void TAnimStateWalkerTireurVolantTireurTirVol::OnStart() {
    if (auto* m = WalkingFlyerOf(this)) m->ApplyVolSpells();
    TAnimStateWalkerTir::OnStart();
}

void TAnimStateWalkerTireurVolantTireurTirVol::OnEnd() {
    if (auto* m = WalkingFlyerOf(this)) m->RemoveVolSpells();
    TAnimStateWalkerTir::OnEnd();
}

// No flight spells here, unlike the plain flyer's landing: the flight state before it removed them
// in its OnEnd, so the unit comes down with its own speed, path rules and category.
void TAnimStateWalkerTireurVolantTireurAtterrissage::OnStart() { LaunchSelfEndingState(this, FLaunching); }

// There are no spells to take off, and the calls needed are all on the base machine, so no cast is
// made.
void TAnimStateWalkerTireurVolantTireurAtterrissage::OnEnd() {
    TAnimStateMachine* m = GetMachine();
    if (!m) return;
    m->StopModelBrain();
    m->MarkActionDone();
    m->EnterInitialState();
}

// ---- walking flyer-shooter ----

void TAnimStateMachineWalkerTireurVolantTireur::Create(
    TMobileSonAnimLod3DWithStateMachine* model, TEffetDescriptor* action, TEffetDescriptor* tir,
    TEffetDescriptor* onStop, TEffetDescriptor* mouvement, TEffetDescriptor* repos, TEffetDescriptor* reposVol,
    TEffetDescriptor* vol, TEffetDescriptor* envol, TEffetDescriptor* atterrissage, float proportionVitesseVol,
    TEffetDescriptor* tirVol, TPathControlerCaseEvaluator* caseEvaluatorVol, TUnitIACategory* unitIACategoryVol) {
    TAnimStateMachineWalkerTireur::Create(model, action, tir, onStop, mouvement, repos);
    FEnvol = NewState<TAnimStateWalkerTireurVolantTireurEnvol>();
    FEnvol->Create(this, envol);
    FReposVol = NewState<TAnimStateWalkerTireurVolantTireurReposVol>();
    FReposVol->Create(this, reposVol);
    FVol = NewState<TAnimStateWalkerTireurVolantTireurVol>();
    FVol->Create(this, vol);
    FTirVol = NewState<TAnimStateWalkerTireurVolantTireurTirVol>();
    FTirVol->Create(this, tirVol);
    FAtterrissage = NewState<TAnimStateWalkerTireurVolantTireurAtterrissage>();
    FAtterrissage->Create(this, atterrissage);
    FProportionVitesseVol = PostureSpeedFactor(proportionVitesseVol);
    // The evaluator and the category may be null; ApplyVolSpells then leaves out the matching
    // spell.
    FCaseEvaluatorVol = caseEvaluatorVol;
    FUnitIACategoryVol = unitIACategoryVol;
}

void TAnimStateMachineWalkerTireurVolantTireur::ReleaseResources() {
    RemoveVolSpells();
    TAnimStateMachineWalkerTireur::ReleaseResources();
}

// Takeoff and landing count as flight, so ChooseState keeps both away from the walking rules.
bool TAnimStateMachineWalkerTireurVolantTireur::IsVol(const TAnimState* state) const {
    return state && (state == FEnvol || state == FReposVol || state == FVol || state == FTirVol ||
                     state == FAtterrissage);
}

TAnimState* TAnimStateMachineWalkerTireurVolantTireur::ChooseState() {
    const bool vol = IsVol(FCurrent);
    // Any action toggles the posture; a unit on the ground comes to rest first.
    if (IsActionRequested()) {
        if (vol) return FAtterrissage;
        // For a walking unit the answers are rest, then takeoff; the end of takeoff leads on to
        // hover.
        return FCurrent == FRepos ? static_cast<TAnimState*>(FEnvol) : FRepos;
    }
    if (!vol) return TAnimStateMachineWalkerTireur::ChooseState();
    // A unit lands before it uses another.
    if (IsUtiliseRequested()) return FAtterrissage;
    // Unlike the crawler, this unit need not change posture to shoot. The test stands before the
    // one for takeoff, so a shot request can replace a takeoff under way.
    if (IsShootRequested()) return FTirVol;
    // Movement alone waits for takeoff to end.
    if (FCurrent == FEnvol) return FEnvol;
    if (IsEnMouvement()) return FVol;
    return FReposVol;
}

// Landing is accepted in flight, hover and the air shot, takeoff in the four listed ground states,
// and nothing during a transition. GetProposedAction has to keep to the same states, so that what
// it proposes is also accepted.
bool TAnimStateMachineWalkerTireurVolantTireur::IsActionPossible(TSuperXalObject* action) {
    if (FCurrent && (FCurrent == FVol || FCurrent == FReposVol || FCurrent == FTirVol))
        return IsAnimActionNamed(action, kActionAtterrissage);
    if (FCurrent && (FCurrent == FRepos || FCurrent == FAction || FCurrent == FTir || FCurrent == FMarche))
        return IsAnimActionNamed(action, kActionEnvol);
    return false;
}

TSuperXalObject* TAnimStateMachineWalkerTireurVolantTireur::GetProposedAction() {
    if (FCurrent && (FCurrent == FVol || FCurrent == FReposVol || FCurrent == FTirVol))
        return FindAnimAction(kActionAtterrissage);
    if (FCurrent && (FCurrent == FRepos || FCurrent == FAction || FCurrent == FTir || FCurrent == FMarche))
        return FindAnimAction(kActionEnvol);
    return nullptr;
}

TAnimStateMachineContext* TAnimStateMachineWalkerTireurVolantTireur::SaveContext() {
    auto* c = XalNew<TAnimStateMachineContextBoolean>();
    // Landing is the one flight state left out: a unit saved during it comes back on the ground,
    // while one saved during takeoff comes back hovering.
    c->BooleanValue =
        FCurrent && (FCurrent == FReposVol || FCurrent == FVol || FCurrent == FEnvol || FCurrent == FTirVol);
    return c;
}

void TAnimStateMachineWalkerTireurVolantTireur::RestoreContext(TAnimStateMachineContext* context) {
    auto* c = dynamic_cast<TAnimStateMachineContextBoolean*>(context);
    if (c && c->BooleanValue) SwitchToState(FReposVol);
}

// The flag goes up even without a handler. Unlike the plain flyer, which holds its case evaluator
// for the machine's life, this unit also walks, so the evaluator comes and goes with the flight
// states. The IsOn tests leave spells already in place untouched.
void TAnimStateMachineWalkerTireurVolantTireur::ApplyVolSpells() {
    FVolSpellsOn = true;
    TSortilegeHandler* handler = SortilegeHandlerOf(GetUnit());
    if (!handler) return;
    if (!FVitesseSpell.IsOn())
        FVitesseSpell.Put(
            TSortilegeWithValueModificator::CreateFor<TSortilegeMultiplicateurVitesse>(handler, FProportionVitesseVol));
    if (FCaseEvaluatorVol && !FCaseEvaluatorSpell.IsOn())
        FCaseEvaluatorSpell.Put(TSortilegeChangePathControlerCaseEvaluator::Create(handler, FCaseEvaluatorVol));
    if (FUnitIACategoryVol && !FCategorySpell.IsOn())
        FCategorySpell.Put(TSortilegeChangeUnitIACategory::Create(handler, FUnitIACategoryVol));
}

// Clears the flag and all three slots together, which gives the unit back its walking speed, path
// rules and category.
void TAnimStateMachineWalkerTireurVolantTireur::RemoveVolSpells() {
    FVolSpellsOn = false;
    FVitesseSpell.Kill();
    FCaseEvaluatorSpell.Kill();
    FCategorySpell.Kill();
}
