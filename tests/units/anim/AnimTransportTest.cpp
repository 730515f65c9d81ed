// Carriers: the troop container's capacity, the walking and flying transports' choices and the
// passage that lets units in one at a time (a flyer lands first), the drop zone's life (opening,
// rest, construction, units let out, capture), its building of units and its rally point, and
// carriers killed with units inside.

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

#include "render/world/graphics/UnitKindCaracs.h"
#include "tests/units/anim/AnimFixture.h"
#include "tests/units/UnitsFixture.h"
#include "foundation/containers/NewList.h"
#include "units/UnitsContext.h"
#include "units/anim/requests/AnimStateRequest.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "units/anim/transport/AnimStateMachineDropZone.h"
#include "units/anim/transport/ConteneurDeTroupe.h"
#include "units/anim/transport/TransportVolant.h"
#include "units/combat/FightRulesPlugIn.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/warps/Warp.h"
#include "world/floors/Ascenseur.h"
#include "world/mobiles/MobilePosition.h"
#include "world/params/OrderInterfaceParam.h"
#include "effects/descriptors/Launchers.h"

// Flying transports whose movement a test sets.
ANIM_TEST_MACHINE(TFlyTransTestVolant, TAnimStateMachineTransportVolant)
ANIM_TEST_MACHINE(TFlyTransTestTireur, TAnimStateMachineTransportVolantTireur)
ANIM_TEST_MACHINE(TFlyTransTestHybride, TAnimStateMachineTransportVolantTireurWalkerTireur)

namespace {
class AnimCarrier : public UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        CreateBuiltInAnimActions();
        static bool registered = false;
        if (!registered) {
            RegisterClassArray({TFlyTransTestVolant::StaticClass(), TFlyTransTestTireur::StaticClass(),
                                TFlyTransTestHybride::StaticClass()});
            registered = true;
        }
    }
    void TearDown() override {
        for (auto& [unit, machine] : Machines) {
            // A carrier a test killed may be gone already.
            if (IsListed(unit) && !unit->IsXalDead()) unit->SetAnimStateMachine(nullptr);
            XalFree(machine);
        }
        Machines.clear();
        UnitsFixture::TearDown();
    }
    static bool IsListed(TunitBalise* unit) {
        for (TXalListNode* n = GetUnitXalList()->Head(); n; n = n->GetNext())
            if (n->GetData() == unit) return true;
        return false;
    }
    TUnitBaliseWarrior* Marine(TCamp* camp, const TD3DVector& at = {1020, 1020, 0}, TSoldatCarac* carac = nullptr) {
        return static_cast<TUnitBaliseWarrior*>(
            Type("WKMarine", carac ? carac : Carac(true, true))->CreateUnit(at, Floor(), nullptr, camp));
    }
    // The machine `make` builds on a model of a new unit, bound and started.
    template <class M>
    M* Carrier(TGraphicCarac* carac, TAnimStateMachine* (*make)(TGraphicCarac*, TMobileSonAnimLod3DWithStateMachine*),
               TUnitBaliseWarrior*& unit) {
        unit = Marine(Rouge, {1100, 1100, 0});
        auto* model = unit->GetMobilePosition()->CreateSonQuiet<TMobileSonAnimLod3DWithStateMachine>();
        Owned.push_back(carac);
        auto* machine = static_cast<M*>(make(carac, model));
        unit->SetAnimStateMachine(machine);
        machine->Start();
        Machines.emplace_back(unit, machine);
        return machine;
    }
    TAnimStateMachineTransportWalker* Transport(int32_t capacity, TUnitBaliseWarrior*& unit) {
        auto* carac = XalNew<TGraphicCarac3DTransportWalker>();
        carac->CapaciteMaximum = capacity;
        carac->IntervalleEnSecondes = 1;
        return Carrier<TAnimStateMachineTransportWalker>(carac, &TransportMachineForCarac, unit);
    }
    // A flying transport of capacity 4 (interval 1 s) of the kind M, on the ground.
    template <class M> M* FlyingTransport(TUnitBaliseWarrior*& unit) {
        auto make = [](TGraphicCarac*, TMobileSonAnimLod3DWithStateMachine* model) -> TAnimStateMachine* {
            auto* m = XalNew<M>();
            if constexpr (std::is_base_of_v<TAnimStateMachineTransportVolantTireurWalkerTireur, M>)
                m->CreateTransport(model, nullptr, nullptr, 2, nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            else if constexpr (std::is_base_of_v<TAnimStateMachineTransportVolantTireur, M>)
                m->CreateTransport(model, nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr);
            else
                m->CreateTransport(model, 4, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
            return m;
        };
        return Carrier<M>(XalNew<TGraphicCarac3DTransportVolant>(), +make, unit);
    }
    TAnimStateMachineDropZone* DropZone(TUnitBaliseWarrior*& unit) {
        auto* carac = XalNew<TGraphicCarac3DDropZone>();
        carac->CapaciteMaximum = 4;
        return Carrier<TAnimStateMachineDropZone>(carac, &DropZoneMachineForCarac, unit);
    }
    static TSuperXalObject* Action(const char* nom) {
        for (TSuperXalObject* o : UnitsContext().AnimActions)
            if (static_cast<TAnimAction*>(o)->Nom == nom) return o;
        return nullptr;
    }
    // The passage order of a container steps once (nothing without one).
    static void PassageStep(TConteneurDeTroupe* c) {
        if (TOrderPassage* o = c ? c->GetPassageOrder() : nullptr) o->TimerStep();
    }
    // The effect that plays a unit's entry ends it: the unit is in the warp, its passage is over.
    template <class M> static void EntryEnds(M* machine, TunitBalise* unit) {
        machine->GetConteneurDeTroupe()->GetWarp()->AddUnitAndBroadcast(unit);
        machine->QuitterPassage(unit);
    }

    std::vector<std::pair<TUnitBaliseWarrior*, TAnimStateMachine*>> Machines;
};
}  // namespace

// With capacity 2, one unit inside and one entering fill the carrier: a third cannot use it,
// a lift always can, and the counts answer empty once both are gone.
TEST_F(AnimCarrier, OneInsideAndOneEnteringFillACapacityOfTwo) {
    TUnitBaliseWarrior* carrier = nullptr;
    TAnimStateMachineTransportWalker* machine = Transport(2, carrier);
    TConteneurDeTroupe* c = machine->GetConteneurDeTroupe();
    TUnitBaliseWarrior* inside = Marine(Rouge);
    TUnitBaliseWarrior* entering = Marine(Rouge);
    TUnitBaliseWarrior* third = Marine(Rouge);
    TAscenseur* lift = TAscenseur::CreateAscenseur({1300, 1500, 0}, nullptr, {1, 0, 0}, Floor(), nullptr);
    EXPECT_TRUE(machine->IsVide());
    c->GetWarp()->AddUnitAndBroadcast(inside);
    EXPECT_FALSE(machine->IsPlein());
    EXPECT_FALSE(machine->IsVide());
    c->OnStartForUnit(entering);
    EXPECT_TRUE(machine->IsPlein());
    EXPECT_FALSE(machine->CanUtilise(third));
    EXPECT_TRUE(machine->CanUtilise(lift));
    // A unit that dies while entering stops counting.
    entering->Kill();
    Collect();
    EXPECT_FALSE(machine->IsPlein());
    inside->Kill();
    Collect();
    EXPECT_TRUE(machine->IsVide());
}

// (state, request) → state for the walking transport: it stops before it loads, rides a lift
// rather than loading, and keeps loading while units are still entering.
TEST_F(AnimCarrier, TheWalkingTransportStopsThenLoads) {
    TUnitBaliseWarrior* carrier = nullptr;
    TAnimStateMachineTransportWalker* machine = Transport(4, carrier);
    TUnitBaliseWarrior* soldier = Marine(Rouge);
    TAscenseur* lift = TAscenseur::CreateAscenseur({1300, 1500, 0}, nullptr, {1, 0, 0}, Floor(), nullptr);
    enum Req { None, Soldier, Lift };
    struct Row {
        const char* name;
        TAnimState* from;
        Req request;
        bool entering;
        TAnimState* expected;
    };
    TAnimState* rest = machine->GetRepos();
    TAnimState* walk = machine->GetMarche();
    TAnimState* use = machine->GetUtilisation();
    const Row rows[] = {
        {"rest, a unit asks: boarding", rest, Soldier, false, use},
        {"walking, a unit asks: rest first", walk, Soldier, false, rest},
        {"boarding, still asked: boarding", use, Soldier, false, use},
        {"rest, the carrier asks for a lift: rest", rest, Lift, false, rest},
        {"boarding, nothing asked, a unit entering: boarding", use, None, true, use},
        {"boarding, nothing asked, none entering: rest", use, None, false, rest},
        {"rest, nothing: rest", rest, None, false, rest},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TAnimStateRequestor* q = carrier->GetAnimStateRequestor();
        q->RequestFollowFormation();
        if (r.request == Soldier) q->RequestUtilise(soldier);
        if (r.request == Lift) q->RequestUtilise(lift);
        if (r.entering) machine->GetConteneurDeTroupe()->OnStartForUnit(soldier);
        machine->SwitchToState(r.from);
        EXPECT_EQ(machine->ChooseState(), r.expected);
        machine->QuitterPassage(soldier);
    }
}

// Two units asking with an interval of 1 s enter one second apart, each counted as entering
// until its entry ends; once all are in, the passage ends the boarding.
TEST_F(AnimCarrier, UnitsBoardOneAtATimeAndTheBoardingEnds) {
    TUnitBaliseWarrior* carrier = nullptr;
    TAnimStateMachineTransportWalker* machine = Transport(2, carrier);
    TConteneurDeTroupe* c = machine->GetConteneurDeTroupe();
    TUnitBaliseWarrior* a = Marine(Rouge);
    TUnitBaliseWarrior* b = Marine(Rouge);
    carrier->GetAnimStateRequestor()->RequestUtilise(a);
    carrier->GetAnimStateRequestor()->RequestUtilise(b);
    machine->EndCurrentState();  // the rest loop gives way
    ASSERT_EQ(machine->GetCurrentState(), machine->GetUtilisation());
    ASSERT_NE(c->GetPassageOrder(), nullptr);

    PassageStep(c);
    EXPECT_EQ(c->GetEnteringUnits()->Count(), 1);
    PassageStep(c);  // within the interval: nobody
    EXPECT_EQ(c->GetEnteringUnits()->Count(), 1);
    Flags->FGameTime += 1;
    PassageStep(c);
    EXPECT_EQ(c->GetEnteringUnits()->Count(), 2);
    EXPECT_TRUE(machine->IsPlein());

    EntryEnds(machine, a);
    EntryEnds(machine, b);
    EXPECT_EQ(c->GetWarp()->Count(), 2);
    EXPECT_EQ(c->GetEnteringUnits()->Count(), 0);
    EXPECT_EQ(machine->GetWarp(), c->GetWarp());
    // Inside, a unit waits to get out, not to get in.
    TD3DVector where = machine->GetUnitPosition(a), own{};
    a->GetPosition(own);
    EXPECT_EQ(where.x, own.x);
    PassageStep(c);
    EXPECT_EQ(machine->GetCurrentState(), machine->GetRepos());
    EXPECT_EQ(c->GetPassageOrder(), nullptr);
}

// A saved list gives the warp its units back, lobotomised once even when the same list is
// restored again (a stop and start of the machine); a record resolving to nothing is skipped.
TEST_F(AnimCarrier, ARestoredTransportTakesItsUnitsBackLobotomisedOnce) {
    TUnitBaliseWarrior* carrier = nullptr;
    TAnimStateMachineTransportWalker* machine = Transport(3, carrier);
    TUnitBaliseWarrior* a = Marine(Rouge);
    TUnitBaliseWarrior* b = Marine(Rouge);
    auto* context = XalNew<TAnimStateMachineContextUnitList>();
    context->UnitList = XalNew<TNewList>();
    for (TSaveKardunObject* r : {TSaveKardunObject::CreateFor<TSaveKardunObject>(a), XalNew<TSaveKardunObject>(),
                                 TSaveKardunObject::CreateFor<TSaveKardunObject>(b)}) {
        context->UnitList->Add(r);
        context->UnitList->AdoptItem(r);
    }
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        machine->RestoreContext(context);
        EXPECT_EQ(machine->GetConteneurDeTroupe()->GetWarp()->Count(), 2);
        for (TUnitBaliseWarrior* u : {a, b}) {
            EXPECT_TRUE(u->IsInWarp());
            EXPECT_EQ(u->GetLobotomie(), 1);
            EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), nullptr);
        }
    }
    a->SetSaveRecordField(nullptr);
    b->SetSaveRecordField(nullptr);
    XalFree(context);
}

// The carrier dies with one unit inside and one entering: both local units die with it, a
// mirror inside is put down awake; the container goes once, and what is asked afterwards answers
// empty (run under the address sanitizer, a second free or a read of the freed container fails).
TEST_F(AnimCarrier, ACarrierKilledWithUnitsInsideFreesItsContainerOnce) {
    TUnitBaliseWarrior* carrier = nullptr;
    TAnimStateMachineTransportWalker* machine = Transport(3, carrier);
    TConteneurDeTroupe* c = machine->GetConteneurDeTroupe();
    TUnitBaliseWarrior* inside = Marine(Rouge);
    TUnitBaliseWarrior* mirror = Marine(Rouge);
    mirror->SetIsReseau(true);
    TUnitBaliseWarrior* entering = Marine(Rouge);
    c->GetWarp()->AddUnitAndBroadcast(inside);
    c->GetWarp()->AddUnitAndBroadcast(mirror);
    c->OnStartForUnit(entering);

    carrier->Kill();
    EXPECT_EQ(machine->GetConteneurDeTroupe(), nullptr);
    EXPECT_EQ(machine->GetWarp(), nullptr);
    EXPECT_FALSE(machine->IsPlein());
    EXPECT_TRUE(machine->IsVide());
    EXPECT_EQ(machine->SaveContext(), nullptr);
    machine->QuitterPassage(entering);
    EXPECT_TRUE(inside->IsDying());
    EXPECT_TRUE(entering->IsDying());
    EXPECT_FALSE(mirror->IsDying());
    EXPECT_FALSE(mirror->IsInWarp());
    EXPECT_EQ(mirror->GetLobotomie(), 0);
    EXPECT_EQ(mirror->GetMobilePosition()->GetPlancher(), Floor());
    machine->OnUnitKilled();  // told twice: nothing more to free
    Collect();
    mirror->SetIsReseau(false);
}

TEST_F(AnimCarrier, ADropZoneKilledWithUnitsInsideFreesItsContainerOnce) {
    TUnitBaliseWarrior* zone = nullptr;
    TAnimStateMachineDropZone* machine = DropZone(zone);
    TUnitBaliseWarrior* inside = Marine(Rouge);
    machine->GetConteneurDeTroupe()->GetWarp()->AddUnitAndBroadcast(inside);
    zone->Kill();
    EXPECT_EQ(machine->GetWarp(), nullptr);
    EXPECT_FALSE(machine->IsPlein());
    EXPECT_TRUE(machine->IsVide());
    EXPECT_FALSE(machine->CanUtilise(inside));
    EXPECT_TRUE(inside->IsDying());
    Collect();
}

// (state, event) → state through a drop zone's life.
TEST_F(AnimCarrier, TheDropZoneOpensBuildsLetsOutAndIsCaptured) {
    TUnitBaliseWarrior* zone = nullptr;
    TAnimStateMachineDropZone* machine = DropZone(zone);
    TConteneurDeTroupe* c = machine->GetConteneurDeTroupe();
    TUnitBaliseWarrior* first = Marine(Rouge);
    TUnitBaliseWarrior* second = Marine(Rouge);
    ASSERT_EQ(machine->GetCurrentState(), machine->GetDebut());

    struct Row {
        const char* name;
        std::function<void()> event;
        TAnimState* expected;
    };
    auto animationEnds = [&] { machine->GetCurrentState()->LaunchOnEnd(); };
    const Row rows[] = {
        {"opening, animation ends, empty: rest", animationEnds, machine->GetRepos()},
        {"rest, a unit made inside: construction",
         [&] {
             c->GetWarp()->AddUnitAndBroadcast(first);
             machine->EndCurrentState();
         },
         machine->GetConstruction()},
        {"construction, the unit asks to get out: out",
         [&] {
             zone->GetAnimStateRequestor()->RequestUtilise(first);
             PassageStep(c);  // not a passage order: the building order
             if (TContainerOrder* o = c->GetOrderCerveau()->GetFirstFils())
                 static_cast<TOrderPatternWithTimer*>(o)->TimerStep();
         },
         machine->GetUtilisation()},
        {"out, the unit passes: still out",
         [&] { PassageStep(c); },
         machine->GetUtilisation()},
        {"out, its exit ends: rest",
         [&] {
             c->GetWarp()->RemoveUnit(first, {1200, 1100, 0}, Floor());
             machine->QuitterPassage(first);
             PassageStep(c);
         },
         machine->GetRepos()},
        {"rest, captured with a unit inside: opening",
         [&] {
             c->GetWarp()->AddUnitAndBroadcast(second);
             zone->GetAnimStateRequestor()->RequestAction(Action("Apres changement de camp"));
             machine->EndCurrentState();
         },
         machine->GetDebut()},
        {"opening, animation ends: rest", animationEnds, machine->GetRepos()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        r.event();
        EXPECT_EQ(machine->GetCurrentState(), r.expected);
        EXPECT_TRUE(machine->GetCurrentState()->IsStarted());
    }
    EXPECT_FALSE(first->IsDying());
    EXPECT_FALSE(first->IsInWarp());
    EXPECT_TRUE(second->IsDying()) << "the units held die with the capture";
    EXPECT_FALSE(machine->IsActionRequested());
}

// Construction time 10 s: full hit points after 10 s of steps; only the first unit inside is
// built, the second waits untouched.
TEST_F(AnimCarrier, TheDropZoneBuildsItsFirstUnitOverItsConstructionTime) {
    TUnitBaliseWarrior* zone = nullptr;
    TAnimStateMachineDropZone* machine = DropZone(zone);
    // Each type owns its characteristics.
    auto built = [] {
        TSoldatCarac* carac = Carac(true, true, true);
        carac->TempsConstructionEnSeconde = 10;
        return carac;
    };
    TUnitBaliseWarrior* a = Marine(Rouge, {1020, 1020, 0}, built());
    TUnitBaliseWarrior* b = Marine(Rouge, {1020, 1020, 0}, built());
    TFightRulesPlugIn* ra = a->GetFightRulesPlugIn();
    TFightRulesPlugIn* rb = b->GetFightRulesPlugIn();
    ASSERT_TRUE(ra && rb);
    ra->SetPV(0);
    rb->SetPV(0);
    for (int i = 0; i < 9; ++i) TOrderDropZone::BuildUnit(a, 1);
    EXPECT_FLOAT_EQ(ra->GetPV(), 9);
    TOrderDropZone::BuildUnit(a, 1.5f);
    EXPECT_FLOAT_EQ(ra->GetPV(), 10);
    ra->SetPV(0);

    machine->GetCurrentState()->LaunchOnEnd();
    machine->GetConteneurDeTroupe()->GetWarp()->AddUnitAndBroadcast(a);
    machine->GetConteneurDeTroupe()->GetWarp()->AddUnitAndBroadcast(b);
    machine->EndCurrentState();
    ASSERT_EQ(machine->GetCurrentState(), machine->GetConstruction());
    auto* order = dynamic_cast<TOrderDropZone*>(machine->GetConteneurDeTroupe()->GetOrderCerveau()->GetFirstFils());
    ASSERT_NE(order, nullptr);
    for (int i = 0; i < 3; ++i) order->TimerStep();
    EXPECT_GT(ra->GetPV(), 0);
    EXPECT_EQ(rb->GetPV(), 0);
}

// The rally point starts at the zone, follows it when it moves and goes with a new one set;
// a network save keeps the units but not the rally point.
TEST_F(AnimCarrier, TheRallyPointFollowsTheZoneAndStaysLocal) {
    TUnitBaliseWarrior* zone = nullptr;
    TAnimStateMachineDropZone* machine = DropZone(zone);
    ASSERT_NE(machine->GetRallyPoint(), nullptr);
    EXPECT_TRUE(machine->GetRallyPoint()->IsMoveAndAttack());
    // Points settle on the path grid.
    EXPECT_NEAR(machine->GetRallyPoint()->GetPointPicked().x, 1100, 120);
    zone->SetPosition({2100, 2700, 0});
    machine->OnUnitChanged();
    EXPECT_NEAR(machine->GetRallyPoint()->GetPointPicked().y, 2700, 120);
    machine->SetRallyPoint(TOrderInterfaceParam::CreateToPointForUnit(zone, false, false, false, Floor(), {3000, 3000, 0}));
    EXPECT_TRUE(machine->GetRallyPoint()->IsMove());

    auto* local = dynamic_cast<TAnimStateMachineContextUnitListAndOrderInterfaceParam*>(machine->SaveContext());
    ASSERT_NE(local, nullptr);
    EXPECT_NE(local->OrderInterfaceParam, nullptr);
    XalFree(local);
    SetNetworkGame(true);
    auto* network = dynamic_cast<TAnimStateMachineContextUnitListAndOrderInterfaceParam*>(machine->SaveContext());
    SetNetworkGame(false);
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->OrderInterfaceParam, nullptr);
    XalFree(network);
}

// The marker shows only while the zone is selected and of the local camp.
TEST_F(AnimCarrier, TheRallyMarkerShowsForTheLocalSelectedZoneOnly) {
    auto* carac = XalNew<TGraphicCarac3DDropZone>();
    carac->CapaciteMaximum = 4;
    // A marker effect that lasts: its marker unit lives while it plays.
    auto* marker = XalNew<TAnimTestEffet>();
    marker->Turns = 1000;
    Owned.push_back(marker);
    carac->EffetRallyPointMoveAndAttack = marker;
    TUnitBaliseWarrior* zone = nullptr;
    auto* machine = Carrier<TAnimStateMachineDropZone>(carac, &DropZoneMachineForCarac, zone);
    const bool ownLaunchers = !GetLauncherToutEnUn();
    if (ownLaunchers) CreateEffectLaunchers();
    struct Row {
        const char* name;
        bool selected;
        TCamp* camp;
        bool shown;
    };
    const Row rows[] = {
        {"not selected", false, Rouge, false},
        {"selected, local camp", true, Rouge, true},
        {"selected, another camp", true, Bleu, false},
        {"selected again, local camp", true, Rouge, true},
        {"deselected", false, Rouge, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        zone->SetCamp(r.camp);
        zone->SetSelectionState(!r.selected);
        machine->OnSelectionChanged();
        EXPECT_EQ(machine->GetRallyMarker() != nullptr, r.shown);
    }
    zone->SetSelectionState(false);
    machine->OnSelectionChanged();
    TunitBalise* shown = machine->GetRallyMarker();
    ASSERT_NE(shown, nullptr);
    zone->Kill();
    EXPECT_TRUE(shown->IsDying()) << "the marker goes with the zone";
    Collect();
    if (ownLaunchers) ReleaseEffectLaunchers();
}

TEST_F(AnimCarrier, TheFactoriesOfCarriersAnswerOnlyTheirCharacteristics) {
    auto* vol = XalNew<TGraphicCarac3DVol>();
    EXPECT_EQ(TransportMachineForCarac(vol, nullptr), nullptr);
    EXPECT_EQ(DropZoneMachineForCarac(vol, nullptr), nullptr);
    EXPECT_EQ(DropZoneMachineForCarac(nullptr, nullptr), nullptr);
    XalFree(vol);
    TUnitBaliseWarrior* zone = nullptr;
    TAnimStateMachineDropZone* machine = DropZone(zone);
    EXPECT_EQ(machine->GetProposedAction(), Action("Apres changement de camp"));
    EXPECT_FALSE(machine->IsActionPossible(Action("Envol")));
}

namespace {
// The states of the flying transports; each machine answers the ones it has.
enum class Ft { Repos, Envol, ReposVol, Vol, Atterrissage, Utilisation, TirVol, Tir, Marche };

TAnimState* FlyingTransportState(TAnimStateMachineTransportVolant* m, Ft s) {
    auto* t = dynamic_cast<TAnimStateMachineTransportVolantTireur*>(m);
    auto* h = dynamic_cast<TAnimStateMachineTransportVolantTireurWalkerTireur*>(m);
    switch (s) {
        case Ft::Repos: return m->GetRepos();
        case Ft::Envol: return m->GetEnvol();
        case Ft::ReposVol: return m->GetReposVol();
        case Ft::Vol: return m->GetVol();
        case Ft::Atterrissage: return m->GetAtterrissage();
        case Ft::Utilisation: return m->GetUtilisation();
        case Ft::TirVol: return t ? t->GetTirVol() : nullptr;
        case Ft::Tir: return h ? h->GetTir() : nullptr;
        case Ft::Marche: return h ? h->GetMarche() : nullptr;
    }
    return nullptr;
}

// What the carrier is asked: nothing, a use by a unit outside or inside its warp, a shot, an action.
enum class Fr { None, Outside, Inside, Shoot, Action };

struct FlyingTransportRow {
    const char* name;
    Ft from;
    Fr request;
    bool moving, entering;
    Ft expected;
};
}  // namespace

// (state, request, moving) → state for each flying transport: it lands to take units in but not
// to let units out, keeps boarding while units enter, shoots in the air only; the hybrid walks,
// shoots and boards on the ground.
TEST_F(AnimCarrier, FlyingTransportsChooseTheirState) {
    using R = FlyingTransportRow;
    const R flyer[] = {
        {"rest, a unit outside asks: boarding", Ft::Repos, Fr::Outside, false, false, Ft::Utilisation},
        {"hovering, a unit outside asks: land", Ft::ReposVol, Fr::Outside, false, false, Ft::Atterrissage},
        {"flying, stopped, a unit outside asks: land", Ft::Vol, Fr::Outside, false, false, Ft::Atterrissage},
        {"flying on, a unit outside asks: fly (asked again once stopped)", Ft::Vol, Fr::Outside, true, false,
         Ft::Vol},
        {"landing, a unit outside asks: landing", Ft::Atterrissage, Fr::Outside, false, false, Ft::Atterrissage},
        {"hovering, a unit inside asks: hover", Ft::ReposVol, Fr::Inside, false, false, Ft::ReposVol},
        {"flying, a unit inside asks: fly on", Ft::Vol, Fr::Inside, true, false, Ft::Vol},
        {"boarding, nothing asked, a unit entering: boarding", Ft::Utilisation, Fr::None, false, true,
         Ft::Utilisation},
        {"boarding, nothing asked, none entering: rest", Ft::Utilisation, Fr::None, false, false, Ft::Repos},
        {"rest, moving: take off", Ft::Repos, Fr::None, true, false, Ft::Envol},
        {"hovering, an action: land", Ft::ReposVol, Fr::Action, false, false, Ft::Atterrissage},
    };
    const R shooter[] = {
        {"rest, a shot: take off", Ft::Repos, Fr::Shoot, false, false, Ft::Envol},
        {"hovering, a shot: shoot in flight", Ft::ReposVol, Fr::Shoot, false, false, Ft::TirVol},
        {"boarding, a shot: boarding", Ft::Utilisation, Fr::Shoot, false, false, Ft::Utilisation},
        {"landing, a shot: landing", Ft::Atterrissage, Fr::Shoot, false, false, Ft::Atterrissage},
        {"shooting in flight, nothing: hover", Ft::TirVol, Fr::None, true, false, Ft::ReposVol},
        {"hovering, a unit outside asks: land", Ft::ReposVol, Fr::Outside, false, false, Ft::Atterrissage},
    };
    const R hybrid[] = {
        {"walking, an action: take off", Ft::Marche, Fr::Action, true, false, Ft::Envol},
        {"rest, an action: take off", Ft::Repos, Fr::Action, false, false, Ft::Envol},
        {"shooting on the ground, a unit asks: boarding", Ft::Tir, Fr::Outside, false, false, Ft::Utilisation},
        {"rest, a unit asks: boarding", Ft::Repos, Fr::Outside, false, false, Ft::Utilisation},
        {"rest, a shot: shoot on the ground", Ft::Repos, Fr::Shoot, false, false, Ft::Tir},
        {"walking, stopped, a shot: shoot on the ground", Ft::Marche, Fr::Shoot, false, false, Ft::Tir},
        {"hovering, a shot: shoot in flight", Ft::ReposVol, Fr::Shoot, false, false, Ft::TirVol},
        {"taking off, a shot: taking off", Ft::Envol, Fr::Shoot, false, false, Ft::Envol},
        {"shooting on the ground, nothing: rest", Ft::Tir, Fr::None, false, false, Ft::Repos},
        {"rest, moving: walk", Ft::Repos, Fr::None, true, false, Ft::Marche},
        {"walking, stopped: rest", Ft::Marche, Fr::None, false, false, Ft::Repos},
        {"flying, moving: fly", Ft::Vol, Fr::None, true, false, Ft::Vol},
        {"flying, stopped: hover", Ft::Vol, Fr::None, false, false, Ft::ReposVol},
    };
    TUnitBaliseWarrior* carriers[3] = {};
    TAnimStateMachineTransportVolant* machines[3] = {FlyingTransport<TFlyTransTestVolant>(carriers[0]),
                                                     FlyingTransport<TFlyTransTestTireur>(carriers[1]),
                                                     FlyingTransport<TFlyTransTestHybride>(carriers[2])};
    const std::pair<const R*, size_t> tables[3] = {{flyer, std::size(flyer)},
                                                   {shooter, std::size(shooter)},
                                                   {hybrid, std::size(hybrid)}};
    TUnitBaliseWarrior* outside = Marine(Rouge);
    TUnitBaliseWarrior* inside = Marine(Rouge);
    TUnitBaliseWarrior* target = Marine(Bleu, {1500, 1500, 0});
    for (int k = 0; k < 3; ++k) {
        TAnimStateMachineTransportVolant* m = machines[k];
        m->Stop();  // a request would wake it into another state
        m->GetConteneurDeTroupe()->GetWarp()->AddUnitAndBroadcast(inside);
        for (size_t i = 0; i < tables[k].second; ++i) {
            const R& r = tables[k].first[i];
            SCOPED_TRACE(std::string(m->GetClassType()->ClassName()) + ": " + r.name);
            TAnimStateRequestor* q = carriers[k]->GetAnimStateRequestor();
            q->RequestFollowFormation();
            if (r.request == Fr::Outside) q->RequestUtilise(outside);
            if (r.request == Fr::Inside) q->RequestUtilise(inside);
            if (r.request == Fr::Shoot) q->RequestShootEnnemy(target);
            if (r.request == Fr::Action) q->RequestAction(Action("Envol"));
            if (r.entering) m->GetConteneurDeTroupe()->OnStartForUnit(outside);
            auto put = [&](TAnimState* s) {
                if (auto* t = dynamic_cast<TFlyTransTestVolant*>(m)) t->Put(s), t->Moving = r.moving;
                if (auto* t = dynamic_cast<TFlyTransTestTireur*>(m)) t->Put(s), t->Moving = r.moving;
                if (auto* t = dynamic_cast<TFlyTransTestHybride*>(m)) t->Put(s), t->Moving = r.moving;
            };
            put(FlyingTransportState(m, r.from));
            EXPECT_EQ(m->ChooseState(), FlyingTransportState(m, r.expected));
            m->QuitterPassage(outside);
            put(m->GetRepos());
        }
        // Taken out again so that the next carrier can hold it.
        m->GetConteneurDeTroupe()->GetWarp()->RemoveUnit(inside, {1020, 1020, 0}, Floor());
    }
    // The hybrid's ground states take off: the action it proposes there.
    auto* hybride = static_cast<TFlyTransTestHybride*>(machines[2]);
    hybride->Put(hybride->GetMarche());
    EXPECT_EQ(hybride->GetProposedAction(), Action("Envol"));
    EXPECT_TRUE(hybride->IsActionPossible(Action("Envol")));
    hybride->Put(hybride->GetRepos());
}

// A unit asking to board a hovering carrier is not let in in flight: the carrier lands, then
// boards it on the ground; once full, another unit is refused while the one inside may still
// ask to get out.
TEST_F(AnimCarrier, AFlyingTransportLandsBeforeBoarding) {
    TUnitBaliseWarrior* carrier = nullptr;
    auto* machine = FlyingTransport<TAnimStateMachineTransportVolant>(carrier);
    machine->GetConteneurDeTroupe()->GetWarp()->AddUnitAndBroadcast(Marine(Rouge));
    machine->GetConteneurDeTroupe()->GetWarp()->AddUnitAndBroadcast(Marine(Rouge));
    machine->GetConteneurDeTroupe()->GetWarp()->AddUnitAndBroadcast(Marine(Rouge));
    TConteneurDeTroupe* c = machine->GetConteneurDeTroupe();
    TUnitBaliseWarrior* soldier = Marine(Rouge);
    TUnitBaliseWarrior* late = Marine(Rouge);
    // The carrier's type is used by both soldiers' types.
    auto* uses = XalNew<TUtilisationDescriptor>();
    uses->TypeWarriorUtiliseList = XalNew<TNewList>();
    for (TUnitBaliseWarrior* u : {soldier, late})
        uses->TypeWarriorUtiliseList->Add(dynamic_cast<TTypeWarrior*>(u->GetUnitType()));
    auto* carrierType = dynamic_cast<TTypeWarrior*>(carrier->GetUnitType());
    ASSERT_NE(carrierType, nullptr);
    carrierType->UtilisationDescriptor = uses;
    machine->SwitchToState(machine->GetReposVol());
    ASSERT_TRUE(machine->IsToujoursVolant());
    EXPECT_TRUE(machine->CanUtilise(soldier));

    carrier->GetAnimStateRequestor()->RequestUtilise(soldier);
    machine->EndCurrentState();
    EXPECT_EQ(machine->GetCurrentState(), machine->GetAtterrissage());
    EXPECT_EQ(c->GetPassageOrder(), nullptr);  // nobody gets in in flight
    machine->EndCurrentState();                // landed: at rest
    EXPECT_EQ(machine->GetCurrentState(), machine->GetRepos());
    EXPECT_FALSE(machine->IsToujoursVolant());
    machine->EndCurrentState();
    ASSERT_EQ(machine->GetCurrentState(), machine->GetUtilisation());
    ASSERT_NE(c->GetPassageOrder(), nullptr);

    PassageStep(c);
    EXPECT_TRUE(c->IsEntering(soldier));
    EXPECT_TRUE(machine->IsPlein());
    EXPECT_FALSE(machine->CanUtilise(late));
    EntryEnds(machine, soldier);
    EXPECT_TRUE(machine->IsInWarp(soldier));
    EXPECT_FALSE(machine->CanUtilise(late));
    EXPECT_TRUE(machine->CanUtilise(soldier));
    // Saved on the ground with units inside: the list, and not in flight.
    auto* saved = dynamic_cast<TAnimStateMachineContextUnitListAndBoolean*>(machine->SaveContext());
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(saved->BooleanValue);
    XalFree(saved);
    carrierType->UtilisationDescriptor = nullptr;
    XalFree(uses);
}

// Each flying transport killed with one unit inside and one entering: the container goes once,
// and the warp, the fullness and the save answer empty afterwards (run under the address
// sanitizer, a second free or a read of the freed container fails).
TEST_F(AnimCarrier, AFlyingTransportKilledWithUnitsInsideFreesItsContainerOnce) {
    TUnitBaliseWarrior* carriers[3] = {};
    TAnimStateMachineTransportVolant* machines[3] = {
        FlyingTransport<TAnimStateMachineTransportVolant>(carriers[0]),
        FlyingTransport<TAnimStateMachineTransportVolantTireur>(carriers[1]),
        FlyingTransport<TAnimStateMachineTransportVolantTireurWalkerTireur>(carriers[2])};
    for (int k = 0; k < 3; ++k) {
        TAnimStateMachineTransportVolant* machine = machines[k];
        SCOPED_TRACE(machine->GetClassType()->ClassName());
        TUnitBaliseWarrior* inside = Marine(Rouge);
        TUnitBaliseWarrior* entering = Marine(Rouge);
        machine->GetConteneurDeTroupe()->GetWarp()->AddUnitAndBroadcast(inside);
        machine->GetConteneurDeTroupe()->OnStartForUnit(entering);

        carriers[k]->Kill();
        EXPECT_EQ(machine->GetConteneurDeTroupe(), nullptr);
        EXPECT_EQ(machine->GetWarp(), nullptr);
        EXPECT_FALSE(machine->IsPlein());
        EXPECT_TRUE(machine->IsVide());
        TAnimStateMachineContext* saved = machine->SaveContext();
        EXPECT_EQ(dynamic_cast<TAnimStateMachineContextUnitList*>(saved), nullptr);
        XalFree(saved);
        machine->QuitterPassage(entering);
        EXPECT_TRUE(inside->IsDying());
        EXPECT_TRUE(entering->IsDying());
        machine->OnUnitKilled();  // told twice: nothing more to free
        Collect();
    }
}

// Each flying transport's characteristics class gets its own machine, with the characteristics'
// capacity and interval; the flyer's and the walking transport's classes get none from it.
TEST_F(AnimCarrier, FlyingTransportsComeFromTheirOwnCharacteristics) {
    auto* volant = XalNew<TGraphicCarac3DTransportVolant>();
    auto* tireur = XalNew<TGraphicCarac3DTransportVolantTireur>();
    auto* hybride = XalNew<TGraphicCarac3DTransportVolantTireurWalkerTireur>();
    auto* flyer = XalNew<TGraphicCarac3DVolant>();
    auto* walker = XalNew<TGraphicCarac3DTransportWalker>();
    using Caracs = std::initializer_list<TGraphicCarac3DTransportVolant*>;
    for (TGraphicCarac3DTransportVolant* c : Caracs{volant, tireur, hybride}) {
        c->CapaciteMaximum = 3;
        c->IntervalleEnSecondes = -2;  // none
    }
    hybride->ProportionVitesseVol = 2.5f;
    const std::pair<TGraphicCarac*, TXalClassRef> rows[] = {
        {volant, TAnimStateMachineTransportVolant::StaticClass()},
        {tireur, TAnimStateMachineTransportVolantTireur::StaticClass()},
        {hybride, TAnimStateMachineTransportVolantTireurWalkerTireur::StaticClass()},
        {flyer, nullptr},
        {walker, nullptr},
        {nullptr, nullptr},
    };
    for (const auto& [carac, expected] : rows) {
        TUnitBaliseWarrior* unit = Marine(Rouge);
        auto* model = unit->GetMobilePosition()->CreateSonQuiet<TMobileSonAnimLod3DWithStateMachine>();
        TAnimStateMachine* m = FlyingTransportMachineForCarac(carac, model);
        ASSERT_EQ(m ? m->GetClassType() : nullptr, expected);
        if (!m) continue;
        auto* t = static_cast<TAnimStateMachineTransportVolant*>(m);
        EXPECT_EQ(t->GetConteneurDeTroupe()->GetCapacity(), 3);
        EXPECT_EQ(t->GetIntervalle(), 0.0f);
        if (auto* h = dynamic_cast<TAnimStateMachineTransportVolantTireurWalkerTireur*>(m)) {
            EXPECT_EQ(h->GetProportionVitesseVol(), 2.5f);
        }
        XalFree(m);
    }
    EXPECT_EQ(TransportMachineForCarac(volant, nullptr), nullptr);
    for (TGraphicCarac* c : std::initializer_list<TGraphicCarac*>{volant, tireur, hybride, flyer, walker}) XalFree(c);
}
