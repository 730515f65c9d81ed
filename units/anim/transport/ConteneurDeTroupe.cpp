/*
 * Carries units inside another unit. A container keeps the units held in a warp and, in a second
 * list, those in passage; TOrderTransport, running on the container's brain, decides who may pass
 * and launches the passage effects. A use state creates that order when it starts and stops the
 * brain when it ends. The holder class gives a transport its container, entry and interval, and
 * the walking transport adds the rule that it comes to rest before units pass. Saving writes both
 * lists and restoring puts every saved unit into the warp, so a passage under way is not resumed.
 */
#include "units/anim/transport/ConteneurDeTroupe.h"

#include <vector>

#include "effects/descriptors/Launchers.h"
#include "effects/types/UnitTypeHelpers.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/services/XalLogger.h"
#include "render/world/graphics/UnitKindCaracs.h"
#include "units/anim/requests/AnimStateRequest.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/warps/Warp.h"
#include "world/entries/EntreeDescriptor.h"
#include "world/floors/Ascenseur.h"
#include "world/mobiles/MobilePosition.h"
#include "world/orders/ContainerOrder.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TConteneurDeTroupe)
XAL_IMPLEMENT_CLASS(TAnimStateConteneurDeTroupeUtilisation)
XAL_IMPLEMENT_CLASS(TAnimStateTransportWalkerUtilisation)
XAL_IMPLEMENT_CLASS(TAnimStateTransportVolantUtilisation)
XAL_IMPLEMENT_CLASS(TOrderTransport)
XAL_IMPLEMENT_CLASS(TAnimStateMachineTransportWalker)

namespace {
TPlancher* CarrierFloorOf(TunitBalise* unit) {
    TMobilePosition* p = unit ? unit->GetMobilePosition() : nullptr;
    return p ? p->GetPlancher() : nullptr;
}

// Copies the pointers so that callers can remove units from the list while they loop. Null entries
// are dropped and the units are not owned.
std::vector<TunitBalise*> CarrierUnitsOf(TFormationList* list) {
    std::vector<TunitBalise*> out;
    for (int i = 0; list && i < list->Count(); ++i)
        if (TunitBalise* u = list->GetUnitAt(i)) out.push_back(u);
    return out;
}

// Covers a null pointer as well as a dying or dead unit, so callers need no separate null test.
bool IsCarriedGone(TunitBalise* unit) { return !unit || unit->IsDying() || unit->IsXalDead(); }
}  // namespace

// ---- container ----

TConteneurDeTroupe* TConteneurDeTroupe::Create(TAnimStateMachine* machine, int32_t capacity,
                                               TSuperXalObject* passageDescriptor) {
    auto* c = XalNew<TConteneurDeTroupe>();
    TunitBalise* carrier = machine ? machine->GetUnit() : nullptr;
    // The machine is borrowed: it owns the container, directly or through its holder.
    c->FMachine = machine;
    c->FCapacity = capacity;
    c->FWarp = TWarp::Create(carrier);
    c->FEntering = XalNew<TFormationList>();
    c->FOrderCerveau = TOrderCerveau::CreateWithUnitBalise(nullptr);
    // A null descriptor or one of another class leaves the passage null; the orders then find the
    // carrier through the warp and launch no passage effect.
    if (auto* d = dynamic_cast<TPassageDescriptor*>(passageDescriptor)) c->FPassage = d->CreatePassage(carrier);
    return c;
}

// The order of release matters. Units in passage leave first, while the machine can still give the
// carrier's floor; then the brain stops, because its orders hold plain pointers to the warp and
// the passage freed after it.
void TConteneurDeTroupe::ReleaseResources() {
    if (FEntering) ReleaseEnteringUnits();
    if (FOrderCerveau) {
        TOrderCerveau* brain = FOrderCerveau;
        // The field is cleared before the stop, so code reached from Stop or Kill sees a container
        // without a brain.
        FOrderCerveau = nullptr;
        brain->Stop();
        brain->Kill();
    }
    XalFreeAndNil(FWarp);
    if (FEntering) {
        TFormationList* entering = FEntering;
        FEntering = nullptr;
        entering->Kill();
    }
    XalFreeAndNil(FPassage);
    FMachine = nullptr;
    TSuperXalObject::ReleaseResources();
}

bool TConteneurDeTroupe::IsPlein() {
    // Units in passage take up room too: with a capacity of 10, 7 in the warp and 3 entering make
    // it full. A capacity of zero or less is full from the start.
    const int held = (FWarp ? FWarp->Count() : 0) + (FEntering ? FEntering->Count() : 0);
    return held >= FCapacity;
}

bool TConteneurDeTroupe::IsVide() {
    return (!FWarp || FWarp->Count() == 0) && (!FEntering || FEntering->Count() == 0);
}

bool TConteneurDeTroupe::IsEntering(TunitBalise* unit) const { return unit && FEntering && FEntering->Contains(unit); }

void TConteneurDeTroupe::OnStartForUnit(TunitBalise* unit) {
    // A unit announced twice is listed once, and one that is dying or dead is not listed.
    if (FEntering && !IsCarriedGone(unit)) FEntering->AddUnique(unit);
}

// Takes the unit out of the passage list only and leaves the warp as it is. The use request is
// then cancelled on both sides, in the carrier's machine for the unit and in the unit's machine
// for the carrier; a unit that is no warrior has no second side.
void TConteneurDeTroupe::RemoveUnit(TunitBalise* unit) {
    if (!unit) return;
    if (IsEntering(unit)) FEntering->Remove(unit);
    TunitBalise* carrier = FMachine ? FMachine->GetUnit() : nullptr;
    if (FMachine) FMachine->CancelUtiliseWith(unit);
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    if (auto* theirs = w ? dynamic_cast<TAnimStateMachine*>(w->GetAnimStateMachine()) : nullptr)
        theirs->CancelUtiliseWith(carrier);
}

void TConteneurDeTroupe::ReleaseEnteringUnits() {
    if (!FEntering) return;
    TunitBalise* carrier = FMachine ? FMachine->GetUnit() : nullptr;
    TPlancher* floor = CarrierFloorOf(carrier);
    for (TunitBalise* u : CarrierUnitsOf(FEntering)) {
        if (IsCarriedGone(u)) continue;
        // Leaves the list before LeaveContainer, so whatever that call triggers no longer finds
        // the unit entering.
        FEntering->Remove(u);
        if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(u)) w->LeaveContainer(floor);
    }
}

void TConteneurDeTroupe::ReleaseWarpUnits() {
    if (!FWarp) return;
    TunitBalise* carrier = FMachine ? FMachine->GetUnit() : nullptr;
    TPlancher* floor = CarrierFloorOf(carrier);
    // Position and floor are read once before the loop; without a carrier they stay the zero
    // vector and null.
    TD3DVector here{};
    if (carrier) carrier->GetPosition(here);
    for (TunitBalise* u : CarrierUnitsOf(FWarp->GetContained())) {
        if (IsCarriedGone(u)) continue;
        // A unit that is no warrior has no LeaveContainer to call, so removing it from the warp at
        // the carrier's position is all that happens to it.
        auto* w = dynamic_cast<TUnitBaliseWarrior*>(u);
        // A mirror stands where the carrier is; a local unit dies and leaves the warp with it.
        if (!w || w->GetIsReseau()) FWarp->RemoveUnit(u, here, floor);
        if (w) w->LeaveContainer(floor);
    }
}

TOrderPassage* TConteneurDeTroupe::GetPassageOrder() const {
    if (!FOrderCerveau) return nullptr;
    for (int i = 0; i < FOrderCerveau->CountFils(); ++i) {
        auto* o = dynamic_cast<TOrderPassage*>(FOrderCerveau->GetFils(i));
        // Dying orders are passed over, because one may still be among the brain's children when a
        // new one has been added.
        if (o && !o->IsDying()) return o;
    }
    return nullptr;
}

// ---- use states ----

TConteneurDeTroupe* TAnimStateConteneurDeTroupeUtilisation::GetConteneur() const {
    // The container is reached through an interface of the machine, which lets drop zones and
    // transports share this state. A machine without that interface gives null.
    auto* holder = dynamic_cast<IIWithConteneurDeTroupe*>(FMachine);
    return holder ? holder->GetConteneurDeTroupe() : nullptr;
}

void TAnimStateConteneurDeTroupeUtilisation::OnNewRequest() {
    // A new request ends the state instead of changing the running order; the next start of a use
    // state creates a fresh one.
    if (IsStarted()) End();
}

void TAnimStateConteneurDeTroupeUtilisation::OnEnd() {
    // The passage order stops before the base class closes the state, so no unit is let through
    // afterwards.
    if (TConteneurDeTroupe* c = GetConteneur())
        if (TOrderCerveau* brain = c->GetOrderCerveau()) brain->Stop();
    TAnimStateLanceEffetWithOnEnd::OnEnd();
}

void TAnimStateTransportWalkerUtilisation::OnStart() {
    if (!FMachine) return;
    // Paired with OnDetach in OnEnd. The attach comes before every early return below, so the pair
    // holds even when no order is launched.
    FMachine->OnAttach();
    TAnimStateLanceEffetWithOnEnd::OnStart();
    TConteneurDeTroupe* c = GetConteneur();
    auto* holder = dynamic_cast<TTransportConteneurHolder*>(FMachine);
    auto* passageMachine = dynamic_cast<IIPassageMachine*>(FMachine);
    TOrderCerveau* brain = c ? c->GetOrderCerveau() : nullptr;
    if (!brain || !holder || !passageMachine || !IsStarted()) return;
    // The brain may still carry the order of an earlier use; two passage orders would work on the
    // same lists.
    brain->Stop();
    TOrderTransport::CreateForTransport(brain, c, passageMachine, holder->GetEntree(), holder->GetIntervalle());
    brain->Launch();
}

void TAnimStateTransportWalkerUtilisation::OnEnd() {
    if (FMachine) FMachine->OnDetach();
    TAnimStateConteneurDeTroupeUtilisation::OnEnd();
}

// ---- passage order ----

TOrderTransport* TOrderTransport::CreateForTransport(TContainerOrder* pere, TConteneurDeTroupe* conteneur,
                                                     IIPassageMachine* machine, TEntreeDescriptor* entree,
                                                     float interval) {
    // The container is passed on as the order's listener, which is what the casts of FListener
    // below rely on. Entry, passage and warp are borrowed, and a null container leaves the last
    // two null.
    auto* o = CreateForPassage<TOrderTransport>(pere, interval, conteneur, machine);
    o->FEntree = entree;
    o->FPassage = conteneur ? conteneur->GetPassage() : nullptr;
    o->FWarp = conteneur ? conteneur->GetWarp() : nullptr;
    return o;
}

bool TOrderTransport::IsWaitingToLeave(TunitBalise* unit) {
    auto* c = dynamic_cast<TConteneurDeTroupe*>(FListener);
    // A unit on its way out can still be in the warp while it is listed as in passage; without
    // this test it would be let out twice.
    if (c && c->IsEntering(unit)) return false;  // already passing
    return FWarp && FWarp->Contains(unit);
}

bool TOrderTransport::IsWaitingToEnter(TunitBalise* unit) {
    auto* c = dynamic_cast<TConteneurDeTroupe*>(FListener);
    // Refuses a unit that is gone, already in passage or already inside.
    if (IsCarriedGone(unit) || (c && c->IsEntering(unit)) || (FWarp && FWarp->Contains(unit))) return false;
    // The passage names the carrier when there is one; otherwise the warp does.
    TunitBalise* carrier = FPassage ? FPassage->Unit : (FWarp ? FWarp->GetWarpUnit() : nullptr);
    // The unit must stand on the same floor as the carrier, so one on another floor keeps waiting.
    return carrier && CarrierFloorOf(unit) == CarrierFloorOf(carrier);
}

void TOrderTransport::LetIn(TunitBalise* unit) {
    TOrderPassage::LetIn(unit);
    LogPassage(unit, " gets into ");
    LaunchPassage(FPassage ? FPassage->EffetMontee : nullptr, unit);
}

void TOrderTransport::LetOut(TunitBalise* unit) {
    TOrderPassage::LetOut(unit);
    LogPassage(unit, " gets out of ");
    LaunchPassage(FPassage ? FPassage->EffetDescente : nullptr, unit);
}

void TOrderTransport::LogPassage(TunitBalise* unit, const char* how) const {
    TunitBalise* carrier = FPassage ? FPassage->Unit : (FWarp ? FWarp->GetWarpUnit() : nullptr);
    SendDebugMessage("Transport : " + UnitLogName(unit) + how + UnitLogName(carrier));
}

void TOrderTransport::LaunchPassage(TEffetDescriptor* effet, TunitBalise* unit) {
    TunitBalise* carrier = FPassage ? FPassage->Unit : nullptr;
    TMobile* on = carrier ? carrier->GetMobilePosition() : nullptr;
    TSuperLauncher_GraphicCaracEffetLauncher* launcher = GetGraphicCaracEffetLauncher();
    // A passage without an effect for this direction is normal: the unit still passes, and only
    // the launch is skipped.
    if (!effet || !on || !launcher || IsCarriedGone(unit)) return;
    // The carrier is the launch's source (the passage actions' carrier); the unit is the target.
    TEffetContextParam* context = carrier->CreateEffetContextParam();
    if (context) {
        context->SetOwnerMobile(on);
        context->SetCibleUnitBalise(unit);
    }
    // Counts the launches that got past the tests above, whether or not a context could be made.
    ++FLaunches;
    launcher->LaunchOnMobileBrain(effet, on, context, nullptr);
}

// ---- shared by carriers ----

void SaveContainerUnits(TConteneurDeTroupe* conteneur, TAnimStateMachineContextUnitList* context) {
    if (!conteneur || !context) return;
    // Units in passage are written before those in the warp, and nothing marks which list a unit
    // came from.
    context->AddUnits(conteneur->GetEnteringUnits());
    if (TWarp* warp = conteneur->GetWarp()) context->AddUnits(warp->GetContained());
}

void RestoreUnitsIntoWarp(TAnimStateMachineContextUnitList* context, TWarp* warp) {
    if (!context || !warp) return;
    // The list is made for this call and killed at the end.
    TFormationList* list = context->CreateFormationList();
    for (TunitBalise* u : CarrierUnitsOf(list)) {
        // A unit already inside (a stop and start of the machine) keeps its one lobotomy.
        if (warp->Contains(u)) continue;
        auto* w = dynamic_cast<TUnitBaliseWarrior*>(u);
        // Has to be tested before AddUnit, which puts the unit in the warp and would make it look
        // already treated.
        if (w && !w->IsInWarp()) w->Lobotomise();
        warp->AddUnit(u);
    }
    list->Kill();
}

// ---- what transports share ----

void TTransportConteneurHolder::CreateConteneur(TAnimStateMachine* machine, int32_t capacity, float interval,
                                                TSuperXalObject* passageDescriptor,
                                                TSuperXalObject* entreeDescriptor) {
    FConteneur = TConteneurDeTroupe::Create(machine, capacity, passageDescriptor);
    // Another class of descriptor leaves the entry null, and CarriedUnitPosition then answers only
    // for units in the warp.
    FEntree = dynamic_cast<TEntreeDescriptor*>(entreeDescriptor);
    // A negative or non-finite interval from the data is none.
    FIntervalle = interval > 0 && interval < 1e9f ? interval : 0;
}

void TTransportConteneurHolder::FreeConteneur() { XalFreeAndNil(FConteneur); }

IIWarp* TTransportConteneurHolder::GetWarp() { return FConteneur ? FConteneur->GetWarp() : nullptr; }
bool TTransportConteneurHolder::IsPlein() { return FConteneur && FConteneur->IsPlein(); }
// A missing container reads as empty, and the line above reads it as not full; HasRoomFor
// therefore tests the container itself.
bool TTransportConteneurHolder::IsVide() { return !FConteneur || FConteneur->IsVide(); }

void TTransportConteneurHolder::QuitterPassage(TunitBalise* unit) {
    if (FConteneur) FConteneur->RemoveUnit(unit);
}

bool TTransportConteneurHolder::HasEnteringUnits() const {
    return FConteneur && FConteneur->GetEnteringUnits() && FConteneur->GetEnteringUnits()->Count() > 0;
}

bool TTransportConteneurHolder::IsInWarp(TunitBalise* unit) const {
    return unit && FConteneur && FConteneur->GetWarp() && FConteneur->GetWarp()->Contains(unit);
}

bool TTransportConteneurHolder::HasRoomFor(TunitBalise* other) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(other);
    // A warrior already in a warp is accepted even when the container is full, because it needs no
    // new place and may be asking to get out.
    return (w && w->IsInWarp()) || (FConteneur && !FConteneur->IsPlein());
}

bool TTransportConteneurHolder::CarriedUnitPosition(TunitBalise* carrier, TunitBalise* unit, TD3DVector& out) {
    // A unit inside reports its own position, while one outside gets the entry point computed for
    // it on the carrier's floor. On false, `out` is left untouched and the caller falls back to
    // its base class.
    if (IsInWarp(unit)) {
        unit->GetPosition(out);
        return true;
    }
    if (!FEntree || !carrier || !unit) return false;
    FEntree->GetEntreePositionFor(unit, carrier, CarrierFloorOf(carrier), out);
    return true;
}

TFormationList* TTransportConteneurHolder::UtiliseUnitsOf(TAnimStateRequest* request) {
    auto* r = dynamic_cast<TAnimStateRequestUtilise*>(request);
    return r && r->IsUtiliseRequest() ? r->GetUnits() : nullptr;
}

// ---- walking transport ----

void TAnimStateMachineTransportWalker::CreateTransport(TMobileSonAnimLod3DWithStateMachine* model, int32_t capacity,
                                                       float interval, TSuperXalObject* passageDescriptor,
                                                       TSuperXalObject* entreeDescriptor,
                                                       TEffetDescriptor* reposPourEntree, TEffetDescriptor* onStop,
                                                       TEffetDescriptor* mouvement, TEffetDescriptor* repos) {
    // Comes first because the container reads the machine's unit when it is created.
    TAnimStateMachineWalker::Create(model, onStop, mouvement, repos);
    CreateConteneur(this, capacity, interval, passageDescriptor, entreeDescriptor);
    FUtilisation = NewState<TAnimStateTransportWalkerUtilisation>();
    FUtilisation->Create(this, reposPourEntree);
}

void TAnimStateMachineTransportWalker::ReleaseResources() {
    // The container goes before the base class releases the machine, since letting out the units
    // in passage still asks the machine for its unit.
    FreeConteneur();
    TAnimStateMachineWalker::ReleaseResources();
}

bool TAnimStateMachineTransportWalker::IsUtiliseOfAscenseur() {
    // Only the first unit of the request is looked at; without a use request the cast gives null
    // and the answer is false.
    auto* r = dynamic_cast<TAnimStateRequestUtilise*>(CurrentRequest());
    return r && dynamic_cast<TAscenseur*>(r->GetFirstUnit()) != nullptr;
}

TAnimState* TAnimStateMachineTransportWalker::ChooseState() {
    // For a use request received while moving, the first choice is FRepos; once FRepos is current,
    // the next choice is FUtilisation. It then stays in use until the request is gone and no unit
    // is left in passage.
    if (FConteneur && (IsUtiliseRequested() || (FCurrent == FUtilisation && HasEnteringUnits()))) {
        if (FCurrent == FUtilisation) return FUtilisation;
        if (FCurrent != FRepos) return FRepos;  // it stops first
        // When the request targets a TAscenseur, the transport stays at rest and starts no passage
        // of its own.
        if (IsUtiliseOfAscenseur()) return FRepos;
        return FUtilisation;
    }
    // Use always goes back through rest, even when the walker's own choice would be to move.
    if (FCurrent && FCurrent == FUtilisation) return FRepos;
    return TAnimStateMachineWalker::ChooseState();
}

bool TAnimStateMachineTransportWalker::CanUtilise(TunitBalise* other) {
    // Accepted before the room test, so a full transport can still use a TAscenseur.
    if (dynamic_cast<TAscenseur*>(other)) return true;
    return HasRoomFor(other) && TAnimStateMachineWalker::CanUtilise(other);
}

TD3DVector TAnimStateMachineTransportWalker::GetUnitPosition(TunitBalise* unit) {
    TD3DVector out{};
    if (CarriedUnitPosition(GetUnit(), unit, out)) return out;
    return TAnimStateMachineWalker::GetUnitPosition(unit);
}

void TAnimStateMachineTransportWalker::OnUnitKilled() {
    // Freed at death rather than at release. The pointer is cleared, so the later release finds
    // nothing to free and the accessors answer null or empty.
    FreeConteneur();
    TAnimStateMachineWalker::OnUnitKilled();
}

TAnimStateMachineContext* TAnimStateMachineTransportWalker::SaveContext() {
    // With nothing carried there is no context at all, so the caller must accept null.
    if (!FConteneur || FConteneur->IsVide()) return nullptr;
    auto* c = XalNew<TAnimStateMachineContextUnitList>();
    SaveContainerUnits(FConteneur, c);
    return c;
}

void TAnimStateMachineTransportWalker::RestoreContext(TAnimStateMachineContext* context) {
    // A null context or one of another class becomes null in the cast, and RestoreUnitsIntoWarp
    // then does nothing.
    if (FConteneur)
        RestoreUnitsIntoWarp(dynamic_cast<TAnimStateMachineContextUnitList*>(context), FConteneur->GetWarp());
}

TAnimStateMachine* TransportMachineForCarac(TGraphicCarac* carac, TMobileSonAnimLod3DWithStateMachine* model) {
    // Characteristics of another class give null, so a caller can go on to try another kind of
    // machine.
    auto* t = dynamic_cast<TGraphicCarac3DTransportWalker*>(carac);
    if (!t) return nullptr;
    auto* machine = XalNew<TAnimStateMachineTransportWalker>();
    machine->CreateTransport(model, t->CapaciteMaximum, t->IntervalleEnSecondes, t->PassageDescriptor,
                             t->EntreeDescriptor, t->EffetReposPourEntree, t->EffetOnStop, t->EffetMouvement,
                             t->EffetRepos);
    return machine;
}
