/*
 * Runs the carriers that fly: a plain transport, one that also shoots in the air, and a hybrid
 * that also walks and shoots on the ground. Each machine's ChooseState settles the cases its class
 * adds and passes the rest to its parent, so the order of the tests decides which request wins.
 * Boarding goes through the troop container: a unit waiting outside brings the carrier down to
 * rest, and from rest it enters the boarding state. IsAuSol divides the states into ground and
 * air, and both the offered action and the saved flight flag depend on it. The factory at the end
 * picks the machine from the class of the graphic characteristics and fills it through
 * CreateTransport.
 */
#include "units/anim/transport/TransportVolant.h"

#include <cmath>

#include "effects/types/TypeWarrior.h"
#include "foundation/containers/FormationListBase.h"
#include "qdl/db/QDLDatabase.h"
#include "render/world/graphics/UnitKindCaracs.h"
#include "units/spells/Sortilege.h"
#include "units/warps/Warp.h"
#include "world/path/PathControlerCase.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TAnimStateMachineTransportVolant)
XAL_IMPLEMENT_CLASS(TAnimStateTransportVolantTireurTirVol)
XAL_IMPLEMENT_CLASS(TAnimStateMachineTransportVolantTireur)
XAL_IMPLEMENT_CLASS(TAnimStateTransportVolantTireurWalkerTireurTir)
XAL_IMPLEMENT_CLASS(TAnimStateTransportVolantTireurWalkerTireurMarche)
XAL_IMPLEMENT_CLASS(TAnimStateMachineTransportVolantTireurWalkerTireur)

namespace {
constexpr const char* kCaseEvaluatorAerien = "PathControlerCaseEvaluator/PathControlerCaseEvaluatorAerien";
}  // namespace

// ---- flying transport ----

void TAnimStateMachineTransportVolant::CreateTransport(
    TMobileSonAnimLod3DWithStateMachine* model, int32_t capacity, float interval, TSuperXalObject* passageDescriptor,
    TSuperXalObject* entreeDescriptor, TEffetDescriptor* reposPourEntree, TUnitIACategory* unitIACategoryVol,
    TPathControlerCaseEvaluator* caseEvaluator, TEffetDescriptor* atterrissage, TEffetDescriptor* envol,
    TEffetDescriptor* vol, TEffetDescriptor* reposVol, TEffetDescriptor* repos) {
    // The flying machine is set up before the container, because the container is made for the
    // machine's unit and takes its warp and passage from there.
    TAnimStateMachineVolant::Create(model, unitIACategoryVol, caseEvaluator, atterrissage, envol, vol, reposVol, repos);
    CreateConteneur(this, capacity, interval, passageDescriptor, entreeDescriptor);
    FUtilisation = NewState<TAnimStateTransportVolantUtilisation>();
    FUtilisation->Create(this, reposPourEntree);
}

void TAnimStateMachineTransportVolant::ReleaseResources() {
    // The container goes first, while the machine still has its unit and states: its entering
    // units have to be put out through the carrier. If the unit was killed earlier the container
    // is already gone, and this second call does nothing.
    FreeConteneur();
    TAnimStateMachineVolant::ReleaseResources();
}

// Landing already counts as ground, while take-off counts as air. A nil state is not on the
// ground, so callers that negate the answer must test for nil themselves.
bool TAnimStateMachineTransportVolant::IsAuSol(const TAnimState* state) const {
    return state && (state == FRepos || state == FAtterrissage || state == FUtilisation);
}

// One unit outside is enough: with three listed units in the warp and one on the floor the answer
// is true, and the carrier lands for all four. A nil list or a nil entry counts as nobody outside.
bool TAnimStateMachineTransportVolant::HasUnitOutside() {
    TFormationList* units = GetUtiliseCibleList();
    for (int i = 0; units && i < units->Count(); ++i)
        if (TunitBalise* u = units->GetUnitAt(i); u && !IsInWarp(u)) return true;
    return false;
}

// Boarding outlives its request: once a unit has been let in, the carrier stays in the boarding
// state until that entry ends, even if the use request is gone. Without a container a use request
// gets no special treatment here.
TAnimState* TAnimStateMachineTransportVolant::ChooseState() {
    if (FConteneur && (IsUtiliseRequested() || (FCurrent == FUtilisation && HasEnteringUnits()))) {
        if (FCurrent == FUtilisation || FCurrent == FRepos) return FUtilisation;
        // A landing under way is kept until it reaches rest; the next choice from rest then opens
        // the boarding.
        if (FCurrent == FAtterrissage) return FAtterrissage;
        // Units get in on the ground; units all inside may be let out in flight.
        if (HasUnitOutside()) return FAtterrissage;
        return TAnimStateMachineVolant::ChooseState();
    }
    // Boarding is left through rest, so the parent, which knows nothing of the boarding state,
    // chooses again from a state of its own.
    if (FCurrent && FCurrent == FUtilisation) return FRepos;
    return TAnimStateMachineVolant::ChooseState();
}

// Room is only the first condition. A unit inside passes it even when the carrier is full, but the
// flying machine can still refuse.
bool TAnimStateMachineTransportVolant::CanUtilise(TunitBalise* other) {
    return HasRoomFor(other) && TAnimStateMachineVolant::CanUtilise(other);
}

TD3DVector TAnimStateMachineTransportVolant::GetUnitPosition(TunitBalise* unit) {
    TD3DVector out{};
    if (CarriedUnitPosition(GetUnit(), unit, out)) return out;
    return TAnimStateMachineVolant::GetUnitPosition(unit);
}

void TAnimStateMachineTransportVolant::OnUnitKilled() {
    FreeConteneur();
    TAnimStateMachineVolant::OnUnitKilled();
}

bool TAnimStateMachineTransportVolant::IsActionPossible(TSuperXalObject* action) {
    // During a take-off or a landing no action is accepted, so the carrier cannot be turned round
    // halfway. Otherwise the only possible action is the one that leads to the other side:
    // take-off from the ground, landing from the air.
    if (!FCurrent || IsInTransition()) return false;
    return IsAnimActionNamed(action, IsAuSol(FCurrent) ? kActionEnvol : kActionAtterrissage);
}

TSuperXalObject* TAnimStateMachineTransportVolant::GetProposedAction() {
    if (!FCurrent || IsInTransition()) return nullptr;
    return FindAnimAction(IsAuSol(FCurrent) ? kActionEnvol : kActionAtterrissage);
}

// The flag follows IsAuSol, so a carrier saved during take-off counts as flying and one saved
// during landing as grounded. The class of the record matters too: RestoreContext uses it to tell
// whether there are units to bring back.
TAnimStateMachineContext* TAnimStateMachineTransportVolant::SaveContext() {
    const bool enVol = FCurrent && !IsAuSol(FCurrent);
    // Entering units also make the container non-empty, so a carrier with an empty warp and one
    // unit halfway in still saves a unit list.
    if (!FConteneur || FConteneur->IsVide()) {
        auto* c = XalNew<TAnimStateMachineContextBoolean>();
        c->BooleanValue = enVol;
        return c;
    }
    auto* c = XalNew<TAnimStateMachineContextUnitListAndBoolean>();
    SaveContainerUnits(FConteneur, c);
    c->BooleanValue = enVol;
    return c;
}

void TAnimStateMachineTransportVolant::RestoreContext(TAnimStateMachineContext* context) {
    auto* c = dynamic_cast<TAnimStateMachineContextUnitListAndBoolean*>(context);
    // A record without units, such as the plain boolean of an empty carrier, is left to the flying
    // machine.
    if (!c) {
        TAnimStateMachineVolant::RestoreContext(context);
        return;
    }
    if (FConteneur) RestoreUnitsIntoWarp(c, FConteneur->GetWarp());
    // A flying carrier comes back directly in its hover, without playing a take-off. A false flag
    // leaves the current state alone.
    if (c->BooleanValue) SwitchToState(FReposVol);
}

// ---- flying shooter transport ----

void TAnimStateTransportVolantTireurTirVol::OnStart() {
    // Shooting in flight is a state of its own, so it puts on the flight spells itself and takes
    // them off in OnEnd; the two calls must stay paired.
    if (auto* m = dynamic_cast<TAnimStateMachineVolant*>(GetMachine())) m->ApplyVolSpells();
    TAnimStateAttaque::OnStart();
}

void TAnimStateTransportVolantTireurTirVol::OnEnd() {
    if (auto* m = dynamic_cast<TAnimStateMachineVolant*>(GetMachine())) m->RemoveVolSpells();
    TAnimStateAttaque::OnEnd();
}

void TAnimStateMachineTransportVolantTireur::CreateTransport(
    TMobileSonAnimLod3DWithStateMachine* model, TEffetDescriptor* tirVol, int32_t capacity, float interval,
    TSuperXalObject* passageDescriptor, TSuperXalObject* entreeDescriptor, TEffetDescriptor* reposPourEntree,
    TUnitIACategory* unitIACategoryVol, TPathControlerCaseEvaluator* caseEvaluator, TEffetDescriptor* atterrissage,
    TEffetDescriptor* envol, TEffetDescriptor* vol, TEffetDescriptor* reposVol, TEffetDescriptor* repos) {
    TAnimStateMachineTransportVolant::CreateTransport(model, capacity, interval, passageDescriptor, entreeDescriptor,
                                                      reposPourEntree, unitIACategoryVol, caseEvaluator,
                                                      atterrissage, envol, vol, reposVol, repos);
    FTirVol = NewState<TAnimStateTransportVolantTireurTirVol>();
    FTirVol->Create(this, tirVol);
}

// Use and action requests come before shooting. A carrier at rest that is asked to shoot goes from
// FRepos to FEnvol, keeps that state during the transition, then gets FTirVol.
TAnimState* TAnimStateMachineTransportVolantTireur::ChooseState() {
    if (!IsUtiliseRequested() && !IsActionRequested() && IsShootRequested()) {
        // It shoots only in the air, and never breaks off a boarding, a take-off or a landing.
        if (FCurrent == FUtilisation || IsInTransition()) return FCurrent;
        if (!FCurrent || FCurrent == FRepos) return FEnvol;
        return FTirVol;
    }
    // The end of shooting passes through the hover before anything else is considered. If a use
    // request with a unit outside replaces the shot, the choices run FTirVol, FReposVol,
    // FAtterrissage, and boarding follows from rest.
    if (!IsShootRequested() && FCurrent && FCurrent == FTirVol) return FReposVol;
    return TAnimStateMachineTransportVolant::ChooseState();
}

// ---- hybrid ----

void TAnimStateMachineTransportVolantTireurWalkerTireur::CreateTransport(
    TMobileSonAnimLod3DWithStateMachine* model, TEffetDescriptor* tir, TEffetDescriptor* mouvement,
    float proportionVitesseVol, TEffetDescriptor* tirVol, int32_t capacity, float interval,
    TSuperXalObject* passageDescriptor, TSuperXalObject* entreeDescriptor, TEffetDescriptor* reposPourEntree,
    TUnitIACategory* unitIACategoryVol, TPathControlerCaseEvaluator* caseEvaluator, TEffetDescriptor* atterrissage,
    TEffetDescriptor* envol, TEffetDescriptor* vol, TEffetDescriptor* reposVol, TEffetDescriptor* repos) {
    TAnimStateMachineTransportVolantTireur::CreateTransport(model, tirVol, capacity, interval, passageDescriptor,
                                                            entreeDescriptor, reposPourEntree, unitIACategoryVol,
                                                            caseEvaluator, atterrissage, envol, vol, reposVol, repos);
    FTir = NewState<TAnimStateTransportVolantTireurWalkerTireurTir>();
    FTir->Create(this, tir);
    FMarche = NewState<TAnimStateTransportVolantTireurWalkerTireurMarche>();
    FMarche->Create(this, mouvement);
    // A factor that is not finite or is negative becomes 1, which leaves the speed unchanged: NaN
    // and -0.5 both give 1, while 0 and 1.5 are kept.
    FProportionVitesseVol =
        std::isfinite(proportionVitesseVol) && proportionVitesseVol >= 0 ? proportionVitesseVol : 1.0f;
}

void TAnimStateMachineTransportVolantTireurWalkerTireur::ReleaseResources() {
    FVitesseSpell.Kill();
    TAnimStateMachineTransportVolantTireur::ReleaseResources();
}

void TAnimStateMachineTransportVolantTireurWalkerTireur::ApplyVolSpells() {
    TAnimStateMachineTransportVolantTireur::ApplyVolSpells();
    TSortilegeHandler* handler = SortilegeHandlerOf(GetUnit());
    if (!handler) return;
    // The IsOn test keeps repeated calls from stacking the multiplier: with a factor of 1.5, two
    // calls still give 1.5 and not 2.25.
    if (!FVitesseSpell.IsOn())
        FVitesseSpell.Put(
            TSortilegeWithValueModificator::CreateFor<TSortilegeMultiplicateurVitesse>(handler, FProportionVitesseVol));
    if (FCaseEvaluatorVol && !FCaseEvaluatorSpell.IsOn())
        FCaseEvaluatorSpell.Put(TSortilegeChangePathControlerCaseEvaluator::Create(handler, FCaseEvaluatorVol));
}

void TAnimStateMachineTransportVolantTireurWalkerTireur::RemoveVolSpells() {
    TAnimStateMachineTransportVolantTireur::RemoveVolSpells();
    FVitesseSpell.Kill();
    FCaseEvaluatorSpell.Kill();
}

// The walking and ground-shooting states must be added here. Otherwise a walking carrier would be
// offered a landing, and would be saved as flying and restored in its hover.
bool TAnimStateMachineTransportVolantTireurWalkerTireur::IsAuSol(const TAnimState* state) const {
    return state && (state == FTir || state == FMarche || TAnimStateMachineTransportVolantTireur::IsAuSol(state));
}

TAnimState* TAnimStateMachineTransportVolantTireurWalkerTireur::ChooseState() {
    const bool walking = FCurrent && (FCurrent == FTir || FCurrent == FMarche);
    // FTir and FMarche are unknown to the parents, so requests that arrive in these states are
    // answered here.
    if (walking && IsActionRequested()) return FEnvol;
    // It boards on the ground without landing.
    if (walking && IsUtiliseRequested()) return FUtilisation;
    if (!IsActionRequested() && !IsUtiliseRequested()) {
        if (IsShootRequested()) {
            if (FCurrent == FUtilisation || IsInTransition()) return FCurrent;
            // Only a carrier already in the air falls through to the parent, which answers
            // FTirVol. From FRepos this gives FTir, where the parent would have taken off to
            // shoot.
            if (FCurrent != FReposVol && FCurrent != FTirVol && FCurrent != FVol) return FTir;
        } else {
            if (FCurrent == FTir) return FRepos;
            // On the ground, movement means walking: this answer comes before the parent's, so
            // only other states, such as hover or boarding, reach the parent from here.
            if (FCurrent == FRepos || FCurrent == FMarche)
                return IsEnMouvement() ? static_cast<TAnimState*>(FMarche) : FRepos;
        }
    }
    return TAnimStateMachineTransportVolantTireur::ChooseState();
}

// ---- the factory's choice ----

TAnimStateMachine* FlyingTransportMachineForCarac(TGraphicCarac* carac, TMobileSonAnimLod3DWithStateMachine* model) {
    auto* t = dynamic_cast<TGraphicCarac3DTransportVolant*>(carac);
    // Nil characteristics also end here, since the cast of a nil pointer gives nil.
    if (!t) return nullptr;
    TQDLDatabase* db = TQDLDatabase::Global();
    // The evaluator stays nil when there is no database or the object found is of another class;
    // the machine is built all the same.
    auto* evaluator = db ? dynamic_cast<TPathControlerCaseEvaluator*>(db->FindObject(kCaseEvaluatorAerien)) : nullptr;
    auto* category = dynamic_cast<TUnitIACategory*>(t->UnitIACategoryVol);
    // The hybrid is tested before the shooter, and the plain transport comes last, so
    // characteristics that match several classes get the machine with the most abilities.
    if (auto* h = dynamic_cast<TGraphicCarac3DTransportVolantTireurWalkerTireur*>(carac)) {
        auto* m = XalNew<TAnimStateMachineTransportVolantTireurWalkerTireur>();
        m->CreateTransport(model, h->EffetTir, h->EffetMouvement, h->ProportionVitesseVol, h->EffetTirVol,
                           h->CapaciteMaximum, h->IntervalleEnSecondes, h->PassageDescriptor, h->EntreeDescriptor,
                           h->EffetReposPourEntree, category, evaluator, h->EffetAtterrissage, h->EffetEnvol,
                           h->EffetVol, h->EffetReposVol, h->EffetRepos);
        return m;
    }
    if (auto* s = dynamic_cast<TGraphicCarac3DTransportVolantTireur*>(carac)) {
        auto* m = XalNew<TAnimStateMachineTransportVolantTireur>();
        m->CreateTransport(model, s->EffetTirVol, s->CapaciteMaximum, s->IntervalleEnSecondes, s->PassageDescriptor,
                           s->EntreeDescriptor, s->EffetReposPourEntree, category, evaluator, s->EffetAtterrissage,
                           s->EffetEnvol, s->EffetVol, s->EffetReposVol, s->EffetRepos);
        return m;
    }
    auto* m = XalNew<TAnimStateMachineTransportVolant>();
    m->CreateTransport(model, t->CapaciteMaximum, t->IntervalleEnSecondes, t->PassageDescriptor, t->EntreeDescriptor,
                       t->EffetReposPourEntree, category, evaluator, t->EffetAtterrissage, t->EffetEnvol, t->EffetVol,
                       t->EffetReposVol, t->EffetRepos);
    return m;
}
