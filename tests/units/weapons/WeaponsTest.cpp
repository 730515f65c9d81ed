// Weapons on small fighters: the straight and arcing trajectories, the muzzle frame, the choice
// of applicator, the one-target and splash hits, and shots whose target or shooter died in
// flight.

#include <gtest/gtest.h>

#include "tests/units/combat/CombatFixture.h"
#include "effects/context/EffetContextParamKardun.h"
#include "units/weapons/EffetDescriptorShoot.h"
#include "units/weapons/WeaponCibleInfo.h"
#include "units/weapons/WeaponDamageApplicator.h"
#include "units/weapons/WeaponDescriptor.h"
#include "units/weapons/TrajectoryHelpers.h"
#include "units/weapons/WeaponStrategie.h"
#include "world/trajectory/Trajectoire.h"
#include "world/units/Camp.h"

// Records where its strategies shoot.
class TShotRecorder : public TWeaponDescriptor {
    XAL_CLASS(TShotRecorder, TWeaponDescriptor)
public:
    // A shot at a point leaves Target null and a shot at a unit leaves Point at zero, so Target
    // tells the two kinds apart.
    struct TShot {
        TMobile* Shooter = nullptr;
        TunitBalise* Target = nullptr;
        TD3DVector Point{};
    };
    TWeaponStrategie* CreateStrategie(TMobile* shooter) override;
    std::vector<TShot> Shots;
};
class TShotRecorderStrategie : public TWeaponStrategie {
    XAL_CLASS(TShotRecorderStrategie, TWeaponStrategie)
public:
    void ShootAtPosition(const TD3DVector& position, TPlancher*) override {
        Recorder->Shots.push_back({FShooterMobile, nullptr, position});
    }
    void ShootAtUnit(TunitBalise* target) override { Recorder->Shots.push_back({FShooterMobile, target, {}}); }
    TShotRecorder* Recorder = nullptr;
    // Gives access to the base class's shooter field, which both recording methods read.
    void SetShooter(TMobile* m) { FShooterMobile = m; }
};
// Stands after the strategy class because it needs the complete type. Each call makes a new
// strategy that writes into this recorder, so the recorder has to outlive it.
TWeaponStrategie* TShotRecorder::CreateStrategie(TMobile* shooter) {
    auto* s = XalNew<TShotRecorderStrategie>();
    s->Recorder = this;
    s->SetShooter(shooter);
    return s;
}

namespace {

class Weapons : public Combat {
protected:
    void SetUp() override {
        Combat::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterClassArray({TShotRecorder::StaticClass(), TShotRecorderStrategie::StaticClass()});
            registered = true;
        }
        Rouge = TCamp::CreateNamed("Rouge", 0xffff0000);
        Bleu = TCamp::CreateNamed("Bleu", 0xff0000ff);
    }
    void TearDown() override {
        // The units refer to their camps, so they are killed and collected before the camps are
        // freed.
        KillMapUnits();
        Collect();
        XalFree(Rouge);
        XalFree(Bleu);
        Combat::TearDown();
    }
    // A woundable fighter of 100 points that does not recover, in a camp.
    TCombatTestUnit* Soldier(TCamp* camp, const TD3DVector& at, TTypeWarrior* type = nullptr) {
        TSoldatCarac* c = Carac(100, 20000);
        c->Blessable = true;
        TCombatTestUnit* u = Fighter(c, at, type);
        u->SetCamp(camp);
        return u;
    }
    // A weapon of `damage`, a splash of `splashCases` with the 1, 0.75, 0.5, 0.25 table.
    TWeaponDescriptor_Instantane* Descriptor(float damage, float splashCases) {
        auto* d = XalNew<TDamageDescriptorConstante>();
        d->Damage = damage;
        auto* carac = XalNew<TWeaponCarac>();  // the descriptor owns it
        carac->DamageDescriptor = d;
        carac->SplashRayon_Case = splashCases;
        carac->SplashSingleTable = XalNew<TCombatTestTableComponent>();
        // These objects are built in code and no loader notifies them, so XalLoaded is called by
        // hand from the inside out: table, characteristics, descriptor.
        carac->SplashSingleTable->XalLoaded();
        carac->XalLoaded();
        auto* w = Own(XalNew<TWeaponDescriptor_Instantane>());
        w->WeaponCarac = carac;
        w->XalLoaded();
        return w;
    }
    // Gives -1 for a unit without rules, so a check on it fails with a readable value instead of
    // reading through null.
    static float PV(TCombatTestUnit* u) { return u->Rules ? u->Rules->GetPV() : -1; }

    TCamp* Rouge = nullptr;
    TCamp* Bleu = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TShotRecorder)
XAL_IMPLEMENT_CLASS(TShotRecorderStrategie)

// The shoot effect fires only for a live launcher; in test mode its support shoots straight
// ahead, 4000 units away unless the data says otherwise, with a context of its own.
TEST_F(Weapons, TheShootEffectNeedsALiveLauncherUnlessInTestMode) {
    TCombatTestUnit* shooter = Soldier(Rouge, {1000, 2000, 0});
    TCombatTestUnit* enemy = Soldier(Bleu, {3000, 2000, 0});
    auto* weapon = Own(XalNew<TShotRecorder>());
    auto* effet = Own(XalNew<TEffetDescriptorShoot>());
    effet->WeaponDescriptor = weapon;
    effet->XalLoaded();
    EXPECT_EQ(effet->DebugDistanceTir, 4000);

    TEffetContextParamKardun* context = Own(TEffetContextParamKardun::Create(shooter));
    context->SetOwnerMobile(shooter->GetMobilePosition());
    context->SetCibleUnitBalise(enemy);
    TEffetContextParamKardun* orphan = Own(TEffetContextParamKardun::Create(nullptr));
    // The context without a launcher goes first and must add no child order; the one made for the
    // shooter adds one, which fires at the enemy during the turn. That leaves one recorded shot
    // after both passes.
    for (TEffetContextParam* c : {static_cast<TEffetContextParam*>(orphan), static_cast<TEffetContextParam*>(context)}) {
        TOrder_NewEffet* order = TOrder_NewEffet::Create(nullptr, shooter->GetMobilePosition(), nullptr);
        effet->CreateOrders(nullptr, order, c, nullptr);
        EXPECT_EQ(order->CountFils(), c == orphan ? 0 : 1);
        order->Start();
        Turn(0.05);
        order->Kill();
    }
    ASSERT_EQ(weapon->Shots.size(), 1u);
    EXPECT_EQ(weapon->Shots[0].Target, enemy);
    EXPECT_EQ(weapon->Shots[0].Shooter, shooter->GetMobilePosition());

    effet->DebugForTest3D = true;
    effet->DebugDistanceTir = 1500;
    // Facing along y from (1000, 2000) with a distance of 1500, the shot must land at x 1000 and y
    // 2000 + 1500 = 3500.
    shooter->GetMobilePosition()->SetPositionAndOrientation({1000, 2000, 0}, {0, 1, 0});
    TOrder_NewEffet* order = TOrder_NewEffet::Create(nullptr, shooter->GetMobilePosition(), nullptr);
    // No context is given at all, which only the test mode accepts.
    effet->CreateOrders(nullptr, order, nullptr, nullptr);
    order->Start();
    Turn(0.05);
    order->Kill();
    ASSERT_EQ(weapon->Shots.size(), 2u);
    EXPECT_EQ(weapon->Shots[1].Target, nullptr);
    EXPECT_EQ(weapon->Shots[1].Shooter, shooter->GetMobilePosition());
    EXPECT_NEAR(weapon->Shots[1].Point.x, 1000, 0.01);
    EXPECT_NEAR(weapon->Shots[1].Point.y, 3500, 0.01);
}

// Characteristics loaded before their damage descriptor was given (an inline object of a data
// file) still wound with it.
TEST_F(Weapons, ADamageDescriptorGivenAfterTheLoadStillCounts) {
    auto* carac = Own(XalNew<TWeaponCarac>());
    // Runs while DamageDescriptor is still null, so the damage has to be read from the descriptor
    // when it is computed and cannot be fixed at load time.
    carac->XalLoaded();
    auto* d = XalNew<TDamageDescriptorConstante>();  // the characteristics own it
    d->Damage = 12;
    carac->DamageDescriptor = d;
    EXPECT_EQ(carac->ComputeDamage(nullptr, false, 0), 12);
}

TEST(WeaponTrajectory, AStraightShotRunsFromTheMuzzleByDistance) {
    // With both ends on one point the length is 0 and no direction can be computed, so a fixed one
    // along x is expected. From (0, 0) to (300, 400) the length is 500 and the direction 300/500
    // and 400/500.
    const struct {
        TD3DVector start, end;
        float length;
        TD3DVector direction;
    } cases[] = {
        {{10, 20, 30}, {10, 20, 30}, 0, {1, 0, 0}},  // on the muzzle
        {{0, 0, 0}, {300, 400, 0}, 500, {0.6f, 0.8f, 0}},
        {{100, 0, 50}, {100, 0, -150}, 200, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        auto* line = static_cast<TCibleInfo_Classique_Position_TrajectoireLineaire*>(
            TCibleInfo::Create(nullptr, TCibleInfo_Classique_Position_TrajectoireLineaire::StaticClass()));
        line->SetLine(c.start, c.end);
        EXPECT_FLOAT_EQ(line->GetLength(), c.length);
        TD3DVector p{}, d{};
        float slope = 1;
        // Asked at its full length, the line must give its end point.
        line->GetPointAt(line->GetLength(), p, d, slope);
        EXPECT_NEAR(d.x, c.direction.x, 1e-6f);
        EXPECT_NEAR(d.y, c.direction.y, 1e-6f);
        EXPECT_NEAR(d.z, c.direction.z, 1e-6f);
        EXPECT_NEAR(p.x, c.end.x, 1e-3f);
        EXPECT_NEAR(p.y, c.end.y, 1e-3f);
        EXPECT_NEAR(p.z, c.end.z, 1e-3f);
        XalFree(line);
    }
}

TEST(WeaponTrajectory, AMissileOverFlatGroundRisesByItsHeight) {
    TD3DVector c1{}, c2{};
    TWeaponStrategie_Missile::ControlPoints({0, 0, 0}, {3000, 0, 0}, 500, c1, c2);
    EXPECT_FLOAT_EQ(c1.z, 500);
    EXPECT_FLOAT_EQ(c2.z, 500);
    // The control points stand at 0.333 and 0.666 of the way, not at exact thirds: 3000 gives 999
    // and 1998.
    EXPECT_NEAR(c1.x, 999, 1e-3f);
    EXPECT_NEAR(c2.x, 1998, 1e-3f);
    // Toward a higher end, each control point rises at least halfway to the far one.
    TWeaponStrategie_Missile::ControlPoints({0, 0, 0}, {3000, 0, 300}, 0, c1, c2);
    // The first point takes 0.333 of the climb, 99.9. The second is raised to the middle between
    // that and the end, 199.95, a little above the 199.8 that 0.666 of the climb would give.
    EXPECT_NEAR(c1.z, 99.9f, 1e-3f);
    EXPECT_NEAR(c2.z, (300 + 99.9f) / 2, 1e-3f);
}

// The start-up's helpers: a straight line, and an arc that ends where the line ends and stands
// its height above it at the middle.
TEST(WeaponTrajectory, TheHelpersDrawALineAndAnArcBetweenTwoPoints) {
    const TD3DVector a{0, 0, 100}, b{2000, 0, 100};
    auto* lineaire = XalNew<THelperTrajectoireLineaire>();
    TLigneBrisee3D* line = lineaire->Between(a, b);
    EXPECT_FLOAT_EQ(line->GetLength(), 2000);
    XalFree(line);
    XalFree(lineaire);
    auto* parabolique = XalNew<THelperTrajectoireParabolique>();
    parabolique->Hauteur = 300;
    parabolique->NbSegments = 8;
    TLigneBrisee3D* arc = parabolique->Between(a, b);
    // The helper is freed before the arc is read, so the arc must hold its own points.
    XalFree(parabolique);
    TD3DVector p{}, d{};
    float slope = 0;
    // The arc is symmetric, so half of its length lies over the middle of the line, where the
    // height is 100 + 300 = 400.
    arc->GetPointAt(arc->GetLength() / 2, p, d, slope);
    EXPECT_NEAR(p.x, 1000, 1);
    EXPECT_NEAR(p.z, 400, 1) << "the height above the line at the middle";
    arc->GetPointAt(arc->GetLength(), p, d, slope);
    EXPECT_NEAR(p.x, 2000, 1e-2f);
    EXPECT_NEAR(p.z, 100, 1e-2f);
    EXPECT_GT(arc->GetLength(), 2000);
    XalFree(arc);
}

TEST(WeaponMuzzle, TheCursorPicksAFrameInsideTheMesh) {
    // The cursor is a share of the frames: 0.55 of 10 is 5.5, which gives frame 5. A cursor of 1
    // would give 10 and is held at the last frame, 9, as is 7, while -2 is held at 0. Without
    // frames the answer is -1.
    const struct {
        int32_t frames;
        float cursor;
        int32_t frame;
    } cases[] = {{0, 0.5f, -1}, {10, 0, 0}, {10, 0.55f, 5}, {10, 1, 9}, {10, 7, 9}, {1, 1, 0}, {10, -2, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TWeaponStrategie_Projectile::MuzzleFrame(c.frames, c.cursor), c.frame) << c.frames << " " << c.cursor;
}

TEST_F(Weapons, OnlyASplashRadiusMakesTheSplashApplicator) {
    // Both a zero and a negative radius mean a shot at one target; the table alone does not make a
    // splash.
    const struct {
        float cases;
        bool splash;
    } cases[] = {{0, false}, {0.5f, true}, {-1, false}};
    for (const auto& c : cases) {
        TWeaponDescriptor_Instantane* w = Descriptor(10, c.cases);  // every one has a splash table
        TWeaponDamageApplicator* a = w->GetDamageApplicator();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(dynamic_cast<TWeaponDamageApplicator_Splash*>(a) != nullptr, c.splash) << c.cases;
        EXPECT_EQ(a->Descriptor, w);
    }
}

TEST_F(Weapons, ASplashSparesTheShootersCampButHitsItsOwnTargetOnceDirectly) {
    TCombatTestUnit* shooter = Soldier(Rouge, {0, 0, 0});
    TCombatTestUnit* friendAimed = Soldier(Rouge, {5000, 5000, 0});
    TCombatTestUnit* friendNear = Soldier(Rouge, {5100, 5000, 0});
    TCombatTestUnit* enemyAt0 = Soldier(Bleu, {5000, 5000, 0});
    TCombatTestUnit* enemyAt700 = Soldier(Bleu, {5700, 5000, 0});
    TCombatTestUnit* enemyAt1300 = Soldier(Bleu, {5000, 6300, 0});
    TCombatTestUnit* enemyAt1400 = Soldier(Bleu, {3600, 5000, 0});
    TWeaponDescriptor_Instantane* w = Descriptor(40, 2);  // radius 1360

    auto* cible = TCibleInfo_Classique_UnitBaliseCible::Create(shooter, friendAimed, w->GetDamageApplicator());
    cible->Impact();
    cible->Impact();  // a second impact hits nobody again
    EXPECT_TRUE(cible->IsImpacted());
    // The aimed unit is of the shooter's camp and still loses 40, because it was the target. It
    // loses them once: the splash around it does not count it again.
    EXPECT_EQ(PV(friendAimed), 60);
    EXPECT_EQ(PV(friendNear), 100);
    EXPECT_EQ(PV(shooter), 100);
    EXPECT_EQ(PV(enemyAt0), 60);
    // The table's four values cover equal parts of the radius, 340 each. At 700 the unit is in the
    // third part, so 40 * 0.5 = 20 points are lost; at 1300 it is in the fourth and loses 40 *
    // 0.25 = 10. The unit at 1400 is past 1360 and loses nothing.
    EXPECT_EQ(PV(enemyAt700), 80);
    EXPECT_EQ(PV(enemyAt1300), 90);
    EXPECT_EQ(PV(enemyAt1400), 100);
    cible->Kill();
}

TEST_F(Weapons, AOneTargetShotWhoseTargetDiedHitsTheNearestEnemyWithinHalfACase) {
    TCombatTestUnit* shooter = Soldier(Rouge, {0, 0, 0});
    TCombatTestUnit* target = Soldier(Bleu, {5000, 5000, 0});
    TCombatTestUnit* friendCloser = Soldier(Rouge, {5010, 5000, 0});
    TCombatTestUnit* enemyFar = Soldier(Bleu, {5300, 5000, 0});
    TCombatTestUnit* enemyNear = Soldier(Bleu, {4900, 5000, 0});
    TCombatTestUnit* enemyOut = Soldier(Bleu, {5000, 5400, 0});
    TWeaponDescriptor_Instantane* w = Descriptor(30, 0);

    auto* cible = TCibleInfo_Classique_UnitBaliseCible::Create(shooter, target, w->GetDamageApplicator());
    // Dies between the launch and the impact, so the shot has to find another victim around the
    // place it was going to.
    target->Kill();
    cible->Impact();
    // A case is 680, so half a case is 340. The friend at 10 is nearer but is of the shooter's
    // camp; of the enemies at 100 and 300 the nearer one is hit, and the one at 400 is out of
    // reach.
    EXPECT_EQ(PV(enemyNear), 70);
    for (TCombatTestUnit* u : {friendCloser, enemyFar, enemyOut}) EXPECT_EQ(PV(u), 100);
    cible->Kill();

    // Nobody within half a case: nothing; a dead shooter's fragment hits nobody either.
    auto* empty = TCibleInfo_Classique_Position::Create(shooter, w->GetDamageApplicator(), {9000, 9000, 0}, nullptr);
    empty->Impact();
    auto* beyond = TCibleInfo_Classique_Position::Create(shooter, w->GetDamageApplicator(), {5000, 5800, 0}, nullptr);
    beyond->Impact();  // the nearest enemy stands 400 away
    EXPECT_EQ(PV(enemyOut), 100);
    beyond->Kill();
    auto* orphan = TCibleInfo_Classique_Position::Create(shooter, w->GetDamageApplicator(), {4900, 5000, 0}, nullptr);
    shooter->Kill();
    orphan->Impact();
    // The shot lands exactly where this enemy stands, so the unchanged 70 shows that a dead
    // shooter's shot does nothing here, unlike a splash.
    EXPECT_EQ(PV(enemyNear), 70);
    empty->Kill();
    orphan->Kill();
}

TEST_F(Weapons, AShooterDeadInFlightStillSparesItsCamp) {
    TCombatTestUnit* shooter = Soldier(Rouge, {0, 0, 0});
    TCombatTestUnit* friendNear = Soldier(Rouge, {5000, 5000, 0});
    TCombatTestUnit* enemy = Soldier(Bleu, {5100, 5000, 0});
    TWeaponDescriptor_Instantane* w = Descriptor(40, 2);
    auto* cible = TCibleInfo_Classique_Position::Create(shooter, w->GetDamageApplicator(), {5000, 5000, 0}, nullptr);
    shooter->Kill();
    cible->Impact();
    // The shooter is gone by now, yet its camp is still spared, so the camp must have been kept
    // from the time the shot was made.
    EXPECT_EQ(cible->GetShooter(), nullptr);
    EXPECT_EQ(PV(friendNear), 100);
    // At 100 from the impact the unit is in the first part of the radius and takes the full 40.
    EXPECT_EQ(PV(enemy), 60);
    cible->Kill();
}

TEST_F(Weapons, ASplashGoesOnSafelyWhileItsVictimsDeathBlastsKillTheOthers) {
    TCombatTestUnit* shooter = Soldier(Rouge, {0, 0, 0});
    TCombatTestChangePV* blast = ChangePVEffect(-1000);
    TTypeWarrior* bomb = TypeWithDeath(blast, nullptr);
    std::vector<TCombatTestUnit*> victims;
    // All four stand within 300 of the impact point, where the splash still deals its full 200,
    // more than their 100 points.
    for (int i = 0; i < 4; ++i) victims.push_back(Soldier(Bleu, {5000 + 100.0f * float(i), 5000, 0}, bomb));
    // Each death blast aims at all the victims, so the first death kills the others while the
    // splash is still going through its list.
    for (TCombatTestUnit* v : victims) blast->Targets.push_back(v);
    TWeaponDescriptor_Instantane* w = Descriptor(200, 2);
    auto* cible = TCibleInfo_Classique_Position::Create(shooter, w->GetDamageApplicator(), {5000, 5000, 0}, nullptr);
    cible->Impact();
    for (TCombatTestUnit* v : victims) EXPECT_FALSE(v->IsAlive());
    // Each death ran its blast once; the others were already dead when the splash reached them.
    EXPECT_EQ(blast->Runs, 4);
    // The shooter is not among the blast's targets and stands far outside the radius.
    EXPECT_TRUE(shooter->IsAlive());
    cible->Kill();
}

TEST_F(Weapons, WithoutAMuzzleMeshAProjectileStartsAtTheShootersAimPoint) {
    TCombatTestUnit* shooter = Soldier(Rouge, {700, 800, 90});
    auto* w = Own(XalNew<TWeaponDescriptor_ProjectileLineaire>());
    auto* s = static_cast<TWeaponStrategie_Projectile*>(w->CreateStrategie(shooter->GetMobilePosition()));
    ASSERT_NE(s, nullptr);
    // The strategy was given only the mobile position and has to find the unit from it.
    EXPECT_EQ(s->GetShooterUnit(), shooter);
    TD3DVector aim{};
    shooter->GetAimPosition(aim);
    // The weapon has no muzzle mesh, so the start point falls back on the shooter's aim point, not
    // on its position on the ground.
    const TD3DVector start = s->MuzzlePoint();
    EXPECT_FLOAT_EQ(start.x, aim.x);
    EXPECT_FLOAT_EQ(start.y, aim.y);
    EXPECT_FLOAT_EQ(start.z, aim.z);
    // The strategy was made by a direct call and no order owns it, so the test frees it.
    XalFree(s);
}
