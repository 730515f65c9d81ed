// Moving, placing and turning effects on units of the demo data: the trajectory run, the
// point-file walk and placement (with damaged point files), the altitude change, the turret and
// unit turning, the cursor-driven scale and the load checks.

#include <cmath>
#include <string>
#include <vector>

#include "../LaunchFixture.h"
#include "effects/movement/EffetMouvement.h"
#include "effects/passages/EffetActionPassage.h"
#include "foundation/math/NewD3DVectorList.h"
#include "platform/FileSystem.h"
#include "render/scene/XalScalable.h"
#include "world/trajectory/Trajectoire.h"

namespace {

// The unit side of the turning effects: a machine whose answers the test sets.
class TMouvementTestMachine : public TSuperXalObject,
                              public IIAnimStateMachineOrientable,
                              public IIAnimStateMachineTourelle {
    XAL_CLASS(TMouvementTestMachine, TSuperXalObject)
public:
    // The answers are plain fields, so a test can change what the machine says between two turns
    // and see how a running effect reacts.
    bool AskStateChange() override { return AskChange; }
    bool IsShootRequested() override { return Shoot; }
    TD3DVector GetRequestPosition() override { return Request; }
    double GetLastDecisionTime() override { return LastDecision; }
    float GetTempsEnSecondePourDemiTour() override { return DemiTour; }
    // Only counts. A test can thus tell an effect that ends the machine's state from one that
    // merely ends its own order.
    void EndCurrentState() override { ++Ended; }
    TD3DVector GetAimDirection() override { return Aim; }

    bool AskChange = false, Shoot = false;
    // Aim starts along +X, the direction the fixture's unit also faces at first, so nothing has to
    // turn until a test sets another aim.
    TD3DVector Request{}, Aim{1, 0, 0};
    double LastDecision = 0;
    // Seconds for a half turn: 0 turns at once, and 1 gives 180 degrees a second, or 9 in a turn
    // of 0.05 s.
    float DemiTour = 0;
    int Ended = 0;
};

class TMouvementTestUnit : public TUnitBaliseMinimal3D_Orientation3D,
                           public IIUnitVitesseMouvement,
                           public IIWithAnimStateMachine {
    XAL_CLASS(TMouvementTestUnit, TUnitBaliseMinimal3D_Orientation3D)
public:
    float GetVitesseMouvement() override { return Vitesse; }
    TSuperXalObject* GetAnimStateMachine() override { return Machine; }
    // The point walk multiplies this speed by the factor in its descriptor; the demo's factor of
    // 0.6 makes 60 units a second.
    float Vitesse = 100;
    // Not owned. The fixture creates the machine, shares it with the unit and frees it after the
    // unit has gone.
    TMouvementTestMachine* Machine = nullptr;
};

// A turret model: turns, scales, and has the machine.
class TMouvementTestSon : public TMobileSonGeometric2D,
                          public IIWithAnimStateMachine,
                          public IIAnimatedMeshWalker {
    XAL_CLASS(TMouvementTestSon, TMobileSonGeometric2D)
public:
    float SetAnimationForKey(const std::string& key) override {
        Animation = key;
        // The distance covered by one animation cycle. The walk divides what it travels by it, so
        // 30 units advance the animation by 2 cycles.
        return 15;
    }
    // Adds up the steps, so the total can be compared with the whole distance walked.
    void AdvanceAnimation(float cycles) override { Cycles += cycles; }
    std::string Animation;
    float Cycles = 0;
    using TMobileSonGeometric2D::GetScale;
    using TMobileSonGeometric2D::SetScale;
    TSuperXalObject* GetAnimStateMachine() override { return Machine; }
    // Overriding one form of a name hides the base class's other overloads of it, which is why the
    // two using lines above bring them back.
    void SetScale(const TD3DVector& s) override { Scale = s; }
    TD3DVector GetScale() override { return Scale; }
    TMouvementTestMachine* Machine = nullptr;
    TD3DVector Scale{1, 1, 1};
};

class TMouvementTestCursor : public TSuperXalObject, public IIXalCursorableValue {
    XAL_CLASS(TMouvementTestCursor, TSuperXalObject)
public:
    float GetCursor() override { return Cursor; }
    void SetCursor(float v) override { Cursor = v; }
    // A length of 1 lets the test treat Cursor as a fraction from 0 to 1.
    float GetCursorLength() override { return 1; }
    float Cursor = 0;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TMouvementTestMachine)
XAL_IMPLEMENT_CLASS(TMouvementTestUnit)
XAL_IMPLEMENT_CLASS(TMouvementTestSon)
XAL_IMPLEMENT_CLASS(TMouvementTestCursor)

namespace {

// Gives an empty string when the variable is not set. LoadDemo fails on that with a clear check
// instead of trying a wrong path.
std::string MouvementRoot() {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    return root ? std::string(root) + "/data/Kardun/" : std::string();
}

// Angle in degrees from +X toward +Y. Opposite +X the result can be 180 or -180 depending on the
// sign of a tiny y, so compare its absolute value there.
float MouvementHeading(const TD3DVector& v) { return std::atan2(v.y, v.x) * 180.0f / 3.14159265f; }

class MovementEffects : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterClassArray({TMouvementTestMachine::StaticClass(), TMouvementTestUnit::StaticClass(),
                                TMouvementTestSon::StaticClass(), TMouvementTestCursor::StaticClass()});
            registered = true;
        }
        Machine = XalNew<TMouvementTestMachine>();
        // The unit starts at the origin facing +X, and the expected positions and headings in the
        // tests below are measured from that.
        Unit = TUnitBaliseMinimal3D::CreateOriented<TMouvementTestUnit>({0, 0, 0}, nullptr, {1, 0, 0});
        Unit->Machine = Machine;
    }
    void TearDown() override {
        // The unit holds a bare pointer to the machine, so units and their orders must be killed
        // and collected before the machine is freed.
        KillMapUnits();
        Collect();
        XalFreeAndNil(Machine);
        LaunchFixture::TearDown();
    }
    // The demo effects, their point files named below the checkout's data folder.
    void LoadDemo() {
        const std::string root = MouvementRoot();
        // These checks return only from this function. Callers wrap it in ASSERT_NO_FATAL_FAILURE,
        // or the test would go on without its descriptors.
        ASSERT_FALSE(root.empty());
        std::string text;
        ASSERT_TRUE(platform::ReadWholeFile(root + "DataLight/Effet/Demo/Mouvements.qdl", text));
        // Puts the root right after the opening quote of each path that starts with Data and a
        // backslash. Moving on by the root's length leaves that quote behind, so the same path is
        // not found again and the loop goes forward.
        for (size_t at = 0; (at = text.find("'Data\\", at)) != std::string::npos; at += root.size())
            text.insert(at + 1, root);
        Load(text);
        ASSERT_TRUE(Shown().empty()) << Shown()[0];
    }
    // On the unit's position, with `owner` as the context's owner mobile.
    void Launch(const char* name, TMobile* on = nullptr, TSuperXalObject* param = nullptr, TMobile* owner = nullptr) {
        // A null `on` launches on the unit's own position, and a null `owner` leaves the context
        // without an owner, which only the placement test needs. The effect's first step runs
        // within this call.
        TEffetContextParam* c = Unit->CreateEffetContextParam();
        c->SetOwnerMobile(owner);
        GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(Find<TEffetDescriptor>(name),
                                                            on ? on : Unit->GetMobilePosition(), c, param);
    }
    int Running(TMobile* on = nullptr) const {
        // Counts the orders directly under the brain. The brain is used without a null test, so
        // ask only for a mobile that already has one.
        return (on ? on : Unit->GetMobilePosition())->GetOrderCerveau()->CountFils();
    }
    void Turns(int n) {
        // Turns of 0.05 s, so 20 of them make one second; the numbers in the tests are worked out
        // from this.
        for (int i = 0; i < n; ++i) Turn(0.05);
    }
    TD3DVector Position() const {
        TD3DVector p;
        Unit->GetPosition(p);
        return p;
    }
    TD3DVector Orientation() const {
        TD3DVector o;
        Unit->GetOrientation(o);
        return o;
    }

    TMouvementTestMachine* Machine = nullptr;
    TMouvementTestUnit* Unit = nullptr;
};

TEST_F(MovementEffects, TrajectoryRunLastsLengthOverSpeedAndStopsJustShort) {
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    auto* trajet = XalNew<TLigneBrisee3D>();
    trajet->Points()->Add({0, 0, 0});
    // The segment from the origin to (60, 80) is 100 long with direction (0.6, 0.8), which gives
    // round figures for each check: after one second the unit is 50 along, at (30, 40).
    trajet->Points()->Add({60, 80, 0});
    trajet->Build();  // 100 units at 50 units a second
    Launch("MouvDemo_SurTrajectoire", nullptr, trajet);
    Turns(20);
    EXPECT_NEAR(Position().x, 30, 0.5f);
    EXPECT_NEAR(Position().y, 40, 0.5f);
    EXPECT_NEAR(Orientation().x, 0.6f, 1e-4f);
    EXPECT_EQ(Running(), 1);
    // The run takes 2 s, or 40 turns; with 21 more it has had 41. It stops at 99.9 of the 100
    // units, near (59.94, 79.92), and not on the end point.
    Turns(21);
    EXPECT_EQ(Running(), 0);
    EXPECT_NEAR(Position().x, 0.6f * 99.9f, 1e-3f);
    EXPECT_NEAR(Position().y, 0.8f * 99.9f, 1e-3f);

    // Without a trajectory in the parameter, nothing runs.
    Launch("MouvDemo_SurTrajectoire");
    EXPECT_EQ(Running(), 0);
    // Freed by the test itself, after the count has shown that no order is left to use it.
    XalFree(trajet);
}

TEST_F(MovementEffects, PointWalkFollowsTheFilesThenEndsOnTheLastPoint) {
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    auto* walk = Find<TEffetDescriptorFollowTrajectoireLobotomie>("MouvDemo_Promenade");
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->GetPoints().size(), 3u);
    EXPECT_TRUE(Shown().empty());
    // The effect is launched on the model, which plays the animation, while the distance is
    // covered by the unit that carries it. That is why the checks read both.
    auto* model = Unit->GetMobilePosition()->CreateSon<TMouvementTestSon>();
    Launch("MouvDemo_Promenade", model);
    EXPECT_EQ(model->Animation, "Marche");
    // 100 × 0.6 = 60 units a second: 3 units a turn along the first segment, heading +X; the
    // walking animation goes 15 units a cycle.
    Turns(10);
    EXPECT_NEAR(Position().x, 30, 1e-3f);
    // 30 units at 15 a cycle.
    EXPECT_NEAR(model->Cycles, 2, 1e-4f);
    EXPECT_NEAR(Position().y, 0, 1e-3f);
    EXPECT_NEAR(MouvementHeading(Orientation()), 0, 1e-3f);
    // 300 + 20 units: past the turn, heading as the middle point's X axis.
    Turns(100);
    // 110 turns of 3 units make 330: the first 300 along +X, then 30 along +Y after the turn.
    EXPECT_NEAR(Position().x, 300, 1e-3f);
    EXPECT_NEAR(Position().y, 30, 1e-2f);
    EXPECT_NEAR(MouvementHeading(Orientation()), 90, 1e-3f);
    EXPECT_EQ(Running(model), 1);
    // 240 turns would cover 720 units, more than the 700 of the whole path, so the walk has ended
    // and the unit stands exactly on the last point.
    Turns(130);
    EXPECT_EQ(Running(model), 0);
    EXPECT_NEAR(Position().x, 300, 1e-3f);
    EXPECT_NEAR(Position().y, 400, 1e-3f);
}

TEST_F(MovementEffects, PlacementTurnsThePointIntoTheOwnersFrame) {
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    TunitBalise* owner = NewUnit({1000, 1000, 0});
    // Facing +Y means the owner's frame is turned by 90 degrees, so the point's offset (300, 0)
    // becomes (0, 300) and is added to the owner's place.
    owner->SetOrientation({0, 1, 0});
    Launch("MouvDemo_AuDepart", nullptr, nullptr, owner->GetMobilePosition());
    EXPECT_EQ(Running(), 0);
    // The point (300, 0, 0) heading +Y, seen from an owner facing +Y.
    EXPECT_NEAR(Position().x, 1000, 1e-2f);
    EXPECT_NEAR(Position().y, 1300, 1e-2f);
    // The point's +Y heading turned by the same 90 degrees becomes -X, where the angle may come
    // out as 180 or -180.
    EXPECT_NEAR(std::fabs(MouvementHeading(Orientation())), 180, 1e-2f);
}

TEST_F(MovementEffects, DamagedPointFilesAreReportedAndWalkNowhere) {
    // The undamaged text is read first, so the failures that follow come from the damage and not
    // from the sample file.
    const std::string good = [] {
        std::string t;
        platform::ReadWholeFile(MouvementRoot() + "Data/XFiles3/Demo/Points/Virage.ASE", t);
        return t;
    }();
    ASSERT_FALSE(good.empty());
    TASEPoint p;
    std::string error;
    ASSERT_TRUE(ReadASEPointText(good, "Virage.ASE", p, error)) << error;
    EXPECT_FLOAT_EQ(p.Point.x, 300);
    EXPECT_FLOAT_EQ(p.Heading.y, 1);

    struct Case {
        const char* what;
        std::string text;
    };
    // The second row keeps the eight characters of the row marker and six more, which cuts the
    // text inside a number. The last row gives its length, 16, so that the literal's closing zero
    // byte is part of the text as well.
    const std::vector<Case> cases = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"cut in a number", good.substr(0, good.find("*TM_ROW3") + 14)},
        {"no object", "*3DSMAX_ASCIIEXPORT\t200\n*COMMENT \"vide\"\n"},
        {"empty", ""},
        {"not a model", std::string("\x01\x02\xff garbage {{{", 16)},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so the name found in the message comes from this failure and not
        // from the one before.
        error.clear();
        EXPECT_FALSE(ReadASEPointText(c.text, "Casse.ASE", p, error)) << c.what;
        EXPECT_NE(error.find("[Casse.ASE]"), std::string::npos) << c.what << ": " << error;
    }
    EXPECT_FALSE(ReadASEPoint("/nonexistent/Point.ASE", p, error));
    EXPECT_NE(error.find("[/nonexistent/Point.ASE]"), std::string::npos) << error;

    // A walk with a missing file says so and, left with one point, walks nowhere.
    Load("object Boiteux : TEffetDescriptorFollowTrajectoireLobotomie\n"
         "  TrajectoireASEPointList = STRINGLIST['" + MouvementRoot() + "Data/XFiles3/Demo/Points/Depart.ASE', '/nonexistent/B.ASE']\n"
         "  KeyForAnim = Cle MultiplicateurVitesse = 1\n"
         "end\n"
         "object Cle : TXALBString Value = 'Marche' end\n"
         "object Perdu : TEffetDescriptorPositionne ASEPoint = '/nonexistent/C.ASE' end\n");
    // One message for each faulty object. The walk keeps the one point it could read, too few to
    // make a path, and neither effect leaves an order running or moves the unit.
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_NE(Shown()[0].find("L'effet [Boiteux]"), std::string::npos) << Shown()[0];
    EXPECT_NE(Shown()[1].find("[/nonexistent/C.ASE]"), std::string::npos) << Shown()[1];
    Launch("Boiteux");
    Launch("Perdu");
    Turns(3);
    EXPECT_EQ(Running(), 0);
    EXPECT_FLOAT_EQ(Position().x, 0);
}

TEST_F(MovementEffects, AltitudeChangeStopsAtNinetyNinePointNinePercent) {
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    Launch("MouvDemo_Decoller");  // 0 to 200 at 100 a second
    // One second at 100 a second, half of the climb. The 25 turns after it bring the total to 2.25
    // s, past the 2 s needed, and the climb has stopped at 99.9 percent of 200, which is 199.8.
    Turns(20);
    EXPECT_NEAR(Unit->GetAltitude(), 100, 0.5f);
    Turns(25);
    EXPECT_EQ(Running(), 0);
    EXPECT_NEAR(Unit->GetAltitude(), 199.8f, 1e-3f);
    // Already there: ends at once and changes nothing.
    Unit->SetAltitude(200);
    Launch("MouvDemo_Decoller");
    EXPECT_EQ(Running(), 0);
    EXPECT_FLOAT_EQ(Unit->GetAltitude(), 200);
}

TEST_F(MovementEffects, TurretModelTurnsTowardItsMachinesAimAtItsPace) {
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    auto* son = Unit->GetMobilePosition()->CreateSon<TMouvementTestSon>();
    son->Machine = Machine;
    Machine->Aim = {0, 1, 0};
    Launch("MouvDemo_ViserTourelle", son);
    Turns(10);  // 90° a second, half a second
    EXPECT_NEAR(MouvementHeading(son->GetDirection()), 45, 1.5f);
    // 30 turns would allow 135 degrees, but the turret stops on the aim at 90 and holds it.
    Turns(20);
    EXPECT_NEAR(MouvementHeading(son->GetDirection()), 90, 1e-3f);
    EXPECT_EQ(Running(son), 1);  // never ends by itself
}

TEST_F(MovementEffects, UnitTurnsTowardTheShotThenStops) {
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    Machine->Shoot = true;
    // Seen from the unit at the origin, this place lies along +Y, a quarter turn from its heading.
    Machine->Request = {0, 500, 0};
    Launch("MouvDemo_FaireFace");  // no half-turn time: at once, in the same step
    EXPECT_NEAR(MouvementHeading(Orientation()), 90, 1e-3f);
    EXPECT_EQ(Running(), 0);

    // Back to +X, so the timed turn starts from the same heading as the immediate one.
    Unit->SetOrientation({1, 0, 0});
    Machine->DemiTour = 1;  // 180° a second: 9° a turn
    Launch("MouvDemo_FaireFace");
    Turns(5);
    EXPECT_NEAR(MouvementHeading(Orientation()), 45, 1.5f);
    EXPECT_EQ(Running(), 1);
    // 11 turns of 9 degrees allow 99, so the quarter turn is complete and the order has ended. It
    // did so without asking the machine to end its state, as the next check shows.
    Turns(6);
    EXPECT_EQ(Running(), 0);
    EXPECT_EQ(Machine->Ended, 0);

    // The endless one turns until the machine wants its next state; this one holds the
    // unit's decision off once half a second has passed since the last one.
    Launch("MouvDemo_FaireFaceToujours");
    Turns(5);
    EXPECT_EQ(Running(), 1);
    Machine->AskChange = true;
    // The machine wants a new state, but its last decision is a second old, over the half second,
    // so the effect goes on. With the decision set to the present time, the next turn ends the
    // effect and ends the machine's state once.
    Machine->LastDecision = GameTime() - 1;
    Turns(1);
    EXPECT_EQ(Running(), 1);
    Machine->LastDecision = GameTime();
    Turns(1);
    EXPECT_EQ(Running(), 0);
    EXPECT_EQ(Machine->Ended, 1);
}

TEST_F(MovementEffects, ScaleFollowsTheParametersCursor) {
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    auto* son = Unit->GetMobilePosition()->CreateSon<TMouvementTestSon>();
    auto* cursor = XalNew<TMouvementTestCursor>();
    cursor->Cursor = 0.5f;
    Launch("MouvDemo_TailleSelonCurseur", son, cursor);
    // The scale here is 1 plus the cursor: 0.5 gives 1.5 as soon as the effect is launched, and 1
    // gives 2 after the next turn. Checking x first and z later shows that more than one axis
    // follows.
    EXPECT_FLOAT_EQ(son->Scale.x, 1.5f);
    cursor->Cursor = 1;
    Turns(1);
    EXPECT_FLOAT_EQ(son->Scale.z, 2);
    // The order reads the cursor, so it is killed and collected before the cursor is freed.
    son->GetOrderCerveau()->KillAllFils();
    Collect();
    XalFree(cursor);
}

TEST_F(MovementEffects, LoadChecksNameTheFaultAndRepair) {
    Load("object T : TDeplaceMobilePosition_Trajectoire Vitesse = -2 end\n"
         "object W : TEffetDescriptorFollowTrajectoireLobotomie MultiplicateurVitesse = -1 end\n"
         "object W1 : TEffetDescriptorFollowTrajectoireLobotomie TrajectoireASEPointList = STRINGLIST['A.ASE'] end\n"
         "object P : TEffetDescriptorPositionne end\n"
         "object A : TEffetDescriptor_ChangeAltitude AltitudeArrivee = -5 end\n"
         "object S : TEffetDescriptorAligneSurCible end\n");
    // Ten messages from six objects: W gives three, W1 and A two each, T, P and S one each.
    std::vector<std::string> expected = {
        "L'effet [T] de type [TDeplaceMobilePosition_Trajectoire] : La Vitesse [-2] est inferieur ou egale à 0.",
        "Il faut definir TrajectoireASEPointList dans TEffetDescriptorFollowTrajectoireLobotomie",
        "Il faut definir KeyForAnim dans TEffetDescriptorFollowTrajectoireLobotomie",
        "Il faut definir MultiplicateurVitesse >= 0 dans TEffetDescriptorFollowTrajectoireLobotomie",
        "Il faut definir au moins 2 points dans la TrajectoireASEPointList dans "
        "TEffetDescriptorFollowTrajectoireLobotomie",
        "Il faut definir KeyForAnim dans TEffetDescriptorFollowTrajectoireLobotomie",
        "Il faut definir ASEPoint dans TEffetDescriptorPositionne",
        "L'effet [A] de type [TEffetDescriptor_ChangeAltitude]à une VitesseParSeconde <= 0",
        "L'effet [A] de type [TEffetDescriptor_ChangeAltitude]à une AltitudeArrivee < 0",
        "Il faut DegreParSeconde > 0TEffetDescriptorAligneSurCible",
    };
    std::vector<std::string> shown = Shown();
    // Both lists are sorted, so the test fixes which messages appear and how often, but not the
    // order in which they are reported.
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    // The repairs leave usable values: the speed of -2 becomes 1, the missing altitude speed
    // becomes 100000 a second, and the target altitude of -5 becomes 0. W1 wrote no factor and has
    // 1, without a message about it.
    EXPECT_FLOAT_EQ(Find<TDeplaceMobilePosition_Trajectoire>("T")->Vitesse, 1);
    EXPECT_FLOAT_EQ(Find<TEffetDescriptor_ChangeAltitude>("A")->VitesseParSeconde, 100000.0f);
    EXPECT_FLOAT_EQ(Find<TEffetDescriptor_ChangeAltitude>("A")->AltitudeArrivee, 0);
    EXPECT_FLOAT_EQ(Find<TEffetDescriptorFollowTrajectoireLobotomie>("W1")->MultiplicateurVitesse, 1);
}

}  // namespace
