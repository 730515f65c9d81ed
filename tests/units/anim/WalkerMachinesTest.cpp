// The foot units' machines: which state each picks from the request, whether the unit moves and
// where it is; a shot or an action that ends at once plays once per turn; an action's end marks
// it done; and the factory gives a foot unit its model and machine, freed with the unit.

#include <gtest/gtest.h>

#include "effects/interface/InterfaceEffets.h"
#include "render/world/graphics/GraphicCarac.h"
#include "render/world/graphics/UnitKindCaracs.h"
#include "tests/units/UnitsFixture.h"
#include "tests/units/anim/AnimFixture.h"
#include "units/anim/altar/AnimStateMachineAltar.h"
#include "units/anim/machines/WalkerMachines.h"
#include "units/anim/roller/AnimStateMachineRouleur.h"
#include "units/anim/transport/AnimStateMachineDropZone.h"
#include "units/markers/UnitBaliseWarrior.h"

// The macro makes a testable subclass of the walker shooter. The tests steer it through Moving,
// which stands in for real movement, and through Put, which sets the state that ChooseState starts
// from.
ANIM_TEST_MACHINE(TWalkerTestMachine, TAnimStateMachineWalkerTireur)

namespace {
class WalkerMachines : public AnimFixture {
protected:
    void SetUp() override {
        AnimFixture::SetUp();
        // SetUp runs before each test, but the class needs registering once per process, hence the
        // static flag.
        static bool registered = false;
        if (!registered) {
            RegisterClassArray({TWalkerTestMachine::StaticClass()});
            registered = true;
        }
    }
    void TearDown() override {
        // The loop takes each pointer by reference so that the vector's own entry is set to nil.
        // The machines go before the base fixture takes down the unit that carries their models.
        for (TWalkerTestMachine*& m : Walkers) XalFreeAndNil(m);
        AnimFixture::TearDown();
    }
    // A walker shooter on a model of its own; nil effects leave out the stop or action state.
    TWalkerTestMachine* Walker(TEffetDescriptor* action, TEffetDescriptor* tir, TEffetDescriptor* onStop) {
        // Each call hangs a new model under the same unit, so one test can build several machines
        // in turn without sharing a model.
        auto* model = Unit->GetMobilePosition()->CreateSonQuiet<TMobileSonAnimLod3DWithStateMachine>();
        auto* m = XalNew<TWalkerTestMachine>();
        // After the model come the action, shot, stop, walk and rest effects, in that order. Walk
        // and rest get Effet(1000), so the tests that need to leave rest early call
        // EndCurrentState.
        m->Create(model, action, tir, onStop, Effet(1000), Effet(1000));
        Walkers.push_back(m);
        TAnimStateRequestor* requestor = m->GetRequestor();
        // The machine reads what is asked of it from its requestor, so a request with settable
        // flags is put there for the test to steer.
        requestor->ReplaceLastRequest();
        Request = XalNew<TAnimTestRequest>();
        requestor->AddRequest(Request);  // the queue's from now on
        return m;
    }
    // Points at the request of the latest Walker() call only. A second call redirects it, so set
    // the flags after building the machine they are meant for. The queue owns the object, so the
    // fixture does not free it.
    TAnimTestRequest* Request = nullptr;
    // Holds the machines made by Walker() until TearDown. A test that makes a machine with XalNew
    // itself must free it itself.
    std::vector<TWalkerTestMachine*> Walkers;
};

enum class S { Repos, Marche, OnStop, Tir, Action, Nil };

// State objects belong to one machine, so the table names them by enum and this looks them up on
// the machine of the current row.
TAnimState* StateOf(TWalkerTestMachine* m, S s) {
    switch (s) {
        case S::Repos: return m->GetRepos();
        case S::Marche: return m->GetMarche();
        case S::OnStop: return m->GetOnStop();
        case S::Tir: return m->GetTir();
        case S::Action: return m->GetAction();
        case S::Nil: return nullptr;
    }
    // The switch covers every enumerator, so this is reached only with a value outside the enum.
    return nullptr;
}

}  // namespace

TEST_F(WalkerMachines, ChooseStateFollowsRequestsMovementAndTheCurrentState) {
    struct Case {
        const char* name;
        // False passes a nil effect to Walker(), which leaves that state out of the machine.
        bool withStop, withAction;
        S current;
        bool shoot, action, utilise, moving;
        S expected;
    };
    // Together the rows fix a precedence. A pending use on a standing unit holds back both action
    // and shot; otherwise an action beats movement, movement beats a shot, and a shot beats rest.
    // The stop animation is entered only from walking, so the same empty request gives OnStop from
    // Marche but Repos from Repos.
    const Case cases[] = {
        {"rest, nothing asked", true, true, S::Repos, false, false, false, false, S::Repos},
        {"rest, moving", true, true, S::Repos, false, false, false, true, S::Marche},
        {"walking stops: the stop animation", true, true, S::Marche, false, false, false, false, S::OnStop},
        {"walking stops without one: rest", false, true, S::Marche, false, false, false, false, S::Repos},
        {"stop animation stays until it ends", true, true, S::OnStop, false, false, false, false, S::OnStop},
        {"moving again during the stop", true, true, S::OnStop, false, false, false, true, S::Marche},
        {"rest, shot asked", true, true, S::Repos, true, false, false, false, S::Tir},
        {"shooting, shot still asked", true, true, S::Tir, true, false, false, false, S::Tir},
        {"shooting, shot gone", true, true, S::Tir, false, false, false, false, S::Repos},
        {"walking, shot asked: movement wins", true, true, S::Marche, true, false, false, true, S::Marche},
        {"action asked", true, true, S::Repos, true, true, false, false, S::Action},
        {"action asked while walking", true, true, S::Marche, false, true, false, true, S::Action},
        {"action without an action state", true, false, S::Repos, false, true, false, false, S::Repos},
        {"use pending: no action, no shot", true, true, S::Repos, true, true, true, false, S::Repos},
        {"use pending while shooting: walker's choice", true, true, S::Tir, true, false, true, false, S::Repos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each row keeps the state and request of one row from reaching the
        // next.
        TWalkerTestMachine* m = Walker(c.withAction ? Effet(1) : nullptr, Effet(1), c.withStop ? Effet(1) : nullptr);
        Request->Shoot = c.shoot;
        Request->Action = c.action;
        Request->Utilise = c.utilise;
        m->Moving = c.moving;
        m->Put(StateOf(m, c.current));
        // ChooseState is asked directly on a machine that was never started, so this checks the
        // choice alone, not the switch. Equal pointers mean the very same state object.
        EXPECT_EQ(m->ChooseState(), StateOf(m, c.expected));
        // Only the last two rows set utilise, both on a standing unit, so the machine must be busy
        // there and idle in the other thirteen.
        EXPECT_EQ(m->IsBusy(), c.utilise && !c.moving);
    }
}

TEST_F(WalkerMachines, TheMachineStartsAtRestWithoutPlayingUntilStarted) {
    TAnimTestEffet* repos = Effet(1000);
    auto* model = Unit->GetMobilePosition()->CreateSonQuiet<TMobileSonAnimLod3DWithStateMachine>();
    auto* walker = XalNew<TAnimStateMachineWalker>();
    // The plain walker takes no action or shot effect: the nil is the stop effect, followed by
    // walk and rest.
    walker->Create(model, nullptr, Effet(1000), repos);
    EXPECT_EQ(walker->GetCurrentState(), walker->GetRepos());
    EXPECT_EQ(walker->GetOnStop(), nullptr);
    // Create already makes rest the current state but does not start it. The launch count moves
    // from 0 to 1 only with Start.
    EXPECT_FALSE(walker->GetRepos()->IsStarted());
    EXPECT_EQ(repos->Launches, 0);
    walker->Start();
    EXPECT_TRUE(walker->GetRepos()->IsStarted());
    EXPECT_EQ(repos->Launches, 1);
    XalFree(walker);
}

// A shot (or action) that runs through at once plays once per turn, never again inside the call
// that started it.
TEST_F(WalkerMachines, AnInstantShotOrActionPlaysOncePerTurn) {
    for (bool action : {false, true}) {
        SCOPED_TRACE(action ? "action" : "shot");
        TAnimTestEffet* instant = Effet(0);
        // The effect under test goes in the action or the shot slot. The action pass still needs a
        // shot effect, which its request never asks for.
        TWalkerTestMachine* m = action ? Walker(instant, Effet(1), nullptr) : Walker(nullptr, instant, nullptr);
        Request->Shoot = !action;
        Request->Action = action;
        m->Start();
        m->EndCurrentState();  // rest gives way to the request
        EXPECT_EQ(instant->Launches, 1);
        if (action) {
            // Its end marks the action done and rests; the done action asks nothing more.
            Turn();
            Turn();
            EXPECT_EQ(m->GetCurrentState(), m->GetRepos());
            EXPECT_EQ(instant->Launches, 1);
        } else {
            // Shoot stays set, so each turn launches the shot once more: 2, 3, 4 and 5 launches
            // after the four turns. A higher count would mean the shot restarted itself within a
            // turn.
            for (int i = 1; i <= 4; ++i) {
                Turn();
                EXPECT_EQ(instant->Launches, 1 + i);
                EXPECT_EQ(m->GetCurrentState(), m->GetTir());
            }
            // The request gone, the shot ends into rest.
            Request->Shoot = false;
            // Two turns leave time for the shot to end and for rest to follow; only the state
            // reached is checked.
            Turn();
            Turn();
            EXPECT_EQ(m->GetCurrentState(), m->GetRepos());
        }
        // The machine stays in Walkers until TearDown, so it is stopped before the next pass
        // builds another on the same unit.
        m->Stop();
    }
}

TEST_F(WalkerMachines, ActionEndMarksTheRequestDoneAndAStaleShotDoesNotFire) {
    TAnimTestEffet* act = Effet(2);
    TAnimTestEffet* tir = Effet(2);
    TWalkerTestMachine* m = Walker(act, tir, nullptr);
    Request->Action = true;
    m->Start();
    m->EndCurrentState();
    ASSERT_EQ(m->GetCurrentState(), m->GetAction());
    // Six turns are more than the Effet(2) action needs. The test leaves Action set throughout, so
    // a single launch shows that it is the done mark that prevents a replay.
    for (int i = 0; i < 6; ++i) Turn();
    EXPECT_TRUE(Request->IsDone());
    EXPECT_EQ(m->GetCurrentState(), m->GetRepos());
    EXPECT_EQ(act->Launches, 1);

    // A shot entered after the request changed ends at once without launching.
    Request->Shoot = false;
    // SwitchToState skips ChooseState, so the shot state itself has to notice that no shot is
    // asked. No turn passes before the checks, so it must fall back to rest within this call.
    m->SwitchToState(m->GetTir());
    EXPECT_EQ(tir->Launches, 0);
    EXPECT_EQ(m->GetCurrentState(), m->GetRepos());
    m->Stop();
}

// Rest loops until its state-controlled animation sees that the machine wants another state.
TEST_F(WalkerMachines, AStateControlledRestGivesWayToWalking) {
    auto* repos = XalNew<TClefModificatorWithStateControl>();
    repos->DureeEnSecondes = 5;
    repos->Clef = 10;
    auto* model = Unit->GetMobilePosition()->CreateSonQuiet<TMobileSonAnimLod3DWithStateMachine>();
    auto* m = XalNew<TWalkerTestMachine>();
    m->Create(model, nullptr, Effet(1), nullptr, Effet(1000), repos);
    // Create also attaches the machine to its model, which is how the model leads back to it.
    EXPECT_EQ(model->GetAnimStateMachine(), m);
    m->Start();
    // With Moving still false, the state-controlled key must keep the machine at rest.
    for (int i = 0; i < 3; ++i) Turn();
    EXPECT_EQ(m->GetCurrentState(), m->GetRepos());
    m->Moving = true;
    // The key looks at the machine at least every half second.
    for (int i = 0; i < 20; ++i) Turn();
    EXPECT_EQ(m->GetCurrentState(), m->GetMarche());
    EXPECT_TRUE(m->GetMarche()->IsStarted());
    // This machine is not in Walkers. It is freed before the effect its rest state was built on.
    XalFree(m);
    XalFree(repos);
}

// The walk loops until its state-controlled walk key sees the unit stop; rest follows.
TEST_F(WalkerMachines, AStateControlledWalkGivesWayToRest) {
    auto* repos = XalNew<TClefModificatorWithStateControl>();
    repos->DureeEnSecondes = 5;
    auto* marche = XalNew<TClefModificatorForMouvementWithStateControl>();
    marche->DureeEnSecondes = 5;
    marche->LongueurPas = 100;
    auto* model = Unit->GetMobilePosition()->CreateSonQuiet<TMobileSonAnimLod3DWithStateMachine>();
    auto* m = XalNew<TWalkerTestMachine>();
    m->Create(model, nullptr, Effet(1), nullptr, marche, repos);
    // Create leaves the machine at rest, so the first twenty turns bring it to walking before the
    // stop is tested.
    m->Moving = true;
    m->Start();
    for (int i = 0; i < 20; ++i) Turn();
    ASSERT_EQ(m->GetCurrentState(), m->GetMarche());
    m->Moving = false;
    for (int i = 0; i < 20; ++i) Turn();
    EXPECT_EQ(m->GetCurrentState(), m->GetRepos());
    EXPECT_TRUE(m->GetRepos()->IsStarted());
    // Leaving the walk must also end it, so that only one of the two states is running.
    EXPECT_FALSE(m->GetMarche()->IsStarted());
    XalFree(m);
    XalFree(marche);
    XalFree(repos);
}

// ---- the factory ----

namespace {
// Adds nothing to UnitsFixture; it only gives the factory tests a suite name apart from the
// animation ones.
class WalkerFactory : public UnitsFixture {};
}  // namespace

TEST_F(WalkerFactory, AFootUnitGetsItsModelAndMachineFreedWithIt) {
    struct Case {
        const char* name;
        TXalClassRef carac;
        TXalClassRef machine;  // nil: no model
        // Rows that leave this out test a foot unit; the building rows name their own kreator.
        const char* kreator = "WKMarine";
    };
    // The result depends on kreator and carac together. TGraphicCarac3DAltar gives no machine to a
    // foot unit but an altar machine to a building, and TGraphicCarac3DMobile does the reverse.
    const Case cases[] = {
        {"walker", TGraphicCarac3DMobile::StaticClass(), TAnimStateMachineWalker::StaticClass()},
        {"walker shooter", TGraphicCarac3DWalkerTireur::StaticClass(), TAnimStateMachineWalkerTireur::StaticClass()},
        {"walking transport", TGraphicCarac3DTransportWalker::StaticClass(),
         TAnimStateMachineTransportWalker::StaticClass()},
        {"roller", TGraphicCarac3DVol::StaticClass(), TAnimStateMachineRouleurToujoursMvt::StaticClass()},
        {"another carac", TGraphicCarac3D::StaticClass(), nullptr},
        {"an altar is a building's", TGraphicCarac3DAltar::StaticClass(), nullptr},
        {"drop zone building", TGraphicCarac3DDropZone::StaticClass(), TAnimStateMachineDropZone::StaticClass(),
         "WKNewBatiment"},
        {"altar building", TGraphicCarac3DAltar::StaticClass(), TAnimStateMachineAltar::StaticClass(),
         "WKNewBatiment"},
        {"a walker is no building", TGraphicCarac3DMobile::StaticClass(), nullptr, "WKNewBatiment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTypeWarrior* type = Type(c.kreator, Carac(true, true));
        auto* graphics = XalNew<TGraphicDescriptor>();
        graphics->GraphicCarac = static_cast<TGraphicCarac*>(c.carac->Create());
        type->GraphicDescriptor = graphics;
        Owned.push_back(graphics);
        auto* unit = static_cast<TUnitBaliseWarrior*>(type->CreateUnit({1020, 1020, 0}, Floor(), nullptr, Rouge));
        ASSERT_NE(unit, nullptr);
        // A cast from nil gives nil, so a unit without a machine arrives here as nullptr.
        auto* machine = dynamic_cast<TAnimStateMachine*>(unit->GetAnimStateMachine());
        if (!c.machine) {
            EXPECT_EQ(machine, nullptr);
            continue;
        }
        ASSERT_NE(machine, nullptr);
        // Compares the exact class, so a machine of a derived class would not pass.
        EXPECT_EQ(machine->GetClassType(), c.machine);
        EXPECT_TRUE(machine->IsRunning());
        EXPECT_EQ(machine->GetUnit(), unit);
        TMobileSonAnimLod3DWithStateMachine* model = machine->GetModel();
        ASSERT_NE(model, nullptr);
        // Unit, model, machine and requestor must all lead to one another, since each is reached
        // from a different side.
        EXPECT_EQ(model->GetStateMachine(), machine);
        EXPECT_EQ(unit->GetMobilePosition()->GetModelMobile(), model);
        EXPECT_EQ(unit->GetAnimStateRequestor()->GetFirstMachine(), machine);
        unit->Kill();
        Collect();
    }
}
