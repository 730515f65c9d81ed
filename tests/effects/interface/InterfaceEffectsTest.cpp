// The effects that drive what the player sees: keys under the animation machine's control or
// from a unit property, text boxes, the objective arrow's placement, the selection, events,
// user activation, the broadcast, a decal's texture animation; their load checks.

#include <cmath>
#include <string>
#include <vector>

#include "../LaunchFixture.h"
#include "effects/EffectsImports.h"
#include "effects/interface/InterfaceEffets.h"
#include "effects/movement/AnimStateMachineMouvement.h"
#include "effects/passages/EffetActionPassage.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "qdl/model/XALBObjects.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/scene/movers/AnimCamera.h"
#include "world/units/Camp.h"

namespace {

class TInterfaceTestMachine : public TSuperXalObject,
                              public IIAnimStateMachineOrientable,
                              public IIAnimStateMachineVitesse {
    XAL_CLASS(TInterfaceTestMachine, TSuperXalObject)
public:
    bool AskStateChange() override { return AskChange; }
    bool IsShootRequested() override { return false; }
    TD3DVector GetRequestPosition() override { return {}; }
    double GetLastDecisionTime() override { return LastDecision; }
    float GetTempsEnSecondePourDemiTour() override { return 0; }
    void EndCurrentState() override { ++Ended; }
    float GetVitesse() override { return Vitesse; }
    bool AskChange = false;
    double LastDecision = 0;
    float Vitesse = 100;
    int Ended = 0;
};

// Gives the orders a way from the unit to the machine. The pointer is borrowed: the fixture sets
// it after creating the unit and frees the machine itself.
class TInterfaceTestUnit : public TUnitBaliseMinimal3D_Orientation3D, public IIWithAnimStateMachine {
    XAL_CLASS(TInterfaceTestUnit, TUnitBaliseMinimal3D_Orientation3D)
public:
    TSuperXalObject* GetAnimStateMachine() override { return Machine; }
    TInterfaceTestMachine* Machine = nullptr;
};

// An animated model: a key of length 10.
class TInterfaceTestKey : public TMobileSonGeometric2D, public IIXalCursorableValue {
    XAL_CLASS(TInterfaceTestKey, TMobileSonGeometric2D)
public:
    float GetCursor() override { return Cursor; }
    void SetCursor(float v) override { Cursor = v; }
    // The length is fixed, and SetCursor does not clamp to it, so a test reads back exactly what
    // an effect wrote.
    float GetCursorLength() override { return 10; }
    float Cursor = 0;
};

// Hands out the units a test lists, in order.
class TInterfaceTestCibles : public TCibleSelectionneur {
    XAL_CLASS(TInterfaceTestCibles, TCibleSelectionneur)
public:
    void SelectCibles(TMobile*, TContainerOrder*, TEffetContextParam*, TNewList* mobiles, TNewList* brains) override {
        // Duplicates are passed on as listed, which lets the selection test check that the effect
        // itself drops them.
        for (TunitBalise* u : Units) TPorteurGeneral_CibleSelectionneur::AddUnitTarget(u, mobiles, brains);
    }
    std::vector<TunitBalise*> Units;
};

class TInterfaceTestCounting : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TInterfaceTestCounting, TEffetDescriptor_EffetInstantane)
public:
    void Execute(TContainerOrder*) override { ++Runs; }
    int Runs = 0;
};

// An animation a decal model builds; counts the resource walks through it.
class TInterfaceTestAnimation : public TSuperXalObjectWithRefCounter, public IIXalRessourceEnumerable {
    XAL_CLASS(TInterfaceTestAnimation, TSuperXalObjectWithRefCounter)
public:
    // Counts the visit and adds nothing to the list, so Walks tells how often the effect passed
    // the enumeration on to its animation.
    void EnumerateRessources(TNewList*) override { ++Walks; }
    int Walks = 0;
};

class TInterfaceTestEvent : public TXalNotifyEventObject {
    XAL_CLASS(TInterfaceTestEvent, TXalNotifyEventObject)
public:
    // Keeps the senders in order of arrival, so one event object can serve several launches and
    // each can be checked by its index.
    void Notify(TSuperXalObject* sender, int32_t) override { Senders.push_back(sender); }
    std::vector<TSuperXalObject*> Senders;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TInterfaceTestMachine)
XAL_IMPLEMENT_CLASS(TInterfaceTestUnit)
XAL_IMPLEMENT_CLASS(TInterfaceTestKey)
XAL_IMPLEMENT_CLASS(TInterfaceTestCibles)
XAL_IMPLEMENT_CLASS(TInterfaceTestEvent)
XAL_IMPLEMENT_CLASS(TInterfaceTestCounting)
XAL_IMPLEMENT_CLASS(TInterfaceTestAnimation)

namespace {

// What the interface was asked.
struct TInterfaceRecord {
    // Each outer entry is one call of the hook and each inner vector the lines of that call, so
    // size() counts calls and not lines.
    std::vector<std::vector<std::string>> TextBoxes;
    std::vector<std::vector<TunitBalise*>> Selections;
    std::vector<TEffetDescriptor*> Broadcasts;
    std::vector<std::vector<std::string>> DecalTextures;
    std::vector<std::vector<std::string>> BuiltTextures;
    // The animation built last, kept for inspection and not owned here; the effect that asked for
    // it holds the reference.
    TInterfaceTestAnimation* Built = nullptr;
};
// The hooks are plain functions without a context argument, so they reach the record through this
// global. They use it unchecked, hence it must be set for as long as they are installed.
TInterfaceRecord* gInterfaceRecord = nullptr;  // the running test's record
// Stays null except in the arrow test, which points it at the mobile of a unit and resets it
// before the end.
TMobile* gInterfaceScene2D = nullptr;          // the running test's 2D scene root

void InterfaceShowTextBox(TMobile*, const std::vector<std::string>& lines) {
    gInterfaceRecord->TextBoxes.push_back(lines);
}
void InterfaceSelectUnits(TFormationList* units) {
    std::vector<TunitBalise*> list;
    // The units are copied out one by one, so the record does not depend on the list after the
    // call.
    for (int i = 0; i < units->Count(); ++i) list.push_back(units->GetUnitAt(i));
    gInterfaceRecord->Selections.push_back(list);
}
TMobile* InterfaceScene2D(TSuperXalObject*) { return gInterfaceScene2D; }
TSuperXalObject* InterfaceBuildAnimation(TSuperXalObject*, const std::vector<std::string>& textures) {
    gInterfaceRecord->BuiltTextures.push_back(textures);
    auto* a = XalNew<TInterfaceTestAnimation>();
    // The caller receives the animation with one reference already taken and is the one to release
    // it; without that release the object would leak.
    a->AddRef();
    gInterfaceRecord->Built = a;
    return a;
}
void InterfaceSendEffetToAll(TEffetDescriptor* effet) { gInterfaceRecord->Broadcasts.push_back(effet); }
bool InterfaceSetDecal(TMobile*, TSuperXalObject*, const std::vector<std::string>& textures) {
    gInterfaceRecord->DecalTextures.push_back(textures);
    return true;
}

class InterfaceEffects : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        // SetUp runs for each test but the class table outlives them, so the flag limits
        // registration to the first. The classes must be known before Load, since the object texts
        // name several of them.
        static bool registered = false;
        if (!registered) {
            RegisterClassArray({TInterfaceTestMachine::StaticClass(), TInterfaceTestUnit::StaticClass(),
                                TInterfaceTestKey::StaticClass(), TInterfaceTestCibles::StaticClass(),
                                TInterfaceTestEvent::StaticClass(), TInterfaceTestCounting::StaticClass(),
                                TInterfaceTestAnimation::StaticClass()});
            registered = true;
        }
        // Load checks raise dialogs. The headless answer lets loading go on, and the tests then
        // read the texts through Shown().
        Dialogs.Headless.SetPolicyAnswer(platform::TDialogAnswer::Ignore);
        gInterfaceRecord = &Record;
        // Scene2DPosition is not installed here: the arrow test first needs the case without it
        // and sets it halfway.
        TEffectsImports& i = EffectsImports();
        i.Interface.ShowTextBox = &InterfaceShowTextBox;
        i.Interface.SetDecalTextureAnimation = &InterfaceSetDecal;
        i.Interface.BuildDecalTextureAnimation = &InterfaceBuildAnimation;
        i.Misc.SelectUnits = &InterfaceSelectUnits;
        i.SendEffetToAll = &InterfaceSendEffetToAll;
        Machine = XalNew<TInterfaceTestMachine>();
        Unit = TUnitBaliseMinimal3D::CreateOriented<TInterfaceTestUnit>({0, 0, 0}, nullptr, {1, 0, 0});
        Unit->Machine = Machine;
        // The key is a son of the unit's mobile, so an effect launched on the key still belongs to
        // a unit that has a state machine.
        Key = Unit->GetMobilePosition()->CreateSon<TInterfaceTestKey>();
    }
    // The hooks are removed before the record pointer is cleared, so none of them can run on a
    // null record. The machine is freed after the units are killed and collected, because the unit
    // and its orders refer to it.
    void TearDown() override {
        TEffectsImports& i = EffectsImports();
        i.Interface = {};
        i.Misc = {};
        i.SendEffetToAll = nullptr;
        gInterfaceRecord = nullptr;
        KillMapUnits();
        Collect();
        XalFreeAndNil(Machine);
        LaunchFixture::TearDown();
    }
    // The context comes from Unit whatever the target, so an effect on the key is still launched
    // on the unit's behalf. The name must have been loaded: the result of Find is passed on
    // unchecked.
    void Launch(const char* name, TMobile* on = nullptr, TSuperXalObject* param = nullptr) {
        TEffetContextParam* c = Unit->CreateEffetContextParam();
        GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(Find<TEffetDescriptor>(name),
                                                            on ? on : Unit->GetMobilePosition(), c, param);
    }
    // The first order of that class in the tree under `o`.
    template <class T> static T* FindOrder(TContainerOrder* o) {
        // A null order is allowed: the cast then gives null and the loop condition stops before
        // touching it. Otherwise the search is depth first, a parent before its sons.
        if (auto* t = dynamic_cast<T*>(o)) return t;
        for (int i = 0; o && i < o->CountFils(); ++i)
            if (T* t = FindOrder<T>(o->GetFils(i))) return t;
        return nullptr;
    }
    // Counts the direct sons of the mobile's root order, so 0 means that each launched effect has
    // finished.
    int Running(TMobile* on) const { return on->GetOrderCerveau()->CountFils(); }
    // One turn is 0.05 s, so 20 turns make a second; the expected values in the tests rest on
    // this.
    void Turns(int n) {
        for (int i = 0; i < n; ++i) Turn(0.05);
    }
    // Whether a box was shown whose text holds `part`.
    bool ShownText(const std::string& part) const {
        for (const std::string& t : Shown())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }

    TInterfaceRecord Record;
    TInterfaceTestMachine* Machine = nullptr;
    TInterfaceTestUnit* Unit = nullptr;
    TInterfaceTestKey* Key = nullptr;
};

TEST_F(InterfaceEffects, KeyUnderStateControlMovesWhileTheMachineKeepsItsState) {
    Load("object K : TClefModificatorWithStateControl Clef = 10 DureeEnSecondes = 1 end");
    Launch("K", Key);
    Turns(10);
    // Ten turns are half of the 1 s duration, hence half of the way to 10. A turn moves the key by
    // 0.5, so the tolerance allows for one turn more or less.
    EXPECT_NEAR(Key->Cursor, 5, 0.6f);
    EXPECT_EQ(Machine->Ended, 0);
    // The machine asks for a change: its state ends, and the key stops where it was.
    Machine->AskChange = true;
    const float at = Key->Cursor;
    // Left alone, the key would reach 10 within these 12 turns and the order would end by itself.
    // The unchanged cursor and the single ended state show that the machine stopped it.
    Turns(12);
    EXPECT_EQ(Machine->Ended, 1);
    EXPECT_EQ(Running(Key), 0);
    EXPECT_FLOAT_EQ(Key->Cursor, at);
}

TEST_F(InterfaceEffects, KeyUnderStateControlWithDecisionsOffWaitsHalfASecondAfterTheLastDecision) {
    Load("object K : TClefModificatorWithStateControl Clef = 10 DureeEnSecondes = 5\n"
         "  _DesactiveDecisionDuringActionIfIA = true end");
    // Set before the launch so that the very first step meets the request.
    Machine->AskChange = true;
    Machine->LastDecision = 0;
    // The first step ends at once, whatever the flag.
    Launch("K", Key);
    EXPECT_EQ(Machine->Ended, 1);
    EXPECT_EQ(Running(Key), 0);
    // Later steps go on once half a second has passed since the last decision.
    Machine->AskChange = false;
    // The request had to be cleared first, or this launch would end at its first step like the
    // previous one.
    Launch("K", Key);
    Turns(2);
    Machine->AskChange = true;
    // A decision one second old is past the half second, so the pending request is ignored and the
    // order runs on for 20 turns.
    Machine->LastDecision = GameTime() - 1;
    Turns(20);
    EXPECT_EQ(Machine->Ended, 1);
    EXPECT_EQ(Running(Key), 1);
    // With a decision made just now the same request is honoured. About 2.1 s of the 5 s duration
    // have passed at most, so the order cannot have ended by running out.
    Machine->LastDecision = GameTime();
    Turns(20);
    EXPECT_EQ(Machine->Ended, 2);
    EXPECT_EQ(Running(Key), 0);
}

TEST_F(InterfaceEffects, WalkKeyFollowsTheMachineSpeedOverTheStepLength) {
    Load("object W : TClefModificatorForMouvementWithStateControl LongueurPas = 50 end");
    Launch("W", Key);
    // Read after the launch, because the launch may already have made a step; the distance is
    // measured from here.
    const float start = Key->Cursor;
    Turns(20);
    // 100 units a second over 50 units per key unit: 2 key units a second, one second gone.
    EXPECT_NEAR(Key->Cursor - start, 2, 0.25f);
    // A turn is worth 0.1 key units at this speed, so the 0.25 tolerance covers a little movement
    // still due after the speed drops to zero, but not the full 1.0 that ten more turns would
    // give.
    const float before = Key->Cursor;
    Machine->Vitesse = 0;
    Turns(10);
    EXPECT_NEAR(Key->Cursor, before, 0.25f);
    Machine->AskChange = true;
    Turns(20);
    EXPECT_EQ(Machine->Ended, 1);
    EXPECT_EQ(Running(Key), 0);
}

TEST_F(InterfaceEffects, PropertyKeyIsClampedAndLinearBetweenTheBounds) {
    Load("object Vie : TXALBString Value = 'Vie' end\n"
         "object P : TClefModificatorFromAdditionalProperty PropertyName = Vie\n"
         "  MinValue = 10 ClefForMinValue = 2 MaxValue = 30 ClefForMaxValue = 12 end");
    auto* p = Find<TClefModificatorFromAdditionalProperty>("P");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Shown().empty());
    // The slope is (12 - 2) / (30 - 10) = 0.5 key units per property unit, so 15 gives 2 + 5 * 0.5
    // = 4.5 and 20 gives 7. Values 0 and 45 lie outside the bounds and take the key of the nearest
    // one.
    const struct {
        float Value, Key;
    } cases[] = {{10, 2}, {0, 2}, {20, 7}, {30, 12}, {45, 12}, {15, 4.5f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(p->KeyFor(c.Value), c.Key) << c.Value;
    // Without a property the key is left alone, and the order goes on.
    Key->Cursor = 3;
    // The cursor starts at 3, which differs from both bound keys, so falling back to either of
    // them would show.
    Launch("P", Key);
    Turns(5);
    EXPECT_FLOAT_EQ(Key->Cursor, 3);
    EXPECT_EQ(Running(Key), 1);
}

TEST_F(InterfaceEffects, PropertyKeyLoadChecks) {
    // A lacks the property name and has valid bounds, while B has the name and crossed bounds, so
    // each object triggers a different check. The message carries the class of the object,
    // including the derived one.
    Load("object A : TClefModificatorFromAdditionalProperty MinValue = 1 MaxValue = 2 end\n"
         "object Vie : TXALBString Value = 'Vie' end\n"
         "object B : TClefModificatorFromAdditionalPropertyWithStateControl PropertyName = Vie\n"
         "  MinValue = 3 MaxValue = 2 end");
    EXPECT_TRUE(ShownText("Il faut definir PropertyName dans TClefModificatorFromAdditionalProperty"));
    EXPECT_TRUE(ShownText("Il faut definir MinValue <= MaxValue dans "
                          "TClefModificatorFromAdditionalPropertyWithStateControl"));
}

TEST_F(InterfaceEffects, PropertyKeyUnderStateControlEndsWithTheMachineState) {
    Load("object Vie : TXALBString Value = 'Vie' end\n"
         "object P : TClefModificatorFromAdditionalPropertyWithStateControl PropertyName = Vie\n"
         "  MinValue = 0 MaxValue = 1 end");
    Launch("P", Key);
    Turns(3);
    // The order has no end of its own here: without a property it neither moves the key nor
    // finishes, so its end below can only come from the machine.
    EXPECT_EQ(Running(Key), 1);
    Machine->AskChange = true;
    Turns(5);
    EXPECT_EQ(Machine->Ended, 1);
    EXPECT_EQ(Running(Key), 0);
}

TEST_F(InterfaceEffects, TextBoxShowsItsCaptionFormattedWithItsParameters) {
    // The parameters fill the placeholders by position: %1 takes 'Ana' and %2 the number 7. A
    // caption list is shown as one line per entry.
    Load("object T : TTextBoxModificator Caption = 'Score %1 / %2' NoTraduction = true\n"
         "  ParameterList = ['Ana', 7] end\n"
         "object L : TTextBoxModificator CaptionList = STRINGLIST['Un', 'Deux'] NoTraduction = true end");
    // The streamed Shown()[0] is evaluated only when the assertion fails, that is when there is at
    // least one text, so the index is valid.
    ASSERT_TRUE(Shown().empty()) << Shown()[0];
    Launch("T", Key);
    ASSERT_FALSE(Record.TextBoxes.empty());
    EXPECT_EQ(Record.TextBoxes.back(), std::vector<std::string>{"Score Ana / 7"});
    EXPECT_EQ(Running(Key), 0);
    Launch("L", Key);
    EXPECT_EQ(Record.TextBoxes.back(), (std::vector<std::string>{"Un", "Deux"}));
}

TEST_F(InterfaceEffects, TextBoxEveryTurnShowsEachTurnUntilItsDuration) {
    Load("object T : TTextBoxModificator Caption = 'Go' NoTraduction = true EveryTurn = true\n"
         "  DureeEnSecondes = 0.5 end");
    Launch("T", Key);
    Turns(5);
    // One box comes with the launch itself and one with each of the five turns.
    EXPECT_EQ(Record.TextBoxes.size(), 6u);
    // Fifteen turns make 0.75 s, past the 0.5 s duration. The count taken after that must then
    // stay put, which shows that the ended order no longer draws.
    Turns(10);
    EXPECT_EQ(Running(Key), 0);
    const size_t shown = Record.TextBoxes.size();
    Turns(5);
    EXPECT_EQ(Record.TextBoxes.size(), shown);
}

TEST_F(InterfaceEffects, TextBoxWithASteadyAccessorSlowsDownToItsLongestPeriod) {
    Load("object V : TXALBString Value = 'Fixe' end\n"
         "object A : TXalValueAccesseurFromXalValue XalValue = V end\n"
         "object T : TTextBoxModificator Accesseur = A end");
    ASSERT_TRUE(Shown().empty()) << Shown()[0];
    Launch("T", Key);
    auto* order = FindOrder<TOrder_NewEffet_TextBoxModificator_WithAccesseur>(Key->GetOrderCerveau());
    ASSERT_NE(order, nullptr);
    // Fifty seconds with an unchanged text: the box is shown once, at the first step, and the
    // period has time to grow to its limit.
    for (int i = 0; i < 1000; ++i) Turn(0.05);
    EXPECT_EQ(Record.TextBoxes.size(), 1u);
    EXPECT_EQ(Record.TextBoxes[0], std::vector<std::string>{"Fixe"});
    EXPECT_FLOAT_EQ(order->GetPeriod(), TOrder_NewEffet_TextBoxModificator_WithAccesseur::kMaxPeriod);
    // A change is shown at the next step; a text changing at every step speeds the order up.
    Find<TXALBString>("V")->FValue = "Autre";
    for (int i = 0; i < 5; ++i) Turn(0.05);
    EXPECT_EQ(Record.TextBoxes.back(), std::vector<std::string>{"Autre"});
    const size_t before = Record.TextBoxes.size();
    // Two seconds with a new text each turn. At least nine more boxes means one about every 0.22 s
    // or faster, and the period must have dropped measurably below its limit.
    for (int i = 0; i < 40; ++i) {
        Find<TXALBString>("V")->FValue = "T" + std::to_string(i);
        Turn(0.05);
    }
    EXPECT_GE(Record.TextBoxes.size() - before, 9u);
    EXPECT_LT(order->GetPeriod(), TOrder_NewEffet_TextBoxModificator_WithAccesseur::kMaxPeriod - 0.008f);
}

TEST_F(InterfaceEffects, TextBoxLoadChecksNameEachConflict) {
    // Each object sets one conflicting pair, apart from T1, whose accessor has the wrong class. T7
    // is expected to give two messages, one from each check that compares Caption with
    // CaptionList.
    Load("object V : TXALBString Value = 'x' end\n"
         "object A : TXalValueAccesseurFromXalValue XalValue = V end\n"
         "object T1 : TTextBoxModificator Accesseur = V end\n"
         "object T2 : TTextBoxModificator Accesseur = A Caption = 'c' end\n"
         "object T3 : TTextBoxModificator Accesseur = A CaptionList = STRINGLIST['a', 'b'] end\n"
         "object T4 : TTextBoxModificator Accesseur = A CaptionFileName = 'f.txt' end\n"
         "object T5 : TTextBoxModificator CaptionFileName = 'f.txt' CaptionList = STRINGLIST['a'] end\n"
         "object T6 : TTextBoxModificator CaptionFileName = 'f.txt' Caption = 'c' end\n"
         "object T7 : TTextBoxModificator CaptionList = STRINGLIST['a', 'b'] Caption = 'c' NoTraduction = true end");
    // The texts are matched literally, down to the double space before 'et Caption' in the file
    // name case; list values appear joined by '|'.
    for (const char* text :
         {"Accesseur pas du bon type : [TXALBString] au lieu de TXalValueAccesseur",
          "Paramêtre ambigu : Caption [c] et Accesseur s'exluent mutuellement",
          "Paramêtre ambigu : CaptionList [a|b] et Accesseur s'exluent mutuellement",
          "Paramêtre ambigu : CaptionFileName [f.txt] et Accesseur s'exluent mutuellement",
          "Paramêtre ambigu : CaptionFileName [f.txt] et CaptionList [a] s'exluent mutuellement",
          "Paramêtre ambigu : CaptionFileName [f.txt]  et Caption [c] s'exluent mutuellement",
          "Paramêtre ambigu : CaptionList [a|b] et Caption [c] s'exluent mutuellement",
          "a Caption et CaptionList définis. Seul un des deux doit l'être"})
        EXPECT_TRUE(ShownText(text)) << text;
}

TEST_F(InterfaceEffects, ArrowPlacementOnAndOffScreen) {
    TD3DMatrix identity;
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
    // w = z: a target behind the camera has w <= 0.
    TD3DMatrix perspective = identity;
    // With row vectors, w is z * m[2][3] + m[3][3], so these two entries make w equal to z.
    perspective.m[2][3] = 1;
    perspective.m[3][3] = 0;
    const float s5 = std::sqrt(5.0f);
    // On screen, edges included, the arrow sits on the projected point and points along (0, 1, 0).
    // Off screen the point is divided by its larger absolute coordinate to reach the edge: (2, 1)
    // becomes (1, 0.5), and (-1, -4) becomes (-0.25, -1). The direction is the same vector
    // normalised with y flipped, so (2, 1) gives (2, -1) / sqrt(5).
    const struct {
        const TD3DMatrix* Matrix;
        // Behind the camera, dividing by w = -1 would turn (0.5, 0.5) into (-0.5, -0.5) and send
        // the arrow to the wrong side; the expected corner (1, 1) keeps the target's side. A
        // target straight behind has no sideways direction at all, and gives (0, 0, 1) for both
        // position and direction.
        TD3DVector Target;
        bool OnScreen;
        TD3DVector Position, Direction;
    } cases[] = {
        {&identity, {0.5f, -0.25f, 0}, true, {0.5f, -0.25f, 0}, {0, 1, 0}},
        {&identity, {1, 1, 0}, true, {1, 1, 0}, {0, 1, 0}},
        {&identity, {2, 1, 0}, false, {1, 0.5f, 0}, {2 / s5, -1 / s5, 0}},
        {&identity, {-1, -4, 0}, false, {-0.25f, -1, 0}, {-1 / std::sqrt(17.0f), 4 / std::sqrt(17.0f), 0}},
        {&perspective, {0.5f, 0.5f, 1}, true, {0.5f, 0.5f, 0}, {0, 1, 0}},
        {&perspective, {0.5f, 0.5f, -1}, false, {1, 1, 0}, {1 / std::sqrt(2.0f), -1 / std::sqrt(2.0f), 0}},
        {&perspective, {0, 0, -1}, false, {0, 0, 1}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        // The last argument, the distance for the smallest scale, is 0 here; the scale must then
        // stay 1 at any distance instead of dividing by zero.
        const TFlecheObjectifPlacement p = ComputeFlecheObjectif(*c.Matrix, {0, 0, 0}, c.Target, 0.5f, 0);
        SCOPED_TRACE(std::to_string(c.Target.x) + " " + std::to_string(c.Target.y) + " " + std::to_string(c.Target.z));
        EXPECT_EQ(p.OnScreen, c.OnScreen);
        EXPECT_NEAR(p.Position.x, c.Position.x, 1e-5f);
        EXPECT_NEAR(p.Position.y, c.Position.y, 1e-5f);
        EXPECT_NEAR(p.Position.z, c.Position.z, 1e-5f);
        EXPECT_NEAR(p.Direction.x, c.Direction.x, 1e-5f);
        EXPECT_NEAR(p.Direction.y, c.Direction.y, 1e-5f);
        EXPECT_NEAR(p.Direction.z, c.Direction.z, 1e-5f);
        EXPECT_FLOAT_EQ(p.Scale, 1);
    }
    // The scale goes from 1 at the camera to ScaleMin at DistanceScaleMin, and stays there.
    const struct {
        // At 50 of 100 half of the drop from 1 to 0.5 is done, which gives 0.75; 300 lies beyond
        // the limit and keeps 0.5.
        float Distance, Scale;
    } scales[] = {{0, 1}, {50, 0.75f}, {100, 0.5f}, {300, 0.5f}};
    for (const auto& s : scales)
        EXPECT_NEAR(ComputeFlecheObjectif(identity, {0, 0, 0}, {0, 0, s.Distance}, 0.5f, 100).Scale, s.Scale, 1e-5f)
            << s.Distance;
}

TEST_F(InterfaceEffects, ArrowLoadChecksAndNoArrowWithoutTheInterfaceScene) {
    // Nothing is set, so each of the four missing members is reported, and the effect then refuses
    // to launch.
    Load("object F : TEffet_FlecheObjectif end");
    for (const char* text : {"Effet_Inside_Screen = nil", "Effet_Outside_Screen = nil", "Camera = nil", "Scene2D = nil"})
        EXPECT_TRUE(ShownText(text)) << text;
    EXPECT_FALSE(Find<TEffet_FlecheObjectif>("F")->CanLaunch());
}

TEST_F(InterfaceEffects, ArrowLaunchesItsSubEffectsOnlyWhenTheTargetCrossesTheScreenEdge) {
    Load("object In : TInterfaceTestCounting end\n"
         "object Out : TInterfaceTestCounting end\n"
         "object Scene : TXALBString Value = 'scene' end\n"
         "object F : TEffet_FlecheObjectif Scene2D = Scene Effet_Inside_Screen = In Effet_Outside_Screen = Out end");
    auto* f = Find<TEffet_FlecheObjectif>("F");
    // The navigator is made in code and attached after loading. It stands at the origin and looks
    // along x, so x = 100 is in view.
    auto* nav = XalNew<TSuperCameraNavigatorWithMover>(TD3DVector{0, 0, 0}, TD3DVector{1, 0, 0}, TD3DVector{0, 0, 1},
                                                       1.0f, 1000.0f, 0.5f, nullptr);
    f->Camera = nav;
    auto* in = Find<TInterfaceTestCounting>("In");
    auto* out = Find<TInterfaceTestCounting>("Out");
    // Without the interface's 2D scene no arrow is made and the order ends.
    Unit->SetPosition({100, 0, 0});
    Launch("F");
    EXPECT_EQ(Running(Unit->GetMobilePosition()), 0);
    EXPECT_EQ(in->Runs + out->Runs, 0);

    TunitBalise* screen = NewUnit();
    gInterfaceScene2D = screen->GetMobilePosition();
    // Counted before the launch, so that the arrow shows up as exactly one more son of the scene
    // root.
    const int sons = gInterfaceScene2D->CountSons();
    EffectsImports().Interface.Scene2DPosition = &InterfaceScene2D;
    Launch("F");
    // The first step already counts as a crossing, so the inside effect runs at launch. The
    // following turns with the target still in view must not run it again.
    EXPECT_EQ(in->Runs, 1);
    Turns(5);
    EXPECT_EQ(in->Runs, 1);
    EXPECT_EQ(out->Runs, 0);
    Unit->SetPosition({-100, 0, 0});  // behind the camera
    Turns(5);
    EXPECT_EQ(in->Runs, 1);
    EXPECT_EQ(out->Runs, 1);
    // Coming back into view is a new crossing: the inside effect runs a second time, while the
    // outside one stays at 1.
    Unit->SetPosition({100, 0, 0});
    Turns(5);
    EXPECT_EQ(in->Runs, 2);
    EXPECT_EQ(out->Runs, 1);
    EXPECT_EQ(Running(Unit->GetMobilePosition()), 1);
    // Killing the order kills the arrow.
    EXPECT_EQ(gInterfaceScene2D->CountSons(), sons + 1);
    Unit->GetMobilePosition()->GetOrderCerveau()->KillAllFils();
    // The count is taken after Collect, as the killed order and its arrow may be released only
    // then.
    Collect();
    EXPECT_EQ(gInterfaceScene2D->CountSons(), sons);
    gInterfaceScene2D = nullptr;
    // The effect outlives this test body, so its camera pointer is cleared before the navigator is
    // freed.
    f->Camera = nullptr;
    XalFree(nav);
}

TEST_F(InterfaceEffects, SelectionTakesEachUnitOnceAndEmptiesOnlyWhenAllowed) {
    Load("object S : TEffetDescriptor_Selection CibleParam = object : TInterfaceTestCibles end end\n"
         "object J : TEffetDescriptor_Selection JamaisDeSelectionVide = true\n"
         "  CibleParam = object : TInterfaceTestCibles end end");
    ASSERT_TRUE(Shown().empty()) << Shown()[0];
    TunitBalise* other = NewUnit();
    // Each effect has a selector of its own, declared inline, so the units listed for S do not
    // affect J.
    auto* s = dynamic_cast<TInterfaceTestCibles*>(Find<TEffetDescriptor_Selection>("S")->CibleParam);
    auto* j = dynamic_cast<TInterfaceTestCibles*>(Find<TEffetDescriptor_Selection>("J")->CibleParam);
    ASSERT_TRUE(s && j);
    // The repeated unit is dropped and the first occurrence keeps its place, which gives {other,
    // Unit}.
    s->Units = {other, Unit, other};
    Launch("S");
    ASSERT_EQ(Record.Selections.size(), 1u);
    EXPECT_EQ(Record.Selections[0], (std::vector<TunitBalise*>{other, Unit}));
    // Nothing found: emptied, unless the effect never leaves the selection empty.
    s->Units.clear();
    Launch("S");
    ASSERT_EQ(Record.Selections.size(), 2u);
    EXPECT_TRUE(Record.Selections[1].empty());
    // J finds nothing either, but makes no selection call at all, so the count stays at 2 and the
    // previous selection stands.
    Launch("J");
    EXPECT_EQ(Record.Selections.size(), 2u);
    j->Units = {Unit};
    Launch("J");
    ASSERT_EQ(Record.Selections.size(), 3u);
    EXPECT_EQ(Record.Selections[2], std::vector<TunitBalise*>{Unit});
}

TEST_F(InterfaceEffects, SelectionWithoutSelectorIsALoadError) {
    Load("object S : TEffetDescriptor_Selection end");
    // The message gives the effect's name from the loaded text as well as the missing member, and
    // the two parts are checked separately.
    EXPECT_TRUE(ShownText("Erreur dans L'effet [S]"));
    EXPECT_TRUE(ShownText("CibleParam n'est pas defini."));
}

TEST_F(InterfaceEffects, EventIsNotifiedWithTheOrderOrTheSender) {
    Load("object Ev : TInterfaceTestEvent end\n"
         "object Who : TXALBString Value = 'x' end\n"
         "object E1 : TEffet_LaunchEvent Event = Ev Sender = Who end\n"
         "object E2 : TEffet_LaunchEvent Event = Ev SenderIsOrder = true end\n"
         "object Bad1 : TEffet_LaunchEvent end\n"
         "object Bad2 : TEffet_LaunchEvent Event = Ev Sender = Who SenderIsOrder = true end");
    // Bad1 and Bad2 are there for their load messages and are never launched, so they leave no
    // sender in the event.
    EXPECT_TRUE(ShownText("Event n'est pas defini ou nil"));
    EXPECT_TRUE(ShownText("SenderIsOrder et Sender s'exluent mutuellement"));
    auto* ev = Find<TInterfaceTestEvent>("Ev");
    Launch("E1");
    Launch("E2");
    ASSERT_EQ(ev->Senders.size(), 2u);
    EXPECT_EQ(ev->Senders[0], Find<TSuperXalObject>("Who"));
    // With SenderIsOrder the event receives the order that carries the instantaneous effect, not
    // the unit and not the effect itself.
    EXPECT_NE(dynamic_cast<TOrderForEffetInstantane*>(ev->Senders[1]), nullptr);
}

TEST_F(InterfaceEffects, UserActivationAndBroadcastFinishAtOnce) {
    Load("object Inner : TEffetDescriptor_EffetInstantane end\n"
         "object On : TEffetDescriptorActiveUser end\n"
         "object Off : TEffetDescriptorDesactiveUser end\n"
         "object All : TEffetSendEffetToAll Effet = Inner end\n"
         "object None : TEffetSendEffetToAll end");
    for (const char* name : {"On", "Off", "All", "None"}) {
        Launch(name);
        EXPECT_EQ(Running(Unit->GetMobilePosition()), 0) << name;
    }
    // Five effects are loaded but just one entry is expected: None has no effect to send, and On
    // and Off do not use the broadcast. The entry is the Inner object itself.
    EXPECT_EQ(Record.Broadcasts, std::vector<TEffetDescriptor*>{Find<TEffetDescriptor>("Inner")});
    // Without the session's facet nothing is sent, and the order still ends.
    EffectsImports().SendEffetToAll = nullptr;
    Launch("All");
    EXPECT_EQ(Running(Unit->GetMobilePosition()), 0);
}

TEST_F(InterfaceEffects, TextureAnimationTakesTheListElseTheTextureElseTheAccessorText) {
    Load("object M : TXALBString Value = 'm' end\n"
         "object V : TXALBString Value = 'Tex/Acc.tga' end\n"
         "object A : TXalValueAccesseurFromXalValue XalValue = V end\n"
         "object L : TTextureAnimationModificator GraphicCaracModel = M TextureList = STRINGLIST['a.tga', 'b.tga']\n"
         "  Texture = 'c.tga' end\n"
         "object T : TTextureAnimationModificator GraphicCaracModel = M Texture = 'c.tga' TextureNameAccesseur = A end\n"
         "object X : TTextureAnimationModificator GraphicCaracModel = M TextureNameAccesseur = A end\n"
         "object N : TTextureAnimationModificator Texture = 'c.tga' end");
    ASSERT_TRUE(Shown().empty()) << Shown()[0];
    // N has no model and is launched without reaching the decal hook, so four launches give three
    // entries. L shows that the list wins over Texture, T that Texture wins over the accessor.
    for (const char* name : {"L", "T", "X", "N"}) Launch(name, Key);
    const std::vector<std::vector<std::string>> expected = {{"a.tga", "b.tga"}, {"c.tga"}, {"Tex/Acc.tga"}};
    EXPECT_EQ(Record.DecalTextures, expected);
    // Only the accessor's animation is a resource of the effect: built once from the accessor's
    // text without context, kept, and released with the effect (the leak check sees it).
    auto* list = XalNew<TNewList>();
    // X is enumerated twice on purpose: one build and two walks show that the second call reuses
    // the kept animation. L and T do not build any, even though T has an accessor.
    for (const char* name : {"L", "T", "X", "X"}) Find<TEffetDescriptor>(name)->EnumerateRessources(list);
    XalFree(list);
    EXPECT_EQ(Record.BuiltTextures, std::vector<std::vector<std::string>>{{"Tex/Acc.tga"}});
    ASSERT_NE(Record.Built, nullptr);
    EXPECT_EQ(Record.Built->Walks, 2);
}

TEST_F(InterfaceEffects, CameraAnimationPlaysTheRecordAndEndsWhenThePlayerStops) {
    Load("object C : TEffetDescriptorAnimCamera end");
    auto* d = Find<TEffetDescriptorAnimCamera>("C");
    // With neither player nor record set, the effect refuses to launch; both are attached below
    // before the first launch.
    EXPECT_FALSE(d->CanLaunch());
    auto* nav = XalNew<TSuperCameraNavigatorWithMover>(TD3DVector{0, 0, 0}, TD3DVector{1, 0, 0}, TD3DVector{0, 0, 1},
                                                       1.0f, 1000.0f, 0.5f, nullptr);
    auto* player = XalNew<TAnimCameraPlayer>();
    player->Create(nav, nullptr);
    auto* record = XalNew<TAnimCameraRecord>();
    d->AnimCameraPlayer = player;
    d->AnimCameraRecord = record;
    TMobile* on = Unit->GetMobilePosition();
    Launch("C");
    // The launch makes the player the navigator's mover, hands it the record and starts it, all
    // before the first turn.
    EXPECT_EQ(nav->GetCameraMover(), player);
    EXPECT_EQ(player->GetRecord(), record);
    EXPECT_TRUE(player->IsPlaying());
    Turns(3);
    EXPECT_EQ(Running(on), 1);
    // The player is stopped from outside, and the order finds out at its next step, so one turn is
    // enough for it to end.
    player->Stop();
    Turns(1);
    EXPECT_EQ(Running(on), 0);
    // Killed while it plays, it stops the player.
    Launch("C");
    EXPECT_TRUE(player->IsPlaying());
    // This is the opposite direction: here the order dies first and has to stop the player, which
    // would otherwise go on driving the camera.
    on->GetOrderCerveau()->KillAllFils();
    Collect();
    EXPECT_FALSE(player->IsPlaying());

    // The links are cut before anything is freed: the effect lets go of player and record, the
    // navigator of its mover, and the player of its record. After that no object still points at
    // one that has been freed.
    d->AnimCameraPlayer = nullptr;
    d->AnimCameraRecord = nullptr;
    nav->SetCameraMover(nullptr);
    player->SetRecord(nullptr);
    XalFree(record);
    XalFree(player);
    XalFree(nav);
}

}  // namespace
