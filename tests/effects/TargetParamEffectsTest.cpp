/*
 * Runs effects that act on chosen targets and checks what they ask of the unit subsystem. A test
 * fills a selector with units or positions, sets it as the effect's CibleParam, launches the
 * effect on a unit and plays a turn. The requests arrive through function pointers in
 * EffectsImports().TargetParam, replaced here by plain functions that record each call through
 * file-level pointers to the running test's data. Those pointers must be set before a launch and
 * cleared before the data they point to is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FixedPositions.h"
#include "LaunchFixture.h"
#include "effects/EffectsContext.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "foundation/containers/NewList.h"
#include "platform/FileSystem.h"
#include "platform/Random.h"

// Hands out the units a test lists, in order.
class TTargetParamTestCibles : public TCibleSelectionneur {
    XAL_CLASS(TTargetParamTestCibles, TCibleSelectionneur)
public:
    // Support, order and context are ignored, so the targets depend on Units alone. Nothing is
    // filtered here: a unit listed twice is handed over twice, which the troop and warp test
    // relies on.
    void SelectCibles(TMobile*, TContainerOrder*, TEffetContextParam*, TNewList* mobiles, TNewList* brains) override {
        for (TunitBalise* u : Units) TPorteurGeneral_CibleSelectionneur::AddUnitTarget(u, mobiles, brains);
    }
    // Borrowed pointers, read again at each selection, so a test can change the targets between
    // two launches of the same effect.
    std::vector<TunitBalise*> Units;
};
XAL_IMPLEMENT_CLASS(TTargetParamTestCibles)

// Builds plain units where it is asked, and counts its calls.
class TTargetParamTestType : public TTypeWarrior {
    XAL_CLASS(TTargetParamTestType, TTypeWarrior)
public:
    TunitBalise* CreateUnit(const TD3DVector& point, TPlancher*, TUnitID*, TCamp* camp) override {
        ++Made;
        return TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D_Orientation3D>(point, camp, {1, 0, 0});
    }
    // Goes through CreateUnit, so one mirror raises both Made and Mirrors, while a plain unit
    // raises Made alone.
    TunitBalise* CreateReseauUnit(const TD3DVector& point, TPlancher* floor, TUnitID* id, TCamp* camp) override {
        ++Mirrors;
        TunitBalise* u = CreateUnit(point, floor, id, camp);
        u->SetIsReseau(true);
        return u;
    }
    int Made = 0;
    int Mirrors = 0;
};
XAL_IMPLEMENT_CLASS(TTargetParamTestType)

namespace {
// Shooter keeps the latest caller only, while Targets grows by one entry per shot and so also
// serves as the shot count.
struct TTargetParamShots {
    TunitBalise* Shooter = nullptr;
    std::vector<TunitBalise*> Targets;
};
TTargetParamShots* gTargetParamShots = nullptr;  // the running test's record
// The import is a plain function pointer and cannot carry a fixture, hence the global. It is
// dereferenced unchecked and is valid only between SetUp and TearDown.
void TargetParamTestShootEnnemy(TunitBalise* unit, TunitBalise* target) {
    gTargetParamShots->Shooter = unit;
    gTargetParamShots->Targets.push_back(target);
}
}  // namespace

class TargetParamEffects : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        gTargetParamShots = &Shots;
        EffectsImports().TargetParam.RequestShootEnnemy = &TargetParamTestShootEnnemy;
    }
    void TearDown() override {
        // Clears every import of the group, including those a single test has set, so that no
        // later test calls into this one's recorders.
        EffectsImports().TargetParam = {};
        gTargetParamShots = nullptr;
        // Objects go in the order they were registered, and before the base fixture is torn down.
        for (TSuperXalObject* o : Owned) XalFree(o);
        LaunchFixture::TearDown();
    }
    // Returns its argument so that it can wrap an allocation. An object passed here must not be
    // freed by the test as well, or it would be freed twice.
    template <class T> T* Own(T* o) {
        Owned.push_back(o);
        return o;
    }
    TTargetParamShots Shots;
    std::vector<TSuperXalObject*> Owned;
};

TEST_F(TargetParamEffects, CreateUnitLoadChecksNameEachInconsistency) {
    struct Case {
        const char* props;
        // Empty when the object must load without a dialog.
        std::vector<std::string> messages;
    };
    // The position in this table gives the object's name, Create0 to Create3, and the last check
    // looks up Create3 by that name. Insert new cases after it or adapt the lookup.
    const std::vector<Case> cases = {
        {"TypeWarriorToCreate = object : TTypeWarrior end", {}},
        {"", {"(TypeWarriorToCreate = nil) et (TypeWarriorAccesseur = nil)"}},
        {"TypeWarriorToCreate = object : TTypeWarrior end TypeWarriorAccesseur = object : TXalValueAccesseurFromXalValue end",
         {"(TypeWarriorToCreate <> nil) et (TypeWarriorAccesseur <> nil)"}},
        {"TypeWarriorToCreate = object : TTypeWarrior end Camp = object : TCamp end "
         "CampSelectionneur = object : TCampSelectionneur end WarriorMode = mrSentinelle",
         {"Il ne faut pas definir Camp et CampSelectionneur en même temps."}},
    };
    // One load: each object is told once that it is loaded.
    std::string text;
    std::vector<std::string> expected;
    for (size_t n = 0; n < cases.size(); ++n) {
        const std::string name = "Create" + std::to_string(n);
        text += "object " + name + " : TEffetCreateUnit " + cases[n].props + " end\n";
        for (const std::string& m : cases[n].messages) {
            expected.push_back("Erreur dans L'effet [" + name + "] de type [TEffetCreateUnit]\r\n" + m);
            // One answer is queued per expected message, three in all here.
            Dialogs.Headless.Script({platform::TDialogAnswer::Ignore});
        }
    }
    Load(text);
    EXPECT_EQ(Shown(), expected);
    // Ignore keeps the values.
    EXPECT_EQ(Find<TEffetCreateUnit>("Create3")->WarriorMode, TModeReactivite::mrSentinelle);
}

TEST_F(TargetParamEffects, ShootEnnemyAimsAtTheFirstOrOneDrawnTarget) {
    TunitBalise* shooter = NewUnit();
    auto* sel = Own(XalNew<TTargetParamTestCibles>());
    // The units stand at x = 2000, 2100, 2200 and 2300; their order in the list is what decides
    // which one is first.
    for (int i = 0; i < 4; ++i) sel->Units.push_back(NewUnit({2000.0f + 100 * i, 1000, 0}));
    auto* d = Own(XalNew<TEffetShootEnnemy>());
    d->CibleParam = sel;

    LaunchOnUnit(d, shooter);
    Turn();
    ASSERT_EQ(Shots.Targets.size(), 1u);
    EXPECT_EQ(Shots.Shooter, shooter);
    EXPECT_EQ(Shots.Targets[0], sel->Units[0]);

    // Drawn: one shot per launch, every target reachable.
    d->UseRandom = true;
    // A fixed seed makes the sequence of draws repeatable. With 40 even draws among 4 targets, the
    // chance of missing one is about 4 × 0.75^40, or 4 in 100,000.
    XalRandomize(7);
    for (int i = 0; i < 40; ++i) {
        LaunchOnUnit(d, shooter);
        Turn();
    }
    // The undrawn shot above plus 40 drawn ones.
    ASSERT_EQ(Shots.Targets.size(), 41u);
    // The search starts at the second shot, because the first was aimed at Units[0] without a draw
    // and would count as a hit for it.
    for (TunitBalise* t : sel->Units)
        EXPECT_NE(std::find(Shots.Targets.begin() + 1, Shots.Targets.end(), t), Shots.Targets.end());

    // No target, no shot.
    sel->Units.clear();
    LaunchOnUnit(d, shooter);
    Turn();
    EXPECT_EQ(Shots.Targets.size(), 41u);
}

TEST_F(TargetParamEffects, CreateUnitMakesNothingWithoutAFloorOrForARemoteUnit) {
    TCamp* camp = TCamp::GetCampByNumero(1);
    TunitBalise* source = NewUnit();
    TunitBalise* target = NewUnit({3000, 1500, 0}, camp);
    auto* sel = Own(XalNew<TTargetParamTestCibles>());
    sel->Units.push_back(target);
    auto* type = Own(XalNew<TTargetParamTestType>());
    auto* d = Own(XalNew<TEffetCreateUnit>());
    d->CibleParam = sel;
    d->TypeWarriorToCreate = type;

    // A target standing on no floor gives no unit; a mirror of it would stand on the world
    // floor, and there is no world here either.
    LaunchOnUnit(d, source);
    Turn();
    d->IsMirror = true;
    LaunchOnUnit(d, source);
    Turn();
    // The sum is zero only if neither creation method was called.
    EXPECT_EQ(type->Made + type->Mirrors, 0);

    // Launched on a remote unit's behalf: the owner peer makes the unit, not this one.
    source->SetIsReseau(true);
    LaunchOnUnit(d, source);
    Turn();
    EXPECT_EQ(type->Made + type->Mirrors, 0);
}

namespace {
// What the unit subsystem was asked, in order, as text.
std::vector<std::string>* gTargetParamCalls = nullptr;
std::vector<TunitBalise*>* gTargetParamUnits = nullptr;
// Names a unit by its index in the test's list, so the expected calls can be written as text. A
// unit outside the list gives "?".
std::string TargetParamName(TunitBalise* u) {
    for (size_t i = 0; i < gTargetParamUnits->size(); ++i)
        if ((*gTargetParamUnits)[i] == u) return "u" + std::to_string(i);
    return "?";
}
void TargetParamTestTroop(TunitBalise* unit, TunitBalise* w) {
    gTargetParamCalls->push_back("troop " + TargetParamName(unit) + " " + TargetParamName(w));
}
bool TargetParamTestWarp(TunitBalise* unit, TunitBalise* owner) {
    gTargetParamCalls->push_back("warp " + TargetParamName(unit) + " " + TargetParamName(owner));
    return true;
}
// Four characters keep two decimals for values below 10: 0.01 prints as "0.010000" and is cut to
// "0.01".
void TargetParamTestHitPoints(TunitBalise* unit, float v) {
    gTargetParamCalls->push_back("hp " + TargetParamName(unit) + " " + std::to_string(v).substr(0, 4));
}
void TargetParamTestShootPosition(TunitBalise* unit, const TD3DVector& p, TPlancher*) {
    gTargetParamCalls->push_back("shoot " + TargetParamName(unit) + " " + std::to_string(int(p.x)));
}
}  // namespace

TEST_F(TargetParamEffects, TroopWarpAndShotRequestsReachTheUnitSubsystem) {
    std::vector<std::string> calls;
    std::vector<TunitBalise*> units;
    gTargetParamCalls = &calls;
    gTargetParamUnits = &units;
    auto& s = EffectsImports().TargetParam;
    s.AddToTroop = &TargetParamTestTroop;
    s.AddInWarpOf = &TargetParamTestWarp;
    s.SetHitPoints = &TargetParamTestHitPoints;
    s.RequestShootPosition = &TargetParamTestShootPosition;
    for (int i = 0; i < 3; ++i) units.push_back(NewUnit({1000.0f + 500 * i, 1000, 0}));
    auto* sel = Own(XalNew<TTargetParamTestCibles>());
    // The repeated units[1] tests two things at once: the troop must take it a single time, and
    // the warp, which uses the last target, must pick u1 and not u2.
    sel->Units = {units[1], units[2], units[1]};
    auto* place = Own(XalNew<TPositionFixe_CibleSelectionneur>());
    // Two positions are offered, but the shot must go to the first one only.
    AddFixedPosition(place->PositionList, {4321, 0, 0}, kVecX);
    AddFixedPosition(place->PositionList, {5000, 0, 0}, kVecX);
    auto* troop = Own(XalNew<TEffetAddWarrior>());
    auto* warp = Own(XalNew<TEffetAddInWarp>());
    auto* shoot = Own(XalNew<TEffetShootPosition>());
    troop->CibleParam = warp->CibleParam = sel;
    shoot->CibleParam = place;

    // A turn after each launch keeps the calls of the three effects apart, so their order in the
    // record is fixed.
    for (TEffetDescriptor* d : std::vector<TEffetDescriptor*>{troop, warp, shoot}) {
        LaunchOnUnit(d, units[0]);
        Turn();
    }
    // Each unit joins the troop once; the last target's warp takes the unit, nearly dead.
    const std::vector<std::string> expected = {"troop u0 u1", "troop u0 u2", "hp u0 0.01", "warp u0 u1",
                                               "shoot u0 4321"};
    EXPECT_EQ(calls, expected);
    // Shooting at a position leaves the selector's own list as it was.
    EXPECT_EQ(place->PositionList->GetCount(), 2);
    // Both vectors are locals of this test, so the globals must let go of them before it returns.
    gTargetParamCalls = nullptr;
    gTargetParamUnits = nullptr;
}
