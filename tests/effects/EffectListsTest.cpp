/*
 * Tests how effect lists build, run and end the orders they place under a unit's brain, then
 * effects on selected targets, projectiles and fixed positions. The effects come from short object
 * texts; small test effects write names, places and contexts into a journal that is passed along
 * as the launch parameter. A test loads its text, launches with Run, advances game time with Turn,
 * and takes a brain without child orders as the end of the effect. The random generators are
 * global, so a test that replaces one must put it back. Units have to die before the journal is
 * freed, since running timed orders hold a pointer to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "LaunchFixture.h"
#include "app/tasks/TaskControler.h"
#include "effects/lists/EffetAvecListEtSupportClasses.h"
#include "effects/movement/EffetProjectile.h"
#include "world/trajectory/Trajectoire.h"
#include "effects/targets/CibleInfo.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/NewList.h"
#include "platform/FileSystem.h"
#include "platform/Random.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/params/OrderInterfaceParam.h"

namespace {

// What the test effects below report to: the launch parameter.
class TListeTestJournal : public TSuperXalObject {
    XAL_CLASS(TListeTestJournal, TSuperXalObject)
public:
    // The three lists are not parallel in general: TListeTestMarque adds one entry to each, but a
    // timed effect adds a mark alone. After "court fin,B", the place of B is Places[0].
    std::vector<std::string> Marks;
    std::vector<TD3DVector> Places;
    std::vector<std::string> Contexts;  // the class of the context found, "" for none
};

// Records its name, the place of the mobile it runs on and the nearest run-time context.
class TListeTestMarque : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TListeTestMarque, TEffetDescriptor_EffetInstantane)
public:
    // The static_cast relies on instant effects being run by a TOrderForEffetInstantane. Launched
    // with another parameter than a journal, the effect does nothing.
    void Execute(TContainerOrder* order) override {
        auto* journal = dynamic_cast<TListeTestJournal*>(static_cast<TOrderForEffetInstantane*>(order)->_Param);
        if (!journal) return;
        journal->Marks.push_back(Nom);
        // Stays at the origin if no mobile is found above the order.
        TD3DVector p{};
        if (TMobile* m = TSuperOrder_NewEffet::FindEffetSupport(order)) m->GetPosition(p);
        journal->Places.push_back(p);
        // A null descriptor asks for the nearest context of whichever list encloses the order.
        TContextRunTimeForEffet* c = TOrder_NewEffetForEffetAvecList::FindRunTimeContext(order, nullptr);
        journal->Contexts.push_back(c ? c->ClassName() : "");
    }
    std::string Nom;
};

class TListeTestDureeOrder : public TOrder_NewEffet_WithTimer {
    XAL_CLASS(TListeTestDureeOrder, TOrder_NewEffet_WithTimer)
public:
    // Reached when the time has run out, not when the order is killed. The tests on competitions
    // and dead units rely on that difference: a mark ending in "fin" proves a natural end.
    void ApplyFinal() override {
        TOrder_NewEffet_WithTimer::ApplyFinal();
        if (Journal) Journal->Marks.push_back(Nom + " fin");
    }
    // Not owned. The journal must outlive the order, which TearDown ensures by killing the units
    // first.
    TListeTestJournal* Journal = nullptr;
    std::string Nom;
};

// Lasts Duree seconds and records its end.
class TListeTestDuree : public TEffetDescriptorTerminal {
    XAL_CLASS(TListeTestDuree, TEffetDescriptorTerminal)
public:
    // The journal and the name are copied into the order, so writing the end mark does not go back
    // to the descriptor. With a parameter that is not a journal the order still runs, but
    // silently.
    void CreateOrders(TEffetDescriptor*, TContainerOrder* order, TEffetContextParam*, TSuperXalObject* param) override {
        auto* o = TOrder_NewEffet_WithTimer::CreateTimed<TListeTestDureeOrder>(order, Duree, Priorite);
        o->Journal = dynamic_cast<TListeTestJournal*>(param);
        o->Nom = Nom;
    }
    float Duree = 1;
    std::string Nom;
};

// Adds nothing to its base: the tests recognise it by its class name or by a cast.
class TListeTestRunTime : public TContextRunTimeForEffet {
    XAL_CLASS(TListeTestRunTime, TContextRunTimeForEffet)
};

class TListeTestContexte : public TContextDescriptorForEffet {
    XAL_CLASS(TListeTestContexte, TContextDescriptorForEffet)
public:
    // Makes a new context on each call, so two launches of the same list do not share one.
    TContextRunTimeForEffet* CreateRunTime(TMobile*, TContainerOrder*, TEffetContextParam*) override {
        return XalNew<TListeTestRunTime>();
    }
};

// Picks the units it is given, in order.
class TListeTestSelecteur : public TCibleSelectionneur {
    XAL_CLASS(TListeTestSelecteur, TCibleSelectionneur)
public:
    // Fills both lists in step, so an index means the same unit in each; brains may be null when
    // the caller wants just the mobiles. Dead units are handed out too, which lets a test check
    // that the effect skips them.
    void SelectCibles(TMobile*, TContainerOrder*, TEffetContextParam*, TNewList* mobiles, TNewList* brains) override {
        for (TunitBalise* u : Units) {
            TMobilePosition* p = u->GetMobilePosition();
            mobiles->Add(p);
            if (brains) brains->Add(p->GetOrderCerveau());
        }
    }
    // Set by the test after loading and not owned. The vector must not still name a unit that has
    // been freed when the next selection runs.
    std::vector<TunitBalise*> Units;
};

// Aims at a unit, or at a point when there is none.
class TListeTestCibleInfo : public TCibleInfo {
    XAL_CLASS(TListeTestCibleInfo, TCibleInfo)
public:
    // Follows the unit as long as it is alive. Without one, or once it is dead, the answer is
    // Point, which is the origin unless the test has set it.
    void GetCiblePosition(TD3DVector& out) override {
        if (Cible && Cible->IsAlive()) Cible->GetMobilePosition()->GetPosition(out);
        else out = Point;
    }
    // Counts through a pointer to the test's own variable, with no null check: Impacts must be set
    // before a hit can happen, and the variable must outlive this object.
    void Impact() override {
        TCibleInfo::Impact();
        ++*Impacts;
    }
    TunitBalise* Cible = nullptr;
    TD3DVector Point{};
    int* Impacts = nullptr;
};

// A straight line from Start along +X, Length long: the trajectory of a default projectile.
class TListeTestCibleLigne : public TListeTestCibleInfo, public virtual IITrajectoire {
    XAL_CLASS(TListeTestCibleLigne, TListeTestCibleInfo)
public:
    // The distance along the line is the difference in x; y and z play no part, and the result is
    // not limited to 0..Length. A point at x = 1050 with the start at 1000 gives 50.
    float ProjectPoint(const TD3DVector& p) override { return p.x - Start.x; }
    void GetPointAt(float d, TD3DVector& point, TD3DVector& direction, float& slope) override {
        point = {Start.x + d, Start.y, Start.z};
        direction = {1, 0, 0};
        slope = 0;
    }
    // On a straight line the tangent is the direction, so the other method does the work and its
    // slope is dropped.
    void GetPointAndTangentAt(float d, TD3DVector& point, TD3DVector& tangent) override {
        float slope = 0;
        GetPointAt(d, point, tangent, slope);
    }
    float GetLength() override { return Length; }
    TD3DVector Start{};
    // At the speed of 50 used in the tests, a flight along the whole line lasts 100 / 50 = 2 s.
    float Length = 100;
};

// Kills the order that runs it.
class TListeTestSeTue : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TListeTestSeTue, TEffetDescriptor_EffetInstantane)
public:
    // The order dies inside its own Execute, while the parent list is still starting its children.
    void Execute(TContainerOrder* order) override { order->Kill(); }
};

// Gives identifiers of player 3, all valid.
class TListeTestIdDatabase : public TUnitIdDatabase {
    XAL_CLASS(TListeTestIdDatabase, TUnitIdDatabase)
public:
    // Indexes count from 1, because the counter is raised first. The floor test expects that first
    // value.
    TUnitID* NewUnitID() override {
        auto* id = XalNew<TUnitID>();
        id->PlayerID = 3;
        id->UnitIndex = ++Next;
        return id;
    }
    bool IsValidID(const TUnitID* id) override { return id->PlayerID == 3; }
    int32_t Next = 0;
};

// Triggers its launch parameter.
class TListeTestImpact : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TListeTestImpact, TEffetDescriptor_EffetInstantane)
public:
    // The parameter is cast to an interface, so this works with whatever object the projectile
    // launch hands over. With a parameter that cannot be triggered, nothing happens.
    void Execute(TContainerOrder* order) override {
        if (auto* t = dynamic_cast<IIEffetParam_Triger*>(static_cast<TOrderForEffetInstantane*>(order)->_Param))
            t->Triger();
    }
};

class EffectLists : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            // Lists the classes that the loaded texts name. The others, such as the journal and
            // the target informations, are created from code by their class.
            RegisterClassArray({TListeTestMarque::StaticClass(), TListeTestDuree::StaticClass(),
                                TListeTestContexte::StaticClass(), TListeTestSelecteur::StaticClass(),
                                TListeTestImpact::StaticClass(), TListeTestSeTue::StaticClass()});
            registered = true;
        }
        CreateCibleInfoLauncher();
        Journal = XalNew<TListeTestJournal>();
    }
    // Killing the units ends the timed orders that still point at the journal, so the journal is
    // freed after them. The launcher is released once no projectile is left.
    void TearDown() override {
        KillMapUnits();
        Collect();
        ReleaseCibleInfoLauncher();
        XalFreeAndNil(Journal);
        LaunchFixture::TearDown();
    }
    // The launch on the unit's brain, as the graphic characteristics launch.
    void Run(TEffetDescriptor* d, TunitBalise* u) {
        TEffetContextParam* c = u->CreateEffetContextParam();
        c->SetOwnerMobile(u->GetMobilePosition());
        GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(d, u->GetMobilePosition(), c, Journal);
    }
    // Markers and projectiles are units as well, so tests compare this number with one taken
    // earlier instead of expecting a fixed count. No list yet means 0.
    static int CountUnits() {
        TUnitXalList* l = GetUnitXalList();
        return l ? l->GetCount() : 0;
    }
    static bool Over(TunitBalise* u) { return u->GetMobilePosition()->GetOrderCerveau()->CountFils() == 0; }
    // Joins the marks with commas in the order they were made, so one string comparison checks
    // both content and order.
    std::string Marks() const {
        std::string s;
        for (const std::string& m : Journal->Marks) s += (s.empty() ? "" : ",") + m;
        return s;
    }
    TListeTestJournal* Journal = nullptr;
};

std::string ReadListDemo() {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    std::string text;
    if (root) platform::ReadWholeFile(std::string(root) + "/data/Kardun/DataLight/Effet/Demo/EffetsListes.qdl", text);
    return text;
}

// A fixed generator so that draws are repeatable.
class TListeTestRandom : public TXalRandomGenerator {
public:
    int32_t Next(int32_t range) override {
        // Unsigned arithmetic wraps modulo 2^32, which is well defined. The shift drops the lowest
        // bits, which repeat quickly in a generator of this kind. From the seed 7 the state
        // becomes 3429651764, and a draw with range 4 gives 1.
        State = State * 1103515245u + 12345u;
        // An empty range gives 0 and avoids a division by zero, but the state has moved on by one
        // step all the same.
        return range <= 0 ? 0 : int32_t((State >> 8) % uint32_t(range));
    }
    uint32_t State = 7;
};

class ScopedRandom {
public:
    // The swap is undone in the destructor, so the old generator comes back even when a failed
    // ASSERT leaves the test early.
    ScopedRandom() { FOld = SetXalRandomGenerator(&Generator); }
    ~ScopedRandom() { SetXalRandomGenerator(FOld); }
    // Public so that a test can compare State before and after a launch to see whether anything
    // was drawn.
    TListeTestRandom Generator;

private:
    TXalRandomGenerator* FOld = nullptr;
};

// Put at the front of most of the loaded texts. A, B and C are instant; Court lasts 1 s and Long 2
// s, the durations from which the turn counts below are worked out. The last line ends with a
// newline so that a test can append its own objects.
const char* kMarks =
    "object A : TListeTestMarque Nom = 'A' end\n"
    "object B : TListeTestMarque Nom = 'B' end\n"
    "object C : TListeTestMarque Nom = 'C' end\n"
    "object Court : TListeTestDuree Nom = 'court' Duree = 1 Priorite = 2 end\n"
    "object Long : TListeTestDuree Nom = 'long' Duree = 2 Priorite = 2 end\n";

}  // namespace

XAL_IMPLEMENT_CLASS(TListeTestJournal)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TListeTestMarque)
void TListeTestMarque::BindProperties(TPropertyBinder<TListeTestMarque>& b) { b.prop("Nom", &TListeTestMarque::Nom); }
XAL_IMPLEMENT_CLASS(TListeTestDureeOrder)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TListeTestDuree)
void TListeTestDuree::BindProperties(TPropertyBinder<TListeTestDuree>& b) {
    // Binds the fields that this class adds; Priorite, which the texts also set, is inherited.
    b.prop("Duree", &TListeTestDuree::Duree);
    b.prop("Nom", &TListeTestDuree::Nom);
}
XAL_IMPLEMENT_CLASS(TListeTestRunTime)
XAL_IMPLEMENT_CLASS(TListeTestContexte)
XAL_IMPLEMENT_CLASS(TListeTestSelecteur)
XAL_IMPLEMENT_CLASS(TListeTestCibleInfo)
XAL_IMPLEMENT_CLASS(TListeTestCibleLigne)
XAL_IMPLEMENT_CLASS(TListeTestImpact)
XAL_IMPLEMENT_CLASS(TListeTestSeTue)
XAL_IMPLEMENT_CLASS(TListeTestIdDatabase)

// ---------------------------------------------------------------------------------------------
// Lists

TEST_F(EffectLists, ASequenceOfInstantEffectsRunsInOrderWithinItsStartTurn) {
    // The list is not in alphabetical order, so the marks show that the list decides the sequence
    // and not the order in which the objects were loaded.
    Load(std::string(kMarks) + "object S : TEffetSequentiel EffetList = [C, A, B] end\n"
                               "object Vide : TEffetSimultane end\n");
    TunitBalise* u = NewUnit();
    Run(Find<TEffetDescriptor>("S"), u);
    EXPECT_EQ(Marks(), "C,A,B");
    // No turn has been run: the three instant effects and the list itself ended inside the launch.
    EXPECT_TRUE(Over(u));
    // An empty list (reported at load) builds nothing and ends at once.
    Run(Find<TEffetDescriptor>("Vide"), u);
    EXPECT_TRUE(Over(u));
}

TEST_F(EffectLists, SimultaneousWaitsForTheLongestCompetitionForTheShortest) {
    Load(std::string(kMarks) + "object Ensemble : TEffetSimultane EffetList = [Court, Long] end\n"
                               "object Course : TEffetCompetition EffetList = [Long, Court] end\n");
    struct Case {
        const char* list;
        double endsAfter;
        const char* marks;
    };
    for (const Case& c : {Case{"Ensemble", 2.0, "court fin,long fin"}, Case{"Course", 1.0, "court fin"}}) {
        SCOPED_TRACE(c.list);
        Journal->Marks.clear();
        TunitBalise* u = NewUnit();
        const double start = GameTime();
        Run(Find<TEffetDescriptor>(c.list), u);
        while (!Over(u) && GameTime() - start < 5) Turn();
        // The tolerance is a little more than one turn, because an end can be noticed only at a
        // turn.
        EXPECT_NEAR(GameTime() - start, c.endsAfter, 0.06);
        // Two more seconds, long enough for the loser of the competition to reach its 2 s if it
        // had been left running; its mark would then appear.
        for (int i = 0; i < 40; ++i) Turn();
        EXPECT_EQ(Marks(), c.marks) << "the loser of a competition is killed, not finished";
        // Each case gets its own unit, so nothing left from one list can affect the timing of the
        // next.
        u->Kill();
        Collect();
    }
}

TEST_F(EffectLists, ListsWhoseChildrenDieStillEnd) {
    Load(std::string(kMarks) + "object Ensemble : TEffetSimultane EffetList = [Long, A] end\n"
                               "object S : TEffetSequentiel EffetList = [Court, B] end\n"
                               "object SeTue : TListeTestSeTue end\n"
                               "object Suicidaires : TEffetSimultane EffetList = [SeTue, SeTue] end\n");
    // A child killed where it runs (its unit's death kills the whole tree with the mobile).
    TunitBalise* u = NewUnit();
    Run(Find<TEffetDescriptor>("Ensemble"), u);
    EXPECT_EQ(Marks(), "A");
    TOrderCerveauSimultane* brain = u->GetMobilePosition()->GetOrderCerveau();
    // A has ended within the launch, but the list stays because a simultaneous list waits for its
    // last child.
    EXPECT_EQ(brain->CountFils(), 1) << "the long child still runs";
    for (int i = 0; i < 10; ++i) Turn();
    u->Kill();
    Collect();
    // Together with the ten turns before the death this goes past the 2 s of the long child, so a
    // surviving order would have written its end.
    for (int i = 0; i < 40; ++i) Turn();
    EXPECT_EQ(Marks(), "A") << "no end after the unit's death";

    // The sequence goes on after its timed child.
    TunitBalise* v = NewUnit();
    Run(Find<TEffetDescriptor>("S"), v);
    // A limit of 25 turns, 1.25 s, for a child of 1 s. The journal was not cleared, so the
    // expected marks begin with the earlier A.
    for (int i = 0; i < 25 && !Over(v); ++i) Turn();
    EXPECT_EQ(Marks(), "A,court fin,B");
    EXPECT_TRUE(Over(v));

    // Children that kill themselves at their start leave a simultaneous list with nothing to
    // wait for.
    Run(Find<TEffetDescriptor>("Suicidaires"), v);
    EXPECT_TRUE(Over(v));
}

TEST_F(EffectLists, RandomCombinationsDrawByWeight) {
    // Replaces the generator before anything is drawn, so the counts below are the same on every
    // run.
    ScopedRandom random;
    Load(std::string(kMarks) +
         "object A3 : TListeTestMarque Nom = 'A' PoidsPourProba = 3 end\n"
         "object B1 : TListeTestMarque Nom = 'B' PoidsPourProba = 1 end\n"
         "object Un : TEffetRandomCombinaisonSequentiel EffetList = [A3, B1] NbElement = 1 end\n"
         "object ParDefaut : TEffetRandomCombinaisonSequentiel EffetList = [A3, B1] end\n"
         "object SansDoublon : TEffetRandomCombinaisonSimultane EffetList = [A, B, C] NbElement = 5 end\n"
         "object Zero : TEffetRandomCombinaisonSequentiel EffetList = [A, B, C] end\n");
    TunitBalise* u = NewUnit();

    // Weights 3 and 1: the first about three times in four.
    for (int i = 0; i < 400; ++i) Run(Find<TEffetDescriptor>("Un"), u);
    std::map<std::string, int> counts;
    for (const std::string& m : Journal->Marks) ++counts[m];
    EXPECT_EQ(Journal->Marks.size(), 400u);
    EXPECT_NEAR(counts["A"], 300, 30);

    // NbElement 0 and RandomNbElement 0 load as one element with repetition allowed.
    auto* d = Find<TEffetRandomCombinaison>("ParDefaut");
    EXPECT_EQ(d->NbElement, 1);
    EXPECT_TRUE(d->DoublonPossible);

    // Without repetition, five asked of three: each once, whatever the permutation kept.
    for (int launch = 0; launch < 4; ++launch) {
        Journal->Marks.clear();
        Run(Find<TEffetDescriptor>("SansDoublon"), u);
        std::vector<std::string> m = Journal->Marks;
        // The order of the draw is random and not what is tested here, so the marks are sorted
        // first.
        std::sort(m.begin(), m.end());
        EXPECT_EQ(m, (std::vector<std::string>{"A", "B", "C"}));
    }

    // Weights of 0 in data load as 1: every element can come.
    counts.clear();
    Journal->Marks.clear();
    // Three equal weights give about 100 each over 300 launches. The limit of 60 is far below
    // that, but a weight left at 0 could not reach it.
    for (int i = 0; i < 300; ++i) Run(Find<TEffetDescriptor>("Zero"), u);
    for (const std::string& m : Journal->Marks) ++counts[m];
    for (const char* k : {"A", "B", "C"}) EXPECT_GT(counts[k], 60) << k;
    EXPECT_TRUE(Over(u));
}

// A generator whose every draw is one value (taken modulo the range).
class TListeTestDrawOf : public TXalRandomGenerator {
public:
    // Reduces the chosen value like a real draw. PickByWeight can have a sum of 0, and then the
    // answer is 0.
    int32_t Next(int32_t range) override { return range <= 0 ? 0 : Value % range; }
    int32_t Value = 0;
};

TEST_F(EffectLists, TheWeightedPickTakesTheFirstSpanThatHoldsOrStartsAtTheDraw) {
    Load(kMarks);
    auto* a = Find<TListeTestMarque>("A");
    auto* b = Find<TListeTestMarque>("B");
    auto* c = Find<TListeTestMarque>("C");
    auto* list = XalNew<TNewList>();
    for (TEffetDescriptor* e : {static_cast<TEffetDescriptor*>(a), static_cast<TEffetDescriptor*>(b),
                                static_cast<TEffetDescriptor*>(c)})
        list->Add(e);
    TListeTestDrawOf draw;
    // Installed by hand, not through ScopedRandom, so it must be put back before draw goes out of
    // scope.
    TXalRandomGenerator* old = SetXalRandomGenerator(&draw);
    struct Case {
        int32_t wa, wb, wc, a;
        int picked;
    };
    // a: the draw in 0 .. sum - 1 (0 when the sum is 0).
    const Case cases[] = {
        {2, 0, 3, 0, 0}, {2, 0, 3, 1, 0}, {2, 0, 3, 2, 1},  // B, of no weight, on the 2 before it
        {2, 0, 3, 3, 2}, {2, 0, 3, 4, 2},
        {0, 1, 0, 0, 0},  // a first element of weight 0 whenever the draw is 0
        {1, 0, 1, 1, 1},  // C never: B takes the draw that starts its span
        {0, 0, 0, 0, 0},  // every weight 0: the first
        {3, 1, 0, 3, 1},
    };
    // With weights 2, 0, 3 the sum is 5: A covers 0 and 1, B is an empty span at 2, and C covers 2
    // to 4. Draw 2 goes to B because its span starts there and it is met before C; draw 3 goes to
    // C. With 3, 1, 0 the draw 3 is where B starts.
    for (const Case& k : cases) {
        // The weights are written after loading, because loading turns a 0 on a plain effect into
        // 1.
        a->PoidsPourProba = k.wa, b->PoidsPourProba = k.wb, c->PoidsPourProba = k.wc;
        draw.Value = k.a;
        EXPECT_EQ(TEffetRandomCombinaison::PickByWeight(list, 3), k.picked)
            << "weights " << k.wa << "," << k.wb << "," << k.wc << " draw " << k.a;
    }
    // Among the first two only, as the draw without repetition narrows its list.
    a->PoidsPourProba = 0, b->PoidsPourProba = 0, c->PoidsPourProba = 5;
    draw.Value = 0;
    // The count limits the sum as well as the choice. C's weight of 5 is left out, the sum is 0
    // and the first element is taken.
    EXPECT_EQ(TEffetRandomCombinaison::PickByWeight(list, 2), 0);
    SetXalRandomGenerator(old);
    // Frees the list but not its elements, which belong to the loaded objects.
    XalFree(list);
}

TEST_F(EffectLists, WeightsOfZeroInARandomCombinationAsTheGameDrawsThem) {
    ScopedRandom random;
    // A modificator keeps its weight of 0 from data; a plain effect's 0 loads as 1.
    Load(std::string(kMarks) +
         "object Teinte : TScaleModificator DureeEnSecondes = 1 ScaleX = 1 PoidsPourProba = 0 end\n"
         "object Plain : TListeTestMarque Nom = 'P' PoidsPourProba = 0 end\n");
    EXPECT_EQ(Find<TEffetDescriptor>("Teinte")->PoidsPourProba, 0);
    EXPECT_EQ(Find<TEffetDescriptor>("Plain")->PoidsPourProba, 1);
    auto* a = Find<TListeTestMarque>("A");
    auto* b = Find<TListeTestMarque>("B");
    auto* c = Find<TListeTestMarque>("C");
    // Built in code so that its elements can be given weights of 0 after they are loaded.
    auto* r = XalNew<TEffetRandomCombinaisonSequentiel>();
    r->EffetList = XalNew<TNewList>();
    for (TEffetDescriptor* e : {static_cast<TEffetDescriptor*>(a), static_cast<TEffetDescriptor*>(b),
                                static_cast<TEffetDescriptor*>(c)})
        r->EffetList->Add(e);
    // The load step is called by hand, since this object does not come from text. It turns the
    // unset count into one element per launch, which the totals below depend on.
    r->XalLoaded();
    TunitBalise* u = NewUnit();
    // Weights 1, 2, 0: the draw is 0, 1 or 2; C (nothing before it but 3) never comes, A on 0, B on 1 and 2.
    a->PoidsPourProba = 1, b->PoidsPourProba = 2, c->PoidsPourProba = 0;
    for (int i = 0; i < 90; ++i) Run(r, u);
    std::map<std::string, int> counts;
    for (const std::string& m : Journal->Marks) ++counts[m];
    EXPECT_EQ(counts["C"], 0);
    // One draw in three over 90 launches is about 30. The wide margin leaves room for how this
    // particular generator falls.
    EXPECT_NEAR(counts["A"], 30, 15);
    EXPECT_EQ(counts["A"] + counts["B"], 90);
    // Weights 0, 1, 0: the draw is always 0, which starts A's span.
    a->PoidsPourProba = 0, b->PoidsPourProba = 1;
    Journal->Marks.clear();
    for (int i = 0; i < 20; ++i) Run(r, u);
    EXPECT_EQ(std::count(Journal->Marks.begin(), Journal->Marks.end(), "A"), 20);
    // All of no weight: the first, every time.
    b->PoidsPourProba = 0;
    Journal->Marks.clear();
    for (int i = 0; i < 20; ++i) Run(r, u);
    EXPECT_EQ(std::count(Journal->Marks.begin(), Journal->Marks.end(), "A"), 20);
    // The combination was not made by Load, so the test frees it.
    XalFree(r);
}

TEST_F(EffectLists, ARandomCombinationBuildsAtMostItsCapPerLaunch) {
    ScopedRandom random;
    // Both numbers are the largest 32-bit integer, so adding them in 32 bits would overflow. The
    // count must come out at the cap instead of wrapping to a negative number.
    Load(std::string(kMarks) +
         "object Enorme : TEffetRandomCombinaisonSimultane EffetList = [A] NbElement = 2147483647\n"
         "  RandomNbElement = 2147483647 DoublonPossible = True end\n");
    TunitBalise* u = NewUnit();
    Run(Find<TEffetDescriptor>("Enorme"), u);
    EXPECT_EQ(int64_t(Journal->Marks.size()), TEffetRandomCombinaison::kMaxElementsPerLaunch);
    // The children are instant, so even a launch at the cap is over without a turn.
    EXPECT_TRUE(Over(u));
}

TEST_F(EffectLists, TheFrameRateBandAndTheInvisibilityGate) {
    Load(std::string(kMarks) +
         "object Lent : TEffetSequentiel EffetList = [A] LimitMinFPS = 25 end\n"
         "object Rapide : TEffetSequentiel EffetList = [B] LimitMaxFPS = 25 end\n"
         "object SiVisible : TEffetSequentiel EffetList = [C] DoNothingSiInvisible = True end\n");
    // Run is not given the controller: once it exists, the lists take the length of the last turn
    // from it.
    auto* ctl = XalNew<TTaskControler>();
    // 1 / 0.05 = 20 is below 25, so the list with a minimum of 25 is skipped and the one with a
    // maximum of 25 plays. At 0.02 s the rate is 50 and the two change places.
    ctl->SetDureeTourPrecedentEnSec(0.05f);  // 20 frames per second
    TunitBalise* u = NewUnit();
    Run(Find<TEffetDescriptor>("Lent"), u);
    Run(Find<TEffetDescriptor>("Rapide"), u);
    EXPECT_EQ(Marks(), "B");
    ctl->SetDureeTourPrecedentEnSec(0.02f);  // 50
    Run(Find<TEffetDescriptor>("Lent"), u);
    Run(Find<TEffetDescriptor>("Rapide"), u);
    EXPECT_EQ(Marks(), "B,A");
    EXPECT_TRUE(Over(u)) << "a skipped list ends in its start turn";
    XalFree(ctl);

    Journal->Marks.clear();
    Run(Find<TEffetDescriptor>("SiVisible"), u);
    EXPECT_EQ(Marks(), "C");
    // Hides the mobile and not the list: the same list that has just played is now skipped.
    u->GetMobilePosition()->SetHidden(true);
    Run(Find<TEffetDescriptor>("SiVisible"), u);
    EXPECT_EQ(Marks(), "C") << "out of sight: nothing";
    EXPECT_TRUE(Over(u));
}

TEST_F(EffectLists, AListPlayedOnlyInViewDrawsFromThePresentationsGenerator) {
    // Such a list plays or not by what is on screen: were its picks the simulation's, the view
    // would change the match.
    ScopedRandom simulation;
    TListeTestRandom view;
    // Another seed than the simulation's, so the two generators hold different states from the
    // start.
    view.State = 3;
    TXalRandomGenerator* oldView = SetXalVisualRandomGenerator(&view);
    Load(std::string(kMarks) +
         "object VueHasard : TEffetRandomCombinaisonSequentiel EffetList = [A, B, C] NbElement = 2 "
         "DoNothingSiInvisible = True end\n"
         "object Hasard : TEffetRandomCombinaisonSequentiel EffetList = [A, B, C] NbElement = 2 end\n");
    TunitBalise* u = NewUnit();
    // The state works as a witness of draws. With an even multiplier less one and an odd
    // increment, a step cannot leave it unchanged, so an equal state means that nothing was drawn
    // in between, short of a full period.
    const uint32_t simulationBefore = simulation.Generator.State, viewBefore = view.State;
    Run(Find<TEffetDescriptor>("VueHasard"), u);
    EXPECT_EQ(Journal->Marks.size(), 2u);
    EXPECT_EQ(simulation.Generator.State, simulationBefore);
    EXPECT_NE(view.State, viewBefore);
    // The generator is swapped just for the draws of the gated list. If it stayed swapped, the
    // next list would take its picks from the view.
    EXPECT_EQ(&XalRandomGenerator(), &simulation.Generator) << "the simulation's generator is back";
    // Without the gate the picks are the simulation's.
    Run(Find<TEffetDescriptor>("Hasard"), u);
    EXPECT_EQ(Journal->Marks.size(), 4u);
    EXPECT_NE(simulation.Generator.State, simulationBefore);
    // The view's generator is a local variable, so the global pointer must be put back before the
    // test returns.
    SetXalVisualRandomGenerator(oldView);
}

TEST_F(EffectLists, RunTimeContextsAreFoundByTheirList) {
    Load(std::string(kMarks) + "object Ctx : TListeTestContexte end\n"
                               "object Interne : TEffetSequentiel EffetList = [A] end\n"
                               "object Externe : TEffetSequentiel EffetList = [Interne] Context = Ctx end\n");
    TunitBalise* u = NewUnit();
    auto* externe = Find<TEffetDescriptor>("Externe");
    auto* interne = Find<TEffetDescriptor>("Interne");
    // An order deep in the tree sees the context of the enclosing list that has one.
    Run(externe, u);
    ASSERT_EQ(Journal->Contexts.size(), 1u);
    EXPECT_EQ(Journal->Contexts[0], "TListeTestRunTime");

    // Asked by descriptor: the list that runs it, or nil when none does.
    auto* brain = u->GetMobilePosition()->GetOrderCerveau();
    // An order for the outer list is built directly under the brain, with no children or launch
    // parameter, so that the search can be tried from a known place.
    auto* outer = TOrder_NewEffetForEffetAvecList::Create(TOrder_NewEffetSequentiel::StaticClass(), brain, nullptr,
                                                          nullptr, static_cast<TEffetAvecListEtSupport*>(externe),
                                                          nullptr, u->GetMobilePosition());
    outer->SetContext(XalNew<TListeTestRunTime>());
    auto* leaf = TContainerOrder::CreateWithPere<TContainerOrder>(outer);
    EXPECT_EQ(TOrder_NewEffetForEffetAvecList::FindRunTimeContext(leaf, externe), outer->GetContext());
    // The inner list is an element of the outer descriptor, but no order is running it here. The
    // answer must be null and not the nearest context.
    EXPECT_EQ(TOrder_NewEffetForEffetAvecList::FindRunTimeContext(leaf, interne), nullptr);
    outer->Kill();
}

TEST_F(EffectLists, ARestoredSimultaneousListResumesItsChildrenAndRebuildsItsContext) {
    // Describes a game saved in mid-flight: both timers have used 0.5 s, so 0.5 s is left of the
    // first and 1.5 s of the second. The list refers to its descriptor and holds the two orders.
    Load(std::string(kMarks) +
         "object Ctx : TListeTestContexte end\n"
         "object Ensemble : TEffetSimultane EffetList = [A, B] Context = Ctx end\n"
         "object T1 : TOrder_NewEffet_WithTimer _Published_DureeEnSecondes = 1\n"
         "  _Published_DureeActuelEnSecondes = 0.5 _Published_NotFirstTimer = True _Published_NumeroCalque = 2\n"
         "  _Published_IsInRun = True end\n"
         "object T2 : TOrder_NewEffet_WithTimer _Published_DureeEnSecondes = 2\n"
         "  _Published_DureeActuelEnSecondes = 0.5 _Published_NotFirstTimer = True _Published_NumeroCalque = 2\n"
         "  _Published_IsInRun = True end\n"
         "object Liste : TOrder_NewEffetSimultanee _Published_EffetDescriptor = Ensemble\n"
         "  _Published_OrderList = [T1, T2] _Published_IsInRun = True end\n");
    auto* liste = Find<TOrder_NewEffetSimultanee>("Liste");
    ASSERT_NE(liste, nullptr);
    EXPECT_TRUE(liste->IsRestored());
    // The restored tree is the unit's from now on, as a loaded game's is: its orders end there.
    std::vector<TSuperXalObject*>& loaded = Instance->LoadedObjects;
    // Takes the orders out of the fixture's list of loaded objects while the descriptors stay in
    // it. Left there, the orders would have two owners, the fixture and the unit's brain.
    loaded.erase(std::remove_if(loaded.begin(), loaded.end(),
                                [](TSuperXalObject* o) { return dynamic_cast<TContainerOrder*>(o) != nullptr; }),
                 loaded.end());
    TunitBalise* u = NewUnit();
    TOrderCerveauSimultane* brain = u->GetMobilePosition()->GetOrderCerveau();
    // The order needs its parent before it is resumed: the context is rebuilt for the unit found
    // through the brain.
    liste->AttachToPere(brain);
    TContainerOrder::ResumeOrder(liste);
    EXPECT_NE(dynamic_cast<TListeTestRunTime*>(liste->GetContext()), nullptr);
    EXPECT_EQ(liste->CountFils(), 2) << "the children came with the order, none is built again";
    EXPECT_EQ(Marks(), "");
    const double start = GameTime();
    while (!Over(u) && GameTime() - start < 5) Turn();
    // Counted from the resume, the longer timer has 2 - 0.5 = 1.5 s to go. A restart from zero
    // would take 2 s.
    EXPECT_NEAR(GameTime() - start, 1.5, 0.06) << "the rest of the longer child";
}

// ---------------------------------------------------------------------------------------------
// Effects on selected targets

TEST_F(EffectLists, EffectsOnSelectedTargetsWaitForTheirCopies) {
    Load(std::string(kMarks) +
         "object Sel : TListeTestSelecteur end\n"
         "object Attendre : TEffetDescriptorSurCible Cible = Sel Effet = Long end\n"
         "object Oublier : TEffetDescriptorSurCible Cible = Sel Effet = Long Instantane = True end\n"
         "object Racine : TEffetSequentiel EffetList = [Attendre, A] end\n"
         "object RacineOubli : TEffetSequentiel EffetList = [Oublier, B] end\n");
    auto* sel = Find<TListeTestSelecteur>("Sel");
    TunitBalise* source = NewUnit();
    std::vector<TunitBalise*> targets = {NewUnit({1100, 1000, 0}), NewUnit({1200, 1000, 0}), NewUnit({1300, 1000, 0})};
    sel->Units = targets;

    // Waiting: A comes after the three copies; each runs in its target's brain.
    Run(Find<TEffetDescriptor>("Racine"), source);
    // The copies run in the brains of the targets, while the source keeps the order that waits for
    // them.
    for (TunitBalise* t : targets) EXPECT_FALSE(Over(t));
    for (int i = 0; i < 10; ++i) Turn();
    targets[1]->Kill();  // a copy that dies where it runs counts as ended
    Collect();
    // Looks for a capital A, which does not occur in "long fin". With the ten turns already run,
    // the limit is well beyond the 2 s of the copies.
    for (int i = 0; i < 45 && Marks().find('A') == std::string::npos; ++i) Turn();
    // Two ends for three copies: the killed one writes nothing, yet the waiting order must count
    // it as finished or A would never come.
    EXPECT_EQ(Marks(), "long fin,long fin,A");
    EXPECT_TRUE(Over(source));

    // Launched and forgotten: the next element at once, the copies run on.
    Journal->Marks.clear();
    // The killed target is taken out first, because its unit has been collected and must not be
    // selected again.
    sel->Units = {targets[0], targets[2]};
    Run(Find<TEffetDescriptor>("RacineOubli"), source);
    EXPECT_EQ(Marks(), "B");
    EXPECT_TRUE(Over(source));
    // The copies have outlived the list that launched them; 2.25 s is enough for their 2 s.
    for (int i = 0; i < 45; ++i) Turn();
    EXPECT_EQ(Marks(), "B,long fin,long fin");
}

TEST_F(EffectLists, KillingTheSelectingOrderKillsTheCopies) {
    Load(std::string(kMarks) + "object Sel : TListeTestSelecteur end\n"
                               "object Attendre : TEffetDescriptorSurCible Cible = Sel Effet = Long end\n"
                               "object Rien : TEffetDescriptorSurCible Cible = Sel Effet = A end\n");
    auto* sel = Find<TListeTestSelecteur>("Sel");
    TunitBalise* source = NewUnit();
    TunitBalise* a = NewUnit({1100, 1000, 0});
    TunitBalise* b = NewUnit({1200, 1000, 0});
    TunitBalise* dead = NewUnit({1300, 1000, 0});
    sel->Units = {a, dead, b};
    // Killed without a Collect before the launch, so the selector still hands out a pointer that
    // can be read to a unit that is dead.
    dead->Kill();  // dead targets are skipped
    Run(Find<TEffetDescriptor>("Attendre"), source);
    EXPECT_FALSE(Over(a));
    EXPECT_FALSE(Over(b));
    for (int i = 0; i < 5; ++i) Turn();
    source->Kill();
    Collect();
    // The death of the source reaches the brains of other units: its selecting order takes its
    // copies along.
    EXPECT_TRUE(Over(a));
    EXPECT_TRUE(Over(b));
    // Longer than the 2 s that the copies had to run, so a survivor would have left a mark.
    for (int i = 0; i < 50; ++i) Turn();
    EXPECT_EQ(Marks(), "") << "the copies never end on their own";

    // A selection that finds nothing finishes the order at once.
    TunitBalise* s2 = NewUnit();
    // Also drops the pointers to units that may have been freed by the Collect above.
    sel->Units.clear();
    Run(Find<TEffetDescriptor>("Attendre"), s2);
    EXPECT_TRUE(Over(s2));
}

TEST_F(EffectLists, ACopyFindsTheSelectingListsContextAndPositionCopiesStayPut) {
    Load(std::string(kMarks) +
         "object Sel : TListeTestSelecteur end\n"
         "object Ctx : TListeTestContexte end\n"
         "object SurCible : TEffetDescriptorSurCible Cible = Sel Effet = A end\n"
         "object Racine : TEffetSequentiel EffetList = [SurCible] Context = Ctx end\n"
         "object Duree : TEffetSequentiel EffetList = [Court, B] end\n"
         "object Lieu : TEffetDescriptorSurCiblePosition Cible = Sel Effet = Duree end\n");
    auto* sel = Find<TListeTestSelecteur>("Sel");
    TunitBalise* source = NewUnit();
    TunitBalise* target = NewUnit({1500, 1700, 0});
    sel->Units = {target};
    Run(Find<TEffetDescriptor>("Racine"), source);
    // An ASSERT, since the lines below read the first entry.
    ASSERT_EQ(Journal->Contexts.size(), 1u);
    EXPECT_EQ(Journal->Contexts[0], "TListeTestRunTime") << "the search goes on from the copy into the selecting tree";
    EXPECT_EQ(Journal->Places[0].x, 1500.0f) << "the copy runs on the target";

    // The position variant plays where the target stood at launch, on a marker that goes after.
    Journal->Marks.clear();
    Journal->Places.clear();
    const int before = CountUnits();
    Run(Find<TEffetDescriptor>("Lieu"), source);
    // The one extra unit is the marker that carries the copy in place of the target.
    EXPECT_EQ(CountUnits(), before + 1);
    // Moves the target while the copy is still in its first second; a copy tied to the target
    // would then report 2000 for B.
    target->SetPosition({2000, 2000, 0});
    for (int i = 0; i < 25 && Journal->Marks.size() < 2; ++i) Turn();
    ASSERT_EQ(Marks(), "court fin,B");
    // The first place recorded is that of B, as the timed effect before it leaves a mark but no
    // place.
    EXPECT_EQ(Journal->Places[0].x, 1500.0f);
    EXPECT_EQ(Journal->Places[0].y, 1700.0f);
    // The dead marker is still in the unit list until it is collected, so the count is read after
    // that.
    Collect();
    EXPECT_EQ(CountUnits(), before) << "the marker ends with its copy";
    EXPECT_TRUE(Over(source));
}

// ---------------------------------------------------------------------------------------------
// Projectiles

TEST_F(EffectLists, AProjectileFliesOnAfterItsShooterDiesAndItsTargetInfoDiesWithIt) {
    Load(std::string(kMarks) + "object Touche : TListeTestImpact end\n"
                               "object Vol : TEffetSequentiel EffetList = [Court, Touche] end\n"
                               "object Tir : TEffetImpact Effet = Vol end\n");
    auto* camp = TCamp::CreateNamed("Rouge", 0);
    TunitBalise* shooter = NewUnit({1000, 1000, 0}, camp);
    TunitBalise* target = NewUnit({3000, 1000, 0});
    int impacts = 0;
    auto* info = static_cast<TListeTestCibleInfo*>(TCibleInfo::Create(shooter, TListeTestCibleInfo::StaticClass()));
    info->Cible = target;
    info->Impacts = &impacts;

    // Taken after the shooter and the target exist, so both are included in it.
    const int before = CountUnits();
    TOrderCerveauSimultane* brain =
        GetCibleInfoLauncher()->LaunchProjectile(Find<TEffetDescriptor>("Tir"), {1000, 1000, 100}, {1, 0, 0}, info);
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(CountUnits(), before + 1);
    auto* projectile = dynamic_cast<TUnitBaliseProjectile*>(info->GetProjectileMobile()->GetUnitBalise());
    ASSERT_NE(projectile, nullptr);
    EXPECT_EQ(projectile->GetCamp(), camp) << "the shooter's camp";

    // A quarter of a second, so both units die while the one-second first part of the flight is
    // still running.
    for (int i = 0; i < 5; ++i) Turn();
    shooter->Kill();
    target->Kill();  // the target dies in flight: the shot goes to its last place
    Collect();
    // The shooter is freed by now; the target information must have let go of it and not keep the
    // old pointer.
    EXPECT_EQ(info->GetShooter(), nullptr);
    for (int i = 0; i < 25 && impacts == 0; ++i) Turn();
    EXPECT_EQ(impacts, 1);
    // Read before the Collect below, after which the object may no longer exist.
    EXPECT_TRUE(info->IsXalDead()) << "the target information died with the projectile's effect";
    Collect();
    // The shooter and the target were part of the first count and are gone, and the projectile
    // adds nothing: hence two fewer.
    EXPECT_EQ(CountUnits(), before - 2) << "the projectile ended with its effect";
    XalFree(camp);  // no unit is left in it
}

// The default projectile: the support flies the target information's trajectory at the effect's
// speed, its look (a child) ending on its own, then the impact takes the projectile over; without
// an impact, or killed in flight, the projectile dies with the flight.
TEST_F(EffectLists, ADefaultProjectileFliesItsTrajectoryThenItsImpactTakesItOver) {
    Load(std::string(kMarks) + "object Touche : TListeTestImpact end\n"
                               "object Impact : TEffetImpact Effet = Touche end\n"
                               "object Obus : TEffetProjectileDefaut Vitesse = 50 EffetImpact = Impact EffetFils = Court end\n"
                               "object SansImpact : TEffetProjectileDefaut Vitesse = 50 end\n");
    // The missing impact is reported at load but does not stop the effect from being launched
    // below.
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_NE(Shown().front().find("SansImpact EffetImpact n'est pas initialisé"), std::string::npos) << Shown().front();
    struct Case {
        const char* Effet;
        bool KilledInFlight;
        int Impacts;
    };
    // A flight that ends in an impact, one that has none, and one cut short. Just the first may
    // count a hit.
    for (const Case& c : {Case{"Obus", false, 1}, Case{"SansImpact", false, 0}, Case{"Obus", true, 0}}) {
        SCOPED_TRACE(std::string(c.Effet) + (c.KilledInFlight ? " killed in flight" : ""));
        int impacts = 0;
        // No shooter is needed here. The line class also serves as the trajectory, so the
        // projectile gets both its target and its path from the same object.
        auto* info = static_cast<TListeTestCibleLigne*>(TCibleInfo::Create(nullptr, TListeTestCibleLigne::StaticClass()));
        info->Start = {1000, 1000, 0};
        info->Impacts = &impacts;
        GetCibleInfoLauncher()->LaunchProjectile(Find<TEffetDescriptor>(c.Effet), info->Start, {1, 0, 0}, info);
        TMobilePosition* projectile = info->GetProjectileMobile();
        ASSERT_NE(projectile, nullptr);
        for (int i = 0; i < 20; ++i) Turn();
        TD3DVector at{};
        projectile->GetPosition(at);
        // 20 turns at speed 50 cover 50 of the 100 units. The margin of 3 allows for one turn of
        // flight, which is 2.5.
        EXPECT_NEAR(at.x, 1050, 3) << "half the line in one second of two";
        if (c.KilledInFlight) projectile->GetUnitBalise()->Kill();
        // The look (one second) has ended: the flight goes on.
        for (int i = 0; i < 5; ++i) Turn();
        EXPECT_EQ(impacts, 0);
        // Killing the projectile must take the target information with it at once, while an
        // ordinary flight keeps it alive past the end of the look.
        EXPECT_EQ(info->IsXalDead(), c.KilledInFlight);
        // Brings the total to 2.5 s, past the 2 s of flight.
        for (int i = 0; i < 25; ++i) Turn();
        EXPECT_EQ(impacts, c.Impacts);
        EXPECT_TRUE(info->IsXalDead()) << "the projectile ends with its flight or its impact";
        Collect();
    }
}

// Whatever the root of a projectile's effect, its target information dies with the effect, once:
// a plain list (the launch holds it), an impact root or a default projectile (each frees it).
TEST_F(EffectLists, ATargetInfoDiesWithItsProjectilesEffectWhateverItsRoot) {
    Load(std::string(kMarks) + "object Touche : TListeTestImpact end\n"
                               "object Vol : TEffetSequentiel EffetList = [Court, Touche] end\n"
                               "object Tir : TEffetImpact Effet = Vol end\n"
                               "object Impact : TEffetImpact Effet = Touche end\n"
                               "object Obus : TEffetProjectileDefaut Vitesse = 50 EffetImpact = Impact end\n");
    // The three roots take different ways to free the target information, and each must do so
    // exactly once.
    for (const char* root : {"Vol", "Tir", "Obus"}) {
        SCOPED_TRACE(root);
        int impacts = 0;
        auto* info = static_cast<TListeTestCibleLigne*>(TCibleInfo::Create(nullptr, TListeTestCibleLigne::StaticClass()));
        info->Start = {1000, 1000, 0};
        info->Impacts = &impacts;
        ASSERT_NE(GetCibleInfoLauncher()->LaunchProjectile(Find<TEffetDescriptor>(root), info->Start, {1, 0, 0}, info),
                  nullptr);
        // Stops as soon as the information is dead, so the checks below read it before it can be
        // collected. The limit of 5 s is beyond the longest case, a flight of 2 s.
        for (int i = 0; i < 100 && !info->IsXalDead(); ++i) Turn();
        EXPECT_EQ(impacts, 1);
        EXPECT_TRUE(info->IsXalDead());
        Collect();
    }
}

TEST_F(EffectLists, KillingTheProjectileKillsItsTargetInfoAndShotsWithoutShooterHaveNoCamp) {
    Load(std::string(kMarks) + "object Tir : TEffetImpact Effet = Long end\n");
    int impacts = 0;
    auto* info = static_cast<TListeTestCibleInfo*>(TCibleInfo::Create(nullptr, TListeTestCibleInfo::StaticClass()));
    info->Point = {2000, 2000, 0};
    info->Impacts = &impacts;
    // Uses the launch meant for impacts; the projectile and its target information must be tied
    // together just as in the other launch.
    TOrderCerveauSimultane* brain =
        GetCibleInfoLauncher()->LaunchImpact(Find<TEffetDescriptor>("Tir"), {0, 0, 0}, {1, 0, 0}, info);
    ASSERT_NE(brain, nullptr);
    TunitBalise* projectile = info->GetProjectileMobile()->GetUnitBalise();
    EXPECT_EQ(projectile->GetCamp(), nullptr);
    EXPECT_EQ(info->GetShooter(), nullptr);
    projectile->Kill();
    // Checked without a turn or a Collect: the information dies within the same Kill, and the
    // effect cut short counts no hit.
    EXPECT_TRUE(info->IsXalDead());
    EXPECT_EQ(impacts, 0);
    Collect();
}

TEST_F(EffectLists, FixedPositionsAndTheirFloors) {
    auto* floor = XalNew<TPlancherKardun>();
    floor->Nom = "Toit";
    // The same place twice, once with a floor and once without, so the difference in the checks
    // comes from the floor alone.
    auto* held = TConcreteXalPosition::Create({1, 2, 3}, floor, {0, 1, 0});
    auto* free = TConcreteXalPosition::Create({1, 2, 3}, nullptr, {0, 1, 0});
    EXPECT_EQ(held->GetPlancher(), floor);
    EXPECT_EQ(free->GetPlancher(), static_cast<TPlancher*>(WorldContext().WorldFloor)) << "no floor given: the world's";
    EXPECT_EQ(held->GetPlancherInfo(), nullptr) << "a floor without carrier has no save form";

    // A floor carried by a unit: saved as the carrier's identifier (given on first need) and the
    // floor's name, found again by them; a name the carrier lacks leaves the world's floor.
    auto* ids = XalNew<TListeTestIdDatabase>();
    auto* carrier = static_cast<TUnitBaliseGeneric*>(NewUnit());
    // Both links are needed: saving goes from the floor to its carrier, and loading goes from the
    // carrier to a floor of that name.
    floor->Porteur = carrier;
    carrier->AddPlancher(floor);
    TPlancherInfo* info = held->GetPlancherInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->PorteurId, nullptr);
    EXPECT_EQ(info->PorteurId->UnitIndex, 1);
    EXPECT_EQ(info->NomPlancher, "Toit");
    // The identifier handed out while saving stays on the carrier, so the saved form will lead
    // back to it.
    EXPECT_EQ(carrier->GetUnitID()->UnitIndex, 1);
    // The floor is called "Toit", so "toit" shows that upper and lower case do not matter, while
    // "Cave" is a name the carrier does not have.
    for (const char* name : {"toit", "Cave"}) {
        auto* copy = XalNew<TPlancherInfo>();
        copy->PorteurId = XalNew<TUnitID>();
        // Player 3 and index 1 must match the identifier given above, or the carrier would not be
        // found for either name.
        copy->PorteurId->PlayerID = 3;
        copy->PorteurId->UnitIndex = 1;
        copy->NomPlancher = name;
        auto* loaded = XalNew<TConcreteXalPosition>();
        loaded->SetPlancherInfo(copy);
        EXPECT_EQ(loaded->GetPlancher(), std::string(name) == "toit" ? static_cast<TPlancher*>(floor)
                                                                        : static_cast<TPlancher*>(WorldContext().WorldFloor))
            << name;
        XalFree(loaded);
    }

    floor->Kill();
    Collect();
    // Must differ from a position created without a floor, which answers with the world's. A
    // fallback here would silently move the position to the ground.
    EXPECT_EQ(held->GetPlancher(), nullptr) << "a dead floor is no floor, not the world's";

    // A selector's positions are where the targets stand.
    auto* sel = XalNew<TListeTestSelecteur>();
    TunitBalise* u = NewUnit({700, 800, 0});
    sel->Units = {u};
    auto* out = XalNew<TNewList>();
    // The test selector ignores the mobile, the order and the context, so null will do for them.
    sel->SelectPositions(nullptr, nullptr, nullptr, out);
    ASSERT_EQ(out->GetCount(), 1);
    TD3DVector p;
    static_cast<TXalPosition*>(out->GetItem(0))->GetPosition3D(p);
    EXPECT_EQ(p.x, 700.0f);
    EXPECT_EQ(p.y, 800.0f);
    // The position was made for this call, so it is freed along with the list that carried it.
    XalFree(out->GetItem(0));
    XalFree(out);
    XalFree(sel);
    XalFree(held);
    XalFree(free);
    // The carrier dies and is collected before the database that holds its identifier is freed.
    carrier->Kill();
    Collect();
    XalFree(ids);
}

// ---------------------------------------------------------------------------------------------
// Demo data

TEST_F(EffectLists, TheDemoListsLoadAndLaunch) {
    ScopedRandom random;
    const std::string text = ReadListDemo();
    ASSERT_FALSE(text.empty()) << "XAL_TEST_SOURCE_DIR names the source tree";
    Load(text);
    EXPECT_TRUE(Shown().empty());
    TunitBalise* u = NewUnit();
    for (const char* name : {"ListeDemo_Sequence", "ListeDemo_Ensemble", "ListeDemo_Course", "ListeDemo_Tirage",
                             "ListeDemo_TirageSansDoublon"}) {
        SCOPED_TRACE(name);
        auto* d = Find<TEffetDescriptor>(name);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->Check());
        Run(d, u);
        // Over at once, with no turn run: the demo lists are made of instant effects.
        EXPECT_TRUE(Over(u));
    }
    EXPECT_TRUE(Shown().empty());

    // A projectile toward a unit and toward a point: each ends with its effect.
    const int before = CountUnits();
    TunitBalise* target = NewUnit({2000, 1000, 0});
    auto* toUnit = static_cast<TListeTestCibleInfo*>(TCibleInfo::Create(u, TListeTestCibleInfo::StaticClass()));
    int impacts = 0;
    toUnit->Cible = target;
    toUnit->Impacts = &impacts;
    auto* toPoint = static_cast<TListeTestCibleInfo*>(TCibleInfo::Create(u, TListeTestCibleInfo::StaticClass()));
    toPoint->Point = {500, 500, 0};
    toPoint->Impacts = &impacts;
    // Both shots share one effect and one hit counter; they differ in aiming at a living unit and
    // at a bare point.
    for (TCibleInfo* info : {static_cast<TCibleInfo*>(toUnit), static_cast<TCibleInfo*>(toPoint)})
        GetCibleInfoLauncher()->LaunchProjectile(Find<TEffetDescriptor>("ListeDemo_Projectile"), {1000, 1000, 50},
                                                 {1, 0, 0}, info);
    Collect();
    EXPECT_EQ(CountUnits(), before + 1) << "instant flights: the projectiles are gone";

    // The effect on the context's target kills it; the fixed positions are the data's.
    TEffetContextParam* c = u->CreateEffetContextParam();
    c->SetOwnerMobile(u->GetMobilePosition());
    // The effect runs on u, but the unit to be killed is the target named in the context.
    c->SetCibleUnitBalise(target);
    GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(Find<TEffetDescriptor>("ListeDemo_SuicideDeLaCible"),
                                                        u->GetMobilePosition(), c, nullptr);
    EXPECT_TRUE(target->IsXalDead());
    auto* lieux = Find<TPositionFixe_CibleSelectionneur>("ListeDemo_Lieux");
    auto* out = XalNew<TNewList>();
    lieux->SelectPositions(nullptr, nullptr, nullptr, out);
    ASSERT_EQ(out->GetCount(), 1);
    TD3DVector p;
    static_cast<TXalPosition*>(out->GetItem(0))->GetPosition3D(p);
    EXPECT_EQ(p.x, 2040.0f);
    // The position inside comes from the loaded data, so just the list is freed, unlike in the
    // test of the selector's positions.
    XalFree(out);
}

TEST_F(EffectLists, LoadChecksOfLists) {
    Load(std::string(kMarks) +
         "object Inverse : TEffetSequentiel EffetList = [A] LimitMinFPS = 50 LimitMaxFPS = 10 end\n"
         "object Vide : TEffetCompetition end\n");
    // An ASSERT, because the next line reads the first message.
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown()[0], "Erreur dans L'effet [Inverse] de type [TEffetSequentiel]\r\nIl faut LimitMinFPS <= LimitMaxFPS");
    // The check is run once more by hand, so the last message is known to come from this list,
    // whatever was reported while loading.
    Find<TEffetDescriptor>("Vide")->Check();
    EXPECT_EQ(Shown().back(), "Erreur dans l'object : [L'effet [Vide] de type [TEffetCompetition]]\r\n"
                              "EffetList n'est pas défini ou ne contient aucun element.");
}

// Element counts from data are capped at 1,000 a draw and never wrap, whatever the data asks.
TEST_F(EffectLists, ARandomCombinationDrawsAtMostAThousandElements) {
    ScopedRandom random;
    // The two counts fail in different ways: 2000000000 fits in 32 bits and needs the cap alone,
    // while the second pair overflows if the random part is added in 32 bits.
    Load(std::string(kMarks) +
         "object Beaucoup : TEffetRandomCombinaisonSequentiel EffetList = [A] NbElement = 2000000000 "
         "DoublonPossible = True end\n"
         "object Deborde : TEffetRandomCombinaisonSequentiel EffetList = [A] NbElement = 2147483647 "
         "RandomNbElement = 2147483647 DoublonPossible = True end\n");
    TunitBalise* u = NewUnit();
    for (const char* name : {"Beaucoup", "Deborde"}) {
        SCOPED_TRACE(name);
        Journal->Marks.clear();
        Run(Find<TEffetDescriptor>(name), u);
        for (int i = 0; i < 10 && !Over(u); ++i) Turn();
        // The number is written out here instead of using the constant, so a change of the cap
        // makes this test fail.
        EXPECT_EQ(Journal->Marks.size(), 1000u);
    }
}
