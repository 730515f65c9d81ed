// The order-click feedback: each click marker answers its effect's launcher once the click
// effects are loaded; an effect the data lacks gives no launcher and says so. The developer
// tools' debug action switches the unit debugging flags and, every turn while on, describes the
// single selected unit.
#include "tests/units/UnitsFixture.h"
#include "units/UnitsContext.h"
#include "units/markers/ClickEffects.h"
#include "units/ai/Decideur.h"
#include "units/markers/DebugAction.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "effects/descriptors/Launchers.h"
#include "foundation/services/TaskLayer.h"
#include "world/WorldImports.h"
#include "world/cohort/UnitBaliseClick.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/SelectionForUnit.h"

#include <algorithm>

namespace {

// Each test registers its effects with Effet, loads them once, then asks the markers for
// launchers. The loaded launchers are shared state that outlives a single test, which is why the
// fixture has to release them itself.
class ClickEffectsTest : public UnitsFixture {
protected:
    // The markers reach the click effects through the world's import, as the program fills it.
    void SetUp() override {
        UnitsFixture::SetUp();
        WorldImports().ClickEffetLauncher = &GetClickEffetLauncher;
    }
    void TearDown() override {
        // Loading happens only once until a release, so launchers left here would make the next
        // test's LoadClickEffects do nothing, and its markers would answer with this test's
        // effects.
        ReleaseClickEffects();
        WorldImports().ClickEffetLauncher = nullptr;
        UnitsFixture::TearDown();
    }
    // Files an effect under the "EffetClick/" path that LoadClickEffects is given, so it must be
    // called before the load: a later load call changes nothing. The returned pointer serves to
    // check the identity of the effect behind a launcher.
    TEffetDescriptor* Effet(const char* name) {
        auto* e = XalNew<TEffetDescriptorAction>();
        Db->AddObject(std::string("EffetClick/") + name, e);
        Owned.push_back(e);
        return e;
    }
    template <class T> TSuperXalObject* LauncherOf() {
        return TUnitBaliseClick::CreateAtClick<T>({100, 100, 0}, Rouge, Floor())->GetEffetLauncher();
    }
    // Null for a null launcher and also for a launcher of another class, so a wrong kind fails the
    // comparison instead of being dereferenced.
    static TEffetDescriptor* EffetOf(TSuperXalObject* launcher) {
        auto* l = dynamic_cast<TLauncher_EffetQDL*>(launcher);
        return l ? l->GetEffet() : nullptr;
    }
};

// Ten effects are asked for: six are filed properly, one name holds an object of the wrong class
// and three names are absent, which makes four reports of a missing effect.
TEST_F(ClickEffectsTest, EachMarkerAnswersItsOwnEffectAndAMissingOneNone) {
    TEffetDescriptor* mvt = Effet("EffetMouvement");
    TEffetDescriptor* mvtForce = Effet("EffetMouvementForce");
    TEffetDescriptor* attaque = Effet("EffetAttaque");
    TEffetDescriptor* attaqueForceOnCible = Effet("EffetAttaqueForce_OnCible");
    TEffetDescriptor* utiliseOnCible = Effet("EffetUtilise_OnCible");
    TEffetDescriptor* debug = Effet("EffetDebug");
    // Not an effect: as good as missing.
    auto* notEffet = XalNew<TSoldatCarac>();
    // The name is found but the object is no effect descriptor, so this covers the type check
    // rather than the lookup.
    Db->AddObject("EffetClick/EffetDebug2", notEffet);
    Owned.push_back(notEffet);

    EXPECT_EQ(LauncherOf<TUnitOKOrderMvt>(), nullptr) << "nothing before the effects are loaded";
    LoadClickEffects("EffetClick", {});

    struct Row {
        const char* marker;
        TSuperXalObject* launcher;
        TEffetDescriptor* effet;
    };
    // The launchers are fetched while this table is built, so it has to come after the load. A
    // null effect marks a row whose effect is missing.
    const Row rows[] = {
        {"Mvt", LauncherOf<TUnitOKOrderMvt>(), mvt},
        {"MvtForce", LauncherOf<TUnitOKOrderMvtForce>(), mvtForce},
        {"Attaque", LauncherOf<TUnitOKOrderAttaque>(), attaque},
        {"AttaqueForcee", LauncherOf<TUnitOKOrderAttaqueForcee>(), nullptr},
        {"AttaqueForcee_OnCible", LauncherOf<TUnitOKOrderAttaqueForcee_OnCible>(), attaqueForceOnCible},
        {"Utilise_OnCible", LauncherOf<TUnitOKOrderUtilise_OnCible>(), utiliseOnCible},
        {"Debug", LauncherOf<TUnitOKOrderDebug>(), debug},
        {"Debug2", LauncherOf<TUnitOKOrderDebug2>(), nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.marker);
        // Rows without an effect test the launcher itself, because EffetOf would also give null
        // for a launcher of an unexpected class.
        if (r.effet) EXPECT_EQ(EffetOf(r.launcher), r.effet);
        else EXPECT_EQ(r.launcher, nullptr);
    }
    // The two kept without a marker class, both missing here.
    EXPECT_EQ(GetClickEffetLauncher(TClickEffect::Utilise), nullptr);
    EXPECT_EQ(GetClickEffetLauncher(TClickEffect::Attaque_OnCible), nullptr);
    for (const char* missing : {"EffetClick/EffetAttaqueForce", "EffetClick/EffetDebug2", "EffetClick/EffetUtilise",
                                "EffetClick/EffetAttaque_OnCible"})
        EXPECT_EQ(DebugCount(missing), 1) << missing;
    // The total shows that none of the six found effects was reported; it stays at 4, not 8, after
    // the second load below.
    EXPECT_EQ(DebugCount("no effect"), 4);

    // Loaded once: a later call neither replaces the launchers nor says anything again.
    TSuperXalObject* first = GetClickEffetLauncher(TClickEffect::Mouvement);
    LoadClickEffects("EffetClick", {});
    EXPECT_EQ(GetClickEffetLauncher(TClickEffect::Mouvement), first);
    EXPECT_EQ(DebugCount("no effect"), 4);

    // TearDown releases once more, so a release with nothing loaded has to be harmless.
    ReleaseClickEffects();
    EXPECT_EQ(LauncherOf<TUnitOKOrderMvt>(), nullptr) << "the launchers are gone";
}

TEST_F(ClickEffectsTest, TheDebugActionIsFiledOnceAndSwitchesTheFlags) {
    CreateDebugAction();
    auto* action = dynamic_cast<TDebugAction*>(Db->FindObject("DebugAction"));
    ASSERT_NE(action, nullptr);
    CreateDebugAction();
    EXPECT_EQ(Db->FindObject("DebugAction"), action);

    action->SetDebugScanner(true);
    EXPECT_TRUE(Flags->FDebugScanner);
    action->SetDebugSelectedUnit(true);
    EXPECT_TRUE(Flags->FDebugSelectedUnit);
    EXPECT_TRUE(action->GetDebugSelectedUnit());
    action->SetDebugSelectedUnit(false);
    EXPECT_FALSE(Flags->FDebugSelectedUnit);
    // No turn has run with a unit selected, so switching the flag on and off has left the three
    // texts empty.
    EXPECT_EQ(action->GetCurrentDecision(), "");
    EXPECT_EQ(action->GetCurrentChemin(), "");
    EXPECT_EQ(action->GetCurrentOrderInterfaceParam(), "");
    XalFreeAndNil(UnitsContext().DebugAction);
}

// The non-pausable layer as the debug action's timer sees it: every task due each turn.
class TEveryTurnLayer : public IITaskLayer {
public:
    void ScheduleIn(TTask* t, int32_t) override {
        // Removing the task first keeps it in the list at most once, so scheduling it twice before
        // a turn still runs it once.
        Unlink(t);
        Due.push_back(t);
    }
    void ScheduleAt(TTask* t, double) override { ScheduleIn(t, 1); }
    void Unlink(TTask* t) override { Due.erase(std::remove(Due.begin(), Due.end(), t), Due.end()); }
    void RunTurn() {
        std::vector<TTask*> due;
        // Swapping empties Due before anything runs: a task that schedules itself again from
        // Execute lands in the new list and waits for the next turn. Looping over Due directly
        // would have its iterators invalidated by that push.
        due.swap(Due);
        for (TTask* t : due) t->Execute();
    }
    std::vector<TTask*> Due;
};

TEST_F(ClickEffectsTest, TheSelectedUnitIsDescribedWhileItIsAloneInTheSelection) {
    TEveryTurnLayer layer;
    // The layer is installed before the action can start its timer, and Due then holds plain
    // pointers to the scheduled tasks.
    SetNonPausableTaskLayer(&layer);
    auto* selection = TSelectionForUnitHandler::Create();
    CreateDebugAction();
    auto* action = dynamic_cast<TDebugAction*>(Db->FindObject("DebugAction"));
    ASSERT_NE(action, nullptr);
    auto texts = [action] {
        return std::vector<std::string>{action->GetCurrentDecision(), action->GetCurrentChemin(),
                                        action->GetCurrentOrderInterfaceParam()};
    };
    const std::vector<std::string> none{"", "", ""};
    // What the screen is given, as the game's slot receives it.
    std::vector<std::string> shown;
    int shows = 0;
    UnitsImports().ShowDebugUnitTexts = [&](const std::vector<std::string>& lines) {
        shown = lines;
        ++shows;
    };
    // A warrior whose type has no movement descriptor gets no way-path handler.
    TTypeWarrior* type = Type("WKMarine", Carac(true, true));
    auto* a = static_cast<TUnitBaliseWarrior*>(type->CreateUnit({1020, 1020, 0}, Floor(), nullptr, Rouge));
    auto* b = static_cast<TUnitBaliseWarrior*>(type->CreateUnit({1500, 1020, 0}, Floor(), nullptr, Rouge));
    ASSERT_EQ(a->GetWayPathHandlerObject(), nullptr);

    action->SetDebugIA(true);
    EXPECT_TRUE(Flags->FModeDebugForIA);
    EXPECT_TRUE(action->GetDebugIA());
    // The argument reads backwards: false puts the unit into the selection and true takes it out,
    // as the steps with b further down show.
    a->SetSelectionState(false);
    layer.RunTurn();
    EXPECT_EQ(texts(), none) << "nothing before the flag is on";

    action->SetDebugSelectedUnit(true);
    ASSERT_NE(action->GetTimer(), nullptr);
    layer.RunTurn();
    std::vector<std::string> got = texts();
    EXPECT_EQ(got[0], TDebugAction::kNoDecider);
    EXPECT_EQ(got[1], TDebugAction::kStatic);
    EXPECT_NE(got[2], "");
    EXPECT_EQ(DebugCount("Debug unit : chemin Unite statique"), 1);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1], "Chemin : Unite statique");
    layer.RunTurn();
    EXPECT_EQ(DebugCount("Debug unit : chemin Unite statique"), 1) << "logged once a second, not every turn";
    EXPECT_EQ(shows, 1) << "the screen is told of changes only";

    // The decider's states, and the order block gone.
    auto* decider = XalNew<TUnitBaliseIntelligenceDecideur>();
    a->SetDecider(decider);
    layer.RunTurn();
    // A new decider starts with its behaviour inactive, which is described differently from having
    // no decider and from an active one that has decided nothing yet.
    EXPECT_EQ(action->GetCurrentDecision(), TDebugAction::kDeciderOff);
    decider->SetBehaviourActive(true);
    layer.RunTurn();
    EXPECT_EQ(action->GetCurrentDecision(), TDebugAction::kNoDecision);
    a->SetDecider(nullptr);
    const TOrderInterfaceParam* block = a->GetOrderInterfaceParam();
    // No turn has run since the decider was removed, so this text dates from the last turn and is
    // compared with what the block says now.
    EXPECT_EQ(action->GetCurrentOrderInterfaceParam(), block ? block->GetDebugText() : TDebugAction::kNoOrder);
    if (block) EXPECT_NE(block->GetDebugText().find(", 1 porteur(s)"), std::string::npos) << block->GetDebugText();

    // Two units selected: nothing is described.
    b->SetSelectionState(false);
    layer.RunTurn();
    EXPECT_EQ(texts(), none);
    // The screen receives an empty list, not three empty lines, whereas the action's own texts
    // become empty strings.
    EXPECT_TRUE(shown.empty()) << "the screen's lines taken away";
    b->SetSelectionState(true);
    layer.RunTurn();
    EXPECT_EQ(action->GetCurrentChemin(), TDebugAction::kStatic);

    // Off: the timer goes and the texts are cleared.
    TMicroTimer* timer = action->GetTimer();
    // The timer pointer is fetched beforehand because GetTimer answers null from here on. Reading
    // it afterwards relies on the timer being marked dead rather than freed on the spot.
    action->SetDebugSelectedUnit(false);
    EXPECT_EQ(action->GetTimer(), nullptr);
    EXPECT_TRUE(timer->IsTaskDead());
    EXPECT_TRUE(layer.Due.empty());
    EXPECT_EQ(texts(), none);

    // Left on, the action's release takes its timer with it.
    action->SetDebugSelectedUnit(true);
    // A timer still listed after this would be a dangling pointer that the next RunTurn executes.
    XalFreeAndNil(UnitsContext().DebugAction);
    EXPECT_TRUE(layer.Due.empty());
    XalFree(selection);
    // The layer is a local of this test, as are the variables the screen callback captures by
    // reference, so both globals must be cleared before it returns.
    SetNonPausableTaskLayer(nullptr);
    UnitsImports().ShowDebugUnitTexts = nullptr;
}

}  // namespace
