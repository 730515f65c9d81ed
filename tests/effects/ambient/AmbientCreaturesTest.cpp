/*
 * Runs the two ambient creature effects, passers-by that cross the area the camera looks at and a
 * herd tied to a square, against a world simulated by a stub. After a check of values repaired at
 * load, the tests launch a descriptor on a unit, change what the stub answers about camera, view
 * and visibility, and advance time with Turn. Results come back by two routes: the test type
 * remembers the creatures it built, and the stub records the moves and decider starts asked of it.
 * The stub never carries a move out, so a creature stays where it was made.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../LaunchFixture.h"
#include "effects/EffectsContext.h"
#include "effects/ambient/EffetCreatures.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "platform/Random.h"

// A plain unit of the type given.
class TAmbientTestUnit : public TUnitBaliseMinimal3D_Orientation3D {
    XAL_CLASS(TAmbientTestUnit, TUnitBaliseMinimal3D_Orientation3D)
public:
    void SetType(TSuperXalObject* type) { FUnitType = type; }
};
XAL_IMPLEMENT_CLASS(TAmbientTestUnit)

// Builds plain units of itself and remembers them.
class TAmbientTestType : public TTypeWarrior {
    XAL_CLASS(TAmbientTestType, TTypeWarrior)
public:
    TunitBalise* CreateUnit(const TD3DVector& point, TPlancher*, TUnitID*, TCamp* camp) override {
        auto* u = TUnitBaliseMinimal3D::CreateOriented<TAmbientTestUnit>(point, camp, {1, 0, 0});
        u->SetType(this);
        Made.push_back(u);
        return u;
    }
    // Asks removed units again as well as living ones, so the pointers in Made must stay readable
    // until the test ends. With three made and two removed it answers 1.
    int Alive() const {
        int n = 0;
        for (TunitBalise* u : Made) n += !u->IsXalDead() && !u->IsDying();
        return n;
    }
    std::vector<TunitBalise*> Made;
};
XAL_IMPLEMENT_CLASS(TAmbientTestType)

// A 20 by 20 case world, a camera the test points and a visibility the test decides.
class TAmbientTestServices : public TAmbientCreatureServices {
public:
    bool GetWorldSize(float& x, float& y, float& c) override {
        x = y = 20 * 680.0f;
        c = 680;
        return true;
    }
    TPlancher* GetWorldFloor() override { return nullptr; }
    bool PickScreenCentre(TD3DVector& out) override {
        out = Centre;
        return true;
    }
    float ScreenScaleAtDepth(const TD3DVector&) override { return Scale; }
    bool IsBoxInView(const TD3DVector&, const TD3DVector&) override { return InView; }
    bool AcceptsCaseUnder(TunitBalise*) override { return Accept; }
    // With the flag on, the unit's own position is its destination, so no distance is left and the
    // effect sees it as arrived.
    bool GetPathDestination(TunitBalise* u, TD3DVector& out) override {
        if (!DestinationIsHere) return false;
        u->GetPosition(out);
        return true;
    }
    void StartDecider(TunitBalise*) override { ++Deciders; }
    // AllVisible serves creatures that do not exist yet when the test sets the scene; Visible
    // needs the pointer of a unit already made.
    bool IsVisible(TunitBalise* u) override { return AllVisible || Visible.count(u) != 0; }
    void MoveTo(TunitBalise* u, TPlancher*, const TD3DVector& p) override { Moves.push_back({u, p}); }

    TD3DVector Centre{6800, 6800, 0};
    float Scale = 2;  // a circle of 3400 around the centre
    // One answer for whichever box is asked about, so this flag alone moves a herd's square in and
    // out of view.
    bool InView = false;
    bool Accept = true;
    bool DestinationIsHere = false;
    bool AllVisible = false;
    std::set<TunitBalise*> Visible;
    int Deciders = 0;
    struct TMove {
        TunitBalise* Unit;
        TD3DVector Point;
    };
    std::vector<TMove> Moves;
};

class AmbientCreatures : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        EffectsImports().Ambient = &Services;
        Type = XalNew<TAmbientTestType>();
    }
    void TearDown() override {
        // The import points at a member of this fixture and would dangle once the fixture is
        // destroyed.
        EffectsImports().Ambient = nullptr;
        LaunchFixture::TearDown();
        for (TSuperXalObject* o : Owned) XalFree(o);
        XalFree(Type);
    }
    template <class T> T* Own(T* o) {
        Owned.push_back(o);
        return o;
    }
    std::vector<TSuperXalObject*> Owned;
    TAmbientTestServices Services;
    TAmbientTestType* Type = nullptr;
};

TEST_F(AmbientCreatures, LoadChecksNameTheRuleAndRepairTheValue) {
    Load("object P : TEffetDescriptorPassageCreatures Densitee = -1 end\n"
         "object H : TEffetDescriptorTroupeauCreature RayonEnCase = 0 Nombre = -2 end\n"
         "object Ok : TEffetDescriptorTroupeauCreature RayonEnCase = 2.5 Nombre = 4 CompteMort = True end\n");
    // P breaks one rule and H two, while Ok breaks none. The messages follow the order of the
    // objects in the text, and for H the radius comes before the number.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Il faut Densitee >= 0 TEffetDescriptorPassageCreatures",
                                                 "Il faut RayonEnCase > 0 TEffetDescriptorTroupeauCreature",
                                                 "Il faut Nombre >= 0 TEffetDescriptorTroupeauCreature"}));
    EXPECT_EQ(Find<TEffetDescriptorPassageCreatures>("P")->Densitee, 0);
    EXPECT_EQ(Find<TEffetDescriptorTroupeauCreature>("H")->Nombre, 0);
    EXPECT_GT(Find<TEffetDescriptorTroupeauCreature>("H")->RayonEnCase, 0);
    EXPECT_EQ(Find<TEffetDescriptorTroupeauCreature>("Ok")->RayonEnCase, 2.5);
}

TEST_F(AmbientCreatures, PassingCreaturesAppearOutOfViewOnTheCircleAndWalkAcross) {
    auto* d = Own(XalNew<TEffetDescriptorPassageCreatures>());
    d->UnitType = Type;
    d->Densitee = 1000;
    LaunchOnUnit(d, NewUnit());
    // Stops at the first turn that makes a creature, so the counts of exactly one below hold
    // before a later turn can add another.
    for (int i = 0; i < 100 && Type->Made.empty(); ++i) Turn(1.0);
    ASSERT_EQ(Type->Made.size(), 1u);
    ASSERT_EQ(Type->Alive(), 1);
    TD3DVector p;
    Type->Made[0]->GetPosition(p);
    EXPECT_NEAR(VecDistanceXY(p, Services.Centre), 3400, 1);
    ASSERT_EQ(Services.Moves.size(), 1u);
    const TD3DVector goal = Services.Moves[0].Point;
    EXPECT_GE(goal.x, 0);
    EXPECT_LE(goal.x, 13599);
    EXPECT_GE(goal.y, 0);
    EXPECT_LE(goal.y, 13599);

    // Near its destination it is sent at least five cases further, to a point at altitude 3000.
    Services.DestinationIsHere = true;
    Services.Moves.clear();
    Turn(2.0);
    ASSERT_FALSE(Services.Moves.empty());
    EXPECT_GE(VecDistanceXYFast(p, Services.Moves[0].Point), 5 * 680);
    EXPECT_EQ(Services.Moves[0].Point.z, 3000);

    // The camera looks far away: a creature out of view beyond 1.5 R goes; a visible one stays.
    Services.DestinationIsHere = false;
    // The creature stands 3400 from the old centre, and the new centre is 6200 * sqrt(2), about
    // 8768, from the old one. At least 5368 therefore separates them, more than 1.5 * 3400 = 5100,
    // wherever on the circle it was made.
    Services.Centre = {13000, 13000, 0};
    Services.Visible.insert(Type->Made[0]);
    TunitBalise* first = Type->Made[0];
    Turn(2.0);
    EXPECT_FALSE(first->IsDying() || first->IsXalDead());
    Services.Visible.clear();
    Turn(2.0);
    EXPECT_TRUE(first->IsDying() || first->IsXalDead());
}

TEST_F(AmbientCreatures, PassingCreatureVisibleAtCreationOrOnARefusedCaseIsRemovedAtOnce) {
    auto* d = Own(XalNew<TEffetDescriptorPassageCreatures>());
    d->UnitType = Type;
    d->Densitee = 1000;
    Services.AllVisible = true;
    LaunchOnUnit(d, NewUnit());
    for (int i = 0; i < 100 && Type->Made.empty(); ++i) Turn(1.0);
    ASSERT_FALSE(Type->Made.empty());
    EXPECT_EQ(Type->Alive(), 0);
    EXPECT_TRUE(Services.Moves.empty());

    // Visibility goes off first, so that the refused case alone can explain the next removal.
    Services.AllVisible = false;
    Services.Accept = false;
    const size_t before = Type->Made.size();
    for (int i = 0; i < 100 && Type->Made.size() == before; ++i) Turn(1.0);
    EXPECT_GT(Type->Made.size(), before);
    EXPECT_EQ(Type->Alive(), 0);
}

namespace {
TEffetDescriptorTroupeauCreature* NewHerd(TTypeWarrior* type, bool compteMort) {
    auto* d = XalNew<TEffetDescriptorTroupeauCreature>();
    d->UnitType = type;
    d->Nombre = 3;
    d->RayonEnCase = 2;
    d->CompteMort = compteMort;
    return d;
}
}  // namespace

TEST_F(AmbientCreatures, HerdSpawnsInItsSquareWhenItComesIntoView) {
    TEffetDescriptorTroupeauCreature* d = Own(NewHerd(Type, false));
    LaunchOnUnit(d, NewUnit({5000, 5000, 0}));
    Turn();
    Turn();
    EXPECT_TRUE(Type->Made.empty());
    Services.InView = true;
    Turn();
    ASSERT_EQ(Type->Alive(), 3);
    EXPECT_EQ(Services.Deciders, 3);
    for (TunitBalise* u : Type->Made) {
        TD3DVector p;
        u->GetPosition(p);
        EXPECT_LE(std::fabs(p.x - 5000), 2 * 680.0f);
        EXPECT_LE(std::fabs(p.y - 5000), 2 * 680.0f);
    }
    // Still in view: nothing more.
    Turn();
    EXPECT_EQ(Type->Made.size(), 3u);

    // Without CompteMort the dead are replaced the next time the square comes into view.
    Type->Made[0]->Disappear();
    Type->Made[1]->Disappear();
    Services.InView = false;
    Turn();
    Services.InView = true;
    Turn();
    EXPECT_EQ(Type->Alive(), 3);
}

TEST_F(AmbientCreatures, HerdWithCompteMortLowersTheWantedNumberByItsDead) {
    TEffetDescriptorTroupeauCreature* d = Own(NewHerd(Type, true));
    LaunchOnUnit(d, NewUnit({5000, 5000, 0}));
    Turn();
    Services.InView = true;
    Turn();
    ASSERT_EQ(Type->Alive(), 3);
    Type->Made[0]->Disappear();
    Type->Made[1]->Disappear();
    Turn();
    Services.InView = false;
    Turn();
    Services.InView = true;
    Turn();
    // Three wanted less two dead leaves 1, and the survivor already fills that place.
    EXPECT_EQ(Type->Alive(), 1);

    // Creatures removed out of sight are no deaths: the herd comes back whole.
    Services.InView = false;
    // 80 turns of 0.05 s make 4 s, past the three seconds after which hidden creatures go. The
    // wanted number must stay at 1: counting this removal as a death would bring it to 0.
    for (int i = 0; i < 80; ++i) Turn();
    EXPECT_EQ(Type->Alive(), 0);
    Services.InView = true;
    Turn();
    EXPECT_EQ(Type->Alive(), 1);
}

TEST_F(AmbientCreatures, HerdOutOfViewForThreeSecondsLosesOnlyItsHiddenCreatures) {
    TEffetDescriptorTroupeauCreature* d = Own(NewHerd(Type, false));
    TunitBalise* support = NewUnit({5000, 5000, 0});
    LaunchOnUnit(d, support);
    Turn();
    Services.InView = true;
    Turn();
    ASSERT_EQ(Type->Alive(), 3);
    Services.Visible.insert(Type->Made[2]);
    Services.InView = false;
    for (int i = 0; i < 50; ++i) Turn();  // 2.5 s
    EXPECT_EQ(Type->Alive(), 3);
    // These bring the time out of view from 2.5 s to 3.1 s, just over the limit.
    for (int i = 0; i < 12; ++i) Turn();
    EXPECT_EQ(Type->Alive(), 1);
    EXPECT_FALSE(Type->Made[2]->IsDying());

    // The herd's end takes its creatures with it.
    support->Kill();
    Turn();
    EXPECT_EQ(Type->Alive(), 0);
}

TEST_F(AmbientCreatures, CreaturesALoadBroughtBackAreTakenBackNotDoubled) {
    // A loaded game: the herd's three creatures stand as units again in its square, and a
    // passer-by of the same type far from it; the orders start with empty lists.
    std::vector<TunitBalise*> loaded;
    // Built through the type, so these four are already in Made and a doubled creature would raise
    // the count above 4. The first three lie within 2 * 680 = 1360 of 5000 on both axes; the
    // fourth is 4000 off.
    for (TD3DVector p : {TD3DVector{5100, 5000, 0}, {4200, 5600, 0}, {5500, 4700, 0}, {9000, 9000, 0}})
        loaded.push_back(Type->CreateUnit(p, nullptr, nullptr, nullptr));
    TEffetDescriptorTroupeauCreature* herd = Own(NewHerd(Type, true));
    Services.InView = true;
    LaunchOnUnit(herd, NewUnit({5000, 5000, 0}));
    Turn();
    Turn();
    // The three in the square are the herd's again: none is made, none is counted dead.
    for (int i = 0; i < 10; ++i) Turn();
    EXPECT_EQ(Type->Made.size(), 4u);

    // The passers-by take the one left over, not the herd's.
    auto* passing = Own(XalNew<TEffetDescriptorPassageCreatures>());
    passing->UnitType = Type;
    passing->Densitee = 0;
    LaunchOnUnit(passing, NewUnit());
    // The fourth unit is 4000 * sqrt(2), about 5657, from this centre and so beyond 5100. The
    // herd's three are farther still, and stay only if the passers-by leave them alone. A density
    // of 0 keeps new creatures out of the picture.
    Services.Centre = {13000, 13000, 0};
    for (int i = 0; i < 5; ++i) Turn(1.0);
    EXPECT_TRUE(loaded[3]->IsDying() || loaded[3]->IsXalDead());
    for (int i : {0, 1, 2}) EXPECT_FALSE(loaded[i]->IsDying() || loaded[i]->IsXalDead()) << i;

    // Out of view for three seconds, the herd removes its own (they are hidden).
    Services.InView = false;
    for (int i = 0; i < 70; ++i) Turn();
    for (int i : {0, 1, 2}) EXPECT_TRUE(loaded[i]->IsDying() || loaded[i]->IsXalDead()) << i;
}
