/*
 * Exercises small effects on real units: waits, pushes, triggers, repeats, camp and nationality
 * changes, database naming, selections and animation requests. A test usually loads descriptors
 * from text or builds them by hand, launches them on the order brain of a unit's position, steps
 * game turns, then checks that the brain is empty and what the effect left behind. Launching
 * already runs the first step, so several checks come before a turn has passed. Selection and
 * animation results come back through handler functions that write into a record owned by the
 * running test, installed in SetUp and removed in TearDown.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../LaunchFixture.h"
#include "effects/EffectsContext.h"
#include "effects/misc/EffetDivers.h"
#include "effects/targets/CibleInfo.h"
#include "platform/Random.h"
#include "foundation/containers/NewList.h"
#include "qdl/db/QDLDatabase.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"

// Counts its runs; each acts at once.
class TMiscTestCounting : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TMiscTestCounting, TEffetDescriptor_EffetInstantane)
public:
    void Execute(TContainerOrder*) override {
        ++Runs;
        // Stores the turn number at the moment of the run, so a test can count how many runs fell
        // in each turn. Both records live on the descriptor, so all orders launched from one
        // descriptor add to the same totals.
        RunTurns.push_back(CFFlags()->FTurnNumber);
    }
    int Runs = 0;
    std::vector<int32_t> RunTurns;
};
XAL_IMPLEMENT_CLASS(TMiscTestCounting)

// A launch parameter that can be triggered.
class TMiscTestTriger : public TSuperXalObject, public IIEffetParam_Triger {
    XAL_CLASS(TMiscTestTriger, TSuperXalObject)
public:
    TunitBalise* Triger() override {
        ++Calls;
        // Gives back no unit; the tests look only at the call count.
        return nullptr;
    }
    int Calls = 0;
};
XAL_IMPLEMENT_CLASS(TMiscTestTriger)

// Hands out the units a test lists, in order.
class TMiscTestCibles : public TCibleSelectionneur {
    XAL_CLASS(TMiscTestCibles, TCibleSelectionneur)
public:
    void SelectCibles(TMobile*, TContainerOrder*, TEffetContextParam*, TNewList* mobiles, TNewList* brains) override {
        // Goes through the shared helper so both output lists are filled the way it decides. The
        // order of Units is the order the handlers are later expected to receive.
        for (TunitBalise* u : Units) TPorteurGeneral_CibleSelectionneur::AddUnitTarget(u, mobiles, brains);
    }
    std::vector<TunitBalise*> Units;
};
XAL_IMPLEMENT_CLASS(TMiscTestCibles)

// Plays an animation action on the unit it runs on, as the enchantment effect does.
class TMiscTestEnchante : public TEffetDescriptorTerminal {
    XAL_CLASS(TMiscTestEnchante, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor*, TContainerOrder* order, TEffetContextParam*, TSuperXalObject*) override {
        // Action may be null; the test that launches it so expects the order to end without a
        // request.
        TOrder_NewEffet_Enchantement::Create(order, Action);
    }
    TSuperXalObject* Action = nullptr;
};
XAL_IMPLEMENT_CLASS(TMiscTestEnchante)

namespace {

// What the selection handler was handed.
struct TMiscSelections {
    // Starts at -1, which differs from the group number the selection test uses, so a handler that
    // was not called cannot pass for a correct one.
    int32_t Group = -1;
    std::vector<TunitBalise*> GroupUnits;
    std::vector<TunitBalise*> Current;
    // Tells a handler called with an empty list from one that was not called, which Current alone
    // could not show.
    bool CurrentSet = false;
    std::vector<std::pair<TunitBalise*, TSuperXalObject*>> Actions;
};
// The handlers are free functions and cannot reach the fixture, so they write through this
// pointer. It is set only between SetUp and TearDown, and the handlers use it without a null test.
TMiscSelections* gMiscSelections = nullptr;  // the running test's record

// Copies the list into a vector in index order, so the record can be compared after the effect has
// finished with its own list.
std::vector<TunitBalise*> MiscUnitsOf(TFormationList* list) {
    std::vector<TunitBalise*> out;
    for (int i = 0; i < list->Count(); ++i) out.push_back(list->GetUnitAt(i));
    return out;
}
void MiscFillGroup(int32_t group, TFormationList* units) {
    gMiscSelections->Group = group;
    gMiscSelections->GroupUnits = MiscUnitsOf(units);
}
bool MiscRequestAction(TunitBalise* unit, TSuperXalObject* action) {
    gMiscSelections->Actions.emplace_back(unit, action);
    // Tells the caller that the request was accepted.
    return true;
}
void MiscSelectUnits(TFormationList* units) {
    gMiscSelections->CurrentSet = true;
    gMiscSelections->Current = MiscUnitsOf(units);
}

class MiscEffects : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        // Static, so the class is registered once per process although SetUp runs for each test.
        // Only the counting effect is registered here because it is the only one of these test
        // classes named in loaded text; the others are built with XalNew.
        static bool registered = false;
        if (!registered) {
            RegisterClassArray({TMiscTestCounting::StaticClass()});
            registered = true;
        }
        // Load checks report through dialogs. Answering Ignore lets the load go on, so a test can
        // read both the reported texts and the corrected fields.
        Dialogs.Headless.SetPolicyAnswer(platform::TDialogAnswer::Ignore);
        // Turn numbers restart at 0 for each test, so runs made during a launch before the first
        // GameTurn are recorded as turn 0.
        CFFlags()->FTurnNumber = 0;
        gMiscSelections = &Selections;
        EffectsImports().Misc.FillSelectionGroup = &MiscFillGroup;
        EffectsImports().Misc.SelectUnits = &MiscSelectUnits;
        EffectsImports().Misc.RequestAnimAction = &MiscRequestAction;
    }
    void TearDown() override {
        // The handlers are removed before the record pointer is cleared, so none of them can be
        // called with a null record. Units are then killed and collected before the owned objects
        // are freed, because orders on those units may still refer to these descriptors and
        // parameters.
        EffectsImports().Misc = {};
        gMiscSelections = nullptr;
        KillMapUnits();
        Collect();
        for (TSuperXalObject* o : Owned) XalFree(o);
        LaunchFixture::TearDown();
    }
    // Hands an object built by hand to the fixture, which frees it in TearDown once the units are
    // gone. Returns the same pointer so that it can wrap the creation. An object given here must
    // not be freed by the test as well.
    template <class T> T* Own(T* o) {
        Owned.push_back(o);
        return o;
    }
    // A turn that also moves the turn number, as the task controller does.
    void GameTurn(double seconds = 0.05) {
        // The number goes up before the turn runs, so orders stepped in this turn already see the
        // new value: the first GameTurn of a test runs as turn 1.
        ++CFFlags()->FTurnNumber;
        Turn(seconds);
    }
    // The effect brain of the unit's position has nothing left running.
    static bool Idle(TunitBalise* u) {
        // A position with no brain counts as idle too, since it has no order that could be
        // running.
        TContainerOrder* brain = u->GetMobilePosition()->GetOrderCerveau();
        return !brain || brain->HasNoFils();
    }
    // Builds the full text of one kind of load message: a head with the object's name and class, a
    // carriage return and line feed, then the message. Checks that use another layout write their
    // text out in full.
    static std::string Box(const char* name, const char* cls, const std::string& m) {
        return std::string("Erreur dans L'effet [") + name + "] de type [" + cls + "]\r\n" + m;
    }

    TMiscSelections Selections;
    std::vector<TSuperXalObject*> Owned;
};

}  // namespace

TEST_F(MiscEffects, WaitPrecisLoadChecksAndTheirCorrections) {
    struct Case {
        const char* Props;
        std::vector<std::string> Messages;
        float Duree;
        float Random;
    };
    // Each row gives the properties, the messages expected, and the two fields after loading. A
    // conflict is reported but the written values stay, as in the first row where 2 seconds is
    // kept. A negative duration becomes 1 with a message, or 0 without one when
    // _NegativeValueIsZero is set; a negative random factor becomes 0 and leaves the duration of 3
    // alone.
    const std::vector<Case> cases = {
        {"DureeEnTour = 1 DureeEnSecondes = 2", {"DureeEnTour et DureeEnSecondes s'exluent mutuellement"}, 2, 0},
        {"DureeEnTour = 1 DureeEnSecondesRandomFactor = 0.5", {"DureeEnTour et DureeEnSecondes s'exluent mutuellement"}, 0, 0.5f},
        {"DureeEnTour = 2", {"DureeEnTour n'accepte que la valeur 1"}, 0, 0},
        {"DureeEnSecondes = -2 _NegativeValueIsZero = True", {}, 0, 0},
        {"DureeEnSecondes = -2", {"Duree négatif"}, 1, 0},
        {"DureeEnSecondes = 3 DureeEnSecondesRandomFactor = -1", {"DureeEnSecondesRandomFactor négatif"}, 3, 0},
    };
    // All rows go into one text, as Wait0 to Wait5, and their messages are gathered in the same
    // order. The comparison of the whole list therefore also fails on an extra message, such as
    // one from the row that expects none.
    std::string text;
    std::vector<std::string> expected;
    for (size_t n = 0; n < cases.size(); ++n) {
        const std::string name = "Wait" + std::to_string(n);
        text += "object " + name + " : TWaitPrecis " + cases[n].Props + " end\n";
        for (const std::string& m : cases[n].Messages) expected.push_back(Box(name.c_str(), "TWaitPrecis", m));
    }
    Load(text);
    EXPECT_EQ(Shown(), expected);
    for (size_t n = 0; n < cases.size(); ++n) {
        auto* w = Find<TWaitPrecis>(("Wait" + std::to_string(n)).c_str());
        ASSERT_TRUE(w);
        EXPECT_EQ(w->DureeEnSecondes, cases[n].Duree) << n;
        EXPECT_EQ(w->DureeEnSecondesRandomFactor, cases[n].Random) << n;
    }
}

TEST_F(MiscEffects, WaitsEndOnTheirTurnOrTimeOrNever) {
    Load("object OneTurn : TWaitPrecis DureeEnTour = 1 DureeEnSecondes = 5 end\n"
         "object Zero : TWaitPrecis DureeEnSecondes = -2 _NegativeValueIsZero = True end\n"
         "object Half : TWaitPrecis DureeEnSecondes = 0.5 end\n"
         "object Ever : TWaitForEver end\n");
    TunitBalise* a = NewUnit();
    TunitBalise* b = NewUnit({2000, 1000, 0});
    TunitBalise* c = NewUnit({3000, 1000, 0});
    TunitBalise* d = NewUnit({4000, 1000, 0});
    // Loaded with its conflict reported (and kept after Ignore): still one turn.
    LaunchOnUnit(Find<TWaitPrecis>("OneTurn"), a);
    LaunchOnUnit(Find<TWaitPrecis>("Zero"), b);
    EXPECT_TRUE(Idle(b)) << "a zero wait ends at its first step";
    // Half needs 0.5 s, which is ten turns of 0.05 s. The checks stand clear of that limit on both
    // sides: 1 + 8 = 9 turns make 0.45 s and it still runs, 4 more make 0.65 s and it has ended.
    LaunchOnUnit(Find<TWaitPrecis>("Half"), c);
    LaunchOnUnit(Find<TWaitForEver>("Ever"), d);
    EXPECT_FALSE(Idle(a));
    GameTurn();
    EXPECT_TRUE(Idle(a)) << "one turn, whatever DureeEnSecondes says";
    for (int i = 0; i < 8; ++i) GameTurn();
    EXPECT_FALSE(Idle(c));
    for (int i = 0; i < 4; ++i) GameTurn();
    EXPECT_TRUE(Idle(c));
    // With the 13 turns before, Ever has now run for 113 turns, about 5.65 s, and is still there.
    for (int i = 0; i < 100; ++i) GameTurn();
    EXPECT_FALSE(Idle(d));
}

TEST_F(MiscEffects, PushAlongTheHeadingTravelsExactlyTheDistance) {
    Load("object ByDistance : TDeplaceMobilePositionVersOrientation DureeEnSecondes = 2 Distance = 10 end\n"
         "object BySpeed : TDeplaceMobilePositionVersOrientation DureeEnSecondes = 1 Vitesse = 4 end\n");
    struct Case {
        const char* Name;
        double Frame;
        float Expected;
    };
    // The frame lengths do not divide the duration, so the last step would overshoot if it were
    // not cut. At 0.7 s a frame, three frames make 2.1 s for a push of 2 s, yet the unit must have
    // moved 10 and not 10.5. BySpeed gives 4 a second for 1 s, so 4 units, and 34 frames of 0.03 s
    // make 1.02 s.
    for (const Case& c : {Case{"ByDistance", 0.05, 10.0f}, Case{"ByDistance", 0.13, 10.0f}, Case{"ByDistance", 0.7, 10.0f},
                          Case{"BySpeed", 0.03, 4.0f}}) {
        TunitBalise* u = NewUnit({1000, 1000, 0});
        LaunchOnUnit(Find<TDeplaceMobilePositionVersOrientation>(c.Name), u);
        // The limit of 200 keeps the test from hanging if the push never ends; at the shortest
        // frame that still allows 6 s, well over the 2 s of the longest push.
        for (int i = 0; i < 200 && !Idle(u); ++i) GameTurn(c.Frame);
        EXPECT_TRUE(Idle(u)) << c.Name;
        TD3DVector p;
        u->GetPosition(p);
        EXPECT_NEAR(p.x, 1000 + c.Expected, 1e-3) << c.Name << " at " << c.Frame;
        EXPECT_NEAR(p.y, 1000, 1e-3);
        // Each case gets a fresh unit at the same start, so the previous one is removed first.
        u->Kill();
        Collect();
    }
}

TEST_F(MiscEffects, PushLoadChecksUseTheirOwnTexts) {
    Load("object Neg : TDeplaceMobilePositionVersOrientation DureeEnSecondes = -1 Distance = 3 end\n"
         "object Nulle : TDeplaceMobilePositionVersOrientation DureeEnSecondes = 1 end\n"
         "object Both : TDeplaceMobilePositionVersOrientation DureeEnSecondes = 1 Vitesse = 2 Distance = 3 end\n");
    // These texts have no space before the accented word, and the comparison is exact, so they
    // must stay as they are.
    const std::vector<std::string> expected = {
        "L'effet [Neg] de type [TDeplaceMobilePositionVersOrientation]à une duree négative",
        "L'effet [Nulle] de type [TDeplaceMobilePositionVersOrientation]à une Vitesse nulle et une distance nulle",
        "L'effet [Both] de type [TDeplaceMobilePositionVersOrientation]à une Vitesse non nulle et une distance non nulle"};
    EXPECT_EQ(Shown(), expected);
    // Each fault is repaired with a usable value: a negative duration becomes 0.05 s, a push with
    // neither speed nor distance gets a speed of 0.1, and one with both loses its distance.
    EXPECT_FLOAT_EQ(Find<TDeplaceMobilePositionVersOrientation>("Neg")->DureeEnSecondes, 0.05f);
    EXPECT_FLOAT_EQ(Find<TDeplaceMobilePositionVersOrientation>("Nulle")->Vitesse, 0.1f);
    EXPECT_EQ(Find<TDeplaceMobilePositionVersOrientation>("Both")->Distance, 0.0f);
    // Its own load only: a weight of 0 stays 0.
    EXPECT_EQ(Find<TDeplaceMobilePositionVersOrientation>("Both")->PoidsPourProba, 0);
}

TEST_F(MiscEffects, WaitUntilStillNeedsSafeTurnsPlusOneEqualReadings) {
    Load("object Still0 : TWaitUntilMobilePositionImmobile NbTourSurete = 0 end\n"
         "object Still2 : TWaitUntilMobilePositionImmobile NbTourSurete = 2 end\n");
    TunitBalise* moving = NewUnit({1000, 1000, 0});
    TunitBalise* still = NewUnit({5000, 1000, 0});
    LaunchOnUnit(Find<TWaitUntilMobilePositionImmobile>("Still0"), moving);
    for (int i = 0; i < 30; ++i) {
        // The unit is moved before the turn, so the wait reads a new place each time, from 1010 up
        // to 1300. The turn after the loop reads 1300 again, which is the first repeat and enough
        // when no safe turn is asked.
        moving->SetPosition({1000.0f + 10 * float(i + 1), 1000, 0});
        GameTurn();
    }
    EXPECT_FALSE(Idle(moving)) << "a unit that moves every turn never ends the wait";
    GameTurn();
    EXPECT_TRUE(Idle(moving)) << "with no safe turn, the second equal reading ends it";

    // Two safe turns: three equal readings after the first one.
    LaunchOnUnit(Find<TWaitUntilMobilePositionImmobile>("Still2"), still);
    for (int i = 0; i < 2; ++i) GameTurn();
    EXPECT_FALSE(Idle(still));
    GameTurn();
    EXPECT_TRUE(Idle(still));
}

TEST_F(MiscEffects, TriggerCallsTheParameterAndIgnoresOneWithout) {
    Load("object Trig : TTriger_Declenchor end\n");
    TunitBalise* u = NewUnit();
    auto* trig = Own(XalNew<TMiscTestTriger>());
    // Used here only as an object that lacks the trigger interface; its selection is not called
    // on.
    auto* plain = Own(XalNew<TMiscTestCibles>());
    TEffetContextParam* c = u->CreateEffetContextParam();
    c->SetOwnerMobile(u->GetMobilePosition());
    // The last argument is the launch parameter, and the effect looks on it for the trigger
    // interface. The call is expected during the launch itself, so no turn is stepped before the
    // checks.
    GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(Find<TEffetDescriptor>("Trig"), u->GetMobilePosition(), c, trig);
    EXPECT_EQ(trig->Calls, 1);
    EXPECT_TRUE(Idle(u));
    c = u->CreateEffetContextParam();
    GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(Find<TEffetDescriptor>("Trig"), u->GetMobilePosition(), c, plain);
    EXPECT_TRUE(Idle(u)) << "no trigger interface: the order only ends";
}

TEST_F(MiscEffects, SequentialRepeatPausesAfterElevenInstancesInATurn) {
    auto* counting = Own(XalNew<TMiscTestCounting>());
    auto* repeat = Own(XalNew<TEffetRepeatSequentiel>());
    repeat->NbFois = 30;
    repeat->Effet = counting;
    // Built by hand and not by Load, so the load step is called here, after the fields are set,
    // for it to see their final values.
    repeat->XalLoaded();
    TunitBalise* u = NewUnit();
    LaunchOnUnit(repeat, u);
    EXPECT_EQ(counting->Runs, 11);
    for (int i = 0; i < 10 && !Idle(u); ++i) GameTurn();
    EXPECT_TRUE(Idle(u));
    ASSERT_EQ(counting->Runs, 30);
    // Never more than 12 in one turn (the one launched before the pause runs after it).
    std::vector<int> perTurn(16, 0);
    for (int32_t t : counting->RunTurns) ++perTurn[size_t(t)];
    EXPECT_EQ(perTurn[0], 11);
    for (int n : perTurn) EXPECT_LE(n, 12);
    // 30 runs less the 11 of the launch leave 19. With at most 12 in a turn they cannot fit in
    // turn 1 alone, so they spread over turns 1 and 2, for example 12 and 7.
    EXPECT_EQ(perTurn[1] + perTurn[2], 19) << "the rest after one-turn pauses";
}

TEST_F(MiscEffects, RepeatCountsForEverOnceOrFromLoad) {
    Load("object Inst : TMiscTestCounting end\n"
         "object Ever : TEffetRepeatSequentiel Effet = Inst end\n"
         "object Once : TEffetRepeatSimultane Effet = Inst end\n"
         "object Neg : TEffetRepeatSequentiel NbFois = -3 Effet = Inst end\n"
         "object NoEffet : TEffetRepeatSequentiel NbFois = 2 end\n");
    // Ever is missing from this list on purpose: a count of 0 is accepted on a sequential repeat
    // and means endless, while the simultaneous one reports it and then runs once. The count of -3
    // is reported and becomes 1.
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "L'effet [Once] de type [TEffetRepeatSimultane]à NbFois [0] négatif",
                           "L'effet [Neg] de type [TEffetRepeatSequentiel]à NbFois [-3] négatif",
                           "L'effet [NoEffet] de type [TEffetRepeatSequentiel] Effet est indefini [erreur fatale] "}));
    EXPECT_TRUE(Find<TEffetRepeat_Super>("Ever")->IsInfini());
    EXPECT_FALSE(Find<TEffetRepeat_Super>("Once")->IsInfini());
    EXPECT_EQ(Find<TEffetRepeat_Super>("Neg")->NbFois, 1);
    auto* inst = Find<TMiscTestCounting>("Inst");

    TunitBalise* ever = NewUnit();
    LaunchOnUnit(Find<TEffetDescriptor>("Ever"), ever);
    for (int i = 0; i < 20; ++i) GameTurn();
    EXPECT_FALSE(Idle(ever));
    // 11 runs at launch and at least 11 in each of 20 turns give 231, so 200 leaves a margin.
    EXPECT_GT(inst->Runs, 200) << "repeats for ever, 11 or 12 a turn";
    // The endless repeat shares Inst with the next launch. It must be gone before the count is
    // reset, or its runs would be added to those of Once.
    ever->Kill();
    Collect();

    inst->Runs = 0;
    TunitBalise* once = NewUnit({2000, 1000, 0});
    LaunchOnUnit(Find<TEffetDescriptor>("Once"), once);
    EXPECT_EQ(inst->Runs, 1);
    EXPECT_TRUE(Idle(once));

    // Without an effect nothing runs and the order does not stay behind.
    TunitBalise* none = NewUnit({3000, 1000, 0});
    LaunchOnUnit(Find<TEffetDescriptor>("NoEffet"), none);
    GameTurn();
    EXPECT_TRUE(Idle(none));
}

TEST_F(MiscEffects, SimultaneousRepeatRunsAllAtOnceAndEndsWithTheLast) {
    Load("object W : TWaitPrecis DureeEnSecondes = 0.2 end\n"
         "object Rep : TEffetRepeatSimultane NbFois = 4 Effet = W DureePauseIntermediaire = 3 end\n");
    TunitBalise* u = NewUnit();
    LaunchOnUnit(Find<TEffetDescriptor>("Rep"), u);
    // The instances under the repeat order run side by side.
    TContainerOrder* brain = u->GetMobilePosition()->GetOrderCerveau();
    ASSERT_FALSE(brain->HasNoFils());
    // Three turns make 0.15 s, short of the 0.2 s wait; six make 0.3 s. One after another, four
    // waits would need 0.8 s even without pauses, so ending here also shows that the 3 s pause
    // does not delay a simultaneous repeat.
    for (int i = 0; i < 3; ++i) GameTurn();
    EXPECT_FALSE(Idle(u));
    for (int i = 0; i < 3; ++i) GameTurn();
    EXPECT_TRUE(Idle(u)) << "four waits of 0.2 s at once end together";
}

// A simultaneous repeat launches at most 10,000 instances, however many its data asks, and a
// count plus a draw near the top of the range does not wrap.
TEST_F(MiscEffects, ASimultaneousRepeatLaunchesAtMostTenThousandInstances) {
    Load("object Inst : TMiscTestCounting end\n"
         "object Beaucoup : TEffetRepeatSimultane NbFois = 2000000000 Effet = Inst end\n"
         "object Deborde : TEffetRepeatSimultane NbFois = 2147483647 RandomNbFois = 2147483647 Effet = Inst end\n");
    auto* inst = Find<TMiscTestCounting>("Inst");
    // Raised by 1000 before each use, so the two units stand apart, at 2000 and 3000.
    int32_t x = 1000;
    for (const char* name : {"Beaucoup", "Deborde"}) {
        SCOPED_TRACE(name);
        inst->Runs = 0;
        TunitBalise* u = NewUnit({float(x += 1000), 1000, 0});
        LaunchOnUnit(Find<TEffetDescriptor>(name), u);
        for (int i = 0; i < 3; ++i) GameTurn();
        // Deborde adds a draw to 2147483647, the largest 32-bit signed value, so almost any draw
        // would pass the end of the range. A sum that wrapped to a negative number would launch
        // too few; the exact count shows that the limit applies to the true sum.
        EXPECT_EQ(inst->Runs, TOrder_Repeat_Super::kMaxSimultaneousInstances);
        EXPECT_TRUE(Idle(u));
    }
}

TEST_F(MiscEffects, CampChangeIsTheOwningPeersOnly) {
    TCamp* red = TCamp::CreateNamed("Rouge", 0xff0000);
    TCamp* blue = TCamp::CreateNamed("Bleu", 0xff);
    Owned.push_back(red);
    Owned.push_back(blue);
    // The loaded text names the camp, so it has to be in the database under that name before Load.
    Db->AddObject("Bleu", blue);
    Load("object Join : TEffetRejoindreCamp Camp = Bleu end\n");
    auto* join = Find<TEffetDescriptor>("Join");

    TunitBalise* local = NewUnit({1000, 1000, 0}, red);
    LaunchOnUnit(join, local);
    EXPECT_EQ(local->GetCamp(), blue);

    // Launched for a network copy: the owner's change will reach it; nothing changes here.
    TunitBalise* copy = NewUnit({2000, 1000, 0}, red);
    copy->SetIsReseau(true);
    LaunchOnUnit(join, copy);
    EXPECT_EQ(copy->GetCamp(), red);
    EXPECT_TRUE(Idle(copy));
    // The database must let go of the camp here, because TearDown frees it through Owned.
    Db->ForgetObject(blue);
}

// Received, a camp change is the host's word alone, on a copy or on this machine's own unit: the
// spell's change of camp and its end both reach the joiners.
TEST_F(MiscEffects, AReceivedCampChangeIsTheHostsAlone) {
    TCamp* red = TCamp::CreateNamed("Rouge", 0xff0000);
    TCamp* neutral = TCamp::CreateNamed("Neutre", 0);
    Owned.push_back(red);
    Owned.push_back(neutral);
    constexpr int64_t kHost = 1;
    // Takes the host function away when the test is left, also through an early return or an
    // exception. The fixture's TearDown clears only the Misc handlers, so a host left here would
    // still be set for later tests.
    struct THostGone {
        ~THostGone() { EffectsImports().HostPlayerId = nullptr; }
    } hostGone;
    EffectsImports().HostPlayerId = +[] { return kHost; };
    TunitBalise* hostsCopy = NewUnit({1000, 1000, 0}, red);
    hostsCopy->SetIsReseau(true);
    TunitBalise* own = NewUnit({2000, 1000, 0}, red);
    // The rows run in order on the same two units, so each starts from the camp the previous ones
    // left. The host moves its copy from red to neutral and back, then this machine's unit to
    // neutral; the last three rows are refused and must leave the camp as it was.
    const struct {
        const char* what;
        int64_t sender;
        TunitBalise* unit;
        TCamp* camp;
        TCamp* after;
    } cases[] = {
        {"host, its copy", kHost, hostsCopy, neutral, neutral},
        {"host, back again", kHost, hostsCopy, red, red},
        {"host, this machine's unit", kHost, own, neutral, neutral},
        {"a joiner", 2, own, red, neutral},
        {"a joiner on the host's copy", 2, hostsCopy, neutral, red},
        {"host, no camp", kHost, own, nullptr, neutral},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* join = XalNew<TEffetRejoindreCamp>();
        join->Camp = c.camp;
        // A change counts only when it comes from the host and names a camp. Each other row must
        // add exactly one refusal, measured from the total before the launch because that total
        // keeps growing over the rows.
        const bool taken = c.sender == kHost && c.camp;
        const uint64_t before = EffectsContext().ReceivedRefusals.GetTotal();
        {
            // While this scope lives, the launch is treated as received from that sender. The
            // checks come after it has closed.
            TReceivedRequestScope scope(c.sender);
            LaunchOnUnit(join, c.unit);
        }
        EXPECT_EQ(c.unit->GetCamp(), c.after);
        EXPECT_EQ(EffectsContext().ReceivedRefusals.GetTotal(), before + (taken ? 0 : 1));
        EXPECT_TRUE(Idle(c.unit));
        // Freed only after the idle check, when no order on the unit should still refer to it.
        XalFree(join);
    }
    // No session: no host, nobody's word is taken.
    EffectsImports().HostPlayerId = nullptr;
    auto* join = XalNew<TEffetRejoindreCamp>();
    join->Camp = red;
    {
        // The same sender that was obeyed above is refused now, so the unit stays neutral and does
        // not turn red.
        TReceivedRequestScope scope(kHost);
        LaunchOnUnit(join, own);
    }
    EXPECT_EQ(own->GetCamp(), neutral);
    XalFree(join);
}

TEST_F(MiscEffects, DatabaseNameMovesToTheLatestUnit) {
    Load("object Name : TEffetAddInDatabaseWithName DBName = 'Script/Chef' end\n"
         "object NoName : TEffetAddInDatabaseWithName end\n");
    TQDLDatabase* global = TQDLDatabase::Global();
    // The effect has no database argument and the checks read Db, so both must be the same object
    // for the test to mean anything.
    ASSERT_EQ(global, Db);
    TunitBalise* a = NewUnit();
    TunitBalise* b = NewUnit({2000, 1000, 0});
    LaunchOnUnit(Find<TEffetDescriptor>("Name"), a);
    EXPECT_EQ(Db->FindObject("Script/Chef"), a);
    LaunchOnUnit(Find<TEffetDescriptor>("Name"), b);
    EXPECT_EQ(Db->FindObject("Script/Chef"), b);
    EXPECT_FALSE(Db->IsRegistered(a));
    // An effect with no name set leaves the entry with b and still ends.
    LaunchOnUnit(Find<TEffetDescriptor>("NoName"), a);
    EXPECT_EQ(Db->FindObject("Script/Chef"), b);
    EXPECT_TRUE(Idle(a));
    Db->ForgetObject(b);
}

// A name sent by a peer goes only to a copy of its own unit, and only within the names the game
// gives copies, never over an object that is no unit: each refusal leaves the database as it was.
TEST_F(MiscEffects, APeersNameGoesToItsOwnCopyWithinTheCopiesNames) {
    // This descriptor is not launched. It only stands in the database as an object that is not a
    // unit, under the name the last row tries to take.
    auto* held = XalNew<TEffetAddInDatabaseWithName>();
    Db->AddObject("Vignette/Tenu", held);
    TunitBalise* copy = NewUnit();
    copy->SetIsReseau(true);
    auto* id = XalNew<TUnitID>();
    // The copy belongs to player 5, which is what makes sender 5 its owner and sender 6 a stranger
    // in the rows below.
    id->PlayerID = 5;
    id->UnitIndex = 1;
    copy->SetUnitID(id);
    // Two rows are filed and five refused: a wrong sender, a name outside the permitted ones, a
    // path that climbs out with two dots, a prefix with nothing after it, and a name already held.
    // Each refusal adds one to the total and leaves the copy unnamed.
    const struct {
        int64_t sender;
        const char* name;
        bool filed;
    } cases[] = {
        {5, "Decors/Statue", true},
        {5, "TypeWarrior/UnitBalise/Fantassin", true},
        {6, "Decors/Autre", false},               // not its unit
        {5, "System/PlayerInfo", false},          // not a copy's name
        {5, "Decors/../System/PlayerInfo", false},
        {5, "Decors/", false},
        {5, "Vignette/Tenu", false},              // held by what is no unit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* name = XalNew<TEffetAddInDatabaseWithName>();
        name->DBName = c.name;
        const uint64_t before = EffectsContext().ReceivedRefusals.GetTotal();
        {
            TReceivedRequestScope scope(c.sender);
            LaunchOnUnit(name, copy);
        }
        EXPECT_EQ(Db->FindObject(c.name) == copy, c.filed);
        EXPECT_EQ(EffectsContext().ReceivedRefusals.GetTotal(), before + (c.filed ? 0 : 1));
        // Clears the name for the next row, so a later check cannot succeed on an entry left by an
        // earlier one.
        Db->ForgetObject(copy);
        XalFree(name);
    }
    EXPECT_EQ(Db->FindObject("Vignette/Tenu"), held);
    // Taken out of the database before it is freed, so no entry is left pointing at it.
    Db->ForgetObject(held);
    XalFree(held);
}

TEST_F(MiscEffects, NationalityActionAndItsLoadChecks) {
    TCamp* camp = TCamp::CreateNamed("Vert", 0xff00);
    Owned.push_back(camp);
    Db->AddObject("Vert", camp);
    Load("object Elfe : TNationalite Nom = 'Elfe' end\n"
         "object SetNat : TEffetDescriptorAction EffetAction = object : TEffetActionSetNationalite Camp = Vert "
         "Nationalite = Elfe end end\n"
         "object Lacking : TEffetActionSetNationalite end\n");
    // The object without its two references gives one message for each, Camp first; the complete
    // one gives none.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Il faut definir Camp dans TEffetActionSetNationalite",
                                                 "Il faut definir Nationalite dans TEffetActionSetNationalite"}));
    // The unit only carries the effect and is given no camp here. The nationality is set on the
    // camp named in the action, which is where the check looks.
    LaunchOnUnit(Find<TEffetDescriptor>("SetNat"), NewUnit());
    EXPECT_EQ(camp->GetNationalite(), Find<TNationalite>("Elfe"));
    Db->ForgetObject(camp);
}

TEST_F(MiscEffects, SelectionsReachTheHandlerInSelectionOrder) {
    auto* sel = Own(XalNew<TMiscTestCibles>());
    // Three units at 2000, 2100 and 2200. The unit that runs the effects is not among them, so
    // receiving it would show that the effect ignored its selector.
    for (int i = 0; i < 3; ++i) sel->Units.push_back(NewUnit({2000.0f + 100 * float(i), 1000, 0}));
    auto* group = Own(XalNew<TEffetCreateGroupSelection>());
    group->GroupNumber = 4;
    group->CibleParam = sel;
    auto* current = Own(XalNew<TEffetCreateCurrentSelection>());
    current->CibleParam = sel;
    TunitBalise* u = NewUnit();
    LaunchOnUnit(group, u);
    LaunchOnUnit(current, u);
    EXPECT_EQ(Selections.Group, 4);
    EXPECT_EQ(Selections.GroupUnits, sel->Units);
    EXPECT_TRUE(Selections.CurrentSet);
    EXPECT_EQ(Selections.Current, sel->Units);
    EXPECT_TRUE(Idle(u));
}

TEST_F(MiscEffects, AnimationActionGoesToTheUnitsRequestor) {
    // The handler only compares pointers, so an object of a simple class can serve as the action.
    auto* action = Own(XalNew<TNationalite>());
    auto* enchante = Own(XalNew<TMiscTestEnchante>());
    enchante->Action = action;
    TunitBalise* u = NewUnit();
    LaunchOnUnit(enchante, u);
    ASSERT_EQ(Selections.Actions.size(), 1u);
    EXPECT_EQ(Selections.Actions[0].first, u);
    EXPECT_EQ(Selections.Actions[0].second, action);
    EXPECT_TRUE(Idle(u));
    // No action, no request.
    enchante->Action = nullptr;
    LaunchOnUnit(enchante, u);
    EXPECT_EQ(Selections.Actions.size(), 1u);
    EXPECT_TRUE(Idle(u));
}

TEST_F(MiscEffects, RepeatCountFromAccessorOrRandomAndTheirConflicts) {
    Load("object Inst : TMiscTestCounting end\n"
         "object Cinq : TXALBInteger Value = 5 end\n"
         "object FromAcc : TEffetRepeatSimultane Effet = Inst NbFois = 1\n"
         "  NbFoisAccesseur = object : TXalValueAccesseurFromXalValue XalValue = Cinq end end\n"
         "object Rand : TEffetRepeatSimultane Effet = Inst NbFois = 2 RandomNbFois = 3 end\n"
         "object BothRand : TEffetRepeatSequentiel Effet = Inst RandomNbFois = 2\n"
         "  NbFoisAccesseur = object : TXalValueAccesseurFromXalValue XalValue = Cinq end end\n");
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           Box("FromAcc", "TEffetRepeatSimultane", "(NbFois <> 0) et (NbFoisAccesseur <> nil)"),
                           Box("BothRand", "TEffetRepeatSequentiel", "(RandomNbFois <> 0) et (NbFoisAccesseur <> nil)")}));
    // One counter serves every repeat in this test, so it is reset before each launch in the loop
    // below. FromAcc comes first, while it is still 0, and gives the accessor's 5, not the written
    // 1.
    auto* inst = Find<TMiscTestCounting>("Inst");
    // The accessor wins over NbFois; with it the repeat is never endless.
    EXPECT_FALSE(Find<TEffetRepeat_Super>("BothRand")->IsInfini());
    LaunchOnUnit(Find<TEffetDescriptor>("FromAcc"), NewUnit());
    EXPECT_EQ(inst->Runs, 5);
    // NbFois plus a draw below RandomNbFois: 2 to 4.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        // A set seed makes each of the 20 draws repeatable. The draw is 0, 1 or 2 and is added to
        // 2; the loop checks the bounds, not that each value comes up.
        XalRandomize(seed);
        inst->Runs = 0;
        LaunchOnUnit(Find<TEffetDescriptor>("Rand"), NewUnit());
        EXPECT_GE(inst->Runs, 2);
        EXPECT_LE(inst->Runs, 4);
    }
}
