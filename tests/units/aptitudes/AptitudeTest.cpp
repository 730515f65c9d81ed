// The commands of the aptitude bar and the order actions: which units get which order, that the
// units the player cannot command now get none, and what each order action does to one unit.

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "effects/conditions/Condition.h"
#include "effects/conditions/ConditionServices.h"
#include "effects/passages/EffetActionPassage.h"
#include "effects/properties/AdditionalProperty.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/model/XALBObjects.h"
#include "render/world/graphics/GraphicCarac.h"
#include "tests/units/UnitsFixture.h"
#include "units/anim/AnimStateMachine.h"
#include "units/anim/requests/AnimStateRequest.h"
#include "units/aptitudes/EffetActionOrdres.h"
#include "units/aptitudes/RallyPoint.h"
#include "units/aptitudes/Aptitudes.h"
#include "units/aptitudes/XalValueAccesseursByName.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/orders/HelperTaskFacetGiveOrder.h"
#include "units/warps/Warp.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControlerCase.h"
#include "world/WorldContext.h"
#include "world/units/EffetContextParam.h"
#include "tests/units/PickedSelectionServices.h"
#include "world/units/SelectionForUnit.h"

namespace {

// Answers for the selection and the picked point in place of the game. Tests set Selected and
// Point; the point starts at (3000, 3000, 0), which is where the rally tests expect their orders.
class TAptTestServices : public TPickedSelectionServices {
public:
    TAptTestServices() : TPickedSelectionServices({3000, 3000, 0}) {}
};

// A producing building and transport: a rally point and a warp.
class TAptRallyMachine : public TAnimStateMachine, public IIRallyPoint, public IIWithWarp {
    XAL_CLASS(TAptRallyMachine, TAnimStateMachine)
public:
    // Frees the rally order, which the machine owns, but not the warp, which the fixture frees.
    void ReleaseResources() override {
        XalFreeAndNil(Rally);
        TAnimStateMachine::ReleaseResources();
    }
    TOrderInterfaceParam* GetRallyPoint() override { return Rally; }
    // Takes over the order and frees the one held before, so the caller must not free what it
    // passes in.
    void SetRallyPoint(TOrderInterfaceParam* order) override {
        XalFree(Rally);
        Rally = order;
    }
    IIWarp* GetWarp() override { return Warp; }
    // Owned. A test may also assign it directly, and it is then freed with the machine.
    TOrderInterfaceParam* Rally = nullptr;
    // Borrowed from the fixture's Warps list, which frees it while the holding unit still lives.
    TWarp* Warp = nullptr;
};

// A machine that offers neither.
class TAptPlainMachine : public TAnimStateMachine {
    XAL_CLASS(TAptPlainMachine, TAnimStateMachine)
};

// Used to make a condition fail whatever object it is asked about.
class TAptFalseCondition : public TCondition {
    XAL_CLASS(TAptFalseCondition, TCondition)
public:
    bool Evaluate(TSuperXalObject*) override { return false; }
};

// A copy of what one order held, needed because the order itself is freed once recorded. The unit
// pointers are not owned and hold good only until the units are killed.
struct TAptGiven {
    std::vector<TunitBalise*> Units;
    int32_t Kind = -1;
    bool Confirm = false;
    std::vector<TunitBalise*> Targets;
    TSuperXalObject* Action = nullptr;
    TD3DVector Point{};
    bool Rebuild = false;
};

// Stands at the point where finished orders are handed to units, so the tests can see the result
// of the whole path from aptitude or action to order.
class TAptRecorder : public THelperTaskFacetGiveOrderKardun {
    XAL_CLASS(TAptRecorder, THelperTaskFacetGiveOrderKardun)
public:
    std::vector<TAptGiven> Given;

protected:
    // Records the order without calling the base, so the units do not carry it out. The block
    // belongs to this call and is freed at its end, which is why its fields are copied first.
    void HandOver(TFormationList* units, TOrderInterfaceParam* block, bool confirm) override {
        TAptGiven g;
        g.Units = FormationUnits(units);
        g.Kind = block->GetTypeOrdre();
        g.Confirm = confirm;
        g.Targets = FormationUnits(block->GetTargets());
        g.Action = block->_Published_AnimAction;
        g.Point = block->GetPointPicked();
        g.Rebuild = block->_Published_ReconstruitLesCohortes;
        Given.push_back(g);
        XalFree(block);
    }
};

}  // namespace
XAL_IMPLEMENT_CLASS(TAptRallyMachine)
XAL_IMPLEMENT_CLASS(TAptPlainMachine)
XAL_IMPLEMENT_CLASS(TAptFalseCondition)
XAL_IMPLEMENT_CLASS(TAptRecorder)

class AptitudeTest : public UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        // The base SetUp must have run, because Floor() and Type() come from it.
        Services.Floor = Floor();
        // This is a global hook onto a member of the fixture, so TearDown has to reset it before
        // the fixture goes.
        EffectsImports().ConditionServices = &Services;
        // Creating the helper this way makes the recorder the one that aptitudes and order actions
        // give their orders through.
        Helper = THelperTaskFacetGiveOrderKardun::Create<TAptRecorder>();
        SoldierType = Type("WKMarine", Carac(true, true, true));
    }
    void TearDown() override {
        EffectsImports().ConditionServices = nullptr;
        XalFree(Helper);
        // Units and machines go before the objects in Later, since those include aptitudes,
        // contexts and other things the tests used with them.
        FreeMachines();
        for (TSuperXalObject* o : Later) XalFree(o);
        UnitsFixture::TearDown();
    }
    // Leaving out the camp, or passing nil, gives a unit of Rouge, the side whose units receive
    // orders in these tests.
    TUnitBaliseWarrior* Warrior(TD3DVector at = {1020, 1020, 0}, TCamp* camp = nullptr) {
        return static_cast<TUnitBaliseWarrior*>(SoldierType->CreateUnit(at, Floor(), nullptr, camp ? camp : Rouge));
    }
    // Returns its argument so that an object can be created, kept and used in one expression. It
    // lives until TearDown, past every FreeMachines call in a test.
    template <class T> T* Keep(T* o) {
        Later.push_back(o);
        return o;
    }
    // A transport and building holding one passenger in its warp.
    TAptRallyMachine* Building(TUnitBaliseWarrior* unit) {
        // The machine goes on the unit first, then a warp made for that unit gets a new soldier as
        // its one passenger. That passenger is what makes a discharge possible and becomes the
        // order's single target.
        auto* m = XalNew<TAptRallyMachine>();
        unit->SetAnimStateMachine(m);
        m->Warp = TWarp::Create(unit);
        Warps.push_back(m->Warp);
        m->Warp->AddUnit(Warrior());
        Machines.push_back(m);
        return m;
    }
    // Gives nil for a unit without a machine or with one of another class. The unit passed must be
    // a TUnitBaliseWarrior, as the static cast does not check it.
    TAptRallyMachine* MachineOf(TunitBalise* u) {
        return dynamic_cast<TAptRallyMachine*>(static_cast<TUnitBaliseWarrior*>(u)->GetAnimStateMachine());
    }
    // Sends the notification a press would send. The aptitude must already have its execute
    // object.
    void Press(TSpecialAptitude_WithExecute* aptitude) { aptitude->GetExecute()->Notify(nullptr, 0); }
    // The warps go while their holders live, the machines once their units are gone.
    void FreeMachines() {
        // Both lists are cleared after freeing, so this can run after each row of a table and once
        // more in TearDown.
        for (TWarp* w : Warps) XalFree(w);
        Warps.clear();
        KillAllUnits();
        for (TSuperXalObject* m : Machines) XalFree(m);
        Machines.clear();
    }

    TAptTestServices Services;
    TAptRecorder* Helper = nullptr;
    TTypeWarrior* SoldierType = nullptr;
    // Machines are freed right after the units are killed, Later only at the end of the test.
    std::vector<TSuperXalObject*> Later, Machines;
    std::vector<TWarp*> Warps;
};

// Each aptitude over a selection of a unit in a given state and a plain building: the unit gets
// its order only when the player may command it now and, for the building orders, when its
// machine offers what the order needs.
TEST_F(AptitudeTest, OrdersReachOnlyTheUnitsThePlayerCommands) {
    // The values also index stateNames below, so both must keep the same order.
    enum TState { Plain, Lobotomised, Uncontrollable, PlainMachine, Enemy };
    enum TApt { Stop, Action, Decharge, Rally };
    struct TRow {
        TApt Aptitude;
        TState State;
        // Speaks of the first unit only; the second is expected to be reached in every row.
        bool Receives;
    };
    // Four aptitudes in five states make twenty rows. A machine without rally point or warp still
    // takes Stop and Action, which need nothing from it, but not Decharge or Rally.
    const std::vector<TRow> rows = {
        {Stop, Plain, true},        {Stop, Lobotomised, false},   {Stop, Uncontrollable, false},
        {Stop, PlainMachine, true}, {Action, Plain, true},        {Action, Lobotomised, false},
        {Action, Uncontrollable, false}, {Action, PlainMachine, true}, {Decharge, Plain, true},
        {Decharge, Lobotomised, false},  {Decharge, Uncontrollable, false}, {Decharge, PlainMachine, false},
        {Rally, Plain, true},       {Rally, Lobotomised, false},  {Rally, Uncontrollable, false},
        {Rally, PlainMachine, false},
        {Stop, Enemy, false},       {Action, Enemy, false},       {Decharge, Enemy, false},
        {Rally, Enemy, false},
    };
    auto* anim = Keep(XalNew<TAnimAction>());
    auto* stop = Keep(XalNew<TSpecialAptitudeStop>());
    auto* action = Keep(XalNew<TSpecialAptitudeAction>());
    // The order must carry this same object, which is compared by pointer further down.
    action->AnimAction = anim;
    auto* decharge = Keep(XalNew<TSpecialAptitudeDecharge>());
    auto* rally = Keep(XalNew<TSpecialAptitudeSetRallyPoint>());
    const std::map<TApt, TSpecialAptitude_WithExecute*> aptitudes = {
        {Stop, stop}, {Action, action}, {Decharge, decharge}, {Rally, rally}};
    const char* stateNames[] = {"plain", "lobotomised", "uncontrollable", "machine without rally point or warp", "enemy"};
    for (const TRow& row : rows) {
        SCOPED_TRACE(std::string("aptitude ") + std::to_string(row.Aptitude) + ", " + stateNames[row.State]);
        TUnitBaliseWarrior* u = Warrior({1000, 1000, 0}, row.State == Enemy ? Bleu : nullptr);
        // This second unit is a control. It can take all four commands, so when the first gets
        // nothing, its state is the cause and not a command that failed as a whole.
        TUnitBaliseWarrior* p = Warrior({1300, 1000, 0});
        Building(p);
        if (row.State == PlainMachine) {
            auto* m = XalNew<TAptPlainMachine>();
            u->SetAnimStateMachine(m);
            Machines.push_back(m);
        } else {
            Building(u);
        }
        // Applied after the machine is in place, so the unit differs from the plain case only in
        // this state.
        if (row.State == Lobotomised) u->Lobotomise();
        if (row.State == Uncontrollable) u->IncIncontrolable();
        // The units of the row before are dead, so the selection is replaced for each row.
        Services.Selected = {u, p};
        Helper->Given.clear();
        Press(aptitudes.at(row.Aptitude));

        if (row.Aptitude == Rally) {
            // A rally point is stored in the building's machine and not given as an order, so the
            // recorder must stay empty.
            EXPECT_TRUE(Helper->Given.empty());
            ASSERT_NE(MachineOf(p)->Rally, nullptr);
            EXPECT_TRUE(MachineOf(p)->Rally->IsMove());
            // Nil in the PlainMachine row, whose machine has nowhere to store a rally point; only
            // the control is checked there. In the other rows the order must be present exactly
            // when Receives is true.
            if (TAptRallyMachine* m = MachineOf(u)) {
                EXPECT_EQ(m->Rally != nullptr, row.Receives);
            }
        } else {
            // One command may give one order for several units or one order each. Gathering the
            // units of all orders lets the same check serve both.
            std::vector<TunitBalise*> reached;
            for (const TAptGiven& g : Helper->Given) {
                reached.insert(reached.end(), g.Units.begin(), g.Units.end());
                switch (row.Aptitude) {
                    case Stop: EXPECT_EQ(g.Kind, TOrderInterfaceParam::HoldPosition); break;
                    case Action:
                        EXPECT_EQ(g.Kind, TOrderInterfaceParam::Action);
                        EXPECT_EQ(g.Action, anim);
                        EXPECT_EQ(g.Units.size(), 1u) << "one order per unit";
                        break;
                    default:
                        EXPECT_EQ(g.Kind, TOrderInterfaceParam::Utilise);
                        EXPECT_EQ(g.Targets.size(), 1u) << "the warp's passenger";
                        break;
                }
            }
            EXPECT_NE(std::find(reached.begin(), reached.end(), p), reached.end());
            EXPECT_EQ(std::find(reached.begin(), reached.end(), u) != reached.end(), row.Receives);
        }
        // The state is undone before FreeMachines kills the unit.
        if (row.State == Lobotomised) u->DeLobotomise();
        if (row.State == Uncontrollable) u->DecIncontrolable();
        FreeMachines();
    }
}

TEST_F(AptitudeTest, StopWithoutSelectionAndPossibility) {
    auto* stop = Keep(XalNew<TSpecialAptitudeStop>());
    Press(stop);
    // The selection starts empty, so a press must give no order at all.
    EXPECT_TRUE(Helper->Given.empty());

    // No conditions: possible and visible; the accessors read the same through the property.
    EXPECT_TRUE(stop->GetIsPossible());
    EXPECT_TRUE(stop->GetIsVisible());
    EXPECT_FALSE(stop->GetIsHidden());
    EXPECT_TRUE(stop->GetIsPossibleAccesseur()->GetBoolean(nullptr));
    EXPECT_FALSE(stop->GetIsHiddenAccesseur()->GetBoolean(nullptr));
    auto* hidden = Keep(XalNew<TSpecialAptitudeStop>());
    // A failing visibility condition hides the aptitude, and both the direct getter and the
    // accessor must show it.
    hidden->ConditionVisible = Keep(XalNew<TAptFalseCondition>());
    EXPECT_TRUE(hidden->GetIsHidden());
    EXPECT_TRUE(hidden->GetIsHiddenAccesseur()->GetBoolean(nullptr));

    // Discharge is possible when the first selected warrior with a machine carries someone.
    auto* decharge = Keep(XalNew<TSpecialAptitudeDecharge>());
    EXPECT_FALSE(decharge->GetIsPossible());
    TUnitBaliseWarrior* t = Warrior();
    // Neither unit has a machine yet, so discharge is impossible. Once the second one carries a
    // passenger it becomes possible, although the unit ahead of it in the selection still has no
    // machine.
    Services.Selected = {Warrior(), t};
    EXPECT_FALSE(decharge->GetIsPossible()) << "a unit without a machine does not decide";
    Building(t);
    EXPECT_TRUE(decharge->GetIsPossible());
    Services.Selected.clear();
    FreeMachines();
}

TEST_F(AptitudeTest, DischargeKeepsTheTransportsApartAndInsideTheFloor) {
    struct TCase {
        float PickX;
        // The transports stand at x 1000 and 1300, so each is 150 from their middle at 1150. A
        // pick at 3000 gives 2850 and 3150. A pick at 5400 gives 5250 and 5550, and the second is
        // held at the edge, 5440.
        float Expected[2];
    };
    // The flat world ends at 8 cases (5440).
    for (const TCase& c : {TCase{3000, {2850, 3150}}, TCase{5400, {5250, 5440}}}) {
        SCOPED_TRACE(c.PickX);
        TUnitBaliseWarrior* a = Warrior({1000, 1000, 0});
        TUnitBaliseWarrior* b = Warrior({1300, 1000, 0});
        Building(a);
        Building(b);
        Services.Selected = {a, b};
        Services.Point = {c.PickX, 3000, 0};
        Helper->Given.clear();
        Press(Keep(XalNew<TSpecialAptitudeDecharge>()));
        ASSERT_EQ(Helper->Given.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            // The orders come in the order of the selection, each for one transport alone.
            EXPECT_EQ(Helper->Given[size_t(i)].Units, std::vector<TunitBalise*>{i == 0 ? a : b});
            EXPECT_NEAR(Helper->Given[size_t(i)].Point.x, c.Expected[i], 1.0f);
            EXPECT_NEAR(Helper->Given[size_t(i)].Point.y, 3000, 1.0f);
        }
        FreeMachines();
    }
}

TEST_F(AptitudeTest, DefaultMovesOneRallyPointElseGivesAnOrdinaryOrder) {
    auto* def = Keep(XalNew<TSpecialAptitudeDefault>());
    TUnitBaliseWarrior* a = Warrior();
    TUnitBaliseWarrior* b = Warrior();
    Building(a);
    Building(b);
    // With a single building selected, the press sets its rally point and gives no order.
    Services.Selected = {a};
    Press(def);
    EXPECT_TRUE(Helper->Given.empty());
    ASSERT_NE(MachineOf(a)->Rally, nullptr);
    EXPECT_TRUE(MachineOf(a)->Rally->IsMoveAndAttack());
    // 340 is half a case of 680, which leaves room for a point moved to the middle of its case.
    EXPECT_NEAR(MachineOf(a)->Rally->GetPointPicked().x, 3000, 340);

    // With two buildings the same press gives one ordinary order. It is a Move, unlike the
    // move-and-attack stored for a single building, and the second building's rally point stays
    // unset.
    Services.Selected = {a, b};
    Press(def);
    ASSERT_EQ(Helper->Given.size(), 1u);
    EXPECT_EQ(Helper->Given[0].Kind, TOrderInterfaceParam::Move);
    EXPECT_EQ(MachineOf(b)->Rally, nullptr);
    FreeMachines();
}

TEST_F(AptitudeTest, ValueAccessorsReadByName) {
    auto* attack = Keep(XalNew<TSpecialAptitudeAttack>());
    attack->AttaqueSeule = true;
    auto* fromObject = Keep(TXalValueAccesseurFromXalObject::CreateFor(attack, "AttaqueSeule"));
    EXPECT_TRUE(fromObject->GetBoolean(nullptr));
    // An unknown property name must give nil rather than fail.
    fromObject->PropertyName = "NoSuchProperty";
    EXPECT_EQ(fromObject->GetValue(nullptr, nullptr), nullptr);

    Db->AddObject("Test/Aptitude/Nom", Keep(TXALBString::CreateValue("Bleu")));
    auto* fromDb = Keep(XalNew<TXalValueAccesseurFromQDLDataBase>());
    fromDb->ValueName = "Test/Aptitude/Nom";
    EXPECT_EQ(fromDb->GetString(nullptr), "Bleu");
    fromDb->ValueName = "Test/Aptitude/Absent";
    EXPECT_EQ(fromDb->GetValue(nullptr, nullptr), nullptr);
    // With this flag a missing name gives an empty string object in place of nil.
    fromDb->ContinueIfNotExist = true;
    auto* empty = dynamic_cast<TXALBString*>(fromDb->GetValue(nullptr, nullptr));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetAsRawText(), "");
    // The name is removed before TearDown frees the string registered under it.
    Db->RemoveName("Test/Aptitude/Nom");
}

TEST_F(AptitudeTest, OrderActions) {
    // One context serves all the actions below; what changes between them is the source unit.
    auto* context = Keep(XalNew<TEffetContextParam>());

    // Staying put: a move-and-attack to its own place that rebuilds the cohorts.
    TUnitBaliseWarrior* u = Warrior({1500, 1600, 0});
    Keep(XalNew<TEffetActionOrdreDeResterSurPlace>())->Execute(u, context);
    ASSERT_EQ(Helper->Given.size(), 1u);
    EXPECT_EQ(Helper->Given[0].Kind, TOrderInterfaceParam::MoveAndAttack);
    EXPECT_EQ(Helper->Given[0].Units, std::vector<TunitBalise*>{u});
    EXPECT_TRUE(Helper->Given[0].Rebuild);
    // The tolerance is half a case, so the point must stay close to where the unit already stands.
    EXPECT_NEAR(Helper->Given[0].Point.x, 1500, 340);
    EXPECT_NEAR(Helper->Given[0].Point.y, 1600, 340);

    // Forgetting a use: the unit leaves the source's use order, the others stay.
    TUnitBaliseWarrior* transport = Warrior();
    TUnitBaliseWarrior* b = Warrior();
    auto* carrier = XalNew<TFormationList>();
    carrier->AddLast(transport);
    auto* users = XalNew<TFormationList>();
    users->AddLast(u);
    users->AddLast(b);
    // The order is made with both soldiers as targets. The local lists can then go, since the
    // later check reads the targets from the order itself.
    transport->SetOrderInterfaceParam(TOrderInterfaceParam::CreateUtilise(carrier, false, users));
    XalFree(carrier);
    XalFree(users);
    context->SetSourceUnitBalise(transport);
    Keep(XalNew<TEffetActionForgetUtilise>())->Execute(u, context);
    EXPECT_EQ(FormationUnits(transport->GetOrderInterfaceParam()->GetTargets()), std::vector<TunitBalise*>{b});

    // Joining the rally point: nothing from a source without one, else spread within a case.
    auto* join = Keep(XalNew<TEffetActionRejoindreRallyPoint>());
    Helper->Given.clear();
    // The source is still the transport, which has no machine and so no rally point.
    join->Execute(u, context);
    EXPECT_TRUE(Helper->Given.empty());
    TUnitBaliseWarrior* building = Warrior();
    TAptRallyMachine* m = Building(building);
    m->Rally = TOrderInterfaceParam::CreateToPointForUnit(building, false, false, false, Floor(), {3000, 3000, 0});
    // Read back from the order rather than taken as 3000, so the spread is measured from the point
    // the order really holds.
    const TD3DVector rallyPoint = m->Rally->GetPointPicked();
    context->SetSourceUnitBalise(building);
    // One run could not show a spread. Every one of the twenty must stay within kSpread on both
    // axes, and at least one must differ in x from the first.
    for (int i = 0; i < 20; ++i) join->Execute(u, context);
    ASSERT_EQ(Helper->Given.size(), 20u);
    bool spread = false;
    for (const TAptGiven& g : Helper->Given) {
        EXPECT_EQ(g.Kind, TOrderInterfaceParam::Move);
        EXPECT_EQ(g.Units, std::vector<TunitBalise*>{u});
        EXPECT_LE(std::fabs(g.Point.x - rallyPoint.x), TEffetActionRejoindreRallyPoint::kSpread);
        EXPECT_LE(std::fabs(g.Point.y - rallyPoint.y), TEffetActionRejoindreRallyPoint::kSpread);
        spread = spread || g.Point.x != Helper->Given[0].Point.x;
    }
    EXPECT_TRUE(spread);
    // The context outlives the building, so its source is cleared before the units are killed.
    context->SetSourceUnitBalise(nullptr);

    // The property is made once (the units answer for their lists as the program installs them).
    EffectsImports().AdditionalPropertyList = &UnitAdditionalPropertyList;
    auto* create = Keep(XalNew<TEffetActionCreateAdditionalProperty_IFN>());
    auto* name = Keep(TXALBString::CreateValue("Mana"));
    auto* model = XalNew<TAdditionalPropertySingle>();
    model->PropertyName = name;
    model->Value = 5;
    create->AdditionalProperty = model;
    create->Execute(u, context);
    // The unit gets a property of its own, separate from the model and owned by the unit.
    auto* made = dynamic_cast<TAdditionalPropertySingle*>(FindAdditionalProperty(u, name));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, model);
    EXPECT_EQ(made->GetOwner(), u);
    // Set apart from the model's 5, so that a second run which replaced or reset the property
    // would show.
    made->Value = 9;
    create->Execute(u, context);
    EXPECT_EQ(GetAdditionalPropertyList(u, false)->GetCount(), 1);
    EXPECT_EQ(made->Value, 9) << "an existing property is left as it is";
    EffectsImports().AdditionalPropertyList = nullptr;
    FreeMachines();
}

// The loader makes the press notification; the demo fighters list their aptitudes; a missing
// key is reported by name.
TEST_F(AptitudeTest, LoadedAptitudes) {
    auto* instance = XalNew<TQDLLoadInstance>();
    std::string text;
    // The files are joined into one text and loaded together, so that they can refer to one
    // another.
    for (const char* file : {"UnitIACategory.qdl", "Demo/IA.qdl", "Demo/Fantassin.qdl", "Demo/Champions.qdl"}) {
        // The data is read from the source tree, so this variable must be set for the test to run.
        const char* source = std::getenv("XAL_TEST_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        std::ifstream in(std::string(source) + "/data/Kardun/DataLight/TypeWarrior/" + file);
        ASSERT_TRUE(in) << file;
        std::stringstream content;
        content << in.rdbuf();
        text += content.str() + "\n";
    }
    // Two objects that lack a required key are added on purpose, to bring out the two messages
    // checked below.
    text += "object SansAction : TSpecialAptitudeAction end\n"
            "object SansPropriete : TEffetActionCreateAdditionalProperty_IFN end\n";
    // Loading inside this namespace is what lets the objects be found later as
    // TypeWarrior/Fantassin and the like.
    Db->PushNamespace("TypeWarrior");
    std::string message;
    ASSERT_TRUE(LoadQDLText(text, instance, &message)) << message;
    Db->PopNamespace();
    instance->ResolveCorrectors();
    // Sent after the correctors are resolved, so that objects hear of the load when their
    // references are in place.
    instance->SendLoadNotifications();
    std::vector<std::string> shown;
    for (const auto& d : Dialogs.Headless.Shown()) shown.push_back(d.Text);
    // The whole list is compared, in order, so the demo files themselves must raise no message.
    EXPECT_EQ(shown, (std::vector<std::string>{"Il faut definir AnimAction dans TSpecialAptitudeAction",
                                               "Il faut definir AdditionalProperty dans "
                                               "TEffetActionCreateAdditionalProperty_IFN"}));

    struct TCase {
        const char* Type;
        bool AttaqueSeule;
    };
    for (const TCase& c : {TCase{"TypeWarrior/Fantassin", false}, TCase{"TypeWarrior/ChampionKardun", true}}) {
        SCOPED_TRACE(c.Type);
        auto* type = dynamic_cast<TTypeWarrior*>(Db->FindObject(c.Type));
        ASSERT_NE(type, nullptr);
        auto* graphics = dynamic_cast<TGraphicDescriptor*>(type->GraphicDescriptor);
        ASSERT_TRUE(graphics && graphics->GraphicCarac);
        TNewList* list = graphics->GraphicCarac->SpecialAptitudeList;
        ASSERT_NE(list, nullptr);
        // The positions matter here: the default order is read from index 0 and the attack from
        // index 2 of the five.
        ASSERT_EQ(list->GetCount(), 5);
        EXPECT_NE(dynamic_cast<TSpecialAptitudeDefault*>(static_cast<TSuperXalObject*>(list->GetItem(0))), nullptr);
        auto* attack = dynamic_cast<TSpecialAptitudeAttack*>(static_cast<TSuperXalObject*>(list->GetItem(2)));
        ASSERT_NE(attack, nullptr);
        EXPECT_EQ(attack->AttaqueSeule, c.AttaqueSeule);
        // Checked first because Press uses the execute object without testing it.
        ASSERT_NE(attack->GetExecute(), nullptr);
        // Pressed with nothing selected, it orders nothing.
        Press(attack);
        EXPECT_TRUE(Helper->Given.empty());
    }
    ReleaseLoadedText(instance);
    XalFree(instance);
}

// Stepping aside: the unit's own case and its source's are taken while a free one is sought.
TEST_F(AptitudeTest, FreePlaceLeavesTheUnitsCaseAndTheSourcesCase) {
    // The side of a path case. A factor of 1.5 is the middle of case 1, so the unit at (1020,
    // 1020) is in case (1, 1) and the source at (1700, 1020) in case (2, 1).
    const float kCase = 680;
    TUnitBaliseWarrior* u = Warrior({1.5f * kCase, 1.5f * kCase, 0});
    TUnitBaliseWarrior* source = Warrior({2.5f * kCase, 1.5f * kCase, 0});
    auto* action = Keep(XalNew<TEffetActionOrdreDeTrouverUnePlaceLibre>());
    auto* context = Keep(XalNew<TEffetContextParam>());
    context->SetSourceUnitBalise(source);
    // Occupations count as the program's path start-up makes them count.
    TXalClassRef previous = WorldContext().Path.OccupationClass;
    WorldContext().Path.OccupationClass = TPathControlerCaseOccupationKardun::StaticClass();
    // Gives the unit the rules by which cases are judged for a soldier; it is taken off again at
    // the end.
    u->SetCaseEvaluator(FindPathCaseEvaluator("Soldat"));
    action->Execute(u, context);
    WorldContext().Path.OccupationClass = previous;
    ASSERT_EQ(Helper->Given.size(), 1u);
    const TAptGiven& g = Helper->Given[0];
    EXPECT_EQ(g.Kind, TOrderInterfaceParam::Move);
    EXPECT_EQ(g.Units, std::vector<TunitBalise*>{u});
    // The division is cut to a whole case number, so a point at 1020 falls in case 1.
    const int cx = int(g.Point.x / kCase), cy = int(g.Point.y / kCase);
    EXPECT_FALSE(cx == 1 && cy == 1) << "its own case";
    EXPECT_FALSE(cx == 2 && cy == 1) << "the source's case";
    // The place must be next to the unit, diagonals included. With its own case and the source's
    // ruled out, seven of the nine cases around it remain.
    EXPECT_LE(std::abs(cx - 1), 1);
    EXPECT_LE(std::abs(cy - 1), 1);
    u->SetCaseEvaluator(nullptr);
}
