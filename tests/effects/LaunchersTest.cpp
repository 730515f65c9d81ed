/*
 * Runs effect descriptors through the launchers and checks which orders, carriers and contexts
 * they leave behind, and who ends or frees them. A launch builds a tree of orders under a unit's
 * order brain or under a carrier unit of its own; timed orders then advance only when the
 * fixture's Turn moves the clocks and runs the layers. Kill marks an object dead and Collect lets
 * the garbage collector free it, so a test may still ask a killed object whether it is dead until
 * it collects. The small effect classes at the top report their calls to a recorder or keep the
 * units they were given. Descriptors made by hand are shared by launches and freed by the test
 * once the orders are done.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "LaunchFixture.h"
#include "effects/descriptors/GetInfoFromParameterObject.h"
#include "foundation/containers/NewList.h"
#include "world/params/OrderInterfaceParam.h"
#include "foundation/object/XalException.h"
#include "platform/FileSystem.h"
#include "world/floors/Plancher.h"

namespace {

// What the test effects below report to: the launch parameter.
class TEffetRecorder : public TSuperXalObject {
    XAL_CLASS(TEffetRecorder, TSuperXalObject)
public:
    // Steps goes up with each ApplyAvancement and Finals with each ApplyFinal, so an order cut
    // short shows steps but no final.
    int Steps = 0;
    int Finals = 0;
    std::vector<TunitBalise*> ActionUnits;
};

// Runs the inherited behaviour first and counts afterwards. Without a recorder it is a plain timed
// order.
class TGrowOrder : public TOrder_NewEffet_WithTimer {
    XAL_CLASS(TGrowOrder, TOrder_NewEffet_WithTimer)
public:
    void ApplyAvancement(float p) override {
        TOrder_NewEffet_WithTimer::ApplyAvancement(p);
        if (Recorder) ++Recorder->Steps;
    }
    void ApplyFinal() override {
        TOrder_NewEffet_WithTimer::ApplyFinal();
        if (Recorder) ++Recorder->Finals;
    }
    // Not owned: the test that made the recorder frees it, and must do so only when the order can
    // no longer step.
    TEffetRecorder* Recorder = nullptr;
};

// A timed effect family: one order that lasts Duree seconds on the layer its Priorite names.
class TEffetGrow : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetGrow, TEffetDescriptorTerminal)
public:
    // Reads the descriptor and changes nothing in it, which is what lets one descriptor serve
    // several launches at a time; what differs per launch sits in the order. A param that is null
    // or of another type leaves the order without a recorder.
    void CreateOrders(TEffetDescriptor*, TContainerOrder* order, TEffetContextParam*, TSuperXalObject* param) override {
        auto* o = TOrder_NewEffet_WithTimer::CreateTimed<TGrowOrder>(order, Duree, Priorite);
        o->SetNonPausable(NonPausable);
        o->Recorder = dynamic_cast<TEffetRecorder*>(param);
    }
    // With the fixture's default turn of 0.05 s, the value 1 lasts about 20 turns.
    float Duree = 1;
};

// Kills the order it is running on, from inside Execute, so the caller comes back to an order that
// is already dead.
class TEffetKillsItsOrder : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffetKillsItsOrder, TEffetDescriptor_EffetInstantane)
public:
    void Execute(TContainerOrder* order) override { order->Kill(); }
};

// Keeps the units in call order, so the size of the list is also the number of times the action
// ran.
class TRecordingAction : public TEffetAction {
    XAL_CLASS(TRecordingAction, TEffetAction)
public:
    void Execute(TunitBalise* unit, TEffetContextParam*) override { Units.push_back(unit); }
    std::vector<TunitBalise*> Units;
};

using EffectContext = LaunchFixture;
using EffectLaunch = LaunchFixture;

// The result of the read is not looked at: a missing variable or file shows up as an empty text,
// which the caller has to check.
std::string ReadDemo(const char* rel) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    std::string text;
    if (root) platform::ReadWholeFile(std::string(root) + "/data/Kardun/" + rel, text);
    return text;
}

}  // namespace

// These definitions stand at file scope although the classes are in the unnamed namespace, whose
// names are visible from the scope around it.
XAL_IMPLEMENT_CLASS(TEffetRecorder)
XAL_IMPLEMENT_CLASS(TGrowOrder)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetGrow)
void TEffetGrow::BindProperties(TPropertyBinder<TEffetGrow>& b) { b.prop("Duree", &TEffetGrow::Duree); }
// These classes bind no properties of their own, unlike TEffetGrow above, whose Duree can be set
// from data.
XAL_IMPLEMENT_CLASS(TEffetKillsItsOrder)
XAL_IMPLEMENT_CLASS(TRecordingAction)

// ---------------------------------------------------------------------------------------------
// The context

TEST_F(EffectContext, TheTargetPositionFollowsTheTargetAndOutlivesIt) {
    TunitBalise* source = NewUnit();
    TunitBalise* target = NewUnit({100, 200, 0});
    auto* c = dynamic_cast<TEffetContextParamKardun*>(source->CreateEffetContextParam());
    ASSERT_NE(c, nullptr) << "units make the game's context";
    EXPECT_EQ(c->GetSourceUnitBalise(), source);

    // From here the context asks the target itself for its place, so the move made after this call
    // is what the next read sees.
    c->SetCibleUnitBalise(target);
    target->SetPosition({300, 400, 0});
    TD3DVector p;
    c->GetCiblePosition(p);
    EXPECT_EQ(p.x, 300.0f);
    EXPECT_EQ(p.y, 400.0f);

    // A live target wins: the point set now is dropped, not kept for after its death.
    c->SetCiblePosition({1, 2, 3});
    // At the death of the target the context falls back on the last point it read, 300, 400. Had
    // the point 1, 2, 3 been kept while the target lived, it would show up now.
    target->Kill();
    c->GetCiblePosition(p);
    EXPECT_EQ(p.x, 300.0f) << "the last known point stays";
    EXPECT_EQ(c->GetCibleUnitBalise(), nullptr);
    // With no target left, a point set by hand counts again.
    c->SetCiblePosition({1, 2, 3});
    c->GetCiblePosition(p);
    EXPECT_EQ(p.x, 1.0f);
    XalFree(c);
    EXPECT_TRUE(source->IsAlive()) << "releasing a context leaves its units";
}

// Takes a context through its copy, its saved form and the death of what it refers to. It holds
// its units and floor without owning them.
TEST_F(EffectContext, NetworkSourceDuplicateAndSaveForm) {
    TunitBalise* source = NewUnit();
    TunitBalise* lift = NewUnit();
    auto* floor = XalNew<TPlancherKardun>();
    auto* c = TEffetContextParamKardun::Create(source);
    c->SetOwnerMobile(source->GetMobilePosition());
    c->SetAscenseur(lift);
    c->SetCiblePlancher(floor);
    EXPECT_EQ(c->GetCiblePlancher(), floor);

    // The copy takes over source, owner mobile and lift and becomes an object of its own, which
    // has to be freed separately.
    auto* d = static_cast<TEffetContextParamKardun*>(c->Duplicate());
    EXPECT_EQ(d->GetSourceUnitBalise(), source);
    EXPECT_EQ(d->GetOwnerMobile(), source->GetMobilePosition());
    EXPECT_EQ(d->GetAscenseur(), lift);
    EXPECT_EQ(d->GetCiblePlancher(), nullptr) << "the target floor is not carried over";

    EXPECT_FALSE(c->IsFromNetworkUnit());
    // The flag is set after the context was made and still shows, so the context asks its source
    // at each call and keeps no copy of the answer.
    source->SetIsReseau(true);
    EXPECT_TRUE(c->IsFromNetworkUnit());
    source->Kill();
    EXPECT_FALSE(c->IsFromNetworkUnit()) << "a killed source is no network unit";

    // An effect carrier is saved as itself; no source publishes nil.
    auto* carrier = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet>(
        {10, 10, 0}, nullptr, {1, 0, 0});
    auto* fromCarrier = TEffetContextParamKardun::Create(carrier);
    EXPECT_EQ(fromCarrier->GetPublishedUnitBalise(), carrier);
    auto* none = TEffetContextParamKardun::Create(nullptr);
    EXPECT_EQ(none->GetPublishedUnitBalise(), nullptr);
    // Takes a unit but stores its position: the owner is always a mobile, and the unit is only the
    // form in which it is saved.
    none->SetPublishedOwnerMobileUnitBalise(carrier);
    EXPECT_EQ(none->GetOwnerMobile(), carrier->GetMobilePosition());

    // Killing the floor clears the reference at once, before anything is collected, so the context
    // never hands out a dead floor.
    floor->Kill();
    EXPECT_EQ(c->GetCiblePlancher(), nullptr);
    for (TEffetContextParam* x : {static_cast<TEffetContextParam*>(c), static_cast<TEffetContextParam*>(d),
                                  static_cast<TEffetContextParam*>(fromCarrier), static_cast<TEffetContextParam*>(none)})
        XalFree(x);
    EXPECT_TRUE(lift->IsAlive());
    carrier->Kill();
}

// ---------------------------------------------------------------------------------------------
// Load checks

TEST_F(EffectLaunch, ListLoadChecksAndTheirAnswers) {
    // An upper limit of 0 means no limit and is turned into 1000000 at load. This has to come
    // before the comparison, or 30 <= 0 would fail and show a box.
    Load("object Fps0 : TEffetAvecListEtSupport LimitMinFPS = 30 LimitMaxFPS = 0 end\n");
    auto* fps0 = Find<TEffetAvecListEtSupport>("Fps0");
    ASSERT_NE(fps0, nullptr);
    EXPECT_EQ(fps0->LimitMaxFPS, 1000000.0f);
    EXPECT_EQ(fps0->PoidsPourProba, 1);
    EXPECT_TRUE(Shown().empty());

    // Ignore keeps the loaded values.
    Dialogs.Headless.Script({platform::TDialogAnswer::Ignore});
    // 60 is above 30, so the load shows one box. The scripted Ignore answers it, and the load goes
    // on with the limits as written.
    Load("object Fps60 : TEffetAvecListEtSupport LimitMinFPS = 60 LimitMaxFPS = 30 end\n");
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "Erreur dans L'effet [Fps60] de type [TEffetAvecListEtSupport]\r\n"
                          "Il faut LimitMinFPS <= LimitMaxFPS");
    EXPECT_EQ(Find<TEffetAvecListEtSupport>("Fps60")->LimitMinFPS, 60.0f);

    // Abort ends the game.
    Dialogs.Headless.Script({platform::TDialogAnswer::Abort});
    try {
        // The exception comes out of the load hook through Load, so the next line is reached only
        // if nothing was thrown. Its text carries the message and the answer given.
        Load("object Fps90 : TEffetAvecListEtSupport LimitMinFPS = 90 LimitMaxFPS = 30 end\n");
        ADD_FAILURE() << "Abort must end the game";
    } catch (const EQuitGame& e) {
        EXPECT_NE(std::string(e.what()).find("Il faut LimitMinFPS <= LimitMaxFPS : Abort"), std::string::npos);
    }
}

// Faults are found at two moments. A support of the wrong kind and a missing Condition are
// reported during the load, the others only when Check is called, so the order of the Check calls
// below sets the order of the messages.
TEST_F(EffectLaunch, PlainChecksNameWhatIsWrong) {
    Load("object Bad : TEffetAvecListEtSupport Support = object : TEffetDescriptor end\n"
         "  EffetList = [object : TEffetAction end] end\n"
         "object Empty : TEffetAvecListEtSupport end\n"
         "object NoAction : TEffetDescriptorAction PoidsPourProba = -2 end\n"
         "object NoCondition : TEffetAssert end\n");
    auto* bad = Find<TEffetAvecListEtSupport>("Bad");
    ASSERT_NE(bad, nullptr);
    EXPECT_TRUE(bad->HasError());
    // The support given is a plain descriptor without the factory interface, so it is dropped and
    // the getter gives null.
    EXPECT_EQ(bad->GetMobileFactory(), nullptr);
    bad->Check();
    auto* empty = Find<TEffetAvecListEtSupport>("Empty");
    auto* noAction = Find<TEffetDescriptorAction>("NoAction");
    // An empty list is no error until Check looks at it, whereas Bad has its error straight from
    // the load.
    EXPECT_FALSE(empty->HasError());
    empty->Check();
    noAction->Check();
    EXPECT_TRUE(empty->HasError());
    EXPECT_TRUE(noAction->HasError());
    const std::vector<std::string> shown = Shown();
    // Two boxes come from the load, one from Bad, one from Empty and two from NoAction, whose
    // Check goes on to the weight after finding the action missing.
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0], "L'object [] de type [TEffetDescriptor] ne supporte pas l'interface [IIMobileFactory].");
    EXPECT_EQ(shown[1], "Il faut definir Condition dans TEffetAssert");
    EXPECT_EQ(shown[2], "Erreur dans l'effet avec liste L'effet [Bad] de type [TEffetAvecListEtSupport]\r\n"
                        "L'element n° 0 de nom [] de type [TEffetAction] n'est pas de type EffetDescriptor");
    EXPECT_EQ(shown[3], "Erreur dans l'object : [L'effet [Empty] de type [TEffetAvecListEtSupport]]\r\n"
                        "EffetList n'est pas défini ou ne contient aucun element.");
    EXPECT_EQ(shown[4], "Il faut specifier une action a l'aide de la propriete EffetAction");
    EXPECT_EQ(shown[5], "PoidsPourProba doit etre superieur ou  egal a 0");
}

// ---------------------------------------------------------------------------------------------
// Launches

TEST_F(EffectLaunch, TheDemoEffectsLoadAndLaunch) {
    // Loads the demo data and launches from it. Unlike the curves test, a missing source tree is a
    // failure here, not a skip.
    const std::string text = ReadDemo("DataLight/Effet/Demo/EffetsDeBase.qdl");
    ASSERT_FALSE(text.empty()) << "XAL_TEST_SOURCE_DIR names the source tree";
    Load(text);
    EXPECT_TRUE(Shown().empty());
    auto* list = Find<TEffetAvecListEtSupport>("ListeAvecAsserts");
    auto* suicide = Find<TEffetSuicide>("Suicide");
    auto* rien = Find<TEffetDescriptor>("Rien");
    ASSERT_TRUE(list && suicide && rien);
    ASSERT_EQ(list->EffetList->GetCount(), 1) << "the assertions left the list at load";
    EXPECT_EQ(list->EffetList->GetItem(0), suicide);
    EXPECT_EQ(list->LimitMaxFPS, 1000000.0f);

    // An effect without orders ends at its start, and its carrier with it.
    auto* carrier = GetLauncherToutEnUn()->LaunchAtPosition(rien, {1, 1, 0}, {1, 0, 0}, nullptr, nullptr, nullptr, false);
    // Dead without a single turn: the launch itself ran the effect to its end. The carrier can
    // still be asked because nothing has been collected yet.
    EXPECT_TRUE(carrier->IsXalDead());

    // The list's remaining element kills the unit it runs on; a network mirror is left alone.
    TunitBalise* unit = NewUnit();
    TunitBalise* mirror = NewUnit();
    mirror->SetIsReseau(true);
    // Builds by hand what a launcher would: a context order under the brain, the effect order
    // under that, and the list's children under the effect. Building runs nothing; the effects
    // start with Launch on the brain.
    for (TunitBalise* u : {unit, mirror}) {
        TOrderCerveauSimultane* brain = u->GetMobilePosition()->GetOrderCerveau();
        TEffetContextParam* context = u->CreateEffetContextParam();
        TOrder_NewEffet* effect = TOrder_NewEffet::Create(TLauncher_NewEffet::CreateContextOrder(brain, context),
                                                          u->GetMobilePosition(), nullptr);
        list->CreateChildOrders(effect, context, nullptr);
        brain->Launch();
    }
    EXPECT_TRUE(unit->IsXalDead());
    EXPECT_TRUE(mirror->IsAlive());
    EXPECT_EQ(mirror->GetMobilePosition()->GetOrderCerveau()->CountFils(), 0) << "the suicide only finished";
    // The name Domain also ends in the letters of main, so the last part of the path has to match
    // as a whole.
    EXPECT_TRUE(IsMainEffetName("Carte/Effet/main"));
    EXPECT_FALSE(IsMainEffetName("Carte/Effet/Domain"));
}

// Three launches share one descriptor, each with a recorder of its own, so a mix-up between their
// orders would show in the counts.
TEST_F(EffectLaunch, OneDescriptorServesManyLaunchesAndDiesWithEachMobile) {
    auto* grow = XalNew<TEffetGrow>();
    grow->Duree = 1;
    grow->Priorite = 5;
    std::vector<TunitBalise*> units;
    std::vector<TEffetRecorder*> recorders;
    for (int i = 0; i < 3; ++i) {
        units.push_back(NewUnit({1000.0f + 100 * i, 1000, 0}));
        recorders.push_back(XalNew<TEffetRecorder>());
        TEffetContextParam* c = units.back()->CreateEffetContextParam();
        GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(grow, units.back()->GetMobilePosition(), c,
                                                            recorders.back());
    }
    // Ten turns of 0.05 s bring the clock to 0.5 s, halfway through the duration of 1 s, so the
    // kill hits an order that is still running.
    for (int i = 0; i < 10; ++i) Turn();
    units[1]->Kill();  // its orders and their timers go with it
    Collect();
    // The clock reaches 1.5 s, well past the end of the two remaining effects, and a timer left
    // over from the killed unit would have run by now.
    for (int i = 0; i < 20; ++i) Turn();
    EXPECT_EQ(recorders[0]->Finals, 1);
    EXPECT_EQ(recorders[2]->Finals, 1);
    EXPECT_EQ(recorders[1]->Finals, 0);
    // Ten turns ran before the kill, which leaves one step for the start of the order itself.
    EXPECT_EQ(recorders[1]->Steps, 11) << "no step after the unit's death";
    EXPECT_EQ(units[0]->GetMobilePosition()->GetOrderCerveau()->CountFils(), 0) << "the launch is over";
    // Freed only now: the orders have ended or gone with their unit, so nothing can count into a
    // recorder any more.
    for (TEffetRecorder* r : recorders) XalFree(r);
    XalFree(grow);
}

// A fire-and-forget element is moved to a marker unit of its own, placed where the launching unit
// stands and in the same camp, so it neither holds up the list nor ends with the unit.
TEST_F(EffectLaunch, AFireAndForgetElementOutlivesTheUnitThatLaunchedIt) {
    auto* camp = TCamp::CreateNamed("Rouge", 0);
    auto* grow = XalNew<TEffetGrow>();
    grow->Duree = 1;
    grow->FireAndForget = true;
    auto* list = XalNew<TEffetAvecListEtSupport>();
    list->EffetList = XalNew<TNewList>();
    // Add alone does not hand over ownership, so the test frees the element itself after the list.
    list->EffetList->Add(grow);
    TunitBalise* unit = NewUnit({2000, 3000, 0}, camp);
    TOrderCerveauSimultane* brain = unit->GetMobilePosition()->GetOrderCerveau();
    TEffetContextParam* context = unit->CreateEffetContextParam();
    TOrder_NewEffet* effect = TOrder_NewEffet::Create(TLauncher_NewEffet::CreateContextOrder(brain, context),
                                                      unit->GetMobilePosition(), nullptr);
    list->CreateChildOrders(effect, context, nullptr);
    // Taken after building and before Launch, because the marker appears only when the list runs.
    const int unitsBefore = GetUnitXalList()->GetCount();
    brain->Launch();
    ASSERT_EQ(GetUnitXalList()->GetCount(), unitsBefore + 1) << "a marker of its own";
    // The newest unit stands at the head of the list, which is how the marker is found without a
    // pointer from the launch.
    auto* marker = dynamic_cast<TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet*>(
        static_cast<TunitBalise*>(GetUnitXalList()->Head()->GetData()));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetCamp(), camp);
    TD3DVector p;
    marker->GetPosition(p);
    EXPECT_EQ(p.x, 2000.0f);
    EXPECT_EQ(brain->CountFils(), 0) << "the list does not wait for it";

    unit->Kill();
    Collect();
    Turn();
    EXPECT_TRUE(marker->IsAlive()) << "still running its effect";
    // With the turn above this makes 26 turns, or 1.3 s, past the element's duration of 1 s.
    for (int i = 0; i < 25; ++i) Turn();
    EXPECT_TRUE(marker->IsXalDead()) << "gone with its effect's end";
    XalFree(list);
    XalFree(grow);
    XalFree(camp);
}

// Covers the ways an effect without a duration can end: killed by itself, waiting for the kill of
// its order, or done at once.
TEST_F(EffectLaunch, InstantEffectsAndActions) {
    TunitBalise* unit = NewUnit();
    TOrderCerveauSimultane* brain = unit->GetMobilePosition()->GetOrderCerveau();

    // An instant effect that kills its own order does not finish it afterwards.
    auto* killer = XalNew<TEffetKillsItsOrder>();
    // LaunchUnderOrder only hangs the orders under the brain; the effect runs at the Launch that
    // follows.
    TContainerOrder* carrier = GetDefaultEffetLauncher()->LaunchUnderOrder(
        killer, unit->GetMobilePosition(), unit->CreateEffetContextParam(), brain, nullptr);
    brain->Launch();
    // The effect killed its own order, and a killed order does not report an end to its parent.
    // The carrier therefore stays alive and has to be killed by hand.
    EXPECT_FALSE(carrier->IsXalDead()) << "nobody told the effect order its child ended";
    carrier->Kill();

    // An action on kill runs only when its started order is killed.
    auto* action = XalNew<TRecordingAction>();
    auto* onKill = XalNew<TEffetDescriptorAction>();
    onKill->EffetAction = action;
    onKill->_ExecuteOnKill = true;
    // This order hangs under the brain and is started by the Launch below, while the next one has
    // no parent and stays unstarted. Only the kill of the first may run the action.
    TContainerOrder* waiting = GetDefaultEffetLauncher()->LaunchUnderOrder(
        onKill, unit->GetMobilePosition(), unit->CreateEffetContextParam(), brain, nullptr);
    TContainerOrder* neverStarted = GetDefaultEffetLauncher()->LaunchUnderOrder(onKill, unit->GetMobilePosition(),
                                                                                 nullptr, nullptr, nullptr);
    brain->Launch();
    EXPECT_TRUE(action->Units.empty());
    waiting->Kill();
    neverStarted->Kill();
    // Both orders have been killed, but one entry was added, and it holds the unit from the
    // context of the started order.
    ASSERT_EQ(action->Units.size(), 1u);
    EXPECT_EQ(action->Units[0], unit);

    // Without the flag it acts at once and finishes.
    onKill->_ExecuteOnKill = false;
    // LaunchOnMobileBrain also starts the brain, so no Launch follows and the action has already
    // run when it returns.
    GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(onKill, unit->GetMobilePosition(),
                                                        unit->CreateEffetContextParam(), nullptr);
    EXPECT_EQ(action->Units.size(), 2u);
    EXPECT_EQ(brain->CountFils(), 0);
    XalFree(onKill);  // with the action it owns
    XalFree(killer);
}

// Compares the carriers the all-in-one launcher makes: one placed by a matrix, one scaled, one for
// a map's main effect and a bare marker. Each launched carrier has to die with its effect.
TEST_F(EffectLaunch, CarriersAtAMatrixOrScaledAndTheMainCarrier) {
    auto* grow = XalNew<TEffetGrow>();
    TD3DMatrix m = kIdentityMatrix;
    m.m[0][0] = 0;
    m.m[0][1] = 3;  // a scaled first row gives the orientation (0, 1, 0)
    // The last row holds the position, here 500, 700, and the first row the direction, which is
    // brought to length 1.
    m.m[3][0] = 500;
    m.m[3][1] = 700;
    auto* atMatrix = GetLauncherToutEnUn()->LaunchAtMatrix(grow, m, nullptr, nullptr, nullptr, true);
    EXPECT_NE(dynamic_cast<TUnitBaliseMinimal3D_Matrix3D_WithOrderCerveauForEffet*>(atMatrix), nullptr);
    // The last argument of the launch, true, marks the carrier as a network unit.
    EXPECT_TRUE(atMatrix->GetIsReseau());
    TD3DVector p, o;
    atMatrix->GetPosition(p);
    atMatrix->GetOrientation(o);
    EXPECT_EQ(p.x, 500.0f);
    EXPECT_NEAR(o.y, 1.0f, 1e-5f);

    auto* scaled = GetLauncherToutEnUn()->LaunchAtPositionScaled(grow, {10, 10, 0}, {1, 0, 0}, nullptr, nullptr,
                                                                 nullptr, false, {2, 2, 2});
    // The scale sits on a son made for the effect, not on the carrier's own position.
    EXPECT_EQ(scaled->GetEffetSon()->GetScaleVector().x, 2.0f);

    // A map's main effect runs on a main carrier.
    auto* main = XalNew<TEffetGrow>();
    // The database name makes this a main effect, so it has to be there before the launch. MAIN in
    // capitals is accepted as well.
    Db->AddObject("Carte/EffetMap/MAIN", main);
    auto* mainCarrier = GetLauncherToutEnUn()->LaunchAtPosition(main, {30, 30, 0}, {1, 0, 0}, nullptr, nullptr,
                                                                nullptr, false);
    EXPECT_NE(dynamic_cast<TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffetMain*>(mainCarrier), nullptr);
    TMobile* owner = GetLauncherToutEnUn()->CreateEffectMarker({20, 20, 0}, {1, 0, 0}, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    EXPECT_NE(dynamic_cast<TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet*>(owner->GetUnitBalise()), nullptr);
    EXPECT_EQ(owner->PeekOrderCerveau(), nullptr) << "a marker without an effect yet";

    // 25 turns make 1.25 s, past the default duration of 1 s of the effects.
    for (int i = 0; i < 25; ++i) Turn();
    EXPECT_TRUE(atMatrix->IsXalDead());
    EXPECT_TRUE(scaled->IsXalDead());
    EXPECT_TRUE(mainCarrier->IsXalDead());
    // No effect runs on the marker, so none would end it.
    owner->GetUnitBalise()->Kill();
    // Taken out of the database before it is freed, so that no entry is left pointing at freed
    // memory.
    Db->ForgetObject(main);
    XalFree(main);
    XalFree(grow);
}

// The switch decides whether a killed effect order takes its run-time context with it. When it is
// on, the context goes with the order and must not be freed here; when it is off, it has to be.
TEST_F(EffectLaunch, TheKillAndFreeSwitchLeavesRunTimeContextsToTheirOwner) {
    TunitBalise* unit = NewUnit();
    for (bool active : {true, false}) {
        auto* sw = XalNew<TKillAndXalFreeComportement>();
        sw->SetActive(active);
        auto* effect = TOrder_NewEffet::Create(nullptr, unit->GetMobilePosition(), nullptr);
        auto* context = XalNew<TContextRunTimeForEffet>();
        effect->SetContext(context);
        effect->Kill();
        // The order is collected while the switch still exists, so its setting holds until the
        // order is really gone.
        Collect();
        // With the switch off the context is still ours (ASan would see a double free below).
        if (!active) XalFree(context);
        XalFree(sw);
    }
}

// Asks for the unit and the mobile behind several kinds of object. A unit or a one-unit reference
// gives the unit's model mobile, while a mobile or an effect order gives the very mobile it stands
// for.
TEST_F(EffectLaunch, TheUnitOrMobileBehindAParameter) {
    TunitBalise* unit = NewUnit();
    auto* one = XalNew<TFormationList_OneUnitBalise>();
    one->SetUnitBalise(unit);
    auto* grow = XalNew<TEffetGrow>();
    TContainerOrder* carrier = GetDefaultEffetLauncher()->LaunchUnderOrder(
        grow, unit->GetMobilePosition(), unit->CreateEffetContextParam(), nullptr, nullptr);
    // The effect order sits under the carrier and the timed order under that, two levels down. The
    // tree exists from the moment of the call; nothing has been started.
    TContainerOrder* timed = carrier->GetFirstFils()->GetFirstFils();
    ASSERT_NE(timed, nullptr);
    struct {
        const char* Name;
        TSuperXalObject* Object;
        bool Skip;
        TunitBalise* Unit;
        TMobile* Mobile;
    } cases[] = {
        {"nil", nullptr, false, nullptr, nullptr},
        {"a unit", unit, false, unit, unit->GetMobilePosition()->GetModelMobile()},
        {"a mobile", unit->GetMobilePosition(), false, unit, unit->GetMobilePosition()},
        {"a one-unit reference", one, false, unit, unit->GetMobilePosition()->GetModelMobile()},
        {"an effect order", timed, false, unit, unit->GetMobilePosition()},
        {"an effect order, orders skipped", timed, true, nullptr, nullptr},
    };
    // Skip matters for orders only: the same timed order gives its unit and mobile without it and
    // null for both with it.
    for (const auto& c : cases) {
        EXPECT_EQ(TGetInfoFromParameterObject::GetUnitBalise(c.Object, c.Skip), c.Unit) << c.Name;
        EXPECT_EQ(TGetInfoFromParameterObject::GetMobilePosition(c.Object, c.Skip), c.Mobile) << c.Name;
    }
    carrier->Kill();
    one->Kill();
    XalFree(grow);
}

// Loads objects in the form a saved game gives them and checks that they carry on from there. The
// wait had 0.7 s of its 2 s behind it, so 1.3 s are left.
TEST_F(EffectLaunch, SavedFormsLoadBack) {
    Load("object Bloc : TOrderInterfaceParam _Published_TypeOrdre = 6 _Published_Formation = 1\n"
         "  _Published_PointPicked = VECTOR[10, 20, 30] _Published_AddAtEnd = True end\n"
         "object Attente : TOrder_NewEffet_WithTimer _Published_DureeEnSecondes = 2\n"
         "  _Published_DureeActuelEnSecondes = 0.7 _Published_NotFirstTimer = True _Published_NumeroCalque = 2 end\n");
    auto* bloc = Find<TOrderInterfaceParam>("Bloc");
    auto* attente = Find<TOrder_NewEffet_WithTimer>("Attente");
    ASSERT_TRUE(bloc && attente);
    EXPECT_TRUE(bloc->IsHoldPosition());
    EXPECT_EQ(bloc->_Published_Formation, 1);
    EXPECT_TRUE(bloc->_Published_AddAtEnd);
    EXPECT_EQ(bloc->GetPointPicked().y, 20.0f);
    EXPECT_EQ(bloc->GetDescription(), "Hold Position");

    EXPECT_TRUE(attente->IsRestored());
    // The layer is looked up by the saved number among the pausable ones.
    EXPECT_EQ(attente->GetCalque(), Pausable[2]);
    const double loadedAt = GameTime();
    TContainerOrder::ResumeOrder(attente);
    // The limit of 60 turns, 3 s in all, makes a timer that never ends fail the test instead of
    // hanging it.
    for (int i = 0; i < 60 && attente->HasTimer(); ++i) Turn(0.05);
    EXPECT_FALSE(attente->HasTimer());
    // A timer can only end on a turn, so the result may be off by one turn of 0.05 s; the extra
    // 0.001 covers rounding.
    EXPECT_NEAR(GameTime() - loadedAt, 1.3, 0.051) << "the rest of its duration";
    EXPECT_TRUE(Shown().empty());
}

// A wait saved halfway and loaded back ends at the very turn the saved one does: its start and
// its timer's due time are kept as they were, not rebuilt from the elapsed time as a float (which
// ends a long wait a turn early or late, the clock being a sum of twentieths).
TEST_F(EffectLaunch, AWaitLoadedBackEndsAtItsOwnTurn) {
    // Moves the clock off zero, so that a start time lost in the load cannot pass for the right
    // one.
    for (int i = 0; i < 7; ++i) Turn(0.05);
    Load("object Played : TOrder_NewEffet_WaitPrecis _Published_DureeEnSecondes = 60 end\n");
    auto* played = Find<TOrder_NewEffet_WaitPrecis>("Played");
    ASSERT_TRUE(played);
    TContainerOrder::ResumeOrder(played);
    // 33 turns are 1.65 s, so most of the 60 s are still to come when the wait is saved.
    for (int i = 0; i < 33; ++i) Turn(0.05);
    const double start = played->GetPublishedStartTime();
    const double due = played->GetPublishedTimerDueTime();
    ASSERT_GT(due, GameTime());
    char text[512];
    // 17 significant digits bring a double back bit for bit, and 9 do the same for a float. With
    // fewer, the loaded times could differ slightly from the saved ones and move the end by a
    // turn.
    std::snprintf(text, sizeof text,
                  "object Loaded : TOrder_NewEffet_WaitPrecis _Published_DureeEnSecondes = 60\n"
                  "  _Published_DureeActuelEnSecondes = %.9g _Published_NotFirstTimer = True\n"
                  "  _Published_StartTime = %.17g _Published_TimerDueTime = %.17g end\n",
                  double(played->GetPublishedDureeActuel()), start, due);
    Load(text);
    auto* loaded = Find<TOrder_NewEffet_WaitPrecis>("Loaded");
    ASSERT_TRUE(loaded);
    TContainerOrder::ResumeOrder(loaded);
    // Compared exactly and not within a tolerance, since the smallest difference could decide on
    // which turn the wait ends.
    EXPECT_EQ(loaded->GetStartTime(), start);
    EXPECT_EQ(loaded->GetPublishedTimerDueTime(), due);
    int turns = 0;
    // About 58.35 s remain, or 1167 turns, so 1300 leaves some room while still ending the loop if
    // the timer does not.
    for (; turns < 1300 && played->HasTimer(); ++turns) {
        Turn(0.05);
        // Checked at every turn, so a difference of one turn fails and names the turn where it
        // happened.
        EXPECT_EQ(loaded->HasTimer(), played->HasTimer()) << "turn " << turns;
    }
    EXPECT_FALSE(played->HasTimer());
    EXPECT_FALSE(loaded->HasTimer());
}

namespace {
// A support that hangs a plain son under the mobile it is given.
class TSonFactory : public TSuperXalObject, public IIMobileFactory {
    XAL_CLASS(TSonFactory, TSuperXalObject)
public:
    // Makes a new son at each call and passes a null parent on as a null result.
    TMobile* BuildOnMobile(TMobile* pere) override { return pere ? pere->CreateSon<TMobileSon>() : nullptr; }
};
}  // namespace

XAL_IMPLEMENT_CLASS(TSonFactory)

TEST_F(EffectLaunch, ASupportMobileGoesWithItsOrderAndMayDieFirst) {
    // One factory serves both rounds and is not owned by the orders, so it is freed at the very
    // end.
    auto* factory = XalNew<TSonFactory>();
    TunitBalise* unit = NewUnit();
    TMobile* position = unit->GetMobilePosition();
    TOrderCerveauSimultane* brain = position->GetOrderCerveau();
    // Runs the same launch twice, killing the order first in one round and the support first in
    // the other, because either of them may go before the other.
    for (bool supportDiesFirst : {false, true}) {
        auto* effect = TOrder_NewEffet::Create(brain, position, factory);
        // A child that never finishes keeps the effect order open; without it the effect would
        // have nothing left to wait for, and its support would go with it.
        auto* inner = TContainerOrder::CreateWithPere<TOrder_DoNothingForEver>(effect);
        brain->Launch();
        // Starts from the inner order and finds the support held by the effect order above it.
        TMobile* son = TSuperOrder_NewEffet::FindEffetSupport(inner);
        ASSERT_NE(son, position);
        EXPECT_EQ(son->GetFather(), position);
        if (supportDiesFirst) {
            son->Kill();
            Collect();  // freed: the order must not touch it again
            // With the support gone the search falls back on the mobile the effect was launched
            // on, so the inner orders still have a place.
            EXPECT_EQ(TSuperOrder_NewEffet::FindEffetSupport(inner), position);
            effect->Kill();
        } else {
            effect->Kill();
            EXPECT_TRUE(son->IsXalDead()) << "made by the order, killed with it";
        }
        Collect();
    }
    unit->Kill();
    XalFree(factory);
}

// What the effects give the world's cohort: a unit type's order effect and a click marker's
// feedback start at the unit's place, on a carrier of their own; without a launcher nothing does.
TEST_F(EffectLaunch, TheCohortsLaunchesStartAtTheUnitsPlace) {
    // The recorded units show where the action ran. It needs no turn, as the action is done within
    // the launch.
    auto* action = XalNew<TRecordingAction>();
    auto* now = XalNew<TEffetDescriptorAction>();
    now->EffetAction = action;
    TunitBalise* unit = NewUnit({300, 400, 0});
    LaunchUnitOrderEffect(unit, now);
    ASSERT_EQ(action->Units.size(), 1u);
    TD3DVector at;
    action->Units[0]->GetPosition(at);
    EXPECT_NE(action->Units[0], unit) << "a carrier of its own";
    EXPECT_EQ(at.x, 300.0f);
    EXPECT_EQ(at.y, 400.0f);
    LaunchUnitOrderEffect(unit, action);  // not an effect: nothing
    LaunchUnitOrderEffect(nullptr, now);
    // Neither the plain action nor the null unit has added an entry: such input is ignored without
    // an exception.
    EXPECT_EQ(action->Units.size(), 1u);
    // The marker classes get their launchers from the units' click effects: none yet.
    LaunchClickMarkerEffect(nullptr, unit);
    EXPECT_EQ(action->Units.size(), 1u);
    XalFree(now);  // with the action it owns
}
