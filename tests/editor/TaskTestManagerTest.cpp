// The automated test tasks on the flat test world with a task controller: the limits they keep,
// the units the random kill spares, the switching of their keys, and data without the types
// they build.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tasks/TaskControler.h"
#include "editor/tasktest/TaskTestManager.h"
#include "effects/EffectsContext.h"
#include "foundation/containers/NewList.h"
#include "platform/Random.h"
#include "render/world/graphics/GraphicCarac.h"
#include "render/world/graphics/UnitKindCaracs.h"
#include "tests/units/UnitsFixture.h"

// The units' fixture's identifier database, defined once in this program.
XAL_IMPLEMENT_CLASS(TUnitIdDatabaseForTest)

namespace {

// The fixture puts a stepping controller and an initially empty list of unit types around
// UnitsFixture's flat world. A test first fills the type list through Fighter, Altar or Building,
// then gets the manager, switches its tasks on and steps the controller, since the tasks choose
// what to build from those types.
class TaskTestManagerTest : public UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        // A fixed seed keeps the random draws the same from run to run, so counts reached after a
        // set number of steps can be asserted.
        XalRandomize(7);
        Neutre = TCamp::CreateNamed<TCampNeutre>("Neutre", 0);
        Controler = XalNew<TTaskControler>(50000);
        Controler->SetExactTurns(true);  // no sleep to the end of each turn
        Types = XalNew<TNewList>();
        // The context refers to the list itself, so types that a test adds later through Listed
        // are seen without setting it again.
        EffectsContext().UnitTypes.TypeWarriorList = Types;
    }
    void TearDown() override {
        // The manager and its tasks go first, while the controller and the types they use still
        // exist; Collect then clears the units they killed before anything else is freed.
        TTaskTestManager::ReleaseFiled();
        Collect();
        XalFree(Controler);
        // Reset before the list is freed, so that the context never refers to a freed list.
        EffectsContext().UnitTypes.TypeWarriorList = nullptr;
        XalFree(Types);
        XalFree(Neutre);
        UnitsFixture::TearDown();
    }
    // A listed type: a marine that may be hurt, or another kind.
    TTypeWarrior* Fighter() { return Listed(Type("WKMarine", Carac(true, true, true))); }
    // Shares its factory name with Building; what marks it as an altar is the TGraphicCarac3DAltar
    // in its graphic descriptor.
    TTypeWarrior* Altar() {
        TTypeWarrior* t = Listed(Type("WKNewBatiment", Carac(true, true)));
        auto* graphics = XalNew<TGraphicDescriptor>();
        graphics->GraphicCarac = XalNew<TGraphicCarac3DAltar>();
        t->GraphicDescriptor = graphics;
        Owned.push_back(graphics);  // a type refers to its graphics; the descriptor owns its carac
        return t;
    }
    // Not added to Types: this type is filed in the database under a fixed name, so a test that
    // needs buildings must call this even when it already lists other types.
    TTypeWarrior* Building() {
        TTypeWarrior* t = Type("WKNewBatiment", Carac(true, true));
        Db->AddObject("TypeWarrior/BT_LocalTechnique", t);
        return t;
    }
    // Hands its argument back so that a type can be made and listed in one expression.
    TTypeWarrior* Listed(TTypeWarrior* t) {
        Types->Add(t);
        return t;
    }
    TTaskTestManager* Manager() { return TTaskTestManager::CreateWhenNone(); }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Controler->Step();
    }
    // A killed unit may be still dying or already dead, and both count. An empty vector also gives
    // true, so a test must check first that it holds units.
    static bool AllDead(const std::vector<TunitBalise*>& units) {
        return std::all_of(units.begin(), units.end(), [](TunitBalise* u) { return u->IsDying() || u->IsXalDead(); });
    }
    // Copies the pointers out of the task's list, so an army can still be examined after its task
    // has been stopped.
    static std::vector<TunitBalise*> UnitsIn(TFormationList* list) {
        std::vector<TunitBalise*> units;
        for (int i = 0; i < list->Count(); ++i) units.push_back(list->GetUnitAt(i));
        return units;
    }

    // The camp expected to own the buildings and altars, as opposed to Rouge and Bleu, which
    // fight.
    TCampNeutre* Neutre = nullptr;
    TTaskControler* Controler = nullptr;
    TNewList* Types = nullptr;
};

TEST_F(TaskTestManagerTest, TheTasksFillUpToTheirLimitsAndNeverPast) {
    Fighter();
    Fighter();
    Altar();
    Building();
    TTaskTestManager* m = Manager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(TTaskTestManager::Find(), m) << "filed under its name";
    // Three of the four names are known, so the result is 3; the unknown one is reported and does
    // not stop the others.
    EXPECT_EQ(m->ApplyTaskList("Plancher+Combat+Altar+Nothing"), 3);
    EXPECT_TRUE(DebugSaid("unknown test [Nothing]"));
    // Units die as the tasks run, so a count at the end may be below the limit. Keeping the
    // highest value seen after each turn and comparing it for equality proves both that the limit
    // is reached and that no turn ends above it.
    int most[4] = {};
    for (int turn = 0; turn < 700; ++turn) {
        Controler->Step();
        // The order here is the order of the checks below: fighters, buildings, the larger of the
        // two sides, altars.
        const int counts[4] = {m->GetPlancherTask()->GetFighters()->Count(), m->GetPlancherTask()->GetBuildings()->Count(),
                               std::max(m->GetCombatTask()->GetSideA()->Count(), m->GetCombatTask()->GetSideB()->Count()),
                               m->GetAltarTask()->GetAltars()->Count()};
        for (int i = 0; i < 4; ++i) most[i] = std::max(most[i], counts[i]);
    }
    EXPECT_EQ(most[0], kTaskTestMaxFighters);
    EXPECT_EQ(most[1], kTaskTestMaxBuildings);
    EXPECT_EQ(most[2], kTaskTestMaxPerSide);
    EXPECT_EQ(most[3], kTaskTestMaxAltars);
    // The sides are the local camp and the other fighting one; buildings and altars neutral.
    EXPECT_EQ(m->GetCombatTask()->GetSideA()->GetUnitAt(0)->GetCamp(), Rouge);
    EXPECT_EQ(m->GetCombatTask()->GetSideB()->GetUnitAt(0)->GetCamp(), Bleu);
    EXPECT_EQ(m->GetAltarTask()->GetAltars()->GetUnitAt(0)->GetCamp(), Neutre);
    EXPECT_EQ(m->GetPlancherTask()->GetBuildings()->GetUnitAt(0)->GetCamp(), Neutre);
    EXPECT_GT(m->GetKills(), 0) << "fighters and buildings die past their thresholds";
    // 700 turns at one report per 100 give 7, so changing the loop's length changes this number
    // too.
    EXPECT_EQ(DebugCount("Test tasks : turn "), 7) << "a report every 100 turns";

    // Released with the world: every unit of the tasks goes, nothing leaks.
    TTaskTestManager::ReleaseFiled();
    // TearDown calls ReleaseFiled again after this, so it must accept that no manager is filed.
    Collect();
    EXPECT_EQ(CountLiveUnits(), 0);
    EXPECT_EQ(TTaskTestManager::Find(), nullptr);
}

TEST_F(TaskTestManagerTest, CombatStartsOnceAndStoppingKillsBothArmies) {
    Fighter();
    TTaskTestManager* m = Manager();
    m->SetTestCombat(true);
    TTaskTestCombat* task = m->GetCombatTask();
    ASSERT_NE(task, nullptr);
    m->SetTestCombat(true);
    EXPECT_EQ(m->GetCombatTask(), task) << "true twice starts one task";
    Steps(60);
    // Taken before the task is stopped, because its lists cannot be asked afterwards.
    std::vector<TunitBalise*> a = UnitsIn(task->GetSideA()), b = UnitsIn(task->GetSideB());
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    // A unit of neither army stays.
    TunitBalise* other = Type("WKMarine", Carac(true, true))->CreateUnit({1000, 1000, 0}, Floor(), nullptr, Rouge);
    m->SetTestCombat(false);
    EXPECT_FALSE(m->GetTestCombat());
    EXPECT_TRUE(AllDead(a));
    EXPECT_TRUE(AllDead(b));
    EXPECT_FALSE(other->IsDying());
    Collect();
    // The one unit left is the bystander; both armies are gone after Collect.
    EXPECT_EQ(CountLiveUnits(), 1);
    Steps(20);
    EXPECT_EQ(CountLiveUnits(), 1) << "a stopped task builds nothing";
}

TEST_F(TaskTestManagerTest, RandomKillSparesCampUnitsAndMirrors) {
    TTaskTestManager* m = Manager();
    // Nothing on the map: the draws find nothing and nothing fails.
    m->SetTestRandomKill(true);
    ASSERT_TRUE(m->GetTestRandomKill());
    Steps(10);
    EXPECT_EQ(m->GetKills(), 0);

    TTypeWarrior* type = Type("WKMarine", Carac(true, true));
    TunitBalise* camp = type->CreateUnit({1000, 1000, 0}, Floor(), nullptr, Rouge);
    camp->SetKeep(true);
    // Same type and camp as the plain units below, so it is the SetIsReseau mark that spares it.
    TunitBalise* mirror = type->CreateUnit({1100, 1000, 0}, Floor(), nullptr, Bleu);
    mirror->SetIsReseau(true);
    std::vector<TunitBalise*> plain;
    // Five unmarked units at x = 1200, 1250, 1300, 1350 and 1400, the sole legitimate victims.
    for (int i = 0; i < 5; ++i) plain.push_back(type->CreateUnit({1200.0f + 50 * i, 1000, 0}, Floor(), nullptr, Bleu));
    Steps(300);
    EXPECT_FALSE(camp->IsDying());
    EXPECT_FALSE(mirror->IsDying());
    EXPECT_TRUE(AllDead(plain));
    // Exactly five: the spared units are not counted, and no victim is counted twice.
    EXPECT_EQ(m->GetKills(), 5);
    m->SetTestRandomKill(false);
    EXPECT_EQ(m->GetRandomKillTask(), nullptr);
}

TEST_F(TaskTestManagerTest, WithoutAMatchingTypeTheKeyStaysFalse) {
    // A marine that cannot be hurt, a Blessable unit of another factory, no altar.
    Listed(Type("WKMarine", Carac(true, true, false)));
    // Each listed type fails on one point: the first has the right factory but cannot be hurt,
    // this one can be hurt but has the wrong factory, and the next has no caracs at all, which the
    // search must survive.
    Listed(Type("WKNewBatiment", Carac(true, true, true)));
    Listed(Type("WKMarine", nullptr));
    TTaskTestManager* m = Manager();
    // Pointers to the setter and getter let one loop put the three keys through the same check.
    struct Case {
        const char* Key;
        void (TTaskTestManager::*Set)(bool);
        bool (TTaskTestManager::*Get)() const;
        const char* Message;
    };
    for (const Case& c : {Case{"TestPlancher", &TTaskTestManager::SetTestPlancher, &TTaskTestManager::GetTestPlancher,
                               "TestPlancher stays false"},
                          Case{"TestCombat", &TTaskTestManager::SetTestCombat, &TTaskTestManager::GetTestCombat,
                               "TestCombat stays false"},
                          Case{"TestAltar", &TTaskTestManager::SetTestAltar, &TTaskTestManager::GetTestAltar,
                               "TestAltar stays false"}}) {
        (m->*c.Set)(true);
        EXPECT_FALSE((m->*c.Get)()) << c.Key;
        EXPECT_TRUE(DebugSaid(c.Message)) << c.Key;
    }
    Steps(5);
    EXPECT_EQ(CountLiveUnits(), 0);
    // The names are known here, but a task that could not start is not counted.
    EXPECT_EQ(m->ApplyTaskList("Plancher+Combat+Altar"), 0);
}

TEST_F(TaskTestManagerTest, TheKeysAreTheManagersPublishedProperties) {
    Fighter();
    TTaskTestManager* m = Manager();
    SetPropValue(m, "TestPlancher", TXalVariant::FromBool(true));
    EXPECT_TRUE(m->GetTestPlancher());
    EXPECT_TRUE(GetPropValue(m, "TestPlancher").AsBool());
    // Kept to tell a task left running from one stopped and started again, which the boolean alone
    // would not show.
    const TTaskTestPlancher* task = m->GetPlancherTask();
    SetPropValue(m, "TestPlancher", TXalVariant::FromBool(true));
    EXPECT_EQ(m->GetPlancherTask(), task) << "writing the current value does nothing";
    SetPropValue(m, "TestPlancher", TXalVariant::FromBool(false));
    EXPECT_FALSE(m->GetTestPlancher());
}

}  // namespace
