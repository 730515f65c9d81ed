// A unit's animation machine fed its choices turn by turn: which state is current, which
// effects were launched, and when the states that end by themselves end.

#include <cmath>

#include "tests/units/anim/AnimFixture.h"

using Strings = std::vector<std::string>;

TEST_F(AnimFixture, ASelfEndingStateEntersTheStateChosenWhenItsAnimationRunsThrough) {
    TAnimTestEffet* rest = Effet(1000);
    TAnimTestEffet* act = Effet(3);
    TAnimTestState* repos = Machine->AddState("repos", rest, &Log);
    TAnimTestState* action = Machine->AddState("action", act, &Log);
    repos->SelfEnding = false;
    Machine->Want = action;
    Machine->Start();
    EXPECT_TRUE(Machine->IsRunning());
    EXPECT_EQ(Machine->GetCurrentState(), action);
    EXPECT_EQ(act->Launches, 1);
    Machine->Want = repos;  // chosen at the end, not at the start
    Turn();
    Turn();
    EXPECT_EQ(Machine->GetCurrentState(), action);
    Turn();  // the third turn ends the animation, and the on-end order follows at once
    EXPECT_EQ(Machine->GetCurrentState(), repos);
    EXPECT_EQ(Log, (Strings{"action start", "action end", "repos start"}));
    EXPECT_EQ(rest->Launches, 1);
    // A looping state stays current.
    for (int i = 0; i < 10; ++i) Turn();
    EXPECT_EQ(Machine->GetCurrentState(), repos);
    EXPECT_TRUE(repos->IsStarted());
}

TEST_F(AnimFixture, EndCurrentStateAndSwitchToStateFollowTheirTable) {
    TAnimTestEffet* loop = Effet(1000);
    TAnimTestState* a = Machine->AddState("a", loop, &Log);
    TAnimTestState* b = Machine->AddState("b", loop, &Log);
    TAnimTestState* c = Machine->AddState("c", loop, &Log);
    for (TAnimTestState* s : {a, b, c}) s->SelfEnding = false;
    Machine->Want = a;
    Machine->Start();
    ASSERT_EQ(Machine->GetCurrentState(), a);

    // Chosen again: started again, its effect relaunched.
    Log.clear();
    const int before = loop->Launches;
    Machine->EndCurrentState();
    EXPECT_EQ(Machine->GetCurrentState(), a);
    EXPECT_TRUE(a->IsStarted());
    EXPECT_EQ(loop->Launches, before + 1);
    EXPECT_EQ(Log, (Strings{"a end", "a start"}));

    // An end that switches itself leaves that state current without another choice.
    a->OnEndSwitch = c;
    Machine->Want = b;
    Log.clear();
    const int choices = Machine->Choices;
    Machine->EndCurrentState();
    EXPECT_EQ(Machine->GetCurrentState(), c);
    EXPECT_EQ(Machine->Choices, choices);
    EXPECT_EQ(Log, (Strings{"a end", "c start"}));

    // SwitchToState: exactly the given state, the old one choosing nothing.
    Log.clear();
    Machine->SwitchToState(a);
    EXPECT_EQ(Machine->GetCurrentState(), a);
    EXPECT_EQ(Machine->Choices, choices);
    EXPECT_EQ(Log, (Strings{"c end", "a start"}));
    EXPECT_FALSE(c->IsStarted());
}

TEST_F(AnimFixture, AStoppedMachineStaysStoppedWhateverItsStatesDo) {
    TAnimTestEffet* loop = Effet(1000);
    TAnimTestState* a = Machine->AddState("a", loop, &Log);
    TAnimTestState* b = Machine->AddState("b", loop, &Log);
    a->SelfEnding = b->SelfEnding = false;
    Machine->Want = a;
    Machine->Start();
    Machine->Stop();
    EXPECT_FALSE(Machine->IsRunning());
    EXPECT_FALSE(a->IsStarted());
    EXPECT_EQ(Machine->GetCurrentState(), a);  // current, unstarted
    // Its end did not enter a successor, and the model's animation is silenced.
    EXPECT_EQ(Log, (Strings{"a start", "a end"}));
    EXPECT_TRUE(Model->GetAnimOrderCerveau()->HasNoFils());

    // A switch or a chosen state on a stopped machine (a warped unit) starts nothing.
    Machine->SwitchToState(b);
    EXPECT_FALSE(Machine->IsRunning());
    EXPECT_FALSE(b->IsStarted());
    Machine->EnterChosenState();
    Machine->SetState(a);
    EXPECT_FALSE(a->IsStarted());
    EXPECT_EQ(loop->Launches, 1);

    // Started again without a saved context: the initial state again.
    Machine->Want = a;
    Machine->Start();
    EXPECT_EQ(Machine->GetCurrentState(), a);
    EXPECT_TRUE(a->IsStarted());
    EXPECT_EQ(loop->Launches, 2);
}

TEST_F(AnimFixture, AnAnimationThatEndsAtOnceReplaysOncePerTurn) {
    TAnimTestEffet* instant = Effet(0);
    TAnimTestState* a = Machine->AddState("a", instant, nullptr);
    Machine->Want = a;
    Machine->Start();  // no endless re-entry in this call
    EXPECT_EQ(instant->Launches, 1);
    EXPECT_EQ(Machine->GetCurrentState(), a);
    for (int i = 1; i <= 5; ++i) {
        Turn();
        EXPECT_EQ(instant->Launches, 1 + i);
    }
    // A stop in between leaves no order that restarts it.
    Machine->Stop();
    for (int i = 0; i < 3; ++i) Turn();
    EXPECT_EQ(instant->Launches, 6);
    EXPECT_FALSE(a->IsStarted());
}

TEST_F(AnimFixture, NothingToPlayOrNothingChosenCallsNothing) {
    // A stop before any start, a machine that chooses nothing.
    Machine->Stop();
    Machine->Start();
    EXPECT_EQ(Machine->GetCurrentState(), nullptr);
    Machine->EndCurrentState();
    Machine->EnterChosenState();
    EXPECT_EQ(Machine->GetCurrentState(), nullptr);
    // A state without an effect only stands.
    TAnimTestState* bare = Machine->AddState("bare", nullptr, &Log);
    Machine->Want = bare;
    Machine->EndCurrentState();
    EXPECT_EQ(Machine->GetCurrentState(), bare);
    EXPECT_TRUE(bare->IsStarted());
    EXPECT_EQ(bare->GetLaunchCount(), 0);
    Turn();
    EXPECT_EQ(Machine->GetCurrentState(), bare);
    // A machine for a unit without a model plays nothing either.
    auto* alone = XalNew<TAnimTestMachine>();
    alone->CreateForUnit(Unit);
    ASSERT_NE(alone->GetRequestor(), nullptr);
    EXPECT_EQ(alone->GetUnit(), Unit);
    TAnimTestState* s = alone->AddState("s", Effet(1), nullptr);
    alone->Want = s;
    alone->Start();
    EXPECT_TRUE(s->IsStarted());
    EXPECT_EQ(s->GetLaunchCount(), 0);
    alone->Stop();
    XalFree(alone);
}

TEST_F(AnimFixture, TheSavedContextComesBackAtTheNextStartAndIsFreedOnce) {
    TAnimTestState* a = Machine->AddState("a", Effet(1000), nullptr);
    a->SelfEnding = false;
    Machine->Want = a;
    const float value = 0.75f;
    Machine->SaveValue = &value;
    Machine->Start();
    EXPECT_FLOAT_EQ(Machine->Restored, -1);
    Machine->Stop();
    ASSERT_NE(Machine->GetSavedContext(), nullptr);
    Machine->Stop();  // a second stop replaces the context (no leak)
    Machine->Start();
    EXPECT_FLOAT_EQ(Machine->Restored, 0.75f);
    EXPECT_EQ(Machine->GetSavedContext(), nullptr);
    Machine->Stop();  // kept until the machine goes: freed with it
}

TEST_F(AnimFixture, RequestQueriesReadTheCurrentRequest) {
    auto* request = XalNew<TAnimTestRequest>();
    TAnimStateRequestor* requestor = Machine->GetRequestor();
    ASSERT_NE(requestor, nullptr);
    EXPECT_EQ(requestor->GetUnit(), Unit);
    EXPECT_FALSE(Machine->IsActionRequested());
    requestor->ReplaceLastRequest();
    requestor->AddRequest(request);  // the queue's from now on
    struct Case {
        bool shoot, action, shootRequested, actionRequested;
    };
    for (const Case& c : {Case{true, false, true, false}, Case{false, true, false, true}}) {
        request->Shoot = c.shoot;
        request->Action = c.action;
        EXPECT_EQ(Machine->IsShootRequested(), c.shootRequested);
        EXPECT_EQ(Machine->IsActionRequested(), c.actionRequested);
        EXPECT_EQ(Machine->IsActionPossible(nullptr), !c.actionRequested);
    }
    Machine->MarkActionDone();
    EXPECT_FALSE(Machine->IsActionRequested());
    EXPECT_TRUE(request->IsDone());
}

TEST_F(AnimFixture, TheUnitsDeathReachesTheCurrentStateOnce) {
    TAnimTestState* a = Machine->AddState("a", Effet(1000), nullptr);
    a->SelfEnding = false;
    Machine->Want = a;
    Machine->Start();
    EXPECT_EQ(Model->GetStateMachine(), Machine);
    Unit->Kill();
    EXPECT_EQ(a->Killed, 1);
    EXPECT_EQ(Machine->GetUnit(), nullptr);
    Collect();
    // The model went with its unit; the machine no longer plays on it.
    EXPECT_EQ(Machine->GetModel(), nullptr);
    Machine->Stop();
}

TEST_F(AnimFixture, TheModelWithAMachineKeepsPlayingOutOfSight) {
    TAnimTestState* a = Machine->AddState("a", Effet(1000), nullptr);
    a->SelfEnding = false;
    Machine->Want = a;
    Machine->Start();
    TOrderCerveau* brain = Model->PeekAnimOrderCerveau();
    ASSERT_NE(brain, nullptr);
    EXPECT_FALSE(Model->UsesVisibleList());
    Model->SetVisible(false);
    Model->OnVisibilityChanged();
    EXPECT_EQ(Model->PeekAnimOrderCerveau(), brain);
    EXPECT_FALSE(brain->HasNoFils());

    // A plain model loses its animation brain when it leaves the view.
    auto* plain = Unit->GetMobilePosition()->CreateSonQuiet<TMobileSonAnimLod3D>();
    TOrderCerveau* own = plain->GetAnimOrderCerveau();
    TOrderPlayAnimationMobileSonAnimLod3D_Default::Create(own, 1.0f, plain);
    own->Launch();
    plain->SetVisible(false);
    plain->OnVisibilityChanged();
    EXPECT_EQ(plain->PeekAnimOrderCerveau(), nullptr);
    EXPECT_TRUE(own->IsDying());
    Machine->Stop();
}

TEST_F(AnimFixture, AMachineGivesItsUnitAModelFromItsCharacteristics) {
    auto* carac = XalNew<TGraphicCaracModel3D>();
    carac->XalLoaded();
    carac->Clef = 0.5f;
    auto* machine = XalNew<TAnimTestMachine>();
    TAnimTestState* a = machine->AddState("a", Effet(1000), nullptr);
    a->SelfEnding = false;
    machine->Want = a;
    TunitBalise* unit = NewUnit({2000, 1000, 0});
    EXPECT_EQ(CreateUnitAnimatedModel(nullptr, carac, machine), nullptr);
    TMobileSonAnimLod3DWithStateMachine* model = CreateUnitAnimatedModel(unit, carac, machine);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetFather(), unit->GetMobilePosition());
    EXPECT_EQ(model->GetStateMachine(), machine);
    EXPECT_FLOAT_EQ(model->GetPhase(), 0.5f);
    EXPECT_TRUE(machine->IsRunning());
    EXPECT_EQ(a->GetLaunchCount(), 1);
    machine->Stop();
    XalFree(machine);
    XalFree(carac);
}

TEST_F(AnimFixture, UseIsAllowedByEitherTypesListAndFlyingByTheMovement) {
    auto* a = XalNew<TTypeWarrior>();
    auto* b = XalNew<TTypeWarrior>();
    auto* c = XalNew<TTypeWarrior>();
    auto* uses = XalNew<TUtilisationDescriptor>();
    uses->TypeWarriorUtiliseList = XalNew<TNewList>();
    uses->TypeWarriorUtiliseList->Add(b);
    a->UtilisationDescriptor = uses;
    auto* flight = TMouvementDescriptor::Create();
    flight->ToujoursVolant = true;
    c->MouvementDescriptor = flight;
    auto unit = [](TTypeWarrior* type, float x) {
        auto* u = TUnitBaliseMinimal3D::CreateOriented<TCombatTestUnit>({x, 1000, 0}, nullptr, {1, 0, 0});
        u->SetType(type);
        return u;
    };
    TCombatTestUnit* ua = unit(a, 1100);
    TCombatTestUnit* ub = unit(b, 1200);
    TCombatTestUnit* uc = unit(c, 1300);
    TCombatTestUnit* none = unit(nullptr, 1400);
    struct Case {
        TunitBalise *self, *other;
        bool can;
    };
    const Case cases[] = {
        {ua, ub, true},     // a's list names b
        {ub, ua, true},     // b is named by a's list
        {ua, uc, false},    {uc, ub, false},
        {ua, none, false},  {none, ua, false},
    };
    int row = 0;
    for (const Case& k : cases) {
        auto* m = XalNew<TAnimTestMachine>();
        m->CreateForUnit(k.self);
        EXPECT_EQ(m->CanUtilise(k.other), k.can) << "row " << row++;
        XalFree(m);
    }
    for (TCombatTestUnit* u : {ua, uc, none}) {
        auto* m = XalNew<TAnimTestMachine>();
        m->CreateForUnit(u);
        EXPECT_EQ(m->IsToujoursVolant(), u == uc);
        XalFree(m);
    }
    a->UtilisationDescriptor = nullptr;
    c->MouvementDescriptor = nullptr;
    XalFree(uses);
    XalFree(flight);
    for (TTypeWarrior* t : {a, b, c}) XalFree(t);
}
