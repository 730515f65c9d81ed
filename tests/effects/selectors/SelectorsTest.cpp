// Target selectors built on other selectors, the support, decors, the last unit of a type, camp
// selectors and the context with targets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../conditions/ConditionFixture.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/selectors/CibleSelectionneurs.h"
#include "effects/conditions/EffetWaitForCondition.h"
#include "effects/lists/EffetAvecListEtSupportClasses.h"
#include "effects/selectors/ContextAvecCible.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/XALBObjects.h"
#include "world/WorldContext.h"
#include "world/grid/GameWorld.h"
#include "world/movement/GameWorldIterators.h"
#include "world/units/Camp.h"

// Keeps the mobiles whose unit is listed.
class TSelTestAmong : public TCondition {
    XAL_CLASS(TSelTestAmong, TCondition)
public:
    // The candidate arrives as a plain object, so the cast decides: null, or anything that is not
    // a mobile, leaves m null and is rejected. An empty Units list rejects every candidate.
    bool Evaluate(TSuperXalObject* param) override {
        auto* m = dynamic_cast<TMobile*>(param);
        for (TunitBalise* u : Units)
            if (m && m->GetUnitBalise() == u) return true;
        return false;
    }
    std::vector<TunitBalise*> Units;
};

// Answers, for a support, the units listed for that support's unit.
class TSelTestAround : public TCibleSelectionneur {
    XAL_CLASS(TSelTestAround, TCibleSelectionneur)
public:
    void SelectCibles(TMobile* support, TContainerOrder*, TEffetContextParam*, TNewList* mobiles,
                      TNewList* brains) override {
        // Nothing is filtered here: a unit listed for two supports is answered twice, so when
        // CombineListsEachTargetOnce sees it once, the selector under test removed the repeat. A
        // null support adds nothing.
        for (const auto& [from, to] : Around)
            if (support && support->GetUnitBalise() == from)
                for (TunitBalise* u : to) TPorteurGeneral_CibleSelectionneur::AddUnitTarget(u, mobiles, brains);
    }
    std::vector<std::pair<TunitBalise*, std::vector<TunitBalise*>>> Around;
};

// Stands in for the world's circle iterators: notes what a selector asks for.
class TSelTestCircle : public TIterator_SelectWithServices {
    XAL_CLASS(TSelTestCircle, TIterator_SelectWithServices)
public:
    // Keeps the arguments of the latest call only, while Calls counts them all. It selects no
    // unit, so a test reads these fields and not the selection.
    void SelectInCircleForCamp(const TD3DVector& centre, TCamp* camp, float radius) override {
        Centre = centre;
        Camp = camp;
        Radius = radius;
        ++Calls;
    }
    TD3DVector Centre{};
    TCamp* Camp = nullptr;
    float Radius = 0;
    int Calls = 0;
};
XAL_IMPLEMENT_CLASS(TSelTestCircle)

namespace {

// Gives the tests two shared steps: Select runs a selector into new lists and checks them, and
// Units turns the mobiles into their units. Expectations can then compare plain vectors, where
// order and repeats count as well as membership.
class TargetSelectors : public ConditionWorld {
protected:
    // The units behind a list of target mobiles.
    static std::vector<TunitBalise*> Units(TNewList* mobiles) {
        std::vector<TunitBalise*> units;
        for (int i = 0; i < mobiles->GetCount(); ++i) {
            auto* m = dynamic_cast<TMobile*>(mobiles->GetItem(i));
            // An entry that is not a mobile becomes nullptr instead of being skipped, so the
            // result is as long as the list and a wrong entry makes the comparison fail.
            units.push_back(m ? m->GetUnitBalise() : nullptr);
        }
        return units;
    }
    // Selects into fresh lists; checks that they stay parallel.
    std::vector<TunitBalise*> Select(TCibleSelectionneur* s, TMobile* support = nullptr) {
        TNewList* mobiles = XalNew<TNewList>();
        TNewList* brains = XalNew<TNewList>();
        // The order and the context are null, so a selector run through here can draw only on its
        // own fields, the support and global state.
        s->SelectCibles(support, nullptr, nullptr, mobiles, brains);
        EXPECT_EQ(mobiles->GetCount(), brains->GetCount());
        // EXPECT_EQ does not stop on a mismatch, so the loop is bounded by both counts to avoid
        // reading past the shorter list. At each index the brain must be the one its mobile
        // returns from GetOrderCerveau.
        for (int i = 0; i < mobiles->GetCount() && i < brains->GetCount(); ++i)
            EXPECT_EQ(static_cast<TSuperXalObject*>(static_cast<TMobile*>(mobiles->GetItem(i))->GetOrderCerveau()),
                      brains->GetItem(i))
                << i;
        std::vector<TunitBalise*> units = Units(mobiles);
        XalFree(brains);
        XalFree(mobiles);
        return units;
    }
};

TEST_F(TargetSelectors, ConditionFilterKeepsTheListsParallel) {
    TunitBalise* a = NewUnit({1000, 1000, 0});
    TunitBalise* b = NewUnit({1100, 1000, 0});
    TunitBalise* c = NewUnit({1200, 1000, 0});
    auto* keep = Own(XalNew<TSelTestAmong>());
    keep->Units = {a, c};
    auto* filter = Own(XalNew<TSelectSelonCondition_CibleSelectionneur>());
    // The rejected b stands both in the middle and at the end, so removal must close up the lists
    // without disturbing the rest: a, b, c, b becomes a, c.
    filter->SubCibleSelectionneur = Cibles({a, b, c, b});
    filter->Condition = keep;
    EXPECT_EQ(Select(filter), (std::vector<TunitBalise*>{a, c}));

    // What the caller's lists held before stays.
    TNewList* mobiles = XalNew<TNewList>();
    // b would fail the condition, yet it was there first. The filter may test only the entries its
    // own sub-selector added, so b stays at index 0 and the result is b, a, c.
    mobiles->Add(MobileOf(b));
    filter->SelectCibles(nullptr, nullptr, nullptr, mobiles, nullptr);
    EXPECT_EQ(Units(mobiles), (std::vector<TunitBalise*>{b, a, c}));
    XalFree(mobiles);
}

TEST_F(TargetSelectors, NearestKeepsOrderUpToTheLimitAndSortsBeyond) {
    TunitBalise* support = NewUnit({0, 0, 0});
    TunitBalise* far = NewUnit({3000, 0, 0});
    TunitBalise* near = NewUnit({1000, 0, 0});
    TunitBalise* mid = NewUnit({0, 2000, 500});
    auto* nearest = Own(XalNew<TSelectNearestUnitsFromSubSelection_CibleSelectionneur>());
    nearest->SubCibleSelectionneur = Cibles({far, near, mid});
    // Three candidates fit a limit of three, so nothing has to be dropped and the sub-selector's
    // order is kept, with far first although it is the most distant.
    nearest->NbMaxResult = 3;
    EXPECT_EQ(Select(nearest, MobileOf(support)), (std::vector<TunitBalise*>{far, near, mid}));
    // Now one candidate is too many and distance decides: near is at 1000, mid at about 2062 and
    // far at 3000, so far is dropped although it heads the sub-selection.
    nearest->NbMaxResult = 2;
    EXPECT_EQ(Select(nearest, MobileOf(support)), (std::vector<TunitBalise*>{near, mid}));
    nearest->NbMaxResult = 1;
    EXPECT_EQ(Select(nearest, MobileOf(support)), (std::vector<TunitBalise*>{near}));
}

TEST_F(TargetSelectors, CombineListsEachTargetOnce) {
    TunitBalise* a = NewUnit({1000, 1000, 0});
    TunitBalise* b = NewUnit({1100, 1000, 0});
    TunitBalise* x = NewUnit({2000, 1000, 0});
    TunitBalise* y = NewUnit({2100, 1000, 0});
    auto* around = Own(XalNew<TSelTestAround>());
    // The sub-selector gives a then b, and each becomes the support of the second selector. a
    // answers x, y; b answers y, x, a, of which only a is new, so the result is x, y, a. b itself
    // is missing because no answer names it.
    around->Around = {{a, {x, y}}, {b, {y, x, a}}};
    auto* combine = Own(XalNew<TCombineCibleSelectionneur_CibleSelectionneur>());
    combine->SubCibleSelectionneur = Cibles({a, b});
    combine->CibleSelectionneurToApplyOnResult = around;
    EXPECT_EQ(Select(combine), (std::vector<TunitBalise*>{x, y, a}));
}

TEST_F(TargetSelectors, SameUnitPicksTheSupportsMobile) {
    Load("object Arme : TXALBString Value = 'Arme' end\n"
         "object Autre : TXALBString Value = 'Autre' end\n");
    TunitBalise* u = NewUnit();
    TMobile* weapon = NewUnit({2000, 1000, 0})->GetMobilePosition();
    TAdditionalPropertyMobile::Create(Find<TXALBString>("Arme"), u->GetMobilePosition());
    auto* same = Own(XalNew<TSameUnit_CibleSelectionneur>());
    EXPECT_TRUE(Select(same).empty()) << "no support, nothing";
    TNewList* mobiles = XalNew<TNewList>();
    same->SelectCibles(MobileOf(u), nullptr, nullptr, mobiles, nullptr);
    ASSERT_EQ(mobiles->GetCount(), 1);
    EXPECT_EQ(mobiles->GetItem(0), MobileOf(u));
    mobiles->Clear();
    same->UseMobilePosition = true;
    same->SelectCibles(MobileOf(u), nullptr, nullptr, mobiles, nullptr);
    EXPECT_EQ(mobiles->GetItem(0), u->GetMobilePosition());
    mobiles->Clear();
    // UseMobilePosition is still true here. A name that matches no property gives an empty result
    // and does not fall back on the position mobile.
    same->MobileName = Find<TXALBString>("Autre");
    same->SelectCibles(MobileOf(u), nullptr, nullptr, mobiles, nullptr);
    EXPECT_EQ(mobiles->GetCount(), 0) << "no such property";
    XalFree(mobiles);
    (void)weapon;
}

TEST_F(TargetSelectors, KilledDecorsLeaveTheList) {
    TunitBalise* d1 = NewUnit({1000, 1000, 0});
    TunitBalise* d2 = NewUnit({2000, 1000, 0});
    Db->AddObject("Decor1", d1);
    Db->AddObject("Decor2", d2);
    // Decor1 is listed twice: the selection repeats it as written, and its death must take out
    // both entries.
    Load("object Decors : TFromDecors_CibleSelectionneur DecorsList = [Decor1, Decor2, Decor1] end\n");
    auto* decors = Find<TFromDecors_CibleSelectionneur>("Decors");
    ASSERT_TRUE(decors);
    EXPECT_EQ(Select(decors), (std::vector<TunitBalise*>{d1, d2, d1}));
    d1->Kill();
    // The stored list itself shrinks from three entries to one; the dead unit is not merely
    // skipped during selection.
    EXPECT_EQ(decors->DecorsList->GetCount(), 1);
    EXPECT_EQ(Select(decors), (std::vector<TunitBalise*>{d2}));
    Db->RemoveName("Decor1");
    Db->RemoveName("Decor2");
}

TEST_F(TargetSelectors, LastCreatedUnitOfATypeInItsCamp) {
    auto* bleus = Own(TCamp::CreateNamed("Bleus", 0xff0000ff));
    auto* rouges = Own(TCamp::CreateNamed("Rouges", 0xffff0000));
    Load("object Archer : TTypeWarrior end\nobject Cavalier : TTypeWarrior end\n");
    TunitBalise* archer = NewUnit({1000, 1000, 0}, bleus);
    TunitBalise* cavalier = NewUnit({2000, 1000, 0}, rouges);
    // The type's name is put behind a fixed prefix, so Archer gives TypeWarrior/UnitBalise/Archer.
    // The selector finds a type's unit under this name in the global database.
    const std::string archerName = TLastCreatedUnitOfTypeWarrior_CibleSelectionneur::DatabaseName(Find<TTypeWarrior>("Archer"));
    EXPECT_EQ(archerName, "TypeWarrior/UnitBalise/Archer");
    TQDLDatabase* db = TQDLDatabase::Global();
    ASSERT_TRUE(db);
    db->AddObject(archerName, archer);
    db->AddObject("TypeWarrior/UnitBalise/Cavalier", cavalier);
    auto* last = Own(XalNew<TLastCreatedUnitOfTypeWarrior_CibleSelectionneur>());
    last->TypeWarriorToFindList = XalNew<TNewList>();
    // Cavalier goes first although its unit was created second: the result follows this list and
    // not the order of creation.
    last->TypeWarriorToFindList->Add(Find<TTypeWarrior>("Cavalier"));
    last->TypeWarriorToFindList->Add(Find<TTypeWarrior>("Archer"));
    EXPECT_EQ(Select(last), (std::vector<TunitBalise*>{cavalier, archer}));
    // With no Camp both units passed; with one set, a unit of another camp is left out, here the
    // cavalier of Rouges.
    last->Camp = bleus;
    EXPECT_EQ(Select(last), (std::vector<TunitBalise*>{archer}));
    db->RemoveName(archerName);
    db->RemoveName("TypeWarrior/UnitBalise/Cavalier");
    last->TypeWarriorToFindList->Clear();
}

TEST_F(TargetSelectors, CampSelectorsAndLoadChecks) {
    // SansSous lacks two fields and gives two messages; the other faulty objects give one each,
    // and Constant gives none. DeuxCamps also leaves out RayonEnCases, yet only its camp conflict
    // is reported.
    Load("object Camp1 : TCamp end\n"
         "object Constant : TCampSelectionneur_Constant Camp = Camp1 end\n"
         "object SansCamp : TCampSelectionneur_Constant end\n"
         "object SansCible : TCampSelectionneur_FromCibleSelectionneur end\n"
         "object SansSous : TSelectSelonCondition_CibleSelectionneur end\n"
         "object ZeroProches : TSelectNearestUnitsFromSubSelection_CibleSelectionneur "
         "SubCibleSelectionneur = object : TCibleSelectionneur end end\n"
         "object SansSecond : TCombineCibleSelectionneur_CibleSelectionneur "
         "SubCibleSelectionneur = object : TCibleSelectionneur end end\n"
         "object RayonNul : TEnnemyInCircle_CibleSelectionneur end\n"
         "object DeuxCamps : TCampInCircle_CibleSelectionneur Camp = Camp1 CampSelectionneur = Constant end\n");
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "Il faut definir Camp dans TCampSelectionneur_Constant",
                           "Il faut definir Cible dans TCampSelectionneur_FromCibleSelectionneur",
                           "Il faut définir SubCibleSelectionneur dans TSelectSelonCondition_CibleSelectionneur",
                           "Il faut définir Condition dans TSelectSelonCondition_CibleSelectionneur",
                           "Il faut définir NbMaxResult > 0 dans TSelectNearestUnitsFromSubSelection_CibleSelectionneur",
                           "Il faut définir CibleSelectionneurToApplyOnResult dans "
                           "TCombineCibleSelectionneur_CibleSelectionneur",
                           "Il faut FRayonEnCases > 0",
                           "Il ne faut pas definir Camp et CampSelectionneur dans TCampInCircle_CibleSelectionneur",
                       }));
    EXPECT_EQ(Find<TCampSelectionneur>("Constant")->SelectCamp(), Find<TCamp>("Camp1"));
    // A failed load check does not remove the object from the database, so a reported selector can
    // still be called; it must answer nullptr or an empty selection.
    EXPECT_EQ(Find<TCampSelectionneur>("SansCible")->SelectCamp(), nullptr);
    for (const char* name : {"SansSous", "ZeroProches", "SansSecond"})
        EXPECT_TRUE(Select(Find<TCibleSelectionneur>(name)).empty()) << name;

    auto* bleus = Own(TCamp::CreateNamed("Bleus", 0xff0000ff));
    auto* fromTargets = Own(XalNew<TCampSelectionneur_FromCibleSelectionneur>());
    fromTargets->Cible = Cibles({NewUnit({1000, 1000, 0}, bleus), NewUnit()});
    EXPECT_EQ(fromTargets->SelectCamp(), bleus);
}

TEST_F(TargetSelectors, CircleSelectorsAskTheirRadiusInCasesAroundTheSupportForTheirCamp) {
    // References to the slots themselves, so that assigning same or enemy below changes the
    // iterator installed in the world context.
    TIterator_SelectCommon*& same = WorldContext().Movement.Iterators[int(TGameWorldIteratorRole::WarriorSameCampInCircle)];
    TIterator_SelectCommon*& enemy = WorldContext().Movement.Iterators[int(TGameWorldIteratorRole::WarriorEnnemyInCircle)];
    TIterator_SelectCommon* const kept[] = {same, enemy};
    // Loaded while other iterators stand, which go before the selection: a selector asks for the
    // iterator in place at each selection, never keeps one it found at load (the data outlives
    // any one set of iterators).
    auto* former = XalNew<TSelTestCircle>();
    same = enemy = former;
    Load("object Camp1 : TCamp end\n"
         "object Fixe : TCampInCircle_CibleSelectionneur Camp = Camp1 RayonEnCases = 0.4 end\n"
         "object DuPorteur : TCampInCircle_CibleSelectionneur RayonEnCases = 2 end\n"
         "object Ennemis : TEnnemyInCircle_CibleSelectionneur RayonEnCases = 1.5 end\n");
    // Allocated while former still exists, so the two cannot share an address. The slots are
    // switched before former is freed, which leaves no moment where they point at a deleted
    // iterator.
    auto* circle = XalNew<TSelTestCircle>();
    same = enemy = circle;
    XalFree(former);
    auto* rouges = Own(TCamp::CreateNamed("Rouges", 0xffff0000));
    TunitBalise* support = NewUnit({1200, 800, 0}, rouges);
    const float kCase = TGameWorld::kSizeCase;  // no world loaded: the default case size
    struct Case {
        const char* name;
        TCamp* camp;
        float cases;
    };
    // Fixe names its own camp, which wins over the support's; DuPorteur and Ennemis name none and
    // pass the support's Rouges. The radius is given in cases and asked for in world units, so 0.4
    // becomes 0.4 * kCase.
    for (const Case& c : {Case{"Fixe", Find<TCamp>("Camp1"), 0.4f}, Case{"DuPorteur", rouges, 2.0f},
                          Case{"Ennemis", rouges, 1.5f}}) {
        circle->Calls = 0;
        Select(Find<TCibleSelectionneur>(c.name), MobileOf(support));
        EXPECT_EQ(circle->Calls, 1) << c.name;
        EXPECT_EQ(circle->Camp, c.camp) << c.name;
        EXPECT_FLOAT_EQ(circle->Radius, c.cases * kCase) << c.name;
        EXPECT_FLOAT_EQ(circle->Centre.x, 1200) << c.name;
        EXPECT_FLOAT_EQ(circle->Centre.y, 800) << c.name;
    }
    // No support, nothing asked.
    circle->Calls = 0;
    // Fixe has a camp of its own, so the only thing lacking is the centre, and that alone must
    // prevent the request.
    Select(Find<TCibleSelectionneur>("Fixe"));
    EXPECT_EQ(circle->Calls, 0);
    // The slots are restored before circle is freed. The checks above are EXPECT ones, which do
    // not return early, so this point is reached even after one of them fails.
    same = kept[0];
    enemy = kept[1];
    XalFree(circle);
}

TEST_F(TargetSelectors, ContextWithTargetsHoldsTheLiveUnits) {
    TunitBalise* a = NewUnit({1000, 1000, 0});
    TunitBalise* b = NewUnit({2000, 1000, 0});
    auto* descriptor = Own(XalNew<TContextDescriptorAvecCible>());
    descriptor->Cible = Cibles({a, b});
    auto* runTime = static_cast<TContextRunTimeForEffetAvecCible*>(descriptor->CreateRunTime(nullptr, nullptr, nullptr));
    Owned.push_back(runTime);
    TNewList* mobiles = XalNew<TNewList>();
    runTime->GiveTargets(nullptr, nullptr, nullptr, mobiles, nullptr);
    EXPECT_EQ(Units(mobiles), (std::vector<TunitBalise*>{a, b}));
    b->Kill();
    mobiles->Clear();
    runTime->GiveTargets(nullptr, nullptr, nullptr, mobiles, nullptr);
    EXPECT_EQ(Units(mobiles), (std::vector<TunitBalise*>{a}));
    TunitBalise* made = NewUnit({3000, 1000, 0});
    runTime->AddUnitPosition(made->GetMobilePosition());
    mobiles->Clear();
    runTime->GiveTargets(nullptr, nullptr, nullptr, mobiles, nullptr);
    EXPECT_EQ(Units(mobiles), (std::vector<TunitBalise*>{a, made}));
    XalFree(mobiles);

    descriptor->UseRandom = true;
    // An empty selection leaves nothing to draw from. The run time must still hand out a list, an
    // empty one, since GetUnits is used without a null check.
    descriptor->Cible = Cibles({});
    auto* empty = static_cast<TContextRunTimeForEffetAvecCible*>(descriptor->CreateRunTime(nullptr, nullptr, nullptr));
    Owned.push_back(empty);
    EXPECT_TRUE(empty->GetUnits()->IsEmpty());
    // UseRandom keeps one of the two targets. Which one is left open, so only the count is
    // checked.
    descriptor->Cible = Cibles({a, made});
    auto* one = static_cast<TContextRunTimeForEffetAvecCible*>(descriptor->CreateRunTime(nullptr, nullptr, nullptr));
    Owned.push_back(one);
    EXPECT_EQ(one->GetUnits()->Count(), 1);
}

// Records how many target units the order held when it was asked.
class TSelTestUnitCount : public TCondition {
    XAL_CLASS(TSelTestUnitCount, TCondition)
public:
    // Notes -1 when there is no list at all and 0 when the list is empty, two cases the test below
    // tells apart. It returns true each time, so the effect has no reason to ask again and each
    // launch leaves one count.
    bool Evaluate(TSuperXalObject* param) override {
        TFormationList* units = GetConditionOrderUnits(param);
        Counts.push_back(units ? units->Count() : -1);
        return true;
    }
    std::vector<int> Counts;
};

TEST_F(TargetSelectors, FromContextReadsTheEnclosingListsTargets) {
    TunitBalise* a = NewUnit({1500, 1000, 0});
    TunitBalise* b = NewUnit({2000, 1000, 0});
    Load("object Essai : TEffetTestForConditionIsTrueOrFalse\n"
         "  CibleParam = object : TFromContext_CibleSelectionneur end end\n"
         "object Liste : TEffetSequentiel Context = object : TContextDescriptorAvecCible end EffetList = [Essai] end\n");
    auto* list = Find<TEffetSequentiel>("Liste");
    auto* test = Find<TEffetTestForConditionIsTrueOrFalse>("Essai");
    ASSERT_TRUE(list && test);
    static_cast<TContextDescriptorAvecCible*>(list->Context)->Cible = Cibles({a, b});
    auto* counting = Own(XalNew<TSelTestUnitCount>());
    test->Condition = counting;
    auto* fromContext = static_cast<TFromContext_CibleSelectionneur*>(test->CibleParam);
    // Launched on a unit outside the context: taking the launch unit would count 1, so a 2 can
    // only come from a and b.
    LaunchOnUnit(list, NewUnit());
    Turn();
    // A context named for another effect is not the one wanted: nothing.
    fromContext->ContextName = test;
    LaunchOnUnit(list, NewUnit());
    Turn();
    fromContext->ContextName = list;
    LaunchOnUnit(list, NewUnit());
    Turn();
    EXPECT_EQ(counting->Counts, (std::vector<int>{2, 0, 2}));
}

TEST_F(TargetSelectors, CampMarkerAndInterfaceControlThroughTheServices) {
    struct TMarkers : TCondTestServices {
        TunitBalise* CampMarkerUnit(TCamp* camp) override { return camp == Camp ? Marker : nullptr; }
        TMobile* ControlMobile(TSuperXalObject* control) override { return control == Control ? Mobile : nullptr; }
        TCamp* Camp = nullptr;
        TunitBalise* Marker = nullptr;
        TSuperXalObject* Control = nullptr;
        TMobile* Mobile = nullptr;
    } services;
    // services is a local, so the import must be pointed back at the fixture's Services before
    // this function returns.
    EffectsImports().ConditionServices = &services;
    auto* bleus = Own(TCamp::CreateNamed("Bleus", 0xff0000ff));
    services.Camp = bleus;
    services.Marker = NewUnit({5000, 5000, 0});
    auto* marker = Own(XalNew<TUnitBaliseCamp_CibleSelectionneur>());
    EXPECT_TRUE(Select(marker).empty()) << "no camp anywhere";
    EXPECT_EQ(Select(marker, MobileOf(NewUnit({1000, 1000, 0}, bleus))), (std::vector<TunitBalise*>{services.Marker}));
    // Rouges has no marker but the support's Bleus has one, so an empty result shows that the
    // selector's own Camp is used without falling back on the support.
    marker->Camp = Own(TCamp::CreateNamed("Rouges", 0xffff0000));
    EXPECT_TRUE(Select(marker, MobileOf(NewUnit({1000, 1000, 0}, bleus))).empty()) << "Camp first";

    Load("object Bouton : TCamp end\n"
         "object ParNom : TXalWinControl_CibleSelectionneur XalWinControlName = 'Bouton' end\n"
         "object SansNom : TXalWinControl_CibleSelectionneur end\n");
    EXPECT_EQ(Shown(), std::vector<std::string>{"Erreur dans L'objet [SansNom] de type [TXalWinControl_CibleSelectionneur "
                                                "] : Propriété XalWinControlName non définie."});
    TunitBalise* shown = NewUnit({3000, 1000, 0});
    services.Control = Find<TSuperXalObject>("Bouton");
    services.Mobile = MobileOf(shown);
    EXPECT_EQ(Select(Find<TCibleSelectionneur>("ParNom")), (std::vector<TunitBalise*>{shown}));
    EXPECT_TRUE(Select(Find<TCibleSelectionneur>("SansNom")).empty());
    EffectsImports().ConditionServices = &Services;
}

TEST_F(TargetSelectors, NewMarkerWhereTheSupportStands) {
    auto* bleus = Own(TCamp::CreateNamed("Bleus", 0xff0000ff));
    // Stands at z 30, but only x and y are compared below, so the test settles nothing about the
    // height under either flag value.
    TunitBalise* support = NewUnit({1500, 1200, 30}, bleus);
    auto* fresh = Own(XalNew<TNewUnitBaliseAtSamePosition_CibleSelectionneur>());
    EXPECT_TRUE(Select(fresh).empty()) << "no support, nothing";
    for (bool flat : {false, true}) {
        fresh->UseFlatOnLand = flat;
        const std::vector<TunitBalise*> made = Select(fresh, MobileOf(support));
        ASSERT_EQ(made.size(), 1u) << flat;
        ASSERT_TRUE(made[0]);
        EXPECT_NE(made[0], support);
        EXPECT_EQ(made[0]->GetCamp(), bleus);
        TD3DVector p;
        made[0]->GetPosition(p);
        EXPECT_FLOAT_EQ(p.x, 1500);
        EXPECT_FLOAT_EQ(p.y, 1200);
    }
}

TEST_F(TargetSelectors, PlayersSelectionInItsOrder) {
    TunitBalise* a = NewUnit({1000, 1000, 0});
    TunitBalise* b = NewUnit({2000, 1000, 0});
    // The reverse of creation order, so sorting or walking the units as created would be noticed.
    Services.Selected = {b, a};
    auto* user = Own(XalNew<TUnitSelectedByUser_CibleSelectionneur>());
    EXPECT_EQ(Select(user), (std::vector<TunitBalise*>{b, a}));
}

}  // namespace

XAL_IMPLEMENT_CLASS(TSelTestAmong)
XAL_IMPLEMENT_CLASS(TSelTestAround)
XAL_IMPLEMENT_CLASS(TSelTestUnitCount)
