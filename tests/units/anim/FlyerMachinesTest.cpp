// The crawler, walking flyer, flyer, flying shooter and actionable machines: which state each
// picks from the request, its movement and the current state; a posture change whose animation
// ends at once ends on the next turn, not inside its own start; a state without effect never
// leaves the machine stuck; the lying and flight spells follow the states; the factory builds
// each machine from its characteristics' class.

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "effects/context/EffetContextParamKardun.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/services/CFFlags.h"
#include "render/world/graphics/GraphicCarac.h"
#include "render/world/graphics/UnitKindCaracs.h"
#include "tests/units/UnitsFixture.h"
#include "tests/units/anim/AnimFixture.h"
#include "units/UnitsContext.h"
#include "units/anim/flyers/FlyerMachines.h"
#include "units/anim/flyers/PostureMachines.h"
#include "units/anim/requests/AnimStateRequest.h"
#include "units/anim/transport/TransportVolant.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/spells/Sortilege.h"
#include "world/WorldImports.h"
#include "world/path/PathControlerCase.h"

// Machines whose movement a test sets.
ANIM_TEST_MACHINE(TCrawlerTestMachine, TAnimStateMachineWalkerTireurRampeur)
ANIM_TEST_MACHINE(TWalkingFlyerTestMachine, TAnimStateMachineWalkerTireurVolantTireur)
ANIM_TEST_MACHINE(TFlyerTestMachine, TAnimStateMachineVolant)
ANIM_TEST_MACHINE(TFlyingShooterTestMachine, TAnimStateMachineVolantTireur)

namespace {

// Every state of the four families; each machine answers the ones it has.
enum class Fs {
    // Nil maps to a null state. Repos is shared by all four families; Marche, Tir and Action
    // belong to the two walker shooters, SeCoucher to SeRelever to the crawler, and the flight
    // states to the machines that leave the ground.
    Nil, Repos, Marche, Tir, Action, SeCoucher, ReposCouche, Rampe, SeRelever, Envol, ReposVol, Vol, TirVol,
    Atterrissage
};

// Turns a table's state name into the machine's own state object, so that results can be compared
// by pointer. The flyer family is tried first because it is not reached through the walker
// shooter's accessors. A name the family does not have gives null, so a row should name states its
// machine really has.
TAnimState* FlyerStateOf(TAnimStateMachine* machine, Fs s) {
    if (s == Fs::Nil) return nullptr;
    if (auto* m = dynamic_cast<TAnimStateMachineVolant*>(machine)) {
        // Null for the plain flyer, which therefore answers TirVol with null while sharing the
        // other flight states with the shooter.
        auto* t = dynamic_cast<TAnimStateMachineVolantTireur*>(machine);
        switch (s) {
            case Fs::Repos: return m->GetRepos();
            case Fs::Envol: return m->GetEnvol();
            case Fs::ReposVol: return m->GetReposVol();
            case Fs::Vol: return m->GetVol();
            case Fs::Atterrissage: return m->GetAtterrissage();
            case Fs::TirVol: return t ? t->GetTir() : nullptr;
            default: return nullptr;
        }
    }
    // The crawler and the walking flyer both pass this cast, so their four common standing states
    // are answered once here. Other names fall through to the part specific to each machine.
    auto* w = dynamic_cast<TAnimStateMachineWalkerTireur*>(machine);
    if (!w) return nullptr;
    switch (s) {
        case Fs::Repos: return w->GetRepos();
        case Fs::Marche: return w->GetMarche();
        case Fs::Tir: return w->GetTir();
        case Fs::Action: return w->GetAction();
        default: break;
    }
    if (auto* c = dynamic_cast<TAnimStateMachineWalkerTireurRampeur*>(machine)) {
        switch (s) {
            case Fs::SeCoucher: return c->GetSeCoucher();
            case Fs::ReposCouche: return c->GetReposCouche();
            case Fs::Rampe: return c->GetRampe();
            case Fs::SeRelever: return c->GetSeRelever();
            default: return nullptr;
        }
    }
    auto* v = dynamic_cast<TAnimStateMachineWalkerTireurVolantTireur*>(machine);
    switch (s) {
        case Fs::Envol: return v->GetEnvol();
        case Fs::ReposVol: return v->GetReposVol();
        case Fs::Vol: return v->GetVol();
        case Fs::TirVol: return v->GetTirVol();
        case Fs::Atterrissage: return v->GetAtterrissage();
        default: return nullptr;
    }
}

// The cast of a null action gives null, so a machine that proposes nothing yields the empty name
// that the rows write as "".
std::string FlyerActionName(TSuperXalObject* action) {
    auto* a = dynamic_cast<TAnimAction*>(action);
    return a ? a->Nom : std::string();
}

// One row of a ChooseState table: the current state, the request, whether the unit moves; the
// state chosen and the action the machine proposes ("" for none).
struct FlyerRow {
    // Shown by SCOPED_TRACE when an expectation fails, since all rows of a table share the same
    // check lines.
    const char* name;
    Fs current;
    // Check copies the first three into the request. The test itself sets moving on the machine
    // before it calls Check, because that flag belongs to the test machine classes.
    bool shoot, action, utilise, moving;
    Fs expected;
    // Must be spelled exactly as the built-in action's name: it is compared with that name and
    // also decides which of the four actions has to be possible.
    const char* proposed;
};

// Runs bare machines on the one Unit of the base fixture. Each builder below creates a machine on
// a new model and hands it to Track, which leaves Request pointing at that machine's fresh
// request; a test then edits the request's flags and asks the machine what it chooses.
class FlyerMachines : public AnimFixture {
protected:
    void SetUp() override {
        AnimFixture::SetUp();
        // SetUp runs before each test, but the test classes need registering once per process,
        // hence the static flag.
        static bool registered = false;
        if (!registered) {
            RegisterClassArray({TCrawlerTestMachine::StaticClass(),
                                TWalkingFlyerTestMachine::StaticClass(), TFlyerTestMachine::StaticClass(),
                                TFlyingShooterTestMachine::StaticClass()});
            registered = true;
        }
        // Check looks the posture actions up by name and asserts that they exist, so they have to
        // be created before any test body runs.
        CreateBuiltInAnimActions();
    }
    void TearDown() override {
        // Taken by reference so that the vector's own entries become nil. The machines go before
        // the base teardown, while the unit carrying their models is still there.
        for (TAnimStateMachine*& m : Machines) XalFreeAndNil(m);
        AnimFixture::TearDown();
    }
    // Every call adds another model under the same unit's mobile, so several machines can exist
    // side by side in one test.
    TMobileSonAnimLod3DWithStateMachine* NewModel() {
        return Unit->GetMobilePosition()->CreateSonQuiet<TMobileSonAnimLod3DWithStateMachine>();
    }
    // The machine is freed with the test; its queue gets a fresh request the test sets.
    template <class M> M* Track(M* m) {
        // Remembered for TearDown, so a test must not free a tracked machine itself.
        Machines.push_back(m);
        NewRequest(m);
        return m;
    }
    // Replaces the queue's last request before adding a plain one, so flags or a done mark from an
    // earlier step cannot affect the next. Request is a borrowed pointer and follows the latest
    // call: after two machines are tracked it names the second one's request.
    void NewRequest(TAnimStateMachine* m) {
        TAnimStateRequestor* requestor = m->GetRequestor();
        requestor->ReplaceLastRequest();
        Request = XalNew<TAnimTestRequest>();
        requestor->AddRequest(Request);  // the queue's from now on
    }
    // A given transition takes the place of the lying down animation; without one an ordinary
    // Effet(1) is used. Passing Effet(0) is how a test gets a posture change that is over as soon
    // as it starts.
    TCrawlerTestMachine* Crawler(TEffetDescriptor* transition = nullptr) {
        auto* m = XalNew<TCrawlerTestMachine>();
        m->Create(NewModel(), Effet(1), Effet(1), nullptr, Effet(1000), Effet(1000), Effet(1000), Effet(1000),
                  transition ? transition : Effet(1), Effet(1), 0.5f, 2);
        return Track(m);
    }
    // Here the transition parameter is the take-off animation, the walking flyer's counterpart of
    // the crawler's lying down.
    TWalkingFlyerTestMachine* WalkingFlyer(TEffetDescriptor* transition = nullptr) {
        auto* m = XalNew<TWalkingFlyerTestMachine>();
        m->Create(NewModel(), Effet(1), Effet(1), nullptr, Effet(1000), Effet(1000), Effet(1000), Effet(1000),
                  transition ? transition : Effet(1), Effet(1), 1.5f, Effet(1), nullptr, nullptr);
        return Track(m);
    }
    // The two flyers have different Create signatures, the shooter taking one more argument, so
    // each is built in its own branch and returned through the common base. Callers that need Put
    // or Moving have to cast back to the test class.
    TAnimStateMachineVolant* Flyer(bool tireur, TEffetDescriptor* transition = nullptr) {
        TAnimStateMachineVolant* m = nullptr;
        if (tireur) {
            auto* t = XalNew<TFlyingShooterTestMachine>();
            t->Create(NewModel(), Effet(1), nullptr, nullptr, Effet(1), transition ? transition : Effet(1),
                      Effet(1000), Effet(1000), Effet(1000));
            m = t;
        } else {
            auto* f = XalNew<TFlyerTestMachine>();
            f->Create(NewModel(), nullptr, nullptr, Effet(1), transition ? transition : Effet(1), Effet(1000),
                      Effet(1000), Effet(1000));
            m = f;
        }
        return Track(m);
    }
    // Expects the caller to have set the current state and the movement already. It fills the
    // request, then checks the chosen state and the proposed action, which are separate answers: a
    // walking crawler with an action chooses Repos while still proposing "Se coucher".
    void Check(TAnimStateMachine* m, const FlyerRow& r) {
        Request->Shoot = r.shoot;
        Request->Action = r.action;
        Request->Utilise = r.utilise;
        EXPECT_EQ(m->ChooseState(), FlyerStateOf(m, r.expected));
        EXPECT_EQ(FlyerActionName(m->GetProposedAction()), r.proposed);
        // What it proposes is exactly what it finds possible.
        for (const char* nom : {"Se coucher", "Se relever", "Envol", "Atterrissage"}) {
            // All four posture actions are tried on every machine. With "Se coucher" proposed,
            // that one must be possible and the other three refused; with "" all four must be
            // refused, which is the case during a transition.
            TSuperXalObject* action = FindAnimAction(nom);
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(m->IsActionPossible(action), std::string(nom) == r.proposed) << nom;
        }
    }
    TAnimTestRequest* Request = nullptr;
    std::vector<TAnimStateMachine*> Machines;
};

}  // namespace

// A posture change starts only from the matching rest state. From Marche or Tir an action first
// leads to Repos, and from Rampe to ReposCouche; the machine needs a second choice to begin the
// change itself.
TEST_F(FlyerMachines, TheCrawlerLiesDownFromRestAndStandsUpToShoot) {
    // After the name come the current state, shoot, action, utilise, moving, the expected state
    // and the proposal. In "shot asked lying", ReposCouche with shoot alone gives SeRelever, since
    // the crawler has to stand before it can fire. From SeCoucher, an action that is still current
    // leads on to ReposCouche, while without one the state is kept.
    const FlyerRow rows[] = {
        {"rest", Fs::Repos, false, false, false, false, Fs::Repos, "Se coucher"},
        {"action at rest: lie down", Fs::Repos, false, true, false, false, Fs::SeCoucher, "Se coucher"},
        {"action while walking: rest first", Fs::Marche, false, true, false, true, Fs::Repos, "Se coucher"},
        {"action while shooting: rest first", Fs::Tir, true, true, false, false, Fs::Repos, "Se coucher"},
        {"lying down stays until its end", Fs::SeCoucher, false, false, false, true, Fs::SeCoucher, ""},
        {"lying down, action still current", Fs::SeCoucher, false, true, false, false, Fs::ReposCouche, ""},
        {"lying, moving: crawl", Fs::ReposCouche, false, false, false, true, Fs::Rampe, "Se relever"},
        {"crawling stops", Fs::Rampe, false, false, false, false, Fs::ReposCouche, "Se relever"},
        {"action lying: stand up", Fs::ReposCouche, false, true, false, false, Fs::SeRelever, "Se relever"},
        {"action crawling: lying rest first", Fs::Rampe, false, true, false, true, Fs::ReposCouche, "Se relever"},
        {"shot asked lying: stand up", Fs::ReposCouche, true, false, false, false, Fs::SeRelever, "Se relever"},
        {"shot asked crawling: lying rest first", Fs::Rampe, true, false, false, false, Fs::ReposCouche,
         "Se relever"},
        {"standing up, nothing asked", Fs::SeRelever, false, false, false, false, Fs::ReposCouche, ""},
        {"standing: the walker shooter's shot", Fs::Repos, true, false, false, false, Fs::Tir, "Se coucher"},
        {"standing: the walker shooter's walk", Fs::Marche, false, false, false, true, Fs::Marche, "Se coucher"},
    };
    TCrawlerTestMachine* m = Crawler();
    for (const FlyerRow& r : rows) {
        SCOPED_TRACE(r.name);
        // The current state is forced for each row, so no row depends on where the previous one
        // left the machine.
        m->Put(FlyerStateOf(m, r.current));
        m->Moving = r.moving;
        Check(m, r);
    }
}

// In the air a use request wins over a shot, because the object can be used only from the ground.
// It lands the unit only once it has stopped: Vol with utilise gives Atterrissage at rest but
// stays Vol while moving.
TEST_F(FlyerMachines, TheWalkingFlyerTakesOffFromRestAndLandsToUse) {
    // Same column order as the crawler's table. Two rows differ from the plain flyer: an action
    // during Envol turns into Atterrissage, and Atterrissage with nothing asked goes back to
    // ReposVol, where the plain flyer would keep landing.
    const FlyerRow rows[] = {
        {"rest", Fs::Repos, false, false, false, false, Fs::Repos, "Envol"},
        {"action at rest: take off", Fs::Repos, false, true, false, false, Fs::Envol, "Envol"},
        {"action while walking: rest first", Fs::Marche, false, true, false, true, Fs::Repos, "Envol"},
        {"taking off stays until its end", Fs::Envol, false, false, false, true, Fs::Envol, ""},
        {"action while taking off: land", Fs::Envol, false, true, false, false, Fs::Atterrissage, ""},
        {"hovering, moving: fly", Fs::ReposVol, false, false, false, true, Fs::Vol, "Atterrissage"},
        {"flying stops: hover", Fs::Vol, false, false, false, false, Fs::ReposVol, "Atterrissage"},
        {"shot asked in the air", Fs::ReposVol, true, false, false, false, Fs::TirVol, "Atterrissage"},
        {"shot gone", Fs::TirVol, false, false, false, false, Fs::ReposVol, "Atterrissage"},
        {"use asked in the air: land", Fs::Vol, false, false, true, false, Fs::Atterrissage, "Atterrissage"},
        {"use and shot asked: land first", Fs::ReposVol, true, false, true, false, Fs::Atterrissage, "Atterrissage"},
        {"use asked while flying on: no use yet", Fs::Vol, false, false, true, true, Fs::Vol, "Atterrissage"},
        {"action in the air: land", Fs::ReposVol, false, true, false, false, Fs::Atterrissage, "Atterrissage"},
        {"landing, nothing asked", Fs::Atterrissage, false, false, false, false, Fs::ReposVol, ""},
        {"on the ground: the walker shooter's shot", Fs::Repos, true, false, false, false, Fs::Tir, "Envol"},
    };
    TWalkingFlyerTestMachine* m = WalkingFlyer();
    for (const FlyerRow& r : rows) {
        SCOPED_TRACE(r.name);
        m->Put(FlyerStateOf(m, r.current));
        m->Moving = r.moving;
        Check(m, r);
    }
}

// Unlike the walking flyer, this family has no walk: moving or shooting on the ground means Envol.
// Once up, it hovers with nothing asked instead of coming down, and a take-off or landing under
// way is kept whatever the rows ask.
TEST_F(FlyerMachines, TheFlyerTakesOffToMoveOrShootAndComesDownOnlyWhenAsked) {
    struct KindRow {
        // Selects the machine of the row: false for the plain flyer, true for the flying shooter.
        bool tireur;
        FlyerRow row;
    };
    // The shooter's rows fix the order of priorities. An action ends a shot through ReposVol
    // before landing, a pending use suppresses the shot, and movement does too: Vol with shoot and
    // moving stays Vol.
    const KindRow rows[] = {
        {false, {"rest", Fs::Repos, false, false, false, false, Fs::Repos, "Envol"}},
        {false, {"moving on the ground: take off", Fs::Repos, false, false, false, true, Fs::Envol, "Envol"}},
        {false, {"taking off stays", Fs::Envol, false, false, false, true, Fs::Envol, ""}},
        {false, {"hovering, moving: fly", Fs::ReposVol, false, false, false, true, Fs::Vol, "Atterrissage"}},
        {false, {"flying stops: hover", Fs::Vol, false, false, false, false, Fs::ReposVol, "Atterrissage"}},
        {false, {"hovering stays in the air", Fs::ReposVol, false, false, false, false, Fs::ReposVol, "Atterrissage"}},
        {false, {"action in the air: land", Fs::Vol, false, true, false, true, Fs::Atterrissage, "Atterrissage"}},
        {false, {"action at rest: take off", Fs::Repos, false, true, false, false, Fs::Envol, "Envol"}},
        {false, {"landing stays", Fs::Atterrissage, false, true, false, false, Fs::Atterrissage, ""}},
        {false, {"landing stays, moving", Fs::Atterrissage, false, false, false, true, Fs::Atterrissage, ""}},
        {true, {"shot on the ground: take off", Fs::Repos, true, false, false, false, Fs::Envol, "Envol"}},
        {true, {"shot while taking off", Fs::Envol, true, false, false, false, Fs::Envol, ""}},
        {true, {"shot while landing", Fs::Atterrissage, true, false, false, false, Fs::Atterrissage, ""}},
        {true, {"shot in the air", Fs::ReposVol, true, false, false, false, Fs::TirVol, "Atterrissage"}},
        {true, {"shooting on", Fs::TirVol, true, false, false, false, Fs::TirVol, "Atterrissage"}},
        {true, {"shot gone", Fs::TirVol, false, false, false, false, Fs::ReposVol, "Atterrissage"}},
        {true, {"action while shooting: hover", Fs::TirVol, true, true, false, false, Fs::ReposVol, "Atterrissage"}},
        {true, {"use pending: no shot", Fs::ReposVol, true, false, true, false, Fs::ReposVol, "Atterrissage"}},
        {true, {"moving: no shot", Fs::Vol, true, false, false, true, Fs::Vol, "Atterrissage"}},
    };
    // Both exist at once on the same unit, and building the second moved Request to its queue.
    // That is why the loop fetches the request again for each row.
    TAnimStateMachineVolant* flyers[] = {Flyer(false), Flyer(true)};
    for (const KindRow& r : rows) {
        SCOPED_TRACE(r.row.name);
        TAnimStateMachineVolant* m = flyers[r.tireur ? 1 : 0];
        // The request of this machine's queue (the unit may keep one queue for both).
        Request = static_cast<TAnimTestRequest*>(m->GetRequestor()->GetCurrentRequest());
        ASSERT_NE(Request, nullptr);
        // Put and Moving are declared by each test class and not by their common base, so the same
        // two steps are written once per class.
        if (auto* t = dynamic_cast<TFlyingShooterTestMachine*>(m)) {
            t->Put(FlyerStateOf(m, r.row.current));
            t->Moving = r.row.moving;
        } else {
            auto* f = static_cast<TFlyerTestMachine*>(m);
            f->Put(FlyerStateOf(m, r.row.current));
            f->Moving = r.row.moving;
        }
        Check(m, r.row);
    }
}

// A posture change whose animation runs through at once ends on the next turn, never inside the
// call that started it; its end marks the action done.
TEST_F(FlyerMachines, AnInstantPostureChangeEndsOnTheNextTurn) {
    struct Case {
        const char* name;
        // The state entered when rest gives way, and the one that must follow when the posture
        // change ends.
        Fs transition, after;
    };
    const Case cases[] = {
        {"crawler lies down", Fs::SeCoucher, Fs::ReposCouche},
        {"walking flyer takes off", Fs::Envol, Fs::ReposVol},
        {"flyer takes off", Fs::Envol, Fs::ReposVol},
        {"flying shooter takes off", Fs::Envol, Fs::ReposVol},
    };
    // The index also selects the machine: 0 builds the crawler, 1 the walking flyer, 2 the plain
    // flyer and 3 the flying shooter, so the order of the cases matters.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Kept in a variable because its launch count is checked twice, before and after the
        // turns.
        TAnimTestEffet* instant = Effet(0);
        // The casts give the branches of the conditional one common pointer type.
        TAnimStateMachine* m = i == 0   ? static_cast<TAnimStateMachine*>(Crawler(instant))
                               : i == 1 ? static_cast<TAnimStateMachine*>(WalkingFlyer(instant))
                                        : Flyer(i == 3, instant);
        // The request is set after Start, so the machine settles in rest first and the change
        // begins at the explicit EndCurrentState.
        m->Start();
        Request->Action = true;
        m->EndCurrentState();  // rest gives way to the request
        // The animation is already over, yet the transition must still be current and the request
        // not done. Ending inside the launch would change state while the machine is still
        // entering the previous one.
        EXPECT_EQ(m->GetCurrentState(), FlyerStateOf(m, c.transition));
        EXPECT_EQ(instant->Launches, 1);
        EXPECT_FALSE(Request->IsDone());
        // The result is checked after two turns, which leaves time for the end to be noticed and
        // for the following state to start.
        Turn();
        Turn();
        EXPECT_EQ(m->GetCurrentState(), FlyerStateOf(m, c.after));
        EXPECT_TRUE(FlyerStateOf(m, c.after)->IsStarted());
        EXPECT_TRUE(Request->IsDone());
        // Still one launch: the finished transition was left, not started again on the later
        // turns.
        EXPECT_EQ(instant->Launches, 1);
        // The next case puts another machine on the same unit, so this one is stopped first.
        m->Stop();
    }
}

// Data without a transition's animation only warn: the machine still goes through it, both ways.
TEST_F(FlyerMachines, PostureChangesWithoutAnimationsStillEnd) {
    // No state gets an animation here, rest included, so no animation's end can drive the machine
    // and it has to get out of the transition by itself.
    auto* crawler = XalNew<TCrawlerTestMachine>();
    crawler->Create(NewModel(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0.5f,
                    2);
    auto* flyer = XalNew<TFlyerTestMachine>();
    flyer->Create(NewModel(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    struct Case {
        const char* name;
        TAnimStateMachine* machine;
        Fs there, back;
    };
    // Tracking the flyer second leaves Request on the flyer's queue, so the loop makes a new
    // request for the machine it is working on.
    const Case cases[] = {{"crawler", Track(crawler), Fs::ReposCouche, Fs::Repos},
                          {"flyer", Track(flyer), Fs::ReposVol, Fs::Repos}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAnimStateMachine* m = c.machine;
        m->Start();
        // The first pass goes up or down, the second returns: the crawler goes Repos, ReposCouche,
        // Repos and the flyer Repos, ReposVol, Repos.
        for (Fs expected : {c.there, c.back}) {
            // The first leg ends by marking its request done, so the way back needs a new one.
            NewRequest(m);
            Request->Action = true;
            m->EndCurrentState();
            // Right after the call the machine must still be in the transition. Without this
            // check, a change that skipped its transition state would pass too.
            EXPECT_NE(m->GetCurrentState(), FlyerStateOf(m, expected));
            for (int i = 0; i < 3; ++i) Turn();
            EXPECT_EQ(m->GetCurrentState(), FlyerStateOf(m, expected));
            EXPECT_TRUE(Request->IsDone());
        }
        m->Stop();
    }
}

TEST_F(FlyerMachines, AFlyerGivenAMoveTakesOffAndAZeroMoveKeepsItsDirection) {
    // The turn number is set to a known start and then advanced by hand before each Turn that
    // simulates passing time.
    CFFlags()->FTurnNumber = 0;
    // The real class and not the test one: movement has to come from the submitted positions here,
    // not from a flag set by the test.
    auto* m = XalNew<TAnimStateMachineVolant>();
    m->Create(NewModel(), nullptr, nullptr, Effet(1), Effet(1000), Effet(1000), Effet(1000), Effet(1000));
    Track(m);
    m->Start();
    EXPECT_EQ(m->ChooseState(), m->GetRepos());
    m->SubmitPosition({1100, 1000, 0}, {1, 0, 0}, 0.1f, nullptr);
    EXPECT_TRUE(m->IsEnMouvement());
    EXPECT_EQ(m->ChooseState(), m->GetEnvol());
    ++CFFlags()->FTurnNumber;
    Turn(0.05);
    // The same position again, so the move has zero length. Normalising it would divide zero by
    // zero and give NaN, hence the check on y beside the one that x is still 1.
    m->SubmitPosition({1100, 1000, 0}, {1, 0, 0}, 0.05f, nullptr);
    EXPECT_FLOAT_EQ(m->GetDirection().x, 1);
    EXPECT_FALSE(std::isnan(m->GetDirection().y));
    // Without speed the flyer does not move, whatever its track says.
    for (int i = 0; i < 3; ++i) {
        ++CFFlags()->FTurnNumber;
        Turn(0.05);
    }
    EXPECT_FALSE(m->IsEnMouvement());
    EXPECT_EQ(m->ChooseState(), m->GetRepos());
    m->Stop();
}

// ---- on warriors: spells, the actionable object, the factory ----

namespace {
// Unlike the fixture above, machines here are bound to real warriors, so their spells, path
// evaluator and category can be observed on the unit.
class FlyerWarriors : public UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        CreateBuiltInAnimActions();
    }
    void TearDown() override {
        // Each unit lets go of its machine before the machine is freed, so it keeps no pointer to
        // a dead object when the base fixture tears the units down.
        for (auto& [unit, machine] : Bound) {
            unit->SetAnimStateMachine(nullptr);
            XalFree(machine);
        }
        // This import is global and the actionable test sets it; clearing it here keeps it from
        // reaching the tests that follow.
        WorldImports().EffetContextParamFactory = nullptr;
        UnitsFixture::TearDown();
    }
    TUnitBaliseWarrior* NewWarrior(const TD3DVector& p = {1020, 1020, 0}) {
        TTypeWarrior* type = Type("WKMarine", Carac(true, true));
        auto* unit = static_cast<TUnitBaliseWarrior*>(type->CreateUnit(p, Floor(), nullptr, Rouge));
        // Exactly there, on the floor's height.
        TD3DVector at;
        // Only the height is kept from the created unit. The x and y are set again from the
        // argument, because the distance cases rely on exact coordinates, and the z passed in is
        // not used for the final place.
        unit->GetMobilePosition()->GetPosition(at);
        unit->GetMobilePosition()->SetPositionAndOrientation({p.x, p.y, at.z}, {1, 0, 0});
        return unit;
    }
    TMobileSonAnimLod3DWithStateMachine* NewModel(TunitBalise* unit) {
        return unit->GetMobilePosition()->CreateSonQuiet<TMobileSonAnimLod3DWithStateMachine>();
    }
    // Binds and starts the machine; freed with the test.
    template <class M> M* Bind(TUnitBaliseWarrior* unit, M* machine) {
        // The machine is attached before it starts, so that what it does on starting already finds
        // its unit.
        unit->SetAnimStateMachine(machine);
        Bound.push_back({unit, machine});
        machine->Start();
        return machine;
    }
    // The cast is unchecked, so M must be the class the factory builds for this characteristics
    // class. The characteristics go to Owned, and the model is created on the unit that the
    // machine is then bound to.
    template <class M> M* MachineFor(TGraphicCarac* carac, TUnitBaliseWarrior* unit) {
        Owned.push_back(carac);
        return Bind(unit, static_cast<M*>(FlyerMachineForCarac(carac, NewModel(unit))));
    }
    // Asks for the action, and the looping state gives way as its animation would.
    static void Ask(TUnitBaliseWarrior* unit, TAnimStateMachine* m, const char* nom) {
        // The request has to be in the queue before the current state ends, since ending the state
        // is what makes the machine choose the next one. Ending it by hand avoids waiting for a
        // looping animation.
        unit->GetAnimStateRequestor()->RequestAction(FindAnimAction(nom));
        m->EndCurrentState();
    }
    // The transition's animation has run through.
    static void AnimationEnds(TAnimStateMachine* m) { m->GetCurrentState()->LaunchOnEnd(); }
    // Pairs that TearDown unbinds and frees. A test that frees a bound machine itself must take it
    // out of here first.
    std::vector<std::pair<TUnitBaliseWarrior*, TAnimStateMachine*>> Bound;
};
}  // namespace

TEST_F(FlyerWarriors, TheCrawlerIsSlowAndHiddenWhileLyingAndStaysHiddenWhileStopped) {
    auto* carac = XalNew<TGraphicCarac3DWalkerTireurRampeur>();
    // With half speed, 100 becomes 50 while lying.
    carac->ProportionVitesseCouche = 0.5f;
    // Detection at two cases: lying, the unit is invisible at distance 5 but seen at 1, and its
    // own reaction distance of 8 is cut to 2.
    carac->DistanceDetectionEnCase = 2;
    TUnitBaliseWarrior* unit = NewWarrior();
    auto* m = MachineFor<TAnimStateMachineWalkerTireurRampeur>(carac, unit);
    TSortilegeHandler* spells = unit->GetSortilegeHandler();
    ASSERT_NE(spells, nullptr);
    // Checks the three effects of lying together: speed, hiding and reaction distance. Distance 1
    // stays visible in both postures because it is inside the detection range of 2.
    auto expectLying = [&](bool lying) {
        EXPECT_FLOAT_EQ(spells->ApplyMultiplicateurVitesse(100), lying ? 50 : 100);
        EXPECT_EQ(spells->IsInvisible(5), lying);
        EXPECT_FALSE(spells->IsInvisible(1));
        EXPECT_EQ(spells->ApplyLimiteDistanceDeVisionReaction(8), lying ? 2 : 8);
    };
    expectLying(false);

    Ask(unit, m, "Se coucher");
    ASSERT_EQ(m->GetCurrentState(), m->GetSeCoucher());
    EXPECT_FLOAT_EQ(spells->ApplyMultiplicateurVitesse(100), 0);  // held still while it lies down
    // The action stays requested through the whole transition and is released when the animation
    // ends, not when it starts.
    EXPECT_TRUE(m->IsActionRequested());
    AnimationEnds(m);
    EXPECT_EQ(m->GetCurrentState(), m->GetReposCouche());
    EXPECT_FALSE(m->IsActionRequested());
    expectLying(true);

    // Stopped lying: only hidden. Started again: lying as it was, with one hiding spell.
    m->Stop();
    // Stopping gives back full speed while the hiding stays, so the spells do not all share one
    // lifetime.
    EXPECT_FLOAT_EQ(spells->ApplyMultiplicateurVitesse(100), 100);
    EXPECT_TRUE(spells->IsInvisible(5));
    // The machine resumes in ReposCouche, not in Repos, so a stop does not make the crawler stand
    // up.
    m->Start();
    EXPECT_EQ(m->GetCurrentState(), m->GetReposCouche());
    expectLying(true);

    Ask(unit, m, "Se relever");
    ASSERT_EQ(m->GetCurrentState(), m->GetSeRelever());
    AnimationEnds(m);
    EXPECT_EQ(m->GetCurrentState(), m->GetRepos());
    // Also shows that the stop and restart left no second hiding spell behind: one standing up
    // clears everything.
    expectLying(false);
}

TEST_F(FlyerWarriors, FlightSpellsLastWhileTheUnitIsInTheAir) {
    auto* category = XalNew<TUnitIACategory>();
    auto* evaluator = XalNew<TPathControlerCaseEvaluatorSansOccupation>();
    // Held by the fixture and not by the machine, so both are still valid when the flyer is freed
    // halfway through the test.
    Owned.push_back(category);
    Owned.push_back(evaluator);

    // The flyer: its evaluator for its life, its category in every flight state, landing too.
    TUnitBaliseWarrior* unit = NewWarrior();
    // The unit's own category and evaluator, read before any machine is bound, are what it must
    // get back later.
    TUnitIACategory* ground = unit->GetUnitIACategoryObject();
    TPathControlerCaseEvaluator* before = unit->GetSortilegePathEvaluator();
    auto* flyer = XalNew<TAnimStateMachineVolant>();
    // No animations are given; AnimationEnds stands in for the end of each transition.
    flyer->Create(NewModel(unit), category, evaluator, nullptr, nullptr, nullptr, nullptr, nullptr);
    Bind(unit, flyer);
    // The evaluator is in force as soon as the machine is bound, on the ground, while the category
    // waits for the take-off.
    EXPECT_EQ(unit->GetSortilegePathEvaluator(), evaluator);
    EXPECT_EQ(unit->GetUnitIACategoryObject(), ground);
    EXPECT_FALSE(flyer->IsToujoursVolant());
    Ask(unit, flyer, "Envol");
    ASSERT_EQ(flyer->GetCurrentState(), flyer->GetEnvol());
    // The take-off has to finish first: landing becomes possible from the hover.
    EXPECT_FALSE(flyer->IsActionPossible(FindAnimAction("Atterrissage")));
    EXPECT_EQ(unit->GetUnitIACategoryObject(), category);
    AnimationEnds(flyer);
    EXPECT_EQ(flyer->GetCurrentState(), flyer->GetReposVol());
    EXPECT_TRUE(flyer->IsToujoursVolant());
    Ask(unit, flyer, "Atterrissage");
    ASSERT_EQ(flyer->GetCurrentState(), flyer->GetAtterrissage());
    // For this flyer the landing still counts as flight, and the category goes when rest is
    // reached.
    EXPECT_TRUE(flyer->IsToujoursVolant());
    EXPECT_EQ(unit->GetUnitIACategoryObject(), category);
    AnimationEnds(flyer);
    EXPECT_EQ(flyer->GetCurrentState(), flyer->GetRepos());
    EXPECT_FALSE(flyer->IsToujoursVolant());
    EXPECT_EQ(unit->GetUnitIACategoryObject(), ground);
    EXPECT_EQ(unit->GetSortilegePathEvaluator(), evaluator);
    // Detached, removed from Bound and then freed: freeing first would leave the unit a dangling
    // pointer, and keeping the pair would make TearDown free the machine twice. The flyer's
    // evaluator must then give way to the one found at the start.
    unit->SetAnimStateMachine(nullptr);
    Bound.clear();
    XalFree(flyer);
    EXPECT_EQ(unit->GetSortilegePathEvaluator(), before);

    // The walking flyer: speed, evaluator and category in the air, none while it lands.
    auto* carac = XalNew<TGraphicCarac3DWalkerTireurVolantTireur>();
    // One and a half times the speed: 100 becomes 150 in the air.
    carac->ProportionVitesseVol = 1.5f;
    carac->UnitIACategoryVol = category;
    // A second warrior, so nothing the first machine did to its unit can influence these checks.
    TUnitBaliseWarrior* walker = NewWarrior({2020, 1020, 0});
    auto* m = MachineFor<TAnimStateMachineWalkerTireurVolantTireur>(carac, walker);
    TSortilegeHandler* spells = walker->GetSortilegeHandler();
    EXPECT_FALSE(m->IsToujoursVolant());
    Ask(walker, m, "Envol");
    ASSERT_EQ(m->GetCurrentState(), m->GetEnvol());
    EXPECT_TRUE(m->IsToujoursVolant());
    AnimationEnds(m);
    ASSERT_EQ(m->GetCurrentState(), m->GetReposVol());
    EXPECT_TRUE(m->IsToujoursVolant());
    EXPECT_FLOAT_EQ(spells->ApplyMultiplicateurVitesse(100), 150);
    EXPECT_EQ(walker->GetUnitIACategoryObject(), category);
    Ask(walker, m, "Atterrissage");
    ASSERT_EQ(m->GetCurrentState(), m->GetAtterrissage());
    // The walking flyer drops its flight effects when the landing begins, not when it ends: speed
    // is back to 100 and the category gone while Atterrissage is still current.
    EXPECT_FALSE(m->IsToujoursVolant());
    EXPECT_FLOAT_EQ(spells->ApplyMultiplicateurVitesse(100), 100);
    EXPECT_NE(walker->GetUnitIACategoryObject(), category);
    AnimationEnds(m);
    EXPECT_EQ(m->GetCurrentState(), m->GetRepos());
}

TEST_F(FlyerWarriors, AnActionableObjectActsOnlyForAUserWithinHalfACase) {
    struct Case {
        const char* name;
        // Offset of the user from the object, in world units.
        float dx, dy;
        // user tells whether a use request is made at all; acts whether the machine must then
        // choose its action.
        bool user, acts;
    };
    // The limit is a straight-line distance. 240 on both axes is about 339 and acts, 250 on both
    // is about 354 and does not, although each axis alone is below the accepted 330. A test on
    // each axis separately would wrongly accept that last case.
    const Case cases[] = {
        {"no use asked", 0, 0, false, false},
        {"user on it", 0, 0, true, true},
        {"user within half a case", 330, 0, true, true},
        {"user on a diagonal within", 240, 240, true, true},
        {"user just beyond", 350, 0, true, false},
        {"user on a diagonal beyond", 250, 250, true, false},
    };
    // The game's contexts, which name a target unit.
    WorldImports().EffetContextParamFactory = &CreateEffetContextParamKardun;
    float x = 1020;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 500;  // a new object each time, away from the others
        TUnitBaliseWarrior* object = NewWarrior({x, 3020, 0});
        auto* m = MachineFor<TAnimStateMachineActionable>(XalNew<TGraphicCarac3DActionable>(), object);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetCurrentState(), m->GetRepos());
        // Without a use request no user is created and the object must simply stay at rest.
        TUnitBaliseWarrior* user = c.user ? NewWarrior({x + c.dx, 3020 + c.dy, 0}) : nullptr;
        if (user) {
            TAnimStateRequestor* requestor = object->GetAnimStateRequestor();
            // The request is put in the queue directly and the state is not ended: the test asks
            // ChooseState for its answer without making the machine act on it.
            requestor->ReplaceLastRequest();
            requestor->AddRequest(TAnimStateRequestUtilise::Create(object, user));
            // Confirms that the machine sees the user where the case put it, so a wrong choice
            // below points at the distance rule and not at the set-up.
            TD3DVector where = m->GetUnitPosition(user);
            EXPECT_FLOAT_EQ(where.x, x + c.dx);
        }
        // The cast gives both branches one type. A user out of reach leaves the object at rest
        // even though the request is there.
        EXPECT_EQ(m->ChooseState(), c.acts ? static_cast<TAnimState*>(m->GetAction()) : m->GetRepos());
        if (!c.acts) continue;
        // The action's effect acts on the user.
        TEffetContextParam* context = m->GetAction()->CreateContext();
        // Succeeds only if the context came from the factory installed above, whose class can name
        // a target unit.
        auto* kardun = dynamic_cast<TEffetContextParamKardun*>(context);
        ASSERT_NE(kardun, nullptr);
        EXPECT_EQ(kardun->GetCibleUnitBalise(), user);
        // CreateContext hands the object over, so the caller frees it.
        XalFree(context);
    }
}

TEST_F(FlyerWarriors, TheFactoryBuildsEachMachineFromItsCharacteristicsExactClass) {
    struct Case {
        const char* name;
        TXalClassRef carac;
        TXalClassRef machine;  // nil: no model
    };
    // Includes the plain walker shooter and the transports, so that the specialised classes are
    // checked beside the simpler ones they resemble.
    const Case cases[] = {
        {"crawler", TGraphicCarac3DWalkerTireurRampeur::StaticClass(),
         TAnimStateMachineWalkerTireurRampeur::StaticClass()},
        {"walking flyer", TGraphicCarac3DWalkerTireurVolantTireur::StaticClass(),
         TAnimStateMachineWalkerTireurVolantTireur::StaticClass()},
        {"flyer", TGraphicCarac3DVolant::StaticClass(), TAnimStateMachineVolant::StaticClass()},
        {"flying shooter", TGraphicCarac3DVolantTireur::StaticClass(), TAnimStateMachineVolantTireur::StaticClass()},
        {"actionable", TGraphicCarac3DActionable::StaticClass(), TAnimStateMachineActionable::StaticClass()},
        {"walker shooter still", TGraphicCarac3DWalkerTireur::StaticClass(),
         TAnimStateMachineWalkerTireur::StaticClass()},
        {"flying transport", TGraphicCarac3DTransportVolant::StaticClass(),
         TAnimStateMachineTransportVolant::StaticClass()},
        {"flying shooter transport", TGraphicCarac3DTransportVolantTireur::StaticClass(),
         TAnimStateMachineTransportVolantTireur::StaticClass()},
        {"walking and flying shooter transport", TGraphicCarac3DTransportVolantTireurWalkerTireur::StaticClass(),
         TAnimStateMachineTransportVolantTireurWalkerTireur::StaticClass()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTypeWarrior* type = Type("WKMarine", Carac(true, true));
        auto* graphics = XalNew<TGraphicDescriptor>();
        // The characteristics are created from the class reference, which lets one loop cover all
        // the classes.
        graphics->GraphicCarac = static_cast<TGraphicCarac*>(c.carac->Create());
        // Must be set before CreateUnit, because the unit is expected to come out of it with its
        // machine already built from these characteristics.
        type->GraphicDescriptor = graphics;
        Owned.push_back(graphics);
        auto* unit = static_cast<TUnitBaliseWarrior*>(type->CreateUnit({1020, 1020, 0}, Floor(), nullptr, Rouge));
        ASSERT_NE(unit, nullptr);
        auto* machine = dynamic_cast<TAnimStateMachine*>(unit->GetAnimStateMachine());
        if (c.machine) {
            ASSERT_NE(machine, nullptr);
            // Compares the exact class. A dynamic_cast would not do: a crawler machine is also a
            // walker shooter machine, so a mix-up between the two could pass.
            EXPECT_EQ(machine->GetClassType(), c.machine);
            EXPECT_TRUE(machine->IsRunning());
            ASSERT_NE(machine->GetModel(), nullptr);
            // The link must hold both ways: the model knows its machine, and the unit's mobile
            // shows that same model.
            EXPECT_EQ(machine->GetModel()->GetStateMachine(), machine);
            EXPECT_EQ(unit->GetMobilePosition()->GetModelMobile(), machine->GetModel());
        } else {
            EXPECT_EQ(machine, nullptr);
        }
        // Without a model (nothing to play on) every machine still starts, chooses and stops.
        if (TAnimStateMachine* bare = FlyerMachineForCarac(graphics->GraphicCarac, nullptr)) {
            // EndCurrentState forces one choice of state, so the path through choosing and
            // changing is run without a model as well as start and stop.
            bare->Start();
            bare->EndCurrentState();
            bare->Stop();
            XalFree(bare);
        }
        // Every case creates its unit at the same place, so this one is killed and collected
        // before the next appears.
        unit->Kill();
        Collect();
    }
}
